/*
 * Registers the editor movies, then the caption, intro/credit and clip-art editors, through one
 * call each.
 */
#include "editors/TitleEditors.h"

#include "editors/ClipArtEditor.h"
#include "editors/EditorMovies.h"
#include "editors/IntroCreditEditor.h"
#include "editors/SubtitleEditor.h"

void RegisterTitleEditors() {
  RegisterEditorMovies();
  RegisterCaptionEditor();
  RegisterIntroCreditEditor();
  RegisterClipArtEditor();
}
