// The skinned splitter on the headless display: which grip picture each look
// draws (a picture without a graphic falls back to Glyph), where the picture
// goes, the hot and down looks following the mouse, and the default skin's
// grips on screen.
#include "controls/KXSplitter.h"

#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

// A picture holding a bitmap of the size in one colour.
void Fill(TPicture* picture, int w, int h, TColor color) {
  TBitmap bitmap;
  bitmap.SetSize(w, h);
  bitmap.Canvas()->Brush()->SetColor(color);
  bitmap.Canvas()->FillRect(TRect(0, 0, w, h));
  picture->SetBitmap(&bitmap);
}

// The default skin's grip pictures.
void LoadGrip(TPicture* picture, const char16_t* slice) {
  // An ASSERT leaves only this helper, not the test that called it: with a slice missing, the test
  // is marked failed but still runs on without that picture.
  TSkinItemSlice* found = SkinEngine->GetItem(u"Splitter")->GetSlice(slice);
  ASSERT_NE(found, nullptr);
  TBitmap bitmap;
  found->AssignTo(&bitmap);
  bitmap.SetTransparent(true);
  picture->SetBitmap(&bitmap);
}

// Lays the bar out between two neighbours by alignment, as on a real form. The form passed in owns
// all three controls, so a test deletes none of them.
class KXSplitterTest : public ControlsTest {
protected:
  // A 100-pixel pane, the splitter (8 x 200 at x 100) and a filler.
  TKXSplitter* Build(TForm* form) {
    auto* pane = new TCustomControl(form);
    pane->SetParent(form);
    pane->SetBounds(0, 0, 100, 200);
    pane->SetAlign(alLeft);
    auto* s = new TKXSplitter(form);
    s->SetParent(form);
    // Left-aligned controls are ordered by their left edge. 101 lies past the pane's right edge at
    // 100, so the bar lands after the pane and is then pulled up against it.
    s->SetBounds(101, 0, 8, 200);
    s->SetAlign(alLeft);
    auto* filler = new TCustomControl(form);
    filler->SetParent(form);
    filler->SetAlign(alClient);
    return s;
  }
};

// Form streaming finds a class and its properties by their names as text, so renaming one of these
// breaks stored forms even though the code still builds.
TEST_F(KXSplitterTest, PublishedAndRegistered) {
  EXPECT_EQ(FindClass(u"TKXSplitter"), TKXSplitter::StaticClass());
  for (const char16_t* name : {u"Glyph", u"GlyphHot", u"GlyphDown", u"Center", u"Stretch", u"Proportional",
                               u"Transparent", u"ClickSnap", u"AutoSnap", u"MinSize", u"ResizeStyle", u"Beveled",
                               u"OnCanResize", u"OnMoved", u"OnPaint"})
    EXPECT_NE(GetPropInfo(TKXSplitter::StaticClass(), name), nullptr) << UTF8Encode(name);
}

// One splitter goes through all the cases, so each case sets or empties both optional pictures
// itself and lets go of the button before the next begins. The down look expects Hot as well,
// because the pointer is still over the bar.
TEST_F(KXSplitterTest, EachLookPicksItsPictureOrFallsBackToGlyph) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXSplitter* s = Build(form);
  s->SetClickSnap(false);  // presses here only show the down look
  Fill(s->Glyph(), 8, 20, clRed);
  form->Show();
  Pump();
  const TPoint over = s->ClientToScreen(TPoint(4, 100));
  struct Case {
    const char* what;
    bool hotPicture, downPicture;
    bool hot, down;
    TPicture* (TKXSplitter::*expected)() const;
  };
  const Case cases[] = {
      {"normal", true, true, false, false, &TKXSplitter::Glyph},
      {"hot", true, true, true, false, &TKXSplitter::GlyphHot},
      {"hot without GlyphHot", false, true, true, false, &TKXSplitter::Glyph},
      {"down", true, true, true, true, &TKXSplitter::GlyphDown},
      {"down without GlyphDown", true, false, true, true, &TKXSplitter::Glyph},
  };
  for (const Case& c : cases) {
    if (c.hotPicture) Fill(s->GlyphHot(), 8, 20, clLime);
    else s->GlyphHot()->SetGraphic(nullptr);
    if (c.downPicture) Fill(s->GlyphDown(), 8, 20, clBlue);
    else s->GlyphDown()->SetGraphic(nullptr);
    // Screen x 20 is left of the form, which starts at 100, so the pointer is surely off the bar.
    vcltest::MouseMove(c.hot ? over.X : 20, c.hot ? over.Y : 150);
    if (c.down) vcltest::LeftDown();
    Pump();
    EXPECT_EQ(s->Hot(), c.hot) << c.what;
    EXPECT_EQ(s->Down(), c.down) << c.what;
    // This compares the picture objects themselves, not their colours: the member pointer names
    // the getter whose picture must have been chosen.
    EXPECT_EQ(s->CurrentPicture(), (s->*c.expected)()) << c.what;
    if (c.down) {
      vcltest::LeftUp();
      Pump();
      EXPECT_FALSE(s->Down()) << "released: " << c.what;
    }
  }
  // The fallback as drawn: red where the hot picture would be green.
  s->GlyphHot()->SetGraphic(nullptr);
  // The last case left the pointer on the bar. Moving off and back makes it enter again, now with
  // GlyphHot empty.
  vcltest::MouseMove(20, 150);
  Pump();
  vcltest::MouseMove(over.X, over.Y);
  Pump();
  ASSERT_TRUE(s->Hot());
  // The 8 x 20 picture is not centred, so it covers rows 0 to 19 and row 5 must be red.
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 104, 5), 0xFF0000u);
  vcltest::MouseMove(20, 150);
  Pump();
  EXPECT_FALSE(s->Hot());
}

TEST_F(KXSplitterTest, GlyphRectFollowsStretchProportionalAndCenter) {
  TKXSplitter s(nullptr);
  s.SetAlign(alNone);
  s.SetBounds(0, 0, 10, 100);
  struct Case {
    const char* what;
    int w, h;
    bool stretch, proportional, center;
    TRect rect;
  };
  // Centring halves the space left over: (10 - 6) / 2 = 2 and (100 - 40) / 2 = 30. Proportional
  // only shrinks: 5 x 200 is halved to fit the height, and its width of 2.5 is cut to 2; 40 x 20
  // becomes 10 x 5, centred from row 47. The one-pixel strip is widened to 10 but keeps its height
  // of 30.
  const Case cases[] = {
      {"as it is", 6, 40, false, false, false, TRect(0, 0, 6, 40)},
      {"centred", 6, 40, false, false, true, TRect(2, 30, 8, 70)},
      {"stretched", 6, 40, true, false, false, TRect(0, 0, 10, 100)},
      {"proportional keeps a small picture", 6, 40, false, true, false, TRect(0, 0, 6, 40)},
      {"proportional shrinks a tall picture", 5, 200, false, true, false, TRect(0, 0, 2, 100)},
      {"proportional shrinks a wide picture", 40, 20, false, true, true, TRect(0, 47, 10, 52)},
      {"a one-pixel strip takes the bar's width", 1, 30, false, false, false, TRect(0, 0, 10, 30)},
  };
  for (const Case& c : cases) {
    Fill(s.Glyph(), c.w, c.h, clRed);
    s.SetStretch(c.stretch);
    s.SetProportional(c.proportional);
    s.SetCenter(c.center);
    EXPECT_EQ(s.GlyphRect(), c.rect) << c.what;
  }
}

TEST_F(KXSplitterTest, TheDefaultSkinsGripsShowEachLook) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXSplitter* s = Build(form);
  s->SetCenter(true);
  LoadGrip(s->Glyph(), u"Glyph");
  LoadGrip(s->GlyphHot(), u"GlyphHot");
  LoadGrip(s->GlyphDown(), u"GlyphDown");
  form->Show();
  Pump();
  // The grip (6 x 40) is centred: its pill runs down the middle column.
  HWND w = form->Handle();
  // The 40-pixel grip in the 200-pixel bar covers rows 80 to 119: row 90 is on it, row 70 above
  // it. The lambda reads the screen anew on each call, so Pump must run first.
  auto pill = [&] { return vcltest::Pixel(w, 101 + 1 + 2, 100 - 10); };
  EXPECT_TRUE(Near(pill(), 0xC9D0DA)) << std::hex << pill();
  EXPECT_EQ(vcltest::Pixel(w, 101 + 1 + 2, 100 - 30), 0xFFFFFFu) << "above the grip the bar lets the form show";
  const TPoint over = s->ClientToScreen(TPoint(4, 100));
  vcltest::MouseMove(over.X, over.Y);
  Pump();
  EXPECT_TRUE(Near(pill(), 0x7FA6DE)) << std::hex << pill();
  s->SetClickSnap(false);
  vcltest::LeftDown();
  Pump();
  EXPECT_TRUE(Near(pill(), 0x3D7BD0)) << std::hex << pill();
  vcltest::LeftUp();
  Pump();
  // The pointer has not left the bar, so a release goes back to the hot look and not to the normal
  // one.
  EXPECT_TRUE(Near(pill(), 0x7FA6DE)) << std::hex << pill();
}

}  // namespace
