// The node type names and the message table, and the exceptions and texts made from them.
#include "core/xml/KXxmldom.h"

#include <string_view>

#include "core/xml/KXxmldomInternal.h"

namespace {

// ============================================================================
// Tables
// ============================================================================

const char16_t* const kNodeTypeNames[] = {
    u"",          u"ELEMENT",  u"ATTRIBUTE",    u"TEXT", u"CDATA_SECTION", u"ENTITY_REFERENCE", u"ENTITY_NODE",
    u"PROCESSING_INSTRUCTION", u"COMMENT", u"DOCUMENT", u"DOCUMENT_TYPE", u"DOCUMENT_FRAGMENT", u"NOTATION",
};

// Looked up by position, not by the number in the entry, so each entry must stay at the index
// equal to its number: entry 67 has to be the 68th. Inserting or removing one in the middle shifts
// the text of all that follow. The %s places are filled in order, so the arguments must be passed
// in the order of the text; 67, for example, takes the end tag first and the start tag second.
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
}  // namespace

using kxxmldom::AppendEscaped;

// ============================================================================
// Messages and exceptions
// ============================================================================

UnicodeString XmlNodeTypeName(Byte nodeType) {
  // The type is the index into the name table, so 1 gives ELEMENT and 9 gives DOCUMENT. Byte has
  // no negative values, so the upper bound is the only check needed. Type 0 has an empty name in
  // the table, and a type above NOTATION_NODE gives an empty string as well. A new type past that
  // bound needs both a name in the table and a new limit here.
  return nodeType <= NOTATION_NODE ? UnicodeString(kNodeTypeNames[nodeType]) : UnicodeString();
}

// Always returns a valid entry, so callers need no check of their own. The reference points into
// the constant table and stays good for as long as the program runs.
const TErrorInfo& XmlErrorInfo(int number) {
  // Numbers outside the table share entry 0, whose text is just "%s". Number 500 with one text
  // argument therefore yields that argument alone as the message. The -1 that marks an exception
  // with a free text ends up here too.
  if (number < 0 || number >= XmlErrorInfoCount) return kErrorInfos[0];
  return kErrorInfos[number];
}

namespace {
// Builds the text for the numbered constructor of EXMLException. Number 5 with the arguments "a"
// and "b" gives "Expected token a found b."
UnicodeString FormatXmlMessage(int number, std::initializer_list<TVarRec> args) {
  const UnicodeString text = XmlErrorInfo(number).Text;
  // Without arguments the text is returned untouched, so Format is never asked to fill places it
  // has no values for. A message that expects some then shows its %s literally: number 6 reads
  // "Unexpected token %s."
  if (args.size() == 0) return text;
  return Format(text, args);
}
}  // namespace

// The code and the message number are independent: the number picks the text, while the code is
// only stored for whoever catches the exception. The number is kept as passed, even if it lies
// outside the table and the text came from entry 0.
EXMLException::EXMLException(int code, int messageNumber, std::initializer_list<TVarRec> args)
    : Exception(FormatXmlMessage(messageNumber, args)), code_(code), messageNumber_(messageNumber) {}

// Takes a finished message, which is not run through Format, so a percent sign in it is harmless
// here. The number -1 can't be mistaken for a table entry, as those start at 0.
EXMLException::EXMLException(int code, const UnicodeString& message)
    : Exception(message), code_(code), messageNumber_(-1) {}

// Returns the escaped text as a new string, starting from an empty one because AppendEscaped only
// adds to what is there. Both line break options are off, expandLineFeeds explicitly and
// keepCarriageReturns by its default. A CR followed by an LF thus becomes a single reference, and
// text with such pairs does not read back exactly as it was.
UnicodeString EscapeXmlText(std::u16string_view text, bool escapeApostrophes) {
  UnicodeString out;
  AppendEscaped(out, text, escapeApostrophes, false);
  return out;
}

// Finds the name, then takes what stands between the next two quote characters. In version="1.0"
// encoding="UTF-8" the name encoding is found at 14, the search for a quote starts at 22, the
// quotes are at 23 and 29, and the five characters from 24 on are the result. The document's
// version, encoding and standalone getters and SetDeclarationValue read the declaration through
// this.
UnicodeString ExtractPseudoAttribute(const UnicodeString& name, const UnicodeString& data, const UnicodeString& def) {
  // An empty name would be found at position 0 of any data and return the first quoted value, so
  // it is treated as missing.
  if (name.empty()) return def;
  const size_t at = data.find(name);
  // The default is meant for a name that is absent. SetDeclarationValue relies on this to get 1.0
  // when a declaration has no version.
  if (at == UnicodeString::npos) return def;
  // The search starts behind the name and skips whatever comes before the quote, so white space
  // around the equals sign does no harm. In version = "1.0" the quote is found at 10 and the value
  // starts at 11.
  const size_t open = data.find_first_of(u"\"'", at + name.size());
  // The name is there but has no quoted value. This gives an empty string and not the default, so
  // callers that pass a default can still get an empty result.
  if (open == UnicodeString::npos) return UnicodeString();
  const size_t close = data.find_first_of(u"\"'", open + 1);
  // With no closing quote, the rest of the data is the value. If the opening quote is the last
  // character, open + 1 equals the length, which substr accepts, and the result is empty.
  if (close == UnicodeString::npos) return data.substr(open + 1);
  // The length leaves out both quotes: with quotes at 23 and 29 it is 29 - 23 - 1 = 5. Two quotes
  // side by side give 0 and so an empty value.
  return data.substr(open + 1, close - open - 1);
}
