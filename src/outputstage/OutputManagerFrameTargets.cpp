// The create stage's targets: the buttons on the left, the file targets'
// profile choosers, the panels in front.
#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "model/players/Preview.h"
#include "output/CreateVideo.h"
#include "outputstage/CreateYou2B.h"
#include "output/OutputEncodeFill.h"
#include "outputstage/OutputManagerFrame.h"
#include "output/OutputProfiles.h"
#include "output/ProfilePane.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

// Each file target's category file and profile file.
struct TChooserFiles {
  const char16_t* Categories;
  const char16_t* Profiles;
};
constexpr TChooserFiles kChooserFiles[4] = {
    {u"AProfileComputer.dat", u"ForFormat.dat"},
    {u"AProfileHD.dat", u"ForFormat.dat"},
    {u"AProfileIPhone.dat", u"ForDevice.dat"},
    {u"AProfileMobile.dat", u"ForDevice.dat"},
};

}  // namespace

void TOutputManagerFrame::CreateChoosers() {
  const UnicodeString folder = GetProfileFolder();
  for (std::size_t i = 0; i < choosers_.size(); ++i) {
    if (choosers_[i]) continue;
    auto* pane = new TProfilePane(this);
    pane->SetItemImagesSkin(u"ProfileIcons");
    pane->SetCateImagesSkin(u"ProfileMenuIcons");
    pane->LoadProfiles(folder + kChooserFiles[i].Categories, folder + kChooserFiles[i].Profiles);
    if (pane->CustomButton()) pane->CustomButton()->SetVisible(false);
    pane->OnSelect = [this](TObject* sender) { ProfileChosen(sender); };
    pane->OnCloseUp = [this](TObject* sender) { ProfilePaneClosed(sender); };
    choosers_[i] = pane;
  }
}

TProfilePane* TOutputManagerFrame::ChooserOf(TKXSkinButton* button) const {
  const TKXSkinButton* buttons[4] = {btnToComputer, btnHD, btniPod, btnMobile};
  for (std::size_t i = 0; i < 4; ++i)
    if (buttons[i] == button) return choosers_[i];
  return nullptr;
}

void TOutputManagerFrame::TargetEnter(TKXSkinButton* button) { SelectTarget(button, ChooserOf(button)); }

void TOutputManagerFrame::TargetButtonClick(TObject* sender) {
  auto* button = dynamic_cast<TKXSkinButton*>(sender);
  if (!button) return;
  clicked_ = true;
  SelectTarget(button, ChooserOf(button));
}

void TOutputManagerFrame::SelectTarget(TKXSkinButton* button, TProfilePane* chooser) {
  if (!Application->Active()) return;
  if (designer_)
    if (TPreviewFrame* preview = designer_->PreviewFrame()) {
      if (preview->Visible() && !clicked_) return;
      preview->LeavePreview();
      if (pnlDVDSetting->Visible() && pnlDVDSetting->CanFocus())
        pnlDVDSetting->SetFocus();
      else if (pnlVideo->CanFocus())
        pnlVideo->SetFocus();
    }
  if (openChooser_) {
    TProfilePane* open = openChooser_;
    open->CloseUp();
  }
  if (button->Tag() != 0) {
    button->SetDown(true);
    if (chooser) {
      const TPoint at = button->Parent()->ClientToScreen(TPoint{button->Left() + button->Width() - 10, button->Top()});
      if (chooser->CateUpButton()) chooser->CateUpButton()->SetVisible(false);
      if (chooser->CateDownButton()) chooser->CateDownButton()->SetVisible(false);
      chooser->PopupAt(at.X, at.Y);
    }
  } else {
    SetKind(9);
    ShowDVDPanel(true);
    SetDVDEncodeDefaults(params_, cbxVideoQuality->ItemIndex());
    // The disc usage counts the disc at its quality, menus included, not
    // the file last chosen.
    SetVideoQuality();
  }
  openChooser_ = chooser;
  hoverButton_ = button;
  clicked_ = false;
}

void TOutputManagerFrame::btnToDVDClick(TObject*) {
  if (pnlDVDSetting->Visible()) return;
  if (!designer_) {
    MakeDesigner();
    EnterDesigner();
    designer_->Show();
    designer_->BringToFront();
  } else if (!designerEntered_) {
    // The page was entered on another target: the slideshows may have
    // changed since the designer last read the project.
    EnterDesigner();
  }
  if (kind_ == 9) ShowDVDPanel(true);
  btnStart->SetSkinName(u"btnBurn");
  btnStart->SetVisible(true);
  // Pressed for good, also when the click comes from code.
  btnToDVD->SetDown(true);
  lastPressed_ = btnToDVD;
  clicked_ = true;
  SelectTarget(btnToDVD, nullptr);
}

void TOutputManagerFrame::btnYoutubeClick(TObject*) {
  lastPressed_ = btnYoutube;
  ShowYouTubePage();
}

void TOutputManagerFrame::ShowYouTubePage() {
  pnlDVDSetting->SetVisible(false);
  pnlYou2B->SetVisible(true);
  pnlYou2B->BringToFront();
  if (!you2BPage_) {
    // The page keeps its own copy of the record, taken now.
    SetYouTubeEncodeParams(params_, ProjectResizeMode(document_ ? document_->GetEncodeFormatSetting().Get() : nullptr,
                                                      params_.ResizeMode));
    you2BPage_ = CreateYou2BPage(pnlYou2B, document_, params_, burnEngines_.get());
  }
  you2BPage_->StartSignInOnShow();
}

void TOutputManagerFrame::ShowDVDPanel(bool show) {
  if (!show) return;
  FollowSharedOutputFolder();
  pnlYou2B->SendToBack();
  pnlDVDSetting->SetVisible(true);
  pnlDVDSetting->BringToFront();
  pnlDVDSetting->Invalidate();
  pnlVideo->SetVisible(false);
  btnStart->BringToFront();
}

void TOutputManagerFrame::SetStageButtonsVisible(bool visible) {
  for (TControl* control :
       std::initializer_list<TControl*>{btnToDVD, btnToComputer, btnHD, btniPod, btnMobile, pnlLeft})
    control->SetVisible(visible);
}

void TOutputManagerFrame::ProfileChosen(TObject* sender) {
  auto* chooser = dynamic_cast<TProfilePane*>(sender);
  lastPressed_ = hoverButton_;
  if (!videoFrame_) {
    videoFrame_ = CreateSkinned<TCreateVideo>(pnlVideo);
    // Its Start builds from the moment it can be seen.
    videoFrame_->SetStartHandler([this](TObject* s) { btnStartClick(s); });
    videoFrame_->SetParent(pnlVideo);
    videoFrame_->SetAlign(alClient);
    videoFrame_->SetPathSetting(paths_.Get());
  }
  SetKind(0);
  pnlDVDSetting->SetVisible(false);
  pnlYou2B->SendToBack();
  pnlVideo->SetVisible(true);
  pnlVideo->BringToFront();
  videoFrame_->Show();
  btnStart->SetVisible(false);
  btnStart->SetSkinName(u"btnStart");
  if (chooser) videoFrame_->SetProfilePane(chooser);
}

void TOutputManagerFrame::ProfilePaneClosed(TObject* sender) {
  const bool wasOpen = sender == openChooser_;
  if (wasOpen) openChooser_ = nullptr;
  TKXSkinButton* previous = lastPressed_ ? lastPressed_ : btnToDVD;
  previous->SetDown(true);
  if (wasOpen) PassPressToTarget(dynamic_cast<TProfilePane*>(sender), hoverButton_);
}

void TOutputManagerFrame::PassPressToTarget(TProfilePane* chooser, TKXSkinButton* button) {
  // The chooser pops up as soon as the pointer is on its button and holds
  // the mouse: a press on that button closes it and would be spent there,
  // so the user's first click on the button seemed to do nothing. Only
  // while the left button is down over the button itself (not over the
  // chooser, which overlaps it) does the press go on to it, so that its
  // release there clicks it.
  if (!chooser || !button || !button->Parent() || GetKeyState(VK_LBUTTON) >= 0) return;
  POINT screen{};
  if (!GetCursorPos(&screen)) return;
  RECT paneRect{};
  if (chooser->HandleAllocated() && GetWindowRect(chooser->WindowHandle(), &paneRect) &&
      PtInRect(&paneRect, screen))
    return;
  TWinControl* parent = button->Parent();
  const TPoint at = parent->ScreenToClient(TPoint{screen.x, screen.y});
  if (!button->BoundsRect().Contains(at)) return;
  PostMessage(parent->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(POINT{at.X, at.Y}));
}
