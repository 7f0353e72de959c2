/*
 * Reads the output profiles and their categories from XML files and groups the profiles for a
 * chooser. Both lists load the same way: they empty themselves, build one object per matching
 * child of the root, then lay the current language's texts over the objects by id. A category
 * fills itself on demand with pointers to items of the chooser's main and custom lists, so those
 * lists must be loaded before Fill. It keeps the result until Reload, which is needed after the
 * lists change.
 */
#include "output/OutputProfiles.h"


#include <algorithm>
#include <cmath>

#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Element children compare by name without regard to case.
bool IsElementNamed(const IXMLNodePtr& Node, const UnicodeString& Name) {
  return Node && Node->GetNodeType() == ELEMENT_NODE && SameText(Node->GetNodeName(), Name);
}

// Gives the first match among the direct children; deeper elements are not searched. A null parent
// gives null, so lookups can be chained.
IXMLNodePtr ChildNamed(const IXMLNodePtr& Parent, const UnicodeString& Name) {
  if (!Parent) return nullptr;
  IXMLNodeListPtr children = Parent->GetChildNodes();
  for (Integer i = 0; i < children->GetLength(); ++i) {
    IXMLNodePtr child = children->GetItem(i);
    if (IsElementNamed(child, Name)) return child;
  }
  return nullptr;
}

// Visits direct children in document order. The visitor may return early to skip one node, but it
// cannot end the walk.
template <class Visit>
void ForEachChildNamed(const IXMLNodePtr& Parent, const UnicodeString& Name, Visit&& visit) {
  if (!Parent) return;
  IXMLNodeListPtr children = Parent->GetChildNodes();
  for (Integer i = 0; i < children->GetLength(); ++i) {
    IXMLNodePtr child = children->GetItem(i);
    if (IsElementNamed(child, Name)) visit(child);
  }
}

// The raw text of a child element (white space kept); "" when missing.
UnicodeString RawChildText(const IXMLNodePtr& Parent, const UnicodeString& Name) {
  IXMLNodePtr child = ChildNamed(Parent, Name);
  return child ? child->GetNodeValue() : UnicodeString();
}

UnicodeString ChildText(const IXMLNodePtr& Parent, const UnicodeString& Name) {
  return Trim(RawChildText(Parent, Name));
}

// Missing, empty and unreadable numbers all become 0, which is why the language loaders take an id
// of 0 as no id.
Integer ReadInt(const UnicodeString& Text) { return StrToIntDef(Trim(Text), 0); }

// The document's root element with white space kept (the list syntax keeps
// blanks after an entry); nil when the file cannot be read.
IXMLNodePtr LoadRoot(const UnicodeString& Path) {
  if (!WideFileExists(Path)) return nullptr;
  IXMLDocumentPtr document = NewXmlDocument();
  // Must be set before loading, since it governs how the text is parsed.
  document->SetPreserveWhiteSpace(true);
  // A malformed file gives an empty list, unreported.
  try {
    if (!document->LoadFromFile(Path)) return nullptr;
  } catch (const Exception&) {
    return nullptr;
  }
  // Parse errors can also be reported here without an exception or a false result, so this is
  // checked separately.
  IXMLParseErrorPtr error = document->GetParseError();
  if (error && error->GetErrorCode() != 0) return nullptr;
  return document->GetDocumentElement();
}

IXMLNodePtr CurrentLanguageElement(const UnicodeString& Name) {
  TLanguageItem* language = LanguageMgr()->CurrentItem();
  return language ? language->FindRootChild(Name) : nullptr;
}

[[noreturn]] void IndexError(int Index) { throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")"); }

bool IsListBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

// ---- Values ----------------------------------------------------------------------------------

TProfileValues ParseProfileList(const UnicodeString& Text, bool WithCodes) {
  // Blanks before an entry are skipped, those after it are kept, and empty entries are dropped:
  // "128, 192 ,,256" gives "128", "192 " and "256".
  TProfileValues values;
  const std::size_t n = Text.size();
  std::size_t i = 0;
  while (i < n) {
    while (i < n && IsListBlank(Text[i])) ++i;
    if (i >= n) break;
    UnicodeString entry;
    const char16_t c = Text[i];
    if (c == u'"' || c == u'\'') {
      // A quoted entry runs to its closing quote; what follows up to the
      // next comma belongs to it as well.
      std::size_t close = Text.find(c, i + 1);
      // A missing closing quote makes the entry run to the end of the text.
      if (close == UnicodeString::npos) close = n;
      entry = Text.substr(i + 1, close - i - 1);
      i = std::min(close + 1, n);
      std::size_t comma = Text.find(u',', i);
      if (comma == UnicodeString::npos) comma = n;
      // Commas inside the quotes do not split: "a,b" x,c gives the entries a,b x and c.
      entry += Text.substr(i, comma - i);
      // May be one past the end when no comma is left; the loop conditions use "less than", so
      // this ends the parse.
      i = comma + 1;
    } else {
      std::size_t comma = Text.find(u',', i);
      if (comma == UnicodeString::npos) comma = n;
      entry = Text.substr(i, comma - i);
      i = comma + 1;
    }
    if (entry.empty()) continue;
    // The code is built from the entry as kept, trailing blanks included; without WithCodes it is
    // 0.
    values.push_back({entry, WithCodes ? MakeFourCC(entry) : 0});
  }
  return values;
}

bool ReadProfileBool(const UnicodeString& Text, bool Default) {
  const UnicodeString text = Trim(Text);
  Integer number = 0;
  // Numbers are tried first, so "2" and "-1" are true as well as "1". Empty or unknown text gives
  // Default.
  if (TryStrToInt(text, number)) return number != 0;
  if (SameText(text, u"true")) return true;
  if (SameText(text, u"false")) return false;
  return Default;
}

double ParseProfileNumber(const UnicodeString& Text, double Default) {
  // The separator is fixed in a local settings object, so a file reads the same under a locale
  // that writes a decimal comma. FormatProfileNumber does the same for writing.
  TFormatSettings settings;
  settings.DecimalSeparator = u'.';
  double value = 0;
  return TryStrToFloat(Trim(Text), value, settings) ? value : Default;
}

UnicodeString FormatProfileNumber(double Value) {
  TFormatSettings settings;
  settings.DecimalSeparator = u'.';
  return FloatToStr(Value, settings);
}

Cardinal MakeFourCC(const UnicodeString& Text) {
  // Empty text gives 0, which differs from a code of four blanks.
  if (Text.empty()) return 0;
  Cardinal code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Short text is padded with blanks and characters past the fourth are ignored. The first
    // character goes into the lowest byte: "AC3" gives 0x20334341, the same as "AC3 ". A character
    // above 0xFF becomes "?".
    Byte c = u' ';
    if (i < Text.size()) c = Text[i] <= 0xFF ? Byte(Text[i]) : Byte('?');
    code |= Cardinal(c) << (8 * i);
  }
  return code;
}

// ---- Profiles --------------------------------------------------------------------------------

void TProfileItem::ApplyEmptyNameRule() {
  // Moves the description up instead of copying it, so the same text is not shown twice.
  if (!name.empty()) return;
  name = description;
  description.clear();
}

void TProfileItem::ResetLayout() {
  for (TProfileRowSize& row : rows_) row = TProfileRowSize();
}

void TProfileItem::LoadFromXML(const IXMLNodePtr& Node) {
  id = ReadInt(Node->GetAttribute(u"id"));
  newid = ReadInt(Node->GetAttribute(u"newid"));
  Enabled = ReadProfileBool(Node->GetAttribute(u"Enabled"), true);
  skip = ReadProfileBool(Node->GetAttribute(u"skip"), false);
  categoryid = ReadInt(Node->GetAttribute(u"categoryid"));
  FourCC = MakeFourCC(Node->GetAttribute(u"FourCC"));
  icon = Node->GetAttribute(u"icon");
  Format = Node->GetAttribute(u"Format");

  name = ChildText(Node, u"name");
  description = ChildText(Node, u"description");
  ApplyEmptyNameRule();

  // Back to the defaults first, so that a profile loaded again without an EncParam element keeps
  // nothing of the old one.
  EncParam = TProfileEncParam();
  if (IXMLNodePtr enc = ChildNamed(Node, u"EncParam")) {
    EncParam.Interpolation = ReadInt(ChildText(enc, u"Interpolation"));
    EncParam.ResizeStyle = ReadInt(ChildText(enc, u"ResizeStyle"));
    EncParam.SampleRate = ReadInt(ChildText(enc, u"SampleRate"));
    EncParam.Width = ReadInt(ChildText(enc, u"Width"));
    EncParam.Height = ReadInt(ChildText(enc, u"Height"));
    EncParam.AudioEncoder = MakeFourCC(ChildText(enc, u"AudioEncoder"));
    EncParam.VideoEncoder = MakeFourCC(ChildText(enc, u"VideoEncoder"));
    EncParam.Channels = ReadInt(ChildText(enc, u"Channels"));
    // The file holds thousandths of a frame per second: 29970 becomes 29.97.
    EncParam.FrameRate = ParseProfileNumber(ChildText(enc, u"FrameRate"), 0) / 1000.0;
    EncParam.AudioBitrate = ReadInt(ChildText(enc, u"AudioBitrate"));
    EncParam.VideoBitrate = ReadInt(ChildText(enc, u"VideoBitrate"));
    EncParam.Formate = ReadInt(ChildText(enc, u"Formate"));
    EncParam.Norm = ReadInt(ChildText(enc, u"Norm"));
    EncParam.VideoVBR = ReadProfileBool(ChildText(enc, u"VideoVBR"), false);
    EncParam.AudioVBR = ReadProfileBool(ChildText(enc, u"AudioVBR"), false);
  }

  // The lists take the raw text, because ParseProfileList keeps blanks after an entry and
  // ChildText would trim the last one.
  Resolution = ParseProfileList(RawChildText(Node, u"Resolution"), false);
  Channel = ParseProfileList(RawChildText(Node, u"Channel"), false);
  FrameRate = ParseProfileList(RawChildText(Node, u"FrameRate"), false);
  AudioBitrate = ParseProfileList(RawChildText(Node, u"AudioBitrate"), false);
  VideoBitrate = ParseProfileList(RawChildText(Node, u"VideoBitrate"), false);
  SampleRate = ParseProfileList(RawChildText(Node, u"SampleRate"), false);
  VideoEnclist = ParseProfileList(RawChildText(Node, u"VideoEnclist"), true);
  AudioEnclist = ParseProfileList(RawChildText(Node, u"AudioEnclist"), true);
  // Texts may have changed, so row sizes computed for the old ones no longer hold.
  ResetLayout();
}

// ---- Profile lists ---------------------------------------------------------------------------

TProfileItemList::TProfileItemList(TObject* Owner) : owner_(Owner) {}

TProfileItemList::~TProfileItemList() {
  for (TProfileItem* item : items_) Release(item);
}

// Category lists hold the same pointers as the chooser's lists, so an item is deleted only by a
// list that owns its items.
void TProfileItemList::Release(TProfileItem* Item) {
  if (OwnsItems()) delete Item;
}

void TProfileItemList::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(this);
}

void TProfileItemList::EndUpdate() {
  // A call without a matching BeginUpdate is ignored. Nested updates notify once, when the
  // outermost ends, whether or not anything changed.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) Changed();
}

int TProfileItemList::Add(TProfileItem* Item) {
  items_.push_back(Item);
  Changed();
  return Count() - 1;
}

void TProfileItemList::Insert(int Index, TProfileItem* Item) {
  // Index may equal Count(), which appends. OnChange is not raised here.
  if (Index < 0 || Index > Count()) IndexError(Index);
  items_.insert(items_.begin() + Index, Item);
}

TProfileItem* TProfileItemList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return items_[static_cast<std::size_t>(Index)];
}

void TProfileItemList::Delete(int Index) {
  TProfileItem* item = Items(Index);
  // The item leaves the list before it is freed, so the OnChange handler never meets a dangling
  // pointer in it.
  items_.erase(items_.begin() + Index);
  Release(item);
  Changed();
}

// Takes the item out without freeing it, so an owning list hands it over to the caller. An item
// not in the list gives null and no notification.
TProfileItem* TProfileItemList::Extract(TProfileItem* Item) {
  const int index = IndexOf(Item);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  Changed();
  return Item;
}

void TProfileItemList::Move(int From, int To) {
  if (From == To) return;
  TProfileItem* item = Items(From);
  // Called for its range check alone: a bad target throws before the list is touched.
  Items(To);
  items_.erase(items_.begin() + From);
  // To is the position in the finished list: in A, B, C, moving 0 to 2 leaves B, C after the erase
  // and then gives B, C, A. OnChange is not raised.
  items_.insert(items_.begin() + To, item);
}

void TProfileItemList::Clear() {
  std::vector<TProfileItem*> old;
  // The list is already empty while its old items are freed, so nothing can reach a deleted item
  // through it.
  old.swap(items_);
  for (TProfileItem* item : old) Release(item);
  Changed();
}

int TProfileItemList::IndexOf(const TProfileItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Compares ProfileID(), whereas ApplyLanguage compares the id field. With duplicates the first
// wins; -1 when none matches.
int TProfileItemList::IndexOfID(Integer ID) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)]->ProfileID() == ID) return i;
  return -1;
}

TProfileItem* TProfileItemList::FindByID(Integer ID) const {
  const int index = IndexOfID(ID);
  return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)];
}

void TProfileItemList::LoadFromFile(const UnicodeString& Path, bool HonourSkip) {
  // Holds back the notifications of Clear and of each Add, so a load raises OnChange once. The old
  // items go before the file is read: a missing or malformed file leaves the list empty.
  BeginUpdate();
  Clear();
  if (IXMLNodePtr root = LoadRoot(Path)) {
    ForEachChildNamed(root, u"FormatInfo", [&](const IXMLNodePtr& node) {
      if (HonourSkip && ReadProfileBool(node->GetAttribute(u"skip"), false)) return;
      auto* item = new TProfileItem();
      item->LoadFromXML(node);
      // Must be set before the language texts are applied, as ApplyLanguage keeps the name of a
      // custom item.
      item->Custom = Custom;
      Add(item);
    });
    if (IXMLNodePtr formats = CurrentLanguageElement(u"Formats")) ApplyLanguage(formats);
  }
  EndUpdate();
}

void TProfileItemList::ApplyLanguage(const IXMLNodePtr& Formats) {
  ForEachChildNamed(Formats, u"FormatInfo", [&](const IXMLNodePtr& node) {
    const Integer languageId = ReadInt(node->GetAttribute(u"ID"));
    if (languageId == 0) return;
    const UnicodeString name = ChildText(node, u"name");
    const UnicodeString description = ChildText(node, u"description");
    // No stop at the first match: all items with this id get the texts.
    for (TProfileItem* item : items_) {
      if (item->id != languageId) continue;
      // A custom profile keeps its own name, yet its description is still translated. Empty texts
      // replace nothing.
      if (!name.empty() && !item->Custom) item->name = name;
      if (!description.empty()) item->description = description;
      // Matters for an item that had neither text: a description given alone becomes its name.
      item->ApplyEmptyNameRule();
      item->ResetLayout();
    }
  });
}

// ---- Categories ------------------------------------------------------------------------------

void TProfileCategory::LoadFromXML(const IXMLNodePtr& Node) {
  id = ReadInt(Node->GetAttribute(u"id"));
  title = Node->GetAttribute(u"title");
  // A missing or unknown type makes the category a Normal one.
  const UnicodeString type = Node->GetAttribute(u"type");
  if (SameText(type, u"all"))
    Kind = TProfileCategoryKind::All;
  else if (SameText(type, u"custom"))
    Kind = TProfileCategoryKind::Custom;
  else if (SameText(type, u"recent"))
    Kind = TProfileCategoryKind::Recent;
  else
    Kind = TProfileCategoryKind::Normal;
  icon = Node->GetAttribute(u"icon");
  skip = ReadProfileBool(Node->GetAttribute(u"skip"), false);
}

void TProfileCategory::Fill() {
  // The result is kept, so later changes to the chooser's lists show only after Reload. Without a
  // chooser the category ends up empty and still counts as filled.
  if (Filled) return;
  Items.Clear();
  TProfileItemList* main = Chooser ? Chooser->MainProfiles() : nullptr;
  TProfileItemList* custom = Chooser ? Chooser->CustomProfiles() : nullptr;
  TProfileCategoryList* categories = Chooser ? Chooser->ProfileCategories() : nullptr;
  switch (Kind) {
    case TProfileCategoryKind::Normal:
      if (main)
        for (TProfileItem* item : *main)
          if (item->categoryid == id) Items.Add(item);
      break;
    // A profile is listed when it names no category or one that exists as Normal. One whose
    // category was skipped at load therefore stays out: with categoryid 5 it needs a Normal
    // category 5 in the list.
    case TProfileCategoryKind::All:
      if (main)
        for (TProfileItem* item : *main)
          if (item->categoryid == 0 || (categories && categories->HasNormalCategory(item->categoryid)))
            Items.Add(item);
      // Custom profiles join only when the chooser shows no categories, since there is then no
      // Custom category to find them under.
      if (custom && Chooser && !Chooser->ShowsCategories())
        for (TProfileItem* item : *custom) Items.Add(item);
      break;
    case TProfileCategoryKind::Custom:
      if (custom)
        for (TProfileItem* item : *custom) {
          // Writes to the shared item itself, so the custom list sees the new category id too.
          item->categoryid = id;
          Items.Add(item);
        }
      break;
    case TProfileCategoryKind::Recent:
      break;  // the chooser adds what the user chose
  }
  Filled = true;
}

void TProfileCategory::Reload() {
  // Without this Fill would return at once. A Recent category comes back empty, because Fill adds
  // nothing to that kind.
  Filled = false;
  ResetLayout();
  Fill();
}

TProfileCategoryList::~TProfileCategoryList() { Clear(); }

int TProfileCategoryList::Add(TProfileCategory* Category) {
  items_.push_back(Category);
  return Count() - 1;
}

// The list owns its categories: they are deleted here and by the destructor, so pointers got from
// Items or FindByID end with it.
void TProfileCategoryList::Clear() {
  std::vector<TProfileCategory*> old;
  old.swap(items_);
  for (TProfileCategory* category : old) delete category;
}

TProfileCategory* TProfileCategoryList::Items(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return items_[static_cast<std::size_t>(Index)];
}

int TProfileCategoryList::IndexOf(const TProfileCategory* Category) const {
  auto it = std::find(items_.begin(), items_.end(), Category);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TProfileCategoryList::IndexOfID(Integer ID) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)]->id == ID) return i;
  return -1;
}

TProfileCategory* TProfileCategoryList::FindByID(Integer ID) const {
  const int index = IndexOfID(ID);
  return index < 0 ? nullptr : items_[static_cast<std::size_t>(index)];
}

int TProfileCategoryList::IndexOfKind(TProfileCategoryKind Kind) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)]->Kind == Kind) return i;
  return -1;
}

// The kind is tested along with the id, so a Custom, Recent or All category with the same id does
// not count.
bool TProfileCategoryList::HasNormalCategory(Integer ID) const {
  return std::any_of(items_.begin(), items_.end(), [ID](const TProfileCategory* category) {
    return category->Kind == TProfileCategoryKind::Normal && category->id == ID;
  });
}

void TProfileCategoryList::LoadFromFile(const UnicodeString& Path, bool HonourSkip) {
  // Emptied before the file is read, so a file that cannot be loaded leaves no categories.
  Clear();
  IXMLNodePtr root = LoadRoot(Path);
  if (!root) return;
  ForEachChildNamed(root, u"category", [&](const IXMLNodePtr& node) {
    if (HonourSkip && ReadProfileBool(node->GetAttribute(u"skip"), false)) return;
    auto* category = new TProfileCategory(chooser_);
    category->LoadFromXML(node);
    Add(category);
  });
  if (IXMLNodePtr profiles = CurrentLanguageElement(u"Profiles")) ApplyLanguage(profiles);
}

void TProfileCategoryList::ApplyLanguage(const IXMLNodePtr& Profiles) {
  ForEachChildNamed(Profiles, u"category", [&](const IXMLNodePtr& node) {
    const Integer languageId = ReadInt(node->GetAttribute(u"ID"));
    if (languageId == 0) return;
    // Only the first category with this id is renamed, unlike the profile list, which updates each
    // match.
    TProfileCategory* category = FindByID(languageId);
    if (!category) return;
    const UnicodeString title = node->GetAttribute(u"title");
    if (!title.empty()) category->title = title;
    category->ResetLayout();
  });
}

// ---- Files -----------------------------------------------------------------------------------

UnicodeString MakeUniqueFileName(const UnicodeString& Path) { return MakeUniqueFileName(Path, nullptr); }

UnicodeString MakeUniqueFileName(const UnicodeString& Path,
                                 const std::function<bool(const UnicodeString& name)>& reusable) {
  auto exists = [&](const UnicodeString& name) {
    // A taken name still counts as free when the caller's reusable function accepts it; without
    // that function any existing file or folder blocks the name.
    return WideFileGetAttr(name) != -1 && !(reusable && reusable(name));
  };
  if (!exists(Path)) return Path;
  const UnicodeString ext = WideExtractFileExt(Path);
  const UnicodeString stem = Path.substr(0, Path.size() - ext.size());
  // The number goes before the extension and counts up from 1 until a name is free: "a.mpg", then
  // "a(1).mpg", "a(2).mpg". Nothing is created, so the name is not reserved.
  for (Int64 n = 1;; ++n) {
    UnicodeString candidate = stem + u"(" + IntToStr(n) + u")" + ext;
    if (!exists(candidate)) return candidate;
  }
}

// The path does not vary with the current language. It ends with a slash, so a file name can be
// appended directly.
UnicodeString ProfileFolder() { return ComMgrProgramFolder() + u"Resource/Profile/1033/0/"; }
