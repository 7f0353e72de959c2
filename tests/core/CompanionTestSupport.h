#pragma once
// Helpers of the tests of the companion modules, settings and start-up: a
// scratch program folder holding copies of the modules and a log sink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"

#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/TransPlugins.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace comptest {

namespace fs = std::filesystem;

inline std::string N(const UnicodeString& s) { return UTF8Encode(s); }

using testsupport::ReadBytes;
using testsupport::TEnvGuard;
using testsupport::TTempFolder;
using testsupport::WriteBytes;

// A file below tests/data (LUMIVO_TEST_DATA).
inline std::string DataPath(const std::string& relative) {
  const char* root = std::getenv("LUMIVO_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/" + relative;
}

// The folder of the test executable: the build's bin folder, where the
// modules and the shipped data are.
inline std::string BuildBinFolder() { return N(WideExtractFileDir(WideParamStr(0))); }

// Collects what the log module is given, through its test sink.
class LogCapture {
public:
  LogCapture() { active_ = SetNvLogSink(&LogCapture::Sink, this); }
  ~LogCapture() { SetNvLogSink(nullptr, nullptr); }
  bool Active() const { return active_; }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }
  bool Contains(const std::string& part) {
    for (const std::string& line : Lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

private:
  static void Sink(void* context, const char16_t* text) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> guard(self->lock_);
    self->lines_.push_back(UTF8Encode(std::u16string_view(text)));
  }
  std::mutex lock_;
  std::vector<std::string> lines_;
  bool active_ = false;
};

inline const char* const AllModules[] = {"ComMng.so", "ParseXml.so", "NvLog.so", "TransPluginsMgr.so"};

// A scratch program folder with copies of the named modules; the loader and
// the log look there for the life of the fixture. Everything the tests
// loaded is released again at the end.
class ProgramFolderTest : public ::testing::Test {
protected:
  void SetUp() override { MakeProgramFolder(std::vector<std::string>(std::begin(AllModules), std::end(AllModules))); }

  void MakeProgramFolder(const std::vector<std::string>& modules) {
    for (const std::string& module : modules) fs::copy_file(BuildBinFolder() + "/" + module, root_ + "/" + module);
    SetProgramFolderForTests(UTF8ToString(root_));
  }

  void TearDown() override {
    ReleaseTransPlugins();
    FreeComMgr();
    FreeNvLogLibrary();
    SetProgramFolderForTests(UnicodeString());
  }

  std::string Sys(const std::string& relative) const { return folder_.Sub(relative); }
  UnicodeString W(const std::string& relative) const { return folder_.WSub(relative); }

  TTempFolder folder_{"lumivo-comp"};
  const std::string root_ = folder_.Path();
};

}  // namespace comptest
