#pragma once
// A headless display, a fake clock and a window class whose procedure records
// every message, for the window-system tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/display/HeadlessDisplay.h"
#include "platform/user/Windows.h"

namespace usertest {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Answers a message instead of DefWindowProc when it returns a value.
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A window of the recording class (CS_DBLCLKS unless dblClks is false).
  HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD exStyle = 0, bool dblClks = true);
  // Dispatches everything waiting, with TranslateMessage.
  void Pump();
  // The recorded messages of one number (of one window when hwnd is given).
  std::vector<Seen> Of(UINT msg, HWND hwnd = nullptr) const;
  std::vector<UINT> Numbers(HWND hwnd = nullptr) const;
  // Forgets what was recorded.
  void Clear() { seen.clear(); }
  // A pixel of the window's top-level surface (window coordinates of the
  // top-level) as 0x00RRGGBB.
  static DWORD Pixel(HWND topLevel, int x, int y);
  // Fills a rectangle of the window (window coordinates) with a colour, as
  // a marker that shows whether anything painted there afterwards.
  static void FillWindowRect(HWND hwnd, RECT rect, COLORREF color);

  HeadlessDisplay* display = nullptr;
  TFakeClock clock{100000};
  std::vector<HWND> made;

public:
  static inline std::vector<Seen> seen;
  static inline Handler handler;
  static inline bool recording = true;
};

}  // namespace usertest
