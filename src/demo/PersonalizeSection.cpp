// The personalize pages: the personalize stage on a generated advanced
// project (eight drawn photos of four seconds with a song under them), in
// the storyboard (--page personalize) and in the timeline (--page
// personalizetimeline, and --page personalizemenu with a clip's popup menu
// open), each page with a sample project of its own. The render messages go to the section's own panel.
// Without the project modules the pages stay empty.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "controls/KXPanel.h"
#include "model/players/PlayView.h"
#include "resources/MotionLibrary.h"
#include "resources/ResourceHooks.h"
#include "resources/TransitionResView.h"
#include "personalize/Slideshow.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"

namespace {

constexpr int kPageWidth = 1000, kPageHeight = 660;
constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;

// Sample project `which` (0 or 1), made once; nil without the project modules.
TNVProjDoc* SampleProject(int which) {
  static std::unique_ptr<TNVProjDoc> projects[2];
  static bool tried[2] = {};
  std::unique_ptr<TNVProjDoc>& project = projects[which];
  if (tried[which]) return project.get();
  tried[which] = true;
  try {
    std::filesystem::path folder;
    auto doc = NewDemoProject("lumivo-demo-personalize-" + std::to_string(which), pmAdvanced, folder);
    if (!doc) return nullptr;
    TComPtr<ITimeline> show;
    if (doc->GetSlideshowCount() == 0 && !doc->AddSlideshow(show)) return nullptr;
    doc->SetCurrentSlideshowIndex(0);
    const TComPtr<ITimelineTrack> main = doc->GetCurrentMainTrack();
    AddDemoMeadowPhotos(main.Get(), folder, 8, 4 * kSecond);
    main->Update();
    AddDemoSong(*doc);
    project = std::move(doc);
  } catch (const Exception&) {
    project.reset();
  }
  return project.get();
}

TPersonalizeFrame* AddPage(TWinControl* host, const UnicodeString& name, int which) {
  InitComMgr();
  InitMotionMgr();
  InitTransPlugins(0);
  InstallResourceHooks();
  RegisterResourceViews();
  TNVProjDoc* project = SampleProject(which);
  if (!project) return nullptr;
  auto* area = new TKXPanel(host->Owner());
  area->SetName(name);
  area->SetParent(host);
  area->SetBounds(0, 0, host->ClientWidth(), host->ClientHeight());
  area->SetCaption(UnicodeString());
  return CreatePersonalizeFrame(area, *project);
}

TPersonalizeFrame* PageOf(TWinControl* host, const UnicodeString& name) {
  auto* area = dynamic_cast<TWinControl*>(host->Owner()->FindComponent(name));
  for (int i = 0; area && i < area->ControlCount(); ++i)
    if (auto* page = dynamic_cast<TPersonalizeFrame*>(area->Controls(i))) return page;
  return nullptr;
}

void BuildStoryboard(TWinControl* host) { AddPage(host, u"pnlDemoPersonalizeStory", 0); }
void BuildTimeline(TWinControl* host) { AddPage(host, u"pnlDemoPersonalizeTimeline", 1); }

// Entered once the form is translated; the play-head a few seconds in.
void Enter(TWinControl* host, const UnicodeString& name, bool timeline) {
  TPersonalizeFrame* page = PageOf(host, name);
  if (!page) return;
  page->FTimelineCtrl->HandleNeeded();
  page->EnterStage();
  if (timeline) page->ShowTimelineView();
  page->SetCursorPosition(6 * kSecond);
}
void ReadyStoryboard(TWinControl* host) { Enter(host, u"pnlDemoPersonalizeStory", false); }
void ReadyTimeline(TWinControl* host) { Enter(host, u"pnlDemoPersonalizeTimeline", true); }

// For the picture: the player at the play-head's frame (the first frame of
// a cold renderer may take a while on a busy machine).
void Shown(TWinControl* host, const UnicodeString& name) {
  TPersonalizeFrame* page = PageOf(host, name);
  if (!page) return;
  for (int tries = 0; tries < 4 && DemoFrameCount(page->Player) == 0; ++tries) WaitForDemoFrame(page->Player);
  const unsigned shown = DemoFrameCount(page->Player);
  page->SyncPlayerToCursor();
  WaitForDemoFrame(page->Player, shown);
}
void ShownStoryboard(TWinControl* host) { Shown(host, u"pnlDemoPersonalizeStory"); }
void ShownTimeline(TWinControl* host) { Shown(host, u"pnlDemoPersonalizeTimeline"); }

// ---- A clip's popup menu open over the timeline (--page personalizemenu)
constexpr UINT kMenuShown = WM_USER + 1, kMenuClose = WM_USER + 2;
constexpr int kMenuPasses = 25;

void BuildMenu(TWinControl* host) {
  // The menus follow the mode of the project the program has open.
  if (const TPersonalizeFrame* page = AddPage(host, u"pnlDemoPersonalizeMenu", 1))
    UserMode = page->GetProjectDoc()->GetMode();
}
void ReadyMenu(TWinControl* host) { Enter(host, u"pnlDemoPersonalizeMenu", true); }
void ShownMenu(TWinControl* host) { Shown(host, u"pnlDemoPersonalizeMenu"); }

// The third clip's menu, as a right click on it opens it: the clip
// selected and focused, the menu prepared for it beside the clip.
void PopupMenu(TWinControl* host, const std::function<void(const std::vector<HWND>&)>& snapshot) {
  TPersonalizeFrame* page = PageOf(host, u"pnlDemoPersonalizeMenu");
  TNVTimeLineMgr* mgr = page ? page->TimeLineMgr() : nullptr;
  TComPtr<INVItemList> row = mgr ? mgr->GetMainRow(0) : nullptr;
  TComPtr<INVControlItem> clip;
  if (!row || FAILED(row->GetItem(2, clip.Put())) || !clip) return;
  row->ClearSelection();
  clip->Select();
  mgr->SetFocusedItem(clip.Get());
  mgr->Invalidate();
  page->SetPopupItem(clip.Get());
  TPopupMenu* menu = page->ppmMediaSeg;
  HWND worker = nullptr;
  int passes = 0;
  worker = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == kMenuShown) {
      // The resource view's pictures come from worker threads: a few
      // passes through the menu's loop let the page take in what they made.
      if (++passes < kMenuPasses) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessage(worker, kMenuShown, 0, 0);
        return;
      }
      UpdateWindow(menu->PopupWindow());
      snapshot({menu->PopupWindow()});
      // Behind the snapshot's own message.
      PostMessage(worker, kMenuClose, 0, 0);
    } else if (m.Msg == kMenuClose) {
      menu->CloseMenu();
    }
  });
  PostMessage(worker, kMenuShown, 0, 0);
  // Over the main row, a little right of the clip's start.
  page->ShowPopupMenu(menu, page->FTimelineCtrl->ClientToScreen(TPoint(360, 70)));
  DeallocateHWnd(worker);
}

const bool kStoryboard = RegisterDemoSection(
    {"personalize", 10, kPageWidth, kPageHeight, &BuildStoryboard, &ShownStoryboard, &ReadyStoryboard});
const bool kTimeline = RegisterDemoSection(
    {"personalizetimeline", 10, kPageWidth, kPageHeight, &BuildTimeline, &ShownTimeline, &ReadyTimeline});
const bool kMenu = [] {
  TDemoSection section{"personalizemenu", 10, kPageWidth, kPageHeight, &BuildMenu, &ShownMenu, &ReadyMenu};
  section.popup = &PopupMenu;
  return RegisterDemoSection(section);
}();

}  // namespace
