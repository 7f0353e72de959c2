// The writer: layout per output format, escaping, encodings, the golden
// round trip of a language file and saving through a temporary file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "core/KXClasses.h"
#include "core/xml/KXxmldom.h"
#include "core/xml/XmlTestSupport.h"
#include "TestSupport.h"
#include "platform/rtl/Classes.h"

using xmltest::Markup;
using xmltest::Parse;
using testsupport::ReadBytes;
using testsupport::TTempFolder;
using testsupport::WriteBytes;

namespace {

// Returns the raw bytes of a save. The length is passed explicitly because UTF-16 output holds
// zero bytes, which would otherwise end the string early.
std::string Saved(const IXMLDocumentPtr& doc, Byte format, Word codePage) {
  TMemoryStream stream;
  doc->SaveToStream(stream, format, codePage);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// The UTF-8 byte order mark. It is kept apart from the expected texts because it depends on the
// code page, not on the layout.
const std::string kBom = "\xEF\xBB\xBF";

// ---- Layout -----------------------------------------------------------------------

struct LayoutCase {
  Byte format;
  // The expected bytes without the mark, which the test puts in front.
  const char* text;
};

// One document in each format. An element holding only text stays on one line in all three, and
// only xofIndent puts a space before the slash of an empty element. The blank line before the last
// comment is two breaks: one ends the root, the other belongs to the comment outside the root.
const LayoutCase kLayoutCases[] = {
    {xofNone, "<?xml version=\"1.0\"?><root><first><empty/></first><second>x</second></root><!--end-->"},
    {xofLineBreaks,
     "<?xml version=\"1.0\"?>\r\n<root>\r\n<first>\r\n<empty/>\r\n</first>\r\n<second>x</second>\r\n</root>"
     "\r\n\r\n<!--end-->"},
    {xofIndent,
     "<?xml version=\"1.0\"?>\r\n<root>\r\n  <first>\r\n    <empty />\r\n  </first>\r\n  <second>x</second>\r\n"
     "</root>\r\n\r\n<!--end-->"},
};

class XmlLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(XmlLayout, LineBreaksAndIndentationPerFormat) {
  IXMLDocumentPtr doc =
      Parse(u"<?xml version=\"1.0\"?><root><first><empty/></first><second>x</second></root><!--end-->");
  EXPECT_EQ(Saved(doc, GetParam().format, 65001), kBom + GetParam().text);
}

// The format number makes the test name, so two cases with the same format would clash: gtest
// needs unique names.
INSTANTIATE_TEST_SUITE_P(Formats, XmlLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return "Format" + std::to_string(i.param.format); });

TEST(XmlWriter, ACommentFirstStartsWithALineBreak) {
  IXMLDocumentPtr doc = Parse(u"<!--c--><r/>");
  EXPECT_EQ(Saved(doc, xofIndent, 65001), kBom + "\r\n<!--c-->\r\n<r />");
  doc = Parse(u"<r><!--a\nb--><![CDATA[<x>]]></r>");
  // Inside an element the comment gets no extra break. The lone LF in its text is written as CR
  // LF, while the CDATA text goes out unescaped.
  EXPECT_EQ(Saved(doc, xofIndent, 65001), kBom + "<r>\r\n  <!--a\r\nb-->\r\n  <![CDATA[<x>]]>\r\n</r>");
}

TEST(XmlWriter, EmptyAndBlankTextElementsAreWrittenEmpty) {
  IXMLDocumentPtr doc = Parse(u"<r><b>x</b></r>");
  IXMLNodePtr r = doc->GetDocumentElement();
  r->SetChildValue(u"empty", u"");
  r->SetChildValue(u"blank", u"  ");
  EXPECT_EQ(Markup(r), u"<r><b>x</b><empty/><blank>  </blank></r>");
  // The flag changes after the tree is built, so the same blank element is written first with its
  // two spaces and then as an empty tag.
  doc->SetPreserveWhiteSpace(false);
  EXPECT_EQ(Markup(r), u"<r><b>x</b><empty/><blank/></r>");
}

TEST(XmlWriter, EscapesQuotesAmpersandsAndBrackets) {
  IXMLDocumentPtr doc = Parse(u"<r/>");
  IXMLNodePtr r = doc->GetDocumentElement();
  r->SetAttribute(u"a", u"\"&<'>");
  r->SetText(u"\"&<'>");
  // The apostrophe differs by place: it stays as it is in an attribute, which is delimited by
  // double quotes, but becomes a reference in text.
  EXPECT_EQ(Markup(r), u"<r a=\"&quot;&amp;&lt;'&gt;\">&quot;&amp;&lt;&apos;&gt;</r>");
  // A CR LF pair gives one reference, as do a lone CR and a lone LF, so three breaks give three
  // references and not four.
  EXPECT_EQ(EscapeXmlText(u"a\r\nb\rc\nd'", true), u"a&#10;b&#10;c&#10;d&apos;");
}

// An XML parser turns a literal line break in an attribute value into a space, so the breaks have
// to be written as character references to come back.
TEST(XmlWriter, LineBreaksInTextAndAttributesBecomeReferences) {
  IXMLDocumentPtr doc = Parse(u"<r/>");
  IXMLNodePtr r = doc->GetDocumentElement();
  r->SetAttribute(u"lf", u"a\n\n\nb");
  r->SetAttribute(u"crlf", u"x\r\n\r\ny");
  r->AddChild(u"t")->SetText(u"1\n\n2");
  const std::string saved = Saved(doc, xofIndent, 65001);
  EXPECT_EQ(saved, kBom + "<r lf=\"a&#10;&#10;&#10;b\" crlf=\"x&#10;&#10;y\">\r\n  <t>1&#10;&#10;2</t>\r\n</r>");

  // Every break survives a save and a load.
  IXMLDocumentPtr back = LoadXmlFromUtf8(saved);
  IXMLNodePtr root = back->GetDocumentElement();
  EXPECT_EQ(root->GetAttribute(u"lf"), u"a\n\n\nb");
  // The number of breaks survives but the CR does not: two CR LF pairs come back as two LF.
  EXPECT_EQ(root->GetAttribute(u"crlf"), u"x\n\ny");
  EXPECT_EQ(root->GetChildValue(u"t"), u"1\n\n2");
}

TEST(XmlWriter, GetXmlIsOneLineWithoutMark) {
  IXMLDocumentPtr doc = Parse(u"<r>\n  <a x=\"1\">\u00e9</a>\n</r>");
  EXPECT_EQ(Markup(doc->GetDocumentElement()), u"<r><a x=\"1\">\u00e9</a></r>");
}

// ---- Encodings ----------------------------------------------------------------------

TEST(XmlWriter, TheDeclaredEncodingChoosesTheCodePage) {
  IXMLDocumentPtr plain = Parse(u"<r>\u00e9</r>");
  EXPECT_EQ(Saved(plain, xofIndent, 65001), kBom + "<r>\xC3\xA9</r>");

  IXMLDocumentPtr utf16 = Parse(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>");
  // The code page passed is UTF-8, yet the declaration wins: the bytes start with the
  // little-endian UTF-16 mark.
  const std::string bytes = Saved(utf16, xofNone, 65001);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));

  IXMLDocumentPtr latin = Parse(u"<r>\u00e9</r>");
  // The document has no declaration, so setting the encoding has to add one. The output then has
  // no mark, and the accented letter is the single byte E9.
  latin->SetEncoding(u"windows-1252");
  EXPECT_EQ(Saved(latin, xofNone, 65001), "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xE9</r>");

  // A declaration that is not the first child does not count.
  IXMLDocumentPtr late = Parse(u"<!--c--><?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>");
  EXPECT_EQ(Saved(late, xofNone, 65001).substr(0, 3), kBom);
}

// ---- Files ---------------------------------------------------------------------------

TEST(XmlFiles, ALanguageFileRoundTripsByteForByte) {
  const std::string original = ReadBytes(xmltest::DataPath("language.xml"));
  // Stops on a missing or empty fixture, which could otherwise match an equally empty copy.
  ASSERT_FALSE(original.empty());
  IXMLDocumentPtr doc = LoadXmlFile(xmltest::DataFile("language.xml"));
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->GetParseError()->GetErrorCode(), 0);
  EXPECT_EQ(doc->SelectSingleNode(u"/LanguageResource/Forms/TMainForm/Hint")->GetText(),
            u"First line\nSecond line");

  TTempFolder folder("lumivo-xml");
  const UnicodeString target = UTF8ToString(folder.Sub("copy.xml"));
  EXPECT_TRUE(SaveXmlFileUtf8(doc, target));
  // Holds only while the fixture itself is laid out as the writer does it, with the same mark,
  // line breaks and indentation.
  EXPECT_EQ(ReadBytes(folder.Sub("copy.xml")), original);
  EXPECT_EQ(xmltest::Listing(folder.Path()), "copy.xml\n");
}

// An element whose writing fails, as a full disk or a broken stream would.
class TFailingElement : public TXMLElement {
public:
  void WriteToStream(IXMLTextStream&) override { throw EWriteError(u"Stream write error"); }
};

// A flat document whose size grows with the number of items, for saves that must fail partway.
IXMLDocumentPtr LargeDocument(int items) {
  IXMLDocumentPtr doc = Parse(u"<root/>");
  IXMLNodePtr root = doc->GetDocumentElement();
  for (int i = 0; i < items; ++i) root->AddChild(u"item")->SetAttribute(u"n", IntToStr(i));
  return doc;
}

TEST(XmlFiles, AFailedSaveLeavesTheOldFileAndNoLeftovers) {
  TTempFolder folder("lumivo-xml");
  const std::string path = folder.Sub("settings.xml");
  WriteBytes(path, "<old/>");
  IXMLDocumentPtr doc = LargeDocument(5000);  // more than one block is written before the failure
  // The failing element is the last child, so the items before it are written first.
  doc->GetDocumentElement()->AppendChild(XMLNodeClassOf<TFailingElement>()->NewInstance());
  EXPECT_THROW(SaveXmlFileUtf8(doc, UTF8ToString(path)), EWriteError);
  EXPECT_EQ(ReadBytes(path), "<old/>");
  EXPECT_EQ(xmltest::Listing(folder.Path()), "settings.xml\n");
}

TEST(XmlFiles, AFullDiskLeavesTheOldFile) {
  TTempFolder folder("lumivo-xml");
  const std::string path = folder.Sub("project.xml");
  WriteBytes(path, "<old/>");
  // Even at 13 bytes for the shortest item, 20000 items come to 260000 bytes, well over the 65536
  // allowed below.
  IXMLDocumentPtr doc = LargeDocument(20000);

  // A file-size limit makes writes fail the way a full disk does.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write returns an
  // error instead.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered, so the process may raise it again without privileges.
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool failed = false;
  try {
    SaveXmlFileUtf8(doc, UTF8ToString(path));
  } catch (const EStreamError&) {
    failed = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit and the handler hold for the whole process, so both are put back before the checks
  // run.
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(failed);
  EXPECT_EQ(ReadBytes(path), "<old/>");
  EXPECT_EQ(xmltest::Listing(folder.Path()), "project.xml\n");
}

TEST(XmlFiles, SavingKeepsPermissionsAndFollowsLinks) {
  TTempFolder folder("lumivo-xml");
  const std::string real = folder.Sub("real.xml");
  const std::string link = folder.Sub("link.xml");
  WriteBytes(real, "<old/>");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  // A relative target is resolved from the link's own folder, so this points to the real.xml
  // beside it.
  ASSERT_EQ(::symlink("real.xml", link.c_str()), 0);

  SaveXmlFileUtf8(Parse(u"<new/>"), UTF8ToString(link));
  struct stat st;
  // lstat looks at the link itself and shows whether the save replaced it with a plain file; stat
  // below follows it to the target.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadBytes(real), kBom + "<new />");
}

TEST(XmlFiles, AFileThatCannotBeCreatedRaisesTheCreateError) {
  TTempFolder folder("lumivo-xml");
  IXMLDocumentPtr doc = Parse(u"<r/>");
  try {
    SaveXmlFileUtf8(doc, UTF8ToString(folder.Sub("missing/out.xml")));
    FAIL();
  } catch (const EFCreateError& e) {
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(e.Message().rfind(u"Cannot create file \"", 0), 0u);
  }

  // Another user holding the file under a sharing lock refuses the save too.
  const std::string path = folder.Sub("held.xml");
  WriteBytes(path, "<held/>");
  {
    // The inner block sets how long the lock lasts: the reader closes at its end, and the same
    // save then succeeds.
    TWideFileStream reader(UTF8ToString(path), fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(SaveXmlFileUtf8(doc, UTF8ToString(path)), EFCreateError);
  }
  EXPECT_EQ(ReadBytes(path), "<held/>");
  EXPECT_TRUE(SaveXmlFileUtf8(doc, UTF8ToString(path)));
  EXPECT_EQ(ReadBytes(path), kBom + "<r />");
}

// Renaming over a file needs write permission on the folder, not on the file, so a save through a
// temporary file has to respect the file's own permissions separately.
TEST(XmlFiles, AReadOnlyFileIsNotReplaced) {
  TTempFolder folder("lumivo-xml");
  const std::string path = folder.Sub("locked.xml");
  WriteBytes(path, "<old/>");
  // The folder stays writable: only the file's own permissions refuse.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), testsupport::kUnprivilegedId, 0), 0);
  }

  // FolderLocked keeps an unreachable folder apart from a real refusal, which could otherwise pass
  // for the expected result.
  enum { Refused, Saved, OtherError, FolderLocked };
  const int outcome = testsupport::RunUnprivileged([&] {
    if (::access(folder.Path().c_str(), W_OK | X_OK) != 0) return int{FolderLocked};
    try {
      SaveXmlFileUtf8(Parse(u"<new/>"), UTF8ToString(path));
      return int{Saved};
    } catch (const EFCreateError& e) {
      // The refusal counts only if its message names the target file. Each return is made an int
      // because a lambda's deduced return type must be the same throughout.
      return e.Message().find(u"locked.xml") != UnicodeString::npos ? int{Refused} : int{OtherError};
    } catch (...) {
      return int{OtherError};
    }
  });
  EXPECT_EQ(outcome, Refused);
  EXPECT_EQ(ReadBytes(path), "<old/>");
  EXPECT_EQ(xmltest::Listing(folder.Path()), "locked.xml\n");
}

}  // namespace
