// Fonts and text. Glyph shapes differ between machines, so the checks compare
// sizes with GetTextExtentPoint32 and look at where ink lands, never at
// exact pixel counts of glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/GdiFixtures.h"

using namespace gditest;

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;

struct TextCanvas {
  Dib d;
  HFONT font;
  HGDIOBJ old;
  explicit TextCanvas(int height = -14, int w = 300, int h = 120, const char16_t* face = u"DejaVu Sans",
                      int escapement = 0)
      : d(w, h, false, kWhite) {
    font = CreateFontW(height, 0, escapement, escapement, FW_NORMAL, 0, 0, 0, 1, 0, 0, 0, 0, face);
    old = SelectObject(d.dc, font);
    SetBkMode(d.dc, TRANSPARENT);
    SetTextColor(d.dc, RGB(0, 0, 0));
  }
  ~TextCanvas() {
    SelectObject(d.dc, old);
    DeleteObject(font);
  }
  SIZE Extent(const std::u16string& s) {
    SIZE sz{};
    EXPECT_TRUE(GetTextExtentPoint32W(d.dc, s.c_str(), static_cast<int>(s.size()), &sz));
    return sz;
  }
  TEXTMETRICW Metrics() {
    TEXTMETRICW tm;
    EXPECT_TRUE(GetTextMetricsW(d.dc, &tm));
    return tm;
  }
  RECT Calc(const std::u16string& s, RECT r, UINT flags) {
    DrawTextW(d.dc, s.c_str(), -1, &r, flags | DT_CALCRECT);
    return r;
  }
};

TEST(Fonts, HeightsAndMetrics) {
  TextCanvas chars(-20);
  TEXTMETRICW tm = chars.Metrics();
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_EQ(20, tm.tmHeight - tm.tmInternalLeading);  // negative height: the character height
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);

  TextCanvas cell(20);
  TEXTMETRICW ct = cell.Metrics();  // positive height: the cell height
  EXPECT_LE(ct.tmHeight, 20);
  EXPECT_GE(ct.tmHeight, 18);

  TextCanvas bigger(-30);
  EXPECT_GT(bigger.Extent(u"Hello").cx, chars.Extent(u"Hello").cx);
  LOGFONTW lf;
  EXPECT_EQ(static_cast<int>(sizeof(lf)), GetObject(chars.font, sizeof(lf), &lf));
  EXPECT_EQ(-20, lf.lfHeight);
}

TEST(Fonts, FacesFallBackToTheGenericFamily) {
  TextCanvas missing(-14, 10, 10, u"No Such Face Anywhere");
  WCHAR face[LF_FACESIZE];
  int n = GetTextFaceW(missing.d.dc, LF_FACESIZE, face);
  ASSERT_GT(n, 0);
  EXPECT_NE(u"No Such Face Anywhere", std::u16string(face, static_cast<size_t>(n)));
  EXPECT_EQ(n + 1, GetTextFaceW(missing.d.dc, 0, nullptr));
  EXPECT_GT(missing.Extent(u"abc").cx, 0);
}

TEST(Text, ExtentsAddUpAndHaveTheCellHeight) {
  TextCanvas c;
  TEXTMETRICW tm = c.Metrics();
  SIZE a = c.Extent(u"ab"), b = c.Extent(u"abab"), e = c.Extent(u"");
  EXPECT_EQ(tm.tmHeight, a.cy);
  EXPECT_EQ(0, e.cx);
  EXPECT_NEAR(2 * a.cx, b.cx, 1);
  EXPECT_GT(c.Extent(u"Mi").cx, c.Extent(u"M").cx);
}

TEST(Text, CaretStopsFollowClusters) {
  TextCanvas c;
  const struct {
    std::u16string text;
    std::vector<bool> stop;  // per index 0..size
  } kCases[] = {
      {u"", {true}},
      {u"ab", {true, true, true}},
      {u"a\U0001F600b", {true, true, false, true, true}},  // the pair's second half
      {u"e\u0301x", {true, false, true, true}},            // the combining mark joins its base
      {u"a\tb", {true, true, true, true}},
  };
  for (const auto& k : kCases) {
    std::vector<int> stops;
    ASSERT_TRUE(GetTextCaretStops(c.d.dc, k.text.c_str(), static_cast<int>(k.text.size()), &stops));
    ASSERT_EQ(stops.size(), k.stop.size());
    int last = -1;
    for (size_t i = 0; i < stops.size(); ++i) {
      EXPECT_EQ(stops[i] >= 0, k.stop[i]) << i;
      if (stops[i] < 0) continue;
      EXPECT_GT(stops[i], last) << i;  // left to right
      last = stops[i];
    }
    // The line as ExtTextOut draws it (a tab as a blank).
    std::u16string drawn = k.text;
    for (auto& ch : drawn)
      if (ch == u'\t') ch = u' ';
    EXPECT_EQ(stops.back(), c.Extent(drawn).cx);
  }
  std::vector<int> stops;
  EXPECT_FALSE(GetTextCaretStops(nullptr, u"a", 1, &stops));
}

TEST(Text, CalcRectMatchesTheExtentAndWordBreakAddsLines) {
  TextCanvas c;
  TEXTMETRICW tm = c.Metrics();
  SIZE one = c.Extent(u"Hello world");
  RECT r = c.Calc(u"Hello world", RECT{10, 5, 1000, 500}, DT_SINGLELINE);
  EXPECT_EQ((RECT{10, 5, 10 + one.cx, 5 + tm.tmHeight}), r);

  // Two lines break at CR LF; the width is the wider line.
  SIZE longer = c.Extent(u"second line");
  r = c.Calc(u"first\r\nsecond line", RECT{0, 0, 1000, 500}, 0);
  EXPECT_EQ(longer.cx, r.right);
  EXPECT_EQ(2 * tm.tmHeight, r.bottom);

  // Word break: a line as wide as two words keeps them and wraps the third.
  SIZE two = c.Extent(u"aaa bbb");
  r = c.Calc(u"aaa bbb ccc", RECT{0, 0, two.cx, 500}, DT_WORDBREAK);
  EXPECT_EQ(2 * tm.tmHeight, r.bottom);
  EXPECT_EQ(two.cx, r.right);
  r = c.Calc(u"aaa bbb ccc", RECT{0, 0, c.Extent(u"aaa").cx, 500}, DT_WORDBREAK);
  EXPECT_EQ(3 * tm.tmHeight, r.bottom);
  // A word longer than the line stays whole, unless edit-control breaking is asked.
  SIZE word = c.Extent(u"abcdefghij");
  r = c.Calc(u"abcdefghij", RECT{0, 0, word.cx / 2, 500}, DT_WORDBREAK);
  EXPECT_EQ(tm.tmHeight, r.bottom);
  EXPECT_EQ(word.cx, r.right);
  r = c.Calc(u"abcdefghij", RECT{0, 0, word.cx / 2, 500}, DT_WORDBREAK | DT_EDITCONTROL);
  EXPECT_GE(r.bottom, 2 * tm.tmHeight);
  EXPECT_LE(r.right, word.cx / 2);
  // The result is the height.
  RECT big{0, 0, 1000, 500};
  EXPECT_EQ(2 * tm.tmHeight, DrawTextW(c.d.dc, u"a\nb", -1, &big, DT_CALCRECT));
}

// A path wider than the line breaks after its folder separators (either
// kind), each line as wide as fits; a word without one still stays whole.
TEST(Text, AWordWiderThanTheLineBreaksAfterFolderSeparators) {
  TextCanvas c;
  TEXTMETRICW tm = c.Metrics();
  for (const char16_t* path : {u"/home/someone/Videos/Holiday/Project.kvr", u"C:\\Users\\someone\\Videos\\Project.kvr"}) {
    const std::u16string text(path);
    const int width = c.Extent(u"/home/someone/").cx;
    RECT r = c.Calc(text.c_str(), RECT{0, 0, width, 500}, DT_WORDBREAK);
    EXPECT_LE(r.right, width) << "no line wider than the box";
    EXPECT_GE(r.bottom, 3 * tm.tmHeight);
  }
  // Words before the path keep their line; the path starts the next.
  const int width = c.Extent(u"/home/someone/Videos/").cx;
  RECT r = c.Calc(u"Missing: /home/someone/Videos/Holiday/Project.kvr", RECT{0, 0, width, 500}, DT_WORDBREAK);
  EXPECT_LE(r.right, width);
  EXPECT_EQ(3 * tm.tmHeight, r.bottom);
  SIZE word = c.Extent(u"abcdefghij");
  r = c.Calc(u"abcdefghij", RECT{0, 0, word.cx / 2, 500}, DT_WORDBREAK);
  EXPECT_EQ(tm.tmHeight, r.bottom);
}

TEST(Text, PrefixesAreRemovedFromTheMeasure) {
  TextCanvas c;
  EXPECT_EQ(c.Extent(u"File").cx, c.Calc(u"&File", RECT{0, 0, 500, 500}, DT_SINGLELINE).right);
  EXPECT_EQ(c.Extent(u"A&B").cx, c.Calc(u"A&&B", RECT{0, 0, 500, 500}, DT_SINGLELINE).right);
  EXPECT_EQ(c.Extent(u"&File").cx, c.Calc(u"&File", RECT{0, 0, 500, 500}, DT_SINGLELINE | DT_NOPREFIX).right);
}

TEST(Text, EllipsesFitTheRectangle) {
  TextCanvas c;
  const std::u16string longText = u"The quick brown fox jumps over the lazy dog";
  int width = c.Extent(longText).cx / 2;
  RECT r = c.Calc(longText, RECT{0, 0, width, 100}, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(r.right, width);
  EXPECT_GE(r.right, c.Extent(u"...").cx);

  const std::u16string path = u"C:\\Some Folder\\Another Folder\\picture.jpg";
  int pw = c.Extent(path).cx * 2 / 3;
  r = c.Calc(path, RECT{0, 0, pw, 100}, DT_SINGLELINE | DT_PATH_ELLIPSIS);
  EXPECT_LE(r.right, pw);
  EXPECT_GE(r.right, c.Extent(u"...\\picture.jpg").cx);

  // Drawn: no ink right of the rectangle.
  RECT draw{0, 0, width, 40};
  DrawTextW(c.d.dc, longText.c_str(), -1, &draw, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  RECT ink = c.d.InkBox(kWhite);
  EXPECT_GT(ink.right, 0);
  EXPECT_LE(ink.right, width + 1);
}

TEST(Text, DrawTextAlignsAndClips) {
  TextCanvas c(-14, 300, 60);
  TEXTMETRICW tm = c.Metrics();
  SIZE sz = c.Extent(u"WWW");
  RECT r{0, 0, 300, 60};
  int h = DrawTextW(c.d.dc, u"WWW", -1, &r, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  int top = (60 - tm.tmHeight) / 2;
  EXPECT_EQ(top + tm.tmHeight, h);
  RECT ink = c.d.InkBox(kWhite);
  EXPECT_GE(ink.left, 300 - sz.cx - 1);
  EXPECT_GE(ink.top, top);
  EXPECT_LE(ink.bottom, top + tm.tmHeight);

  // Clipped to the rectangle unless DT_NOCLIP.
  c.d.Fill(kWhite);
  RECT small{0, 0, sz.cx / 2, 60};
  DrawTextW(c.d.dc, u"WWW", -1, &small, DT_SINGLELINE);
  ink = c.d.InkBox(kWhite);
  EXPECT_LE(ink.right, sz.cx / 2);
  c.d.Fill(kWhite);
  DrawTextW(c.d.dc, u"WWW", -1, &small, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(c.d.InkBox(kWhite).right, sz.cx / 2);
}

TEST(Text, OpaqueBackgroundFillsTheCellAtTheAlignedPoint) {
  TextCanvas c(-14, 200, 40);
  TEXTMETRICW tm = c.Metrics();
  SIZE sz = c.Extent(u"Hello");
  // Text and background of one colour: exactly the cell changes.
  SetBkMode(c.d.dc, OPAQUE);
  SetBkColor(c.d.dc, RGB(0, 128, 0));
  SetTextColor(c.d.dc, RGB(0, 128, 0));
  SetTextAlign(c.d.dc, TA_RIGHT | TA_TOP);
  EXPECT_TRUE(TextOutW(c.d.dc, 150, 5, u"Hello", 5));
  EXPECT_EQ(sz.cx * tm.tmHeight, c.d.Count(Px(RGB(0, 128, 0)), 0xFFFFFF));
  EXPECT_EQ((RECT{150 - sz.cx, 5, 150, 5 + tm.tmHeight}), c.d.InkBox(kWhite));

  // ETO_OPAQUE fills the given rectangle, ETO_CLIPPED keeps the text in it.
  c.d.Fill(kWhite);
  SetTextAlign(c.d.dc, TA_LEFT | TA_TOP);
  SetTextColor(c.d.dc, RGB(0, 0, 0));
  SetBkColor(c.d.dc, RGB(255, 0, 0));
  RECT box{0, 0, 10, 10};
  EXPECT_TRUE(ExtTextOutW(c.d.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, u"Hello", 5, nullptr));
  EXPECT_EQ((RECT{0, 0, 10, 10}), c.d.InkBox(kWhite));

  // TA_UPDATECP advances the current position by the width.
  SetTextAlign(c.d.dc, TA_UPDATECP);
  MoveToEx(c.d.dc, 3, 0, nullptr);
  TextOutW(c.d.dc, 0, 0, u"Hello", 5);
  POINT cp;
  GetCurrentPositionEx(c.d.dc, &cp);
  EXPECT_EQ(3 + sz.cx, cp.x);
}

TEST(Text, EscapementTurnsTheText) {
  TextCanvas flat(-16, 200, 200);
  TextOutW(flat.d.dc, 50, 50, u"WWWWWW", 6);
  RECT f = flat.d.InkBox(kWhite);
  EXPECT_GT(f.right - f.left, f.bottom - f.top);

  TextCanvas up(-16, 200, 200, u"DejaVu Sans", 900);
  TextOutW(up.d.dc, 50, 150, u"WWWWWW", 6);
  RECT u = up.d.InkBox(kWhite);
  EXPECT_GT(u.bottom - u.top, u.right - u.left);
  EXPECT_LE(u.bottom, 151);  // 90 degrees: the text runs upwards from the point
}

}  // namespace
