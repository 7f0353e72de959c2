#pragma once
// The font dialog of a caption: font, style, size, text colour, shadow and
// halation (glow). Every change is written into the caption at once and
// announced to the owner control's window with WM_TEXTFONT_CHANGED (sent,
// so the owner's preview has followed before the next change); Cancel
// writes back the thirteen values the caption had when the dialog was
// made, OK keeps them and remembers them as the font of new captions.
//
// Lifetime: made, shown modally and freed by ShowTextFontDialog; it holds a
// reference to the caption and the owner's window handle for its lifetime.
// The list of installed font families is made each time the dialog is shown.
// Main thread only.
#include "controls/ColorBoxEx.h"
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/lists/KXListBox.h"
#include "controls/KXTrackBar.h"
#include "controls/forms/SkinForm.h"
#include "companions/include/AVElement_TLB.h"
#include "platform/com/ComBase.h"

// The installed font families (fontconfig), each once, sorted, without the
// vertical-writing names that begin with "@".
std::vector<UnicodeString> InstalledFontFamilies();
// The installed family fontconfig draws text of family in (its best match);
// empty when fontconfig has none.
UnicodeString MatchInstalledFontFamily(const UnicodeString& family);

class TTextFontForm : public TSkinForm {
  LUMIVO_CLASS(TTextFontForm, TSkinForm)

public:
  explicit TTextFontForm(TComponent* owner);
  ~TTextFontForm() override;

  // Binds the caption and the owner (the notifications go to its window)
  // and takes the snapshot Cancel restores.
  void Init(TWinControl* ownerControl, ISubtitle* caption);

  // The values Cancel writes back, as read from the caption.
  struct TSnapshot {
    WideString FontName;
    Integer Style = 0, Size = 0;
    Cardinal Color = 0;
    WordBool Shadow = WordFalse;
    Cardinal ShadowColor = 0;
    Integer Opacity = 0, Faintness = 0, Angle = 0, Distance = 0;
    WordBool Halation = WordFalse;
    Cardinal HalationColor = 0;
    Integer HalationValue = 0;
    bool operator==(const TSnapshot&) const = default;
  };
  static TSnapshot Read(ISubtitle* caption);

  TKXLabel* lblFont = nullptr;
  TKXEdit* edtFont = nullptr;
  TKXListBox* lsbFont = nullptr;
  TKXLabel* lblStyle = nullptr;
  TKXEdit* edtStyle = nullptr;
  TKXListBox* lsbStyle = nullptr;
  TKXLabel* lblSize = nullptr;
  TKXEdit* edtSize = nullptr;
  TKXListBox* lsbSize = nullptr;
  TKXGroupBox* gbEffects = nullptr;
  TKXCheckBox* cbUnderline = nullptr;
  TKXCheckBox* cbStrikeout = nullptr;
  TKXLabel* lblColor = nullptr;
  TKXColorComboxEx* cbbColor = nullptr;
  TKXCheckBox* cbShadow = nullptr;
  TKXLabel* lblShadowColor = nullptr;
  TKXColorComboxEx* cbbShadowColor = nullptr;
  TKXLabel* lblOpacity = nullptr;
  TKXVideoTrackBar* vtbOpacity = nullptr;
  TKXLabel* lblFaintness = nullptr;
  TKXVideoTrackBar* vtbFaintness = nullptr;
  TKXLabel* lblAngle = nullptr;
  TKXVideoTrackBar* vtbAngle = nullptr;
  TKXLabel* lblDistance = nullptr;
  TKXVideoTrackBar* vtbDistance = nullptr;
  TKXCheckBox* cbHalation = nullptr;
  TKXLabel* lblHalationColor = nullptr;
  TKXColorComboxEx* cbbHalationColor = nullptr;
  TKXLabel* lblHalationValue = nullptr;
  TKXVideoTrackBar* vtbHalationValue = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormHide(TObject* sender);
  void btnOKClick(TObject* sender);
  void btnCancelClick(TObject* sender);
  void lsbFontClick(TObject* sender);
  void lsbStyleClick(TObject* sender);
  void lsbSizeClick(TObject* sender);
  void edtFontChange(TObject* sender);
  void edtStyleChange(TObject* sender);
  void edtSizeChange(TObject* sender);
  void edtFontKeyPress(TObject* sender, WideChar& key);
  void edtStyleKeyPress(TObject* sender, WideChar& key);
  void edtSizeKeyPress(TObject* sender, WideChar& key);
  void cbUnderlineClick(TObject* sender);
  void cbbColorChange(TObject* sender);
  void cbShadowClick(TObject* sender);
  void cbbShadowColorChange(TObject* sender);
  void vtbOpacityChange(TObject* sender);
  void vtbFaintnessChange(TObject* sender);
  void vtbAngleChange(TObject* sender);
  void vtbDistanceChange(TObject* sender);
  void cbHalationClick(TObject* sender);
  void cbbHalationColorChange(TObject* sender);
  void vtbHalationValueChange(TObject* sender);
  void lsbFontMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void ApplicationEvents1ShowHint(UnicodeString& hintStr, bool& canShow, THintInfo& hintInfo);

private:
  void LoadControls();
  void ApplyStyle();
  void ApplyShadow();
  void ApplyHalation();
  void EnableShadowGroup();
  void EnableHalationGroup();
  void RestoreSnapshot();
  void RememberFont();
  void NotifyOwner();
  // Text put into an edit by the dialog itself, not typed: its change
  // handler stays out.
  void SetEditText(TKXEdit* edit, const UnicodeString& text);
  // Enter in an edit acts as OK.
  void EnterActsAsOK(WideChar& key);

  TComPtr<ISubtitle> caption_;
  HWND ownerWindow_ = nullptr;
  TWinControl* ownerControl_ = nullptr;
  TSnapshot snapshot_;
  // While the controls are loaded from the caption their change handlers
  // write nothing: a half-loaded shadow group would overwrite the values
  // not yet loaded.
  bool loading_ = false;
  bool settingText_ = false;
  TShowHintEvent previousShowHint_;
  bool hintHooked_ = false;
};

// Runs the dialog on the caption, owned by ownerControl; true for OK.
bool ShowTextFontDialog(TWinControl* ownerControl, ISubtitle* caption);
