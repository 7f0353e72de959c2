#pragma once
// The slideshow properties dialog: the name of each slideshow of the
// project, its background (a colour, or a picture drawn stretched over
// black), and on a second page the thumbnail that stands for it in a DVD
// menu. The user may switch to any slideshow of the project inside the
// dialog; every switch of slideshow or page writes the "General" page into
// the slideshow that was being edited, so Cancel keeps what was written by
// then and OK writes the last state.
//
// The preview keeps the shape of the project's aspect inside the background
// area (FitPreview), with two guide lines along the edges that do not touch.
//
// The thumbnail page hosts the DVD menu designer's frame content editor,
// which the designer plugs in through SetSlideshowThumbnailEditorFactory;
// while none is registered the page stays empty and applying it does nothing.
//
// Main thread only; RunSlideshowPropertyDialog makes, runs and frees it.
// The document and the slideshows are the caller's and outlive the dialog.
#include <functional>
#include <memory>

#include "controls/ColorBoxEx.h"
#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXPageControl.h"
#include "controls/KXRadioButton.h"
#include "controls/lists/ShellExtractThumb.h"
#include "controls/forms/SkinForm.h"
#include "platform/com/ComBase.h"

class TNVProjDoc;
class ITimeline;

// ---- The preview ------------------------------------------------------------------------------
// A colour, or a picture drawn stretched over opaque black.
class TSlideshowPreview : public TCustomControl {
  LUMIVO_CLASS(TSlideshowPreview, TCustomControl)

public:
  explicit TSlideshowPreview(TComponent* owner);
  ~TSlideshowPreview() override;

  // Windows colour order (0x00BBGGRR).
  void ShowColor(TColor color);
  // False, and the preview unchanged, when the file is no readable picture.
  bool ShowPicture(const UnicodeString& file);

protected:
  void Paint() override;

private:
  TColor color_ = 0;
  TShellThumb picture_;  // decoded, premultiplied; empty: the colour
};

// ---- The thumbnail page's editor (the DVD menu designer's) -----------------------------------
class ISlideshowThumbnailEditor {
public:
  virtual ~ISlideshowThumbnailEditor() = default;
  virtual void LoadContent() = 0;
  virtual void ShowSlideshowThumbnail(ITimeline* slideshow) = 0;
  virtual void ApplyChanges() = 0;
  virtual void StopPlayback() = 0;
  virtual void SetControlsEnabled(bool enabled) = 0;
};
// Makes the editor on the page for the slideshow; nil when it cannot.
using TSlideshowThumbnailEditorFactory = std::function<std::unique_ptr<ISlideshowThumbnailEditor>(
    TWinControl* page, ITimeline* slideshow, TNVProjDoc* document)>;
TSlideshowThumbnailEditorFactory SetSlideshowThumbnailEditorFactory(TSlideshowThumbnailEditorFactory factory);

// ---- The dialog -------------------------------------------------------------------------------
class TSlideshowPropertyForm : public TSkinForm {
  LUMIVO_CLASS(TSlideshowPropertyForm, TSkinForm)

public:
  explicit TSlideshowPropertyForm(TComponent* owner);
  ~TSlideshowPropertyForm() override;

  void SetDocument(TNVProjDoc* document) { document_ = document; }
  // 2 is 4:3, anything else 16:9.
  void SetAspect(Integer aspect) { aspect_ = aspect; }
  ITimeline* EditedSlideshow() const { return slideshow_.Get(); }

  TKXPageControl* pcSlideshow = nullptr;
  TKXTabSheet* tsGeneral = nullptr;
  TKXTabSheet* tsThumbnail = nullptr;
  TSlideshowPreview* pnlPreview = nullptr;
  TKXSkinImage* imgBackGround = nullptr;
  TKXSkinImage* imgBackGroundTop = nullptr;
  TKXSkinImage* imgBackGroundBtm = nullptr;
  TKXSkinImage* imgBackGroundLeft = nullptr;
  TKXSkinImage* imgBackGroundRight = nullptr;
  TKXLabel* lblCurrentSlideshow = nullptr;
  TKXComboBox* cbxSlideshowList = nullptr;
  TKXGroupBox* grpName = nullptr;
  TKXLabel* lblRename = nullptr;
  TKXEdit* edtSlideshowName = nullptr;
  TKXGroupBox* grpBackground = nullptr;
  TKXRadioButton* rbImage = nullptr;
  TKXRadioButton* rbColor = nullptr;
  TKXButtonEdit* bePath = nullptr;
  TKXColorComboxEx* cbxColorBox = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void cbxSlideshowListChange(TObject* sender);
  void pcSlideshowChange(TObject* sender);
  void edtSlideshowNameExit(TObject* sender);
  void rbColorClick(TObject* sender);
  void cbxColorBoxChange(TObject* sender);
  void bePathButtonClick(TObject* sender);

  void FillSlideshowList();
  void SelectSlideshow();
  void LoadSlideshow(ITimeline* slideshow);
  // Writes the page into the slideshow being edited; false (after the
  // message) when the name is not a valid file name.
  bool ApplyGeneral();
  bool ApplyName();
  void UpdateBackgroundControls();
  void RedrawPreview();
  // False (after the message) when the file is no readable picture.
  bool UseImage(const UnicodeString& path);
  // The slideshow's own background picture: it stays the choice even when
  // it cannot be read now (the user may mend the file), the preview then
  // shows the colour, and why is told once.
  void ShowStoredImage(const UnicodeString& path);
  void UseColor(TColor color);
  // Places the preview inside the background area in the aspect's shape.
  void FitPreview();

private:
  TNVProjDoc* document_ = nullptr;
  Integer aspect_ = 3;
  TComPtr<ITimeline> slideshow_;
  std::unique_ptr<ISlideshowThumbnailEditor> thumbnailEditor_;
  // The stored picture last told unreadable: the dialog's opening reads
  // the slideshow twice.
  UnicodeString toldUnreadable_;
};

// Where the preview goes in the background area (left, top, width, height)
// for the aspect, and which guide lines show.
struct TPreviewFit {
  int X = 0, Y = 0, W = 0, H = 0;
  bool Vertical = false;  // the left and right lines (the area is too wide), else top and bottom
  TRect First, Second;    // the two visible lines: left/top, right/bottom
};
TPreviewFit FitPreviewRect(const TRect& area, Integer aspect);

// Runs the dialog on the slideshow; true on OK. The organize page refreshes
// itself after the call; refresh is kept for the callers that pass one.
// Registered as the properties dialog of app/SlideshowDialogs.h.
bool RunSlideshowPropertyDialog(TWinControl* owner, Integer aspect, ITimeline* slideshow, TNVProjDoc& document,
                                const std::function<void()>& refresh);
// Registers this dialog and the import of app/ImportSlideshowForm with
// app/SlideshowDialogs (at start-up).
void InstallSlideshowDialogs();
