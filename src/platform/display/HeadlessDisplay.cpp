/*
 * Keeps a display in memory: a map from window handle to the state last given for it, beside
 * single records of the pointer, keys, grab and clipboard. Calls that stand for the user or a
 * window manager change that record and go on to the window system through the Inject and Display
 * functions, except for a shortcut the manager keeps to itself. Calls coming from the window
 * system are written down for a caller to read back. Setting the state of a window needs an
 * earlier CreateTopLevel, as an unknown handle is passed over.
 */
#include "platform/display/HeadlessDisplay.h"

#include "platform/user/ShellApi.h"

HeadlessDisplay::HeadlessDisplay() {
  TDisplayMonitor m;
  m.bounds = RECT{0, 0, 1280, 1024};
  m.workArea = RECT{0, 0, 1280, 984};
  m.primary = true;
  monitors_.push_back(m);
}

void HeadlessDisplay::SetMonitors(std::vector<TDisplayMonitor> monitors) {
  monitors_ = std::move(monitors);
  // The list is replaced before the notice, so a Monitors() call made in answer to it reads the
  // new one.
  DisplayMonitorsChanged();
}

void HeadlessDisplay::MouseMove(int x, int y) {
  // Kept because MouseDown, MouseUp and Wheel take no position: they act at the last point set
  // here or by WarpPointer.
  pointer_ = POINT{x, y};
  InjectMouseMove(pointer_);
}

// A modifier counts as held while its generic code or either side's code is down. With VK_LSHIFT
// and VK_RSHIFT both down, releasing one leaves shift held.
THeldModifiers HeadlessDisplay::HeldOnDisplay() const {
  auto down = [this](UINT generic, UINT left, UINT right) {
    return keysDown_[generic] || keysDown_[left] || keysDown_[right];
  };
  THeldModifiers held;
  held.shift = down(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  held.control = down(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  held.alt = down(VK_MENU, VK_LMENU, VK_RMENU);
  return held;
}

void HeadlessDisplay::MouseDown(TInputButton button) {
  // Sent before the button so that the press is judged with the display's modifiers, including
  // releases that ManagerShortcut kept from the program.
  InjectHeldModifiers(HeldOnDisplay());
  InjectMouseButton(button, true, pointer_);
}

void HeadlessDisplay::MouseUp(TInputButton button) {
  InjectHeldModifiers(HeldOnDisplay());
  InjectMouseButton(button, false, pointer_);
}

void HeadlessDisplay::Click(int x, int y, TInputButton button) {
  MouseMove(x, y);
  MouseDown(button);
  MouseUp(button);
}

void HeadlessDisplay::Wheel(int delta, bool horizontal) {
  InjectHeldModifiers(HeldOnDisplay());
  InjectMouseWheel(delta, horizontal, pointer_);
}

void HeadlessDisplay::LeaveAll() { InjectMouseLeave(); }

void HeadlessDisplay::KeyDown(UINT vk, const UnicodeString& text) {
  // The modifiers are reported as they were before this key: pressing VK_SHIFT first reports shift
  // as up, and the key event itself then brings it down.
  InjectHeldModifiers(HeldOnDisplay());
  // The mask keeps the index inside the 256 entries; InjectKey still gets the whole code.
  keysDown_[vk & 0xFF] = true;
  InjectKey(vk, true, text);
}

void HeadlessDisplay::KeyUp(UINT vk) {
  // Read before the entry is cleared, so releasing VK_SHIFT still reports shift as held.
  InjectHeldModifiers(HeldOnDisplay());
  keysDown_[vk & 0xFF] = false;
  InjectKey(vk, false);
}

void HeadlessDisplay::ManagerShortcut() {
  // All three codes of each modifier are cleared, since HeldOnDisplay takes any one of them as
  // held. Other keys keep their state.
  for (UINT vk : {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_MENU, VK_LMENU, VK_RMENU})
    keysDown_[vk] = false;
}

void HeadlessDisplay::Key(UINT vk, const UnicodeString& text) {
  KeyDown(vk, text);
  KeyUp(vk);
}

void HeadlessDisplay::Text(const UnicodeString& text) { InjectText(text); }

void HeadlessDisplay::ManagerMove(HWND hwnd, const RECT& bounds) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  // Not added to `moves`, which holds only what came through MoveTopLevel.
  it->second.desc.bounds = bounds;
  DisplayMovedTopLevel(hwnd, bounds);
}

void HeadlessDisplay::ManagerIconify(HWND hwnd, bool iconic) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.iconic = iconic;
  DisplayIconicChanged(hwnd, iconic);
}

const std::vector<HeadlessDisplay::TNamedManagerOrder>& HeadlessDisplay::ManagerOrders() {
  static const std::vector<TNamedManagerOrder> orders = {
      {"the place, then the state", TManagerOrder::MoveThenState},
      {"the state, then the place", TManagerOrder::StateThenMove},
      {"one axis at a time, each step's place before its state", TManagerOrder::AxisByAxis},
      {"one axis at a time, the state read after both places", TManagerOrder::AxisByAxisStateLate},
  };
  return orders;
}

// Plays the change as one or two steps of a place and a state. Maximising {100,100,500,400} over
// {0,0,1280,984} by axis goes first to {100,0,500,984} with only the vertical flag, then to the
// full bounds with both.
void HeadlessDisplay::ManagerMaximize(HWND hwnd, bool maximized, const RECT& bounds, TManagerOrder order) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.maximized = maximized;
  struct Step {
    RECT place;
    bool vert, horz;
  };
  std::vector<Step> steps;
  const bool axisByAxis = order == TManagerOrder::AxisByAxis || order == TManagerOrder::AxisByAxisStateLate;
  if (axisByAxis) {
    const RECT from = it->second.desc.bounds;
    // On a restore the flags swap: the vertical axis is given back first while the horizontal one
    // still counts as maximised.
    steps.push_back(Step{RECT{from.left, bounds.top, from.right, bounds.bottom}, maximized, !maximized});
  }
  steps.push_back(Step{bounds, maximized, maximized});
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    // With the late state, the first of the two steps moves the window without a word about its
    // state; only the last one tells it.
    const bool said = order != TManagerOrder::AxisByAxisStateLate || i + 1 == steps.size();
    if (order == TManagerOrder::StateThenMove) DisplayMaximizedChanged(hwnd, step.vert, step.horz);
    // A notice may lead the program to destroy the window, which would leave `it` dangling, so the
    // handle is looked up again before each further call.
    if (Find(hwnd)) ManagerMove(hwnd, step.place);
    if (order != TManagerOrder::StateThenMove && said && Find(hwnd)) DisplayMaximizedChanged(hwnd, step.vert, step.horz);
    if (!Find(hwnd)) return;
  }
}

void HeadlessDisplay::LoseGrab() {
  HWND lost = grab_;
  // Cleared before the notice, so that a new grab taken in answer to it is not wiped out.
  grab_ = nullptr;
  if (lost) DisplayCaptureLost(GetPaintRoot(lost, nullptr));
}

const HeadlessDisplay::TopLevel* HeadlessDisplay::Find(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : &it->second;
}

void HeadlessDisplay::CreateTopLevel(const TTopLevelDesc& desc) {
  TopLevel t;
  t.desc = desc;
  windows_[desc.hwnd] = t;
}

void HeadlessDisplay::DestroyTopLevel(HWND hwnd) {
  windows_.erase(hwnd);
  carets_.erase(hwnd);
  // The grab ends with its window without the notice that LoseGrab gives.
  if (grab_ == hwnd) grab_ = nullptr;
}

void HeadlessDisplay::ShowTopLevel(HWND hwnd, bool show, bool activate) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  // Only a real change touches `exposed`: showing a window that is already shown keeps it on the
  // screen even when exposes come late.
  if (show != it->second.shown) it->second.exposed = show && !exposesLate_;
  it->second.shown = show;
  if (show && activate) lastActivated_ = hwnd;
}

void HeadlessDisplay::ManagerExpose(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || !it->second.shown) return;
  it->second.exposed = true;
  const RECT& b = it->second.desc.bounds;
  // The whole window in its own coordinates: bounds {100,50,500,350} give {0,0,400,300}.
  DisplayExposed(hwnd, RECT{0, 0, b.right - b.left, b.bottom - b.top});
}

void HeadlessDisplay::MoveTopLevel(HWND hwnd, const RECT& bounds) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.desc.bounds = bounds;
  it->second.moves.push_back(bounds);
}

void HeadlessDisplay::SetTopLevelShape(HWND hwnd, const std::vector<RECT>* rects) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  // Null takes the shape away, while an empty list is a shape without rectangles; the flag tells
  // the two apart.
  it->second.hasShape = rects != nullptr;
  it->second.shape = rects ? *rects : std::vector<RECT>{};
}

void HeadlessDisplay::SetTopLevelOwner(HWND hwnd, HWND owner) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.desc.owner = owner;
}

void HeadlessDisplay::SetTopLevelTitle(HWND hwnd, const UnicodeString& title) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.desc.title = title;
}

void HeadlessDisplay::RaiseTopLevel(HWND) {}

void HeadlessDisplay::ActivateTopLevel(HWND hwnd) { lastActivated_ = hwnd; }

void HeadlessDisplay::SetTopLevelOpacity(HWND hwnd, BYTE alpha) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.opacity = alpha;
  it->second.opacities.push_back(alpha);
}

void HeadlessDisplay::SetTopLevelTaskbar(HWND hwnd, bool shown) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.desc.taskbar = shown;
}

void HeadlessDisplay::SetTopLevelIconic(HWND hwnd, bool iconic) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.iconic = iconic;
}

void HeadlessDisplay::SetTopLevelMaximized(HWND hwnd, bool maximized) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.maximized = maximized;
}

void HeadlessDisplay::SetTopLevelFrame(HWND hwnd, bool sizeable, bool maximizable) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second.desc.sizeable = sizeable;
  it->second.desc.maximizable = maximizable;
}

void HeadlessDisplay::SetTopLevelIcon(HWND hwnd, const std::vector<TDisplayIcon>& icons) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.icons = icons;
}

// The pixels are not looked at: only the count and the last dirty rectangle are kept.
void HeadlessDisplay::Present(HWND hwnd, cairo_surface_t*, const RECT& dirty) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  ++it->second.presents;
  it->second.lastPresent = dirty;
}

bool HeadlessDisplay::TopLevelExposed(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it != windows_.end() && it->second.shown && it->second.exposed;
}

void HeadlessDisplay::MarkInputBoundary() { DisplayInputBoundary(GetTickCount()); }

bool HeadlessDisplay::SetClipboardText(const UnicodeString& text) {
  clipboardText_ = text;
  hasClipboardText_ = true;
  return true;
}

bool HeadlessDisplay::GetClipboardText(UnicodeString& text) {
  // The flag, not the length, decides: an empty text that was set still returns true.
  text = hasClipboardText_ ? clipboardText_ : UnicodeString();
  return hasClipboardText_;
}

RECT HeadlessDisplay::TextCaret(HWND hwnd) const {
  auto it = carets_.find(hwnd);
  return it == carets_.end() ? RECT{} : it->second;
}

HeadlessDisplay* Headless() {
  if (!HasDisplay()) return nullptr;
  // The cast gives null when another kind of display is in use.
  return dynamic_cast<HeadlessDisplay*>(&Display());
}

// ---- treetabs: files dropped from other programs
bool HeadlessDisplay::DropUris(int x, int y, const std::string& uriList) {
  return DisplayDropUris(POINT{x, y}, uriList);
}

void HeadlessDisplay::SetTopLevelAcceptsFiles(HWND hwnd, bool accepts) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) it->second.acceptsFiles = accepts;
}
