// The lenient parser: character references, the nodes reading themselves
// from a text stream, and loading a document.
#include "core/xml/KXxmldom.h"

#include "core/xml/KXxmldomInternal.h"
#include "core/KXClasses.h"
#include "core/TextStreams.h"
#include "core/xml/XMLLookupTables.h"
#include "platform/rtl/Classes.h"

namespace {

// The entities a reference may name: the five of XML, then the Latin-1 set of
// HTML 4 (160 to 255). Searched in this order.
struct TCharRef {
  WideChar Char;
  const char16_t* Name;
};

// Five entries plus the 96 from 160 to 255 make 101. The order matters to LookupEntity, which
// takes the first match.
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

// The number picks the message and ends up as ErrorCode in the document's error record. Since this
// never returns, callers need no break or return after it.
[[noreturn]] void RaiseParse(int number, std::initializer_list<TVarRec> args = {}) {
  throw EXMLException(INVALID_CHARACTER_ERR, number, args);
}

}  // namespace

using kxxmldom::NewFree;
using kxxmldom::SameXmlName;
using kxxmldom::TrimXmlWhiteSpace;

// ============================================================================
// Parser
// ============================================================================

namespace {

// A new node for the parser: by the document's factory, or free.
TXMLNode* NewParsedNode(TXMLDocument* document, TXMLNodeClass TXMLDocument::*kind, TXMLNodeClass freeClass,
                        Byte type) {
  // kind points to the document's member that holds the node class to use, so a document set up
  // with its own classes gets them from the parser too. Without a document, as for a fragment that
  // has no owner, the built-in class is used.
  if (document) return document->NewNode(document->*kind, type);
  return NewFree(freeClass);
}

bool LookupEntity(const UnicodeString& name, WideChar& c) {
  // Exact spelling goes first because the table holds names that differ only in case, such as
  // Eacute (201) and eacute (233). One joint pass could return the wrong one of the two.
  for (const TCharRef& ref : kCharRefs) {
    if (name == ref.Name) {
      c = ref.Char;
      return true;
    }
  }
  // Only when no exact name fits does the looser comparison decide, and then the earlier entry
  // wins. If this fails too, c is left untouched.
  for (const TCharRef& ref : kCharRefs) {
    if (SameXmlName(name, ref.Name)) {
      c = ref.Char;
      return true;
    }
  }
  return false;
}

// Returns -1 for a unit that is no digit of the base. With hex set, "f" gives 5 + 10 = 15; without
// it, the same letter gives -1.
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
  // State 0 expects the first unit after "&", 1 collects a name, 2 follows "#", 3 reads decimal
  // digits and 4 hexadecimal ones. "&#x41;" passes through 0, 2 and 4, and yields 0x41, the letter
  // A.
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
          // A name that is not in the table is an error; its text is handed on for the message.
          // Entities declared in a DOCTYPE are not looked up.
          if (!LookupEntity(name, out[0])) RaiseParse(91, {name});
          return 1;
        }
        if (!IsXmlNameChar(c)) RaiseParse(18);
        name.push_back(c);
        break;
      case 2:
        if (IsXmlWhiteSpace(c)) RaiseParse(24);
        if (DigitValue(c, false) >= 0) {
          // The first decimal digit is already part of the number and has to be kept here, while
          // "x" only selects the base and leaves value at 0.
          value = static_cast<std::uint32_t>(DigitValue(c, false));
          state = 3;
        } else if (c == u'x') {
          // Only a small "x" introduces a hexadecimal number; a capital one falls through to the
          // error below.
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
            // For 0x1F600 the remainder is 0xF600. Its upper bits are 0x3D and give 0xD83D, its
            // lower ten bits are 0x200 and give 0xDC00 + 0x200 = 0xDE00.
            out[0] = static_cast<WideChar>(0xD800 + (value >> 10));
            out[1] = static_cast<WideChar>(0xDC00 + (value & 0x3FF));
            return 2;
          }
          // The value fits one unit here, so the cast loses nothing and the character test sees
          // the real code.
          if (!IsXmlChar(static_cast<WideChar>(value))) RaiseParse(36);
          out[0] = static_cast<WideChar>(value);
          return 1;
        }
        const bool hex = state == 4;
        const int digit = DigitValue(c, hex);
        if (digit < 0) RaiseParse(hex ? 35 : 34);
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        // Checking after each digit keeps value at 0x10FFFF or less before the next
        // multiplication, so a long row of digits cannot overflow the 32 bits.
        if (value > 0x10FFFF) RaiseParse(36);
        break;
      }
    }
  }
}

// The decoded units go straight into the buffer and are not looked at again as markup. That is why
// "&lt;" does not end a text and "&quot;" does not close an attribute value.
void AppendReference(TXMLTextStream& s, int endMessage) {
  WideChar units[2];
  const int count = DecodeReference(s, endMessage, units);
  for (int i = 0; i < count; ++i) s.AppendChar(units[i]);
}

// After an xml declaration (any "xml" processing instruction): switch the
// decoding to the encoding it names, when the code-page table knows it.
void ApplyEncodingDeclaration(TXMLTextStream& s, const UnicodeString& target, const UnicodeString& data) {
  // EncodingFixed is set when the caller already knows how the bytes are encoded; the declaration
  // must not change the decoding then.
  if (s.EncodingFixed || !SameXmlName(target, u"xml")) return;
  // Searching a lower-case copy finds the key in any case, and the encoding name is looked up in
  // lower case as well.
  const UnicodeString lower = LowerCase(data);
  const UnicodeString key = u"encoding=";
  const size_t at = lower.find(key);
  // Something must follow the equals sign, or the access to the quote below would run past the end
  // of the string.
  if (at == UnicodeString::npos || at + key.size() >= lower.size()) return;
  const WideChar quote = lower[at + key.size()];
  if (quote != u'"' && quote != u'\'') return;
  const size_t start = at + key.size() + 1;
  const size_t end = lower.find(quote, start);
  // For version="1.0" encoding="windows-1251" this yields windows-1251. If the closing quote is
  // missing, the rest of the data is taken as the name.
  const UnicodeString name = lower.substr(start, end == UnicodeString::npos ? UnicodeString::npos : end - start);
  Word codePage;
  // A name the table does not know leaves the current code page in force, and reading goes on
  // without an error.
  if (LookupCodePage(name, codePage)) s.SetCodePage(codePage);
}

}  // namespace

// Reads the children of parent up to its end tag or the end of the input. Each node is created and
// appended here, then reads itself from the stream; an element with content calls back into this
// method, so the nesting of the document is the nesting of the calls.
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
          // White space between nodes creates no node. The first other unit is put back, because
          // the text node reads its content from the start by itself.
          s.UnreadChar();
          TXMLNode* text = NewParsedNode(document, &TXMLDocument::TextClass, TXMLText::ClassType(), TEXT_NODE);
          parent->AppendChildObject(text);
          // The node may remove itself from parent while reading, when nothing is left of its
          // text, so the pointer must not be used after this call.
          text->ReadFromStream(s);
        }
        break;
      case AfterLt:
        if (IsXmlWhiteSpace(c)) break;
        if (c == u'!') {
          state = AfterBang;
        } else if (c == u'/') {
          // The buffer must be empty before the name of the end tag is collected, or leftovers
          // would spoil the comparison with the name of parent.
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
          // The first letter has been consumed to tell an element from other markup. It is left in
          // the buffer, where the element goes on collecting its name.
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
          // Both are references, and tag stays valid only until the buffer is taken again. The
          // comparison is exact, so "</Item>" does not close "<item>".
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
          // Both dashes are consumed at this point, so the comment node starts with the first unit
          // of its text.
          TXMLNode* comment =
              NewParsedNode(document, &TXMLDocument::CommentClass, TXMLComment::ClassType(), COMMENT_NODE);
          parent->AppendChildObject(comment);
          comment->ReadFromStream(s);
          state = Content;
        } else if (c == u'D') {
          // The "D" has been read already, so only the six units of "OCTYPE" remain. If the input
          // holds fewer, the declaration is cut off.
          if (!s.ReadString(6, keyword)) RaiseParse(56);
          if (keyword == u"OCTYPE") {
            s.ClearBuffer();
            TXMLNode* docType = NewParsedNode(document, &TXMLDocument::DocumentTypeClass,
                                              TXMLDocumentType::ClassType(), DOCUMENT_TYPE_NODE);
            parent->AppendChildObject(docType);
            docType->ReadFromStream(s);
            // The document keeps a direct reference to its document type besides the child node. A
            // later DOCTYPE replaces the reference, while both nodes stay in the child list.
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

// The document plays both roles here: it is the parent of the top nodes and the factory for the
// nodes below it.
void TXMLDocument::ReadFromStream(TXMLTextStream& stream) { ReadContent(stream, this, this); }

void TXMLDocumentFragment::ReadFromStream(TXMLTextStream& stream) {
  // The nodes become children of the fragment but are made by its owner document, which may be
  // null.
  TXMLDocument::ReadContent(stream, this, OwnerDocumentObject());
}

// Starts with the first letter of the name in the buffer. "<a/>" returns right after the start
// tag; "<a>" goes on with the content and returns once ReadContent has met the end tag or the end
// of the input.
void TXMLElement::ReadFromStream(TXMLTextStream& s) {
  enum { Name, InTag, AfterSlash };
  int state = Name;
  WideChar c;
  TXMLDocument* document = OwnerDocumentObject();
  auto readContent = [&] {
    // Each nested element takes several calls on the stack, so the depth is limited to make a
    // hostile or broken nesting end in a parse error instead of a stack overflow. Depth lives in
    // the stream because the whole recursion shares it.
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
          // Taking the buffer also empties it, which makes room for the attribute names.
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
          // As with elements, the first letter is handed to the attribute through the buffer.
          s.AppendChar(c);
          TXMLNode* attribute =
              NewParsedNode(document, &TXMLDocument::AttrClass, TXMLAttr::ClassType(), ATTRIBUTE_NODE);
          OwnAttributes().SetNamedItem(attribute);
          // The attribute reads up to and including its closing quote. The next one may follow
          // without white space between them: a="1"b="2" is accepted as two attributes.
          attribute->ReadFromStream(s);
        }
        break;
      case AfterSlash:
        // An empty element returns without touching Depth, since no content is read for it.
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
    // Input that ends inside the value gets its own message; before the value it counts as a start
    // tag cut short.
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
        // The opening quote is remembered so that only the same kind closes the value. In a="it's"
        // the apostrophe is an ordinary character.
        quote = c;
        s.ClearBuffer();
        state = Value;
        break;
      case Value:
        if (c == quote) {
          SetNodeValue(s.TakeBuffer());
          return;
        }
        // A literal "<" is refused inside a value, while "&lt;" is fine because the decoded unit
        // bypasses this test.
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
      // The "<" belongs to the next node, so it goes back for ReadContent, which needs to see it
      // to recognise markup.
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
    // References are decoded by now, so a space written as "&#32;" at either end is trimmed like a
    // literal one.
    if (!PreservesWhiteSpace()) text = TrimXmlWhiteSpace(text);
    SetNodeValue(text);
  }
  // A text such as "&#32;" can become empty by trimming, and empty text nodes are not kept in the
  // tree. The removal has to stay the last step, as it may release this node.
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
          // A single dash is held back until the next unit shows whether the end begins. For "a-b"
          // the dash is added here together with the "b", so nothing is lost.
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

// References are not decoded and white space is not trimmed: the units up to the terminator are
// the value as they stand.
void TXMLCDATASection::ReadFromStream(TXMLTextStream& s) {
  UnicodeString text;
  WideChar c;
  for (;;) {
    if (!s.Next(c)) RaiseParse(58);
    text.push_back(c);
    const size_t n = text.size();
    // The length test guards the two look-backs. Looking at the last three units also copes with
    // extra brackets: "a]]]>" ends here and leaves "a]".
    if (c == u'>' && n >= 3 && text[n - 2] == u']' && text[n - 3] == u']') {
      text.erase(text.end() - 3, text.end());
      break;
    }
  }
  // The text was cut at the first "]]>", so the check for this sequence in SetNodeValue cannot
  // fail here.
  SetNodeValue(text);
}

void TXMLDocumentType::ReadFromStream(TXMLTextStream& s) {
  WideChar c;
  // White space after the keyword is skipped. The loop leaves the first other unit in c, which is
  // why the loop below handles c before it reads the next one.
  do {
    if (!s.Next(c)) RaiseParse(56);
  } while (IsXmlWhiteSpace(c));
  s.ClearBuffer();
  int depth = 0;
  WideChar quote = 0;
  for (;;) {
    // Inside quotes, brackets and ">" are plain text, so only the matching quote is looked for.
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
      // A ">" inside the brackets belongs to a declaration there. In "a [<!ELEMENT b ANY>]>" the
      // first one is met at depth 1 and kept, and the second one, at depth 0, ends the node.
      break;
    } else {
      s.AppendChar(c);
    }
    if (!s.Next(c)) RaiseParse(56);
  }
  // The value runs from the name to just before the closing ">", quotes and brackets included. The
  // writer relies on this when it puts only "<!DOCTYPE " and ">" around it.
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
        // A "?" right after the white space may already be the end, so an instruction can have
        // empty data.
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
          // This has to happen before returning, so that the content after the declaration is read
          // with the new code page.
          ApplyEncodingDeclaration(s, nodeName_, data_);
          return;
        }
        // The "?" was held back until it was known not to be part of the end. For "a?b" it is
        // added now, followed by the "b".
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

// ---- Loading ------------------------------------------------------------------

bool TXMLDocument::LoadFromStream(TStream& stream, Word defaultCodePage) {
  return LoadFromStreamFixed(stream, defaultCodePage, false);
}

bool TXMLDocument::LoadFromStreamFixed(TStream& stream, Word defaultCodePage, bool encodingFixed) {
  // url_ is meant to last for one load only. The destructor clears it on success, on a parse error
  // and when another exception passes through; the error record has its own copy by then.
  struct UrlReset {
    UnicodeString& url;
    ~UrlReset() { url.clear(); }
  } urlReset{url_};
  // The old content goes first, so a failed load does not bring it back. Nodes read before an
  // error stay in the document.
  ClearChildren();
  TXMLPtr<TXMLTextStream> text = new TXMLTextStream(stream, defaultCodePage, TXMLTextStream::ModeRead);
  // This must be set before reading starts, since the declaration is normally the first thing in
  // the text.
  text->EncodingFixed = encodingFixed;
  try {
    ReadFromStream(*text);
    return true;
  } catch (const EXMLException& e) {
    // Only XML errors turn into a record and a false result. Other exceptions, such as a failing
    // stream, reach the caller.
    TXMLParseError& record = *parseError_;
    const int number = e.MessageNumber();
    // A negative number means the exception has no entry in the message table. The code is then 0
    // and the exception's own message becomes the reason.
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
    // The line text is empty when, for example, the last unit read was a line feed. The last token
    // taken from the buffer is used instead, and failing that the last single character.
    if (source.empty()) source = text->GetPreviousBuffer();
    if (source.empty() && text->HasLastChar()) source = UnicodeString(1, text->LastChar());
    record.SrcText = source;
    record.URL = url_;
    return false;
  }
}

bool TXMLDocument::LoadFromFile(const UnicodeString& fileName) {
  // Set before the load so that an error record can name the file.
  url_ = fileName;
  TMemoryStream memory;
  try {
    TWideFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    // The file is copied to memory as a whole and closed at the end of this block, so it is not
    // held open during parsing.
    memory.CopyFrom(file, 0);
  } catch (...) {
    // The guard that clears url_ exists only inside LoadFromStreamFixed, which is not reached when
    // opening or copying fails.
    url_.clear();
    throw;
  }
  // Copying leaves the position at the end; without the rewind the parser would find no text.
  memory.SetPosition(0);
  // UTF-8 is only the starting assumption here: the encoding is not fixed, so a declaration in the
  // file can change it.
  return LoadFromStream(memory, CP_UTF8);
}

bool TXMLDocument::LoadXML(const UnicodeString& xml) {
  TMemoryStream memory;
  static const Byte kMark[2] = {0xFF, 0xFE};
  memory.WriteBuffer(kMark, 2);
  // The count is in bytes, two for each UTF-16 unit. An empty string writes nothing but the mark.
  if (!xml.empty()) memory.WriteBuffer(xml.data(), static_cast<Integer>(xml.size() * 2));
  memory.SetPosition(0);
  // The text is UTF-16 already: a declaration naming another encoding
  // describes where it came from, not these bytes.
  return LoadFromStreamFixed(memory, CP_UTF16, true);
}
