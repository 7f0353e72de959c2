/*
 * Forwards test input to the headless display and reads back what a window has drawn.
 * InstallHeadless puts the clock and a new display in place and RemoveHeadless takes both away, so
 * the helpers belong between those two calls. Input is only handed over here, so a test pumps
 * messages itself before checking results. Pixel reads the window's cairo surface, and PixelBox
 * calls it point by point to find where a colour lies.
 */
#include "platform/vcl/VclTestSupport.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>

#include "platform/display/HeadlessDisplay.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/StdCtrls.h"

namespace vcltest {

void InstallHeadless(TFakeClock& clock) {
  SetMessageClock(&clock);
  SetDisplay(std::make_unique<HeadlessDisplay>());
  FlushInputEvents();
}

// Input still queued and keys still held would otherwise carry over into the next test, so both
// are cleared before the display goes.
void RemoveHeadless() {
  FlushInputEvents();
  BYTE none[256] = {};
  SetKeyboardState(none);
  SetDisplay(nullptr);
  SetMessageClock(nullptr);
}

void MouseMove(int x, int y) { Headless()->MouseMove(x, y); }
void LeftDown() { Headless()->MouseDown(); }
void LeftUp() { Headless()->MouseUp(); }
void Click(int x, int y) { Headless()->Click(x, y); }
void RightClick() {
  Headless()->MouseDown(TInputButton::Right);
  Headless()->MouseUp(TInputButton::Right);
}
void Key(UINT vk, const UnicodeString& text) { Headless()->Key(vk, text); }
void KeyDown(UINT vk) { Headless()->KeyDown(vk); }
void KeyUp(UINT vk) { Headless()->KeyUp(vk); }
void Type(const UnicodeString& text) { Headless()->Text(text); }
// For 'a' this sends key 0x41 with the text "a": the case survives in the text alone.
void TypeKeys(const char* keys) {
  for (const char* p = keys; *p; ++p) {
    if (*p == '\r')
      Key(VK_RETURN, u"\r");
    else if (*p == '\x1b')
      Key(VK_ESCAPE, u"\x1b");
    else
      Key(static_cast<UINT>(std::toupper(static_cast<unsigned char>(*p))), UnicodeString(1, static_cast<WideChar>(*p)));
  }
}

TEdit* TypingField(TWinControl* parent, int x, int y, const UnicodeString& text) {
  auto* field = new TEdit(parent);
  field->SetParent(parent);
  field->SetBounds(x, y, 200, 24);
  // Set before the focus arrives, since an auto-selecting edit would then select its whole text
  // and lose the caret position.
  field->SetAutoSelect(false);
  field->SetText(text);
  field->SetSelStart(static_cast<Integer>(text.size()));
  field->SetFocus();
  return field;
}

void Wheel(int delta) { Headless()->Wheel(delta); }
void KeyboardToAnotherProgram(HWND topLevel) { DisplayFocusChanged(topLevel, false); }
void KeyboardBack(HWND topLevel) { DisplayFocusChanged(topLevel, true); }

void SetMonitor(const RECT& bounds, const RECT& workArea) {
  Headless()->SetMonitors({TDisplayMonitor{bounds, workArea, true}});
}

bool HasTaskbarButton(HWND topLevel) {
  const HeadlessDisplay::TopLevel* t = Headless()->Find(topLevel);
  return t && t->desc.taskbar;
}

int DisplayIconWidth(HWND topLevel) {
  const HeadlessDisplay::TopLevel* t = Headless()->Find(topLevel);
  return t && !t->icons.empty() ? t->icons.front().width : 0;
}

DWORD Pixel(HWND topLevel, int x, int y) {
  cairo_surface_t* s = GetTopLevelSurface(topLevel);
  // 0xFFFFFFFF means no surface or a point outside it; a real pixel has its top byte cleared
  // below, so the two cannot be confused.
  if (!s) return 0xFFFFFFFF;
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  auto px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
  return px & 0x00FFFFFF;
}

TRect PixelBox(HWND topLevel, const TRect& area, const std::function<bool(DWORD rgb)>& match) {
  TRect box(0, 0, 0, 0);
  bool any = false;
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x) {
      if (!match(Pixel(topLevel, x, y))) continue;
      // A first match at (3, 4) starts the box as (3, 4, 4, 5); later matches only widen it.
      if (!any) box = TRect(x, y, x + 1, y + 1);
      box.Left = std::min<LONG>(box.Left, x);
      box.Top = std::min<LONG>(box.Top, y);
      box.Right = std::max<LONG>(box.Right, x + 1);
      box.Bottom = std::max<LONG>(box.Bottom, y + 1);
      any = true;
    }
  return box;
}

}  // namespace vcltest
