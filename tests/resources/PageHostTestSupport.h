#pragma once
// The page host's test fixture: a new project of either mode with the page
// under the timeline (the resource panel on the left, the player with Play
// and Stop to its right), the host attached to the real project model,
// timeline view and panel, with a recording player object behind the video
// view; makers of clips and style segments, readers of the track, and the
// mouse drags from the panel's views onto the timeline.
#include "resources/TimelinePageHost.h"

#include <map>

#include "controls/KXButton.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "model/players/PlayerTestSupport.h"
#include "resources/ClipArtResView.h"
#include "resources/EffectResView.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResourceMgrFrame.h"
#include "resources/StyleResView.h"
#include "resources/TransMotionLists.h"
#include "resources/TransitionResView.h"
#include "companions/include/AVElement_TLB.h"
#include "core/ComMgr.h"
#include "core/TransPlugins.h"
#include "core/WideFileUtils.h"
#include "skin/GDIPOBJ.h"
#include "core/MultiLang.h"
#include "platform/display/Display.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/ProjectFrontHooks.h"
#include "model/TimelineServiceTestSupport.h"

#include "ResViewTestSupport.h"
#include "TimelineDragSupport.h"

namespace pagehosttest {

using projecttest::N;
using tlstest::kSec;

inline constexpr int kPageTop = 320;

class PageHostTest : public tlstest::TimelineServiceTest {
protected:
  void SetUp() override {
    TimelineServiceTest::SetUp();
    ASSERT_TRUE(InitTransPlugins(0));
    RegisterResourceViews();
    SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) { usage.push_back(N(event)); });
  }
  void TearDown() override {
    EndPage();
    SetShowClipArtEditorProc(nullptr);
    SetReportUsageProc(nullptr);
    ReleaseTransPlugins();
    TimelineServiceTest::TearDown();
  }
  // The page's controls go first: the host hears of it and leaves them alone.
  void EndPage() {
    if (page) {
      delete page;
      made.erase(std::remove(made.begin(), made.end(), page), made.end());
      page = nullptr;
      Pump();
    }
    host.reset();
  }
  // A new project of the mode with the page under the timeline: the panel
  // on the left, the player with Play and Stop to its right.
  void Page(Integer projectMode) {
    EndPage();
    StartProject(projectMode);
    page = MakeForm(0, kPageTop, 760, 460);
    auto* area = new TKXPanel(page);
    area->SetParent(page);
    area->SetBounds(0, 0, 460, 440);
    panel = CreateResourceMgrFrame(area, projectMode);
    panel->Mode = projectMode;
    video = new TVideoPlayer(page);
    video->SetParent(page);
    video->SetBounds(480, 0, 256, 144);
    video->CreatePlayer(0);
    play = new TKXSkinButton(page);
    play->SetParent(page);
    play->SetBounds(480, 150, 32, 32);
    stop = new TKXSkinButton(page);
    stop->SetParent(page);
    stop->SetBounds(520, 150, 32, 32);
    host = std::make_unique<TTimelinePageHost>(nullptr, ctrl, video, service.get());
    host->Attach();
    host->SetPlayButtons(play, stop);
    host->SetResourcePanel(panel);
    service->SetPlayer(video);
    panel->ApplyProjectMode(projectMode);
    page->Show();
    Pump();
  }
  playertest::TFakePlayer& Player() { return players.Last(); }
  TTranslationResViewFrame* Transitions() {
    return dynamic_cast<TTranslationResViewFrame*>(panel->View(TResourceType::Transition));
  }
  TStyleResViewFrame* Styles() { return dynamic_cast<TStyleResViewFrame*>(panel->View(TResourceType::Style)); }

  // `count` photos of 4 s on the main track (advanced), shown.
  void Clips(Integer count) {
    for (Integer i = 0; i < count; ++i) Place(MainTrack().Get(), NewPhoto().Get(), i * 4.0, 4.0);
    MainTrack()->Update();
    service->ReloadMainRow();
    service->RebuildTimelineRows();
    Pump();
  }
  // Styles of the slot counts holding the photo counts (standard), shown.
  void Segments(std::initializer_list<std::pair<Integer, Integer>> slotsAndPhotos) {
    for (const auto& [slots, photos] : slotsAndPhotos) {
      TComPtr<IFlashSprite> style = NewStyle(slots);
      for (Integer p = 0; p < photos; ++p) ASSERT_EQ(style->AddPhoto(NewPhoto().Get()), S_OK);
      MainTrack()->Add(style.As<ITimelineObj>().Get());
    }
    MainTrack()->Update();
    service->ReloadMainRow();
    service->RebuildTimelineRows();
    Pump();
  }
  // Per segment its photo count, and every photo in track order.
  std::vector<Integer> PhotoCounts() {
    std::vector<Integer> out;
    for (Integer i = 0; i < tlstest::Count(MainTrack().Get()); ++i) {
      Integer n = 0;
      tlstest::Element(MainTrack().Get(), i).As<IFlashSprite>()->GetPhotoCount(&n);
      out.push_back(n);
    }
    return out;
  }
  std::vector<ITimelineObj*> Photos() {
    std::vector<ITimelineObj*> out;
    for (Integer i = 0; i < tlstest::Count(MainTrack().Get()); ++i) {
      const TComPtr<IFlashSprite> style = tlstest::Element(MainTrack().Get(), i).As<IFlashSprite>();
      Integer n = 0;
      style->GetPhotoCount(&n);
      for (Integer p = 0; p < n; ++p) {
        TComPtr<ITimelineObj> photo;
        style->GetPhoto(p, photo.Put());
        out.push_back(photo.Get());
      }
    }
    return out;
  }

  // The screen point of the first place on the timeline whose hot item is
  // of the kind (and, for index >= 0, at that index of its list).
  TPoint OnTimeline(TTimelineItemKind kind, Integer index = -1) { return dragtest::OnTimeline(ctrl, kind, index); }
  TPoint OnItem(TKXPhotoView* view, int index) { return dragtest::OnItem(view, index); }
  void DragTo(TPoint from, TPoint to) { dragtest::DragTo(clock, from, to); }
  // A transition view listing "t0", "t1", ... (pictures of the fade).
  void ListTransitions(int count) { dragtest::ListTransitions(Transitions(), count); }
  // A style view listing one style of each slot count.
  void ListStyles(std::initializer_list<Integer> slotCounts) {
    TStyleResViewFrame* view = Styles();
    view->pvStyle->Items()->ClearPhotos();
    for (Integer slots : slotCounts) resviewtest::AddStyleItem(view->List(), slots, StyleFile(slots));
    Pump();
  }

  playertest::FakePlayerFactory players;
  std::unique_ptr<TTimelinePageHost> host;
  TForm* page = nullptr;
  TResourceMgrFrame* panel = nullptr;
  TVideoPlayer* video = nullptr;
  TKXSkinButton* play = nullptr;
  TKXSkinButton* stop = nullptr;
  std::vector<std::string> usage;
};

inline ITimelineObj* Entry(TStringList& list, int i) { return static_cast<TStyleObjectInfo*>(list.Objects(i))->Photo.Get(); }
inline std::string FileOf(ITimelineObj* photo) {
  WideString file;
  if (const TComPtr<IAVMedia> media = TComPtr<ITimelineObj>(photo).As<IAVMedia>()) media->GetFileName(&file);
  return N(file);
}

}  // namespace pagehosttest
