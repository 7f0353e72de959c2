/*
 * Builds component trees from XML designs. A design's first element under "xform" becomes the root
 * component; its attributes and marked child elements fill properties, and its named child
 * elements become child components, recursively. Control passes from TXMLReader through each
 * component's own ReadState and back by way of TJumpReader. References between components are only
 * noted while reading and are filled in when the outermost data step ends, or later, when another
 * window turns up. The Init functions apply one design per class, base class first, and call
 * Loaded once the whole chain is read.
 */
#include "core/xml/KXXMLPersistent.h"

#include <algorithm>
#include <map>

#include "core/KXClasses.h"
#include "core/ComMgr.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/Forms.h"

namespace {

// ---- XML helpers -------------------------------------------------------------------------------

bool IsElement(const IXMLNodePtr& node) { return node && node->GetNodeType() == ELEMENT_NODE; }

// Text nodes do not count, so an element holding only text or line breaks is still a plain value.
bool HasElementChildren(const IXMLNodePtr& node) {
  for (IXMLNodePtr c = node->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsElement(c)) return true;
  return false;
}

// The first match wins, letter case ignored. A null parent gives null, so callers without an
// element need no check of their own.
IXMLNodePtr ChildElement(const IXMLNodePtr& parent, const UnicodeString& name) {
  if (!parent) return nullptr;
  for (IXMLNodePtr c = parent->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsElement(c) && SameText(c->GetNodeName(), name)) return c;
  return nullptr;
}

// An attribute's value, A-Z case of the name ignored; "" when absent.
UnicodeString Attr(const IXMLNodePtr& element, const UnicodeString& name) {
  IXMLNamedNodeMapPtr attrs = element->GetAttributes();
  // A node without an attribute map is treated like one whose attribute is absent; callers cannot
  // tell a missing attribute from an empty one.
  if (!attrs) return UnicodeString();
  for (Integer i = 0; i < attrs->GetLength(); ++i) {
    IXMLNodePtr a = attrs->GetItem(i);
    if (SameText(a->GetNodeName(), name)) return a->GetNodeValue();
  }
  return UnicodeString();
}

// The value text of an attribute or a text element.
UnicodeString ValueText(const IXMLNodePtr& node, bool isAttribute) {
  return isAttribute ? node->GetNodeValue() : node->GetText();
}

// Numbers in designs are written with "." whatever the user's locale.
const TFormatSettings& DesignFormat() {
  // Built on first use and shared by both routes that parse floats: published properties and
  // TValueReader.
  static const TFormatSettings settings;
  return settings;
}

// ---- Value types ------------------------------------------------------------------------------
enum class TValueType { None, Integer, String, Ident, Float, Currency, Int64, Date, Set, Binary, List, Collection, Nil };

// Several names share one type, because the text is converted alike: "Boolean" is read as an
// identifier, "Single" and "Double" as Float.
TValueType ParseValueType(const UnicodeString& name) {
  static const std::pair<const char16_t*, TValueType> names[] = {
      {u"Integer", TValueType::Integer}, {u"String", TValueType::String},    {u"Ident", TValueType::Ident},
      {u"Boolean", TValueType::Ident},   {u"Float", TValueType::Float},      {u"Single", TValueType::Float},
      {u"Double", TValueType::Float},    {u"Currency", TValueType::Currency}, {u"Int64", TValueType::Int64},
      {u"Date", TValueType::Date},       {u"Set", TValueType::Set},          {u"Binary", TValueType::Binary},
      {u"List", TValueType::List},       {u"Collection", TValueType::Collection}, {u"nil", TValueType::Nil}};
  for (const auto& [n, t] : names)
    if (SameText(name, n)) return t;
  return TValueType::None;  // "Null" and unknown names
}

// Hexadecimal text to bytes: blanks and line breaks between runs are
// skipped; decoding stops at the first pair that is not hexadecimal.
std::vector<Byte> HexToBytes(const UnicodeString& text) {
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  std::vector<Byte> bytes;
  size_t i = 0;
  while (i < text.size()) {
    // Blanks are skipped only between pairs. "4A 4B" gives two bytes, but "4 A4B" gives none,
    // because the first pair would be "4" and a blank.
    if (text[i] <= u' ') {
      ++i;
      continue;
    }
    // A single digit left at the end has no partner and is dropped: "4A4" gives one byte.
    if (i + 1 >= text.size()) break;
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    // For "4A", hi is 4 and lo is 10, so the byte is 4 * 16 + 10 = 74.
    bytes.push_back(static_cast<Byte>(hi * 16 + lo));
    i += 2;
  }
  return bytes;
}

// Lines of a text split at CR LF, CR or LF (a last empty line dropped).
std::vector<UnicodeString> SplitLines(const UnicodeString& text) {
  // Empty lines inside the text are kept, so "a", CR LF, CR LF, "b" gives three entries: "a", an
  // empty one and "b".
  std::vector<UnicodeString> lines;
  UnicodeString line;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.clear();
      // Steps over the LF of a CR LF pair, which would otherwise count as a second line break and
      // add an empty line.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// ---- The reader handed to DefineProperty callbacks -------------------------------------------
// Values converted from one element, read in order.
class TValueReader : public TReader {
public:
  // DefineProperty fills Tokens before it runs the callback. A single value is one tkValue; a list
  // is tkListBegin, its values, then tkListEnd. Text is converted only when a Read method asks for
  // it, so the callback decides the type.
  enum TTokenKind { tkValue, tkListBegin, tkListEnd };
  struct TToken {
    TTokenKind Kind;
    UnicodeString Text;
  };
  std::vector<TToken> Tokens;

  // This reader only delivers values already collected, so definitions made through it do nothing
  // and component data is refused.
  void DefineProperty(const UnicodeString&, const TReaderProc&, const TWriterProc&, bool) override {}
  void DefineBinaryProperty(const UnicodeString&, const TStreamProc&, const TStreamProc&, bool) override {}
  void FlushBuffer() override {}
  void ReadData(TComponent*) override { throw EReadError(u"Invalid stream format"); }

  // Numbers, booleans and identifiers are trimmed before conversion; ReadString hands the text
  // over untouched, since blanks may be part of a string.
  Integer ReadInteger() override { return StrToInt(Trim(Next().Text)); }
  Int64 ReadInt64() override { return StrToInt64(Trim(Next().Text)); }
  bool ReadBoolean() override { return StrToBool(Trim(Next().Text)); }
  double ReadFloat() override { return StrToFloat(Trim(Next().Text), DesignFormat()); }
  UnicodeString ReadString() override { return Next().Text; }
  UnicodeString ReadIdent() override { return Trim(Next().Text); }
  void ReadListBegin() override { Expect(tkListBegin); }
  void ReadListEnd() override { Expect(tkListEnd); }
  // Also true when the tokens have run out, so a loop that reads until the end of a list stops. It
  // does not consume the end mark; ReadListEnd does.
  bool EndOfList() override { return pos_ >= Tokens.size() || Tokens[pos_].Kind == tkListEnd; }

private:
  // Only a value token is consumed. A list mark or the end of the tokens raises and leaves the
  // position where it was.
  const TToken& Next() {
    if (pos_ >= Tokens.size() || Tokens[pos_].Kind != tkValue) throw EReadError(u"Invalid property value");
    return Tokens[pos_++];
  }
  void Expect(TTokenKind kind) {
    if (pos_ >= Tokens.size() || Tokens[pos_].Kind != kind) throw EReadError(u"Invalid property value");
    ++pos_;
  }
  size_t pos_ = 0;
};

// ---- Loading passes and references across windows ------------------------------------------
thread_local std::vector<std::vector<TComponent*>*> loadingPasses;

// A reference into another window, kept until that window exists. For "Form2.Panel1.Edit1",
// TopName is "Form2" and Rest is "Panel1.Edit1". Root is the root in force when the reference was
// read, and is the key by which entries are dropped.
struct TGlobalFixup {
  TPersistent* Instance;
  const TPropInfo* Prop;
  TComponent* Root;
  UnicodeString TopName;  // the top-level component
  UnicodeString Rest;     // the path below it
};
// Shared by all threads, unlike loadingPasses, which each thread has for itself. ReadRootComponent
// and ResolveGlobalFixups hold GlobalNameSpace while they work on it.
std::vector<TGlobalFixup> globalFixups;

// Used both when a watched window is freed and when reading one fails; in either case the Instance
// pointers may soon be invalid.
void DropGlobalFixupsOf(TComponent* root) {
  std::erase_if(globalFixups, [root](const TGlobalFixup& f) { return f.Root == root; });
}

// Forgets the references of a window that goes away, so that no later pass
// writes into freed objects.
class TFixupGuard : public TComponent {
public:
  TFixupGuard() : TComponent(nullptr) {}
  // FreeNotification makes the window call Notification with opRemove when it is destroyed, which
  // is what triggers the clean-up below.
  void Watch(TComponent* root) { FreeNotification(root); }
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove) DropGlobalFixupsOf(component);
  }
};
TFixupGuard& FixupGuard() {
  static TFixupGuard* guard = new TFixupGuard();  // lives as long as the process
  return *guard;
}

// A top-level component by name: the application's windows.
TComponent* FindGlobalComponent(const UnicodeString& name) {
  // Without a Screen no window is found: references to other windows stay pending, and a root's
  // name meets no clash.
  if (!Screen) return nullptr;
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (SameText(Screen->CustomForms(i)->Name(), name)) return Screen->CustomForms(i);
  return nullptr;
}

// Goes through the waiting references; the predicate fills in what it can and returns true for
// each entry that is finished and can leave the list.
void ResolveGlobalFixups() {
  std::lock_guard<std::recursive_mutex> lock(GlobalNameSpace());
  std::erase_if(globalFixups, [](const TGlobalFixup& f) {
    TComponent* top = FindGlobalComponent(f.TopName);
    // A window still being read may not have all its components yet, so its references wait. Once
    // it is complete the entry is dropped even if the target is not found, as waiting longer would
    // not help.
    if (top && !top->ComponentState().Contains(csReading)) {
      if (TComponent* target = FindNestedComponent(top, f.Rest)) SetObjectProp(f.Instance, f.Prop, target);
      return true;
    }
    // The window is not available yet. The entry stays only while the property is nil; a value set
    // in the meantime is kept and the reference forgotten.
    return GetObjectProp(f.Instance, f.Prop) != nullptr;
  });
}

// Adds each component once. A root read through three designs of its class chain is offered three
// times but must get only one Loaded call.
void AddLoaded(std::vector<TComponent*>& list, TComponent* component) {
  if (std::find(list.begin(), list.end(), component) == list.end()) list.push_back(component);
  // Sub-components are loaded with their owner.
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* sub = component->Components(i);
    if (sub->ComponentStyle().Contains(csSubComponent) &&
        std::find(list.begin(), list.end(), sub) == list.end())
      list.push_back(sub);
  }
}

// Runs in list order. ReadRootComponent adds the root before reading, while ReadComponent adds a
// component after its data, so below the root children come before their parent.
void CallLoaded(const std::vector<TComponent*>& list) {
  for (TComponent* c : list) c->Loaded();
}

// The stand-in for the platform reader during a component's ReadState: its
// data routine is the XML reader's.
class TJumpReader : public TReader {
public:
  // Both Define methods pass on to the XML reader too, so properties that a component defines
  // during its ReadState are looked up in the same element.
  explicit TJumpReader(TXMLReader& reader) : reader_(reader) {}
  void ReadData(TComponent* instance) override { reader_.ReadXmlData(instance); }
  void DefineProperty(const UnicodeString& name, const TReaderProc& read, const TWriterProc& write,
                      bool hasData) override {
    reader_.DefineProperty(name, read, write, hasData);
  }
  void DefineBinaryProperty(const UnicodeString& name, const TStreamProc& read, const TStreamProc& write,
                            bool hasData) override {
    reader_.DefineBinaryProperty(name, read, write, hasData);
  }
  void FlushBuffer() override {}
  // There is no stream of values behind this reader, so reading one raises, while the list calls
  // below behave like an empty list.
  Integer ReadInteger() override { throw EReadError(u"Invalid stream format"); }
  Int64 ReadInt64() override { throw EReadError(u"Invalid stream format"); }
  bool ReadBoolean() override { throw EReadError(u"Invalid stream format"); }
  double ReadFloat() override { throw EReadError(u"Invalid stream format"); }
  UnicodeString ReadString() override { throw EReadError(u"Invalid stream format"); }
  UnicodeString ReadIdent() override { throw EReadError(u"Invalid stream format"); }
  void ReadListBegin() override {}
  void ReadListEnd() override {}
  bool EndOfList() override { return true; }

private:
  TXMLReader& reader_;
};

// A folder with "/" at its end; "\\" taken as "/". (The path helpers of the
// file utilities cannot be included beside the window system's headers.)
UnicodeString FolderWithSlash(UnicodeString folder) {
  // "C:\app" becomes "C:/app/". An empty folder stays empty and gets no slash, which would turn it
  // into the file system's root.
  std::replace(folder.begin(), folder.end(), u'\\', u'/');
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

}  // namespace

// The mutex must be recursive: InitFromLoader holds it while ReadRootComponent locks it again, and
// that in turn calls ResolveGlobalFixups, which locks it a third time.
std::recursive_mutex& GlobalNameSpace() {
  static std::recursive_mutex lock;
  return lock;
}

// ---- TXMLReader ---------------------------------------------------------------------------------

struct TXMLReader::TFixup {
  // Name is looked up below Root first. If that fails and it contains a dot, ResolveFixups takes
  // its first part as the name of another window.
  TPersistent* Instance;
  const TPropInfo* Prop;
  TComponent* Root;
  UnicodeString Name;
};

LUMIVO_IMPLEMENT_CLASS(TXMLReader)

TXMLReader::TXMLReader() = default;
TXMLReader::~TXMLReader() = default;

// The old design is released before the new one is loaded, so a load that fails or raises leaves
// the reader empty and not with the previous design.
bool TXMLReader::LoadFromFile(const UnicodeString& FileName) {
  document_.reset();
  rootElement_.reset();
  return LoadFromDocument(LoadXmlFile(FileName));
}

bool TXMLReader::LoadFromUtf8(const AnsiString& Text) {
  document_.reset();
  rootElement_.reset();
  return LoadFromDocument(LoadXmlFromUtf8(Text));
}

// Accepts only a document whose top element is "xform" with at least one child element. Further
// child elements are ignored: the first one alone describes the root component.
bool TXMLReader::LoadFromDocument(const IXMLDocumentPtr& Document) {
  document_.reset();
  rootElement_.reset();
  if (!Document) return false;
  IXMLNodePtr root = Document->GetDocumentElement();
  if (!root || !SameText(root->GetNodeName(), u"xform")) return false;
  IXMLNodePtr first;
  for (IXMLNodePtr c = root->GetFirstChild(); c && !first; c = c->GetNextSibling())
    if (IsElement(c)) first = c;
  if (!first) return false;
  // Set only after every check has passed, so a non-null rootElement_ means a usable design;
  // ReadRootComponent relies on that.
  document_ = Document;
  rootElement_ = first;
  return true;
}

void TXMLReader::SetRoot(TComponent* Root) { TFiler::SetRoot(Root); }

// With a Root given, the design is applied to that object; without one, a component of the class
// named by the element is created with no owner. Returns null if no design is loaded. On failure
// the exception goes on, and only a component created here is deleted.
TComponent* TXMLReader::ReadRootComponent(TComponent* Root) {
  if (!rootElement_) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(GlobalNameSpace());
  bool created = false;
  if (!Root) {
    Root = CreateComponent(FindComponentClass(rootElement_->GetNodeName()), nullptr);
    created = true;
  }
  try {
    // A root that is being designed keeps its own name and state flags.
    if (!Root->ComponentState().Contains(csDesigning)) {
      Root->IncludeState(csLoading);
      Root->IncludeState(csReading);
      const UnicodeString name = Attr(rootElement_, u"Name");
      if (!name.empty()) {
        TComponent* self = Root;
        // The name must be unique among the application's windows. The root itself is left out of
        // the test, or a name it already carries would count as a clash.
        Root->SetName(MakeUniqueName(name, [self](const UnicodeString& n) {
          TComponent* other = FindGlobalComponent(n);
          return other && other != self;
        }));
      }
    }
    SetRoot(Root);
    SetLookupRoot(Root);
    // If InitFromLoader has opened a pass on this thread, components go to its list and it calls
    // Loaded after the last design. Otherwise this reader collects them itself and calls Loaded
    // below.
    const bool globalPass = !loadingPasses.empty();
    loaded_ = globalPass ? loadingPasses.back() : &ownLoaded_;
    AddLoaded(*loaded_, Root);
    owner_ = Root;
    parent_ = Root;
    current_ = rootElement_;
    ReadComponentData(Root);
    // Must be cleared before ResolveGlobalFixups, which passes over windows with csReading;
    // references from other windows into this one can then be filled.
    Root->ExcludeState(csReading);
    if (!globalPass) {
      CallLoaded(ownLoaded_);
      ownLoaded_.clear();
    }
    ResolveGlobalFixups();
    FixupGuard().Watch(Root);
  } catch (...) {
    // The waiting references and the pass list may outlive this call, so the root is taken out of
    // both before it may be deleted.
    DropGlobalFixupsOf(Root);
    Root->ExcludeState(csReading);
    if (loaded_) std::erase(*loaded_, Root);
    if (created) delete Root;
    throw;
  }
  return Root;
}

void TXMLReader::ReadComponentData(TComponent* Instance) {
  // The component runs its own read-state steps; their data step comes back
  // to ReadXmlData through the stand-in reader.
  TJumpReader jump(*this);
  jump.SetRoot(Root());
  jump.SetLookupRoot(LookupRoot());
  Instance->ReadState(jump);
}

// Reads one component's properties and then its children. The caller must have set current_ to the
// component's element. Calls nest through ReadComponent, and dataDepth_ counts the levels: only
// the outermost resolves references, when all components of the design exist, so a property may
// name a component that comes later.
void TXMLReader::ReadXmlData(TComponent* Instance) {
  TComponent* savedParent = parent_;
  TComponent* savedOwner = owner_;
  ++dataDepth_;
  try {
    parent_ = Instance->GetChildParent();
    owner_ = Instance->GetChildOwner();
    // A component that names no owner for its children leaves them to the root.
    if (!owner_) owner_ = Root();
    // Kept in a local because current_ moves to other elements while properties and children are
    // read.
    IXMLNodePtr element = current_;
    ReadProperties(Instance, element);
    ReadChildren(Instance, element);
  } catch (...) {
    parent_ = savedParent;
    owner_ = savedOwner;
    // The design as a whole has failed, so none of its noted references may be resolved later.
    if (--dataDepth_ == 0) fixups_.clear();
    throw;
  }
  parent_ = savedParent;
  owner_ = savedOwner;
  if (--dataDepth_ == 0) ResolveFixups();
}

// The swap empties fixups_ before any setter runs, so no entry is handled twice even if a setter
// raises. A plain name that is not found sets the property to nil; a dotted one may mean another
// window and is passed on to globalFixups.
void TXMLReader::ResolveFixups() {
  std::vector<TFixup> list;
  list.swap(fixups_);
  for (const TFixup& f : list) {
    if (TComponent* target = FindNestedComponent(f.Root, f.Name)) {
      SetObjectProp(f.Instance, f.Prop, target);
    } else if (f.Name.find(u'.') == UnicodeString::npos) {
      SetObjectProp(f.Instance, f.Prop, nullptr);
    } else {
      // For "Form2.Edit1" the dot is at index 5, so the window name is the first 5 characters and
      // the rest starts at index 6.
      const size_t dot = f.Name.find(u'.');
      globalFixups.push_back({f.Instance, f.Prop, f.Root, f.Name.substr(0, dot), f.Name.substr(dot + 1)});
    }
  }
}

void TXMLReader::ReadChildren(TComponent* Instance, const IXMLNodePtr& Element) {
  TComponent* savedRoot = Root();
  const bool isInline = Instance->ComponentState().Contains(csInline);
  // Inside an inline component, names, event methods and field classes are looked up in that
  // component. Its own properties were read before this, still under the outer root. The old root
  // is put back on both ways out.
  if (isInline) SetRoot(Instance);
  try {
    for (IXMLNodePtr c = Element->GetFirstChild(); c; c = c->GetNextSibling()) {
      // A component element has a Name and no ClassName. An element with ClassName is an
      // object-valued property and has already been handled by ReadProperties.
      if (!IsElement(c)) continue;
      if (!Attr(c, u"Name").empty() && Attr(c, u"ClassName").empty()) ReadComponent(c);
    }
  } catch (...) {
    if (isInline) SetRoot(savedRoot);
    throw;
  }
  if (isInline) SetRoot(savedRoot);
}

// Letter case is ignored. A class used as the type of one of the root's fields is found without
// being registered. The result is never null: an unknown class raises.
TClass TXMLReader::FindComponentClass(const UnicodeString& ClassName) {
  // The classes of the window's published fields come first.
  if (Root())
    for (const TFieldInfo* field : Root()->ClassType()->Fields())
      if (field->FieldClass && SameText(field->FieldClass->ClassName(), ClassName)) return field->FieldClass;
  if (TClass cls = GetClass(ClassName)) return cls;
  throw EClassNotFound(u"Class %s not found", {ClassName});
}

TComponent* TXMLReader::ReadComponent(const IXMLNodePtr& Element) {
  TClass cls = FindComponentClass(Element->GetNodeName());
  TComponent* component = nullptr;
  try {
    component = CreateComponent(cls, owner_);
  } catch (...) {
    // A failed creation is shown by the application first and then still ends the loading.
    HandleApplicationException(this);
    throw;
  }
  // Marks where this component's entries begin, so that a failure can cut the list back to this
  // length.
  const size_t loadedBefore = loaded_->size();
  IXMLNodePtr saved = current_;
  try {
    component->IncludeState(csLoading);
    // Sub-components come into being with their owner and have no element of their own here.
    // AddLoaded later lists them for Loaded, so they must be marked as loading too.
    for (int i = 0; i < component->ComponentCount(); ++i)
      if (component->Components(i)->ComponentStyle().Contains(csSubComponent))
        component->Components(i)->IncludeState(csLoading);
    component->SetParentComponent(parent_);
    // The name is set here because ReadProperty skips the Name attribute of components.
    component->SetName(Attr(Element, u"Name"));
    component->IncludeState(csReading);
    current_ = Element;
    ReadComponentData(component);
    current_ = saved;
    component->ExcludeState(csReading);
    AddLoaded(*loaded_, component);
  } catch (...) {
    current_ = saved;
    // Children read into it go with it.
    loaded_->resize(std::min(loaded_->size(), loadedBefore));
    // Climbs the owner chain: a reference held by the component, or by anything it owns at any
    // depth, would point to freed memory after the delete below.
    std::erase_if(fixups_, [component](const TFixup& f) {
      auto* c = dynamic_cast<TComponent*>(f.Instance);
      for (; c; c = c->Owner())
        if (c == component) return true;
      return false;
    });
    delete component;
    throw;
  }
  return component;
}

// Works in a fixed order: attributes, then nested objects, then value elements, and last the
// properties the object defines itself. When the same property is written in more than one of
// these forms, the later form wins.
void TXMLReader::ReadProperties(TPersistent* Object, const IXMLNodePtr& Element) {
  IXMLNamedNodeMapPtr attrs = Element->GetAttributes();
  if (attrs)
    for (Integer i = 0; i < attrs->GetLength(); ++i) {
      IXMLNodePtr a = attrs->GetItem(i);
      // ClassName only marks what kind of element this is; it is not a property.
      if (SameText(a->GetNodeName(), u"ClassName")) continue;
      ReadProperty(Object, a->GetNodeName(), a, true);
    }
  for (IXMLNodePtr c = Element->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsElement(c) && !Attr(c, u"ClassName").empty()) ReadClassElement(Object, c);
  // A value element with child elements, such as a list written as items, is not read here unless
  // it is a collection; the defined properties pick it up in the last step.
  for (IXMLNodePtr c = Element->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsElement(c) && Attr(c, u"ClassName").empty() && !Attr(c, u"ValueType").empty() &&
        (!HasElementChildren(c) || ParseValueType(Attr(c, u"ValueType")) == TValueType::Collection))
      ReadProperty(Object, c->GetNodeName(), c, false);
  ReadDefinedProperties(Object, Element);
}

// Lets the object announce its own properties, which come back to DefineProperty and
// DefineBinaryProperty. With an Element, each announced name is looked up among its children. From
// ReadProperty, Element is null and the pending value is matched instead; the result tells whether
// the object claimed it. The previous object and element are restored because these calls can
// nest.
bool TXMLReader::ReadDefinedProperties(TPersistent* Object, const IXMLNodePtr& Element) {
  TPersistent* savedObject = definedObject_;
  IXMLNodePtr savedElement = definedElement_;
  definedObject_ = Object;
  definedElement_ = Element;
  pendingTaken_ = false;
  try {
    Object->DefineProperties(*this);
    // String lists keep their lines in "Strings".
    if (dynamic_cast<TStrings*>(Object)) DefineProperty(u"Strings", nullptr, nullptr, false);
  } catch (...) {
    definedObject_ = savedObject;
    definedElement_ = savedElement;
    throw;
  }
  definedObject_ = savedObject;
  definedElement_ = savedElement;
  const bool taken = pendingTaken_;
  pendingTaken_ = false;
  return taken;
}

// Reads into the object the property already holds and never creates one. A property that is
// missing, is not of a class type or holds nothing is an error.
void TXMLReader::ReadClassElement(TPersistent* Object, const IXMLNodePtr& Element) {
  const UnicodeString name = Element->GetNodeName();
  try {
    const TPropInfo* prop = GetPropInfo(Object, name);
    if (!prop) throw EPropertyError(u"Property %s does not exist", {name});
    if (prop->Kind() != tkClass) throw EPropertyError(u"Invalid property path");
    auto* value = dynamic_cast<TPersistent*>(GetObjectProp(Object, prop));
    if (!value) throw EPropertyError(u"Invalid property path");
    if (dynamic_cast<TCollection*>(value)) {
      ReadCollection(value, Element);
    } else {
      IXMLNodePtr saved = current_;
      current_ = Element;
      try {
        ReadProperties(value, Element);
      } catch (...) {
        current_ = saved;
        throw;
      }
      current_ = saved;
    }
  } catch (const EReadError&) {
    // Errors wrapped deeper down arrive as EReadError and pass unchanged, so the message names the
    // innermost object and property.
    throw;
  } catch (const Exception& e) {
    auto* component = dynamic_cast<TComponent*>(Object);
    // An object without a name is reported by its class. A typical message is "Error reading
    // Button1.Font: Invalid property path".
    UnicodeString objName = component && !component->Name().empty() ? component->Name() : Object->ClassName();
    throw EReadError(u"Error reading %s%s%s: %s", {objName, u".", name, e.Message()});
  }
}

// Both callers have checked that the object is a TCollection, which the static_cast relies on.
// EndUpdate must run on failure too, or the collection would stay locked for updates.
void TXMLReader::ReadCollection(TPersistent* Collection, const IXMLNodePtr& Element) {
  auto* collection = static_cast<TCollection*>(Collection);
  collection->BeginUpdate();
  try {
    // The design replaces the items and does not add to them, so a derived class's design must
    // list the inherited items again. Each child element becomes one item, whatever its name.
    collection->Clear();
    for (IXMLNodePtr c = Element->GetFirstChild(); c; c = c->GetNextSibling())
      if (IsElement(c)) ReadProperties(collection->Add(), c);
  } catch (...) {
    collection->EndUpdate();
    throw;
  }
  collection->EndUpdate();
}

void TXMLReader::ReadProperty(TPersistent* Object, const UnicodeString& Name, const IXMLNodePtr& Value,
                              bool IsAttribute) {
  // Components get their name from ReadComponent or ReadRootComponent. For other objects Name is
  // an ordinary property, as with a font.
  if (dynamic_cast<TComponent*>(Object) && SameText(Name, u"Name")) return;
  try {
    TPersistent* current = Object;
    UnicodeString rest = Name;
    // Walks a dotted path one object at a time. For "Font.Size" the loop moves current to the Font
    // object and leaves "Size" in rest. Every step before the last must be a property holding an
    // object.
    for (size_t dot = rest.find(u'.'); dot != UnicodeString::npos; dot = rest.find(u'.')) {
      const UnicodeString part = rest.substr(0, dot);
      const TPropInfo* prop = GetPropInfo(current, part);
      if (!prop) throw EPropertyError(u"Property %s does not exist", {part});
      auto* next = prop->Kind() == tkClass ? dynamic_cast<TPersistent*>(GetObjectProp(current, prop)) : nullptr;
      if (!next) throw EPropertyError(u"Invalid property path");
      current = next;
      rest = rest.substr(dot + 1);
    }
    if (const TPropInfo* prop = GetPropInfo(current, rest)) {
      ReadPropValue(current, prop, Value, IsAttribute);
      return;
    }
    // Not published: maybe a property the object defines itself.
    pendingName_ = rest;
    pendingValue_ = Value;
    bool taken = false;
    try {
      // No element is needed: while pendingValue_ is set, DefineProperty compares names with
      // pendingName_ and does not search for a child.
      taken = ReadDefinedProperties(current, IXMLNodePtr());
    } catch (...) {
      pendingName_.clear();
      pendingValue_.reset();
      throw;
    }
    // Cleared on both ways out, because a pendingValue_ left behind would keep later
    // DefineProperty calls from looking at their own element.
    pendingName_.clear();
    pendingValue_.reset();
    if (!taken) throw EPropertyError(u"Property %s does not exist", {rest});
  } catch (const EReadError&) {
    throw;
  } catch (const Exception& e) {
    auto* component = dynamic_cast<TComponent*>(Object);
    UnicodeString objName = component && !component->Name().empty() ? component->Name() : Object->ClassName();
    throw EReadError(u"Error reading %s%s%s: %s", {objName, u".", Name, e.Message()});
  }
}

void TXMLReader::ReadPropValue(TPersistent* Object, const TPropInfo* Prop, const IXMLNodePtr& Value,
                               bool IsAttribute) {
  const TTypeKind kind = Prop->Kind();
  // Collections are filled in place from child elements, so they are handled before the value text
  // is taken and before the read-only test; a collection property without a setter can still be
  // loaded.
  const bool isCollectionElement =
      !IsAttribute && kind == tkClass && ParseValueType(Attr(Value, u"ValueType")) == TValueType::Collection;
  if (isCollectionElement) {
    auto* collection = dynamic_cast<TCollection*>(GetObjectProp(Object, Prop));
    if (!collection) throw EPropertyConvertError(u"Invalid property value");
    ReadCollection(collection, Value);
    return;
  }
  const UnicodeString text = ValueText(Value, IsAttribute);
  if (!Prop->IsWritable()) {
    if (kind == tkClass) {
      auto* held = dynamic_cast<TComponent*>(GetObjectProp(Object, Prop));
      // A read-only property holding a sub-component needs no assignment, as the object is already
      // there. The reference is skipped without an error.
      if (held && held->ComponentStyle().Contains(csSubComponent)) return;
    }
    throw EPropertyError(u"Property is read-only");
  }
  switch (kind) {
    case tkInteger: {
      Integer value = 0;
      // Symbolic names known for the property's type are tried first; text that is not such a name
      // must be a number.
      TIdentToInt identToInt = FindIdentToInt(Prop->PropType);
      if (!identToInt || !identToInt(Trim(text), value)) value = StrToInt(Trim(text));
      SetOrdProp(Object, Prop, value);
      break;
    }
    case tkChar:
    case tkWChar:
      // Only the first character counts; empty text gives character 0.
      SetOrdProp(Object, Prop, text.empty() ? 0 : text[0]);
      break;
    case tkEnumeration:
      // An unknown name gives -1, which the property refuses.
      SetOrdProp(Object, Prop, GetEnumValue(Prop->PropType, Trim(text)));
      break;
    case tkFloat:
      SetFloatProp(Object, Prop, StrToFloat(Trim(text), DesignFormat()));
      break;
    case tkSet: {
      auto* setType = static_cast<const TSetTypeInfo*>(Prop->PropType);
      UnicodeString body = Trim(text);
      // The brackets are optional. Each name sets the bit of its ordinal, so names with ordinals 0
      // and 2 give 1 + 4 = 5.
      if (!body.empty() && body.front() == u'[') body.erase(0, 1);
      if (!body.empty() && body.back() == u']') body.pop_back();
      Cardinal value = 0;
      size_t start = 0;
      // After a trailing comma, start equals the length. The last round then finds an empty item,
      // which is skipped, and ends.
      while (start <= body.size()) {
        size_t comma = body.find(u',', start);
        const UnicodeString item = Trim(body.substr(start, comma == UnicodeString::npos ? UnicodeString::npos
                                                                                      : comma - start));
        if (!item.empty()) {
          const int ordinal = GetEnumValue(setType->CompType, item);
          if (ordinal < 0) throw EPropertyConvertError(u"Invalid property value");
          // The mask has 32 bits, and shifting by 32 or more would be undefined, so higher
          // ordinals are left out.
          if (ordinal <= 31) value |= Cardinal{1} << ordinal;
        }
        if (comma == UnicodeString::npos) break;
        start = comma + 1;
      }
      SetOrdProp(Object, Prop, static_cast<NativeInt>(value));
      break;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      SetStrProp(Object, Prop, text);
      break;
    case tkInt64:
      SetInt64Prop(Object, Prop, StrToInt64(Trim(text)));
      break;
    case tkVariant:
      SetVariantProp(Object, Prop, Variant(text));
      break;
    // Root() is stored with the name because inside an inline component it differs from the root
    // in force when the reference is resolved.
    case tkClass:
      // A reference to a component, resolved once the data is read.
      fixups_.push_back({Object, Prop, Root(), Trim(text)});
      break;
    // Event handlers are looked up by name among the root's methods and bound to the root, not to
    // the component that fires them. Empty text clears the handler; an unknown name is an error.
    case tkMethod: {
      const UnicodeString name = Trim(text);
      if (name.empty()) {
        SetMethodProp(Object, Prop, TMethod());
        break;
      }
      const TMethodEntry* code = Root() ? Root()->MethodAddress(name) : nullptr;
      if (!code) throw EPropertyConvertError(u"Invalid property value");
      SetMethodProp(Object, Prop, TMethod{code, Root()});
      break;
    }
    default:
      break;
  }
}

// Called back by an object from its DefineProperties. It finds the matching value, turns it into
// tokens and runs the object's read routine on them. A name with no value in the design returns at
// once and leaves the object as it was.
void TXMLReader::DefineProperty(const UnicodeString& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  IXMLNodePtr node;
  bool isAttribute = false;
  if (pendingValue_) {
    if (!SameText(Name, pendingName_)) return;
    node = pendingValue_;
    isAttribute = node->GetNodeType() == ATTRIBUTE_NODE;
    pendingTaken_ = true;
  } else {
    node = ChildElement(definedElement_, Name);
    if (!node) return;
  }
  // String lists take the whole text in one go; the callback is not used, and may be null as for
  // "Strings".
  if (auto* strings = dynamic_cast<TStrings*>(definedObject_)) {
    strings->SetText(ValueText(node, isAttribute));
    return;
  }
  if (!ReadData) return;
  TValueReader reader;
  reader.SetRoot(Root());
  if (isAttribute) {
    reader.Tokens.push_back({TValueReader::tkValue, node->GetNodeValue()});
  } else {
    const TValueType type = ParseValueType(Attr(node, u"ValueType"));
    switch (type) {
      case TValueType::None:
        // When searching the element's children, one without a known ValueType is ignored. A
        // pending value has already been matched by name, so its text is accepted as it is.
        if (!pendingValue_) return;
        reader.Tokens.push_back({TValueReader::tkValue, node->GetText()});
        break;
      case TValueType::List:
        // A list is written either as child elements, one value each, or as text with one value
        // per line. The lines "a" and "b" give begin, "a", "b", end.
        reader.Tokens.push_back({TValueReader::tkListBegin, {}});
        if (HasElementChildren(node)) {
          for (IXMLNodePtr c = node->GetFirstChild(); c; c = c->GetNextSibling())
            if (IsElement(c)) reader.Tokens.push_back({TValueReader::tkValue, c->GetText()});
        } else {
          for (const UnicodeString& line : SplitLines(node->GetText()))
            reader.Tokens.push_back({TValueReader::tkValue, line});
        }
        reader.Tokens.push_back({TValueReader::tkListEnd, {}});
        break;
      case TValueType::Collection:
        reader.Tokens.push_back({TValueReader::tkListBegin, {}});
        reader.Tokens.push_back({TValueReader::tkListEnd, {}});
        break;
      case TValueType::Binary: {
        // Each byte becomes one character with a code from 0 to 255, so a callback that calls
        // ReadString gets the bytes one by one.
        std::vector<Byte> bytes = HexToBytes(node->GetText());
        reader.Tokens.push_back({TValueReader::tkValue, UnicodeString(bytes.begin(), bytes.end())});
        break;
      }
      default:
        reader.Tokens.push_back({TValueReader::tkValue, node->GetText()});
        break;
    }
  }
  try {
    // pendingTaken_ is already set, so a value refused here does not come back from ReadProperty
    // as a missing property either.
    ReadData(reader);
  } catch (...) {
    // A value the object cannot take leaves it as it was.
  }
}

// Finds its value in the same two ways as DefineProperty, but always takes the text as hexadecimal
// without looking at ValueType. Here an exception from the callback is passed on.
void TXMLReader::DefineBinaryProperty(const UnicodeString& Name, const TStreamProc& ReadData, const TStreamProc&,
                                      bool) {
  IXMLNodePtr node;
  if (pendingValue_) {
    if (!SameText(Name, pendingName_)) return;
    node = pendingValue_;
    pendingTaken_ = true;
  } else {
    node = ChildElement(definedElement_, Name);
    if (!node) return;
  }
  if (!ReadData) return;
  const std::vector<Byte> bytes =
      HexToBytes(node->GetNodeType() == ATTRIBUTE_NODE ? node->GetNodeValue() : node->GetText());
  TMemoryStream stream;
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  // Writing leaves the position at the end; the callback must start at the first byte. With no
  // bytes it gets an empty stream.
  stream.SetPosition(0);
  ReadData(stream);
}

// ---- Class chains ---------------------------------------------------------------------------------

namespace {

using TDesignLoader = std::function<bool(TXMLReader& reader, const UnicodeString& className, UnicodeString& used)>;

// Goes down to the oldest class first and applies designs on the way back, so a derived design
// changes what its base has set. TComponent and stopClass end the walk and are not read
// themselves. Returns true if at least one class had a design, so classes without one are allowed.
bool ReadChain(TComponent* instance, TClass cls, TClass stopClass, const TDesignLoader& load, UnicodeString& used) {
  if (!cls || cls == TComponent::StaticClass() || cls == stopClass) return false;
  bool result = ReadChain(instance, cls->ClassParent(), stopClass, load, used);
  TXMLReader reader;
  UnicodeString name;
  if (load(reader, cls->ClassName(), name)) {
    reader.ReadRootComponent(instance);
    result = true;
  }
  if (result && !name.empty()) used = name;
  return result;
}

// Applies the whole chain under one lock and one loading pass, so Loaded runs once per component,
// after the most derived design has been read.
bool InitFromLoader(TComponent* instance, TClass stopClass, const TDesignLoader& load, UnicodeString& used) {
  std::lock_guard<std::recursive_mutex> lock(GlobalNameSpace());
  // Decided before reading, because ReadRootComponent sets csLoading itself. A component already
  // loading, or inline in another, opens no pass and leaves Loaded to the reading around it.
  const bool openPass = !instance->ComponentState().Contains(csLoading) &&
                        !instance->ComponentState().Contains(csInline);
  std::vector<TComponent*> pass;
  if (openPass) loadingPasses.push_back(&pass);
  bool result = false;
  try {
    result = ReadChain(instance, instance->ClassType(), stopClass, load, used);
  } catch (...) {
    if (openPass) loadingPasses.pop_back();
    throw;
  }
  if (openPass) {
    // The pass is closed before the Loaded calls. A design read from inside a Loaded method would
    // otherwise append to the list being walked.
    loadingPasses.pop_back();
    CallLoaded(pass);
  }
  return result;
}

}  // namespace

// Looks for one file per class, named after it: class TMainForm in folder "C:/app" gives
// "C:/app/TMainForm.xfm". An empty Folder means the program's folder. UsedPath is changed only if
// a design was read.
bool InitComponentFromXML(TComponent* Instance, TClass StopClass, const UnicodeString& Folder,
                          UnicodeString& UsedPath) {
  const UnicodeString folder = FolderWithSlash(Folder.empty() ? ComMgrProgramFolder() : Folder);
  return InitFromLoader(
      Instance, StopClass,
      [&folder](TXMLReader& reader, const UnicodeString& className, UnicodeString& used) {
        used = folder + className + u".xfm";
        return reader.LoadFromFile(used);
      },
      UsedPath);
}

bool InitComponentFromEmbedded(TComponent* Instance, TClass StopClass) {
  UnicodeString used;
  return InitFromLoader(
      Instance, StopClass,
      [](TXMLReader& reader, const UnicodeString& className, UnicodeString& name) {
        AnsiString text;
        name = className;
        return FindEmbeddedForm(className, text) && reader.LoadFromUtf8(text);
      },
      used);
}

// Tries the program's folder, then its "xforms" folder, then the designs compiled in, so a file
// beside the program takes precedence over the built-in design. Each attempt covers the whole
// class chain from one source, and the first that finds a design ends the search.
void InitInheritedComponentFromXml(TComponent* Instance, TClass StopClass) {
  UnicodeString used;
  if (InitComponentFromXML(Instance, StopClass, UnicodeString(), used)) return;
  if (InitComponentFromXML(Instance, StopClass, ComMgrProgramFolder() + u"xforms", used)) return;
  if (InitComponentFromEmbedded(Instance, StopClass)) return;
  throw EResNotFound(u"Resource %s not found", {Instance->ClassName()});
}

// ---- Designs compiled into the program ----------------------------------------------------------

namespace {

// Has its own mutex, held only for short table accesses, so registering a design does not wait for
// a window that is being loaded under GlobalNameSpace.
struct TEmbeddedTable {
  std::mutex lock;
  std::map<UnicodeString, TEmbeddedForm> forms;  // by upper-case class name
};
TEmbeddedTable& EmbeddedTable() {
  // Created at the first call, so registration objects in other source files can use it whatever
  // the order of static initialisation.
  static TEmbeddedTable* table = new TEmbeddedTable();  // outlives every registration
  return *table;
}

}  // namespace

// The key is in upper case so that look-ups ignore letter case. Registering a class again replaces
// its entry. The design's bytes are not copied; Data must stay valid as long as the entry is in
// the table.
TEmbeddedFormRegistration::TEmbeddedFormRegistration(const char16_t* ClassName, const unsigned char* Data,
                                                     std::size_t Size)
    : className_(UpperCase(ClassName)) {
  TEmbeddedTable& table = EmbeddedTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.forms[className_] = TEmbeddedForm{ClassName, Data, Size};
}

TEmbeddedFormRegistration::~TEmbeddedFormRegistration() {
  TEmbeddedTable& table = EmbeddedTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.forms.erase(className_);
}

// The text is copied while the lock is held, so the caller's copy does not depend on the entry
// staying registered. Text is left alone when the class is unknown.
bool FindEmbeddedForm(const UnicodeString& ClassName, AnsiString& Text) {
  TEmbeddedTable& table = EmbeddedTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.forms.find(UpperCase(ClassName));
  if (it == table.forms.end()) return false;
  Text.assign(reinterpret_cast<const char*>(it->second.Data), it->second.Size);
  return true;
}

// Returns a snapshot, sorted by upper-case class name because the map is; later registrations do
// not change it.
std::vector<TEmbeddedForm> EmbeddedForms() {
  TEmbeddedTable& table = EmbeddedTable();
  std::lock_guard<std::mutex> guard(table.lock);
  std::vector<TEmbeddedForm> result;
  for (const auto& [key, form] : table.forms) result.push_back(form);
  return result;
}
