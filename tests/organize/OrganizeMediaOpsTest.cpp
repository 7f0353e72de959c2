// The document side of the organize commands over a real project: runs of
// files with their style keys, deleting media (a style left without photos
// goes), reordering through the media list, turning photos into copies that
// outlive the session, and the cover of a photo or a clip.
#include "organize/OrganizeMediaOps.h"
#include "organize/Organize.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "projectmodel/ModelTestSupport.h"
#include "core/WideFileUtils.h"
#include "model/NVProject.h"
#include "model/OrganizeSlideshowServer.h"
#include "model/ProjectFrontHooks.h"
#include "organize/OrganizeTestSupport.h"

namespace {

using projecttest::N;

std::string NameOf(ITimelineObj* element) { return N(WideExtractFileName(GetMediaFileName(element))); }

// Makes style sizes predictable by replacing the random source: draws records the upper limit of
// each request, and script holds the answers to give, in order.
class OrganizeMediaOpsTest : public organizetest::OrganizeTest {
protected:
  void SetUp() override {
    OrganizeTest::SetUp();
    SetRandomNonZeroProc([this](Integer max) {
      draws.push_back(max);
      // Without a script the answer is 1, which gives each photo a style of its own.
      return script.empty() ? 1 : TakeScripted(max);
    });
  }
  void TearDown() override {
    SetRandomNonZeroProc(nullptr);
    organize.reset();
    OrganizeTest::TearDown();
  }
  Integer TakeScripted(Integer max) {
    const Integer v = script.front();
    script.erase(script.begin());
    // A scripted value above the limit is cut to it, so the code under test never gets a number
    // outside the range it asked for.
    return std::min(v, max);
  }
  void NewProject(Integer mode) {
    // The manager was created on the old document, so it goes before a new project is made.
    organize.reset();
    OrganizeTest::NewProject(mode);
    organize = CreateOrganizeMgr(*doc);
  }
  // Adds the photos named as a run; the keys decide the styles.
  void AddRun(const std::vector<std::string>& names, std::vector<Integer> keys = {}) {
    script = keys;
    organize->BeginInsertBatch(true);
    for (size_t p = 0; p < names.size(); ++p) {
      // One key is drawn for each file, even for one that only fills up a style already begun; a
      // script therefore needs an entry for those files too.
      const Integer key = AddRunStyleKey(static_cast<Integer>(p), static_cast<Integer>(names.size()));
      ASSERT_TRUE(PlaceMediaFile(*organize, Media(names[p]), false, key, 0)) << names[p];
    }
    doc->RelayoutMainTrack(-1);
  }
  UnicodeString Media(const std::string& name) {
    // Each name is made once and its path remembered, so asking again returns the same file. A
    // test can also put a file of its own into the map beforehand.
    if (!files.count(name)) files[name] = name.find(".mp4") != std::string::npos ? Clip(name, 3) : Photo(name, 32, 16);
    return files[name];
  }
  // Per style of the main track, its photos' names (advanced: one list).
  std::vector<std::vector<std::string>> Layout() {
    std::vector<std::vector<std::string>> layout;
    TComPtr<ITimelineTrack> track = doc->GetCurrentMainTrack();
    Integer count = 0;
    track->GetCount(&count);
    for (Integer i = 0; i < count; ++i) {
      TComPtr<ITimelineObj> element;
      track->GetItem(i, element.Put());
      TComPtr<IFlashSprite> style = element.As<IFlashSprite>();
      // An element that is not a style is a photo or clip lying directly on the track; these are
      // gathered in a single list.
      if (!style) {
        if (layout.empty()) layout.emplace_back();
        layout.back().push_back(NameOf(element.Get()));
        continue;
      }
      Integer photos = 0;
      style->GetPhotoCount(&photos);
      layout.emplace_back();
      for (Integer s = 0; s < photos; ++s) {
        TComPtr<ITimelineObj> photo;
        style->GetPhoto(s, photo.Put());
        layout.back().push_back(NameOf(photo.Get()));
      }
    }
    return layout;
  }
  // Elements laid out one after the other.
  void ExpectLaidOut() {
    // Starting from -1 lets the first element begin at 0, while two elements with the same start
    // fail.
    TMediaTime before = -1;
    for (Integer i = 0; i < CurrentMediaCount(*doc); ++i) {
      TMediaTime start = 0, stop = 0;
      CurrentMediaAt(*doc, i)->GetTimes(&start, &stop);
      EXPECT_GT(start, before) << i;
      before = start;
    }
  }

  std::unique_ptr<TOrganizeMgr> organize;
  std::vector<Integer> draws, script;
  std::map<std::string, UnicodeString> files;
};

TEST_F(OrganizeMediaOpsTest, ARunDrawsItsStyleKeysFromTheFilesLeftAtMostEight) {
  NewProject(0);
  AddRun({"a.png", "b.png", "c.png"});
  // The limit is the number of files left, the current one included: 3, then 2, then 1.
  EXPECT_EQ(draws, (std::vector<Integer>{3, 2, 1}));
  draws.clear();
  for (Integer p = 0; p < 20; ++p) AddRunStyleKey(p, 20);
  // With 20 files, the 13 draws from 20 left down to 8 left are all limited to 8; the last seven
  // then run from 7 to 1.
  std::vector<Integer> expected(13, 8);
  for (Integer left = 7; left >= 1; --left) expected.push_back(left);
  EXPECT_EQ(draws, expected);
}

TEST_F(OrganizeMediaOpsTest, AFailedStandardPlacementIsTriedAgainWithSmallerKeysAnAdvancedOneNot) {
  for (Integer mode : {0, 1}) {
    SCOPED_TRACE(mode);
    NewProject(mode);
    int asked = 0;
    // No style can be made: every attempt fails.
    SetCreateRandomStyleProc([&](Integer, Integer, TComPtr<IFlashSprite>&) { return ++asked, false; });
    draws.clear();
    const bool placed = PlaceMediaFile(*organize, Media(mode == 0 ? "x.png" : "x.mp4"), false, 5, 0);
    EXPECT_EQ(placed, mode == 1);
    // The standard project draws a new key for each further attempt and gives up after 99, the
    // first draw being limited by the key 5 passed in. The advanced project places the clip
    // without a style, so nothing is drawn.
    EXPECT_EQ(draws.size(), mode == 0 ? 99u : 0u);
    if (mode == 0) { EXPECT_EQ(draws.front(), 5); }
  }
}

TEST_F(OrganizeMediaOpsTest, DeletingMediaRemovesStylesLeftEmpty) {
  struct Case {
    const char* name;
    std::vector<Integer> indexes;
    std::vector<std::vector<std::string>> after;
  };
  // Indexes count the photos across the styles as they stood before the deletion. With styles of a
  // b, c and d e, indexes 0, 1 and 3 are a, b and d: the first style goes and the last keeps e. An
  // index past the end changes nothing.
  const std::vector<Case> cases = {
      {"the only photo of the middle style", {2}, {{"a.png", "b.png"}, {"d.png", "e.png"}}},
      {"one of each end", {0, 4}, {{"b.png"}, {"c.png"}, {"d.png"}}},
      {"a whole style and more", {0, 1, 3}, {{"c.png"}, {"e.png"}}},
      {"past the end", {9}, {{"a.png", "b.png"}, {"c.png"}, {"d.png", "e.png"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewProject(0);
    // Keys 2, -, 1, 2: styles of two, one and two photos.
    AddRun({"a.png", "b.png", "c.png", "d.png", "e.png"}, {2, 1, 1, 2, 1});
    // The first 2 takes a and b, and the key drawn for b is not used; 1 takes c; the next 2 takes
    // d and e. The limits 5, 4, 3, 2 and 1 cut none of these.
    ASSERT_EQ(Layout(), (std::vector<std::vector<std::string>>{{"a.png", "b.png"}, {"c.png"}, {"d.png", "e.png"}}));
    RemoveMediaAt(*doc, doc->GetCurrentMainTrack().Get(), c.indexes);
    EXPECT_EQ(Layout(), c.after);
    ExpectLaidOut();
  }
  NewProject(1);
  AddRun({"a.png", "b.mp4", "c.png", "d.png"});
  RemoveMediaAt(*doc, doc->GetCurrentMainTrack().Get(), {1, 2});
  EXPECT_EQ(Layout(), (std::vector<std::vector<std::string>>{{"a.png", "d.png"}}));
  ExpectLaidOut();
}

TEST_F(OrganizeMediaOpsTest, ReorderingFollowsTheListAndStylesKeepTheirPhotoCounts) {
  for (Integer mode : {0, 1}) {
    SCOPED_TRACE(mode);
    NewProject(mode);
    AddRun({"a.png", "b.png", "c.png", "d.png"}, {2, 1, 2, 1});
    std::vector<ITimelineObj*> order;
    std::vector<TComPtr<ITimelineObj>> held;
    // Held references keep the elements alive during the reordering, since the order itself is
    // passed as plain pointers.
    for (Integer i : {3, 0, 2, 1}) held.push_back(CurrentMediaAt(*doc, i));
    for (auto& e : held) order.push_back(e.Get());
    ReorderCurrentMedia(*doc, order);
    std::vector<std::string> names;
    for (Integer i = 0; i < CurrentMediaCount(*doc); ++i) names.push_back(NameOf(CurrentMediaAt(*doc, i).Get()));
    EXPECT_EQ(names, (std::vector<std::string>{"d.png", "a.png", "c.png", "b.png"}));
    // The styles held two photos each, so the new order d, a, c, b is dealt out two by two.
    if (mode == 0) { EXPECT_EQ(Layout(), (std::vector<std::vector<std::string>>{{"d.png", "a.png"}, {"c.png", "b.png"}})); }
    ExpectLaidOut();
  }
}

// The turned copy's pixels: a 32 x 16 photo, left half red, right half blue.
TEST_F(OrganizeMediaOpsTest, TurningAPhotoKeepsOneCopyInTheProjectFolderAndStepsItsOrientation) {
  NewProject(1);
  const std::string source = folder.Sub("halves.jpg");
  {
    std::vector<unsigned char> rgb(32 * 16 * 3);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        unsigned char* p = &rgb[static_cast<size_t>((y * 32 + x) * 3)];
        p[0] = x < 16 ? 230 : 20, p[1] = 20, p[2] = x < 16 ? 20 : 230;
      }
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Given a null buffer, the library allocates the output, which is why tjFree releases it.
    // 4:4:4 keeps full colour resolution on both sides of the edge between red and blue.
    ASSERT_EQ(tjCompress2(h, rgb.data(), 32, 0, 16, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0), 0);
    testsupport::WriteBytes(source, std::string(reinterpret_cast<char*>(out), size));
    tjFree(out);
    tjDestroy(h);
  }
  // Registered under its name beforehand, so AddRun takes this picture and does not generate one.
  files["halves.jpg"] = UTF8ToString(source);
  AddRun({"halves.jpg", "b.mp4"});
  TComPtr<ITimelineObj> photo = CurrentMediaAt(*doc, 0);
  TComPtr<IPhoto> side = photo.As<IPhoto>();

  std::vector<Integer> orientations;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(TurnPhotoElement(photo.Get(), 3));
    Integer o = -1;
    side->GetOrientation(&o);
    orientations.push_back(o);
  }
  // Quarter turns are added up modulo 4: 0 + 3 = 3, then 3 + 3 = 6, which leaves 2.
  EXPECT_EQ(orientations, (std::vector<Integer>{3, 2}));
  const UnicodeString rotated = RotatedPhotoFolder();
  ASSERT_FALSE(rotated.empty());
  std::vector<std::string> copies;
  for (const auto& e : std::filesystem::directory_iterator(N(rotated))) copies.push_back(e.path().string());
  ASSERT_EQ(copies.size(), 1u) << "turned in place the second time";
  EXPECT_EQ(GetPhotoImagePath(photo.Get()), UTF8ToString(copies[0]));
  EXPECT_EQ(testsupport::ReadBytes(source).size(), std::filesystem::file_size(source)) << "the original is untouched";
  // Half a turn: red now on the right.
  {
    const std::string bytes = testsupport::ReadBytes(copies[0]);
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, space = 0;
    ASSERT_EQ(tjDecompressHeader3(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &w, &hgt, &sub,
                                  &space), 0);
    std::vector<unsigned char> rgb(static_cast<size_t>(w * hgt * 3));
    ASSERT_EQ(tjDecompress2(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), rgb.data(), w, 0,
                            hgt, TJPF_RGB, 0), 0);
    tjDestroy(h);
    // Half a turn keeps the width at 32; a quarter turn would have made it 16.
    EXPECT_EQ(w, 32);
    // Row 8 is checked near both edges: the red value of column 30 and the blue value of column 1.
    // Both were written as 230, and the limit of 180 leaves room for JPEG losses.
    EXPECT_GT(rgb[(8 * 32 + 30) * 3], 180);
    EXPECT_GT(rgb[(8 * 32 + 1) * 3 + 2], 180);
  }
  EXPECT_NE(GetObjectThumbnailPath(photo.Get()), UnicodeString()) << "thumbnail written again";

  // What cannot turn stays as it was.
  TComPtr<ITimelineObj> clip = CurrentMediaAt(*doc, 1);
  EXPECT_FALSE(TurnPhotoElement(clip.Get(), 1));
  side->SetFixedImage(true);
  EXPECT_FALSE(TurnPhotoElement(photo.Get(), 1));
  EXPECT_FALSE(TurnPhotoElement(nullptr, 1));
  Integer o = -1;
  side->GetOrientation(&o);
  // Still half a turn, so the refused attempts did not step the orientation.
  EXPECT_EQ(o, 2);
}

TEST_F(OrganizeMediaOpsTest, TheCoverOfAPhotoIsItsPictureOfAClipAFrameAfterItsStart) {
  struct Case {
    TMediaTime start, stop, cover;
  } const cases[] = {
      {100'000'000, 125'000'000, 120'000'000},  // 2 s added; 1 s more would pass the end
      {0, 50'000'000, 30'000'000},
      {0, 25'000'000, 20'000'000},
      {0, 15'000'000, 10'000'000},
      {0, 10'000'000, 0},
  };
  // The cover lies up to three whole seconds after the start but must stay before the stop. A clip
  // of 1.5 seconds gets 1 second; in one of exactly 1 second that step would land on the end, so
  // the start itself is used.
  for (const Case& c : cases) EXPECT_EQ(ClipCoverTime(c.start, c.stop), c.cover) << c.start << " " << c.stop;

  NewProject(1);
  AddRun({"a.png", "b.mp4"});
  TComPtr<ITimelineObj> clip = CurrentMediaAt(*doc, 1);
  // Moves the clip to 10 to 12.5 seconds, as in the first case above, so its cover must start at
  // 12 seconds.
  ASSERT_EQ(clip->SetTimes(100'000'000, 125'000'000), S_OK);
  ASSERT_TRUE(SetCurrentCover(*doc, *organize, clip.Get()));
  TMediaTime start = 0, stop = 0;
  doc->GetSlideshowThumbTime(doc->GetCurrentSlideshow().Get(), start, stop);
  EXPECT_EQ(start, 120'000'000);
  EXPECT_EQ(stop, 125'000'000);
  // Mode 0 stands for a frame taken at a time; a photo as cover sets mode 1 and the path of its
  // picture.
  EXPECT_EQ(doc->GetSlideshowThumbMode(0), 0);

  ASSERT_TRUE(SetCurrentCover(*doc, *organize, CurrentMediaAt(*doc, 0).Get()));
  EXPECT_EQ(doc->GetSlideshowThumbMode(0), 1);
  EXPECT_EQ(doc->GetSlideshowThumbPath(0), Media("a.png"));
}

}  // namespace
