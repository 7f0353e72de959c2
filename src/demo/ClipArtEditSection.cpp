// The clip-art placement editor page (lumivo_demo --page clipartedit): a
// button that opens the editor on a balloon over a drawn photo of a 16:9
// project; for the screenshot the dialog opens beside the page with the
// balloon turned, enlarged and faded.
#include <filesystem>

#include "controls/KXButton.h"
#include "editors/ClipArtEditor.h"
#include "editors/TitleEditors.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

constexpr int kWidth = 420, kHeight = 80;

// The drawn photo, made once; empty when it cannot be written.
const UnicodeString& Photo() {
  static const UnicodeString path = [] {
    const std::filesystem::path folder = DemoScratch("lumivo-demo-clipartedit");
    const UnicodeString file = UTF8ToString((folder / "meadow.png").string());
    return DrawDemoMeadow(file, 3) ? file : UnicodeString();
  }();
  return path;
}

// A balloon placed right of the middle, turned, enlarged and faded; nil
// when the element cannot be made.
TComPtr<IFlashClipArt> Balloon() {
  InitComMgr();  // the element comes from the project modules
  TComPtr<IFlashClipArt> clipArt;
  if (!CreateClipArtObject(clipArt) ||
      FAILED(clipArt->LoadFile(ComMgrProgramFolder() + u"Resource/ClipArt/Festival/Balloon.png")))
    return nullptr;
  cliparteditor::ResetClipArtElement(clipArt.Get());
  clipArt->SetX(470);
  clipArt->SetY(280);
  clipArt->SetScaleX(1.6);
  clipArt->SetScaleY(1.6);
  clipArt->SetRotation(20);
  clipArt->SetAlpha(0.7);
  return clipArt;
}

void Build(TWinControl* host) {
  RegisterTitleEditors();
  AddDemoTitle(host, u"lblClipArtEditTitle");
  auto* button = new TKXButton(host->Owner());
  button->SetName(u"btnDemoClipArtEdit");
  button->SetParent(host);
  button->SetBounds(8, 34, 170, 28);
  button->OnClick = [](TObject*) {
    if (const TComPtr<IFlashClipArt> clipArt = Balloon())
      cliparteditor::ShowClipArtEditor(clipArt.Get(), 3, UnicodeString(), Photo());
  };
}

void Shown(TWinControl* host) {
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  const TComPtr<IFlashClipArt> clipArt = Balloon();
  if (!page || !clipArt || Photo().empty()) return;
  // Owned by the page, so it goes with it.
  auto* dialog = TfrmClipArtEdit::Create(page, clipArt.Get(), 3, Photo());
  dialog->SetPopupMode(pmExplicit);
  dialog->SetPopupParent(page);
  if (dialog->HandleAllocated()) dialog->RecreateWnd();
  dialog->SetPosition(poDesigned);
  const TPoint at = page->ClientToScreen(TPoint(0, page->ClientHeight() + 40));
  dialog->SetBounds(at.X, at.Y, dialog->Width(), dialog->Height());
  dialog->Show();
  Application->ProcessMessages();
}

const bool kRegistered = RegisterDemoSection({"clipartedit", 10, kWidth, kHeight, &Build, &Shown});

}  // namespace
