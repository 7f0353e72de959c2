#include "Slideshow/Editor/Editors.h"

void RegisterEditors() {
  // One call per editor family, each in its own block.
}
