// The skinned tree view on the default skin, headless: check-box presses go
// to the owner, a press expands with ClickExpand, the fixed item height, and
// switching the check boxes off keeps the nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "controls/lists/KXComCtrlsTree.h"

namespace {

using controlstest::ControlsTest;

class KXTreeViewTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = MakeForm(100, 100, 300, 220);
    tree = new TKXTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 200, 150);
    a = tree->Items()->Add(nullptr, u"Summer");
    a1 = tree->Items()->AddChild(a, u"Beach");
    b = tree->Items()->Add(nullptr, u"Winter");
    form->Show();
    Pump();
  }
  void ClickAt(int x, int y) {
    TPoint p = tree->ClientToScreen(TPoint(x, y));
    vcltest::Click(p.X, p.Y);
    clock.Advance(1000);
    Pump();
  }
  TPoint CheckOf(TTreeNode* node) {
    TRect label = node->DisplayRect(true);
    return TPoint(label.Left - 8, (label.Top + label.Bottom) / 2);
  }

  TForm* form = nullptr;
  TKXTreeView* tree = nullptr;
  TTreeNode *a, *a1, *b;
};

TEST_F(KXTreeViewTest, CheckBoxPressesGoToTheOwnerAndChangeNothingThemselves) {
  tree->SetCheckboxes(true);
  EXPECT_TRUE(GetWindowLong(tree->Handle(), GWL_STYLE) & TVS_CHECKBOXES);
  b->SetStateIndex(2);
  struct Row {
    TTreeNode* node;
    bool handler;
    int before;
    bool reported;  // what OnCheckItem hears
  } rows[] = {{a, false, 1, false}, {b, false, 2, true}, {a, true, 1, false}, {b, true, 2, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << UTF8Encode(row.node->Text()) << " handler " << row.handler);
    std::vector<std::pair<TTreeNode*, bool>> heard;
    tree->OnCheckItem = nullptr;
    if (row.handler) tree->OnCheckItem = [&](TObject*, TTreeNode* n, bool checked) { heard.emplace_back(n, checked); };
    TPoint p = CheckOf(row.node);
    ClickAt(p.X, p.Y);
    EXPECT_EQ(row.node->StateIndex(), row.before);  // the box itself did not change
    if (row.handler) {
      EXPECT_EQ(heard, (std::vector<std::pair<TTreeNode*, bool>>{{row.node, row.reported}}));
    }
    EXPECT_EQ(tree->Selected(), nullptr);  // the press went no further
  }
  // A handler that sets the state is what changes a box.
  tree->OnCheckItem = [](TObject*, TTreeNode* n, bool checked) { n->SetStateIndex(checked ? 1 : 2); };
  TPoint p = CheckOf(a);
  ClickAt(p.X, p.Y);
  EXPECT_EQ(a->StateIndex(), 2);
  // A press on a label still selects.
  TRect label = b->DisplayRect(true);
  ClickAt(label.Left + 3, label.Top + 3);
  EXPECT_EQ(tree->Selected(), b);
}

TEST_F(KXTreeViewTest, ClickExpandTogglesANodeByAPress) {
  TRect label = a->DisplayRect(true);
  ClickAt(label.Left + 3, label.Top + 3);
  EXPECT_FALSE(a->Expanded());  // off: a press only selects
  tree->SetClickExpand(true);
  clock.Advance(1000);
  ClickAt(label.Left + 3, label.Top + 3);
  EXPECT_TRUE(a->Expanded());
  ClickAt(label.Left + 3, label.Top + 3);
  EXPECT_FALSE(a->Expanded());
  // On the button the window's own toggle is the one.
  ClickAt(label.Left - tree->Indent() / 2, (label.Top + label.Bottom) / 2);
  EXPECT_TRUE(a->Expanded());
  // A node without children stays as it is.
  label = b->DisplayRect(true);
  ClickAt(label.Left + 3, label.Top + 3);
  EXPECT_FALSE(b->Expanded());
}

TEST_F(KXTreeViewTest, ItemHeightIsSentAndMinusOneKeepsTheWindowsOwn) {
  HWND h = tree->Handle();
  int standard = static_cast<int>(SendMessage(h, TVM_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(tree->ItemHeight(), -1);
  tree->SetItemHeight(24);
  EXPECT_EQ(SendMessage(h, TVM_GETITEMHEIGHT, 0, 0), 24);
  EXPECT_EQ(b->DisplayRect(false).Top, 24);
  tree->SetItemHeight(-1);
  EXPECT_EQ(SendMessage(h, TVM_GETITEMHEIGHT, 0, 0), standard);
  // Set before the window exists, it is sent when the window is made.
  auto* other = new TKXTreeView(form);
  other->SetParent(form);
  other->SetItemHeight(30);
  EXPECT_EQ(SendMessage(other->Handle(), TVM_GETITEMHEIGHT, 0, 0), 30);
}

TEST_F(KXTreeViewTest, CheckboxesOffRemakesTheWindowWithTheNodes) {
  tree->SetCheckboxes(true);
  a->Expand(false);
  b->SetStateIndex(2);
  tree->SetSelected(a1);
  HWND before = tree->Handle();
  tree->SetCheckboxes(false);
  HWND after = tree->Handle();
  EXPECT_NE(after, before);
  EXPECT_FALSE(GetWindowLong(after, GWL_STYLE) & TVS_CHECKBOXES);
  EXPECT_EQ(tree->Items()->Count(), 3);
  EXPECT_EQ(tree->Items()->GetFirstNode(), a);
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(tree->Selected(), a1);
  // Without the style a press where the box was is a press on the row.
  TRect label = b->DisplayRect(true);
  EXPECT_FALSE(tree->GetHitTestInfoAt(label.Left - 8, label.Top + 3).Contains(htOnStateIcon));
  // Back on: the states come back with the style.
  tree->SetCheckboxes(true);
  EXPECT_EQ(b->StateIndex(), 2);
}

TEST_F(KXTreeViewTest, TheBorderIsDrawnInTheBorderColourWithoutCtl3D) {
  tree->SetCtl3D(false);
  tree->SetBorderColor(clRed);
  form->Repaint();
  Pump();
  TPoint corner = form->ScreenToClient(tree->ClientToScreen(TPoint(0, 0)));
  TRect bounds = tree->BoundsRect();
  EXPECT_EQ(vcltest::Pixel(form->Handle(), bounds.Left, bounds.Top + 20), 0xFF0000u);
  EXPECT_NE(vcltest::Pixel(form->Handle(), corner.X + 2, corner.Y + 20), 0xFF0000u);
}

}  // namespace
