// Program entry: the hooks the start-up needs (exceptions of worker threads,
// the skin engine, the file dialogs' window, the stage pages, the device
// import windows, the DVD menu dialog's style and thumbnail tabs), then the
// main block.
#include "core/KXClasses.h"
#include "controls/dialogs/KXFileDialog.h"
#include "skin/KXSkinEngine.h"
#include "menudesign/MenuStyleTabs.h"
#include "organize/Organize.h"
#include "editors/Editors.h"
#include "personalize/Slideshow.h"
#include "app/ProgramMain.h"
#include "core/WideFileUtils.h"
#include "output/DeviceImportForm.h"
#include "outputstage/CreateYou2B.h"
#include "outputstage/OutputManagerFrame.h"
#include "output/VoiceOverRecorder.h"
#include "platform/vcl/Forms.h"

int main(int argc, char** argv) {
  WideSetCommandLine(argc, argv);
  // Worker threads report their exceptions to the application object.
  SetApplicationExceptionHandler(RouteExceptionToApplication);
  // The start-up loads the default skin through the skin engine.
  InstallSkinEngineHooks();
  // File and folder dialogs show the program's own skinned window.
  RegisterFileDialogWindow();
  // The organize stage plugs into the main window.
  RegisterOrganizePage();
  // personalize stage: the page plugs into the main window.
  RegisterPersonalizePage();
  // capture: the media import finds the capture and disc import dialogs.
  RegisterDeviceImport();
  // create page: the create stage plugs into the main window.
  RegisterCreatePage();
  RegisterPublishing();
  // editors: the media and title editors plug into the pages' entry points.
  RegisterEditors();
  // voice-over: the recorder plugs into the personalize page's Voice Over.
  RegisterVoiceOver();
  // menu styles: the Edit DVD Menu dialog's style and thumbnail tabs, and
  // the slideshow properties dialog's thumbnail page.
  InstallMenuStyleTabs();
  return ProgramMain();
}
