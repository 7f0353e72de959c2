// The base form on the headless display: its own non-client sizes, hit
// testing, caption buttons, drags and sizing through the window system's
// loops, the modal loop and its owner, the placement arithmetic and the
// kept size.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Common/VCLComponents/KXControls/FormTestSupport.h"
#include "Common/VCLComponents/KXControls/KXButton.h"

namespace {

using formtest::FormTest;

// ---- Non-client sizes ----------------------------------------------------------------------------
TEST(NCMetrics, NotifiesAroundEachRealChangeOutsideUpdates) {
  TNCMetrics m;
  std::vector<std::string> log;
  m.OnChanging = [&](TObject*) { log.push_back("changing " + std::to_string(m.Left())); };
  m.OnChange = [&](TObject*) { log.push_back("change " + std::to_string(m.Left())); };

  m.SetLeft(4);  // unchanged
  m.SetLeft(7);
  m.BeginUpdate();
  m.SetLeft(9);
  m.SetTop(1);
  m.EndUpdate();  // fires nothing
  EXPECT_EQ(log, (std::vector<std::string>{"changing 4", "change 7"}));

  log.clear();
  m.Reset();
  EXPECT_EQ(log, (std::vector<std::string>{"changing 9", "change 4"}));
  EXPECT_EQ(m.CaptionHeight(), 24);
  EXPECT_EQ(m.Top(), 4);

  TNCMetrics other;
  other.SetCaptionHeight(30);
  other.SetRight(2);
  log.clear();
  m.Assign(&other);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(m.CaptionHeight(), 30);
  EXPECT_EQ(m.Right(), 2);
  TCaptionButton notMetrics;
  EXPECT_THROW(m.Assign(&notMetrics), EConvertError);
}

// ---- Hit testing ----------------------------------------------------------------------------------------
class SkinnedFormTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    SkinEngine->SetSkinPath(formtest::TestSkin());
  }
  void TearDown() override {
    FormTest::TearDown();
    SkinEngine->SetSkinPath(formtest::DefaultSkin());
  }
  TSkinForm* Skinned(TFormBorderStyle style, bool show = true) {
    return Skinned(style, TBorderIcons{biSystemMenu, biMinimize, biMaximize}, show);
  }
  TSkinForm* Skinned(TFormBorderStyle style, TBorderIcons icons, bool show = true) {
    auto* form = Make<TSkinForm>([&](TSkinForm* f) {
      f->SetBorderStyle(style);
      f->SetBorderIcons(icons);
      f->SetBounds(100, 100, 400, 300);
      f->SetShowAnimate(false);
    });
    if (show) {
      form->Show();
      Pump();
    }
    return form;
  }
};

enum Spot { Caption, Client, Close, Max, Min, Icon, LeftEdge, RightEdge, TopEdge, BottomEdge, TL, TR, BL, BR };
constexpr int kSpots = BR + 1;

TEST_F(SkinnedFormTest, HitTestFollowsTheSkinnedFrameForEveryBorderStyleAndState) {
  // The test skin: borders 5 (left), 6 (right), 7 (bottom), caption band
  // down to row 30, close/maximise/minimise 30 x 22 from the right edge at
  // 4, 34 and 64, the icon at (8, 7).
  struct Case {
    TFormBorderStyle style;
    bool maximized;
    LRESULT expected[kSpots];
  };
  const LRESULT B = HTBORDER;
  const Case cases[] = {
      {bsSizeable, false,
       {HTCAPTION, HTCLIENT, HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTSYSMENU, HTLEFT, HTRIGHT, HTTOP, HTBOTTOM,
        HTTOPLEFT, HTTOPRIGHT, HTBOTTOMLEFT, HTBOTTOMRIGHT}},
      // Maximised: no sizing borders; the restore button takes the
      // maximise button's place.
      {bsSizeable, true, {HTCAPTION, HTCLIENT, HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTSYSMENU, B, B, B, B, B, B, B, B}},
      {bsSingle, false, {HTCAPTION, HTCLIENT, HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTSYSMENU, B, B, B, B, B, B, B, B}},
      {bsSingle, true, {HTCAPTION, HTCLIENT, HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTSYSMENU, B, B, B, B, B, B, B, B}},
      // A dialog has only the close button; its icon is not drawn.
      {bsDialog, false, {HTCAPTION, HTCLIENT, HTCLOSE, HTCAPTION, HTCAPTION, HTCAPTION, B, B, B, B, B, B, B, B}},
      {bsDialog, true, {HTCAPTION, HTCLIENT, HTCLOSE, HTCAPTION, HTCAPTION, HTCAPTION, B, B, B, B, B, B, B, B}},
      // Borderless: the skin's caption band still drags, no sizing borders.
      {bsNone, false,
       {HTCAPTION, HTCLIENT, HTCLOSE, HTCAPTION, HTCAPTION, HTCAPTION, HTCLIENT, HTCLIENT, HTCAPTION, HTCLIENT,
        HTCAPTION, HTCAPTION, HTCLIENT, HTCLIENT}},
      {bsNone, true,
       {HTCAPTION, HTCLIENT, HTCLOSE, HTCAPTION, HTCAPTION, HTCAPTION, HTCLIENT, HTCLIENT, HTCAPTION, HTCLIENT,
        HTCAPTION, HTCAPTION, HTCLIENT, HTCLIENT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.style) + (c.maximized ? " maximised" : " normal"));
    TSkinForm* form = Skinned(c.style);
    ASSERT_TRUE(form->IsNCSkinned());
    if (c.maximized) {
      ShowWindow(form->Handle(), SW_SHOWMAXIMIZED);
      Pump();
      ASSERT_TRUE(IsZoomed(form->Handle()));
      // The window system's frame lies outside the work area (1280 x 984).
      const TNCMetrics& sys = *form->SystemNCMetrics();
      EXPECT_EQ(form->BoundsRect(), TRect(-sys.Left(), -sys.Top(), 1280 + sys.Right(), 984 + sys.Bottom()));
    }
    const int w = form->Width(), h = form->Height();
    const POINT spots[kSpots] = {{150, 15},     {150, 150},    {w - 19, 15}, {w - 49, 15}, {w - 79, 15},
                                 {16, 15},      {2, 150},      {w - 2, 150}, {150, 1},     {150, h - 2},
                                 {1, 1},        {w - 2, 1},    {1, h - 2},   {w - 2, h - 2}};
    for (int s = 0; s < kSpots; ++s)
      EXPECT_EQ(HitTest(form, spots[s].x, spots[s].y), c.expected[s]) << "spot " << s;
    delete form;
    Forget(form);
  }
}

TEST_F(SkinnedFormTest, DisabledButtonsAnswerNeutralCodes) {
  TSkinForm* form = Skinned(bsSizeable);
  const int w = form->Width();
  form->CloseButton()->SetEnabled(false);
  form->SysMenuIcon()->SetEnabled(false);
  EXPECT_EQ(HitTest(form, w - 19, 15), HTOBJECT);
  EXPECT_EQ(HitTest(form, 16, 15), HTCAPTION);  // a press on it moves the window
  // A button the skin does not place keeps its rectangle but is hidden.
  form->CustomButton()->SetBoundsRect(TRect(200, 10, 30, 8));  // read as width and height
  EXPECT_EQ(form->CustomButton()->BoundsRect(), TRect(200, 10, 230, 18));
  EXPECT_EQ(HitTest(form, 210, 15), HTCAPTION);
  form->CustomButton()->SetVisible(true);
  EXPECT_EQ(HitTest(form, 210, 15), HTOBJECT);
}

// Restore takes Maximize's place only while the window is maximised: a
// dialog with nothing but the system menu shows its close box alone.
TEST_F(SkinnedFormTest, CaptionButtonsFollowTheBorderIconsAndTheWindowState) {
  struct Case {
    const char* what;
    TFormBorderStyle style;
    TBorderIcons icons;
    bool maximized;
    bool min, max, restore, close;
  };
  const Case cases[] = {
      {"single border, system menu only", bsSingle, {biSystemMenu}, false, false, false, false, true},
      {"dialog border", bsDialog, {biSystemMenu}, false, false, false, false, true},
      {"sizeable, all icons", bsSizeable, {biSystemMenu, biMinimize, biMaximize}, false, true, true, false, true},
      {"sizeable, maximised", bsSizeable, {biSystemMenu, biMinimize, biMaximize}, true, true, false, true, true},
  };
  for (const Case& c : cases) {
    TSkinForm* form = Skinned(c.style, c.icons);
    if (c.maximized) {
      form->SetWindowState(wsMaximized);
      Pump();
    }
    EXPECT_EQ(form->MinButton()->Visible(), c.min) << c.what;
    EXPECT_EQ(form->MaxButton()->Visible(), c.max) << c.what;
    EXPECT_EQ(form->RestoreButton()->Visible(), c.restore) << c.what;
    EXPECT_EQ(form->CloseButton()->Visible(), c.close) << c.what;
    delete form;
    Forget(form);
  }
}

// ---- Printing -------------------------------------------------------------------------------------------------
TEST_F(SkinnedFormTest, APrintedFormShowsItsSkinnedFrameAndItsClientArea) {
  TSkinForm* form = Skinned(bsSizeable);
  form->SetColor(clBlue);
  const int w = form->Width(), h = form->Height();
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(w, h);
  HDC dc = bitmap->Canvas()->Handle();
  EXPECT_EQ(form->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc),
                          PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN),
            1);
  auto pixel = [&](int x, int y) { return ColorToRGB(bitmap->Canvas()->Pixels(x, y)); };
  EXPECT_EQ(pixel(2, 100), RGB(0xA0, 0xA0, 0xA0));  // the active frame
  EXPECT_EQ(pixel(w - 19, 15), RGB(0xFF, 0, 0));    // the close button
  EXPECT_EQ(pixel(w / 2, h / 2), RGB(0, 0, 0xFF));  // the client area in the form's colour
  // A hidden form prints all the same.
  form->Hide();
  Pump();
  bitmap->Canvas()->Brush()->SetColor(clWhite);
  bitmap->Canvas()->FillRect(TRect(0, 0, w, h));
  form->Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
  EXPECT_EQ(pixel(2, 100), RGB(0x40, 0x40, 0x40));  // inactive now
  EXPECT_EQ(pixel(w / 2, h / 2), RGB(0, 0, 0xFF));
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
}

// ---- Client area -------------------------------------------------------------------------------------------
TEST_F(SkinnedFormTest, TheClientAreaIsTheSkinnedFramesInside) {
  struct Case {
    TFormBorderStyle style;
    RECT expected;  // for a window at (100, 100, 500, 400)
    LRESULT result;
  };
  const Case cases[] = {
      {bsSizeable, {105, 130, 494, 393}, WVR_VALIDRECTS},
      {bsDialog, {105, 130, 494, 393}, WVR_VALIDRECTS},
      {bsNone, {100, 100, 500, 400}, 0},  // borderless keeps the platform's rectangle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    TSkinForm* form = Skinned(c.style, false);
    NCCALCSIZE_PARAMS p;
    p.rgrc[0] = RECT{100, 100, 500, 400};
    p.rgrc[1] = RECT{0, 0, 1, 1};
    EXPECT_EQ(SendMessage(form->Handle(), WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p)), c.result);
    EXPECT_TRUE(EqualRect(&p.rgrc[0], &c.expected));
    if (c.result == WVR_VALIDRECTS) {
      EXPECT_TRUE(EqualRect(&p.rgrc[1], &c.expected));
    }
    RECT r{100, 100, 500, 400};
    SendMessage(form->Handle(), WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_TRUE(EqualRect(&r, &c.expected));
    // The window's own client area follows.
    RECT client;
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, form->Width() - (c.expected.left - 100) - (500 - c.expected.right));
    delete form;
    Forget(form);
  }
  // Without a skin the window system's frame stays.
  TSkinForm* plain = Skinned(bsSizeable, false);
  plain->SetSkinEnabled(false);
  NCCALCSIZE_PARAMS p;
  p.rgrc[0] = RECT{100, 100, 500, 400};
  SendMessage(plain->Handle(), WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
  const RECT standard{104, 123, 496, 396};
  EXPECT_TRUE(EqualRect(&p.rgrc[0], &standard));
  EXPECT_EQ(HitTest(plain, 150, 26), HTCLIENT);
}

}  // namespace

namespace {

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

// ---- The system menu ------------------------------------------------------------------------------------------
// Runs the steps while the form's menu waits for input (WM_ENTERIDLE reaches
// the owner); with none left, a click beside it closes the menu.
class SystemMenuTest : public SkinnedFormTest {
protected:
  // A click on the bare screen: the menu, which holds the mouse, closes (a
  // key would go to the focus, which a minimised window does not have).
  static void ClickAway() { vcltest::Click(1270, 1015); }
  void Watch(TBaseForm* form) {
    TWndMethod inner = form->WindowProc;
    form->WindowProc = [this, inner](TMessage& m) {
      if (m.Msg == WM_ENTERIDLE && m.WParam == MSGF_MENU) {
        GetWindowRect(reinterpret_cast<HWND>(m.LParam), &menuRect);
        ++idles;
        if (steps.empty()) {
          ClickAway();
        } else {
          auto step = std::move(steps.front());
          steps.pop_front();
          step();
        }
        return;
      }
      inner(m);
    };
  }
  RECT menuRect{};
  int idles = 0;
  std::deque<std::function<void()>> steps;
};

TEST_F(SystemMenuTest, AltSpaceOpensTheMenuAtTheIconWithItemsForTheFormsState) {
  enum Item { Restore, Move, Size, Minimize, Maximize, Close };
  const WPARAM ids[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
  struct Case {
    const char* name;
    TFormBorderStyle style;
    TBorderIcons icons;
    int show;  // SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_MINIMIZE
    bool enabled[6];
    WPARAM defaultItem;
  };
  const TBorderIcons all{biSystemMenu, biMinimize, biMaximize};
  const Case cases[] = {
      {"sizeable", bsSizeable, all, SW_SHOWNORMAL, {false, true, true, true, true, true}, SC_MAXIMIZE},
      {"sizeable maximised", bsSizeable, all, SW_SHOWMAXIMIZED, {true, false, false, true, false, true}, SC_RESTORE},
      {"sizeable minimised", bsSizeable, all, SW_MINIMIZE, {true, false, false, false, true, true}, SC_RESTORE},
      {"single", bsSingle, all, SW_SHOWNORMAL, {false, true, false, true, true, true}, SC_MAXIMIZE},
      {"dialog", bsDialog, TBorderIcons{biSystemMenu}, SW_SHOWNORMAL, {false, true, false, false, false, true},
       SC_MAXIMIZE},
      {"no maximise icon", bsSizeable, TBorderIcons{biSystemMenu, biMinimize}, SW_SHOWNORMAL,
       {false, true, true, true, false, true}, SC_MAXIMIZE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSkinForm* form = Skinned(c.style, c.icons);
    ShowWindow(form->Handle(), c.show);
    Pump();
    Watch(form);
    HWND wnd = form->Handle();
    HMENU menu = GetSystemMenu(wnd, false);
    bool enabled[6] = {};
    UINT defaultItem = 0;
    steps.push_back([&] {
      for (int i = 0; i < 6; ++i)
        enabled[i] = !(GetMenuState(menu, static_cast<UINT>(ids[i]), MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
      defaultItem = GetMenuDefaultItem(menu, false, GMDI_USEDISABLED);
      ClickAway();
    });
    idles = 0;
    if (c.show == SW_MINIMIZE) {
      // A minimised window asks for it by command.
      SendMessage(wnd, WM_SYSCOMMAND, SC_KEYMENU, u' ');
    } else {
      vcltest::KeyDown(VK_MENU);
      vcltest::Key(VK_SPACE, u" ");
      vcltest::KeyUp(VK_MENU);
    }
    Pump();
    ASSERT_GE(idles, 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(enabled[i], c.enabled[i]) << "item " << i;
    EXPECT_EQ(defaultItem, c.defaultItem);
    // The menu's top-left corner is the icon's lower-left one (the test
    // skin places the icon at (8, 7), 16 pixels square).
    if (c.show != SW_MINIMIZE) {
      EXPECT_EQ(TPoint(menuRect.left, menuRect.top), TPoint(At(form, 8, 23)));
    }
    EXPECT_TRUE(form->Visible());
    delete form;
    Forget(form);
  }
}

TEST_F(SystemMenuTest, APickedItemBecomesASystemCommand) {
  TSkinForm* form = Skinned(bsSizeable);
  Watch(form);
  int closes = 0;
  form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  steps.push_back([&] {
    EXPECT_TRUE(form->NCActive());  // the menu does not take the activation
    vcltest::Key('N', u"n");        // Mi&nimize
  });
  SendMessage(form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, u' ');
  Pump();
  EXPECT_TRUE(IsIconic(form->Handle()));
  EXPECT_EQ(closes, 0);
  ShowWindow(form->Handle(), SW_RESTORE);
  Pump();
  steps.push_back([] { vcltest::Key('C', u"c"); });  // &Close
  SendMessage(form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, u' ');
  Pump();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(form->Visible());

  // A form without its skin shows the same menu, with the same effect.
  TSkinForm* plain = Skinned(bsSizeable);
  plain->SetSkinEnabled(false);
  Watch(plain);
  closes = 0;
  plain->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  steps.push_back([] { vcltest::Key('C', u"c"); });
  SendMessage(plain->Handle(), WM_SYSCOMMAND, SC_KEYMENU, u' ');
  Pump();
  EXPECT_EQ(closes, 1);
}

TEST_F(SystemMenuTest, ADoubleClickOnTheIconClosesTheFormAndTwoSlowClicksDoNot) {
  for (bool slow : {true, false}) {
    SCOPED_TRACE(slow ? "slow" : "double click");
    TSkinForm* form = Skinned(bsSizeable);
    Watch(form);
    int closes = 0;
    form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    const POINT icon = At(form, 16, 15);
    // The first press opens the menu; while it is up the button is released
    // and the icon clicked again, which closes the menu.
    steps.push_back([&] {
      vcltest::LeftUp();
      if (slow) clock.Advance(GetDoubleClickTime() + 1);
      vcltest::Click(icon.x, icon.y);
    });
    vcltest::MouseMove(icon.x, icon.y);
    vcltest::LeftDown();
    Pump();
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(closes, slow ? 0 : 1);
    EXPECT_EQ(form->Visible(), slow);
    idles = 0;
    steps.clear();
    delete form;
    Forget(form);
    clock.Advance(GetDoubleClickTime() + 1);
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
