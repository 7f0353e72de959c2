#pragma once
// A display that shows nothing: top-level windows live only in their image
// surfaces, input is injected by the caller (with the message clock for
// time), and what the window system asked of the display can be read back.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/user/WindowSystem.h"

class HeadlessDisplay : public IDisplayBackend {
public:
  // One 1280 x 1024 monitor whose work area leaves 40 pixels at the bottom.
  HeadlessDisplay();
  const char* Name() const override { return "headless"; }

  void SetMonitors(std::vector<TDisplayMonitor> monitors);
  // Whether the display claims a compositor (false at first).
  void SetComposites(bool value) { composites_ = value; }

  // ---- Injected input (screen coordinates) --------------------------------------------
  void MouseMove(int x, int y);
  void MouseDown(TInputButton button = TInputButton::Left);
  void MouseUp(TInputButton button = TInputButton::Left);
  void Click(int x, int y, TInputButton button = TInputButton::Left);
  void Wheel(int delta, bool horizontal = false);
  void LeaveAll();
  void KeyDown(UINT vk, const UnicodeString& text = u"");
  void KeyUp(UINT vk);
  // Down and up, with the text for a printable key.
  void Key(UINT vk, const UnicodeString& text = u"");
  void Text(const UnicodeString& text);
  POINT Pointer() const { return pointer_; }
  // Another program drops a text/uri-list at the screen point; false when no
  // window there accepts files or no local file is in it.
  bool DropUris(int x, int y, const std::string& uriList);

  // ---- What a window manager would do to a top-level window ---------------------------
  // The window is placed there (or iconified / brought back) on the display,
  // and the window system hears of it.
  void ManagerMove(HWND hwnd, const RECT& bounds);
  void ManagerIconify(HWND hwnd, bool iconic);
  // How a window manager carries out a maximise or restore of its own (its
  // menu, its keys, another program's request): the orders of the managers
  // met in the field.
  enum class TManagerOrder {
    MoveThenState,  // the new place, then the new state
    StateThenMove,  // the new state, then the new place
    // One axis at a time, the vertical first, each step its own place and
    // then its own state (the window passes through one axis maximised).
    AxisByAxis,
    // The same steps, with the state read only after both places (by then
    // the manager has written both axes): how a display that reads the
    // manager's state when it hears of a change sees the steps go by.
    AxisByAxisStateLate,
  };
  struct TNamedManagerOrder {
    const char* name;
    TManagerOrder order;
  };
  // Every order above with its name, for tables of cases.
  static const std::vector<TNamedManagerOrder>& ManagerOrders();
  // The manager maximises the window over `bounds` or takes it back there.
  void ManagerMaximize(HWND hwnd, bool maximized, const RECT& bounds,
                       TManagerOrder order = TManagerOrder::MoveThenState);
  // Another program takes the pointer: the grab ends and the window system hears of it.
  void LoseGrab();
  // Whether a window shown from now on reaches the screen only once
  // ManagerExpose says so, as a window manager that takes a while to frame
  // and map it (false at first: shown is on the screen).
  void SetExposesLate(bool late) { exposesLate_ = late; }
  // The window shown is on the screen now; the window system hears of it.
  void ManagerExpose(HWND hwnd);
  // The user presses one of the manager's own keys with the modifiers held
  // now (Alt+Space for its window menu, Alt+F10) and lets go of them while
  // the manager holds the keyboard: the program hears of neither the key nor
  // the releases, only the next key or button says they are up.
  void ManagerShortcut();

  // ---- What the window system asked --------------------------------------------------------
  struct TopLevel {
    TTopLevelDesc desc;
    bool shown = false;
    bool exposed = false;  // on the screen since it was last shown
    bool hasShape = false;
    std::vector<RECT> shape;
    BYTE opacity = 255;
    bool iconic = false;
    bool maximized = false;  // as the manager has it
    std::vector<TDisplayIcon> icons;
    int presents = 0;
    RECT lastPresent{};
    // Every rectangle and opacity the display was given after creation, in order.
    std::vector<RECT> moves;
    std::vector<BYTE> opacities;
    bool acceptsFiles = false;  // announced to other programs' drags
  };
  const TopLevel* Find(HWND hwnd) const;
  size_t TopLevelCount() const { return windows_.size(); }
  // The standard shape shown; 0 while a picture cursor is shown.
  int CursorShape() const { return cursorShape_; }
  // The picture cursor shown; nil while a standard shape is.
  const TCursorImage* CursorImage() const { return cursorShape_ ? nullptr : &cursorImage_; }
  HWND PointerGrab() const { return grab_; }
  HWND LastActivated() const { return lastActivated_; }
  // The caret rectangle last given for a top-level (empty: none).
  RECT TextCaret(HWND hwnd) const;

  // ---- IDisplayBackend -----------------------------------------------------------------------
  void CreateTopLevel(const TTopLevelDesc& desc) override;
  void DestroyTopLevel(HWND hwnd) override;
  void ShowTopLevel(HWND hwnd, bool show, bool activate) override;
  void MoveTopLevel(HWND hwnd, const RECT& bounds) override;
  void SetTopLevelShape(HWND hwnd, const std::vector<RECT>* rects) override;
  void SetTopLevelOwner(HWND hwnd, HWND owner) override;
  void SetTopLevelTitle(HWND hwnd, const UnicodeString& title) override;
  void RaiseTopLevel(HWND hwnd) override;
  void ActivateTopLevel(HWND hwnd) override;
  void SetTopLevelOpacity(HWND hwnd, BYTE alpha) override;
  void SetTopLevelTaskbar(HWND hwnd, bool shown) override;
  void SetTopLevelIconic(HWND hwnd, bool iconic) override;
  void SetTopLevelMaximized(HWND hwnd, bool maximized) override;
  void SetTopLevelFrame(HWND hwnd, bool sizeable, bool maximizable) override;
  void SetTopLevelIcon(HWND hwnd, const std::vector<TDisplayIcon>& icons) override;
  void Present(HWND hwnd, cairo_surface_t* surface, const RECT& dirty) override;
  // Shown is on the screen here (unless it exposes late); the injected input
  // is queued as it is made, stamped with the message clock's time.
  bool TopLevelExposed(HWND hwnd) const override;
  void MarkInputBoundary() override;
  void SetCursorShape(int idcShape) override { cursorShape_ = idcShape; }
  void SetCursorImage(const TCursorImage& cursor) override {
    cursorImage_ = cursor;
    cursorShape_ = 0;
  }
  void ForgetCursorImage(std::uint64_t) override {}
  void WarpPointer(POINT screenPt) override { pointer_ = screenPt; }
  void GrabPointer(HWND hwnd) override { grab_ = hwnd; }
  std::vector<TDisplayMonitor> Monitors() const override { return monitors_; }
  bool Composites() const override { return composites_; }
  // The clipboard lives in the process.
  bool SetClipboardText(const UnicodeString& text) override;
  bool GetClipboardText(UnicodeString& text) override;
  bool ClipboardHasText() override { return hasClipboardText_; }
  void SetTextCaret(HWND topLevel, const RECT& caret) override { carets_[topLevel] = caret; }
  void SetTopLevelAcceptsFiles(HWND hwnd, bool accepts) override;

private:
  std::vector<TDisplayMonitor> monitors_;
  std::map<HWND, TopLevel> windows_;
  POINT pointer_{};
  int cursorShape_ = 32512;
  TCursorImage cursorImage_;
  HWND grab_ = nullptr;
  HWND lastActivated_ = nullptr;
  bool composites_ = false;
  bool exposesLate_ = false;
  UnicodeString clipboardText_;
  bool hasClipboardText_ = false;
  std::map<HWND, RECT> carets_;
  // Keys down on the display, which reports its modifiers with every key and button.
  std::array<bool, 256> keysDown_{};
  THeldModifiers HeldOnDisplay() const;
};

// The display in use when it is headless, else nil.
HeadlessDisplay* Headless();
