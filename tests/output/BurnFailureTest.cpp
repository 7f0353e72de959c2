// A DVD burned from its folder, from its image or from the working copy
// (neither asked for) through the create stage's Start on the real
// components: the movie maker, the DVD author, the image tool and the
// burner component over a file that stands in for a disc (a new blank one
// after each eject). The image tool fails before the writing (the folder it
// is to measure or image is emptied) or during it (a file of the folder is
// cut after the tool measured it, or the image is cut after it was made),
// on the first copy or the second; or what the copies are burned from is
// changed between two copies (a file cut, overwritten or emptied, the
// image overwritten). Each run ends with one message: which copy could not
// be burned, why (the folder or working copy and the file that could not
// be read or changed, or where the log is), what was made and kept (the
// DVD folder, the image, the copies burned; never what changed), and
// nothing that claims success; the log keeps the tool's own words.
//
// Then how a build ends when its dialog is closed in a step that cannot be
// stopped (the step held at a gate until the test lets it go), and when
// the user cancels at a drive that cannot be had: each says what happens
// and what is kept, and the dialog never stays open once the build ended.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "core/BrowseForFolder.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "output/BuildFailures.h"
#include "output/BuildRunHooks.h"
#include "output/Convertor.h"
#include "output/CreateStageTestSupport.h"
#include "output/CreateVideo.h"
#include "platform/rtl/ChildProcess.h"

using namespace createstagetest;

namespace {

namespace fs = std::filesystem;

enum class TSource { Folder, Image };
enum class TFault {
  None,
  ToolCannotMeasure,  // the folder's VIDEO_TS emptied before the tool measures it
  FileCut,            // a title's VOB cut to nothing after the tool measured the folder
  ToolFails,          // VIDEO_TS.IFO cut after the tool measured the folder: the tool fails
  ImageToolFails,     // the folder emptied before the image is made of it
  ImageCut,           // the image cut to half its length before it is burned
  // Between the copies (as the next disc is asked for):
  CutBetween,         // a title's VOB cut to nothing
  EmptiedBetween,     // the folder's VIDEO_TS emptied
  OverwrittenBetween, // the middle of the title's VOB, or of the image, overwritten (same size)
  DriveGone,          // the drive cannot be had when the copy's disc is asked for (the user cancels)
  LinkedBetween,      // the title's VOB moved to another folder and linked back (the same bytes)
  FolderLinkedBetween,  // the folder's VIDEO_TS moved to another folder and linked back
  AddedBetween,       // a file added to VIDEO_TS
  // The same done elsewhere in the run:
  LinkedWhileBurned,  // the VOB linked back after the check, as the burn starts
  LinkedBeforeImage,  // the VOB linked back as the image is to be made of the folder
  LinkedBeforeRecord, // the VOB linked back as the author finishes, before the copies' record is taken
};

bool IsBetweenCopies(TFault fault) {
  return fault == TFault::CutBetween || fault == TFault::EmptiedBetween || fault == TFault::OverwrittenBetween ||
         fault == TFault::LinkedBetween || fault == TFault::FolderLinkedBetween || fault == TFault::AddedBetween;
}

// A file or folder moved out of the DVD folder to the folder elsewhere (as
// to another disk) and a link to it put in its place: the same bytes
// reached by the same name.
void MoveAndLink(const std::string& path, const std::string& elsewhere) {
  std::error_code ignored;
  fs::create_directories(elsewhere, ignored);
  const fs::path target = fs::path(elsewhere) / fs::path(path).filename();
  fs::rename(path, target, ignored);
  fs::create_symlink(target, path, ignored);
}

// A step of the build held until the test lets it go: the worker waits at
// it until it is opened, or until the build dialog has gone (its run
// abandoned).
struct TGate {
  bool armed = false;
  std::atomic<bool> reached{false};
  void Pass() {
    if (!armed) return;
    reached = true;
    // The main thread may be waiting for a message: one wakes it to see.
    if (TConvertorForm* build = ActiveConvertor()) PostMessage(build->WindowHandle(), WM_NULL, 0, 0);
    std::unique_lock<std::mutex> guard(lock_);
    while (!open_) {
      TConvertorForm* build = ActiveConvertor();
      if (!build || !build->Running()) return;
      changed_.wait_for(guard, std::chrono::milliseconds(20));
    }
  }
  void Open() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      open_ = true;
    }
    changed_.notify_all();
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// What the stand-in for the disc drive and the image tool do to the files.
struct TFaultPlan {
  TFault fault = TFault::FileCut;
  int copy = 1;                  // the burn (1, 2) the fault hits
  std::string disc;              // the file standing in for the disc
  std::string cutOrder;          // the image tool cuts the file named here, once
  std::string fullOrder;         // while this file is there, the image's disk is full
  std::vector<std::string> sources;  // what each burn was given, in order
  std::string imagedFolder;      // what the image was made of
  std::string firstFile;         // the first file (by path) of the folder emptied
  std::string elsewhere;         // where a file moved out of the folder goes
  int mediaAsks = 0;             // the drive asked for its disc
  TGate imaging;                 // the image maker, as it starts
  std::atomic<bool> imageEnded{false};  // the image maker returned
  TGate burning;                 // each burn, as it starts
};

// The regular files below a folder, by path.
std::vector<std::string> SortedFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
    if (entry.is_regular_file(ignored)) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The middle half of a file overwritten with its bytes inverted: the same
// size, other bytes.
void Overwrite(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  const auto size = static_cast<std::streamoff>(fs::file_size(path));
  std::vector<char> bytes(static_cast<std::size_t>(size / 2));
  file.seekg(size / 4);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  for (char& b : bytes) b = static_cast<char>(~b);
  file.seekp(size / 4);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void EmptyFolder(const std::string& folder, std::string* first = nullptr) {
  if (first) {
    const std::vector<std::string> files = SortedFiles(fs::path(folder).parent_path().string());
    *first = files.empty() ? std::string() : files.front();
  }
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) fs::remove_all(entry.path(), ignored);
}

// The real burner, with the fault done to what it is given on the burn it
// hits, and a blank disc put in at each eject.
class TFaultyBurner : public TComObject<TFaultyBurner, IBurner> {
public:
  TFaultyBurner(TComPtr<IBurner> real, TFaultPlan& plan) : real_(std::move(real)), plan_(plan) {}
  HRESULT GetName(WideString* name) noexcept override { return real_->GetName(name); }
  HRESULT GetSupportedMedia(Cardinal* mask) noexcept override { return real_->GetSupportedMedia(mask); }
  HRESULT GetMediaType(Integer* type) noexcept override {
    // Asked first by Start's check of the first disc; then once per copy.
    const bool gone = plan_.fault == TFault::DriveGone && plan_.mediaAsks > 0 &&
                      static_cast<int>(plan_.sources.size()) == plan_.copy - 1;
    ++plan_.mediaAsks;
    return gone ? BURNER_E_DRIVEGONE : real_->GetMediaType(type);
  }
  HRESULT GetFreeSpace(Int64* bytes) noexcept override { return real_->GetFreeSpace(bytes); }
  HRESULT IsBlank(WordBool* blank) noexcept override { return real_->IsBlank(blank); }
  HRESULT Eject() noexcept override {
    const HRESULT hr = real_->Eject();
    std::error_code ignored;
    fs::remove(plan_.disc, ignored);
    // The copy before the one hit burned: what it was burned from is
    // damaged while the next disc is asked for.
    if (IsBetweenCopies(plan_.fault) && static_cast<int>(plan_.sources.size()) == plan_.copy - 1 &&
        !plan_.sources.empty()) {
      const std::string source = plan_.sources.back();
      const std::string titles = (fs::path(source) / "VIDEO_TS").string();
      const bool image = fs::is_regular_file(source, ignored);
      if (plan_.fault == TFault::CutBetween) fs::resize_file(titles + "/VTS_01_1.VOB", 0, ignored);
      if (plan_.fault == TFault::EmptiedBetween) EmptyFolder(titles, &plan_.firstFile);
      if (plan_.fault == TFault::OverwrittenBetween) Overwrite(image ? source : titles + "/VTS_01_1.VOB");
      if (plan_.fault == TFault::LinkedBetween) MoveAndLink(titles + "/VTS_01_1.VOB", plan_.elsewhere);
      if (plan_.fault == TFault::FolderLinkedBetween) MoveAndLink(titles, plan_.elsewhere);
      if (plan_.fault == TFault::AddedBetween) std::ofstream(titles + "/notes.txt") << "a file of the user's";
    }
    return hr;
  }
  HRESULT SetVolumeLabel(const WideString& label) noexcept override { return real_->SetVolumeLabel(label); }
  HRESULT SetProgressSink(IBurnProgressSink* sink, Integer r) noexcept override {
    return real_->SetProgressSink(sink, r);
  }
  HRESULT SetEraseSink(IBurnEraseSink* sink, Integer r) noexcept override { return real_->SetEraseSink(sink, r); }
  HRESULT BurnFolder(const WideString& folder) noexcept override {
    plan_.burning.Pass();
    const std::string path = UTF8Encode(folder);
    if (Hit(path)) {
      const std::string titles = (fs::path(path) / "VIDEO_TS").string();
      if (plan_.fault == TFault::ToolCannotMeasure) EmptyFolder(titles, &plan_.firstFile);
      if (plan_.fault == TFault::FileCut) std::ofstream(plan_.cutOrder) << titles << "/VTS_01_1.VOB";
      if (plan_.fault == TFault::ToolFails) std::ofstream(plan_.cutOrder) << titles << "/VIDEO_TS.IFO";
      if (plan_.fault == TFault::LinkedWhileBurned) MoveAndLink(titles + "/VTS_01_1.VOB", plan_.elsewhere);
    }
    return real_->BurnFolder(folder);
  }
  HRESULT BurnImage(const WideString& image) noexcept override {
    const std::string path = UTF8Encode(image);
    if (Hit(path) && plan_.fault == TFault::ImageCut) {
      std::error_code ignored;
      fs::resize_file(path, fs::file_size(path, ignored) / 2, ignored);
    }
    return real_->BurnImage(image);
  }
  HRESULT GetFailedFile(WideString* path) noexcept override { return real_->GetFailedFile(path); }

private:
  bool Hit(const std::string& source) {
    plan_.sources.push_back(source);
    return static_cast<int>(plan_.sources.size()) == plan_.copy;
  }
  TComPtr<IBurner> real_;
  TFaultPlan& plan_;
};

// A list of one: its count, and its one item handed out at index 0.
HRESULT One(Integer* count) {
  *count = 1;
  return S_OK;
}

template <class T>
HRESULT Only(const TComPtr<T>& item, Integer index, T** out) {
  if (index != 0) return E_INVALIDARG;
  TComPtr<T> copy = item;
  *out = copy.Detach();
  return S_OK;
}

class TFaultyEngine : public TComObject<TFaultyEngine, IBurnEngine> {
public:
  explicit TFaultyEngine(TComPtr<IBurner> burner) : burner_(std::move(burner)) {}
  HRESULT GetName(WideString* name) noexcept override {
    *name = u"libburn";
    return S_OK;
  }
  HRESULT GetBurnerCount(Integer* count) noexcept override { return One(count); }
  HRESULT GetBurner(Integer index, IBurner** burner) noexcept override { return Only(burner_, index, burner); }

private:
  TComPtr<IBurner> burner_;
};

// The burner component's manager with its one engine showing the drive
// over the disc file alone, and its image maker with the fault.
class TFaultyEngines : public TComObject<TFaultyEngines, IBurnEngineManager, IIsoMaker> {
public:
  TFaultyEngines(TComPtr<IBurnEngineManager> real, TComPtr<IBurner> burner, TFaultPlan& plan)
      : real_(std::move(real)), engine_(new TFaultyEngine(TComPtr<IBurner>(new TFaultyBurner(burner, plan)))),
        plan_(plan) {}
  HRESULT Initialize() noexcept override { return S_OK; }
  HRESULT GetEngineCount(Integer* count) noexcept override { return One(count); }
  HRESULT GetEngine(Integer index, IBurnEngine** engine) noexcept override { return Only(engine_, index, engine); }
  HRESULT MakeIsoImage(const WideString& folder, const WideString& image, const WideString& label,
                       IIsoProgressSink* sink) noexcept override {
    plan_.imaging.Pass();
    plan_.imagedFolder = UTF8Encode(folder);
    if (plan_.fault == TFault::ImageToolFails) EmptyFolder((fs::path(plan_.imagedFolder) / "VIDEO_TS").string());
    if (plan_.fault == TFault::LinkedBeforeImage)
      MoveAndLink((fs::path(plan_.imagedFolder) / "VIDEO_TS" / "VTS_01_1.VOB").string(), plan_.elsewhere);
    const HRESULT hr = real_.As<IIsoMaker>()->MakeIsoImage(folder, image, label, sink);
    plan_.imageEnded = true;
    return hr;
  }
  HRESULT GetLeftOutFile(WideString* path) noexcept override { return real_.As<IIsoMaker>()->GetLeftOutFile(path); }

private:
  TComPtr<IBurnEngineManager> real_;
  TComPtr<IBurnEngine> engine_;
  TFaultPlan& plan_;
};

// The real DVD author, its writing held at a gate; after it wrote, what
// the test does to the folder (when given).
class TGatedAuthor : public TComObject<TGatedAuthor, IDVDAuthor> {
public:
  TGatedAuthor(TComPtr<IDVDAuthor> real, TGate& gate, std::function<void(const std::string&)> after = nullptr)
      : real_(std::move(real)), gate_(gate), after_(std::move(after)) {}
  HRESULT GetVideoSettings(IDVDAuthorVideo** video) noexcept override { return real_->GetVideoSettings(video); }
  HRESULT GetAudioSettings(IDVDAuthorAudio** audio) noexcept override { return real_->GetAudioSettings(audio); }
  HRESULT SetLoop(WordBool on) noexcept override { return real_->SetLoop(on); }
  HRESULT AddMenu(const WideString& movie, IDVDAuthorMenu** menu) noexcept override {
    return real_->AddMenu(movie, menu);
  }
  HRESULT AddTitle(const WideString& movie) noexcept override { return real_->AddTitle(movie); }
  HRESULT SetProgressSink(IDVDAuthorProgress* sink) noexcept override { return real_->SetProgressSink(sink); }
  HRESULT Build(const WideString& folder) noexcept override {
    gate_.Pass();
    const HRESULT hr = real_->Build(folder);
    if (SUCCEEDED(hr) && after_) after_(UTF8Encode(WideExcludeTrailingBackslash(folder)));
    return hr;
  }
  HRESULT GetErrorText(WideString* text) noexcept override { return real_->GetErrorText(text); }

private:
  TComPtr<IDVDAuthor> real_;
  TGate& gate_;
  std::function<void(const std::string&)> after_;
};

struct TBurnCase {
  const char* name;
  TSource source;
  TFault fault;
  int copies;
  int failing;      // the copy that fails
  bool makeFolder;  // the DVD folder asked for besides
};

std::mutex gLogLock;
std::vector<std::string>* gLog = nullptr;

void CollectLog(void*, const char16_t* text) {
  std::lock_guard<std::mutex> guard(gLogLock);
  if (gLog) gLog->push_back(UTF8Encode(UnicodeString(text)));
}

class BurnRunTest : public CreateStageTest {
protected:
  static void SetUpTestSuite() {
    // The drive over the disc file is given to the component before its
    // manager scans; one for the whole run of the suite.
    discFolder = new testsupport::TTempFolder("lumivo-burnfail");
    disc = discFolder->Sub("disc.img");
    module = dlopen((UTF8Encode(ComMgrProgramFolder()) + "/TaviBurn.so").c_str(), RTLD_NOW);
    if (!module) return;
    if (auto add = reinterpret_cast<TTaviBurnAddDriveProc>(dlsym(module, TaviBurnAddDriveExportName)))
      add(("stdio:" + disc).c_str());
  }
  static void TearDownTestSuite() {
    if (module) dlclose(module);
    module = nullptr;
    delete discFolder;
    discFolder = nullptr;
  }

  void SetUp() override {
    CreateStageTest::SetUp();
    fs::create_directories(work);
    hooks = std::make_unique<TBuildRunHooks>(UTF8ToString(work));
    // The image tool as it is, except that it cuts the file it is told to
    // as it starts writing (after the burner measured the folder).
    const std::string tools = folder.Sub("tools");
    fs::create_directories(tools);
    plan.cutOrder = tools + "/cut";
    plan.elsewhere = folder.Sub("elsewhere");
    const std::string tool = tools + "/genisoimage";
    plan.fullOrder = tools + "/full";
    std::ofstream(tool) << "#!/bin/sh\n"
                        << "case \" $* \" in *\" -o \"*) if [ -f '" << plan.fullOrder
                        << "' ]; then echo 'genisoimage: No space left on device' >&2; exit 1; fi ;; esac\n"
                        << "case \" $* \" in *\" -print-size \"*) ;; *) if [ -f '" << plan.cutOrder
                        << "' ]; then : > \"$(cat '" << plan.cutOrder << "')\"; rm -f '" << plan.cutOrder
                        << "'; fi ;; esac\n"
                        << "exec '" << FindProgram("genisoimage") << "' \"$@\"\n";
    fs::permissions(tool, fs::perms::owner_all);
    const char* old = std::getenv("PATH");
    path = std::make_unique<testsupport::TEnvGuard>("PATH", tools + ":" + (old ? old : "/usr/bin:/bin"));
    plan.disc = disc;
    std::error_code ignored;
    fs::remove(disc, ignored);
  }
  void TearDown() override {
    SetBuildComponents({});
    hooks.reset();
    path.reset();
    CreateStageTest::TearDown();
  }

  // The real manager, its drive over the disc file.
  TComPtr<IBurner> DiscBurner(TComPtr<IBurnEngineManager>& manager) {
    if (!CreateComObjectFromDll(CLSID_BurnEngineManager, u"TaviBurn.so", manager) || !manager ||
        FAILED(manager->Initialize()))
      return nullptr;
    TComPtr<IBurnEngine> engine;
    Integer count = 0;
    if (FAILED(manager->GetEngine(0, engine.Put())) || FAILED(engine->GetBurnerCount(&count))) return nullptr;
    for (Integer i = 0; i < count; ++i) {
      TComPtr<IBurner> burner;
      WideString name;
      if (SUCCEEDED(engine->GetBurner(i, burner.Put())) && SUCCEEDED(burner->GetName(&name)) &&
          UTF8Encode(name) == "stdio:" + disc)
        return burner;
    }
    return nullptr;
  }

  // The DVD target set as the user sets it on the drive over the disc file
  // (the menu off, quicker; the folder and the image as the case asks,
  // burning the copies asked for unless burn is false), then Start pressed;
  // the log kept in log when given. False (a failure added) when the drive
  // or the burning cannot be set.
  bool StartBuild(const TBurnCase& c, bool burn = true, std::vector<std::string>* log = nullptr) {
    if (!module) {
      ADD_FAILURE() << dlerror();
      return false;
    }
    EnteredStage({}, 1);
    TComPtr<IBurnEngineManager> real;
    TComPtr<IBurner> burner = DiscBurner(real);
    if (!burner) {
      ADD_FAILURE() << "the drive over " << disc;
      return false;
    }
    WideString name;
    burner->GetName(&name);
    driveName = name;
    plan.fault = c.fault;
    plan.copy = c.failing;
    stage->SetBurnEngines(TComPtr<IBurnEngineManager>(new TFaultyEngines(real, burner, plan)));
    stage->FillBurnEngines();
    stage->UpdateBurnControls();
    fs::create_directories(out);
    stage->btnToDVD->Click();
    Pump();
    if (!stage->cbDisableMenu->Checked()) stage->cbDisableMenu->Click();
    stage->beDVDPath->SetText(UTF8ToString(out));
    stage->beIsoPath->SetText(UTF8ToString(out + "/"));
    if (stage->cbGenDVDFiles->Checked() != c.makeFolder) stage->cbGenDVDFiles->Click();
    const bool imaging = c.source == TSource::Image;
    if (stage->cbGenIso->Checked() != imaging) stage->cbGenIso->Click();
    if (stage->cbBurnSetting->Checked() != burn) stage->cbBurnSetting->Click();
    if (burn) stage->cbxCopyCount->SetItemIndex(c.copies - 1);
    Pump();
    if (stage->cbBurnSetting->Checked() != burn) {
      ADD_FAILURE() << "the burning cannot be set";
      return false;
    }
    if (log) {
      std::lock_guard<std::mutex> guard(gLogLock);
      gLog = log;
    }
    logSinkSet = log && SetNvLogSink(&CollectLog, nullptr);
    TRoomAtTheStart room;
    stage->SetStartFileSystem(&room);
    stage->btnStart->Click();
    Pump();
    stage->SetStartFileSystem(nullptr);
    if (log) {
      SetNvLogSink(nullptr, nullptr);
      std::lock_guard<std::mutex> guard(gLogLock);
      gLog = nullptr;
    }
    return true;
  }

  // The DVD folder the build made: the one imaged, or the one burned, or
  // the one authored (when the author is followed).
  UnicodeString MadeFolder(bool imaging) const {
    const std::string dvd = imaging                ? plan.imagedFolder
                            : !plan.sources.empty() ? plan.sources.front()
                                                    : authored;
    return WideExcludeTrailingBackslash(UTF8ToString(dvd));
  }

  // The real DVD author, followed: after it wrote, after is done to the
  // folder (and the folder kept in authored).
  void FollowAuthor(std::function<void(const std::string&)> after) {
    TBuildComponents components;
    components.CreateDVDAuthor = [this, after]() -> TComPtr<IDVDAuthor> {
      TComPtr<IDVDAuthor> real;
      if (!CreateComObjectFromDll(CLSID_DVDAuthor, COMSupportModuleName, real) || !real) return nullptr;
      return TComPtr<IDVDAuthor>(new TGatedAuthor(real, ungated, [this, after](const std::string& folder) {
        authored = folder;
        if (after) after(folder);
      }));
    };
    SetBuildComponents(components);
  }

  static inline testsupport::TTempFolder* discFolder = nullptr;
  static inline std::string disc;
  static inline void* module = nullptr;
  const std::string work = folder.Sub("work");
  const std::string out = folder.Sub("out");
  std::unique_ptr<TBuildRunHooks> hooks;
  std::unique_ptr<testsupport::TEnvGuard> path;
  TFaultPlan plan;
  UnicodeString driveName;
  bool logSinkSet = false;
  TGate ungated;         // never armed
  std::string authored;  // the folder the followed author wrote
};

// A name in the DVD folder that is no UTF-8 (put there as the author
// finishes, before the copies' record is taken) is recorded as the file
// system gives it: told as a name a disc cannot hold, the file named,
// rather than every file called changed; nothing is burned.
TEST_F(BurnRunTest, ANameThatIsNoUTF8IsNamed) {
  const std::string odd = "/VIDEO_TS/notes-\xff\xfe.txt";
  FollowAuthor([&](const std::string& folder) { std::ofstream(folder + odd) << "a file of the user's"; });
  ASSERT_TRUE(StartBuild({"", TSource::Folder, TFault::None, 2, 0, true}));
  ASSERT_EQ(hooks->prompts.size(), 1u) << hooks->prompts.back();
  const UnicodeString dvdFolder = UTF8ToString(authored);
  EXPECT_EQ(hooks->prompts[0],
            N(FailureText(Format(GetLangString(u"INF_CopyBurnError"), {1, 2}),
                          MadeChangedSentence(TBurnSource::DVDFolder, dvdFolder,
                                              {TMadeChange::BadName, UTF8ToString(authored + odd)}),
                          UnicodeString())));
  EXPECT_TRUE(plan.sources.empty());
}

// The folder chosen on the video file page is the DVD page's too (they
// share it): shown in the DVD folder field, also after the stage is left
// and entered again, and the DVD is made there.
TEST_F(BurnRunTest, TheFolderChosenForVideosIsTheDVDs) {
  EnteredStage({}, 1);
  ChooseProfile(u".mp4", UTF8ToString(out));
  const std::string chosen = folder.Sub("chosen");
  fs::create_directories(chosen);
  const TBrowseForFolderProc browse =
      SetBrowseForFolderProc([&](const UnicodeString&, const UnicodeString&, UnicodeString& answer) {
        answer = UTF8ToString(chosen);
        return true;
      });
  TCreateVideo* video = stage->VideoFrame();
  ASSERT_NE(video, nullptr);
  video->edtOutPut->OnButtonClick(video->edtOutPut);
  SetBrowseForFolderProc(browse);
  stage->LeaveCreateModule();
  stage->EnterCreateModule();
  stage->btnToDVD->Click();
  Pump();
  EXPECT_EQ(N(WideExcludeTrailingBackslash(stage->beDVDPath->Text())), chosen);
  stage->LeaveCreateModule();
  stage->EnterCreateModule();
  Pump();
  EXPECT_EQ(N(WideExcludeTrailingBackslash(stage->beDVDPath->Text())), chosen);
  // The DVD folder alone.
  if (!stage->cbDisableMenu->Checked()) stage->cbDisableMenu->Click();
  if (!stage->cbGenDVDFiles->Checked()) stage->cbGenDVDFiles->Click();
  if (stage->cbGenIso->Checked()) stage->cbGenIso->Click();
  if (stage->cbBurnSetting->Checked()) stage->cbBurnSetting->Click();
  TRoomAtTheStart room;
  stage->SetStartFileSystem(&room);
  stage->btnStart->Click();
  Pump();
  stage->SetStartFileSystem(nullptr);
  ASSERT_EQ(hooks->prompts.size(), 1u) << hooks->prompts.back();
  EXPECT_EQ(hooks->prompts[0], N(GetLangString(u"INF_DVDAuthorFinish")));
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(chosen))
    if (fs::is_regular_file(entry.path() / "VIDEO_TS" / "VIDEO_TS.IFO")) made.push_back(entry.path().string());
  EXPECT_EQ(made.size(), 1u) << "the DVD folder is made in the folder chosen";
}

class TheCheckBeforeEachCopy : public BurnRunTest, public ::testing::WithParamInterface<TSource> {};

// The files of what the copies are burned from are read before each copy
// (recorded, then checked): the status line says so, with how far, on the
// whole width the step counter leaves.
TEST_P(TheCheckBeforeEachCopy, IsShownWithItsProgress) {
  TGate authoring;
  authoring.armed = true;
  std::vector<std::string> statuses;
  bool wide = true;
  TBuildComponents components;
  components.CreateDVDAuthor = [&]() -> TComPtr<IDVDAuthor> {
    TComPtr<IDVDAuthor> real;
    if (!CreateComObjectFromDll(CLSID_DVDAuthor, COMSupportModuleName, real) || !real) return nullptr;
    return TComPtr<IDVDAuthor>(new TGatedAuthor(real, authoring));
  };
  SetBuildComponents(components);
  // The build window followed from the authoring on (held there until it is).
  Application->OnIdle = [&](TObject*, bool&) {
    TConvertorForm* build = ActiveConvertor();
    if (!build || !authoring.reached || build->OnStatus) return;
    build->OnStatus = [&, build](const UnicodeString& text) {
      statuses.push_back(N(text));
      if (text.find(u"Checking") != UnicodeString::npos)
        wide = wide && build->lblStatus->Left() + build->lblStatus->Width() ==
                           build->lblConvertStep->Left() + build->lblConvertStep->Width();
    };
    authoring.Open();
  };
  ASSERT_TRUE(StartBuild({"", GetParam(), TFault::None, 2, 0, true}));
  Application->OnIdle = nullptr;
  ASSERT_EQ(hooks->prompts.size(), 1u) << hooks->prompts.back();
  EXPECT_EQ(hooks->prompts[0], N(Format(GetLangString(u"INF_CopiesBurnFinish"), {2})));
  const auto status = [](const UnicodeString& text) { return N(Format(u"Status: %s", {text})); };
  const auto checking = [&](int copy, int percent) {
    return status(Format(GetLangString(u"INF_CheckingCopy"), {copy, 2, percent}));
  };
  const auto at = [&](const std::string& text) {
    return std::find(statuses.begin(), statuses.end(), text) - statuses.begin();
  };
  const std::string burning = status(GetLangString(u"INF_Burn"));
  // Each copy: its check from 0 to 100, then its burning.
  for (int copy : {1, 2}) {
    SCOPED_TRACE(copy);
    const auto from = at(checking(copy, 0)), to = at(checking(copy, 100));
    ASSERT_LT(to, static_cast<std::ptrdiff_t>(statuses.size()));
    EXPECT_LT(from, to);
    ASSERT_LT(to + 1, static_cast<std::ptrdiff_t>(statuses.size()));
    EXPECT_EQ(statuses[to + 1], burning) << "the copy is burned after its check";
  }
  EXPECT_TRUE(wide) << "the check's status is cut off at the step counter";
}

INSTANTIATE_TEST_SUITE_P(Sources, TheCheckBeforeEachCopy, ::testing::Values(TSource::Folder, TSource::Image),
                         [](const ::testing::TestParamInfo<TSource>& info) {
                           return std::string(info.param == TSource::Folder ? "FromTheFolder" : "FromTheImage");
                         });

class BurnFailureTest : public BurnRunTest, public ::testing::WithParamInterface<TBurnCase> {};

TEST_P(BurnFailureTest, SaysWhichCopyFailedWhyAndWhatWasMade) {
  const TBurnCase& c = GetParam();
  if (c.fault == TFault::LinkedBeforeRecord)
    FollowAuthor([&](const std::string& folder) { MoveAndLink(folder + "/VIDEO_TS/VTS_01_1.VOB", plan.elsewhere); });
  std::vector<std::string> log;
  ASSERT_TRUE(StartBuild(c, true, &log));
  const bool imaging = c.source == TSource::Image;
  const bool sinkSet = logSinkSet;

  ASSERT_EQ(hooks->prompts.size(), 1u) << (hooks->prompts.empty() ? "" : hooks->prompts.back());
  const std::string told = hooks->prompts[0];
  const UnicodeString dvdFolder = MadeFolder(imaging);
  ASSERT_FALSE(dvdFolder.empty());
  // What the disc is burned from: the image, the user's DVD folder, or the
  // working copy in the working folder when neither was asked for.
  const TBurnSource kind = imaging ? TBurnSource::Image : c.makeFolder ? TBurnSource::DVDFolder
                                                                      : TBurnSource::WorkingCopy;
  const auto unreadableFile = [&](const UnicodeString& file) {
    return kind == TBurnSource::DVDFolder ? Format(GetLangString(u"INF_BurnFileUnreadable"), {dvdFolder, file})
                                          : Format(GetLangString(u"INF_BurnWorkFileUnreadable"), {file});
  };

  // A sentence about a file of the user's DVD folder, or of the working copy.
  const auto inFolder = [&](const char16_t* own, const char16_t* work, const UnicodeString& file) {
    return c.makeFolder ? Format(GetLangString(own), {dvdFolder, file}) : Format(GetLangString(work), {file});
  };
  UnicodeString heading = c.copies > 1 ? Format(GetLangString(u"INF_CopyBurnError"), {c.failing, c.copies})
                                       : GetLangString(u"INF_BurnError");
  UnicodeString why;
  bool folderSpoiled = false, imageSpoiled = false, imageMade = imaging;
  const UnicodeString title = dvdFolder + u"/VIDEO_TS/VTS_01_1.VOB";
  switch (c.fault) {
    case TFault::ToolCannotMeasure:
      // The emptied folder is what failed: its first file named, and the
      // folder not told as kept.
      why = unreadableFile(UTF8ToString(plan.firstFile));
      folderSpoiled = true;
      break;
    case TFault::FileCut:
      why = unreadableFile(title);
      folderSpoiled = true;
      break;
    case TFault::ToolFails:
      why = unreadableFile(dvdFolder + u"/VIDEO_TS/VIDEO_TS.IFO");
      folderSpoiled = true;
      break;
    case TFault::CutBetween:
    case TFault::OverwrittenBetween:
    case TFault::EmptiedBetween: {
      // Found before the copy is burned: the file changed since it was made.
      const UnicodeString source = imaging ? UTF8ToString(plan.sources.front()) : dvdFolder;
      const UnicodeString changed = imaging                               ? source
                                    : c.fault == TFault::EmptiedBetween ? UTF8ToString(plan.firstFile)
                                                                        : title;
      why = MadeChangedSentence(kind, source, {TMadeChange::Changed, changed});
      (imaging ? imageSpoiled : folderSpoiled) = true;
      break;
    }
    case TFault::LinkedBetween:
    case TFault::LinkedWhileBurned:
    case TFault::LinkedBeforeRecord:
      // A link is not in the disc, whatever it leads to: the file named as
      // replaced by one, before or while the copy is burned.
      why = inFolder(u"INF_MadeFileLinked", u"INF_WorkCopyFileLinked", title);
      folderSpoiled = true;
      break;
    case TFault::FolderLinkedBetween:
      why = inFolder(u"INF_MadeFileLinked", u"INF_WorkCopyFileLinked", dvdFolder + u"/VIDEO_TS");
      folderSpoiled = true;
      break;
    case TFault::AddedBetween:
      why = inFolder(u"INF_MadeFileAdded", u"INF_WorkCopyFileAdded", dvdFolder + u"/VIDEO_TS/notes.txt");
      folderSpoiled = true;
      break;
    case TFault::LinkedBeforeImage:
      // The image would not hold the file: not made, the file named.
      heading = GetLangString(u"INF_MakeISOError");
      why = inFolder(u"INF_MadeFileLinked", u"INF_WorkCopyFileLinked", title);
      imageMade = false;
      folderSpoiled = true;
      break;
    case TFault::None:
    case TFault::DriveGone: FAIL() << "not a failure of the burn"; break;
    case TFault::ImageToolFails:
      heading = GetLangString(u"INF_MakeISOError");
      why = CauseInLogSentence();
      imageMade = false;
      folderSpoiled = true;  // emptied: not told as kept
      break;
    case TFault::ImageCut:
      ASSERT_FALSE(plan.sources.empty());
      why = Format(GetLangString(u"INF_BurnImageUnreadable"), {UTF8ToString(plan.sources.front())});
      imageSpoiled = true;
      break;
  }
  const UnicodeString kept = KeptText(c.makeFolder && !folderSpoiled ? dvdFolder : UnicodeString(),
                                      imageMade && !imageSpoiled ? UTF8ToString(plan.sources.front()) : UnicodeString(),
                                      c.failing - 1, c.copies);
  EXPECT_EQ(told, N(FailureText(heading, why, kept)));
  for (const char16_t* success : {u"INF_BurnFinish", u"INF_DVDAuthorFinish", u"INF_CreateImageFinish"})
    EXPECT_EQ(told.find(N(GetLangString(success))), std::string::npos) << N(success);
  EXPECT_EQ(told.find("successfully"), std::string::npos);
  if (!boxes.empty()) ADD_FAILURE() << "a box besides the build's: " << N(boxes.front().Text);
  // The copies before the failing one were burned: one burn each, and the
  // failing one tried unless what it was to be burned from had changed.
  if (IsBetweenCopies(c.fault) || c.fault == TFault::LinkedBeforeRecord) {
    EXPECT_EQ(static_cast<int>(plan.sources.size()), c.failing - 1);
  } else if (c.fault != TFault::ImageToolFails && c.fault != TFault::LinkedBeforeImage) {
    EXPECT_EQ(static_cast<int>(plan.sources.size()), c.failing);
  }
  if (c.fault == TFault::ToolCannotMeasure || c.fault == TFault::ImageToolFails) {
    ASSERT_TRUE(sinkSet);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.find("VIDEO_TS has invalid contents") != std::string::npos;
    })) << "the image tool's own words are in the log";
  }
}

const TBurnCase kBurnCases[] = {
    {"FolderCannotBeMeasuredCopy1", TSource::Folder, TFault::ToolCannotMeasure, 1, 1, false},
    {"FolderCannotBeMeasuredCopy2", TSource::Folder, TFault::ToolCannotMeasure, 2, 2, true},
    {"FileCutWhileBurnedCopy1", TSource::Folder, TFault::FileCut, 1, 1, true},
    {"FileCutWhileBurnedCopy1Of2", TSource::Folder, TFault::FileCut, 2, 1, false},
    {"FileCutWhileBurnedCopy2", TSource::Folder, TFault::FileCut, 2, 2, true},
    {"ToolFailsWhileBurningCopy1", TSource::Folder, TFault::ToolFails, 1, 1, false},
    {"ToolFailsWhileBurningCopy2", TSource::Folder, TFault::ToolFails, 2, 2, false},
    {"ImageCannotBeMadeBesideTheFolder", TSource::Image, TFault::ImageToolFails, 1, 1, true},
    {"ImageCannotBeMadeAlone", TSource::Image, TFault::ImageToolFails, 2, 1, false},
    {"ImageCutBeforeCopy1", TSource::Image, TFault::ImageCut, 1, 1, true},
    {"ImageCutBeforeCopy2", TSource::Image, TFault::ImageCut, 2, 2, true},
    {"WorkingCopyFileCutWhileCopy2IsBurned", TSource::Folder, TFault::FileCut, 2, 2, false},
    {"FileCutBetweenCopies", TSource::Folder, TFault::CutBetween, 2, 2, true},
    {"FileOverwrittenBetweenCopies", TSource::Folder, TFault::OverwrittenBetween, 2, 2, true},
    {"FolderEmptiedBetweenCopies", TSource::Folder, TFault::EmptiedBetween, 2, 2, true},
    {"WorkingCopyCutBetweenCopies", TSource::Folder, TFault::CutBetween, 2, 2, false},
    {"WorkingCopyOverwrittenBetweenCopies", TSource::Folder, TFault::OverwrittenBetween, 3, 2, false},
    {"ImageOverwrittenBetweenCopies", TSource::Image, TFault::OverwrittenBetween, 2, 2, true},
    {"ImageAloneOverwrittenBetweenCopies", TSource::Image, TFault::OverwrittenBetween, 2, 2, false},
    {"FileLinkedBetweenCopies", TSource::Folder, TFault::LinkedBetween, 2, 2, true},
    {"WorkingCopyFileLinkedBetweenCopies", TSource::Folder, TFault::LinkedBetween, 2, 2, false},
    {"TitlesFolderLinkedBetweenCopies", TSource::Folder, TFault::FolderLinkedBetween, 2, 2, true},
    {"FileAddedBetweenCopies", TSource::Folder, TFault::AddedBetween, 2, 2, true},
    {"WorkingCopyFileAddedBetweenCopies", TSource::Folder, TFault::AddedBetween, 2, 2, false},
    {"FileLinkedAsCopy1IsBurned", TSource::Folder, TFault::LinkedWhileBurned, 1, 1, true},
    {"FileLinkedAsCopy2IsBurned", TSource::Folder, TFault::LinkedWhileBurned, 2, 2, false},
    {"FileLinkedBeforeTheImage", TSource::Image, TFault::LinkedBeforeImage, 2, 1, true},
    {"FileLinkedBeforeTheRecord", TSource::Folder, TFault::LinkedBeforeRecord, 2, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Burns, BurnFailureTest, ::testing::ValuesIn(kBurnCases),
                         [](const ::testing::TestParamInfo<TBurnCase>& info) { return std::string(info.param.name); });

// ---- How a build ends when the user closes its dialog, or cancels a disc ------------------

// A prompt as the build asked it.
struct TAsked {
  std::string text;
  TBuildPrompt kind;
  TForm* owner = nullptr;
};

class BuildEndTest : public BurnRunTest {
protected:
  void TearDown() override {
    Application->OnIdle = nullptr;
    SetBuildComponents({});
    BurnRunTest::TearDown();
  }
  // Every prompt kept; a question answered with answer, Retry/Cancel with
  // Cancel, a message with OK; onAsked sees each first.
  void Answer(int answer, std::function<void(const UnicodeString&, TBuildPrompt)> onAsked = nullptr) {
    SetBuildPromptProc([this, answer, onAsked](TForm* owner, const UnicodeString& text, TBuildPrompt kind) {
      asked.push_back({N(text), kind, owner});
      if (onAsked) onAsked(text, kind);
      if (kind == TBuildPrompt::YesNo) return answer;
      return int(kind == TBuildPrompt::RetryCancel ? mrCancel : mrOk);
    });
  }
  // After × in the image step: Yes closes with no disc burned and nothing
  // more said; No burns both copies and tells it.
  void ExpectTheAnswerDecided(bool close) {
    if (close) {
      EXPECT_EQ(asked.size(), 1u) << asked.back().text;
      EXPECT_TRUE(plan.sources.empty()) << "no disc is burned";
    } else {
      ASSERT_EQ(asked.size(), 2u);
      EXPECT_EQ(asked[1].text, N(Format(GetLangString(u"INF_CopiesBurnFinish"), {2})));
      EXPECT_EQ(plan.sources.size(), 2u);
    }
  }
  // × pressed on the build dialog once the gate is reached in the phase.
  void CloseAt(TGate& gate, TBuildPhase phase) {
    Application->OnIdle = [this, &gate, phase](TObject*, bool&) {
      TConvertorForm* build = ActiveConvertor();
      if (!build || !build->Visible()) return;
      if (!closed && gate.reached && build->Phase() == phase) {
        closed = true;
        PostMessage(build->Handle(), WM_CLOSE, 0, 0);
      } else if (closed && !build->WorkerActive() && !stayedOpen) {
        // The run ended and the dialog is still there: noted, and × again.
        stayedOpen = true;
        PostMessage(build->Handle(), WM_CLOSE, 0, 0);
      }
    };
  }
  // The disc image the build made in the output folder ("" when none).
  std::string ImageMade() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(out, ignored))
      if (entry.path().extension() == ".iso") return entry.path().string();
    return std::string();
  }

  // The DVD folder the build made in the output folder ("" when none).
  UnicodeString FolderMade() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(out, ignored))
      if (entry.is_directory(ignored)) return UTF8ToString(entry.path().string());
    return UnicodeString();
  }

  std::vector<TAsked> asked;
  bool closed = false, stayedOpen = false;
  TGate authoring;  // the DVD author's writing, when it is gated
};

struct TUnstoppableCase {
  const char* name;
  TBuildPhase phase;  // Authoring or Burning
};

class BuildClosedInAnUnstoppableStep : public BuildEndTest, public ::testing::WithParamInterface<TUnstoppableCase> {};

// × while the DVD folder is authored or a disc is burned: the step cannot
// be interrupted, said; the step ends while that is on the screen, and its
// own message comes on top. Once both are answered the dialog closes: the
// build has ended, nothing is left to wait for.
TEST_P(BuildClosedInAnUnstoppableStep, ClosesOnceTheRunEndedBehindTheHint) {
  const TUnstoppableCase& c = GetParam();
  const bool burning = c.phase == TBuildPhase::Burning;
  TGate& gate = burning ? plan.burning : authoring;
  gate.armed = true;
  if (!burning) {
    TBuildComponents components;
    components.CreateDVDAuthor = [this]() -> TComPtr<IDVDAuthor> {
      TComPtr<IDVDAuthor> real;
      if (!CreateComObjectFromDll(CLSID_DVDAuthor, COMSupportModuleName, real) || !real) return nullptr;
      return TComPtr<IDVDAuthor>(new TGatedAuthor(real, authoring));
    };
    SetBuildComponents(components);
  }
  Answer(mrYes, [&](const UnicodeString& text, TBuildPrompt) {
    if (text != GetLangString(u"INF_BurningHint")) return;
    // The step ends while the hint is up.
    gate.Open();
    TConvertorForm* build = ActiveConvertor();
    while (build && build->WorkerActive()) {
      Application->ProcessMessages();
      CheckSynchronize(10);
    }
  });
  CloseAt(gate, c.phase);
  ASSERT_TRUE(StartBuild({"", TSource::Folder, TFault::None, 1, 0, true}, burning));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(stayedOpen) << "the dialog stayed open after the build ended";
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, N(GetLangString(u"INF_BurningHint")));
  EXPECT_EQ(asked[1].text, N(GetLangString(burning ? u"INF_BurnFinish" : u"INF_DVDAuthorFinish")));
  EXPECT_EQ(asked[1].kind, TBuildPrompt::Success);
}

const TUnstoppableCase kUnstoppableCases[] = {
    {"Authoring", TBuildPhase::Authoring},
    {"Burning", TBuildPhase::Burning},
};

INSTANTIATE_TEST_SUITE_P(Steps, BuildClosedInAnUnstoppableStep, ::testing::ValuesIn(kUnstoppableCases),
                         [](const ::testing::TestParamInfo<TUnstoppableCase>& info) {
                           return std::string(info.param.name);
                         });

class BuildClosedWhileTheImageIsMade : public BuildEndTest, public ::testing::WithParamInterface<bool> {};

// × while the image of a DVD to be burned (two copies) is made: the image
// maker cannot be stopped. The question says so, with what is kept and
// that no disc is burned. Yes: the dialog closes, the image is still made
// and kept with the DVD folder, and no disc is burned. No: the build goes
// on and burns the copies.
TEST_P(BuildClosedWhileTheImageIsMade, SaysWhatHappensAndWhatIsKept) {
  const bool close = GetParam();
  plan.imaging.armed = true;
  Answer(close ? mrYes : mrNo, [&](const UnicodeString&, TBuildPrompt kind) {
    if (kind == TBuildPrompt::YesNo && !close) plan.imaging.Open();
  });
  CloseAt(plan.imaging, TBuildPhase::Image);
  ASSERT_TRUE(StartBuild({"", TSource::Image, TFault::None, 2, 0, true}));
  ASSERT_TRUE(closed);
  const std::string image = ImageMade();
  ASSERT_FALSE(image.empty()) << "the image is made";
  EXPECT_GT(fs::file_size(image), 0u);
  const UnicodeString dvdFolder = MadeFolder(true);
  EXPECT_TRUE(fs::is_regular_file(UTF8Encode(dvdFolder) + "/VIDEO_TS/VIDEO_TS.IFO")) << "the DVD folder is kept";
  const UnicodeString question =
      GetLangString(u"INF_ImageStepHint") + u"\n\n" + Format(GetLangString(u"INF_DVDFolderKept"), {dvdFolder}) +
      u"\n" + Format(GetLangString(u"INF_ImageWillBeKept"), {UTF8ToString(image)}) + u"\n" +
      GetLangString(u"INF_NoDiscWillBeBurned") + u"\n\n" + GetLangString(u"INF_CloseAnyway");
  ASSERT_FALSE(asked.empty()) << "closed with no word";
  EXPECT_EQ(asked[0].text, N(question));
  EXPECT_EQ(asked[0].kind, TBuildPrompt::YesNo);
  ExpectTheAnswerDecided(close);
}

INSTANTIATE_TEST_SUITE_P(Answers, BuildClosedWhileTheImageIsMade, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Closed" : "KeptOpen");
                         });

class BuildClosedQuestionLeftOpen : public BuildEndTest, public ::testing::WithParamInterface<bool> {};

// × while the image is made, and the question left on the screen until
// the image is done: the run waits there. No disc is asked for or burned
// and nothing else is said under the question; the answer decides: Yes
// closes with the image kept and no disc, No burns the copies.
TEST_P(BuildClosedQuestionLeftOpen, TheRunWaitsForTheAnswer) {
  const bool close = GetParam();
  plan.imaging.armed = true;
  bool held = false;
  std::size_t burnedUnder = 0, askedUnder = 0;
  Answer(close ? mrYes : mrNo, [&](const UnicodeString&, TBuildPrompt kind) {
    if (kind != TBuildPrompt::YesNo) return;
    // The image is let go and made while the question is up; the worker
    // then either waits for the answer or goes on (the build ends).
    plan.imaging.Open();
    TConvertorForm* build = ActiveConvertor();
    while (build && build->WorkerActive() && !(plan.imageEnded && build->WorkerHeld())) {
      Application->ProcessMessages();
      CheckSynchronize(10);
    }
    held = build && build->WorkerHeld();
    burnedUnder = plan.sources.size();
    askedUnder = asked.size();
  });
  CloseAt(plan.imaging, TBuildPhase::Image);
  ASSERT_TRUE(StartBuild({"", TSource::Image, TFault::None, 2, 0, true}));
  ASSERT_TRUE(closed);
  EXPECT_TRUE(held) << "the run did not wait for the answer";
  EXPECT_EQ(burnedUnder, 0u) << "a disc was burned under the question";
  EXPECT_EQ(askedUnder, 1u) << "something was said under the question: " << asked.back().text;
  EXPECT_FALSE(ImageMade().empty()) << "the image is made";
  ExpectTheAnswerDecided(close);
}

INSTANTIATE_TEST_SUITE_P(Answers, BuildClosedQuestionLeftOpen, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Closed" : "KeptOpen");
                         });

// × while the image is made, Yes, and then the image's disk fills: the
// user was told the image would be kept, so its failure is told when it
// happens, by the main window (the build window is gone), with the DVD
// folder that is kept.
TEST_F(BuildEndTest, AnImageThatFailsAfterTheWindowClosedIsTold) {
  plan.imaging.armed = true;
  std::ofstream(plan.fullOrder) << "full";
  TForm* buildWindow = nullptr;
  Answer(mrYes, [&](const UnicodeString&, TBuildPrompt kind) {
    if (kind == TBuildPrompt::YesNo) buildWindow = ActiveConvertor();
  });
  CloseAt(plan.imaging, TBuildPhase::Image);
  ASSERT_TRUE(StartBuild({"", TSource::Image, TFault::None, 2, 0, true}));
  ASSERT_TRUE(closed);
  EXPECT_TRUE(ImageMade().empty()) << "no image is left";
  ASSERT_EQ(asked.size(), 2u) << "the image's failure is not told";
  EXPECT_EQ(asked[0].kind, TBuildPrompt::YesNo);
  const TAsked& told = asked[1];
  EXPECT_EQ(told.kind, TBuildPrompt::Error);
  EXPECT_NE(told.owner, buildWindow) << "told by the build window, which is gone";
  const std::string heading = N(GetLangString(u"INF_MakeISOError") + u"\n\n");
  EXPECT_EQ(told.text.rfind(heading, 0), 0u) << told.text;
  EXPECT_NE(told.text.find(out), std::string::npos) << "the image's folder is named: " << told.text;
  const std::string kept = N(KeptText(MadeFolder(true), UnicodeString(), 0, 2));
  EXPECT_EQ(told.text.substr(told.text.size() - std::min(told.text.size(), kept.size())), kept) << told.text;
  EXPECT_TRUE(plan.sources.empty()) << "no disc is burned";
}

class DiscCancelledTest : public BuildEndTest, public ::testing::WithParamInterface<TBurnCase> {};

// The drive cannot be had when a copy's disc is asked for, and the user
// cancels: what was made and kept is said (and the copies burned; with
// none, that no disc was burned).
TEST_P(DiscCancelledTest, SaysWhatWasMadeAndKept) {
  const TBurnCase& c = GetParam();
  Answer(mrYes);
  ASSERT_TRUE(StartBuild(c));
  const bool imaging = c.source == TSource::Image;
  ASSERT_EQ(asked.size(), 2u) << (asked.empty() ? "" : asked.back().text);
  EXPECT_EQ(asked[0].text, N(Format(GetLangString(u"INF_DriveNotReadyHint"), {driveName})));
  EXPECT_EQ(asked[0].kind, TBuildPrompt::RetryCancel);
  const UnicodeString kept = KeptText(c.makeFolder ? FolderMade() : UnicodeString(),
                                      imaging ? UTF8ToString(ImageMade()) : UnicodeString(), c.failing - 1, c.copies);
  EXPECT_EQ(asked[1].text, N(c.failing == 1 ? GetLangString(u"INF_NoDiscBurned") + u"\n\n" + kept : kept));
  EXPECT_EQ(asked[1].kind, TBuildPrompt::Information);
  EXPECT_EQ(static_cast<int>(plan.sources.size()), c.failing - 1);
}

const TBurnCase kCancelCases[] = {
    {"DriveGoneBeforeCopy1WithTheFolder", TSource::Folder, TFault::DriveGone, 1, 1, true},
    {"DriveGoneBeforeCopy1WithTheImage", TSource::Image, TFault::DriveGone, 2, 1, false},
    {"DriveGoneBeforeCopy2", TSource::Folder, TFault::DriveGone, 2, 2, true},
};

INSTANTIATE_TEST_SUITE_P(Drives, DiscCancelledTest, ::testing::ValuesIn(kCancelCases),
                         [](const ::testing::TestParamInfo<TBurnCase>& info) { return std::string(info.param.name); });

}  // namespace
