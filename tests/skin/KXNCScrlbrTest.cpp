// The skinned non-client scroll bars on the headless display with the fake
// clock: metrics, the mouse (arrows, pages, thumb, grip), painting from the
// default skin, the hooked scroll-bar functions and the object's lifetime.
#include "skin/KXNCScrlbr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/GdiOffScreen.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/UserTestSupport.h"

namespace {

using usertest::Seen;
using usertest::WindowTest;

UnicodeString DefaultSkin() {
  const char* d = std::getenv("LUMIVO_TEST_DATA");
  return UTF8ToString(AnsiString(d ? d : "tests/data")) + u"/../../data/Skin/KVRDefault";
}

SCROLLINFO Info(int min, int max, UINT page, int pos, int trackPos = 0) {
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMin = min;
  si.nMax = max;
  si.nPage = page;
  si.nPos = pos;
  si.nTrackPos = trackPos;
  return si;
}

// ---- Metrics --------------------------------------------------------------------------------------------------

TEST(NCBarMetrics, TrackThumbAndOffsetFollowRangePageAndPosition) {
  struct Case {
    int length;
    SCROLLINFO info;
    bool tracking;
    int track, thumb, offset;
    bool scrollable;
  };
  const Case cases[] = {
      // 200 pixels less two 17-pixel arrows: a 166-pixel track.
      {200, Info(0, 99, 10, 0), false, 166, 17, 0, true},
      {200, Info(0, 99, 10, 45), false, 166, 17, 75, true},   // 45 * 149 / 90 = 74.5
      {200, Info(0, 99, 10, 90), false, 166, 17, 149, true},  // the last page: the thumb at the end
      {200, Info(10, 109, 10, 60), false, 166, 17, 83, true},  // positions count from the minimum
      {200, Info(0, 99, 50, 25), false, 166, 83, 42, true},   // a thumb as long as the page's share
      {200, Info(0, 999, 10, 990), false, 166, 16, 150, true},  // never shorter than 16
      {200, Info(0, 99, 0, 50), false, 166, 17, 75, true},    // no page: the system thumb size
      {200, Info(0, 9, 10, 0), false, 166, 165, 0, true},     // range == page: one pixel short, at the start
      {200, Info(0, 4, 10, 0), false, 166, 166, 0, false},    // page beyond the range: nothing to scroll
      {200, Info(0, 99, 10, 0, 45), true, 166, 17, 75, true},  // tracking follows the track position
      {30, Info(0, 99, 10, 50), false, 0, 0, 0, true},        // shorter than two arrows: no track
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.info.nMin << ".." << c.info.nMax << " page "
                                    << c.info.nPage << " pos " << c.info.nPos);
    TNCBarMetrics m;
    CalcNCBarMetrics(m, c.length, 17, 17, c.info, c.tracking);
    EXPECT_EQ(m.TrackLength, c.track);
    EXPECT_EQ(m.ThumbLength, c.thumb);
    EXPECT_EQ(m.ThumbOffset, c.offset);
    EXPECT_EQ(m.Scrollable, c.scrollable);
    EXPECT_EQ(m.ArrowLength, std::min(17, c.length / 2));
  }
}

TEST(NCBarMetrics, HitsAlongTheBarAndDragPositions) {
  TNCBarMetrics m;
  CalcNCBarMetrics(m, 200, 17, 17, Info(0, 99, 10, 45), false);  // thumb at 17 + 75 .. 17 + 92
  const struct {
    int c;
    TNCBarHit hit;
  } hits[] = {{0, TNCBarHit::LineUp},    {16, TNCBarHit::LineUp},   {17, TNCBarHit::PageUp},
              {91, TNCBarHit::PageUp},   {92, TNCBarHit::Thumb},    {108, TNCBarHit::Thumb},
              {109, TNCBarHit::PageDown}, {182, TNCBarHit::PageDown}, {183, TNCBarHit::LineDown},
              {199, TNCBarHit::LineDown}, {200, TNCBarHit::None}};
  for (const auto& h : hits) EXPECT_EQ(NCBarHitTest(m, h.c), h.hit) << h.c;

  // Offsets of a dragged thumb: clamped to the track, the end is the top position.
  const struct {
    int offset, position, drawnAt;
  } drags[] = {{-30, 0, 0}, {0, 0, 0}, {75, 45, 75}, {148, 89, 148}, {149, 90, 149}, {400, 90, 149}};
  for (const auto& d : drags) {
    int offset = d.offset;
    EXPECT_EQ(NCThumbDragPosition(m, offset), d.position) << d.offset;
    EXPECT_EQ(offset, d.drawnAt) << d.offset;
  }
}

// ---- On windows ---------------------------------------------------------------------------------------------------

// Windows of the recording class with skinned bars from the default skin.
class NCScrollBarTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    engine = std::make_unique<TKXSkinEngine>(nullptr);
    engine->SetSkinPath(DefaultSkin());
  }
  void TearDown() override {
    bars.clear();
    WindowTest::TearDown();
    engine.reset();
  }
  // A 100 x 200 pop-up at (x, y) with the bars of style, range 0..99, page 10.
  HWND BarWindow(DWORD style, int x = 0, int y = 0, int w = 100, int h = 200, DWORD exStyle = 0) {
    HWND hwnd = Make(WS_POPUP | WS_VISIBLE | style, x, y, w, h, nullptr, exStyle);
    SCROLLINFO si = Info(0, 99, 10, 0);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (style & WS_VSCROLL) SetScrollInfo(hwnd, SB_VERT, &si, false);
    if (style & WS_HSCROLL) SetScrollInfo(hwnd, SB_HORZ, &si, false);
    return hwnd;
  }
  TNCScrollBar* Skin(HWND hwnd, bool addSizeGrid = false) {
    bars.push_back(std::make_unique<TNCScrollBar>(nullptr, engine.get()));
    TNCScrollBar* bar = bars.back().get();
    bar->SetAddSizeGrid(addSizeGrid);
    bar->AttachWindowEx(hwnd, true);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    return bar;
  }
  std::vector<std::pair<WORD, int>> Scrolls(HWND hwnd, UINT msg = WM_VSCROLL) const {
    std::vector<std::pair<WORD, int>> out;
    for (const Seen& s : Of(msg, hwnd)) out.emplace_back(LOWORD(s.wParam), static_cast<SHORT>(HIWORD(s.wParam)));
    return out;
  }
  // Paints the rectangle (window coordinates) in the marker colour.
  static void Mark(HWND hwnd, RECT r) { FillWindowRect(hwnd, r, RGB(255, 0, 255)); }

  std::unique_ptr<TKXSkinEngine> engine;
  std::vector<std::unique_ptr<TNCScrollBar>> bars;
};

constexpr DWORD kMarker = 0xFF00FF;
// A system colour as the pixels hold it (0x00RRGGBB).
DWORD SysPixel(int index) {
  const COLORREF c = GetSysColor(index);
  return (static_cast<DWORD>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
// Colours of the default skin's scroll bar (tools/gen_skin.cpp).
constexpr DWORD kTrack = 0xEEF0F3, kInk = 0x6B7480, kThumb = 0xC9D0DA, kThumbHot = 0xAFBBCB, kThumbDown = 0x95A4B8;

TEST_F(NCScrollBarTest, TheDefaultSkinPaintsTrackThumbAndArrows) {
  HWND w = BarWindow(WS_VSCROLL);
  TNCScrollBar* bar = Skin(w);
  ASSERT_TRUE(bar->Active());
  // The thumb at the top of the 166-pixel track, 17 long; a point of its face
  // clear of the grip lines, and the track below it.
  EXPECT_EQ(Pixel(w, 91, 17 + 12), kThumb);
  EXPECT_EQ(Pixel(w, 91, 120), kTrack);
  EXPECT_NE(Pixel(w, 91, 120), SysPixel(COLOR_SCROLLBAR));
  // The arrow glyphs in the middle of both buttons.
  EXPECT_EQ(Pixel(w, 90, 8), kInk);
  EXPECT_EQ(Pixel(w, 91, 190), kInk);
  // The thumb follows the position.
  SetScrollPos(w, SB_VERT, 90, true);
  EXPECT_EQ(Pixel(w, 91, 17 + 12), kTrack);
  EXPECT_EQ(Pixel(w, 91, 17 + 149 + 12), kThumb);
  // Everything fits the page (the bar kept by SIF_DISABLENOSCROLL): the
  // thumb fills the track.
  SCROLLINFO si = Info(0, 5, 10, 0);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  SetScrollInfo(w, SB_VERT, &si, true);
  EXPECT_EQ(Pixel(w, 91, 100), kThumb);
  // The same look printed into a memory DC.
  si = Info(0, 99, 10, 0);
  SetScrollInfo(w, SB_VERT, &si, true);
  TOffScreenDib mem(100, 200);
  SendMessage(w, WM_PRINT, reinterpret_cast<WPARAM>(mem.dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
  EXPECT_EQ(GetPixel(mem.dc, 91, 17 + 12), RGB(0xC9, 0xD0, 0xDA));
  EXPECT_EQ(GetPixel(mem.dc, 91, 120), RGB(0xEE, 0xF0, 0xF3));
}

TEST_F(NCScrollBarTest, HoverAndPressShowOnTheThumbAndLeavingClearsThem) {
  HWND w = BarWindow(WS_VSCROLL);
  TNCScrollBar* bar = Skin(w);
  display->MouseMove(91, 25);
  Pump();
  EXPECT_EQ(bar->HotElement(), TNCScrollElement::VertThumb);
  EXPECT_EQ(Pixel(w, 91, 17 + 12), kThumbHot);
  display->MouseMove(91, 5);
  Pump();
  EXPECT_EQ(bar->HotElement(), TNCScrollElement::UpArrow);
  EXPECT_EQ(Pixel(w, 91, 17 + 12), kThumb);
  // Into the client area: the non-client leave clears the hot element.
  display->MouseMove(40, 100);
  Pump();
  EXPECT_EQ(bar->HotElement(), TNCScrollElement::None);
  // Pressed while the thumb is dragged.
  handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (h == w && msg == WM_VSCROLL && LOWORD(wp) == SB_THUMBTRACK) {
      EXPECT_EQ(Pixel(w, 91, 17 + 12), kThumbDown);
    }
    return std::nullopt;
  };
  display->MouseMove(91, 25);
  display->MouseDown();
  display->MouseMove(91, 26);
  display->MouseMove(91, 27);
  display->MouseUp();
  Pump();
  EXPECT_EQ(bar->PressedElement(), TNCScrollElement::None);
  handler = nullptr;

  // A window holding the capture gets client-area moves over its bars too;
  // below a caption the client point is far from the window point.
  HWND framed = BarWindow(WS_VSCROLL | WS_CAPTION, 200, 0);
  TNCScrollBar* framedBar = Skin(framed);
  RECT wr;
  GetWindowRect(framed, &wr);
  const TRect vert = framedBar->VertBarRect();
  SetCapture(framed);
  display->MouseMove(wr.left + vert.Left + 8, wr.top + vert.Top + 17 + 8);
  Pump();
  EXPECT_EQ(framedBar->HotElement(), TNCScrollElement::VertThumb);
  display->MouseMove(wr.left + vert.Left + 8, wr.top + vert.Top + 8);
  Pump();
  EXPECT_EQ(framedBar->HotElement(), TNCScrollElement::UpArrow);
  ReleaseCapture();
}

TEST_F(NCScrollBarTest, AThumbDraggedPastTheEndReportsTheTopPositionAndComesBackAtOnce) {
  HWND w = BarWindow(WS_VSCROLL);
  TNCScrollBar* bar = Skin(w);
  std::vector<int> trackPositions, thumbOffsets;
  std::vector<DWORD> endPixels;
  handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (h != w || msg != WM_VSCROLL || LOWORD(wp) != SB_THUMBTRACK) return std::nullopt;
    SCROLLINFO si;
    si.fMask = SIF_TRACKPOS | SIF_POS;
    GetScrollInfo(w, SB_VERT, &si);
    trackPositions.push_back(si.nTrackPos);
    thumbOffsets.push_back(bar->BarMetrics(SB_VERT).ThumbOffset);
    endPixels.push_back(Pixel(w, 91, 17 + 149 + 12));  // what the last repaint left at the end
    return 0;
  };
  // Everything the drag loop reads is queued before the press is handled.
  display->MouseMove(91, 25);
  display->MouseDown();
  display->MouseMove(91, 400);  // far beyond the bar
  display->MouseMove(91, 600);  // further still: nothing changes
  display->MouseMove(91, 25 + 75);
  display->MouseUp();
  Pump();
  auto scrolls = Scrolls(w);
  const std::vector<std::pair<WORD, int>> expected = {
      {SB_THUMBTRACK, 90}, {SB_THUMBTRACK, 45}, {SB_THUMBPOSITION, 45}, {SB_ENDSCROLL, 0}};
  EXPECT_EQ(scrolls, expected);
  EXPECT_EQ(trackPositions, (std::vector<int>{90, 45}));  // GetScrollInfo reports the drag's position
  EXPECT_EQ(thumbOffsets, (std::vector<int>{149, 75}));
  ASSERT_EQ(endPixels.size(), 2u);
  EXPECT_EQ(endPixels[1], kThumbDown);  // the thumb was drawn at the end of the track
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(bar->Dragging());
  EXPECT_EQ(bar->DraggedBar(), -1);
  SCROLLINFO si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(w, SB_VERT, &si);
  EXPECT_EQ(si.nTrackPos, 0);  // the window never moved its position
}

TEST_F(NCScrollBarTest, APageClickScrollsOnceThenRepeatsAfterTheCaretBlinkThenEvery50Ms) {
  HWND w = BarWindow(WS_VSCROLL);
  TNCScrollBar* bar = Skin(w);
  display->MouseMove(91, 150);  // below the thumb
  display->MouseDown();
  Pump();
  auto pageDowns = [&] { return Scrolls(w).size(); };
  EXPECT_EQ(pageDowns(), 1u);
  EXPECT_EQ(Scrolls(w)[0].first, SB_PAGEDOWN);
  EXPECT_EQ(bar->PressedElement(), TNCScrollElement::None);
  const struct {
    int advance;
    size_t scrolls;
  } steps[] = {{static_cast<int>(GetCaretBlinkTime()) - 1, 1}, {1, 2}, {49, 2}, {1, 3}, {50, 4}, {50, 5}};
  for (const auto& s : steps) {
    clock.Advance(s.advance);
    Pump();
    EXPECT_EQ(pageDowns(), s.scrolls) << s.advance;
  }
  display->MouseUp();
  Pump();
  EXPECT_FALSE(bar->Repeating());
  clock.Advance(500);
  Pump();
  EXPECT_EQ(pageDowns(), 5u);
  for (const auto& s : Scrolls(w)) EXPECT_EQ(s.first, SB_PAGEDOWN);
}

TEST_F(NCScrollBarTest, ArrowsHitOnMonitorsLeftOfAndAboveThePrimary) {
  std::vector<TDisplayMonitor> monitors(3);
  monitors[0].bounds = monitors[0].workArea = RECT{0, 0, 1280, 1024};
  monitors[0].primary = true;
  monitors[1].bounds = monitors[1].workArea = RECT{-1280, 0, 0, 1024};
  monitors[2].bounds = monitors[2].workArea = RECT{0, -1024, 1280, 0};
  display->SetMonitors(monitors);
  const struct {
    int x, y;
  } places[] = {{-300, 100}, {200, -500}, {-1000, 400}};
  for (const auto& at : places) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
    HWND w = BarWindow(WS_VSCROLL | WS_HSCROLL, at.x, at.y);
    TNCScrollBar* bar = Skin(w);
    Clear();
    display->MouseMove(at.x + 91, at.y + 5);
    Pump();
    EXPECT_EQ(bar->HotElement(), TNCScrollElement::UpArrow);
    display->MouseDown();
    display->MouseUp();
    Pump();
    EXPECT_EQ(Scrolls(w), (std::vector<std::pair<WORD, int>>{{SB_LINEUP, 0}}));
    display->MouseMove(at.x + 78, at.y + 191);  // the right arrow of the horizontal bar
    display->MouseDown();
    display->MouseUp();
    Pump();
    EXPECT_EQ(Scrolls(w, WM_HSCROLL), (std::vector<std::pair<WORD, int>>{{SB_LINEDOWN, 0}}));
    DestroyWindow(w);
  }
}

TEST_F(NCScrollBarTest, TheSizeGripTakesTheCornerOrTheSquareBelowALoneVerticalBar) {
  const struct {
    DWORD style, exStyle;
    bool addSizeGrid;
    RECT vert, horz, grip;
    bool gripShown;
  } cases[] = {
      // Only a vertical bar: it ends one bar-width above the bottom, the grip fills the square.
      {WS_VSCROLL, 0, true, {83, 0, 100, 183}, {0, 0, 0, 0}, {83, 183, 100, 200}, true},
      {WS_VSCROLL, 0, false, {83, 0, 100, 200}, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
      // Both bars: the grip is the corner between them.
      {WS_VSCROLL | WS_HSCROLL, 0, false, {83, 0, 100, 183}, {0, 183, 83, 200}, {83, 183, 100, 200}, true},
      {WS_VSCROLL | WS_HSCROLL, WS_EX_LEFTSCROLLBAR, true, {0, 0, 17, 183}, {17, 183, 100, 200}, {0, 183, 17, 200}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.exStyle << " grid " << c.addSizeGrid);
    HWND w = BarWindow(c.style, 0, 0, 100, 200, c.exStyle);
    TNCScrollBar* bar = Skin(w, c.addSizeGrid);
    bar->Layout();
    EXPECT_EQ(RECT(bar->VertBarRect()), c.vert);
    EXPECT_EQ(RECT(bar->HorzBarRect()), c.horz);
    EXPECT_EQ(RECT(bar->GripRect()), c.grip);
    EXPECT_EQ(bar->GripShown(), c.gripShown);
    if (c.gripShown) {
      // The grip's background, and its dots in the bottom-right corner when
      // the grip can size the window.
      EXPECT_EQ(Pixel(w, c.grip.left + 1, c.grip.top + 1), kTrack);
      if (c.addSizeGrid) {
        EXPECT_EQ(Pixel(w, c.grip.right - 3, c.grip.bottom - 3), 0x8893A2u);
      }
    }
    DestroyWindow(w);
  }
}

TEST_F(NCScrollBarTest, DraggingTheGripResizesTheWindow) {
  HWND w = BarWindow(WS_VSCROLL, 10, 10);
  TNCScrollBar* bar = Skin(w, true);
  display->MouseMove(10 + 91, 10 + 191);
  Pump();
  EXPECT_TRUE(bar->GripHot());
  EXPECT_EQ(display->CursorShape(), GetCursorShape(LoadCursor(nullptr, IDC_SIZENWSE)));
  display->MouseDown();
  display->MouseMove(10 + 91 + 30, 10 + 191 + 20);
  display->MouseMove(10 + 91 + 50, 10 + 191 + 40);
  display->MouseUp();
  Pump();
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 240);
  EXPECT_EQ(GetCapture(), nullptr);
  // The bar and the grip moved with the new size.
  bar->Layout();
  EXPECT_EQ(RECT(bar->GripRect()), (RECT{133, 223, 150, 240}));
  EXPECT_EQ(Pixel(w, 150 - 3, 240 - 3), 0x8893A2u);
}

// ---- The hooked scroll-bar functions --------------------------------------------------------------------------

// A control standing for a list view: deleting all its items changes the
// scroll information with a redraw.
class TListLike : public TCustomControl {
public:
  TListLike(TComponent* owner, TKXSkinEngine* engine)
      : TCustomControl(owner), Bar(std::make_unique<TNCScrollBar>(this, engine)) {}
  // Freed before the window, as the combo box frees its list's.
  std::unique_ptr<TNCScrollBar> Bar;

protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.Style |= WS_VSCROLL;
  }
  void CreateWnd() override {
    TCustomControl::CreateWnd();
    if (Bar) Bar->AttachControlEx(this, true);
  }
  void WndProc(TMessage& m) override {
    if (m.Msg == LVM_DELETEALLITEMS) {
      SCROLLINFO si = Info(0, 99, 10, 0);
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      SetScrollInfo(WindowHandle(), SB_VERT, &si, true);
      m.Result = 1;
      return;
    }
    TCustomControl::WndProc(m);
  }
};

TEST_F(NCScrollBarTest, TheHookedFunctionsPaintOnlySkinnedBars) {
  // A skinned raw window, a window without a scroll-bar object, a control
  // whose skin has no scroll-bar item, and a list-like control.
  HWND skinned = BarWindow(WS_VSCROLL, 0, 0);
  Skin(skinned);
  HWND plain = BarWindow(WS_VSCROLL, 200, 0);
  HWND missing = BarWindow(WS_VSCROLL, 400, 0);
  TNCScrollBar* inactive = Skin(missing);
  inactive->SetSkinName(u"NoSuchItem");
  EXPECT_FALSE(inactive->Active());
  const RECT track{83, 30, 100, 170};
  const DWORD systemTrack = SysPixel(COLOR_SCROLLBAR);
  const struct {
    const char* name;
    void (*change)(HWND);
  } changes[] = {
      {"SetScrollInfo", [](HWND h) {
         SCROLLINFO si = Info(0, 99, 10, 50);
         si.fMask = SIF_POS;
         SetScrollInfo(h, SB_VERT, &si, true);
       }},
      {"SetScrollPos", [](HWND h) { SetScrollPos(h, SB_VERT, 60, true); }},
      {"SetScrollRange", [](HWND h) { SetScrollRange(h, SB_VERT, 0, 120, true); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    for (HWND h : {skinned, plain, missing}) Mark(h, track);
    for (HWND h : {skinned, plain, missing}) c.change(h);
    EXPECT_EQ(Pixel(skinned, 91, 150), kTrack);
    EXPECT_EQ(Pixel(plain, 91, 150), systemTrack);
    EXPECT_EQ(Pixel(missing, 91, 150), systemTrack);
    // Without a redraw nobody paints.
    for (HWND h : {skinned, plain}) Mark(h, track);
    for (HWND h : {skinned, plain}) SetScrollPos(h, SB_VERT, 10, false);
    EXPECT_EQ(Pixel(skinned, 91, 150), kMarker);
    EXPECT_EQ(Pixel(plain, 91, 150), kMarker);
  }

  // While the list deletes its items nothing paints its bar: not the skin
  // (held) and not the window system (kept from it).
  auto* list = new TListLike(nullptr, engine.get());
  list->SetBounds(600, 0, 100, 200);
  HWND lh = list->Handle();
  ShowWindow(lh, SW_SHOWNA);
  Pump();
  ASSERT_TRUE(list->Bar->Active());
  Mark(lh, track);
  SendMessage(lh, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(Pixel(lh, 91, 150), kMarker);
  EXPECT_FALSE(list->Bar->HookRecord().HoldRepaint);
  SetScrollPos(lh, SB_VERT, 50, true);
  EXPECT_EQ(Pixel(lh, 91, 150), kTrack);
  delete list;
}

TEST_F(NCScrollBarTest, ANonClientPaintKeepsTheWindowRegionAndClipsOnlyTheBars) {
  HWND w = BarWindow(WS_VSCROLL | WS_HSCROLL | WS_BORDER);
  Skin(w);
  HRGN shape = CreateRoundRectRgn(0, 0, 101, 201, 20, 20);
  HRGN expected = CreateRoundRectRgn(0, 0, 101, 201, 20, 20);
  SetWindowRgn(w, shape, false);
  // What the window's own procedure is given to paint.
  HRGN given = CreateRectRgn(0, 0, 0, 0);
  bool seen = false;
  handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (h == w && msg == WM_NCPAINT && wp > 1) {
      CombineRgn(given, reinterpret_cast<HRGN>(wp), nullptr, RGN_COPY);
      seen = true;
    }
    return std::nullopt;
  };
  Mark(w, RECT{0, 0, 100, 200});
  SendMessage(w, WM_NCPAINT, 1, 0);
  ASSERT_TRUE(seen);
  HRGN now = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(w, now), ERROR);
  EXPECT_TRUE(EqualRgn(now, expected));
  // The border inside the shape is the window's to paint, the bars are not;
  // the corners outside the shape are nobody's.
  EXPECT_TRUE(PtInRegion(given, 50, 0));
  EXPECT_FALSE(PtInRegion(given, 91, 100));
  EXPECT_FALSE(PtInRegion(given, 50, 191));
  EXPECT_FALSE(PtInRegion(given, 91, 191));
  EXPECT_FALSE(PtInRegion(given, 0, 0));
  EXPECT_NE(Pixel(w, 50, 0), kMarker);
  EXPECT_EQ(Pixel(w, 91, 120), kTrack);
  // A region handed in stays the caller's, unchanged.
  HRGN part = CreateRectRgn(0, 100, 100, 200);
  SendMessage(w, WM_NCPAINT, reinterpret_cast<WPARAM>(part), 0);
  HRGN same = CreateRectRgn(0, 100, 100, 200);
  EXPECT_TRUE(EqualRgn(part, same));
  EXPECT_FALSE(PtInRegion(given, 50, 0));
  EXPECT_FALSE(PtInRegion(given, 91, 150));
  for (HRGN r : {expected, given, now, part, same}) DeleteObject(r);
}

TEST_F(NCScrollBarTest, AWindowOutlivesItsScrollBar) {
  // A raw window: its procedure and the property go back with the object.
  HWND w = BarWindow(WS_VSCROLL);
  const LONG_PTR ownProc = GetWindowLongPtr(w, GWLP_WNDPROC);
  TNCScrollBar* bar = Skin(w);
  ASSERT_NE(NCHookPropAtom(), 0);
  EXPECT_EQ(FindNCHookRecord(w), &bar->HookRecord());
  EXPECT_NE(GetWindowLongPtr(w, GWLP_WNDPROC), ownProc);
  bars.clear();
  EXPECT_EQ(FindNCHookRecord(w), nullptr);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_WNDPROC), ownProc);
  // The scroll-bar functions with a redraw: the window system paints its own bar again.
  Mark(w, RECT{83, 30, 100, 170});
  SCROLLINFO si = Info(0, 99, 10, 30);
  si.fMask = SIF_POS;
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, true), 30);
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 40, true), 30);
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &si));
  EXPECT_EQ(si.nTrackPos, 40);
  EXPECT_EQ(Pixel(w, 91, 150), SysPixel(COLOR_SCROLLBAR));

  // A control whose scroll bar is freed first (as the combo box frees its list's).
  auto* list = new TListLike(nullptr, engine.get());
  list->SetBounds(200, 0, 100, 200);
  HWND lh = list->Handle();
  ShowWindow(lh, SW_SHOWNA);
  Pump();
  EXPECT_EQ(FindNCHookRecord(lh), &list->Bar->HookRecord());
  list->Bar.reset();
  EXPECT_EQ(FindNCHookRecord(lh), nullptr);
  SetScrollPos(lh, SB_VERT, 20, true);
  EXPECT_EQ(SendMessage(lh, LVM_DELETEALLITEMS, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(lh, SB_VERT), 0);
  delete list;
}

TEST_F(NCScrollBarTest, ASkinControlStandsInFrontOfItsOwnerUntilFreed) {
  auto* list = new TListLike(nullptr, engine.get());
  list->Bar.reset();
  list->SetBounds(0, 0, 100, 200);
  HWND lh = list->Handle();
  ShowWindow(lh, SW_SHOWNA);
  Pump();
  int painted = 0;
  struct TCounting : TSkinControl {
    using TSkinControl::TSkinControl;
    int* painted = nullptr;
    void PaintNonClient(HDC, const TRect& windowRect) override {
      ++*painted;
      EXPECT_EQ(windowRect, TRect(0, 0, 100, 200));
    }
  };
  auto skin = std::make_unique<TCounting>(list, engine.get());
  skin->painted = &painted;
  skin->AttachControl();
  EXPECT_TRUE(skin->Attached());
  EXPECT_EQ(skin->Control(), list);
  EXPECT_EQ(skin->Handle(), lh);
  EXPECT_TRUE(list->DoubleBuffered());
  // Messages pass through it to the control (which answers this one itself).
  EXPECT_EQ(SendMessage(lh, LVM_DELETEALLITEMS, 0, 0), 1);
  SendMessage(lh, WM_SETREDRAW, 0, 0);
  EXPECT_FALSE(skin->RedrawEnabled());
  SendMessage(lh, WM_SETREDRAW, 1, 0);
  EXPECT_TRUE(skin->RedrawEnabled());
  skin->RedrawNonClient(nullptr, nullptr);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(skin->LastWindowRect(), TRect(0, 0, 100, 200));
  // Freed before the control: the control's own procedure answers again.
  skin.reset();
  EXPECT_EQ(SendMessage(lh, LVM_DELETEALLITEMS, 0, 0), 1);
  SendMessage(lh, WM_SETREDRAW, 0, 0);
  SendMessage(lh, WM_SETREDRAW, 1, 0);
  delete list;

  // A raw window: the window's destruction detaches it.
  HWND w = BarWindow(WS_VSCROLL);
  TCounting raw(nullptr, engine.get());
  raw.painted = &painted;
  raw.AttachWindow(w);
  EXPECT_TRUE(raw.Attached());
  DestroyWindow(w);
  EXPECT_FALSE(raw.Attached());
  EXPECT_EQ(raw.Handle(), nullptr);
}

// ---- Published settings ---------------------------------------------------------------------------------------

TEST_F(NCScrollBarTest, SettingsArePublishedForFormFiles) {
  TNCScrollBar bar(nullptr, engine.get());
  EXPECT_TRUE(bar.Active());
  EXPECT_FALSE(IsStoredProp(&bar, u"SkinName"));
  EXPECT_FALSE(IsStoredProp(&bar, u"SizeGridSkinName"));
  SetStrProp(&bar, u"SkinName", u"NoSuchItem");
  EXPECT_TRUE(IsStoredProp(&bar, u"SkinName"));
  EXPECT_FALSE(bar.Active());
  SetStrProp(&bar, u"SkinName", u"ScrollBar");
  EXPECT_TRUE(bar.Active());
  SetEnumProp(&bar, u"Enabled", u"False");
  EXPECT_FALSE(bar.Enabled());
  EXPECT_FALSE(bar.Active());
  EXPECT_FALSE(bar.HookRecord().Active);
  SetEnumProp(&bar, u"AddSizeGrid", u"True");
  EXPECT_TRUE(bar.AddSizeGrid());
  SetStrProp(&bar, u"SizeGridSkinName", u"Grip");
  EXPECT_EQ(bar.SizeGridSkinName(), u"Grip");
  TNCScrollBar copy(nullptr, engine.get());
  copy.Assign(&bar);
  EXPECT_FALSE(copy.Enabled());
  EXPECT_TRUE(copy.AddSizeGrid());
  EXPECT_EQ(copy.SizeGridSkinName(), u"Grip");
}

}  // namespace
