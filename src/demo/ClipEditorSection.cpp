// The clip editor page: the clip editor's page for a video clip over a
// sample project whose clip is the program's own menu background movie,
// cropped to 4:3 and trimmed to its middle, the preview paused on
// the trim's first frame.
#include <filesystem>

#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "editors/VideoClipEditor.h"
#include "demo/DemoSections.h"
#include "companions/include/EditService_TLB.h"
#include "core/ComMgr.h"
#include "model/NVProject.h"

namespace {

constexpr int kWidth = 802, kHeight = 24 + 474;

TNVProjDoc* Sample() {
  return DemoSampleProject("lumivo-demo-clipeditor", pmAdvanced, [](TNVProjDoc& doc, const std::filesystem::path&) {
    TComPtr<ITimeline> slideshow;
    if (doc.GetSlideshowCount() == 0 && !doc.AddSlideshow(slideshow)) return false;
    TComPtr<IVideo> video;
    if (!CreateVideoMedia(video, ComMgrProgramFolder() + u"MenuRes/BackGround/Aspect169/Dynamic Waves.avi"))
      return false;
    Integer w = 0, h = 0;
    video->GetWidth(&w);
    video->GetHeight(&h);
    // The middle 4:3 of the picture.
    const Integer cw = h * 4 / 3;
    video->SetCropMode(2);
    video->SetCropRect((w - cw) / 2, 0, (w - cw) / 2 + cw, h);
    const TComPtr<IAVMedia> media = video.As<IAVMedia>();
    TMediaTime length = 0;
    media->GetSourceLength(&length);
    media->SetTrimOut(length * 3 / 4);
    media->SetTrimIn(length / 4);
    doc.GetCurrentMainTrack()->Add(video.As<ITimelineObj>().Get());
    doc.RelayoutMainTrack(0);
    return true;
  });
}

TVideoClipEditorFrame* frame = nullptr;

void Build(TWinControl* host) {
  AddDemoTitle(host, u"lblDemoClipEditor");
  TNVProjDoc* doc = Sample();
  if (!doc) return;
  auto* area = new TKXPanel(host->Owner());
  area->SetName(u"pnlDemoClipEditor");
  area->SetParent(host);
  area->SetBounds(0, 24, 802, 474);
  frame = CreateVideoClipEditorFrame(area, 3, doc->GetResizeMode(), 2 * MediaTimeUnitsPerSecond);
  TTimeLineParams params;
  doc->GetCurrentMainTrack().As<IMainTrack>()->GetMediaList(params.Track.Put());
  params.ItemIndex = 0;
  params.ProjDoc = doc;
  frame->EditClip(params);
}

// For the picture: paused on the trim's first frame.
void Shown(TWinControl*) {
  if (!frame) return;
  const unsigned before = DemoFrameCount(frame->Player);
  frame->btnPauseClick(frame->btnPause);
  frame->StopPreview();
  WaitForDemoFrame(frame->Player, before);
}

const bool kRegistered = RegisterDemoSection({"clipeditor", 10, kWidth, kHeight, &Build, &Shown});

}  // namespace
