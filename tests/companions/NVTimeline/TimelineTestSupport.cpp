/*
 * Drives a timeline view without a real screen and records what it does, so tests can check both
 * its drawing and its notifications. Drawing goes to a recording sink that the manager is given
 * before the view exists, and notifications pass through a window procedure put in front of the
 * view's own. SetUp installs both, the helpers then build rows and items or feed mouse input, and
 * TearDown undoes it in reverse. Input helpers pump the message queue before they return, so
 * recorded events can be read straight after a call.
 */
#include "companions/NVTimeline/TimelineTestSupport.h"

#include "core/ComMgr.h"

namespace tltest {

HRESULT TRecordingSink::DrawPart(HDC dc, Integer part, Integer state, const RECT& rect) noexcept {
  draws.push_back({TDraw::Part, part, state, rect, {}, nullptr, {}});
  // A part with no entry in fills is still recorded, but leaves no pixels.
  if (auto fill = fills.find(part); fill != fills.end()) {
    // With shadeStates the state replaces the red channel, so pixels tell states apart: state 2
    // gives red 120. The byte cast wraps from state 5 on (300 becomes 44).
    const COLORREF colour =
        shadeStates ? RGB(static_cast<BYTE>(state * 60), GetGValue(fill->second), GetBValue(fill->second)) : fill->second;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
  return S_OK;
}

HRESULT TRecordingSink::DrawImage(HDC, const RECT& dest, const RECT& source, GpImage* picture) noexcept {
  draws.push_back({TDraw::Image, 0, 0, dest, source, picture, {}});
  return S_OK;
}

HRESULT TRecordingSink::DrawText(HDC, const RECT& rect, const WideString& text, std::uint32_t, float,
                                 const WideString&, Integer, Integer, Integer) noexcept {
  draws.push_back({TDraw::Text, 0, 0, rect, {}, nullptr, text});
  return S_OK;
}

HRESULT TRecordingSink::DrawScrollPart(HDC, Integer part, Integer state, const RECT& rect) noexcept {
  draws.push_back({TDraw::Scroll, part, state, rect, {}, nullptr, {}});
  return S_OK;
}

HRESULT TRecordingSink::TranslateText(const WideString& id, WideString*) noexcept {
  translated.push_back(id);
  return S_OK;
}

namespace {

// Gates what reaches events: a message not named here is still forwarded to the view but leaves no
// record.
bool IsNotification(UINT msg) {
  return msg == WM_TIMELINENOTIFY || msg == WM_TIMELINE_CHANGING || msg == WM_TIMELINE_CHANGED ||
         msg == WM_TIMELINE_MOVED || msg == WM_TIMELINE_SEEK || msg == WM_TIMELINE_BEGINSEEK ||
         msg == WM_TIMELINE_ENDSEEK;
}

// The host's procedure: notifications are recorded, then everything goes
// on to the view's own procedure.
LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsNotification(msg)) {
    TEvent event;
    event.Msg = msg;
    // For these messages wParam is the address of a record, copied here while the sender's call is
    // still running; a zero wParam leaves the event's default.
    if ((msg == WM_TIMELINE_CHANGING || msg == WM_TIMELINE_CHANGED) && wParam)
      event.Record = *reinterpret_cast<const TNVChangeRecord*>(wParam);
    if (msg == WM_TIMELINE_SEEK && wParam) event.Seek = *reinterpret_cast<const Int64*>(wParam);
    if (msg == WM_TIMELINE_MOVED || msg == WM_TIMELINENOTIFY) {
      event.Item = reinterpret_cast<INVControlItem*>(wParam);
      event.List = reinterpret_cast<INVItemList*>(lParam);
    }
    // Recorded before the callback runs, so onNotify already finds this event at the end of the
    // list.
    TimelineTest::events.push_back(event);
    if (TimelineTest::onNotify) TimelineTest::onNotify(msg, wParam, lParam);
  }
  return CallWindowProc(TimelineTest::viewProc, hwnd, msg, wParam, lParam);
}

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

}  // namespace

void TimelineTest::SetUp() {
  vcltest::InstallHeadless(clock_);
  MakeProgramFolder({"ComMng.so", "NvLog.so", "NVTimeline.so"});
  InitComMgr();
  ASSERT_TRUE(CreateComObjectFromDll(CLSID_NVTimeline, NVTimelineModuleName, mgr_));
  WNDCLASSEX wc;
  wc.lpfnWndProc = &ParentProc;
  wc.lpszClassName = u"TimelineTestParent";
  RegisterClassEx(&wc);
  parent_ = CreateWindowEx(0, u"TimelineTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 260, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_TRUE(parent_);
  sink_ = TComPtr<TRecordingSink>(new TRecordingSink);
  // Set before the window is created, so even the view's first paint goes to the sink.
  ASSERT_EQ(mgr_.As<INVRender>()->SetRenderSink(sink_.Get()), S_OK);
  RECT rect{0, 0, 800, 260};
  ASSERT_EQ(mgr_.As<INVTimelineWnd>()->CreateWindow(parent_, &rect, &view_), S_OK);
  ASSERT_TRUE(view_);
  events.clear();
  // The previous procedure is kept because HostProc forwards every message to it and TearDown puts
  // it back.
  viewProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(view_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostProc)));
  Pump();
}

void TimelineTest::TearDown() {
  onNotify = nullptr;
  if (view_) {
    // Restored before the window goes, so messages sent during its destruction are not recorded.
    SetWindowLongPtr(view_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(viewProc));
    mgr_.As<INVTimelineWnd>()->DestroyWindow();
  }
  if (parent_) DestroyWindow(parent_);
  UnregisterClass(u"TimelineTestParent", nullptr);
  mgr_.Reset();
  sink_.Reset();
  events.clear();
  ProgramFolderTest::TearDown();
  vcltest::RemoveHeadless();
}

void TimelineTest::CreateTrackRows() {
  for (Integer lane = 0; lane < 6; ++lane) {
    TComPtr<INVTrackItem> track;
    ASSERT_EQ(mgr_->GetTrack(13 + lane, track.Put()), S_OK);
    TComPtr<INVItemList> rows;
    ASSERT_EQ(track->GetRows(rows.Put()), S_OK);
    // Lane 1 (track 14, row kind 21) gets two rows, the other lanes one.
    for (int n = 0; n < (lane == 1 ? 2 : 1); ++n) {
      TComPtr<INVControlItem> row;
      ASSERT_EQ(mgr_->CreateItem(20 + lane, track.Get(), row.Put()), S_OK);
      ASSERT_EQ(rows->Add(row.Get()), S_OK);
    }
  }
  // Tests start from an empty log, without anything the setup above caused.
  events.clear();
}

TComPtr<INVItemList> TimelineTest::Row(Integer rowKind, int index) {
  TComPtr<INVTrackItem> track;
  // Inverse of the numbering in CreateTrackRows: row kind 20 belongs to track 13, 25 to track 18.
  mgr_->GetTrack(rowKind - 7, track.Put());
  TComPtr<INVItemList> rows;
  if (track) track->GetRows(rows.Put());
  TComPtr<INVControlItem> row;
  if (rows) rows->GetItem(index, row.Put());
  return row.As<INVItemList>();
}

TComPtr<INVControlItem> TimelineTest::AddItem(Integer rowKind, Integer kind, Int64 start, Int64 length, int row) {
  TComPtr<INVItemList> list = Row(rowKind, row);
  TComPtr<INVControlItem> item;
  EXPECT_EQ(mgr_->CreateItem(kind, list.As<INVControlItem>().Get(), item.Put()), S_OK);
  if (!item) return item;
  // The item joins its row first; start and length are set afterwards, on an item already in the
  // list.
  EXPECT_EQ(list->Add(item.Get()), S_OK);
  TComPtr<INVItemBaseInfo> info = Info(item.Get());
  info->SetStart(start);
  info->SetLength(length);
  return item;
}

TComPtr<INVItemBaseInfo> TimelineTest::Info(INVControlItem* item) {
  TComPtr<IUnknown> info;
  if (item) item->GetInfo(info.Put());
  return info.As<INVItemBaseInfo>();
}

Integer TimelineTest::KindOf(INVControlItem* item) {
  Integer kind = -1;
  if (item) item->GetKind(&kind);
  return kind;
}

void TimelineTest::Paint() {
  // Pending messages are handled before the list is cleared, so draws then holds just the repaint
  // forced below; UpdateWindow paints before it returns.
  Pump();
  sink_->draws.clear();
  InvalidateRect(view_, nullptr, false);
  UpdateWindow(view_);
}

// Matches in drawing order. Scroll parts are left out even when their number is the same, as they
// are recorded under another What.
std::vector<TDraw> TimelineTest::Parts(TNVSkinPart part) const {
  std::vector<TDraw> found;
  for (const TDraw& d : sink_->draws)
    if (d.What == TDraw::Part && d.Id == static_cast<Integer>(part)) found.push_back(d);
  return found;
}

std::vector<RECT> TimelineTest::Rects(TNVSkinPart part) const {
  std::vector<RECT> rects;
  for (const TDraw& d : Parts(part)) rects.push_back(d.Rect);
  return rects;
}

void TimelineTest::Pump() {
  TMsg m;
  // Peeking instead of waiting ends the loop once the queue is empty.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

void TimelineTest::Press(int x, int y) {
  vcltest::MouseMove(x, y);
  vcltest::LeftDown();
  Pump();
}

void TimelineTest::MoveTo(int x, int y) {
  vcltest::MouseMove(x, y);
  Pump();
}

void TimelineTest::Release() {
  vcltest::LeftUp();
  Pump();
}

void TimelineTest::Drag(int x0, int y0, const std::vector<int>& xs, int y) {
  Press(x0, y0);
  // Each move is pumped by itself, so the view handles every step. Drag(100, 20, {110, 150}, 60)
  // presses at (100, 20), moves to (110, 60) and (150, 60), and releases there.
  for (int x : xs) MoveTo(x, y);
  Release();
}

Integer TimelineTest::HotKindAt(int x, int y) {
  POINT pt{x, y};
  ClientToScreen(view_, &pt);
  // The hit test is sent, not posted, so the view has answered it before the hot item is read;
  // with no hot item the result is -1.
  SendMessage(view_, WM_NCHITTEST, 0, PointToLParam(pt));
  TComPtr<INVControlItem> hot;
  mgr_->GetHotItem(hot.Put());
  return KindOf(hot.Get());
}

std::vector<TEvent> TimelineTest::EventsOf(UINT msg) const {
  std::vector<TEvent> found;
  for (const TEvent& e : events)
    if (e.Msg == msg) found.push_back(e);
  return found;
}

}  // namespace tltest
