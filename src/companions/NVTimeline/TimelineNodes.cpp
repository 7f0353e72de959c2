// The objects of the timeline view (see TimelineNodes.h).
#include "companions/NVTimeline/TimelineNodes.h"

#include <algorithm>

#include "companions/NVTimeline/TimelineView.h"

namespace {

// Answered only by the view's own nodes: gives the node itself.
constexpr GUID IID_TNVNode = MakeGuid("{5C1D8E40-3A7B-4F2E-8D61-0B9A4E7C2F13}");

template <class T>
HRESULT Out(T* value, T* out) {
  if (!out) return E_POINTER;
  *out = *value;
  return S_OK;
}

// Row kinds run parallel to the track kinds 13 to 18, each 7 higher; Accepts relies on that
// distance.
bool IsRowKind(Integer k) { return k >= 20 && k <= 25; }

// The clip kind of the lane of a row kind.
Integer ClipKindOfRow(Integer row) {
  // Indexed by row kind less 20: row kind 23 reads entry 3 and gives 50. Other kinds give -1,
  // which matches no entry.
  static constexpr Integer kClip[] = {43, 47, 49, 50, 51, 52};
  return IsRowKind(row) ? kClip[row - 20] : -1;
}

// Counting starts at 1 because 0 marks a node as not selected. One counter serves all nodes, so
// the numbers also give the order of selection across lists.
std::uint64_t NextSelectionNumber() {
  static std::uint64_t counter = 0;
  return ++counter;
}

}  // namespace

TNVNode::TNVNode(Integer kind, TNVViewLinkPtr link) : kind_(kind), link_(std::move(link)) {}

TNVNode::~TNVNode() { Detach(); }

// Back pointers are plain pointers without a reference. Entries and sub-items may be held
// elsewhere and live on, so their links to this node are cut before it goes.
void TNVNode::Detach() {
  for (TComPtr<TNVNode>& entry : entries_) {
    entry->holder_ = nullptr;
    if (entry->parent_ == this) entry->parent_ = nullptr;
  }
  entries_.clear();
  enumeration_.clear();
  // A slot's parent_ is this style while its holder_ is the slot list. The list's own Detach
  // clears only what points at the list, so the parent links are cut here, while slots_ is still
  // set.
  if (slots_)
    for (const TComPtr<TNVNode>& slot : slots_->entries_) slot->parent_ = nullptr;
  for (TComPtr<TNVNode>* sub : {&transition_, &motion_, &slots_})
    if (*sub) {
      (*sub)->parent_ = nullptr;
      if (sub == &slots_) (*sub)->Detach();
      sub->Reset();
    }
}

// One object carries all the interfaces, and the node's kind decides which of them it admits to.
// On failure the out pointer stays null.
HRESULT TNVNode::QueryInterface(const GUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  void* found = nullptr;
  const bool item = kind_ != SlotListKind;
  if (iid == IID_TNVNode) {
    found = this;
  } else if (iid == IUnknown::InterfaceId) {
    // IUnknown can be reached through several bases. Using one fixed path gives the same pointer
    // each time, which COM needs for comparing identity.
    found = static_cast<IUnknown*>(static_cast<INVTrackItem*>(this));
  } else if (iid == INVControlItem::InterfaceId && item) {
    found = static_cast<INVControlItem*>(this);
  } else if (iid == INVTrackItem::InterfaceId && kind_ >= 13 && kind_ <= 19) {
    found = static_cast<INVTrackItem*>(this);
  } else if (iid == INVItemList::InterfaceId) {
    // A list answers itself; an entry of a list answers the list holding it.
    // The intro and the credit stand at the ends of main row 0 without
    // being its entries: they answer that row.
    if (IsList()) found = static_cast<INVItemList*>(this);
    else if (holder_) return holder_->QueryInterface(iid, obj);
    else if (TNVView* view = (kind_ == 54 || kind_ == 55) ? View() : nullptr)
      if (TNVNode* track = view->Track(13); track && !track->entries_.empty())
        return track->entries_.front()->QueryInterface(iid, obj);
  } else if (iid == INVItemBaseInfo::InterfaceId || iid == INVVideoItemInfo::InterfaceId ||
             iid == INVItemInfo::InterfaceId) {
    const bool video = IsMainLike();
    const bool clip = IsClip();
    // A photo slot shows its times (relative to its style) through the base
    // info; its style's SetSubItemTimes sets them.
    const bool slot = kind_ == 44;
    // The base info is inherited twice, through the video info and the item info, so the cast must
    // name a path. Main items, intro, credit and slots take the first, clips the second.
    if (iid == INVItemBaseInfo::InterfaceId && (video || clip || slot))
      found = video || slot ? static_cast<INVItemBaseInfo*>(static_cast<INVVideoItemInfo*>(this))
                    : static_cast<INVItemBaseInfo*>(static_cast<INVItemInfo*>(this));
    else if (iid == INVVideoItemInfo::InterfaceId && video)
      found = static_cast<INVVideoItemInfo*>(this);
    else if (iid == INVItemInfo::InterfaceId && clip)
      found = static_cast<INVItemInfo*>(this);
  }
  if (!found) return E_NOINTERFACE;
  // Reached only when this node answers; a request handed on to the holding list is counted by
  // that list.
  AddRef();
  *obj = found;
  return S_OK;
}

ULONG TNVNode::AddRef() noexcept { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

// The count is kept in a local because the object may be gone by the time it is returned.
ULONG TNVNode::Release() noexcept {
  const ULONG count = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) delete this;
  return count;
}

// Turns an interface pointer into the node behind it, or null when the object does not know the
// private id. The result is borrowed: it is good only while the caller keeps the item alive.
TNVNode* NodeOf(INVControlItem* item) {
  void* node = nullptr;
  if (!item || item->QueryInterface(IID_TNVNode, &node) != S_OK) return nullptr;
  static_cast<TNVNode*>(node)->Release();  // the caller holds the item
  return static_cast<TNVNode*>(node);
}

// Kind 19 counts as a list here, yet Accepts takes no entry for it, so Add and Insert refuse.
bool TNVNode::IsList() const { return (kind_ >= 13 && kind_ <= 19) || IsRowKind(kind_) || kind_ == SlotListKind; }
// Kind 48 is left out. These are the kinds in kClip apart from 43, which belongs to the main row.
bool TNVNode::IsClip() const { return kind_ == 47 || (kind_ >= 49 && kind_ <= 52); }
bool TNVNode::IsMainLike() const { return kind_ == 43 || kind_ == 54 || kind_ == 55; }

// When View() gives none, the change stays in the node and nobody is told.
void TNVNode::Changed() const {
  if (TNVView* view = View()) view->ModelChanged();
}

int TNVNode::IndexOfNode(const TNVNode* node) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Get() == node) return static_cast<int>(i);
  return -1;
}

// Selecting a node again keeps its old number and so its place in the selection order. The view is
// not told here; callers do that, once per operation.
void TNVNode::SetSelected(bool on) {
  if (on == Selected()) return;
  selected_ = on ? NextSelectionNumber() : 0;
}

// ---- INVControlItem -----------------------------------------------------------------------------

HRESULT TNVNode::GetState(Integer* state) noexcept {
  if (!state) return E_POINTER;
  *state = Selected() ? 4 : 0;
  return S_OK;
}

HRESULT TNVNode::GetKind(Integer* kind) noexcept { return Out(&kind_, kind); }

// Answers whether something of the given kind may be dropped on this node, as -1 for yes and 0 for
// no, the COM boolean values. An unknown kind is a plain no, not an error.
HRESULT TNVNode::AcceptsDrop(Integer kind, std::int16_t* accepts) noexcept {
  if (!accepts) return E_POINTER;
  bool yes = false;
  switch (kind) {
    case 45:  // transitions and styles
      yes = kind_ == 43 || kind_ == 44 || kind_ == 45;
      break;
    case 46:  // motions: photos only
      // A motion mark has no media kind of its own, so its item's is consulted.
      yes = (kind_ == 43 && mediaKind == 1) || (kind_ == 46 && parent_ && parent_->mediaKind == 1);
      break;
    case 50:
      yes = kind_ == 23 || kind_ == 50;
      break;
    case 51:
      yes = kind_ == 24 || kind_ == 51;
      break;
    case 52:
      yes = kind_ == 25 || kind_ == 52;
      break;
    case 61:
      yes = kind_ == 20 || kind_ == 54 || kind_ == 55;
      break;
    default:
      break;
  }
  *accepts = yes ? -1 : 0;
  return S_OK;
}

// Hands out IUnknown, from which the caller asks for the info interface it wants. The kinds let
// through are those for which QueryInterface answers the base info.
HRESULT TNVNode::GetInfo(IUnknown** info) noexcept {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (!IsMainLike() && !IsClip() && kind_ != 44) return E_NOTIMPL;
  return QueryInterface(IUnknown::InterfaceId, reinterpret_cast<void**>(info));
}

// An explicit parent_ comes first, then the holder: a transition gives its item, an item its row,
// a row its track.
HRESULT TNVNode::GetParent(INVControlItem** parent) noexcept {
  if (!parent) return E_POINTER;
  // A photo slot's parent is its style, not the slot list holding it.
  TNVNode* p = parent_ ? parent_ : (holder_ && holder_->kind_ != SlotListKind ? holder_ : nullptr);
  return Give<INVControlItem>(p, parent);
}

HRESULT TNVNode::Refresh() noexcept {
  Changed();
  return S_OK;
}

HRESULT TNVNode::Select() noexcept {
  SetSelected(true);
  Changed();
  return S_OK;
}

HRESULT TNVNode::Deselect() noexcept {
  SetSelected(false);
  Changed();
  return S_OK;
}

HRESULT TNVNode::SetCutMark(std::int16_t mark) noexcept {
  cut_ = mark != 0;
  Changed();
  return S_OK;
}

// A track is its own list of rows, so it returns itself under the list interface.
HRESULT TNVNode::GetRows(INVItemList** rows) noexcept {
  if (!rows) return E_POINTER;
  *rows = nullptr;
  if (kind_ < 13 || kind_ > 19) return E_NOTIMPL;
  return Give<INVItemList>(this, rows);
}

// ---- INVItemList ---------------------------------------------------------------------------------

HRESULT TNVNode::GetCount(Integer* count) noexcept {
  if (!count) return E_POINTER;
  *count = static_cast<Integer>(entries_.size());
  return S_OK;
}

HRESULT TNVNode::GetItem(Integer index, INVControlItem** item) noexcept {
  if (!item) return E_POINTER;
  *item = nullptr;
  // A bad index is S_FALSE with a null item, not a failure code, so a caller testing only for
  // success must also look at the pointer.
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return S_FALSE;
  return Give<INVControlItem>(entries_[static_cast<size_t>(index)].Get(), item);
}

bool TNVNode::Accepts(TNVNode& entry) const {
  // Track 13 takes rows of kind 20, and track 18 rows of kind 25.
  if (kind_ >= 13 && kind_ <= 18) return entry.kind_ == kind_ + 7;  // a track holds rows of its lane
  if (IsRowKind(kind_)) return entry.kind_ == ClipKindOfRow(kind_);
  return false;  // slot lists are filled by SetSubItemCount only
}

// Add and Insert both end here. Foreign objects, entries of the wrong kind and nodes already in a
// list are turned away before anything changes.
HRESULT TNVNode::InsertAt(INVControlItem* item, int index) noexcept {
  TNVNode* node = NodeOf(item);
  if (!node || !IsList() || !Accepts(*node)) return E_INVALIDARG;
  // A node sits in one list at a time, since holder_ can name only one. To move it elsewhere it
  // must first be deleted from its list.
  if (node->holder_ || node == this) return E_UNEXPECTED;
  // An index equal to the count is allowed and appends.
  if (index < 0 || static_cast<size_t>(index) > entries_.size()) return E_INVALIDARG;
  try {
    entries_.insert(entries_.begin() + index, TComPtr<TNVNode>(node));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // Set only after the insertion has worked, so running out of memory leaves the node free. The
  // view is told last, when the holder and sub-items are in place.
  node->holder_ = this;
  if (node->kind_ == 43) node->MakeSubItems();
  if (TNVView* view = View()) view->ItemAdded(*node, *this);
  return S_OK;
}

HRESULT TNVNode::Add(INVControlItem* item) noexcept { return InsertAt(item, static_cast<int>(entries_.size())); }

HRESULT TNVNode::Insert(INVControlItem* item, Integer index) noexcept { return InsertAt(item, index); }

// The shared end of every removal. The caller must have taken the entry out of entries_ already
// and hold its own reference, as the list's may have been the last. Changed is left to the caller,
// so Clear reports once for many entries.
void TNVNode::LetGo(TComPtr<TNVNode>& entry) {
  entry->holder_ = nullptr;
  entry->SetSelected(false);
  if (TNVView* view = View()) view->ItemRemoved(*entry);
}

HRESULT TNVNode::Delete(Integer index) noexcept {
  if (!IsList() || index < 0 || static_cast<size_t>(index) >= entries_.size()) return E_INVALIDARG;
  // This reference keeps the node alive between the erase and the call to LetGo.
  TComPtr<TNVNode> entry = entries_[static_cast<size_t>(index)];
  entries_.erase(entries_.begin() + index);
  LetGo(entry);
  Changed();
  return S_OK;
}

HRESULT TNVNode::Clear() noexcept {
  if (!IsList()) return E_NOTIMPL;
  std::vector<TComPtr<TNVNode>> gone;
  // The entries are moved out first, so the list is already empty when the view hears of each
  // removal.
  gone.swap(entries_);
  enumeration_.clear();
  for (TComPtr<TNVNode>& entry : gone) LetGo(entry);
  Changed();
  return S_OK;
}

// The target index is the entry's final position, counted after it has been taken out: in A B C D,
// moving 0 to 2 gives B C A D. Holder and selection stay as they are, so the view hears of a
// change but not of a removal or addition.
HRESULT TNVNode::Move(Integer fromIndex, Integer toIndex) noexcept {
  const auto n = static_cast<Integer>(entries_.size());
  if (fromIndex < 0 || fromIndex >= n || toIndex < 0 || toIndex >= n) return E_INVALIDARG;
  TComPtr<TNVNode> entry = entries_[static_cast<size_t>(fromIndex)];
  entries_.erase(entries_.begin() + fromIndex);
  entries_.insert(entries_.begin() + toIndex, entry);
  Changed();
  return S_OK;
}

// An item that is not in the list, or is not a node at all, gives index -1 with S_OK.
HRESULT TNVNode::IndexOf(INVControlItem* item, Integer* index) noexcept {
  if (!index) return E_POINTER;
  *index = IndexOfNode(NodeOf(item));
  return S_OK;
}

// Meant for a loop: FirstSelected takes the snapshot, then CurrentSelected and NextSelected walk
// it while this gives 1. Before the first snapshot it gives 0.
Integer TNVNode::HasSelected() noexcept { return enumIndex_ < enumeration_.size() ? 1 : 0; }

HRESULT TNVNode::CurrentSelected(INVControlItem** item) noexcept {
  if (!item) return E_POINTER;
  *item = nullptr;
  if (enumIndex_ >= enumeration_.size()) return S_FALSE;
  return Give<INVControlItem>(enumeration_[enumIndex_].Get(), item);
}

HRESULT TNVNode::NextSelected() noexcept {
  if (enumIndex_ < enumeration_.size()) ++enumIndex_;
  return S_OK;
}

// The snapshot holds references, so deleting or deselecting entries during the walk does not
// disturb it. Later selections show up only after another call.
HRESULT TNVNode::FirstSelected() noexcept {
  try {
    enumeration_.clear();
    for (const TComPtr<TNVNode>& entry : entries_)
      if (entry->Selected()) enumeration_.push_back(entry);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // Sorted by selection number, so entries come in the order they were picked: if entry 5 was
  // chosen before entry 2, it comes first.
  std::stable_sort(enumeration_.begin(), enumeration_.end(),
                   [](const TComPtr<TNVNode>& a, const TComPtr<TNVNode>& b) { return a->selected_ < b->selected_; });
  enumIndex_ = 0;
  return S_OK;
}

// Entries already selected keep their numbers; the rest are numbered in list order, after them.
HRESULT TNVNode::SelectAll() noexcept {
  for (const TComPtr<TNVNode>& entry : entries_) entry->SetSelected(true);
  Changed();
  return S_OK;
}

HRESULT TNVNode::ClearSelection() noexcept {
  for (const TComPtr<TNVNode>& entry : entries_) entry->SetSelected(false);
  Changed();
  return S_OK;
}

// ---- Info ------------------------------------------------------------------------------------------

#define NV_TIME_PROPERTY(Name, field)                                         \
  HRESULT TNVNode::Set##Name(Int64 value) noexcept {                          \
    field = value;                                                            \
    Changed();                                                                \
    return S_OK;                                                              \
  }                                                                           \
  HRESULT TNVNode::Get##Name(Int64* value) noexcept { return Out(&field, value); }

// Each line defines a setter and a getter. The setters store the value as given, without comparing
// it with the minimum and maximum fields, and then report the change; the getters return E_POINTER
// for a null target.
NV_TIME_PROPERTY(Start, start)
NV_TIME_PROPERTY(Length, length)
NV_TIME_PROPERTY(MinLength, minLength)
NV_TIME_PROPERTY(MaxLength, maxLength)
NV_TIME_PROPERTY(MinStart, minStart)
NV_TIME_PROPERTY(MaxStart, maxStart)
NV_TIME_PROPERTY(TrimIn, trimIn)
NV_TIME_PROPERTY(TrimOut, trimOut)
NV_TIME_PROPERTY(SourceLength, sourceLength)
#undef NV_TIME_PROPERTY

HRESULT TNVNode::SetCaption(const WideString& text) noexcept { return SetText(caption, text); }

HRESULT TNVNode::GetCaption(WideString* text) noexcept {
  if (!text) return E_POINTER;
  // Copying a string can throw, and an exception leaving a noexcept method would end the program,
  // so it becomes an error code.
  try {
    *text = caption;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TNVNode::SetIsVoice(Integer value) noexcept {
  voice = value != 0;
  Changed();
  return S_OK;
}

HRESULT TNVNode::SetThumbnail(Integer index, const WideString& path) noexcept {
  if (index < 0 || index > 4096) return E_INVALIDARG;
  try {
    // Paths may arrive in any order: setting index 3 first makes four entries, with 0 to 2 left
    // empty until they are set.
    if (thumbnails.size() <= static_cast<size_t>(index)) thumbnails.resize(static_cast<size_t>(index) + 1);
    thumbnails[static_cast<size_t>(index)] = path;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  Changed();
  return S_OK;
}

// Shared by the string setters. The change is reported only when the copy has worked.
HRESULT TNVNode::SetText(WideString& field, const WideString& value) noexcept {
  try {
    field = value;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  Changed();
  return S_OK;
}

HRESULT TNVNode::SetHeadImage(const WideString& path) noexcept { return SetText(headImage, path); }

HRESULT TNVNode::SetMotionImage(const WideString& path) noexcept { return SetText(motionImage, path); }

HRESULT TNVNode::SetMediaKind(Integer value) noexcept {
  mediaKind = value;
  Changed();
  return S_OK;
}

HRESULT TNVNode::GetMediaKind(Integer* value) noexcept { return Out(&mediaKind, value); }

HRESULT TNVNode::SetVideoOffset(Int64 value) noexcept {
  videoOffset = value;
  return S_OK;
}

// Makes only what is missing, so repeated calls keep the existing nodes and whatever others hold
// of them. Sub-items get a parent_ but no holder_, as they are entries of no list.
void TNVNode::MakeSubItems() {
  if (!transition_) {
    transition_ = TComPtr<TNVNode>(new TNVNode(45, link_));
    transition_->parent_ = this;
  }
  if (!motion_) {
    motion_ = TComPtr<TNVNode>(new TNVNode(46, link_));
    motion_->parent_ = this;
  }
  if (!slots_) {
    slots_ = TComPtr<TNVNode>(new TNVNode(SlotListKind, link_));
    slots_->parent_ = this;
  }
}

// Grows or shrinks at the end, so the remaining slots keep their identity and times: going from 5
// to 3 drops slots 4 and 3 and leaves 0 to 2 alone.
HRESULT TNVNode::SetSubItemCount(Integer count) noexcept {
  if (count < 0 || count > 4096) return E_INVALIDARG;
  if (!IsMainLike()) return E_NOTIMPL;
  try {
    MakeSubItems();
    auto& slots = slots_->entries_;
    while (slots.size() > static_cast<size_t>(count)) {
      TComPtr<TNVNode> gone = slots.back();
      slots.pop_back();
      // LetGo tells the view while the slot still knows its style; the parent link is cut only
      // afterwards.
      slots_->LetGo(gone);
      gone->parent_ = nullptr;
    }
    while (slots.size() < static_cast<size_t>(count)) {
      // Slots are linked by hand because InsertAt refuses slot lists. Both links are needed:
      // holder_ for the list, parent_ for the style.
      TComPtr<TNVNode> slot(new TNVNode(44, link_));
      slot->holder_ = slots_.Get();
      slot->parent_ = this;
      slots.push_back(slot);
    }
    // Keeps one time entry per slot; SetSubItemTimes checks its index against this size.
    slotTimes_.resize(static_cast<size_t>(count));
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  Changed();
  return S_OK;
}

// The times are kept twice: slotTimes_ feeds the layout through SlotTimes, and the slot's own
// start and length feed its base info. Times 2000 to 5000 give the slot start 2000 and length
// 3000. Both copies must change together.
HRESULT TNVNode::SetSubItemTimes(Integer index, Int64 startTime, Int64 stop) noexcept {
  if (index < 0 || static_cast<size_t>(index) >= slotTimes_.size()) return E_INVALIDARG;
  slotTimes_[static_cast<size_t>(index)] = {startTime, stop};
  if (slots_ && static_cast<size_t>(index) < slots_->entries_.size()) {
    TNVNode& slot = *slots_->entries_[static_cast<size_t>(index)];
    slot.start = startTime;
    slot.length = stop - startTime;
  }
  Changed();
  return S_OK;
}

// An index out of range gives a default entry instead of failing.
TNVSlotData TNVNode::SlotTimes(int index) const {
  return index >= 0 && static_cast<size_t>(index) < slotTimes_.size() ? slotTimes_[static_cast<size_t>(index)]
                                                                       : TNVSlotData{};
}

// Returns the live slot list, not a copy. It is made on demand, because InsertAt prepares
// sub-items only for kind 43 while the intro and credit may be asked too.
HRESULT TNVNode::GetSubItems(INVItemList** list) noexcept {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!IsMainLike()) return E_NOTIMPL;
  try {
    MakeSubItems();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return Give<INVItemList>(slots_.Get(), list);
}
