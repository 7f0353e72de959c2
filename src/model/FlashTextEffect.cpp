#include "model/FlashTextEffect.h"

#include "core/xml/KXxmldom.h"
#include "core/ComMgr.h"

TFlashTextEffect::TFlashTextEffect() { LoadEffectList(); }

UnicodeString TFlashTextEffect::ListFileName() {
  return ComMgrProgramFolder() + u"Resource/FlashInterface/EffectList.xml";
}

void TFlashTextEffect::LoadEffectList() {
  entries_.clear();
  try {
    IXMLDocumentPtr document = NewXmlDocument();
    document->SetPreserveWhiteSpace(false);
    const bool loaded = document->LoadFromFile(ListFileName());
    IXMLParseErrorPtr error = document->GetParseError();
    if (!loaded || (error && error->GetErrorCode() != 0)) return;
    IXMLNodePtr root = document->GetDocumentElement();
    if (!root) return;
    for (IXMLNodePtr node = root->GetFirstChild(); node; node = node->GetNextSibling()) {
      if (node->GetNodeType() != ELEMENT_NODE) continue;  // comments and the like describe no effect
      entries_.push_back({node->GetAttribute(u"name"), node->GetXML()});
    }
  } catch (const Exception&) {
    entries_.clear();  // a file that does not read offers no effects rather than some
  }
}

UnicodeString TFlashTextEffect::GetEffectName(Integer i) const {
  if (i < 0 || i >= GetCount()) return {};
  return entries_[static_cast<size_t>(i)].Name;
}

UnicodeString TFlashTextEffect::GetEffectXml(Integer i) const {
  if (i < 0 || i >= GetCount()) return {};
  return entries_[static_cast<size_t>(i)].Xml;
}

UnicodeString TFlashTextEffect::GetEffectNameOfXml(const UnicodeString& xml) {
  if (xml.empty()) return {};
  try {
    IXMLDocumentPtr document = LoadXmlFromString(xml);
    IXMLNodePtr root = document ? document->GetDocumentElement() : nullptr;
    return root ? root->GetAttribute(u"name") : UnicodeString();
  } catch (const Exception&) {
    return {};
  }
}
