// The document model: value rules, tree operations, lifetime, lists, the
// xml declaration and node-class registration.
#include <gtest/gtest.h>

#include "core/xml/KXxmldom.h"
#include "core/xml/XmlTestSupport.h"

using xmltest::Markup;
using xmltest::Parse;

namespace {

// Child names of a node, comma separated ("#text" for text nodes).
UnicodeString ChildNames(const IXMLNodePtr& node) {
  // Names are joined in list order, so comparing one string checks both which children there are
  // and their order. A node without children gives an empty string.
  UnicodeString names;
  IXMLNodeListPtr children = node->GetChildNodes();
  for (Integer i = 0; i < children->GetLength(); ++i) {
    if (i > 0) names += u",";
    names += children->GetItem(i)->GetNodeName();
  }
  return names;
}

// Runs f and returns the code of the EXMLException it throws, or -1 when it returns normally.
// Other exception types are not caught here and end the calling test, so a wrong type cannot pass
// as a code.
template <class F>
int XmlErrorCode(F&& f) {
  try {
    f();
  } catch (const EXMLException& e) {
    return e.Code();
  }
  return -1;
}

// ---- Value rules ------------------------------------------------------------------

TEST(XmlValueRules, ElementValueConcatenatesTextAndRefusesMixedContent) {
  // One element for each case of SetNodeValue: mixed content, a lone text child and no child at
  // all.
  IXMLDocumentPtr doc = Parse(u"<r><a>x<b>y</b><!--c-->z</a><t>old</t><e/></r>");
  IXMLNodePtr a = doc->SelectSingleNode(u"/r/a");
  // Only the element's own text counts: x and z are joined, while y belongs to b and the comment
  // is skipped.
  EXPECT_EQ(a->GetNodeValue(), u"xz");

  try {
    a->SetNodeValue(u"new");
    FAIL() << "an element with element children took a value";
  } catch (const EXMLException& e) {
    EXPECT_EQ(e.Code(), NO_MODIFICATION_ALLOWED_ERR);
    EXPECT_EQ(e.Message(), u"This operation can not be performed with a Node of type ELEMENT.");
  }
  // The refusal must come before any change, so the texts x and z are still there.
  EXPECT_EQ(Markup(a), u"<a>x<b>y</b><!--c-->z</a>");

  IXMLNodePtr t = doc->SelectSingleNode(u"/r/t");
  IXMLNodePtr oldText = t->GetFirstChild();
  t->SetNodeValue(u"new");
  EXPECT_EQ(t->GetFirstChild(), oldText);  // the same text node, new value
  EXPECT_EQ(oldText->GetNodeValue(), u"new");

  // With no text child to reuse, setting the value makes one and links it to the element.
  IXMLNodePtr e = doc->SelectSingleNode(u"/r/e");
  e->SetNodeValue(u"v");
  ASSERT_EQ(e->GetChildNodes()->GetLength(), 1);
  EXPECT_EQ(e->GetFirstChild()->GetNodeType(), TEXT_NODE);
  EXPECT_EQ(e->GetFirstChild()->GetParentNode(), e);
  EXPECT_EQ(Markup(e), u"<e>v</e>");
}

TEST(XmlValueRules, CharacterDataNormalisesLineEndsExceptThroughSetDataAndCData) {
  IXMLDocumentPtr doc = NewXmlDocument();
  // CR LF becomes one line feed and a lone CR becomes one too, so both forms in this string end up
  // alike.
  IXMLCommentPtr comment = doc->CreateComment(u"a\r\nb\rc");
  EXPECT_EQ(comment->GetNodeValue(), u"a\nb\nc");
  // SetData stores what it is given: x, CR, LF and y stay four characters, where creation would
  // have left three.
  comment->SetData(u"x\r\ny");
  EXPECT_EQ(comment->GetData(), u"x\r\ny");
  EXPECT_EQ(comment->GetLength(), 4);

  IXMLTextPtr text = doc->CreateTextNode(u"1\r\n2");
  EXPECT_EQ(text->GetNodeValue(), u"1\n2");

  IXMLCDATASectionPtr cdata = doc->CreateCDATASection(u"p\r\nq");
  EXPECT_EQ(cdata->GetNodeValue(), u"p\r\nq");
}

TEST(XmlValueRules, CDataRefusesItsEndMarker) {
  IXMLDocumentPtr doc = NewXmlDocument();
  try {
    doc->CreateCDATASection(u"a]]>b");
    FAIL() << "a CDATA section took its own end marker";
  } catch (const EXMLException& e) {
    EXPECT_EQ(e.Code(), INVALID_CHARACTER_ERR);
    EXPECT_EQ(e.MessageNumber(), 50);
    EXPECT_EQ(e.Message(), u"The literal string \"]]>\" is not allowed in element content.");
  }
  IXMLCDATASectionPtr cdata = doc->CreateCDATASection(u"kept");
  // The end marker is checked on later changes as well as on creation, and a refused change leaves
  // the old data in place.
  EXPECT_EQ(XmlErrorCode([&] { cdata->SetData(u"]]>"); }), INVALID_CHARACTER_ERR);
  EXPECT_EQ(cdata->GetData(), u"kept");
  // The blank between the brackets and the ">" means the end marker does not occur, so this value
  // is accepted.
  EXPECT_NO_THROW(cdata->SetNodeValue(u"]] >"));
}

TEST(XmlValueRules, GetTextTrimsUnlessTheDocumentPreservesWhiteSpace) {
  IXMLDocumentPtr doc = Parse(u"<t>x</t>");
  IXMLNodePtr t = doc->GetDocumentElement();
  // The blanks are set through the node and not in the markup, because the parser drops leading
  // blanks of text on its own.
  t->SetNodeValue(u"  two  ");
  EXPECT_EQ(t->GetText(), u"  two  ");
  // Switching the flag on a loaded document changes what GetText gives for a value already set; no
  // new load is needed.
  doc->SetPreserveWhiteSpace(false);
  EXPECT_EQ(t->GetText(), u"two");
  EXPECT_EQ(doc->GetText(), u"two");  // the document answers for its root

  TXMLPtr<TXMLAttr> freeAttribute = new TXMLAttr();
  freeAttribute->SetValue(u" v ");
  // GetValue gives the stored value with its blanks; only GetText trims.
  EXPECT_EQ(freeAttribute->GetValue(), u" v ");
  EXPECT_EQ(freeAttribute->GetText(), u"v");  // no document: trimmed
}

TEST(XmlValueRules, NameLookupsFoldOnlyAToZ) {
  IXMLDocumentPtr doc = Parse(u"<r name=\"n\" \u00e4rger=\"u\"><Child>c</Child><sub><child/></sub></r>");
  IXMLNodePtr r = doc->GetDocumentElement();
  EXPECT_EQ(r->GetAttribute(u"NAME"), u"n");
  // RGER folds to rger, but the first letter has to match exactly. The next lookup changes just
  // that letter and finds nothing, which gives an empty string and no exception.
  EXPECT_EQ(r->GetAttribute(u"\u00e4RGER"), u"u");
  EXPECT_EQ(r->GetAttribute(u"\u00c4rger"), u"");  // a non-ASCII letter in another case
  EXPECT_TRUE(r->GetAttributeNode(u"Name"));
  EXPECT_EQ(r->GetChildValue(u"CHILD"), u"c");
  EXPECT_EQ(r->GetChildNodes()->IndexOfName(u"cHiLd"), 0);
  // This lookup goes through all descendants and finds Child under r and child under sub.
  // GetChildValue and IndexOfName above answer for direct children.
  EXPECT_EQ(r->GetElementsByTagName(u"CHILD")->GetLength(), 2);
  EXPECT_EQ(r->GetElementsByTagName(u"CH\u0130LD")->GetLength(), 0);
}

// ---- Tree operations -----------------------------------------------------------------

TEST(XmlTree, InsertBeforeRefusesAForeignReferenceAndLeavesTheTree) {
  // The parser takes two top-level elements, which gives the test a second parent inside the same
  // document.
  IXMLDocumentPtr doc = Parse(u"<r><a/><b/></r><other><x/></other>");
  IXMLNodePtr r = doc->GetDocumentElement();
  IXMLNodePtr foreign = doc->SelectSingleNode(u"/other/x");
  IXMLNodePtr fresh = doc->CreateElement(u"n");
  try {
    r->InsertBefore(fresh, foreign);
    FAIL() << "inserted before a node of another parent";
  } catch (const EXMLException& e) {
    EXPECT_EQ(e.Code(), NOT_FOUND_ERR);
    EXPECT_EQ(e.Message(), u"Invalid RefChild");
  }
  // After the refusal neither parent has changed and the new node has no parent, so the same node
  // can be inserted below.
  EXPECT_EQ(ChildNames(r), u"a,b");
  EXPECT_EQ(fresh->GetParentNode(), nullptr);
  EXPECT_EQ(ChildNames(doc->SelectSingleNode(u"/other")), u"x");

  r->InsertBefore(fresh, r->GetLastChild());
  EXPECT_EQ(ChildNames(r), u"a,n,b");
  EXPECT_EQ(fresh->GetParentNode(), r);
  // A null reference means the end of the list, so z goes after b.
  r->InsertBefore(doc->CreateElement(u"z"), nullptr);
  EXPECT_EQ(ChildNames(r), u"a,n,b,z");
}

TEST(XmlTree, AppendingAnAttributeToAnElementIsRefused) {
  IXMLDocumentPtr doc = Parse(u"<r/>");
  IXMLNodePtr r = doc->GetDocumentElement();
  try {
    r->AppendChild(doc->CreateAttribute(u"a"));
    FAIL();
  } catch (const EXMLException& e) {
    EXPECT_EQ(e.Code(), HIERARCHY_REQUEST_ERR);
    EXPECT_EQ(e.Message(), u"This operation can not be performed with a Node of type ATTRIBUTE.");
  }
  // The attribute must not be left among the children after the exception.
  EXPECT_FALSE(r->HasChildNodes());
}

TEST(XmlTree, RemoveAndReplaceOfANonChildChangeNothing) {
  IXMLDocumentPtr doc = Parse(u"<r><a/><b/></r>");
  IXMLNodePtr r = doc->GetDocumentElement();
  IXMLNodePtr stranger = doc->CreateElement(u"s");
  // Removing or replacing a node that is not a child returns null, whereas InsertBefore throws
  // NOT_FOUND_ERR for a foreign reference.
  EXPECT_EQ(r->RemoveChild(stranger), nullptr);
  EXPECT_EQ(r->ReplaceChild(doc->CreateElement(u"n"), stranger), nullptr);
  EXPECT_EQ(ChildNames(r), u"a,b");

  IXMLNodePtr a = r->GetFirstChild();
  IXMLNodePtr n = doc->CreateElement(u"n");
  // The new node comes first and the old one second; the return value is the node that was taken
  // out, not the one put in.
  EXPECT_EQ(r->ReplaceChild(n, a), a);
  EXPECT_EQ(ChildNames(r), u"n,b");
  EXPECT_EQ(n->GetParentNode(), r);
  EXPECT_EQ(a->GetParentNode(), nullptr);  // a node out of the tree has no parent

  // RemoveChild hands the node back, and this reference keeps it alive so that its name and parent
  // can still be read.
  IXMLNodePtr b = r->RemoveChild(r->GetLastChild());
  EXPECT_EQ(b->GetNodeName(), u"b");
  EXPECT_EQ(b->GetParentNode(), nullptr);
  EXPECT_EQ(ChildNames(r), u"n");
}

TEST(XmlTree, SiblingsStopAtTheEnds) {
  IXMLDocumentPtr doc = Parse(u"<r><a/><b/><c/></r>");
  IXMLNodePtr r = doc->GetDocumentElement();
  IXMLNodePtr b = r->GetChildNodes()->GetItem(1);
  EXPECT_EQ(b->GetPreviousSibling()->GetNodeName(), u"a");
  EXPECT_EQ(b->GetNextSibling()->GetNodeName(), u"c");
  EXPECT_EQ(r->GetLastChild()->GetNextSibling(), nullptr);
  EXPECT_EQ(r->GetFirstChild()->GetPreviousSibling(), nullptr);
  // A node that was never inserted has no parent list to search, and both directions must answer
  // null for it.
  IXMLNodePtr loose = doc->CreateElement(u"x");
  EXPECT_EQ(loose->GetNextSibling(), nullptr);
  EXPECT_EQ(loose->GetPreviousSibling(), nullptr);
}

TEST(XmlTree, AttributesKeepTheirPlace) {
  IXMLDocumentPtr doc = Parse(u"<r a=\"1\" b=\"2\"/>");
  IXMLNodePtr r = doc->GetDocumentElement();
  // "A" finds the attribute a by letter-case folding: the value changes, while the name keeps its
  // first spelling and its place. The name c is new and goes to the end.
  r->SetAttribute(u"A", u"one");
  r->SetAttribute(u"c", u"3");
  EXPECT_EQ(Markup(r), u"<r a=\"one\" b=\"2\" c=\"3\"/>");
  // An empty value only asks for the attribute to exist, so b keeps 2. The call with "two" further
  // down does overwrite it.
  r->EnsureAttribute(u"b", u"");
  EXPECT_EQ(r->GetAttribute(u"b"), u"2");
  // The missing attribute is created even for an empty value and counts as specified, which is why
  // d="" appears in the final markup.
  IXMLAttrPtr d = r->EnsureAttribute(u"d", u"");
  EXPECT_EQ(d->GetName(), u"d");
  EXPECT_TRUE(d->GetSpecified());
  r->EnsureAttribute(u"b", u"two");
  EXPECT_EQ(Markup(r), u"<r a=\"one\" b=\"two\" c=\"3\" d=\"\"/>");
}

TEST(XmlTree, ChildHelpersAndDocumentElement) {
  IXMLDocumentPtr doc = NewXmlDocument();
  // A new document answers with an element whose name is empty, not with null, so callers can fill
  // the root without a check.
  IXMLNodePtr root = doc->GetDocumentElement();
  EXPECT_EQ(root->GetNodeName(), u"");
  EXPECT_EQ(doc->GetChildNodes()->GetLength(), 1);
  EXPECT_EQ(Markup(doc), u"</>");  // the empty-named element is written like any other

  // The second call finds Name in spite of its letter case and overwrites v with w, leaving one
  // child in its first spelling.
  root->SetChildValue(u"Name", u"v");
  root->SetChildValue(u"name", u"w");
  EXPECT_EQ(root->GetChildValue(u"NAME"), u"w");
  // An existing child is returned as it is. Only the next call, with a name not yet present, adds
  // one, which gives "Name,Other".
  EXPECT_EQ(root->FindOrAddChild(u"name"), root->GetFirstChild());
  root->FindOrAddChild(u"Other");
  EXPECT_EQ(ChildNames(root), u"Name,Other");
  // Setting an empty text leaves no text node behind, so the element has no children.
  root->GetFirstChild()->SetText(u"");
  EXPECT_FALSE(root->GetFirstChild()->HasChildNodes());

  IXMLNodePtr replacement = doc->CreateElement(u"New");
  // The new root takes the place of the old one; were it merely appended, the count below would be
  // 2.
  doc->SetDocumentElement(replacement);
  EXPECT_EQ(doc->GetDocumentElement(), replacement);
  EXPECT_EQ(doc->GetChildNodes()->GetLength(), 1);
}

TEST(XmlTree, DeepCloneCopiesStructureOnce) {
  IXMLDocumentPtr doc = Parse(u"<r k=\"v\">x<b>y</b>z<!--c--><?p d?></r>");
  IXMLNodePtr r = doc->GetDocumentElement();
  IXMLNodePtr copy = r->CloneNode(true);
  EXPECT_EQ(Markup(copy), Markup(r));
  // The count is compared as well because markup cannot show two adjacent text nodes where the
  // source has a single one.
  EXPECT_EQ(copy->GetChildNodes()->GetLength(), r->GetChildNodes()->GetLength());
  // The copy belongs to the same document but stands outside its tree until someone inserts it.
  EXPECT_EQ(copy->GetOwnerDocument(), doc);
  EXPECT_EQ(copy->GetParentNode(), nullptr);
  // Copied children must point to the copy; a link kept from the source would name r here.
  EXPECT_EQ(copy->GetChildNodes()->GetItem(1)->GetParentNode(), copy);

  IXMLNodePtr shallow = r->CloneNode(false);
  // A shallow copy still takes the attributes; only the children stay behind.
  EXPECT_EQ(Markup(shallow), u"<r k=\"v\"/>");

  IXMLNodePtr docCopy = doc->CloneNode(true);
  IXMLDocumentPtr copied = XMLCast<IXMLDocument>(docCopy);
  ASSERT_TRUE(copied);
  EXPECT_EQ(Markup(copied), Markup(doc));
  // Cloning a document makes a second owner. The nodes of the copy have to name it, or they would
  // lose their document when the source goes away.
  EXPECT_EQ(copied->GetDocumentElement()->GetOwnerDocument(), copied);
}

TEST(XmlTree, NotImplementedOperationsFailWithoutChange) {
  IXMLDocumentPtr doc = Parse(u"<r a=\"1\">t</r>");
  IXMLNodePtr r = doc->GetDocumentElement();
  try {
    r->RemoveAttribute(u"a");
    FAIL();
  } catch (const EAssertionFailed& e) {
    // Only parts of the message are compared, the operation and the unit, so the rest of its
    // wording may vary.
    EXPECT_NE(e.Message().find(u"NYI - RemoveAttribute"), UnicodeString::npos);
    EXPECT_NE(e.Message().find(u"KXxmldom"), UnicodeString::npos);
  }
  IXMLCharacterDataPtr text = XMLCast<IXMLCharacterData>(r->GetFirstChild());
  EXPECT_THROW(text->AppendData(u"x"), EAssertionFailed);
  EXPECT_THROW(doc->CreateEntityReference(u"e"), EAssertionFailed);
  // Each of the three refused calls must fail before it touches the tree.
  EXPECT_EQ(Markup(r), u"<r a=\"1\">t</r>");
}

// ---- Lifetime ----------------------------------------------------------------------------

TEST(XmlLifetime, WeakLinksReadNilOnceTheirNodeIsGone) {
  // Declared outside the block so that these references outlive the document and show which nodes
  // they keep alive.
  IXMLNodePtr child;
  IXMLNodePtr loose;
  IXMLNodeListPtr list;
  {
    IXMLDocumentPtr doc = Parse(u"<r><a><b/></a></r>");
    IXMLNodePtr r = doc->GetDocumentElement();
    child = doc->SelectSingleNode(u"/r/a/b");
    loose = doc->CreateElement(u"loose");
    list = r->GetChildNodes();
    EXPECT_EQ(child->GetOwnerDocument(), doc);
  }
  // The document and every node no one holds are gone; a and b live on
  // through the list.
  EXPECT_EQ(child->GetOwnerDocument(), nullptr);
  // Holding b alone would not keep its parent. The link to a can be read because the list still
  // holds a.
  EXPECT_EQ(child->GetParentNode()->GetNodeName(), u"a");
  EXPECT_EQ(loose->GetOwnerDocument(), nullptr);
  IXMLNodePtr made = loose->AddChild(u"free");  // no document: a free element
  EXPECT_EQ(made->GetOwnerDocument(), nullptr);
  ASSERT_EQ(list->GetLength(), 1);
  EXPECT_EQ(list->GetItem(0)->GetNodeName(), u"a");
  // Nothing holds r any more, so the upward link of a reads as null although a itself is alive.
  EXPECT_EQ(list->GetItem(0)->GetParentNode(), nullptr);
}

TEST(XmlLifetime, ANodeRemovedFromItsParentOutlivesIt) {
  IXMLNodePtr removed;
  {
    IXMLDocumentPtr doc = Parse(u"<r><a/></r>");
    IXMLNodePtr r = doc->GetDocumentElement();
    // List operations leave parent links alone: the link must still not dangle.
    IXMLNodeListPtr children = r->GetChildNodes();
    // This reference becomes the only one to the node once the list is cleared; r then goes at the
    // end of the block.
    removed = children->GetItem(0);
    children->Clear();
  }
  EXPECT_EQ(removed->GetParentNode(), nullptr);
  // Looking for a sibling goes by way of the parent, so it has to cope with a parent that is gone.
  EXPECT_EQ(removed->GetNextSibling(), nullptr);
}

// ---- Lists --------------------------------------------------------------------------------

TEST(XmlLists, LookupsCursorAndEnumerator) {
  IXMLDocumentPtr doc = Parse(u"<r><a/><b/><a/></r>");
  IXMLNodeListPtr list = doc->GetDocumentElement()->GetChildNodes();
  // With three children the valid indexes are 0 to 2; either side of that range raises an error
  // instead of giving null.
  EXPECT_THROW(list->GetItem(3), EListError);
  EXPECT_THROW(list->GetItem(-1), EListError);
  try {
    // GetNode raises an error for an unknown name. FindNode, used below, matches B to b without
    // regard to letter case.
    list->GetNode(u"missing");
    FAIL();
  } catch (const EXMLException& e) {
    EXPECT_EQ(e.Message(), u"Node \"missing\" not found");
  }
  EXPECT_EQ(list->FindNode(u"B"), list->GetItem(1));
  EXPECT_EQ(list->IndexOf(list->GetItem(2)), 2);

  // Puts the cursor back to the start, so the walk covers the whole list whatever was read before.
  // NextNode ends it with null.
  list->Reset();
  UnicodeString seen;
  while (IXMLNodePtr node = list->NextNode()) seen += node->GetNodeName();
  EXPECT_EQ(seen, u"aba");

  // The list's own cursor has reached the end by now, and the enumerator still starts at the first
  // node.
  IXMLNodeEnumeratorPtr it = list->GetEnumerator();
  seen.clear();
  while (it->MoveNext()) seen += it->GetCurrent()->GetNodeName();
  EXPECT_EQ(seen, u"aba");
  // Asking again past the end keeps giving false and does not start over.
  EXPECT_FALSE(it->MoveNext());

  // Only the first match goes and its index is returned: a,b,a becomes b,a. The element shows the
  // change because this list is its own child list, not a copy.
  EXPECT_EQ(list->RemoveByName(u"A"), 0);
  EXPECT_EQ(ChildNames(doc->GetDocumentElement()), u"b,a");

  // The document is a temporary that no variable keeps; the calls below need nothing but the
  // attribute map.
  IXMLNamedNodeMapPtr attributes = Parse(u"<r x=\"1\"/>")->GetDocumentElement()->GetAttributes();
  EXPECT_EQ(attributes->GetNamedItem(u"X")->GetNodeValue(), u"1");
  EXPECT_EQ(attributes->RemoveNamedItem(u"x")->GetNodeName(), u"x");
  EXPECT_EQ(attributes->GetLength(), 0);
}

// ---- The xml declaration --------------------------------------------------------------------

TEST(XmlDeclaration, OnlyTheFirstChildNamedExactlyXmlCounts) {
  IXMLDocumentPtr commentFirst = Parse(u"<!--c--><?xml version=\"1.0\" encoding=\"utf-16\"?><r/>");
  // The declaration is the second child here, so its version and encoding are not reported even
  // though the parser read it.
  EXPECT_EQ(commentFirst->GetEncoding(), u"");
  EXPECT_EQ(commentFirst->GetVersion(), u"");

  // The name is compared exactly, unlike element and attribute lookups, which fold A to Z.
  IXMLDocumentPtr capitals = Parse(u"<?XML version=\"1.0\"?><r/>");
  EXPECT_EQ(capitals->GetVersion(), u"");

  IXMLDocumentPtr plain = Parse(u"<?xml version='1.1' encoding=\"x\" standalone=\"yes\"?><r/>");
  EXPECT_EQ(plain->GetVersion(), u"1.1");
  EXPECT_EQ(plain->GetEncoding(), u"x");
  EXPECT_EQ(plain->GetStandalone(), u"yes");
}

TEST(XmlDeclaration, SettersBuildTheDeclaration) {
  IXMLDocumentPtr doc = Parse(u"<r/>");
  // Without a declaration the setter puts one before the root and supplies version 1.0, since only
  // the encoding was given.
  doc->SetEncoding(u"utf-8");
  IXMLNodePtr first = doc->GetFirstChild();
  EXPECT_EQ(first->GetNodeName(), u"xml");
  EXPECT_EQ(first->GetNodeValue(), u"version=\"1.0\" encoding=\"utf-8\"");
  EXPECT_EQ(first->GetParentNode(), doc);

  // Later setters edit the declaration already there: the document keeps two children, and the
  // version stays ahead of the encoding.
  doc->SetVersion(u"1.1");
  doc->SetEncoding(u"windows-1252");
  EXPECT_EQ(doc->GetChildNodes()->GetLength(), 2);
  EXPECT_EQ(doc->GetFirstChild()->GetNodeValue(), u"version=\"1.1\" encoding=\"windows-1252\"");

  doc->SetStandalone(u"yes");
  EXPECT_EQ(doc->GetFirstChild()->GetNodeValue(),
            u"version=\"1.1\" encoding=\"windows-1252\" standalone=\"yes\"");
  // An empty value removes the whole standalone entry instead of writing it with empty quotes.
  doc->SetStandalone(u"");
  EXPECT_EQ(doc->GetFirstChild()->GetNodeValue(), u"version=\"1.1\" encoding=\"windows-1252\"");
}

TEST(XmlDeclaration, ExtractPseudoAttribute) {
  // Single quotes are accepted and whatever follows the closing quote is ignored.
  EXPECT_EQ(ExtractPseudoAttribute(u"encoding", u"version=\"1.0\" encoding='latin' x"), u"latin");
  // The third argument comes back only when the name is absent. In the next line the name is there
  // without a quoted value, and the result is empty.
  EXPECT_EQ(ExtractPseudoAttribute(u"encoding", u"version=\"1.0\"", u"def"), u"def");
  EXPECT_EQ(ExtractPseudoAttribute(u"v", u"v=none"), u"");
  // Without a closing quote the value runs to the end of the text.
  EXPECT_EQ(ExtractPseudoAttribute(u"v", u"v=\"open"), u"open");
  // Either kind of quote ends a value, whichever opened it, so this one stops at the apostrophe.
  EXPECT_EQ(ExtractPseudoAttribute(u"v", u"v=\"mixed'quotes\""), u"mixed");
}

// ---- Node-class registration and views -----------------------------------------------------

class TItemNode : public TXMLElement {
public:
  // Keeps the record and the data handed to CreateHostedNode, so that a test can see that both
  // arrived.
  void AssignHostedData(const TXMLHostRecord& record, const UnicodeString& data) override {
    Record = record;
    Data = data;
  }
  TXMLHostRecord Record{};
  UnicodeString Data;
};

TEST(XmlNodeClasses, RegisteredClassesPresentMatchingChildrenAsViews) {
  IXMLDocumentPtr doc = Parse(u"<r><item id=\"1\">t</item><other/><ITEM id=\"2\"/></r>");
  IXMLNodePtr r = doc->GetDocumentElement();
  IXMLNodeInternalPtr internal = XMLCast<IXMLNodeInternal>(r);
  // Taken before the registration, so it is the plain node; the view's GetDOMNode is compared with
  // it below.
  IXMLNodePtr plainItem = r->GetFirstChild();

  // The name matches in any letter case: both item and ITEM come back as TItemNode, while other
  // stays a plain element.
  internal->RegisterChildNode(u"Item", XMLNodeClassOf<TItemNode>());
  IXMLNodeListPtr children = r->GetChildNodes();
  ASSERT_EQ(children->GetLength(), 3);
  auto* view = dynamic_cast<TItemNode*>(children->GetItem(0)->GetNodeObject());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(children->GetItem(0)->GetDOMNode(), plainItem);
  EXPECT_EQ(children->GetItem(0)->GetNodeName(), u"item");
  EXPECT_EQ(children->GetItem(0)->GetAttribute(u"id"), u"1");
  EXPECT_EQ(children->GetItem(0)->GetParentNode(), r);
  EXPECT_EQ(dynamic_cast<TItemNode*>(children->GetItem(1)->GetNodeObject()), nullptr);
  EXPECT_NE(dynamic_cast<TItemNode*>(children->GetItem(2)->GetNodeObject()), nullptr);
  // Views only present the nodes. They are not inserted into the tree, so the markup is the same
  // as before.
  EXPECT_EQ(Markup(r), u"<r><item id=\"1\">t</item><other/><ITEM id=\"2\"/></r>");

  // Another letter case is another registration entry; nil removes the entry named exactly.
  internal->RegisterChildNode(u"ITEM", nullptr);
  // Clearing ITEM finds no entry of exactly that name and adds one, so Item and ITEM make two. The
  // next two calls each remove the entry they name, which leaves none.
  EXPECT_EQ(r->GetNodeObject()->RegisteredChildClasses().size(), 2u);
  internal->RegisterChildNode(u"Item", nullptr);
  internal->RegisterChildNode(u"ITEM", nullptr);
  EXPECT_TRUE(r->GetNodeObject()->RegisteredChildClasses().empty());
  // With no class registered the list hands out the plain node again, the very one taken at the
  // start.
  EXPECT_EQ(r->GetChildNodes()->GetItem(0), plainItem);
}

TEST(XmlNodeClasses, MismatchedRegistrationsRegisterNothing) {
  IXMLDocumentPtr doc = Parse(u"<r/>");
  IXMLNodeInternalPtr internal = XMLCast<IXMLNodeInternal>(doc->GetDocumentElement());
  try {
    // Three names against two classes. The mismatch must be found before the first pair is
    // entered, or a would stay registered.
    internal->RegisterChildNodes({u"a", u"b", u"c"}, {TXMLElement::ClassType(), TXMLElement::ClassType()});
    FAIL();
  } catch (const EXMLException& e) {
    EXPECT_EQ(e.Message(), u"Mismatched paramaters to RegisterChildNodes");
  }
  EXPECT_TRUE(doc->GetDocumentElement()->GetNodeObject()->RegisteredChildClasses().empty());
}

TEST(XmlNodeClasses, DocBindingGivesTheRootAsAView) {
  IXMLDocumentPtr empty = NewXmlDocument();
  // A document without a root gets one under the requested name, and it remains the only child.
  IXMLNodePtr made = empty->GetDocBinding(u"Project", XMLNodeClassOf<TItemNode>());
  EXPECT_EQ(made->GetNodeName(), u"Project");
  EXPECT_EQ(empty->GetChildNodes()->GetLength(), 1);

  IXMLDocumentPtr doc = Parse(u"<?xml version=\"1.0\"?><project a=\"1\"/>");
  // The existing root is project in lower case and still matches. The view reads that element's
  // attribute, so no new root was made.
  IXMLNodePtr root = doc->GetDocBinding(u"Project", XMLNodeClassOf<TItemNode>());
  EXPECT_NE(dynamic_cast<TItemNode*>(root->GetNodeObject()), nullptr);
  EXPECT_EQ(root->GetAttribute(u"a"), u"1");
}

TEST(XmlNodeClasses, HostedViewsShareTheirHostsLists) {
  IXMLDocumentPtr doc = Parse(u"<r a=\"1\"><c/></r>");
  IXMLNodePtr r = doc->GetDocumentElement();
  // Every slot starts at zero; slot 0 gets a value that can be recognised in the view.
  TXMLHostRecord record{};
  record[0] = 7;
  TXMLPtr<TXMLNode> hosted =
      XMLCast<IXMLNodeInternal>(r)->CreateHostedNode(XMLNodeClassOf<TItemNode>(), record, u"data");
  auto* item = dynamic_cast<TItemNode*>(hosted.get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Record[0], 7);
  EXPECT_EQ(item->Data, u"data");
  EXPECT_EQ(hosted->HostObject(), r->GetNodeObject());
  // The view has no children of its own: the new child goes into the host's list, after c.
  hosted->AddChild(u"d");
  EXPECT_EQ(ChildNames(r), u"c,d");
  EXPECT_EQ(hosted->GetAttribute(u"a"), u"1");

  // Hosting on a hosted view hosts on its host.
  TXMLPtr<TXMLNode> second = hosted->CreateHostedNode(XMLNodeClassOf<TItemNode>(), record, u"");
  EXPECT_EQ(second->HostObject(), r->GetNodeObject());

  // Drops the last references to the host and its document. A view does not keep its host alive,
  // so its link must read as null afterwards.
  r.reset();
  doc.reset();
  EXPECT_EQ(hosted->HostObject(), nullptr);
}

}  // namespace
