// The menu tabs page: the Edit DVD Menu dialog's tabs, once on the
// Background tab (a menu page whose background is a slideshow's first half)
// and once on the Background Music tab (the program's default music,
// trimmed), over a sample project of two slideshows. Each dialog's tab
// control is shown in the page; the dialogs themselves stay hidden.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "controls/KXPageControl.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/MenuBackgroundTab.h"
#include "model/players/PlayView.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/NVProject.h"

namespace {

constexpr int kWidth = 560, kHeight = 24 + 372;

// A photo of a coloured sky over a hill.
bool DrawPhoto(const std::filesystem::path& path, int index) {
  constexpr int w = 160, h = 120;
  static const std::uint32_t skies[] = {0x6FA8DC, 0xF2B880, 0x8FC3EA};
  std::vector<std::uint32_t> pixels(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int hill = 78 + int(12 * std::sin((x + index * 31) / 19.0));
      pixels[size_t(y) * w + x] = 0xFF000000u | (y < hill ? skies[index % 3] : 0x4E8A3C);
    }
  return SaveDemoPng(UTF8ToString(path.string()), w, h, pixels);
}

struct TSample {
  std::unique_ptr<TNVProjDoc> Doc;
  TDVDMenuPagePropertyList Pages;
};

TSample* Sample() {
  static std::unique_ptr<TSample> sample;
  static bool tried = false;
  if (tried) return sample.get();
  tried = true;
  try {
    std::filesystem::path folder;
    auto doc = NewDemoProject("lumivo-demo-menutabs", pmAdvanced, folder);
    if (!doc) return nullptr;
    if (TempFolder.empty()) TempFolder = ProjectWorkFolder + u"Temp/";
    WideForceDirectories(TempFolder);
    for (int show = 0; show < 2; ++show) {
      TComPtr<ITimeline> slideshow;
      if (!doc->AddSlideshow(slideshow)) return nullptr;
      const TComPtr<ITimelineTrack> main = doc->GetMainTrack(show, 0);
      for (int i = 0; i < 3; ++i) {
        const std::filesystem::path path = folder / ("photo" + std::to_string(show * 3 + i) + ".png");
        TComPtr<IPhoto> element;
        if (DrawPhoto(path, show + i) && CreatePhotoMedia(element, UTF8ToString(path.string())))
          main->Add(element.As<ITimelineObj>().Get());
      }
      doc->RelayoutMainTrack(show);
    }
    auto made = std::make_unique<TSample>();
    auto page = std::make_unique<TDVDMenuPageProperty>();
    page->Background = doc->GetSlideshow(0).As<ITimelineObj>();
    page->BackgroundEnd = doc->GetSlideshowDuration(0) / 2;
    // The program's default music, its first half.
    TComPtr<IAudio> music;
    if (CreateAudioMedia(music, ComMgrProgramFolder() + u"Resource/Default.mp3")) {
      TMediaTime length = 0;
      const TComPtr<IAVMedia> media = music.As<IAVMedia>();
      media->GetSourceLength(&length);
      media->SetTrimOut(length / 2);
      page->Music = music.As<ITimelineObj>();
    }
    made->Pages.Add(std::move(page));
    made->Doc = std::move(doc);
    sample = std::move(made);
  } catch (const Exception&) {
    sample.reset();
  }
  return sample.get();
}

// The dialog's tab control in host, on tab.
void BuildDialog(TWinControl* host, TEditMenuTab tab, const char16_t* title, const char16_t* name) {
  TSample* sample = Sample();
  if (!sample) return;
  AddDemoTitle(host, title);
  static TEditDVDMenuContext context;
  context.Document = sample->Doc.get();
  context.PageProperties = &sample->Pages;
  context.PageIndex = 0;
  auto* dialog = CreateSkinned<TEditDVDMenuForm>(host->Owner());
  dialog->SetName(name);
  dialog->SetContext(context, tab, false);
  dialog->pcEditMenu->SetParent(host);
  dialog->pcEditMenu->SetBounds(8, 24, dialog->pcEditMenu->Width(), dialog->pcEditMenu->Height());
  dialog->ShowCurrentTab();
}

void BuildBackground(TWinControl* host) {
  BuildDialog(host, TEditMenuTab::Background, u"lblDemoMenuBackgroundTab", u"frmDemoMenuBackgroundTab");
}
void BuildMusic(TWinControl* host) {
  BuildDialog(host, TEditMenuTab::BackMusic, u"lblDemoMenuMusicTab", u"frmDemoMenuMusicTab");
}

// For the picture: the background player shows the range's first frame.
void Shown(TWinControl* host) {
  for (int i = 0; i < host->ControlCount(); ++i)
    if (auto* tabs = dynamic_cast<TKXPageControl*>(host->Controls(i)))
      if (TKXTabSheet* sheet = tabs->ActivePage(); sheet && sheet->ControlCount() > 0)
        if (auto* tab = dynamic_cast<TBackGroundSettingForm*>(sheet->Controls(0))) WaitForDemoFrame(tab->Player);
}

const bool kRegistered = RegisterDemoSection({"menutabs", 10, kWidth, kHeight, &BuildBackground, &Shown}) &&
                         RegisterDemoSection({"menutabs", 20, kWidth, kHeight, &BuildMusic, nullptr});

}  // namespace
