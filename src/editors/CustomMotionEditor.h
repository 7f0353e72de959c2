#pragma once
// The custom motion dialog (TfrmCustomMotionEditor, design
// data/xforms/TfrmCustomMotionEditor.xfm): the user places a begin and an
// end rectangle on a photo's picture, one in each panel (drawn and dragged
// by the custom motion editor library MotionEdit.so, bound to keys 0 and 1
// of the dialog's configuration), and plays the photo with that motion in
// the preview player below.
//
// Concepts.
// - Configuration: eight keys and their count (TCustomMotionConfig); the
//   default one is two whole-picture keys. Loaded from the photo's motion
//   when it is a custom one that is switched on; read back from the library
//   for Play and OK. A read that fails shows "Failed get config...." and
//   Play and OK do nothing.
// - Preview: a photo element of the picture file in the player, given the
//   edited motion on each Play; a playing preview is one of the motion
//   library's previews, so StopMotion (on OK) stops it.
//
// Threads and lifetimes: main thread only. The library holds the picture
// from the dialog's show to its destruction; the caller frees the dialog.
#include "controls/forms/SkinForm.h"
#include "companions/include/AVElement_TLB.h"

class IMotion;
class TKXButton;
class TKXGroupBox;
class TKXLabel;
class TKXPanel;
class TKXSkinButton;
class TKXSkinImage;
class TMotionPreviewRegistration;
class TVideoPlayer;

class TfrmCustomMotionEditor : public TSkinForm {
  LUMIVO_CLASS(TfrmCustomMotionEditor, TSkinForm)

public:
  // Completed (design, skin, FormCreate); the caller frees it.
  static TfrmCustomMotionEditor* Create(TComponent* Owner, Integer AspectCode, const UnicodeString& PictureFile);
  ~TfrmCustomMotionEditor() override;

  // The default configuration unless the element's motion is switched on
  // and custom: then its keys (at most eight) and their count.
  void LoadMotionConfig(IUnknown* Element);
  // The configuration as last read from the library (after OK: the edited one).
  const TCustomMotionConfig& Config() const { return config_; }
  Integer AspectCode() const { return aspect_; }
  bool Previewing() const;

  // ---- Handlers ----
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void btnPlayClick(TObject* Sender);
  void btnStopClick(TObject* Sender);
  void btnResetBeginClick(TObject* Sender);
  void btnResetEndClick(TObject* Sender);
  void btnResetAllClick(TObject* Sender);
  void btnOKClick(TObject* Sender);
  void imgBackGroundResize(TObject* Sender);
  void MotionPlayerComplete(TObject* Sender);

  // The player at the largest rectangle of the aspect in the background,
  // with the two guide lines along its free sides.
  void LayoutPreview();

  TKXSkinImage* imgBackGroundSet = nullptr;
  TKXPanel* pnlBegin = nullptr;
  TKXPanel* pnlEnd = nullptr;
  TKXSkinImage* imgGoTo = nullptr;
  TKXButton* btnResetBegin = nullptr;
  TKXButton* btnResetAll = nullptr;
  TKXButton* btnResetEnd = nullptr;
  TKXGroupBox* gbPreview = nullptr;
  TKXSkinImage* imgBackGround = nullptr;
  TKXSkinImage* imgBackGroundTop = nullptr;
  TKXSkinImage* imgBackGroundBtm = nullptr;
  TKXSkinImage* imgBackGroundLeft = nullptr;
  TKXSkinImage* imgBackGroundRight = nullptr;
  TVideoPlayer* MotionPlayer = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXSkinButton* btnStop = nullptr;
  TKXLabel* lblTip = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

protected:
  TfrmCustomMotionEditor(TComponent* Owner, Integer AspectCode, const UnicodeString& PictureFile);

private:
  void EnsureDefaultConfig();
  bool ReadEditedConfig();
  void StartPreview();
  void StopPreview();

  UnicodeString pictureFile_;
  Integer aspect_ = 3;
  TCustomMotionConfig config_;
  TComPtr<ITimelineObj> previewElement_;
  TComPtr<IMotion> previewMotion_;
  std::unique_ptr<TMotionPreviewRegistration> preview_;
  bool libraryOpen_ = false;
};

// The dialog run modally on a photo's picture file, loaded with its motion;
// true on OK, Config then holding the edited keys. Registered as the custom
// motion editor of resources/ResourceEditors.h.
bool RunCustomMotionEditor(Integer AspectCode, const UnicodeString& PhotoFile, IMotion* Motion,
                           TCustomMotionConfig& Config);
// Installs RunCustomMotionEditor (at start-up, through RegisterEditors).
void RegisterMotionEditors();
