// One element as a plan of its own (the players' previews of single
// elements): each kind drawn from 0 to its length, compared with the same
// element drawn inside a slideshow where it can stand there, and by pixels
// where it cannot (the transition element, clip art over its merge
// picture, a title).
#include <gtest/gtest.h>

#include <memory>

#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "projectmodel/ModelFactory.h"
#include "render/SlideshowRender.h"

using namespace rtest;
using render::TFrame;
using render::TSlideshowPlan;

namespace {

// Colours are 0xRRGGBB with the top byte clear, so Same masks that byte off a frame's pixels
// before it compares them.
constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// The template argument picks both the interface asked for and the type handed back, so the two
// cannot disagree.
template <class I>
TComPtr<I> Make(pm::TModelModule module, const GUID& clsid) {
  TComPtr<I> object;
  pm::CreateModelObject(module, clsid, I::InterfaceId, object.PutVoid());
  return object;
}

class ElementPlanTest : public ::testing::Test {
protected:
  // Checks with EXPECT because a function that returns a value cannot use ASSERT: a refused build
  // is recorded as a failure and the test goes on with the plan as it stands. With whole set, a
  // clip is planned with its full source instead of its trimmed part.
  std::shared_ptr<TSlideshowPlan> ElementPlan(IUnknown* e, bool whole = false) {
    auto plan = std::make_shared<TSlideshowPlan>();
    UnicodeString error;
    EXPECT_TRUE(render::BuildElementPlan(e, *plan, error, whole)) << UTF8Encode(error);
    return plan;
  }
  // Builds anew from the model at each call, so changes to the show have to be made, and Update
  // called, before this.
  std::shared_ptr<TSlideshowPlan> ShowPlan() {
    auto plan = std::make_shared<TSlideshowPlan>();
    UnicodeString error;
    EXPECT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
    return plan;
  }
  // The sizes are compared first because the loop indexes b by a's pixel count. Every seventh
  // pixel is enough: 160 is 6 more than a multiple of 7, so in a frame 160 wide the sampled column
  // moves on by one from row to row (0, 7, ... in the first row, 1, 8, ... in the second) and
  // seven rows touch every column.
  static bool Same(const TFrame& a, const TFrame& b) {
    if (a.Width != b.Width || a.Height != b.Height) return false;
    for (std::size_t i = 0; i < a.Pixels.size(); i += 7)
      if (!Near(a.Pixels[i] & 0xFFFFFF, b.Pixels[i] & 0xFFFFFF, 3)) return false;
    return true;
  }

  // Declared before the show, so it is destroyed after it: the show is gone by the time the folder
  // is cleaned up.
  TTempDir dir;
  TShow show;
};

TEST_F(ElementPlanTest, APhotoOfATrackPlaysFromZeroWithItsMotionAndWithoutItsTransition) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 160, 120, kRed));
  ASSERT_TRUE(MakeQuadPicture(dir / u"quad.png", 160, 120, kRed, kGreen, kBlue, kWhite));
  // The red photo comes first so that the transition of the second has something to come from.
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 2));
  auto photo = show.AddPhoto(dir / u"quad.png", 2);
  ASSERT_TRUE(photo);
  TShow::SetMotion(photo.Get(), {{0, 0, 0, 1}, {0.25f, 0.25f, 0, 0.5f}});
  show.SetTransition(photo.Get(), u"{CrossFade}", 1);
  show.Update();
  TMediaTime start = 0, stop = 0;
  photo->GetTimes(&start, &stop);
  // With a start of 0 the element's time and the slideshow's would be the same, and the comparison
  // below would not show that the plan begins at zero.
  ASSERT_GT(start, 0);

  const auto plan = ElementPlan(photo.Get());
  EXPECT_EQ(plan->Duration, stop - start);
  ASSERT_EQ(plan->Pictures.size(), 1u);
  EXPECT_FALSE(plan->Pictures[0].HasTransition);
  // Past the transition it is the slideshow's picture; at its start the
  // photo alone (no red coming from before).
  const TMediaTime late = Sec(1.5);
  // The same moment on two clocks: the element's plan counts from the photo's start, the
  // slideshow's from its own.
  EXPECT_TRUE(Same(DrawFrame(plan, late, 160, 120), DrawFrame(ShowPlan(), start + late, 160, 120)));
  const TFrame first = DrawFrame(plan, 0, 160, 120);
  EXPECT_TRUE(Near(first.Pixel(150, 110), kWhite));
}

TEST_F(ElementPlanTest, AStyleShowsItsPhotosInItsSlotsAsInASlideshow) {
  testsupport::WriteBytes(dir / u"Pair.swf",
                          "<style version=\"1\" duration=\"4\">"
                          "<slot start=\"0\" stop=\"4\"/><slot start=\"0\" stop=\"4\"/>"
                          "<layer type=\"solid\" color=\"#0000FF\"/>"
                          "<layer type=\"photo\" slot=\"1\" x=\"200\" y=\"300\" width=\"300\" height=\"400\"/>"
                          "<layer type=\"photo\" slot=\"2\" x=\"600\" y=\"300\" width=\"300\" height=\"400\"/>"
                          "</style>");
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 64, 48, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"green.png", 48, 64, kGreen));
  auto style = Make<IFlashSprite>(pm::TModelModule::AVElement, CLSID_FlashSprite);
  ASSERT_EQ(style->Load(dir / u"Pair.swf"), S_OK);
  for (const char16_t* name : {u"red.png", u"green.png"}) {
    auto photo = Make<IAVMedia>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
    ASSERT_EQ(photo->LoadFile(dir / name), S_OK);
    ASSERT_EQ(style->AddPhoto(photo.As<ITimelineObj>().Get()), S_OK);
  }
  // The style is alone on the track, so one time t serves both the element's plan and the
  // slideshow's.
  show.Main->Clear();
  ASSERT_EQ(show.Main->Add(style.As<ITimelineObj>().Get()), S_OK);
  show.Update();

  const auto plan = ElementPlan(style.Get());
  ASSERT_EQ(plan->Scenes.size(), 1u);
  for (double t : {0.0, 3.0}) {
    SCOPED_TRACE(t);
    const TFrame alone = DrawFrame(plan, Sec(t), 400, 300);
    EXPECT_TRUE(Same(alone, DrawFrame(ShowPlan(), Sec(t), 400, 300)));
    // The frame is half of 800 x 600, so the slots' x and y of (200, 300) and (600, 300) fall on
    // pixels (100, 150) and (300, 150). The photos fill the slots in the order they were added,
    // red then green.
    EXPECT_TRUE(Near(alone.Pixel(100, 150), kRed));
    EXPECT_TRUE(Near(alone.Pixel(300, 150), kGreen));
  }
}

TEST_F(ElementPlanTest, TheTransitionElementGoesFromItsFirstPictureToItsSecond) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 160, 120, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"blue.png", 160, 120, kBlue));
  auto element = Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_TransitionObject);
  ASSERT_TRUE(element);
  ASSERT_EQ(element.As<ITransitionPictures>()->SetPictures(dir / u"red.png", dir / u"blue.png"), S_OK);
  ASSERT_EQ(element.As<ITransition>()->SetTransitionID(u"{CrossFade}"), S_OK);
  ASSERT_EQ(element->SetTimes(0, Sec(3)), S_OK);
  ASSERT_EQ(element.As<ITransition>()->SetLength(Sec(1)), S_OK);

  const auto plan = ElementPlan(element.Get());
  EXPECT_EQ(plan->Duration, Sec(3));
  // The transition of 1 s lies in the middle of the 3 s, from 1 to 2: at 0.5 only the first
  // picture shows, at 2.5 only the second, and at 1.5 red and blue are each near half of 255.
  EXPECT_TRUE(Near(DrawFrame(plan, Sec(0.5), 160, 120).Pixel(80, 60), kRed));
  EXPECT_TRUE(Near(DrawFrame(plan, Sec(2.5), 160, 120).Pixel(80, 60), kBlue));
  const Cardinal mid = DrawFrame(plan, Sec(1.5), 160, 120).Pixel(80, 60);
  EXPECT_NEAR(R(mid), 128, 20);
  EXPECT_NEAR(B(mid), 128, 20);
}

TEST_F(ElementPlanTest, ClipArtShowsOverItsMergePicture) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 160, 120, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"white.png", 40, 40, kWhite));
  auto art = Make<IFlashClipArt>(pm::TModelModule::AVElement, CLSID_ClipArtObject);
  ASSERT_EQ(art->LoadFile(dir / u"white.png"), S_OK);
  ASSERT_EQ(art.As<IFlashMerge>()->SetMergePicture(dir / u"red.png"), S_OK);
  auto obj = art.As<ITimelineObj>();
  // A start other than 0 shows that the plan keeps only the length, 7 - 5 = 2 s, and plays from
  // zero.
  ASSERT_EQ(obj->SetTimes(Sec(5), Sec(7)), S_OK);

  const auto plan = ElementPlan(art.Get());
  EXPECT_EQ(plan->Duration, Sec(2));
  const TFrame f = DrawFrame(plan, Sec(1), 800, 600);
  EXPECT_TRUE(Near(f.Pixel(400, 300), kWhite));  // centred in the 800 x 600 space
  EXPECT_TRUE(Near(f.Pixel(20, 20), kRed));
}

TEST_F(ElementPlanTest, ATitleShowsItsBackground) {
  auto title = Make<IIntroCredit>(pm::TModelModule::EditService, CLSID_IntroCredit);
  ASSERT_EQ(title->SetTitleLength(Sec(3)), S_OK);
  ASSERT_EQ(title->SetBackgroundKind(bkColor), S_OK);
  ASSERT_EQ(title->SetBackgroundColor(0xFF00FF00), S_OK);
  const auto plan = ElementPlan(title.Get());
  // The plan may run longer than the title's set length, but not shorter.
  EXPECT_GE(plan->Duration, Sec(3));
  EXPECT_TRUE(Near(DrawFrame(plan, Sec(1), 160, 120).Pixel(5, 5), kGreen));
}

TEST_F(ElementPlanTest, AClipPlaysItsUsedPartOrItsWholeSource) {
  ASSERT_TRUE(MakeColourClip(dir / u"clip.mp4", {kRed, kGreen, kBlue, kWhite}, 0.5));
  auto clip = show.AddClip(dir / u"clip.mp4");
  ASSERT_TRUE(clip);
  auto media = clip.As<IAVMedia>();
  ASSERT_EQ(media->SetTrimIn(Sec(0.5)), S_OK);
  // Trim out is a position in the source, not an amount cut from its end: 1.5 - 0.5 leaves 1 s,
  // the green and blue of the four half-second colours.
  ASSERT_EQ(media->SetTrimOut(Sec(1.5)), S_OK);
  show.Update();

  const auto used = ElementPlan(clip.Get());
  EXPECT_EQ(used->Duration, Sec(1));
  // 0.2 s into the used part is 0.7 s of the source, in the green; 0.7 s is 1.2 s, in the blue.
  // The tolerance is wider than for still pictures since the colours have been through a video
  // encoder.
  EXPECT_TRUE(Near(DrawFrame(used, Sec(0.2), 160, 120).Pixel(80, 60), kGreen, 40));
  EXPECT_TRUE(Near(DrawFrame(used, Sec(0.7), 160, 120).Pixel(80, 60), kBlue, 40));
  const auto whole = ElementPlan(clip.Get(), true);
  EXPECT_NEAR(double(whole->Duration), double(Sec(2)), double(Sec(0.05)));  // the source, as encoded
  // Red and white lie outside the trimmed part, so seeing them proves that the trims were passed
  // over.
  EXPECT_TRUE(Near(DrawFrame(whole, Sec(0.2), 160, 120).Pixel(80, 60), kRed, 40));
  EXPECT_TRUE(Near(DrawFrame(whole, Sec(1.7), 160, 120).Pixel(80, 60), kWhite, 40));
}

TEST_F(ElementPlanTest, ASoundIsSoundOnlyAndATrackIsRefused) {
  ASSERT_TRUE(MakeToneWav(dir / u"tone.wav", 2));
  auto music = show.AddMusic(dir / u"tone.wav", 3, 4.5);
  ASSERT_TRUE(music);
  const auto plan = ElementPlan(music.Get());
  EXPECT_EQ(plan->Duration, Sec(1.5));
  EXPECT_TRUE(plan->Pictures.empty());
  ASSERT_EQ(plan->Audio.size(), 1u);
  // The music stands at 3 to 4.5 s in the show; in its own plan it is moved to 0 and keeps its 1.5
  // s.
  EXPECT_EQ(plan->Audio[0].Start, 0);
  EXPECT_EQ(plan->Audio[0].Stop, Sec(1.5));

  TSlideshowPlan refused;
  UnicodeString error;
  // Called directly, since ElementPlan would count the refusal as a failure. A refusal has to come
  // with a text that says why.
  EXPECT_FALSE(render::BuildElementPlan(show.Main.Get(), refused, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
