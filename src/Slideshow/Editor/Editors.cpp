#include "Slideshow/Editor/Editors.h"

#include "Slideshow/Editor/AudioClipEditor.h"
#include "Slideshow/Editor/ClipEditorDialog.h"
#include "Slideshow/Editor/CustomMotionEditor.h"
#include "Slideshow/Editor/EditorDialogs.h"  // volume, transition and duration dialogs
#include "Slideshow/Editor/TitleEditors.h"

void RegisterEditors() {
  // One call per editor family.
  RegisterMotionEditors();
  RegisterDialogEditors();  // volume, transition and duration dialogs
  RegisterTitleEditors();
  RegisterMusicEditors();
  RegisterClipEditor();
}
