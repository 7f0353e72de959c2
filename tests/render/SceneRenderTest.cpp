// Scenes in the slideshow renderer: a style whose file draws layers shows
// its photos in its slots, and clip art whose file is a scene is drawn as
// that scene in its box.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "projectmodel/ModelFactory.h"
#include "render/SlideshowRender.h"

using namespace rtest;
using render::TFrame;
using render::TSlideshowPlan;

namespace {

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kWhite = 0xFFFFFF;

class SceneRenderTest : public ::testing::Test {
protected:
  TFrame Frame(TMediaTime t) {
    auto plan = std::make_shared<TSlideshowPlan>();
    UnicodeString error;
    EXPECT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
    return DrawFrame(plan, t, 400, 300);
  }

  // The slideshow made of one style whose single slot, 400 x 300 at the
  // scene's middle over black, holds the picture (given to prepare first);
  // the photo, nil when it cannot be made.
  TComPtr<IAVMedia> OneSlotStyle(const UnicodeString& picture,
                                 const std::function<void(IAVMedia*)>& prepare = nullptr) {
    testsupport::WriteBytes(dir / u"One.swf",
                            "<style version=\"1\" duration=\"4\"><slot start=\"0\" stop=\"4\"/>"
                            "<layer type=\"solid\" color=\"#000000\"/>"
                            "<layer type=\"photo\" slot=\"1\" x=\"400\" y=\"300\" width=\"400\" height=\"300\"/>"
                            "</style>");
    TComPtr<IFlashSprite> style;
    pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_FlashSprite, IFlashSprite::InterfaceId, style.PutVoid());
    TComPtr<IAVMedia> photo;
    pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_PhotoMedia, IAVMedia::InterfaceId, photo.PutVoid());
    if (!style || !photo || style->Load(dir / u"One.swf") != S_OK || photo->LoadFile(picture) != S_OK) return nullptr;
    if (prepare) prepare(photo.Get());
    show.Main->Clear();
    if (style->AddPhoto(photo.As<ITimelineObj>().Get()) != S_OK ||
        show.Main->Add(style.As<ITimelineObj>().Get()) != S_OK)
      return nullptr;
    show.Update();
    return photo;
  }

  TTempDir dir;
  TShow show;
};

}  // namespace

TEST_F(SceneRenderTest, StyleSceneShowsEachPhotoInItsSlot) {
  testsupport::WriteBytes(dir / u"Pair.swf",
                          "<style version=\"1\" duration=\"4\">"
                          "<slot start=\"0\" stop=\"4\"/><slot start=\"0\" stop=\"4\"/>"
                          "<layer type=\"solid\" color=\"#0000FF\"/>"
                          "<layer type=\"photo\" slot=\"1\" x=\"200\" y=\"300\" width=\"300\" height=\"400\"/>"
                          "<layer type=\"photo\" slot=\"2\" x=\"600\" y=\"300\" width=\"300\" height=\"400\">"
                          "<key time=\"0\" opacity=\"0\"/><key time=\"50%\" opacity=\"1\"/></layer>"
                          "</style>");
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 64, 48, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"green.png", 48, 64, kGreen));
  TComPtr<IFlashSprite> style;
  pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_FlashSprite, IFlashSprite::InterfaceId, style.PutVoid());
  ASSERT_TRUE(style);
  ASSERT_EQ(style->Load(dir / u"Pair.swf"), S_OK);
  for (const char16_t* name : {u"red.png", u"green.png"}) {
    TComPtr<IAVMedia> photo;
    pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_PhotoMedia, IAVMedia::InterfaceId, photo.PutVoid());
    ASSERT_EQ(photo->LoadFile(dir / name), S_OK);
    ASSERT_EQ(style->AddPhoto(photo.As<ITimelineObj>().Get()), S_OK);
  }
  show.Main->Clear();
  ASSERT_EQ(show.Main->Add(style.As<ITimelineObj>().Get()), S_OK);
  show.Update();

  const TFrame late = Frame(Sec(3));  // the style's natural length: scene time 3 s
  EXPECT_TRUE(Near(late.Pixel(100, 150), kRed));
  EXPECT_TRUE(Near(late.Pixel(300, 150), kGreen));
  EXPECT_TRUE(Near(late.Pixel(200, 150), kBlue));  // between the slots
  EXPECT_TRUE(Near(late.Pixel(100, 10), kBlue));   // above slot 1
  const TFrame early = Frame(0);  // slot 2 still faded out
  EXPECT_TRUE(Near(early.Pixel(100, 150), kRed));
  EXPECT_TRUE(Near(early.Pixel(300, 150), kBlue));
}

TEST_F(SceneRenderTest, PhotoPansAndZoomsInsideItsSlot) {
  ASSERT_TRUE(MakeQuadPicture(dir / u"quad.png", 320, 240, kRed, kGreen, kBlue, kWhite));
  const TComPtr<IAVMedia> photo = OneSlotStyle(dir / u"quad.png", [](IAVMedia* p) {
    ASSERT_TRUE(TComPtr<IAVMedia>(p).As<IMotion>());
    TShow::SetMotion(p, {{0, 0, 0, 1}, {0.25f, 0.25f, 0, 0.5f}});  // whole, then the bottom right quarter
  });
  ASSERT_TRUE(photo);
  TMediaTime start = 0, stop = 0;
  photo.As<ITimelineObj>()->GetTimes(&start, &stop);

  // The slot is 200 x 150 at the frame's centre: columns 100 to 299.
  const TFrame first = Frame(start);
  EXPECT_TRUE(Near(first.Pixel(120, 90), kRed));
  EXPECT_TRUE(Near(first.Pixel(280, 210), kWhite));
  const TFrame last = Frame(stop - 1);
  EXPECT_TRUE(Near(last.Pixel(120, 90), kWhite));
  EXPECT_TRUE(Near(last.Pixel(280, 210), kWhite));
  EXPECT_TRUE(Near(last.Pixel(50, 150), 0x000000));  // outside the slot
}

// A style is laid out in its own 800 x 600 space and stretched to the
// frame; its photos keep their shape all the same. A 4:3 photo of three
// bands (red, green, blue) in a slot a quarter of the scene: on a 4:3 frame
// the slot is 4:3 and shows the bands whole; on a 16:9 frame the slot is
// 16:9 and the photo covers it at its own shape, a strip of red and of
// blue cut off.
TEST_F(SceneRenderTest, PhotoKeepsItsShapeOnAFrameOfAnotherShape) {
  ASSERT_TRUE(MakeBandPicture(dir / u"bands.png", 320, 240, {kRed, kGreen, kBlue}));
  ASSERT_TRUE(OneSlotStyle(dir / u"bands.png"));
  auto plan = std::make_shared<TSlideshowPlan>();
  UnicodeString error;
  ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);

  const struct {
    int W, H;
    std::vector<std::pair<int, Cardinal>> Rows;  // a row at the frame's middle column, its colour
  } cases[] = {
      // The slot: rows 75 to 224, the bands 50 rows each.
      {400, 300, {{80, kRed}, {120, kRed}, {130, kGreen}, {170, kGreen}, {180, kBlue}, {220, kBlue}}},
      // The slot: 160 x 90 at rows 45 to 134; the photo 160 x 120 across
      // it, 15 rows cut at the top and bottom: red to row 69, blue from 110.
      {320, 180, {{50, kRed}, {66, kRed}, {73, kGreen}, {106, kGreen}, {113, kBlue}, {130, kBlue}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
    const TFrame frame = DrawFrame(plan, Sec(1), c.W, c.H);
    for (const auto& [row, colour] : c.Rows)
      EXPECT_TRUE(Near(frame.Pixel(c.W / 2, row), colour)) << "row " << row << ": " << std::hex << frame.Pixel(c.W / 2, row);
  }
}

TEST_F(SceneRenderTest, ClipArtSceneIsDrawnInItsBox) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"white.png", 40, 40, kWhite));
  ASSERT_TRUE(MakeSolidPicture(dir / u"photo.png", 64, 48, kBlue));
  testsupport::WriteBytes(dir / u"Box.swf",
                          "<clipart version=\"1\" picture=\"white.png\" width=\"200\" height=\"100\" duration=\"2\""
                          " scenewidth=\"200\" sceneheight=\"100\">"
                          "<layer type=\"solid\" color=\"#FFFF00\"/></clipart>");
  ASSERT_TRUE(show.AddPhoto(dir / u"photo.png", 4));
  auto art = show.AddClipArt(dir / u"Box.swf", 0, 4);
  ASSERT_TRUE(art);
  art->SetX(400);
  art->SetY(300);
  const TFrame frame = Frame(Sec(3));  // past the scene's own length: it plays again
  EXPECT_TRUE(Near(frame.Pixel(200, 150), kYellow));  // the scene, not its white picture
  EXPECT_TRUE(Near(frame.Pixel(200 - 45, 150 - 20), kYellow));
  EXPECT_TRUE(Near(frame.Pixel(200 - 60, 150), kBlue));  // outside its 100 x 50 box
}
