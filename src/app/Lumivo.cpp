// Program entry. Until the main window exists, the program reports what it
// is built from and exits.
#include <cstdio>

#include "LumivoVersion.h"
#include "core/WideFileUtils.h"

namespace {
const char* const kLayers[] = {
    "platform (run-time library)",
    "core (file utilities, text streams)",
};
}

int main(int argc, char** argv) {
  WideSetCommandLine(argc, argv);
  std::printf("Lumivo %s\n", LUMIVO_VERSION_STRING);
  std::printf("Layers:\n");
  for (const char* layer : kLayers) std::printf("  %s\n", layer);
  std::printf("The main window is not built yet; exiting.\n");
  return 0;
}
