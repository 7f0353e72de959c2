/*
 * Finds styles in the encrypted catalogue and among the favourites, lists them grouped by photo
 * count, and picks random ones to load as Flash sprites. The catalogue is decrypted and parsed
 * anew on each request, then filtered by category and photo count. Random picks go from a list of
 * candidate paths through ResourceRandom to LoadStyle, while the two fill functions write groups
 * and items into an IResourceList.
 */
#include "resources/StyleRes.h"

#include <algorithm>
#include <map>
#include <vector>

#include "resources/Favorites.h"
#include "resources/ResCipher.h"
#include "resources/ResEditUtils.h"
#include "resources/ResourceXml.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

namespace {

// The order is tied to the category codes: code 2 is the first entry and code 10 the last, so an
// entry can't be moved or inserted without changing the codes.
constexpr const char16_t* kCategoryNames[] = {u"Generals", u"Themes",     u"Movies",  u"Loves",   u"Colourful",
                                              u"Collage",  u"Photo Wall", u"Special", u"Subtitle"};

// Category names are compared with underscores for blanks, so "Photo Wall" is looked for as
// "Photo_Wall".
UnicodeString Blanks(const UnicodeString& s) { return StringReplace(s, u" ", u"_", rfReplaceAll); }

UnicodeString StyleFolder() { return ComMgrProgramFolder(); }

// The styles of the catalogue, in catalogue order.
struct TStyleEntry {
  UnicodeString Category;
  UnicodeString Folder;  // program folder + RelativePath
  UnicodeString Name;
  UnicodeString PhotoCount;  // ImgCnt as written
  UnicodeString File(const UnicodeString& ext) const { return JoinResourcePath(Folder, Name + ext); }
};

std::vector<TStyleEntry> ReadStyleCatalog() {
  const UnicodeString path = StyleFolder() + u"Resource/StyleRes/Style.dat";
  const UnicodeString text = DecryptFile(path);
  // The decrypted text is narrowed character by character back to bytes; decoding them is left to
  // the XML parser.
  IXMLDocumentPtr document = LoadResourceDocumentFromBytes(AnsiString(text.begin(), text.end()), path);
  std::vector<TStyleEntry> styles;
  // Three levels deep: category, folder, style. The folder supplies the path and the category its
  // name; a missing Categories element gives an empty list.
  for (const IXMLNodePtr& category : ElementChildren(FindElementChild(document->GetDocumentElement(), u"Categories")))
    for (const IXMLNodePtr& folder : ElementChildren(category))
      for (const IXMLNodePtr& style : ElementChildren(folder))
        styles.push_back({category->GetAttribute(u"Name"),
                          JoinResourcePath(StyleFolder(), folder->GetAttribute(u"RelativePath")),
                          style->GetAttribute(u"Name"), Trim(style->GetAttribute(u"ImgCnt"))});
  return styles;
}

bool LoadStyle(const UnicodeString& swf, TComPtr<IFlashSprite>& Style) {
  // Cleared first and set only after a successful load, so on failure the caller holds neither the
  // old sprite nor a half-loaded one.
  Style.Reset();
  if (!WideFileExists(swf)) return false;
  TComPtr<IFlashSprite> made;
  if (!CreateFlashSprite(made) || !made || FAILED(made->Load(swf))) return false;
  Style = made;
  return true;
}

}  // namespace

bool StyleCategoryTakesPart(Integer Code, const UnicodeString& CategoryName) {
  // Codes outside 2 to 10 filter nothing and accept every category. Code 8 picks index 6, "Photo
  // Wall".
  if (Code < 2 || Code > 10) return true;
  return SameTextTrimmed(CategoryName, Blanks(kCategoryNames[Code - 2]));
}

UnicodeString RandomStylePath(Integer Code, Integer PhotoCount) {
  std::vector<UnicodeString> candidates;
  for (const TStyleEntry& style : ReadStyleCatalog()) {
    // A style whose ImgCnt is not a number is skipped here rather than raising an error.
    Integer count;
    if (!StyleCategoryTakesPart(Code, style.Category) || !TryStrToInt(style.PhotoCount, count) || count != PhotoCount)
      continue;
    const UnicodeString swf = style.File(u".swf");
    if (WideFileExists(swf)) candidates.push_back(swf);
  }
  // Returns before ResourceRandom would be asked to choose among zero entries.
  if (candidates.empty()) return UnicodeString();
  return candidates[static_cast<size_t>(ResourceRandom(static_cast<Integer>(candidates.size())))];
}

bool CreateLibraryRandomStyle(Integer Code, Integer PhotoCount, TComPtr<IFlashSprite>& Style) {
  return LoadStyle(RandomStylePath(Code, PhotoCount), Style);
}

UnicodeString StylePhotoGroupHeading(Integer PhotoCount) {
  return IntToStr(PhotoCount) + u" " + GetLangString(PhotoCount == 1 ? u"INF_StylePhotoDesc" : u"INF_StylePhotosDesc");
}

void FillStyleView(IResourceList& View, const UnicodeString& CategoryName, bool AllCategories, bool /*Unused*/) {
  // The hourglass for the whole fill, the previous cursor back on every path.
  struct TCursorScope {
    // The initialiser runs before the constructor's body, so this holds the cursor from before the
    // hourglass.
    TCursor saved = Screen ? Screen->Cursor() : crDefault;
    TCursorScope() {
      if (Screen) Screen->SetCursor(crHourGlass);
    }
    ~TCursorScope() {
      if (Screen) Screen->SetCursor(saved);
    }
  } cursor;
  std::vector<TStyleEntry> styles = ReadStyleCatalog();
  // The groups point into styles, which must not be changed or go out of scope while they are in
  // use.
  std::vector<std::pair<UnicodeString, std::vector<const TStyleEntry*>>> groups;
  for (const TStyleEntry& style : styles) {
    if (!AllCategories && !SameTextTrimmed(style.Category, Blanks(Trim(CategoryName)))) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == style.PhotoCount; });
    if (group == groups.end()) group = groups.insert(groups.end(), {style.PhotoCount, {}});
    group->second.push_back(&style);
  }
  // The catalogue is read before this, so if it fails to parse, the exception leaves the view's
  // present content in place.
  TResourceListUpdate update(View);
  View.ClearItems();
  View.ClearGroups();
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
  std::vector<IXMLNodePtr> captions;
  const UnicodeString langStyle = StyleFolder() + u"Resource/StyleRes/langStyle.xml";
  if (!groups.empty() && WideFileExists(langStyle))
    captions = ElementChildren(FindElementChild(LoadResourceDocument(langStyle)->GetDocumentElement(), u"LangStyle"));
  for (const auto& [key, members] : groups) {
    // A photo count that is not a number puts its styles in group 0.
    const Integer n = StrToIntDef(key, 0);
    View.AddGroup(n, StylePhotoGroupHeading(n));
    for (const TStyleEntry* style : members) {
      // The catalogue name stands in when langStyle.xml is absent or has no entry with exactly
      // this name.
      UnicodeString caption = style->Name;
      for (const IXMLNodePtr& entry : captions)
        if (entry->GetAttribute(u"Name") == style->Name) {
          caption = entry->GetAttribute(u"Caption");
          break;
        }
      ProcessPendingResourceMessages();
      // Listing depends on the style's .xml file, whereas RandomStylePath asks for its .swf.
      if (!WideFileExists(style->File(u".xml"))) continue;
      TResourceListItem item;
      item.Caption = caption;
      item.FileName = style->File(u".jpg");
      item.GroupId = n;
      View.AddItem(item);
    }
  }
}

// ---- Favourite styles ----------------------------------------------------------------------------

namespace {
std::vector<UnicodeString> FavoriteStylePaths(Integer PhotoCount, bool processMessages) {
  std::vector<UnicodeString> paths;
  for (const TFavoriteEntry& style : ReadFavorites(u"Styles")) {
    if (processMessages) ProcessPendingResourceMessages();
    // StrToInt raises an exception on a stored type that is not a number, and that ends the whole
    // search.
    if (StrToInt(style.Get(u"StylePhotoType")) == PhotoCount) paths.push_back(style.Get(u"StylePath"));
  }
  return paths;
}
}  // namespace

UnicodeString RandomFavoriteStylePath(Integer PhotoCount) {
  const std::vector<UnicodeString> paths = FavoriteStylePaths(PhotoCount, false);
  if (paths.empty()) return UnicodeString();
  // The stored path's extension is swapped, so "a.jpg" gives "a.swf"; whether that file exists is
  // not checked here.
  return WideChangeFileExt(paths[static_cast<size_t>(ResourceRandom(static_cast<Integer>(paths.size())))], u".swf");
}

bool CreateRandomFavoriteStyle(Integer PhotoCount, TComPtr<IFlashSprite>& Style) {
  // Needed for the early return below, which never reaches the reset in LoadStyle.
  Style.Reset();
  const std::vector<UnicodeString> paths = FavoriteStylePaths(PhotoCount, true);
  if (paths.empty()) return false;
  const UnicodeString swf =
      WideChangeFileExt(paths[static_cast<size_t>(ResourceRandom(static_cast<Integer>(paths.size())))], u".swf");
  return LoadStyle(swf, Style);
}

namespace {
void AddPhotoType(TStrings& List, const UnicodeString& type) {
  if (List.IndexOf(type) < 0) List.Add(type);
}
void SortList(TStrings& List) {
  // Sort belongs to TStringList; another kind of TStrings keeps the order in which the types were
  // first met.
  if (auto* sorted = dynamic_cast<TStringList*>(&List)) sorted->Sort();
}
}  // namespace

void FavoriteStylePhotoTypes(TStrings& List) {
  List.Clear();
  for (const TFavoriteEntry& style : ReadFavorites(u"Styles")) AddPhotoType(List, style.Get(u"StylePhotoType"));
  SortList(List);
}

void FillFavoriteStyleView(IResourceList& View, TStrings& List) {
  const std::vector<TFavoriteEntry> styles = ReadFavorites(u"Styles");
  TResourceListUpdate update(View);
  View.ClearItems();
  View.ClearGroups();
  List.Clear();
  for (const TFavoriteEntry& style : styles) {
    const Integer n = StrToInt(style.Get(u"StylePhotoType"));
    // Groups are made as their first favourite turns up, so they are added in the favourites'
    // order.
    if (!View.HasGroup(n)) View.AddGroup(n, StylePhotoGroupHeading(n));
    TResourceListItem item;
    item.Caption = style.Get(u"StylePathlanguageDesc");
    item.FileName = style.Get(u"StylePath");
    item.GroupId = n;
    View.AddItem(item);
    // Collects the distinct photo types in the same pass, leaving List as FavoriteStylePhotoTypes
    // would fill it.
    AddPhotoType(List, style.Get(u"StylePhotoType"));
  }
  SortList(List);
}
