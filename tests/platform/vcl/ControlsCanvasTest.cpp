// Canvases of the control library on the headless display: bitmaps, painting and double buffering.
#include <gtest/gtest.h>

#include "platform/vcl/ControlsTestSupport.h"

namespace {

using controlstest::TFillControl;
using controlstest::VclTest;

// ---- Canvases ---------------------------------------------------------------------------------------------------
TEST_F(VclTest, CanvasDrawsIntoABitmap) {
  TBitmap bitmap(20, 20);
  TCanvas* c = bitmap.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 20, 20));
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 10, 10));
  c->Pen()->SetColor(clBlue);
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(10, 10, 20, 20);
  c->Pen()->SetColor(clLime);
  c->MoveTo(0, 15);
  c->LineTo(5, 15);

  EXPECT_EQ(c->Pixels(5, 5), clRed);
  EXPECT_EQ(c->Pixels(9, 9), clRed);
  EXPECT_EQ(c->Pixels(10, 9), clWhite);
  EXPECT_EQ(c->Pixels(10, 15), clBlue);  // the frame
  EXPECT_EQ(c->Pixels(19, 15), clBlue);
  EXPECT_EQ(c->Pixels(15, 15), clWhite);  // a clear brush leaves the inside
  EXPECT_EQ(c->Pixels(2, 15), clLime);
  EXPECT_EQ(c->Pixels(5, 15), clWhite);  // LineTo leaves the last point out
}

TEST_F(VclTest, ControlsPaintIntoTheirWindows) {
  auto* form = Make<TForm>();
  form->SetBorderStyle(bsNone);
  form->SetColor(clWhite);
  form->SetBounds(0, 0, 120, 80);
  auto* panel = new TFillControl(form);
  panel->Fill = clRed;
  panel->SetParent(form);
  panel->SetBounds(10, 10, 30, 30);
  panel->SetDoubleBuffered(true);
  form->Show();
  Pump();
  HWND top = form->Handle();
  EXPECT_EQ(vcltest::Pixel(top, 20, 20), 0xFF0000u);
  EXPECT_EQ(vcltest::Pixel(top, 60, 60), 0xFFFFFFu);
  panel->Fill = clBlue;
  panel->Invalidate();
  Pump();
  EXPECT_EQ(vcltest::Pixel(top, 20, 20), 0x0000FFu);
}

// A double-buffered control erases into its buffer through WM_ERASEBKGND
// (the buffer as both parameters), so a control that paints its parent's
// picture there, as see-through controls do, shows it; other erases of a
// buffered control leave the screen alone.
TEST_F(VclTest, DoubleBufferedControlsEraseIntoTheirBuffer) {
  auto* form = Make<TForm>();
  form->SetBorderStyle(bsNone);
  form->SetColor(clWhite);
  form->SetBounds(0, 0, 120, 80);
  auto* see = new TCustomControl(form);
  see->SetParent(form);
  see->SetBounds(10, 10, 30, 30);
  see->SetDoubleBuffered(true);
  int bufferErases = 0;
  TWndMethod inherited = see->WindowProc;
  see->WindowProc = [&, see](TMessage& m) {
    if (m.Msg == WM_ERASEBKGND) {
      if (m.WParam == static_cast<WPARAM>(m.LParam)) {
        ++bufferErases;
        TRect r = see->ClientRect();
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(reinterpret_cast<HDC>(m.WParam), reinterpret_cast<const RECT*>(&r), green);
        DeleteObject(green);
        m.Result = 1;
        return;
      }
    }
    inherited(m);
  };
  form->Show();
  Pump();
  EXPECT_GE(bufferErases, 1);
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 20, 20), 0x00FF00u);

  // The default erase of a buffered, not opaque control fills the buffer
  // with its brush.
  see->WindowProc = inherited;
  see->SetParentColor(false);
  see->SetColor(clBlue);
  see->Invalidate();
  Pump();
  EXPECT_EQ(vcltest::Pixel(form->Handle(), 20, 20), 0x0000FFu);
}

}  // namespace
