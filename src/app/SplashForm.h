#pragma once
// The splash the start-up shows while the media layer starts: the product's
// picture (skin "SplashAdvanced"), the version, a legal notice and a line at
// the bottom. A click on it or Esc closes it early (CloseSplash). Main thread.
#include "controls/KXExtCtrls.h"
#include "controls/forms/SkinForm.h"

class TSplashForm : public TSkinForm {
  LUMIVO_CLASS(TSplashForm, TSkinForm)
  LUMIVO_MESSAGES(TSplashForm)

public:
  explicit TSplashForm(TComponent* owner);
  // Made and completed; mode 1 (the start-up's) hides the web link.
  static TSplashForm* CreateWithMode(TComponent* owner, Integer mode);
  Integer Mode() const { return mode_; }

  TKXLabel* lblVersion = nullptr;
  TKXLabel* lblWarning = nullptr;
  TKXLabel* lblWeb = nullptr;
  TKXLabel* lblNotice = nullptr;

  void SkinFormShow(TObject* sender);
  void SkinFormClick(TObject* sender);
  void SkinFormKeyDown(TObject* sender, Word& key, TShiftState shift);

private:
  void Translate();
  void WMLanguageChanged(TMessage& message);
  Integer mode_ = 1;
};
