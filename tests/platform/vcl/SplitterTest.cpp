// The control library's splitter on the headless display: the neighbour it
// finds on each side, drags within MinSize and what the other aligned
// controls leave, AutoSnap, OnCanResize refusing or changing a size, Esc,
// clicks that collapse and restore (ClickSnap), and the sizing line inverted
// on the parent's window and erased again.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

// A pane painting itself in one colour.
class TPane : public TCustomControl {
public:
  // The tab stop lets a pane hold the focus, which the keyboard tests need in the filler.
  explicit TPane(TComponent* owner, TColor fill) : TCustomControl(owner), fill_(fill) { SetTabStop(true); }

protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(fill_);
    Canvas()->FillRect(ClientRect());
  }

private:
  TColor fill_;
};

class TTestSplitter : public TCustomSplitter {
public:
  explicit TTestSplitter(TComponent* owner) : TCustomSplitter(owner) {}
};

// The form's window is at (100, 100) and borderless: window, client and
// screen coordinates differ by 100.
constexpr int kOrigin = 100, kWidth = 400, kHeight = 200;

// Build lays out a form with a neighbour, the splitter and a filler; Press, MoveTo and Release
// then play a drag in form coordinates, pumping messages after each step so that its effect can be
// checked at once. The members start afresh for each test, but a test that builds several forms
// must delete each one itself.
class SplitterTest : public ::testing::Test {
protected:
  void SetUp() override {
    vcltest::InstallHeadless(clock);
    Application->ProcessMessages();
  }
  void TearDown() override {
    // A test that stops in the middle of a drag can leave the mouse captured, so the capture is
    // released before the form goes. The form in turn goes while the headless display is still
    // installed.
    ReleaseCapture();
    delete form;
    Application->ProcessMessages();
    vcltest::RemoveHeadless();
  }
  void Pump() { Application->ProcessMessages(); }

  // A neighbour of `size` aligned to `align`, the splitter (4 pixels) after
  // it, and a filler taking the rest.
  void Build(TAlign align, int size = 200) {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(kOrigin, kOrigin, kWidth, kHeight);
    form->SetColor(clWhite);
    neighbour = new TPane(form, clLime);
    neighbour->SetParent(form);
    neighbour->SetBounds(0, 0, size, size);
    neighbour->SetAlign(align);
    splitter = new TTestSplitter(form);
    splitter->SetParent(form);
    const bool horizontal = align == alLeft || align == alRight;
    // Placed beyond the neighbour, so alignment puts it next to it.
    splitter->SetBounds(align == alLeft ? size + 1 : 0, align == alTop ? size + 1 : 0, 4, 4);
    // On the far sides the start must lie before the neighbour: with size 200 the pane begins at x
    // = 200 and the splitter at 400 - 200 - 10 = 190, so alignment puts it on the inner side.
    if (align == alRight) splitter->SetLeft(kWidth - size - 10);
    if (align == alBottom) splitter->SetTop(kHeight - size - 10);
    splitter->SetAlign(align);
    // Only the thickness across the splitter is set here, since alignment stretches the other
    // dimension over the form.
    if (horizontal) splitter->SetWidth(4);
    else splitter->SetHeight(4);
    filler = new TPane(form, clBlue);
    filler->SetParent(form);
    filler->SetAlign(alClient);
    // Build does not reset the counter, so it runs on over all forms of one test.
    splitter->OnMoved = [this](TObject*) { ++moved; };
    form->Show();
    Pump();
  }
  int NeighbourSize() const {
    // The size that a drag changes is the width for a neighbour at the left or right and the
    // height for one at the top or bottom.
    return neighbour->Align() == alLeft || neighbour->Align() == alRight ? neighbour->Width() : neighbour->Height();
  }
  // The middle of the splitter, in form coordinates.
  TPoint Grip() const {
    // With a neighbour of 200 at the left this is (200 + 2, 0 + 100) = (202, 100).
    return TPoint(splitter->Left() + splitter->Width() / 2, splitter->Top() + splitter->Height() / 2);
  }
  // Leaves the button down, so MoveTo continues the drag until Release or Esc ends it.
  void Press(TPoint p) {
    vcltest::MouseMove(kOrigin + p.X, kOrigin + p.Y);
    vcltest::LeftDown();
    Pump();
  }
  void MoveTo(TPoint p) {
    vcltest::MouseMove(kOrigin + p.X, kOrigin + p.Y);
    Pump();
  }
  void Release() {
    vcltest::LeftUp();
    Pump();
  }
  void Drag(int dx, int dy) {
    // The grip is read once, before the press, because the splitter may move along during the
    // drag. The target is therefore measured from the starting point.
    const TPoint g = Grip();
    Press(g);
    MoveTo(TPoint(g.X + dx, g.Y + dy));
    Release();
  }
  // No move comes between press and release, which is what makes this a click for ClickSnap rather
  // than a drag.
  void Click() {
    const TPoint g = Grip();
    Press(g);
    Release();
  }
  DWORD Pixel(int x, int y) { return vcltest::Pixel(form->Handle(), x, y); }
  // Collects the pixels row by row, without the right and bottom edges, so that two snapshots of
  // the same rectangle can be compared as a whole.
  std::vector<DWORD> Pixels(const TRect& r) {
    std::vector<DWORD> out;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) out.push_back(Pixel(x, y));
    return out;
  }

  TFakeClock clock{50000};
  TForm* form = nullptr;
  TPane* neighbour = nullptr;
  TTestSplitter* splitter = nullptr;
  TPane* filler = nullptr;
  int moved = 0;
};

TEST_F(SplitterTest, DefaultsAndTheCursorOfEachAxis) {
  TTestSplitter s(nullptr);
  EXPECT_EQ(s.Align(), alLeft);
  EXPECT_EQ(s.Width(), 3);
  EXPECT_EQ(s.Height(), 100);
  EXPECT_EQ(s.Cursor(), crHSplit);
  EXPECT_TRUE(s.AutoSnap());
  EXPECT_TRUE(s.ClickSnap());
  EXPECT_EQ(s.MinSize(), 30);
  EXPECT_EQ(s.ResizeStyle(), rsPattern);
  EXPECT_TRUE(s.Transparent());
  EXPECT_EQ(s.OldSize(), -1);
  s.SetAlign(alTop);
  EXPECT_EQ(s.Cursor(), crVSplit);
  s.SetAlign(alRight);
  EXPECT_EQ(s.Cursor(), crHSplit);
  // Until here the cursor followed the alignment. Once it has been set explicitly, alBottom no
  // longer switches it to crVSplit.
  s.SetCursor(crHandPoint);
  s.SetAlign(alBottom);
  EXPECT_EQ(s.Cursor(), crHandPoint) << "a cursor of its own is kept";
}

// Each side: dragging towards the filler by 30 pixels grows the neighbour
// by 30, and the splitter ends up next to it again.
TEST_F(SplitterTest, DragSizesTheNeighbourOnEverySide) {
  struct Case {
    TAlign align;
    int dx, dy;
  };
  for (const Case& c : {Case{alLeft, 30, 0}, Case{alRight, -30, 0}, Case{alTop, 0, 30}, Case{alBottom, 0, -30}}) {
    SCOPED_TRACE(c.align);
    // The neighbour is only 80 because the form is just 200 high: 80 + 30 = 110 leaves room for
    // the filler on both axes.
    Build(c.align, 80);
    splitter->SetResizeStyle(rsLine);
    Drag(c.dx, c.dy);
    EXPECT_EQ(NeighbourSize(), 110);
    const TRect n = neighbour->BoundsRect(), s = splitter->BoundsRect();
    switch (c.align) {
      case alLeft: EXPECT_EQ(s.Left, n.Right); break;
      case alRight: EXPECT_EQ(s.Right, n.Left); EXPECT_EQ(n.Right, kWidth); break;
      case alTop: EXPECT_EQ(s.Top, n.Bottom); break;
      default: EXPECT_EQ(s.Bottom, n.Top); EXPECT_EQ(n.Bottom, kHeight); break;
    }
    // Only a left neighbour pushes the filler's left edge, to 110 + 4 = 114. On the other sides
    // the filler still begins at 0.
    EXPECT_EQ(filler->BoundsRect().Left, c.align == alLeft ? s.Right : 0);
    delete form;
    // TearDown deletes the form as well, so the pointer must be cleared after each case.
    form = nullptr;
    Pump();
  }
}

// The upper limit keeps MinSize free for the filler too: 366 + 4 + 30 = 400.
TEST_F(SplitterTest, DragStaysWithinMinSizeAndTheRoomLeftAndSnapsShut) {
  // Room: 400 - MinSize 30 - (200 + 4 of the left-aligned controls) + 200.
  constexpr int kMax = 366;
  struct Case {
    const char* what;
    int dx;
    bool autoSnap;
    int size;
  };
  // Each size starts from 200. A drag of -170 asks for 30, and reaching MinSize is already enough
  // to snap to 0; -190 asks for 10, which becomes 0 with AutoSnap and 30 without; 300 asks for 500
  // and is cut to 366.
  const Case cases[] = {
      {"wider", 50, true, 250},
      {"narrower", -100, true, 100},
      {"at MinSize snaps shut", -170, true, 0},
      {"below MinSize snaps shut", -190, true, 0},
      {"below MinSize without AutoSnap stops at MinSize", -190, false, 30},
      {"beyond the room stops at the room", 300, true, kMax},
  };
  for (const Case& c : cases) {
    Build(alLeft);
    splitter->SetAutoSnap(c.autoSnap);
    Drag(c.dx, 0);
    EXPECT_EQ(neighbour->Width(), c.size) << c.what;
    delete form;
    form = nullptr;
    Pump();
  }
}

TEST_F(SplitterTest, ACollapsedNeighbourIsDraggedOutAgain) {
  Build(alLeft);
  Drag(-190, 0);
  ASSERT_EQ(neighbour->Width(), 0);
  EXPECT_EQ(splitter->Left(), 0) << "the splitter stays right of the collapsed pane";
  Drag(60, 0);
  EXPECT_EQ(neighbour->Width(), 60);
  // 60 - 45 = 15 lies below MinSize, so an open pane snaps shut. The next drag also asks for less
  // than 30, namely 10, but starts from a collapsed pane and opens it.
  Drag(-45, 0);
  EXPECT_EQ(neighbour->Width(), 0);
  Drag(10, 0);
  EXPECT_EQ(neighbour->Width(), 30) << "from collapsed a short drag opens it at MinSize, without snapping back";
}

TEST_F(SplitterTest, ClickCollapsesAndTheNextClickRestores) {
  Build(alLeft);
  Click();
  EXPECT_EQ(neighbour->Width(), 0);
  Click();
  EXPECT_EQ(neighbour->Width(), 200);
  // The drag gives the pane a new size between two collapses, so the last click must restore 150
  // and not the 200 remembered earlier.
  Drag(-50, 0);
  ASSERT_EQ(neighbour->Width(), 150);
  Click();
  EXPECT_EQ(neighbour->Width(), 0);
  Click();
  EXPECT_EQ(neighbour->Width(), 150) << "the size before the collapse comes back";

  splitter->SetClickSnap(false);
  Click();
  EXPECT_EQ(neighbour->Width(), 150) << "without ClickSnap a click changes nothing";
}

TEST_F(SplitterTest, CanResizeRefusesOrChangesTheSize) {
  Build(alLeft);
  std::vector<int> asked;
  bool accept = false;
  // The size comes by reference, so a handler can either refuse through ok or replace the size.
  // The log also shows that a drag in the default style and a click ask once each.
  splitter->OnCanResize = [&](TObject*, int& size, bool& ok) {
    asked.push_back(size);
    ok = accept;
  };
  Drag(40, 0);
  EXPECT_EQ(neighbour->Width(), 200) << "refused";
  EXPECT_EQ(asked, std::vector<int>{240});
  asked.clear();
  Click();
  EXPECT_EQ(neighbour->Width(), 200) << "a click's collapse is refused too";
  EXPECT_EQ(asked, std::vector<int>{0});

  accept = true;
  // Integer division rounds down to a multiple of 50: 200 + 73 = 273 becomes 250. The handler
  // leaves ok as it came.
  splitter->OnCanResize = [](TObject*, int& size, bool&) { size = size / 50 * 50; };
  Drag(73, 0);
  EXPECT_EQ(neighbour->Width(), 250) << "the handler's size is taken";
}

TEST_F(SplitterTest, MovedFiresWhenTheSizeChangesAndWhenTheDragEnds) {
  Build(alLeft);
  splitter->SetResizeStyle(rsUpdate);
  const TPoint g = Grip();
  Press(g);
  MoveTo(TPoint(g.X + 20, g.Y));
  EXPECT_EQ(neighbour->Width(), 220) << "rsUpdate sizes while dragging";
  EXPECT_EQ(moved, 1);
  // Offsets count from the press and not from the last move, so 30 gives 230 rather than 250,
  // although the splitter has moved in the meantime.
  MoveTo(TPoint(g.X + 30, g.Y));
  EXPECT_EQ(neighbour->Width(), 230);
  MoveTo(TPoint(g.X, g.Y));
  EXPECT_EQ(neighbour->Width(), 200) << "back where the drag began";
  Release();
  EXPECT_EQ(neighbour->Width(), 200);
  EXPECT_EQ(moved, 4) << "three sizes, then the end of the drag";
}

// The line is the splitter's rectangle at the pointer, inverted on the
// form's window over the panes; each stroke is undone by the next one.
TEST_F(SplitterTest, SizingLineIsInvertedAndErasedAgain) {
  for (TResizeStyle style : {rsLine, rsPattern}) {
    SCOPED_TRACE(style);
    Build(alLeft);
    splitter->SetResizeStyle(style);
    // Esc goes to the focused control, so the filler must have the focus before the drag begins.
    form->FocusControl(filler);
    Pump();
    // The band spans the splitter at 200..203 and the filler beyond it, taking in the line's start
    // and both later places. The snapshot is taken before the press, since pressing already draws
    // the line.
    const TRect band(200, 60, 300, 64);
    const std::vector<DWORD> before = Pixels(band);
    ASSERT_EQ(Pixel(262, 61), 0x0000FFu) << "the blue filler";

    const TPoint g = Grip();
    Press(g);
    EXPECT_TRUE(splitter->LineVisible());
    // The grip moves from x = 202 to 262, which puts the 4 pixel wide line at 260..263.
    MoveTo(TPoint(g.X + 60, g.Y));
    // The line covers x 260..263 over the filler.
    int inverted = 0, kept = 0;
    for (int x = 260; x < 264; ++x)
      for (int y = 60; y < 64; ++y) {
        const DWORD p = Pixel(x, y);
        if (p == 0xFFFF00u) ++inverted;
        else if (p == 0x0000FFu) ++kept;
      }
    // Each of the 4 x 4 pixels must be either blue or its inverse, yellow; any other colour makes
    // the sum fall short of 16.
    EXPECT_EQ(inverted + kept, 16);
    EXPECT_EQ(inverted, style == rsLine ? 16 : 8) << "a solid line, or every other pixel";
    EXPECT_EQ(Pixel(259, 61), 0x0000FFu);
    EXPECT_EQ(Pixel(264, 61), 0x0000FFu);

    MoveTo(TPoint(g.X + 80, g.Y));
    EXPECT_EQ(Pixel(261, 61), 0x0000FFu) << "the old stroke is gone";
    // Two adjacent pixels are tried because the pattern leaves out every other one.
    EXPECT_TRUE(Pixel(280, 61) == 0xFFFF00u || Pixel(281, 61) == 0xFFFF00u) << "the new one is drawn";

    // Esc in the focused control ends the drag: the line goes, the size stays.
    vcltest::Key(VK_ESCAPE);
    Pump();
    EXPECT_FALSE(splitter->LineVisible());
    EXPECT_EQ(Pixels(band), before) << "every pixel restored";
    // The button is still down after Esc. Letting it go must not apply the cancelled drag.
    Release();
    EXPECT_EQ(neighbour->Width(), 200);
    delete form;
    form = nullptr;
    Pump();
  }
}

TEST_F(SplitterTest, EscapeGivesTheFocusedControlItsKeysBack) {
  Build(alLeft);
  std::vector<Word> keys;
  filler->OnKeyDown = [&](TObject*, Word& key, TShiftState) { keys.push_back(key); };
  form->FocusControl(filler);
  Pump();
  const TPoint g = Grip();
  Press(g);
  MoveTo(TPoint(g.X + 30, g.Y));
  // The drag watches the focused control's keys but holds back only Esc, so an ordinary key still
  // reaches OnKeyDown.
  vcltest::Key('A', u"a");
  Pump();
  EXPECT_EQ(keys, std::vector<Word>{'A'}) << "other keys reach the control's own handler during the drag";
  vcltest::Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(keys, std::vector<Word>{'A'}) << "Esc belongs to the drag";
  Release();
  // The same key that was held back during the drag must now arrive, which shows that the handler
  // is in place again.
  vcltest::Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(keys, (std::vector<Word>{'A', VK_ESCAPE})) << "after the drag the handler has every key again";
  EXPECT_EQ(neighbour->Width(), 200);
}

}  // namespace
