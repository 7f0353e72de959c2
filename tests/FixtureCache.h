#pragma once
// Fixture files made by a tool once per build instead of once per test
// process (each test runs in a process of its own).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// Makes `path` with `make` (which writes the file it is given and says
// whether it succeeded), once per build rather than once per test process:
// when LUMIVO_TEST_CACHE names a folder (the test runs set it), the file is
// made there under `key` (which must say everything the content depends on,
// e.g. the tool's command line) and copied to `path` by every later caller.
// A file is made under a temporary name and renamed into the cache, so that
// test processes running side by side never see a half-made one.
inline bool MakeOnce(const std::string& path, const std::string& key, const std::function<bool(const std::string&)>& make) {
  namespace fs = std::filesystem;
  const char* cache = std::getenv("LUMIVO_TEST_CACHE");
  if (!cache || !*cache) return make(path);
  std::error_code ec;
  fs::create_directories(cache, ec);
  const std::string extension = fs::path(path).extension().string();
  const std::string cached = std::string(cache) + "/" + std::to_string(std::hash<std::string>{}(key)) + extension;
  if (!fs::exists(cached, ec)) {
    const std::string making = cached + "." + std::to_string(::getpid()) + extension;
    if (!make(making)) {
      fs::remove(making, ec);
      return false;
    }
    fs::rename(making, cached, ec);
    if (ec) return false;
  }
  return fs::copy_file(cached, path, fs::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace testsupport
