/*
 * Lets the user set the two end positions of a photo's motion and play the result before accepting
 * it. The configuration travels in a loop: LoadMotionConfig fills config_, FormShow hands its
 * first two keys to the motion library along with the panel windows, and ReadEditedConfig pulls
 * the edited state back for Play and OK. RunCustomMotionEditor drives that order and copies the
 * result out. The preview works on a photo element of its own, and its buttons, player and library
 * registration are brought back to rest together in StopPreview.
 */
#include "editors/CustomMotionEditor.h"

#include <memory>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "editors/EditorAspect.h"
#include "editors/MotionEditLibrary.h"
#include "resources/MotionLibrary.h"
#include "resources/ResEditUtils.h"
#include "resources/ResourceEditors.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"

// Ties the names to the members. Just the three form events are listed as methods; the button,
// player and resize handlers are attached in FormCreate instead.
LUMIVO_PUBLISHED(TfrmCustomMotionEditor) {
  p.Field(u"imgBackGroundSet", &TfrmCustomMotionEditor::imgBackGroundSet)
   .Field(u"pnlBegin", &TfrmCustomMotionEditor::pnlBegin)
   .Field(u"pnlEnd", &TfrmCustomMotionEditor::pnlEnd)
   .Field(u"imgGoTo", &TfrmCustomMotionEditor::imgGoTo)
   .Field(u"btnResetBegin", &TfrmCustomMotionEditor::btnResetBegin)
   .Field(u"btnResetAll", &TfrmCustomMotionEditor::btnResetAll)
   .Field(u"btnResetEnd", &TfrmCustomMotionEditor::btnResetEnd)
   .Field(u"gbPreview", &TfrmCustomMotionEditor::gbPreview)
   .Field(u"imgBackGround", &TfrmCustomMotionEditor::imgBackGround)
   .Field(u"imgBackGroundTop", &TfrmCustomMotionEditor::imgBackGroundTop)
   .Field(u"imgBackGroundBtm", &TfrmCustomMotionEditor::imgBackGroundBtm)
   .Field(u"imgBackGroundLeft", &TfrmCustomMotionEditor::imgBackGroundLeft)
   .Field(u"imgBackGroundRight", &TfrmCustomMotionEditor::imgBackGroundRight)
   .Field(u"MotionPlayer", &TfrmCustomMotionEditor::MotionPlayer)
   .Field(u"btnPlay", &TfrmCustomMotionEditor::btnPlay)
   .Field(u"btnStop", &TfrmCustomMotionEditor::btnStop)
   .Field(u"lblTip", &TfrmCustomMotionEditor::lblTip)
   .Field(u"btnOK", &TfrmCustomMotionEditor::btnOK)
   .Field(u"btnCancel", &TfrmCustomMotionEditor::btnCancel)
   .Method(u"FormCreate", &TfrmCustomMotionEditor::FormCreate)
   .Method(u"FormShow", &TfrmCustomMotionEditor::FormShow)
   .Method(u"FormDestroy", &TfrmCustomMotionEditor::FormDestroy);
}

namespace {

const TClassRegistration registration{TfrmCustomMotionEditor::StaticClass()};

// Width over height. The casts keep the fraction: a ratio of 16 by 9 gives about 1.78, where
// integer division would give 1.
double FrameAspectOf(Integer aspectCode) {
  const TSize ratio = AspectRatioOfCode(aspectCode);
  return double(ratio.cx) / double(ratio.cy);
}

void Place(TControl* control, const TRect& r) { control->SetBounds(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

TfrmCustomMotionEditor::TfrmCustomMotionEditor(TComponent* Owner, Integer AspectCode, const UnicodeString& PictureFile)
    : TSkinForm(Owner), pictureFile_(PictureFile), aspect_(AspectCode) {}

TfrmCustomMotionEditor* TfrmCustomMotionEditor::Create(TComponent* Owner, Integer AspectCode,
                                                       const UnicodeString& PictureFile) {
  // The unique_ptr frees the form should AfterConstruction throw; release then passes ownership to
  // the caller.
  std::unique_ptr<TfrmCustomMotionEditor> form(new TfrmCustomMotionEditor(Owner, AspectCode, PictureFile));
  form->AfterConstruction();
  return form.release();
}

TfrmCustomMotionEditor::~TfrmCustomMotionEditor() {
  // While the whole form exists: the library lets its windows go.
  BeforeDestruction();
  // These handlers capture this, so they are detached before the members go. The null tests cover
  // a form whose controls were never set.
  if (MotionPlayer) {
    MotionPlayer->OnPlayComplete = nullptr;
    MotionPlayer->OnPlayFailed = nullptr;
  }
  if (imgBackGround) imgBackGround->OnResize = nullptr;
}

bool TfrmCustomMotionEditor::Previewing() const { return preview_ != nullptr; }

// ---- Configuration ------------------------------------------------------------------------------

void TfrmCustomMotionEditor::EnsureDefaultConfig() {
  // Keys already present are kept, which lets LoadMotionConfig call this both before and after it
  // reads a stored motion.
  if (config_.Count > 0) return;
  config_ = TCustomMotionConfig();
  config_.Count = 2;
  config_.Keys[0][3] = 1.0f;
  config_.Keys[1][3] = 1.0f;
}

// The default goes in first, so each early return leaves a configuration that can be edited: a
// null element, one without IMotion, a motion that is off or not custom, or a failed read.
void TfrmCustomMotionEditor::LoadMotionConfig(IUnknown* Element) {
  EnsureDefaultConfig();
  TComPtr<IMotion> motion;
  if (Element) Element->QueryInterface(IMotion::InterfaceId, motion.PutVoid());
  if (!motion) return;
  // Both flags start false, so a getter that leaves its output untouched counts as switched off.
  WordBool on = WordFalse, custom = WordFalse;
  motion->GetEnabled(&on);
  motion->GetCustom(&custom);
  if (!on || !custom) return;
  TCustomMotionConfig stored;
  if (FAILED(motion->GetCustomConfig(&stored))) return;
  CopyMotionConfigIn(stored, config_);
  // A stored motion without keys would leave the panels nothing to edit.
  EnsureDefaultConfig();
}

// Writes straight into config_. On failure the user is told, and the false result makes Play and
// OK stop where they are.
bool TfrmCustomMotionEditor::ReadEditedConfig() {
  if (GetCustomMotionConfigEx(&config_)) return true;
  ShowSkinMsgBox(GetLangString(u"CustomMotion.ReadFailed"), int(TMsgBoxKind::Information));
  return false;
}

// ---- Form ---------------------------------------------------------------------------------------

void TfrmCustomMotionEditor::FormCreate(TObject*) {
  MotionPlayer->SetAspectMode(aspect_);
  MotionPlayer->CreatePlayer(0);
  MotionPlayer->OnPlayComplete = [this](TObject* s) { MotionPlayerComplete(s); };
  // A failed playback ends like a finished one, so the Play button comes back in both cases.
  MotionPlayer->OnPlayFailed = [this](TObject* s) { MotionPlayerComplete(s); };
  imgBackGround->OnResize = [this](TObject* s) { imgBackGroundResize(s); };
  btnPlay->OnClick = [this](TObject* s) { btnPlayClick(s); };
  btnStop->OnClick = [this](TObject* s) { btnStopClick(s); };
  btnResetBegin->OnClick = [this](TObject* s) { btnResetBeginClick(s); };
  btnResetEnd->OnClick = [this](TObject* s) { btnResetEndClick(s); };
  btnResetAll->OnClick = [this](TObject* s) { btnResetAllClick(s); };
  btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
  LayoutPreview();
  TranslateForm(this);
}

void TfrmCustomMotionEditor::FormShow(TObject*) {
  // Library, panels and preview photo are set up on the first show only. The flag is set before
  // the outcome of the init is known, so FormDestroy makes the matching DeInitCustomMotionEdt call
  // even after a failure, which is merely logged.
  if (!libraryOpen_) {
    libraryOpen_ = true;
    if (FAILED(InitCustomMotionEdt(pictureFile_, FrameAspectOf(aspect_))))
      LogDebug(u"CustomMotionEditor: the picture cannot be shown: " + pictureFile_);
    // The keys are taken from config_ at this point, so LoadMotionConfig has to run before the
    // dialog is shown.
    NewMotionPosition(pnlBegin->Handle(), config_.Keys[0]);
    NewMotionPosition(pnlEnd->Handle(), config_.Keys[1]);
    TComPtr<IPhoto> photo;
    // If no photo can be made, both preview pointers stay null and btnPlayClick skips handing over
    // the motion.
    if (CreatePhotoMedia(photo, pictureFile_)) {
      previewElement_ = photo.As<ITimelineObj>();
      previewMotion_ = photo.As<IMotion>();
      MotionPlayer->LoadSource(previewElement_.Get());
    }
  }
  btnStop->SetVisible(false);
  btnPlay->SetVisible(true);
}

void TfrmCustomMotionEditor::FormDestroy(TObject*) {
  // The registration's callback captures this, so it is dropped before the library is closed.
  preview_.reset();
  if (!libraryOpen_) return;
  libraryOpen_ = false;
  DeInitCustomMotionEdt();
}

// ---- Preview ------------------------------------------------------------------------------------

void TfrmCustomMotionEditor::btnPlayClick(TObject*) {
  if (!ReadEditedConfig()) return;
  // The edit goes to the preview's own photo, not to the motion the dialog was loaded from, so
  // playing and then cancelling leaves the caller's motion as it was.
  if (previewMotion_) {
    previewMotion_->SetEnabled(WordTrue);
    previewMotion_->SetCustomConfig(config_);
    previewMotion_->SetCustom(WordTrue);
  }
  StartPreview();
}

void TfrmCustomMotionEditor::StartPreview() {
  MotionPlayer->Stop();
  // The player reads its source's motion when it is given the source.
  if (previewElement_) MotionPlayer->SetSource(previewElement_.Get(), false);
  MotionPlayer->Play();
  preview_ = std::make_unique<TMotionPreviewRegistration>([this] { StopPreview(); });
  btnStop->SetVisible(true);
  btnPlay->SetVisible(false);
}

// Common end for the Stop button, finished or failed playback, and a stop coming from the motion
// library. Without a preview the reset does nothing, so repeated calls are harmless to the
// registration.
void TfrmCustomMotionEditor::StopPreview() {
  preview_.reset();
  MotionPlayer->Stop();
  MotionPlayer->Seek(0, true);
  MotionPlayer->Refresh();
  btnPlay->SetVisible(true);
  btnStop->SetVisible(false);
}

void TfrmCustomMotionEditor::btnStopClick(TObject*) { StopPreview(); }

void TfrmCustomMotionEditor::MotionPlayerComplete(TObject*) { StopPreview(); }

// ---- Keys ---------------------------------------------------------------------------------------

void TfrmCustomMotionEditor::btnResetBeginClick(TObject*) { ResetMotionPosition(0); }
void TfrmCustomMotionEditor::btnResetEndClick(TObject*) { ResetMotionPosition(1); }
// Resets change the library's positions, not config_; the new values arrive there with the next
// ReadEditedConfig.
void TfrmCustomMotionEditor::btnResetAllClick(TObject*) { ResetMotionPosition(-1); }

void TfrmCustomMotionEditor::btnOKClick(TObject*) {
  // The preview is ended first. The modal result is set only after a successful read, so a failed
  // one keeps the dialog open.
  StopMotion();
  if (ReadEditedConfig()) SetModalResult(mrOk);
}

// ---- Layout -------------------------------------------------------------------------------------

void TfrmCustomMotionEditor::imgBackGroundResize(TObject*) { LayoutPreview(); }

void TfrmCustomMotionEditor::LayoutPreview() {
  const TRect area = imgBackGround->BoundsRect();
  const TRect player = FitAspectRect(area, aspect_);
  // Bars above and below when the player is as wide as the area, else beside it.
  const bool across = player.Width() == area.Width();
  imgBackGroundTop->SetVisible(across);
  imgBackGroundBtm->SetVisible(across);
  imgBackGroundLeft->SetVisible(!across);
  imgBackGroundRight->SetVisible(!across);
  if (across) {
    // Each line is one pixel thick and lies just outside the player: with Top 37 and Bottom 262
    // they take rows 36 and 262.
    Place(imgBackGroundTop, TRect(area.Left, player.Top - 1, area.Right, player.Top));
    Place(imgBackGroundBtm, TRect(area.Left, player.Bottom, area.Right, player.Bottom + 1));
  } else {
    Place(imgBackGroundLeft, TRect(player.Left - 1, area.Top, player.Left, area.Bottom));
    Place(imgBackGroundRight, TRect(player.Right, area.Top, player.Right + 1, area.Bottom));
  }
  Place(MotionPlayer, player);
  // The background spans the whole area, so it goes behind the player, and the visible lines are
  // raised last.
  imgBackGround->SendToBack();
  for (TControl* line : {static_cast<TControl*>(imgBackGroundTop), static_cast<TControl*>(imgBackGroundBtm),
                         static_cast<TControl*>(imgBackGroundLeft), static_cast<TControl*>(imgBackGroundRight)})
    if (line->Visible()) line->BringToFront();
}

// ---- Entry point --------------------------------------------------------------------------------

bool RunCustomMotionEditor(Integer AspectCode, const UnicodeString& PhotoFile, IMotion* Motion,
                           TCustomMotionConfig& Config) {
  std::unique_ptr<TfrmCustomMotionEditor> form(TfrmCustomMotionEditor::Create(nullptr, AspectCode, PhotoFile));
  form->LoadMotionConfig(Motion);
  if (form->ShowModal() != mrOk) return false;
  // Reached on OK only; any other way of closing leaves the caller's Config unchanged. Motion
  // itself is not written here, so applying the result is up to the caller.
  CopyMotionConfigOut(form->Config(), Config);
  return true;
}

void RegisterMotionEditors() { SetShowCustomMotionEditorProc(&RunCustomMotionEditor); }
