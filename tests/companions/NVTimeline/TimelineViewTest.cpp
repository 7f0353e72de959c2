// The timeline view of NVTimeline.so, headless: its objects, layout tables,
// hit tests, gesture scripts of injected mouse input with their
// notifications and limits, drop feedback, scrolling, zoom, auto-scroll on
// the fake clock and the play-head's following of playback.
#include <gtest/gtest.h>

#include "companions/NVTimeline/TimelineTestSupport.h"
#include "gdiplus/GdiPlus.h"

namespace tltest {
namespace {

constexpr Integer kMainRow = 20, kAudioRow = 21, kSubtitleRow = 22;

// ---- Objects -----------------------------------------------------------------------------------

TEST_F(TimelineTest, TracksRowsAndItemsAnswerTheirKindsParentsAndLists) {
  for (Integer kind = 13; kind <= 19; ++kind) {
    TComPtr<INVTrackItem> track;
    ASSERT_EQ(mgr_->GetTrack(kind, track.Put()), S_OK);
    EXPECT_EQ(KindOf(track.Get()), kind);
  }
  TComPtr<INVTrackItem> none;
  EXPECT_EQ(mgr_->GetTrack(20, none.Put()), E_INVALIDARG);
  EXPECT_FALSE(none);

  CreateTrackRows();
  TComPtr<INVItemList> music = Row(kAudioRow);
  ASSERT_TRUE(music);
  // Only the lane's own kinds are made under a row or track.
  TComPtr<INVControlItem> wrong;
  EXPECT_EQ(mgr_->CreateItem(49, music.As<INVControlItem>().Get(), wrong.Put()), E_INVALIDARG);
  EXPECT_EQ(mgr_->CreateItem(26, nullptr, wrong.Put()), E_INVALIDARG);
  EXPECT_FALSE(wrong);

  TComPtr<INVControlItem> clip = AddItem(kAudioRow, 47, kSecond, 2 * kSecond);
  // "added" names the item and the row.
  const auto added = EventsOf(WM_TIMELINENOTIFY);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].Item, clip.Get());
  EXPECT_EQ(added[0].List, music.Get());
  // A clip asked for a list answers its row; its parent is the row, the
  // row's parent its track.
  EXPECT_EQ(clip.As<INVItemList>().Get(), music.Get());
  TComPtr<INVControlItem> parent;
  ASSERT_EQ(clip->GetParent(parent.Put()), S_OK);
  EXPECT_EQ(KindOf(parent.Get()), kAudioRow);
  TComPtr<INVControlItem> track;
  ASSERT_EQ(parent->GetParent(track.Put()), S_OK);
  EXPECT_EQ(KindOf(track.Get()), 14);
  // An item is in one list at a time.
  EXPECT_EQ(music->Add(clip.Get()), E_UNEXPECTED);

  // Clip info; main items answer the video info with their photo slots.
  EXPECT_TRUE(Info(clip.Get()).As<INVItemInfo>());
  EXPECT_FALSE(Info(clip.Get()).As<INVVideoItemInfo>());
  TComPtr<INVControlItem> style = AddItem(kMainRow, 43, 0, 3 * kSecond);
  TComPtr<INVVideoItemInfo> video = Info(style.Get()).As<INVVideoItemInfo>();
  ASSERT_TRUE(video);
  ASSERT_EQ(video->SetSubItemCount(3), S_OK);
  TComPtr<INVItemList> slots;
  ASSERT_EQ(video->GetSubItems(slots.Put()), S_OK);
  Integer count = 0;
  slots->GetCount(&count);
  EXPECT_EQ(count, 3);
  TComPtr<INVControlItem> slot;
  slots->GetItem(1, slot.Put());
  EXPECT_EQ(KindOf(slot.Get()), 44);
  TComPtr<INVControlItem> slotParent;
  slot->GetParent(slotParent.Put());
  EXPECT_EQ(slotParent.Get(), style.Get());
  EXPECT_EQ(slot.As<INVItemList>().Get(), slots.Get());
  // A slot shows the times its style gave it through the base info only.
  ASSERT_EQ(video->SetSubItemTimes(1, kSecond, 3 * kSecond), S_OK);
  TComPtr<INVItemBaseInfo> slotInfo = Info(slot.Get()).As<INVItemBaseInfo>();
  ASSERT_TRUE(slotInfo);
  Int64 start = 0, length = 0;
  slotInfo->GetStart(&start);
  slotInfo->GetLength(&length);
  EXPECT_EQ(start, kSecond);
  EXPECT_EQ(length, 2 * kSecond);
  EXPECT_FALSE(slot.As<INVVideoItemInfo>());
  EXPECT_FALSE(slot.As<INVItemInfo>());
}

TEST_F(TimelineTest, ListOperationsKeepOrderAndRefuseBadIndexes) {
  CreateTrackRows();
  TComPtr<INVItemList> row = Row(kSubtitleRow);
  std::vector<TComPtr<INVControlItem>> items;
  for (int i = 0; i < 3; ++i) items.push_back(AddItem(kSubtitleRow, 49, i * kSecond, kSecond));
  auto order = [&] {
    std::vector<INVControlItem*> found;
    Integer count = 0;
    row->GetCount(&count);
    for (Integer i = 0; i < count; ++i) {
      TComPtr<INVControlItem> item;
      row->GetItem(i, item.Put());
      found.push_back(item.Get());
    }
    return found;
  };
  EXPECT_EQ(row->Move(0, 2), S_OK);
  EXPECT_EQ(order(), (std::vector<INVControlItem*>{items[1].Get(), items[2].Get(), items[0].Get()}));
  EXPECT_EQ(row->Move(0, 3), E_INVALIDARG);
  EXPECT_EQ(row->Delete(3), E_INVALIDARG);
  EXPECT_EQ(row->Delete(-1), E_INVALIDARG);
  TComPtr<INVControlItem> none;
  EXPECT_EQ(row->GetItem(3, none.Put()), S_FALSE);
  EXPECT_FALSE(none);
  EXPECT_EQ(row->Delete(1), S_OK);
  EXPECT_EQ(order(), (std::vector<INVControlItem*>{items[1].Get(), items[0].Get()}));
  // A deleted item may come back, at a place of the caller's choosing; that
  // is an addition too.
  events.clear();
  EXPECT_EQ(row->Insert(items[2].Get(), 0), S_OK);
  EXPECT_EQ(order(), (std::vector<INVControlItem*>{items[2].Get(), items[1].Get(), items[0].Get()}));
  EXPECT_EQ(EventsOf(WM_TIMELINENOTIFY).size(), 1u);
  EXPECT_EQ(row->Insert(items[2].Get(), 0), E_UNEXPECTED);
  EXPECT_EQ(row->Clear(), S_OK);
  EXPECT_TRUE(order().empty());
  Integer index = 0;
  row->IndexOf(items[0].Get(), &index);
  EXPECT_EQ(index, -1);
}

TEST_F(TimelineTest, PartsKeptByTheHostOutliveTheirOwners) {
  CreateTrackRows();
  TComPtr<INVControlItem> slot, clip;
  {
    TComPtr<INVControlItem> style = AddItem(kMainRow, 43, 0, kSecond);
    Info(style.Get()).As<INVVideoItemInfo>()->SetSubItemCount(2);
    TComPtr<INVItemList> slots;
    Info(style.Get()).As<INVVideoItemInfo>()->GetSubItems(slots.Put());
    slots->GetItem(1, slot.Put());
    clip = AddItem(kAudioRow, 47, 0, kSecond);
  }
  Row(kMainRow)->Clear();  // the style goes
  TComPtr<INVControlItem> parent;
  EXPECT_EQ(slot->GetParent(parent.Put()), S_FALSE);
  EXPECT_FALSE(parent);
  mgr_.As<INVTimelineWnd>()->DestroyWindow();
  view_ = nullptr;
  mgr_.Reset();  // the view and its rows go
  EXPECT_EQ(clip->GetParent(parent.Put()), S_FALSE);
  EXPECT_FALSE(clip.As<INVItemList>());
  EXPECT_EQ(Info(clip.Get())->SetStart(kSecond), S_OK);
}

TEST_F(TimelineTest, SelectionEnumeratesInTheOrderItemsWereSelected) {
  CreateTrackRows();
  std::vector<TComPtr<INVControlItem>> items;
  for (int i = 0; i < 4; ++i) items.push_back(AddItem(kMainRow, 43, i * kSecond, kSecond));
  TComPtr<INVItemList> row = Row(kMainRow);
  items[2]->Select();
  items[0]->Select();
  items[3]->Select();
  Integer state = 0;
  items[0]->GetState(&state);
  EXPECT_EQ(state, 4);
  items[1]->GetState(&state);
  EXPECT_EQ(state, 0);
  std::vector<INVControlItem*> order;
  row->FirstSelected();
  while (row->HasSelected()) {
    TComPtr<INVControlItem> item;
    row->CurrentSelected(item.Put());
    order.push_back(item.Get());
    row->NextSelected();
  }
  EXPECT_EQ(order, (std::vector<INVControlItem*>{items[2].Get(), items[0].Get(), items[3].Get()}));
  row->ClearSelection();
  row->FirstSelected();
  EXPECT_EQ(row->HasSelected(), 0);
}

// ---- Layout -------------------------------------------------------------------------------------

struct TLayoutCase {
  const char* Name;
  Integer Mode;
  int ZoomSteps;  // from the start step 4
  std::vector<std::pair<Int64, Int64>> Items;  // start, length (main row)
  std::vector<int> Slots;                      // photo slots per item (standard modes)
  TNVSkinPart Part;
  std::vector<RECT> Expected;
};

class TimelineLayoutTest : public TimelineTest, public ::testing::WithParamInterface<TLayoutCase> {};

TEST_P(TimelineLayoutTest, PlacesItems) {
  const TLayoutCase& c = GetParam();
  CreateTrackRows();
  ASSERT_EQ(mgr_->SetViewMode(c.Mode), S_OK);
  for (int i = 0; i < c.ZoomSteps; ++i) mgr_->ZoomIn();
  for (int i = 0; i > c.ZoomSteps; --i) mgr_->ZoomOut();
  for (size_t i = 0; i < c.Items.size(); ++i) {
    TComPtr<INVControlItem> item = AddItem(kMainRow, 43, c.Items[i].first, c.Items[i].second);
    if (i < c.Slots.size()) {
      TComPtr<INVVideoItemInfo> video = Info(item.Get()).As<INVVideoItemInfo>();
      video->SetSubItemCount(c.Slots[i]);
      const Int64 part = c.Items[i].second / std::max(1, c.Slots[i]);
      for (int s = 0; s < c.Slots[i]; ++s) video->SetSubItemTimes(s, s * part, (s + 1) * part);
    }
  }
  Paint();
  EXPECT_EQ(Rects(c.Part), c.Expected);
}

// Timeline modes: 112 px of row headers, 8 px margin, 40 px a second at
// step 4, the main row from y 24 to 88. Storyboard: cells of 96 px after a
// 28 px transition cell (advanced), styles of a 28 px head and 56 px slots.
INSTANTIATE_TEST_SUITE_P(
    Modes, TimelineLayoutTest,
    ::testing::Values(
        TLayoutCase{"TimelineStartZoom", 3, 0, {{0, 2 * kSecond}, {2 * kSecond, 3 * kSecond}}, {},
                    TNVSkinPart::MainItem, {{120, 26, 200, 86}, {200, 26, 320, 86}}},
        TLayoutCase{"TimelineWidest", 3, -4, {{0, 8 * kSecond}, {8 * kSecond, 4 * kSecond}}, {},
                    TNVSkinPart::MainItem, {{120, 26, 140, 86}, {140, 26, 150, 86}}},
        TLayoutCase{"TimelineClosest", 3, 4, {{0, kSecond / 2}, {kSecond / 2, kSecond / 2}}, {},
                    TNVSkinPart::MainItem, {{120, 26, 440, 86}, {440, 26, 760, 86}}},
        TLayoutCase{"TimelineOneStepIn", 3, 1, {{kSecond, kSecond}}, {}, TNVSkinPart::MainItem,
                    {{200, 26, 280, 86}}},
        TLayoutCase{"StoryboardCells", 2, 0, {{0, 2 * kSecond}, {2 * kSecond, 9 * kSecond}}, {},
                    TNVSkinPart::MainItem, {{40, 8, 136, 90}, {172, 8, 268, 90}}},
        TLayoutCase{"StoryboardTransitions", 2, 0, {{0, 2 * kSecond}, {2 * kSecond, 9 * kSecond}}, {},
                    TNVSkinPart::Transition, {{8, 26, 36, 54}, {140, 26, 168, 54}}},
        TLayoutCase{"StoryboardIgnoresZoom", 2, 3, {{0, 2 * kSecond}}, {}, TNVSkinPart::MainItem,
                    {{40, 8, 136, 90}}},
        TLayoutCase{"StandardStoryboardStyles", 0, 0, {{0, 3 * kSecond}, {3 * kSecond, kSecond}}, {3, 1},
                    TNVSkinPart::MainItem, {{8, 8, 204, 90}, {212, 8, 296, 90}}},
        TLayoutCase{"StandardStoryboardSlots", 0, 0, {{0, 3 * kSecond}}, {2}, TNVSkinPart::PhotoSlot,
                    {{38, 10, 90, 70}, {94, 10, 146, 70}}},
        TLayoutCase{"StandardTimelineSlotsAtTheirTimes", 1, 0, {{kSecond, 4 * kSecond}}, {2},
                    TNVSkinPart::PhotoSlot, {{160, 28, 240, 84}, {240, 28, 320, 84}}}),
    [](const ::testing::TestParamInfo<TLayoutCase>& info) { return std::string(info.param.Name); });

TEST_F(TimelineTest, ClipsLieOnTheirRowsInLaneOrder) {
  CreateTrackRows();
  mgr_->SetViewMode(3);
  AddItem(kAudioRow, 47, kSecond, 2 * kSecond, 0);
  AddItem(kAudioRow, 47, 0, kSecond, 1);
  AddItem(kSubtitleRow, 49, kSecond / 2, kSecond);
  AddItem(25, 52, 2 * kSecond, kSecond);
  Paint();
  // Until its info says voice, the voice row's clip looks like music.
  EXPECT_EQ(Rects(TNVSkinPart::AudioClip), (std::vector<RECT>{{160, 90, 240, 112}, {120, 116, 160, 138}}));
  EXPECT_EQ(Rects(TNVSkinPart::SubtitleClip), (std::vector<RECT>{{140, 142, 180, 164}}));
  EXPECT_EQ(Rects(TNVSkinPart::PresetAudioClip), (std::vector<RECT>{{200, 220, 240, 242}}));
  // The voice row's clip is drawn as voice once the info says so.
  TComPtr<INVControlItem> voice;
  Row(kAudioRow, 1)->GetItem(0, voice.Put());
  Info(voice.Get()).As<INVItemInfo>()->SetIsVoice(1);
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::VoiceClip), (std::vector<RECT>{{120, 116, 160, 138}}));
  EXPECT_EQ(Rects(TNVSkinPart::AudioClip), (std::vector<RECT>{{160, 90, 240, 112}}));
  // Row headers: seven rows, each with its icon and translated name.
  std::vector<Integer> icons;
  for (const TDraw& d : Parts(TNVSkinPart::RowIcon)) icons.push_back(d.State);
  EXPECT_EQ(icons, (std::vector<Integer>{0, 1, 2, 3, 4, 5, 6}));
  for (const char16_t* id : {NVTL_RowMain, NVTL_RowMusic, NVTL_RowVoice, NVTL_RowSubtitle, NVTL_RowEffect,
                             NVTL_RowClipArt, NVTL_RowPresetAudio, NVTL_EmptyRow})
    EXPECT_NE(std::find(sink_->translated.begin(), sink_->translated.end(), id), sink_->translated.end());
}

TEST_F(TimelineTest, PaintsOnlyWhatIsVisible) {
  CreateTrackRows();
  mgr_->SetViewMode(3);
  for (int i = 0; i < 200; ++i) AddItem(kMainRow, 43, i * kSecond, kSecond);
  Paint();
  // 40 px a second over 688 px of rows: the first 17 items only.
  EXPECT_EQ(Rects(TNVSkinPart::MainItem).size(), 17u);
  // The scroll bar's thumb stands for the visible part.
  bool thumb = false;
  for (const TDraw& d : sink_->draws)
    if (d.What == TDraw::Scroll && d.Id == static_cast<Integer>(TNVScrollPart::Thumb)) thumb = true;
  EXPECT_TRUE(thumb);
}

TEST_F(TimelineTest, PaintsThroughTheBufferOntoTheWindow) {
  CreateTrackRows();
  mgr_->SetViewMode(3);
  AddItem(kMainRow, 43, 0, 2 * kSecond);
  sink_->fills[static_cast<Integer>(TNVSkinPart::Background)] = RGB(255, 255, 0);
  sink_->fills[static_cast<Integer>(TNVSkinPart::MainItem)] = RGB(0, 0, 255);
  Paint();
  EXPECT_EQ(vcltest::Pixel(parent_, 150, 60), 0x0000FFu);  // the item, blue
  EXPECT_EQ(vcltest::Pixel(parent_, 600, 150), 0xFFFF00u);  // the background, yellow
  // Without a sink the view shows a plain white face, not what the buffer held.
  mgr_.As<INVRender>()->SetRenderSink(nullptr);
  Paint();
  EXPECT_EQ(vcltest::Pixel(parent_, 150, 60), 0xFFFFFFu);
  EXPECT_TRUE(sink_->draws.empty());
}

TEST_F(TimelineTest, ThumbnailsAreDecodedOnceAtTheirShownSize) {
  CreateTrackRows();
  mgr_->SetViewMode(3);
  TComPtr<INVControlItem> item = AddItem(kMainRow, 43, 0, 2 * kSecond);
  const std::string png = comptest::DataPath("skin/TestSkin/Strip.png");  // 50 x 10
  Info(item.Get()).As<INVVideoItemInfo>()->SetThumbnail(0, UTF8ToString(png));
  Paint();
  std::vector<TDraw> first;
  for (const TDraw& d : sink_->draws)
    if (d.What == TDraw::Image) first.push_back(d);
  ASSERT_FALSE(first.empty());
  // The main row's picture area is 56 px high; a wide picture is shown at
  // most twice as wide as high (112 px), repeated along the item and cut
  // at its end.
  EXPECT_EQ(first[0].Source, (RECT{0, 0, 76, 56}));
  EXPECT_EQ(first[0].Rect, (RECT{122, 28, 198, 84}));
  std::uint32_t width = 0, height = 0;
  GdipGetImageWidth(first[0].Picture, &width);
  GdipGetImageHeight(first[0].Picture, &height);
  EXPECT_EQ(width, 112u);
  EXPECT_EQ(height, 56u);
  Paint();
  std::vector<TDraw> second;
  for (const TDraw& d : sink_->draws)
    if (d.What == TDraw::Image) second.push_back(d);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second[0].Picture, first[0].Picture);
}

TEST_F(TimelineTest, IntroAndCreditStandAtTheEndsOfTheMainRow) {
  CreateTrackRows();
  mgr_->ShowIntroItem(-1);
  mgr_->ShowCreditItem(-1);
  TComPtr<INVControlItem> intro, credit;
  mgr_->GetIntroItem(intro.Put());
  mgr_->GetCreditItem(credit.Put());
  ASSERT_TRUE(intro && credit);
  EXPECT_EQ(KindOf(intro.Get()), 54);
  EXPECT_EQ(KindOf(credit.Get()), 55);
  // Their list is the main row, which does not count them among its entries.
  EXPECT_EQ(intro.As<INVItemList>().Get(), Row(kMainRow).Get());
  Integer index = 0;
  Row(kMainRow)->IndexOf(credit.Get(), &index);
  EXPECT_EQ(index, -1);
  Info(intro.Get())->SetLength(kSecond);
  TComPtr<INVControlItem> a = AddItem(kMainRow, 43, kSecond, 2 * kSecond);
  Info(credit.Get())->SetStart(3 * kSecond);
  Info(credit.Get())->SetLength(kSecond);
  Paint();  // storyboard: intro cell, the item after its transition cell, credit cell
  EXPECT_EQ(Rects(TNVSkinPart::IntroItem), (std::vector<RECT>{{8, 8, 104, 90}}));
  EXPECT_EQ(Rects(TNVSkinPart::MainItem), (std::vector<RECT>{{140, 8, 236, 90}}));
  EXPECT_EQ(Rects(TNVSkinPart::CreditItem), (std::vector<RECT>{{240, 8, 336, 90}}));
  mgr_->SetViewMode(3);
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::IntroItem), (std::vector<RECT>{{120, 26, 160, 86}}));
  EXPECT_EQ(Rects(TNVSkinPart::CreditItem), (std::vector<RECT>{{240, 26, 280, 86}}));
  // The intro's right edge: the main items and the credit follow it.
  Drag(158, 60, {198}, 60);
  const auto changed = EventsOf(WM_TIMELINE_CHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Record.Item, intro.Get());
  EXPECT_EQ(changed[0].Record.ChangeType, 0);
  Int64 start = 0;
  Info(a.Get())->GetStart(&start);
  EXPECT_EQ(start, 2 * kSecond);
  Info(credit.Get())->GetStart(&start);
  EXPECT_EQ(start, 4 * kSecond);
  // Hidden again: gone from the view.
  mgr_->ShowIntroItem(0);
  TComPtr<INVControlItem> none;
  mgr_->GetIntroItem(none.Put());
  EXPECT_FALSE(none);
  Paint();
  EXPECT_TRUE(Rects(TNVSkinPart::IntroItem).empty());
}

TEST_F(TimelineTest, ItemsAcceptTheDropsOfTheirKinds) {
  CreateTrackRows();
  TComPtr<INVControlItem> photo = AddItem(kMainRow, 43, 0, kSecond);
  TComPtr<INVControlItem> video = AddItem(kMainRow, 43, kSecond, kSecond);
  Info(video.Get()).As<INVVideoItemInfo>()->SetMediaKind(2);
  TComPtr<INVControlItem> music = AddItem(kAudioRow, 47, 0, kSecond);
  TComPtr<INVControlItem> preset = AddItem(25, 52, 0, kSecond);
  mgr_->ShowIntroItem(-1);
  TComPtr<INVControlItem> intro;
  mgr_->GetIntroItem(intro.Put());
  struct {
    INVControlItem* Item;
    Integer Dragged;
    bool Accepts;
  } const cases[] = {
      {photo.Get(), 45, true},   {photo.Get(), 46, true},   {video.Get(), 45, true},
      {video.Get(), 46, false},  {photo.Get(), 50, false},  {music.Get(), 52, false},
      {preset.Get(), 52, true},  {intro.Get(), 61, true},   {music.Get(), 61, false},
      {Row(23).As<INVControlItem>().Get(), 50, true},       {Row(24).As<INVControlItem>().Get(), 51, true},
      {Row(25).As<INVControlItem>().Get(), 52, true},       {Row(kMainRow).As<INVControlItem>().Get(), 61, true},
      {Row(kAudioRow).As<INVControlItem>().Get(), 52, false},
  };
  for (const auto& c : cases) {
    std::int16_t accepts = 1;
    ASSERT_EQ(c.Item->AcceptsDrop(c.Dragged, &accepts), S_OK);
    EXPECT_EQ(accepts != 0, c.Accepts) << "kind " << KindOf(c.Item) << " dragged " << c.Dragged;
  }
}

// ---- Hit tests -----------------------------------------------------------------------------------

struct THitCase {
  Integer Mode;
  int X, Y;
  Integer Kind;
};

class TimelineHitTest : public TimelineTest, public ::testing::WithParamInterface<THitCase> {};

TEST_P(TimelineHitTest, FindsTheKindUnderThePoint) {
  CreateTrackRows();
  MoveWindow(view_, 0, 0, 800, 400, true);
  mgr_->SetViewMode(GetParam().Mode);
  AddItem(kMainRow, 43, 0, 2 * kSecond);
  AddItem(kMainRow, 43, 2 * kSecond, 3 * kSecond);
  AddItem(kAudioRow, 47, kSecond, 2 * kSecond);
  mgr_->SetCursorTime(0);
  EXPECT_EQ(HotKindAt(GetParam().X, GetParam().Y), GetParam().Kind)
      << "mode " << GetParam().Mode << " at " << GetParam().X << "," << GetParam().Y;
}

INSTANTIATE_TEST_SUITE_P(Points, TimelineHitTest,
                         ::testing::Values(THitCase{3, 120, 20, 4},     // the play-head handle
                                           THitCase{3, 300, 10, 7},     // the ruler
                                           THitCase{3, 50, 10, 10006},  // the header column above the rows
                                           THitCase{3, 50, 50, 20},     // the main row's header
                                           THitCase{3, 50, 100, 21},    // the music row's header
                                           THitCase{3, 50, 300, 10006}, // the header column below the rows
                                           THitCase{3, 300, 392, 10008},  // the scroll bar
                                           THitCase{3, 300, 300, 10007},  // below the rows
                                           THitCase{3, 160, 60, 43},    // a main item
                                           THitCase{3, 210, 35, 45},    // the second item's transition mark
                                           THitCase{3, 190, 35, 46},    // the first item's motion mark
                                           THitCase{3, 200, 100, 47},   // a music clip
                                           THitCase{3, 600, 100, 21},   // the empty part of the music row
                                           THitCase{3, 400, 150, 22},   // the empty subtitle row
                                           THitCase{2, 50, 40, 43},     // a storyboard cell
                                           THitCase{2, 20, 40, 45},     // its transition cell
                                           THitCase{2, 120, 60, 46},    // its motion mark
                                           THitCase{2, 600, 40, 20},    // the empty part of the storyboard
                                           THitCase{2, 300, 392, 10008}));

TEST_F(TimelineTest, StandardModesHitPhotoSlots) {
  CreateTrackRows();
  mgr_->SetViewMode(0);
  TComPtr<INVControlItem> style = AddItem(kMainRow, 43, 0, 2 * kSecond);
  Info(style.Get()).As<INVVideoItemInfo>()->SetSubItemCount(2);
  EXPECT_EQ(HotKindAt(60, 40), 44);
  EXPECT_EQ(HotKindAt(20, 40), 43);  // the style's head strip
  EXPECT_EQ(HotKindAt(60, 85), 43);  // its caption strip
}

// ---- Gestures ------------------------------------------------------------------------------------

class TimelineGestureTest : public TimelineTest {
protected:
  void SetUp() override {
    TimelineTest::SetUp();
    CreateTrackRows();
    mgr_->SetViewMode(3);
    a_ = AddItem(kMainRow, 43, 0, 2 * kSecond);
    b_ = AddItem(kMainRow, 43, 2 * kSecond, 3 * kSecond);
    clip_ = AddItem(kAudioRow, 47, kSecond, 2 * kSecond);
    events.clear();
  }
  static Int64 Start(INVControlItem* item) {
    Int64 v = 0;
    Info(item)->GetStart(&v);
    return v;
  }
  static Int64 Length(INVControlItem* item) {
    Int64 v = 0;
    Info(item)->GetLength(&v);
    return v;
  }
  static void Limits(INVControlItem* item, Int64 minLength, Int64 maxLength, Int64 minStart, Int64 maxStart) {
    TComPtr<INVItemBaseInfo> info = Info(item);
    info->SetMinLength(minLength);
    info->SetMaxLength(maxLength);
    info->SetMinStart(minStart);
    info->SetMaxStart(maxStart);
  }
  TComPtr<INVControlItem> a_, b_, clip_;
};

constexpr Int64 kQuarter = kSecond / 4;  // 10 px at the start zoom

TEST_F(TimelineGestureTest, RightEdgeOfAMainItemReportsEachStepThenTheWhole) {
  Drag(198, 60, {218, 238}, 60);
  const auto changing = EventsOf(WM_TIMELINE_CHANGING);
  ASSERT_EQ(changing.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(changing[i].Record.Item, a_.Get());
    EXPECT_EQ(changing[i].Record.ChangeType, 0);
    EXPECT_EQ(changing[i].Record.ChangeValue, 2 * kQuarter);
    EXPECT_EQ(changing[i].Record.BeforePos, 2 * kSecond + static_cast<Int64>(i) * 2 * kQuarter);
  }
  const auto changed = EventsOf(WM_TIMELINE_CHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Record.Item, a_.Get());
  EXPECT_EQ(changed[0].Record.ChangeType, 0);
  EXPECT_EQ(changed[0].Record.ChangeValue, kSecond);
  EXPECT_EQ(changed[0].Record.BeforePos, 2 * kSecond);
  // Without a receiver that sets the times, the view applies the change:
  // the item grows and the items after it move along.
  EXPECT_EQ(Length(a_.Get()), 3 * kSecond);
  EXPECT_EQ(Start(b_.Get()), 3 * kSecond);
}

TEST_F(TimelineGestureTest, AReceiverThatSetsTheTimesDuringChangingKeepsThem) {
  onNotify = [&](UINT msg, WPARAM wParam, LPARAM) {
    if (msg != WM_TIMELINE_CHANGING) return;
    const auto& record = *reinterpret_cast<const TNVChangeRecord*>(wParam);
    TComPtr<INVItemBaseInfo> info = Info(record.Item);
    Int64 length = 0;
    info->GetLength(&length);
    info->SetLength(length + record.ChangeValue / 2);  // the host's own rule
  };
  Drag(198, 60, {238}, 60);
  EXPECT_EQ(Length(a_.Get()), 2 * kSecond + kSecond / 2);
  EXPECT_EQ(Start(b_.Get()), 2 * kSecond);
}

TEST_F(TimelineGestureTest, ReleasingWithoutMovingReportsNothing) {
  Press(198, 60);
  Release();
  Press(150, 60);
  Release();
  EXPECT_TRUE(EventsOf(WM_TIMELINE_CHANGING).empty());
  EXPECT_TRUE(EventsOf(WM_TIMELINE_CHANGED).empty());
}

struct TClampCase {
  const char* Name;
  TNVChangeType Type;
  int PressX;
  int ToX;
  Int64 MinLength, MaxLength, MinStart, MaxStart, TrimIn;
  Int64 Start, Length;  // of the clip afterwards
};

class TimelineClampTest : public TimelineGestureTest, public ::testing::WithParamInterface<TClampCase> {};

TEST_P(TimelineClampTest, DragsStopAtTheLimits) {
  const TClampCase& c = GetParam();
  Limits(clip_.Get(), c.MinLength, c.MaxLength, c.MinStart, c.MaxStart);
  Info(clip_.Get()).As<INVItemInfo>()->SetTrimIn(c.TrimIn);
  Drag(c.PressX, 100, {(c.PressX + c.ToX) / 2, c.ToX}, 100);
  EXPECT_EQ(Start(clip_.Get()), c.Start);
  EXPECT_EQ(Length(clip_.Get()), c.Length);
  const auto changed = EventsOf(WM_TIMELINE_CHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Record.ChangeType, static_cast<std::int32_t>(c.Type));
  // The record tells the mouse's movement, not the clamped one.
  EXPECT_EQ(changed[0].Record.ChangeValue, static_cast<Int64>(c.ToX - c.PressX) * kQuarter / 10);
}

// The music clip starts at 1 s (x 160) and lasts 2 s (to x 240).
constexpr Int64 kNoBound = 2147483647;
INSTANTIATE_TEST_SUITE_P(
    Limits, TimelineClampTest,
    ::testing::Values(
        TClampCase{"RightEdgeFree", TNVChangeType::TrimRight, 238, 278, 0, kNoBound, 0, -1, 0, kSecond, 3 * kSecond},
        TClampCase{"RightEdgeAtMaximum", TNVChangeType::TrimRight, 238, 318, 0, 2 * kSecond + kSecond / 2, 0, -1, 0,
                   kSecond, 2 * kSecond + kSecond / 2},
        TClampCase{"RightEdgeAtMinimum", TNVChangeType::TrimRight, 238, 158, kSecond, kNoBound, 0, -1, 0, kSecond,
                   kSecond},
        TClampCase{"RightEdgeMaximumBelowMinimumIsNoBound", TNVChangeType::TrimRight, 238, 318, kSecond,
                   kSecond / 2, 0, -1, 0, kSecond, 4 * kSecond},
        TClampCase{"LeftEdgeStopsWhereTheSourceBegins", TNVChangeType::TrimLeft, 161, 81, 0, kNoBound, 0, -1,
                   kSecond / 2, kSecond / 2, 2 * kSecond + kSecond / 2},
        TClampCase{"LeftEdgeStopsAtTheLowestStart", TNVChangeType::TrimLeft, 161, 81, 0, kNoBound,
                   3 * kSecond / 4, -1, kSecond, 3 * kSecond / 4, 2 * kSecond + kSecond / 4},
        TClampCase{"LeftEdgeKeepsTheMinimumLength", TNVChangeType::TrimLeft, 161, 281, kSecond / 2, kNoBound, 0,
                   -1, 0, 2 * kSecond + kSecond / 2, kSecond / 2},
        TClampCase{"MoveFree", TNVChangeType::ClipMove, 200, 280, 0, kNoBound, 0, -1, 0, 3 * kSecond, 2 * kSecond},
        TClampCase{"MoveAtTheHighestStart", TNVChangeType::ClipMove, 200, 280, 0, kNoBound, 0, 2 * kSecond, 0,
                   2 * kSecond, 2 * kSecond},
        TClampCase{"MoveHighestBelowLowestIsNoBound", TNVChangeType::ClipMove, 200, 280, 0, kNoBound, kSecond / 2,
                   -kSecond, 0, 3 * kSecond, 2 * kSecond},
        TClampCase{"MoveAtTheLowestStart", TNVChangeType::ClipMove, 200, 120, 0, kNoBound, kSecond / 2, -1, 0,
                   kSecond / 2, 2 * kSecond}),
    [](const ::testing::TestParamInfo<TClampCase>& info) { return std::string(info.param.Name); });

TEST_F(TimelineGestureTest, AtTheEndTheHotItemIsTheOneUnderTheMouse) {
  TComPtr<INVControlItem> next = AddItem(kAudioRow, 47, 4 * kSecond, kSecond);
  std::vector<Integer> hotKinds;
  std::vector<INVControlItem*> hotItems;
  onNotify = [&](UINT msg, WPARAM, LPARAM) {
    if (msg != WM_TIMELINE_CHANGED) return;
    TComPtr<INVControlItem> hot;
    mgr_->GetHotItem(hot.Put());
    hotKinds.push_back(KindOf(hot.Get()));
    hotItems.push_back(hot.Get());
  };
  // The clip cannot move (its highest start is its start): released over
  // the next clip, then over the row's empty part.
  Limits(clip_.Get(), 0, kNoBound, 0, kSecond);
  Drag(200, 100, {250, 300}, 100);
  Drag(200, 100, {400, 600}, 100);
  ASSERT_EQ(hotKinds.size(), 2u);
  EXPECT_EQ(hotItems[0], next.Get());
  EXPECT_EQ(hotKinds[1], kAudioRow);
}

TEST_F(TimelineGestureTest, AClipStopsAtItsNeighbours) {
  // Music clips at 0-0.5 s (x 120-140), the dragged one at 1-3 s (160-240)
  // and one at 4-5 s (280-320).
  TComPtr<INVItemList> music = Row(kAudioRow);
  TComPtr<INVControlItem> first;
  ASSERT_EQ(mgr_->CreateItem(47, music.As<INVControlItem>().Get(), first.Put()), S_OK);
  ASSERT_EQ(music->Insert(first.Get(), 0), S_OK);
  Info(first.Get())->SetLength(kSecond / 2);
  TComPtr<INVControlItem> next = AddItem(kAudioRow, 47, 4 * kSecond, kSecond);
  struct {
    int PressX, ToX;
    Int64 Start, Length;
  } const cases[] = {
      {238, 400, kSecond, 3 * kSecond},                  // the right edge up to the next clip
      {161, 100, kSecond / 2, 2 * kSecond + kSecond / 2}, // the left edge back to the previous one
      {200, 400, 2 * kSecond, 2 * kSecond},              // a move up to the next clip
      {200, 100, kSecond / 2, 2 * kSecond},              // and back to the previous one
  };
  for (const auto& c : cases) {
    Info(clip_.Get())->SetStart(kSecond);
    Info(clip_.Get())->SetLength(2 * kSecond);
    Info(clip_.Get()).As<INVItemInfo>()->SetTrimIn(kSecond);
    Drag(c.PressX, 100, {(c.PressX + c.ToX) / 2, c.ToX}, 100);
    EXPECT_EQ(Start(clip_.Get()), c.Start) << c.PressX << " to " << c.ToX;
    EXPECT_EQ(Length(clip_.Get()), c.Length) << c.PressX << " to " << c.ToX;
  }
}

TEST_F(TimelineGestureTest, MainItemLengthLimitsIncludeTheNoBoundSentinel) {
  Limits(a_.Get(), kSecond, kNoBound, 0, -1);
  Drag(198, 60, {318}, 60);  // +3 s
  EXPECT_EQ(Length(a_.Get()), 5 * kSecond);
  Limits(a_.Get(), kSecond, 3 * kSecond, 0, -1);
  Drag(318, 60, {358}, 60);
  EXPECT_EQ(Length(a_.Get()), 3 * kSecond);
  Drag(238, 60, {118}, 60);  // -3 s
  EXPECT_EQ(Length(a_.Get()), kSecond);
}

TEST_F(TimelineGestureTest, AStyleIsResizedByItsEdgeAboveItsSlots) {
  mgr_->SetViewMode(1);
  TComPtr<INVVideoItemInfo> video = Info(a_.Get()).As<INVVideoItemInfo>();
  video->SetSubItemCount(2);
  video->SetSubItemTimes(0, 0, kSecond);
  video->SetSubItemTimes(1, kSecond, 2 * kSecond);
  EXPECT_EQ(HotKindAt(190, 60), 44);
  Drag(198, 60, {238}, 60);
  const auto changed = EventsOf(WM_TIMELINE_CHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Record.Item, a_.Get());
  EXPECT_EQ(changed[0].Record.ChangeType, 0);
  EXPECT_EQ(Length(a_.Get()), 3 * kSecond);
}

TEST_F(TimelineGestureTest, TheTransitionMarkSetsTheOverlapWithThePreviousItem) {
  Drag(210, 35, {200, 190}, 35);
  const auto changing = EventsOf(WM_TIMELINE_CHANGING);
  ASSERT_EQ(changing.size(), 2u);
  EXPECT_EQ(changing[0].Record.Item, a_.Get());  // the item before the boundary
  EXPECT_EQ(changing[0].Record.ChangeType, 1);
  EXPECT_EQ(changing[0].Record.ChangeValue, -kQuarter);
  EXPECT_EQ(changing[0].Record.BeforePos, 2 * kSecond);
  EXPECT_EQ(Start(b_.Get()), 2 * kSecond - 2 * kQuarter);
  // The next item never starts after the previous one's end.
  Drag(192, 35, {300}, 35);
  EXPECT_EQ(Start(b_.Get()), 2 * kSecond);
}

TEST_F(TimelineGestureTest, DraggingAMainItemReportsItsNewPlaceOrADropOnAnItem) {
  struct {
    int ToX, ToY;
    std::int32_t Type;  // -1: nothing
  } const cases[] = {
      {260, 70, 2},   // onto the next item
      {600, 60, 2},   // onto the main row's end
      {210, 35, 13},  // onto the next item's transition
      {190, 35, 13},  // onto its own motion mark
      {260, 100, -1}, // onto a music clip
      {155, 70, -1},  // back onto itself
  };
  for (const auto& c : cases) {
    events.clear();
    Drag(150, 70, {170, c.ToX}, c.ToY);
    const auto changed = EventsOf(WM_TIMELINE_CHANGED);
    if (c.Type < 0) {
      EXPECT_TRUE(changed.empty()) << c.ToX << "," << c.ToY;
      continue;
    }
    ASSERT_EQ(changed.size(), 1u) << c.ToX << "," << c.ToY;
    EXPECT_EQ(changed[0].Record.Item, a_.Get());
    EXPECT_EQ(changed[0].Record.ChangeType, c.Type);
    EXPECT_EQ(changed[0].Record.BeforePos, 0);
    EXPECT_EQ(changed[0].Record.ChangeValue, static_cast<Int64>(c.ToX - 150) * kQuarter / 10);
    EXPECT_TRUE(EventsOf(WM_TIMELINE_CHANGING).empty());
  }
}

TEST_F(TimelineGestureTest, TheReleasedItemStaysAliveThroughTheCall) {
  // A receiver that takes the item out of its row and lets go of it.
  Int64 lengthSeen = -1;
  onNotify = [&](UINT msg, WPARAM wParam, LPARAM) {
    if (msg != WM_TIMELINE_CHANGED) return;
    auto* record = reinterpret_cast<TNVChangeRecord*>(wParam);
    TComPtr<INVControlItem> item(record->Item);
    Row(kMainRow)->Delete(0);
    a_.Reset();
    item.Reset();
    Info(record->Item)->GetLength(&lengthSeen);
  };
  Drag(198, 60, {238}, 60);
  EXPECT_EQ(lengthSeen, 3 * kSecond);
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::MainItem).size(), 1u);
}

TEST_F(TimelineGestureTest, ASelectionDroppedOnAnItemSendsMoved) {
  TComPtr<INVControlItem> c = AddItem(kMainRow, 43, 5 * kSecond, kSecond);
  vcltest::Click(150, 70);
  vcltest::KeyDown(VK_CONTROL);
  vcltest::Click(260, 70);
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  events.clear();
  Drag(150, 70, {180, 330}, 70);
  auto moved = EventsOf(WM_TIMELINE_MOVED);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].Item, c.Get());
  EXPECT_EQ(moved[0].List, Row(kMainRow).Get());
  EXPECT_TRUE(EventsOf(WM_TIMELINE_CHANGED).empty());
  // Onto the row's end: no item, the row.
  events.clear();
  Drag(150, 70, {180, 600}, 70);
  moved = EventsOf(WM_TIMELINE_MOVED);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].Item, nullptr);
  EXPECT_EQ(moved[0].List, Row(kMainRow).Get());
}

TEST_F(TimelineGestureTest, SelectedPhotoSlotsDroppedOnASlotSendMovedWithTheSlotList) {
  mgr_->SetViewMode(0);
  Info(a_.Get()).As<INVVideoItemInfo>()->SetSubItemCount(2);
  Info(b_.Get()).As<INVVideoItemInfo>()->SetSubItemCount(2);
  // Style a: x 8..148 (slots at 38 and 94); style b from 156 (slots at 186, 242).
  vcltest::Click(60, 40);
  vcltest::KeyDown(VK_CONTROL);
  vcltest::Click(110, 40);
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  events.clear();
  Drag(60, 40, {90, 260}, 40);
  const auto moved = EventsOf(WM_TIMELINE_MOVED);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(KindOf(moved[0].Item), 44);
  TComPtr<INVItemList> slotsOfB;
  Info(b_.Get()).As<INVVideoItemInfo>()->GetSubItems(slotsOfB.Put());
  EXPECT_EQ(moved[0].List, slotsOfB.Get());
}

TEST_F(TimelineGestureTest, APhotoSlotDraggedAloneReportsItsNewPlace) {
  mgr_->SetViewMode(0);
  Info(a_.Get()).As<INVVideoItemInfo>()->SetSubItemCount(2);
  Info(b_.Get()).As<INVVideoItemInfo>()->SetSubItemCount(2);
  TComPtr<INVItemList> slots;
  Info(a_.Get()).As<INVVideoItemInfo>()->GetSubItems(slots.Put());
  TComPtr<INVControlItem> slot;
  slots->GetItem(0, slot.Put());
  for (int toX : {110, 260}) {  // within its style, into the next one
    events.clear();
    Drag(60, 40, {80, toX}, 40);
    const auto changed = EventsOf(WM_TIMELINE_CHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].Record.Item, slot.Get());
    EXPECT_EQ(changed[0].Record.ChangeType, 2);
  }
}

TEST_F(TimelineGestureTest, ThePlayHeadDragSendsBeginSeekSeeksAndEndSeek) {
  Drag(120, 20, {160, 200}, 20);
  std::vector<UINT> order;
  for (const TEvent& e : events) order.push_back(e.Msg);
  EXPECT_EQ(order, (std::vector<UINT>{WM_TIMELINE_BEGINSEEK, WM_TIMELINE_SEEK, WM_TIMELINE_SEEK,
                                      WM_TIMELINE_ENDSEEK}));
  const auto seeks = EventsOf(WM_TIMELINE_SEEK);
  EXPECT_EQ(seeks[0].Seek, kSecond);
  EXPECT_EQ(seeks[1].Seek, 2 * kSecond);
  Int64 cursor = 0;
  mgr_->GetCursorTime(&cursor);
  EXPECT_EQ(cursor, 2 * kSecond);
  // A press on the ruler seeks there at once; the play-head never goes below 0.
  events.clear();
  Drag(300, 10, {20}, 10);
  const auto fromRuler = EventsOf(WM_TIMELINE_SEEK);
  ASSERT_EQ(fromRuler.size(), 2u);
  EXPECT_EQ(fromRuler[0].Seek, static_cast<Int64>(300 - 120) * kQuarter / 10);
  EXPECT_EQ(fromRuler[1].Seek, 0);
}

TEST_F(TimelineGestureTest, AGestureWhoseMouseIsTakenAwayStillEnds) {
  // A seek still ends; a change is still reported; a move drops nothing.
  Press(120, 20);
  MoveTo(160, 20);
  SetCapture(parent_);
  Pump();
  EXPECT_EQ(EventsOf(WM_TIMELINE_ENDSEEK).size(), 1u);
  ReleaseCapture();
  Release();
  Press(198, 60);
  MoveTo(238, 60);
  SetCapture(parent_);
  Pump();
  ASSERT_EQ(EventsOf(WM_TIMELINE_CHANGED).size(), 1u);
  EXPECT_EQ(EventsOf(WM_TIMELINE_CHANGED)[0].Record.ChangeValue, kSecond);
  ReleaseCapture();
  Release();
  Press(150, 70);
  MoveTo(170, 70);
  MoveTo(260, 70);
  SetCapture(parent_);
  Pump();
  ReleaseCapture();
  Release();
  EXPECT_EQ(EventsOf(WM_TIMELINE_CHANGED).size(), 1u);
  EXPECT_EQ(EventsOf(WM_TIMELINE_ENDSEEK).size(), 1u);
}

// ---- Selection by mouse and keys -------------------------------------------------------------------

TEST_F(TimelineGestureTest, CtrlAndShiftClicksSelect) {
  TComPtr<INVControlItem> c = AddItem(kMainRow, 43, 5 * kSecond, kSecond);
  auto states = [&] {
    std::vector<Integer> s;
    for (INVControlItem* item : {a_.Get(), b_.Get(), c.Get()}) {
      Integer state = 0;
      item->GetState(&state);
      s.push_back(state);
    }
    return s;
  };
  vcltest::Click(150, 70);
  Pump();
  EXPECT_EQ(states(), (std::vector<Integer>{4, 0, 0}));
  vcltest::KeyDown(VK_CONTROL);
  vcltest::Click(330, 70);
  Pump();
  EXPECT_EQ(states(), (std::vector<Integer>{4, 0, 4}));
  vcltest::Click(150, 70);  // Ctrl toggles
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(states(), (std::vector<Integer>{0, 0, 4}));
  vcltest::Click(150, 70);
  vcltest::KeyDown(VK_SHIFT);
  vcltest::Click(330, 70);
  vcltest::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(states(), (std::vector<Integer>{4, 4, 4}));
  // A plain click on one of the selection selects it alone.
  vcltest::Click(260, 70);
  Pump();
  EXPECT_EQ(states(), (std::vector<Integer>{0, 4, 0}));
  TComPtr<INVControlItem> focused;
  mgr_->GetFocusedItem(focused.Put());
  EXPECT_EQ(focused.Get(), b_.Get());
  // Keys move the focus along the row.
  vcltest::Key(VK_RIGHT);
  Pump();
  mgr_->GetFocusedItem(focused.Put());
  EXPECT_EQ(focused.Get(), c.Get());
  EXPECT_EQ(states(), (std::vector<Integer>{0, 0, 4}));
  vcltest::Key(VK_HOME);
  Pump();
  mgr_->GetFocusedItem(focused.Put());
  EXPECT_EQ(focused.Get(), a_.Get());
}

TEST_F(TimelineGestureTest, ArrowKeysWalkThePhotoSlotsAcrossStyles) {
  mgr_->SetViewMode(0);
  Info(a_.Get()).As<INVVideoItemInfo>()->SetSubItemCount(2);
  Info(b_.Get()).As<INVVideoItemInfo>()->SetSubItemCount(2);
  auto slotOf = [&](INVControlItem* style, int index) {
    TComPtr<INVItemList> slots;
    Info(style).As<INVVideoItemInfo>()->GetSubItems(slots.Put());
    TComPtr<INVControlItem> slot;
    slots->GetItem(index, slot.Put());
    return slot;
  };
  vcltest::Click(110, 40);  // the second slot of the first style
  Pump();
  vcltest::Key(VK_RIGHT);
  Pump();
  TComPtr<INVControlItem> focused;
  mgr_->GetFocusedItem(focused.Put());
  EXPECT_EQ(focused.Get(), slotOf(b_.Get(), 0).Get());
  vcltest::Key(VK_END);
  Pump();
  mgr_->GetFocusedItem(focused.Put());
  EXPECT_EQ(focused.Get(), slotOf(b_.Get(), 1).Get());
  vcltest::Key(VK_LEFT);
  Pump();
  mgr_->GetFocusedItem(focused.Put());
  EXPECT_EQ(focused.Get(), slotOf(b_.Get(), 0).Get());
  Integer state = 0;
  slotOf(a_.Get(), 1)->GetState(&state);
  EXPECT_EQ(state, 0);
}

TEST_F(TimelineGestureTest, PaintsSelectedFocusedHotAndCutStates) {
  TComPtr<INVControlItem> c = AddItem(kMainRow, 43, 5 * kSecond, kSecond);
  b_->Select();
  mgr_->SetFocusedItem(c.Get());
  a_->SetCutMark(-1);
  HotKindAt(150, 70);  // a is hot
  Paint();
  std::vector<Integer> states;
  for (const TDraw& d : Parts(TNVSkinPart::MainItem)) states.push_back(d.State);
  EXPECT_EQ(states, (std::vector<Integer>{1, 2, 3}));
  EXPECT_EQ(Rects(TNVSkinPart::CutMark), (std::vector<RECT>{{120, 26, 200, 86}}));
}

// A move of the mouse repaints what shows a hot state: after each move the
// window is what a repaint of the whole view shows (no box left looking
// hot, none hot left unshown, nothing else disturbed).
TEST_F(TimelineGestureTest, MovesOverTheViewLeaveItAsAWholeRepaintDoes) {
  sink_->shadeStates = true;
  const std::pair<TNVSkinPart, COLORREF> fills[] = {
      {TNVSkinPart::Background, RGB(0, 200, 200)}, {TNVSkinPart::HeaderColumn, RGB(0, 20, 40)},
      {TNVSkinPart::RowHeader, RGB(0, 90, 30)},    {TNVSkinPart::RowBackground, RGB(0, 160, 90)},
      {TNVSkinPart::MainItem, RGB(0, 50, 250)},    {TNVSkinPart::AudioClip, RGB(0, 250, 50)},
      {TNVSkinPart::Transition, RGB(0, 120, 120)}, {TNVSkinPart::Motion, RGB(0, 70, 170)},
      {TNVSkinPart::TrimHandle, RGB(0, 10, 10)},   {TNVSkinPart::PlayHeadHandle, RGB(0, 30, 220)}};
  for (const auto& [part, colour] : fills) sink_->fills[static_cast<Integer>(part)] = colour;
  Paint();
  auto window = [&] {
    std::vector<DWORD> pixels;
    for (int y = 0; y < 260; ++y)
      for (int x = 0; x < 800; ++x) pixels.push_back(vcltest::Pixel(parent_, x, y));
    return pixels;
  };
  struct TStep {
    int X, Y;
    Integer Kind;  // hot after the move
  };
  // Onto and off the edge grips within one item too (a main item's right
  // edge, a clip's left and right edges).
  const TStep path[] = {{160, 60, 43},  {250, 60, 43},  {318, 60, 43},  {300, 60, 43},  {317, 60, 43},
                        {210, 35, 45},  {190, 35, 46},  {200, 100, 47}, {161, 100, 47}, {180, 100, 47},
                        {238, 100, 47}, {162, 100, 47}, {50, 100, 21},  {50, 50, 20},   {600, 100, 21},
                        {120, 20, 4},   {300, 10, 7},   {160, 60, 43},  {400, 150, 22}};
  for (const TStep& step : path) {
    SCOPED_TRACE(testing::Message() << "at " << step.X << "," << step.Y);
    MoveTo(step.X, step.Y);
    TComPtr<INVControlItem> hot;
    mgr_->GetHotItem(hot.Put());
    ASSERT_EQ(KindOf(hot.Get()), step.Kind);
    const std::vector<DWORD> moved = window();
    Paint();
    const std::vector<DWORD> whole = window();
    int differences = 0;
    for (size_t i = 0; i < whole.size(); ++i)
      if (moved[i] != whole[i] && ++differences <= 3)
        ADD_FAILURE() << "pixel (" << i % 800 << ", " << i / 800 << "): " << std::hex << moved[i] << " after the move, "
                      << whole[i] << " repainted";
  }
}

// ---- Drops, scrolling, zoom ----------------------------------------------------------------------------

TEST_F(TimelineGestureTest, DropFeedbackShowsOnTheTargetAndGoesAgain) {
  ASSERT_EQ(mgr_->DragOver(kAudioRow, 600, 100, 0), S_OK);
  Paint();
  std::vector<Integer> bands;
  for (const TDraw& d : Parts(TNVSkinPart::RowBackground)) bands.push_back(d.State);
  EXPECT_EQ(std::count(bands.begin(), bands.end(), 1), 1);
  EXPECT_EQ(Rects(TNVSkinPart::DropMark), (std::vector<RECT>{{599, 88, 602, 114}}));
  // On an item: its frame.
  mgr_->DragOver(43, 260, 70, 2);
  Paint();
  ASSERT_EQ(Parts(TNVSkinPart::DropMark).size(), 1u);
  EXPECT_EQ(Parts(TNVSkinPart::DropMark)[0].State, 1);
  EXPECT_EQ(Parts(TNVSkinPart::DropMark)[0].Rect, (RECT{200, 26, 320, 86}));
  // A kind that is not the one under the point shows nothing.
  mgr_->DragOver(23, 260, 70, 2);
  Paint();
  EXPECT_TRUE(Parts(TNVSkinPart::DropMark).empty());
  mgr_->DragOver(43, 260, 70, 2);
  mgr_->DragOver(-1, 260, 70, 1);
  Paint();
  EXPECT_TRUE(Parts(TNVSkinPart::DropMark).empty());
  mgr_->DragOver(43, 260, 70, 2);
  mgr_->DragDrop(43, 260, 70);
  Paint();
  EXPECT_TRUE(Parts(TNVSkinPart::DropMark).empty());
}

TEST_F(TimelineGestureTest, WheelAndScrollBarScroll) {
  AddItem(kMainRow, 43, 5 * kSecond, 60 * kSecond);
  Paint();
  const RECT before = Rects(TNVSkinPart::MainItem)[0];
  vcltest::Click(400, 150);  // the wheel goes to the focused window
  vcltest::MouseMove(400, 60);
  vcltest::Wheel(-120);
  Pump();
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::MainItem)[0].left, before.left - 48);
  vcltest::Click(790, 252);  // the right button
  Pump();
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::MainItem)[0].left, before.left - 80);
  vcltest::Wheel(1200);  // back to the start, not beyond
  Pump();
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::MainItem)[0].left, before.left);
  // The thumb dragged to the track's end shows the content's end.
  RECT thumb{};
  for (const TDraw& d : sink_->draws)
    if (d.What == TDraw::Scroll && d.Id == static_cast<Integer>(TNVScrollPart::Thumb)) thumb = d.Rect;
  ASSERT_GT(thumb.right, thumb.left);
  Drag((thumb.left + thumb.right) / 2, 252, {500, 799}, 252);
  Paint();
  const RECT last = Rects(TNVSkinPart::MainItem).back();
  EXPECT_EQ(last.right, 800 - 8 - 64);  // the margin after the last item
}

TEST_F(TimelineTest, ZoomHasNineStepsStartingInTheMiddle) {
  std::int16_t can = 0;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mgr_->ZoomIn(), S_OK);
  EXPECT_EQ(mgr_->ZoomIn(), S_FALSE);
  mgr_->CanZoomIn(&can);
  EXPECT_EQ(can, 0);
  mgr_->CanZoomOut(&can);
  EXPECT_NE(can, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(mgr_->ZoomOut(), S_OK);
  EXPECT_EQ(mgr_->ZoomOut(), S_FALSE);
  mgr_->CanZoomOut(&can);
  EXPECT_EQ(can, 0);
}

TEST_F(TimelineTest, AZoomStepKeepsTheTimeAtTheMiddleInPlace) {
  CreateTrackRows();
  mgr_->SetViewMode(3);
  for (int i = 0; i < 60; ++i) AddItem(kMainRow, 43, i * kSecond, kSecond);
  vcltest::Click(400, 150);
  vcltest::Wheel(-1200);  // 480 px on: 20.4 s at the middle of the 688 px of rows
  Pump();
  ASSERT_EQ(mgr_->ZoomIn(), S_OK);
  Paint();
  // At 80 px a second the item of 20-21 s lies 32 px left of the middle (456).
  const std::vector<RECT> rects = Rects(TNVSkinPart::MainItem);
  EXPECT_NE(std::find_if(rects.begin(), rects.end(),
                         [](const RECT& r) { return r.left == 424 && r.right == 504; }),
            rects.end());
}

TEST_F(TimelineGestureTest, DragsNearAnEdgeScrollOnTheClock) {
  AddItem(kMainRow, 43, 5 * kSecond, 60 * kSecond);
  Press(120, 20);
  MoveTo(790, 20);  // inside the right edge zone
  for (int i = 0; i < 5; ++i) {
    clock_.Advance(40);
    Pump();
  }
  const auto seeks = EventsOf(WM_TIMELINE_SEEK);
  ASSERT_EQ(seeks.size(), 6u);  // the move and one per tick
  for (size_t i = 1; i < seeks.size(); ++i) EXPECT_GT(seeks[i].Seek, seeks[i - 1].Seek);
  EXPECT_EQ(seeks.front().Seek, static_cast<Int64>(790 - 120) * kQuarter / 10);
  // Back out of the zone: the scrolling stops; each tick scrolled 22 px
  // (8 and the 14 px the pointer is into the 24 px zone).
  MoveTo(400, 20);
  const size_t count = EventsOf(WM_TIMELINE_SEEK).size();
  clock_.Advance(400);
  Pump();
  EXPECT_EQ(EventsOf(WM_TIMELINE_SEEK).size(), count);
  Release();
  EXPECT_EQ(EventsOf(WM_TIMELINE_SEEK).back().Seek, static_cast<Int64>(400 - 120 + 5 * 22) * kQuarter / 10);
}

TEST_F(TimelineGestureTest, AResourceDraggedNearAnEdgeScrollsTheView) {
  AddItem(kMainRow, 43, 5 * kSecond, 60 * kSecond);
  Paint();
  const int left = Rects(TNVSkinPart::MainItem)[0].left;
  mgr_->DragOver(kSubtitleRow, 790, 150, 2);
  clock_.Advance(40);
  Pump();
  clock_.Advance(40);
  Pump();
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::MainItem)[0].left, left - 2 * 22);
  // Once the drag leaves, the view stays where it is.
  mgr_->DragOver(-1, 790, 150, 1);
  clock_.Advance(400);
  Pump();
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::MainItem)[0].left, left - 2 * 22);
}

TEST_F(TimelineGestureTest, AnEdgeDragGoesOnWhileTheViewScrolls) {
  Limits(b_.Get(), 0, kNoBound, 0, -1);
  AddItem(kMainRow, 43, 5 * kSecond, 60 * kSecond);
  Press(318, 60);  // b's right edge
  MoveTo(795, 60);
  const Int64 afterMove = Length(b_.Get());
  clock_.Advance(40);
  Pump();
  clock_.Advance(40);
  Pump();
  Release();
  EXPECT_GT(Length(b_.Get()), afterMove);
  const auto changed = EventsOf(WM_TIMELINE_CHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].Record.ChangeValue, Length(b_.Get()) - 3 * kSecond);
}

TEST_F(TimelineGestureTest, ThePlayHeadIsFollowedOnlyDuringPlayback) {
  AddItem(kMainRow, 43, 5 * kSecond, 60 * kSecond);
  mgr_->StartPlayback();
  mgr_->SetCursorTime(30 * kSecond);
  Paint();
  ASSERT_EQ(Rects(TNVSkinPart::PlayHeadLine).size(), 1u);
  const RECT line = Rects(TNVSkinPart::PlayHeadLine)[0];
  EXPECT_GE(line.left, 112);
  EXPECT_LT(line.left, 800);
  mgr_->StopPlayback();
  mgr_->SetCursorTime(60 * kSecond);
  Paint();
  EXPECT_TRUE(Rects(TNVSkinPart::PlayHeadLine).empty());
  // ScrollToCursor brings it into view on request.
  mgr_->ScrollToCursor();
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::PlayHeadLine).size(), 1u);
}

TEST_F(TimelineTest, TheStoryboardFollowsPlaybackCellByCell) {
  CreateTrackRows();
  for (int i = 0; i < 40; ++i) AddItem(kMainRow, 43, i * 2 * kSecond, 2 * kSecond);
  mgr_->StartPlayback();
  mgr_->SetCursorTime(31 * kSecond);  // in item 15
  Paint();
  // The view scrolled so that cell 15 starts at the left margin; the cells
  // before it are out of view.
  const std::vector<RECT> cells = Rects(TNVSkinPart::MainItem);
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells.front().left, 8);
  // The next cell is in view already: the view stays.
  mgr_->SetCursorTime(32 * kSecond + kSecond / 2);
  Paint();
  EXPECT_EQ(Rects(TNVSkinPart::MainItem).front().left, 8);
  mgr_->StopPlayback();
}

}  // namespace
}  // namespace tltest
