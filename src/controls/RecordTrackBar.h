#pragma once
// The bar of the voice-over recording dialog (TRecordTrackBar): a cursor
// that follows playback or the mouse, and the recorded stretches ("areas")
// drawn as blocks along it. The dialog adds an area when a recording
// starts, stretches its end while it runs, deletes areas, removes the ones
// a new recording covers, and undoes and redoes additions and deletions.
// The bar keeps each area as a pixel rectangle with the caller's data; it
// knows nothing of audio. Painted from the skin item "NVRecordTrackBar":
// part 0 background, part 1 area, part 2 cursor.
//
// Ownership: every area item the bar makes (additions, and the copies that
// record deletions) belongs to the bar's area list and lives until the bar
// is freed, whether it is still listed, only in a history, or handed to the
// caller; the histories and the caller only point at them.
//
// Undo and redo work on the history entry's own area, found by identity,
// and report the index the area has at that moment: an addition undone
// after other areas were inserted before it removes that very area, and the
// caller, which removes its recording at the reported index, removes the
// right one.
//
// Main thread only.
#include <memory>
#include <utility>
#include <vector>

#include "skin/KXSkinEngine.h"
#include "platform/vcl/Controls.h"

// One rectangle on the bar, in pixels; areas made by the bar span y 20..40,
// and only left and right matter for layout and hit tests.
class TArea : public TObject {
public:
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  TRect Rect() const { return TRect(Left, Top, Right, Bottom); }
};

// What a history entry records about its item.
enum class TAreaKind : Byte { Added = 0, Deleted = 1 };

class TAreaItem : public TObject {
public:
  TAreaItem() : area_(std::make_unique<TArea>()) {}
  int Index = 0;  // the index the area had when it was added
  UnicodeString Caption;
  TAreaKind Kind = TAreaKind::Added;
  TArea* Area() const { return area_.get(); }
  void* Data = nullptr;  // the caller's; not owned
  int Tag = 0;
  Int64 Time = 0;
  // The owner's own values: the bar neither reads nor copies them.
  UnicodeString OwnerText;
  int OwnerValues[3] = {};
  // The recording's clip as the owner last placed it: start and end on the
  // track, start and end offset in its file (100-ns units). The bar keeps
  // them with the area and copies them into a deletion's copy, so an undo
  // can rebuild the clip; it never reads them.
  Int64 ClipStart = 0, ClipEnd = 0, StartOffset = 0, EndOffset = 0;

private:
  std::unique_ptr<TArea> area_;
};

// The areas in bar order, each under a decimal key given at insertion (not
// kept unique or renumbered). Areas are compared horizontally.
class TRecordAreas : public TObject {
public:
  // A new item owned by the list (until the list is freed), not yet listed.
  TAreaItem* MakeItem();
  // Lists `item` right after the first area it overlaps, or else before the
  // first area further right, or at the end; the key is the count of areas
  // before the insertion. Returns its index.
  int AddSorted(TAreaItem* item);
  // A new item of that rectangle, listed by AddSorted; its index.
  int AddRect(const TRect& rect);
  void Insert(int index, TAreaItem* item);
  // Unlists the entry (the item stays alive); false for a bad index.
  bool Delete(int index);
  TAreaItem* GetItem(int index) const;
  int GetCount() const { return static_cast<int>(entries_.size()); }
  int KeyAt(int index) const;
  // The index of a listed item, -1 when it is not listed.
  int IndexOf(const TAreaItem* item) const;
  // The indexes of the listed areas, other than the item itself, that it
  // overlaps; true when there is any.
  bool FindOverlaps(const TAreaItem* item, std::vector<int>& indexes) const;
  // The first area containing x (at the area's vertical middle).
  bool HitTest(int x, int& index) const;

private:
  std::vector<std::pair<int, TAreaItem*>> entries_;
  std::vector<std::unique_ptr<TAreaItem>> store_;
};

// A stack of (area index, item) entries; it never frees its items.
class THistoryList : public TObject {
public:
  void Push(int index, TAreaItem* item) { entries_.emplace_back(index, item); }
  int Count() const { return static_cast<int>(entries_.size()); }
  int LastIndex() const { return Count() - 1; }
  int KeyAt(int i) const { return entries_[i].first; }
  TAreaItem* ItemAt(int i) const { return entries_[i].second; }
  void Delete(int i) { entries_.erase(entries_.begin() + i); }

private:
  std::vector<std::pair<int, TAreaItem*>> entries_;
};

class TCustomRecordTrackBar : public TGraphicControl {
  LUMIVO_CLASS(TCustomRecordTrackBar, TGraphicControl)

public:
  // 400 x 40, clGreen, range 0..400.
  explicit TCustomRecordTrackBar(TComponent* owner);
  ~TCustomRecordTrackBar() override;

  // Times are in position units, `time` in the caller's own. The new area
  // is selected; its index is returned.
  int AddArea(const UnicodeString& caption, bool addToHistory, Int64 startTime, Int64 endTime, int tag, void* data,
              Int64 time);
  void SetAreaEnd(int index, Int64 time);
  // Unlists the area and records a copy of it as a deletion; false for a
  // bad index.
  bool DeleteArea(int index);
  // Deletes every other area lying within the selected one (each recorded
  // as a deletion), last index first; `removed` receives each deleted index
  // less one (0 for 0) in that order. The selection follows its area.
  void RemoveCoveredAreas(std::vector<int>& removed);
  // False on an empty history; otherwise the entry's area is removed or
  // listed again and `index` is where it was or now is.
  bool Undo(int& index, TAreaItem*& item);
  bool Redo(int& index, TAreaItem*& item);
  bool CanUndo() const { return undo_.Count() > 0; }
  bool CanRedo() const { return redo_.Count() > 0; }
  // Forgets what could be redone (a new action makes it stale), or both
  // histories (after the owner changed areas in ways the history does not
  // record). The items stay alive with the bar.
  void ClearRedo();
  void ClearHistory();

  TAreaItem* GetCurrentArea() const { return areas_->GetItem(SelectedIndex); }
  bool CurrentAreaOverlaps() const;
  Int64 GetCurrentAreaEnd() const;
  TRecordAreas* GetAreas() const { return areas_.get(); }
  Int64 GetPosition() const { return position_; }
  bool FindAreaAtPosition(int& index) const { return areas_->HitTest(CursorPixel(), index); }
  // Takes the low 32 bits of `value`, clipped to Min..Max; a change fires
  // OnChanging and paints at once.
  void SetPosition(Int64 value);
  // Repaints the areas.
  void Redraw();

  // Written straight through: the position is not clipped again.
  Int64 Min() const { return min_; }
  void SetMin(Int64 value) { min_ = value; }
  Int64 Max() const { return max_; }
  void SetMax(Int64 value) { max_ = value; }
  TSkinName SkinName() const { return skinName_; }
  void SetSkinName(const TSkinName& value);

  // Pixel <-> position conversions (0 when the range or the width is empty).
  Int64 PositionFromX() const;
  int TimeToPixel(Int64 time) const;
  int CursorPixel() const;
  // Where the skinned cursor is drawn.
  TRect CursorRect() const;

  int SelectedIndex = 0;  // the owner reads and writes it
  Int64 Duration = 0;     // the slideshow's length in the owner's time unit

  bool Dragging() const { return dragging_; }
  TNotifyEvent OnTrackCursorDown;
  TNotifyEvent OnTrackCursorUp;
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void LoadSkin();
  void DrawAreas(TCanvas* canvas);
  void Apply(TAreaItem* item, bool add, int& index);

  TRect lastCursor_;
  int cursorX_ = 0, mouseY_ = 0;
  std::unique_ptr<TRecordAreas> areas_;
  THistoryList undo_, redo_;
  TSkinItemPart* background_ = nullptr;
  TSkinItemPart* areaPart_ = nullptr;
  TSkinItemPart* cursorPart_ = nullptr;
  TSkinName skinName_ = u"NVRecordTrackBar";
  Int64 max_ = 400, min_ = 0, position_ = 0;
  bool dragging_ = false, cursorHot_ = false;
};

class TRecordTrackBar : public TCustomRecordTrackBar {
  LUMIVO_CLASS(TRecordTrackBar, TCustomRecordTrackBar)

public:
  using TCustomRecordTrackBar::TCustomRecordTrackBar;
};
