// The compositor stand-ins: composition off, attributes accepted for windows
// that exist.
#include <gtest/gtest.h>

#include "platform/user/Dwm.h"
#include "platform/user/UserTestSupport.h"

using namespace usertest;

namespace {

using Dwm = WindowTest;

TEST_F(Dwm, CompositionIsOffAndAttributesAreAcceptedForLiveWindows) {
  EXPECT_FALSE(DwmIsCompositionEnabled());
  HWND top = Make(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  DWORD policy = DWMNCRP_DISABLED;
  EXPECT_EQ(DwmSetWindowAttribute(top, DWMWA_NCRENDERING_POLICY, &policy, sizeof policy), S_OK);
  DestroyWindow(top);
  EXPECT_EQ(DwmSetWindowAttribute(top, DWMWA_NCRENDERING_POLICY, &policy, sizeof policy), E_HANDLE);
}

}  // namespace
