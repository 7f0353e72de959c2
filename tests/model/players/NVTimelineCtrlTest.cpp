// The timeline host: the manager's access to the view's tracks, rows and
// items, the control's events from the view's notifications, the drawing
// sink, and the view painted in the default skin.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "model/players/NVTimelineCtrl.h"
#include "TestSupport.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "gdiplus/GdiPlus.h"

namespace {

using controlstest::BinFolder;
using controlstest::Near;

// Item times count units of 100 ns, so one second is 10,000,000 of them.
constexpr Int64 kSecond = 10000000;

// A picture file of one colour (0xRRGGBB).
bool SolidPicture(const UnicodeString& path, int width, int height, std::uint32_t rgb) {
  // Alpha is forced to 0xFF, so callers pass a plain 0xRRGGBB. The bitmap uses this buffer without
  // copying it, so the vector has to live until GdipDisposeImage; the row stride is four bytes for
  // each pixel.
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF000000u | rgb);
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppARGB,
                                reinterpret_cast<BYTE*>(pixels.data()), &bitmap) != Ok)
    return false;
  const GpStatus st = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidPNG, nullptr);
  GdipDisposeImage(bitmap);
  return st == Ok;
}

// Null gives 0, which is how the GetItemsOfKind table writes a missing track.
Integer KindOf(INVControlItem* item) {
  Integer kind = 0;
  if (item) item->GetKind(&kind);
  return kind;
}

// A null item or a failed GetState reads as not selected, so a false from here does not show that
// the item exists.
bool Selected(INVControlItem* item) {
  Integer state = 0;
  return item && SUCCEEDED(item->GetState(&state)) && state == 4;
}

// AddRef returns the count with the temporary reference included, so an object with one holder
// reads as 2. Only the comparison of two readings means something, not the number itself.
ULONG References(IUnknown* object) {
  const ULONG count = object->AddRef();
  object->Release();
  return count;
}

class TimelineCtrlTest : public controlstest::ControlsTest {
protected:
  // The language is fixed because texts are compared literally: the sink test expects NVTL_Intro
  // to come back as "Intro".
  void SetUp() override {
    ControlsTest::SetUp();
    LoadLanguages(BinFolder() + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
  }

  // A form with the control at (10, 10) of 760 x 260, shown.
  TNVTimelineCtrl* MakeCtrl(Integer mode = 3, const UnicodeString& skin = u"TimelineBoardSkin") {
    form = MakeForm(0, 0, 780, 280);
    // The form is the control's owner, so the tests do not delete it. Skins and view mode are set
    // before the form is shown, and the pump lets the messages from showing it run before the
    // caller touches the view.
    auto* ctrl = new TNVTimelineCtrl(form);
    ctrl->SetParent(form);
    ctrl->SetBounds(10, 10, 760, 260);
    ctrl->SetSkinName(skin);
    ctrl->SetSecondSkinName(u"CommonScrollBar");
    ctrl->TimeLineMgr()->SetViewMode(mode);
    form->Show();
    Pump();
    return ctrl;
  }
  TNVTimeLineMgr* Mgr(TNVTimelineCtrl* ctrl) { return ctrl->TimeLineMgr(); }

  // An item of the kind added to the list, at start with length (seconds).
  TComPtr<INVControlItem> Add(TNVTimeLineMgr* mgr, INVItemList* row, TTimelineItemKind kind, double start,
                              double length) {
    // CreateItem only makes the item for the row; row->Add is what puts it there. The checks are
    // EXPECT because ASSERT needs a function returning void, hence the separate return for a null
    // item. Seconds are scaled before the cast, so fractions survive: 0.5 becomes 5,000,000.
    TComPtr<INVControlItem> item = mgr->CreateItem(kind, row);
    EXPECT_TRUE(item);
    if (!item) return item;
    EXPECT_EQ(row->Add(item.Get()), S_OK);
    TNVTimeLineMgr::SetItemStart(item.Get(), static_cast<Int64>(start * kSecond));
    TNVTimeLineMgr::SetItemLength(item.Get(), static_cast<Int64>(length * kSecond));
    return item;
  }

  // Invalidating only queues the paint. The pump lets it happen, so that pixels and hot items read
  // afterwards belong to the new state.
  void Repaint(TNVTimelineCtrl* ctrl) {
    ctrl->TimeLineMgr()->Invalidate();
    Pump();
  }

  TForm* form = nullptr;
};

// ---- Tracks and rows -----------------------------------------------------------------------------
TEST_F(TimelineCtrlTest, RowsPerLaneOnceTheWindowIsAdopted) {
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  ASSERT_TRUE(mgr->HasComponent());
  ASSERT_TRUE(ctrl->HandleAllocated());
  // Adoption means one window, not two: the view's own window is the control's handle, and looking
  // that handle up leads back to the control.
  EXPECT_EQ(mgr->ViewWindow(), ctrl->Handle());
  EXPECT_EQ(FindControl(ctrl->Handle()), ctrl);
  const struct {
    TTimelineItemKind track;
    Integer rows;
  } lanes[] = {{tikMainTrack, 1},   {tikAudioTrack, 2},    {tikSubtitleTrack, 1},   {tikEffectTrack, 1},
               {tikClipArtTrack, 1}, {tikPresetAudioTrack, 1}, {tikSpareTrack, 0}};
  for (const auto& lane : lanes) {
    TComPtr<INVTrackItem> track = mgr->GetTrack(lane.track);
    ASSERT_TRUE(track) << lane.track;
    TComPtr<INVItemList> rows;
    ASSERT_EQ(track->GetRows(rows.Put()), S_OK);
    // Starts at -1 so that a GetCount that wrote nothing could not pass for the spare track, which
    // exists but has 0 rows.
    Integer count = -1;
    rows->GetCount(&count);
    EXPECT_EQ(count, lane.rows) << lane.track;
  }
  EXPECT_TRUE(mgr->GetMainRow(0));
  EXPECT_FALSE(mgr->GetMainRow(1));
  EXPECT_TRUE(mgr->GetAudioRow(1));
  EXPECT_TRUE(mgr->IsLastAudioRowIndex(1));
  EXPECT_FALSE(mgr->IsLastAudioRowIndex(0));
  EXPECT_TRUE(mgr->IsLastAudioRow(mgr->GetAudioRow(1).Get()));
  EXPECT_FALSE(mgr->IsLastAudioRow(mgr->GetAudioRow(0).Get()));
  // Given a row instead of an item, the function answers with the row's place in its track: the
  // second audio row gives 1.
  EXPECT_EQ(TNVTimeLineMgr::GetRowIndexOfItem(mgr->GetAudioRow(1).Get()), 1);

  // A window made again (the control moved to another form) finds the rows
  // and their items as they were.
  Add(mgr, mgr->GetAudioRow(0).Get(), tikAudioClip, 0, 2);
  TForm* other = MakeForm(50, 50, 500, 300);
  ctrl->SetParent(other);
  other->Show();
  Pump();
  ASSERT_TRUE(ctrl->HandleAllocated());
  EXPECT_EQ(mgr->ViewWindow(), ctrl->Handle());
  // The rows are fetched again through the manager, not through pointers taken before the move.
  // Both audio rows and the one clip added above must still be there.
  TComPtr<INVItemList> audioRows;
  mgr->GetAudioTrack()->GetRows(audioRows.Put());
  Integer rows = 0, clips = 0;
  audioRows->GetCount(&rows);
  mgr->GetAudioRow(0)->GetCount(&clips);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(clips, 1);
}

TEST_F(TimelineCtrlTest, GetItemsOfKindGivesTheTrackOfTheLane) {
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  // Each track kind from 13 to 19 answers for itself and for the kinds of its lane: 20, 43, 44 and
  // 45 lead to track 13, 21 and 47 to track 14. Kinds such as 46 and 48 lie between those numbers
  // yet belong to no lane, so a range test on the kind would be wrong.
  const struct {
    TTimelineItemKind kind, track;  // track 0: nil
  } cases[] = {{13, 13}, {20, 13}, {43, 13}, {44, 13}, {45, 13}, {14, 14}, {21, 14}, {47, 14}, {15, 15}, {22, 15},
               {49, 15}, {16, 16}, {23, 16}, {50, 16}, {17, 17}, {24, 17}, {51, 17}, {18, 18}, {25, 18}, {52, 18},
               {19, 19}, {26, 19}, {53, 19}, {46, 0},  {48, 0},  {54, 0},  {61, 0},  {57, 0},  {7, 0},   {0, 0}};
  for (const auto& c : cases) {
    TComPtr<INVTrackItem> track = mgr->GetItemsOfKind(c.kind);
    EXPECT_EQ(KindOf(track.Get()), c.track) << "kind " << c.kind;
  }
}

TEST_F(TimelineCtrlTest, ItemsAndTheirListsIndexesAndTimes) {
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  TComPtr<INVItemList> music = mgr->GetAudioRow(0);
  TComPtr<INVControlItem> first = Add(mgr, music.Get(), tikAudioClip, 0, 10);
  TComPtr<INVControlItem> second = Add(mgr, music.Get(), tikAudioClip, 12, 3);
  EXPECT_EQ(TNVTimeLineMgr::GetItemList(second.Get()).Get(), music.Get());
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(second.Get()), 1);
  // For an item the answer is its place in its own list: this clip is the second one in audio row
  // 0 and gives 1, not the 0 of the row.
  EXPECT_EQ(TNVTimeLineMgr::GetRowIndexOfItem(second.Get()), 1);
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(second.Get()), 12 * kSecond);
  EXPECT_EQ(TNVTimeLineMgr::GetItemLength(second.Get()), 3 * kSecond);
  // An audio clip has the general info but no video info, so code that handles mixed kinds has to
  // expect null from GetVideoItemInfo.
  EXPECT_TRUE(TNVTimeLineMgr::GetItemInfo(second.Get()));
  EXPECT_FALSE(TNVTimeLineMgr::GetVideoItemInfo(second.Get()));
  // Missing objects give nothing.
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(nullptr), -1);
  // Indexes fall back to -1 and times to 0. As 0 is also a proper start, a caller cannot tell a
  // missing item from one at the beginning by its time.
  EXPECT_EQ(TNVTimeLineMgr::GetRowIndexOfItem(nullptr), -1);
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(nullptr), 0);
  EXPECT_EQ(TNVTimeLineMgr::GetItemMaxLength(nullptr), 0);
  EXPECT_FALSE(TNVTimeLineMgr::GetItemList(nullptr));
  // A new item is not in its row yet.
  TComPtr<INVControlItem> loose = mgr->CreateAudioItem(music.Get());
  // The row passed to CreateAudioItem does not take the item in; until Add is called the item has
  // no index.
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(loose.Get()), -1);
}

TEST_F(TimelineCtrlTest, ModeZoomStepsAndPlayHead) {
  TNVTimelineCtrl* ctrl = MakeCtrl(3);
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  EXPECT_EQ(mgr->GetViewMode(), 3);
  // Nine steps, starting in the middle: four in, four out.
  int in = 0;
  // The limit of 20 ends the loop if CanZoomIn never turns false; the count check below then fails
  // instead of the test hanging.
  while (mgr->CanZoomIn() && in < 20) {
    mgr->ZoomIn();
    ++in;
  }
  EXPECT_EQ(in, 4);
  EXPECT_TRUE(mgr->CanZoomOut());
  int out = 0;
  while (mgr->CanZoomOut() && out < 20) {
    mgr->ZoomOut();
    ++out;
  }
  // From the innermost of nine steps there are eight moves to the outermost: four back to the
  // middle and four beyond it.
  EXPECT_EQ(out, 8);
  mgr->SetCursorTime(7 * kSecond);
  EXPECT_EQ(mgr->GetCursorTime(), 7 * kSecond);
  mgr->SetViewMode(1);
  EXPECT_EQ(mgr->GetViewMode(), 1);
  // Range selection is the page's flag, kept here.
  EXPECT_FALSE(mgr->IsRangeSelecting());
  mgr->BeginRangeSelect();
  EXPECT_TRUE(mgr->IsRangeSelecting());
  mgr->EndRangeSelect();
  EXPECT_FALSE(mgr->IsRangeSelecting());
  // Once range selection has ended no anchor is left over, and -1 stands for none.
  EXPECT_EQ(mgr->RangeAnchorIndex, -1);
}

// ---- GetItemIndexAtTime --------------------------------------------------------------------------
// A list of real items whose entries from `broken` on cannot be fetched.
class TBrokenList : public TComObject<TBrokenList, INVItemList> {
public:
  // The first index that fails is broken; a value equal to the number of items leaves them all
  // readable. The list keeps its own references, so the same items can serve several lists.
  TBrokenList(std::vector<TComPtr<INVControlItem>> items, Integer broken, bool countFails = false)
      : items_(std::move(items)), broken_(broken), countFails_(countFails) {}
  // The count is written even when the call fails. A caller that looked only at the number and not
  // at the result would carry on with a believable 3.
  HRESULT GetCount(Integer* count) noexcept override {
    *count = static_cast<Integer>(items_.size());
    return countFails_ ? E_FAIL : S_OK;
  }
  HRESULT GetItem(Integer index, INVControlItem** item) noexcept override {
    *item = nullptr;
    // Indexes from broken_ on fail although the count includes them, which is the case under test.
    // The out pointer is already null by then, and on success the caller receives a reference it
    // has to release.
    if (index >= broken_ || index < 0 || index >= static_cast<Integer>(items_.size())) return E_FAIL;
    *item = items_[static_cast<size_t>(index)].Get();
    (*item)->AddRef();
    return S_OK;
  }
  // The remaining methods are there because the interface demands them. Those that would change
  // the list refuse, and the selection methods report that nothing is selected.
  HRESULT Add(INVControlItem*) noexcept override { return E_NOTIMPL; }
  HRESULT Delete(Integer) noexcept override { return E_NOTIMPL; }
  HRESULT Insert(INVControlItem*, Integer) noexcept override { return E_NOTIMPL; }
  HRESULT Clear() noexcept override { return E_NOTIMPL; }
  HRESULT Move(Integer, Integer) noexcept override { return E_NOTIMPL; }
  HRESULT IndexOf(INVControlItem*, Integer* index) noexcept override {
    *index = -1;
    return S_OK;
  }
  Integer HasSelected() noexcept override { return 0; }
  HRESULT CurrentSelected(INVControlItem** item) noexcept override {
    *item = nullptr;
    return S_OK;
  }
  HRESULT NextSelected() noexcept override { return S_OK; }
  HRESULT FirstSelected() noexcept override { return S_OK; }
  HRESULT SelectAll() noexcept override { return S_OK; }
  HRESULT ClearSelection() noexcept override { return S_OK; }

private:
  std::vector<TComPtr<INVControlItem>> items_;
  Integer broken_;
  bool countFails_;
};

TEST_F(TimelineCtrlTest, GetItemIndexAtTimeTable) {
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  TComPtr<INVItemList> row = mgr->GetAudioRow(0);
  // [0, 10), [10, 25), a gap, [30, 40).
  std::vector<TComPtr<INVControlItem>> items{Add(mgr, row.Get(), tikAudioClip, 0, 10),
                                             Add(mgr, row.Get(), tikAudioClip, 10, 15),
                                             Add(mgr, row.Get(), tikAudioClip, 30, 10)};
  // The results fit one rule: the first entry whose end lies after the time, whatever its start.
  // So -5 gives 0, 25 is already past [10, 25) and gives 2 across the gap, and 40, the end of the
  // last entry, gives -1.
  const struct {
    double seconds;
    Integer index;
  } cases[] = {{-5, 0}, {0, 0}, {9.9, 0}, {10, 1}, {24, 1}, {25, 2}, {29, 2}, {39.9, 2}, {40, -1}, {100, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(TNVTimeLineMgr::GetItemIndexAtTime(row.Get(), static_cast<Int64>(c.seconds * kSecond)), c.index)
        << c.seconds;
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndexAtTime(mgr->GetSubtitleRow(0).Get(), 0), -1);  // empty
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndexAtTime(nullptr, 0), -1);
  // An entry that cannot be fetched ends the walk with the one before it.
  const struct {
    Integer broken;
    double seconds;
    Integer index;
  } broken[] = {{1, 15, 0}, {0, 5, -1}, {2, 35, 1}, {2, 5, 0}};
  // With broken 1 and 15 s the entry that holds the time cannot be read, so the result is 0, the
  // last one that could. With broken 0 there is none before it, hence -1. With broken 2 and 5 s
  // the answer is found before the walk gets that far.
  for (const auto& b : broken) {
    TComPtr<INVItemList> list(new TBrokenList(items, b.broken));
    EXPECT_EQ(TNVTimeLineMgr::GetItemIndexAtTime(list.Get(), static_cast<Int64>(b.seconds * kSecond)), b.index)
        << b.broken << " " << b.seconds;
  }
  // With broken at 3 all three entries can be read, and time 0 lies in the first, so the -1 can
  // come only from the failed count.
  TComPtr<INVItemList> noCount(new TBrokenList(items, 3, true));
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndexAtTime(noCount.Get(), 0), -1);
}

// ---- Selections ----------------------------------------------------------------------------------
TEST_F(TimelineCtrlTest, SelectItemRangeInEitherOrder) {
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  TComPtr<INVItemList> row = mgr->GetMainRow(0);
  std::vector<TComPtr<INVControlItem>> items;
  for (int i = 0; i < 6; ++i) items.push_back(Add(mgr, row.Get(), tikMainItem, i * 4, 4));
  // Reads all six items, not just those in the range, so that a leftover selection outside it
  // shows up as well.
  auto selection = [&] {
    std::vector<bool> s;
    for (const auto& item : items) s.push_back(Selected(item.Get()));
    return s;
  };
  const std::vector<bool> middle{false, true, true, true, true, false};
  ASSERT_TRUE(mgr->SelectItemRange(row.Get(), 4, 1));
  EXPECT_EQ(selection(), middle);
  // Item 0 lies outside the next range and has to be cleared by it: SelectItemRange replaces the
  // earlier selection and does not add to it.
  items[0]->Select();
  ASSERT_TRUE(mgr->SelectItemRange(row.Get(), 1, 4));
  EXPECT_EQ(selection(), middle);
  // Beyond the end: false, with the entries before it selected.
  EXPECT_FALSE(mgr->SelectItemRange(row.Get(), 9, 3));
  // The ends 9 and 3 are put in order, so 3, 4 and 5 are selected before index 6 turns out not to
  // exist. The false result does not undo them, and the old selection is gone too.
  EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, true, true, true}));
  EXPECT_FALSE(mgr->SelectItemRange(nullptr, 0, 1));
}

TEST_F(TimelineCtrlTest, SelectSubItemRangeWithinAndAcrossStyles) {
  TNVTimelineCtrl* ctrl = MakeCtrl(0, u"StaStoryBoardSkin");
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  TComPtr<INVItemList> row = mgr->GetMainRow(0);
  std::vector<TComPtr<INVControlItem>> styles;
  std::vector<std::vector<TComPtr<INVControlItem>>> slots;
  for (int s = 0; s < 6; ++s) {
    styles.push_back(Add(mgr, row.Get(), tikMainItem, s * 8, 8));
    TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(styles.back().Get());
    ASSERT_TRUE(info);
    // The slots come into being with the count, so it is set before the list of slots is fetched
    // and its entries are kept for the checks.
    ASSERT_EQ(info->SetSubItemCount(4), S_OK);
    TComPtr<INVItemList> list;
    ASSERT_EQ(info->GetSubItems(list.Put()), S_OK);
    slots.emplace_back();
    for (int p = 0; p < 4; ++p) {
      TComPtr<INVControlItem> slot;
      list->GetItem(p, slot.Put());
      slots.back().push_back(slot);
    }
  }
  auto selection = [&] {
    std::vector<std::vector<bool>> s;
    for (const auto& style : slots) {
      s.emplace_back();
      for (const auto& slot : style) s.back().push_back(Selected(slot.Get()));
    }
    return s;
  };
  const std::vector<bool> none(4, false), all(4, true);
  // Styles 2 to 4: the tail of 2 from its slot, all of 3, the head of 4.
  std::vector<std::vector<bool>> expected{none, none, {false, true, true, true}, all, {true, true, true, false}, none};
  // The arguments are two pairs of style and slot: from slot 1 of style 2 to slot 2 of style 4,
  // both ends included. The call after it names the same ends in reverse and must give the same
  // picture.
  ASSERT_TRUE(mgr->SelectSubItemRange(row.Get(), 2, 1, 4, 2));
  EXPECT_EQ(selection(), expected);
  ASSERT_TRUE(mgr->SelectSubItemRange(row.Get(), 4, 2, 2, 1));
  EXPECT_EQ(selection(), expected);
  // Within one style: the slots between the two, either order.
  ASSERT_TRUE(mgr->SelectSubItemRange(row.Get(), 5, 3, 5, 1));
  // Only the entry for style 5 changes. Styles 2 to 4 keep the slots selected above, so a range
  // within one style leaves the other styles alone, unlike SelectItemRange, which clears what lies
  // outside its range.
  expected[5] = {false, true, true, true};
  EXPECT_EQ(selection(), expected);
  // Selecting slots does not select the style that holds them, not even style 3, where all four
  // slots are selected.
  for (const auto& style : styles) EXPECT_FALSE(Selected(style.Get()));
  // A photo slot's list is its style's slot list.
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(slots[3][2].Get()), 2);
  EXPECT_EQ(TNVTimeLineMgr::GetRowIndexOfItem(styles[3].Get()), 3);
  EXPECT_FALSE(mgr->SelectSubItemRange(nullptr, 0, 0, 1, 1));
}

TEST_F(TimelineCtrlTest, EnsureFocusedItemPrefersIntroThenFirstItemThenCredit) {
  TNVTimelineCtrl* ctrl = MakeCtrl(2, u"StoryBoardSkin");
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  INVTimelineMgr* view = mgr->Timeline();
  // An empty view: nothing to focus, nothing fails.
  mgr->EnsureFocusedItem();
  EXPECT_FALSE(mgr->GetFocusedItem());

  view->ShowCreditItem(-1);
  // With no main items and no intro, the credit item is the only candidate left.
  mgr->EnsureFocusedItem();
  TComPtr<INVControlItem> credit;
  view->GetCreditItem(credit.Put());
  EXPECT_EQ(mgr->GetFocusedItem().Get(), credit.Get());

  TComPtr<INVItemList> row = mgr->GetMainRow(0);
  TComPtr<INVControlItem> first = Add(mgr, row.Get(), tikMainItem, 0, 4);
  TComPtr<INVControlItem> second = Add(mgr, row.Get(), tikMainItem, 4, 4);
  // Gives the next call something to clear: it must move the focus to the first item and also drop
  // the selection from the second.
  second->Select();
  mgr->EnsureFocusedItem();
  EXPECT_EQ(mgr->GetFocusedItem().Get(), first.Get());
  EXPECT_FALSE(Selected(second.Get()));

  view->ShowIntroItem(-1);
  // The first item has the focus at this point, yet the intro takes it. An item that is already
  // focused is not kept when one earlier in the order is there.
  mgr->EnsureFocusedItem();
  TComPtr<INVControlItem> intro;
  view->GetIntroItem(intro.Put());
  ASSERT_TRUE(intro);
  EXPECT_EQ(mgr->GetFocusedItem().Get(), intro.Get());
}

// ---- Events --------------------------------------------------------------------------------------
struct TEventLog {
  std::vector<std::string> calls;
  // The lambdas hold the address of this log, so it must stay where it is while attached. Seek
  // events are stored with their time as text, which lets one comparison of the vector check order
  // and values together.
  void Attach(TNVTimelineCtrl* ctrl) {
    ctrl->OnAdded = [this](TObject*, INVControlItem*, INVItemList*) { calls.push_back("added"); };
    ctrl->OnNotify = [this](TObject*, Integer, IUnknown*) { calls.push_back("notify"); };
    ctrl->OnChanging = [this](TObject*, INVControlItem*, TEnHandlerType, Int64, Int64) {
      calls.push_back("changing");
    };
    ctrl->OnChanged = [this](TObject*, TComPtr<INVControlItem>&, TEnHandlerType, Int64, Int64) {
      calls.push_back("changed");
    };
    ctrl->OnMoved = [this](TObject*, TComPtr<INVControlItem>&, TComPtr<INVItemList>&) { calls.push_back("moved"); };
    ctrl->OnSeek = [this](TObject*, Int64 t) { calls.push_back("seek " + std::to_string(t)); };
    ctrl->OnBeginSeek = [this](TObject*, Int64 t) { calls.push_back("begin " + std::to_string(t)); };
    ctrl->OnEndSeek = [this](TObject*, Int64 t) { calls.push_back("end " + std::to_string(t)); };
  }
};

TEST_F(TimelineCtrlTest, NotificationsRaiseTheirEvents) {
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TEventLog log;
  log.Attach(ctrl);
  HWND wnd = ctrl->Handle();
  // The seek message carries the address of the 64-bit time, not its value. SendMessage returns
  // only after the message is handled, so a local variable will do. Begin and end are sent with a
  // null address and report 0.
  Int64 time = 42;
  SendMessage(wnd, WM_TIMELINE_SEEK, reinterpret_cast<WPARAM>(&time), 0);
  SendMessage(wnd, WM_TIMELINE_BEGINSEEK, 0, 0);
  SendMessage(wnd, WM_TIMELINE_ENDSEEK, 0, 0);
  SendMessage(wnd, WM_TIMELINE_NOTIFY, 3, 0);
  // A change message without a record: changing raises nothing, changed a
  // nil item and zeros.
  SendMessage(wnd, WM_TIMELINE_CHANGING, 0, 0);
  bool gotItem = true;
  TEnHandlerType type = -1;
  Int64 value = -1, before = -1;
  // Takes the place of the handler from Attach, so it has to log "changed" itself. The variables
  // start at true and -1, so the values checked below can only have come from the event.
  ctrl->OnChanged = [&](TObject*, TComPtr<INVControlItem>& item, TEnHandlerType t, Int64 v, Int64 b) {
    log.calls.push_back("changed");
    gotItem = static_cast<bool>(item);
    type = t;
    value = v;
    before = b;
  };
  SendMessage(wnd, WM_TIMELINE_CHANGED, 0, 0);
  // "changing" is absent although its message was sent before the last one: without a record that
  // event is not raised.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"seek 42", "begin 0", "end 0", "notify", "changed"}));
  EXPECT_FALSE(gotItem);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(before, 0);
  // Items added to a row arrive as added.
  log.calls.clear();
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  Add(mgr, mgr->GetAudioRow(0).Get(), tikAudioClip, 0, 1);
  // Add also sets the start and the length after inserting the item, and neither shows up here.
  // Times set from code raise no change events.
  EXPECT_EQ(log.calls, std::vector<std::string>{"added"});
}

TEST_F(TimelineCtrlTest, HandlersMayReleaseTheItemsTheyAreGiven) {
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  TComPtr<INVItemList> row = mgr->GetAudioRow(0);
  TComPtr<INVControlItem> item = Add(mgr, row.Get(), tikAudioClip, 0, 5);
  // The handlers below reset what they are given. If the control passed on the message's pointers
  // without references of its own, the item would end up two short, after changed and moved, and
  // the row one short.
  const ULONG itemRefs = References(item.Get()), rowRefs = References(row.Get());
  std::vector<TEnHandlerType> seen;
  // This event hands over a plain pointer, so there is nothing for the handler to release, whereas
  // the other two pass smart pointers by reference that it may empty.
  ctrl->OnChanging = [&](TObject*, INVControlItem* changing, TEnHandlerType t, Int64 v, Int64 b) {
    EXPECT_EQ(changing, item.Get());
    EXPECT_EQ(v, 7);
    EXPECT_EQ(b, 9);
    seen.push_back(t);
  };
  ctrl->OnChanged = [&](TObject*, TComPtr<INVControlItem>& changed, TEnHandlerType t, Int64, Int64) {
    EXPECT_EQ(changed.Get(), item.Get());
    seen.push_back(t);
    changed.Reset();  // as the page's handler does when it is done with it
  };
  ctrl->OnMoved = [&](TObject*, TComPtr<INVControlItem>& dst, TComPtr<INVItemList>& list) {
    EXPECT_EQ(dst.Get(), item.Get());
    EXPECT_EQ(list.Get(), row.Get());
    dst.Reset();
    list.Reset();
  };
  // The fields are the item, the change type, the new value and the one before. The changing
  // handler must see 7 and 9 in that order, and both change events type 5.
  TNVChangeRecord record{item.Get(), 5, 7, 9};
  SendMessage(ctrl->Handle(), WM_TIMELINE_CHANGING, reinterpret_cast<WPARAM>(&record), 0);
  SendMessage(ctrl->Handle(), WM_TIMELINE_CHANGED, reinterpret_cast<WPARAM>(&record), 0);
  SendMessage(ctrl->Handle(), WM_TIMELINE_MOVED, reinterpret_cast<WPARAM>(item.Get()),
              reinterpret_cast<LPARAM>(row.Get()));
  EXPECT_EQ(seen, (std::vector<TEnHandlerType>{5, 5}));
  EXPECT_EQ(References(item.Get()), itemRefs);
  EXPECT_EQ(References(row.Get()), rowRefs);
  EXPECT_EQ(KindOf(item.Get()), tikAudioClip);
}

// Real input through the adopted window: a click selects, dragging a clip's
// right edge reports changing, then changed, to the control's events.
TEST_F(TimelineCtrlTest, InputReachesTheViewThroughTheControl) {
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  TComPtr<INVItemList> music = mgr->GetAudioRow(0);
  TComPtr<INVControlItem> clip = Add(mgr, music.Get(), tikAudioClip, 1, 4);
  Repaint(ctrl);
  // Where the clip is: the points whose hot item it is.
  const TPoint origin = ctrl->ClientOrigin();
  // Asks the view itself what lies under the pointer, so the test needs no knowledge of the
  // layout. It moves the real pointer and pumps, since the hot item follows from the mouse
  // message.
  auto hotAt = [&](int x, int y) {
    vcltest::MouseMove(origin.X + x, origin.Y + y);
    Pump();
    return mgr->GetHotItem().Get() == clip.Get();
  };
  int left = -1, right = -1, row = -1;
  // A coarse search in steps of 8 by 6 pixels that stops at the first hit. The edges are then
  // widened pixel by pixel along that row, because the drag needs the exact right edge.
  for (int y = 4; y < 250 && row < 0; y += 6)
    for (int x = 0; x < 760 && row < 0; x += 8)
      if (hotAt(x, y)) {
        row = y;
        left = right = x;
      }
  while (row >= 0 && left > 0 && hotAt(left - 1, row)) --left;
  while (row >= 0 && right < 759 && hotAt(right + 1, row)) ++right;
  ASSERT_GE(row, 0) << "the clip is not under any point";
  vcltest::Click(origin.X + (left + right) / 2, origin.Y + row);
  Pump();
  EXPECT_TRUE(Selected(clip.Get()));

  std::vector<TEnHandlerType> changing, changed;
  ctrl->OnChanging = [&](TObject*, INVControlItem* item, TEnHandlerType t, Int64, Int64) {
    EXPECT_EQ(item, clip.Get());
    changing.push_back(t);
  };
  ctrl->OnChanged = [&](TObject*, TComPtr<INVControlItem>& item, TEnHandlerType t, Int64 value, Int64) {
    EXPECT_EQ(item.Get(), clip.Get());
    EXPECT_GT(value, 0);
    changed.push_back(t);
  };
  // One pixel inside the right edge, so the press takes hold of the edge and not the middle of the
  // clip. The pointer then goes 40 pixels to the right in steps of 10, which gives the view
  // several moves to report.
  vcltest::MouseMove(origin.X + right - 1, origin.Y + row);
  vcltest::LeftDown();
  for (int dx = 10; dx <= 40; dx += 10) vcltest::MouseMove(origin.X + right - 1 + dx, origin.Y + row);
  vcltest::LeftUp();
  Pump();
  ASSERT_FALSE(changing.empty());
  for (TEnHandlerType t : changing) EXPECT_EQ(t, static_cast<TEnHandlerType>(TNVChangeType::TrimRight));
  // However many changing events the moves produced, releasing the button gives exactly one
  // changed event.
  EXPECT_EQ(changed, std::vector<TEnHandlerType>{static_cast<TEnHandlerType>(TNVChangeType::TrimRight)});
  // The clip was 4 s long and its edge was pulled to the right, so the view must have stored a
  // greater length itself.
  EXPECT_GT(TNVTimeLineMgr::GetItemLength(clip.Get()), 4 * kSecond);

  // The arrows reach the view too (not the form's focus navigation).
  TComPtr<INVControlItem> next = Add(mgr, music.Get(), tikAudioClip, 12, 2);
  // The trimmed clip gets the focus in the view and the control the keyboard focus. Both are
  // needed for the arrow key to lead from this clip to the next one in the row.
  mgr->SetFocusedItem(clip.Get());
  ctrl->SetFocus();
  vcltest::Key(VK_RIGHT);
  Pump();
  EXPECT_EQ(mgr->GetFocusedItem().Get(), next.Get());
}

TEST_F(TimelineCtrlTest, ALanguageChangeThroughTheFormRaisesNoEvent) {
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TEventLog log;
  log.Attach(ctrl);
  // The log is attached before the broadcast, so a language message mistaken for one of the view's
  // notifications would leave an entry.
  ASSERT_TRUE(TranslateForm(form));
  // The broadcast's own number, sent straight to the control, too.
  SendMessage(ctrl->Handle(), WM_LANGUAGECHANGED, 1033, 0);
  Pump();
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(TimelineCtrlTest, WithoutTheComponentThereIsNoWindowAndNothingFails) {
  testsupport::TTempFolder empty;
  // An empty program folder leaves nothing to load the view from. This has to happen before
  // MakeCtrl, which creates the control.
  SetProgramFolderForTests(empty.WPath());
  // The destructor undoes the override on every way out of the test. Declared after the folder, it
  // runs first, so the path is no longer in use when the folder goes.
  struct TRestore {
    ~TRestore() { SetProgramFolderForTests(u""); }
  } restore;
  TNVTimelineCtrl* ctrl = MakeCtrl();
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  EXPECT_FALSE(mgr->HasComponent());
  EXPECT_FALSE(ctrl->HandleAllocated());
  EXPECT_FALSE(mgr->GetMainTrack());
  EXPECT_FALSE(mgr->GetMainRow(0));
  EXPECT_FALSE(mgr->CreateMainRow());
  EXPECT_FALSE(mgr->GetHotItem());
  EXPECT_EQ(mgr->GetCursorTime(), 0);
  EXPECT_FALSE(mgr->CanZoomIn());
  // These calls have no result to check; the test is that they return when there is no view behind
  // the manager.
  mgr->EnsureFocusedItem();
  mgr->CreateTrackRows();
  mgr->Invalidate();
  ctrl->SetBounds(0, 0, 300, 90);
  Pump();
}

// ---- The sink ------------------------------------------------------------------------------------
class TimelineSinkTest : public TimelineCtrlTest {
protected:
  void SetUp() override {
    TimelineCtrlTest::SetUp();
    ctrl = MakeCtrl();
    screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made from the screen's context and not from dc: a new memory context holds a monochrome
    // bitmap, and one compatible with it would have no colours. The white fill lets every
    // untouched pixel read as 0xFFFFFF.
    bitmap = CreateCompatibleBitmap(screen, 100, 80);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, 100, 80};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    // The old object goes back in first, because a bitmap still selected into a context cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    TimelineCtrlTest::TearDown();
  }
  // 0xRRGGBB of a pixel of the bitmap.
  DWORD At(int x, int y) {
    // A COLORREF keeps red in its lowest byte, while the colours in these tests are 0xRRGGBB. Pure
    // red is read as 0x0000FF and returned as 0xFF0000.
    const COLORREF c = GetPixel(dc, x, y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  // Both corners are included, and a pixel counts when it is within 24 of the colour.
  int Count(int x0, int y0, int x1, int y1, DWORD rgb) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += Near(At(x, y), rgb, 24) ? 1 : 0;
    return n;
  }
  TNVTimelineCtrl* ctrl = nullptr;
  HDC screen = nullptr, dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(TimelineSinkTest, PartEightIsADottedLineDownTheLeftAndAlongTheBottom) {
  EXPECT_EQ(ctrl->DrawPart(dc, 8, 0, RECT{10, 10, 60, 50}), S_OK);
  constexpr DWORD line = 0xB4B07D;
  // Dotted: about every other pixel of the left side and the bottom carries it.
  const int left = Count(9, 11, 11, 49, line), bottom = Count(11, 49, 59, 51, line);
  EXPECT_GE(left, 12);
  EXPECT_LE(left, 30);
  EXPECT_GE(bottom, 15);
  EXPECT_LE(bottom, 40);
  // Nothing inside or to the right.
  EXPECT_EQ(Count(14, 12, 58, 46, line), 0);
  EXPECT_EQ(Count(62, 5, 99, 79, line), 0);
  // Drawn without a visibility test.
  IntersectClipRect(dc, 90, 70, 100, 80);
  // The clip leaves only the corner from (90, 70), far from this rectangle, and the answer is
  // still S_OK. Ordinary parts return 1 in that situation.
  EXPECT_EQ(ctrl->DrawPart(dc, 8, 0, RECT{0, 0, 10, 10}), S_OK);
}

TEST_F(TimelineSinkTest, PartsFromTheSkinItemsMissingAndHidden) {
  // The play-head of the board skin: its red, stretched over the rectangle.
  EXPECT_EQ(ctrl->DrawPart(dc, static_cast<Integer>(TNVSkinPart::PlayHeadLine), 0, RECT{20, 0, 24, 80}), S_OK);
  // The rectangle covers columns 20 to 23, so x = 22 is inside the line and x = 26 has to stay
  // white.
  EXPECT_TRUE(Near(At(22, 40), 0xD9534F));
  EXPECT_TRUE(Near(At(26, 40), 0xFFFFFF));
  EXPECT_EQ(ctrl->DrawScrollPart(dc, static_cast<Integer>(TNVScrollPart::LeftButton), 0, RECT{0, 0, 16, 16}), S_OK);
  // The thumb is drawn at its own size in the middle of a longer rectangle,
  // and left out of one it does not fit.
  EXPECT_EQ(ctrl->DrawScrollPart(dc, static_cast<Integer>(TNVScrollPart::Thumb), 0, RECT{30, 60, 90, 76}), S_OK);
  // (60, 68) is the centre of the rectangle from 30 to 90 and 60 to 76. (34, 68) lies inside it
  // near the left end, where a stretched thumb would show.
  EXPECT_TRUE(Near(At(60, 68), 0xA3AEBD)) << std::hex << At(60, 68);
  EXPECT_TRUE(Near(At(34, 68), 0xFFFFFF)) << std::hex << At(34, 68);
  ctrl->DrawScrollPart(dc, static_cast<Integer>(TNVScrollPart::Thumb), 0, RECT{30, 40, 90, 50});
  // This rectangle is only 10 pixels high, too low for the thumb, so even its centre must be left
  // white.
  EXPECT_TRUE(Near(At(60, 45), 0xFFFFFF)) << std::hex << At(60, 45);
  // No such part, no such state, no skin item.
  EXPECT_EQ(ctrl->DrawPart(dc, 99, 0, RECT{0, 0, 10, 10}), E_NOTIMPL);
  // PlayHeadHandle has states 0 to 2, so the part exists here and only its state 7 does not.
  EXPECT_EQ(ctrl->DrawPart(dc, static_cast<Integer>(TNVSkinPart::PlayHeadHandle), 7, RECT{0, 0, 10, 10}),
            E_NOTIMPL);
  EXPECT_EQ(ctrl->DrawScrollPart(dc, static_cast<Integer>(TNVSkinPart::Background), 5, RECT{0, 0, 10, 10}),
            E_NOTIMPL);
  // An unknown name leaves the scroll bar without a skin item, and a part that could be drawn a
  // moment ago is now refused.
  ctrl->SetSecondSkinName(u"NoSuchSkinItem");
  EXPECT_FALSE(ctrl->SecondSkinItem());
  EXPECT_EQ(ctrl->DrawScrollPart(dc, static_cast<Integer>(TNVScrollPart::LeftButton), 0, RECT{0, 0, 16, 16}),
            E_NOTIMPL);
  // A rectangle the context does not show.
  IntersectClipRect(dc, 0, 0, 30, 30);
  // 1 is S_FALSE, a success code: nothing was wrong, but the rectangle starts at 40 and the clip
  // ends at 30.
  EXPECT_EQ(ctrl->DrawPart(dc, static_cast<Integer>(TNVSkinPart::Background), 0, RECT{40, 40, 90, 70}), 1);
  EXPECT_EQ(ctrl->DrawImage(dc, RECT{40, 40, 90, 70}, RECT{0, 0, 5, 5}, nullptr), 1);
  // Inside the clip a null picture is accepted and answered with S_OK. In the call before it the
  // visibility test had already settled the matter.
  EXPECT_EQ(ctrl->DrawImage(dc, RECT{0, 0, 20, 20}, RECT{0, 0, 5, 5}, nullptr), S_OK);
  EXPECT_TRUE(Near(At(27, 27), 0xFFFFFF));
}

// Every part and state the view draws is in each board of the default skin
// and in its scroll bar.
TEST_F(TimelineSinkTest, TheDefaultSkinHasEveryPartStateTheViewDraws) {
  using P = TNVSkinPart;
  // The number is a count, so 4 means that states 0 to 3 must each draw. A skin lacking one of
  // them answers E_NOTIMPL, and the trace names the board, the part and the state.
  const struct {
    P part;
    int states;
  } parts[] = {{P::Background, 1},   {P::Ruler, 1},        {P::RulerTick, 2},       {P::HeaderColumn, 1},
               {P::RowHeader, 3},    {P::RowIcon, 7},      {P::RowBackground, 2},   {P::MainItem, 4},
               {P::AudioClip, 4},    {P::VoiceClip, 4},    {P::SubtitleClip, 4},    {P::EffectClip, 4},
               {P::ClipArtClip, 4},  {P::PresetAudioClip, 4}, {P::Transition, 5},   {P::Motion, 5},
               {P::PhotoSlot, 5},    {P::IntroItem, 4},    {P::CreditItem, 4},      {P::PlayHeadLine, 1},
               {P::PlayHeadHandle, 3}, {P::TrimHandle, 2}, {P::CutMark, 1},         {P::DropMark, 2},
               {P::TrimShade, 1},    {P::EmptyHint, 1}};
  for (const char16_t* skin : {u"StaStoryBoardSkin", u"StaTimelineBoardSkin", u"StoryBoardSkin", u"TimelineBoardSkin"}) {
    ctrl->SetSkinName(skin);
    for (const auto& p : parts)
      for (int state = 0; state < p.states; ++state)
        EXPECT_EQ(ctrl->DrawPart(dc, static_cast<Integer>(p.part), state, RECT{0, 0, 40, 30}), S_OK)
            << UTF8Encode(skin) << " part " << static_cast<int>(p.part) << " state " << state;
  }
  using S = TNVScrollPart;
  // Checked once and not for each board: the scroll bar comes from the second skin name, which the
  // loop above leaves alone.
  const struct {
    S part;
    int states;
  } scroll[] = {{S::Track, 1}, {S::LeftButton, 4}, {S::RightButton, 4}, {S::Thumb, 3}, {S::ThumbGrip, 1}};
  for (const auto& p : scroll)
    for (int state = 0; state < p.states; ++state)
      EXPECT_EQ(ctrl->DrawScrollPart(dc, static_cast<Integer>(p.part), state, RECT{0, 0, 40, 16}), S_OK)
          << "scroll part " << static_cast<int>(p.part) << " state " << state;
}

TEST_F(TimelineSinkTest, PicturesTextsAndTranslations) {
  GpBitmap* picture = nullptr;
  // One opaque colour throughout, with a stride of 64 bytes for 16 pixels of four bytes. Stretched
  // from 16 to 32 pixels, the picture must show that colour in the middle of its target, at (26,
  // 26).
  std::vector<std::uint32_t> pixels(16 * 16, 0xFF2050E0u);
  ASSERT_EQ(GdipCreateBitmapFromScan0(16, 16, 64, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                      &picture),
            Ok);
  EXPECT_EQ(ctrl->DrawImage(dc, RECT{10, 10, 42, 42}, RECT{0, 0, 16, 16}, picture), S_OK);
  // A negative source extent draws nothing rather than a mirror.
  EXPECT_EQ(ctrl->DrawImage(dc, RECT{60, 10, 90, 40}, RECT{16, 0, 0, 16}, picture), S_OK);
  GdipDisposeImage(picture);
  EXPECT_TRUE(Near(At(26, 26), 0x2050E0));
  // The second call had a source running from 16 to 0. It reported S_OK, yet the centre of its
  // target is still white.
  EXPECT_TRUE(Near(At(75, 25), 0xFFFFFF));
  // Text in a family that is not installed still shows.
  EXPECT_EQ(ctrl->DrawText(dc, RECT{0, 50, 100, 80}, u"Music", 0xFF000000u, 10, u"No Such Family", 1, 1, 1), S_OK);
  // Counts dark pixels only to show that some text was drawn. Its exact shape depends on the font
  // that stands in for the missing family.
  EXPECT_GT(Count(0, 50, 99, 79, 0x000000), 5);

  // The text goes in and comes out through the same variable: a known name overwrites it, and an
  // unknown one leaves the caller's wording as a fallback.
  UnicodeString text = u"given";
  ctrl->TranslateText(NVTL_Intro, text);
  EXPECT_EQ(text, u"Intro");
  text = u"given";
  ctrl->TranslateText(u"TL_NoSuchString", text);
  EXPECT_EQ(text, u"given");
}

TEST_F(TimelineSinkTest, SkinNamesAreLookedUpWhenTheyChangeAndWhenTheSkinDoes) {
  TSkinItem* board = ctrl->SkinItem();
  ASSERT_TRUE(board);
  // MakeCtrl has already set this name, so setting it again must lead to the same item, while the
  // next name must lead to another.
  ctrl->SetSkinName(u"TimelineBoardSkin");
  EXPECT_EQ(ctrl->SkinItem(), board);
  ctrl->SetSkinName(u"StoryBoardSkin");
  EXPECT_NE(ctrl->SkinItem(), board);
  ASSERT_TRUE(ctrl->SkinItem());
  // After a reload the item found earlier cannot be relied on. CM_SKINCHANGED makes the control
  // look its name up again, and the result is compared with what the engine now holds under that
  // name.
  SkinEngine->Reload(true);
  ctrl->Perform(CM_SKINCHANGED, 0, 0);
  ASSERT_TRUE(ctrl->SkinItem());
  EXPECT_EQ(ctrl->SkinItem(), SkinEngine->GetItem(u"StoryBoardSkin"));
  EXPECT_EQ(ctrl->DrawPart(dc, static_cast<Integer>(TNVSkinPart::Background), 0, RECT{0, 0, 10, 10}), S_OK);
}

// ---- The view in the default skin ----------------------------------------------------------------
// Pixel probes of a painted view: the board's background, thumbnails, and
// an item's frame in each state.
class TimelineSkinTest : public TimelineCtrlTest,
                         public ::testing::WithParamInterface<std::tuple<Integer, const char16_t*>> {
protected:
  // Two clearly different colours, so a probe can tell a style's own picture from those in its
  // slots.
  static constexpr std::uint32_t kPicture = 0x20C040, kSlotPicture = 0xE04020;
  void SetUp() override {
    TimelineCtrlTest::SetUp();
    ASSERT_TRUE(SolidPicture(folder.WSub("green.png"), 64, 48, kPicture));
    ASSERT_TRUE(SolidPicture(folder.WSub("red.png"), 64, 48, kSlotPicture));
  }
  // A photo (advanced modes) or a style with two photo slots (standard
  // modes): its own picture green, its slots' red.
  TComPtr<INVControlItem> AddShownItem(TNVTimeLineMgr* mgr, double start, bool style) {
    TComPtr<INVControlItem> item = Add(mgr, mgr->GetMainRow(0).Get(), tikMainItem, start, 5);
    TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item.Get());
    info->SetMediaKind(1);
    if (!style) {
      info->SetThumbnail(0, folder.WSub("green.png"));
      return item;
    }
    info->SetHeadImage(folder.WSub("green.png"));
    // The count comes first because the times and thumbnails that follow address slots 0 and 1.
    // The slots divide the item's 5 seconds at 2 s.
    info->SetSubItemCount(2);
    info->SetSubItemTimes(0, 0, 2 * kSecond);
    info->SetSubItemTimes(1, 2 * kSecond, 5 * kSecond);
    info->SetThumbnail(0, folder.WSub("red.png"));
    info->SetThumbnail(1, folder.WSub("red.png"));
    return item;
  }
  // Searches only the control's area on the form: it sits at (10, 10) and is 760 by 260, so it
  // ends at (770, 270). Each channel may be off by a little, as pictures and skin parts are
  // scaled.
  TRect Box(std::uint32_t rgb) {
    return vcltest::PixelBox(form->Handle(), TRect(10, 10, 770, 270),
                             [rgb](DWORD c) { return Near(c, rgb, 8); });
  }
  testsupport::TTempFolder folder;
};

struct TBoardLook {
  std::uint32_t background, border;  // the board's background, a main item's normal frame
};

// Frame colours differ between the boards, so each mode brings its own; mode 3 is the default
// case.
TBoardLook LookOf(Integer mode) {
  switch (mode) {
    case 0: return {0xF1F3F6, 0x5E8C9E};
    case 1: return {0xE9EDF2, 0x6C8FBF};  // a photo slot's frame
    case 2: return {0xF1F3F6, 0x9AA8BA};
    default: return {0xE9EDF2, 0x7F97B5};
  }
}

TEST_P(TimelineSkinTest, BoardItemsInTheirStatesAndThumbnails) {
  const auto [mode, skin] = GetParam();
  TNVTimelineCtrl* ctrl = MakeCtrl(mode, skin);
  TNVTimeLineMgr* mgr = Mgr(ctrl);
  const bool standard = mode == 0 || mode == 1;
  TComPtr<INVControlItem> item = AddShownItem(mgr, 0, standard);
  AddShownItem(mgr, 5, standard);
  // The play-head out of the way of the items' frames.
  mgr->SetCursorTime(9 * kSecond);
  Repaint(ctrl);
  const TBoardLook look = LookOf(mode);
  EXPECT_FALSE(Box(look.background).IsEmpty()) << "background";
  // The standard timeline shows a style's photo slots over all of it: the
  // first slot is probed there.
  if (mode == 1) {
    TComPtr<INVItemList> slots;
    TNVTimeLineMgr::GetVideoItemInfo(item.Get())->GetSubItems(slots.Put());
    // From here on item is the first photo slot and no longer its style, so in mode 1 the
    // selecting, focusing and cutting below all act on the slot.
    item.Reset();
    slots->GetItem(0, item.Put());
  }
  const TRect picture = Box(mode == 1 ? kSlotPicture : kPicture);
  ASSERT_FALSE(picture.IsEmpty()) << "thumbnail";
  if (standard) {
    EXPECT_FALSE(Box(kSlotPicture).IsEmpty()) << "slot photos";
  }
  // The first item's frame: the first pixel of the frame's colour left of
  // its picture, half-way down.
  const int y = (picture.Top + picture.Bottom) / 2;
  // Walks left from the picture for at most 40 pixels. The x found here stays fixed, so all later
  // states are read at the same pixel; if the colour never turns up, the assertion below stops the
  // test.
  int x = picture.Left - 1;
  while (x > picture.Left - 40 && !Near(vcltest::Pixel(form->Handle(), x, y), look.border, 10)) --x;
  auto frame = [&] { return vcltest::Pixel(form->Handle(), x, y); };
  ASSERT_TRUE(Near(frame(), look.border, 10)) << "no frame left of the picture";

  const DWORD normal = frame();
  item->Select();
  Repaint(ctrl);
  const DWORD selected = frame();
  EXPECT_TRUE(Near(selected, 0x3D7BD0, 12)) << "selected " << std::hex << selected;
  // Deselected first, so that the frame shows the focus alone and not a mixture with the
  // selection.
  item->Deselect();
  mgr->SetFocusedItem(item.Get());
  Repaint(ctrl);
  EXPECT_TRUE(Near(frame(), 0x1E4E8C, 12)) << "focused " << std::hex << frame();
  mgr->SetFocusedItem(nullptr);
  // Hot: the pointer over the picture.
  const TPoint origin = form->ClientOrigin();
  vcltest::MouseMove(origin.X + picture.Left + 4, origin.Y + y);
  Repaint(ctrl);
  EXPECT_EQ(mgr->GetHotItem().Get(), item.Get());
  const DWORD hot = frame();
  // The hot colour is not given for each board. It only has to differ visibly from both the normal
  // and the selected frame.
  EXPECT_FALSE(Near(hot, normal, 6)) << "hot";
  EXPECT_FALSE(Near(hot, selected, 6)) << "hot";
  // (775, 278) is still on the form but outside the control, which ends at (770, 270), so the item
  // is no longer hot when the cut mark is judged.
  vcltest::MouseMove(origin.X + 775, origin.Y + 278);
  // Cut: the picture washed out.
  item->SetCutMark(-1);
  Repaint(ctrl);
  // Read 6 pixels inside the picture and not on the frame. No exact colour is expected, only one
  // more than 30 away from the picture's own.
  const DWORD cut = vcltest::Pixel(form->Handle(), picture.Left + 6, y);
  EXPECT_FALSE(Near(cut, mode == 1 ? kSlotPicture : kPicture, 30)) << "cut " << std::hex << cut;
}

// Each mode is paired with the board made for it, as the colours in LookOf hold only for these
// four pairs.
INSTANTIATE_TEST_SUITE_P(Boards, TimelineSkinTest,
                         ::testing::Values(std::make_tuple(0, u"StaStoryBoardSkin"),
                                           std::make_tuple(1, u"StaTimelineBoardSkin"),
                                           std::make_tuple(2, u"StoryBoardSkin"),
                                           std::make_tuple(3, u"TimelineBoardSkin")));

}  // namespace
