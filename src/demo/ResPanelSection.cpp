// The resource panel page: the panel beside a player and over a timeline,
// as the personalize page lays them out, on a sample project of drawn
// photos and music in a scratch folder (the user's folders stay untouched).
// The page host plays the panel's previews in the player and takes its
// drags onto the timeline: drag a transition between two clips, an effect
// onto the timeline (the storyboard turns into the timeline for it), a
// style onto a segment. The two buttons start a new standard project
// (styles) or advanced project (transitions and motions); Play and Stop
// play the slideshow or a preview.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/players/PlayView.h"
#include "resources/MotionLibrary.h"
#include "resources/ResourceHooks.h"
#include "resources/ResourceMgrFrame.h"
#include "resources/TimelinePageHost.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "platform/rtl/SysUtils.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1000, kHeight = 700;
constexpr int kPanelWidth = 460, kPanelHeight = 400;
constexpr int kPlayerLeft = kPanelWidth + 20, kPlayerWidth = 400, kPlayerHeight = 225;
constexpr int kTimelineTop = 24 + kPanelHeight + 12;
constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;

struct TResPanelDemo {
  std::unique_ptr<TNVProjDoc> doc;
  std::unique_ptr<TNVTimelineService> service;
  TTimelinePageHost* host = nullptr;  // owned by the page's form
  TNVTimelineCtrl* view = nullptr;
  TVideoPlayer* player = nullptr;
  TResourceMgrFrame* panel = nullptr;
  fs::path folder;
  int made = 0;
};

TResPanelDemo& Demo() {
  static TResPanelDemo demo;
  return demo;
}

UnicodeString ScratchFile(const std::string& name) { return UTF8ToString((Demo().folder / name).string()); }

TComPtr<IPhoto> MeadowPhoto() {
  const int index = Demo().made++;
  const UnicodeString path = ScratchFile("meadow" + std::to_string(index) + ".png");
  TComPtr<IPhoto> photo;
  // Eight skies from morning to dusk, then again.
  if (!DrawDemoMeadow(path, index % 8) || !CreatePhotoMedia(photo, path)) return nullptr;
  return photo;
}

// Standard: three shipped styles full of photos. Advanced: five photos of
// four seconds. Both with a song under them.
std::unique_ptr<TNVProjDoc> SampleProject(Integer mode) {
  TResPanelDemo& demo = Demo();
  std::unique_ptr<TNVProjDoc> doc = NewDemoProject("lumivo-demo-respanel", mode, demo.folder);
  TComPtr<ITimeline> show;
  if (!doc || !doc->AddSlideshow(show)) return nullptr;
  const TComPtr<ITimelineTrack> main = doc->GetCurrentMainTrack();
  const UnicodeString resources = ComMgrProgramFolder() + u"Resource/";
  if (mode == pmStandard) {
    for (const char16_t* name : {u"Duo", u"Contact", u"Headline"}) {
      TComPtr<IFlashSprite> style;
      if (!CreateFlashSprite(style) || FAILED(style->Load(resources + u"StyleRes/" + name + u".swf"))) continue;
      Integer slots = 0;
      style->GetSlotCount(&slots);
      for (Integer i = 0; i < slots; ++i)
        if (const TComPtr<IPhoto> photo = MeadowPhoto()) style->AddPhoto(photo.As<ITimelineObj>().Get());
      main->Add(style.As<ITimelineObj>().Get());
    }
  } else {
    for (int i = 0; i < 5; ++i)
      if (const TComPtr<IPhoto> photo = MeadowPhoto()) {
        photo.As<ITimelineObj>()->SetTimes(0, 4 * kSecond);
        main->Add(photo.As<ITimelineObj>().Get());
      }
  }
  main->Update();
  TMediaTime duration = 0;
  show->GetDuration(&duration);
  TComPtr<IAudio> song;
  if (CreateAudioMedia(song, resources + u"Music/Sunny Day.mp3")) {
    const TComPtr<ITimelineObj> clip = song.As<ITimelineObj>();
    TMediaTime start = 0, stop = 0;
    clip->GetTimes(&start, &stop);
    clip->SetTimes(0, std::min(stop - start, duration));
    doc->GetAudioTrack(doc->GetCurrentSlideshowIndex(), 0)->Add(clip.Get());
  }
  return doc;
}

// A new sample of the mode in the timeline view; the panel follows the mode.
void NewSample(Integer mode) {
  TResPanelDemo& demo = Demo();
  if (!demo.service) return;
  demo.host->StopPlayback();
  UserMode = mode;
  std::unique_ptr<TNVProjDoc> doc = SampleProject(mode);
  if (!doc) return;
  demo.doc = std::move(doc);
  demo.service->SetDocument(demo.doc.get());
  const Integer viewMode = mode == pmAdvanced ? 3 : 1;
  demo.view->TimeLineMgr()->SetViewMode(viewMode);
  demo.view->SetSkinName(TimelineSkinForViewMode(viewMode));
  demo.service->ReloadMainRow();
  demo.service->RebuildTimelineRows();
  demo.view->TimeLineMgr()->SetCursorTime(6 * kSecond);
  demo.player->LoadSource(demo.doc->GetCurrentSlideshow().As<ITimelineObj>().Get());
  demo.service->SeekPlayerToTime(demo.view->TimeLineMgr()->GetCursorTime());
  demo.panel->Mode = mode;
  demo.panel->ApplyProjectMode(mode);
}

TKXButton* AddButton(TWinControl* host, const UnicodeString& name, int x, int y, TNotifyEvent onClick) {
  auto* button = new TKXButton(host->Owner());
  button->SetName(name);
  button->SetParent(host);
  button->SetBounds(x, y, 160, 26);
  button->OnClick = std::move(onClick);
  return button;
}

TKXSkinButton* AddSkinButton(TWinControl* host, const UnicodeString& name, const UnicodeString& skin, int x, int y) {
  auto* button = new TKXSkinButton(host->Owner());
  button->SetName(name);
  button->SetParent(host);
  button->SetSkinName(skin);
  button->SetBounds(x, y, 32, 32);
  return button;
}

void Build(TWinControl* host) {
  TResPanelDemo& demo = Demo();
  TComponent* owner = host->Owner();
  InitComMgr();
  InitMotionMgr();
  InitTransPlugins(0);
  InstallResourceHooks();
  AddDemoTitle(host, u"lblDemoResPanel");

  auto* area = new TKXPanel(owner);
  area->SetName(u"pnlDemoResPanel");
  area->SetParent(host);
  area->SetBounds(0, 24, kPanelWidth, kPanelHeight);
  area->SetCaption(UnicodeString());
  demo.panel = CreateResourceMgrFrame(area, pmAdvanced);

  demo.player = new TVideoPlayer(owner);
  demo.player->SetName(u"vpDemoResPanel");
  demo.player->SetParent(host);
  demo.player->SetBounds(kPlayerLeft, 24, kPlayerWidth, kPlayerHeight);
  demo.player->SetAspectMode(PlayerAspect16x9);
  demo.player->CreatePlayer(0);
  TKXSkinButton* play = AddSkinButton(host, u"btnDemoResPlay", u"btnNewPlay", kPlayerLeft, 24 + kPlayerHeight + 8);
  TKXSkinButton* stop = AddSkinButton(host, u"btnDemoResStop", u"btnNewStop", kPlayerLeft + 40, 24 + kPlayerHeight + 8);
  AddButton(host, u"btnDemoResStandard", kPlayerLeft, 24 + kPlayerHeight + 56,
            [](TObject*) { NewSample(pmStandard); });
  AddButton(host, u"btnDemoResAdvanced", kPlayerLeft + 176, 24 + kPlayerHeight + 56,
            [](TObject*) { NewSample(pmAdvanced); });
  AddDemoLabel(host, u"lblDemoResHint", kPlayerLeft, 24 + kPlayerHeight + 92, kWidth - kPlayerLeft, 40);

  demo.view = new TNVTimelineCtrl(owner);
  demo.view->SetName(u"tlvDemoResPanel");
  demo.view->SetParent(host);
  demo.view->SetBounds(0, kTimelineTop, kWidth, kHeight - kTimelineTop);
  demo.view->SetSkinName(TimelineSkinForViewMode(3));
  demo.view->SetSecondSkinName(u"CommonScrollBar");
  demo.service = std::make_unique<TNVTimelineService>(demo.view->TimeLineMgr());
  demo.service->SetPlayer(demo.player);
  demo.view->OnSeek = [](TObject*, Int64 time) { Demo().service->SeekPlayerToTime(time); };

  demo.host = new TTimelinePageHost(owner, demo.view, demo.player, demo.service.get());
  demo.host->Attach();
  demo.host->SetPlayButtons(play, stop);
  demo.host->SetResourcePanel(demo.panel);
  play->OnClick = [](TObject*) { Demo().host->PlayClick(); };
  stop->OnClick = [](TObject*) { Demo().host->StopClick(); };
}

void Ready(TWinControl*) {
  TResPanelDemo& demo = Demo();
  if (!demo.view) return;
  demo.view->HandleNeeded();
  NewSample(pmAdvanced);
}

// For the picture: the player at the play-head's frame.
void Shown(TWinControl*) {
  TResPanelDemo& demo = Demo();
  if (!demo.player) return;
  WaitForDemoFrame(demo.player);
  const unsigned shown = DemoFrameCount(demo.player);
  demo.service->SeekPlayerToTime(demo.view->TimeLineMgr()->GetCursorTime());
  WaitForDemoFrame(demo.player, shown);
}

const bool kRegistered = RegisterDemoSection({"respanel", 10, kWidth, kHeight, &Build, &Shown, &Ready});

}  // namespace
