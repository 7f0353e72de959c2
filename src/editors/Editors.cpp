#include "editors/Editors.h"

#include "editors/AudioClipEditor.h"
#include "editors/ClipEditorDialog.h"
#include "editors/CustomMotionEditor.h"
#include "editors/EditorDialogs.h"  // volume, transition and duration dialogs
#include "editors/TitleEditors.h"

void RegisterEditors() {
  // One call per editor family.
  RegisterMotionEditors();
  RegisterDialogEditors();  // volume, transition and duration dialogs
  RegisterTitleEditors();
  RegisterMusicEditors();
  RegisterClipEditor();
}
