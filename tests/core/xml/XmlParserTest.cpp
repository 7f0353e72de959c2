// The lenient parser: what it accepts, the parse-error record, references,
// encodings, truncated input and nesting depth.
#include <gtest/gtest.h>

#include "core/xml/KXxmldom.h"
#include "core/xml/XMLLookupTables.h"
#include "core/xml/XmlTestSupport.h"
#include "TestSupport.h"
#include "platform/rtl/Classes.h"

using xmltest::Markup;
using xmltest::Narrow;

namespace {

// Loads UTF-16 text; the parse error number, -1 when the load succeeded.
int LoadError(const IXMLDocumentPtr& doc, const UnicodeString& xml) {
  // The record may be read only after a failed load, since a successful one leaves an earlier
  // error in it. -1 marks success because 0 is what an unused record holds.
  if (doc->LoadXML(xml)) return -1;
  return doc->GetParseError()->GetErrorCode();
}

// Gives the document back even when the load failed, so that a test can read its error record; the
// outcome goes to loaded when the caller passes it. The code page is the default, which a byte
// order mark or a declaration in the bytes can override.
IXMLDocumentPtr LoadBytes(const std::string& bytes, Word codePage, bool* loaded = nullptr) {
  IXMLDocumentPtr doc = NewXmlDocument();
  TMemoryStream stream;
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  // Writing leaves the position at the end of the stream, and a load from there would find no
  // input.
  stream.SetPosition(0);
  const bool ok = doc->LoadFromStream(stream, codePage);
  if (loaded) *loaded = ok;
  return doc;
}

// ---- Character classes ---------------------------------------------------------------

TEST(XmlCharClasses, TheGeneratedTableCoversEveryCodeOnce) {
  // The run lengths must add up to the whole range. 0xFFFE and 0xFFFF lie beyond the runs, and the
  // cases below expect them in no class.
  int codes = 0;
  for (int i = 0; i < XmlCharClassRunCount; ++i) codes += XmlCharClassRuns()[i].Length;
  EXPECT_EQ(codes, 0xFFFE);  // 0 to 0xFFFD
}

// In every row a letter is also a name character, and a name character is also an allowed
// character. A new row should keep to that nesting.
struct CharClassCase {
  WideChar code;
  bool letter;
  bool nameChar;
  bool isChar;
};

// Many rows sit on an edge: 0x9FA5 is a letter and 0x9FA6 is not, 0xD800 and 0xDFFF are refused as
// single surrogates, and 0xE000 right after them is allowed again. Underscore and colon count as
// name characters but not as letters.
const CharClassCase kCharClassCases[] = {
    {u'A', true, true, true},        {u'z', true, true, true},       {u'_', false, true, true},
    {u':', false, true, true},       {u'0', false, true, true},      {u'-', false, true, true},
    {u' ', false, false, true},      {u'\t', false, false, true},    {0x0B, false, false, false},
    {0x00D7, false, false, true},    {0x00E4, true, true, true},     {0x00B7, false, true, true},
    {0x0300, false, true, true},     {0x0E46, false, true, true},    {0x4E00, true, true, true},
    {0x9FA5, true, true, true},      {0x9FA6, false, false, true},   {0xAC00, true, true, true},
    {0xD7A3, true, true, true},      {0xD800, false, false, false},  {0xDFFF, false, false, false},
    {0xE000, false, false, true},    {0xFFFD, false, false, true},   {0xFFFE, false, false, false},
    {0xFFFF, false, false, false},
};

TEST(XmlCharClasses, LettersNameCharactersAndChars) {
  for (const CharClassCase& c : kCharClassCases) {
    // Names the code in a failure message; without the cast the stream would not print it as a
    // hexadecimal number.
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << static_cast<int>(c.code));
    EXPECT_EQ(IsXmlLetter(c.code), c.letter);
    EXPECT_EQ(IsXmlNameChar(c.code), c.nameChar);
    EXPECT_EQ(IsXmlChar(c.code), c.isChar);
  }
}

// ---- What loads, and as what ------------------------------------------------------

struct ParseCase {
  // Also becomes the name of the test case through CaseIdentifier, so the descriptions in a table
  // must stay distinct.
  const char* what;
  const char16_t* xml;
  const char16_t* markup;  // the document written back on one line
};

const ParseCase kParseCases[] = {
    {"white space between markup makes no text nodes", u"<a>\r\n  <b/>\t <c/>\n</a>", u"<a><b/><c/></a>"},
    {"leading blanks of text go, trailing stay", u"<a>  two  </a>", u"<a>two  </a>"},
    {"mixed content", u"<a>x<b>y</b>z</a>", u"<a>x<b>y</b>z</a>"},
    {"two top-level elements and top-level text", u"<a/>text<b/>", u"<a/>text<b/>"},
    {"blank after the opening bracket", u"< a >x</a>", u"<a>x</a>"},
    {"either quote; the other one is text", u"<a x='1' y=\"it's\" z='say \"q\"'/>",
     u"<a x=\"1\" y=\"it's\" z=\"say &quot;q&quot;\"/>"},
    {"no blank needed between attributes", u"<a b=\"1\"c=\"2\"/>", u"<a b=\"1\" c=\"2\"/>"},
    {"a repeated attribute is kept twice", u"<a b=\"1\" b=\"2\"/>", u"<a b=\"1\" b=\"2\"/>"},
    {"colons are name characters", u"<a:b c:d=\"1\"/>", u"<a:b c:d=\"1\"/>"},
    {"a comment ends at its first double hyphen", u"<a><!--x--y--></a>", u"<a><!--x--></a>"},
    {"a single hyphen stays in a comment", u"<a><!--x-y--></a>", u"<a><!--x-y--></a>"},
    {"CDATA keeps brackets that do not end it", u"<a><![CDATA[a]]b]]></a>", u"<a><![CDATA[a]]b]]></a>"},
    {"CDATA ends at the first end marker", u"<a><![CDATA[x]]]></a>", u"<a><![CDATA[x]]]></a>"},
    {"document type with an internal subset", u"<!DOCTYPE r [<!ENTITY e \"x>y\">]><r/>",
     u"<!DOCTYPE r [<!ENTITY e \"x>y\">]><r/>"},
    {"processing-instruction data keeps trailing blanks", u"<?pi some data ?><r/>", u"<?pi some data ?><r/>"},
    {"a question mark before the end of a processing instruction", u"<?pi a?\?><r/>", u"<?pi a?\?><r/>"},
    {"an unclosed element keeps what was read", u"<a><b>in", u"<a><b>in</b></a>"},
    {"end of input after an element", u"<a/>\r\n", u"<a/>"},
};

class XmlParseCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XmlParseCases, LoadsFromUtf16AndUtf8Alike) {
  const ParseCase& c = GetParam();
  IXMLDocumentPtr fromString = NewXmlDocument();
  ASSERT_TRUE(fromString->LoadXML(c.xml)) << Narrow(fromString->GetParseError()->GetReason());
  EXPECT_EQ(Narrow(Markup(fromString)), Narrow(c.markup));

  // The same text as UTF-8 goes through the byte decoder first, so both ways of loading must build
  // the same tree.
  IXMLDocumentPtr fromBytes = LoadXmlFromUtf8(UTF8Encode(c.xml));
  EXPECT_EQ(Narrow(Markup(fromBytes)), Narrow(c.markup));
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlParseCases, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& i) { return testsupport::CaseIdentifier(i.param.what); });

TEST(XmlParser, DuplicateAttributeLookupsFindTheFirst) {
  // Both attributes are kept, and both match the lookup because letter case is folded; the earlier
  // one wins.
  IXMLDocumentPtr doc = xmltest::Parse(u"<a b=\"1\" B=\"2\"/>");
  EXPECT_EQ(doc->GetDocumentElement()->GetAttribute(u"b"), u"1");
}

TEST(XmlParser, WhiteSpaceOfTextWithoutPreservation) {
  IXMLDocumentPtr doc = NewXmlDocument();
  // Has to be set before the load, because it decides which text the parser keeps. With
  // preservation on, the trailing blanks of "  t  " would stay.
  doc->SetPreserveWhiteSpace(false);
  ASSERT_TRUE(doc->LoadXML(u"<r><a>  t  </a><b>&#32;</b><c>x\r\ny</c></r>"));
  // CR LF was read as one line feed, which is written back as a reference. The blank in b is
  // trimmed although it came from a reference.
  EXPECT_EQ(Markup(doc), u"<r><a>t</a><b/><c>x&#10;y</c></r>");
  EXPECT_FALSE(doc->SelectSingleNode(u"/r/b")->HasChildNodes());  // a text left empty is dropped
  EXPECT_EQ(doc->SelectSingleNode(u"/r/c")->GetText(), u"x\ny");
}

TEST(XmlParser, AFailedLoadKeepsThePartialTree) {
  IXMLDocumentPtr doc = NewXmlDocument();
  // The value of x has no quotes, which is error 7. By then both a and b are in the tree, so r has
  // two children.
  EXPECT_FALSE(doc->LoadXML(u"<r><a/><b x=1/></r>"));
  IXMLNodePtr r = doc->GetDocumentElement();
  EXPECT_EQ(r->GetNodeName(), u"r");
  EXPECT_EQ(r->GetChildNodes()->GetLength(), 2);

  // The record stays until the next failed load.
  EXPECT_TRUE(doc->LoadXML(u"<ok/>"));
  EXPECT_EQ(doc->GetParseError()->GetErrorCode(), 7);
  // The new load replaced the partial tree; nothing of r is left beside ok.
  EXPECT_EQ(Markup(doc), u"<ok/>");
}

// ---- Errors --------------------------------------------------------------------------

struct ErrorCase {
  const char* what;
  const char16_t* xml;
  // The number the parse-error record gives; its text is looked up with XmlErrorInfo.
  int error;
};

// End tags are compared exactly, so a blank or another letter case gives 67, although name lookups
// fold A to Z. For input that is cut off, the number tells what was open at that point: 52 for a
// start tag, 53 for an end tag, 54 for an attribute value, 55 for a comment. Element content cut
// outside markup is not in this table because it loads.
const ErrorCase kErrorCases[] = {
    {"end tag with a blank before its bracket", u"<a></a >", 67},
    {"end tag in another letter case", u"<a></A>", 67},
    {"end tag at the top level", u"<a/></a>", 67},
    {"name starting with a colon", u"<:a/>", 9},
    {"name starting with a digit", u"<1a/>", 9},
    {"invalid name character", u"<a%/>", 10},
    {"attribute without equals sign", u"<a b c=\"1\"/>", 4},
    {"unquoted attribute value", u"<a b=1/>", 7},
    {"less-than in an attribute value", u"<a b=\"<\"/>", 11},
    {"blank between slash and bracket", u"<a/ >", 24},
    {"something else after the slash", u"<a/x>", 15},
    {"xml target followed by the question mark", u"<?xml?><a/>", 10},
    {"processing instruction starting with a digit", u"<?1pi?><a/>", 9},
    {"a markup start that is no comment", u"<a><!-x--></a>", 8},
    // A file cut off in the middle of markup.
    {"cut in a start tag", u"<a", 52},
    {"cut in an attribute name", u"<a b", 52},
    {"cut before an attribute value", u"<a b=", 52},
    {"cut in an attribute value", u"<a b=\"x", 54},
    {"cut in a reference in an attribute value", u"<a b=\"&am", 54},
    {"cut after the slash of an empty element", u"<a/", 52},
    {"cut in an end tag", u"<a></a", 53},
    {"cut after an opening bracket", u"<a><", 47},
    {"cut in a reference in text", u"<a>x&am", 47},
    {"cut in a comment", u"<a><!--x", 55},
    {"cut in the end of a comment", u"<a><!--x--", 55},
    {"cut after the first dash of a comment opening", u"<a><!-", 55},
    {"cut in a CDATA section", u"<a><![CDATA[x]]", 58},
    {"cut in the CDATA keyword", u"<a><![CDA", 58},
    {"cut in a processing instruction", u"<?pi data", 51},
    {"cut before the end of a processing instruction", u"<?pi data?", 51},
    {"cut in a document type", u"<!DOCTYPE a [<!ENTITY x \"y\">", 56},
    {"cut in a literal of a document type", u"<!DOCTYPE a \"x>", 56},
    {"cut after the bang of a declaration", u"<!", 56},
    {"cut in the DOCTYPE keyword", u"<!DOC", 56},
};

class XmlErrorCases : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(XmlErrorCases, FailWithTheirMessage) {
  const ErrorCase& c = GetParam();
  IXMLDocumentPtr doc = NewXmlDocument();
  EXPECT_EQ(LoadError(doc, c.xml), c.error);
  // The reason is the table's text as it stands, with any %s left unfilled.
  EXPECT_EQ(doc->GetParseError()->GetReason(), XmlErrorInfo(c.error).Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlErrorCases, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) { return testsupport::CaseIdentifier(i.param.what); });

struct RecordCase {
  const char* file;
  int error;
  const char16_t* reason;
  int line;
  // Counts the characters taken on the line, the offending one included: for "<1" it is 2. In
  // these rows it equals the length of srcText.
  int linePos;
  int filePos;
  const char16_t* srcText;
};

const RecordCase kRecordCases[] = {
    {"errors/end_tag_mismatch.xml", 67, u"End tag %s does not match the start tag %s.", 2, 16, 23,
     u"  <item>x</Item>"},
    {"errors/bad_name.xml", 9, u"A name started with an invalid character.", 2, 2, 9, u"<1"},
    {"errors/unquoted_value.xml", 7,
     u"A string literal was expected, but no opening quote character was found.", 1, 9, 9, u"<root a=1"},
    {"errors/truncated_tag.xml", 52, u"Element was not closed.", 2, 11, 18, u"<item a=\"1\""},
};

class XmlErrorRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(XmlErrorRecords, LoadXmlFileFillsTheRecord) {
  const RecordCase& c = GetParam();
  const UnicodeString name = xmltest::DataFile(c.file);
  IXMLDocumentPtr doc = LoadXmlFile(name);
  ASSERT_TRUE(doc);  // a malformed file still gives its document
  IXMLParseErrorPtr record = doc->GetParseError();
  EXPECT_EQ(record->GetErrorCode(), c.error);
  EXPECT_EQ(record->GetReason(), c.reason);
  EXPECT_EQ(record->GetLine(), c.line);
  EXPECT_EQ(record->GetLinePos(), c.linePos);
  EXPECT_EQ(record->GetFilePos(), c.filePos);
  EXPECT_EQ(Narrow(record->GetSrcText()), Narrow(c.srcText));
  // The record names the file as it was passed in. A load from a string leaves this empty.
  EXPECT_EQ(record->GetURL(), name);
  EXPECT_EQ(doc->GetDocumentElement()->GetNodeName(), u"root");  // the tree read so far
}

INSTANTIATE_TEST_SUITE_P(Files, XmlErrorRecords, ::testing::ValuesIn(kRecordCases),
                         [](const ::testing::TestParamInfo<RecordCase>& i) { return testsupport::CaseIdentifier(i.param.file); });

TEST(XmlParser, AnErrorFarIntoALongFileIsPlacedExactly) {
  // The text is decoded a block at a time ahead of the parser; the record
  // counts only what the parser took.
  std::string xml = "\xEF\xBB\xBF<root>\r\n";
  // The three characters take two, three and four bytes, and the last one takes two UTF-16 units.
  // Byte offsets and character counts therefore drift apart with each line.
  for (int i = 0; i < 3000; ++i) xml += "  <i>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</i>\r\n";
  xml += "  <1/>\r\n</root>";
  bool loaded = true;
  IXMLDocumentPtr doc = LoadBytes(xml, 65001, &loaded);
  EXPECT_FALSE(loaded);
  IXMLParseErrorPtr record = doc->GetParseError();
  EXPECT_EQ(record->GetErrorCode(), 9);
  EXPECT_EQ(record->GetLine(), 3002);
  EXPECT_EQ(record->GetLinePos(), 4);
  // The position is in bytes, not in characters: find works on the encoded string, with the byte
  // order mark included, and 2 covers the bracket and the digit.
  EXPECT_EQ(record->GetFilePos(), static_cast<Integer>(xml.find("<1") + 2));
  EXPECT_EQ(Narrow(record->GetSrcText()), "  <1");
}

TEST(XmlParser, SourceTextFallsBackToTheLastTokenThenTheLastCharacter) {
  IXMLDocumentPtr doc = NewXmlDocument();
  // The tag is cut right after a line break, so the current line is empty and cannot serve as
  // source text; the name read last is used instead.
  EXPECT_FALSE(doc->LoadXML(u"<abc\n"));  // column 0 after the line feed
  EXPECT_EQ(doc->GetParseError()->GetSrcText(), u"abc");
  EXPECT_EQ(doc->GetParseError()->GetURL(), u"");
  EXPECT_FALSE(NewXmlDocument()->LoadXML(u"<\n"));
  IXMLDocumentPtr other = NewXmlDocument();
  // Here no name was read either, which leaves only the last character, the line feed itself.
  EXPECT_FALSE(other->LoadXML(u"<\n"));
  EXPECT_EQ(other->GetParseError()->GetSrcText(), u"\n");
}

TEST(XmlParser, NestingBeyondTheLimitIsAParseError) {
  // Builds depth start tags followed by as many end tags, so the depth is the only thing that can
  // make the load fail.
  auto nested = [](int depth) {
    UnicodeString xml;
    for (int i = 0; i < depth; ++i) xml += u"<e>";
    for (int i = 0; i < depth; ++i) xml += u"</e>";
    return xml;
  };
  IXMLDocumentPtr doc = NewXmlDocument();
  // The limit itself is still allowed, and one level more is refused with error 23. The document
  // is reused because each load starts a new tree.
  EXPECT_EQ(LoadError(doc, nested(XmlMaxNestingDepth)), -1);
  EXPECT_EQ(LoadError(doc, nested(XmlMaxNestingDepth + 1)), 23);
  // Far beyond the limit the answer must be the same parse error, not an exhausted stack.
  EXPECT_EQ(LoadError(doc, nested(100000)), 23);
}

// ---- References -------------------------------------------------------------------

struct ReferenceCase {
  // Goes into both an attribute value in double quotes and element text, so a row must not contain
  // a bare double quote or "<".
  const char16_t* text;
  const char16_t* value;  // nullptr: an error
  int error;
};

// An exact name comes first, which keeps agrave and Agrave apart; folding helps only names such as
// AMP. 1114111 is 0x10FFFF, the highest code, and 0x110000 is one too many. Eleven nines do not
// fit in 32 bits and must still give 36, not wrap round. A capital X does not start a hexadecimal
// reference, so it gives 19 like a reference without digits.
const ReferenceCase kReferenceCases[] = {
    {u"&agrave;", u"\u00e0", 0},
    {u"&Agrave;", u"\u00c0", 0},
    {u"&AGRAVE;", u"\u00c0", 0},  // the first entry that differs only in A-Z case
    {u"&AMP;", u"&", 0},
    {u"&quot;&apos;&lt;&gt;", u"\"'<>", 0},
    {u"&nbsp;&yuml;", u"\u00a0\u00ff", 0},
    {u"&#65;&#x41;&#x6a;", u"AAj", 0},
    {u"&#x1F600;", u"\U0001F600", 0},  // a surrogate pair, not one cut unit
    {u"&#1114111;", u"\U0010FFFF", 0},
    {u"&#X41;", nullptr, 19},
    {u"&#;", nullptr, 19},
    {u"&#0;", nullptr, 36},
    {u"&#xD800;", nullptr, 36},
    {u"&#xFFFE;", nullptr, 36},
    {u"&#x110000;", nullptr, 36},
    {u"&#99999999999;", nullptr, 36},
    {u"&#12a;", nullptr, 34},
    {u"&#x4G;", nullptr, 35},
    {u"& amp;", nullptr, 24},
    {u"&# 65;", nullptr, 24},
    {u"&1;", nullptr, 9},
    {u"&am p;", nullptr, 18},
    {u"&euro;", nullptr, 91},
};

class XmlReferences : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(XmlReferences, InTextAndInAttributeValues) {
  const ReferenceCase& c = GetParam();
  IXMLDocumentPtr doc = NewXmlDocument();
  // The first piece is made a UnicodeString so that "+" joins text; two plain literals or pointers
  // cannot be added. The attribute stands before the text, so an error row already fails in the
  // attribute.
  const int error = LoadError(doc, UnicodeString(u"<a v=\"") + c.text + u"\">" + c.text + u"</a>");
  // Error rows end here, as the partial tree holds no value to compare.
  if (!c.value) {
    EXPECT_EQ(error, c.error);
    return;
  }
  ASSERT_EQ(error, -1) << Narrow(doc->GetParseError()->GetReason());
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), c.value);
  EXPECT_EQ(doc->GetDocumentElement()->GetAttribute(u"v"), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlReferences, ::testing::ValuesIn(kReferenceCases));

TEST(XmlParser, AnUnknownEntityKeepsTheUnformattedReason) {
  IXMLDocumentPtr doc = NewXmlDocument();
  // The name bogus does not appear in the reason; the placeholder stays as it is in the message
  // table.
  EXPECT_FALSE(doc->LoadXML(u"<a>&bogus;</a>"));
  EXPECT_EQ(doc->GetParseError()->GetReason(), u"Reference to undefined entity %s.");
}

// ---- Encodings ---------------------------------------------------------------------

TEST(XmlEncoding, DeclarationSwitchesDecodingAfterAUtf8Mark) {
  IXMLDocumentPtr doc = LoadXmlFile(xmltest::DataFile("cp1251_after_bom.xml"));
  ASSERT_TRUE(doc);
  // 0 shows that no failed load has filled the record of this new document.
  EXPECT_EQ(doc->GetParseError()->GetErrorCode(), 0);
  // The declared encoding applies to what follows the declaration, even though the mark at the
  // start had announced UTF-8.
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"\u0410\u0411\u0430");
}

TEST(XmlEncoding, ByteOrderMarkOverridesTheDefault) {
  // The mark of little-endian UTF-16. The loop below accordingly writes the low byte of each unit
  // first, so U+00E9 becomes E9 00.
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : std::u16string(u"<a>\u00e9\u20ac</a>")) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  bool loaded = false;
  // Passes UTF-8 as the default on purpose: these bytes give the right text only if the mark wins.
  IXMLDocumentPtr doc = LoadBytes(utf16, 65001, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"\u00e9\u20ac");

  doc = LoadBytes("<a>\xE9</a>", 1252, &loaded);  // no mark: the default code page
  ASSERT_TRUE(loaded);
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"\u00e9");

  // Four bytes of UTF-8 become one character of two UTF-16 units.
  doc = LoadBytes("<a>\xF0\x9F\x98\x80</a>", 65001, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"\U0001F600");
}

TEST(XmlEncoding, AStringIsNotDecodedAgainByItsDeclaration) {
  // The text is already UTF-16. Decoding it once more by the declared code page would garble both
  // characters, so the declaration is kept only as data.
  IXMLDocumentPtr doc = LoadXmlFromString(u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\u00e9\u20ac</a>");
  EXPECT_EQ(doc->GetParseError()->GetErrorCode(), 0);
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"\u00e9\u20ac");
  doc = LoadXmlFromString(u"<?xml version=\"1.0\" encoding=\"utf-16\"?><a>\u00e9</a>");
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"\u00e9");
}

TEST(XmlEncoding, EveryXmlDeclarationSwitchesWhateverItsCase) {
  bool loaded = false;
  // E9 followed by "<" is not valid UTF-8, so the letter appears only if the declaration switched
  // the code page. That works for XML in capitals too, although the document's GetVersion ignores
  // such a declaration.
  IXMLDocumentPtr doc = LoadBytes("<?XML encoding='Windows-1252'?><a>\xE9</a>", 65001, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"\u00e9");
  // An unknown encoding name leaves the default in force: C3 A9 is read as UTF-8 and gives one
  // letter, where a single-byte code page would give two.
  doc = LoadBytes("<?xml encoding='latin1'?><a>\xC3\xA9</a>", 65001, &loaded);  // not in the table
  ASSERT_TRUE(loaded);
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"\u00e9");
}

TEST(XmlEncoding, BrokenBytesOfAMultiByteCodePageAreReplaced) {
  // Escapes that are none, each followed by a byte no character starts with.
  IXMLDocumentPtr doc = LoadXmlFile(xmltest::DataFile("iso2022jp_broken.xml"));
  ASSERT_TRUE(doc);
  // Bytes that cannot be decoded do not fail the load. Each turns into U+FFFD, and the escape
  // character before it stays in the text.
  EXPECT_EQ(doc->GetParseError()->GetErrorCode(), 0);
  EXPECT_EQ(doc->GetDocumentElement()->GetText(), u"日本 \x1B\uFFFD\x1B\uFFFD\uFFFD");
}

TEST(XmlFiles, LoadXmlFileOnAMissingFileGivesNil) {
  testsupport::TTempFolder folder("lumivo-xml");
  // A missing file gives no document at all, whereas a malformed one gives a document with its
  // error record. LoadFromFile, called directly, lets the open error through.
  EXPECT_FALSE(LoadXmlFile(UTF8ToString(folder.Sub("missing.xml"))));
  IXMLDocumentPtr doc = NewXmlDocument();
  EXPECT_THROW(doc->LoadFromFile(UTF8ToString(folder.Sub("missing.xml"))), EFOpenError);
}

}  // namespace
