// The base form on the headless display: caption buttons, drags and sizing
// through the window system's loops, the modal loop and its owner, the
// placement arithmetic, the kept size, hints, docking and the task bar (its
// own non-client sizes, hit testing and system menu in FormBaseNCTest.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controls/FormTestSupport.h"
#include "controls/KXButton.h"

namespace {

using formtest::FormTest;
using formtest::SkinnedFormTest;

// ---- Drags through the window system's loops ------------------------------------------------------------
TEST_F(SkinnedFormTest, ACaptionDragMovesAndACornerDragSizesTheForm) {
  TSkinForm* form = Skinned(bsSizeable);
  const TRect start = form->BoundsRect();
  // The whole gesture is queued first: the move loop takes it from the queue.
  auto drag = [&](int x, int y, int dx, int dy) {
    const POINT from = At(form, x, y);
    vcltest::MouseMove(from.x, from.y);
    vcltest::LeftDown();
    vcltest::MouseMove(from.x + dx, from.y + dy);
    vcltest::LeftUp();
    Pump();
  };
  drag(150, 15, 40, 25);
  EXPECT_EQ(form->BoundsRect(), TRect(start.Left + 40, start.Top + 25, start.Right + 40, start.Bottom + 25));
  const int w = form->Width(), h = form->Height();
  drag(w - 2, h - 2, 30, 20);
  EXPECT_EQ(form->Width(), w + 30);
  EXPECT_EQ(form->Height(), h + 20);
  EXPECT_EQ(form->Left(), start.Left + 40);
  // The buttons follow the right edge.
  EXPECT_EQ(form->CloseButton()->BoundsRect().Right, form->Width() - 4);
}

// ---- Caption buttons ----------------------------------------------------------------------------------------
TEST_F(SkinnedFormTest, OnlyAPressAndReleaseOnTheSameEnabledButtonActs) {
  struct Case {
    const char* name;
    int pressX;     // from the right edge
    int releaseX;   // from the right edge; 0: outside the form
    bool closed;
    bool minimized;
  };
  const Case cases[] = {
      {"close on close", 19, 19, true, false},
      {"close, released on minimise", 19, 79, false, false},
      {"minimise on minimise", 79, 79, false, true},
      {"close, released outside", 19, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSkinForm* form = Skinned(bsSizeable);
    int closes = 0;
    form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    const int w = form->Width();
    PressAt(form, w - c.pressX, 15);
    if (c.releaseX) {
      ReleaseAt(form, w - c.releaseX, 15);
    } else {
      vcltest::MouseMove(5, 1000);
      vcltest::LeftUp();
      Pump();
    }
    EXPECT_EQ(closes, c.closed ? 1 : 0);
    EXPECT_EQ(IsIconic(form->Handle()), c.minimized);
    EXPECT_EQ(form->Visible(), !c.closed);
    delete form;
    Forget(form);
  }
}

TEST_F(SkinnedFormTest, ADoubleClickOnTheCaptionMaximisesAndRestores) {
  TSkinForm* form = Skinned(bsSizeable);
  const TRect normal = form->BoundsRect();
  auto doubleClick = [&] {
    const POINT p = At(form, 150, 15);
    vcltest::Click(p.x, p.y);
    vcltest::Click(p.x, p.y);
    Pump();
    clock.Advance(GetDoubleClickTime() + 1);
  };
  doubleClick();
  EXPECT_TRUE(IsZoomed(form->Handle()));
  EXPECT_FALSE(form->MaxButton()->Visible());
  EXPECT_TRUE(form->RestoreButton()->Visible());
  doubleClick();
  EXPECT_FALSE(IsZoomed(form->Handle()));
  EXPECT_EQ(form->BoundsRect(), normal);
  EXPECT_TRUE(form->MaxButton()->Visible());
  EXPECT_FALSE(form->RestoreButton()->Visible());
  // Without the maximise icon the caption does not maximise.
  TSkinForm* fixed = Make<TSkinForm>([](TSkinForm* f) {
    f->SetBorderIcons({biSystemMenu, biMinimize});
    f->SetBounds(100, 100, 400, 300);
    f->SetShowAnimate(false);
  });
  fixed->Show();
  Pump();
  form = fixed;
  doubleClick();
  EXPECT_FALSE(IsZoomed(fixed->Handle()));
}

TEST_F(SkinnedFormTest, APressedButtonIsClearedWhenReenteredWithTheButtonUp) {
  TSkinForm* form = Skinned(bsSizeable);
  const int w = form->Width();
  PressAt(form, w - 19, 15);
  EXPECT_TRUE(form->CloseButton()->Pressed());
  MoveTo(form, 150, 15);  // off the button: no longer hot, still pressed
  EXPECT_FALSE(form->CloseButton()->Hot());
  EXPECT_TRUE(form->CloseButton()->Pressed());
  vcltest::MouseMove(5, 1000);
  vcltest::LeftUp();  // released away from the form: nothing reaches it
  Pump();
  EXPECT_TRUE(form->CloseButton()->Pressed());
  MoveTo(form, w - 19, 15);
  EXPECT_TRUE(form->CloseButton()->Hot());
  EXPECT_FALSE(form->CloseButton()->Pressed());
  // A later click on it closes as usual.
  clock.Advance(GetDoubleClickTime() + 1);
  int closes = 0;
  form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  vcltest::LeftDown();
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(closes, 1);
}

}  // namespace

namespace {

// ---- The modal loop --------------------------------------------------------------------------------------
// A form whose handler of WM_APP + 1 raises, and which notes the states of
// the windows it is told to watch while its modal loop runs.
class TWatchingForm : public TBaseForm {
public:
  explicit TWatchingForm(TComponent* owner) : TBaseForm(owner) {}
  std::vector<HWND> Watched;
  std::vector<bool> EnabledInside;

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_APP + 1) throw Exception(u"handler failed");
    if (m.Msg == WM_APP + 2) {
      for (HWND h : Watched) EnabledInside.push_back(IsWindowEnabled(h));
      return;
    }
    TBaseForm::WndProc(m);
  }
};

class ModalTest : public FormTest {
protected:
  TBaseForm* Shown(int x) {
    auto* f = Make<TBaseForm>([&](TBaseForm* form) {
      form->SetBounds(x, 100, 200, 150);
      form->SetShowAnimate(false);
    });
    f->Show();
    Pump();
    return f;
  }
};

TEST_F(ModalTest, TheModalOwnerIsTheUsableActiveWindowElseTheOwnerElseTheMainForm) {
  TBaseForm* main = Shown(10);
  Application->SetMainForm(main);
  TBaseForm* other = Shown(300);
  TBaseForm* ownerForm = Shown(600);
  auto* dialog = Make<TBaseForm>([&](TBaseForm*) {});
  auto* owned = new TBaseForm(ownerForm);  // owned by a form: freed with it
  owned->AfterConstruction();

  struct Case {
    const char* name;
    std::function<void()> arrange;
    TBaseForm* form;
    HWND expected;
  };
  const Case cases[] = {
      {"the active window", [&] { SetActiveWindow(other->Handle()); }, dialog, other->Handle()},
      {"a minimised active window is passed over for the owner form",
       [&] { ShowWindow(other->Handle(), SW_MINIMIZE); SetActiveWindow(other->Handle()); }, owned,
       ownerForm->Handle()},
      {"then the main form", [&] { ShowWindow(other->Handle(), SW_MINIMIZE); SetActiveWindow(other->Handle()); },
       dialog, main->Handle()},
      {"a disabled active window is passed over",
       [&] {
         ShowWindow(other->Handle(), SW_RESTORE);
         SetActiveWindow(other->Handle());
         EnableWindow(other->Handle(), false);
       },
       dialog, main->Handle()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    Pump();
    EXPECT_EQ(c.form->FindModalOwner(), c.expected);
    EnableWindow(other->Handle(), true);
  }

  // A tool window that is active stands for the window it belongs to.
  auto* tool = Make<TBaseForm>([&](TBaseForm* f) {
    f->SetBorderStyle(bsToolWindow);
    f->SetPopupParent(other);
    f->SetPopupMode(pmExplicit);
  });
  tool->Show();
  Pump();
  ShowWindow(other->Handle(), SW_RESTORE);
  SetActiveWindow(tool->Handle());
  EXPECT_EQ(dialog->FindModalOwner(), other->Handle());

  // Without a main form and anything usable: the application window.
  for (TBaseForm* f : {main, other, ownerForm, tool}) f->Hide();
  Application->SetMainForm(nullptr);
  Pump();
  EXPECT_EQ(dialog->FindModalOwner(), Application->Handle());
  // A form inside another window has no modal owner.
  dialog->SetParentWindow(main->Handle());
  EXPECT_EQ(dialog->FindModalOwner(), nullptr);
}

TEST_F(ModalTest, OnlyTheOwnerIsDisabledAndEverythingComesBackWhenAHandlerRaises) {
  TBaseForm* main = Shown(10);
  Application->SetMainForm(main);
  TBaseForm* other = Shown(300);
  ShowWindow(other->Handle(), SW_MINIMIZE);  // not usable as the owner
  Pump();
  SetActiveWindow(main->Handle());
  Pump();
  auto* dialog = Make<TWatchingForm>([&](TWatchingForm* f) { f->SetShowAnimate(false); });
  dialog->Watched = {main->Handle(), other->Handle()};

  std::vector<UnicodeString> reported;
  Application->OnException = [&](TObject*, const Exception& e) { reported.push_back(e.Message()); };
  Screen->SetCursor(crHourGlass);
  TCustomForm* focusedBefore = Screen->FocusedForm();
  dialog->OnShow = [&](TObject*) {
    PostMessage(dialog->Handle(), WM_APP + 2, 0, 0);  // notes who is enabled
    PostMessage(dialog->Handle(), WM_APP + 1, 0, 0);  // raises in the loop
    PostMessage(dialog->Handle(), WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(dialog->EnabledInside, (std::vector<bool>{false, true}));
  EXPECT_EQ(GetWindow(dialog->Handle(), GW_OWNER), main->Handle());
  EXPECT_EQ(reported, (std::vector<UnicodeString>{u"handler failed"}));
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->FormState().Contains(fsModal));
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_EQ(Screen->Cursor(), crHourGlass);
  EXPECT_EQ(Screen->FocusedForm(), focusedBefore);

  // A handler that raises before the loop: the error leaves ShowModal and
  // the state is restored all the same.
  dialog->OnShow = [&](TObject*) { throw EAbort(u"refused"); };
  EXPECT_THROW(dialog->ShowModal(), EAbort);
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->FormState().Contains(fsModal));
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_EQ(Screen->Cursor(), crHourGlass);
  Screen->SetCursor(crDefault);

  // ModalResult ends the loop with that result.
  dialog->OnShow = [&](TObject*) { PostMessage(dialog->Handle(), WM_APP + 3, 0, 0); };
  Application->OnMessage = [&](TMsg& msg, bool& handled) {
    if (msg.message != WM_APP + 3) return;
    dialog->SetModalResult(mrYes);
    handled = true;
  };
  EXPECT_EQ(dialog->ShowModal(), mrYes);
}

TEST_F(ModalTest, AVisibleOrDisabledFormCannotBeShownModally) {
  TBaseForm* visible = Shown(10);
  auto* disabled = Make<TBaseForm>([](TBaseForm* f) { f->SetEnabled(false); });
  for (TBaseForm* form : {visible, disabled}) {
    try {
      form->ShowModal();
      ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), u"Cannot make a visible window modal");
    }
    EXPECT_FALSE(form->FormState().Contains(fsModal));
  }
  EXPECT_EQ(Application->ModalLevel(), 0);
}

// ---- Placement --------------------------------------------------------------------------------------------
TEST_F(FormTest, CenteringTruncatesTowardZeroAndStaysInTheWorkArea) {
  // The headless screen is 1280 x 1024 with a work area of 1280 x 984.
  struct Case {
    TRect ref;
    int width, height;
    TPoint expected;
  };
  const Case cases[] = {
      {TRect(100, 100, 500, 400), 201, 101, TPoint(199, 199)},  // 99.5 -> 99
      {TRect(500, 500, 600, 600), 201, 101, TPoint(450, 500)},  // -50.5 -> -50, -0.5 -> 0
      {TRect(1200, 100, 1300, 200), 200, 100, TPoint(1080, 100)},  // right edge
      {TRect(100, 950, 200, 1000), 100, 100, TPoint(100, 884)},  // above the task bar
      {TRect(-100, -80, 0, 20), 100, 100, TPoint(0, 0)},         // left and top edges
  };
  // Borderless windows: no minimum size gets in the way.
  auto* ref = Make<TBaseForm>([](TBaseForm* f) { f->SetBorderStyle(bsNone); });
  auto* wnd = Make<TBaseForm>([](TBaseForm* f) { f->SetBorderStyle(bsNone); });
  for (const Case& c : cases) {
    ref->SetBoundsRect(c.ref);
    wnd->SetBounds(0, 0, c.width, c.height);
    CenterWindowOn(ref->Handle(), wnd->Handle());
    RECT r;
    GetWindowRect(wnd->Handle(), &r);
    EXPECT_EQ(TPoint(r.left, r.top), c.expected);
    EXPECT_EQ(r.right - r.left, c.width);
    int x = c.ref.Left + (c.ref.Width() - c.width) / 2, y = c.ref.Top + (c.ref.Height() - c.height) / 2;
    TBaseForm::ClampToWorkArea(x, y, c.width, c.height);
    EXPECT_EQ(TPoint(x, y), c.expected);
  }
  // Without a reference window: the monitor of the active (else main) form.
  wnd->SetBounds(0, 0, 280, 24);
  CenterWindowOn(nullptr, wnd->Handle());
  RECT r;
  GetWindowRect(wnd->Handle(), &r);
  EXPECT_EQ(TPoint(r.left, r.top), TPoint(500, 500));
}

TEST_F(FormTest, DockingSnapsToTheNearEdgesButNotToTheTaskBarEdge) {
  struct Case {
    const char* name;
    RECT workArea;  // of the 1280 x 1024 monitor
    TPoint at;
    TPoint expected;
    TAutoDockPos pos;
  };
  const RECT bottomBar{0, 0, 1280, 984}, leftBar{60, 0, 1280, 1024};
  const Case cases[] = {
      {"left", bottomBar, TPoint(5, 300), TPoint(0, 300), dpLeft},
      {"top", bottomBar, TPoint(300, 9), TPoint(300, 0), dpTop},
      {"right", bottomBar, TPoint(975, 300), TPoint(980, 300), dpRight},
      {"bottom, where the task bar is", bottomBar, TPoint(300, 820), TPoint(300, 820), dpNone},
      {"bottom without a task bar there", leftBar, TPoint(300, 820), TPoint(300, 824), dpBottom},
      {"left, where the task bar is", leftBar, TPoint(5, 300), TPoint(5, 300), dpNone},
      {"a corner: the later edge wins", bottomBar, TPoint(4, 3), TPoint(0, 0), dpTop},
      {"too far from every edge", bottomBar, TPoint(10, 10), TPoint(10, 10), dpNone},
  };
  auto* form = Make<TBaseForm>([](TBaseForm* f) { f->SetBounds(100, 100, 300, 200); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vcltest::SetMonitor(RECT{0, 0, 1280, 1024}, c.workArea);
    form->SetDockPos(dpNone);
    int x = c.at.X, y = c.at.Y;
    form->CalcDockPos(x, y);
    EXPECT_EQ(TPoint(x, y), c.expected);
    EXPECT_EQ(form->DockPos(), c.pos);
  }
}

// ---- Kept size ----------------------------------------------------------------------------------------------
TEST_F(SkinnedFormTest, ASkinChangeKeepsTheClientSizeOrTheWindowSizeAsTheSkinSays) {
  struct Case {
    const char* item;
    bool windowKept;
  };
  for (const Case c : {Case{"Derived", false}, Case{"WindowKept", true}}) {
    SCOPED_TRACE(c.item);
    TSkinForm* form = Skinned(bsSizeable);
    const TRect client = form->ClientRect();
    const int w = form->Width(), h = form->Height();
    EXPECT_EQ(w - client.Width(), 5 + 6);  // the SkinForm item's borders
    form->SetSkinName(UTF8ToString(c.item));
    Pump();
    EXPECT_EQ(form->KeepingSize(), c.windowKept ? kstWindow : kstClient);
    EXPECT_EQ(form->NCMetrics()->Left(), 3);
    if (c.windowKept) {
      EXPECT_EQ(form->Width(), w);
      EXPECT_EQ(form->Height(), h);
      EXPECT_EQ(form->ClientRect().Width(), w - 6);
    } else {
      EXPECT_EQ(form->ClientRect(), client);
      EXPECT_EQ(form->Width(), client.Width() + 6);
      EXPECT_EQ(form->Height(), client.Height() + 26 + 3);
    }
    delete form;
    Forget(form);
  }
}

TEST_F(SkinnedFormTest, AnItemWithoutStatesLeavesTheStandardFrame) {
  TSkinForm* form = Skinned(bsSizeable);
  const TRect client = form->ClientRect();
  form->SetSkinName(u"Bare");
  Pump();
  EXPECT_FALSE(form->SkinLoaded());
  EXPECT_FALSE(form->IsNCSkinned());
  EXPECT_EQ(form->Color(), clBtnFace);
  EXPECT_EQ(form->ClientRect(), client);
  EXPECT_EQ(form->Width(), client.Width() + 8);  // the window system's sizing frame
  // The caption buttons lose their parts.
  EXPECT_EQ(form->CloseButton()->Part(), nullptr);
  EXPECT_EQ(form->SysMenuIcon()->Part(), nullptr);
}

}  // namespace

namespace {

// ---- Hints ------------------------------------------------------------------------------------------------
TEST_F(SkinnedFormTest, CaptionButtonsShowTheirHintsInTheLibrarysHintWindow) {
  EXPECT_EQ(HintWindowClass, TKXHintWindow::StaticClass());
  TSkinForm* form = Skinned(bsSizeable);
  form->CloseButton()->SetHint(u"Close");
  const TRect close = form->CloseButton()->BoundsRect();
  const TRect client = form->ClientRectInWindow();
  struct Case {
    TPoint windowPoint;
    bool claimed;
  };
  for (const Case& c : {Case{TPoint(close.Left + 3, close.Top + 3), true}, Case{TPoint(150, 15), false}}) {
    THintInfo info;
    info.HintControl = form;
    info.CursorPos = TPoint(c.windowPoint.X - client.Left, c.windowPoint.Y - client.Top);
    info.HintStr = u"form";
    EXPECT_EQ(form->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintWindowClass, TKXHintWindow::StaticClass());
    EXPECT_EQ(info.HintStr, c.claimed ? u"Close" : u"form");
    if (c.claimed) {
      TRect expected = close;
      expected.Offset(-client.Left, -client.Top);
      EXPECT_EQ(info.CursorRect, expected);
    }
  }
}

// Minimised by its button and restored, a skinned form lays out as before.
TEST_F(SkinnedFormTest, MinimiseAndRestoreKeepAnchoredControlsInPlace) {
  TSkinForm* form = Skinned(bsSizeable);
  auto* anchored = new TKXButton(form);
  anchored->SetParent(form);
  anchored->SetBounds(250, 200, 100, 30);
  anchored->SetAnchors({akRight, akBottom});
  // A tall control reaching below the icon's client area asked for scroll bars.
  auto* tall = new TKXButton(form);
  tall->SetParent(form);
  tall->SetBounds(24, 24, 300, 120);
  tall->SetAnchors({akLeft, akTop, akRight});
  Pump();
  const TRect before = anchored->BoundsRect();
  const TRect client = form->ClientRect();
  form->MinButton()->Click();
  Pump();
  ASSERT_TRUE(IsIconic(form->Handle()));
  SendMessage(form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  Pump();
  EXPECT_EQ(form->ClientRect(), client);
  EXPECT_EQ(anchored->BoundsRect(), before);
  EXPECT_EQ(tall->Width(), 300);
}

// Resting on a caption button shows its hint; resting on another shows that
// one's; the caption between them shows none.
TEST_F(SkinnedFormTest, RestingOnACaptionButtonShowsItsHint) {
  TSkinForm* form = Skinned(bsSizeable);
  form->CloseButton()->SetHint(u"Close");
  form->MinButton()->SetHint(u"Minimise");
  Pump();
  auto restOn = [&](const TPoint& windowPoint) {
    const POINT p = At(form, windowPoint.X, windowPoint.Y);
    vcltest::MouseMove(p.x, p.y);
    Pump();
    clock.Advance(Application->HintPause() + 10);
    Pump();
    THintWindow* hint = Application->HintWindow();
    return hint && hint->HandleAllocated() && IsWindowVisible(hint->Handle()) ? hint->Caption() : UnicodeString(u"-");
  };
  const TRect close = form->CloseButton()->BoundsRect();
  const TRect min = form->MinButton()->BoundsRect();
  EXPECT_EQ(restOn(TPoint(close.Left + 4, close.Top + 4)), u"Close");
  EXPECT_EQ(restOn(TPoint(min.Left + 4, min.Top + 4)), u"Minimise");
  EXPECT_EQ(restOn(TPoint(min.Left - 40, min.Top + 4)), u"-");
  Application->CancelHint();
}

TEST_F(FormTest, TheHintWindowSitsBelowItsRectangleOnTheScreen) {
  auto* hint = new TKXHintWindow(nullptr);
  made.push_back(hint);
  hint->ActivateHint(TRect(100, 100, 160, 120), u"A hint");
  EXPECT_EQ(hint->BoundsRect(), TRect(100, 100, 160, 124));
  EXPECT_TRUE(IsWindowVisible(hint->Handle()));
  EXPECT_EQ(hint->Caption(), u"A hint");
  // Near the screen's corner it moves back onto the work area.
  hint->ActivateHint(TRect(1260, 1000, 1320, 1020), u"A hint");
  EXPECT_EQ(hint->BoundsRect(), TRect(1220, 960, 1280, 984));
  // A caption set outside the activation sizes the window to the text.
  hint->SetCaption(u"Another, longer hint");
  EXPECT_EQ(hint->Width(), hint->Canvas()->TextWidth(u"Another, longer hint") + 6);

  struct Case {
    UINT msg;
    bool ends;
  };
  for (const Case& c : {Case{WM_NCMOUSEMOVE, false}, Case{WM_MOUSEMOVE, false}, Case{WM_NCLBUTTONDOWN, true},
                        Case{WM_NCRBUTTONUP, true}, Case{WM_NCMBUTTONDBLCLK, true}, Case{WM_KEYDOWN, true}}) {
    TMsg msg;
    msg.message = c.msg;
    EXPECT_EQ(hint->IsHintMsg(msg), c.ends) << c.msg;
  }
}

}  // namespace

namespace {

// ---- Docking ----------------------------------------------------------------------------------------------------
TEST_F(FormTest, ADockedFormSlidesAwayLeavingAStripAndComesBackUnderTheMouse) {
  auto* form = Make<TBaseForm>([](TBaseForm* f) {
    f->SetBounds(200, 6, 300, 200);
    f->SetShowAnimate(false);
    f->SetAutoDock(true);
  });
  form->Show();
  Pump();
  // Shown near the top edge: it snaps there.
  EXPECT_EQ(form->DockPos(), dpTop);
  EXPECT_EQ(form->Top(), 0);
  int before = 0, after = 0;
  form->OnBeforeDock = [&](TObject*) { ++before; };
  form->OnAfterDock = [&](TObject*) { ++after; };

  // The mouse was over it and leaves: the next tick slides it up.
  MoveTo(form, 100, 100);
  clock.Advance(TBaseForm::DockTimerPeriod);
  Pump();
  vcltest::MouseMove(700, 700);
  WithClockRunning([&] { EXPECT_TRUE(PumpUntil([&] { return form->DockedHidden(); })); });
  EXPECT_EQ(form->Top(), 2 - form->Height());  // two pixels stay on the screen
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);

  // Onto the strip: it slides back down.
  vcltest::MouseMove(300, 1);
  WithClockRunning([&] { EXPECT_TRUE(PumpUntil([&] { return !form->DockedHidden(); })); });
  EXPECT_EQ(form->Top(), 0);
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(after, 2);

  // Dragged away it is no longer docked; dropped near the edge again it is.
  auto drag = [&](int dy) {
    const POINT from = At(form, 100, 10);
    vcltest::MouseMove(from.x, from.y);
    vcltest::LeftDown();
    vcltest::MouseMove(from.x, from.y + dy);
    vcltest::LeftUp();
    Pump();
  };
  drag(150);
  EXPECT_EQ(form->DockPos(), dpNone);
  EXPECT_EQ(form->Top(), 150);
  drag(-146);
  EXPECT_EQ(form->DockPos(), dpTop);
  EXPECT_EQ(form->Top(), 0);
}

TEST_F(FormTest, ADockedFormHidesIntoEachEdge) {
  struct Case {
    TPoint at;
    TAutoDockPos pos;
    TPoint hidden;  // where the strip leaves it on the 1280 x 1024 screen
  };
  const Case cases[] = {
      {TPoint(3, 300), dpLeft, TPoint(2 - 300, 300)},
      {TPoint(975, 300), dpRight, TPoint(1278, 300)},
      {TPoint(300, 4), dpTop, TPoint(300, 2 - 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    auto* form = Make<TBaseForm>([&](TBaseForm* f) {
      f->SetBorderStyle(bsNone);
      f->SetBounds(c.at.X, c.at.Y, 300, 200);
      f->SetShowAnimate(false);
      f->SetAutoDock(true);
    });
    form->Show();
    Pump();
    ASSERT_EQ(form->DockPos(), c.pos);
    WithClockRunning([&] { form->SlideDock(true); });
    EXPECT_EQ(form->BoundsRect().TopLeft(), c.hidden);
    EXPECT_TRUE(form->DockedHidden());
    WithClockRunning([&] { form->SlideDock(false); });
    EXPECT_FALSE(form->DockedHidden());
    delete form;
    Forget(form);
  }
}

// ---- Task bar -----------------------------------------------------------------------------------------------------
TEST_F(FormTest, TaskIconGivesAFormATaskBarButtonOfItsOwn) {
  auto* main = Make<TBaseForm>([](TBaseForm* f) { f->SetShowAnimate(false); });
  Application->SetMainForm(main);
  main->Show();
  auto* owned = Make<TBaseForm>([](TBaseForm* f) { f->SetShowAnimate(false); });
  owned->Show();
  Pump();
  EXPECT_EQ(GetWindow(owned->Handle(), GW_OWNER), main->Handle());
  EXPECT_FALSE(vcltest::HasTaskbarButton(owned->Handle()));
  owned->SetTaskIcon(true);
  EXPECT_TRUE(vcltest::HasTaskbarButton(owned->Handle()));
  owned->SetTaskIcon(false);
  EXPECT_FALSE(vcltest::HasTaskbarButton(owned->Handle()));

  // Made with one: no owner but the desktop's place.
  auto* own = Make<TBaseForm>([](TBaseForm* f) {
    f->SetShowAnimate(false);
    f->SetTaskIcon(true);
  });
  own->Show();
  Pump();
  EXPECT_TRUE(vcltest::HasTaskbarButton(own->Handle()));
  EXPECT_TRUE(GetWindowLongPtr(own->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

  HideApplicationTaskButton();
  const LONG_PTR app = GetWindowLongPtr(Application->Handle(), GWL_EXSTYLE);
  EXPECT_TRUE(app & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(app & WS_EX_APPWINDOW);
}

}  // namespace
