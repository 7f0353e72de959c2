#pragma once
// The intro and credit title editor: one page per title (" Intro ",
// " Credit "), each with its Add box, its text (alignment, font, text
// effect), its background (a template scene from the shared template list,
// or with Customize a colour or a picture) and its duration, previewed in
// its own title movie (Resource/FlashInterface/IntroCreditEditor.swf).
//
// The dialog works on copies: the slideshow's intro and credit are cloned
// (or made new when the slideshow has neither) and the slideshow itself is
// never touched. On OK the caller's callback gets the copies whose Add box
// is ticked and applies them; Cancel, Esc and the close box drop them.
//
// The two movies each say they are ready once per load, from inside the
// host's Movie setter; nothing is sent to either before both have. Requests
// go to the movie of the active page. Numbers to and from the movies are
// written with "." whatever the locale.
//
// Lifetime: made, shown modally and freed by ShowIntroCreditEditor (or by a
// test); it holds its titles, the effect list and the timeline service it
// was given for its lifetime. Main thread only.
#include <array>

#include "controls/ColorBoxEx.h"
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXMemo.h"
#include "controls/KXPageControl.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXSpinEditEx.h"
#include "controls/ShockwaveEx.h"
#include "controls/forms/SkinForm.h"
#include "resources/ResourceEditors.h"
#include "companions/include/EditService_TLB.h"
#include "platform/com/ComBase.h"
#include "model/FlashTextEffect.h"

class TNVTimelineService;

// Where the preview stands inside its background picture: the largest
// rectangle of the movie's ratio (4:3 for aspect code 2, else 16:9) whose
// sides are whole multiples of the ratio's terms, centred, with one-pixel
// guide lines marking the empty bands (above and below, or left and right).
struct TPreviewFit {
  TRect Panel;
  bool Across = false;  // lines above and below the panel (else beside it)
  TRect Line1, Line2;   // top and bottom, or left and right
};
TPreviewFit FitTitlePreview(const TRect& Picture, Integer AspectCode);

class TfrmIntroCredit : public TSkinForm {
  LUMIVO_CLASS(TfrmIntroCredit, TSkinForm)
  LUMIVO_MESSAGES(TfrmIntroCredit)

public:
  explicit TfrmIntroCredit(TComponent* owner);
  ~TfrmIntroCredit() override;

  // Takes the titles of the service's current slideshow (copies, or two new
  // ones when it has neither), the page to show first and the template the
  // caller chose (-1: none).
  void Init(TNVTimelineService* Service, Integer AspectCode, bool IntroFirst, Integer TemplateIndex);

  // The titles being edited (nil when absent).
  IIntroCredit* Intro() const { return titles_[0].Get(); }
  IIntroCredit* Credit() const { return titles_[1].Get(); }
  bool CreatedNew() const { return createdNew_; }
  bool IsLoaded() const { return loaded_; }
  bool MoviesReady() const { return ready_[0] && ready_[1]; }
  Integer TemplateIndex() const { return templateIndex_; }

  TKXPageControl* pcIntroCredit = nullptr;
  TKXTabSheet* tsIntro = nullptr;
  TKXTabSheet* tsCredit = nullptr;
  TKXLabel* lblTemplates = nullptr;
  TKXPhotoView* pvIntroCredit = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  TKXCheckBox* cbIntro = nullptr;
  TKXSkinImage* imgIntroBack = nullptr;
  TKXSkinImage* imgIntroLine1 = nullptr;
  TKXSkinImage* imgIntroLine2 = nullptr;
  TShockwaveFlashEx* IntroEditor = nullptr;
  TKXGroupBox* gbIntroText = nullptr;
  TKXMemo* mmIntroText = nullptr;
  TKXSkinButton* btnIntroHAlignLeft = nullptr;
  TKXSkinButton* btnIntroHAlignCenter = nullptr;
  TKXSkinButton* btnIntroHAlignRight = nullptr;
  TKXButton* btnIntroFont = nullptr;
  TKXSkinButton* btnIntroPlay = nullptr;
  TKXLabel* lblIntroTextEffect = nullptr;
  TKXComboBox* cbbIntroTextEffect = nullptr;
  TKXCheckBox* cbIntroCustomize = nullptr;
  TKXGroupBox* gbIntroBackground = nullptr;
  TKXRadioButton* rbIntroUseColor = nullptr;
  TKXColorComboxEx* clrIntro = nullptr;
  TKXRadioButton* rbIntroUseImage = nullptr;
  TKXButtonEdit* edtIntroImage = nullptr;
  TKXLabel* lblIntroTime = nullptr;
  TKXSpinEditEx* edtIntroTime = nullptr;

  TKXCheckBox* cbCredit = nullptr;
  TKXSkinImage* imgCreditBack = nullptr;
  TKXSkinImage* imgCreditLine1 = nullptr;
  TKXSkinImage* imgCreditLine2 = nullptr;
  TShockwaveFlashEx* CreditEditor = nullptr;
  TKXGroupBox* gbCreditText = nullptr;
  TKXMemo* mmCreditText = nullptr;
  TKXSkinButton* btnCreditHAlignLeft = nullptr;
  TKXSkinButton* btnCreditHAlignCenter = nullptr;
  TKXSkinButton* btnCreditHAlignRight = nullptr;
  TKXButton* btnCreditFont = nullptr;
  TKXSkinButton* btnCreditPlay = nullptr;
  TKXLabel* lblCreditTextEffect = nullptr;
  TKXComboBox* cbbCreditTextEffect = nullptr;
  TKXCheckBox* cbCreditCustomize = nullptr;
  TKXGroupBox* gbCreditBackground = nullptr;
  TKXRadioButton* rbCreditUseColor = nullptr;
  TKXColorComboxEx* clrCredit = nullptr;
  TKXRadioButton* rbCreditUseImage = nullptr;
  TKXButtonEdit* edtCreditImage = nullptr;
  TKXLabel* lblCreditTime = nullptr;
  TKXSpinEditEx* edtCreditTime = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormHide(TObject* sender);
  void btnOKClick(TObject* sender);
  void btnCancelClick(TObject* sender);
  void cbIntroClick(TObject* sender);
  void cbCreditClick(TObject* sender);
  void cbIntroCustomizeClick(TObject* sender);
  void cbCreditCustomizeClick(TObject* sender);
  void pvIntroCreditClick(TObject* sender);
  void pvIntroCreditKeyDown(TObject* sender, Word& key, TShiftState shift);
  void pcIntroCreditChange(TObject* sender);
  void mmIntroTextChange(TObject* sender);
  void mmCreditTextChange(TObject* sender);
  void cbbIntroTextEffectChange(TObject* sender);
  void cbbCreditTextEffectChange(TObject* sender);
  void btnIntroHAlignLeftClick(TObject* sender);
  void btnIntroHAlignCenterClick(TObject* sender);
  void btnIntroHAlignRightClick(TObject* sender);
  void btnCreditHAlignLeftClick(TObject* sender);
  void btnCreditHAlignCenterClick(TObject* sender);
  void btnCreditHAlignRightClick(TObject* sender);
  void btnIntroFontClick(TObject* sender);
  void btnCreditFontClick(TObject* sender);
  void btnIntroPlayClick(TObject* sender);
  void btnCreditPlayClick(TObject* sender);
  void rbIntroUseColorClick(TObject* sender);
  void rbIntroUseImageClick(TObject* sender);
  void rbCreditUseColorClick(TObject* sender);
  void rbCreditUseImageClick(TObject* sender);
  void clrIntroChange(TObject* sender);
  void clrCreditChange(TObject* sender);
  void edtIntroImageButtonClick(TObject* sender);
  void edtCreditImageButtonClick(TObject* sender);
  void edtIntroTimeChange(TObject* sender);
  void edtCreditTimeChange(TObject* sender);
  void IntroEditorFlashCall(TObject* sender, const UnicodeString& request);
  void CreditEditorFlashCall(TObject* sender, const UnicodeString& request);

private:
  // The controls and the title of one page: 0 the intro, 1 the credit.
  struct TPage {
    TKXTabSheet* Sheet = nullptr;
    TKXCheckBox* Add = nullptr;
    TKXSkinImage* Back = nullptr;
    TKXSkinImage* Line1 = nullptr;
    TKXSkinImage* Line2 = nullptr;
    TShockwaveFlashEx* Movie = nullptr;
    TKXGroupBox* TextGroup = nullptr;
    TKXMemo* Memo = nullptr;
    std::array<TKXSkinButton*, 3> Align{};
    TKXButton* Font = nullptr;
    TKXSkinButton* Play = nullptr;
    TKXComboBox* Effect = nullptr;
    TKXCheckBox* Customize = nullptr;
    TKXGroupBox* BackGroup = nullptr;
    TKXRadioButton* UseColor = nullptr;
    TKXColorComboxEx* Color = nullptr;
    TKXRadioButton* UseImage = nullptr;
    TKXButtonEdit* Image = nullptr;
    TKXSpinEditEx* Time = nullptr;
  };
  enum class TBackground { Picture = 1, Color = 2 };

  void BindPages();
  int ActivePage() const;
  TShockwaveFlashEx* ActiveMovie() const;
  TComPtr<ISubtitle> TextOf(int page) const;
  // The title's text object, made with the default text when it has none.
  TComPtr<ISubtitle> EnsureText(int page);
  static TComPtr<ISubtitle> NewDefaultText();

  void FitPreviewArea();
  void LoadMovies();
  void FillEffectCombos();
  void FillTemplateList();
  void LoadFromTitles();
  void SelectTemplate(Integer index);
  UnicodeString TemplatePicture(Integer index) const;

  void AddClicked(int page);
  void CustomizeClicked(int page);
  void SetCustomize(bool on);
  void ChooseTemplate();
  void ApplyTemplate();
  void ApplyBackground(TBackground kind, int page);
  void ApplyPageBackground(int page);
  void EnablePage(int page);
  void TextChanged(int page);
  void EffectChanged(int page);
  void Align(int page, Integer alignment);
  void FontClicked(int page);
  void PlayClicked(int page);
  void UseColorClicked(int page);
  void UseImageClicked(int page);
  void ColorChanged(int page);
  void ImageButtonClicked(int page);
  void TimeChanged(int page);
  void FlashCall(int page, const UnicodeString& request);

  void SendTitleData();
  UnicodeString WithPreviewPhoto(IIntroCredit* title, UnicodeString xml) const;
  void SendTextData(ISubtitle* text);
  void Send(TShockwaveFlashEx* movie, const UnicodeString& function, const UnicodeString& document);
  void SetTitleTextPosition(const UnicodeString& x, const UnicodeString& y);
  void SelectEffectOf(int page);
  void ShowTextInMemo(int page);
  void SetMinimum(int page, double seconds);
  void WMTextFontChanged(TMessage& message);

  std::array<TPage, 2> pages_;
  std::array<TComPtr<IIntroCredit>, 2> titles_;
  TNVTimelineService* service_ = nullptr;
  Integer aspect_ = 3;
  bool introFirst_ = true;
  Integer templateIndex_ = -1;
  bool createdNew_ = false;
  bool loaded_ = false;
  std::array<bool, 2> ready_{false, false};
  bool bothReady_ = false;
  TFlashTextEffect effects_;
  // While the dialog sets a box or a combo itself, its handler stays out.
  bool setting_ = false;
};

// Runs the dialog modally; on OK calls Changed with the intro and the credit
// (nil for an unticked one) and returns true.
bool RunIntroCreditEditor(TComponent* Owner, Integer AspectCode, TNVTimelineService* Service,
                          const TIntroCreditChangedProc& Changed, Integer TemplateIndex, TIntroCreditKind Kind);
// Plugs the dialog into the intro/credit entry point of the pages and views.
void RegisterIntroCreditEditor();
