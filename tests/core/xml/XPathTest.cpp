// The path subset of SelectNodes and SelectSingleNode.
#include <gtest/gtest.h>

#include "core/xml/KXxmldom.h"
#include "core/xml/XmlTestSupport.h"

using xmltest::Narrow;

namespace {

const char16_t kDocument[] =
    u"<LanguageResource>"
    u"  <Forms id=\"forms\">"
    u"    <TMainForm id=\"main\" name=\"MainForm\"/>"
    u"    <Form id=\"f1\" name=\"tmainform\"/>"
    u"    <Form id=\"f2\" name=\"Options\" kind=\"\"/>"
    u"    <Form id=\"f3\" name=\"MainPage\" kind=\"page\"/>"
    u"  </Forms>"
    u"  <Items>"
    u"    <Item id=\"i1\"/>"
    u"    <Item id=\"i2\" name=\"second\"/>"
    u"    <Item id=\"i3\" name=\"third\"/>"
    u"    <Item id=\"i4\" name='say \"hi\"'/>"
    u"  </Items>"
    u"  <Tree>"
    u"    <Button id=\"b1\"><Button id=\"b1x\"/></Button>"
    u"    <Panel id=\"p1\"><Button id=\"b2\"/><Group><Button id=\"b3\"/></Group></Panel>"
    u"  </Tree>"
    u"  <Mixed id=\"m\">text<b id=\"mb\"/><!--c--></Mixed>"
    u"</LanguageResource>";

// A node as the table names it: an element by its id, an attribute as
// @name=value, anything else by its node name.
std::string Describe(const IXMLNodePtr& node) {
  switch (node->GetNodeType()) {
    case ELEMENT_NODE: return Narrow(node->GetAttribute(u"id"));
    case ATTRIBUTE_NODE: return "@" + Narrow(node->GetNodeName()) + "=" + Narrow(node->GetNodeValue());
    default: return Narrow(node->GetNodeName());
  }
}

std::string Describe(const IXMLNodeListPtr& list) {
  std::string text;
  for (Integer i = 0; i < list->GetLength(); ++i) {
    if (i > 0) text += ",";
    text += Describe(list->GetItem(i));
  }
  return text;
}

enum Context { FromDocument, FromRoot };
enum Method { Nodes, Single };

struct PathCase {
  Context context;
  Method method;
  const char16_t* expression;
  const char* expected;
};

const PathCase kPathCases[] = {
    // Absolute paths: the single query starts at the document, the list
    // query at the root element, so only the first finds a path that names
    // the root.
    {FromDocument, Single, u"/LanguageResource/Forms/TMainForm", "main"},
    {FromDocument, Nodes, u"/LanguageResource/Forms/TMainForm", ""},
    {FromDocument, Nodes, u"/Forms/TMainForm", "main"},
    {FromRoot, Single, u"/LanguageResource/Forms/TMainForm", "main"},
    {FromRoot, Nodes, u"Forms/Form", "f1,f2,f3"},
    {FromRoot, Nodes, u"forms/FORM", "f1,f2,f3"},
    {FromRoot, Nodes, u"//Forms", "forms"},
    // Attribute conditions.
    {FromDocument, Single, u"/LanguageResource/Forms/Form[@name=\"TMAINFORM\"]", "f1"},
    {FromRoot, Nodes, u"Forms/Form[@name=\"Main*\"]", "f3"},
    {FromRoot, Nodes, u"Forms/Form[@name=\"*\"]", ""},
    {FromRoot, Nodes, u"Forms/Form[@name!=\"*\"]", "f1,f2,f3"},
    {FromRoot, Nodes, u"Forms/Form[@name!=\"options\"]", "f1,f3"},
    {FromRoot, Nodes, u"Forms/Form[@kind]", "f3"},
    {FromRoot, Nodes, u"Forms/Form[!kind]", "f1,f2"},
    {FromRoot, Nodes, u"Items/Item[@name=\"say \"\"hi\"\"\"]", "i4"},
    {FromRoot, Nodes, u"Forms/Form[@name='Options']", ""},  // only double quotes close a value
    // Positions, alone and after other conditions.
    {FromRoot, Nodes, u"Forms/Form[0]", "f1"},
    {FromRoot, Nodes, u"Forms/Form[1]", "f2"},
    {FromRoot, Nodes, u"Forms/Form[5]", ""},
    {FromRoot, Nodes, u"Forms/Form[2][@kind]", "f3"},
    {FromRoot, Nodes, u"Forms/Form[@name=\"Main*\"][0]", ""},
    {FromRoot, Nodes, u"Forms/Form[x]", "f1,f2,f3"},  // a malformed position is dropped
    // The attribute of the first element that passed.
    {FromRoot, Nodes, u"Items/Item[@name]@name", "@name=second"},
    {FromRoot, Nodes, u"Items/Item@id", "@id=i1"},
    {FromRoot, Nodes, u"Items/Item[@name=\"none\"]@id", ""},
    // Descendants: any depth, but not inside an element that matched.
    {FromRoot, Nodes, u"Tree//Button", "b1,b2,b3"},
    {FromRoot, Single, u"Tree//Button", "b1"},
    {FromRoot, Nodes, u"Tree//Group/Button", "b3"},
    // "*" takes every child, text and comments included.
    {FromRoot, Nodes, u"Mixed/*", "#text,mb,#comment"},
    {FromRoot, Nodes, u"Nothing/Here", ""},
};

class XmlPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(XmlPaths, Select) {
  const PathCase& c = GetParam();
  IXMLDocumentPtr doc = xmltest::Parse(kDocument);
  IXMLNodePtr context = c.context == FromDocument ? IXMLNodePtr(doc) : doc->GetDocumentElement();
  if (c.method == Nodes) {
    EXPECT_EQ(Describe(context->SelectNodes(c.expression)), c.expected);
  } else {
    IXMLNodePtr found = context->SelectSingleNode(c.expression);
    EXPECT_EQ(found ? Describe(found) : std::string(), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlPaths, ::testing::ValuesIn(kPathCases));

TEST(XmlPathsEdge, AnEmptyExpressionFailsOnlyWithChildren) {
  IXMLDocumentPtr doc = xmltest::Parse(u"<r><a/></r>");
  EXPECT_THROW(doc->GetDocumentElement()->SelectNodes(u""), EStringListError);
  EXPECT_EQ(doc->SelectSingleNode(u"/r/a")->SelectNodes(u"")->GetLength(), 0);
}

TEST(XmlPathsEdge, ComponentLookupOfTheFormTranslation) {
  IXMLDocumentPtr doc = xmltest::Parse(kDocument);
  const UnicodeString byName = Format(u"/%s/Forms/%s", {u"LanguageResource", u"MainForm"});
  EXPECT_FALSE(doc->SelectSingleNode(byName));
  const UnicodeString byClass =
      Format(u"/%s/Forms/%s[@name=\"%s\"]", {u"LanguageResource", u"TMainForm", u"MAINFORM"});
  IXMLNodePtr found = doc->SelectSingleNode(byClass);
  ASSERT_TRUE(found);
  EXPECT_EQ(Describe(found), "main");
}

}  // namespace
