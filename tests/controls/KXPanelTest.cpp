// The skinned panel on the headless display with the default skin: its
// defaults, the skin part drawn over the parent's background, and the plain
// look without a part.
#include "controls/KXPanel.h"

#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

class KXPanelTest : public ControlsTest {};

TEST_F(KXPanelTest, DefaultsFollowTheSkinsPanel) {
  EXPECT_EQ(FindClass(u"TKXPanel"), TKXPanel::StaticClass());
  for (const char16_t* name : {u"SkinName", u"Transparent", u"DoubleBuffered", u"TabStop", u"Caption", u"Align"})
    EXPECT_NE(GetPropInfo(TKXPanel::StaticClass(), name), nullptr) << UTF8Encode(name);
  TKXPanel panel(nullptr);
  EXPECT_EQ(panel.SkinName(), u"Panel");
  ASSERT_NE(panel.SkinPart(), nullptr);
  EXPECT_EQ(panel.Width(), 185);
  EXPECT_EQ(panel.Height(), 41);
  EXPECT_FALSE(panel.TabStop());
  EXPECT_TRUE(panel.ControlStyle().Contains(csAcceptsControls));
  // The skin's panel is alpha-transparent: the parent shows round its
  // corners, from a buffer.
  EXPECT_TRUE(panel.Transparent());
  EXPECT_TRUE(panel.DoubleBuffered());
  EXPECT_FALSE(panel.ControlStyle().Contains(csOpaque));
}

TEST_F(KXPanelTest, PartIsDrawnOverTheParentAndWithoutOneThePanelsColour) {
  // Panel.png (tools/gen_skin.cpp): the window colour inside a hairline border.
  constexpr DWORD kInside = 0xFBFBFC, kBorder = 0xD5DBE3, kFormRed = 0xFF0000;
  TForm* form = MakeForm(100, 100, 240, 140, clRed);
  auto* panel = new TKXPanel(form);
  panel->SetParent(form);
  panel->SetBounds(20, 20, 200, 100);
  form->Show();
  Pump();
  HWND w = form->Handle();
  EXPECT_TRUE(Near(vcltest::Pixel(w, 120, 70), kInside)) << std::hex << vcltest::Pixel(w, 120, 70);
  EXPECT_TRUE(Near(vcltest::Pixel(w, 20, 70), kBorder)) << std::hex << vcltest::Pixel(w, 20, 70);
  EXPECT_EQ(vcltest::Pixel(w, 20, 20), kFormRed) << "the rounded corner shows the form";

  // A name the skin lacks: no part, an opaque panel in its own colour.
  panel->SetSkinName(u"NoSuchPanel");
  panel->SetColor(clLime);
  Pump();
  EXPECT_EQ(panel->SkinPart(), nullptr);
  panel->SetTransparent(false);
  Pump();
  EXPECT_EQ(vcltest::Pixel(w, 120, 70), 0x00FF00u);
  EXPECT_EQ(vcltest::Pixel(w, 20, 20), 0x00FF00u);

  panel->SetSkinName(u"Panel");
  Pump();
  EXPECT_TRUE(Near(vcltest::Pixel(w, 120, 70), kInside)) << "the part is looked up again";
}

}  // namespace
