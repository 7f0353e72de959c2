/*
 * Joins the window system to an X server through the xnative functions, with the connection tucked
 * away in Impl. Requests go down mostly as thin calls, with titles, icons, pictures and clipboard
 * text brought into the form the X side takes. Events come back through Pump, which turns each
 * into an Inject or Display call, so input and window changes reach the program only as often as
 * its loop pumps. WaitFd and HasPending tell that loop when there is something to read.
 */
#include "platform/display/X11Display.h"

#include <cairo.h>

#include "platform/display/X11Keys.h"
#include "platform/display/X11Native.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/ShellApi.h"
#include "platform/user/WindowSystem.h"

struct X11Display::Impl {
  xnative::Connection* c = nullptr;
  UnicodeString clipboard;  // the program's copy, while it owns the selection
};

// Gives null when the connection cannot be made, so an object returned from here has one and the
// methods below use it unchecked.
std::unique_ptr<X11Display> X11Display::Open(const char* name) {
  xnative::Connection* c = xnative::Open(name);
  if (!c) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->c = c;
  return std::unique_ptr<X11Display>(new X11Display(std::move(impl)));
}

X11Display::X11Display(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Display::~X11Display() { xnative::Close(impl_->c); }

void X11Display::CreateTopLevel(const TTopLevelDesc& d) {
  // The window comes first because the calls after it name it by its handle.
  xnative::CreateWindow(impl_->c, d.hwnd, d.bounds, d.popup, d.dropShadow);
  if (d.owner) xnative::SetOwner(impl_->c, d.hwnd, d.owner);
  // The sense is turned round: a window wanted on the taskbar must not skip it. Pop-ups are left
  // out of this and of the frame settings.
  if (!d.popup) xnative::SetSkipTaskbar(impl_->c, d.hwnd, !d.taskbar);
  // Needed only when something is denied, as a window's record starts out both sizeable and
  // maximizable.
  if (!d.popup && (!d.sizeable || !d.maximizable)) xnative::SetFrame(impl_->c, d.hwnd, d.sizeable, d.maximizable);
  xnative::SetTitle(impl_->c, d.hwnd, UTF8Encode(d.title));
}

void X11Display::DestroyTopLevel(HWND hwnd) { xnative::DestroyWindow(impl_->c, hwnd); }
// The activate argument is not passed on; the focus is asked for in ActivateTopLevel.
void X11Display::ShowTopLevel(HWND hwnd, bool show, bool) { xnative::ShowWindow(impl_->c, hwnd, show); }
void X11Display::MoveTopLevel(HWND hwnd, const RECT& bounds) { xnative::MoveWindow(impl_->c, hwnd, bounds); }
void X11Display::SetTopLevelShape(HWND hwnd, const std::vector<RECT>* rects) { xnative::SetShape(impl_->c, hwnd, rects); }
void X11Display::SetTopLevelOwner(HWND hwnd, HWND owner) { xnative::SetOwner(impl_->c, hwnd, owner); }
void X11Display::SetTopLevelTitle(HWND hwnd, const UnicodeString& title) {
  xnative::SetTitle(impl_->c, hwnd, UTF8Encode(title));
}
void X11Display::RaiseTopLevel(HWND hwnd) { xnative::Raise(impl_->c, hwnd); }
void X11Display::ActivateTopLevel(HWND hwnd) { xnative::Focus(impl_->c, hwnd); }
void X11Display::SetTopLevelOpacity(HWND hwnd, BYTE alpha) { xnative::SetOpacity(impl_->c, hwnd, alpha); }
void X11Display::SetTopLevelTaskbar(HWND hwnd, bool shown) { xnative::SetSkipTaskbar(impl_->c, hwnd, !shown); }
void X11Display::SetTopLevelIconic(HWND hwnd, bool iconic) { xnative::SetIconic(impl_->c, hwnd, iconic); }
void X11Display::SetTopLevelMaximized(HWND hwnd, bool maximized) { xnative::SetMaximized(impl_->c, hwnd, maximized); }
void X11Display::SetTopLevelFrame(HWND hwnd, bool sizeable, bool maximizable) {
  xnative::SetFrame(impl_->c, hwnd, sizeable, maximizable);
}
bool X11Display::StartManagerResize(HWND hwnd, int edge, POINT screenPt, SIZE minTrack, SIZE maxTrack) {
  return xnative::StartManagerResize(impl_->c, hwnd, edge, screenPt, minTrack, maxTrack);
}
bool X11Display::Composites() const { return xnative::Composites(impl_->c); }

void X11Display::SetTopLevelIcon(HWND hwnd, const std::vector<TDisplayIcon>& icons) {
  // Each icon is laid out as width, height and then its pixels, one after another, so a 16 x 16
  // icon takes 2 + 256 = 258 entries. They are unsigned long because Xlib takes 32-bit property
  // data as longs, even where a long has 64 bits.
  std::vector<unsigned long> cardinals;
  for (const TDisplayIcon& icon : icons) {
    cardinals.push_back(static_cast<unsigned long>(icon.width));
    cardinals.push_back(static_cast<unsigned long>(icon.height));
    cardinals.insert(cardinals.end(), icon.argb.begin(), icon.argb.end());
  }
  xnative::SetIcon(impl_->c, hwnd, cardinals);
}

void X11Display::Present(HWND hwnd, cairo_surface_t* surface, const RECT& dirty) {
  // Cairo reports an invalid format for a surface that is not an image, so this turns those away
  // too, before their data is asked for.
  if (!surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return;
  // Cairo may still hold drawing back; it must be finished before the pixels are read directly.
  cairo_surface_flush(surface);
  xnative::PutImage(impl_->c, hwnd, cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                    cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface), dirty);
}

bool X11Display::TopLevelExposed(HWND hwnd) const { return xnative::Exposed(impl_->c, hwnd); }
void X11Display::MarkInputBoundary() { xnative::MarkInputBoundary(impl_->c); }

void X11Display::SetCursorShape(int idcShape) { xnative::SetCursor(impl_->c, idcShape); }
void X11Display::SetCursorImage(const TCursorImage& cursor) {
  xnative::SetCursorImage(impl_->c, cursor.id, cursor.picture.width, cursor.picture.height, cursor.picture.argb,
                          cursor.hotSpot);
}
void X11Display::ForgetCursorImage(std::uint64_t id) { xnative::ForgetCursorImage(impl_->c, id); }
void X11Display::WarpPointer(POINT pt) { xnative::Warp(impl_->c, pt); }
// The window that captures the mouse may be a child, but the connection knows only top-levels, so
// its root is named instead. Null goes through as null.
void X11Display::GrabPointer(HWND hwnd) { xnative::Grab(impl_->c, hwnd ? GetPaintRoot(hwnd, nullptr) : nullptr); }

// The X screen is reported as one primary monitor, however many outputs make it up.
std::vector<TDisplayMonitor> X11Display::Monitors() const {
  TDisplayMonitor m;
  m.bounds = xnative::ScreenBounds(impl_->c);
  m.workArea = xnative::WorkArea(impl_->c);
  m.primary = true;
  return {m};
}

bool X11Display::SetClipboardText(const UnicodeString& text) {
  // A second copy for programs that ask for Latin-1, whose bytes equal the code points up to 0xFF:
  // U+00E9 becomes the byte E9. One character beyond that, such as U+20AC, drops the whole copy
  // rather than leaving a text with gaps. An empty text keeps an empty copy.
  std::optional<std::string> latin1(std::in_place);
  for (WideChar ch : text) {
    if (ch > 0xFF) {
      latin1.reset();
      break;
    }
    latin1->push_back(static_cast<char>(ch));
  }
  if (!xnative::OwnClipboard(impl_->c, UTF8Encode(text), std::move(latin1))) return false;
  // Stored only once the selection is ours, so a failed attempt leaves the earlier copy in place.
  impl_->clipboard = text;
  return true;
}

bool X11Display::GetClipboardText(UnicodeString& text) {
  text.clear();
  // While we own the selection the answer comes from our own copy, without a request that this
  // same program would have to serve.
  if (xnative::OwnsClipboard(impl_->c)) {
    text = impl_->clipboard;
    return true;
  }
  impl_->clipboard.clear();  // another program's copy replaced ours
  xnative::ClipboardData data;
  if (!xnative::RequestClipboard(impl_->c, &data)) return false;
  // The bytes are read as unsigned so that E9 becomes U+00E9; a signed char would widen to U+FFE9.
  if (data.latin1)
    for (unsigned char b : data.bytes) text.push_back(b);  // each byte is its code point
  else
    text = UTF8ToString(data.bytes);
  return true;
}

bool X11Display::ClipboardHasText() { return xnative::ClipboardOffersText(impl_->c); }

void X11Display::SetTextCaret(HWND topLevel, const RECT& caret) {
  // The point is the caret's lower left corner: {10,20,11,36} gives (10,36).
  xnative::SetCaretSpot(impl_->c, topLevel, POINT{caret.left, caret.bottom});
}

void X11Display::SetTopLevelAcceptsFiles(HWND hwnd, bool accepts) {
  xnative::SetDropAware(impl_->c, hwnd, accepts);
}

void X11Display::ResetScreenSaver() { xnative::ResetScreenSaver(impl_->c); }

void X11Display::SetSelectionTimeout(int ms) { xnative::SetSelectionTimeout(impl_->c, ms); }
unsigned long X11Display::NativeWindow(HWND hwnd) const { return xnative::NativeWindow(impl_->c, hwnd); }
void X11Display::Sync() { xnative::Sync(impl_->c); }

int X11Display::WaitFd() const { return xnative::Fd(impl_->c); }
// Events that Xlib has already read no longer make the descriptor readable, so a loop has to ask
// this before it sleeps on WaitFd.
bool X11Display::HasPending() const { return xnative::Queued(impl_->c); }

void X11Display::Pump() {
  xnative::Event e;
  while (xnative::NextEvent(impl_->c, &e)) {
    // Input is judged by the server's time for it, not by when it is read
    // here (a busy program reads it late).
    const DWORD time = static_cast<DWORD>(e.time);
    switch (e.kind) {
      case xnative::Event::EvExpose: DisplayExposed(e.hwnd, e.rect); break;
      case xnative::Event::EvInputBoundary: DisplayInputBoundary(time); break;
      case xnative::Event::EvMotion: InjectMouseMove(e.pt, time); break;
      case xnative::Event::EvButton: {
        // The modifiers go ahead of the button, so that a change made while another program had
        // the keyboard is known before the press is judged.
        InjectHeldModifiers(xkeys::HeldModifiers(e.state), time);
        // Every number other than 1 and 2 counts as the right button; the wheel arrives as its own
        // kind of event.
        TInputButton b = e.button == 1 ? TInputButton::Left : e.button == 2 ? TInputButton::Middle : TInputButton::Right;
        InjectMouseButton(b, e.down, e.pt, time);
        break;
      }
      case xnative::Event::EvWheel:
        InjectHeldModifiers(xkeys::HeldModifiers(e.state), time);
        InjectMouseWheel(e.delta, e.horizontal, e.pt, time);
        break;
      case xnative::Event::EvKey:
        // Without a key code there is only text to deliver. It goes in on the press alone, or the
        // release would enter it a second time.
        if (e.vk) {
          InjectHeldModifiers(xkeys::HeldModifiers(e.state), time);
          InjectKey(e.vk, e.down, e.text, time);
        } else if (e.down && !e.text.empty())
          InjectText(e.text, time);
        break;
      case xnative::Event::EvLeave: InjectMouseLeave(); break;
      case xnative::Event::EvFocusIn: DisplayFocusChanged(e.hwnd, true); break;
      // X sends the keyboard's state after the focus arrives, which tells of keys that changed
      // while it was elsewhere.
      case xnative::Event::EvKeymap: InjectKeysDown(e.keysDown); break;
      case xnative::Event::EvFocusOut: DisplayFocusChanged(e.hwnd, false); break;
      case xnative::Event::EvClose: DisplayCloseRequest(e.hwnd); break;
      case xnative::Event::EvConfigure: DisplayMovedTopLevel(e.hwnd, e.rect); break;
      case xnative::Event::EvIconic: DisplayIconicChanged(e.hwnd, e.down); break;
      case xnative::Event::EvMaximized: DisplayMaximizedChanged(e.hwnd, e.maxVert, e.maxHorz); break;
      case xnative::Event::EvGrabLost: DisplayCaptureLost(e.hwnd); break;
      // The dragging program waits for a status after a position it sends, so a refusal is
      // answered as well.
      case xnative::Event::EvDropPosition: xnative::AnswerDropPosition(impl_->c, DisplayDropAccepted(e.pt)); break;
      case xnative::Event::EvDrop: {
        std::string uris;
        // The window system sees the list only if it could be fetched.
        bool taken = xnative::FetchDrop(impl_->c, &uris) && DisplayDropUris(e.pt, uris);
        // Told in either case, since the source waits to hear that the drop is over.
        xnative::FinishDrop(impl_->c, taken);
        break;
      }
      default: break;
    }
  }
  // Requests made by the handlers may still sit in Xlib's buffer; without this they could stay
  // there while the loop sleeps.
  xnative::Flush(impl_->c);
}
