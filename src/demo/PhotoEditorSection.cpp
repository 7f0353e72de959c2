// The photo editor pages: the photo editor frame over a sample project, on
// a meadow photo cropped to 4:3 with a filter (the Filter tool shown), and
// on a blank slide with a three-colour gradient. The picture-editing
// library holds one picture and one view, so each page shows one editor.
#include <filesystem>

#include "controls/lists/KXPhotoView.h"
#include "editors/PictureEditorFrame.h"
#include "demo/DemoSections.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/NVProject.h"

namespace {

constexpr int kWidth = 805 + 16, kHeight = 24 + 446 + 8;

TNVProjDoc* Sample() {
  return DemoSampleProject("lumivo-demo-photoeditor", pmAdvanced, [](TNVProjDoc& doc, const std::filesystem::path&
                                                                                           folder) {
    if (TempFolder.empty()) TempFolder = ProjectWorkFolder + u"Temp/";
    WideForceDirectories(TempFolder);
    TComPtr<ITimeline> slideshow;
    if (!doc.AddSlideshow(slideshow)) return false;
    const TComPtr<ITimelineTrack> main = doc.GetMainTrack(0, 0);
    AddDemoMeadowPhotos(main.Get(), folder, 1);
    if (!AddDemoGradientSlide(main.Get(), TempFolder + u"demo-blank.jpg")) return false;
    doc.RelayoutMainTrack(0);
    // The photo's stored edits: a 4:3 crop of its middle and the Wood filter.
    TComPtr<ITimelineObj> element;
    main->GetItem(0, element.Put());
    if (const TComPtr<IPhoto> photo = element.As<IPhoto>()) {
      Integer w = 0, h = 0;
      photo->GetWidth(&w);
      photo->GetHeight(&h);
      photo->SetCropType(2);
      photo->SetCropRect(float(w) / 8, float(h) / 8, float(w) / 8 + float(h) * 0.75f * 4 / 3, float(h) * 7 / 8, w,
                         h);
    }
    if (const TComPtr<IVideoFilters> filters = element.As<IVideoFilters>()) {
      filters->SetParams(7, 50, 50, 50);
      filters->Enable(7, WordTrue);
    }
    return true;
  });
}

TPictureEditorFrame* BuildEditor(TWinControl* host, const char16_t* title, const char16_t* name, Integer index) {
  TNVProjDoc* doc = Sample();
  if (!doc) return nullptr;
  AddDemoTitle(host, title);
  auto* frame = CreateSkinned<TPictureEditorFrame>(host->Owner());
  frame->SetName(name);
  frame->SetAspectCode(2);
  frame->SetParent(host);
  frame->SetBounds(8, 24, frame->Width(), frame->Height());
  TTimeLineParams params;
  params.ItemIndex = index;
  params.AspectMode = 2;
  params.ProjDoc = doc;
  if (const TComPtr<IMainTrack> main = doc->GetMainTrack(0, 0).As<IMainTrack>()) main->GetMediaList(params.Track.Put());
  frame->LoadClip(params);
  return frame;
}

void BuildPhoto(TWinControl* host) {
  if (TPictureEditorFrame* frame = BuildEditor(host, u"lblDemoPhotoEditor", u"frmDemoPhotoEditor", 0))
    frame->btnFilterClick(frame);
}

void BuildBlank(TWinControl* host) { BuildEditor(host, u"lblDemoBlankEditor", u"frmDemoBlankEditor", 1); }

// For the picture: the lists' thumbnails are built first.
void Shown(TWinControl* host) {
  for (int i = 0; i < host->ControlCount(); ++i)
    if (auto* frame = dynamic_cast<TPictureEditorFrame*>(host->Controls(i)))
      WaitForDemoThumbs(frame->IsBlank() ? frame->pvGrdDirection : frame->pvFilter);
}

const bool kRegistered = RegisterDemoSection({"photoeditor", 10, kWidth, kHeight, &BuildPhoto, &Shown}) &&
                         RegisterDemoSection({"photoeditorblank", 10, kWidth, kHeight, &BuildBlank, &Shown});

}  // namespace
