// The "SysTabControl32" window class (platform/user/CommCtrlTab.h): the
// tabs, their layout in one scrolled line or several rows on the side the
// style names, painting (page frame, tabs, turned text, images, highlight,
// owner drawing), the mouse, keys and the selection notifications. A
// window's state lives in a record owned by the window and freed with it
// (WM_NCDESTROY); the user-interface thread only.
#include <algorithm>
#include <vector>

#include "platform/user/CommCtrlTab.h"
#include "platform/user/OwnerDraw.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/ListWindows.h"
#include "platform/vcl/WindowStateProp.h"

namespace tabwnd {

namespace {

using listwnd::FillSolid;
constexpr int kMargin = 2;        // between the strip's ends and the first and last tab
constexpr int kPop = 2;           // how far the selected tab stands out
constexpr int kPageBorder = 4;    // frame and margin around the page area
constexpr int kImageGap = 4;

// The side of the page on which the strip lies. Left and Right make the strip run downward, so
// "along" then means y and "across" means x.
enum class TSide { Top, Bottom, Left, Right };

// One tab. text, image, param and state come from the caller through SetItem; rect, row and shown
// are results of Layout and hold good only while the state is not dirty.
struct TTab {
  UnicodeString text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
  RECT rect{};  // laid out, client coordinates (before the selected tab stands out)
  int row = 0;  // 0: the row next to the page
  bool shown = true;
};

// Everything one window knows. cur, focus and hot are tab indexes with -1 for none, so each
// insertion or deletion has to look after them. Whatever changes the size or order of the tabs
// goes through Redraw, which sets dirty; code that reads rect, row, shown, rows or the arrows
// calls Update first.
struct TTabState {
  HWND hwnd = nullptr;
  std::vector<TTab> tabs;
  int cur = -1;
  int focus = -1;
  int hot = -1;
  int first = 0;  // one line: the first tab shown
  int rows = 1;
  bool arrows = false;  // one line that does not fit: scroll arrows
  RECT arrowBack{}, arrowForward{};
  SIZE itemSize{0, 0};  // TCM_SETITEMSIZE: 0 means from the contents
  SIZE padding{6, 3};
  int minWidth = -1;
  // Set by WM_SETFONT and owned by the sender, so it is never deleted here. turnedFont, in
  // contrast, is made by TurnedFont and deleted by this window.
  HFONT font = nullptr;
  HFONT turnedFont = nullptr;  // for left and right tabs
  HIMAGELIST images = nullptr;
  bool tracking = false;
  // Off between WM_SETREDRAW 0 and 1. Changes still mark the layout dirty but do not invalidate
  // the window.
  bool redraw = true;
  bool dirty = true;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
  bool Has(DWORD style) const { return (Style() & style) != 0; }
  // TCS_VERTICAL must be tested first, because TCS_RIGHT and TCS_BOTTOM are the same bit in the
  // Windows headers and only the vertical style tells them apart.
  TSide Side() const {
    DWORD s = Style();
    if (s & TCS_VERTICAL) return (s & TCS_RIGHT) ? TSide::Right : TSide::Left;
    return (s & TCS_BOTTOM) ? TSide::Bottom : TSide::Top;
  }
  bool Vertical() const { return Side() == TSide::Left || Side() == TSide::Right; }
  // Vertical strips count as several rows even without TCS_MULTILINE, so scrolling and its arrows
  // occur only on top and bottom strips.
  bool MultiLine() const { return Has(TCS_MULTILINE) || Vertical(); }
  int Count() const { return static_cast<int>(tabs.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
};

const TWindowStateProp<TTabState> kState(u"LumivoTabState");
TTabState* State(HWND hwnd) { return kState.Get(hwnd); }

RECT Client(TTabState* s) {
  RECT r{};
  GetClientRect(s->hwnd, &r);
  return r;
}

HFONT FontOf(TTabState* s) { return s->font ? s->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Measures with the upright font, also for turned tabs: cx is then the length along the strip and
// cy the line height across it.
SIZE TextSize(TTabState* s, const UnicodeString& text) {
  HDC dc = GetDC(s->hwnd);
  HGDIOBJ old = SelectObject(dc, FontOf(s));
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // An empty string measures 0 by 0. The font's height is put in, which Thickness relies on when
  // it measures u"" to get the height of a line.
  if (text.empty()) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    size.cy = tm.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(s->hwnd, dc);
  return size;
}

// Across the strip: one row's thickness.
int Thickness(TTabState* s) {
  if (s->itemSize.cy > 0) return s->itemSize.cy;
  int content = std::max<int>(TextSize(s, u"").cy, s->images ? s->images->Height() : 0);
  return content + 2 * s->padding.cy + 1;
}

// Along the strip: a tab's length.
int Length(TTabState* s, const TTab& t) {
  // The fixed width applies only if one has been set. Otherwise, with the default padding of 6,
  // text 40 wide gives 52, and a 16 wide image adds 16 + 4 to make 72. The default minimum is 2 *
  // 6 + 6 = 18.
  if (s->Has(TCS_FIXEDWIDTH) && s->itemSize.cx > 0) return s->itemSize.cx;
  int len = TextSize(s, t.text).cx + 2 * s->padding.cx;
  if (s->images && t.image >= 0) len += s->images->Width() + kImageGap;
  int minimum = s->minWidth >= 0 ? s->minWidth : 2 * s->padding.cx + 6;
  return std::max(len, minimum);
}

int StripLength(TTabState* s) {
  RECT c = Client(s);
  return s->Vertical() ? c.bottom - c.top : c.right - c.left;
}

// The depth of the strip (every row, and room for the selected tab).
int StripDepth(TTabState* s) { return s->tabs.empty() ? 0 : s->rows * Thickness(s) + kPop; }

// Along and across positions to a client rectangle.
RECT Place(TTabState* s, int along, int length, int row) {
  RECT c = Client(s);
  int th = Thickness(s);
  int depth = StripDepth(s);
  switch (s->Side()) {
    case TSide::Top: {
      int top = depth - (row + 1) * th;
      return RECT{along, top, along + length, top + th};
    }
    case TSide::Bottom: {
      int top = c.bottom - depth + row * th;
      return RECT{along, top, along + length, top + th};
    }
    case TSide::Left: {
      int left = depth - (row + 1) * th;
      return RECT{left, along, left + th, along + length};
    }
    case TSide::Right: {
      int left = c.right - depth + row * th;
      return RECT{left, along, left + th, along + length};
    }
  }
  return RECT{};
}

// Works out rows, arrows and each tab's rect, row and shown from the window size, the style and
// the contents. It calls nothing that calls Update, so it cannot start itself again.
void Layout(TTabState* s) {
  s->dirty = false;
  s->arrows = false;
  s->arrowBack = s->arrowForward = RECT{};
  int avail = StripLength(s) - 2 * kMargin;
  std::vector<int> lengths;
  for (const TTab& t : s->tabs) lengths.push_back(Length(s, t));
  if (!s->MultiLine()) {
    s->rows = 1;
    int total = 0;
    for (int len : lengths) total += len;
    int th = Thickness(s);
    // A single tab never gets arrows, as there is nothing to scroll to. The two arrows are squares
    // of one row's thickness and take their room from the tabs.
    if (total > avail && s->Count() > 1) {
      s->arrows = true;
      avail -= 2 * th;
    }
    // Deletions may have left first beyond the end. If everything fits again, the strip goes back
    // to its start.
    s->first = std::clamp(s->first, 0, std::max(0, s->Count() - 1));
    if (!s->arrows) s->first = 0;
    int along = kMargin;
    // Starts so far to the left that tab first lands on the margin. With lengths 50, 60, 70 and
    // first = 1, tab 0 is placed at -48 and tab 1 at 2.
    for (int i = 0; i < s->first; ++i) along -= lengths[static_cast<size_t>(i)];
    for (int i = 0; i < s->Count(); ++i) {
      TTab& t = s->tabs[static_cast<size_t>(i)];
      t.row = 0;
      t.rect = Place(s, along, lengths[static_cast<size_t>(i)], 0);
      // A tab counts as shown only if it fits whole, with one pixel of tolerance.
      t.shown = i >= s->first && along + lengths[static_cast<size_t>(i)] <= kMargin + avail + 1;
      // The first tab is shown even when it is too long for the strip, provided there is any room
      // at all; otherwise a long tab could not be reached by scrolling. Later tabs that fit only
      // in part stay hidden.
      if (i >= s->first && !t.shown && along < kMargin + avail) t.shown = i == s->first;
      along += lengths[static_cast<size_t>(i)];
    }
    if (s->arrows) {
      // avail was already reduced, so the arrows begin right where the room for the tabs ends.
      RECT strip = Place(s, kMargin + avail, 2 * th, 0);
      s->arrowBack = RECT{strip.left, strip.top, strip.left + th, strip.bottom};
      s->arrowForward = RECT{strip.left + th, strip.top, strip.right, strip.bottom};
    }
    return;
  }
  // Several rows, filled in order; each row but a single one is stretched to
  // the strip's length unless ragged.
  std::vector<std::vector<int>> rows(1);
  int pos = 0;
  for (int i = 0; i < s->Count(); ++i) {
    int len = lengths[static_cast<size_t>(i)];
    // A tab longer than the whole strip still gets a row, since a new one is begun only if the
    // current one holds something. With 100 available and lengths 40, 50, 30, the first two share
    // a row (90) and the third starts the next.
    if (pos + len > avail && !rows.back().empty()) {
      rows.emplace_back();
      pos = 0;
    }
    rows.back().push_back(i);
    pos += len;
  }
  s->rows = static_cast<int>(rows.size());
  // The row of the selected tab lies next to the page.
  int selRow = 0;
  // Without a selection no row matches and selRow stays 0, so the rows keep their order.
  for (int r = 0; r < s->rows; ++r)
    if (std::find(rows[static_cast<size_t>(r)].begin(), rows[static_cast<size_t>(r)].end(), s->cur) !=
        rows[static_cast<size_t>(r)].end())
      selRow = r;
  bool stretch = s->rows > 1 && !s->Has(TCS_RAGGEDRIGHT);
  for (int r = 0; r < s->rows; ++r) {
    const auto& row = rows[static_cast<size_t>(r)];
    int used = 0;
    for (int i : row) used += lengths[static_cast<size_t>(i)];
    int extra = stretch ? std::max(0, avail - used) : 0;
    int along = kMargin;
    // Turns the rows round until the selected one is 0. With three rows and the selection in row
    // 1, rows 0, 1, 2 become 2, 0, 1. Adding s->rows keeps the left side of % from going negative.
    int displayRow = (r - selRow + s->rows) % s->rows;
    for (size_t k = 0; k < row.size(); ++k) {
      int i = row[k];
      // Shares out the spare length evenly, the remainder going one pixel each to the first tabs:
      // 11 pixels over 3 tabs add 4, 4 and 3. Without tabs the only row is empty and the loop does
      // not run, so there is no division by zero.
      int add = extra / static_cast<int>(row.size()) + (static_cast<int>(k) < extra % static_cast<int>(row.size()) ? 1 : 0);
      int len = lengths[static_cast<size_t>(i)] + add;
      TTab& t = s->tabs[static_cast<size_t>(i)];
      t.row = displayRow;
      t.shown = true;
      t.rect = Place(s, along, len, displayRow);
      along += len;
    }
  }
}

// The layout is done late, when a result is needed, so a run of insertions costs one pass instead
// of one for each.
void Update(TTabState* s) {
  if (s->dirty) Layout(s);
}

// For changes that can move tabs. The layout is marked even while redrawing is off, so queries
// still get right answers; WM_SETREDRAW calls this again when it goes back on.
void Redraw(TTabState* s) {
  s->dirty = true;
  if (s->redraw) InvalidateRect(s->hwnd, nullptr, true);
}

// The selected tab stands out by kPop along and outward.
RECT Drawn(TTabState* s, int i) {
  RECT r = s->tabs[static_cast<size_t>(i)].rect;
  // Buttons do not overlap, so they keep their rectangle. For tabs the extra pixel on the page
  // side makes the selected one cover the page's frame, so that the two seem to join.
  if (i != s->cur || s->Has(TCS_BUTTONS)) return r;
  switch (s->Side()) {
    case TSide::Top: return RECT{r.left - kPop, r.top - kPop, r.right + kPop, r.bottom + 1};
    case TSide::Bottom: return RECT{r.left - kPop, r.top - 1, r.right + kPop, r.bottom + kPop};
    case TSide::Left: return RECT{r.left - kPop, r.top - kPop, r.right + 1, r.bottom + kPop};
    case TSide::Right: return RECT{r.left - 1, r.top - kPop, r.right + kPop, r.bottom + kPop};
  }
  return r;
}

// Converts a window rectangle to its page area, or with larger the other way round. On top with
// one row of 20 the strip's side takes 22 + 3 = 25 and the others 4, so 0, 0, 200, 100 becomes 4,
// 25, 196, 96. With buttons there is no frame and only the strip's depth counts.
void Adjust(TTabState* s, bool larger, RECT* r) {
  Update(s);
  int depth = StripDepth(s) + (s->Has(TCS_BUTTONS) ? 0 : kPageBorder - 1);
  int border = s->Has(TCS_BUTTONS) ? 0 : kPageBorder;
  int sign = larger ? -1 : 1;
  RECT out = *r;
  out.left += sign * (s->Side() == TSide::Left ? depth : border);
  out.top += sign * (s->Side() == TSide::Top ? depth : border);
  out.right -= sign * (s->Side() == TSide::Right ? depth : border);
  out.bottom -= sign * (s->Side() == TSide::Bottom ? depth : border);
  *r = out;
}

// Returns the index of the tab at the point, or -1 between tabs and on the arrows. flags is always
// written and must not be null.
int HitTest(TTabState* s, POINT pt, UINT* flags) {
  Update(s);
  *flags = TCHT_NOWHERE;
  // Without arrows both rectangles are empty and contain no point, so s->arrows need not be asked.
  if (PtInRect(&s->arrowBack, pt) || PtInRect(&s->arrowForward, pt)) return -1;
  // The selected tab is on top of its neighbours.
  if (s->Valid(s->cur)) {
    RECT r = Drawn(s, s->cur);
    if (s->tabs[static_cast<size_t>(s->cur)].shown && PtInRect(&r, pt)) {
      *flags = TCHT_ONITEMLABEL;
      return s->cur;
    }
  }
  for (int i = 0; i < s->Count(); ++i) {
    const TTab& t = s->tabs[static_cast<size_t>(i)];
    if (!t.shown || !PtInRect(&t.rect, pt)) continue;
    *flags = TCHT_ONITEMLABEL;
    if (s->images && t.image >= 0) {
      int iconEnd = s->Vertical() ? t.rect.top + s->padding.cx + s->images->Height()
                                  : t.rect.left + s->padding.cx + s->images->Width();
      if ((s->Vertical() ? pt.y : pt.x) < iconEnd) *flags = TCHT_ONITEMICON;
    }
    return i;
  }
  return -1;
}

// ---- Painting ----------------------------------------------------------------------------------------
// The three outer sides of a tab (the page side stays open).
void DrawTabEdges(TTabState* s, HDC dc, RECT r) {
  UINT sides = BF_RECT;
  switch (s->Side()) {
    case TSide::Top: sides &= ~BF_BOTTOM; break;
    case TSide::Bottom: sides &= ~BF_TOP; break;
    case TSide::Left: sides &= ~BF_RIGHT; break;
    case TSide::Right: sides &= ~BF_LEFT; break;
  }
  DrawEdge(dc, &r, EDGE_RAISED, sides | BF_SOFT);
}

// Made on first use and kept. It depends on the font and on the side, so WM_SETFONT and
// WM_STYLECHANGED have to drop it.
HFONT TurnedFont(TTabState* s) {
  if (s->turnedFont) return s->turnedFont;
  LOGFONTW lf{};
  GetObject(FontOf(s), sizeof lf, &lf);
  // In tenths of a degree, counterclockwise: 900 makes the text run upward for left tabs, 2700
  // downward for right tabs.
  lf.lfEscapement = lf.lfOrientation = s->Side() == TSide::Left ? 900 : 2700;
  s->turnedFont = CreateFontIndirect(&lf);
  return s->turnedFont;
}

void DrawContent(TTabState* s, HDC dc, TCanvas& canvas, int i, RECT r) {
  const TTab& t = s->tabs[static_cast<size_t>(i)];
  bool image = s->images && t.image >= 0;
  int iw = image ? s->images->Width() : 0, ih = image ? s->images->Height() : 0;
  int gap = image ? kImageGap : 0;
  SetBkMode(dc, TRANSPARENT);
  // The first match wins: a disabled window greys every tab, then comes the tab under the mouse,
  // then a highlighted one.
  SetTextColor(dc, GetSysColor(!IsWindowEnabled(s->hwnd) ? COLOR_GRAYTEXT
                               : (s->Has(TCS_HOTTRACK) && i == s->hot) ? COLOR_HOTLIGHT
                               : (t.state & TCIS_HIGHLIGHTED)          ? COLOR_HIGHLIGHTTEXT
                                                                        : COLOR_BTNTEXT));
  SIZE text = TextSize(s, t.text);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (!s->Vertical()) {
    // Image, gap and text are centred as one block. In an area 68 wide, an image of 16, the gap of
    // 4 and text of 40 make 60, so they start 4 in.
    int x = r.left + (w - (iw + gap + text.cx)) / 2;
    if (image) s->images->Draw(&canvas, x, r.top + (h - ih) / 2, t.image, IsWindowEnabled(s->hwnd));
    HGDIOBJ old = SelectObject(dc, FontOf(s));
    TextOut(dc, x + iw + gap, r.top + (h - text.cy) / 2, t.text.c_str(), static_cast<int>(t.text.size()));
    SelectObject(dc, old);
    return;
  }
  HGDIOBJ old = SelectObject(dc, TurnedFont(s));
  int free = h - text.cx - ih - gap;
  if (s->Side() == TSide::Left) {
    // Reads upward: the text from its start at the bottom, the image below it.
    int x = r.left + (w - text.cy) / 2;
    // The turned text grows upward from y. With a height of 100, text 40 long, an image of 16 and
    // the gap of 4, free is 40 and y is 60: the text covers 20 to 60 and the image 64 to 80, with
    // 20 left at both ends.
    int y = r.top + text.cx + free / 2;
    TextOut(dc, x, y, t.text.c_str(), static_cast<int>(t.text.size()));
    if (image) s->images->Draw(&canvas, r.left + (w - iw) / 2, y + gap, t.image, IsWindowEnabled(s->hwnd));
  } else {
    // Reads downward: the image first, then the text.
    int y = r.top + free / 2;
    if (image) s->images->Draw(&canvas, r.left + (w - iw) / 2, y, t.image, IsWindowEnabled(s->hwnd));
    // Text turned downward has its top facing right, so x is the right edge of the line. In a
    // width of 20 with text 13 high that is 13 + 3 = 16.
    int x = r.left + text.cy + (w - text.cy) / 2;
    TextOut(dc, x, y + ih + gap, t.text.c_str(), static_cast<int>(t.text.size()));
  }
  SelectObject(dc, old);
}

void DrawTab(TTabState* s, HDC dc, TCanvas& canvas, int i) {
  const TTab& t = s->tabs[static_cast<size_t>(i)];
  RECT r = Drawn(s, i);
  bool selected = i == s->cur;
  if (s->Has(TCS_BUTTONS)) {
    FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
    DrawEdge(dc, &r, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  } else {
    FillSolid(dc, r, GetSysColor(COLOR_BTNFACE));
    DrawTabEdges(s, dc, r);
  }
  RECT inner = r;
  InflateRect(&inner, -2, -2);
  if (t.state & TCIS_HIGHLIGHTED) FillSolid(dc, inner, GetSysColor(COLOR_HIGHLIGHT));
  // The parent draws the contents. Background, edges and highlight are already there, while text,
  // image and focus rectangle are left to it. It gets the tab's full rectangle and its param as
  // itemData.
  if (s->Has(TCS_OWNERDRAWFIXED)) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_TAB;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(s->hwnd));
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = selected ? ODS_SELECTED : 0;
    dis.hwndItem = s->hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = static_cast<ULONG_PTR>(t.param);
    SendMessage(GetParent(s->hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  DrawContent(s, dc, canvas, i, inner);
  if (selected && GetFocus() == s->hwnd) {
    RECT f = r;
    InflateRect(&f, s->Vertical() ? -1 : -3, s->Vertical() ? -3 : -1);
    DrawFocusRect(dc, &f);
  }
}

// The order matters: the page frame first, so the selected tab can cover its edge, then the tabs,
// and the arrows at the end.
void Paint(TTabState* s, HDC dc) {
  Update(s);
  RECT c = Client(s);
  if (!s->Has(TCS_BUTTONS)) {
    RECT page = c;
    Adjust(s, false, &page);
    // Adjust gave the page area inside the frame; growing it by kPageBorder gives the frame
    // itself. With a strip 22 deep on top, its top goes from 25 back to 21, one pixel under the
    // row's lower edge.
    InflateRect(&page, kPageBorder, kPageBorder);
    DrawEdge(dc, &page, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  TCanvas canvas;
  canvas.SetHandle(dc);
  // The strip's area without the arrows: tabs scrolled under them are cut.
  int saved = SaveDC(dc);
  if (s->arrows) {
    RECT a = s->arrowBack;
    UnionRect(&a, &a, &s->arrowForward);
    ExcludeClipRect(dc, a.left, a.top, a.right, a.bottom);
  }
  // Rows far from the page first, the selected tab last (it overlaps).
  for (int row = s->rows - 1; row >= 0; --row)
    for (int i = 0; i < s->Count(); ++i)
      if (i != s->cur && s->tabs[static_cast<size_t>(i)].shown && s->tabs[static_cast<size_t>(i)].row == row)
        DrawTab(s, dc, canvas, i);
  if (s->Valid(s->cur) && s->tabs[static_cast<size_t>(s->cur)].shown) DrawTab(s, dc, canvas, s->cur);
  // Lifts the clipping before the arrows are drawn, which would otherwise be cut out themselves.
  RestoreDC(dc, saved);
  if (s->arrows) {
    bool vertical = s->Vertical();
    RECT a = s->arrowBack, b = s->arrowForward;
    // Each arrow is greyed when it has nothing to scroll to: back at the first tab, forward once
    // the last tab is shown.
    DrawFrameControl(dc, &a, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | (s->first == 0 ? DFCS_INACTIVE : 0));
    bool last = s->Valid(s->Count() - 1) && s->tabs.back().shown;
    DrawFrameControl(dc, &b, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | (last ? DFCS_INACTIVE : 0));
  }
  // The DC belongs to the caller, so the canvas lets go of it before it is destroyed.
  canvas.SetHandle(nullptr);
}

// ---- Selection, keys and mouse ---------------------------------------------------------------------------
void EnsureShown(TTabState* s, int i) {
  if (s->MultiLine() || !s->Valid(i)) return;
  Update(s);
  if (!s->arrows) return;
  if (i < s->first) {
    s->first = i;
  } else {
    // shown depends on first, so the layout is done again after each step. The loop ends at the
    // latest when first reaches i.
    while (s->first < i && !s->tabs[static_cast<size_t>(i)].shown) {
      ++s->first;
      Layout(s);
    }
  }
  Redraw(s);
}

// Returns the parent's answer, which SelectByUser needs for TCN_SELCHANGING; the other callers
// ignore it.
LRESULT Notify(TTabState* s, UINT code) {
  NMHDR hdr;
  hdr.code = code;
  return SendNotify(s->hwnd, hdr);
}

// The way for mouse, keys and TCM_SETCURFOCUS, with notifications: TCN_SELCHANGING while the old
// tab is still selected, then TCN_SELCHANGE when the new one is. TCM_SETCURSEL changes the
// selection without either.
void SelectByUser(TTabState* s, int i) {
  if (!s->Valid(i) || i == s->cur) return;
  // Any answer but zero forbids the change.
  if (Notify(s, TCN_SELCHANGING)) return;
  // Tested again, because the parent may have deleted tabs while it handled the notification.
  if (!s->Valid(i)) return;
  s->cur = s->focus = i;
  Redraw(s);
  EnsureShown(s, i);
  Notify(s, TCN_SELCHANGE);
}

// The arrows are tried before the tabs and only scroll: a click on them changes neither the
// selection nor the focus.
void ButtonDown(TTabState* s, POINT pt) {
  Update(s);
  if (PtInRect(&s->arrowBack, pt)) {
    if (s->first > 0) --s->first;
    Redraw(s);
    return;
  }
  if (PtInRect(&s->arrowForward, pt)) {
    // A filled arrow rectangle means that Layout saw at least two tabs, so back() has something to
    // return.
    if (!s->tabs.back().shown) ++s->first;
    Redraw(s);
    return;
  }
  UINT flags = 0;
  int i = HitTest(s, pt, &flags);
  if (i < 0) return;
  // A clicked tab takes the focus (the keys, Ctrl+Tab among them, are the
  // strip's next), unless the strip never takes it.
  if (!s->Has(TCS_FOCUSNEVER) && GetFocus() != s->hwnd) SetFocus(s->hwnd);
  SelectByUser(s, i);
}

void KeyDown(TTabState* s, UINT vk) {
  NMTCKEYDOWN kd;
  kd.hdr.code = TCN_KEYDOWN;
  kd.wVKey = static_cast<WORD>(vk);
  SendNotify(s->hwnd, kd.hdr);
  bool vertical = s->Vertical();
  // At either end the next index is not valid and SelectByUser ignores it, so the selection does
  // not wrap round. With nothing selected (-1), the forward key picks tab 0.
  if (vk == (vertical ? VK_UP : VK_LEFT)) SelectByUser(s, s->cur - 1);
  else if (vk == (vertical ? VK_DOWN : VK_RIGHT)) SelectByUser(s, s->cur + 1);
  else if (vk == VK_HOME) SelectByUser(s, 0);
  else if (vk == VK_END) SelectByUser(s, s->Count() - 1);
}

void MouseMove(TTabState* s, POINT pt) {
  UINT flags = 0;
  int hot = HitTest(s, pt, &flags);
  // Each request yields a single WM_MOUSELEAVE, so it is made again on the first move after the
  // mouse has left.
  if (!s->tracking) {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = s->hwnd;
    s->tracking = TrackMouseEvent(&tme);
  }
  // Mouse moves come in great numbers; a repaint is asked for only when another tab comes under
  // the mouse.
  if (hot == s->hot) return;
  s->hot = hot;
  if (s->Has(TCS_HOTTRACK)) InvalidateRect(s->hwnd, nullptr, false);
}

LRESULT GetItem(TTabState* s, int i, TCITEM* item) {
  if (!s->Valid(i) || !item) return FALSE;
  const TTab& t = s->tabs[static_cast<size_t>(i)];
  if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    // cchTextMax counts the terminator too: with 5, at most 4 characters are copied and a null
    // follows, so longer text is cut short.
    size_t n = std::min<size_t>(t.text.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::copy_n(t.text.begin(), n, item->pszText);
    item->pszText[n] = 0;
  }
  if (item->mask & TCIF_IMAGE) item->iImage = t.image;
  if (item->mask & TCIF_PARAM) item->lParam = t.param;
  if (item->mask & TCIF_STATE) item->dwState = t.state & item->dwStateMask;
  return TRUE;
}

// Changes only what the mask names, so it serves new tabs as well as existing ones. Of the state
// only the bits in dwStateMask change. A null text pointer means empty text.
void SetItem(TTab& t, const TCITEM& item) {
  if (item.mask & TCIF_TEXT) t.text = item.pszText ? UnicodeString(item.pszText) : UnicodeString();
  if (item.mask & TCIF_IMAGE) t.image = item.iImage;
  if (item.mask & TCIF_PARAM) t.param = item.lParam;
  if (item.mask & TCIF_STATE) t.state = (t.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TTabState* s = State(hwnd);
  // The state is attached with the first message handled here. Messages that come before it, or
  // after WM_NCDESTROY has removed it, find no state and go to DefWindowProc.
  if (msg == WM_NCCREATE) {
    s = kState.Attach(hwnd, std::make_unique<TTabState>());
    s->hwnd = hwnd;
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      if (s->turnedFont) DeleteObject(s->turnedFont);
      // Frees the record, so s must not be used after this.
      kState.Detach(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return listwnd::PaintOrPrint(hwnd, msg, wParam, lParam, [s](HDC dc) { Paint(s, dc); });
    case WM_ERASEBKGND: {
      RECT c = Client(s);
      FillSolid(reinterpret_cast<HDC>(wParam), c, GetSysColor(COLOR_BTNFACE));
      return 1;
    }
    case WM_SIZE:
    case WM_STYLECHANGED:
      // A new style may move the strip to another side, and the cached font is turned for the old
      // one.
      if (s->turnedFont) DeleteObject(s->turnedFont);
      s->turnedFont = nullptr;
      Redraw(s);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->turnedFont) DeleteObject(s->turnedFont);
      s->turnedFont = nullptr;
      Redraw(s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      if (s->redraw) Redraw(s);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, false); return 0;
    // In a dialog the arrow keys would otherwise move between controls and never reach KeyDown.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: KeyDown(s, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: ButtonDown(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: Notify(s, NM_CLICK); return 0;
    case WM_RBUTTONUP: Notify(s, NM_RCLICK); return 0;
    case WM_MOUSEMOVE: MouseMove(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_MOUSELEAVE:
      s->tracking = false;
      if (s->hot != -1) {
        s->hot = -1;
        if (s->Has(TCS_HOTTRACK)) InvalidateRect(hwnd, nullptr, false);
      }
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, true); return 0;

    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = s->images;
      s->images = reinterpret_cast<HIMAGELIST>(lParam);
      Redraw(s);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETITEMCOUNT: return s->Count();
    case TCM_INSERTITEM: {
      auto* item = reinterpret_cast<const TCITEM*>(lParam);
      if (!item) return -1;
      // An index past the end appends: with 3 tabs, 100 becomes 3. The place really used is
      // returned.
      int at = std::clamp(static_cast<int>(wParam), 0, s->Count());
      TTab t;
      SetItem(t, *item);
      s->tabs.insert(s->tabs.begin() + at, t);
      // Tabs from the insertion point on move up by one, so the indexes move along and the same
      // tab stays selected.
      if (s->cur >= at) ++s->cur;
      if (s->focus >= at) ++s->focus;
      // With nothing selected, tab 0 becomes the selected one, as happens with the first tab of a
      // new window. The parent is not notified.
      if (s->cur < 0) s->cur = s->focus = 0;
      Redraw(s);
      return at;
    }
    case TCM_DELETEITEM: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return FALSE;
      s->tabs.erase(s->tabs.begin() + i);
      // Deleting the selected tab leaves nothing selected; no neighbour takes over and no
      // notification is sent. Deleting one before it shifts the index, so the same tab stays
      // selected.
      if (s->cur == i) s->cur = -1;
      else if (s->cur > i) --s->cur;
      if (s->focus >= i) s->focus = std::min(s->focus, s->Count() - 1);
      if (s->hot >= s->Count()) s->hot = -1;
      Redraw(s);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      s->tabs.clear();
      s->cur = s->focus = s->hot = -1;
      s->first = 0;
      Redraw(s);
      return TRUE;
    case TCM_GETITEM: return GetItem(s, static_cast<int>(wParam), reinterpret_cast<TCITEM*>(lParam));
    case TCM_SETITEM: {
      int i = static_cast<int>(wParam);
      auto* item = reinterpret_cast<const TCITEM*>(lParam);
      if (!s->Valid(i) || !item) return FALSE;
      SetItem(s->tabs[static_cast<size_t>(i)], *item);
      Redraw(s);
      return TRUE;
    }
    case TCM_GETITEMRECT: {
      int i = static_cast<int>(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!s->Valid(i) || !r) return FALSE;
      // The answer is the laid-out rectangle, without the pixels by which the selected tab stands
      // out when drawn.
      Update(s);
      *r = s->tabs[static_cast<size_t>(i)].rect;
      return TRUE;
    }
    case TCM_GETCURSEL: return s->cur;
    case TCM_SETCURSEL: {
      int old = s->cur;
      int i = static_cast<int>(wParam);
      // -1 is allowed and clears the selection. Anything else out of range changes nothing and
      // returns -1; otherwise the former index is returned, which is -1 too if there was none.
      if (i < -1 || i >= s->Count()) return -1;
      s->cur = s->focus = i;
      Redraw(s);
      EnsureShown(s, i);
      return old;
    }
    case TCM_GETCURFOCUS: return s->focus;
    case TCM_SETCURFOCUS: SelectByUser(s, static_cast<int>(wParam)); return 0;
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      return HitTest(s, info->pt, &info->flags);
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r) Adjust(s, wParam != 0, r);
      return 0;
    }
    case TCM_SETITEMSIZE: {
      LRESULT old = MAKELPARAM(static_cast<int>(s->itemSize.cx), static_cast<int>(s->itemSize.cy));
      // Width in the low word, height in the high one. A zero in either returns that dimension to
      // being measured from the contents.
      s->itemSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
      Redraw(s);
      return old;
    }
    case TCM_SETPADDING:
      s->padding = SIZE{LOWORD(lParam), HIWORD(lParam)};
      Redraw(s);
      return 0;
    case TCM_SETMINTABWIDTH: {
      int old = s->minWidth;
      s->minWidth = static_cast<int>(lParam);
      Redraw(s);
      return old;
    }
    // The number of rows is a result of the layout, so that is brought up to date first. rows is 1
    // even without tabs, hence the separate 0.
    case TCM_GETROWCOUNT: Update(s); return s->tabs.empty() ? 0 : s->rows;
    case TCM_HIGHLIGHTITEM: {
      int i = static_cast<int>(wParam);
      if (!s->Valid(i)) return FALSE;
      DWORD& state = s->tabs[static_cast<size_t>(i)].state;
      state = LOWORD(lParam) ? (state | TCIS_HIGHLIGHTED) : (state & ~TCIS_HIGHLIGHTED);
      // A highlight changes colours only, so the window is repainted without laying out the tabs
      // again.
      InvalidateRect(hwnd, nullptr, true);
      return TRUE;
    }
    case TCM_DESELECTALL:
      for (TTab& t : s->tabs) t.state &= ~TCIS_BUTTONPRESSED;
      InvalidateRect(hwnd, nullptr, true);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// Must run before the first window of this class is created.
void RegisterTabControlClass() {
  WNDCLASSEX wc;
  // CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which TabProc treats like a
  // first one, so rapid clicks on an arrow all scroll. The redraw flags repaint the whole window
  // on any change of size.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &TabProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_TABCONTROL;
  RegisterClassEx(&wc);
}

}  // namespace tabwnd

namespace listwnd {

LRESULT PaintOrPrint(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const std::function<void(HDC dc)>& paint) {
  // WM_PRINTCLIENT carries the DC in wParam, just as WM_ERASEBKGND expects it. The background is
  // painted only if the sender asks for it, and before the contents.
  if (msg == WM_PRINTCLIENT && (lParam & PRF_ERASEBKGND)) SendMessage(hwnd, WM_ERASEBKGND, wParam, wParam);
  return PaintMessage(hwnd, msg, wParam, paint);
}

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  // The brush lives for this one call and is deleted after the fill; a brush left behind on each
  // paint would use up GDI handles.
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace listwnd
