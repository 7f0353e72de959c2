#pragma once
// A window class's state object kept in a property of its window: attached
// on WM_NCCREATE, found by every later message, detached and freed on
// WM_NCDESTROY. The window owns the object in between. Each class names its
// own property. User-interface thread only.
#include <memory>

#include "platform/user/Windows.h"

template <class T>
class TWindowStateProp {
public:
  explicit constexpr TWindowStateProp(const char16_t* name) : name_(name) {}
  // The window's state; nil before WM_NCCREATE and after WM_NCDESTROY.
  T* Get(HWND hwnd) const { return static_cast<T*>(GetProp(hwnd, name_)); }
  // Hands the state to the window; returns it.
  T* Attach(HWND hwnd, std::unique_ptr<T> state) const {
    T* s = state.release();
    SetProp(hwnd, name_, s);
    return s;
  }
  // Takes the state back from the window (freed with the result).
  std::unique_ptr<T> Detach(HWND hwnd) const {
    std::unique_ptr<T> s(Get(hwnd));
    RemoveProp(hwnd, name_);
    return s;
  }

private:
  const char16_t* name_;
};
