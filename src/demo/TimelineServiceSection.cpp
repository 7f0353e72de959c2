// The timeline page's service section: a standard project of the real
// project model (three styles of drawn photos, music, a caption and an
// effect) edited through the timeline service, with the preview player the
// service moves. The view's gestures (lengths, trims, moves, reorders,
// drops of a selection) go to the service as the personalize page hands
// them over, and so does Delete; buttons drop an effect at the play-head,
// delete the selection, save the project and open it again (the view then
// shows the file as saved), and start a new sample. The project lives in a scratch folder; the user's
// folders stay untouched.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/players/PlayView.h"
#include "resources/MotionLibrary.h"
#include "resources/ResourceHooks.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

namespace {

namespace fs = std::filesystem;

// Runs a real project document through the timeline service and sends the view's gestures to it.
// One shared state object holds the document, service, view and player: Build makes the controls
// and wires the handlers, Ready loads the first sample, and Shown brings the player to the
// play-head. SampleProject builds a new document, and ShowDocument attaches it, or a reopened one,
// to the service, the rows and the player. Changing, Changed and Moved pick the service call from
// the item's kind and, where it matters, the gesture's type.
constexpr int kWidth = 900, kHeight = 476;
constexpr int kPlayerWidth = 256, kPlayerHeight = 144;
constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;

fs::path Scratch() { return DemoScratch("lumivo-demo-timeline-service"); }
UnicodeString ScratchFile(const std::string& name) { return UTF8ToString((Scratch() / name).string()); }

// The section's project, service, view and player.
struct TServiceDemo {
  // Declared before the service, so it is destroyed after it; the service is given only a raw
  // pointer to the document.
  std::unique_ptr<TNVProjDoc> doc;
  std::unique_ptr<TNVTimelineService> service;
  // The view, player and status label are created with the page's owner and are not freed here;
  // null means the section has not been built.
  TNVTimelineCtrl* view = nullptr;
  TVideoPlayer* player = nullptr;
  TKXLabel* status = nullptr;
  TComponent* owner = nullptr;
};

TServiceDemo& Demo() {
  static TServiceDemo demo;
  return demo;
}

// The status messages and the sample's caption come from hidden labels that Build creates; before
// that, or for an unknown name, the text is empty.
UnicodeString Text(const char16_t* name) {
  auto* label = Demo().owner ? dynamic_cast<TKXLabel*>(Demo().owner->FindComponent(name)) : nullptr;
  return label ? label->Caption() : UnicodeString();
}

void SetStatus(const char16_t* hiddenLabel) {
  if (Demo().status) Demo().status->SetCaption(Text(hiddenLabel));
}

template <class I>
TComPtr<ITimelineObj> Element(const TComPtr<I>& object) {
  return object ? object.template As<ITimelineObj>() : TComPtr<ITimelineObj>();
}

// Three shipped styles filled with drawn photos (the last with a free
// slot), a song under them, a caption and an effect.
std::unique_ptr<TNVProjDoc> SampleProject() {
  fs::create_directories(Scratch() / "Project" / "Temp");
  // Folders the program has already set are kept; only empty ones are pointed at the scratch
  // folder.
  if (ProjectWorkFolder.empty()) ProjectWorkFolder = ScratchFile("Project") + u"/";
  if (TempFolder.empty()) TempFolder = ScratchFile("Project/Temp") + u"/";
  auto doc = std::make_unique<TNVProjDoc>();
  if (!doc->NewProject(pmStandard)) return nullptr;
  TComPtr<ITimeline> show;
  if (!doc->AddSlideshow(show)) return nullptr;
  TComPtr<ITimelineTrack> main = doc->GetCurrentMainTrack();
  const UnicodeString resources = ComMgrProgramFolder() + u"Resource/";
  // Counts on across the styles, so each photo gets a file of its own: if the first style has 4
  // slots, the second begins with meadow4.png.
  int photo = 0;
  const char16_t* styles[] = {u"Duo", u"Contact", u"Headline"};
  for (int s = 0; s < 3; ++s) {
    TComPtr<IFlashSprite> style;
    if (!CreateFlashSprite(style) || FAILED(style->Load(resources + u"StyleRes/" + styles[s] + u".swf"))) continue;
    Integer slots = 0;
    style->GetSlotCount(&slots);
    // The last style gets one photo fewer than it has slots, but at least one is tried: 5 slots
    // take 4 photos, 1 slot takes 1.
    for (Integer i = 0; i < (s == 2 ? std::max<Integer>(1, slots - 1) : slots); ++i, ++photo) {
      const UnicodeString path = ScratchFile("meadow" + std::to_string(photo) + ".png");
      TComPtr<IPhoto> element;
      if (DrawDemoMeadow(path, photo) && CreatePhotoMedia(element, path)) style->AddPhoto(Element(element).Get());
    }
    main->Add(Element(style).Get());
  }
  // The track is complete and updated before the duration is read, because that duration caps the
  // song.
  main->Update();
  const Integer index = doc->GetCurrentSlideshowIndex();
  TMediaTime duration = 0;
  show->GetDuration(&duration);
  TComPtr<IAudio> song;
  if (CreateAudioMedia(song, resources + u"Music/Sunny Day.mp3")) {
    TComPtr<ITimelineObj> clip = Element(song);
    TMediaTime start = 0, stop = 0;
    clip->GetTimes(&start, &stop);
    // The shorter of the two wins: 180 seconds of music under a 40 second show is cut to 40.
    clip->SetTimes(0, std::min(stop - start, duration));
    doc->GetAudioTrack(index, 0)->Add(clip.Get());
  }
  TComPtr<ISubtitle> caption;
  if (CreateSubtitle(caption)) {
    caption->SetText(Text(u"lblDemoServiceCaption"));
    // The second value is the end, not a length: the caption runs for 4 seconds, from 1 to 5.
    Element(caption)->SetTimes(1 * kSecond, 5 * kSecond);
    doc->GetSubtitleTrack(index, 0)->Add(Element(caption).Get());
  }
  TComPtr<IFlashEffect> effect;
  if (CreateEffectObject(effect) && SUCCEEDED(effect->LoadFile(resources + u"Effects/Snow.swf"))) {
    Element(effect)->SetTimes(6 * kSecond, 10 * kSecond);
    doc->GetEffectTrack(index)->Add(Element(effect).Get());
  }
  return doc;
}

// The view shows the document; the player plays it.
void ShowDocument() {
  // Needs a document, and the service and view from Build. The order matters: the rows are rebuilt
  // once the service has the new document, and the seek comes once the player has the new source.
  TServiceDemo& demo = Demo();
  demo.service->SetDocument(demo.doc.get());
  demo.service->ReloadMainRow();
  demo.service->RebuildTimelineRows();
  if (demo.player && demo.doc->GetCurrentSlideshow()) {
    demo.player->LoadSource(demo.doc->GetCurrentSlideshow().As<ITimelineObj>().Get());
    demo.service->SeekPlayerToTime(demo.view->TimeLineMgr()->GetCursorTime());
  }
}

void NewSample() {
  TServiceDemo& demo = Demo();
  // Built completely before the current project is touched, so a failure leaves the old sample in
  // place.
  std::unique_ptr<TNVProjDoc> doc = SampleProject();
  if (!doc) return;
  demo.doc = std::move(doc);
  ShowDocument();
  demo.view->TimeLineMgr()->SetCursorTime(9 * kSecond);
  SetStatus(u"lblDemoServiceReady");
}

void DropEffect() {
  TServiceDemo& demo = Demo();
  TComPtr<IFlashEffect> effect;
  const UnicodeString file = ComMgrProgramFolder() + u"Resource/Effects/Confetti.swf";
  if (!CreateEffectObject(effect) || FAILED(effect->LoadFile(file))) return;
  TComPtr<ITimelineObj> element = Element(effect);
  // These times only give the effect its length of 3 seconds; no drop time is passed on, so
  // placing it is left to the service.
  element->SetTimes(0, 3 * kSecond);
  TNVTimeLineMgr* mgr = demo.view->TimeLineMgr();
  TComPtr<INVControlItem> row = TNVTimeLineMgr::GetControlItem(mgr->GetEffectRow(0).Get());
  if (demo.service->InsertEffectAt(element.Get(), row.Get())) SetStatus(u"lblDemoServiceDropped");
}

void SaveAndReopen() {
  TServiceDemo& demo = Demo();
  const UnicodeString path = ScratchFile("Sample/Sample.kvr");
  fs::create_directories(Scratch() / "Sample");
  // A failed save and a failed reopening share one message, and both leave the current document
  // showing.
  if (!demo.doc->SaveProject(path, false)) return SetStatus(u"lblDemoServiceNotSaved");
  auto reopened = std::make_unique<TNVProjDoc>();
  if (!reopened->OpenProject(path)) return SetStatus(u"lblDemoServiceNotSaved");
  reopened->SetCurrentSlideshowIndex(0);
  // Keeps the former document alive until the function ends, because the service still points to
  // it until ShowDocument hands over the new one.
  std::unique_ptr<TNVProjDoc> old = std::move(demo.doc);
  demo.doc = std::move(reopened);
  ShowDocument();
  SetStatus(u"lblDemoServiceReopened");
}

// The view's gestures, handed to the service as the personalize page does.
void Changing(INVControlItem* item, TEnHandlerType type, Int64 change, Int64 before) {
  TNVTimelineService& service = *Demo().service;
  if (change == 0) return;
  switch (nvtls::KindOf(item)) {
    case tikMainItem:
      // Other gestures on main items are not passed on while they last; Changed deals with a
      // reorder once it is done.
      if (type == tctLength || type == tctOverlap) service.MainItemChanging(item, type, change, before);
      break;
    case tikIntroItem:
    case tikCreditItem:
      service.IntroCreditItemChanging(item, type, change, before);
      break;
    case tikAudioClip:
    case tikAudioClipAlias:
    case tikPresetAudioClip:
      service.AudioItemChanging(item, type, change, before);
      break;
    case tikSubtitleClip:
    case tikEffectClip:
    case tikClipArtClip:
      service.OverlayItemChanging(item, type, change, before);
      break;
    default:
      break;
  }
}

void Changed(TComPtr<INVControlItem>& item, TEnHandlerType type, Int64 change, Int64 before) {
  TServiceDemo& demo = Demo();
  TNVTimelineService& service = *demo.service;
  const TTimelineItemKind kind = nvtls::KindOf(item.Get());
  if (type == tctReorder && (kind == tikMainItem || kind == tikPhotoSlot)) {
    // The item under the pointer when the gesture ends is the target of the reorder.
    TComPtr<INVControlItem> hover = demo.view->TimeLineMgr()->GetHotItem();
    service.ReorderMainItems(item, hover, type, change, before);
  } else if ((type == tctLength || type == tctOverlap) &&
             (kind == tikMainItem || kind == tikIntroItem || kind == tikCreditItem)) {
    service.MainItemChanged(item.Get(), type);
  } else if (kind >= tikAudioClip && kind <= tikPresetAudioClip) {
    // A moved song passes both tests: it is moved first, and then, with MoveLaterMusic on, the
    // gaps are closed. An edge trim reaches only the second. The range tests on kind and type rely
    // on the order of the enum values, so a value inserted between them would be caught too.
    if (type == tctMove) service.RowItemMoved(item.Get(), demo.view->TimeLineMgr()->GetHotItem().Get(), type, change, before);
    if (MoveLaterMusic && kind == tikAudioClip && type >= tctLeftEdge && type <= tctMove)
      service.CloseMusicGaps(item.Get(), type);
  }
}

void Moved(TComPtr<INVControlItem>& destination) {
  TNVTimelineService& service = *Demo().service;
  // The kind of the drop target, not of the selection, decides whether photos or whole main items
  // are moved.
  if (nvtls::KindOf(destination.Get()) == tikPhotoSlot) service.MoveSelectedPhotos(destination);
  else service.MoveSelectedMainItems(destination);
}

void DeleteSelection() {
  // A negative result leaves the status as it was; zero still counts as done.
  if (Demo().service->DeleteSelectedItems() >= 0) SetStatus(u"lblDemoServiceDeleted");
}

TKXButton* AddButton(TWinControl* host, const UnicodeString& name, int y, TNotifyEvent onClick) {
  auto* button = new TKXButton(host->Owner());
  button->SetName(name);
  button->SetParent(host);
  button->SetBounds(kPlayerWidth + 16, y, 200, 24);
  button->OnClick = std::move(onClick);
  return button;
}

void Build(TWinControl* host) {
  TServiceDemo& demo = Demo();
  demo.owner = host->Owner();
  InitComMgr();
  InitMotionMgr();
  InstallResourceHooks();
  UserMode = pmStandard;
  AddDemoTitle(host, u"lblTimelineService");
  // These labels only hold the wording that Text fetches by name, so a name changed here must
  // change at its use as well.
  for (const char16_t* name : {u"lblDemoServiceCaption", u"lblDemoServiceReady", u"lblDemoServiceDropped",
                               u"lblDemoServiceDeleted", u"lblDemoServiceReopened", u"lblDemoServiceNotSaved"})
    AddDemoLabel(host, name, 0, 0, 0, 0)->SetVisible(false);

  demo.player = new TVideoPlayer(demo.owner);
  demo.player->SetName(u"vpDemoService");
  demo.player->SetParent(host);
  demo.player->SetBounds(0, 24, kPlayerWidth, kPlayerHeight);
  demo.player->SetAspectMode(PlayerAspect16x9);
  demo.player->CreatePlayer(0);

  AddButton(host, u"btnDemoDropEffect", 24, [](TObject*) { DropEffect(); });
  AddButton(host, u"btnDemoSaveReopen", 56, [](TObject*) { SaveAndReopen(); });
  AddButton(host, u"btnDemoDeleteSelection", 88, [](TObject*) { DeleteSelection(); });
  AddButton(host, u"btnDemoNewSample", 120, [](TObject*) { NewSample(); });
  demo.status = AddDemoLabel(host, u"lblDemoServiceStatus", kPlayerWidth + 16, 152, kWidth - kPlayerWidth - 16, 18);

  demo.view = new TNVTimelineCtrl(demo.owner);
  demo.view->SetName(u"tlvDemoService");
  demo.view->SetParent(host);
  demo.view->SetBounds(0, 24 + kPlayerHeight + 12, kWidth, kHeight - 24 - kPlayerHeight - 12);
  demo.view->SetSkinName(u"TimelineBoardSkin");
  demo.view->SetSecondSkinName(u"CommonScrollBar");
  demo.view->TimeLineMgr()->SetViewMode(1);
  // The service is built on the view's manager, so the view has to exist first; the player is
  // handed over before the first seek.
  demo.service = std::make_unique<TNVTimelineService>(demo.view->TimeLineMgr());
  demo.service->SetPlayer(demo.player);
  demo.view->OnSeek = [](TObject*, Int64 time) { Demo().service->SeekPlayerToTime(time); };
  demo.view->OnChanging = [](TObject*, INVControlItem* item, TEnHandlerType type, Int64 change, Int64 before) {
    Changing(item, type, change, before);
  };
  demo.view->OnChanged = [](TObject*, TComPtr<INVControlItem>& item, TEnHandlerType type, Int64 change,
                            Int64 before) { Changed(item, type, change, before); };
  demo.view->OnMoved = [](TObject*, TComPtr<INVControlItem>& destination, TComPtr<INVItemList>&) {
    Moved(destination);
  };
  demo.view->OnKeyDown = [](TObject*, Word& key, TShiftState) {
    if (key == VK_DELETE) DeleteSelection();
  };
}

void Ready(TWinControl*) {
  TServiceDemo& demo = Demo();
  if (!demo.view) return;
  // The window handle exists before the sample fills the rows.
  demo.view->HandleNeeded();
  NewSample();
}

// For the picture: the player at the play-head's frame.
void Shown(TWinControl*) {
  TServiceDemo& demo = Demo();
  if (!demo.view || !demo.player) return;
  // The frame of the play-head, not the first one the player showed.
  WaitForDemoFrame(demo.player);
  // The count is taken before the seek, so the second wait is for a frame newer than those already
  // shown; otherwise an older frame could pass for the play-head's.
  const unsigned shown = DemoFrameCount(demo.player);
  demo.service->SeekPlayerToTime(demo.view->TimeLineMgr()->GetCursorTime());
  WaitForDemoFrame(demo.player, shown);
}

const bool kRegistered = RegisterDemoSection({"timeline", 30, kWidth, kHeight, &Build, &Shown, &Ready});

}  // namespace
