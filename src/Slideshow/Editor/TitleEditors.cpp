/*
 * Registers the editor movies first, then the caption editor.
 */
#include "Slideshow/Editor/TitleEditors.h"

#include "Slideshow/Editor/EditorMovies.h"
#include "Slideshow/Editor/SubtitleEditor.h"

void RegisterTitleEditors() {
  RegisterEditorMovies();
  RegisterCaptionEditor();
}
