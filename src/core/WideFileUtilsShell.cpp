// Opening documents and folders with the desktop, and the version information of the program's files.
#include "core/WideFileUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LumivoVersion.h"
#include "core/ShellOpen.h"
#include "core/WideFileUtilsInternal.h"

using widefileutils::SysPath;

namespace {

// Accepts a name ending in ".so" with something before it, or one with a version after it, such as
// "libx.so.1".
bool IsOwnModuleName(const std::string& name) {
  return (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) || name.find(".so.") != std::string::npos;
}

// The program's executable, or a shared module in its folder.
bool HasOwnVersion(const UnicodeString& fileName) {
  if (fileName.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string path = SysPath(fileName);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = ENODATA;
    return false;
  }
  // Both paths are resolved, so a link to the executable counts as the executable. realpath
  // allocates its results, hence the two frees below; a null from either leaves own false.
  char* real = realpath(path.c_str(), nullptr);
  char* exe = realpath("/proc/self/exe", nullptr);
  bool own = false;
  if (real && exe) {
    std::string r(real), x(exe);
    if (r == x) {
      own = true;
    } else {
      // The folders are compared as the text before the last "/". For /opt/app/main,
      // /opt/app/libx.so matches (both cut at 8), but /opt/app/sub/libx.so does not (cut at 12),
      // so modules in sub-folders have no version.
      size_t rs = r.rfind('/'), xs = x.rfind('/');
      own = r.compare(0, rs, x, 0, xs) == 0 && rs == xs && IsOwnModuleName(r.substr(rs + 1));
    }
  }
  std::free(real);
  std::free(exe);
  // Set last, because the calls above may have changed errno.
  if (!own) errno = ENODATA;
  return own;
}

}  // namespace

// ---- Shell ---------------------------------------------------------------------------------

Integer WideShellExecute(Pointer Wnd, const WideChar* Operation, const WideChar* FileName,
                         const WideChar* Parameters, const WideChar* Directory, Integer ShowCmd) {
  UnicodeString op = Operation ? Operation : u"";
  if (!op.empty() && !SameText(op, u"open") && !SameText(op, u"explore")) return SE_ERR_NOASSOC;
  UnicodeString file = FileName ? FileName : u"";
  if (file.empty()) return SE_ERR_FNF;
  UnicodeString dir = Directory ? NormalizePathDelimiters(Directory) : UnicodeString();
  std::string target;
  // A URL is passed on as given: turning its backslashes or folding its dots could change what it
  // names, and there is no file to look for.
  if (HasUrlScheme(file)) {
    target = UTF8Encode(file);
  } else {
    // An absolute path: it also cannot be mistaken for an option of the opener.
    UnicodeString path = NormalizePathDelimiters(file);
    // file is not empty here, so path[0] exists. "b.txt" with Directory "/a" becomes "/a/b.txt";
    // without a Directory, WideExpandFileName starts from the current folder.
    if (path[0] != u'/' && !dir.empty()) path = WideIncludeTrailingBackslash(dir) + path;
    path = WideExpandFileName(path);
    if (path.empty() || WideFileGetAttr(path) == -1) return SE_ERR_FNF;
    target = UTF8Encode(path);
  }
  // A Directory that is not an existing folder is passed as an empty string and does not make the
  // call fail.
  return SpawnDesktopOpener(target, WideDirectoryExists(dir) ? UTF8Encode(dir) : std::string());
}

Integer WideShellExecuteStr(Pointer Wnd, const UnicodeString& Operation, const UnicodeString& FileName,
                            const UnicodeString& Parameters, const UnicodeString& Directory, Integer ShowCmd) {
  // The pointers refer to the caller's strings, which outlive the call.
  auto ptr = [](const UnicodeString& s) -> const WideChar* { return s.empty() ? nullptr : s.c_str(); };
  return WideShellExecute(Wnd, ptr(Operation), ptr(FileName), ptr(Parameters), ptr(Directory), ShowCmd);
}

Integer ShowFileInExplorer(Pointer Wnd, const UnicodeString& FileName) {
  // The name is expanded first because a bare "a.txt" has no folder part to extract. Only the
  // folder is checked for existence later, so FileName itself may be missing.
  UnicodeString folder = WideExtractFileDir(WideExpandFileName(FileName));
  if (folder.empty()) return SE_ERR_FNF;
  return WideShellExecuteStr(Wnd, u"open", folder, UnicodeString(), UnicodeString(), SW_SHOWNORMAL);
}

// ---- Version information ------------------------------------------------------------

DWORD WideGetFileVersionInfoSize(const UnicodeString& FileName, DWORD& Handle) {
  Handle = 0;
  return HasOwnVersion(FileName) ? static_cast<DWORD>(sizeof(TVSFixedFileInfo)) : 0;
}

bool WideGetFileVersionInfo(const UnicodeString& FileName, DWORD Handle, DWORD Len, void* Data) {
  // The buffer is checked before the file, so a short Len gives EINVAL whatever FileName is.
  if (!Data || Len < sizeof(TVSFixedFileInfo)) {
    errno = EINVAL;
    return false;
  }
  if (!HasOwnVersion(FileName)) return false;
  TVSFixedFileInfo info;
  // Each part has 16 bits: version 2.5 gives 2 << 16 | 5 = 0x00020005. Signature keeps the value
  // from its initialiser.
  info.FileVersionMS = (DWORD(LUMIVO_VERSION_MAJOR) << 16) | DWORD(LUMIVO_VERSION_MINOR);
  info.FileVersionLS = (DWORD(LUMIVO_VERSION_PATCH) << 16) | DWORD(LUMIVO_VERSION_BUILD);
  info.ProductVersionMS = info.FileVersionMS;
  info.ProductVersionLS = info.FileVersionLS;
  std::memcpy(Data, &info, sizeof info);
  return true;
}

UInt64 GetFileVersion64(const UnicodeString& FileName) {
  DWORD handle = 0;
  DWORD size = WideGetFileVersionInfoSize(FileName, handle);
  if (size < sizeof(TVSFixedFileInfo)) return 0;
  TVSFixedFileInfo info;
  if (!WideGetFileVersionInfo(FileName, handle, sizeof info, &info)) return 0;
  return (UInt64(info.FileVersionMS) << 32) | info.FileVersionLS;
}

UnicodeString FormatWide(const UnicodeString& Pattern, std::initializer_list<TVarRec> Args) {
  return Format(Pattern, Args);
}
