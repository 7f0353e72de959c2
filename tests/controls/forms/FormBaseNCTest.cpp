// The base form's own non-client area: sizes, hit testing, printing, the client area and the system menu.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/FormTestSupport.h"

namespace {

using formtest::FormTest;
using formtest::SkinnedFormTest;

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

// The sizing bands of a sizeable form are strict (the right and bottom ones
// a pixel narrower than the border) and each shows its sizing cursor; a
// point just inside a band's limit is no longer a border.
TEST_F(SkinnedFormTest, SizingBandsAreStrictAndShowTheSizingCursors) {
  TSkinForm* form = Skinned(bsSizeable);
  const int w = form->Width(), h = form->Height();
  // Borders: 5 left, 6 right, 7 bottom, the system's 4 on top.
  struct Spot {
    const char* what;
    POINT at;
    LRESULT hit;
    LPCWSTR cursor;  // nil: not a sizing cursor
  };
  const Spot spots[] = {
      {"left band", {4, 150}, HTLEFT, IDC_SIZEWE},
      {"left limit", {5, 150}, HTCLIENT, nullptr},
      {"right band", {w - 5, 150}, HTRIGHT, IDC_SIZEWE},
      {"right limit", {w - 6, 150}, HTNOWHERE, nullptr},  // the pixel the strict band leaves out
      {"top band", {150, 3}, HTTOP, IDC_SIZENS},
      {"top limit", {150, 4}, HTCAPTION, nullptr},
      {"bottom band", {150, h - 6}, HTBOTTOM, IDC_SIZENS},
      {"bottom limit", {150, h - 7}, HTNOWHERE, nullptr},
      {"top-left", {0, 0}, HTTOPLEFT, IDC_SIZENWSE},
      {"top-right", {w - 1, 3}, HTTOPRIGHT, IDC_SIZENESW},
      {"bottom-left", {4, h - 1}, HTBOTTOMLEFT, IDC_SIZENESW},
      {"bottom-right", {w - 5, h - 6}, HTBOTTOMRIGHT, IDC_SIZENWSE},
  };
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  for (const Spot& spot : spots) {
    SCOPED_TRACE(spot.what);
    EXPECT_EQ(HitTest(form, spot.at.x, spot.at.y), spot.hit);
    MoveTo(form, spot.at.x, spot.at.y);
    if (spot.cursor)
      EXPECT_EQ(GetCursor(), LoadCursor(nullptr, spot.cursor));
    else
      EXPECT_EQ(GetCursor(), arrow);
  }
}

// What a sizing border keeps to, here or in a window manager's hands: the
// form's constraints, each only where it is set.
TEST_F(SkinnedFormTest, ConstraintsAreTheTrackSizes) {
  TSkinForm* form = Skinned(bsSizeable);
  MINMAXINFO plain{};
  SendMessage(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&plain));
  form->Constraints()->SetMinWidth(300);
  form->Constraints()->SetMaxHeight(500);
  MINMAXINFO limited{};
  SendMessage(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limited));
  EXPECT_EQ(limited.ptMinTrackSize, (POINT{300, plain.ptMinTrackSize.y}));
  EXPECT_EQ(limited.ptMaxTrackSize, (POINT{plain.ptMaxTrackSize.x, 500}));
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
// dialog with nothing but the system menu shows its close box alone. A form
// shown modally keeps the buttons its border icons ask for: a dialog that
// asks for minimise has it while its owner waits disabled behind it.
TEST_F(SkinnedFormTest, CaptionButtonsFollowTheBorderIconsAndTheWindowState) {
  struct Case {
    const char* what;
    TFormBorderStyle style;
    TBorderIcons icons;
    bool maximized;
    bool min, max, restore, close;
    bool modal = false;
  };
  const Case cases[] = {
      {"single border, system menu only", bsSingle, {biSystemMenu}, false, false, false, false, true},
      {"dialog border", bsDialog, {biSystemMenu}, false, false, false, false, true},
      {"sizeable, all icons", bsSizeable, {biSystemMenu, biMinimize, biMaximize}, false, true, true, false, true},
      {"sizeable, maximised", bsSizeable, {biSystemMenu, biMinimize, biMaximize}, true, true, false, true, true},
      {"single border with minimise", bsSingle, {biSystemMenu, biMinimize}, false, true, true, false, true},
      {"single border with minimise, modal", bsSingle, {biSystemMenu, biMinimize}, false, true, true, false, true,
       true},
      {"single border, system menu only, modal", bsSingle, {biSystemMenu}, false, false, false, false, true, true},
      {"sizeable, all icons, modal", bsSizeable, {biSystemMenu, biMinimize, biMaximize}, false, true, true, false,
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSkinForm* form = Skinned(c.style, c.icons, !c.modal);
    if (c.maximized) {
      form->SetWindowState(wsMaximized);
      Pump();
    }
    auto check = [&] {
      EXPECT_EQ(form->MinButton()->Visible(), c.min);
      EXPECT_EQ(form->MaxButton()->Visible(), c.max);
      EXPECT_EQ(form->RestoreButton()->Visible(), c.restore);
      EXPECT_EQ(form->CloseButton()->Visible(), c.close);
    };
    if (c.modal) {
      bool checked = false;
      form->OnShow = [&](TObject*) { PostMessage(form->Handle(), WM_APP + 1, 0, 0); };
      Application->OnMessage = [&](TMsg& msg, bool& handled) {
        if (msg.message != WM_APP + 1) return;
        check();
        checked = true;
        form->SetModalResult(mrOk);
        handled = true;
      };
      form->ShowModal();
      Application->OnMessage = nullptr;
      form->OnShow = nullptr;
      EXPECT_TRUE(checked);
      form->Show();
      Pump();
      EXPECT_EQ(form->MinButton()->Visible(), c.min) << "shown without a loop";
    } else {
      check();
      // One face from the start: minimised and back, the buttons are those
      // the window showed before.
      ShowWindow(form->Handle(), SW_MINIMIZE);
      Pump();
      ShowWindow(form->Handle(), SW_RESTORE);
      Pump();
      SCOPED_TRACE("after a minimise and a restore");
      check();
    }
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
