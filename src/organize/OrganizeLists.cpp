// The organize page's two slideshow lists (tree and slide strip), its media
// strip and its stage steps: what keeps them in step with the document.
#include <algorithm>

#include "skin/GDIPOBJ.h"
#include "controls/lists/KXComCtrlsTree.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "organize/Organize.h"
#include "organize/SlideThumb.h"
#include "organize/SlideshowSortView.h"
#include "app/MainForm.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"
#include "model/OrganizeSlideshowServer.h"

namespace {

// The picture of an empty slideshow's slide.
UnicodeString AlbumPicture() { return ComMgrProgramFolder() + u"Resource/Album.jpg"; }

constexpr TMediaTime kCoverStep = 30000000;  // 3 s past the cover range's start

// A nil slideshow or a failed call gives an empty path; the slide is then shown without a picture.
UnicodeString SlideshowThumbnailPath(ITimeline* slideshow) {
  WideString path;
  if (!slideshow || FAILED(slideshow->GetThumbnailPath(&path))) return {};
  return path;
}

}  // namespace

// ---- The media of the current slideshow --------------------------------------------------------------
std::vector<TComPtr<ITimelineObj>> TOrganizeFrame::CurrentMediaList() const {
  std::vector<TComPtr<ITimelineObj>> media;
  // Without a document, a main track or a media list the result is simply empty, so callers need
  // no check of their own before filling the strip.
  if (!document_) return media;
  const TComPtr<ITimelineTrack> track = document_->FindCurrentMainTrack();
  const TComPtr<IMainTrack> main = track ? track.As<IMainTrack>() : nullptr;
  TComPtr<IMediaList> list;
  if (!main || FAILED(main->GetMediaList(list.Put())) || !list) return media;
  Integer count = 0;
  if (FAILED(list->GetCount(&count))) return media;
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element;
    // Items that fail or come back nil are left out, so callers may use each pointer of the result
    // unchecked.
    if (SUCCEEDED(list->GetItem(i, element.Put())) && element) media.push_back(element);
  }
  return media;
}

ITimelineObj* TOrganizeFrame::ItemElement(TListItem* item) {
  // The cast is right only because ReloadMediaStrip stores an ITimelineObj pointer in the item.
  // Storing another interface's pointer there would break it without a compile error.
  return item ? static_cast<ITimelineObj*>(item->Data()) : nullptr;
}

// ---- Entering and leaving -----------------------------------------------------------------------------------
void TOrganizeFrame::EnterStage() {
  LogInfo(u"--------------Enter Organize Module--------------");
  if (!sortView_ && listMode_ != RememberedListMode()) SetListMode(RememberedListMode());
  PreparePlayer();
  UpdateAddMenus();
  ShowMediaInPlayer(0);
  // Only the view that is showing is reloaded. The other may go stale meanwhile, since
  // SetCollapsed fills the one it switches to.
  if (collapsed_) ReloadMediaStrip(false);
  else if (sortView_) sortView_->Reload();
  // Held at -1 over the whole rebuild, so that selection changes raised by the lists make
  // SyncCurrentSlideshow return the document's current slideshow without writing one.
  selectionGuard_ = -1;
  if (tvSlideshowView->Items()->Count() > 0 && document_->GetCurrentSlideshow()) RebuildSlideshowLists();
  selectionGuard_ = 0;
  pvMediaFilesShow->SetThumbnailSize(tsCustom);
  pvMediaFilesShow->SetCustomThumbWidth(120);
  pvMediaFilesShow->SetCustomThumbHeight(110);
}

void TOrganizeFrame::LeaveStage() {
  if (OrganizePlayer->IsPlaying()) StopPreview();
}

void TOrganizeFrame::ResetPage() {
  personalizeReload_ = true;
  OrganizePlayer->SetSource(nullptr, false);
  // The thumbnail worker is stopped before its items go, so that it is not still busy with photos
  // being removed.
  pvMediaFilesShow->Items()->StopThumbThread();
  pvMediaFilesShow->Items()->ClearPhotos();
  // This also refills the strip from the document and, when there is a current slideshow, rebuilds
  // both lists. The document must therefore hold the new project before the page is reset.
  SetCollapsed(true);
  if (ProjectMode() == 0) pnlPlayerBar->SetVisible(false);
  FocusSlideshowList();
}

void TOrganizeFrame::RebuildSlideshowLists() {
  // The document's current slideshow is what the lists show: the selections
  // made while they are filled (the tree's, read back through a strip still
  // holding the former project's slides) never write into it.
  const Integer guard = selectionGuard_;
  selectionGuard_ = -1;
  BuildSlideshowTree(true);
  BuildSlideStrip();
  // BuildSlideStrip leaves every slide deselected, so the current one has to be selected again
  // here. In list mode the strip stays without a selection.
  if (listMode_ == TOrganizeListMode::Thumbnails) stSlideshowView->SelectSlide(document_->GetCurrentSlideshowIndex());
  // Puts back the value found rather than 0: EnterStage calls this with the guard already at -1
  // and relies on it until its own reset.
  selectionGuard_ = guard;
  UpdateSlideshowButtons();
  FocusSlideshowList();
}

// ---- The slideshow tree ---------------------------------------------------------------------------------------
TTreeNode* TOrganizeFrame::NewSlideshowNode() const {
  TTreeNode* root = tvSlideshowView->Items()->GetFirstNode();
  // The entry is found by position alone, as the root's last child: with 3 slideshows it is item 3
  // of 4 children. Whatever adds or moves nodes must keep it last, or a slideshow would be taken
  // for the entry.
  return root && root->Count() > 0 ? root->Item(root->Count() - 1) : nullptr;
}

void TOrganizeFrame::ApplyNodeImages() {
  TTreeNode* root = tvSlideshowView->Items()->GetFirstNode();
  if (!root) return;
  root->SetImageIndex(0);
  root->SetSelectedIndex(0);
  TTreeNode* entry = NewSlideshowNode();
  for (int i = 0; i < root->Count(); ++i) {
    TTreeNode* node = root->Item(i);
    const int image = node == entry ? 2 : 1;
    node->SetImageIndex(image);
    // Both indexes get the same image, so the icon does not change when the node is selected.
    node->SetSelectedIndex(image);
  }
}

void TOrganizeFrame::BuildSlideshowTree(bool selectCurrent) {
  TTreeNodes* nodes = tvSlideshowView->Items();
  // The tree selects nodes of its own while it is filled: those selections
  // are not the user's and must not move the document's current slideshow.
  const Integer guard = selectionGuard_;
  selectionGuard_ = -1;
  nodes->BeginUpdate();
  // Runs with the guard at -1, because clearing and filling can raise the change event, which
  // leads through SlideshowSelected to SyncCurrentSlideshow.
  nodes->Clear();
  TTreeNode* root = nodes->AddChild(nullptr, GetLangString(u"INF_Slideshow"));
  TTreeNode* entry = nodes->AddChild(root, GetLangString(u"INF_NewSlideshow"));
  const Integer count = document_->GetSlideshowCount();
  for (Integer i = 0; i < count; ++i) {
    UnicodeString text = document_->GetSlideshowName(i);
    if (document_->IsSlideshowEmpty(i)) text += GetLangString(u"INF_BlankSlideshow");
    // Inserted before the entry, which is already there: slideshows A and B give A, B, entry. That
    // keeps document order and leaves the entry last. The blank marker is part of the node text
    // only, not of the document's name.
    TTreeNode* node = nodes->Insert(entry, text);
    // UpdateSlideshowTexts finds the slideshow again through this pointer.
    node->SetData(document_->GetSlideshow(i).Get());
  }
  ApplyNodeImages();
  root->Expand(true);
  nodes->EndUpdate();
  selectionGuard_ = guard;
  // A document with slideshows but no current one gets the first, so that there is something to
  // select below.
  if (count > 0 && !document_->GetCurrentSlideshow()) document_->SetCurrentSlideshowIndex(0);
  if (selectCurrent) {
    const Integer current = document_->GetCurrentSlideshowIndex();
    // The selection is made with the caller's guard back in force: under RebuildSlideshowLists
    // that is still -1, while in a direct call with the guard at 0 it counts as a normal
    // selection.
    if (current >= 0 && current < root->Count()) tvSlideshowView->SetSelected(root->Item(current));
  }
}

void TOrganizeFrame::tvSlideshowViewAdvancedCustomDrawItem(TObject*, TTreeNode* node, TCustomDrawState,
                                                           bool& defaultDraw) {
  defaultDraw = true;
  // Slideshows in a normal 9-point font; the root and the entry keep the
  // tree's bold one. The colour stays the tree's (selection colours).
  TFont* font = tvSlideshowView->Canvas()->Font();
  if (node && node->Parent() && node != NewSlideshowNode()) {
    font->SetSize(9);
    font->SetStyle(TFontStyles{});
  } else {
    // Both branches set size and style in full, so neither depends on the font the canvas held
    // before.
    font->SetHeight(tvSlideshowView->Font()->Height());
    font->SetStyle(tvSlideshowView->Font()->Style());
  }
}

void TOrganizeFrame::tvSlideshowViewChange(TObject*, TTreeNode*) {
  TTreeNode* selected = tvSlideshowView->Selected();
  // The root has no parent and is no slideshow; making the tree read-only while it is selected
  // keeps its text from being edited.
  tvSlideshowView->SetReadOnly(selected && !selected->Parent());
  ApplyNodeImages();
  // Passing false means that merely reaching the entry, for instance with the arrow keys, creates
  // nothing. Only the click handler passes true.
  SlideshowSelected(false);
  tvSlideshowView->Invalidate();
}

void TOrganizeFrame::tvSlideshowViewClick(TObject*) { SlideshowSelected(true); }

void TOrganizeFrame::SlideshowSelected(bool allowCreate) {
  TTreeNode* selected = tvSlideshowView->Selected();
  // The root and the entry make two nodes, so with two or fewer the tree holds no slideshow to
  // make current. The root itself, having no parent, is passed over as well.
  if (tvSlideshowView->Items()->Count() <= 2 || !selected || !selected->Parent()) return;
  // The entry is known by its node, not by its text: a slideshow the user
  // names like it is still a slideshow.
  if (allowCreate && selected == NewSlideshowNode()) NewSlideshow();
  UpdateSlideshowButtons();
  // Taken after a possible NewSlideshow, so only a change made by the sync below counts. Index and
  // pointer are both compared: another slideshow can stand at the same index, and the same
  // slideshow can stand at another.
  const Integer before = document_->GetCurrentSlideshowIndex();
  const TComPtr<ITimeline> previous = document_->GetCurrentSlideshow();
  const TComPtr<ITimeline> current = SyncCurrentSlideshow();
  // Clicking the slideshow that is already current leaves the strip, its selection and the running
  // preview alone.
  if (current.Get() != previous.Get() || document_->GetCurrentSlideshowIndex() != before) {
    ReloadMedia();
    btnStopClick(btnStop);
  }
  UpdatePlayerBackground();
  UpdateSlideshowButtons();
  FocusSlideshowList();
}

void TOrganizeFrame::SelectInLists(Integer index) {
  TTreeNode* root = tvSlideshowView->Items()->GetFirstNode();
  // The child count includes the entry: with 3 slideshows, index 3 would select the entry, so
  // callers pass indexes of existing slideshows.
  if (root && index >= 0 && index < root->Count()) tvSlideshowView->SetSelected(root->Item(index));
  stSlideshowView->SelectSlide(index);
}

TComPtr<ITimeline> TOrganizeFrame::SyncCurrentSlideshow() {
  // While the guard is set nothing is written; the call then only reads the current slideshow.
  // Otherwise the visible list decides: the tree in list mode, the strip in thumbnail mode.
  if (selectionGuard_ == 0) {
    const Integer count = document_->GetSlideshowCount();
    if (listMode_ == TOrganizeListMode::List) {
      TTreeNode* root = tvSlideshowView->Items()->GetFirstNode();
      TTreeNode* selected = tvSlideshowView->Selected();
      // With nothing selected the root's first child is taken, which is the first slideshow, or
      // the entry when there are none.
      if (!selected && root && root->Count() > 0) {
        tvSlideshowView->SetSelected(root->Item(0));
        selected = tvSlideshowView->Selected();
      }
      // With the root or the entry selected the document keeps its current slideshow, as neither
      // stands for one.
      if (selected && selected->Parent() && selected != NewSlideshowNode()) {
        const Integer index = selected->Index();
        if (index >= 0 && index < count) {
          document_->SetCurrentSlideshowIndex(index);
        } else {
          // A tree holding more nodes than the document has slideshows can give an index past the
          // end; the first slideshow is then made current in the document and in both lists.
          document_->SetCurrentSlideshowIndex(0);
          SelectInLists(0);
        }
      }
    } else {
      const Integer index = stSlideshowView->SelectedIndex();
      // Unlike the tree, the strip has no root or entry to select, so a negative index (no slide
      // selected) also falls back to slideshow 0.
      if (index >= 0 && index < count) {
        document_->SetCurrentSlideshowIndex(index);
      } else {
        document_->SetCurrentSlideshowIndex(0);
        SelectInLists(0);
      }
    }
  }
  return document_->GetCurrentSlideshow();
}

// ---- The slide strip ------------------------------------------------------------------------------------------------
void TOrganizeFrame::BuildSlideStrip() {
  // Emptying and filling the strip is no choice of the user's: the current
  // slideshow stays what the document says.
  TNotifyEvent onChange = std::move(stSlideshowView->OnChange);
  // A moved-from handler need not be empty, so it is cleared explicitly; Clear and AddSlide then
  // have nothing to call.
  stSlideshowView->OnChange = nullptr;
  stSlideshowView->Clear();
  const Integer count = document_->GetSlideshowCount();
  for (Integer i = 0; i < count; ++i) {
    const TComPtr<ITimeline> slideshow = document_->GetSlideshow(i);
    UnicodeString picture;
    // An empty slideshow gets the album picture whatever its cover mode. Mode 1 uses the picture
    // chosen for it, and other modes have a cover drawn from the slideshow itself.
    if (document_->IsSlideshowEmpty(i)) {
      picture = AlbumPicture();
    } else if (document_->GetSlideshowThumbMode(i) == 1) {
      picture = document_->GetSlideshowCoverPicture(i);
    } else {
      TMediaTime start = 0, stop = 0;
      document_->GetSlideshowThumbTime(slideshow.Get(), start, stop);
      if (start < 0) start = 0;
      // The path is taken only after a successful draw, so a failed one leaves the slide without a
      // picture instead of showing an older file.
      if (RefreshCover(slideshow.Get(), start)) picture = SlideshowThumbnailPath(slideshow.Get());
    }
    TSlide* slide = stSlideshowView->AddSlide(document_->GetSlideshowName(i), picture);
    slide->Slideshow = slideshow;
  }
  stSlideshowView->DeselectAll();
  stSlideshowView->OnChange = std::move(onChange);
}

void TOrganizeFrame::stSlideshowViewChange(TObject*) {
  actionsEnabled_ = false;
  if (btnStop->Enabled()) btnStopClick(btnStop);
  const Integer count = document_->GetSlideshowCount();
  const Integer index = stSlideshowView->SelectedIndex();
  const Integer current = document_->GetCurrentSlideshowIndex();
  bool changed = false;
  if (index >= 0 && index < count) {
    if (index != current) {
      document_->SetCurrentSlideshowIndex(index);
      changed = true;
    }
  } else if (current != 0 && count > 0) {
    // The document is set before the lists are selected. Should the selection raise this handler
    // again, the nested run finds index 0 equal to the current index and changes nothing.
    document_->SetCurrentSlideshowIndex(0);
    SelectInLists(0);
    changed = true;
  }
  if (changed) {
    ReloadMedia();
    UpdatePlayerBackground();
    UpdateSlideshowButtons();
  }
  actionsEnabled_ = true;
}

void TOrganizeFrame::RefreshSlideshowCover(Integer index) {
  const TComPtr<ITimelineTrack> track = document_->FindCurrentMainTrack();
  Integer count = 0;
  // A main track without elements offers nothing to draw a cover from, so slide and texts stay as
  // they are.
  if (!track || FAILED(track->GetCount(&count)) || count == 0 || index < 0) return;
  const Integer current = document_->GetCurrentSlideshowIndex();
  const TComPtr<ITimeline> slideshow = document_->GetCurrentSlideshow();
  TSlide* slide = current >= 0 && current < stSlideshowView->Count() ? stSlideshowView->Slide(current) : nullptr;
  UnicodeString picture;
  if (document_->GetSlideshowThumbMode(current) == 1) {
    picture = document_->GetSlideshowCoverPicture(current);
  } else {
    // The slide shows no picture while the cover is drawn, and ends with none if the drawing
    // fails, since an empty picture is set again below.
    if (slide) slide->SetPicture(UnicodeString());
    TMediaTime start = 0, stop = 0;
    document_->GetSlideshowThumbTime(slideshow.Get(), start, stop);
    if (RefreshCover(slideshow.Get(), CoverRenderTime(start, stop))) picture = SlideshowThumbnailPath(slideshow.Get());
  }
  if (slide) slide->SetPicture(picture);
  if (index < stSlideshowView->Count()) stSlideshowView->Slide(index)->SetTitle(document_->GetSlideshowName(current));
  UpdateSlideshowTexts();
}

bool TOrganizeFrame::RefreshCover(ITimeline* slideshow, TMediaTime time) {
  std::vector<UnicodeString> unreadable;
  const bool drawn = RefreshSlideThumbnail(slideshow, time, &unreadable);
  // Done on each call, whichever slideshow is being drawn: entries of slideshows no longer in the
  // document go, and with them the references that held those slideshows.
  std::erase_if(coverPhotosTold_, [&](const auto& told) { return document_->IndexOfSlideshow(told.first.Get()) < 0; });
  const auto ofThis = [&](const auto& told) { return told.first.Get() == slideshow; };
  if (drawn) {
    // A successful draw forgets this slideshow's photos, so a later failure is told again.
    std::erase_if(coverPhotosTold_, ofThis);
    return true;
  }
  std::vector<UnicodeString> news;
  for (const UnicodeString& photo : unreadable) {
    // Slideshow and photo must both match, the path without regard to case. A photo used in two
    // slideshows is therefore told once for each.
    const auto known = [&](const auto& told) { return ofThis(told) && SameText(told.second, photo); };
    if (std::none_of(coverPhotosTold_.begin(), coverPhotosTold_.end(), known)) {
      // Recorded inside the loop, so a photo listed twice in one run is told once: A, B, A gives A
      // and B.
      coverPhotosTold_.emplace_back(slideshow, photo);
      news.push_back(photo);
    }
  }
  TellUnreadableMedia(news);
  return false;
}

void TOrganizeFrame::UpdateSlideshowTexts() {
  TTreeNode* root = tvSlideshowView->Items()->GetFirstNode();
  TTreeNode* entry = NewSlideshowNode();
  if (root)
    for (int i = 0; i < root->Count() && root->Item(i) != entry; ++i) {
      TTreeNode* node = root->Item(i);
      // Looked up by the slideshow's pointer, not the node's position, so each node gets its own
      // slideshow's name even while tree and document differ in order. A node whose slideshow has
      // left the document keeps its text.
      const Integer index = document_->IndexOfSlideshow(static_cast<ITimeline*>(node->Data()));
      if (index < 0) continue;
      UnicodeString text = document_->GetSlideshowName(index);
      if (document_->IsSlideshowEmpty(index)) text += GetLangString(u"INF_BlankSlideshow");
      node->SetText(text);
    }
  FitMediaStrip();
}

void TOrganizeFrame::UpdateSlideshowButtons() {
  // Root and entry count too: one slideshow makes 3 nodes and disables the button, two make 4 and
  // enable it, so the last slideshow cannot be deleted. The strip holds slideshows only, hence its
  // limit of 1.
  if (tvSlideshowView->Visible()) btndelSlideshow->SetEnabled(tvSlideshowView->Items()->Count() > 3);
  if (stSlideshowView->Visible()) {
    const bool selected = stSlideshowView->SelectedIndex() >= 0;
    btndelSlideshow->SetEnabled(stSlideshowView->Count() > 1 && selected);
    btnEditSlideshow->SetEnabled(selected);
  }
}

void TOrganizeFrame::FocusSlideshowList() {
  TCustomForm* form = GetParentForm(this);
  // The VCL raises an exception when focus is set to a control that cannot take it, as on a hidden
  // or disabled form, so both the form and the list are asked first.
  if (!form || !form->Visible() || !form->Enabled()) return;
  TWinControl* list = listMode_ == TOrganizeListMode::Thumbnails ? static_cast<TWinControl*>(stSlideshowView)
                                                                 : static_cast<TWinControl*>(tvSlideshowView);
  if (list->CanFocus()) list->SetFocus();
}

void TOrganizeFrame::SelectFirstEmptySlideshow() {
  const Integer count = document_->GetSlideshowCount();
  for (Integer i = 0; i < count; ++i)
    if (document_->IsSlideshowEmpty(i)) {
      SelectInLists(i);
      // Set explicitly after the selection, so the outcome does not depend on the selection guard
      // or on which list's change handler ran. If no slideshow is empty, nothing changes.
      document_->SetCurrentSlideshowIndex(i);
      ReloadMedia();
      FocusSlideshowList();
      return;
    }
}

// ---- The media strip ----------------------------------------------------------------------------------------------
void TOrganizeFrame::ReloadMedia() {
  // The former state is put back rather than true, so a caller that had already switched the
  // actions off keeps them off.
  const bool actions = actionsEnabled_;
  actionsEnabled_ = false;
  if (collapsed_) {
    ReloadMediaStrip(false);
  } else if (sortView_) {
    sortView_->LoadTrack(document_->FindCurrentMainTrack().Get());
  }
  actionsEnabled_ = actions;
}

void TOrganizeFrame::ReloadMediaStrip(bool keepSelection) {
  pnlPlayerBar->SetVisible(false);
  TKXPhotoList* items = pvMediaFilesShow->Items();
  // The worker must stop before the items are cleared, as it draws pictures for them.
  items->StopThumbThread();
  items->ClearPhotos();
  const std::vector<TComPtr<ITimelineObj>> media = CurrentMediaList();
  if (!media.empty()) {
    items->BeginUpdate();
    for (const TComPtr<ITimelineObj>& element : media) {
      TKXPhotoItem* item =
          items->AddFileItem(WideExtractFileName(GetMediaFileName(element.Get())), MediaItemPicture(element.Get()));
      item->SetData(element.Get());
    }
    items->EndUpdate();
  }
  // The items are new, so with keepSelection the caller has to select again. Otherwise the first
  // is selected, which can load the preview through pvMediaFilesShowSelectItem.
  if (!keepSelection && items->Count() > 0) pvMediaFilesShow->SetItemIndex(0);
  FitMediaStrip();
}

void TOrganizeFrame::FitMediaStrip() {
  const int count = pvMediaFilesShow->Items()->Count();
  // With a strip 800 wide and cells of 130, 6 items take 780 and fit one row, while 7 take 910 and
  // do not. The strip is then 5 pixels taller and starts 5 higher, so its bottom stays at 205
  // either way.
  const bool oneRow = count * pvMediaFilesShow->CellWidth() < pvMediaFilesShow->Width();
  pvMediaFilesShow->SetBounds(0, oneRow ? 60 : 55, pnlMediaShow->Width(), oneRow ? 145 : 150);
}

void TOrganizeFrame::pvMediaFilesShowBeforeBuildThumb(IPhotoThumbItem*, TCanvas* canvas, TRect& rect,
                                                      bool& defaultDraw) {
  defaultDraw = true;
  if (pvMediaFilesShow->Items()->UpdateCount() != 0) return;
  if (TGPBitmap* background = LoadPVItemBackground()) {
    TGPGraphics graphics(canvas->Handle());
    graphics.DrawImageRectI(background, TGPRect{rect.Left, rect.Top, rect.Width(), rect.Height()});
  }
  // Passed back to the caller: the thumbnail is drawn 3 pixels inside each edge, leaving the
  // background visible around it. An area of 120 by 110 leaves 114 by 104.
  rect = TRect(rect.Left + 3, rect.Top + 3, rect.Right - 3, rect.Bottom - 3);
}

void TOrganizeFrame::pvMediaFilesShowAdvancedCustomDrawItem(TCustomListView*, TListItem* item, TCustomDrawState,
                                                            TCustomDrawStage stage, bool& defaultDraw) {
  defaultDraw = true;
  // The number goes on after the item is painted; drawn at an earlier stage, the picture would
  // cover it.
  if (stage != cdPostPaint || !item || !ItemElement(item) || pvMediaFilesShow->Items()->UpdateCount() != 0) return;
  const TRect icon = item->DisplayRect(drIcon);
  DrawMediaNumber(pvMediaFilesShow->Canvas(), icon, item->Index(), 8, 20, 0);
}

void TOrganizeFrame::pvMediaFilesShowSelectItem(TObject*, TListItem*, bool) {
  if (draggingOver_ || pvMediaFilesShow->SelCount() != 1) return;
  const Integer index = pvMediaFilesShow->ItemIndex();
  // Index 0 is shown even when it is already the current one: ReloadMediaStrip selects item 0
  // without resetting currentMedia_, and that item may belong to another slideshow.
  if (index != currentMedia_ || index == 0) {
    currentMedia_ = index;
    ShowMediaInPlayer(index);
  }
}

void TOrganizeFrame::pvMediaFilesShowDragOver(TObject*, TObject*, int, int, TDragState, bool&) {
  // Keeps pvMediaFilesShowSelectItem from loading the preview for items selected while something
  // is dragged over the strip.
  draggingOver_ = true;
}

// ---- Collapsed and expanded ------------------------------------------------------------------------------------------
void TOrganizeFrame::btnExpandClick(TObject*) { SetCollapsed(false); }

void TOrganizeFrame::SetCollapsed(bool value) {
  collapsed_ = value;
  if (!value) {
    OrganizePlayer->Stop();
    // The grid is made on the first expansion and afterwards only hidden, so its callbacks are
    // connected once. They capture this page, which is also passed to the grid's creation.
    if (!sortView_) {
      sortView_ = CreateSlideshowSortFrame(this, *document_);
      sortView_->OnAddMedia = [this](TMediaSourceKind kind) { AddMediaOfKind(kind, false); };
      sortView_->OnRefreshCover = [this](Integer index) { RefreshSlideshowCover(index); };
      sortView_->OnCollapse = [this](bool collapse) { SetCollapsed(collapse); };
      sortView_->OnEditClip = [this](Integer index, bool captions) { EditClip(index, captions); };
      sortView_->OnRotate = [this](Integer direction) { RotateSelected(direction); };
      ConnectSortView();
    }
    LayoutPage();
    // The track is loaded before the grid becomes visible, so the media of an earlier slideshow do
    // not appear first.
    sortView_->LoadTrack(document_->FindCurrentMainTrack().Get());
    sortView_->SetVisible(true);
    sortView_->BringToFront();
    sortView_->UpdateAddMenus(ProjectMode());
    sortView_->Reload();
  } else {
    OrganizePlayer->SetSource(nullptr, false);
    if (sortView_) sortView_->SetVisible(false);
    ReloadMediaStrip(false);
  }
  if (document_->GetCurrentSlideshow()) RebuildSlideshowLists();
  UpdateSlideshowTexts();
}

UnicodeString MediaItemPicture(ITimelineObj* element) {
  if (!element) return {};
  WideString path;
  if (const TComPtr<IThumbnailImage> thumbnail = TComPtr<ITimelineObj>(element).As<IThumbnailImage>())
    thumbnail->GetThumbnailPath(&path);
  if (!path.empty() && WideFileExists(path)) return path;
  // A photo's thumbnail gone: the photo as it is shown (turned, cropped),
  // never its file as it is.
  if (TComPtr<ITimelineObj>(element).As<IPhoto>()) return GetPhotoImagePath(element);
  return GetMediaFileName(element);
}

TThumbFrame MediaItemFrame() { return TThumbFrame{ElementThumbnailWidth, ElementThumbnailHeight, clBlack}; }

UnicodeString MediaNumberText(Integer index) { return Format(u"%.2d", {index + 1}); }

TMediaTime CoverRenderTime(TMediaTime start, TMediaTime stop) {
  // Times are in units of 100 ns. A range from 0 to 100000000 (10 s) gives 30000000; one from 0 to
  // 20000000 (2 s) stays at 0. A range of exactly 3 s also keeps its start, as the comparison is
  // strict.
  if (start + kCoverStep < stop) start += kCoverStep;
  return start < 0 ? 0 : start;
}

void DrawMediaNumber(TCanvas* canvas, const TRect& picture, Integer index, int fontSize, int above, int shiftRight) {
  const UnicodeString text = MediaNumberText(index);
  canvas->Font()->SetSize(fontSize);
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  // A clear brush keeps TextOut from filling a box behind the digits, which would hide the picture
  // and, on the second pass, the first text.
  canvas->Brush()->SetStyle(bsClear);
  const TSize size = canvas->TextExtent(text);
  // For a picture at left 10 and 120 wide with a text 14 wide, x is 10 + 53 = 63 without a shift,
  // and the second pass starts at 61.
  const int x = picture.Left + (picture.Width() - size.cx) / 2 + shiftRight;
  const int y = picture.Bottom - above;
  canvas->Font()->SetColor(static_cast<TColor>(13289414));
  canvas->TextOut(x, y, text);
  canvas->Font()->SetColor(static_cast<TColor>(3421236));
  canvas->TextOut(x - 2, y - 1, text);
  // The canvas is the caller's, so the brush is made solid again for what is drawn next.
  canvas->Brush()->SetStyle(bsSolid);
}

void RemoveMediaAt(TNVProjDoc& document, ITimelineTrack* track, const std::vector<Integer>& indexes) {
  if (!track || indexes.empty()) return;
  if (document.GetMode() == 1) {
    // From the last index down, since a deletion moves later elements: for 1 and 3, deleting 1
    // first would put the wanted element 3 at 2.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) track->DeleteAt(*it);
    // Elements before the lowest index keep their place, so the layout starts there. This relies
    // on the indexes being ascending.
    track->Relayout(std::max<Integer>(0, indexes.front()));
    return;
  }
  Integer firstStyle = -1;
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    Integer style = 0, slot = 0;
    if (!TOrganizeMgr::LocatePhotoInStyles(track, *it, style, slot)) continue;
    // Overwritten on each pass; as the loop runs backwards, it ends as the style of the lowest
    // index that was found, or stays -1 when none was.
    firstStyle = style;
    TComPtr<ITimelineObj> element;
    if (FAILED(track->GetItem(style, element.Put())) || !element) continue;
    // Only the slot is cleared here. Deleting a style inside this loop would shift the style
    // numbers, so emptied styles wait for the loop below.
    if (const TComPtr<IFlashSprite> sprite = element.As<IFlashSprite>()) sprite->RemovePhoto(slot);
  }
  Integer count = 0;
  if (FAILED(track->GetCount(&count))) count = 0;
  for (Integer i = count - 1; i >= 0; --i) {
    TComPtr<ITimelineObj> element;
    if (FAILED(track->GetItem(i, element.Put())) || !element) continue;
    const TComPtr<IFlashSprite> sprite = element.As<IFlashSprite>();
    Integer photos = 0;
    // Elements that are no style, or whose photo count cannot be read, stay. Any style without
    // photos goes, including one that was empty before the call.
    if (sprite && SUCCEEDED(sprite->GetPhotoCount(&photos)) && photos == 0) track->DeleteAt(i);
  }
  if (FAILED(track->GetCount(&count))) count = 0;
  // The count was read again because styles may have gone. With firstStyle 4 and 3 styles left the
  // layout starts at 2; a firstStyle of -1 becomes 0.
  if (count > 0) track->Relayout(std::clamp<Integer>(firstStyle, 0, count - 1));
}
