// Customize Motion in the real main window: the registered dialog opens on
// the photo's picture with the photo's own custom motion, and what the user
// leaves in it on OK becomes the photo's motion; Cancel changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "controls/KXButton.h"
#include "editors/CustomMotionEditor.h"
#include "editors/Editors.h"
#include "resources/MotionLibrary.h"
#include "resources/ResourceEditors.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "../personalize/PersonalizeTestSupport.h"

namespace {

using namespace perstest;

class CustomMotionWiringTest : public PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    ASSERT_TRUE(InitMotionMgr());
    RegisterEditors();
    // The user's part, run inside the dialog's modal loop.
    actor = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != WM_APP + 38) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* dialog = dynamic_cast<TfrmCustomMotionEditor*>(Screen->CustomForms(i))) {
          ++opened;
          act(dialog);
          return;
        }
    });
    before = Application->OnModalBegin;
    Application->OnModalBegin = [this](TObject*) { PostMessage(actor, WM_APP + 38, 0, 0); };
  }
  void TearDown() override {
    Application->OnModalBegin = before;
    DeallocateHWnd(actor);
    SetShowCustomMotionEditorProc(nullptr);
    DeInitMotionMgr();
    PersonalizeTest::TearDown();
  }
  TComPtr<ITimelineObj> MainElement(Integer index) const {
    return nvtls::ElementAt(Doc()->GetCurrentMainTrack().Get(), index);
  }
  TComPtr<INVControlItem> MainItem(Integer index) const {
    return nvtls::ItemAt(page->TimeLineMgr()->GetMainRow(0).Get(), index);
  }

  std::function<void(TfrmCustomMotionEditor*)> act;
  int opened = 0;
  HWND actor = nullptr;
  TNotifyEvent before;
};

}  // namespace

TEST_F(CustomMotionWiringTest, CustomizeMotionStoresTheDialogsKeysOnOkOnly) {
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(2);
  const TComPtr<IMotion> motion = MainElement(1).As<IMotion>();
  ASSERT_TRUE(motion);
  TCustomMotionConfig stored;
  stored.Count = 2;
  stored.Keys[0][3] = 0.5f;
  stored.Keys[1][0] = 0.25f;
  stored.Keys[1][1] = -0.25f;
  stored.Keys[1][3] = 0.5f;
  motion->SetCustomConfig(stored);
  motion->SetCustom(WordTrue);
  motion->SetMotion(WordFalse);
  page->SetPopupItem(MainItem(1).Get());

  // Switched off, the motion is not loaded: Reset Begin on the default keys, then Cancel.
  act = [](TfrmCustomMotionEditor* dialog) {
    EXPECT_EQ(dialog->Config().Keys[0][3], 1.0f);
    EXPECT_EQ(dialog->AspectCode(), 3) << "the project's 16:9";
    dialog->btnResetBeginClick(dialog->btnResetBegin);
    dialog->SetModalResult(mrCancel);
  };
  page->EditCustomMotion();
  EXPECT_EQ(opened, 1);
  WordBool on = WordTrue;
  motion->HasMotion(&on);
  EXPECT_FALSE(on) << "Cancel leaves the photo alone";

  // Switched on, it is: Reset Begin makes the begin the whole picture, OK stores both keys.
  motion->SetMotion(WordTrue);
  act = [](TfrmCustomMotionEditor* dialog) {
    EXPECT_EQ(dialog->Config().Keys[0][3], 0.5f);
    dialog->btnResetBeginClick(dialog->btnResetBegin);
    dialog->btnOKClick(dialog->btnOK);
  };
  page->EditCustomMotion();
  EXPECT_EQ(opened, 2);
  TCustomMotionConfig config;
  WordBool custom = WordFalse;
  motion->HasMotion(&on);
  motion->IsCustom(&custom);
  motion->GetCustomConfig(&config);
  EXPECT_TRUE(on);
  EXPECT_TRUE(custom);
  ASSERT_EQ(config.Count, 2);
  const float expected[2][4] = {{0, 0, 0, 1}, {0.25f, -0.25f, 0, 0.5f}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(config.Keys[i][j], expected[i][j]) << i << " " << j;
  EXPECT_TRUE(boxes.empty());
}
