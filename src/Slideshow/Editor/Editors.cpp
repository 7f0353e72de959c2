#include "Slideshow/Editor/Editors.h"

// ---- music editor
#include "Slideshow/Editor/AudioClipEditor.h"

void RegisterEditors() {
  // One call per editor family, each in its own block.
  // ---- music editor
  RegisterMusicEditors();
}
