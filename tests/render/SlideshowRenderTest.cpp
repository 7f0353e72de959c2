// Frames of small generated slideshows, probed by pixels: pictures fitted to
// the frame, motion at its start and end, transitions half way, captions
// during their span only, frames on several threads in order, and a missing
// picture.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "RenderTestSupport.h"
#include "render/MovieEncode.h"
#include "render/SlideshowRender.h"
#include "projectmodel/ModelFactory.h"
#include "core/WideFileUtils.h"
#include "filters/BlankFill.h"
#include "gdiplus/DecodeAbort.h"
#include "gdiplus/DecodeBudget.h"
#include "platform/rtl/Threads.h"

using namespace rtest;
using render::TFrame;
using render::TSlideshowPlan;

namespace {

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr const char16_t* kFadeId = u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}";
constexpr const char16_t* kWipeRightId = u"{7645A3EF-7237-54B7-9476-69DAC7887DBE}";

class SlideshowRenderTest : public ::testing::Test {
protected:
  std::shared_ptr<TSlideshowPlan> Plan() {
    auto plan = std::make_shared<TSlideshowPlan>();
    UnicodeString error;
    EXPECT_TRUE(render::BuildPlan(show.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
    return plan;
  }
  TFrame Frame(const std::shared_ptr<TSlideshowPlan>& plan, TMediaTime t, int w = 320, int h = 240, int mode = 1) {
    return DrawFrame(plan, t, w, h, mode);
  }
  // A red photo for a second, then a green one (frames from 1 s on green).
  bool AddRedThenGreen() {
    return MakeSolidPicture(dir / u"red.png", 64, 48, kRed) && MakeSolidPicture(dir / u"green.png", 64, 48, kGreen) &&
           show.AddPhoto(dir / u"red.png", 1) && show.AddPhoto(dir / u"green.png", 1);
  }
  // A renderer of plan drawing 64 x 48 frames.
  static std::unique_ptr<render::TSlideshowRenderer> SmallRenderer(const std::shared_ptr<TSlideshowPlan>& plan) {
    render::TRenderSettings settings;
    settings.Width = 64;
    settings.Height = 48;
    return std::make_unique<render::TSlideshowRenderer>(plan, settings);
  }
  // The centre pixels of count frames from first at rate frames a second,
  // drawn 64 x 48 on four threads and handed out in order.
  std::vector<Cardinal> CentresInOrder(const std::shared_ptr<TSlideshowPlan>& plan, TMediaTime first, int count,
                                       int rate) {
    const auto renderer = SmallRenderer(plan);
    render::TFrameProducer producer(*renderer, {first, count, rate, 1, 4});
    std::vector<Cardinal> centres;
    TFrame frame;
    UnicodeString error;
    while (int(centres.size()) < count && producer.Next(frame, error)) centres.push_back(frame.Pixel(32, 24));
    EXPECT_EQ(int(centres.size()), count) << UTF8Encode(error);
    return centres;
  }

  TTempDir dir;
  TShow show;
};

TEST_F(SlideshowRenderTest, PictureIsFittedOverTheBackground) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"wide.png", 400, 200, kRed));
  show.Slideshow->SetBackgroundColor(kBlue);
  ASSERT_TRUE(show.AddPhoto(dir / u"wide.png", 2));
  auto plan = Plan();
  // 400 x 200 fitted into 320 x 240: 320 x 160, rows 40 to 199.
  const TFrame fit = Frame(plan, Sec(1));
  EXPECT_TRUE(Near(fit.Pixel(160, 120), kRed));
  EXPECT_TRUE(Near(fit.Pixel(5, 45), kRed));
  EXPECT_TRUE(Near(fit.Pixel(160, 20), kBlue));
  EXPECT_TRUE(Near(fit.Pixel(160, 225), kBlue));
  // Fill mode covers the frame, cutting the sides.
  const TFrame fill = Frame(plan, Sec(1), 320, 240, 3);
  EXPECT_TRUE(Near(fill.Pixel(160, 5), kRed));
  // After the last element only the background shows.
  EXPECT_TRUE(Near(Frame(plan, Sec(2.5)).Pixel(160, 120), kBlue));

  // A background picture fills the frame behind the fitted picture.
  ASSERT_TRUE(MakeSolidPicture(dir / u"back.png", 64, 64, kGreen));
  show.Slideshow->SetBackgroundPicture(dir / u"back.png");
  plan = Plan();
  const TFrame behind = Frame(plan, Sec(1));
  EXPECT_TRUE(Near(behind.Pixel(160, 20), kGreen));
  EXPECT_TRUE(Near(behind.Pixel(160, 120), kRed));
  EXPECT_TRUE(Near(Frame(plan, Sec(2.5)).Pixel(160, 120), kGreen));
}

TEST_F(SlideshowRenderTest, PhotoShowsUprightByItsFileAndTurnedByItsOrientation) {
  // Stored as left red / right blue, recorded as turned (EXIF 6): shown as
  // top red / bottom blue, 160 x 320, fitted to columns 100 to 219.
  ASSERT_TRUE(MakeQuadJpeg(dir / u"turned.jpg", 320, 160, kRed, kBlue, kRed, kBlue, 6));
  auto photo = show.AddPhoto(dir / u"turned.jpg", 2);
  ASSERT_TRUE(photo);
  TFrame f = Frame(Plan(), Sec(1));
  EXPECT_TRUE(Near(f.Pixel(190, 60), kRed, 40)) << std::hex << f.Pixel(190, 60);
  EXPECT_TRUE(Near(f.Pixel(130, 180), kBlue, 40)) << std::hex << f.Pixel(130, 180);
  EXPECT_TRUE(Near(f.Pixel(50, 120), kBlack));
  // The photo's own half turn on top: blue above red.
  photo.As<IPhoto>()->SetOrientation(poRotate180);
  f = Frame(Plan(), Sec(1));
  EXPECT_TRUE(Near(f.Pixel(190, 60), kBlue, 40)) << std::hex << f.Pixel(190, 60);
  EXPECT_TRUE(Near(f.Pixel(130, 180), kRed, 40)) << std::hex << f.Pixel(130, 180);
}

// The edited picture carries every edit, its turn included: the movie and
// the element's thumbnails show it as it is, never the picture it was made
// from turned by the stored orientation.
TEST_F(SlideshowRenderTest, EditedPhotoIsShownAsItIs) {
  ASSERT_TRUE(MakeQuadPicture(dir / u"source.png", 320, 240, kRed, kBlue, kRed, kBlue));
  ASSERT_TRUE(MakeQuadPicture(dir / u"working.png", 320, 240, kRed, kBlue, kRed, kBlue));
  ASSERT_TRUE(MakeQuadPicture(dir / u"edited.png", 320, 240, kGreen, kGreen, kWhite, kWhite));
  auto photo = show.AddPhoto(dir / u"source.png", 2);
  ASSERT_TRUE(photo);
  auto edits = photo.As<IPhoto>();
  ASSERT_EQ(edits->UsePicture(dir / u"working.png"), S_OK);
  edits->SetRotateFlip(poRotate180);
  edits->SetCropType(2);
  edits->SetCropRect(0, 0, 160, 120, 320, 240);
  edits->SetEditedFile(dir / u"edited.png");
  const TFrame f = Frame(Plan(), Sec(1));
  EXPECT_TRUE(Near(f.Pixel(80, 60), kGreen)) << std::hex << f.Pixel(80, 60);
  EXPECT_TRUE(Near(f.Pixel(240, 180), kWhite)) << std::hex << f.Pixel(240, 180);

  const UnicodeString thumb = dir / u"thumb.png";
  ASSERT_EQ(photo.As<IThumbnailImage>()->WriteThumbnail(thumb, 320, 240, 0, rmStretch), S_OK);
  const TFrame t = LoadFrame(thumb);
  ASSERT_EQ(t.Width, 320);
  EXPECT_TRUE(Near(t.Pixel(80, 60), kGreen)) << std::hex << t.Pixel(80, 60);
  EXPECT_TRUE(Near(t.Pixel(240, 180), kWhite)) << std::hex << t.Pixel(240, 180);

  // Without an edited picture the working picture shows, turned by the
  // orientation (uncropped here; the crop replayed: below).
  edits->SetCropType(0);
  edits->SetEditedFile(u"");
  const TFrame turned = Frame(Plan(), Sec(1));
  EXPECT_TRUE(Near(turned.Pixel(80, 120), kBlue)) << std::hex << turned.Pixel(80, 120);
  EXPECT_TRUE(Near(turned.Pixel(240, 120), kRed)) << std::hex << turned.Pixel(240, 120);
}

// A photo whose edited picture is gone (its copy deleted, its folder
// emptied) is drawn from its own file with its edits replayed: the kept part
// cut first, then turned, then its filters and colour adjustment, its red
// eyes corrected. The renderer (players, movie) and the model's own
// pictures (thumbnails, covers, menu thumbnails) agree on the cut, the turn
// and the red eyes.
TEST_F(SlideshowRenderTest, APhotoWithoutItsEditedPictureIsDrawnWithItsEditsReplayed) {
  // Red, blue over green, white; the left half kept (red over green), then
  // a quarter turn right: green on the left, red on the right, 240 x 160.
  ASSERT_TRUE(MakeQuadPicture(dir / u"source.png", 320, 240, kRed, kBlue, kGreen, kWhite));
  auto photo = show.AddPhoto(dir / u"source.png", 2);
  ASSERT_TRUE(photo);
  auto edits = photo.As<IPhoto>();
  edits->SetCropType(3);
  edits->SetCropRect(0, 0, 160, 240, 320, 240);
  edits->SetRotateFlip(poRotate90);
  edits->SetEditedFile(dir / u"gone.png");

  const UnicodeString thumb = dir / u"thumb.png";
  ASSERT_EQ(photo.As<IThumbnailImage>()->WriteThumbnail(thumb, 240, 160, 0, rmStretch), S_OK);
  const TFrame t = LoadFrame(thumb);
  ASSERT_EQ(t.Width, 240);
  EXPECT_TRUE(Near(t.Pixel(60, 80), kGreen)) << std::hex << t.Pixel(60, 80);
  EXPECT_TRUE(Near(t.Pixel(180, 80), kRed)) << std::hex << t.Pixel(180, 80);

  auto list = photo.As<IVideoFilters>();
  Integer inverse = -1, count = 0;
  list->GetCount(&count);
  for (Integer i = 0; i < count; ++i) {
    WideString name;
    list->GetName(i, &name);
    if (name == u"Inverse") inverse = i;
  }
  ASSERT_GE(inverse, 0);
  const struct {
    const char* Name;
    bool Inverse;
    Integer Saturation;  // of the colour adjustment; 50 unchanged
    Cardinal Left, Right;
  } cases[] = {
      {"cut and turned", false, 50, kGreen, kRed},
      {"a filter", true, 50, 0xFF00FF, 0x00FFFF},
      {"the colour adjustment", false, 1, 0x969696, 0x4C4C4C},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    list->Enable(inverse, c.Inverse ? WordTrue : WordFalse);
    edits->SetColorAdjust(50, c.Saturation, 50, 50);
    // 240 x 160 fitted into 320 x 240: rows 13 to 226.
    const TFrame f = Frame(Plan(), Sec(1));
    EXPECT_TRUE(Near(f.Pixel(80, 120), c.Left, 40)) << std::hex << f.Pixel(80, 120);
    EXPECT_TRUE(Near(f.Pixel(240, 120), c.Right, 40)) << std::hex << f.Pixel(240, 120);
    EXPECT_TRUE(Near(f.Pixel(160, 5), kBlack)) << std::hex << f.Pixel(160, 5);
  }

  // A red eye marked in the red part (40..80 of the picture, before the cut
  // and the turn): its middle lands at (180, 60) of the turned picture,
  // (240, 93) of the frame; the red beside it, at (180, 140) and (240, 200),
  // stays. The thumbnail and the movie both correct it.
  list->Enable(inverse, WordFalse);
  edits->SetColorAdjust(50, 50, 50, 50);
  ASSERT_EQ(edits->SetRedEyeRegion(0, 40, 40, 80, 80, 320, 240), S_OK);
  const UnicodeString eyeThumb = dir / u"eye.png";
  ASSERT_EQ(photo.As<IThumbnailImage>()->WriteThumbnail(eyeThumb, 240, 160, 0, rmStretch), S_OK);
  const TFrame e = LoadFrame(eyeThumb);
  EXPECT_TRUE(Near(e.Pixel(180, 60), kBlack, 40)) << std::hex << e.Pixel(180, 60);
  EXPECT_TRUE(Near(e.Pixel(180, 140), kRed, 40)) << std::hex << e.Pixel(180, 140);
  const TFrame f = Frame(Plan(), Sec(1));
  EXPECT_TRUE(Near(f.Pixel(240, 93), kBlack, 40)) << std::hex << f.Pixel(240, 93);
  EXPECT_TRUE(Near(f.Pixel(240, 200), kRed, 40)) << std::hex << f.Pixel(240, 200);
}

TEST_F(SlideshowRenderTest, BlankSlidesShowTheirColourOrGradient) {
  TComPtr<IColorMedia> slide;
  pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_ColorMedia, IColorMedia::InterfaceId, slide.PutVoid());
  ASSERT_TRUE(slide);
  slide->SetColors(0xFF000000u | kRed, 0xFF000000u | kBlue, 0xFF000000u | kGreen, 0);
  auto obj = slide.As<ITimelineObj>();
  obj->SetTimes(0, Sec(2));
  ASSERT_EQ(show.Main->Add(obj.Get()), S_OK);
  show.Update();
  const struct {
    Integer FillType, Direction;
    Cardinal Left, Middle, Right, Top, Bottom;  // at the middle of each edge and the centre
  } cases[] = {
      {1, 0, kRed, kRed, kRed, kRed, kRed},
      {2, 0, kRed, 0x800080, kBlue, 0x800080, 0x800080},  // two colours (older projects)
      {3, 0, kRed, kBlue, kGreen, kBlue, kBlue},
      {3, 3, kBlue, kBlue, kBlue, kGreen, kRed},  // bottom to top
      {3, 9, kGreen, kRed, kGreen, kGreen, kGreen},  // centre out, square
  };
  for (const auto& c : cases) {
    slide->SetFillType(c.FillType);
    slide->SetColors(0xFF000000u | kRed, 0xFF000000u | kBlue, 0xFF000000u | kGreen, c.Direction);
    const TFrame f = Frame(Plan(), Sec(1));
    EXPECT_TRUE(Near(f.Pixel(0, 120), c.Left, 16)) << c.FillType << std::hex << " " << f.Pixel(0, 120);
    EXPECT_TRUE(Near(f.Pixel(160, 120), c.Middle, 16)) << c.FillType << std::hex << " " << f.Pixel(160, 120);
    EXPECT_TRUE(Near(f.Pixel(319, 120), c.Right, 16)) << c.FillType << std::hex << " " << f.Pixel(319, 120);
    EXPECT_TRUE(Near(f.Pixel(160, 0), c.Top, 16)) << c.FillType << std::hex << " " << f.Pixel(160, 0);
    EXPECT_TRUE(Near(f.Pixel(160, 239), c.Bottom, 16)) << c.FillType << std::hex << " " << f.Pixel(160, 239);
  }
}

// The twelve gradient directions: the movie's frame, the slide's written
// picture and the pixel module's own fill are the same picture.
TEST_F(SlideshowRenderTest, BlankSlideDirectionsAreThePixelModulesFillsEverywhere) {
  TComPtr<IColorMedia> slide;
  pm::CreateModelObject(pm::TModelModule::AVElement, CLSID_ColorMedia, IColorMedia::InterfaceId, slide.PutVoid());
  ASSERT_TRUE(slide);
  auto obj = slide.As<ITimelineObj>();
  obj->SetTimes(0, Sec(2));
  ASSERT_EQ(show.Main->Add(obj.Get()), S_OK);
  show.Update();
  slide->SetFillType(3);
  const Cardinal c1 = 0xFFFF0000u, c2 = 0xFF0000FFu, c3 = 0xFF00FF00u;
  std::vector<std::uint32_t> expected(320 * 240);
  filters::TPixelBuffer buffer{reinterpret_cast<std::uint8_t*>(expected.data()), 320, 240, 320 * 4};
  const int probes[][2] = {{0, 0}, {319, 0}, {0, 239}, {319, 239}, {160, 120}, {80, 60}, {240, 200}};
  for (int direction = 0; direction < filters::FillDirectionCount; ++direction) {
    SCOPED_TRACE(direction);
    slide->SetColors(c1, c2, c3, direction);
    filters::FillBlankPicture(c1, c2, c3, direction, 3, buffer);
    const TFrame frame = Frame(Plan(), Sec(1));
    const UnicodeString path = dir / u"slide.png";
    ASSERT_EQ(slide->CreatePicture(path, 320, 240), S_OK);
    const TFrame written = LoadFrame(path);
    ASSERT_EQ(written.Width, 320);
    for (const auto& p : probes) {
      const Cardinal want = expected[size_t(p[1]) * 320 + size_t(p[0])] & 0xFFFFFF;
      EXPECT_TRUE(Near(frame.Pixel(p[0], p[1]), want, 3)) << p[0] << "," << p[1] << std::hex << " "
                                                          << frame.Pixel(p[0], p[1]) << " " << want;
      EXPECT_TRUE(Near(written.Pixel(p[0], p[1]), want, 3)) << p[0] << "," << p[1] << std::hex << " "
                                                            << written.Pixel(p[0], p[1]) << " " << want;
    }
  }
}

TEST_F(SlideshowRenderTest, MotionMovesFromStartToEndRectangle) {
  ASSERT_TRUE(MakeQuadPicture(dir / u"quad.png", 320, 240, kRed, kGreen, kBlue, kWhite));
  auto photo = show.AddPhoto(dir / u"quad.png", 4);
  ASSERT_TRUE(photo);
  TShow::SetMotion(photo.Get(), {{0, 0, 0, 1}, {0.25f, 0.25f, 0, 0.5f}});  // whole picture, then the bottom right quadrant
  auto plan = Plan();
  ASSERT_EQ(plan->Pictures.size(), 1u);
  const TFrame first = Frame(plan, 0);
  EXPECT_TRUE(Near(first.Pixel(60, 60), kRed));
  EXPECT_TRUE(Near(first.Pixel(260, 60), kGreen));
  EXPECT_TRUE(Near(first.Pixel(60, 180), kBlue));
  const TFrame last = Frame(plan, Sec(4) - 1);
  for (auto [x, y] : {std::pair{10, 10}, {310, 10}, {10, 230}, {160, 120}}) EXPECT_TRUE(Near(last.Pixel(x, y), kWhite));
  // Half way the bottom right quadrant covers more than its quarter.
  const TFrame half = Frame(plan, Sec(2));
  EXPECT_TRUE(Near(half.Pixel(150, 110), kWhite));
  EXPECT_TRUE(Near(half.Pixel(20, 20), kRed));
}

// A custom key is a rectangle of the frame's aspect around the picture: a
// portrait picture in a landscape frame shows whole between background
// bars under the key (0, 0, 0, 1), whatever the resize mode; a key over the
// bottom right quarter shows the picture's bottom right quadrant and the
// bar beside it; a key of no size is left out.
TEST_F(SlideshowRenderTest, CustomKeysAreRectanglesOfTheFrameAroundThePicture) {
  ASSERT_TRUE(MakeQuadPicture(dir / u"tall.png", 160, 240, kRed, kGreen, kBlue, kWhite));
  auto photo = show.AddPhoto(dir / u"tall.png", 4);
  ASSERT_TRUE(photo);
  TShow::SetMotion(photo.Get(), {{0, 0, 0, 1}, {0.25f, 0.25f, 0, 0.5f}, {0.1f, 0.1f, 0, 0}});
  auto plan = Plan();
  ASSERT_EQ(plan->Pictures[0].CustomMotion.size(), 2u);
  for (int mode : {0, 1, 3}) {
    SCOPED_TRACE(mode);
    const TFrame first = Frame(plan, 0, 320, 240, mode);
    EXPECT_TRUE(Near(first.Pixel(100, 60), kRed));
    EXPECT_TRUE(Near(first.Pixel(220, 180), kWhite));
    EXPECT_TRUE(Near(first.Pixel(40, 120), kBlack));
    EXPECT_TRUE(Near(first.Pixel(290, 120), kBlack));
    const TFrame last = Frame(plan, Sec(4) - 1, 320, 240, mode);
    EXPECT_TRUE(Near(last.Pixel(20, 20), kWhite));
    EXPECT_TRUE(Near(last.Pixel(140, 220), kWhite));
    EXPECT_TRUE(Near(last.Pixel(180, 20), kBlack));
    EXPECT_TRUE(Near(last.Pixel(300, 220), kBlack));
  }
}

TEST_F(SlideshowRenderTest, TransitionsBlendBothPicturesHalfWay) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 320, 240, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"blue.png", 320, 240, kBlue));
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 3));
  auto second = show.AddPhoto(dir / u"blue.png", 3);
  ASSERT_TRUE(second);
  const struct {
    const char16_t* Id;
    Cardinal Left, Right;  // colours at x 40 and x 280 half way
  } cases[] = {{kFadeId, 0x800080, 0x800080}, {kWipeRightId, kBlue, kRed}};
  for (const auto& c : cases) {
    show.SetTransition(second.Get(), c.Id, 1);
    auto plan = Plan();
    ASSERT_EQ(plan->Pictures.size(), 2u);
    const auto& into = plan->Pictures[1];
    ASSERT_TRUE(into.HasTransition);
    EXPECT_EQ(into.Start, plan->Pictures[0].Stop - Sec(1));
    const TFrame mid = Frame(plan, into.Start + into.LeadIn / 2);
    EXPECT_TRUE(Near(mid.Pixel(40, 120), c.Left, 16)) << std::hex << mid.Pixel(40, 120);
    EXPECT_TRUE(Near(mid.Pixel(280, 120), c.Right, 16)) << std::hex << mid.Pixel(280, 120);
    // Before and after the overlap each picture shows alone.
    EXPECT_TRUE(Near(Frame(plan, into.Start - 1).Pixel(160, 120), kRed));
    EXPECT_TRUE(Near(Frame(plan, into.Start + into.LeadIn).Pixel(160, 120), kBlue));
  }
}

// A transition given to an element without an overlap (as applying one on
// the personalize page does: the element grows by its length) still plays,
// over the element's first second, from the last frame before it.
TEST_F(SlideshowRenderTest, TransitionWithoutOverlapPlaysOverTheElementsStart) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 320, 240, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"blue.png", 320, 240, kBlue));
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 3));
  auto second = show.AddPhoto(dir / u"blue.png", 3);
  ASSERT_TRUE(second);
  show.SetTransition(second.Get(), kFadeId, 1);
  second.As<ITransition>()->SetLeadIn(0);
  show.Update();
  auto plan = Plan();
  ASSERT_EQ(plan->Pictures.size(), 2u);
  const auto& into = plan->Pictures[1];
  EXPECT_EQ(into.Start, plan->Pictures[0].Stop);
  ASSERT_TRUE(into.HasTransition);
  EXPECT_EQ(into.LeadIn, Sec(1));
  EXPECT_TRUE(Near(Frame(plan, into.Start - 1).Pixel(160, 120), kRed));
  const TFrame mid = Frame(plan, into.Start + Sec(1) / 2);
  EXPECT_TRUE(Near(mid.Pixel(160, 120), 0x800080, 16)) << std::hex << mid.Pixel(160, 120);
  EXPECT_TRUE(Near(Frame(plan, into.Start + Sec(1)).Pixel(160, 120), kBlue));
}

TEST_F(SlideshowRenderTest, CaptionShowsDuringItsSpanOnly) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"black.png", 320, 240, kBlack));
  ASSERT_TRUE(show.AddPhoto(dir / u"black.png", 4));
  auto caption = show.AddCaption(u"WWWW", 1, 2);
  caption->SetFontSize(40);
  caption->SetFontColor(0xFFFFFFFF);
  caption->SetPosition(2, 100, 200);
  auto plan = Plan();
  auto lit = [](const TFrame& f) {
    int n = 0;
    for (Cardinal p : f.Pixels) n += R(p) > 128;
    return n;
  };
  EXPECT_EQ(lit(Frame(plan, Sec(0.5))), 0);
  const TFrame during = Frame(plan, Sec(1.5));
  EXPECT_GT(lit(during), 200);
  // The text sits below the caption position (y 200 of 600 is row 80 of 240).
  for (int y = 0; y < 78; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_LE(R(during.Pixel(x, y)), 128) << x << "," << y;
  EXPECT_EQ(lit(Frame(plan, Sec(2.5))), 0);
}

// The box of the pixels that pass, and how many do.
struct TPixelBox {
  int Count = 0, Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  double CenterX() const { return (Left + Right) / 2.0; }
};
template <class F>
TPixelBox BoxOf(const TFrame& f, F pass) {
  TPixelBox b;
  for (int y = 0; y < f.Height; ++y)
    for (int x = 0; x < f.Width; ++x)
      if (pass(f.Pixel(x, y))) {
        ++b.Count;
        b.Left = std::min(b.Left, x);
        b.Right = std::max(b.Right, x);
        b.Top = std::min(b.Top, y);
        b.Bottom = std::max(b.Bottom, y);
      }
  return b;
}
bool IsWhite(Cardinal p) { return R(p) > 230 && G(p) > 230 && B(p) > 230; }
bool IsRed(Cardinal p) { return R(p) > 200 && G(p) < 60 && B(p) < 60; }
bool IsGreen(Cardinal p) { return G(p) > 200 && R(p) < 60 && B(p) < 60; }

class CaptionLookTest : public SlideshowRenderTest {
protected:
  // A white "WWWW" at (100, 200) of the 800 x 600 space over black, drawn
  // 1:1 into an 800 x 600 frame.
  TComPtr<ISubtitle> Caption(double start = 0, double stop = 4) {
    EXPECT_TRUE(MakeSolidPicture(dir / u"black.png", 320, 240, kBlack));
    EXPECT_TRUE(show.AddPhoto(dir / u"black.png", 4));
    auto caption = show.AddCaption(u"WWWW", start, stop);
    caption->SetFontSize(40);
    caption->SetFontStyle(1);
    caption->SetFontColor(0xFFFFFFFF);
    caption->SetPosition(2, 100, 200);
    return caption;
  }
  TFrame Draw(TMediaTime t, const UnicodeString& effects = UnicodeString()) {
    auto plan = std::make_shared<TSlideshowPlan>();
    UnicodeString error;
    EXPECT_TRUE(effects.empty() ? render::BuildPlan(show.Slideshow.Get(), *plan, error)
                                : render::BuildPlan(show.Slideshow.Get(), *plan, error, effects))
        << UTF8Encode(error);
    return Frame(plan, t, 800, 600);
  }
};

TEST_F(CaptionLookTest, GlowRingsTheLettersInItsColour) {
  auto caption = Caption();
  EXPECT_EQ(BoxOf(Draw(Sec(1)), IsRed).Count, 0);
  caption->SetDisplayFlag(WordTrue);
  caption->SetHalationColor(0xFFFF0000);
  caption->SetDisplayValue(4);
  const TFrame f = Draw(Sec(1));
  const TPixelBox text = BoxOf(f, IsWhite), ring = BoxOf(f, IsRed);
  ASSERT_GT(text.Count, 200);
  ASSERT_GT(ring.Count, 200);
  // Around the letters on every side, about the width asked for.
  for (int d : {text.Left - ring.Left, ring.Right - text.Right, text.Top - ring.Top, ring.Bottom - text.Bottom}) {
    EXPECT_GE(d, 2);
    EXPECT_LE(d, 6);
  }
  // Just left of the first letter's leftmost white pixel on its row: red.
  for (int y = text.Top; y <= text.Bottom; ++y)
    for (int x = text.Left; x < text.Left + 40; ++x)
      if (IsWhite(f.Pixel(x, y))) {
        EXPECT_TRUE(IsRed(f.Pixel(x - 3, y))) << x << "," << y << std::hex << " " << f.Pixel(x - 3, y);
        y = text.Bottom;
        break;
      }
}

TEST_F(CaptionLookTest, ShadowFallsAtItsAngleAndDistance) {
  auto caption = Caption();
  caption->SetShadow(WordTrue);
  caption->SetShadowColor(0xFF00FF00);
  caption->SetShadowOpacity(100);
  caption->SetShadowBlur(0);
  caption->SetShadowDistance(12);
  const struct {
    Integer Angle;
    int Dx, Dy;
  } cases[] = {{0, 12, 0}, {90, 0, 12}, {180, -12, 0}, {45, 8, 8}};
  for (const auto& c : cases) {
    caption->SetShadowAngle(c.Angle);
    const TFrame f = Draw(Sec(1));
    const TPixelBox text = BoxOf(f, IsWhite), shadow = BoxOf(f, IsGreen);
    ASSERT_GT(shadow.Count, 100) << c.Angle;
    // The shadow is the letters moved: its far edge lies the offset beyond
    // theirs.
    EXPECT_NEAR(c.Dx >= 0 ? shadow.Right - text.Right : shadow.Left - text.Left, c.Dx, 2) << c.Angle;
    EXPECT_NEAR(c.Dy >= 0 ? shadow.Bottom - text.Bottom : shadow.Top - text.Top, c.Dy, 2) << c.Angle;
  }
  // Half opacity over black: half the green.
  caption->SetShadowAngle(90);
  caption->SetShadowOpacity(50);
  const TFrame half = Draw(Sec(1));
  const TPixelBox text = BoxOf(half, IsWhite);
  const TPixelBox shade = BoxOf(half, [](Cardinal p) { return G(p) > 110 && G(p) < 145 && R(p) < 30; });
  EXPECT_GT(shade.Count, 100);
  EXPECT_GT(shade.Bottom, text.Bottom);
  // A blur spreads it beyond the sharp shadow.
  caption->SetShadowOpacity(100);
  caption->SetShadowBlur(4);
  const TPixelBox soft = BoxOf(Draw(Sec(1)), [](Cardinal p) { return G(p) > 8 && R(p) < 30; });
  EXPECT_GE(soft.Bottom - text.Bottom, 12 + 3);
  EXPECT_LE(soft.Top, text.Top + 12 - 3);
}

TEST_F(CaptionLookTest, EffectSceneMovesTheCaption) {
  // The text enters from 600 to the right over the first half of the
  // scene, stretched over the caption's 4 seconds.
  {
    std::ofstream out(UTF8Encode(dir / u"Enter.swf"));
    out << R"(<?xml version="1.0" encoding="UTF-8"?>
<caption version="1" name="Enter" duration="4">
  <layer type="text" caption="1" text="Enter" x="400" y="500">
    <key time="0" x="1000"/><key time="2" x="400"/>
  </layer>
</caption>
)";
  }
  auto caption = Caption();
  const double still = BoxOf(Draw(Sec(3), dir.Path()), IsWhite).CenterX();
  const struct {
    const char16_t* Effect;
    bool Moves;
  } cases[] = {{u"<effect name=\"Enter\" length=\"20000000\"/>", true},
               {u"<effect name=\"Missing\" length=\"20000000\"/>", false},
               {u"<effect name=\"../Enter\" length=\"20000000\"/>", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(caption->SetEffect(c.Effect), S_OK);
    // At 0.5 s the scene's text is 450 to the right of its place; from 2 s
    // on it stands there.
    const TPixelBox early = BoxOf(Draw(Sec(0.5), dir.Path()), IsWhite);
    ASSERT_GT(early.Count, 100) << UTF8Encode(c.Effect);
    EXPECT_NEAR(early.CenterX() - still, c.Moves ? 450 : 0, 3) << UTF8Encode(c.Effect);
    EXPECT_NEAR(BoxOf(Draw(Sec(3), dir.Path()), IsWhite).CenterX(), still, 1) << UTF8Encode(c.Effect);
  }
}

TEST_F(CaptionLookTest, ShippedFadeOutEffectHidesTheCaptionAtItsEnd) {
  auto caption = Caption();
  ASSERT_EQ(caption->SetEffect(u"<effect name=\"FadeOut\" length=\"10000000\"/>"), S_OK);
  // Read from the shipped set beside the libraries.
  EXPECT_GT(BoxOf(Draw(Sec(1)), IsWhite).Count, 200);
  EXPECT_EQ(BoxOf(Draw(Sec(3.99)), [](Cardinal p) { return R(p) > 40; }).Count, 0);
}

TEST_F(SlideshowRenderTest, ClipArtShowsAtItsPlaceDuringItsSpan) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 320, 240, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"art.png", 80, 40, kGreen));
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 4));
  auto art = show.AddClipArt(dir / u"art.png", 1, 2);
  ASSERT_TRUE(art);
  art->SetX(200);  // centre at column 80, row 60 of 320 x 240
  art->SetY(150);
  art->SetScaleX(1);
  art->SetScaleY(1);
  art->SetAlpha(1);
  auto plan = Plan();
  ASSERT_EQ(plan->Overlays.size(), 1u);
  // Natural size 80 x 40 of the 800 x 600 space: 32 x 16 pixels.
  const TFrame during = Frame(plan, Sec(1.5));
  EXPECT_TRUE(Near(during.Pixel(80, 60), kGreen));
  EXPECT_TRUE(Near(during.Pixel(80 + 13, 60 + 5), kGreen));
  EXPECT_TRUE(Near(during.Pixel(80 + 20, 60), kRed));
  EXPECT_TRUE(Near(during.Pixel(80, 60 + 12), kRed));
  EXPECT_TRUE(Near(Frame(plan, Sec(2.5)).Pixel(80, 60), kRed));
  // Half transparent: both colours.
  art->SetAlpha(0.5);
  EXPECT_TRUE(Near(Frame(Plan(), Sec(1.5)).Pixel(80, 60), 0x808000, 16));
}

TEST_F(SlideshowRenderTest, ProducerHandsFramesInOrderAndDecodesEachPictureOnce) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 640, 480, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"green.png", 640, 480, kGreen));
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 1));
  ASSERT_TRUE(show.AddPhoto(dir / u"green.png", 1));
  show.AddCaption(u"Text drawn on several threads", 0, 2)->SetPosition(2, 10, 500);
  auto plan = Plan();
  render::TRenderSettings settings;
  settings.Width = 64;
  settings.Height = 48;
  render::TSlideshowRenderer renderer(plan, settings);
  render::TFrameProducer producer(renderer, {0, 50, 25, 1, 4});
  TFrame frame;
  UnicodeString error;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(producer.Next(frame, error)) << i;
    EXPECT_EQ(frame.Time, Sec(i / 25.0));
    EXPECT_TRUE(Near(frame.Pixel(32, 24), i < 25 ? kRed : kGreen)) << i;
  }
  EXPECT_FALSE(producer.Next(frame, error));
  EXPECT_EQ(renderer.DecodeCount(), 2u);

  // A cache too small for both pictures keeps only the last one.
  settings.CacheBytes = 1;
  render::TSlideshowRenderer small(plan, settings);
  for (double t : {0.5, 1.5, 0.5}) ASSERT_TRUE(small.Render(Sec(t), frame, error));
  EXPECT_EQ(small.DecodeCount(), 3u);
}

// A movie build goes forward only: a picture no frame still to come draws
// is let go of, one still drawn (under the cross-fade into the next, or
// shown again later) is kept.
TEST_F(SlideshowRenderTest, PicturesNoLaterFrameDrawsAreLetGo) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 64, 48, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"green.png", 64, 48, kGreen));
  ASSERT_TRUE(MakeSolidPicture(dir / u"blue.png", 64, 48, kBlue));
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 2));
  auto green = show.AddPhoto(dir / u"green.png", 2);
  ASSERT_TRUE(green);
  ASSERT_TRUE(show.AddPhoto(dir / u"blue.png", 2));
  ASSERT_TRUE(show.AddPhoto(dir / u"green.png", 2));
  // A fade over green's first second, from red's last frame.
  show.SetTransition(green.Get(), kFadeId, 1);
  green.As<ITransition>()->SetLeadIn(0);
  show.Update();
  auto plan = Plan();
  ASSERT_EQ(plan->Pictures.size(), 4u);
  const render::TPlanPicture &red = plan->Pictures[0], &into = plan->Pictures[1], &blue = plan->Pictures[2];
  const TMediaTime fadeEnd = into.Start + into.LeadIn;
  ASSERT_LT(red.Stop, fadeEnd);
  const auto renderer = SmallRenderer(plan);
  TFrame frame;
  UnicodeString error;
  for (const TMediaTime t : {red.Start, into.Start + 1, blue.Start})
    ASSERT_TRUE(renderer->Render(t, frame, error)) << UTF8Encode(error);
  ASSERT_EQ(renderer->DecodeCount(), 3u);
  // In the order of a build: forgetting up to Forget, then drawing Draw
  // again decodes this many pictures anew.
  const struct {
    const char* Name;
    TMediaTime Forget, Draw;
    std::size_t Decoded;
  } cases[] = {
      {"red, still under the fade", fadeEnd - 1, red.Start, 0},
      {"red after the fade", fadeEnd, red.Start, 1},
      {"green, shown again later", into.Stop, fadeEnd, 0},
      {"blue before its end", blue.Stop - 1, blue.Start, 0},
      {"blue after its end", blue.Stop, blue.Start, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::size_t before = renderer->DecodeCount();
    renderer->ForgetPicturesBefore(c.Forget);
    ASSERT_TRUE(renderer->Render(c.Draw, frame, error)) << UTF8Encode(error);
    EXPECT_EQ(renderer->DecodeCount() - before, c.Decoded);
  }
}

// A large picture waits for its share of the decoding memory; a renderer
// let go (a player given another photo) gives up the decodes it has not
// begun, leaving the memory to the one that follows.
TEST_F(SlideshowRenderTest, ALargePictureWaitsForTheDecodingMemoryAndALetGoRendererGivesUp) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"large.png", 3200, 3200, kGreen));  // above the small pictures' size
  ASSERT_TRUE(show.AddPhoto(dir / u"large.png", 1));
  auto plan = Plan();
  auto budgetTaken = std::make_unique<TDecodeShare>(kDefaultDecodeBudget);
  for (const bool letGo : {true, false}) {
    SCOPED_TRACE(letGo ? "let go" : "kept");
    const auto renderer = SmallRenderer(plan);
    TFrame frame;
    UnicodeString error;
    bool drawn = false;
    std::thread drawing([&] { drawn = renderer->Render(Sec(0.5), frame, error); });
    if (letGo)
      renderer->CancelDecodes();
    else
      budgetTaken.reset();  // the decoding before it is done
    drawing.join();
    EXPECT_EQ(drawn, !letGo) << UTF8Encode(error);
    EXPECT_EQ(error.find(u"given up") != UnicodeString::npos, letGo) << UTF8Encode(error);
    if (drawn) {
      EXPECT_TRUE(Near(frame.Pixel(32, 24), kGreen));
    }
  }
}

// A renderer let go while one of its pictures is being decoded (reduced for
// small frames, read whole for frames as large as it) stops that decode
// within a row: given up, with no share of the decoding memory held.
TEST_F(SlideshowRenderTest, ALetGoRendererStopsTheDecodeItIsRunning) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"large.png", 3200, 3200, kGreen));  // above the small pictures' size
  ASSERT_TRUE(show.AddPhoto(dir / u"large.png", 1));
  auto plan = Plan();
  for (const int side : {64, 3200}) {
    SCOPED_TRACE(side);
    render::TRenderSettings settings;
    settings.Width = settings.Height = side;
    render::TSlideshowRenderer renderer(plan, settings);
    // Lets the renderer go at the decoder's 100th step, as a player given
    // another photo does.
    struct TLetGo {
      render::TSlideshowRenderer* Renderer;
      int Steps = 0;
    } letGo{&renderer};
    TFrame frame;
    UnicodeString error;
    {
      const TDecodeAbortScope hook(
          [](void* p) {
            auto* l = static_cast<TLetGo*>(p);
            if (++l->Steps == 100) l->Renderer->CancelDecodes();
            return false;
          },
          &letGo);
      EXPECT_FALSE(renderer.Render(Sec(0.5), frame, error));
    }
    EXPECT_NE(error.find(u"given up"), UnicodeString::npos) << UTF8Encode(error);
    EXPECT_EQ(letGo.Steps, 100);  // the next step saw it let go
    EXPECT_EQ(DecodeBytesHeld(), 0u);
  }
}

TEST_F(SlideshowRenderTest, ProducerFinishStepRunsOnEachFrameBeforeItIsHandedOut) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 64, 48, kRed));
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 2));
  const auto owned = SmallRenderer(Plan());
  const render::TSlideshowRenderer& renderer = *owned;
  for (const Int64 failAt : {Int64(-1), Int64(20)}) {
    std::mutex mutex;
    std::vector<int> seen(30, 0);
    render::TFrameProducer producer(renderer, {0, 30, 25, 1, 4}, [&](Int64 index, TFrame& frame, UnicodeString& e) {
      if (index == failAt) {
        e = u"No room for frame 20";
        return false;
      }
      frame.Pixels[0] = 0xFF000000u | Cardinal(index);
      std::lock_guard<std::mutex> lock(mutex);
      ++seen[std::size_t(index)];
      return true;
    });
    TFrame frame;
    UnicodeString error;
    int handed = 0;
    while (producer.Next(frame, error)) {
      EXPECT_EQ(frame.Pixel(0, 0), 0xFF000000u | Cardinal(handed)) << handed;
      EXPECT_TRUE(Near(frame.Pixel(32, 24), kRed));
      ++handed;
    }
    if (failAt < 0) {
      EXPECT_EQ(handed, 30);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 30);
    } else {
      // The frames before the failed one may or may not be handed out first.
      EXPECT_LE(handed, failAt);
      EXPECT_EQ(error, u"No room for frame 20");
    }
  }
}

// A movie job has frames drawn far ahead of the encoder, so that a slow
// stretch is drawn while cheap frames are encoded: as many as it asks for are
// drawn before the first one is taken.
TEST_F(SlideshowRenderTest, ProducerDrawsAsFarAheadAsAsked) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 64, 48, kRed));
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 2));
  const auto owned = SmallRenderer(Plan());
  const render::TSlideshowRenderer& renderer = *owned;
  std::mutex mutex;
  std::condition_variable drawnMore;
  int drawn = 0;
  render::TFrameProducer::TOptions options{0, 50, 25, 1, 2};
  options.Ahead = 20;
  render::TFrameProducer producer(renderer, options, [&](Int64, TFrame&, UnicodeString&) {
    std::lock_guard<std::mutex> lock(mutex);
    ++drawn;
    drawnMore.notify_all();
    return true;
  });
  {
    // The time limit only keeps a failing run from hanging.
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(drawnMore.wait_for(lock, std::chrono::seconds(60), [&] { return drawn >= 20; })) << drawn;
  }
  TFrame frame;
  UnicodeString error;
  int handed = 0;
  while (producer.Next(frame, error)) ++handed;
  EXPECT_EQ(handed, 50);
}

// A movie build decodes the picture the frames after those being drawn
// show first, ahead of them, and no further: one start's pictures at a
// time, at the size those frames draw them (they decode nothing again).
TEST_F(SlideshowRenderTest, NextPictureIsDecodedAheadOneStartAtATime) {
  const struct {
    const char16_t* Name;
    Cardinal Color;
  } photos[] = {{u"red.png", kRed}, {u"green.png", kGreen}, {u"blue.png", kBlue}};
  for (const auto& p : photos) {
    ASSERT_TRUE(MakeSolidPicture(dir / p.Name, 64, 48, p.Color));
    ASSERT_TRUE(show.AddPhoto(dir / p.Name, 1));
  }
  std::vector<UnicodeString> decoded;
  render::TRenderSettings settings;
  settings.Width = 64;
  settings.Height = 48;
  settings.BeforeDecode = [&](const UnicodeString& path) { decoded.push_back(path); };
  render::TSlideshowRenderer renderer(Plan(), settings);
  const struct {
    const char* Name;
    TMediaTime Drawn;
    const char16_t* Decoded;  // nullptr: none, and false
  } cases[] = {
      {"nothing drawn yet: the first photo", -1, u"red.png"},
      {"its start taken", -1, nullptr},
      {"within the first: the second", Sec(0.5), u"green.png"},
      {"the one after it waits", Sec(0.5), nullptr},
      {"at the second's start: the third", Sec(1), u"blue.png"},
      {"the last being drawn", Sec(2.5), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    decoded.clear();
    EXPECT_EQ(renderer.PrepareNextPicture(c.Drawn), c.Decoded != nullptr);
    if (c.Decoded)
      EXPECT_EQ(decoded, std::vector<UnicodeString>{dir / c.Decoded});
    else
      EXPECT_TRUE(decoded.empty());
  }
  decoded.clear();
  TFrame frame;
  UnicodeString error;
  for (double t : {0.5, 1.5, 2.5}) {
    ASSERT_TRUE(renderer.Render(Sec(t), frame, error)) << UTF8Encode(error);
    EXPECT_TRUE(Near(frame.Pixel(32, 24), photos[int(t)].Color)) << t;
  }
  EXPECT_TRUE(decoded.empty());
  EXPECT_EQ(renderer.DecodeCount(), 3u);
}

// The frames in flight are few at large sizes: the picture a stretch of
// frames shows next is decoded while the frames before it wait for the
// encoder, instead of by the first of its frames, which every other frame
// in flight would then wait on. So too where the drawing gives way to the
// encoder.
TEST_F(SlideshowRenderTest, ProducerDecodesTheNextPictureWhileItsFramesWaitForRoom) {
  ASSERT_TRUE(AddRedThenGreen());
  for (const bool giveWay : {false, true}) {
    SCOPED_TRACE(giveWay ? "giving way" : "ordinary");
    std::mutex mutex;
    std::condition_variable decodedMore;
    std::vector<UnicodeString> decoded;
    render::TRenderSettings settings;
    settings.Width = 64;
    settings.Height = 48;
    settings.BeforeDecode = [&](const UnicodeString& path) {
      std::lock_guard<std::mutex> lock(mutex);
      decoded.push_back(path);
      decodedMore.notify_all();
    };
    render::TSlideshowRenderer renderer(Plan(), settings);
    render::TFrameProducer::TOptions options{0, 50, 25, 1, 2};
    options.Ahead = 2;
    options.DecodeAhead = true;
    options.GiveWay = giveWay;
    options.LateAfter = std::chrono::minutes(10);  // never late here
    render::TFrameProducer producer(renderer, options);
    {
      // No frame is taken: frames 0 and 1 fill the window, green first shows
      // in frame 25. The time limit only keeps a failing run from hanging.
      std::unique_lock<std::mutex> lock(mutex);
      EXPECT_TRUE(decodedMore.wait_for(lock, std::chrono::seconds(60), [&] { return decoded.size() >= 2; }));
      EXPECT_EQ(decoded, (std::vector<UnicodeString>{dir / u"red.png", dir / u"green.png"}));
    }
    TFrame frame;
    UnicodeString error;
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(producer.Next(frame, error)) << i << UTF8Encode(error);
      EXPECT_TRUE(Near(frame.Pixel(32, 24), i < 25 ? kRed : kGreen)) << i;
    }
    EXPECT_EQ(renderer.DecodeCount(), 2u);
  }
}

// Giving way, the drawing threads run in the idle scheduling class, which
// gets next to nothing while other programs keep the processors busy. A
// frame that comes late is drawn again by threads of ordinary priority,
// which draw the rest; the frames still come out once each, in order.
TEST_F(SlideshowRenderTest, LateFrameIsDrawnAgainAtOrdinaryPriority) {
  ASSERT_TRUE(AddRedThenGreen());
  const auto owned = SmallRenderer(Plan());
  struct TCall {
    Int64 Index;
    int Policy;
  };
  std::mutex mutex;
  std::condition_variable called;
  std::vector<TCall> calls;
  render::TFrameProducer::TOptions options{0, 50, 25, 1, 2};
  options.Ahead = 2;
  options.DecodeAhead = true;
  options.GiveWay = true;
  options.LateAfter = std::chrono::milliseconds(0);
  const auto drawnAtOrdinary = [&](Int64 index) {
    return std::any_of(calls.begin(), calls.end(),
                       [index](const TCall& c) { return c.Index == index && c.Policy == SCHED_OTHER; });
  };
  render::TFrameProducer producer(*owned, options, [&](Int64 index, TFrame&, UnicodeString&) {
    std::unique_lock<std::mutex> lock(mutex);
    const int policy = sched_getscheduler(0);
    calls.push_back({index, policy});
    called.notify_all();
    // The first frame drawn in the idle class stays late until it is drawn
    // again (the time limit only keeps a failing run from hanging).
    if (index == 0 && policy == SCHED_IDLE) {
      EXPECT_TRUE(called.wait_for(lock, std::chrono::seconds(60), [&] { return drawnAtOrdinary(0); }));
    }
    return true;
  });
  const auto drawnInIdleClass = [&] {
    return std::any_of(calls.begin(), calls.end(), [](const TCall& c) { return c.Index == 0 && c.Policy == SCHED_IDLE; });
  };
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(called.wait_for(lock, std::chrono::seconds(60), drawnInIdleClass));
  }
  TFrame frame;
  UnicodeString error;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(producer.Next(frame, error)) << i << UTF8Encode(error);
    EXPECT_EQ(frame.Time, render::FrameTime(0, i, 25, 1)) << i;
    EXPECT_TRUE(Near(frame.Pixel(32, 24), i < 25 ? kRed : kGreen)) << i;
  }
  EXPECT_FALSE(producer.Next(frame, error));
  std::lock_guard<std::mutex> lock(mutex);
  // Frames 0 and 1 filled the window in the idle class; the first was drawn
  // again, and every frame after the window at ordinary priority.
  EXPECT_TRUE(drawnAtOrdinary(0));
  for (const TCall& c : calls) {
    if (c.Index >= 2) {
      EXPECT_EQ(c.Policy, SCHED_OTHER) << c.Index;
    }
  }
}

// A picture an idle-class drawing thread began to decode may wait for a
// processor for long while other programs run: a thread of ordinary
// priority that wants it decodes it itself, and the picture is kept once.
TEST_F(SlideshowRenderTest, OrdinaryThreadDoesNotWaitOnAnIdleThreadsDecode) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 64, 48, kRed));
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 1));
  std::mutex mutex;
  std::condition_variable changed;
  bool idleDecoding = false, ordinaryDone = false;
  render::TRenderSettings settings;
  settings.Width = 64;
  settings.Height = 48;
  settings.BeforeDecode = [&](const UnicodeString&) {
    if (!CurrentThreadRunsWhenIdle()) return;
    std::unique_lock<std::mutex> lock(mutex);
    idleDecoding = true;
    changed.notify_all();
    // Held up until the ordinary thread has its frame (the time limit only
    // keeps a failing run from hanging).
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return ordinaryDone; }));
  };
  render::TSlideshowRenderer renderer(Plan(), settings);
  TFrame idleFrame;
  bool idleOk = false;
  std::thread idle([&] {
    ASSERT_TRUE(RunCurrentThreadWhenIdle());
    UnicodeString error;
    idleOk = renderer.Render(Sec(0.5), idleFrame, error);
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return idleDecoding; }));
  }
  TFrame frame;
  UnicodeString error;
  EXPECT_TRUE(renderer.Render(Sec(0.5), frame, error)) << UTF8Encode(error);
  EXPECT_TRUE(Near(frame.Pixel(32, 24), kRed));
  {
    std::lock_guard<std::mutex> lock(mutex);
    ordinaryDone = true;
    changed.notify_all();
  }
  idle.join();
  EXPECT_TRUE(idleOk);
  EXPECT_TRUE(Near(idleFrame.Pixel(32, 24), kRed));
  // Later frames use the kept picture.
  EXPECT_TRUE(renderer.Render(Sec(0.7), frame, error));
  EXPECT_EQ(renderer.DecodeCount(), 2u);
}

TEST_F(SlideshowRenderTest, FrameIsPaintedWholeWhateverItsBufferHeld) {
  // Buffers are drawn into again without being cleared: nothing they held
  // may show, beside a picture, under a transition or after the last one.
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 160, 240, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"green.png", 160, 240, kGreen));
  show.Slideshow->SetBackgroundColor(kBlue);
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 2));
  auto faded = show.AddPhoto(dir / u"green.png", 2);
  auto pushed = show.AddPhoto(dir / u"red.png", 2);
  ASSERT_TRUE(faded && pushed);
  show.SetTransition(faded.Get(), kFadeId, 1);
  show.SetTransition(pushed.Get(), u"{F7E08B62-09AF-596A-85E5-92238BB151DE}", 1);  // Push
  auto plan = Plan();
  ASSERT_EQ(plan->Pictures.size(), 3u);
  const auto& pics = plan->Pictures;
  render::TRenderSettings settings;
  settings.Width = 320;  // the 160 x 240 pictures leave bands of background
  settings.Height = 240;
  render::TSlideshowRenderer renderer(plan, settings);
  for (const TMediaTime t : {Sec(0.5), pics[1].Start + pics[1].LeadIn / 2, pics[2].Start + pics[2].LeadIn * 3 / 10,
                             plan->Duration + Sec(1)}) {
    TFrame frame;
    frame.Pixels.assign(320 * 240, 0xFFFF00FFu);  // magenta from an earlier use
    UnicodeString error;
    ASSERT_TRUE(renderer.Render(t, frame, error)) << UTF8Encode(error);
    EXPECT_EQ(std::count_if(frame.Pixels.begin(), frame.Pixels.end(), [](Cardinal p) { return Near(p, 0xFF00FF, 60); }),
              0)
        << t;
  }
}

TEST_F(SlideshowRenderTest, MissingPictureFailsThePlanNamingTheFile) {
  const UnicodeString path = dir / u"gone.png";
  ASSERT_TRUE(MakeSolidPicture(path, 32, 32, kRed));
  ASSERT_TRUE(show.AddPhoto(path, 1));
  ASSERT_TRUE(WideDeleteFile(path));
  TSlideshowPlan plan;
  UnicodeString error;
  EXPECT_FALSE(render::BuildPlan(show.Slideshow.Get(), plan, error));
  EXPECT_NE(error.find(path), UnicodeString::npos) << UTF8Encode(error);
}

TEST_F(SlideshowRenderTest, VideoClipShowsItsFramesFromItsInPoint) {
  // Green for half a second, then blue.
  const UnicodeString clipPath = dir / u"clip.mp4";
  ASSERT_TRUE(MakeColourClip(clipPath, {kGreen, kBlue}, 0.5));
  UnicodeString error;

  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 320, 240, kRed));
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 1));
  auto clip = show.AddClip(clipPath);
  ASSERT_TRUE(clip);
  auto plan = Plan();
  ASSERT_EQ(plan->Pictures.size(), 2u);
  ASSERT_TRUE(plan->Pictures[1].IsVideo);
  EXPECT_TRUE(Near(Frame(plan, Sec(0.5)).Pixel(160, 120), kRed));

  // On several threads, in order: green, then blue half a second in.
  const auto centres = CentresInOrder(plan, plan->Pictures[1].Start, 25, 25);
  for (int i = 0; i < int(centres.size()); ++i) {
    if (i == 12) continue;  // the frame at the change may be either colour
    EXPECT_TRUE(Near(centres[i], i < 12 ? kGreen : kBlue, 40)) << i << std::hex << " " << centres[i];
  }

  // Its in-point half a second in: blue from its start.
  ASSERT_EQ(clip.As<IAVMedia>()->SetTrimIn(Sec(0.5)), S_OK);
  show.Update();
  plan = Plan();
  EXPECT_TRUE(Near(Frame(plan, plan->Pictures[1].Start + Sec(0.1)).Pixel(160, 120), kBlue, 40));
}

// Camcorder and broadcast files (MPEG transport and program streams) keep
// the recording's clock: the clip is timed from the stream's start, not from
// time 0 of that clock.
TEST_F(SlideshowRenderTest, VideoClipOfAStreamStartingLateIsTimedFromItsStart) {
  const struct {
    const char* Muxer;
    const char16_t* File;
  } files[] = {{"mpegts", u"late.ts"}, {"mpeg", u"late.mpg"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.Muxer);
    const UnicodeString clipPath = dir / f.File;
    ASSERT_TRUE(MakeLateStartClip(clipPath, f.Muxer, 10));
    TShow clipShow;
    auto clip = clipShow.AddClip(clipPath);
    ASSERT_TRUE(clip);
    const struct {
      double InPoint;
      double Time;
      Cardinal Colour;
    } probes[] = {
        {0, 0.1, kRed},   {0, 0.9, kRed},     {0, 1.5, kGreen}, {0, 2.5, kBlue}, {0, 2.95, kBlue},  // the end too
        {1, 0.1, kGreen}, {1, 1.5, kBlue},    {2.2, 0.3, kBlue},
        {0, 0.5, kRed},  // back again: a seek towards the start
    };
    for (const auto& p : probes) {
      SCOPED_TRACE(testing::Message() << "in-point " << p.InPoint << " at " << p.Time);
      ASSERT_EQ(clip.As<IAVMedia>()->SetTrimIn(Sec(p.InPoint)), S_OK);
      clipShow.Update();
      auto plan = std::make_shared<TSlideshowPlan>();
      UnicodeString error;
      ASSERT_TRUE(render::BuildPlan(clipShow.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
      ASSERT_EQ(plan->Pictures.size(), 1u);
      EXPECT_NEAR(double(plan->Pictures[0].Stop - plan->Pictures[0].Start), double(Sec(3 - p.InPoint)), Sec(0.05));
      const TFrame frame = Frame(plan, Sec(p.Time), 64, 48);
      EXPECT_TRUE(Near(frame.Pixel(32, 24), p.Colour, 40)) << std::hex << frame.Pixel(32, 24);
    }

    // Played through at 10 frames a second on several threads: a second of
    // each colour, to the end.
    ASSERT_EQ(clip.As<IAVMedia>()->SetTrimIn(0), S_OK);
    clipShow.Update();
    auto plan = std::make_shared<TSlideshowPlan>();
    UnicodeString error;
    ASSERT_TRUE(render::BuildPlan(clipShow.Slideshow.Get(), *plan, error)) << UTF8Encode(error);
    const auto centres = CentresInOrder(plan, 0, 30, 10);
    for (int i = 0; i < int(centres.size()); ++i) {
      if (i % 10 == 0) continue;  // the frame at a change may be either colour
      EXPECT_TRUE(Near(centres[i], i < 10 ? kRed : i < 20 ? kGreen : kBlue, 40)) << i << std::hex << " " << centres[i];
    }
  }
}

TEST_F(SlideshowRenderTest, VideoClipIsTurnedByItsOrientation) {
  ASSERT_TRUE(MakeQuadPicture(dir / u"quad.png", 160, 120, kRed, kGreen, kBlue, kWhite));
  const UnicodeString clipPath = dir / u"quad.mp4";
  ASSERT_TRUE(MakePictureClip(clipPath, dir / u"quad.png", 0.4));
  auto clip = show.AddClip(clipPath);
  ASSERT_TRUE(clip);
  const struct {
    Integer RotateFlip;
    Cardinal TopLeft, TopRight, BottomLeft;
  } cases[] = {{poNone, kRed, kGreen, kBlue},
               {poRotate90, kBlue, kRed, kWhite},  // shown 120 x 160: columns 70 to 249
               {poRotate180, kWhite, kBlue, kGreen},
               {poFlipX, kGreen, kRed, kWhite}};
  for (const auto& c : cases) {
    clip.As<IVideo>()->SetRotateFlip(c.RotateFlip);
    const TFrame f = Frame(Plan(), Sec(0.2));
    EXPECT_TRUE(Near(f.Pixel(110, 50), c.TopLeft, 40)) << c.RotateFlip << std::hex << " " << f.Pixel(110, 50);
    EXPECT_TRUE(Near(f.Pixel(210, 50), c.TopRight, 40)) << c.RotateFlip << std::hex << " " << f.Pixel(210, 50);
    EXPECT_TRUE(Near(f.Pixel(110, 190), c.BottomLeft, 40)) << c.RotateFlip << std::hex << " " << f.Pixel(110, 190);
  }
}

TEST_F(SlideshowRenderTest, VideoClipIsCroppedAndFiltered) {
  ASSERT_TRUE(MakeQuadPicture(dir / u"quad.png", 160, 120, kRed, kGreen, kBlue, kWhite));
  const UnicodeString clipPath = dir / u"quad.mp4";
  ASSERT_TRUE(MakePictureClip(clipPath, dir / u"quad.png", 0.4));
  auto clip = show.AddClip(clipPath);
  ASSERT_TRUE(clip);
  // The red quarter alone fills the frame.
  ASSERT_EQ(clip.As<IVideo>()->SetCropMode(3), S_OK);
  ASSERT_EQ(clip.As<IVideo>()->SetCropRect(0, 0, 80, 60), S_OK);
  auto filters = clip.As<IVideoFilters>();
  auto indexOf = [&](const char16_t* name) {
    Integer n = 0;
    filters->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      WideString s;
      filters->GetName(i, &s);
      if (s == name) return i;
    }
    return Integer(-1);
  };
  const struct {
    const char16_t* Filter;  // nil: none
    double P0, P1, P2;
    Cardinal Expected;
  } cases[] = {
      {nullptr, 0, 0, 0, kRed},
      {u"Monochrome", 0, 0, 0, 0x4C4C4C},
      {u"Inverse", 0, 0, 0, 0x00FFFF},
      {u"Red Green Blue", 50, 100, 50, 0xFF8000},
      {u"Brightness Contrast", 1, 50, 0, 0x808080},
      {u"Hue Saturation Lightness", 50, 1, 50, 0x4C4C4C},
      // A plain area stays as it is under the neighbourhood filters.
      {u"Blur", 100, 0, 0, kRed},
      {u"Sharpen", 100, 0, 0, kRed},
      {u"Mosaic", 100, 0, 0, kRed},
  };
  for (const auto& c : cases) {
    Integer index = -1;
    if (c.Filter) {
      index = indexOf(c.Filter);
      ASSERT_GE(index, 0) << UTF8Encode(c.Filter);
      filters->Enable(index, WordTrue);
      filters->SetParams(index, c.P0, c.P1, c.P2);
    }
    const TFrame f = Frame(Plan(), Sec(0.2));
    for (const auto& [x, y] : {std::pair{20, 20}, std::pair{300, 220}, std::pair{160, 120}})
      EXPECT_TRUE(Near(f.Pixel(x, y), c.Expected, 30))
          << (c.Filter ? UTF8Encode(c.Filter) : "none") << " at " << x << "," << y << std::hex << " " << f.Pixel(x, y);
    if (index >= 0) filters->Enable(index, WordFalse);
  }
}

TEST(FrameTime, ExactAtNtscRate) {
  EXPECT_EQ(render::FrameTime(0, 30000, 30000, 1001), Sec(1001));
  EXPECT_EQ(render::FrameTime(Sec(1), 1, 25, 1), Sec(1.04));
}

}  // namespace

// A frame laid out square and drawn on wide pixels (a DVD's 720 x 576 shown
// at 16:9, here 256 x 144 on 180 x 144) shows what the square frame shows,
// squeezed across: each wide pixel is the mean of the square columns it
// stands for, give or take the next column (an edge may fall on either side
// of a whole pixel), on every drawing path (photos with their motion, blank
// slides, clip art, captions, insets, each kind of transition). Pieces of a
// transition must meet on whole pixels of the frame, or a darker seam shows
// where both blend their edges.
TEST_F(SlideshowRenderTest, WidePixelsShowTheSquareFrameSqueezed) {
  constexpr int kW = 256, kH = 144, kPW = 180;
  ASSERT_TRUE(MakeQuadPicture(dir / u"quad.png", 320, 240, kRed, kGreen, kBlue, kWhite));
  ASSERT_TRUE(MakeQuadPicture(dir / u"quad2.png", 400, 225, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080));
  ASSERT_TRUE(MakeSolidPicture(dir / u"art.png", 80, 80, 0xFF00FF));
  ASSERT_TRUE(MakeFramePicture(dir / u"ring.png", 100, 100, 8, 12, 0xFFFF00));
  const UnicodeString ring = dir / u"ring.png";
  auto first = show.AddPhoto(dir / u"quad.png", 3);
  auto second = show.AddPhoto(dir / u"quad2.png", 3);
  ASSERT_TRUE(first && second);
  show.SetTransition(second.Get(), kFadeId, 1);
  auto art = show.AddClipArt(dir / u"art.png", 0.5, 1.5);
  ASSERT_TRUE(art);
  art->SetX(560);
  art->SetY(200);
  art->SetRotation(30);
  auto caption = show.AddCaption(u"Wide O", 0.5, 1.5);
  caption->SetFontSize(36);
  caption->SetFontColor(0xFFFFFFFF);
  caption->SetPosition(2, 100, 300);
  const auto base = Plan();
  ASSERT_EQ(base->Pictures.size(), 2u);
  const TMediaTime halfWay = base->Pictures[1].Start + base->Pictures[1].LeadIn / 2;
  using Kind = render::TTransitionKind;
  using Shape = render::TIrisShape;
  // The second picture coming in by kind in direction d with style st.
  const auto into = [](Kind kind, Integer d, render::TTransitionStyle st, Integer division = 1) {
    return [=](TSlideshowPlan& p) {
      p.Pictures[1].Transition = kind, p.Pictures[1].Direction = d, p.Pictures[1].Division = division;
      p.Pictures[1].TransitionStyle = st;
    };
  };
  const struct {
    const char* Name;
    std::function<void(TSlideshowPlan&)> Edit;
    TMediaTime At;
    int Block;  // compared by the means of Block x Block squares (a scattered pattern: one large square)
  } cases[] = {
      {"photo, clip art and caption", [](TSlideshowPlan&) {}, Sec(1), 1},
      {"photo with a motion",
       [](TSlideshowPlan& p) { p.Pictures[0].Motion = {{0, 0, 1, 1}, {0.2, 0.1, 0.7, 0.6}}; }, Sec(1.2), 1},
      {"blank slide, round gradient",
       [](TSlideshowPlan& p) {
         p.Pictures[0].IsColor = true;
         p.Pictures[0].Color = 0xFFFFFFFF;
         p.Pictures[0].Color2 = 0xFF0000FF;
         p.Pictures[0].FillType = 2;
         p.Pictures[0].GradientDirection = int(filters::TFillDirection::InsideOutCircle);
       },
       Sec(0.2), 1},
      {"inset",
       [&base](TSlideshowPlan& p) { p.Insets.push_back({0, p.Duration, {0.1, 0.2, 0.6, 0.7}, base, Sec(4), 0, {}, {}}); },
       Sec(0.2), 1},
      {"iris", [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::Iris, p.Pictures[1].Division = 2; }, halfWay, 1},
      {"clock", [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::Clock; }, halfWay, 1},
      {"wipe in strips",
       [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::Wipe, p.Pictures[1].Division = 3; }, halfWay, 1},
      {"push up in strips",
       [](TSlideshowPlan& p) {
         p.Pictures[1].Transition = Kind::Push, p.Pictures[1].Direction = 1, p.Pictures[1].Division = 7;
       },
       halfWay, 1},
      {"split open", [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::SplitOpen; }, halfWay, 1},
      {"cube", [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::Cube; }, halfWay, 1},
      {"flip", [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::Flip; }, halfWay - Sec(0.1), 1},
      {"door", [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::Door; }, halfWay, 1},
      {"page curl", [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::PageCurl; }, halfWay, 1},
      {"zoom in tiles",
       [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::ZoomIn, p.Pictures[1].Division = 3; }, halfWay, 1},
      {"dissolve", [](TSlideshowPlan& p) { p.Pictures[1].Transition = Kind::Dissolve; }, halfWay, kH},
      {"framed inset",
       [&base, &ring](TSlideshowPlan& p) {
         p.Insets.push_back({0, p.Duration, {0.15, 0.25, 0.55, 0.65}, base, Sec(4), 0, ring, {0.1, 0.2, 0.6, 0.7}});
       },
       Sec(0.2), 1},
      {"soft wipe in strips", into(Kind::Wipe, 2, {.Soft = 0.08}, 3), halfWay, 1},
      {"soft wipe up", into(Kind::Wipe, 1, {.Soft = 0.1}), halfWay, 1},
      {"diagonal wipe", into(Kind::DiagonalWipe, 0, {.Soft = 0.05}), halfWay, 1},
      {"star iris", into(Kind::Iris, 0, {.Shape = Shape::Star}), halfWay, 1},
      {"closing box irises", into(Kind::Iris, 0, {.Reverse = true, .Shape = Shape::Box}, 3), halfWay, 1},
      {"soft circle irises", into(Kind::Iris, 0, {.Soft = 0.05}, 3), halfWay, 1},
      {"checkers", into(Kind::Checker, 0, {}), halfWay - Sec(0.2), 1},
      {"checkers down", into(Kind::Checker, 3, {.Pieces = 5}), halfWay + Sec(0.2), 1},
      {"comb", into(Kind::Comb, 1, {.Pieces = 7}), halfWay, 1},
      {"fan", into(Kind::Fan, 0, {}), halfWay, 1},
      {"clock anticlockwise", into(Kind::Clock, 3, {.Reverse = true}, 2), halfWay, 1},
      {"page turn", into(Kind::PageTurn, 0, {}), halfWay, 1},
      {"page turn up", into(Kind::PageTurn, 1, {}), halfWay, 1},
      {"swing", into(Kind::Swing, 2, {}), halfWay, 1},
      {"cube up", into(Kind::Cube, 1, {}), halfWay, 1},
      {"spinning grow", into(Kind::Grow, 0, {.Turns = 1}), halfWay, 1},
      {"shrink", into(Kind::Grow, 0, {.Reverse = true}), halfWay, 1},
      {"squeeze", into(Kind::Squeeze, 0, {}), halfWay, 1},
      {"squeeze down", into(Kind::Squeeze, 3, {}), halfWay, 1},
      {"zoom out", into(Kind::ZoomIn, 0, {.Reverse = true}, 3), halfWay, 1},
      {"random bars", into(Kind::RandomBars, 0, {}), halfWay, 1},
      // As many bars in both (20 of 12.8 units: 13 pixels square, 9 wide).
      {"random bars across", into(Kind::RandomBars, 1, {.Pieces = 20}), halfWay, kH},
      {"block dissolve", into(Kind::Dissolve, 0, {.Pieces = 16}), halfWay, kH},
      {"shadow fade", into(Kind::LumaFade, 0, {.Soft = 0.2}), halfWay, 1},
      {"light fade", into(Kind::LumaFade, 0, {.Soft = 0.2, .Reverse = true}), halfWay, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto plan = std::make_shared<TSlideshowPlan>(*base);
    c.Edit(*plan);
    const TFrame square = Frame(plan, c.At, kW, kH);
    render::TRenderSettings settings;
    settings.Width = kW;
    settings.Height = kH;
    settings.PixelWidth = kPW;
    render::TSlideshowRenderer renderer(plan, settings);
    TFrame wide;
    UnicodeString error;
    ASSERT_TRUE(renderer.Render(c.At, wide, error)) << UTF8Encode(error);
    ASSERT_EQ(wide.Width, kPW);
    ASSERT_EQ(wide.Height, kH);
    EXPECT_EQ(wide.ShownWidth, kW);
    EXPECT_EQ(wide.ShownHeight, kH);
    // The square frame squeezed: channel ch of wide pixel (x, y).
    auto squeezed = [&](int x, int y, int ch) {
      const double a = double(x) * kW / kPW, b = double(x + 1) * kW / kPW;
      double sum = 0;
      for (int sx = int(a); sx < kW && sx < b; ++sx)
        sum += (std::min<double>(b, sx + 1) - std::max<double>(a, sx)) * ((square.Pixel(sx, y) >> (8 * ch)) & 0xFF);
      return sum / (b - a);
    };
    // Whether the squeezed square frame is even around wide pixel (x, y).
    auto Even = [&](int x, int y) {
      for (int ch = 0; ch < 3; ++ch) {
        double lo = 255, hi = 0;
        for (int j = std::max(0, y - 1); j <= std::min(kH - 1, y + 1); ++j)
          for (int i = std::max(0, x - 1); i <= std::min(kPW - 1, x + 1); ++i) {
            const double v = squeezed(i, j, ch);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        if (hi - lo > 16) return false;
      }
      return true;
    };
    int off = 0, cells = 0;
    double total = 0;
    for (int y = 0; y + c.Block <= kH; y += c.Block)
      for (int x = 0; x + c.Block <= kPW; x += c.Block) {
        double best = 255;
        for (int dx = -1; dx <= 1; ++dx) {
          if (x + dx < 0 || x + dx + c.Block > kPW) continue;
          double worst = 0;
          for (int ch = 0; ch < 3; ++ch) {
            double want = 0, got = 0;
            for (int j = 0; j < c.Block; ++j)
              for (int i = 0; i < c.Block; ++i) {
                want += squeezed(x + dx + i, y + j, ch);
                got += (wide.Pixel(x + i, y + j) >> (8 * ch)) & 0xFF;
              }
            worst = std::max(worst, std::fabs(want - got) / (c.Block * c.Block));
          }
          best = std::min(best, worst);
        }
        total += best;
        // Edges may blend differently; where the square frame is even, the
        // wide one must be too.
        off += best > 40 && (c.Block > 1 || Even(x, y));
        ++cells;
      }
    EXPECT_LT(total / cells, 3.0);
    EXPECT_EQ(off, 0) << off << " of " << cells << " pixels far from the squeezed square frame";
  }
}
