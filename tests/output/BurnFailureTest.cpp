// A DVD burned from its folder or from its image through the create
// stage's Start on the real components: the movie maker, the DVD author,
// the image tool and the burner component over a file that stands in for a
// disc (a new blank one after each eject). The image tool fails before the
// writing (the folder it is to measure or image is emptied) or during it
// (a file of the folder is cut after the tool measured it, or the image is
// cut after it was made), on the first copy or the second. Each run ends
// with one message: which copy could not be burned, why (the folder and
// the file that could not be read, or where the log is), what was made and
// kept (the DVD folder, the image, the copies burned), and nothing that
// claims success; the log keeps the tool's own words.
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXSkinButton.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "output/BuildFailures.h"
#include "output/BuildRunHooks.h"
#include "output/Convertor.h"
#include "output/CreateStageTestSupport.h"
#include "platform/rtl/ChildProcess.h"

using namespace createstagetest;

namespace {

namespace fs = std::filesystem;

enum class TSource { Folder, Image };
enum class TFault {
  ToolCannotMeasure,  // the folder's VIDEO_TS emptied before the tool measures it
  FileCut,            // a title's VOB cut to nothing after the tool measured the folder
  ToolFails,          // VIDEO_TS.IFO cut after the tool measured the folder: the tool fails
  ImageToolFails,     // the folder emptied before the image is made of it
  ImageCut,           // the image cut to half its length before it is burned
};

// What the stand-in for the disc drive and the image tool do to the files.
struct TFaultPlan {
  TFault fault = TFault::FileCut;
  int copy = 1;                  // the burn (1, 2) the fault hits
  std::string disc;              // the file standing in for the disc
  std::string cutOrder;          // the image tool cuts the file named here, once
  std::vector<std::string> sources;  // what each burn was given, in order
  std::string imagedFolder;      // what the image was made of
};

void EmptyFolder(const std::string& folder) {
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
  HRESULT GetMediaType(Integer* type) noexcept override { return real_->GetMediaType(type); }
  HRESULT GetFreeSpace(Int64* bytes) noexcept override { return real_->GetFreeSpace(bytes); }
  HRESULT IsBlank(WordBool* blank) noexcept override { return real_->IsBlank(blank); }
  HRESULT Eject() noexcept override {
    const HRESULT hr = real_->Eject();
    std::error_code ignored;
    fs::remove(plan_.disc, ignored);
    return hr;
  }
  HRESULT SetVolumeLabel(const WideString& label) noexcept override { return real_->SetVolumeLabel(label); }
  HRESULT SetProgressSink(IBurnProgressSink* sink, Integer r) noexcept override {
    return real_->SetProgressSink(sink, r);
  }
  HRESULT SetEraseSink(IBurnEraseSink* sink, Integer r) noexcept override { return real_->SetEraseSink(sink, r); }
  HRESULT BurnFolder(const WideString& folder) noexcept override {
    const std::string path = UTF8Encode(folder);
    if (Hit(path)) {
      const std::string titles = (fs::path(path) / "VIDEO_TS").string();
      if (plan_.fault == TFault::ToolCannotMeasure) EmptyFolder(titles);
      if (plan_.fault == TFault::FileCut) std::ofstream(plan_.cutOrder) << titles << "/VTS_01_1.VOB";
      if (plan_.fault == TFault::ToolFails) std::ofstream(plan_.cutOrder) << titles << "/VIDEO_TS.IFO";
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
    plan_.imagedFolder = UTF8Encode(folder);
    if (plan_.fault == TFault::ImageToolFails) EmptyFolder((fs::path(plan_.imagedFolder) / "VIDEO_TS").string());
    return real_.As<IIsoMaker>()->MakeIsoImage(folder, image, label, sink);
  }

private:
  TComPtr<IBurnEngineManager> real_;
  TComPtr<IBurnEngine> engine_;
  TFaultPlan& plan_;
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

class BurnFailureTest : public CreateStageTest, public ::testing::WithParamInterface<TBurnCase> {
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
    const std::string tool = tools + "/genisoimage";
    std::ofstream(tool) << "#!/bin/sh\n"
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

  static inline testsupport::TTempFolder* discFolder = nullptr;
  static inline std::string disc;
  static inline void* module = nullptr;
  const std::string work = folder.Sub("work");
  std::unique_ptr<TBuildRunHooks> hooks;
  std::unique_ptr<testsupport::TEnvGuard> path;
  TFaultPlan plan;
};

TEST_P(BurnFailureTest, SaysWhichCopyFailedWhyAndWhatWasMade) {
  const TBurnCase& c = GetParam();
  ASSERT_TRUE(module) << dlerror();
  EnteredStage({}, 1);
  TComPtr<IBurnEngineManager> real;
  TComPtr<IBurner> burner = DiscBurner(real);
  ASSERT_TRUE(burner) << "the drive over " << disc;
  plan.fault = c.fault;
  plan.copy = c.failing;
  stage->SetBurnEngines(TComPtr<IBurnEngineManager>(new TFaultyEngines(real, burner, plan)));
  stage->FillBurnEngines();
  stage->UpdateBurnControls();

  // The DVD target as the user sets it: the menu off (quicker), the folder
  // and the image as the case asks, burning with the copies asked for.
  const std::string out = folder.Sub("out");
  fs::create_directories(out);
  // Where images go: each takes the project's name there.
  const std::string image = out + "/";
  stage->btnToDVD->Click();
  Pump();
  if (!stage->cbDisableMenu->Checked()) stage->cbDisableMenu->Click();
  stage->beDVDPath->SetText(UTF8ToString(out));
  stage->beIsoPath->SetText(UTF8ToString(image));
  if (stage->cbGenDVDFiles->Checked() != c.makeFolder) stage->cbGenDVDFiles->Click();
  const bool imaging = c.source == TSource::Image;
  if (stage->cbGenIso->Checked() != imaging) stage->cbGenIso->Click();
  if (!stage->cbBurnSetting->Checked()) stage->cbBurnSetting->Click();
  stage->cbxCopyCount->SetItemIndex(c.copies - 1);
  Pump();
  ASSERT_TRUE(stage->cbBurnSetting->Checked());

  std::vector<std::string> log;
  {
    std::lock_guard<std::mutex> guard(gLogLock);
    gLog = &log;
  }
  const bool sinkSet = SetNvLogSink(&CollectLog, nullptr);
  TRoomAtTheStart room;
  stage->SetStartFileSystem(&room);
  stage->btnStart->Click();
  Pump();
  stage->SetStartFileSystem(nullptr);
  SetNvLogSink(nullptr, nullptr);
  {
    std::lock_guard<std::mutex> guard(gLogLock);
    gLog = nullptr;
  }

  ASSERT_EQ(hooks->prompts.size(), 1u) << (hooks->prompts.empty() ? "" : hooks->prompts.back());
  const std::string told = hooks->prompts[0];
  // The DVD folder the build made: the one imaged, or the one burned.
  const std::string dvd = imaging ? plan.imagedFolder : (plan.sources.empty() ? "" : plan.sources.front());
  ASSERT_FALSE(dvd.empty());
  const UnicodeString dvdFolder = WideExcludeTrailingBackslash(UTF8ToString(dvd));

  UnicodeString heading = c.copies > 1 ? Format(GetLangString(u"INF_CopyBurnError"), {c.failing, c.copies})
                                       : GetLangString(u"INF_BurnError");
  UnicodeString why;
  bool folderSpoiled = false, imageSpoiled = false, imageMade = imaging;
  switch (c.fault) {
    case TFault::ToolCannotMeasure: why = CauseInLogSentence(); break;
    case TFault::FileCut:
      why = Format(GetLangString(u"INF_BurnFileUnreadable"), {dvdFolder, dvdFolder + u"/VIDEO_TS/VTS_01_1.VOB"});
      folderSpoiled = true;
      break;
    case TFault::ToolFails:
      why = Format(GetLangString(u"INF_BurnFileUnreadable"), {dvdFolder, dvdFolder + u"/VIDEO_TS/VIDEO_TS.IFO"});
      folderSpoiled = true;
      break;
    case TFault::ImageToolFails:
      heading = GetLangString(u"INF_MakeISOError");
      why = CauseInLogSentence();
      imageMade = false;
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
  // failing one tried.
  if (c.fault != TFault::ImageToolFails) {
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
};

INSTANTIATE_TEST_SUITE_P(Burns, BurnFailureTest, ::testing::ValuesIn(kBurnCases),
                         [](const ::testing::TestParamInfo<TBurnCase>& info) { return std::string(info.param.name); });

}  // namespace
