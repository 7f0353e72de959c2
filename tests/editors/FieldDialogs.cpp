/*
 * Builds a table of modal dialogs whose starting text field can be read from outside. Each entry
 * pairs a run function, which blocks until its dialog closes, with a field function to call on the
 * form that ModalDialog finds while that run is still going on.
 */
#include "editors/FieldDialogs.h"

#include <memory>

#include "app/SaveProjectForm.h"
#include "controls/KXEdit.h"
#include "controls/KXMemo.h"
#include "controls/dialogs/KXFileDialog.h"
#include "editors/SubtitleEditor.h"
#include "platform/vcl/Dialogs.h"
#include "skin/KXSkinEngine.h"

namespace dialogtest {

namespace {
// A form of another class yields a marker text, so a failed comparison shows which lookup went
// wrong.
UnicodeString FileNameField(TCustomForm* form) {
  auto* dialog = dynamic_cast<TKXFileDialogForm*>(form);
  return dialog ? dialog->edtFileName->Text() : u"(no file dialog)";
}
}  // namespace

std::vector<TFieldDialog> FieldDialogs(const UnicodeString& projects, TForm* behind) {
  // The lambdas copy `projects` but keep only the pointer `behind`, which must outlive each run.
  return {
      {"open project",
       [projects, behind] {
         TOpenDialog dialog(nullptr);
         dialog.SetInitialDir(projects);
         dialog.SetFilter(u"Projects|*.lmv");
         dialog.Execute(behind->Handle());
       },
       FileNameField},
      {"add files",
       [projects, behind] {
         TOpenDialog dialog(nullptr);
         dialog.SetInitialDir(projects);
         dialog.SetFilter(u"Pictures|*.jpg;*.png");
         dialog.SetOptions(TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
         dialog.Execute(behind->Handle());
       },
       FileNameField},
      {"save project",
       [] {
         // With no owner passed, the unique_ptr frees the form once ShowModal returns.
         std::unique_ptr<TSaveProjectForm> form(CreateSkinned<TSaveProjectForm>(nullptr));
         form->ShowModal();
       },
       [](TCustomForm* form) {
         auto* save = dynamic_cast<TSaveProjectForm*>(form);
         return save ? save->edtProjName->Text() : u"(no save form)";
       }},
      {"caption editor",
       [] {
         std::unique_ptr<TTrackSubtitleEditor> form(CreateSkinned<TTrackSubtitleEditor>(nullptr));
         form->ShowModal();
       },
       [](TCustomForm* form) {
         auto* editor = dynamic_cast<TTrackSubtitleEditor*>(form);
         // Frame() is tested before use, so an editor without one gives the marker.
         return editor && editor->Frame() ? editor->Frame()->mmSubtitle->Text() : u"(no caption editor)";
       }},
  };
}

// Takes the first match in Screen order, or null when no other form is modal.
TCustomForm* ModalDialog(TCustomForm* behind) {
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (TCustomForm* f = Screen->CustomForms(i); f != behind && f->FormState().Contains(fsModal)) return f;
  return nullptr;
}

}  // namespace dialogtest
