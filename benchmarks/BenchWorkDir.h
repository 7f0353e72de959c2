#pragma once
// The scratch folder a benchmark runs in: made under /tmp with the
// benchmark's name, it is the program's home (LUMIVO_HOME) and, when asked,
// also the temporary folder (TMPDIR), so the user's folders and settings
// stay untouched.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchtools {

// The folder's path; "" (with the reason on stderr) when it cannot be made.
inline std::string MakeBenchWorkDir(const std::string& name, bool ownTemp) {
  std::string pattern = "/tmp/lumivo-bench-" + name + "-XXXXXX";
  const char* dir = mkdtemp(pattern.data());
  if (!dir) {
    std::perror("mkdtemp");
    return "";
  }
  const std::string work = dir;
  setenv("LUMIVO_HOME", (work + "/home").c_str(), 1);
  std::filesystem::create_directories(work + "/home");
  if (ownTemp) {
    std::filesystem::create_directories(work + "/tmp");
    setenv("TMPDIR", (work + "/tmp").c_str(), 1);
  }
  return work;
}

}  // namespace benchtools
