// The control library's tree view: nodes kept by the control and mirrored
// into the "SysTreeView32" window, and the window's notifications turned
// into the control's events.
#include "platform/vcl/ComCtrlsTreeView.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"

namespace {
// Put in place of an image number in AddItems. The window then asks for the image with
// TVN_GETDISPINFO, and CNNotify answers from the node.
constexpr int kImageCallback = -1;

// Calls f on the node and every node below it, children first.
void ForEachBottomUp(TTreeNode* node, const std::function<void(TTreeNode*)>& f) {
  // Runs backwards over the children and handles the node itself last, so f sees a node only after
  // everything below it.
  for (int i = node->Count() - 1; i >= 0; --i) ForEachBottomUp(node->Item(i), f);
  f(node);
}
}  // namespace


LUMIVO_IMPLEMENT_CLASS(TTreeNode)
LUMIVO_IMPLEMENT_CLASS(TTreeNodes)
LUMIVO_PUBLISHED(TCustomTreeView) {
  // Several of these are stored in the opposite sense of the window's style bits; TreeStyle does
  // the turning.
  p.Bool(u"ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(true)
   .Bool(u"ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(true)
   .Bool(u"ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(true)
   .Bool(u"ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(false)
   .Bool(u"HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(true)
   .Bool(u"RowSelect", &TCustomTreeView::RowSelect, &TCustomTreeView::SetRowSelect).Default(false)
   .Bool(u"ToolTips", &TCustomTreeView::ToolTips, &TCustomTreeView::SetToolTips).Default(true)
   .Bool(u"AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand).Default(false)
   .Int(u"Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent).Default(19)
   .Enum(u"BorderStyle", BorderStyleTypeInfo, &TCustomTreeView::BorderStyle, &TCustomTreeView::SetBorderStyle)
       .Default(bsSingle)
   .Enum(u"SortType", SortTypeTypeInfo, &TCustomTreeView::SortType, &TCustomTreeView::SetSortType).Default(stNone)
   .Object(u"Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages)
   .Object(u"StateImages", &TCustomTreeView::StateImages, &TCustomTreeView::SetStateImages)
   .Event(u"OnChanging", &TCustomTreeView::OnChanging)
   .Event(u"OnChange", &TCustomTreeView::OnChange)
   .Event(u"OnExpanding", &TCustomTreeView::OnExpanding)
   .Event(u"OnExpanded", &TCustomTreeView::OnExpanded)
   .Event(u"OnCollapsing", &TCustomTreeView::OnCollapsing)
   .Event(u"OnCollapsed", &TCustomTreeView::OnCollapsed)
   .Event(u"OnEditing", &TCustomTreeView::OnEditing)
   .Event(u"OnEdited", &TCustomTreeView::OnEdited)
   .Event(u"OnDeletion", &TCustomTreeView::OnDeletion)
   .Event(u"OnAddition", &TCustomTreeView::OnAddition)
   .Event(u"OnGetImageIndex", &TCustomTreeView::OnGetImageIndex)
   .Event(u"OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex)
   .Event(u"OnCustomDraw", &TCustomTreeView::OnCustomDraw)
   .Event(u"OnCustomDrawItem", &TCustomTreeView::OnCustomDrawItem);
}
LUMIVO_IMPLEMENT_CLASS(TTreeView)

LUMIVO_MESSAGE_MAP(TCustomTreeView) {
  // The CN_ message is the window's notification to its parent, sent back to the control. The
  // mouse messages share one handler, as each needs the same order of window first, control
  // second.
  m.On(CN_NOTIFY, &TCustomTreeView::CNNotify)
   .On(CM_FONTCHANGED, &TCustomTreeView::CMFontChanged)
   .On(CM_COLORCHANGED, &TCustomTreeView::CMColorChanged)
   .On(WM_LBUTTONDOWN, &TCustomTreeView::WMMouseButton)
   .On(WM_LBUTTONDBLCLK, &TCustomTreeView::WMMouseButton)
   .On(WM_LBUTTONUP, &TCustomTreeView::WMMouseButton)
   .On(WM_MOUSEMOVE, &TCustomTreeView::WMMouseButton)
   .On(WM_RBUTTONDOWN, &TCustomTreeView::WMMouseButton)
   .On(WM_MOUSEWHEEL, &TCustomTreeView::WMMouseWheel)
   .On(WM_GETDLGCODE, &TCustomTreeView::WMGetDlgCode);
}

// ---- TTreeNode ----------------------------------------------------------------------------------------
TTreeNode::TTreeNode(TTreeNodes* owner) : owner_(owner) {}

TTreeNode::~TTreeNode() {
  // Frees the whole branch, since each child does the same for its own children. It neither calls
  // OnDeletion nor takes the node out of its parent's list: Delete and CNNotify do that
  // beforehand.
  for (TTreeNode* c : children_) delete c;
}

TCustomTreeView* TTreeNode::TreeView() const { return owner_ ? owner_->Owner() : nullptr; }

namespace {
// Decides for most methods of the node where the truth lies. With a window and an item, the window
// is asked or told; with null, the node's own fields are used. An existing window isn't enough, as
// the node may not have its item yet.
HWND WindowOf(const TTreeNode* node) {
  TCustomTreeView* tv = node->TreeView();
  return tv && tv->HandleAllocated() && node->ItemId() ? tv->WindowHandle() : nullptr;
}
}  // namespace

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {index}));
  return children_[static_cast<size_t>(index)];
}

int TTreeNode::Index() const {
  // Root nodes have no parent and are kept in the list of the owner, so both kinds are searched
  // the same way. The search is linear.
  const auto& siblings = parent_ ? parent_->children_ : owner_->roots_;
  auto it = std::find(siblings.begin(), siblings.end(), this);
  return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

// Counts in the order of GetNext, that is each node before its children. With roots A and B, and A
// having one child, the child has 1 and B has 2. The cost grows with the size of the tree.
int TTreeNode::AbsoluteIndex() const {
  int index = 0;
  for (TTreeNode* n = owner_->GetFirstNode(); n; n = n->GetNext(), ++index)
    if (n == this) return index;
  return -1;
}

int TTreeNode::Level() const {
  int level = 0;
  // A root has level 0, its children have level 1.
  for (TTreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

TTreeNode* TTreeNode::getNextSibling() const {
  const auto& siblings = parent_ ? parent_->children_ : owner_->roots_;
  int i = Index();
  return i >= 0 && i + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<size_t>(i + 1)] : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  const auto& siblings = parent_ ? parent_->children_ : owner_->roots_;
  int i = Index();
  return i > 0 ? siblings[static_cast<size_t>(i - 1)] : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  // Depth first: the first child if there is one, else the next sibling of the node or of its
  // nearest ancestor that has one. After the last node of the tree the climb ends with null, which
  // ends the loops built on this.
  if (!children_.empty()) return children_.front();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

// Looks at the ancestors only: true means that no parent is collapsed, not that the node is
// scrolled into view.
bool TTreeNode::IsVisible() const {
  for (TTreeNode* p = parent_; p; p = p->parent_)
    if (!p->Expanded()) return false;
  return true;
}

TTreeNode* TTreeNode::GetNextVisible() const {
  // Same walk as GetNext, but the children of a collapsed node are passed over. It expects to
  // start from a node that is itself visible.
  if (Expanded() && !children_.empty()) return children_.front();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
  TTreeNode* prev = getPrevSibling();
  // A first child is preceded by its parent; for the first root that is null.
  if (!prev) return parent_;
  while (prev->Expanded() && !prev->children_.empty()) prev = prev->children_.back();
  return prev;
}

void TTreeNode::SetText(const UnicodeString& value) {
  text_ = value;
  // text_ is kept in any case: AddItems writes it into the item when a window is made later.
  if (HWND h = WindowOf(this)) {
    TVITEM item;
    item.mask = TVIF_TEXT;
    item.hItem = itemId_;
    item.pszText = text_.data();
    SendMessage(h, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
}

void TTreeNode::SetImageIndex(int value) {
  imageIndex_ = value;
  // The item holds no image number, only the request to ask (see AddItems). A repaint is therefore
  // enough for the new one to be fetched.
  if (HWND h = WindowOf(this)) InvalidateRect(h, nullptr, true);
}

void TTreeNode::SetSelectedIndex(int value) {
  selectedIndex_ = value;
  if (HWND h = WindowOf(this)) InvalidateRect(h, nullptr, true);
}

UINT TTreeNode::StateBits() const {
  HWND h = WindowOf(this);
  // Zero when there is no item, so callers that test a bit read it as not set.
  return h ? static_cast<UINT>(SendMessage(h, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(itemId_), 0xFFFF)) : 0;
}

void TTreeNode::SetStateBit(UINT bit, bool value) {
  HWND h = WindowOf(this);
  if (!h) return;
  TVITEM item;
  item.mask = TVIF_STATE;
  item.hItem = itemId_;
  // The mask limits the change to this bit; the item's other states stay.
  item.stateMask = bit;
  item.state = value ? bit : 0;
  SendMessage(h, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}

int TTreeNode::StateIndex() const {
  if (!WindowOf(this)) return stateIndex_;
  UINT index = TVStateImageIndex(StateBits());
  // In the window, image index 0 means no state image, and here it is given as -1.
  return index == 0 ? -1 : static_cast<int>(index);
}

void TTreeNode::SetStateIndex(int value) {
  // The state image has four bits in the item's state, so 15 is the highest index. A value of 20
  // is stored as 15, and any negative value as -1, which is written to the window as 0.
  stateIndex_ = value < 0 ? -1 : std::min(value, 15);
  HWND h = WindowOf(this);
  if (!h) return;
  TVITEM item;
  item.mask = TVIF_STATE;
  item.hItem = itemId_;
  item.stateMask = TVIS_STATEIMAGEMASK;
  item.state = TVStateImageMask(stateIndex_ < 0 ? 0 : static_cast<UINT>(stateIndex_));
  SendMessage(h, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::SetOverlayIndex(int value) {
  overlayIndex_ = value;
  if (HWND h = WindowOf(this)) InvalidateRect(h, nullptr, true);
}

void TTreeNode::SetHasChildren(bool value) {
  hasChildren_ = value;
  if (HWND h = WindowOf(this)) {
    TVITEM item;
    item.mask = TVIF_CHILDREN;
    item.hItem = itemId_;
    item.cChildren = value ? 1 : 0;
    SendMessage(h, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
}

// The window is asked first, because the user expands and collapses there without the field being
// told. ReadBack brings the field up to date before items go.
bool TTreeNode::Expanded() const { return WindowOf(this) ? (StateBits() & TVIS_EXPANDED) != 0 : expanded_; }

void TTreeNode::SetExpanded(bool value) {
  if (value)
    Expand(false);
  else
    Collapse(false);
}

void TTreeNode::Expand(bool recurse) {
  // With a window the event handlers run inside this message, by way of CNNotify, and may refuse.
  // Without one only the field is set, for nodes that have children, and no event comes.
  if (HWND h = WindowOf(this))
    SendMessage(h, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(itemId_));
  else if (HasChildren())
    expanded_ = true;
  if (recurse)
    for (TTreeNode* c : std::vector<TTreeNode*>(children_)) c->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  if (HWND h = WindowOf(this))
    SendMessage(h, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(itemId_));
  else
    expanded_ = false;
  if (recurse)
    for (TTreeNode* c : std::vector<TTreeNode*>(children_)) c->Collapse(true);
}

bool TTreeNode::Selected() const {
  TCustomTreeView* tv = TreeView();
  return tv && tv->Selected() == this;
}

void TTreeNode::SetSelected(bool value) {
  TCustomTreeView* tv = TreeView();
  if (!tv) return;
  if (value)
    tv->SetSelected(const_cast<TTreeNode*>(this));
  else if (Selected())
    tv->SetSelected(nullptr);
}

// The tree has one caret item, which stands for both the selection and the focus.
bool TTreeNode::Focused() const { return Selected(); }
bool TTreeNode::DropTarget() const { return WindowOf(this) && (StateBits() & TVIS_DROPHILITED) != 0; }

void TTreeNode::SetDropTarget(bool value) {
  if (TCustomTreeView* tv = TreeView()) {
    if (value)
      tv->SetDropTarget(this);
    else if (tv->DropTarget() == this)
      tv->SetDropTarget(nullptr);
  }
}

void TTreeNode::SetCut(bool value) {
  // The field is needed besides the window's bit: it is what AddItems gives to a re-made item.
  // ReadBack doesn't read cut or bold, as they are set only through these setters.
  cut_ = value;
  SetStateBit(TVIS_CUT, value);
}

void TTreeNode::SetBold(bool value) {
  bold_ = value;
  SetStateBit(TVIS_BOLD, value);
}

// Frees the node, so the caller must not use the pointer afterwards. There are two ways: with an
// item the window drives the deletion and CNNotify frees node by node; without one the steps below
// do the same work.
void TTreeNode::Delete() {
  TCustomTreeView* tv = TreeView();
  if (HWND h = WindowOf(this)) {
    // The window's deletion notices free this node and those below it.
    SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(itemId_));
    // The node no longer exists at this point. Nothing of it may be touched after the message.
    return;
  }
  // OnDeletion is called for the whole branch, children first, while all of its nodes are still
  // intact.
  ForEachBottomUp(this, [tv](TTreeNode* n) {
    n->deleting_ = true;
    if (tv) tv->Delete(n);
  });
  // Only the top node leaves a list. Those below stay in their parents' lists, and the destructor
  // frees them from there.
  auto& siblings = owner_->SiblingsOf(parent_);
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // The saved selection may be this node or one anywhere below it. This has to be settled before
  // the delete, as HasAsParent walks up through the nodes about to be freed.
  if (tv && tv->savedSelected_ && (tv->savedSelected_ == this || tv->savedSelected_->HasAsParent(this)))
    tv->savedSelected_ = nullptr;
  if (tv && tv->savedTop_ && (tv->savedTop_ == this || tv->savedTop_->HasAsParent(this))) tv->savedTop_ = nullptr;
  delete this;
}

void TTreeNode::DeleteChildren() {
  while (!children_.empty()) children_.back()->Delete();
}

bool TTreeNode::EditText() {
  HWND h = WindowOf(this);
  // True only if the window really opened an editor for the label.
  return h && SendMessage(h, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(itemId_)) != 0;
}

void TTreeNode::EndEdit(bool cancel) {
  if (HWND h = WindowOf(this)) SendMessage(h, TVM_ENDEDITLABELNOW, cancel ? 1 : 0, 0);
}

TRect TTreeNode::DisplayRect(bool textOnly) const {
  HWND h = WindowOf(this);
  if (!h) return TRect(0, 0, 0, 0);
  RECT r{};
  // The message takes the item in the rectangle's first bytes.
  std::memcpy(static_cast<void*>(&r), &itemId_, sizeof itemId_);
  // The message fails when the item isn't shown, for instance below a collapsed parent; the empty
  // rectangle stands for that.
  if (!SendMessage(h, TVM_GETITEMRECT, textOnly ? 1 : 0, reinterpret_cast<LPARAM>(&r))) return TRect(0, 0, 0, 0);
  return TRect(r.left, r.top, r.right, r.bottom);
}

void TTreeNode::MakeVisible() {
  if (HWND h = WindowOf(this)) SendMessage(h, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(itemId_));
  else
    for (TTreeNode* p = parent_; p; p = p->parent_) p->expanded_ = true;
}

// Tests real ancestors at any depth; a node doesn't count as its own parent.
bool TTreeNode::HasAsParent(TTreeNode* value) const {
  for (TTreeNode* p = parent_; p; p = p->parent_)
    if (p == value) return true;
  return false;
}

// Saves in the fields what the window alone knows: whether the node is expanded and its state
// image. It must run while the item still exists. The text needs no reading, as Edit passes every
// accepted label to SetText.
void TTreeNode::ReadBack() {
  if (!WindowOf(this)) return;
  UINT state = StateBits();
  expanded_ = (state & TVIS_EXPANDED) != 0;
  UINT index = TVStateImageIndex(state);
  stateIndex_ = index == 0 ? -1 : static_cast<int>(index);
}

void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode) {
  // A node can't go below itself or one of its own descendants, which would cut the branch off
  // from the tree as a ring. The call then does nothing.
  if (destination == this || (destination && destination->HasAsParent(this))) return;
  TCustomTreeView* tv = TreeView();
  // Asked before the item is deleted, since the window moves its caret when the selected item
  // goes.
  bool wasSelected = Selected();
  HWND h = WindowOf(this);
  if (h) {
    // Must come before the deletion: AddItems later rebuilds the items from these fields.
    ForEachBottomUp(this, [](TTreeNode* n) { n->ReadBack(); });
    // The items go without freeing the nodes; they come back at the new place.
    tv->recreating_ = true;
    SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(itemId_));
    tv->recreating_ = false;
    // The handles are no longer valid. Null makes WindowOf treat the nodes as having no item until
    // AddItems gives them new ones.
    ForEachBottomUp(this, [](TTreeNode* n) { n->itemId_ = nullptr; });
  }
  auto& from = owner_->SiblingsOf(parent_);
  // Taken out before the new place is worked out, so that "at" refers to the list without this
  // node.
  from.erase(std::remove(from.begin(), from.end(), this), from.end());
  TTreeNode* newParent = nullptr;
  size_t at = 0;
  switch (mode) {
    case naAdd:
    case naAddFirst:
      newParent = destination ? destination->parent_ : nullptr;
      at = mode == naAdd ? owner_->SiblingsOf(newParent).size() : 0;
      break;
    case naAddChild:
    case naAddChildFirst:
      newParent = destination;
      at = mode == naAddChild ? owner_->SiblingsOf(newParent).size() : 0;
      break;
    case naInsert:
      newParent = destination ? destination->parent_ : nullptr;
      // The node goes in front of the destination. With roots A, B, C, moving A to C leaves B, C;
      // C now has index 1, and inserting there gives B, A, C.
      at = destination ? static_cast<size_t>(destination->Index()) : owner_->SiblingsOf(newParent).size();
      break;
  }
  auto& to = owner_->SiblingsOf(newParent);
  to.insert(to.begin() + static_cast<std::ptrdiff_t>(at), this);
  parent_ = newParent;
  if (h) {
    // The window wants the item to insert after, not an index, so the node before the new place is
    // looked up in the list.
    TTreeNode* before = at > 0 ? to[at - 1] : nullptr;
    owner_->AddItems(this, before ? before->itemId_ : TVI_FIRST);
    if (wasSelected) tv->SetSelected(this);
  }
}

void TTreeNode::Assign(TPersistent* source) {
  auto* node = dynamic_cast<TTreeNode*>(source);
  if (!node) {
    TPersistent::Assign(source);
    return;
  }
  SetText(node->text_);
  // Only the pointer is copied, so both nodes then refer to the same data.
  data_ = node->data_;
  SetImageIndex(node->imageIndex_);
  SetSelectedIndex(node->selectedIndex_);
  // Read through StateIndex(), so that the source's window is asked if it has one. Whether the
  // source is expanded, cut or bold isn't copied, nor are its children.
  SetStateIndex(node->StateIndex());
  SetOverlayIndex(node->overlayIndex_);
  SetHasChildren(node->hasChildren_);
}

// ---- TTreeNodes ----------------------------------------------------------------------------------------------
TTreeNodes::TTreeNodes(TCustomTreeView* owner) : owner_(owner) {}

TTreeNodes::~TTreeNodes() {
  // Deletes the roots and, through their destructors, everything below. OnDeletion isn't called on
  // this way.
  for (TTreeNode* n : roots_) delete n;
}

int TTreeNodes::Count() const {
  int count = 0;
  // Counts nodes at every level, by walking the tree each time.
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext()) ++count;
  return count;
}

TTreeNode* TTreeNodes::Item(int index) const {
  int i = 0;
  // Walks from the start on each call, so a loop over all indexes costs far more than following
  // GetNext. A negative index matches no node and ends in the exception, like one that is too
  // large.
  for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext(), ++i)
    if (i == index) return n;
  throw EListError(Format(u"List index out of bounds (%d)", {index}));
}

// Makes the items for a node and its whole branch. The parent's item must exist already, as its
// handle is read here; the recursion keeps to this by inserting the node before its children.
// CreateWnd, InternalAdd and MoveTo all use it.
void TTreeNodes::AddItems(TTreeNode* node, HTREEITEM after) {
  HWND h = owner_->WindowHandle();
  TVINSERTSTRUCT is;
  is.hParent = node->parent_ ? node->parent_->itemId_ : TVI_ROOT;
  is.hInsertAfter = after ? after : TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
  is.item.pszText = node->text_.data();
  is.item.iImage = kImageCallback;
  is.item.iSelectedImage = kImageCallback;
  // The item carries the pointer to its node. NodeFromItem and the notifications in CNNotify get
  // back from the window to the node through it.
  is.item.lParam = reinterpret_cast<LPARAM>(node);
  is.item.stateMask = TVIS_STATEIMAGEMASK | TVIS_EXPANDED | TVIS_CUT | TVIS_BOLD;
  is.item.state = TVStateImageMask(node->stateIndex_ < 0 ? 0 : static_cast<UINT>(node->stateIndex_)) |
                  (node->expanded_ ? TVIS_EXPANDED : 0) | (node->cut_ ? TVIS_CUT : 0) | (node->bold_ ? TVIS_BOLD : 0);
  // Sent only when the node claims children itself. Otherwise the count is left out of the mask
  // and the window goes by the items really inserted.
  if (node->hasChildren_) {
    is.item.mask |= TVIF_CHILDREN;
    is.item.cChildren = 1;
  }
  node->itemId_ = reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&is)));
  for (TTreeNode* c : node->children_) AddItems(c, TVI_LAST);
}

// All ways of adding a node end here. The mode says how "relative" is meant: as a sibling for
// naAdd, naAddFirst and naInsert, as the parent for the child modes. Null stands for the root
// level in each of them.
TTreeNode* TTreeNodes::InternalAdd(TTreeNode* relative, const UnicodeString& s, Pointer data, TNodeAttachMode mode) {
  TTreeNode* parent = nullptr;
  size_t at = 0;
  switch (mode) {
    case naAdd:
    case naAddFirst:
      parent = relative ? relative->parent_ : nullptr;
      at = mode == naAdd ? SiblingsOf(parent).size() : 0;
      break;
    case naAddChild:
    case naAddChildFirst:
      parent = relative;
      at = mode == naAddChild ? SiblingsOf(parent).size() : 0;
      break;
    case naInsert:
      parent = relative ? relative->parent_ : nullptr;
      // In front of the given sibling; without one the node goes to the end, as with naAdd.
      at = relative ? static_cast<size_t>(relative->Index()) : SiblingsOf(parent).size();
      break;
  }
  auto* node = new TTreeNode(this);
  node->text_ = s;
  node->data_ = data;
  node->parent_ = parent;
  auto& siblings = SiblingsOf(parent);
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), node);
  // A child gets an item only if its parent has one. Otherwise the node just waits in the list,
  // and CreateWnd makes its item.
  if (owner_ && owner_->HandleAllocated() && (!parent || parent->itemId_)) {
    TTreeNode* before = at > 0 ? siblings[at - 1] : nullptr;
    AddItems(node, before ? before->itemId_ : TVI_FIRST);
  }
  if (owner_) {
    // Called when the node is complete, in its list and in the window, so OnAddition can use it
    // like any other.
    owner_->Added(node);
    if (owner_->sortType_ == stText || owner_->sortType_ == stBoth) owner_->AlphaSort(false);
  }
  return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const UnicodeString& s) { return InternalAdd(sibling, s, nullptr, naAdd); }
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const UnicodeString& s, Pointer data) {
  return InternalAdd(sibling, s, data, naAdd);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const UnicodeString& s) {
  return InternalAdd(sibling, s, nullptr, naAddFirst);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const UnicodeString& s) {
  return InternalAdd(parent, s, nullptr, naAddChild);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const UnicodeString& s, Pointer data) {
  return InternalAdd(parent, s, data, naAddChild);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const UnicodeString& s) {
  return InternalAdd(parent, s, nullptr, naAddChildFirst);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const UnicodeString& s) {
  return InternalAdd(sibling, s, nullptr, naInsert);
}

void TTreeNodes::Clear() {
  BeginUpdate();
  while (!roots_.empty()) roots_.back()->Delete();
  EndUpdate();
}

void TTreeNodes::BeginUpdate() {
  // Calls may be nested: only the first switches the painting off, and only the matching last
  // EndUpdate switches it on.
  if (updateCount_++ == 0 && owner_ && owner_->HandleAllocated())
    SendMessage(owner_->WindowHandle(), WM_SETREDRAW, 0, 0);
}

void TTreeNodes::EndUpdate() {
  // An EndUpdate without a BeginUpdate does nothing, as the count isn't taken below zero.
  if (updateCount_ > 0 && --updateCount_ == 0 && owner_ && owner_->HandleAllocated())
    SendMessage(owner_->WindowHandle(), WM_SETREDRAW, 1, 0);
}

void TTreeNodes::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TTreeNodes*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  BeginUpdate();
  Clear();
  std::function<void(TTreeNode*, TTreeNode*)> copy = [&](TTreeNode* from, TTreeNode* parent) {
    // Appends each node to its copied parent before its children are visited, so every parent
    // exists in time and the order of siblings is kept. A null parent makes a root.
    TTreeNode* n = InternalAdd(parent, from->text_, from->data_, naAddChild);
    n->Assign(from);
    for (TTreeNode* c : from->children_) copy(c, n);
  };
  for (TTreeNode* r : other->roots_) copy(r, nullptr);
  EndUpdate();
}

// ---- TCustomTreeView ---------------------------------------------------------------------------------------------
TCustomTreeView::TCustomTreeView(TComponent* owner) : TWinControl(owner) {
  items_ = std::make_unique<TTreeNodes>(this);
  canvas_ = std::make_unique<TCanvas>();
  SetBounds(Left(), Top(), 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  // Set after ParentColor is switched off, so that the tree keeps the window colour and doesn't
  // follow its parent.
  SetColor(clWindow);
  SetControlStyle(ControlStyle() - TControlStyle{csCaptureMouse} + TControlStyle{csDisplayDragImage, csReflector});
}

TCustomTreeView::~TCustomTreeView() {
  // The window goes without its deletions freeing nodes: the list frees them.
  recreating_ = true;
  // The window goes while the nodes still exist, because DestroyWnd reads their state back. Only
  // then is the list freed.
  DestroyHandle();
  items_.reset();
}

DWORD TCustomTreeView::TreeStyle() const {
  DWORD style = 0;
  if (showButtons_) style |= TVS_HASBUTTONS;
  if (showLines_) style |= TVS_HASLINES;
  if (showRoot_) style |= TVS_LINESATROOT;
  // Here, at hideSelection_ and at toolTips_ the bit is the opposite of the property. With the
  // published defaults the result is buttons, lines, lines at the root and label editing, with no
  // other bit.
  if (!readOnly_) style |= TVS_EDITLABELS;
  if (!hideSelection_) style |= TVS_SHOWSELALWAYS;
  if (rowSelect_) style |= TVS_FULLROWSELECT;
  if (!toolTips_) style |= TVS_NOTOOLTIPS;
  if (autoExpand_) style |= TVS_SINGLEEXPAND;
  return style;
}

void TCustomTreeView::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  CreateSubClass(params, WC_TREEVIEW);
  params.Style |= TreeStyle() | WS_VSCROLL | WS_HSCROLL;
  if (borderStyle_ == bsSingle) {
    // One border only: the sunken edge for a 3D control, else a plain line.
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Rebuilds the window from the nodes and fields, the counterpart of DestroyWnd. Colours, image
// lists and indent are set first, then the items, and then the selection and the scroll position,
// which both need item handles.
void TCustomTreeView::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = WindowHandle();
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 0);
  SendMessage(h, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
  SendMessage(h, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font()->Color())));
  if (images_) SendMessage(h, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
  if (stateImages_) SendMessage(h, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(stateImages_));
  SendMessage(h, TVM_SETINDENT, static_cast<WPARAM>(indent_), 0);
  if (!items_->roots_.empty()) {
    // Painting is off while the items go in, so a large tree isn't drawn again for each of them.
    SendMessage(h, WM_SETREDRAW, 0, 0);
    for (TTreeNode* n : items_->roots_) items_->AddItems(n, TVI_LAST);
    SendMessage(h, WM_SETREDRAW, 1, 0);
  }
  TTreeNode* selected = savedSelected_;
  TTreeNode* top = savedTop_;
  // These fields count only while there is no window. Cleared here, they can't point to a node
  // that is deleted later, when the window answers instead.
  savedSelected_ = savedTop_ = nullptr;
  if (selected) SetSelected(selected);
  // After the selection, because selecting a node may scroll the tree to it.
  if (top) SetTopItem(top);
}

void TCustomTreeView::DestroyWnd() {
  if (HandleAllocated()) {
    // What the window keeps goes back into the nodes.
    for (TTreeNode* n = items_->GetFirstNode(); n; n = n->GetNext()) n->ReadBack();
    savedSelected_ = Selected();
    savedTop_ = TopItem();
  }
  // The former value is put back instead of false: the destructor sets the flag before it comes
  // here, and it must stay set until the end.
  bool was = recreating_;
  recreating_ = true;
  TWinControl::DestroyWnd();
  recreating_ = was;
  if (items_)
    for (TTreeNode* n = items_->GetFirstNode(); n; n = n->GetNext()) n->itemId_ = nullptr;
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation != opRemove) return;
  // A list that is being freed is dropped at once, in the field and in the window. The same list
  // may serve as both, so both are tested.
  if (component == images_) SetImages(nullptr);
  if (component == stateImages_) SetStateImages(nullptr);
}

TTreeNode* TCustomTreeView::NodeFromItem(HTREEITEM item) const {
  if (!item || !HandleAllocated()) return nullptr;
  TVITEM tv;
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  if (!SendMessage(WindowHandle(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv))) return nullptr;
  // The pointer that AddItems stored in the item. This is how a handle given by the window becomes
  // a node again.
  return reinterpret_cast<TTreeNode*>(tv.lParam);
}

TTreeNode* TCustomTreeView::Selected() const {
  // Without a window the selection is the node kept for CreateWnd. SetSelected stores it there
  // with no OnChanging or OnChange, which come only from the window's notifications.
  if (!HandleAllocated()) return savedSelected_;
  return NodeFromItem(reinterpret_cast<HTREEITEM>(SendMessage(WindowHandle(), TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* value) {
  if (!HandleAllocated()) {
    savedSelected_ = value;
    return;
  }
  SendMessage(WindowHandle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(value ? value->itemId_ : nullptr));
}

TTreeNode* TCustomTreeView::DropTarget() const {
  if (!HandleAllocated()) return nullptr;
  return NodeFromItem(reinterpret_cast<HTREEITEM>(SendMessage(WindowHandle(), TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)));
}

void TCustomTreeView::SetDropTarget(TTreeNode* value) {
  if (HandleAllocated())
    SendMessage(WindowHandle(), TVM_SELECTITEM, TVGN_DROPHILITE,
                reinterpret_cast<LPARAM>(value ? value->itemId_ : nullptr));
}

TTreeNode* TCustomTreeView::TopItem() const {
  if (!HandleAllocated()) return savedTop_;
  return NodeFromItem(reinterpret_cast<HTREEITEM>(SendMessage(WindowHandle(), TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

void TCustomTreeView::SetTopItem(TTreeNode* value) {
  if (!HandleAllocated()) {
    savedTop_ = value;
    return;
  }
  // Null is ignored while the window exists, as there is always some first line; without a window
  // it clears the saved node.
  if (value) SendMessage(WindowHandle(), TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(value->itemId_));
}

void TCustomTreeView::UpdateImageList(WPARAM which, TCustomImageList* list) {
  if (HandleAllocated()) SendMessage(WindowHandle(), TVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(list));
}

void TCustomTreeView::SetImages(TCustomImageList* value) {
  // As with the tabs, the list isn't owned: the notification tells when it is freed, and
  // Notification then calls this with null.
  if (images_) images_->RemoveFreeNotification(this);
  images_ = value;
  if (images_) images_->FreeNotification(this);
  UpdateImageList(TVSIL_NORMAL, value);
}

void TCustomTreeView::SetStateImages(TCustomImageList* value) {
  if (stateImages_) stateImages_->RemoveFreeNotification(this);
  stateImages_ = value;
  if (stateImages_) stateImages_->FreeNotification(this);
  UpdateImageList(TVSIL_STATE, value);
}

int TCustomTreeView::Indent() const {
  return HandleAllocated() ? static_cast<int>(SendMessage(WindowHandle(), TVM_GETINDENT, 0, 0)) : indent_;
}

void TCustomTreeView::SetIndent(int value) {
  indent_ = value;
  if (HandleAllocated()) SendMessage(WindowHandle(), TVM_SETINDENT, static_cast<WPARAM>(value), 0);
}

void TCustomTreeView::SetStyleFlag(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  if (!HandleAllocated()) return;
  // Must cover every bit that TreeStyle can set, since these are cleared before the new ones are
  // added. The flag is the member itself, so TreeStyle already works with the new value.
  const DWORD mask = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS |
                     TVS_FULLROWSELECT | TVS_NOTOOLTIPS | TVS_SINGLEEXPAND;
  DWORD style = static_cast<DWORD>(GetWindowLong(WindowHandle(), GWL_STYLE));
  SetWindowLong(WindowHandle(), GWL_STYLE, static_cast<LONG>((style & ~mask) | TreeStyle()));
}

void TCustomTreeView::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  // The border is decided in CreateParams, so the window is made again. DestroyWnd and CreateWnd
  // carry the expanded nodes, selection and scroll position across.
  RecreateWnd();
}

void TCustomTreeView::SetSortType(TSortType value) {
  if (sortType_ == value) return;
  sortType_ = value;
  // The nodes already there are sorted at every level. Going back to another type leaves them in
  // the order they have.
  if (value == stText || value == stBoth) AlphaSort(true);
}

TTreeNode* TCustomTreeView::GetNodeAt(int x, int y) {
  TVHITTESTINFO info;
  info.pt = POINT{x, y};
  auto item = reinterpret_cast<HTREEITEM>(SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  // The whole line of a node counts, including its indent, button and the space to its right.
  // Points above, below or past the last item give null.
  if (!(info.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT))) return nullptr;
  return NodeFromItem(item);
}

THitTests TCustomTreeView::GetHitTestInfoAt(int x, int y) {
  TVHITTESTINFO info;
  info.pt = POINT{x, y};
  SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  THitTests out;
  static const std::pair<UINT, THitTest> kMap[] = {
      {TVHT_ABOVE, htAbove}, {TVHT_BELOW, htBelow}, {TVHT_NOWHERE, htNowhere}, {TVHT_ONITEMBUTTON, htOnButton},
      {TVHT_ONITEMICON, htOnIcon}, {TVHT_ONITEMINDENT, htOnIndent}, {TVHT_ONITEMLABEL, htOnLabel},
      {TVHT_ONITEMRIGHT, htOnRight}, {TVHT_ONITEMSTATEICON, htOnStateIcon}, {TVHT_TOLEFT, htToLeft},
      {TVHT_TORIGHT, htToRight}};
  for (const auto& [flag, hit] : kMap)
    if (info.flags & flag) out.Include(hit);
  // TVHT_ONITEM joins the bits for icon, label and state icon, so this comes on top of the exact
  // place. A hit on the label gives htOnLabel and htOnItem, a hit on the button just htOnButton.
  if (info.flags & TVHT_ONITEM) out.Include(htOnItem);
  return out;
}

bool TCustomTreeView::IsEditing() {
  return HandleAllocated() && SendMessage(WindowHandle(), TVM_GETEDITCONTROL, 0, 0) != 0;
}

void TCustomTreeView::FullExpand() {
  // A copy of the roots, as the expand events may add or delete nodes while the loop runs.
  for (TTreeNode* n : std::vector<TTreeNode*>(items_->roots_)) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n : std::vector<TTreeNode*>(items_->roots_)) n->Collapse(true);
}

bool TCustomTreeView::AlphaSort(bool recurse) {
  auto byText = [](TTreeNode* a, TTreeNode* b) { return a->text_.compare(b->text_) < 0; };
  std::function<void(std::vector<TTreeNode*>&, TTreeNode*)> sort = [&](std::vector<TTreeNode*>& list,
                                                                      TTreeNode* parent) {
    // The node list and the window's items are sorted separately. The list's order matters too:
    // InternalAdd and MoveTo look up the item to insert after by its place there. Nodes with equal
    // texts keep their order in the list.
    std::stable_sort(list.begin(), list.end(), byText);
    if (HandleAllocated() && (!parent || parent->itemId_))
      SendMessage(WindowHandle(), TVM_SORTCHILDREN, 0,
                  reinterpret_cast<LPARAM>(parent ? parent->itemId_ : TVI_ROOT));
    // With recurse false only the root level is sorted.
    if (recurse)
      for (TTreeNode* n : list) sort(n->children_, n);
  };
  sort(items_->roots_, nullptr);
  return true;
}

// ---- Events ------------------------------------------------------------------------------------------------
bool TCustomTreeView::CanChange(TTreeNode* node) {
  bool allow = true;
  if (OnChanging) OnChanging(this, node, allow);
  return allow;
}
void TCustomTreeView::Change(TTreeNode* node) {
  if (OnChange) OnChange(this, node);
}
bool TCustomTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, node, allow);
  return allow;
}
void TCustomTreeView::Expand(TTreeNode* node) {
  if (OnExpanded) OnExpanded(this, node);
}
bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, node, allow);
  return allow;
}
void TCustomTreeView::Collapse(TTreeNode* node) {
  if (OnCollapsed) OnCollapsed(this, node);
}
bool TCustomTreeView::CanEdit(TTreeNode* node) {
  bool allow = true;
  if (OnEditing) OnEditing(this, node, allow);
  return allow;
}
void TCustomTreeView::Edit(const TVITEM& item) {
  TTreeNode* node = reinterpret_cast<TTreeNode*>(item.lParam);
  // No text means that the edit was cancelled: the node keeps its text and OnEdited isn't called.
  if (!node || !item.pszText) return;
  UnicodeString s(item.pszText);
  // The handler may change s, and what it leaves there is stored, in the node and in the window.
  if (OnEdited) OnEdited(this, node, s);
  node->SetText(s);
}
// Called from CNNotify and from TTreeNode::Delete, each time before the node is freed, so the
// handler can still read it and release what its data points to.
void TCustomTreeView::Delete(TTreeNode* node) {
  if (OnDeletion) OnDeletion(this, node);
}
void TCustomTreeView::Added(TTreeNode* node) {
  if (OnAddition) OnAddition(this, node);
}
// The handler answers by setting the image index on the node. CNNotify reads the field right after
// this call.
void TCustomTreeView::GetImageIndex(TTreeNode* node) {
  if (OnGetImageIndex) OnGetImageIndex(this, node);
}
void TCustomTreeView::GetSelectedIndex(TTreeNode* node) {
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, node);
}
bool TCustomTreeView::IsCustomDrawn(TCustomDrawStage stage) const {
  // Only the stage before painting is offered. With neither handler set the window draws
  // everything itself.
  return stage == cdPrePaint && (OnCustomDraw || OnCustomDrawItem);
}
bool TCustomTreeView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
  return defaultDraw;
}
bool TCustomTreeView::CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, node, state, defaultDraw);
  return defaultDraw;
}

// ---- Messages ----------------------------------------------------------------------------------------------
void TCustomTreeView::WndProc(TMessage& message) {
  if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && DragMode() == dmAutomatic &&
      !IsDragging()) {
    if (Application) Application->HintMouseMessage(this, message);
    Dispatch(message);
    return;
  }
  TWinControl::WndProc(message);
}

void TCustomTreeView::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  // Zero lets the window go on. The cases that ask a Can method set 1 to refuse.
  m.Result = 0;
  switch (hdr->code) {
    case TVN_BEGINDRAG:
      if (DragMode() == dmAutomatic && !IsDragging()) BeginDrag(true);
      return;
    case TVN_DELETEITEM: {
      // The items go but the nodes stay: the window is being re-made or destroyed, or MoveTo is at
      // work.
      if (recreating_) return;
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(nm->itemOld.lParam);
      if (!node) return;
      node->deleting_ = true;
      Delete(node);
      // The window deletes the children first: they are gone by now.
      node->itemId_ = nullptr;
      auto& siblings = items_->SiblingsOf(node->parent_);
      // The node leaves its list before it is freed. As this happens for each node from the bottom
      // up, children_ is empty when the destructor runs, and nothing is freed twice.
      siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
      delete node;
      return;
    }
    case TVN_SELCHANGING: {
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      m.Result = CanChange(reinterpret_cast<TTreeNode*>(nm->itemNew.lParam)) ? 0 : 1;
      return;
    }
    case TVN_SELCHANGED: {
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      Change(reinterpret_cast<TTreeNode*>(nm->itemNew.lParam));
      return;
    }
    case TVN_ITEMEXPANDING: {
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(nm->itemNew.lParam);
      // The mask leaves the basic action and drops added flags: TVE_COLLAPSE with
      // TVE_COLLAPSERESET still reads as a collapse.
      bool allow = (nm->action & TVE_TOGGLE) == TVE_EXPAND ? CanExpand(node) : CanCollapse(node);
      m.Result = allow ? 0 : 1;
      return;
    }
    case TVN_ITEMEXPANDED: {
      auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(nm->itemNew.lParam);
      if ((nm->action & TVE_TOGGLE) == TVE_EXPAND)
        Expand(node);
      else
        Collapse(node);
      return;
    }
    case TVN_BEGINLABELEDIT: {
      auto* info = reinterpret_cast<NMTVDISPINFO*>(hdr);
      m.Result = CanEdit(reinterpret_cast<TTreeNode*>(info->item.lParam)) ? 0 : 1;
      return;
    }
    case TVN_ENDLABELEDIT:
      // The text goes into the node (and the window) here, not by the answer.
      Edit(reinterpret_cast<NMTVDISPINFO*>(hdr)->item);
      return;
    case TVN_GETDISPINFO: {
      auto* info = reinterpret_cast<NMTVDISPINFO*>(hdr);
      auto* node = reinterpret_cast<TTreeNode*>(info->item.lParam);
      if (!node) return;
      // The window says in the mask which image it wants, and only the event for that one is
      // called.
      if (info->item.mask & TVIF_IMAGE) {
        GetImageIndex(node);
        info->item.iImage = node->imageIndex_;
      }
      if (info->item.mask & TVIF_SELECTEDIMAGE) {
        GetSelectedIndex(node);
        info->item.iSelectedImage = node->selectedIndex_;
      }
      return;
    }
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(hdr);
      const RECT& rc = cd->nmcd.rc;
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        if (!IsCustomDrawn(cdPrePaint)) return;
        canvas_->SetHandle(cd->nmcd.hdc);
        canvas_->Font()->Assign(Font());
        canvas_->Brush()->SetColor(Color());
        bool draw = CustomDraw(TRect(rc.left, rc.top, rc.right, rc.bottom), cdPrePaint);
        canvas_->SetHandle(nullptr);
        // Three answers: the handler drew it all, go on and report each item, or just go on. The
        // item stage below is reached only after CDRF_NOTIFYITEMDRAW, so only when
        // OnCustomDrawItem is set.
        m.Result = !draw ? CDRF_SKIPDEFAULT : OnCustomDrawItem ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        return;
      }
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        TTreeNode* node = reinterpret_cast<TTreeNode*>(cd->nmcd.lItemlParam);
        if (!node) return;
        TCustomDrawState state;
        if (cd->nmcd.uItemState & CDIS_SELECTED) state.Include(cdsSelected);
        if (cd->nmcd.uItemState & CDIS_FOCUS) state.Include(cdsFocused);
        canvas_->SetHandle(cd->nmcd.hdc);
        canvas_->Font()->Assign(Font());
        // The canvas starts with the colours the window is going to use for this item, so a
        // handler that changes nothing leaves a selected item looking selected.
        canvas_->Font()->SetColor(static_cast<TColor>(cd->clrText));
        canvas_->Brush()->SetColor(static_cast<TColor>(cd->clrTextBk));
        bool draw = CustomDrawItem(node, state, cdPrePaint);
        // The handler's colours go back to the window, which uses them when it draws the item
        // itself. They are read before the canvas lets go of the device context.
        cd->clrText = ColorToRGB(canvas_->Font()->Color());
        cd->clrTextBk = ColorToRGB(canvas_->Brush()->Color());
        canvas_->SetHandle(nullptr);
        m.Result = draw ? CDRF_DODEFAULT : CDRF_SKIPDEFAULT;
      }
      return;
    }
    default: return;
  }
}

void TCustomTreeView::CMFontChanged(TMessage& m) {
  InheritedMessage(m);
  if (HandleAllocated()) {
    SendMessage(WindowHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(GetFontHandle(*Font())), 1);
    // WM_SETFONT carries no colour, so the text colour is sent on its own.
    SendMessage(WindowHandle(), TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Font()->Color())));
  }
}

void TCustomTreeView::CMColorChanged(TMessage& m) {
  InheritedMessage(m);
  if (HandleAllocated()) SendMessage(WindowHandle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(Color())));
}

void TCustomTreeView::WMMouseButton(TMessage& m) {
  // The window handles the mouse first, so the selection is already the new one when the control's
  // mouse events come. Its result is kept, whatever the inherited handling writes.
  DefaultHandler(m);
  LRESULT result = m.Result;
  InheritedMessage(m);
  m.Result = result;
}

void TCustomTreeView::WMMouseWheel(TMessage& m) {
  // Wheel messages carry screen coordinates, unlike the other mouse messages here.
  TPoint pos = ScreenToClient(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)));
  // Handlers are asked first. If one takes the wheel, the window doesn't scroll as well.
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), pos)) {
    m.Result = 1;
    return;
  }
  DefaultHandler(m);
}

namespace {
const TClassRegistration registration{TTreeView::StaticClass()};
}  // namespace
