#include "Common/VCLComponents/KXControls/KXxmldom.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "Common/VCLComponents/KXControls/KXClasses.h"
#include "Common/VCLComponents/KXControls/TextStreams.h"
#include "Common/VCLComponents/KXControls/XMLLookupTables.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/Classes.h"

// Not-implemented operations fail with an assertion naming this unit.
#define XML_NYI(what) AssertErrorHandler(u"NYI - " what, "KXxmldom.cpp", __LINE__)

namespace {

// ============================================================================
// Tables
// ============================================================================

const char16_t* const kNodeTypeNames[] = {
    u"",          u"ELEMENT",  u"ATTRIBUTE",    u"TEXT", u"CDATA_SECTION", u"ENTITY_REFERENCE", u"ENTITY_NODE",
    u"PROCESSING_INSTRUCTION", u"COMMENT", u"DOCUMENT", u"DOCUMENT_TYPE", u"DOCUMENT_FRAGMENT", u"NOTATION",
};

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

// The entities a reference may name: the five of XML, then the Latin-1 set of
// HTML 4 (160 to 255). Searched in this order.
struct TCharRef {
  WideChar Char;
  const char16_t* Name;
};

const TCharRef kCharRefs[101] = {
    {34, u"quot"},    {38, u"amp"},     {39, u"apos"},   {60, u"lt"},     {62, u"gt"},
    {160, u"nbsp"},   {161, u"iexcl"},  {162, u"cent"},  {163, u"pound"}, {164, u"curren"},
    {165, u"yen"},    {166, u"brvbar"}, {167, u"sect"},  {168, u"uml"},   {169, u"copy"},
    {170, u"ordf"},   {171, u"laquo"},  {172, u"not"},   {173, u"shy"},   {174, u"reg"},
    {175, u"macr"},   {176, u"deg"},    {177, u"plusmn"}, {178, u"sup2"}, {179, u"sup3"},
    {180, u"acute"},  {181, u"micro"},  {182, u"para"},  {183, u"middot"}, {184, u"cedil"},
    {185, u"sup1"},   {186, u"ordm"},   {187, u"raquo"}, {188, u"frac14"}, {189, u"frac12"},
    {190, u"frac34"}, {191, u"iquest"}, {192, u"Agrave"}, {193, u"Aacute"}, {194, u"Acirc"},
    {195, u"Atilde"}, {196, u"Auml"},   {197, u"Aring"}, {198, u"AElig"}, {199, u"Ccedil"},
    {200, u"Egrave"}, {201, u"Eacute"}, {202, u"Ecirc"}, {203, u"Euml"},  {204, u"Igrave"},
    {205, u"Iacute"}, {206, u"Icirc"},  {207, u"Iuml"},  {208, u"ETH"},   {209, u"Ntilde"},
    {210, u"Ograve"}, {211, u"Oacute"}, {212, u"Ocirc"}, {213, u"Otilde"}, {214, u"Ouml"},
    {215, u"times"},  {216, u"Oslash"}, {217, u"Ugrave"}, {218, u"Uacute"}, {219, u"Ucirc"},
    {220, u"Uuml"},   {221, u"Yacute"}, {222, u"THORN"}, {223, u"szlig"}, {224, u"agrave"},
    {225, u"aacute"}, {226, u"acirc"},  {227, u"atilde"}, {228, u"auml"}, {229, u"aring"},
    {230, u"aelig"},  {231, u"ccedil"}, {232, u"egrave"}, {233, u"eacute"}, {234, u"ecirc"},
    {235, u"euml"},   {236, u"igrave"}, {237, u"iacute"}, {238, u"icirc"}, {239, u"iuml"},
    {240, u"eth"},    {241, u"ntilde"}, {242, u"ograve"}, {243, u"oacute"}, {244, u"ocirc"},
    {245, u"otilde"}, {246, u"ouml"},   {247, u"divide"}, {248, u"oslash"}, {249, u"ugrave"},
    {250, u"uacute"}, {251, u"ucirc"},  {252, u"uuml"},  {253, u"yacute"}, {254, u"thorn"},
    {255, u"yuml"},
};

// ============================================================================
// Small helpers
// ============================================================================

inline WideChar FoldAZ(WideChar c) { return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - 32) : c; }

// Names compare ignoring the case of A-Z only.
bool SameXmlName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && FoldAZ(a[i]) != FoldAZ(b[i])) return false;
  }
  return true;
}

bool StartsWithXmlName(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && SameXmlName(s.substr(0, prefix.size()), prefix);
}

UnicodeString TrimXmlWhiteSpace(const UnicodeString& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsXmlWhiteSpace(s[b])) ++b;
  while (e > b && IsXmlWhiteSpace(s[e - 1])) --e;
  if (b == 0 && e == s.size()) return s;
  return s.substr(b, e - b);
}

// CR LF and a lone CR become LF.
UnicodeString NormalizeLineEnds(const UnicodeString& s) {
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

// Every LF becomes CR LF.
UnicodeString ExpandLineFeeds(const UnicodeString& s) {
  if (s.find(u'\n') == UnicodeString::npos) return s;
  UnicodeString out;
  out.reserve(s.size() + s.size() / 8);
  for (WideChar c : s) {
    if (c == u'\n') out.push_back(u'\r');
    out.push_back(c);
  }
  return out;
}

[[noreturn]] void RaiseParse(int number, std::initializer_list<TVarRec> args = {}) {
  throw EXMLException(INVALID_CHARACTER_ERR, number, args);
}

[[noreturn]] void RaiseListIndex(Integer index) {
  throw EListError(Format(u"List index out of bounds (%d)", {index}));
}

// Appends text escaped for markup to out. Every line break becomes "&#10;":
// a CR followed by an LF is one break, every other CR and every LF is one of
// its own, so no break is lost (two LFs in a row give two references). With
// expandLineFeeds every LF counts as a CR LF pair of its own, so a CR before
// it is a break by itself.
void AppendEscaped(UnicodeString& out, std::u16string_view text, bool apos, bool expandLineFeeds) {
  out.reserve(out.size() + text.size() + text.size() / 10);
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const WideChar c = text[i];
    switch (c) {
      case u'\r':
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

TXMLNode* ObjectOf(const IXMLNodePtr& node) { return node ? node->GetNodeObject() : nullptr; }

// A free node of a class (no document).
TXMLNode* NewFree(TXMLNodeClass nodeClass) { return nodeClass->NewInstance(); }

}  // namespace

// ============================================================================
// Reference counting and weak links
// ============================================================================

namespace {
constexpr Integer kDestroying = 1 << 29;
}

Integer TXMLInterfacedObject::_AddRef() noexcept { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }

Integer TXMLInterfacedObject::_Release() noexcept {
  const Integer count = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) {
    refCount_.store(kDestroying, std::memory_order_relaxed);
    BeforeDestruction();
    delete this;
  }
  return count;
}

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

TXMLNodeRef& TXMLNodeRef::operator=(TXMLNode* node) {
  TXMLNodeLink* link = node ? node->AcquireLink() : nullptr;
  Reset();
  link_ = link;
  return *this;
}

TXMLNodeRef::~TXMLNodeRef() { Reset(); }

void TXMLNodeRef::Reset() noexcept {
  if (link_ && --link_->Refs == 0) delete link_;
  link_ = nullptr;
}

// ============================================================================
// Messages and exceptions
// ============================================================================

UnicodeString XmlNodeTypeName(Byte nodeType) {
  return nodeType <= NOTATION_NODE ? UnicodeString(kNodeTypeNames[nodeType]) : UnicodeString();
}

const TErrorInfo& XmlErrorInfo(int number) {
  if (number < 0 || number >= XmlErrorInfoCount) return kErrorInfos[0];
  return kErrorInfos[number];
}

namespace {
UnicodeString FormatXmlMessage(int number, std::initializer_list<TVarRec> args) {
  const UnicodeString text = XmlErrorInfo(number).Text;
  if (args.size() == 0) return text;
  return Format(text, args);
}
}  // namespace

EXMLException::EXMLException(int code, int messageNumber, std::initializer_list<TVarRec> args)
    : Exception(FormatXmlMessage(messageNumber, args)), code_(code), messageNumber_(messageNumber) {}

EXMLException::EXMLException(int code, const UnicodeString& message)
    : Exception(message), code_(code), messageNumber_(-1) {}

UnicodeString EscapeXmlText(std::u16string_view text, bool escapeApostrophes) {
  UnicodeString out;
  AppendEscaped(out, text, escapeApostrophes, false);
  return out;
}

UnicodeString ExtractPseudoAttribute(const UnicodeString& name, const UnicodeString& data, const UnicodeString& def) {
  if (name.empty()) return def;
  const size_t at = data.find(name);
  if (at == UnicodeString::npos) return def;
  const size_t open = data.find_first_of(u"\"'", at + name.size());
  if (open == UnicodeString::npos) return UnicodeString();
  const size_t close = data.find_first_of(u"\"'", open + 1);
  if (close == UnicodeString::npos) return data.substr(open + 1);
  return data.substr(open + 1, close - open - 1);
}

// ============================================================================
// Lists
// ============================================================================

TXMLCustomList::TXMLCustomList(TXMLNode* owner) : owner_(owner) {}

IXMLNodePtr TXMLCustomList::GetItem(Integer index) {
  if (index < 0 || index >= GetLength()) RaiseListIndex(index);
  return items_[static_cast<size_t>(index)];
}

IXMLNode* TXMLCustomList::FindItem(std::u16string_view name) const {
  for (const IXMLNodePtr& item : items_) {
    if (item && SameXmlName(item->GetNodeObject()->NameRef(), name)) return item.get();
  }
  return nullptr;
}

IXMLNodePtr TXMLCustomList::GetNode(const UnicodeString& name) {
  IXMLNode* node = FindItem(name);
  if (!node) throw EXMLException(0, Format(u"Node \"%s\" not found", {name}));
  return node;
}

Integer TXMLCustomList::Add(const IXMLNodePtr& node) {
  items_.push_back(node);
  return GetLength() - 1;
}

Integer TXMLCustomList::IndexOfObject(const IXMLNode* node) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == node) return static_cast<Integer>(i);
  }
  return -1;
}

Integer TXMLCustomList::IndexOf(const IXMLNodePtr& node) { return IndexOfObject(node.get()); }

void TXMLCustomList::Insert(Integer index, const IXMLNodePtr& node) {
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

IXMLNodePtr TXMLNodeList::NextNode() {
  if (cursor_ < 0 || cursor_ >= GetLength()) return nullptr;
  return items_[static_cast<size_t>(cursor_++)];
}

IXMLNodePtr TXMLNamedNodeMap::GetNamedItem(const UnicodeString& name) { return FindItem(name); }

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
  IXMLNodePtr node = items_[static_cast<size_t>(index)];
  Delete(index);
  return node;
}

bool TXMLNodeListEnumerator::MoveNext() {
  if (index_ < list_->GetLength()) ++index_;
  return index_ < list_->GetLength();
}

IXMLNodePtr TXMLNodeListEnumerator::GetCurrent() { return list_->GetItem(index_); }

// ============================================================================
// TXMLTextStream
// ============================================================================

TXMLTextStream::TXMLTextStream(TStream& stream, Word codePage, Byte mode) : stream_(stream), mode_(mode) {
  buffer_.reserve(256);
  if (mode == ModeWrite) {
    text_ = std::make_unique<TXtTextStream>(&stream, codePage, codePage == CP_UTF8 ? xtsUtf8Mark : 0, xtsWrite);
    out_.reserve(16384);
  } else {
    text_ = std::make_unique<TXtTextStream>(&stream, codePage, 0, xtsRead);
  }
  // After the byte-order mark: the first line starts where the text does.
  lineStart_ = stream_.Position();
}

TXMLTextStream::~TXMLTextStream() {
  if (mode_ == ModeWrite && !out_.empty()) {
    try {
      Flush();
    } catch (...) {
      // Callers flush themselves to see write errors; nothing to report here.
    }
  }
}

Word TXMLTextStream::GetCodePage() { return text_->CodePage(); }

void TXMLTextStream::SetCodePage(Word codePage) {
  if (mode_ == ModeWrite) Flush();
  text_->SetCodePage(codePage);
}

void TXMLTextStream::IncIndent() {
  if (indent_ == TopLevel) indent_ = 0;
  ++indent_;
}

void TXMLTextStream::DecIndent() {
  if (indent_ == 1)
    indent_ = TopLevel;
  else if (indent_ == TopLevel)
    indent_ = -1;  // below the top level, as from level 0
  else
    --indent_;
}

void TXMLTextStream::WriteLineBreak(bool force) {
  if (outputFormat_ == xofNone) return;
  if (!force && indent_ <= 0) return;
  out_.append(u"\r\n");
  if (outputFormat_ == xofIndent && indent_ > 0 && indent_ != TopLevel)
    out_.append(static_cast<size_t>(indent_) * 2, u' ');
  FlushIfFull();
}

void TXMLTextStream::UnreadChar() {
  if (!canPushBack_) throw EXMLException(INVALID_CHARACTER_ERR, 23, {u"Only one undo level is supported"});
  readFromPushBack_ = true;
}

bool TXMLTextStream::ReadFromText(WideChar& c) {
  WideChar unit;
  if (!text_->ReadUnit(unit)) return false;
  previous_ = unit;
  hasPrevious_ = true;
  canPushBack_ = true;
  if (unit == u'\n') {
    ++line_;
    column_ = 0;
    // The text stream reads ahead: its position is where the text goes on.
    lineStart_ = text_->StreamPosition();
  } else {
    ++column_;
  }
  c = unit;
  return true;
}

bool TXMLTextStream::ReadString(Integer count, UnicodeString& s) {
  s.clear();
  WideChar c;
  for (Integer i = 0; i < count; ++i) {
    if (!Next(c)) return false;
    s.push_back(c);
  }
  return true;
}

UnicodeString TXMLTextStream::TakeBuffer() { return TakeBufferRef(); }

const UnicodeString& TXMLTextStream::TakeBufferRef() {
  previousBuffer_.swap(buffer_);
  buffer_.clear();
  return previousBuffer_;
}

void TXMLTextStream::WriteText(std::u16string_view text) {
  out_.append(text);
  FlushIfFull();
}

void TXMLTextStream::WriteEscapedText(std::u16string_view text, bool escapeApostrophes, bool expandLineFeeds) {
  AppendEscaped(out_, text, escapeApostrophes, expandLineFeeds);
  FlushIfFull();
}

void TXMLTextStream::FlushIfFull() {
  if (out_.size() >= 16384) Flush();
}

void TXMLTextStream::Flush() {
  if (out_.empty()) return;
  const auto bytes = static_cast<Integer>(out_.size() * sizeof(WideChar));
  const Integer written = text_->Write(out_.data(), bytes);
  out_.clear();
  if (written != bytes) throw EWriteError(u"Stream write error");
}

Int64 TXMLTextStream::GetPosition() { return text_->StreamPosition() - (readFromPushBack_ ? 1 : 0); }

UnicodeString TXMLTextStream::GetCurrentLineText() {
  if (column_ <= 0) return UnicodeString();
  const Int64 saved = text_->StreamPosition();
  UnicodeString line(static_cast<size_t>(column_), u'\0');
  text_->Seek(lineStart_, soBeginning);
  const Integer got = text_->Read(line.data(), column_ * 2);
  line.resize(got > 0 ? static_cast<size_t>(got / 2) : 0);
  text_->Seek(saved, soBeginning);
  return line;
}

// ============================================================================
// TXMLNode
// ============================================================================

namespace {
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

TXMLNodeLink* TXMLNode::AcquireLink() {
  if (!link_) link_ = new TXMLNodeLink{this, 1};
  ++link_->Refs;
  return link_;
}

TXMLDocument* TXMLNode::OwnerDocumentObject() const { return static_cast<TXMLDocument*>(ownerDocument_.Get()); }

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
  IXMLNodePtr text = NewTextNode(value);
  AppendChildObject(text->GetNodeObject());
}

void TXMLNode::SetParentNode(const IXMLNodePtr& parent) { parent_ = ObjectOf(parent); }

void TXMLNode::AppendChildObject(TXMLNode* child) {
  OwnChildren();
  Children().MutableItems().push_back(IXMLNodePtr(child));
  child->parent_ = this;
}

void TXMLNode::RemoveChildObject(TXMLNode* child) {
  auto& items = Children().MutableItems();
  const IXMLNode* target = child;
  for (size_t i = items.size(); i-- > 0;) {
    if (items[i].get() == target) {
      IXMLNodePtr keep = std::move(items[i]);
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      if (child->parent_.Get() == this) child->parent_.Reset();
      return;
    }
  }
}

void TXMLNode::ClearChildren() {
  TXMLNodeList& children = Children();
  std::vector<IXMLNodePtr> old;
  old.swap(children.MutableItems());
  for (const IXMLNodePtr& child : old) {
    TXMLNode* object = child->GetNodeObject();
    if (object->parent_.Get() == this) object->parent_.Reset();
  }
}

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
  if (GetNodeType() == ELEMENT_NODE && child->GetNodeType() == ATTRIBUTE_NODE)
    throw EXMLException(HIERARCHY_REQUEST_ERR, 89, {XmlNodeTypeName(ATTRIBUTE_NODE)});
  Children().Add(child);
  child->GetNodeObject()->parent_ = this;
  return child;
}

bool TXMLNode::HasChildNodes() { return !Children().Items().empty(); }

bool TXMLNode::IsTextElement() {
  if (GetNodeType() != ELEMENT_NODE) return false;
  const auto& items = Children().Items();
  if (items.size() != 1) return false;
  const Byte type = items.front()->GetNodeType();
  return type == TEXT_NODE || type == CDATA_SECTION_NODE;
}

IXMLNodePtr TXMLNode::CloneNode(bool deep) { return CloneNodeInto(GetOwnerDocument(), deep); }

IXMLNodePtr TXMLNode::CloneNodeInto(const IXMLDocumentPtr& document, bool deep) {
  auto* doc = document ? dynamic_cast<TXMLDocument*>(document->GetNodeObject()) : nullptr;
  const Byte type = GetNodeType();
  const UnicodeString& name = NameRef();
  IXMLNodePtr copy;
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
void CollectElementsByTagName(TXMLNode* node, const UnicodeString& name, TXMLNodeList& result) {
  for (const IXMLNodePtr& child : node->Children().Items()) {
    TXMLNode* object = child->GetNodeObject();
    if (object->GetNodeType() == ELEMENT_NODE && SameXmlName(object->NameRef(), name)) result.Add(child);
    CollectElementsByTagName(object, name, result);
  }
}
}  // namespace

IXMLNodeListPtr TXMLNode::GetElementsByTagName(const UnicodeString& name) {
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

UnicodeString TXMLNode::GetText() {
  UnicodeString value = GetNodeValue();
  if (PreservesWhiteSpace()) return value;
  return TrimXmlWhiteSpace(value);
}

void TXMLNode::SetText(const UnicodeString& text) {
  ClearChildren();
  if (!text.empty()) AppendChildObject(NewTextNode(text)->GetNodeObject());
}

UnicodeString TXMLNode::GetXML() {
  TMemoryStream memory;
  {
    TXMLPtr<TXMLTextStream> stream = new TXMLTextStream(memory, CP_UTF16, TXMLTextStream::ModeWrite);
    stream->SetOutputFormat(xofNone);
    WriteToStream(*stream);
    stream->Flush();
  }
  const Int64 size = memory.Size();
  if (size <= 2) return UnicodeString();
  UnicodeString xml(static_cast<size_t>((size - 2) / 2), u'\0');
  std::memcpy(xml.data(), static_cast<const Byte*>(memory.Memory()) + 2, xml.size() * 2);
  return xml;
}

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

UnicodeString TXMLNode::GetChildValue(const UnicodeString& name) {
  IXMLNode* child = Children().FindItem(name);
  return child ? child->GetNodeValue() : UnicodeString();
}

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
  if (TXMLNode* host = host_.Get()) {
    host->RegisterChildNode(tagName, nodeClass);
    return;
  }
  auto it = childClasses_.begin();
  for (; it != childClasses_.end(); ++it) {
    if (it->TagName == tagName) break;
  }
  if (it == childClasses_.end())
    childClasses_.push_back({tagName, nodeClass});
  else if (nodeClass)
    it->NodeClass = nodeClass;
  else
    childClasses_.erase(it);
  childrenStale_ = true;
}

void TXMLNode::RegisterChildNodes(const std::vector<UnicodeString>& tagNames,
                                  const std::vector<TXMLNodeClass>& nodeClasses) {
  if (tagNames.size() != nodeClasses.size())
    throw EXMLException(0, u"Mismatched paramaters to RegisterChildNodes");
  for (size_t i = 0; i < tagNames.size(); ++i) RegisterChildNode(tagNames[i], nodeClasses[i]);
}

IXMLNodePtr TXMLNode::ResolveChild(const IXMLNodePtr& child) {
  TXMLNode* object = child->GetNodeObject();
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

void TXMLNode::RebuildChildList() {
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
  TXMLNode* host = this;
  while (TXMLNode* next = host->host_.Get()) host = next;
  TXMLPtr<TXMLNode> view = nodeClass->NewInstance();
  view->wrapped_ = host->wrapped_;
  view->parent_ = host->parent_;
  view->ownerDocument_ = host->ownerDocument_;
  view->host_ = host;
  host->hosted_.emplace_back(view.get());
  view->AssignHostedData(record, data);
  if (host->children_) view->SetChildList(host->children_.get());
  return view;
}

// ============================================================================
// Node classes
// ============================================================================

TXMLElement::TXMLElement() { nodeType_ = ELEMENT_NODE; }

TXMLAttr::TXMLAttr() { nodeType_ = ATTRIBUTE_NODE; }

void TXMLAttr::SetNodeValue(const UnicodeString& value) {
  if (wrapped_)
    wrapped_->SetNodeValue(value);
  else
    nodeValue_ = value;
}

UnicodeString TXMLAttr::GetText() {
  UnicodeString value = GetNodeValue();
  if (PreservesWhiteSpace()) return value;
  return TrimXmlWhiteSpace(value);
}

TXMLProcessingInstruction::TXMLProcessingInstruction() { nodeType_ = PROCESSING_INSTRUCTION_NODE; }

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

// ============================================================================
// Writer
// ============================================================================

void TXMLElement::WriteToStream(IXMLTextStream& stream) {
  const UnicodeString& name = NameRef();
  stream.WriteLineBreak(false);
  stream.WriteText(u"<");
  stream.WriteText(name);
  for (const IXMLNodePtr& attribute : Attributes().Items()) attribute->WriteToStream(stream);
  const auto& children = Children().Items();
  const bool textElement = IsTextElement();
  if (children.empty() || (textElement && children.front()->GetText().empty())) {
    stream.WriteText(stream.GetOutputFormat() == xofIndent ? u" />" : u"/>");
    return;
  }
  stream.WriteText(u">");
  WriteChildren(stream);
  if (!textElement) stream.WriteLineBreak(false);
  stream.WriteText(u"</");
  stream.WriteText(name);
  stream.WriteText(u">");
}

void TXMLAttr::WriteToStream(IXMLTextStream& stream) {
  stream.WriteText(u" ");
  stream.WriteText(NameRef());
  stream.WriteText(u"=\"");
  stream.WriteEscapedText(GetNodeValue(), false, false);
  stream.WriteText(u"\"");
}

void TXMLCharacterData::WriteToStream(IXMLTextStream& stream) {
  stream.WriteEscapedText(GetNodeValue(), true, true);
}

void TXMLComment::WriteToStream(IXMLTextStream& stream) {
  stream.WriteLineBreak(true);
  stream.WriteText(u"<!--");
  stream.WriteText(ExpandLineFeeds(GetNodeValue()));
  stream.WriteText(u"-->");
}

void TXMLCDATASection::WriteToStream(IXMLTextStream& stream) {
  stream.WriteLineBreak(true);
  stream.WriteText(u"<![CDATA[");
  stream.WriteText(GetNodeValue());
  stream.WriteText(u"]]>");
}

void TXMLProcessingInstruction::WriteToStream(IXMLTextStream& stream) {
  stream.WriteLineBreak(false);
  stream.WriteText(u"<?");
  stream.WriteText(NameRef());
  stream.WriteText(u" ");
  stream.WriteText(GetNodeValue());
  stream.WriteText(u"?>");
}

void TXMLDocumentType::WriteToStream(IXMLTextStream& stream) {
  stream.WriteLineBreak(false);
  stream.WriteText(u"<!DOCTYPE ");
  stream.WriteText(GetNodeValue());
  stream.WriteText(u">");
}

void TXMLDocument::WriteToStream(IXMLTextStream& stream) {
  const auto& children = Children().Items();
  if (children.empty()) return;
  stream.IncIndent();
  for (size_t i = 0; i < children.size(); ++i) {
    if (i > 0) stream.WriteLineBreak(true);
    children[i]->WriteToStream(stream);
  }
  stream.DecIndent();
}

// ============================================================================
// Parser
// ============================================================================

namespace {

// A new node for the parser: by the document's factory, or free.
TXMLNode* NewParsedNode(TXMLDocument* document, TXMLNodeClass TXMLDocument::*kind, TXMLNodeClass freeClass,
                        Byte type) {
  if (document) return document->NewNode(document->*kind, type);
  return NewFree(freeClass);
}

bool LookupEntity(const UnicodeString& name, WideChar& c) {
  for (const TCharRef& ref : kCharRefs) {
    if (name == ref.Name) {
      c = ref.Char;
      return true;
    }
  }
  for (const TCharRef& ref : kCharRefs) {
    if (SameXmlName(name, ref.Name)) {
      c = ref.Char;
      return true;
    }
  }
  return false;
}

inline int DigitValue(WideChar c, bool hex) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (hex && c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (hex && c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Decodes a reference after "&" into out; returns the number of units (1, or
// 2 for a character above U+FFFF). The end of the input inside it raises
// endMessage: a cut reference means a cut file.
int DecodeReference(TXMLTextStream& s, int endMessage, WideChar out[2]) {
  WideChar c;
  int state = 0;
  UnicodeString name;
  std::uint32_t value = 0;
  for (;;) {
    if (!s.Next(c)) RaiseParse(endMessage);
    switch (state) {
      case 0:
        if (IsXmlWhiteSpace(c)) RaiseParse(24);
        if (c == u'#') {
          state = 2;
        } else {
          if (!IsXmlLetter(c) && c != u'_' && c != u':') RaiseParse(9);
          name.push_back(c);
          state = 1;
        }
        break;
      case 1:
        if (c == u';') {
          if (!LookupEntity(name, out[0])) RaiseParse(91, {name});
          return 1;
        }
        if (!IsXmlNameChar(c)) RaiseParse(18);
        name.push_back(c);
        break;
      case 2:
        if (IsXmlWhiteSpace(c)) RaiseParse(24);
        if (DigitValue(c, false) >= 0) {
          value = static_cast<std::uint32_t>(DigitValue(c, false));
          state = 3;
        } else if (c == u'x') {
          state = 4;
        } else {
          RaiseParse(19);
        }
        break;
      case 3:
      case 4: {
        if (IsXmlWhiteSpace(c)) RaiseParse(24);
        if (c == u';') {
          if (value > 0x10FFFF) RaiseParse(36);
          if (value > 0xFFFF) {
            // A character beyond the first plane travels as a surrogate pair.
            value -= 0x10000;
            out[0] = static_cast<WideChar>(0xD800 + (value >> 10));
            out[1] = static_cast<WideChar>(0xDC00 + (value & 0x3FF));
            return 2;
          }
          if (!IsXmlChar(static_cast<WideChar>(value))) RaiseParse(36);
          out[0] = static_cast<WideChar>(value);
          return 1;
        }
        const bool hex = state == 4;
        const int digit = DigitValue(c, hex);
        if (digit < 0) RaiseParse(hex ? 35 : 34);
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (value > 0x10FFFF) RaiseParse(36);
        break;
      }
    }
  }
}

void AppendReference(TXMLTextStream& s, int endMessage) {
  WideChar units[2];
  const int count = DecodeReference(s, endMessage, units);
  for (int i = 0; i < count; ++i) s.AppendChar(units[i]);
}

// After an xml declaration (any "xml" processing instruction): switch the
// decoding to the encoding it names, when the code-page table knows it.
void ApplyEncodingDeclaration(TXMLTextStream& s, const UnicodeString& target, const UnicodeString& data) {
  if (s.EncodingFixed || !SameXmlName(target, u"xml")) return;
  const UnicodeString lower = LowerCase(data);
  const UnicodeString key = u"encoding=";
  const size_t at = lower.find(key);
  if (at == UnicodeString::npos || at + key.size() >= lower.size()) return;
  const WideChar quote = lower[at + key.size()];
  if (quote != u'"' && quote != u'\'') return;
  const size_t start = at + key.size() + 1;
  const size_t end = lower.find(quote, start);
  const UnicodeString name = lower.substr(start, end == UnicodeString::npos ? UnicodeString::npos : end - start);
  Word codePage;
  if (LookupCodePage(name, codePage)) s.SetCodePage(codePage);
}

}  // namespace

void TXMLDocument::ReadContent(TXMLTextStream& s, TXMLNode* parent, TXMLDocument* document) {
  enum { Content, AfterLt, EndTag, AfterBang };
  int state = Content;
  WideChar c;
  UnicodeString keyword;
  for (;;) {
    if (!s.Next(c)) {
      switch (state) {
        case Content: return;  // unclosed elements stay as they are
        case AfterLt: RaiseParse(47);
        case EndTag: RaiseParse(53);
        default: RaiseParse(56);
      }
    }
    switch (state) {
      case Content:
        if (c == u'<') {
          state = AfterLt;
        } else if (!IsXmlWhiteSpace(c)) {
          s.UnreadChar();
          TXMLNode* text = NewParsedNode(document, &TXMLDocument::TextClass, TXMLText::ClassType(), TEXT_NODE);
          parent->AppendChildObject(text);
          text->ReadFromStream(s);
        }
        break;
      case AfterLt:
        if (IsXmlWhiteSpace(c)) break;
        if (c == u'!') {
          state = AfterBang;
        } else if (c == u'/') {
          s.ClearBuffer();
          state = EndTag;
        } else if (c == u'?') {
          TXMLNode* pi = NewParsedNode(document, &TXMLDocument::ProcessingInstructionClass,
                                       TXMLProcessingInstruction::ClassType(), PROCESSING_INSTRUCTION_NODE);
          parent->AppendChildObject(pi);
          pi->ReadFromStream(s);
          state = Content;
        } else {
          if (!IsXmlLetter(c) && c != u'_') RaiseParse(9);
          s.ClearBuffer();
          s.AppendChar(c);
          TXMLNode* element =
              NewParsedNode(document, &TXMLDocument::ElementClass, TXMLElement::ClassType(), ELEMENT_NODE);
          parent->AppendChildObject(element);
          element->ReadFromStream(s);
          state = Content;
        }
        break;
      case EndTag:
        if (c == u'>') {
          const UnicodeString& tag = s.TakeBufferRef();
          const UnicodeString& name = parent->NameRef();
          if (tag != name) throw EXMLException(HIERARCHY_REQUEST_ERR, 67, {tag, name});
          return;
        }
        s.AppendChar(c);
        break;
      case AfterBang:
        if (c == u'-') {
          if (!s.Next(c)) RaiseParse(55);
          // "<!-" not followed by "-" starts no node we know: a syntax error
          // of the document, reported like every other.
          if (c != u'-') RaiseParse(8);
          TXMLNode* comment =
              NewParsedNode(document, &TXMLDocument::CommentClass, TXMLComment::ClassType(), COMMENT_NODE);
          parent->AppendChildObject(comment);
          comment->ReadFromStream(s);
          state = Content;
        } else if (c == u'D') {
          if (!s.ReadString(6, keyword)) RaiseParse(56);
          if (keyword == u"OCTYPE") {
            s.ClearBuffer();
            TXMLNode* docType = NewParsedNode(document, &TXMLDocument::DocumentTypeClass,
                                              TXMLDocumentType::ClassType(), DOCUMENT_TYPE_NODE);
            parent->AppendChildObject(docType);
            docType->ReadFromStream(s);
            if (document) document->docType_ = XMLCast<IXMLDocumentType>(docType);
            state = Content;
          }
        } else if (c == u'[') {
          if (!s.ReadString(6, keyword)) RaiseParse(58);
          if (keyword == u"CDATA[") {
            TXMLNode* cdata = NewParsedNode(document, &TXMLDocument::CDATASectionClass,
                                            TXMLCDATASection::ClassType(), CDATA_SECTION_NODE);
            parent->AppendChildObject(cdata);
            cdata->ReadFromStream(s);
            state = Content;
          }
        }
        break;
    }
  }
}

void TXMLDocument::ReadFromStream(TXMLTextStream& stream) { ReadContent(stream, this, this); }

void TXMLDocumentFragment::ReadFromStream(TXMLTextStream& stream) {
  TXMLDocument::ReadContent(stream, this, OwnerDocumentObject());
}

void TXMLElement::ReadFromStream(TXMLTextStream& s) {
  enum { Name, InTag, AfterSlash };
  int state = Name;
  WideChar c;
  TXMLDocument* document = OwnerDocumentObject();
  auto readContent = [&] {
    if (++s.Depth > XmlMaxNestingDepth)
      RaiseParse(23, {Format(u"elements nested deeper than %d levels", {XmlMaxNestingDepth})});
    TXMLDocument::ReadContent(s, this, document);
    --s.Depth;
  };
  for (;;) {
    if (!s.Next(c)) RaiseParse(52);  // the file ends inside the start tag
    switch (state) {
      case Name:
        if (IsXmlWhiteSpace(c)) {
          nodeName_ = s.TakeBuffer();
          state = InTag;
        } else if (c == u'/') {
          nodeName_ = s.TakeBuffer();
          state = AfterSlash;
        } else if (c == u'>') {
          nodeName_ = s.TakeBuffer();
          readContent();
          return;
        } else {
          if (!IsXmlNameChar(c)) RaiseParse(10);
          s.AppendChar(c);
        }
        break;
      case InTag:
        if (IsXmlWhiteSpace(c)) break;
        if (c == u'/') {
          state = AfterSlash;
        } else if (c == u'>') {
          readContent();
          return;
        } else {
          if (!IsXmlLetter(c) && c != u'_') RaiseParse(9);
          s.ClearBuffer();
          s.AppendChar(c);
          TXMLNode* attribute =
              NewParsedNode(document, &TXMLDocument::AttrClass, TXMLAttr::ClassType(), ATTRIBUTE_NODE);
          OwnAttributes().SetNamedItem(attribute);
          attribute->ReadFromStream(s);
        }
        break;
      case AfterSlash:
        if (c == u'>') return;
        if (IsXmlWhiteSpace(c)) RaiseParse(24);
        RaiseParse(15);
    }
  }
}

void TXMLAttr::ReadFromStream(TXMLTextStream& s) {
  enum { Name, BeforeEquals, BeforeQuote, Value };
  int state = Name;
  WideChar c;
  WideChar quote = 0;
  for (;;) {
    if (!s.Next(c)) RaiseParse(state == Value ? 54 : 52);
    switch (state) {
      case Name:
        if (IsXmlWhiteSpace(c)) {
          nodeName_ = s.TakeBuffer();
          state = BeforeEquals;
        } else if (c == u'=') {
          nodeName_ = s.TakeBuffer();
          state = BeforeQuote;
        } else {
          if (!IsXmlNameChar(c)) RaiseParse(10);
          s.AppendChar(c);
        }
        break;
      case BeforeEquals:
        if (IsXmlWhiteSpace(c)) break;
        if (c != u'=') RaiseParse(4);
        state = BeforeQuote;
        break;
      case BeforeQuote:
        if (IsXmlWhiteSpace(c)) break;
        if (c != u'"' && c != u'\'') RaiseParse(7);
        quote = c;
        s.ClearBuffer();
        state = Value;
        break;
      case Value:
        if (c == quote) {
          SetNodeValue(s.TakeBuffer());
          return;
        }
        if (c == u'&')
          AppendReference(s, 54);
        else if (c == u'<')
          RaiseParse(11);
        else
          s.AppendChar(c);
        break;
    }
  }
}

void TXMLText::ReadFromStream(TXMLTextStream& s) {
  s.ClearBuffer();
  WideChar c;
  // The end of the input ends the text like a "<" would: what was read stays.
  while (s.Next(c)) {
    if (c == u'<') {
      s.UnreadChar();
      break;
    }
    if (c == u'&')
      AppendReference(s, 47);
    else
      s.AppendChar(c);
  }
  TXMLNode* parent = parent_.Get();
  UnicodeString text = s.TakeBuffer();
  if (!text.empty()) {
    if (!PreservesWhiteSpace()) text = TrimXmlWhiteSpace(text);
    SetNodeValue(text);
  }
  if (nodeValue_.empty() && parent) parent->RemoveChildObject(this);
}

void TXMLComment::ReadFromStream(TXMLTextStream& s) {
  enum { Text, AfterDash, AfterEnd };
  int state = Text;
  WideChar c;
  s.ClearBuffer();
  for (;;) {
    if (!s.Next(c)) RaiseParse(55);
    switch (state) {
      case Text:
        if (c == u'-')
          state = AfterDash;
        else
          s.AppendChar(c);
        break;
      case AfterDash:
        if (c == u'-') {
          state = AfterEnd;
        } else {
          s.AppendChar(u'-');
          s.AppendChar(c);
          state = Text;
        }
        break;
      case AfterEnd:
        if (c == u'>') {
          SetNodeValue(s.TakeBuffer());
          return;
        }
        break;
    }
  }
}

void TXMLCDATASection::ReadFromStream(TXMLTextStream& s) {
  UnicodeString text;
  WideChar c;
  for (;;) {
    if (!s.Next(c)) RaiseParse(58);
    text.push_back(c);
    const size_t n = text.size();
    if (c == u'>' && n >= 3 && text[n - 2] == u']' && text[n - 3] == u']') {
      text.erase(text.end() - 3, text.end());
      break;
    }
  }
  SetNodeValue(text);
}

void TXMLDocumentType::ReadFromStream(TXMLTextStream& s) {
  WideChar c;
  do {
    if (!s.Next(c)) RaiseParse(56);
  } while (IsXmlWhiteSpace(c));
  s.ClearBuffer();
  int depth = 0;
  WideChar quote = 0;
  for (;;) {
    if (quote) {
      if (c == quote) quote = 0;
      s.AppendChar(c);
    } else if (c == u'"' || c == u'\'') {
      quote = c;
      s.AppendChar(c);
    } else if (c == u'[') {
      ++depth;
      s.AppendChar(c);
    } else if (c == u']') {
      --depth;
      s.AppendChar(c);
    } else if (c == u'>' && depth <= 0) {
      break;
    } else {
      s.AppendChar(c);
    }
    if (!s.Next(c)) RaiseParse(56);
  }
  SetNodeValue(s.TakeBuffer());
}

void TXMLProcessingInstruction::ReadFromStream(TXMLTextStream& s) {
  enum { First, Target, BeforeData, Data, AfterQuestion };
  int state = First;
  WideChar c;
  s.ClearBuffer();
  for (;;) {
    if (!s.Next(c)) RaiseParse(51);
    switch (state) {
      case First:
        if (!IsXmlLetter(c) && c != u'_' && c != u':') RaiseParse(9);
        s.AppendChar(c);
        state = Target;
        break;
      case Target:
        if (IsXmlWhiteSpace(c)) {
          nodeName_ = s.TakeBuffer();
          state = BeforeData;
        } else {
          if (!IsXmlNameChar(c)) RaiseParse(10);
          s.AppendChar(c);
        }
        break;
      case BeforeData:
        if (IsXmlWhiteSpace(c)) break;
        if (c == u'?') {
          state = AfterQuestion;
        } else {
          if (!IsXmlChar(c)) RaiseParse(10);
          s.AppendChar(c);
          state = Data;
        }
        break;
      case Data:
        if (c == u'?') {
          state = AfterQuestion;
        } else {
          if (!IsXmlChar(c)) RaiseParse(10);
          s.AppendChar(c);
        }
        break;
      case AfterQuestion:
        if (c == u'>') {
          data_ = s.TakeBuffer();
          ApplyEncodingDeclaration(s, nodeName_, data_);
          return;
        }
        s.AppendChar(u'?');
        // A "?" right before "?>" is data; the next one may still close.
        if (c != u'?') {
          s.AppendChar(c);
          state = Data;
        }
        break;
    }
  }
}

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
  nodeType_ = DOCUMENT_NODE;
  nodeName_ = u"#document";
  // The document owns itself, so the nodes its own operations make belong to it.
  ownerDocument_ = this;
}

TXMLPtr<TXMLDocument> TXMLDocument::CreateWithRoot(const UnicodeString& rootName) {
  TXMLPtr<TXMLDocument> document = new TXMLDocument();
  IXMLElementPtr root = document->CreateElement(rootName);
  document->AppendChildObject(root->GetNodeObject());
  return document;
}

TXMLPtr<TXMLDocument> TXMLDocument::CreateWithOwner(TObject*) { return new TXMLDocument(); }

TXMLNode* TXMLDocument::NewNode(TXMLNodeClass nodeClass, Byte nodeType) {
  TXMLNode* node = nodeClass->NewInstance();
  node->ownerDocument_ = this;
  if (node->nodeType_ == 0) node->nodeType_ = nodeType;
  return node;
}

UnicodeString TXMLDocument::GetText() { return GetDocumentElement()->GetText(); }

IXMLNodePtr TXMLDocument::GetDocumentElement() {
  for (const IXMLNodePtr& child : Children().Items()) {
    if (dynamic_cast<IXMLElement*>(child.get())) return child;
  }
  return AppendChild(CreateElement(UnicodeString()));
}

void TXMLDocument::SetDocumentElement(const IXMLNodePtr& element) {
  if (!element) return;
  TXMLNodeList& children = Children();
  auto& items = children.MutableItems();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i]->GetNodeType() == ELEMENT_NODE) {
      IXMLNodePtr old = items[i];
      items[i] = element;
      element->GetNodeObject()->parent_ = this;
      TXMLNode* oldObject = old->GetNodeObject();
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

IXMLNodePtr TXMLDocument::GetDocBinding(const UnicodeString& tagName, TXMLNodeClass nodeClass) {
  RegisterChildNode(tagName, nodeClass);
  for (const IXMLNodePtr& child : Children().Items()) {
    if (child->GetNodeType() == ELEMENT_NODE) return child;
  }
  return AppendChild(CreateElement(tagName));
}

// ---- Loading ------------------------------------------------------------------

bool TXMLDocument::LoadFromStream(TStream& stream, Word defaultCodePage) {
  return LoadFromStreamFixed(stream, defaultCodePage, false);
}

bool TXMLDocument::LoadFromStreamFixed(TStream& stream, Word defaultCodePage, bool encodingFixed) {
  struct UrlReset {
    UnicodeString& url;
    ~UrlReset() { url.clear(); }
  } urlReset{url_};
  ClearChildren();
  TXMLPtr<TXMLTextStream> text = new TXMLTextStream(stream, defaultCodePage, TXMLTextStream::ModeRead);
  text->EncodingFixed = encodingFixed;
  try {
    ReadFromStream(*text);
    return true;
  } catch (const EXMLException& e) {
    TXMLParseError& record = *parseError_;
    const int number = e.MessageNumber();
    record.ErrorCode = number >= 0 ? number : 0;
    record.FilePos = static_cast<Integer>(text->GetPosition());
    record.Line = text->Line() + 1;
    record.LinePos = text->Column();
    record.Reason = number >= 0 ? UnicodeString(XmlErrorInfo(number).Text) : e.Message();
    UnicodeString source;
    try {
      source = text->GetCurrentLineText();
    } catch (const Exception&) {
      source.clear();  // the error record is filled with what can be had
    }
    if (source.empty()) source = text->GetPreviousBuffer();
    if (source.empty() && text->HasLastChar()) source = UnicodeString(1, text->LastChar());
    record.SrcText = source;
    record.URL = url_;
    return false;
  }
}

bool TXMLDocument::LoadFromFile(const UnicodeString& fileName) {
  url_ = fileName;
  TMemoryStream memory;
  try {
    TWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    memory.CopyFrom(file, 0);
  } catch (...) {
    url_.clear();
    throw;
  }
  memory.SetPosition(0);
  return LoadFromStream(memory, CP_UTF8);
}

bool TXMLDocument::LoadXML(const UnicodeString& xml) {
  TMemoryStream memory;
  static const Byte kMark[2] = {0xFF, 0xFE};
  memory.WriteBuffer(kMark, 2);
  if (!xml.empty()) memory.WriteBuffer(xml.data(), static_cast<Integer>(xml.size() * 2));
  memory.SetPosition(0);
  // The text is UTF-16 already: a declaration naming another encoding
  // describes where it came from, not these bytes.
  return LoadFromStreamFixed(memory, CP_UTF16, true);
}

// ---- Saving ---------------------------------------------------------------------

Word TXMLDocument::DeclaredCodePage(Word codePage) {
  const UnicodeString encoding = GetEncoding();
  Word declared;
  if (!encoding.empty() && LookupCodePage(encoding, declared)) return declared;
  return codePage;
}

void TXMLDocument::SaveToStream(TStream& stream, Byte outputFormat, Word codePage) {
  TXMLPtr<TXMLTextStream> text =
      new TXMLTextStream(stream, DeclaredCodePage(codePage), TXMLTextStream::ModeWrite);
  text->SetOutputFormat(outputFormat);
  WriteToStream(*text);
  text->Flush();
}

namespace {

// The error a file stream in create mode gives for the name.
[[noreturn]] void RaiseCreateError(const UnicodeString& fileName, int error) {
  UnicodeString name = WideExpandFileName(fileName);
  if (name.empty()) name = fileName;
  throw EFCreateError(u"Cannot create file \"%s\". %s", {name, SysErrorMessage(error)});
}

// Writes a file through a temporary file in the same folder that replaces
// the target only once it is complete and on disk, so a crash or a full disk
// never leaves a truncated file behind. The target keeps its permissions; a
// symbolic link keeps pointing at the replaced file.
void WriteFileAtomically(const UnicodeString& fileName, const std::function<void(TStream&)>& write) {
  AnsiString path = UTF8Encode(NormalizePathDelimiters(fileName));
  if (path.empty()) RaiseCreateError(fileName, ENOENT);
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  bool exists = false;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) RaiseCreateError(fileName, EISDIR);
    exists = true;
  }

  // A file that cannot be opened for writing (read-only) is not replaced,
  // and another user that holds it under a sharing lock refuses the save,
  // as creating the file in place would. Opening it changes nothing yet.
  int lockHandle = -1;
  if (exists) {
    do {
      lockHandle = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } while (lockHandle < 0 && errno == EINTR);
    if (lockHandle < 0) RaiseCreateError(fileName, errno);
    int rc;
    do {
      rc = ::flock(lockHandle, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int error = errno;
      ::close(lockHandle);
      RaiseCreateError(fileName, error);
    }
  }
  struct LockRelease {
    int& handle;
    ~LockRelease() {
      if (handle >= 0) ::close(handle);
    }
  } lockRelease{lockHandle};

  const size_t slash = path.rfind('/');
  const AnsiString folder = slash == AnsiString::npos ? AnsiString(".") : path.substr(0, slash == 0 ? 1 : slash);
  const AnsiString base = slash == AnsiString::npos ? path : path.substr(slash + 1);
  const AnsiString prefix = (slash == AnsiString::npos ? AnsiString() : path.substr(0, slash + 1)) + "." + base + ".";

  thread_local std::mt19937 random{std::random_device{}()};
  AnsiString temp;
  int handle = -1;
  for (int attempt = 0; attempt < 100 && handle < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x.tmp", static_cast<unsigned>(random() & 0xFFFFFF));
    temp = prefix + suffix;
    do {
      handle = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0 && errno != EEXIST) RaiseCreateError(fileName, errno);
  }
  if (handle < 0) RaiseCreateError(fileName, EEXIST);
  if (exists) (void)::fchmod(handle, st.st_mode & 07777);

  try {
    THandleStream stream(handle);
    write(stream);
    if (::fsync(handle) != 0) throw EWriteError(u"Stream write error");
  } catch (...) {
    ::close(handle);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(handle) != 0) {
    ::unlink(temp.c_str());
    throw EWriteError(u"Stream write error");
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    RaiseCreateError(fileName, error);
  }
  // The new name is durable once the folder is on disk too.
  const int folderHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderHandle >= 0) {
    (void)::fsync(folderHandle);
    ::close(folderHandle);
  }
}

}  // namespace

void TXMLDocument::SaveToFile(const UnicodeString& fileName, Byte outputFormat, Word codePage) {
  WriteFileAtomically(fileName, [&](TStream& stream) { SaveToStream(stream, outputFormat, codePage); });
}

// ---- The xml declaration -----------------------------------------------------------

namespace {
enum { DeclVersion, DeclEncoding, DeclStandalone };
}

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
    if (values[i].empty()) continue;
    if (!data.empty()) data += u' ';
    data += Format(u"%s=\"%s\"", {kNames[i], values[i]});
  }
  IXMLNodePtr replacement = CreateProcessingInstruction(u"xml", data);
  if (declaration) {
    ReplaceChild(replacement, declaration);
  } else {
    Children().Insert(0, replacement);
    replacement->GetNodeObject()->parent_ = this;
  }
}

// ============================================================================
// Path queries
// ============================================================================

namespace {

struct TXPathPredicate {
  UnicodeString Name;
  UnicodeString Value;
  Byte Kind = 0;  // 0 =, 1 !=, 2 present, 3 absent, 4 attribute of the step, 5 position
  Integer Position = 0;
};

struct TXPathMatch {
  UnicodeString ElementName;
  bool Descendant = false;
  bool CData = false;
  std::vector<TXPathPredicate> Predicates;
};

// A parsed path: one step per element level.
class TXPathLite {
public:
  explicit TXPathLite(const UnicodeString& expression) { ParseExpression(expression); }
  void Evaluate(TXMLNode* context, bool single, std::vector<IXMLNodePtr>& result) const;

private:
  void ParseExpression(const UnicodeString& expression);
  void ParseStep(const UnicodeString& text);
  std::vector<IXMLNodePtr> EvaluateStep(TXMLNode* node, size_t index, bool single) const;
  static bool Holds(const TXPathPredicate& predicate, TXMLNode* candidate);

  std::vector<TXPathMatch> steps_;
};

// Reads a value after its opening quote up to the next double quote that is
// not doubled (a doubled one stands for itself); pos ends after the close.
UnicodeString ReadQuotedValue(const UnicodeString& text, size_t& pos) {
  UnicodeString value;
  while (pos < text.size()) {
    const WideChar c = text[pos];
    if (c == u'"') {
      if (pos + 1 < text.size() && text[pos + 1] == u'"') {
        value.push_back(u'"');
        pos += 2;
        continue;
      }
      ++pos;
      return value;
    }
    value.push_back(c);
    ++pos;
  }
  return value;
}

bool ParseNonNegative(const UnicodeString& text, Integer& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (WideChar c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

void TXPathLite::ParseExpression(const UnicodeString& expression) {
  const size_t n = expression.size();
  size_t pos = 0;
  if (n >= 2 && expression[0] == u'/' && expression[1] == u'/')
    pos = 2;
  else if (n >= 1 && expression[0] == u'/')
    pos = 1;
  size_t start = pos;
  while (pos < n) {
    const WideChar c = expression[pos];
    if (c == u'"' || c == u'\'') {
      // A quoted part runs to the next lone double quote, whatever opened it.
      ++pos;
      ReadQuotedValue(expression, pos);
      continue;
    }
    if (c == u'/') {
      ParseStep(expression.substr(start, pos - start));
      start = pos;
      if (pos + 1 < n && expression[pos + 1] == u'/') ++pos;
    }
    ++pos;
  }
  if (start < n) ParseStep(expression.substr(start));
}

void TXPathLite::ParseStep(const UnicodeString& raw) {
  const UnicodeString text = Trim(raw);
  TXPathMatch step;
  size_t pos = 0;
  const size_t n = text.size();
  if (n >= 3 && text[0] == u'/' && text[1] == u'/') {
    step.Descendant = true;
    pos = 2;
  } else if (n >= 1 && text[0] == u'/') {
    pos = 1;
  }
  const size_t nameEnd = text.find_first_of(u"[@", pos);
  step.ElementName = text.substr(pos, nameEnd == UnicodeString::npos ? UnicodeString::npos : nameEnd - pos);
  pos = nameEnd == UnicodeString::npos ? n : nameEnd;
  while (pos < n) {
    const WideChar c = text[pos];
    if (c == u'[') {
      ++pos;
      if (pos >= n) break;
      const WideChar first = text[pos];
      TXPathPredicate predicate;
      bool keep = false;
      if (first == u'@') {
        const size_t nameStart = ++pos;
        while (pos < n && text[pos] != u'=' && text[pos] != u'!' && text[pos] != u']') ++pos;
        predicate.Name = text.substr(nameStart, pos - nameStart);
        if (pos >= n) {
          // No closing bracket: the condition is dropped.
        } else if (text[pos] == u']') {
          predicate.Kind = 2;
          keep = true;
          ++pos;
        } else {
          bool negate = false;
          if (text[pos] == u'!') {
            negate = true;
            ++pos;
          }
          if (pos < n && text[pos] == u'=') {
            ++pos;
            if (pos < n) ++pos;  // the opening quote, whatever character it is
            predicate.Value = ReadQuotedValue(text, pos);
            predicate.Kind = negate ? 1 : 0;
            keep = true;
          }
          while (pos < n && text[pos] != u']') ++pos;
          if (pos < n) ++pos;
        }
      } else if (first == u'!') {
        const size_t nameStart = ++pos;
        while (pos < n && text[pos] != u']') ++pos;
        predicate.Name = text.substr(nameStart, pos - nameStart);
        predicate.Kind = 3;
        keep = true;
        if (pos < n) ++pos;
      } else {
        const size_t numberStart = pos;
        while (pos < n && text[pos] != u']') ++pos;
        if (first >= u'0' && first <= u'9' &&
            ParseNonNegative(text.substr(numberStart, pos - numberStart), predicate.Position)) {
          predicate.Kind = 5;
          keep = true;
        }
        if (pos < n) ++pos;
      }
      if (keep) step.Predicates.push_back(std::move(predicate));
    } else if (c == u'@') {
      const size_t nameStart = ++pos;
      while (pos < n && text[pos] != u'@') ++pos;
      TXPathPredicate predicate;
      predicate.Kind = 4;
      predicate.Name = text.substr(nameStart, pos - nameStart);
      step.Predicates.push_back(std::move(predicate));
    } else {
      ++pos;
    }
  }
  steps_.push_back(std::move(step));
}

bool ValueMatches(const UnicodeString& actual, const UnicodeString& wanted) {
  if (!wanted.empty() && wanted.back() == u'*') {
    const std::u16string_view prefix(wanted.data(), wanted.size() - 1);
    return !prefix.empty() && StartsWithXmlName(actual, prefix);
  }
  return SameXmlName(actual, wanted);
}

bool TXPathLite::Holds(const TXPathPredicate& predicate, TXMLNode* candidate) {
  switch (predicate.Kind) {
    case 0: return ValueMatches(candidate->GetAttribute(predicate.Name), predicate.Value);
    case 1: return !ValueMatches(candidate->GetAttribute(predicate.Name), predicate.Value);
    case 2: return !candidate->GetAttribute(predicate.Name).empty();
    case 3: return candidate->GetAttribute(predicate.Name).empty();
    default: return true;
  }
}

void FindChildElements(TXMLNode* node, const UnicodeString& name, std::vector<IXMLNodePtr>& out) {
  for (const IXMLNodePtr& child : node->Children().Items()) {
    TXMLNode* object = child->GetNodeObject();
    if (object->GetNodeType() == ELEMENT_NODE && SameXmlName(object->NameRef(), name)) out.push_back(child);
  }
}

std::vector<IXMLNodePtr> FindDescendants(TXMLNode* node, const UnicodeString& name, bool single) {
  std::vector<IXMLNodePtr> result;
  FindChildElements(node, name, result);
  if (single && !result.empty()) return result;
  for (const IXMLNodePtr& child : node->Children().Items()) {
    TXMLNode* object = child->GetNodeObject();
    if (object->GetNodeType() == ELEMENT_NODE && SameXmlName(object->NameRef(), name)) continue;
    std::vector<IXMLNodePtr> below = FindDescendants(object, name, single);
    if (below.empty()) continue;
    if (single)
      result.push_back(below.front());
    else
      result.insert(result.end(), below.begin(), below.end());
  }
  return result;
}

std::vector<IXMLNodePtr> TXPathLite::EvaluateStep(TXMLNode* node, size_t index, bool single) const {
  // An empty expression has no step to test the context's children against.
  if (index >= steps_.size())
    throw EStringListError(Format(u"List index out of bounds (%d)", {static_cast<Integer>(index)}));
  const TXPathMatch& step = steps_[index];
  const bool any = step.ElementName == u"*";
  std::vector<IXMLNodePtr> candidates;
  if (step.Descendant)
    candidates = FindDescendants(node, step.ElementName, single);
  else if (index == 0)
    candidates.push_back(node);
  else if (any)
    candidates = node->Children().Items();
  else
    FindChildElements(node, step.ElementName, candidates);

  std::vector<IXMLNodePtr> result;
  for (size_t j = 0; j < candidates.size(); ++j) {
    TXMLNode* candidate = candidates[j]->GetNodeObject();
    if (!any && !SameXmlName(candidate->NameRef(), step.ElementName)) continue;
    bool passed = true;
    for (const TXPathPredicate& predicate : step.Predicates) {
      if (predicate.Kind == 4) {
        // The step yields this candidate's attribute and ends here.
        std::vector<IXMLNodePtr> attribute;
        if (IXMLNode* found = candidate->Attributes().FindItem(predicate.Name)) attribute.push_back(found);
        return attribute;
      }
      if (predicate.Kind == 5)
        passed = j == static_cast<size_t>(predicate.Position);
      else
        passed = Holds(predicate, candidate);
      if (!passed) break;
    }
    if (passed) result.push_back(candidates[j]);
  }
  return result;
}

void TXPathLite::Evaluate(TXMLNode* context, bool single, std::vector<IXMLNodePtr>& result) const {
  std::vector<IXMLNodePtr> current = context->Children().Items();
  size_t index = 0;
  do {
    const bool last = index + 1 >= steps_.size();
    std::vector<IXMLNodePtr> next;
    for (const IXMLNodePtr& node : current) {
      std::vector<IXMLNodePtr> found = EvaluateStep(node->GetNodeObject(), index, single);
      std::vector<IXMLNodePtr>& target = last ? result : next;
      target.insert(target.end(), found.begin(), found.end());
    }
    current.swap(next);
    if (single && !result.empty()) break;
  } while (++index < steps_.size());
}

}  // namespace

IXMLNodeListPtr TXMLNode::SelectNodes(const UnicodeString& expression) {
  TXMLNode* context = this;
  if (!expression.empty() && expression[0] == u'/') {
    if (TXMLDocument* document = OwnerDocumentObject()) context = document->GetDocumentElement()->GetNodeObject();
  }
  TXPathLite path(expression);
  TXMLPtr<TXMLNodeList> list = new TXMLNodeList();
  path.Evaluate(context, false, list->MutableItems());
  return list;
}

IXMLNodePtr TXMLNode::SelectSingleNode(const UnicodeString& expression) {
  TXMLNode* context = this;
  if (!expression.empty() && expression[0] == u'/') {
    if (TXMLDocument* document = OwnerDocumentObject()) context = document;
  }
  TXPathLite path(expression);
  std::vector<IXMLNodePtr> result;
  path.Evaluate(context, true, result);
  return result.empty() ? nullptr : result.front();
}

// ============================================================================
// Functions
// ============================================================================

IXMLDocumentPtr NewXmlDocument() { return IXMLDocumentPtr(static_cast<IXMLDocument*>(new TXMLDocument())); }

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
  TPointerStream stream(utf8.data(), static_cast<Int64>(utf8.size()));
  document->LoadFromStream(stream, CP_UTF8);
  return document;
}

bool SaveXmlFileUtf8(const IXMLDocumentPtr& document, const UnicodeString& fileName) {
  if (!document) return false;
  document->SaveToFile(fileName, xofIndent, CP_UTF8);
  return true;
}
