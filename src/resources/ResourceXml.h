#pragma once
// What the resource units share in reading the installed library: loading
// an XML file with its load error raised to the caller, the children of a
// node, and joining paths read from data files (which may use "\").
#include <vector>

#include "core/xml/KXxmldom.h"
#include "platform/rtl/System.h"

// The document of the file (white space between elements dropped). A
// missing or unreadable file raises the file error, a file that does not
// parse an Exception with the parser's reason.
IXMLDocumentPtr LoadResourceDocument(const UnicodeString& Path);
// The same from UTF-8 (or declared-encoding) bytes in memory.
IXMLDocumentPtr LoadResourceDocumentFromBytes(const AnsiString& Bytes, const UnicodeString& Name);

// The element children of a node, in document order (none for nil).
std::vector<IXMLNodePtr> ElementChildren(const IXMLNodePtr& Node);
// The first element child, or nil.
IXMLNodePtr FirstElementChild(const IXMLNodePtr& Node);
// The child element of that name (A-Z case ignored), or nil.
IXMLNodePtr FindElementChild(const IXMLNodePtr& Node, const UnicodeString& Name);

// Base + "/" + Relative with every "\" written "/" and no doubled "/".
UnicodeString JoinResourcePath(const UnicodeString& Base, const UnicodeString& Relative);
