// The skin image and the zoomable image on the headless display: where a
// skin image draws its state, how fill modes change that and its frames
// playing; the zoomable image's zoom keeping the view's centre, dragging
// with its edges, the pixels a pan moves against a full repaint, and the
// hand cursors.
#include "controls/KXImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "controls/KXExtCtrls.h"
#include "TestSupport.h"
#include "platform/display/HeadlessDisplay.h"

using namespace controlstest;

namespace {

using KXSkinImageTest = ControlsTest;

// The image has no owner, parent or window here. CalcDrawRect needs only the control's bounds, the
// three flags and the image size passed in, so its arithmetic is checked without painting.
TEST_F(KXSkinImageTest, SkinImageDrawRectangles) {
  TKXSkinImage image(nullptr);
  // cw and ch are the control's size, w and h the image's, and expected is in the control's own
  // coordinates.
  struct Case {
    const char* what;
    int cw, ch, w, h;
    bool center, stretch, proportional;
    TRect expected;
  };
  // 400 x 100 in 200 x 200 is scaled by 200/400 to 200 x 50, and centring puts its top at (200 -
  // 50) / 2 = 75. Proportional alone never enlarges: 42 x 42 keeps its size in 100 x 100, at (100
  // - 42) / 2 = 29. Together with Stretch it does: 50 x 20 grows by 4 to 200 x 80, with its top at
  // 60. Without fitting, a centred image may start at a negative offset: (100 - 300) / 2 = -100.
  // An image with a zero side gives the whole area.
  const Case cases[] = {
      {"wide image fitted in proportion, centred", 200, 200, 400, 100, true, false, true, TRect(0, 75, 200, 125)},
      {"wide image fitted in proportion", 200, 200, 400, 100, false, false, true, TRect(0, 0, 200, 50)},
      {"tall image fitted in proportion, centred", 200, 200, 100, 400, true, false, true, TRect(75, 0, 125, 200)},
      {"a fitting image stays, centred", 100, 100, 42, 42, true, false, true, TRect(29, 29, 71, 71)},
      {"a fitting image stays at the corner", 100, 100, 42, 42, false, false, false, TRect(0, 0, 42, 42)},
      {"stretched in proportion", 200, 200, 50, 20, true, true, true, TRect(0, 60, 200, 140)},
      {"stretched to the area", 200, 100, 50, 20, true, true, false, TRect(0, 0, 200, 100)},
      {"too large, not fitted: centred over the edges", 100, 100, 300, 200, true, false, false,
       TRect(-100, -50, 200, 150)},
      {"no image: the area", 120, 80, 0, 20, true, false, true, TRect(0, 0, 120, 80)},
  };
  // One image serves all rows, so each pass sets the bounds and all three flags; a setting left
  // out would carry over from the row before.
  for (const Case& c : cases) {
    image.SetBounds(0, 0, c.cw, c.ch);
    image.SetCenter(c.center);
    image.SetStretch(c.stretch);
    image.SetProportional(c.proportional);
    EXPECT_EQ(image.CalcDrawRect(c.w, c.h), c.expected) << c.what;
  }
}

TEST_F(KXSkinImageTest, SkinImageDrawsStateZeroOfItsPart) {
  TForm* form = MakeForm(50, 50, 200, 100);
  auto* image = new TKXSkinImage(form);
  image->SetParent(form);
  image->SetBounds(10, 10, 42, 42);
  image->SetSkinName(u"imgError");
  // An assertion that ends the test, because the pixel checks below mean nothing unless the item
  // was found in the skin.
  ASSERT_NE(image->SkinPart(), nullptr);
  auto* missing = new TKXSkinImage(form);
  missing->SetParent(form);
  missing->SetBounds(100, 10, 42, 42);
  missing->SetSkinName(u"NoSuchItem");
  EXPECT_EQ(missing->SkinPart(), nullptr);
  form->Show();
  Pump();
  // The window coordinates below are the image's corner (10, 10) plus an offset inside its 42 x 42
  // pixels; 21 is the middle.
  HWND w = form->Handle();
  // The error disc (tools/gen_skin.cpp): red left of the white cross, white
  // at the crossing, the form round the disc.
  EXPECT_TRUE(Near(vcltest::Pixel(w, 10 + 5, 10 + 21), 0xD9534F)) << std::hex << vcltest::Pixel(w, 15, 31);
  EXPECT_TRUE(Near(vcltest::Pixel(w, 10 + 21, 10 + 21), 0xFFFFFF));
  // The image's own corner lies outside the disc, so the form's white must show through exactly,
  // with no tolerance.
  EXPECT_EQ(vcltest::Pixel(w, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(vcltest::Pixel(w, 100 + 21, 10 + 21), 0xFFFFFFu) << "no part: nothing drawn";
}

TEST_F(KXSkinImageTest, FillModesOfThePartSetThePlacement) {
  testsupport::TTempFolder folder("lumivo-skinimage");
  // Controls.xml names its graphic by file name, so the picture has to lie in the same temporary
  // folder as the XML.
  std::filesystem::copy_file(UTF8Encode(DefaultSkinFolder() + u"/MsgIcons.png"), folder.Sub("Icons.png"));
  testsupport::WriteBytes(folder.Sub("Controls.xml"), R"(<Skin>
  <Graphic Name="Icons.png"/>
  <Item name="Centered"><Part FillMode="center"><State Left="0" Top="0" Width="42" Height="42"/></Part></Item>
  <Item name="Stretched"><Part FillMode="stretch"><State Left="0" Top="0" Width="42" Height="42"/></Part></Item>
  <Item name="Tiled"><Part FillMode="tile"><State Left="0" Top="0" Width="42" Height="42"/></Part></Item>
</Skin>)");
  // The engine is shared by the whole program. Items are looked up in the folder set here, so this
  // must come before SetSkinName, and the default folder is put back at the end.
  SkinEngine->SetSkinPath(folder.WPath());
  TKXSkinImage image(nullptr);
  image.SetBounds(0, 0, 100, 80);

  // Both flags start as the opposite of what the centred part asks for, so the checks below show
  // that SetSkinName changed them.
  image.SetCenter(false);
  image.SetStretch(true);
  image.SetSkinName(u"Centered");
  EXPECT_TRUE(image.Center());
  EXPECT_FALSE(image.Stretch());
  // The 42 x 42 state keeps its size: (100 - 42) / 2 = 29 across and (80 - 42) / 2 = 19 down.
  EXPECT_EQ(image.CalcDrawRect(42, 42), TRect(29, 19, 71, 61));

  image.SetSkinName(u"Stretched");
  EXPECT_TRUE(image.Stretch());
  EXPECT_EQ(image.CalcDrawRect(42, 42), TRect(0, 0, 100, 80));
  EXPECT_FALSE(image.Transparent()) << "a stretched opaque part covers the control";

  // Stretch is on from the item before. With it cleared, the full rectangle expected next cannot
  // be a leftover of that item's stretching.
  image.SetStretch(false);
  image.SetSkinName(u"Tiled");
  EXPECT_EQ(image.CalcDrawRect(42, 42), TRect(0, 0, 100, 80)) << "a tiled part fills the control";
  EXPECT_TRUE(image.Transparent());
  SkinEngine->SetSkinPath(DefaultSkinFolder());
}

TEST_F(KXSkinImageTest, FramesOfTheStatePlayInTurn) {
  testsupport::TTempFolder folder("lumivo-skinframes");
  std::filesystem::copy_file(UTF8Encode(DefaultSkinFolder() + u"/MsgIcons.png"), folder.Sub("Icons.png"));
  // Frame 0 the question mark (blue), frame 1 the error disc (red) beside it.
  testsupport::WriteBytes(folder.Sub("Controls.xml"), R"(<Skin>
  <Graphic Name="Icons.png"/>
  <Item name="Playing"><Part TransparentMode="Alpha">
    <State Left="42" Top="0" Width="42" Height="42"><Animation FrameCount="2" FrameDelay="10"/></State>
  </Part></Item>
</Skin>)");
  SkinEngine->SetSkinPath(folder.WPath());
  TForm* form = MakeForm(50, 50, 100, 100);
  auto* image = new TKXSkinImage(form);
  image->SetParent(form);
  image->SetBounds(10, 10, 42, 42);
  image->SetSkinName(u"Playing");
  form->Show();
  Pump();
  // Reads the pixel 5 right of the image's left edge at half its height, where the error disc is
  // red. Pixels are 0xRRGGBB: 0xD9534F has red 217 and blue 79, and 217 > 79 + 60, so it counts as
  // red; the blue question mark does not.
  auto redLeads = [&] {
    const DWORD p = vcltest::Pixel(form->Handle(), 10 + 5, 10 + 21);
    return static_cast<int>((p >> 16) & 255) > static_cast<int>(p & 255) + 60;
  };
  EXPECT_FALSE(redLeads()) << "the first frame";
  std::vector<bool> seen;
  // Each pass steps the time, ticks the animators and pumps, in this order, so that the pixel is
  // read after any repaint the tick asked for. The samples are collected and searched afterwards,
  // so the test does not depend on which pass shows which frame.
  for (int i = 0; i < 12; ++i) {
    skinNow += 50;
    TickSkinAnimators();
    Pump();
    seen.push_back(redLeads());
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), true), seen.end()) << "the second frame showed";
  EXPECT_NE(std::find(seen.begin(), seen.end(), false), seen.end()) << "and the first came back";
  SkinEngine->SetSkinPath(DefaultSkinFolder());
}

// ---- The zoomable image -------------------------------------------------------------------------------------

class KXImageTest : public ControlsTest {
protected:
  // A 400 x 300 view at (0, 0) of a form at (50, 50) showing a white w x h
  // picture with a red column at x 500..509 and a blue row at y 400..409.
  TKXImage* MakeImage(int w = 1000, int h = 800) {
    // A second call makes a new form and points the field at it, so ViewPixels and the pixel
    // checks then read the newest form. The counters are not reset.
    form = MakeForm(50, 50, 440, 340);
    auto* image = new TKXImage(form);
    image->SetParent(form);
    image->SetBounds(0, 0, 400, 300);
    TBitmap* bmp = image->Picture()->Bitmap();
    // The bitmap gets its size before anything is drawn, since the fills below need pixels to land
    // on.
    bmp->SetSize(w, h);
    TCanvas* c = bmp->Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, w, h));
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect(500, 0, 510, h));
    c->Brush()->SetColor(clBlue);
    // Filled after the red column, so the place where the two cross is blue.
    c->FillRect(TRect(0, 400, w, 410));
    image->OnScroll = [this](TObject*) { ++scrolls; };
    image->OnZoomChange = [this](TObject*) { ++zoomChanges; };
    form->Show();
    Pump();
    return image;
  }
  // The view's pixels, row by row.
  std::vector<DWORD> ViewPixels() {
    std::vector<DWORD> px;
    // Every third pixel gives 134 x 100 samples, which keeps the reading short. The column and the
    // row are 10 pixels thick, so neither can slip between two samples.
    for (int y = 0; y < 300; y += 3)
      for (int x = 0; x < 400; x += 3) px.push_back(vcltest::Pixel(form->Handle(), x, y));
    return px;
  }
  TForm* form = nullptr;
  // Counts of the image's OnScroll and OnZoomChange calls, raised by the handlers MakeImage sets.
  int scrolls = 0, zoomChanges = 0;
};

TEST_F(KXImageTest, ZoomKeepsTheViewsCentreAndCentresWhatFits) {
  TKXImage* image = MakeImage();
  image->SetCenter(true);
  // One pan and zoom with the state expected after both. zoomedW and zoomedH are the picture's
  // size at that zoom; maxX and maxY are that size less the 400 x 300 view, or 0 where the picture
  // fits.
  struct Step {
    const char* what;
    double zoom;
    int scrollByX, scrollByY;  // a pan before the zoom
    int zoomedW, zoomedH, scrollX, scrollY, maxX, maxY;
  };
  // The new scroll is the old centre, scaled, less half the view. Doubling from (0, 0): 200 * 2 -
  // 200 = 200 and 150 * 2 - 150 = 150. Panned to (400, 250) and halved: 600 / 2 - 200 = 100 and
  // 400 / 2 - 150 = 50. From a fitting size the picture's own centre is taken: (1000 - 400) / 2 =
  // 300. In the last row 1000 * 0.5005 = 500.5 becomes 500, and the scroll is held to 100 and 0.
  const Step steps[] = {
      {"at first", 100, 0, 0, 1000, 800, 0, 0, 600, 500},
      {"doubled: the point at the centre stays", 200, 0, 0, 2000, 1600, 200, 150, 1600, 1300},
      {"panned, then halved back", 100, 200, 100, 1000, 800, 100, 50, 600, 500},
      {"to a size that fits: no scrolling", 30, 0, 0, 300, 240, 0, 0, 0, 0},
      {"from fitting to larger: centred", 100, 0, 0, 1000, 800, 300, 250, 600, 500},
      {"a pan is kept inside the picture", 100, 900, -900, 1000, 800, 600, 0, 600, 500},
      {"halves of a pixel round to even", 50.05, 0, 0, 500, 400, 100, 0, 100, 100},
  };
  // The steps form a chain: each starts from the zoom and scroll position the one before left, so
  // their order matters.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    image->ScrollBy(s.scrollByX, s.scrollByY);
    image->SetZoom(s.zoom);
    EXPECT_EQ(image->ZoomedWidth(), s.zoomedW);
    EXPECT_EQ(image->ZoomedHeight(), s.zoomedH);
    EXPECT_EQ(image->ScrollX(), s.scrollX);
    EXPECT_EQ(image->ScrollY(), s.scrollY);
    EXPECT_EQ(image->MaxScrollX(), s.maxX);
    EXPECT_EQ(image->MaxScrollY(), s.maxY);
  }
  image->SetZoom(30);
  // 300 x 240 in the 400 x 300 view leaves margins of 50 at the sides and 30 above and below.
  EXPECT_EQ(image->PictureRect(), TRect(50, 30, 350, 270)) << "centred while it fits";
  image->SetCenter(false);
  EXPECT_EQ(image->PictureRect(), TRect(0, 0, 300, 240));
  const int changes = zoomChanges;
  image->SetZoom(30);
  EXPECT_EQ(zoomChanges, changes) << "an unchanged zoom is no change";

  // Zoomed sizes round halves to even.
  TBitmap odd;
  // Two odd sides tell the rounding apart from others: rounding halves up would give 3 and 4,
  // cutting off the fraction 2 and 3, while halves to even give 2 and 4.
  odd.SetSize(5, 7);
  image->Picture()->SetBitmap(&odd);
  image->SetZoom(50);
  EXPECT_EQ(image->ZoomedWidth(), 2);   // 2.5
  EXPECT_EQ(image->ZoomedHeight(), 4);  // 3.5
}

TEST_F(KXImageTest, DraggingPansWithinThePictureAndTurnsBackAtOnceAtAnEdge) {
  TKXImage* image = MakeImage();
  struct Move {
    // The mouse position in the view, and the scroll position expected after moving there.
    int x, y, scrollX, scrollY;
  };
  // Pressed at (200, 150) of the view (the form is at 50, 50).
  const Move moves[] = {
      {150, 120, 50, 30},   // left and up: the picture follows the mouse
      {100, 100, 100, 50},
      {300, 100, 0, 50},    // past the left edge: held at 0
      {400, 100, 0, 50},    // further past it
      {390, 100, 10, 50},   // back: moves at once
      {390, -900, 10, 500}, // past the bottom edge
      {390, -890, 10, 490},
  };
  vcltest::MouseMove(50 + 200, 50 + 150);
  vcltest::LeftDown();
  Pump();
  EXPECT_TRUE(image->Dragging());
  // Each move counts from the previous mouse position, not from the press. From 100, moving the
  // mouse right by 200 would give -100 and is held at 0. From x 400 back to 390 the scroll is 10
  // at once; counted from the press at 200 it would still be held at 0. Downwards, 50 + 1000 is
  // held at the largest value, 500.
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << m.x << ", " << m.y);
    vcltest::MouseMove(50 + m.x, 50 + m.y);
    Pump();
    EXPECT_EQ(image->ScrollX(), m.scrollX);
    EXPECT_EQ(image->ScrollY(), m.scrollY);
  }
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(image->Dragging());
  // Seven moves but six scrolls: the one to (400, 100) finds the picture already at its left edge
  // and raises no event.
  EXPECT_EQ(scrolls, 6) << "one scroll per move that moved the picture";
  vcltest::MouseMove(50 + 100, 50 + 100);
  Pump();
  EXPECT_EQ(image->ScrollX(), 10) << "no pan after the release";

  // A picture narrower than the view pans only up and down.
  TKXImage* narrow = MakeImage(300, 800);
  // The new form stands at the same place as the first, so the same screen coordinates now reach
  // the narrow image.
  vcltest::MouseMove(50 + 200, 50 + 150);
  auto& display = static_cast<HeadlessDisplay&>(Display());
  display.MouseDown(TInputButton::Right);
  vcltest::MouseMove(50 + 100, 50 + 100);
  Pump();
  // 300 pixels in a 400 wide view leave nothing to scroll sideways, while 50 pixels up give a
  // scroll of 50.
  EXPECT_EQ(narrow->ScrollX(), 0);
  EXPECT_EQ(narrow->ScrollY(), 50) << "any button drags";
  display.MouseUp(TInputButton::Right);
  Pump();
}

TEST_F(KXImageTest, APanShowsWhatAFullRepaintShows) {
  TKXImage* image = MakeImage();
  const std::vector<DWORD> start = ViewPixels();
  struct Pan {
    int dx, dy;
  };
  // The scroll runs through (300, 250), (260, 250), (260, 217), (277, 238) and (77, 243), all
  // inside the limits, so no pan is cut short. The first leaves only 100 x 50 old pixels to reuse;
  // the others cover each axis alone and both together.
  for (const Pan& p : {Pan{300, 250}, Pan{-40, 0}, Pan{0, -33}, Pan{17, 21}, Pan{-200, 5}}) {
    SCOPED_TRACE(testing::Message() << p.dx << ", " << p.dy);
    image->ScrollBy(p.dx, p.dy);
    // Read before any Pump: the pan itself must have brought the window up to date. Invalidate and
    // Pump then repaint everything for the comparison.
    const std::vector<DWORD> panned = ViewPixels();
    image->Invalidate();
    Pump();
    EXPECT_EQ(panned, ViewPixels());
  }
  // The red column and the blue row are where the scroll position puts them.
  image->ScrollBy(-1000, -1000);
  // From (0, 0), the column at 500 appears at 500 - 300 = 200 to 209 and the row at 400 - 250 =
  // 150 to 159. So x 205 is red, y 155 is blue and x 195 is still white.
  image->ScrollBy(300, 250);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 205, 10), 0xFF0000u);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 10, 155), 0x0000FFu);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 195, 10), 0xFFFFFFu);
  image->ScrollBy(-300, -250);
  EXPECT_EQ(ViewPixels(), start);

  // Buffering is off only while the pixels move: both switches come back.
  for (bool buffered : {false, true}) {
    form->SetDoubleBuffered(buffered);
    ASSERT_TRUE(image->ParentDoubleBuffered());
    image->ScrollBy(10, 10);
    // The image takes its buffering from the form. A pan that left its own switch changed would
    // show either here, as a broken link to the form, or in the value below.
    EXPECT_TRUE(image->ParentDoubleBuffered());
    EXPECT_EQ(image->DoubleBuffered(), buffered);
  }
}

TEST_F(KXImageTest, HandCursorsWhileThePictureIsLargerThanTheView) {
  TKXImage* image = MakeImage();
  // The two hand cursors come from the program by name. Both must load, otherwise the comparisons
  // below would be made against null.
  const HCURSOR up = LoadProgramCursor(u"ImageHandleUp"), down = LoadProgramCursor(u"ImageHandleDown");
  ASSERT_NE(up, nullptr);
  ASSERT_NE(down, nullptr);
  auto& display = static_cast<HeadlessDisplay&>(Display());
  SetCursor(LoadCursor(nullptr, IDC_ARROW));  // whatever an earlier test left
  vcltest::MouseMove(50 + 100, 50 + 100);
  Pump();
  EXPECT_EQ(GetCursor(), up);
  ASSERT_NE(display.CursorImage(), nullptr) << "the display shows the picture";
  EXPECT_EQ(display.CursorImage()->hotSpot, (POINT{16, 17}));
  vcltest::LeftDown();
  Pump();
  EXPECT_EQ(GetCursor(), down);
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(GetCursor(), up);

  // The mouse does not move and nothing is pumped here: SetZoom itself has to change the cursor as
  // soon as the picture fits, and bring the hand back when it no longer does.
  image->SetZoom(30);  // fits now
  EXPECT_NE(GetCursor(), up);
  EXPECT_EQ(display.CursorImage(), nullptr);
  image->SetZoom(100);
  EXPECT_EQ(GetCursor(), up);
  image->SetCursor(crCross);
  // One pixel further is enough to have the cursor chosen again, now with the control's own
  // setting.
  vcltest::MouseMove(50 + 101, 50 + 100);
  Pump();
  EXPECT_EQ(GetCursor(), Screen->Cursors(crCross)) << "a cursor of the control's own comes first";
  // x 420 is right of the 400 wide view but still on the 440 wide form, so going back to the
  // default cursor must not bring up the hand there.
  vcltest::MouseMove(50 + 420, 50 + 100);  // beside the view
  image->SetCursor(crDefault);
  Pump();
  EXPECT_NE(GetCursor(), up);
}

}  // namespace
