// The program's error box with a system result.
#include "model/ProgramMainMessages.h"

#include "controls/dialogs/GenerateMsgBox.h"
#include "platform/rtl/SysUtils.h"

void ShowErrorWithHResult(const UnicodeString& text, HRESULT result, const UnicodeString& path) {
  UnicodeString system = SysErrorMessage(static_cast<int>(static_cast<Cardinal>(result) & 0xFFFF));
  if (system.size() > 256) system.resize(256);
  ShowSkinMsgBox(text + u"\r\n" + system + path, static_cast<int>(TMsgBoxKind::Error));
}
