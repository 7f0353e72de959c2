#pragma once
// An icon picture that draws with the real size of its icon: Width and
// Height are read from the icon's bitmaps each time (a large file-kind icon
// is fitted into a cell at its true size), and Draw stretches the icon to the
// rectangle from its top-left corner. Main thread, as every graphic.
#include <cstdint>

#include "platform/vcl/Canvas.h"

class TIconEx : public TIcon {
  LUMIVO_CLASS(TIconEx, TIcon)

public:
  TIconEx() = default;

  void Draw(TCanvas* canvas, const TRect& rect) override;
  int Width() const override;
  int Height() const override;

  // An icon (owned by the caller) of width x height premultiplied ARGB
  // pixels, top row first; nil when it cannot be made.
  static HICON CreateFromPixels(int width, int height, const std::uint32_t* pixels);
};
