// The recording bar: which areas overlap, where a new area is listed, the
// undo and redo scripts of the recording dialog (an addition undone after
// an earlier insertion takes back the right recording), covered areas, and
// the cursor's position from the mouse and from the program, also with an
// empty range.
#include "controls/RecordTrackBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"

using namespace controlstest;

namespace {

class RecordTrackBarTest : public ControlsTest {
protected:
  // A 400-pixel bar with Max 400: one position unit per pixel.
  TRecordTrackBar* MakeBar() {
    form = MakeForm(40, 40, 440, 80);
    auto* bar = new TRecordTrackBar(form);
    bar->SetParent(form);
    bar->SetBounds(20, 20, 400, 40);
    bar->OnChanging = [this, bar](TObject*) { log += "changing:" + std::to_string(bar->GetPosition()) + " "; };
    bar->OnChange = [this](TObject*) { log += "change "; };
    bar->OnTrackCursorDown = [this](TObject*) { log += "down "; };
    bar->OnTrackCursorUp = [this](TObject*) { log += "up "; };
    return bar;
  }
  // The areas' left edges in list order.
  static std::vector<int> Lefts(const TRecordTrackBar* bar) {
    std::vector<int> out;
    for (int i = 0; i < bar->GetAreas()->GetCount(); ++i) out.push_back(bar->GetAreas()->GetItem(i)->Area()->Left);
    return out;
  }
  TForm* form = nullptr;
  std::string log;
};

TEST_F(RecordTrackBarTest, OverlapTable) {
  struct {
    int aLeft, aRight, bLeft, bRight;
    bool overlaps;
  } cases[] = {
      {10, 20, 10, 20, true},   // the same stretch
      {15, 30, 10, 20, true},   // starts inside
      {5, 15, 10, 20, true},    // ends inside
      {5, 25, 10, 20, true},    // holds it
      {20, 30, 10, 20, false},  // starts where it ends
      {0, 10, 10, 20, false},   // ends where it starts
      {12, 18, 10, 20, true},   // lies inside
      {30, 40, 10, 20, false},  // apart
      {10, 10, 10, 20, true},   // an empty area at its start
  };
  for (const auto& c : cases) {
    TRecordAreas areas;
    areas.AddRect(TRect(c.bLeft, 20, c.bRight, 40));
    TAreaItem* a = areas.MakeItem();
    a->Area()->Left = c.aLeft;
    a->Area()->Right = c.aRight;
    std::vector<int> found;
    EXPECT_EQ(areas.FindOverlaps(a, found), c.overlaps) << c.aLeft << ".." << c.aRight << " on " << c.bLeft << ".." << c.bRight;
  }
}

TEST_F(RecordTrackBarTest, AnOverlappingAreaIsListedAfterTheFirstOneItOverlaps) {
  TRecordTrackBar* bar = MakeBar();
  bar->AddArea(u"a", false, 100, 150, 0, nullptr, 0);
  bar->AddArea(u"b", false, 10, 50, 0, nullptr, 0);
  bar->AddArea(u"c", false, 300, 350, 0, nullptr, 0);
  EXPECT_EQ(Lefts(bar), (std::vector<int>{10, 100, 300}));
  // Overlaps the areas at 100 and 300: goes right after the one at 100,
  // not by its left edge (before it).
  EXPECT_EQ(bar->AddArea(u"d", false, 60, 320, 0, nullptr, 0), 2);
  EXPECT_EQ(Lefts(bar), (std::vector<int>{10, 100, 60, 300}));
  EXPECT_EQ(bar->SelectedIndex, 2);
  EXPECT_TRUE(bar->CurrentAreaOverlaps());
}

TEST_F(RecordTrackBarTest, UndoAndRedoActOnTheirOwnArea) {
  TRecordTrackBar* bar = MakeBar();
  int first = 1, second = 2;
  bar->AddArea(u"first", true, 200, 250, 0, &first, 0);
  // A later recording lands before it: the first one moves to index 1.
  bar->AddArea(u"second", true, 20, 60, 0, &second, 0);
  ASSERT_EQ(Lefts(bar), (std::vector<int>{20, 200}));

  int index = -1;
  TAreaItem* item = nullptr;
  ASSERT_TRUE(bar->Undo(index, item));
  EXPECT_EQ(item->Data, &second);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Lefts(bar), (std::vector<int>{200}));

  // The first addition was recorded at index 0, but the area is found where it is.
  ASSERT_TRUE(bar->Undo(index, item));
  EXPECT_EQ(item->Data, &first);
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(Lefts(bar).empty());
  EXPECT_FALSE(bar->CanUndo());
  EXPECT_FALSE(bar->Undo(index, item)) << "an empty history is refused";

  ASSERT_TRUE(bar->Redo(index, item));
  EXPECT_EQ(item->Data, &first);
  ASSERT_TRUE(bar->Redo(index, item));
  EXPECT_EQ(item->Data, &second);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Lefts(bar), (std::vector<int>{20, 200}));
  EXPECT_FALSE(bar->Redo(index, item));
}

TEST_F(RecordTrackBarTest, AnAdditionUndoneAfterAnEarlierInsertionRemovesItsOwnRecording) {
  TRecordTrackBar* bar = MakeBar();
  int kept = 1, recorded = 2, inserted = 3;
  bar->AddArea(u"kept", false, 10, 40, 0, &kept, 0);
  bar->AddArea(u"recorded", true, 300, 340, 0, &recorded, 0);  // index 1 in the history
  bar->AddArea(u"inserted", false, 100, 150, 0, &inserted, 0);  // now at 1, the recording at 2
  int index = -1;
  TAreaItem* item = nullptr;
  ASSERT_TRUE(bar->Undo(index, item));
  EXPECT_EQ(item->Data, &recorded);
  EXPECT_EQ(index, 2) << "the index the recording had, where the caller removes it";
  ASSERT_EQ(bar->GetAreas()->GetCount(), 2);
  EXPECT_EQ(bar->GetAreas()->GetItem(0)->Data, &kept);
  EXPECT_EQ(bar->GetAreas()->GetItem(1)->Data, &inserted);
}

TEST_F(RecordTrackBarTest, DeletionsAreUndoneByListingTheCopyAgain) {
  TRecordTrackBar* bar = MakeBar();
  int data = 7;
  bar->AddArea(u"a", false, 10, 40, 5, &data, 99);
  TAreaItem* a = bar->GetAreas()->GetItem(0);
  a->ClipStart = 11, a->ClipEnd = 44, a->StartOffset = 3, a->EndOffset = 36;
  bar->AddArea(u"b", false, 100, 140, 0, nullptr, 0);
  EXPECT_FALSE(bar->DeleteArea(2));
  EXPECT_FALSE(bar->DeleteArea(-1));
  EXPECT_FALSE(bar->CanUndo()) << "a bad index changes nothing";
  ASSERT_TRUE(bar->DeleteArea(0));
  EXPECT_EQ(Lefts(bar), (std::vector<int>{100}));
  int index = -1;
  TAreaItem* item = nullptr;
  ASSERT_TRUE(bar->Undo(index, item));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(item->Kind, TAreaKind::Deleted);
  EXPECT_EQ(item->Caption, u"a");
  EXPECT_EQ(item->Data, &data);
  EXPECT_EQ(item->Tag, 5);
  EXPECT_EQ(item->Time, 99);
  EXPECT_EQ((std::vector<Int64>{item->ClipStart, item->ClipEnd, item->StartOffset, item->EndOffset}),
            (std::vector<Int64>{11, 44, 3, 36}))
      << "the clip's values travel with the copy, so an undo can rebuild it";
  EXPECT_EQ(Lefts(bar), (std::vector<int>{10, 100}));
  ASSERT_TRUE(bar->Redo(index, item));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Lefts(bar), (std::vector<int>{100}));
}

// The owner empties the redo history on a new action and both histories
// after changes the history does not record; the areas stay listed.
TEST_F(RecordTrackBarTest, HistoriesAreEmptiedOnRequest) {
  TRecordTrackBar* bar = MakeBar();
  bar->AddArea(u"a", true, 10, 40, 0, nullptr, 0);
  bar->AddArea(u"b", true, 100, 140, 0, nullptr, 0);
  int index = -1;
  TAreaItem* item = nullptr;
  ASSERT_TRUE(bar->Undo(index, item));
  ASSERT_TRUE(bar->CanRedo());
  bar->ClearRedo();
  EXPECT_FALSE(bar->CanRedo());
  EXPECT_TRUE(bar->CanUndo());
  ASSERT_TRUE(bar->Undo(index, item));
  ASSERT_TRUE(bar->Redo(index, item));
  bar->ClearHistory();
  EXPECT_FALSE(bar->CanUndo());
  EXPECT_FALSE(bar->CanRedo());
  EXPECT_EQ(Lefts(bar), (std::vector<int>{10}));
}

TEST_F(RecordTrackBarTest, ANewRecordingRemovesTheAreasItCovers) {
  TRecordTrackBar* bar = MakeBar();
  bar->AddArea(u"0", false, 10, 30, 0, nullptr, 0);
  bar->AddArea(u"1", false, 60, 80, 0, nullptr, 0);
  bar->AddArea(u"2", false, 90, 120, 0, nullptr, 0);
  bar->AddArea(u"3", false, 200, 220, 0, nullptr, 0);
  const int selected = bar->AddArea(u"new", false, 50, 130, 0, nullptr, 0);  // after the first it overlaps
  ASSERT_EQ(selected, 2);
  ASSERT_EQ(Lefts(bar), (std::vector<int>{10, 60, 50, 90, 200}));
  std::vector<int> removed;
  bar->RemoveCoveredAreas(removed);
  EXPECT_EQ(removed, (std::vector<int>{2, 0})) << "indexes 3 and 1, each less one, last first";
  EXPECT_EQ(Lefts(bar), (std::vector<int>{10, 50, 200}));
  EXPECT_EQ(bar->SelectedIndex, 1);
  EXPECT_EQ(bar->GetCurrentArea()->Caption, u"new");
  EXPECT_EQ(bar->GetCurrentArea()->Index, 1);
  EXPECT_FALSE(bar->CurrentAreaOverlaps());
  // Both removals can be taken back.
  int index = -1;
  TAreaItem* item = nullptr;
  EXPECT_TRUE(bar->Undo(index, item));
  EXPECT_TRUE(bar->Undo(index, item));
  EXPECT_EQ(bar->GetAreas()->GetCount(), 5);
}

TEST_F(RecordTrackBarTest, AreaEndsAndTimes) {
  TRecordTrackBar* bar = MakeBar();
  bar->Duration = 8000;  // the slideshow's length in the caller's unit
  const int i = bar->AddArea(u"rec", true, 100, 100, 0, nullptr, 0);
  bar->SetAreaEnd(i, 300);
  EXPECT_EQ(bar->GetAreas()->GetItem(i)->Area()->Right, 300);
  EXPECT_EQ(bar->GetAreas()->GetItem(i)->Time, 6000);
  EXPECT_EQ(bar->GetCurrentAreaEnd(), 300);
}

TEST_F(RecordTrackBarTest, ThePositionFromTheProgramAndTheMouse) {
  TRecordTrackBar* bar = MakeBar();
  bar->SetPosition((Int64(5) << 32) + 123);
  EXPECT_EQ(bar->GetPosition(), 123) << "only the low 32 bits count";
  bar->SetPosition(-4);
  EXPECT_EQ(bar->GetPosition(), 0);
  bar->SetMax(200);
  EXPECT_EQ(bar->GetPosition(), 0);
  bar->SetPosition(150);
  bar->SetMax(100);
  EXPECT_EQ(bar->GetPosition(), 150) << "writing Max does not move the cursor";

  form->Show();
  Pump();
  log.clear();
  vcltest::MouseMove(40 + 20 + 100, 40 + 20 + 10);
  vcltest::LeftDown();
  Pump();
  vcltest::MouseMove(40 + 20 + 390, 40 + 20 + 10);
  Pump();
  vcltest::LeftUp();
  Pump();
  // 390 of 400 pixels with Max 100: 97, clipped to the new range only by the drag.
  EXPECT_EQ(log, "down changing:25 changing:97 up change ");
  EXPECT_EQ(bar->GetPosition(), 97);
}

TEST_F(RecordTrackBarTest, AnEmptyRangeNeitherFailsNorMovesTheCursor) {
  TRecordTrackBar* bar = MakeBar();
  bar->SetMax(0);
  EXPECT_EQ(bar->TimeToPixel(50), 0);
  EXPECT_EQ(bar->CursorPixel(), 0);
  EXPECT_EQ(bar->AddArea(u"a", true, 10, 20, 0, nullptr, 0), 0);
  form->Show();
  Pump();
  vcltest::Click(40 + 20 + 200, 40 + 20 + 10);
  Pump();
  EXPECT_EQ(bar->GetPosition(), 0);
  EXPECT_EQ(bar->CursorRect().Left, 1) << "the skinned cursor rests at its left margin";
}

TEST_F(RecordTrackBarTest, TheSkinDrawsBackgroundAreasAndCursor) {
  TRecordTrackBar* bar = MakeBar();
  bar->AddArea(u"a", false, 100, 200, 0, nullptr, 0);
  bar->SetPosition(300);
  form->Show();
  Pump();
  HWND w = form->Handle();
  auto amber = [](DWORD p) { return ((p >> 16) & 255) > 140 && ((p >> 16) & 255) > (p & 255) + 80; };
  auto dark = [](DWORD p) { return vcltest::IsDark(p, 0x60); };
  EXPECT_TRUE(amber(vcltest::Pixel(w, 20 + 150, 20 + 20)));
  EXPECT_TRUE(dark(vcltest::Pixel(w, 20 + 50, 20 + 20)));
  const TRect cursor = bar->CursorRect();
  EXPECT_FALSE(dark(vcltest::Pixel(w, 20 + cursor.Left + 3, 20 + 20))) << "the light cursor line";
}

}  // namespace
