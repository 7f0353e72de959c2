// The video clip frame's right-hand panel and turn buttons: the crop (mode
// and rectangle through the player's editing interface, shown in the
// preview at once), the quarter turns and flips, and the filter list with
// its parameter rows (switched in the clip element, shown after a refresh).
#include <initializer_list>

#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "editors/VideoClipEditor.h"
#include "resources/ResControlUtils.h"
#include "core/ComMgr.h"
#include "controls/ZLMProductClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr Word kUp = 38, kDown = 40;

UnicodeString SizeText(int width, int height) { return Format(u"%d * %d ", {width, height}); }

// Crop modes, as the element and the player count them.
enum : int { kNoCrop = 0, k16x9 = 1, k4x3 = 2, kManual = 3 };

}  // namespace

TComPtr<IVideoFilters> TVideoClipEditorFrame::Filters() const { return Clip().As<IVideoFilters>(); }

// Numbers the sides left 0, right 1, top 2, bottom 3. cropBounds_, lastCropBox_ and the array in
// ReadBackCropBox use the same numbers, while the crop interfaces take left, top, right, bottom;
// mixing the two orders would swap the right and top edges.
TKXSpinEdit* TVideoClipEditorFrame::CropBox(int side) const {
  switch (side) {
    case 0: return edtLeft;
    case 1: return edtRight;
    case 2: return edtTop;
    default: return edtBottom;
  }
}

TLabel* TVideoClipEditorFrame::ParamLabel(int row) const { return row == 0 ? lblParam0 : row == 1 ? lblParam1 : lblParam2; }

TKXVideoTrackBar* TVideoClipEditorFrame::ParamBar(int row) const {
  return row == 0 ? vtbParam0 : row == 1 ? vtbParam1 : vtbParam2;
}

// ---- Loading ------------------------------------------------------------------------------------------

void TVideoClipEditorFrame::LoadCropAndFilter() {
  const TComPtr<IVideo> video = Clip().As<IVideo>();
  if (!video) return;
  Integer w = 0, h = 0, mode = 0;
  video->GetWidth(&w);
  video->GetHeight(&h);
  lblDisplayOrgSize->SetCaption(SizeText(w, h));
  // Upper limits in the side order of CropBox. Left and top stop one short of the picture's size,
  // so that a column and a row can remain: 1920 x 1080 gives 1919, 1920, 1079 and 1080.
  // LoadCropRect needs them filled.
  cropBounds_[0] = w - 1;
  cropBounds_[1] = w;
  cropBounds_[2] = h - 1;
  cropBounds_[3] = h;
  LoadCropRect();
  video->GetCropMode(&mode);
  SelectCropModeQuietly(mode);
  // Minus one stands for no filter. The search stops at the first enabled one, as the frame keeps
  // track of a single filter; filterIndexAtOpen_ is what CommitClip later compares with.
  filterIndex_ = filterIndexAtOpen_ = -1;
  if (const TComPtr<IVideoFilters> filters = Filters()) {
    Integer n = 0;
    filters->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      WordBool on = WordFalse;
      if (SUCCEEDED(filters->IsEnabled(i, &on)) && on) {
        filterIndex_ = filterIndexAtOpen_ = i;
        break;
      }
    }
  }
}

// Shows the crop stored in the clip, whereas ReadCropRect shows the one the player is working on.
// Needs a video clip and filled cropBounds_; LoadCropAndFilter sees to both before the call.
void TVideoClipEditorFrame::LoadCropRect() {
  const TComPtr<IVideo> video = Clip().As<IVideo>();
  Integer l = 0, t = 0, r = 0, b = 0;
  video->GetCropRect(&l, &t, &r, &b);
  // Four zeros mean that no crop is stored, so the whole picture is shown: for a 1280 x 720 clip,
  // left 0, right 1280, top 0 and bottom 720.
  if (l == 0 && t == 0 && r == 0 && b == 0) {
    r = cropBounds_[1];
    b = cropBounds_[3];
  }
  // Every box is limited by the picture, not by the cut size nor by the
  // design's limit: a stored crop shows as it is (a left edge past 1000 on
  // a wide clip too) and survives an edit of another box.
  edtLeft->SetMaxValue(cropBounds_[0]);
  edtRight->SetMaxValue(cropBounds_[1]);
  edtTop->SetMaxValue(cropBounds_[2]);
  edtBottom->SetMaxValue(cropBounds_[3]);
  ShowCutRect(l, t, r, b);
}

void TVideoClipEditorFrame::ShowCutRect(int left, int top, int right, int bottom) {
  lblDisplayCutSize->SetCaption(SizeText(right - left, bottom - top));
  // The old flag value is put back rather than cleared, because PlayerCropping gets here with the
  // flag already set and relies on it until its own end. While it is set, edtCropChange ignores
  // the four changes, which would otherwise send half-updated rectangles to the player.
  const bool was = updatingFromPlayer_;
  updatingFromPlayer_ = true;
  edtLeft->SetValue(left);
  edtRight->SetValue(right);
  edtTop->SetValue(top);
  edtBottom->SetValue(bottom);
  updatingFromPlayer_ = was;
}

namespace {

TKXRadioButton* CropRadio(TVideoClipEditorFrame& f, int mode) {
  switch (mode) {
    case k16x9: return f.rb16To9;
    case k4x3: return f.rb4to3;
    case kManual: return f.rbManual;
    default: return f.rbNoCrop;
  }
}

}  // namespace

void TVideoClipEditorFrame::SelectCropModeQuietly(int mode) {
  // Checking the button can raise its click handler; the flag makes rbCropStyleClick return early,
  // so no mode reaches the player. The position boxes, which ApplyCropMode would have switched,
  // are therefore set here.
  selectingQuietly_ = true;
  CropRadio(*this, mode)->SetChecked(true);
  selectingQuietly_ = false;
  SetCutPositionEnabled(mode == kManual);
}

void TVideoClipEditorFrame::SetCutPositionEnabled(bool enabled) { SetControlsEnabled(gbCutPosition, enabled); }

// ---- The two panels ------------------------------------------------------------------------------------

void TVideoClipEditorFrame::btnCropClick(TObject*) { ShowCropPanel(); }

void TVideoClipEditorFrame::btnFilterClick(TObject*) {
  ShowFilterPanel();
  FillFilterList();
}

void TVideoClipEditorFrame::ShowCropPanel() {
  gbFilter->SetVisible(false);
  btnCrop->SetBounds(3, 3, btnCrop->Width(), btnCrop->Height());
  btnFilter->SetBounds(3, gbEditor->Height() - btnFilter->Height() - 3, btnFilter->Width(), btnFilter->Height());
  const int top = btnCrop->Top() + btnCrop->Height() + 1;
  // The panel fills the gap between the two buttons. With gbEditor 400 high and both buttons 24,
  // it starts at 28, btnFilter sits at 373 and the height is 344; std::max keeps a very low frame
  // from giving a negative height.
  gbCrop->SetBounds(3, top, gbCrop->Width(), std::max(0, btnFilter->Top() - 1 - top));
  gbCrop->SetVisible(true);
  btnReadyCrop->SetEnabled(!rbNoCrop->Checked());
  btnApply->SetEnabled(false);
}

void TVideoClipEditorFrame::ShowFilterPanel() {
  // A crop chosen but not applied gives way to no crop at all.
  if (btnApply->Enabled()) rbNoCrop->Click();
  gbCrop->SetVisible(false);
  btnCrop->SetBounds(3, 3, btnCrop->Width(), btnCrop->Height());
  btnFilter->SetBounds(3, btnCrop->Top() + btnCrop->Height() + 1, btnFilter->Width(), btnFilter->Height());
  const int top = btnFilter->Top() + btnFilter->Height() + 1;
  gbFilter->SetBounds(3, top, gbFilter->Width(), std::max(0, gbEditor->Height() - 2 - top));
  gbFilter->SetVisible(true);
}

// ---- Crop ---------------------------------------------------------------------------------------------

void TVideoClipEditorFrame::rbCropStyleClick(TObject* sender) {
  if (selectingQuietly_) return;
  const int mode = sender == rb4to3 ? k4x3 : sender == rb16To9 ? k16x9 : sender == rbManual ? kManual : kNoCrop;
  ApplyCropMode(mode);
}

// Hands the mode to the player for the preview; btnApplyClick makes it final. Until then btnApply
// stays enabled, and that state is the mark of a pending crop which ShowFilterPanel and the
// destructor read.
void TVideoClipEditorFrame::ApplyCropMode(int mode) {
  SetCutPositionEnabled(mode == kManual);
  const TComPtr<IVideoEditer> editer = Editer();
  if (!editer) return;
  editer->SetCropMode(mode);
  btnReadyCrop->SetEnabled(false);
  btnApply->SetEnabled(true);
  for (TKXRadioButton* rb : {rbNoCrop, rb4to3, rb16To9, rbManual}) rb->SetEnabled(true);
  // No crop needs no confirmation and is applied at once, which also turns btnApply off again, so
  // no pending crop is left behind.
  if (mode == kNoCrop) btnApplyClick(btnApply);
  ReadCropRect();
  if (!loading_) MarkModified(true);
}

void TVideoClipEditorFrame::btnReadyCropClick(TObject*) {
  // From no crop the button starts a manual one, so the mode computed below is then kManual, not
  // kNoCrop.
  if (rbNoCrop->Checked()) SelectCropModeQuietly(kManual);
  const int mode = rb4to3->Checked() ? k4x3 : rb16To9->Checked() ? k16x9 : rbManual->Checked() ? kManual : kNoCrop;
  ApplyCropMode(mode);
}

void TVideoClipEditorFrame::btnApplyClick(TObject*) {
  if (const TComPtr<IVideoEditer> editer = Editer()) editer->ApplyCrop();
  ReadCropRect();
  btnApply->SetEnabled(false);
  btnReadyCrop->SetEnabled(true);
  MarkModified(true);
  ReportUsageEvent(u"crop_video");
}

void TVideoClipEditorFrame::ReadCropRect() {
  const TComPtr<IVideo> video = Clip().As<IVideo>();
  const TComPtr<IVideoEditer> editer = Editer();
  if (!video || !editer) return;
  Integer l = 0, t = 0, r = 0, b = 0;
  editer->GetCropRect(&l, &t, &r, &b);
  if (l == 0 && t == 0 && r == 0 && b == 0) {
    video->GetWidth(&r);
    video->GetHeight(&b);
  }
  ShowCutRect(l, t, r, b);
}

void TVideoClipEditorFrame::edtCropKeyDown(TObject* sender, Word&, TShiftState) {
  for (int side = 0; side < 4; ++side)
    if (CropBox(side) == sender) lastCropBox_ = side;
  if (sender == edtLeft) ReadBackCropBox();
}

void TVideoClipEditorFrame::edtCropChange(TObject* sender) {
  // Changes made by the code itself must not go back to the player: the boxes are then set one by
  // one and pass through mixed rectangles.
  if (loading_ || updatingFromPlayer_) return;
  int side = 0;
  while (side < 3 && CropBox(side) != sender) ++side;
  // The spin buttons change a box without a key: the box read back is the one changed.
  lastCropBox_ = side;
  const int l = edtLeft->Value(), r = edtRight->Value(), t = edtTop->Value(), b = edtBottom->Value();
  // A right or bottom edge still being typed may lie before its opposite edge: with left at 100,
  // typing 640 passes through 6 and 64. Returning here leaves such a number in the box; reading
  // back would overwrite it in mid-typing.
  if ((side == 1 && l >= r) || (side == 3 && t >= b)) return;
  const int value = CropBox(side)->Value();
  // A value over the limit is not sent, and the read-back below then replaces it with the player's
  // current edge.
  if (value <= cropBounds_[side]) SendCropRect();
  ReadBackCropBox();
}

void TVideoClipEditorFrame::SendCropRect() {
  if (updatingFromPlayer_) return;
  const int l = edtLeft->Value(), r = edtRight->Value(), t = edtTop->Value(), b = edtBottom->Value();
  if (l < r && t < b)
    if (const TComPtr<IVideoEditer> editer = Editer()) editer->SetCropRect(l, t, r, b);
  MarkModified(true);
}

void TVideoClipEditorFrame::ReadBackCropBox() {
  const TComPtr<IVideoEditer> editer = Editer();
  if (!editer) return;
  Integer rect[4] = {0, 0, 0, 0};  // left, right, top, bottom
  // The call delivers left, top, right, bottom, but the array follows CropBox, hence the indices
  // 0, 2, 1, 3; lastCropBox_ can then index both the array and the boxes.
  editer->GetCropRect(&rect[0], &rect[2], &rect[1], &rect[3]);
  const bool was = updatingFromPlayer_;
  updatingFromPlayer_ = true;
  CropBox(lastCropBox_)->SetValue(rect[lastCropBox_]);
  updatingFromPlayer_ = was;
}

// Runs when the crop changes in the player itself. The flag spans the whole update, so that the
// boxes filled by ReadCropRect do not send the same rectangle back.
void TVideoClipEditorFrame::PlayerCropping(TObject*) {
  const bool was = updatingFromPlayer_;
  updatingFromPlayer_ = true;
  if (Player->GetSource().As<IVideo>()) {
    ReadCropRect();
    if (!loading_) MarkModified(true);
  }
  updatingFromPlayer_ = was;
}

// Clicking, rather than setting the mode, runs rbCropStyleClick and ApplyCropMode, and the latter
// applies no crop at once. This works only while the button's click handler is bound.
void TVideoClipEditorFrame::DropPendingCrop() { rbNoCrop->Click(); }

// ---- Turns and flips ----------------------------------------------------------------------------------

void TVideoClipEditorFrame::RotateFlip(Integer operation) {
  if (const TComPtr<IVideoEditer> editer = Editer()) editer->RotateFlip(operation);
  MarkModified(true);
}

// RotateFlip codes: 4 and 8 turn, 2 and 1 flip; RestoreClip passes 0 as the reset.
void TVideoClipEditorFrame::btnTurnLeftClick(TObject*) { RotateFlip(4); }
void TVideoClipEditorFrame::btnTurnRightClick(TObject*) { RotateFlip(8); }
void TVideoClipEditorFrame::btnTopToBottomClick(TObject*) { RotateFlip(2); }
void TVideoClipEditorFrame::btnLeftToRightClick(TObject*) { RotateFlip(1); }

// ---- Filters ------------------------------------------------------------------------------------------

void TVideoClipEditorFrame::FillFilterList() {
  TKXPhotoList* items = pvVideoFilter->Items();
  items->BeginUpdate();
  items->Clear();
  const UnicodeString folder = ComMgrProgramFolder() + u"Resource/FilterImage/";
  // The entry for no filter takes place 0, so filter i stands at item i + 1. The click, key and
  // parameter handlers subtract that one again.
  items->AddFileItem(GetPhotoEffectCaption(u"None"), folder + u"None.jpg");
  if (const TComPtr<IVideoFilters> filters = Filters()) {
    Integer n = 0;
    filters->GetCount(&n);
    // The element's last three filters are not offered.
    for (Integer i = 0; i < n - 3; ++i) {
      WideString name;
      filters->GetName(i, &name);
      WordBool on = WordFalse;
      if (SUCCEEDED(filters->IsEnabled(i, &on)) && on) filterIndex_ = filterIndexAtOpen_ = i;
      items->AddFileItem(GetPhotoEffectCaption(name), folder + name + u".jpg");
    }
  }
  items->EndUpdate();
  // With no filter, -1 + 1 selects item 0. An enabled filter among the last three has no item:
  // with 10 filters the list has 8 items, and index 8 gives 9, so item 0 is selected instead.
  const int selected = filterIndex_ + 1 < items->Count() ? filterIndex_ + 1 : 0;
  pvVideoFilter->SetSelected(items->Item(selected));
  pvVideoFilter->SetItemFocused(items->Item(selected));
}

void TVideoClipEditorFrame::pvVideoFilterClick(TObject*) {
  TListItem* item = pvVideoFilter->Selected();
  if (!item) return;
  const int k = item->Index();
  ShowFilterParams(k - 1);
  const TComPtr<IVideoFilters> filters = Filters();
  // The previous filter goes off before the new one goes on, so the two are not enabled together.
  if (filterIndex_ >= 0 && filters) filters->Enable(filterIndex_, WordFalse);
  filterIndex_ = -1;
  if (k <= 0 || !filters) return;
  filters->Enable(k - 1, WordTrue);
  ShowFilterParams(k - 1);
  filterIndex_ = k - 1;
  Player->Refresh();
  MarkModified(true);
}

void TVideoClipEditorFrame::pvVideoFilterKeyUp(TObject*, Word& key, TShiftState) {
  if (key != kUp && key != kDown) return;
  TListItem* focused = pvVideoFilter->ItemFocused();
  if (!focused) return;
  ShowFilterParams(focused->Index() - 1);
  pvVideoFilter->SetSelected(focused);
}

void TVideoClipEditorFrame::pvVideoFilterMouseDown(TObject*, TMouseButton, TShiftState, int, int) { ApplyTimeEntry(); }

void TVideoClipEditorFrame::ShowFilterParams(int index) {
  int count = 0;
  double values[3] = {1, 1, 1};
  const TComPtr<IVideoFilters> filters = index >= 0 ? Filters() : nullptr;
  if (filters) {
    Integer c = 0, ignored = 0;
    filters->GetParamCount(index, &c);
    filters->GetParams(index, &ignored, &values[0], &values[1], &values[2]);
    // There are three rows; a count outside 1 to 3 shows none of them. A count of 2 shows rows 0
    // and 1 and hides row 2.
    if (c >= 1 && c <= 3) count = c;
  }
  for (int row = 0; row < 3; ++row) {
    const bool shown = row < count;
    if (shown) {
      WideString name;
      filters->GetParamName(index, row, &name);
      ParamLabel(row)->SetCaption(GetEffectParamCaption(name));
      ParamBar(row)->SetPosition(int(values[row]));
    }
    ParamLabel(row)->SetVisible(shown);
    ParamBar(row)->SetVisible(shown);
  }
}

void TVideoClipEditorFrame::vtbParamChange(TObject*) { SendFilterParams(); }

void TVideoClipEditorFrame::SendFilterParams() {
  TListItem* item = pvVideoFilter->Selected();
  if (!item || item->Index() <= 0) return;
  if (const TComPtr<IVideoFilters> filters = Filters())
    filters->SetParams(item->Index() - 1, vtbParam0->Position(), vtbParam1->Position(), vtbParam2->Position());
  Player->Refresh();
  MarkModified(true);
}

// Resets the list's display alone; btnResetClick has the filter itself switched off through
// RestoreClip first. The list may still be empty, as it is filled when the filter panel opens.
void TVideoClipEditorFrame::ResetFilterView() {
  TKXPhotoList* items = pvVideoFilter->Items();
  if (items->Count() > 0) {
    pvVideoFilter->SetSelected(items->Item(0));
    pvVideoFilter->SetItemFocused(items->Item(0));
  }
  ShowFilterParams(-1);
}
