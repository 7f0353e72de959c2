// The photo editor's controls: the picture area's layout, the tool groups,
// crop, filters, colour sliders, red eyes, turns, zoom and the blank
// slides' colours. Loading, replaying and saving edits are in
// PictureEditorEdits.cpp.
#include "editors/PictureEditorFrame.h"

#include <algorithm>
#include <cmath>

#include "controls/ColorBoxEx.h"
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "editors/EditorAspect.h"
#include "editors/PictureEditView.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "controls/ZLMProductClient.h"
#include "filters/PhotoFilters.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"

namespace {

// A namespace-scope object, so the class is registered during static initialisation, without a
// call from any function here.
const TClassRegistration registration{TPictureEditorFrame::StaticClass()};

// Slider units moved by one click of a zoom button. SetZoom clamps the result, so the last step
// before a limit may be shorter.
constexpr Integer kZoomStep = 10;
// These two names are lookup keys for IndexOf, not captions, so they must not be translated. When
// a key is not found the index is negative and the matching adjustment is skipped.
constexpr const char16_t* kHueSaturationLightness = u"Hue Saturation Lightness";
constexpr const char16_t* kBrightnessContrast = u"Brightness Contrast";

// Turn and flip codes of the library.
constexpr Integer kTurnRight = 1, kTurnLeft = 3, kFlipLeftToRight = 4, kFlipTopToBottom = 6;

// Crop types of the library: 0 none, 1 16:9, 2 4:3, 3 free.
constexpr Integer kCropNone = 0, kCrop16To9 = 1, kCrop4To3 = 2, kCropFree = 3;

// Down to a multiple of m.
int DownTo(int value, int m) { return value / m * m; }

}  // namespace

// The row order matters: FillDirections adds the pictures in this order, and the position clicked
// in the list is what DirectionOfListItem turns into a direction. Moving a row without changing
// that mapping would make a picture stand for another direction.
const TBlankDirectionItem BlankDirectionItems[12] = {
    {u"INF_CstClrOrtLeftToRight", u"LeftToRight.jpg"},
    {u"INF_CstClrOrtRightToLeft", u"RightToLeft.jpg"},
    {u"INF_CstClrOrtUpToDown", u"TopToBottom.jpg"},
    {u"INF_CstClrOrtDownToUp", u"BottomToTop.jpg"},
    {u"INF_CstClrTopLeftToBtmRight", u"TopLeftToBottomRight.jpg"},
    {u"INF_CstClrBtmRightToTopLeft", u"BottomRightToTopLeft.jpg"},
    {u"INF_CstClrBtmLeftToTopRight", u"BottomLeftToTopRight.jpg"},
    {u"INF_CstClrTopRightToBtmLeft", u"TopRightToBottomLeft.jpg"},
    {u"INF_CstClrEdgesInSquare", u"Outside-inInSquare.jpg"},
    {u"INF_CstClrCenterOutSquare", u"Inside-outInSquare.jpg"},
    {u"INF_CstClrEdgesInCircle", u"Outside-inInCircle.jpg"},
    {u"INF_CstClrCenterOutCircle", u"Inside-outInCircle.jpg"},
};

// Finds the largest view of the given aspect inside the background, in whole steps of the ratio,
// and centres it. For a 410 by 330 background at 4:3, 410/330 is about 1.24, so the width leads:
// 408 wide, 306 high, with margins of 1 pixel at the left and 12 at the top.
TPictureViewLayout LayoutPictureView(const TRect& Background, Integer AspectCode) {
  // The aspect's terms: 4 and 3, or 16 and 9.
  const TSize ratio = AspectRatioOfCode(AspectCode);
  // Both terms serve as divisors below, so neither may be zero.
  const int a = ratio.cx, b = ratio.cy;
  const int bw = Background.Width(), bh = Background.Height();
  TPictureViewLayout layout;
  int w = 0, h = 0;
  // The decimal bound of the aspect, as a double: 4:3 exactly falls on it.
  const double bound = a == 4 ? 1.3333333333333333334 : 1.7777777777777777778;
  // Testing the height first avoids a division by zero. An empty height falls to the other branch,
  // where h and then w become 0. A background exactly at the bound takes this branch.
  if (bh > 0 && double(bw) / double(bh) <= bound) {
    // With w a multiple of a, w * b / a is a whole multiple of b, so the view keeps the exact
    // ratio: 408 is 102 * 4 and gives 102 * 3 = 306.
    w = DownTo(bw, a);
    h = DownTo(int(std::trunc(double(w) * b / a)), b);
    layout.HorizontalLines = true;
  } else {
    // The height leads when the background is wider than the aspect: 500 by 300 at 4:3 gives a
    // view 400 by 300, with 50 pixels free at each side.
    h = DownTo(bh, b);
    w = DownTo(int(std::trunc(double(h) * a / b)), a);
    layout.VerticalLines = true;
  }
  // Integer division leaves an odd spare pixel at the right or the bottom.
  const int left = Background.Left + (bw - w) / 2, top = Background.Top + (bh - h) / 2;
  layout.View = TRect(left, top, left + w, top + h);
  return layout;
}

// Works in the coordinates of the background's parent, so the view and the four lines need to
// share that parent. SidesAlongView chooses whether the side lines run the height of the view or
// of the whole background.
void PlacePictureView(const TPictureAreaControls& Area, Integer AspectCode, bool SidesAlongView) {
  TControl* picture = Area.Background;
  const TRect background(picture->Left(), picture->Top(), picture->Left() + picture->Width(),
                         picture->Top() + picture->Height());
  const TPictureViewLayout layout = LayoutPictureView(background, AspectCode);
  const TRect& v = layout.View;
  Area.View->SetBounds(v.Left, v.Top, v.Width(), v.Height());
  // The lines sit one pixel outside the view.
  const int sideTop = SidesAlongView ? v.Top : background.Top;
  const int sideHeight = SidesAlongView ? v.Height() : background.Height();
  // Right and Bottom of the rectangle are exclusive. With a view from 12 to 318, the top line lies
  // at 11 and the bottom one at 318, the first row below the view.
  Area.Top->SetBounds(background.Left, v.Top - 1, background.Width(), 1);
  Area.Bottom->SetBounds(background.Left, v.Bottom, background.Width(), 1);
  Area.Left->SetBounds(v.Left - 1, sideTop, 1, sideHeight);
  Area.Right->SetBounds(v.Right, sideTop, 1, sideHeight);
  // All four lines are placed, but just the pair bordering the free strips is shown: above and
  // below when the width led, left and right when the height led.
  Area.Top->SetVisible(layout.HorizontalLines);
  Area.Bottom->SetVisible(layout.HorizontalLines);
  Area.Left->SetVisible(layout.VerticalLines);
  Area.Right->SetVisible(layout.VerticalLines);
  // The background goes behind its siblings so that it cannot cover the view, and the lines are
  // raised afterwards so that they stay visible over both.
  picture->SendToBack();
  for (TControl* line : {Area.Top, Area.Bottom, Area.Left, Area.Right}) line->BringToFront();
}

// Ties each control's name to the member that holds it. AfterConstruction uses these members
// without null checks, so they have to be filled by then; a new control used there needs its entry
// here too.
LUMIVO_PUBLISHED(TPictureEditorFrame) {
  p.Field(u"imgBackGround", &TPictureEditorFrame::imgBackGround)
   .Field(u"imgBackGroundTop", &TPictureEditorFrame::imgBackGroundTop)
   .Field(u"imgBackGroundBtm", &TPictureEditorFrame::imgBackGroundBtm)
   .Field(u"imgBackGroundLeft", &TPictureEditorFrame::imgBackGroundLeft)
   .Field(u"imgBackGroundRight", &TPictureEditorFrame::imgBackGroundRight)
   .Field(u"pnlView", &TPictureEditorFrame::pnlView)
   .Field(u"btnTurnLeft", &TPictureEditorFrame::btnTurnLeft)
   .Field(u"btnTurnRight", &TPictureEditorFrame::btnTurnRight)
   .Field(u"btnTopToBottom", &TPictureEditorFrame::btnTopToBottom)
   .Field(u"btnLeftToRight", &TPictureEditorFrame::btnLeftToRight)
   .Field(u"btnZoomOut", &TPictureEditorFrame::btnZoomOut)
   .Field(u"vtbZoomInOut", &TPictureEditorFrame::vtbZoomInOut)
   .Field(u"btnZoomIn", &TPictureEditorFrame::btnZoomIn)
   .Field(u"btnRestore", &TPictureEditorFrame::btnRestore)
   .Field(u"gbEditor", &TPictureEditorFrame::gbEditor)
   .Field(u"btnAdjust", &TPictureEditorFrame::btnAdjust)
   .Field(u"btnCrop", &TPictureEditorFrame::btnCrop)
   .Field(u"btnFilter", &TPictureEditorFrame::btnFilter)
   .Field(u"btnRepairRedeye", &TPictureEditorFrame::btnRepairRedeye)
   .Field(u"gbAdjust", &TPictureEditorFrame::gbAdjust)
   .Field(u"btnAutoRepair", &TPictureEditorFrame::btnAutoRepair)
   .Field(u"lblHue", &TPictureEditorFrame::lblHue)
   .Field(u"lblSaturation", &TPictureEditorFrame::lblSaturation)
   .Field(u"lblBrightness", &TPictureEditorFrame::lblBrightness)
   .Field(u"lblContrast", &TPictureEditorFrame::lblContrast)
   .Field(u"tbHue", &TPictureEditorFrame::tbHue)
   .Field(u"tbSaturation", &TPictureEditorFrame::tbSaturation)
   .Field(u"tbBrightness", &TPictureEditorFrame::tbBrightness)
   .Field(u"tbContrast", &TPictureEditorFrame::tbContrast)
   .Field(u"lblHueValue", &TPictureEditorFrame::lblHueValue)
   .Field(u"lblSaturationValue", &TPictureEditorFrame::lblSaturationValue)
   .Field(u"lblBrightnessValue", &TPictureEditorFrame::lblBrightnessValue)
   .Field(u"lblContrastValue", &TPictureEditorFrame::lblContrastValue)
   .Field(u"gbCrop", &TPictureEditorFrame::gbCrop)
   .Field(u"lblCropStyle", &TPictureEditorFrame::lblCropStyle)
   .Field(u"rbNoCrop", &TPictureEditorFrame::rbNoCrop)
   .Field(u"rb4to3", &TPictureEditorFrame::rb4to3)
   .Field(u"rb16To9", &TPictureEditorFrame::rb16To9)
   .Field(u"rbManual", &TPictureEditorFrame::rbManual)
   .Field(u"gbCutPosition", &TPictureEditorFrame::gbCutPosition)
   .Field(u"lblLeft", &TPictureEditorFrame::lblLeft)
   .Field(u"lblTop", &TPictureEditorFrame::lblTop)
   .Field(u"lblRight", &TPictureEditorFrame::lblRight)
   .Field(u"lblBottom", &TPictureEditorFrame::lblBottom)
   .Field(u"edtLeft", &TPictureEditorFrame::edtLeft)
   .Field(u"edtRight", &TPictureEditorFrame::edtRight)
   .Field(u"edtTop", &TPictureEditorFrame::edtTop)
   .Field(u"edtBottom", &TPictureEditorFrame::edtBottom)
   .Field(u"gbPhotoSize", &TPictureEditorFrame::gbPhotoSize)
   .Field(u"lblOrgSizeCaption", &TPictureEditorFrame::lblOrgSizeCaption)
   .Field(u"lblOrgSize", &TPictureEditorFrame::lblOrgSize)
   .Field(u"lblCutSizeCaption", &TPictureEditorFrame::lblCutSizeCaption)
   .Field(u"lblCutSize", &TPictureEditorFrame::lblCutSize)
   .Field(u"btnApply", &TPictureEditorFrame::btnApply)
   .Field(u"btnReadyCrop", &TPictureEditorFrame::btnReadyCrop)
   .Field(u"gbFilter", &TPictureEditorFrame::gbFilter)
   .Field(u"pvFilter", &TPictureEditorFrame::pvFilter)
   .Field(u"lblParam0", &TPictureEditorFrame::lblParam0)
   .Field(u"lblParam1", &TPictureEditorFrame::lblParam1)
   .Field(u"lblParam2", &TPictureEditorFrame::lblParam2)
   .Field(u"vtbParam0", &TPictureEditorFrame::vtbParam0)
   .Field(u"vtbParam1", &TPictureEditorFrame::vtbParam1)
   .Field(u"vtbParam2", &TPictureEditorFrame::vtbParam2)
   .Field(u"gbRepairRedeye", &TPictureEditorFrame::gbRepairRedeye)
   .Field(u"btnRegion", &TPictureEditorFrame::btnRegion)
   .Field(u"btnCorrectRedEye", &TPictureEditorFrame::btnCorrectRedEye)
   .Field(u"btnRedeyeCancel", &TPictureEditorFrame::btnRedeyeCancel)
   .Field(u"lblRedeyeNotice", &TPictureEditorFrame::lblRedeyeNotice)
   .Field(u"pnlBlankColor1", &TPictureEditorFrame::pnlBlankColor1)
   .Field(u"lblAdvClr1", &TPictureEditorFrame::lblAdvClr1)
   .Field(u"cbBackGroundClr1", &TPictureEditorFrame::cbBackGroundClr1)
   .Field(u"cbGradientColor", &TPictureEditorFrame::cbGradientColor)
   .Field(u"gbGradientColor", &TPictureEditorFrame::gbGradientColor)
   .Field(u"lblAdvClr2", &TPictureEditorFrame::lblAdvClr2)
   .Field(u"cbBackGroundClr2", &TPictureEditorFrame::cbBackGroundClr2)
   .Field(u"lblAdvClr3", &TPictureEditorFrame::lblAdvClr3)
   .Field(u"cbBackGroundClr3", &TPictureEditorFrame::cbBackGroundClr3)
   .Field(u"pvGrdDirection", &TPictureEditorFrame::pvGrdDirection);
}

TPictureEditorFrame::TPictureEditorFrame(TComponent* Owner) : TSkinFrame(Owner) {}

// Disconnects the callbacks before the helper objects go. The pointers are tested because the
// frame may be destroyed before its controls were assigned.
TPictureEditorFrame::~TPictureEditorFrame() {
  // The controls outlive this body: nothing of theirs may call back here.
  for (TKXVideoTrackBar* bar : {vtbZoomInOut, tbHue, tbSaturation, tbBrightness, tbContrast, vtbParam0, vtbParam1,
                                vtbParam2})
    if (bar) bar->ClearEvents();
  for (TKXColorComboxEx* box : {cbBackGroundClr1, cbBackGroundClr2, cbBackGroundClr3})
    if (box) box->OnChange = nullptr;
  // The view was created with pnlView as its owner, which frees it, so here it is merely
  // disconnected and not deleted.
  if (view_) {
    view_->OnCropingImage = nullptr;
    view_->OnDeleteObject = nullptr;
    view_->OnRedeyeRegionChanged = nullptr;
    view_->OnKeyDown = nullptr;
  }
  // Released after the slider events are cleared, because those handlers use effect_ without
  // testing it.
  crop_.reset();
  effect_.reset();
}

// Prepares the frame once its controls exist: translated texts first, then the helper objects,
// then the handlers that depend on them, and last the fixed settings of the lists.
void TPictureEditorFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  if (!SameText(GetCurrentLanguageCode(), u"ENU")) {
    // Longer texts than English: the two wide captions get a fixed room.
    for (TKXRadioButton* rb : {rbNoCrop, rbManual}) {
      // Automatic sizing has to be off before the bounds are set, or the control could replace the
      // width of 100 with its own.
      rb->SetAutoSize(false);
      rb->SetBounds(rb->Left(), rb->Top(), 100, 13);
    }
  }
  // Created before the handlers are attached, since these call effect_ without a null check.
  crop_ = std::make_unique<TPhotoCropObj>();
  effect_ = std::make_unique<TPhotoEffectObj>();
  // A default that whoever creates the frame can replace or clear; Usage tests it before each
  // call.
  OnUsage = [](const UnicodeString& event) { ReportUsageEvent(event); };

  btnAdjust->OnClick = [this](TObject* s) { btnAdjustClick(s); };
  btnCrop->OnClick = [this](TObject* s) { btnCropClick(s); };
  btnFilter->OnClick = [this](TObject* s) { btnFilterClick(s); };
  btnRepairRedeye->OnClick = [this](TObject* s) { btnRepairRedeyeClick(s); };
  btnAutoRepair->OnClick = [this](TObject* s) { btnAutoRepairClick(s); };
  btnApply->OnClick = [this](TObject* s) { btnApplyClick(s); };
  btnReadyCrop->OnClick = [this](TObject* s) { btnReadyCropClick(s); };
  // The four buttons share one handler, which tells them apart by its sender.
  for (TKXRadioButton* rb : {rbNoCrop, rb4to3, rb16To9, rbManual}) rb->OnClick = [this](TObject* s) { rbCropClick(s); };
  btnRegion->OnClick = [this](TObject* s) { btnRegionClick(s); };
  btnCorrectRedEye->OnClick = [this](TObject* s) { btnCorrectRedEyeClick(s); };
  btnRedeyeCancel->OnClick = [this](TObject* s) { btnRedeyeCancelClick(s); };
  btnTurnLeft->OnClick = [this](TObject* s) { btnTurnLeftClick(s); };
  btnTurnRight->OnClick = [this](TObject* s) { btnTurnRightClick(s); };
  btnTopToBottom->OnClick = [this](TObject* s) { btnTopToBottomClick(s); };
  btnLeftToRight->OnClick = [this](TObject* s) { btnLeftToRightClick(s); };
  btnZoomIn->OnClick = [this](TObject* s) { btnZoomInClick(s); };
  btnZoomOut->OnClick = [this](TObject* s) { btnZoomOutClick(s); };
  // The zoom follows OnChanging, so the picture is updated while the slider moves. The filter
  // sliders differ: their filter is applied in OnChange.
  vtbZoomInOut->OnChanging = [this](TObject* s) { vtbZoomInOutChanging(s); };
  btnRestore->OnClick = [this](TObject* s) { btnRestoreClick(s); };
  pvFilter->OnClick = [this](TObject* s) { pvFilterClick(s); };
  for (TKXVideoTrackBar* bar : {vtbParam0, vtbParam1, vtbParam2}) bar->OnChange = [this](TObject* s) { vtbParamChange(s); };
  for (TKXVideoTrackBar* bar : {tbHue, tbSaturation, tbBrightness, tbContrast}) {
    // OnChange applies the filter, while OnChanging merely refreshes the numbers beside the
    // sliders.
    bar->OnChange = [this](TObject* s) { tbAdjustChange(s); };
    bar->OnChanging = [this](TObject* s) { tbAdjustChanging(s); };
  }
  for (TKXColorComboxEx* box : {cbBackGroundClr1, cbBackGroundClr2, cbBackGroundClr3})
    box->OnChange = [this](TObject* s) { cbBackGroundClrChange(s); };
  cbGradientColor->OnClick = [this](TObject* s) { cbGradientColorClick(s); };
  pvGrdDirection->OnClick = [this](TObject* s) { pvGrdDirectionClick(s); };
  // A pressed tool button cannot be released by clicking it again, so one tool stays chosen.
  for (TKXSkinButton* tool : {btnAdjust, btnCrop, btnFilter, btnRepairRedeye}) tool->SetAllowAllUp(false);
  // The filter and direction lists: one choice, three pictures a row with
  // room for their captions.
  for (TKXPhotoView* list : {pvFilter, pvGrdDirection}) {
    // Clicks in these lists choose an item and must not rename, drag or reorder it, because the
    // handlers derive a filter or a direction from the item's position.
    list->SetReadOnly(true);
    list->SetMultiSelect(false);
    list->SetCanDragPhoto(false);
    list->SetCanChangeOrder(false);
    list->IconOptions()->SetAutoArrange(true);
    list->SetThumbnailSize(tsCustom);
    // 72 by 54 pixels is a 4:3 picture.
    list->SetCustomThumbWidth(72);
    list->SetCustomThumbHeight(54);
  }
}

// Embeds a new editor in the sheet. The aspect code is set inside the factory function, before
// EmbedFrame gets the frame back, so it is already in place for whatever follows. The cast holds
// because the factory makes no other class.
TPictureEditorFrame* CreatePictureEditorFrame(TWinControl* Sheet, Integer AspectCode) {
  auto* frame = static_cast<TPictureEditorFrame*>(EmbedFrame(Sheet, [AspectCode](TComponent* owner) -> TCustomFrame* {
    auto* made = CreateSkinned<TPictureEditorFrame>(owner);
    made->SetAspectCode(AspectCode);
    return made;
  }));
  return frame;
}

// Returns the values kept in the frame without asking the library, so they are as recent as the
// last ReadFill or FillWith.
void TPictureEditorFrame::GetColours(Cardinal& Color1, Cardinal& Color2, Cardinal& Color3, Integer& Direction) const {
  Color1 = colours_[0];
  Color2 = colours_[1];
  Color3 = colours_[2];
  Direction = direction_;
}

// The flag is stored before the callback runs, so a listener that looks back at the frame finds
// the new state. Passing false clears the mark.
void TPictureEditorFrame::NotifyModified(bool Modified) {
  modified_ = Modified;
  if (OnModified) OnModified(Modified);
}

void TPictureEditorFrame::Usage(const UnicodeString& Event) {
  if (OnUsage) OnUsage(Event);
}

// Moves a slider without its handlers treating it as a user's change. The former flag is put back
// rather than cleared, since calls nest: ReadBackControls reaches this through ShowFilterParams,
// and clearing the flag here would let its later SetChecked calls start a crop.
void TPictureEditorFrame::SetSliderSilently(TKXVideoTrackBar* Bar, int Position) {
  const bool before = settingControls_;
  settingControls_ = true;
  Bar->SetPosition(Position);
  settingControls_ = before;
}

// ---- The picture area ----------------------------------------------------------------------------

void TPictureEditorFrame::LayoutView() {
  PlacePictureView({imgBackGround, pnlView, imgBackGroundTop, imgBackGroundBtm, imgBackGroundLeft, imgBackGroundRight},
                   aspectCode_);
}

void TPictureEditorFrame::BuildView() {
  // The panel is raised first so that the picture area's other controls cannot cover the new view.
  pnlView->BringToFront();
  // The method can be called again: a former view is disconnected before it is deleted, so that
  // its destruction cannot call into the frame through these events.
  if (view_) {
    view_->OnCropingImage = nullptr;
    view_->OnDeleteObject = nullptr;
    view_->OnRedeyeRegionChanged = nullptr;
    delete view_;
    view_ = nullptr;
  }
  // Owned by and placed in pnlView, filling it, so the view takes the size that LayoutView gave
  // the panel.
  view_ = new TPictureEditView(pnlView);
  view_->SetParent(pnlView);
  view_->SetAlign(alClient);
  view_->BringToFront();
  // Keeps the position and size fields in step while the crop frame is being moved.
  view_->OnCropingImage = [this](TObject*) { UpdateCropFields(); };
  view_->OnDeleteObject = [](TObject*, Integer, Integer) { CorrectRedEye(1); };
  // The correction runs as soon as the region changes, and the edit tool is set again after it.
  view_->OnRedeyeRegionChanged = [](TObject*) {
    CorrectRedEye(1);
    SetPictureEditTool(1);
  };
  view_->OnKeyDown = [this](TObject*, Word& key, TShiftState shift) {
    // Undo and redo need Ctrl and a loaded photo; blank slides take no part.
    if (!shift.Contains(ssCtrl) || blank_ || !hasPicture_) return;
    // Virtual key codes of letters equal the capitals, so the test holds whether or not Shift or
    // Caps Lock is on. Setting the key to 0 marks it as handled and stops further processing.
    if (key == 'Z') {
      UndoStep();
      key = 0;
    } else if (key == 'Y') {
      RedoStep();
      key = 0;
    }
  };
  SetProjectTempDir(TempFolder);
}

// ---- Tool groups ---------------------------------------------------------------------------------

void TPictureEditorFrame::ShowToolGroup(TKXSkinButton* Button, TKXGroupBox* Group) {
  // The two arrays run in parallel: the group at an index belongs to the button at the same index.
  // A new tool needs an entry in both and a new n.
  TKXSkinButton* const tools[] = {btnAdjust, btnCrop, btnFilter, btnRepairRedeye};
  TKXGroupBox* const groups[] = {gbAdjust, gbCrop, gbFilter, gbRepairRedeye};
  constexpr int n = 4;
  const int h = btnAdjust->Height();
  // A button not found in the array counts as the first one.
  int chosen = 0;
  for (int i = 0; i < n; ++i)
    if (tools[i] == Button) chosen = i;
  // Above and the chosen one from the top, the rest from the bottom (2
  // pixels above the edge), one pixel apart.
  for (int i = 0; i < n; ++i) {
    // With buttons 20 high, a box 400 high and the second tool chosen, the tops are 3, 24, 357 and
    // 378. The last button ends at 398, 2 above the edge, and the group gets the gap between 44
    // and 357.
    const int top = i <= chosen ? 3 + i * (h + 1) : gbEditor->Height() - 2 - (n - i) * h - (n - 1 - i);
    tools[i]->SetBounds(3, top, tools[i]->Width(), h);
  }
  // Read after the loop, because the chosen button has just been moved.
  const int groupTop = Button->Top() + h;
  const int nextTop = chosen + 1 < n ? tools[chosen + 1]->Top() : gbEditor->Height();
  // The filter group fills the whole gap: 357 - 2 - 44 = 311 in the example above. The red eye
  // group, whose button is the last, gets 400 - 80 - 10 = 310. The others keep their present
  // height unless the gap is smaller.
  int height = Group->Height();
  if (Group == gbFilter)
    height = nextTop - 2 - groupTop;
  else if (Group == gbRepairRedeye)
    height = gbEditor->Height() - 4 * h - 10;
  else
    height = std::min(height, nextTop - 2 - groupTop);
  // The parent comes first because bounds are relative to it. btnCropClick also checks this parent
  // to tell whether the group is open.
  Group->SetParent(gbEditor);
  Group->SetBounds(3, groupTop, Button->Width(), height);
  for (TKXGroupBox* g : groups) g->SetVisible(g == Group);
  Group->BringToFront();
  // Needed because the group is also opened from code, such as ShowPhotoLayout, where no click has
  // pressed the button.
  Button->SetDown(true);
}

// An enabled Apply button marks a crop drawn but not applied. The click runs OnCropStyleChosen for
// rbNoCrop, which removes the crop altogether, even one applied earlier and now being redrawn.
// CancelPendingCrop instead goes back to the saved crop type.
void TPictureEditorFrame::AbandonPendingCrop() {
  if (btnApply->Enabled()) rbNoCrop->Click();
}

void TPictureEditorFrame::ShowAdjustPanel() { ShowToolGroup(btnAdjust, gbAdjust); }
void TPictureEditorFrame::ShowCropPanel() { ShowToolGroup(btnCrop, gbCrop); }
void TPictureEditorFrame::ShowRedEyePanel() { ShowToolGroup(btnRepairRedeye, gbRepairRedeye); }

// Fills the list on first use and then selects the current filter in it. The silent flag keeps
// pvFilterClick from taking the selection for a user's choice.
void TPictureEditorFrame::ShowFilterPanel() {
  ShowToolGroup(btnFilter, gbFilter);
  if (!filterListFilled_) {
    effect_->FillFilterView(pvFilter);
    filterListFilled_ = true;
  }
  const bool before = settingControls_;
  settingControls_ = true;
  // Item 0 stands for no filter, so filter i sits at item i + 1, and a selectedFilter_ of -1 gives
  // item 0.
  pvFilter->SetItemIndex(selectedFilter_ + 1);
  settingControls_ = before;
  ShowFilterParams(selectedFilter_);
}

void TPictureEditorFrame::btnAdjustClick(TObject*) {
  AbandonPendingCrop();
  ShowAdjustPanel();
}

void TPictureEditorFrame::btnCropClick(TObject*) {
  // With the group already open, a second click must not rebuild it: that would disable Apply and
  // lose track of a crop still being drawn.
  if (gbCrop->Visible() && gbCrop->Parent() == gbEditor) {
    btnCrop->SetDown(true);
    return;
  }
  ShowCropPanel();
  // Drawing again is offered when a crop style is checked. Apply starts disabled, as nothing has
  // been drawn yet.
  btnReadyCrop->SetEnabled(!rbNoCrop->Checked());
  btnApply->SetEnabled(false);
}

void TPictureEditorFrame::btnFilterClick(TObject*) {
  AbandonPendingCrop();
  ShowFilterPanel();
}

void TPictureEditorFrame::btnRepairRedeyeClick(TObject*) {
  AbandonPendingCrop();
  ShowRedEyePanel();
}

// ---- Colour adjustment ---------------------------------------------------------------------------

void TPictureEditorFrame::ShowAdjustValues() {
  // The captions come straight from the slider positions, so callers set the sliders first.
  lblHueValue->SetCaption(IntToStr(tbHue->Position()));
  lblSaturationValue->SetCaption(IntToStr(tbSaturation->Position()));
  lblBrightnessValue->SetCaption(IntToStr(tbBrightness->Position()));
  lblContrastValue->SetCaption(IntToStr(tbContrast->Position()));
}

// Hue, saturation and brightness are parameters of one filter, so all three are sent whichever
// slider moved. The fourth value pads the array.
void TPictureEditorFrame::ApplyColorAdjust() {
  const Integer index = effect_->IndexOf(kHueSaturationLightness);
  if (index < 0) return;
  const Integer params[4] = {tbHue->Position(), tbSaturation->Position(), tbBrightness->Position(), 0};
  effect_->Apply(index, params);
}

// Contrast goes in the first parameter, the same place ReadBackControls reads it from. The numbers
// are refreshed even when the filter is not found.
void TPictureEditorFrame::ApplyContrast() {
  const Integer index = effect_->IndexOf(kBrightnessContrast);
  if (index >= 0) {
    const Integer params[4] = {tbContrast->Position(), 0, 0, 0};
    effect_->Apply(index, params);
  }
  ShowAdjustValues();
}

void TPictureEditorFrame::tbAdjustChanging(TObject*) { ShowAdjustValues(); }

void TPictureEditorFrame::tbAdjustChange(TObject* Sender) {
  // Positions set by code end here; otherwise reading back an undone edit would apply it as a new
  // one.
  if (settingControls_) return;
  if (Sender == tbContrast)
    ApplyContrast();
  else
    ApplyColorAdjust();
  NotifyModified(true);
}

void TPictureEditorFrame::btnAutoRepairClick(TObject*) {
  // The repair is found by position: it is the last filter of the library, so it depends on the
  // library's order. An empty list does nothing.
  const Integer last = effect_->GetCount() - 1;
  if (last < 0) return;
  const Integer params[4] = {0, 0, 0, 0};
  effect_->Apply(last, params);
  NotifyModified(true);
}

// ---- Filters -------------------------------------------------------------------------------------

void TPictureEditorFrame::pvFilterClick(TObject*) {
  // Selections made by ShowFilterPanel and ReadBackControls arrive under this flag and must not
  // switch filters.
  if (settingControls_) return;
  const int item = pvFilter->ItemIndex();
  // Clicking the filter already in force changes nothing, and does not mark the slide as modified.
  if (item < 0 || item == selectedFilter_ + 1) return;
  // The old filter goes off before the new one comes on, so the list's filters do not add up.
  // Going from item 3 to item 5 disables filter 2, enables filter 4 and sets selectedFilter_ to 4.
  if (selectedFilter_ >= 0) effect_->Enable(selectedFilter_, 0);
  if (item == 0) {
    selectedFilter_ = -1;
  } else {
    effect_->Enable(item - 1, -1);
    selectedFilter_ = item - 1;
  }
  // For item 0 this passes -1, which hides all the parameter sliders.
  ShowFilterParams(item - 1);
  NotifyModified(true);
}

// Shows one labelled slider per parameter of the filter and hides the rest. A negative index means
// no filter and leaves all three hidden.
void TPictureEditorFrame::ShowFilterParams(Integer Index) {
  TKXLabel* const labels[3] = {lblParam0, lblParam1, lblParam2};
  TKXVideoTrackBar* const bars[3] = {vtbParam0, vtbParam1, vtbParam2};
  Integer count = 0;
  Integer values[4] = {0, 0, 0, 0};
  if (Index >= 0) effect_->GetParams(Index, count, values);
  // There are three sliders, so a filter that reports more parameters shows none rather than an
  // incomplete set.
  if (count < 1 || count > 3) count = 0;
  for (Integer r = 0; r < 3; ++r) {
    const bool shown = r < count;
    if (shown) {
      labels[r]->SetCaption(GetEffectParamCaption(effect_->GetParamName(Index, r)));
      // Set silently: a reaction to the first slider would apply the filter while the other two
      // still held the former filter's positions.
      SetSliderSilently(bars[r], values[r]);
    }
    labels[r]->SetVisible(shown);
    bars[r]->SetVisible(shown);
  }
}

// Sends the positions of all three sliders, hidden ones included, to the filter selected in the
// list. Item 0 or no selection has no filter to change.
void TPictureEditorFrame::vtbParamChange(TObject*) {
  if (settingControls_) return;
  const int item = pvFilter->ItemIndex();
  if (item <= 0) return;
  const Integer params[4] = {vtbParam0->Position(), vtbParam1->Position(), vtbParam2->Position(), 0};
  effect_->Apply(item - 1, params);
  NotifyModified(true);
}

// ---- Crop ----------------------------------------------------------------------------------------

void TPictureEditorFrame::rbCropClick(TObject* Sender) {
  // The flag covers radio buttons checked by code, as in CancelPendingCrop and ReadBackControls.
  // The cast relies on the handler being attached to radio buttons.
  if (settingControls_) return;
  OnCropStyleChosen(static_cast<TKXRadioButton*>(Sender));
}

// A style other than rbNoCrop begins drawing: zoom and turns are locked, and the crop waits for
// Apply. Choosing rbNoCrop takes effect at once, without Apply.
void TPictureEditorFrame::OnCropStyleChosen(TKXRadioButton* Button) {
  // Must be read before SetCropType changes it; CancelPendingCrop returns to this type.
  savedCropType_ = GetCropType();
  cropPending_ = true;
  btnReadyCrop->SetEnabled(false);
  btnApply->SetEnabled(true);
  if (Button != rbNoCrop) {
    EnableZoomAndRotate(false);
    SetCropType(Button == rb4to3 ? kCrop4To3 : Button == rb16To9 ? kCrop16To9 : kCropFree);
    UpdateCropFields();
    return;
  }
  EnableZoomAndRotate(true);
  // No crop is in force afterwards, whether one was applied or only drawn;
  // only taking an applied one away counts.
  const bool cropped = IsCroped();
  SetCropType(kCropNone);
  if (cropped) Usage(u"no_crop_photo");
  UpdateCropFields();
  // Nothing is left to confirm, so a later CancelPendingCrop does not bring the old type back.
  cropPending_ = false;
  CancelCropImage();
  btnApply->SetEnabled(false);
  btnReadyCrop->SetEnabled(false);
  // The element is cleared as well, with a zero rectangle, so that it agrees with the library.
  StoreCropInElement(GetCropType(), 0, 0, 0, 0);
}

// Writes the crop to the photo element, together with the picture size that goes with the
// rectangle. Without a photo it does nothing.
void TPictureEditorFrame::StoreCropInElement(Integer CropType, float Left, float Top, float Right, float Bottom) {
  if (IPhoto* photo = Photo()) {
    photo->SetCropType(CropType);
    photo->SetCropRect(Left, Top, Right, Bottom, pictureWidth_, pictureHeight_);
  }
}

// Confirms the drawn crop. The library crops first, and the rectangle is read back from it for the
// element. Afterwards Apply and the button for drawing again trade places, and zoom and turns come
// back.
void TPictureEditorFrame::btnApplyClick(TObject*) {
  CropImage();
  cropPending_ = false;
  UpdateCropFields();
  NotifyModified(true);
  btnReadyCrop->SetEnabled(true);
  btnApply->SetEnabled(false);
  EnableZoomAndRotate(true);
  float l = 0, t = 0, r = 0, b = 0;
  GetImageCropRect(l, t, r, b);
  // Fractions are dropped, as in UpdateCropFields, so the element gets the same whole coordinates
  // the fields start from: 10.9 is stored as 10.
  StoreCropInElement(GetCropType(), std::trunc(l), std::trunc(t), std::trunc(r), std::trunc(b));
  Usage(rbNoCrop->Checked()  ? u"no_crop_photo"
        : rb4to3->Checked()  ? u"crop_photo_4_3"
        : rb16To9->Checked() ? u"crop_photo_16_9"
                             : u"custom_crop_photo");
}

void TPictureEditorFrame::btnReadyCropClick(TObject*) {
  // Drawing needs a style, so rbManual replaces rbNoCrop. It is checked silently, because its
  // handler would otherwise start a new crop before BeginRecrop does.
  if (rbNoCrop->Checked()) {
    const bool before = settingControls_;
    settingControls_ = true;
    rbManual->SetChecked(true);
    settingControls_ = before;
  }
  BeginRecrop();
}

// Opens an applied crop for drawing again. The present type is saved for CancelPendingCrop, and
// the crop in force is taken off before the crop frame is enabled.
void TPictureEditorFrame::BeginRecrop() {
  savedCropType_ = GetCropType();
  cropPending_ = true;
  btnReadyCrop->SetEnabled(false);
  btnApply->SetEnabled(true);
  EnableZoomAndRotate(false);
  CancelCropImage();
  EnableCropImage(-1);
  UpdateCropFields();
}

// Shows the library's rectangle in scaled pixels: fractions are cut first, then the values are
// scaled and rounded. At a scale of 2.5, a left of 10.9 and a right of 110.2 show as 25 and 275,
// and the width as 250.
void TPictureEditorFrame::UpdateCropFields() {
  const double scale = ComputeScale();
  float l = 0, t = 0, r = 0, b = 0;
  GetImageCropRect(l, t, r, b);
  const double left = std::trunc(l), top = std::trunc(t), right = std::trunc(r), bottom = std::trunc(b);
  edtLeft->SetText(IntToStr(std::lround(left * scale)));
  edtTop->SetText(IntToStr(std::lround(top * scale)));
  edtRight->SetText(IntToStr(std::lround(right * scale)));
  edtBottom->SetText(IntToStr(std::lround(bottom * scale)));
  // The size is rounded separately and can differ by one from the fields: at a scale of 1.5, edges
  // 1 and 4 show as 2 and 6, but the width 4.5 shows as 5.
  lblCutSize->SetCaption(Format(u"%d * %d", {Integer(std::lround(scale * (right - left))),
                                             Integer(std::lround(scale * (bottom - top)))}));
}

void TPictureEditorFrame::CancelPendingCrop() {
  // Without a pending crop savedCropType_ may be out of date, so nothing is touched.
  if (!cropPending_) return;
  CancelCropImage();
  SetCropType(savedCropType_);
  cropPending_ = false;
  // The controls follow the crop in force again.
  const Integer type = GetCropType();
  // The radio button is checked silently; its handler would otherwise mark the crop as pending
  // again.
  const bool before = settingControls_;
  settingControls_ = true;
  (type == kCrop4To3 ? rb4to3 : type == kCrop16To9 ? rb16To9 : type == kCropFree ? rbManual : rbNoCrop)
      ->SetChecked(true);
  settingControls_ = before;
  btnApply->SetEnabled(false);
  btnReadyCrop->SetEnabled(type != kCropNone);
  EnableZoomAndRotate(true);
  UpdateCropFields();
}

// ---- Red eyes ------------------------------------------------------------------------------------

void TPictureEditorFrame::btnRegionClick(TObject*) {
  // While the region is being marked the other tools stay locked. The correct and cancel buttons
  // of the red eye group unlock them.
  SelectRedEyeRegion(1);
  EnableTools(false);
}

void TPictureEditorFrame::btnCorrectRedEyeClick(TObject*) {
  // The correction runs while the region tool is still set; the tool is switched off afterwards.
  CorrectRedEye(1);
  SetPictureEditTool(0);
  NotifyModified(true);
  EnableTools(true);
}

void TPictureEditorFrame::btnRedeyeCancelClick(TObject*) {
  // The marked region is dropped before the tool ends and the correction is called with 0. The
  // slide is not marked as modified.
  ClearRedEyeRegion();
  SetPictureEditTool(0);
  CorrectRedEye(0);
  EnableTools(true);
}

// Locks everything that could change the picture during red eye work. The red eye group's own
// buttons are not in the list, so there is a way to finish.
void TPictureEditorFrame::EnableTools(bool Enabled) {
  for (TControl* c : std::initializer_list<TControl*>{btnAdjust, btnCrop, btnFilter, btnRepairRedeye, btnTurnLeft,
                                                      btnTurnRight, btnTopToBottom, btnLeftToRight, btnZoomIn,
                                                      btnZoomOut, vtbZoomInOut, btnRestore, btnAutoRepair, tbHue,
                                                      tbSaturation, tbBrightness, tbContrast})
    c->SetEnabled(Enabled);
  // The loop has enabled both zoom buttons, so the one at its limit has to be disabled again.
  if (Enabled) UpdateZoomButtons();
}

// ---- Turns, zoom, Restore ------------------------------------------------------------------------

void TPictureEditorFrame::Turn(Integer Code) {
  RotateImage2(Code);
  NotifyModified(true);
}

void TPictureEditorFrame::btnTurnLeftClick(TObject*) { Turn(kTurnLeft); }
void TPictureEditorFrame::btnTurnRightClick(TObject*) { Turn(kTurnRight); }
void TPictureEditorFrame::btnTopToBottomClick(TObject*) { Turn(kFlipTopToBottom); }
void TPictureEditorFrame::btnLeftToRightClick(TObject*) { Turn(kFlipLeftToRight); }

// A zoom button works while the slider is enabled and there is room left in its direction. At the
// minimum just btnZoomIn is on.
void TPictureEditorFrame::UpdateZoomButtons() {
  const bool on = vtbZoomInOut->Enabled();
  btnZoomIn->SetEnabled(on && zoom_ < vtbZoomInOut->Max());
  btnZoomOut->SetEnabled(on && zoom_ > vtbZoomInOut->Min());
}

// Sets a zoom from code. The value is clamped, so with a range of 0 to 100 a step from 95 ends at
// 100. The slider moves silently, since its handler would zoom the picture a second time.
void TPictureEditorFrame::SetZoom(Integer Zoom) {
  zoom_ = std::clamp<Integer>(Zoom, vtbZoomInOut->Min(), vtbZoomInOut->Max());
  SetSliderSilently(vtbZoomInOut, zoom_);
  ZoomInZoomOutPicture(zoom_);
  UpdateZoomButtons();
}

void TPictureEditorFrame::btnZoomInClick(TObject*) {
  SetZoom(std::min<Integer>(zoom_ + kZoomStep, vtbZoomInOut->Max()));
  Usage(u"zoom_in");
}

void TPictureEditorFrame::btnZoomOutClick(TObject*) {
  SetZoom(std::max<Integer>(zoom_ - kZoomStep, vtbZoomInOut->Min()));
  Usage(u"zoom_out");
}

// While the slider is dragged its position is taken as it is: it lies within the limits, and the
// slider needs no setting back.
void TPictureEditorFrame::vtbZoomInOutChanging(TObject*) {
  if (settingControls_) return;
  zoom_ = vtbZoomInOut->Position();
  ZoomInZoomOutPicture(zoom_);
  UpdateZoomButtons();
}

// Used to lock the picture while a crop is drawn. zoom_ is left alone, so the former zoom returns
// from the slider when enabled again.
void TPictureEditorFrame::EnableZoomAndRotate(bool Enabled) {
  for (TControl* c : std::initializer_list<TControl*>{btnTurnLeft, btnTurnRight, btnTopToBottom, btnLeftToRight,
                                                      btnZoomIn, btnZoomOut, vtbZoomInOut, btnRestore})
    c->SetEnabled(Enabled);
  // While a crop is drawn the picture shows whole; the slider keeps its value.
  ZoomInZoomOutPicture(Enabled ? vtbZoomInOut->Position() : vtbZoomInOut->Min());
  if (Enabled) UpdateZoomButtons();
}

void TPictureEditorFrame::btnRestoreClick(TObject*) {
  RestorePicture();
  Usage(u"restore_photo");
}

// ---- Undo and redo -------------------------------------------------------------------------------

void TPictureEditorFrame::UndoStep() {
  // With nothing to undo the slide is not marked as modified.
  if (!CanUndoEdit()) return;
  UndoEdit();
  // The library now holds other values than the controls show, so they are read back before the
  // change is reported.
  ReadBackControls();
  NotifyModified(true);
}

void TPictureEditorFrame::RedoStep() {
  if (!CanRedoEdit()) return;
  RedoEdit();
  ReadBackControls();
  NotifyModified(true);
}

// Brings sliders, filter list and crop buttons in line with the library after an undo or redo. The
// flag stays set throughout, or each control set here would apply its value as a new edit.
void TPictureEditorFrame::ReadBackControls() {
  const bool before = settingControls_;
  settingControls_ = true;
  Integer count = 0;
  Integer values[4] = {0, 0, 0, 0};
  if (const Integer hsl = effect_->IndexOf(kHueSaturationLightness); hsl >= 0) {
    effect_->GetParams(hsl, count, values);
    // The values are trusted to fill all three sliders when the count matches exactly; otherwise
    // the sliders keep their positions.
    if (count == 3) {
      tbHue->SetPosition(values[0]);
      tbSaturation->SetPosition(values[1]);
      tbBrightness->SetPosition(values[2]);
    }
  }
  if (const Integer bc = effect_->IndexOf(kBrightnessContrast); bc >= 0) {
    effect_->GetParams(bc, count, values);
    // The first value is the contrast, as ApplyContrast sends it.
    if (count == 2) tbContrast->SetPosition(values[0]);
  }
  ShowAdjustValues();
  // The filter in effect among those the list offers.
  selectedFilter_ = -1;
  // The last three filters are left out; with 20 filters the loop covers 0 to 16. The first one
  // applied wins, and with none the selection stays -1, which is item 0.
  for (Integer i = 0; i + 3 < effect_->GetCount(); ++i)
    if (effect_->IsApplied(i)) {
      selectedFilter_ = i;
      break;
    }
  // An unfilled list has no item to select; ShowFilterPanel selects it when it fills the list.
  if (filterListFilled_) pvFilter->SetItemIndex(selectedFilter_ + 1);
  ShowFilterParams(selectedFilter_);
  const Integer type = GetCropType();
  (type == kCrop4To3 ? rb4to3 : type == kCrop16To9 ? rb16To9 : type == kCropFree ? rbManual : rbNoCrop)
      ->SetChecked(true);
  settingControls_ = before;
  UpdateCropFields();
}

// ---- Layouts -------------------------------------------------------------------------------------

void TPictureEditorFrame::ShowPhotoLayout() {
  // The editor group starts 3 pixels right of the picture, so the background must already have its
  // final bounds.
  const int right = imgBackGround->Left() + imgBackGround->Width();
  gbEditor->SetBounds(right + 3, 5, gbEditor->Width(), gbEditor->Height());
  for (TControl* c : std::initializer_list<TControl*>{pnlBlankColor1, cbGradientColor, gbGradientColor})
    c->SetVisible(false);
  gbEditor->SetVisible(true);
  for (TControl* c : std::initializer_list<TControl*>{btnTurnLeft, btnTurnRight, btnTopToBottom, btnLeftToRight,
                                                      btnZoomOut, vtbZoomInOut, btnZoomIn, btnRestore})
    c->SetVisible(true);
  for (TKXRadioButton* rb : {rbNoCrop, rb4to3, rb16To9, rbManual}) rb->SetEnabled(true);
  btnApply->SetEnabled(false);
  // Set silently, so the middle positions are shown without applying a filter.
  for (TKXVideoTrackBar* bar : {tbHue, tbSaturation, tbBrightness, tbContrast}) SetSliderSilently(bar, 50);
  ShowAdjustValues();
  EnableZoomAndRotate(true);
  EnableTools(true);
  // Comes after the enabling calls, because UpdateZoomButtons looks at whether the slider is
  // enabled. It also replaces the old zoom which EnableZoomAndRotate has just restored from the
  // slider.
  SetZoom(vtbZoomInOut->Min());
  ShowAdjustPanel();
}

void TPictureEditorFrame::ShowBlankLayout() {
  gbEditor->SetVisible(false);
  for (TControl* c : std::initializer_list<TControl*>{btnTurnLeft, btnTurnRight, btnTopToBottom, btnLeftToRight,
                                                      btnZoomOut, vtbZoomInOut, btnZoomIn, btnRestore})
    c->SetVisible(false);
  const int right = imgBackGround->Left() + imgBackGround->Width();
  const int groupLeft = right + 3;
  // The first colour's label 10 pixels right of the picture at top 14, its
  // box at top 8 in line with the others' boxes (on their panel, which
  // starts where the group does).
  pnlBlankColor1->SetBounds(groupLeft, 0, Width() - groupLeft - 4, 34);
  // Subtracting groupLeft turns the position into one on the panel. With the picture ending at 600
  // the panel starts at 603 and the label gets 7, which is 610 on the frame.
  lblAdvClr1->SetBounds(right + 10 - groupLeft, 14, lblAdvClr1->Width(), lblAdvClr1->Height());
  cbBackGroundClr1->SetBounds(cbBackGroundClr2->Left(), 8, cbBackGroundClr1->Width(), cbBackGroundClr1->Height());
  gbGradientColor->SetBounds(groupLeft, 42, Width() - groupLeft - 4, Height() - 42 - 4);
  // The check box lies at 35 and the group starts at 42, so they overlap, and the box has to be
  // brought to the front below.
  cbGradientColor->SetBounds(groupLeft + 7, 35, cbGradientColor->Width(), cbGradientColor->Height());
  for (TControl* c : std::initializer_list<TControl*>{pnlBlankColor1, cbGradientColor, gbGradientColor})
    c->SetVisible(true);
  cbGradientColor->BringToFront();
  // The order matters: ReadFill refreshes the kept values that ReadFillType and ShowColours
  // display, and the direction list must be filled before ShowColours selects an item in it.
  ReadFill();
  FillDirections();
  ReadFillType();
  ShowColours();
}

// ---- Blank slides --------------------------------------------------------------------------------

void TPictureEditorFrame::FillDirections() {
  // Filled once per frame; the captions keep the language in use at that moment.
  if (directionsFilled_) return;
  directionsFilled_ = true;
  const UnicodeString folder = ComMgrProgramFolder() + u"Resource/BlankThumbnail/";
  TKXPhotoList* items = pvGrdDirection->Items();
  // Groups the changes, so the list need not update after each added picture.
  items->BeginUpdate();
  items->ClearPhotos();
  for (const TBlankDirectionItem& item : BlankDirectionItems)
    items->AddFileItem(GetLangString(item.StringId), folder + item.Picture);
  items->EndUpdate();
}

// A solid fill uses the first colour alone, so the other two colours and the direction are
// disabled unless the fill is a gradient.
void TPictureEditorFrame::ReadFillType() {
  const bool gradient = fillType_ == static_cast<Integer>(filters::TFillType::Gradient);
  cbGradientColor->SetChecked(gradient);
  for (TControl* c : std::initializer_list<TControl*>{gbGradientColor, lblAdvClr2, cbBackGroundClr2, lblAdvClr3,
                                                      cbBackGroundClr3, pvGrdDirection})
    c->SetEnabled(gradient);
}

// Puts the kept colours into the boxes, converting from the library's ARGB to TColor. The flag
// stops the boxes from filling the slide again with what they were just given.
void TPictureEditorFrame::ShowColours() {
  const bool before = settingControls_;
  settingControls_ = true;
  cbBackGroundClr1->SetSelected(static_cast<TColor>(ArgbToColor(colours_[0])));
  cbBackGroundClr2->SetSelected(static_cast<TColor>(ArgbToColor(colours_[1])));
  cbBackGroundClr3->SetSelected(static_cast<TColor>(ArgbToColor(colours_[2])));
  // The kept direction has a meaning in the list just for a gradient; for other fills the list's
  // selection is left as it was.
  if (fillType_ == static_cast<Integer>(filters::TFillType::Gradient))
    pvGrdDirection->SetItemIndex(filters::ListItemOfDirection(direction_));
  settingControls_ = before;
}

// Without a picture the kept values stay, so colours chosen before one exists are not lost.
void TPictureEditorFrame::ReadFill() {
  if (hasPicture_) GetColor(colours_[0], colours_[1], colours_[2], direction_, fillType_);
}

// With a picture the library fills it, and the values are read back, so the frame keeps what the
// library reports. Without one the values are simply stored.
void TPictureEditorFrame::FillWith(Cardinal Color1, Cardinal Color2, Cardinal Color3, Integer Direction,
                                   Integer Type) {
  if (hasPicture_) {
    FillColor(Color1, Color2, Color3, Direction, Type);
    ReadFill();
    return;
  }
  colours_[0] = Color1;
  colours_[1] = Color2;
  colours_[2] = Color3;
  direction_ = Direction;
  fillType_ = Type;
}

void TPictureEditorFrame::cbBackGroundClrChange(TObject* Sender) {
  if (settingControls_) return;
  // Refreshed first, so that changing one colour sends the library's present values for the rest.
  ReadFill();
  const int which = Sender == cbBackGroundClr1 ? 0 : Sender == cbBackGroundClr2 ? 1 : 2;
  Cardinal colours[3] = {colours_[0], colours_[1], colours_[2]};
  // Replaces one entry; the other two colours, the direction and the fill type pass through
  // unchanged.
  colours[which] = ColorToArgb(static_cast<Cardinal>(static_cast<TKXColorComboxEx*>(Sender)->Selected()));
  FillWith(colours[0], colours[1], colours[2], direction_, fillType_);
  NotifyModified(true);
}

void TPictureEditorFrame::cbGradientColorClick(TObject*) {
  if (settingControls_) return;
  ReadFill();
  const Integer type = static_cast<Integer>(cbGradientColor->Checked() ? filters::TFillType::Gradient
                                                                       : filters::TFillType::Solid);
  // Changes the fill type alone. Colours and direction are passed on as read, so they remain part
  // of the fill when the gradient is switched off.
  FillWith(colours_[0], colours_[1], colours_[2], direction_, type);
  ReadFillType();
  ShowColours();
  NotifyModified(true);
}

void TPictureEditorFrame::pvGrdDirectionClick(TObject*) {
  if (settingControls_) return;
  const int item = pvGrdDirection->ItemIndex();
  // A click that selects no item leaves the direction as it is.
  if (item < 0) return;
  ReadFill();
  // The item's position is converted to the library's direction code; ListItemOfDirection does the
  // reverse in ShowColours.
  FillWith(colours_[0], colours_[1], colours_[2], filters::DirectionOfListItem(item), fillType_);
  NotifyModified(true);
}
