#pragma once
// The clip editor (TVideoTrackClipEditorForm, design
// data/xforms/TVideoTrackClipEditorForm.xfm): the clips of one main track
// edited one after another in a single dialog. A strip of the track's
// thumbnails runs across the top; below it the editor of the chosen clip:
// the video clip frame alone for a video, or for a photo or a blank slide
// the two sheets "Edit" (the photo editor frame) and "Caption" (the caption
// editor frame, bound to the photo's caption element).
//
// Concepts.
// - There is no cancel: every edit stays. The photo editor's edits are
//   written when the user leaves the clip (another thumbnail, the Caption
//   sheet, closing); a video's go into the clip at once and are committed
//   when it is left. OK and Esc close alike.
// - The record (TTimeLineParams) belongs to the caller: ItemIndex follows
//   the clip shown, EditIndex is the index the forward search found,
//   PrevEditIndex the clip shown last. Opened from the personalize page the
//   record carries the timeline service, and a clip left with edits brings
//   the main track up to date from its index.
// - The Caption sheet shows the caption over a picture of the clip at its
//   start (a temporary JPEG the dialog owns: replaced at every bind,
//   deleted when the dialog goes). An emptied caption is detached from the
//   photo when the sheet is left.
// - The frames are made on first need and kept for every clip of their
//   kind; each clip is loaded into the photo editor at most once while it
//   is shown, and into the caption editor once unless the photo was edited
//   in between.
//
// Threads and lifetimes: main thread only. ShowClipEditorDialog makes,
// runs and frees the dialog; the dialog owns its frames and the backdrop
// file; the track, its elements, the document and the timeline service
// belong to the caller and outlive the run.
#include <functional>

#include "controls/forms/SkinForm.h"
#include "resources/ResEditUtils.h"

class TKXButton;
class TKXGroupBox;
class TKXPageControl;
class TKXPanel;
class TKXPhotoView;
class TKXSkinButton;
class TKXTabSheet;
class TPictureEditorFrame;
class TSubtitleEditorFrame;
class TVideoClipEditorFrame;

// What the caller may be told after a clip with edits was committed: its
// data and the index of the clip shown last.
using TClipEditorCallback = std::function<void(Pointer Data, Integer Index)>;

// The steps the dialog takes on the clips it leaves and closes, as they run
// (for whoever watches the dialog: the program's tests).
enum class TClipEditorStep {
  SavePhotoEdits,   // the photo editor wrote the clip's edits
  StopVideoPreview, // the video clip frame's player stopped
  CommitVideoClip,  // the video clip frame finished the clip
  UpdateMainTrack,  // the timeline service brought the main track up to date
  Callback,         // the caller's callback ran
};

class TVideoTrackClipEditorForm : public TSkinForm {
  LUMIVO_CLASS(TVideoTrackClipEditorForm, TSkinForm)

public:
  explicit TVideoTrackClipEditorForm(TComponent* Owner);
  ~TVideoTrackClipEditorForm() override;

  // What the run edits: the record (kept by reference for the run) and the
  // caller's choices.
  void Init(TTimeLineParams& Params, bool FromTimeline, bool CaptionFirst, TClipEditorCallback Callback = nullptr,
            Pointer CallbackData = nullptr);

  // ---- Handlers of the design
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void SkinFormCloseQuery(TObject* Sender, bool& CanClose);
  void SkinFormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void btnCloseClick(TObject* Sender);
  // Shared by both: tag 1 pages the strip right, tag 0 left.
  void btnPreviousClick(TObject* Sender);
  void btnNextClick(TObject* Sender);
  void btnPicEditorClick(TObject* Sender);
  void btnCaptionClick(TObject* Sender);
  void pvThumbnailClick(TObject* Sender);
  void pvThumbnailKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

  // The photo and video frames report here whether the current clip has
  // edits not yet written.
  void SetModified(bool Modified) { modified_ = Modified; }

  // Moves the dialog to clip NewIndex: what was edited is kept, then the
  // new clip's editor shows.
  void SwitchToItem(Integer NewIndex);
  // The strip's buttons from its scroll position.
  void UpdateNavButtons();

  // Told of every step as it runs (see TClipEditorStep), with the clip's index.
  std::function<void(TClipEditorStep Step, Integer Index)> OnStep;

  // ---- State, for the program's tests
  Integer CurrentKind() const { return currentKind_; }
  bool IsModified() const { return modified_; }
  bool CaptionFirst() const { return captionFirst_; }
  bool PhotoLoaded() const { return photoLoaded_; }
  bool CaptionLoaded() const { return captionLoaded_; }
  Integer LastClickedIndex() const { return lastClicked_; }
  const UnicodeString& BackdropFile() const { return backdrop_; }
  TTimeLineParams* Params() const { return params_; }
  TPictureEditorFrame* PhotoFrame() const { return photoFrame_; }
  TVideoClipEditorFrame* VideoFrame() const { return videoFrame_; }
  TSubtitleEditorFrame* CaptionFrame() const { return captionFrame_; }

  // The controls of the design.
  TKXGroupBox* pnlThumbnail = nullptr;
  TKXSkinButton* btnPrevious = nullptr;
  TKXPhotoView* pvThumbnail = nullptr;
  TKXSkinButton* btnNext = nullptr;
  TKXPanel* pnlContainer = nullptr;
  TKXSkinButton* btnPicEditor = nullptr;
  TKXSkinButton* btnCaption = nullptr;
  TKXPageControl* pcEditor = nullptr;
  TKXTabSheet* tsPicEditor = nullptr;
  TKXTabSheet* tsCaption = nullptr;
  TKXButton* btnClose = nullptr;

private:
  void LayoutPanels();
  void ShowItemEditor();
  void ShowVideoPage();
  void ShowPhotoPages();
  void ChooseSheet(bool Caption);
  void UpdateTitle();
  void SetupThumbnailView();
  void FillThumbnails();
  void PageStrip(TObject* Sender);
  void StripWindowProc(TMessage& Message);
  void FocusCaptionMemo();
  // Loads the current clip into the photo editor once.
  void LoadPhoto();
  // The photo editor's edits written, the strip's thumbnail with them.
  void SavePhotoAndThumbnail();
  void SaveItemEdits(Integer KindLeft);
  // What closing keeps: the caption, the clip's edits and its thumbnail.
  void KeepOnClose();
  void FinishCurrentItem();
  void StoreCaption();
  void SyncCaptionTimes();
  void BindNewCaption();
  TComPtr<ISubtitle> PrepareCaption(ITimelineObj* Clip);
  UnicodeString MakeCaptionBackdrop(ITimelineObj* Clip);
  void DeleteBackdrop();
  void RefreshThumbnail(Integer Index);
  void CommitItem(Integer Index);
  void StopVideoPreview();
  void Step(TClipEditorStep Step, Integer Index);
  Integer ClipCount() const;
  TComPtr<ITimelineObj> ClipAt(Integer Index) const;
  Integer KindAt(Integer Index) const;
  bool CaptionSheetActive() const;

  TTimeLineParams* params_ = nullptr;
  bool fromTimeline_ = true;
  bool captionFirst_ = false;
  TClipEditorCallback callback_;
  Pointer callbackData_ = nullptr;
  Integer currentKind_ = 0;
  bool modified_ = false;
  bool photoLoaded_ = false;
  bool captionLoaded_ = false;
  Integer lastClicked_ = -1;
  UnicodeString backdrop_;
  TPictureEditorFrame* photoFrame_ = nullptr;
  TVideoClipEditorFrame* videoFrame_ = nullptr;
  TSubtitleEditorFrame* captionFrame_ = nullptr;
  TWndMethod stripProc_;
};

// Runs the dialog modally on clip Params.ItemIndex of Params.Track. A
// missing clip or media file shows "INF_NotPath" with the path and opens
// nothing.
void ShowClipEditorDialog(TTimeLineParams& Params, bool FromTimeline, bool CaptionFirst,
                          TClipEditorCallback Callback = nullptr, Pointer CallbackData = nullptr);

// Plugs the dialog into the pages' entry point (app/ClipEditorLink.h).
void RegisterClipEditor();
