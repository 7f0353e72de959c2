// The nodes of the XML document model: reference counting and weak links,
// messages and exceptions, node lists, TXMLNode and the node classes.
#include "Common/VCLComponents/KXControls/KXxmldom.h"

#include <cstring>
#include <string_view>

#include "Common/VCLComponents/KXControls/KXxmldomInternal.h"
#include "Common/VCLComponents/KXControls/TextStreams.h"
#include "Common/VCLComponents/KXControls/XMLLookupTables.h"
#include "platform/rtl/Classes.h"

namespace {

// ============================================================================
// Tables
// ============================================================================

const char16_t* const kNodeTypeNames[] = {
    u"",          u"ELEMENT",  u"ATTRIBUTE",    u"TEXT", u"CDATA_SECTION", u"ENTITY_REFERENCE", u"ENTITY_NODE",
    u"PROCESSING_INSTRUCTION", u"COMMENT", u"DOCUMENT", u"DOCUMENT_TYPE", u"DOCUMENT_FRAGMENT", u"NOTATION",
};

// XmlErrorInfo indexes this table by position and never looks a row up by its number field, so a
// row's number must equal its place. Insert or drop a row in the middle and later messages shift.
// Row 0 doubles as the fallback for numbers out of range. The %s markers are filled by Format in
// the order the throwing code passes its arguments.
const TErrorInfo kErrorInfos[XmlErrorInfoCount] = {
    {0, u"%s"},
    {1, u"The value passed in to formatIndex needs to be greater than zero."},
    {2, u"Invalid format string."},
    {3, u"System error: %s."},
    {4, u"Missing equals sign between attribute and attribute value."},
    {5, u"Expected token %s found %s."},
    {6, u"Unexpected token %s."},
    {7, u"A string literal was expected, but no opening quote character was found."},
    {8, u"Incorrect syntax was used in a comment."},
    {9, u"A name started with an invalid character."},
    {10, u"A name contained an invalid character."},
    {11, u"The character \"<\" cannot be used in an attribute value."},
    {12, u"Invalid syntax for an xml declaration."},
    {13, u"An invalid character was found in text content."},
    {14, u"Required white space was missing."},
    {15, u"The character \">\" was expected."},
    {16, u"Invalid character found in DTD."},
    {17, u"An invalid character was found inside a DTD declaration."},
    {18, u"A semi colon character was expected."},
    {19, u"An invalid character was found inside an entity reference."},
    {20, u"Unbalanced parentheses."},
    {21, u"An opening \"[\" character was expected."},
    {22, u"Invalid syntax in a conditional section."},
    {23, u"Internal error: %s"},
    {24, u"Whitespace is not allowed at this location."},
    {25, u"End of file reached in invalid state for current encoding."},
    {26, u"Mixed content model cannot contain this character."},
    {27, u"Mixed content model must be defined as zero or more(\"*\")."},
    {28, u"Invalid character in content model."},
    {29, u"Missing parenthesis."},
    {30, u"Invalid character found in ATTLIST enumeration."},
    {31, u"Invalid syntax in processing instruction declaration."},
    {32, u"A single or double closing quote character (' or \") is missing."},
    {33, u"Multiple colons are not allowed in a name."},
    {34, u"Invalid character for decimal digit."},
    {35, u"Invalid character for hexadecimal digit."},
    {36, u"Invalid Unicode character value for this platform."},
    {37, u"Expecting white space or \"?\"."},
    {38, u"The parser is suspended."},
    {39, u"The parser is stopped."},
    {40, u"End tag was not expected at this location."},
    {41, u"The following tags were not closed: %s."},
    {42, u"Duplicate attribute."},
    {43, u"Only one top level element is allowed in an XML document."},
    {44, u"Invalid character at the top level of the document."},
    {45, u"Invalid XML declaration."},
    {46, u"XML document must have a top level element."},
    {47, u"Unexpected end of file."},
    {48, u"Parameter entities cannot be used inside markup declarations in an internal subset."},
    {49, u"The replacement text for a parameter entity must be properly nested with parenthesized groups."},
    {50, u"The literal string \"]]>\" is not allowed in element content."},
    {51, u"Processing instruction was not closed."},
    {52, u"Element was not closed."},
    {53, u"End element was missing the character \">\"."},
    {54, u"A string literal was not closed."},
    {55, u"A comment was not closed."},
    {56, u"A declaration was not closed."},
    {57, u"A markup declaration was not closed."},
    {58, u"A CDATA section was not closed."},
    {59, u"Declaration has an invalid name."},
    {60, u"External ID is invalid."},
    {61, u"An XML element is not allowed inside a DTD."},
    {62, u"The namespace prefix is not allowed to start with the reserved string \"xml\"."},
    {63, u"The version attribute is required at this location."},
    {64, u"The encoding attribute is required at this location."},
    {65, u"At least one name is required at this location."},
    {66, u"The specified attribute was not expected at this location. The attribute may be case-sensitive."},
    {67, u"End tag %s does not match the start tag %s."},
    {68, u"System does not support the specified encoding."},
    {69, u"Switch from current encoding to specified encoding not supported."},
    {70, u"NDATA keyword is missing."},
    {71, u"Content model is invalid."},
    {72, u"Invalid type defined in ATTLIST."},
    {73, u"XML space attribute has invalid value. Must specify \"default\" or \"preserve\"."},
    {74, u"Multiple names found in attribute value when only one was expected."},
    {75, u"Invalid ATTDEF declaration. Expected #REQUIRED, #IMPLIED, or #FIXED."},
    {76, u"The name \"xml\" is reserved and must be lowercase."},
    {77, u"Conditional sections are not allowed in an internal subset."},
    {78, u"CDATA is not allowed in a DTD."},
    {79, u"The standalone attribute must have the value \"yes\" or \"no\"."},
    {80, u"The standalone attribute cannot be used in external entities."},
    {81, u"Cannot have a DOCTYPE declaration in a DTD."},
    {82, u"Reference to an undefined entity."},
    {83, u"Entity reference is resolved to an invalid name character."},
    {84, u"Cannot have a DOCTYPE declaration outside of a prolog."},
    {85, u"Invalid version number."},
    {86, u"Cannot have a DTD declaration outside of a DTD."},
    {87, u"Cannot have multiple DOCTYPE declarations."},
    {88, u"Error processing resource %s."},
    {89, u"This operation can not be performed with a Node of type %s."},
    {90, u"Error opening input file: '%s'."},
    {91, u"Reference to undefined entity %s."},
    {92, u"Entity %s contains an infinite entity reference loop."},
    {93, u"Cannot use the NDATA keyword in a parameter entity declaration."},
    {94, u"Cannot use a general parsed entity '%s' as the value for attribute '%s'."},
    {95, u"Cannot use unparsed entity %s in an entity reference."},
    {96, u"Cannot reference an external general parsed entity %s in an attribute value."},
    {97, u"XML parser stopped by user."},
    {98, u"Error while parsing entity %s. %s."},
    {99, u"Parameter entity must be defined before it is used."},
    {100, u"The same name must not appear more than once in a single mixed-content declaration: %s."},
    {101, u"Entity, EntityRef, PI, Notation names, or NMToken cannot contain a colon."},
    {102, u"The element %s is used but not declared in the DTD/Schema."},
    {103, u"The attribute %s references the ID %s, which is not defined anywhere in the document."},
    {104, u"Error in the default attribute value defined in DTD/Schema."},
    {105, u"Reserved namespace \"%s\" cannot be redeclared."},
    {106, u"Element cannot be empty according to the DTD/Schema."},
    {107, u"Element content is incomplete according to the DTD/Schema."},
    {108, u"The name of the top-most element must match the name of the DOCTYPE declaration."},
    {109, u"Element content is invalid according to the DTD/Schema."},
    {110, u"The attribute %s on this element is not defined in the DTD/Schema."},
    {111, u"Attribute %s has a value which does not match the fixed value defined in the DTD/Schema."},
    {112, u"Attribute %s has an invalid value according to the DTD/Schema."},
    {113, u"Text is not allowed in this element according to the DTD/Schema."},
    {114, u"An attribute declaration cannot contain multiple fixed values: \"%s\"."},
    {115, u"The notation %s is already declared."},
    {116, u"The element %s is already declared."},
    {117, u"Reference to undeclared element: %s."},
    {118, u"Reference to undeclared namespace prefix: %s."},
    {119, u"Attribute %s must be a #FIXED attribute."},
    {120, u"Unknown error: %s."},
    {121, u"Required attribute %s is missing."},
    {122, u"Declaration %s contains a reference to undefined notation %s."},
    {123, u"Cannot define multiple ID attributes on the same element."},
    {124, u"An attribute of type ID must have a declared default of #IMPLIED or #REQUIRED."},
    {125, u"The language ID %s is invalid."},
    {126, u"The public ID %s is invalid."},
    {127, u"Expecting: %s."},
    {128, u"Only a default namespace can have an empty URI."},
    {129, u"Could not load %s."},
    {130, u"Unable to save character to %s encoding."},
};

// ============================================================================
// Small helpers
// ============================================================================

inline WideChar FoldAZ(WideChar c) { return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - 32) : c; }

}  // namespace

namespace kxxmldom {

// Compares names without regard to case, but folds just a to z: "item" equals "ITEM", while
// letters outside that range must match exactly. The list lookups by name and the child class
// lookup in ResolveChild rest on this rule, so tightening it would change which nodes they find.
bool SameXmlName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The raw comparison comes first, so FoldAZ runs just for characters that differ.
    if (a[i] != b[i] && FoldAZ(a[i]) != FoldAZ(b[i])) return false;
  }
  return true;
}

// Narrows the half-open range [b, e) from both ends. For " ab " b stops at 1 and e at 3, so
// substr(1, 2) gives "ab". With nothing but white space b runs up to e, the second loop ends at
// once and the result is empty.
UnicodeString TrimXmlWhiteSpace(const UnicodeString& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsXmlWhiteSpace(s[b])) ++b;
  while (e > b && IsXmlWhiteSpace(s[e - 1])) --e;
  if (b == 0 && e == s.size()) return s;
  return s.substr(b, e - b);
}

// Adds to the end of out and keeps what is already there, so a caller can build a larger text
// piece by piece. The reserve allows about ten percent growth for the longer escapes; it is an
// estimate, and the string still grows past it when needed.
void AppendEscaped(UnicodeString& out, std::u16string_view text, bool apos, bool expandLineFeeds) {
  out.reserve(out.size() + text.size() + text.size() / 10);
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const WideChar c = text[i];
    switch (c) {
      case u'\r':
        // A carriage return is written as a line feed reference. With expandLineFeeds false the
        // line feed of a CR LF pair is skipped, so the pair yields one "&#10;". With it true the
        // line feed is handled on the next turn and the pair yields two.
        out.append(u"&#10;");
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
        // Apostrophes are escaped on request; otherwise they pass through as they are.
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

// Makes a node that has no owner document set here. The New... helpers and CloneNodeInto fall back
// on it when there is no document to create the node.
TXMLNode* NewFree(TXMLNodeClass nodeClass) { return nodeClass->NewInstance(); }

}  // namespace kxxmldom

namespace {

// CR LF and a lone CR become LF.
UnicodeString NormalizeLineEnds(const UnicodeString& s) {
  // Text without a carriage return needs no change, so the common case skips the character loop.
  // Otherwise "a\r\nb\rc" becomes "a\nb\nc".
  if (s.find(u'\r') == UnicodeString::npos) return s;
  UnicodeString out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Being noreturn, it lets the list methods use the index directly after their range check.
[[noreturn]] void RaiseListIndex(Integer index) {
  throw EListError(Format(u"List index out of bounds (%d)", {index}));
}

// Maps an empty handle to nullptr, which is what lets SetParentNode clear the parent link when it
// is given no parent.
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
// Reference count given to an object while it is being torn down. Code run by BeforeDestruction or
// a destructor may take and drop temporary handles to the object; from this high value those pairs
// cannot bring the count back to zero and delete it a second time.
constexpr Integer kDestroying = 1 << 29;
}

// Relaxed order is enough because whoever adds a reference already has access to a live object.
// fetch_add returns the old value, hence the + 1.
Integer TXMLInterfacedObject::_AddRef() noexcept { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

// Drops one reference and destroys the object when the last one goes. The acquire-release order
// makes writes done by other threads before their own release visible to the thread that runs the
// destructor.
Integer TXMLInterfacedObject::_Release() noexcept {
  const Integer count = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) {
    refCount_.store(kDestroying, std::memory_order_relaxed);
    // Runs before delete, while the most derived object is still whole; TXMLNode uses this moment
    // to cut its weak links.
    BeforeDestruction();
    delete this;
  }
  // Returns the local copy, since the object, and refCount_ with it, may be gone by now.
  return count;
}

// AcquireLink has already counted this reference in Refs, so the constructor must not count it
// again. The node's own reference count is untouched: a TXMLNodeRef does not keep its node alive.
TXMLNodeRef::TXMLNodeRef(TXMLNode* node) : link_(node ? node->AcquireLink() : nullptr) {}

TXMLNodeRef::TXMLNodeRef(const TXMLNodeRef& other) noexcept : link_(other.link_) {
  if (link_) ++link_->Refs;
}

TXMLNodeRef& TXMLNodeRef::operator=(const TXMLNodeRef& other) noexcept {
  // The new link is counted before the old one is dropped. On self-assignment Refs goes from 1 to
  // 2 and back to 1; in the reverse order the link would be deleted and then used.
  if (other.link_) ++other.link_->Refs;
  Reset();
  link_ = other.link_;
  return *this;
}

TXMLNodeRef& TXMLNodeRef::operator=(TXMLNode* node) {
  // Acquired before Reset for the same reason: the node may be the one this reference already
  // points to.
  TXMLNodeLink* link = node ? node->AcquireLink() : nullptr;
  Reset();
  link_ = link;
  return *this;
}

TXMLNodeRef::~TXMLNodeRef() { Reset(); }

// Gives up this reference's share of the link and deletes the link if it was the last holder. The
// node holds a share too, so the link can outlive the node but not the last reference to it.
void TXMLNodeRef::Reset() noexcept {
  if (link_ && --link_->Refs == 0) delete link_;
  link_ = nullptr;
}

// ============================================================================
// Messages and exceptions
// ============================================================================

UnicodeString XmlNodeTypeName(Byte nodeType) {
  // Guards the table, which ends at NOTATION_NODE; a larger type gives an empty name.
  return nodeType <= NOTATION_NODE ? UnicodeString(kNodeTypeNames[nodeType]) : UnicodeString();
}

// A number outside the table selects row 0, whose text is just "%s", so a single string argument
// then becomes the whole message.
const TErrorInfo& XmlErrorInfo(int number) {
  if (number < 0 || number >= XmlErrorInfoCount) return kErrorInfos[0];
  return kErrorInfos[number];
}

namespace {
// Builds the text for a table row. Without arguments the row is returned unformatted, so a %s in
// it stays visible. Row 89 with the argument "ELEMENT" gives "This operation can not be performed
// with a Node of type ELEMENT."
UnicodeString FormatXmlMessage(int number, std::initializer_list<TVarRec> args) {
  const UnicodeString text = XmlErrorInfo(number).Text;
  if (args.size() == 0) return text;
  return Format(text, args);
}
}  // namespace

// The two numbers are separate: code is the value callers test, such as HIERARCHY_REQUEST_ERR,
// while messageNumber picks the row in kErrorInfos.
EXMLException::EXMLException(int code, int messageNumber, std::initializer_list<TVarRec> args)
    : Exception(FormatXmlMessage(messageNumber, args)), code_(code), messageNumber_(messageNumber) {}

// The -1 marks a message that did not come from the table.
EXMLException::EXMLException(int code, const UnicodeString& message)
    : Exception(message), code_(code), messageNumber_(-1) {}

// Line ends follow the short form of AppendEscaped: a CR LF pair becomes a single "&#10;".
UnicodeString EscapeXmlText(std::u16string_view text, bool escapeApostrophes) {
  UnicodeString out;
  AppendEscaped(out, text, escapeApostrophes, false);
  return out;
}

// Finds the name by plain substring search and returns what stands between the next two quote
// characters. For name "version" in version="1.0" the quotes are at 8 and 12, so substr(9, 3)
// gives 1.0. The default is returned when the name is empty or not found; a name with no quote
// after it gives an empty string instead.
UnicodeString ExtractPseudoAttribute(const UnicodeString& name, const UnicodeString& data, const UnicodeString& def) {
  if (name.empty()) return def;
  const size_t at = data.find(name);
  if (at == UnicodeString::npos) return def;
  const size_t open = data.find_first_of(u"\"'", at + name.size());
  if (open == UnicodeString::npos) return UnicodeString();
  const size_t close = data.find_first_of(u"\"'", open + 1);
  // With no closing quote the rest of the data is the value.
  if (close == UnicodeString::npos) return data.substr(open + 1);
  return data.substr(open + 1, close - open - 1);
}

// ============================================================================
// Lists
// ============================================================================

TXMLCustomList::TXMLCustomList(TXMLNode* owner) : owner_(owner) {}

// Raises EListError outside 0 to GetLength() - 1, unlike NextNode, which answers null at the end.
IXMLNodePtr TXMLCustomList::GetItem(Integer index) {
  if (index < 0 || index >= GetLength()) RaiseListIndex(index);
  return items_[static_cast<size_t>(index)];
}

// Returns the first match in list order as a plain pointer that holds no reference, so it is good
// only while the list keeps the item. Names are read through NameRef, so a view is found under the
// name of the node it wraps. Empty slots are skipped.
IXMLNode* TXMLCustomList::FindItem(std::u16string_view name) const {
  for (const IXMLNodePtr& item : items_) {
    if (item && SameXmlName(item->GetNodeObject()->NameRef(), name)) return item.get();
  }
  return nullptr;
}

// For nodes that must exist: a missing name raises an exception, where FindNode returns null.
IXMLNodePtr TXMLCustomList::GetNode(const UnicodeString& name) {
  IXMLNode* node = FindItem(name);
  if (!node) throw EXMLException(0, Format(u"Node \"%s\" not found", {name}));
  return node;
}

// Stores the node and returns its index. The list does not touch the node's parent link; methods
// such as AppendChild set it themselves after the call.
Integer TXMLCustomList::Add(const IXMLNodePtr& node) {
  items_.push_back(node);
  return GetLength() - 1;
}

// Compares identity, not names or content, so a view and the node it wraps count as different
// items.
Integer TXMLCustomList::IndexOfObject(const IXMLNode* node) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == node) return static_cast<Integer>(i);
  }
  return -1;
}

Integer TXMLCustomList::IndexOf(const IXMLNodePtr& node) { return IndexOfObject(node.get()); }

void TXMLCustomList::Insert(Integer index, const IXMLNodePtr& node) {
  // An index equal to the length is allowed and appends; with three items 0 to 3 are valid.
  if (index < 0 || index > GetLength()) RaiseListIndex(index);
  items_.insert(items_.begin() + index, node);
}

// Removes the first occurrence of the node and returns the index it had, or -1 if it was not in
// the list.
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

void TXMLCustomList::Clear() {
  // The items are moved out first and released when old goes out of scope. A node destructor that
  // reaches back to this list then finds it empty rather than half cleared.
  std::vector<IXMLNodePtr> old;
  old.swap(items_);
}

IXMLNodePtr TXMLCustomList::FindNode(const UnicodeString& name) { return FindItem(name); }

// Same matching rule as FindItem, but returns the position, or -1 when no item has the name.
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

// Returns the item under the cursor and then moves on. At the end it returns null and leaves the
// cursor where it is, so an item added later is picked up by the next call.
IXMLNodePtr TXMLNodeList::NextNode() {
  if (cursor_ < 0 || cursor_ >= GetLength()) return nullptr;
  return items_[static_cast<size_t>(cursor_++)];
}

IXMLNodePtr TXMLNamedNodeMap::GetNamedItem(const UnicodeString& name) { return FindItem(name); }

// Keeps one entry per name: an item whose name matches, ignoring case, is replaced in its place,
// and a new name goes to the end. A null node is ignored.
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
  // The handle is taken before Delete, which drops the list's own reference, so the node survives
  // to be returned.
  IXMLNodePtr node = items_[static_cast<size_t>(index)];
  Delete(index);
  return node;
}

// Steps first and then reports whether an item is there, so it must be called before each
// GetCurrent. Once past the end the index stays at the length and further calls keep returning
// false. The length is read on every call, so a list that changes during the loop is seen as it is
// now.
bool TXMLNodeListEnumerator::MoveNext() {
  if (index_ < list_->GetLength()) ++index_;
  return index_ < list_->GetLength();
}

IXMLNodePtr TXMLNodeListEnumerator::GetCurrent() { return list_->GetItem(index_); }

// ============================================================================
// TXMLNode
// ============================================================================

namespace {
// One record per node class, holding its name and a function that creates an instance. ClassType
// returns the address of a record, and ResolveChild compares those addresses, so a class must keep
// a single record.
const TXMLNodeClassRec kNodeClass{"TXMLNode", []() -> TXMLNode* { return new TXMLNode(); }};
const TXMLNodeClassRec kElementClass{"TXMLElement", []() -> TXMLNode* { return new TXMLElement(); }};
const TXMLNodeClassRec kAttrClass{"TXMLAttr", []() -> TXMLNode* { return new TXMLAttr(); }};
const TXMLNodeClassRec kPIClass{"TXMLProcessingInstruction",
                                []() -> TXMLNode* { return new TXMLProcessingInstruction(); }};
// The character data class creates a TXMLText, so a node made through this record has the type
// TEXT_NODE.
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

// Gives back the node's own share of its link. Weak references that are still around keep the link
// alive and read null from it.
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
  // A hosted node takes itself off its host's list. Its link was cleared just above, so its own
  // entry already reads as null, and the sweep removes it together with entries of other hosted
  // nodes that are gone. erase returns the next position, which is why the iterator advances only
  // in the other branch.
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

// Creates the link on first use. It starts with Refs at 1 for the node itself, and the caller's
// share is added on top, so the first call returns a link with Refs at 2. The caller must give its
// share back, as TXMLNodeRef::Reset does.
TXMLNodeLink* TXMLNode::AcquireLink() {
  if (!link_) link_ = new TXMLNodeLink{this, 1};
  ++link_->Refs;
  return link_;
}

// The cast is unchecked, so ownerDocument_ must never be given a node that is not a TXMLDocument.
TXMLDocument* TXMLNode::OwnerDocumentObject() const { return static_cast<TXMLDocument*>(ownerDocument_.Get()); }

// A view has no name of its own and forwards to the node it wraps. The result is a reference into
// that node: copy it if the node may be renamed or released.
const UnicodeString& TXMLNode::NameRef() {
  if (wrapped_) return wrapped_->GetNodeObject()->NameRef();
  return nodeName_;
}

// This node's own list, created on first use. It ignores the host and the stale flag, so most
// callers want Children instead.
TXMLNodeList& TXMLNode::OwnChildren() {
  if (!children_) children_ = new TXMLNodeList(this);
  return *children_;
}

TXMLNamedNodeMap& TXMLNode::OwnAttributes() {
  if (!attributes_) attributes_ = new TXMLNamedNodeMap(this);
  return *attributes_;
}

// The single way to the effective child list. A hosted node uses its host's list; otherwise a list
// marked stale by RegisterChildNode is rebuilt before it is returned. A rebuild installs a new
// list object, so do not keep the returned reference across a registration.
TXMLNodeList& TXMLNode::Children() {
  if (TXMLNode* host = host_.Get()) return host->Children();
  if (childrenStale_) RebuildChildList();
  return OwnChildren();
}

// Hosted nodes share the host's attributes as well. There is no stale check here because
// registered classes apply to children, not to attributes.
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

// Finds this node by a linear search of the parent's children, so walking a long list through this
// method takes quadratic time. No parent, a last child, or a node that the parent's list does not
// contain gives null.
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
  // Covers both the first child, index 0, and a node not found, index -1.
  if (index <= 0) return nullptr;
  return items[static_cast<size_t>(index) - 1];
}

UnicodeString TXMLNode::GetNodeName() { return NameRef(); }

Byte TXMLNode::GetNodeType() { return wrapped_ ? wrapped_->GetNodeType() : nodeType_; }

// An element has no stored value: it joins the values of its direct children other than elements
// and comments. For <a>x<b>y</b>z</a> the value of a is "xz"; the "y" belongs to b.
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

IXMLNodePtr TXMLNode::GetParentNode() { return parent_.Get(); }

// For an element the text goes to its text child. With no children one is created, with a single
// text or CDATA child that child is updated, and with other content the call throws rather than
// overwrite nested nodes.
void TXMLNode::SetNodeValue(const UnicodeString& value) {
  if (wrapped_) {
    wrapped_->SetNodeValue(value);
    return;
  }
  if (nodeType_ != ELEMENT_NODE) {
    nodeValue_ = value;
    return;
  }
  TXMLNodeList& children = Children();
  if (!children.Items().empty()) {
    if (!IsTextElement())
      throw EXMLException(NO_MODIFICATION_ALLOWED_ERR, 89, {XmlNodeTypeName(ELEMENT_NODE)});
    children.Items().front()->SetNodeValue(value);
    return;
  }
  // The handle keeps the new node alive until AppendChildObject has stored its own reference in
  // the list.
  IXMLNodePtr text = NewTextNode(value);
  AppendChildObject(text->GetNodeObject());
}

// Changes the back link only; the parent's child list is not updated.
void TXMLNode::SetParentNode(const IXMLNodePtr& parent) { parent_ = ObjectOf(parent); }

// Adds a child without the null and attribute checks of AppendChild, for callers in the class that
// have just made the node themselves.
void TXMLNode::AppendChildObject(TXMLNode* child) {
  OwnChildren();
  Children().MutableItems().push_back(IXMLNodePtr(child));
  // The parent link is weak while the list entry counts, so parent and child do not keep each
  // other alive.
  child->parent_ = this;
}

// Searches from the end, so the last child is found at once and, if a node is listed twice, its
// last entry goes. A node that is not a child is ignored.
void TXMLNode::RemoveChildObject(TXMLNode* child) {
  auto& items = Children().MutableItems();
  // The list holds interface pointers, so the object is converted once and compared as the same
  // type.
  const IXMLNode* target = child;
  for (size_t i = items.size(); i-- > 0;) {
    if (items[i].get() == target) {
      // Keeps the child alive past the erase, since its parent link is read on the next lines.
      IXMLNodePtr keep = std::move(items[i]);
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      if (child->parent_.Get() == this) child->parent_.Reset();
      return;
    }
  }
}

// Empties the list first, then unlinks the former children, which old keeps alive until the loop
// is done. A parent link that meanwhile points to another node is left alone.
void TXMLNode::ClearChildren() {
  TXMLNodeList& children = Children();
  std::vector<IXMLNodePtr> old;
  old.swap(children.MutableItems());
  for (const IXMLNodePtr& child : old) {
    TXMLNode* object = child->GetNodeObject();
    if (object->parent_.Get() == this) object->parent_.Reset();
  }
}

// With no refChild this is an append. Otherwise newChild takes refChild's position: inserting b
// before c in [a, c] finds index 1 and gives [a, b, c]. An unknown refChild throws even when
// newChild is null, because it is checked first.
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

// Puts newChild in oldChild's position and returns oldChild. Null arguments or an oldChild that is
// not in the list change nothing and return null; unlike InsertBefore, this does not throw.
IXMLNodePtr TXMLNode::ReplaceChild(const IXMLNodePtr& newChild, const IXMLNodePtr& oldChild) {
  if (!newChild || !oldChild) return nullptr;
  TXMLNodeList& children = Children();
  const Integer index = children.IndexOf(oldChild);
  if (index < 0) return nullptr;
  children.MutableItems()[static_cast<size_t>(index)] = newChild;
  newChild->GetNodeObject()->parent_ = this;
  TXMLNode* old = oldChild->GetNodeObject();
  // The old node loses its parent link only when it has really left: it is not the node just put
  // in, it still points here, and the list holds no second entry for it. The list does not refuse
  // duplicates, so that last test is needed.
  if (newChild != oldChild && old->parent_.Get() == this && children.IndexOfObject(oldChild.get()) < 0)
    old->parent_.Reset();
  return oldChild;
}

// Removes the first entry for the child and returns the child, or null if it is not in the list.
// The parent link stays while another entry for the same node remains.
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

// An element refuses an attribute as a child, since attributes live in their own map. A null child
// is ignored and returns null.
IXMLNodePtr TXMLNode::AppendChild(const IXMLNodePtr& child) {
  if (!child) return nullptr;
  if (GetNodeType() == ELEMENT_NODE && child->GetNodeType() == ATTRIBUTE_NODE)
    throw EXMLException(HIERARCHY_REQUEST_ERR, 89, {XmlNodeTypeName(ATTRIBUTE_NODE)});
  Children().Add(child);
  child->GetNodeObject()->parent_ = this;
  return child;
}

bool TXMLNode::HasChildNodes() { return !Children().Items().empty(); }

// True for an element whose sole child is text or CDATA. An empty element and one with two text
// nodes both give false. SetNodeValue relies on this before it writes to the first child.
bool TXMLNode::IsTextElement() {
  if (GetNodeType() != ELEMENT_NODE) return false;
  const auto& items = Children().Items();
  if (items.size() != 1) return false;
  const Byte type = items.front()->GetNodeType();
  return type == TEXT_NODE || type == CDATA_SECTION_NODE;
}

IXMLNodePtr TXMLNode::CloneNode(bool deep) { return CloneNodeInto(GetOwnerDocument(), deep); }

// Copies the node into the given document, or as a free node when there is none. Type, name and
// value are read through the accessors, so cloning a view copies what it wraps. Names are set just
// for elements, attributes and processing instructions; the constructors of the text-like nodes
// supply theirs.
IXMLNodePtr TXMLNode::CloneNodeInto(const IXMLDocumentPtr& document, bool deep) {
  auto* doc = document ? dynamic_cast<TXMLDocument*>(document->GetNodeObject()) : nullptr;
  const Byte type = GetNodeType();
  const UnicodeString& name = NameRef();
  IXMLNodePtr copy;
  // Uses the document's class for the node type if there is a document, so a copy has the same
  // classes as nodes the document creates. The handle copy takes hold of the node before the raw
  // pointer is returned.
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
  // Attributes are copied in a shallow clone as well; deep decides just about the children.
  for (const IXMLNodePtr& attribute : Attributes().Items())
    target->OwnAttributes().Add(attribute->CloneNodeInto(childDocument, deep));
  if (deep) {
    for (const IXMLNodePtr& child : Children().Items()) {
      IXMLNodePtr childCopy = child->CloneNodeInto(childDocument, deep);
      // A child of a type that cannot be copied may come back as null and is then left out of the
      // copy.
      if (childCopy) target->AppendChildObject(childCopy->GetNodeObject());
    }
  }
  return copy;
}

// A missing attribute and an empty one both give an empty string; GetAttributeNode tells them
// apart.
UnicodeString TXMLNode::GetAttribute(const UnicodeString& name) {
  IXMLNode* attribute = Attributes().FindItem(name);
  return attribute ? attribute->GetNodeValue() : UnicodeString();
}

// Updates the attribute if the name is found, ignoring case, and otherwise creates it. An existing
// attribute keeps its spelling: setting "ID" where "id" exists changes the value of "id".
void TXMLNode::SetAttribute(const UnicodeString& name, const UnicodeString& value) {
  TXMLNamedNodeMap& attributes = Attributes();
  IXMLNodePtr attribute = attributes.FindItem(name);
  if (!attribute) attribute = NewAttribute(name);
  attribute->SetNodeValue(value);
  // For an attribute that was found this puts the same node back in its own slot; for a new one it
  // appends.
  attributes.SetNamedItem(attribute);
}

void TXMLNode::RemoveAttribute(const UnicodeString& name) { XML_NYI("RemoveAttribute"); }

IXMLAttrPtr TXMLNode::GetAttributeNode(const UnicodeString& name) {
  return XMLCast<IXMLAttr>(Attributes().FindItem(name));
}

void TXMLNode::RemoveAttributeNode(const IXMLAttrPtr& attribute) { XML_NYI("RemoveAttributeNode"); }

namespace {
// Collects matches in document order: a child is tested before its own children are visited. The
// search goes on below a match, so nested elements of the same name are found too. The start node
// itself is not tested, and the recursion goes as deep as the tree.
void CollectElementsByTagName(TXMLNode* node, const UnicodeString& name, TXMLNodeList& result) {
  for (const IXMLNodePtr& child : node->Children().Items()) {
    TXMLNode* object = child->GetNodeObject();
    if (object->GetNodeType() == ELEMENT_NODE && SameXmlName(object->NameRef(), name)) result.Add(child);
    CollectElementsByTagName(object, name, result);
  }
}
}  // namespace

IXMLNodeListPtr TXMLNode::GetElementsByTagName(const UnicodeString& name) {
  // The result is a separate list filled once; later changes to the tree do not show up in it.
  TXMLPtr<TXMLNodeList> result = new TXMLNodeList();
  TXMLNode* start = this;
  if (GetNodeType() == DOCUMENT_NODE) {
    if (TXMLDocument* document = dynamic_cast<TXMLDocument*>(this))
      start = document->GetDocumentElement()->GetNodeObject();
  }
  CollectElementsByTagName(start, name, *result);
  return result;
}

// A node without an owner document counts as not preserving, so its text is trimmed.
bool TXMLNode::PreservesWhiteSpace() const {
  TXMLDocument* document = OwnerDocumentObject();
  return document && document->GetPreserveWhiteSpace();
}

// The value as a reader wants it: " 12 " comes back as "12" unless the document preserves white
// space. GetNodeValue returns it untrimmed.
UnicodeString TXMLNode::GetText() {
  UnicodeString value = GetNodeValue();
  if (PreservesWhiteSpace()) return value;
  return TrimXmlWhiteSpace(value);
}

// Replaces all content, nested elements included, where SetNodeValue would throw. An empty text
// leaves the node with no children rather than with an empty text node.
void TXMLNode::SetText(const UnicodeString& text) {
  ClearChildren();
  if (!text.empty()) AppendChildObject(NewTextNode(text)->GetNodeObject());
}

// Writes the node to memory as UTF-16 and copies the result into a string without the two bytes
// that precede the text. A buffer of 12 bytes gives (12 - 2) / 2 = 5 characters; one of 2 bytes or
// fewer holds no text.
UnicodeString TXMLNode::GetXML() {
  TMemoryStream memory;
  {
    TXMLPtr<TXMLTextStream> stream = new TXMLTextStream(memory, CP_UTF16, TXMLTextStream::ModeWrite);
    stream->SetOutputFormat(xofNone);
    WriteToStream(*stream);
    // Must come before the buffer is read, or text still held by the stream would be missing from
    // the result.
    stream->Flush();
  }
  const Int64 size = memory.Size();
  if (size <= 2) return UnicodeString();
  UnicodeString xml(static_cast<size_t>((size - 2) / 2), u'\0');
  std::memcpy(xml.data(), static_cast<const Byte*>(memory.Memory()) + 2, xml.size() * 2);
  return xml;
}

// Writes the children one indent level deeper. With no children the indent is not touched at all.
void TXMLNode::WriteChildren(IXMLTextStream& stream) {
  const auto& items = Children().Items();
  if (items.empty()) return;
  stream.IncIndent();
  for (const IXMLNodePtr& child : items) child->WriteToStream(stream);
  stream.DecIndent();
}

void TXMLNode::WriteToStream(IXMLTextStream& stream) { WriteChildren(stream); }

void TXMLNode::ReadFromStream(TXMLTextStream& stream) {}

// Attributes count as content here, so <a x="1"/> is not empty.
bool TXMLNode::IsEmpty() { return Children().Items().empty() && Attributes().Items().empty(); }

UnicodeString TXMLNode::GetChildValue(const UnicodeString& name) {
  IXMLNode* child = Children().FindItem(name);
  return child ? child->GetNodeValue() : UnicodeString();
}

// Changes the first child of that name, or adds a new element with a text node. An existing child
// goes through SetNodeValue, so it throws if that child holds nested elements.
void TXMLNode::SetChildValue(const UnicodeString& name, const UnicodeString& value) {
  if (IXMLNode* child = Children().FindItem(name)) {
    child->SetNodeValue(value);
    return;
  }
  IXMLNodePtr element = AddChild(name);
  IXMLNodePtr text = NewTextNode(value);
  element->GetNodeObject()->AppendChildObject(text->GetNodeObject());
}

// Appends a new element even if one of that name exists; FindOrAddChild reuses the first match
// instead.
IXMLNodePtr TXMLNode::AddChild(const UnicodeString& name) { return AppendChild(NewElement(name)); }

IXMLNodePtr TXMLNode::AddChildElement(const UnicodeString& name) { return AddChild(name); }

IXMLNodePtr TXMLNode::FindOrAddChild(const UnicodeString& name) {
  if (IXMLNode* child = Children().FindItem(name)) return child;
  return AddChild(name);
}

// Returns the attribute, adding it when missing. An empty value means "leave as it is": with a="1"
// present, a call for "a" with an empty value keeps "1", so this method cannot clear an attribute.
IXMLAttrPtr TXMLNode::EnsureAttribute(const UnicodeString& name, const UnicodeString& value) {
  TXMLNamedNodeMap& attributes = Attributes();
  IXMLNodePtr attribute = attributes.FindItem(name);
  if (!attribute) {
    attribute = NewAttribute(name);
    // Adding without a name check keeps names unique here because FindItem has just found none.
    attributes.Add(attribute);
  }
  if (!value.empty()) attribute->SetNodeValue(value);
  return XMLCast<IXMLAttr>(attribute);
}

// Lets the owner document create the node when there is one, and otherwise makes a free node.
// NewElement and NewAttribute follow the same pattern.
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

// Clears the owner document link in the whole subtree. It reads children_ and attributes_
// directly, so it neither rebuilds a stale list nor goes to the host. Afterwards new nodes are
// made free of a document, and GetText trims, since there is no document to ask.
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
  // Registrations are kept on the host, because the host owns the child list that hosted nodes
  // show.
  if (TXMLNode* host = host_.Get()) {
    host->RegisterChildNode(tagName, nodeClass);
    return;
  }
  auto it = childClasses_.begin();
  for (; it != childClasses_.end(); ++it) {
    // Tags are compared exactly here, but ResolveChild ignores case and takes the first match, so
    // of "Item" and "item" the one registered first wins.
    if (it->TagName == tagName) break;
  }
  // A tag not yet known is added, a known one gets the new class, and a null class for a known tag
  // removes its entry.
  if (it == childClasses_.end())
    childClasses_.push_back({tagName, nodeClass});
  else if (nodeClass)
    it->NodeClass = nodeClass;
  else
    childClasses_.erase(it);
  // Nothing is rebuilt yet; the next Children call does it, so a series of registrations costs one
  // rebuild.
  childrenStale_ = true;
}

void TXMLNode::RegisterChildNodes(const std::vector<UnicodeString>& tagNames,
                                  const std::vector<TXMLNodeClass>& nodeClasses) {
  // Checked before the first registration, so a mismatch leaves the registered classes unchanged.
  if (tagNames.size() != nodeClasses.size())
    throw EXMLException(0, u"Mismatched paramaters to RegisterChildNodes");
  for (size_t i = 0; i < tagNames.size(); ++i) RegisterChildNode(tagNames[i], nodeClasses[i]);
}

// Decides how a child appears in this node's list. If its tag has a registered class, the result
// is a new view of that class over the real node; otherwise it is the real node itself. With
// "Item" registered, a child <item> becomes a view and a child <note> stays as it is.
IXMLNodePtr TXMLNode::ResolveChild(const IXMLNodePtr& child) {
  TXMLNode* object = child->GetNodeObject();
  // An existing view is unwrapped first, so a rebuild after a new registration does not stack one
  // view on another.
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
  // A null class or plain TXMLNode asks for no special class, so no view is made.
  if (!nodeClass || nodeClass == TXMLNode::ClassType()) return underlying;
  TXMLPtr<TXMLNode> view = nodeClass->NewInstance();
  view->InitView(underlying, ownerDocument_.Get(), this);
  return view;
}

// Turns a fresh node into a view of another. Name, type and value are forwarded to wrapped_, while
// the view has its own lists: children are resolved with the classes registered on this view,
// which makes views nest level by level, and each attribute gets a small view of its own.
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
    // The attribute view stores no value: reading and writing go through wrapped_ to the real
    // attribute, so a change made on either side is seen on both.
    TXMLPtr<TXMLNode> view = new TXMLAttr();
    view->wrapped_ = attribute;
    view->ownerDocument_ = ownerDocument;
    attributes.Add(view.get());
  }
}

void TXMLNode::RebuildChildList() {
  // Cleared before the work starts, so a Children call made during the rebuild does not start
  // another one.
  childrenStale_ = false;
  // A copy of the handles, because the list they come from is replaced at the end. A view starts
  // again from the children of the node it wraps, other nodes from their present list.
  std::vector<IXMLNodePtr> source;
  if (wrapped_)
    source = wrapped_->GetNodeObject()->Children().Items();
  else if (children_)
    source = children_->Items();
  TXMLPtr<TXMLNodeList> list = new TXMLNodeList(this);
  for (const IXMLNodePtr& child : source) list->Add(ResolveChild(child));
  SetChildList(list.get());
}

// Installs a child list. A TXMLNodeList is taken over as it is and so shared with whoever else
// holds it; another kind of list is copied item by item, and a null list gives an empty one.
void TXMLNode::SetChildList(const IXMLNodeListPtr& list) {
  // A hosted node keeps no list of its own here, since Children reads the host's.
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
  // Climbs to the outermost host, so host links stay one step deep. ResolveChild looks just one
  // step up for the registered classes and would miss them on a longer chain.
  TXMLNode* host = this;
  while (TXMLNode* next = host->host_.Get()) host = next;
  TXMLPtr<TXMLNode> view = nodeClass->NewInstance();
  view->wrapped_ = host->wrapped_;
  view->parent_ = host->parent_;
  view->ownerDocument_ = host->ownerDocument_;
  // The links between host and hosted node are weak both ways: the host does not keep the returned
  // view alive, so the caller must hold it, and the view does not keep its host alive.
  // BeforeDestruction takes the view off the list again.
  view->host_ = host;
  host->hosted_.emplace_back(view.get());
  // Called after the links are set, so the view can already reach its wrapped node, parent,
  // document and host while it takes the data.
  view->AssignHostedData(record, data);
  if (host->children_) view->SetChildList(host->children_.get());
  return view;
}

// ============================================================================
// Node classes
// ============================================================================

TXMLElement::TXMLElement() { nodeType_ = ELEMENT_NODE; }

TXMLAttr::TXMLAttr() { nodeType_ = ATTRIBUTE_NODE; }

// Stores the value as given; line ends are not normalized as they are for character data.
void TXMLAttr::SetNodeValue(const UnicodeString& value) {
  if (wrapped_)
    wrapped_->SetNodeValue(value);
  else
    nodeValue_ = value;
}

// Follows the same trimming rule as TXMLNode::GetText.
UnicodeString TXMLAttr::GetText() {
  UnicodeString value = GetNodeValue();
  if (PreservesWhiteSpace()) return value;
  return TrimXmlWhiteSpace(value);
}

TXMLProcessingInstruction::TXMLProcessingInstruction() { nodeType_ = PROCESSING_INSTRUCTION_NODE; }

// The content of a processing instruction is kept in data_, not in nodeValue_, so both accessors
// are replaced together.
UnicodeString TXMLProcessingInstruction::GetNodeValue() {
  if (wrapped_) return wrapped_->GetNodeValue();
  return data_;
}

void TXMLProcessingInstruction::SetNodeValue(const UnicodeString& value) {
  if (wrapped_)
    wrapped_->SetNodeValue(value);
  else
    data_ = value;
}

// Differs from SetNodeValue in that an unwrapped node keeps its line ends: "a\r\nb" stays four
// characters here and becomes three there.
void TXMLCharacterData::SetData(const UnicodeString& data) {
  if (wrapped_)
    wrapped_->SetNodeValue(data);
  else
    nodeValue_ = data;
}

void TXMLCharacterData::SetNodeValue(const UnicodeString& value) {
  if (wrapped_)
    wrapped_->SetNodeValue(value);
  else
    nodeValue_ = NormalizeLineEnds(value);
}

UnicodeString TXMLCharacterData::SubstringData(Integer, Integer) { XML_NYI("SubstringData"); }
void TXMLCharacterData::AppendData(const UnicodeString&) { XML_NYI("AppendData"); }
void TXMLCharacterData::InsertData(Integer, const UnicodeString&) { XML_NYI("InsertData"); }
void TXMLCharacterData::DeleteData(Integer, Integer) { XML_NYI("DeleteData"); }
void TXMLCharacterData::ReplaceData(Integer, Integer, const UnicodeString&) { XML_NYI("ReplaceData"); }

// The fixed names of the text-like nodes also take part in name lookups, so FindItem with "#text"
// finds the first text child.
TXMLText::TXMLText() {
  nodeType_ = TEXT_NODE;
  nodeName_ = u"#text";
}

IXMLTextPtr TXMLText::SplitText(Integer) { XML_NYI("SplitText"); }

TXMLComment::TXMLComment() {
  nodeType_ = COMMENT_NODE;
  nodeName_ = u"#comment";
}

TXMLCDATASection::TXMLCDATASection() {
  nodeType_ = CDATA_SECTION_NODE;
  nodeName_ = u"#cdata-section";
}

void TXMLCDATASection::SetNodeValue(const UnicodeString& value) {
  // The sequence "]]>" would end the section early once written, so it is refused before anything
  // is stored, for views as well. Other text is kept as given, line ends included.
  if (value.find(u"]]>") != UnicodeString::npos) throw EXMLException(INVALID_CHARACTER_ERR, 50);
  if (wrapped_)
    wrapped_->SetNodeValue(value);
  else
    nodeValue_ = value;
}

TXMLDocumentType::TXMLDocumentType() {
  nodeType_ = DOCUMENT_TYPE_NODE;
  nodeName_ = u"#doctype";
}

TXMLDocumentFragment::TXMLDocumentFragment() {
  nodeType_ = DOCUMENT_FRAGMENT_NODE;
  nodeName_ = u"#document-fragment";
}
