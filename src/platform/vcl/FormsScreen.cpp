// TScreen: the forms, the active form and control, cursors, monitors and fonts.
#include "platform/vcl/Forms.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "platform/gdi/CairoOwners.h"
#include "platform/rtl/TypInfo.h"

// ---- TScreen ----------------------------------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(TScreen)

TScreen::TScreen(TComponent* owner) : TComponent(owner) {
  hintFont_ = std::make_unique<TFont>();
  menuFont_ = std::make_unique<TFont>();
  iconFont_ = std::make_unique<TFont>();
  messageFont_ = std::make_unique<TFont>();
  for (TFont* f : {hintFont_.get(), menuFont_.get(), iconFont_.get(), messageFont_.get()}) {
    f->SetName(u"Segoe UI");
    f->SetHeight(-12);
  }
  hintFont_->SetColor(clInfoText);
  menuFont_->SetColor(clMenuText);
}

TScreen::~TScreen() = default;

void TScreen::AddForm(TCustomForm* form) { customForms_.push_back(form); }

int TScreen::FormCount() const {
  int n = 0;
  for (TCustomForm* f : customForms_)
    if (dynamic_cast<TForm*>(f)) ++n;
  return n;
}

TForm* TScreen::Forms(int index) const {
  int i = index;
  for (TCustomForm* f : customForms_) {
    auto* form = dynamic_cast<TForm*>(f);
    if (form && i-- == 0) return form;
  }
  throw EListError(Format(u"List index out of bounds (%d)", {index}));
}

void TScreen::RemoveForm(TCustomForm* form) {
  customForms_.erase(std::remove(customForms_.begin(), customForms_.end(), form), customForms_.end());
  for (auto& f : savedFocusedForms_)
    if (f == form) f = nullptr;
  if (focusedForm_ == form) focusedForm_ = nullptr;
  if (activeCustomForm_ == form) {
    activeCustomForm_ = nullptr;
    activeForm_ = nullptr;
    activeControl_ = nullptr;
  }
}

void TScreen::PushFocusedForm(TCustomForm* form) {
  savedFocusedForms_.push_back(focusedForm_);
  focusedForm_ = form;
}

void TScreen::PopFocusedForm() {
  if (savedFocusedForms_.empty()) return;
  focusedForm_ = savedFocusedForms_.back();
  savedFocusedForms_.pop_back();
}

void TScreen::SetActive(TCustomForm* form, TWinControl* control) {
  bool formChanged = form != activeCustomForm_;
  bool controlChanged = control != activeControl_;
  activeCustomForm_ = form;
  activeForm_ = dynamic_cast<TForm*>(form);
  activeControl_ = control;
  if (form && savedFocusedForms_.empty()) focusedForm_ = form;
  if (formChanged && OnActiveFormChange) OnActiveFormChange(this);
  if (controlChanged && OnActiveControlChange) OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor value) {
  if (value == cursor_) return;
  cursor_ = value;
  ++cursorCount_;
  if (value == crDefault) {
    // The window under the mouse decides again.
    POINT p;
    GetCursorPos(&p);
    if (HWND h = WindowFromPoint(p)) SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), HTCLIENT);
  } else {
    ::SetCursor(Cursors(value));
  }
}

HCURSOR TScreen::Cursors(int index) const {
  for (const auto& [num, handle] : cursors_)
    if (num == index) return handle;
  LPCWSTR id = IDC_ARROW;
  switch (index) {
    case crNone: return nullptr;
    // The drag cursors are pictures of the program's (the arrow without them).
    case crDrag:
    case crMultiDrag:
      if (HCURSOR drag = LoadProgramCursor(index == crDrag ? u"Drag" : u"MultiDrag")) return drag;
      break;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: id = IDC_WAIT; break;
    case crNoDrop: case crNo: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    default: break;
  }
  return LoadCursor(nullptr, id);
}

void TScreen::SetCursors(int index, HCURSOR handle) {
  for (auto& entry : cursors_) {
    if (entry.first == index) {
      entry.second = handle;
      return;
    }
  }
  cursors_.emplace_back(index, handle);
}

// Numbers of the built-in cursors (crSizeAll is the last of them): never
// handed out, even where a built-in cursor looks like the default one.
constexpr int kLastBuiltInCursor = crSizeAll;

int TScreen::FindFreeCursorIndex() const {
  const HCURSOR standard = Cursors(crDefault);
  auto isFree = [&](int index) {
    if (index <= 0 && index >= kLastBuiltInCursor) return false;
    for (const auto& entry : cursors_)
      if (entry.first == index) return entry.second == standard;
    return Cursors(index) == standard;
  };
  for (int i = -3; i >= -32768; --i)
    if (isFree(i)) return i;
  for (int i = 1; i <= 32767; ++i)
    if (isFree(i)) return i;
  return 1;
}

int TScreen::RegisterCustomCursor(HCURSOR handle) {
  const int index = FindFreeCursorIndex();
  SetCursors(index, handle);
  return index;
}

HCURSOR TScreen::UnregisterCustomCursor(int index) {
  for (auto it = cursors_.begin(); it != cursors_.end(); ++it) {
    if (it->first != index) continue;
    HCURSOR handle = it->second;
    cursors_.erase(it);
    return handle;
  }
  return nullptr;
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
int TScreen::DesktopLeft() const { return GetSystemMetrics(SM_XVIRTUALSCREEN); }
int TScreen::DesktopTop() const { return GetSystemMetrics(SM_YVIRTUALSCREEN); }
int TScreen::DesktopWidth() const { return GetSystemMetrics(SM_CXVIRTUALSCREEN); }
int TScreen::DesktopHeight() const { return GetSystemMetrics(SM_CYVIRTUALSCREEN); }
TRect TScreen::DesktopRect() const { return Bounds(DesktopLeft(), DesktopTop(), DesktopWidth(), DesktopHeight()); }

TRect TScreen::WorkAreaRect() const {
  RECT r{};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0)) return TRect(0, 0, Width(), Height());
  return TRect(r);
}

namespace {
bool CollectMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data) {
  reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
  return true;
}
}  // namespace

void TScreen::UpdateMonitors() {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&handles));
  monitors_.clear();
  for (HMONITOR h : handles) {
    MONITORINFO info;
    if (!GetMonitorInfo(h, &info)) continue;
    auto m = std::make_unique<TMonitor>();
    m->handle_ = h;
    m->num_ = static_cast<int>(monitors_.size());
    m->bounds_ = TRect(info.rcMonitor);
    m->workArea_ = TRect(info.rcWork);
    m->primary_ = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    monitors_.push_back(std::move(m));
  }
}

int TScreen::MonitorCount() {
  UpdateMonitors();
  return static_cast<int>(monitors_.size());
}

TMonitor* TScreen::Monitors(int index) {
  UpdateMonitors();
  if (index < 0 || index >= static_cast<int>(monitors_.size()))
    throw EListError(Format(u"List index out of bounds (%d)", {index}));
  return monitors_[static_cast<size_t>(index)].get();
}

TMonitor* TScreen::PrimaryMonitor() {
  UpdateMonitors();
  for (auto& m : monitors_)
    if (m->primary_) return m.get();
  return monitors_.empty() ? nullptr : monitors_.front().get();
}

static TMonitor* FindMonitor(std::vector<std::unique_ptr<TMonitor>>& list, HMONITOR h) {
  for (auto& m : list)
    if (m->Handle() == h) return m.get();
  return list.empty() ? nullptr : list.front().get();
}

TMonitor* TScreen::MonitorFromPoint(const TPoint& point) {
  UpdateMonitors();
  return FindMonitor(monitors_, ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromRect(const TRect& rect) {
  UpdateMonitors();
  RECT r = rect;
  return FindMonitor(monitors_, ::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
}

TMonitor* TScreen::MonitorFromWindow(HWND handle) {
  UpdateMonitors();
  return FindMonitor(monitors_, ::MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST));
}

TStrings* TScreen::Fonts() {
  if (fonts_) return fonts_.get();
  fonts_ = std::make_unique<TStringList>();
  fonts_->SetSorted(true);
  fonts_->Duplicates = dupIgnore;
  if (FcInit()) {
    FcPatternPtr pattern(FcPatternCreate());
    FcObjectSetPtr set(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (FcFontSetPtr fontSet{FcFontList(nullptr, pattern.get(), set.get())}) {
      for (int i = 0; i < fontSet->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(fontSet->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
          fonts_->Add(UTF8ToString(reinterpret_cast<const char*>(family)));
      }
    }
  }
  return fonts_.get();
}
