// Form translation, the window side of the language unit (core/MultiLang.h).
// Kept apart from MultiLang.cpp because the window system's headers and the
// file utilities' cannot share one source file.
#include <exception>

#include "core/AppMessages.h"
#include "core/MultiLang.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace {

bool IsElement(const IXMLNodePtr& node) { return node && node->GetNodeType() == ELEMENT_NODE; }

// The key of a component element: its "name" attribute once the language
// matches by name attribute (and it is not empty), else its element name.
UnicodeString ElementKey(const IXMLNodePtr& node, bool useNameAttribute) {
  if (useNameAttribute) {
    const UnicodeString name = node->GetAttribute(u"name");
    if (!name.empty()) return name;
  }
  return node->GetNodeName();
}

// The direct text of an element: its text and CDATA children joined.
UnicodeString DirectText(const IXMLNodePtr& node) {
  UnicodeString text;
  for (IXMLNodePtr c = node->GetFirstChild(); c; c = c->GetNextSibling())
    if (c->GetNodeType() == TEXT_NODE || c->GetNodeType() == CDATA_SECTION_NODE) text += c->GetNodeValue();
  return text;
}

void CallWindowProc(TControl* control, TMessage& message) {
  if (control->WindowProc)
    control->WindowProc(message);
  else
    control->WndProc(message);
}

}  // namespace

// ---- Property assignment by name ---------------------------------------------------------------

void SetPropertyFromText(TObject* Instance, const UnicodeString& PropertyName, const UnicodeString& Text) {
  if (!Instance) return;
  const TPropInfo* prop = GetPropInfo(Instance, PropertyName);
  if (!prop) return;
  switch (prop->Kind()) {
    case tkInteger: {
      Integer value = 0;
      if (!TryStrToInt(Text, value)) {
        if (Text.size() >= 2 && SameText(Text.substr(0, 2), u"cl"))
          value = StringToColor(Text);  // raises for a name that is no colour
        else
          value = 0;
      }
      SetOrdProp(Instance, prop, value);
      break;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      SetStrProp(Instance, prop, Text);
      break;
    case tkInt64:
      SetInt64Prop(Instance, prop, StrToInt64(Text));
      break;
    default:
      break;
  }
}

TPersistent* ResolvePropertyPath(TObject* Instance, const UnicodeString& Path) {
  if (!Instance) return nullptr;
  TObject* current = Instance;
  UnicodeString rest = Path;
  bool walked = false;
  for (size_t dot = rest.find(u'.'); dot != UnicodeString::npos; dot = rest.find(u'.')) {
    const TPropInfo* prop = GetPropInfo(current, rest.substr(0, dot));
    if (!prop || prop->Kind() != tkClass) return nullptr;
    auto* next = dynamic_cast<TPersistent*>(GetObjectProp(current, prop));
    if (!next) return nullptr;
    current = next;
    walked = true;
    rest = rest.substr(dot + 1);
  }
  const TPropInfo* prop = GetPropInfo(current, rest);
  if (prop && prop->Kind() == tkClass) return dynamic_cast<TPersistent*>(GetObjectProp(current, prop));
  if (!prop && walked) return dynamic_cast<TPersistent*>(current);
  return nullptr;
}

// ---- TLanguageItem: translation -------------------------------------------------------------------

IXMLNodePtr TLanguageItem::SelectCachedNode(const UnicodeString& XPath) {
  if (!document_) return nullptr;
  if (XPath == LastXPath) return LastXPathNode;
  IXMLNodePtr node = document_->SelectSingleNode(XPath);
  LastXPath = XPath;
  LastXPathNode = node;
  return node;
}

namespace {
// A form's name before the form reader set it apart from another open form
// of the same file (MakeUniqueName: "name_1", "name_2", ...); a name without
// such a suffix as it is.
UnicodeString NameBeforeUnique(const UnicodeString& name) {
  const size_t sep = name.rfind(u'_');
  if (sep == UnicodeString::npos || sep == 0 || sep + 1 == name.size()) return name;
  for (size_t i = sep + 1; i < name.size(); ++i)
    if (name[i] < u'0' || name[i] > u'9') return name;
  return name.substr(0, sep);
}
}  // namespace

IXMLNodePtr TLanguageItem::FindFormNode(TComponent* Form) {
  // A form open twice at once has a name set apart for the second ("Form_1"):
  // its texts are the first one's.
  for (const UnicodeString& name : {Form->Name(), NameBeforeUnique(Form->Name())}) {
    IXMLNodePtr node = SelectCachedNode(Format(u"/%s/Forms/%s", {u"LanguageResource", name}));
    if (node) return node;
    node = SelectCachedNode(Format(u"/%s/Forms/%s[@name=\"%s\"]", {u"LanguageResource", Form->ClassName(), name}));
    if (node) {
      UseNameAttribute = true;
      return node;
    }
  }
  return nullptr;
}

void TLanguageItem::TranslateControl(TControl* Control) {
  TFont* font = Control->Font();
  if (font) {
    font->SetCharset(font_->Charset());
    font->SetName(font_->Name());
    font->SetSize(font_->Size());
  }
  // A window without a name has no element of its own.
  IXMLNodePtr node = Control->Name().empty() ? nullptr : FindFormNode(Control);
  if (node) {
    TranslateObject(Control, Control, node, false);
    for (IXMLNodePtr child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!IsElement(child)) continue;
      if (TComponent* component = Control->FindComponent(ElementKey(child, UseNameAttribute)))
        TranslateObject(Control, component, child, true);
    }
  }
  BroadcastLanguageChanged(Control);
}

void TLanguageItem::TranslateObject(TComponent* Owner, TObject* Target, const IXMLNodePtr& Node, bool Recurse) {
  if (!Owner || !Node || !Target) return;
  if (QueryTranslation(Owner, Target)) return;
  try {
    IXMLNamedNodeMapPtr attrs = Node->GetAttributes();
    if (attrs)
      for (Integer i = 0; i < attrs->GetLength(); ++i) {
        IXMLNodePtr a = attrs->GetItem(i);
        if (SameText(a->GetNodeName(), u"Name")) continue;
        SetPropertyFromText(Target, a->GetNodeName(), a->GetNodeValue());
      }
  } catch (...) {
    // A value the object refuses ends this object's translation quietly.
    return;
  }
  if (!Recurse) return;
  for (IXMLNodePtr child = Node->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!IsElement(child)) continue;
    const UnicodeString key = ElementKey(child, UseNameAttribute);
    TObject* object = nullptr;
    try {
      object = ResolvePropertyPath(Target, key);
      if (!object) object = Owner->FindComponent(key);
      if (!object)
        if (auto* component = dynamic_cast<TComponent*>(Target)) object = component->FindComponent(key);
    } catch (...) {
      object = nullptr;
    }
    if (!object) continue;
    if (auto* collection = dynamic_cast<TCollection*>(object)) {
      // Items and child nodes (of any kind) pair up by position.
      int index = 0;
      for (IXMLNodePtr item = child->GetFirstChild(); item && index < collection->Count();
           item = item->GetNextSibling(), ++index)
        TranslateObject(Owner, collection->Items(index), item, Recurse);
    } else if (auto* strings = dynamic_cast<TStrings*>(object)) {
      strings->SetText(DirectText(child));
    } else if (dynamic_cast<TPersistent*>(object)) {
      TranslateObject(Owner, object, child, Recurse);
    }
  }
}

namespace {

// WM_TRANSLATEQUERY to the scrolling windows of the tree, depth first; true
// when one claims the object.
bool AskScrollingWindows(TWinControl* control, TMessage& message) {
  if (dynamic_cast<TScrollingWinControl*>(control)) {
    message.Result = 0;
    CallWindowProc(control, message);
    if (message.Result != 0) return true;
  }
  for (int i = 0; i < control->ControlCount(); ++i)
    if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i)))
      if (AskScrollingWindows(child, message)) return true;
  return false;
}

}  // namespace

bool TLanguageItem::QueryTranslation(TComponent* Owner, TObject* Target) {
  auto* window = dynamic_cast<TWinControl*>(Owner);
  if (!window || queryCount_ > 0) return false;
  ++queryCount_;
  bool claimed = false;
  try {
    TMessage message;
    message.Msg = WM_TRANSLATEQUERY;
    message.WParam = reinterpret_cast<WPARAM>(Target);
    message.LParam = reinterpret_cast<LPARAM>(this);
    claimed = AskScrollingWindows(window, message);
  } catch (...) {
    --queryCount_;
    throw;
  }
  --queryCount_;
  return claimed;
}

namespace {

void BroadcastTo(TControl* control, TMessage& message) {
  message.Result = 0;
  CallWindowProc(control, message);
  if (message.Result == 0 && !dynamic_cast<TCustomForm*>(control)) control->Perform(CM_SKINCHANGED, 0, 0);
  if (auto* window = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < window->ControlCount(); ++i) BroadcastTo(window->Controls(i), message);
}

}  // namespace

void TLanguageItem::BroadcastLanguageChanged(TControl* Control) {
  if (!Control || broadcastCount_ > 0) return;
  ++broadcastCount_;
  try {
    TMessage message;
    message.Msg = WM_LANGUAGECHANGED;
    message.WParam = static_cast<WPARAM>(langId_);
    message.LParam = reinterpret_cast<LPARAM>(this);
    BroadcastTo(Control, message);
  } catch (...) {
    --broadcastCount_;
    throw;
  }
  --broadcastCount_;
}

// ---- Manager and global functions ----------------------------------------------------------------

bool TLanguageMgr::TranslateControl(TControl* Control) {
  if (!current_ || !Control) return false;
  current_->TranslateControl(Control);
  return true;
}

bool TranslateForm(TCustomForm* Form) { return LanguageMgr()->TranslateControl(Form); }

bool TranslateFrame(TCustomFrame* Frame) { return LanguageMgr()->TranslateControl(Frame); }
