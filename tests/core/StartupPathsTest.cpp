// Start-up paths, the per-user settings file and the start and stop of the media layer.
#include "core/StartupPaths.h"

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/MediaComponents.h"
#include "app/ProgramMain.h"
#include "resources/MotionLibrary.h"  // resources
#include "core/CompanionTestSupport.h"
#include "core/MultiLang.h"
#include "core/SettingsFile.h"
#include "core/XmlConfig.h"
#include "platform/com/ComBase.h"
#include "gdiplus/GdiPlus.h"
#include "platform/display/HeadlessDisplay.h"

namespace {

using namespace comptest;

// A program folder with the modules and a home folder of its own, found
// through HOME and the XDG variables.
class StartupTest : public ProgramFolderTest {
protected:
  // The base class makes root_, so it has to run first; home_ is built from it. The guards must
  // stand before any path is worked out, because the tests compare full paths under home_. They
  // are kept in a vector rather than in locals so that they last through the whole test, until
  // TearDown clears them.
  void SetUp() override {
    ProgramFolderTest::SetUp();
    home_ = root_ + "/home";
    fs::create_directories(home_);
    guards_.emplace_back(std::make_unique<TEnvGuard>("LUMIVO_HOME", std::nullopt));
    guards_.emplace_back(std::make_unique<TEnvGuard>("HOME", home_));
    guards_.emplace_back(std::make_unique<TEnvGuard>("XDG_DATA_HOME", home_ + "/data"));
    guards_.emplace_back(std::make_unique<TEnvGuard>("XDG_CONFIG_HOME", home_ + "/config"));
    InitComMgr();
  }
  // DoneGlobalPaths goes first, while the home folder and the environment it was started with
  // still stand. The screen-size provider is reset here for every test, since ProjectWizardAspect
  // installs one and does not take it back itself.
  void TearDown() override {
    DoneGlobalPaths();
    SetScreenSizeProvider(nullptr);
    guards_.clear();
    ProgramFolderTest::TearDown();
  }

  // This path has no trailing slash, while the program's global folder variables end in one;
  // comparisons with SharedSettingsFolder therefore add it.
  std::string SettingsFolder() const { return home_ + "/data/Corvane/KVR"; }
  std::string UserFile() const { return SettingsFolder() + "/" + N(GetWindowsUserName()) + "Adv.xml"; }
  IXMLDocumentPtr UserDocument() const {
    IXMLDocumentPtr document = NewXmlDocument();
    // With white space kept, line breaks between elements could count as child nodes and upset the
    // checks on HasChildNodes and GetLastChild.
    document->SetPreserveWhiteSpace(false);
    // An ASSERT would not compile here: it returns without a value, and this helper has to return
    // the document. After a failed load the test therefore goes on with whatever the document
    // holds.
    EXPECT_TRUE(document->LoadFromFile(UTF8ToString(UserFile())));
    return document;
  }
  // An attribute that is absent gives "<missing>", so that a test can tell it from one that is
  // present but empty.
  static std::string Attribute(const IXMLDocumentPtr& document, const char16_t* section, const char16_t* key) {
    UnicodeString value;
    return ReadSettingsAttribute(document, section, key, value) ? N(value) : "<missing>";
  }

  std::string home_;
  std::vector<std::unique_ptr<TEnvGuard>> guards_;
};

TEST_F(StartupTest, FirstStartMakesTheFoldersAndAFreshUserFile) {
  InitGlobalPaths();
  const std::string product = home_ + "/Documents/Corvane Lumivo/";
  EXPECT_EQ(N(DocumentsProductFolder), product);
  EXPECT_EQ(N(UserDataFolder), product);
  EXPECT_EQ(N(ProjectSaveFolder), product + "Projects/");
  EXPECT_EQ(N(ProjectWorkFolder), product + "Projects/Project/");
  EXPECT_EQ(N(TempFolder), product + "Projects/Project/Temp/");
  EXPECT_TRUE(fs::is_directory(N(TempFolder)));
  EXPECT_EQ(N(SharedSettingsFolder), SettingsFolder() + "/");
  EXPECT_EQ(N(ProgramFolder), root_ + "/");
  EXPECT_TRUE(MoveLaterMusic);
  EXPECT_EQ(UserMode, 0);
  EXPECT_EQ(DefaultPhotoDuration, 40000000);
  EXPECT_EQ(DefaultTransitionDuration, 20000000);
  ASSERT_NE(UserConfig, nullptr);
  EXPECT_TRUE(UserConfig->HasObject());

  // The file is read again from disk, apart from UserConfig. A root without children shows that
  // the default durations checked above are held in memory and not written out on the first start.
  IXMLDocumentPtr document = UserDocument();
  IXMLNodePtr root = document->GetDocumentElement();
  ASSERT_TRUE(root);
  EXPECT_EQ(N(root->GetNodeName()), "xml");
  EXPECT_FALSE(root->HasChildNodes());

  DeleteProjectTempFolder();
  EXPECT_FALSE(fs::exists(N(TempFolder)));
  EXPECT_TRUE(fs::is_directory(N(ProjectWorkFolder)));
}

TEST_F(StartupTest, NoDocumentsFolderEndsEarly) {
  // Only HOME changes; the XDG variables of the fixture still point into the usable home folder.
  // The guard is a local, so it ends with the test body, before TearDown clears the fixture's own
  // guard for the same variable.
  TEnvGuard nowhere("HOME", root_ + "/no/such/home");
  InitGlobalPaths();
  EXPECT_EQ(N(DocumentsProductFolder), "");
  EXPECT_EQ(UserConfig, nullptr);
  EXPECT_EQ(GetDefaultPhotoDuration(), 40000000) << "reads without the store give defaults";
}

TEST_F(StartupTest, StoreAndDirectWritersShareTheFile) {
  InitGlobalPaths();
  ASSERT_NE(UserConfig, nullptr);
  // Both folders have to exist: a setting that names a folder which is gone is passed over for the
  // user's standard folder when it is read back.
  fs::create_directories(home_ + "/photos");
  fs::create_directories(home_ + "/videos");

  // Writes through the store and direct writes alternate on purpose. Each writer must start from
  // what the other has just saved; one that saved an older copy would drop keys. The aspect shows
  // it best: the store writes 2, the direct writer then 1, and both readers must answer 1, which
  // is not the default of 3 passed to GetInt either.
  UserConfig->SetInt(u"ProjectWizard", u"aspect", 2);
  SetPhotoFolderSetting(UTF8ToString(home_ + "/photos"));
  UserConfig->SetInt(u"Duration", u"PhotoDefault", 50000000);
  SetVideoFolderSetting(UTF8ToString(home_ + "/videos"));
  UserConfig->SetBool(u"MoveLaterMusic", u"MoveLater", false);
  SaveProjectWizardAspect(1);

  EXPECT_EQ(UserConfig->GetInt(u"ProjectWizard", u"aspect", 3), 1) << "the store sees the direct write";
  EXPECT_EQ(GetProjectWizardAspect(), 1);
  EXPECT_EQ(GetDefaultPhotoDuration(), 50000000);
  EXPECT_EQ(N(GetPhotoFolderSetting()), home_ + "/photos");
  EXPECT_EQ(N(GetVideoFolderSetting()), home_ + "/videos");
  Integer kind = 0;
  EXPECT_TRUE(LoadProjectWizardAspect(kind));
  EXPECT_EQ(kind, 1);
  UnicodeString folder;
  // Starting from true, the variable can only end as false if the reader takes "False" from the
  // file.
  bool moveLater = true;
  LoadProjectFolderSettings(folder, moveLater);
  EXPECT_FALSE(moveLater) << "the direct reader takes the store's Boolean text";

  IXMLDocumentPtr document = UserDocument();
  EXPECT_EQ(Attribute(document, u"ProjectWizard", u"aspect"), "1");
  EXPECT_EQ(Attribute(document, u"Duration", u"PhotoDefault"), "50000000");
  EXPECT_EQ(Attribute(document, u"Generate", u"PhotoPath"), home_ + "/photos");
  EXPECT_EQ(Attribute(document, u"Generate", u"VideoPath"), home_ + "/videos");
  EXPECT_EQ(Attribute(document, u"MoveLaterMusic", u"MoveLater"), "False");
}

TEST_F(StartupTest, CorruptUserFileIsKeptAsideAndNotLost) {
  // The text breaks off inside the Generate tag, so the whole document fails to parse although its
  // Duration element is complete. Nothing may be salvaged from it: the photo duration ends as the
  // default 40000000, not the 50000000 written here.
  const std::string corrupt = "<xml><Duration PhotoDefault=\"50000000\"/><Generate MusicPath=\"/m\"";
  WriteBytes(UserFile(), corrupt);
  LogCapture capture;
  InitGlobalPaths();
  EXPECT_EQ(ReadBytes(UserFile() + ".bad"), corrupt);
  EXPECT_TRUE(capture.Contains("kept as " + UserFile() + ".bad"));
  EXPECT_EQ(DefaultPhotoDuration, 40000000);

  // One direct write and one through the store, to show that both work on the fresh user file
  // after the corrupt one was set aside, and that neither touches the ".bad" copy.
  SetPhotoFolderSetting(UTF8ToString(home_));
  UserConfig->SetInt(u"Duration", u"TransitionDefault", 10000000);
  IXMLDocumentPtr document = UserDocument();
  EXPECT_EQ(Attribute(document, u"Generate", u"PhotoPath"), home_);
  EXPECT_EQ(Attribute(document, u"Duration", u"TransitionDefault"), "10000000");
  EXPECT_EQ(ReadBytes(UserFile() + ".bad"), corrupt) << "the kept copy is left alone";
}

TEST_F(StartupTest, DirectWriterAppendsItsSectionAndWritesTheMark) {
  WriteBytes(UserFile(), "<xml><Duration PhotoDefault=\"50000000\" /></xml>");
  // InitGlobalPaths is not called here, so the direct writer works without the store. The file has
  // neither a byte-order mark nor a Generate section: the section must be added behind Duration,
  // whose value is kept, and the saved file must begin with the three bytes of the UTF-8 mark.
  SetPhotoFolderSetting(u"/pictures");
  const std::string bytes = ReadBytes(UserFile());
  EXPECT_EQ(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0);
  IXMLDocumentPtr document = UserDocument();
  IXMLNodePtr last = document->GetDocumentElement()->GetLastChild();
  EXPECT_EQ(N(last->GetNodeName()), "Generate");
  EXPECT_EQ(N(last->GetAttribute(u"PhotoPath")), "/pictures");
  EXPECT_EQ(Attribute(document, u"Duration", u"PhotoDefault"), "50000000");
}

TEST_F(StartupTest, FolderSettingsFallBackToTheUserFolders) {
  WriteBytes(UserFile(), "<xml><Generate VideoPath=\"" + home_ + "/gone\" MusicPath=\"\" /></xml>");
  EXPECT_EQ(N(GetVideoFolderSetting()), home_ + "/Videos/") << "a deleted folder";
  EXPECT_EQ(N(GetMusicFolderSetting()), home_ + "/Music/") << "an empty value";
  EXPECT_EQ(N(GetPhotoFolderSetting()), home_ + "/Pictures/") << "no value";
  // The same call now gives another folder, so the user's folder list is looked up at each call
  // and not kept from the first one. $HOME inside the value is replaced by the home folder of the
  // test.
  WriteBytes(home_ + "/config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
  EXPECT_EQ(N(GetVideoFolderSetting()), home_ + "/Filme/");
}

TEST_F(StartupTest, ProjectWizardAspect) {
  // A value that is present but no number still counts as found, so the result is true, while the
  // kind falls back to 3.
  WriteBytes(UserFile(), "<xml><ProjectWizard aspect=\"wide\" /></xml>");
  Integer kind = 0;
  EXPECT_TRUE(LoadProjectWizardAspect(kind));
  EXPECT_EQ(kind, 3);

  WriteBytes(UserFile(), "<xml/>");
  // Static, so that the provider can read them without a capture and the test can change the size
  // between calls.
  static Integer width, height;
  SetScreenSizeProvider([](Integer& w, Integer& h) {
    w = width;
    h = height;
    return true;
  });
  // False says that the file held no choice, yet kind is still filled in, from the shape of the
  // screen: 1920 by 1080 gives 3, 1024 by 768 gives 2.
  width = 1920, height = 1080;
  EXPECT_FALSE(LoadProjectWizardAspect(kind));
  EXPECT_EQ(kind, 3);
  width = 1024, height = 768;
  EXPECT_FALSE(LoadProjectWizardAspect(kind));
  EXPECT_EQ(kind, 2);

  // These sit on the border of 4:3. 1280 by 960 is exactly 4:3 (1280 * 3 = 960 * 4) and gives 2;
  // one line less makes the screen slightly wider than that and gives 3. Narrower shapes such as
  // 1280 by 1024 stay with 2.
  EXPECT_EQ(GetScreenAspectKindFor(1280, 959), 3);
  EXPECT_EQ(GetScreenAspectKindFor(1280, 960), 2);
  EXPECT_EQ(GetScreenAspectKindFor(1280, 1024), 2);
}

// The start-up asks the display in use for the screen's shape, so that a
// 4:3 screen gets a 4:3 project.
TEST_F(StartupTest, StartTakesTheScreenSizeFromTheDisplay) {
  WriteBytes(UserFile(), "<xml/>");
  auto display = std::make_unique<HeadlessDisplay>();
  // SetDisplay takes over the ownership, so this plain pointer is how the test still reaches the
  // display. It must not be used after SetDisplay(nullptr) at the end.
  HeadlessDisplay* headless = display.get();
  SetDisplay(std::move(display));
  StartCoreServices();
  struct Case {
    LONG width, height;
    Integer kind;
  };
  for (const Case& c : {Case{1024, 768, 2}, Case{1920, 1080, 3}, Case{1280, 1024, 2}, Case{1366, 768, 3}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TDisplayMonitor monitor;
    monitor.bounds = RECT{0, 0, c.width, c.height};
    monitor.workArea = monitor.bounds;
    monitor.primary = true;
    // The monitors change after StartCoreServices has run, so each answer has to come from the
    // display at the time of the call and not from a size noted at the start.
    headless->SetMonitors({monitor});
    EXPECT_EQ(GetScreenAspectKind(), c.kind);
    Integer kind = 0;
    EXPECT_FALSE(LoadProjectWizardAspect(kind));
    EXPECT_EQ(kind, c.kind);
  }
  SetDisplay(nullptr);
}

// Pictures declaring more pixels than the program settings allow are refused
// before their memory is taken; without the setting the built-in bound holds.
TEST_F(StartupTest, StartTakesThePictureSizeLimitFromTheProgramSettings) {
  WriteBytes(UserFile(), "<xml/>");
  ProgramConfig = new TXmlConfig(W("lumivo.xml"));
  struct Case {
    const char16_t* setting;
    std::uint64_t limit;
  };
  // The setting counts in millions: "40" gives 40 * 1000000 = 40000000. Zero, an empty text and a
  // negative number all give the built-in bound. As "40" comes first, the next start must also
  // replace the limit left by the one before.
  for (const Case& c : {Case{u"40", 40000000u}, Case{u"0", DefaultPictureSizeLimit},
                        Case{u"", DefaultPictureSizeLimit}, Case{u"-3", DefaultPictureSizeLimit}}) {
    SCOPED_TRACE(UTF8Encode(c.setting));
    ProgramConfig->SetString(u"System", u"PictureSizeLimit", c.setting);
    StartCoreServices();
    EXPECT_EQ(GdipGetPictureSizeLimit(), c.limit);
    DoneGlobalPaths();
  }
  delete ProgramConfig;
  ProgramConfig = nullptr;
  GdipSetPictureSizeLimit(0);
}

TEST(FreeSpace, MoreThan4096BytesMustRemain) {
  // Free space comes first, the need second, and the rest must exceed 4096: 5096 - 1000 = 4096 is
  // refused, 5097 - 1000 = 4097 is enough. The INT64 cases guard the arithmetic: adding 4096 to a
  // need of INT64_MAX would overflow, and INT64_MAX - (INT64_MIN + 1) does not fit 64 signed bits
  // and would wrap to -2, a false refusal.
  EXPECT_FALSE(HasEnoughFreeBytes(1000 + 4096, 1000));
  EXPECT_TRUE(HasEnoughFreeBytes(1000 + 4097, 1000));
  EXPECT_FALSE(HasEnoughFreeBytes(0, INT64_MAX));
  EXPECT_TRUE(HasEnoughFreeBytes(INT64_MAX, INT64_MIN + 1));
  EXPECT_FALSE(HasEnoughDiskSpace(u"/no/such/folder/at/all", 0));
  EXPECT_TRUE(HasEnoughDiskSpace(UTF8ToString(fs::temp_directory_path().string()), 0));
}

TEST_F(StartupTest, ApplicationStartWithLanguageAndSkinFiles) {
  fs::create_directories(Sys("Resource/KVRLanguages"));
  fs::copy_file(DataPath("lang/English.dat"), Sys("Resource/KVRLanguages/English.dat"));
  WriteBytes(Sys("Skin/English/Strings.xml"), "<skin/>");
  WriteBytes(Sys("Skin/English/sub/ignored.xml"), "<skin/>");

  static std::string loadedFolder;
  static int loadedFiles;
  SetSkinLoader([](const UnicodeString& folder, const char16_t* const*, int count) {
    loadedFolder = N(folder);
    loadedFiles = count;
  });
  EXPECT_TRUE(InitApplication());
  // The loader is taken out before the checks, because a failing ASSERT leaves the test at once
  // and would leave the loader installed for later tests.
  SetSkinLoader(nullptr);
  ASSERT_NE(LanguageMgr()->CurrentItem(), nullptr);
  EXPECT_EQ(N(LanguageMgr()->CurrentItem()->Id()), "ENU");
  EXPECT_EQ(ReadBytes(Sys("Skin/KVRDefault/Strings.xml")), "<skin/>");
  EXPECT_FALSE(fs::exists(Sys("Skin/KVRDefault/sub")));
  EXPECT_EQ(loadedFolder, root_ + "/Skin/KVRDefault");
  EXPECT_EQ(loadedFiles, 10);

  // A program folder the files cannot be copied into does not stop the start.
  fs::remove_all(Sys("Skin/KVRDefault"));
  // A plain file in the folder's place makes the copy fail for any user, which withdrawn write
  // permission would not do for root.
  WriteBytes(Sys("Skin/KVRDefault"), "a file where the folder belongs");
  LogCapture capture;
  EXPECT_NO_THROW(CopyLanguageSkinFiles());
  EXPECT_TRUE(capture.Contains("not copied"));
  EXPECT_TRUE(LoadDefaultSkin());
}

TEST_F(StartupTest, MediaLayerStartsAndStopsInOrder) {
  LogCapture capture;
  // The media layer takes this object over: DoneMediaComponents leaves ProgramConfig null, so the
  // test does not delete it.
  ProgramConfig = new TXmlConfig(W("lumivo.xml"));
  fs::create_directories(Sys("Resource"));
  fs::copy_file(BuildBinFolder() + "/Resource/Transitions.xml", Sys("Resource/Transitions.xml"));
  // resources: the motion library and its presets.
  fs::copy_file(BuildBinFolder() + "/MotionMgr.so", Sys("MotionMgr.so"));
  fs::copy_file(BuildBinFolder() + "/Resource/Motions.xml", Sys("Resource/Motions.xml"));

  InitMediaComponents();
  EXPECT_EQ(CoInitializeCount(), 1);
  EXPECT_GT(GetTransPluginCount(), 0);
  EXPECT_GT(GetDefaultMotionCount(), 0);  // resources
  InitMediaComponents();  // once per run
  DoneMediaComponents();
  DoneMediaComponents();  // nothing more
  EXPECT_EQ(GetDefaultMotionCount(), 0);  // resources

  EXPECT_EQ(ProgramConfig, nullptr);
  EXPECT_FALSE(ComMgrLoaded());
  EXPECT_EQ(GetTransPluginCount(), 0);
  EXPECT_EQ(CoInitializeCount(), 0);
  // The whole list is compared, so the repeated Init and Done calls above must not add a single
  // line, and the debug flag has to be off.
  const std::vector<std::string> expected = {"Info: [KVR] Initialize...", "Info: [KVR] Finish Initialize...",
                                             "Info: [KVR] UnInitialize...", "Info: [KVR] Finish UnInitialize...",
                                             "Real UnInitialize..."};
  EXPECT_EQ(capture.Lines(), expected);
  // The log file of the run, in the log folder under the home given.
  ASSERT_TRUE(fs::is_directory(home_ + "/data/Corvane/KVR/Log"));
  std::string log;
  for (const auto& entry : fs::directory_iterator(home_ + "/data/Corvane/KVR/Log")) log += ReadBytes(entry.path());
  EXPECT_NE(log.find("Info: [KVR] Finish UnInitialize..."), std::string::npos);
}

// The debug flag as the program's start sets it: "debug.txt" beside the
// executable turns it on, its absence leaves it off. With it on, the media
// layer's stop writes what is still allocated (the heap's figures, the
// windows, forms and components alive) as the last lines before the log
// closes; with it off, nothing of that.
TEST_F(StartupTest, TheDebugFlagAddsTheMemoryLeftAtExitToTheLog) {
  fs::create_directories(Sys("Resource"));
  fs::copy_file(BuildBinFolder() + "/Resource/Transitions.xml", Sys("Resource/Transitions.xml"));
  fs::copy_file(BuildBinFolder() + "/MotionMgr.so", Sys("MotionMgr.so"));
  fs::copy_file(BuildBinFolder() + "/Resource/Motions.xml", Sys("Resource/Motions.xml"));
  // The round without the file must come first, since debug.txt stays in the folder once written.
  for (bool debugFile : {false, true}) {
    SCOPED_TRACE(debugFile);
    if (debugFile) WriteBytes(Sys("debug.txt"), "");
    SetDebugFlag(ReadDebugFlag(UTF8ToString(root_)));
    EXPECT_EQ(DebugFlag(), debugFile);
    // The stop of the media layer in the first round also unloaded the COM manager, so the second
    // round has to load it again before it makes its TXmlConfig.
    if (!ComMgrLoaded()) InitComMgr();
    LogCapture capture;
    ProgramConfig = new TXmlConfig(W("lumivo.xml"));
    InitMediaComponents();
    DoneMediaComponents();
    std::vector<std::string> lines = capture.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "Info: [KVR] Finish UnInitialize...");
    // Counted from the end, the closing line is last and "Finish UnInitialize" second to last, so
    // the two report lines would be fourth and third to last. Without the report other lines stand
    // there and the prefixes do not match.
    const bool reported = lines.size() >= 5 && lines[lines.size() - 4].rfind("Info: [KVR] Memory left at exit: ", 0) == 0 &&
                          lines[lines.size() - 3].rfind("Info: [KVR] Objects left at exit: ", 0) == 0;
    EXPECT_EQ(reported, debugFile);
    if (reported) {
      EXPECT_NE(lines[lines.size() - 4].find(" bytes in use on the heap"), std::string::npos);
    }
  }
  SetDebugFlag(false);
}

// A debugger attached to the program sets the flag too (the kernel's
// TracerPid of the process), without any file.
TEST_F(StartupTest, ADebuggerAttachedSetsTheDebugFlag) {
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on every path, so it never returns into the test runner or
  // flushes output buffers copied from the parent.
  if (child == 0) {
    // Untraced first, then traced once the parent says so.
    const char before = ReadDebugFlag(UTF8ToString(root_)) ? '1' : '0';
    char go = 0;
    if (::write(toParent[1], &before, 1) != 1 || ::read(toChild[0], &go, 1) != 1) ::_exit(2);
    const char after = ReadDebugFlag(UTF8ToString(root_)) ? '1' : '0';
    ::_exit(::write(toParent[1], &after, 1) == 1 ? 0 : 3);
  }
  char answer[2] = {};
  ssize_t n = ::read(toParent[0], &answer[0], 1);
  // The parent has the first answer before it attaches, so that one is surely untraced.
  // PTRACE_SEIZE does not stop the child, which then wakes on the byte sent below and asks again
  // while traced.
  const bool attached = ::ptrace(PTRACE_SEIZE, child, nullptr, nullptr) == 0;
  const char go = 'g';
  EXPECT_EQ(::write(toChild[1], &go, 1), 1);
  n += ::read(toParent[0], &answer[1], 1);
  if (attached) ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
  // The skip comes after waitpid and the closes, so a system that forbids tracing leaves no child
  // or descriptor behind.
  if (!attached) GTEST_SKIP() << "this system lets no process trace another";
  ASSERT_EQ(n, 2);
  EXPECT_EQ(answer[0], '0') << "no debugger, no debug.txt";
  EXPECT_EQ(answer[1], '1') << "traced";
}

}  // namespace
