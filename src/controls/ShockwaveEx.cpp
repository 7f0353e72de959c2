// The movie host: loading, playing, requests both ways and the mouse in
// front of the movie.
#include "controls/ShockwaveEx.h"

#include <cairo.h>

#include <algorithm>

#include "core/KXClasses.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/gdi/GdiSurface.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Menus.h"
#include "scene/Scene.h"

namespace {
// The movie's frame rate: 25 pictures a second.
constexpr Cardinal kTickMs = 40;
}  // namespace

// Marks a call into the movie: a movie unloaded during it lives on until the
// outermost call returns.
class TShockwaveFlashEx::TMovieCall {
public:
  // Counts nested entries, so Unload can tell from movieCalls_ whether a movie's function is still
  // on the stack.
  explicit TMovieCall(TShockwaveFlashEx& host) : host_(host) { ++host_.movieCalls_; }
  ~TMovieCall() {
    // Only the outermost guard brings the count to zero. When a movie calls out and the handler
    // calls the movie again, the count goes 1, 2, 1, 0, and the retired movies are freed at the 0.
    if (--host_.movieCalls_ == 0) host_.retired_.clear();
  }
  // A copy would be destroyed without having counted itself in, which would bring the count to
  // zero too early.
  TMovieCall(const TMovieCall&) = delete;
  TMovieCall& operator=(const TMovieCall&) = delete;

private:
  TShockwaveFlashEx& host_;
};

// The defaults repeat the initial values of menu_ and lockMouseClick_ in the class; change them
// together.
LUMIVO_PUBLISHED(TShockwaveFlashEx) {
  p.Str(u"Movie", &TShockwaveFlashEx::Movie, &TShockwaveFlashEx::SetMovie)
   .Bool(u"Menu", &TShockwaveFlashEx::Menu, &TShockwaveFlashEx::SetMenu).Default(true)
   .Bool(u"LockMouseClick", &TShockwaveFlashEx::LockMouseClick, &TShockwaveFlashEx::SetLockMouseClick)
       .Default(false)
   // The mouse events and OnClick are published by every control.
   .Event(u"OnFlashCall", &TShockwaveFlashEx::OnFlashCall);
}

TShockwaveFlashEx::TShockwaveFlashEx(TComponent* owner)
    : TCustomControl(owner), base_(ComMgrProgramFolder() + u"Resource/") {
  TControlStyle style = ControlStyle();
  style.Include(csOpaque);
  SetControlStyle(style);
  SetColor(clBlack);
  SetBounds(Left(), Top(), 192, 192);
  timer_ = new TKXTimer(this);
  // The timer's enabled state is the only record of whether the movie plays (see Playing), so it
  // must be off until Play turns it on.
  timer_->SetEnabled(false);
  timer_->SetInterval(kTickMs);
  timer_->SetOnTimer([this](TObject* sender) { Tick(sender); });
}

TShockwaveFlashEx::~TShockwaveFlashEx() { Unload(); }

void TShockwaveFlashEx::SetMovie(const UnicodeString& value) {
  // The name is kept even when Load fails, so a non-empty Movie does not prove that a movie is
  // there; LoadedMovie does.
  movie_ = value;
  Load();
}

void TShockwaveFlashEx::SetBase(const UnicodeString& value) {
  base_ = value;
  // "films\intro" becomes "films/intro/", while an empty base stays empty. A movie already loaded
  // is left alone; the new folder counts from the next Load.
  std::replace(base_.begin(), base_.end(), u'\\', u'/');
  if (!base_.empty() && base_.back() != u'/') base_ += u'/';
}

void TShockwaveFlashEx::Unload() {
  timer_->SetEnabled(false);
  // Destroying the movie here would pull the object away under its own running function, so it is
  // parked in retired_ until the last TMovieCall ends.
  if (movieCalls_ > 0 && movieObject_) retired_.push_back(std::move(movieObject_));
  movieObject_.reset();
  played_ = 0;
  // A press made on the old movie must not become a click on the next one.
  pressed_ = false;
}

void TShockwaveFlashEx::Load() {
  Unload();
  // Comes before the early returns, so the old picture also goes away when nothing new is loaded.
  Invalidate();
  if (movie_.empty()) return;
  UnicodeString error;
  std::unique_ptr<TFlashMovie> movie;
  // Movie names come from project and catalogue files too: they must stay
  // inside Base.
  if (!render::IsSafeScenePath(movie_))
    error = u"the path leaves the movie folder";
  else
    movie = LoadFlashMovie(base_ + movie_, error);
  if (!movie) {
    LogInfo(u"Movie not loaded: '" + movie_ + u"': " + error);
    return;
  }
  movieObject_ = std::move(movie);
  // Attach comes first because Site() is null until then, and Started may already call out.
  movieObject_->Attach(this);
  movieObject_->SetTime(0);
  Play();
  // Started can raise OnFlashCall, whose handler may set Movie again. The guard makes that nested
  // Unload retire this movie instead of deleting it.
  TMovieCall call(*this);
  movieObject_->Started();
}

bool TShockwaveFlashEx::Playing() const { return timer_->Enabled(); }

void TShockwaveFlashEx::Play() {
  // Returning while already playing matters: a new playStart_ would drop the seconds run since the
  // last start.
  if (!movieObject_ || !movieObject_->Animated() || Playing()) return;
  playStart_ = GetTickCount();
  timer_->SetEnabled(true);
}

void TShockwaveFlashEx::Stop() {
  if (!Playing()) return;
  // Must be read before the timer goes off, since PlayedSeconds adds the running part only while
  // Playing. With 2 s in played_ and 500 ms since playStart_, it stores 2.5.
  played_ = PlayedSeconds();
  timer_->SetEnabled(false);
  // The picture holds the moment it stopped at, not the last tick's.
  movieObject_->SetTime(played_);
  Invalidate();
}

double TShockwaveFlashEx::PlayedSeconds() const {
  // The unsigned DWORD difference stays right when GetTickCount wraps: from 0xFFFFFFF0 to 0x10
  // gives 32 ms.
  return Playing() ? played_ + DWORD(GetTickCount() - playStart_) / 1000.0 : played_;
}

void TShockwaveFlashEx::Tick(TObject*) {
  if (!movieObject_) return;
  movieObject_->SetTime(PlayedSeconds());
  Invalidate();
  // Asked after SetTime, because the new time may be what ends the animation.
  if (!movieObject_->Animated()) Stop();
}

void TShockwaveFlashEx::RestartTime() {
  // Play does nothing while the timer is on, so it is switched off first to get a fresh
  // playStart_.
  timer_->SetEnabled(false);
  played_ = 0;
  if (movieObject_) movieObject_->SetTime(0);
  Play();
  Invalidate();
}

UnicodeString TShockwaveFlashEx::CallFunction(const UnicodeString& request) {
  if (!movieObject_) return {};
  TMovieCall call(*this);
  return movieObject_->CallFunction(request);
}

UnicodeString TShockwaveFlashEx::CallOut(const UnicodeString& request) {
  UnicodeString result;
  TThread::Synchronize(nullptr, [&] {
    // A handler may call the movie, which may call out again: each call
    // keeps its own return value.
    UnicodeString outer = std::move(returnValue_);
    returnValue_.clear();
    if (OnFlashCall) OnFlashCall(this, request);
    result = std::move(returnValue_);
    returnValue_ = std::move(outer);
  });
  return result;
}

bool TShockwaveFlashEx::ReadMouse(TMessage& m) {
  const TShiftState shift = KeysToShiftState(m.WParam);
  // The cast through short keeps the sign: with the mouse captured, a point left of the window
  // arrives as 0xFFFF and must read as -1.
  const int x = static_cast<short>(LOWORD(m.LParam));
  const int y = static_cast<short>(HIWORD(m.LParam));
  switch (m.Msg) {
    case WM_MOUSEMOVE:
      MouseMove(shift, x, y);
      break;
    case WM_LBUTTONDOWN:
      MouseDown(mbLeft, shift, x, y);
      // Set after the handler has run: a handler that changes Movie clears pressed_ through
      // Unload, and the press still counts.
      pressed_ = true;
      break;
    case WM_RBUTTONDOWN:
      pressed_ = true;
      break;
    case WM_LBUTTONUP:
      // pressed_ is cleared only afterwards, because the MouseUp override reads it to decide on
      // Click.
      MouseUp(mbLeft, shift, x, y);
      pressed_ = false;
      break;
    case WM_RBUTTONUP:
      if (PopupMenu() && pressed_) {
        pressed_ = false;
        const TPoint at = ClientToScreen(TPoint(x, y));
        PopupMenu()->SetPopupComponent(this);
        PopupMenu()->Popup(at.X, at.Y);
      }
      break;
  }
  // Decided after the events above, so a handler that changes Menu or LockMouseClick already
  // affects this very message.
  switch (m.Msg) {
    case WM_RBUTTONDOWN:
      return !menu_;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
      return lockMouseClick_;
  }
  return false;
}

void TShockwaveFlashEx::WndProc(TMessage& m) {
  if (m.Msg < WM_MOUSEFIRST || m.Msg > WM_MOUSEWHEEL || ComponentState().Contains(csDesigning)) {
    TCustomControl::WndProc(m);
    return;
  }
  // The movie takes the mouse messages it gets: none goes on to the
  // control's own handling, which the host has done above.
  m.Result = 0;
  // ReadMouse runs first even without a movie, so the host's events still come. movieObject_ is
  // tested after it because a handler may have unloaded or replaced the movie.
  if (!ReadMouse(m) && movieObject_) {
    TMovieCall call(*this);
    movieObject_->MouseMessage(m.Msg, m.WParam, m.LParam);
  }
}

void TShockwaveFlashEx::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  // OnMouseUp comes before OnClick; if its handler changes Movie, Unload has cleared pressed_ and
  // no click follows.
  if (pressed_) Click();
}

void TShockwaveFlashEx::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  HDC dc = canvas->Handle();
  cairo_surface_t* target = movieObject_ ? GetDCSurface(dc) : nullptr;
  if (!target) {
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
    return;
  }
  CairoPtr cr(cairo_create(target));
  ApplyDCStateToCairo(dc, cr.get());
  movieObject_->Draw(cr.get(), client.Width(), client.Height());
  // The context is released before the flush, which then brings any pending cairo drawing to the
  // surface before GDI uses the DC again.
  cr.reset();
  cairo_surface_flush(target);
}
