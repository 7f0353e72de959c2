// The dialogs page: the photo import dialog. A button opens it as the
// organize stage does (the program's own skinned file dialog, in the photo
// folder it remembers, photos filtered); the chosen files are counted below
// it. A folder of a few landscapes drawn here is the dialog's start folder,
// so that thumbnails show without any photos of the user's. For the
// screenshot the dialog is opened beside the page, with its thumbnails
// built.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/dialogs/KXFileDialog.h"
#include "controls/lists/KXPhotoView.h"
#include "resources/ImportMgr.h"
#include "demo/DemoSections.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kWidth = 420, kHeight = 110;

// A landscape of 320 x 240 in the colours given: sky, ground and a sun.
bool WriteLandscape(const UnicodeString& path, std::uint32_t sky, std::uint32_t ground, double sunX) {
  constexpr int w = 320, h = 240;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int hill = 150 + static_cast<int>(12 * std::sin(x / 31.0));
      const double dx = x - sunX * w, dy = y - 60;
      std::uint32_t p = y < hill ? sky : ground;
      if (y < hill && dx * dx + dy * dy < 26 * 26) p = 0xFFFFE27Au;
      // A little shading towards the bottom.
      const int fade = y * 40 / h;
      std::uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>((p >> shift) & 255) - fade;
        out |= static_cast<std::uint32_t>(c < 0 ? 0 : c) << shift;
      }
      pixels[static_cast<size_t>(y) * w + x] = out;
    }
  return SaveDemoPng(path, w, h, pixels);
}

// The demo's photos: a folder in the run's scratch, filled once.
UnicodeString DemoPhotoFolder() {
  const UnicodeString folder = UTF8ToString(DemoScratch("lumivo-dialogs-demo/Holiday photos").string());
  struct TScene {
    const char16_t* Name;
    std::uint32_t Sky, Ground;
    double Sun;
  };
  static const TScene kScenes[] = {
      {u"Beach at dawn.png", 0xFFF3B27Au, 0xFFE4CF9Au, 0.2},   {u"Harbour.png", 0xFF7FB6E8u, 0xFF2D5F8Au, 0.7},
      {u"Forest walk.png", 0xFFA9D8F0u, 0xFF3E7D3Au, 0.5},     {u"Sunset.png", 0xFFE8704Au, 0xFF4A3050u, 0.45},
      {u"Summer field.png", 0xFF8CC8F5u, 0xFFC9B43Cu, 0.8},    {u"Night sky.png", 0xFF1A2550u, 0xFF101820u, 0.3},
      {u"Cliffs.png", 0xFF9CC3E0u, 0xFF8A7A66u, 0.6},          {u"Market.png", 0xFFB8D8F0u, 0xFFB0643Cu, 0.35},
  };
  WideForceDirectories(folder + u"/Day trips");
  WideForceDirectories(folder + u"/Family");
  for (const TScene& s : kScenes) {
    const UnicodeString path = folder + u"/" + s.Name;
    if (!WideFileExists(path)) WriteLandscape(path, s.Sky, s.Ground, s.Sun);
  }
  return folder;
}

void Build(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoTitle(host, u"lblImportDialog");
  TKXLabel* chosen = AddDemoLabel(host, u"lblDemoChosen", 0, 64, kWidth, 20);
  auto* button = new TKXButton(owner);
  button->SetName(u"btnDemoAddPhotos");
  button->SetParent(host);
  button->SetBounds(0, 28, 160, 28);
  button->OnClick = [host, chosen](TObject*) {
    TFileList files;
    auto* form = dynamic_cast<TWinControl*>(host->Owner());
    if (ShowPhotoImportDialog(form ? form->Handle() : nullptr, true, DemoPhotoFolder(), files))
      chosen->SetCaption(Format(GetLangString(u"Demo_PhotosChosen"), {static_cast<int>(files.size())}));
  };
}

// The dialog beside the page, as the button opens it, thumbnails built.
void Shown(TWinControl* host) {
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  if (!page) return;
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Open;
  request.Title = GetLangString(u"VF_PhotoImportTitle");
  request.Filter = GetImportFilter(TImportKind::Photo);
  request.Folder = DemoPhotoFolder();
  request.Options = {ofAllowMultiSelect, ofHideReadOnly};
  TKXFileDialogForm* dialog = CreateSkinned<TKXFileDialogForm>(page);
  dialog->SetPopupMode(pmExplicit);
  dialog->SetPopupParent(page);
  if (dialog->HandleAllocated()) dialog->RecreateWnd();
  dialog->Setup(request);
  dialog->SetPosition(poDesigned);
  const TPoint at = page->ClientToScreen(TPoint(40, 70));
  dialog->SetBounds(at.X, at.Y, dialog->Width(), dialog->Height());
  dialog->Show();
  // Two photos chosen with Ctrl, as a user would.
  for (int i = 0; i < dialog->pvFiles->Items()->Count(); ++i) {
    TListItem* item = dialog->pvFiles->Items()->Item(i);
    if (item->Caption() == u"Harbour.png" || item->Caption() == u"Sunset.png") item->SetSelected(true);
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (bool done = false; !done && std::chrono::steady_clock::now() < limit;) {
    Application->ProcessMessages();
    CheckSynchronize(2);
    done = true;
    for (int i = 0; i < dialog->pvFiles->Items()->Count(); ++i) {
      TKXPhotoItem* item = dialog->pvFiles->Items()->GetItem(i);
      done = done && (item->ThumbDone || item->ThumbFailed);
    }
  }
}

// The demo shows the program's own dialog window, as the program does.
const bool kRegistered = (RegisterFileDialogWindow(),
                          RegisterDemoSection({"dialogs", 10, kWidth, kHeight, &Build, &Shown}));

}  // namespace
