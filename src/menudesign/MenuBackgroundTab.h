#pragma once
// The Background tab of the Edit DVD Menu dialog (TBackGroundSettingForm,
// design data/xforms/TBackGroundSettingForm.xfm): what fills the edited menu
// page behind its elements — one of the project's slideshows over a range,
// a picture file, a video file over a range, or a plain colour — with a
// preview player that shows the choice and plays ranges.
//
// Concepts.
// - Kinds. Each kind keeps its own element (made or loaded once) and the two
//   ranged kinds their own range, in percent of the video's clip length or
//   the slideshow's duration; switching kinds and back finds them as left.
// - Length limit. A range longer than 6 minutes shows the warning and its
//   stored end is cut to 6 minutes after the start (the bar keeps what the
//   user dragged).
// - Committing stores the kind the player shows (a kind chosen without an
//   element leaves the player on its previous source) into the page
//   property, with the range in 100-ns units, and writes the background
//   picture the designer lays under the page into the project's temporary
//   folder (one file per colour for a colour). The template-background flag
//   survives only while the template's own picture or video stays.
//
// Threads and lifetimes: main thread only. The frame belongs to its tab
// sheet; the page property and the document belong to the designer and
// outlive the dialog. Elements are held by counted references.
#include "controls/forms/SkinForm.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"

class TDVDMenuPageProperty;
class TKXButtonEdit;
class TKXColorComboxEx;
class TKXComboBox;
class TKXLabel;
class TKXPanel;
class TKXRadioButton;
class TKXSkinButton;
class TKXVideoTrackBar;
class TNVProjDoc;
class TVideoPlayer;

// What the background is made of (the radio buttons).
enum class TMenuBackgroundKind { Picture = 1, Color = 2, Video = 3, Slideshow = 4 };

// A range in percent (cut start, cut end).
struct TPercentRange {
  int Start = 0;
  int End = 0;
  bool operator==(const TPercentRange&) const = default;
};

class TBackGroundSettingForm : public TSkinFrame {
  LUMIVO_CLASS(TBackGroundSettingForm, TSkinFrame)

public:
  explicit TBackGroundSettingForm(TComponent* owner);
  ~TBackGroundSettingForm() override;
  // Reads and translates the design and wires the controls.
  void AfterConstruction();

  // The page property edited and the project; neither is owned.
  void SetPageProperty(TNVProjDoc* doc, TDVDMenuPageProperty* property);
  // The player prepared (aspect, resize mode, handlers), then the property
  // shown.
  void LoadBackgroundFrame();
  void InitBackgroundPlayer();
  void LoadBackground();
  // Stores the choice into the page property and writes the background
  // picture; false when no picture could be written.
  bool CommitBackground();

  // ---- What the user does (also the handlers of the controls) ----
  void SelectKind(TMenuBackgroundKind kind);
  void btnPlayClick(TObject* sender);
  void btnStopClick(TObject* sender);
  void beBackGroundImageButtonClick(TObject* sender);
  void beBackgroundVideoButtonClick(TObject* sender);
  void cbxSlideshowsChange(TObject* sender);
  void cbxBackgroundColorChange(TObject* sender);
  void vbtCutRangeChanging(TKXVideoTrackBar* sender, int cutPointer);
  void vbtCutButtonDown(TObject* sender);
  void vbtCutButtonUp(TObject* sender);
  void vbtChanging(TObject* sender);
  void vbtTrackButtonDown(TObject* sender);
  void vbtTrackButtonUp(TObject* sender);
  void PlayerProgress(TObject* sender);
  void PlayerComplete(TObject* sender);

  // ---- State, for the dialog and tests ----
  TMenuBackgroundKind Kind() const { return kind_; }
  TPercentRange VideoRange() const { return videoRange_; }
  TPercentRange SlideshowRange() const { return slideshowRange_; }
  bool PictureChosen() const { return pictureChosen_; }
  bool VideoChosen() const { return videoChosen_; }
  // 0 playing, 1 paused, 2 stopped.
  int PlayState() const { return playState_; }
  ITimelineObj* PictureElement() const { return picture_.Get(); }
  ITimelineObj* VideoElement() const { return video_.Get(); }
  ITimelineObj* ColorElement() const { return color_.Get(); }
  ITimeline* ChosenSlideshow() const { return slideshow_.Get(); }
  UnicodeString PreviewColorFile() const { return previewColorFile_; }

  TVideoPlayer* Player = nullptr;
  TKXVideoTrackBar* vbt = nullptr;
  TKXLabel* lblStartEnd = nullptr;
  TKXLabel* lblStartEndValue = nullptr;
  TKXLabel* lblEnd = nullptr;
  TKXLabel* lblEndValue = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXSkinButton* btnStop = nullptr;
  TKXRadioButton* rbUseSlideshow = nullptr;
  TKXRadioButton* rbUseImage = nullptr;
  TKXRadioButton* rbUseVideo = nullptr;
  TKXRadioButton* rbUseColor = nullptr;
  TKXComboBox* cbxSlideshows = nullptr;
  TKXButtonEdit* beBackGroundImage = nullptr;
  TKXButtonEdit* beBackgroundVideo = nullptr;
  TKXColorComboxEx* cbxBackgroundColor = nullptr;
  TKXPanel* pnlWarning = nullptr;
  TKXLabel* lblWarning = nullptr;

private:
  TKXRadioButton* RadioOf(TMenuBackgroundKind kind) const;
  bool Ranged() const { return kind_ == TMenuBackgroundKind::Video || kind_ == TMenuBackgroundKind::Slideshow; }
  TPercentRange& RangeOfKind();
  // The length the range's percentages are of (video clip length or
  // slideshow duration), and the length the 6-minute cut is reckoned on.
  TMediaTime RangeLength() const;
  TMediaTime LimitLength() const;
  TMediaTime SlideshowDuration() const;
  // The bar's cuts and position set without running its handlers.
  void SetBar(const TPercentRange& range, int position);
  void ShowRangeLabels();
  void SetDefaultRange(TMediaTime length);
  void ApplyLengthLimit();
  void CutReleased();
  void ShowStopped();
  void ShowPlaying();
  void StopPreview();
  void PlayRangeFromStart();
  bool PlayerHasSource() const;
  // A solid colour element of colour, its picture in the preview colour file.
  TComPtr<ITimelineObj> MakeColorElement(TColor colour);
  void ShowUnsupported(const UnicodeString& logFormat, const UnicodeString& path, const char16_t* message,
                       TWinControl* focus);

  TNVProjDoc* doc_ = nullptr;
  TDVDMenuPageProperty* property_ = nullptr;
  TMenuBackgroundKind kind_ = TMenuBackgroundKind::Picture;
  bool kindChosen_ = false;  // a kind was selected once (the previous kind's range is saved)
  TComPtr<ITimeline> slideshow_;
  TComPtr<ITimelineObj> picture_, video_, color_;
  bool pictureChosen_ = false, videoChosen_ = false;
  TPercentRange videoRange_, slideshowRange_;
  UnicodeString previewColorFile_;
  int playState_ = 2;
  bool settingBar_ = false;  // the bar is being set by the code, not the user
};
