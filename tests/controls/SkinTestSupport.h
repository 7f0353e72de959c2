/*
 * Gives each test a fresh engine already pointed at the test skin, with short lookups into its
 * items, and canvases to paint on whose colours can then be read back pixel by pixel.
 */
#pragma once
// What the skin tests share: the test skin folder (tests/data/skin), an
// engine on it, and 32-bit canvases whose pixels the tests read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "skin/KXSkinEngine.h"

namespace skintest {

inline UnicodeString TestData() {
  // Without the variable the path is relative, so the tests must then run from the folder that
  // contains tests/data.
  const char* d = std::getenv("LUMIVO_TEST_DATA");
  return UTF8ToString(AnsiString(d ? d : "tests/data"));
}
inline UnicodeString SkinFolder(const char16_t* name = u"TestSkin") { return TestData() + u"/skin/" + name; }

// Steps four bytes a pixel in blue, green, red order, so b must be pf32bit, as Canvas32 makes it;
// the alpha byte is ignored.
inline COLORREF PixelAt(TBitmap& b, int x, int y) {
  const Byte* p = static_cast<const Byte*>(b.ScanLine(y)) + x * 4;
  return RGB(p[2], p[1], p[0]);
}

inline std::unique_ptr<TBitmap> Canvas32(int w, int h, COLORREF fill = RGB(255, 255, 255)) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Byte* p = static_cast<Byte*>(b->ScanLine(y)) + x * 4;
      p[0] = GetBValue(fill);
      p[1] = GetGValue(fill);
      p[2] = GetRValue(fill);
      p[3] = 255;
    }
  return b;
}

class SkinTest : public ::testing::Test {
protected:
  void SetUp() override {
    engine = std::make_unique<TKXSkinEngine>(nullptr);
    engine->SetSkinPath(SkinFolder());
  }
  TSkinItemPart* Part(const char16_t* item, Integer id) { return engine->GetPart(item, id); }
  // Null when the item itself is unknown.
  TSkinItemPart* Named(const char16_t* item, const char16_t* part) {
    TSkinItem* i = engine->GetItem(item);
    return i ? i->PartByName(part) : nullptr;
  }
  std::unique_ptr<TKXSkinEngine> engine;
};

}  // namespace skintest
