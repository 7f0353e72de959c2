// The clipboard's text without a display to share it through: kept in the
// process by the headless display, for as long as that display is in use.
#include <gtest/gtest.h>

#include "platform/display/HeadlessDisplay.h"
#include "platform/user/Clipboard.h"

namespace {

class Clipboard : public ::testing::Test {
protected:
  void SetUp() override { SetDisplay(std::make_unique<HeadlessDisplay>()); }
  void TearDown() override { SetDisplay(nullptr); }
};

TEST_F(Clipboard, HoldsTheLastTextCopied) {
  UnicodeString text = u"stale";
  EXPECT_FALSE(ClipboardHasText());
  EXPECT_FALSE(GetClipboardText(text));
  EXPECT_EQ(text, u"");

  for (const UnicodeString& copied : {UnicodeString(u"a\U0001D11Eb\u00e9\r\n\u4e2d"), UnicodeString(u"")}) {
    ASSERT_TRUE(SetClipboardText(copied));
    EXPECT_TRUE(ClipboardHasText());
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, copied);  // an empty text is still text
  }

  // A new display starts empty.
  SetDisplay(std::make_unique<HeadlessDisplay>());
  EXPECT_FALSE(ClipboardHasText());
}

}  // namespace
