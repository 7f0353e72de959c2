// Menu templates from the catalogue: the folder and name tables, archives
// installed end to end from a loopback site (and refused or broken ones
// leaving nothing behind), the reactions to each download, merging changed
// items, finding categories, and the overlay over the thumbnails.
#include "resources/downloads/KVRResMgr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>

#include "core/net/GlobalUtils.h"
#include "core/net/HttpGet.h"
#include "resources/downloads/DownloadsTestSupport.h"
#include "core/WideFileUtils.h"

using namespace dltest;
namespace fs = std::filesystem;

namespace {

// ---- Archives made for the tests ----------------------------------------------------------
struct ZipEntry {
  // A name ending in '/' makes MakeZip add a folder and ignore the data. The name must not be
  // empty, because MakeZip reads its last character.
  std::string name;
  // The file's content or, for a link, the path the link points to.
  std::string data;
  bool link = false;
};

// A zip archive of the entries (stored, not compressed, so that its data
// can be damaged on purpose).
std::string MakeZip(const testsupport::TTempFolder& scratch, const std::vector<ZipEntry>& entries) {
  // Calls with the same scratch folder reuse this one path. Earlier results stay valid because the
  // archive is returned as bytes, not as a file name.
  const std::string path = scratch.Sub("made.zip");
  std::error_code ec;
  // The error code overload keeps a first call, with nothing to remove, from throwing.
  fs::remove(path, ec);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const auto& e : entries) {
    zip_int64_t index = 0;
    if (e.name.back() == '/') {
      index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The last argument 0 leaves the buffer with the caller: libzip does not copy it and reads
      // it when the archive is closed. The entries must therefore stay alive and unchanged until
      // zip_close.
      zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
      index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      // Storing keeps the data byte for byte in the archive, so a test can search for its own text
      // there and change one byte of it.
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    EXPECT_GE(index, 0) << e.name;
    // Zip keeps a Unix mode in the upper 16 bits of the external attributes. S_IFLNK | 0777 is
    // 0xA1FF, so the value written is 0xA1FF0000, and a reader that honours Unix modes sees a
    // link.
    if (e.link)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  // The archive is written here, which is also when the sources added above are read; a bad entry
  // may show up only at this point.
  EXPECT_EQ(zip_close(archive), 0);
  return testsupport::ReadBytes(path);
}

// Every file and folder below root, relative, sorted.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  // A root that does not exist gives the same empty list as an empty folder, so comparing with an
  // empty list accepts both.
  if (!fs::exists(root, ec)) return names;
  // The iterator's default options do not descend into links to folders, so such a link appears by
  // its name without its target's content.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    names.push_back(fs::relative(it->path(), root).string());
  // Directory iteration has no defined order; sorting lets the tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Serves both as an entry name inside the archives and as the path below MenuRes where the
// installed file is expected.
const std::string TemplateIni = "Template/Occasions/Happy Mother's Day.ini";

// ---- A fake template library ------------------------------------------------------------
struct FakeRegistry : IMenuTemplateRegistry {
  // A test may replace this list to control which categories can be found.
  std::vector<std::string> categories{"Occasions", "Baby", "Wedding"};
  struct Added {
    std::string category, name, ini;
  };
  // Records the AddTemplate calls in order. HasTemplate does not look here, so a template added
  // during a test is not reported as known afterwards.
  std::vector<Added> added;
  std::vector<std::pair<std::string, std::string>> existing;
  bool HasCategory(const UnicodeString& category) override {
    // Categories must match exactly, including case, unlike the template names below.
    return std::find(categories.begin(), categories.end(), UTF8Encode(category)) != categories.end();
  }
  bool HasTemplate(const UnicodeString& category, const UnicodeString& name) override {
    // The category is compared exactly and the name without regard to case, so "happy mother's
    // day" counts as "Happy Mother's Day".
    for (const auto& [c, n] : existing)
      if (c == UTF8Encode(category) && SameText(UTF8ToString(n), name)) return true;
    return false;
  }
  void AddTemplate(const UnicodeString& category, const UnicodeString& name, const UnicodeString& ini) override {
    added.push_back({UTF8Encode(category), UTF8Encode(name), UTF8Encode(ini)});
  }
};

// ---- Tables ------------------------------------------------------------------------------
TEST(TemplateFoldersTest, CategoryThenGroupThenOccasions) {
  // The category is tried first, without regard to case, so "Baby and Kids" gives Baby although
  // its group is Wedding. With an unlisted category the group decides: Travel gives Travel. If
  // neither is known, or both are empty, the folder is Occasions.
  struct Case {
    const char* category;
    const char* group;
    const char* folder;
  } cases[] = {{"Baby and Kids", "Wedding", "Baby"},     {"baby AND kids", "", "Baby"},
               {"Christmas", "", "Occasions"},           {"Dynamic", "", "Dynamic"},
               {"Unlisted", "Mother's day", "Occasions"}, {"Unlisted", "Travel", "Travel"},
               {"Unlisted", "Unknown", "Occasions"},     {"", "", "Occasions"},
               // The shipped birthday and wedding templates are listed under their own names.
               {"Birthday", "", "Occasions"},            {"Wedding", "Wedding", "Occasions"}};
  testsupport::TTempFolder folder;
  TResMgr mgr(folder.WPath());
  TResType* type = mgr.Types.Add();
  type->Name = StaticTemplateTypeName;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.category) + "/" + c.group);
    TResCategory* category = type->Categorys.Add();
    category->Name = W(c.category);
    TResItem* item = category->Items.Add();
    item->GroupName = W(c.group);
    EXPECT_EQ(TMenuResRealPath(item).GetTemplateFolder(),
              folder.WPath() + u"/MenuRes/Template/" + W(c.folder) + u"/");
  }
}

// The file name is turned back into a title: underscores become spaces and the hyphen an
// apostrophe, so Happy_Mother-s_Day.jpg becomes Happy Mother's Day.jpg. The description shares
// that stem with the extension .ini, and both lie in the folder chosen by category and group.
TEST(TemplateFoldersTest, PreviewAndDescriptionNamesComeFromThePreviewFile) {
  testsupport::TTempFolder folder;
  TResMgr mgr(folder.WPath());
  TResCategory* category = mgr.Types.Add()->Categorys.Add();
  category->Name = u"Unlisted";
  TResItem* item = category->Items.Add();
  item->GroupName = u"Mother's day";
  item->PreviewFile = u"Happy_Mother-s_Day.jpg";
  // The object is held through its interface, so the counted pointer ends its life; it is declared
  // after the manager and thus released before the item it reads goes away.
  TComPtr<IMenuResRealPath> paths(new TMenuResRealPath(item));
  const UnicodeString base = folder.WPath() + u"/MenuRes/Template/Occasions/";
  EXPECT_EQ(paths->GetPreviewPath(), base + u"Happy Mother's Day.jpg");
  EXPECT_EQ(paths->GetIniPath(), base + u"Happy Mother's Day.ini");
}

// Unlike the folder lookup, this one has no fallback: an unlisted category with no group gives an
// empty string, not Occasions. A result must also be a category that the registry has.
TEST(TemplateFoldersTest, TheDesignersCategoryByCategoryNameElseByGroup) {
  FakeRegistry registry;
  // Wedding is absent here, so the row with the group Wedding has nothing to match and expects an
  // empty string.
  registry.categories = {"Occasions", "Baby"};
  struct Case {
    const char* category;
    const char* group;
    const char* found;
  } cases[] = {{"Baby and Kids", "Wedding", "Baby"}, {"Nature", "Birthday", "Occasions"},
               {"Nature", "Wedding", ""},             {"Unlisted", "", ""}};
  TResMgr mgr;
  TResCategory* category = mgr.Types.Add()->Categorys.Add();
  TResItem* item = category->Items.Add();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    category->Name = W(c.category);
    item->GroupName = W(c.group);
    EXPECT_EQ(FindMenuResCategory(*item, registry), W(c.found));
  }
}

// ---- The manager ---------------------------------------------------------------------------
class TemplateMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    // This plain pointer holds no reference. The counted pointer handed to the manager on the next
    // line takes the object over, so the plain one must not be used once the manager is gone. The
    // dispatcher refers to the fixture's registry, which has to outlive it.
    dispatcher = new TKVRMenuResDispatcher(&registry);
    mgr = std::make_unique<TKVRResMgr>(18, TComPtr<IKVRResDispatcher>(dispatcher), folder.WPath());
    catalog = mgr->Catalog();
    // Messages are swallowed, so a failing download in a test has no dialog to wait for.
    catalog->ShowMessage = [](const UnicodeString&) {};
    TResType* dynamic = catalog->Types.Add();
    dynamic->Id = 1;
    dynamic->Name = DynamicTemplateTypeName;
    dynamic->Categorys.Add()->Name = u"Dynamic";
    dynamic->Categorys.Items(0)->Id = 10;
    staticType = catalog->Types.Add();
    staticType->Id = 2;
    staticType->Name = StaticTemplateTypeName;
    // The first pair spells out its type so that the bare braces after it can convert to it. Tests
    // rely on both the ids and the positions: Christmas is id 20 at index 0, Baby and Kids index
    // 1, Nature index 2.
    for (auto [id, name] : {std::pair{20, u"Christmas"}, {21, u"Baby and Kids"}, {22, u"Nature"}}) {
      TResCategory* c = staticType->Categorys.Add();
      c->Id = id;
      c->Name = name;
    }
    christmas = staticType->Categorys.Items(0);
    // The handlers just append to the fixture's lists, so a test can check afterwards which events
    // came and how often.
    mgr->OnDownloadFailed = Fn<void(TResItem*, TResFileKind)>(
        [this](TResItem* item, TResFileKind kind) { failed.push_back({item, kind}); });
    mgr->OnDownloadProgress =
        Fn<void(TResItem*, Int64, Int64)>([this](TResItem*, Int64 r, Int64 t) { progress.push_back({r, t}); });
    mgr->OnCategoryLoaded =
        Fn<void(TResCategory*, int)>([this](TResCategory* c, int keep) { loaded.push_back({c, keep}); });
    mgr->OnListEmpty = Fn<void(TKVRResMgr*)>([this](TKVRResMgr*) { ++listEmpty; });
    // This handler sits on the catalogue itself, not on the manager. It fills the list that
    // DoneWith searches, and the download tests pump the main thread until their item is in it.
    catalog->OnItemDone = Fn<void(TResItem*, int, int)>([this](TResItem* i, int, int) { done.push_back(i); });
  }
  void TearDown() override {
    // The manager has to go while the lists its handlers write to and the registry still exist,
    // and before the shared download thread is freed. Resetting is harmless when a test has
    // already destroyed the manager.
    mgr.reset();
    FreeDownloadThread();
  }
  // Adds an item whose files belong in Template/Occasions under the title Happy Mother's Day. The
  // id is fixed, so a test that calls this repeatedly must give the items ids of their own.
  TResItem* MothersDay(const Site& site, const std::string& zipPath) {
    TResItem* item = christmas->Items.Add();
    item->Id = 501;
    item->Name = u"Happy Mother's Day";
    item->GroupName = u"Mother's day";
    SetItemUrls(item, site, "/p/Happy_Mother-s_Day.jpg", "/s/happy.dat", zipPath);
    return item;
  }
  // True after success and failure alike, and for an earlier request of the same item too. A test
  // that asks again for the same item must clear the list first.
  bool DoneWith(TResItem* item) const { return std::find(done.begin(), done.end(), item) != done.end(); }
  std::string MenuRes() const { return folder.Sub("MenuRes"); }

  testsupport::TTempFolder folder{"lumivo-templates"};
  // Archives are built outside the program folder, so they cannot turn up in the checks of what an
  // install left there.
  testsupport::TTempFolder scratch{"lumivo-zips"};
  FakeRegistry registry;
  TKVRMenuResDispatcher* dispatcher = nullptr;
  // Declared after the folder and the registry, so even plain member destruction would end the
  // manager before them.
  std::unique_ptr<TKVRResMgr> mgr;
  TResMgr* catalog = nullptr;
  TResType* staticType = nullptr;
  TResCategory* christmas = nullptr;
  std::vector<std::pair<TResItem*, TResFileKind>> failed;
  std::vector<std::pair<Int64, Int64>> progress;
  std::vector<std::pair<TResCategory*, int>> loaded;
  std::vector<TResItem*> done;
  int listEmpty = 0;
};

TEST_F(TemplateMgrTest, ATemplateArchiveInstallsEndToEnd) {
  Site site;
  // The preview's path has no entry on this site, so a request for it would be answered with 404.
  site.Set("/s/happy.dat", {"resource"});
  site.Set("/z/happy.zip", {MakeZip(scratch, {{"Template/", ""},
                                              {TemplateIni, "[Template]\nName=Happy\n"},
                                              {"Template/Occasions/Happy Mother's Day.jpg", "jpeg"}})});
  TResItem* item = MothersDay(site, "/z/happy.zip");
  item->DownloadContent();
  // Read before the main thread's calls are pumped, while the request is still open; after the
  // pump the state is 4.
  EXPECT_EQ(item->GetState(), 2);
  ASSERT_TRUE(PumpUntil([&] { return DoneWith(item); }));
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(item->AttachExtracted);
  EXPECT_EQ(item->GetState(), 4);
  EXPECT_EQ(testsupport::ReadBytes(MenuRes() + "/" + TemplateIni), "[Template]\nName=Happy\n");
  // The whole tree is compared, not just the expected files, so a leftover staging folder or stray
  // file would fail the test.
  EXPECT_EQ(Tree(MenuRes()), (std::vector<std::string>{"Template", "Template/Occasions",
                                                       "Template/Occasions/Happy Mother's Day.ini",
                                                       "Template/Occasions/Happy Mother's Day.jpg"}));
  // The designer's library is told once, with the category's folder name, the title without
  // extension and the full path of the description.
  ASSERT_EQ(registry.added.size(), 1u);
  EXPECT_EQ(registry.added[0].category, "Occasions");
  EXPECT_EQ(registry.added[0].name, "Happy Mother's Day");
  EXPECT_EQ(registry.added[0].ini, MenuRes() + "/" + TemplateIni);
  // The test does not call SaveCatalog: the installed mark has to reach the catalogue file as part
  // of finishing the download.
  EXPECT_NE(testsupport::ReadBytes(catalog->CatalogFile()).find("attach_extracted=\"True\""), std::string::npos);
  // Both downloads are temporary; after the install neither the archive nor the resource file
  // remains at its local path.
  EXPECT_FALSE(WideFileExists(item->AttachmentPath()));
  EXPECT_FALSE(WideFileExists(item->SrcPath()));
  EXPECT_FALSE(progress.empty());
}

TEST_F(TemplateMgrTest, AKnownTemplateIsNotRegisteredTwice) {
  Site site;
  site.Set("/s/happy.dat", {"resource"});
  site.Set("/z/happy.zip", {MakeZip(scratch, {{TemplateIni, "ini"}})});
  // The different case is deliberate input for SameText in the fake registry. The item still
  // counts as installed; just the AddTemplate call is left out.
  registry.existing = {{"Occasions", "happy mother's day"}};
  TResItem* item = MothersDay(site, "/z/happy.zip");
  item->DownloadContent();
  ASSERT_TRUE(PumpUntil([&] { return DoneWith(item); }));
  EXPECT_TRUE(item->AttachExtracted);
  EXPECT_TRUE(registry.added.empty());
}

TEST_F(TemplateMgrTest, RefusedBrokenOrMissingArchivesLeaveNothingAndTheItemNotInstalled) {
  std::string corrupt = MakeZip(scratch, {{TemplateIni, std::string(200, 'i')}});
  // Offset 50 lies well inside the run of 200 bytes, so the headers stay intact. The archive still
  // opens and lists its entry, and the damage shows when the data is read.
  corrupt[corrupt.find(std::string(200, 'i')) + 50] = 'X';  // the stored data no longer matches its checksum
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"parent entry", MakeZip(scratch, {{TemplateIni, "ini"}, {"../x", "escaped"}})},
      {"nested parent entry", MakeZip(scratch, {{"Template/../../x", "escaped"}})},
      {"absolute entry", MakeZip(scratch, {{TemplateIni, "ini"}, {"/tmp/lumivo-absolute-x", "escaped"}})},
      {"backslash parent entry", MakeZip(scratch, {{TemplateIni, "ini"}, {"..\\x", "escaped"}})},
      {"link out", MakeZip(scratch, {{TemplateIni, "ini"}, {"Template/out", "../../..", true}})},
      {"absolute link", MakeZip(scratch, {{TemplateIni, "ini"}, {"Template/out", "/etc", true}})},
      {"through a link", MakeZip(scratch, {{"Template/in", "Occasions", true}, {"Template/in/x.ini", "x"}})},
      {"corrupt data", corrupt},
      {"no archive at all", "this is not a zip archive"},
      {"empty reply", ""},
  };
  // Incremented before use, so the ten cases get the ids 601 to 610. The items of earlier cases
  // stay in the category.
  int id = 600;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new site for each case lets the same path serve another body and starts its request counts
    // from zero.
    Site site;
    site.Set("/s/happy.dat", {"resource"});
    site.Set("/z/bad.zip", {c.body});
    // Needed for the exact count below. The done list can stay as it is, because it is searched
    // for this case's new item.
    failed.clear();
    TResItem* item = MothersDay(site, "/z/bad.zip");
    item->Id = ++id;
    item->DownloadContent();
    ASSERT_TRUE(PumpUntil([&] { return DoneWith(item); }));
    EXPECT_FALSE(item->AttachExtracted);
    // The resource file arrives normally, so the one reported failure must be the attachment's,
    // even where the archive was downloaded whole and failed while being installed.
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].first, item);
    EXPECT_EQ(failed[0].second, TResFileKind::Attachment);
    // An install is all or nothing: several of these archives also hold a good description, and it
    // must not appear either.
    EXPECT_EQ(Tree(MenuRes()), std::vector<std::string>{});
    // From MenuRes, "../x" and "Template/../../x" both lead to x in the program folder, as would
    // "..\x" if the backslash were taken for a separator.
    EXPECT_FALSE(fs::exists(folder.Sub("x")));
    EXPECT_FALSE(fs::exists("/tmp/lumivo-absolute-x"));
    EXPECT_FALSE(WideFileExists(item->AttachmentPath()));
    EXPECT_FALSE(WideFileExists(item->SrcPath()));
    EXPECT_TRUE(registry.added.empty());
    EXPECT_NE(item->GetState(), 4);
  }
}

TEST_F(TemplateMgrTest, ArchivesAreRefusedForTheirEntriesAndBrokenForTheirData) {
  std::string corrupt = MakeZip(scratch, {{TemplateIni, std::string(200, 'i')}});
  corrupt[corrupt.find(std::string(200, 'i')) + 50] = 'X';
  // Refused is expected for what an entry's name or link says, Broken for data that cannot be
  // read. A link to the root itself is refused too. In the chained case a points to ".", so b's
  // target "a/.." looks like the root as text but leads one level above it when a is followed.
  struct Case {
    const char* what;
    std::string body;
    TZipInstallResult result;
  } cases[] = {
      {"parent entry", MakeZip(scratch, {{"../x", "x"}}), TZipInstallResult::Refused},
      {"absolute entry", MakeZip(scratch, {{"/tmp/x", "x"}}), TZipInstallResult::Refused},
      {"link out", MakeZip(scratch, {{"a/out", "../..", true}}), TZipInstallResult::Refused},
      {"link to the root", MakeZip(scratch, {{"a/up", "..", true}}), TZipInstallResult::Refused},
      {"chained links", MakeZip(scratch, {{"a", ".", true}, {"b", "a/..", true}}), TZipInstallResult::Refused},
      {"corrupt data", corrupt, TZipInstallResult::Broken},
      {"no archive", "garbage", TZipInstallResult::Broken},
  };
  // One path is overwritten by each case, so an archive must be written just before it is
  // installed.
  const std::string zip = scratch.Sub("case.zip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteBytes(zip, c.body);
    UnicodeString reason;
    EXPECT_EQ(InstallZipArchive(W(zip), W(scratch.Sub("root")), reason), c.result) << UTF8Encode(reason);
  }
  UnicodeString reason;
  // A file that does not exist has its own result, distinct from one that exists but is no
  // archive.
  EXPECT_EQ(InstallZipArchive(W(scratch.Sub("absent.zip")), W(scratch.Sub("root")), reason),
            TZipInstallResult::Missing);
}

TEST_F(TemplateMgrTest, LinksAreNeverInstalledNorFollowed) {
  UnicodeString reason;
  const std::string zip = scratch.Sub("inside.zip");
  // A link that stays inside is refused as well: once installed, a later
  // archive could write through it.
  testsupport::WriteBytes(zip, MakeZip(scratch, {{TemplateIni, "ini"}, {"Template/same.ini", "Occasions/Happy Mother's Day.ini", true}}));
  // The archive also holds a regular file, but the link alone is enough to refuse it as a whole.
  EXPECT_EQ(InstallZipArchive(W(zip), W(MenuRes()), reason), TZipInstallResult::Refused);
  EXPECT_EQ(Tree(MenuRes()), std::vector<std::string>{});

  // A link already there (left by an older version, or made by hand) is
  // not followed: an archive with a folder of the link's name is refused.
  fs::create_directories(MenuRes());
  // The target is relative to MenuRes, so b leads to the program folder and b/x.txt would land
  // there as x.txt, which is what the check below looks for.
  ASSERT_EQ(::symlink("..", (MenuRes() + "/b").c_str()), 0);
  testsupport::WriteBytes(zip, MakeZip(scratch, {{"Template/ok.ini", "ok"}, {"b/x.txt", "escaped"}}));
  // The acceptable Template/ok.ini comes first in the archive; refusing b/x.txt must keep it from
  // being placed as well.
  EXPECT_EQ(InstallZipArchive(W(zip), W(MenuRes()), reason), TZipInstallResult::Refused) << UTF8Encode(reason);
  EXPECT_FALSE(fs::exists(folder.Sub("x.txt")));
  std::vector<std::string> names;  // nothing placed, no staging folder left
  for (const auto& entry : fs::directory_iterator(MenuRes())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"b"});
  EXPECT_TRUE(fs::is_symlink(MenuRes() + "/b"));

  // A file in the place of the link is replaced; the link's target is not touched.
  testsupport::WriteBytes(folder.Sub("target.ini"), "outside");
  // Removes the link itself, not the folder it points to.
  fs::remove(MenuRes() + "/b");
  // Seen from MenuRes this leads to target.ini in the program folder. Writing through the link
  // would change "outside" to "inside" there.
  ASSERT_EQ(::symlink("../target.ini", (MenuRes() + "/c.ini").c_str()), 0);
  testsupport::WriteBytes(zip, MakeZip(scratch, {{"c.ini", "inside"}}));
  ASSERT_EQ(InstallZipArchive(W(zip), W(MenuRes()), reason), TZipInstallResult::Installed) << UTF8Encode(reason);
  EXPECT_FALSE(fs::is_symlink(MenuRes() + "/c.ini"));
  EXPECT_EQ(testsupport::ReadBytes(MenuRes() + "/c.ini"), "inside");
  EXPECT_EQ(testsupport::ReadBytes(folder.Sub("target.ini")), "outside");

  // Installing again replaces what is there, read-only files too.
  testsupport::WriteBytes(zip, MakeZip(scratch, {{TemplateIni, "ini"}}));
  ASSERT_EQ(InstallZipArchive(W(zip), W(MenuRes()), reason), TZipInstallResult::Installed) << UTF8Encode(reason);
  ::chmod((MenuRes() + "/" + TemplateIni).c_str(), 0444);
  // Mode 0444 keeps an ordinary user from opening the file for writing, so this install succeeds
  // by putting a new file in its place, not by writing into the old one.
  ASSERT_EQ(InstallZipArchive(W(zip), W(MenuRes()), reason), TZipInstallResult::Installed) << UTF8Encode(reason);
  EXPECT_EQ(Tree(MenuRes()).size(), 4u);  // c.ini and the template's three; no staging folder left
}

TEST_F(TemplateMgrTest, ArchivesBeyondTheirBoundsLeaveNothing) {
  // Stored entries: their sizes are what they declare; deflated ones are
  // bounded by the bytes that come out as well (see below).
  TZipLimits limits;
  // The bounds are inclusive: entries of 100 and 50 bytes reach both the entry limit of 100 and
  // the total of 150 and still install. Four entries exceed 3, 101 bytes exceed 100, and 100 + 51
  // = 151 exceeds the total although each entry alone is allowed.
  limits.Entries = 3;
  limits.EntryBytes = 100;
  limits.TotalBytes = 150;
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    TZipInstallResult result;
  } cases[] = {
      {"within the bounds", {{"a.ini", std::string(100, 'a')}, {"b.ini", std::string(50, 'b')}}, TZipInstallResult::Installed},
      {"too many entries", {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}}, TZipInstallResult::Refused},
      {"one entry too large", {{"a.ini", std::string(101, 'a')}}, TZipInstallResult::Refused},
      {"all entries too large", {{"a.ini", std::string(100, 'a')}, {"b.ini", std::string(51, 'b')}}, TZipInstallResult::Refused},
  };
  const std::string zip = scratch.Sub("bounded.zip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // The first case installs files, which would otherwise still be there when the later cases
    // expect an empty tree.
    fs::remove_all(MenuRes(), ec);
    testsupport::WriteBytes(zip, MakeZip(scratch, c.entries));
    UnicodeString reason;
    EXPECT_EQ(InstallZipArchive(W(zip), W(MenuRes()), reason, limits), c.result) << UTF8Encode(reason);
    if (c.result != TZipInstallResult::Installed) { EXPECT_EQ(Tree(MenuRes()), std::vector<std::string>{}); }
  }

  // An entry that inflates past the size it declares is broken (its
  // header's size is lowered after the archive is made).
  const std::string big(4000, 'x');
  std::string bytes = MakeZip(scratch, {{"a.ini", big}});
  // Walks the central directory records by their signature. The bound of 28 bytes keeps offsets 24
  // to 27, written below, inside the string, and the search resumes after the four signature
  // bytes.
  for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 28 <= bytes.size();
       at = bytes.find("PK\x01\x02", at + 4)) {
    // The size is a four-byte little-endian number. 4000 is stored as A0 0F 00 00 and becomes 0A
    // 00 00 00, which reads as 10.
    bytes[at + 24] = 10;  // the central directory's uncompressed size: 10
    bytes[at + 25] = bytes[at + 26] = bytes[at + 27] = 0;
  }
  // The same size also stands in the local header, at offset 22. Changing both keeps the two
  // headers in agreement, so the mismatch is between the declared size and the data.
  for (size_t at = bytes.find("PK\x03\x04"); at != std::string::npos && at + 26 <= bytes.size();
       at = bytes.find("PK\x03\x04", at + 4)) {
    bytes[at + 22] = 10;  // the local header's
    bytes[at + 23] = bytes[at + 24] = bytes[at + 25] = 0;
  }
  std::error_code ec;
  fs::remove_all(MenuRes(), ec);
  testsupport::WriteBytes(zip, bytes);
  UnicodeString reason;
  // Either Refused or Broken is accepted here; what matters is that nothing is installed. No
  // limits are passed, so the small ones above do not apply.
  EXPECT_NE(InstallZipArchive(W(zip), W(MenuRes()), reason), TZipInstallResult::Installed);
  EXPECT_EQ(Tree(MenuRes()), std::vector<std::string>{});
}

TEST_F(TemplateMgrTest, EachDownloadStateHasItsReaction) {
  Site site;
  site.Set("/p/Happy_Mother-s_Day.jpg", {"new preview"});
  // This site serves just the preview: the resource file and the archive would both be answered
  // with 404.
  TResItem* item = MothersDay(site, "/z/none.zip");
  // A preview that arrives goes to the template folder, unless one is there.
  const std::string templatePreview = MenuRes() + "/Template/Occasions/Happy Mother's Day.jpg";
  item->RequestDownload(rrPreview);
  EXPECT_EQ(item->GetState(), 1);
  ASSERT_TRUE(PumpUntil([&] { return DoneWith(item); }));
  EXPECT_EQ(testsupport::ReadBytes(templatePreview), "new preview");
  // The preview does not stay at its download path once it has been put in the template folder.
  EXPECT_FALSE(WideFileExists(item->PreviewPath()));
  EXPECT_EQ(item->GetState(), 0);
  // The text differs from what the site serves, so the next check can tell a kept file from a
  // replaced one.
  testsupport::WriteBytes(templatePreview, "kept");
  // Without clearing, DoneWith would find the first request's event and the pump would return
  // before the second had finished.
  done.clear();
  WideDeleteFile(item->PreviewPath());
  item->RequestDownload(rrPreview);
  ASSERT_TRUE(PumpUntil([&] { return DoneWith(item); }));
  EXPECT_EQ(testsupport::ReadBytes(templatePreview), "kept");
  EXPECT_FALSE(WideFileExists(item->PreviewPath()));
  // A failed resource file ends the request at once.
  done.clear();
  item->DownloadContent();
  ASSERT_TRUE(PumpUntil([&] { return DoneWith(item); }));
  // One request means that a failed resource file is not tried again, whereas the missing preview
  // further down is asked for three times.
  EXPECT_EQ(site.Requests("/s/happy.dat"), 1);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].second, TResFileKind::Resource);
  // The template's preview from the first part is still in place, so the item falls back to 0 and
  // does not wait for a preview.
  EXPECT_EQ(item->GetState(), 0);
  // A failed preview is tried again and keeps the item waiting for it.
  done.clear();
  TResItem* other = christmas->Items.Add();
  other->Id = 77;
  // The empty paths leave this item without a resource file or an archive, so the preview is the
  // one thing to ask for.
  SetItemUrls(other, site, "/p/missing.jpg", "", "");
  other->RequestDownload(rrPreview);
  ASSERT_TRUE(PumpUntil([&] { return DoneWith(other); }));
  EXPECT_EQ(site.Requests("/p/missing.jpg"), 3);
  EXPECT_EQ(other->GetState(), 1);
}

TEST_F(TemplateMgrTest, ChangedItemsAreOfferedAgainAndTheSnapshotFollows) {
  // The saved time is compared with the listed one. Item 1 has equal times and stays installed
  // with its cached preview; item 2 is listed with a later time, so it loses the installed mark
  // and its preview is deleted.
  struct Item {
    int id;
    const char* saved;
    const char* listed;
    bool installedAfter;
  } items[] = {{1, "2011-05-04 13:45:00", "2011-05-04 13:45:00", true},
               {2, "2011-05-04 13:45:00", "2012-01-01 00:00:00", false}};
  for (const auto& i : items) {
    TResItem* item = christmas->Items.Add();
    item->Id = i.id;
    item->AttachExtracted = true;
    item->UpdateTime = ParseResDateTime(W(i.saved), false);
    item->PreviewUrl = W("http://h/p/preview" + std::to_string(i.id) + ".jpg");
    item->PreviewFile = W("preview" + std::to_string(i.id) + ".jpg");
    testsupport::WriteBytes(item->PreviewPath(), "cached");
  }
  ASSERT_TRUE(mgr->SaveCatalog());
  // The fixture's category pointers are used again below, so loading must keep those objects and
  // not replace them.
  mgr->LoadCatalogs();
  std::string answer = "<items>";
  for (const auto& i : items)
    answer += "<item id=\"" + std::to_string(i.id) + "\" name=\"n\" update_time=\"" + i.listed +
              "\" attach_extracted=\"False\"><preview>http://h/p/preview" + std::to_string(i.id) +
              ".jpg</preview></item>";
  // The answer says attach_extracted="False" for both items, yet item 1 must remain installed: the
  // local mark wins over the listed one while the times agree.
  christmas->ReadItems(LoadXmlFromUtf8(answer + "</items>")->GetDocumentElement());
  // Called directly in place of a finished list request, so the reaction is tested without a
  // network.
  catalog->CategoryLoaded(christmas, hrDone);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].first, christmas);
  EXPECT_EQ(loaded[0].second, 0);
  for (const auto& i : items) {
    SCOPED_TRACE(i.id);
    TResItem* item = christmas->Items.FindById(i.id);
    EXPECT_EQ(item->AttachExtracted, i.installedAfter);
    EXPECT_EQ(WideFileExists(item->PreviewPath()), i.installedAfter);
    // The snapshot is a separate copy of the catalogue, so the merged time has to be carried over
    // to it; for item 2 that is the 2012 time.
    const TResItem* saved =
        mgr->Snapshot()->FindTypeByName(StaticTemplateTypeName)->Categorys.FindById(20)->Items.FindById(i.id);
    EXPECT_TRUE(SameDateTimeMs(saved->UpdateTime, item->UpdateTime));
  }
  // A failed list: an empty category tells the designer, a filled one not.
  catalog->CategoryLoaded(christmas, hrFailed);
  EXPECT_EQ(listEmpty, 0);
  // Baby and Kids was given no items, so its list is empty. A timeout is treated like the failure
  // above, where the two items of Christmas kept the event from firing.
  catalog->CategoryLoaded(staticType->Categorys.Items(1), hrTimedOut);
  EXPECT_EQ(listEmpty, 1);
}

TEST_F(TemplateMgrTest, CategoriesByNameAndByCaption) {
  testsupport::WriteBytes(folder.Sub("OLRes/LangMenuCategory.xml"),
                          "<root><category>"
                          "<c Caption=\"Kids\" Name=\"Baby and Kids\"/>"
                          "<c Caption=\"Seasons\" Name=\"Nature\"/>"
                          "<c Caption=\"Seasons\" Name=\"Christmas\"/>"
                          "<c Caption=\"Moving\" Name=\"Dynamic\"/>"
                          "<c Caption=\"Moving\" Name=\"Nature\"/>"
                          "<c Caption=\"Ghost\" Name=\"Nowhere\"/>"
                          "</category></root>");
  TResCategory* dynamic = mgr->GetDynamicTemplateType()->Categorys.Items(0);
  // Names match without regard to case, and captions lead to names through the file. "seasons"
  // fits Nature and then Christmas, and the last one counts. "Moving" fits Dynamic first and stops
  // there, so Nature does not replace it. "Ghost" has a caption, but no category is called
  // Nowhere.
  struct Case {
    const char* name;
    TResCategory* found;
  } cases[] = {{"KVRMenuDynamicTemplate", dynamic},
               {"dynamic", dynamic},
               {"NATURE", staticType->Categorys.Items(2)},
               {"Kids", staticType->Categorys.Items(1)},
               {"seasons", christmas},  // a later match replaces an earlier one
               {"Moving", dynamic},     // the dynamic category ends the walk
               {"Ghost", nullptr},
               {"Unknown", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mgr->FindCategory(W(c.name)), c.found);
  }
  EXPECT_EQ(mgr->GetStaticTemplateType(), staticType);
  fs::remove(folder.Sub("OLRes/LangMenuCategory.xml"));
  // The same caption was found a moment ago, so the lookup must not answer from captions it read
  // earlier; a missing file means no match.
  EXPECT_EQ(mgr->FindCategoryByCaption(u"Kids"), nullptr);
}

TEST_F(TemplateMgrTest, DestroyingTheManagerSavesTheCatalogue) {
  christmas->Items.Add()->Id = 5;
  // Ends the manager without an explicit save. The fixture's pointers into its catalogue, such as
  // christmas, must not be used after this.
  mgr.reset();
  // A second manager on the same folder reads the file back, so the item can only come from what
  // was written to disk.
  TResMgr again(folder.WPath());
  again.LoadCatalog();
  ASSERT_NE(again.FindTypeByName(StaticTemplateTypeName), nullptr);
  EXPECT_EQ(again.FindTypeByName(StaticTemplateTypeName)->Categorys.Items(0)->Items.Count(), 1);
}

// A manager that never read its catalogue and was given nothing leaves the
// file on disk as it was, instead of writing an empty catalogue over it.
TEST(TemplateMgrCatalogueTest, AManagerThatReadNothingLeavesTheCatalogueAlone) {
  testsupport::TTempFolder folder{"lumivo-templates"};
  const std::string catalogue = folder.Sub("OLRes/QZOfflineRes.xml");
  // The comparison at the end is byte for byte, so even rewriting the same catalogue with other
  // spacing would fail.
  const std::string shipped = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource><type id="2" name="static"><category id="20" name="Christmas" res_count="0"/></type></resource>
)";
  testsupport::WriteBytes(catalogue, shipped);
  // The manager is made and destroyed in one statement, with no load and no dispatcher in between.
  std::make_unique<TKVRResMgr>(18, TComPtr<IKVRResDispatcher>(), folder.WPath()).reset();
  // This test has no fixture to do it, so it frees the download thread itself.
  FreeDownloadThread();
  EXPECT_EQ(testsupport::ReadBytes(catalogue), shipped);
}

// ---- The overlay ---------------------------------------------------------------------------
struct RecordingPainter : IResOverlayPainter {
  // Each drawing call becomes one line of text, so a case can check the kind, the rectangle and
  // the caption in one comparison.
  std::vector<std::string> calls;
  void DrawSpinner(const TRect& r, const UnicodeString& text) override {
    calls.push_back("spinner " + Rect(r) + " " + UTF8Encode(text));
  }
  void DrawIcon(const TRect& r) override { calls.push_back("icon " + Rect(r)); }
  static std::string Rect(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
  }
};

TEST(ResOverlayTest, TheOverlayFollowsThePreviewTheStateAndTheProgress) {
  testsupport::TTempFolder folder;
  TResMgr mgr(folder.WPath());
  TResCategory* category = mgr.Types.Add()->Categorys.Add();
  category->Name = u"Nature";
  TResItem* item = category->Items.Add();
  item->PreviewFile = u"Lake.jpg";
  TComPtr<IMenuResRealPath> paths(new TMenuResRealPath(item));
  // The rectangle is 120 wide and 100 high. The spinner's 107,202,213,298 is this rectangle moved
  // in by 7 at the sides and 2 at top and bottom; the icon's 186,266,210,290 is a 24 by 24 square
  // ending 10 before the right and bottom edges.
  const TRect icon(100, 200, 220, 300);
  // A missing preview comes first and turns default drawing off. Percentages round halves to even:
  // 1 of 8 is 12.5 and gives 12%, 3 of 8 is 37.5 and gives 38%. A total of 0 gives 0% and must not
  // be divided by. An item on offer also turns default drawing off, with or without an icon.
  struct Case {
    const char* what;
    bool preview;
    bool installed;
    Byte requests;
    Int64 received, total;
    bool haveIcon;
    const char* drawn;
    bool defaultDraw;
  } cases[] = {
      {"preview to come", false, false, rrPreview, 0, 0, true, "spinner 107,202,213,298 Loading", false},
      {"installed", true, true, 0, 0, 0, true, "", true},
      {"waiting", true, false, rrResource | rrAttachment, 0, 0, true, "spinner 107,202,213,298 Waiting", true},
      {"quarter", true, false, rrAttachment, 50, 200, true, "spinner 107,202,213,298 25%", true},
      {"half to even down", true, false, rrAttachment, 1, 8, true, "spinner 107,202,213,298 12%", true},
      {"half to even up", true, false, rrAttachment, 3, 8, true, "spinner 107,202,213,298 38%", true},
      {"nothing known", true, false, rrAttachment, 0, 0, true, "spinner 107,202,213,298 0%", true},
      {"offered", true, false, 0, 0, 0, true, "icon 186,266,210,290", false},
      {"offered without icon", true, false, 0, 0, 0, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // The folder is shared by the cases, so the preview of the previous one is removed before this
    // case decides whether to write its own.
    fs::remove(UTF8Encode(paths->GetPreviewPath()), ec);
    if (c.preview) testsupport::WriteBytes(paths->GetPreviewPath(), "jpeg");
    item->AttachExtracted = c.installed;
    // The requests are set by hand; no download runs, and the byte counts are passed in directly.
    item->Requests = c.requests;
    RecordingPainter painter;
    // Starts as true, so the cases expecting false show that the function cleared it.
    bool defaultDraw = true;
    PaintResOverlay(*item, *paths, icon, c.received, c.total, u"Loading", u"Waiting", c.haveIcon, painter,
                    defaultDraw);
    // An empty text in the table stands for no drawing calls; otherwise the listed call must be
    // the only one.
    EXPECT_EQ(painter.calls, c.drawn[0] ? std::vector<std::string>{c.drawn} : std::vector<std::string>{});
    EXPECT_EQ(defaultDraw, c.defaultDraw);
  }
}

}  // namespace
