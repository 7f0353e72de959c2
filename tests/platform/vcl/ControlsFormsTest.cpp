// Forms of the control library on the headless display: modal forms, styles, closing, keys, icons and layout.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/vcl/ControlsTestSupport.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"

namespace {

using controlstest::TFillControl;
using controlstest::VclTest;

// ---- Modal forms ---------------------------------------------------------------------------------------
class TRaisingForm : public TForm {
public:
  explicit TRaisingForm(TComponent* owner) : TForm(owner) {}
  bool OwnerWasDisabled = false;
  HWND Watched = nullptr;

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_APP + 1) {
      OwnerWasDisabled = !IsWindowEnabled(Watched);
      throw Exception(u"handler failed");
    }
    TForm::WndProc(m);
  }
};

TEST_F(VclTest, ShowModalDisablesTheOwnerAndRestoresItWhenAHandlerRaises) {
  auto* owner = Make<TForm>();
  owner->SetBounds(10, 10, 300, 200);
  owner->Show();
  Pump();
  ASSERT_TRUE(IsWindowEnabled(owner->Handle()));

  std::vector<UnicodeString> reported;
  Application->OnException = [&](TObject*, const Exception& e) { reported.push_back(e.Message()); };
  auto* dialog = Make<TRaisingForm>();
  dialog->Watched = owner->Handle();
  int modalLevelInside = -1;
  dialog->OnShow = [&](TObject*) {
    modalLevelInside = Application->ModalLevel();
    PostMessage(dialog->Handle(), WM_APP + 1, 0, 0);  // raises in the modal loop
    PostMessage(dialog->Handle(), WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(dialog->OwnerWasDisabled);
  EXPECT_EQ(modalLevelInside, 1);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], u"handler failed");
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->FormState().Contains(fsModal));
  EXPECT_EQ(Application->ModalLevel(), 0);

  // A handler that raises before the loop runs: the exception leaves
  // ShowModal and everything is restored all the same.
  dialog->OnShow = [&](TObject*) { throw EAbort(u"refused"); };
  EXPECT_THROW(dialog->ShowModal(), EAbort);
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  EXPECT_FALSE(dialog->FormState().Contains(fsModal));
  EXPECT_EQ(Application->ModalLevel(), 0);

  // ModalResult ends the loop; CloseQuery may refuse once.
  int asked = 0;
  dialog->OnShow = [&](TObject*) { PostMessage(dialog->Handle(), WM_APP + 2, 0, 0); };
  dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
  Application->OnMessage = [&](TMsg& msg, bool& handled) {
    if (msg.message == WM_APP + 2) {
      dialog->SetModalResult(mrOk);
      if (asked < 2) PostMessage(dialog->Handle(), WM_APP + 2, 0, 0);
      handled = true;
    }
  };
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);
  Application->OnMessage = nullptr;

  owner->Show();
  EXPECT_THROW(owner->ShowModal(), EInvalidOperation);
}

// A pop-up menu that picks its first item by a click, injected once the
// menu waits for input, as a user would.
class TClickingPopupMenu : public TPopupMenu {
public:
  explicit TClickingPopupMenu(TComponent* owner) : TPopupMenu(owner) {}

protected:
  void MenuIdle() override {
    if (clicked_ || !PopupWindow()) return;
    clicked_ = true;
    RECT r{};
    GetWindowRect(PopupWindow(), &r);
    vcltest::Click(r.left + 20, r.top + 8);
  }

private:
  bool clicked_ = false;
};

// A dialog opened from a button's click, or from the click on a pop-up
// menu's item that the button opened, takes the very first click on its
// own button: nothing the button or the menu held the mouse with is left,
// and a window manager reporting the focus late on the disabled owner
// does not put the owner in front of it.
TEST_F(VclTest, AModalFormOpenedFromAClickTakesItsFirstClick) {
  struct Case {
    bool throughMenu;
    bool lateFocusOnOwner;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    const bool throughMenu = c.throughMenu;
    SCOPED_TRACE(throughMenu ? "from a pop-up menu's item" : "from a button");
    SCOPED_TRACE(c.lateFocusOnOwner ? "focus reported on the owner" : "");
    auto* owner = Make<TForm>();
    owner->SetBorderStyle(bsNone);
    owner->SetBounds(100, 100, 300, 200);
    auto* button = new TShape(owner);  // a button without a window of its own
    button->SetParent(owner);
    button->SetBounds(10, 10, 80, 24);
    auto* dialog = Make<TForm>();
    dialog->SetBorderStyle(bsNone);
    dialog->SetPosition(poDesigned);
    dialog->SetBounds(150, 150, 200, 150);  // over its owner
    auto* ok = new TFillControl(dialog);
    ok->SetParent(dialog);
    ok->SetBounds(20, 20, 80, 30);
    int okClicks = 0;
    ok->OnClick = [&](TObject*) {
      ++okClicks;
      dialog->SetModalResult(mrOk);
    };
    bool shown = false, injected = false;
    dialog->OnShow = [&](TObject*) { shown = true; };
    HWND ownerHandle = owner->Handle();
    Application->OnMessage = [&](TMsg& msg, bool& handled) {
      if (msg.message != WM_APP + 5) return;
      ASSERT_EQ(GetActiveWindow(), dialog->Handle());
      DisplayFocusChanged(ownerHandle, true);
      handled = true;
    };
    // Once the dialog is drawn (its loop idle) the user clicks; once the
    // click is spent, a dialog still open has missed it.
    Application->OnIdle = [&](TObject*, bool& done) {
      if (!shown || !dialog->FormState().Contains(fsModal)) return;
      if (!injected) {
        injected = true;
        // The report comes once the dialog is up, before the click.
        if (c.lateFocusOnOwner) PostMessage(dialog->Handle(), WM_APP + 5, 0, 0);
        vcltest::Click(180, 180);
        return;
      }
      dialog->SetModalResult(mrAbort);
      done = false;
    };
    int result = mrNone;
    auto* menu = new TClickingPopupMenu(owner);
    auto* item = new TMenuItem(menu);
    item->SetCaption(u"Open");
    item->OnClick = [&](TObject*) { result = dialog->ShowModal(); };
    menu->Items()->Add(item);
    button->OnClick = [&](TObject*) {
      if (!throughMenu) {
        result = dialog->ShowModal();
        return;
      }
      const TPoint below = button->ClientToScreen(TPoint(0, button->Height()));
      menu->Popup(below.X, below.Y);
    };
    owner->Show();
    Pump();
    vcltest::Click(120, 120);
    Pump();
    Application->OnIdle = nullptr;
    Application->OnMessage = nullptr;
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    owner->Hide();
    Pump();
  }
}

// ---- Forms ------------------------------------------------------------------------------------------------------
TEST_F(VclTest, BorderStyleAndIconsMakeTheWindowStyle) {
  struct Case {
    TFormBorderStyle border;
    TBorderIcons icons;
    DWORD want;
    DWORD wantNot;
    DWORD wantEx;
  };
  const Case cases[] = {
      {bsSizeable, {biSystemMenu, biMinimize, biMaximize}, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0},
      {bsSingle, {biSystemMenu}, WS_CAPTION, WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0},
      {bsDialog, {biSystemMenu, biMinimize, biMaximize}, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX, WS_EX_DLGMODALFRAME},
      {bsToolWindow, {biSystemMenu}, WS_CAPTION, WS_THICKFRAME, WS_EX_TOOLWINDOW},
      {bsNone, {biSystemMenu}, WS_POPUP, WS_CAPTION | WS_SYSMENU, 0},
  };
  for (const Case& c : cases) {
    auto* form = Make<TForm>();
    form->SetBorderStyle(c.border);
    form->SetBorderIcons(c.icons);
    HWND h = form->Handle();
    auto style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    auto exStyle = static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE));
    EXPECT_EQ(style & c.want, c.want) << c.border;
    EXPECT_EQ(style & c.wantNot, 0u) << c.border;
    EXPECT_EQ(exStyle & c.wantEx, c.wantEx) << c.border;
  }
  // Changing the style later makes the window again.
  auto* form = Make<TForm>();
  form->SetBorderStyle(bsSizeable);
  form->Handle();
  form->SetBorderStyle(bsNone);
  EXPECT_EQ(GetWindowLong(form->Handle(), GWL_STYLE) & WS_CAPTION, 0);
}

TEST_F(VclTest, CloseAsksCloseQueryAndFollowsOnClose) {
  auto* form = Make<TForm>();
  form->SetBounds(0, 0, 200, 100);
  std::vector<std::string> seen;
  bool allow = false;
  TCloseAction decided = caHide;
  form->OnCloseQuery = [&](TObject*, bool& canClose) {
    seen.push_back("query");
    canClose = allow;
  };
  form->OnClose = [&](TObject*, TCloseAction& action) {
    seen.push_back("close");
    action = decided;
  };
  form->OnShow = [&](TObject*) { seen.push_back("show"); };
  form->OnHide = [&](TObject*) { seen.push_back("hide"); };
  form->Show();
  Pump();
  form->Close();
  EXPECT_TRUE(form->Visible());
  allow = true;
  decided = caNone;
  form->Close();
  EXPECT_TRUE(form->Visible());
  decided = caHide;
  PostMessage(form->Handle(), WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(seen, (std::vector<std::string>{"show", "query", "query", "close", "query", "close", "hide"}));

  // caFree releases the form once the waiting messages are handled.
  auto* freed = new TForm(nullptr);
  bool destroyed = false;
  freed->OnDestroy = [&](TObject*) { destroyed = true; };
  freed->AfterConstruction();
  freed->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  freed->Show();
  Pump();
  freed->Close();
  EXPECT_FALSE(destroyed);
  Pump();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(Screen->CustomFormCount(), 1);
}

TEST_F(VclTest, KeyPreviewLetsTheFormSeeKeysFirst) {
  auto* form = Make<TForm>();
  form->SetBounds(0, 0, 200, 100);
  auto* edit = new TFillControl(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 50, 20);
  edit->SetTabStop(true);
  std::vector<std::string> seen;
  form->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    seen.push_back("form" + std::to_string(key));
    if (key == VK_F2) key = 0;  // eaten
  };
  edit->OnKeyDown = [&](TObject*, Word& key, TShiftState) { seen.push_back("edit" + std::to_string(key)); };
  form->Show();
  Pump();
  ASSERT_EQ(GetFocus(), edit->Handle());
  vcltest::Key(VK_F1);
  Pump();
  EXPECT_EQ(seen, std::vector<std::string>{"edit112"});
  seen.clear();
  form->SetKeyPreview(true);
  vcltest::Key(VK_F1);
  vcltest::Key(VK_F2);
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"form112", "edit112", "form113"}));
}

// A frame on the form brings the shortcuts of its action lists, as long as
// it shows: a hidden frame (a page not on screen) takes no keys.
TEST_F(VclTest, AShownFramesActionListsTakeTheirShortcuts) {
  auto* form = Make<TForm>();
  form->SetBounds(0, 0, 300, 200);
  auto* frame = new TFrame(form);
  frame->SetParent(form);
  frame->SetBounds(0, 40, 300, 160);
  // The focus stays on the form's own control when the frame goes.
  auto* edit = new TFillControl(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 50, 20);
  edit->SetTabStop(true);
  auto* list = new TActionList(frame);
  auto* cut = new TAction(frame);
  cut->SetActionList(list);
  cut->SetShortCut(ShortCut('X', TShiftState{ssCtrl}));
  int executed = 0;
  cut->OnExecute = [&](TObject*) { ++executed; };
  std::vector<Word> keys;
  edit->OnKeyDown = [&](TObject*, Word& key, TShiftState) { keys.push_back(key); };
  form->Show();
  Pump();
  ASSERT_EQ(GetFocus(), edit->Handle());
  const auto ctrlX = [&] {
    vcltest::KeyDown(VK_CONTROL);
    vcltest::Key('X');
    vcltest::KeyUp(VK_CONTROL);
    Pump();
  };
  ctrlX();
  EXPECT_EQ(executed, 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), Word('X')), 0) << "the action took the key";
  frame->SetVisible(false);
  ctrlX();
  EXPECT_EQ(executed, 1);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), Word('X')), 1) << "the key went to the focused control";
}

// The window shows the form's icon; without one the application's; a dialog
// frame none. Changing the icon later reaches the window at once.
TEST_F(VclTest, TheFormsIconBecomesTheWindowsIcon) {
  auto makeIcon = [](int size) {
    const std::vector<DWORD> pixels(static_cast<size_t>(size * size), 0xFF3366CC);
    const std::vector<BYTE> maskBits(static_cast<size_t>(((size + 15) / 16) * 2 * size), 0);
    return CreateIcon(nullptr, size, size, 1, 32, maskBits.data(), reinterpret_cast<const BYTE*>(pixels.data()));
  };
  Application->Icon()->SetHandle(makeIcon(24));
  struct Case {
    TFormBorderStyle border;
    int ownIcon;  // 0: none
    int shown;
  };
  const Case cases[] = {{bsSizeable, 32, 32}, {bsSingle, 0, 24}, {bsDialog, 32, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "border " << c.border << " icon " << c.ownIcon);
    auto* form = Make<TForm>();
    form->SetBorderStyle(c.border);
    if (c.ownIcon) form->Icon()->SetHandle(makeIcon(c.ownIcon));
    form->Show();
    Pump();
    EXPECT_EQ(vcltest::DisplayIconWidth(form->Handle()), c.shown);
    if (c.border != bsDialog) {
      form->Icon()->SetHandle(makeIcon(48));
      EXPECT_EQ(vcltest::DisplayIconWidth(form->Handle()), 48);
    }
    form->Hide();
  }
  Application->Icon()->SetHandle(nullptr);
}

// Minimising and restoring a form leaves its layout as it was: no scroll
// bars for the icon's tiny client area, anchored controls where they were.
TEST_F(VclTest, MinimiseAndRestoreKeepTheLayout) {
  auto* form = Make<TForm>();
  form->SetBounds(50, 50, 400, 300);
  auto* anchored = new TFillControl(form);
  anchored->SetParent(form);
  anchored->SetBounds(250, 200, 100, 30);
  anchored->SetAnchors({akRight, akBottom});
  form->Show();
  Pump();
  const TRect before = anchored->BoundsRect();
  ShowWindow(form->Handle(), SW_MINIMIZE);
  Pump();
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 300);
  ShowWindow(form->Handle(), SW_RESTORE);
  Pump();
  EXPECT_EQ(anchored->BoundsRect(), before);
  EXPECT_FALSE(GetWindowLong(form->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
}

// The client area can change while the window keeps its size (a scroll
// bar or a frame coming or going): controls anchored to the far sides keep
// their distances to them, as with a change of the window's size.
TEST_F(VclTest, AnchoredControlsFollowTheClientAreaWhenTheWindowKeepsItsSize) {
  const struct {
    const char* what;
    std::function<void(TForm*)> change, undo;
  } kCases[] = {
      {"a horizontal scroll bar",
       [](TForm* f) {
         f->SetAutoScroll(false);
         f->HorzScrollBar()->SetRange(2000);
       },
       [](TForm* f) { f->HorzScrollBar()->SetRange(0); }},
      {"a vertical scroll bar",
       [](TForm* f) {
         f->SetAutoScroll(false);
         f->VertScrollBar()->SetRange(2000);
       },
       [](TForm* f) { f->VertScrollBar()->SetRange(0); }},
      {"the caption taken off",
       [](TForm* f) {
         HWND h = f->Handle();
         SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) & ~WS_CAPTION);
         SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
       },
       [](TForm* f) {
         HWND h = f->Handle();
         SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | WS_CAPTION);
         SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    auto* form = Make<TForm>();
    form->SetBounds(50, 50, 400, 300);
    auto* anchored = new TFillControl(form);
    anchored->SetParent(form);
    anchored->SetBounds(form->ClientWidth() - 110, form->ClientHeight() - 40, 100, 30);
    anchored->SetAnchors({akRight, akBottom});
    form->Show();
    Pump();
    auto gaps = [&] {
      return std::pair{form->ClientWidth() - anchored->Left() - anchored->Width(),
                       form->ClientHeight() - anchored->Top() - anchored->Height()};
    };
    ASSERT_EQ(gaps(), (std::pair{10, 10}));
    const TRect client = form->ClientRect();
    c.change(form);
    Pump();
    ASSERT_NE(form->ClientRect(), client);
    EXPECT_EQ(form->Width(), 400);
    EXPECT_EQ(gaps(), (std::pair{10, 10}));
    c.undo(form);
    Pump();
    EXPECT_EQ(form->ClientRect(), client);
    EXPECT_EQ(gaps(), (std::pair{10, 10}));
    form->Hide();
  }
}

// The scroll range of an auto-scrolling form: controls that stay put when
// the view shrinks span it; those anchored to the far edge move with it and
// never ask for scroll bars; those aligned there only add their room.
TEST_F(VclTest, AutoScrollRangeCountsOnlyWhatStaysPut) {
  struct Case {
    const char* what;
    TAnchors anchors;
    TAlign align;
    int horzRange, vertRange;
  };
  const Case cases[] = {
      {"left and top", {akLeft, akTop}, alNone, 260, 230},
      {"right and bottom", {akRight, akBottom}, alNone, 0, 0},
      {"all four sides", {akLeft, akTop, akRight, akBottom}, alNone, 0, 0},
      {"left and bottom", {akLeft, akBottom}, alNone, 260, 0},
      {"aligned right", {akLeft, akTop}, alRight, 60, 0},
      {"aligned bottom", {akLeft, akTop}, alBottom, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* form = Make<TForm>();
    form->SetBounds(0, 0, 400, 300);
    auto* control = new TFillControl(form);
    control->SetParent(form);
    control->SetBounds(200, 200, 60, 30);
    control->SetAnchors(c.anchors);
    control->SetAlign(c.align);
    form->Show();
    Pump();
    // The view shrinks below the control: only the first kind asks for bars.
    form->SetBounds(0, 0, 150, 120);
    Pump();
    EXPECT_EQ(form->HorzScrollBar()->Range(), c.horzRange);
    EXPECT_EQ(form->VertScrollBar()->Range(), c.vertRange);
    const bool bars = (GetWindowLong(form->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
    EXPECT_EQ(bars, c.horzRange > 0 && c.align == alNone);
    form->Hide();
  }
}

// ---- Scroll boxes and the program's cursors ------------------------------------------------------
TEST_F(VclTest, AScrollBoxDrawsItsBorderOutsideTheClientArea) {
  auto* form = Make<TForm>();
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 200, 200);
  auto* box = new TScrollBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 100, 80);
  form->Show();
  Pump();
  EXPECT_EQ(box->BorderStyle(), bsSingle);
  EXPECT_EQ(box->ClientWidth(), 100 - 2 * GetSystemMetrics(SM_CXEDGE));
  box->SetCtl3D(false);
  box->SetBorderStyle(bsNone);
  Pump();
  EXPECT_EQ(box->ClientWidth(), 100);
  EXPECT_EQ(box->ClientHeight(), 80);
}

// A container that records what it hears of its children.
class TWatchingBox : public TScrollBox {
public:
  explicit TWatchingBox(TComponent* owner) : TScrollBox(owner) {}
  std::vector<std::pair<TControl*, bool>> Heard;

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_CONTROLCHANGE) Heard.emplace_back(reinterpret_cast<TControl*>(m.WParam), m.LParam != 0);
    TScrollBox::WndProc(m);
  }
};

TEST_F(VclTest, AParentHearsOfChildrenComingAndGoing) {
  auto* box = Make<TWatchingBox>();
  auto* child = new TFillControl(nullptr);
  child->SetParent(box);
  auto* graphic = new TShape(nullptr);
  graphic->SetParent(box);
  delete child;
  graphic->SetParent(nullptr);
  const std::vector<std::pair<TControl*, bool>> expected = {{child, true}, {graphic, true}, {child, false},
                                                            {graphic, false}};
  EXPECT_EQ(box->Heard, expected);
  delete graphic;
}

TEST_F(VclTest, CustomCursorsTakeTheFirstFreeNumberBelowTheBuiltInOnes) {
  HCURSOR mine = LoadCursor(nullptr, IDC_CROSS);
  const int first = Screen->FindFreeCursorIndex();
  EXPECT_LT(first, crSizeAll);  // never a built-in number, even one that looks like the arrow
  EXPECT_EQ(Screen->RegisterCustomCursor(mine), first);
  EXPECT_EQ(Screen->Cursors(first), mine);
  const int second = Screen->RegisterCustomCursor(mine);
  EXPECT_EQ(second, first - 1);
  // Given back, a number answers the default cursor and is free again.
  EXPECT_EQ(Screen->UnregisterCustomCursor(first), mine);
  EXPECT_EQ(Screen->Cursors(first), Screen->Cursors(crDefault));
  EXPECT_EQ(Screen->FindFreeCursorIndex(), first);
  EXPECT_EQ(Screen->UnregisterCustomCursor(first), nullptr);
  Screen->UnregisterCustomCursor(second);
}

}  // namespace

// ---- The program's activation ----------------------------------------------------------------------
// The application hears through its forms when the program becomes the
// active one and when another program takes the focus.
TEST_F(VclTest, TheApplicationFollowsTheProgramsActivation) {
  std::vector<std::string> seen;
  Application->OnActivate = [&](TObject*) { seen.push_back("activate"); };
  Application->OnDeactivate = [&](TObject*) { seen.push_back("deactivate"); };
  auto* form = Make<TForm>();
  form->SetBounds(0, 0, 200, 100);
  form->Show();
  Pump();
  EXPECT_TRUE(Application->Active());
  DisplayFocusChanged(form->Handle(), false);
  Pump();
  EXPECT_FALSE(Application->Active());
  Application->OnActivate = nullptr;
  Application->OnDeactivate = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"activate", "deactivate"}));
}
