// The push button's glyph on the headless display with the default skin:
// where each layout, alignment and margin puts glyph and caption, a glyph
// taken from a skin part, the greyed look of a disabled picture glyph (an
// icon stays as it is), and the panel it often stands on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "skin/GPGraphics.h"
#include "controls/KXButton.h"

using namespace controlstest;

namespace {

// Draws a push button on the headless display and judges it by its pixels: red marks the glyph and
// dark ink the caption or a skin glyph, so the boxes of glyph and caption can be measured apart.
// In the tests that run through a table, each case builds a new form, sets the button up, shows it
// and pumps messages so that it is painted before anything is read. The form is then hidden
// because the next one stands at the same place; the fixture frees them all at the end.
bool IsRed(DWORD p) { return (p >> 16) > 0xE0 && ((p >> 8) & 255) < 0x30 && (p & 255) < 0x30; }
// Grey: the channels close together, and neither dark ink nor the face.
bool IsGrey(DWORD p) {
  // Pure red fails on the distance between its channels, a light 0xF0F0F0 fails on the limit of
  // 0xC0, and 0x808080 passes.
  const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return std::abs(r - g) < 12 && std::abs(g - b) < 12 && r < 0xC0;
}

std::unique_ptr<TBitmap> RedSquare(int size) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(size, size);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  bitmap->Canvas()->FillRect(TRect(0, 0, size, size));
  return bitmap;
}

HICON RedIcon(int size) {
  const std::vector<DWORD> pixels(static_cast<size_t>(size * size), 0xFFFF0000);
  // The mask has one bit per pixel, with rows padded to 16 bits: a size of 16 gives 2 bytes a row
  // and 32 in all, a size of 17 would need 4 a row. Zero bits leave every pixel of the colour data
  // opaque.
  const std::vector<BYTE> mask(static_cast<size_t>(((size + 15) / 16) * 2 * size), 0);
  return CreateIcon(nullptr, size, size, 1, 32, mask.data(), reinterpret_cast<const BYTE*>(pixels.data()));
}

class KXButtonGlyphTest : public ControlsTest {
protected:
  // The form is the button's owner and frees it, so callers must not delete the pointer they get.
  TKXButton* AddButton(TForm* form, int x, int y, int w, int h, const UnicodeString& caption) {
    auto* b = new TKXButton(form);
    b->SetParent(form);
    b->SetBounds(x, y, w, h);
    b->SetCaption(caption);
    return b;
  }
};

TEST_F(KXButtonGlyphTest, LayoutAlignmentAndMarginPlaceGlyphAndCaption) {
  auto red = RedSquare(12);
  TPicture glyph;
  glyph.SetBitmap(red.get());
  struct Case {
    const char* what;
    TKXButtonLayout layout;
    TAlignment alignment;
    int margin;
    int spacing;
    // Checks on the glyph box g and the caption's ink box t (button at 0,0 of 160 x 60).
    std::function<void(const TRect& g, const TRect& t)> check;
  };
  // Right and bottom are exclusive, so t.Left - g.Right is the number of free columns between the
  // two. The ranges allow a pixel or so because the caption is measured by its ink, which need not
  // fill the space reserved for the text.
  const Case cases[] = {
      {"left, centred: glyph, spacing, caption", blGlyphLeft, taCenter, 4, 4,
       [](const TRect& g, const TRect& t) {
         EXPECT_GE(t.Left - g.Right, 4);
         EXPECT_LE(t.Left - g.Right, 5);
         EXPECT_NEAR(g.Left, 160 - t.Right, 2) << "the pair is centred";
       }},
      {"right, centred: caption, spacing, glyph", blGlyphRight, taCenter, 4, 4,
       [](const TRect& g, const TRect& t) {
         EXPECT_GE(g.Left - t.Right, 3);
         EXPECT_LE(g.Left - t.Right, 5);
         EXPECT_NEAR(t.Left, 160 - g.Right, 2);
       }},
      {"top: glyph above, both centred across", blGlyphTop, taCenter, 4, 4,
       [](const TRect& g, const TRect& t) {
         EXPECT_EQ(g.Left, (160 - 12) / 2);
         EXPECT_GE(t.Top - g.Bottom, 4);
         // Left + Right is twice the middle of a box, so a tolerance of 3 lets the two middles lie
         // 1.5 pixels apart.
         EXPECT_NEAR(g.Left + g.Right, t.Left + t.Right, 3);
       }},
      {"bottom: glyph below", blGlyphBottom, taCenter, 4, 4,
       [](const TRect& g, const TRect& t) {
         EXPECT_EQ(g.Left, (160 - 12) / 2);
         EXPECT_GE(g.Top - t.Bottom, 3);
       }},
      {"left-justified with a margin of 10", blGlyphLeft, taLeftJustify, 10, 4,
       [](const TRect& g, const TRect& t) {
         EXPECT_EQ(g.Left, 10);
         EXPECT_GE(t.Left - g.Right, 4);
       }},
      {"spacing of 10 between glyph and caption", blGlyphLeft, taCenter, 4, 10,
       [](const TRect& g, const TRect& t) {
         EXPECT_GE(t.Left - g.Right, 10);
         EXPECT_LE(t.Left - g.Right, 11);
       }},
      {"right-justified glyph right with a margin of 6", blGlyphRight, taRightJustify, 6, 4,
       [](const TRect& g, const TRect& t) {
         // The margin counts from the right edge here: the glyph ends at 160 - 6 = 154, with the
         // caption to its left.
         EXPECT_EQ(g.Right, 160 - 6);
         EXPECT_LT(t.Right, g.Left);
       }},
  };
  for (const Case& c : cases) {
    TForm* form = MakeForm(100, 100, 200, 80);
    TKXButton* b = AddButton(form, 0, 0, 160, 60, u"WWW");
    b->SetGlyph(&glyph);
    b->SetLayout(c.layout);
    b->SetAlignment(c.alignment);
    b->SetMargin(c.margin);
    b->SetSpacing(c.spacing);
    form->Show();
    Pump();
    // The form has no border and the button stands at 0,0, so window and button coordinates agree.
    // Two pixels on each side are left out to keep the button's edge out of the boxes.
    const TRect g = vcltest::PixelBox(form->Handle(), TRect(2, 2, 158, 58), &IsRed);
    const TRect t = InkBox(form->Handle(), TRect(2, 2, 158, 58));
    // A glyph that is missing or partly covered ends the test here, before check works with a
    // meaningless box.
    ASSERT_EQ(g.Width(), 12) << c.what;
    ASSERT_EQ(g.Height(), 12) << c.what;
    ASSERT_FALSE(t.IsEmpty()) << c.what;
    SCOPED_TRACE(c.what);
    c.check(g, t);
    form->Hide();
  }
}

TEST_F(KXButtonGlyphTest, GlyphFromASkinPartFollowsTheButtonsState) {
  TForm* form = MakeForm(100, 100, 200, 80);
  TKXButton* b = AddButton(form, 10, 10, 60, 40, u"");
  b->SetGlyphSkinName(u"ToolGlyphs(2)");
  ASSERT_NE(b->GlyphSkinPart(), nullptr) << "the default skin has the tool glyphs";
  form->Show();
  Pump();
  // Alone, the 16 x 16 glyph sits in the middle of the button.
  const TRect ink = InkBox(form->Handle(), TRect(12, 12, 68, 48));
  ASSERT_FALSE(ink.IsEmpty());
  // The button starts at 10,10 and measures 60 x 40, so a centred 16 x 16 glyph is inset by (60 -
  // 16) / 2 = 22 across and (40 - 16) / 2 = 12 down. The ink may be smaller than the glyph's
  // square but must not leave it.
  EXPECT_GE(ink.Left, 10 + 22);
  EXPECT_LE(ink.Right, 10 + 22 + 16);
  EXPECT_GE(ink.Top, 10 + 12);
  EXPECT_LE(ink.Bottom, 10 + 12 + 16);

  // The form is already on show, so this also proves that changing the state repaints the button:
  // no pixel under the dark limit may remain.
  b->SetEnabled(false);
  Pump();
  EXPECT_TRUE(InkBox(form->Handle(), TRect(12, 12, 68, 48)).IsEmpty()) << "the disabled glyph is light";
}

TEST_F(KXButtonGlyphTest, DisabledPictureGlyphsAreGreyedAndIconsAreNot) {
  auto red = RedSquare(16);
  TPNGImage png;
  // The PNG is made from the same red bitmap, so a difference between the two can only come from
  // the kind of graphic.
  png.Assign(red.get());
  TIcon icon;
  icon.SetHandle(RedIcon(16));
  struct Case {
    const char* what;
    TGraphic* graphic;
    bool enabled;
    bool red;
  };
  const Case cases[] = {
      {"enabled PNG", &png, true, true},
      {"disabled PNG: grey", &png, false, false},
      {"enabled bitmap", red.get(), true, true},
      {"disabled bitmap: grey", red.get(), false, false},
      {"enabled icon", &icon, true, true},
      {"disabled icon: unchanged", &icon, false, true},
  };
  for (const Case& c : cases) {
    TForm* form = MakeForm(100, 100, 120, 60);
    TKXButton* b = AddButton(form, 0, 0, 80, 40, u"");
    TPicture picture;
    picture.SetGraphic(c.graphic);
    b->SetGlyph(&picture);
    b->SetEnabled(c.enabled);
    form->Show();
    Pump();
    // The glyph's middle (the 16 x 16 glyph alone is centred).
    const DWORD p = vcltest::Pixel(form->Handle(), 40, 20);
    EXPECT_EQ(IsRed(p), c.red) << c.what << std::hex << " " << p;
    // "Not red" alone would also hold if the glyph were not drawn at all; the grey test rules that
    // out, since a light button face is above its limit.
    if (!c.red) {
      EXPECT_TRUE(IsGrey(p)) << c.what << std::hex << " " << p;
    }
    form->Hide();
  }
}

}  // namespace
