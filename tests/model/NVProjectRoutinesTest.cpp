// The routines of the project front: orientation, photo files, number
// boxes, thumbnails, size and length estimates (a disc menu counted as long
// as its movie) and transition lengths.
#include <filesystem>

#include "skin/GDIPOBJ.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/ProjectFrontTestSupport.h"
#include "projectmodel/ModelTestSupport.h"

using namespace projecttest;

namespace {

// Values 0 to 3 are turns, and 4 more marks a flip. Operation 1 steps the turn forward and wraps
// (3 gives 0), 3 steps it back (0 gives 3), 4 switches the flip (1 gives 5, 5 gives 1), and 6
// flips with a half turn (2 gives 4, 7 gives 1). Operations 0, 2 and 5 leave the value alone. No
// case turns a value that is already flipped.
TEST(NVProjectRoutines, NextOrientationTurnsAndFlips) {
  const struct {
    Integer value, op, expected;
  } cases[] = {{3, 1, 0}, {0, 1, 1}, {2, 1, 3}, {0, 3, 3}, {3, 3, 2}, {1, 3, 0}, {1, 4, 5},
               {5, 4, 1}, {2, 6, 4}, {7, 6, 1}, {2, 2, 2}, {2, 0, 2}, {2, 5, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(NextOrientation(c.value, c.op), c.expected) << c.value << " op " << c.op;
}

// The key replaces the selected text, so a point inside the selection does not count: in "1.2" a
// new point passes when "." is selected but not when only "2" is, as "1." would keep its own. The
// control codes 8, 3 and 13 pass, while 22, the minus sign and the comma are refused.
TEST(NVProjectRoutines, FloatKeysPassOnlyNumbers) {
  const struct {
    const char16_t* text;
    const char16_t* selected;
    WideChar key;
    bool passes;
  } cases[] = {{u"12", u"", u'7', true},   {u"12", u"", u'.', true},   {u"1.2", u"", u'.', false},
               {u"1.2", u".", u'.', true}, {u"1.2", u"1.", u'.', true}, {u"1.2", u"2", u'.', false},
               {u"", u"", 8, true},        {u"", u"", 3, true},         {u"", u"", 13, true},
               {u"", u"", u'a', false},    {u"", u"", u'-', false},     {u"", u"", u',', false},
               {u"", u"", 22, false}};
  for (const auto& c : cases) {
    // A copy, because the filter reports a refusal by setting the key to 0.
    WideChar key = c.key;
    FilterFloatKey(c.text, c.selected, key);
    EXPECT_EQ(key, c.passes ? c.key : 0) << UTF8Encode(UnicodeString(c.text)) << " key " << int(c.key);
  }
}

// The text is completed in place: ".5" becomes "0.5" and "5." becomes "5.0". An empty text and a
// lone point count as zero. What is no number gives false and keeps its text as typed.
TEST(NVProjectRoutines, FloatTextIsCompletedOrRefused) {
  const struct {
    const char16_t* text;
    const char16_t* expected;
    bool number;
  } cases[] = {{u"", u"0.0", true},     {u".5", u"0.5", true}, {u"5.", u"5.0", true}, {u"2.25", u"2.25", true},
               {u".", u"0.0", true},    {u"abc", u"abc", false}, {u"1.2.3", u"1.2.3", false}};
  for (const auto& c : cases) {
    UnicodeString text = c.text;
    EXPECT_EQ(NormalizeFloatText(text), c.number) << UTF8Encode(UnicodeString(c.text));
    EXPECT_EQ(text, c.expected);
  }
}

// An element that only tells its times and records the thumbnails asked of it.
class TThumbDouble : public TComObject<TThumbDouble, IThumbnailImage, ITimelineObj> {
public:
  // The last argument is the result each WriteThumbnail call will give, which lets a test choose
  // between success and failure.
  TThumbDouble(TMediaTime start, TMediaTime stop, HRESULT write) : start_(start), stop_(stop), write_(write) {}
  HRESULT SetThumbnailPath(const WideString& path) noexcept override {
    path_ = path;
    return S_OK;
  }
  HRESULT GetThumbnailPath(WideString* path) noexcept override {
    *path = path_;
    return S_OK;
  }
  HRESULT WriteThumbnail(const WideString& path, Integer width, Integer height, TMediaTime time,
                         Integer) noexcept override {
    // Recorded before the result is given, so failed tries are counted as well. No file is
    // written.
    asked.push_back({path, width, height, time});
    return write_;
  }
  HRESULT GetTimes(TMediaTime* start, TMediaTime* stop) noexcept override {
    *start = start_;
    *stop = stop_;
    return S_OK;
  }
  // The methods from here on are not meant to be needed for a thumbnail; code that came to depend
  // on one would get a failure result.
  HRESULT SetTimes(TMediaTime, TMediaTime) noexcept override { return E_NOTIMPL; }
  HRESULT GetOwnerTrack(ITimelineTrack**) noexcept override { return E_NOTIMPL; }
  HRESULT GetType(Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT GetClipStart(TMediaTime*) noexcept override { return E_NOTIMPL; }
  HRESULT GetDuration(TMediaTime*) noexcept override { return E_NOTIMPL; }
  HRESULT GetClipStop(TMediaTime*) noexcept override { return E_NOTIMPL; }
  HRESULT SetClipTimes(TMediaTime, TMediaTime) noexcept override { return E_NOTIMPL; }
  HRESULT GetSourceLength(TMediaTime*) noexcept override { return E_NOTIMPL; }
  HRESULT GetObjectKind(Integer*) noexcept override { return E_NOTIMPL; }
  // S_FALSE is still a success code: the answer is no, not an error.
  HRESULT IsPlaced() noexcept override { return S_FALSE; }
  HRESULT GetTag(WideString*) noexcept override { return E_NOTIMPL; }
  HRESULT Clone(ITimelineObj**) noexcept override { return E_NOTIMPL; }
  HRESULT SetTag(const WideString&) noexcept override { return E_NOTIMPL; }

  struct TAsked {
    UnicodeString path;
    Integer width, height;
    TMediaTime time;
  };
  // Requests in the order they came. The list is never cleared, so a test that saves several times
  // must count them all.
  std::vector<TAsked> asked;
  // Open to the tests, which both read what was stored and plant a path of their own.
  UnicodeString path_;

private:
  TMediaTime start_, stop_;
  HRESULT write_;
};

class RoutinesTest : public ProjectFrontTest {};

// The time asked for counts from the element's start: the element from 5 s to 15 s is asked for 3
// s, not 8 s. One of exactly 3 s still gives 0, so only a longer element is taken three seconds
// in.
TEST_F(RoutinesTest, ThumbnailsAreTakenThreeSecondsInUnlessTheElementIsShorter) {
  const struct {
    const char* what;
    TMediaTime start, stop;
    TMediaTime at;  // from the element's start
  } cases[] = {{"2 s at 0", 0, 20'000'000, 0},
               {"10 s at 5 s", 50'000'000, 150'000'000, 30'000'000},
               {"exactly 3 s", 0, 30'000'000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TComPtr<TThumbDouble> element(new TThumbDouble(c.start, c.stop, S_OK));
    ASSERT_TRUE(SaveObjectThumbnail(static_cast<IThumbnailImage*>(element.Get())));
    // An assertion, since the first entry is read right below.
    ASSERT_EQ(element->asked.size(), 1u);
    EXPECT_EQ(element->asked[0].time, c.at);
    EXPECT_EQ(element->asked[0].width, 120);
    EXPECT_EQ(element->asked[0].height, 90);
    EXPECT_EQ(WideExtractFilePath(element->asked[0].path), TempFolder);
    // After a successful write, the path that was written is also the one stored in the element.
    EXPECT_EQ(element->path_, element->asked[0].path);
  }
  EXPECT_TRUE(boxes.empty());
}

// The lose picture is shown for the element, never stored as its
// thumbnail: the element keeps what it had.
TEST_F(RoutinesTest, AThumbnailThatCannotBeWrittenShowsTheLosePicture) {
  // The element is 10 s long, so only the refused write can make the save fail.
  TComPtr<TThumbDouble> element(new TThumbDouble(0, 100'000'000, E_ACCESSDENIED));
  EXPECT_FALSE(SaveObjectThumbnail(static_cast<IThumbnailImage*>(element.Get())));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Showed(u"INF_SaveImageLose"));
  // The message must name the file that could not be written.
  EXPECT_NE(boxes[0].Text.find(element->asked[0].path), UnicodeString::npos);
  const UnicodeString lose = ComMgrProgramFolder() + u"Resource/lose.bmp";
  EXPECT_EQ(element->path_, UnicodeString());
  // Having no stored path, the element is asked to write once more here. With the save above and
  // the one below, that makes the three requests counted later.
  EXPECT_EQ(GetObjectThumbnailPath(static_cast<IThumbnailImage*>(element.Get())), lose);
  EXPECT_TRUE(IsLosePicture(lose));
  element->path_ = lose;  // as an earlier program stored it
  // The shipped picture is there and loads.
  ASSERT_TRUE(LoadLoseBitmap());
  EXPECT_EQ(LoadLoseBitmap()->GetWidth(), 120u);
  // The next try does not write over the lose picture.
  SaveObjectThumbnail(static_cast<IThumbnailImage*>(element.Get()));
  ASSERT_EQ(element->asked.size(), 3u) << "shown: tried again";
  EXPECT_NE(element->asked[2].path, lose);
  EXPECT_EQ(element->path_, lose) << "left as it was";
}

// Name and content must both fit: a text named .jpg is refused, and so is a bitmap's start under
// .txt. The case of the extension does not matter, and a .tif passes with the "II" start but not
// with "MM".
TEST_F(RoutinesTest, PhotoFilesAreKnownByNameAndFirstBytes) {
  const struct {
    const char* name;
    // Entries with a zero byte are built with an explicit length, since a plain literal would end
    // at that zero.
    std::string bytes;
    bool photo;
  } cases[] = {{"a.jpg", std::string("\xFF\xD8\xFF\xE0", 4), true},
               {"a.png", "\x89PNG", true},
               {"a.bmp", "BM..", true},
               {"a.gif", "GIF8", true},
               {"a.tif", std::string("II*\0", 4), true},
               {"big.tif", std::string("MM\0*", 4), false},
               {"upper.JPG", std::string("\xFF\xD8\xFF\xE0", 4), true},
               {"a.jfif", std::string("\xFF\xD8\xFF\xE0", 4), true},
               {"a.jpe", std::string("\xFF\xD8\xFF\xE0", 4), true},
               // Only a whole extension the photo filters offer counts.
               {"a.jp", std::string("\xFF\xD8\xFF\xE0", 4), false},
               {"a.ico", std::string("\0\0\1\0", 4), false},
               {"short.jpg", "\xFF\xD8", true},  // two bytes count as 00 00
               {"text.jpg", "hello", false},
               {"a.txt", "BM..", false},
               {"noext", "BM..", false}};
  for (const auto& c : cases) {
    testsupport::WriteBytes(folder.Sub(c.name), c.bytes);
    EXPECT_EQ(IsPhotoFile(folder.WSub(c.name)), c.photo) << c.name;
  }
  // A file that does not exist is answered with false, not with an error.
  EXPECT_FALSE(IsPhotoFile(folder.WSub("missing.jpg")));
}

TEST_F(RoutinesTest, EstimatesCountSlideshowsAndDiscMenus) {
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(pmAdvanced));
  TComPtr<ITimeline> show;
  ASSERT_TRUE(doc.AddSlideshow(show));
  TComPtr<ITimelineObj> slide;
  ASSERT_TRUE(CreateColorMedia(slide));
  ASSERT_EQ(doc.GetCurrentMainTrack()->Add(slide.Get()), S_OK);
  ASSERT_EQ(slide->SetTimes(0, 600'000'000), S_OK);
  // The slide's times were set on the element itself, so the track is laid out again before the
  // total is read.
  doc.RelayoutMainTrack(-1);
  ASSERT_DOUBLE_EQ(doc.GetTotalSeconds(), 60.0);
  // The rates add up to 8192 kbit/s, with 1024 bits to the kbit: 1,048,576 bytes a second,
  // 62,914,560 in 60 s. In thousands of bytes that is 62914.56, rounded to 62915.
  EXPECT_EQ(doc.EstimateOutputSize(8000, 192), 62915);
  // The cover: the slideshow's first 20 s at most.
  doc.ResetSlideshowThumbTime(show.Get());
  TMediaTime coverStart = -1, coverStop = -1;
  doc.GetSlideshowThumbTime(show.Get(), coverStart, coverStop);
  EXPECT_EQ(coverStart, 0);
  EXPECT_EQ(coverStop, 200'000'000);

  // A disc with one 60-s menu page: counted only for a disc output.
  TComPtr<IMenuPage> page;
  ASSERT_TRUE(CreateMenuPageObject(page));
  ASSERT_EQ(doc.GetDVDMenuMgr()->AddPage(page.Get()), S_OK);
  EXPECT_EQ(doc.GetDVDMenuCount(), 1);
  EXPECT_EQ(doc.GetMenuPageLength(doc.GetDVDMenu(0).Get()), 600'000'000);
  doc.GetDVDSetting()->SetMenuEnabled(WordTrue);
  // The menu is enabled, but the output is not yet a disc, so the total is still the movie alone.
  EXPECT_DOUBLE_EQ(doc.GetTotalSeconds(), 60.0);
  OutputKind = OutputKindDisc;
  // 60 s of movie and 60 s of menu page.
  EXPECT_DOUBLE_EQ(doc.EstimateOutputDuration(), 120.0);
  // The sum is rounded once, at the end; doubling the rounded 62915 would give one too many.
  EXPECT_EQ(doc.EstimateOutputSize(8000, 192), 2 * 62915 - 1);  // 125829.12
  // With 40 s of menu music the page's movie lasts two whole plays of it.
  const UnicodeString tune = folder.WSub("tune.wav");
  ASSERT_TRUE(pmtest::MakeMediaFile(tune, 40, false, true).Ok);
  TComPtr<IAudio> music;
  ASSERT_TRUE(CreateAudioMedia(music, tune));
  ASSERT_EQ(doc.GetDVDMenu(0)->SetMenuMusic(music.As<ITimelineObj>().Get()), S_OK);
  // One play of 40 s does not fill the 60-s page, so two are counted: 80 s and the movie's 60 s
  // give 140 s. The tolerance leaves room for the measured length of the sound.
  EXPECT_NEAR(doc.EstimateOutputDuration(), 140.0, 0.1);
  doc.GetDVDSetting()->SetMenuEnabled(WordFalse);
  // Switching the menu off takes it out of the estimates, although the page is still in the
  // project and the output is still a disc.
  EXPECT_DOUBLE_EQ(doc.GetTotalSeconds(), 60.0);
  EXPECT_EQ(doc.EstimateMenuSize(), 0);
  doc.ClearDVDMenus();
  EXPECT_EQ(doc.GetDVDMenuCount(), 0);
}

// A cover chosen from a picture file shows one of the slideshow's photos as
// the movie shows it: its edit (crop, red-eye, turn), made before or after
// the cover was chosen, while the edited picture is there.
TEST_F(RoutinesTest, ACoverFromAPhotosFileShowsThePhotosEdit) {
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(pmAdvanced));
  const UnicodeString a = Photo("a.jpg"), aEdited = Photo("a-edited.jpg", 32, 32), b = Photo("b.jpg");
  const UnicodeString c = Photo("c.jpg"), cEdited = Photo("c-edited.jpg", 32, 32), other = Photo("other.jpg");
  // Adds to the current slideshow, so its index must be set first. An assertion in here leaves
  // only the lambda, not the test.
  const auto add = [&](const UnicodeString& file, const UnicodeString& edited) {
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, file));
    if (!edited.empty()) photo->SetEditedFile(edited);
    ASSERT_EQ(doc.GetCurrentMainTrack()->Add(photo.As<ITimelineObj>().Get()), S_OK);
  };
  TComPtr<ITimeline> first, second;
  ASSERT_TRUE(doc.AddSlideshow(first));
  doc.SetCurrentSlideshowIndex(0);
  add(a, aEdited);
  add(b, UnicodeString());
  ASSERT_TRUE(doc.AddSlideshow(second));
  doc.SetCurrentSlideshowIndex(1);
  add(c, cEdited);
  // Each case sets the cover of the first slideshow, which holds a and b. The edit of c belongs to
  // the second one, so c is shown from its own file.
  const struct {
    const char* what;
    UnicodeString cover, shown;
  } cases[] = {
      {"a photo edited after it became the cover", a, aEdited},
      {"a photo edited before", aEdited, aEdited},
      {"the file written with backslashes", StringReplace(a, u"/", u"\\", rfReplaceAll), aEdited},
      {"a photo without edits", b, b},
      {"a picture that is no photo of the slideshow", other, other},
      {"another slideshow's edited photo", c, c},
      {"no cover", UnicodeString(), UnicodeString()},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    doc.SetSlideshowThumbPath(k.cover, 0);
    EXPECT_EQ(N(doc.GetSlideshowCoverPicture(0)), N(k.shown));
  }
  // An edited picture that is gone leaves the photo's own file.
  doc.SetSlideshowThumbPath(a, 0);
  ASSERT_TRUE(WideDeleteFile(aEdited));
  // The photo still names its edited file, but with that file deleted the cover falls back to the
  // original.
  EXPECT_EQ(N(doc.GetSlideshowCoverPicture(0)), N(a));
}

TEST_F(RoutinesTest, TransitionLengthsMoveTheEndOnlyWithTheTrimFlag) {
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(pmAdvanced));
  TComPtr<ITimeline> show;
  ASSERT_TRUE(doc.AddSlideshow(show));
  TComPtr<ITimelineObj> slide;
  ASSERT_TRUE(CreateColorMedia(slide));
  TComPtr<ITransition> transition = slide.As<ITransition>();
  // Without an element there is nothing to change, and that counts as success; an element with no
  // transition applied is refused.
  EXPECT_TRUE(doc.SetTransitionLength(show.Get(), nullptr, 1, nullptr));
  EXPECT_FALSE(doc.SetTransitionLength(show.Get(), slide.Get(), 30'000'000, nullptr));  // none applied
  transition->SetTransition(WordTrue);
  // The cases build on one another, as each change is measured from the length the one before
  // left. With the flag, going from 3 s to 4 s moves the end by 1 s; then -5 is raised to 0 and
  // takes the whole 4 s away.
  const struct {
    bool trim;
    TMediaTime length, expectedTransition, lengthChange;
  } cases[] = {{false, 30'000'000, 30'000'000, 0},
               {true, 40'000'000, 40'000'000, 10'000'000},
               {true, -5, 0, -40'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    transition->SetTrimFlag(c.trim ? WordTrue : WordFalse);
    TMediaTime before = 0, after = 0;
    slide->GetDuration(&before);
    EXPECT_TRUE(doc.SetTransitionLength(show.Get(), slide.Get(), c.length, nullptr));
    slide->GetDuration(&after);
    EXPECT_EQ(GetTransitionLength(slide.Get()), c.expectedTransition);
    EXPECT_EQ(after - before, c.lengthChange);
  }
}

// Volumes are written and read back through the same timeline; 150 shows that values above 100 are
// kept.
TEST_F(RoutinesTest, VolumesOfTheClipsSoundAndTheAudioTracks) {
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(pmAdvanced));
  TComPtr<ITimeline> show;
  ASSERT_TRUE(doc.AddSlideshow(show));
  Integer volume = -1;
  EXPECT_TRUE(doc.SetVideoSoundVolume(show.Get(), 150));
  EXPECT_TRUE(doc.GetVideoSoundVolume(show.Get(), volume));
  EXPECT_EQ(volume, 150);
  // Each track gets a value of its own, because the variable still holds the previous reading: a
  // getter that left it alone would be noticed.
  for (Integer track : {0, 1, 2}) {
    EXPECT_TRUE(SetAudioTrackVolume(show.Get(), track, 40 + track));
    EXPECT_TRUE(GetAudioTrackVolume(show.Get(), track, volume));
    EXPECT_EQ(volume, 40 + track);
  }
  // A track number that does not exist and a null timeline are answered with false.
  EXPECT_FALSE(GetAudioTrackVolume(show.Get(), 7, volume));
  EXPECT_FALSE(GetMainTrackVolume(nullptr, volume));
  EXPECT_FALSE(SetMainTrackVolume(nullptr, 100));
}

// The loaders hand out plain pointers to pictures they keep, so a second call gives the same
// object. FreeMediaPictures ends that: the two pointers must not be used after it, and the next
// call loads the picture again.
TEST_F(RoutinesTest, TheShippedPicturesComeFromTheSkinOnce) {
  TGPBitmap* item = LoadPVItemBackground();
  TGPBitmap* slide = LoadPVSlideBackground();
  ASSERT_TRUE(item);
  ASSERT_TRUE(slide);
  EXPECT_EQ(item->GetWidth(), 128u);
  EXPECT_EQ(slide->GetWidth(), 140u);
  EXPECT_EQ(LoadPVItemBackground(), item);  // kept until freed
  FreeMediaPictures();
  ASSERT_TRUE(LoadPVItemBackground());
  EXPECT_EQ(LoadPVItemBackground()->GetHeight(), 104u);
}

}  // namespace
