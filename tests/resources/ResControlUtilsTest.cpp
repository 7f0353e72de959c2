/*
 * Checks the helpers on real controls and on a built timeline. The text and enabling tests create
 * their controls through the fixture, nest them by parent and read the state back after each call.
 * The index test builds a standard timeline, changes its selection step by step and reuses one
 * index array, so leftovers from an earlier call would show.
 */
#include "resources/ResControlUtils.h"

#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "controls/KXGroupBox.h"
#include "controls/KXPanel.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/TimelineServiceTestSupport.h"

namespace {

using tlstest::Item;
using tlstest::Slots;

class ResControlUtilsTest : public tlstest::TimelineServiceTest {
protected:
  // The form owns the control and frees it, so tests keep plain pointers; the parent decides only
  // where it is nested.
  template <class T>
  T* Make(TWinControl* parent) {
    auto* control = new T(form);
    control->SetParent(parent);
    return control;
  }
};

TEST_F(ResControlUtilsTest, TrimToTwoDecimalsCutsAfterTheSecondDecimalOnly) {
  struct Case {
    const char16_t* typed;
    const char16_t* shown;
    int caret;  // -1: left where typing put it
  };
  // Only digits after the first point count: "0.125.5" is cut to "0.12", and ".999" to ".99" with
  // the caret at its end, 3.
  const Case cases[] = {
      {u"3.14159", u"3.14", 4}, {u"3.1", u"3.1", -1},   {u"314", u"314", -1},
      {u"3.14", u"3.14", -1},   {u"0.125.5", u"0.12", 4}, {u".999", u".99", 3},
  };
  auto* edit = Make<TKXEdit>(form);
  for (const Case& c : cases) {
    SCOPED_TRACE(tlstest::N(c.typed));
    edit->SetText(c.typed);
    // A known caret position, so that an untouched text can be told from a trimmed one.
    edit->SetSelStart(1);
    TrimToTwoDecimals(edit);
    EXPECT_EQ(edit->GetText(), UnicodeString(c.shown));
    EXPECT_EQ(edit->SelStart(), c.caret < 0 ? 1 : c.caret);
  }
}

TEST_F(ResControlUtilsTest, SetControlsEnabledReachesIntoGroupBoxesAndPanelsButLeavesThemAlone) {
  auto* outer = Make<TKXPanel>(form);
  auto* button = Make<TKXButton>(outer);
  auto* box = Make<TKXGroupBox>(outer);
  auto* boxEdit = Make<TKXEdit>(box);
  auto* inner = Make<TKXPanel>(box);
  auto* innerButton = Make<TKXButton>(inner);

  SetControlsEnabled(outer, false);
  EXPECT_FALSE(button->Enabled());
  EXPECT_FALSE(boxEdit->Enabled());
  EXPECT_FALSE(innerButton->Enabled());
  EXPECT_TRUE(box->Enabled());
  EXPECT_TRUE(inner->Enabled());
  EXPECT_TRUE(outer->Enabled());

  SetControlsEnabled(outer, true);
  EXPECT_TRUE(button->Enabled());
  EXPECT_TRUE(boxEdit->Enabled());
  EXPECT_TRUE(innerButton->Enabled());
  SetControlsEnabled(nullptr, false);  // nothing to do
}

TEST_F(ResControlUtilsTest, CollectVideoItemIndexesTakesSelectedItemsAndStylesWithASelectedPhoto) {
  BuildStandard();  // three styles on main row 0
  TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  // Filled beforehand to show that the array is cleared even when nothing is selected.
  TArrayInteger indexes{7, 7};
  EXPECT_EQ(CollectVideoItemIndexes(row.Get(), indexes), 0);
  EXPECT_TRUE(indexes.empty());

  Item(row.Get(), 0)->Select();
  Item(Slots(Item(row.Get(), 2).Get()).Get(), 0)->Select();  // a photo of style 2, not the style itself
  EXPECT_EQ(CollectVideoItemIndexes(row.Get(), indexes), 2);
  EXPECT_EQ(indexes, (TArrayInteger{0, 2}));

  // A null row counts as empty and clears the two indexes found before.
  EXPECT_EQ(CollectVideoItemIndexes(nullptr, indexes), 0);
  EXPECT_TRUE(indexes.empty());
}

}  // namespace
