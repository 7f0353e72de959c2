// The custom motion dialog page: a button that opens the dialog on a drawn
// photo of a 16:9 project; for the screenshot the dialog opens beside the
// page with an end rectangle zoomed into the photo's right half, playing.
#include <filesystem>

#include "controls/KXButton.h"
#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "editors/CustomMotionEditor.h"
#include "resources/MotionLibrary.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "model/NVProject.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kWidth = 420, kHeight = 80;

// The drawn photo, made once; empty when it cannot be written.
UnicodeString Photo() {
  static UnicodeString path;
  static bool tried = false;
  if (tried) return path;
  tried = true;
  const std::filesystem::path folder = DemoScratch("lumivo-demo-motion");
  const UnicodeString file = UTF8ToString((folder / "meadow.png").string());
  if (DrawDemoMeadow(file, 2)) path = file;
  InitComMgr();
  // The preview photo's thumbnails go below the scratch folder.
  std::filesystem::create_directories(folder / "Project");
  if (ProjectWorkFolder.empty()) ProjectWorkFolder = UTF8ToString((folder / "Project").string()) + u"/";
  InitMotionMgr();
  return path;
}

void Build(TWinControl* host) {
  AddDemoTitle(host, u"lblMotionEditorTitle");
  auto* button = new TKXButton(host->Owner());
  button->SetName(u"btnDemoMotionEditor");
  button->SetParent(host);
  button->SetBounds(8, 34, 170, 28);
  button->OnClick = [](TObject*) {
    TCustomMotionConfig config;
    RunCustomMotionEditor(3, Photo(), nullptr, config);
  };
}

void Shown(TWinControl* host) {
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  if (!page || Photo().empty()) return;
  auto* dialog = TfrmCustomMotionEditor::Create(page, 3, Photo());
  // The end rectangle over the right half of the photo, a little low.
  TCustomMotionConfig config;
  config.Count = 2;
  config.Keys[0][3] = 1;
  config.Keys[1][0] = 0.2f;
  config.Keys[1][1] = 0.1f;
  config.Keys[1][3] = 0.55f;
  TComPtr<IPhoto> photo;
  if (CreatePhotoMedia(photo, Photo())) {
    TComPtr<IMotion> motion = photo.As<IMotion>();
    motion->SetCustomConfig(config);
    motion->SetEnabled(WordTrue);
    motion->SetCustom(WordTrue);
    dialog->LoadMotionConfig(motion.Get());
  }
  dialog->SetPopupMode(pmExplicit);
  dialog->SetPopupParent(page);
  if (dialog->HandleAllocated()) {
    dialog->RecreateWnd();
    dialog->MotionPlayer->BindPlayer();  // its window went with the old one
  }
  dialog->SetPosition(poDesigned);
  const TPoint at = page->ClientToScreen(TPoint(0, page->ClientHeight() + 40));
  dialog->SetBounds(at.X, at.Y, dialog->Width(), dialog->Height());
  dialog->Show();
  const unsigned before = DemoFrameCount(dialog->MotionPlayer);
  dialog->btnPlayClick(dialog->btnPlay);
  WaitForDemoFrame(dialog->MotionPlayer, before);
  Application->ProcessMessages();
}

const bool kRegistered = RegisterDemoSection({"motioneditor", 10, kWidth, kHeight, &Build, &Shown});

}  // namespace
