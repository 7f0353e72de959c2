#pragma once
// The slide strip (TSlideThumb): a vertical, scrolling column of large cover
// pictures with titles, one slide per slideshow, that the organize page shows
// in its thumbnail mode. Single selection with a hover highlight, keyboard
// and wheel scrolling, reordering by dragging a slide (an insertion marker
// shows where it lands, the strip scrolls by itself near its edges) and
// renaming a title in place.
//
// The strip knows nothing of the document: its owner fills it (AddSlide),
// attaches each slideshow to its slide and listens to its events. Slide i
// stands in slot i, whose top in strip coordinates is
//   SlotTop(i) = i * (H + 12) + 12  (H: the first slide's height, 165 when empty);
// every slide is as wide as the client area less 33 and keeps the 193:165
// shape.
//
// TSlide is a custom control owned and parented by the strip; it paints its
// own body, picture and title, and holds the title editor (TEditEx). The
// strip's TSlideList owns the slides: deleting an entry frees the slide.
//
// Main thread only. Freeing the strip frees its list, slides and marker.
#include <functional>
#include <memory>
#include <vector>

#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TBMPImage;
class TKXTimer;
class TShape;
class TSlide;
class TSlideThumb;

// A slide was dragged from position index1 to position index2.
using TExchangeEvent = std::function<void(TObject* sender, Integer index1, Integer index2)>;

// ---- The title editor ------------------------------------------------------------------------
// A single-line edit with centred text whose exit handler runs as soon as
// it loses the focus.
class TEditEx : public TEdit {
  LUMIVO_CLASS(TEditEx, TEdit)

public:
  explicit TEditEx(TComponent* owner);

protected:
  void DoExit() override;
};

// ---- A slide -----------------------------------------------------------------------------------
// How a slide paints: the body's three gradient colours (top, middle,
// bottom), the fill behind the picture (clNone: none) and the picture's frame.
struct TSlideLook {
  TColor Top, Middle, Bottom, PictureFill, PictureFrame;
};
// Its look for the state; selectedFrame: the strip's SelectedBorderColor.
TSlideLook SlideLookFor(bool selected, bool hovered, TColor selectedFrame);
// A colour moved towards white by fraction (0..1) of the way, per channel, rounded.
TColor LightenColor(TColor color, double fraction);

class TSlide : public TCustomControl {
  LUMIVO_CLASS(TSlide, TCustomControl)
  LUMIVO_MESSAGES(TSlide)

public:
  explicit TSlide(TComponent* owner);
  ~TSlide() override;

  // Shows the picture file (any supported format) reduced to the picture
  // area keeping its shape; a missing or unreadable file leaves it empty.
  void SetPicture(const UnicodeString& file);
  bool HasPicture() const { return picture_ != nullptr; }
  // The title: the label shows it whole when it fits, else the shortest
  // leading part that reaches the label's width less twice the width of
  // "..." followed by " ..."; the editor holds the full text.
  void SetTitle(const UnicodeString& text);
  const UnicodeString& Title() const { return title_; }
  const UnicodeString& LabelText() const { return labelText_; }
  void SetSelected(bool value);
  bool Selected() const { return selected_; }
  bool Hovered() const { return hovered_; }
  bool Dragging() const { return dragging_; }
  // Shows the editor over the label with its whole text selected, focused.
  void BeginRename();
  TEditEx* Editor() const { return editor_; }
  // Position in the strip's list; -1 without a strip.
  Integer Index() const;
  TSlideThumb* Strip() const { return strip_; }

  // The slideshow the slide stands for (set by the strip's owner).
  TComPtr<ITimeline> Slideshow;

  // Where the picture and the title are, in slide coordinates.
  TRect PictureRect() const;
  TRect LabelRect() const;

protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void WMSetFocus(TMessage& m);

private:
  friend class TSlideThumb;
  void PlaceEditor();
  void UpdateLabelText();
  void EditorKeyDown(TObject* sender, Word& key, TShiftState shift);
  void EditorExit(TObject* sender);
  // Ends the edit: committed, the title changes and the strip's
  // OnTitleChange fires.
  void EndRename();

  TSlideThumb* strip_ = nullptr;
  TEditEx* editor_ = nullptr;
  std::unique_ptr<TBMPImage> picture_;
  UnicodeString title_;
  UnicodeString labelText_;
  bool selected_ = false;
  bool hovered_ = false;
  bool dragging_ = false;
  bool escaped_ = false;  // Esc ended the edit: nothing is committed
  bool ending_ = false;
  TPoint pressScreen_{};
  int pressY_ = 0;
  int lastY_ = 0;
  bool movingUp_ = false;
  bool titleClick_ = false;
};

// ---- The list of slides ----------------------------------------------------------------------
class TSlideList {
public:
  ~TSlideList() { Clear(); }
  Integer Count() const { return static_cast<Integer>(slides_.size()); }
  TSlide* operator[](Integer index) const { return slides_[static_cast<size_t>(index)]; }
  Integer IndexOf(const TSlide* slide) const;
  void Add(TSlide* slide) { slides_.push_back(slide); }
  // Frees the slide at index.
  void Delete(Integer index);
  void Move(Integer from, Integer to);
  // Frees every slide.
  void Clear();

private:
  std::vector<TSlide*> slides_;
};

// ---- The strip ---------------------------------------------------------------------------------
class TSlideThumb : public TScrollingWinControl {
  LUMIVO_CLASS(TSlideThumb, TScrollingWinControl)
  LUMIVO_MESSAGES(TSlideThumb)

public:
  static constexpr int kGap = 12;             // between slots and above the first
  static constexpr int kSlideLeft = 16;
  static constexpr int kWidthLess = 33;       // slide width = client width - this
  static constexpr int kDragThreshold = 4;    // pixels before the drag cursor shows
  static constexpr TColor kMarkerColor = static_cast<TColor>(14969872);
  // While a dragged slide rests near an edge the strip goes on scrolling
  // at this pace (milliseconds of the message clock).
  static constexpr Cardinal kDragScrollInterval = 60;

  explicit TSlideThumb(TComponent* owner);
  ~TSlideThumb() override;

  TSlide* AddSlide(const UnicodeString& title, const UnicodeString& pictureFile);
  void DeleteSlide(Integer index);
  void DeleteSelectedSlide();
  // Frees every slide; nothing is selected afterwards and no OnChange fires.
  void Clear();
  void MoveSlide(Integer from, Integer to);
  void SelectSlide(Integer index);
  Integer SelectedIndex() const;
  TSlide* SelectedSlide() const;
  bool IsEditing() const;
  void DeselectAll();
  Integer Count() const { return slides_.Count(); }
  TSlide* Slide(Integer index) const { return slides_[index]; }
  const TSlideList& Slides() const { return slides_; }

  // Slot geometry in strip coordinates (scroll position not taken off).
  Integer SlotTop(Integer index) const;
  // The first slot whose top lies within (H + 12) / 2 of y (H: the last
  // slide's height); the last index when none does.
  Integer IndexAtPosition(Integer y) const;
  Integer ScrollPosition() const;
  void SetScrollPosition(Integer value);
  TShape* Marker() const { return marker_; }
  TKXTimer* DragScrollTimer() const { return dragTimer_; }

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TColor SelectedBorderColor() const { return selectedBorderColor_; }
  void SetSelectedBorderColor(TColor value);

  TNotifyEvent OnChange;
  TExchangeEvent OnExchange;
  TNotifyEvent OnTitleChange;
  TNotifyEvent OnSlideDblClick;

protected:
  void CreateParams(TCreateParams& params) override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheelDown(TShiftState shift, TPoint mousePos) override;
  bool DoMouseWheelUp(TShiftState shift, TPoint mousePos) override;
  void WMEraseBkgnd(TMessage& m);

private:
  friend class TSlide;
  Integer FirstSlideHeight() const;
  // Width and height of every slide and the marker's width from the client width.
  void FitSlides();
  // Places slides from..to in their slots (force: even those already
  // there); pumping: each moved slide is painted at once while shown.
  void LayoutSlides(Integer from, Integer to, bool force, bool pumping);
  void LayoutAll(bool pumping) { LayoutSlides(0, Count() - 1, true, pumping); }
  // Sizes, layout and scroll range after slides came, went or the strip resized.
  void Refit(bool pumping);
  void WheelBy(int delta);
  void ScrollLine(bool down);
  void SlideChanged(TSlide* slide);
  // Dragging a slide: the marker's margin, one step of a move with the left
  // button held (x, y in the slide), the automatic scroll near the edges
  // (true when it scrolled), the slide following the cursor with the marker,
  // the timer's repeat and the release.
  int MarginP() const;
  void DragStep(TSlide* slide, int x, int y);
  bool AutoScrollStep(TSlide* slide, bool dragCursor);
  void MoveDraggedSlide(TSlide* slide, int y);
  void DragTimerTick();
  void DragRelease(TSlide* slide);

  TSlideList slides_;
  TShape* marker_ = nullptr;
  TKXTimer* dragTimer_ = nullptr;
  TSlide* dragSlide_ = nullptr;
  TPoint dragPoint_{};
  TBorderStyle borderStyle_ = bsSingle;
  TColor selectedBorderColor_ = static_cast<TColor>(14969872);
};
