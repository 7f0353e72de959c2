#include "core/MultiLang.h"

#include "Common/VCLComponents/KXControls/TextStreams.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"

namespace {

TLanguageSelectedProc languageSelected = nullptr;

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
  if (!document_) {
    if (!WideFileExists(fullFileName_)) return false;
    document_ = NewXmlDocument();
    // A file that does not parse is no language file, whatever was read of it.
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
  LastXPath.clear();
  LastXPathNode.reset();
  return static_cast<bool>(document_);
}

bool TLanguageItem::IsValid() { return Load() && !name_.empty(); }

IXMLDocumentPtr TLanguageItem::GetDocument() { return Load() ? document_ : nullptr; }

IXMLNodePtr TLanguageItem::FindRootChild(const UnicodeString& Name) {
  IXMLDocumentPtr document = GetDocument();
  return document ? ChildElement(document->GetDocumentElement(), Name) : nullptr;
}

UnicodeString TLanguageItem::GetString(const UnicodeString& ID, const UnicodeString& Default) {
  if (!document_) return Default;
  IXMLNodePtr text = ChildElement(ChildElement(document_->GetDocumentElement(), u"Strings"), ID);
  return text ? text->GetText() : Default;
}

void TLanguageItem::FreeDocument() {
  LastXPath.clear();
  LastXPathNode.reset();
  document_.reset();
}

bool TLanguageItem::ReadDefault(const IXMLNodePtr& Node) {
  if (!Node) return false;
  ReadFont(ChildElement(Node, u"Font"));
  helpFile_.clear();
  if (IXMLNodePtr help = ChildElement(Node, u"Help")) {
    const UnicodeString file = help->GetAttribute(u"file");
    if (!file.empty()) helpFile_ = folder_ + NormalizePathDelimiters(file);
  }
  return true;
}

bool TLanguageItem::ReadFont(const IXMLNodePtr& Node) {
  if (!Node) return false;
  TFont fresh;
  font_->Assign(&fresh);

  Integer charset = 0;
  if (IdentToCharset(Trim(Node->GetAttribute(u"Charset")), charset)) font_->SetCharset(SuitableCharset(charset));

  const UnicodeString name = Node->GetAttribute(u"Name");
  if (!name.empty()) font_->SetName(name);

  Integer size = 0;
  if (TryStrToInt(Trim(Node->GetAttribute(u"Size")), size)) font_->SetSize(size);

  const UnicodeString color = Trim(Node->GetAttribute(u"Color"));
  if (!color.empty()) font_->SetColor(StringToColor(color));

  const UnicodeString style = LowerCase(Node->GetAttribute(u"Style"));
  TFontStyles styles;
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
  if (!item->IsValid()) return nullptr;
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
  current_ = nullptr;
  list_.Clear();
  const UnicodeString folder = WideIncludeTrailingBackslash(WideExtractFileDir(NormalizePathDelimiters(Mask)));
  Integer accepted = 0;
  TWideSearchRec search;
  if (WideFindFirst(NormalizePathDelimiters(Mask), faAnyFile & ~faDirectory, search) == 0) {
    do {
      if (search.Attr & faDirectory) continue;
      try {
        if (TLanguageItem* item = list_.AddFile(folder + search.Name)) {
          item->FreeDocument();
          ++accepted;
        }
      } catch (...) {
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
  const bool loaded = item->Load();
  current_ = item;
  if (languageSelected) languageSelected(item->LangID());
  return loaded;
}

UnicodeString TLanguageMgr::GetString(const UnicodeString& ID, const UnicodeString& Default) {
  return current_ ? current_->GetString(ID, Default) : Default;
}

// ---- Global functions ----------------------------------------------------------------------------

namespace {
struct ManagerHolder {
  TLanguageMgr* manager = nullptr;
  ~ManagerHolder() {
    if (manager) manager->FreeInstance();
  }
};
ManagerHolder holder;
}  // namespace

TLanguageMgr* LanguageMgr() {
  if (!holder.manager) holder.manager = TSingleton::NewInstance<TLanguageMgr>();
  return holder.manager;
}

Integer LoadLanguages(const UnicodeString& Mask) { return LanguageMgr()->LoadFromMask(Mask); }

bool SelectLanguage(const UnicodeString& Id) { return LanguageMgr()->Select(Id); }

UnicodeString GetLangString(const UnicodeString& ID) { return LanguageMgr()->GetString(ID, UnicodeString()); }

UnicodeString GetLangStringDef(const UnicodeString& ID, const UnicodeString& Default) {
  return LanguageMgr()->GetString(ID, Default);
}

void SetLanguageSelectedHook(TLanguageSelectedProc Proc) { languageSelected = Proc; }
