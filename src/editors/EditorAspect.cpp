/*
 * Fits a 16:9 or 4:3 rectangle into an area by trying the full width first and falling back to the
 * full height.
 */
#include "editors/EditorAspect.h"

bool IsWideAspectCode(Integer AspectCode) { return AspectCode != 2; }

TSize AspectRatioOfCode(Integer AspectCode) {
  return IsWideAspectCode(AspectCode) ? TSize(16, 9) : TSize(4, 3);
}

TRect FitAspectRect(const TRect& Area, Integer AspectCode) {
  if (Area.IsEmpty()) return TRect(Area.Left, Area.Top, Area.Left, Area.Top);
  const TSize ratio = AspectRatioOfCode(AspectCode);
  // Held in 64 bits so the products below cannot overflow. At 16:9, a 1600 x 600 area first gives
  // a height of 900, too tall, so it becomes 1066 x 600, placed 267 from the left.
  const long long w = Area.Width();
  const long long h = Area.Height();
  LONG fitW = static_cast<LONG>(w);
  LONG fitH = static_cast<LONG>(w * ratio.cy / ratio.cx);
  if (fitH > h) {
    fitH = static_cast<LONG>(h);
    fitW = static_cast<LONG>(h * ratio.cx / ratio.cy);
  }
  const LONG left = Area.Left + static_cast<LONG>((w - fitW) / 2);
  const LONG top = Area.Top + static_cast<LONG>((h - fitH) / 2);
  return TRect(left, top, left + fitW, top + fitH);
}
