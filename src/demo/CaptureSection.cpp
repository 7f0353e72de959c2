// The capture page: a button that opens the capture dialog on the capture
// component's test devices (a camera drawing a test pattern and a tuner
// showing colour bars), with its recordings and snapshots in a scratch
// folder. For the screenshot the dialog is opened beside the page,
// previewing the test camera, with one snapshot taken, and the camera's
// picture controls beside it.
#include <chrono>
#include <filesystem>
#include <thread>

#include "controls/KXButton.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "output/DeviceImportForm.h"
#include "output/DevicePropertyForm.h"
#include "platform/user/WindowVideo.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kWidth = 360, kHeight = 90;

std::filesystem::path ScratchFolder() { return DemoScratch("lumivo-demo-capture"); }

// The test devices listed, captures kept in the scratch folder; the user's
// own settings files are never touched.
void PrepareTestDevices() {
  static bool done = false;
  if (done) return;
  done = true;
  InitComMgr();
  std::filesystem::create_directories(ScratchFolder() / "Record");
  if (!ProgramConfig) ProgramConfig = new TXmlConfig(UTF8ToString((ScratchFolder() / "lumivo.xml").string()));
  ProgramConfig->SetBool(u"Capture", u"TestDevice", true);
  if (!UserConfig) UserConfig = new TXmlConfig(UTF8ToString((ScratchFolder() / "user.xml").string()));
  UserConfig->SetString(u"ProjectPathSetting", u"RecordOutputDir",
                        UTF8ToString((ScratchFolder() / "Record").string()));
}

void Build(TWinControl* host) {
  AddDemoTitle(host, u"lblCaptureTitle");
  auto* button = new TKXButton(host->Owner());
  button->SetName(u"btnDemoCapture");
  button->SetParent(host);
  button->SetBounds(8, 34, 170, 28);
  button->OnClick = [](TObject*) {
    PrepareTestDevices();
    bool found = false;
    TFileList files;
    RunDeviceImportWindow(nullptr, found, files);
  };
}

// The frames the panel has shown so far.
unsigned PanelFrames(TWinControl* panel) {
  TWindowVideoInfo info;
  return GetWindowVideoFrameInfo(panel->Handle(), &info) ? info.frames : 0;
}

// The dialog beside the page, previewing the test camera.
void Shown(TWinControl* host) {
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  if (!page) return;
  PrepareTestDevices();
  auto* dialog = CreateSkinned<TFormDeviceImport>(page);
  dialog->SetPopupMode(pmExplicit);
  dialog->SetPopupParent(page);
  if (dialog->HandleAllocated()) dialog->RecreateWnd();
  dialog->SetPosition(poDesigned);
  const TPoint at = page->ClientToScreen(TPoint(0, page->ClientHeight() + 40));
  dialog->SetBounds(at.X, at.Y, dialog->Width(), dialog->Height());
  dialog->Show();
  // Frames come from the component's capture thread in real time.
  for (int i = 0; i < 300 && PanelFrames(dialog->PanelVideoWindow) < 3; ++i) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  dialog->btnSnapshot->Click();
  // The thumbnail is built by the list's worker.
  for (int i = 0; i < 50; ++i) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (IDeviceCapture* capture = dialog->CaptureObject())
    if (TComPtr<IDeviceControls> controls = TComPtr<IDeviceCapture>(capture).As<IDeviceControls>()) {
      auto* properties = CreateSkinned<TFormDeviceProperty>(page);
      properties->SetControls(controls.Get());
      properties->SetPopupMode(pmExplicit);
      properties->SetPopupParent(page);
      if (properties->HandleAllocated()) properties->RecreateWnd();
      properties->SetPosition(poDesigned);
      properties->SetBounds(at.X + dialog->Width() + 16, at.Y, properties->Width(), properties->Height());
      properties->Show();
      Application->ProcessMessages();
    }
}

const bool kRegistered = RegisterDemoSection({"capture", 10, kWidth, kHeight, &Build, &Shown});

}  // namespace
