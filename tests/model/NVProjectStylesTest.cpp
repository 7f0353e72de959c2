// Standard projects: photos put into the slots of the styles on the main
// track, and photos wrapped into random styles (a seeded style source and a
// source that runs dry), each time with no photo lost.
#include <filesystem>
#include <random>
#include <set>

#include "projectmodel/ModelTestSupport.h"
#include "core/CompanionTestSupport.h"
#include "model/ProjectFrontHooks.h"
#include "model/ProjectFrontTestSupport.h"

using namespace projecttest;

namespace {

class StylesTest : public ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->NewProject(pmStandard));
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc->AddSlideshow(show));
    track = doc->GetCurrentMainTrack();
    ASSERT_TRUE(track);
  }
  // A style with the number of slots, from a style file written for it.
  TComPtr<IFlashSprite> Style(Integer slots) {
    const UnicodeString path = folder.WSub("style" + std::to_string(slots) + ".swf");
    std::vector<std::pair<double, double>> times;
    for (Integer i = 0; i < slots; ++i) times.emplace_back(i * 2.0, i * 2.0 + 2.0);
    pmtest::WriteStyleFile(path, slots * 2.0, times);
    TComPtr<IFlashSprite> style;
    EXPECT_TRUE(CreateFlashSprite(style));
    EXPECT_EQ(style->Load(path), S_OK);
    return style;
  }
  TComPtr<ITimelineObj> NewPhoto(int i) {
    TComPtr<ITimelineObj> photo;
    EXPECT_TRUE(CreateOneSecondPhoto(photo, Photo("p" + std::to_string(i) + ".png", 40 + i, 30)));
    return photo;
  }
  static std::vector<ITimelineObj*> PhotosOf(IFlashSprite* style) {
    Integer count = 0;
    style->GetPhotoCount(&count);
    std::vector<ITimelineObj*> photos;
    for (Integer i = 0; i < count; ++i) {
      TComPtr<ITimelineObj> photo;
      style->GetPhoto(i, photo.Put());
      photos.push_back(photo.Get());
    }
    return photos;
  }
  Integer Count() const {
    Integer n = 0;
    track->GetCount(&n);
    return n;
  }
  TComPtr<IFlashSprite> StyleAt(Integer i) const {
    TComPtr<ITimelineObj> element;
    track->GetItem(i, element.Put());
    return element.As<IFlashSprite>();
  }
  // Each element starts where the one before stopped.
  void ExpectContiguous() const {
    TMediaTime end = 0;
    for (Integer i = 0; i < Count(); ++i) {
      TComPtr<ITimelineObj> element;
      track->GetItem(i, element.Put());
      TMediaTime start = 0, stop = 0;
      element->GetTimes(&start, &stop);
      EXPECT_EQ(start, end) << "element " << i;
      end = stop;
    }
  }

  void TearDown() override {
    track.Reset();
    doc.reset();
    ProjectFrontTest::TearDown();
  }

  std::unique_ptr<TNVProjDoc> doc;
  TComPtr<ITimelineTrack> track;
};

TEST_F(StylesTest, FillingTheSlotsStopsAtTheListsEnd) {
  std::vector<TComPtr<ITimelineObj>> old;
  for (int s = 0; s < 2; ++s) {
    TComPtr<IFlashSprite> style = Style(2);
    for (int i = 0; i < 2; ++i) {
      old.push_back(NewPhoto(s * 2 + i));
      ASSERT_EQ(style->AddPhoto(old.back().Get()), S_OK);
    }
    ASSERT_EQ(track->Add(style.As<ITimelineObj>().Get()), S_OK);
  }
  const std::vector<TComPtr<ITimelineObj>> fresh = {NewPhoto(10), NewPhoto(11), NewPhoto(12)};
  doc->FillStyleSlots(fresh);
  // The first style holds the first two; the second keeps its last photo
  // and takes the third: nothing is read past the list, nothing is lost.
  EXPECT_EQ(PhotosOf(StyleAt(0).Get()), (std::vector<ITimelineObj*>{fresh[0].Get(), fresh[1].Get()}));
  EXPECT_EQ(PhotosOf(StyleAt(1).Get()), (std::vector<ITimelineObj*>{old[3].Get(), fresh[2].Get()}));
}

TEST_F(StylesTest, ArrangingWrapsEveryPhotoInOrderIntoStylesOfAtMostEight) {
  std::vector<ITimelineObj*> photos;
  std::vector<TComPtr<ITimelineObj>> keep;
  for (int i = 0; i < 19; ++i) {
    keep.push_back(NewPhoto(i));
    photos.push_back(keep.back().Get());
    ASSERT_EQ(track->Add(keep.back().Get()), S_OK);
  }
  // A seeded source: counts as drawn, styles of exactly that many slots.
  std::mt19937 seeded(7);
  std::vector<Integer> asked;
  SetRandomNonZeroProc([&](Integer max) { return std::uniform_int_distribution<Integer>(1, max)(seeded); });
  SetCreateRandomStyleProc([&](Integer category, Integer count, TComPtr<IFlashSprite>& style) {
    EXPECT_EQ(category, 1);
    asked.push_back(count);
    style = Style(count);
    return static_cast<bool>(style);
  });
  EXPECT_TRUE(doc->AutoArrangeStyles(track.Get()));
  std::vector<ITimelineObj*> arranged;
  for (Integer i = 0; i < Count(); ++i) {
    TComPtr<IFlashSprite> style = StyleAt(i);
    ASSERT_TRUE(style) << "element " << i;
    const std::vector<ITimelineObj*> in = PhotosOf(style.Get());
    EXPECT_GE(in.size(), 1u);
    EXPECT_LE(in.size(), 8u);
    arranged.insert(arranged.end(), in.begin(), in.end());
  }
  EXPECT_EQ(arranged, photos);
  EXPECT_EQ(static_cast<Integer>(asked.size()), Count());
  ExpectContiguous();
}

// Arranged photos are given a reduced working picture, which their edits
// are replayed on when they are shown. A photo that is turned (its turned
// copy gone) keeps its own file: a working picture written as it shows
// would be turned a second time.
TEST_F(StylesTest, ArrangingGivesWorkingPicturesOnlyToPhotosWithoutEdits) {
  const TComPtr<ITimelineObj> plain = NewPhoto(0), turned = NewPhoto(1);
  ASSERT_EQ(turned.As<IPhoto>()->SetOrientation(poRotate90), S_OK);
  for (const TComPtr<ITimelineObj>& photo : {plain, turned}) ASSERT_EQ(track->Add(photo.Get()), S_OK);
  SetRandomNonZeroProc([](Integer) { return 2; });
  SetCreateRandomStyleProc([&](Integer, Integer count, TComPtr<IFlashSprite>& style) {
    style = Style(count);
    return static_cast<bool>(style);
  });
  EXPECT_TRUE(doc->AutoArrangeStyles(track.Get()));
  TShownPicture shown;
  ASSERT_EQ(plain.As<IPhoto>()->GetShownPicture(&shown), S_OK);
  EXPECT_NE(shown.File, GetMediaFileName(plain.Get())) << "a working picture";
  ASSERT_EQ(turned.As<IPhoto>()->GetShownPicture(&shown), S_OK);
  EXPECT_EQ(shown.File, GetMediaFileName(turned.Get()));
  EXPECT_EQ(shown.RotateFlip, poRotate90);
}

TEST_F(StylesTest, ArrangingStopsWhenNoStyleCanBeMadeAndStillLaysTheTrackOut) {
  std::vector<TComPtr<ITimelineObj>> keep;
  for (int i = 0; i < 6; ++i) {
    keep.push_back(NewPhoto(i));
    ASSERT_EQ(track->Add(keep.back().Get()), S_OK);
  }
  SetRandomNonZeroProc([](Integer) { return 2; });
  int made = 0;
  int tries = 0;
  SetCreateRandomStyleProc([&](Integer, Integer count, TComPtr<IFlashSprite>& style) {
    ++tries;
    if (made == 1) return false;  // the source runs dry after one style
    ++made;
    style = Style(count);
    return true;
  });
  comptest::LogCapture log;
  EXPECT_FALSE(doc->AutoArrangeStyles(track.Get()));
  // Ten tries at two slots, ten at one.
  EXPECT_EQ(tries, 1 + 20);
  // The style and the four photos left: every photo is still there.
  ASSERT_EQ(Count(), 5);
  std::set<ITimelineObj*> seen;
  for (Integer i = 0; i < Count(); ++i) {
    TComPtr<ITimelineObj> element;
    track->GetItem(i, element.Put());
    if (TComPtr<IFlashSprite> style = element.As<IFlashSprite>())
      for (ITimelineObj* p : PhotosOf(style.Get())) seen.insert(p);
    else
      seen.insert(element.Get());
  }
  EXPECT_EQ(seen.size(), 6u);
  ExpectContiguous();
  if (log.Active()) {
    EXPECT_TRUE(log.Contains("stopped"));
  }
}

}  // namespace
