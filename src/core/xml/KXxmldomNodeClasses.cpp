// The node classes: elements, attributes, processing instructions, character data and the rest.
#include "core/xml/KXxmldom.h"

#include "core/xml/KXxmldomInternal.h"

namespace {

// CR LF and a lone CR become LF.
UnicodeString NormalizeLineEnds(const UnicodeString& s) {
  // Text without a CR is returned as it is; the loop below is needed only when something has to be
  // replaced.
  if (s.find(u'\r') == UnicodeString::npos) return s;
  UnicodeString out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r') {
      out.push_back(u'\n');
      // The LF of a CR LF pair is skipped because its CR has already produced one. CR LF CR thus
      // gives two LFs: one for the pair, one for the lone CR.
      if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

using kxxmldom::TrimXmlWhiteSpace;

// ============================================================================
// Node classes
// ============================================================================

TXMLElement::TXMLElement() { nodeType_ = ELEMENT_NODE; }

TXMLAttr::TXMLAttr() { nodeType_ = ATTRIBUTE_NODE; }

// With a wrapped node the value lives there, and the own nodeValue_ is left alone. A value must
// not be kept in both places, or they could drift apart.
void TXMLAttr::SetNodeValue(const UnicodeString& value) {
  if (wrapped_)
    wrapped_->SetNodeValue(value);
  else
    nodeValue_ = value;
}

UnicodeString TXMLAttr::GetText() {
  UnicodeString value = GetNodeValue();
  // Trimming happens only in the returned copy. GetNodeValue still gives the value with its outer
  // white space.
  if (PreservesWhiteSpace()) return value;
  return TrimXmlWhiteSpace(value);
}

TXMLProcessingInstruction::TXMLProcessingInstruction() { nodeType_ = PROCESSING_INSTRUCTION_NODE; }

// The text of a processing instruction is kept in data_, not in nodeValue_, so both accessors are
// replaced here. The parser fills data_ directly.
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

// Without a wrapped node the text is stored unit for unit, so a CR survives here, while
// SetNodeValue turns it into LF.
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
  // A CDATA section has no way to escape its own terminator, so such a value is refused before
  // anything is stored. Line ends are kept as given.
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
