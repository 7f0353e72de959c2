// The colour combo box and its panel on the headless display: picking from
// the grid, opening and closing, where the panel drops near the work area's
// edges, which styles enable the combo, the list's names, the swatch it
// draws, and More Color with the colour dialog answered OK and Cancel.
#include "controls/ColorBoxEx.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/dialogs/ColorDialogForm.h"
#include "controls/ControlsTestSupport.h"
#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "core/MultiLang.h"

using namespace controlstest;

namespace {

// Fixture for the combo's tests. It selects ENU because they compare English hints, captions and
// colour names. The handlers append to log in the order they fire, so one string comparison checks
// which events came, with what colour and in what order.
class ColorBoxExTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    LoadLanguages(BinFolder() + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
  }
  void TearDown() override {
    // The handler set by AnswerDialog captures the fixture, so it must not stay on the Application
    // after the test.
    Application->OnModalBegin = nullptr;
    ControlsTest::TearDown();
  }
  // A combo box at (x, y) of a 600 x 400 form at (0, 0), shown.
  TKXColorComboxEx* MakeCombo(int x = 20, int y = 20) {
    form = MakeForm(0, 0, 600, 400);
    auto* combo = new TKXColorComboxEx(form);
    combo->SetParent(form);
    combo->SetBounds(x, y, 120, 22);
    combo->OnChange = [this, combo](TObject*) { log += "change:" + std::to_string(combo->Selected()) + " "; };
    combo->OnSelect = [this](TObject*) { log += "select "; };
    form->Show();
    Pump();
    return combo;
  }
  // Clicks at a screen position and handles the queued messages before returning, so callers can
  // check the outcome at once. The test clock then moves on a second, which keeps two clicks on
  // the same spot from counting as a double click.
  void ClickAt(int x, int y) {
    vcltest::MouseMove(x, y);
    vcltest::LeftDown();
    vcltest::LeftUp();
    Pump();
    clock.Advance(1000);
  }
  void ClickOn(TControl* control, int x, int y) {
    const TPoint at = control->ClientToScreen(TPoint(x, y));
    ClickAt(at.X, at.Y);
  }
  TForm* form = nullptr;
  std::string log;
};

TEST_F(ColorBoxExTest, AGridPickIsSelectedAndReported) {
  TKXColorComboxEx* combo = MakeCombo();
  EXPECT_EQ(combo->Panel(), nullptr) << "made on the first drop";
  ClickOn(combo, 10, 10);
  ASSERT_NE(combo->Panel(), nullptr);
  ASSERT_TRUE(combo->PanelShowing());
  TColorPanelForm* panel = combo->Panel();
  EXPECT_EQ(panel->Width(), 125);
  EXPECT_EQ(panel->Height(), 105);
  EXPECT_EQ(panel->Left(), 20);
  // The form sits at (0, 0), so its coordinates are screen coordinates too: the combo's top at 20,
  // its height of 22 and a gap of one pixel give 43.
  EXPECT_EQ(panel->Top(), 20 + 22 + 1);
  // Row 2, column 1 of the grid: Orange.
  EXPECT_EQ(panel->GridShape(9)->Hint(), u"Orange");
  ClickOn(panel->GridShape(9), 5, 5);
  EXPECT_EQ(combo->Selected(), static_cast<TColor>(RGB(255, 102, 0)));
  // RGB keeps red in the lowest byte, so this colour is 255 + 102 * 256 = 26367 and the log reads
  // "change:26367 select ". The change must come before the select, and each just once.
  EXPECT_EQ(log, "change:" + std::to_string(RGB(255, 102, 0)) + " select ");
  EXPECT_FALSE(combo->PanelShowing());
  EXPECT_FALSE(panel->IsCustom());
}

TEST_F(ColorBoxExTest, TheComboClosesItsPanelAndAClickElsewhereHidesIt) {
  TKXColorComboxEx* combo = MakeCombo();
  ClickOn(combo, 10, 10);
  ASSERT_TRUE(combo->PanelShowing());
  ClickOn(combo, 10, 10);
  EXPECT_FALSE(combo->PanelShowing()) << "a click on the combo closes an open panel";
  ClickOn(combo, 10, 10);
  ASSERT_TRUE(combo->PanelShowing());
  ClickOn(form, 400, 300);
  EXPECT_FALSE(combo->PanelShowing()) << "the panel loses the activation and hides";
  // Opening and closing without a pick must report nothing, whichever way the panel was closed.
  EXPECT_EQ(log, "");
  // The drop-down key opens the panel, never the list.
  combo->SetFocus();
  vcltest::Key(VK_F4);
  Pump();
  EXPECT_TRUE(combo->PanelShowing());
  EXPECT_FALSE(combo->DroppedDown());
}

TEST_F(ColorBoxExTest, ThePanelStaysInsideTheWorkArea) {
  // A 1000 x 700 screen whose task bar takes the bottom 40 pixels.
  vcltest::SetMonitor(RECT{0, 0, 1000, 700}, RECT{0, 0, 1000, 660});
  // x and y place the combo, left and top are where the panel must land. At x 950 a panel 125 wide
  // would reach 1075, so it goes to 1000 - 125 - 5 = 870. At y 600 it would run from 623 to 728,
  // so it goes to 660 - 105 - 5 = 550; the work area's 660 counts here, not the screen's 700.
  struct {
    int x, y;
    int left, top;
  } cases[] = {
      {20, 20, 20, 43},     // room enough: just below the combo
      {950, 20, 870, 43},   // moved left: 125 wide, 5 pixels inside
      {20, 600, 20, 550},   // moved up: 105 high, 5 pixels above the task bar
      {950, 600, 870, 550},  // both
  };
  for (const auto& c : cases) {
    form = MakeForm(0, 0, 1000, 700);
    auto* combo = new TKXColorComboxEx(form);
    combo->SetParent(form);
    combo->SetBounds(c.x, c.y, 40, 22);
    form->Show();
    Pump();
    combo->ShowPanel();
    Pump();
    EXPECT_EQ(combo->Panel()->Left(), c.left) << c.x << "," << c.y;
    EXPECT_EQ(combo->Panel()->Top(), c.top) << c.x << "," << c.y;
    combo->HidePanel();
  }
}

TEST_F(ColorBoxExTest, StylesEnableTheComboAndBuildTheList) {
  TKXColorComboxEx* combo = MakeCombo();
  EXPECT_TRUE(combo->Enabled());
  EXPECT_EQ(combo->Items()->Count(), 50) << "16 standard, 4 extended and 30 system colours, without none and default";
  combo->SetColorStyle(TColorStyle{csCustom});
  EXPECT_FALSE(combo->Enabled()) << "the custom colour alone cannot be offered";
  // This style stays set for the cases below, so whether the combo is enabled there depends on the
  // list style alone.
  combo->SetColorStyle(TColorStyle{csDefault});
  EXPECT_TRUE(combo->Enabled());

  // The custom entry comes first and adds one to the 16 standard colours. None and default fill
  // two lines of the list but do not enable the combo by themselves.
  struct {
    TColorBoxStyle style;
    bool enabled;
    int count;
    const char16_t* first;
  } cases[] = {
      {TColorBoxStyle{cbStandardColors}, true, 16, u"clBlack"},
      {TColorBoxStyle{cbStandardColors, cbPrettyNames}, true, 16, u"Black"},
      {TColorBoxStyle{cbExtendedColors, cbPrettyNames}, true, 4, u"Money Green"},
      {TColorBoxStyle{cbStandardColors, cbCustomColor}, true, 17, u"Custom..."},
      {TColorBoxStyle{cbIncludeNone, cbIncludeDefault}, false, 2, u"clDefault"},
      {TColorBoxStyle{}, false, 0, u""},
  };
  for (const auto& c : cases) {
    // The same combo goes through all the styles, so each count also shows that the former list
    // was replaced and not added to.
    combo->SetListStyle(c.style);
    EXPECT_EQ(combo->Enabled(), c.enabled) << UTF8Encode(c.first);
    EXPECT_EQ(combo->Items()->Count(), c.count) << UTF8Encode(c.first);
    // For the empty style this asks for a name that does not exist and expects an empty string.
    EXPECT_EQ(combo->ColorNames(0), c.first);
    if (c.count > 0) {
      EXPECT_EQ(combo->ItemIndex(), 0) << "an unselected list selects its first item";
    }
  }
  combo->SetListStyle(TColorBoxStyle{cbStandardColors, cbPrettyNames});
  EXPECT_EQ(combo->ColorNames(1), u"Dark Red") << "clMaroon has the grid's name";
  EXPECT_EQ(combo->Colors(1), clMaroon);
}

TEST_F(ColorBoxExTest, ThePanelsLayoutFollowsTheStyle) {
  // The full height of 105 is not the sum of the two partial layouts, 80 + 30 = 110; a change to
  // one height does not simply carry over to the others.
  struct {
    TColorStyle style;
    int height;
    bool grid, button;
  } cases[] = {
      {TColorStyle{csDefault, csCustom}, 105, true, true},
      {TColorStyle{csDefault}, 80, true, false},
      {TColorStyle{csCustom}, 30, false, true},
  };
  for (const auto& c : cases) {
    TColorPanelForm panel(nullptr, c.style);
    EXPECT_EQ(panel.Width(), 125);
    EXPECT_EQ(panel.Height(), c.height);
    // A part the style leaves out is not there at all and its accessor gives null, which is why
    // the button's own checks below run only where one is expected.
    EXPECT_EQ(panel.GridShape(0) != nullptr, c.grid);
    EXPECT_EQ(panel.MoreColorButton() != nullptr, c.button);
    if (c.button) {
      EXPECT_EQ(panel.MoreColorButton()->Caption(), u" More Color...");
      EXPECT_EQ(panel.CustomSwatch()->Left(), 95);
      EXPECT_EQ(panel.CustomSwatch()->Top(), panel.MoreColorButton()->Top());
    }
  }
}

TEST_F(ColorBoxExTest, TheComboShowsTheSelectedColour) {
  TKXColorComboxEx* combo = MakeCombo();
  combo->SetSelected(static_cast<TColor>(RGB(0, 128, 0)));
  combo->Repaint();
  Pump();
  // The pixel is read in the form's coordinates, so the combo's origin of 20 is added to a point
  // 30 to the right and 11 down, half the combo's height. Pure green reads 0x008000 whether red or
  // blue comes first, so byte order plays no part.
  const DWORD inside = vcltest::Pixel(form->Handle(), 20 + 30, 20 + 11);
  EXPECT_TRUE(Near(inside, 0x008000, 12)) << std::hex << inside;
}

// More Color runs the colour dialog from inside the panel; the helper
// window answers it once its modal loop runs.
class ColorBoxMoreColorTest : public ColorBoxExTest {
protected:
  // Prepares the answer to a dialog that is yet to open. The click on More Color does not return
  // while the dialog is up, so the test cannot act on it directly. Instead OnModalBegin posts a
  // message to the helper window, the dialog's own loop delivers it, and the helper finds the
  // dialog among the screen's forms and runs answer on it. This must be called before the click.
  void AnswerDialog(const std::function<void(TColorDialogForm*)>& answer) {
    helper = AllocateHWnd([this, answer](TMessage& m) {
      if (m.Msg != WM_USER + 1) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<TColorDialogForm*>(Screen->CustomForms(i))) {
          Pump();
          answer(f);
          // The answer closes the dialog, so the list of forms is not walked any further.
          return;
        }
    });
    // Posted, not sent: a sent message would be handled on the spot, before the modal loop runs.
    Application->OnModalBegin = [this](TObject*) { PostMessage(helper, WM_USER + 1, 0, 0); };
  }
  void TearDown() override {
    if (helper) DeallocateHWnd(helper);
    ColorBoxExTest::TearDown();
  }
  HWND helper = nullptr;
};

// Two rounds on one combo, the second building on the first: the swatch still has the colour
// accepted with OK when the dialog opens again. That is why it starts at #204060 although the
// combo has been set to blue by then.
TEST_F(ColorBoxMoreColorTest, OkTakesTheDialogsColourAndCancelReportsTheOldOne) {
  TKXColorComboxEx* combo = MakeCombo();
  combo->SetSelected(clRed);
  TColor opened = clNone;
  AnswerDialog([&](TColorDialogForm* f) {
    opened = f->SelectedColor();
    f->edtHex->SetText(u"#204060");
    f->btnOk->Click();
  });
  combo->ShowPanel();
  combo->Panel()->MoreColorButton()->Click();
  Pump();
  EXPECT_EQ(combo->Selected(), static_cast<TColor>(RGB(0x20, 0x40, 0x60)));
  EXPECT_TRUE(combo->Panel()->IsCustom());
  EXPECT_EQ(combo->Panel()->CustomSwatch()->Brush()->Color(), static_cast<TColor>(RGB(0x20, 0x40, 0x60)));
  EXPECT_FALSE(combo->PanelShowing());

  // Cancelled: the colour the panel opened with is reported again.
  log.clear();
  combo->SetSelected(clBlue);
  AnswerDialog([&](TColorDialogForm* f) {
    opened = f->SelectedColor();
    f->btnCancel->Click();
  });
  combo->ShowPanel();
  combo->Panel()->MoreColorButton()->Click();
  Pump();
  EXPECT_EQ(opened, static_cast<TColor>(RGB(0x20, 0x40, 0x60))) << "the dialog starts at the swatch's colour";
  EXPECT_EQ(combo->Selected(), clBlue);
  // Cancel still fires both events, though the selection was blue before and after.
  EXPECT_EQ(log, "change:" + std::to_string(clBlue) + " select ");
  EXPECT_EQ(combo->Panel()->CustomSwatch()->Brush()->Color(), clBlue);
}

}  // namespace
