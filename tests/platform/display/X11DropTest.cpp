// Files dropped by another X client (a file manager stand-in) through XDND
// onto the program's windows on X11: the accepting window gets WM_DROPFILES
// with the local paths; a window that never asked for files is not aware and
// refuses.
#include <gtest/gtest.h>

#include <poll.h>

#include <string>
#include <vector>

#include "platform/display/X11DropSource.h"
#include "platform/display/X11SessionSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/ShellApi.h"

namespace {

using x11test::X11Session;

std::vector<UnicodeString> gFiles;
HWND gReceiver = nullptr;

LRESULT DropWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DROPFILES) {
    auto drop = reinterpret_cast<HDROP>(wParam);
    gReceiver = hwnd;
    gFiles.clear();
    for (UINT i = 0; i < DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0); ++i) gFiles.push_back(DragQueryFileName(drop, i));
    DragFinish(drop);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class X11Drop : public X11Session {
protected:
  void SetUp() override {
    X11Session::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WNDCLASSEX wc{};
    wc.lpfnWndProc = DropWindowProc;
    wc.lpszClassName = u"LumivoDropTestWindow";
    RegisterClassEx(&wc);
    source = std::make_unique<x11drop::Source>();
    ASSERT_TRUE(source->Ok());
    gFiles.clear();
    gReceiver = nullptr;
  }
  void TearDown() override {
    for (HWND w : windows) DestroyWindow(w);
    source.reset();
    X11Session::TearDown();
  }
  HWND MakeWindow(int x, int y) {
    HWND w = CreateWindowEx(0, u"LumivoDropTestWindow", u"drop", WS_POPUP | WS_VISIBLE, x, y, 200, 150, nullptr,
                            nullptr, nullptr, nullptr);
    windows.push_back(w);
    UpdateWindow(w);
    return w;
  }
  // Serves the program's events and messages.
  void Serve() {
    display->Pump();
    TMsg m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // The source drags the list onto the window at the root point while the
  // program runs; the drop's messages are dispatched when it is over.
  x11drop::Result Drop(HWND w, int x, int y, const std::string& list) {
    display->Pump();
    // The source is another client: it reads the window's XdndAware only
    // once the server has handled the program's requests that set it.
    display->Sync();
    source->StartDrop(display->NativeWindow(w), x, y, list);
    // The source gives up on its own when an answer does not come.
    while (!source->Done()) {
      Serve();
      pollfd fds[2] = {{display->WaitFd(), POLLIN, 0}, {source->DoneFd(), POLLIN, 0}};
      poll(fds, 2, 50);
    }
    x11drop::Result r = source->TakeResult();
    Serve();
    return r;
  }

  std::unique_ptr<x11drop::Source> source;
  std::vector<HWND> windows;
};

TEST_F(X11Drop, AFileManagerDropsFilesOnTheAcceptingWindow) {
  HWND w = MakeWindow(100, 100);
  DragAcceptFiles(w, true);
  std::string longName(620, 'p');
  x11drop::Result r = Drop(w, 150, 160,
                           "file:///home/ann/My%20Photos/a%20b.jpg\r\nhttps://example.com/x.jpg\r\nfile:///tmp/" +
                               longName + ".png\r\n");
  EXPECT_TRUE(r.aware);
  EXPECT_TRUE(r.statusCame);
  EXPECT_TRUE(r.accepted);
  EXPECT_TRUE(r.listAsked);
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(r.finishedAccepted);
  EXPECT_EQ(gReceiver, w);
  EXPECT_EQ(gFiles, (std::vector<UnicodeString>{u"/home/ann/My Photos/a b.jpg",
                                                UTF8ToString("/tmp/" + longName + ".png")}));
}

TEST_F(X11Drop, AWindowThatNeverAskedRefuses) {
  HWND w = MakeWindow(400, 100);
  x11drop::Result r = Drop(w, 450, 160, "file:///tmp/a.jpg\r\n");
  EXPECT_FALSE(r.aware);
  EXPECT_TRUE(r.statusCame);
  EXPECT_FALSE(r.accepted);
  EXPECT_FALSE(r.listAsked);
  EXPECT_EQ(gReceiver, nullptr);
}

}  // namespace
