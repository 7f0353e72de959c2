#pragma once
// The objects of the timeline view: tracks, rows, items, photo-slot lists,
// and the view's own parts, all one reference-counted class TNVNode that
// answers the interfaces its kind calls for (a track and a row are lists, an
// item answers its info interfaces, a clip asked for INVItemList answers
// the row that holds it).
//
// Ownership: a list holds counted references to its entries; an entry knows
// the list holding it and its logical parent by plain pointers that the
// holder clears when it lets the entry go or is destroyed. A main item owns
// its transition, its motion and its slot list. Every node reaches the view
// through a shared TNVViewLink that the manager clears when it goes, so a
// node the host still holds afterwards answers its calls and shows nothing.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "companions/include/NVTimelineWndLib.h"

class TNVView;

struct TNVViewLink {
  TNVView* View = nullptr;
};
using TNVViewLinkPtr = std::shared_ptr<TNVViewLink>;

// A style's photo slot times (relative to the style's start) and picture.
struct TNVSlotData {
  Int64 Start = 0;
  Int64 Stop = 0;
};

class TNVNode final : public INVTrackItem,
                      public INVItemList,
                      public INVVideoItemInfo,
                      public INVItemInfo {
public:
  // A slot list is the sub-item list of a style; it is no item itself.
  static constexpr Integer SlotListKind = -2;

  TNVNode(Integer kind, TNVViewLinkPtr link);
  ~TNVNode();
  TNVNode(const TNVNode&) = delete;
  TNVNode& operator=(const TNVNode&) = delete;

  // IUnknown
  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override;
  ULONG AddRef() noexcept override;
  ULONG Release() noexcept override;

  // INVControlItem / INVTrackItem
  HRESULT GetState(Integer* state) noexcept override;
  HRESULT GetKind(Integer* kind) noexcept override;
  HRESULT AcceptsDrop(Integer kind, std::int16_t* accepts) noexcept override;
  HRESULT GetInfo(IUnknown** info) noexcept override;
  HRESULT GetParent(INVControlItem** parent) noexcept override;
  HRESULT Refresh() noexcept override;
  HRESULT Select() noexcept override;
  HRESULT Deselect() noexcept override;
  HRESULT SetCutMark(std::int16_t mark) noexcept override;
  HRESULT GetRows(INVItemList** rows) noexcept override;

  // INVItemList
  HRESULT GetCount(Integer* count) noexcept override;
  HRESULT GetItem(Integer index, INVControlItem** item) noexcept override;
  HRESULT Add(INVControlItem* item) noexcept override;
  HRESULT Delete(Integer index) noexcept override;
  HRESULT Insert(INVControlItem* item, Integer index) noexcept override;
  HRESULT Clear() noexcept override;
  HRESULT Move(Integer fromIndex, Integer toIndex) noexcept override;
  HRESULT IndexOf(INVControlItem* item, Integer* index) noexcept override;
  Integer HasSelected() noexcept override;
  HRESULT CurrentSelected(INVControlItem** item) noexcept override;
  HRESULT NextSelected() noexcept override;
  HRESULT FirstSelected() noexcept override;
  HRESULT SelectAll() noexcept override;
  HRESULT ClearSelection() noexcept override;

  // INVItemBaseInfo (both info interfaces)
  HRESULT SetStart(Int64 value) noexcept override;
  HRESULT GetStart(Int64* value) noexcept override;
  HRESULT SetLength(Int64 value) noexcept override;
  HRESULT GetLength(Int64* value) noexcept override;
  HRESULT SetMinLength(Int64 value) noexcept override;
  HRESULT GetMinLength(Int64* value) noexcept override;
  HRESULT SetMaxLength(Int64 value) noexcept override;
  HRESULT GetMaxLength(Int64* value) noexcept override;
  HRESULT SetMinStart(Int64 value) noexcept override;
  HRESULT GetMinStart(Int64* value) noexcept override;
  HRESULT SetMaxStart(Int64 value) noexcept override;
  HRESULT GetMaxStart(Int64* value) noexcept override;

  // INVItemInfo
  HRESULT SetCaption(const WideString& caption) noexcept override;
  HRESULT GetCaption(WideString* caption) noexcept override;
  HRESULT GetTrimIn(Int64* value) noexcept override;
  HRESULT SetTrimIn(Int64 value) noexcept override;
  HRESULT GetTrimOut(Int64* value) noexcept override;
  HRESULT SetTrimOut(Int64 value) noexcept override;
  HRESULT GetSourceLength(Int64* value) noexcept override;
  HRESULT SetSourceLength(Int64 value) noexcept override;
  HRESULT SetIsVoice(Integer value) noexcept override;

  // INVVideoItemInfo
  HRESULT SetThumbnail(Integer index, const WideString& path) noexcept override;
  HRESULT SetHeadImage(const WideString& path) noexcept override;
  HRESULT SetMotionImage(const WideString& path) noexcept override;
  HRESULT SetMediaKind(Integer kind) noexcept override;
  HRESULT GetMediaKind(Integer* kind) noexcept override;
  HRESULT SetSubItemCount(Integer count) noexcept override;
  HRESULT SetSubItemTimes(Integer index, Int64 start, Int64 stop) noexcept override;
  HRESULT GetSubItems(INVItemList** list) noexcept override;
  HRESULT SetVideoOffset(Int64 value) noexcept override;

  // ---- For the view ----------------------------------------------------------------
  Integer Kind() const { return kind_; }
  TNVItemKind KindOf() const { return static_cast<TNVItemKind>(kind_); }
  bool IsList() const;   // tracks, rows and slot lists hold entries
  bool IsClip() const;   // 47, 49 to 52
  bool IsMainLike() const;  // 43, 54, 55
  TNVNode* Holder() const { return holder_; }   // the list holding this node
  TNVNode* ParentNode() const { return parent_; }  // the logical parent (GetParent)
  const std::vector<TComPtr<TNVNode>>& Entries() const { return entries_; }
  int IndexOfNode(const TNVNode* node) const;
  bool Selected() const { return selected_ != 0; }
  void SetSelected(bool on);
  bool CutMarked() const { return cut_; }
  TNVNode* TransitionNode() const { return transition_.Get(); }
  TNVNode* MotionNode() const { return motion_.Get(); }
  TNVNode* SlotList() const { return slots_.Get(); }
  // Creates a main item's transition and motion sub-items (once).
  void MakeSubItems();
  // The slot times of slot index (relative to the style's start).
  TNVSlotData SlotTimes(int index) const;

  // Times and pictures
  Int64 start = 0, length = 0, minLength = 0, maxLength = 2147483647, minStart = 0, maxStart = -1;
  Int64 trimIn = 0, trimOut = 0, sourceLength = 0, videoOffset = 0;
  Integer mediaKind = 1;
  bool voice = false;
  WideString caption;
  std::vector<WideString> thumbnails;  // index 0: the item's; i: photo slot i's (styles)
  WideString headImage, motionImage;

  // Asks the view to recompute its layout and repaint.
  void Changed() const;
  TNVView* View() const { return link_ ? link_->View : nullptr; }
  // Lets go of every entry and sub-item (the view is going).
  void Detach();

private:
  bool Accepts(TNVNode& entry) const;
  HRESULT SetText(WideString& field, const WideString& value) noexcept;
  HRESULT InsertAt(INVControlItem* item, int index) noexcept;
  void LetGo(TComPtr<TNVNode>& entry);

  std::atomic<ULONG> refCount_{0};
  Integer kind_;
  TNVViewLinkPtr link_;
  TNVNode* holder_ = nullptr;
  TNVNode* parent_ = nullptr;
  std::vector<TComPtr<TNVNode>> entries_;
  std::vector<TNVSlotData> slotTimes_;
  TComPtr<TNVNode> transition_, motion_, slots_;
  std::uint64_t selected_ = 0;  // the selection's sequence number, 0 when not selected
  bool cut_ = false;
  // The enumeration of selected entries (lists).
  std::vector<TComPtr<TNVNode>> enumeration_;
  size_t enumIndex_ = 0;
};

// The node of an interface pointer the view made; nil for a foreign object.
TNVNode* NodeOf(INVControlItem* item);

// Fills an out parameter with a counted reference (S_FALSE and nil for none).
template <class I>
HRESULT Give(I* object, I** out) {
  if (!out) return E_POINTER;
  *out = object;
  if (!object) return S_FALSE;
  object->AddRef();
  return S_OK;
}
