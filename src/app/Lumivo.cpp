// Program entry. Until the main window exists, the program starts its core
// services, reports what it found and exits.
#include "app/ProgramMain.h"
#include "core/WideFileUtils.h"

int main(int argc, char** argv) {
  WideSetCommandLine(argc, argv);
  return ProgramMain();
}
