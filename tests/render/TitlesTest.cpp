// Intro and credit titles in the movie: they take the main track's place
// over their span (colour, picture or template background, with their
// caption), a template's photo slot shows a photo of the slideshow, the
// slideshow lasts until the credit has ended, and a title whose file is
// missing fails the plan naming the file.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "RenderTestSupport.h"
#include "projectmodel/ModelFactory.h"
#include "render/SlideshowRender.h"

using namespace rtest;
using render::TFrame;
using render::TSlideshowPlan;

namespace {

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

template <class I>
TComPtr<I> Make(pm::TModelModule module, const GUID& clsid) {
  TComPtr<I> object;
  pm::CreateModelObject(module, clsid, I::InterfaceId, object.PutVoid());
  return object;
}

class TitlesTest : public ::testing::Test {
protected:
  // A title of seconds with a caption, as the title editor makes one.
  TComPtr<IIntroCredit> Title(double seconds, const char16_t* text) {
    auto title = Make<IIntroCredit>(pm::TModelModule::EditService, CLSID_IntroCredit);
    title->SetTitleLength(Sec(seconds));
    if (text) {
      auto caption = Make<ISubtitle>(pm::TModelModule::AVElement, CLSID_Subtitle);
      caption->SetText(text);
      title->SetCaption(caption.Get());
    }
    return title;
  }
  static TMediaTime Length(IIntroCredit* title) {
    TMediaTime start = 0, stop = 0;
    TComPtr<ITimelineObj> obj;
    title->QueryInterface(ITimelineObj::InterfaceId, obj.PutVoid());
    obj->GetTimes(&start, &stop);
    return stop - start;
  }
  // Puts the intro before everything, as the personalize page does.
  void AddIntro(IIntroCredit* intro) {
    show.Slideshow->SetIntro(intro);
    show.Slideshow->InsertRange(0, Length(intro));
    show.Main->Relayout(0);
  }
  // Puts the credit after the main track.
  void AddCredit(IIntroCredit* credit) {
    TMediaTime end = 0;
    show.Slideshow->GetDuration(&end);
    TComPtr<ITimelineObj> obj;
    credit->QueryInterface(ITimelineObj::InterfaceId, obj.PutVoid());
    const TMediaTime length = Length(credit);
    obj->SetTimes(end, end + length);
    show.Slideshow->SetCredit(credit);
  }
  bool Plan(TSlideshowPlan& plan, UnicodeString& error) { return render::BuildPlan(show.Slideshow.Get(), plan, error); }
  TFrame Frame(const TSlideshowPlan& plan, TMediaTime t) {
    return DrawFrame(std::make_shared<TSlideshowPlan>(plan), t, 160, 120);
  }

  TTempDir dir;
  TShow show;
};

TEST_F(TitlesTest, IntroAndCreditFrameTheMainTrack) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"photo.png", 160, 120, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"end.png", 160, 120, kBlue));
  ASSERT_TRUE(show.AddPhoto(dir / u"photo.png", 4));
  auto intro = Title(2, u"Hello");
  intro->SetBackgroundKind(bkColor);
  intro->SetBackgroundColor(0xFF000000u | kGreen);
  AddIntro(intro.Get());
  auto credit = Title(3, nullptr);
  ASSERT_EQ(credit->LoadBackgroundImage(dir / u"end.png"), S_OK);
  AddCredit(credit.Get());
  const TMediaTime introLength = Length(intro.Get());

  TSlideshowPlan plan;
  UnicodeString error;
  ASSERT_TRUE(Plan(plan, error)) << UTF8Encode(error);
  // The slideshow lasts until the credit has ended.
  EXPECT_EQ(plan.Duration, introLength + Sec(4) + Sec(3));
  TMediaTime duration = 0;
  show.Slideshow->GetDuration(&duration);
  EXPECT_EQ(duration, plan.Duration);

  const struct {
    TMediaTime At;
    Cardinal Expected;
  } cases[] = {
      {Sec(0.1), kGreen},                        // the intro's colour
      {introLength + Sec(1), kRed},              // the photo, moved after the intro
      {introLength + Sec(4) + Sec(1), kBlue},    // the credit's picture
  };
  for (const auto& c : cases) {
    const TFrame frame = Frame(plan, c.At);
    EXPECT_TRUE(Near(frame.Pixel(5, 5), c.Expected)) << c.At << ": " << std::hex << frame.Pixel(5, 5);
  }
  // The intro's caption is shown over the intro only.
  ASSERT_EQ(plan.Captions.size(), 1u);
  EXPECT_EQ(plan.Captions[0].Text, u"Hello");
  EXPECT_EQ(plan.Captions[0].Start, 0);
  EXPECT_EQ(plan.Captions[0].Stop, introLength);

  // Laying the main track out again keeps the credit right after it.
  ASSERT_TRUE(show.AddPhoto(dir / u"photo.png", 2));
  TMediaTime start = 0, stop = 0;
  credit.As<ITimelineObj>()->GetTimes(&start, &stop);
  EXPECT_EQ(start, introLength + Sec(6));
  EXPECT_EQ(stop - start, Sec(3));
}

TEST_F(TitlesTest, TemplateSceneShowsTheCaptionInItsText) {
  std::ofstream(UTF8Encode(dir / u"Plain.swf"))
      << "<template version=\"1\" name=\"Plain\" duration=\"4\">"
         "<layer type=\"solid\" color=\"#00FF00\"/>"
         "<layer type=\"text\" caption=\"1\" text=\"Title\" size=\"40\" y=\"300\"/>"
         "</template>";
  ASSERT_TRUE(MakeSolidPicture(dir / u"photo.png", 160, 120, kRed));
  ASSERT_TRUE(show.AddPhoto(dir / u"photo.png", 4));
  auto intro = Title(2, u"Summer");
  intro->SetBackgroundKind(bkTemplate);
  intro->SetFile(dir / u"Plain.swf");
  AddIntro(intro.Get());

  TSlideshowPlan plan;
  UnicodeString error;
  ASSERT_TRUE(Plan(plan, error)) << UTF8Encode(error);
  ASSERT_EQ(plan.Scenes.size(), 1u);
  EXPECT_EQ(plan.Scenes[0].Caption, u"Summer");
  EXPECT_EQ(plan.Scenes[0].Stop, Length(intro.Get()));
  EXPECT_TRUE(plan.Captions.empty());  // not drawn twice
  EXPECT_TRUE(Near(Frame(plan, Sec(0.5)).Pixel(5, 5), kGreen));
  EXPECT_TRUE(Near(Frame(plan, Length(intro.Get()) + Sec(1)).Pixel(5, 5), kRed));
}

// A template with a photo slot shows a photo there: the one the title
// names, else the slideshow's first photo, in the movie and in the
// title's own preview.
TEST_F(TitlesTest, TemplatePhotoSlotShowsTheNamedOrTheFirstPhoto) {
  constexpr Cardinal kYellow = 0xFFFF00;
  // Blue, with the slot over the left half.
  for (const char16_t* name : {u"Framed.swf", u"Framed_Credit.swf"})
    std::ofstream(UTF8Encode(dir / name)) << "<template version=\"1\" name=\"Framed\" duration=\"4\">"
                                            "<slot start=\"0\" stop=\"4\"/>"
                                            "<layer type=\"solid\" color=\"#0000FF\"/>"
                                            "<layer type=\"photo\" slot=\"1\" x=\"200\" width=\"400\"/>"
                                            "</template>";
  ASSERT_TRUE(MakeSolidPicture(dir / u"first.png", 160, 120, kRed));
  ASSERT_TRUE(MakeSolidPicture(dir / u"second.png", 160, 120, kGreen));
  ASSERT_TRUE(MakeSolidPicture(dir / u"named.png", 160, 120, kYellow));
  ASSERT_TRUE(show.AddPhoto(dir / u"first.png", 4));
  ASSERT_TRUE(show.AddPhoto(dir / u"second.png", 4));
  auto intro = Title(2, u"Summer");
  intro->SetBackgroundKind(bkTemplate);
  intro->SetFile(dir / u"Framed.swf");
  AddIntro(intro.Get());
  auto credit = Title(2, u"The End");
  credit->SetBackgroundKind(bkTemplate);
  credit->SetFile(dir / u"Framed_Credit.swf");
  AddCredit(credit.Get());
  const TMediaTime introLength = Length(intro.Get()), creditStart = introLength + Sec(8);

  // Left: the slot; right: the template's own blue.
  const auto expect = [&](const TSlideshowPlan& plan, TMediaTime at, Cardinal slot, const char* what) {
    const TFrame frame = Frame(plan, at);
    EXPECT_TRUE(Near(frame.Pixel(30, 60), slot)) << what << ": " << std::hex << frame.Pixel(30, 60);
    EXPECT_TRUE(Near(frame.Pixel(130, 60), kBlue)) << what << ": " << std::hex << frame.Pixel(130, 60);
  };
  TSlideshowPlan plan;
  UnicodeString error;
  ASSERT_TRUE(Plan(plan, error)) << UTF8Encode(error);
  expect(plan, Sec(1), kRed, "intro");
  expect(plan, creditStart + Sec(1), kRed, "credit");
  EXPECT_TRUE(Near(Frame(plan, introLength + Sec(1)).Pixel(30, 60), kRed));
  EXPECT_TRUE(Near(Frame(plan, introLength + Sec(5)).Pixel(30, 60), kGreen));

  // The photo the intro names instead; the credit keeps the first.
  ASSERT_EQ(intro->SetMode(1), S_OK);
  ASSERT_EQ(intro->SetPath(dir / u"named.png"), S_OK);
  ASSERT_TRUE(Plan(plan, error)) << UTF8Encode(error);
  expect(plan, Sec(1), kYellow, "named");
  expect(plan, creditStart + Sec(1), kRed, "credit beside a named intro");

  // The title alone, as its preview plays it: the named photo; none named, the slot stays empty.
  ASSERT_TRUE(render::BuildElementPlan(intro.Get(), plan, error)) << UTF8Encode(error);
  expect(plan, Sec(1), kYellow, "preview");
  ASSERT_TRUE(render::BuildElementPlan(credit.Get(), plan, error)) << UTF8Encode(error);
  expect(plan, Sec(1), kBlue, "preview without a photo");

  // A named photo that is gone fails the plan, naming it.
  ASSERT_EQ(intro->SetPath(dir / u"gone.png"), S_OK);
  EXPECT_FALSE(Plan(plan, error));
  EXPECT_NE(error.find(u"gone.png"), UnicodeString::npos) << UTF8Encode(error);
}

TEST_F(TitlesTest, MissingTitleFileFailsNamingIt) {
  std::ofstream(UTF8Encode(dir / u"broken.swf")) << "<template version=\"1\" duration=\"x";
  const struct {
    Integer Kind;
    const char16_t* File;
    bool Create;
  } cases[] = {
      {bkPicture, u"gone.png", false},
      {bkTemplate, u"gone.swf", false},
      {bkTemplate, u"broken.swf", true},
  };
  for (const auto& c : cases) {
    TShow fresh;
    auto intro = Title(2, nullptr);
    intro->SetBackgroundKind(c.Kind);
    intro->SetFile(dir / c.File);
    fresh.Slideshow->SetIntro(intro.Get());
    TSlideshowPlan plan;
    UnicodeString error;
    EXPECT_FALSE(render::BuildPlan(fresh.Slideshow.Get(), plan, error)) << UTF8Encode(c.File);
    EXPECT_NE(error.find(c.File), UnicodeString::npos) << UTF8Encode(error);
  }
}

}  // namespace
