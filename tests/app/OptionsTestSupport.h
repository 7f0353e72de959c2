#pragma once
// What the tests of the options family share: the project front's test
// set-up with the default skin's files loaded, a program settings file of
// the test's own, the per-user settings file's path and bytes, a project
// with slideshows, and answers to the message boxes (the base set-up
// cancels each; a test can answer Yes instead).
#include <functional>
#include <string>
#include <vector>

#include "core/MultiLang.h"
#include "model/ProjectFrontTestSupport.h"

namespace optionstest {

using projecttest::N;

class OptionsTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The per-user settings file (made when missing) and its bytes.
  UnicodeString SettingsFile();
  std::string SettingsBytes();
  void WriteSettings(const std::string& xml);

  // A new project in the mode with slideshows named as given, each holding
  // photos photos.
  void StartProject(TNVProjDoc& doc, Integer mode, const std::vector<UnicodeString>& names, int photos = 0);
  // Saves a project of the mode with the slideshows to file; the document
  // used for it is gone afterwards.
  void SaveOtherProject(const UnicodeString& file, Integer mode, const std::vector<UnicodeString>& names,
                        int photos = 1);

  // The answer the next boxes get (mrCancel unless set).
  void AnswerBoxes(int result);
  // Runs act inside a modal loop (not a message box's) until it answers
  // true: act looks for its own form and answers false while it is not in
  // its modal loop yet.
  void WhenModal(std::function<bool()> act) { modalAct_ = std::move(act); }
  // The texts of the system's plain message boxes shown; a box with Yes and
  // No gets yesNoAnswer (IDYES or IDNO), any other IDOK.
  std::vector<UnicodeString> systemBoxes;
  int yesNoAnswer = 7;
  // The lists of the missing-files windows shown (each closed with OK), and
  // their descriptions.
  std::vector<UnicodeString> missingLists;
  std::vector<UnicodeString> missingDescriptions;

private:
  void OnModal();
  HWND answerer_ = nullptr;
  int answer_ = 2;
  std::function<bool()> modalAct_;
  int photoCounter_ = 0;
};

// The window as a picture in LUMIVO_SHELL_SHOTS (when set), named name.png.
void Shot(TWinControl* window, const char* name);
// The colour at a point of a window (0x00RRGGBB).
DWORD PixelAt(TWinControl* control, int x, int y);

}  // namespace optionstest
