#pragma once
// Sessions of the real program for the tests of what a project keeps across
// them: the main window with its real stage pages and editors is started on
// a project (or a new one) and quit as the user quits it, the save question
// answered as the test says. The untitled project is saved as
// Projects/Trip/Trip.kvr below the test's folder unless a test says where.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ClipEditorLink.h"
#include "app/MainForm.h"
#include "app/ProgramMain.h"
#include "app/SaveProjectForm.h"
#include "app/StagePages.h"
#include "controls/lists/KXPhotoView.h"
#include "core/StartupPaths.h"
#include "editors/Editors.h"
#include "model/ProjectFrontHooks.h"
#include "organize/Organize.h"
#include "outputstage/OutputManagerFrame.h"
#include "projectmodel/ModelTestSupport.h"

#include "../personalize/PersonalizeTestSupport.h"

namespace sessiontest {

class ProgramSessionTest : public perstest::PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    RegisterOrganizePage();
    RegisterEditors();
    RegisterCreatePage();
    UserMode = 1;
    SetShowSaveProjectProc([this](Integer, const UnicodeString&, UnicodeString& path) {
      path = folder.WSub("Projects/Trip/Trip");
      return true;
    });
  }
  void TearDown() override {
    if (form) Quit(mrNo);
    SetShowClipEditorProc(nullptr);
    SetCreateOrganizePageProc(nullptr);
    SetCreateCreatePageProc(nullptr);
    PersonalizeTest::TearDown();
  }

  // The program started, on the project at path ("" a new one).
  void Start(const UnicodeString& path) {
    boxes.clear();
    SetStartupProjectPath(path);
    form = CreateSkinned<TKVRMainForm>(nullptr);
    Pump();
  }
  // The program quit as the user quits it, the save question (if any)
  // answered with answer; whether it was asked.
  bool Quit(int answer) {
    boxes.clear();
    boxAnswer = answer;
    bool canClose = false;
    form->SkinFormCloseQuery(form, canClose);
    EXPECT_TRUE(canClose);
    TCloseAction action = caFree;
    form->SkinFormClose(form, action);
    delete form;
    form = nullptr;
    page = nullptr;
    Pump();
    boxAnswer = mrCancel;
    return Showed(u"MainForm.SaveProjectPromp");
  }
  TOrganizeFrame* Organize() {
    form->DoNavClick(form->btnOrgnalize);
    Pump();
    return dynamic_cast<TOrganizeFrame*>(form->OrganizePage()->Control());
  }
  void Select(TOrganizeFrame* organize, int index) {
    TKXPhotoView* strip = organize->pvMediaFilesShow;
    strip->ClearSelection();
    strip->Items()->GetItem(index)->SetSelected(true);
    strip->SetItemFocused(strip->Items()->GetItem(index));
    strip->SetItemIndex(index);
    Pump();
  }
  // A picture of four coloured quarters: any turn or crop shows in it.
  UnicodeString Quarters(const std::string& name) {
    constexpr int w = 160, h = 120;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        pixels[static_cast<size_t>(y) * w + x] =
            y < h / 2 ? (x < w / 2 ? 0xFFE02020u : 0xFF20E020u) : (x < w / 2 ? 0xFF2020E0u : 0xFFE0E020u);
    const UnicodeString path = folder.WSub("media/" + name);
    std::filesystem::create_directories(folder.Sub("media"));
    EXPECT_TRUE(pmtest::SavePixels(path, w, h, pixels)) << name;
    return path;
  }
  // Whether the open project would ask to be saved.
  bool Changed() {
    bool untitled = false;
    return form->ProjectDoc()->HasUnsavedChanges(untitled);
  }
};

}  // namespace sessiontest
