// The organize stage's service over a real project: photos located among
// the styles, appended and inserted in runs (a photo is never lost, even
// where no new style can be made), files made into elements, and the
// advanced defaults.
#include "model/OrganizeSlideshowServer.h"

#include <gtest/gtest.h>

#include <set>
#include <random>
#include <string>
#include <vector>

#include "projectmodel/ModelTestSupport.h"
#include "core/StartupPaths.h"
#include "model/NVProject.h"
#include "model/ProjectFrontHooks.h"
#include "model/ProjectFrontTestSupport.h"

namespace {

using namespace projecttest;
using TLayout = std::vector<std::vector<std::string>>;  // per style, its photos' tags in slot order

// A null element gives an empty tag, so a photo that cannot be fetched shows up as "" in a layout
// instead of crashing the test.
std::string TagOf(ITimelineObj* element) {
  WideString tag;
  if (element) element->GetTag(&tag);
  return N(tag);
}

// Holds a standard project with one empty slideshow, its main track and the organize manager
// working on it. Tests set the track up with Build, act through the manager and compare Layout,
// which reads the track back as plain tags. New styles asked for by the manager come from the hook
// set in SetUp, and the dry flag makes that hook refuse.
class OrganizeTest : public ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    picture = Photo("p.png", 16, 12);
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->NewProject(pmStandard));
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc->AddSlideshow(show));
    track = doc->GetCurrentMainTrack();
    ASSERT_TRUE(track);
    organize = CreateOrganizeMgr(*doc);
    // The style key is the photo count of the style made; a dry source makes none.
    SetCreateRandomStyleProc([this](Integer category, Integer count, TComPtr<IFlashSprite>& style) {
      EXPECT_EQ(category, 1) << "styles of every category";
      ++stylesAsked;
      // The hook can make styles of 1 to 8 slots only; any other count is refused just as a dry
      // source is.
      if (dry || count < 1 || count > 8) return false;
      style = Style(count);
      return static_cast<bool>(style);
    });
  }
  // Let go in the reverse order of making: the manager was made from *doc and the track came out
  // of it, so the document goes last.
  void TearDown() override {
    organize.reset();
    track = nullptr;
    doc.reset();
    ProjectFrontTest::TearDown();
  }

  // A style of k one-second slots.
  TComPtr<IFlashSprite> Style(Integer k) { return OneSecondSlotsStyle(k); }
  // Every photo loads the same picture and only the tag tells them apart. The load is checked with
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  TComPtr<ITimelineObj> NewPhoto(const std::string& tag) {
    auto photo = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
    EXPECT_EQ(photo.As<IAVMedia>()->LoadFile(picture), S_OK);
    photo->SetTag(UTF8ToString(tag));
    return photo;
  }
  // Styles of the given slot counts holding the tagged photos.
  void Build(const std::vector<std::pair<Integer, std::vector<std::string>>>& styles) {
    // Clearing first lets a test call Build once per case. A failed ASSERT in here ends only
    // Build, not the test that called it.
    track->Clear();
    for (const auto& [slots, tags] : styles) {
      TComPtr<IFlashSprite> style = Style(slots);
      for (const std::string& tag : tags) ASSERT_EQ(style->AddPhoto(NewPhoto(tag).Get()), S_OK);
      ASSERT_EQ(track->Add(style.As<ITimelineObj>().Get()), S_OK);
    }
    // Brings the elements' times up to date, which matters to tests that compare start and stop
    // times.
    track->Relayout(0);
  }
  // The same from a layout and the styles' slot counts.
  void Build(const TLayout& layout, const std::vector<Integer>& slots) {
    std::vector<std::pair<Integer, std::vector<std::string>>> styles;
    // The slot counts are read by the layout's index without a check, so there must be at least
    // one for each style.
    for (size_t i = 0; i < layout.size(); ++i) styles.emplace_back(slots[i], layout[i]);
    Build(styles);
  }
  TLayout Layout() const {
    TLayout layout;
    Integer count = 0;
    track->GetCount(&count);
    for (Integer i = 0; i < count; ++i) {
      TComPtr<ITimelineObj> element;
      track->GetItem(i, element.Put());
      TComPtr<IFlashSprite> style = element.As<IFlashSprite>();
      if (!style) {
        // An element that is no style gets an entry of its own with "loose " before the tag, so a
        // photo put straight on the track can't pass for a style holding one photo.
        layout.push_back({"loose " + TagOf(element.Get())});
        continue;
      }
      Integer photos = 0, slots = 0;
      style->GetPhotoCount(&photos);
      style->GetSlotCount(&slots);
      EXPECT_LE(photos, slots);
      std::vector<std::string> tags;
      for (Integer s = 0; s < photos; ++s) {
        TComPtr<ITimelineObj> photo;
        style->GetPhoto(s, photo.Put());
        tags.push_back(TagOf(photo.Get()));
      }
      layout.push_back(tags);
    }
    return layout;
  }
  std::vector<Integer> SlotCounts() const {
    std::vector<Integer> counts;
    Integer count = 0;
    track->GetCount(&count);
    for (Integer i = 0; i < count; ++i) {
      TComPtr<ITimelineObj> element;
      track->GetItem(i, element.Put());
      Integer slots = 0;
      // An element that is no style counts as 0 slots.
      if (auto style = element.As<IFlashSprite>()) style->GetSlotCount(&slots);
      counts.push_back(slots);
    }
    return counts;
  }

  UnicodeString picture;
  std::unique_ptr<TNVProjDoc> doc;
  TComPtr<ITimelineTrack> track;
  std::unique_ptr<TOrganizeMgr> organize;
  bool dry = false;
  int stylesAsked = 0;
};

TEST_F(OrganizeTest, LocatingAPhotoAmongTheStyles) {
  Build({{3, {"a", "b", "c"}}, {4, {"d", "e", "f", "g"}}});
  const struct {
    Integer N;
    bool Found;
    Integer Style, Slot;
  } cases[] = {{0, true, 0, 0}, {2, true, 0, 2}, {3, true, 1, 0}, {6, true, 1, 3}, {7, false, 0, 0}};
  for (const auto& c : cases) {
    // The odd start value shows that both results are written even when nothing is found: they
    // come back as 0.
    Integer style = -5, slot = -5;
    EXPECT_EQ(TOrganizeMgr::LocatePhotoInStyles(track.Get(), c.N, style, slot), c.Found) << c.N;
    EXPECT_EQ(style, c.Style) << c.N;
    EXPECT_EQ(slot, c.Slot) << c.N;
  }
  Integer style = -5, slot = -5;
  EXPECT_FALSE(TOrganizeMgr::LocatePhotoInStyles(nullptr, 0, style, slot));
  EXPECT_EQ(style, 0);
}

TEST_F(OrganizeTest, AppendingWhenTheLastStyleIsFullStartsOneNewStyleAtTheEnd) {
  // The first style has a free slot, but appending looks only at the last one, so "x" must not
  // land beside "a".
  Build({{2, {"a"}}, {3, {"b", "c", "d"}}});
  TMediaTime start = 0, end = 0;
  // Taken before the add, since the new style has to start exactly where the track ended.
  track.As<ITimelineObj>()->GetTimes(&start, &end);
  ASSERT_TRUE(organize->AddMedia(NewPhoto("x").Get(), false, 2, 0));
  EXPECT_EQ(Layout(), (TLayout{{"a"}, {"b", "c", "d"}, {"x"}}));
  EXPECT_EQ(SlotCounts(), (std::vector<Integer>{2, 3, 2})) << "the style key's style";
  TComPtr<ITimelineObj> added;
  track->GetItem(2, added.Put());
  TMediaTime a = 0, b = 0;
  added->GetTimes(&a, &b);
  EXPECT_EQ(a, end) << "after the last element's stop";
  // The key 5 plays no part here: the last style has 2 slots and holds only "x", so no new style
  // is needed.
  ASSERT_TRUE(organize->AddMedia(NewPhoto("y").Get(), false, 5, 0));
  EXPECT_EQ(Layout(), (TLayout{{"a"}, {"b", "c", "d"}, {"x", "y"}})) << "into the free slot";

  dry = true;
  EXPECT_FALSE(organize->AddMedia(NewPhoto("z").Get(), false, 2, 0)) << "full, and no style to be had";
  EXPECT_EQ(Layout(), (TLayout{{"a"}, {"b", "c", "d"}, {"x", "y"}}));
}

TEST_F(OrganizeTest, InsertingAtAStyleBoundaryNeverDropsThePhoto) {
  struct TCase {
    const char* Name;
    TLayout Before;
    std::vector<Integer> Slots;
    bool NewStyle, Dry;
    Integer Position;
    bool Result;
    TLayout After;
  };
  // Position counts photos across the styles. In the first case 1 lies between "a" and "c", and
  // the style before has a slot free, so "x" joins "a". The fourth case has the same boundary and
  // the same free slot, but the batch was begun with true, so "x" gets a style of its own.
  const TCase cases[] = {
      {"style before has room", {{"a"}, {"c", "d"}}, {2, 2}, false, false, 1, true, {{"a", "x"}, {"c", "d"}}},
      {"style before full: a new style there", {{"a", "b"}, {"c"}}, {2, 2}, false, false, 2, true,
       {{"a", "b"}, {"x"}, {"c"}}},
      {"style before full, none to be had", {{"a", "b"}, {"c"}}, {2, 2}, false, true, 2, false, {{"a", "b"}, {"c"}}},
      {"a new style due", {{"a"}, {"c"}}, {2, 2}, true, false, 1, true, {{"a"}, {"x"}, {"c"}}},
      {"first place, no style before", {{"a", "b"}}, {2}, false, false, 0, true, {{"x"}, {"a", "b"}}},
      {"past the last photo", {{"a", "b"}}, {2}, false, false, 2, true, {{"a", "b"}, {"x"}}},
      {"past the last photo, room", {{"a"}}, {2}, false, false, 1, true, {{"a", "x"}}},
  };
  for (const TCase& c : cases) {
    Build(c.Before, c.Slots);
    // Build makes its styles directly and not through the hook, so dry affects only the add under
    // test.
    dry = c.Dry;
    organize->BeginInsertBatch(c.NewStyle);
    EXPECT_EQ(organize->AddMedia(NewPhoto("x").Get(), true, 1, c.Position), c.Result) << c.Name;
    EXPECT_EQ(Layout(), c.After) << c.Name;
  }
}

TEST_F(OrganizeTest, APhotoPushedOutOfAFullStyleFindsRoomFirst) {
  struct TCase {
    const char* Name;
    TLayout Before;
    std::vector<Integer> Slots;
    Integer Style, Slot;
    bool Dry, Result;
    TLayout After;
  };
  // A full style gives up its last photo. In the first case "x" enters at slot 0, "a" moves to
  // slot 1 and "b" goes to the front of the next style. When the next style is full or there is
  // none, "b" needs a new style right after. If that can't be had, the insert fails and the layout
  // must be as before, so "b" needs its place before the full style is changed.
  const TCase cases[] = {
      {"next style has room", {{"a", "b"}, {"c"}}, {2, 2}, 0, 0, false, true, {{"x", "a"}, {"b", "c"}}},
      {"next style full", {{"a", "b"}, {"c", "d"}}, {2, 2}, 0, 1, false, true, {{"a", "x"}, {"b"}, {"c", "d"}}},
      {"no next style", {{"a", "b"}}, {2}, 0, 1, false, true, {{"a", "x"}, {"b"}}},
      {"no next style, none to be had", {{"a", "b"}}, {2}, 0, 0, true, false, {{"a", "b"}}},
      {"next style full, none to be had", {{"a", "b"}, {"c"}}, {2, 1}, 0, 0, true, false, {{"a", "b"}, {"c"}}},
      {"a style with room takes it in place", {{"a"}}, {3}, 0, 0, true, true, {{"x", "a"}}},
      {"no such style", {{"a", "b"}}, {2}, 1, 0, false, false, {{"a", "b"}}},
  };
  for (const TCase& c : cases) {
    Build(c.Before, c.Slots);
    dry = c.Dry;
    EXPECT_EQ(organize->InsertPhotoIntoStyle(NewPhoto("x").Get(), c.Style, c.Slot, 2), c.Result) << c.Name;
    EXPECT_EQ(Layout(), c.After) << c.Name;
  }
}

TEST_F(OrganizeTest, ARunIntoAFullStyleMovesThePhotosAlong) {
  Build({{3, {"a", "b", "c"}}, {2, {"d", "e"}}});
  // True asks for a new style, but position 1 lies inside the first style, between "a" and "b", so
  // "x" still goes into that style.
  organize->BeginInsertBatch(true);
  ASSERT_TRUE(organize->AddMedia(NewPhoto("x").Get(), true, 2, 1));
  EXPECT_EQ(Layout(), (TLayout{{"a", "x", "b"}, {"c"}, {"d", "e"}})) << "a new style for the photo pushed out";
  // Position 2 is now where "b" stands. "b" is pushed out in turn and fits in front of "c", whose
  // style was made with 2 slots, so no second new style appears.
  ASSERT_TRUE(organize->AddMedia(NewPhoto("y").Get(), true, 2, 2));
  EXPECT_EQ(Layout(), (TLayout{{"a", "x", "y"}, {"b", "c"}, {"d", "e"}}));
}

// Random runs of inserts at consecutive places, from random places, with a
// style source that now and then has nothing: the photos on the track are
// always the old ones plus those whose add succeeded, each once.
TEST_F(OrganizeTest, NoPhotoIsLostOverRandomInsertRuns) {
  // The fixed seed repeats the same runs with the same standard library, so a failing round can be
  // run again.
  std::mt19937 random(20261214);
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // Never reset between rounds, so each tag is used once and a photo present twice shows up in the
  // multiset.
  int next = 0;
  for (int round = 0; round < 25; ++round) {
    std::vector<std::pair<Integer, std::vector<std::string>>> styles;
    std::multiset<std::string> expected;
    // May be 0, so some rounds insert into an empty track.
    for (int s = pick(0, 4); s > 0; --s) {
      const Integer slots = pick(1, 5);
      std::vector<std::string> tags;
      for (int p = pick(1, slots); p > 0; --p) tags.push_back("p" + std::to_string(next++));
      expected.insert(tags.begin(), tags.end());
      styles.emplace_back(slots, tags);
    }
    Build(styles);
    // The upper bound is included and means the place after the last photo.
    Integer position = pick(0, static_cast<int>(expected.size()));
    organize->BeginInsertBatch(pick(0, 1) == 1);
    for (int n = pick(1, 6); n > 0; --n) {
      dry = pick(0, 3) == 0;
      const std::string tag = "n" + std::to_string(next++);
      // The place moves on only after a successful add; a refused photo leaves it where it was.
      // The keys 1 to 4 are within what the hook can make, so only dry makes it refuse.
      if (organize->AddMedia(NewPhoto(tag).Get(), true, pick(1, 4), position)) {
        expected.insert(tag);
        ++position;
      }
      std::multiset<std::string> present;
      for (const auto& style : Layout()) present.insert(style.begin(), style.end());
      // Compared after every add, so a failure names the insert that caused it. Order is not
      // checked here, only that each photo is there once.
      ASSERT_EQ(present, expected) << "round " << round << " after " << tag;
    }
  }
}

TEST_F(OrganizeTest, AdvancedDefaultsGiveEveryElementTheDefaultLengthsAndATransition) {
  // A null track must be accepted without harm.
  TOrganizeMgr::ApplyAdvancedDefaults(nullptr);
  ASSERT_TRUE(doc->NewProject(pmAdvanced));
  TComPtr<ITimeline> show;
  ASSERT_TRUE(doc->AddSlideshow(show));
  // Fetched anew, because the fixture's track was taken before this project was made.
  TComPtr<ITimelineTrack> main = doc->GetCurrentMainTrack();
  // Unequal lengths, so the elements cannot all match the expected length by keeping their own.
  for (double seconds : {1.0, 9.0, 3.0}) {
    TComPtr<ITimelineObj> photo = NewPhoto("p");
    photo->SetTimes(0, pmtest::Sec(seconds));
    ASSERT_EQ(main->Add(photo.Get()), S_OK);
  }
  TOrganizeMgr::ApplyAdvancedDefaults(main.Get());
  // An element's length includes its transition, and the elements follow one another without a
  // gap: the third starts at 2 * length.
  const TMediaTime length = DefaultPhotoDuration + DefaultTransitionDuration;
  for (Integer i = 0; i < 3; ++i) {
    TComPtr<ITimelineObj> element;
    main->GetItem(i, element.Put());
    TMediaTime a = 0, b = 0, transition = 0;
    element->GetTimes(&a, &b);
    EXPECT_EQ(b - a, length) << i;
    EXPECT_EQ(a, i * length) << "laid out again";
    WordBool on = WordFalse;
    element.As<ITransition>()->HasTransition(&on);
    element.As<ITransition>()->GetLength(&transition);
    EXPECT_TRUE(on);
    EXPECT_EQ(transition, DefaultTransitionDuration);
  }
}

TEST_F(OrganizeTest, FilesBecomeElementsAndTheirAddIsCounted) {
  std::vector<std::pair<std::string, std::string>> reported;
  SetReportUsageProc([&](const UnicodeString& event, const UnicodeString& value) {
    reported.emplace_back(N(event), N(value));
  });
  // Declared after the list the hook writes to, so it is destroyed first and takes the hook away,
  // even when an ASSERT leaves the test early.
  struct TRestore {
    ~TRestore() { SetReportUsageProc(nullptr); }
  } restore;

  // The track is empty, so this one photo brings a new style of 3 slots, as the key asks.
  ASSERT_TRUE(organize->AddMediaFile(Photo("wide.png", 64, 48), false, 3, 0));
  EXPECT_EQ(SlotCounts(), (std::vector<Integer>{3}));
  EXPECT_EQ(reported, (std::vector<std::pair<std::string, std::string>>{
                          {"photo_resolution", "r_64x48"}, {"photo_format", ".PNG"}, {"photo_size_1", ""}}));

  reported.clear();
  ASSERT_TRUE(doc->NewProject(pmAdvanced));
  TComPtr<ITimeline> show;
  ASSERT_TRUE(doc->AddSlideshow(show));
  show->SetBackgroundColor(0xFF336699);
  // In an advanced project the clip is put on the track itself, not in a style, so item 0 is the
  // video. The manager made in SetUp works on the document's new project.
  ASSERT_TRUE(organize->AddMediaFile(Clip("clip.mp4", 1), false, 3, 0));
  TComPtr<ITimelineObj> clip;
  doc->GetCurrentMainTrack()->GetItem(0, clip.Put());
  Cardinal background = 0;
  ASSERT_TRUE(clip.As<IVideo>());
  clip.As<IVideo>()->GetBackgroundColor(&background);
  // The mask drops the top byte, so only the colour 336699 is compared.
  EXPECT_EQ(background & 0xFFFFFF, 0x336699u) << "the slideshow's background";
  // An ASSERT, because the lines below index into the list.
  ASSERT_EQ(reported.size(), 5u);
  EXPECT_EQ(reported[0].first, "video_resolution");
  EXPECT_EQ(reported[1], std::make_pair(std::string("video_format"), std::string(".MP4")));
  EXPECT_EQ(reported[2].first, "video_4_3");
  EXPECT_EQ(reported[3].first, "video_duration_1");
  EXPECT_EQ(reported[4].first, "video_size_1");

  reported.clear();
  // The name has a clip's extension but the content is none, so the add must fail and report
  // nothing.
  testsupport::WriteBytes(folder.Sub("media/broken.mp4"), "not a clip");
  EXPECT_FALSE(organize->AddMediaFile(folder.WSub("media/broken.mp4"), false, 3, 0));
  EXPECT_TRUE(reported.empty());
}

}  // namespace
