// The clipboard on X11: the program owns the CLIPBOARD selection when it
// copies and asks the owner when it pastes, with another X client on the
// other side; text beyond U+FFFF and texts of a megabyte (in parts) included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display/X11SessionSupport.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Clipboard.h"

namespace {

using x11test::X11Session;

const UnicodeString kWide = u"Gr\u00fc\u00dfe \U0001D11E \u4e2d\u6587 \U0001F600";  // not all Latin-1
const UnicodeString kLatin = u"caf\u00e9 cr\u00e8me";

// A megabyte of text with characters of one to four UTF-8 bytes.
UnicodeString Large() {
  UnicodeString s;
  for (int i = 0; s.size() < 1024 * 1024; ++i)
    s += u"line " + UnicodeString(1, static_cast<char16_t>('0' + i % 10)) + u" \u00e9\u4e2d\U0001D11E\n";
  return s;
}

class X11Clipboard : public X11Session {
protected:
  // The peer asks the program's selection for a target, while the program runs.
  x11peer::Answer PeerAsks(const std::string& target) {
    peer->StartRequest(target);
    EXPECT_TRUE(PumpUntil([&] { return peer->RequestDone(); }));
    return peer->TakeAnswer();
  }
};

TEST_F(X11Clipboard, ProgramCopyAnswersEachTarget) {
  struct Row {
    UnicodeString text;
    const char* target;
    bool refused;
    const char* type;
    std::string bytes;
  };
  const std::string latin1 = "caf\xe9 cr\xe8me";
  const Row rows[] = {
      {kWide, "UTF8_STRING", false, "UTF8_STRING", UTF8Encode(kWide)},
      {kWide, "TEXT", false, "UTF8_STRING", UTF8Encode(kWide)},
      {kWide, "STRING", true, "", ""},  // no Latin-1 for it
      {kLatin, "STRING", false, "STRING", latin1},
      {kLatin, "UTF8_STRING", false, "UTF8_STRING", UTF8Encode(kLatin)},
      {kLatin, "image/png", true, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    ASSERT_TRUE(SetClipboardText(row.text));
    x11peer::Answer a = PeerAsks(row.target);
    ASSERT_TRUE(a.answered);
    EXPECT_EQ(a.refused, row.refused);
    if (row.refused) continue;
    EXPECT_EQ(a.type, row.type);
    EXPECT_EQ(a.bytes, row.bytes);
    EXPECT_FALSE(a.incremental);
  }
  // While it owns the selection the program reads its own copy.
  UnicodeString text;
  EXPECT_TRUE(GetClipboardText(text));
  EXPECT_EQ(text, kLatin);
  EXPECT_TRUE(ClipboardHasText());
}

TEST_F(X11Clipboard, TargetsNameTheTextKinds) {
  for (bool latin : {true, false}) {
    ASSERT_TRUE(SetClipboardText(latin ? kLatin : kWide));
    x11peer::Answer a = PeerAsks("TARGETS");
    ASSERT_TRUE(a.answered && !a.refused);
    EXPECT_EQ(a.type, "ATOM");
    std::vector<std::string> offered = peer->AtomNames(a.bytes);
    for (const char* t : {"TARGETS", "UTF8_STRING", "TEXT", "TIMESTAMP", "MULTIPLE"})
      EXPECT_NE(std::find(offered.begin(), offered.end(), t), offered.end()) << t;
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "STRING") != offered.end(), latin);
  }
}

TEST_F(X11Clipboard, MultipleAnswersEachPairOrNone) {
  ASSERT_TRUE(SetClipboardText(kWide));
  peer->StartMultipleRequest({"UTF8_STRING", "image/png", "STRING", "TEXT"});
  ASSERT_TRUE(PumpUntil([&] { return peer->RequestDone(); }));
  x11peer::Answer a = peer->TakeAnswer();
  ASSERT_TRUE(a.answered && !a.refused);
  EXPECT_EQ(a.multiple, (std::vector<std::string>{UTF8Encode(kWide), "(refused)", "(refused)", UTF8Encode(kWide)}));
}

TEST_F(X11Clipboard, PasteAsksTheOwner) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> targets;
    bool hasText;
    UnicodeString text;
  };
  const Row rows[] = {
      {"UTF-8", UTF8Encode(kWide), {"UTF8_STRING", "STRING"}, true, kWide},
      {"Latin-1 only (an owner of old)", "caf\xe9 cr\xe8me", {"STRING"}, true, kLatin},
      {"no text", "\x89PNG", {"image/png"}, false, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The program's own copy goes when the peer takes the selection.
    ASSERT_TRUE(SetClipboardText(u"the program's"));
    ASSERT_TRUE(peer->Own(row.bytes, row.targets));
    EXPECT_EQ(ClipboardHasText(), row.hasText);
    UnicodeString text = u"stale";
    EXPECT_EQ(GetClipboardText(text), row.hasText);
    EXPECT_EQ(text, row.text);
  }
}

TEST_F(X11Clipboard, MegabyteGoesInPartsBothWays) {
  const UnicodeString large = Large();
  ASSERT_TRUE(SetClipboardText(large));
  x11peer::Answer a = PeerAsks("UTF8_STRING");
  ASSERT_TRUE(a.answered && !a.refused);
  EXPECT_TRUE(a.incremental);
  EXPECT_FALSE(a.partSplitCharacter);  // each part can be decoded alone
  EXPECT_EQ(a.type, "UTF8_STRING");
  EXPECT_TRUE(a.bytes == UTF8Encode(large)) << "the peer got " << a.bytes.size() << " bytes";

  const UnicodeString other = large.substr(7) + u"\U0001F600";
  ASSERT_TRUE(peer->Own(UTF8Encode(other), {"UTF8_STRING"}, 64 * 1024));
  UnicodeString text;
  ASSERT_TRUE(GetClipboardText(text));
  EXPECT_TRUE(text == other) << "the program got " << text.size() << " code units";
}

TEST_F(X11Clipboard, SilentOrMissingOwnerEndsTheWait) {
  display->SetSelectionTimeout(100);
  ASSERT_TRUE(peer->OwnSilently());
  UnicodeString text = u"stale";
  EXPECT_FALSE(GetClipboardText(text));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(ClipboardHasText());
  peer.reset();  // its window goes, and with it the selection
  peer = std::make_unique<x11peer::Peer>();
  EXPECT_FALSE(GetClipboardText(text));
  EXPECT_FALSE(ClipboardHasText());
  // The program still copies and answers.
  ASSERT_TRUE(SetClipboardText(kWide));
  x11peer::Answer a = PeerAsks("UTF8_STRING");
  EXPECT_EQ(a.bytes, UTF8Encode(kWide));
}

}  // namespace
