// Scene files shown as media on the main track, as the renderer draws
// them: the scene over the element's span, stretched to it, with the
// element's motion and the transition into it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "projectmodel/ModelFactory.h"

using namespace rtest;
using render::TFrame;
using render::TSlideshowPlan;

namespace {

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class SceneMediaRenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Green with a blue box in the middle; the box turns white in the
    // second half of the scene's own 4 s.
    testsupport::WriteBytes(dir / u"Box.swf",
                            "<effect version=\"1\" duration=\"4\">"
                            "<layer type=\"solid\" color=\"#00FF00\"/>"
                            "<layer type=\"solid\" color=\"#FFFFFF\" width=\"200\" height=\"150\"/>"
                            "<layer type=\"solid\" color=\"#0000FF\" width=\"200\" height=\"150\" stop=\"50%\"/>"
                            "</effect>");
    ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 64, 48, kRed));
    show.Main->Clear();
    ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 2));
    pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_OtherMedia, ITimelineObj::InterfaceId,
                          scene.PutVoid());
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene.As<IOtherMedia>()->LoadFile(dir / u"Box.swf"), S_OK);
    ASSERT_EQ(show.Main->Add(scene.Get()), S_OK);
    ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 2));
    show.Update();
  }
  TFrame Frame(TMediaTime t) {
    auto plan = std::make_shared<TSlideshowPlan>();
    UnicodeString error;
    EXPECT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
    return DrawFrame(plan, t, 400, 300);
  }
  TMediaTime SceneStart() {
    TMediaTime start = 0, stop = 0;
    scene->GetTimes(&start, &stop);
    return start;
  }

  TTempDir dir;
  TShow show;
  TComPtr<ITimelineObj> scene;
};

}  // namespace

TEST_F(SceneMediaRenderTest, TheSceneShowsOverItsSpanStretchedToIt) {
  ASSERT_EQ(SceneStart(), Sec(2));
  EXPECT_TRUE(Near(Frame(Sec(1)).Pixel(200, 150), kRed)) << "the photo before";
  const TFrame early = Frame(Sec(2.5));
  EXPECT_TRUE(Near(early.Pixel(200, 150), kBlue));
  EXPECT_TRUE(Near(early.Pixel(20, 20), kGreen));
  EXPECT_TRUE(Near(Frame(Sec(5)).Pixel(200, 150), kWhite)) << "the second half of the scene";
  EXPECT_TRUE(Near(Frame(Sec(6.5)).Pixel(200, 150), kRed)) << "the photo after";

  // Shown twice as long, the scene stretches: at 3 s into 8 s it is still
  // in its first half.
  scene->SetTimes(Sec(2), Sec(10));
  show.Update();
  EXPECT_TRUE(Near(Frame(Sec(5)).Pixel(200, 150), kBlue));
  EXPECT_TRUE(Near(Frame(Sec(7)).Pixel(200, 150), kWhite));
}

TEST_F(SceneMediaRenderTest, MotionZoomsIntoTheSceneAndATransitionLeadsIntoIt) {
  TShow::SetMotion(scene.Get(), {{-0.25f, -0.25f, 0, 0.5f}});
  show.Update();
  // The scene's top-left quarter fills the frame: the box's corner reaches
  // into the bottom right.
  const TFrame zoomed = Frame(Sec(2.5));
  EXPECT_TRUE(Near(zoomed.Pixel(200, 150), kGreen));
  EXPECT_TRUE(Near(zoomed.Pixel(350, 270), kBlue));

  show.SetTransition(scene.Get(), u"", 1);  // a cross-fade from the photo
  const TMediaTime start = SceneStart();
  const Cardinal middle = Frame(start + Sec(0.5)).Pixel(20, 20);
  EXPECT_GT(R(middle), 60);
  EXPECT_GT(G(middle), 60);
  EXPECT_TRUE(Near(Frame(start + Sec(1.5)).Pixel(20, 20), kGreen));
}

TEST_F(SceneMediaRenderTest, AMissingSceneFileFailsThePlanNamingIt) {
  // The renderer keeps the scenes it has read: a file it never read.
  auto other = scene.As<IOtherMedia>();
  testsupport::WriteBytes(dir / u"Gone.swf", "<effect version=\"1\" duration=\"2\"><layer type=\"solid\"/></effect>");
  ASSERT_EQ(other->LoadFile(dir / u"Gone.swf"), S_OK);
  std::remove(UTF8Encode(dir / u"Gone.swf").c_str());
  auto plan = std::make_shared<TSlideshowPlan>();
  UnicodeString error;
  EXPECT_FALSE(render::BuildPlan(show.Slideshow.Get(), *plan, error));
  EXPECT_NE(UTF8Encode(error).find("Gone.swf"), std::string::npos) << UTF8Encode(error);
}
