// The personalize clipboard page (--page personalizeclipboard): the
// personalize stage in the timeline on a generated advanced project of four
// drawn photos with three music clips under them. The first clip was copied
// and pasted at the play-head (in front of the clip there, which moved back
// with the one after it); the last is cut and shows its cut mark.
// Without the project modules the page stays empty.
#include <filesystem>
#include <string>

#include "controls/KXPanel.h"
#include "model/players/PlayView.h"
#include "resources/MotionLibrary.h"
#include "resources/ResourceHooks.h"
#include "resources/TransitionResView.h"
#include "personalize/Slideshow.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/TransPlugins.h"
#include "platform/rtl/SysUtils.h"
#include "model/NVProject.h"

namespace {

constexpr int kPageWidth = 1000, kPageHeight = 660;
constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;
constexpr char16_t kAreaName[] = u"pnlDemoPersonalizeClipboard";

bool Fill(TNVProjDoc& doc, const std::filesystem::path& folder) {
  const TComPtr<ITimelineTrack> main = FillDemoMeadowSlideshow(doc, folder, 4, 4 * kSecond);
  if (!main) return false;
  main->Update();
  // Three clips of the shipped song, 3 s each, one after the other.
  for (int i = 0; i < 3; ++i) {
    TComPtr<IAudio> song;
    if (!CreateAudioMedia(song, ComMgrProgramFolder() + u"Resource/Music/Sunny Day.mp3")) return false;
    const TComPtr<ITimelineObj> clip = song.As<ITimelineObj>();
    clip->SetTimes(i * 3 * kSecond, (i + 1) * 3 * kSecond);
    doc.GetAudioTrack(0, 0)->Add(clip.Get());
  }
  return true;
}

TPersonalizeFrame* PageOf(TWinControl* host) {
  auto* area = dynamic_cast<TWinControl*>(host->Owner()->FindComponent(kAreaName));
  for (int i = 0; area && i < area->ControlCount(); ++i)
    if (auto* page = dynamic_cast<TPersonalizeFrame*>(area->Controls(i))) return page;
  return nullptr;
}

void Build(TWinControl* host) {
  InitComMgr();
  InitMotionMgr();
  InitTransPlugins(0);
  InstallResourceHooks();
  RegisterResourceViews();
  TNVProjDoc* project = DemoSampleProject("lumivo-demo-personalize-clipboard", pmAdvanced, &Fill);
  if (!project) return;
  auto* area = new TKXPanel(host->Owner());
  area->SetName(kAreaName);
  area->SetParent(host);
  area->SetBounds(0, 0, host->ClientWidth(), host->ClientHeight());
  area->SetCaption(UnicodeString());
  CreatePersonalizeFrame(area, *project);
}

// Entered once the form is translated: the first clip copied and pasted at
// 4 s, inside the second clip; then the last clip cut.
void Ready(TWinControl* host) {
  TPersonalizeFrame* page = PageOf(host);
  TNVTimeLineMgr* mgr = page ? page->TimeLineMgr() : nullptr;
  if (!mgr) return;
  page->FTimelineCtrl->HandleNeeded();
  page->EnterStage();
  page->ShowTimelineView();
  const TComPtr<INVItemList> music = mgr->GetAudioRow(0);
  auto take = [&](Integer index, bool cut) {
    TComPtr<INVControlItem> clip;
    if (!music || FAILED(music->GetItem(index, clip.Put())) || !clip) return;
    music->ClearSelection();
    clip->Select();
    mgr->SetFocusedItem(clip.Get());
    if (cut) page->CutSelection();
    else page->CopySelection();
  };
  take(0, false);
  page->SetCursorPosition(4 * kSecond);
  page->PasteClipboard();
  Integer count = 0;
  if (music) music->GetCount(&count);
  take(count - 1, true);
}

void Shown(TWinControl* host) {
  TPersonalizeFrame* page = PageOf(host);
  if (!page) return;
  for (int tries = 0; tries < 4 && DemoFrameCount(page->Player) == 0; ++tries) WaitForDemoFrame(page->Player);
  const unsigned shown = DemoFrameCount(page->Player);
  page->SyncPlayerToCursor();
  WaitForDemoFrame(page->Player, shown);
}

const bool kRegistered =
    RegisterDemoSection({"personalizeclipboard", 10, kPageWidth, kPageHeight, &Build, &Shown, &Ready});

}  // namespace
