#pragma once
// The movie host (TShockwaveFlashEx): a window of its own that shows a
// movie and talks with it in invoke requests. A movie is one of two kinds,
// told apart by the root element of its file:
// - a native movie: a small data file naming a movie class that the
//   program registered (docs/formats/movie.md); the class is C++ code of
//   the program, the file only picks it;
// - a scene file (docs/formats/scene.md), shown by the scene player, which
//   loops over the scene's length.
// Nothing in either file runs as code. A path that leaves the host's Base
// folder, a class name nobody registered or a broken file loads nothing and
// is logged.
//
// Requests: an `invoke` element (function name, returntype "xml", the
// arguments each an element named after its kind). CallFunction hands one
// to the movie and gives back the movie's response text: one value element
// (<string>, <number>, <true/>, <false/>, <undefined/>), empty when the
// movie does not answer the function. A movie's own requests to its host
// raise OnFlashCall in the main thread; the handler answers with
// SetReturnValue.
//
// Mouse: the host reads every mouse message before the movie. It turns them
// into OnMouseMove, OnMouseDown and OnMouseUp (left button) and OnClick
// (left release after a left or right press on it), and shows the
// PopupMenu on a right release after a right press. The movie gets the
// message afterwards, except a right press while Menu is false (the movie
// would open its own menu) and the left presses, releases, double clicks
// and the right release while LockMouseClick is set.
//
// Time: an animated movie is told its time (seconds since it started,
// stopped time left out) on every tick of a timer on the message clock
// while it plays; a movie starts playing when loaded, Stop and Play pause
// and resume it. A movie that stops being animated stops the timer; one
// that starts an animation of its own restarts its time (RestartTime).
//
// Threads and lifetimes: the host, the movies and the class registry are
// main-thread objects, except that a movie may call out from any thread (the
// call waits until the main thread has run OnFlashCall). The host owns its
// movie and frees it on the next load, an empty Movie and its own
// destruction; a movie ends its own threads in its destructor. A movie
// unloaded while the host is inside one of its calls (an OnFlashCall
// handler that changes Movie) is freed once that call has returned.
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"

typedef struct _cairo cairo_t;
class TKXTimer;

// ---- Invoke requests ---------------------------------------------------------------------------------------
// One argument: Kind is its element's tag ("string", "number", "true",
// "false", "object"), Value its text.
struct TInvokeArgument {
  UnicodeString Kind;
  UnicodeString Value;
};

struct TInvokeRequest {
  UnicodeString Name;
  std::vector<TInvokeArgument> Arguments;
};

// The request's `invoke` element as text, without an XML declaration.
UnicodeString InvokeRequestXml(const TInvokeRequest& request);
// Reads a request text; false when it is no `invoke` element with an
// `arguments` child.
bool ReadInvokeRequest(const UnicodeString& xml, TInvokeRequest& request);
// A response of one value: <string>text</string> (escaped), <true/> ...
UnicodeString InvokeStringResponse(const UnicodeString& text);
constexpr const char16_t* kInvokeUndefined = u"<undefined/>";

// ---- Movies -------------------------------------------------------------------------------------------------
// What a movie sees of its host.
class TFlashMovieSite {
public:
  // A request to the host (an invoke text); raises the host's OnFlashCall in
  // the main thread and returns the value its handler set. Any thread.
  virtual UnicodeString CallOut(const UnicodeString& request) = 0;
  // The movie's picture changed. Main thread.
  virtual void MovieChanged() = 0;
  // The movie's time starts again from 0 and runs while the movie is
  // animated (a movie that starts an animation of its own). Main thread.
  virtual void RestartTime() = 0;

protected:
  ~TFlashMovieSite() = default;
};

class TFlashMovie {
public:
  virtual ~TFlashMovie() = default;

  // Answers a request (an invoke text) with a response text; empty when the
  // movie has no such function or the request is not one.
  virtual UnicodeString CallFunction(const UnicodeString& request) = 0;
  // A mouse message the host passes on (WM_MOUSEMOVE to WM_MOUSEWHEEL, as
  // the window got it: client coordinates in lParam).
  virtual void MouseMessage(UINT msg, WPARAM wParam, LPARAM lParam) {}
  // Draws the movie onto cr, filling width x height device units from the
  // origin.
  virtual void Draw(cairo_t* cr, int width, int height) = 0;
  // Whether the host should tick the movie; SetTime then gets the seconds
  // it has played.
  virtual bool Animated() const { return false; }
  virtual void SetTime(double seconds) {}
  // Called once when the host has loaded the movie, inside the Movie
  // setter, after Attach and SetTime(0): a movie that tells its host it is
  // ready does so here, so the host's handler hears it before the setter
  // returns.
  virtual void Started() {}

  // Set by the host before any other call; valid while the movie lives.
  void Attach(TFlashMovieSite* site) { site_ = site; }

protected:
  TFlashMovieSite* Site() const { return site_; }

private:
  TFlashMovieSite* site_ = nullptr;
};

// The movie classes that native movie files can name. Registering a name
// again replaces its factory; an empty factory removes the name.
using TFlashMovieFactory = std::function<std::unique_ptr<TFlashMovie>()>;
void RegisterFlashMovieClass(const UnicodeString& name, TFlashMovieFactory factory);

// Reads a movie file: a native movie of a registered class, or a scene for
// the scene player. Nil with the reason when it loads nothing.
std::unique_ptr<TFlashMovie> LoadFlashMovie(const UnicodeString& path, UnicodeString& error);

// ---- The host -----------------------------------------------------------------------------------------------
// OnFlashCall: a request of the movie; the handler may answer with
// SetReturnValue.
using TFlashCallEvent = std::function<void(TObject* sender, const UnicodeString& request)>;

class TShockwaveFlashEx : public TCustomControl, private TFlashMovieSite {
  LUMIVO_CLASS(TShockwaveFlashEx, TCustomControl)

public:
  explicit TShockwaveFlashEx(TComponent* owner);
  ~TShockwaveFlashEx() override;

  // The movie file, relative to Base; empty unloads. Setting it (again)
  // loads it.
  UnicodeString Movie() const { return movie_; }
  void SetMovie(const UnicodeString& value);
  // The folder movie paths are read from, with a trailing "/"; at first the
  // program's resource folder.
  UnicodeString Base() const { return base_; }
  void SetBase(const UnicodeString& value);
  // Off: a right press does not reach the movie, so it shows no menu of its
  // own.
  bool Menu() const { return menu_; }
  void SetMenu(bool value) { menu_ = value; }
  // On: the movie gets no left presses, releases, double clicks and right
  // releases; the host's own events still come.
  bool LockMouseClick() const { return lockMouseClick_; }
  void SetLockMouseClick(bool value) { lockMouseClick_ = value; }

  // The loaded movie (nil when none).
  TFlashMovie* LoadedMovie() const { return movieObject_.get(); }
  // Whether the movie's time runs (its timer is on).
  bool Playing() const;
  void Play();
  void Stop();

  // The movie's response to a request; empty without a movie.
  UnicodeString CallFunction(const UnicodeString& request);
  // From an OnFlashCall handler: the value the movie's call returns.
  void SetReturnValue(const UnicodeString& value) { returnValue_ = value; }

  TFlashCallEvent OnFlashCall;

protected:
  void WndProc(TMessage& message) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void Paint() override;

private:
  UnicodeString CallOut(const UnicodeString& request) override;
  void MovieChanged() override { Invalidate(); }
  void RestartTime() override;
  void Unload();
  void Load();
  // The mouse message as the host reads it; true when it is kept from the
  // movie.
  bool ReadMouse(TMessage& message);
  void Tick(TObject* sender);
  double PlayedSeconds() const;

  UnicodeString movie_, base_;
  bool menu_ = true;
  bool lockMouseClick_ = false;
  bool pressed_ = false;
  std::unique_ptr<TFlashMovie> movieObject_;
  // Calls into the movie under way, and the movies unloaded meanwhile.
  int movieCalls_ = 0;
  std::vector<std::unique_ptr<TFlashMovie>> retired_;
  class TMovieCall;
  TKXTimer* timer_ = nullptr;
  DWORD playStart_ = 0;  // GetTickCount when play last began
  double played_ = 0;    // seconds played before that
  UnicodeString returnValue_;
};
