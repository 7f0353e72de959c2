// The media import dialogs through scripted answers: the filters (language,
// settings, built-in text with its write-back), which dialog and title each
// kind opens in each project mode, options, remembered folders, cancel, and
// the disc and device imports without a device.
#include "resources/ImportMgr.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "controls/ControlsTestSupport.h"
#include "controls/MsgBoxAnswerer.h"
#include "TestSupport.h"
#include "core/ComMgr.h"
#include "core/CompanionTestSupport.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/PictureKinds.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "platform/vcl/Dialogs.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TEnvGuard;
using testsupport::TTempFolder;

TEST(ImportFilters, BuiltInTextsParseIntoTheirPatterns) {
  const std::vector<TFileFilter> video = ParseFileFilter(kVideoImportFilter);
  ASSERT_EQ(video.size(), 13u);
  EXPECT_EQ(video[0].Description, u"All supported Video formats");
  // Both camera types are patterns of their own, whatever their case.
  EXPECT_TRUE(FileFilterMatches(video[0], u"clip.tod"));
  EXPECT_TRUE(FileFilterMatches(video[0], u"CLIP.MOD"));
  EXPECT_FALSE(FileFilterMatches(video[0], u"photo.jpg"));
  EXPECT_EQ(video[1].Patterns, (std::vector<UnicodeString>{u"*.ts", u"*.m2ts", u"*.tp", u"*.trp"}));
  EXPECT_EQ(video[7].Patterns, (std::vector<UnicodeString>{u"*.rm", u"*.rmvb"}));
  EXPECT_EQ(video.back().Patterns, (std::vector<UnicodeString>{u"*.*"}));
  const std::vector<TFileFilter> music = ParseFileFilter(kMusicImportFilter);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].Patterns.size(), 4u);
  const std::vector<TFileFilter> photo = ParseFileFilter(kPhotoImportFilter);
  ASSERT_EQ(photo.size(), 1u);
  EXPECT_TRUE(photo[0].Patterns.empty()) << "a description alone matches every file";
  // The shipped English texts parse too, and the video one takes camera files.
  LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat");
  ASSERT_TRUE(SelectLanguage(u"ENU"));
  for (const char16_t* id : {u"VF_PhotoFilter", u"VF_VideosFilter", u"VF_VideosOrPhotoFilter", u"VF_AudioFilter"}) {
    const std::vector<TFileFilter> shipped = ParseFileFilter(GetLangString(id));
    ASSERT_GE(shipped.size(), 2u) << UTF8Encode(id);
    EXPECT_FALSE(shipped[0].Patterns.empty()) << UTF8Encode(id);
  }
  EXPECT_TRUE(FileFilterMatches(ParseFileFilter(GetLangString(u"VF_VideosFilter"))[0], u"a.TOD"));
}

class ImportMgrTest : public controlstest::ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    for (const char* module : {"ComMng.so", "ParseXml.so", "NvLog.so"})
      fs::copy_file(comptest::BuildBinFolder() + "/" + module, program.Sub(module));
    SetProgramFolderForTests(program.WPath());
    InitComMgr();
    ProgramConfig = new TXmlConfig(program.WSub("lumivo.xml"));
    LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
    ForgetFileDialogFolders();
    for (const char* folder : {"Pictures", "Videos", "Music", "Pics", "Clips"}) fs::create_directories(home.Sub(folder));
  }
  void TearDown() override {
    SetImportProjectModeProc(nullptr);
    SetDeviceImport({});
    Application->OnModalBegin = nullptr;
    delete ProgramConfig;
    ProgramConfig = nullptr;
    FreeComMgr();
    FreeNvLogLibrary();
    SetProgramFolderForTests(UnicodeString());
    ForgetFileDialogFolders();
    ControlsTest::TearDown();
  }
  void SetMode(int mode) {
    SetImportProjectModeProc([mode] { return mode; });
  }

  TTempFolder program{"lumivo-import"};
  TTempFolder home;
  TEnvGuard homeEnv{"LUMIVO_HOME", home.Path()};
};

TEST_F(ImportMgrTest, EachKindOpensItsDialogInEachProjectMode) {
  struct TCase {
    int Mode, Kind;
    const char16_t* Title;     // empty: no dialog
    TImportKind Filter;
    TOpenOptions Options;
    const char* Folder;
  };
  const TOpenOptions hidden{ofAllowMultiSelect, ofHideReadOnly}, shown{ofAllowMultiSelect};
  const TCase cases[] = {
      {0, 1, u"Add Music", TImportKind::Music, shown, "Music"},
      {0, 2, u"Add Photos", TImportKind::Photo, hidden, "Pictures"},  // standard projects take photos only
      {0, 3, u"Add Photos", TImportKind::Photo, hidden, "Pictures"},
      {0, 6, u"Add Photos", TImportKind::Photo, hidden, "Pictures"},
      {1, 2, u"Add Videos", TImportKind::Video, hidden, "Videos"},
      {1, 3, u"Add Photos", TImportKind::Photo, hidden, "Pictures"},
      {1, 6, u"Add Videos or Photos", TImportKind::VideoOrPhoto, hidden, "Videos"},
      {1, 4, u"", TImportKind::Music, {}, ""},
      {1, 0, u"", TImportKind::Music, {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " kind " << c.Kind);
    SetMode(c.Mode);
    TFileDialogScript script;
    script.Cancel();
    TFileList files{u"/kept"};
    ImportMediaFiles(nullptr, c.Kind, nullptr, files);
    EXPECT_EQ(files, TFileList{u"/kept"}) << "cancel changes nothing";
    if (!*c.Title) {
      EXPECT_TRUE(script.Requests().empty());
      continue;
    }
    ASSERT_EQ(script.Requests().size(), 1u);
    const TFileDialogRequest& r = script.Last();
    EXPECT_EQ(r.Title, c.Title);
    EXPECT_EQ(r.Filter, GetImportFilter(c.Filter));
    EXPECT_EQ(r.Options, c.Options);
    EXPECT_EQ(r.Folder, home.WSub(c.Folder));
  }
}

// Without a mode of its own registered, the program's project mode decides:
// an advanced project's media dialog takes videos, and the disc import is
// run for that mode.
TEST_F(ImportMgrTest, TheProgramsProjectModeCountsByDefault) {
  SetImportProjectModeProc(nullptr);
  const Integer before = UserMode;
  std::vector<int> modes;
  SetDeviceImport({[](HWND, bool& found, TFileList&) { return found = true; },
                   [&modes](HWND, int mode, TFileList&) { modes.push_back(mode); }});
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    UserMode = mode;
    TFileDialogScript script;
    script.Cancel();
    TFileList files;
    ImportMediaFiles(nullptr, 6, nullptr, files);
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Last().Title, mode == 1 ? u"Add Videos or Photos" : u"Add Photos");
    ImportFromDisc(nullptr, files);
  }
  UserMode = before;
  EXPECT_EQ(modes, (std::vector<int>{1, 0}));
}

// The photo filters of the Add dialogs in both modes (and of every photo
// chooser) offer every photo kind the program reads, whatever the case of
// the name, and their labels list them all; the video filter none.
TEST_F(ImportMgrTest, ThePhotoFiltersOfferEveryPhotoKind) {
  struct TCase {
    int Mode, Kind;
    std::vector<size_t> PhotoFilters;  // by index in the dialog's list
    std::vector<size_t> Labelled;      // those whose label lists the patterns
    std::vector<size_t> NoPhotos;
  };
  const TCase cases[] = {
      {0, 6, {0}, {0}, {}},             // standard Add
      {1, 6, {0, 2}, {}, {1}},          // advanced Add: "Videos and photos", "Photo files"; "Video files"
      {1, 3, {0}, {0}, {}},             // the photo choosers
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " kind " << c.Kind);
    SetMode(c.Mode);
    TFileDialogScript script;
    script.Cancel();
    TFileList files;
    ImportMediaFiles(nullptr, c.Kind, nullptr, files);
    ASSERT_EQ(script.Requests().size(), 1u);
    const std::vector<TFileFilter> filters = ParseFileFilter(script.Last().Filter);
    for (const TPictureExtension& kind : PictureExtensions()) {
      if (!kind.Photo) continue;
      const UnicodeString ext = kind.Ext;
      for (const UnicodeString& name : {u"a" + ext, u"A" + UpperCase(ext)}) {
        for (size_t f : c.PhotoFilters) {
          ASSERT_LT(f, filters.size());
          EXPECT_TRUE(FileFilterMatches(filters[f], name)) << UTF8Encode(filters[f].Description) << " " << UTF8Encode(name);
        }
        for (size_t f : c.NoPhotos) EXPECT_FALSE(FileFilterMatches(filters[f], name)) << UTF8Encode(name);
      }
      for (size_t f : c.Labelled) {
        const UnicodeString& label = filters[f].Description;
        EXPECT_TRUE(label.find(u"*" + ext + u";") != UnicodeString::npos ||
                    label.find(u"*" + ext + u")") != UnicodeString::npos)
            << UTF8Encode(label) << " lacks " << UTF8Encode(ext);
      }
    }
  }
}

TEST_F(ImportMgrTest, FilterComesFromLanguageElseSettingsElseBuiltInWrittenBack) {
  // With the language: its text, and nothing is written.
  EXPECT_EQ(GetImportFilter(TImportKind::Music), GetLangString(u"VF_AudioFilter"));
  EXPECT_EQ(ProgramConfig->GetString(u"ImportFile", u"AudioFilterStr", u"<none>"), u"<none>");
  // Without a language: the built-in text, written to the settings.
  LoadLanguages(program.WSub("none/*.dat"));  // no language at all
  ASSERT_EQ(GetLangString(u"VF_VideosOrPhotoFilter"), u"");
  struct TCase {
    TImportKind Kind;
    const char16_t* Key;
    const char16_t* BuiltIn;
  };
  const TCase cases[] = {
      {TImportKind::VideoOrPhoto, u"VideoFilterStr", kVideoImportFilter},
      {TImportKind::Music, u"AudioFilterStr", kMusicImportFilter},
      {TImportKind::Photo, u"PhotoFilterStr", kPhotoImportFilter},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(GetImportFilter(c.Kind), c.BuiltIn);
    EXPECT_EQ(ProgramConfig->GetString(u"ImportFile", c.Key, u""), c.BuiltIn);
  }
  // A setting of the user's is taken as it is (the video dialog shares the key).
  ProgramConfig->SetString(u"ImportFile", u"VideoFilterStr", u"Mine|*.mkv");
  EXPECT_EQ(GetImportFilter(TImportKind::Video), u"Mine|*.mkv");
  TFileDialogScript script;
  SetMode(1);
  TFileList files;
  ShowVideoOrPhotoImportDialog(nullptr, true, files);
  EXPECT_EQ(script.Last().Filter, u"Mine|*.mkv");
}

TEST_F(ImportMgrTest, ChosenFilesKeepTheirOrderAndTheirFolderIsRemembered) {
  const UnicodeString pics = home.WSub("Pics");
  TFileDialogScript script;
  script.Choose({pics + u"/c.jpg", pics + u"/a.jpg", pics + u"/b.jpg"});
  TFileList files{u"/old"};
  ASSERT_TRUE(ShowPhotoImportDialog(nullptr, true, u"", files));
  EXPECT_EQ(files, (TFileList{pics + u"/c.jpg", pics + u"/a.jpg", pics + u"/b.jpg"}));
  EXPECT_EQ(GetPhotoFolderSetting(), pics);
  // The next photo dialog starts there; a given folder wins.
  script.Cancel().Cancel();
  ShowPhotoImportDialog(nullptr, true, u"", files);
  EXPECT_EQ(script.Last().Folder, pics);
  ShowPhotoImportDialog(nullptr, false, home.WSub("Clips"), files);
  EXPECT_EQ(script.Last().Folder, home.WSub("Clips"));
  EXPECT_EQ(script.Last().Options, (TOpenOptions{ofHideReadOnly, ofEnableSizing})) << "the default options";

  // The video-or-photo dialog remembers the video folder.
  SetMode(1);
  script.Choose({home.WSub("Clips/x.mp4")});
  ASSERT_TRUE(ShowVideoOrPhotoImportDialog(nullptr, true, files));
  EXPECT_EQ(GetVideoFolderSetting(), home.WSub("Clips"));
  EXPECT_EQ(GetPhotoFolderSetting(), pics);

  // Single pickers: the first file, or false with the path unchanged.
  UnicodeString path = u"/unchanged";
  script.Cancel();
  EXPECT_FALSE(SelectPhotoFile(nullptr, path, u""));
  EXPECT_EQ(path, u"/unchanged");
  script.Choose({home.WSub("Music/song.mp3")});
  EXPECT_TRUE(SelectMusicFile(nullptr, path, u""));
  EXPECT_EQ(path, home.WSub("Music/song.mp3"));
  EXPECT_FALSE(script.Last().Options.Contains(ofAllowMultiSelect));
}

TEST_F(ImportMgrTest, WithoutADeviceTheUserIsToldAndNothingChanges) {
  controlstest::TMsgBoxAnswerer boxes;
  TFileList files{u"/kept"};
  ImportFromDevice(nullptr, files);
  EXPECT_EQ(boxes.Told, GetLangString(u"INF_NoCamcorder"));
  EXPECT_FALSE(boxes.Told.empty());
  EXPECT_EQ(files, TFileList{u"/kept"});
  ImportMediaFiles(nullptr, 7, nullptr, files);
  EXPECT_EQ(boxes.Told, GetLangString(u"INF_NoDevice"));
  EXPECT_EQ(boxes.Count, 2);
  EXPECT_EQ(files, TFileList{u"/kept"});

  // Once the device windows are there they answer instead.
  int modeSeen = -1;
  SetMode(1);
  SetDeviceImport({[](HWND, bool& found, TFileList& chosen) {
                     found = true;
                     chosen = {u"/cam/1.mpg", u"/cam/2.jpg"};
                     return true;
                   },
                   [&modeSeen](HWND, int mode, TFileList& chosen) {
                     modeSeen = mode;
                     chosen = {u"/disc/a.vob"};
                   }});
  ImportFromDevice(nullptr, files);
  EXPECT_EQ(files, (TFileList{u"/cam/1.mpg", u"/cam/2.jpg"}));
  ImportFromDisc(nullptr, files);
  EXPECT_EQ(files, TFileList{u"/disc/a.vob"});
  EXPECT_EQ(modeSeen, 1);
  EXPECT_EQ(boxes.Count, 2);
}

TEST(ImportLists, StringsToFileListKeepsOrder) {
  TStringList strings;
  strings.Add(u"/b");
  strings.Add(u"/a");
  TFileList files{u"/old"};
  StringsToFileList(&strings, files);
  EXPECT_EQ(files, (TFileList{u"/b", u"/a"}));
}

}  // namespace
