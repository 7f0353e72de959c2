/*
 * Builds and lays out the page where slideshows and their media are organised, and keeps its
 * buttons in step with the selection, the player and the current track. RegisterOrganizePage
 * installs a factory; calling it makes a TOrganizeFrame, gives it the document and wraps it in an
 * object that forwards the main window's calls. The design supplies the components,
 * AfterConstruction then adds captions and event handlers, and SetDocument must follow before the
 * action update can do its work. The tree and the thumbnail list are two views of the same
 * slideshows, and SetListMode carries the selection from one to the other.
 */
#include "organize/Organize.h"

#include "controls/lists/KXComCtrlsTree.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "organize/SlideThumb.h"
#include "organize/SlideshowSortView.h"
#include "app/ClipEditorLink.h"
#include "app/MainForm.h"
#include "app/StagePages.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/OrganizeSlideshowServer.h"

namespace {

// Shared by the whole process rather than held by a frame, and in memory only. CreateOrganizeFrame
// sets it back to Thumbnails, so the choice does not pass to a newly made page.
TOrganizeListMode rememberedListMode = TOrganizeListMode::Thumbnails;

// Picks between two sets of button positions. The code must equal ENU exactly; any other language
// gets the wider buttons.
bool IsEnglish() { return GetCurrentLanguageCode() == u"ENU"; }

}  // namespace

TOrganizeListMode RememberedListMode() { return rememberedListMode; }
void SetRememberedListMode(TOrganizeListMode mode) { rememberedListMode = mode; }

// The strings tie the design's components and handlers to members, so odd spellings such as
// imgBotton or miAddFormBalckClip must change in the design and here together. The list and strip
// events are absent because SetUpLists assigns them in code.
LUMIVO_PUBLISHED(TOrganizeFrame) {
  p.Field(u"pnlSlideshowView", &TOrganizeFrame::pnlSlideshowView)
   .Field(u"imgTop", &TOrganizeFrame::imgTop)
   .Field(u"imgBotton", &TOrganizeFrame::imgBotton)
   .Field(u"btnAddSlideshow", &TOrganizeFrame::btnAddSlideshow)
   .Field(u"btndelSlideshow", &TOrganizeFrame::btndelSlideshow)
   .Field(u"btnEditSlideshow", &TOrganizeFrame::btnEditSlideshow)
   .Field(u"btnList", &TOrganizeFrame::btnList)
   .Field(u"btnThumbnail", &TOrganizeFrame::btnThumbnail)
   .Field(u"tvSlideshowView", &TOrganizeFrame::tvSlideshowView)
   .Field(u"stSlideshowView", &TOrganizeFrame::stSlideshowView)
   .Field(u"pnlPreview", &TOrganizeFrame::pnlPreview)
   .Field(u"OrganizePlayer", &TOrganizeFrame::OrganizePlayer)
   .Field(u"pnlPlayerBar", &TOrganizeFrame::pnlPlayerBar)
   .Field(u"btnPlay", &TOrganizeFrame::btnPlay)
   .Field(u"btnStop", &TOrganizeFrame::btnStop)
   .Field(u"PB", &TOrganizeFrame::PB)
   .Field(u"pnlWizard", &TOrganizeFrame::pnlWizard)
   .Field(u"imgWizard", &TOrganizeFrame::imgWizard)
   .Field(u"btnAddVideoBak", &TOrganizeFrame::btnAddVideoBak)
   .Field(u"btnAddMediaBak", &TOrganizeFrame::btnAddMediaBak)
   .Field(u"pnlMediaShow", &TOrganizeFrame::pnlMediaShow)
   .Field(u"imgTimelineHeader", &TOrganizeFrame::imgTimelineHeader)
   .Field(u"btnAddFiles", &TOrganizeFrame::btnAddFiles)
   .Field(u"btnAddMedia", &TOrganizeFrame::btnAddMedia)
   .Field(u"btnRotateClockwise", &TOrganizeFrame::btnRotateClockwise)
   .Field(u"btnRotateCounterClockwise", &TOrganizeFrame::btnRotateCounterClockwise)
   .Field(u"btnEditMedia", &TOrganizeFrame::btnEditMedia)
   .Field(u"btnDeleteMedia", &TOrganizeFrame::btnDeleteMedia)
   .Field(u"btnExpand", &TOrganizeFrame::btnExpand)
   .Field(u"pvMediaFilesShow", &TOrganizeFrame::pvMediaFilesShow)
   .Field(u"ppmAdd", &TOrganizeFrame::ppmAdd)
   .Field(u"miAddMedia", &TOrganizeFrame::miAddMedia)
   .Field(u"miAddFormBalckClip", &TOrganizeFrame::miAddFormBalckClip)
   .Field(u"miFromDevice", &TOrganizeFrame::miFromDevice)
   .Field(u"miAddFromDVCamcorder", &TOrganizeFrame::miAddFromDVCamcorder)
   .Field(u"pmFile", &TOrganizeFrame::pmFile)
   .Field(u"miNew", &TOrganizeFrame::miNew)
   .Field(u"miImport", &TOrganizeFrame::miImport)
   .Field(u"miOpen", &TOrganizeFrame::miOpen)
   .Field(u"miOpenRecent", &TOrganizeFrame::miOpenRecent)
   .Field(u"miSave", &TOrganizeFrame::miSave)
   .Field(u"miSaveAs", &TOrganizeFrame::miSaveAs)
   .Field(u"miExit", &TOrganizeFrame::miExit)
   .Field(u"ppmSelect", &TOrganizeFrame::ppmSelect)
   .Field(u"miInsertMedia", &TOrganizeFrame::miInsertMedia)
   .Field(u"miInsertPhotos", &TOrganizeFrame::miInsertPhotos)
   .Field(u"miInsertBlankSlide", &TOrganizeFrame::miInsertBlankSlide)
   .Field(u"miInsertCameraDevice", &TOrganizeFrame::miInsertCameraDevice)
   .Field(u"miInsertDvDc", &TOrganizeFrame::miInsertDvDc)
   .Field(u"midel", &TOrganizeFrame::midel)
   .Field(u"miDeleteClip", &TOrganizeFrame::miDeleteClip)
   .Field(u"miDeleteAllClip", &TOrganizeFrame::miDeleteAllClip)
   .Field(u"miAddCaptions", &TOrganizeFrame::miAddCaptions)
   .Field(u"miEditClip", &TOrganizeFrame::miEditClip)
   .Field(u"miSetThumbnail", &TOrganizeFrame::miSetThumbnail)
   .Field(u"pmEdit", &TOrganizeFrame::pmEdit)
   .Field(u"miAddNew", &TOrganizeFrame::miAddNew)
   .Field(u"miAddImport", &TOrganizeFrame::miAddImport)
   .Field(u"miRename", &TOrganizeFrame::miRename)
   .Field(u"miDelete", &TOrganizeFrame::miDelete)
   .Field(u"miMoveUp", &TOrganizeFrame::miMoveUp)
   .Field(u"miMoveDown", &TOrganizeFrame::miMoveDown)
   .Field(u"miProperty", &TOrganizeFrame::miProperty)
   .Field(u"actListOrganize", &TOrganizeFrame::actListOrganize)
   .Field(u"actEdit", &TOrganizeFrame::actEdit)
   .Field(u"actDelete", &TOrganizeFrame::actDelete)
   // The page's own handlers.
   .Method(u"SkinFrameResize", &TOrganizeFrame::SkinFrameResize)
   .Method(u"btnListClick", &TOrganizeFrame::btnListClick)
   .Method(u"btnThumbnailClick", &TOrganizeFrame::btnThumbnailClick)
   .Method(u"btnExpandClick", &TOrganizeFrame::btnExpandClick)
   .Method(u"actListOrganizeUpdate", &TOrganizeFrame::actListOrganizeUpdate);
}

namespace {
const TClassRegistration registration{TOrganizeFrame::StaticClass()};
}  // namespace

// Does nothing beyond passing the owner on: work that touches the design's components waits for
// AfterConstruction.
TOrganizeFrame::TOrganizeFrame(TComponent* owner) : TSkinFrame(owner) {}

// Takes the handlers off before the controls go, since they lead back into this frame. The null
// checks let a frame whose components were not all loaded be destroyed too.
TOrganizeFrame::~TOrganizeFrame() {
  if (OrganizePlayer) {
    OrganizePlayer->OnProgress = nullptr;
    OrganizePlayer->OnPlayComplete = nullptr;
    OrganizePlayer->OnPlayFailed = nullptr;
    // Released after its events are cleared, so that stopping cannot report progress or completion
    // to a frame being destroyed.
    OrganizePlayer->ReleasePlayer();
  }
  // The tree goes first, so that none of its events reaches a page half
  // destroyed.
  if (tvSlideshowView) {
    tvSlideshowView->OnChange = nullptr;
    tvSlideshowView->OnCustomDrawItem = nullptr;
    delete tvSlideshowView;
    // The member is cleared so that later code testing it does not reach the deleted tree.
    tvSlideshowView = nullptr;
  }
  // Unlike the tree, this view is just disconnected here, not deleted.
  if (stSlideshowView) {
    stSlideshowView->OnChange = nullptr;
    stSlideshowView->OnExchange = nullptr;
    stSlideshowView->OnTitleChange = nullptr;
  }
  if (pvMediaFilesShow) {
    pvMediaFilesShow->OnSelectItem = nullptr;
    // Thumbnail building calls back through OnBeforeBuildThumb, whose handler captures this frame,
    // so the thread has to stop while the frame still exists.
    pvMediaFilesShow->Items()->StopThumbThread();
  }
}

// The order matters: the base class first, then the general translation, then the menu captions
// set by hand, which therefore win over it. The lists and commands are connected last.
void TOrganizeFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  if (!IsEnglish()) {
    // Longer texts than the English ones.
    btnAddFiles->SetWidth(110);
    // The positions form a row that has to be changed as a whole. For example, the edit button
    // runs from 275 to 355 (80 wide), the delete button starts 10 further on at 365 and ends at
    // 445, and the expand button takes 515 to 616.
    btnAddMedia->SetLeft(119);
    btnRotateClockwise->SetLeft(149);
    btnRotateCounterClockwise->SetLeft(212);
    btnEditMedia->SetBounds(275, btnEditMedia->Top(), 80, btnEditMedia->Height());
    btnDeleteMedia->SetBounds(365, btnDeleteMedia->Top(), 80, btnDeleteMedia->Height());
    btnExpand->SetBounds(515, btnExpand->Top(), 101, btnExpand->Height());
  }
  // The second value is a key for GetLangString, not the text shown. The loop below uses the items
  // unchecked, so each one listed must exist in the design.
  const std::pair<TMenuItem*, const char16_t*> captions[] = {
      {miAddMedia, u"PM_AddPhoto"},           {miAddFormBalckClip, u"PM_AddBlankClip"},
      {miFromDevice, u"PM_AddFromDevice"},    {miAddFromDVCamcorder, u"PM_AddFromDV"},
      {miInsertMedia, u"PM_Insert"},          {miInsertPhotos, u"PM_InsertPhoto"},
      {miInsertBlankSlide, u"PM_InsertBlackClip"}, {miInsertCameraDevice, u"PM_InsertFromDevice"},
      {miInsertDvDc, u"PM_InsertFromDV"},     {midel, u"PM_Delete"},
      {miDeleteClip, u"PM_DeleteClip"},       {miDeleteAllClip, u"PM_DeleteAllClip"},
      {miEditClip, u"PM_EditClip"},           {miAddCaptions, u"PM_EditCaption"},
      {miSetThumbnail, u"PM_SetThumbnail"}};
  for (const auto& [item, id] : captions) item->SetCaption(GetLangString(id));
  SetUpLists();
  SetUpCommands();
  personalizeReload_ = false;
  // Until this is set, actListOrganizeUpdate returns early, so it does not act on a page still
  // being set up.
  actionsEnabled_ = true;
}

// Gives the lists their look and connects their events. The handlers capture this frame, which is
// why the destructor detaches or deletes the controls before the frame goes.
void TOrganizeFrame::SetUpLists() {
  // The tree: images from the skin, the bold form font for the root and the
  // new-slideshow entry (slideshows are drawn in a normal 9-point font).
  imgList = new TImageList(this);
  imgList->SetSize(16, 16);
  // Without a skin or without this part the list stays empty and the tree simply has no pictures.
  // Images are added in state order, so state 0 of the part becomes image 0 of the tree.
  if (TSkinItemPart* part = SkinEngine ? SkinEngine->GetPart(u"imgSlideshowTree", 0) : nullptr)
    for (int i = 0; i < part->GetStateCount(); ++i) {
      TBitmap picture(16, 16);
      // The bitmap is filled with white first, so that see-through areas of the skin picture show
      // white and not leftover content.
      picture.Canvas()->Brush()->SetColor(clWhite);
      picture.Canvas()->FillRect(TRect(0, 0, 16, 16));
      part->GetState(i)->Draw(picture.Canvas(), TRect(0, 0, 16, 16));
      imgList->Add(&picture, nullptr);
    }
  tvSlideshowView->SetImages(imgList);
  tvSlideshowView->OnChange = [this](TObject* sender, TTreeNode* node) { tvSlideshowViewChange(sender, node); };
  tvSlideshowView->OnClick = [this](TObject* sender) { tvSlideshowViewClick(sender); };
  tvSlideshowView->OnCustomDrawItem = [this](TObject* sender, TTreeNode* node, TCustomDrawState state,
                                              bool& defaultDraw) {
    tvSlideshowViewAdvancedCustomDrawItem(sender, node, state, defaultDraw);
  };
  stSlideshowView->OnChange = [this](TObject* sender) { stSlideshowViewChange(sender); };
  // The empty-slideshow picture stays centred whatever size its panel takes.
  pnlWizard->OnResize = [this](TObject*) { LayoutPage(); };
  // The media strip: one row of numbered thumbnails, dragged into order.
  TKXPhotoView* strip = pvMediaFilesShow;
  strip->SetBorderStyle(bsNone);
  strip->SetMultiSelect(true);
  strip->SetReadOnly(true);
  strip->SetBorderColor(clWhite);
  strip->SetPhotoViewStyle(kxwThumbnail);
  strip->SetCanDragPhoto(true);
  strip->SetCanChangeOrder(true);
  strip->SetHideLabels(true);
  // A TColor holds blue, green, red from high to low byte: EB, CE, 87 here means red 135, green
  // 206, blue 235.
  strip->SetThumbBorderColor(static_cast<TColor>(0x00EBCE87));  // sky blue
  // The custom size has to be chosen for the width of 120 and height of 110 below to count.
  strip->SetThumbnailSize(tsCustom);
  strip->SetCustomThumbWidth(120);
  strip->SetCustomThumbHeight(110);
  strip->SetPictureFrame(MediaItemFrame());
  strip->OnSelectItem = [this](TObject* sender, TListItem* item, bool selected) {
    pvMediaFilesShowSelectItem(sender, item, selected);
  };
  strip->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept) {
    pvMediaFilesShowDragOver(sender, source, x, y, state, accept);
  };
  strip->OnAdvancedCustomDrawItem = [this](TCustomListView* sender, TListItem* item, TCustomDrawState state,
                                           TCustomDrawStage stage, bool& defaultDraw) {
    pvMediaFilesShowAdvancedCustomDrawItem(sender, item, state, stage, defaultDraw);
  };
  // The rectangle and the default-draw flag are passed by reference, so the handler can change
  // where the thumbnail is drawn or take over the drawing.
  strip->OnBeforeBuildThumb = [this](IPhotoThumbItem* item, TCanvas* canvas, TRect& rect, bool& defaultDraw) {
    pvMediaFilesShowBeforeBuildThumb(item, canvas, rect, defaultDraw);
  };
}

// Keeps a pointer without owning it, so the document must outlive the frame. The manager is made
// from the same document, and both are replaced together if this is called again.
void TOrganizeFrame::SetDocument(TNVProjDoc& document) {
  document_ = &document;
  organizeMgr_ = CreateOrganizeMgr(document);
}

// Gives 0 before SetDocument, when there is no manager to ask.
Integer TOrganizeFrame::ProjectMode() const { return organizeMgr_ ? organizeMgr_->GetProjectMode() : 0; }

// ---- Layout --------------------------------------------------------------------------------------------
void TOrganizeFrame::LayoutPage() {
  // The right-hand column starts 15 pixels after the thumbnail list, whose position is relative to
  // its panel. With the list at 10, 180 wide, and the panel at 5, left is 10 + 180 + 15 + 5 = 210;
  // a client width of 1000 then leaves 1000 - 210 - 8 = 782. A window too narrow gives width 0
  // instead of a negative one.
  const int left = stSlideshowView->Left() + stSlideshowView->Width() + 15 + pnlSlideshowView->Left();
  for (TKXPanel* panel : {pnlMediaShow, pnlPreview})
    panel->SetBounds(left, panel->Top(), std::max(0, ClientWidth() - left - 8), panel->Height());
  // Half the spare space goes on either side: a picture 400 wide in a panel of 600 starts at 100.
  // A picture larger than the panel gets a negative start and is cut equally on both sides.
  imgWizard->SetBounds((pnlWizard->Width() - imgWizard->Width()) / 2, (pnlWizard->Height() - imgWizard->Height()) / 2,
                       imgWizard->Width(), imgWizard->Height());
  // The offsets are measured from the picture's corner, so the buttons stay on the same spot of it
  // as it moves. They must be applied after the picture is centred.
  if (IsEnglish()) {
    btnAddVideoBak->SetLeft(imgWizard->Left() + 242);
    btnAddVideoBak->SetTop(imgWizard->Top() + 145);
  } else {
    btnAddVideoBak->SetBounds(imgWizard->Left() + 274, imgWizard->Top() + 152, 110, btnAddVideoBak->Height());
  }
  // Placed from the first button's right edge, so that button's position and width must be final
  // by now.
  btnAddMediaBak->SetLeft(btnAddVideoBak->Left() + btnAddVideoBak->Width());
  btnAddMediaBak->SetTop(btnAddVideoBak->Top());
  // The sort view exists only at times. It takes the same column as the panels above, but the top
  // and height of the slideshow panel.
  if (sortView_)
    sortView_->SetBounds(left, pnlSlideshowView->Top(), std::max(0, ClientWidth() - left - 8),
                         pnlSlideshowView->Height());
}

// A resize can come before the design's components are there, and LayoutPage uses them unchecked.
void TOrganizeFrame::SkinFrameResize(TObject*) {
  if (pnlMediaShow) LayoutPage();
}

// ---- List mode --------------------------------------------------------------------------------------------
bool TOrganizeFrame::SlideshowListVisible() const {
  return listMode_ == TOrganizeListMode::Thumbnails ? stSlideshowView->Visible() : tvSlideshowView->Visible();
}

// Swaps the two views and copies the selection from the one being left to the one being shown.
// Asking for the current mode does nothing, so the selection is not set again.
void TOrganizeFrame::SetListMode(TOrganizeListMode mode) {
  if (mode == listMode_) return;
  // Set before the selection changes below, so that a handler they set off already sees the new
  // mode.
  listMode_ = mode;
  if (mode == TOrganizeListMode::List) {
    btnList->SetDown(true);
    stSlideshowView->SetVisible(false);
    tvSlideshowView->SetVisible(true);
    tvSlideshowView->BringToFront();
    const Integer slide = stSlideshowView->SelectedIndex();
    TTreeNode* root = tvSlideshowView->Items()->GetFirstNode();
    // The slideshow at index i is the root's child i. The range check covers no selection and a
    // tree with fewer nodes than the thumbnail list.
    if (root && slide >= 0 && slide < root->Count()) tvSlideshowView->SetSelected(root->Item(slide));
  } else {
    btnThumbnail->SetDown(true);
    stSlideshowView->SetVisible(true);
    stSlideshowView->BringToFront();
    tvSlideshowView->SetVisible(false);
    // Only a node with a parent has an index that means a slideshow; with the root selected the
    // thumbnail list keeps its own selection.
    if (TTreeNode* node = tvSlideshowView->Selected())
      if (node->Parent()) stSlideshowView->SelectSlide(node->Index());
  }
  UpdateSlideshowTexts();
  FocusSlideshowList();
}

// Remembers the choice even when the tree is already showing, then switches if needed.
void TOrganizeFrame::btnListClick(TObject*) {
  SetRememberedListMode(TOrganizeListMode::List);
  if (listMode_ == TOrganizeListMode::Thumbnails) SetListMode(TOrganizeListMode::List);
}

void TOrganizeFrame::btnThumbnailClick(TObject*) {
  SetRememberedListMode(TOrganizeListMode::Thumbnails);
  if (listMode_ != TOrganizeListMode::Thumbnails) SetListMode(TOrganizeListMode::Thumbnails);
}

// ---- Enabling -----------------------------------------------------------------------------------------------
void TOrganizeFrame::actListOrganizeUpdate(TBasicAction*, bool& handled) {
  handled = true;
  if (!actionsEnabled_ || !document_) return;
  const bool playerIdle = !OrganizePlayer->IsPlaying();
  TListItem* selected = pvMediaFilesShow->Selected();
  // Deleting needs a selected item and a player that is not playing, so media cannot be removed by
  // this button during playback.
  const bool canDelete = pvMediaFilesShow->Items()->Count() > 0 && selected && playerIdle;
  actDelete->SetEnabled(canDelete);
  btnDeleteMedia->SetEnabled(canDelete);
  btnEditMedia->SetEnabled(selected && playerIdle && HasClipEditor());
  // The rotate buttons are looked after here just while the page is collapsed. A selected item
  // without an element leaves them as they were.
  if (collapsed_) {
    if (!selected) {
      btnRotateClockwise->SetEnabled(false);
      btnRotateCounterClockwise->SetEnabled(false);
    } else if (ITimelineObj* element = ItemElement(selected)) {
      bool canTurn = false;
      // The query gives null for an element that is not a photo, so turning stays off. A photo
      // must also answer CanEdit successfully and with a true value.
      if (const TComPtr<IPhoto> photo = TComPtr<ITimelineObj>(element).As<IPhoto>()) {
        WordBool canEdit = 0;
        canTurn = SUCCEEDED(photo->CanEdit(&canEdit)) && canEdit;
      }
      btnRotateClockwise->SetEnabled(canTurn);
      btnRotateCounterClockwise->SetEnabled(canTurn);
    }
  }
  const TComPtr<ITimelineTrack> track = document_->FindCurrentMainTrack();
  Integer count = 0;
  // A missing track or a failed call counts as an empty slideshow, whatever the call may have left
  // in count.
  if (!track || FAILED(track->GetCount(&count))) count = 0;
  if (count == 0) {
    // The layout is redone only when the player goes from visible to hidden, not on each update of
    // an empty slideshow.
    if (OrganizePlayer->Visible()) {
      OrganizePlayer->SetVisible(false);
      LayoutPage();
    }
  } else {
    OrganizePlayer->SetVisible(true);
  }
  // The wizard panel is the player's opposite: with 0 items it shows and comes to the front, with
  // 1 or more it gives way to the player.
  pnlWizard->SetVisible(!OrganizePlayer->Visible());
  if (pnlWizard->Visible()) pnlWizard->BringToFront();
}

// ---- The main window's organize slot ------------------------------------------------------------------------
namespace {

// The page as the main window sees it. The page is a component of the main
// window; the main window frees it through this object when its pages go.
class TOrganizePage final : public IOrganizePage {
public:
  explicit TOrganizePage(TOrganizeFrame* frame) : frame_(frame) {}
  // Deleting the frame also takes it off its owner's list, as in the VCL. This object must
  // therefore go before the main window frees its components, or the frame would be deleted twice.
  ~TOrganizePage() override { delete frame_; }

  TWinControl* Control() override { return frame_; }
  void EnterStage() override { frame_->EnterStage(); }
  void LeaveStage() override { frame_->LeaveStage(); }
  void ResetPage() override { frame_->ResetPage(); }
  void RebuildSlideshowLists() override { frame_->RebuildSlideshowLists(); }
  void ReloadMedia() override { frame_->ReloadMedia(); }
  void SetActionsEnabled(bool enabled) override { frame_->SetActionsEnabled(enabled); }
  void SelectFirstEmptySlideshow() override { frame_->SelectFirstEmptySlideshow(); }
  bool IsCollapsed() override { return frame_->IsCollapsed(); }
  void ReloadMediaStrip(bool keepSelection) override { frame_->ReloadMediaStrip(keepSelection); }
  void UpdateAddMenus() override { frame_->UpdateAddMenus(); }
  void StopPreview() override { frame_->StopPreview(); }
  bool PersonalizeReloadPending() override { return frame_->PersonalizeReloadPending(); }
  void ClearPersonalizeReload() override { frame_->ClearPersonalizeReload(); }
  // Narrower than the frame's method of the same name, which is also true for a visible tree. The
  // keys passed on below go to the thumbnail list, so list mode has to answer false.
  bool SlideshowListVisible() override {
    return frame_->ListMode() == TOrganizeListMode::Thumbnails && frame_->SlideshowListVisible();
  }
  // The key goes by reference, so a change the handler makes to it reaches the caller. The shift
  // state passed is empty.
  void SlideshowListKeyDown(Word& key) override { frame_->stSlideshowViewKeyDown(frame_, key, TShiftState()); }
  void ApplyResizeMode() override { frame_->ApplyResizeMode(); }

private:
  TOrganizeFrame* frame_;
};

}  // namespace

// Sets the document before ResetPage, and the parent and size before LayoutPage, which reads the
// client width. The main window owns the frame as a component, while TOrganizePage deletes it
// earlier.
TOrganizeFrame* CreateOrganizeFrame(TWinControl* mainForm, TNVProjDoc& doc) {
  SetRememberedListMode(TOrganizeListMode::Thumbnails);
  auto* frame = CreateSkinned<TOrganizeFrame>(mainForm);
  frame->SetDocument(doc);
  // The whole client area; the main window moves it below its stage bar.
  frame->SetParent(mainForm);
  frame->SetBounds(0, 0, mainForm->ClientWidth(), mainForm->ClientHeight());
  // Anchoring to four sides makes the frame grow and shrink with the main window, once its
  // starting bounds are set.
  frame->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  frame->ResetPage();
  frame->LayoutPage();
  frame->collapsed_ = true;
  frame->Show();
  return frame;
}

// Only stores the factory; no page is made until it is called. It has to run before the main
// window asks for its organize page, and the caller owns the returned object.
void RegisterOrganizePage() {
  SetCreateOrganizePageProc([](TKVRMainForm& form, TNVProjDoc& doc) -> std::unique_ptr<IOrganizePage> {
    // The page is not aligned: the main window places it below its caption
    // and stage bar.
    return std::make_unique<TOrganizePage>(CreateOrganizeFrame(&form, doc));
  });
}
