#pragma once
// The clip editor's page for one video clip of a main track
// (TVideoClipEditorFrame, design data/xforms/TVideoClipEditorFrame.xfm):
// the preview in its own clip editor player (mode 1), the trim chosen with
// the handles of the bar or typed into the two time boxes, the volume and
// mute of the clip's sound, and in the right-hand panel the crop (4:3, 16:9
// or a rectangle in source pixels), the quarter turns and flips, and one
// filter with up to three parameters.
//
// Concepts.
// - Every change goes into the clip at once: trims, crop and turns through
//   the player's editing interface (IVideoEditer), sound and filters
//   through the element. The frame keeps no copy; Restore puts the element
//   back unedited. OnModified fires true on every edit, false at load and
//   at commit.
// - The bar runs 0..1000 over the whole source; a position u stands for
//   u / 1000 of the source length and every conversion drops the fraction.
//   The player is told percents (position / 10). The player shows the very
//   frame at the time it is given, and plays the trimmed part from the
//   trim's first frame.
// - Typed times: the boxes stay read-only; a click arms one, digits rewrite
//   the two-digit field under the caret (TypeTimeDigit), capped by the
//   source length and kept the minimum clip length away from the other box;
//   Enter, leaving the box or a click on the frame's surface commits.
// - The crop boxes are limited by the picture (MaxValue of Right and Bottom
//   the width and height), so a stored crop shows as it is and survives an
//   edit of another box.
//
// Threads and lifetimes: main thread only; the player's notifications come
// through TVideoPlayer on the main thread. The frame belongs to the panel
// it is made on (CreateVideoClipEditorFrame); the clip belongs to its track
// and is asked for again at every use.
#include <functional>

#include "controls/forms/SkinForm.h"
#include "resources/ResEditUtils.h"
#include "companions/include/AVElement_TLB.h"

class IVideoEditer;
class TKXButton;
class TKXEdit;
class TKXGroupBox;
class TKXLabel;
class TKXPhotoView;
class TKXRadioButton;
class TKXSkinButton;
class TKXSkinImage;
class TKXSpinEdit;
class TKXVideoTrackBar;
class TLabel;
class TVideoPlayer;

// ---- Typed times -----------------------------------------------------------------------------------
// The two-digit fields of "hh:mm:ss.cc".
enum class TTimeField { Hours, Minutes, Seconds, Hundredths };
// The field a caret position falls in: 0-2 hours, 3-5 minutes, 6-8
// seconds, 9-10 hundredths; false beyond (nothing is typed then).
bool TimeFieldAtCaret(int caret, TTimeField& field);
// The first character of a field in the text.
int TimeFieldStart(TTimeField field);
// (hh * 3600 + mm * 60 + ss) * 10,000,000 + cc * 100,000 of "hh:mm:ss.cc"
// (characters 1-2, 4-5, 7-8, 10-11); a field that is no number counts 0.
TMediaTime ParseTimeText(const UnicodeString& text);

struct TTimeDigit {
  UnicodeString Text;         // the pending text with the digit in
  TTimeField Field;           // the field the next digit goes to
  bool NextFirst = true;      // the next digit is the first of its field
};
// One digit typed into field of pending, with total the source length as
// text: a first digit gives "0d", a second the old second digit followed by
// d; a field cannot pass the total where the fields before it equal the
// total's, nor 59 (99 for hundredths) where they do not.
TTimeDigit TypeTimeDigit(const UnicodeString& pending, TTimeField field, bool firstDigit, char16_t digit,
                         const UnicodeString& total);

class TVideoClipEditorFrame : public TSkinFrame {
  LUMIVO_CLASS(TVideoClipEditorFrame, TSkinFrame)

public:
  static constexpr int kBarMax = 1000;

  explicit TVideoClipEditorFrame(TComponent* owner);
  ~TVideoClipEditorFrame() override;
  void AfterConstruction();

  // Loads the clip of the record, shows it and starts its preview.
  void EditClip(const TTimeLineParams& params);
  // Stops the player and shows the clip's trim.
  void StopPreview();
  // Finishes a clip with edits: the timeline follows a changed length.
  void CommitClip();

  // Fired true on every edit of the clip, false at load and at commit.
  std::function<void(bool modified)> OnModified;
  bool Modified() const { return modified_; }

  // ---- The handlers of the controls (also what tests drive) ----
  void btnPlayClick(TObject* sender);
  void btnPauseClick(TObject* sender);
  void btnStopClick(TObject* sender);
  void btnResetClick(TObject* sender);
  void vtbVideoChanging(TObject* sender);
  void vtbVideoCutRangeChanging(TKXVideoTrackBar* sender, int cutPointer);
  void vtbVideoCutButtonDown(TObject* sender);
  void vtbVideoCutButtonUp(TObject* sender);
  void vtbVideoTrackButtonDown(TObject* sender);
  void vtbVideoTrackButtonUp(TObject* sender);
  // The time boxes (sender: edtMinLen or edtMaxLen).
  void edtLenMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void edtLenKeyDown(TObject* sender, Word& key, TShiftState shift);
  void edtLenKeyPress(TObject* sender, WideChar& key);
  void edtLenKeyUp(TObject* sender, Word& key, TShiftState shift);
  void edtLenExit(TObject* sender);
  void tbVolumeChanging(TObject* sender);
  void imgEnableVolClick(TObject* sender);
  void imgDisableVolClick(TObject* sender);
  void SkinFrameMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void PlayerResize(TObject* sender);
  // Crop, turns and filters.
  void btnCropClick(TObject* sender);
  void btnFilterClick(TObject* sender);
  void rbCropStyleClick(TObject* sender);
  void btnApplyClick(TObject* sender);
  void btnReadyCropClick(TObject* sender);
  void edtCropChange(TObject* sender);
  void edtCropKeyDown(TObject* sender, Word& key, TShiftState shift);
  void btnTurnLeftClick(TObject* sender);
  void btnTurnRightClick(TObject* sender);
  void btnTopToBottomClick(TObject* sender);
  void btnLeftToRightClick(TObject* sender);
  void pvVideoFilterClick(TObject* sender);
  void pvVideoFilterKeyUp(TObject* sender, Word& key, TShiftState shift);
  void pvVideoFilterMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void vtbParamChange(TObject* sender);
  // The player's notifications.
  void PlayerProgress(TObject* sender);
  void PlayerComplete(TObject* sender);
  void PlayerCropping(TObject* sender);

  // ---- State, for the dialog and tests ----
  // 0 playing, 1 paused, 2 stopped.
  int PlayState() const { return playState_; }
  TMediaTime SourceLength() const { return sourceLength_; }
  TMediaTime MinimumLength() const { return minLength_; }
  void SetMinimumLength(TMediaTime value) { minLength_ = value; }
  void SetAspectCode(Integer code) { aspectCode_ = code; }
  int FilterIndex() const { return filterIndex_; }
  bool Muted() const { return mute_; }
  // The clip element (nil when the record names none).
  TComPtr<ITimelineObj> Clip() const;
  // Bar position <-> time of the source, the fraction dropped.
  TMediaTime TimeAt(int position) const;
  int PositionAt(TMediaTime time) const;
  // The crop bounds: highest left, right, top and bottom.
  int CropBound(int side) const { return cropBounds_[side]; }

  TVideoPlayer* Player = nullptr;
  TKXVideoTrackBar* vtbVideo = nullptr;
  TKXEdit* edtMinLen = nullptr;
  TKXEdit* edtMaxLen = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXSkinButton* btnPause = nullptr;
  TKXSkinButton* btnStop = nullptr;
  TKXSkinImage* imgEnableVol = nullptr;
  TKXSkinImage* imgDisableVol = nullptr;
  TKXVideoTrackBar* tbVolume = nullptr;
  TKXSkinButton* btnTurnLeft = nullptr;
  TKXSkinButton* btnTurnRight = nullptr;
  TKXSkinButton* btnTopToBottom = nullptr;
  TKXSkinButton* btnLeftToRight = nullptr;
  TKXSkinButton* btnReset = nullptr;
  TKXGroupBox* gbEditor = nullptr;
  TKXSkinButton* btnCrop = nullptr;
  TKXGroupBox* gbCrop = nullptr;
  TKXLabel* lblCropStyle = nullptr;
  TKXRadioButton* rbNoCrop = nullptr;
  TKXRadioButton* rb4to3 = nullptr;
  TKXRadioButton* rb16To9 = nullptr;
  TKXRadioButton* rbManual = nullptr;
  TKXGroupBox* gbCutPosition = nullptr;
  TKXLabel* lblLeft = nullptr;
  TKXLabel* lblRight = nullptr;
  TKXLabel* lblTop = nullptr;
  TKXLabel* lblBottom = nullptr;
  TKXSpinEdit* edtLeft = nullptr;
  TKXSpinEdit* edtRight = nullptr;
  TKXSpinEdit* edtTop = nullptr;
  TKXSpinEdit* edtBottom = nullptr;
  TKXGroupBox* gbVideoSize = nullptr;
  TKXLabel* lblOrgSize = nullptr;
  TKXLabel* lblDisplayOrgSize = nullptr;
  TKXLabel* lblCutSize = nullptr;
  TKXLabel* lblDisplayCutSize = nullptr;
  TKXButton* btnReadyCrop = nullptr;
  TKXButton* btnApply = nullptr;
  TKXSkinButton* btnFilter = nullptr;
  TKXGroupBox* gbFilter = nullptr;
  TKXPhotoView* pvVideoFilter = nullptr;
  TLabel* lblParam0 = nullptr;
  TLabel* lblParam1 = nullptr;
  TLabel* lblParam2 = nullptr;
  TKXVideoTrackBar* vtbParam0 = nullptr;
  TKXVideoTrackBar* vtbParam1 = nullptr;
  TKXVideoTrackBar* vtbParam2 = nullptr;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  enum class TBox { None, Start, End };

  void MarkModified(bool modified);
  void LoadClip();
  void SetupPlayer();
  void StartPreview();
  void SetPlayState(int state);
  void ToggleMute();
  void RestoreClip();
  // Shows a time in a box as hh:mm:ss.cc.
  void ShowTime(TKXEdit* box, TMediaTime time);
  // The bar set by the code (its handlers do nothing meanwhile).
  void SetCut(int cutStart, int cutEnd);
  void SetBarPosition(int position);
  TComPtr<IVideoEditer> Editer() const;
  TComPtr<IAVMedia> Media() const;
  TComPtr<IAudio> Sound() const;
  bool SourceOpen() const;
  // Typed times.
  TKXEdit* BoxOf(TBox box) const;
  TBox BoxFrom(TObject* sender) const;
  void SelectField(TKXEdit* box, TTimeField field);
  void CheckPendingAgainstOtherBox();
  void ApplyTimeEntry();
  // Crop, turns and filters (VideoClipCrop.cpp).
  void LoadCropAndFilter();
  void ShowCropPanel();
  void ShowFilterPanel();
  void ApplyCropMode(int mode);
  void LoadCropRect();
  void ReadCropRect();
  void ShowCutRect(int left, int top, int right, int bottom);
  void SendCropRect();
  void ReadBackCropBox();
  void SelectCropModeQuietly(int mode);
  void SetCutPositionEnabled(bool enabled);
  void RotateFlip(Integer operation);
  void FillFilterList();
  void ShowFilterParams(int index);
  void SendFilterParams();
  void ResetFilterView();
  void DropPendingCrop();
  TComPtr<IVideoFilters> Filters() const;
  TKXSpinEdit* CropBox(int side) const;
  TLabel* ParamLabel(int row) const;
  TKXVideoTrackBar* ParamBar(int row) const;

  TTimeLineParams params_;
  Integer aspectCode_ = 3;
  TMediaTime minLength_ = 20'000'000;
  TMediaTime sourceLength_ = 0;
  UnicodeString sourceLengthText_;
  TMediaTime lengthAtOpen_ = 0;
  int cutStartAtOpen_ = 0, cutEndAtOpen_ = 0;
  int filterIndex_ = -1, filterIndexAtOpen_ = -1;
  int cropBounds_[4] = {0, 0, 0, 0};
  int playState_ = 2;
  bool mute_ = false;
  bool loading_ = false;
  bool loaded_ = true;
  bool modified_ = false;
  bool cutHeld_ = false, thumbHeld_ = false;
  int movedCut_ = 0;  // TCutPointer of the handle moved last
  bool settingBar_ = false;
  // Typed times.
  TBox box_ = TBox::None;
  UnicodeString pending_;
  bool armed_ = false;
  bool firstDigit_ = true;
  bool hasField_ = false;
  TTimeField field_ = TTimeField::Hours;  // where the next digit goes
  bool arrowKey_ = false;
  int lastCropBox_ = 0;
  bool playerSetUp_ = false;
  bool updatingFromPlayer_ = false;
  bool selectingQuietly_ = false;
};

// Makes the frame on parent (aligned to its client area) with the values
// every frame of the program uses from now on: the aspect code (2 is 4:3,
// any other 16:9), the project's resize mode (the frame's player always
// runs resize mode 1) and the minimum clip length.
TVideoClipEditorFrame* CreateVideoClipEditorFrame(TWinControl* parent, Integer aspectCode, Integer resizeMode,
                                                  TMediaTime minimumLength);
