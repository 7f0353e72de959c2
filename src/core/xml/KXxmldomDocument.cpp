// TXMLDocument: node factories, the document element, the xml declaration,
// and the document-level file functions.
#include "core/xml/KXxmldom.h"

#include "core/xml/KXxmldomInternal.h"
#include "core/TextStreams.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/Classes.h"

// ============================================================================
// TXMLDocument
// ============================================================================

TXMLDocument::TXMLDocument()
    : AttrClass(TXMLAttr::ClassType()),
      CDATASectionClass(TXMLCDATASection::ClassType()),
      CommentClass(TXMLComment::ClassType()),
      DocumentTypeClass(TXMLDocumentType::ClassType()),
      ElementClass(TXMLElement::ClassType()),
      ProcessingInstructionClass(TXMLProcessingInstruction::ClassType()),
      TextClass(TXMLText::ClassType()),
      parseError_(new TXMLParseError()) {
  // Type and name are set here by hand because a document is made with new, not through NewNode,
  // which fills in the type for the other nodes.
  nodeType_ = DOCUMENT_NODE;
  nodeName_ = u"#document";
  // The document owns itself, so the nodes its own operations make belong to it.
  ownerDocument_ = this;
}

// The new document is held by a TXMLPtr from its first line and the root by an IXMLElementPtr, so
// both are owned while the root is being attached.
TXMLPtr<TXMLDocument> TXMLDocument::CreateWithRoot(const UnicodeString& rootName) {
  TXMLPtr<TXMLDocument> document = new TXMLDocument();
  IXMLElementPtr root = document->CreateElement(rootName);
  document->AppendChildObject(root->GetNodeObject());
  return document;
}

// The owner argument is ignored. The returned TXMLPtr is what holds the document, so a caller must
// keep it rather than count on the owner.
TXMLPtr<TXMLDocument> TXMLDocument::CreateWithOwner(TObject*) { return new TXMLDocument(); }

// Every Create method below that makes a node goes through here, so the node knows its document
// before its name or value is set. The result is a raw pointer, and the callers put it into an
// IXMLNodePtr at once.
TXMLNode* TXMLDocument::NewNode(TXMLNodeClass nodeClass, Byte nodeType) {
  TXMLNode* node = nodeClass->NewInstance();
  node->ownerDocument_ = this;
  // The type passed in is only a fallback for a class that left its type at 0. A class that set
  // its own type keeps it.
  if (node->nodeType_ == 0) node->nodeType_ = nodeType;
  return node;
}

// Reading the text can change the document: without an element child, GetDocumentElement appends
// one first.
UnicodeString TXMLDocument::GetText() { return GetDocumentElement()->GetText(); }

// Never reports a missing root. If no child is an element, one with an empty name is created,
// appended and returned, so callers need no null check but must expect the child list to grow.
IXMLNodePtr TXMLDocument::GetDocumentElement() {
  for (const IXMLNodePtr& child : Children().Items()) {
    if (dynamic_cast<IXMLElement*>(child.get())) return child;
  }
  return AppendChild(CreateElement(UnicodeString()));
}

// Puts the element in the slot of the first element child, so comments or instructions around it
// keep their places. Without an element child it is appended, and a null element leaves the
// document as it was.
void TXMLDocument::SetDocumentElement(const IXMLNodePtr& element) {
  if (!element) return;
  TXMLNodeList& children = Children();
  auto& items = children.MutableItems();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->GetNodeType() == ELEMENT_NODE) {
      // This reference keeps the old element alive after its slot is overwritten, since its parent
      // is still examined below.
      IXMLNodePtr old = items[i];
      items[i] = element;
      element->GetNodeObject()->parent_ = this;
      TXMLNode* oldObject = old->GetNodeObject();
      // The old element loses its parent only if it has really left this document. Setting the
      // same element again, or replacing one that is still listed in another slot, must leave the
      // parent in place.
      if (old != element && oldObject->parent_.Get() == this && children.IndexOfObject(old.get()) < 0)
        oldObject->parent_.Reset();
      return;
    }
  }
  AppendChild(element);
}

IXMLAttrPtr TXMLDocument::CreateAttribute(const UnicodeString& name) {
  IXMLNodePtr node = NewNode(AttrClass, ATTRIBUTE_NODE);
  node->GetNodeObject()->nodeName_ = name;
  return XMLCast<IXMLAttr>(node);
}

IXMLCDATASectionPtr TXMLDocument::CreateCDATASection(const UnicodeString& text) {
  IXMLNodePtr node = NewNode(CDATASectionClass, CDATA_SECTION_NODE);
  node->SetNodeValue(text);
  return XMLCast<IXMLCDATASection>(node);
}

IXMLCommentPtr TXMLDocument::CreateComment(const UnicodeString& text) {
  IXMLNodePtr node = NewNode(CommentClass, COMMENT_NODE);
  node->SetNodeValue(text);
  return XMLCast<IXMLComment>(node);
}

IXMLDocumentTypePtr TXMLDocument::CreateDocType(const UnicodeString& text) {
  IXMLNodePtr node = NewNode(DocumentTypeClass, DOCUMENT_TYPE_NODE);
  node->SetNodeValue(text);
  // The document remembers the doctype made last, so a second call replaces the first in docType_.
  // The node is not added to the children here.
  docType_ = XMLCast<IXMLDocumentType>(node);
  return docType_;
}

IXMLDocumentFragmentPtr TXMLDocument::CreateDocumentFragment() {
  IXMLNodePtr node = NewNode(TXMLDocumentFragment::ClassType(), DOCUMENT_FRAGMENT_NODE);
  return XMLCast<IXMLDocumentFragment>(node);
}

IXMLElementPtr TXMLDocument::CreateElement(const UnicodeString& name) {
  IXMLNodePtr node = NewNode(ElementClass, ELEMENT_NODE);
  node->GetNodeObject()->nodeName_ = name;
  return XMLCast<IXMLElement>(node);
}

void TXMLDocument::CreateEntityReference(const UnicodeString&) { XML_NYI("CreateEntityReference"); }

IXMLProcessingInstructionPtr TXMLDocument::CreateProcessingInstruction(const UnicodeString& target,
                                                                       const UnicodeString& data) {
  IXMLNodePtr node = NewNode(ProcessingInstructionClass, PROCESSING_INSTRUCTION_NODE);
  node->GetNodeObject()->nodeName_ = target;
  node->SetNodeValue(data);
  return XMLCast<IXMLProcessingInstruction>(node);
}

IXMLTextPtr TXMLDocument::CreateTextNode(const UnicodeString& text) {
  IXMLNodePtr node = NewNode(TextClass, TEXT_NODE);
  node->SetNodeValue(text);
  return XMLCast<IXMLText>(node);
}

// The tag name does not filter the search: the first element child is returned whatever it is
// called. The name serves for the registration and for the element that is made when there is
// none.
IXMLNodePtr TXMLDocument::GetDocBinding(const UnicodeString& tagName, TXMLNodeClass nodeClass) {
  RegisterChildNode(tagName, nodeClass);
  for (const IXMLNodePtr& child : Children().Items()) {
    if (child->GetNodeType() == ELEMENT_NODE) return child;
  }
  return AppendChild(CreateElement(tagName));
}

// ---- The xml declaration -----------------------------------------------------------

namespace {
// These values index both values and kNames in SetDeclarationValue, and their order is the order
// in which the entries are written.
enum { DeclVersion, DeclEncoding, DeclStandalone };
}

// Only the very first child can be the declaration, and its name must be exactly "xml". An
// instruction further down is not found, and an empty document gives null.
IXMLProcessingInstructionPtr TXMLDocument::Declaration() {
  const auto& items = Children().Items();
  if (items.empty()) return nullptr;
  TXMLNode* first = items.front()->GetNodeObject();
  if (first->GetNodeType() != PROCESSING_INSTRUCTION_NODE || first->NameRef() != u"xml") return nullptr;
  return XMLCast<IXMLProcessingInstruction>(items.front());
}

UnicodeString TXMLDocument::GetVersion() {
  IXMLProcessingInstructionPtr declaration = Declaration();
  return declaration ? ExtractPseudoAttribute(u"version", declaration->GetData()) : UnicodeString();
}

UnicodeString TXMLDocument::GetEncoding() {
  IXMLProcessingInstructionPtr declaration = Declaration();
  return declaration ? ExtractPseudoAttribute(u"encoding", declaration->GetData()) : UnicodeString();
}

UnicodeString TXMLDocument::GetStandalone() {
  IXMLProcessingInstructionPtr declaration = Declaration();
  return declaration ? ExtractPseudoAttribute(u"standalone", declaration->GetData()) : UnicodeString();
}

void TXMLDocument::SetVersion(const UnicodeString& value) { SetDeclarationValue(DeclVersion, value); }
void TXMLDocument::SetEncoding(const UnicodeString& value) { SetDeclarationValue(DeclEncoding, value); }
void TXMLDocument::SetStandalone(const UnicodeString& value) { SetDeclarationValue(DeclStandalone, value); }

// Rebuilds the whole declaration from its three known entries, so anything else in the old data is
// dropped. With no declaration, setting the encoding to UTF-8 gives version="1.0"
// encoding="UTF-8", as the version starts out as 1.0 and standalone stays empty.
void TXMLDocument::SetDeclarationValue(int which, const UnicodeString& value) {
  IXMLProcessingInstructionPtr declaration = Declaration();
  UnicodeString values[3] = {u"1.0", UnicodeString(), UnicodeString()};
  if (declaration) {
    const UnicodeString data = declaration->GetData();
    values[DeclVersion] = ExtractPseudoAttribute(u"version", data, u"1.0");
    values[DeclEncoding] = ExtractPseudoAttribute(u"encoding", data);
    values[DeclStandalone] = ExtractPseudoAttribute(u"standalone", data);
  }
  values[which] = value;
  static const char16_t* const kNames[3] = {u"version", u"encoding", u"standalone"};
  UnicodeString data;
  for (int i = 0; i < 3; ++i) {
    // An empty value leaves its entry out, so setting the encoding or standalone to an empty
    // string removes it.
    if (values[i].empty()) continue;
    if (!data.empty()) data += u' ';
    data += Format(u"%s=\"%s\"", {kNames[i], values[i]});
  }
  IXMLNodePtr replacement = CreateProcessingInstruction(u"xml", data);
  if (declaration) {
    ReplaceChild(replacement, declaration);
  } else {
    // It has to go in at index 0, because Declaration looks nowhere else and the next setter would
    // otherwise add a second one.
    Children().Insert(0, replacement);
    replacement->GetNodeObject()->parent_ = this;
  }
}

// ============================================================================
// Functions
// ============================================================================

IXMLDocumentPtr NewXmlDocument() { return IXMLDocumentPtr(static_cast<IXMLDocument*>(new TXMLDocument())); }

// Null means that the file does not exist.
IXMLDocumentPtr LoadXmlFile(const UnicodeString& fileName) {
  if (!WideFileExists(fileName)) return nullptr;
  IXMLDocumentPtr document = NewXmlDocument();
  document->LoadFromFile(fileName);
  return document;
}

IXMLDocumentPtr LoadXmlFromString(const UnicodeString& xml) {
  IXMLDocumentPtr document = NewXmlDocument();
  document->LoadXML(xml);
  return document;
}

IXMLDocumentPtr LoadXmlFromUtf8(const AnsiString& utf8) {
  IXMLDocumentPtr document = NewXmlDocument();
  // The stream gets the string's own buffer and its byte count, so the length does not depend on a
  // terminating zero. The string outlives the stream, which is local to this call.
  TPointerStream stream(utf8.data(), static_cast<Int64>(utf8.size()));
  document->LoadFromStream(stream, CP_UTF8);
  return document;
}

// False is returned only for a null document; true means that SaveToFile came back.
bool SaveXmlFileUtf8(const IXMLDocumentPtr& document, const UnicodeString& fileName) {
  if (!document) return false;
  document->SaveToFile(fileName, xofIndent, CP_UTF8);
  return true;
}
