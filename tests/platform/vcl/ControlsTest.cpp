// The control library on the headless display with the fake clock: published
// properties, layout, focus, mouse tracking, pop-up menus, timers, the
// application's exception routing, hints, actions, image lists and message
// maps (forms in ControlsFormsTest.cpp, canvases in ControlsCanvasTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ControlsTestSupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using controlstest::TFillControl;
using controlstest::VclTest;

// ---- Published properties -----------------------------------------------------------------------------
TEST_F(VclTest, ControlClassesPublishTheirProperties) {
  struct Case {
    TClass cls;
    std::vector<const char16_t*> names;
  };
  const Case cases[] = {
      {TControl::StaticClass(),
       {u"Left", u"Top", u"Width", u"Height", u"Align", u"Anchors", u"Caption", u"Color", u"Font", u"ParentFont",
        u"ParentColor", u"Visible", u"Enabled", u"Hint", u"ShowHint", u"PopupMenu", u"Constraints", u"Margins",
        u"OnClick", u"OnMouseEnter", u"OnMouseLeave"}},
      {TWinControl::StaticClass(), {u"TabOrder", u"TabStop", u"DoubleBuffered", u"Padding", u"OnEnter", u"OnKeyDown"}},
      {TForm::StaticClass(),
       {u"BorderStyle", u"BorderIcons", u"WindowState", u"Position", u"KeyPreview", u"ActiveControl", u"OnCreate",
        u"OnShow", u"OnHide", u"OnClose", u"OnCloseQuery", u"OnDestroy", u"Caption", u"AutoScroll"}},
      {TFrame::StaticClass(), {u"Align", u"HorzScrollBar"}},
      {TMenuItem::StaticClass(), {u"Caption", u"ShortCut", u"Checked", u"OnClick", u"Action"}},
      {TPopupMenu::StaticClass(), {u"AutoPopup", u"Alignment", u"OnPopup", u"Images"}},
      {TAction::StaticClass(), {u"Caption", u"ShortCut", u"Enabled", u"OnExecute", u"Category"}},
      {TActionList::StaticClass(), {u"Images", u"OnExecute"}},
      {TImageList::StaticClass(), {u"Width", u"Height", u"BkColor"}},
      {TTimer::StaticClass(), {u"Enabled", u"Interval", u"OnTimer"}},
  };
  for (const Case& c : cases)
    for (const char16_t* name : c.names)
      EXPECT_NE(GetPropInfo(c.cls, name), nullptr) << UTF8Encode(c.cls->ClassName()) << "." << UTF8Encode(name);
}

TEST_F(VclTest, PublishedPropertiesSetTheControl) {
  auto* form = Make<TForm>();
  SetEnumProp(form, u"BorderStyle", u"bsDialog");
  SetSetProp(form, u"BorderIcons", u"[biSystemMenu]");
  SetStrProp(form, u"Caption", u"Hello");
  SetOrdProp(form, u"Width", 333);
  EXPECT_EQ(form->BorderStyle(), bsDialog);
  EXPECT_TRUE(form->BorderIcons() == TBorderIcons{biSystemMenu});
  EXPECT_EQ(form->Caption(), u"Hello");
  EXPECT_EQ(form->Width(), 333);

  auto* panel = new TFillControl(form);
  panel->SetParent(form);
  SetEnumProp(panel, u"Align", u"alClient");
  SetSetProp(panel, u"Anchors", u"[akLeft,akBottom]");
  EXPECT_EQ(panel->Align(), alClient);
  EXPECT_EQ(GetSetProp(panel, u"Anchors"), u"akLeft,akBottom");
  EXPECT_EQ(GetObjectProp(panel, u"Font"), panel->Font());
  // The font was taken from the parent; setting one stops that.
  EXPECT_TRUE(panel->ParentFont());
  panel->Font()->SetSize(20);
  EXPECT_FALSE(panel->ParentFont());
}

// ---- Layout -------------------------------------------------------------------------------------------
TEST_F(VclTest, AlignedControlsShareTheClientArea) {
  auto* parent = Make<TFillControl>();
  parent->SetBounds(0, 0, 200, 100);
  struct Child {
    TAlign align;
    TRect start;
    TRect expected;       // at 200 x 100
    TRect expectedLarge;  // at 300 x 150
  };
  const Child children[] = {
      {alTop, Bounds(0, 0, 10, 20), Bounds(0, 0, 200, 20), Bounds(0, 0, 300, 20)},
      {alBottom, Bounds(0, 0, 10, 10), Bounds(0, 90, 200, 10), Bounds(0, 140, 300, 10)},
      {alLeft, Bounds(0, 0, 30, 10), Bounds(0, 20, 30, 70), Bounds(0, 20, 30, 120)},
      {alRight, Bounds(0, 0, 40, 10), Bounds(160, 20, 40, 70), Bounds(260, 20, 40, 120)},
      {alClient, Bounds(0, 0, 5, 5), Bounds(30, 20, 130, 70), Bounds(30, 20, 230, 120)},
  };
  std::vector<TControl*> made;
  for (const Child& c : children) {
    auto* child = new TFillControl(parent);
    child->SetBoundsRect(c.start);
    child->SetParent(parent);
    child->SetAlign(c.align);
    made.push_back(child);
  }
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->BoundsRect(), children[i].expected) << i;
  parent->SetBounds(0, 0, 300, 150);
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i]->BoundsRect(), children[i].expectedLarge) << i;

  // Constraints hold inside alignment; padding narrows the area.
  made[4]->Constraints()->SetMaxWidth(100);
  parent->Padding()->SetMargins(5, 5, 5, 5);
  EXPECT_EQ(made[0]->BoundsRect(), Bounds(5, 5, 290, 20));
  EXPECT_EQ(made[4]->BoundsRect(), Bounds(35, 25, 100, 110));
}

// Two controls aligned to one side at the same place: the one collapsed to
// nothing goes first (nearer the side) whatever their order among the
// children, so it stays there when the parent is aligned again.
TEST_F(VclTest, ACollapsedAlignedControlStaysNearerItsSide) {
  for (TAlign align : {alLeft, alTop, alRight, alBottom}) {
    auto* parent = Make<TFillControl>();
    parent->SetBounds(0, 0, 200, 100);
    auto* bar = new TFillControl(parent);  // made first: first among the children
    bar->SetParent(parent);
    auto* pane = new TFillControl(parent);
    pane->SetParent(parent);
    const bool horizontal = align == alLeft || align == alRight;
    pane->SetBounds(0, 0, horizontal ? 0 : 200, horizontal ? 100 : 0);
    pane->SetAlign(align);
    bar->SetBounds(0, 0, 5, 5);
    bar->SetAlign(align);
    parent->SetBounds(0, 0, 210, 110);
    const TRect p = pane->BoundsRect(), b = bar->BoundsRect();
    switch (align) {
      case alLeft: EXPECT_EQ(p.Left, 0); EXPECT_EQ(b.Left, 0); break;
      case alTop: EXPECT_EQ(p.Top, 0); EXPECT_EQ(b.Top, 0); break;
      case alRight: EXPECT_EQ(p.Left, 210); EXPECT_EQ(b.Right, 210); break;
      default: EXPECT_EQ(p.Top, 110); EXPECT_EQ(b.Bottom, 110); break;
    }
  }
}

TEST_F(VclTest, AnchorsKeepDistancesWhenTheParentResizes) {
  struct Case {
    TAnchors anchors;
    TRect expected;  // child at (10, 10, 50 x 20) in 200 x 100, parent grown to 300 x 150
  };
  const Case cases[] = {
      {{akLeft, akTop}, Bounds(10, 10, 50, 20)},
      {{akRight, akTop}, Bounds(110, 10, 50, 20)},
      {{akLeft, akRight, akTop}, Bounds(10, 10, 150, 20)},
      {{akLeft, akTop, akBottom}, Bounds(10, 10, 50, 70)},
      {{akRight, akBottom}, Bounds(110, 60, 50, 20)},
      {{akLeft, akTop, akRight, akBottom}, Bounds(10, 10, 150, 70)},
      {{}, Bounds(60, 35, 50, 20)},
  };
  for (const Case& c : cases) {
    auto* parent = Make<TFillControl>();
    parent->SetBounds(0, 0, 200, 100);
    auto* child = new TFillControl(parent);
    child->SetParent(parent);
    child->SetBounds(10, 10, 50, 20);
    child->SetAnchors(c.anchors);
    parent->SetBounds(0, 0, 300, 150);
    EXPECT_EQ(child->BoundsRect(), c.expected) << c.anchors.ToInt();
    parent->SetBounds(0, 0, 200, 100);
    EXPECT_EQ(child->BoundsRect(), Bounds(10, 10, 50, 20)) << c.anchors.ToInt();
  }
}

// A page laid out by its own handler, as the stage pages are: the handler
// runs while the parent is still placing its children, so it sees siblings
// not yet moved for the new size. Whatever it does with them, each anchored
// child ends at its distances from the parent's sides, through shrinking,
// growing and back, whichever child's resize runs the handler and in any
// order of the children.
TEST_F(VclTest, AnchorsHoldWhenAHandlerMovesASiblingDuringTheParentsLayout) {
  enum class Handler { PreviewAligned, PreviewOwn, Header };
  struct Case {
    const char* name;
    Handler handler;
    bool bandFirst;  // the band is a child before the preview
  };
  const Case cases[] = {
      {"aligned child of an earlier sibling", Handler::PreviewAligned, false},
      {"earlier sibling's own resize", Handler::PreviewOwn, false},
      {"control aligned to the top", Handler::Header, false},
      {"aligned child of a later sibling", Handler::PreviewAligned, true},
  };
  // A child of the parent at the place.
  auto child = [](TWinControl* parent, const TRect& place) {
    auto* c = new TFillControl(parent);
    c->SetParent(parent);
    c->SetBoundsRect(place);
    return c;
  };
  for (const Case& c : cases) {
    auto* page = Make<TFillControl>();
    page->SetBounds(0, 0, 400, 300);
    auto* header = child(page, Bounds(0, 0, 400, 5));
    header->SetAlign(alTop);
    TFillControl* band = nullptr;
    auto makeBand = [&] {
      band = child(page, Bounds(10, 200, 380, 90));
      band->SetAnchors(TAnchors{akLeft, akRight, akBottom});
    };
    if (c.bandFirst) makeBand();
    auto* preview = child(page, Bounds(10, 10, 380, 180));
    preview->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
    auto* wizard = child(preview, Bounds(0, 0, 380, 180));
    wizard->SetAlign(alClient);
    if (!c.bandFirst) makeBand();
    // The page's layout: the band as wide as the page, where it is.
    TNotifyEvent layout = [&](TObject*) {
      band->SetBounds(10, band->Top(), page->ClientWidth() - 20, band->Height());
    };
    (c.handler == Handler::PreviewAligned ? wizard : c.handler == Handler::PreviewOwn ? preview : header)->OnResize =
        layout;
    for (TRect size : {Bounds(0, 0, 400, 252), Bounds(0, 0, 500, 300), Bounds(0, 0, 400, 300), Bounds(0, 0, 700, 348)}) {
      page->SetBoundsRect(size);
      const int w = size.Width(), h = size.Height();
      EXPECT_EQ(band->BoundsRect(), Bounds(10, h - 100, w - 20, 90)) << c.name << " at " << w << "x" << h;
      EXPECT_EQ(preview->BoundsRect(), Bounds(10, 10, w - 20, h - 120)) << c.name << " at " << w << "x" << h;
    }
  }
}

// A control whose window was made before it had a parent (a page filled
// before the main window places it) is a child of its parent afterwards:
// its place counts from the parent's client area wherever the parent is on
// the screen, also once the parent has moved.
TEST_F(VclTest, AWindowMadeBeforeItsParentKeepsItsPlaceInsideIt) {
  auto* top = Make<TForm>();
  top->SetBounds(75, 8, 400, 300);
  top->Show();
  auto* page = Make<TFillControl>();
  HWND made = page->Handle();  // no parent yet: a window of its own
  page->SetParent(top);
  page->SetBounds(0, 80, 200, 100);
  Pump();
  EXPECT_EQ(GetParent(made), top->Handle());
  EXPECT_EQ(page->BoundsRect(), Bounds(0, 80, 200, 100));
  top->SetBounds(300, 200, 500, 350);
  Pump();
  EXPECT_EQ(page->BoundsRect(), Bounds(0, 80, 200, 100));
  POINT origin{0, 0};
  ClientToScreen(made, &origin);
  const TPoint expected = top->ClientToScreen(TPoint(0, 80));
  EXPECT_EQ(TPoint(origin.x, origin.y), expected);
}

// ---- Focus and tab order ---------------------------------------------------------------------------------
TEST_F(VclTest, TabMovesTheFocusInTabOrder) {
  auto* form = Make<TForm>();
  form->SetBounds(50, 50, 300, 200);
  TFillControl* edits[3];
  std::vector<std::string> events;
  for (int i = 0; i < 3; ++i) {
    edits[i] = new TFillControl(form);
    edits[i]->SetName(u"Edit" + IntToStr(i));
    edits[i]->SetParent(form);
    edits[i]->SetBounds(10, 10 + i * 30, 100, 20);
    edits[i]->SetTabStop(true);
    edits[i]->OnEnter = [&events, i](TObject*) { events.push_back("enter" + std::to_string(i)); };
    edits[i]->OnExit = [&events, i](TObject*) { events.push_back("exit" + std::to_string(i)); };
    // A Tab that moved the focus gives no character, to the control left or the one reached.
    edits[i]->OnKeyPress = [&events, i](TObject*, WideChar& key) {
      events.push_back("char" + std::to_string(i) + "=" + std::to_string(static_cast<int>(key)));
    };
  }
  edits[2]->SetTabOrder(0);  // order: 2, 0, 1
  EXPECT_EQ(edits[0]->TabOrder(), 1);
  form->Show();
  Pump();
  EXPECT_EQ(form->ActiveControl(), edits[2]);
  EXPECT_EQ(GetFocus(), edits[2]->Handle());
  EXPECT_TRUE(edits[2]->Focused());

  events.clear();
  vcltest::Key(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), edits[0]->Handle());
  EXPECT_EQ(events, (std::vector<std::string>{"exit2", "enter0"}));

  vcltest::KeyDown(VK_SHIFT);
  vcltest::Key(VK_TAB);
  vcltest::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(GetFocus(), edits[2]->Handle());

  // Disabled and tab-stop-less controls are skipped.
  edits[0]->SetEnabled(false);
  vcltest::Key(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), edits[1]->Handle());
  EXPECT_EQ(Screen->ActiveControl(), edits[1]);
  EXPECT_THROW(form->SetActiveControl(edits[0]), EInvalidOperation);
}

// A design is read as the form reader reads it: each control gets its parent
// first, then its properties while it is loading, and Loaded once the whole
// design is read. The tab orders it names hold from then on, whatever the
// order the controls were declared in, the others take their places by
// reading order, and the window shows with the focus on the first of them.
TEST_F(VclTest, ADesignsTabOrderHoldsOnceItIsLoaded) {
  struct Place {
    int left, top, width, height;
  };
  struct Case {
    const char* what;
    std::vector<int> declared;  // each control's TabOrder in declaration order; -1: none given
    std::vector<int> expected;  // declaration indexes in the tab order that results
    std::vector<Place> places = {};  // none: one below the other in declaration order
  };
  const Case cases[] = {
      {"two, the second first", {1, 0}, {1, 0}},
      {"three, rotated", {1, 2, 0}, {2, 0, 1}},
      {"three, reversed", {2, 1, 0}, {2, 1, 0}},
      {"already in order", {0, 1, 2}, {0, 1, 2}},
      // The controls stand one below the other in declaration order: one
      // without an order comes just before the first named one below it,
      // or after all of them when none is below.
      {"one without an order before the named one below it", {-1, 1, 0}, {2, 0, 1}},
      {"one without an order below all named ones", {1, 0, -1}, {1, 0, 2}},
      {"none named: reading order", {-1, -1, -1}, {0, 1, 2}},
      {"an order past the end counts as the last", {5, 0}, {1, 0}},
      // A radio button without an order beside the named field it chooses.
      {"a choice before the field beside it", {-1, 0, 1}, {0, 1, 2},
       {{10, 10, 80, 20}, {100, 10, 100, 20}, {10, 40, 100, 20}}},
      // A button at the bottom tabbed to early (Restore, numbered 1) pulls
      // no control without an order out of the rows above: one beside a
      // named control stays after it, one alone in its row follows the
      // named ones above it.
      {"beside a named one, a low number below", {0, 2, -1, 1}, {0, 3, 1, 2},
       {{10, 10, 100, 20}, {10, 40, 100, 20}, {120, 40, 100, 20}, {10, 150, 100, 20}}},
      {"alone in its row, a low number below", {0, 2, -1, 1}, {0, 3, 1, 2},
       {{10, 10, 100, 20}, {10, 40, 100, 20}, {10, 70, 100, 20}, {10, 150, 100, 20}}},
      // A check box on the top edge of the group it switches: it stands over
      // the group, not beside it, and comes before it.
      {"a check box on the edge of its group", {0, 1, -1}, {0, 2, 1},
       {{10, 10, 100, 20}, {10, 48, 200, 100}, {20, 40, 80, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TForm> form(new TForm(nullptr));
    form->SetBounds(50, 50, 300, 200);
    form->IncludeState(csLoading);
    std::vector<TFillControl*> controls;
    for (size_t i = 0; i < c.declared.size(); ++i) {
      auto* control = new TFillControl(form.get());
      control->IncludeState(csLoading);
      control->SetParent(form.get());
      if (c.places.empty())
        control->SetBounds(10, 10 + static_cast<int>(i) * 30, 100, 20);
      else
        control->SetBounds(c.places[i].left, c.places[i].top, c.places[i].width, c.places[i].height);
      control->SetTabStop(true);
      if (c.declared[i] >= 0) control->SetTabOrder(c.declared[i]);
      controls.push_back(control);
    }
    // As the reader calls it: through the component.
    static_cast<TComponent*>(form.get())->Loaded();
    for (TFillControl* control : controls) static_cast<TComponent*>(control)->Loaded();
    for (size_t position = 0; position < c.expected.size(); ++position)
      EXPECT_EQ(controls[static_cast<size_t>(c.expected[position])]->TabOrder(), static_cast<int>(position))
          << "declared " << c.expected[position];
    form->Show();
    Pump();
    EXPECT_EQ(form->ActiveControl(), controls[static_cast<size_t>(c.expected[0])]);
  }
}

// ---- Mouse tracking ----------------------------------------------------------------------------------------
class TLabelControl : public TGraphicControl {
public:
  explicit TLabelControl(TComponent* owner) : TGraphicControl(owner) {}
};

TEST_F(VclTest, MouseMovesSendEnterAndLeave) {
  auto* form = Make<TForm>();
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 100, 300, 200);
  auto* label = new TLabelControl(form);
  label->SetParent(form);
  label->SetBounds(10, 10, 50, 20);
  auto* panel = new TFillControl(form);
  panel->SetParent(form);
  panel->SetBounds(100, 10, 80, 40);
  std::vector<std::string> seen;
  label->OnMouseEnter = [&](TObject*) { seen.push_back("label+"); };
  label->OnMouseLeave = [&](TObject*) { seen.push_back("label-"); };
  panel->OnMouseEnter = [&](TObject*) { seen.push_back("panel+"); };
  panel->OnMouseLeave = [&](TObject*) { seen.push_back("panel-"); };
  form->Show();
  Pump();

  vcltest::MouseMove(100 + 20, 100 + 15);  // over the label
  Pump();
  EXPECT_TRUE(label->MouseInClient());
  vcltest::MouseMove(100 + 30, 100 + 18);  // still over it: nothing new
  vcltest::MouseMove(100 + 120, 100 + 20);  // over the panel
  Pump();
  EXPECT_FALSE(label->MouseInClient());
  EXPECT_TRUE(panel->MouseInClient());
  vcltest::MouseMove(100 + 250, 100 + 150);  // the form itself
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"label+", "label-", "panel+", "panel-"}));
  EXPECT_EQ(GetMouseControl(), form);

  // A windowed control holding the capture is left when the mouse leaves
  // it, and entered again when it comes back.
  seen.clear();
  vcltest::MouseMove(100 + 120, 100 + 20);
  vcltest::LeftDown();
  Pump();
  ASSERT_EQ(GetCapture(), panel->Handle());
  vcltest::MouseMove(100 + 250, 100 + 150);
  Pump();
  EXPECT_FALSE(panel->MouseInClient());
  EXPECT_EQ(GetMouseControl(), form);
  vcltest::MouseMove(100 + 120, 100 + 20);
  Pump();
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"panel+", "panel-", "panel+"}));
}

// A graphic control that comes or goes under a pointer at rest (a pause
// button shown where the play button just clicked was) is entered or left
// at once, as a move would; one that comes or goes elsewhere, or under a
// window that covers the spot, changes nothing.
TEST_F(VclTest, AControlShownOrHiddenUnderTheRestingPointerIsEnteredOrLeft) {
  auto* form = Make<TForm>();
  form->SetBorderStyle(bsNone);
  form->SetBounds(100, 100, 300, 200);
  std::vector<std::string> seen;
  auto label = [&](const char* name, int x, bool visible) {
    auto* c = new TLabelControl(form);
    c->SetParent(form);
    c->SetBounds(x, 10, 50, 20);
    c->SetVisible(visible);
    c->OnMouseEnter = [&seen, name](TObject*) { seen.push_back(std::string(name) + "+"); };
    c->OnMouseLeave = [&seen, name](TObject*) { seen.push_back(std::string(name) + "-"); };
    return c;
  };
  TLabelControl* play = label("play", 10, true);
  TLabelControl* pause = label("pause", 10, false);
  TLabelControl* other = label("other", 200, false);
  form->Show();
  Pump();
  vcltest::MouseMove(100 + 20, 100 + 15);  // over play
  Pump();
  ASSERT_EQ(seen, (std::vector<std::string>{"play+"}));

  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> seen;
    TControl* over;
  } cases[] = {
      {"play gives its place to pause", [&] { play->SetVisible(false);
         pause->SetVisible(true); },
       {"play-", "pause+"}, pause},
      {"and back", [&] { pause->SetVisible(false);
         play->SetVisible(true); }, {"pause-", "play+"}, play},
      {"another control comes and goes elsewhere", [&] { other->SetVisible(true);
         other->SetVisible(false); }, {},
       play},
      {"play goes, nothing in its place", [&] { play->SetVisible(false); }, {"play-"}, form},
  };
  for (const Case& c : cases) {
    seen.clear();
    c.change();
    EXPECT_EQ(seen, c.seen) << c.what;
    EXPECT_EQ(GetMouseControl(), c.over) << c.what;
  }

  // Under a window that covers the spot the pointer is not over the form.
  auto* cover = Make<TForm>();
  cover->SetBorderStyle(bsNone);
  cover->SetBounds(110, 105, 60, 40);
  cover->Show();
  Pump();
  vcltest::MouseMove(100 + 21, 100 + 15);
  Pump();
  ASSERT_EQ(GetMouseControl(), cover);
  seen.clear();
  play->SetVisible(true);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(GetMouseControl(), cover);
}

// ---- Pop-up menus ---------------------------------------------------------------------------------------------
TEST_F(VclTest, PopupMenuItemClickedThroughInjectedInput) {
  auto* form = Make<TForm>();
  form->SetBounds(0, 0, 300, 300);
  form->Show();
  Pump();
  auto* menu = new TPopupMenu(form);
  std::vector<std::string> clicked;
  menu->Items()->Add(NewItem(u"&One", 0, false, true, [&](TObject*) { clicked.push_back("one"); }));
  menu->Items()->Add(NewItem(u"&Two", 0, false, true, [&](TObject*) { clicked.push_back("two"); }));
  menu->Items()->Add(NewLine());
  menu->Items()->Add(NewItem(u"Three", 0, false, false, [&](TObject*) { clicked.push_back("three"); }));
  bool closed = false;
  menu->OnClose = [&](TObject*) { closed = true; };

  // The second item lies 22 to 44 pixels below the menu's top edge.
  vcltest::MouseMove(240, 200 + 35);
  vcltest::LeftDown();
  vcltest::LeftUp();
  vcltest::Key(VK_ESCAPE);  // closes the menu should the click miss
  menu->Popup(200, 200);
  FlushInputEvents();
  EXPECT_EQ(clicked, std::vector<std::string>{"two"});
  EXPECT_TRUE(closed);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(menu->PopupWindow(), nullptr);

  // A click on a disabled item does not pick it; Escape dismisses.
  clicked.clear();
  vcltest::MouseMove(240, 200 + 2 + 22 + 22 + 8 + 10);
  vcltest::LeftDown();
  vcltest::LeftUp();
  vcltest::Key(VK_ESCAPE);
  menu->Popup(200, 200);
  FlushInputEvents();
  EXPECT_TRUE(clicked.empty());

  // Shortcut texts.
  EXPECT_EQ(ShortCutToText(ShortCut('S', TShiftState{ssCtrl})), u"Ctrl+S");
  EXPECT_EQ(TextToShortCut(u"shift+ctrl+F5"), ShortCut(VK_F5, TShiftState{ssShift, ssCtrl}));
  EXPECT_EQ(TextToShortCut(u"Ctrl+"), 0);
}

// ---- Timers ------------------------------------------------------------------------------------------------------
TEST_F(VclTest, TimerFiresWithTheMessageClock) {
  auto* timer = Make<TTimer>();
  int fired = 0;
  timer->OnTimer = [&](TObject*) { ++fired; };
  timer->SetInterval(100);
  clock.Advance(99);
  Pump();
  EXPECT_EQ(fired, 0);
  clock.Advance(1);
  Pump();
  EXPECT_EQ(fired, 1);
  timer->SetEnabled(false);
  clock.Advance(500);
  Pump();
  EXPECT_EQ(fired, 1);
}

// ---- Exceptions ------------------------------------------------------------------------------------------------------
TEST_F(VclTest, HandleExceptionRoutesToOnException) {
  std::vector<std::string> reported;
  Application->OnException = [&](TObject* sender, const Exception& e) {
    reported.push_back(std::string(e.ClassName()) + ":" + UTF8Encode(e.Message()) + (sender ? ":sender" : ""));
  };
  auto raise = [&](auto error, TObject* sender) {
    try {
      throw error;
    } catch (...) {
      Application->HandleException(sender);
    }
  };
  raise(EConvertError(u"bad number"), Application);
  raise(EAbort(u"quiet"), nullptr);  // silent
  raise(std::runtime_error("plain"), nullptr);
  RouteExceptionToApplication(nullptr, std::make_exception_ptr(EInvalidOperation(u"from elsewhere")));
  EXPECT_EQ(reported, (std::vector<std::string>{"EConvertError:bad number:sender", "Exception:plain",
                                                 "EInvalidOperation:from elsewhere"}));

  // An event handler raising inside the message loop is reported, not lost.
  reported.clear();
  auto* form = Make<TForm>();
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 100, 100);
  auto* button = new TFillControl(form);
  button->SetParent(form);
  button->SetBounds(10, 10, 50, 30);
  button->OnClick = [](TObject*) { throw Exception(u"click failed"); };
  form->Show();
  Pump();
  vcltest::Click(20, 20);
  Pump();
  EXPECT_EQ(reported, std::vector<std::string>{"Exception:click failed:sender"});
}


// ---- Hints, the screen, actions and image lists ------------------------------------------------------------
int gHintsMade = 0;
class TCountingHint : public THintWindow {
  LUMIVO_CLASS(TCountingHint, THintWindow)

public:
  explicit TCountingHint(TComponent* owner) : THintWindow(owner) { ++gHintsMade; }
};
}  // namespace
LUMIVO_IMPLEMENT_CLASS(TCountingHint)
namespace {

TEST_F(VclTest, HintShowsAfterThePauseInTheHintWindowClass) {
  HintWindowClass = TCountingHint::StaticClass();
  auto* form = Make<TForm>();
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 200, 100);
  auto* button = new TFillControl(form);
  button->SetParent(form);
  button->SetBounds(10, 10, 50, 30);
  button->SetHint(u"Save|Saves the show");
  button->SetShowHint(true);
  form->Show();
  Pump();
  vcltest::MouseMove(20, 20);
  Pump();
  EXPECT_EQ(Application->Hint(), u"Saves the show");
  clock.Advance(Application->HintPause() - 1);
  Pump();
  EXPECT_TRUE(Application->HintWindow() == nullptr || !Application->HintWindow()->HandleAllocated());
  clock.Advance(1);
  Pump();
  ASSERT_NE(Application->HintWindow(), nullptr);
  EXPECT_EQ(gHintsMade, 1);
  EXPECT_TRUE(Application->HintWindow()->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(Application->HintWindow()->WindowHandle()));
  EXPECT_EQ(Application->HintWindow()->Caption(), u"Save");
  vcltest::Click(20, 20);  // a click takes the hint down
  Pump();
  EXPECT_FALSE(Application->HintWindow()->HandleAllocated());
  HintWindowClass = nullptr;
}

TEST_F(VclTest, ScreenReportsTheDisplay) {
  EXPECT_EQ(Screen->MonitorCount(), 1);
  EXPECT_EQ(Screen->WorkAreaRect(), Rect(0, 0, 1280, 984));
  EXPECT_EQ(Screen->PrimaryMonitor()->BoundsRect(), Rect(0, 0, 1280, 1024));
  EXPECT_EQ(Screen->Width(), 1280);
  EXPECT_NE(Screen->Cursors(crHandPoint), Screen->Cursors(crDefault));
  EXPECT_EQ(GetCursorShape(Screen->Cursors(crIBeam)), GetCursorShape(LoadCursor(nullptr, IDC_IBEAM)));
  int count = Screen->CursorCount();
  Screen->SetCursor(crHourGlass);
  EXPECT_EQ(Screen->CursorCount(), count + 1);
  Screen->SetCursor(crDefault);

  auto* form = Make<TForm>();
  form->SetBounds(0, 0, 280, 184);
  form->SetPosition(poScreenCenter);
  form->Show();
  Pump();
  EXPECT_EQ(form->BoundsRect(), Bounds(500, 400, 280, 184));
  EXPECT_EQ(Screen->ActiveForm(), form);
  EXPECT_EQ(Screen->FormCount(), 1);
}

TEST_F(VclTest, ActionShortCutRunsThroughTheFocusedForm) {
  auto* form = Make<TForm>();
  form->SetBounds(0, 0, 200, 100);
  auto* list = new TActionList(form);
  auto* action = new TAction(form);
  action->SetActionList(list);
  action->SetCaption(u"&Save");
  action->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
  int executed = 0;
  action->OnExecute = [&](TObject*) { ++executed; };
  auto* button = new TFillControl(form);
  button->SetParent(form);
  button->SetBounds(10, 10, 50, 30);
  button->SetAction(action);
  EXPECT_EQ(button->Caption(), u"&Save");
  form->Show();
  Pump();
  vcltest::KeyDown(VK_CONTROL);
  vcltest::Key('S');
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(executed, 1);
  // The action's state follows to the control; a disabled action runs nothing.
  action->SetEnabled(false);
  EXPECT_FALSE(button->Enabled());
  EXPECT_FALSE(action->Execute());
  EXPECT_EQ(executed, 1);
  action->SetEnabled(true);
  button->Click();
  EXPECT_EQ(executed, 2);
}

TEST_F(VclTest, IdleUpdatesTheActionListsOfShownFrames) {
  auto* form = Make<TForm>();
  form->SetBounds(0, 0, 200, 100);
  struct Case {
    bool shown;
    bool updated;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    auto* frame = new TFrame(form);
    frame->SetParent(form);
    frame->SetVisible(c.shown);
    auto* list = new TActionList(frame);
    auto* action = new TAction(frame);
    action->SetActionList(list);
    int updates = 0;
    list->OnUpdate = [&](TBasicAction*, bool& handled) {
      handled = true;
      ++updates;
    };
    form->Show();
    EXPECT_TRUE(Application->DoIdle());
    EXPECT_EQ(updates > 0, c.updated) << c.shown;
    delete frame;
  }
}

TEST_F(VclTest, ImageListKeepsTransparencyWhenDrawing) {
  TImageList images(nullptr);
  images.SetSize(4, 4);
  TBitmap strip(8, 4);
  strip.Canvas()->Brush()->SetColor(clFuchsia);
  strip.Canvas()->FillRect(Rect(0, 0, 8, 4));
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(0, 0, 2, 4));   // image 0: left half red
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect(Rect(4, 0, 8, 2));   // image 1: top half blue
  EXPECT_EQ(images.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(images.Count(), 2);

  TBitmap target(8, 4);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 8, 4));
  images.Draw(target.Canvas(), 0, 0, 0);
  images.Draw(target.Canvas(), 4, 0, 1);
  images.Draw(target.Canvas(), 4, 0, 7);  // out of range: nothing
  EXPECT_EQ(target.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(3, 1), clWhite);  // the fuchsia was transparent
  EXPECT_EQ(target.Canvas()->Pixels(5, 0), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(5, 3), clWhite);
}

TEST_F(VclTest, PopupMenuFollowsTheKeyboard) {
  auto* form = Make<TForm>();
  form->SetBounds(0, 0, 300, 300);
  form->Show();
  Pump();
  auto* menu = new TPopupMenu(form);
  std::vector<std::string> clicked;
  auto* sub = NewSubMenu(u"&More", {NewItem(u"&Deep", 0, false, true, [&](TObject*) { clicked.push_back("deep"); })});
  menu->Items()->Add(NewItem(u"&One", 0, false, true, [&](TObject*) { clicked.push_back("one"); }));
  menu->Items()->Add(sub);
  vcltest::Key(VK_DOWN);
  vcltest::Key(VK_DOWN);
  vcltest::Key(VK_RIGHT);  // opens "More" with "Deep" selected
  vcltest::Key(VK_RETURN);
  vcltest::Key(VK_ESCAPE);
  vcltest::Key(VK_ESCAPE);
  menu->Popup(50, 50);
  FlushInputEvents();
  EXPECT_EQ(clicked, std::vector<std::string>{"deep"});

  clicked.clear();
  vcltest::Key('O', u"o");  // the accelerator of "One" (typed as a character)
  vcltest::Key(VK_ESCAPE);
  menu->Popup(50, 50);
  FlushInputEvents();
  EXPECT_EQ(clicked.size(), 1u);
}

// A pop-up menu that hands its window to a look while it waits, then closes.
class TLookingPopupMenu : public TPopupMenu {
public:
  using TPopupMenu::TPopupMenu;
  std::function<void(HWND)> look;

protected:
  void MenuIdle() override {
    if (look) look(PopupWindow());
    CloseMenu();
  }
};

TEST_F(VclTest, PopupMenuShowsShortcutTextAfterATabAndTheDefaultItemBold) {
  auto* form = Make<TForm>();
  form->Show();
  auto* menu = new TLookingPopupMenu(form);
  menu->Items()->Add(NewItem(u"&Close\tAlt+F4", 0, false, true, nullptr));
  menu->Items()->Add(NewItem(u"&Close\tAlt+F4", 0, false, true, nullptr));
  menu->Items()->Add(NewItem(u"&Close", 0, false, true, nullptr));
  menu->Items()->Items(0)->SetDefault(true);
  // Ink (pixels off the menu colour) of an item's row left and right of the middle.
  struct Ink {
    int left = 0, right = 0;
  };
  std::vector<Ink> rows;
  menu->look = [&](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    DWORD back = vcltest::Pixel(h, 3, 3);
    for (int row = 0; row < 3; ++row) {
      Ink ink;
      for (int y = 2 + row * 22; y < 2 + (row + 1) * 22; ++y)
        for (int x = 2; x < r.right - r.left - 2; ++x)
          if (vcltest::Pixel(h, x, y) != back) ++((x < (r.right - r.left) / 2) ? ink.left : ink.right);
      rows.push_back(ink);
    }
  };
  menu->Popup(50, 50);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_GT(rows[0].left, rows[1].left);  // bold
  EXPECT_GT(rows[1].left, 0);
  EXPECT_GT(rows[1].right, 0);  // "Alt+F4" at the right
  EXPECT_EQ(rows[2].right, 0);  // nothing there without it
  EXPECT_EQ(rows[2].left, rows[1].left);  // the tab and what follows are not in the caption
}

// A sub-menu's row ends in a solid arrow pointing right: its ink is a
// column widest in the row's middle, narrowing to a point above and below.
TEST_F(VclTest, PopupMenuDrawsASolidArrowForASubMenu) {
  auto* form = Make<TForm>();
  form->Show();
  auto* menu = new TLookingPopupMenu(form);
  menu->Items()->Add(NewSubMenu(u"More", {NewItem(u"Inside", 0, false, true, nullptr)}));
  std::vector<int> widths;  // ink per pixel row in the last 20 pixels of the item
  menu->look = [&](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    const int w = r.right - r.left;
    const DWORD back = vcltest::Pixel(h, w - 4, 3);
    for (int y = 2; y < 24; ++y) {
      int n = 0;
      for (int x = w - 22; x < w - 3; ++x)
        if (vcltest::Pixel(h, x, y) != back) ++n;
      widths.push_back(n);
    }
  };
  menu->Popup(50, 50);
  // The rows with ink, top to bottom: they widen one by one to the tip's row
  // and narrow one by one after it (a glyph's strokes do not).
  std::vector<int> ink;
  for (int n : widths)
    if (n > 0) ink.push_back(n);
  ASSERT_GE(ink.size(), 5u);
  const size_t tip = static_cast<size_t>(std::max_element(ink.begin(), ink.end()) - ink.begin());
  EXPECT_GE(ink[tip], 4);
  EXPECT_GT(tip, 0u);
  EXPECT_LT(tip, ink.size() - 1);
  for (size_t i = 1; i < ink.size(); ++i)
    if (i <= tip) EXPECT_LT(ink[i - 1], ink[i]) << i;
    else EXPECT_GT(ink[i - 1], ink[i]) << i;
}

// Pop-up menus paint in the look they are given (the program's skin gives
// its own): the menu, its outline, the highlighted row, a disabled item's
// text and the separators.
TEST_F(VclTest, PopupMenuDrawsInTheLookItIsGiven) {
  const TPopupMenuLook system = PopupMenuLook();
  TPopupMenuLook look;
  look.Background = static_cast<TColor>(0x00F0E0D0);
  look.Text = static_cast<TColor>(0x00102030);
  look.HotBackground = static_cast<TColor>(0x0030C0F0);
  look.HotText = static_cast<TColor>(0x00FFFFFF);
  look.DisabledText = static_cast<TColor>(0x0080A0B0);
  look.Frame = static_cast<TColor>(0x00405060);
  look.Line = static_cast<TColor>(0x00607080);
  SetPopupMenuLook(look);
  auto rgb = [](TColor c) {
    const auto v = static_cast<DWORD>(c);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  };
  auto* form = Make<TForm>();
  form->Show();
  auto* menu = new TLookingPopupMenu(form);
  menu->Items()->Add(NewItem(u"First", 0, false, true, nullptr));
  menu->Items()->Add(NewLine());
  menu->Items()->Add(NewItem(u"Greyed", 0, false, false, nullptr));
  std::vector<DWORD> colours;  // every colour of the menu's pixels
  TRect bounds;
  menu->look = [&](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    bounds = TRect(r);
    for (int y = 0; y < r.bottom - r.top; ++y)
      for (int x = 0; x < r.right - r.left; ++x) colours.push_back(vcltest::Pixel(h, x, y));
  };
  vcltest::Key(VK_DOWN);  // the first row highlighted once the menu reads its keys
  menu->Popup(50, 50);
  SetPopupMenuLook(system);
  ASSERT_FALSE(colours.empty());
  auto count = [&](TColor c) { return std::count(colours.begin(), colours.end(), rgb(c)); };
  const int w = bounds.Width(), h = bounds.Height();
  EXPECT_EQ(colours[0], rgb(look.Frame));
  EXPECT_EQ(colours[static_cast<size_t>(w * h - 1)], rgb(look.Frame));
  EXPECT_GE(count(look.Frame), 2 * (w + h) - 4);
  EXPECT_GT(count(look.Background), 0);
  EXPECT_GT(count(look.HotBackground), 200) << "the highlighted row";
  EXPECT_GT(count(look.HotText), 0);
  EXPECT_GT(count(look.DisabledText), 0);
  EXPECT_GT(count(look.Line), 10) << "the separator";
}

// A control with a message map of its own.
class TProbeControl : public TCustomControl {
  LUMIVO_CLASS(TProbeControl, TCustomControl)
  LUMIVO_MESSAGES(TProbeControl)

public:
  explicit TProbeControl(TComponent* owner) : TCustomControl(owner) {}
  std::vector<std::string> log;

protected:
  void CMMouseEnter(TMessage& m) {
    log.push_back("own-enter");
    InheritedMessage(m);
  }
  void WMUserFive(TMessage& m) {
    log.push_back("user");
    m.Result = 42;
  }
};
}  // namespace
LUMIVO_IMPLEMENT_CLASS(TProbeControl)
LUMIVO_MESSAGE_MAP(TProbeControl) {
  m.On(CM_MOUSEENTER, &TProbeControl::CMMouseEnter).On(WM_USER + 5, &TProbeControl::WMUserFive);
}
namespace {

TEST_F(VclTest, MessagesGoThroughWindowProcAndTheMessageMap) {
  auto* form = Make<TForm>();
  auto* probe = new TProbeControl(form);
  probe->SetParent(form);
  bool entered = false;
  probe->OnMouseEnter = [&](TObject*) { entered = true; };

  EXPECT_EQ(probe->Perform(WM_USER + 5), 42);
  probe->Perform(CM_MOUSEENTER);
  EXPECT_EQ(probe->log, (std::vector<std::string>{"user", "own-enter"}));
  EXPECT_TRUE(entered);  // the ancestor's handling ran too
  EXPECT_TRUE(probe->MouseInClient());
  EXPECT_EQ(probe->Perform(WM_USER + 6), 0);  // nobody's: the default handler
  EXPECT_FALSE(probe->HandleAllocated());     // messages alone make no window
  EXPECT_FALSE(form->HandleAllocated());

  // WindowProc can be replaced to subclass the control.
  TWndMethod old = probe->WindowProc;
  probe->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_USER + 5) m.Result = 7;
    else old(m);
  };
  EXPECT_EQ(probe->Perform(WM_USER + 5), 7);
  probe->WindowProc = old;

  // The window is made on first use, with its parents', and reaches the map.
  HWND h = probe->Handle();
  EXPECT_TRUE(form->HandleAllocated());
  EXPECT_EQ(GetParent(h), form->WindowHandle());
  EXPECT_EQ(FindControl(h), probe);
  EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 42);
  probe->RecreateWnd();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(probe->HandleAllocated());
  EXPECT_EQ(FindControl(probe->WindowHandle()), probe);
  form->DestroyHandle();
  EXPECT_FALSE(probe->HandleAllocated());
}

TEST_F(VclTest, ParentColorAndFontFollowTheParent) {
  auto* form = Make<TForm>();
  auto* child = new TProbeControl(form);
  auto* other = new TProbeControl(form);
  child->SetParent(form);
  other->SetParent(form);
  form->SetColor(clRed);
  form->Font()->SetName(u"DejaVu Serif");
  EXPECT_EQ(child->Color(), clRed);
  EXPECT_EQ(child->Font()->Name(), u"DejaVu Serif");
  other->SetColor(clBlue);
  other->Font()->SetSize(14);
  EXPECT_FALSE(other->ParentColor());
  EXPECT_FALSE(other->ParentFont());
  form->SetColor(clGreen);
  form->Font()->SetName(u"DejaVu Sans");
  EXPECT_EQ(child->Color(), clGreen);
  EXPECT_EQ(child->Font()->Name(), u"DejaVu Sans");
  EXPECT_EQ(other->Color(), clBlue);
  EXPECT_EQ(other->Font()->Name(), u"DejaVu Serif");
  other->SetParentColor(true);
  EXPECT_EQ(other->Color(), clGreen);
}

TEST_F(VclTest, PicturesPickTheirClassByExtension) {
  EXPECT_EQ(TPicture::FileFormatClass(u"bmp"), TBitmap::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass(u".ICO"), TIcon::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass(u"xyz"), nullptr);
  EXPECT_NE(GraphicFilter(TGraphic::StaticClass()).find(u"*.bmp"), UnicodeString::npos);

  const testsupport::TTempFolder scratch("lumivo-vcl-picture");
  UnicodeString file = scratch.WSub("picture.bmp");
  {
    TPicture picture;
    TBitmap* b = picture.Bitmap();
    b->SetSize(6, 4);
    b->Canvas()->Brush()->SetColor(clYellow);
    b->Canvas()->FillRect(Rect(0, 0, 6, 4));
    picture.SaveToFile(file);
  }
  TPicture loaded;
  int changes = 0;
  loaded.OnChange = [&](TObject*) { ++changes; };
  loaded.LoadFromFile(file);
  ASSERT_NE(dynamic_cast<TBitmap*>(loaded.Graphic()), nullptr);
  EXPECT_EQ(loaded.Width(), 6);
  EXPECT_EQ(loaded.Bitmap()->Canvas()->Pixels(5, 3), clYellow);
  EXPECT_GT(changes, 0);
  EXPECT_THROW(loaded.LoadFromFile(u"/tmp/picture.xyz"), EInvalidGraphic);
}

TEST_F(VclTest, RightClickOpensTheControlsPopupMenu) {
  auto* form = Make<TForm>();
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 300, 300);
  auto* label = new TLabelControl(form);
  label->SetParent(form);
  label->SetBounds(10, 200, 80, 20);
  std::vector<std::string> clicked;
  auto* formMenu = new TPopupMenu(form);
  formMenu->Items()->Add(NewItem(u"Form item", 0, false, true, [&](TObject*) { clicked.push_back("form"); }));
  auto* labelMenu = new TPopupMenu(form);
  labelMenu->Items()->Add(NewItem(u"Label item", 0, false, true, [&](TObject*) { clicked.push_back("label"); }));
  form->SetPopupMenu(formMenu);
  label->SetPopupMenu(labelMenu);
  form->Show();
  Pump();

  auto rightClickThenPick = [&](int x, int y) {
    vcltest::MouseMove(x, y);
    vcltest::RightClick();
    vcltest::MouseMove(x + 20, y + 12);  // the menu's first item, just below the point
    vcltest::LeftDown();
    vcltest::LeftUp();
    vcltest::Key(VK_ESCAPE);
    Pump();
    FlushInputEvents();
  };
  rightClickThenPick(50, 50);
  rightClickThenPick(20, 205);
  EXPECT_EQ(clicked, (std::vector<std::string>{"form", "label"}));
  EXPECT_EQ(formMenu->PopupComponent(), form);
  EXPECT_EQ(labelMenu->PopupComponent(), label);

  // OnContextPopup may take the click for itself.
  clicked.clear();
  form->OnContextPopup = [](TObject*, TPoint, bool& handled) { handled = true; };
  rightClickThenPick(50, 50);
  EXPECT_TRUE(clicked.empty());
}

}  // namespace
