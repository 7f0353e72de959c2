/*
 * Builds a modal dialog with one labelled slider per control that an IDeviceControls object
 * reports, and writes slider movements straight to the device. ShowDeviceProperties creates the
 * form, has SetControls fill rows_ and lay out the box, and shows it only if there are rows.
 * Slider handlers find their row by its index in rows_, and closing uses the values kept there to
 * undo changes unless OK was chosen.
 */
#include "output/DevicePropertyForm.h"

#include <memory>

#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_PUBLISHED(TFormDeviceProperty) {
  p.Field(u"gbxControls", &TFormDeviceProperty::gbxControls)
   .Field(u"btnDefault", &TFormDeviceProperty::btnDefault)
   .Field(u"btnOK", &TFormDeviceProperty::btnOK)
   .Field(u"btnCancel", &TFormDeviceProperty::btnCancel)
   .Method(u"SkinFormCreate", &TFormDeviceProperty::SkinFormCreate);
}

namespace {

const TClassRegistration registration{TFormDeviceProperty::StaticClass()};

// The rows' layout inside the group box, and the space around it.
constexpr int kRowTop = 24, kRowHeight = 34, kBoxBottom = 8, kButtonsHeight = 46;

}  // namespace

TFormDeviceProperty::TFormDeviceProperty(TComponent* owner) : TSkinForm(owner) {}

TFormDeviceProperty::~TFormDeviceProperty() {
  // The sliders go with the form's components, after this object's members.
  for (TRow& row : rows_) row.Slider->ClearEvents();
}

void TFormDeviceProperty::SkinFormCreate(TObject*) {
  TranslateForm(this);
  btnDefault->OnClick = [this](TObject* sender) { btnDefaultClick(sender); };
  OnClose = [this](TObject* sender, TCloseAction& action) { SkinFormClose(sender, action); };
}

// Runs once per form, before it is shown: rows are appended to rows_ and the sliders are created
// here.
int TFormDeviceProperty::SetControls(IDeviceControls* controls) {
  controls_ = controls;
  Integer count = 0;
  // A null object or a failed count gives no rows, which makes ShowDeviceProperties return false.
  if (!controls_ || FAILED(controls_->GetControlCount(&count))) count = 0;
  for (Integer i = 0; i < count; ++i) {
    TRow row;
    // A control that cannot be read is skipped, so a row's index can differ from the device's;
    // writes therefore go by Info.Id.
    if (FAILED(controls_->GetControl(i, &row.Info))) continue;
    row.Text = row.Info.Name ? UnicodeString(row.Info.Name) : UnicodeString();
    // Text now holds its own copy of the name, so the component's pointer is not kept.
    row.Info.Name = nullptr;
    row.Original = row.Info.Value;
    rows_.push_back(std::move(row));
  }
  const int width = gbxControls->Width();
  for (size_t i = 0; i < rows_.size(); ++i) {
    TRow& row = rows_[i];
    const int y = kRowTop + static_cast<int>(i) * kRowHeight;
    row.Name = new TKXLabel(this);
    row.Name->SetParent(gbxControls);
    row.Name->SetTransparent(true);
    row.Name->SetBounds(12, y + 4, 110, 18);
    row.Name->SetCaption(row.Text);
    row.Slider = new TKXVideoTrackBar(this);
    row.Slider->SetParent(gbxControls);
    // With a box 400 wide the slider is 214 wide and ends at 340, 8 before the value label at 348.
    row.Slider->SetBounds(126, y, width - 126 - 60, 24);
    row.Slider->SetMin(row.Info.Minimum);
    row.Slider->SetMax(row.Info.Maximum);
    row.Slider->SetPosition(row.Info.Value);
    row.Value = new TKXLabel(this);
    row.Value->SetParent(gbxControls);
    row.Value->SetTransparent(true);
    row.Value->SetBounds(width - 52, y + 4, 44, 18);
    row.Value->SetCaption(IntToStr(row.Info.Value));
    // Attached last, so setting the range and start position above cannot write to the device.
    row.Slider->OnChanging = [this, i](TObject*) { SliderChanging(i); };
  }
  // Three rows give 24 + 3 * 34 + 8 = 134.
  const int boxHeight = kRowTop + static_cast<int>(rows_.size()) * kRowHeight + kBoxBottom;
  gbxControls->SetHeight(boxHeight);
  const int buttonsTop = gbxControls->Top() + boxHeight + 10;
  for (TKXButton* button : {btnDefault, btnOK, btnCancel}) button->SetTop(buttonsTop);
  SetClientHeight(gbxControls->Top() + boxHeight + kButtonsHeight);
  return static_cast<int>(rows_.size());
}

void TFormDeviceProperty::SliderChanging(size_t index) {
  TRow& row = rows_[index];
  const Integer value = row.Slider->Position();
  row.Value->SetCaption(IntToStr(value));
  if (controls_) controls_->SetControlValue(row.Info.Id, value);
}

void TFormDeviceProperty::btnDefaultClick(TObject*) {
  for (TRow& row : rows_) row.Slider->SetPosition(row.Info.Default);
}

void TFormDeviceProperty::SkinFormClose(TObject*, TCloseAction&) {
  // Any result but OK restores, closing by the window frame included.
  if (ModalResult() == mrOk || !controls_) return;
  // Cancelled: the device gets back the values it had.
  for (TRow& row : rows_)
    if (row.Slider->Position() != row.Original) controls_->SetControlValue(row.Info.Id, row.Original);
}

bool ShowDeviceProperties(IDeviceControls* controls) {
  std::unique_ptr<TFormDeviceProperty> form(CreateSkinned<TFormDeviceProperty>(nullptr));
  if (form->SetControls(controls) == 0) return false;
  return form->ShowModal() == mrOk;
}
