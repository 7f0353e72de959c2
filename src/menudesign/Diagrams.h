#pragma once
// The design surface: a panel (TDiagramPanel) that shows a logical page at a
// zoom and holds items (TDiagramItem) the mouse selects, moves, resizes by
// eight handles and turns by a ninth. Every menu element derives from the item.
//
// Concepts.
// - Units: an item's integer and float bounds are client pixels of the panel
//   (they move when the panel scrolls); page coordinates are client
//   coordinates plus the scroll positions; logical units (those of templates
//   and of the project's menu pages) are page coordinates divided by the zoom.
//   BoundsF keeps the fractions the integer bounds round away, so zooming,
//   scrolling and dragging never drift.
// - Angle: degrees about the item's centre, positive clockwise. Turning never
//   changes the bounds: the panel paints the item turned and turns mouse
//   points back (ParentToItemClient) before the item sees them.
// - The item asks the panel what the surface allows (designing, options,
//   zoom, page extent) through the control messages of core/AppMessages.h;
//   without a panel every question has its neutral answer.
// - Drags: a press on a selected item of a designing surface snapshots every
//   item (CM_DIAGRAMDRAGSTART); each mouse move computes the total movement
//   since the press, lets the panel veto it and every selected item shrink it
//   (check pass), then every selected item applies it to its own snapshot
//   (apply pass). Steps never accumulate. The release ends the drag at the
//   panel first (which may undo an overlapping result), then at the items.
// - The geometry of zones, constraints and the apply passes is plain
//   functions below (namespace diagram), which the items call.
//
// Threads: the main (user-interface) thread only. Lifetimes: items are
// controls parented and usually owned by the panel's owner; the panel clears
// its references (focused item, item under the mouse) when an item goes.
#include <cstdint>
#include <memory>

#include "gdiplus/GdiPlus.h"
#include "platform/vcl/Forms.h"

class TGPGraphics;
class TGPBitmap;
class TPNGImage;
class TDiagramPanel;

using TDiagramRectF = GpRectF;
using TDiagramPointF = GpPointF;

// ---- Item state and options (bit numbers) -------------------------------------------------------
enum class TDiagramItemState : int {
  Selected = 0,  // disSelected
  Hot = 1,       // disHot: under the mouse, or just reached by keyboard
  Pressed = 2,   // disPressed: the left button went down on it
  Moving = 3,    // disMoving
  Resizing = 4,  // disResizing
  Rotating = 5,  // disRotating
};
enum class TDiagramItemOption : int {
  HandCursor = 0,  // dioHandCursor: the hand-point cursor while the surface is not designing
  Movable = 1,     // dioMovable
  Resizable = 2,   // dioResizable
  Rotatable = 3,   // dioRotatable
  ShowFrame = 4,   // dioShowFrame
  TabStop = 5,     // dioTabStop: reached by Tab when the surface is not designing
  MayOverlap = 6,  // dioMayOverlap: left out of the panel's overlap test
  KeepAspect = 7,  // dioKeepAspect: resizing keeps width:height
};
// The options a new item has: movable, resizable, rotatable, frame shown, tab stop.
constexpr std::uint8_t kDiagramItemDefaultOptions = 62;

// ---- Panel options (bit numbers) ---------------------------------------------------------------
enum class TDiagramPanelOption : int {
  RubberBand = 0,    // dpoRubberBand
  ZoomToFit = 1,     // dpoZoomToFit
  CenterPage = 2,    // dpoCenterPage
  Designing = 3,     // dpoDesigning
  AllowOverlap = 4,  // dpoAllowOverlap
  ClampCenter = 5,   // dpoClampCenter: only the item's centre is kept on the page
  KeyboardNav = 6,   // dpoKeyboardNav
};
// A new panel allows overlap and keyboard navigation.
constexpr std::uint8_t kDiagramPanelDefaultOptions = 0x50;
enum class TDiagramPaintFlag : int {
  Transparent = 0,  // dpfTransparent: the background is not cleared
};

enum class TDiagramDragKind : int { None = 0, Move = 1, Resize = 2, Rotate = 3 };

// Hit zones (the numbers travel in the drag messages).
namespace diagramzone {
constexpr int None = 0;
constexpr int Body = 1;
constexpr int TopLeft = 2;
constexpr int Top = 3;
constexpr int TopRight = 4;
constexpr int Left = 5;
constexpr int Right = 6;
constexpr int BottomLeft = 7;
constexpr int Bottom = 8;
constexpr int BottomRight = 9;
constexpr int Rotate = 10;
}  // namespace diagramzone

// What CM_DIAGRAMGETPAGEINFO fills, in this order.
struct TDiagramPageInfo {
  int ScrollX = 0, ScrollY = 0;  // the panel's scroll positions
  int RangeX = 0, RangeY = 0;    // the scroll ranges: the page size times the zoom, pixels
  int PageWidth = 0, PageHeight = 0;  // the logical page size
};

// The cursors of the rotate handle (registered numbers; crDefault until
// RegisterDiagramCursors ran).
extern TCursor crRotate;
extern TCursor crRotating;
// Loads the program's "Rotate" and "Rotating" cursors into the screen's
// cursor table (once; needs the Screen). The panel's constructor calls it.
void RegisterDiagramCursors();
// Takes both out of the table again (shut-down).
void UnregisterDiagramCursors();

// ---- Geometry: plain functions ----------------------------------------------------------------
namespace diagram {

// The size limits of an item (0: no limit).
struct TSizeLimits {
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// The 7 x 7 cell of a handle zone (2..10) of an item W x H (item
// coordinates, before rotation); empty when the item has no such handle
// (top and bottom centre need W > 28, left and right middle H > 28, the
// rotate handle W > 21).
TRect HandleCell(int zone, int width, int height);
// The zone under an item point of a selected item on a designing surface
// (the caller checks those two): the rotate handle, then handles 2..9, then
// the body, as the options allow; right and bottom edges excluded.
int HitZone(int x, int y, int width, int height, std::uint8_t options);
// The cursor of a zone: resize cursors turn with the item in 45° steps.
TCursor ZoneCursor(int zone, double angle, bool pressed);
// The drag kind of a zone.
TDiagramDragKind DragKindOfZone(int zone);
// An angle in degrees kept in (-360, 360) with its sign: frac(a / 360) x 360.
double NormalizeAngle(double angle);

// The move check: (dx, dy) shrunk so that the item (or only its centre)
// stays on the zoomed page.
void ConstrainMove(const TDiagramRectF& start, const TDiagramPageInfo& page, bool clampCenter, float& dx, float& dy);
// The resize check of a zone for an unturned item without centre clamping
// (the caller leaves it out otherwise): aspect, size limits, page edges.
void ConstrainResize(int zone, const TDiagramRectF& start, const TDiagramPageInfo& page, const TSizeLimits& limits,
                     bool keepAspect, float& dx, float& dy);
// The bounds after a resize of the snapshot by (dx, dy) at a zone, the item
// turned by angle: the opposite handle stays where it is on screen.
TDiagramRectF ApplyResize(int zone, const TDiagramRectF& start, double angle, bool keepAspect, float dx, float dy);
// The turn of the rotate handle dragged by (dx, dy) from the centre along the
// item's start axes: straight up 0, right 90, down 180.
double RotateAngle(float dx, float dy);

// Small helpers.
bool PointInRectXY(const TRect& r, int x, int y);  // right and bottom excluded
bool RectsIntersect(const TRect& a, const TRect& b);
TPoint RectCenter(const TRect& r);  // rounded halves
// A point turned about a centre by degrees (clockwise on screen).
TPoint RotatePoint(const TPoint& p, const TPoint& centre, double angle);
TDiagramPointF RotatePointF(const TDiagramPointF& p, const TDiagramPointF& centre, double angle);
// The axis-aligned box of a rectangle turned about its centre.
TDiagramRectF RotatedBoundingBox(const TDiagramRectF& r, double angle);

}  // namespace diagram

// ---- The item ---------------------------------------------------------------------------------
using TDiagramKeyEvent = std::function<void(TObject* sender, Word& key, TShiftState shift)>;
using TDiagramKeyPressEvent = std::function<void(TObject* sender, WideChar& key)>;

class TDiagramItem : public TControl {
  LUMIVO_CLASS(TDiagramItem, TControl)
  LUMIVO_MESSAGES(TDiagramItem)

public:
  explicit TDiagramItem(TComponent* owner);
  ~TDiagramItem() override;

  // ---- Virtual operations
  // The zone under an item point (before rotation).
  virtual int GetHitZone(int x, int y);
  virtual TCursor GetZoneCursor(int zone);
  // One drag step of a zone: check pass, apply pass (only while designing and pressed).
  virtual void ResizeByZone(int zone, float dx, float dy);
  // Frame and handles; the graphics' origin is the item's corner, turned.
  virtual void PaintDecorations(TGPGraphics& graphics);
  // The element's picture or text; empty here.
  virtual void PaintContent(TGPGraphics& graphics);
  // Invalidates the area the item may cover, handles included.
  virtual bool InvalidateWithHandles();
  // PaintContent with csPaintCopy set for the duration.
  virtual void PaintCopy(TGPGraphics& graphics);

  // ---- Bounds
  void SetBounds(int left, int top, int width, int height) override;
  void Invalidate() override;
  const TDiagramRectF& BoundsF() const { return boundsF_; }
  void SetBoundsF(float left, float top, float width, float height);
  void SetBoundsRectF(const TDiagramRectF& r) { SetBoundsF(r.X, r.Y, r.Width, r.Height); }
  // BoundsF, with X (Y) taken from Left (Top) when they differ by more than a pixel.
  TDiagramRectF GetPaintRect() const;
  // The item in page units at zoom 1.
  TDiagramRectF GetLogicalRectF();
  TRect GetLogicalRect();
  float LogicalWidth() { return GetLogicalRectF().Width; }
  float LogicalHeight() { return GetLogicalRectF().Height; }
  // GetLogicalRect with the turn: the box of the turned corners.
  TDiagramRectF GetLogicalBoundingRectF();
  TRect GetLogicalBoundingRect();
  void SetLogicalBounds(const TRect& r);
  void SetLogicalBoundsF(const TDiagramRectF& r);

  // ---- Zoom, font, angle
  double GetZoom();
  float FontSizeF() const { return fontSizeF_; }
  void SetFontSizeF(float size);
  double Angle() const { return angle_; }
  void SetAngle(double angle);

  // ---- State and options
  bool HasState(TDiagramItemState bit) const { return (state_ >> static_cast<int>(bit)) & 1; }
  void SetState(TDiagramItemState bit, bool value);
  bool HasOption(TDiagramItemOption bit) const { return (options_ >> static_cast<int>(bit)) & 1; }
  void SetOption(TDiagramItemOption bit, bool value);
  std::uint8_t State() const { return state_; }
  std::uint8_t Options() const { return options_; }
  void SetOptions(std::uint8_t value);
  bool Selected() const { return HasState(TDiagramItemState::Selected); }

  // ---- Questions to the panel
  bool IsDesigning();
  bool ParentHasOption(TDiagramPanelOption bit);
  TDiagramPageInfo GetPageInfo();

  // ---- Drags
  int HitZoneValue() const { return hitZone_; }
  const TDiagramRectF& DragStartBounds() const { return dragStartBounds_; }
  double DragStartAngle() const { return dragStartAngle_; }
  // The bounds or the angle differ from the snapshot of the last drag start.
  bool ChangedSinceDragStart() const;
  // Puts the snapshot back while a drag is armed (the panel undoes a drag).
  void RestoreDragStart();
  // Around a scroll of the panel: keeps the fractions of BoundsF.
  void RememberScrollOrigin();
  void ApplyScrollShift();
  // A point of the parent's client area turned back about the item's centre
  // and made item-relative.
  TPoint ParentToItemClient(const TPoint& p);

  // Keys (forwarded by the panel; the item has no window).
  TDiagramKeyEvent OnKeyDown;
  TDiagramKeyPressEvent OnKeyPress;
  TDiagramKeyEvent OnKeyUp;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // Snapshot of the bounds and angle (a drag begins).
  void SnapshotDragStart();
  // The parent's answer to a control message (0 without a parent).
  LRESULT AskParent(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

  // Constraint and apply passes of this item (a selected one).
  virtual void ConstrainDrag(int zone, float& dx, float& dy);
  virtual void ApplyDrag(int zone, float dx, float dy);

  void CMDiagramDragStart(TMessage& m);
  void CMDiagramDragCheck(TMessage& m);
  void CMDiagramDragApply(TMessage& m);
  void CMDiagramDragEnd(TMessage& m);
  void CMFocusChanged(TMessage& m);
  void CMHitTest(TMessage& m);
  void CMMouseActivate(TMessage& m);
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMVisibleChanged(TMessage& m);
  void WMKeyDown(TMessage& m);
  void WMKeyUp(TMessage& m);
  void WMChar(TMessage& m);

private:
  friend class TDiagramPanel;
  void ShowCursorNow(TCursor cursor);
  void ApplyFontZoom();

  TDiagramRectF boundsF_{0, 0, 100, 50};
  float fontSizeF_ = 0;
  TDiagramRectF dragStartBounds_{};
  TPoint dragStartCursor_;
  double dragStartAngle_ = 0;
  int hitZone_ = diagramzone::None;
  TDiagramPointF dragStartCorners_[4]{};  // TL, TR, BR, BL
  double angle_ = 0;
  std::uint8_t state_ = 0;
  std::uint8_t options_ = kDiagramItemDefaultOptions;
  TPoint scrollOrigin_;
  TDiagramRectF scrollOriginF_{};
};

// ---- The panel --------------------------------------------------------------------------------
using TDiagramItemEvent = std::function<void(TObject* sender, TControl* control)>;
using TDiagramSelectEvent = std::function<void(TObject* sender, TDiagramItem* item)>;
using TDiagramDragQueryEvent = std::function<void(TObject* sender, TDiagramDragKind kind, bool& allow)>;
using TDiagramDragEndEvent = std::function<void(TObject* sender, TDiagramDragKind kind)>;

class TDiagramPanel : public TScrollBox {
  LUMIVO_CLASS(TDiagramPanel, TScrollBox)
  LUMIVO_MESSAGES(TDiagramPanel)

public:
  explicit TDiagramPanel(TComponent* owner);
  ~TDiagramPanel() override;

  // ---- Page and zoom
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  void ZoomToFit();
  int PageWidth() const { return pageWidth_; }
  void SetPageWidth(int width);
  int PageHeight() const { return pageHeight_; }
  void SetPageHeight(int height);
  // Scales every child's bounds, size limits and font (float bounds for items).
  void ScaleItems(double sx, double sy);
  // Scrolls to page position (x, y) keeping the items' fractions.
  void ScrollTo(int x, int y);

  // ---- Options
  bool HasPanelOption(TDiagramPanelOption bit) const { return (options_ >> static_cast<int>(bit)) & 1; }
  void SetPanelOption(TDiagramPanelOption bit, bool value);
  std::uint8_t PanelOptions() const { return options_; }
  bool HasPaintFlag(TDiagramPaintFlag bit) const { return (paintFlags_ >> static_cast<int>(bit)) & 1; }
  void SetPaintFlag(TDiagramPaintFlag bit, bool value);
  TColor MarginColor() const { return marginColor_; }
  void SetMarginColor(TColor value);
  // Width and height of the margins around a centred page (0 when not centred).
  int SpareWidth();
  int SpareHeight();

  // ---- Selection
  TDiagramItem* GetSelectedItem() const;
  int SelectedCount() const;
  TDiagramItem* FocusedItem() const { return focusedItem_; }
  void SetFocusedItem(TDiagramItem* item);
  void SelectItem(TDiagramItem* item);
  void SelectAllItems(bool value);
  void DeselectAll();
  void RestoreAllItems();
  // Some item was moved, resized or turned by the last drag (a click
  // without a move changes nothing).
  bool AnyItemChangedSinceDragStart();
  bool HasOverlap();
  TDiagramItem* FindNextItem(TDiagramItem* current, bool forward, bool wrap, bool checkTabStop);
  void SelectNextItem(TDiagramItem* current, bool forward, bool wrap, bool checkTabStop);
  TRect RubberBandRect() const { return rubberBandRect_; }

  // ---- Hit testing (client coordinates)
  TDiagramItem* GetHandleItemAt(int x, int y);
  TDiagramItem* SelectedItemAt(int x, int y);
  TDiagramItem* ItemAtPoint(const TPoint& p, bool allowDisabled);
  TControl* ControlAtPosEx(const TPoint& p, bool allowDisabled);
  static TControl* ControlAtScreenPoint(const TPoint& screen, bool allowDisabled);
  TControl* MouseOverControl() const { return mouseOverControl_; }

  // Hands the message to every non-windowed child in order until one answers.
  void BroadcastToItems(TMessage& message);

  // ---- Painting
  virtual void PaintBackground(TGPGraphics& graphics);
  // The page without decorations (renders and copies).
  virtual void PaintPage(TGPGraphics& graphics);
  void PaintItems(TGPGraphics& graphics, bool force);
  void PaintItemDecorations(TGPGraphics& graphics);
  void PaintRubberBand(TGPGraphics& graphics);
  static void SetQuality(TGPGraphics& graphics);
  // The page drawn into a new W x H ARGB bitmap (the caller owns it).
  std::unique_ptr<TGPBitmap> RenderToBitmap(bool transparent, int width, int height);
  std::unique_ptr<TPNGImage> RenderToPNG(bool transparent, int width, int height);

  // ---- Events
  TDiagramItemEvent OnItemAdded;
  TDiagramItemEvent OnItemRemoved;
  TDiagramSelectEvent OnSelectItem;
  TDiagramSelectEvent OnItemClick;
  TDiagramDragQueryEvent OnDragQuery;
  TDiagramDragEndEvent OnDragEnd;

  void WndProc(TMessage& message) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(Word& key, TShiftState shift) override;
  // Background, items, decorations and rubber band; within area when given.
  void PaintAll(HDC dc, const TRect* area = nullptr);
  void SelectInRubberBand();

  void CMDiagramGetZoom(TMessage& m);
  void CMDiagramGetPageInfo(TMessage& m);
  void CMDiagramIsDesigning(TMessage& m);
  void CMDiagramGetOption(TMessage& m);
  void CMDiagramDragCheck(TMessage& m);
  void CMDiagramDragEnd(TMessage& m);
  void CMDiagramSelectionChanged(TMessage& m);
  void CMControlChange(TMessage& m);
  void CMFocusChanged(TMessage& m);
  void CMMouseActivate(TMessage& m);
  void CNKeyDown(TMessage& m);
  void WMNCCalcSize(TMessage& m);
  void WMNCPaint(TMessage& m);
  void WMPaint(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMSetCursor(TMessage& m);
  void WMHScroll(TMessage& m);
  void WMVScroll(TMessage& m);

private:
  bool RouteMouse(TMessage& message);
  void MouseActivateAt(const TPoint& p);
  void UpdateMouseOver(TControl* target);
  bool DispatchToItem(TMessage& message, TControl* capture);
  void SetMouseOverControl(TControl* control);
  void RecalcFrame();
  int BorderThickness();
  template <class F>
  void ForEachItem(F&& f);

  TPoint rubberStart_, rubberEnd_;
  double zoom_ = 1.0;
  int pageWidth_ = 0, pageHeight_ = 0;
  TRect rubberBandRect_;
  TDiagramItem* focusedItem_ = nullptr;
  std::uint8_t options_ = kDiagramPanelDefaultOptions;
  std::uint8_t paintFlags_ = 0;
  TControl* mouseOverControl_ = nullptr;
  TColor marginColor_ = clBtnFace;
  bool mouseLeavePending_ = false;
  bool rubberBandActive_ = false;
};
