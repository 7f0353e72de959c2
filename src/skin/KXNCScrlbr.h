#pragma once
// Skinned scroll bars in a window's non-client area.
//
// A window's standard scroll bars (WS_HSCROLL, WS_VSCROLL) are painted by the
// window system; TNCScrollBar paints them from the skin instead and leaves
// the scrolling itself to the window system and the window. It stands in
// front of the window's procedure (a control's WindowProc, or a raw
// window's GWLP_WNDPROC), clips the bars out of every non-client paint,
// paints the skin parts there, and plays the mouse itself: arrows and page
// clicks with auto-repeat, thumb dragging, a size grip. The scroll-bar
// functions that repaint bars without a message (SetScrollInfo,
// SetScrollPos, SetScrollRange) are hooked once per process (KXApiHook):
// for a window with an active skinned bar they update without the system's
// redraw and the skinned bars are repainted.
//
// TSkinControl is the general base: the subclass with a message filter and
// a non-client repaint entry point.
//
// Lifetimes: the owner control makes the object, attaches it once its window
// exists (CreateWnd) and frees it in its destructor, while the attached
// control is still alive. The window property "KX_HOOK_WNDPROP" points at the
// object's hook record while it is attached; it goes with the window or with
// the object, whichever ends first. Everything runs on the thread of the
// window (the main thread).
#include <functional>
#include <memory>

#include "skin/KXSkinEngine.h"
// A list view's "delete all items" (LVM_DELETEALLITEMS): its bars are not repainted meanwhile.
#include "platform/user/CommCtrlListView.h"
#include "platform/vcl/Controls.h"

class TNCScrollBar;

// What the hooked scroll-bar functions read of a window's skinned bars.
struct TNCHookRecord {
  TNCScrollBar* Owner = nullptr;  // whose thumb drag the hooks report
  std::function<void()> Repaint;  // the owner's RedrawNonClient without a DC
  bool Active = false;
  bool SuppressSystemRedraw = true;
  bool HandleTimers = true;
  bool MaskDuringTimers = true;  // the skinned combo box switches it off
  bool Dragging = false;         // from a thumb press until the scroll ends
  bool HoldRepaint = false;      // while an attached list view deletes all its items
  int TrackPos = 0;
};

// The atom naming the window property; 0 outside the library's life.
ATOM NCHookPropAtom();
// The record the window's property points at; nil when none.
TNCHookRecord* FindNCHookRecord(HWND hwnd);

// ---- Subclassing base ------------------------------------------------------------------------------------
class TSkinControl : public TPersistent {
  LUMIVO_CLASS(TSkinControl, TPersistent)

public:
  TSkinControl(TComponent* owner, TKXSkinEngine* engine);
  // Gives an attached control its WindowProc back, and a raw window (when
  // it still exists) its window procedure.
  ~TSkinControl() override;
  void Assign(TPersistent* source) override;

  TComponent* Owner() const { return owner_; }
  TKXSkinEngine* Engine() const { return engine_; }
  TWinControl* Control() const { return control_; }
  HWND Handle() const { return handle_; }
  bool Attached() const { return attached_; }
  bool Focused() const { return focused_; }
  bool RedrawEnabled() const { return redraw_; }
  // The window rectangle (screen) of the last RedrawNonClient.
  const TRect& LastWindowRect() const { return windowRect_; }

  // Subclasses the owner (a windowed control) through its WindowProc,
  // switches its DoubleBuffered on, notes its focus and invalidates it.
  virtual void AttachControl();
  // Subclasses a raw window through its window procedure.
  virtual void AttachWindow(HWND handle);
  // Paints the non-client look (PaintNonClient) on dc, or on a non-client
  // DC of the window clipped to region when dc is nil. Errors are swallowed.
  virtual void RedrawNonClient(HDC dc, HRGN region);

protected:
  // True: the saved procedure handles the message, then AfterMessage runs.
  virtual bool HandleMessage(TMessage& message);
  virtual void AfterMessage(TMessage& message);
  // The window was destroyed.
  virtual void Detached();
  virtual void PaintBackground(HDC dc, const TRect& rect);
  // windowRect: the window at the origin.
  virtual void PaintNonClient(HDC dc, const TRect& windowRect) {}
  // The procedure the subclass stands in front of.
  void CallSavedProc(TMessage& message);
  bool SubclassesRawWindow() const { return rawSubclassed_; }
  void SubclassControl(TWinControl* control);
  // Undoes a previous raw subclass first; leaves a window that another skin
  // control subclasses to it.
  void SubclassRawWindow(HWND handle);
  void UnsubclassRawWindow();
  void SetAttached(bool value) { attached_ = value; }
  // Turns false when the object is destroyed: loops that dispatch messages
  // hold a copy and stop touching the object.
  std::shared_ptr<bool> AliveToken() const { return alive_; }

  HWND handle_ = nullptr;
  TWinControl* control_ = nullptr;

private:
  friend LRESULT SkinControlRawWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // raw: the message came through the raw window's procedure.
  void SubclassProc(TMessage& message, bool raw);

  TKXSkinEngine* engine_;
  TComponent* owner_;
  TWndMethod savedMethod_;
  bool controlSubclassed_ = false;
  WNDPROC savedProc_ = nullptr;
  bool rawSubclassed_ = false;
  bool dispatchRaw_ = false;  // the message being handled came through the raw procedure
  TRect windowRect_;
  bool focused_ = false;
  bool attached_ = false;
  bool redraw_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- Scroll bars ----------------------------------------------------------------------------------------
// The element under the mouse or pressed.
enum class TNCScrollElement { None, LeftArrow, RightArrow, UpArrow, DownArrow, HorzThumb, VertThumb };
// Where a point lies along a bar; the values are the scroll codes they send.
enum class TNCBarHit { None = -1, LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, Thumb = 5 };

struct TNCBarMetrics {
  int ArrowLength = 0;   // for hit testing: the system arrow, at most half the bar
  int TrackLength = 0;   // the bar less two system arrows
  int SysArrowSize = 0;
  int ThumbLength = 0;
  int ThumbOffset = 0;   // within the track
  DWORD StyleBit = 0;    // WS_HSCROLL or WS_VSCROLL
  bool Scrollable = false;
  SCROLLINFO Info;       // range, page, position, track position
};

// Metrics of a bar of that length with the scroll information; tracking:
// the thumb follows the information's track position.
void CalcNCBarMetrics(TNCBarMetrics& metrics, int barLength, int sysArrowSize, int sysThumbSize,
                      const SCROLLINFO& info, bool tracking);
// The element at c pixels from the bar's start.
TNCBarHit NCBarHitTest(const TNCBarMetrics& metrics, int c);
// A thumb dragged to offset (at least 0; at most the end of the track, where
// the top position is reported): the scroll position, and offset clamped.
int NCThumbDragPosition(const TNCBarMetrics& metrics, int& offset);

class TNCScrollBar : public TSkinControl {
  LUMIVO_CLASS(TNCScrollBar, TSkinControl)

public:
  static constexpr UINT_PTR kRepeatTimer = 0xFFFF;
  static constexpr UINT kRepeatInterval = 50;  // ms after the first caret-blink delay

  TNCScrollBar(TComponent* owner, TKXSkinEngine* engine);
  // Stops the auto-repeat and takes the window property away when it still
  // points at this object's record.
  ~TNCScrollBar() override;
  void Assign(TPersistent* source) override;

  // Binds to a windowed control whose handle exists (call it in CreateWnd):
  // sets the window property, installs the hooks (not at design time) and,
  // the first time, subclasses the control's WindowProc; later calls (a new
  // window of the control) only update Track. Track: a thumb drag runs here.
  void AttachControlEx(TWinControl* control, bool track);
  // The same for a raw window; a previous raw subclass is undone first.
  void AttachWindowEx(HWND handle, bool track);
  void RedrawNonClient(HDC dc, HRGN region) override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool AddSizeGrid() const { return addSizeGrid_; }
  void SetAddSizeGrid(bool value);
  UnicodeString SkinName() const { return skinName_; }
  void SetSkinName(const UnicodeString& value);
  UnicodeString SizeGridSkinName() const { return sizeGridSkinName_; }
  void SetSizeGridSkinName(const UnicodeString& value);
  // Kept for the owner; the bar does not use them.
  Integer HorzScrollUnit() const { return horzScrollUnit_; }
  void SetHorzScrollUnit(Integer value) { horzScrollUnit_ = value; }
  Integer VertScrollUnit() const { return vertScrollUnit_; }
  void SetVertScrollUnit(Integer value) { vertScrollUnit_ = value; }
  void SetTimerMasking(bool value) { record_.MaskDuringTimers = value; }
  // Enabled and the bars' skin item exists.
  bool Active() const { return enabled_ && barItem_ != nullptr; }
  bool Track() const { return track_; }
  const TNCHookRecord& HookRecord() const { return record_; }

  // What the painting shows.
  TNCScrollElement HotElement() const { return hot_; }
  TNCScrollElement PressedElement() const { return pressed_; }
  bool GripHot() const { return gripHot_; }
  bool Dragging() const { return dragging_; }
  // The bar whose thumb the drag loop moves (SB_HORZ, SB_VERT), -1 for none.
  int DraggedBar() const { return thumbTracking_ ? dragBar_ : -1; }
  bool Repeating() const { return repeating_; }

  // Computes the layout now (it is computed before every paint and hit
  // test). Rectangles in window coordinates; an absent bar's is empty.
  void Layout();
  const TRect& HorzBarRect() const { return horzRect_; }
  const TRect& VertBarRect() const { return vertRect_; }
  const TRect& GripRect() const { return gripRect_; }
  bool GripShown() const { return gripShown_; }
  const TNCBarMetrics& BarMetrics(int bar) const { return metrics_[bar == SB_VERT ? 1 : 0]; }

protected:
  bool HandleMessage(TMessage& message) override;
  void AfterMessage(TMessage& message) override;
  void Detached() override;
  void PaintNonClient(HDC dc, const TRect& windowRect) override;

private:
  void Attach(HWND handle, bool track);
  void SkinReloaded(TKXSkinEngine* engine, Integer kind);
  // The window system's scroll information, without a drag's track position.
  static bool ReadScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);
  void ReleaseHookProp(HWND handle);
  void ResolveItems();
  void UpdateActive();
  void Repaint() { RedrawNonClient(nullptr, nullptr); }
  TNCBarMetrics& Metrics(int bar) { return metrics_[bar == SB_VERT ? 1 : 0]; }
  POINT ScreenToWindow(POINT screen) const;
  void NCPaint(TMessage& message);
  void Print(TMessage& message);
  bool HotTrack(TMessage& message);
  bool MouseLeave(TMessage& message);
  bool ButtonPress(TMessage& message);
  void ScrollMessage(TMessage& message);
  void AutoRepeatTick();
  void StopAutoRepeat();
  void EndDrag();
  void ThumbDrag(int bar, UINT scrollMessage);
  void GripDrag(POINT startScreen);
  bool AtSizableCorner() const;
  void PaintBar(HDC dc, int bar, const TRect& window);
  void PaintGrip(HDC dc);

  bool enabled_ = true;
  bool addSizeGrid_ = false;
  UnicodeString skinName_ = u"ScrollBar";
  UnicodeString sizeGridSkinName_ = u"SizeGrid";
  TSkinItem* barItem_ = nullptr;
  TSkinItem* gripItem_ = nullptr;
  DWORD style_ = 0, exStyle_ = 0;
  TRect horzRect_, vertRect_, gripRect_;
  bool gripShown_ = false;
  TNCBarMetrics metrics_[2];
  TNCScrollElement hot_ = TNCScrollElement::None;
  TNCScrollElement pressed_ = TNCScrollElement::None;
  bool gripHot_ = false;
  HCURSOR gripSavedCursor_ = nullptr;
  bool dragging_ = false;
  bool thumbTracking_ = false;
  int dragBar_ = SB_VERT;
  int dragStartOffset_ = 0;
  int dragStartCursor_ = 0;
  int trackPos_ = 0;
  bool repeating_ = false;
  UINT repeatMessage_ = 0;
  WORD repeatCode_ = 0;
  bool track_ = false;
  Integer horzScrollUnit_ = 1, vertScrollUnit_ = 1;
  TNCHookRecord record_;
};
