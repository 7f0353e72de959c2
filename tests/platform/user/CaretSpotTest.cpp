// The display learns where the caret is (window coordinates of its
// top-level), so that an input method can show what is typed there.
#include <gtest/gtest.h>

#include "platform/user/UserTestSupport.h"

namespace {

using usertest::WindowTest;

class CaretSpot : public WindowTest {};

TEST_F(CaretSpot, FollowsTheCaretInTopLevelCoordinates) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, 30, 40, 120, 60, top);
  ASSERT_TRUE(CreateCaret(child, nullptr, 2, 16));
  EXPECT_EQ(display->TextCaret(top), (RECT{31, 41, 33, 57}));  // inside the one-pixel border
  ASSERT_TRUE(SetCaretPos(5, 7));
  EXPECT_EQ(display->TextCaret(top), (RECT{36, 48, 38, 64}));
  DestroyCaret();
}

}  // namespace
