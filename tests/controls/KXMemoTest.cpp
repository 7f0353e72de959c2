// The skinned memo on the headless display: its flat frame, its skinned
// scroll bars, and Clear before it has a window.
#include "controls/KXMemo.h"

#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "skin/KXCommon.h"

using namespace controlstest;

namespace {

class KXMemoTest : public ControlsTest {};

// A flat single border shows BorderColor along the inside of the client
// area; a 3D one keeps the platform's sunken edge.
TEST_F(KXMemoTest, FlatFrameInsideTheClientArea) {
  TForm* form = MakeForm(50, 50, 400, 200);
  const struct {
    bool ctl3d;
    bool framed;
  } kCases[] = {{false, true}, {true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ctl3d ? "3D" : "flat");
    auto* memo = new TKXMemo(form);
    memo->SetParent(form);
    memo->SetBounds(20, 20, 160, 100);
    memo->SetCtl3D(c.ctl3d);
    memo->SetBorderColor(TColor(0x0000FF));  // red
    form->Show();
    Pump();
    form->Repaint();
    Pump();
    RECT client{};
    GetClientRect(memo->Handle(), &client);
    TRect inWindow(client);
    ClientRectToWindowRect(memo->Handle(), inWindow);
    // The client's first row, in the form's coordinates.
    const DWORD px = vcltest::Pixel(form->Handle(), 20 + inWindow.Left + 40, 20 + inWindow.Top);
    EXPECT_EQ(Near(px, 0xFF0000), c.framed) << std::hex << px;
    delete memo;
  }
}

TEST_F(KXMemoTest, ClearWithoutAWindowMakesNone) {
  TKXMemo memo(nullptr);
  memo.SetText(u"kept");
  memo.Clear();
  EXPECT_FALSE(memo.HandleAllocated());
  EXPECT_EQ(memo.Text(), u"kept");

  TForm* form = MakeForm(50, 50, 300, 200);
  auto* shown = new TKXMemo(form);
  shown->SetParent(form);
  shown->SetText(u"gone");
  form->Show();
  Pump();
  shown->Clear();
  EXPECT_EQ(shown->Text(), u"");
}

TEST_F(KXMemoTest, SkinnedScrollBarsAttachToEveryWindow) {
  TForm* form = MakeForm(50, 50, 300, 200);
  auto* memo = new TKXMemo(form);
  memo->SetParent(form);
  memo->SetBounds(10, 10, 160, 100);
  form->Show();
  Pump();
  EXPECT_TRUE(memo->ScrollBar()->Attached());
  EXPECT_TRUE(memo->ScrollBar()->Track());
  TNCScrollBar settings(nullptr, SkinEngine);
  settings.SetAddSizeGrid(true);
  memo->SetScrollBar(&settings);
  EXPECT_TRUE(memo->ScrollBar()->AddSizeGrid());
  EXPECT_NE(memo->ScrollBar(), &settings) << "the memo keeps its own object";
}

}  // namespace
