#pragma once
// The transition dialog of the personalize page: the name of one clip's
// transition, a small preview that plays just the transition's stretch of
// the slideshow (end - length .. end of the clip, through the player's
// range), its rotation and division where its plug-in supports them, and its
// length in seconds, for this clip or for all clips.
//
// Rotation and division go into the transition at once (the preview is
// read again so it plays them) and are put back on Cancel, with the plug-in.
// Lengths are the page's: on OK the dialog hands them to its two events
// (100-ns units). The length box takes seconds with two decimals and "."
// as the mark; a value of the maximum (program setting
// Duration/TransitionMax, 20) or more, or no number, becomes the maximum.
// A box the user emptied keeps the last length it held, on leaving it and
// on OK: clearing it never sets a transition of no length.
//
// The preview starts when the dialog shows and stops at the range's end,
// on every option or length change, and on close. Made, bound, shown
// modally and freed by ShowTransitionDialog within one call. Main thread
// only.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXSkinButton.h"
#include "controls/forms/SkinForm.h"
#include "model/players/PlayView.h"
#include "resources/ResourceEditors.h"
#include "companions/include/AVElement_TLB.h"
#include "platform/com/ComBase.h"

class TNVProjDoc;
class TNVTimelineService;

// A transition's caption key from its file name: the extension dropped,
// blanks around removed, "&" as "And" and every blank as "_".
UnicodeString MakeTransitionKey(const UnicodeString& fileName);
// The division list's entries: 1 to 16, the pieces the renderer can cut a
// transition's pattern into.
inline constexpr Integer kTransitionDivisionCount = 16;

class TTranslationEditorForm : public TSkinForm {
  LUMIVO_CLASS(TTranslationEditorForm, TSkinForm)

public:
  explicit TTranslationEditorForm(TComponent* owner);
  // The form made and completed; its preview is a mode-0 player at the
  // aspect code's view scale and the user's resize mode.
  static TTranslationEditorForm* Create(TComponent* owner, Integer aspectCode);

  void SetTimelineService(TNVTimelineService* service) { service_ = service; }
  // The document's slideshow is what the preview plays.
  void SetDocument(TNVProjDoc* document);
  // Binds the transition of element index of the current slideshow's main
  // track and shows its values; without a document or element nothing is
  // bound.
  void SetTransition(Integer index);

  std::function<void(Integer index, TMediaTime duration)> OnDurationChanged;
  std::function<void(TMediaTime duration)> OnApplyDurationToAll;

  ITransition* Transition() const { return transition_.Get(); }
  bool Stopped() const { return stopped_; }
  Integer MaxDuration() const { return maxDuration_; }

  TKXLabel* lblTransitionName = nullptr;
  TVideoPlayer* TransPlayer = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXCheckBox* cbEnableTransition = nullptr;
  TKXLabel* lblRotation = nullptr;
  TKXComboBox* cbRotation = nullptr;
  TKXLabel* lblDivisition = nullptr;
  TKXComboBox* cbDivistion = nullptr;
  TKXLabel* lblDuration = nullptr;
  TKXEdit* edtTransition = nullptr;
  TKXLabel* lblDurationUnit = nullptr;
  TKXCheckBox* cbAppllyToAll = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  // The name shown and the preview started.
  void SkinFormShow(TObject* sender);
  void SkinFormClose(TObject* sender, TCloseAction& action);
  void btnPlayClick(TObject* sender);
  void cbRotationChange(TObject* sender);
  void cbDivistionChange(TObject* sender);
  void cbEnableTransitionClick(TObject* sender);
  void edtTransitionChange(TObject* sender);
  void edtTransitionContextPopup(TObject* sender, TPoint mousePos, bool& handled);
  void edtTransitionExit(TObject* sender);
  void edtTransitionKeyPress(TObject* sender, WideChar& key);

private:
  void SetupPlayer();
  void ShowTransitionName();
  void UpdateOptionCombos();
  void UpdateEnabledControls();
  void StopPreview();
  void PlayComplete();
  // The preview reads the slideshow again, so it plays the new options.
  void ReloadPreview();

  Integer aspectCode_ = 3;
  TNVProjDoc* document_ = nullptr;
  TNVTimelineService* service_ = nullptr;
  Integer index_ = -1;
  TComPtr<ITransition> transition_;
  bool stopped_ = true;
  Integer maxDuration_ = 20;
  // The restore point of Cancel.
  WordBool enabled_ = WordFalse;
  WideString pluginId_;
  Integer division_ = 1, rotation_ = 0;
  TMediaTime duration_ = 0;
  // The last length the box held as a number, in seconds.
  double lastSeconds_ = 0;
  // What the transition's plug-in lets the user change.
  bool supportsRotation_ = false, supportsDivision_ = false;
};

// The entry point's work: the dialog on the transition the arguments name.
void ShowTransitionDialog(const TTransitionEditorArgs& args);
