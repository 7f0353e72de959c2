#pragma once
// The control library's tree view: TCustomTreeView / TTreeView on the
// "SysTreeView32" window (platform/user/CommCtrlTreeView.h), its nodes
// TTreeNodes / TTreeNode, and the events the window's notifications become.
//
// Nodes are objects of the control: each keeps its text, images, state
// image, data and children, and owns the children. While the window exists
// every node has an item in it (ItemId) whose parameter is the node; the
// window keeps expansion, selection and the state images, which are read
// back into the nodes when the window goes, so that a re-created window
// (a style change) shows the same nodes as before. Deleting a node deletes
// its children; the node's OnDeletion fires first. The user-interface
// thread only.
#include <memory>
#include <vector>

#include "platform/rtl/Sets.h"
#include "platform/user/CommCtrlTreeView.h"
// THitTest, TSortType, the custom-draw stages and states: shared with the list view.
#include "platform/vcl/ComCtrlsTypes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

class TCustomTreeView;
class TTreeNodes;

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

class TTreeNode : public TPersistent {
  LUMIVO_CLASS(TTreeNode, TPersistent)

public:
  explicit TTreeNode(TTreeNodes* owner = nullptr);
  ~TTreeNode() override;

  TTreeNodes* Owner() const { return owner_; }
  TCustomTreeView* TreeView() const;
  HTREEITEM ItemId() const { return itemId_; }
  TTreeNode* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int index) const;
  int Index() const;          // among its siblings
  int AbsoluteIndex() const;  // in the whole tree, depth first
  int Level() const;
  TTreeNode* getFirstChild() const { return children_.empty() ? nullptr : children_.front(); }
  TTreeNode* GetLastChild() const { return children_.empty() ? nullptr : children_.back(); }
  TTreeNode* getNextSibling() const;
  TTreeNode* getPrevSibling() const;
  // The next node depth first (children before siblings), nil after the last.
  TTreeNode* GetNext() const;
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  bool IsVisible() const;  // every ancestor is expanded

  UnicodeString Text() const { return text_; }
  void SetText(const UnicodeString& value);
  Pointer Data() const { return data_; }
  void SetData(Pointer value) { data_ = value; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int value);
  // The state image (-1 none); with check boxes 1 is unchecked, 2 checked.
  int StateIndex() const;
  void SetStateIndex(int value);
  int OverlayIndex() const { return overlayIndex_; }
  void SetOverlayIndex(int value);
  bool HasChildren() const { return hasChildren_ || !children_.empty(); }
  void SetHasChildren(bool value);
  bool Expanded() const;
  void SetExpanded(bool value);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const;
  bool DropTarget() const;
  void SetDropTarget(bool value);
  bool Cut() const { return cut_; }
  void SetCut(bool value);
  bool Bold() const { return bold_; }
  void SetBold(bool value);
  bool Deleting() const { return deleting_; }

  void Delete();
  void DeleteChildren();
  bool EditText();
  void EndEdit(bool cancel);
  TRect DisplayRect(bool textOnly) const;
  void MakeVisible();
  void MoveTo(TTreeNode* destination, TNodeAttachMode mode);
  bool HasAsParent(TTreeNode* value) const;
  void Assign(TPersistent* source) override;

private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  UINT StateBits() const;
  void SetStateBit(UINT bit, bool value);
  void ReadBack();  // the window's expansion and state image into the fields

  TTreeNodes* owner_;
  TTreeNode* parent_ = nullptr;
  std::vector<TTreeNode*> children_;  // owned
  HTREEITEM itemId_ = nullptr;
  UnicodeString text_;
  Pointer data_ = nullptr;
  int imageIndex_ = 0;
  int selectedIndex_ = 0;
  int stateIndex_ = -1;
  int overlayIndex_ = -1;
  bool hasChildren_ = false;
  bool expanded_ = false;  // while the window does not exist
  bool cut_ = false;
  bool bold_ = false;
  bool deleting_ = false;
};

class TTreeNodes : public TPersistent {
  LUMIVO_CLASS(TTreeNodes, TPersistent)

public:
  explicit TTreeNodes(TCustomTreeView* owner = nullptr);
  ~TTreeNodes() override;
  TCustomTreeView* Owner() const { return owner_; }
  // Every node of the tree.
  int Count() const;
  // The node at a depth-first index.
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }
  int RootCount() const { return static_cast<int>(roots_.size()); }
  TTreeNode* Root(int index) const { return roots_.at(static_cast<size_t>(index)); }

  // A node after the last sibling of sibling (a top node when nil).
  TTreeNode* Add(TTreeNode* sibling, const UnicodeString& s);
  TTreeNode* AddObject(TTreeNode* sibling, const UnicodeString& s, Pointer data);
  TTreeNode* AddFirst(TTreeNode* sibling, const UnicodeString& s);
  TTreeNode* AddChild(TTreeNode* parent, const UnicodeString& s);
  TTreeNode* AddChildObject(TTreeNode* parent, const UnicodeString& s, Pointer data);
  TTreeNode* AddChildFirst(TTreeNode* parent, const UnicodeString& s);
  // A node before sibling (the last top node when nil).
  TTreeNode* Insert(TTreeNode* sibling, const UnicodeString& s);
  void Delete(TTreeNode* node) { node->Delete(); }
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  void Assign(TPersistent* source) override;

private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode* InternalAdd(TTreeNode* relative, const UnicodeString& s, Pointer data, TNodeAttachMode mode);
  std::vector<TTreeNode*>& SiblingsOf(TTreeNode* parent) { return parent ? parent->children_ : roots_; }
  // Makes the node's item (and its children's) in the window.
  void AddItems(TTreeNode* node, HTREEITEM after);

  TCustomTreeView* owner_;
  std::vector<TTreeNode*> roots_;  // owned
  int updateCount_ = 0;
};

using TTVChangingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowChange)>;
using TTVChangedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVExpandingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* sender, TTreeNode* node)>;
using TTVEditingEvent = std::function<void(TObject* sender, TTreeNode* node, bool& allowEdit)>;
using TTVEditedEvent = std::function<void(TObject* sender, TTreeNode* node, UnicodeString& s)>;
using TTVCustomDrawEvent = std::function<void(TObject* sender, const TRect& rect, bool& defaultDraw)>;
using TTVCustomDrawItemEvent =
    std::function<void(TObject* sender, TTreeNode* node, TCustomDrawState state, bool& defaultDraw)>;

class TCustomTreeView : public TWinControl {
  LUMIVO_CLASS(TCustomTreeView, TWinControl)
  LUMIVO_MESSAGES(TCustomTreeView)

public:
  explicit TCustomTreeView(TComponent* owner);
  ~TCustomTreeView() override;

  TTreeNodes* Items() const { return items_.get(); }
  void SetItems(TTreeNodes* value) { items_->Assign(value); }
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* value);
  TTreeNode* DropTarget() const;
  void SetDropTarget(TTreeNode* value);
  TTreeNode* TopItem() const;
  void SetTopItem(TTreeNode* value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  TCustomImageList* StateImages() const { return stateImages_; }
  void SetStateImages(TCustomImageList* value);
  int Indent() const;
  void SetIndent(int value);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool value) { SetStyleFlag(showButtons_, value); }
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool value) { SetStyleFlag(showLines_, value); }
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool value) { SetStyleFlag(showRoot_, value); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { SetStyleFlag(readOnly_, value); }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value) { SetStyleFlag(hideSelection_, value); }
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool value) { SetStyleFlag(rowSelect_, value); }
  bool ToolTips() const { return toolTips_; }
  void SetToolTips(bool value) { SetStyleFlag(toolTips_, value); }
  bool AutoExpand() const { return autoExpand_; }
  void SetAutoExpand(bool value) { SetStyleFlag(autoExpand_, value); }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TSortType SortType() const { return sortType_; }
  void SetSortType(TSortType value);

  TTreeNode* GetNodeAt(int x, int y);
  THitTests GetHitTestInfoAt(int x, int y);
  bool IsEditing();
  void FullExpand();
  void FullCollapse();
  bool AlphaSort(bool recurse = true);

  TTVChangingEvent OnChanging;
  TTVChangedEvent OnChange;
  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVEditingEvent OnEditing;
  TTVEditedEvent OnEdited;
  TTVExpandedEvent OnDeletion;
  TTVExpandedEvent OnAddition;
  TTVExpandedEvent OnGetImageIndex;
  TTVExpandedEvent OnGetSelectedIndex;
  TTVCustomDrawEvent OnCustomDraw;
  TTVCustomDrawItemEvent OnCustomDrawItem;
  // The canvas of the custom-draw events (bound to the window's painting then).
  TCanvas* Canvas() const { return canvas_.get(); }

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Notification(TComponent* component, TOperation operation) override;
  // The node of a window item (nil for none).
  TTreeNode* NodeFromItem(HTREEITEM item) const;
  virtual bool CanChange(TTreeNode* node);
  virtual void Change(TTreeNode* node);
  virtual bool CanExpand(TTreeNode* node);
  virtual void Expand(TTreeNode* node);
  virtual bool CanCollapse(TTreeNode* node);
  virtual void Collapse(TTreeNode* node);
  virtual bool CanEdit(TTreeNode* node);
  virtual void Edit(const TVITEM& item);
  virtual void Delete(TTreeNode* node);
  virtual void Added(TTreeNode* node);
  virtual void GetImageIndex(TTreeNode* node);
  virtual void GetSelectedIndex(TTreeNode* node);
  virtual bool IsCustomDrawn(TCustomDrawStage stage) const;
  virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
  virtual bool CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage);
  // The window's style bits of the properties.
  DWORD TreeStyle() const;

  // A press in automatic drag mode is the window's (it selects the node);
  // the drag starts when the window reports the pointer past the threshold.
  void WndProc(TMessage& message) override;
  void CNNotify(TMessage& m);
  void CMFontChanged(TMessage& m);
  void CMColorChanged(TMessage& m);
  // Mouse messages reach the window's own handling before the control's.
  void WMMouseButton(TMessage& m);
  void WMMouseWheel(TMessage& m);
  void WMGetDlgCode(TMessage& m) { m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

private:
  friend class TTreeNode;
  friend class TTreeNodes;
  void SetStyleFlag(bool& flag, bool value);
  void UpdateImageList(WPARAM which, TCustomImageList* list);

  std::unique_ptr<TTreeNodes> items_;
  std::unique_ptr<TCanvas> canvas_;
  TCustomImageList* images_ = nullptr;
  TCustomImageList* stateImages_ = nullptr;
  int indent_ = 19;
  bool showButtons_ = true;
  bool showLines_ = true;
  bool showRoot_ = true;
  bool readOnly_ = false;
  bool hideSelection_ = true;
  bool rowSelect_ = false;
  bool toolTips_ = true;
  bool autoExpand_ = false;
  TBorderStyle borderStyle_ = bsSingle;
  TSortType sortType_ = stNone;
  bool recreating_ = false;        // the window goes and comes back: its deletions free no nodes
  TTreeNode* savedSelected_ = nullptr;  // the selection while the window does not exist
  TTreeNode* savedTop_ = nullptr;
};

class TTreeView : public TCustomTreeView {
  LUMIVO_CLASS(TTreeView, TCustomTreeView)

public:
  explicit TTreeView(TComponent* owner) : TCustomTreeView(owner) {}
};
