// The skinned form and frame on the headless display: the design search,
// scaling to the screen, skin choice, the window shape, the skinned client
// band, the engine's listener across the form's end, and the look of the
// default skin.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "controls/forms/FormBaseInternal.h"
#include "controls/FormTestSupport.h"
#include "skin/KXNCScrlbr.h"
#include "core/xml/KXXMLPersistent.h"
#include "TestSupport.h"
#include "core/ComMgr.h"
#include "platform/rtl/TypInfo.h"

namespace {

namespace fs = std::filesystem;
using formtest::FormTest;

// A control for designs: a coloured box.
class TProbeBox : public TCustomControl {
  LUMIVO_CLASS(TProbeBox, TCustomControl)

public:
  explicit TProbeBox(TComponent* owner) : TCustomControl(owner) {}
};
LUMIVO_IMPLEMENT_CLASS(TProbeBox)

// Its design is compiled into the test program (tests/data/baseforms); the
// tests put other ones into the program folder and its "xforms" folder.
class TSearchedSkinForm : public TSkinForm {
  LUMIVO_CLASS(TSearchedSkinForm, TSkinForm)

public:
  explicit TSearchedSkinForm(TComponent* owner) : TSkinForm(owner) {}
  TProbeBox* Box = nullptr;
};
LUMIVO_PUBLISHED(TSearchedSkinForm) { p.Field(u"Box", &TSearchedSkinForm::Box); }

// No design anywhere.
class TLostSkinForm : public TSkinForm {
  LUMIVO_CLASS(TLostSkinForm, TSkinForm)

public:
  explicit TLostSkinForm(TComponent* owner) : TSkinForm(owner) {}
};
LUMIVO_IMPLEMENT_CLASS(TLostSkinForm)

// The protected views the tests look at.
class TProbeForm : public TSkinForm {
  LUMIVO_CLASS(TProbeForm, TSkinForm)

public:
  explicit TProbeForm(TComponent* owner) : TSkinForm(owner) {}
  using TSkinForm::GetContentRect;
  using TSkinForm::HasClientSkin;
};
LUMIVO_IMPLEMENT_CLASS(TProbeForm)

class DesignTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    RegisterClasses({TProbeBox::StaticClass()});
    SetProgramFolderForTests(UTF8ToString(dir_.string()));
  }
  void TearDown() override {
    SetProgramFolderForTests(u"");
    Screen->SetPixelsPerInch(DefaultPixelsPerInch);
    FormTest::TearDown();
  }
  void Write(const fs::path& file, const std::string& root) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<xform>" << root << "</xform>";
  }
  testsupport::TTempFolder folder_{"lumivo-baseforms"};
  const fs::path dir_ = folder_.Path();
};

// ---- Designs ---------------------------------------------------------------------------------------
TEST_F(DesignTest, TheDesignComesFromTheProgramFolderThenXformsThenTheProgramItself) {
  auto caption = [&] {
    auto* form = CreateSkinned<TSearchedSkinForm>(nullptr);
    const UnicodeString text = form->Caption();
    delete form;
    return text;
  };
  Write(dir_ / "TSearchedSkinForm.xfm", R"(<TSearchedSkinForm Caption="program folder"/>)");
  Write(dir_ / "xforms" / "TSearchedSkinForm.xfm", R"(<TSearchedSkinForm Caption="xforms"/>)");
  // The base class's design is never read.
  Write(dir_ / "TSkinForm.xfm", R"(<TSkinForm Caption="base" Tag="7"/>)");
  EXPECT_EQ(caption(), u"program folder");
  fs::remove(dir_ / "TSearchedSkinForm.xfm");
  EXPECT_EQ(caption(), u"xforms");
  fs::remove(dir_ / "xforms" / "TSearchedSkinForm.xfm");
  EXPECT_EQ(caption(), u"compiled in");

  // The compiled-in design: its properties, the caption button's hint, the
  // window around the client size it gives.
  auto* form = CreateSkinned<TSearchedSkinForm>(nullptr);
  made.push_back(form);
  EXPECT_EQ(form->Tag(), 0);
  EXPECT_EQ(form->BorderStyle(), bsDialog);
  EXPECT_EQ(form->CloseButton()->Hint(), u"Close the window");
  EXPECT_TRUE(form->IsNCSkinned());
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->ClientHeight(), 200);
  EXPECT_EQ(form->Width(), 300 + 4 + 4);  // the default skin's borders

  // No design anywhere: the error leaves the completion, the form is freed.
  auto* owner = new TComponent(nullptr);
  try {
    CreateSkinned<TLostSkinForm>(owner);
    ADD_FAILURE() << "no error";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), u"Resource TLostSkinForm not found");
  }
  EXPECT_EQ(owner->ComponentCount(), 0);
  delete owner;
}

TEST_F(DesignTest, ADesignSetsThePublishedPropertiesOfTheSkinnedForm) {
  Write(dir_ / "TSearchedSkinForm.xfm", R"xfm(
    <TSearchedSkinForm SkinName="Derived" SkinEnabled="False" FullSkin="True" TaskIcon="True"
                       ShowAnimate="False" AnimateTime="300" KeepingSize="kstWindow" AutoDock="True"
                       DockPos="dpLeft" Width="320" Height="240">
      <FormShape ClassName="TSkinFormShape" ShapeType="kxtRoundRect" Value1="12" Value2="8"/>
      <ExtendFrame ClassName="TExtendFrame" Left="1" Top="2" Right="3" Bottom="4"/>
      <NCMetrics ClassName="TNCMetrics" CaptionHeight="33" Left="6"/>
      <CustomButton ClassName="TCaptionButton" Hint="Help" SkinName="Button(2)"/>
    </TSearchedSkinForm>)xfm");
  auto* form = CreateSkinned<TSearchedSkinForm>(nullptr);
  made.push_back(form);
  EXPECT_EQ(form->SkinName(), u"Derived");
  EXPECT_FALSE(form->SkinEnabled());
  EXPECT_FALSE(form->SkinLoaded());  // not enabled: never loaded
  EXPECT_TRUE(form->FullSkin());
  EXPECT_TRUE(form->TaskIcon());
  EXPECT_FALSE(form->ShowAnimate());
  EXPECT_EQ(form->AnimateTime(), 300);
  EXPECT_EQ(form->KeepingSize(), kstWindow);
  EXPECT_TRUE(form->AutoDock());
  EXPECT_EQ(form->DockPos(), dpLeft);
  EXPECT_EQ(form->Width(), 320);
  EXPECT_EQ(form->FormShape()->ShapeType(), kxtRoundRect);
  EXPECT_EQ(form->FormShape()->Value1(), 12);
  EXPECT_EQ(form->FormShape()->Value2(), 8);
  EXPECT_EQ(form->ExtendFrame()->Bottom(), 4);
  EXPECT_EQ(form->NCMetrics()->CaptionHeight(), 33);
  EXPECT_EQ(form->NCMetrics()->Left(), 6);
  EXPECT_EQ(form->CustomButton()->Hint(), u"Help");
  EXPECT_EQ(form->CustomButton()->SkinName(), u"Button(2)");
  EXPECT_EQ(form->CustomButton()->Part(), SkinEngine->GetPart(u"Button", 2));
  for (const char16_t* name : {u"TSkinForm", u"TSkinFrame", u"TSkinFormShape", u"TExtendFrame", u"TCaptionButton"})
    EXPECT_NE(GetClass(name), nullptr) << UTF8Encode(name).c_str();
}

TEST_F(DesignTest, ADesignedModalFormReturnsItsResult) {
  auto* form = CreateSkinned<TSearchedSkinForm>(nullptr);
  made.push_back(form);
  form->OnShow = [&](TObject*) { PostMessage(form->Handle(), WM_APP + 1, 0, 0); };
  Application->OnMessage = [&](TMsg& msg, bool& handled) {
    if (msg.message != WM_APP + 1) return;
    form->SetModalResult(mrOk);
    handled = true;
  };
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_FALSE(form->Visible());
  // The close button ends it with mrCancel.
  form->OnShow = [&](TObject*) {
    RECT r;
    GetWindowRect(form->Handle(), &r);
    const TRect close = form->CloseButton()->BoundsRect();
    PostMessage(form->Handle(), WM_NCLBUTTONDOWN, HTCLOSE,
                MAKELPARAM(r.left + close.Left + 5, r.top + close.Top + 5));
    PostMessage(form->Handle(), WM_NCLBUTTONUP, HTCLOSE, MAKELPARAM(r.left + close.Left + 5, r.top + close.Top + 5));
  };
  EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST_F(DesignTest, ADesignOf96PixelsPerInchGrowsOnA120PixelsPerInchScreen) {
  SkinEngine->SetSkinPath(formtest::TestSkin());  // its frame gives the form no font
  Write(dir_ / "TSearchedSkinForm.xfm", R"(
    <TSearchedSkinForm ClientWidth="400" ClientHeight="300" PixelsPerInch="96" Font.Height="-12">
      <TProbeBox Name="Box" Left="100" Top="50" Width="80" Height="41"/>
    </TSearchedSkinForm>)");
  struct Case {
    Integer ppi;
    int clientWidth, clientHeight;
    TRect box;
    int fontHeight;
  };
  for (const Case& c :
       {Case{96, 400, 300, TRect(100, 50, 180, 91), -12}, Case{120, 500, 375, TRect(125, 63, 225, 114), -15}}) {
    SCOPED_TRACE(c.ppi);
    Screen->SetPixelsPerInch(c.ppi);
    auto* form = CreateSkinned<TSearchedSkinForm>(nullptr);
    EXPECT_EQ(form->PixelsPerInch(), c.ppi);
    EXPECT_EQ(form->ClientWidth(), c.clientWidth);
    EXPECT_EQ(form->ClientHeight(), c.clientHeight);
    EXPECT_EQ(form->Font()->Height(), c.fontHeight);
    ASSERT_NE(form->Box, nullptr);
    EXPECT_EQ(form->Box->BoundsRect(), c.box);
    delete form;
  }
  Screen->SetPixelsPerInch(DefaultPixelsPerInch);  // before the skin is read again
  SkinEngine->SetSkinPath(formtest::DefaultSkin());
}

// ---- Skin choice --------------------------------------------------------------------------------------------
TEST_F(FormTest, TheItemNamedLikeTheFormWinsOverSkinName) {
  struct Case {
    const char* name;
    UnicodeString skin;
    const char16_t* formName;
    const char16_t* item;
    Integer left;
  };
  const Case cases[] = {
      {"named item in the skin", formtest::TestSkin(), u"MainForm", u"MainForm", 9},
      {"no item of that name", formtest::TestSkin(), u"OtherForm", u"SkinForm", 5},
      {"the default skin has none", formtest::DefaultSkin(), u"NoSuchForm", u"SkinForm", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinEngine->SetSkinPath(c.skin);
    auto* form = Make<TSkinForm>([&](TSkinForm* f) { f->SetName(c.formName); });
    ASSERT_NE(form->SkinItem(), nullptr);
    EXPECT_EQ(form->SkinItem()->Name, c.item);
    EXPECT_EQ(form->SkinName(), c.item);
    EXPECT_EQ(form->NCMetrics()->Left(), c.left);
  }
  SkinEngine->SetSkinPath(formtest::DefaultSkin());
}

TEST_F(FormTest, AnInheritingItemTakesTheEmptyPartsFromItsBase) {
  SkinEngine->SetSkinPath(formtest::TestSkin());
  auto* form = Make<TSkinForm>([](TSkinForm* f) { f->SetSkinName(u"Derived"); });
  EXPECT_EQ(form->SkinItem()->Name, u"Derived");
  EXPECT_EQ(form->NCMetrics()->Left(), 3);                     // its own frame
  EXPECT_EQ(form->NCMetrics()->CaptionHeight(), 26 - 4);
  ASSERT_NE(form->CloseButton()->Part(), nullptr);  // the base's buttons
  EXPECT_TRUE(form->CloseButton()->Visible());
  EXPECT_EQ(form->CloseButton()->BoundsRect(), TRect(form->Width() - 34, 4, form->Width() - 4, 26));
  SkinEngine->SetSkinPath(formtest::DefaultSkin());
}

TEST_F(FormTest, AFormFindsItsItemAgainInANewSkin) {
  SkinEngine->SetSkinPath(formtest::TestSkin());
  auto* form = Make<TSkinForm>([](TSkinForm* f) { f->SetName(u"OtherForm"); });
  EXPECT_EQ(form->NCMetrics()->Left(), 5);
  // The item of the old skin goes with it; the form takes the new one's.
  SkinEngine->SetSkinPath(formtest::DefaultSkin());
  Pump();
  EXPECT_EQ(form->SkinItem(), SkinEngine->FindItem(u"SkinForm"));
  EXPECT_EQ(form->NCMetrics()->Left(), 4);
  EXPECT_EQ(form->CloseButton()->Part(), SkinEngine->GetPart(u"SkinForm", 6));
}

// ---- The engine's listener --------------------------------------------------------------------------------------
TEST_F(FormTest, AFreedFormIsNoLongerAListenerEvenWhenTheProgramQuits) {
  const int before = SkinEngine->ListenerCount();
  auto* form = CreateSkinned<TSkinForm>(nullptr);
  EXPECT_GT(SkinEngine->ListenerCount(), before);
  // The error message box's Exit button sets the application's Tag.
  Application->SetTag(9);
  delete form;
  Application->SetTag(0);
  EXPECT_EQ(SkinEngine->ListenerCount(), before);
  SkinEngine->Reload(true);  // walks the listeners: the freed form is not among them
}

// ---- Window shape ---------------------------------------------------------------------------------------------
TEST_F(FormTest, EachShapeTypeGivesItsWindowRegion) {
  auto* form = Make<TSkinForm>([](TSkinForm* f) {
    f->SetBounds(100, 100, 300, 200);
    f->SetShowAnimate(false);
  });
  form->Show();
  Pump();
  const int w = form->Width(), h = form->Height();
  HWND wnd = form->Handle();
  formbase::TRegion region(CreateRectRgn(0, 0, 0, 0));
  // The default skin's frame shapes the window by its image: the top
  // corners are rounded away, the bottom ones are square.
  EXPECT_EQ(form->FormShape()->ShapeType(), kxtAuto);
  ASSERT_NE(GetWindowRgn(wnd, region.Get()), ERROR);
  EXPECT_FALSE(PtInRegion(region.Get(), 0, 0));
  EXPECT_FALSE(PtInRegion(region.Get(), w - 1, 0));
  EXPECT_TRUE(PtInRegion(region.Get(), w / 2, 0));
  EXPECT_TRUE(PtInRegion(region.Get(), 0, h - 1));
  EXPECT_TRUE(PtInRegion(region.Get(), w / 2, h / 2));

  struct Case {
    TControlShapeType type;
    Integer value1, value2;
    bool corner;  // (1, 1) inside
  };
  const Case cases[] = {
      {kxtRect, 0, 0, true},
      {kxtRoundRect, 0, 0, true},  // no rounding: the rectangle's region
      {kxtRoundRect, 30, 30, false},
      {kxtEllipse, 0, 0, false},
  };
  // The shape as the window shows it: within its rectangle.
  formbase::TRegion window(CreateRectRgn(0, 0, w, h));
  formbase::TRegion rect(CreateRectRgn(0, 0, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    form->FormShape()->SetValue1(c.value1);
    form->FormShape()->SetValue2(c.value2);
    form->FormShape()->SetShapeType(c.type);
    ASSERT_NE(GetWindowRgn(wnd, region.Get()), ERROR);
    CombineRgn(region.Get(), region.Get(), window.Get(), RGN_AND);
    if (c.type == kxtRect) {
      CombineRgn(rect.Get(), region.Get(), nullptr, RGN_COPY);
      EXPECT_TRUE(PtInRegion(rect.Get(), w - 1, h - 1));
    }
    EXPECT_EQ(EqualRgn(region.Get(), rect.Get()) != 0, c.corner);
    EXPECT_EQ(PtInRegion(region.Get(), 1, 1) != 0, c.corner);
    EXPECT_TRUE(PtInRegion(region.Get(), w / 2, h / 2));
  }
  // kxtNormal takes the region away.
  form->FormShape()->SetShapeType(kxtNormal);
  EXPECT_EQ(GetWindowRgn(wnd, region.Get()), ERROR);
  // A window made again (another border style) takes the form's shape.
  form->FormShape()->SetShapeType(kxtEllipse);
  form->SetBorderStyle(bsSingle);
  ASSERT_NE(form->Handle(), wnd);
  ASSERT_NE(GetWindowRgn(form->Handle(), region.Get()), ERROR);
  EXPECT_FALSE(PtInRegion(region.Get(), 1, 1));
}

// ---- The skinned client band ----------------------------------------------------------------------------------
TEST_F(FormTest, FullSkinAndTheExtendFrameDecideWhatTheFormsColorPaints) {
  struct Case {
    const char* name;
    TFormBorderStyle style;
    bool fullSkin;
    TRect extend;  // left, top, right, bottom
    bool clientSkin;
    bool empty;  // else the client rectangle shrunk by extend
  };
  const Case cases[] = {
      {"plain", bsSizeable, false, TRect(0, 0, 0, 0), false, false},
      {"a band of 10", bsSizeable, false, TRect(10, 10, 10, 10), true, false},
      {"uneven band", bsSizeable, false, TRect(1, 2, 3, 4), true, false},
      {"full skin", bsSizeable, true, TRect(0, 0, 0, 0), true, true},
      {"an unset side", bsSizeable, false, TRect(-1, 0, 0, 0), true, true},
      {"borderless", bsNone, false, TRect(0, 0, 0, 0), true, true},
      {"a band wider than the client", bsSizeable, false, TRect(400, 0, 400, 0), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* form = Make<TProbeForm>([&](TProbeForm* f) {
      f->SetBorderStyle(c.style);
      f->SetBounds(100, 100, 300, 200);
    });
    form->FullSkin();
    form->SetFullSkin(c.fullSkin);
    form->ExtendFrame()->SetLeft(c.extend.Left);
    form->ExtendFrame()->SetTop(c.extend.Top);
    form->ExtendFrame()->SetRight(c.extend.Right);
    form->ExtendFrame()->SetBottom(c.extend.Bottom);
    EXPECT_EQ(form->HasClientSkin(), c.clientSkin);
    EXPECT_EQ(form->FullSkin(), c.fullSkin || c.style == bsNone || c.extend.Left == -1);
    const TRect client = form->ClientRect();
    const TRect expected = c.empty ? TRect() : TRect(c.extend.Left, c.extend.Top, client.Right - c.extend.Right,
                                                     client.Bottom - c.extend.Bottom);
    EXPECT_EQ(form->GetContentRect(false), expected);
    if (!c.empty) {
      TRect inWindow = expected;
      inWindow.Offset(4, 30);  // the default skin's left border and caption
      EXPECT_EQ(form->GetContentRect(true), inWindow);
    }
  }
}

TEST_F(FormTest, TheSkinPaintsTheBandAndTheFormsColorTheRest) {
  SkinEngine->SetSkinPath(formtest::TestSkin());
  auto* form = Make<TSkinForm>([](TSkinForm* f) {
    f->SetSkinName(u"Padded");
    f->SetBounds(100, 100, 300, 200);
    f->SetShowAnimate(false);
  });
  form->SetColor(clRed);
  form->Show();
  Pump();
  EXPECT_EQ(form->ExtendFrame()->Left(), 10);
  HWND wnd = form->Handle();
  const TRect c = form->ClientRectInWindow();
  EXPECT_EQ(vcltest::Pixel(wnd, c.Left + 5, c.Top + 5), 0xA0A0A0u);    // the active frame state
  EXPECT_EQ(vcltest::Pixel(wnd, c.Left + 50, c.Top + 50), 0xFF0000u);  // the form's colour
  EXPECT_EQ(vcltest::Pixel(wnd, 2, 100), 0xA0A0A0u);                   // the border
  // Deactivated, a two-state frame repaints its band too.
  SendMessage(wnd, WM_NCACTIVATE, 0, 0);
  Pump();
  EXPECT_EQ(vcltest::Pixel(wnd, c.Left + 5, c.Top + 5), 0x404040u);
  EXPECT_EQ(vcltest::Pixel(wnd, 2, 100), 0x404040u);
  SkinEngine->SetSkinPath(formtest::DefaultSkin());
}

// ---- The default skin's look -----------------------------------------------------------------------------------
std::atomic<DWORD> animatorNow{1000};
DWORD AnimatorClock() { return animatorNow.load(); }

class LookTest : public FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    SetSkinAnimatorClock(&AnimatorClock);
  }
  void TearDown() override {
    FormTest::TearDown();
    SetSkinAnimatorClock(nullptr);
  }
  // Lets every running fade reach its end.
  void FinishFades() {
    for (int i = 0; i < 12; ++i) {
      animatorNow += 20;
      TickSkinAnimators();
      Pump();
    }
  }
};

bool Near(DWORD pixel, DWORD rgb, int tolerance = 3) {
  for (int shift : {0, 8, 16}) {
    const int a = (pixel >> shift) & 0xFF, b = (rgb >> shift) & 0xFF;
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

TEST_F(LookTest, ADialogWithOnlyACloseButtonUsesTheWholeCaption) {
  auto* form = Make<TSkinForm>([](TSkinForm* f) {
    f->SetBorderStyle(bsDialog);
    f->SetBorderIcons({biSystemMenu});
    f->SetBounds(100, 100, 300, 200);
    f->SetShowAnimate(false);
    f->SetCaption(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  });
  form->Show();
  Pump();
  HWND wnd = form->Handle();
  const int w = form->Width();
  auto ink = [&](int fromX, int toX) {
    int n = 0;
    for (int x = fromX; x < toX; ++x)
      for (int y = 8; y < 22; ++y)
        if (Near(vcltest::Pixel(wnd, x, y), 0x3A4350, 40)) ++n;
    return n;
  };
  // No icon: the text starts at the icon's middle.
  EXPECT_EQ(ink(0, 16), 0);
  EXPECT_GT(ink(16, 30), 0);
  // Where minimise and maximise would be, the long text goes on; only the
  // close button's place is kept free.
  EXPECT_GT(ink(w - 94, w - 64), 0);
  EXPECT_FALSE(form->MinButton()->Visible());
  EXPECT_FALSE(form->MaxButton()->Visible());
  EXPECT_FALSE(form->RestoreButton()->Visible());
  const TRect close = form->CloseButton()->BoundsRect();
  EXPECT_EQ(ink(close.Left - 1, close.Left), 0);
}

TEST_F(LookTest, ScrollBarsOfTheFormAreSkinnedInsideItsFrame) {
  auto* form = Make<TSkinForm>([](TSkinForm* f) {
    f->SetBounds(100, 100, 360, 260);
    f->SetShowAnimate(false);
  });
  auto* box = new TProbeBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 500, 600);  // beyond the client area: both bars show
  form->Show();
  Pump();
  HWND wnd = form->Handle();
  const LONG_PTR style = GetWindowLongPtr(wnd, GWL_STYLE);
  ASSERT_TRUE((style & WS_VSCROLL) && (style & WS_HSCROLL));
  ASSERT_NE(form->NCScrollBar(), nullptr);
  EXPECT_TRUE(form->NCScrollBar()->Active());
  EXPECT_EQ(form->NCScrollBar()->Handle(), wnd);
  // The bars sit between the client area and the skinned border.
  const TRect client = form->ClientRectInWindow();
  EXPECT_EQ(client.Right, form->Width() - 4 - GetSystemMetrics(SM_CXVSCROLL));
  const int trackX = client.Right + GetSystemMetrics(SM_CXVSCROLL) / 2;
  EXPECT_TRUE(Near(vcltest::Pixel(wnd, trackX, client.Bottom - 30), 0xEEF0F3));  // the skin's track
  EXPECT_TRUE(Near(vcltest::Pixel(wnd, 1, client.Bottom - 30), 0xDCE6F3));       // the frame beside it
}

TEST_F(LookTest, TheDefaultSkinDrawsFrameCaptionAndCloseButton) {
  auto* form = Make<TSkinForm>([](TSkinForm* f) {
    f->SetBounds(100, 100, 400, 260);
    f->SetShowAnimate(false);
    f->SetCaption(u"Lumivo");
  });
  form->Show();
  Pump();
  HWND wnd = form->Handle();
  const int w = form->Width();
  // Active: the accent outline and the active caption colour.
  EXPECT_TRUE(Near(vcltest::Pixel(wnd, 0, 100), 0x3D7BD0));
  EXPECT_TRUE(Near(vcltest::Pixel(wnd, 200, 3), 0xDCE6F3));
  // The caption text in ink, right of the icon.
  int inked = 0;
  for (int x = 30; x < 90; ++x)
    for (int y = 8; y < 22; ++y)
      if (Near(vcltest::Pixel(wnd, x, y), 0x3A4350, 40)) ++inked;
  EXPECT_GT(inked, 20);
  // A new caption is painted in the skinned caption bar at once.
  form->SetCaption(u"");
  auto inkedPixels = [&] {
    int n = 0;
    for (int x = 30; x < 90; ++x)
      for (int y = 8; y < 22; ++y)
        if (Near(vcltest::Pixel(wnd, x, y), 0x3A4350, 40)) ++n;
    return n;
  };
  EXPECT_EQ(inkedPixels(), 0);
  form->SetCaption(u"Lumivo");
  EXPECT_EQ(inkedPixels(), inked);
  // Inactive: the grey outline and caption.
  SendMessage(wnd, WM_NCACTIVATE, 0, 0);
  Pump();
  EXPECT_TRUE(Near(vcltest::Pixel(wnd, 0, 100), 0x9AA5B4));
  EXPECT_TRUE(Near(vcltest::Pixel(wnd, 200, 3), 0xE7EBF0));
  SendMessage(wnd, WM_NCACTIVATE, 1, 0);
  Pump();

  // The close button: caption colour at rest, red when hot, full red pressed.
  const TRect close = form->CloseButton()->BoundsRect();
  EXPECT_EQ(close, TRect(w - 34, 4, w - 4, 26));
  const int px = close.Left + 5, py = close.Top + 11;  // left of the cross
  EXPECT_TRUE(Near(vcltest::Pixel(wnd, px, py), 0xDCE6F3));
  MoveTo(form, close.Left + 15, close.Top + 11);
  FinishFades();
  const DWORD hot = vcltest::Pixel(wnd, px, py);
  EXPECT_GT(static_cast<int>((hot >> 16) & 0xFF), 0xB0);
  EXPECT_LT(static_cast<int>((hot >> 8) & 0xFF), 0x70);
  vcltest::LeftDown();
  Pump();
  FinishFades();
  const DWORD down = vcltest::Pixel(wnd, px, py);
  EXPECT_TRUE(Near(down, 0xD9534F));
  MoveTo(form, 200, 100);
  vcltest::LeftUp();
  Pump();
}

}  // namespace

namespace {

// ---- The skinned frame ------------------------------------------------------------------------------------
class TTestSkinFrame : public TSkinFrame {
  LUMIVO_CLASS(TTestSkinFrame, TSkinFrame)

public:
  explicit TTestSkinFrame(TComponent* owner) : TSkinFrame(owner) {}
};
LUMIVO_IMPLEMENT_CLASS(TTestSkinFrame)

TEST_F(FormTest, AFramePaintsItsPartAndFindsItAgainInANewSkin) {
  SkinEngine->SetSkinPath(formtest::TestSkin());
  auto* form = Make<TSkinForm>([](TSkinForm* f) {
    f->SetBounds(100, 100, 300, 200);
    f->SetShowAnimate(false);
  });
  auto* frame = CreateSkinned<TTestSkinFrame>(form);
  frame->SetParent(form);
  EXPECT_EQ(frame->SkinName(), u"SkinForm");
  EXPECT_EQ(frame->BoundsRect(), TRect(20, 20, 140, 100));
  form->Show();
  Pump();
  const TRect c = form->ClientRectInWindow();
  EXPECT_EQ(vcltest::Pixel(form->Handle(), c.Left + 60, c.Top + 50), 0x404040u);  // state 0 of part 0
  frame->SetSkinName(u"Padded(0)");
  EXPECT_EQ(frame->SkinName(), u"Padded");  // part 0 is not written
  frame->SetSkinName(u"SkinForm(4)");
  EXPECT_EQ(frame->Part(), SkinEngine->GetPart(u"SkinForm", 4));
  Pump();
  EXPECT_EQ(vcltest::Pixel(form->Handle(), c.Left + 60, c.Top + 50), 0x00FF00u);

  // The part of the old skin goes with it.
  SkinEngine->SetSkinPath(formtest::DefaultSkin());
  EXPECT_EQ(frame->Part(), SkinEngine->GetPart(u"SkinForm", 4));
  Pump();
}

}  // namespace
