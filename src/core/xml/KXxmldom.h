#pragma once
// The program's own XML document model: nodes, lists, the lenient parser,
// the writer, a small path language and the document-level file functions.
//
// Every XML file of the program (skins, language files, form files,
// catalogues, settings) is read into these nodes and written back from them.
// Reading is lenient: no validation, no namespaces, no DTD processing. Names
// compare case-insensitively for the letters A-Z only, except that an end tag
// must match its start tag exactly. Text is UTF-16; a character is one UTF-16
// unit.
//
// Lifetime: nodes, lists and the other objects here are reference counted.
// They are handled through TXMLPtr<I>, a small intrusive smart pointer, and
// live while a TXMLPtr refers to them. A tree is kept alive from the top: a
// node holds its child list and attribute map, the lists hold their items.
// Parent, owner-document and host links are weak: they never keep a node
// alive and read as nil once the node they name is gone.
//
// Threads: a document and its nodes belong to one thread at a time; there are
// no locks. Distinct documents may live on distinct threads (the reference
// counts themselves are atomic, so a document may be handed over).
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

class TStream;
class TXtTextStream;

// ============================================================================
// Reference counting
// ============================================================================
//
// IXMLInterface is the root of the reference-counted interfaces of this unit,
// with the two counting operations of a COM interface. The COM layer can adopt
// these objects by deriving its IUnknown-style root from IXMLInterface (or
// by adding QueryInterface on top: here "supports interface X" is a
// dynamic_cast, see XMLCast). Every interface derives from it virtually, so an
// object that implements several interfaces has one count.

class IXMLInterface {
public:
  virtual Integer _AddRef() noexcept = 0;
  virtual Integer _Release() noexcept = 0;

protected:
  virtual ~IXMLInterface() = default;
};

// The implementation of the count, as a platform interfaced object: a new
// object starts at 0, the first TXMLPtr takes it to 1, and the release that
// takes it back to 0 destroys the object (after BeforeDestruction).
class TXMLInterfacedObject : public virtual IXMLInterface {
public:
  TXMLInterfacedObject(const TXMLInterfacedObject&) = delete;
  TXMLInterfacedObject& operator=(const TXMLInterfacedObject&) = delete;

  Integer _AddRef() noexcept override;
  Integer _Release() noexcept override;
  Integer RefCount() const noexcept { return refCount_.load(std::memory_order_relaxed); }

protected:
  TXMLInterfacedObject() = default;
  ~TXMLInterfacedObject() override = default;
  // Runs once, when the last reference goes and before the destructor. The
  // count is held high meanwhile, so references taken and dropped here do not
  // destroy the object a second time.
  virtual void BeforeDestruction() noexcept {}

private:
  std::atomic<Integer> refCount_{0};
};

// A counted reference to an object that implements T (an interface of this
// unit or one of its classes).
template <class T>
class TXMLPtr {
public:
  TXMLPtr() noexcept = default;
  TXMLPtr(std::nullptr_t) noexcept {}
  TXMLPtr(T* p) noexcept : p_(p) {
    if (p_) p_->_AddRef();
  }
  TXMLPtr(const TXMLPtr& other) noexcept : TXMLPtr(other.p_) {}
  TXMLPtr(TXMLPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TXMLPtr(const TXMLPtr<U>& other) noexcept : TXMLPtr(static_cast<T*>(other.get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TXMLPtr(TXMLPtr<U>&& other) noexcept : p_(other.detach()) {}
  ~TXMLPtr() {
    if (p_) p_->_Release();
  }

  TXMLPtr& operator=(TXMLPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  T& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Gives up the reference without releasing it.
  T* detach() noexcept { return std::exchange(p_, nullptr); }
  void reset() noexcept { TXMLPtr().swap(*this); }
  void swap(TXMLPtr& other) noexcept { std::swap(p_, other.p_); }

private:
  T* p_ = nullptr;
};

// Object identity of two references (whatever interface each one names).
template <class T, class U>
bool operator==(const TXMLPtr<T>& a, const TXMLPtr<U>& b) noexcept {
  const IXMLInterface* pa = a.get();
  const IXMLInterface* pb = b.get();
  return pa == pb;
}
template <class T>
bool operator==(const TXMLPtr<T>& a, std::nullptr_t) noexcept {
  return !a;
}

// The reference as another interface, nil when the object does not support
// it (the interface query of this unit).
template <class T, class U>
TXMLPtr<T> XMLCast(const TXMLPtr<U>& p) {
  return TXMLPtr<T>(dynamic_cast<T*>(p.get()));
}
template <class T, class U>
TXMLPtr<T> XMLCast(U* p) {
  return TXMLPtr<T>(dynamic_cast<T*>(p));
}

// ============================================================================
// Node kinds, formats, error codes
// ============================================================================

constexpr Byte ELEMENT_NODE = 1;
constexpr Byte ATTRIBUTE_NODE = 2;
constexpr Byte TEXT_NODE = 3;
constexpr Byte CDATA_SECTION_NODE = 4;
constexpr Byte ENTITY_REFERENCE_NODE = 5;  // no class creates these
constexpr Byte ENTITY_NODE = 6;            // no class creates these
constexpr Byte PROCESSING_INSTRUCTION_NODE = 7;
constexpr Byte COMMENT_NODE = 8;
constexpr Byte DOCUMENT_NODE = 9;
constexpr Byte DOCUMENT_TYPE_NODE = 10;
constexpr Byte DOCUMENT_FRAGMENT_NODE = 11;
constexpr Byte NOTATION_NODE = 12;  // no class creates these

// "ELEMENT", "ATTRIBUTE", ... for the codes 1 to 12; "" for others.
UnicodeString XmlNodeTypeName(Byte nodeType);

// Output formats of the writer.
constexpr Byte xofNone = 0;         // no line breaks, no indentation
constexpr Byte xofLineBreaks = 1;   // CR LF between lines
constexpr Byte xofIndent = 2;       // CR LF and two spaces per level; empty elements end in " />"
// Added to an output format: line breaks inside text and attribute values are
// written exactly, a CR as "&#13;" and an LF as "&#10;", instead of each
// break (CR, LF or CR LF) becoming one "&#10;". For files whose values must
// read back unchanged, CRs included.
constexpr Byte xofKeepCarriageReturns = 0x10;

// DOM error codes carried by EXMLException.
constexpr int HIERARCHY_REQUEST_ERR = 3;        // a node inserted where it does not belong
constexpr int INVALID_CHARACTER_ERR = 5;        // every parse error and the "]]>" rule
constexpr int NO_MODIFICATION_ALLOWED_ERR = 7;
constexpr int NOT_FOUND_ERR = 8;

// Elements may nest this deep in a document being read; deeper nesting is a
// parse error rather than a stack overflow.
constexpr int XmlMaxNestingDepth = 1000;

// One entry of the parse-message table (numbers 0 to 130).
struct TErrorInfo {
  int Number;
  const char16_t* Text;  // also the format of the message
};
constexpr int XmlErrorInfoCount = 131;
// The table entry of a message number; number 0 ("%s") for numbers outside it.
const TErrorInfo& XmlErrorInfo(int number);

// Failures of the document model and the parser.
class EXMLException : public Exception {
public:
  // A message of the parse-message table, formatted with the arguments.
  EXMLException(int code, int messageNumber, std::initializer_list<TVarRec> args = {});
  // A plain message (no table entry: MessageNumber() is -1).
  EXMLException(int code, const UnicodeString& message);
  const char* ClassName() const override { return "EXMLException"; }
  int Code() const { return code_; }
  int MessageNumber() const { return messageNumber_; }

private:
  int code_;
  int messageNumber_;
};

// ============================================================================
// Interfaces
// ============================================================================

class IXMLNode;
class IXMLNodeInternal;
class IXMLElement;
class IXMLAttr;
class IXMLProcessingInstruction;
class IXMLCharacterData;
class IXMLText;
class IXMLComment;
class IXMLCDATASection;
class IXMLDocumentType;
class IXMLDocumentFragment;
class IXMLDocument;
class IXMLCustomList;
class IXMLNodeList;
class IXMLNamedNodeMap;
class IXMLNodeEnumerator;
class IXMLParseError;
class IXMLTextStream;

using IXMLNodePtr = TXMLPtr<IXMLNode>;
using IXMLNodeInternalPtr = TXMLPtr<IXMLNodeInternal>;
using IXMLElementPtr = TXMLPtr<IXMLElement>;
using IXMLAttrPtr = TXMLPtr<IXMLAttr>;
using IXMLProcessingInstructionPtr = TXMLPtr<IXMLProcessingInstruction>;
using IXMLCharacterDataPtr = TXMLPtr<IXMLCharacterData>;
using IXMLTextPtr = TXMLPtr<IXMLText>;
using IXMLCommentPtr = TXMLPtr<IXMLComment>;
using IXMLCDATASectionPtr = TXMLPtr<IXMLCDATASection>;
using IXMLDocumentTypePtr = TXMLPtr<IXMLDocumentType>;
using IXMLDocumentFragmentPtr = TXMLPtr<IXMLDocumentFragment>;
using IXMLDocumentPtr = TXMLPtr<IXMLDocument>;
using IXMLCustomListPtr = TXMLPtr<IXMLCustomList>;
using IXMLNodeListPtr = TXMLPtr<IXMLNodeList>;
using IXMLNamedNodeMapPtr = TXMLPtr<IXMLNamedNodeMap>;
using IXMLNodeEnumeratorPtr = TXMLPtr<IXMLNodeEnumerator>;
using IXMLParseErrorPtr = TXMLPtr<IXMLParseError>;
using IXMLTextStreamPtr = TXMLPtr<IXMLTextStream>;

class TXMLNode;
class TXMLDocument;

// A node class, as the document's factories and the child-class registration
// instantiate it: a new instance of TXMLNode or one of its descendants.
// Obtain one with T::ClassType() for the classes of this unit or
// XMLNodeClassOf<T>() for a class of your own.
struct TXMLNodeClassRec {
  const char* ClassName;
  TXMLNode* (*NewInstance)();
};
using TXMLNodeClass = const TXMLNodeClassRec*;

// The 16-byte record that CreateHostedNode hands to a hosted view.
using TXMLHostRecord = std::array<Byte, 16>;

class IXMLNode : public virtual IXMLInterface {
public:
  virtual IXMLNamedNodeMapPtr GetAttributes() = 0;
  virtual IXMLNodeListPtr GetChildNodes() = 0;
  virtual IXMLNodePtr GetFirstChild() = 0;
  virtual IXMLNodePtr GetLastChild() = 0;
  virtual IXMLNodePtr GetNextSibling() = 0;
  virtual UnicodeString GetNodeName() = 0;
  virtual Byte GetNodeType() = 0;
  virtual UnicodeString GetNodeValue() = 0;
  virtual IXMLDocumentPtr GetOwnerDocument() = 0;
  virtual IXMLNodePtr GetParentNode() = 0;
  virtual IXMLNodePtr GetPreviousSibling() = 0;
  virtual void SetNodeValue(const UnicodeString& value) = 0;
  virtual void SetParentNode(const IXMLNodePtr& parent) = 0;
  virtual IXMLNodePtr InsertBefore(const IXMLNodePtr& newChild, const IXMLNodePtr& refChild) = 0;
  virtual IXMLNodePtr ReplaceChild(const IXMLNodePtr& newChild, const IXMLNodePtr& oldChild) = 0;
  virtual IXMLNodePtr RemoveChild(const IXMLNodePtr& child) = 0;
  virtual IXMLNodePtr AppendChild(const IXMLNodePtr& child) = 0;
  virtual bool HasChildNodes() = 0;
  virtual bool IsTextElement() = 0;
  virtual IXMLNodePtr CloneNode(bool deep) = 0;
  virtual IXMLNodePtr CloneNodeInto(const IXMLDocumentPtr& document, bool deep) = 0;
  virtual UnicodeString GetAttribute(const UnicodeString& name) = 0;
  virtual void SetAttribute(const UnicodeString& name, const UnicodeString& value) = 0;
  virtual void RemoveAttribute(const UnicodeString& name) = 0;
  virtual IXMLAttrPtr GetAttributeNode(const UnicodeString& name) = 0;
  virtual TXMLNode* GetNodeObject() = 0;
  virtual void RemoveAttributeNode(const IXMLAttrPtr& attribute) = 0;
  virtual IXMLNodeListPtr GetElementsByTagName(const UnicodeString& name) = 0;
  virtual UnicodeString GetText() = 0;
  virtual void SetText(const UnicodeString& text) = 0;
  virtual UnicodeString GetXML() = 0;
  virtual void WriteToStream(IXMLTextStream& stream) = 0;
  virtual bool IsEmpty() = 0;
  virtual IXMLNodePtr GetDOMNode() = 0;
  virtual IXMLNodePtr SelectSingleNode(const UnicodeString& expression) = 0;
  virtual IXMLNodeListPtr SelectNodes(const UnicodeString& expression) = 0;
  virtual UnicodeString GetChildValue(const UnicodeString& name) = 0;
  virtual void SetChildValue(const UnicodeString& name, const UnicodeString& value) = 0;
  virtual IXMLNodePtr AddChild(const UnicodeString& name) = 0;
  virtual IXMLNodePtr AddChildElement(const UnicodeString& name) = 0;
  virtual IXMLNodePtr FindOrAddChild(const UnicodeString& name) = 0;
  virtual IXMLAttrPtr EnsureAttribute(const UnicodeString& name, const UnicodeString& value) = 0;
};

class IXMLNodeInternal : public virtual IXMLNode {
public:
  virtual void DetachFromDocument() = 0;
  virtual void ClearParent() = 0;
  virtual void RegisterChildNode(const UnicodeString& tagName, TXMLNodeClass nodeClass) = 0;
  virtual void RegisterChildNodes(const std::vector<UnicodeString>& tagNames,
                                  const std::vector<TXMLNodeClass>& nodeClasses) = 0;
  virtual TXMLPtr<TXMLNode> CreateHostedNode(TXMLNodeClass nodeClass, const TXMLHostRecord& record,
                                             const UnicodeString& data) = 0;
  virtual void SetNodeTag(Integer tag) = 0;
  virtual Integer GetNodeTag() = 0;
};

class IXMLElement : public virtual IXMLNode {
public:
  virtual void SetTagName(const UnicodeString& name) = 0;
};

class IXMLAttr : public virtual IXMLNode {
public:
  virtual UnicodeString GetName() = 0;
  virtual bool GetSpecified() = 0;
  virtual UnicodeString GetValue() = 0;
  virtual void SetValue(const UnicodeString& value) = 0;
};

class IXMLProcessingInstruction : public virtual IXMLNode {
public:
  virtual UnicodeString GetData() = 0;
  virtual UnicodeString GetTarget() = 0;
};

class IXMLCharacterData : public virtual IXMLNode {
public:
  virtual UnicodeString GetData() = 0;
  virtual Integer GetLength() = 0;
  virtual void SetData(const UnicodeString& data) = 0;
  // Not implemented: each fails with an assertion and changes nothing.
  virtual UnicodeString SubstringData(Integer offset, Integer count) = 0;
  virtual void AppendData(const UnicodeString& data) = 0;
  virtual void InsertData(Integer offset, const UnicodeString& data) = 0;
  virtual void DeleteData(Integer offset, Integer count) = 0;
  virtual void ReplaceData(Integer offset, Integer count, const UnicodeString& data) = 0;
};

class IXMLText : public virtual IXMLCharacterData {
public:
  virtual IXMLTextPtr SplitText(Integer offset) = 0;  // not implemented
};

class IXMLComment : public virtual IXMLCharacterData {};
class IXMLCDATASection : public virtual IXMLText {};
class IXMLDocumentType : public virtual IXMLText {};
class IXMLDocumentFragment : public virtual IXMLNode {};

class IXMLDocument : public virtual IXMLNode {
public:
  virtual IXMLDocumentTypePtr GetDocType() = 0;
  virtual IXMLNodePtr GetDocumentElement() = 0;
  virtual void SetDocumentElement(const IXMLNodePtr& element) = 0;
  virtual bool GetPreserveWhiteSpace() = 0;
  virtual void SetPreserveWhiteSpace(bool value) = 0;
  virtual IXMLAttrPtr CreateAttribute(const UnicodeString& name) = 0;
  virtual IXMLCDATASectionPtr CreateCDATASection(const UnicodeString& text) = 0;
  virtual IXMLCommentPtr CreateComment(const UnicodeString& text) = 0;
  virtual IXMLDocumentTypePtr CreateDocType(const UnicodeString& text) = 0;
  virtual IXMLDocumentFragmentPtr CreateDocumentFragment() = 0;
  virtual IXMLElementPtr CreateElement(const UnicodeString& name) = 0;
  virtual void CreateEntityReference(const UnicodeString& name) = 0;  // not implemented
  virtual IXMLProcessingInstructionPtr CreateProcessingInstruction(const UnicodeString& target,
                                                                   const UnicodeString& data) = 0;
  virtual IXMLTextPtr CreateTextNode(const UnicodeString& text) = 0;
  virtual bool LoadFromFile(const UnicodeString& fileName) = 0;
  virtual bool LoadFromStream(TStream& stream, Word defaultCodePage) = 0;
  virtual void SaveToFile(const UnicodeString& fileName, Byte outputFormat, Word codePage) = 0;
  virtual void SaveToStream(TStream& stream, Byte outputFormat, Word codePage) = 0;
  virtual bool LoadXML(const UnicodeString& xml) = 0;
  virtual IXMLNodePtr GetDocBinding(const UnicodeString& tagName, TXMLNodeClass nodeClass) = 0;
  virtual IXMLParseErrorPtr GetParseError() = 0;
  virtual UnicodeString GetVersion() = 0;
  virtual UnicodeString GetEncoding() = 0;
  virtual UnicodeString GetStandalone() = 0;
  virtual void SetVersion(const UnicodeString& value) = 0;
  virtual void SetEncoding(const UnicodeString& value) = 0;
  virtual void SetStandalone(const UnicodeString& value) = 0;
};

class IXMLNodeEnumerator : public virtual IXMLInterface {
public:
  virtual bool MoveNext() = 0;
  virtual IXMLNodePtr GetCurrent() = 0;
};

// The list operations add and remove items only: they never set or clear
// parent links.
class IXMLCustomList : public virtual IXMLInterface {
public:
  virtual Integer GetLength() = 0;
  virtual IXMLNodePtr GetItem(Integer index) = 0;  // EListError outside the list
  virtual IXMLNodePtr GetNode(const UnicodeString& name) = 0;  // EXMLException when missing
  virtual Integer Add(const IXMLNodePtr& node) = 0;
  virtual Integer IndexOf(const IXMLNodePtr& node) = 0;
  virtual void Insert(Integer index, const IXMLNodePtr& node) = 0;
  virtual Integer Remove(const IXMLNodePtr& node) = 0;
  virtual void Delete(Integer index) = 0;
  virtual void Clear() = 0;
  virtual IXMLNodePtr FindNode(const UnicodeString& name) = 0;
  virtual Integer IndexOfName(const UnicodeString& name) = 0;
  virtual Integer RemoveByName(const UnicodeString& name) = 0;
  virtual IXMLNodeEnumeratorPtr GetEnumerator() = 0;
};

class IXMLNodeList : public virtual IXMLCustomList {
public:
  virtual IXMLNodePtr AddNode(const IXMLNodePtr& node) = 0;
  virtual void Reset() = 0;
  virtual IXMLNodePtr NextNode() = 0;
};

class IXMLNamedNodeMap : public virtual IXMLCustomList {
public:
  virtual IXMLNodePtr GetNamedItem(const UnicodeString& name) = 0;
  virtual void SetNamedItem(const IXMLNodePtr& node) = 0;
  virtual IXMLNodePtr RemoveNamedItem(const UnicodeString& name) = 0;
};

class IXMLParseError : public virtual IXMLInterface {
public:
  virtual Integer GetErrorCode() = 0;
  virtual Integer GetFilePos() = 0;
  virtual Integer GetLine() = 0;
  virtual Integer GetLinePos() = 0;
  virtual UnicodeString GetReason() = 0;
  virtual UnicodeString GetSrcText() = 0;
  virtual UnicodeString GetURL() = 0;
};

// The character channel of the parser and the writer.
class IXMLTextStream : public virtual IXMLInterface {
public:
  virtual Word GetCodePage() = 0;
  virtual void SetCodePage(Word codePage) = 0;
  virtual Byte GetOutputFormat() = 0;
  virtual void SetOutputFormat(Byte format) = 0;
  virtual void IncIndent() = 0;
  virtual void DecIndent() = 0;
  virtual void WriteLineBreak(bool force) = 0;
  virtual void UnreadChar() = 0;
  virtual bool ReadChar(WideChar& c) = 0;
  virtual bool ReadString(Integer count, UnicodeString& s) = 0;
  virtual void AppendChar(WideChar c) = 0;
  virtual UnicodeString TakeBuffer() = 0;
  virtual Integer BufferLength() = 0;
  virtual void ClearBuffer() = 0;
  virtual void WriteText(std::u16string_view text) = 0;
  // The text escaped as EscapeXmlText does, with every LF first written as
  // CR LF when expandLineFeeds is set; no intermediate string.
  virtual void WriteEscapedText(std::u16string_view text, bool escapeApostrophes, bool expandLineFeeds) = 0;
  // Hands what was written so far to the underlying stream.
  virtual void Flush() = 0;
};

// ============================================================================
// Weak node links
// ============================================================================

// The block a node shares with the weak references to it; the node clears
// it when it goes away.
struct TXMLNodeLink {
  TXMLNode* Node;
  Cardinal Refs;
};

// A weak reference to a node: reads as nil once the node is destroyed.
class TXMLNodeRef {
public:
  TXMLNodeRef() noexcept = default;
  explicit TXMLNodeRef(TXMLNode* node);
  TXMLNodeRef(const TXMLNodeRef& other) noexcept;
  TXMLNodeRef& operator=(const TXMLNodeRef& other) noexcept;
  TXMLNodeRef& operator=(TXMLNode* node);
  ~TXMLNodeRef();
  TXMLNode* Get() const noexcept { return link_ ? link_->Node : nullptr; }
  void Reset() noexcept;

private:
  TXMLNodeLink* link_ = nullptr;
};

// ============================================================================
// Lists
// ============================================================================

class TXMLNodeList;
class TXMLNamedNodeMap;

class TXMLCustomList : public TXMLInterfacedObject, public virtual IXMLCustomList {
public:
  explicit TXMLCustomList(TXMLNode* owner = nullptr);

  Integer GetLength() override { return static_cast<Integer>(items_.size()); }
  IXMLNodePtr GetItem(Integer index) override;
  IXMLNodePtr GetNode(const UnicodeString& name) override;
  Integer Add(const IXMLNodePtr& node) override;
  Integer IndexOf(const IXMLNodePtr& node) override;
  void Insert(Integer index, const IXMLNodePtr& node) override;
  Integer Remove(const IXMLNodePtr& node) override;
  void Delete(Integer index) override;
  void Clear() override;
  IXMLNodePtr FindNode(const UnicodeString& name) override;
  Integer IndexOfName(const UnicodeString& name) override;
  Integer RemoveByName(const UnicodeString& name) override;
  IXMLNodeEnumeratorPtr GetEnumerator() override;

  // Direct access for the code of this unit and for range-for loops.
  const std::vector<IXMLNodePtr>& Items() const { return items_; }
  std::vector<IXMLNodePtr>::const_iterator begin() const { return items_.begin(); }
  std::vector<IXMLNodePtr>::const_iterator end() const { return items_.end(); }
  std::vector<IXMLNodePtr>& MutableItems() { return items_; }
  TXMLNode* Owner() const { return owner_.Get(); }
  // Index of the item that is this very node, -1 when absent.
  Integer IndexOfObject(const IXMLNode* node) const;
  // The first item of the name (A-Z folded), nil when none.
  IXMLNode* FindItem(std::u16string_view name) const;

protected:
  TXMLNodeRef owner_;
  std::vector<IXMLNodePtr> items_;
};

class TXMLNodeList : public TXMLCustomList, public virtual IXMLNodeList {
public:
  using TXMLCustomList::TXMLCustomList;
  IXMLNodePtr AddNode(const IXMLNodePtr& node) override;
  void Reset() override { cursor_ = 0; }
  IXMLNodePtr NextNode() override;

private:
  Integer cursor_ = 0;
};

class TXMLNamedNodeMap : public TXMLCustomList, public virtual IXMLNamedNodeMap {
public:
  using TXMLCustomList::TXMLCustomList;
  IXMLNodePtr GetNamedItem(const UnicodeString& name) override;
  void SetNamedItem(const IXMLNodePtr& node) override;
  IXMLNodePtr RemoveNamedItem(const UnicodeString& name) override;
};

class TXMLNodeListEnumerator : public TXMLInterfacedObject, public virtual IXMLNodeEnumerator {
public:
  explicit TXMLNodeListEnumerator(const IXMLCustomListPtr& list) : list_(list) {}
  bool MoveNext() override;
  IXMLNodePtr GetCurrent() override;

private:
  IXMLCustomListPtr list_;
  Integer index_ = -1;
};

// ============================================================================
// Parse-error record
// ============================================================================

class TXMLParseError : public TXMLInterfacedObject, public virtual IXMLParseError {
public:
  Integer GetErrorCode() override { return ErrorCode; }
  Integer GetFilePos() override { return FilePos; }
  Integer GetLine() override { return Line; }
  Integer GetLinePos() override { return LinePos; }
  UnicodeString GetReason() override { return Reason; }
  UnicodeString GetSrcText() override { return SrcText; }
  UnicodeString GetURL() override { return URL; }

  Integer ErrorCode = 0;
  Integer FilePos = 0;
  Integer Line = 0;
  Integer LinePos = 0;
  UnicodeString Reason;
  UnicodeString SrcText;
  UnicodeString URL;
};

// ============================================================================
// Text stream of the parser and the writer
// ============================================================================

// One per load or save: decodes and encodes through a TXtTextStream on the
// caller's stream (which it does not own), counts lines and columns, gives
// one character of push-back and collects text in a reusable buffer. The
// writer's output is gathered and handed to the text stream in blocks.
class TXMLTextStream : public TXMLInterfacedObject, public virtual IXMLTextStream {
public:
  static constexpr Byte ModeRead = 0;
  static constexpr Byte ModeWrite = 1;
  // The top-level mark of the indentation level: greater than 0 for line
  // breaks, but no indentation.
  static constexpr Integer TopLevel = 0x7FFFFFFF;

  TXMLTextStream(TStream& stream, Word codePage, Byte mode);
  ~TXMLTextStream() override;

  Word GetCodePage() override;
  void SetCodePage(Word codePage) override;
  Byte GetOutputFormat() override { return outputFormat_; }
  // xofKeepCarriageReturns is kept apart: the format itself is one of the
  // three layouts.
  void SetOutputFormat(Byte format) override {
    outputFormat_ = format & ~xofKeepCarriageReturns;
    keepCarriageReturns_ = (format & xofKeepCarriageReturns) != 0;
  }
  void IncIndent() override;
  void DecIndent() override;
  void WriteLineBreak(bool force) override;
  void UnreadChar() override;
  bool ReadChar(WideChar& c) override { return Next(c); }
  bool ReadString(Integer count, UnicodeString& s) override;
  void AppendChar(WideChar c) override { buffer_.push_back(c); }
  UnicodeString TakeBuffer() override;
  // As TakeBuffer, without a copy: the text stays readable until the next take.
  const UnicodeString& TakeBufferRef();
  Integer BufferLength() override { return static_cast<Integer>(buffer_.size()); }
  void ClearBuffer() override { buffer_.clear(); }
  void WriteText(std::u16string_view text) override;
  void WriteEscapedText(std::u16string_view text, bool escapeApostrophes, bool expandLineFeeds) override;
  void Flush() override;

  // The reading step of the parser, without a virtual call.
  bool Next(WideChar& c) {
    if (readFromPushBack_) {
      readFromPushBack_ = false;
      canPushBack_ = false;
      c = previous_;
      return true;
    }
    return ReadFromText(c);
  }

  // Byte position of the underlying stream (one less while a character is
  // pushed back).
  Int64 GetPosition();
  // The text of the current line from its start up to the column.
  UnicodeString GetCurrentLineText();
  const UnicodeString& GetPreviousBuffer() const { return previousBuffer_; }
  WideChar LastChar() const { return previous_; }
  bool HasLastChar() const { return hasPrevious_; }
  Integer Line() const { return line_; }
  Integer Column() const { return column_; }
  Integer Indent() const { return indent_; }

  // The encoding cannot be switched by an xml declaration (text that was
  // UTF-16 before it became bytes).
  bool EncodingFixed = false;
  // Nesting depth of the elements being read.
  int Depth = 0;

private:
  bool ReadFromText(WideChar& c);
  void FlushIfFull();

  TStream& stream_;
  std::unique_ptr<TXtTextStream> text_;
  Byte mode_;
  WideChar previous_ = 0;
  bool hasPrevious_ = false;
  bool canPushBack_ = false;
  bool readFromPushBack_ = false;
  Integer line_ = 0;
  Integer column_ = 0;
  Int64 lineStart_ = 0;
  UnicodeString buffer_;
  UnicodeString previousBuffer_;
  UnicodeString out_;
  Byte outputFormat_ = xofNone;
  bool keepCarriageReturns_ = false;
  Integer indent_ = -1;
};

// ============================================================================
// Nodes
// ============================================================================

struct TNodeClassInfo {
  UnicodeString TagName;
  TXMLNodeClass NodeClass;
};
using TNodeClassArray = std::vector<TNodeClassInfo>;

class TXMLNode : public TXMLInterfacedObject, public virtual IXMLNodeInternal {
public:
  static TXMLNodeClass ClassType();

  TXMLNode();
  ~TXMLNode() override;

  // ---- IXMLNode
  IXMLNamedNodeMapPtr GetAttributes() override;
  IXMLNodeListPtr GetChildNodes() override;
  IXMLNodePtr GetFirstChild() override;
  IXMLNodePtr GetLastChild() override;
  IXMLNodePtr GetNextSibling() override;
  UnicodeString GetNodeName() override;
  Byte GetNodeType() override;
  UnicodeString GetNodeValue() override;
  IXMLDocumentPtr GetOwnerDocument() override;
  IXMLNodePtr GetParentNode() override;
  IXMLNodePtr GetPreviousSibling() override;
  void SetNodeValue(const UnicodeString& value) override;
  void SetParentNode(const IXMLNodePtr& parent) override;
  IXMLNodePtr InsertBefore(const IXMLNodePtr& newChild, const IXMLNodePtr& refChild) override;
  IXMLNodePtr ReplaceChild(const IXMLNodePtr& newChild, const IXMLNodePtr& oldChild) override;
  IXMLNodePtr RemoveChild(const IXMLNodePtr& child) override;
  IXMLNodePtr AppendChild(const IXMLNodePtr& child) override;
  bool HasChildNodes() override;
  bool IsTextElement() override;
  IXMLNodePtr CloneNode(bool deep) override;
  IXMLNodePtr CloneNodeInto(const IXMLDocumentPtr& document, bool deep) override;
  UnicodeString GetAttribute(const UnicodeString& name) override;
  void SetAttribute(const UnicodeString& name, const UnicodeString& value) override;
  void RemoveAttribute(const UnicodeString& name) override;
  IXMLAttrPtr GetAttributeNode(const UnicodeString& name) override;
  TXMLNode* GetNodeObject() override { return this; }
  void RemoveAttributeNode(const IXMLAttrPtr& attribute) override;
  IXMLNodeListPtr GetElementsByTagName(const UnicodeString& name) override;
  UnicodeString GetText() override;
  void SetText(const UnicodeString& text) override;
  UnicodeString GetXML() override;
  void WriteToStream(IXMLTextStream& stream) override;
  bool IsEmpty() override;
  IXMLNodePtr GetDOMNode() override { return wrapped_; }
  IXMLNodePtr SelectSingleNode(const UnicodeString& expression) override;
  IXMLNodeListPtr SelectNodes(const UnicodeString& expression) override;
  UnicodeString GetChildValue(const UnicodeString& name) override;
  void SetChildValue(const UnicodeString& name, const UnicodeString& value) override;
  IXMLNodePtr AddChild(const UnicodeString& name) override;
  IXMLNodePtr AddChildElement(const UnicodeString& name) override;
  IXMLNodePtr FindOrAddChild(const UnicodeString& name) override;
  IXMLAttrPtr EnsureAttribute(const UnicodeString& name, const UnicodeString& value) override;

  // ---- IXMLNodeInternal
  void DetachFromDocument() override;
  void ClearParent() override { parent_.Reset(); }
  void RegisterChildNode(const UnicodeString& tagName, TXMLNodeClass nodeClass) override;
  void RegisterChildNodes(const std::vector<UnicodeString>& tagNames,
                          const std::vector<TXMLNodeClass>& nodeClasses) override;
  TXMLPtr<TXMLNode> CreateHostedNode(TXMLNodeClass nodeClass, const TXMLHostRecord& record,
                                     const UnicodeString& data) override;
  void SetNodeTag(Integer tag) override { tag_ = tag; }
  Integer GetNodeTag() override { return tag_; }

  // ---- class operations
  // Parses this node's markup from the stream (the parser).
  virtual void ReadFromStream(TXMLTextStream& stream);
  // Replaces the child list (and hands it to the hosted views).
  virtual void SetChildList(const IXMLNodeListPtr& list);
  // Receives the record and string of CreateHostedNode; classes that keep
  // them override this.
  virtual void AssignHostedData(const TXMLHostRecord& record, const UnicodeString& data) {}

  // ---- for the parser, the writer and the path queries of this unit
  // The owner document, also for a document (which owns itself).
  TXMLDocument* OwnerDocumentObject() const;
  TXMLNode* ParentObject() const { return parent_.Get(); }
  TXMLNode* HostObject() const { return host_.Get(); }
  const IXMLNodePtr& WrappedNode() const { return wrapped_; }
  const TNodeClassArray& RegisteredChildClasses() const { return childClasses_; }
  // The node name without a copy (the wrapped node's for a view).
  const UnicodeString& NameRef();
  // The list the tree operations work on: the host's for a hosted view,
  // rebuilt first when registrations changed.
  TXMLNodeList& Children();
  TXMLNamedNodeMap& Attributes();
  // Appends and sets the parent link, without the checks of AppendChild.
  void AppendChildObject(TXMLNode* child);
  // Removes the child, searching from the end of the list.
  void RemoveChildObject(TXMLNode* child);
  void SetParentObject(TXMLNode* parent) { parent_ = parent; }
  void SetOwnerDocumentObject(TXMLNode* document) { ownerDocument_ = document; }
  bool PreservesWhiteSpace() const;
  // The weak-reference block of this node (made on first use).
  TXMLNodeLink* AcquireLink();

protected:
  friend class TXMLDocument;

  void BeforeDestruction() noexcept override;
  // The child list / attribute map of this node itself, made on first use.
  TXMLNodeList& OwnChildren();
  TXMLNamedNodeMap& OwnAttributes();
  void InitView(const IXMLNodePtr& wrapped, TXMLNode* ownerDocument, TXMLNode* parent);
  void RebuildChildList();
  IXMLNodePtr ResolveChild(const IXMLNodePtr& child);
  IXMLNodePtr NewTextNode(const UnicodeString& text);
  IXMLNodePtr NewElement(const UnicodeString& name);
  IXMLNodePtr NewAttribute(const UnicodeString& name);
  // Empties the child list, clearing the parent links that point here.
  void ClearChildren();
  // The write of every node kind: the children, one level deeper.
  void WriteChildren(IXMLTextStream& stream);

  IXMLNodePtr wrapped_;
  TXMLNodeRef ownerDocument_;
  Byte nodeType_ = 0;
  TXMLPtr<TXMLNamedNodeMap> attributes_;
  TXMLPtr<TXMLNodeList> children_;
  TXMLNodeRef parent_;
  UnicodeString nodeName_;
  UnicodeString nodeValue_;
  TNodeClassArray childClasses_;
  TXMLNodeRef host_;
  Integer tag_ = 0;
  std::vector<TXMLNodeRef> hosted_;
  bool childrenStale_ = false;

private:
  TXMLNodeLink* link_ = nullptr;
};

// A node class of your own: XMLNodeClassOf<TMyNode>() (T needs a default
// constructor and derives from TXMLNode).
template <class T>
TXMLNodeClass XMLNodeClassOf() {
  static_assert(std::is_base_of_v<TXMLNode, T>, "a node class derives from TXMLNode");
  static const TXMLNodeClassRec rec{typeid(T).name(), []() -> TXMLNode* { return new T(); }};
  return &rec;
}

class TXMLElement : public TXMLNode, public virtual IXMLElement {
public:
  static TXMLNodeClass ClassType();
  TXMLElement();
  void SetTagName(const UnicodeString& name) override { nodeName_ = name; }
  void WriteToStream(IXMLTextStream& stream) override;
  void ReadFromStream(TXMLTextStream& stream) override;
};

class TXMLAttr : public TXMLNode, public virtual IXMLAttr {
public:
  static TXMLNodeClass ClassType();
  TXMLAttr();
  UnicodeString GetName() override { return GetNodeName(); }
  bool GetSpecified() override { return specified_; }
  UnicodeString GetValue() override { return GetNodeValue(); }
  void SetValue(const UnicodeString& value) override { SetNodeValue(value); }
  void SetNodeValue(const UnicodeString& value) override;
  UnicodeString GetText() override;
  void WriteToStream(IXMLTextStream& stream) override;
  void ReadFromStream(TXMLTextStream& stream) override;

private:
  bool specified_ = true;
};

class TXMLProcessingInstruction : public TXMLNode, public virtual IXMLProcessingInstruction {
public:
  static TXMLNodeClass ClassType();
  TXMLProcessingInstruction();
  UnicodeString GetData() override { return GetNodeValue(); }
  UnicodeString GetTarget() override { return GetNodeName(); }
  UnicodeString GetNodeValue() override;
  void SetNodeValue(const UnicodeString& value) override;
  void WriteToStream(IXMLTextStream& stream) override;
  void ReadFromStream(TXMLTextStream& stream) override;

private:
  UnicodeString data_;
};

class TXMLCharacterData : public TXMLNode, public virtual IXMLCharacterData {
public:
  static TXMLNodeClass ClassType();
  UnicodeString GetData() override { return GetNodeValue(); }
  Integer GetLength() override { return static_cast<Integer>(GetNodeValue().size()); }
  void SetData(const UnicodeString& data) override;
  UnicodeString SubstringData(Integer offset, Integer count) override;
  void AppendData(const UnicodeString& data) override;
  void InsertData(Integer offset, const UnicodeString& data) override;
  void DeleteData(Integer offset, Integer count) override;
  void ReplaceData(Integer offset, Integer count, const UnicodeString& data) override;
  // Stores the text with CR LF and lone CR turned into LF.
  void SetNodeValue(const UnicodeString& value) override;
  void WriteToStream(IXMLTextStream& stream) override;
  void ReadFromStream(TXMLTextStream& stream) override {}
};

class TXMLText : public TXMLCharacterData, public virtual IXMLText {
public:
  static TXMLNodeClass ClassType();
  TXMLText();
  IXMLTextPtr SplitText(Integer offset) override;
  void ReadFromStream(TXMLTextStream& stream) override;
};

class TXMLComment : public TXMLCharacterData, public virtual IXMLComment {
public:
  static TXMLNodeClass ClassType();
  TXMLComment();
  void WriteToStream(IXMLTextStream& stream) override;
  void ReadFromStream(TXMLTextStream& stream) override;
};

class TXMLCDATASection : public TXMLText, public virtual IXMLCDATASection {
public:
  static TXMLNodeClass ClassType();
  TXMLCDATASection();
  // Refuses a text holding "]]>"; stores it unchanged otherwise.
  void SetNodeValue(const UnicodeString& value) override;
  void SetData(const UnicodeString& data) override { SetNodeValue(data); }
  void WriteToStream(IXMLTextStream& stream) override;
  void ReadFromStream(TXMLTextStream& stream) override;
};

class TXMLDocumentType : public TXMLText, public virtual IXMLDocumentType {
public:
  static TXMLNodeClass ClassType();
  TXMLDocumentType();
  void WriteToStream(IXMLTextStream& stream) override;
  void ReadFromStream(TXMLTextStream& stream) override;
};

class TXMLDocumentFragment : public TXMLNode, public virtual IXMLDocumentFragment {
public:
  static TXMLNodeClass ClassType();
  TXMLDocumentFragment();
  void ReadFromStream(TXMLTextStream& stream) override;
};

class TXMLDocument : public TXMLNode, public virtual IXMLDocument {
public:
  static TXMLNodeClass ClassType();
  // An empty document.
  TXMLDocument();
  // An empty document holding one element of the name.
  static TXMLPtr<TXMLDocument> CreateWithRoot(const UnicodeString& rootName);
  // As the plain constructor (the argument is ignored).
  static TXMLPtr<TXMLDocument> CreateWithOwner(TObject* owner);

  // ---- IXMLNode overrides
  IXMLDocumentPtr GetOwnerDocument() override { return nullptr; }
  UnicodeString GetText() override;
  void WriteToStream(IXMLTextStream& stream) override;
  void ReadFromStream(TXMLTextStream& stream) override;

  // ---- IXMLDocument
  IXMLDocumentTypePtr GetDocType() override { return docType_; }
  IXMLNodePtr GetDocumentElement() override;
  void SetDocumentElement(const IXMLNodePtr& element) override;
  bool GetPreserveWhiteSpace() override { return preserveWhiteSpace_; }
  void SetPreserveWhiteSpace(bool value) override { preserveWhiteSpace_ = value; }
  IXMLAttrPtr CreateAttribute(const UnicodeString& name) override;
  IXMLCDATASectionPtr CreateCDATASection(const UnicodeString& text) override;
  IXMLCommentPtr CreateComment(const UnicodeString& text) override;
  IXMLDocumentTypePtr CreateDocType(const UnicodeString& text) override;
  IXMLDocumentFragmentPtr CreateDocumentFragment() override;
  IXMLElementPtr CreateElement(const UnicodeString& name) override;
  void CreateEntityReference(const UnicodeString& name) override;
  IXMLProcessingInstructionPtr CreateProcessingInstruction(const UnicodeString& target,
                                                           const UnicodeString& data) override;
  IXMLTextPtr CreateTextNode(const UnicodeString& text) override;
  bool LoadFromFile(const UnicodeString& fileName) override;
  bool LoadFromStream(TStream& stream, Word defaultCodePage) override;
  void SaveToFile(const UnicodeString& fileName, Byte outputFormat, Word codePage) override;
  void SaveToStream(TStream& stream, Byte outputFormat, Word codePage) override;
  bool LoadXML(const UnicodeString& xml) override;
  IXMLNodePtr GetDocBinding(const UnicodeString& tagName, TXMLNodeClass nodeClass) override;
  IXMLParseErrorPtr GetParseError() override { return parseError_; }
  UnicodeString GetVersion() override;
  UnicodeString GetEncoding() override;
  UnicodeString GetStandalone() override;
  void SetVersion(const UnicodeString& value) override;
  void SetEncoding(const UnicodeString& value) override;
  void SetStandalone(const UnicodeString& value) override;

  // The node classes the factories instantiate.
  TXMLNodeClass AttrClass;
  TXMLNodeClass CDATASectionClass;
  TXMLNodeClass CommentClass;
  TXMLNodeClass DocumentTypeClass;
  TXMLNodeClass ElementClass;
  TXMLNodeClass ProcessingInstructionClass;
  TXMLNodeClass TextClass;

  // The name of the file being loaded (empty otherwise).
  const UnicodeString& URL() const { return url_; }
  // The code page a save uses: the declared encoding when the code-page
  // table knows it, else the given one.
  Word DeclaredCodePage(Word codePage);
  // The content parser (element content, fragments, the document itself):
  // reads nodes into parent until its end tag or the end of the input. The
  // new nodes come from document's factories (free nodes without one).
  static void ReadContent(TXMLTextStream& stream, TXMLNode* parent, TXMLDocument* document);
  // A new node of the class owned by this document, no parent.
  TXMLNode* NewNode(TXMLNodeClass nodeClass, Byte nodeType);

private:
  IXMLProcessingInstructionPtr Declaration();
  void SetDeclarationValue(int which, const UnicodeString& value);
  bool LoadFromStreamFixed(TStream& stream, Word defaultCodePage, bool encodingFixed);

  IXMLDocumentTypePtr docType_;
  TXMLPtr<TXMLParseError> parseError_;
  bool preserveWhiteSpace_ = true;
  UnicodeString url_;
};

// ============================================================================
// Functions
// ============================================================================

// Text escaped for markup: CR LF, a lone CR and a lone LF each become
// "&#10;"; '"' "&quot;", "&" "&amp;", "<" "&lt;", ">" "&gt;"; "'" becomes
// "&apos;" only when escapeApostrophes is set.
UnicodeString EscapeXmlText(std::u16string_view text, bool escapeApostrophes);

// A pseudo-attribute of a declaration's data ("version", "encoding", ...):
// the text between the quotes after the first occurrence of the name; def
// when the name does not occur.
UnicodeString ExtractPseudoAttribute(const UnicodeString& name, const UnicodeString& data,
                                     const UnicodeString& def = UnicodeString());

// An empty document.
IXMLDocumentPtr NewXmlDocument();
// nil when the file does not exist; otherwise the document, whatever the
// parse gave (see GetParseError).
IXMLDocumentPtr LoadXmlFile(const UnicodeString& fileName);
IXMLDocumentPtr LoadXmlFromString(const UnicodeString& xml);
IXMLDocumentPtr LoadXmlFromUtf8(const AnsiString& utf8);
// Saves with line breaks and indentation in UTF-8 (or the declared
// encoding), through a temporary file that replaces the target only once it
// is complete. True; failures raise.
bool SaveXmlFileUtf8(const IXMLDocumentPtr& document, const UnicodeString& fileName);
