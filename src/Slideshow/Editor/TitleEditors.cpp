#include "Slideshow/Editor/TitleEditors.h"

#include "Slideshow/Editor/ClipArtEditor.h"
#include "Slideshow/Editor/EditorMovies.h"
#include "Slideshow/Editor/IntroCreditEditor.h"

void RegisterTitleEditors() {
  RegisterEditorMovies();
  RegisterIntroCreditEditor();
  RegisterClipArtEditor();
}
