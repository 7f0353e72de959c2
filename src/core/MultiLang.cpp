/*
 * Parses language files into items, serves texts from the selected one, and can write the form
 * designs compiled into the program out as XML. The manager fills its list from a file mask and
 * drops each accepted item's document once the header values are read; selecting an item parses
 * its file again, and lookups then go to that item's table. The global lookup functions share one
 * manager, made on first use. The dump code is a separate path: it walks design nodes recursively,
 * consults published class information where it can, and starts from LoadLanguages when a command
 * line switch asks for it.
 */
#include "core/MultiLang.h"

#include "core/xml/KXXMLPersistent.h"
#include "core/TextStreams.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/EditWindow.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/MessageBoxTexts.h"

namespace {

TLanguageSelectedProc languageSelected = nullptr;
TResourceDumpProc resourceDumpDone = nullptr;

// The ANSI code page of a character set; 0 when it has none.
Word CharsetCodePage(Integer charset) {
  switch (charset) {
    case ANSI_CHARSET: return 1252;
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    default: return 0;
  }
}

// A character set above SYMBOL_CHARSET is kept when it belongs to the
// system's ANSI code page; otherwise the default character set suits the
// system better (text is Unicode here and fonts are found by language).
TFontCharset SuitableCharset(Integer charset) {
  if (charset <= SYMBOL_CHARSET) return static_cast<TFontCharset>(charset);
  // RUSSIAN_CHARSET maps to 1251, so it stays on a system whose ANSI code page is 1251 and becomes
  // DEFAULT_CHARSET on one with 1252.
  return CharsetCodePage(charset) == GetLocaleAnsiCodePage() ? static_cast<TFontCharset>(charset)
                                                              : DEFAULT_CHARSET;
}

// The root child of that name (A-Z case ignored), nil when none.
IXMLNodePtr ChildElement(const IXMLNodePtr& parent, const UnicodeString& name) {
  if (!parent) return nullptr;
  for (IXMLNodePtr child = parent->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetNodeType() == ELEMENT_NODE && SameText(child->GetNodeName(), name)) return child;
  return nullptr;
}

Integer IntAttribute(const IXMLNodePtr& node, const UnicodeString& name) {
  Integer value = 0;
  // A missing or non-numeric attribute gives 0, so the caller cannot tell it from a written 0.
  return TryStrToInt(Trim(node->GetAttribute(name)), value) ? value : 0;
}

}  // namespace

// ---- TLanguageItem -------------------------------------------------------------------------

TLanguageItem::TLanguageItem(TLanguageList* List, const UnicodeString& FileName)
    : owner_(List),
      fileName_(FileName),
      fullFileName_(WideExpandFileName(FileName)),
      folder_(WideExtractFilePath(fullFileName_)),
      font_(std::make_unique<TFont>()) {}

TLanguageItem::~TLanguageItem() = default;

bool TLanguageItem::Load() {
  // With a document held, nothing is read again and only the path cache at the end is reset. After
  // FreeDocument the whole file is parsed anew and the header values are overwritten.
  if (!document_) {
    if (!WideFileExists(fullFileName_)) return false;
    // The member is set before parsing, so the rejecting returns below must reset it; otherwise
    // the next call would find a document and report success.
    document_ = NewXmlDocument();
    // A file that does not parse is no language file, whatever was read of it.
    strings_.reset();
    if (!document_->LoadFromFile(fullFileName_)) {
      document_.reset();
      return false;
    }
    IXMLNodePtr root = document_->GetDocumentElement();
    if (!root || !SameText(root->GetNodeName(), u"LanguageResource")) {
      document_.reset();
      return false;
    }
    id_ = root->GetAttribute(u"Id");
    name_ = root->GetAttribute(u"name");
    localeName_ = root->GetAttribute(u"LocaleName");
    langId_ = IntAttribute(root, u"LangID");
    codePage_ = IntAttribute(root, u"CodePage");
    // The system has no table of Windows language identifiers here, so the
    // file's own locale name stands.
    ReadDefault(ChildElement(root, u"Default"));
  }
  // The cached node may belong to a document that has since been replaced, so the cache starts
  // empty after each successful load.
  LastXPath.clear();
  LastXPathNode.reset();
  return static_cast<bool>(document_);
}

// A true result leaves the document loaded; LoadFromMask relies on its own FreeDocument call to
// let it go.
bool TLanguageItem::IsValid() { return Load() && !name_.empty(); }

IXMLDocumentPtr TLanguageItem::GetDocument() { return Load() ? document_ : nullptr; }

IXMLNodePtr TLanguageItem::FindRootChild(const UnicodeString& Name) {
  IXMLDocumentPtr document = GetDocument();
  return document ? ChildElement(document->GetDocumentElement(), Name) : nullptr;
}

UnicodeString TLanguageItem::GetString(const UnicodeString& ID, const UnicodeString& Default) {
  if (!document_) return Default;
  const auto& strings = Strings();
  // The key must be folded exactly as Strings() folds element names, or the lookup misses.
  const auto it = strings.find(UpperCase(ID));
  return it != strings.end() ? it->second : Default;
}

const std::unordered_map<UnicodeString, UnicodeString>& TLanguageItem::Strings() {
  if (!strings_) {
    // The table is made even when there is no "Strings" element, so the search for that element is
    // not repeated at each lookup.
    strings_ = std::make_unique<std::unordered_map<UnicodeString, UnicodeString>>();
    const IXMLNodePtr parent = document_ ? ChildElement(document_->GetDocumentElement(), u"Strings") : nullptr;
    // try_emplace leaves an existing entry alone: with elements Ok and OK, both stored as OK, the
    // text of the first in the file is kept.
    if (parent)
      for (IXMLNodePtr child = parent->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetNodeType() == ELEMENT_NODE) strings_->try_emplace(UpperCase(child->GetNodeName()), child->GetText());
  }
  return *strings_;
}

void TLanguageItem::FreeDocument() {
  LastXPath.clear();
  LastXPathNode.reset();
  // The table goes together with the document, so a later load cannot answer with texts of the
  // earlier parse.
  strings_.reset();
  document_.reset();
}

bool TLanguageItem::ReadDefault(const IXMLNodePtr& Node) {
  if (!Node) return false;
  ReadFont(ChildElement(Node, u"Font"));
  // Cleared first, so that a "Default" element without "Help" leaves no path from an earlier load.
  helpFile_.clear();
  if (IXMLNodePtr help = ChildElement(Node, u"Help")) {
    const UnicodeString file = help->GetAttribute(u"file");
    // The file is taken relative to the language file's folder: help/en.htm beside a language file
    // in /app/lang/ gives /app/lang/help/en.htm.
    if (!file.empty()) helpFile_ = folder_ + NormalizePathDelimiters(file);
  }
  return true;
}

bool TLanguageItem::ReadFont(const IXMLNodePtr& Node) {
  if (!Node) return false;
  // Resetting to a new font's values first means that an attribute missing below falls back to
  // those, not to what an earlier load had set.
  TFont fresh;
  font_->Assign(&fresh);

  Integer charset = 0;
  if (IdentToCharset(Trim(Node->GetAttribute(u"Charset")), charset)) font_->SetCharset(SuitableCharset(charset));

  const UnicodeString name = Node->GetAttribute(u"Name");
  if (!name.empty()) font_->SetName(name);

  Integer size = 0;
  if (TryStrToInt(Trim(Node->GetAttribute(u"Size")), size)) font_->SetSize(size);

  const UnicodeString color = Trim(Node->GetAttribute(u"Color"));
  // A colour that cannot be converted raises out of Load before the style is applied. During a
  // scan LoadFromMask catches it and goes on with the next file.
  if (!color.empty()) font_->SetColor(StringToColor(color));

  const UnicodeString style = LowerCase(Node->GetAttribute(u"Style"));
  TFontStyles styles;
  // These are substring tests on the lower-cased text, so "Bold,Italic" and "[bold italic]" both
  // set two styles without any rule for separators. SetStyle then replaces the whole set, and a
  // text naming none of the words clears it.
  if (style.find(u"bold") != UnicodeString::npos) styles.Include(fsBold);
  if (style.find(u"italic") != UnicodeString::npos) styles.Include(fsItalic);
  if (style.find(u"underline") != UnicodeString::npos) styles.Include(fsUnderline);
  if (style.find(u"strikeout") != UnicodeString::npos) styles.Include(fsStrikeOut);
  font_->SetStyle(styles);
  return true;
}

// ---- TLanguageList -----------------------------------------------------------------------------

TLanguageList::~TLanguageList() { Clear(); }

TLanguageItem* TLanguageList::AddFile(const UnicodeString& FileName) {
  auto item = std::make_unique<TLanguageItem>(this, FileName);
  // The validity check is what loads the file. A rejected item is destroyed by the unique_ptr, and
  // so is one whose load raises.
  if (!item->IsValid()) return nullptr;
  // From here the list is to own the item; callers get a borrowed pointer that must not be used
  // after Clear.
  TLanguageItem* result = item.release();
  Add(result);
  return result;
}

int TLanguageList::Add(TLanguageItem* Item) { return items_.Add(Item); }

void TLanguageList::Clear() { items_.Clear(); }

int TLanguageList::IndexOfId(const UnicodeString& Id) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Id(), Id)) return i;
  return -1;
}

// ---- TLanguageMgr -------------------------------------------------------------------------------

Integer TLanguageMgr::LoadFromMask(const UnicodeString& Mask) {
  // Reset before the list is cleared, because it points to an item the list owns. Until the next
  // Select, lookups return their default.
  current_ = nullptr;
  list_.Clear();
  const UnicodeString folder = WideIncludeTrailingBackslash(WideExtractFileDir(NormalizePathDelimiters(Mask)));
  Integer accepted = 0;
  TWideSearchRec search;
  if (WideFindFirst(NormalizePathDelimiters(Mask), faAnyFile & ~faDirectory, search) == 0) {
    do {
      // In a do-while loop, continue jumps to the condition, so WideFindNext still moves on to the
      // next entry.
      if (search.Attr & faDirectory) continue;
      try {
        if (TLanguageItem* item = list_.AddFile(folder + search.Name)) {
          // The list needs only the header values, which outlive the document; Select parses the
          // file again when its texts are wanted.
          item->FreeDocument();
          ++accepted;
        }
      } catch (...) {
        // Catching inside the loop keeps one bad file from ending the scan and lets WideFindClose
        // be reached.
        HandleApplicationException(this);
      }
    } while (WideFindNext(search) == 0);
    WideFindClose(search);
  }
  return accepted;
}

bool TLanguageMgr::Select(const UnicodeString& Id) {
  const int index = list_.IndexOfId(Id);
  if (index < 0) return false;
  TLanguageItem* item = list_.Items(index);
  // Load runs before anything changes: if it raises, the previous language stays current and the
  // hook is not called. If it merely returns false, the item still becomes current, and its
  // GetString gives defaults because no document is held.
  const bool loaded = item->Load();
  current_ = item;
  // Called after current_ is set, so the hook can already look up texts in the new language.
  if (languageSelected) languageSelected(item->LangID());
  return loaded;
}

UnicodeString TLanguageMgr::GetString(const UnicodeString& ID, const UnicodeString& Default) {
  return current_ ? current_->GetString(ID, Default) : Default;
}

// ---- Global functions ----------------------------------------------------------------------------

namespace {
// Frees the manager when static objects are destroyed. The two text sources are withdrawn first,
// since a menu or message box asking for a text afterwards would reach the freed manager through
// GetLangStringDef.
struct ManagerHolder {
  TLanguageMgr* manager = nullptr;
  ~ManagerHolder() {
    if (!manager) return;
    SetEditMenuTextSource(nullptr);
    SetMessageBoxTextSource(nullptr);
    manager->FreeInstance();
  }
};
ManagerHolder holder;
}  // namespace

TLanguageMgr* LanguageMgr() {
  if (!holder.manager) {
    // Stored in the holder before the text sources are set, because GetLangStringDef calls back
    // into this function and must find this manager instead of making a second one.
    holder.manager = TSingleton::NewInstance<TLanguageMgr>();
    // The edit window's context menu speaks the selected language.
    SetEditMenuTextSource(&GetLangStringDef);
    // So do the plain message box's buttons.
    SetMessageBoxTextSource(&GetLangStringDef);
  }
  return holder.manager;
}

Integer LoadLanguages(const UnicodeString& Mask) {
  const Integer count = LanguageMgr()->LoadFromMask(Mask);
  UnicodeString fileName;
  // MakeResources comes first in the condition, so a requested dump is written even when no
  // handler is set, and also when no language file was accepted.
  if (MakeResources(fileName) && resourceDumpDone) resourceDumpDone(fileName);
  return count;
}

void SetResourceDumpHandler(TResourceDumpProc Proc) { resourceDumpDone = Proc; }

bool SelectLanguage(const UnicodeString& Id) { return LanguageMgr()->Select(Id); }

UnicodeString GetLangString(const UnicodeString& ID) { return LanguageMgr()->GetString(ID, UnicodeString()); }

UnicodeString GetLangStringDef(const UnicodeString& ID, const UnicodeString& Default) {
  return LanguageMgr()->GetString(ID, Default);
}

void SetLanguageSelectedHook(TLanguageSelectedProc Proc) { languageSelected = Proc; }

// ---- Resource dumps ----------------------------------------------------------------------------

namespace {

bool IsElementNode(const IXMLNodePtr& node) { return node && node->GetNodeType() == ELEMENT_NODE; }

bool HasElementChildren(const IXMLNodePtr& node) {
  for (IXMLNodePtr c = node->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsElementNode(c)) return true;
  return false;
}

bool IsStringKind(TTypeKind kind) {
  return kind == tkString || kind == tkLString || kind == tkWString || kind == tkUString;
}

// Designs carry no value types, so where the class of an object is not
// registered a value is taken for text unless it reads as a number, a set,
// a Boolean or an identifier of the platform's kind (clRed, taCenter, ...).
bool LooksTyped(const UnicodeString& value) {
  const UnicodeString v = Trim(value);
  if (v.empty()) return false;
  Int64 i = 0;
  double d = 0;
  static const TFormatSettings dot;
  if (TryStrToInt64(v, i) || TryStrToFloat(v, d, dot)) return true;
  if (v.front() == u'[' && v.back() == u']') return true;
  if (SameText(v, u"True") || SameText(v, u"False")) return true;
  // Counts the leading lower-case letters, which must be two or three and be followed by a
  // capital. clRed has two and counts as typed; Close has none, eBay one and color no capital
  // after them, so all three are text.
  size_t lower = 0;
  while (lower < v.size() && v[lower] >= u'a' && v[lower] <= u'z') ++lower;
  if (lower < 2 || lower > 3 || lower >= v.size() || !(v[lower] >= u'A' && v[lower] <= u'Z')) return false;
  // Any other character, such as a space, marks a text: "isOpen now" passes the prefix test but is
  // rejected here.
  for (char16_t c : v)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
      return false;
  return true;
}

// The kind of the property a dotted path leads to from a class; tkUnknown
// when the class does not publish it.
TTypeKind PathKind(TClass cls, const UnicodeString& path) {
  UnicodeString rest = path;
  for (;;) {
    const size_t dot = rest.find(u'.');
    // For Font.Name the first round looks up Font and moves to its class, the second looks up
    // Name. In the last round dot is npos, and substr then takes all that is left.
    const TPropInfo* prop = cls ? cls->FindProperty(rest.substr(0, dot)) : nullptr;
    if (!prop) return tkUnknown;
    if (dot == UnicodeString::npos) return prop->Kind();
    if (prop->Kind() != tkClass) return tkUnknown;
    cls = prop->ClassType();
    rest = rest.substr(dot + 1);
  }
}

bool IsTextProperty(TClass cls, const UnicodeString& path, const UnicodeString& value) {
  const TTypeKind kind = PathKind(cls, path);
  // Published type information outranks the guess: a Caption of 123 is text when the class
  // publishes it as a string, but with an unknown class it reads as a number and is left out of
  // text dumps.
  if (kind != tkUnknown) return IsStringKind(kind);
  return !LooksTyped(value);
}

TClass PropertyClass(TClass cls, const UnicodeString& path) {
  UnicodeString rest = path;
  while (cls) {
    const size_t dot = rest.find(u'.');
    const TPropInfo* prop = cls->FindProperty(rest.substr(0, dot));
    // Unlike PathKind, this needs the last part to be a class-type property too. On nil the caller
    // falls back to the class named in the design.
    if (!prop || prop->Kind() != tkClass) return nullptr;
    cls = prop->ClassType();
    if (dot == UnicodeString::npos) return cls;
    rest = rest.substr(dot + 1);
  }
  return nullptr;
}

bool IsControlAttribute(const UnicodeString& name) {
  // These describe the node, not a published property. ConvertObject writes all but ClassName
  // itself in design mode.
  return SameText(name, u"Name") || SameText(name, u"ClassName") || SameText(name, u"FilerFlags") ||
         SameText(name, u"ChildPos");
}

// Lines of a list element: its child elements' texts, or the lines of its text.
std::vector<UnicodeString> ListItems(const IXMLNodePtr& node) {
  std::vector<UnicodeString> items;
  // One child element is enough to choose this form; loose text beside it is then ignored.
  if (HasElementChildren(node)) {
    for (IXMLNodePtr c = node->GetFirstChild(); c; c = c->GetNextSibling())
      if (IsElementNode(c)) items.push_back(c->GetText());
    return items;
  }
  TStringList lines;
  lines.SetText(node->GetText());
  for (int i = 0; i < lines.Count(); ++i) items.push_back(lines[i]);
  return items;
}

void AppendList(const IXMLDocumentPtr& doc, const IXMLNodePtr& out, const UnicodeString& name,
                const std::vector<UnicodeString>& items) {
  UnicodeString text;
  // Each item ends with a line break, the last one too: A and B give "A\nB\n". An empty list still
  // produces an element, with empty text.
  for (const UnicodeString& item : items) text += item + u"\n";
  IXMLNodePtr list = out->AppendChild(IXMLNodePtr(doc->CreateElement(name)));
  list->SetText(text);
}

void ConvertProperties(const IXMLNodePtr& src, TClass cls, const UnicodeString& prefix, bool textMode,
                       const IXMLDocumentPtr& doc, const IXMLNodePtr& out);

bool IsCollectionElement(const IXMLNodePtr& element, TClass propClass) {
  // The tests go from certain to guessed: an explicit value type, then the known class, then the
  // shape of the element.
  if (SameText(element->GetAttribute(u"ValueType"), u"Collection")) return true;
  TClass cls = propClass ? propClass : GetClass(element->GetAttribute(u"ClassName"));
  if (cls) return cls->InheritsFrom(TCollection::StaticClass());
  // Unknown class: items are element children, with no list lines among them.
  for (IXMLNodePtr c = element->GetFirstChild(); c; c = c->GetNextSibling())
    if (IsElementNode(c) && SameText(c->GetNodeName(), u"Strings")) return false;
  // At most one attribute is allowed, which for the caller is the ClassName it has already found.
  // An element with further attributes is treated as an ordinary sub-object with properties of its
  // own.
  return HasElementChildren(element) && element->GetAttributes()->GetLength() <= 1;
}

// Flattens sub-objects into dotted attributes of one output element. A Font sub-object with Size
// 10 recurses with the prefix "Font." and the same out, giving Font.Size="10". Lists and
// collections become child elements instead, named by the same dotted path.
void ConvertProperties(const IXMLNodePtr& src, TClass cls, const UnicodeString& prefix, bool textMode,
                       const IXMLDocumentPtr& doc, const IXMLNodePtr& out) {
  IXMLNamedNodeMapPtr attrs = src->GetAttributes();
  for (Integer i = 0; attrs && i < attrs->GetLength(); ++i) {
    IXMLNodePtr a = attrs->GetItem(i);
    const UnicodeString name = a->GetNodeName();
    if (IsControlAttribute(name)) continue;
    const UnicodeString path = prefix + name;
    // The type is looked up by the bare name, because cls is already the class of the sub-object
    // being walked; only the output uses the prefixed path.
    if (!textMode || IsTextProperty(cls, name, a->GetNodeValue())) out->SetAttribute(path, a->GetNodeValue());
  }
  for (IXMLNodePtr c = src->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (!IsElementNode(c)) continue;
    const UnicodeString name = c->GetNodeName();
    const UnicodeString path = prefix + name;
    const UnicodeString className = c->GetAttribute(u"ClassName");
    const UnicodeString valueType = c->GetAttribute(u"ValueType");
    if (!className.empty()) {
      // The declared class of the property is preferred to the one named in the design. When both
      // are nil, the recursion decides by the look of each value.
      TClass propClass = PropertyClass(cls, name);
      if (!propClass) propClass = GetClass(className);
      IXMLNodePtr strings;
      for (IXMLNodePtr s = c->GetFirstChild(); s && !strings; s = s->GetNextSibling())
        if (IsElementNode(s) && SameText(s->GetNodeName(), u"Strings")) strings = s;
      if (IsCollectionElement(c, propClass)) {
        IXMLNodePtr list = out->AppendChild(IXMLNodePtr(doc->CreateElement(path)));
        for (IXMLNodePtr item = c->GetFirstChild(); item; item = item->GetNextSibling()) {
          if (!IsElementNode(item)) continue;
          IXMLNodePtr itemOut = list->AppendChild(IXMLNodePtr(doc->CreateElement(u"item")));
          // Items get no class and an empty prefix: their attributes start afresh on their own
          // element, and text mode relies on LooksTyped to sort out the values.
          ConvertProperties(item, nullptr, UnicodeString(), textMode, doc, itemOut);
        }
      } else if (strings) {
        // Lines are written in both modes without a text test: an Items object holding a Strings
        // element becomes the element Items.Strings.
        AppendList(doc, out, path + u".Strings", ListItems(strings));
      } else {
        ConvertProperties(c, propClass, path + u".", textMode, doc, out);
      }
    } else if (!valueType.empty()) {
      if (SameText(valueType, u"List")) {
        AppendList(doc, out, path, ListItems(c));
      } else if (!HasElementChildren(c)) {
        // A declared String counts as text even if it looks like a number; other value types are
        // judged by the published kind or by their look.
        const bool text = SameText(valueType, u"String") || IsTextProperty(cls, name, c->GetText());
        if (!textMode || text) out->SetAttribute(path, c->GetText());
      }
    } else if (c->GetAttribute(u"Name").empty() && !textMode && !HasElementChildren(c)) {
      // Data the object defines itself (picture data and the like).
      out->SetAttribute(path, Trim(c->GetText()));
    }
  }
}

IXMLNodePtr ConvertObject(const IXMLNodePtr& src, TClass cls, bool textMode, const IXMLDocumentPtr& doc) {
  const UnicodeString name = src->GetAttribute(u"Name");
  // In text mode a button named Button1 gives an element Button1; unnamed objects, and all objects
  // in design mode, keep the design's node name.
  IXMLNodePtr out(doc->CreateElement(textMode && !name.empty() ? name : src->GetNodeName()));
  if (!textMode) {
    for (const char16_t* control : {u"FilerFlags", u"ChildPos"}) {
      const UnicodeString value = src->GetAttribute(control);
      if (!value.empty()) out->SetAttribute(control, value);
    }
    if (!name.empty()) out->SetAttribute(u"Name", name);
  }
  ConvertProperties(src, cls, UnicodeString(), textMode, doc, out);
  for (IXMLNodePtr c = src->GetFirstChild(); c; c = c->GetNextSibling()) {
    // Child objects are the named elements without a ClassName. Those with one were already
    // written as sub-objects by ConvertProperties and would otherwise appear twice.
    if (!IsElementNode(c) || c->GetAttribute(u"Name").empty() || !c->GetAttribute(u"ClassName").empty()) continue;
    out->AppendChild(ConvertObject(c, GetClass(c->GetNodeName()), textMode, doc));
  }
  return out;
}

}  // namespace

IXMLDocumentPtr ConvertFormDesign(const IXMLDocumentPtr& Design, bool TextMode) {
  TXMLReader reader;
  // A design the reader refuses gives nil, which MakeResources skips. Otherwise the result is
  // built in a new document, whose nodes are all created by doc.
  if (!reader.LoadFromDocument(Design)) return nullptr;
  IXMLDocumentPtr doc = NewXmlDocument();
  const IXMLNodePtr& root = reader.RootElement();
  doc->SetDocumentElement(ConvertObject(root, GetClass(root->GetNodeName()), TextMode, doc));
  return doc;
}

bool MakeResources(UnicodeString& FileName) {
  UnicodeString value;
  bool textMode = true;
  // The text switch is tested first, so it wins when both are given.
  if (!WideFindCmdLineSwitch(u"MakeLangRes", u"-/", true, value)) {
    textMode = false;
    if (!WideFindCmdLineSwitch(u"MakeFormRes", u"-/", true, value)) return false;
  }
  // A value of ":my.dat" becomes "my.dat"; a lone colon leaves nothing and so leads to the default
  // name.
  if (!value.empty() && value.front() == u':') value.erase(0, 1);
  if (value.empty()) value = textMode ? u"MakeNewLang.dat" : u"MakeForms.xml";

  IXMLDocumentPtr doc = NewXmlDocument();
  doc->SetDocumentElement(IXMLNodePtr(doc->CreateElement(u"LanguageResource")));
  IXMLNodePtr forms = doc->GetDocumentElement()->FindOrAddChild(u"Forms");
  for (const TEmbeddedForm& form : EmbeddedForms()) {
    if (form.ClassName.empty() || form.ClassName.front() != u'T') continue;
    IXMLDocumentPtr converted;
    try {
      // The string is built with an explicit size, so the embedded data needs no terminating zero.
      converted = ConvertFormDesign(
          LoadXmlFromUtf8(AnsiString(reinterpret_cast<const char*>(form.Data), form.Size)), textMode);
    } catch (const Exception&) {
      converted = nullptr;  // a design that cannot be read is skipped
    }
    if (!converted) continue;
    for (IXMLNodePtr c = forms->GetFirstChild(); c; c = c->GetNextSibling())
      if (IsElementNode(c) && SameText(c->GetNodeName(), form.ClassName)) {
        // An element already stored under this class name gives way to the new one. The loop must
        // end here, because c has left the tree and can no longer lead to the next sibling.
        forms->RemoveChild(c);
        break;
      }
    // The converted root belongs to its own document, so a deep copy made for doc is appended in
    // its place.
    forms->AppendChild(converted->GetDocumentElement()->CloneNodeInto(doc, true));
  }
  value = NormalizePathDelimiters(value);
  SaveXmlFileUtf8(doc, value);
  // Set only after the save, so the caller's string stays unchanged if saving raises.
  FileName = value;
  return true;
}
