// The skinned list box on the headless display: its flat frame in the
// non-client area, printing with the frame, and its skinned scroll bars.
#include "controls/lists/KXListBox.h"

#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "platform/gdi/Gdi.h"

using namespace controlstest;

namespace {

class KXListBoxTest : public ControlsTest {};

// The list is 160 wide at (20, 20) in the form, so the form's pixel (20, 60) lies in the window's
// first column. A frame one pixel wide on both sides leaves 160 - 2 = 158 for the client.
TEST_F(KXListBoxTest, FlatFrameInTheNonClientArea) {
  TForm* form = MakeForm(50, 50, 300, 200);
  auto* list = new TKXListBox(form);
  list->SetParent(form);
  list->SetBounds(20, 20, 160, 100);
  list->SetCtl3D(false);
  // A TColor keeps red in its low byte while Pixel gives 0xRRGGBB, so this reads back as 0xFF0000.
  list->SetBorderColor(TColor(0x0000FF));  // red
  list->Items()->Add(u"one");
  form->Show();
  Pump();
  form->Repaint();
  Pump();
  EXPECT_TRUE(Near(vcltest::Pixel(form->Handle(), 20, 60), 0xFF0000)) << "the window's outer column";
  RECT client{};
  GetClientRect(list->Handle(), &client);
  EXPECT_EQ(client.right, 158) << "the frame lies outside the client";
  EXPECT_TRUE(list->ScrollBar()->Attached());
}

TEST_F(KXListBoxTest, PrintingDrawsTheFrameEvenWithoutABorder) {
  TForm* form = MakeForm(50, 50, 300, 200);
  auto* list = new TKXListBox(form);
  list->SetParent(form);
  list->SetBounds(20, 20, 100, 60);
  list->SetBorderStyle(bsNone);
  list->SetBorderColor(TColor(0x00FF00));  // green
  form->Show();
  Pump();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 60);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  // Asking for both parts in one message lets the client drawing run as well, and the frame has to
  // survive it.
  SendMessage(list->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT);
  const COLORREF corner = GetPixel(dc, 0, 30);
  // The bitmap must leave the context first, since GDI does not delete a selected one.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(corner & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
