// A control adopting a window made elsewhere: the control sees every message
// first, the window's own procedure gets what the control leaves, and the
// window goes with the control.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "platform/vcl/Controls.h"

namespace {

constexpr UINT kForeignOnly = WM_USER + 41;  // answered by the window's maker
constexpr UINT kControlOnly = WM_USER + 42;  // answered by the control

// A function-local static, so the log exists before the first message reaches ForeignProc. It
// outlives a single test, which is why SetUp clears it.
std::vector<UINT>& Seen() {
  static std::vector<UINT> seen;
  return seen;
}

// Logs before answering, so the log shows what the control let through. The 42 stands out from the
// 0 DefWindowProc gives for a message it does not know.
LRESULT ForeignProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Seen().push_back(msg);
  if (msg == kForeignOnly) return 42;
  return DefWindowProc(wnd, msg, wParam, lParam);
}

// The lambda runs on the first call only: the class name can be registered just once in the
// process, however many controls are made.
const UnicodeString& ForeignClass() {
  static const UnicodeString name = [] {
    WNDCLASSEX wc{};
    wc.lpfnWndProc = &ForeignProc;
    wc.lpszClassName = u"AdoptTestForeignView";
    RegisterClassEx(&wc);
    return UnicodeString(u"AdoptTestForeignView");
  }();
  return name;
}

class TAdopter : public TWinControl {
public:
  explicit TAdopter(TComponent* owner) : TWinControl(owner) {}
  HWND made = nullptr;
  bool adopted = false;

protected:
  // Messages sent during creation reach ForeignProc alone, since the window is handed over only
  // once it exists.
  void CreateWindowHandle(const TCreateParams& params) override {
    made = CreateWindowEx(0, ForeignClass().c_str(), u"", WS_CHILD | WS_VISIBLE, params.X, params.Y, params.Width,
                          params.Height, params.WndParent, nullptr, nullptr, nullptr);
    adopted = AdoptWindowHandle(made);
  }
  void WndProc(TMessage& m) override {
    // Returning without the base call is what keeps this message from ForeignProc.
    if (m.Msg == kControlOnly) {
      m.Result = 7;
      return;
    }
    TWinControl::WndProc(m);
  }
};

class AdoptWindowTest : public controlstest::ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Seen().clear();
  }
};

TEST_F(AdoptWindowTest, ControlFirstThenTheWindowsOwnProcedureAndGoesWithTheControl) {
  TForm* form = MakeForm(10, 10, 300, 200);
  auto* control = new TAdopter(form);
  control->SetParent(form);
  control->SetBounds(5, 6, 120, 80);
  form->Show();
  Pump();
  ASSERT_TRUE(control->adopted);
  HWND wnd = control->Handle();
  EXPECT_EQ(wnd, control->made);
  EXPECT_EQ(FindControl(wnd), control);
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtr(wnd, GWLP_WNDPROC)), &ForeignProc);

  // Drops what creating and showing the window logged. After that kControlOnly must be absent and
  // kForeignOnly logged exactly once.
  Seen().clear();
  EXPECT_EQ(SendMessage(wnd, kControlOnly, 0, 0), 7);
  EXPECT_EQ(SendMessage(wnd, kForeignOnly, 0, 0), 42);
  EXPECT_EQ(Seen(), std::vector<UINT>{kForeignOnly});

  // The control keeps its bounds in step with the adopted window.
  RECT r;
  GetWindowRect(wnd, &r);
  EXPECT_EQ(r.right - r.left, 120);

  // WM_NCDESTROY is the last message a window gets, so finding it shows that ForeignProc stayed in
  // the chain to the end.
  Seen().clear();
  delete control;
  EXPECT_FALSE(IsWindow(wnd));
  EXPECT_NE(std::find(Seen().begin(), Seen().end(), static_cast<UINT>(WM_NCDESTROY)), Seen().end());
}

TEST_F(AdoptWindowTest, RefusesAMissingWindowAndAnotherControlsWindow) {
  TForm* form = MakeForm(10, 10, 300, 200);
  auto* first = new TAdopter(form);
  first->SetParent(form);
  first->SetBounds(0, 0, 50, 50);
  form->Show();
  Pump();
  ASSERT_TRUE(first->adopted);

  // Makes the protected method callable from the test. Without a parent, other has no window of
  // its own, so a handle at the end could only be a wrongly adopted one.
  struct TOpen : TWinControl {
    using TWinControl::AdoptWindowHandle;
    using TWinControl::TWinControl;
  };
  TOpen other(nullptr);
  EXPECT_FALSE(other.AdoptWindowHandle(nullptr));
  EXPECT_FALSE(other.AdoptWindowHandle(first->Handle()));
  EXPECT_EQ(FindControl(first->Handle()), first);
  EXPECT_FALSE(other.HandleAllocated());
}

}  // namespace
