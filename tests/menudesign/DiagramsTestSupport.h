#pragma once
// What the design surface's tests share: a borderless form on the headless
// display with a designing panel (page 640 x 480 at zoom 1 unless a test
// changes it), items that paint a solid fill, scripted mouse and keys in
// panel client coordinates, and pixel probes of the form's surface. The
// user-interface thread only; the fake clock never advances by itself.
#include <gtest/gtest.h>

#include <vector>

#include "menudesign/Diagrams.h"
#include "platform/vcl/VclTestSupport.h"

namespace diagramtest {

// An item whose content is a solid rectangle of its colour.
class TFillItem : public TDiagramItem {
  LUMIVO_CLASS(TFillItem, TDiagramItem)

public:
  explicit TFillItem(TComponent* owner) : TDiagramItem(owner) {}
  ARGB Fill = 0xFF30A050;
  int Painted = 0;

protected:
  void PaintContent(TGPGraphics& graphics) override;
};

class SurfaceTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // An item at client bounds (x, y, w, h) of the panel, selected when asked.
  TFillItem* AddItem(float x, float y, float w, float h, bool select = false);
  void Pump() { Application->ProcessMessages(); }

  // Scripted input at panel client points.
  TPoint ScreenOf(int x, int y) { return panel->ClientToScreen(TPoint(x, y)); }
  void MoveTo(int x, int y);
  void Press(int x, int y);
  void Release(int x, int y);
  void ClickAt(int x, int y) {
    Press(x, y);
    Release(x, y);
  }
  // Presses at from, moves in steps of at most `step` pixels to `to`, releases there.
  void Drag(TPoint from, TPoint to, int step = 3);
  void CtrlClickAt(int x, int y);
  void Key(UINT vk);

  // The form's pixel at a panel client point, 0x00RRGGBB.
  DWORD PixelAt(int x, int y);
  // The box of pixels within the panel client rectangle that match.
  TRect PixelBox(const TRect& area, const std::function<bool(DWORD)>& match);

  // With LUMIVO_SURFACE_SHOTS set to a folder: the form as <name>.png there.
  void Shot(const char* name);

  TFakeClock clock{50000};
  TForm* form = nullptr;
  TDiagramPanel* panel = nullptr;
};

// The point opposite each resize handle (the one a resize keeps in place),
// as fractions of the item's width and height.
struct TOppositePoint {
  int zone;
  float fx, fy;
};
inline constexpr TOppositePoint kOppositePoints[] = {
    {diagramzone::TopLeft, 1, 1},    {diagramzone::Top, 0.5f, 1},  {diagramzone::TopRight, 0, 1},
    {diagramzone::Left, 1, 0.5f},    {diagramzone::Right, 0, 0.5f}, {diagramzone::BottomLeft, 1, 0},
    {diagramzone::Bottom, 0.5f, 0},  {diagramzone::BottomRight, 0, 0}};

inline bool IsRed(DWORD rgb) { return ((rgb >> 16) & 255) > 200 && ((rgb >> 8) & 255) < 60 && (rgb & 255) < 60; }
inline bool IsBlueish(DWORD rgb) { return (rgb & 255) > 150 && ((rgb >> 16) & 255) < 120; }
inline bool IsWhite(DWORD rgb) { return (rgb & 0xFFFFFF) == 0xFFFFFF; }

}  // namespace diagramtest
