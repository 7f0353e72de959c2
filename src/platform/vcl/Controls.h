#pragma once
// Controls: the base of everything shown in a window. TControl (position,
// appearance, mouse, messages), TWinControl (a window of its own, made when
// first needed; children, focus, keyboard, alignment), TGraphicControl
// (drawn on its parent) and TCustomControl (a window with a canvas), the
// hint window, and the control library's own messages (CM_*, CN_*).
//
// Messages reach a control through WindowProc (by default WndProc), which
// ends in Dispatch: the handler registered for the message number in the
// class's message map (the nearest class up the chain that has one), else
// DefaultHandler. A class declares its map with LUMIVO_MESSAGES in its body
// and fills it in its .cpp file:
//
//   LUMIVO_MESSAGE_MAP(TKXButton) {
//     m.On(CM_MOUSEENTER, &TKXButton::CMMouseEnter)
//      .On(WM_LBUTTONUP, &TKXButton::WMLButtonUp);
//   }
//
// A handler passes a message on to its ancestors' handling with
// InheritedMessage(msg) (or by calling the ancestor's named handler).
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Sets.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

class TWinControl;
class TControl;
class TCustomForm;
class TPopupMenu;
class TBasicAction;
class TControlActionLink;

// ---- The control library's messages ---------------------------------------------------------
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_WININICHANGE = CM_BASE + 37;
constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_DRAG = CM_BASE + 47;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
constexpr UINT CM_DOCKCLIENT = CM_BASE + 56;
constexpr UINT CM_UNDOCKCLIENT = CM_BASE + 57;
constexpr UINT CM_FLOAT = CM_BASE + 58;
constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
constexpr UINT CM_ACTIONUPDATE = CM_BASE + 63;
constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
constexpr UINT CM_ISSHORTCUT = CM_BASE + 68;
constexpr UINT CM_INVALIDATEDOCKHOST = CM_BASE + 70;
constexpr UINT CM_SETACTIVECONTROL = CM_BASE + 71;
constexpr UINT CM_POPUPHWNDDESTROY = CM_BASE + 72;
constexpr UINT CM_CREATEPOPUP = CM_BASE + 73;
constexpr UINT CM_DESTROYHANDLE = CM_BASE + 74;
constexpr UINT CM_MOUSEACTIVATE = CM_BASE + 75;
constexpr UINT CM_CONTROLLISTCHANGING = CM_BASE + 76;
constexpr UINT CM_BUFFEREDPRINTCLIENT = CM_BASE + 77;
constexpr UINT CM_UNTHEMECONTROL = CM_BASE + 78;
constexpr UINT CM_DOUBLEBUFFEREDCHANGED = CM_BASE + 79;
constexpr UINT CM_PARENTDOUBLEBUFFEREDCHANGED = CM_BASE + 80;

// Notifications reflected back to the control they concern.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_CHARTOITEM = CN_BASE + 0x002F;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_COMPAREITEM = CN_BASE + 0x0039;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_DELETEITEM = CN_BASE + 0x002D;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
constexpr UINT CN_VKEYTOITEM = CN_BASE + 0x002E;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// ---- Message maps -----------------------------------------------------------------------------
using TWndMethod = std::function<void(TMessage& message)>;

// The handlers of one class by message number, its ancestors' included
// (a class's own handler replaces the ancestor's for the same number).
class TMessageMap {
public:
  using THandler = std::function<void(TObject* self, TMessage& message)>;
  TMessageMap(const TMessageMap* parent, void (*declare)(TMessageMap& map));
  const THandler* Find(UINT msg) const;
  void Add(UINT msg, THandler handler);

private:
  std::vector<std::pair<UINT, THandler>> entries_;  // sorted by number
};

template <class T>
class TMessageMapBuilder {
public:
  explicit TMessageMapBuilder(TMessageMap& map) : map_(map) {}
  template <class C>
  TMessageMapBuilder& On(UINT msg, void (C::*handler)(TMessage&)) {
    map_.Add(msg, [handler](TObject* self, TMessage& m) { (static_cast<T*>(self)->*handler)(m); });
    return *this;
  }

private:
  TMessageMap& map_;
};

// In the class body of a control class (after LUMIVO_CLASS): the class has a
// message map. Leaves the access at private.
#define LUMIVO_MESSAGES(Name)                                                            \
public:                                                                                  \
  static const TMessageMap& StaticMessageMap();                                          \
  const TMessageMap& MessageMap() const override { return Name::StaticMessageMap(); }    \
                                                                                         \
protected:                                                                               \
  /* The message as the ancestors of this class handle it. */                            \
  void InheritedMessage(TMessage& message) { DispatchWith(inherited::StaticMessageMap(), message); } \
                                                                                         \
private:                                                                                 \
  static void DeclareMessages(TMessageMapBuilder<Name>& m);

// In the .cpp file: the handlers of the class, added through m.
#define LUMIVO_MESSAGE_MAP(Name)                                                           \
  const TMessageMap& Name::StaticMessageMap() {                                            \
    static const TMessageMap map(&Name::inherited::StaticMessageMap(), [](TMessageMap& mm) { \
      TMessageMapBuilder<Name> builder(mm);                                                \
      Name::DeclareMessages(builder);                                                      \
    });                                                                                    \
    return map;                                                                            \
  }                                                                                        \
  void Name::DeclareMessages(TMessageMapBuilder<Name>& m)

// ---- Types ------------------------------------------------------------------------------------
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using TAlignSet = TSet<TAlign>;
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen };
using TShiftState = TSet<TShiftStateItem>;
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
// Border styles of forms; controls use the first two (TBorderStyle).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TMouseActivate { maDefault, maActivate, maActivateAndEat, maNoActivate, maNoActivateAndEat };

enum TControlStyleItem {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
  csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
  csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint, csParentBackground,
  csPannable, csAlignWithMargins, csGestures, csPaintBlackOpaqueOnGlass, csOverrideStylePaint
};
using TControlStyle = TSet<TControlStyleItem>;
enum TControlStateItem {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
  csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking, csDesignerHide, csPanning,
  csRecreating, csAligning, csGlassPaint, csPrintClient
};
using TControlState = TSet<TControlStateItem>;

extern const TEnumTypeInfo AlignTypeInfo;
extern const TEnumTypeInfo AnchorKindTypeInfo;
extern const TSetTypeInfo AnchorsTypeInfo;
extern const TEnumTypeInfo BiDiModeTypeInfo;
extern const TEnumTypeInfo AlignmentTypeInfo;
extern const TEnumTypeInfo VerticalAlignmentTypeInfo;
extern const TEnumTypeInfo BorderStyleTypeInfo;      // bsNone, bsSingle

using TCaption = UnicodeString;
using TTabOrder = Integer;

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int wheelDelta, TPoint mousePos, bool& handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* sender, TShiftState shift, TPoint mousePos, bool& handled)>;
using TKeyEvent = std::function<void(TObject* sender, Word& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, WideChar& key)>;
using TContextPopupEvent = std::function<void(TObject* sender, TPoint mousePos, bool& handled)>;
using TCanResizeEvent = std::function<void(TObject* sender, int& newWidth, int& newHeight, bool& resize)>;

// Shift state of mouse-message key flags (MK_*) and of key-message data.
TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyDataToShiftState(LPARAM keyData);
// The shift keys held now.
TShiftState KeyboardStateToShiftState();

// Hint text parts: "short|long".
UnicodeString GetShortHint(const UnicodeString& hint);
UnicodeString GetLongHint(const UnicodeString& hint);
// The caption's accelerator ("&x": x) equals the key, A-Z case ignored.
bool IsAccel(WideChar key, const UnicodeString& caption);
// The caption without "&" markers ("&&" stays one "&").
UnicodeString StripHotkey(const UnicodeString& caption);

// The control whose window this is (nil for other windows).
TWinControl* FindControl(HWND handle);
// The control under a screen point: the deepest windowed control, or the
// graphic control on it at that point.
TControl* FindDragTarget(const TPoint& screenPos, bool allowDisabled);
TWinControl* FindVCLWindow(const TPoint& screenPos);
// The form a control is on (its top-most parent when that is a form).
TCustomForm* GetParentForm(TControl* control, bool topForm = true);
// EInvalidOperation "Control '%s' has no parent window" when there is none.
TCustomForm* ValidParentForm(TControl* control, bool topForm = true);
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// The control the mouse is over (CM_MOUSEENTER / CM_MOUSELEAVE follow it);
// nil when it is over none of ours.
TControl* GetMouseControl();
// Moves the mouse control: CM_MOUSELEAVE to the old one, CM_MOUSEENTER to the new.
void SetMouseControl(TControl* control);

// A window whose messages go to the method (timers, the application, menus).
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND wnd);

// Releases the device contexts that control canvases got outside painting.
void FreeDeviceContexts();

// ---- Constraints and margins ----------------------------------------------------------------------
class TSizeConstraints : public TPersistent {
  LUMIVO_CLASS(TSizeConstraints, TPersistent)

public:
  explicit TSizeConstraints(TControl* control = nullptr) : control_(control) {}
  Integer MaxHeight() const { return maxHeight_; }
  void SetMaxHeight(Integer value);
  Integer MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(Integer value);
  Integer MinHeight() const { return minHeight_; }
  void SetMinHeight(Integer value);
  Integer MinWidth() const { return minWidth_; }
  void SetMinWidth(Integer value);
  void Assign(TPersistent* source) override;
  TNotifyEvent OnChange;
  TControl* Control() const { return control_; }

protected:
  virtual void Change();

private:
  friend class TControl;
  TControl* control_;
  Integer maxHeight_ = 0, maxWidth_ = 0, minHeight_ = 0, minWidth_ = 0;
};

// Space around a control (Margins, used with AlignWithMargins) or inside a
// container (Padding).
class TMargins : public TPersistent {
  LUMIVO_CLASS(TMargins, TPersistent)

public:
  explicit TMargins(TControl* control = nullptr, int defaultValue = 3);
  Integer Left() const { return left_; }
  void SetLeft(Integer value) { SetMargins(value, top_, right_, bottom_); }
  Integer Top() const { return top_; }
  void SetTop(Integer value) { SetMargins(left_, value, right_, bottom_); }
  Integer Right() const { return right_; }
  void SetRight(Integer value) { SetMargins(left_, top_, value, bottom_); }
  Integer Bottom() const { return bottom_; }
  void SetBottom(Integer value) { SetMargins(left_, top_, right_, value); }
  void SetMargins(Integer left, Integer top, Integer right, Integer bottom);
  void Assign(TPersistent* source) override;
  TNotifyEvent OnChange;
  TControl* Control() const { return control_; }

private:
  TControl* control_;
  Integer left_, top_, right_, bottom_;
};

class TPadding : public TMargins {
  LUMIVO_CLASS(TPadding, TMargins)

public:
  explicit TPadding(TControl* control = nullptr) : TMargins(control, 0) {}
};

// ---- Hints ---------------------------------------------------------------------------------------------
// What CM_HINTSHOW (LParam: a pointer to it) lets the control change.
struct THintInfo {
  TControl* HintControl = nullptr;
  TClass HintWindowClass = nullptr;
  TPoint HintPos;        // screen position of the hint window
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;      // client coordinates of HintControl: moving inside keeps the hint
  TPoint CursorPos;      // client coordinates of HintControl
  Integer ReshowTimeout = 0;
  Integer HideTimeout = 0;
  UnicodeString HintStr;
  Pointer HintData = nullptr;
};

// ---- Drag and drop inside the program (treetabs) --------------------------------------------
// A drag starts at BeginDrag (or a left button press in automatic drag
// mode): the source's OnStartDrag may hand in its own drag object, else the
// control makes one for itself. From then on a hidden capture window takes
// the mouse: after the threshold is passed (at once when immediate), every
// move finds the control under the pointer (FindDragTarget) and asks it
// through CM_DRAG whether it accepts (OnDragOver, dsDragEnter when the
// pointer comes in, dsDragMove while it moves, dsDragLeave when it goes or
// the button is released); the cursor shows the answer and the source's
// drag images follow the pointer. Releasing the button over an accepting
// target drops (OnDragDrop); Escape, a lost capture or CancelDrag cancel.
// The source always hears OnEndDrag (target nil when nothing was dropped).
// One drag at a time; the user-interface thread only. A control destroyed
// during a drag cancels it (as source) or stops being the target.
class TDragObject;
class TDragImageList;
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
// CM_DRAG: WParam one of these, LParam a TDragRec*; Result the target's answer.
enum TDragMessage { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };
struct TDragRec {
  TPoint Pos;                    // screen coordinates
  TDragObject* Source = nullptr;
  TControl* Target = nullptr;
};
extern const TEnumTypeInfo DragModeTypeInfo;

// The source handed to OnDragOver / OnDragDrop is the dragged control for the
// library's own drag objects, else the drag object itself.
using TStartDragEvent = std::function<void(TObject* sender, TDragObject*& dragObject)>;
using TDragOverEvent =
    std::function<void(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TObject* sender, TObject* source, int x, int y)>;
using TEndDragEvent = std::function<void(TObject* sender, TObject* target, int x, int y)>;

// What is dragged. A drag object handed in by OnStartDrag stays the
// handler's (a TDragObjectEx is freed by the library when the drag ends);
// the one the control makes for itself is freed by the library.
class TDragObject : public TObject {
  LUMIVO_CLASS(TDragObject, TObject)

public:
  TDragObject() = default;
  ~TDragObject() override;
  virtual void Assign(TDragObject* source);
  virtual UnicodeString GetName() { return ClassName(); }
  // The images drawn under the pointer while dragging (nil: none).
  virtual TDragImageList* GetDragImages() { return nullptr; }
  // The cursor for the target's answer at the point (screen).
  virtual TCursor GetDragCursor(bool accepted, int x, int y) { return accepted ? crDrag : crNoDrop; }
  virtual void HideDragImage();
  virtual void ShowDragImage();
  // The drag ended: dropped on the target (accepted) or not (target nil);
  // x, y in the target's client coordinates.
  virtual void Finished(TObject* target, int x, int y, bool accepted) {}
  // Whether the library frees the object when the drag ends.
  virtual bool AutoFree() const { return false; }

  TPoint DragPos;                 // the pointer, screen coordinates
  TControl* DragTarget = nullptr; // the control under the pointer
  TPoint DragTargetPos;           // the pointer in the target's client coordinates
  HWND DragHandle = nullptr;      // the window of the target (or its parent)
  bool Cancelling = false;        // the drag is ending
  bool Dropped = false;           // it ended by a drop
  bool AlwaysShowDragImages = false;  // also over targets without csDisplayDragImage
};

// A drag object the library frees when the drag ends.
class TDragObjectEx : public TDragObject {
  LUMIVO_CLASS(TDragObjectEx, TDragObject)

public:
  bool AutoFree() const override { return true; }
};

// Dragging a control: the end of the drag goes back to the control
// (DragCanceled when nothing took it, then OnEndDrag).
class TBaseDragControlObject : public TDragObject {
  LUMIVO_CLASS(TBaseDragControlObject, TDragObject)

public:
  explicit TBaseDragControlObject(TControl* control) : control_(control) {}
  void Assign(TDragObject* source) override;
  TControl* Control() const { return control_; }
  void SetControl(TControl* value) { control_ = value; }
  void Finished(TObject* target, int x, int y, bool accepted) override;

protected:
  virtual void EndDrag(TObject* target, int x, int y);

private:
  TControl* control_;
};

// The control's own drag object: its DragCursor and its drag images.
class TDragControlObject : public TBaseDragControlObject {
  LUMIVO_CLASS(TDragControlObject, TBaseDragControlObject)

public:
  using TBaseDragControlObject::TBaseDragControlObject;
  TDragImageList* GetDragImages() override;
  TCursor GetDragCursor(bool accepted, int x, int y) override;
};

class TDragControlObjectEx : public TDragControlObject {
  LUMIVO_CLASS(TDragControlObjectEx, TDragControlObject)

public:
  using TDragControlObject::TDragControlObject;
  bool AutoFree() const override { return true; }
};

// The drag object of the drag in progress (nil when none).
TDragObject* CurrentDragObject();
// Whether a drag is in progress (BeginDrag called, not yet ended).
bool IsDragging();
// Ends the drag in progress without a drop.
void CancelDrag();
// How far the pointer moves before a drag that is not immediate begins
// (5 pixels), and whether automatic drags begin at once (True).
int MouseDragThreshold();
void SetMouseDragThreshold(int value);
bool MouseDragImmediate();
void SetMouseDragImmediate(bool value);

// ---- TControl ----------------------------------------------------------------------------------
class TControl : public TComponent {
  LUMIVO_CLASS(TControl, TComponent)

public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // ---- Messages
  static const TMessageMap& StaticMessageMap();
  virtual const TMessageMap& MessageMap() const { return StaticMessageMap(); }
  // Sends a message to the control through WindowProc; returns its result.
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Where messages enter (by default WndProc); may be replaced to subclass.
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& message);
  // The message map's handler, else DefaultHandler.
  void Dispatch(TMessage& message) { DispatchWith(MessageMap(), message); }
  virtual void DefaultHandler(TMessage& message);

  // ---- Parent and position
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  Integer Left() const { return left_; }
  void SetLeft(Integer value) { SetBounds(value, top_, width_, height_); }
  Integer Top() const { return top_; }
  void SetTop(Integer value) { SetBounds(left_, value, width_, height_); }
  Integer Width() const { return width_; }
  void SetWidth(Integer value) { SetBounds(left_, top_, value, height_); }
  Integer Height() const { return height_; }
  void SetHeight(Integer value) { SetBounds(left_, top_, width_, value); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // (0, 0, client width, client height).
  virtual TRect ClientRect();
  Integer ClientWidth() { return ClientRect().Right; }
  void SetClientWidth(Integer value);
  Integer ClientHeight() { return ClientRect().Bottom; }
  void SetClientHeight(Integer value);
  virtual void SetClientSize(int width, int height);
  // Screen position of the client area's corner.
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(const TPoint& p);
  TPoint ScreenToClient(const TPoint& p);
  TRect ClientToScreen(const TRect& r);
  TRect ScreenToClient(const TRect& r);
  // Client coordinates to those of a parent (the direct one when nil).
  TPoint ClientToParent(const TPoint& p, TWinControl* parent = nullptr);
  TPoint ParentToClient(const TPoint& p, TWinControl* parent = nullptr);

  // ---- Layout
  TAlign Align() const { return align_; }
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors value);
  bool AlignWithMargins() const { return controlStyle_.Contains(csAlignWithMargins); }
  void SetAlignWithMargins(bool value);
  TMargins* Margins() const { return margins_.get(); }
  void SetMargins(TMargins* value) { margins_->Assign(value); }
  TSizeConstraints* Constraints() const { return constraints_.get(); }
  void SetConstraints(TSizeConstraints* value) { constraints_->Assign(value); }
  bool AutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool value);
  // Remembers the distances that anchors keep (done on every positioning
  // outside alignment).
  void UpdateAnchorRules();
  // Position among the controls of the parent (z-order).
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }
  virtual void SetZOrder(bool topMost);

  // ---- Appearance
  UnicodeString Caption() const { return GetText(); }
  void SetCaption(const UnicodeString& value) { SetText(value); }
  virtual UnicodeString GetText() const { return text_; }
  // Stores the text (WM_SETTEXT) and sends CM_TEXTCHANGED when it changed.
  void SetText(const UnicodeString& value);
  UnicodeString Text() const { return GetText(); }
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);
  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* value) { font_->Assign(value); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  UnicodeString Hint() const { return hint_; }
  void SetHint(const UnicodeString& value) { hint_ = value; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool value);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(TBiDiMode value);
  bool ParentBiDiMode() const { return parentBiDiMode_; }
  void SetParentBiDiMode(bool value);
  bool IsRightToLeft() const { return biDiMode_ != bdLeftToRight; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  void Show();
  void Hide() { SetVisible(false); }
  // Enabled of the control itself (parents may still disable it).
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* value);
  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle value) { controlStyle_ = value; }
  TControlState ControlState() const { return controlState_; }
  void SetControlState(TControlState value) { controlState_ = value; }
  Integer HelpContext() const { return helpContext_; }
  void SetHelpContext(Integer value) { helpContext_ = value; }

  // ---- Actions
  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  // The link's values changed (or, with checkDefaults, the link was made:
  // only values still at their defaults are taken).
  virtual void ActionChange(TObject* sender, bool checkDefaults);
  // The link SetAction makes: a descendant links its own way (a list
  // control fills itself from a list action).
  virtual std::unique_ptr<TControlActionLink> CreateActionLink();
  // Runs the action when the control has one (CM_ACTIONEXECUTE, Click).
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);
  virtual void InitiateAction();

  // ---- Behaviour
  virtual void Click();
  virtual void DblClick();
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  bool MouseCapture() const;
  void SetMouseCapture(bool value);
  // The mouse is over the control (between CM_MOUSEENTER and CM_MOUSELEAVE).
  bool MouseInClient() const { return mouseInClient_; }
  virtual bool Focused() const { return false; }
  // The control and its parents are visible and it has a place to show.
  virtual bool IsVisibleOnScreen();
  // Scales position, size, constraints and font by m/d.
  virtual void ChangeScale(int m, int d);
  void ScaleConstraints(int m, int d);
  // A caption equal to the old name follows the new name.
  void SetName(const UnicodeString& newName) override;
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* value) override;
  void Loaded() override;

  // ---- Events
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TContextPopupEvent OnContextPopup;
  TCanResizeEvent OnCanResize;

  // ---- Drag and drop (treetabs): see TDragObject above.
public:
  // Starts a drag of the control; without immediate it begins only once the
  // pointer has moved threshold pixels (-1: MouseDragThreshold) from here.
  void BeginDrag(bool immediate, int threshold = -1);
  // The control is the source of the drag in progress.
  bool Dragging() const;
  // Ends the control's drag, dropping where the pointer is when drop is set.
  void EndDrag(bool drop);
  TDragMode DragMode() const { return dragMode_; }
  virtual void SetDragMode(TDragMode value) { dragMode_ = value; }
  TCursor DragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor value) { dragCursor_ = value; }
  // Something was dropped on the control (x, y client coordinates): OnDragDrop.
  virtual void DragDrop(TObject* source, int x, int y);
  TStartDragEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;

protected:
  virtual void DoStartDrag(TDragObject*& dragObject);
  // Whether the control takes the source at the point: OnDragOver decides;
  // without a handler nothing is accepted.
  virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
  virtual void DoEndDrag(TObject* target, int x, int y);
  // The control's drag ended without a drop.
  virtual void DragCanceled() {}
  // The images shown under the pointer while the control is dragged.
  virtual TDragImageList* GetDragImages() { return nullptr; }
  void CMDrag(TMessage& m);

private:
  friend class TBaseDragControlObject;
  friend class TDragControlObject;
  TDragMode dragMode_ = dmManual;
  TCursor dragCursor_ = crDrag;

protected:
  void DispatchWith(const TMessageMap& map, TMessage& message);
  // Stores the text without a message (a control whose window kept the
  // text takes it back when the window goes).
  void StoreText(const UnicodeString& value) { text_ = value; }
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
  virtual bool DoMouseWheelDown(TShiftState shift, TPoint mousePos);
  virtual bool DoMouseWheelUp(TShiftState shift, TPoint mousePos);
  virtual void DoContextPopup(TPoint mousePos, bool& handled);
  virtual TPopupMenu* GetPopupMenu() const { return popupMenu_; }
  virtual void Resize();
  virtual bool CanResize(int& newWidth, int& newHeight);
  virtual bool CanAutoSize(int& newWidth, int& newHeight) { return true; }
  void DoConstrainedResize(int& newWidth, int& newHeight);
  virtual void ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {}
  virtual void AdjustSize();
  virtual void RequestAlign();
  virtual void VisibleChanging() {}
  virtual void Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }
  virtual void FontChanged(TObject* sender);
  virtual void ConstraintsChanged(TObject* sender);
  virtual void MarginsChanged(TObject* sender);
  virtual void UpdateBoundsRect(const TRect& r);
  // The device context the control's canvas draws on; wnd receives the
  // window to release it to.
  virtual HDC GetDeviceContext(HWND& wnd);
  // Invalidates the control's rectangle on its parent.
  void InvalidateControl(bool isVisible, bool isOpaque);
  void SendCancelMode(TControl* sender);
  void Notification(TComponent* component, TOperation operation) override;
  TControlActionLink* ActionLink() const { return actionLink_.get(); }

  // Message handlers.
  void WMLButtonDown(TMessage& m);
  void WMLButtonDblClk(TMessage& m);
  void WMLButtonUp(TMessage& m);
  void WMRButtonDown(TMessage& m);
  void WMRButtonDblClk(TMessage& m);
  void WMRButtonUp(TMessage& m);
  void WMMButtonDown(TMessage& m);
  void WMMButtonDblClk(TMessage& m);
  void WMMButtonUp(TMessage& m);
  void WMMouseMove(TMessage& m);
  void WMMouseWheel(TMessage& m);
  void WMCancelMode(TMessage& m);
  void WMContextMenu(TMessage& m);
  void WMSetText(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void CMVisibleChanged(TMessage& m);
  void CMTextChanged(TMessage& m) {}
  void CMFontChanged(TMessage& m);
  void CMColorChanged(TMessage& m);
  void CMParentFontChanged(TMessage& m);
  void CMParentColorChanged(TMessage& m);
  void CMParentShowHintChanged(TMessage& m);
  void CMParentBiDiModeChanged(TMessage& m);
  void CMHitTest(TMessage& m) { m.Result = HTCLIENT; }
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMMouseWheel(TMessage& m);
  void CMHintShow(TMessage& m) {}
  void CMActionExecute(TMessage& m);
  void CMActionUpdate(TMessage& m);

private:
  friend class TWinControl;
  friend class TCustomForm;
  friend class TControlActionLink;
  friend class THintWindow;
  friend class TSizeConstraints;
  friend class TMargins;
  friend class TControlCanvas;
  friend class TCustomFrame;
  void DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift);
  void DoMouseUp(TMessage& m, TMouseButton button);
  bool CheckNewSize(int& newWidth, int& newHeight);

  TWinControl* parent_ = nullptr;
  Integer left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_ = {akLeft, akTop};
  TPoint anchorRules_;
  TPoint originalParentSize_;
  bool anchorMove_ = false;
  std::unique_ptr<TMargins> margins_;
  std::unique_ptr<TSizeConstraints> constraints_;
  bool autoSize_ = false;
  UnicodeString text_;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  UnicodeString hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  TBiDiMode biDiMode_ = bdLeftToRight;
  bool parentBiDiMode_ = true;
  bool visible_ = true;
  bool enabled_ = true;
  TPopupMenu* popupMenu_ = nullptr;
  TControlStyle controlStyle_;
  TControlState controlState_;
  Integer helpContext_ = 0;
  bool mouseInClient_ = false;
  Integer tabOrder_ = -1;  // asked while reading, applied when loaded
  bool designTabPlace_ = false;  // parented while its design is read: placed in tab order when loaded
  std::unique_ptr<TControlActionLink> actionLink_;
  TRect anchorOrigin_;          // bounds when the anchor rules were taken
  bool settingParentValue_ = false;  // font or colour taken from the parent
};

// ---- TWinControl ---------------------------------------------------------------------------------
struct TCreateParams {
  UnicodeString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASSEX WindowClass;
  UnicodeString WinClassName;
};

class TWinControl : public TControl {
  LUMIVO_CLASS(TWinControl, TControl)
  LUMIVO_MESSAGES(TWinControl)

public:
  explicit TWinControl(TComponent* owner);
  // A control living in a window that is not a control (a plug-in's).
  static TWinControl* CreateParented(TClass cls, HWND parentWindow);
  ~TWinControl() override;

  // ---- Window
  // The window, made (with the parents') on first use.
  HWND Handle();
  HWND WindowHandle() const { return handle_; }
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND value);
  // Destroys and makes the window again (when it exists).
  void RecreateWnd();
  void DestroyHandle();
  // The window exists, the control and its parents are visible.
  bool Showing() const { return showing_; }
  void DefaultHandler(TMessage& message) override;
  void WndProc(TMessage& message) override;
  void SetParent(TWinControl* parent) override;

  // ---- Children
  int ControlCount() const { return static_cast<int>(controls_.size() + winControls_.size()); }
  // Graphic controls first (back to front), then windowed ones.
  TControl* Controls(int index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  bool ContainsControl(TControl* control) const;
  // The child at the point (client coordinates), topmost first; nil when none.
  TControl* ControlAtPos(const TPoint& pos, bool allowDisabled, bool allowWinControls = false,
                         bool allLevels = false);
  TControl* FindChildControl(const UnicodeString& name) const;
  // Sends the message to every child until one answers (Result not 0).
  void Broadcast(TMessage& message);
  void NotifyControls(UINT msg);

  // ---- Alignment
  void DisableAlign() { ++alignLevel_; }
  void EnableAlign();
  bool AlignDisabled() const { return alignLevel_ > 0; }
  void Realign();
  void ReAlign() { Realign(); }
  TPadding* Padding() const { return padding_.get(); }
  void SetPadding(TPadding* value) { padding_->Assign(value); }
  Integer BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(Integer value);
  void ScaleBy(int m, int d);
  void ChangeScale(int m, int d) override;
  void ScrollBy(int dx, int dy);

  // ---- Focus and keyboard
  Integer TabOrder() const;
  void SetTabOrder(Integer value);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);
  virtual bool CanFocus();
  bool Focused() const override;
  virtual void SetFocus();
  // The windowed controls in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& list);
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent);
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
  // Gives the focus to where a window opens with it: the first control in
  // tab order that a user types, chooses or confirms in, passing over push
  // buttons that would act on Enter in the default button's stead (a reset
  // or a folder-up pressed by a confirming Enter); without one, the default
  // button, else the first control.
  void SelectFirst();
  // A push button that is not its window's default one: with the focus, Enter
  // presses it.
  virtual bool ActsOnEnter() const { return false; }

  // ---- Appearance
  TBrush* Brush() const { return brush_.get(); }
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool value);
  bool ParentDoubleBuffered() const { return parentDoubleBuffered_; }
  void SetParentDoubleBuffered(bool value);
  bool ParentBackground() const { return controlStyle_.Contains(csParentBackground); }
  virtual void SetParentBackground(bool value);
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool value);
  bool ParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool value);
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  TRect ClientRect() override;
  TPoint ClientOrigin() override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetZOrder(bool topMost) override;
  bool IsVisibleOnScreen() override;
  // Paints the window's picture and its children into the DC (WM_PRINT-like).
  void PaintTo(HDC dc, int x, int y);
  // Draws the graphic children on dc from the first one given (nil: all).
  void PaintControls(HDC dc, TControl* first);

  // ---- Events
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;

protected:
  virtual void CreateParams(TCreateParams& params);
  // ---- The window's default procedure: where the messages the control does
  // not handle go (the subclassed class's procedure, or the procedure of an
  // adopted window); nil for the window system's default handling.
  WNDPROC DefWndProc() const { return defWndProc_; }
  void SetDefWndProc(WNDPROC value) { defWndProc_ = value; }
  // Takes a window made elsewhere (a companion module's view) as the
  // control's own, from a CreateWindowHandle override: the window's procedure
  // is replaced by the control library's and the window's own becomes
  // DefWndProc, so every message reaches the control first and what it
  // leaves reaches the window's maker. The window is then destroyed like any
  // control's window (the maker may destroy it itself; WM_NCDESTROY still
  // passes through the control). False, and nothing changes, for a window
  // that does not exist or belongs to another control.
  bool AdoptWindowHandle(HWND wnd);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& params);
  // Makes the window of the window system's class (an "EDIT"): the
  // parameters take that class's attributes and its window procedure
  // handles what the control leaves to DefaultHandler.
  void CreateSubClass(TCreateParams& params, const UnicodeString& controlClassName);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateHandle();
  // Makes handles and shows as the control's and its parents' state asks.
  void UpdateControlState();
  void UpdateShowing();
  // Reads the window's rectangle into Left, Top, Width, Height.
  void UpdateBounds();
  virtual void AlignControls(TControl* control, TRect& rect);
  virtual void AdjustClientRect(TRect& rect);
  virtual void AlignControl(TControl* control);
  virtual bool CustomAlignInsertBefore(TControl* c1, TControl* c2) { return false; }
  virtual void CustomAlignPosition(TControl* control, int& newLeft, int& newTop, int& newWidth, int& newHeight,
                                   TRect& alignRect) {}
  bool CanAutoSize(int& newWidth, int& newHeight) override;
  virtual void PaintWindow(HDC dc);
  void PaintHandler(TMessage& m);
  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyPress(WideChar& key);
  virtual void KeyUp(Word& key, TShiftState shift);
  bool DoKeyDown(TMessage& m);
  bool DoKeyPress(TMessage& m);
  bool DoKeyUp(TMessage& m);
  virtual void DoEnter();
  virtual void DoExit();
  virtual bool IsMenuKey(TMessage& m);
  HDC GetDeviceContext(HWND& wnd) override;
  void RemoveFocus(bool removing);
  // The window of the next windowed sibling (for z-order), nil when none.
  HWND PrecedingWindow(TWinControl* control);
  void FontChanged(TObject* sender) override;
  void MainWndProc(TMessage& message);

  // Message handlers.
  void WMPaint(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMPrintClient(TMessage& m);
  void WMSize(TMessage& m);
  void WMMove(TMessage& m);
  void WMWindowPosChanged(TMessage& m);
  void WMNCDestroy(TMessage& m);
  void WMNCCalcSize(TMessage& m);
  void WMNCHitTest(TMessage& m);
  void WMSetFocus(TMessage& m);
  void WMKillFocus(TMessage& m);
  void WMKeyDown(TMessage& m);
  void WMKeyUp(TMessage& m);
  void WMChar(TMessage& m);
  void WMSysKeyDown(TMessage& m);
  void WMSysKeyUp(TMessage& m);
  void WMSysChar(TMessage& m);
  void WMSetCursor(TMessage& m);
  void WMMouseLeave(TMessage& m);
  void WMCommand(TMessage& m);
  void WMNotify(TMessage& m);
  void WMHScroll(TMessage& m);
  void WMVScroll(TMessage& m);
  void WMContextMenu(TMessage& m);
  void CNKeyDown(TMessage& m);
  void CNKeyUp(TMessage& m);
  void CNChar(TMessage& m);
  void CNSysKeyDown(TMessage& m);
  void CNSysChar(TMessage& m);
  void CMEnter(TMessage& m) { DoEnter(); }
  void CMExit(TMessage& m) { DoExit(); }
  void CMDialogKey(TMessage& m) { Broadcast(m); }
  void CMDialogChar(TMessage& m) { Broadcast(m); }
  void CMFocusChanged(TMessage& m) { Broadcast(m); }
  void CMEnabledChanged(TMessage& m);
  void CMVisibleChanged(TMessage& m);
  void CMShowingChanged(TMessage& m);
  void CMColorChanged(TMessage& m);
  void CMFontChanged(TMessage& m);
  void CMShowHintChanged(TMessage& m) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }
  void CMBiDiModeChanged(TMessage& m) { NotifyControls(CM_PARENTBIDIMODECHANGED); }
  void CMCtl3DChanged(TMessage& m) { NotifyControls(CM_PARENTCTL3DCHANGED); }
  void CMParentCtl3DChanged(TMessage& m);
  void CMParentDoubleBufferedChanged(TMessage& m);
  void CMDoubleBufferedChanged(TMessage& m) { NotifyControls(CM_PARENTDOUBLEBUFFEREDCHANGED); }
  void CMRecreateWnd(TMessage& m);
  void CMInvalidate(TMessage& m);
  void CMChildKey(TMessage& m) {}
  void CMCursorChanged(TMessage& m);
  // Owner drawing of child windows goes back to the child's control
  // (CN_DRAWITEM, CN_MEASUREITEM).
  void WMDrawItem(TMessage& m);
  void WMMeasureItem(TMessage& m);
  // WM_CTLCOLOR* from a child window go back to the child's control as
  // CN_CTLCOLOR*; a control that does not answer them gets its font colour
  // and its brush.
  void WMCtlColor(TMessage& m);

private:
  friend class TControl;
  friend class TCustomForm;
  friend class TScreen;
  friend class THintWindow;
  friend LRESULT ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  void InsertIntoLists(TControl* control);
  void RemoveFromLists(TControl* control);
  void DoAlign(TControl* control, TAlign align, TRect& rect);
  void AlignOne(TControl* control, TAlign align, const TRect& rect, TRect& remaining);
  bool IsControlMouseMsg(TMessage& m);
  void UpdateTabOrder(int value);
  void PlaceDesignTabOrder();
  TRect BaseClientRect();

  HWND handle_ = nullptr;
  WNDPROC defWndProc_ = nullptr;  // the subclassed class's procedure
  HWND parentWindow_ = nullptr;
  bool showing_ = false;
  std::vector<TControl*> controls_;        // graphic children, back to front
  std::vector<TWinControl*> winControls_;  // windowed children, back to front
  std::vector<TWinControl*> tabList_;      // windowed children in tab order
  std::unique_ptr<TBrush> brush_;
  std::unique_ptr<TPadding> padding_;
  int alignLevel_ = 0;
  Integer borderWidth_ = 0;
  bool tabStop_ = false;
  bool doubleBuffered_ = false;
  bool parentDoubleBuffered_ = true;
  bool ctl3D_ = true;
  bool parentCtl3D_ = true;
  bool trackingLeave_ = false;
  TPoint designSize_;
};

// ---- TGraphicControl / TCustomControl ------------------------------------------------------------
// A canvas on a control: the control's paint context while painting, else
// a device context of its window (or its parent's, for graphic controls)
// that is released after the message that asked for it.
class TControlCanvas : public TCanvas {
  LUMIVO_CLASS(TControlCanvas, TCanvas)

public:
  TControlCanvas() = default;
  ~TControlCanvas() override;
  TControl* Control() const { return control_; }
  void SetControl(TControl* value);
  void FreeHandle();
  void UpdateTextFlags();

protected:
  void CreateHandle() override;

private:
  TControl* control_ = nullptr;
  HDC deviceContext_ = nullptr;
  HWND windowHandle_ = nullptr;
};

// A control without a window, drawn on its parent's.
class TGraphicControl : public TControl {
  LUMIVO_CLASS(TGraphicControl, TControl)
  LUMIVO_MESSAGES(TGraphicControl)

public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return canvas_.get(); }

protected:
  virtual void Paint() {}
  void WMPaint(TMessage& m);

private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// A window of its own with a canvas for Paint.
class TCustomControl : public TWinControl {
  LUMIVO_CLASS(TCustomControl, TWinControl)

public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return canvas_.get(); }

protected:
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;

private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// ---- Hint window -----------------------------------------------------------------------------------
// The small window the application shows a control's hint in.
class THintWindow : public TCustomControl {
  LUMIVO_CLASS(THintWindow, TCustomControl)
  LUMIVO_MESSAGES(THintWindow)

public:
  explicit THintWindow(TComponent* owner);
  // Shows the hint at the rectangle (screen coordinates), kept on the screen.
  virtual void ActivateHint(TRect rect, const UnicodeString& hint);
  virtual void ActivateHintData(const TRect& rect, const UnicodeString& hint, Pointer data) {
    ActivateHint(rect, hint);
  }
  // The size the hint needs, at (0, 0).
  virtual TRect CalcHintRect(int maxWidth, const UnicodeString& hint, Pointer data);
  // Messages that take a shown hint down (keys, clicks, activation).
  virtual bool IsHintMsg(const TMsg& msg);
  void ReleaseHandle() { DestroyHandle(); }

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void WMNCHitTest(TMessage& m) { m.Result = HTTRANSPARENT; }
  void CMTextChanged(TMessage& m);
};
