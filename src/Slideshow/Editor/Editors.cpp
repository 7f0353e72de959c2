#include "Slideshow/Editor/Editors.h"

#include "Slideshow/Editor/TitleEditors.h"

void RegisterEditors() {
  // One call per editor family, each in its own block.
  RegisterTitleEditors();
}
