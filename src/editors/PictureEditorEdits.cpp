// The photo editor's load, replay and save of a clip's edits: the element
// keeps the picture edits start from, every edit as data and the edited
// picture the slideshow shows; loading replays the data into the
// picture-editing library, saving stores it back and writes the picture.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "editors/PictureEditView.h"
#include "editors/PictureEditorFrame.h"
#include "app/ProgramMain.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"

namespace {

// A path that holds nothing but spaces counts as none.
bool IsBlankPath(const UnicodeString& path) {
  return std::all_of(path.begin(), path.end(), [](char16_t c) { return c == u' '; });
}

// The pixel size of a picture file as it is shown (its recorded orientation
// applied); false when it cannot be read.

bool UprightPictureSize(const UnicodeString& path, Integer& width, Integer& height) {
  width = height = 0;
  if (IsBlankPath(path) || !WideFileExists(path)) return false;
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Ok || !bitmap) return false;
  std::unique_ptr<GpBitmap, decltype(&GdipDisposeImage)> owned(bitmap, &GdipDisposeImage);
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(bitmap, &w);
  GdipGetImageHeight(bitmap, &h);
  if (SwapsSides(GdipRecordedRotateFlip(bitmap))) std::swap(w, h);
  width = Integer(w);
  height = Integer(h);
  return width > 0 && height > 0;
}

// The full-size crop a save renders from: a picture of its own beside the
// target.
UnicodeString CroppedPicturePath(const UnicodeString& target) {
  return WideChangeFileExt(target, u"") + u"-crop.jpg";
}

UnicodeString MediaFileOf(ITimelineObj* element) {
  WideString path;
  if (const TComPtr<IAVMedia> media = TComPtr<ITimelineObj>(element).As<IAVMedia>()) media->GetFileName(&path);
  return path;
}

// What a save writes into a photo's element, kept to put back when the
// edited picture cannot be written.
struct TPhotoEditData {
  UnicodeString Edited;
  Integer RotateFlip = 0;
  struct TRegion {
    Integer Left, Top, Right, Bottom, Width, Height;
  };
  std::vector<TRegion> RedEyes;
  Integer Adjust[4] = {50, 50, 50, 50};
  struct TFilter {
    bool On = false;
    double Params[3] = {0, 0, 0};
  };
  std::vector<TFilter> Filters;

  void Read(IPhoto* photo, IVideoFilters* filters) {
    WideString edited;
    photo->GetEditedFile(&edited);
    Edited = edited;
    photo->GetRotateFlip(&RotateFlip);
    Integer count = 0;
    photo->GetRedEyeCount(&count);
    for (Integer i = 0; i < count; ++i) {
      TRegion r{};
      if (SUCCEEDED(photo->GetRedEyeRegion(i, &r.Left, &r.Top, &r.Right, &r.Bottom, &r.Width, &r.Height)))
        RedEyes.push_back(r);
    }
    photo->GetColorAdjust(&Adjust[0], &Adjust[1], &Adjust[2], &Adjust[3]);
    if (!filters) return;
    Integer n = 0;
    filters->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TFilter f;
      WordBool on = WordFalse;
      Integer pc = 0;
      filters->IsEnabled(i, &on);
      filters->GetParams(i, &pc, &f.Params[0], &f.Params[1], &f.Params[2]);
      f.On = on != 0;
      Filters.push_back(f);
    }
  }

  void Write(IPhoto* photo, IVideoFilters* filters) const {
    photo->SetEditedFile(Edited);
    photo->SetRotateFlip(RotateFlip);
    photo->ClearRedEyeRegion();
    for (size_t i = 0; i < RedEyes.size(); ++i) {
      const TRegion& r = RedEyes[i];
      photo->SetRedEyeRegion(Integer(i), r.Left, r.Top, r.Right, r.Bottom, r.Width, r.Height);
    }
    photo->SetColorAdjust(Adjust[0], Adjust[1], Adjust[2], Adjust[3]);
    if (!filters) return;
    for (size_t i = 0; i < Filters.size(); ++i) {
      filters->SetParams(Integer(i), Filters[i].Params[0], Filters[i].Params[1], Filters[i].Params[2]);
      filters->Enable(Integer(i), Filters[i].On ? WordTrue : WordFalse);
    }
  }
};

}  // namespace

IPhoto* TPictureEditorFrame::Photo() const {
  if (!element_) return nullptr;
  IPhoto* photo = nullptr;
  if (FAILED(element_->QueryInterface(IPhoto::InterfaceId, reinterpret_cast<void**>(&photo))) || !photo)
    return nullptr;
  photo->Release();  // the element holds it
  return photo;
}

void TPictureEditorFrame::PhotoSize(Integer& Width, Integer& Height) const {
  Width = Height = 0;
  IPhoto* photo = Photo();
  if (!photo) return;
  photo->GetWidth(&Width);
  photo->GetHeight(&Height);
  // The element answers its size as shown, its stored turn applied; the
  // library's pixels are those before that turn.
  Integer turn = 0;
  photo->GetRotateFlip(&turn);
  if (SwapsSides(turn)) std::swap(Width, Height);
}

double TPictureEditorFrame::ComputeScale() const {
  if (!hasPicture_ || pictureWidth_ <= 0 || pictureHeight_ <= 0) return 1;
  Integer w = 0, h = 0;
  PhotoSize(w, h);
  if (w <= 0 || h <= 0) return 1;
  return w > h ? double(w) / pictureWidth_ : double(h) / pictureHeight_;
}

// ---- Loading -------------------------------------------------------------------------------------

void TPictureEditorFrame::LoadClip(const TTimeLineParams& Params) {
  if (!viewBuilt_) {
    LayoutView();
    BuildView();
    viewBuilt_ = true;
  }
  params_ = Params;
  element_.Reset();
  if (params_.Track) params_.Track->GetItem(params_.ItemIndex, element_.Put());
  Integer type = 0;
  if (element_) element_->GetType(&type);
  blank_ = !element_ || type != mtPhoto;
  if (blank_) {
    LoadBlank();
    ShowBlankLayout();
  } else {
    LoadPhoto();
  }
  SetVisible(true);
  BringToFront();
  for (TKXSkinButton* b : {btnTurnLeft, btnTurnRight, btnTopToBottom, btnLeftToRight, btnZoomIn, btnZoomOut})
    b->SetShowHint(true);
}

UnicodeString TPictureEditorFrame::PictureToOpen(HRESULT (IPhoto::*Path)(WideString*)) const {
  WideString path;
  if (IPhoto* photo = Photo()) (photo->*Path)(&path);
  return IsBlankPath(path) ? MediaFileOf(element_.Get()) : UnicodeString(path);
}

void TPictureEditorFrame::LoadBlank() {
  modified_ = false;
  selectedFilter_ = initialFilter_ = -1;
  const UnicodeString path = PictureToOpen(&IPhoto::GetEditedFile);
  if (const TComPtr<IColorMedia> colours = TComPtr<ITimelineObj>(element_).As<IColorMedia>()) {
    colours->GetColors(&colours_[0], &colours_[1], &colours_[2], &direction_);
    colours->GetFillType(&fillType_);
  }
  hasPicture_ = !IsBlankPath(path) && WideFileExists(path);
  if (hasPicture_) {
    SetProjectTempDir(TempFolder);
    hasPicture_ = OpenPictureFile(path);
  }
  // The colours are the slide's whether its picture opened or not: the
  // library fills what it holds, the controls show them.
  if (hasPicture_) FillColor(colours_[0], colours_[1], colours_[2], direction_, fillType_);
  if (view_) view_->SetVisible(hasPicture_);
}

void TPictureEditorFrame::LoadPhoto() {
  modified_ = false;
  selectedFilter_ = initialFilter_ = -1;
  cropPending_ = false;
  const UnicodeString source = PictureToOpen(&IPhoto::GetSourcePicture);
  hasPicture_ = UprightPictureSize(source, pictureWidth_, pictureHeight_);
  if (hasPicture_) {
    SetProjectTempDir(TempFolder);
    hasPicture_ = OpenPictureFile(source);
  }
  if (!hasPicture_) pictureWidth_ = pictureHeight_ = 0;
  if (view_) view_->SetVisible(hasPicture_);
  ShowPhotoLayout();
  if (hasPicture_) {
    ReplayStoredEdits();
    return;
  }
  // Nothing to edit: the photo's numbers at scale 1 and the tools off.
  scale_ = 1;
  Integer w = 0, h = 0;
  PhotoSize(w, h);
  lblOrgSize->SetCaption(Format(u"%d * %d", {w, h}));
  lblCutSize->SetCaption(Format(u"%d * %d", {0, 0}));
  for (TKXEdit* e : {edtLeft, edtTop, edtRight, edtBottom}) e->SetText(u"0");
  EnableTools(false);
  EnableZoomAndRotate(false);
  NotifyModified(false);
}

void TPictureEditorFrame::ReplayStoredEdits() {
  IPhoto* photo = Photo();
  SetPictureEditTool(0);
  Integer w = 0, h = 0;
  PhotoSize(w, h);
  lblOrgSize->SetCaption(Format(u"%d * %d", {w, h}));
  scale_ = ComputeScale();

  Integer cropType = 0;
  photo->GetCropType(&cropType);
  SetCropType(cropType);
  float l = 0, t = 0, r = 0, b = 0;
  Integer refW = 0, refH = 0;
  photo->GetCropRect(&l, &t, &r, &b, &refW, &refH);
  // A rectangle kept for a picture of another size (a working picture made
  // again) is brought to the picture opened.
  if (refW > 0 && refH > 0 && (refW != pictureWidth_ || refH != pictureHeight_)) {
    const float sx = float(pictureWidth_) / float(refW), sy = float(pictureHeight_) / float(refH);
    l *= sx;
    r *= sx;
    t *= sy;
    b *= sy;
  }
  if (l > 0 || t > 0 || r > 0 || b > 0) {
    SetImageCropRect(l, t, r, b);
    crop_->SetRect(l, t, r, b);
    CropImage();
  } else {
    float zero[4] = {0, 0, 0, 0};
    SetImageCropRect(zero[0], zero[1], zero[2], zero[3]);
  }
  float shownR = r, shownB = b;
  if (l == 0 && t == 0 && r == 0 && b == 0) {
    shownR = float(pictureWidth_);
    shownB = float(pictureHeight_);
  }
  edtLeft->SetText(IntToStr(std::lround(l * scale_)));
  edtTop->SetText(IntToStr(std::lround(t * scale_)));
  edtRight->SetText(IntToStr(std::lround(shownR * scale_)));
  edtBottom->SetText(IntToStr(std::lround(shownB * scale_)));
  {
    const bool before = settingControls_;
    settingControls_ = true;
    const Integer type = GetCropType();
    (type == 2 ? rb4to3 : type == 1 ? rb16To9 : type == 3 ? rbManual : rbNoCrop)->SetChecked(true);
    settingControls_ = before;
  }
  lblCutSize->SetCaption(Format(u"%d * %d", {Integer(std::lround((shownR - l) * scale_)),
                                             Integer(std::lround((shownB - t) * scale_))}));

  Integer turn = 0;
  photo->GetRotateFlip(&turn);
  SetRotateFlip(turn);
  ReplayAdjustRedEyeFilters(1, 0, 0);
  NotifyModified(false);
}

// Colour adjustment, red-eye regions (each mapped as (x - left) * scale) and
// the filters switched on in the element.
void TPictureEditorFrame::ReplayAdjustRedEyeFilters(double RegionScale, float RegionLeft, float RegionTop) {
  IPhoto* photo = Photo();
  Integer adjust[4] = {50, 50, 50, 50};
  photo->GetColorAdjust(&adjust[0], &adjust[1], &adjust[2], &adjust[3]);
  {
    const bool before = settingControls_;
    settingControls_ = true;
    tbHue->SetPosition(adjust[0]);
    tbSaturation->SetPosition(adjust[1]);
    tbBrightness->SetPosition(adjust[2]);
    tbContrast->SetPosition(adjust[3]);
    settingControls_ = before;
  }
  if (std::any_of(std::begin(adjust), std::end(adjust), [](Integer v) { return v != 50; })) {
    ApplyColorAdjust();
    ApplyContrast();
  }
  ShowAdjustValues();

  Integer regions = 0;
  photo->GetRedEyeCount(&regions);
  for (Integer i = 0; i < regions; ++i) {
    Integer l = 0, t = 0, r = 0, b = 0, refW = 0, refH = 0;
    if (FAILED(photo->GetRedEyeRegion(i, &l, &t, &r, &b, &refW, &refH))) continue;
    double sx = RegionScale, sy = RegionScale;
    // Regions kept for a picture of another size are brought to the one the
    // edits start from first.
    if (RegionScale == 1 && refW > 0 && refH > 0 && (refW != pictureWidth_ || refH != pictureHeight_)) {
      sx = double(pictureWidth_) / refW;
      sy = double(pictureHeight_) / refH;
    }
    AddRedEyeRegion(Integer(std::lround((l - RegionLeft) * sx)), Integer(std::lround((t - RegionTop) * sy)),
                    Integer(std::lround((r - RegionLeft) * sx)), Integer(std::lround((b - RegionTop) * sy)));
    CorrectRedEye(1);
  }

  const TComPtr<IVideoFilters> filters = TComPtr<ITimelineObj>(element_).As<IVideoFilters>();
  if (!filters) return;
  Integer count = 0;
  filters->GetCount(&count);
  for (Integer i = 0; i < count; ++i) {
    WordBool on = WordFalse;
    filters->IsEnabled(i, &on);
    if (!on) continue;
    Integer pc = 0;
    double p[3] = {0, 0, 0};
    filters->GetParams(i, &pc, &p[0], &p[1], &p[2]);
    const Integer params[4] = {Integer(std::lround(p[0])), Integer(std::lround(p[1])), Integer(std::lround(p[2])), 0};
    effect_->Apply(i, params);
    if (i <= count - 4 && selectedFilter_ < 0) selectedFilter_ = initialFilter_ = i;
  }
}

// ---- Saving --------------------------------------------------------------------------------------

void TPictureEditorFrame::SaveEdits() {
  if (!element_) return;
  if (blank_)
    SaveBlankEdits();
  else
    SavePhotoEdits();
}

void TPictureEditorFrame::SavePhotoEdits() {
  IPhoto* photo = Photo();
  if (!photo) return;
  CancelPendingCrop();
  // An unreadable source has nothing to save.
  if (!hasPicture_) return;

  const TComPtr<IVideoFilters> filters = TComPtr<ITimelineObj>(element_).As<IVideoFilters>();
  TPhotoEditData before;
  before.Read(photo, filters.Get());

  // The target is the edited picture, never the picture edits start from
  // nor the media file, and never a saved project's file (a new one in the
  // scratch folder then, taken along by the next save).
  WideString sourcePicture;
  photo->GetSourcePicture(&sourcePicture);
  const UnicodeString mediaFile = MediaFileOf(element_.Get());
  UnicodeString target = ScratchTargetFor(before.Edited);
  if (SameText(target, sourcePicture) || SameText(target, mediaFile)) target = NewTempJpegName();

  photo->SetRotateFlip(GetRotateFlip());
  photo->ClearRedEyeRegion();
  const Integer regions = GetRedEyeCount();
  for (Integer i = 0; i < regions; ++i) {
    Integer l = 0, t = 0, r = 0, b = 0;
    if (GetRedEyeRegion(i, l, t, r, b)) photo->SetRedEyeRegion(i, l, t, r, b, pictureWidth_, pictureHeight_);
  }
  photo->SetColorAdjust(tbHue->Position(), tbSaturation->Position(), tbBrightness->Position(),
                        tbContrast->Position());
  if (filters) {
    Integer count = 0;
    filters->GetCount(&count);
    for (Integer i = 0; i < count; ++i) filters->Enable(i, WordFalse);
    if (selectedFilter_ >= 0) {
      Integer pc = 0;
      Integer params[4] = {0, 0, 0, 0};
      effect_->GetParams(selectedFilter_, pc, params);
      filters->SetParams(selectedFilter_, params[0], params[1], params[2]);
      filters->Enable(selectedFilter_, WordTrue);
    }
    const Integer repair = effect_->GetCount() - 1;
    if (repair >= 0 && effect_->IsApplied(repair)) filters->Enable(repair, WordTrue);
  }

  const UnicodeString cropped = CroppedPicturePath(target);
  const bool wasCropped = CropToFile(cropped);
  const bool saved = SaveEditedPicture(target);
  const Integer selected = selectedFilter_, initial = initialFilter_;
  if (!saved) {
    // Nothing half done: the element keeps what it had, the clip its edits.
    before.Write(photo, filters.Get());
    TellEditsNotSaved(target);
    NotifyModified(true);
  } else {
    photo->SetEditedFile(target);
    NotifyModified(false);
  }
  if (wasCropped) {
    // The library holds the full-size crop now: back to the picture the
    // edits start from, with the edits the element keeps.
    LoadPhoto();
    WideDeleteFile(cropped);
    if (!saved) NotifyModified(true);
  }
  if (saved && selected != initial) Usage(selected < 0 ? u"no_fliter_photo" : u"filter_photo");
}

void TPictureEditorFrame::TellEditsNotSaved(const UnicodeString& target) const {
  // The edited picture is made from the photo's own: when that does not
  // decode, the photo is named with why, and only once. The clip's new
  // thumbnail names it when it cannot be drawn either; when the clip still
  // shows an edited picture that can be, it is named here.
  const UnicodeString source = PictureToOpen(&IPhoto::GetSourcePicture);
  if (!WriteFailureReason(target).empty() || PictureDecodes(source)) {
    ShowWriteFailure(GetLangString(u"INF_SaveImageLose"), E_FAIL, target);
    return;
  }
  TShownPicture shown;
  if (IPhoto* photo = Photo(); !photo || FAILED(photo->GetShownPicture(&shown))) shown = TShownPicture();
  if (PictureDecodes(shown.File)) TellUnreadableMedia({source});
}

bool TPictureEditorFrame::CropToFile(const UnicodeString& Cropped) {
  IPhoto* photo = Photo();
  Integer w = 0, h = 0;
  PhotoSize(w, h);
  Integer l = 0, t = 0, r = 0, b = 0;
  crop_->GetRect(l, t, r, b);
  float cl = 0, ct = 0, cr = 0, cb = 0;
  GetImageCropRect(cl, ct, cr, cb);
  // The crop in force (the applied rectangle, or the replayed one).
  if (IsCroped()) {
    l = Integer(std::trunc(cl));
    t = Integer(std::trunc(ct));
    r = Integer(std::trunc(cr));
    b = Integer(std::trunc(cb));
  }
  if (!(l > 0 || t > 0 || r > 0 || b > 0)) return false;
  if (pictureWidth_ == w && pictureHeight_ == h) return false;
  if (!IsCroped()) return false;
  // The working picture is a reduced copy: the crop comes from the file at
  // full size, into a picture of its own beside the target, which the
  // library then opens and the edits are replayed on.
  const UnicodeString source = MediaFileOf(element_.Get());
  const double scale = ComputeScale();
  if (!CropImageRect(float(l * scale), float(t * scale), float(r * scale), float(b * scale), source, Cropped) ||
      !OpenPictureFile(Cropped))
    return false;
  Integer turn = 0;
  photo->GetRotateFlip(&turn);
  if (turn != 0) SetRotateFlip(turn);
  ReplayAdjustRedEyeFilters(scale, float(l), float(t));
  return true;
}

void TPictureEditorFrame::SaveBlankEdits() {
  IPhoto* photo = Photo();
  WideString edited;
  if (photo) photo->GetEditedFile(&edited);
  UnicodeString target = ScratchTargetFor(edited);
  if (SameText(target, MediaFileOf(element_.Get()))) target = NewTempJpegName();
  if (hasPicture_) {
    GetColor(colours_[0], colours_[1], colours_[2], direction_, fillType_);
    if (!SaveEditedPicture(target)) {
      ShowWriteFailure(GetLangString(u"INF_SaveImageLose"), E_FAIL, target);
      NotifyModified(true);
      return;
    }
    if (photo) photo->SetEditedFile(target);
  }
  if (const TComPtr<IColorMedia> colours = TComPtr<ITimelineObj>(element_).As<IColorMedia>()) {
    colours->SetColors(colours_[0], colours_[1], colours_[2], direction_);
    colours->SetFillType(fillType_);
  }
  modified_ = false;
}

// ---- Restore -------------------------------------------------------------------------------------

void TPictureEditorFrame::RestorePicture() {
  RestoreCurrentPicture();
  ReadBackControls();
  {
    const bool before = settingControls_;
    settingControls_ = true;
    rbNoCrop->SetChecked(true);
    settingControls_ = before;
  }
  cropPending_ = false;
  btnApply->SetEnabled(false);
  btnReadyCrop->SetEnabled(false);
  StoreCropInElement(0, 0, 0, 0, 0);
  Integer w = 0, h = 0;
  PhotoSize(w, h);
  lblOrgSize->SetCaption(Format(u"%d * %d", {w, h}));
  lblCutSize->SetCaption(Format(u"%d * %d", {w, h}));
  if (filterListFilled_) {
    const bool before = settingControls_;
    settingControls_ = true;
    pvFilter->SetItemIndex(0);
    settingControls_ = before;
  }
  ShowFilterParams(-1);
  RestoreRedEye();
  SetZoom(vtbZoomInOut->Min());
  selectedFilter_ = initialFilter_ = -1;
  NotifyModified(true);
}
