#pragma once
// Answers the program's message boxes from inside their modal loops: the
// start of a loop posts a message to a helper window, which the loop then
// handles with the box on screen. Keeps the text of the last box. Main thread.
#include <functional>

#include "controls/dialogs/GenerateMsgBox.h"
#include "platform/vcl/Forms.h"

namespace controlstest {

class TMsgBoxAnswerer {
public:
  // pick: the button that answers (nil: OK, or No for a question).
  explicit TMsgBoxAnswerer(std::function<TKXButton*(TGenerateMsgboxForm*)> pick = nullptr) : pick_(std::move(pick)) {
    helper_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != kAnswer) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i)); box && box->Visible()) {
          Told = box->edt1->Caption();
          ++Count;
          TKXButton* button = pick_ ? pick_(box) : nullptr;
          if (!button) button = box->btnOk2->Visible() ? box->btnOk2 : box->btnBtnNo1;
          button->Click();
        }
    });
    Application->OnModalBegin = [this](TObject*) { PostMessage(helper_, kAnswer, 0, 0); };
  }
  ~TMsgBoxAnswerer() {
    Application->OnModalBegin = nullptr;
    DeallocateHWnd(helper_);
  }
  TMsgBoxAnswerer(const TMsgBoxAnswerer&) = delete;
  TMsgBoxAnswerer& operator=(const TMsgBoxAnswerer&) = delete;

  UnicodeString Told;
  int Count = 0;

private:
  static constexpr UINT kAnswer = WM_USER + 77;
  std::function<TKXButton*(TGenerateMsgboxForm*)> pick_;
  HWND helper_ = nullptr;
};

}  // namespace controlstest
