// The movie maker companion: reads the slideshow (or the DVD menu page) into
// a render plan on the caller's thread (the model's objects are never
// touched from the encoding thread), then encodes the plan on its own thread
// with pause, resume and stop between frames.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "render/MovieEncode.h"
#include "companions/include/EditService_TLB.h"
#include "companions/include/MovieMaker_TLB.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/CompanionModule.h"
#include "core/LogUtils.h"
#include "mediatime/SoundDecoding.h"
#include "render/AudioMix.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"

namespace {

// The size a frame of fw x fh shows at in a client area of cw x ch: as large
// as fits, its shape kept (as the window draws it).
void FittedSize(int fw, int fh, int cw, int ch, int& w, int& h) {
  w = cw;
  h = ch;
  if (Int64(cw) * fh <= Int64(ch) * fw)
    h = int((Int64(fh) * cw + fw / 2) / fw);
  else
    w = int((Int64(fw) * ch + fh / 2) / fh);
  w = std::max(1, w);
  h = std::max(1, h);
}

// The frame made w x h (smaller, or in its shown shape when its pixels are
// not square), each pixel the mean of four points spread over the block of
// pixels it stands for: enough for a preview, and the preview window then
// shows it without scaling and only the small picture is copied to it. On
// the encoding thread, a few hundred microseconds for a DVD frame.
void ShrinkFrame(const render::TFrame& frame, int w, int h, std::vector<Cardinal>& out) {
  const int fw = frame.Width, fh = frame.Height;
  out.resize(std::size_t(w) * std::size_t(h));
  // The two sample columns (rows) in each block: a quarter and three
  // quarters of the way across it.
  const auto samples = [](int n, int size, std::vector<int>& at) {
    at.resize(std::size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
      const Int64 first = Int64(i) * size, span = size;  // the block in units of 1/n pixel
      at[std::size_t(i) * 2] = int((4 * first + span) / (4 * Int64(n)));
      at[std::size_t(i) * 2 + 1] = std::min(size - 1, int((4 * first + 3 * span) / (4 * Int64(n))));
    }
  };
  std::vector<int> xs, ys;
  samples(w, fw, xs);
  samples(h, fh, ys);
  for (int y = 0; y < h; ++y) {
    const Cardinal* r0 = frame.Pixels.data() + std::size_t(ys[std::size_t(y) * 2]) * std::size_t(fw);
    const Cardinal* r1 = frame.Pixels.data() + std::size_t(ys[std::size_t(y) * 2 + 1]) * std::size_t(fw);
    Cardinal* dst = out.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x) {
      const Cardinal a = r0[xs[std::size_t(x) * 2]], b = r0[xs[std::size_t(x) * 2 + 1]];
      const Cardinal c = r1[xs[std::size_t(x) * 2]], d = r1[xs[std::size_t(x) * 2 + 1]];
      // Red and blue side by side, then green, each sum of four in 10 bits.
      const Cardinal rb = (a & 0xFF00FF) + (b & 0xFF00FF) + (c & 0xFF00FF) + (d & 0xFF00FF) + 0x020002;
      const Cardinal g = (a & 0xFF00) + (b & 0xFF00) + (c & 0xFF00) + (d & 0xFF00) + 0x0200;
      dst[x] = 0xFF000000u | ((rb >> 2) & 0xFF00FF) | ((g >> 2) & 0xFF00);
    }
  }
}

class TMovieMaker : public TComObject<TMovieMaker, IMovieMaker> {
public:
  ~TMovieMaker() override {
    Stop();
    Join();
  }

  HRESULT SetSource(ITimelineObj* source) noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Busy()) return E_ACCESSDENIED;
    if (!source) return E_POINTER;
    // A slideshow, or a DVD menu page made into a menu movie.
    TComPtr<IUnknown> show, page;
    if (FAILED(source->QueryInterface(ITimeline::InterfaceId, show.PutVoid())) || !show) {
      if (FAILED(source->QueryInterface(IMenuPage::InterfaceId, page.PutVoid())) || !page) return E_INVALIDARG;
    }
    source_ = source;
    sourceIsMenu_ = !show;
    rangeStart_ = 0;
    rangeStop_ = -1;
    return S_OK;
  }
  HRESULT SetOutputFile(const WideString& path) noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Busy()) return E_ACCESSDENIED;
    try {
      output_ = path;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT SetParams(const Byte* record) noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Busy()) return E_ACCESSDENIED;
    if (!record) return E_POINTER;
    hasParams_ = ReadOutputEncodeParams(record, OutputEncodeParamsSize, params_);
    return hasParams_ ? S_OK : E_INVALIDARG;
  }
  HRESULT SetEventSink(IMovieMakerEvents* sink) noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
    return S_OK;
  }
  HRESULT SetPreviewWindow(HWND window) noexcept override {
    if (window && !IsWindow(window)) return E_INVALIDARG;
    // The client area's size now, on the window's thread: frames larger than
    // it are made smaller on the encoding thread before they are handed over.
    RECT client{};
    if (window) GetClientRect(window, &client);
    std::lock_guard<std::mutex> lock(mutex_);
    if (preview_ && preview_ != window) ClearWindowVideoFrame(preview_);
    preview_ = window;
    previewWidth_ = client.right - client.left;
    previewHeight_ = client.bottom - client.top;
    return S_OK;
  }
  HRESULT EnablePreview(WordBool on) noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    previewOn_ = on != 0;
    return S_OK;
  }
  HRESULT SetStartOption(WordBool fresh) noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    fresh_ = fresh != 0;
    return S_OK;
  }
  HRESULT SetRange(TMediaTime start, TMediaTime stop) noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Busy()) return E_ACCESSDENIED;
    if (start < 0 || stop <= start) return E_INVALIDARG;
    rangeStart_ = start;
    rangeStop_ = stop;
    return S_OK;
  }

  HRESULT Start() noexcept override {
    bool beginning = false;
    try {
      return DoStart(beginning);
    } catch (const std::bad_alloc&) {
      if (!beginning) return E_OUTOFMEMORY;
      std::unique_lock<std::mutex> lock(mutex_);
      FailStart(lock, u"out of memory while reading the source");
      return E_OUTOFMEMORY;
    } catch (...) {
      if (!beginning) return E_UNEXPECTED;
      std::unique_lock<std::mutex> lock(mutex_);
      FailStart(lock, u"the source could not be read");
      return E_UNEXPECTED;
    }
  }

  HRESULT Pause() noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != TState::Running) return S_FALSE;
    state_ = TState::Paused;
    return S_OK;
  }

  HRESULT Stop() noexcept override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!Busy()) return S_FALSE;
      stopRequested_ = true;
      cv_.notify_all();
    }
    WaitDone();
    return S_OK;
  }

  HRESULT CheckSource(ITimelineObj* source, WideString* missing) noexcept override {
    if (!source || !missing) return E_POINTER;
    TComPtr<IUnknown> show, page;
    const bool isMenu = FAILED(source->QueryInterface(ITimeline::InterfaceId, show.PutVoid())) || !show;
    if (isMenu && (FAILED(source->QueryInterface(IMenuPage::InterfaceId, page.PutVoid())) || !page))
      return E_INVALIDARG;
    try {
      render::TMovieFormat format;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (hasParams_) format = render::FormatFromParams(params_);
      }
      render::TSlideshowPlan plan;
      UnicodeString error, file;
      bool read = ReadPlan(source, isMenu, format, plan, error, file);
      // The sound it uses, decoded as the encoding would: a stretch that
      // fails the movie is told before anything is encoded.
      render::TUndecodedClip sound;
      if (read && !render::CheckPlanSound(plan, 0, plan.Duration, format.SampleRate, format.Channels, sound, error)) {
        read = false;
        file = sound.Path;
        std::lock_guard<std::mutex> lock(mutex_);
        failedStretch_ = sound.Stretch;
      }
      *missing = file;
      if (read) return S_OK;
      LogCallError(u"MovieMaker: " + error);
      return file.empty() ? E_FAIL : S_FALSE;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  HRESULT GetUndecodedStretch(TMediaTime* from, TMediaTime* to) noexcept override {
    if (!from || !to) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *from = failedStretch_.From;
    *to = failedStretch_.To;
    return failedStretch_.Length() > 0 ? S_OK : S_FALSE;
  }

  HRESULT GetMissingPictures(TMediaTime* from, TMediaTime* to) noexcept override {
    if (!from || !to) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *from = missingPictures_.From;
    *to = missingPictures_.To;
    return missingPictures_.Length() > 0 ? S_OK : S_FALSE;
  }

  HRESULT GetFailedFile(WideString* path) noexcept override {
    if (!path) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      *path = failedFile_;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT WaitDone() noexcept override {
    HRESULT result;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (state_ == TState::Idle) return S_FALSE;
      cv_.wait(lock, [&] { return state_ == TState::Finished; });
      result = result_;
    }
    Join();
    return result;
  }

private:
  // Starting: a beginning is reading its source (WaitDone waits for it).
  enum class TState { Idle, Starting, Running, Paused, Finished };

  bool Busy() const { return state_ == TState::Starting || state_ == TState::Running || state_ == TState::Paused; }

  void Join() {
    std::lock_guard<std::mutex> lock(joinMutex_);
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
  }

  // Resumes a paused encoding, or begins a new one when the start option is
  // set. A beginning ends what came before: from then on WaitDone waits for
  // this encoding, and a beginning that fails ends as failed (WaitDone
  // E_FAIL, the end event once) instead of leaving the last result standing.
  // beginning is set once the start is a beginning.
  HRESULT DoStart(bool& beginning) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == TState::Paused) {
      state_ = TState::Running;
      cv_.notify_all();
      return S_OK;
    }
    if (state_ == TState::Running || state_ == TState::Starting || !fresh_) return E_FAIL;
    fresh_ = false;
    beginning = true;
    state_ = TState::Starting;
    result_ = E_FAIL;
    stopRequested_ = false;
    failedFile_.clear();
    failedStretch_ = {};
    missingPictures_ = {};
    lock.unlock();
    Join();
    lock.lock();
    if (!source_ || output_.empty() || !hasParams_)
      return FailStart(lock, u"Start without source, output file or settings");

    auto plan = std::make_shared<render::TSlideshowPlan>();
    UnicodeString error;
    const render::TMovieFormat format = render::FormatFromParams(params_);
    if (!render::CheckMovieFormat(format, error)) return FailStart(lock, error);
    if (!ReadPlan(source_.Get(), sourceIsMenu_, format, *plan, error, failedFile_)) return FailStart(lock, error);
    const TMediaTime start = rangeStart_;
    const TMediaTime stop = rangeStop_ < 0 ? plan->Duration : rangeStop_;
    const UnicodeString output = output_;
    state_ = TState::Running;
    std::lock_guard<std::mutex> join(joinMutex_);
    worker_ = std::thread([this, plan, format, start, stop, output] { Run(plan, format, start, stop, output); });
    return S_OK;
  }

  // Reads a slideshow or a menu page into a plan as an encoding of the
  // format shows it; false, error set, when it cannot be read, missing
  // naming a file of it that is missing (else empty).
  static bool ReadPlan(ITimelineObj* source, bool isMenu, const render::TMovieFormat& format,
                       render::TSlideshowPlan& plan, UnicodeString& error, UnicodeString& missing) {
    missing.clear();
    if (isMenu) {
      // The page fills the frame; its height in page units follows the
      // shape the movie is shown at.
      const double aspect = format.DisplayAspectNum > 0 && format.DisplayAspectDen > 0
                                ? double(format.DisplayAspectNum) / format.DisplayAspectDen
                                : format.Height > 0 ? double(format.Width) / format.Height : 0.0;
      // A file of the page that is missing (its music deleted) is named.
      return render::BuildMenuPlan(source, plan, error, render::MenuPageWidth, render::MenuPageHeightFor(aspect),
                                   &missing);
    }
    // Read as the players read it, so that a photo whose picture is
    // missing is named for the user rather than only in the log.
    std::vector<UnicodeString> files;
    const bool planned = render::BuildPreviewPlan(source, plan, error, files);
    if (planned && !files.empty()) {
      missing = files.front();
      error = u"Picture file not found: " + missing;
      return false;
    }
    // A plan that failed on a missing clip or sound names it too.
    if (!planned && !files.empty()) missing = files.back();
    return planned;
  }

  // Ends a beginning that failed before its encoding ran (lock held on
  // entry, released on return): WaitDone fails, the log tells why, and the
  // end event goes out once, from the starting thread.
  HRESULT FailStart(std::unique_lock<std::mutex>& lock, const UnicodeString& why) noexcept {
    result_ = E_FAIL;
    state_ = TState::Finished;
    const TComPtr<IMovieMakerEvents> sink = sink_;
    lock.unlock();
    cv_.notify_all();
    try {
      LogCallError(u"MovieMaker: " + why);
    } catch (...) {
    }
    if (sink) sink->OnEvent(mmeDone, 0, 0);
    return E_FAIL;
  }

  void Run(std::shared_ptr<const render::TSlideshowPlan> plan, render::TMovieFormat format, TMediaTime start,
           TMediaTime stop, UnicodeString output) {
    const Int64 previewEvery = std::max<Int64>(1, format.RateNum / (format.RateDen * 5));
    Int64 frameNo = 0;
    render::TMovieJobHooks hooks;
    hooks.ShouldStop = [this] {
      std::unique_lock<std::mutex> lock(mutex_);
      cv_.wait(lock, [&] { return state_ != TState::Paused || stopRequested_; });
      return stopRequested_;
    };
    hooks.Progress = [this](Integer percent) {
      if (TComPtr<IMovieMakerEvents> sink = Sink()) sink->OnEvent(mmeProgress, percent, 0);
    };
    std::vector<Cardinal> shrunk;
    hooks.Frame = [&](const render::TFrame& frame) {
      if (frameNo++ % previewEvery != 0) return;
      int cw = 0, ch = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!previewOn_ || !preview_) return;
        cw = previewWidth_;
        ch = previewHeight_;
      }
      // The frame in its shown shape (a DVD's wide pixels made square),
      // made to fit the panel when larger.
      int w = frame.ShownWidth > 0 ? frame.ShownWidth : frame.Width;
      int h = frame.ShownHeight > 0 ? frame.ShownHeight : frame.Height;
      if (cw > 0 && ch > 0 && (w > cw || h > ch)) FittedSize(w, h, cw, ch, w, h);
      const Cardinal* pixels = frame.Pixels.data();
      if (w != frame.Width || h != frame.Height) {
        ShrinkFrame(frame, w, h, shrunk);
        pixels = shrunk.data();
      }
      // Under the lock, so that a frame never lands on a window that
      // SetPreviewWindow has just let go. A window that went away refuses it.
      std::lock_guard<std::mutex> lock(mutex_);
      if (previewOn_ && preview_) SetWindowVideoFrame(preview_, w, h, pixels);
    };
    render::TUndecodedClip soundFailed;
    hooks.SoundFailed = [&](const render::TUndecodedClip& sound) { soundFailed = sound; };
    render::TMissingPictures picturesFailed;
    hooks.PicturesFailed = [&](const render::TMissingPictures& pictures) { picturesFailed = pictures; };
    UnicodeString error;
    const render::TMovieJobResult r = render::RunMovieJob(plan, format, start, stop, output, hooks, error);
    HRESULT result = S_OK;
    UnicodeString unreadable;
    if (r == render::TMovieJobResult::Failed || r == render::TMovieJobResult::DiskFull ||
        r == render::TMovieJobResult::FolderGone || r == render::TMovieJobResult::NameTooLong) {
      LogCallError(u"MovieMaker: " + error + u" (" + output + u")");
      // A sound that failed is the file named; otherwise the first picture
      // or clip that cannot be read.
      if (r == render::TMovieJobResult::Failed)
        unreadable = !picturesFailed.Path.empty() ? picturesFailed.Path
                     : !soundFailed.Path.empty()  ? soundFailed.Path
                                                  : render::FirstUnreadablePicture(*plan);
      result = r == render::TMovieJobResult::DiskFull      ? MOVIEMAKER_E_DISKFULL
               : r == render::TMovieJobResult::FolderGone  ? MOVIEMAKER_E_FOLDERGONE
               : r == render::TMovieJobResult::NameTooLong ? MOVIEMAKER_E_NAMETOOLONG
                                                           : E_FAIL;
    } else if (r == render::TMovieJobResult::Stopped) {
      LogInfo(u"MovieMaker: stopped, nothing written to " + output);
      result = E_ABORT;
    }
    if (TComPtr<IMovieMakerEvents> sink = Sink()) sink->OnEvent(mmeDone, result == S_OK ? 1 : 0, 0);
    std::lock_guard<std::mutex> lock(mutex_);
    failedFile_ = std::move(unreadable);
    failedStretch_ = picturesFailed.Path.empty() ? soundFailed.Stretch : media::TSoundStretch{};
    missingPictures_ = picturesFailed.Stretch;
    result_ = result;
    state_ = TState::Finished;
    cv_.notify_all();
  }

  TComPtr<IMovieMakerEvents> Sink() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sink_;
  }

  std::mutex mutex_;
  std::mutex joinMutex_;
  std::condition_variable cv_;
  std::thread worker_;
  TState state_ = TState::Idle;
  HRESULT result_ = S_FALSE;
  bool stopRequested_ = false;
  bool fresh_ = false;
  TComPtr<ITimelineObj> source_;
  bool sourceIsMenu_ = false;
  UnicodeString output_;
  TOutputEncodeParams params_;
  bool hasParams_ = false;
  TComPtr<IMovieMakerEvents> sink_;
  HWND preview_ = nullptr;
  int previewWidth_ = 0, previewHeight_ = 0;  // its client area when it was set
  bool previewOn_ = false;
  TMediaTime rangeStart_ = 0, rangeStop_ = -1;
  UnicodeString failedFile_;
  media::TSoundStretch failedStretch_;  // of failedFile_, a sound: the stretch that could not be decoded
  media::TPictureStretch missingPictures_;  // of failedFile_, a clip: the stretch that gives no frames
};

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  if (*clsid == CLSID_MovieMaker) return CreateComObject<TMovieMaker>(*iid, obj);
  return CLASS_E_CLASSNOTAVAILABLE;
}
