// The tree view ("SysTreeView32" and TTreeView) on the headless display,
// driven by injected keys and clicks: keys, hit tests, expansion and
// selection with their events, label editing, check boxes, item height,
// scroll information, custom draw, deletion and a re-made window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/ComCtrlsTreeView.h"
#include "platform/vcl/ControlsTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using controlstest::VclTest;

// A form at (100, 100) with a tree at (10, 10), 200 x 150:
//   A (A1, A2 (A2a)), B (B1), C
class TreeTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    form = Make<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 300, 220);
    tree = new TTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(10, 10, 200, 150);
    TTreeNodes* n = tree->Items();
    a = n->Add(nullptr, u"A");
    a1 = n->AddChild(a, u"A1");
    a2 = n->AddChild(a, u"A2");
    a2a = n->AddChild(a2, u"A2a");
    b = n->Add(nullptr, u"B");
    b1 = n->AddChild(b, u"B1");
    c = n->Add(nullptr, u"C");
    form->Show();
    tree->SetFocus();
    Pump();
  }
  std::string Name(TTreeNode* node) const { return node ? UTF8Encode(node->Text()) : "nil"; }
  // A screen point of a client point of the tree.
  TPoint Screen(int x, int y) { return tree->ClientToScreen(TPoint(x, y)); }
  void ClickAt(int x, int y) {
    TPoint p = Screen(x, y);
    vcltest::Click(p.X, p.Y);
    clock.Advance(1000);  // the next click is no double click
    Pump();
  }
  // The centre of the node's button (its content starts after the indent).
  TPoint ButtonCentre(TTreeNode* node) {
    TRect label = node->DisplayRect(true);
    return TPoint(label.Left - tree->Indent() / 2, (label.Top + label.Bottom) / 2);
  }

  TForm* form = nullptr;
  TTreeView* tree = nullptr;
  TTreeNode *a, *a1, *a2, *a2a, *b, *b1, *c;
};

TEST_F(TreeTest, KeysMoveTheSelectionAndExpand) {
  struct Row {
    const char* start;
    std::vector<const char*> expanded;
    UINT key;
    const char* selected;
    bool startExpandedAfter;  // the start node's expansion after the key
  } rows[] = {
      {"A", {}, VK_DOWN, "B", false},
      {"A", {"A"}, VK_DOWN, "A1", true},
      {"B", {}, VK_UP, "A", false},
      {"A", {}, VK_RIGHT, "A", true},     // expands
      {"A", {"A"}, VK_RIGHT, "A1", true}, // then goes to the first child
      {"A1", {"A"}, VK_LEFT, "A", false},  // to the parent
      {"A", {"A"}, VK_LEFT, "A", false},  // collapses
      {"B", {}, VK_ADD, "B", true},
      {"B", {"B"}, VK_SUBTRACT, "B", false},
      {"B", {}, VK_HOME, "A", false},
      {"A", {"A", "A2"}, VK_END, "C", true},
      {"A", {"A", "A2"}, VK_NEXT, "C", true},  // a page is more than the tree
      {"C", {"A", "A2"}, VK_PRIOR, "A", false},
      {"C", {}, VK_DOWN, "C", false},  // nothing below the last
  };
  auto byName = [&](const char* name) {
    for (TTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNext())
      if (Name(n) == name) return n;
    return static_cast<TTreeNode*>(nullptr);
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.start) + " key " + std::to_string(row.key));
    tree->FullCollapse();
    for (const char* e : row.expanded) byName(e)->Expand(false);
    TTreeNode* start = byName(row.start);
    tree->SetSelected(start);
    vcltest::Key(row.key);
    Pump();
    EXPECT_EQ(Name(tree->Selected()), row.selected);
    EXPECT_EQ(start->Expanded(), row.startExpandedAfter);
  }
}

TEST_F(TreeTest, HitTestsNameThePartsOfARow) {
  a->Expand(false);
  TRect label = a1->DisplayRect(true);
  TPoint button = ButtonCentre(a);
  int rowH = label.Height();
  TRect client = tree->ClientRect();
  struct Row {
    TPoint pt;
    THitTests hits;
    TTreeNode* node;
  } rows[] = {
      {TPoint(label.Left + 4, label.Top + rowH / 2), THitTests{htOnItem, htOnLabel}, a1},
      {TPoint(label.Right + 5, label.Top + 2), THitTests{htOnRight}, a1},
      {TPoint(2, label.Top + 2), THitTests{htOnIndent}, a1},
      {button, THitTests{htOnButton}, a},
      {TPoint(20, client.Bottom - 2), THitTests{htNowhere}, nullptr},
      {TPoint(20, -3), THitTests{htAbove}, nullptr},
      {TPoint(20, client.Bottom + 3), THitTests{htBelow}, nullptr},
      {TPoint(-3, 10), THitTests{htToLeft}, nullptr},
      {TPoint(client.Right + 3, -3), THitTests{htToRight, htAbove}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.pt.X << "," << row.pt.Y);
    EXPECT_EQ(tree->GetHitTestInfoAt(row.pt.X, row.pt.Y).ToInt(), row.hits.ToInt());
    EXPECT_EQ(tree->GetNodeAt(row.pt.X, row.pt.Y), row.node);
  }
  // With images and a state image list: the icon and the state icon.
  TImageList images(nullptr), states(nullptr);
  TBitmap strip;
  strip.SetSize(32, 16);
  images.Add(&strip, nullptr);
  states.Add(&strip, nullptr);
  tree->SetImages(&images);
  tree->SetStateImages(&states);
  a1->SetStateIndex(1);
  label = a1->DisplayRect(true);
  EXPECT_EQ(tree->GetHitTestInfoAt(label.Left - 5, label.Top + 3).ToInt(), (THitTests{htOnItem, htOnIcon}).ToInt());
  EXPECT_EQ(tree->GetHitTestInfoAt(label.Left - 16 - 2 - 5, label.Top + 3).ToInt(),
            (THitTests{htOnItem, htOnStateIcon}).ToInt());
  tree->SetImages(nullptr);
  tree->SetStateImages(nullptr);
}

TEST_F(TreeTest, ExpansionAndSelectionAskFirstAndReportAfter) {
  std::vector<std::string> log;
  bool allow = true;
  tree->OnExpanding = [&](TObject*, TTreeNode* n, bool& ok) {
    log.push_back("expanding " + Name(n));
    ok = allow;
  };
  tree->OnExpanded = [&](TObject*, TTreeNode* n) { log.push_back("expanded " + Name(n)); };
  tree->OnCollapsing = [&](TObject*, TTreeNode* n, bool& ok) { log.push_back("collapsing " + Name(n)); };
  tree->OnCollapsed = [&](TObject*, TTreeNode* n) { log.push_back("collapsed " + Name(n)); };
  tree->OnChanging = [&](TObject*, TTreeNode* n, bool& ok) {
    log.push_back("changing " + Name(n));
    ok = allow;
  };
  tree->OnChange = [&](TObject*, TTreeNode* n) { log.push_back("change " + Name(n)); };

  // A click on the button expands; refused, nothing happens.
  allow = false;
  TPoint button = ButtonCentre(a);
  ClickAt(button.X, button.Y);
  EXPECT_FALSE(a->Expanded());
  allow = true;
  ClickAt(button.X, button.Y);
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(log, (std::vector<std::string>{"expanding A", "expanding A", "expanded A"}));

  // A click on a label selects; refused, the selection stays.
  log.clear();
  TRect label = a2->DisplayRect(true);
  allow = false;
  ClickAt(label.Left + 3, label.Top + 3);
  EXPECT_EQ(tree->Selected(), nullptr);
  allow = true;
  ClickAt(label.Left + 3, label.Top + 3);
  EXPECT_EQ(tree->Selected(), a2);
  // Collapsing the parent of the selection selects the parent.
  a->Collapse(false);
  EXPECT_EQ(tree->Selected(), a);
  EXPECT_EQ(log, (std::vector<std::string>{"changing A2", "changing A2", "change A2", "collapsing A", "changing A",
                                           "change A", "collapsed A"}));
  // A double click on a label toggles its node.
  label = b->DisplayRect(true);
  TPoint p = Screen(label.Left + 3, label.Top + 3);
  vcltest::Click(p.X, p.Y);
  vcltest::Click(p.X, p.Y);
  Pump();
  EXPECT_TRUE(b->Expanded());
}

TEST_F(TreeTest, LabelEditingCommitsTheWholeTextOrCancels) {
  std::vector<std::string> edited;
  tree->OnEdited = [&](TObject*, TTreeNode* n, UnicodeString& s) { edited.push_back(Name(n) + "=" + UTF8Encode(s)); };
  UnicodeString longText(300, u'x');
  longText += u" end";
  struct Row {
    UINT key;
    bool committed;
  } rows[] = {{VK_RETURN, true}, {VK_ESCAPE, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    edited.clear();
    c->SetText(u"C");
    ASSERT_TRUE(c->EditText());
    EXPECT_TRUE(tree->IsEditing());
    HWND edit = reinterpret_cast<HWND>(SendMessage(tree->Handle(), TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetFocus(), edit);
    SetWindowText(edit, longText.c_str());
    vcltest::Key(row.key);
    Pump();
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(c->Text(), row.committed ? longText : UnicodeString(u"C"));
    EXPECT_EQ(edited.size(), row.committed ? 1u : 0u);
    EXPECT_EQ(GetFocus(), tree->Handle());
  }
  // F2 edits the selection; OnEditing may refuse.
  tree->SetSelected(b);
  vcltest::Key(VK_F2);
  Pump();
  EXPECT_TRUE(tree->IsEditing());
  vcltest::Key(VK_ESCAPE);
  Pump();
  tree->OnEditing = [](TObject*, TTreeNode*, bool& ok) { ok = false; };
  EXPECT_FALSE(b->EditText());
  // Read-only: no editing by keys.
  tree->OnEditing = nullptr;
  tree->SetReadOnly(true);
  vcltest::Key(VK_F2);
  Pump();
  EXPECT_FALSE(tree->IsEditing());
}

TEST_F(TreeTest, CheckBoxesToggleByClickAndSpace) {
  SetWindowLong(tree->Handle(), GWL_STYLE, GetWindowLong(tree->Handle(), GWL_STYLE) | TVS_CHECKBOXES);
  EXPECT_EQ(b->StateIndex(), 1);
  TRect label = b->DisplayRect(true);
  ClickAt(label.Left - 8, (label.Top + label.Bottom) / 2);
  EXPECT_EQ(b->StateIndex(), 2);
  ClickAt(label.Left - 8, (label.Top + label.Bottom) / 2);
  EXPECT_EQ(b->StateIndex(), 1);
  tree->SetSelected(c);
  vcltest::Key(VK_SPACE);
  Pump();
  EXPECT_EQ(c->StateIndex(), 2);
  // New nodes come unchecked.
  EXPECT_EQ(tree->Items()->Add(nullptr, u"D")->StateIndex(), 1);
}

TEST_F(TreeTest, ItemHeightAndScrollInformation) {
  HWND h = tree->Handle();
  int standard = static_cast<int>(SendMessage(h, TVM_GETITEMHEIGHT, 0, 0));
  EXPECT_GT(standard, 10);
  struct Row {
    int asked, got;
  } rows[] = {{30, 30}, {25, 24}, {1, 1}, {-1, standard}};
  for (const Row& row : rows) {
    SendMessage(h, TVM_SETITEMHEIGHT, static_cast<WPARAM>(row.asked), 0);
    EXPECT_EQ(SendMessage(h, TVM_GETITEMHEIGHT, 0, 0), row.got) << row.asked;
  }
  SendMessage(h, TVM_SETITEMHEIGHT, 20, 0);
  EXPECT_EQ(a->DisplayRect(false).Height(), 20);
  // Forty more top nodes: the vertical bar's range is the rows, the page what fits.
  for (int i = 0; i < 40; ++i) tree->Items()->Add(nullptr, u"N" + IntToStr(i));
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 43 - 1);
  EXPECT_EQ(static_cast<int>(si.nPage), tree->ClientHeight() / 20);
  EXPECT_EQ(si.nPos, 0);
  tree->SetSelected(a);
  vcltest::Key(VK_END);
  Pump();
  GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 43 - static_cast<int>(si.nPage));
  EXPECT_EQ(Name(tree->TopItem()), "N" + std::to_string(40 - static_cast<int>(si.nPage)));
}

TEST_F(TreeTest, CustomDrawItemPaintsOrSkipsANode) {
  tree->OnCustomDrawItem = [&](TObject*, TTreeNode* n, TCustomDrawState, bool& defaultDraw) {
    if (n == b) tree->Canvas()->Brush()->SetColor(clLime);
    if (n == c) {
      tree->Canvas()->Brush()->SetColor(clRed);
      tree->Canvas()->FillRect(TRect(0, n->DisplayRect(false).Top, 30, n->DisplayRect(false).Bottom));
      defaultDraw = false;
    }
  };
  tree->SetHideSelection(false);
  tree->SetSelected(b);
  tree->Invalidate();
  Pump();
  TRect bl = b->DisplayRect(true), cl = c->DisplayRect(true);
  TPoint bp = form->ScreenToClient(tree->ClientToScreen(TPoint(bl.Left + 1, bl.Top + 1)));
  TPoint cp = form->ScreenToClient(tree->ClientToScreen(TPoint(5, cl.Top + 2)));
  EXPECT_EQ(vcltest::Pixel(form->Handle(), bp.X, bp.Y), 0x00FF00u);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), cp.X, cp.Y), 0xFF0000u);
}

// In automatic drag mode a click is a click: it selects the node and ends no
// drag; only a press that moves past the drag threshold drags, and the drop
// reaches the target.
TEST_F(TreeTest, AutomaticDragModeClicksSelectAndDragsOnlyPastTheThreshold) {
  tree->SetDragMode(dmAutomatic);
  std::vector<std::string> log;
  tree->OnEndDrag = [&](TObject*, TObject* target, int, int) { log.push_back(target ? "end on tree" : "end nil"); };
  tree->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  tree->OnDragDrop = [&](TObject*, TObject*, int, int y) { log.push_back("drop on " + Name(tree->GetNodeAt(5, y))); };
  const TRect rowB = b->DisplayRect(true);
  const TRect rowC = c->DisplayRect(true);
  ClickAt(rowB.Left + 2, rowB.Top + 2);
  EXPECT_EQ(Name(tree->Selected()), "B");
  EXPECT_FALSE(IsDragging());
  EXPECT_TRUE(log.empty());

  // A press that wobbles less than the threshold is still a click.
  TPoint p = Screen(rowC.Left + 2, rowC.Top + 2);
  vcltest::MouseMove(p.X, p.Y);
  vcltest::LeftDown();
  Pump();
  vcltest::MouseMove(p.X + 1, p.Y);
  Pump();
  EXPECT_FALSE(IsDragging());
  vcltest::LeftUp();
  clock.Advance(1000);
  Pump();
  EXPECT_EQ(Name(tree->Selected()), "C");
  EXPECT_TRUE(log.empty());

  // Pressed on B and moved well past the threshold onto A: a drag, dropped on A.
  p = Screen(rowB.Left + 2, rowB.Top + 2);
  vcltest::MouseMove(p.X, p.Y);
  vcltest::LeftDown();
  Pump();
  EXPECT_FALSE(IsDragging());
  const TRect rowA = a->DisplayRect(true);
  TPoint to = Screen(rowA.Left + 2, rowA.Top + 2);
  vcltest::MouseMove(to.X, to.Y + 1);
  Pump();
  EXPECT_TRUE(IsDragging());
  vcltest::MouseMove(to.X, to.Y);
  Pump();
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(IsDragging());
  EXPECT_EQ(log, (std::vector<std::string>{"drop on A", "end on tree"}));
}

TEST_F(TreeTest, DeletionReportsEveryNodeChildrenFirst) {
  std::vector<std::string> gone;
  tree->OnDeletion = [&](TObject*, TTreeNode* n) { gone.push_back(Name(n)); };
  tree->SetSelected(a2a);
  a->Delete();
  EXPECT_EQ(gone, (std::vector<std::string>{"A1", "A2a", "A2", "A"}));
  EXPECT_EQ(tree->Items()->Count(), 3);
  EXPECT_EQ(tree->Items()->GetFirstNode(), b);
  gone.clear();
  tree->Items()->Clear();
  EXPECT_EQ(gone, (std::vector<std::string>{"C", "B1", "B"}));
  EXPECT_EQ(tree->Items()->Count(), 0);
}

TEST_F(TreeTest, ARemadeWindowKeepsNodesExpansionSelectionAndStates) {
  a->Expand(false);
  a2->Expand(false);
  c->SetStateIndex(2);
  tree->SetSelected(a2a);
  HWND before = tree->Handle();
  tree->SetBorderStyle(bsNone);  // a new window
  ASSERT_NE(tree->Handle(), before);
  EXPECT_EQ(tree->Items()->Count(), 7);
  EXPECT_TRUE(a->Expanded());
  EXPECT_TRUE(a2->Expanded());
  EXPECT_FALSE(b->Expanded());
  EXPECT_EQ(tree->Selected(), a2a);
  EXPECT_EQ(c->StateIndex(), 2);
  EXPECT_EQ(a2->Index(), 1);
  EXPECT_EQ(a2a->Level(), 2);
  // The nodes are in the new window in order.
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree->Handle(), TVM_GETNEXTITEM, TVGN_CHILD, 0)), a->ItemId());
  // Moving a node keeps its children with it.
  a2->MoveTo(c, naAddChild);
  EXPECT_EQ(a2->Parent(), c);
  EXPECT_EQ(a2a->Parent(), a2);
  EXPECT_EQ(a->Count(), 1);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree->Handle(), TVM_GETNEXTITEM, TVGN_CHILD,
                                                    reinterpret_cast<LPARAM>(c->ItemId()))),
            a2->ItemId());
}

}  // namespace
