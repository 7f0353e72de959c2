#pragma once
// A window class of a module whose windows each belong to one object of
// class T: the object is kept in a window property named like the class
// (T::kWindowClass), and every message of the window goes to
// T::HandleMessage. The class is registered on first use and goes with the
// last object, so a module loaded again registers its own procedure.
//
// Main thread only (the window system's thread).
#include "platform/user/Windows.h"

template <class T>
class TObjectWindowClass {
public:
  // Counts the objects alive; the last one unregisters the class.
  static void AddObject() { ++live_; }
  static void RemoveObject() {
    if (--live_ == 0) UnregisterClass(T::kWindowClass, nullptr);
  }
  // False when the window system refuses the class.
  static bool Register() {
    WNDCLASSEX wc;
    if (GetClassInfoEx(nullptr, T::kWindowClass, &wc)) return true;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = T::kWindowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    return RegisterClassEx(&wc) != 0;
  }
  static void Attach(HWND hwnd, T* object) { SetProp(hwnd, T::kWindowClass, object); }
  static void Detach(HWND hwnd) { RemoveProp(hwnd, T::kWindowClass); }

private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* object = static_cast<T*>(GetProp(hwnd, T::kWindowClass));
    return object ? object->HandleMessage(msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
  }
  static inline int live_ = 0;
};
