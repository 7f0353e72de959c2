#pragma once
// The program's dialogs whose focus starts in a text field, each shown
// modally as the program shows it (Open project and Add Files through the
// file dialog, Save Project, the caption editor), with a way to read that
// field: the dialogs of the tests of text typed ahead into a dialog. Main
// thread; each run makes, shows and frees its dialog.
#include <functional>
#include <vector>

#include "platform/vcl/Forms.h"

namespace dialogtest {

struct TFieldDialog {
  const char* name;
  std::function<void()> run;                         // shows the dialog modally
  std::function<UnicodeString(TCustomForm*)> field;  // the text of the field the focus starts in
};

// The file dialogs open in `projects`, owned by `behind`.
std::vector<TFieldDialog> FieldDialogs(const UnicodeString& projects, TForm* behind);

// The modal form shown now other than `behind`, if any.
TCustomForm* ModalDialog(TCustomForm* behind);

}  // namespace dialogtest
