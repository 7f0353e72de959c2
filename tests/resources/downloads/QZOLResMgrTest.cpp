// The downloadable catalogue: merging by id, the sticky installed mark, the
// announced counts, the dates of the catalogue file, item states, the
// catalogue file itself, and the item-list request (never without a
// configured service).
#include "resources/downloads/QZOLResMgr.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/net/HttpGet.h"
#include "core/net/HttpThreadPool.h"
#include "resources/downloads/DownloadsTestSupport.h"
#include "core/net/GlobalUtils.h"
#include "core/WideFileUtils.h"
#include "core/ComMgr.h"
#include "core/XmlConfig.h"

using namespace dltest;

namespace {

// Nothing is escaped: extra is pasted into the start tag as attributes and children between the
// tags, so callers pass text that is already valid XML.
std::string ItemXml(int id, const std::string& name, const std::string& extra = "",
                    const std::string& children = "") {
  return "<item id=\"" + std::to_string(id) + "\" name=\"" + name + "\" group_name=\"Wedding\" " + extra + ">" +
         children + "</item>";
}

// Meant for well-formed text only, as the loaded document is used without a check.
IXMLNodePtr Root(const std::string& xml) {
  IXMLDocumentPtr doc = LoadXmlFromUtf8(xml);
  // The static holds the last parsed document beyond the return, so a caller can hand the node
  // straight on. The next call replaces it, so don't count on a node from an earlier call.
  static IXMLDocumentPtr keep;
  keep = doc;
  return doc->GetDocumentElement();
}

class CatalogTest : public CatalogFixture {};

TEST_F(CatalogTest, ItemsMergeByIdUpdatingInPlaceAndAppendingNewOnes) {
  // Id 1 is in the list before the read, so the "Spring" entry has to find it. Comparing the
  // pointer below shows the same object was updated rather than exchanged for a new one.
  TResItem* first = AddItem(1, u"old name");
  // The element named other has an id but is not an item. The count of 2 below shows it is passed
  // over, and the preview's file name is the last segment of its URL.
  category->ReadItems(Root("<list>" + ItemXml(1, "Spring", "", "<preview>http://h/p/Spring_Day.jpg</preview>") +
                           "<other id=\"9\"/>" + ItemXml(2, "Summer") + "</list>"));
  ASSERT_EQ(category->Items.Count(), 2);
  EXPECT_EQ(category->Items.Items(0), first);
  EXPECT_EQ(first->Name, u"Spring");
  EXPECT_EQ(first->GroupName, u"Wedding");
  EXPECT_EQ(first->PreviewFile, u"Spring_Day.jpg");
  EXPECT_EQ(first->Category, category);
  EXPECT_EQ(category->Items.Items(1)->Name, u"Summer");
  EXPECT_EQ(category->Items.FindById(2), category->Items.Items(1));
  EXPECT_EQ(category->Items.FindById(5), nullptr);
}

TEST_F(CatalogTest, AnInstalledItemStaysInstalledWhateverTheServiceSays) {
  // The mark behaves like an OR of the old value and the attribute: "False" or a missing attribute
  // never takes it away, and "True" sets it on an item that lacked it.
  struct Case {
    bool before;
    const char* attribute;
    bool after;
  } cases[] = {{true, "attach_extracted=\"False\"", true},
               {true, "", true},
               {false, "attach_extracted=\"True\"", true},
               {false, "attach_extracted=\"False\"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    TResItem* item = AddItem(40);
    item->AttachExtracted = c.before;
    category->ReadItems(Root("<list>" + ItemXml(40, "x", c.attribute) + "</list>"));
    EXPECT_EQ(item->AttachExtracted, c.after);
    // Empties the list so that the next case starts with a single new item of id 40. The item
    // pointer is not used after this.
    category->Items.Clear();
  }
}

TEST_F(CatalogTest, AllLoadedOnceTheAnnouncedCountIsKnownAndTheCountGrowsWithTheItems) {
  // The count kept is the larger of the announced one and the items read, and the category is
  // complete once the items reach the announced count. With 3 announced, 2 items give 3 and not
  // complete, while 5 items give 5 and complete.
  struct Case {
    int announced;
    int items;
    bool allLoaded;
    int resCount;
  } cases[] = {{3, 2, false, 3}, {3, 3, true, 3}, {3, 5, true, 5}, {0, 0, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.announced * 10 + c.items);
    TResCategory* cat = type->Categorys.Add();
    // The id is built from both numbers of the case, 132 for 3 announced and 2 items, so the
    // categories added to this one type all differ.
    std::string xml = "<category id=\"" + std::to_string(100 + c.announced * 10 + c.items) +
                      "\" name=\"n\" res_count=\"" + std::to_string(c.announced) + "\">";
    for (int i = 0; i < c.items; ++i) xml += ItemXml(i + 1, "i");
    cat->ReadFromNode(Root(xml + "</category>"));
    EXPECT_EQ(cat->AllLoaded, c.allLoaded);
    EXPECT_EQ(cat->ResCount, c.resCount);
  }
}

TEST_F(CatalogTest, UpdateTimesReadAndWrittenInTheLocalesForm) {
  TDateTime expected = 0;
  ASSERT_TRUE(TryEncodeDate(2011, 5, 4, expected));
  TDateTime time = 0;
  ASSERT_TRUE(TryEncodeTime(13, 45, 0, 0, time));
  // A TDateTime counts days, with the time as a fraction of a day, so date and time simply add up.
  // Here 13:45 adds 13.75 / 24, about 0.573.
  expected += time;
  EXPECT_EQ(FormatResDateTime(expected, false), u"2011-05-04 13:45:00");
  EXPECT_EQ(FormatResDateTime(expected, true), u"2011-05-04 13.45.00");
  // The separator has to match the flag: a dotted time is refused without it and a colon time is
  // refused with it. Month 13 and hour 25 are refused too rather than carried over into the next
  // year or day.
  struct Case {
    const char* text;
    bool dotTime;
    bool parses;
  } cases[] = {{"2011-05-04 13:45:00", false, true}, {"2011-05-04 13.45.00", true, true},
               {"2011-05-04 13.45.00", false, false}, {"2011-05-04 13:45:00", true, false},
               {"yesterday", false, false},           {"2011-13-04 13:45:00", false, false},
               {"2011-05-04 25:45:00", false, false}, {"", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TDateTime parsed = ParseResDateTime(W(c.text), c.dotTime);
    if (c.parses) {
      EXPECT_TRUE(SameDateTimeMs(parsed, expected));
    } else {
      // Zero stands for "no date", so a text that can't be read yields 0 instead of raising an
      // error.
      EXPECT_EQ(parsed, 0);
    }
  }
}

TEST_F(CatalogTest, TheItalianLocaleStoresDotTimesAndReadsThemBack) {
  // The usual order of precedence applies: en_GB in LC_ALL beats it_IT in LC_TIME, and it_CH in
  // LC_TIME beats en_US in LANG. The language part decides, so Swiss Italian counts, but it has to
  // be "it" itself: "ita" does not match.
  struct Case {
    const char* lcAll;
    const char* lcTime;
    const char* lang;
    bool dot;
  } cases[] = {{"", "", "it_IT.UTF-8", true},  {"", "it_CH", "en_US.UTF-8", true}, {"en_GB", "it_IT", "", false},
               {"", "", "en_US.UTF-8", false}, {"", "", "", false},                 {"", "", "ita", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll) + "/" + c.lcTime + "/" + c.lang);
    testsupport::TEnvGuard all("LC_ALL", c.lcAll);
    testsupport::TEnvGuard lcTime("LC_TIME", c.lcTime);
    testsupport::TEnvGuard lang("LANG", c.lang);
    EXPECT_EQ(IsDotTimeLocale(), c.dot);
  }
  // Stays in scope to the end of the test, so the save and the load below both run under the
  // Italian locale and must agree on the dotted form.
  testsupport::TEnvGuard all("LC_ALL", std::string("it_IT.UTF-8"));
  TResItem* item = AddItem(1);
  item->UpdateTime = ParseResDateTime(u"2011-05-04 13.45.00", true);
  ASSERT_TRUE(mgr->SaveCatalog());
  EXPECT_NE(testsupport::ReadBytes(mgr->CatalogFile()).find("update_time=\"2011-05-04 13.45.00\""),
            std::string::npos);
  // A second manager on the same folder starts with an empty tree, so what it shows can only have
  // come from the file.
  TResMgr again(folder.WPath());
  again.LoadCatalog();
  ASSERT_EQ(again.Types.Count(), 1);
  EXPECT_TRUE(SameDateTimeMs(again.Types.Items(0)->Categorys.Items(0)->Items.Items(0)->UpdateTime, item->UpdateTime));
}

TEST_F(CatalogTest, StatesFollowTheRequestsAndTheInstalledMark) {
  // The order of the checks shows in the table. A running preview request gives 1 even for an
  // installed item, then the installed mark gives 4 whatever else runs. After that resource and
  // attachment together give 2, the attachment alone 3, and the resource alone counts as nothing,
  // 0.
  struct Case {
    Byte requests;
    bool installed;
    int state;
  } cases[] = {{0, false, 0}, {rrPreview, false, 1}, {rrPreview | rrResource | rrAttachment, false, 1},
               {rrPreview, true, 1}, {0, true, 4}, {rrResource | rrAttachment, true, 4},
               {rrResource | rrAttachment, false, 2}, {rrAttachment, false, 3}, {rrResource, false, 0}};
  TResItem* item = AddItem(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requests * 2 + c.installed);
    item->Requests = c.requests;
    item->AttachExtracted = c.installed;
    EXPECT_EQ(item->GetState(), c.state);
  }
  // The static form accepts a null item and answers with the idle state.
  EXPECT_EQ(TResItem::StateOf(nullptr), 0);
}

TEST_F(CatalogTest, CatalogFileRoundTripsTheTreeAndMergesByTypeName) {
  TResItem* item = AddItem(11, u"Happy Mother's Day");
  item->GroupName = u"Mother's day";
  item->AttachExtracted = true;
  // Only the URLs are set here. The file names checked on the loaded item further down are their
  // last segments.
  item->PreviewUrl = u"http://h/p/Happy_Mother-s_Day.jpg";
  item->AttachmentUrl = u"http://h/a/Happy.zip";
  item->UpdateTime = ParseResDateTime(u"2012-01-02 03:04:05", false);
  type->Description = u"templates";
  // A second type gives the load by name something to leave out, and the full load after it
  // something to add.
  TResType* other = mgr->Types.Add();
  other->Id = 8;
  other->Name = u"Other";
  ASSERT_TRUE(mgr->SaveCatalog());
  const std::string text = testsupport::ReadBytes(mgr->CatalogFile());
  // A missing declaration fails here as well, because find then returns npos, which is far above
  // 3. The three bytes allowed are the length of a UTF-8 byte-order mark.
  EXPECT_LE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 3u) << text;  // after a byte-order mark
  EXPECT_NE(text.find("attach_extracted=\"True\""), std::string::npos);

  TResMgr only(folder.WPath());
  // The type is called "Tpl", so the name is matched without regard to case. "Other" has to stay
  // out, which leaves one type.
  only.LoadCatalog(u"tpl");
  ASSERT_EQ(only.Types.Count(), 1);
  EXPECT_TRUE(only.Loaded);
  const TResItem* back = only.Types.Items(0)->Categorys.Items(0)->Items.Items(0);
  EXPECT_EQ(back->Name, u"Happy Mother's Day");
  EXPECT_EQ(back->GroupName, u"Mother's day");
  EXPECT_TRUE(back->AttachExtracted);
  EXPECT_EQ(back->PreviewFile, u"Happy_Mother-s_Day.jpg");
  EXPECT_EQ(back->AttachmentFile, u"Happy.zip");
  EXPECT_TRUE(back->IsZipAttachment());
  EXPECT_TRUE(SameDateTimeMs(back->UpdateTime, item->UpdateTime));
  EXPECT_EQ(only.Types.Items(0)->Description, u"templates");
  // Loading everything into the manager that already holds "Tpl" adds "Other" and merges the rest,
  // so there are two types while the first still has one category.
  only.LoadCatalog();
  EXPECT_EQ(only.Types.Count(), 2);
  EXPECT_EQ(only.Types.Items(0)->Categorys.Count(), 1);  // merged, not doubled
}

// Every process started from the program folder reads and saves the one
// catalogue there, and one saving it holds it locked for a moment. A save
// that would write what the file holds leaves it alone, so it never meets
// another's lock (a headless process would wait forever on the message).
TEST_F(CatalogTest, ASaveThatChangesNothingLeavesTheFileAlone) {
  AddItem(1);
  ASSERT_TRUE(mgr->SaveCatalog());
  const std::string saved = testsupport::ReadBytes(mgr->CatalogFile());
  // A flock belongs to the open file description, not to the process. Opening the file separately
  // here therefore conflicts with the manager's own lock just as another process would.
  const int other = ::open(UTF8Encode(mgr->CatalogFile()).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0) << "another process saving it";
  struct stat before {};
  ASSERT_EQ(::stat(UTF8Encode(mgr->CatalogFile()).c_str(), &before), 0);
  EXPECT_TRUE(mgr->SaveCatalog());
  EXPECT_TRUE(shown.empty()) << "nothing to tell";
  struct stat after {};
  ASSERT_EQ(::stat(UTF8Encode(mgr->CatalogFile()).c_str(), &after), 0);
  // An unchanged inode shows the file was not swapped for a new one, which comparing the bytes
  // alone could not tell.
  EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
  // A change is still written once the other is done.
  AddItem(2);
  // This save has something to write, so it meets the lock, and it reports failure instead of
  // waiting.
  EXPECT_FALSE(mgr->SaveCatalog()) << "locked by the other";
  ::close(other);
  // Drops what the refused save may have shown, so the check below sees only messages of the save
  // that follows.
  shown.clear();
  EXPECT_TRUE(mgr->SaveCatalog());
  EXPECT_TRUE(shown.empty());
  EXPECT_NE(testsupport::ReadBytes(mgr->CatalogFile()), saved);
}

// Names as the catalogue file gives them, line breaks of every kind
// included: read, saved again and read back, each is the same, a CR as a CR.
TEST_F(CatalogTest, LineBreaksInNamesSurviveASaveAndALoad) {
  // A parser turns a literal line break inside an attribute into a space, so a break only survives
  // as a character reference: &#13; for CR and &#10; for LF. The save has to write them that way
  // again.
  const struct {
    const char* written;  // the attribute as the file holds it
    const char16_t* name;
  } cases[] = {{"A&#13;B", u"A\rB"}, {"A&#13;&#10;B", u"A\r\nB"}, {"A&#10;B", u"A\nB"},
               {"&#13;&#13;A&#10;&#13;", u"\r\rA\n\r"}};
  // The file is written directly here, without a save that could create its folder first.
  ASSERT_TRUE(WideForceDirectories(mgr->CatalogFolder()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    testsupport::WriteBytes(mgr->CatalogFile(),
                            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><resource>"
                                        "<type id=\"7\" name=\"Tpl\" description=\"d\" category_count=\"1\">"
                                        "<category id=\"3\" name=\"Nature\" res_count=\"1\">"
                                        "<item id=\"1\" name=\"") +
                                c.written + "\" group_name=\"g\" attach_extracted=\"False\"/>"
                                            "</category></type></resource>");
    TResMgr first(folder.WPath());
    first.LoadCatalog();
    ASSERT_EQ(first.Types.Count(), 1);
    EXPECT_EQ(first.Types.Items(0)->Categorys.Items(0)->Items.Items(0)->Name, c.name);
    ASSERT_TRUE(first.SaveCatalog());
    // The first manager checks the reading of the hand-written file, this one the reading of what
    // SaveCatalog left.
    TResMgr again(folder.WPath());
    again.LoadCatalog();
    ASSERT_EQ(again.Types.Count(), 1);
    EXPECT_EQ(again.Types.Items(0)->Categorys.Items(0)->Items.Items(0)->Name, c.name);
  }
}

TEST_F(CatalogTest, AnUnwritableCatalogueShowsNoRightAndKeepsTheTree) {
  // A plain file under the folder's name keeps the folder from being created. Unlike permission
  // bits this also stops a test run by root.
  testsupport::WriteBytes(folder.Sub("OLRes"), "a file where the folder should be");
  AddItem(1);
  EXPECT_FALSE(mgr->SaveCatalog());
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(category->Items.Count(), 1);
}

TEST_F(CatalogTest, LocalNamesThatWouldBePathsAreRefused) {
  // The last URL segment becomes the local name. It is refused when it is a dot name, empty, or
  // holds a backslash or a control character. "a%2Fb" passes because it is not decoded and so
  // contains no separator, and three dots are an ordinary file name.
  struct Case {
    const char* url;
    bool safe;
  } cases[] = {{"http://h/p/a.jpg", true},      {"http://h/p/..", false},     {"http://h/p/.", false},
               {"http://h/p/", false},          {"http://h/p/..\\..\\x", false}, {"http://h/p/a%2Fb", true},
               {"http://h/p/a\x01.jpg", false}, {"http://h/p/...", true}};
  TResItem* item = AddItem(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The same item is read again for each case, so a refused name must also leave no path behind
    // from the good one before it.
    item->ReadFromNode(Root("<item id=\"1\"><preview>" + std::string(c.url) + "</preview></item>"));
    EXPECT_EQ(!item->PreviewPath().empty(), c.safe);
    if (c.safe) {
      EXPECT_EQ(WideExtractFilePath(item->PreviewPath()), folder.WSub("OLRes/Tpl/Nature/"));
    }
  }
}

TEST_F(CatalogTest, ABrokenIdRaisesTheConversionError) {
  // "x1" is not a number, and the conversion error passes through ReadItems to its caller.
  EXPECT_THROW(category->ReadItems(Root("<list><item id=\"x1\"/></list>")), EConvertError);
}

// ---- The item-list request --------------------------------------------------------------
class ItemListTest : public CatalogFixture {
protected:
  // The pool is obtained from outside the fixture, so its workers are cleared separately to keep a
  // request from running on into the next test. Some tests here end with one still under way.
  void TearDown() override {
    CatalogFixture::TearDown();
    GetHttpThreadPool()->ClearWorkers();
  }
};

TEST_F(ItemListTest, WithoutAServiceAddressNothingLeavesTheMachine) {
  Site site;
  // With no program settings the manager built next has nowhere to take a service address from.
  ASSERT_EQ(ProgramConfig, nullptr);
  TResMgr shipped(folder.WPath());
  EXPECT_TRUE(shipped.ServiceUrl.empty());
  mgr->ServiceUrl.clear();
  Recorder rec;
  rec.Attach(*mgr);
  EXPECT_FALSE(category->RequestItems(false, false));
  EXPECT_FALSE(category->Loading);
  // Gives a wrongly started request up to 50 ms to queue its report before the counters are
  // checked.
  CheckSynchronize(50);
  EXPECT_EQ(site.Accepts(), 0);
  EXPECT_TRUE(rec.loaded.empty());
}

TEST_F(ItemListTest, TheServiceAddressIsTheProgramSettingResourcesServiceURL) {
  InitComMgr();
  Site site;
  site.Set("/svc/interface.php?m=online_res&mode=res_list&product_id=18&type_id=7&category_id=3", {"<items/>"});
  struct Case {
    std::string settings;
    UnicodeString address;
  } cases[] = {{"<xml/>", u""},
               {"<xml><Resources ServiceURL=\"" + site.UrlA("/svc") + "\"/></xml>", site.Url("/svc")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    testsupport::WriteBytes(folder.Sub("program.xml"), c.settings);
    TXmlConfig config(folder.WSub("program.xml"));
    ASSERT_TRUE(config.HasObject());
    ProgramConfig = &config;
    TResMgr configured(folder.WPath());
    // The settings object is local to the loop, so the global pointer is reset before that object
    // goes away. It also shows that the address is taken while the manager is constructed, since
    // it is still right afterwards.
    ProgramConfig = nullptr;
    EXPECT_EQ(configured.ServiceUrl, c.address);
  }
}

TEST_F(ItemListTest, TheAnswerIsMergedAndReportedOnceAndOnlyOnceHolds) {
  Site site;
  const std::string path = "/svc/interface.php?m=online_res&mode=res_list&product_id=18&type_id=7&category_id=3";
  site.Set(path, {"<?xml version=\"1.0\"?><items res_count=\"9\">" + ItemXml(5, "Lake") + ItemXml(6, "Hill") +
                      "</items>"});
  mgr->ServiceUrl = site.Url("/svc");
  Recorder rec;
  rec.Attach(*mgr);
  int listLoaded = 0;
  // Adds one only for a successful result, so a failure reported here would leave the counter at
  // 0. It captures locals by reference, so it must not be called after the test body ends.
  category->OnListLoaded = Fn<void(THttpTask*, Byte, const IXMLDocumentPtr&)>(
      [&](THttpTask*, Byte result, const IXMLDocumentPtr&) { listLoaded += result == hrDone; });
  ASSERT_TRUE(category->RequestItems(true, false));
  EXPECT_TRUE(category->Loading);
  EXPECT_FALSE(category->RequestItems(true, false));  // running
  // The answer arrives asynchronously, so the test has to pump until the recorder has seen it.
  ASSERT_TRUE(PumpUntil([&] { return !rec.loaded.empty(); }));
  // One request at the site shows that the refused second call sent nothing.
  EXPECT_EQ(site.Requests(path), 1);
  EXPECT_EQ(rec.loaded[0].first, category);
  EXPECT_EQ(rec.loaded[0].second, hrDone);
  EXPECT_EQ(listLoaded, 1);
  EXPECT_TRUE(category->Loaded);
  EXPECT_FALSE(category->Loading);
  EXPECT_TRUE(mgr->Modified);
  EXPECT_EQ(category->Items.Count(), 2);
  EXPECT_FALSE(category->RequestItems(true, false));  // succeeded once
  // Without the first flag a loaded category may be asked again. The same two ids come back and
  // are merged, so the count stays at 2.
  EXPECT_TRUE(category->RequestItems(false, false));
  ASSERT_TRUE(PumpUntil([&] { return rec.loaded.size() == 2; }));
  EXPECT_EQ(category->Items.Count(), 2);
}

TEST_F(ItemListTest, AFailedRequestIsReportedAndLeavesTheCategoryNotLoaded) {
  Site site;
  // The site has no page set, so the request itself starts and then fails.
  mgr->ServiceUrl = site.Url("/svc/");
  Recorder rec;
  rec.Attach(*mgr);
  ASSERT_TRUE(category->RequestItems(false, false));
  ASSERT_TRUE(PumpUntil([&] { return !rec.loaded.empty(); }));
  EXPECT_EQ(rec.loaded[0].second, hrFailed);
  EXPECT_FALSE(category->Loaded);
  // The first flag blocks only after a success, so a failed category can be asked again.
  EXPECT_TRUE(category->RequestItems(true, false));
}

TEST_F(ItemListTest, CancelDropsEveryPendingListRequest) {
  Site site;
  TResType* otherType = mgr->Types.Add();
  otherType->Id = 8;
  TResCategory* second = otherType->Categorys.Add();
  second->Id = 4;
  second->Name = u"Simple";
  mgr->ServiceUrl = site.Url("/svc");
  Recorder rec;
  rec.Attach(*mgr);
  ASSERT_TRUE(category->RequestItems(false, false));
  // The second flag cancels the other pending list requests before starting this one. The
  // cancelled category belongs to a different type, so the cancel reaches across the whole
  // catalogue, and its Loading mark is cleared at once.
  ASSERT_TRUE(second->RequestItems(false, true));
  EXPECT_FALSE(category->Loading);
  ASSERT_TRUE(PumpUntil([&] { return !rec.loaded.empty(); }));
  // Waits a little longer so that a report from the cancelled request would still show up in the
  // count below.
  CheckSynchronize(50);
  ASSERT_EQ(rec.loaded.size(), 1u);
  EXPECT_EQ(rec.loaded[0].first, second);
}

}  // namespace
