// The skinned header's picture: cell states, dividers and sort arrows on the
// default skin, and the plain look without a skin (pixel probes).
#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "controls/lists/KXComCtrls.h"
#include "platform/vcl/Graphics.h"

namespace {

using controlstest::Near;

class KXHeaderPaintTest : public controlstest::ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(400, 24);
    font.SetName(u"Sans");
    font.SetSize(9);
  }
  TSkinItem* Skin() { return SkinEngine->FindItem(u"Header"); }
  TColor At(int x, int y) { return bitmap.Canvas()->Pixels(x, y); }
  // The grey pixels of the arrow in a row between x0 and x1.
  int GreyInRow(int y, int x0, int x1, int* first = nullptr) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      if (ColorToRGB(At(x, y)) == 0x808080) {
        if (first && n == 0) *first = x;
        ++n;
      }
    return n;
  }
  TBitmap bitmap;
  TFont font;
};

TEST_F(KXHeaderPaintTest, CellStatesRestAndDividersFromTheSkin) {
  ASSERT_NE(nullptr, Skin());
  std::vector<TKXHeaderCell> cells(3);
  cells[0].Rect = TRect(0, 0, 100, 24);
  cells[1].Rect = TRect(100, 0, 200, 24);
  cells[1].Hot = true;
  cells[2].Rect = TRect(200, 0, 300, 24);
  cells[2].Pressed = true;
  PaintKXHeader(bitmap.Canvas(), TRect(0, 0, 400, 24), cells, Skin(), &font, false);
  // The faces: normal, hot, pressed, and the rest after the last cell normal.
  EXPECT_TRUE(Near(ColorToRGB(At(50, 3)), 0xF9F6F4)) << std::hex << At(50, 3);
  EXPECT_TRUE(Near(ColorToRGB(At(150, 3)), 0xFCF1E9)) << std::hex << At(150, 3);
  EXPECT_TRUE(Near(ColorToRGB(At(250, 3)), 0xF7E4D6)) << std::hex << At(250, 3);
  EXPECT_TRUE(Near(ColorToRGB(At(350, 3)), 0xF9F6F4)) << std::hex << At(350, 3);
  // The divider: its dark line ends each cell but the last one's left edge,
  // and sits inside the last cell's right end; not at the first cell's left.
  for (int x : {98, 198, 298}) EXPECT_TRUE(Near(ColorToRGB(At(x, 12)), 0xD2C7BF)) << x << " " << std::hex << At(x, 12);
  EXPECT_TRUE(Near(ColorToRGB(At(0, 12)), 0xF9F6F4));
  EXPECT_EQ(0, GreyInRow(12, 0, 400));  // no marks asked for
}

TEST_F(KXHeaderPaintTest, SortArrowsPointTheirWayBesideTheCaption) {
  struct Case {
    int alignment;
    TKXColumnSortStyle mark;
    bool show;
  } cases[] = {
      {taLeftJustify, TKXColumnSortStyle::smsAsc, true},   {taLeftJustify, TKXColumnSortStyle::smsDesc, true},
      {taRightJustify, TKXColumnSortStyle::smsAsc, true},  {taCenter, TKXColumnSortStyle::smsDesc, true},
      {taLeftJustify, TKXColumnSortStyle::smsAsc, false},  {taLeftJustify, TKXColumnSortStyle::smsNone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alignment << " " << static_cast<int>(c.mark) << " " << c.show);
    std::vector<TKXHeaderCell> cells(1);
    cells[0].Rect = TRect(0, 0, 200, 24);
    cells[0].Caption = u"Name";
    cells[0].Alignment = c.alignment;
    cells[0].SortMark = c.mark;
    PaintKXHeader(bitmap.Canvas(), TRect(0, 0, 400, 24), cells, Skin(), &font, c.show);
    // An arrow of 24 / 4 = 6 rows, vertically centred (rows 9 to 14).
    int topX = -1, bottomX = -1;
    const int top = GreyInRow(9, 0, 200, &topX), bottom = GreyInRow(14, 0, 200, &bottomX);
    if (!c.show || c.mark == TKXColumnSortStyle::smsNone) {
      EXPECT_EQ(0, top + bottom);
      continue;
    }
    const bool up = c.mark == TKXColumnSortStyle::smsAsc;
    EXPECT_EQ(up ? 1 : 11, top);
    EXPECT_EQ(up ? 11 : 1, bottom);
    EXPECT_EQ(0, GreyInRow(8, 0, 200) + GreyInRow(15, 0, 200));
    const int arrowLeft = up ? bottomX : topX;
    const int textWidth = bitmap.Canvas()->TextWidth(u"Name");
    if (c.alignment == taLeftJustify) {
      EXPECT_EQ(textWidth + 9, arrowLeft);
    }
    if (c.alignment == taRightJustify) {
      EXPECT_EQ(200 - 11 - 5, arrowLeft);  // mark size 24 / 2 - 1
    }
    if (c.alignment == taCenter) {
      EXPECT_GT(arrowLeft, 100 + textWidth / 2 - 8);
      EXPECT_LT(arrowLeft + 11, 200);
    }
  }
}

TEST_F(KXHeaderPaintTest, WithoutSkinARaisedButtonFace) {
  std::vector<TKXHeaderCell> cells(1);
  cells[0].Rect = TRect(0, 0, 100, 24);
  PaintKXHeader(bitmap.Canvas(), TRect(0, 0, 400, 24), cells, nullptr, &font, false);
  EXPECT_EQ(ColorToRGB(clBtnFace), ColorToRGB(At(50, 12)));
  EXPECT_EQ(ColorToRGB(clBtnFace), ColorToRGB(At(250, 12)));
  // The raised edge: light top-left, dark bottom-right.
  EXPECT_NE(ColorToRGB(At(0, 12)), ColorToRGB(At(99, 12)));
}

}  // namespace
