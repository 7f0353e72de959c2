/*
 * Loads language files through the global language manager and checks which are kept, how one is
 * selected and how strings, fonts and help files are looked up in it. One fixture scans fixed
 * sample files and collects the errors the scan reports; another writes its own files, so a test
 * can change them between scans. In both, a scan comes first and leaves no language selected, and
 * lookups give the caller's default until SelectLanguage succeeds. The last test applies the same
 * calls to the language files in the build folder.
 */
#include "core/MultiLang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/CompanionTestSupport.h"
#include "platform/vcl/EditWindow.h"
#include "platform/vcl/Graphics.h"

namespace {

using namespace comptest;

// Ends in a slash because callers append a file pattern or a relative path directly.
UnicodeString Fixtures() { return UTF8ToString(DataPath("lang")) + u"/"; }

// Scans the fixture folder, collecting what reaches the application's exception handler.
class MultiLangTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Installed before the scan, since errors in single files are reported through it while
    // LoadLanguages is running and do not stop the scan.
    SetApplicationExceptionHandler([this](TObject*, std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const Exception& e) {
        reported_.push_back(N(e.Message()));
      }
    });
    loaded_ = LoadLanguages(Fixtures() + u"*.dat");
  }
  // The handler captures this, so it must not outlive the fixture.
  void TearDown() override { SetApplicationExceptionHandler(nullptr); }

  Integer loaded_ = 0;
  std::vector<std::string> reported_;
};

TEST_F(MultiLangTest, ScanKeepsTheValidFilesOnly) {
  // English, German, French; not the foreign root, the empty name, the
  // unparsable file, the bad colour (reported) or the text file.
  EXPECT_EQ(loaded_, 3);
  TLanguageList* list = LanguageMgr()->List();
  ASSERT_EQ(list->Count(), 3);
  std::vector<std::string> ids;
  for (int i = 0; i < list->Count(); ++i) {
    ids.push_back(N(list->Items(i)->Id()));
    EXPECT_FALSE(list->Items(i)->Document()) << "only the header values stay";
  }
  // Sorted because the test makes no demand on the order in which the files are found.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"DEU", "ENU", "FRA"}));
  ASSERT_EQ(reported_.size(), 1u);
  EXPECT_NE(reported_[0].find("not a colour"), std::string::npos);
  EXPECT_EQ(LanguageMgr()->CurrentItem(), nullptr);

  const int fra = list->IndexOfId(u"fra");
  // An ASSERT, as the index is used right below and -1 would mean not found. The lower case id
  // must match "FRA".
  ASSERT_GE(fra, 0);
  EXPECT_EQ(N(list->Items(fra)->Name()), "Français") << "names ignore case";
  EXPECT_EQ(list->Items(fra)->LangID(), 0) << "not a number";
  EXPECT_EQ(list->IndexOfId(u"XXX"), -1);
}

TEST_F(MultiLangTest, SelectionIgnoresCaseAndUnknownIdsChangeNothing) {
  // Nothing is selected yet, so the lookup must cope with having no current language and answer
  // with the default.
  EXPECT_EQ(N(GetLangStringDef(u"Hello", u"none yet")), "none yet");
  EXPECT_FALSE(SelectLanguage(u"XYZ"));
  EXPECT_EQ(LanguageMgr()->CurrentItem(), nullptr);

  ASSERT_TRUE(SelectLanguage(u"enu"));
  TLanguageItem* english = LanguageMgr()->CurrentItem();
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(N(english->Id()), "ENU");
  EXPECT_EQ(english->LangID(), 1033);
  EXPECT_EQ(english->CodePage(), 1252);

  EXPECT_FALSE(SelectLanguage(u"XYZ"));
  // A failed selection keeps the very same item, not merely an equal one.
  EXPECT_EQ(LanguageMgr()->CurrentItem(), english);
  ASSERT_TRUE(SelectLanguage(u"Deu"));
  EXPECT_EQ(N(GetLangString(u"Hello")), "Hallo");
}

TEST_F(MultiLangTest, EditMenuSpeaksTheSelectedLanguage) {
  ASSERT_TRUE(SelectLanguage(u"Deu"));
  EXPECT_EQ(N(EditMenuText(u"Hello", u"fallback")), "Hallo");
  // The edit menu texts come from the same lookup and fall back to the caller's text when the id
  // is absent.
  EXPECT_EQ(N(EditMenuText(u"Missing", u"fallback")), "fallback");
}

TEST_F(MultiLangTest, StringLookup) {
  ASSERT_TRUE(SelectLanguage(u"ENU"));
  struct {
    const char16_t* id;
    const char* plain;       // GetLangString
    const char* withDefault; // GetLangStringDef(id, "dflt")
  } cases[] = {
      {u"Hello", "Hello", "Hello"},
      {u"hello", "Hello", "Hello"},
      {u"Empty", "", ""},  // present but empty: not the default
      {u"Missing", "", "dflt"},
      {u"Spaced", "two  words ", "two  words "},  // the parser drops leading blanks only
  };
  // Both calls are run on each id, because they differ only when the entry is missing:
  // GetLangString then gives an empty text, GetLangStringDef the default. An entry that is present
  // but empty gives an empty text from both.
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.id));
    EXPECT_EQ(N(GetLangString(c.id)), c.plain);
    EXPECT_EQ(N(GetLangStringDef(c.id, u"dflt")), c.withDefault);
  }
}

TEST_F(MultiLangTest, DefaultsOfTheLanguage) {
  ASSERT_TRUE(SelectLanguage(u"ENU"));
  TLanguageItem* english = LanguageMgr()->CurrentItem();
  // An untouched font supplies the defaults to compare with, so the test does not depend on what
  // they are.
  TFont fresh;
  const TFont* font = english->Font();
  EXPECT_EQ(N(font->Name()), "Fixture Sans");
  EXPECT_EQ(font->Size(), fresh.Size()) << "a size that is no number keeps the default";
  EXPECT_EQ(font->Color(), clRed);
  EXPECT_TRUE(font->Style().Contains(fsBold));
  EXPECT_TRUE(font->Style().Contains(fsItalic));
  EXPECT_FALSE(font->Style().Contains(fsUnderline));
  EXPECT_EQ(font->Charset(), DEFAULT_CHARSET) << "a character set of another code page";
  // The help file is given back joined to the folder of the language files.
  EXPECT_EQ(N(english->HelpFile()), N(Fixtures()) + "help/en.chm");

  ASSERT_TRUE(SelectLanguage(u"DEU"));
  const TFont* german = LanguageMgr()->CurrentItem()->Font();
  EXPECT_EQ(german->Size(), 12);
  EXPECT_EQ(german->Charset(), ANSI_CHARSET);
  EXPECT_EQ(german->Color(), 0x00FF8040);
  // The name equals that of an untouched font, although size, colour and style are the language's
  // own.
  EXPECT_EQ(N(german->Name()), N(fresh.Name()));
  EXPECT_TRUE(german->Style().Contains(fsUnderline) && german->Style().Contains(fsStrikeOut));
  EXPECT_EQ(N(LanguageMgr()->CurrentItem()->HelpFile()), "");
}

// Language files written by the test, so that a file can change on disk
// between two scans.
class LanguageFilesTest : public ::testing::Test {
protected:
  void Write(const std::string& name, const std::string& id, const std::string& strings) {
    // Opening the stream empties an existing file, so a second Write under the same name replaces
    // it. The stream is a temporary and closes at the end of the statement, so the file is
    // complete before a scan. The strings go in as raw XML, which lets a test add comments and
    // nested elements.
    std::ofstream(folder_.Sub(name), std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LanguageResource Id=\"" << id << "\" name=\"" << id
        << "\"><Strings>" << strings << "</Strings></LanguageResource>\n";
  }
  Integer Scan() { return LoadLanguages(folder_.WPath() + u"/*.dat"); }

  testsupport::TTempFolder folder_;
};

TEST_F(LanguageFilesTest, LookupFollowsTheDocumentOfTheSelectedLanguage) {
  // The bytes C3 84 are the UTF-8 form of U+00C4, so the lookup has to decode element names and
  // not compare bytes. Title appears twice in different case to show that the first one wins.
  Write("a.dat", "AAA",
        "<Title>first</Title><TITLE>second</TITLE><!-- <Note>comment</Note> --><\xC3\x84pfel>apple</\xC3\x84pfel>"
        "<Nested>a<b>b</b>c</Nested>");
  Write("b.dat", "BBB", "<Title>other</Title>");
  ASSERT_EQ(Scan(), 2);

  ASSERT_TRUE(SelectLanguage(u"AAA"));
  struct {
    const char16_t* id;
    const char* text;
  } cases[] = {
      {u"Title", "first"},  // the first of equal IDs
      {u"title", "first"},
      {u"Note", "dflt"},    // commented out
      {u"\u00C4pfel", "apple"},
      {u"\u00E4pfel", "dflt"},  // case is ignored for A-Z only
      {u"Strings", "dflt"},
  };
  // "Strings" is the element around the entries and not an entry, so it must give the default like
  // any unknown id.
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.id));
    EXPECT_EQ(N(GetLangStringDef(c.id, u"dflt")), c.text);
  }
  // Compared with the text the document itself gives for the node, so the lookup must agree with
  // it on elements that hold other elements.
  EXPECT_EQ(N(GetLangString(u"Nested")), N(LanguageMgr()->CurrentItem()->FindRootChild(u"Strings")
                                                ->GetChildNodes()->FindNode(u"Nested")->GetText()));

  // Back and forth between languages.
  ASSERT_TRUE(SelectLanguage(u"BBB"));
  EXPECT_EQ(N(GetLangString(u"Title")), "other");
  // Note is absent here too; an answer must not come from the language selected before.
  EXPECT_EQ(N(GetLangStringDef(u"Note", u"dflt")), "dflt");
  ASSERT_TRUE(SelectLanguage(u"AAA"));
  EXPECT_EQ(N(GetLangString(u"Title")), "first");

  // A document dropped answers with the default until it is loaded again.
  TLanguageItem* a = LanguageMgr()->CurrentItem();
  // The item stays the current language but has no document, so even an id it had a moment ago
  // gives the default. Load brings the entries back without a new selection.
  a->FreeDocument();
  EXPECT_EQ(N(GetLangStringDef(u"Title", u"dflt")), "dflt");
  ASSERT_TRUE(a->Load());
  EXPECT_EQ(N(GetLangString(u"Title")), "first");
}

TEST_F(LanguageFilesTest, ARescanReadsTheFilesAgain) {
  Write("a.dat", "AAA", "<Title>before</Title><Gone>here</Gone>");
  ASSERT_EQ(Scan(), 1);
  ASSERT_TRUE(SelectLanguage(u"AAA"));
  EXPECT_EQ(N(GetLangString(u"Title")), "before");

  Write("a.dat", "AAA", "<Title>after</Title><Added>new</Added>");
  ASSERT_EQ(Scan(), 1);
  // A rescan drops the selection, so even an id present in both versions gives the default until
  // the language is selected again.
  EXPECT_EQ(N(GetLangStringDef(u"Title", u"none selected")), "none selected");
  ASSERT_TRUE(SelectLanguage(u"AAA"));
  EXPECT_EQ(N(GetLangString(u"Title")), "after");
  EXPECT_EQ(N(GetLangString(u"Added")), "new");
  // Entries of the earlier content must not linger after the file has been read again.
  EXPECT_EQ(N(GetLangStringDef(u"Gone", u"dflt")), "dflt");
}

TEST(ShippedLanguages, EnglishIsThere) {
  // At least one file is asked for, so further languages can be added without changing the test.
  // The loop at the end passes a marker as the default; getting it back means that a caption is
  // absent from the English file.
  ASSERT_GE(LoadLanguages(UTF8ToString(BuildBinFolder()) + u"/Resource/KVRLanguages/*.dat"), 1);
  ASSERT_TRUE(SelectLanguage(u"ENU"));
  EXPECT_TRUE(LanguageMgr()->CurrentItem()->FindRootChild(u"Strings"));
  // The edit window's context menu has its captions there.
  for (const char16_t* id : {u"EditMenu_Undo", u"EditMenu_Cut", u"EditMenu_Copy", u"EditMenu_Paste",
                             u"EditMenu_Delete", u"EditMenu_SelectAll"})
    EXPECT_NE(N(EditMenuText(id, u"missing")), "missing") << N(id);
}

}  // namespace
