// The program's error box with a system result.
#include "model/ProgramMainMessages.h"

#include "controls/dialogs/GenerateMsgBox.h"
#include "platform/rtl/SysUtils.h"

UnicodeString ErrorWithHResultText(const UnicodeString& text, HRESULT result, const UnicodeString& path) {
  UnicodeString message = text;
  // Only a result that carries a system error number has a system sentence;
  // the low bits of any other are no error number at all.
  const Cardinal code = static_cast<Cardinal>(result);
  if (((code >> 16) & 0x1FFF) == 7 && (code & 0xFFFF) != 0) {
    UnicodeString system = SysErrorMessage(static_cast<int>(code & 0xFFFF));
    if (system.size() > 256) system.resize(256);
    if (!system.empty() && system.back() != u'.') system += u'.';
    message += u"\r\n" + system;
  }
  if (!path.empty()) message += u"\r\n" + path;
  return message;
}

void ShowErrorWithHResult(const UnicodeString& text, HRESULT result, const UnicodeString& path) {
  ShowSkinMsgBox(ErrorWithHResultText(text, result, path), static_cast<int>(TMsgBoxKind::Error));
}
