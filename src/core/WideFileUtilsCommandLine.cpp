// The command line: its parameters and switches, and the paths in the program's folder.
#include "core/WideFileUtils.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- Command line ----------------------------------------------------------

constexpr size_t kMaxParamChars = 8192;

// One token of a raw command line from position p; returns the position after it.
size_t NextParam(const UnicodeString& s, size_t p, UnicodeString& token) {
  // Reads past the end give NUL, so the scans below need no bounds checks. A NUL inside the text
  // stops them just as the end does.
  auto at = [&s](size_t i) -> WideChar { return i < s.size() ? s[i] : u'\0'; };
  token.clear();
  // Blanks and pairs of adjacent quotes are skipped in any mix, so an empty quoted argument gives
  // no token: from `"" x` the token is x.
  for (;;) {
    while (at(p) != 0 && at(p) <= u' ') ++p;
    if (at(p) == u'"' && at(p + 1) == u'"')
      p += 2;
    else
      break;
  }
  // Characters beyond the limit are dropped but still consumed, so the returned position lies
  // after the whole token and the next call does not start in its middle.
  auto collect = [&token](WideChar c) {
    if (token.size() < kMaxParamChars) token.push_back(c);
  };
  // A quote only switches grouping on and off and does not end the token: `"a b"c d` gives `a bc`,
  // and the blank before d stops the loop.
  while (at(p) > u' ') {
    if (at(p) == u'"') {
      ++p;
      while (at(p) != 0 && at(p) != u'"') collect(at(p++));
      // Without a closing quote the token runs to the end of the text, and p stays there instead
      // of stepping past it.
      if (at(p) != 0) ++p;
    } else {
      collect(at(p++));
    }
  }
  return p;
}

// The mutex guards the other fields. While set is false, params and argv0 are not valid yet and
// Params() fills them.
struct CommandLineState {
  std::mutex mutex;
  bool set = false;
  std::vector<UnicodeString> params;  // without the program name
  std::string argv0;
};

// A function-local static is built on first use, so the state is ready even when another file's
// static initialiser asks for a parameter.
CommandLineState& TheCommandLine() {
  static CommandLineState cl;
  return cl;
}

std::vector<std::string> ReadProcCmdline() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    // Each argument ends with a NUL. Two NULs in a row keep an empty argument in its place, while
    // the final NUL adds none: a, NUL, NUL, b, NUL gives "a", "", "b".
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// Returns a copy made under the lock, so a caller can walk the list while another thread replaces
// the parameters. The /proc read happens once: set becomes true even when it gave nothing.
std::vector<UnicodeString> Params() {
  CommandLineState& cl = TheCommandLine();
  std::lock_guard<std::mutex> lock(cl.mutex);
  if (!cl.set) {
    std::vector<std::string> args = ReadProcCmdline();
    cl.params.clear();
    for (size_t i = 1; i < args.size(); ++i) cl.params.push_back(UTF8ToString(args[i]));
    if (!args.empty()) cl.argv0 = args[0];
    cl.set = true;
  }
  return cl.params;
}

UnicodeString ExecutablePath() {
  // Worked out on the first call and kept for the life of the process, also when the fallback
  // below supplied it.
  static const UnicodeString path = [] {
    std::vector<char> buffer(4096);
    for (;;) {
      ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (n < 0) break;
      // readlink cuts a long path without an error and adds no NUL. A result that fills the buffer
      // may therefore be cut, so only a shorter one is accepted; otherwise the buffer doubles and
      // the link is read again.
      if (static_cast<size_t>(n) < buffer.size()) return UTF8ToString(std::string_view(buffer.data(), n));
      buffer.resize(buffer.size() * 2);
    }
    // No /proc: the name the program was started by.
    Params();
    // Params() was called for its side effect of filling argv0. It locks this same non-recursive
    // mutex, so it must have returned before the lock is taken here.
    CommandLineState& cl = TheCommandLine();
    std::lock_guard<std::mutex> lock(cl.mutex);
    return WideExpandFileName(UTF8ToString(cl.argv0));
  }();
  return path;
}

UnicodeString ExeFolder() { return WideIncludeTrailingBackslash(WideExtractFilePath(ExecutablePath())); }

}  // namespace

// ---- Program folder ----------------------------------------------------------------

UnicodeString AppRelativePath(const UnicodeString& Name) { return ExeFolder() + NormalizePathDelimiters(Name); }

// With the executable in /opt/app, SubFolder "a\b" and Name "c.txt" give Folder "/opt/app/a/b" and
// Path "/opt/app/a/b/c.txt". Folder is written before Name is read, so the two must not be the
// same string.
void AppRelativeSubPath(const UnicodeString& SubFolder, const UnicodeString& Name, UnicodeString& Folder,
                        UnicodeString& Path) {
  Folder = ExeFolder() + NormalizePathDelimiters(SubFolder);
  Path = WideIncludeTrailingBackslash(Folder) + NormalizePathDelimiters(Name);
}

UnicodeString ExeFolderPath(const UnicodeString& Name) { return AppRelativePath(Name); }

void ExeFolderSubPath(const UnicodeString& SubFolder, const UnicodeString& Name, UnicodeString& Folder,
                      UnicodeString& Path) {
  AppRelativeSubPath(SubFolder, Name, Folder, Path);
}

// ---- Command line ----------------------------------------------------------------------

void WideSetCommandLine(int argc, char** argv) {
  CommandLineState& cl = TheCommandLine();
  std::lock_guard<std::mutex> lock(cl.mutex);
  cl.params.clear();
  cl.argv0.clear();
  cl.set = argc > 0 && argv;
  if (!cl.set) return;  // read again from /proc/self/cmdline
  if (argv[0]) cl.argv0 = argv[0];
  // A null entry becomes an empty parameter, which keeps the numbering of those after it.
  for (int i = 1; i < argc; ++i) cl.params.push_back(UTF8ToString(argv[i] ? argv[i] : ""));
}

void WideSetCommandLineText(const UnicodeString& CommandLine) {
  std::vector<UnicodeString> params;
  UnicodeString token;
  size_t p = NextParam(CommandLine, 0, token);  // the program name
  for (;;) {
    p = NextParam(CommandLine, p, token);
    // NextParam skips blanks and empty quote pairs, so an empty token can only mean that no text
    // is left.
    if (token.empty()) break;
    params.push_back(token);
  }
  // The text is split before the lock is taken, so the mutex is held only for the swap. argv0
  // keeps its earlier value.
  CommandLineState& cl = TheCommandLine();
  std::lock_guard<std::mutex> lock(cl.mutex);
  cl.params = std::move(params);
  cl.set = true;
}

int WideParamCount() { return static_cast<int>(Params().size()); }

UnicodeString WideParamStr(int Index) {
  if (Index == 0) return ExecutablePath();
  std::vector<UnicodeString> params = Params();
  // The negative test must come before the cast, which would turn -1 into a huge number. With two
  // parameters, 1 and 2 are valid and 3 gives "".
  if (Index < 0 || static_cast<size_t>(Index) > params.size()) return UnicodeString();
  return params[static_cast<size_t>(Index) - 1];
}

bool WideFindCmdLineSwitch(const UnicodeString& Switch, const UnicodeString& Chars, bool IgnoreCase,
                           UnicodeString& Value) {
  std::vector<UnicodeString> params = Params();
  for (const UnicodeString& s : params) {
    if (!Chars.empty() && (s.empty() || Chars.find(s[0]) == UnicodeString::npos)) continue;
    // Copy counts from 1, so the first character is skipped even when Chars is empty and any
    // character may stand there. Only a prefix is compared: Switch "lang" also matches
    // "-language".
    UnicodeString part = Copy(s, 2, static_cast<int>(Switch.size()));
    if (IgnoreCase ? SameText(part, Switch) : part == Switch) {
      // For "-lang:de" and Switch "lang" the rest starts at position 4 + 2 = 6, giving ":de"; the
      // separator stays in Value. When nothing matches, Value is left as it was.
      Value = Copy(s, static_cast<int>(Switch.size()) + 2);
      return true;
    }
  }
  return false;
}

bool WideFindCmdLineSwitch(const UnicodeString& Switch, const UnicodeString& Chars, bool IgnoreCase) {
  UnicodeString value;
  return WideFindCmdLineSwitch(Switch, Chars, IgnoreCase, value);
}
