// The clip editor dialog pages: a sample advanced project whose track holds
// a meadow photo cropped to 4:3 with the Wood filter, a gradient blank slide,
// the program's menu background movie and two more photos; buttons open the
// dialog on the photo, the video or the photo's caption. For the screenshot
// the dialog shows beside the page: on the photo (--page clipeditordialog),
// on the video (clipeditordialogvideo) or on the photo's caption with a text
// (clipeditordialogcaption).
#include <filesystem>

#include "controls/KXButton.h"
#include "controls/KXMemo.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/PlayView.h"
#include "controls/KXSkinButton.h"
#include "controls/ShockwaveEx.h"
#include "editors/ClipEditorDialog.h"
#include "editors/Editors.h"
#include "editors/PictureEditorFrame.h"
#include "editors/SubtitleEditor.h"
#include "editors/VideoClipEditor.h"
#include "demo/DemoSections.h"
#include "companions/include/EditService_TLB.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"
#include "model/NVTimelineServiceInternal.h"

namespace {

constexpr int kWidth = 440, kHeight = 70;
constexpr Integer kPhoto = 0, kVideo = 2;

bool Fill(TNVProjDoc& doc, const std::filesystem::path& folder) {
  if (TempFolder.empty()) TempFolder = ProjectWorkFolder + u"Temp/";
  WideForceDirectories(TempFolder);
  TComPtr<ITimeline> slideshow;
  if (!doc.AddSlideshow(slideshow)) return false;
  const TComPtr<ITimelineTrack> main = doc.GetMainTrack(0, 0);
  AddDemoMeadowPhotos(main.Get(), folder, 1);
  if (!AddDemoGradientSlide(main.Get(), TempFolder + u"demo-clipeditor-blank.jpg")) return false;
  TComPtr<IVideo> video;
  if (!CreateVideoMedia(video, ComMgrProgramFolder() + u"MenuRes/BackGround/Aspect169/Dynamic Waves.avi"))
    return false;
  main->Add(video.As<ITimelineObj>().Get());
  std::filesystem::create_directories(folder / "more");
  AddDemoMeadowPhotos(main.Get(), folder / "more", 2);
  doc.RelayoutMainTrack(0);
  // The photo's stored edits: a 4:3 crop of its middle and the Wood filter.
  TComPtr<ITimelineObj> element;
  main->GetItem(kPhoto, element.Put());
  if (const TComPtr<IPhoto> photo = element.As<IPhoto>()) {
    Integer w = 0, h = 0;
    photo->GetWidth(&w);
    photo->GetHeight(&h);
    photo->SetCropType(2);
    photo->SetCropRect(float(w) / 8, float(h) / 8, float(w) / 8 + float(h) * 0.75f * 4 / 3, float(h) * 7 / 8, w, h);
  }
  if (const TComPtr<IVideoFilters> filters = element.As<IVideoFilters>()) {
    filters->SetParams(7, 50, 50, 50);
    filters->Enable(7, WordTrue);
  }
  for (Integer i = 0; i < nvtls::CountOf(main.Get()); ++i) {
    TComPtr<ITimelineObj> clip;
    main->GetItem(i, clip.Put());
    SaveObjectThumbnail(clip.Get());
  }
  return true;
}

TNVProjDoc* Sample() { return DemoSampleProject("lumivo-demo-clipeditordialog", pmAdvanced, Fill); }

TTimeLineParams Params(TNVProjDoc* doc, Integer index) {
  TTimeLineParams params;
  params.ItemIndex = index;
  params.AspectMode = 2;
  params.ProjDoc = doc;
  if (const TComPtr<IMainTrack> main = doc->GetMainTrack(0, 0).As<IMainTrack>()) main->GetMediaList(params.Track.Put());
  return params;
}

void AddButton(TWinControl* host, const UnicodeString& name, int x, Integer index, bool caption) {
  auto* button = new TKXButton(host->Owner());
  button->SetName(name);
  button->SetParent(host);
  button->SetBounds(x, 34, 136, 28);
  button->OnClick = [index, caption](TObject*) {
    if (TNVProjDoc* doc = Sample()) {
      TTimeLineParams params = Params(doc, index);
      ShowClipEditorDialog(params, true, caption);
    }
  };
}

void Build(TWinControl* host) {
  // The caption movie, and the dialog behind the pages' entry point, as at start-up.
  RegisterEditors();
  AddDemoTitle(host, u"lblDemoClipEditorDialog");
  AddButton(host, u"btnDemoClipEditorPhoto", 8, kPhoto, false);
  AddButton(host, u"btnDemoClipEditorVideo", 152, kVideo, false);
  AddButton(host, u"btnDemoClipEditorCaption", 296, kPhoto, true);
}

// The dialog beside the page (not modal), left as the user would see it.
TTimeLineParams shownParams;

TVideoTrackClipEditorForm* ShowDialog(TWinControl* host, Integer index, bool caption) {
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  TNVProjDoc* doc = Sample();
  if (!page || !doc) return nullptr;
  shownParams = Params(doc, index);
  auto* dialog = CreateSkinned<TVideoTrackClipEditorForm>(page);
  dialog->Init(shownParams, true, caption);
  PlaceDemoDialog(page, dialog, 0, page->ClientHeight() + 40);
  dialog->Show();
  WaitForDemoThumbs(dialog->pvThumbnail);
  return dialog;
}

void ShownPhoto(TWinControl* host) {
  if (TVideoTrackClipEditorForm* dialog = ShowDialog(host, kPhoto, false))
    if (dialog->PhotoFrame()) WaitForDemoThumbs(dialog->PhotoFrame()->pvFilter);
  Application->ProcessMessages();
}

void ShownVideo(TWinControl* host) {
  if (TVideoTrackClipEditorForm* dialog = ShowDialog(host, kVideo, false)) {
    if (TVideoClipEditorFrame* frame = dialog->VideoFrame()) {
      const unsigned before = DemoFrameCount(frame->Player);
      frame->btnPauseClick(frame->btnPause);
      frame->StopPreview();
      WaitForDemoFrame(frame->Player, before);
    }
  }
  Application->ProcessMessages();
}

// The caption typed, half-way into its entrance over the photo.
void ShownCaption(TWinControl* host) {
  if (TVideoTrackClipEditorForm* dialog = ShowDialog(host, kPhoto, true))
    if (TSubtitleEditorFrame* frame = dialog->CaptionFrame()) {
      Application->ProcessMessages();
      WaitForDemoThumbs(frame->pvEffect);
      frame->mmSubtitle->SetText(u"A summer meadow");
      Application->ProcessMessages();
      frame->btnPlayClick(nullptr);
      if (TFlashMovie* movie = frame->swfSubtitle->LoadedMovie()) {
        frame->swfSubtitle->Stop();
        movie->SetTime(0.6);
        frame->swfSubtitle->Invalidate();
      }
    }
  Application->ProcessMessages();
}

const bool kRegistered =
    RegisterDemoSection({"clipeditordialog", 10, kWidth, kHeight, &Build, &ShownPhoto}) &&
    RegisterDemoSection({"clipeditordialogvideo", 10, kWidth, kHeight, &Build, &ShownVideo}) &&
    RegisterDemoSection({"clipeditordialogcaption", 10, kWidth, kHeight, &Build, &ShownCaption});

}  // namespace
