// The recording bar of the voice-over dialog: areas, their history, the cursor.
#include "controls/RecordTrackBar.h"

#include <algorithm>

#include "skin/KXCommon.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"

// ---- TRecordAreas ------------------------------------------------------------------------------------------

TAreaItem* TRecordAreas::MakeItem() {
  // Each item has its own allocation, so growth of store_ moves only the owning pointers; the raw
  // pointers in entries_ and in the histories stay valid.
  store_.push_back(std::make_unique<TAreaItem>());
  return store_.back().get();
}

namespace {
// A overlaps B when A starts inside B, both span the same stretch, A ends
// inside B, or B lies strictly inside A.
bool Overlaps(const TArea& a, const TArea& b) {
  // The right edge is exclusive: 0..10 and 10..20 do not overlap. The equality test catches two
  // empty areas at the same place, which the other tests miss.
  return (a.Left >= b.Left && a.Left < b.Right) || (a.Left == b.Left && a.Right == b.Right) ||
         (b.Left < a.Right && a.Right <= b.Right) || (a.Left < b.Left && b.Right < a.Right);
}
}  // namespace

bool TRecordAreas::FindOverlaps(const TAreaItem* item, std::vector<int>& indexes) const {
  // The item is skipped by identity: its Index field is only where it was
  // first added, and a new item's is not an index at all.
  bool any = false;
  for (int i = 0; i < GetCount(); ++i) {
    if (entries_[i].second == item || !Overlaps(*item->Area(), *entries_[i].second->Area())) continue;
    // Indexes are appended in ascending order and the vector is not cleared first, so callers pass
    // an empty one.
    indexes.push_back(i);
    any = true;
  }
  return any;
}

int TRecordAreas::AddSorted(TAreaItem* item) {
  std::vector<int> overlaps;
  int at;
  if (FindOverlaps(item, overlaps)) {
    // With 0..100 and 150..200 listed, a new 50..80 overlaps index 0 and goes in at 1, although
    // its left edge alone would give the same place only by chance of the order.
    at = *std::min_element(overlaps.begin(), overlaps.end()) + 1;
  } else {
    at = GetCount();
    // Only a strictly larger left edge stops the search, so an area with an equal left edge stays
    // in front of the new one.
    for (int i = 0; i < GetCount(); ++i)
      if (entries_[i].second->Area()->Left > item->Area()->Left) {
        at = i;
        break;
      }
  }
  entries_.insert(entries_.begin() + at, {GetCount(), item});
  return at;
}

int TRecordAreas::AddRect(const TRect& rect) {
  TAreaItem* item = MakeItem();
  item->Area()->Left = rect.Left;
  item->Area()->Top = rect.Top;
  item->Area()->Right = rect.Right;
  item->Area()->Bottom = rect.Bottom;
  return AddSorted(item);
}

void TRecordAreas::Insert(int index, TAreaItem* item) {
  // The clamped index is also stored as the key. No sorting happens here, so the caller answers
  // for the bar order.
  index = std::clamp(index, 0, GetCount());
  entries_.insert(entries_.begin() + index, {index, item});
}

bool TRecordAreas::Delete(int index) {
  if (index < 0 || index >= GetCount()) return false;
  // Later entries move down by one, so an index kept elsewhere, such as SelectedIndex, has to be
  // adjusted by whoever deletes.
  entries_.erase(entries_.begin() + index);
  return true;
}

TAreaItem* TRecordAreas::GetItem(int index) const {
  // Null for a bad index lets GetCurrentArea work with a SelectedIndex that points at nothing, as
  // on an empty list.
  return index >= 0 && index < GetCount() ? entries_[index].second : nullptr;
}

int TRecordAreas::KeyAt(int index) const { return index >= 0 && index < GetCount() ? entries_[index].first : -1; }

int TRecordAreas::IndexOf(const TAreaItem* item) const {
  for (int i = 0; i < GetCount(); ++i)
    if (entries_[i].second == item) return i;
  return -1;
}

// The y of the test point comes from the area itself, so only x decides. Where areas overlap, the
// first in list order wins, and index is left untouched on a miss.
bool TRecordAreas::HitTest(int x, int& index) const {
  for (int i = 0; i < GetCount(); ++i) {
    const TArea& a = *entries_[i].second->Area();
    if (a.Rect().Contains(TPoint(x, a.Top + (a.Bottom - a.Top) / 2))) {
      index = i;
      return true;
    }
  }
  return false;
}

// ---- TCustomRecordTrackBar ---------------------------------------------------------------------------------

// Published on the base: the bar class adds nothing.
LUMIVO_PUBLISHED(TRecordTrackBar) {}

// The defaults repeat the initial values of min_, max_ and skinName_; change them together.
LUMIVO_PUBLISHED(TCustomRecordTrackBar) {
  p.Int64(u"Min", &TCustomRecordTrackBar::Min, &TCustomRecordTrackBar::SetMin).Default(0)
   .Int64(u"Max", &TCustomRecordTrackBar::Max, &TCustomRecordTrackBar::SetMax).Default(400)
   .Str(u"SkinName", &TCustomRecordTrackBar::SkinName, &TCustomRecordTrackBar::SetSkinName)
       .Stored([](TCustomRecordTrackBar* t) { return t->SkinName() != u"NVRecordTrackBar"; })
   .Event(u"OnTrackCursorDown", &TCustomRecordTrackBar::OnTrackCursorDown)
   .Event(u"OnTrackCursorUp", &TCustomRecordTrackBar::OnTrackCursorUp)
   .Event(u"OnChange", &TCustomRecordTrackBar::OnChange)
   .Event(u"OnChanging", &TCustomRecordTrackBar::OnChanging);
}

TCustomRecordTrackBar::TCustomRecordTrackBar(TComponent* owner)
    : TGraphicControl(owner), areas_(std::make_unique<TRecordAreas>()) {
  TControlStyle style = ControlStyle();
  // Capture keeps mouse moves coming while the button is held outside the bar, so a drag goes on
  // past its edges; MouseMove clamps x for that case.
  style.Include(csCaptureMouse);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 400, 40);
  SetColor(clGreen);
  LoadSkin();
}

TCustomRecordTrackBar::~TCustomRecordTrackBar() = default;

void TCustomRecordTrackBar::LoadSkin() {
  // Without an engine or a matching item all three parts become null, and painting falls back to
  // plain colours.
  TSkinItem* item = SkinEngine ? SkinEngine->GetItem(skinName_) : nullptr;
  background_ = item ? item->GetPartByIndex(0) : nullptr;
  areaPart_ = item ? item->GetPartByIndex(1) : nullptr;
  cursorPart_ = item ? item->GetPartByIndex(2) : nullptr;
  Invalidate();
}

void TCustomRecordTrackBar::SetSkinName(const TSkinName& value) {
  if (value == skinName_) return;
  skinName_ = value;
  LoadSkin();
}

// Scales the last mouse x by Max: at width 400 and Max 1000, x 100 gives 250.
Int64 TCustomRecordTrackBar::PositionFromX() const {
  const int w = Width();
  return w > 0 ? Trunc(static_cast<double>(cursorX_) / w * static_cast<double>(max_)) : 0;
}

// The reverse of PositionFromX, also truncated, so a round trip can lose a pixel: at width 400 and
// Max 3000, x 1 gives position 7, which gives pixel 0.
int TCustomRecordTrackBar::TimeToPixel(Int64 time) const {
  return max_ != 0 ? static_cast<int>(Trunc(static_cast<double>(time) / static_cast<double>(max_) * Width())) : 0;
}

int TCustomRecordTrackBar::CursorPixel() const { return TimeToPixel(position_); }

int TCustomRecordTrackBar::AddArea(const UnicodeString& caption, bool addToHistory, Int64 startTime, Int64 endTime,
                                   int tag, void* data, Int64 time) {
  // The times become pixels with the width and Max of this moment; the area keeps those pixels
  // when either changes later.
  const int index = areas_->AddRect(TRect(TimeToPixel(startTime), 20, TimeToPixel(endTime), 40));
  TAreaItem* item = areas_->GetItem(index);
  item->Kind = TAreaKind::Added;
  item->Caption = caption;
  item->Index = index;
  item->Data = data;
  item->Tag = tag;
  item->Time = time;
  // The history gets the listed item itself, not a copy, so a later SetAreaEnd also shapes what a
  // redo lists again.
  if (addToHistory) undo_.Push(index, item);
  SelectedIndex = index;
  Redraw();
  return index;
}

void TCustomRecordTrackBar::SetAreaEnd(int index, Int64 time) {
  TAreaItem* item = areas_->GetItem(index);
  if (!item) return;
  item->Area()->Right = TimeToPixel(time);
  const int w = Width();
  // Time is worked out from the truncated pixel, not from the argument, and in Duration's unit. At
  // width 400, Max 1000 and Duration 8000, a time of 503 gives pixel 201 and a Time of 4020.
  item->Time = w > 0 ? Round(static_cast<double>(item->Area()->Right) / w * static_cast<double>(Duration)) : 0;
  Redraw();
}

bool TCustomRecordTrackBar::DeleteArea(int index) {
  TAreaItem* listed = areas_->GetItem(index);
  if (!listed) return false;
  // An addition's history entry may point at the listed item, and Undo and Redo choose their
  // direction by Kind. Marking a copy as Deleted leaves the original's Kind as it was.
  TAreaItem* copy = areas_->MakeItem();
  copy->Area()->Left = listed->Area()->Left;
  copy->Area()->Top = listed->Area()->Top;
  copy->Area()->Right = listed->Area()->Right;
  copy->Area()->Bottom = listed->Area()->Bottom;
  copy->Kind = TAreaKind::Deleted;
  copy->Caption = listed->Caption;
  copy->Data = listed->Data;
  copy->Tag = listed->Tag;
  copy->Time = listed->Time;
  copy->ClipStart = listed->ClipStart;
  copy->ClipEnd = listed->ClipEnd;
  copy->StartOffset = listed->StartOffset;
  copy->EndOffset = listed->EndOffset;
  copy->Index = index;
  if (!areas_->Delete(index)) return false;
  // SelectedIndex is not touched here; RemoveCoveredAreas corrects it itself, and other callers
  // have to do the same.
  undo_.Push(index, copy);
  Invalidate();
  return true;
}

void TCustomRecordTrackBar::RemoveCoveredAreas(std::vector<int>& removed) {
  removed.clear();
  const TAreaItem* selected = GetCurrentArea();
  if (!selected) return;
  // The span and the item pointer are taken before the loop, because SelectedIndex no longer
  // matches the list once an earlier area is gone.
  const TRect span = selected->Area()->Rect();
  int before = 0;
  // Going backwards keeps the indexes still to be visited valid after each deletion.
  for (int i = areas_->GetCount() - 1; i >= 0; --i) {
    const TAreaItem* item = areas_->GetItem(i);
    // Shared edges count as covered: a selection of 100..200 removes 100..150 and 120..200 but
    // keeps 90..150.
    if (item == selected || item->Area()->Left < span.Left || item->Area()->Right > span.Right) continue;
    if (!DeleteArea(i)) continue;
    removed.push_back(i > 0 ? i - 1 : 0);
    if (i < SelectedIndex) ++before;
  }
  // Applied after the loop, since the comparisons need the old value. With area 3 selected and 4,
  // 2 and 1 deleted, two lay before it, so the selection becomes 1.
  SelectedIndex -= before;
  if (TAreaItem* now = GetCurrentArea()) now->Index = SelectedIndex;
}

// An addition is taken back or a deletion done again by unlisting the very
// item (wherever it sits now); the reverse lists it again in bar order.
void TCustomRecordTrackBar::Apply(TAreaItem* item, bool add, int& index) {
  if (add) {
    index = areas_->AddSorted(item);
  } else {
    // The index is read before the removal, so the caller learns where the area was. An item that
    // is not listed gives -1, which Delete refuses.
    index = areas_->IndexOf(item);
    areas_->Delete(index);
  }
}

bool TCustomRecordTrackBar::Undo(int& index, TAreaItem*& item) {
  if (!CanUndo()) return false;
  const int last = undo_.LastIndex();
  item = undo_.ItemAt(last);
  // The entry moves to the other history with its key and the same item pointer, so no item is
  // made or freed.
  redo_.Push(undo_.KeyAt(last), item);
  // Undoing a deletion lists its item again; undoing an addition unlists it. Redo makes the
  // opposite choice from the same Kind. SelectedIndex stays as it is, so the owner sets it from
  // the reported index.
  Apply(item, item->Kind == TAreaKind::Deleted, index);
  undo_.Delete(last);
  Redraw();
  return true;
}

bool TCustomRecordTrackBar::Redo(int& index, TAreaItem*& item) {
  if (!CanRedo()) return false;
  const int last = redo_.LastIndex();
  item = redo_.ItemAt(last);
  undo_.Push(redo_.KeyAt(last), item);
  Apply(item, item->Kind == TAreaKind::Added, index);
  redo_.Delete(last);
  Redraw();
  return true;
}

// Neither AddArea nor DeleteArea calls this, so the owner does so after a new action.
void TCustomRecordTrackBar::ClearRedo() {
  while (redo_.Count() > 0) redo_.Delete(redo_.LastIndex());
}

void TCustomRecordTrackBar::ClearHistory() {
  ClearRedo();
  while (undo_.Count() > 0) undo_.Delete(undo_.LastIndex());
}

bool TCustomRecordTrackBar::CurrentAreaOverlaps() const {
  const TAreaItem* item = GetCurrentArea();
  std::vector<int> found;
  // Only the yes or no matters, so the found indexes are dropped. With nothing selected the answer
  // is false.
  return item && areas_->FindOverlaps(item, found);
}

Int64 TCustomRecordTrackBar::GetCurrentAreaEnd() const {
  const TAreaItem* item = GetCurrentArea();
  const int w = Width();
  if (!item || w <= 0) return 0;
  // Measured on the Max scale, unlike the item's Time, and only as exact as a pixel: at width 400
  // and Max 2000, an end set to 1007 sits at pixel 201 and reads back as 1005.
  return Round(static_cast<double>(item->Area()->Right) / w * static_cast<double>(max_));
}

void TCustomRecordTrackBar::SetPosition(Int64 value) {
  // The low half is read as signed: 0x100000005 becomes 5, while 0x80000000 becomes negative and
  // is then clipped.
  Int64 v = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFF));
  // Min is applied first and Max last, so Max wins if the two are ever crossed; the setters do not
  // compare them.
  v = std::min(std::max(v, min_), max_);
  if (v == position_) return;
  // Stored before the event, so a handler reads the new position, and one that sets the same value
  // again returns at the test above.
  position_ = v;
  if (OnChanging) OnChanging(this);
  Repaint();
}

// The next paint draws the areas with the rest (from the off-screen buffer,
// so nothing flickers).
void TCustomRecordTrackBar::Redraw() { Invalidate(); }

// ---- Painting ----------------------------------------------------------------------------------------------

TRect TCustomRecordTrackBar::CursorRect() const {
  if (!cursorPart_) return TRect();
  const TSkinItemPos& p = cursorPart_->Position;
  // The travel is the width less the cursor and its margins. At width 400 with a cursor 10 wide
  // and margins of 5 it is 380; position 200 of 0..400 gives offset 190 and a rectangle from x 196
  // to 205.
  const Int64 length = static_cast<Int64>(Width()) - p.Width - p.X - p.X2;
  const Int64 range = max_ - min_;
  const Int64 offset =
      range != 0 && length > 0 ? Round(static_cast<double>((position_ - min_) * length) / static_cast<double>(range)) : 0;
  const int left = static_cast<int>(p.X + offset + 1);
  return TRect(left, p.Y - 1, static_cast<int>(offset + p.X + p.Width), p.Y - 1 + p.Height);
}

void TCustomRecordTrackBar::DrawAreas(TCanvas* canvas) {
  const int h = Height();
  const TAreaItem* selected = GetCurrentArea();
  auto draw = [&](const TAreaItem* item) {
    // Areas are painted over the full height; the stored top and bottom play no part here.
    const TRect r(item->Area()->Left, 0, item->Area()->Right, h);
    if (TSkinItemState* s = areaPart_ ? areaPart_->GetState(0) : nullptr) {
      s->Draw(canvas, r);
      return;
    }
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clGreen);
    canvas->Pen()->SetColor(clYellow);
    canvas->Rectangle(TRect(r.Left, 1, r.Right, h - 1));
  };
  for (int i = 0; i < areas_->GetCount(); ++i)
    if (areas_->GetItem(i) != selected) draw(areas_->GetItem(i));
  // Drawn last, so the selected area lies on top of those it overlaps.
  if (selected) draw(selected);
}

void TCustomRecordTrackBar::Paint() {
  DrawDesignTimeFrame(this, Canvas());
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0) return;
  TBitmap buffer;
  buffer.SetSize(w, h);
  TCanvas* c = buffer.Canvas();
  const TRect client(0, 0, w, h);
  if (TSkinItemState* s = background_ ? background_->GetState(0) : nullptr) {
    s->Draw(c, client);
  } else {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBlue);
    c->FillRect(client);
  }
  // The order sets the layers: background, then areas, then the cursor over both.
  DrawAreas(c);
  if (cursorPart_) {
    lastCursor_ = CursorRect();
    if (TSkinItemState* s = cursorPart_->SelectState(Enabled(), cursorHot_, dragging_)) s->Draw(c, lastCursor_);
  } else {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect(cursorX_ - 1, 0, cursorX_ + 1, h));
  }
  Canvas()->Draw(0, 0, &buffer);
}

// ---- Mouse -------------------------------------------------------------------------------------------------

void TCustomRecordTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  // Must be stored before SetPosition below, because PositionFromX reads it.
  cursorX_ = x;
  mouseY_ = y;
  if (ClientRect().Contains(TPoint(x, y))) {
    dragging_ = true;
    cursorHot_ = true;
    // Fires before the position moves, so a handler still sees the old one.
    if (OnTrackCursorDown) OnTrackCursorDown(this);
  }
  SetPosition(PositionFromX());
}

void TCustomRecordTrackBar::MouseMove(TShiftState shift, int x, int y) {
  if (dragging_) {
    // Keeps a drag beyond the edges in range: x equal to the width gives exactly Max.
    cursorX_ = std::clamp(x, 0, std::max(0, Width()));
    SetPosition(PositionFromX());
  }
  TGraphicControl::MouseMove(shift, x, y);
}

void TCustomRecordTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  // A release without a press inside the bar ends here and fires neither event.
  if (!dragging_) return;
  // Cleared before the handlers run, so Dragging() is already false in them. OnChange comes once
  // per drag, whether or not the position moved, while OnChanging reports each change on the way.
  dragging_ = false;
  Invalidate();
  if (OnTrackCursorUp) OnTrackCursorUp(this);
  if (OnChange) OnChange(this);
}
