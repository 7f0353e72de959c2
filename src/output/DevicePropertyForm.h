#pragma once
// The capture device's settings: a slider per picture control of the opened
// device (brightness, contrast, ...), each applied to the device while it
// moves, a button that brings every control back to its default, OK (keep)
// and Cancel (the values the dialog found are set again). The capture
// dialog's Property button opens it.
//
// Main thread only. The dialog holds the capture object's IDeviceControls
// while it lives; the control names it shows are copied when it is filled.
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXTrackBar.h"
#include "controls/forms/SkinForm.h"
#include "companions/include/DeviceImport_TLB.h"

class TFormDeviceProperty : public TSkinForm {
  LUMIVO_CLASS(TFormDeviceProperty, TSkinForm)

public:
  explicit TFormDeviceProperty(TComponent* owner);
  ~TFormDeviceProperty() override;

  // Lists the device's controls as rows and sizes the dialog to them; the
  // number of rows.
  int SetControls(IDeviceControls* controls);

  // One row per control.
  struct TRow {
    DEVICE_CONTROL_INFO Info;  // Name points to Text
    UnicodeString Text;
    Integer Original = 0;
    TKXLabel* Name = nullptr;
    TKXVideoTrackBar* Slider = nullptr;
    TKXLabel* Value = nullptr;
  };
  const std::vector<TRow>& Rows() const { return rows_; }

  TKXGroupBox* gbxControls = nullptr;
  TKXButton* btnDefault = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void btnDefaultClick(TObject* sender);
  void SkinFormClose(TObject* sender, TCloseAction& action);

private:
  void SliderChanging(size_t row);

  TComPtr<IDeviceControls> controls_;
  std::vector<TRow> rows_;
};

// Shows the controls of the capture object's device modally; false (and
// nothing shown) when it has none. True after OK.
bool ShowDeviceProperties(IDeviceControls* controls);
