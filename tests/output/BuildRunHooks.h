#pragma once
// The build run's hooks as the tests that run real builds set them: no
// keep-awake request, the build folder given (the per-user working folder),
// the components of the program folder, every prompt answered OK and kept in
// order, no file browser opened; restored, and the output kind cleared, when
// it goes. Main thread; one at a time.
#include <string>
#include <vector>

#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "output/Convertor.h"
#include "output/PowerScheme.h"
#include "model/NVProject.h"

class TBuildRunHooks {
public:
  explicit TBuildRunHooks(const UnicodeString& workFolder) {
    keepAwake_ = SetKeepAwakeHooks({[] { return -1; }, [](int) {}, [] {}});
    UserConfig->SetString(u"ProjectPathSetting", u"TempPath", workFolder);
    SetBuildComponents({});
    SetBuildPromptProc([this](TForm*, const UnicodeString& text, TBuildPrompt) {
      prompts.push_back(UTF8Encode(text));
      return int(mrOk);
    });
    SetShowFileInBrowser([](const UnicodeString&) {});
  }
  ~TBuildRunHooks() {
    SetBuildPromptProc(nullptr);
    SetShowFileInBrowser(nullptr);
    SetKeepAwakeHooks(keepAwake_);
    OutputKind = 0;
  }
  TBuildRunHooks(const TBuildRunHooks&) = delete;
  TBuildRunHooks& operator=(const TBuildRunHooks&) = delete;

  // The prompts' texts, in order.
  std::vector<std::string> prompts;

private:
  TKeepAwakeHooks keepAwake_;
};
