#pragma once
// The scratch folder a benchmark runs in: made in the temporary folder
// ($TMPDIR, else /tmp) under the benchmark's name, and removed with all in it
// when its owner goes, however the run ends short of a crash: hold it in main
// for the run, in a function's static for files made once per run (removed
// at exit), or in a loop's body for one round. As the program's home
// (LUMIVO_HOME) and, when asked, its temporary folder (TMPDIR), it keeps the
// user's folders and settings untouched; the variables get their earlier
// values back when it goes. Made and removed on the benchmark's own thread.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace benchtools {

// What the folder also stands for while it is there.
enum class TWorkDirUse {
  Files,        // only a folder for files
  Home,         // also the program's home (its "home" subfolder)
  HomeAndTemp,  // also the temporary folder (its "tmp" subfolder)
};

class TBenchWorkDir {
public:
  TBenchWorkDir(const std::string& name, TWorkDirUse use) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / ("lumivo-bench-" + name + "-XXXXXX")).string();
    if (ec) pattern = "/tmp/lumivo-bench-" + name + "-XXXXXX";
    const char* dir = mkdtemp(pattern.data());
    if (!dir) {
      std::perror("mkdtemp");
      return;
    }
    path_ = dir;
    if (use != TWorkDirUse::Files) {
      std::filesystem::create_directories(path_ + "/home", ec);
      Set("LUMIVO_HOME", path_ + "/home", home_);
    }
    if (use == TWorkDirUse::HomeAndTemp) {
      std::filesystem::create_directories(path_ + "/tmp", ec);
      Set("TMPDIR", path_ + "/tmp", temp_);
    }
  }
  ~TBenchWorkDir() {
    Restore("TMPDIR", temp_);
    Restore("LUMIVO_HOME", home_);
    std::error_code ignored;
    if (!path_.empty() && !keep_) std::filesystem::remove_all(path_, ignored);
  }
  TBenchWorkDir(const TBenchWorkDir&) = delete;
  TBenchWorkDir& operator=(const TBenchWorkDir&) = delete;

  // The folder's path (no trailing "/"); "" (with the reason on stderr) when
  // it could not be made.
  const std::string& Path() const { return path_; }
  bool Ok() const { return !path_.empty(); }
  // Leaves the folder in place when its owner goes (for a look at it after
  // the run).
  void Keep() { keep_ = true; }

private:
  // What a variable was before this folder set it: nothing when it was not
  // set by us, an empty optional inside when it was unset.
  using TEarlier = std::optional<std::optional<std::string>>;

  static void Set(const char* variable, const std::string& value, TEarlier& earlier) {
    const char* was = std::getenv(variable);
    earlier.emplace(was ? std::optional<std::string>(was) : std::nullopt);
    setenv(variable, value.c_str(), 1);
  }
  static void Restore(const char* variable, const TEarlier& earlier) {
    if (!earlier) return;
    if (*earlier)
      setenv(variable, (*earlier)->c_str(), 1);
    else
      unsetenv(variable);
  }

  std::string path_;
  TEarlier home_, temp_;
  bool keep_ = false;
};

}  // namespace benchtools
