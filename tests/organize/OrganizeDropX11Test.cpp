// Files dropped on the organize page from a file manager on a real X display:
// a second X client drags three photos through XDND onto the media strip's
// third item; they go in front of it in one run, and the strip and the
// document agree. Skipped outside an X display of its own (xvfb-run,
// LUMIVO_X11_TESTS=1).
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>

#include "controls/lists/KXPhotoView.h"
#include "organize/OrganizeCommandsSupport.h"
#include "organize/OrganizeMediaOps.h"
#include "platform/display/X11Display.h"
#include "platform/display/X11DropSource.h"
#include "platform/user/Windows.h"

namespace {

using namespace organizetest;
using TNames = std::vector<std::string>;

class OrganizeDropX11Test : public OrganizeCommandsTest {
protected:
  void SetUp() override {
    OrganizeCommandsTest::SetUp();
    const char* wanted = std::getenv("LUMIVO_X11_TESTS");
    if (!wanted || !*wanted) GTEST_SKIP() << "on an X display of its own only (xvfb-run, LUMIVO_X11_TESTS=1)";
    std::unique_ptr<X11Display> opened = X11Display::Open(nullptr);
    ASSERT_TRUE(opened) << "no X display";
    display = opened.get();
    SetDisplay(std::move(opened));
    source = std::make_unique<x11drop::Source>();
    ASSERT_TRUE(source->Ok());
  }
  void TearDown() override {
    source.reset();
    delete form;  // its windows go before their display
    form = nullptr;
    page = nullptr;
    OrganizeCommandsTest::TearDown();
  }
  void Serve() {
    display->Pump();
    TMsg m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  X11Display* display = nullptr;
  std::unique_ptr<x11drop::Source> source;
};

TEST_F(OrganizeDropX11Test, ThreePhotosFromAFileManagerGoInFrontOfTheItemUnderThePointer) {
  NewProject(1);
  AddMedia({Photo("a.png", 32, 24), Photo("b.png", 32, 24), Photo("c.png", 32, 24)});
  Page()->EnterStage();
  for (int i = 0; i < 20; ++i) Serve();
  std::string list;
  for (const char* name : {"x.png", "y.png", "z.png"}) list += "file://" + N(Photo(name, 32, 24)) + "\r\n";
  const TPoint at = ItemCentre(2);
  // The source is another client: it reads the window's XdndAware only
  // once the server has handled the program's requests that set it.
  display->Sync();
  source->StartDrop(display->NativeWindow(form->Handle()), at.X, at.Y, list);
  // The source gives up on its own when an answer does not come.
  while (!source->Done()) {
    Serve();
    pollfd fds[2] = {{display->WaitFd(), POLLIN, 0}, {source->DoneFd(), POLLIN, 0}};
    poll(fds, 2, 50);
  }
  const x11drop::Result r = source->TakeResult();
  for (int i = 0; i < 20; ++i) Serve();
  EXPECT_TRUE(r.aware);
  EXPECT_TRUE(r.accepted);
  EXPECT_TRUE(r.finishedAccepted);
  EXPECT_EQ(StripCaptions(), (TNames{"a.png", "b.png", "x.png", "y.png", "z.png", "c.png"}));
  EXPECT_EQ(DocumentMedia(), StripCaptions());
}

}  // namespace
