// The organize page's preview: the player above the media strip showing the
// selected photo or clip over the slideshow's background, with play, pause,
// stop and the seek bar for clips (hidden for photos).
#include <cmath>

#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "organize/Organize.h"
#include "organize/OrganizeMediaOps.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/NVProject.h"

namespace {

void SetPlayerSkin(TKXSkinButton* button, const char16_t* skin, const UnicodeString& hint) {
  button->SetSkinName(skin);
  button->SetHint(hint);
}

TComPtr<IAVMedia> MediaOf(ITimelineObj* element) { return TComPtr<ITimelineObj>(element).As<IAVMedia>(); }

}  // namespace

// Does nothing before the player exists; PreparePlayer sets the mode itself when it makes one.
void TOrganizeFrame::ApplyResizeMode() {
  if (OrganizePlayer->Player()) OrganizePlayer->SetResizeMode(document_->GetResizeMode());
}

void TOrganizeFrame::PreparePlayer() {
  const Integer aspect = GetProjectWizardAspect();
  const Integer resize = document_->GetResizeMode();
  // A page's player is made on its first preparation, and again when the
  // aspect setting or the project's resize mode changed since.
  if (OrganizePlayer->Player() && aspect >= 0 && aspect == OrganizePlayer->GetAspectMode() &&
      OrganizePlayer->GetResizeMode() == resize)
    return;
  OrganizePlayer->SetAspectMode(aspect);
  OrganizePlayer->CreatePlayer(0);
  OrganizePlayer->SetResizeMode(resize);
  // The bar and the player share one scale, percent of the source's length: progress is rounded to
  // whole steps here, and the seek handlers pass the bar's position back unchanged.
  OrganizePlayer->OnProgress = [this](TObject*) {
    PB->SetPosition(static_cast<int>(std::lround(OrganizePlayer->Position())));
  };
  // The end of play and a failed play both go through StopPreview, so the buttons and the bar
  // return to rest the same way.
  OrganizePlayer->OnPlayComplete = [this](TObject*) { StopPreview(); };
  OrganizePlayer->OnPlayFailed = [this](TObject*) { StopPreview(); };
  if (INvPlayer* player = OrganizePlayer->Player()) {
    TComPtr<INvPlayerSize> size;
    // The size is set only if the player offers this interface. 1280 x 960 is 4:3, used for aspect
    // mode 2; the other modes get 1280 x 720, which is 16:9.
    if (SUCCEEDED(player->QueryInterface(INvPlayerSize::InterfaceId, size.PutVoid())) && size)
      size->SetSize(1280, aspect == 2 ? 960 : 720);
  }
}

// Stops a running preview, loads the element when it is not the player's source yet, then decides
// whether the bar applies. An index outside the media hides the bar and leaves the player's source
// as it is.
void TOrganizeFrame::ShowMediaInPlayer(Integer index) {
  if (OrganizePlayer->IsPlaying()) StopPreview();
  const auto hideBar = [this] {
    pnlPlayerBar->SetVisible(false);
    btnPlay->SetEnabled(false);
    btnStop->SetEnabled(false);
    PB->SetEnabled(false);
  };
  const TComPtr<ITimelineObj> element = CurrentMediaAt(*document_, index);
  if (!element) {
    hideBar();
    return;
  }
  const TComPtr<ITimelineObj> source = OrganizePlayer->GetSource();
  if (!source || GetMediaFileName(source.Get()) != GetMediaFileName(element.Get()) || source.Get() != element.Get())
    OrganizePlayer->LoadSource(element.Get());
  PB->SetPosition(0);
  // A photo's motion stays as the project has it: the preview only shows it.
  if (ProjectMode() == 0 || IsPhotoFile(GetMediaFileName(element.Get()))) {
    hideBar();
    return;
  }
  pnlPlayerBar->SetVisible(true);
  PB->SetEnabled(true);
  // Asks the player again after loading: if the load left no source, Play stays disabled.
  btnPlay->SetEnabled(static_cast<bool>(OrganizePlayer->GetSource()));
  btnStop->SetEnabled(false);
}

void TOrganizeFrame::UpdatePreviewButtons() {
  const bool source = static_cast<bool>(OrganizePlayer->GetSource());
  btnPlay->SetEnabled(source);
  btnStop->SetEnabled(source && !OrganizePlayer->IsStopped());
}

// The used part of the source plays unless a range is set already.
void TOrganizeFrame::SetSourcePlayRange() {
  // A range that exists is kept, so both playing and dragging the bar can call this without
  // resetting it.
  if (OrganizePlayer->HasPlayRange()) return;
  const TComPtr<ITimelineObj> source = OrganizePlayer->GetSource();
  TComPtr<IAVMedia> media = MediaOf(source.Get());
  if (!media) return;
  TMediaTime in = 0, out = 0;
  media->GetTrimIn(&in);
  media->GetTrimOut(&out);
  OrganizePlayer->SetPlayRange(in, out);
}

// Does nothing without a source or while playing. The range has to be set before Play starts, or
// the trimmed parts would play too. The button then turns into Pause, as btnPlayClick uses it for
// both.
void TOrganizeFrame::PlayPreview() {
  if (!OrganizePlayer->GetSource() || OrganizePlayer->IsPlaying()) return;
  SetSourcePlayRange();
  OrganizePlayer->Play();
  SetPlayerSkin(btnPlay, u"btnNewPause", GetLangString(u"INF_PauseHint"));
  UpdatePreviewButtons();
}

void TOrganizeFrame::PausePreview() {
  if (OrganizePlayer->State() == TPlayState::Paused) return;
  OrganizePlayer->Pause();
  SetPlayerSkin(btnPlay, u"btnNewPlay", u"Play");
  UpdatePreviewButtons();
}

// Works in two steps: a player that is not stopped is stopped and the controls reset, then,
// stopped or not, the player is paused on the first used frame so that a picture stays visible.
void TOrganizeFrame::StopPreview() {
  if (!OrganizePlayer->IsStopped()) {
    OrganizePlayer->Stop();
    PB->SetPosition(0);
    SetPlayerSkin(btnPlay, u"btnNewPlay", btnPlay->Hint());
    // Reads the player's state, so it runs before the Pause below; afterwards the player no longer
    // counts as stopped and Stop would be enabled.
    UpdatePreviewButtons();
  }
  // The first frame of the media's used part shows.
  const TComPtr<ITimelineObj> source = OrganizePlayer->GetSource();
  TComPtr<IAVMedia> media = MediaOf(source.Get());
  if (!media) return;
  TMediaTime in = 0, length = 0;
  media->GetTrimIn(&in);
  media->GetSourceLength(&length);
  OrganizePlayer->Pause();
  // Seek takes percent, so a clip of 8 s trimmed to start at 2 s goes to 25. The check on length
  // avoids dividing by zero.
  if (length > 0) OrganizePlayer->Seek(static_cast<double>(std::lround(100.0 * in / length)), true);
}

void TOrganizeFrame::btnPlayClick(TObject*) {
  if (OrganizePlayer->IsPlaying()) {
    PausePreview();
    // PausePreview sets a fixed hint; the one in the user's language replaces it here.
    btnPlay->SetHint(GetLangString(u"INF_PlayHint"));
  } else {
    OrganizePlayer->Refresh();
    PlayPreview();
    btnPlay->SetHint(GetLangString(u"INF_PauseHint"));
  }
}

void TOrganizeFrame::btnStopClick(TObject*) {
  StopPreview();
  btnPlay->SetHint(GetLangString(u"INF_PlayHint"));
}

void TOrganizeFrame::PBTrackButtonDown(TObject*) {
  // Read before the Pause below, which would otherwise hide whether the clip was playing.
  // PBTrackButtonUp uses it to decide on resuming.
  seekStartState_ = static_cast<Byte>(OrganizePlayer->State());
  seeking_ = true;
  SetSourcePlayRange();
  OrganizePlayer->Pause();
}

void TOrganizeFrame::PBMouseMove(TObject*, TShiftState, int, int) {
  // Mouse moves arrive without a drag too; only those between button down and button up may seek.
  if (seeking_) OrganizePlayer->Seek(PB->Position(), false);
}

void TOrganizeFrame::PBClick(TObject*) { OrganizePlayer->Seek(PB->Position(), false); }

void TOrganizeFrame::PBTrackButtonUp(TObject*) {
  seeking_ = false;
  // A clip that was paused or stopped before the drag stays at the chosen place instead of
  // starting to play.
  if (seekStartState_ == static_cast<Byte>(TPlayState::Playing)) {
    OrganizePlayer->Play();
    UpdatePreviewButtons();
  }
}

// Gives the player the current slideshow's background. A picture whose file exists goes first; the
// colour is used only when there is no such picture.
void TOrganizeFrame::UpdatePlayerBackground() {
  INvPlayer* player = OrganizePlayer->Player();
  TComPtr<INvPlayerBackground> background;
  if (player) player->QueryInterface(INvPlayerBackground::InterfaceId, background.PutVoid());
  if (!background) {
    LogCallError(u"PlayerBackground object is nil!!");
    return;
  }
  const TComPtr<ITimeline> slideshow = document_->GetCurrentSlideshow();
  if (!slideshow) {
    background->SetBackgroundColor(0);
    return;
  }
  bool set = false;
  WideString picture;
  slideshow->GetBackgroundPicture(&picture);
  if (!picture.empty() && WideFileExists(picture)) {
    TComPtr<ITimelineObj> current;
    background->GetBackground(current.Put());
    // Setting the same picture again would make a new element and throw the preview back to its
    // start, so an unchanged one is left alone.
    if (!current || GetMediaFileName(current.Get()) != UnicodeString(picture)) {
      TComPtr<ITimelineObj> element;
      if (CreateOneSecondPhoto(element, picture) && SUCCEEDED(background->SetBackgroundMedia(element.Get()))) set = true;
    }
  } else {
    Cardinal colour = 0;
    slideshow->GetBackgroundColor(&colour);
    if (colour != 0 && SUCCEEDED(background->SetBackgroundColor(colour))) set = true;
  }
  // Only a background that really changed gets here; the pause and seek make the player draw a
  // frame with it.
  if (set) {
    OrganizePlayer->Pause();
    OrganizePlayer->Seek(0, true);
  }
}

// Connects the controls' events. The player's own events are connected in PreparePlayer, since
// they have to be set again for each new player.
void TOrganizeFrame::SetUpPreview() {
  btnPlay->OnClick = [this](TObject* sender) { btnPlayClick(sender); };
  btnStop->OnClick = [this](TObject* sender) { btnStopClick(sender); };
  PB->OnClick = [this](TObject* sender) { PBClick(sender); };
  PB->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) { PBMouseMove(sender, shift, x, y); };
  PB->OnTrackButtonDown = [this](TObject* sender) { PBTrackButtonDown(sender); };
  PB->OnTrackButtonUp = [this](TObject* sender) { PBTrackButtonUp(sender); };
}
