// The program's error box with a system result.
#include "model/ProgramMainMessages.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include "controls/GlobalHelpers.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/DiskSpace.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {
// Less room than this left after a failed write means the disk filled.
constexpr Int64 kRoomForAWrite = Int64(1) << 20;
}  // namespace

UnicodeString ErrorWithHResultText(const UnicodeString& text, HRESULT result, const UnicodeString& path) {
  UnicodeString message = text;
  // Only a result that stands for a system error number has a system
  // sentence; the low bits of any other are no error number at all.
  if (const int error = ErrnoOfHResult(result)) {
    UnicodeString system = SysErrorMessage(error);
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

UnicodeString WriteFailureReason(const UnicodeString& path) {
  const UnicodeString folder = WideExcludeTrailingBackslash(WideExtractFilePath(path));
  if (folder.empty()) return UnicodeString();
  if (!WideDirectoryExists(folder)) return Format(GetLangString(u"INF_WriteFolderGone"), {folder});
  const AnsiString native = UTF8Encode(NormalizePathDelimiters(folder));
  struct statvfs disk {};
  const bool mountedReadOnly = statvfs(native.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0;
  if (mountedReadOnly || ::access(native.c_str(), W_OK) != 0)
    return Format(GetLangString(u"INF_WriteFolderReadOnly"), {folder});
  const Int64 free = GetDiskFreeBytes(folder);
  if (free >= 0 && free < kRoomForAWrite)
    return Format(GetLangString(u"INF_WriteDiskFull"), {folder, FormatFileSize(free)});
  return UnicodeString();
}

void ShowWriteFailure(const UnicodeString& text, HRESULT result, const UnicodeString& path) {
  const UnicodeString reason = WriteFailureReason(path);
  if (reason.empty()) {
    ShowErrorWithHResult(text, result, path);
    return;
  }
  ShowSkinMsgBox(text + u"\r\n" + reason + u"\r\n" + path, static_cast<int>(TMsgBoxKind::Error));
}
