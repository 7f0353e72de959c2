#include "platform/rtl/KnownFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// An absolute path without trailing slashes ("/" stays "/").
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Whether LUMIVO_HOME replaces the real home (and with it the XDG variables).
bool HomeOverridden() { return !Env("LUMIVO_HOME").empty(); }

std::string HomeFolder() {
  std::string home = Env("LUMIVO_HOME");
  if (!home.empty()) return StripTrailingSlashes(home);
  home = Env("HOME");
  if (IsAbsolute(home)) return StripTrailingSlashes(home);
  // No usable HOME (a service or a stripped environment): the account's entry.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      IsAbsolute(found->pw_dir ? found->pw_dir : ""))
    return StripTrailingSlashes(found->pw_dir);
  return "/";
}

std::string Join(const std::string& folder, const char* name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + name;
}

// An XDG base-directory variable: used only when absolute (relative values are
// invalid by the XDG rules) and only when the home is not overridden.
std::string XdgFolder(const char* variable, const std::string& home, const char* fallback) {
  if (!HomeOverridden()) {
    std::string value = Env(variable);
    if (IsAbsolute(value)) return StripTrailingSlashes(value);
  }
  return Join(home, fallback);
}

// A folder of user-dirs.dirs (XDG_DOCUMENTS_DIR, XDG_PICTURES_DIR...): a
// shell assignment whose value is "$HOME/..." or an absolute path, in double
// quotes. The last assignment wins; without one, fallback in the home folder.
std::string UserDirFolder(const std::string& home, const char* variable, const char* fallback) {
  std::string config = XdgFolder("XDG_CONFIG_HOME", home, ".config");
  std::ifstream in(Join(config, "user-dirs.dirs"));
  std::string result;
  std::string line;
  const std::string key = std::string(variable) + "=";
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string raw = line.substr(start + key.size());
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r')) raw.pop_back();
    std::string value;
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
      for (size_t i = 1; i + 1 < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 2 < raw.size()) ++i;
        value.push_back(raw[i]);
      }
    } else {
      value = raw;
    }
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      result = StripTrailingSlashes(home + value.substr(5));
    else if (IsAbsolute(value))
      result = StripTrailingSlashes(value);
  }
  return result.empty() ? Join(home, fallback) : result;
}

}  // namespace

UnicodeString GetKnownFolder(TKnownFolder folder) {
  std::string path;
  switch (folder) {
    case kfTemp: {
      std::string tmp = Env("TMPDIR");
      path = IsAbsolute(tmp) ? StripTrailingSlashes(tmp) : "/tmp";
      break;
    }
    case kfDocuments:
      path = UserDirFolder(HomeFolder(), "XDG_DOCUMENTS_DIR", "Documents");
      break;
    case kfPictures:
      path = UserDirFolder(HomeFolder(), "XDG_PICTURES_DIR", "Pictures");
      break;
    case kfVideos:
      path = UserDirFolder(HomeFolder(), "XDG_VIDEOS_DIR", "Videos");
      break;
    case kfMusic:
      path = UserDirFolder(HomeFolder(), "XDG_MUSIC_DIR", "Music");
      break;
    case kfDesktop:
      path = UserDirFolder(HomeFolder(), "XDG_DESKTOP_DIR", "Desktop");
      break;
    case kfDownloads:
      path = UserDirFolder(HomeFolder(), "XDG_DOWNLOAD_DIR", "Downloads");
      break;
    case kfConfig:
      path = XdgFolder("XDG_CONFIG_HOME", HomeFolder(), ".config");
      break;
    case kfUserAppData:
    case kfLocalAppData:
      path = XdgFolder("XDG_DATA_HOME", HomeFolder(), ".local/share");
      break;
    case kfCommonAppData:
      // Data "for all users" would live under /var/lib, which a normal user
      // cannot write to; the program writes its shared settings and downloads
      // there at run time, so it gets the per-user data folder instead.
      path = XdgFolder("XDG_DATA_HOME", HomeFolder(), ".local/share");
      break;
    case kfCache:
      path = XdgFolder("XDG_CACHE_HOME", HomeFolder(), ".cache");
      break;
    case kfHome:
      path = HomeFolder();
      break;
    // ---- program shell: the session's runtime folder (private to the user)
    // where the desktop has one; otherwise a folder below the cache.
    case kfRuntime:
      path = XdgFolder("XDG_RUNTIME_DIR", HomeFolder(), ".cache/run");
      break;
  }
  return UTF8ToString(path);
}
