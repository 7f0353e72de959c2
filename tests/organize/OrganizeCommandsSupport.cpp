/*
 * Runs the organize commands through their modal windows without a user. A worker window receives
 * a message whenever a modal loop begins, finds the open box or missing-files window among the
 * screen's forms, records what it shows and closes it. Tests choose the reply in advance through
 * answer and afterwards check the collected boxes, files and usage events. The other helpers
 * select the strip's items and find their place on the screen.
 */
#include "organize/OrganizeCommandsSupport.h"

#include <algorithm>

#include "controls/KXExtCtrls.h"
#include "controls/KXMemo.h"
#include "controls/lists/KXPhotoView.h"
#include "app/SmallDialogs.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "platform/rtl/SysUtils.h"
#include "model/ProjectFrontHooks.h"

namespace organizetest {

namespace {
constexpr UINT AnswerModalMessage = WM_APP + 22;
}

void OrganizeCommandsTest::SetUp() {
  OrganizeTest::SetUp();
  // Each modal window is answered once its loop runs: boxes with the chosen
  // button (recorded as the base fixture records them), the missing-files
  // window with OK.
  modalWorker = AllocateHWnd([this](TMessage& m) {
    if (m.Msg != AnswerModalMessage) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* form = Screen->CustomForms(i);
      if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(form)) {
        boxes.push_back({box->edt1->Caption(), box->img1->SkinName()});
        if (answer == mrYes) box->btnYes1Click(box);
        else if (answer == mrNo) box->btnBtnNo1Click(box);
        else box->SetModalResult(mrCancel);
        return;
      }
      if (auto* lose = dynamic_cast<TLoseDlgForm*>(form)) {
        TLoseList list{N(lose->lblDescription->Caption()), {}};
        for (int line = 0; line < lose->meoLoseList->Lines()->Count(); ++line)
          list.Files.push_back(N(WideExtractFileName(lose->meoLoseList->Lines()->Strings(line))));
        loseLists.push_back(list);
        lose->SetModalResult(mrOk);
        return;
      }
    }
  });
  // Posted, not sent: the modal loop picks the message up itself, while a sent one would be
  // handled before the loop had started reading.
  Application->OnModalBegin = [this](TObject*) { PostMessage(modalWorker, AnswerModalMessage, 0, 0); };
  SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) { events.push_back(N(event)); });
}

void OrganizeCommandsTest::TearDown() {
  // The callback holds a pointer to this fixture, so it is removed first.
  SetReportUsageProc(nullptr);
  dialogs.reset();
  OrganizeTest::TearDown();
  if (modalWorker) DeallocateHWnd(modalWorker);
}

int OrganizeCommandsTest::Count(const std::string& event) const {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

void OrganizeCommandsTest::SelectItems(const std::vector<int>& indexes) {
  TKXPhotoView* strip = page->pvMediaFilesShow;
  strip->ClearSelection();
  for (int index : indexes) strip->Items()->GetItem(index)->SetSelected(true);
  // With no indexes the selection is cleared and the focus is left where it was.
  if (!indexes.empty()) strip->SetItemFocused(strip->Items()->GetItem(indexes.front()));
  Pump();
}

std::vector<int> OrganizeCommandsTest::SelectedItems() {
  std::vector<int> indexes;
  for (TKXPhotoItem* item : page->pvMediaFilesShow->GetSelectedList()) indexes.push_back(item->Index());
  return indexes;
}

TPoint OrganizeCommandsTest::ItemCentre(int index) {
  TKXPhotoView* strip = page->pvMediaFilesShow;
  const TRect r = strip->Items()->GetItem(index)->DisplayRect(drIcon);
  return strip->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

}  // namespace organizetest
