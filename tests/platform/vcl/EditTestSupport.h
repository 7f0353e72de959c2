#pragma once
// A form with edits on the headless display, and key scripts for them:
// "S-Left C-Right 'text' CS-z" (S- Shift, C- Ctrl, 'text' typed), the keys
// being Left Right Up Down Home End PgUp PgDn Del Back Ret Tab Ins and the
// letters a-z.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"

namespace edittest {

class EditFormTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // A borderless white form at (100, 100) of 400 x 300, shown.
  void MakeForm();
  template <class T>
  T* Add(int x, int y, int w, int h) {
    if (!form) MakeForm();
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBounds(x, y, w, h);
    return c;
  }
  void Pump() { Application->ProcessMessages(); }
  // Runs the script's keys on the focused window.
  void Run(const UnicodeString& script);
  // Focuses the edit and gives it the text and selection.
  void Prepare(TCustomEdit* edit, const UnicodeString& text, int anchor, int caret);
  // The selection as (start, end) and where the caret is drawn (the
  // character index whose position it has; -1 when none matches).
  static std::pair<int, int> Selection(TCustomEdit* edit);
  static int CaretIndex(TCustomEdit* edit);
  // A character's position, client coordinates of the edit and of the screen.
  static POINT PosOf(TCustomEdit* edit, int index);
  static POINT ScreenPosOf(TCustomEdit* edit, int index);

  TFakeClock clock{50000};
  TForm* form = nullptr;
};

}  // namespace edittest
