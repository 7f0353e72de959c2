// The jump list of Win7Utils.so: recent documents in the desktop's
// recently-used.xbel, kept beside other programs' entries.
#include <gtest/gtest.h>

#include <vector>

#include "core/xml/KXxmldom.h"
#include "companions/include/Win7Utils_TLB.h"
#include "core/CompanionTestSupport.h"

namespace {

using namespace comptest;

// The tests look for this id again as the application name inside a bookmark.
constexpr char16_t kAppId[] = u"Lumivo.Test";

// A list another program has written: one bookmark, used three times by Editor. Its title, type,
// dates and count are what the tests expect to find unchanged after the module has added its own
// entries.
constexpr char kForeign[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
    "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <bookmark href=\"file:///home/ann/notes.txt\" added=\"2026-01-01T10:00:00.000000Z\" "
    "modified=\"2026-01-02T10:00:00.000000Z\" visited=\"2026-01-02T10:00:00.000000Z\">\n"
    "    <title>Notes</title>\n"
    "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
    "<bookmark:applications><bookmark:application name=\"Editor\" exec=\"'editor %u'\" "
    "modified=\"2026-01-02T10:00:00.000000Z\" count=\"3\"/></bookmark:applications></metadata></info>\n"
    "  </bookmark>\n"
    "</xbel>\n";

// The element children of node with that name, in order.
std::vector<IXMLNodePtr> Elements(const IXMLNodePtr& node, const char16_t* name) {
  std::vector<IXMLNodePtr> found;
  // A null node gives an empty result, so a lookup can go on through an element that is absent.
  for (IXMLNodePtr c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
    if (c->GetNodeType() == ELEMENT_NODE && c->GetNodeName() == name) found.push_back(c);
  return found;
}
// The first such child, or null. Since null is accepted as well, calls can be nested without a
// check between them.
IXMLNodePtr First(const IXMLNodePtr& node, const char16_t* name) {
  const auto found = Elements(node, name);
  return found.empty() ? nullptr : found.front();
}

// A jump list object of the module, with a home folder of its own.
class JumpListModuleTest : public ProgramFolderTest {
protected:
  void SetUp() override {
    MakeProgramFolder({"ComMng.so", "NvLog.so", "Win7Utils.so"});
    InitComMgr();
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_JumpList, Win7UtilsModuleName, list_));
  }
  // The object is let go before the base class cleans up, because its code lives in the loaded
  // module.
  void TearDown() override {
    list_.Reset();
    ProgramFolderTest::TearDown();
  }

  TTempFolder home_{"lumivo-home"};
  // Declared after home_, whose path it needs: members are built in order and destroyed in
  // reverse, so the variable is set before SetUp runs and the guard ends while the folder object
  // still exists.
  TEnvGuard homeGuard_{"LUMIVO_HOME", home_.Path()};
  TComPtr<IJumpList> list_;
};

// Uses the bare fixture, where RegisterApplication has not yet succeeded: adding a path is then
// refused as out of order, while an empty id or an empty extension is refused as a bad argument.
TEST_F(JumpListModuleTest, NeedsTheProgramNamedFirst) {
  EXPECT_EQ(list_->AddRecentPath(u"/a.kvr"), E_UNEXPECTED);
  EXPECT_EQ(list_->RegisterApplication(u"", u".kvr"), E_INVALIDARG);
  EXPECT_EQ(list_->RegisterApplication(kAppId, u""), E_INVALIDARG);
}

class JumpListTest : public JumpListModuleTest {
protected:
  void SetUp() override {
    JumpListModuleTest::SetUp();
    // Registered in capitals on purpose: the type expected further down is
    // application/x-extension-kvr, in small letters and without the dot.
    ASSERT_EQ(list_->RegisterApplication(kAppId, u".KVR"), S_OK);
  }
  std::string ListFile() const { return home_.Sub(".local/share/recently-used.xbel"); }

  struct TEntry {
    std::string Href, Mime;
    std::vector<std::pair<std::string, std::string>> Apps;  // name, count
  };
  // Reads the list back from disk through the XML parser, in file order. An unreadable list is
  // recorded as a failure and returned as no entries, since a gtest ASSERT cannot be used in a
  // function that returns a value.
  std::vector<TEntry> Entries() const {
    std::vector<TEntry> entries;
    IXMLDocumentPtr document = LoadXmlFile(UTF8ToString(ListFile()));
    EXPECT_TRUE(document);
    if (!document) return entries;
    IXMLNodePtr root = document->GetDocumentElement();
    EXPECT_EQ(N(root->GetNodeName()), "xbel");
    EXPECT_EQ(N(root->GetAttribute(u"xmlns:bookmark")), "http://www.freedesktop.org/standards/desktop-bookmarks");
    for (IXMLNodePtr b = root->GetFirstChild(); b; b = b->GetNextSibling()) {
      // Skips the text nodes that indentation may leave between bookmarks.
      if (b->GetNodeType() != ELEMENT_NODE) continue;
      TEntry e;
      e.Href = N(b->GetAttribute(u"href"));
      // A bookmark lacking info or metadata simply ends up with an empty Mime and no Apps.
      const IXMLNodePtr metadata = First(First(b, u"info"), u"metadata");
      if (IXMLNodePtr mime = First(metadata, u"mime:mime-type")) e.Mime = N(mime->GetAttribute(u"type"));
      for (const IXMLNodePtr& app : Elements(First(metadata, u"bookmark:applications"), u"bookmark:application"))
        e.Apps.emplace_back(N(app->GetAttribute(u"name")), N(app->GetAttribute(u"count")));
      entries.push_back(e);
    }
    return entries;
  }
};

// Adding the first path again raises its count to 2 and leaves it ahead of b.kvr, so an entry is
// updated where it stands. In the href the space becomes %20 and Ü its two UTF-8 bytes, %C3%9C,
// while the slashes stay.
TEST_F(JumpListTest, APathAddedAppearsOnceAndAgainUpdatesIt) {
  EXPECT_EQ(list_->AddRecentPath(u"Trip/Trip.kvr"), E_INVALIDARG) << "relative";
  ASSERT_EQ(list_->AddRecentPath(u"/home/ann/My Trip/Ünter.kvr"), S_OK);
  ASSERT_EQ(list_->AddRecentPath(u"/home/ann/b.kvr"), S_OK);
  ASSERT_EQ(list_->AddRecentPath(u"/home/ann/My Trip/Ünter.kvr"), S_OK);
  const std::vector<TEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Href, "file:///home/ann/My%20Trip/%C3%9Cnter.kvr");
  EXPECT_EQ(entries[0].Mime, "application/x-extension-kvr");
  ASSERT_EQ(entries[0].Apps.size(), 1u);
  EXPECT_EQ(entries[0].Apps[0], std::make_pair(std::string("Lumivo.Test"), std::string("2")));
  EXPECT_EQ(entries[1].Apps[0].second, "1");
  // rfind from position 0 can match only at the very start, so any bytes before the declaration
  // would fail this.
  EXPECT_EQ(ReadBytes(ListFile()).rfind("<?xml", 0), 0u) << "no byte-order mark";
  // Written beside the list and renamed over it: nothing else is left.
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(home_.Sub(".local/share"))) names.push_back(f.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"recently-used.xbel"});
}

// The second path is already bookmarked by Editor. The module must join that bookmark instead of
// making another: its application goes after Editor with a count of 1, and Editor keeps its 3.
TEST_F(JumpListTest, OtherProgramsEntriesAreKept) {
  WriteBytes(ListFile(), kForeign);
  ASSERT_EQ(list_->AddRecentPath(u"/home/ann/a.kvr"), S_OK);
  ASSERT_EQ(list_->AddRecentPath(u"/home/ann/notes.txt"), S_OK);  // a file the other program used too
  const std::vector<TEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Href, "file:///home/ann/notes.txt");
  EXPECT_EQ(entries[0].Mime, "text/plain") << "the other program's type stays";
  ASSERT_EQ(entries[0].Apps.size(), 2u);
  EXPECT_EQ(entries[0].Apps[0], std::make_pair(std::string("Editor"), std::string("3")));
  EXPECT_EQ(entries[0].Apps[1], std::make_pair(std::string("Lumivo.Test"), std::string("1")));
  // Title and added date are not part of TEntry, so they are looked for in the raw bytes.
  const std::string bytes = ReadBytes(ListFile());
  EXPECT_NE(bytes.find("<title>Notes</title>"), std::string::npos);
  EXPECT_NE(bytes.find("added=\"2026-01-01T10:00:00.000000Z\""), std::string::npos);
}

TEST_F(JumpListTest, AListThatDoesNotReadIsLeftAsItIs) {
  // Three ways to be unusable: XML cut off before its closing tags, no XML at all, and well-formed
  // XML whose root is not xbel.
  const std::string cases[] = {"<xbel version=\"1.0\"><bookmark href=\"file:///x\">", "plain text",
                               "<?xml version=\"1.0\"?><other/>"};
  for (const std::string& bytes : cases) {
    WriteBytes(ListFile(), bytes);
    // A new capture for each case, so that each has to produce the message itself.
    LogCapture log;
    EXPECT_EQ(list_->AddRecentPath(u"/home/ann/a.kvr"), E_FAIL) << bytes;
    EXPECT_EQ(ReadBytes(ListFile()), bytes);
    EXPECT_TRUE(log.Contains("left as it is")) << bytes;
  }
}

// The limit counts the program's own entries, not the whole list. With three paths too many, 0 to
// 2 are dropped and 3 to JumpListMaxPaths + 2 remain; the foreign bookmark comes on top, hence the
// + 1 in the expected size.
TEST_F(JumpListTest, TheProgramKeepsItsNewestEntriesOnly) {
  WriteBytes(ListFile(), kForeign);
  const Integer extra = 3;
  for (Integer i = 0; i < JumpListMaxPaths + extra; ++i)
    ASSERT_EQ(list_->AddRecentPath(u"/p/" + IntToStr(i) + u".kvr"), S_OK);
  const std::vector<TEntry> entries = Entries();
  ASSERT_EQ(entries.size(), static_cast<size_t>(JumpListMaxPaths) + 1);
  EXPECT_EQ(entries[0].Href, "file:///home/ann/notes.txt") << "not the program's to drop";
  EXPECT_EQ(entries[1].Href, "file:///p/" + std::to_string(extra) + ".kvr");
  EXPECT_EQ(entries.back().Href, "file:///p/" + std::to_string(JumpListMaxPaths + extra - 1) + ".kvr");
}

}  // namespace
