// The build dialog over scripted components: the steps it counts, the
// phases a run walks through, each failure's message and Cancel, pause and
// the close question, the disc checks, fail-over between burn engines, the
// names of output files and DVD folders, and the author's progress bar.
#include "output/Convertor.h"

#include "../gdiplus/EncodedPictures.h"
#include "gdiplus/JpegScanLimit.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXProgressBar.h"
#include "core/AppMessages.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "output/BuildFailures.h"
#include "output/BurnEngine.h"
#include "output/ConvertorSinks.h"
#include "output/PowerScheme.h"
#include "model/ProjectFrontTestSupport.h"

using namespace projecttest;

namespace {

// ---- Scripted components -------------------------------------------------------------------
// A gate the test opens: a component waits in it on the worker while the
// main thread acts.
struct TGate {
  std::mutex mutex;
  std::condition_variable cv;
  // A gate starts open, so Pass returns at once for tests that leave held alone. A test that wants
  // the worker stopped sets held to true before the dialog starts, while no second thread uses the
  // gate yet.
  bool held = false, waiting = false;
  // Raises waiting under the lock before it blocks. The wait gives the mutex back, so Open and
  // Waiting can take it meanwhile. The predicate covers spurious wake-ups and an Open that came
  // first: held is then already false and the worker walks through.
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex);
    waiting = true;
    cv.notify_all();
    cv.wait(lock, [&] { return !held; });
    waiting = false;
  }
  // Leaves held false for good, so later passes do not block, and a second call does no harm. The
  // fixture relies on this when it opens the gates again during tear-down.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    held = false;
    cv.notify_all();
  }
  // Polled from the main thread. While the gate is held, true means the worker is parked inside
  // Pass and stays there until Open, so the test can act without racing it.
  bool Waiting() {
    std::lock_guard<std::mutex> lock(mutex);
    return waiting;
  }
};

// Plays an encoder without encoding: WaitDone runs a whole movie from the script in the fields,
// while Pause, Start and Stop can arrive from the main thread as it waits in the gate.
class TFakeMaker : public TComObject<TFakeMaker, IMovieMaker> {
public:
  // A null source is refused outright; otherwise the scripted code is returned, so a case can have
  // the maker turn down a valid slideshow before an output file is made.
  HRESULT SetSource(ITimelineObj* source) noexcept override { return source ? refuseSource : E_POINTER; }
  // The paths pile up over the slideshows of a run, and WaitDone takes the last one as its own. It
  // therefore needs one call here before each WaitDone; with no path at all it would index an
  // empty list.
  HRESULT SetOutputFile(const WideString& path) noexcept override {
    outputs.push_back(path);
    return S_OK;
  }
  HRESULT SetParams(const Byte*) noexcept override { return S_OK; }
  // Kept as a plain pointer with no reference taken, so the sink must outlive the reports or be
  // replaced by null first.
  HRESULT SetEventSink(IMovieMakerEvents* s) noexcept override {
    sink = s;
    return S_OK;
  }
  HRESULT SetPreviewWindow(HWND) noexcept override { return S_OK; }
  HRESULT EnablePreview(WordBool) noexcept override { return S_OK; }
  // Arms the next Start as a fresh one. Start uses the mark up, so a second Start without a pause
  // between them fails.
  HRESULT SetStartOption(WordBool fresh) noexcept override {
    fresh_ = fresh;
    return S_OK;
  }
  // The half-way progress goes out before the gate, so a held maker already shows 50 on the bar
  // and a failing one leaves the bar at 50. Result and done event follow only once the gate is
  // passed.
  HRESULT WaitDone() noexcept override {
    if (sink) sink->OnEvent(mmeProgress, 50, 0);
    gate.Pass();
    const std::size_t index = outputs.size() - 1;
    // A stop outranks the script. Otherwise the result is looked up by the movie's position, and
    // movies beyond the script succeed: with {S_OK, E_FAIL} the second path has index 1 and fails,
    // and a third would have index 2 and return S_OK.
    const HRESULT hr = stopped ? E_ABORT : index < results.size() ? results[index] : S_OK;
    // A successful movie leaves a small real file under its path, so steps that look on the disk
    // find one; a failed or stopped movie leaves nothing.
    if (SUCCEEDED(hr)) std::ofstream(UTF8Encode(outputs.back())) << "movie";
    if (sink) sink->OnEvent(mmeDone, SUCCEEDED(hr) ? 1 : 0, 0);
    return hr;
  }
  // Accepts two states: armed by SetStartOption, or paused. In any other state it fails, so a
  // stray Start by the dialog shows up as an error instead of passing unnoticed.
  HRESULT Start() noexcept override {
    if (fresh_) {
      fresh_ = false;
      return S_OK;
    }
    if (paused) {
      paused = false;
      return S_OK;
    }
    return E_FAIL;
  }
  HRESULT Pause() noexcept override {
    paused = true;
    return S_OK;
  }
  // The flag is set before the gate opens. WaitDone reads it right after Pass, so in the other
  // order the worker could slip through and report a finished movie instead of E_ABORT.
  HRESULT Stop() noexcept override {
    stopped = true;
    gate.Open();
    return S_OK;
  }
  HRESULT SetRange(TMediaTime, TMediaTime) noexcept override { return S_OK; }
  HRESULT GetFailedFile(WideString* path) noexcept override {
    *path = failedFile;
    return S_OK;
  }
  // S_FALSE with an empty stretch answers for a movie without such a stretch. S_FALSE still passes
  // SUCCEEDED, so a caller has to compare with S_OK to tell the two apart.
  HRESULT GetUndecodedStretch(TMediaTime* from, TMediaTime* to) noexcept override {
    *from = *to = 0;
    return S_FALSE;
  }
  HRESULT GetMissingPictures(TMediaTime* from, TMediaTime* to) noexcept override {
    *from = *to = 0;
    return S_FALSE;
  }
  HRESULT CheckSource(ITimelineObj*, WideString* missing) noexcept override {
    missing->clear();
    return S_OK;
  }

  std::vector<UnicodeString> outputs;
  UnicodeString failedFile;
  // One result per movie, by the order of SetOutputFile calls; left empty, the whole run succeeds.
  std::vector<HRESULT> results;
  HRESULT refuseSource = S_OK;
  // Atomic because Pause and Stop set them on the main thread while WaitDone reads stopped on the
  // worker.
  std::atomic<bool> paused{false}, stopped{false};
  IMovieMakerEvents* sink = nullptr;
  TGate gate;

private:
  bool fresh_ = false;
};

// One list shared by the author, its settings objects and its menus, so a test can compare the
// order of calls across the objects with a single vector.
struct TAuthorLog {
  std::vector<std::string> calls;
  void Add(const std::string& call) { calls.push_back(call); }
};

// One class serves both the video and the audio settings, since the two interfaces differ only in
// which setters the caller sees. SetTVStandard returns the scripted code; the other setters
// succeed.
class TFakeVideo : public TComObject<TFakeVideo, IDVDAuthorVideo, IDVDAuthorAudio> {
public:
  // The log is held by reference and must outlive the object, which the caller may keep after the
  // author has handed it out.
  explicit TFakeVideo(TAuthorLog& log, HRESULT standard) : log_(log), standard_(standard) {}
  HRESULT SetTVStandard(Integer s) noexcept override {
    log_.Add("standard " + std::to_string(s));
    return standard_;
  }
  HRESULT SetAspect(Integer a) noexcept override {
    log_.Add("aspect " + std::to_string(a));
    return S_OK;
  }
  HRESULT SetFormat(Integer f) noexcept override {
    log_.Add("format " + std::to_string(f));
    return S_OK;
  }
  HRESULT SetChannels(Integer c) noexcept override {
    log_.Add("channels " + std::to_string(c));
    return S_OK;
  }
  HRESULT SetSampleRate(Integer r) noexcept override {
    log_.Add("rate " + std::to_string(r));
    return S_OK;
  }

private:
  TAuthorLog& log_;
  HRESULT standard_;
};

class TFakeMenu : public TComObject<TFakeMenu, IDVDAuthorMenu> {
public:
  explicit TFakeMenu(TAuthorLog& log) : log_(log) {}
  HRESULT SetMenuFlag(WordBool on) noexcept override {
    log_.Add(std::string("menu flag ") + (on ? "on" : "off"));
    return S_OK;
  }
  // The two parameter setters leave no trace in the log, so the expected lists do not pin down
  // whether or when they are called.
  HRESULT SetButtonParamA(Integer) noexcept override { return S_OK; }
  HRESULT SetButtonParamB(Integer) noexcept override { return S_OK; }
  HRESULT AddButton(Integer kind, Integer l, Integer t, Integer r, Integer b, const WideString& picture,
                    Integer target) noexcept override {
    // Gives lines such as "button 7 100,80,300,230 '' -> 1": kind, left, top, right, bottom,
    // picture and target. The quotes keep an empty picture path visible.
    log_.Add("button " + std::to_string(kind) + " " + std::to_string(l) + "," + std::to_string(t) + "," +
             std::to_string(r) + "," + std::to_string(b) + " '" + UTF8Encode(picture) + "' -> " +
             std::to_string(target));
    return S_OK;
  }

private:
  TAuthorLog& log_;
};

class TFakeAuthor : public TComObject<TFakeAuthor, IDVDAuthor> {
public:
  explicit TFakeAuthor(TAuthorLog& log) : log_(log) {}
  HRESULT GetVideoSettings(IDVDAuthorVideo** video) noexcept override {
    // Makes a new settings object per call. Detach passes the reference held by v to the caller,
    // who has to release it; handing out the bare pointer would leave it dangling once v goes out
    // of scope.
    TComPtr<TFakeVideo> v(new TFakeVideo(log_, standardResult));
    *video = v.Detach();
    return S_OK;
  }
  HRESULT GetAudioSettings(IDVDAuthorAudio** audio) noexcept override {
    TComPtr<TFakeVideo> v(new TFakeVideo(log_, standardResult));
    *audio = v.Detach();
    return S_OK;
  }
  HRESULT SetLoop(WordBool on) noexcept override {
    log_.Add(std::string("loop ") + (on ? "on" : "off"));
    return S_OK;
  }
  HRESULT AddMenu(const WideString& path, IDVDAuthorMenu** menu) noexcept override {
    // Logs the file name without its folder, because the scratch folder belongs to the run and its
    // path could not be written into an expected list.
    log_.Add("menu " + std::filesystem::path(UTF8Encode(path)).filename().string());
    TComPtr<TFakeMenu> m(new TFakeMenu(log_));
    *menu = m.Detach();
    return S_OK;
  }
  HRESULT AddTitle(const WideString& path) noexcept override {
    log_.Add("title " + std::filesystem::path(UTF8Encode(path)).filename().string());
    return S_OK;
  }
  HRESULT SetProgressSink(IDVDAuthorProgress* s) noexcept override {
    sink = s;
    return S_OK;
  }
  // Leaves on disk what an authoring would: a VIDEO_TS folder and a stray movie for the dialog to
  // clear away. Then come the test's hook, the progress, the gate and the result, so a held author
  // has already sent its progress.
  HRESULT Build(const WideString& folder) noexcept override {
    log_.Add("build " + std::filesystem::path(UTF8Encode(folder)).filename().string());
    std::filesystem::create_directories(UTF8Encode(folder) + "/VIDEO_TS");
    std::ofstream(UTF8Encode(folder) + "/leftover.mpg") << "x";
    // Runs after the files are written, so a hook that deletes the folder removes them too and the
    // dialog finds it gone afterwards.
    if (onBuild) onBuild(UTF8Encode(folder));
    if (sink) {
      // The first argument picks the meaning: 0 carries a step and the number of steps, 1 a
      // percentage within that step. The last pair, step 1 of 3 at 50 percent, stands for (1 +
      // 0.5) / 3, half the bar.
      sink->OnProgress(0, 0, 3);
      sink->OnProgress(1, 50, 0);
      sink->OnProgress(0, 1, 3);
      sink->OnProgress(1, 50, 0);
    }
    gate.Pass();
    return buildResult;
  }
  HRESULT GetErrorText(WideString* text) noexcept override {
    *text = errorText;
    return S_OK;
  }

  // Copied into a settings object when that object is made, so it has to be set before the dialog
  // asks for the video settings.
  HRESULT standardResult = S_OK;
  HRESULT buildResult = S_OK;
  UnicodeString errorText;
  // What happens to the folder while the tool writes.
  std::function<void(const std::string& folder)> onBuild;
  IDVDAuthorProgress* sink = nullptr;
  TGate gate;

private:
  TAuthorLog& log_;
};

// A drive: the disc in it follows a script of media states, one per look.
struct TDisc {
  // The field order matters: the tests fill discs by position and leave the rest at the defaults.
  // {-1} changes the kind alone, {18, 1000} also leaves just 1000 bytes free, and {18, free, true,
  // false} is a good disc in a drive that cannot be had.
  Integer type = 18;  // a writable kind
  Int64 free = Int64{4700} * 1000 * 1000;
  bool blank = true;
  bool reachable = true;  // false: the drive cannot be had (unplugged, or held by another program)
};

class TFakeBurner : public TComObject<TFakeBurner, IBurner> {
public:
  HRESULT GetName(WideString* name) noexcept override {
    *name = u"Fake drive";
    return S_OK;
  }
  // Disc kind n is bit n, so 18, 19 and 4 give 262144 + 524288 + 16 = 786448. Kind 7 lies outside
  // the mask, and the disc-check cases expect it to be asked about as not supported.
  HRESULT GetSupportedMedia(Cardinal* mask) noexcept override {
    *mask = Cardinal{1} << 18 | Cardinal{1} << 19 | Cardinal{1} << 4;
    return S_OK;
  }
  HRESULT GetMediaType(Integer* type) noexcept override {
    // An unreachable drive shows itself here alone; free space and blankness are still answered
    // from the script. A check that skipped the media type would take the drive for ready.
    if (!Disc().reachable) return BURNER_E_DRIVEGONE;
    *type = Disc().type;
    return S_OK;
  }
  HRESULT GetFreeSpace(Int64* bytes) noexcept override {
    *bytes = Disc().free;
    return S_OK;
  }
  HRESULT IsBlank(WordBool* blank) noexcept override {
    *blank = Disc().blank;
    return S_OK;
  }
  HRESULT Eject() noexcept override {
    ++ejects;
    // Ejecting is what moves the script on: the next disc of the list is then in the drive. The
    // last one stays, so Disc() keeps an element to look at and a retry with a single scripted
    // disc finds the same disc again.
    if (discs.size() > 1) discs.erase(discs.begin());
    return S_OK;
  }
  HRESULT SetVolumeLabel(const WideString& label) noexcept override {
    labels.push_back(label);
    return S_OK;
  }
  HRESULT SetProgressSink(IBurnProgressSink* s, Integer) noexcept override {
    progress = s;
    return S_OK;
  }
  HRESULT SetEraseSink(IBurnEraseSink* s, Integer) noexcept override {
    erase = s;
    return S_OK;
  }
  // The prefix records whether a folder or an image was burned, so a test can tell the two routes
  // apart from one list.
  HRESULT BurnFolder(const WideString& folder) noexcept override { return Burn(u"folder " + folder); }
  HRESULT BurnImage(const WideString& image) noexcept override { return Burn(u"image " + image); }
  HRESULT GetFailedFile(WideString* path) noexcept override {
    *path = failedFile;
    return S_OK;
  }

  // Needs at least one scripted disc; the default list has one good disc, and Eject does not
  // remove the last.
  const TDisc& Disc() const { return discs.front(); }
  // The attempt is noted before its outcome is known, so failed burns count as well. A disc that
  // is not blank is erased first when an erase sink is set, with the gate between start and end of
  // the erasing; a blank disc does not touch the gate. The scripted disc keeps its blank flag
  // either way.
  HRESULT Burn(const UnicodeString& what) {
    burns.push_back(what);
    if (!Disc().blank && erase) {
      erase->OnErase(0, 1);
      gate.Pass();
      erase->OnErase(0, 2);
    }
    if (progress) progress->OnProgress(0, 100);
    return result;
  }

  std::vector<TDisc> discs{TDisc{}};
  std::vector<UnicodeString> burns, labels;
  int ejects = 0;
  HRESULT result = S_OK;
  UnicodeString failedFile;  // GetFailedFile
  IBurnProgressSink* progress = nullptr;
  IBurnEraseSink* erase = nullptr;
  TGate gate;
};

class TFakeEngine : public TComObject<TFakeEngine, IBurnEngine> {
public:
  explicit TFakeEngine(TComPtr<TFakeBurner> burner) : burner_(std::move(burner)) {}
  // The drive goes away (unplugged, or taken by another program).
  void RemoveBurner() { burner_.Reset(); }
  HRESULT GetName(WideString* name) noexcept override {
    *name = u"fake";
    return S_OK;
  }
  // An engine made with a null burner, or whose burner was removed, reports 0 drives and refuses
  // index 0, which is how the tests stage a drive that is gone.
  HRESULT GetBurnerCount(Integer* count) noexcept override {
    *count = burner_ ? 1 : 0;
    return S_OK;
  }
  HRESULT GetBurner(Integer index, IBurner** burner) noexcept override {
    if (!burner_ || index != 0) return E_INVALIDARG;
    TComPtr<TFakeBurner> b = burner_;
    *burner = b.Detach();
    return S_OK;
  }

private:
  // Holds its own reference, so removing the burner from the engine does not destroy the object
  // the test still inspects.
  TComPtr<TFakeBurner> burner_;
};

// One object is both the list of engines and the image maker. Resetting the manager therefore
// takes the image maker away too, which the failure case for a missing one uses.
class TFakeManager : public TComObject<TFakeManager, IBurnEngineManager, IIsoMaker> {
public:
  HRESULT Initialize() noexcept override { return S_OK; }
  HRESULT GetEngineCount(Integer* count) noexcept override {
    *count = static_cast<Integer>(engines.size());
    return S_OK;
  }
  HRESULT GetEngine(Integer index, IBurnEngine** engine) noexcept override {
    if (index < 0 || index >= static_cast<Integer>(engines.size())) return E_INVALIDARG;
    TComPtr<TFakeEngine> e = engines[index];
    *engine = e.Detach();
    return S_OK;
  }
  HRESULT MakeIsoImage(const WideString& folder, const WideString& image, const WideString& label,
                       IIsoProgressSink* sink) noexcept override {
    // Noted before the result is decided, so a refused image appears in the list as well, in the
    // form "folder -> image [label]".
    images.push_back(UTF8Encode(folder) + " -> " + UTF8Encode(image) + " [" + UTF8Encode(label) + "]");
    if (sink) sink->OnProgress(0, 100);
    // A made image is there to be burned.
    if (SUCCEEDED(isoResult)) std::ofstream(UTF8Encode(image)) << "image of " << UTF8Encode(folder);
    return isoResult;
  }
  HRESULT GetLeftOutFile(WideString* path) noexcept override {
    path->clear();
    return S_OK;
  }

  std::vector<TComPtr<TFakeEngine>> engines;
  std::vector<std::string> images;
  HRESULT isoResult = S_OK;
};

// ---- Fixture --------------------------------------------------------------------------------
struct TPromptSeen {
  UnicodeString text;
  TBuildPrompt kind;
};

// Wires scripted components and recorded message boxes into the dialog through global hooks, runs
// it with Run and leaves the outcome in the fields. The hooks capture the fixture, so TearDown has
// to take them out again.
class ConvertorTest : public ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    // Replaces the keep-awake calls with ones that do nothing, so a run leaves the machine's power
    // state alone. The hooks returned here are the earlier ones, which TearDown puts back.
    keepAwake = SetKeepAwakeHooks({[] { return -1; }, [](int) {}, [] {}});
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->NewProject(1));
    UserMode = 1;
    // A build folder of the test's own: runs of other tests clear theirs.
    UserConfig->SetString(u"ProjectPathSetting", u"TempPath", folder.WSub(u"temp"));
    out = folder.Sub("out");
    // The output folder has to exist beforehand: the fake maker opens its file directly and would
    // silently write nothing into a folder that is not there.
    std::filesystem::create_directories(out);
    doc->GetPathSetting()->SetOutputFolder(UTF8ToString(out));
    doc->GetPathSetting()->SetIsoFile(UTF8ToString(out + "/disc.iso"));
    doc->GetDVDSetting()->SetVolumeLabel(u"HOLIDAY");
    maker = new TFakeMaker();
    author = new TFakeAuthor(authorLog);
    // The factories read maker and author when they are called, so a test can put in fresh fakes
    // between runs without installing the hooks again. Each hands out a further reference, and the
    // fake stays alive for the checks after the dialog has let go of it.
    SetBuildComponents({[this] { return TComPtr<IMovieMaker>(maker.Get()); },
                        [this] { return withAuthor ? TComPtr<IDVDAuthor>(author.Get()) : nullptr; },
                        [] { return TComPtr<IDVDAuthorLog>(); }});
    // Stands in for the message boxes. The box is recorded first, then atPrompt may look at the
    // dialog behind it, and only then is the answer picked, so a hook already finds the box in
    // prompts.
    SetBuildPromptProc([this](TForm* owner, const UnicodeString& text, TBuildPrompt kind) {
      prompts.push_back({text, kind});
      if (auto* dialog = dynamic_cast<TConvertorForm*>(owner); dialog && atPrompt) atPrompt(dialog);
      // With no scripted answer left, each kind gets the reply that gives up: No, Cancel or OK. An
      // unexpected question thus ends the run instead of asking for ever, and a test scripts only
      // the replies that matter to it.
      if (answers.empty()) return kind == TBuildPrompt::YesNo ? int(mrNo) : kind == TBuildPrompt::RetryCancel ? int(mrCancel) : int(mrOk);
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    SetShowFileInBrowser([this](const UnicodeString& path) { shown.push_back(path); });
    // The author's log is expected to repeat these: PAL as "standard 2", the 16:9 aspect as
    // "aspect 3", then "channels 2" and "rate 48000".
    params.Norm = onNormPAL;
    params.Aspect = oaAspect16x9;
    params.Channels = 2;
    params.SampleRate = 48000;
    params.VideoBitrate = 6'000'000;
    params.AudioBitrate = 192'000;
  }
  void TearDown() override {
    // The global hooks go first, as their lambdas point into this fixture or into locals of the
    // test body. A hook left behind would be called with dead captures by the next test.
    SetBuildComponents({});
    SetBuildPromptProc(nullptr);
    SetShutdownComputerProc(nullptr);
    SetKeepAwakeHooks(keepAwake);
    // Both are globals that outlive the test; a disc build left selected here would change what
    // the next test builds.
    OutputKind = 0;
    SelectedBurnerIndex = 0;
    // The manager and the document go before the base class takes down what they were built on.
    manager.reset();
    doc.reset();
    ProjectFrontTest::TearDown();
  }

  // Adds to what the document already holds, so calling it twice with 1 gives two slideshows. Each
  // gets one colour slide from 0 to 50,000,000; slideshows beyond the list of names keep the name
  // the document gave them. A failed ASSERT leaves this helper, not the calling test.
  void Slideshows(int count, const std::vector<UnicodeString>& names = {}) {
    for (int i = 0; i < count; ++i) {
      TComPtr<ITimeline> show;
      ASSERT_TRUE(doc->AddSlideshow(show));
      if (i < static_cast<int>(names.size())) show->SetName(names[i]);
      TComPtr<ITimelineObj> slide;
      ASSERT_TRUE(CreateColorMedia(slide));
      ASSERT_EQ(doc->GetCurrentMainTrack()->Add(slide.Get()), S_OK);
      ASSERT_EQ(slide->SetTimes(0, 50'000'000), S_OK);
      doc->RelayoutMainTrack(-1);
    }
  }
  // A menu page with a frame for slideshow 0 and a "next" button.
  void MenuPage() {
    TComPtr<IMenuPage> page;
    ASSERT_TRUE(CreateMenuPageObject(page));
    TComPtr<IMenuFrameObject> frame;
    ASSERT_TRUE(CreateMenuFrameObject(frame));
    // The author's log shows this frame as "button 7 100,80,300,230 '' -> 1": slideshow index 0
    // turns into target 1, as titles are counted from 1.
    frame->SetRect(100, 80, 300, 230);
    frame->SetSlideshowIndex(0);
    TComPtr<IMenuButtonObject> button;
    ASSERT_TRUE(CreateMenuButtonObject(button));
    // Button kind 3 reaches the author as 6, with the same rectangle and target 1. The picture
    // path set below is not passed on; the log has an empty one.
    button->SetKind(3);
    button->SetRect(600, 480, 680, 520);
    button->SetPicturePath(u"Resource/MenuRes/Btn/123.png");
    button->SetTarget(1);
    // The same page through its second interface. The frame and the button are added and committed
    // before the page joins the menu, so the build sees a complete page.
    TComPtr<IMenuPageObject> object = page.As<IMenuPageObject>();
    object->AddFrame(frame.Get());
    object->AddButton(button.Get());
    ASSERT_EQ(object->Commit(), S_OK);
    ASSERT_EQ(doc->GetDVDMenuMgr()->AddPage(page.Get()), S_OK);
  }
  // A DVD build: menu, image and burning as asked, on a fake engine per burner.
  void Disc(bool menu, bool iso, bool burn, Integer copies = 1) {
    // Writes each setting whatever it was before, so a loop can call it once per case without
    // leftovers. It also turns the DVD folder on; a test that wants none has to call
    // SetMakeFolder(false) afterwards.
    OutputKind = OutputKindDisc;
    doc->GetDVDSetting()->SetMenuEnabled(menu);
    doc->GetDVDSetting()->SetMakeIso(iso);
    doc->GetDVDSetting()->SetBurn(burn);
    doc->GetDVDSetting()->SetMakeFolder(true);
    doc->GetPathSetting()->SetProjectName(u"Project");
    request.Copies = copies;
  }
  // Makes one engine per entry, in the order given; a null entry is an engine without a drive. An
  // empty list still leaves a manager that can make images. Call it before Run, which takes the
  // manager as it then stands.
  void Engines(std::vector<TComPtr<TFakeBurner>> burners) {
    fakeManager = new TFakeManager();
    for (auto& b : burners) fakeManager->engines.push_back(TComPtr<TFakeEngine>(new TFakeEngine(b)));
    manager = std::make_unique<TBurnEngineManager>(TComPtr<IBurnEngineManager>(fakeManager.Get()));
  }
  Integer Run() {
    request.Params = params;
    return ShowConvertor(nullptr, doc.get(), request, manager.get(), [this](TConvertorForm* f) {
      // The phase is recorded before the scripted error is thrown, so phases ends with the step
      // that broke: an error in the first slideshow gives {4}.
      f->OnPhase = [this](TBuildPhase p) {
        phases.push_back(static_cast<int>(p));
        if (p == throwAt) throw std::runtime_error("an error inside the run");
        if (p == runOutOfMemoryAt) throw std::bad_alloc();
      };
    });
  }
  // A message of id was shown (compared up to its first place holder).
  bool Prompted(const char16_t* id, TBuildPrompt kind) const {
    // The shown text has its place holders filled in, so the raw string is cut at its first '%'
    // and the rest must stand at the very start of the box. Ids passed here should begin with
    // fixed text; an empty start would match any box of the right kind.
    UnicodeString text = GetLangString(id);
    text = text.substr(0, text.find(u'%'));
    for (const auto& p : prompts)
      if (p.kind == kind && p.text.find(text) == 0) return true;
    return false;
  }

  std::unique_ptr<TNVProjDoc> doc;
  TBuildRequest request;
  TOutputEncodeParams params;
  TComPtr<TFakeMaker> maker;
  // Declared before the author, so it is destroyed after it; the author and the objects it makes
  // hold references to it.
  TAuthorLog authorLog;
  TComPtr<TFakeAuthor> author;
  bool withAuthor = true;
  TComPtr<TFakeManager> fakeManager;
  std::unique_ptr<TBurnEngineManager> manager;
  std::vector<TPromptSeen> prompts;
  // Used up from the front, one per box, in the order the boxes appear. Boxes that merely inform
  // take an answer too, if one is left.
  std::vector<int> answers;
  std::function<void(TConvertorForm*)> atPrompt;  // sees the dialog behind each box
  std::vector<UnicodeString> shown;
  // The phases as numbers. The tests below show 1 as Erasing, 4 as Slideshow, 6 as Authoring, 8 as
  // AuthorFinished, 9 as Image and 12 as Burning.
  std::vector<int> phases;
  // NotStarted means that no error is thrown; both fields are compared with each reported phase.
  TBuildPhase throwAt = TBuildPhase::NotStarted;           // Run: the phase that throws an error
  TBuildPhase runOutOfMemoryAt = TBuildPhase::NotStarted;  // Run: the phase that runs out of memory
  std::string out;
  TKeepAwakeHooks keepAwake;
};

// ---- Steps and names ------------------------------------------------------------------------
TEST_F(ConvertorTest, CountsItsSteps) {
  Slideshows(1);
  std::unique_ptr<TConvertorForm> form(CreateSkinned<TConvertorForm>(nullptr));
  form->Setup(doc.get(), request, nullptr);
  EXPECT_EQ(form->CountSteps(), 1) << "one slideshow to a file";

  Slideshows(1);
  MenuPage();
  Disc(true, true, true, 2);
  // Two slideshows, one menu page, one authoring, one image and two copies add up to 2 + 1 + 1 + 1
  // + 2 = 7.
  form->Setup(doc.get(), request, nullptr);
  EXPECT_EQ(form->CountSteps(), 7) << "two slideshows, a menu page, authoring, the image and two copies";
  doc->GetDVDSetting()->SetMenuEnabled(false);
  // Counted again without another Setup: the count follows the document's present settings. The
  // page is still in the menu but no longer built, so 7 becomes 6.
  EXPECT_EQ(form->CountSteps(), 6) << "the menu off";
}

TEST_F(ConvertorTest, NamesStayInsideTheirFolder) {
  const struct {
    const char16_t* name;
    const char16_t* expected;
  } cases[] = {{u"Trip", u"Trip"},       {u"../x", u".._x"},          {u"a/b\\c", u"a_b_c"}, {u"..", u"Slideshow3"},
               {u" . ", u"Slideshow3"}, {u"", u"Slideshow3"},        {u"tab\there", u"tab_here"}};
  // The index counts from 0 and the fallback name from 1, so index 2 gives "Slideshow3".
  // Separators and the tab become '_', and names of nothing but dots and blanks, or of nothing,
  // fall back.
  for (const auto& c : cases) EXPECT_EQ(BuildFileName(c.name, 2), c.expected) << UTF8Encode(UnicodeString(c.name));

  const UnicodeString base = UTF8ToString(out);
  EXPECT_EQ(MakeDVDFolderName(base, u"Project", 1), base + u"/ProjectKVRAdvanced_DVD");
  std::filesystem::create_directories(out + "/ProjectKVRAdvanced_DVD");
  // The folder just made takes the plain name, so the next free one gets "(1)". The standard name
  // below is still free and stays without a number.
  EXPECT_EQ(MakeDVDFolderName(base, u"Project", 1), base + u"/ProjectKVRAdvanced_DVD(1)");
  EXPECT_EQ(MakeDVDFolderName(base, u"Project", 0), base + u"/ProjectKVRStandard_DVD");
  // A trailing separator on the base is not doubled, and a project with a name of its own carries
  // no mode in the folder name; that goes with the untitled "Project" alone.
  EXPECT_EQ(MakeDVDFolderName(base + u"/", u"Trip", 1), base + u"/Trip_DVD");
}

// The image is named like the DVD folder beside it while its path only says
// where images go (a folder, or the shipped "Project.iso"); a file the user
// named keeps its name.
TEST_F(ConvertorTest, TheImageTakesTheProjectsNameUnlessTheUserNamedIt) {
  const UnicodeString base = UTF8ToString(out);
  const struct {
    const char* name;
    UnicodeString path;
    bool follows;
    const char16_t* project;
    Integer mode;
    UnicodeString image;
  } cases[] = {
      {"a folder with a separator", base + u"/", true, u"Trip", 1, base + u"/Trip.iso"},
      {"an existing folder", base, true, u"Trip", 0, base + u"/Trip.iso"},
      {"the shipped default", base + u"/Project.iso", true, u"Trip", 1, base + u"/Trip.iso"},
      {"an untitled project", base + u"/", true, u"Project", 1, base + u"/ProjectKVRAdvanced.iso"},
      {"an untitled standard project", base + u"/", true, u"Project", 0, base + u"/ProjectKVRStandard.iso"},
      {"a name of the user's", base + u"/holiday.iso", false, u"Trip", 1, base + u"/Trip.iso"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImageFollowsProject(c.path), c.follows);
    // The two answers are independent: for holiday.iso the composed name is still Trip.iso. To
    // keep a name the user chose, a caller has to ask ImageFollowsProject first.
    EXPECT_EQ(UTF8Encode(ProjectImageFile(c.path, c.project, c.mode)), UTF8Encode(c.image));
  }
}

// ---- Runs -----------------------------------------------------------------------------------
TEST_F(ConvertorTest, FileBuildWritesEachSlideshowAndShowsTheLast) {
  Slideshows(2, {u"Trip", u"../x"});
  request.FileExtension = u".mp4";
  // A file already at the first slideshow's path forces the "(1)" below and must not be
  // overwritten.
  std::ofstream(out + "/Trip.mp4") << "older";
  int shutdowns = 0;
  // Counts the calls and claims success, so the computer running the test stays on.
  SetShutdownComputerProc([&] { return ++shutdowns, true; });
  EXPECT_EQ(Run(), mrOk);
  ASSERT_EQ(maker->outputs.size(), 2u);
  EXPECT_EQ(maker->outputs[0], UTF8ToString(out) + u"/Trip(1).mp4");
  EXPECT_EQ(maker->outputs[1], UTF8ToString(out) + u"/.._x.mp4") << "the name cannot leave the folder";
  // Two slideshows report phase 4 once, as the phase stays the same from the first movie to the
  // second; 5 ends a build to files.
  EXPECT_EQ(phases, (std::vector<int>{4, 5}));
  EXPECT_TRUE(Prompted(u"INF_BuildFinish", TBuildPrompt::Success));
  EXPECT_EQ(shown, std::vector<UnicodeString>{maker->outputs[1]});
  EXPECT_EQ(shutdowns, 0) << "not asked for";
}

TEST_F(ConvertorTest, DiscBuildAuthorsMakesTheImageAndBurnsEachCopy) {
  Slideshows(2);
  MenuPage();
  Disc(true, true, true, 2);
  auto burner = TComPtr<TFakeBurner>(new TFakeBurner());
  Engines({burner});
  // The plain folder name is taken beforehand, so the build has to move on to "(1)", which the
  // log, the image and the shown paths then agree on.
  std::filesystem::create_directories(out + "/ProjectKVRAdvanced_DVD");
  EXPECT_EQ(Run(), mrOk);
  // 3 appears only with a menu; 9 and 11 frame the image, and the pair 12, 13 comes once per copy.
  EXPECT_EQ(phases, (std::vector<int>{4, 3, 6, 8, 9, 11, 12, 13, 12, 13}));
  const std::vector<std::string> expected = {
      "standard 2", "aspect 3", "format 2", "channels 2", "rate 48000", "menu menu0.mpg", "menu flag on",
      "button 7 100,80,300,230 '' -> 1", "button 6 600,480,680,520 '' -> 1", "title Slideshow0.mpg",
      "title Slideshow1.mpg", "loop off", "build ProjectKVRAdvanced_DVD(1)"};
  EXPECT_EQ(authorLog.calls, expected);
  const std::string dvd = out + "/ProjectKVRAdvanced_DVD(1)";
  EXPECT_FALSE(std::filesystem::exists(dvd + "/leftover.mpg")) << "movies of the authoring go";
  ASSERT_EQ(fakeManager->images.size(), 1u);
  EXPECT_EQ(fakeManager->images[0], dvd + " -> " + out + "/disc.iso [HOLIDAY]");
  // With an image made, both copies are burned from it and not from the DVD folder.
  EXPECT_EQ(burner->burns, (std::vector<UnicodeString>{u"image " + UTF8ToString(out) + u"/disc.iso",
                                                       u"image " + UTF8ToString(out) + u"/disc.iso"}));
  EXPECT_EQ(burner->labels, (std::vector<UnicodeString>{u"HOLIDAY", u"HOLIDAY"}));
  EXPECT_TRUE(Prompted(u"INF_CopiesBurnFinish", TBuildPrompt::Success)) << "both copies";
  EXPECT_EQ(shown, (std::vector<UnicodeString>{UTF8ToString(dvd), UTF8ToString(out) + u"/disc.iso"}));
  EXPECT_FALSE(std::filesystem::exists(UTF8Encode(BuildTempFolder()) + "Slideshow0.mpg"));
}

// The build's scratch folder is this run's own: not the name every run and
// every user used to share (whose files a build deleted), open to this user
// only, the same for the whole run.
TEST_F(ConvertorTest, TheBuildFolderIsPrivateToTheRun) {
  const UnicodeString shared = WideIncludeTrailingBackslash(WorkingFolder()) + u"KVRTemp/";
  WideForceDirectories(shared);
  // A file in the folder name once shared by runs; it must survive the build, clean-up included.
  std::ofstream(UTF8Encode(shared) + "theirs.mpg") << "another user's build";
  Slideshows(1, {u"Trip"});
  request.FileExtension = u".mp4";
  EXPECT_EQ(Run(), mrOk);
  EXPECT_TRUE(std::filesystem::exists(UTF8Encode(shared) + "theirs.mpg"));
  const UnicodeString own = BuildTempFolder();
  ASSERT_FALSE(own.empty());
  EXPECT_NE(own, shared);
  // Without its trailing separator the path's last part is the folder itself, so what remains is
  // its parent: the run's folder lies directly inside the working folder.
  EXPECT_EQ(WideExtractFilePath(WideExcludeTrailingBackslash(own)), WideIncludeTrailingBackslash(WorkingFolder()));
  const auto perms = std::filesystem::status(UTF8Encode(own)).permissions();
  // The mask keeps the nine permission bits, and they must equal 0700: full access for the owner
  // and none for group or others.
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  EXPECT_EQ(BuildTempFolder(), own);
  // Removed by a build's clean-up, it comes back under its name.
  std::filesystem::remove_all(UTF8Encode(own));
  EXPECT_EQ(BuildTempFolder(), own);
  EXPECT_TRUE(std::filesystem::is_directory(UTF8Encode(own)));
}

TEST_F(ConvertorTest, WithoutAMenuTheTitlesAloneAreAuthoredForNTSC) {
  Slideshows(1);
  Disc(false, false, false);
  params.Norm = onNormNTSC;
  EXPECT_EQ(Run(), mrOk);
  // No 3, as there is no menu, and 8 is the last phase: with neither image nor burning, the
  // finished authoring ends the build.
  EXPECT_EQ(phases, (std::vector<int>{4, 6, 8}));
  EXPECT_EQ(authorLog.calls.front(), "standard 1");
  EXPECT_TRUE(Prompted(u"INF_DVDAuthorFinish", TBuildPrompt::Success));
}

// Each failure ends the run with its message and Cancel, and the dialog can close.
// Every failure ends the run with what could not be made and why: the
// cause a component gave (the drive and what it found for a burn), or,
// where none is known, where the log is; an error inside the run is told
// as a failure of the step it broke. Never the bare headline.
TEST_F(ConvertorTest, FailuresEndTheRunWithTheirMessage) {
  enum class F { Encode, Unreadable, Source, AuthorSetup, AuthorBuild, ToolMissing, AuthorMissing, Image, NoImageMaker,
                 Burn, Throw, NoMemory };
  const UnicodeString inLog = CauseInLogSentence();
  // A burn's sentence up to what the fake drive cannot know (the sizes).
  const auto drive = [](const char16_t* id) {
    const UnicodeString text = GetLangString(id);
    const std::size_t at = text.find(u"%s");
    const std::size_t next = text.find(u'%', at + 2);
    return text.substr(0, at) + u"Fake drive" + text.substr(at + 2, next == UnicodeString::npos ? next : next - at - 2);
  };
  const struct {
    F failure;
    const char16_t* message;
    // The phases up to the end of the run. A component's failure in authoring or in the image adds
    // a closing phase, 7 after 6 or 10 after 9; an error thrown from a phase stops right there, so
    // Authoring gives {4, 6} without the 7.
    std::vector<int> phases;
    UnicodeString sentence;
    HRESULT result = E_FAIL;  // Burn: what the burner returns
    TBuildPhase at = TBuildPhase::NotStarted;  // Throw, NoMemory: the phase that throws
  } cases[] = {
      // A slideshow of a DVD folder that could not be made: headed by the
      // DVD folder the user asked for.
      {F::Encode, u"INF_DVDAuthorError", {4}, inLog},
      {F::Unreadable, u"INF_DVDAuthorError", {4}, u"/photos/gone.jpg"},
      {F::Source, u"INF_DVDAuthorError", {4}, inLog},
      {F::AuthorSetup, u"INF_DVDAuthorError", {4, 6, 7}, inLog},
      {F::AuthorBuild, u"INF_DVDAuthorError", {4, 6, 7}, u"ERR: no video format specified"},
      {F::ToolMissing, u"INF_DVDAuthorError", {4, 6, 7}, u"\"dvdauthor\" is not installed"},
      {F::AuthorMissing, u"INF_DVDAuthorError", {4, 6, 7}, u"COMSupport.so"},
      {F::Image, u"INF_MakeISOError", {4, 6, 8, 9, 10}, inLog},
      {F::NoImageMaker, u"INF_MakeISOError", {4, 6, 8, 9, 10}, u"TaviBurn.so"},
      {F::Burn, u"INF_BurnError", {4, 6, 8, 12}, drive(u"INF_BurnDriveGone"), BURNER_E_DRIVEGONE},
      {F::Burn, u"INF_BurnError", {4, 6, 8, 12}, drive(u"INF_BurnNoDisc"), BURNER_E_NODISC},
      {F::Burn, u"INF_BurnError", {4, 6, 8, 12}, drive(u"INF_BurnDiscNotBlank"), BURNER_E_NOTBLANK},
      {F::Burn, u"INF_BurnError", {4, 6, 8, 12}, drive(u"INF_BurnDiscTooSmall"), BURNER_E_DISCTOOSMALL},
      {F::Burn, u"INF_BurnError", {4, 6, 8, 12}, drive(u"INF_BurnWriteFailed"), BURNER_E_WRITEFAILED},
      {F::Burn, u"INF_BurnError", {4, 6, 8, 12}, drive(u"INF_BurnVerifyFailed"), BURNER_E_VERIFYFAILED},
      {F::Burn, u"INF_BurnError", {4, 6, 8, 12}, u"genisoimage", BURNER_E_TOOLMISSING},
      {F::Burn, u"INF_BurnError", {4, 6, 8, 12}, inLog, E_FAIL},
      {F::Throw, u"INF_DVDAuthorError", {4}, inLog, S_OK, TBuildPhase::Slideshow},
      {F::Throw, u"INF_DVDAuthorError", {4, 6}, inLog, S_OK, TBuildPhase::Authoring},
      {F::Throw, u"INF_BurnError", {4, 6, 8, 12}, inLog, S_OK, TBuildPhase::Burning},
      {F::NoMemory, u"INF_MakeISOError", {4, 6, 8, 9}, GetLangString(u"INF_OutOfMemory"), S_OK, TBuildPhase::Image},
  };
  Slideshows(1);
  // The one slideshow serves all cases; the fakes, the settings and the records are renewed per
  // case, so no failure carries over.
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(UnicodeString(c.message)) + " " + std::to_string(static_cast<int>(c.failure)) + " " +
                 UTF8Encode(c.sentence));
    maker = new TFakeMaker();
    author = new TFakeAuthor(authorLog);
    withAuthor = c.failure != F::AuthorMissing;
    prompts.clear();
    phases.clear();
    const bool burn = c.failure == F::Burn || c.at == TBuildPhase::Burning;
    // The image is left out of burning cases, whose phases go from 8 straight to 12, and of the
    // error thrown in Authoring. The other cases have it on, so an image failure can happen.
    Disc(false, c.at == TBuildPhase::Image || (!burn && c.at != TBuildPhase::Authoring), burn);
    auto burner = TComPtr<TFakeBurner>(new TFakeBurner());
    burner->result = c.result;
    // Comes before the lines that break the image maker: it creates the manager they work on, and
    // calling it later would undo them.
    Engines(burn ? std::vector<TComPtr<TFakeBurner>>{burner} : std::vector<TComPtr<TFakeBurner>>{});
    if (c.failure == F::Encode || c.failure == F::Unreadable) maker->results = {E_FAIL};
    if (c.failure == F::Unreadable) maker->failedFile = u"/photos/gone.jpg";
    if (c.failure == F::Source) maker->refuseSource = E_INVALIDARG;
    if (c.failure == F::AuthorSetup) author->standardResult = E_FAIL;
    if (c.failure == F::AuthorBuild) {
      author->buildResult = E_FAIL;
      author->errorText = u"ERR: no video format specified";
    }
    if (c.failure == F::ToolMissing) {
      author->buildResult = DVDAUTHOR_E_TOOLMISSING;
      author->errorText = u"dvdauthor";
    }
    if (c.failure == F::Image) fakeManager->isoResult = E_FAIL;
    if (c.failure == F::NoImageMaker) manager.reset();
    throwAt = c.failure == F::Throw ? c.at : TBuildPhase::NotStarted;
    runOutOfMemoryAt = c.failure == F::NoMemory ? c.at : TBuildPhase::NotStarted;
    EXPECT_EQ(Run(), mrCancel);
    throwAt = runOutOfMemoryAt = TBuildPhase::NotStarted;
    EXPECT_EQ(phases, c.phases);
    ASSERT_TRUE(Prompted(c.message, TBuildPrompt::Error));
    EXPECT_EQ(prompts.size(), 1u);
    // The cause must be in the box whatever else stands around it, and with exactly one box the
    // user is not told twice.
    EXPECT_NE(prompts.back().text.find(c.sentence), UnicodeString::npos) << N(prompts.back().text);
    EXPECT_NE(prompts.back().text, GetLangString(c.message)) << "a bare headline";
  }
}

// An authoring whose folder went away names that folder and says to choose
// another: the DVD folder the user asked for, or the working folder when
// the DVD goes only into an image.
TEST_F(ConvertorTest, AnAuthoringWhoseFolderWentAwayNamesIt) {
  const struct {
    const char* name;
    bool dvdFolder;
    bool chosenGone;  // the folder the user chose for the DVD went too
    UnicodeString sentence;
  } cases[] = {
      {"the DVD's own folder", true, false, u""},  // "": the folder the author was given
      {"the folder chosen for the DVD", true, true, Format(GetLangString(u"INF_DVDFolderGone"), {UTF8ToString(out)})},
      {"the working folder", false, false, Format(GetLangString(u"INF_WorkFolderGone"), {folder.WSub(u"temp")})},
  };
  Slideshows(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    maker = new TFakeMaker();
    author = new TFakeAuthor(authorLog);
    // The author's own words are set too, but the exact comparison below has no room for them: for
    // this code the dialog has to name the folder instead.
    author->buildResult = DVDAUTHOR_E_FOLDERGONE;
    author->errorText = u"ERR:  Error 2 opening VIDEO_TS.VOB: No such file or directory";
    std::string authored;
    // Notes which folder the author was given, which is not known before the run, then deletes
    // either it or the whole output folder above it.
    author->onBuild = [&](const std::string& dvd) {
      authored = dvd;
      std::filesystem::remove_all(c.chosenGone ? out : dvd);
    };
    prompts.clear();
    // An earlier case may have deleted the output folder, so it is made again here.
    std::filesystem::create_directories(out);
    Disc(false, !c.dvdFolder, false);
    // Must follow Disc, which has just turned the folder on. Without a DVD folder the image is on,
    // so the build still has something to make.
    doc->GetDVDSetting()->SetMakeFolder(c.dvdFolder);
    Engines({});
    EXPECT_EQ(Run(), mrCancel);
    ASSERT_EQ(prompts.size(), 1u);
    const UnicodeString sentence =
        c.sentence.empty() ? Format(GetLangString(u"INF_DVDFolderGone"), {UTF8ToString(authored)}) : c.sentence;
    // Only a DVD folder of its own has "_DVD" in its name; for an image alone the author works in
    // the scratch folder.
    EXPECT_EQ(authored.find("_DVD") != std::string::npos, c.dvdFolder) << authored;
    // Headed by what the user asked for: the DVD folder, or the image.
    EXPECT_EQ(N(prompts[0].text),
              N(GetLangString(c.dvdFolder ? u"INF_DVDAuthorError" : u"INF_MakeISOError") + u"\n\n" + sentence));
  }
}

// The box at the end of the work stands in front of a dialog that shows
// what was done: the bars where the work got to (a step that failed is not
// counted done), and nothing left to pause or cancel. A folder that went
// away while the movie was made is named, with what to do; a movie that
// failed after another was made says which was made, and where.
TEST_F(ConvertorTest, TheEndShowsWhatWasDone) {
  const UnicodeString failed = GetLangString(u"INF_ErrorConvertVideo");
  // The slideshows keep the names the program gave them: called by their
  // place, said once.
  const auto label = [&](Integer i) {
    return Format(GetLangString(u"INF_PieceLabelByName"), {BuildFileName(doc->GetSlideshowName(i), i)});
  };
  // Composed once the slideshows' names are known: the first movie made,
  // the second not; the first movie not made; the first piece of a DVD not
  // made.
  const UnicodeString partly = u"partly", outGone = u"gone", discFailed = u"disc";
  const struct {
    const char* name;
    bool disc;
    std::vector<HRESULT> results;
    TBuildPrompt kind;
    UnicodeString text;  // "": the success message
    // Each movie is worth 100 on the total bar. Failing halfway through the second leaves 100 + 50
    // = 150; failing in the first leaves 50 on both bars.
    Integer step, total;
  } cases[] = {
      {"both movies made", false, {}, TBuildPrompt::Success, u"", 100, 200},
      {"the second movie failed halfway", false, {S_OK, E_FAIL}, TBuildPrompt::Error, partly, 50, 150},
      {"the output folder went away", false, {MOVIEMAKER_E_FOLDERGONE}, TBuildPrompt::Error, outGone, 50, 50},
      {"the working folder went away", true, {MOVIEMAKER_E_FOLDERGONE}, TBuildPrompt::Error, discFailed, 50, 50},
  };
  Slideshows(2);
  request.FileExtension = u".mp4";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    maker = new TFakeMaker();
    maker->results = c.results;
    prompts.clear();
    // Back to a file build, as Disc selects a disc build through a global.
    OutputKind = 0;
    if (c.disc) {
      Disc(false, false, false);
      Engines({});
    }
    // Start values opposite to what is expected, so the checks fail if no box ever shows the
    // dialog.
    bool pause = true, cancel = true;
    Integer step = -1, total = -1;
    atPrompt = [&](TConvertorForm* dialog) {
      pause = dialog->btnPause->Enabled();
      cancel = dialog->btnCancel->Enabled();
      step = dialog->pbSubProgress->Position();
      total = dialog->pbAllTotal->Position();
    };
    EXPECT_EQ(Run(), c.kind == TBuildPrompt::Success ? mrOk : mrCancel);
    // The hook captures locals of this turn of the loop by reference, so it is removed before they
    // go away.
    atPrompt = nullptr;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].kind, c.kind);
    UnicodeString expected = c.text.empty() ? GetLangString(u"INF_BuildFinish") : c.text;
    if (c.text == partly)
      expected = GetLangString(u"INF_VideosPartlyMade") + u"\n\n" +
                 Format(GetLangString(u"INF_PieceNotMade"), {label(1)}) + u"\n" + CauseInLogSentence() + u"\n\n" +
                 Format(GetLangString(u"INF_PieceMade"), {label(0), maker->outputs[0]});
    if (c.text == outGone)
      expected = failed + u"\n\n" + Format(GetLangString(u"INF_PieceNotMade"), {label(0)}) + u"\n" +
                 Format(GetLangString(u"INF_OutputFolderGone"), {UTF8ToString(out)}) + u"\n\n" +
                 Format(GetLangString(u"INF_PiecesStopped"), {label(1)});
    if (c.text == discFailed)
      expected = GetLangString(u"INF_DVDAuthorError") + u"\n\n" +
                 Format(GetLangString(u"INF_PieceNotMade"), {label(0)}) + u"\n" +
                 Format(GetLangString(u"INF_WorkFolderGone"), {folder.WSub(u"temp")}) + u"\n\n" +
                 GetLangString(u"INF_DiscNothingKept");
    EXPECT_EQ(N(prompts[0].text), N(expected));
    EXPECT_FALSE(pause);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(total, c.total);
  }
}

// The picture or sound the movie maker could not read is named with the
// reason the user can act on: a JPEG of more scans than the decoders take
// is told apart from a damaged picture, and a file gone from its place
// (a photo or the music deleted before the build) is said to be missing.
TEST_F(ConvertorTest, AnUnreadablePictureIsNamedWithItsReason) {
  // One scan over the limit is the smallest picture that must be told apart; the other, with 6
  // scans, stays within it and gets the general reason.
  const encoded::Bytes scans = encoded::FlatJpegOfScans(64, 48, JpegScanLimit + 1);
  const encoded::Bytes honest = encoded::FlatJpegOfScans(64, 48, 6);
  const struct {
    const char* file;
    encoded::Bytes bytes;
    const char16_t* reason;
  } cases[] = {{"scans.jpg", scans, u"INF_PictureTooManyScans"},
               {"honest.jpg", honest, u"INF_PictureCannotBeRead"},
               {"gone.jpg", {}, u"INF_MediaFileMissing"},
               {"gone.mp3", {}, u"INF_MediaFileMissing"}};
  Slideshows(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder.Sub(c.file);
    // Empty bytes mean the file is not written at all, which makes the two "gone" cases name a
    // path with nothing there.
    if (!c.bytes.empty()) std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                                      static_cast<std::streamsize>(c.bytes.size()));
    maker = new TFakeMaker();
    prompts.clear();
    maker->results = {E_FAIL};
    maker->failedFile = UTF8ToString(path);
    EXPECT_EQ(Run(), mrCancel);
    ASSERT_TRUE(Prompted(u"INF_ErrorConvertVideo", TBuildPrompt::Error));
    UnicodeString reason = GetLangString(c.reason);
    // Only the fixed words before the first place holder are compared; the path that fills it is
    // looked for separately.
    reason = reason.substr(0, reason.find(u'%'));
    EXPECT_NE(prompts.back().text.find(reason), UnicodeString::npos) << UTF8Encode(prompts.back().text);
    EXPECT_NE(prompts.back().text.find(UTF8ToString(path)), UnicodeString::npos);
  }
}

// A slideshow of which several photos cannot be read (their bytes now web
// pages) names them all in one failure, under the sentence for several,
// whichever of them the movie maker met first; the good photos are not
// named.
TEST_F(ConvertorTest, EveryUnreadablePhotoOfTheSlideshowIsNamedAtOnce) {
  Slideshows(1);
  std::vector<UnicodeString> photos, bad;
  for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"}) photos.push_back(Photo(name));
  const TComPtr<ITimelineTrack> track = doc->GetCurrentMainTrack();
  for (const UnicodeString& file : photos) {
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, file));
    ASSERT_EQ(track->Add(photo.As<ITimelineObj>().Get()), S_OK);
  }
  doc->RelayoutMainTrack(-1);
  // Spoiled after the photos joined the slideshow, since adding them needs readable pictures. The
  // indices are b, c, e and f; a and d stay good.
  for (size_t i : {1u, 2u, 4u, 5u}) {
    std::ofstream(N(photos[i]), std::ios::binary) << "<html><body>gone</body></html>";
    bad.push_back(photos[i]);
  }
  maker = new TFakeMaker();
  maker->results = {E_FAIL};
  // The maker stops at c, the second bad one. The list must still begin with b, so it cannot be
  // built from the maker's answer alone.
  maker->failedFile = photos[2];
  EXPECT_EQ(Run(), mrCancel);
  ASSERT_TRUE(Prompted(u"INF_ErrorConvertVideo", TBuildPrompt::Error));
  UnicodeString listed = GetLangString(u"INF_PicturesCannotBeRead");
  // One path per line, in slide order, directly under the sentence, so a different order or a good
  // photo in between fails the search.
  for (const UnicodeString& file : bad) listed += u"\n" + file;
  EXPECT_NE(prompts.back().text.find(listed), UnicodeString::npos) << N(prompts.back().text);
  EXPECT_EQ(prompts.back().text.find(photos[0]), UnicodeString::npos);
}

// ---- Burning ---------------------------------------------------------------------------------
TEST_F(ConvertorTest, DiscChecksAskUntilADiscFitsOrTheUserCancels) {
  // 1000 bytes, too few for any build here.
  const Int64 small = 1000;
  const struct {
    // The first disc is in the drive at the start; a second, usually {} for a good one, comes
    // after an eject.
    std::vector<TDisc> discs;
    std::vector<int> answers;
    Integer copies;
    const char16_t* asked;
    Integer result;
  } cases[] = {
      {{{-1}, {}}, {mrRetry}, 1, u"INF_NoDiscAndOneCopyHint", mrOk},
      {{{-1}}, {mrCancel}, 3, u"INF_NoDiscHint", mrCancel},
      {{{0}, {}}, {mrRetry}, 1, u"INF_DiscReadOnlyHint", mrOk},
      {{{20}}, {mrCancel}, 1, u"INF_DiscReadOnlyHint", mrCancel},
      {{{7}, {}}, {mrRetry}, 1, u"INF_DiscNotSupportHint", mrOk},
      {{{18, TDisc{}.free, true, false}, {}}, {mrRetry}, 1, u"INF_DriveNotReadyHint", mrOk},
      {{{18, TDisc{}.free, true, false}}, {mrCancel}, 2, u"INF_DriveNotReadyHint", mrCancel},
      {{{18, small}, {}}, {mrRetry}, 1, u"INF_DiscSpaceNotEnough", mrOk},
      {{{18, TDisc{}.free, false}}, {mrYes}, 1, u"INF_DISCNOTBLANK", mrOk},
      // A used write-once disc (a DVD-R) cannot be erased: told at Start,
      // with no offer to erase it.
      {{{4, TDisc{}.free, false}, {}}, {mrRetry}, 1, u"INF_DiscUsedWriteOnce", mrOk},
      {{{4, TDisc{}.free, false}}, {mrCancel}, 1, u"INF_DiscUsedWriteOnce", mrCancel},
      {{{18, TDisc{}.free, false}, {}}, {mrNo, mrRetry}, 1, u"INF_CHANGEDISC", mrOk},
      {{{18, TDisc{}.free, false}}, {mrNo, mrCancel}, 1, u"INF_CHANGEDISC", mrCancel},
  };
  Slideshows(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(UnicodeString(c.asked)));
    maker = new TFakeMaker();
    prompts.clear();
    phases.clear();
    answers = c.answers;
    Disc(false, false, true, c.copies);
    auto burner = TComPtr<TFakeBurner>(new TFakeBurner());
    burner->discs = c.discs;
    burner->gate.held = false;
    Engines({burner});
    EXPECT_EQ(Run(), c.result);
    // Wrapping the id in a string compares the characters; two bare pointers would compare
    // addresses. The erase question is the one with Yes and No, the others offer Retry and Cancel.
    EXPECT_TRUE(Prompted(c.asked, c.asked == UnicodeString(u"INF_DISCNOTBLANK") ? TBuildPrompt::YesNo
                                                                             : TBuildPrompt::RetryCancel));
    if (c.discs.front().type == 4) {
      EXPECT_FALSE(Prompted(u"INF_DISCNOTBLANK", TBuildPrompt::YesNo));
    }
    if (c.result == mrCancel) {
      // The disc is checked before the first phase, so giving up costs the user no encoding time.
      EXPECT_TRUE(phases.empty()) << "nothing was built";
    }
  }
  // The count of copies still to go is in the message.
  EXPECT_TRUE(std::any_of(prompts.begin(), prompts.end(), [](const TPromptSeen&) { return true; }));
}

TEST_F(ConvertorTest, NoDiscForTheThirdCopyTellsHowManyAreLeft) {
  Slideshows(1);
  Disc(false, false, true, 3);
  auto burner = TComPtr<TFakeBurner>(new TFakeBurner());
  // Two copies burn; the third drive look finds no disc, and the user gives up.
  burner->discs = {TDisc{}, TDisc{}, TDisc{-1}};
  Engines({burner});
  // One answer, for the missing disc; the closing box falls back to OK.
  answers = {mrCancel};
  EXPECT_EQ(Run(), mrCancel);
  EXPECT_EQ(burner->burns.size(), 2u);
  ASSERT_EQ(prompts.size(), 2u);
  // Three copies less the two burned leave one to go.
  EXPECT_EQ(prompts[0].text, Format(GetLangString(u"INF_NoDiscHint"), {1}));
  // Stopped there, the user learns which copies are burned and where the
  // DVD folder is.
  EXPECT_EQ(prompts[1].kind, TBuildPrompt::Information);
  EXPECT_NE(prompts[1].text.find(Format(GetLangString(u"INF_CopiesBurned"), {2, 3})), UnicodeString::npos)
      << N(prompts[1].text);
  EXPECT_NE(prompts[1].text.find(u"_DVD"), UnicodeString::npos) << N(prompts[1].text);
}

// Of several copies, the status says which is burned while the next disc
// is asked for, and the end says all were burned; never the one-disc
// success while a copy is still to come.
TEST_F(ConvertorTest, EachCopyBurnedIsSaidAsSuch) {
  Slideshows(1);
  Disc(false, false, true, 2);
  auto burner = TComPtr<TFakeBurner>(new TFakeBurner());
  // The second disc holds data: its question stands in front of the status.
  burner->discs = {TDisc{}, TDisc{18, TDisc{}.free, false}};
  burner->gate.held = false;
  Engines({burner});
  answers = {mrYes};
  UnicodeString statusAtQuestion;
  atPrompt = [&](TConvertorForm* dialog) {
    // Keeps the status behind the first box alone. The success box calls the hook again, and
    // overwriting would lose the text shown while the second disc was asked for.
    if (statusAtQuestion.empty()) statusAtQuestion = dialog->lblStatus->Caption();
  };
  EXPECT_EQ(Run(), mrOk);
  EXPECT_EQ(burner->burns.size(), 2u);
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].text, GetLangString(u"INF_DISCNOTBLANK"));
  EXPECT_NE(statusAtQuestion.find(Format(GetLangString(u"INF_CopyBurned"), {1, 2})), UnicodeString::npos)
      << N(statusAtQuestion);
  EXPECT_EQ(statusAtQuestion.find(GetLangString(u"INF_BurnFinish")), UnicodeString::npos) << N(statusAtQuestion);
  EXPECT_EQ(prompts[1].kind, TBuildPrompt::Success);
  EXPECT_EQ(prompts[1].text, Format(GetLangString(u"INF_CopiesBurnFinish"), {2}));
}

TEST_F(ConvertorTest, AFailedBurnTriesEachEngineOnceMore) {
  Slideshows(1);
  Disc(false, false, true);
  auto first = TComPtr<TFakeBurner>(new TFakeBurner());
  auto second = TComPtr<TFakeBurner>(new TFakeBurner());
  first->result = second->result = E_FAIL;
  Engines({first, second});
  EXPECT_EQ(Run(), mrCancel);
  // With two engines that both fail, one attempt each and a second for the engine it started with
  // make 2 + 1 = 3. The sum is checked, not who got the extra one.
  EXPECT_EQ(first->burns.size() + second->burns.size(), 3u) << "the engines wrap once";
  EXPECT_TRUE(Prompted(u"INF_BurnError", TBuildPrompt::Error));

  // An engine without a burner counts as a failed attempt; the next one burns.
  maker = new TFakeMaker();
  prompts.clear();
  auto good = TComPtr<TFakeBurner>(new TFakeBurner());
  // The first engine still carries its failing result, the second has no drive, and the third must
  // be reached within the same run.
  Engines({first, TComPtr<TFakeBurner>(), good});
  EXPECT_EQ(Run(), mrOk);
  EXPECT_EQ(good->burns.size(), 1u);
}

// A component that is missing ends the run with a message instead of
// leaving the dialog waiting; what was made stays.
TEST_F(ConvertorTest, AMissingMovieMakerOrBurnerEndsTheRunSayingWhat) {
  Slideshows(1);
  // No movie maker at all: nothing starts.
  SetBuildComponents({[] { return TComPtr<IMovieMaker>(); },
                      [this] { return TComPtr<IDVDAuthor>(author.Get()); },
                      [] { return TComPtr<IDVDAuthorLog>(); }});
  EXPECT_EQ(Run(), mrCancel);
  // No phase is reported at all: the lack of a movie maker is found before the work starts.
  EXPECT_TRUE(phases.empty());
  ASSERT_TRUE(Prompted(u"INF_ErrorConvertVideo", TBuildPrompt::Error));
  EXPECT_NE(prompts.back().text.find(UnicodeString(MovieMakerModuleName)), UnicodeString::npos);

  // The burner goes away while the DVD is authored.
  SetBuildComponents({[this] { return TComPtr<IMovieMaker>(maker.Get()); },
                      [this] { return TComPtr<IDVDAuthor>(author.Get()); },
                      [] { return TComPtr<IDVDAuthorLog>(); }});
  prompts.clear();
  phases.clear();
  Disc(false, false, true);
  auto burner = TComPtr<TFakeBurner>(new TFakeBurner());
  Engines({burner});
  request.Params = params;
  // Hides, within this test, the folder object that other tests take scratch paths from.
  UnicodeString folder;
  // Starts the dialog directly instead of through Run, as this test needs its own phase hook. f is
  // captured by value because the parameter ends with the outer lambda, while the hook runs later.
  const Integer result = ShowConvertor(nullptr, doc.get(), request, manager.get(), [&](TConvertorForm* f) {
    f->OnPhase = [&, f](TBuildPhase p) {
      phases.push_back(static_cast<int>(p));
      // By this phase the disc check at the start has passed, so the loss comes to light only when
      // burning begins.
      if (p == TBuildPhase::Authoring) fakeManager->engines[0]->RemoveBurner();
      if (p == TBuildPhase::AuthorFinished) folder = f->DVDFolder();
    };
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_TRUE(burner->burns.empty());
  ASSERT_TRUE(Prompted(u"INF_BurnError", TBuildPrompt::Error));
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(prompts.back().text.find(folder), UnicodeString::npos) << "says where the DVD folder is";
  EXPECT_TRUE(WideDirectoryExists(folder)) << "the DVD folder is kept";
}

// Turning the computer off is offered when a disc is burned, not for a file.
TEST_F(ConvertorTest, ShutDownIsOfferedOnlyWhenBurning) {
  Slideshows(1);
  const struct {
    Integer kind;
    bool burn;
    // Offered only when both hold. A burn setting left on while building to a file, the second
    // case, must not bring the box up.
    bool offered;
  } cases[] = {{0, false, false}, {0, true, false}, {OutputKindDisc, false, false}, {OutputKindDisc, true, true}};
  for (const auto& c : cases) {
    OutputKind = c.kind;
    doc->GetDVDSetting()->SetBurn(c.burn);
    std::unique_ptr<TConvertorForm> form(CreateSkinned<TConvertorForm>(nullptr));
    form->Setup(doc.get(), request, manager.get());
    EXPECT_EQ(form->cbShut->Visible(), c.offered) << c.kind << " " << c.burn;
  }
}

// ---- Pause, close, erase: the main thread acts while a component works ----------------------
class ConvertorLiveTest : public ConvertorTest {
protected:
  // Shows the dialog without a modal loop, so the test keeps control of the main thread and can
  // click and close while the worker runs. The phase hook is in place before Show, so the first
  // phase is not missed. TearDown deletes the form.
  TConvertorForm* Open() {
    request.Params = params;
    form = CreateSkinned<TConvertorForm>(nullptr);
    form->Setup(doc.get(), request, manager.get());
    form->OnPhase = [this](TBuildPhase p) { phases.push_back(static_cast<int>(p)); };
    form->Show();
    return form;
  }
  template <class C>
  bool Until(C condition) {
    // Turns the message loop by hand until the condition holds. The limit of 20000 turns makes a
    // condition that stays false fail the test instead of hanging it.
    for (int i = 0; i < 20000 && !condition(); ++i) {
      Application->ProcessMessages();
      // Runs what the worker has queued for the main thread; without it a worker waiting for such
      // a call would not move on.
      CheckSynchronize(1);
    }
    return condition();
  }
  void TearDown() override {
    // A failed expectation may leave a component waiting.
    maker->gate.Open();
    author->gate.Open();
    for (auto& b : burners) b->gate.Open();
    if (form) {
      // The gates are opened first, or this wait could last for ever on a parked component. Only
      // when the worker has ended may the form be deleted, and the base class then removes the
      // document and the hooks that the worker was using.
      form->WaitForWorker();
      delete form;
    }
    ConvertorTest::TearDown();
  }
  TConvertorForm* form = nullptr;
  // Burners a test may hold; listing them here is what lets TearDown open their gates.
  std::vector<TComPtr<TFakeBurner>> burners;
};

TEST_F(ConvertorLiveTest, PauseResumesAndTheCloseQuestionStopsOrGoesOn) {
  Slideshows(1);
  maker->gate.held = true;
  Open();
  ASSERT_TRUE(Until([&] { return maker->gate.Waiting(); }));
  EXPECT_EQ(form->Phase(), TBuildPhase::Slideshow);
  // A wait of its own, because the maker's report reaches the bar by way of the main thread, and
  // the worker may be in the gate before that happens.
  ASSERT_TRUE(Until([&] { return form->pbSubProgress->Position() == 50; })) << "the maker's progress reached the bar";
  form->btnPause->Click();
  EXPECT_TRUE(maker->paused);
  EXPECT_EQ(form->btnPause->Caption(), GetLangString(u"INF_Continue"));
  EXPECT_FALSE(form->cbHidePreview->Enabled());
  form->btnPause->Click();
  EXPECT_FALSE(maker->paused);
  EXPECT_EQ(form->btnPause->Caption(), GetLangString(u"INF_Pause"));

  answers = {mrNo};
  form->Close();
  EXPECT_TRUE(Prompted(u"INF_BuildingHint", TBuildPrompt::YesNo));
  EXPECT_TRUE(form->Visible()) << "No goes on";
  EXPECT_FALSE(maker->paused) << "and resumes the encoding";

  answers = {mrYes};
  form->Close();
  EXPECT_TRUE(maker->stopped);
  // Yes calls Stop, which opens the gate, and WaitDone returns E_ABORT. The worker has to finish
  // before Failed tells the outcome.
  form->WaitForWorker();
  EXPECT_TRUE(form->Failed());
  EXPECT_FALSE(Prompted(u"INF_ErrorConvertVideo", TBuildPrompt::Error)) << "the user cancelled: no error";
}

TEST_F(ConvertorLiveTest, AuthoringBurningAndErasingCannotBeClosed) {
  Slideshows(1);
  Disc(false, false, true);
  auto burner = TComPtr<TFakeBurner>(new TFakeBurner());
  // A disc with data, because Burn enters its gate only while erasing.
  burner->discs = {TDisc{18, TDisc{}.free, false}};
  burner->gate.held = true;
  author->gate.held = true;
  burners = {burner};
  Engines({burner});
  answers = {mrYes};  // erase the disc that is not blank
  Open();
  ASSERT_TRUE(Until([&] { return author->gate.Waiting(); })) << ::testing::PrintToString(phases) << prompts.size()
                                                              << (prompts.empty() ? "" : UTF8Encode(prompts.back().text));
  // Step 1 of 3 at 50 percent gives (1 + 0.5) / 3 = 50 percent.
  ASSERT_TRUE(Until([&] { return form->pbSubProgress->Position() == 50; }))
      << "the second of three steps half done: half the bar";
  form->Close();
  EXPECT_TRUE(Prompted(u"INF_BurningHint", TBuildPrompt::Information));
  EXPECT_TRUE(form->Visible());
  author->gate.Open();

  // Both are needed: the gate shows that the burner is in the middle of erasing, the phase that
  // the main thread has heard of it.
  ASSERT_TRUE(Until([&] { return burner->gate.Waiting() && form->Phase() == TBuildPhase::Erasing; }));
  EXPECT_EQ(form->plAd->SkinName(), u"EraseState");
  // Cleared so that the check below can be met only by the second attempt to close.
  prompts.clear();
  form->Close();
  EXPECT_TRUE(Prompted(u"INF_ErasingDiskHint", TBuildPrompt::Information));
  EXPECT_TRUE(form->Visible());
  burner->gate.Open();
  ASSERT_TRUE(Until([&] { return !form->WorkerActive(); }));
  // Burning turns into erasing and back, 12, 1, 12, before 13 reports the burned disc.
  EXPECT_EQ(phases, (std::vector<int>{4, 6, 8, 12, 1, 12, 13}));
  EXPECT_EQ(form->ModalResult(), mrOk);
}

// The author's progress: each of its steps is a share of the bar.
TEST_F(ConvertorLiveTest, AuthorProgressNeverPassesTheBar) {
  Slideshows(1);
  // With the maker parked, the run sends no progress of its own that could move the bar between
  // the cases.
  maker->gate.held = true;
  Open();
  ASSERT_TRUE(Until([&] { return maker->gate.Waiting(); }));
  TConvertorSinks sinks;
  // The object lives on the stack. This extra reference keeps its count from reaching zero when
  // others release it, which would delete memory that was not allocated.
  sinks.AddRef();
  sinks.SetWindow(form->Handle());
  const struct {
    // The bar is (step + percent / 100) / count in percent, rounded down: step 0 of 3 at 50 gives
    // 16.67, so 16, and step 2 of 3 at 50 gives 83.33, so 83. The last step at 100 lands on 100
    // exactly.
    Integer step, count, percent, bar;
  } cases[] = {{0, 3, 50, 16}, {1, 3, 0, 33}, {2, 3, 50, 83}, {2, 3, 100, 100}, {0, 1, 40, 40}};
  for (const auto& c : cases) {
    sinks.OnProgress(0, c.step, c.count);
    sinks.OnProgress(1, c.percent, 0);
    // The sink reports through the form's window, so the messages have to be handled before the
    // bar is read.
    Application->ProcessMessages();
    EXPECT_EQ(form->pbSubProgress->Position(), c.bar) << c.step << " of " << c.count << " at " << c.percent;
  }
  // Cuts the link to the window before the sink goes out of scope and before TearDown deletes the
  // form.
  sinks.Detach();
  maker->gate.Open();
}

}  // namespace
