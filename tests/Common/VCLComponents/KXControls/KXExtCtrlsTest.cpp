// The hyperlink label and the skin image on the headless display: word
// wrap, link colours that follow the mouse, the trail text's own click,
// where a skin image draws its state and how fill modes change that.
#include "Common/VCLComponents/KXControls/KXExtCtrls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Common/VCLComponents/KXControls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

class KXExtCtrlsTest : public ControlsTest {
protected:
  // The form is passed as owner as well as parent, so it frees the label and callers must not
  // delete the returned pointer. Black text has equal red and blue, which TintOf counts as
  // neither, so a tint found later comes from link colours.
  TKXLabel* AddLabel(TForm* form, const UnicodeString& text, int x, int y, int w, int h) {
    auto* l = new TKXLabel(form);
    l->SetParent(form);
    // Has to be off before the bounds and caption are set, or the label could resize itself to its
    // text and the pixel areas in the tests would no longer match.
    l->SetAutoSize(false);
    l->SetBounds(x, y, w, h);
    l->SetTransparent(true);
    l->Font()->SetColor(clBlack);
    l->SetCaption(text);
    return l;
  }
};

// Pixels of a rectangle whose blue or red channel clearly leads.
struct TTint {
  int blue = 0, red = 0;
};
// The right and bottom edges are exclusive. A lead of more than 60 leaves out greys and faint
// glyph edges: link blue 153 at half coverage on white gives b = 204, r = 127 and counts, while at
// quarter coverage the lead is only about 38 and does not.
TTint TintOf(HWND w, const TRect& area) {
  TTint t;
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x) {
      // Pixels hold red in bits 16 to 23 and blue in the low byte, the reverse of a TColor.
      const DWORD p = vcltest::Pixel(w, x, y);
      const int r = (p >> 16) & 255, b = p & 255;
      if (b > r + 60) ++t.blue;
      if (r > b + 60) ++t.red;
    }
  return t;
}

TEST_F(KXExtCtrlsTest, ClassesAreRegisteredWithTheirProperties) {
  EXPECT_EQ(FindClass(u"TKXLabel"), TKXLabel::StaticClass());
  EXPECT_EQ(FindClass(u"TKXSkinImage"), TKXSkinImage::StaticClass());
  for (const char16_t* name : {u"HyperLink", u"IsHyperLink", u"UnderLineType", u"ActiveFontColor",
                               u"InactiveFontColor", u"TrailLabel", u"TrailSpacing", u"OnTrailLabelClick",
                               u"WordWrap", u"Transparent", u"AutoSize", u"Layout"})
    EXPECT_NE(GetPropInfo(TKXLabel::StaticClass(), name), nullptr) << UTF8Encode(name);
  for (const char16_t* name : {u"SkinName", u"Center", u"Stretch", u"Proportional", u"Transparent", u"OnClick"})
    EXPECT_NE(GetPropInfo(TKXSkinImage::StaticClass(), name), nullptr) << UTF8Encode(name);
  TKXLabel label(nullptr);
  EXPECT_FALSE(label.ShowAccelChar());
  // TColor is 0x00BBGGRR, so 0x0000CC is a red of 204 and 0x990000 below is a blue of 153.
  EXPECT_EQ(label.ActiveFontColor(), 0x0000CC);
  EXPECT_EQ(label.InactiveFontColor(), 0x990000);
}

TEST_F(KXExtCtrlsTest, WordWrappedTextBreaksInsideTheLabel) {
  TForm* form = MakeForm(50, 50, 400, 200);
  AddLabel(form,
           u"Every line of this message breaks between its words so that it stays inside the width of "
           u"the label, however long the message is.",
           20, 20, 150, 150)
      ->SetWordWrap(true);
  form->Show();
  Pump();
  // Searches the whole form, not just the label, so text that spills past the label widens the box
  // and fails the limits below.
  const TRect ink = InkBox(form->Handle(), TRect(0, 0, 400, 200));
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_GE(ink.Left, 20);
  EXPECT_LE(ink.Right, 20 + 150);
  EXPECT_GT(ink.Height(), 3 * 10) << "several lines";
  EXPECT_LE(ink.Bottom, 20 + 150);
}

TEST_F(KXExtCtrlsTest, HyperlinkColoursFollowTheMouseAndTheTrailTextHasItsOwnClick) {
  TForm* form = MakeForm(50, 50, 400, 100);
  TKXLabel* link = AddLabel(form, u"Open the folder", 20, 20, 300, 30);
  link->SetIsHyperLink(true);
  link->SetTrailLabel(u"More");
  std::vector<std::string> events;
  link->OnClick = [&](TObject*) { events.push_back("click"); };
  link->OnTrailLabelClick = [&](TObject*) { events.push_back("trail"); };
  form->Show();
  Pump();
  HWND w = form->Handle();
  // The label's own box in form coordinates: 20 + 300 = 320 and 20 + 30 = 50.
  const TRect area(20, 20, 320, 50);
  TTint before = TintOf(w, area);
  EXPECT_GT(before.blue, 20) << "inactive links are dark blue";
  EXPECT_EQ(before.red, 0);
  EXPECT_EQ(link->Cursor(), crHandPoint);

  // Mouse positions are on the screen, so the form's origin of 50 is added; this point is (30, 30)
  // in the form, near the label's left end.
  vcltest::MouseMove(50 + 30, 50 + 30);  // over the main text
  Pump();
  TTint hot = TintOf(w, area);
  EXPECT_TRUE(link->Hover());
  EXPECT_FALSE(link->TrailHover());
  EXPECT_GT(hot.red, 20) << "the main text turns to the active colour";
  EXPECT_GT(hot.blue, 0) << "the trail text stays inactive while the mouse is not on it";

  vcltest::LeftDown();
  vcltest::LeftUp();
  Pump();
  // Moves the test clock on so that the next press is not paired with the previous one as a double
  // click.
  clock.Advance(2000);
  // 318 lies two pixels inside the label's right edge at 320.
  vcltest::MouseMove(50 + 318, 50 + 30);  // over the trail text at the right end
  Pump();
  EXPECT_TRUE(link->TrailHover());
  vcltest::LeftDown();
  vcltest::LeftUp();
  Pump();
  // Comparing the full list also shows that the trail click did not raise OnClick as well.
  EXPECT_EQ(events, (std::vector<std::string>{"click", "trail"}));

  // Without a trail handler a click on the trail text is a plain click.
  link->OnTrailLabelClick = nullptr;
  clock.Advance(2000);  // not a double click
  vcltest::LeftDown();
  vcltest::LeftUp();
  Pump();
  // The last entry was "trail", so finding "click" here proves that a new event arrived.
  EXPECT_EQ(events.back(), "click");

  // Outside the form, which starts at (50, 50), so both hover flags have to clear.
  vcltest::MouseMove(10, 10);
  Pump();
  EXPECT_FALSE(link->Hover());
  EXPECT_FALSE(link->TrailHover());
}

TEST_F(KXExtCtrlsTest, DisabledLinkKeepsItsFontAndIsEmbossed) {
  // A button-face background is needed here: on a white form the highlight count could be met by
  // the background alone.
  TForm* form = MakeForm(50, 50, 400, 100, clBtnFace);
  TKXLabel* link = AddLabel(form, u"Not now", 20, 20, 300, 30);
  link->SetIsHyperLink(true);
  link->SetEnabled(false);
  form->Show();
  Pump();
  HWND w = form->Handle();
  const TTint t = TintOf(w, TRect(20, 20, 320, 50));
  EXPECT_EQ(t.blue + t.red, 0) << "no link colour";
  int highlight = 0, shadow = 0;
  const DWORD hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow);
  // Passing blue first swaps a TColor into the pixel order, for example 0x0000CC becomes 0xCC0000,
  // so the loop can compare exactly.
  const DWORD hiRgb = RGB(GetBValue(hi), GetGValue(hi), GetRValue(hi));
  const DWORD shRgb = RGB(GetBValue(sh), GetGValue(sh), GetRValue(sh));
  for (int y = 20; y < 50; ++y)
    for (int x = 20; x < 320; ++x) {
      const DWORD p = vcltest::Pixel(w, x, y);
      if (p == hiRgb) ++highlight;
      if (p == shRgb) ++shadow;
    }
  EXPECT_GT(highlight, 0);
  EXPECT_GT(shadow, 0);
}

TEST_F(KXExtCtrlsTest, SkinImageDrawRectangles) {
  TKXSkinImage image(nullptr);
  struct Case {
    const char* what;
    int cw, ch, w, h;
    bool center, stretch, proportional;
    TRect expected;
  };
  // cw and ch size the control, w and h the image. Proportional fitting uses the smaller ratio:
  // 400x100 in 200x200 scales by 0.5 to 200x50, and centring puts its top at (200 - 50) / 2 = 75.
  // Without stretch it only shrinks; with stretch 50x20 grows by 4 to 200x80. An oversized image
  // that is not fitted gets negative offsets, (100 - 300) / 2 = -100.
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
  // One image serves all cases, so each pass sets the bounds and all three flags to keep the
  // previous case from leaking in.
  for (const Case& c : cases) {
    image.SetBounds(0, 0, c.cw, c.ch);
    image.SetCenter(c.center);
    image.SetStretch(c.stretch);
    image.SetProportional(c.proportional);
    EXPECT_EQ(image.CalcDrawRect(c.w, c.h), c.expected) << c.what;
  }
}

TEST_F(KXExtCtrlsTest, SkinImageDrawsStateZeroOfItsPart) {
  TForm* form = MakeForm(50, 50, 200, 100);
  auto* image = new TKXSkinImage(form);
  image->SetParent(form);
  image->SetBounds(10, 10, 42, 42);
  image->SetSkinName(u"imgError");
  // Asserted because the pixel checks below mean nothing without a part.
  ASSERT_NE(image->SkinPart(), nullptr);
  auto* missing = new TKXSkinImage(form);
  missing->SetParent(form);
  missing->SetBounds(100, 10, 42, 42);
  missing->SetSkinName(u"NoSuchItem");
  EXPECT_EQ(missing->SkinPart(), nullptr);
  form->Show();
  Pump();
  HWND w = form->Handle();
  // The error disc (tools/gen_skin.cpp): red left of the white cross, white
  // at the crossing, the form round the disc.
  EXPECT_TRUE(Near(vcltest::Pixel(w, 10 + 5, 10 + 21), 0xD9534F)) << std::hex << vcltest::Pixel(w, 15, 31);
  EXPECT_TRUE(Near(vcltest::Pixel(w, 10 + 21, 10 + 21), 0xFFFFFF));
  // The corner is compared exactly, since the plain form must show through there untouched.
  EXPECT_EQ(vcltest::Pixel(w, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(vcltest::Pixel(w, 100 + 21, 10 + 21), 0xFFFFFFu) << "no part: nothing drawn";
}

TEST_F(KXExtCtrlsTest, FillModesOfThePartSetThePlacement) {
  testsupport::TTempFolder folder("lumivo-skinimage");
  std::filesystem::copy_file(UTF8Encode(DefaultSkinFolder() + u"/MsgIcons.png"), folder.Sub("Icons.png"));
  // The three parts use the same 42x42 state and differ only in FillMode, so any change in
  // placement comes from the mode.
  testsupport::WriteBytes(folder.Sub("Controls.xml"), R"(<Skin>
  <Graphic Name="Icons.png"/>
  <Item name="Centered"><Part FillMode="center"><State Left="0" Top="0" Width="42" Height="42"/></Part></Item>
  <Item name="Stretched"><Part FillMode="stretch"><State Left="0" Top="0" Width="42" Height="42"/></Part></Item>
  <Item name="Tiled"><Part FillMode="tile"><State Left="0" Top="0" Width="42" Height="42"/></Part></Item>
</Skin>)");
  // SkinEngine is shared beyond this test, so the last line has to put the default folder back; an
  // ASSERT that returns early would skip it.
  SkinEngine->SetSkinPath(folder.WPath());
  TKXSkinImage image(nullptr);
  image.SetBounds(0, 0, 100, 80);

  // Both flags start opposite to what the centred part asks for, so the checks show that
  // SetSkinName changed them. The offsets are (100 - 42) / 2 = 29 and (80 - 42) / 2 = 19.
  image.SetCenter(false);
  image.SetStretch(true);
  image.SetSkinName(u"Centered");
  EXPECT_TRUE(image.Center());
  EXPECT_FALSE(image.Stretch());
  EXPECT_EQ(image.CalcDrawRect(42, 42), TRect(29, 19, 71, 61));

  image.SetSkinName(u"Stretched");
  EXPECT_TRUE(image.Stretch());
  EXPECT_EQ(image.CalcDrawRect(42, 42), TRect(0, 0, 100, 80));
  EXPECT_FALSE(image.Transparent()) << "a stretched opaque part covers the control";

  // Cleared first, as a leftover stretch would give the same full rectangle and hide whether
  // tiling produced it.
  image.SetStretch(false);
  image.SetSkinName(u"Tiled");
  EXPECT_EQ(image.CalcDrawRect(42, 42), TRect(0, 0, 100, 80)) << "a tiled part fills the control";
  EXPECT_TRUE(image.Transparent());
  SkinEngine->SetSkinPath(DefaultSkinFolder());
}

}  // namespace
