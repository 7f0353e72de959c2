// The companion loader, the transition plug-in wrapper and the log.
#include "core/ComMgr.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <thread>

#include "core/CompanionModule.h"
#include "core/CompanionTestSupport.h"
#include "core/LogUtils.h"
#include "core/TransPlugins.h"
#include "core/XmlParse_TLB.h"

namespace {

using namespace comptest;

// A well-formed id, so the refusal it meets comes from the class lookup in a module that did load,
// not from reading the id.
constexpr GUID UnknownClass = MakeGuid("{DEADBEEF-0000-4000-8000-000000000001}");

// ---- The loader -------------------------------------------------------------------------------

using ComMgrTest = ProgramFolderTest;

// Calls the loader's export directly, because the exact HRESULT matters here and
// CreateComObjectFromDll only tells success from failure.
TEST_F(ComMgrTest, CreateInterfaceRefusesWhatItCannotOrMayNotLoad) {
  void* module = dlopen(Sys("ComMng.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr);
  auto create = reinterpret_cast<TCreateInterfaceProc>(dlsym(module, CreateInterfaceExportName));
  ASSERT_NE(create, nullptr);

  // The folder has to exist so that "sub/../ParseXml.so" would resolve to a real module. The
  // refusal is then due to the dots and not to a missing file.
  fs::create_directories(Sys("sub"));
  WriteBytes(Sys("NotAModule.so"), "plain text");
  // Both links lie in the program folder and differ only in where they lead. Expecting one refused
  // and the other loaded shows that the target decides, and that links as such are allowed.
  fs::create_symlink(BuildBinFolder() + "/ParseXml.so", Sys("Outside.so"));
  fs::create_symlink(Sys("ParseXml.so"), Sys("Inside.so"));

  struct Case {
    const char* name;
    // Owns its text, since some rows build the path by concatenation and a pointer into that
    // temporary would dangle.
    std::string path;
    GUID clsid;
    HRESULT expected;
  } cases[] = {
      {"missing module", Sys("Missing.so"), CLSID_XmlConfig, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
      {"unknown class", Sys("ParseXml.so"), UnknownClass, CLASS_E_CLASSNOTAVAILABLE},
      {"not a module", Sys("NotAModule.so"), CLSID_XmlConfig, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
      {"no class factory", Sys("NvLog.so"), CLSID_XmlConfig, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)},
      {"dot-dot component", Sys("sub/../ParseXml.so"), CLSID_XmlConfig, E_ACCESSDENIED},
      {"relative path", "ParseXml.so", CLSID_XmlConfig, E_ACCESSDENIED},
      {"link leading out of the folder", Sys("Outside.so"), CLSID_XmlConfig, E_ACCESSDENIED},
      {"module outside the folder", BuildBinFolder() + "/ParseXml.so", CLSID_XmlConfig, E_ACCESSDENIED},
      {"link inside the folder", Sys("Inside.so"), CLSID_XmlConfig, S_OK},
      {"backslashes", root_ + "\\ParseXml.so", CLSID_XmlConfig, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UnicodeString path = UTF8ToString(c.path);
    // Starts as a non-null junk value, so finding nullptr after a refusal proves that the call
    // cleared the pointer rather than left it alone.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(create(&c.clsid, path.c_str(), nullptr, 7, &IXmlConfig::InterfaceId, &obj), c.expected);
    if (SUCCEEDED(c.expected)) {
      ASSERT_NE(obj, nullptr);
      // Success hands out one reference, and the caller has to give it back.
      static_cast<IXmlConfig*>(obj)->Release();
    } else {
      EXPECT_EQ(obj, nullptr);
    }
  }
  void* obj = nullptr;
  // The path could not be loaded either, so these two codes show that the pointers are checked
  // before the path is looked at.
  EXPECT_EQ(create(nullptr, u"/x", nullptr, 7, &IXmlConfig::InterfaceId, &obj), E_INVALIDARG);
  EXPECT_EQ(create(&CLSID_XmlConfig, u"/x", nullptr, 7, &IXmlConfig::InterfaceId, nullptr), E_POINTER);
  // Has to come last, because create points into this module.
  dlclose(module);
}

TEST_F(ComMgrTest, CreateComObjectFromDllGivesNilOnEveryFailure) {
  TComPtr<IXmlConfig> config;
  EXPECT_FALSE(CreateComObjectFromDll(CLSID_XmlConfig, ParseXmlModuleName, config)) << "before InitComMgr";
  EXPECT_FALSE(config);

  InitComMgr();
  ASSERT_TRUE(ComMgrLoaded());
  // The same request failed before InitComMgr and fails again after FreeComMgr, so only the
  // loader's state makes the difference.
  EXPECT_TRUE(CreateComObjectFromDll(CLSID_XmlConfig, ParseXmlModuleName, config));
  EXPECT_TRUE(config);

  // config still holds the object from the successful call. The failure must empty it, or a caller
  // that looks only at the pointer would go on with the old object.
  EXPECT_FALSE(CreateComObjectFromDll(CLSID_XmlConfig, u"Missing.so", config));
  EXPECT_FALSE(config);
  EXPECT_FALSE(CreateComObjectFromDll(UnknownClass, ParseXmlModuleName, config));
  EXPECT_FALSE(config);

  // A module taken away while the program runs.
  fs::remove(Sys("TransPluginsMgr.so"));
  // Nothing in this test has asked for this module yet, so its file really is needed now. A module
  // already mapped would keep working after its file was removed.
  TComPtr<ITransPluginManager> manager;
  EXPECT_FALSE(CreateComObjectFromDll(CLSID_TransPluginManager, TransPluginsMgrModuleName, manager));
  EXPECT_FALSE(manager);
  EXPECT_FALSE(InitTransPlugins(0));
  EXPECT_EQ(GetTransPluginCount(), 0);

  FreeComMgr();
  EXPECT_FALSE(ComMgrLoaded());
  EXPECT_FALSE(CreateComObjectFromDll(CLSID_XmlConfig, ParseXmlModuleName, config));
}

TEST_F(ComMgrTest, InitComMgrRaisesErrorWithoutTheLoader) {
  fs::rename(Sys("ComMng.so"), Sys("ComMng.so.off"));
  try {
    InitComMgr();
    // FAIL() records the failure and returns from the test instead of raising an Exception, so the
    // handler below sees only what InitComMgr raised.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(N(e.Message()), "Error");
  }
  EXPECT_FALSE(ComMgrLoaded());
}

// ---- Transition plug-ins ------------------------------------------------------------------------

class TransPluginsTest : public ProgramFolderTest {
protected:
  // Groups of 4, 0 and 5 transitions; ids "g<group>i<item>".
  void WriteGroups() {
    std::string xml = "<Transitions>\n";
    // The empty group in the middle makes a global index step over a group: index 4 is the first
    // past group 0 and must land in group 2.
    const int counts[] = {4, 0, 5};
    for (int g = 0; g < 3; ++g) {
      xml += "  <Group name=\"Group" + std::to_string(g) + "\">\n";
      for (int i = 0; i < counts[g]; ++i) {
        const std::string id = "g" + std::to_string(g) + "i" + std::to_string(i);
        // Item 0 of a group supports rotation but not division, and item 1 the reverse. The flags
        // checks rely on these two opposite pairs to notice swapped results.
        xml += "    <Transition id=\"" + id + "\" name=\"Name " + id + "\" SupportsDivision=\"" +
               (i % 2 ? "True" : "False") + "\" SupportsRotation=\"" + (i == 1 ? "False" : "True") + "\" />\n";
      }
      xml += "  </Group>\n";
    }
    WriteBytes(Sys("Resource/Transitions.xml"), xml + "</Transitions>\n");
  }
};

TEST_F(TransPluginsTest, NeutralAnswersWithoutManager) {
  EXPECT_EQ(GetTransPluginGroupCount(), 0);
  EXPECT_EQ(GetTransPluginCount(), 0);
  EXPECT_EQ(N(GetTransPluginGroupName(0)), "");
  EXPECT_EQ(FindTransPluginGroup(u"g0i0"), 0);
  EXPECT_EQ(GetTransPluginIdByIndex(0), nullptr);
  bool rotation = true, division = true;
  GetTransPluginFlags(u"g0i0", rotation, division);
  EXPECT_TRUE(rotation && division);
  // With nothing to release the answer is false; after a successful init it is true.
  EXPECT_FALSE(ReleaseTransPlugins());
}

TEST_F(TransPluginsTest, SecondInitIsRefused) {
  WriteGroups();
  InitComMgr();
  EXPECT_TRUE(InitTransPlugins(0));
  // The file now holds one group instead of three, so the group count tells which manager is
  // answering and whether a new one read the file again.
  WriteBytes(Sys("Resource/Transitions.xml"), "<Transitions><Group name=\"Other\"/></Transitions>");
  EXPECT_FALSE(InitTransPlugins(0));
  EXPECT_EQ(GetTransPluginGroupCount(), 3) << "the first manager stays";
  EXPECT_TRUE(ReleaseTransPlugins());
  EXPECT_TRUE(InitTransPlugins(0)) << "a new manager after the release";
  EXPECT_EQ(GetTransPluginGroupCount(), 1);
}

TEST_F(TransPluginsTest, GlobalIndexRunsThroughTheGroupsInOrder) {
  WriteGroups();
  InitComMgr();
  ASSERT_TRUE(InitTransPlugins(0));
  EXPECT_EQ(GetTransPluginGroupCount(), 3);
  EXPECT_EQ(GetTransPluginCount(), 9);
  EXPECT_EQ(N(GetTransPluginGroupName(2)), "Group2");
  EXPECT_EQ(N(GetTransPluginGroupName(3)), "");

  struct {
    Integer index;
    const char* id;  // nullptr: beyond the total
  } cases[] = {{0, "g0i0"}, {3, "g0i3"}, {4, "g2i0"}, {8, "g2i4"}, {9, nullptr}, {-1, nullptr}};
  // The total is 4 + 0 + 5 = 9, so 8 is the last valid index: 8 - 4 = 4 gives g2i4. An index out
  // of range gives a null id but an empty name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const TTransitionId id = GetTransPluginIdByIndex(c.index);
    if (!c.id) {
      EXPECT_EQ(id, nullptr);
      EXPECT_EQ(N(GetTransPluginNameByIndex(c.index)), "");
      continue;
    }
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(N(id), c.id);
    EXPECT_EQ(N(GetTransPluginNameByIndex(c.index)), std::string("Name ") + c.id);
  }

  EXPECT_EQ(FindTransPluginGroup(u"g2i3"), 2);
  EXPECT_EQ(FindTransPluginGroup(u"G2I3"), 2) << "identifiers ignore case";
  EXPECT_EQ(FindTransPluginGroup(u"g0i1"), 0);
  EXPECT_EQ(FindTransPluginGroup(u"nowhere"), 0) << "the same answer as for the first group";
  EXPECT_EQ(N(GetTransPluginNameById(u"g2i4")), "Name g2i4");
  EXPECT_EQ(N(GetTransPluginNameById(u"nowhere")), "");

  bool rotation = false, division = false;
  GetTransPluginFlags(u"g0i1", rotation, division);
  EXPECT_FALSE(rotation);
  EXPECT_TRUE(division);
  // Both flags start as the opposite of what g2i0 has, so a call that wrote nothing would fail
  // here.
  rotation = false;
  division = true;
  GetTransPluginFlags(GetTransPluginIdByIndex(4), rotation, division);  // g2i0
  EXPECT_TRUE(rotation);
  EXPECT_FALSE(division);
  rotation = division = true;
  GetTransPluginFlags(u"nowhere", rotation, division);
  EXPECT_TRUE(rotation && division) << "left unchanged";
}

TEST_F(TransPluginsTest, ShippedTransitionsLoad) {
  fs::create_directories(Sys("Resource"));
  // copy_file neither makes the parent folder nor overwrites an existing target by default, so the
  // folder is made first and no such file may be there yet.
  fs::copy_file(BuildBinFolder() + "/Resource/Transitions.xml", Sys("Resource/Transitions.xml"));
  InitComMgr();
  ASSERT_TRUE(InitTransPlugins(0));
  ASSERT_EQ(GetTransPluginGroupCount(), 4);
  EXPECT_EQ(N(GetTransPluginGroupName(0)), "fade");
  EXPECT_EQ(N(GetTransPluginGroupName(3)), "D3D");
  EXPECT_GT(GetTransPluginCount(), 12);
  for (Integer i = 0; i < GetTransPluginCount(); ++i) {
    TTransitionId id = GetTransPluginIdByIndex(i);
    ASSERT_NE(id, nullptr);
    GUID guid;
    // Made-up ids such as g0i0 load as well, so a successful load says nothing about the form of
    // the shipped ids; each one must also parse as a GUID.
    EXPECT_TRUE(TryStringToGUID(id, guid)) << N(id);
    EXPECT_FALSE(GetTransPluginNameByIndex(i).empty());
  }
}

// ---- The log ------------------------------------------------------------------------------------

using LogTest = ProgramFolderTest;

TEST_F(LogTest, WrappersPrefixTheirText) {
  LogCapture capture;
  ASSERT_TRUE(capture.Active());
  LogCallError(u"Open");
  LogInfo(u"Ready");
  LogException(u"Boom");
  // Must leave no line at all, which the comparison of the whole list below proves.
  LogDebug(u"never");
  DebugHelperWindowLog(u"Real UnInitialize...");
  const std::vector<std::string> expected = {"Error: [KVR] Fail to Call Function: Open", "Info: [KVR] Ready",
                                             "Exception: [KVR] Boom", "Real UnInitialize..."};
  EXPECT_EQ(capture.Lines(), expected);
}

TEST_F(LogTest, NothingRaisesWithoutTheLogModule) {
  // Removed before the first log call of this test, so every call below has to cope without the
  // module.
  fs::remove(Sys("NvLog.so"));
  EXPECT_NO_THROW({
    LogInfo(u"x");
    LogCallError(u"x");
    LogException(u"x");
    nvUnInitLog();
    DebugHelperWindowLog(u"x");
  });
  EXPECT_FALSE(nvInitLog(W("log"), 0));
  EXPECT_FALSE(SetNvLogSink(nullptr, nullptr));
}

TEST_F(LogTest, OneFilePerRunWithEveryLineWholeAndStamped) {
  LogInfo(u"before the file");  // kept until the file is open
  ASSERT_TRUE(nvInitLog(W("logs/run"), 0));
  EXPECT_TRUE(nvInitLog(W("logs/other"), 0)) << "already open: the open file is kept";

  constexpr int threads = 8, perThread = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < perThread; ++i) LogInfo(UTF8ToString("line " + std::to_string(t) + "." + std::to_string(i)));
    });
  // Joined before the next call, so that its text is surely the last in the file and no thread is
  // logging while the log is closed.
  for (std::thread& w : workers) w.join();
  // The carriage return and the line feed each become a space, hence the two spaces expected
  // below; one call stays one line of the file.
  LogInfo(u"two\r\nlines");
  nvUnInitLog();
  LogInfo(u"after the file");

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(Sys("logs/run"))) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(KVR_\d{8}_\d{6}_\d+\.log)")));
  EXPECT_FALSE(fs::exists(Sys("logs/other")));

  std::istringstream in(ReadBytes(files[0].string()));
  // Matches a whole line and captures only the text after the prefix. Lines torn or mixed by the
  // threads would not match.
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] Info: \[KVR\] (.*))");
  std::vector<std::string> texts;
  for (std::string text; std::getline(in, text);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    texts.push_back(match[1]);
  }
  // 8 * 200 lines from the threads, plus the one before the file and the two-part one, make 1602.
  ASSERT_EQ(texts.size(), static_cast<size_t>(threads * perThread + 2));
  // First and last are checked in file order, so this has to happen before the sort.
  EXPECT_EQ(texts.front(), "before the file");
  EXPECT_EQ(texts.back(), "two  lines");
  // The threads' lines interleave in no fixed order, and binary_search needs sorted input.
  std::sort(texts.begin(), texts.end());
  EXPECT_TRUE(std::binary_search(texts.begin(), texts.end(), "line 7.199"));
  EXPECT_FALSE(std::binary_search(texts.begin(), texts.end(), "after the file"));
}

}  // namespace
