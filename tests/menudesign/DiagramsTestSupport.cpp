/*
 * Gives each test a fresh form and panel on the headless display, plays mouse and keys into them
 * and reads their pixels back. Input helpers turn a panel client point into a screen point, send
 * the event and then pump the message queue, so its effects are in place when they return. The
 * pixel helpers map client points to the form's window instead. TearDown detaches the handlers
 * before it deletes the form, as they may refer to a test's locals.
 */
#include "DiagramsTestSupport.h"

#include <cairo.h>

#include <cstdlib>
#include <string>

#include "skin/GDIPOBJ.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WindowSystem.h"

namespace diagramtest {

LUMIVO_IMPLEMENT_CLASS(TFillItem)

void TFillItem::PaintContent(TGPGraphics& graphics) {
  // Counts paints of every kind, renders into a bitmap included.
  ++Painted;
  TGPSolidBrush brush(Fill);
  graphics.FillRectangleF(&brush, TGPRectF{0, 0, BoundsF().Width, BoundsF().Height});
}

void SurfaceTest::SetUp() {
  // Comes before any window is made, so that the form is created on the headless display and the
  // fake clock.
  vcltest::InstallHeadless(clock);
  Application->ProcessMessages();
  form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 720, 600);
  panel = new TDiagramPanel(form);
  panel->SetParent(form);
  // Without a border the client area is the full 640 by 480, the same as the page, so client
  // pixels equal page units.
  panel->SetBorderStyle(bsNone);
  panel->SetColor(clWhite);
  panel->SetBounds(20, 20, 640, 480);
  panel->SetPageWidth(640);
  panel->SetPageHeight(480);
  panel->SetPanelOption(TDiagramPanelOption::Designing, true);
  panel->SetPanelOption(TDiagramPanelOption::RubberBand, true);
  form->Show();
  Pump();
}

void SurfaceTest::TearDown() {
  Application->OnException = nullptr;
  // Capture and key state outlive the form, so a test that stopped halfway could otherwise pass
  // them on.
  ReleaseCapture();
  BYTE none[256] = {};
  SetKeyboardState(none);
  // The handlers of a test hold its locals, gone by now.
  panel->OnItemAdded = nullptr;
  panel->OnItemRemoved = nullptr;
  panel->OnSelectItem = nullptr;
  panel->OnItemClick = nullptr;
  panel->OnDragQuery = nullptr;
  panel->OnDragEnd = nullptr;
  delete form;
  form = nullptr;
  Application->ProcessMessages();
  vcltest::RemoveHeadless();
}

TFillItem* SurfaceTest::AddItem(float x, float y, float w, float h, bool select) {
  auto* item = new TFillItem(form);
  item->SetParent(panel);
  item->SetBoundsF(x, y, w, h);
  if (select) panel->SelectItem(item);
  Pump();
  return item;
}

void SurfaceTest::MoveTo(int x, int y) {
  const TPoint p = ScreenOf(x, y);
  vcltest::MouseMove(p.X, p.Y);
  Pump();
}

void SurfaceTest::Press(int x, int y) {
  // Every press a second after the last: never a double click.
  clock.Advance(1000);
  MoveTo(x, y);
  vcltest::LeftDown();
  Pump();
}

void SurfaceTest::Release(int x, int y) {
  MoveTo(x, y);
  vcltest::LeftUp();
  Pump();
}

void SurfaceTest::Drag(TPoint from, TPoint to, int step) {
  Press(from.X, from.Y);
  TPoint at = from;
  while (!(at == to)) {
    // Each axis advances on its own and stops at its target: from (0, 0) to (7, 3) in steps of 3
    // the mouse visits (3, 3), (6, 3) and (7, 3). The step must be at least 1, or the loop would
    // not end.
    auto towards = [step](LONG a, LONG b) { return a < b ? std::min(b, a + step) : std::max(b, a - step); };
    at = TPoint(towards(at.X, to.X), towards(at.Y, to.Y));
    MoveTo(at.X, at.Y);
  }
  Release(to.X, to.Y);
}

void SurfaceTest::CtrlClickAt(int x, int y) {
  vcltest::KeyDown(VK_CONTROL);
  Pump();
  ClickAt(x, y);
  vcltest::KeyUp(VK_CONTROL);
  Pump();
}

void SurfaceTest::Key(UINT vk) {
  vcltest::Key(vk);
  Pump();
}

DWORD SurfaceTest::PixelAt(int x, int y) {
  const TPoint p = panel->ClientToScreen(TPoint(x, y));
  RECT r;
  GetWindowRect(form->Handle(), &r);
  return vcltest::Pixel(form->Handle(), p.X - r.left, p.Y - r.top);
}

TRect SurfaceTest::PixelBox(const TRect& area, const std::function<bool(DWORD)>& match) {
  const TPoint origin = panel->ClientToScreen(TPoint(0, 0));
  RECT r;
  GetWindowRect(form->Handle(), &r);
  const int ox = origin.X - r.left, oy = origin.Y - r.top;
  TRect box = vcltest::PixelBox(form->Handle(), OffsetRectBy(area, ox, oy), match);
  // An empty box means no match and is returned as it came.
  if (!box.IsEmpty()) box.Offset(-ox, -oy);
  return box;
}

void SurfaceTest::Shot(const char* name) {
  const char* dir = std::getenv("LUMIVO_SURFACE_SHOTS");
  if (!dir || !*dir) return;
  if (cairo_surface_t* s = GetTopLevelSurface(form->Handle())) {
    // Finishes pending drawing before the surface is written out.
    cairo_surface_flush(s);
    cairo_surface_write_to_png(s, (std::string(dir) + "/" + name + ".png").c_str());
  }
}

}  // namespace diagramtest
