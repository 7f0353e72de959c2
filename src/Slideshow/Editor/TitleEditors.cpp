#include "Slideshow/Editor/TitleEditors.h"

#include "Slideshow/Editor/EditorMovies.h"

void RegisterTitleEditors() { RegisterEditorMovies(); }
