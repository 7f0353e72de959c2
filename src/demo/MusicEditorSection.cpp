// The music editor page: the editor's controls over a sample slideshow's
// music track of two songs, the first trimmed with fades, its waveform
// decoded (into the sample's own cache folder) before the picture is taken.
// The dialog itself stays hidden; its controls are shown in the page.
#include <filesystem>

#include "model/players/PlayView.h"
#include "editors/AudioClipEditor.h"
#include "editors/AudioWaveBar.h"
#include "resources/MusicClips.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "mediatime/Waveform.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

constexpr int kWidth = 475 + 16, kHeight = 24 + 305;

struct TSample {
  std::unique_ptr<TNVProjDoc> Doc;
  TComPtr<ITimelineTrack> Music;
};

TSample* Sample() {
  static std::unique_ptr<TSample> sample;
  static bool tried = false;
  if (tried) return sample.get();
  tried = true;
  std::filesystem::path folder;
  auto doc = NewDemoProject("lumivo-demo-musiceditor", pmAdvanced, folder);
  if (!doc) return nullptr;
  SetPeakCacheFolder(UTF8ToString((folder / "peaks").string()));
  TComPtr<ITimeline> slideshow;
  if (!doc->AddSlideshow(slideshow)) return nullptr;
  auto made = std::make_unique<TSample>();
  made->Music = doc->GetAudioTrack(0, 0);
  // The program's default music twice: the first trimmed, faded in and out.
  TMediaTime start = 0;
  for (int i = 0; i < 2; ++i) {
    TComPtr<IAudio> song;
    if (!made->Music || !CreateAudioMedia(song, ComMgrProgramFolder() + u"Resource/Default.mp3")) return nullptr;
    TMediaTime length = 0;
    song.As<IAVMedia>()->GetSourceLength(&length);
    if (i == 0) {
      SetMediaTrim(song.As<IAVMedia>().Get(), length / 8, length * 3 / 4);
      song->SetFadeIn(WordTrue);
      song->SetFadeOut(WordTrue);
      song->SetFadeInLength(length / 10);
      song->SetFadeOutLength(length / 10);
      length = length * 3 / 4 - length / 8;
    }
    song.As<ITimelineObj>()->SetTimes(start, start + length);
    made->Music->Add(song.As<ITimelineObj>().Get());
    start += length;
  }
  made->Doc = std::move(doc);
  sample = std::move(made);
  return sample.get();
}

TAudioClipEditorForm* editor = nullptr;

void Build(TWinControl* host) {
  TSample* sample = Sample();
  if (!sample) return;
  AddDemoTitle(host, u"lblDemoMusicEditor");
  editor = CreateSkinned<TAudioClipEditorForm>(host->Owner());
  editor->SetName(u"frmDemoMusicEditor");
  editor->Init(nullptr, sample->Music.Get(), 0);
  // The dialog's controls, in the page below the title.
  while (editor->ControlCount() > 0) {
    TControl* control = editor->Controls(0);
    control->SetParent(host);
    control->SetBounds(control->Left() + 8, control->Top() + 24, control->Width(), control->Height());
  }
  editor->SkinFormShow(nullptr);
}

// For the picture: the waveform is in.
void Shown(TWinControl*) {
  while (editor && editor->WaveformLoading()) {
    Application->ProcessMessages();
    CheckSynchronize(20);
  }
  Application->ProcessMessages();
}

const bool kRegistered = RegisterDemoSection({"musiceditor", 10, kWidth, kHeight, &Build, &Shown});

}  // namespace
