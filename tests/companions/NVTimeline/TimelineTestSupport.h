#pragma once
// The timeline view of NVTimeline.so on a headless display with a fake
// clock: a recording sink (every part, picture and text it is asked to draw),
// a parent window, the view's window adopted as a host would (its procedure
// replaced, the view's kept as the default), and the notifications the view
// sent, with copies of what they pointed to.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "companions/include/NVTimelineWndLib.h"
#include "core/CompanionTestSupport.h"
#include "platform/vcl/VclTestSupport.h"

namespace tltest {

struct TDraw {
  enum TWhat { Part, Scroll, Image, Text } What = Part;
  Integer Id = 0;
  Integer State = 0;
  RECT Rect{};
  RECT Source{};
  GpImage* Picture = nullptr;
  std::u16string Caption;
};

class TRecordingSink : public TComObject<TRecordingSink, INVRenderSink> {
public:
  HRESULT DrawPart(HDC dc, Integer part, Integer state, const RECT& rect) noexcept override;
  HRESULT DrawImage(HDC dc, const RECT& dest, const RECT& source, GpImage* picture) noexcept override;
  HRESULT DrawText(HDC dc, const RECT& rect, const WideString& text, std::uint32_t argb, float size,
                   const WideString& family, Integer horzAlign, Integer vertAlign, Integer style) noexcept override;
  HRESULT DrawScrollPart(HDC dc, Integer part, Integer state, const RECT& rect) noexcept override;
  HRESULT TranslateText(const WideString& id, WideString* text) noexcept override;

  std::vector<TDraw> draws;
  std::vector<std::u16string> translated;
  // Parts the sink also fills with a colour (0x00BBGGRR), to see them on the window.
  std::map<Integer, COLORREF> fills;
  // Filled parts take their state in the red channel (state x 60), so that
  // states show on the window too.
  bool shadeStates = false;
};

struct TEvent {
  UINT Msg = 0;
  TNVChangeRecord Record{};
  INVControlItem* Item = nullptr;  // moved, added
  INVItemList* List = nullptr;
  Int64 Seek = 0;
};

class TimelineTest : public comptest::ProgramFolderTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The rows a host makes once the window exists: main, music and voice,
  // subtitle, effect, clip art, preset audio.
  void CreateTrackRows();
  TComPtr<INVItemList> Row(Integer rowKind, int index = 0);
  // A new item of kind under the row, added, with its times.
  TComPtr<INVControlItem> AddItem(Integer rowKind, Integer kind, Int64 start, Int64 length, int row = 0);
  static TComPtr<INVItemBaseInfo> Info(INVControlItem* item);
  static Integer KindOf(INVControlItem* item);

  // Repaints the whole view into a fresh record.
  void Paint();
  // The rectangles the last paint drew for a part, in drawing order.
  std::vector<RECT> Rects(TNVSkinPart part) const;
  std::vector<TDraw> Parts(TNVSkinPart part) const;
  // Dispatches everything waiting.
  void Pump();
  // Injected mouse input at view client points (the view sits at the
  // screen's origin).
  void Press(int x, int y);
  void MoveTo(int x, int y);
  void Release();
  void Drag(int x0, int y0, const std::vector<int>& xs, int y);
  // The kind of the hot item after a hit test at a client point (WM_NCHITTEST).
  Integer HotKindAt(int x, int y);
  std::vector<TEvent> EventsOf(UINT msg) const;

  TFakeClock clock_{100000};
  TComPtr<INVTimelineMgr> mgr_;
  TComPtr<TRecordingSink> sink_;
  HWND parent_ = nullptr;
  HWND view_ = nullptr;

public:
  static inline std::vector<TEvent> events;
  static inline WNDPROC viewProc = nullptr;
  // Called for every notification before the view's procedure sees it.
  static inline std::function<void(UINT, WPARAM, LPARAM)> onNotify;
};

inline constexpr Int64 kSecond = 10'000'000;

}  // namespace tltest
