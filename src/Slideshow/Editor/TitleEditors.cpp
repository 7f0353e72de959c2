#include "Slideshow/Editor/TitleEditors.h"

#include "Slideshow/Editor/ClipArtEditor.h"
#include "Slideshow/Editor/EditorMovies.h"
#include "Slideshow/Editor/IntroCreditEditor.h"
#include "Slideshow/Editor/SubtitleEditor.h"

void RegisterTitleEditors() {
  RegisterEditorMovies();
  RegisterCaptionEditor();
  RegisterIntroCreditEditor();
  RegisterClipArtEditor();
}
