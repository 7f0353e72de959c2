// Opening documents and addresses with the desktop's opener, and the rules
// of what may be opened.
#include "core/ShellOpen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "core/LogUtils.h"
#include "core/WideFileUtils.h"

extern char** environ;

namespace {

TDesktopOpener& CurrentOpener() {
  static TDesktopOpener opener;
  return opener;
}

bool StartsWithNoCase(const UnicodeString& s, const char16_t* prefix) {
  const UnicodeString p(prefix);
  return s.size() >= p.size() && SameText(s.substr(0, p.size()), p);
}

// An http(s) or mailto address with something after the scheme and no
// control characters or blanks (an opener would cut or reinterpret them).
bool IsAllowedAddress(const UnicodeString& s) {
  size_t rest = 0;
  if (StartsWithNoCase(s, u"https://")) rest = 8;
  else if (StartsWithNoCase(s, u"http://")) rest = 7;
  else if (StartsWithNoCase(s, u"mailto:")) rest = 7;
  else return false;
  if (s.size() <= rest) return false;
  for (WideChar c : s)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// Names a desktop hands to an interpreter or a program loader rather than a
// viewer (Windows programs through a compatibility layer, Java archives,
// self-extracting images, scripts), even without an execute bit.
bool HasProgramExtension(const std::string& name) {
  static const char* const kExtensions[] = {".exe", ".msi", ".com", ".bat", ".cmd", ".scr", ".pif", ".lnk",
                                            ".jar", ".appimage", ".run", ".bin", ".sh", ".bash", ".csh",
                                            ".zsh", ".py", ".pl", ".rb", ".js", ".vbs", ".ps1", ".deb",
                                            ".rpm", ".flatpakref"};
  for (const char* ext : kExtensions)
    if (EndsWithNoCase(name, ext)) return true;
  return false;
}

// What the file's first bytes make of it, read without following further
// links than the resolved path already did.
TOpenVerdict ByContent(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return TOpenVerdict::Missing;
  char head[64] = {};
  const ssize_t n = read(fd, head, sizeof head);
  close(fd);
  if (n >= 2 && head[0] == '#' && head[1] == '!') return TOpenVerdict::Executable;
  if (n >= 4 && std::memcmp(head, "\x7F" "ELF", 4) == 0) return TOpenVerdict::Executable;
  if (n >= 2 && head[0] == 'M' && head[1] == 'Z') return TOpenVerdict::Executable;  // a Windows program
  // A launcher is known by its group heading, whatever its name.
  const std::string text(head, n > 0 ? static_cast<size_t>(n) : 0);
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && text.compare(start, 15, "[Desktop Entry]") == 0) return TOpenVerdict::Launcher;
  return TOpenVerdict::Open;
}

const char16_t* Reason(TOpenVerdict v) {
  switch (v) {
    case TOpenVerdict::Empty: return u"nothing named";
    case TOpenVerdict::Scheme: return u"not an http, https or mailto address";
    case TOpenVerdict::Missing: return u"no such document";
    case TOpenVerdict::NotDocument: return u"not a document";
    case TOpenVerdict::Executable: return u"an executable";
    case TOpenVerdict::Launcher: return u"a desktop launcher";
    case TOpenVerdict::Open: break;
  }
  return u"";
}

}  // namespace

bool HasUrlScheme(const UnicodeString& s) {
  const size_t colon = s.find(u':');
  if (colon == UnicodeString::npos || colon < 2) return false;
  auto alpha = [](WideChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!alpha(s[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const WideChar c = s[i];
    if (!alpha(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') return false;
  }
  return true;
}

TOpenVerdict CheckOpenTarget(const UnicodeString& Target, std::string& Argument) {
  Argument.clear();
  if (Target.empty()) return TOpenVerdict::Empty;
  if (HasUrlScheme(Target)) {
    if (!IsAllowedAddress(Target)) return TOpenVerdict::Scheme;
    Argument = UTF8Encode(Target);
    return TOpenVerdict::Open;
  }
  const UnicodeString expanded = WideExpandFileName(NormalizePathDelimiters(Target));
  if (expanded.empty()) return TOpenVerdict::Missing;
  // The real file behind any links: its kind, bits and name decide.
  char resolved[PATH_MAX];
  if (!realpath(UTF8Encode(expanded).c_str(), resolved)) return TOpenVerdict::Missing;
  struct stat st {};
  if (stat(resolved, &st) != 0) return TOpenVerdict::Missing;
  if (!S_ISREG(st.st_mode)) return TOpenVerdict::NotDocument;
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return TOpenVerdict::Executable;
  const std::string named = UTF8Encode(expanded);
  if (EndsWithNoCase(resolved, ".desktop") || EndsWithNoCase(named, ".desktop")) return TOpenVerdict::Launcher;
  if (HasProgramExtension(resolved) || HasProgramExtension(named)) return TOpenVerdict::Executable;
  const TOpenVerdict byContent = ByContent(resolved);
  if (byContent != TOpenVerdict::Open) return byContent;
  Argument = resolved;  // absolute: never taken for an option of the opener
  return TOpenVerdict::Open;
}

bool OpenDocumentSafely(const UnicodeString& Target) {
  std::string argument;
  const TOpenVerdict verdict = CheckOpenTarget(Target, argument);
  if (verdict != TOpenVerdict::Open) {
    LogInfo(u"Refused to open \"" + Target + u"\": " + Reason(verdict));
    return false;
  }
  const TDesktopOpener& opener = CurrentOpener();
  const bool started = opener ? opener(argument) : SpawnDesktopOpener(argument, std::string()) > 32;
  if (!started) LogInfo(u"Could not start the desktop opener for \"" + Target + u"\"");
  return started;
}

bool OpenFolderSafely(const UnicodeString& Folder) {
  if (Folder.empty() || HasUrlScheme(Folder)) return false;
  const UnicodeString expanded = WideExpandFileName(NormalizePathDelimiters(Folder));
  char resolved[PATH_MAX];
  struct stat st {};
  if (expanded.empty() || !realpath(UTF8Encode(expanded).c_str(), resolved) || stat(resolved, &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    LogInfo(u"Refused to open \"" + Folder + u"\": not a folder");
    return false;
  }
  const TDesktopOpener& opener = CurrentOpener();
  const bool started = opener ? opener(resolved) : SpawnDesktopOpener(resolved, std::string()) > 32;
  if (!started) LogInfo(u"Could not start the desktop opener for \"" + Folder + u"\"");
  return started;
}

TDesktopOpener SetDesktopOpener(TDesktopOpener Opener) { return std::exchange(CurrentOpener(), std::move(Opener)); }

Integer SpawnDesktopOpener(const std::string& Target, const std::string& WorkDir) {
  return SpawnDetached("xdg-open", Target, WorkDir);
}

Integer SpawnDetached(const std::string& Program, const std::string& Argument, const std::string& WorkDir) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return SE_ERR_OOM;
  if (!WorkDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, WorkDir.c_str());
  std::string program = Program;
  std::string argument = Argument;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return rc == ENOMEM ? SE_ERR_OOM : (rc == EACCES ? SE_ERR_ACCESSDENIED : SE_ERR_NOASSOC);
  // Nobody waits for the opener; this thread collects its exit status.
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the opener runs all the same and stays a zombie
    // until the program ends.
  }
  return 33;
}
