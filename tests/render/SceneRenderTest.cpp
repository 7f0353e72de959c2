// Scenes in the slideshow renderer: a style whose file draws layers shows
// its photos in its slots, and clip art whose file is a scene is drawn as
// that scene in its box.
#include <gtest/gtest.h>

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
  testsupport::WriteBytes(dir / u"One.swf",
                          "<style version=\"1\" duration=\"4\"><slot start=\"0\" stop=\"4\"/>"
                          "<layer type=\"solid\" color=\"#000000\"/>"
                          "<layer type=\"photo\" slot=\"1\" x=\"400\" y=\"300\" width=\"400\" height=\"300\"/>"
                          "</style>");
  ASSERT_TRUE(MakeQuadPicture(dir / u"quad.png", 320, 240, kRed, kGreen, kBlue, kWhite));
  TComPtr<IFlashSprite> style;
  pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_FlashSprite, IFlashSprite::InterfaceId, style.PutVoid());
  ASSERT_EQ(style->Load(dir / u"One.swf"), S_OK);
  TComPtr<IAVMedia> photo;
  pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_PhotoMedia, IAVMedia::InterfaceId, photo.PutVoid());
  ASSERT_EQ(photo->LoadFile(dir / u"quad.png"), S_OK);
  ASSERT_TRUE(photo.As<IMotion>());
  TShow::SetMotion(photo.Get(), {{0, 0, 0, 1}, {0.25f, 0.25f, 0, 0.5f}});  // whole, then the bottom right quarter
  ASSERT_EQ(style->AddPhoto(photo.As<ITimelineObj>().Get()), S_OK);
  show.Main->Clear();
  ASSERT_EQ(show.Main->Add(style.As<ITimelineObj>().Get()), S_OK);
  show.Update();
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
