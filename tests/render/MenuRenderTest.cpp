// DVD menu pages made into plans and frames: a page built through the
// model's factories probed by pixels (background, frames with a picture or
// a photo inside their decoration laid out in the page's shape, buttons, a
// text) and by its plan (length, music); a video background repeating its
// range; text effects and music over a looping page; a slideshow drawn
// inside a rectangle; the
// movie maker writing a DVD menu movie of the page's length at 4:3 and 16:9;
// missing files named in the error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "RenderTestSupport.h"
#include "projectmodel/ModelTestSupport.h"
#include "projectmodel/ModelFactory.h"
#include "render/AudioMix.h"
#include "render/MovieEncode.h"
#include "render/SlideshowRender.h"
#include "companions/include/MovieMaker_TLB.h"
#include "core/OutputEncodeParams.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/ComMgr.h"
#include "core/WideFileUtils.h"

using namespace rtest;
using render::TFrame;
using render::TSlideshowPlan;

namespace {

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kWhite = 0xFFFFFF;

template <class I>
TComPtr<I> Make(pm::TModelModule module, const GUID& clsid) {
  TComPtr<I> object;
  pm::CreateModelObject(module, clsid, I::InterfaceId, object.PutVoid());
  return object;
}

TFrame Draw(std::shared_ptr<const TSlideshowPlan> plan, TMediaTime t, int w, int h) {
  return DrawFrame(std::move(plan), t, w, h);
}

// The page is laid out in its own units (757 x 568) and drawn at that size,
// so page units are pixels.
class MenuRenderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitComMgr(); }

  void SetUp() override { MakePage(); }

  // Writes the files and builds the page afresh.
  void MakePage() {
    ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 64, 48, kRed));
    ASSERT_TRUE(MakeSolidPicture(dir / u"green.png", 32, 32, kGreen));
    ASSERT_TRUE(MakeSolidPicture(dir / u"yellow.png", 320, 240, kYellow));
    // A decoration: clear for its outer 4%, red for the next 6%, clear inside.
    ASSERT_TRUE(MakeFramePicture(dir / u"ring.png", 100, 100, 4, 6, kRed));
    ASSERT_TRUE(MakeToneWav(dir / u"tone.wav", 2));
    page = Make<IMenuPage>(pm::TModelModule::MenuVideo, CLSID_MenuPage);
    ASSERT_TRUE(page);
    items = page.As<IMenuPageObject>();
    ASSERT_EQ(page.As<ITimelineObj>()->SetTimes(0, Sec(3)), S_OK);

    auto color = Make<IColorMedia>(pm::TModelModule::AVElement, CLSID_ColorMedia);
    color->SetColors(0xFF000000u | kBlue, 0, 0, 0);
    color->SetFillType(1);
    ASSERT_EQ(page->SetMenuBackground(color.As<ITimelineObj>().Get(), 0, 0), S_OK);
    // A frame with a picture, one whose photo content shows inside its
    // decoration, and a hidden one.
    AddFrame(50, 50, 250, 200, dir / u"red.png");
    photo = Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
    ASSERT_EQ(photo.As<IAVMedia>()->LoadFile(dir / u"yellow.png"), S_OK);
    AddFrame(300, 50, 500, 200, dir / u"ring.png")->SetContent(photo.Get(), 0, 0);
    AddFrame(550, 50, 700, 200, dir / u"red.png")->SetVisible(WordFalse);
    // A button over the page's centre and a hidden one.
    AddButton(328, 259, 428, 309, dir / u"green.png");
    AddButton(550, 400, 650, 450, dir / u"green.png")->SetVisible(WordFalse);
    auto text = Make<ISubtitle>(pm::TModelModule::AVElement, CLSID_MenuText);
    text->SetText(u"WWWW");
    text->SetFontSize(40);
    text->SetFontColor(0xFF000000u | kWhite);
    text->SetPosition(2, 80, 450);  // the 800 x 600 space: (75.7, 425.9) on the page
    ASSERT_EQ(items->AddText(text.As<ITimelineObj>().Get()), S_OK);

    music = Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_AudioMedia);
    ASSERT_EQ(music.As<IAVMedia>()->LoadFile(dir / u"tone.wav"), S_OK);
    music.As<IAVMedia>()->SetTrimIn(Sec(0.5));
    music.As<IAudio>()->SetVolume(50);
    ASSERT_EQ(page->SetMenuMusic(music.Get()), S_OK);
  }

  TComPtr<IMenuFrameObject> AddFrame(Integer l, Integer t, Integer r, Integer b, const UnicodeString& picture) {
    auto frame = Make<IMenuFrameObject>(pm::TModelModule::MenuVideo, CLSID_MenuFrame);
    frame->SetRect(l, t, r, b);
    frame->SetPicturePath(picture);
    EXPECT_EQ(items->AddFrame(frame.Get()), S_OK);
    return frame;
  }
  TComPtr<IMenuButtonObject> AddButton(Integer l, Integer t, Integer r, Integer b, const UnicodeString& picture) {
    auto button = Make<IMenuButtonObject>(pm::TModelModule::MenuVideo, CLSID_MenuButton);
    button->SetRect(l, t, r, b);
    button->SetPicturePath(picture);
    EXPECT_EQ(items->AddButton(button.Get()), S_OK);
    return button;
  }
  // The background: a clip green for its first second, blue for its
  // second, playing from 0.5 s to 1.5 s.
  void UseClipBackground() {
    const UnicodeString clipPath = dir / u"clip.mp4";
    ASSERT_TRUE(MakeColourClip(clipPath, {kGreen, kBlue}, 1));
    auto clip = Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_VideoMedia);
    ASSERT_EQ(clip.As<IAVMedia>()->LoadFile(clipPath), S_OK);
    ASSERT_EQ(page->SetMenuBackground(clip.Get(), Sec(0.5), Sec(1.5)), S_OK);
  }
  std::shared_ptr<TSlideshowPlan> Plan() {
    auto plan = std::make_shared<TSlideshowPlan>();
    UnicodeString error;
    EXPECT_TRUE(render::BuildMenuPlan(page.Get(), *plan, error)) << UTF8Encode(error);
    return plan;
  }

  TTempDir dir;
  TComPtr<IMenuPage> page;
  TComPtr<IMenuPageObject> items;
  TComPtr<ITimelineObj> photo, music;
};

TEST_F(MenuRenderTest, PageItemsShowInTheirRectangles) {
  auto plan = Plan();
  EXPECT_EQ(plan->Duration, Sec(3));
  const TFrame frame = Draw(plan, Sec(1), render::MenuPageWidth, render::MenuPageHeight);
  const struct {
    const char* Name;
    int X, Y;
    Cardinal Color;
  } probes[] = {
      {"background", 20, 20, kBlue},
      {"frame picture, centre", 150, 125, kRed},
      {"frame picture, stretched to its corner", 52, 198, kRed},
      {"just outside the frame", 253, 125, kBlue},
      {"photo content inside the frame's picture", 400, 125, kYellow},
      {"the frame's picture around its content", 312, 125, kRed},
      {"outside the outline of the frame's picture", 302, 125, kBlue},
      {"hidden frame", 625, 125, kBlue},
      {"button", 378, 284, kGreen},
      {"hidden button", 600, 425, kBlue},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.Name);
    EXPECT_TRUE(Near(frame.Pixel(p.X, p.Y), p.Color)) << std::hex << frame.Pixel(p.X, p.Y);
  }
  // The text: white letters at its place in the 800 x 600 space, none
  // elsewhere.
  int inside = 0, outside = 0;
  for (int y = 0; y < frame.Height; ++y)
    for (int x = 0; x < frame.Width; ++x)
      if (Near(frame.Pixel(x, y), kWhite, 40)) ++(x >= 70 && x < 300 && y >= 420 && y < 500 ? inside : outside);
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);

  // The music from the page's start, from its in-point at its volume, its
  // used part (1.5 s of the 2-s file) played twice over the 3-s page.
  ASSERT_EQ(plan->Audio.size(), 2u);
  EXPECT_EQ(plan->Audio[0].Start, 0);
  EXPECT_EQ(plan->Audio[0].Stop, Sec(1.5));
  EXPECT_EQ(plan->Audio[1].Start, Sec(1.5));
  EXPECT_EQ(plan->Audio[1].Stop, Sec(3));
  for (const auto& a : plan->Audio) {
    EXPECT_EQ(a.TrimIn, Sec(0.5));
    EXPECT_DOUBLE_EQ(a.Volume, 0.5);
  }
}

// How strongly the fixture's white text shows in a frame: the reddest
// pixel where it stands over the blue background, 0 (gone) to 1 (whole).
double TextStrength(const TFrame& frame) {
  Cardinal most = 0;
  for (int y = 420; y < 500; ++y)
    for (int x = 70; x < 300; ++x) most = std::max(most, (frame.Pixel(x, y) >> 16) & 0xFF);
  return most / 255.0;
}

// A menu lasts minutes and loops; a text's effect plays from the page's
// start over the text's own span (what the caption editor shows), and the
// text then stays as the effect leaves it.
TEST_F(MenuRenderTest, TextEffectPlaysFromThePageStartOverTheTextsOwnSpan) {
  ASSERT_EQ(page.As<ITimelineObj>()->SetTimes(0, Sec(12)), S_OK);
  TComPtr<ITimelineObj> text;
  ASSERT_EQ(items->GetText(0, text.Put()), S_OK);
  const auto caption = text.As<ISubtitle>();
  const UnicodeString fadeIn = u"<effect name=\"FadeIn\" length=\"40000000\"/>";
  const UnicodeString fadeOut = u"<effect name=\"FadeOut\" length=\"40000000\"/>";
  const UnicodeString unknown = u"<effect name=\"NoSuchEffect\" length=\"40000000\"/>";
  const struct {
    const char* Name;
    UnicodeString Effect;
    double Span;  // the text's own times: 0 .. Span seconds
    double Time;
    double Least, Most;  // how strongly the text shows
  } cases[] = {
      {"no effect: whole from the start", u"", 4, 0, 0.9, 1},
      {"fade in: hidden at the page's start", fadeIn, 4, 0, 0, 0.05},
      {"fade in: half way through its first second", fadeIn, 4, 0.5, 0.3, 0.7},
      {"fade in: whole after it", fadeIn, 4, 2, 0.9, 1},
      {"fade in: still whole long after its span", fadeIn, 4, 10, 0.9, 1},
      {"fade in over a longer span of the text's own", fadeIn, 8, 1, 0.3, 0.7},
      {"fade out: whole before it", fadeOut, 4, 1, 0.9, 1},
      {"fade out: stays gone after its span", fadeOut, 4, 10, 0, 0.05},
      {"an effect there is no drawing of: whole from the start", unknown, 4, 0, 0.9, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(caption->SetEffect(c.Effect), S_OK);
    ASSERT_EQ(text->SetTimes(0, Sec(c.Span)), S_OK);
    const double strength = TextStrength(Draw(Plan(), Sec(c.Time), render::MenuPageWidth, render::MenuPageHeight));
    EXPECT_GE(strength, c.Least);
    EXPECT_LE(strength, c.Most);
  }
}

// The loudest sample of each 10-ms block of the plan's mix over [from, to).
std::vector<float> Peaks(const TSlideshowPlan& plan, TMediaTime from, TMediaTime to) {
  render::TAudioMixer mixer(plan, from, to, 8000, 2);
  std::vector<float> peaks, block(80 * 2);
  UnicodeString error;
  while (mixer.Position() < mixer.TotalFrames()) {
    EXPECT_TRUE(mixer.Read(block.data(), 80, error)) << UTF8Encode(error);
    float peak = 0;
    for (float v : block) peak = std::max(peak, std::fabs(v));
    peaks.push_back(peak);
  }
  return peaks;
}

// The longest run of the plan's mix over [from, to) without a sound, in
// seconds: a tone passes zero now and then, never for a millisecond.
double LongestHush(const TSlideshowPlan& plan, TMediaTime from, TMediaTime to) {
  render::TAudioMixer mixer(plan, from, to, 8000, 2);
  std::vector<float> block(800 * 2);
  UnicodeString error;
  Int64 run = 0, longest = 0;
  while (mixer.Position() < mixer.TotalFrames()) {
    EXPECT_TRUE(mixer.Read(block.data(), 800, error)) << UTF8Encode(error);
    for (std::size_t i = 0; i < block.size(); i += 2) {
      run = std::fabs(block[i]) < 1e-4f && std::fabs(block[i + 1]) < 1e-4f ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return double(longest) / 8000;
}

// Music shorter than the page plays again and again, and the loop lasts
// whole plays of it when they fit in six minutes, so the menu starts again
// where its music does; when they do not fit (or an older project's page
// is shorter than its music), the play cut by the page's end fades out to it.
TEST_F(MenuRenderTest, MusicFillsTheLoopWithoutSilenceAndStartsAgainWithIt) {
  const UnicodeString longTone = dir / u"long.wav";
  ASSERT_TRUE(MakeToneWav(longTone, 120, 8000));
  // A coded file as users bring: its frames hold the encoder's delay and
  // padding besides the 40.05 s it plays.
  const UnicodeString coded = dir / u"tune.mp3";
  ASSERT_TRUE(pmtest::MakeMediaFile(coded, 40.05, false, true).Ok);
  const struct {
    const char* Name;
    double Page, Music;  // seconds
    double Loop;
    int Plays;
    bool CutAtTheSeam;
    bool Coded;  // the whole coded file, else the tone trimmed to Music
  } cases[] = {
      {"40 s of music on a 60-s page", 60, 40, 80, 2, false, false},
      {"music as long as the page", 60, 60, 60, 1, false, false},
      {"a short tune", 60, 7, 63, 9, false, false},
      {"whole plays would pass six minutes", 350, 100, 350, 4, true, false},
      {"a page shorter than its music", 60, 100, 60, 1, true, false},
      {"a coded tune played to its end", 60, 40.05, 80.1, 2, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(page.As<ITimelineObj>()->SetTimes(0, Sec(c.Page)), S_OK);
    ASSERT_EQ(music.As<IAVMedia>()->LoadFile(c.Coded ? coded : longTone), S_OK);
    // A file just taken plays whole.
    if (!c.Coded) {
      ASSERT_EQ(music.As<IAVMedia>()->SetTrimOut(Sec(c.Music)), S_OK);
    }
    // The tone at the music's volume.
    const float full = (c.Coded ? 0.3f : 12000.0f / 32768) * 0.5f;
    auto plan = Plan();
    EXPECT_EQ(plan->Duration, Sec(c.Loop));
    ASSERT_EQ(plan->Audio.size(), size_t(c.Plays));
    for (int i = 0; i < c.Plays; ++i) {
      EXPECT_EQ(plan->Audio[i].Start, Sec(c.Music * i)) << i;
      EXPECT_EQ(plan->Audio[i].TrimIn, 0) << i;
    }
    EXPECT_EQ(plan->Audio.back().Stop, plan->Duration);
    EXPECT_EQ(plan->Audio.back().FadeOut > 0, c.CutAtTheSeam);

    // No silence anywhere in the loop's sound but at a seam that cuts the
    // music: there it fades to nothing.
    const std::vector<float> peaks = Peaks(*plan, 0, plan->Duration);
    ASSERT_EQ(peaks.size(), size_t(std::llround(c.Loop * 100)));
    std::vector<size_t> quiet;
    for (size_t i = 0; i < peaks.size(); ++i)
      if (peaks[i] < full * 0.5f) quiet.push_back(i);
    if (c.CutAtTheSeam) {
      EXPECT_LT(peaks.back(), full * 0.05f);
      EXPECT_LE(quiet.size(), 100u) << "only the last second fades";
    } else {
      EXPECT_NEAR(peaks.back(), full, 0.02);
      EXPECT_TRUE(quiet.empty()) << quiet.size() << " quiet blocks of 10 ms, the first at "
                                 << (quiet.empty() ? 0.0 : quiet.front() / 100.0) << " s";
      // Not even a click of silence where one play hands over to the next.
      EXPECT_LT(LongestHush(*plan, 0, plan->Duration), 0.001);
    }
  }
}

TEST_F(MenuRenderTest, VideoBackgroundRepeatsItsRangeOverThePage) {
  // Three times over the 3-s page.
  UseClipBackground();
  auto plan = Plan();
  const struct {
    double Time;
    Cardinal Color;
  } probes[] = {{0.25, kGreen}, {0.75, kBlue}, {1.25, kGreen}, {1.75, kBlue}, {2.25, kGreen}, {2.75, kBlue}};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.Time);
    const TFrame frame = Draw(plan, Sec(p.Time), render::MenuPageWidth, render::MenuPageHeight);
    EXPECT_TRUE(Near(frame.Pixel(100, 300), p.Color, 40)) << std::hex << frame.Pixel(100, 300);
  }
}

// However long the page (a damaged project may give it years), a repeating
// background or frame content stays one entry of the plan, played again
// and again, instead of one entry per repeat.
TEST_F(MenuRenderTest, RepeatsOverALongPageStayOneEntry) {
  UseClipBackground();
  ASSERT_TRUE(MakeSolidPicture(dir / u"r.png", 320, 240, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"b.png", 320, 240, kBlue));
  TShow show;
  ASSERT_TRUE(show.AddPhoto(dir / u"r.png", 1));
  ASSERT_TRUE(show.AddPhoto(dir / u"b.png", 1));
  TComPtr<IMenuFrameObject> first;
  ASSERT_EQ(items->GetFrame(0, first.Put()), S_OK);
  ASSERT_EQ(first->SetContent(show.Slideshow.As<ITimelineObj>().Get(), 0, Sec(2)), S_OK);
  first->SetPicturePath(u"");  // no decoration: the content covers the frame
  const TMediaTime hours = Sec(2 * 3600);
  ASSERT_EQ(page.As<ITimelineObj>()->SetTimes(0, hours), S_OK);

  auto plan = Plan();
  EXPECT_EQ(plan->Duration, hours);
  EXPECT_EQ(plan->Pictures.size(), 1u);
  const auto slideshows = std::count_if(plan->Insets.begin(), plan->Insets.end(),
                                        [&](const render::TPlanInset& i) { return i.Plan->Duration == Sec(2); });
  EXPECT_EQ(slideshows, 1);
  // Deep into the page: the background's range (0.5 s to 1.5 s) and the
  // frame's slideshow (red, then blue) at their places in their repeats.
  const struct {
    double Time;
    Cardinal Background, Frame;
  } probes[] = {{7000.25, kGreen, kRed}, {7000.75, kBlue, kRed}, {7001.25, kGreen, kBlue}};
  for (const auto& p : probes) {
    SCOPED_TRACE(p.Time);
    const TFrame frame = Draw(plan, Sec(p.Time), render::MenuPageWidth, render::MenuPageHeight);
    EXPECT_TRUE(Near(frame.Pixel(700, 520), p.Background, 40)) << std::hex << frame.Pixel(700, 520);
    EXPECT_TRUE(Near(frame.Pixel(150, 125), p.Frame, 40)) << std::hex << frame.Pixel(150, 125);
  }
}

TEST_F(MenuRenderTest, MissingFileFailsThePlanAndIsNamed) {
  const UnicodeString gone = dir / u"gone.png";
  const struct {
    const char* Name;
    std::function<void()> Break;
    UnicodeString File;
  } cases[] = {
      {"button picture", [&] { AddButton(10, 10, 20, 20, gone); }, gone},
      {"frame picture", [&] { AddFrame(10, 10, 20, 20, gone); }, gone},
      {"frame photo", [&] { WideDeleteFile(dir / u"yellow.png"); }, dir / u"yellow.png"},
      {"decoration around a photo", [&] { WideDeleteFile(dir / u"ring.png"); }, dir / u"ring.png"},
      {"music", [&] { WideDeleteFile(dir / u"tone.wav"); }, dir / u"tone.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MakePage();
    c.Break();
    TSlideshowPlan plan;
    UnicodeString error;
    EXPECT_FALSE(render::BuildMenuPlan(page.Get(), plan, error));
    EXPECT_NE(error.find(c.File), UnicodeString::npos) << UTF8Encode(error);
  }
}

// Slideshows held by the page through the model: the background plays one
// range of a slideshow, a frame another.
TEST_F(MenuRenderTest, SlideshowBackgroundAndFrameContentPlayTheirRanges) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"r.png", 320, 240, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"b.png", 320, 240, kBlue));
  TShow show;
  ASSERT_TRUE(show.AddPhoto(dir / u"r.png", 1));
  ASSERT_TRUE(show.AddPhoto(dir / u"b.png", 1));
  auto source = show.Slideshow.As<ITimelineObj>();
  ASSERT_EQ(page->SetMenuBackground(source.Get(), 0, Sec(1)), S_OK);  // red
  TComPtr<IMenuFrameObject> first;
  ASSERT_EQ(items->GetFrame(0, first.Put()), S_OK);
  ASSERT_EQ(first->SetContent(source.Get(), Sec(1), Sec(2)), S_OK);  // blue
  first->SetPicturePath(u"");  // no decoration: the content covers the frame
  const TFrame f = Draw(Plan(), Sec(0.5), 757, 568);
  EXPECT_TRUE(Near(f.Pixel(700, 520), kRed)) << std::hex << f.Pixel(700, 520);
  EXPECT_TRUE(Near(f.Pixel(150, 125), kBlue)) << std::hex << f.Pixel(150, 125);
}

// Inside a decoration the content keeps the page's shape: as wide as a
// frame wider than high (black above and below it), as high as a taller
// frame (cut at its sides); outside the decoration's outline the page
// shows.
TEST_F(MenuRenderTest, ContentInsideAFramePictureKeepsThePagesShape) {
  const struct {
    const char* Name;
    Integer L, T, R, B;
    struct {
      const char* Where;
      int X, Y;  // from the frame's top left
      Cardinal Color;
    } Probes[4];
  } cases[] = {
      {"wider than high", 50, 250, 350, 546,
       {{"margin", 3, 148, kBlue}, {"border", 20, 148, kRed}, {"above the content", 150, 32, 0},
        {"content", 150, 148, kYellow}}},
      {"higher than wide", 400, 200, 500, 440,
       {{"margin", 1, 120, kBlue}, {"border", 7, 120, kRed}, {"content cut at the side", 14, 120, kYellow},
        {"content at the top", 50, 30, kYellow}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto menu = Make<IMenuPage>(pm::TModelModule::MenuVideo, CLSID_MenuPage);
    ASSERT_EQ(menu.As<ITimelineObj>()->SetTimes(0, Sec(1)), S_OK);
    auto color = Make<IColorMedia>(pm::TModelModule::AVElement, CLSID_ColorMedia);
    color->SetColors(0xFF000000u | kBlue, 0, 0, 0);
    color->SetFillType(1);
    ASSERT_EQ(menu->SetMenuBackground(color.As<ITimelineObj>().Get(), 0, 0), S_OK);
    auto frame = Make<IMenuFrameObject>(pm::TModelModule::MenuVideo, CLSID_MenuFrame);
    frame->SetRect(c.L, c.T, c.R, c.B);
    frame->SetPicturePath(dir / u"ring.png");
    ASSERT_EQ(frame->SetContent(photo.Get(), 0, 0), S_OK);
    ASSERT_EQ(menu.As<IMenuPageObject>()->AddFrame(frame.Get()), S_OK);
    auto plan = std::make_shared<TSlideshowPlan>();
    UnicodeString error;
    ASSERT_TRUE(render::BuildMenuPlan(menu.Get(), *plan, error)) << UTF8Encode(error);
    const TFrame f = Draw(plan, 0, render::MenuPageWidth, render::MenuPageHeight);
    for (const auto& p : c.Probes) {
      const Cardinal got = f.Pixel(c.L + p.X, c.T + p.Y);
      EXPECT_TRUE(Near(got, p.Color)) << p.Where << " " << std::hex << got;
    }
  }
}

TEST(MenuInsetTest, SlideshowShowsInsideItsRectangleFromItsSourceTime) {
  TTempDir dir;
  ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 320, 240, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"blue.png", 320, 240, kBlue));
  TShow show;
  ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 1));
  ASSERT_TRUE(show.AddPhoto(dir / u"blue.png", 1));
  auto inner = std::make_shared<TSlideshowPlan>();
  UnicodeString error;
  ASSERT_TRUE(render::BuildPlan(show.Slideshow.Get(), *inner, error)) << UTF8Encode(error);

  auto plan = std::make_shared<TSlideshowPlan>();
  plan->Duration = Sec(3);
  plan->Background = 0xFF000000u | kGreen;
  // From 0.5 s the slideshow plays from its 0.25 s in the middle quarter.
  plan->Insets.push_back({Sec(0.5), Sec(3), {0.25, 0.25, 0.75, 0.75}, inner, Sec(0.25), 0, {}, {}});
  const struct {
    double Time;
    int X, Y;
    Cardinal Color;
  } probes[] = {
      {0.25, 160, 120, kGreen},  // before the inset's start
      {0.75, 160, 120, kRed},    // the slideshow at 0.5 s
      {0.75, 82, 62, kRed},      // just inside the rectangle's corner
      {0.75, 78, 58, kGreen},    // just outside
      {1.5, 160, 120, kBlue},    // the slideshow at 1.25 s
      {1.5, 300, 220, kGreen},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.Time);
    const TFrame frame = Draw(plan, Sec(p.Time), 320, 240);
    EXPECT_TRUE(Near(frame.Pixel(p.X, p.Y), p.Color)) << p.X << "," << p.Y << " " << std::hex << frame.Pixel(p.X, p.Y);
  }
}


TEST_F(MenuRenderTest, MovieMakerWritesTheDvdMenuMovieOfThePage) {
  TComPtr<IMovieMaker> maker;
  ASSERT_TRUE(CreateComObjectFromDll(CLSID_MovieMaker, MovieMakerModuleName, maker));
  // A band at the centre of a 16:9 page (426 units high), above the centre
  // of a 4:3 one, where the green button is.
  AddButton(0, 200, 757, 230, dir / u"red.png");
  const struct {
    const char* Name;
    Integer Aspect;
    Cardinal Centre;
  } cases[] = {{"4:3", 2, kGreen}, {"16:9", 3, kRed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<Byte> record = Record(u"mpg2", u"MP2V", u"AC3", 720, 576, 25, 1, c.Aspect);
    ASSERT_EQ(maker->SetParams(record.data()), S_OK);
    ASSERT_EQ(maker->SetSource(page.As<ITimelineObj>().Get()), S_OK);
    const UnicodeString out = dir.Path() + u"menu" + IntToStr(c.Aspect) + u".mpg";
    ASSERT_EQ(maker->SetOutputFile(out), S_OK);
    maker->SetStartOption(WordTrue);
    ASSERT_EQ(maker->Start(), S_OK);
    ASSERT_EQ(maker->WaitDone(), S_OK);
    const TProbe p = ProbeMovie(out);
    ASSERT_TRUE(p.Ok);
    EXPECT_EQ(p.Format, "mpeg");
    EXPECT_EQ(p.VideoCodec, "mpeg2video");
    EXPECT_EQ(p.AudioCodec, "ac3");
    EXPECT_EQ(p.Width, 720);
    EXPECT_EQ(p.Height, 576);
    EXPECT_EQ(p.VideoFrames, 75);  // the page's 3 s at 25 fps
    EXPECT_NEAR(p.VideoDuration, 3.0, 1.0 / 25 + 1e-6);
    EXPECT_TRUE(Near(p.FirstFrameCentre, c.Centre, 40)) << std::hex << p.FirstFrameCentre;
  }

  // A page that cannot be read ends the start.
  AddButton(10, 10, 20, 20, dir / u"gone.png");
  ASSERT_EQ(maker->SetSource(page.As<ITimelineObj>().Get()), S_OK);
  ASSERT_EQ(maker->SetOutputFile(dir / u"broken.mpg"), S_OK);
  maker->SetStartOption(WordTrue);
  EXPECT_EQ(maker->Start(), E_FAIL);
  EXPECT_EQ(maker->WaitDone(), E_FAIL);
  EXPECT_FALSE(WideFileExists(dir / u"broken.mpg"));
}

}  // namespace
