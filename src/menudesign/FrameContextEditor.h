#pragma once
// What a slideshow's thumbnail shows (TFrameContextEditorForm, design
// data/xforms/TFrameContextEditorForm.xfm): a picture file, or a range of
// the slideshow itself, chosen with a preview player and a bar with two cut
// markers (percent of the slideshow).
//
// The choice is the slideshow's cover in the project (mode, picture path,
// time range). Two modes:
// - Menu (the Thumbnail tab of the Edit DVD Menu dialog): it also writes the
//   designer's frame context of the slideshow (content, range, the picture
//   drawn in the frame) and gives that picture to the slideshow's frame on
//   the pages; a stored range longer than 6 minutes is cut to 6 minutes.
// - Scene (the Thumbnail page of the slideshow properties dialog): the
//   project's current slideshow; the stored range is shown as it is.
// Nothing is written while the user chooses: picture path, mode and range
// go into the project when the content is saved (ApplyChanges, and before
// another slideshow is chosen), so Cancel of the host dialog undoes them. The content is always saved into the slideshow the
// controls show, whichever slideshow is current by then.
//
// Times are 100-ns units; cut positions percent of the slideshow's duration
// (both 0 for a duration of 0).
//
// Main thread only. The frame lives on its parent (the tab sheet or page);
// the document, the designer's lists and pages outlive it. The player's
// events arrive as window messages.
#include <memory>

#include "controls/forms/SkinForm.h"
#include "companions/include/EditService_TLB.h"
#include "platform/com/ComBase.h"

class TDVDMenuDesignFrame;
class TDVDMenuPageFrameContextPropertyList;
class TDVDMenuPageListEx;
class TKXButton;
class TKXButtonEdit;
class TKXComboBox;
class TKXLabel;
class TKXRadioButton;
class TKXSkinButton;
class TKXVideoTrackBar;
class TNVProjDoc;
class TVideoPlayer;

enum class TFrameContentMode : Integer { Menu = 0, Scene = 1 };

class TFrameContextEditorForm : public TSkinFrame {
  LUMIVO_CLASS(TFrameContextEditorForm, TSkinFrame)

public:
  explicit TFrameContextEditorForm(TComponent* owner);
  ~TFrameContextEditorForm() override;
  void AfterConstruction();

  // Menu mode: the designer's contexts and pages, the slideshow's index
  // (also its frame's number − 1) and the page being edited.
  void SetMenuContext(TDVDMenuPageFrameContextPropertyList* contexts, int frameIndex, TNVProjDoc* document,
                      int pageIndex, TDVDMenuPageListEx* pages, TDVDMenuDesignFrame* designer);
  void SetSceneContext(TNVProjDoc* document);
  TFrameContentMode Mode() const { return mode_; }
  int FrameIndex() const { return frameIndex_; }
  // The slideshow whose cover the controls show (nil before the first show).
  ITimeline* EditedSlideshow() const { return edited_.Get(); }

  // Slideshow list, layout, the player (aspect, mode 0, resize mode), then
  // the slideshow's cover shown.
  void LoadContent();
  void ShowSlideshowThumbnail();
  // Every control on or off; the slideshow list stays on.
  void SetControlsEnabled(bool on);
  // The content saved, the preview stopped.
  void ApplyChanges();
  void SaveFrameContent();
  void StopPlayback();
  // The stored range into the player and the cuts.
  void LoadCoverRange();
  void SetRangeControls(bool on);
  // False (after the message) when the file is no usable picture.
  bool UsePicture(const UnicodeString& path);
  void ArrangeControls();

  // Handlers.
  void cbxSlideshowChange(TObject* sender);
  void rbUseVideoClick(TObject* sender);
  void rbUseImageClick(TObject* sender);
  void beBackGroundImageButtonClick(TObject* sender);
  void btnPlayClick(TObject* sender);
  void btnPauseClick(TObject* sender);
  void btnStopClick(TObject* sender);
  void SkinFrameResize(TObject* sender);

  TVideoPlayer* Player = nullptr;
  TKXVideoTrackBar* vbt = nullptr;
  TKXLabel* lblStart = nullptr;
  TKXLabel* lblStartValue = nullptr;
  TKXLabel* lblEnd = nullptr;
  TKXLabel* lblEndValue = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXSkinButton* btnPause = nullptr;
  TKXSkinButton* btnStop = nullptr;
  TKXLabel* lblSlideshow = nullptr;
  TKXComboBox* cbxSlideshow = nullptr;
  TKXRadioButton* rbUseVideo = nullptr;
  TKXRadioButton* rbUseImage = nullptr;
  TKXButtonEdit* beBackGroundImage = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  // The play range last given to the player.
  TMediaTime PlayStart() const { return playStart_; }
  TMediaTime PlayEnd() const { return playEnd_; }

private:
  int EditedIndex() const;
  TMediaTime EditedDuration() const;
  bool EditedSlideshowEmpty() const;
  void ShowRangeLabels();
  void PlayerProgress();
  void PlayerComplete();
  void CutRangeChanging(int cut);
  void CutButtonUp();
  void PositionChanging();
  void SetPosition(int percent);
  void ShowPlayButton(bool play);
  // The frame element of the edited slideshow takes the context's picture.
  void GiveFrameThumbnail(int index);

  TFrameContentMode mode_ = TFrameContentMode::Menu;
  TNVProjDoc* document_ = nullptr;
  TDVDMenuPageFrameContextPropertyList* contexts_ = nullptr;
  int frameIndex_ = 0;
  TDVDMenuPageListEx* pages_ = nullptr;
  int pageIndex_ = 0;
  TDVDMenuDesignFrame* designer_ = nullptr;
  TComPtr<ITimeline> edited_;
  TComPtr<ITimelineObj> picture_;
  TMediaTime playStart_ = 0, playEnd_ = 0;
  bool movingPosition_ = false;  // the position follows the player: no seek
  int designPlayerWidth_ = 0;
};

// Round(x) of the range arithmetic: to the nearest integer, halves to even.
Int64 RoundHalfEven(double x);
// Cut positions (percent) of a stored range on a slideshow of duration d:
// both 0 for a duration of 0.
void CoverRangeToCuts(TMediaTime start, TMediaTime end, TMediaTime duration, int& cutStart, int& cutEnd);

// Menu mode on the sheet (aligned to it): loaded.
TFrameContextEditorForm* CreateFrameContextEditor(TWinControl* sheet, TDVDMenuPageFrameContextPropertyList* contexts,
                                                  int frameIndex, TNVProjDoc* document, int pageIndex,
                                                  TDVDMenuPageListEx* pages, TDVDMenuDesignFrame* designer);
// Scene mode on the parent (aligned to it); not loaded yet.
TFrameContextEditorForm* CreateFrameContextEditorForScene(TWinControl* parent, TNVProjDoc* document);
