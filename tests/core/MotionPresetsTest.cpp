// The motion presets of Resource/Motions.xml: the motion library's names
// and the renderer's key rectangles come from that one table.
#include "core/MotionPresets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "render/RenderTestSupport.h"
#include "render/SlideshowRender.h"
#include "core/ComMgr.h"
#include "TestSupport.h"

using namespace rtest;

namespace {

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

void WriteText(const std::string& path, const std::string& text) {
  // The tables of the second test lie in a Resource folder that does not exist yet, and an
  // ofstream does not create folders.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(MotionPresetsTest, ReadsNamesAndUsableKeys) {
  testsupport::TTempFolder dir("lumivo-motions");
  // 'Bad' has one good key, one whose Left of 1 lies beyond its Right of 0, and one with a letter
  // for a number. That leaves fewer than the two keys a motion needs, the same as 'OneKey'.
  WriteText(dir.Sub("m.xml"),
            "<Motions><Motion Name='A'><Key Left='0' Top='0' Right='1' Bottom='1'/>"
            "<Key Left='0.5' Top='0.5' Right='1' Bottom='1'/></Motion>"
            "<Motion Name='OneKey'><Key Left='0' Top='0' Right='1' Bottom='1'/></Motion>"
            "<Motion Name='Bad'><Key Left='0' Top='0' Right='1' Bottom='1'/><Key Left='1' Top='0' Right='0' Bottom='1'/>"
            "<Key Left='x' Top='0' Right='1' Bottom='1'/></Motion>"
            "<Motion><Key Left='0' Top='0' Right='1' Bottom='1'/><Key Left='0' Top='0' Right='1' Bottom='1'/></Motion>"
            "</Motions>");
  const std::vector<TMotionPreset> presets = ReadMotionPresets(dir.WSub("m.xml"));
  ASSERT_EQ(presets.size(), 1u);  // one key, unusable keys and no name are left out
  EXPECT_EQ(UTF8Encode(presets[0].Name), "A");
  // The second key's Left; a key's values start with that side.
  EXPECT_EQ(presets[0].Keys[1][0], 0.5f);
  EXPECT_TRUE(ReadMotionPresets(dir.WSub("missing.xml")).empty());
  WriteText(dir.Sub("broken.xml"), "<Motions><Motion>");
  EXPECT_TRUE(ReadMotionPresets(dir.WSub("broken.xml")).empty());
  // A corner that is infinite, undefined or beyond a float is no place.
  for (const char* value : {"inf", "-INF", "nan", "1e39", "1e999"}) {
    // Only the Right of the second key changes; the rest is valid, so an empty result is due to
    // that value. 1e39 fits a double but not a float, whose limit is about 3.4e38, and 1e999 fits
    // neither.
    WriteText(dir.Sub("odd.xml"), std::string("<Motions><Motion Name='A'><Key Left='0' Top='0' Right='1' Bottom='1'/>"
                                              "<Key Left='0' Top='0' Right='") +
                                      value + "' Bottom='1'/></Motion></Motions>");
    EXPECT_TRUE(ReadMotionPresets(dir.WSub("odd.xml")).empty()) << value;
  }
}

TEST(MotionPresetsTest, TheRendererDrawsThePresetOfTheTable) {
  testsupport::TTempFolder dir("lumivo-motions");
  TShow show;
  // Each quarter has its own colour, so the colour of a frame tells which part of the picture is
  // shown. Picture and frame are both 320 by 240, so a quarter fills the frame without borders.
  ASSERT_TRUE(MakeQuadPicture(dir.WSub("quad.png"), 320, 240, kRed, kGreen, kBlue, kWhite));
  auto photo = show.AddPhoto(dir.WSub("quad.png"), 4);
  ASSERT_TRUE(photo);
  TComPtr<IMotion> motion;
  photo->QueryInterface(IMotion::InterfaceId, motion.PutVoid());
  ASSERT_TRUE(motion);
  motion->SetMotionID(u"1");  // a preset's index chooses that preset
  motion->SetMotion(WordTrue);
  // Starts at a value that is no index, so a call that left it alone would fail the check.
  Integer preset = -1;
  motion->GetPresetIndex(&preset);
  EXPECT_EQ(preset, 1);
  // Preset 1 ends on the top right quadrant in one table, the bottom left in the other.
  const struct {
    const char* right;
    const char* bottom;
    Cardinal last;
  } tables[] = {{"1", "0.5", kGreen}, {"0.5", "1", kBlue}};
  for (const auto& t : tables) {
    const std::string folder = dir.Sub(std::string("program-") + t.right);
    // Works out the opposite sides of the quarter. Right 1 and Bottom 0.5 give Left 0.5 and Top 0,
    // the green top right; Right 0.5 and Bottom 1 give Left 0 and Top 0.5, the blue bottom left.
    const std::string left = std::string(t.right) == "1" ? "0.5" : "0";
    const std::string top = std::string(t.bottom) == "1" ? "0.5" : "0";
    WriteText(folder + "/Resource/Motions.xml",
              "<Motions><Motion Name='Still'><Key Left='0' Top='0' Right='1' Bottom='1'/>"
              "<Key Left='0' Top='0' Right='1' Bottom='1'/></Motion>"
              "<Motion Name='Corner'><Key Left='0' Top='0' Right='1' Bottom='1'/><Key Left='" + left + "' Top='" + top +
                  "' Right='" + t.right + "' Bottom='" + t.bottom + "'/></Motion></Motions>");
    // The plan is built after the program folder has changed, so the second round must pick up the
    // second table and not keep the first.
    SetProgramFolderForTests(UTF8ToString(folder));
    auto plan = std::make_shared<render::TSlideshowPlan>();
    UnicodeString error;
    ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
    // The photo lasts 4 seconds; one unit before its end the motion has practically reached its
    // last key.
    const render::TFrame last = DrawFrame(plan, Sec(4) - 1, 320, 240);
    // Two points near opposite corners and one in the middle. All having one colour means that a
    // single quarter fills the frame; the whole picture would show different colours there.
    for (auto [x, y] : {std::pair{10, 10}, {310, 230}, {160, 120}}) EXPECT_TRUE(Near(last.Pixel(x, y), t.last)) << t.right;
  }
  SetProgramFolderForTests(UnicodeString());
}

}  // namespace
