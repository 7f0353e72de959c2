#pragma once
// The duration dialog of the personalize page ("Duration Settings"): for one
// clip of the current slideshow's main track, the time its photo shows
// without either transition, and the length of its own transition. It
// changes nothing itself: on OK it hands the typed values (100-ns units) to
// the page's four operations, for this clip or for all clips.
//
// The boxes take seconds with two decimals and "." as the mark; typing past
// a box's maximum (program settings Duration/PhotoMax, 36000, and
// Duration/TransitionMax, 20) gives the maximum. Leaving the photo box, and
// OK (Enter presses it without leaving the box), brings an empty photo box
// back to its loaded value and raises one below 0.2 s to 0.2 s.
//
// Made, shown modally and freed by ShowDurationDialog within one call; it
// keeps the track and the callbacks for that call only. Main thread only.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/forms/SkinForm.h"
#include "resources/ResourceEditors.h"
#include "companions/include/EditService_TLB.h"
#include "platform/com/ComBase.h"

class TDurationEditorForm : public TSkinForm {
  LUMIVO_CLASS(TDurationEditorForm, TSkinForm)

public:
  explicit TDurationEditorForm(TComponent* owner);

  // The page's operations and the clip's index.
  void SetEvents(const TDurationEditorCallbacks& events) { events_ = events; }
  // Reads the clip at the events' index: false (nothing to show) without a
  // track or a clip there. A clip without a transition disables the
  // transition box and its apply-to-all box; one that is not a photo the
  // photo box and its box.
  bool LoadDurations(ITimelineTrack* track);
  double PhotoSeconds() const { return photoValue_; }
  double TransitionSeconds() const { return transitionValue_; }
  Integer PhotoMax() const { return photoMax_; }
  Integer TransitionMax() const { return transitionMax_; }

  TKXLabel* lblPhotoDuration = nullptr;
  TKXEdit* edtPhoto = nullptr;
  TKXLabel* lbl1 = nullptr;
  TKXLabel* lblTranslationDuration = nullptr;
  TKXEdit* edtTransition = nullptr;
  TKXLabel* lbl2 = nullptr;
  TKXCheckBox* cbxApplyPhotoDurationSettingToAll = nullptr;
  TKXCheckBox* cbxApplyTranDurationtoAllPhoto = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  // With OK: the leave checks of both boxes, then the events.
  void SkinFormClose(TObject* sender, TCloseAction& action);
  void edtPhotoChange(TObject* sender);
  void edtTransitionChange(TObject* sender);
  // Leaving either box checks both (each while it is enabled): an emptied
  // box shows its loaded value again, the photo at least 0.2 s.
  void edtTransitionExit(TObject* sender);
  void edtTransitionKeyPress(TObject* sender, WideChar& key);
  void edtTransitionContextPopup(TObject* sender, TPoint mousePos, bool& handled);

private:
  void CheckPhotoBox();
  void CheckTransitionBox();

  TDurationEditorCallbacks events_;
  TComPtr<ITimelineTrack> track_;
  double photoValue_ = 0, transitionValue_ = 0;
  Integer photoMax_ = 36000, transitionMax_ = 20;
};

// The entry point's work: the dialog over the main track, shown only when
// it can load the clip.
void ShowDurationDialog(TComponent* page, ITimelineTrack* mainTrack, const TDurationEditorCallbacks& events);
