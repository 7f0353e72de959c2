// The capture dialog's buttons in the default skin, headless: each skin item
// draws its own mark (a record dot, a stop square, arrows the right way) and
// the glyph buttons show their pictures on the plain face.
#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "controls/KXButton.h"

using namespace controlstest;

namespace {

constexpr DWORD kRecordRed = 0xD93A32;

class CaptureSkinTest : public ControlsTest {
protected:
  TKXButton* AddButton(int x, const UnicodeString& skin, const UnicodeString& glyph = u"") {
    auto* b = new TKXButton(form);
    b->SetParent(form);
    b->SetBounds(x, 0, 32, 32);
    b->SetSkinName(skin);
    if (!glyph.empty()) b->SetGlyphSkinName(glyph);
    return b;
  }
  // The ink of the top row of box (relative to the button at x).
  TRect TopRow(int x, const TRect& box) {
    TRect r = InkBox(form->Handle(), TRect(x + box.Left, box.Top, x + box.Right, box.Top + 1));
    if (!r.IsEmpty()) r.Offset(-x, 0);
    return r;
  }
  bool IsRed(int x, int y) { return Near(vcltest::Pixel(form->Handle(), x, y), kRecordRed, 24); }
  // The dark ink's box inside the button at x, relative to the button.
  TRect Ink(int x) {
    TRect r = InkBox(form->Handle(), TRect(x + 3, 3, x + 29, 29));
    if (!r.IsEmpty()) r.Offset(-x, 0);
    return r;
  }

  TForm* form = MakeForm(0, 0, 240, 32);
};

TEST_F(CaptureSkinTest, TransportButtonsDrawTheirMarks) {
  AddButton(0, u"btnRecord");
  AddButton(40, u"btnStopRecord");
  AddButton(80, u"btnPrior");
  AddButton(120, u"btnNext");
  AddButton(160, u"btnBackGround");
  form->Show();
  Pump();
  // Both red at the centre; only the square reaches toward its corners.
  EXPECT_TRUE(IsRed(16, 16));
  EXPECT_FALSE(IsRed(10, 10));
  EXPECT_TRUE(IsRed(56, 16));
  EXPECT_TRUE(IsRed(50, 10));
  // The arrows point away from each other: the ink of an arrow's top row is
  // its base, on the side opposite its tip.
  const TRect prior = Ink(80), next = Ink(120);
  ASSERT_FALSE(prior.IsEmpty());
  ASSERT_FALSE(next.IsEmpty());
  const TRect priorTop = TopRow(80, prior), nextTop = TopRow(120, next);
  EXPECT_GT(priorTop.Left, prior.CenterPoint().X) << "the previous arrow's tip is on the left";
  EXPECT_LT(nextTop.Right, next.CenterPoint().X) << "the next arrow's tip is on the right";
  // The plain face has no mark at all.
  EXPECT_TRUE(Ink(160).IsEmpty());
  EXPECT_FALSE(IsRed(176, 16));
}

TEST_F(CaptureSkinTest, GlyphButtonsShowTheirPicturesOnThePlainFace) {
  AddButton(0, u"btnBackGround", u"btnSnapShotG");
  AddButton(40, u"btnBackGround", u"btnFullScreemG");
  form->Show();
  Pump();
  const TRect camera = Ink(0), corners = Ink(40);
  ASSERT_FALSE(camera.IsEmpty());
  ASSERT_FALSE(corners.IsEmpty());
  // The camera is wider than tall; the corners frame a square with an
  // empty middle.
  EXPECT_GT(camera.Width(), camera.Height());
  EXPECT_NEAR(corners.Width(), corners.Height(), 1);
  EXPECT_GE(corners.Width(), 14);
  EXPECT_FALSE(vcltest::IsDark(vcltest::Pixel(form->Handle(), 40 + (corners.Left + corners.Right) / 2,
                                     (corners.Top + corners.Bottom) / 2)));
}

}  // namespace
