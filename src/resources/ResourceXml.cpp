/*
 * Loads XML from a file or from memory and walks the resulting nodes. Both loaders pass through
 * Checked, so a caller either gets a parsed document or an exception; the node helpers accept nil,
 * so lookups can be chained without a test at each level.
 */
#include "resources/ResourceXml.h"

#include "core/TextStreams.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {
IXMLDocumentPtr Checked(IXMLDocumentPtr document, bool loaded, const UnicodeString& Name) {
  if (!loaded) {
    // The reason is read from the same document object that failed, which is why Checked takes it
    // along with the flag.
    IXMLParseErrorPtr error = document->GetParseError();
    throw Exception(u"Cannot load \"" + Name + u"\": " + (error ? error->GetReason() : UnicodeString()));
  }
  return document;
}
}  // namespace

IXMLDocumentPtr LoadResourceDocument(const UnicodeString& Path) {
  IXMLDocumentPtr document = NewXmlDocument();
  const bool loaded = document->LoadFromFile(Path);
  return Checked(document, loaded, Path);
}

IXMLDocumentPtr LoadResourceDocumentFromBytes(const AnsiString& Bytes, const UnicodeString& Name) {
  IXMLDocumentPtr document = NewXmlDocument();
  TStringStream stream(Bytes);
  const bool loaded = document->LoadFromStream(stream, CP_UTF8);
  return Checked(document, loaded, Name);
}

std::vector<IXMLNodePtr> ElementChildren(const IXMLNodePtr& Node) {
  std::vector<IXMLNodePtr> children;
  if (!Node) return children;
  // Node type 1 is an element in the DOM; text and comments are passed over.
  for (IXMLNodePtr child = Node->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetNodeType() == 1) children.push_back(child);
  return children;
}

IXMLNodePtr FirstElementChild(const IXMLNodePtr& Node) {
  if (!Node) return nullptr;
  for (IXMLNodePtr child = Node->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetNodeType() == 1) return child;
  return nullptr;
}

// With several children of the same name the first in document order wins.
IXMLNodePtr FindElementChild(const IXMLNodePtr& Node, const UnicodeString& Name) {
  if (!Node) return nullptr;
  for (IXMLNodePtr child = Node->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetNodeType() == 1 && SameText(child->GetNodeName(), Name)) return child;
  return nullptr;
}

UnicodeString JoinResourcePath(const UnicodeString& Base, const UnicodeString& Relative) {
  UnicodeString path = Base + u"/" + Relative;
  for (char16_t& c : path)
    if (c == u'\\') c = u'/';
  UnicodeString out;
  out.reserve(path.size());
  // A "/" is dropped when the output already ends in one: "Res\" and "\A" become "Res///A", then
  // "Res/A".
  for (char16_t c : path)
    if (!(c == u'/' && !out.empty() && out.back() == u'/')) out += c;
  return out;
}
