#pragma once
// The program's settings dialog: how pictures of another shape are fitted,
// the temp and project folders, the default photo and transition durations
// and the two background-music rules. Every option is an attribute of an
// element directly under the root of the per-user settings file; the dialog
// reads them each time it is shown and, on OK, writes only the groups the
// user changed, through the file's one lock (reload-modify-save). Saving
// also pushes the values into the open project and the process-wide values
// of core/StartupPaths (ProjectSaveFolder, ProjectWorkFolder, TempFolder,
// MoveLaterMusic and the default durations).
//
// The synchronize box acts on the project at once, whether or not the
// dialog ends with OK. Typed durations take "." as the decimal mark whatever
// the locale.
//
// Packing the music track when "move later music forward" is switched on is
// the personalize page's work: it registers SetPackAudioTrackProc; while
// nothing is registered nothing is packed.
//
// Main thread only; ShowOptions makes, runs and frees the dialog.
#include <functional>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXPageControl.h"
#include "controls/KXRadioButton.h"
#include "controls/forms/SkinForm.h"

class TNVProjDoc;

// How pictures of another aspect ratio are fitted (ProjectWizard/resize).
enum class TResizeMode : Integer { Stretch = 0, Keep = 1, Cut = 6 };

class TOptionsForm : public TSkinForm {
  LUMIVO_CLASS(TOptionsForm, TSkinForm)

public:
  explicit TOptionsForm(TComponent* owner);

  // The project the synchronize box acts on at once; Cancel gives it back
  // the state it had here.
  void SetDocument(TNVProjDoc* document);
  // Cancel: what the dialog changed at once in the project goes back.
  void RevertDocument();
  void SetCallerFlag(bool flag) { callerFlag_ = flag; }

  TKXPageControl* pcSetting = nullptr;
  TKXTabSheet* tsGeneral = nullptr;
  TKXTabSheet* tsSlideshow = nullptr;
  TKXGroupBox* gbVideoResizeStyle = nullptr;
  TKXRadioButton* rbKeepOoriginal = nullptr;
  TKXRadioButton* rbAutomaticallyCut = nullptr;
  TKXRadioButton* rbAutomaticallyStretch = nullptr;
  TKXLabel* lblVideoResizeStyleTips = nullptr;
  TKXSkinImage* imgPreview = nullptr;
  TKXLabel* lblTempPath = nullptr;
  TKXButtonEdit* beTempPath = nullptr;
  TKXLabel* lblSavePath = nullptr;
  TKXButtonEdit* edtSavePath = nullptr;
  // Where the video service's sign-ins are kept (the keyring or a private file).
  TKXLabel* lblTokenStore = nullptr;
  TKXGroupBox* grpDuration = nullptr;
  TKXLabel* lblPhoto = nullptr;
  TKXEdit* edtPhoto = nullptr;
  TKXLabel* lblPhotoSec = nullptr;
  TKXLabel* lblTransition = nullptr;
  TKXEdit* edtTransition = nullptr;
  TKXLabel* lblTransitionSec = nullptr;
  TKXGroupBox* grpMusicOperate = nullptr;
  TKXLabel* lblMusicQuestion = nullptr;
  TKXRadioButton* rbtnCloseto = nullptr;
  TKXRadioButton* rbtnStay = nullptr;
  TKXGroupBox* grpSynchronize = nullptr;
  TKXCheckBox* rzcbSynchronize = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void beTempPathButtonClick(TObject* sender);
  void edtSavePathButtonClick(TObject* sender);
  void rbResizeClick(TObject* sender);
  void rzcbSynchronizeClick(TObject* sender);
  void edtPhotoChange(TObject* sender);
  void edtTransitionChange(TObject* sender);
  void edtPhotoExit(TObject* sender);
  void edtTransitionExit(TObject* sender);

  // Reads every option from the settings file into the controls and
  // remembers what was loaded; nothing when the file cannot be had.
  void LoadOptions();
  // Writes the groups that differ from what was loaded (see the source).
  void SaveOptions();
  // The picture and tip of the selected resize mode, in the project's aspect.
  void UpdatePreview();

  TResizeMode SelectedResizeMode() const;
  // The skin item shown for a mode: "43..." when wide is false, else "169...".
  static UnicodeString PreviewSkinName(TResizeMode mode, bool wide);
  Integer PhotoMaxSeconds() const { return photoMax_; }
  Integer TransitionMaxSeconds() const { return transitionMax_; }

private:
  void DurationChange(TKXEdit* edit, Integer limit);
  void DurationExit(TKXEdit* edit, double minimum, double loaded);
  void SelectResizeMode(Integer mode);

  TNVProjDoc* document_ = nullptr;
  bool callerFlag_ = false;
  Integer photoMax_ = 36000;
  Integer transitionMax_ = 20;
  bool loaded_ = false;
  bool wide_ = true;
  Integer loadedResize_ = 1;
  UnicodeString loadedTemp_, loadedProject_;
  bool loadedSync_ = true;
  bool documentSyncKnown_ = false;
  WordBool documentSync_ = WordTrue;
  bool loadedMoveLater_ = true;
  double loadedPhotoSeconds_ = 4;
  double loadedTransitionSeconds_ = 2;
  UnicodeString loadedPhotoText_, loadedTransitionText_;
  bool changing_ = false;
};

// Runs the dialog for the document; true on OK (after saving).
bool ShowOptions(TControl* owner, TNVProjDoc* document, bool flag);

// The duration boxes' change rule, on a text: empty stays empty; no number,
// or a whole part that reaches past limit, becomes the limit; then at most
// two digits after the ".". Exposed for the tests of the rule.
UnicodeString ClampDurationText(const UnicodeString& text, Integer limit);
// Cuts the text after the second digit that follows its first ".".
UnicodeString TrimToTwoDecimals(const UnicodeString& text);

// Packs the music track of the current slideshow from its first clip (track
// 0, index 0). Registered by the personalize page; nil: nothing packed.
using TPackAudioTrackProc = std::function<void(Integer track, Integer index)>;
TPackAudioTrackProc SetPackAudioTrackProc(TPackAudioTrackProc proc);
