/*
 * Wraps the player objects of the companion module in a video view, a preview view and a
 * windowless sound component. CreateNvPlayer makes the player, which is attached and then given
 * the view as its event sink. From then on commands go down through the view's methods, and events
 * come back through OnPlayerEvent to HandlePlayerEvent, where both kinds of view share
 * HandleProgressAndEnd. The state a view records decides whether a repeated Play, Pause or Stop
 * reaches the player at all. A video source handed over before attachment waits in queued_ for
 * BindPlayer.
 */
#include "model/players/PlayView.h"

#include "core/ComMgr.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "model/ClipPictureProblems.h"
#include "model/NVProject.h"

namespace {

constexpr char16_t kUnit[] = u"PlayView";

// A function-local static is built on first use, so the factory can be set or read even while
// other static objects are still being constructed. An empty function stands for the default way
// of making players.
TNvPlayerFactory& PlayerFactory() {
  static TNvPlayerFactory factory;
  return factory;
}

// The caller passes its own __LINE__, so the exception names the failed check and not this helper.
void PlayViewAssert(bool condition, int line) {
  if (!condition) throw ENVProjectAssertion(kUnit, line);
}

RECT ToRect(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

void SetNvPlayerFactory(TNvPlayerFactory factory) { PlayerFactory() = std::move(factory); }

// A factory that is set has the last word: when it answers nil, the companion module is not tried
// after it.
TComPtr<INvPlayer> CreateNvPlayer(const GUID& classId) {
  if (PlayerFactory()) return PlayerFactory()(classId);
  TComPtr<INvPlayer> player;
  if (!CreateComObjectFromDll(classId, NvPlayerModuleName, player)) player.Reset();
  return player;
}

// ---- TNvPlayerSink ------------------------------------------------------------------------------
HRESULT TNvPlayerSink::QueryInterface(const GUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  // Both ids get the same INvPlayerEvents pointer. The cast matters because the views inherit from
  // several bases, and no AddRef is made since the count is fixed at 1.
  if (iid == IUnknown::InterfaceId || iid == INvPlayerEvents::InterfaceId) {
    *obj = static_cast<INvPlayerEvents*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

// An exception leaving a noexcept function ends the process, so the catch-all has to enclose the
// whole handler call. The player gets 0 whether the handler succeeded or raised.
HRESULT TNvPlayerSink::OnPlayerEvent(Integer code, Pointer data, Integer value) noexcept {
  // Handlers update controls; what they raise is the application's to
  // report, never the player's to see.
  try {
    HandlePlayerEvent(code, data, value);
  } catch (...) {
    Application->HandleException(nullptr);
  }
  return 0;
}

void TNvPlayerSink::HandleProgressAndEnd(TObject* sender, Integer code, Pointer data, Integer value) {
  if (code == npeComplete) {
    if (OnPlayComplete) OnPlayComplete(sender);
  } else if (code == npeProgress) {
    // Both values are stored before OnProgress because handlers take no data and read them back
    // through Position() and SourceLength(), as TPreviewFrame::PlayerProgress does.
    position_ = NvEventPercent(data);
    sourceLength_ = value;
    if (OnProgress) OnProgress(sender);
  } else if (code == npePlayFailed) {
    // The host's buttons show the stop before the box does.
    if (OnPlayFailed) OnPlayFailed(sender);
    const TNvPlayFailure failure = NvEventFailure(data);
    const UnicodeString file = NvEventFile(data);
    // UnreadablePlace is called only with a real file name. An empty name falls to Slideshow,
    // which is then unused, since the first branch below tells the user nothing.
    const TMediaPlace place = file.empty() || !UnreadablePlace ? TMediaPlace::Slideshow : UnreadablePlace(file);
    if (file.empty()) {
    } else if (failure.Sound) {
      // A sound whose file does not give a stretch the run was to play, or
      // none of it.
      TellUndecodedSound(file, failure.From, failure.To, place);
    } else if (failure.To > failure.From) {
      // A clip that gives no frames over a stretch: that stretch, and what
      // the clip editor can do.
      TellMissingPictures(file, failure.From, failure.To, place);
    } else {
      // Reached when From and To span no stretch, for example both 0: the file as a whole is
      // reported. From 2 and To 5 would have gone to TellMissingPictures.
      TellUnreadableMedia({file}, place);
    }
  }
}

// ---- TVideoPlayer ------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TVideoPlayer) {
  p.Enum(u"ViewScale", ViewScaleTypeInfo, &TVideoPlayer::ViewScale, &TVideoPlayer::SetViewScale).Default(vs16x9)
   .Int(u"SplitLineColor", &TVideoPlayer::SplitLineColor, &TVideoPlayer::SetSplitLineColor)
       .Type(ColorTypeInfo).Default(clWhite);
}

TVideoPlayer::TVideoPlayer(TComponent* owner) : TBaseVideoPlayer(owner) {}

TVideoPlayer::~TVideoPlayer() { ReleasePlayer(); }

void TVideoPlayer::SetViewScale(TViewScale value) {
  if (value == viewScale_) return;
  viewScale_ = value;
  // Scale and code are two forms of one setting, so each of the two setters writes both before the
  // relayout.
  aspectCode_ = value == vs4x3 ? PlayerAspect4x3 : PlayerAspect16x9;
  Relayout();
}

void TVideoPlayer::SetAspectMode(Integer code) {
  if (code == aspectCode_) return;
  aspectCode_ = code;
  viewScale_ = code == PlayerAspect4x3 ? vs4x3 : vs16x9;
  Relayout();
}

void TVideoPlayer::SetSplitLineColor(TColor value) {
  if (value == splitLineColor_) return;
  splitLineColor_ = value;
  Invalidate();
}

// The mode is checked before ReleasePlayer, so a wrong mode leaves the current player in place and
// working.
void TVideoPlayer::CreatePlayer(Integer mode) {
  PlayViewAssert(mode == 0 || mode == 1, __LINE__);
  ReleasePlayer();
  player_ = CreateNvPlayer(mode == 0 ? CLSID_NvPlayer : CLSID_NvEditPlayer);
  BindPlayer();
}

void TVideoPlayer::BindPlayer() {
  if (!player_) return;
  HWND window = Handle();
  // The rectangle of the window as it is now (its size may have come with
  // the handle).
  UpdatePictureRect();
  // PlayViewAssert is a plain function, so the Attach inside its argument runs in every build. A
  // refusal throws before the sink, attached_ and state_ are touched.
  PlayViewAssert(SUCCEEDED(player_->Attach(window, ToRect(PictureRect()))), __LINE__);
  player_->SetEventSink(this);
  attached_ = true;
  state_ = TPlayState::Stopped;
  if (queued_) {
    // Moving the pointer out empties the queue, so a later ResetPlayer does not load the same
    // source again, while the local keeps it alive during the call.
    const TComPtr<ITimelineObj> source = std::move(queued_);
    player_->SetSource(source.Get());
  }
}

void TVideoPlayer::ResetPlayer() {
  if (!player_) return;
  player_->Reset();
  BindPlayer();
}

// queued_ and state_ are left as they are. The next successful BindPlayer sets the state to
// stopped and loads what is waiting.
void TVideoPlayer::ReleasePlayer() {
  if (!player_) return;
  // Whoever else still holds the player (a page through its size or
  // background interface) must not reach a view that is gone.
  player_->SetEventSink(nullptr);
  player_.Reset();
  attached_ = false;
}

void TVideoPlayer::SetSource(ITimelineObj* source, bool cue) {
  if (!attached_ || !player_) {
    queued_ = source;
    return;
  }
  player_->SetSource(source);
  if (cue) {
    // Pause is sent to the player directly so that state_ stays Stopped. A view that is playing or
    // paused is only taken back to 0.
    if (state_ == TPlayState::Stopped) player_->Pause();
    player_->Seek(0, -1);
  }
}

TComPtr<ITimelineObj> TVideoPlayer::GetSource() const {
  TComPtr<ITimelineObj> source;
  if (player_) player_->GetSource(source.Put());
  return source;
}

// The end of a source does not change state_, so after it Play still returns early here.
// TPreviewFrame::LoadAndPlay calls the player itself for that reason.
void TVideoPlayer::Play() {
  if (!player_ || state_ == TPlayState::Playing) return;
  state_ = TPlayState::Playing;
  player_->Play();
}

void TVideoPlayer::Pause() {
  if (!player_ || state_ == TPlayState::Paused) return;
  state_ = TPlayState::Paused;
  player_->Pause();
}

void TVideoPlayer::Stop() {
  if (!player_ || state_ == TPlayState::Stopped) return;
  state_ = TPlayState::Stopped;
  player_->Stop();
}

void TVideoPlayer::Seek(double position, bool exact) {
  if (player_) player_->Seek(position, exact ? -1 : 0);
}

TMediaTime TVideoPlayer::GetPosition() const {
  Int64 position = 0;
  // A failed call may have written to the variable, hence the reset. GetResizeMode and
  // HasPlayRange do the same.
  if (player_ && FAILED(player_->GetPosition(&position))) position = 0;
  return position;
}

void TVideoPlayer::Refresh() {
  if (player_) player_->Refresh();
}

void TVideoPlayer::SetResizeMode(Integer mode) {
  if (player_) player_->SetResizeMode(mode);
}

Integer TVideoPlayer::GetResizeMode() const {
  Integer mode = 0;
  if (player_ && FAILED(player_->GetResizeMode(&mode))) mode = 0;
  return mode;
}

// The range interface is asked for on each call and not kept, so none is left over from a player
// that was replaced. True means the interface exists, not that the player accepted the range.
bool TVideoPlayer::SetPlayRange(TMediaTime start, TMediaTime stop) {
  const TComPtr<INvPlayRange> range = player_.As<INvPlayRange>();
  if (!range) return false;
  range->SetRange(start, stop);
  return true;
}

WordBool TVideoPlayer::HasPlayRange() const {
  const TComPtr<INvPlayRange> range = player_.As<INvPlayRange>();
  WordBool has = 0;
  if (range && FAILED(range->HasRange(&has))) has = 0;
  return has;
}

void TVideoPlayer::ClearPlayRange() {
  if (const TComPtr<INvPlayRange> range = player_.As<INvPlayRange>()) range->ClearRange();
}

// Unlike Play, this does not look at state_, so the edit starts again even while the view is
// playing.
bool TVideoPlayer::PlayEditPreview() {
  const TComPtr<IVideoEditer> editer = player_.As<IVideoEditer>();
  if (!editer) return false;
  editer->StartEditPreview();
  state_ = TPlayState::Playing;
  return true;
}

HRESULT TVideoPlayer::HandlePlayerEvent(Integer code, Pointer data, Integer value) {
  if (!player_) return 0;
  if (code == npeCropChanged) {
    if (OnCroping) OnCroping(this);
  } else {
    HandleProgressAndEnd(this, code, data, value);
  }
  return 0;
}

void TVideoPlayer::PictureRectChanged() {
  // Nothing is lost by returning before attachment: BindPlayer refreshes the rectangle and passes
  // it to Attach.
  if (!attached_) return;
  if (const TComPtr<INvPlayerResize> resize = player_.As<INvPlayerResize>())
    resize->SetPictureRect(ToRect(PictureRect()));
}

// ---- TPreviewPlayer ----------------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(TPreviewPlayer)

HRESULT TPreviewPlayer::HandlePlayerEvent(Integer code, Pointer data, Integer value) {
  TVideoPlayer::HandlePlayerEvent(code, data, value);
  // The player is checked again because a handler run by the base call may have released it.
  if (Player() && code == npeNavigate && OnNavigate) OnNavigate(data);
  return 0;
}

// ---- TAudioPlayer ------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TAudioPlayer) {
  using Field = TNotifyEvent TAudioPlayer::*;
  // OnProgress is declared in TNvPlayerSink, so its member pointer has that class's type and needs
  // the cast to TAudioPlayer.
  p.Event(u"OnProgress", Field(&TAudioPlayer::OnProgress))
   .Event(u"OnPlayComplete", Field(&TAudioPlayer::OnPlayComplete));
}

TAudioPlayer::~TAudioPlayer() {
  if (player_) player_->SetEventSink(nullptr);
}

HRESULT TAudioPlayer::LoadSource(ITimelineObj* source) {
  if (!player_) {
    // The new player stays in a local until it is attached. A failure therefore leaves player_
    // nil, and the next LoadSource starts over.
    TComPtr<INvPlayer> player = CreateNvPlayer(CLSID_NvAudioPlayer);
    if (!player) return REGDB_E_CLASSNOTREG;
    const HRESULT attached = player->Attach(nullptr, RECT{0, 0, 0, 0});
    if (FAILED(attached)) return attached;
    player->SetEventSink(this);
    player_ = std::move(player);
  }
  return player_->SetSource(source);
}

TComPtr<ITimelineObj> TAudioPlayer::GetSource() const {
  TComPtr<ITimelineObj> source;
  if (player_) player_->GetSource(source.Put());
  return source;
}

INvPlayer& TAudioPlayer::RequirePlayer() const {
  if (!player_) throw EInvalidOperation(u"The audio player has no source loaded");
  return *player_.Get();
}

void TAudioPlayer::Play() {
  if (state_ == TPlayState::Playing) return;
  // RequirePlayer comes before the state change, so a throw leaves state_ as it was.
  INvPlayer& player = RequirePlayer();
  state_ = TPlayState::Playing;
  player.Play();
}

void TAudioPlayer::Pause() {
  if (state_ == TPlayState::Paused) return;
  INvPlayer& player = RequirePlayer();
  state_ = TPlayState::Paused;
  player.Pause();
}

void TAudioPlayer::Stop() {
  if (!player_ || state_ == TPlayState::Stopped) return;
  state_ = TPlayState::Stopped;
  player_->Stop();
}

void TAudioPlayer::Seek(double position, bool exact) {
  if (player_) player_->Seek(position, exact ? -1 : 0);
}

HRESULT TAudioPlayer::HandlePlayerEvent(Integer code, Pointer data, Integer value) {
  HandleProgressAndEnd(this, code, data, value);
  return 0;
}

const TClassRegistration registration{TVideoPlayer::StaticClass(), TPreviewPlayer::StaticClass()};
