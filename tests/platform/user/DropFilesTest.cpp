// Files dropped from another program on the headless display: the uri-list
// turned into paths, WM_DROPFILES to the window that accepts files (or its
// ancestor's), the HDROP read whole and finished, and no drop for windows
// that never asked for files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/HeadlessDisplay.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/ShellApi.h"
#include "platform/vcl/ControlsTestSupport.h"
#include "platform/vcl/Forms.h"

namespace {

using controlstest::TFillControl;
using controlstest::VclTest;

TEST(FileUris, LocalFileUrisBecomePathsAndTheRestIsLeftOut) {
  struct Row {
    const char* uri;
    const char16_t* path;  // nil: left out
  } rows[] = {
      {"file:///home/ann/My%20Photos/beach%20day.jpg", u"/home/ann/My Photos/beach day.jpg"},
      {"file://localhost/tmp/x.png", u"/tmp/x.png"},
      {"FILE://LocalHost/tmp/Upper.PNG", u"/tmp/Upper.PNG"},
      {"file:/tmp/one-slash.jpg", u"/tmp/one-slash.jpg"},
      {"file:///tmp/%E2%82%AC%20%F0%9F%98%80.jpg", u"/tmp/\u20ac \U0001F600.jpg"},
      {"file:///tmp/100%25.jpg", u"/tmp/100%.jpg"},
      {"file://otherhost/tmp/z.jpg", nullptr},
      {"http://example.com/a.jpg", nullptr},
      {"smb://server/share/a.jpg", nullptr},
      {"file:///tmp/bad%zz.jpg", nullptr},
      {"file:///tmp/cut%2", nullptr},
      {"file:///tmp/nul%00.jpg", nullptr},
      {"file:///tmp/%FF.jpg", nullptr},        // not UTF-8
      {"file:///tmp/%C0%AF.jpg", nullptr},     // an overlong form
      {"file:///tmp/a.jpg?x=1", nullptr},
      {"file:relative.jpg", nullptr},
      {"# file:///tmp/comment.jpg", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.uri);
    std::vector<UnicodeString> paths = FileUrisToPaths(row.uri);
    if (row.path) {
      ASSERT_EQ(paths.size(), 1u);
      EXPECT_EQ(paths[0], UnicodeString(row.path));
    } else {
      EXPECT_TRUE(paths.empty());
    }
  }
  // Lines end in CR LF (or LF); blank lines and comments are skipped.
  EXPECT_EQ(FileUrisToPaths("file:///a\r\n\r\n# note\r\nhttp://x/y\r\nfile:///b\n"),
            (std::vector<UnicodeString>{u"/a", u"/b"}));
}

// A window that records the drops it is given, then finishes them.
class DropFilesTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    form = Make<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 300, 200);
    box = new TFillControl(form);
    box->SetParent(form);
    box->SetBounds(20, 30, 120, 80);
    inner = new TFillControl(form);
    inner->SetParent(box);
    inner->SetBounds(10, 10, 40, 30);
    for (TWinControl* c : {static_cast<TWinControl*>(form), static_cast<TWinControl*>(box),
                           static_cast<TWinControl*>(inner)})
      c->WindowProc = [this, c](TMessage& m) {
        if (m.Msg == WM_DROPFILES) Received(c, reinterpret_cast<HDROP>(m.WParam));
        c->WndProc(m);
      };
    form->Show();
    Pump();
  }
  void Received(TWinControl* c, HDROP drop) {
    receivers.push_back(c);
    UINT n = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    files.clear();
    for (UINT i = 0; i < n; ++i) files.push_back(DragQueryFileName(drop, i));
    inClient = DragQueryPoint(drop, &point);
    last = drop;
  }

  TForm* form = nullptr;
  TFillControl* box = nullptr;
  TFillControl* inner = nullptr;
  std::vector<TWinControl*> receivers;
  std::vector<UnicodeString> files;
  POINT point{};
  bool inClient = false;
  HDROP last = nullptr;
};

TEST_F(DropFilesTest, TheAcceptingWindowGetsTheNamesWholeAndFinishesTheDrop) {
  DragAcceptFiles(box->Handle(), true);
  EXPECT_TRUE(Headless()->Find(form->Handle())->acceptsFiles);

  std::string longName(640, 'n');
  std::string list = "file:///home/ann/My%20Photos/a%20b.jpg\r\nhttp://example.com/x.jpg\r\nfile:///tmp/" +
                     longName + ".jpg\r\n";
  // On the box's own area, and on its child (the box is the nearest accepting ancestor).
  struct Case {
    int x, y;
    POINT expected;
  } cases[] = {{100 + 20 + 100, 100 + 30 + 60, {100, 60}}, {100 + 20 + 15, 100 + 30 + 12, {15, 12}}};
  for (const Case& c : cases) {
    receivers.clear();
    ASSERT_TRUE(Headless()->DropUris(c.x, c.y, list));
    Pump();
    ASSERT_EQ(receivers, std::vector<TWinControl*>{box});
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], u"/home/ann/My Photos/a b.jpg");
    EXPECT_EQ(files[1], UTF8ToString("/tmp/" + longName + ".jpg"));
    EXPECT_EQ(point.x, c.expected.x);
    EXPECT_EQ(point.y, c.expected.y);
    EXPECT_TRUE(inClient);
  }

  // The buffer form: the length first; a buffer too small gets nothing, not a cut name.
  UINT length = DragQueryFile(last, 1, nullptr, 0);
  EXPECT_EQ(length, 5u + 640u + 4u);
  std::vector<char16_t> small(521, u'x');
  EXPECT_EQ(DragQueryFile(last, 1, small.data(), static_cast<UINT>(small.size())), 0u);
  EXPECT_EQ(small[0], u'\0');
  std::vector<char16_t> whole(length + 1);
  EXPECT_EQ(DragQueryFile(last, 1, whole.data(), length + 1), length);
  EXPECT_EQ(UnicodeString(whole.data()), files[1]);
  EXPECT_EQ(DragQueryFile(last, 2, whole.data(), length + 1), 0u);

  // Finished: the handle is dead.
  DragFinish(last);
  EXPECT_EQ(DragQueryFile(last, 0xFFFFFFFFu, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFileName(last, 0), u"");
}

TEST_F(DropFilesTest, WindowsThatNeverAskedGetNothing) {
  // Nobody accepts yet.
  EXPECT_FALSE(Headless()->Find(form->Handle())->acceptsFiles);
  EXPECT_FALSE(DisplayDropAccepted(POINT{100 + 60, 100 + 60}));
  EXPECT_FALSE(Headless()->DropUris(100 + 60, 100 + 60, "file:///tmp/a.jpg\r\n"));
  // The box accepts: beside it (on the form) nothing still.
  DragAcceptFiles(box->Handle(), true);
  EXPECT_FALSE(Headless()->DropUris(100 + 250, 100 + 150, "file:///tmp/a.jpg\r\n"));
  // A list without a local file is no drop.
  EXPECT_FALSE(Headless()->DropUris(100 + 60, 100 + 60, "http://example.com/a.jpg\r\n"));
  // No longer accepting.
  DragAcceptFiles(box->Handle(), false);
  EXPECT_FALSE(Headless()->Find(form->Handle())->acceptsFiles);
  EXPECT_FALSE(Headless()->DropUris(100 + 60, 100 + 60, "file:///tmp/a.jpg\r\n"));
  Pump();
  EXPECT_TRUE(receivers.empty());
}

}  // namespace
