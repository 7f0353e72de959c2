// The custom motion editor library: the picture, decoded as the renderer
// decodes it, shown in each panel letterboxed into the movie's aspect with
// the panel's key rectangle over it; the picture outside the rectangle is
// dimmed. Dragging inside the rectangle moves it, dragging a corner sizes
// it with the opposite corner staying put; it never leaves the frame.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MotionKeys.h"
#include "render/RenderInternal.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/MotionEditApi.h"
#include "core/CompanionModule.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/WinMessages.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"

namespace {

using motionkeys::TKeyRect;

constexpr char16_t kClassName[] = u"LumivoMotionKeyView";
// The picture is kept at most this large on its longer side: plenty for a
// panel, and a camera's picture decodes scaled.
constexpr int kPictureSide = 800;
// How near a corner a press sizes the rectangle (pixels).
constexpr int kHandleReach = 6;
// This is only the drawn size of a handle; HitTest goes by kHandleReach.
constexpr int kHandleSize = 7;

// In client pixels when it comes from FrameRect or InFrame. A width or height of 0 means there is
// no room for a frame.
struct TDoubleRect {
  double X = 0, Y = 0, W = 0, H = 0;
};

enum class TDrag { None, Move, Size };

struct TPanel {
  HWND Window = nullptr;
  // As DragTo fills it, the first two values are the rectangle's centre measured from the middle
  // of the frame, and the last is its side as a fraction of the frame. The default is therefore
  // the whole frame, centred.
  float Key[4] = {0, 0, 0, 1};
  TDrag Drag = TDrag::None;
  POINT PressAt{};
  // The key when the button went down. Each move is worked out from it and not from the last Key,
  // so rounding and clamping don't add up during a drag.
  float PressKey[4] = {};
  double AnchorX = 0, AnchorY = 0;  // the corner that stays put, in frame fractions
  int SideX = 1, SideY = 1;         // where the dragged corner lies from it
  std::vector<Cardinal> Pixels;     // the panel as last shown
};

struct TEditor {
  render::TSurfacePtr Picture;
  double FrameAspect = 16.0 / 9.0;
  std::vector<std::unique_ptr<TPanel>> Panels;
};

// The one editor of the module, shared by the exports and ViewProc with no lock of its own.
TEditor editor;

// Without a picture the answer is 1.0, which also avoids a division by zero.
double PictureAspect() {
  cairo_surface_t* s = editor.Picture.get();
  const int h = s ? cairo_image_surface_get_height(s) : 0;
  return h > 0 ? double(cairo_image_surface_get_width(s)) / h : 1.0;
}

// The frame (the movie's aspect) as large as fits in the client area, centred.
TDoubleRect FrameRect(HWND window) {
  RECT c{};
  GetClientRect(window, &c);
  const double cw = c.right - c.left, ch = c.bottom - c.top;
  // The empty rectangle tells HitTest and DragTo to do nothing, so they never divide by a zero
  // size.
  if (cw <= 0 || ch <= 0) return {};
  // Full width is tried first, then full height if that is too tall. At 16:9 a 400 x 300 area
  // gives 400 x 225 at y 37, and a 400 x 200 area gives 355 x 200 at x 22.
  double w = cw, h = std::floor(cw / editor.FrameAspect);
  if (h > ch) {
    h = ch;
    w = std::floor(ch * editor.FrameAspect);
  }
  return {std::floor((cw - w) / 2), std::floor((ch - h) / 2), w, h};
}

// Turns fractions of the frame into client pixels. Fractions below 0 or above 1 are allowed and
// land outside the frame.
TDoubleRect InFrame(const TDoubleRect& frame, const TKeyRect& r) {
  return {frame.X + r.Left * frame.W, frame.Y + r.Top * frame.H, (r.Right - r.Left) * frame.W,
          (r.Bottom - r.Top) * frame.H};
}

// Composes the whole panel anew and hands it to the window. It must be called after each change of
// key or size, as ViewProc has no paint handling of its own.
void Present(TPanel& panel) {
  if (!panel.Window || !editor.Picture) return;
  RECT c{};
  GetClientRect(panel.Window, &c);
  const int cw = c.right - c.left, ch = c.bottom - c.top;
  if (cw <= 0 || ch <= 0) return;
  // Opaque black everywhere first, which leaves the bars around the frame black.
  panel.Pixels.assign(std::size_t(cw) * std::size_t(ch), 0xFF000000u);
  // Cairo draws straight into Pixels, so the vector must not be resized while this surface lives.
  // The stride is cw * 4 because a pixel takes four bytes.
  CairoSurfacePtr s(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(panel.Pixels.data()),
                                                                CAIRO_FORMAT_RGB24, cw, ch, cw * 4));
  CairoPtr cr(cairo_create(s.get()));
  const TDoubleRect frame = FrameRect(panel.Window);
  // The picture where it lies in its frame.
  const TKeyRect f = motionkeys::FrameInPicture(PictureAspect(), editor.FrameAspect);
  // f gives the frame in fractions of the picture; this turns it round into the picture in
  // fractions of the frame. With f from -0.125 to 1.125 across, fw is 1.25 and the picture spans
  // 0.1 to 0.9 of the frame.
  const double fw = f.Right - f.Left, fh = f.Bottom - f.Top;
  const TDoubleRect picture = InFrame(frame, {-f.Left / fw, -f.Top / fh, (1 - f.Left) / fw, (1 - f.Top) / fh});
  cairo_surface_t* src = editor.Picture.get();
  // The clip and scale serve the picture alone; the restore brings back plain pixels for the key
  // drawn below.
  cairo_save(cr.get());
  cairo_rectangle(cr.get(), picture.X, picture.Y, picture.W, picture.H);
  cairo_clip(cr.get());
  cairo_translate(cr.get(), picture.X, picture.Y);
  cairo_scale(cr.get(), picture.W / cairo_image_surface_get_width(src), picture.H / cairo_image_surface_get_height(src));
  cairo_set_source_surface(cr.get(), src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
  cairo_paint(cr.get());
  cairo_restore(cr.get());
  // Dimmed outside the key, a white edge and square handles at its corners.
  const TDoubleRect key = InFrame(frame, motionkeys::KeyRectInFrame(panel.Key));
  // With the even-odd rule the area inside both rectangles counts as outside, so the fill dims
  // only the frame around the key.
  cairo_set_fill_rule(cr.get(), CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr.get(), frame.X, frame.Y, frame.W, frame.H);
  cairo_rectangle(cr.get(), key.X, key.Y, key.W, key.H);
  cairo_set_source_rgba(cr.get(), 0, 0, 0, 0.55);
  cairo_fill(cr.get());
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_set_line_width(cr.get(), 2);
  // The line is 2 wide and centred on its path, so an inset of 1 puts its outer side on the key's
  // edge. The max keeps a tiny key from giving a negative size.
  cairo_rectangle(cr.get(), key.X + 1, key.Y + 1, std::max(0.0, key.W - 2), std::max(0.0, key.H - 2));
  cairo_stroke(cr.get());
  // The four squares gather in one path and are filled together. For a corner at x 100 the square
  // starts at 97 and covers pixels 97 to 103.
  for (double x : {key.X, key.X + key.W})
    for (double y : {key.Y, key.Y + key.H})
      cairo_rectangle(cr.get(), std::round(x - kHandleSize / 2.0), std::round(y - kHandleSize / 2.0), kHandleSize,
                      kHandleSize);
  cairo_fill(cr.get());
  // Cairo may hold drawing back; it has to be flushed before Pixels is read directly.
  cairo_surface_flush(s.get());
  SetWindowVideoFrame(panel.Window, cw, ch, reinterpret_cast<const DWORD*>(panel.Pixels.data()));
}

// Finds nothing while a view is still being created, since Window is set only once CreateWindowEx
// has returned.
TPanel* PanelOf(HWND window) {
  for (auto& p : editor.Panels)
    if (p->Window == window) return p.get();
  return nullptr;
}

// What a press at `at` would drag: a corner (which side of its anchor it
// lies on), the whole rectangle, or nothing.
struct THit {
  TDrag Drag = TDrag::None;
  int SideX = 1, SideY = 1;
};

THit HitTest(const TPanel& panel, POINT at) {
  THit hit;
  const TDoubleRect frame = FrameRect(panel.Window);
  if (frame.W <= 0 || frame.H <= 0) return hit;
  const TDoubleRect key = InFrame(frame, motionkeys::KeyRectInFrame(panel.Key));
  // Corners are tested before the inside, so a press near one sizes the key even from within.
  // Where the reaches of a small key's corners overlap, the last one tested wins, the bottom right
  // at the end.
  for (int sx : {-1, 1})
    for (int sy : {-1, 1}) {
      const double cx = sx < 0 ? key.X : key.X + key.W, cy = sy < 0 ? key.Y : key.Y + key.H;
      if (std::abs(at.x - cx) <= kHandleReach && std::abs(at.y - cy) <= kHandleReach) hit = {TDrag::Size, sx, sy};
    }
  if (hit.Drag == TDrag::None && at.x >= key.X && at.x < key.X + key.W && at.y >= key.Y && at.y < key.Y + key.H)
    hit.Drag = TDrag::Move;
  return hit;
}

LPCWSTR CursorOf(const THit& hit) {
  switch (hit.Drag) {
    case TDrag::Move: return IDC_SIZEALL;
    // Equal sides mean the top left or bottom right corner, which share one diagonal; the other
    // two corners take the other arrow.
    case TDrag::Size: return hit.SideX == hit.SideY ? IDC_SIZENWSE : IDC_SIZENESW;
    case TDrag::None: break;
  }
  return IDC_ARROW;
}

void Press(TPanel& panel, POINT at) {
  const THit hit = HitTest(panel, at);
  const TKeyRect k = motionkeys::KeyRectInFrame(panel.Key);
  std::copy(panel.Key, panel.Key + 4, panel.PressKey);
  panel.PressAt = at;
  panel.Drag = hit.Drag;
  panel.SideX = hit.SideX;
  panel.SideY = hit.SideY;
  // The anchor is the corner opposite the dragged one: dragging the left side (-1) holds the right
  // edge. For a move it is set but not used.
  panel.AnchorX = hit.SideX < 0 ? k.Right : k.Left;
  panel.AnchorY = hit.SideY < 0 ? k.Bottom : k.Top;
  // With the capture, moves and the release still arrive when the pointer leaves the view.
  if (panel.Drag != TDrag::None) SetCapture(panel.Window);
}

void DragTo(TPanel& panel, POINT at) {
  const TDoubleRect frame = FrameRect(panel.Window);
  if (panel.Drag == TDrag::None || frame.W <= 0 || frame.H <= 0) return;
  float key[4];
  std::copy(panel.PressKey, panel.PressKey + 4, key);
  if (panel.Drag == TDrag::Move) {
    // Pixels become fractions of the frame: 40 pixels to the right in a frame 400 wide add 0.1.
    key[0] += float((at.x - panel.PressAt.x) / frame.W);
    key[1] += float((at.y - panel.PressAt.y) / frame.H);
  } else {
    // A key is as wide as it is high in frame fractions: the larger reach
    // of the pointer from the anchor, within the room on the dragged side.
    const double px = (at.x - frame.X) / frame.W, py = (at.y - frame.Y) / frame.H;
    // The distance from the anchor to the frame's edge on the dragged side: an anchor at 0.25
    // leaves 0.75 to the right or 0.25 to the left.
    const double roomX = panel.SideX > 0 ? 1 - panel.AnchorX : panel.AnchorX;
    const double roomY = panel.SideY > 0 ? 1 - panel.AnchorY : panel.AnchorY;
    // Multiplying by the side makes a pull away from the anchor positive in all four directions.
    const double reach = std::max((px - panel.AnchorX) * panel.SideX, (py - panel.AnchorY) * panel.SideY);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With the anchor at 0.25, 0.25, the pointer at 0.65, 0.5 and both sides 1, the
    // reach is 0.4; if that is above MinKeySize, the size is 0.4 and the centre 0.45, stored as
    // -0.05.
    const double size = std::clamp(reach, motionkeys::MinKeySize, std::max(motionkeys::MinKeySize, std::min(roomX, roomY)));
    key[0] = float(panel.AnchorX + panel.SideX * size / 2 - 0.5);
    key[1] = float(panel.AnchorY + panel.SideY * size / 2 - 0.5);
    key[3] = float(size);
  }
  motionkeys::ClampKey(key);
  // A move that changes nothing, such as pushing on against a limit, costs no redraw.
  if (std::equal(key, key + 4, panel.Key)) return;
  std::copy(key, key + 4, panel.Key);
  Present(panel);
}

LRESULT ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TPanel* panel = PanelOf(hwnd);
  if (!panel) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_LBUTTONDOWN:
      Press(*panel, PointFromLParam(lParam));
      return 0;
    case WM_MOUSEMOVE:
      // The button state is checked as well, so a drag whose release was missed does not follow
      // the bare pointer.
      if (panel->Drag != TDrag::None && (wParam & MK_LBUTTON)) DragTo(*panel, PointFromLParam(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (panel->Drag != TDrag::None) {
        // The release point counts as the last move, even if no mouse move came for it.
        DragTo(*panel, PointFromLParam(lParam));
        panel->Drag = TDrag::None;
        ReleaseCapture();
      }
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) {
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        // During a drag the cursor keeps the shape of what is held, even when the pointer has run
        // off the corner.
        const THit hit = panel->Drag != TDrag::None ? THit{panel->Drag, panel->SideX, panel->SideY} : HitTest(*panel, pt);
        SetCursor(LoadCursor(nullptr, CursorOf(hit)));
        return TRUE;
      }
      break;
    case WM_CAPTURECHANGED:
      // If another window takes the capture the drag ends, and the key stays where it was last
      // moved.
      panel->Drag = TDrag::None;
      return 0;
    case WM_SIZE:
      Present(*panel);
      return 0;
    case WM_DESTROY:
      // Only the window goes. The panel keeps its place and key, so later indexes don't shift, and
      // Present skips it.
      panel->Window = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void DestroyPanels() {
  // Taken out first: a window destroyed here asks for its panel.
  std::vector<std::unique_ptr<TPanel>> panels;
  // With the list empty, PanelOf finds nothing and the messages of the dying windows go to
  // DefWindowProc.
  panels.swap(editor.Panels);
  // IsWindow is asked because a view may already have gone along with its parent.
  for (auto& p : panels)
    if (p->Window && IsWindow(p->Window)) DestroyWindow(p->Window);
}

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT InitCustomMotionEdt(const char16_t* pictureFile, double frameAspect) {
  return CompanionGuard([&]() -> HRESULT {
    // The old panels and picture go before the arguments are checked, so a failed call leaves the
    // editor empty and NewMotionPosition refuses until an Init succeeds.
    DestroyPanels();
    editor.Picture.reset();
    // Written as !(frameAspect > 0) so that NaN is refused too; isfinite then refuses infinity.
    if (!pictureFile || !*pictureFile || !(frameAspect > 0) || !std::isfinite(frameAspect)) return E_INVALIDARG;
    editor.FrameAspect = frameAspect;
    render::TDecoded decoded = render::DecodePicture(pictureFile, 0, kPictureSide, kPictureSide);
    if (!decoded.Surface) return E_FAIL;
    editor.Picture = decoded.Surface;
    return S_OK;
  });
}

// Puts a view over the whole client area of the given window, as its child. key must point to four
// floats; they are copied and clamped.
LUMIVO_COMPANION_EXPORT HRESULT NewMotionPosition(HWND panel, const float* key) {
  return CompanionGuard([&]() -> HRESULT {
    if (!panel || !IsWindow(panel) || !key) return E_INVALIDARG;
    if (!editor.Picture || editor.Panels.size() >= 8) return E_FAIL;
    WNDCLASSEX wc;
    wc.lpfnWndProc = &ViewProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClassEx(&wc);  // fails harmlessly when registered before
    auto p = std::make_unique<TPanel>();
    std::copy(key, key + 4, p->Key);
    motionkeys::ClampKey(p->Key);
    RECT c{};
    GetClientRect(panel, &c);
    // The list owns the panel through a pointer, so this reference holds when the list grows. It
    // goes in before the window exists and must come out again if creation fails.
    TPanel& added = *editor.Panels.emplace_back(std::move(p));
    added.Window = CreateWindowEx(0, kClassName, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, c.right - c.left,
                                  c.bottom - c.top, panel, nullptr, nullptr, nullptr);
    if (!added.Window) {
      editor.Panels.pop_back();
      return E_FAIL;
    }
    Present(added);
    return S_OK;
  });
}

// The index is the order in which the panels were added; -1 resets them all and succeeds even with
// none.
LUMIVO_COMPANION_EXPORT HRESULT ResetMotionPosition(int panel) {
  return CompanionGuard([&]() -> HRESULT {
    if (panel < -1 || panel >= int(editor.Panels.size())) return E_INVALIDARG;
    for (int i = 0; i < int(editor.Panels.size()); ++i) {
      if (panel != -1 && i != panel) continue;
      TPanel& p = *editor.Panels[std::size_t(i)];
      std::copy(motionkeys::DefaultKey, motionkeys::DefaultKey + 4, p.Key);
      Present(p);
    }
    return S_OK;
  });
}

// Returns 1 or 0, not an HRESULT. The result is built aside, so config is untouched on 0.
LUMIVO_COMPANION_EXPORT int GetCustomMotionConfigEx(TCustomMotionConfig* config) {
  if (!config || !editor.Picture || editor.Panels.empty()) return 0;
  TCustomMotionConfig filled;
  const std::size_t count = std::min<std::size_t>(editor.Panels.size(), 8);
  for (std::size_t i = 0; i < count; ++i) std::copy(editor.Panels[i]->Key, editor.Panels[i]->Key + 4, filled.Keys[i]);
  filled.Count = Integer(count);
  *config = filled;
  return 1;
}

LUMIVO_COMPANION_EXPORT HRESULT DeInitCustomMotionEdt() {
  return CompanionGuard([&]() -> HRESULT {
    DestroyPanels();
    editor.Picture.reset();
    return S_OK;
  });
}
