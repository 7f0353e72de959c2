// The organize page's slideshow commands: new, import, rename, delete, move
// (menu, tree drag, strip drag) and properties. Each changes the document
// and both lists so that slideshow i stays child i of the tree's root and
// slide i of the strip.
#include <algorithm>

#include "controls/lists/KXComCtrlsTree.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "organize/Organize.h"
#include "organize/SlideThumb.h"
#include "app/SlideshowDialogs.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/ProjectFrontHooks.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"

namespace {

// Longest name taken from the tree's editor, counted in the string's units; what goes beyond it is
// cut off, not refused.
constexpr size_t kMaxNameLength = 256;

UnicodeString AlbumPicture() { return ComMgrProgramFolder() + u"Resource/Album.jpg"; }

}  // namespace

// ---- New and import ---------------------------------------------------------------------------------------------
void TOrganizeFrame::NewSlideshow() {
  TComPtr<ITimeline> slideshow;
  // A refusal by the document leaves both lists as they were.
  if (!document_->AddSlideshow(slideshow)) return;
  // The document adds at its end, so the new slideshow's index is the last one.
  const Integer last = document_->GetSlideshowCount() - 1;
  const UnicodeString name = document_->GetSlideshowName(last);
  TTreeNodes* nodes = tvSlideshowView->Items();
  nodes->BeginUpdate();
  // The root's last child is the entry for a new slideshow, not a slideshow itself. Inserting in
  // front of it keeps it last and gives the new node the same index as the slideshow in the
  // document.
  TTreeNode* node = nodes->Insert(NewSlideshowNode(), name + GetLangString(u"INF_BlankSlideshow"));
  // A bare pointer that holds no reference: it stays good only while the document keeps the
  // slideshow. SyncSlideshowOrderToDocument reads it back as an ITimeline.
  node->SetData(document_->GetSlideshow(last).Get());
  ApplyNodeImages();
  nodes->EndUpdate();
  selectionGuard_ = -1;  // the document made it current already
  tvSlideshowView->SetSelected(node);
  selectionGuard_ = 0;
  stSlideshowView->DeselectAll();
  TSlide* slide = stSlideshowView->AddSlide(name, AlbumPicture());
  // The strip's order is turned into document order through this field, so a slide without it
  // could not be matched to its slideshow.
  slide->Slideshow = document_->GetSlideshow(last);
  stSlideshowView->SelectSlide(stSlideshowView->Count() - 1);
  // A blank slideshow has no clip to play or seek.
  pnlPlayerBar->SetVisible(false);
  UpdateSlideshowTexts();
  FocusSlideshowList();
  ReportUsage(u"new_slideshow", u"");
}

void TOrganizeFrame::ImportSlideshows() {
  // Taken before the import, which may change the current slideshow.
  const Integer remembered = document_->GetCurrentSlideshowIndex();
  if (!ImportSlideshowsFromProject(this, *document_)) return;
  const Integer count = document_->GetSlideshowCount();
  // Goes back to the slideshow that was current. With 5 slideshows a remembered 2 stays 2, while
  // -1 (none was current) becomes 0.
  document_->SetCurrentSlideshowIndex(remembered >= 0 && remembered < count ? remembered : 0);
  if (document_->GetCurrentSlideshow()) RebuildSlideshowLists();
  ReloadMedia();
}

// ---- Rename -----------------------------------------------------------------------------------------------------
bool TOrganizeFrame::RenameCurrentSlideshow(const UnicodeString& text) {
  // Shared by the tree's editor and the strip's titles. A valid name goes to the slideshow first
  // and to the strip after it; a refused one changes nothing in the document.
  const Integer current = document_->GetCurrentSlideshowIndex();
  const TComPtr<ITimeline> slideshow = document_->GetCurrentSlideshow();
  const UnicodeString name = Trim(text);
  if (slideshow && IsValidFileName(name)) {
    // An unchanged name is not set again, so ending an edit without a change does not touch the
    // slideshow.
    if (document_->GetSlideshowName(current) != name) slideshow->SetName(name);
    // Both lists show the stored name.
    if (current < stSlideshowView->Count()) stSlideshowView->Slide(current)->SetTitle(name);
    UpdateSlideshowTexts();
    return true;
  }
  // The strip may still show the refused text, so the stored name is put back. Blank input is
  // dropped without a message; other refused names are reported.
  if (TSlide* slide = stSlideshowView->SelectedSlide()) slide->SetTitle(document_->GetSlideshowName(current));
  if (!name.empty()) ShowSkinMsgBox(GetLangString(u"INF_ValidFileName"), static_cast<int>(TMsgBoxKind::Information));
  FocusSlideshowList();
  return false;
}

void TOrganizeFrame::tvSlideshowViewEditing(TObject*, TTreeNode* node, bool& allowEdit) {
  // The root and the entry for a new slideshow carry no slideshow name, so they cannot be edited.
  if (!node || !node->Parent() || node == NewSlideshowNode()) {
    allowEdit = false;
    return;
  }
  // The editor shows the bare name, without the empty-slideshow suffix.
  node->SetText(document_->GetSlideshowName(document_->GetCurrentSlideshowIndex()));
}

void TOrganizeFrame::tvSlideshowViewEdited(TObject*, TTreeNode* node, UnicodeString& text) {
  UnicodeString edited = Trim(text);
  if (edited.size() > kMaxNameLength) edited.resize(kMaxNameLength);
  // The result is not needed: the text is built again from the stored name below, so a refused
  // name gives way to the old one and an empty slideshow gets its suffix back.
  RenameCurrentSlideshow(edited);
  const Integer current = document_->GetCurrentSlideshowIndex();
  text = document_->GetSlideshowName(current);
  if (document_->IsSlideshowEmpty(current)) text += GetLangString(u"INF_BlankSlideshow");
  if (node) node->SetText(text);
}

void TOrganizeFrame::stSlideshowViewTitleChange(TObject*) {
  // A rename from the tree sets the slide's title as well; outside thumbnail mode a title change
  // is therefore not taken as a rename of its own.
  if (listMode_ != TOrganizeListMode::Thumbnails) return;
  if (TSlide* slide = stSlideshowView->SelectedSlide()) RenameCurrentSlideshow(Trim(slide->Title()));
}

void TOrganizeFrame::miRenameClick(TObject*) {
  if (listMode_ == TOrganizeListMode::Thumbnails) {
    if (TSlide* slide = stSlideshowView->SelectedSlide()) slide->BeginRename();
  } else if (TTreeNode* node = tvSlideshowView->Selected()) {
    if (node->Parent()) node->EditText();
  }
}

// ---- Delete -----------------------------------------------------------------------------------------------------
void TOrganizeFrame::DeleteSlideshowCommand() {
  // While a name is being edited, Delete belongs to the text and not to the slideshow.
  if (tvSlideshowView->IsEditing() || stSlideshowView->IsEditing()) return;
  // Nothing is asked about a slideshow that cannot go: the last one stays.
  if (document_->GetSlideshowCount() < 2) return;
  // An empty slideshow goes without a question, as no work is lost with it.
  if (!document_->IsCurrentSlideshowEmpty() &&
      ShowSkinMsgBox(GetLangString(u"INF_DeleteSelectSlideshow"), static_cast<int>(TMsgBoxKind::Question),
                     TMsgBoxAnswer::Destroys) != mrYes)
    return;
  DeleteCurrentSlideshow();
  // The lists are rebuilt from the document after the deletion, and the media strip is then loaded
  // for the slideshow that has become current.
  if (document_->GetCurrentSlideshow()) RebuildSlideshowLists();
  ReloadMedia();
}

// Deletes in the document first and in the two lists only once that worked, so they cannot lose an
// item the document still has. The current index is set last, when the new count is known.
void TOrganizeFrame::DeleteCurrentSlideshow() {
  // The thread that makes thumbnails works on the items, so it has to stop before they are
  // cleared. This happens even if the checks below refuse the deletion; DeleteSlideshowCommand
  // reloads the media in either case.
  pvMediaFilesShow->Items()->StopThumbThread();
  pvMediaFilesShow->Items()->ClearPhotos();
  // The last slideshow of a project is never deleted.
  Integer deleted = -1;
  if (listMode_ == TOrganizeListMode::List) {
    if (tvSlideshowView->CanFocus()) tvSlideshowView->SetFocus();
    TTreeNode* node = tvSlideshowView->Selected();
    TTreeNode* root = tvSlideshowView->Items()->GetFirstNode();
    // The root's count includes the entry for a new slideshow, so 2 means a single slideshow is
    // left.
    if (!node || !node->Parent() || node == NewSlideshowNode() || !root || root->Count() <= 2) return;
    deleted = node->Index();
    if (!document_->DeleteSlideshow(deleted)) return;
    stSlideshowView->DeleteSlide(deleted);
    node->Delete();
  } else {
    // Kept in a variable because the strip's selection changes once the slide is deleted, and the
    // index is needed again at the end.
    deleted = stSlideshowView->SelectedIndex();
    if (stSlideshowView->Count() <= 1 || deleted < 0) return;
    if (!document_->DeleteSlideshow(deleted)) return;
    TTreeNode* root = tvSlideshowView->Items()->GetFirstNode();
    if (root && deleted < root->Count()) root->Item(deleted)->Delete();
    stSlideshowView->DeleteSelectedSlide();
  }
  // The slideshow now at the deleted one's place, or the new last one.
  document_->SetCurrentSlideshowIndex(std::min(deleted, document_->GetSlideshowCount() - 1));
}

// ---- Move -------------------------------------------------------------------------------------------------------
void TOrganizeFrame::MoveCurrentSlideshow(bool up) {
  // The visible list says which slideshow moves. In list mode the document is moved directly by
  // index; in thumbnail mode the strip is moved and the document then follows its order.
  if (listMode_ == TOrganizeListMode::List) {
    TTreeNode* node = tvSlideshowView->Selected();
    if (!node || !node->Parent() || node == NewSlideshowNode()) return;
    TTreeNode* root = node->Parent();
    const Integer from = node->Index();
    Integer to = from;
    if (up) {
      if (from == 0) return;
      node->MoveTo(root->Item(from - 1), naInsert);
      to = from - 1;
    } else {
      TTreeNode* next = node->getNextSibling();
      // The entry for a new slideshow has to stay last, so the last slideshow cannot move past it.
      if (!next || next == NewSlideshowNode()) return;
      // naInsert puts a node in front of its target, so moving down by one means going in front of
      // the sibling after the next. With A, B, C, moving A targets C and gives B, A, C. For the
      // last but one slideshow that sibling is the entry.
      node->MoveTo(next->getNextSibling(), naInsert);
      to = from + 1;
    }
    document_->MoveSlideshow(from, to);
    stSlideshowView->MoveSlide(from, to);
    // Selected again because moving the node may disturb the tree's selection.
    tvSlideshowView->SetSelected(node);
    SlideshowSelected(true);
  } else {
    const Integer b = stSlideshowView->SelectedIndex();
    if (b < 0 || (up && b == 0) || (!up && b >= stSlideshowView->Count() - 1)) return;
    TTreeNode* root = tvSlideshowView->Items()->GetFirstNode();
    const Integer to = up ? b - 1 : b + 1;
    // The target is b + 2 when moving down because the node goes in front of it: from 0, in front
    // of item 2, it ends at 1. The range check above keeps b + 2 at most on the entry for a new
    // slideshow.
    if (root) root->Item(b)->MoveTo(root->Item(up ? b - 1 : b + 2), naInsert);
    stSlideshowView->MoveSlide(b, to);
    // In thumbnail mode this reads the strip, so it must come after MoveSlide.
    SyncSlideshowOrderToDocument();
  }
  UpdateSlideshowButtons();
}

// Carries a move made in the visible list over to the hidden one. Negative or equal indexes mean
// nothing moved.
void TOrganizeFrame::MirrorSlideshowMove(Integer from, Integer to) {
  if (from < 0 || to < 0 || from == to) return;
  if (listMode_ == TOrganizeListMode::List) {
    stSlideshowView->MoveSlide(from, from >= to ? to + 1 : to);
  } else if (TTreeNode* root = tvSlideshowView->Items()->GetFirstNode()) {
    // The entry is the root's last child, so to + 1 < Count keeps the target a slideshow. From 0
    // to 2 the node goes in front of item 3 and ends at 2; from 3 to 1 it goes in front of item 1
    // and ends at 1.
    if (from < root->Count() && to + 1 < root->Count()) root->Item(from)->MoveTo(root->Item(from < to ? to + 1 : to), naInsert);
  }
}

// Brings the document into the order of the visible list, which must already have its new order.
void TOrganizeFrame::SyncSlideshowOrderToDocument() {
  if (document_->GetSlideshowCount() == 0) return;
  // Held by reference rather than by index, as the moves below change indexes; its new index is
  // looked up at the end.
  const TComPtr<ITimeline> current = document_->GetCurrentSlideshow();
  std::vector<ITimeline*> order;
  if (listMode_ == TOrganizeListMode::List) {
    // The walk ends at the entry for a new slideshow, which has no slideshow to put in order.
    if (TTreeNode* root = tvSlideshowView->Items()->GetFirstNode())
      for (int i = 0; i < root->Count() && root->Item(i) != NewSlideshowNode(); ++i)
        order.push_back(static_cast<ITimeline*>(root->Item(i)->Data()));
  } else {
    for (Integer i = 0; i < stSlideshowView->Count(); ++i) order.push_back(stSlideshowView->Slide(i)->Slideshow.Get());
  }
  for (Integer i = 0; i < static_cast<Integer>(order.size()); ++i) {
    // After step i the places 0 .. i are right. For A, B, C and the wanted order C, A, B the first
    // step moves C from 2 to 0 and the other two already fit. A pointer the document does not know
    // is passed over.
    const Integer found = document_->IndexOfSlideshow(order[static_cast<size_t>(i)]);
    if (found >= 0 && found != i) document_->MoveSlideshow(found, i);
  }
  if (current) document_->SetCurrentSlideshowIndex(document_->IndexOfSlideshow(current.Get()));
}

// A slideshow node may be dropped on a later sibling or on the entry (the
// end); never on the first slideshow, the root, itself or its parent.
void TOrganizeFrame::tvSlideshowViewDragOver(TObject*, TObject*, int x, int y, TDragState, bool& accept) {
  TTreeNode* selected = tvSlideshowView->Selected();
  TTreeNode* target = tvSlideshowView->GetNodeAt(x, y);
  // A target without a parent is the root, which is refused; an index above 0 rules out the first
  // slideshow.
  accept = selected && target && selected->Parent() && selected != NewSlideshowNode() && target != selected &&
           target != selected->Parent() && !target->HasAsParent(selected) && target->Parent() && target->Index() > 0;
}

void TOrganizeFrame::tvSlideshowViewDragDrop(TObject* sender, TObject* source, int x, int y) {
  bool accept = false;
  // Tested again for the drop point itself, so a drop follows the same rules as the drag shown
  // before it.
  tvSlideshowViewDragOver(sender, source, x, y, dsDragMove, accept);
  if (!accept) return;
  // Off while tree, strip and document disagree. No return may come between here and the line that
  // turns it on again.
  actionsEnabled_ = false;
  TTreeNode* selected = tvSlideshowView->Selected();
  TTreeNode* target = tvSlideshowView->GetNodeAt(x, y);
  // Both indexes are read before anything moves, since MoveTo changes them.
  const Integer from = selected->Index();
  const Integer targetIndex = target->Index();
  // The tree node goes in front of the target, and taking it out first shifts later places down by
  // one: from 0 onto 3 it ends at 2, from 3 onto 1 it ends at 1. The strip is given that final
  // index.
  stSlideshowView->MoveSlide(from, from < targetIndex ? targetIndex - 1 : targetIndex);
  selected->MoveTo(target, naInsert);
  SyncSlideshowOrderToDocument();
  // Read after the move, so this is the slideshow's new index.
  document_->SetCurrentSlideshowIndex(selected->Index());
  tvSlideshowView->SetSelected(selected);
  actionsEnabled_ = true;
}

void TOrganizeFrame::stSlideshowViewExchange(TObject*, Integer index1, Integer index2) {
  // The strip has made its own move already. The tree follows first, then the document takes over
  // the order.
  MirrorSlideshowMove(index1, index2);
  SyncSlideshowOrderToDocument();
}

// ---- Properties -------------------------------------------------------------------------------------------------
void TOrganizeFrame::ShowProperties() {
  if (!HasSlideshowPropertyDialog()) return;
  // In list mode the properties need a selected node to refer to.
  if (listMode_ == TOrganizeListMode::List && !tvSlideshowView->Selected()) return;
  const Integer aspect = GetProjectWizardAspect();
  auto refresh = [this] {
    // Remembered before the reload, which may reset the selected medium.
    const Integer remembered = currentMedia_;
    RebuildSlideshowLists();
    ReloadMedia();
    // The dialog may have changed the number of media, so the old index is used only if it still
    // exists.
    if (remembered >= 0 && remembered < pvMediaFilesShow->Items()->Count()) {
      pvMediaFilesShow->ClearSelection();
      pvMediaFilesShow->SetItemIndex(remembered);
    }
  };
  // The dialog can call refresh to show changes while it is open; the call after it covers what
  // was changed up to its closing.
  ShowSlideshowProperty(this, aspect, document_->GetCurrentSlideshow().Get(), *document_, refresh);
  refresh();
}

// ---- Menu and keys ----------------------------------------------------------------------------------------------
void TOrganizeFrame::UpdateSlideshowMenu() {
  // Everything starts disabled, so a single slideshow, no selected node, the root and the entry
  // all leave the three commands off.
  bool del = false, up = false, down = false;
  if (listMode_ == TOrganizeListMode::Thumbnails) {
    const Integer index = stSlideshowView->SelectedIndex();
    if (stSlideshowView->Count() > 1) {
      del = true;
      up = index > 0;
      down = index < stSlideshowView->Count() - 1;
    }
  } else {
    TTreeNode* node = tvSlideshowView->Selected();
    if (document_->GetSlideshowCount() > 1 && node && node->Parent() && node != NewSlideshowNode()) {
      del = true;
      up = node->Index() > 0;
      TTreeNode* next = node->getNextSibling();
      // The entry for a new slideshow also counts as a sibling, so the last slideshow has to be
      // told apart by this test.
      down = next && next != NewSlideshowNode();
    }
  }
  miDelete->SetEnabled(del);
  miMoveUp->SetEnabled(up);
  miMoveDown->SetEnabled(down);
  // The dialogs wait for their units.
  miImport->SetVisible(HasImportSlideshowsDialog());
  miAddImport->SetVisible(HasImportSlideshowsDialog());
  miProperty->SetVisible(HasSlideshowPropertyDialog());
}

void TOrganizeFrame::tvSlideshowViewMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (button != mbRight) return;
  TTreeNode* node = tvSlideshowView->GetNodeAt(x, y);
  // Selected before the menu opens, because its commands work on the selected node and not on the
  // one under the mouse.
  if (node) tvSlideshowView->SetSelected(node);
  if (!node || !node->Parent() || node == NewSlideshowNode()) return;
  UpdateSlideshowMenu();
  // Popup needs screen coordinates, while x and y are relative to the control.
  POINT at{};
  GetCursorPos(&at);
  pmEdit->Popup(at.x, at.y);
}

void TOrganizeFrame::stSlideshowViewMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button != mbRight) return;
  // The menu is set for the slide that is selected; the mouse position is not used to choose
  // another.
  UpdateSlideshowMenu();
  POINT at{};
  GetCursorPos(&at);
  pmEdit->Popup(at.x, at.y);
}

void TOrganizeFrame::tvSlideshowViewKeyDown(TObject*, Word& key, TShiftState) {
  // This count covers the whole tree: the root, the entry for a new slideshow and the slideshows.
  // 3 therefore means one slideshow, and only from 4 on may one be deleted.
  if (key == VK_DELETE && !tvSlideshowView->IsEditing() && tvSlideshowView->Items()->Count() > 3) {
    DeleteSlideshowCommand();
  } else if (key == VK_F2) {
    TTreeNode* node = tvSlideshowView->Selected();
    if (node && node->Parent() && node != NewSlideshowNode()) node->EditText();
    // Returns early because the focus call below would take the focus from the editor that just
    // opened.
    return;
  }
  FocusSlideshowList();
}

void TOrganizeFrame::stSlideshowViewKeyDown(TObject*, Word& key, TShiftState) {
  // Without a selection this is -1, and neither arrow key then selects a slide.
  const Integer index = stSlideshowView->SelectedIndex();
  if (key == VK_DELETE && stSlideshowView->Count() > 1) DeleteSlideshowCommand();
  else if (key == VK_UP && index > 0) stSlideshowView->SelectSlide(index - 1);
  else if (key == VK_DOWN && index >= 0 && index < stSlideshowView->Count() - 1) stSlideshowView->SelectSlide(index + 1);
  FocusSlideshowList();
}

// ---- Handlers ---------------------------------------------------------------------------------------------------
void TOrganizeFrame::btnAddSlideshowClick(TObject*) {
  // Set each time before the menu opens, so it follows whether the import dialog is there now.
  miImport->SetVisible(HasImportSlideshowsDialog());
  PopupMenuBelow(btnAddSlideshow, pmFile);
}
void TOrganizeFrame::miNewClick(TObject*) {
  NewSlideshow();
  // NewSlideshow changes only the document and the slideshow lists; the media strip still shows
  // the previous slideshow until this reload.
  ReloadMedia();
  UpdateSlideshowButtons();
}
void TOrganizeFrame::miImportClick(TObject*) { ImportSlideshows(); }
void TOrganizeFrame::miDeleteClick(TObject*) { DeleteSlideshowCommand(); }
void TOrganizeFrame::btndelSlideshowClick(TObject*) { DeleteSlideshowCommand(); }
void TOrganizeFrame::miMoveUpClick(TObject*) { MoveCurrentSlideshow(true); }
void TOrganizeFrame::miMoveDownClick(TObject*) { MoveCurrentSlideshow(false); }
void TOrganizeFrame::miPropertyClick(TObject*) { ShowProperties(); }
void TOrganizeFrame::btnEditSlideshowClick(TObject*) { ShowProperties(); }
void TOrganizeFrame::tvSlideshowViewDblClick(TObject*) { ShowProperties(); }
// Also covers openings of the menu that do not come from the mouse handlers.
void TOrganizeFrame::pmEditPopup(TObject*) { UpdateSlideshowMenu(); }
void TOrganizeFrame::stSlideshowViewSlideDblClick(TObject*) {
  // A double click with no slide selected has nothing to show properties for.
  if (stSlideshowView->SelectedIndex() >= 0) ShowProperties();
}

void TOrganizeFrame::SetUpSlideshowCommands() {
  // Works for buttons and menu items alike, since both have an OnClick that takes the sender.
  // Events with other parameters are connected one by one below. The lambdas keep this frame's
  // pointer, so the controls must not raise events after the frame is gone.
  auto bind = [this](auto* control, void (TOrganizeFrame::*handler)(TObject*)) {
    control->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
  };
  bind(btnAddSlideshow, &TOrganizeFrame::btnAddSlideshowClick);
  bind(btndelSlideshow, &TOrganizeFrame::btndelSlideshowClick);
  bind(btnEditSlideshow, &TOrganizeFrame::btnEditSlideshowClick);
  bind(miNew, &TOrganizeFrame::miNewClick);
  bind(miAddNew, &TOrganizeFrame::miNewClick);
  bind(miImport, &TOrganizeFrame::miImportClick);
  bind(miAddImport, &TOrganizeFrame::miImportClick);
  bind(miRename, &TOrganizeFrame::miRenameClick);
  bind(miDelete, &TOrganizeFrame::miDeleteClick);
  bind(miMoveUp, &TOrganizeFrame::miMoveUpClick);
  bind(miMoveDown, &TOrganizeFrame::miMoveDownClick);
  bind(miProperty, &TOrganizeFrame::miPropertyClick);
  pmEdit->OnPopup = [this](TObject* sender) { pmEditPopup(sender); };
  tvSlideshowView->OnDblClick = [this](TObject* sender) { tvSlideshowViewDblClick(sender); };
  tvSlideshowView->OnDragOver = [this](TObject* sender, TObject* source, int x, int y, TDragState state,
                                       bool& accept) { tvSlideshowViewDragOver(sender, source, x, y, state, accept); };
  tvSlideshowView->OnDragDrop = [this](TObject* sender, TObject* source, int x, int y) {
    tvSlideshowViewDragDrop(sender, source, x, y);
  };
  tvSlideshowView->OnEditing = [this](TObject* sender, TTreeNode* node, bool& allow) {
    tvSlideshowViewEditing(sender, node, allow);
  };
  tvSlideshowView->OnEdited = [this](TObject* sender, TTreeNode* node, UnicodeString& text) {
    tvSlideshowViewEdited(sender, node, text);
  };
  tvSlideshowView->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    tvSlideshowViewKeyDown(sender, key, shift);
  };
  tvSlideshowView->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    tvSlideshowViewMouseDown(sender, button, shift, x, y);
  };
  stSlideshowView->OnExchange = [this](TObject* sender, Integer a, Integer b) { stSlideshowViewExchange(sender, a, b); };
  stSlideshowView->OnTitleChange = [this](TObject* sender) { stSlideshowViewTitleChange(sender); };
  stSlideshowView->OnSlideDblClick = [this](TObject* sender) { stSlideshowViewSlideDblClick(sender); };
  stSlideshowView->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    stSlideshowViewKeyDown(sender, key, shift);
  };
  stSlideshowView->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    stSlideshowViewMouseDown(sender, button, shift, x, y);
  };
  // First state of the commands that depend on a dialog; UpdateSlideshowMenu sets the menu items
  // again later, but not the button.
  miImport->SetVisible(HasImportSlideshowsDialog());
  miAddImport->SetVisible(HasImportSlideshowsDialog());
  miProperty->SetVisible(HasSlideshowPropertyDialog());
  btnEditSlideshow->SetVisible(HasSlideshowPropertyDialog());
}
