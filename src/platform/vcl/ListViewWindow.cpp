// The "SysListView32" window class: its procedure, and the items, sub-items,
// columns and groups it keeps, with the callbacks that ask the parent for
// texts and images (LVN_GETDISPINFO) in callback items and owner data.
#include <algorithm>
#include <memory>
#include <numeric>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/ListViewInternal.h"
#include "platform/vcl/ListWindows.h"
#include "platform/vcl/WindowStateProp.h"

namespace lvwnd {

namespace {
// The text buffer a display-information request offers; the parent may
// instead point pszText at its own text of any length.
constexpr int kDispTextMax = 1024;

// Asks the parent for the fields of mask (LVN_GETDISPINFO) and keeps what it
// marks LVIF_DI_SETITEM.
NMLVDISPINFOW AskDispInfo(TState* s, int item, int sub, UINT mask, std::u16string& buffer) {
  NMLVDISPINFOW info;
  info.item.mask = mask;
  info.item.iItem = item;
  info.item.iSubItem = sub;
  // Preset so that a parent which leaves the field alone yields no image.
  info.item.iImage = I_IMAGENONE;
  if (!s->OwnerData() && s->Valid(item)) {
    const TItem& it = s->items[static_cast<size_t>(item)];
    info.item.lParam = it.param;
    info.item.state = it.state;
  }
  if (mask & LVIF_TEXT) {
    // The caller owns the buffer because the returned pszText may point into it; it must outlive
    // the returned structure.
    buffer.assign(static_cast<size_t>(kDispTextMax), u'\0');
    info.item.pszText = buffer.data();
    info.item.cchTextMax = kDispTextMax;
  }
  Notify(s, info.hdr, LVN_GETDISPINFOW);
  // The item is checked and looked up again, since the parent may have changed the list while it
  // handled the notification. Owner data has no stored item to keep the answer in.
  if ((info.item.mask & LVIF_DI_SETITEM) && !s->OwnerData() && s->Valid(item)) {
    TItem& it = s->items[static_cast<size_t>(item)];
    if ((mask & LVIF_TEXT) && sub == 0) {
      it.text = TextFrom(info.item.pszText);
      // Later calls to ItemText now use the stored text and stop asking.
      it.textCallback = false;
    }
    if ((mask & LVIF_IMAGE) && sub == 0) it.image = info.item.iImage;
  }
  return info;
}

LRESULT Paint(TState* s, UINT msg, WPARAM wParam) {
  return listwnd::PaintMessage(s->hwnd, msg, wParam, [s](HDC dc) {
    RECT clip{};
    if (!GetClipBox(dc, &clip)) GetClientRect(s->hwnd, &clip);
    RECT client{};
    GetClientRect(s->hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    // Painted off-screen and copied at once: no flicker while thumbnails arrive.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    // Cleans up however the lambda is left. The order matters: a bitmap still selected into a DC
    // cannot be deleted, so the old one goes back first.
    struct Release {
      HDC mem;
      HBITMAP bmp;
      HGDIOBJ old;
      ~Release() {
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
      }
    } release{mem, bmp, old};
    // The whole client area is drawn each time, whatever part was invalid; the clip region of dc
    // limits the copy that follows.
    lvwnd::Paint(s, mem, client);
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
  });
}
}  // namespace

// LPSTR_TEXTCALLBACK is a marker, not a readable address, so it has to be tested before a string
// is built from it. Like null, it gives an empty text.
UnicodeString TextFrom(LPCWSTR text) { return text && text != LPSTR_TEXTCALLBACK ? UnicodeString(text) : UnicodeString(); }

// Copies text into a caller's buffer (cut to fit, always terminated); the characters copied.
int CopyOut(const UnicodeString& text, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // One place is kept for the terminator: six characters into a buffer of 5 copy 4 and return 4.
  const int n = std::min(static_cast<int>(text.size()), size - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

// Sub-items count from one, so sub-item 1 sits at index 0; sub-item 0 is the item itself and gives
// null. With create, asking for 3 on an empty list adds three entries. The caller must pass a
// valid item, and the pointer lasts only until the subs or items are next resized.
TSub* SubOf(TState* s, int item, int sub, bool create) {
  auto& subs = s->items[static_cast<size_t>(item)].subs;
  if (sub <= 0) return nullptr;
  if (static_cast<int>(subs.size()) < sub) {
    if (!create) return nullptr;
    subs.resize(static_cast<size_t>(sub));
  }
  return &subs[static_cast<size_t>(sub - 1)];
}


// ---- State ---------------------------------------------------------------------------------------------
UINT TState::StateOf(int i) const {
  if (!Valid(i)) return 0;
  // Owner data keeps states in a vector of their own, which needs an entry for every index Valid
  // accepts.
  if (OwnerData()) return ownerStates[static_cast<size_t>(i)];
  return items[static_cast<size_t>(i)].state;
}

// Replaces the whole state, so callers merge in the bits they want to keep. It neither notifies
// the parent nor repaints.
void TState::SetStateBits(int i, UINT state) {
  if (!Valid(i)) return;
  if (OwnerData()) ownerStates[static_cast<size_t>(i)] = state;
  else items[static_cast<size_t>(i)].state = state;
}

// Ties a TState to its window: attached in WM_NCCREATE, taken back in WM_NCDESTROY.
const TWindowStateProp<TState> kState(u"LumivoListViewState");
TState* State(HWND hwnd) { return kState.Get(hwnd); }

// header is the leading part of a larger structure in many calls; the parent fills in the rest,
// and the caller reads it after this returns.
LRESULT Notify(TState* s, NMHDR& header, UINT code) {
  header.code = code;
  return SendNotify(s->hwnd, header);
}

// Gives the stored text, or asks the parent when the entry is a callback or the list is owner
// data. A sub-item that was never set gives an empty text without asking.
UnicodeString ItemText(TState* s, int item, int sub) {
  if (!s->Valid(item)) return UnicodeString();
  bool callback = s->OwnerData();
  UnicodeString stored;
  if (!callback) {
    if (sub == 0) {
      const TItem& it = s->items[static_cast<size_t>(item)];
      callback = it.textCallback;
      stored = it.text;
    } else if (const TSub* si = SubOf(s, item, sub, false)) {
      callback = si->callback;
      stored = si->text;
    }
  }
  if (!callback) return stored;
  std::u16string buffer;
  NMLVDISPINFOW info = AskDispInfo(s, item, sub, LVIF_TEXT, buffer);
  // Read through pszText and not from buffer, because the parent may have pointed it at its own
  // text.
  return TextFrom(info.item.pszText);
}

int ItemImage(TState* s, int item, int sub) {
  if (!s->Valid(item)) return I_IMAGENONE;
  // Owner data keeps this value and so always asks the parent.
  int image = I_IMAGECALLBACK;
  if (!s->OwnerData()) {
    if (sub == 0) image = s->items[static_cast<size_t>(item)].image;
    else if (const TSub* si = SubOf(s, item, sub, false)) image = si->image;
    else image = I_IMAGENONE;
  }
  if (image != I_IMAGECALLBACK) return image;
  std::u16string buffer;
  return AskDispInfo(s, item, sub, LVIF_IMAGE, buffer).item.iImage;
}

LPARAM ItemParam(TState* s, int item) {
  if (!s->Valid(item) || s->OwnerData()) return 0;
  return s->items[static_cast<size_t>(item)].param;
}

int ItemIndent(TState* s, int item) {
  if (!s->Valid(item) || s->OwnerData()) return 0;
  return std::max(0, s->items[static_cast<size_t>(item)].indent);
}

int ItemGroup(TState* s, int item) {
  if (!s->Valid(item) || s->OwnerData()) return I_GROUPIDNONE;
  return s->items[static_cast<size_t>(item)].groupId;
}

namespace {

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TState* s = State(hwnd);
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    auto state = std::make_unique<TState>();
    state->hwnd = hwnd;
    state->style = static_cast<DWORD>(cs->style);
    // s was read before this and is still null, so this branch must return by itself.
    kState.Attach(hwnd, std::move(state));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // Covers messages that arrive before WM_NCCREATE or after the state was detached.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: {
      DWORD hs = WS_CHILD | HDS_HORZ | HDS_FULLDRAG | HDS_HOTTRACK;
      if (!(s->style & LVS_NOSORTHEADER)) hs |= HDS_BUTTONS;
      s->header = CreateWindowEx(0, WC_HEADER, u"", hs, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
      s->hideFocus = (SendMessage(hwnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0;
      UpdateScrollBars(s);
      return 0;
    }
    case WM_NCDESTROY: {
      // The state is freed when this scope ends, after DefWindowProc. From the detach on, State
      // finds nothing for the window.
      const std::unique_ptr<TState> owned = kState.Detach(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_DESTROY:
      // Done here because child windows still exist during WM_DESTROY; by WM_NCDESTROY they are
      // gone.
      if (s->edit) EndEdit(s, false);
      KillTimer(hwnd, kEditTimer);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_STYLECHANGED:
      if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
        const DWORD old = s->style;
        s->style = reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew;
        // Only a change of view type ends the edit and resets the scroll position; other style
        // bits leave both alone.
        if ((old ^ s->style) & LVS_TYPEMASK) {
          if (s->edit) EndEdit(s, false);
          s->origin = POINT{0, 0};
        }
        LayoutHeader(s);
        InvalidateLayout(s);
      }
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->header) SendMessage(s->header, WM_SETFONT, wParam, lParam);
      // Marked before UpdateScrollBars, so the bars are not worked out from positions measured
      // with the old font.
      s->layoutDirty = true;
      UpdateScrollBars(s);
      if (LOWORD(lParam)) Invalidate(s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      if (s->redraw) {
        // Items may have changed while redrawing was off, so the layout is marked stale before the
        // repaint.
        s->layoutDirty = true;
        UpdateScrollBars(s);
        InvalidateRect(hwnd, nullptr, true);
      }
      return 0;
    case WM_SIZE:
      s->layoutDirty = true;
      UpdateScrollBars(s);
      Invalidate(s);
      return 0;
    // Reports the background as erased: Paint fills it off-screen, and erasing on screen first
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: return Paint(s, msg, wParam);
    case WM_SETFOCUS: {
      s->focused = true;
      Invalidate(s);
      NMHDR nm;
      Notify(s, nm, NM_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      s->focused = false;
      Invalidate(s);
      NMHDR nm;
      Notify(s, nm, NM_KILLFOCUS);
      return 0;
    }
    case WM_UPDATEUISTATE:
      // The high word names the cues affected and the low word the action. UIS_INITIALIZE leaves
      // the flag unchanged.
      if (HIWORD(wParam) & UISF_HIDEFOCUS) {
        if (LOWORD(wParam) == UIS_SET) s->hideFocus = true;
        else if (LOWORD(wParam) == UIS_CLEAR) s->hideFocus = false;
        Invalidate(s);
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      KeyDown(s, static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_MOUSEHOVER:
    case WM_CAPTURECHANGED: return MouseMessage(s, msg, wParam, lParam);
    case WM_TIMER:
      Timer(s, static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (lParam) return 0;  // a scroll-bar control's, not the window's bar
      ScrollMessage(s, msg == WM_HSCROLL, LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      if (s->edit) EndEdit(s, false);
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      const bool horz = s->View() == TView::List;
      // Three lines a notch: a delta of 240 is 2 notches, so 6 line steps. The list view scrolls
      // sideways, the others vertically.
      for (int k = 0; k < std::abs(notches) * 3; ++k)
        ScrollMessage(s, horz, notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return 0;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (!hdr || hdr->hwndFrom != s->header || !s->header) return 0;
      // The parent sees the header's notifications too and may refuse.
      HWND parent = GetParent(hwnd);
      // The parent is asked first, and its answer goes to HeaderNotify as well as back to the
      // header, so a refusal reaches both.
      LRESULT answer = parent ? SendMessage(parent, WM_NOTIFY, wParam, lParam) : 0;
      HeaderNotify(s, hdr, answer);
      return answer;
    }
    case WM_COMMAND:
      if (s->edit && reinterpret_cast<HWND>(lParam) == s->edit) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
      if (msg >= LVM_FIRST && msg < LVM_FIRST + 0x100) return ListMessage(s, msg, wParam, lParam);
      if (msg == CCM_SETUNICODEFORMAT || msg == CCM_GETUNICODEFORMAT) return 1;
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}
}  // namespace

}  // namespace lvwnd

namespace listviewwnd {
void RegisterListViewClass() {
  WNDCLASSEX wc;
  // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK or WM_RBUTTONDBLCLK.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &lvwnd::ListViewProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_LISTVIEW;
  RegisterClassEx(&wc);
}
}  // namespace listviewwnd
