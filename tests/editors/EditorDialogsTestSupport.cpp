/*
 * Runs a test's scripted action inside a modal dialog's own loop and builds the timeline the
 * dialogs work on. A hidden window receives a message posted as each modal loop begins, counts it
 * and runs the pending action. Advanced must come before Transition, which needs the project's
 * elements.
 */
#include "EditorDialogsTestSupport.h"

#include "editors/EditorDialogs.h"
#include "resources/ResourceEditors.h"
#include "core/TransPlugins.h"

namespace dialogstest {

namespace {
constexpr UINT kAct = WM_APP + 61;
}  // namespace

void EditorDialogsTest::SetUp() {
  PersonalizeTest::SetUp();
  RegisterDialogEditors();
  answerer_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg != kAct) return;
    ++modalRuns;
    // Emptied before the call, so the action can set the one for a nested dialog.
    if (std::function<void()> act = std::exchange(modal_, nullptr)) act();
  });
  // Posted, not sent: the action must wait until the modal loop pumps messages.
  Application->OnModalBegin = [this](TObject*) { PostMessage(answerer_, kAct, 0, 0); };
}

void EditorDialogsTest::TearDown() {
  Application->OnModalBegin = nullptr;
  SetShowTrackVolumePopupProc(nullptr);
  SetShowTransitionEditorProc(nullptr);
  SetShowDurationEditorProc(nullptr);
  SetShowStyleDurationEditorProc(nullptr);
  PersonalizeTest::TearDown();
  DeallocateHWnd(answerer_);
}

void EditorDialogsTest::Advanced(int clips) {
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(clips);
}

void EditorDialogsTest::Transition(Integer index, TMediaTime length, const char16_t* name) {
  const TComPtr<ITransition> transition = MainElement(index).As<ITransition>();
  ASSERT_TRUE(transition);
  transition->SetTransition(WordTrue);
  transition->SetTrimFlag(WordFalse);
  ASSERT_EQ(transition->SetLength(length), S_OK);
  for (Integer i = 0; i < GetTransPluginCount(); ++i)
    if (GetTransPluginNameByIndex(i) == name) transition->SetTransitionID(GetTransPluginIdByIndex(i));
  transition->SetName(name);
  if (const TComPtr<ITransition> next = MainElement(index + 1).As<ITransition>()) {
    // The next element reaches back over this transition.
    WordBool on = WordFalse;
    next->HasTransition(&on);
    // A next element without a transition gets one of length 0; one already on keeps its length.
    if (!on) {
      next->SetLength(0);
      next->SetTransition(WordTrue);
    }
    next->SetLeadIn(length);
  }
  Main()->Update();
  page->RebuildRowsFromDocument();
}

}  // namespace dialogstest
