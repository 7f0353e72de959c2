// The clipboard's text, kept in the process.
#include "platform/user/Clipboard.h"

namespace {
struct TClipboardSlot {
  UnicodeString text;
  bool hasText = false;
};
TClipboardSlot& Slot() {
  static TClipboardSlot slot;
  return slot;
}
}  // namespace

bool SetClipboardText(const UnicodeString& text) {
  Slot().text = text;
  Slot().hasText = true;
  return true;
}

bool GetClipboardText(UnicodeString& text) {
  text = Slot().hasText ? Slot().text : UnicodeString();
  return Slot().hasText;
}

bool ClipboardHasText() { return Slot().hasText; }
