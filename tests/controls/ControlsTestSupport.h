#pragma once
// What the skinned-control tests share: the headless display with the fake
// message clock, the shipped default skin on the global engine, a fake clock
// for the skin animators (fades are stepped by hand, never by time), forms
// freed at the end, and pixel helpers on top-level surfaces.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "skin/KXSkinEngine.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace controlstest {

inline std::atomic<DWORD> skinNow{1000};
inline DWORD SkinClock() { return skinNow.load(); }

// The program folder of the test executables (the shipped data is copied there).
inline UnicodeString BinFolder() { return WideExtractFilePath(WideParamStr(0)); }
inline UnicodeString DefaultSkinFolder() { return BinFolder() + u"Skin/KVRDefault"; }

// The box (window coordinates, right/bottom exclusive) of dark pixels in a
// rectangle of a top-level window; empty when there are none.
inline TRect InkBox(HWND topLevel, const TRect& area, DWORD limit = 0x90) {
  return vcltest::PixelBox(topLevel, area, [limit](DWORD rgb) { return vcltest::IsDark(rgb, limit); });
}

// The pixels of a rectangle of a top-level window (window coordinates,
// right/bottom exclusive), row by row.
inline std::vector<DWORD> Pixels(HWND topLevel, const TRect& area) {
  std::vector<DWORD> pixels;
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x) pixels.push_back(vcltest::Pixel(topLevel, x, y));
  return pixels;
}
// How many pixels of two such captures differ (extra pixels of the longer
// one count as differing).
inline std::size_t DifferingPixels(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  std::size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

// Channels within tolerance of each other.
inline bool Near(DWORD a, DWORD b, int tolerance = 6) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    vcltest::InstallHeadless(clock);
    skinNow = 1000;
    SetSkinAnimatorClock(&SkinClock);
    SkinEngine->SetSkinPath(DefaultSkinFolder());
    Application->ProcessMessages();
  }
  void TearDown() override {
    ReleaseCapture();
    for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
    made.clear();
    Application->ProcessMessages();
    SetSkinAnimatorClock(nullptr);
    vcltest::RemoveHeadless();
  }
  // A borderless form at (x, y) of w x h (client = window), freed at the end.
  TForm* MakeForm(int x, int y, int w, int h, TColor color = clWhite) {
    auto* form = new TForm(nullptr);
    made.push_back(form);
    form->SetBorderStyle(bsNone);
    form->SetBounds(x, y, w, h);
    form->SetColor(color);
    return form;
  }
  void Pump() { Application->ProcessMessages(); }
  // Runs every fade to its end: the animators' clock moves on in steps and
  // each step's repaint is handled.
  void SettleFades() {
    for (int i = 0; i < 16; ++i) {
      skinNow += 20;
      TickSkinAnimators();
      Pump();
    }
  }

  TFakeClock clock{50000};
  std::vector<TComponent*> made;
};

}  // namespace controlstest
