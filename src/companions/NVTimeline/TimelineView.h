#pragma once
// The timeline view's state, window, layout, painting and input (one
// object per manager). TimelineLayout.cpp lays the objects out and hit-tests
// points, TimelinePaint.cpp paints through the host's sink, TimelineInput.cpp
// turns mouse, keys, timers and drops into selection, scrolling, gestures and
// notifications; TimelineView.cpp holds the window and what ties them
// together.
//
// Geometry: the layout is kept in content coordinates (x from the left of the
// scrolled content, y from the top of the window) and recomputed only when
// the model, mode, zoom or size changed; scrolling moves it by scrollX.
// Timers run on the message clock (platform/user/Messages.h), so tests drive
// auto-scroll with a fake clock. Main thread only.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "companions/NVTimeline/TimelineNodes.h"
#include "platform/user/Windows.h"

namespace nvtl {

// Sizes in pixels.
inline constexpr int kRulerHeight = 24;
inline constexpr int kHeaderWidth = 112;
inline constexpr int kMainRowHeight = 64;
inline constexpr int kRowHeight = 26;
inline constexpr int kScrollBarHeight = 16;
inline constexpr int kScrollButton = 16;
inline constexpr int kPad = 8;             // left margin of the content
inline constexpr int kEdgeGrip = 4;        // an item's edge is grabbed within this distance
inline constexpr int kDragThreshold = 4;   // a move drag starts after this distance
inline constexpr int kCellWidth = 96;      // storyboard cell
inline constexpr int kCellThumbHeight = 64;
inline constexpr int kTransitionCell = 28;  // storyboard transition cell between cells
inline constexpr int kSlotWidth = 56;       // standard storyboard photo slot
inline constexpr int kStyleHead = 28;       // standard storyboard style head strip
inline constexpr int kMarkSize = 18;        // transition and motion marks on timeline items
inline constexpr int kHandleWidth = 11;     // play-head handle
inline constexpr int kAutoScrollZone = 24;  // drags near an edge scroll the view
inline constexpr UINT kAutoScrollMs = 40;
inline constexpr UINT_PTR kAutoScrollTimer = 1;
// Time per pixel of each zoom step (100-ns units): step 4 shows 40 px a second.
inline constexpr Int64 kTimePerPixel[NVTimelineZoomSteps] = {4000000, 2000000, 1000000, 500000, 250000,
                                                             125000,  62500,   31250,   15625};

// What a laid-out box shows.
enum class TBoxRole {
  RowBand,     // the strip of a row (node = the row)
  RowHeader,   // its header cell (node = the row)
  Item,        // main item, intro, credit or clip
  Slot,        // a style's photo slot
  Transition,  // a main item's transition cell or mark (node = kind 45)
  Motion,      // a main item's motion mark (node = kind 46)
};

struct TBox {
  TNVNode* Node = nullptr;
  TBoxRole Role = TBoxRole::Item;
  RECT Rect{};       // content coordinates (x not scrolled)
  int Lane = 0;      // the row icon (TNVRowIcon) of the box's row
};

// Where a point is.
enum class TZone { None, Body, LeftEdge, RightEdge };
struct THit {
  TNVNode* Node = nullptr;  // the item or part under the point
  TZone Zone = TZone::None;
  const TBox* Box = nullptr;
};

}  // namespace nvtl

class TNVView {
public:
  // The window class of the views, and the property that finds a window's view.
  static constexpr char16_t kWindowClass[] = u"NVTimelineView";
  TNVView();
  ~TNVView();
  TNVView(const TNVView&) = delete;
  TNVView& operator=(const TNVView&) = delete;

  // ---- Manager calls -------------------------------------------------------------------
  HRESULT CreateViewWindow(HWND parent, const RECT& rect, HWND* window);
  HRESULT DestroyViewWindow();
  HWND Window() const { return hwnd_; }
  void SetSink(INVRenderSink* sink) { sink_ = TComPtr<INVRenderSink>(sink); }
  TNVNode* Track(Integer kind) const;
  TComPtr<TNVNode> NewItem(Integer kind, INVControlItem* parent);
  void SetCursorTime(Int64 time);
  Int64 CursorTime() const { return cursor_; }
  void SetPlaybackFollow(bool on) { following_ = on; }
  void SetViewMode(Integer mode);
  Integer ViewMode() const { return mode_; }
  bool SetZoom(int step);  // false when the step is outside 0..8 or unchanged
  int Zoom() const { return zoom_; }
  void ScrollToCursor();
  // Shows (makes) or hides the intro or the credit item.
  void ShowEnd(TNVItemKind kind, bool show);
  TNVNode* Intro() const { return intro_.Get(); }
  TNVNode* Credit() const { return credit_.Get(); }
  TNVNode* Hot() const { return hot_.Get(); }
  TNVNode* Focused() const { return focused_.Get(); }
  void SetFocused(TNVNode* node);
  void DragFeedback(Integer kind, POINT pt, Integer state);
  void DragFeedbackEnd();

  // ---- Node calls ----------------------------------------------------------------------
  void ModelChanged();
  void ItemAdded(TNVNode& item, TNVNode& list);
  void ItemRemoved(TNVNode& item);

  // The window procedure's work.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // Exposed for the layout's users inside the module.
  bool IsTimeline() const { return mode_ == 1 || mode_ == 3; }
  bool IsStandard() const { return mode_ < 2; }
  int ScrollX() const { return scrollX_; }

private:
  // Layout (TimelineLayout.cpp)
  void EnsureLayout();
  void LayoutTimeline(int height);
  void LayoutStoryboard(int height);
  void AddMainItemBoxes(TNVNode& item, const RECT& rect);
  int TimeToX(Int64 time) const;  // content x of a time (timeline modes)
  Int64 XToTime(int contentX) const;
  RECT ToClient(const RECT& content) const;
  RECT RowsArea() const;          // client rectangle where items scroll
  RECT ScrollBarRect() const;
  RECT HandleRect() const;        // client rectangle of the play-head handle
  int MaxScroll() const;
  nvtl::THit HitTest(POINT client);
  RECT ClientRectOf(const TNVNode* node) const;
  const nvtl::TBox* BoxOf(const TNVNode* node) const;
  struct TThumbGeometry {
    RECT Track, Thumb;
  };
  TThumbGeometry ScrollGeometry() const;

  // Painting (TimelinePaint.cpp)
  void Paint();
  void ReleaseBuffer();
  void PaintContent(HDC dc, const RECT& update);
  void PaintBox(HDC dc, const nvtl::TBox& box, const RECT& rc);
  void PaintRuler(HDC dc, const RECT& update);
  void PaintHeaders(HDC dc);
  void PaintPlayHead(HDC dc);
  void PaintScrollBar(HDC dc);
  void PaintDropFeedback(HDC dc);
  void PaintThumbnail(HDC dc, const WideString& path, const RECT& area, bool tile);
  void Text(HDC dc, const RECT& rc, const WideString& text, nvtl::TBoxRole role, TNVTextAlign align);
  WideString Translated(const char16_t* id, const char16_t* english) const;
  Integer StateOf(const TNVNode* node) const;
  struct TThumb {
    GpImage* Image = nullptr;
    int Width = 0, Height = 0;
  };
  const TThumb& Thumbnail(const WideString& path, int height);
  void ClearThumbnails();

  // Input (TimelineInput.cpp)
  void MouseDown(POINT pt, WPARAM keys, bool right);
  void MouseMove(POINT pt, WPARAM keys);
  // The end of a gesture: released, or the mouse taken by another window
  // (a seek still ends and a change is still reported; a move drops nothing).
  void MouseUp(POINT pt, bool captureLost = false);
  void KeyDown(UINT key);
  void Wheel(int delta);
  void SetHot(TNVNode* node);
  void ClickSelect(TNVNode& node, WPARAM keys);
  void SelectOnly(TNVNode& node);
  void ClearAllSelections();
  void ScrollBy(int dx);
  void SetScroll(int x);
  void GestureStep(POINT pt);
  void GestureEnd(POINT pt);
  void ApplyOwnStep(Int64 position);
  void EndMoveDrag(POINT pt);
  void AutoScrollCheck(POINT pt);
  void AutoScrollTick();
  void StopAutoScroll();
  Int64 GesturePosition(int clientX) const;
  void SendSeek();
  LRESULT Notify(UINT msg, WPARAM wParam, LPARAM lParam);
  void Invalidate();
  // The edge grip a hot item on the timeline shows with the mouse at pt
  // (its box at rc): the right edge's, a clip's left edge's, or none.
  enum class TGrip { None, Left, Right };
  TGrip GripAt(const TNVNode& node, const RECT& rc, POINT pt) const;
  // Repaints what shows the node's hot state: its boxes (a row's header
  // too); the whole view for the view's own parts or a stale layout.
  void InvalidateHotState(const TNVNode* node);
  void SeekToX(int clientX);

  HWND hwnd_ = nullptr;
  TNVViewLinkPtr link_;
  TComPtr<INVRenderSink> sink_;
  TComPtr<TNVNode> tracks_[7];
  TComPtr<TNVNode> intro_, credit_;
  TComPtr<TNVNode> handlePart_, rulerPart_, headerPart_, emptyPart_, scrollPart_;
  TComPtr<TNVNode> hot_, focused_;
  Integer mode_ = 2;
  int zoom_ = NVTimelineZoomStart;
  int scrollX_ = 0;
  Int64 cursor_ = 0;
  bool following_ = false;

  // Layout
  bool layoutDirty_ = true;
  int layoutWidth_ = 0, layoutHeight_ = 0;
  int contentWidth_ = 0;
  std::vector<nvtl::TBox> boxes_;

  // Painting
  HDC memDC_ = nullptr;
  HBITMAP memBitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  int memWidth_ = 0, memHeight_ = 0;
  std::map<std::pair<WideString, int>, TThumb> thumbs_;

  // Gestures
  enum class TGesture { None, Pending, Edge, MoveDrag, Seek, ScrollThumb };
  TGesture gesture_ = TGesture::None;
  TComPtr<TNVNode> dragNode_;     // the item dragged
  TComPtr<TNVNode> recordItem_;   // the item the change record names
  TNVChangeType changeType_ = TNVChangeType::Length;
  POINT downPt_{};
  Int64 lastPos_ = 0;     // the dragged position at the last step (as the mouse has it)
  int downScroll_ = 0;
  Int64 origPos_ = 0;     // the dragged position when the gesture began
  Int64 origStart_ = 0, origLength_ = 0, origTrimIn_ = 0;
  bool moved_ = false;
  bool deferredSelect_ = false;  // a press on a selected item selects it alone on release without a drag
  WPARAM downKeys_ = 0;
  POINT lastPt_{};
  int thumbGrab_ = 0;

  // Drop feedback
  bool dropShown_ = false;
  bool dropActive_ = false;  // a resource is being dragged over the view
  TComPtr<TNVNode> dropTarget_;
  POINT dropPt_{};

  bool autoScrolling_ = false;
};
