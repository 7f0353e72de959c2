#include "Slideshow/Editor/TitleEditors.h"

#include "Slideshow/Editor/ClipArtEditor.h"
#include "Slideshow/Editor/EditorMovies.h"

void RegisterTitleEditors() {
  RegisterEditorMovies();
  RegisterClipArtEditor();
}
