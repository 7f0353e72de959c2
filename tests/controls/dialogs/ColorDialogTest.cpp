// The colour dialog on the headless display: the colour conversions, the
// custom colours read from their lines, and scripted runs of the modal
// dialog (pointing in the field and on the slider, typing into the entries,
// picking a custom colour, OK and Cancel).
#include "controls/dialogs/ColorDialog.h"

#include <gtest/gtest.h>

#include <functional>

#include "controls/dialogs/ColorDialogForm.h"
#include "controls/ControlsTestSupport.h"
#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "core/MultiLang.h"

using namespace controlstest;

namespace {

TEST(ColorConversions, RgbAndHsvBothWays) {
  struct {
    TColor rgb;
    int hue, saturation, value;
  } cases[] = {
      {static_cast<TColor>(RGB(255, 0, 0)), 0, 255, 255},     {static_cast<TColor>(RGB(0, 255, 0)), 120, 255, 255},
      {static_cast<TColor>(RGB(0, 0, 255)), 240, 255, 255},   {static_cast<TColor>(RGB(255, 255, 0)), 60, 255, 255},
      {static_cast<TColor>(RGB(0, 0, 0)), 0, 0, 0},           {static_cast<TColor>(RGB(255, 255, 255)), 0, 0, 255},
      {static_cast<TColor>(RGB(128, 128, 128)), 0, 0, 128},   {static_cast<TColor>(RGB(255, 0, 255)), 300, 255, 255},
      {static_cast<TColor>(RGB(51, 102, 153)), 210, 170, 153},
  };
  for (const auto& c : cases) {
    const THsv hsv = RgbToHsv(c.rgb);
    EXPECT_EQ(hsv.Hue, c.hue) << std::hex << c.rgb;
    EXPECT_EQ(hsv.Saturation, c.saturation) << std::hex << c.rgb;
    EXPECT_EQ(hsv.Value, c.value) << std::hex << c.rgb;
    EXPECT_EQ(HsvToRgb(hsv), c.rgb) << "back again";
  }
}

TEST(ColorConversions, CustomColorsFromTheirLines) {
  TStringList lines;
  lines.Add(u"ColorA=00FF8040");
  lines.Add(u"ColorC=123");
  lines.Add(u"ColorD=not hex");
  lines.Add(u"ColorP=00000000");
  lines.Add(u"ColorQ=00112233");
  const std::vector<TColor> colors = ReadCustomColors(&lines);
  ASSERT_EQ(colors.size(), 16u);
  EXPECT_EQ(colors[0], static_cast<TColor>(0xFF8040));
  EXPECT_EQ(colors[1], clWhite) << "missing";
  EXPECT_EQ(colors[2], static_cast<TColor>(0x123));
  EXPECT_EQ(colors[3], clWhite) << "unreadable";
  EXPECT_EQ(colors[15], clBlack);
}

class ColorDialogTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    LoadLanguages(BinFolder() + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
  }
  void TearDown() override {
    Application->OnModalBegin = nullptr;
    ControlsTest::TearDown();
  }
  // Runs the dialog with `script` acting on its form from inside the modal
  // loop (the start of the loop posts it to a helper window).
  bool Run(TColorDialog& dialog, const std::function<void(TColorDialogForm*)>& script) {
    bool ran = false;
    HWND helper = AllocateHWnd([&](TMessage& m) {
      if (m.Msg != WM_USER + 1 || ran) return;
      ran = true;
      TColorDialogForm* form = dialog.Form();
      ASSERT_NE(form, nullptr);
      Pump();
      script(form);
    });
    Application->OnModalBegin = [helper](TObject*) { PostMessage(helper, WM_USER + 1, 0, 0); };
    const bool ok = dialog.Execute();
    Application->OnModalBegin = nullptr;
    DeallocateHWnd(helper);
    EXPECT_TRUE(ran);
    return ok;
  }
  // A left click at a point of a control of the dialog.
  void ClickOn(TControl* control, int x, int y) {
    const TPoint at = control->ClientToScreen(TPoint(x, y));
    vcltest::MouseMove(at.X, at.Y);
    vcltest::LeftDown();
    vcltest::LeftUp();
    Pump();
    clock.Advance(1000);
  }
  void TypeInto(TKXEdit* edit, const UnicodeString& text) {
    edit->SetFocus();
    edit->SelectAll();
    for (char16_t ch : text) vcltest::Key(0, UnicodeString(1, ch));
    Pump();
  }
};

TEST_F(ColorDialogTest, OkKeepsWhatWasPickedAndCancelKeepsTheOldColour) {
  TColorDialog dialog(nullptr);
  dialog.SetColor(clRed);
  EXPECT_TRUE(Run(dialog, [&](TColorDialogForm* f) {
    EXPECT_EQ(f->edtRed->Text(), u"255");
    EXPECT_EQ(f->edtHex->Text(), u"#FF0000");
    TypeInto(f->edtHex, u"#336699");
    EXPECT_EQ(f->SelectedColor(), static_cast<TColor>(RGB(0x33, 0x66, 0x99)));
    EXPECT_EQ(f->edtGreen->Text(), u"102") << "the other entries follow";
    EXPECT_EQ(f->shpNew->Brush()->Color(), static_cast<TColor>(RGB(0x33, 0x66, 0x99)));
    EXPECT_EQ(f->shpOld->Brush()->Color(), static_cast<TColor>(RGB(255, 0, 0)));
    ClickOn(f->btnOk, 10, 10);
  }));
  EXPECT_EQ(dialog.Color(), static_cast<TColor>(RGB(0x33, 0x66, 0x99)));

  EXPECT_FALSE(Run(dialog, [&](TColorDialogForm* f) {
    TypeInto(f->edtRed, u"0");
    vcltest::Key(VK_ESCAPE);
    Pump();
  }));
  EXPECT_EQ(dialog.Color(), static_cast<TColor>(RGB(0x33, 0x66, 0x99)));
}

TEST_F(ColorDialogTest, FieldSliderEntriesAndCustomColoursStayInStep) {
  TColorDialog dialog(nullptr);
  dialog.SetColor(static_cast<TColor>(RGB(0, 0, 255)));
  dialog.CustomColors()->Add(u"ColorB=0000FF00");  // green, in the second swatch
  EXPECT_TRUE(Run(dialog, [&](TColorDialogForm* f) {
    // The top-left corner of the field is hue 0 at full saturation: red,
    // at the slider's value (full, from the blue it opened with).
    ClickOn(f->Field, 0, 0);
    EXPECT_EQ(f->SelectedColor(), static_cast<TColor>(RGB(255, 0, 0)));
    EXPECT_EQ(f->edtRed->Text(), u"255");
    // Halfway down the 160-pixel slider (79 of 159): about half the value, the hue kept.
    ASSERT_EQ(f->ValueBar->ClientHeight(), 160);
    ClickOn(f->ValueBar, 4, 79);
    EXPECT_EQ(f->ValueBar->Value(), 129);
    EXPECT_EQ(f->SelectedColor(), static_cast<TColor>(RGB(129, 0, 0)));
    // Down to black and back up: still red.
    ClickOn(f->ValueBar, 4, f->ValueBar->ClientHeight() - 1);
    ClickOn(f->ValueBar, 4, 0);
    EXPECT_EQ(f->SelectedColor(), static_cast<TColor>(RGB(255, 0, 0)));
    // Entries out of range are clipped; the hexadecimal entry ignores a half-typed value.
    TypeInto(f->edtGreen, u"999");
    EXPECT_EQ(f->SelectedColor(), static_cast<TColor>(RGB(255, 255, 0)));
    TypeInto(f->edtHex, u"#12");
    EXPECT_EQ(f->SelectedColor(), static_cast<TColor>(RGB(255, 255, 0)));
    ASSERT_EQ(f->Customs.size(), 16u);
    ClickOn(f->Customs[1], 5, 5);
    EXPECT_EQ(f->SelectedColor(), static_cast<TColor>(RGB(0, 255, 0)));
    EXPECT_EQ(f->edtHex->Text(), u"#00FF00");
    vcltest::Key(VK_RETURN);
    Pump();
  }));
  EXPECT_EQ(dialog.Color(), static_cast<TColor>(RGB(0, 255, 0)));
}

}  // namespace
