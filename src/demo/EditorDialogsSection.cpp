// The editor dialogs page (--page editordialogs): buttons that open the
// personalize page's small editor dialogs on a sample advanced project (four
// meadow photos with "Wipe Left" transitions and a song): the track volume
// pop-up, the transition dialog, the duration dialog and the style
// duration dialog. For the screenshot they are opened beside the page, the
// transition dialog playing its preview.
#include <filesystem>

#include "controls/KXButton.h"
#include "editors/AudioTrackVolumeSetting.h"
#include "editors/DurationEditor.h"
#include "editors/EditorDialogs.h"
#include "editors/StyleDurationEditor.h"
#include "editors/TranslationEditor.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/TransPlugins.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"
#include "model/NVTimelineServiceInternal.h"

namespace {

constexpr int kWidth = 560, kHeight = 80;
constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;

// Four photos of 4 s, each but the last with a 1.5 s "Wipe Left" into the
// next, and a song under them.
bool Fill(TNVProjDoc& doc, const std::filesystem::path& folder) {
  const TComPtr<ITimelineTrack> main = FillDemoMeadowSlideshow(doc, folder, 4, 4 * kSecond);
  if (!main) return false;
  TTransitionId wipe = nullptr;
  for (Integer i = 0; i < GetTransPluginCount(); ++i)
    if (GetTransPluginNameByIndex(i) == u"Wipe Left") wipe = GetTransPluginIdByIndex(i);
  for (Integer i = 0; i + 1 < nvtls::CountOf(main.Get()); ++i) {
    const TComPtr<ITransition> transition = nvtls::As<ITransition>(nvtls::ElementAt(main.Get(), i).Get());
    const TComPtr<ITransition> next = nvtls::As<ITransition>(nvtls::ElementAt(main.Get(), i + 1).Get());
    if (!transition || !next) continue;
    transition->SetTransition(WordTrue);
    if (wipe) transition->SetTransitionID(wipe);
    transition->SetName(u"Wipe Left");
    transition->SetLength(kSecond * 3 / 2);
    next->SetTransition(WordTrue);
    next->SetLeadIn(kSecond * 3 / 2);
  }
  main->Update();
  TMediaTime duration = 0;
  doc.GetCurrentSlideshow()->GetDuration(&duration);
  TComPtr<IAudio> song;
  if (CreateAudioMedia(song, ComMgrProgramFolder() + u"Resource/Music/Sunny Day.mp3")) {
    const TComPtr<ITimelineObj> clip = song.As<ITimelineObj>();
    clip->SetTimes(0, duration);
    doc.GetAudioTrack(0, 0)->Add(clip.Get());
  }
  return true;
}

TNVProjDoc* Sample() {
  InitComMgr();
  InitTransPlugins(0);
  return DemoSampleProject("lumivo-demo-editordialogs", pmAdvanced, Fill);
}

TComPtr<IAudioTrack> MusicTrack(TNVProjDoc* doc) {
  return doc ? nvtls::As<IAudioTrack>(doc->GetAudioTrack(0, 0).Get()) : nullptr;
}

TTranslationEditorForm* MakeTransitionDialog(TComponent* owner, TNVProjDoc* doc) {
  auto* dialog = TTranslationEditorForm::Create(owner, doc->GetAspectSetting());
  dialog->SetDocument(doc);
  dialog->SetTransition(1);
  return dialog;
}

TKXButton* AddButton(TWinControl* host, const UnicodeString& name, int x, const TNotifyEvent& click) {
  auto* button = new TKXButton(host->Owner());
  button->SetName(name);
  button->SetParent(host);
  button->SetBounds(x, 34, 128, 28);
  button->OnClick = click;
  return button;
}

void Build(TWinControl* host) {
  RegisterDialogEditors();
  AddDemoTitle(host, u"lblDemoEditorDialogs");
  AddButton(host, u"btnDemoVolumePopup", 8, [host](TObject*) {
    if (const TComPtr<IAudioTrack> track = MusicTrack(Sample())) {
      const TPoint at = host->ClientToScreen(TPoint(72, 30));
      ShowTrackVolumeSettingPopup(host->Owner(), at.X, at.Y, track.Get());
    }
  });
  AddButton(host, u"btnDemoTransitionDialog", 144, [](TObject*) {
    if (TNVProjDoc* doc = Sample()) {
      TTransitionEditorArgs args;
      args.AspectCode = doc->GetAspectSetting();
      args.Document = doc;
      args.ElementIndex = 1;
      ShowTransitionDialog(args);
    }
  });
  AddButton(host, u"btnDemoDurationDialog", 280, [host](TObject*) {
    if (TNVProjDoc* doc = Sample()) {
      TDurationEditorCallbacks events;
      events.ItemIndex = 1;
      ShowDurationDialog(host->Owner(), doc->GetCurrentMainTrack().Get(), events);
    }
  });
  AddButton(host, u"btnDemoStyleDurationDialog", 416, [host](TObject*) {
    TMediaTime length = 8 * kSecond;
    ShowStyleDurationDialog(host->Owner(), length, 60 * kSecond, 2 * kSecond);
  });
}

// The dialogs beside the page, the transition dialog playing; the volume
// pop-up last, kept when the page takes the activation back.
void Shown(TWinControl* host) {
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  TNVProjDoc* doc = Sample();
  if (!page || !doc) return;
  const int below = page->ClientHeight() + 40;
  TTranslationEditorForm* transition = MakeTransitionDialog(page, doc);
  PlaceDemoDialog(page, transition, 0, below);
  // Its window was made again for the new owner: the preview goes onto it.
  transition->TransPlayer->ResetPlayer();
  transition->Show();
  WaitForDemoFrame(transition->TransPlayer);
  WaitForDemoFrame(transition->TransPlayer, DemoFrameCount(transition->TransPlayer) + 18);

  auto* duration = CreateSkinned<TDurationEditorForm>(page);
  TDurationEditorCallbacks events;
  events.ItemIndex = 1;
  duration->SetEvents(events);
  duration->LoadDurations(doc->GetCurrentMainTrack().Get());
  PlaceDemoDialog(page, duration, transition->Width() + 16, below);
  duration->Show();
  TStyleDurationFormEditor* style = TStyleDurationFormEditor::CreateWithLimits(page, 8 * kSecond, 60 * kSecond,
                                                                               2 * kSecond);
  PlaceDemoDialog(page, style, transition->Width() + 16, below + duration->Height() + 16);
  style->Show();

  if (const TComPtr<IAudioTrack> track = MusicTrack(doc)) {
    track->SetVolume(140);
    const TPoint at = page->ClientToScreen(TPoint(page->ClientWidth() + 80, below - 16));
    auto* popup = CreateSkinned<TAudioTrackVolumeSettingForm>(page);
    PlaceDemoDialog(page, popup, 0, 0);
    popup->ShowForTrack(at.X, at.Y, track.Get());
    // For the picture it stays when the page takes the activation back.
    popup->OnDeactivate = nullptr;
  }
  Application->ProcessMessages();
}

const bool kRegistered = RegisterDemoSection({"editordialogs", 10, kWidth, kHeight, &Build, &Shown});

}  // namespace
