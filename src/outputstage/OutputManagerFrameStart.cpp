// The create stage's Start: the frame as the host of the stage's Start
// rules (what needs its controls, its document and the program's dialogs).
#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXPanel.h"
#include "controls/KXProgressBar.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/SmallDialogs.h"
#include "core/AppMessages.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/ZLMProductClient.h"
#include "output/BuildClaim.h"
#include "output/BurnEngine.h"
#include "output/Convertor.h"
#include "output/CreateVideo.h"
#include "outputstage/OutputManagerFrame.h"
#include "output/OutputProfiles.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

// Runs one press of Start from beginning to end, for the stage's own button and, since
// ProfileChosen points the file page's Start handler here, for that page's button too. The claim
// takes in both buttons, the second only once the file page exists, and lasts until the method
// returns. The rules run in RunOutputStart, which gets this frame as its host, and a local file
// system stands in when none was set.
void TOutputManagerFrame::btnStartClick(TObject*) {
  // One press, one build: Start stays disabled until the build ends, and a
  // press meanwhile (a double-click's second click, a held Enter) is dropped.
  const TBuildClaim claim({btnStart, videoFrame_ ? videoFrame_->btnStart : nullptr});
  if (!claim.Held()) return;
  RunOutputStart(*this, files_ ? *files_ : LocalStartFileSystem());
  // Whatever came of it (a build that took space or filled the disk and
  // gave it back, a refusal for want of room), the page shows what is
  // free now.
  if (videoFrame_ && pnlVideo->Visible()) videoFrame_->UpdateDiskFree();
}

void TOutputManagerFrame::LeaveDesigner() {
  if (designer_) designer_->LeaveMenuModule(false);
}

void TOutputManagerFrame::FillRecord() {
  // Kind 9 is the disc target; every other kind is a file target. A file target without its page
  // has no profile choice to read, so the record then stays as it was.
  if (kind_ == 9) {
    PrepareDVDParams();
    SaveDVDOutputSettings();
  } else if (videoFrame_) {
    // Without a document the project's setting goes in as null, next to the record's own resize
    // mode.
    const Integer resize = ProjectResizeMode(document_ ? document_->GetEncodeFormatSetting().Get() : nullptr,
                                             params_.ResizeMode);
    FillFileEncodeParams(params_, videoFrame_->Choice(), resize, paths_.Get());
  }
}

void TOutputManagerFrame::SaveProject() {
  // The window set by SetMainWindow comes first and the owner is the fallback. If neither is a
  // TKVRMainForm nothing is saved, but the project name is still followed below.
  if (auto* main = dynamic_cast<TKVRMainForm*>(mainWindow_ ? mainWindow_ : dynamic_cast<TWinControl*>(Owner())))
    main->miSaveClick(main);
  // Saving may have named the project (or renamed it).
  FollowProjectName();
}

TKXSkinButton* TOutputManagerFrame::PressedTarget() const {
  // The first button found down wins, in this order. With none down the result is null.
  for (TKXSkinButton* button : {btnToDVD, btnToComputer, btnHD, btniPod, btnMobile, btnYoutube})
    if (button->Down()) return button;
  return nullptr;
}

TStartState TOutputManagerFrame::ReadStartState() {
  TStartState state;
  state.Kind = kind_ == 9 ? TOutputKind::Disc : TOutputKind::File;
  state.Products.Burn = cbBurnSetting->Checked();
  state.Products.BurnerPresent = burnerPresent_;
  state.Products.Image = cbGenIso->Checked();
  state.Products.Folder = cbGenDVDFiles->Checked();
  state.ImageFile = beIsoPath->Text();
  state.DVDFolder = beDVDPath->Text();
  state.CapacityBar = pbDiscSpace->Position();
  state.VideoFolder = VideoOutputFolder();
  // Without a document the sizes and the duration keep the defaults of a fresh TStartState, and
  // SizeBytes below repeats that default.
  if (document_) {
    // The estimate uses the bitrates as the record holds them now, so it is only as current as the
    // last fill of params_.
    state.EstimatedSize = document_->EstimateOutputSize(params_.VideoBitrate, params_.AudioBitrate);
    state.MenuSize = document_->EstimateMenuSize();
    state.Usage.DurationSeconds = document_->EstimateOutputDuration();
  }
  StartFolders(state);
  const TKXSkinButton* pressed = PressedTarget();
  const std::pair<const TKXSkinButton*, TOutputTarget> targets[] = {
      {btnToDVD, TOutputTarget::DVD},    {btnToComputer, TOutputTarget::Computer},
      {btnHD, TOutputTarget::HD},        {btniPod, TOutputTarget::Apple},
      {btnMobile, TOutputTarget::Mobile}, {btnYoutube, TOutputTarget::YouTube}};
  for (const auto& [button, target] : targets)
    if (button == pressed) state.Usage.Target = target;
  state.Usage.AspectKind = aspectKind_;
  state.Usage.Width = params_.Width;
  state.Usage.Height = params_.Height;
  state.Usage.SizeBytes = state.EstimatedSize;
  return state;
}

void TOutputManagerFrame::ShowInformation(const UnicodeString&, const UnicodeString& text) {
  ShowSkinMsgBox(text, static_cast<int>(TMsgBoxKind::Information));
}

bool TOutputManagerFrame::AskYesNo(const UnicodeString&, const UnicodeString& text) {
  // Anything but Yes, such as closing the box, counts as a no.
  return ShowSkinMsgBox(text, static_cast<int>(TMsgBoxKind::Question)) == mrYes;
}

bool TOutputManagerFrame::AskReplaceFile(const UnicodeString& path) { return ShowFileExists(this, path); }

// The leading :: is needed: inside the class the plain name finds this method, which hides the
// free function.
void TOutputManagerFrame::ShowOptions() { ::ShowOptions(this, document_, true); }

void TOutputManagerFrame::ReportUsage(const UnicodeString& event) { ReportUsageEvent(event); }

void TOutputManagerFrame::SendRenderBegin() {
  if (TWinControl* main = mainWindow_ ? mainWindow_ : dynamic_cast<TWinControl*>(Owner()))
    SendMessage(main->Handle(), WM_RENDER_BEGIN, 0, 0);
}

void TOutputManagerFrame::PostRenderEnd() {
  if (TWinControl* main = mainWindow_ ? mainWindow_ : dynamic_cast<TWinControl*>(Owner()))
    PostMessage(main->Handle(), WM_RENDER_END, 0, 0);
}

void TOutputManagerFrame::RunBuild() {
  TBuildRequest request;
  request.Params = params_;
  // The list counts from 0 and copies from 1: the third item, index 2, asks for 3 copies.
  request.Copies = cbxCopyCount->ItemIndex() + 1;
  // Only a file target with a chosen profile names an extension; for a disc the field keeps its
  // default.
  if (kind_ != 9 && videoFrame_ && videoFrame_->Profile()) request.FileExtension = videoFrame_->Profile()->Format;
  ShowConvertor(this, document_, request, burnEngines_.get());
}
