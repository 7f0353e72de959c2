// Cursors made from pictures: read from a PNG with its hot spot beside it,
// shown by the display as that picture, and the program's named cursors.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "platform/user/UserTestSupport.h"
#include "platform/user/Windows.h"

namespace {

using usertest::WindowTest;

class ImageCursorsTest : public WindowTest {
protected:
  // An 8 x 6 picture: opaque red at (0, 0), half-transparent blue at (7, 5),
  // transparent elsewhere.
  std::string WritePng(const std::string& name) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 6);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
    cairo_rectangle(cr, 7, 5, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    const std::string path = folder.Sub(name + ".png");
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return path;
  }
  testsupport::TTempFolder folder{"lumivo-cursors"};
};

TEST_F(ImageCursorsTest, APngBecomesTheShownCursorWithItsHotSpot) {
  struct Case {
    const char* what;
    const char* ini;  // nil: no file beside the picture
    POINT hotSpot;
  };
  const Case cases[] = {
      {"as written", "[Cursor]\nHotSpot=3,2\n", {3, 2}},
      {"blanks round the numbers", "  HotSpot= 5 , 4\n", {5, 4}},
      {"clamped into the picture", "HotSpot=50,-3\n", {7, 0}},
      {"no hot spot line", "[Cursor]\n", {0, 0}},
      {"no file", nullptr, {0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "Pointer" + std::to_string(n++);
    const std::string png = WritePng(name);
    if (c.ini) testsupport::WriteBytes(folder.Sub(name + ".ini"), c.ini);
    HCURSOR cursor = LoadCursorFromPng(UTF8ToString(png));
    ASSERT_NE(cursor, nullptr);
    SetCursor(cursor);
    const auto* shown = display->CursorImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(display->CursorShape(), 0);
    EXPECT_EQ(shown->picture.width, 8);
    EXPECT_EQ(shown->picture.height, 6);
    EXPECT_EQ(shown->hotSpot, c.hotSpot);
    EXPECT_EQ(shown->picture.argb[0], 0xFFFF0000u);
    EXPECT_EQ(shown->picture.argb[1], 0u);
    const std::uint32_t blue = shown->picture.argb[5 * 8 + 7];
    EXPECT_NEAR(static_cast<int>(blue >> 24), 128, 1);
    EXPECT_EQ(blue & 0xFFFFFF, 0x0000FFu) << "straight alpha";
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(display->CursorShape(), 32512);
    EXPECT_EQ(display->CursorImage(), nullptr);
    EXPECT_TRUE(DestroyCursor(cursor));
  }
  EXPECT_EQ(LoadCursorFromPng(UTF8ToString(folder.Sub("missing.png"))), nullptr);
  testsupport::WriteBytes(folder.Sub("broken.png"), "not a picture");
  EXPECT_EQ(LoadCursorFromPng(UTF8ToString(folder.Sub("broken.png"))), nullptr);
}

TEST_F(ImageCursorsTest, TheProgramsNamedCursorsAreSharedAndKept) {
  for (const char16_t* name : {u"ImageHandleUp", u"ImageHandleDown"}) {
    SCOPED_TRACE(UTF8Encode(name));
    HCURSOR cursor = LoadProgramCursor(name);
    ASSERT_NE(cursor, nullptr) << "shipped in the Cursors folder beside the program";
    EXPECT_EQ(LoadProgramCursor(name), cursor);
    EXPECT_TRUE(DestroyCursor(cursor));
    SetCursor(cursor);
    const auto* shown = display->CursorImage();
    ASSERT_NE(shown, nullptr) << "still usable after DestroyCursor";
    EXPECT_EQ(shown->picture.width, 32);
    EXPECT_EQ(shown->hotSpot, (POINT{16, 17}));
    // The hand is drawn: an outline and a light inside around the hot spot.
    const std::uint32_t atHot = shown->picture.argb[17 * 32 + 16];
    EXPECT_EQ(atHot >> 24, 255u);
    EXPECT_GT(atHot & 255, 200u);
    EXPECT_EQ(shown->picture.argb[0] >> 24, 0u) << "transparent corner";
    SetCursor(nullptr);
  }
  EXPECT_NE(LoadProgramCursor(u"ImageHandleUp"), LoadProgramCursor(u"ImageHandleDown"));
  for (const char16_t* bad : {u"", u"../Skin/KVRDefault/MsgIcons", u"NoSuchCursor", u".hidden"})
    EXPECT_EQ(LoadProgramCursor(bad), nullptr) << UTF8Encode(bad);
}

}  // namespace
