// File, folder and system routines of the global helpers (GlobalHelpers.h).
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <cstring>

#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/xml/KXxmldom.h"
#include "platform/media/SoundSink.h"
#include "platform/rtl/FileDescriptor.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"

// ---- Files and folders ---------------------------------------------------------------------------

namespace {

// Compares, measures and deletes files, finds the file system a path lies on, asks the system
// about debugger, network, mouse and volume, and changes the main window's state. Deletion vets
// and opens the top folder once, then walks down through open descriptors instead of rebuilt
// paths. The disc test resolves the path and looks it up in the mount table. The window routines
// go through one guarded setter and share the first-show flag, which places the window until the
// first restore clears it.
int OpenForReading(const UnicodeString& file) {
  const int fd = ::open(UTF8Encode(file).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {file, SysErrorMessage(errno)}));
  return fd;
}

// Reads up to size bytes, retrying short reads; the count read.
ssize_t ReadFully(int fd, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0) {
      // A signal can interrupt a read before any data came; that is no error, so the read is tried
      // again.
      if (errno == EINTR) continue;
      return -1;
    }
    // End of file: the count may be less than size, and 0 means nothing was left.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// A directory stream closed when it goes out of scope.
struct TDirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using TDirPtr = std::unique_ptr<DIR, TDirCloser>;

// Walks dirFd's entries below it (links neither followed nor walked into).
bool DeleteMatching(int dirFd, const std::string& extLower, bool everyFile) {
  // closedir also closes the descriptor its stream was made from. The copy lets dirFd stay open
  // for the calls below and for the caller who owns it.
  const int own = ::dup(dirFd);
  if (own < 0) return false;
  TDirPtr dir(::fdopendir(own));
  if (!dir) {
    ::close(own);
    return false;
  }
  while (dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // The link itself is examined, so a link to a folder does not count as a folder and is not
    // walked into. An entry that cannot be examined is passed over.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // A sub-folder gets back the plain rights its owner needs to walk it.
      if ((st.st_mode & S_IRWXU) != S_IRWXU) ::fchmodat(dirFd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
      // O_NOFOLLOW makes the open fail if the name has become a link since it was examined.
      TFileDescriptor sub(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.Get() < 0) continue;
      // A failed deletion deeper down ends the whole walk; files removed before it stay removed.
      if (!DeleteMatching(sub.Get(), extLower, everyFile)) return false;
      continue;
    }
    std::string ext;
    const std::size_t dot = name.rfind('.');
    // The last dot counts, so "a.tar.gz" has ".gz". A name that merely starts with a dot, such as
    // ".swf", has no extension.
    if (dot != std::string::npos && dot != 0) ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!everyFile && ext != extLower) continue;
    // A link is removed as a name; what it leads to is never touched.
    if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
      LogInfo(u"DeleteFilesByExt: could not delete " + UTF8ToString(name));
      return false;
    }
  }
  return true;
}

// The mount entry (fs type) whose mount point is the longest prefix of path.
std::string FileSystemTypeOf(const std::string& path) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line, best, bestType;
  while (std::getline(mounts, line)) {
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    std::istringstream fields(line);
    std::string id, parent, dev, root, point;
    fields >> id >> parent >> dev >> root >> point;
    // The number of optional fields varies from line to line, so the type is found by the dash
    // that ends them, not by position.
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream tail(line.substr(dash + 3));
    std::string type;
    tail >> type;
    // Mount points escape blanks and backslashes as octal.
    std::string decoded;
    // A blank is written as \040, octal for 32, so "/media/My\040Disc" becomes "/media/My Disc".
    // Without decoding, such a mount point would never match a real path.
    for (std::size_t i = 0; i < point.size(); ++i) {
      if (point[i] == '\\' && i + 3 < point.size() + 0 && std::isdigit(static_cast<unsigned char>(point[i + 1]))) {
        decoded += static_cast<char>(std::stoi(point.substr(i + 1, 3), nullptr, 8));
        i += 3;
      } else {
        decoded += point[i];
      }
    }
    // The added slash keeps "/media/cd" from matching "/media/cdrom". The root is tested apart, as
    // "//" would match no ordinary path.
    const bool prefix = decoded == "/" || path == decoded || path.rfind(decoded + "/", 0) == 0;
    // Equal length also replaces the entry: a later mount on the same point covers the earlier
    // one.
    if (prefix && decoded.size() >= best.size()) {
      best = decoded;
      bestType = type;
    }
  }
  return bestType;
}

}  // namespace

bool SameFileContent(const UnicodeString& File1, const UnicodeString& File2) {
  TFileDescriptor a(OpenForReading(File1));
  TFileDescriptor b(OpenForReading(File2));
  struct stat sa {}, sb {};
  if (::fstat(a.Get(), &sa) != 0 || ::fstat(b.Get(), &sb) != 0) return false;
  // Different sizes settle the answer without reading any content.
  if (sa.st_size != sb.st_size) return false;
  constexpr std::size_t kPiece = 1 << 16;
  std::unique_ptr<char[]> ba(new char[kPiece]), bb(new char[kPiece]);
  for (;;) {
    const ssize_t na = ReadFully(a.Get(), ba.get(), kPiece);
    const ssize_t nb = ReadFully(b.Get(), bb.get(), kPiece);
    // Since ReadFully fills each piece up to the end of the file, unequal counts mean that a file
    // changed while it was read.
    if (na < 0 || nb < 0 || na != nb) return false;
    // Both files ended with every piece equal; two empty files are the same too. A file of 150,000
    // bytes takes pieces of 65,536, 65,536 and 18,928, then this 0.
    if (na == 0) return true;
    if (std::memcmp(ba.get(), bb.get(), static_cast<std::size_t>(na)) != 0) return false;
  }
}

double FileSizeOf(const UnicodeString& Path, bool InMegabytes) {
  struct stat st {};
  // A folder gives 0 just as a missing file does.
  if (::stat(UTF8Encode(Path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  double size = static_cast<double>(st.st_size);
  if (InMegabytes) size = size / 1024 / 1024;
  return size;
}

bool DeleteFilesByExt(const UnicodeString& Folder, const UnicodeString& Ext) {
  // An empty name would be the current folder and "/" the whole system: a
  // caller with an unset folder must not wipe either.
  const UnicodeString folder = NormalizePathDelimiters(Trim(Folder));
  if (folder.empty()) return false;
  const std::string path = UTF8Encode(WideExpandFileName(folder));
  // Any run of slashes is the root, so "//" is refused as well.
  if (path.empty() || path.find_first_not_of('/') == std::string::npos) return false;
  std::string ext = UTF8Encode(Ext);
  // Both "swf" and ".swf" end as ".swf", and "*" becomes ".*", which means every file. An empty
  // Ext becomes "." and matches only names that end in a dot.
  if (ext.empty() || ext[0] != '.') ext.insert(ext.begin(), '.');
  // DeleteMatching lowers only the names it finds, so the wanted extension must arrive in lower
  // case.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  TFileDescriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return false;
  return DeleteMatching(dir.Get(), ext, ext == ".*");
}

UnicodeString GetLongFileName(const UnicodeString& Path) {
  if (Path.empty()) return UnicodeString();
  const UnicodeString expanded = WideExpandFileName(NormalizePathDelimiters(Path));
  struct stat st {};
  // stat follows links, so a link whose target is gone counts as not existing.
  if (expanded.empty() || ::stat(UTF8Encode(expanded).c_str(), &st) != 0) return UnicodeString();
  return expanded;
}

bool IsNotCDRomDrive(const UnicodeString& RootPath) {
  const UnicodeString expanded = WideExpandFileName(NormalizePathDelimiters(RootPath));
  if (expanded.empty()) return true;
  char resolved[PATH_MAX];
  std::string path = UTF8Encode(expanded);
  // Links are resolved first, so a link on the hard disk that leads to a disc is judged by the
  // disc. A path that cannot be resolved is looked up as written.
  if (::realpath(path.c_str(), resolved)) path = resolved;
  const std::string type = FileSystemTypeOf(path);
  // An unknown type, such as the empty one when no mount matched, counts as not a disc.
  return type != "iso9660" && type != "udf";
}

bool HasNoLeadingBackslash(const UnicodeString& Path) { return Path.empty() || Path[0] != u'\\'; }

bool IsFlashFile(const UnicodeString& File) { return SameText(WideExtractFileExt(File), u".swf"); }

UnicodeString GetSetupIniPath() { return ComMgrProgramFolder() + u"Resource/Setup.ini"; }

bool IsResourcePackInstalled() {
  const UnicodeString file = AppRelativePath(u"Resource/ResInstallCfg.xml");
  if (!WideFileExists(file)) return false;
  IXMLDocumentPtr document = LoadXmlFile(file);
  if (!document) return false;
  IXMLNodePtr root = document->GetDocumentElement();
  if (!root) return false;
  IXMLNodePtr element = root->SelectSingleNode(u"InstallResource");
  if (!element) return false;
  // A missing or unreadable attribute value counts as not installed.
  return StrToBoolDef(element->GetAttribute(u"bInstalled"), false);
}

// ---- System state --------------------------------------------------------------------------------

bool IsDebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The 10 skipped characters are "TracerPid:"; the number after them is the tracer's process id,
  // 0 when there is none.
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  return false;
}

void DebugOutput(const UnicodeString& Text) {
  // Asked anew on each call, so output begins as soon as a debugger attaches.
  if (!IsDebuggerAttached()) return;
  const std::string text = UTF8Encode(Text) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

bool IsOnline() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool online = false;
  // Stops at the first match. The address can be null and must be tested before its family is
  // read; an interface with neither an IPv4 nor an IPv6 address does not count.
  for (ifaddrs* a = list; a && !online; a = a->ifa_next)
    online = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK) &&
             (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
  ::freeifaddrs(list);
  return online;
}

// The top bit tells that the button is down at this moment.
bool IsLeftMouseButtonDown() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

// The program's own playback volume: the gain of its sound sinks, 0..255
// as 0..1; the desktop's volume is left alone.
Integer GetWaveVolume() { return static_cast<Integer>(std::lround(SoundOutputGain() * 255)); }

// Out-of-range values are clamped: 300 becomes 255, a gain of 1.0. GetWaveVolume rounds instead of
// truncating, so 128 reads back as 128.
void SetWaveVolume(Integer Volume) { SetSoundOutputGain(std::clamp<Integer>(Volume, 0, 255) / 255.0); }

// ---- Main window ---------------------------------------------------------------------------------

bool MainFormFirstShow = false;

void SetMainFormState(TForm* Form, TObject* Sender, TWindowState State) {
  // The cast gives null for a null Sender as well, so such a call changes nothing.
  if (!Form || !dynamic_cast<TControl*>(Sender) || Form->WindowState() == State) return;
  Form->SetWindowState(State);
}

void MaximizeMainForm(TForm* Form, TObject* Sender) {
  SetMainFormState(Form, Sender, wsMaximized);
  // The flag is left set here, so the first restore afterwards still centres the window.
  if (Form && MainFormFirstShow) {
    Form->SetLeft(0);
    Form->SetTop(0);
  }
}

void RestoreMainForm(TForm* Form, TObject* Sender) {
  // The state changes first because the centring below needs the size of the restored window. On a
  // screen 1920 wide, a form of 1200 gets its left edge at 360.
  SetMainFormState(Form, Sender, wsNormal);
  if (Form && MainFormFirstShow) {
    Form->SetLeft((Screen->Width() - Form->Width()) / 2);
    Form->SetTop((Screen->Height() - Form->Height()) / 2);
    // Later restores leave the window where the user put it.
    MainFormFirstShow = false;
  }
}

void MinimizeMainForm(TForm* Form, TObject* Sender) { SetMainFormState(Form, Sender, wsMinimized); }
