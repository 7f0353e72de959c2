#pragma once
// Small windows several parts share: the list of missing media files
// (TLoseDlgForm) and the about box (TAboutForm). Each is translated when it
// is made and freed by its runner. Main thread only.
#include <vector>

#include "Common/VCLComponents/KXControls/KXButton.h"
#include "Common/VCLComponents/KXControls/KXExtCtrls.h"
#include "Common/VCLComponents/KXControls/KXMemo.h"
#include "Common/VCLComponents/KXControls/SkinForm.h"

class TLoseDlgForm : public TSkinForm {
  LUMIVO_CLASS(TLoseDlgForm, TSkinForm)

public:
  explicit TLoseDlgForm(TComponent* owner);
  // The description wraps to the memo's width; the memo's bottom stays put.
  void SetDescription(const UnicodeString& text);
  void SetList(const std::vector<UnicodeString>& files);

  TKXLabel* lblDescription = nullptr;
  TKXMemo* meoLoseList = nullptr;
  TKXButton* btnOk = nullptr;

  void SkinFormCreate(TObject* sender);
};

class TAboutForm : public TSkinForm {
  LUMIVO_CLASS(TAboutForm, TSkinForm)

public:
  explicit TAboutForm(TComponent* owner);
  // Translated; the version in its label; labels moved for longer texts.
  void Prepare();

  TKXLabel* lblVersion = nullptr;
  TKXLabel* lblDescription = nullptr;
  TKXLabel* lblCopyright = nullptr;
  TKXLabel* lblMore = nullptr;
  TKXLabel* lblHomePage = nullptr;
  TKXLabel* lblProduct = nullptr;

  void SkinFormClick(TObject* sender);
  void SkinFormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void lblHomePageClick(TObject* sender);
  void lblProductClick(TObject* sender);
};

// The missing files under owner (nil: none), with the description; true on OK.
bool ShowMissingFiles(TComponent* owner, const std::vector<UnicodeString>& files, const UnicodeString& description);
// The about box, modal; true when it closed with OK (every way it offers).
bool ShowAbout();
