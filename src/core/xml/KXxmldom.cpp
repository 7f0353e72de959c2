// The nodes of the XML document model: reference counting and weak links,
// node lists and TXMLNode (the message table and the exceptions are in
// KXxmldomMessages.cpp, the node classes in KXxmldomNodeClasses.cpp).
#include "core/xml/KXxmldom.h"

#include <cstring>
#include <string_view>

#include "core/xml/KXxmldomInternal.h"
#include "core/TextStreams.h"
#include "core/xml/XMLLookupTables.h"
#include "platform/rtl/Classes.h"

namespace {

// ============================================================================
// Small helpers
// ============================================================================

inline WideChar FoldAZ(WideChar c) { return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - 32) : c; }

}  // namespace

namespace kxxmldom {

// Names match when they differ only in the case of the letters a to z: "Item" equals "ITEM", but
// accented letters must be identical. The length test comes first so that b[i] stays in range in
// the loop.
bool SameXmlName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldAZ(a[i]) != FoldAZ(b[i])) return false;
  }
  return true;
}

// Moves b up and e down past the white space and copies what lies between: " ab " gives b = 1 and
// e = 3, so substr(1, 2). For a string of nothing but white space b reaches e, the second loop
// does not run, and the result is empty.
UnicodeString TrimXmlWhiteSpace(const UnicodeString& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsXmlWhiteSpace(s[b])) ++b;
  while (e > b && IsXmlWhiteSpace(s[e - 1])) --e;
  if (b == 0 && e == s.size()) return s;
  return s.substr(b, e - b);
}

// Appends text to out with markup characters and line breaks written as references; what is
// already in out stays. With keepCarriageReturns, "\r\n" becomes "&#13;&#10;". Without it a
// carriage return counts as a line feed, so the pair gives one "&#10;", or two when
// expandLineFeeds is set. A single quote is escaped only when apos is set.
void AppendEscaped(UnicodeString& out, std::u16string_view text, bool apos, bool expandLineFeeds,
                   bool keepCarriageReturns) {
  // Room for one extra character in ten is only an estimate; the string still grows by itself when
  // the escapes need more.
  out.reserve(out.size() + text.size() + text.size() / 10);
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const WideChar c = text[i];
    switch (c) {
      case u'\r':
        if (keepCarriageReturns) {
          out.append(u"&#13;");
          break;
        }
        out.append(u"&#10;");
        // Skips the line feed of a "\r\n" pair, which the reference just written already stands
        // for. The test on i + 1 keeps a carriage return at the very end from reading past the
        // text.
        if (!expandLineFeeds && i + 1 < n && text[i + 1] == u'\n') ++i;
        break;
      case u'\n':
        out.append(u"&#10;");
        break;
      case u'"': out.append(u"&quot;"); break;
      case u'&': out.append(u"&amp;"); break;
      case u'<': out.append(u"&lt;"); break;
      case u'>': out.append(u"&gt;"); break;
      case u'\'':
        if (apos)
          out.append(u"&apos;");
        else
          out.push_back(c);
        break;
      default:
        out.push_back(c);
    }
  }
}

// Makes a node through its class record alone, with no owner document set. NewTextNode,
// NewElement, NewAttribute and CloneNodeInto fall back to it when there is no document to create
// the node.
TXMLNode* NewFree(TXMLNodeClass nodeClass) { return nodeClass->NewInstance(); }

}  // namespace kxxmldom

namespace {

[[noreturn]] void RaiseListIndex(Integer index) {
  throw EListError(Format(u"List index out of bounds (%d)", {index}));
}

// Maps a nil interface to a null object, which lets SetParentNode(nil) clear the parent.
TXMLNode* ObjectOf(const IXMLNodePtr& node) { return node ? node->GetNodeObject() : nullptr; }

}  // namespace

using kxxmldom::AppendEscaped;
using kxxmldom::NewFree;
using kxxmldom::SameXmlName;
using kxxmldom::TrimXmlWhiteSpace;

// ============================================================================
// Reference counting and weak links
// ============================================================================

namespace {
// The reference count is parked at this value while an object is being destroyed. A temporary
// reference taken and dropped during teardown then returns the count to this number and not to
// zero, so the object is not deleted a second time.
constexpr Integer kDestroying = 1 << 29;
}

Integer TXMLInterfacedObject::_AddRef() noexcept { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

// Destroys the object when the last reference goes. The acquire-release order makes the writes of
// threads that released earlier visible to the one that runs the destructor.
Integer TXMLInterfacedObject::_Release() noexcept {
  const Integer count = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) {
    refCount_.store(kDestroying, std::memory_order_relaxed);
    // Runs while the object is still whole, so that weak references are cut and the host's list is
    // tidied before any member is destroyed.
    BeforeDestruction();
    delete this;
  }
  // The count is a local copy because after the delete no member may be read.
  return count;
}

// A weak reference points to a small link record and not to the node. The record outlives the
// node, so Get() can answer null once the node is gone.
TXMLNodeRef::TXMLNodeRef(TXMLNode* node) : link_(node ? node->AcquireLink() : nullptr) {}

TXMLNodeRef::TXMLNodeRef(const TXMLNodeRef& other) noexcept : link_(other.link_) {
  if (link_) ++link_->Refs;
}

TXMLNodeRef& TXMLNodeRef::operator=(const TXMLNodeRef& other) noexcept {
  if (other.link_) ++other.link_->Refs;
  Reset();
  link_ = other.link_;
  return *this;
}

// The new link is acquired before the old one is dropped, so assigning the node already referred
// to keeps the record's count above zero throughout. A null node simply clears the reference.
TXMLNodeRef& TXMLNodeRef::operator=(TXMLNode* node) {
  TXMLNodeLink* link = node ? node->AcquireLink() : nullptr;
  Reset();
  link_ = link;
  return *this;
}

TXMLNodeRef::~TXMLNodeRef() { Reset(); }

// Gives up this reference's share of the link record. Whoever drops the last share deletes the
// record, be it a weak reference here or the node in its destructor.
void TXMLNodeRef::Reset() noexcept {
  if (link_ && --link_->Refs == 0) delete link_;
  link_ = nullptr;
}

// ============================================================================
// Lists
// ============================================================================

TXMLCustomList::TXMLCustomList(TXMLNode* owner) : owner_(owner) {}

IXMLNodePtr TXMLCustomList::GetItem(Integer index) {
  if (index < 0 || index >= GetLength()) RaiseListIndex(index);
  return items_[static_cast<size_t>(index)];
}

// Linear search that returns the first entry of that name, or null; nil entries are skipped. The
// raw pointer carries no reference of its own, so a caller that changes the list afterwards has to
// put it in an IXMLNodePtr first.
IXMLNode* TXMLCustomList::FindItem(std::u16string_view name) const {
  for (const IXMLNodePtr& item : items_) {
    if (item && SameXmlName(item->GetNodeObject()->NameRef(), name)) return item.get();
  }
  return nullptr;
}

// The strict form of the lookup: a missing name raises an exception, where FindNode answers nil
// for it.
IXMLNodePtr TXMLCustomList::GetNode(const UnicodeString& name) {
  IXMLNode* node = FindItem(name);
  if (!node) throw EXMLException(0, Format(u"Node \"%s\" not found", {name}));
  return node;
}

Integer TXMLCustomList::Add(const IXMLNodePtr& node) {
  items_.push_back(node);
  return GetLength() - 1;
}

// Compares by identity and not by name or content, and returns the first position. A node added
// twice is therefore still found after one of its entries has been removed, which RemoveChild and
// ReplaceChild rely on.
Integer TXMLCustomList::IndexOfObject(const IXMLNode* node) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == node) return static_cast<Integer>(i);
  }
  return -1;
}

Integer TXMLCustomList::IndexOf(const IXMLNodePtr& node) { return IndexOfObject(node.get()); }

void TXMLCustomList::Insert(Integer index, const IXMLNodePtr& node) {
  // An index equal to the length is allowed and appends; GetItem and Delete refuse that same
  // index.
  if (index < 0 || index > GetLength()) RaiseListIndex(index);
  items_.insert(items_.begin() + index, node);
}

Integer TXMLCustomList::Remove(const IXMLNodePtr& node) {
  const Integer index = IndexOf(node);
  if (index >= 0) Delete(index);
  return index;
}

void TXMLCustomList::Delete(Integer index) {
  if (index < 0 || index >= GetLength()) RaiseListIndex(index);
  IXMLNodePtr keep = std::move(items_[static_cast<size_t>(index)]);  // released after the list is consistent
  items_.erase(items_.begin() + index);
}

// The entries are moved to a local vector first, so the nodes are released when the list is
// already empty. Code that runs during their destruction and looks at this list finds no
// half-cleared state.
void TXMLCustomList::Clear() {
  std::vector<IXMLNodePtr> old;
  old.swap(items_);
}

IXMLNodePtr TXMLCustomList::FindNode(const UnicodeString& name) { return FindItem(name); }

Integer TXMLCustomList::IndexOfName(const UnicodeString& name) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] && SameXmlName(items_[i]->GetNodeObject()->NameRef(), name)) return static_cast<Integer>(i);
  }
  return -1;
}

Integer TXMLCustomList::RemoveByName(const UnicodeString& name) {
  const Integer index = IndexOfName(name);
  if (index >= 0) Delete(index);
  return index;
}

IXMLNodeEnumeratorPtr TXMLCustomList::GetEnumerator() {
  return new TXMLNodeListEnumerator(IXMLCustomListPtr(this));
}

IXMLNodePtr TXMLNodeList::AddNode(const IXMLNodePtr& node) {
  Add(node);
  return node;
}

// Hands out the entries one by one through the cursor kept in the list. At the end it returns nil
// and leaves the cursor where it is, so further calls return nil too.
IXMLNodePtr TXMLNodeList::NextNode() {
  if (cursor_ < 0 || cursor_ >= GetLength()) return nullptr;
  return items_[static_cast<size_t>(cursor_++)];
}

IXMLNodePtr TXMLNamedNodeMap::GetNamedItem(const UnicodeString& name) { return FindItem(name); }

// An entry of the same name is replaced in its place, so the order of the attributes is kept and
// the map holds one node per name. Setting "ID" thus replaces an existing "id". A nil node is
// ignored.
void TXMLNamedNodeMap::SetNamedItem(const IXMLNodePtr& node) {
  if (!node) return;
  const Integer index = IndexOfName(node->GetNodeObject()->NameRef());
  if (index >= 0)
    items_[static_cast<size_t>(index)] = node;
  else
    items_.push_back(node);
}

IXMLNodePtr TXMLNamedNodeMap::RemoveNamedItem(const UnicodeString& name) {
  const Integer index = IndexOfName(name);
  if (index < 0) return nullptr;
  // Takes its own reference before the entry is deleted; otherwise the node to be returned could
  // be destroyed with it.
  IXMLNodePtr node = items_[static_cast<size_t>(index)];
  Delete(index);
  return node;
}

// The index stops at the list's length, so calls after the end keep returning false. With two
// items a call at index 1 moves to 2 and returns false. The length is read anew on each call, so
// items added meanwhile are reached.
bool TXMLNodeListEnumerator::MoveNext() {
  if (index_ < list_->GetLength()) ++index_;
  return index_ < list_->GetLength();
}

// Valid only after MoveNext has returned true; at the end position the index equals the length and
// GetItem raises the index error.
IXMLNodePtr TXMLNodeListEnumerator::GetCurrent() { return list_->GetItem(index_); }

// ============================================================================
// TXMLNode
// ============================================================================

namespace {
// One record per node class, holding its name and a function that makes an instance. Classes are
// compared by the address of the record, as ResolveChild does, so a class must have exactly one.
const TXMLNodeClassRec kNodeClass{"TXMLNode", []() -> TXMLNode* { return new TXMLNode(); }};
const TXMLNodeClassRec kElementClass{"TXMLElement", []() -> TXMLNode* { return new TXMLElement(); }};
const TXMLNodeClassRec kAttrClass{"TXMLAttr", []() -> TXMLNode* { return new TXMLAttr(); }};
const TXMLNodeClassRec kPIClass{"TXMLProcessingInstruction",
                                []() -> TXMLNode* { return new TXMLProcessingInstruction(); }};
const TXMLNodeClassRec kCharacterDataClass{"TXMLCharacterData", []() -> TXMLNode* { return new TXMLText(); }};
const TXMLNodeClassRec kTextClass{"TXMLText", []() -> TXMLNode* { return new TXMLText(); }};
const TXMLNodeClassRec kCommentClass{"TXMLComment", []() -> TXMLNode* { return new TXMLComment(); }};
const TXMLNodeClassRec kCDATAClass{"TXMLCDATASection", []() -> TXMLNode* { return new TXMLCDATASection(); }};
const TXMLNodeClassRec kDocTypeClass{"TXMLDocumentType", []() -> TXMLNode* { return new TXMLDocumentType(); }};
const TXMLNodeClassRec kFragmentClass{"TXMLDocumentFragment",
                                      []() -> TXMLNode* { return new TXMLDocumentFragment(); }};
const TXMLNodeClassRec kDocumentClass{"TXMLDocument", []() -> TXMLNode* { return new TXMLDocument(); }};
}  // namespace

TXMLNodeClass TXMLNode::ClassType() { return &kNodeClass; }
TXMLNodeClass TXMLElement::ClassType() { return &kElementClass; }
TXMLNodeClass TXMLAttr::ClassType() { return &kAttrClass; }
TXMLNodeClass TXMLProcessingInstruction::ClassType() { return &kPIClass; }
TXMLNodeClass TXMLCharacterData::ClassType() { return &kCharacterDataClass; }
TXMLNodeClass TXMLText::ClassType() { return &kTextClass; }
TXMLNodeClass TXMLComment::ClassType() { return &kCommentClass; }
TXMLNodeClass TXMLCDATASection::ClassType() { return &kCDATAClass; }
TXMLNodeClass TXMLDocumentType::ClassType() { return &kDocTypeClass; }
TXMLNodeClass TXMLDocumentFragment::ClassType() { return &kFragmentClass; }
TXMLNodeClass TXMLDocument::ClassType() { return &kDocumentClass; }

TXMLNode::TXMLNode() = default;

// Gives up the share of the link record that AcquireLink counted for the node itself. If weak
// references remain, the record stays for them with a null Node.
TXMLNode::~TXMLNode() {
  if (link_) {
    link_->Node = nullptr;
    if (--link_->Refs == 0) delete link_;
    link_ = nullptr;
  }
}

void TXMLNode::BeforeDestruction() noexcept {
  // Weak references read nil from here on.
  if (link_) link_->Node = nullptr;
  // Removes this node from its host's list of hosted nodes and sweeps out entries whose node has
  // already gone. This node's own entry reads null by now, since its link was cut just above.
  if (TXMLNode* host = host_.Get()) {
    auto& list = host->hosted_;
    for (auto it = list.begin(); it != list.end();) {
      if (it->Get() == nullptr || it->Get() == this)
        it = list.erase(it);
      else
        ++it;
    }
  }
}

// Creates the link record on first use with a count of 1 for the node itself, then adds one for
// the caller. The first weak reference thus leaves the count at 2; the node's end brings it to 1
// and the reference's end to 0.
TXMLNodeLink* TXMLNode::AcquireLink() {
  if (!link_) link_ = new TXMLNodeLink{this, 1};
  ++link_->Refs;
  return link_;
}

// The static cast does no checking, so ownerDocument_ must only ever be given a document node. The
// result is null once the document has been destroyed, because the reference is weak.
TXMLDocument* TXMLNode::OwnerDocumentObject() const { return static_cast<TXMLDocument*>(ownerDocument_.Get()); }

// A view has no name of its own and answers with that of the node it wraps. The result is a
// reference into that node, not a copy, so it lasts only as long as the node does.
const UnicodeString& TXMLNode::NameRef() {
  if (wrapped_) return wrapped_->GetNodeObject()->NameRef();
  return nodeName_;
}

TXMLNodeList& TXMLNode::OwnChildren() {
  if (!children_) children_ = new TXMLNodeList(this);
  return *children_;
}

TXMLNamedNodeMap& TXMLNode::OwnAttributes() {
  if (!attributes_) attributes_ = new TXMLNamedNodeMap(this);
  return *attributes_;
}

// The way to the child list that other methods should use. A hosted node shares the list of its
// host; otherwise a list marked stale by a class registration is rebuilt first. OwnChildren
// bypasses both steps.
TXMLNodeList& TXMLNode::Children() {
  if (TXMLNode* host = host_.Get()) return host->Children();
  if (childrenStale_) RebuildChildList();
  return OwnChildren();
}

TXMLNamedNodeMap& TXMLNode::Attributes() {
  if (TXMLNode* host = host_.Get()) return host->Attributes();
  return OwnAttributes();
}

IXMLNamedNodeMapPtr TXMLNode::GetAttributes() { return &Attributes(); }

IXMLNodeListPtr TXMLNode::GetChildNodes() { return &Children(); }

IXMLNodePtr TXMLNode::GetFirstChild() {
  const auto& items = Children().Items();
  return items.empty() ? nullptr : items.front();
}

IXMLNodePtr TXMLNode::GetLastChild() {
  const auto& items = Children().Items();
  return items.empty() ? nullptr : items.back();
}

// A node stores no position, so its place is looked up in the parent's list on each call. Stepping
// through many siblings this way costs a search per step; walking the child list is cheaper. Nil
// without a parent, when the node is not in the list, or at the end.
IXMLNodePtr TXMLNode::GetNextSibling() {
  TXMLNode* parent = parent_.Get();
  if (!parent) return nullptr;
  const auto& items = parent->Children().Items();
  const Integer index = parent->Children().IndexOfObject(this);
  if (index < 0 || static_cast<size_t>(index) + 1 >= items.size()) return nullptr;
  return items[static_cast<size_t>(index) + 1];
}

IXMLNodePtr TXMLNode::GetPreviousSibling() {
  TXMLNode* parent = parent_.Get();
  if (!parent) return nullptr;
  const auto& items = parent->Children().Items();
  const Integer index = parent->Children().IndexOfObject(this);
  if (index <= 0) return nullptr;
  return items[static_cast<size_t>(index) - 1];
}

UnicodeString TXMLNode::GetNodeName() { return NameRef(); }

Byte TXMLNode::GetNodeType() { return wrapped_ ? wrapped_->GetNodeType() : nodeType_; }

// An element's value is joined from its direct children, leaving out elements and comments:
// <a>x<b>y</b>z</a> gives "xz". Other node types return their stored value, and a view asks the
// node it wraps.
UnicodeString TXMLNode::GetNodeValue() {
  if (wrapped_) return wrapped_->GetNodeValue();
  if (nodeType_ != ELEMENT_NODE) return nodeValue_;
  UnicodeString value;
  for (const IXMLNodePtr& child : Children().Items()) {
    const Byte type = child->GetNodeType();
    if (type != ELEMENT_NODE && type != COMMENT_NODE) value += child->GetNodeValue();
  }
  return value;
}

IXMLDocumentPtr TXMLNode::GetOwnerDocument() {
  TXMLDocument* document = OwnerDocumentObject();
  if (!document) return nullptr;
  return IXMLDocumentPtr(static_cast<IXMLDocument*>(document));
}

// The link to the parent is weak, while the parent's child list holds counted references. This
// avoids a cycle, but a node kept alone does not keep its parent alive and then reports nil.
IXMLNodePtr TXMLNode::GetParentNode() { return parent_.Get(); }

void TXMLNode::SetNodeValue(const UnicodeString& value) {
  if (wrapped_) {
    wrapped_->SetNodeValue(value);
    return;
  }
  if (nodeType_ != ELEMENT_NODE) {
    nodeValue_ = value;
    return;
  }
  // An element can take a value only when it has no children, and then gets a new text node, or
  // when its single child is text or CDATA, which is overwritten. Any other content raises an
  // exception, so nested elements are not lost by an assignment; SetText is the call that replaces
  // them.
  TXMLNodeList& children = Children();
  if (!children.Items().empty()) {
    if (!IsTextElement())
      throw EXMLException(NO_MODIFICATION_ALLOWED_ERR, 89, {XmlNodeTypeName(ELEMENT_NODE)});
    children.Items().front()->SetNodeValue(value);
    return;
  }
  IXMLNodePtr text = NewTextNode(value);
  AppendChildObject(text->GetNodeObject());
}

// Sets only the link upwards; the parent's child list is not changed.
void TXMLNode::SetParentNode(const IXMLNodePtr& parent) { parent_ = ObjectOf(parent); }

void TXMLNode::AppendChildObject(TXMLNode* child) {
  OwnChildren();
  Children().MutableItems().push_back(IXMLNodePtr(child));
  child->parent_ = this;
}

// Searches from the end, which finds a recently appended child quickly. A child that is not in the
// list is left alone.
void TXMLNode::RemoveChildObject(TXMLNode* child) {
  auto& items = Children().MutableItems();
  const IXMLNode* target = child;
  for (size_t i = items.size(); i-- > 0;) {
    if (items[i].get() == target) {
      // Holds the child while its entry is erased, because the raw pointer is still used on the
      // following line and the list may have had the last reference.
      IXMLNodePtr keep = std::move(items[i]);
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      if (child->parent_.Get() == this) child->parent_.Reset();
      return;
    }
  }
}

// The list is emptied before the children lose their parent link and are released. A child whose
// parent link already points to another node keeps it.
void TXMLNode::ClearChildren() {
  TXMLNodeList& children = Children();
  std::vector<IXMLNodePtr> old;
  old.swap(children.MutableItems());
  for (const IXMLNodePtr& child : old) {
    TXMLNode* object = child->GetNodeObject();
    if (object->parent_.Get() == this) object->parent_.Reset();
  }
}

// A nil refChild means append. A refChild that is not among the children raises NOT_FOUND_ERR, and
// this is checked before a nil newChild is turned away.
IXMLNodePtr TXMLNode::InsertBefore(const IXMLNodePtr& newChild, const IXMLNodePtr& refChild) {
  if (!refChild) return AppendChild(newChild);
  TXMLNodeList& children = Children();
  const Integer index = children.IndexOf(refChild);
  if (index < 0) throw EXMLException(NOT_FOUND_ERR, u"Invalid RefChild");
  if (!newChild) return nullptr;
  children.Insert(index, newChild);
  newChild->GetNodeObject()->parent_ = this;
  return newChild;
}

IXMLNodePtr TXMLNode::ReplaceChild(const IXMLNodePtr& newChild, const IXMLNodePtr& oldChild) {
  if (!newChild || !oldChild) return nullptr;
  TXMLNodeList& children = Children();
  const Integer index = children.IndexOf(oldChild);
  if (index < 0) return nullptr;
  children.MutableItems()[static_cast<size_t>(index)] = newChild;
  newChild->GetNodeObject()->parent_ = this;
  TXMLNode* old = oldChild->GetNodeObject();
  // The old child loses its parent link only when it has really left: not when it was replaced by
  // itself, belongs to another parent, or still occurs elsewhere in the list.
  if (newChild != oldChild && old->parent_.Get() == this && children.IndexOfObject(oldChild.get()) < 0)
    old->parent_.Reset();
  return oldChild;
}

IXMLNodePtr TXMLNode::RemoveChild(const IXMLNodePtr& child) {
  if (!child) return nullptr;
  TXMLNodeList& children = Children();
  const Integer index = children.IndexOf(child);
  if (index < 0) return nullptr;
  children.Delete(index);
  TXMLNode* object = child->GetNodeObject();
  if (object->parent_.Get() == this && children.IndexOfObject(child.get()) < 0) object->parent_.Reset();
  return child;
}

IXMLNodePtr TXMLNode::AppendChild(const IXMLNodePtr& child) {
  if (!child) return nullptr;
  // Attributes live in their own map, so an element refuses one as a child. GetNodeType is asked
  // and not nodeType_, which makes the test hold for views too.
  if (GetNodeType() == ELEMENT_NODE && child->GetNodeType() == ATTRIBUTE_NODE)
    throw EXMLException(HIERARCHY_REQUEST_ERR, 89, {XmlNodeTypeName(ATTRIBUTE_NODE)});
  Children().Add(child);
  child->GetNodeObject()->parent_ = this;
  return child;
}

bool TXMLNode::HasChildNodes() { return !Children().Items().empty(); }

// True for an element with exactly one child that is text or CDATA, the case in which SetNodeValue
// can overwrite in place. An empty element gives false.
bool TXMLNode::IsTextElement() {
  if (GetNodeType() != ELEMENT_NODE) return false;
  const auto& items = Children().Items();
  if (items.size() != 1) return false;
  const Byte type = items.front()->GetNodeType();
  return type == TEXT_NODE || type == CDATA_SECTION_NODE;
}

IXMLNodePtr TXMLNode::CloneNode(bool deep) { return CloneNodeInto(GetOwnerDocument(), deep); }

// Builds a copy that belongs to the given document, or to none when it is nil. Name, type and
// value are read through the accessors, so copying a view copies the data of the node it wraps.
// Attributes are copied even when deep is false; the copy itself gets no parent.
IXMLNodePtr TXMLNode::CloneNodeInto(const IXMLDocumentPtr& document, bool deep) {
  auto* doc = document ? dynamic_cast<TXMLDocument*>(document->GetNodeObject()) : nullptr;
  const Byte type = GetNodeType();
  const UnicodeString& name = NameRef();
  IXMLNodePtr copy;
  // With a document the node comes from its NewNode and the class configured there; without one,
  // from the built-in class. Storing it in copy takes a reference that keeps it alive through the
  // rest of the method.
  auto make = [&](TXMLNodeClass docClass, TXMLNodeClass freeClass) {
    TXMLNode* node = doc ? doc->NewNode(docClass, type) : NewFree(freeClass);
    copy = node;
    return node;
  };
  switch (type) {
    case ELEMENT_NODE:
      make(doc ? doc->ElementClass : nullptr, TXMLElement::ClassType())->nodeName_ = name;
      break;
    case ATTRIBUTE_NODE:
      make(doc ? doc->AttrClass : nullptr, TXMLAttr::ClassType())->nodeName_ = name;
      break;
    case TEXT_NODE:
      make(doc ? doc->TextClass : nullptr, TXMLText::ClassType());
      break;
    case CDATA_SECTION_NODE:
      make(doc ? doc->CDATASectionClass : nullptr, TXMLCDATASection::ClassType());
      break;
    case PROCESSING_INSTRUCTION_NODE:
      make(doc ? doc->ProcessingInstructionClass : nullptr, TXMLProcessingInstruction::ClassType())->nodeName_ =
          name;
      break;
    case COMMENT_NODE:
      make(doc ? doc->CommentClass : nullptr, TXMLComment::ClassType());
      break;
    case DOCUMENT_NODE:
      copy = new TXMLDocument();
      break;
    case DOCUMENT_FRAGMENT_NODE:
      make(TXMLDocumentFragment::ClassType(), TXMLDocumentFragment::ClassType());
      break;
    case NOTATION_NODE:
      throw EXMLException(0, u"Invalid operation: cannot clone Notation node");
    case ENTITY_REFERENCE_NODE:
    case ENTITY_NODE:
    case DOCUMENT_TYPE_NODE:
      XML_NYI("CloneNode");
    default:
      return nullptr;
  }
  TXMLNode* target = copy->GetNodeObject();
  // An element's value lives in its children, which a deep copy copies.
  if (type != ELEMENT_NODE) target->SetNodeValue(GetNodeValue());
  // The nodes of a copied document belong to the copy.
  IXMLDocumentPtr childDocument = type == DOCUMENT_NODE ? XMLCast<IXMLDocument>(copy) : document;
  // The copies go straight into the target's own map. The source names were already distinct, so
  // no search for an existing entry is needed.
  for (const IXMLNodePtr& attribute : Attributes().Items())
    target->OwnAttributes().Add(attribute->CloneNodeInto(childDocument, deep));
  if (deep) {
    for (const IXMLNodePtr& child : Children().Items()) {
      IXMLNodePtr childCopy = child->CloneNodeInto(childDocument, deep);
      if (childCopy) target->AppendChildObject(childCopy->GetNodeObject());
    }
  }
  return copy;
}

UnicodeString TXMLNode::GetAttribute(const UnicodeString& name) {
  IXMLNode* attribute = Attributes().FindItem(name);
  return attribute ? attribute->GetNodeValue() : UnicodeString();
}

void TXMLNode::SetAttribute(const UnicodeString& name, const UnicodeString& value) {
  TXMLNamedNodeMap& attributes = Attributes();
  IXMLNodePtr attribute = attributes.FindItem(name);
  // An existing attribute keeps its node and only gets the new value, so references to it held
  // elsewhere see the change.
  if (!attribute) attribute = NewAttribute(name);
  attribute->SetNodeValue(value);
  attributes.SetNamedItem(attribute);
}

void TXMLNode::RemoveAttribute(const UnicodeString& name) { XML_NYI("RemoveAttribute"); }

IXMLAttrPtr TXMLNode::GetAttributeNode(const UnicodeString& name) {
  return XMLCast<IXMLAttr>(Attributes().FindItem(name));
}

void TXMLNode::RemoveAttributeNode(const IXMLAttrPtr& attribute) { XML_NYI("RemoveAttributeNode"); }

namespace {
// Depth-first, adding a node before its descendants, so the matches come in document order. The
// walk goes on below a match, so nested elements of the same name are found as well.
void CollectElementsByTagName(TXMLNode* node, const UnicodeString& name, TXMLNodeList& result) {
  for (const IXMLNodePtr& child : node->Children().Items()) {
    TXMLNode* object = child->GetNodeObject();
    if (object->GetNodeType() == ELEMENT_NODE && SameXmlName(object->NameRef(), name)) result.Add(child);
    CollectElementsByTagName(object, name, result);
  }
}
}  // namespace

IXMLNodeListPtr TXMLNode::GetElementsByTagName(const UnicodeString& name) {
  // The matches are gathered into a new list at the time of the call; later changes to the tree do
  // not appear in it.
  TXMLPtr<TXMLNodeList> result = new TXMLNodeList();
  TXMLNode* start = this;
  if (GetNodeType() == DOCUMENT_NODE) {
    if (TXMLDocument* document = dynamic_cast<TXMLDocument*>(this))
      start = document->GetDocumentElement()->GetNodeObject();
  }
  CollectElementsByTagName(start, name, *result);
  return result;
}

bool TXMLNode::PreservesWhiteSpace() const {
  TXMLDocument* document = OwnerDocumentObject();
  return document && document->GetPreserveWhiteSpace();
}

// Trims the value unless the owner document preserves white space. A node without a document has
// its text trimmed.
UnicodeString TXMLNode::GetText() {
  UnicodeString value = GetNodeValue();
  if (PreservesWhiteSpace()) return value;
  return TrimXmlWhiteSpace(value);
}

void TXMLNode::SetText(const UnicodeString& text) {
  ClearChildren();
  if (!text.empty()) AppendChildObject(NewTextNode(text)->GetNodeObject());
}

// Writes the node as UTF-16 into memory and copies the characters out, without the two bytes at
// the start. A stream of 10 bytes gives (10 - 2) / 2 = 4 characters; one of 2 bytes or less gives
// an empty string.
UnicodeString TXMLNode::GetXML() {
  TMemoryStream memory;
  {
    TXMLPtr<TXMLTextStream> stream = new TXMLTextStream(memory, CP_UTF16, TXMLTextStream::ModeWrite);
    stream->SetOutputFormat(xofNone);
    WriteToStream(*stream);
    // Buffered text has to reach the memory stream before its size is taken below; the block then
    // ends the use of the text stream.
    stream->Flush();
  }
  const Int64 size = memory.Size();
  if (size <= 2) return UnicodeString();
  UnicodeString xml(static_cast<size_t>((size - 2) / 2), u'\0');
  std::memcpy(xml.data(), static_cast<const Byte*>(memory.Memory()) + 2, xml.size() * 2);
  return xml;
}

// Without children it returns before touching the indentation, so each IncIndent is matched by a
// DecIndent unless a child's writing throws.
void TXMLNode::WriteChildren(IXMLTextStream& stream) {
  const auto& items = Children().Items();
  if (items.empty()) return;
  stream.IncIndent();
  for (const IXMLNodePtr& child : items) child->WriteToStream(stream);
  stream.DecIndent();
}

void TXMLNode::WriteToStream(IXMLTextStream& stream) { WriteChildren(stream); }

void TXMLNode::ReadFromStream(TXMLTextStream& stream) {}

bool TXMLNode::IsEmpty() { return Children().Items().empty() && Attributes().Items().empty(); }

// A missing child and a child without text both give an empty string; callers that need the
// difference must look the child up themselves.
UnicodeString TXMLNode::GetChildValue(const UnicodeString& name) {
  IXMLNode* child = Children().FindItem(name);
  return child ? child->GetNodeValue() : UnicodeString();
}

// The first child of that name gets the value under the rules of SetNodeValue, so one with nested
// elements raises an exception. If there is none, an element with a text node is appended.
void TXMLNode::SetChildValue(const UnicodeString& name, const UnicodeString& value) {
  if (IXMLNode* child = Children().FindItem(name)) {
    child->SetNodeValue(value);
    return;
  }
  IXMLNodePtr element = AddChild(name);
  IXMLNodePtr text = NewTextNode(value);
  element->GetNodeObject()->AppendChildObject(text->GetNodeObject());
}

IXMLNodePtr TXMLNode::AddChild(const UnicodeString& name) { return AppendChild(NewElement(name)); }

IXMLNodePtr TXMLNode::AddChildElement(const UnicodeString& name) { return AddChild(name); }

IXMLNodePtr TXMLNode::FindOrAddChild(const UnicodeString& name) {
  if (IXMLNode* child = Children().FindItem(name)) return child;
  return AddChild(name);
}

// Finds or creates the attribute. An empty value means "leave as is": an existing attribute keeps
// what it has, and SetAttribute is the call that clears one.
IXMLAttrPtr TXMLNode::EnsureAttribute(const UnicodeString& name, const UnicodeString& value) {
  TXMLNamedNodeMap& attributes = Attributes();
  IXMLNodePtr attribute = attributes.FindItem(name);
  if (!attribute) {
    attribute = NewAttribute(name);
    attributes.Add(attribute);
  }
  if (!value.empty()) attribute->SetNodeValue(value);
  return XMLCast<IXMLAttr>(attribute);
}

// The document creates the node when there is one, so that the node belongs to it. This also
// covers a node that has outlived its document, since the weak reference then reads null.
IXMLNodePtr TXMLNode::NewTextNode(const UnicodeString& text) {
  if (TXMLDocument* document = OwnerDocumentObject()) return document->CreateTextNode(text);
  IXMLNodePtr node = NewFree(TXMLText::ClassType());
  node->SetNodeValue(text);
  return node;
}

IXMLNodePtr TXMLNode::NewElement(const UnicodeString& name) {
  if (TXMLDocument* document = OwnerDocumentObject()) return document->CreateElement(name);
  TXMLNode* node = NewFree(TXMLElement::ClassType());
  node->nodeName_ = name;
  return node;
}

IXMLNodePtr TXMLNode::NewAttribute(const UnicodeString& name) {
  if (TXMLDocument* document = OwnerDocumentObject()) return document->CreateAttribute(name);
  TXMLNode* node = NewFree(TXMLAttr::ClassType());
  node->nodeName_ = name;
  return node;
}

// Works on the stored lists and not through Children(), so detaching neither rebuilds a stale list
// nor reaches into a host's children.
void TXMLNode::DetachFromDocument() {
  ownerDocument_.Reset();
  if (children_) {
    for (const IXMLNodePtr& child : children_->Items()) child->GetNodeObject()->DetachFromDocument();
  }
  if (attributes_) {
    for (const IXMLNodePtr& attribute : attributes_->Items()) attribute->GetNodeObject()->DetachFromDocument();
  }
}

// ---- Node-class registration and views -------------------------------------

void TXMLNode::RegisterChildNode(const UnicodeString& tagName, TXMLNodeClass nodeClass) {
  // The host resolves the children for its hosted nodes, so the registration has to be kept there.
  if (TXMLNode* host = host_.Get()) {
    host->RegisterChildNode(tagName, nodeClass);
    return;
  }
  auto it = childClasses_.begin();
  for (; it != childClasses_.end(); ++it) {
    if (it->TagName == tagName) break;
  }
  // For a tag already registered, a class replaces the old one and nil removes the entry.
  // ResolveChild then hands out the plain node again.
  if (it == childClasses_.end())
    childClasses_.push_back({tagName, nodeClass});
  else if (nodeClass)
    it->NodeClass = nodeClass;
  else
    childClasses_.erase(it);
  // The views are not remade now but at the next call of Children(), so several registrations in a
  // row cost a single rebuild.
  childrenStale_ = true;
}

void TXMLNode::RegisterChildNodes(const std::vector<UnicodeString>& tagNames,
                                  const std::vector<TXMLNodeClass>& nodeClasses) {
  // Checked before the first registration, so lists of different lengths change nothing.
  if (tagNames.size() != nodeClasses.size())
    throw EXMLException(0, u"Mismatched paramaters to RegisterChildNodes");
  for (size_t i = 0; i < tagNames.size(); ++i) RegisterChildNode(tagNames[i], nodeClasses[i]);
}

// Chooses what stands in the child list for a child: the plain node, or a new view of the class
// registered for its tag. A nil class and TXMLNode itself both mean the plain node.
IXMLNodePtr TXMLNode::ResolveChild(const IXMLNodePtr& child) {
  TXMLNode* object = child->GetNodeObject();
  // If the entry is already a view, its wrapped node is used, so a rebuild with other classes does
  // not stack one view on another.
  IXMLNodePtr underlying = object->wrapped_ ? object->wrapped_ : child;
  TXMLNode* host = host_.Get();
  const TNodeClassArray& classes = host ? host->childClasses_ : childClasses_;
  if (classes.empty()) return underlying;
  const UnicodeString& name = object->NameRef();
  TXMLNodeClass nodeClass = nullptr;
  for (const TNodeClassInfo& info : classes) {
    if (SameXmlName(info.TagName, name)) {
      nodeClass = info.NodeClass;
      break;
    }
  }
  if (!nodeClass || nodeClass == TXMLNode::ClassType()) return underlying;
  TXMLPtr<TXMLNode> view = nodeClass->NewInstance();
  view->InitView(underlying, ownerDocument_.Get(), this);
  return view;
}

// Turns a fresh instance into a view of wrapped. The children are resolved by the classes
// registered on this view, not on its parent, so views can nest level by level. Each attribute
// gets a wrapper too, through which reads and writes reach the real attribute.
void TXMLNode::InitView(const IXMLNodePtr& wrapped, TXMLNode* ownerDocument, TXMLNode* parent) {
  wrapped_ = wrapped;
  ownerDocument_ = ownerDocument;
  parent_ = parent;
  TXMLPtr<TXMLNodeList> children = new TXMLNodeList(this);
  TXMLNode* source = wrapped->GetNodeObject();
  for (const IXMLNodePtr& child : source->Children().Items()) children->Add(ResolveChild(child));
  children_ = children;
  TXMLNamedNodeMap& attributes = OwnAttributes();
  for (const IXMLNodePtr& attribute : source->Attributes().Items()) {
    TXMLPtr<TXMLNode> view = new TXMLAttr();
    view->wrapped_ = attribute;
    view->ownerDocument_ = ownerDocument;
    attributes.Add(view.get());
  }
}

// A view starts again from the wrapped node's children, any other node from its present list. The
// result goes into a new list, so someone still holding the old one can finish walking it.
void TXMLNode::RebuildChildList() {
  // Cleared first, so that a call of Children() on this node during the rebuild does not start
  // another one.
  childrenStale_ = false;
  std::vector<IXMLNodePtr> source;
  if (wrapped_)
    source = wrapped_->GetNodeObject()->Children().Items();
  else if (children_)
    source = children_->Items();
  TXMLPtr<TXMLNodeList> list = new TXMLNodeList(this);
  for (const IXMLNodePtr& child : source) list->Add(ResolveChild(child));
  SetChildList(list.get());
}

// Adopts a TXMLNodeList as it is, shared and not copied; any other list is copied item by item,
// and nil gives an empty list. A node with a live host returns at once, because Children() answers
// from the host.
void TXMLNode::SetChildList(const IXMLNodeListPtr& list) {
  if (host_.Get()) return;
  if (auto* ours = dynamic_cast<TXMLNodeList*>(list.get())) {
    children_ = ours;
  } else {
    TXMLPtr<TXMLNodeList> copy = new TXMLNodeList(this);
    if (list) {
      for (Integer i = 0; i < list->GetLength(); ++i) copy->Add(list->GetItem(i));
    }
    children_ = copy;
  }
  for (const TXMLNodeRef& hosted : hosted_) {
    if (TXMLNode* node = hosted.Get()) node->SetChildList(list);
  }
}

TXMLPtr<TXMLNode> TXMLNode::CreateHostedNode(TXMLNodeClass nodeClass, const TXMLHostRecord& record,
                                             const UnicodeString& data) {
  // Climbs to the outermost host, so a node created from a hosted node hangs on the same host and
  // Children() has one step to go.
  TXMLNode* host = this;
  while (TXMLNode* next = host->host_.Get()) host = next;
  TXMLPtr<TXMLNode> view = nodeClass->NewInstance();
  view->wrapped_ = host->wrapped_;
  view->parent_ = host->parent_;
  view->ownerDocument_ = host->ownerDocument_;
  view->host_ = host;
  // Held as a weak reference: the host does not keep its hosted nodes alive, and each one removes
  // its entry in BeforeDestruction.
  host->hosted_.emplace_back(view.get());
  view->AssignHostedData(record, data);
  if (host->children_) view->SetChildList(host->children_.get());
  return view;
}
