#pragma once
// The streamed form of a skinned list view's items (the "ItemData" binary
// property it writes and reads, and the older "Data" property it still
// reads), as plain records, and the small rules of the view that need no
// window: the sort-mark cycle, column width limits, the progress column's
// number, the auto-scroll zones of a drag and the caret insert mark's place.
// The layouts are in docs/formats/list-items.md.
//
// Stateless; any thread.
#include <cstdint>
#include <functional>
#include <vector>

#include "Common/VCLComponents/KXControls/KXClasses.h"
#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Types.h"

// One item as streamed.
struct TKXListItemRecord {
  int32_t ImageIndex = -1;
  int32_t StateIndex = -1;
  int32_t OverlayIndex = -1;
  int32_t GroupID = -1;
  int32_t Tag = 0;  // the integer kept for the owner
  bool CheckBoxVisible = true;
  bool Checked = false;
  int32_t Data = 0;
  UnicodeString Caption;
  std::vector<UnicodeString> SubItems;
  std::vector<int16_t> SubItemImages;  // one per sub-item (-1 none)
};

// "ItemData": version 1, texts cut to 255 characters (the length is one byte).
void WriteListItemData(TStream& stream, const std::vector<TKXListItemRecord>& items);
// Reads from the stream's position to its end. A short, oversized or
// inconsistent block raises EReadError naming what is wrong; nothing is
// returned then.
std::vector<TKXListItemRecord> ReadListItemData(TStream& stream);
// The older "Data": 8-bit texts (Latin-1), sub-item images only when present.
std::vector<TKXListItemRecord> ReadLegacyListItemData(TStream& stream);

// ---- Rules without a window -----------------------------------------------------------------------
enum class TKXColumnSortStyle { smsNone, smsAsc, smsDesc };

// What a click on a column's header makes of its mark: none -> ascending ->
// descending -> ascending.
TKXColumnSortStyle NextSortMark(TKXColumnSortStyle mark);

// A width below minWidth (and not negative) becomes minWidth, else one above
// a positive maxWidth becomes maxWidth.
int ClampColumnWidth(int width, int minWidth, int maxWidth);

// The progress column's value: the text as an integer, or its leading
// integer when only the start is a number ("45%" -> 45); false when it does
// not start with a number.
bool ParseProgressText(const UnicodeString& text, int& value);

// The edge zones of a view being dragged over, 40 pixels deep.
constexpr int kAutoScrollZone = 40;
enum class TKXAutoScrollDir { None, Left, Right, Up, Down };
struct TKXAutoScroll {
  TKXAutoScrollDir Dir = TKXAutoScrollDir::None;
  int Dx = 0, Dy = 0;  // the step: the distance into the zone (negative up and left)
};
// Horizontal zones (left and right) when horizontal, else vertical ones (top
// and bottom); none when the view has no scroll bar that way.
TKXAutoScroll AutoScrollAt(const TPoint& p, const TSize& client, bool horizontal, bool canScroll);

// The caret form of the insert mark: 8 pixels wide, as high as the item.
constexpr int kInsertCaretWidth = 8;
// Its top-left from the item's bounds: with the top arrangement before the
// item 5 left of it (its left when that is below 5), after it 5 right of it
// (its right when that passes the client width); with the left arrangement
// at the item's left or right, 5 below its top.
TPoint InsertCaretPos(const TRect& itemBounds, bool after, bool leftArrangement, int clientWidth);

// ---- The skinned header's picture -------------------------------------------------------------------
class TCanvas;
class TFont;
class TSkinItem;

// One cell of the header, in position order (left to right).
struct TKXHeaderCell {
  TRect Rect;
  UnicodeString Caption;
  int Alignment = 0;  // TAlignment: left, right, centre
  TKXColumnSortStyle SortMark = TKXColumnSortStyle::smsNone;
  bool Hot = false, Pressed = false;
};

// Paints the whole header onto the canvas (client: the header's client
// area): every cell from part 0 of the skin item in its state (normal, hot,
// pressed) with the state's font, else a raised edge on button face; the
// caption (single line, centred vertically, end ellipsis) and, with
// showSortMark, the grey sort arrow; the rest of the header right of the last
// cell in state 0; the divider (state 0 of part 1) at the left edge of every
// cell but the first and inside the right end of the last one.
void PaintKXHeader(TCanvas* canvas, const TRect& client, const std::vector<TKXHeaderCell>& cells, TSkinItem* skin,
                   TFont* font, bool showSortMark);

// ---- The searching-folder animation ----------------------------------------------------------------
// A spinner of twelve dots round a circle, the brightest stepping on every
// 80 ms while it plays, on the colour it is given. A child window of the view
// that shows it, centred in it; hidden while stopped.
class TKXSearchAnimate : public TCustomControl {
  LUMIVO_CLASS(TKXSearchAnimate, TCustomControl)

public:
  static constexpr int kSize = 48, kDots = 12, kInterval = 80;

  explicit TKXSearchAnimate(TComponent* owner);
  ~TKXSearchAnimate() override;

  bool Playing() const { return timer_->Enabled(); }
  int Frame() const { return frame_; }
  // Centres the spinner in its parent's client area.
  void CenterInParent();
  void Play();
  void Stop();

protected:
  void Paint() override;

private:
  void Step(TObject* sender);
  TKXTimer* timer_;
  int frame_ = 0;
};

// ---- Drag cursors and auto-scrolling ---------------------------------------------------------------
enum class TKXListCursor { DragMultiIcon, AutoScrollUp, AutoScrollDown, AutoScrollLeft, AutoScrollRight };
// The screen's cursor index of one of the list view's cursors (data/Cursors),
// added to the screen's cursors on first use; crDefault when it cannot be loaded.
TCursor KXListCursor(TKXListCursor which);
// The cursor of a zone (crNone for none).
TCursor AutoScrollCursor(TKXAutoScrollDir dir);

// The auto-scrolling of a view being dragged over: in an edge zone the
// cursor shows the way and a window timer (id 11, every 25 ms) scrolls the
// view by the step; it stops when the view cannot scroll further, when the
// mouse leaves the zone or the view, and when the drag ends. The view
// forwards WM_TIMER with the id to Timer(). Main thread; lives in its view.
class TKXAutoScroller {
public:
  static constexpr UINT_PTR kTimerId = 11;
  static constexpr UINT kInterval = 25;
  // scroll: scrolls the view by (dx, dy); false when it could not move.
  TKXAutoScroller(TWinControl* view, std::function<bool(int dx, int dy)> scroll)
      : view_(view), scroll_(std::move(scroll)) {}
  ~TKXAutoScroller() { Stop(); }

  // A drag over the client point: the zone and its step (None outside);
  // starts or stops the timer. The caller shows the zone's cursor and hides
  // the drag image inside a zone.
  TKXAutoScroll DragOver(const TPoint& p, bool horizontal, bool canScroll);
  void Stop();
  bool Running() const { return running_; }
  const TKXAutoScroll& Zone() const { return zone_; }
  // One timer tick: scrolls by the step, or stops when the mouse is no longer
  // in the view or the view did not move.
  void Timer();

private:
  TWinControl* view_;
  std::function<bool(int, int)> scroll_;
  TKXAutoScroll zone_;
  bool running_ = false;
};
