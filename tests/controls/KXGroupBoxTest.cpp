// The skinned group box on the headless display with the default skin: where
// the caption, the frame and the client area go, the frame left out under
// the caption, the classic frame without a skin part, transparency from the
// skin, and the caption's accelerator.
#include "controls/KXGroupBox.h"

#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "platform/rtl/TypInfo.h"

using namespace controlstest;

namespace {

// Checks TKXGroupBox by comparing its rectangles with freshly measured text and by reading pixels
// of the form around it. AddBox places a 200 by 100 box at (10, 10), so a form pixel is the box's
// own coordinate plus 10 unless a test moves the box. Text heights are measured from the box's
// font at run time, which keeps the expected positions independent of the font in use. Tests that
// read pixels show the form and pump first.
constexpr DWORD kFrame = 0xBFC7D2;  // the default skin's frame line (tools/gen_skin_toggles.cpp)

class KXGroupBoxTest : public ControlsTest {
protected:
  TKXGroupBox* AddBox(TForm* form, const UnicodeString& caption) {
    auto* box = new TKXGroupBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 200, 100);
    box->SetCaption(caption);
    return box;
  }
  // The height of one text line, measured on a digit, so it is available even when the caption is
  // empty.
  static int DigitHeight(TFont* font) {
    return CalcTextRectOnScreen(font, u"0", TRect(0, 0, 0, 0), DT_SINGLELINE).Height();
  }
};

TEST_F(KXGroupBoxTest, PublishedDefaultsAndTheSkinPart) {
  EXPECT_EQ(FindClass(u"TKXGroupBox"), TKXGroupBox::StaticClass());
  for (const char16_t* name : {u"SkinName", u"Transparent", u"Caption", u"Align", u"Enabled"})
    EXPECT_NE(GetPropInfo(TKXGroupBox::StaticClass(), name), nullptr) << UTF8Encode(name);
  // Has neither owner nor parent, so size, style and transparency are what the constructor and the
  // default skin give it.
  TKXGroupBox box(nullptr);
  EXPECT_EQ(box.SkinName(), u"GroupBox");
  EXPECT_NE(box.SkinPart(), nullptr);
  EXPECT_EQ(box.Width(), 185);
  EXPECT_EQ(box.Height(), 105);
  EXPECT_TRUE(box.ControlStyle().Contains(csAcceptsControls));
  EXPECT_TRUE(box.Transparent()) << "the skin's part is alpha-transparent";
}

TEST_F(KXGroupBoxTest, CaptionSitsOnTheFrameWhichIsLeftOutUnderIt) {
  TForm* form = MakeForm(100, 100, 300, 260);
  TKXGroupBox* titled = AddBox(form, u"&Quality");
  TKXGroupBox* plain = AddBox(form, u"");
  // Moved below the first box, which ends at 110, so the two frames do not touch.
  plain->SetTop(140);
  form->Show();
  Pump();
  HWND w = form->Handle();

  const TRect caption = titled->CaptionRect();
  // Measured without the ampersand, which marks the accelerator and takes no width in the caption.
  const TRect measured = CalcTextRectOnScreen(titled->Font(), u"Quality", TRect(0, 0, 0, 0), DT_SINGLELINE);
  EXPECT_EQ(caption, Bounds(8, 0, measured.Width(), measured.Height()));
  EXPECT_EQ(titled->FrameRect(), TRect(0, caption.Height() / 2, 200, 100));
  // The frame's top edge runs through the middle of the caption; the 10 turns it into a form
  // coordinate.
  const int line = 10 + caption.Height() / 2;
  // x counts from the box and y from the form. Near allows a small colour difference.
  auto frameAt = [&](int x, int y) { return Near(vcltest::Pixel(w, 10 + x, y), kFrame, 10); };
  EXPECT_TRUE(frameAt(4, line)) << "the frame's top edge before the caption";
  // The gap is two pixels wider than the caption at each end. The caption starts at 8, so 6 and 7
  // are bare, and Right is the first pixel after the text.
  for (int x : {6, 7, static_cast<int>(caption.Right), static_cast<int>(caption.Right) + 1})
    EXPECT_FALSE(frameAt(x, line)) << "left out round the caption at " << x;
  EXPECT_TRUE(frameAt(caption.Right + 3, line)) << "after the caption";
  EXPECT_FALSE(InkBox(w, TRect(10 + 8, 10, 10 + caption.Right, 10 + caption.Bottom)).IsEmpty()) << "the text";

  EXPECT_TRUE(plain->CaptionRect().IsEmpty());
  EXPECT_EQ(plain->FrameRect().Top, 0);
  // 6 and 7 were in the gap of the titled box. Without a caption they belong to the line, which
  // now lies at the very top.
  for (int x : {6, 7, 30, 50}) EXPECT_TRUE(frameAt(x, 140)) << "uninterrupted at the top, at " << x;
}

TEST_F(KXGroupBoxTest, ChildrenGetTheAreaBelowTheCaption) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXGroupBox* box = AddBox(form, u"Caption");
  auto* child = new TCustomControl(form);
  child->SetParent(box);
  child->SetAlign(alClient);
  const int digit = DigitHeight(box->Font());
  // The child fills the box less 2 pixels at the sides and bottom; its top lies one text line plus
  // 2 down.
  EXPECT_EQ(child->BoundsRect(), TRect(2, digit + 2, 198, 98)) << "Ctl3D: two pixels in";
  box->SetCtl3D(false);
  // Lays the child out again before its bounds are compared: the flat frame takes 1 pixel where
  // the 3D one took 2.
  box->Realign();
  EXPECT_EQ(child->BoundsRect(), TRect(1, digit + 1, 199, 99));
}

TEST_F(KXGroupBoxTest, WithoutASkinPartTheClassicFrame) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXGroupBox* box = AddBox(form, u"");
  box->SetSkinName(u"NoSuchItem");
  form->Show();
  Pump();
  ASSERT_EQ(box->SkinPart(), nullptr);
  HWND w = form->Handle();
  // Unlike the skinned frame, the classic one stays half a text line down even when the caption is
  // empty.
  const int top = 10 + DigitHeight(box->Font()) / 2;
  const DWORD shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
  // A COLORREF has red in its low byte and Pixel returns it in the high one, so the outer bytes
  // are swapped.
  auto rgb = [](COLORREF c) { return static_cast<DWORD>(((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255)); };
  EXPECT_EQ(vcltest::Pixel(w, 60, top), rgb(shadow)) << "the etched line";
  EXPECT_EQ(vcltest::Pixel(w, 60, top + 1), rgb(light));
  // Without Ctl3D the pair of dark and light lines gives way to a single line at the same height.
  box->SetCtl3D(false);
  Pump();
  EXPECT_EQ(vcltest::Pixel(w, 60, top), rgb(ColorToRGB(clWindowFrame)));
}

TEST_F(KXGroupBoxTest, ATransparentPartMakesTheBoxTransparentOnEverySkinLoad) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXGroupBox* box = AddBox(form, u"");
  // Turned off first so that the broadcast has something to change; csOpaque is the other side of
  // the same setting.
  box->SetTransparent(false);
  EXPECT_FALSE(box->Transparent());
  EXPECT_TRUE(box->ControlStyle().Contains(csOpaque));
  // The skin's alpha part overrides the false set by hand, so a caller who wants an opaque box has
  // to set it again after this.
  BroadcastSkinChanged(box);
  EXPECT_TRUE(box->Transparent());
  EXPECT_FALSE(box->ControlStyle().Contains(csOpaque));
}

TEST_F(KXGroupBoxTest, TheAcceleratorFocusesTheFirstChild) {
  TForm* form = MakeForm(100, 100, 300, 200);
  TKXGroupBox* box = AddBox(form, u"&Quality");
  // A plain control made a tab stop, so that it can take the focus.
  struct TFocusable : TCustomControl {
    explicit TFocusable(TComponent* o) : TCustomControl(o) { SetTabStop(true); }
  };
  auto* first = new TFocusable(form);
  first->SetParent(box);
  first->SetBounds(10, 20, 40, 20);
  auto* second = new TFocusable(form);
  second->SetParent(box);
  second->SetBounds(10, 50, 40, 20);
  auto* outside = new TFocusable(form);
  outside->SetParent(form);
  outside->SetBounds(220, 20, 40, 20);
  form->Show();
  // Starts the focus outside the box, so finding it on first shows that the accelerator moved it
  // there.
  form->FocusControl(outside);
  Pump();
  // Q arrives while Alt is down, which makes it the caption's accelerator instead of ordinary
  // typing.
  vcltest::KeyDown(VK_MENU);
  vcltest::Key('Q', u"q");
  vcltest::KeyUp(VK_MENU);
  Pump();
  EXPECT_TRUE(first->Focused());
}

}  // namespace
