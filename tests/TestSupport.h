#pragma once
// Helpers every test program needs: a scratch folder removed with all it
// holds, an environment variable set for one scope, whole files read and
// written, the reads of a folder's files counted, the message of an
// expected exception, and a run without the rights of root.
#include <gtest/gtest.h>

#include <grp.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/rtl/SysUtils.h"

namespace testsupport {

// A fresh folder under the temporary folder (made with mkdtemp, so no other
// user can have placed anything in it), removed with everything in it when
// the object goes. Throws std::system_error when it cannot be made.
class TTempFolder {
public:
  explicit TTempFolder(const std::string& prefix = "lumivo-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
  }
  ~TTempFolder() { Remove(path_); }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder, without a trailing "/".
  const std::string& Path() const { return path_; }
  UnicodeString WPath() const { return UTF8ToString(path_); }
  // A name (or relative path) inside the folder.
  std::string Sub(const std::string& rel) const { return path_ + "/" + rel; }
  UnicodeString WSub(const std::string& rel) const { return UTF8ToString(Sub(rel)); }
  UnicodeString WSub(const UnicodeString& rel) const { return WPath() + u"/" + rel; }

private:
  // Tests take rights away from folders; they are given back so that
  // everything can go. Links are removed as links: nothing outside the
  // folder is followed, changed or removed.
  static void Unlock(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code statusError;
      if (fs::is_directory(it->symlink_status(statusError))) Unlock(it->path());
    }
  }
  static void Remove(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec))) Unlock(path);
    fs::remove_all(path, ec);
  }

  std::string path_;
};

// Sets (or clears, with nullopt) an environment variable for one scope and
// puts back what was there before.
class TEnvGuard {
public:
  TEnvGuard(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~TEnvGuard() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

// The whole content of a file as bytes ("" when it cannot be read).
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string ReadBytes(const UnicodeString& path) { return ReadBytes(UTF8Encode(path)); }

// Replaces a file with the bytes, making the folders above it first.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteBytes(const UnicodeString& path, const std::string& bytes) { WriteBytes(UTF8Encode(path), bytes); }

// Counts, by name, the reads of the files of a folder from now on: each
// time one opened for reading is closed again. A test waits on it for a
// reader on a thread of its own (a picture decoded ahead) to be done with a
// file before it changes the file.
class TFileReads {
public:
  explicit TFileReads(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_NOWRITE) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~TFileReads() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileReads(const TFileReads&) = delete;
  TFileReads& operator=(const TFileReads&) = delete;

  bool Watching() const { return fd_ >= 0; }
  // The reads of the file of that name seen so far.
  int Count(const std::string& name) {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0) ++counts_[e->name];
        p += sizeof(inotify_event) + e->len;
      }
    const auto it = counts_.find(name);
    return it == counts_.end() ? 0 : it->second;
  }

private:
  int fd_;
  std::map<std::string, int> counts_;
};

// Runs fn and returns the message of the exception of type E it raises; a
// missing or other exception fails the test.
template <typename E>
UnicodeString MessageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const E& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no exception of the expected class";
  return UnicodeString();
}

// A parameterised case named after a text of its own (a short name or a
// sentence): letters and digits are kept, every other run of characters
// becomes one "_", so the test's name is a valid identifier and the same
// from run to run.
inline std::string CaseIdentifier(std::string_view text) {
  std::string id;
  for (char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep) id += c;
    else if (!id.empty() && id.back() != '_') id += '_';
  }
  while (!id.empty() && id.back() == '_') id.pop_back();
  return id.empty() ? std::string("Case") : id;
}

// A number as part of a test name ("-" is not allowed there).
inline std::string NumberIdentifier(long long n) { return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n); }


// The user a test becomes to meet file permissions: root may write any file.
constexpr uid_t kUnprivilegedId = 65534;

// Runs fn in a child process that, when the tests run as root, first becomes
// kUnprivilegedId, so that permissions apply as they do for the program's
// users. Returns fn's result (0 to 125, the child's exit code); 126 when fn
// raised, -1 when the child could not be made or drop its rights.
inline int RunUnprivileged(const std::function<int()>& fn) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
         ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0))
      ::_exit(127);
    int result = 126;
    try {
      result = fn();
    } catch (...) {
    }
    ::_exit(result);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
  return WEXITSTATUS(status);
}

}  // namespace testsupport
