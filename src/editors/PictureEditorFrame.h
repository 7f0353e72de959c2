#pragma once
// The photo editor (TPictureEditorFrame, design
// data/xforms/TPictureEditorFrame.xfm): the frame the clip editor puts on its
// "Edit" sheet. It edits one clip at a time: a photo with the tools Adjust
// (colour sliders and the automatic repair), Crop (4:3, 16:9 or free),
// Filter (one filter with up to three parameters), Repair Red-eye, turning,
// flipping, zoom and Restore; or a blank slide, whose picture is a solid or
// gradient fill of up to three colours in one of twelve directions.
//
// Concepts.
// - The picture is shown and changed by the picture-editing library through
//   the picture edit view and its crop and filter objects; the frame owns
//   the controls, keeps the tool state and sends the library one operation
//   per user action. The library keeps the untouched picture and a list of
//   edits; nothing is written into the clip's element while the user edits,
//   except the crop on Apply, No Crop and Restore.
// - Loading replays the edits the element keeps (its crop, turn, colour
//   adjustment, red-eye regions and filters) into the library, on the
//   picture the edits start from (the element's working picture or its
//   file). Saving stores the edits back as data and writes the edited
//   picture the slideshow shows: a new file renamed into place, so a failed
//   write leaves the element with its previous data and picture (the user
//   is told, and the clip stays modified).
// - Sizes: the picture opened in the library may be a reduced working copy;
//   the scale maps its pixels onto the photo's own (the photo's size before
//   its stored turn), for the numbers shown and for a crop written from the
//   full-size file.
// - A source that cannot be read shows nothing: the tools are disabled, the
//   scale is 1 and saving writes nothing.
//
// Threads and lifetimes: main thread only. The frame belongs to its sheet
// (or form); it owns the view and the crop and filter objects. The clip's
// element and the track belong to the caller's parameters.
#include <functional>
#include <memory>

#include "controls/forms/SkinForm.h"
#include "resources/ResEditUtils.h"

class TKXButton;
class TKXCheckBox;
class TKXColorComboxEx;
class TKXEdit;
class TKXGroupBox;
class TKXLabel;
class TKXPanel;
class TKXPhotoView;
class TKXRadioButton;
class TKXSkinButton;
class TKXSkinImage;
class TKXVideoTrackBar;
class TPhotoCropObj;
class TPhotoEffectObj;
class TPictureEditView;
class TShape;

// Where the view goes inside the picture area: the largest rectangle of the
// movie's aspect that fits, centred, its sides whole multiples of the
// aspect's terms; and which guide lines mark the empty bands.
struct TPictureViewLayout {
  TRect View;
  bool HorizontalLines = false;  // above and below the view
  bool VerticalLines = false;    // left and right of it
};
TPictureViewLayout LayoutPictureView(const TRect& Background, Integer AspectCode);

// The controls of a picture area: the background picture, the view over it
// and the four one-pixel guide lines.
struct TPictureAreaControls {
  TControl* Background = nullptr;
  TControl* View = nullptr;
  TControl* Top = nullptr;
  TControl* Bottom = nullptr;
  TControl* Left = nullptr;
  TControl* Right = nullptr;
};
// Places the view by LayoutPictureView over the background's bounds, the
// lines one pixel outside it (top and bottom across the background, the
// sides as high as the background, or as the view with SidesAlongView),
// shows the lines the layout asks for, sends the background to the back
// and brings the lines to the front.
void PlacePictureView(const TPictureAreaControls& Area, Integer AspectCode, bool SidesAlongView = false);

// The twelve direction items: caption string id and picture file name.
struct TBlankDirectionItem {
  const char16_t* StringId;
  const char16_t* Picture;
};
extern const TBlankDirectionItem BlankDirectionItems[12];

class TPictureEditorFrame : public TSkinFrame {
  LUMIVO_CLASS(TPictureEditorFrame, TSkinFrame)

public:
  explicit TPictureEditorFrame(TComponent* Owner);
  ~TPictureEditorFrame() override;
  // Reads and translates the design, wires the controls, makes the crop and
  // filter objects.
  void AfterConstruction();

  // The aspect code of the movie (2 is 4:3, every other 16:9); set before
  // the first LoadClip.
  void SetAspectCode(Integer AspectCode) { aspectCode_ = AspectCode; }
  Integer AspectCode() const { return aspectCode_; }

  // ---- Loading, saving, restoring ----
  // Loads clip ItemIndex of the parameters' track: the first call lays the
  // picture area out and builds the view.
  void LoadClip(const TTimeLineParams& Params);
  // Writes the pending edits of the current clip into its element.
  void SaveEdits();
  // Undoes every edit of the open photo.
  void RestorePicture();
  // Lays the view panel out in the picture area (once before the first clip).
  void LayoutView();

  // Called with true by every picture-changing action and with false once
  // the edits are written: the clip editor installs its SetModified here.
  std::function<void(bool Modified)> OnModified;
  // Where the usage events go (the usage client by default).
  std::function<void(const UnicodeString& Event)> OnUsage;

  // ---- State, for the clip editor and tests ----
  bool Modified() const { return modified_; }
  bool IsBlank() const { return blank_; }
  // The source could be read and the tools work on it.
  bool HasPicture() const { return hasPicture_; }
  Integer PictureWidth() const { return pictureWidth_; }
  Integer PictureHeight() const { return pictureHeight_; }
  double Scale() const { return scale_; }
  Integer Zoom() const { return zoom_; }
  Integer SelectedFilter() const { return selectedFilter_; }
  Integer InitialFilter() const { return initialFilter_; }
  bool CropPending() const { return cropPending_; }
  Integer FillType() const { return fillType_; }
  void GetColours(Cardinal& Color1, Cardinal& Color2, Cardinal& Color3, Integer& Direction) const;
  TPictureEditView* View() const { return view_; }
  TPhotoEffectObj* EffectObj() const { return effect_.get(); }
  TPhotoCropObj* CropObj() const { return crop_.get(); }
  // The element of the current clip (nil without one).
  ITimelineObj* CurrentElement() const { return element_.Get(); }

  // ---- What the user does (also the handlers of the controls) ----
  void btnAdjustClick(TObject* Sender);
  void btnCropClick(TObject* Sender);
  void btnFilterClick(TObject* Sender);
  void btnRepairRedeyeClick(TObject* Sender);
  void btnAutoRepairClick(TObject* Sender);
  void btnApplyClick(TObject* Sender);
  void btnReadyCropClick(TObject* Sender);
  void rbCropClick(TObject* Sender);
  void btnRegionClick(TObject* Sender);
  void btnCorrectRedEyeClick(TObject* Sender);
  void btnRedeyeCancelClick(TObject* Sender);
  void btnTurnLeftClick(TObject* Sender);
  void btnTurnRightClick(TObject* Sender);
  void btnTopToBottomClick(TObject* Sender);
  void btnLeftToRightClick(TObject* Sender);
  void btnZoomInClick(TObject* Sender);
  void btnZoomOutClick(TObject* Sender);
  void vtbZoomInOutChanging(TObject* Sender);
  void btnRestoreClick(TObject* Sender);
  void pvFilterClick(TObject* Sender);
  void vtbParamChange(TObject* Sender);
  void tbAdjustChange(TObject* Sender);
  void tbAdjustChanging(TObject* Sender);
  void cbBackGroundClrChange(TObject* Sender);
  void cbGradientColorClick(TObject* Sender);
  void pvGrdDirectionClick(TObject* Sender);
  // Ctrl+Z and Ctrl+Y in the picture walk the library's undo steps; the
  // controls follow.
  void UndoStep();
  void RedoStep();

  // The controls of the design.
  TKXSkinImage* imgBackGround = nullptr;
  TShape* imgBackGroundTop = nullptr;
  TShape* imgBackGroundBtm = nullptr;
  TShape* imgBackGroundLeft = nullptr;
  TShape* imgBackGroundRight = nullptr;
  TKXPanel* pnlView = nullptr;
  TKXSkinButton* btnTurnLeft = nullptr;
  TKXSkinButton* btnTurnRight = nullptr;
  TKXSkinButton* btnTopToBottom = nullptr;
  TKXSkinButton* btnLeftToRight = nullptr;
  TKXSkinButton* btnZoomOut = nullptr;
  TKXVideoTrackBar* vtbZoomInOut = nullptr;
  TKXSkinButton* btnZoomIn = nullptr;
  TKXButton* btnRestore = nullptr;
  TKXGroupBox* gbEditor = nullptr;
  TKXSkinButton* btnAdjust = nullptr;
  TKXSkinButton* btnCrop = nullptr;
  TKXSkinButton* btnFilter = nullptr;
  TKXSkinButton* btnRepairRedeye = nullptr;
  TKXGroupBox* gbAdjust = nullptr;
  TKXButton* btnAutoRepair = nullptr;
  TKXLabel* lblHue = nullptr;
  TKXLabel* lblSaturation = nullptr;
  TKXLabel* lblBrightness = nullptr;
  TKXLabel* lblContrast = nullptr;
  TKXVideoTrackBar* tbHue = nullptr;
  TKXVideoTrackBar* tbSaturation = nullptr;
  TKXVideoTrackBar* tbBrightness = nullptr;
  TKXVideoTrackBar* tbContrast = nullptr;
  TKXLabel* lblHueValue = nullptr;
  TKXLabel* lblSaturationValue = nullptr;
  TKXLabel* lblBrightnessValue = nullptr;
  TKXLabel* lblContrastValue = nullptr;
  TKXGroupBox* gbCrop = nullptr;
  TKXLabel* lblCropStyle = nullptr;
  TKXRadioButton* rbNoCrop = nullptr;
  TKXRadioButton* rb4to3 = nullptr;
  TKXRadioButton* rb16To9 = nullptr;
  TKXRadioButton* rbManual = nullptr;
  TKXGroupBox* gbCutPosition = nullptr;
  TKXLabel* lblLeft = nullptr;
  TKXLabel* lblTop = nullptr;
  TKXLabel* lblRight = nullptr;
  TKXLabel* lblBottom = nullptr;
  TKXEdit* edtLeft = nullptr;
  TKXEdit* edtRight = nullptr;
  TKXEdit* edtTop = nullptr;
  TKXEdit* edtBottom = nullptr;
  TKXGroupBox* gbPhotoSize = nullptr;
  TKXLabel* lblOrgSizeCaption = nullptr;
  TKXLabel* lblOrgSize = nullptr;
  TKXLabel* lblCutSizeCaption = nullptr;
  TKXLabel* lblCutSize = nullptr;
  TKXButton* btnApply = nullptr;
  TKXButton* btnReadyCrop = nullptr;
  TKXGroupBox* gbFilter = nullptr;
  TKXPhotoView* pvFilter = nullptr;
  TKXLabel* lblParam0 = nullptr;
  TKXLabel* lblParam1 = nullptr;
  TKXLabel* lblParam2 = nullptr;
  TKXVideoTrackBar* vtbParam0 = nullptr;
  TKXVideoTrackBar* vtbParam1 = nullptr;
  TKXVideoTrackBar* vtbParam2 = nullptr;
  TKXGroupBox* gbRepairRedeye = nullptr;
  TKXButton* btnRegion = nullptr;
  TKXButton* btnCorrectRedEye = nullptr;
  TKXButton* btnRedeyeCancel = nullptr;
  TKXLabel* lblRedeyeNotice = nullptr;
  TKXPanel* pnlBlankColor1 = nullptr;
  TKXLabel* lblAdvClr1 = nullptr;
  TKXColorComboxEx* cbBackGroundClr1 = nullptr;
  TKXCheckBox* cbGradientColor = nullptr;
  TKXGroupBox* gbGradientColor = nullptr;
  TKXLabel* lblAdvClr2 = nullptr;
  TKXColorComboxEx* cbBackGroundClr2 = nullptr;
  TKXLabel* lblAdvClr3 = nullptr;
  TKXColorComboxEx* cbBackGroundClr3 = nullptr;
  TKXPhotoView* pvGrdDirection = nullptr;

private:
  // ---- Layout and tools (PictureEditorFrame.cpp) ----
  void BuildView();
  void ShowToolGroup(TKXSkinButton* Button, TKXGroupBox* Group);
  void ShowAdjustPanel();
  void ShowCropPanel();
  void ShowFilterPanel();
  void ShowRedEyePanel();
  void ShowPhotoLayout();
  void ShowBlankLayout();
  void AbandonPendingCrop();
  void OnCropStyleChosen(TKXRadioButton* Button);
  void BeginRecrop();
  void UpdateCropFields();
  void CancelPendingCrop();
  void EnableTools(bool Enabled);
  void EnableZoomAndRotate(bool Enabled);
  void UpdateZoomButtons();
  void SetZoom(Integer Zoom);
  void ShowFilterParams(Integer Index);
  void ApplyColorAdjust();
  void ApplyContrast();
  void ShowAdjustValues();
  void Turn(Integer Code);
  void NotifyModified(bool Modified);
  void Usage(const UnicodeString& Event);
  // The photo's size W x H before its stored turn, and the scale from the
  // opened picture's pixels to it (1 without a picture).
  void PhotoSize(Integer& Width, Integer& Height) const;
  double ComputeScale() const;
  void StoreCropInElement(Integer CropType, float Left, float Top, float Right, float Bottom);
  void SetSliderSilently(TKXVideoTrackBar* Bar, int Position);
  // Blank slides.
  void FillDirections();
  void ReadFillType();
  void ShowColours();
  // The fill in force: the library's when it holds the slide's picture,
  // else the frame's own record.
  void ReadFill();
  void FillWith(Cardinal Color1, Cardinal Color2, Cardinal Color3, Integer Direction, Integer Type);
  // Reads the controls back from the library (after Restore, undo and redo).
  void ReadBackControls();

  // ---- Edits (PictureEditorEdits.cpp) ----
  void LoadBlank();
  void LoadPhoto();
  void ReplayStoredEdits();
  void ReplayAdjustRedEyeFilters(double RegionScale, float RegionLeft, float RegionTop);
  void SavePhotoEdits();
  void SaveBlankEdits();
  // Writes the crop of the full-size file to Cropped and replays the edits
  // on it; false when the picture needs no such crop.
  // The edits could not be saved into target: why, told once.
  void TellEditsNotSaved(const UnicodeString& target) const;
  bool CropToFile(const UnicodeString& Cropped);
  IPhoto* Photo() const;
  // The element's picture of that kind (edited or source), else its media file.
  UnicodeString PictureToOpen(HRESULT (IPhoto::*Path)(WideString*)) const;

  Integer aspectCode_ = 3;
  TTimeLineParams params_;
  TComPtr<ITimelineObj> element_;
  bool blank_ = false;
  bool viewBuilt_ = false;
  bool hasPicture_ = false;
  TPictureEditView* view_ = nullptr;
  std::unique_ptr<TPhotoCropObj> crop_;
  std::unique_ptr<TPhotoEffectObj> effect_;
  Integer pictureWidth_ = 0, pictureHeight_ = 0;
  double scale_ = 1;
  Integer zoom_ = 100;
  Integer selectedFilter_ = -1, initialFilter_ = -1;
  bool cropPending_ = false;
  Integer savedCropType_ = 0;
  bool filterListFilled_ = false;
  bool directionsFilled_ = false;
  Cardinal colours_[3] = {0xFF000000, 0xFF808080, 0xFFFFFFFF};
  Integer direction_ = 0;
  Integer fillType_ = 1;
  bool modified_ = false;
  bool settingControls_ = false;  // the code sets controls: their handlers stay quiet
};

// Makes the frame on a sheet (owned and parented by it, filling it, shown)
// for the movie's aspect code.
TPictureEditorFrame* CreatePictureEditorFrame(TWinControl* Sheet, Integer AspectCode);
