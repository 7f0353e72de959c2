// The default handling of WM_SETCURSOR: the parent is asked first, but a
// parent's class cursor is never applied on behalf of a child, so the
// child's own class cursor shows.
#include <gtest/gtest.h>

#include "platform/user/UserTestSupport.h"
#include "platform/user/Windows.h"

namespace {

class DefWindowCursorTest : public usertest::WindowTest {};

TEST_F(DefWindowCursorTest, ClassCursorOfTheWindowUnderThePointerShows) {
  // The recording class's cursor is the arrow; a child class with the I-beam.
  WNDCLASSEX wc;
  wc.lpfnWndProc = &DefWindowProc;
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = u"TestIBeamChild";
  RegisterClassEx(&wc);
  HWND parent = Make(WS_POPUP | WS_VISIBLE, 10, 10, 200, 100);
  HWND child = CreateWindowEx(0, u"TestIBeamChild", u"", WS_CHILD | WS_VISIBLE, 100, 10, 80, 40, parent, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  Pump();
  display->MouseMove(10 + 120, 10 + 20);  // over the child
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));
  display->MouseMove(10 + 20, 10 + 20);  // over the parent only
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
  display->MouseMove(10 + 121, 10 + 20);
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));
  DestroyWindow(child);
  UnregisterClass(u"TestIBeamChild", nullptr);
}

}  // namespace
