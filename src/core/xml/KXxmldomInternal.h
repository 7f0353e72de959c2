#pragma once
// What the sources of the XML DOM share beyond KXxmldom.h: the comparison of
// names, white space and escaping helpers, free nodes, and the failure of
// operations that are not implemented. Plain functions without state; any
// thread. Only the KXxmldom sources include this.
#include <string_view>

#include "core/xml/KXxmldom.h"

// Not-implemented operations fail with an assertion naming this unit.
#define XML_NYI(what) AssertErrorHandler(u"NYI - " what, "KXxmldom.cpp", __LINE__)

namespace kxxmldom {

// Names compare ignoring the case of A-Z only.
bool SameXmlName(std::u16string_view a, std::u16string_view b);

UnicodeString TrimXmlWhiteSpace(const UnicodeString& s);

// Appends text escaped for markup to out. Every line break becomes "&#10;":
// a CR followed by an LF is one break, every other CR and every LF is one of
// its own, so no break is lost (two LFs in a row give two references). With
// expandLineFeeds every LF counts as a CR LF pair of its own, so a CR before
// it is a break by itself. With keepCarriageReturns every CR is "&#13;" and
// every LF "&#10;", so the text reads back exactly.
void AppendEscaped(UnicodeString& out, std::u16string_view text, bool apos, bool expandLineFeeds,
                   bool keepCarriageReturns = false);

// A free node of a class (no document).
TXMLNode* NewFree(TXMLNodeClass nodeClass);

}  // namespace kxxmldom
