/*
 * Builds the page on which a slideshow is personalized and ties its parts together: the player,
 * the timeline control, the resource panel, the timeline service and the page host.
 * CreatePersonalizeFrame sets the aspect and mode on a bare frame, then calls AfterConstruction,
 * which makes the parts and wires their events, and then gives the frame its window, its player
 * and its document. That order matters, because each step uses what the one before it made. The
 * main window reaches the frame through TPersonalizePage, which owns it and passes calls on. The
 * destructor takes the parts down by hand, since they hold bare pointers to one another.
 * Replacement commands and the player rebuild flag are kept for the whole program, outside any
 * frame.
 */
#include "personalize/Slideshow.h"

#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "controls/KXSplitter.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "resources/ResourceMgrFrame.h"
#include "resources/TimelinePageHost.h"
#include "app/MainForm.h"
#include "app/StagePages.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"

namespace {

// One set for the whole program, not one for each frame, so it outlives a page that is closed and
// made again.
TPersonalizeCommands replacements;
bool playerRebuildPending = false;

// The timeline control's height and the header strip above it. The height
// holds the timeline view's ruler (24), main row (64), six track rows (26
// each) and scroll bar (16) with its border: at less the last row (preset
// sound) lies under the scroll bar, out of reach.
constexpr int kTimelineHeight = 262, kTimelineHeaderHeight = 40;
// The resource panel's place in the left column.
constexpr int kResourcePanelTop = 60;

}  // namespace

// The swap leaves the former set in the parameter, which is returned. A caller can keep that
// result and pass it back later to restore what was there.
TPersonalizeCommands SetPersonalizeCommands(TPersonalizeCommands value) {
  std::swap(replacements, value);
  return value;
}

// Gives a reference to the live set, not a copy: after another SetPersonalizeCommands the same
// reference shows the new commands.
const TPersonalizeCommands& PersonalizeCommandReplacements() { return replacements; }

// Only stores the request; the rebuild is left to whoever reads the flag, and it stays set until
// someone passes false.
void SetPersonalizePlayerRebuildPending(bool value) { playerRebuildPending = value; }
bool PersonalizePlayerRebuildPending() { return playerRebuildPending; }

// Pairs names with the frame's members. The names are plain strings, so the compiler does not
// notice when a member is renamed and its string is not. Odd spellings such as miFormBalckClip are
// part of the name and must stay the same wherever the name is used. A new component or handler
// that has to be found by name needs its own entry here.
LUMIVO_PUBLISHED(TPersonalizeFrame) {
  p.Field(u"pnlRes", &TPersonalizeFrame::pnlRes)
   .Field(u"lblCurrentSlideshow", &TPersonalizeFrame::lblCurrentSlideshow)
   .Field(u"cbxSlideshowList", &TPersonalizeFrame::cbxSlideshowList)
   .Field(u"spHorz", &TPersonalizeFrame::spHorz)
   .Field(u"PlayerParent", &TPersonalizeFrame::PlayerParent)
   .Field(u"Player", &TPersonalizeFrame::Player)
   .Field(u"KXSkinImage1", &TPersonalizeFrame::KXSkinImage1)
   .Field(u"PB", &TPersonalizeFrame::PB)
   .Field(u"btnPlay", &TPersonalizeFrame::btnPlay)
   .Field(u"btnStop", &TPersonalizeFrame::btnStop)
   .Field(u"lblDisplay", &TPersonalizeFrame::lblDisplay)
   .Field(u"btnTo169", &TPersonalizeFrame::btnTo169)
   .Field(u"imgTimelineHeader", &TPersonalizeFrame::imgTimelineHeader)
   .Field(u"imgSplitter1", &TPersonalizeFrame::imgSplitter1)
   .Field(u"btnTimeline_AddMusic", &TPersonalizeFrame::btnTimeline_AddMusic)
   .Field(u"btnTimeline_AddText", &TPersonalizeFrame::btnTimeline_AddText)
   .Field(u"btnTimeline_AddRecord", &TPersonalizeFrame::btnTimeline_AddRecord)
   .Field(u"btnTimeline_Edit", &TPersonalizeFrame::btnTimeline_Edit)
   .Field(u"btnTimeline_Delete", &TPersonalizeFrame::btnTimeline_Delete)
   .Field(u"BtnZoomOut", &TPersonalizeFrame::BtnZoomOut)
   .Field(u"BtnZoomIn", &TPersonalizeFrame::BtnZoomIn)
   .Field(u"pbTimeline_Zoom", &TPersonalizeFrame::pbTimeline_Zoom)
   .Field(u"btnTimeline_StoryboardView", &TPersonalizeFrame::btnTimeline_StoryboardView)
   .Field(u"btnTimeline_TimelineView", &TPersonalizeFrame::btnTimeline_TimelineView)
   .Field(u"actlSlideshowManager", &TPersonalizeFrame::actlSlideshowManager)
   .Field(u"actCut", &TPersonalizeFrame::actCut)
   .Field(u"actCopy", &TPersonalizeFrame::actCopy)
   .Field(u"actPaste", &TPersonalizeFrame::actPaste)
   .Field(u"actMusic", &TPersonalizeFrame::actMusic)
   .Field(u"ppmTrack", &TPersonalizeFrame::ppmTrack)
   .Field(u"miInsertText", &TPersonalizeFrame::miInsertText)
   .Field(u"miInsertRecord", &TPersonalizeFrame::miInsertRecord)
   .Field(u"miInsertMusic", &TPersonalizeFrame::miInsertMusic)
   .Field(u"miTrackCopy", &TPersonalizeFrame::miTrackCopy)
   .Field(u"miTrackCut", &TPersonalizeFrame::miTrackCut)
   .Field(u"miTrackPaste", &TPersonalizeFrame::miTrackPaste)
   .Field(u"miTrackVolumn", &TPersonalizeFrame::miTrackVolumn)
   .Field(u"miDeleteAllSubtitle", &TPersonalizeFrame::miDeleteAllSubtitle)
   .Field(u"miDelAllMusic", &TPersonalizeFrame::miDelAllMusic)
   .Field(u"ppmSelected", &TPersonalizeFrame::ppmSelected)
   .Field(u"miInsert", &TPersonalizeFrame::miInsert)
   .Field(u"miInsertRecordAudio", &TPersonalizeFrame::miInsertRecordAudio)
   .Field(u"miEdit", &TPersonalizeFrame::miEdit)
   .Field(u"miSelectedCopy", &TPersonalizeFrame::miSelectedCopy)
   .Field(u"miSelectedCut", &TPersonalizeFrame::miSelectedCut)
   .Field(u"miSelectedPaste", &TPersonalizeFrame::miSelectedPaste)
   .Field(u"miSelectVolumn", &TPersonalizeFrame::miSelectVolumn)
   .Field(u"miDelete", &TPersonalizeFrame::miDelete)
   .Field(u"miDeleteAll", &TPersonalizeFrame::miDeleteAll)
   .Field(u"ppmMediaSeg", &TPersonalizeFrame::ppmMediaSeg)
   .Field(u"miMediasegInsert", &TPersonalizeFrame::miMediasegInsert)
   .Field(u"miInertMedia", &TPersonalizeFrame::miInertMedia)
   .Field(u"miFormBalckClip", &TPersonalizeFrame::miFormBalckClip)
   .Field(u"miFormDevice", &TPersonalizeFrame::miFormDevice)
   .Field(u"miMediaSegInsertDV", &TPersonalizeFrame::miMediaSegInsertDV)
   .Field(u"miMediaSegCopy", &TPersonalizeFrame::miMediaSegCopy)
   .Field(u"miMediaSegCut", &TPersonalizeFrame::miMediaSegCut)
   .Field(u"miMediaSegPaste", &TPersonalizeFrame::miMediaSegPaste)
   .Field(u"miMediasegDelete", &TPersonalizeFrame::miMediasegDelete)
   .Field(u"miDeleteClip", &TPersonalizeFrame::miDeleteClip)
   .Field(u"miDeleteAllClip", &TPersonalizeFrame::miDeleteAllClip)
   .Field(u"miMediasegTransition", &TPersonalizeFrame::miMediasegTransition)
   .Field(u"miMediaSegEditTrans", &TPersonalizeFrame::miMediaSegEditTrans)
   .Field(u"miDelTran", &TPersonalizeFrame::miDelTran)
   .Field(u"miDelAllTran", &TPersonalizeFrame::miDelAllTran)
   .Field(u"miMediasegMotion", &TPersonalizeFrame::miMediasegMotion)
   .Field(u"miEditCustomMotion", &TPersonalizeFrame::miEditCustomMotion)
   .Field(u"miDelMotion", &TPersonalizeFrame::miDelMotion)
   .Field(u"miDelAllMotion", &TPersonalizeFrame::miDelAllMotion)
   .Field(u"miEditClip", &TPersonalizeFrame::miEditClip)
   .Field(u"miMediaSegCaption", &TPersonalizeFrame::miMediaSegCaption)
   .Field(u"miSetDuration", &TPersonalizeFrame::miSetDuration)
   .Field(u"miSetStyleDurationItem", &TPersonalizeFrame::miSetStyleDurationItem)
   .Field(u"ppmBlankSeg", &TPersonalizeFrame::ppmBlankSeg)
   .Field(u"miAddMedia", &TPersonalizeFrame::miAddMedia)
   .Field(u"miAddFormBalckClip", &TPersonalizeFrame::miAddFormBalckClip)
   .Field(u"miAddFromDevice", &TPersonalizeFrame::miAddFromDevice)
   .Field(u"miBlankSegAddDV", &TPersonalizeFrame::miBlankSegAddDV)
   .Field(u"miBlankSecPaste", &TPersonalizeFrame::miBlankSecPaste)
   .Field(u"miDelAllClip", &TPersonalizeFrame::miDelAllClip)
   .Field(u"ppmStyle", &TPersonalizeFrame::ppmStyle)
   .Field(u"miStyleInsertPhoto", &TPersonalizeFrame::miStyleInsertPhoto)
   .Field(u"miStyleInsertBlackClip", &TPersonalizeFrame::miStyleInsertBlackClip)
   .Field(u"miStyleCopy", &TPersonalizeFrame::miStyleCopy)
   .Field(u"miStyleCut", &TPersonalizeFrame::miStyleCut)
   .Field(u"miStylePaste", &TPersonalizeFrame::miStylePaste)
   .Field(u"miStyleDuration", &TPersonalizeFrame::miStyleDuration)
   .Field(u"miStyleDelete", &TPersonalizeFrame::miStyleDelete)
   .Field(u"miStyleDelAll", &TPersonalizeFrame::miStyleDelAll)
   .Field(u"miStyleDelAllClips", &TPersonalizeFrame::miStyleDelAllClips)
   .Field(u"ppmMusic", &TPersonalizeFrame::ppmMusic)
   .Field(u"miMusicAdd", &TPersonalizeFrame::miMusicAdd)
   .Field(u"miMusicEdit", &TPersonalizeFrame::miMusicEdit)
   .Field(u"miMusicDel", &TPersonalizeFrame::miMusicDel)
   .Field(u"miMusicDelAll", &TPersonalizeFrame::miMusicDelAll)
   .Field(u"pmDeleteIntroCredit", &TPersonalizeFrame::pmDeleteIntroCredit)
   .Field(u"miDeleteIntro", &TPersonalizeFrame::miDeleteIntro)
   .Field(u"miEditIntro", &TPersonalizeFrame::miEditIntro)
   .Method(u"cbxSlideshowListChange", &TPersonalizeFrame::cbxSlideshowListChange)
   .Method(u"cbxSlideshowListClick", &TPersonalizeFrame::cbxSlideshowListClick)
   .Method(u"spHorzCanResize", &TPersonalizeFrame::spHorzCanResize)
   .Method(u"FBtnPlayClick", &TPersonalizeFrame::FBtnPlayClick)
   .Method(u"FBtnStopClick", &TPersonalizeFrame::FBtnStopClick)
   .Method(u"btnTo169Click", &TPersonalizeFrame::btnTo169Click)
   .Method(u"BtnZoomOutClick", &TPersonalizeFrame::BtnZoomOutClick)
   .Method(u"KXSkinImage1Click", &TPersonalizeFrame::KXSkinImage1Click)
   .Method(u"pbTimeline_ZoomChanging", &TPersonalizeFrame::pbTimeline_ZoomChanging)
   .Method(u"btnTimeline_StoryboardViewClick", &TPersonalizeFrame::btnTimeline_StoryboardViewClick)
   .Method(u"btnTimeline_TimelineViewClick", &TPersonalizeFrame::btnTimeline_TimelineViewClick)
   .Method(u"actlSlideshowManagerUpdate", &TPersonalizeFrame::actlSlideshowManagerUpdate)
   .Method(u"PlayerParentResize", &TPersonalizeFrame::PlayerParentResize);
  // Menus, header buttons and actions.
  p.Method(u"btnTimeline_AddMusicClick", &TPersonalizeFrame::btnTimeline_AddMusicClick)
   .Method(u"btnTimeline_AddTextClick", &TPersonalizeFrame::btnTimeline_AddTextClick)
   .Method(u"btnTimeline_AddRecordClick", &TPersonalizeFrame::btnTimeline_AddRecordClick)
   .Method(u"btnTimeline_EditClick", &TPersonalizeFrame::btnTimeline_EditClick)
   .Method(u"btnTimeline_DeleteClick", &TPersonalizeFrame::btnTimeline_DeleteClick)
   .Method(u"actCutExecute", &TPersonalizeFrame::actCutExecute)
   .Method(u"actCopyExecute", &TPersonalizeFrame::actCopyExecute)
   .Method(u"actPasteExecute", &TPersonalizeFrame::actPasteExecute)
   .Method(u"actMusicExecute", &TPersonalizeFrame::actMusicExecute)
   .Method(u"ppmMediaSegPopup", &TPersonalizeFrame::ppmMediaSegPopup)
   .Method(u"miInsertTextClick", &TPersonalizeFrame::miInsertTextClick)
   .Method(u"miInsertRecordClick", &TPersonalizeFrame::miInsertRecordClick)
   .Method(u"miInsertMusicClick", &TPersonalizeFrame::miInsertMusicClick)
   .Method(u"miInsertClick", &TPersonalizeFrame::miInsertClick)
   .Method(u"miCopyClick", &TPersonalizeFrame::miCopyClick)
   .Method(u"miCutClick", &TPersonalizeFrame::miCutClick)
   .Method(u"miPasteClick", &TPersonalizeFrame::miPasteClick)
   .Method(u"miTrackVolumnClick", &TPersonalizeFrame::miTrackVolumnClick)
   .Method(u"miSelectVolumnClick", &TPersonalizeFrame::miSelectVolumnClick)
   .Method(u"miDeleteClick", &TPersonalizeFrame::miDeleteClick)
   .Method(u"miDeleteAllClick", &TPersonalizeFrame::miDeleteAllClick)
   .Method(u"miEditClick", &TPersonalizeFrame::miEditClick)
   .Method(u"miInertMediaClick", &TPersonalizeFrame::miInertMediaClick)
   .Method(u"miFormBalckClipClick", &TPersonalizeFrame::miFormBalckClipClick)
   .Method(u"miFormDeviceClick", &TPersonalizeFrame::miFormDeviceClick)
   .Method(u"miMediaSegInsertDVClick", &TPersonalizeFrame::miMediaSegInsertDVClick)
   .Method(u"miMediaSegCaptionClick", &TPersonalizeFrame::miMediaSegCaptionClick)
   .Method(u"miEditClipClick", &TPersonalizeFrame::miEditClipClick)
   .Method(u"miSetDurationClick", &TPersonalizeFrame::miSetDurationClick)
   .Method(u"miStyleDurationClick", &TPersonalizeFrame::miStyleDurationClick)
   .Method(u"miMediaSegEditTransClick", &TPersonalizeFrame::miMediaSegEditTransClick)
   .Method(u"miDelTranClick", &TPersonalizeFrame::miDelTranClick)
   .Method(u"miDelAllTranClick", &TPersonalizeFrame::miDelAllTranClick)
   .Method(u"miEditCustomMotionClick", &TPersonalizeFrame::miEditCustomMotionClick)
   .Method(u"miDelMotionClick", &TPersonalizeFrame::miDelMotionClick)
   .Method(u"miDelAllMotionClick", &TPersonalizeFrame::miDelAllMotionClick)
   .Method(u"miAddFormBalckClipClick", &TPersonalizeFrame::miAddFormBalckClipClick)
   .Method(u"miAddFromDeviceClick", &TPersonalizeFrame::miAddFromDeviceClick)
   .Method(u"miBlankSegAddDVClick", &TPersonalizeFrame::miBlankSegAddDVClick)
   .Method(u"miStyleDeleteClick", &TPersonalizeFrame::miStyleDeleteClick)
   .Method(u"miStyleDelAllClick", &TPersonalizeFrame::miStyleDelAllClick)
   .Method(u"miDeleteIntroClick", &TPersonalizeFrame::miDeleteIntroClick)
   .Method(u"miEditIntroClick", &TPersonalizeFrame::miEditIntroClick);
}

namespace {
// Constructed during static initialization, so the class is registered without any function having
// to be called for it.
const TClassRegistration registration{TPersonalizeFrame::StaticClass()};
}  // namespace

// Makes no parts yet. The aspect and mode are still unset here, and AfterConstruction needs the
// mode, so the real set-up waits until CreatePersonalizeFrame has stored both.
TPersonalizeFrame::TPersonalizeFrame(TComponent* owner) : TSkinFrame(owner) {}

// The host and the panel go first (they hold the service and the player),
// then the service (it works on the timeline control); the controls go with
// the frame.
TPersonalizeFrame::~TPersonalizeFrame() {
  // Events are cut before any part is freed, so that a later step cannot call back into a page
  // that is half gone.
  ClearTimelineEvents();
  // The popup item is only borrowed: the pointer is forgotten and nothing is deleted.
  FPopupItem = nullptr;
  ClearClipboard();
  delete FPageHost;  // closes an open render bracket
  FPageHost = nullptr;
  // The parts are checked for null because the frame can be destroyed before it is complete, for
  // example when AfterConstruction throws and the unique_ptr in CreatePersonalizeFrame frees it.
  if (Player) {
    // The handlers go before ReleasePlayer, so that stopping the playback cannot report progress
    // or completion to the page host that was just deleted.
    Player->OnProgress = nullptr;
    Player->OnPlayComplete = nullptr;
    Player->ReleasePlayer();
  }
  // The handlers set in WireComponents capture this frame, while the bar itself lives on until the
  // base class frees the controls.
  if (PB) PB->ClearEvents();
  if (pbTimeline_Zoom) pbTimeline_Zoom->ClearEvents();
  delete FResourcePanel;
  FResourcePanel = nullptr;
  // The service was given a bare pointer to the player. It is taken back first, so the service's
  // own destruction has no player to touch.
  if (FTimelineService) FTimelineService->SetPlayer(nullptr);
  FTimelineService.reset();
}

// Makes and connects the parts. The base call comes first because it reads the design: the chooser
// list, pnlRes, Player and the menus used below exist only after it. Then come the timeline
// control, the resource panel, the service and the page host, and last the wiring, which needs
// them all.
void TPersonalizeFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  if (GetCurrentLanguageCode() != u"ENU") {
    // Longer texts than the English ones.
    cbxSlideshowList->SetLeft(129);
    // From 129 with a width of 324 the list ends at 453; change the two numbers together to keep
    // that right edge.
    cbxSlideshowList->SetWidth(324);
  }
  // The timeline control under the header strip.
  FTimelineCtrl = new TNVTimelineCtrl(this);
  FTimelineCtrl->SetName(u"FTimelineCtrl");
  FTimelineCtrl->SetAlignWithMargins(true);
  // Aligned to the bottom with its margins, the control keeps these 40 pixels above itself free
  // for the header strip. Without SetAlignWithMargins the margin would have no effect and other
  // aligned controls could move into the strip.
  FTimelineCtrl->Margins()->SetMargins(0, kTimelineHeaderHeight, 0, 0);
  // The rows add up to 24 + 64 + 6 * 26 + 16 = 260, and the border takes the last 2 of the 262. A
  // new track row needs 26 more.
  FTimelineCtrl->Constraints()->SetMaxHeight(kTimelineHeight);
  // The height has to be set before the alignment, because a control aligned to the bottom keeps
  // its height and gets only its place and width from the parent. On a frame 700 high the top is
  // 438.
  FTimelineCtrl->SetBounds(0, Height() - kTimelineHeight, Width(), kTimelineHeight);
  FTimelineCtrl->SetAlign(alBottom);
  FTimelineCtrl->SetParent(this);
  FTimelineCtrl->SetSkinName(u"StoryBoardSkin");
  FTimelineCtrl->SetSecondSkinName(u"CommonScrollBar");

  // Resource panel: below the slideshow chooser, following the column's size.
  const Integer mode = FCreationMode;
  // Mode 1 opens on category 0, every other mode on category 6.
  FResourceCategory = mode == 1 ? 0 : 6;
  // The mode goes in at creation and once more on the next line, both times from the same local
  // value, so the two cannot differ.
  FResourcePanel = CreateResourceMgrFrame(pnlRes, mode);
  FResourcePanel->Mode = mode;
  FResourcePanel->SetAlign(alNone);
  // The place is set before the anchors, because anchors keep the distances they find. In a column
  // 600 high the panel is 540 high, and it then grows and shrinks with the column.
  FResourcePanel->SetBounds(0, kResourcePanelTop, pnlRes->Width(), pnlRes->Height() - kResourcePanelTop);
  FResourcePanel->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});

  // The service works on the manager inside the timeline control, so the control must be made
  // first and must outlive the service.
  FTimelineService = std::make_unique<TNVTimelineService>(FTimelineCtrl->TimeLineMgr());
  FTimelineService->SetPlayer(Player);
  // Music and voice clips show their file's name; the hint tells where it is.
  FTimelineCtrl->OnItemHint = [service = FTimelineService.get()](INVControlItem* item) {
    // The handler holds the bare service pointer, not the unique_ptr. Were the service ever
    // replaced by a new one, this handler would have to be set again.
    return service->ItemHint(item);
  };
  FTimelineCtrl->SetShowHint(true);
  // The host gets bare pointers to the control, the player and the service and owns none of them,
  // which is why the destructor deletes it before the other two parts are let go.
  FPageHost = new TTimelinePageHost(this, FTimelineCtrl, Player, FTimelineService.get());
  WireComponents();
  WireTimelineEvents();
  TranslateMenus();
  // Called by hand once, so the player's surroundings are laid out for the size the panel already
  // has and not only after its next resize.
  PlayerParentResize(PlayerParent);
  FClipboardMode = 2;
  FEditCaption = false;
  FCursorDragging = false;
}

// Connects the host with the page in both directions: the host gets the buttons, bar and panel it
// drives, and reports changes back through its three callbacks. It uses FPageHost and
// FResourcePanel unchecked, so both must have been made before it runs.
void TPersonalizeFrame::WireComponents() {
  FPageHost->Attach();
  FPageHost->SetPlayButtons(btnPlay, btnStop);
  FPageHost->SetPlayerBar(PB, lblDisplay);
  FPageHost->SetResourcePanel(FResourcePanel);
  FPageHost->SetWideAspect(FWideAspect);
  // These callbacks capture the frame. They are good for as long as the host lives, and the
  // destructor deletes the host while the frame is still there.
  FPageHost->OnTotalTimeChanged = [this] { ShowTotalTime(); };
  FPageHost->OnButtonsChanged = [this] { UpdatePageButtons(); };
  FPageHost->OnViewChanged = [this] { ViewChanged(); };
  PB->OnClick = [this](TObject* sender) { PBClick(sender); };
  PB->OnTrackButtonDown = [this](TObject* sender) { PBTrackButtonDown(sender); };
  PB->OnTrackButtonUp = [this](TObject* sender) { PBTrackButtonUp(sender); };
  PB->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) { PBMouseMove(sender, shift, x, y); };
}

// Sets the menu captions from the language table. Items that do the same in different menus share
// one text: PM_DeleteAllClip serves three items. An item without a row, such as miInsert or
// miEdit, keeps the caption it had before.
void TPersonalizeFrame::TranslateMenus() {
  const std::pair<TMenuItem*, const char16_t*> captions[] = {
      {miAddFormBalckClip, u"PM_AddBlankClip"},
      {miAddFromDevice, u"PM_AddFromDevice"},
      {miAddMedia, u"PM_AddFromPhotoVideo"},
      {miDelAllClip, u"PM_DeleteAllClip"},
      {miDeleteAllClip, u"PM_DeleteAllClip"},
      {miStyleDelAllClips, u"PM_DeleteAllClip"},
      {miDelAllMotion, u"PM_DeleteAllMotion"},
      {miDelAllMusic, u"PM_DeleteAllAudio"},
      {miMusicDelAll, u"PM_DeleteAllAudio"},
      {miDelAllTran, u"PM_DeleteAllTransition"},
      {miDeleteAllSubtitle, u"PM_DeleteAllSubtitle"},
      {miDeleteClip, u"PM_DeleteClip"},
      {miDelMotion, u"PM_DeleteMotion"},
      {miDelTran, u"PM_DeleteTransition"},
      {miEditClip, u"PM_EditClip"},
      {miEditCustomMotion, u"PM_EditCustomMotion"},
      {miInertMedia, u"PM_InsertFromPhotoVideo"},
      {miInsertMusic, u"PM_InsertMusic"},
      {miInsertRecord, u"PM_InsertAudioByRecord"},
      {miInsertRecordAudio, u"PM_InsertAudioByRecord"},
      {miInsertText, u"PM_InsertSubtitle"},
      {miFormDevice, u"PM_InsertFromDevice"},
      {miFormBalckClip, u"PM_InsertBlackClip"},
      {miStyleInsertBlackClip, u"PM_InsertBlackClip"},
      {miSetDuration, u"PM_SetDuration"},
      {miTrackVolumn, u"PM_SetVolume"},
      {miSelectVolumn, u"PM_SetVolume"},
      {miStyleInsertPhoto, u"PM_InsertPhoto"},
      {miStyleDelete, u"PM_DeleteStyle"},
      {miStyleDelAll, u"PM_DeleteAllStyle"},
      {miStyleDuration, u"PM_SetStyleDuration"},
      {miSetStyleDurationItem, u"PM_SetStyleDuration"},
      {miMediasegInsert, u"PM_Insert"},
      {miMediasegDelete, u"PM_Delete"},
      {miMediasegTransition, u"PM_Transition"},
      {miMediasegMotion, u"PM_Motion"},
      {miMediaSegCaption, u"PM_EditCaption"},
      {miMusicAdd, u"PM_AddMusic"},
      {miMusicEdit, u"PM_EditAudio"},
      {miMusicDel, u"PM_DeleteAudio"},
      {miTrackCopy, u"PM_Copy"},
      {miTrackCut, u"PM_Cut"},
      {miTrackPaste, u"PM_Paste"},
      {miSelectedCopy, u"PM_Copy"},
      {miSelectedCut, u"PM_Cut"},
      {miSelectedPaste, u"PM_Paste"},
      {miMediaSegCopy, u"PM_Copy"},
      {miMediaSegCut, u"PM_Cut"},
      {miMediaSegPaste, u"PM_Paste"},
      {miStyleCopy, u"PM_Copy"},
      {miStyleCut, u"PM_Cut"},
      {miStylePaste, u"PM_Paste"},
      {miMediaSegInsertDV, u"PM_InsertFromDV"},
      {miBlankSegAddDV, u"PM_AddFromDV"},
      {miMediaSegEditTrans, u"PM_EditTransition"},
  };
  // Each item is used without a null check, so this may run only after the design is read, and an
  // item taken out of the design must leave the table too.
  for (const auto& [item, id] : captions) item->SetCaption(GetLangString(id));
}

// The player is attached to its window, so it is made once the page has
// its place on the main window (a window made before would be made again).
void TPersonalizeFrame::PreparePlayer() {
  // The aspect goes in before the player is made, so that the player starts with it.
  Player->SetAspectMode(FAspect);
  Player->CreatePlayer(0);
  // A first value only: CreatePersonalizeFrame calls SetDocument right after this, and the
  // document's own resize mode then takes its place.
  Player->SetResizeMode(GetProjectWizardResize());
}

// Keeps the address of the document, not a copy, so the document must live as long as the page
// uses it. The service and the player are used unchecked: call this only after AfterConstruction.
void TPersonalizeFrame::SetDocument(TNVProjDoc& document) {
  FDocument = &document;
  FTimelineService->SetDocument(&document);
  Player->SetResizeMode(document.GetResizeMode());
}

// The window is kept here and handed to the host as well, so both must be changed through this
// method. The host has to exist already.
void TPersonalizeFrame::SetMainWindow(TWinControl* window) {
  FMainWindow = window;
  FPageHost->SetMainWindow(window);
}

TNVTimeLineMgr* TPersonalizeFrame::TimeLineMgr() const {
  // Null until AfterConstruction has made the control, so a caller that may come earlier has to
  // check the result.
  return FTimelineCtrl ? FTimelineCtrl->TimeLineMgr() : nullptr;
}

void TPersonalizeFrame::SetPopupItem(INVControlItem* item) { FPopupItem = item; }

void TPersonalizeFrame::ReleasePlayer() {
  // Lets go of the playback object but keeps the Player control. The destructor calls the same
  // release again, so a page may be closed after this without further steps.
  if (Player) Player->ReleasePlayer();
}

// Turns off the intro and credit items in the timeline's view. If the control, its manager or the
// view is not there yet, it returns without doing anything.
void TPersonalizeFrame::HideIntroAndCredit() {
  TNVTimeLineMgr* mgr = TimeLineMgr();
  INVTimelineMgr* view = mgr ? mgr->Timeline() : nullptr;
  if (!view) return;
  view->ShowIntroItem(0);
  view->ShowCreditItem(0);
}

// ---- The main window's personalize slot ----------------------------------------------------------------
namespace {

// The page as the main window sees it; the main window frees the page
// through this object when its pages go.
class TPersonalizePage final : public IPersonalizePage {
public:
  // Takes over the frame that CreatePersonalizeFrame has released. The destructor deletes it, so
  // no one else may delete it while this object lives.
  explicit TPersonalizePage(TPersonalizeFrame* frame) : frame_(frame) {}
  ~TPersonalizePage() override { delete frame_; }

  TWinControl* Control() override { return frame_; }
  void EnterStage() override { frame_->EnterStage(); }
  void LeaveStage() override { frame_->LeaveStage(); }
  void ReloadFromProject() override { frame_->ReloadFromProject(); }
  void ApplyProjectMode() override { frame_->ApplyProjectMode(); }
  void SetResourceCategory(Integer category) override { frame_->SetResourceCategory(category); }
  void SelectResourceCategory(Integer category) override { frame_->SelectResourceCategory(category); }
  void SelectSlideshow(Integer index) override { frame_->SelectSlideshow(index); }
  // Ends in the same StopPlayback as StopPlayer further down; a change to how the page stops
  // belongs in the frame, where both get it.
  void StopPlayback() override { frame_->StopPlayback(); }
  void ReleaseElement() override {
    // Takes only the source away from the player. The player itself stays ready for the next
    // source, unlike after ReleasePlayer.
    if (frame_->Player) frame_->Player->SetSource(nullptr, false);
  }
  void ReleasePlayer() override { frame_->ReleasePlayer(); }
  void HideIntroAndCredit() override { frame_->HideIntroAndCredit(); }
  // The page's own stop, so the Play button's look and the render bracket
  // follow.
  void StopPlayer() override { frame_->StopPlayback(); }
  void ApplyResizeMode() override {
    // Reads the mode from the project at each call, so it is to be called after the project has
    // changed. Before SetDocument there is no project and the player keeps the mode it has.
    if (frame_->Player && frame_->GetProjectDoc())
      frame_->Player->SetResizeMode(frame_->GetProjectDoc()->GetResizeMode());
  }

private:
  // Owned through a bare pointer: the destructor above deletes it.
  TPersonalizeFrame* frame_;
};

}  // namespace

// Makes a page that is ready for use, in a fixed order: settings, AfterConstruction, window and
// place, player, document. Moving a step forward breaks it: SetMainWindow needs the host that
// AfterConstruction makes, and the player needs a page that already has its window.
TPersonalizeFrame* CreatePersonalizeFrame(TWinControl* mainForm, TNVProjDoc& doc) {
  const Integer aspect = doc.GetAspectSetting();
  LogInfo(u"Create slideshow frame...");
  const Integer mode = doc.GetMode();
  // The skinned frame reads its design in AfterConstruction, which takes the
  // aspect and mode read above.
  std::unique_ptr<TPersonalizeFrame> frame(new TPersonalizeFrame(mainForm));
  // Both fields are written straight into the frame, since the constructor takes only the owner
  // and AfterConstruction takes no arguments.
  frame->FAspect = aspect;
  frame->FCreationMode = mode;
  frame->AfterConstruction();
  frame->SetMainWindow(mainForm);
  // The parent comes before PreparePlayer, because the player is tied to a window and that window
  // must be the final one.
  frame->SetParent(mainForm);
  // The page first fills the whole client area. Anchored on all four sides, it keeps its distances
  // to the edges from then on when the main window is resized, also after it has been placed
  // elsewhere.
  frame->SetBounds(0, 0, mainForm->ClientWidth(), mainForm->ClientHeight());
  frame->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  frame->PreparePlayer();
  // Comes after PreparePlayer, so that the document's resize mode is the last one set and stays.
  frame->SetDocument(doc);
  frame->Show();
  // Until here the unique_ptr frees the frame if a step throws. From here on the caller has to,
  // and in this code that is TPersonalizePage.
  return frame.release();
}

// Only hands over the function that makes the page. No frame exists until that function is called
// with a form and a document, so this can run before either is there.
void RegisterPersonalizePage() {
  SetCreatePersonalizePageProc([](TKVRMainForm& form, TNVProjDoc& doc) -> std::unique_ptr<IPersonalizePage> {
    // The page is not aligned: the main window places it below its caption
    // and stage bar.
    return std::make_unique<TPersonalizePage>(CreatePersonalizeFrame(&form, doc));
  });
}
