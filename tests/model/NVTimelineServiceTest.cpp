// The timeline service on the real model and view: the fixtures shown
// through its reloads, what each item kind carries into the view (fills),
// refresh against reload, packing a row, the limits, selection and position
// queries, and seeking.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "projectmodel/ModelTestSupport.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "model/TimelineServiceTestSupport.h"

using namespace tlstest;

namespace {

// A main item's info as the service fills it, recorded.
class TRecordedVideoInfo : public TComObject<TRecordedVideoInfo, INVVideoItemInfo> {
public:
  // The times start at -1, which no check expects as a filled-in value, so a setter that was not
  // called can be told from one called with 0.
  Int64 Start = -1, Length = -1, MinLength = -1, MaxLength = -1, VideoOffset = -1;
  Integer MediaKind = 0;
  // Keyed by slot. Reading a slot that was not set with [] gives an empty path and adds the entry.
  std::map<Integer, UnicodeString> Thumbnails;
  std::map<Integer, std::pair<Int64, Int64>> SlotTimes;
  Integer SubItems = -1;
  // Differs from the empty string on purpose: a test that finds an empty picture knows that the
  // service set it so.
  UnicodeString Head = u"(unset)", Motion = u"(unset)";

  // The setters store the value and return S_OK in one expression through the comma operator.
  HRESULT SetStart(Int64 v) noexcept override { return Start = v, S_OK; }
  HRESULT GetStart(Int64* v) noexcept override { return *v = Start, S_OK; }
  HRESULT SetLength(Int64 v) noexcept override { return Length = v, S_OK; }
  HRESULT GetLength(Int64* v) noexcept override { return *v = Length, S_OK; }
  HRESULT SetMinLength(Int64 v) noexcept override { return MinLength = v, S_OK; }
  HRESULT GetMinLength(Int64* v) noexcept override { return *v = MinLength, S_OK; }
  HRESULT SetMaxLength(Int64 v) noexcept override { return MaxLength = v, S_OK; }
  HRESULT GetMaxLength(Int64* v) noexcept override { return *v = MaxLength, S_OK; }
  // The start limits are accepted and dropped; the getters answer 0 whatever was set.
  HRESULT SetMinStart(Int64) noexcept override { return S_OK; }
  HRESULT GetMinStart(Int64* v) noexcept override { return *v = 0, S_OK; }
  HRESULT SetMaxStart(Int64) noexcept override { return S_OK; }
  HRESULT GetMaxStart(Int64* v) noexcept override { return *v = 0, S_OK; }
  HRESULT SetThumbnail(Integer index, const WideString& path) noexcept override {
    Thumbnails[index] = path;
    return S_OK;
  }
  HRESULT SetHeadImage(const WideString& path) noexcept override { return Head = path, S_OK; }
  HRESULT SetMotionImage(const WideString& path) noexcept override { return Motion = path, S_OK; }
  HRESULT SetMediaKind(Integer kind) noexcept override { return MediaKind = kind, S_OK; }
  HRESULT GetMediaKind(Integer* kind) noexcept override { return *kind = MediaKind, S_OK; }
  HRESULT SetSubItemCount(Integer count) noexcept override { return SubItems = count, S_OK; }
  HRESULT SetSubItemTimes(Integer index, Int64 start, Int64 stop) noexcept override {
    SlotTimes[index] = {start, stop};
    return S_OK;
  }
  // No sub-item list is offered, so what the service says about slots has to come through
  // SetSubItemCount, SetSubItemTimes and SetThumbnail, where it is recorded.
  HRESULT GetSubItems(INVItemList** list) noexcept override { return *list = nullptr, E_NOTIMPL; }
  HRESULT SetVideoOffset(Int64 value) noexcept override { return VideoOffset = value, S_OK; }
};

TComPtr<TRecordedVideoInfo> Recorded() { return TComPtr<TRecordedVideoInfo>(new TRecordedVideoInfo()); }

// Gives an empty string for an item without info.
UnicodeString Caption(INVControlItem* item) {
  WideString caption;
  if (TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(item)) info->GetCaption(&caption);
  return caption;
}

// Adds nothing to the shared fixture; the name of its own makes these tests a separate suite.
class TimelineServiceCoreTest : public TimelineServiceTest {};

// ---- Fixtures through the service's reloads ------------------------------------------------------------

TEST_F(TimelineServiceCoreTest, FixturesShowEveryTrackInItsRow) {
  BuildStandard();
  EXPECT_EQ(Count(Mgr()->GetMainRow(0).Get()), 3);
  EXPECT_EQ(Count(Mgr()->GetSubtitleRow(0).Get()), 1);
  EXPECT_TRUE(RowsMatchTracks());

  // Built over the standard project in the same test, so items left behind from the first one
  // would show up in the counts.
  BuildAdvanced();
  EXPECT_EQ(Count(Mgr()->GetMainRow(0).Get()), 5);
  EXPECT_EQ(Count(Mgr()->GetAudioRow(0).Get()), 2);
  EXPECT_EQ(Count(Mgr()->GetAudioRow(1).Get()), 1);
  EXPECT_EQ(Count(Mgr()->GetEffectRow(0).Get()), 1);
  EXPECT_EQ(Count(Mgr()->GetClipArtRow(0).Get()), 1);
  EXPECT_TRUE(RowsMatchTracks());
  // Reloaded clips are shown, not selected; the voice clip looks like one.
  for (TComPtr<INVItemList> row : {Mgr()->GetEffectRow(0), Mgr()->GetClipArtRow(0)})
    EXPECT_FALSE(nvtls::IsSelected(Item(row.Get(), 0).Get()));
}

TEST_F(TimelineServiceCoreTest, RebuildTimelineRowsLeavesTheMainRowAlone) {
  BuildAdvanced();
  // Held to compare identity at the end: a reloaded row would hold new item objects, even with the
  // same content.
  TComPtr<INVControlItem> first = Item(Mgr()->GetMainRow(0).Get(), 0);
  // The document changes behind the view's back: a clip on every other track.
  const Integer show = doc->GetCurrentSlideshowIndex();
  Place(doc->GetEffectTrack(show).Get(), NewEffect("Hearts.swf", 2).Get(), 16, 2);
  Place(doc->GetAudioTrack(show, 1).Get(), NewAudio("Voice.wav", 3).Get(), 12, 3);
  // Proves that the edits are not shown yet; without this the check after the rebuild could pass
  // with nothing done.
  EXPECT_FALSE(RowsMatchTracks());
  service->RebuildTimelineRows();
  EXPECT_TRUE(RowsMatchTracks());
  EXPECT_EQ(Item(Mgr()->GetMainRow(0).Get(), 0).Get(), first.Get());
}

// ---- Fills ---------------------------------------------------------------------------------------------

TEST_F(TimelineServiceCoreTest, EmptySlotsShareTheStyleLengthInEqualParts) {
  TComPtr<IFlashSprite> style = NewStyle(3);
  TComPtr<ITimelineObj> element = style.As<ITimelineObj>();
  // Ten units do not divide by three: each part is 10 / 3 = 3 units, and the last slot runs to the
  // style's end, taking 6 - 10. So the slots cover the style without a gap.
  ASSERT_EQ(element->SetTimes(0, 10), S_OK);
  TComPtr<TRecordedVideoInfo> info = Recorded();
  EXPECT_TRUE(service->FillMainItem(info.Get(), element.Get()));
  EXPECT_EQ(info->SubItems, 3);
  const std::map<Integer, std::pair<Int64, Int64>> want = {{0, {0, 3}}, {1, {3, 6}}, {2, {6, 10}}};
  EXPECT_EQ(info->SlotTimes, want);
  EXPECT_EQ(info->Thumbnails[0], u"");
  // The style's own picture lies beside its file, under the same name with the extension .jpg.
  EXPECT_EQ(info->Head, WideChangeFileExt(StyleFile(3), u".jpg"));
}

TEST_F(TimelineServiceCoreTest, StyleLengthLimits) {
  struct Case {
    const char* name;
    bool empty;
    // Times count 10'000'000 units to the second. A style goes from half to twice its natural 6 s,
    // so 3 to 12 s; the empty style goes from 0.5 s to 3600 s.
    Int64 min, max;
  };
  // Three slots of 2 s: natural duration 6 s.
  for (const Case& c : {Case{"style", false, 3 * kSec, 12 * kSec}, Case{"empty style", true, 5'000'000, 36'000'000'000}}) {
    SCOPED_TRACE(c.name);
    TComPtr<IFlashSprite> style;
    if (c.empty) {
      ASSERT_TRUE(WrapInEmptyStyle(style, NewPhoto().Get()));
    } else {
      style = NewStyle(3);
      // One of the three slots is filled, and the checks on slot 0 below concern that one.
      style->AddPhoto(NewPhoto().Get());
    }
    TComPtr<TRecordedVideoInfo> info = Recorded();
    service->FillMainItem(info.Get(), style.As<ITimelineObj>().Get());
    EXPECT_EQ(info->MinLength, c.min);
    EXPECT_EQ(info->MaxLength, c.max);
    // A filled slot takes its time in the style and the photo's thumbnail.
    TMediaTime a = 0, b = 0;
    // The times are asked from the style itself, so the test does not depend on how the style
    // divides its length.
    style->GetSlotTime(0, &a, &b);
    EXPECT_EQ(info->SlotTimes[0], std::make_pair(a, b));
    EXPECT_FALSE(info->Thumbnails[0].empty());
  }
}

TEST_F(TimelineServiceCoreTest, MediaShowTheirTrimmedLengthAndPictures) {
  StartProject(pmAdvanced);
  TComPtr<ITimelineObj> clip = NewVideo(4);
  TComPtr<IAVMedia> media = clip.As<IAVMedia>();
  clip->SetTimes(5 * kSec, 9 * kSec);
  // Trimmed to the part from 1 s to 3 s, so the view must be given a length of 2 s, while the
  // start stays at 5 s.
  ASSERT_EQ(media->SetTrimOut(3 * kSec), S_OK);
  ASSERT_EQ(media->SetTrimIn(1 * kSec), S_OK);
  TComPtr<ITransition> transition = clip.As<ITransition>();
  // These flags take -1 for on and 0 for off; the photo further down has both switched off.
  transition->SetTransition(-1);
  transition->SetTransitionID(u"{A796442C-ACDE-5436-81C3-65CBDF04FC00}");
  TComPtr<IMotion> motion = clip.As<IMotion>();
  motion->SetMotion(-1);
  motion->SetPresetIndex(2);
  // A name made from the index lets the test foretell the picture: preset 2 gives Preset2.png. The
  // hook that was in place comes back as the result and is kept, to be put back at the end.
  auto names = SetDefaultMotionNameProc([](Integer index, Integer) { return u"Preset" + IntToStr(index); });

  TComPtr<TRecordedVideoInfo> info = Recorded();
  service->FillMainItem(info.Get(), clip.Get());
  EXPECT_EQ(info->Start, 5 * kSec);
  EXPECT_EQ(info->Length, 2 * kSec);
  EXPECT_EQ(info->MediaKind, 2);
  EXPECT_EQ(info->VideoOffset, 0);
  const UnicodeString pictures = ComMgrProgramFolder() + u"Resource/EffectImage/";
  // The transition's picture is named by its id as it stands, braces included and without an
  // extension.
  EXPECT_EQ(info->Head, pictures + u"Transition/{A796442C-ACDE-5436-81C3-65CBDF04FC00}");
  EXPECT_EQ(info->Motion, pictures + u"Effect/Preset2.png");
  // The transition picture the view is given is shipped under that name.
  EXPECT_TRUE(std::filesystem::is_regular_file(N(info->Head)));

  // A custom motion takes the general picture, although the preset index is still 2.
  motion->SetCustom(-1);
  TComPtr<ITimelineObj> photo = NewPhoto();
  photo.As<IMotion>()->SetMotion(0);
  photo.As<ITransition>()->SetTransition(0);
  TComPtr<TRecordedVideoInfo> custom = Recorded(), plain = Recorded();
  service->FillMainItem(custom.Get(), clip.Get());
  service->FillMainItem(plain.Get(), photo.Get());
  EXPECT_EQ(custom->Motion, pictures + u"Effect/default.png");
  EXPECT_EQ(plain->MediaKind, 1);
  // Still the starting value: a photo is given no video offset, whereas the video above was given
  // 0.
  EXPECT_EQ(plain->VideoOffset, -1);
  // Set to empty and not merely left alone, since the recorder starts with another text. An item
  // filled again after its transition or motion is removed thus loses the old picture.
  EXPECT_EQ(plain->Head, u"");
  EXPECT_EQ(plain->Motion, u"");
  // Puts the earlier hook back, as it would otherwise stay replaced for later tests.
  SetDefaultMotionNameProc(std::move(names));
}

TEST_F(TimelineServiceCoreTest, MissingThumbnailIsWrittenElseTheLosePicture) {
  TComPtr<ITimelineObj> photo = NewPhoto();
  TComPtr<IThumbnailImage> thumbnail = photo.As<IThumbnailImage>();
  // Names a file that does not exist, so the service has to make the thumbnail while it fills the
  // item.
  thumbnail->SetThumbnailPath(folder.WSub("gone.jpg"));
  TComPtr<TRecordedVideoInfo> info = Recorded();
  service->FillMainItem(info.Get(), photo.Get());
  // The check is on the path given to the view: wherever the picture was written, that file has to
  // exist.
  EXPECT_TRUE(std::filesystem::is_regular_file(N(info->Thumbnails[0]))) << N(info->Thumbnails[0]);
  EXPECT_TRUE(boxes.empty());

  // A thumbnail that cannot be written (work not saved yet is written where
  // it is named): the lose picture stands in.
  thumbnail->SetThumbnailPath(TempFolder + u"no-such-folder/thumb.jpg");
  TComPtr<TRecordedVideoInfo> lose = Recorded();
  service->FillMainItem(lose.Get(), photo.Get());
  // The view still gets a picture to draw, and here the user is told by a message, unlike when the
  // thumbnail could be written.
  EXPECT_EQ(lose->Thumbnails[0], ComMgrProgramFolder() + u"Resource/lose.bmp");
  EXPECT_TRUE(Showed(u"INF_SaveImageLose"));
}

TEST_F(TimelineServiceCoreTest, ClipCaptions) {
  StartProject(pmAdvanced);
  const Integer show = doc->GetCurrentSlideshowIndex();
  // The name ends in .swf twice and the caption is plain Stars, so both are removed; cutting one
  // extension would leave Stars.swf. The capitals of STARS.SWF in the next clip are kept, as the
  // match minds the case.
  Place(doc->GetEffectTrack(show).Get(), NewEffect("Stars.swf.swf", 2).Get(), 0, 2);
  Place(doc->GetEffectTrack(show).Get(), NewEffect("STARS.SWF", 2).Get(), 2, 2);
  Place(doc->GetClipArtTrack(show).Get(), NewClipArt("Sun.swf", 2).Get(), 0, 2);
  Place(doc->GetPresetAudioTrack(show).Get(), NewAudio("Rain.mp3", 2).Get(), 0, 2);
  // Music keeps its extension in the caption, while a preset sound, also an .mp3 here, loses it.
  TComPtr<ITimelineObj> music = NewAudio("Song.mp3", 2);
  Place(doc->GetAudioTrack(show, 0).Get(), music.Get(), 0, 2);
  service->RebuildTimelineRows();

  struct Case {
    TComPtr<INVItemList> row;
    Integer index;
    UnicodeString caption;
  };
  for (const Case& c : {Case{Mgr()->GetEffectRow(0), 0, u"Stars"}, Case{Mgr()->GetEffectRow(0), 1, u"STARS.SWF"},
                        Case{Mgr()->GetClipArtRow(0), 0, u"Sun"}, Case{Mgr()->GetPresetAudioRow(0), 0, u"Rain"},
                        Case{Mgr()->GetAudioRow(0), 0, u"Song.mp3"}})
    EXPECT_EQ(N(Caption(Item(c.row.Get(), c.index).Get())), N(c.caption));
  EXPECT_TRUE(RowsMatchTracks());
}

// Music and voice clips, captioned by their file's name, give the file's
// full path as their hint; other items give none.
TEST_F(TimelineServiceCoreTest, AudioClipHintsTellTheFullPath) {
  StartProject(pmAdvanced);
  const Integer show = doc->GetCurrentSlideshowIndex();
  Place(doc->GetAudioTrack(show, 0).Get(), NewAudio("Song.mp3", 2).Get(), 0, 2);
  Place(doc->GetAudioTrack(show, 0).Get(), NewAudio("Other.mp3", 2).Get(), 2, 2);
  Place(doc->GetAudioTrack(show, 1).Get(), NewAudio("Voice.mp3", 2).Get(), 1, 2);
  Place(doc->GetPresetAudioTrack(show).Get(), NewAudio("Rain.mp3", 2).Get(), 0, 2);
  Place(doc->GetEffectTrack(show).Get(), NewEffect("Stars.swf", 2).Get(), 0, 2);
  service->RebuildTimelineRows();

  struct Case {
    TComPtr<INVItemList> row;
    Integer index;
    UnicodeString hint;
  };
  // The preset sound is an audio file as well but gives no hint: the row decides, not the kind of
  // file.
  for (const Case& c : {Case{Mgr()->GetAudioRow(0), 0, folder.WSub("media/Song.mp3")},
                        Case{Mgr()->GetAudioRow(0), 1, folder.WSub("media/Other.mp3")},
                        Case{Mgr()->GetAudioRow(1), 0, folder.WSub("media/Voice.mp3")},
                        Case{Mgr()->GetPresetAudioRow(0), 0, u""}, Case{Mgr()->GetEffectRow(0), 0, u""}}) {
    const TComPtr<INVControlItem> item = Item(c.row.Get(), c.index);
    ASSERT_TRUE(item);
    EXPECT_EQ(N(service->ItemHint(item.Get())), N(c.hint));
  }
  // Without an item the answer is an empty hint, so a caller may ask when nothing is under the
  // pointer.
  EXPECT_EQ(N(service->ItemHint(nullptr)), "");
}

// ---- Refresh against reload ----------------------------------------------------------------------------

TEST_F(TimelineServiceCoreTest, UpdateMainTrackRefreshesWhileCountsAgreeElseReloads) {
  BuildStandard();
  TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  // Held to tell a refresh, which keeps the item objects, from a reload, which makes new ones.
  TComPtr<INVControlItem> kept = Item(row.Get(), 2);
  // A photo added to the last style: the counts agree, the items are refilled.
  TComPtr<IFlashSprite> last = nvtls::As<IFlashSprite>(Element(MainTrack().Get(), 2).Get());
  // The photo fills a free slot, so there are still three styles for three items and the row can
  // be refilled in place.
  ASSERT_EQ(last->AddPhoto(NewPhoto().Get()), S_OK);
  EXPECT_TRUE(service->UpdateMainTrack(2));
  EXPECT_EQ(Item(row.Get(), 2).Get(), kept.Get());
  EXPECT_TRUE(RowsMatchTracks());

  // A style added behind the view's back: the row is reloaded.
  TComPtr<IFlashSprite> style = NewStyle(2);
  style->AddPhoto(NewPhoto().Get());
  Place(MainTrack().Get(), style.As<ITimelineObj>().Get(), 0, 4);
  EXPECT_TRUE(service->UpdateMainTrack(0));
  // Three items stood against four styles, which cannot be matched one to one, so the row is built
  // anew.
  EXPECT_EQ(Count(row.Get()), 4);
  EXPECT_NE(Item(row.Get(), 2).Get(), kept.Get());
  EXPECT_TRUE(RowsMatchTracks());
}

// ---- Packing ---------------------------------------------------------------------------------------

TEST_F(TimelineServiceCoreTest, PackRowItemsClosesOverlapsIntoTheDocument) {
  BuildAdvanced();
  TComPtr<INVItemList> row = Mgr()->GetAudioRow(0);
  TComPtr<ITimelineTrack> music = doc->GetAudioTrack(doc->GetCurrentSlideshowIndex(), 0);
  // The second clip dragged onto the first (0 - 8 s): it starts at 8 s.
  TNVTimeLineMgr::SetItemStart(Item(row.Get(), 1).Get(), 6 * kSec);
  // Packs from index 1 on. The item was moved in the view alone; the call settles its start and
  // writes it into the track.
  EXPECT_TRUE(service->PackRowItems(row.Get(), music.Get(), 1));
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(Item(row.Get(), 1).Get()), 8 * kSec);
  EXPECT_EQ(Start(Element(music.Get(), 1).Get()), 8 * kSec);
  // The clip keeps its 6 s: it was at 10 - 16 s and is now at 8 - 14 s.
  EXPECT_EQ(Stop(Element(music.Get(), 1).Get()), 14 * kSec);
  EXPECT_TRUE(RowsMatchTracks());
  // Limits: from the previous clip's end, no shorter than 0.5 s.
  EXPECT_EQ(TNVTimeLineMgr::GetItemMinStart(Item(row.Get(), 1).Get()), 8 * kSec);
  // The latest start is the clip's end less the shortest length: 14 s - 0.5 s = 13.5 s.
  EXPECT_EQ(TNVTimeLineMgr::GetItemMaxStart(Item(row.Get(), 1).Get()), 14 * kSec - 5'000'000);
  // A clip whose element stood over the one before is put behind it too.
  TNVTimeLineMgr::SetItemStart(Item(row.Get(), 1).Get(), 9 * kSec);
  // Now item and element disagree: the item stands free at 9 s, the element at 7 s is over the
  // first clip. Both come out at 8 s, the end of that clip.
  Element(music.Get(), 1)->SetTimes(7 * kSec, 13 * kSec);
  EXPECT_TRUE(service->PackRowItems(row.Get(), music.Get(), 1));
  EXPECT_EQ(Start(Element(music.Get(), 1).Get()), 8 * kSec);
  EXPECT_TRUE(RowsMatchTracks());
  EXPECT_EQ(TNVTimeLineMgr::GetItemMinLength(Item(row.Get(), 1).Get()), 5'000'000);
}

TEST_F(TimelineServiceCoreTest, PackRowItemsNeverClearsATrackForAMissingItem) {
  BuildAdvanced();
  const Integer show = doc->GetCurrentSlideshowIndex();
  TComPtr<INVItemList> row = Mgr()->GetEffectRow(0);
  TComPtr<ITimelineTrack> effects = doc->GetEffectTrack(show);
  struct Case {
    const char* name;
    bool emptyRow;
    Integer from;
  };
  // Each turn first brings the row level with the track and then adds a clip to the track alone,
  // so the row is at least one item short. The last case starts at index 2, with items before it
  // that are not packed.
  for (const Case& c : {Case{"empty row", true, 0}, Case{"row short of the track", false, 0},
                        Case{"from inside", false, 2}}) {
    SCOPED_TRACE(c.name);
    service->ReloadEffectRow();
    Place(effects.Get(), NewEffect("Hearts.swf", 1).Get(), 20, 1);
    // Row and track are now furthest apart: no item at all for a track that holds clips.
    if (c.emptyRow) row->Clear();
    const Integer clips = Count(effects.Get());
    // Packing writes what the row shows into the track, so with an item missing it has to stop
    // before any clip is lost.
    EXPECT_FALSE(service->PackRowItems(row.Get(), effects.Get(), c.from));
    EXPECT_EQ(Count(effects.Get()), clips);
    // The test did not reload since the clip was added, so the call that returned false has itself
    // brought the row back in line with the track.
    EXPECT_TRUE(RowsMatchTracks());
  }
}

// ---- Selection and positions -------------------------------------------------------------------------

TEST_F(TimelineServiceCoreTest, PositionsOfItemsByKind) {
  BuildStandard();
  TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  TComPtr<INVControlItem> style = Item(row.Get(), 1);
  // Slots are items of a list inside the style's item, so they are reached through the style and
  // not through the row.
  TComPtr<INVControlItem> slot = Item(Slots(style.Get()).Get(), 1);
  TComPtr<INVControlItem> rowItem = nvtls::As<INVControlItem>(row.Get());
  struct Case {
    const char* name;
    INVControlItem* item;
    bool answer;
    Integer position;
  };
  // The row answers true with -1: it belongs to the main track but is no place on it. A slot gives
  // the position of its style. Clips of other rows and null answer false.
  for (const Case& c : {Case{"row", rowItem.Get(), true, -1}, Case{"style", style.Get(), true, 1},
                        Case{"slot", slot.Get(), true, 1},
                        Case{"clip", Item(Mgr()->GetAudioRow(0).Get(), 0).Get(), false, -1},
                        Case{"nothing", nullptr, false, -1}}) {
    SCOPED_TRACE(c.name);
    // Starts at 7, a value no case expects, so the -1 has to come from the call even when it
    // answers false.
    Integer position = 7;
    EXPECT_EQ(service->GetMainItemPosition(c.item, position), c.answer);
    EXPECT_EQ(position, c.position);
  }
  Integer at = -1, index = -1;
  EXPECT_TRUE(service->GetStyleSubItemPosition(slot.Get(), at, index));
  EXPECT_EQ(at, 1);
  EXPECT_EQ(index, 1);
  // A style is not a sub-item, so the question is refused, though the same item has a main
  // position.
  EXPECT_FALSE(service->GetStyleSubItemPosition(style.Get(), at, index));
  EXPECT_EQ(service->GetSubItemIndex(slot.Get()), 1);
  EXPECT_EQ(service->GetSubItemIndex(style.Get()), -1);
  // Photos of the styles before it (3) plus the slot.
  EXPECT_EQ(service->GetPhotoIndex(1, 1), 4);
  // Three photos in style 0 and two in style 1, then slot 0: 3 + 2 + 0 = 5.
  EXPECT_EQ(service->GetPhotoIndex(2, 0), 5);
  // The styles are 0 to 2. A position past them is taken as a caller's mistake and raises the
  // assertion instead of giving a number.
  EXPECT_THROW(service->GetPhotoIndex(3, 0), ENVProjectAssertion);
}

TEST_F(TimelineServiceCoreTest, SelectedCountTakesPhotoSlotsInTheStandardMode) {
  BuildStandard();
  EXPECT_EQ(service->GetFocusedList(), nullptr);
  EXPECT_EQ(service->GetSelectedItemCount(), 0);
  service->SelectMainItem(0);
  // The focused list is the main row with its three styles; how much of it is selected is a
  // separate question.
  EXPECT_EQ(service->GetFocusedListCount(), 3);
  EXPECT_EQ(service->GetSelectedItemCount(), 1);
  TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  // Slots selected in two further styles add to the one counted before, 1 + 2 = 3, although they
  // lie in different sub-item lists.
  Item(Slots(Item(row.Get(), 1).Get()).Get(), 0)->Select();
  Item(Slots(Item(row.Get(), 2).Get()).Get(), 0)->Select();
  EXPECT_EQ(service->GetSelectedItemCount(), 3);

  service->SelectLastItem();
  TComPtr<INVControlItem> focused = Mgr()->GetFocusedItem();
  Integer style = -1, slot = -1;
  ASSERT_TRUE(service->GetStyleSubItemPosition(focused.Get(), style, slot));
  // The focus lands on a photo slot of the last style and not on the style. That style holds one
  // photo, so the slot is 0 and its free slots are passed over.
  EXPECT_EQ(style, 2);
  EXPECT_EQ(slot, 0);
  EXPECT_FALSE(service->IsRowEmpty(focused.Get()));
  // The row's own item is enough to ask about a row without clips.
  EXPECT_TRUE(service->IsRowEmpty(nvtls::As<INVControlItem>(Mgr()->GetEffectRow(0).Get()).Get()));
}

// ---- Seeking -----------------------------------------------------------------------------------------

TEST_F(TimelineServiceCoreTest, SeekingByMediaAndTime) {
  BuildAdvanced();
  TMediaTime duration = 0;
  Show()->GetDuration(&duration);
  // The percentage expected below is divided by this length.
  ASSERT_GT(duration, 0);
  service->SeekToMedia(0);
  service->SeekToMedia(3);
  // Media 3 begins where element 2 ends. The seek goes one unit past that point, so it falls
  // inside the media and not on the border with the one before.
  const TMediaTime third = Stop(Element(MainTrack().Get(), 2).Get()) + 1;
  ASSERT_EQ(player.Seeks.size(), 2u);
  EXPECT_DOUBLE_EQ(player.Seeks[0], 0);
  // The player takes a percentage of the whole length and not a time.
  EXPECT_DOUBLE_EQ(player.Seeks[1], static_cast<double>(third * 100) / static_cast<double>(duration));
  EXPECT_EQ(player.Exact, (std::vector<bool>{true, true}));
  // One refresh for each seek.
  EXPECT_EQ(player.Refreshes, 2);

  player.Clear();
  // While the player is not showing, neither way of seeking may reach it, not even with a refresh.
  player.Showing = false;
  service->SeekPlayerToTime(3 * kSec);
  service->SeekToMedia(1);
  EXPECT_FALSE(player.Called());

  player.Showing = true;
  // A project just started has nothing on its tracks, so there is no length to take a share of;
  // the seek arrives as 0 percent.
  StartProject(pmAdvanced);
  service->SeekPlayerToTime(3 * kSec);
  EXPECT_EQ(player.Seeks, (std::vector<double>{0}));
  // Without a player a seek does nothing, so the count stays at the one seek made since Clear.
  service->SetPlayer(nullptr);
  service->SeekToMedia(0);
  EXPECT_EQ(player.Seeks.size(), 1u);
}

// A player as the preview's is: it reads the slideshow's length when it is
// refreshed and keeps it, a seek's percent is of that kept length, and a
// refresh keeps the time it stands on.
class TLengthKeepingPlayer : public TRecordingPlayer {
public:
  // The callable is kept and asked again at each refresh; between refreshes the player knows
  // nothing of edits.
  explicit TLengthKeepingPlayer(std::function<TMediaTime()> length) : length_(std::move(length)) {}
  // Both are 0 until the first refresh, and a seek before it lands at 0 whatever the percentage.
  TMediaTime Duration = 0, Position = 0;

  void SeekPlayer(double percent, bool exact) override {
    TRecordingPlayer::SeekPlayer(percent, exact);
    // A share of the kept length and not of the present one: 25 percent of a kept 40 s is 10 s,
    // even if the slideshow has grown since.
    Position = TMediaTime(std::llround(std::clamp(percent, 0.0, 100.0) / 100.0 * double(Duration)));
  }
  void RefreshPlayer() override {
    TRecordingPlayer::RefreshPlayer();
    Duration = length_();
    // The position survives a refresh unless the slideshow became shorter than it; then it is the
    // new end.
    Position = std::min(Position, Duration);
  }

private:
  std::function<TMediaTime()> length_;
};

// An edit that changes the slideshow's length (a clip trimmed, a photo
// added), then a seek to a media: the preview lands on that media's start.
TEST_F(TimelineServiceCoreTest, AfterTheLengthChangesASeekLandsOnTheMediaStart) {
  BuildAdvanced();
  TLengthKeepingPlayer timed([this] {
    TMediaTime duration = 0;
    Show()->GetDuration(&duration);
    return duration;
  });
  service->SetPlayer(&timed);
  timed.RefreshPlayer();  // showing the slideshow as built
  const TMediaTime before = timed.Duration;
  ASSERT_GT(before, 0);

  // The edits add up, as each case works on the slideshow the one before it left.
  const struct {
    double Added;  // seconds of a photo added at the end; < 0: the first photo taken out
    Integer Media;
  } cases[] = {{20, 3}, {6, 1}, {-1, 2}, {30, 4}};
  for (const auto& c : cases) {
    TComPtr<ITimelineTrack> main = MainTrack();
    if (c.Added > 0) {
      TComPtr<ITimelineObj> photo = NewPhoto();
      // The photo is put right behind the last element, so the slideshow grows by exactly the
      // seconds given.
      const TMediaTime end = Stop(Element(main.Get(), Count(main.Get()) - 1).Get());
      ASSERT_EQ(photo->SetTimes(end, end + TMediaTime(c.Added * kSec)), S_OK);
      ASSERT_EQ(main->Add(photo.Get()), S_OK);
    } else {
      ASSERT_EQ(main->DeleteAt(0), S_OK);
    }
    // The track was edited directly and not through the service, so it is brought up to date
    // before the length is read.
    ASSERT_EQ(main->Update(), S_OK);
    TMediaTime now = 0;
    Show()->GetDuration(&now);
    // The player must hold an outdated length at this point; otherwise the seek would land right
    // even without a refresh.
    ASSERT_NE(now, timed.Duration) << "the edit changes the length";
    // The refresh has to come before the seek. If a show grew from 40 to 50 s, a media at 20 s is
    // at 40 percent, and a player still keeping 40 s would land at 16 s.
    service->SeekToMedia(c.Media);
    EXPECT_EQ(timed.Duration, now) << "the player shows the edited slideshow";
    // One unit of tolerance, as the time goes through a percentage and back with rounding.
    EXPECT_NEAR(double(timed.Position), double(doc->GetMediaStartTime(main.Get(), c.Media)), 1.0)
        << "media " << c.Media << " after " << c.Added;
  }
  // The local player dies with this test body while the service lives on into the tear-down, so
  // the fixture's player is put back.
  service->SetPlayer(&player);
}

// ---- Save and reopen ----------------------------------------------------------------------------------

TEST_F(TimelineServiceCoreTest, SavedProjectReopensAsShown) {
  for (Integer projectMode : {pmStandard, pmAdvanced}) {
    SCOPED_TRACE(projectMode);
    if (projectMode == pmStandard) BuildStandard();
    else BuildAdvanced();
    // An edit made through the service first.
    Mgr()->SetCursorTime(1 * kSec);
    TComPtr<ITimelineObj> effect = NewEffect("Hearts.swf", 2);
    ASSERT_TRUE(service->InsertEffectAt(effect.Get(), nvtls::As<INVControlItem>(Mgr()->GetEffectRow(0).Get()).Get()));
    // Kept as text, since reopening replaces the document and the items, and there are then no
    // objects left to compare by identity.
    const std::string shown = ShownRows();
    // The mode is part of the name, so the second project does not overwrite the first.
    SaveAndReopen("saved" + std::to_string(projectMode));
    EXPECT_EQ(ShownRows(), shown);
    EXPECT_TRUE(RowsMatchTracks());
  }
}

// A new user's first edits on the standard sample, one after the other, as
// the page hands them over; the view shows the document after each, and the
// saved project reopens as shown.
TEST_F(TimelineServiceCoreTest, NewUserEditsTheSampleAndReopensIt) {
  BuildStandard();
  TNVTimeLineMgr* mgr = Mgr();
  // Drop an effect at the play-head.
  mgr->SetCursorTime(3 * kSec);
  ASSERT_TRUE(service->InsertEffectAt(NewEffect("Snow.swf", 2).Get(),
                                      nvtls::As<INVControlItem>(mgr->GetEffectRow(0).Get()).Get()));
  EXPECT_TRUE(RowsMatchTracks());
  // Trim the music's end by 2 s.
  TComPtr<INVControlItem> song = Item(mgr->GetAudioRow(0).Get(), 0);
  // Taken before the trim, which changes the item; the handler wants the edge's old time together
  // with the change.
  const TMediaTime end = TNVTimeLineMgr::GetItemStart(song.Get()) + TNVTimeLineMgr::GetItemLength(song.Get());
  service->AudioItemChanging(song.Get(), tctRightEdge, -2 * kSec, end);
  // A length is compared with a time here, which works because the song starts at 0, so that its
  // length equals its end.
  EXPECT_EQ(TNVTimeLineMgr::GetItemLength(song.Get()), end - 2 * kSec);
  EXPECT_TRUE(RowsMatchTracks());
  // Delete the second style: its photos stay, the first style being full.
  service->SelectMainItem(1);
  EXPECT_GE(service->DeleteSelectedItems(), 0);
  EXPECT_TRUE(RowsMatchTracks());
  // Drag the first photo into the last style.
  const Integer last = Count(mgr->GetMainRow(0).Get()) - 1;
  // Items are fetched anew after the deletion, and both ends of the drag are photo slots and not
  // styles.
  TComPtr<INVControlItem> dragged = Item(Slots(Item(mgr->GetMainRow(0).Get(), 0).Get()).Get(), 0);
  TComPtr<INVControlItem> target = Item(Slots(Item(mgr->GetMainRow(0).Get(), last).Get()).Get(), 0);
  ASSERT_TRUE(dragged && target);
  service->ReorderMainItems(dragged, target, tctReorder, 0, 0);
  EXPECT_TRUE(RowsMatchTracks());

  const std::string shown = ShownRows();
  SaveAndReopen("flow");
  EXPECT_EQ(ShownRows(), shown);
  // None of the steps, saving and reopening included, may have brought up a message box.
  EXPECT_TRUE(boxes.empty());
}

// ---- Clearing ----------------------------------------------------------------------------------------

TEST_F(TimelineServiceCoreTest, ClearingTheView) {
  BuildAdvanced();
  // Takes the clips out of every row but the main one.
  service->ClearOtherRows();
  EXPECT_EQ(Count(Mgr()->GetMainRow(0).Get()), 5);
  for (TComPtr<INVItemList> row : {Mgr()->GetAudioRow(0), Mgr()->GetAudioRow(1), Mgr()->GetSubtitleRow(0),
                                   Mgr()->GetEffectRow(0), Mgr()->GetClipArtRow(0)})
    EXPECT_EQ(Count(row.Get()), 0);
  // Takes the main row as well; like the call before it, it works on the view alone.
  service->ClearTimelineView();
  EXPECT_EQ(Count(Mgr()->GetMainRow(0).Get()), 0);
  // The document keeps everything.
  EXPECT_EQ(Count(MainTrack().Get()), 5);
}

}  // namespace
