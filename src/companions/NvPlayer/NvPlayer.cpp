// The player companion (NvPlayer.so): the three player classes over one
// object, which reads its source into a render plan on the caller's thread,
// plays it through TPlayback, shows its frames in a child window of the
// attached window and sends its events to the sink from that window's
// message handling, so that they arrive on the main thread.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

#include "companions/NvPlayer/PlayerSources.h"
#include "companions/NvPlayer/PlayerView.h"
#include "companions/NvPlayer/Playback.h"
#include "companions/include/NvPlayer_TLB.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/CompanionModule.h"
#include "core/LogUtils.h"

namespace nvplayer {
namespace {

enum class TPlayerKind { Video, Edit, Audio };

class TNvPlayerObject
    : public TComObject<TNvPlayerObject, INvPlayer, IVideoEditer, INvPlayRange, INvPlayerSize, INvPlayerBackground,
                        INvPlayerResize, INvPlayerMenu>,
      private IPlayerViewOwner {
public:
  explicit TNvPlayerObject(TPlayerKind kind)
      : kind_(kind),
        playback_(TPlayback::THooks{[this](const render::TFrame& f) { view_.ShowFrame(f); },
                                    [waker = waker_] { waker->Wake(); }, [this] { return OpenSound(); }}),
        view_(*this, waker_, kind == TPlayerKind::Audio) {}
  // The window goes first, so that no message reaches a player half freed;
  // then the playback stops its threads.
  ~TNvPlayerObject() override { view_.Detach(); }

  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override {
    const bool refused =
        (iid == IVideoEditer::InterfaceId && kind_ != TPlayerKind::Edit) ||
        (kind_ == TPlayerKind::Audio && (iid == INvPlayerSize::InterfaceId || iid == INvPlayerBackground::InterfaceId ||
                                         iid == INvPlayerResize::InterfaceId || iid == INvPlayerMenu::InterfaceId));
    if (refused) {
      if (obj) *obj = nullptr;
      return E_NOINTERFACE;
    }
    return TComObject::QueryInterface(iid, obj);
  }

  // ---- INvPlayer
  HRESULT Attach(HWND window, const RECT& rect) noexcept override {
    return Guard([&] { return view_.Attach(window, rect) ? (ApplySize(), S_OK) : E_INVALIDARG; });
  }
  HRESULT Reset() noexcept override {
    return Guard([&] {
      playback_.SetPlan(nullptr);
      source_.Reset();
      crop_ = TCropState();
      sink_.Reset();
      view_.SetTicking(false);
      view_.Detach();
      return S_OK;
    });
  }
  HRESULT SetSource(ITimelineObj* source) noexcept override {
    return Guard([&] { return LoadSource(source); });
  }
  HRESULT Play() noexcept override {
    return Guard([&] {
      playback_.Play();
      view_.SetTicking(playback_.Playing());
      return S_OK;
    });
  }
  HRESULT Pause() noexcept override {
    return Guard([&] {
      playback_.Pause();
      view_.SetTicking(false);
      return S_OK;
    });
  }
  HRESULT Stop() noexcept override {
    return Guard([&] {
      playback_.Stop();
      view_.SetTicking(false);
      return S_OK;
    });
  }
  HRESULT Seek(double position, WordBool) noexcept override {
    return Guard([&] {
      if (!std::isfinite(position)) return E_INVALIDARG;
      const double p = std::clamp(position, 0.0, 100.0);
      // Rounded, not cut: a percent that stands for a frame's start must not
      // land a fraction of a unit before it, on the frame before.
      playback_.Seek(TMediaTime(std::llround(p / 100.0 * double(playback_.Duration()))));
      return S_OK;
    });
  }
  HRESULT Refresh() noexcept override {
    return Guard([&] {
      if (source_) ReadSource(false);
      return S_OK;
    });
  }
  HRESULT GetSource(ITimelineObj** source) noexcept override {
    if (!source) return E_POINTER;
    *source = source_.Get();
    if (*source) (*source)->AddRef();
    return S_OK;
  }
  HRESULT SetEventSink(INvPlayerEvents* sink) noexcept override {
    sink_ = sink;
    return S_OK;
  }
  HRESULT GetPosition(Int64* position) noexcept override {
    if (!position) return E_POINTER;
    *position = playback_.Position();
    return S_OK;
  }
  HRESULT SetResizeMode(Integer mode) noexcept override {
    if (mode < 0 || mode > 3) return E_INVALIDARG;
    return Guard([&] {
      if (mode != resizeMode_) {
        resizeMode_ = mode;
        ApplySize();
      }
      return S_OK;
    });
  }
  HRESULT GetResizeMode(Integer* mode) noexcept override {
    if (!mode) return E_POINTER;
    *mode = resizeMode_;
    return S_OK;
  }

  // ---- IVideoEditer
  HRESULT StartEditPreview() noexcept override {
    return Guard([&] {
      if (!Clip()) return E_FAIL;
      return Play();
    });
  }
  HRESULT SetTrimStart(TMediaTime start) noexcept override {
    return Guard([&] { return SetTrim(&start, nullptr); });
  }
  HRESULT SetTrimEnd(TMediaTime stop) noexcept override {
    return Guard([&] { return SetTrim(nullptr, &stop); });
  }
  HRESULT RotateFlip(Integer operation) noexcept override {
    return Guard([&] {
      auto video = Clip();
      if (!video) return E_FAIL;
      if (operation != 0 && operation != 1 && operation != 2 && operation != 4 && operation != 8) return E_INVALIDARG;
      Integer now = 0;
      video->GetRotateFlip(&now);
      const HRESULT hr = video->SetRotateFlip(ComposeRotateFlip(now, operation));
      if (FAILED(hr)) return hr;
      return ReadSource(false);
    });
  }
  HRESULT SetCropMode(Integer mode) noexcept override {
    return Guard([&] {
      if (mode < 0 || mode > 3) return E_INVALIDARG;
      if (!Clip()) return E_FAIL;
      const bool wasShowing = crop_.Showing();
      crop_.SetMode(mode);
      // The frame is dragged over the whole picture; the clip shows cropped again once applied.
      if (crop_.Showing() != wasShowing) return ReadSource(false);
      view_.Redraw();
      return S_OK;
    });
  }
  HRESULT GetCropRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept override {
    if (!left || !top || !right || !bottom) return E_POINTER;
    const TCropRect r = crop_.Rect();
    *left = r.Left;
    *top = r.Top;
    *right = r.Right;
    *bottom = r.Bottom;
    return S_OK;
  }
  HRESULT SetCropRect(Integer left, Integer top, Integer right, Integer bottom) noexcept override {
    return Guard([&] {
      if (!Clip()) return E_FAIL;
      if (crop_.Mode() == 0) return E_FAIL;
      if (!crop_.SetRect(TCropRect{left, top, right, bottom})) return E_INVALIDARG;
      view_.Redraw();
      return S_OK;
    });
  }
  HRESULT ApplyCrop() noexcept override {
    return Guard([&] {
      auto video = Clip();
      if (!video) return E_FAIL;
      const TCropRect r = crop_.Rect();
      HRESULT hr = video->SetCropMode(crop_.Mode());
      if (SUCCEEDED(hr)) hr = video->SetCropRect(r.Left, r.Top, r.Right, r.Bottom);
      if (FAILED(hr)) return hr;
      crop_.Applied();
      return ReadSource(false);
    });
  }

  // ---- INvPlayRange
  HRESULT SetRange(TMediaTime start, TMediaTime stop) noexcept override {
    if (stop <= start) return E_INVALIDARG;
    return Guard([&] {
      if (!playback_.Plan()) return E_FAIL;
      playback_.SetRange(start, stop);
      return S_OK;
    });
  }
  HRESULT HasRange(WordBool* has) noexcept override {
    if (!has) return E_POINTER;
    *has = playback_.HasRange() ? WordTrue : WordFalse;
    return S_OK;
  }
  HRESULT ClearRange() noexcept override {
    return Guard([&] {
      playback_.ClearRange();
      return S_OK;
    });
  }

  // ---- INvPlayerSize
  HRESULT SetSize(Integer width, Integer height) noexcept override {
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return E_INVALIDARG;
    return Guard([&] {
      renderWidth_ = width;
      renderHeight_ = height;
      ApplySize();
      return S_OK;
    });
  }

  // ---- INvPlayerBackground
  HRESULT GetBackground(ITimelineObj** media) noexcept override {
    if (!media) return E_POINTER;
    *media = sources_.BackgroundMedia.Get();
    if (*media) (*media)->AddRef();
    return S_OK;
  }
  HRESULT SetBackgroundMedia(ITimelineObj* media) noexcept override {
    return Guard([&] {
      sources_.BackgroundMedia = media;
      return source_ ? ReadSource(false) : S_OK;
    });
  }
  HRESULT SetBackgroundColor(Cardinal color) noexcept override {
    return Guard([&] {
      sources_.BackgroundColor = color;
      return source_ ? ReadSource(false) : S_OK;
    });
  }

  // ---- INvPlayerResize
  HRESULT SetPictureRect(const RECT& rect) noexcept override {
    return Guard([&] {
      view_.SetPictureRect(rect);
      ApplySize();
      return S_OK;
    });
  }

  // ---- INvPlayerMenu
  HRESULT SetMenuProject(IProjectDocument* project) noexcept override {
    menuProject_ = project;
    return S_OK;
  }

private:
  // Runs an operation; nothing thrown crosses the boundary.
  template <class F>
  HRESULT Guard(F&& f) noexcept {
    return CompanionGuard(std::forward<F>(f), E_UNEXPECTED);
  }

  TSoundSinkPtr OpenSound() {
    UnicodeString error;
    TSoundSinkPtr sink = OpenSoundSink(kSampleRate, kChannels, error);
    if (!sink) LogInfo(u"NvPlayer: " + error + u"; playing without sound");
    return sink;
  }

  void ApplySize() {
    render::TRenderSettings settings;
    if (kind_ == TPlayerKind::Audio) {
      settings.Width = settings.Height = 16;  // nothing is shown
    } else if (renderWidth_ > 0) {
      settings.Width = renderWidth_;
      settings.Height = renderHeight_;
    } else {
      const RECT r = view_.PictureRect();
      settings.Width = r.right - r.left > 0 ? r.right - r.left : 640;
      settings.Height = r.bottom - r.top > 0 ? r.bottom - r.top : 360;
    }
    settings.ResizeMode = resizeMode_;
    settings.CacheBytes = std::size_t(96) << 20;
    if (kind_ == TPlayerKind::Edit) settings.DecoderThreads = kEditDecoderThreads;
    const render::TRenderSettings& was = playback_.RenderSettings();
    if (was.Width == settings.Width && was.Height == settings.Height && was.ResizeMode == settings.ResizeMode &&
        was.DecoderThreads == settings.DecoderThreads)
      return;
    playback_.SetRenderSettings(settings);
    UpdateCropGeometry();
    if (menuPlan_ && source_) ReadSource(false);  // a page's height follows the frame's shape
  }

  HRESULT LoadSource(ITimelineObj* source) {
    playback_.SetPlan(nullptr);
    source_ = source;
    crop_ = TCropState();
    if (!source) {
      view_.ClearFrame();  // else the last frame shows until the new source's first
      return S_OK;
    }
    if (auto video = Clip()) {
      Integer mode = 0;
      TCropRect r;
      video->GetCropMode(&mode);
      video->GetCropRect(&r.Left, &r.Top, &r.Right, &r.Bottom);
      UpdateCropGeometry();
      crop_.Load(mode, r);
    }
    const HRESULT hr = ReadSource(true);
    if (FAILED(hr)) {
      source_.Reset();
      view_.ClearFrame();
    }
    return hr;
  }

  // Reads the source into a plan again: fresh (at the start, no range) or
  // keeping the position, the range and the play state.
  HRESULT ReadSource(bool fresh) {
    const render::TRenderSettings& settings = playback_.RenderSettings();
    TPlanRequest request;
    request.FrameAspect = settings.Height > 0 ? double(settings.Width) / settings.Height : 16.0 / 9;
    request.WholeSource = kind_ == TPlayerKind::Edit;
    request.Uncropped = crop_.Showing();
    UnicodeString error;
    auto plan = std::make_shared<render::TSlideshowPlan>();
    bool isMenu = false;
    if (!ReadPlayerSource(source_.Get(), sources_, request, *plan, isMenu, error)) {
      LogCallError(u"NvPlayer: " + error);
      return E_FAIL;
    }
    menuPlan_ = isMenu;
    const bool playing = playback_.Playing();
    const TMediaTime at = playback_.Position();
    const bool hadRange = playback_.HasRange();
    const TMediaTime rs = playback_.RangeStart(), re = playback_.RangeStop();
    playback_.SetPlan(std::move(plan));
    if (!fresh) {
      if (hadRange) playback_.SetRange(rs, re);
      if (at > 0) playback_.Seek(at);
      if (playing) {
        playback_.Play();
        view_.SetTicking(true);
      }
    } else {
      view_.SetTicking(false);
      if (Clip()) PlayTrim();
    }
    UpdateCropGeometry();
    return S_OK;
  }

  // ---- IPlayerViewOwner: the view's messages, on the main thread
  void OnViewStep() override {
    const TComPtr<TNvPlayerObject> self(this);  // a handler may let the player go
    const TPlayback::TStepResult r = playback_.Step();
    if (!playback_.Playing()) view_.SetTicking(false);
    if (r.Moved) SendProgress();
    if (r.Completed) Send(npeComplete, nullptr, 0);
    if (r.Failed) {
      // A clip whose file gives no frames where the run stopped, or a
      // sound whose file does not give what the run was to play; else
      // looked for only now, once: what the host names for the user.
      render::TMissingPictures missing;
      UnicodeString file;
      TNvPlayFailure failure;
      render::TUndecodedClip sound;
      if (playback_.FailedPictures(missing)) {
        file = missing.Path;
        failure.From = missing.Stretch.From;
        failure.To = missing.Stretch.To;
      } else if (playback_.FailedSound(sound)) {
        file = sound.Path;
        failure.From = sound.Stretch.From;
        failure.To = sound.Stretch.To;
        failure.Sound = true;
      } else if (const auto& plan = playback_.Plan()) {
        file = render::FirstUnreadablePicture(*plan, playback_.Position());
      }
      failure.File = file.c_str();
      Send(npePlayFailed, file.empty() ? nullptr : &failure, 0);
    }
  }
  void OnViewClick(POINT at) override {
    if (!menuPlan_ || !source_) return;
    const render::TRenderSettings& settings = playback_.RenderSettings();
    const Integer target = MenuTargetAt(source_.Get(), menuProject_.Get(), at.x, at.y, settings.Width, settings.Height);
    if (target < 0) return;  // nothing there leads anywhere
    const TComPtr<TNvPlayerObject> self(this);
    Send(npeNavigate, reinterpret_cast<Pointer>(NativeInt(target)), 0);
  }
  bool OnViewDrag(TViewDrag phase, POINT at) override {
    if (!crop_.Showing()) return false;
    bool changed = false;
    if (phase == TViewDrag::Begin) return crop_.BeginDrag(at);
    changed = crop_.Drag(at);
    if (changed) {
      view_.Redraw();
      const TComPtr<TNvPlayerObject> self(this);
      Send(npeCropChanged, nullptr, 0);
    }
    return true;
  }
  const TCropOverlay* CropOverlay() const override { return crop_.Overlay(); }

  void SendProgress() {
    const TMediaTime d = playback_.Duration();
    double percent = d > 0 ? double(playback_.Position()) * 100.0 / double(d) : 0.0;
    percent = std::clamp(percent, 0.0, 100.0);
    Send(npeProgress, &percent, Integer(d / MediaTimeUnitsPerSecond));
  }
  void Send(Integer code, Pointer data, Integer value) {
    if (TComPtr<INvPlayerEvents> sink = sink_) sink->OnPlayerEvent(code, data, value);
  }

  // The clip the clip editor edits: the source as a video (nil: none, or
  // not the clip editor's player).
  TComPtr<IVideo> Clip() const {
    if (kind_ != TPlayerKind::Edit || !source_) return nullptr;
    return source_.As<IVideo>();
  }

  // A trim of the clip: into the clip at once; the part played follows it.
  HRESULT SetTrim(const TMediaTime* start, const TMediaTime* stop) {
    auto media = source_ ? source_.As<IAVMedia>() : TComPtr<IAVMedia>();
    if (!Clip() || !media) return E_FAIL;
    HRESULT hr = S_OK;
    if (start) hr = media->SetTrimIn(std::max<TMediaTime>(0, *start));
    if (SUCCEEDED(hr) && stop) hr = media->SetTrimOut(*stop);
    if (FAILED(hr)) return hr;
    PlayTrim();
    return S_OK;
  }
  // The clip editor plays the clip's used part of its whole source.
  void PlayTrim() {
    auto media = source_.As<IAVMedia>();
    TMediaTime in = 0, out = 0;
    media->GetTrimIn(&in);
    media->GetTrimOut(&out);
    if (out > in) playback_.SetRange(in, out);
  }
  // The crop frame's geometry after a load or a change of size or turn.
  void UpdateCropGeometry() {
    auto video = Clip();
    if (!video) return;
    Integer w = 0, h = 0, rf = 0;
    video->GetWidth(&w);
    video->GetHeight(&h);
    video->GetRotateFlip(&rf);
    const render::TRenderSettings& settings = playback_.RenderSettings();
    crop_.SetGeometry(w, h, rf, settings.Width, settings.Height, settings.ResizeMode);
  }

  TPlayerKind kind_;
  TComPtr<ITimelineObj> source_;
  TSourceState sources_;
  TComPtr<INvPlayerEvents> sink_;
  TComPtr<IProjectDocument> menuProject_;
  TCropState crop_;
  bool menuPlan_ = false;
  std::shared_ptr<TViewWaker> waker_ = std::make_shared<TViewWaker>();
  Integer resizeMode_ = rmFit;
  Integer renderWidth_ = 0, renderHeight_ = 0;
  TPlayback playback_;
  // Last: it goes first, so no message reaches a half-freed player.
  TPlayerView view_;
};

}  // namespace
}  // namespace nvplayer

namespace {

template <nvplayer::TPlayerKind Kind>
struct TPlayerOf : nvplayer::TNvPlayerObject {
  TPlayerOf() : TNvPlayerObject(Kind) {}
};

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  using nvplayer::TPlayerKind;
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  if (*clsid == CLSID_NvPlayer) return CreateComObject<TPlayerOf<TPlayerKind::Video>>(*iid, obj);
  if (*clsid == CLSID_NvEditPlayer) return CreateComObject<TPlayerOf<TPlayerKind::Edit>>(*iid, obj);
  if (*clsid == CLSID_NvAudioPlayer) return CreateComObject<TPlayerOf<TPlayerKind::Audio>>(*iid, obj);
  return CLASS_E_CLASSNOTAVAILABLE;
}
