/*
 * Keeps the user's favourites and the recent projects in the per-user settings file. Changes go
 * through ModifyUserFile, which reloads, edits and saves in one step, and queries read a fresh
 * copy through ReadUserFile, so nothing is cached between calls. The favourite kinds share
 * AddFavorite, RemoveFavorite and HasFavorite and differ in their element names, attributes and
 * matching rule. Favourites lie as root, "Favorite", kind, entry; the history has its own
 * "HistoryProjects" branch with one list per mode.
 */
#include "resources/Favorites.h"

#include <exception>
#include <functional>

#include "resources/MotionLibrary.h"
#include "resources/ResEditUtils.h"
#include "resources/ResourceXml.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "platform/rtl/SysUtils.h"

namespace {

// One reload-modify-save of the per-user file. An exception of change (a
// malformed id) saves nothing and reaches the caller.
bool ModifyUserFile(const std::function<bool(const IXMLDocumentPtr&)>& change) {
  UnicodeString path;
  if (!GetUserSettingsFile(path)) return false;
  std::exception_ptr failure;
  const bool saved = ModifySettingsFile(path, xofIndent, [&](const IXMLDocumentPtr& document) {
    try {
      return change(document);
    } catch (...) {
      // The exception is parked here rather than thrown through ModifySettingsFile. That call sees
      // an ordinary false and returns normally, and only then is the exception thrown on to the
      // caller.
      failure = std::current_exception();
      return false;
    }
  });
  if (failure) std::rethrow_exception(failure);
  return saved;
}

// The per-user file as it is now; nil without one.
IXMLDocumentPtr ReadUserFile() {
  UnicodeString path;
  if (!GetUserSettingsFile(path)) return nullptr;
  // Held until the load is done, then released on return. The caller gets a document in memory and
  // will not see later changes to the file.
  TSettingsFileLock lock(path);
  TSettingsLoad load;
  return LoadSettingsDocument(path, load);
}

IXMLNodePtr Root(const IXMLDocumentPtr& document) { return document ? document->GetDocumentElement() : nullptr; }

IXMLNodePtr FindOrAdd(const IXMLNodePtr& parent, const UnicodeString& name) {
  // Reuses the first child of that name, so repeated adds share one container instead of creating
  // a new one each time.
  IXMLNodePtr node = FindElementChild(parent, name);
  return node ? node : parent->AddChild(name);
}

// The elements of a kind under "Favorite" (none when either is missing).
std::vector<IXMLNodePtr> KindEntries(const IXMLDocumentPtr& document, const UnicodeString& kind) {
  // The three steps are nested without checks because a missing document or level simply carries
  // through to an empty result.
  return ElementChildren(FindElementChild(FindElementChild(Root(document), u"Favorite"), kind));
}

bool AddFavorite(const UnicodeString& kind, const UnicodeString& element,
                 const std::vector<std::pair<UnicodeString, UnicodeString>>& attributes) {
  return ModifyUserFile([&](const IXMLDocumentPtr& document) {
    // Creates the missing levels on the way, so the first favourite of a kind also makes
    // "Favorite" and the kind's element. There is no duplicate check: callers ask the matching
    // IsFavorite function first, as the clip-art view does.
    IXMLNodePtr node = FindOrAdd(FindOrAdd(Root(document), u"Favorite"), kind)->AddChild(element);
    for (const auto& [name, value] : attributes) node->SetAttribute(name, value);
    return true;
  });
}

// Removes the first entry that matches; saves also when none did.
bool RemoveFavorite(const UnicodeString& kind, const std::function<bool(const IXMLNodePtr&)>& matches) {
  bool removed = false;
  ModifyUserFile([&](const IXMLDocumentPtr& document) {
    const std::vector<IXMLNodePtr> entries = KindEntries(document, kind);
    // With no entry of this kind there is nothing to edit, and false ends the change without
    // saving.
    if (entries.empty()) return false;
    for (const IXMLNodePtr& entry : entries)
      if (matches(entry)) {
        // Removing while looping is sound because entries is a separate vector of nodes, and the
        // loop ends right after. Of two equal entries the second stays.
        entry->GetParentNode()->RemoveChild(entry);
        removed = true;
        break;
      }
    return true;
  });
  return removed;
}

bool HasFavorite(const UnicodeString& kind, const std::function<bool(const IXMLNodePtr&)>& matches) {
  // Reads the file anew on each call, so asking for many items in a loop loads it as many times.
  for (const IXMLNodePtr& entry : KindEntries(ReadUserFile(), kind))
    if (matches(entry)) return true;
  return false;
}

bool SameName(const UnicodeString& a, const UnicodeString& b) { return SameTextTrimmed(a, b); }

}  // namespace

// ---- Motions ------------------------------------------------------------------------------------

bool AddFavoriteMotion(Integer MotionId) {
  return AddFavorite(u"Motions", u"Motion",
                     {{u"MotionID", IntToStr(MotionId)}, {u"MotionName", GetDefaultMotionName(MotionId, 64)}});
}
bool RemoveFavoriteMotion(Integer MotionId) {
  // Compares numbers, not text, so a stored "007" matches 7. Text that is no number makes StrToInt
  // throw, which ends the scan with nothing removed.
  return RemoveFavorite(u"Motions", [&](const IXMLNodePtr& e) { return StrToInt(e->GetAttribute(u"MotionID")) == MotionId; });
}
bool IsFavoriteMotion(Integer MotionId) {
  return HasFavorite(u"Motions", [&](const IXMLNodePtr& e) { return StrToInt(e->GetAttribute(u"MotionID")) == MotionId; });
}

// ---- Styles ---------------------------------------------------------------------------------------

bool AddFavoriteStyle(const UnicodeString& TypeName, const UnicodeString& StyleName, const UnicodeString& Path,
                      const UnicodeString& Caption, Byte PhotoType) {
  return AddFavorite(u"Styles", u"Style",
                     {{u"StyleTypeName", TypeName},
                      {u"StyleName", StyleName},
                      {u"StylePath", Path},
                      {u"StylePathlanguageDesc", Caption},
                      {u"StylePhotoType", IntToStr(PhotoType)}});
}
bool RemoveFavoriteStyle(const UnicodeString& /*TypeName*/, const UnicodeString& StyleName, Byte /*PhotoType*/) {
  return RemoveFavorite(u"Styles", [&](const IXMLNodePtr& e) { return SameName(e->GetAttribute(u"StyleName"), StyleName); });
}
bool IsFavoriteStyle(const UnicodeString& StyleName, Byte PhotoType) {
  return HasFavorite(u"Styles", [&](const IXMLNodePtr& e) {
    // The photo type is part of the match: a style saved with type 1 is not reported as a
    // favourite when asked for with type 2.
    return StrToInt(e->GetAttribute(u"StylePhotoType")) == PhotoType && SameName(e->GetAttribute(u"StyleName"), StyleName);
  });
}

// ---- Clip arts ------------------------------------------------------------------------------------

bool AddFavoriteClipArt(const UnicodeString& TypeName, const UnicodeString& Name, const UnicodeString& Path,
                        const UnicodeString& Caption) {
  return AddFavorite(u"ClipArts", u"ClipArt",
                     {{u"ClipArtTypeName", TypeName},
                      {u"ClipArtName", Name},
                      {u"ClipArtPath", Path},
                      {u"ClipArtPathLanguageDesc", Caption}});
}
bool RemoveFavoriteClipArt(const UnicodeString& /*TypeName*/, const UnicodeString& Name) {
  // The name alone decides; the category it was saved under plays no part. Name must be in the
  // form given to AddFavoriteClipArt, which for the clip-art view is the file name without its
  // folder.
  return RemoveFavorite(u"ClipArts", [&](const IXMLNodePtr& e) { return SameName(e->GetAttribute(u"ClipArtName"), Name); });
}
bool IsFavoriteClipArt(const UnicodeString& Name) {
  return HasFavorite(u"ClipArts", [&](const IXMLNodePtr& e) { return SameName(e->GetAttribute(u"ClipArtName"), Name); });
}

void FillFavoriteClipArtView(IResourceList& View) {
  UnicodeString path;
  // Without a settings path the view keeps its present items. With a path but no document or
  // entries, it goes on and ends up empty.
  if (!GetUserSettingsFile(path)) return;
  IXMLDocumentPtr document = ReadUserFile();
  TResourceListUpdate update(View);
  // The same view may have been showing grouped clip art before, so grouping is switched off
  // before the plain list goes in.
  View.SetGroupView(false);
  View.ClearItems();
  for (const IXMLNodePtr& e : KindEntries(document, u"ClipArts")) {
    TResourceListItem item;
    item.Caption = e->GetAttribute(u"ClipArtPathLanguageDesc");
    item.FileName = e->GetAttribute(u"ClipArtPath");
    View.AddItem(item);
  }
}

// ---- Transitions ----------------------------------------------------------------------------------

bool AddFavoriteTransition(TTransitionId Id) {
  // A null Id is stored as empty text. Removal and lookup convert it the same way, so the three
  // functions agree on what they compare.
  const UnicodeString id = Id ? UnicodeString(Id) : UnicodeString();
  return AddFavorite(u"Transitions", u"Transition", {{u"TransID", id}, {u"TransitionName", GetTransPluginNameById(Id)}});
}
bool RemoveFavoriteTransition(TTransitionId Id) {
  const UnicodeString id = Id ? UnicodeString(Id) : UnicodeString();
  return RemoveFavorite(u"Transitions", [&](const IXMLNodePtr& e) { return SameText(e->GetAttribute(u"TransID"), id); });
}
bool IsFavoriteTransition(TTransitionId Id) {
  const UnicodeString id = Id ? UnicodeString(Id) : UnicodeString();
  return HasFavorite(u"Transitions", [&](const IXMLNodePtr& e) { return SameText(e->GetAttribute(u"TransID"), id); });
}

// ---- Recent projects ------------------------------------------------------------------------------

namespace {
// Any Mode other than 1 falls into the "Standard" list, for writing and reading alike.
const char16_t* HistoryList(Integer Mode) { return Mode == 1 ? u"Advanced" : u"Standard"; }
}  // namespace

bool AddProjectToHistory(Integer Mode, const UnicodeString& Path) {
  return ModifyUserFile([&](const IXMLDocumentPtr& document) {
    IXMLNodePtr history = FindOrAdd(Root(document), u"HistoryProjects");
    IXMLNodePtr list = FindOrAdd(history, HistoryList(Mode));
    const UnicodeString wanted = LowerCase(Path);
    bool listed = false;
    // Both lists are searched whatever the Mode, so a project listed under "Standard" is not added
    // again under "Advanced". Case is ignored: "C:\Demo.prj" and "c:\demo.prj" are one project.
    for (const char16_t* name : {u"Advanced", u"Standard"})
      for (const IXMLNodePtr& e : ElementChildren(FindElementChild(history, name)))
        listed = listed || LowerCase(Trim(e->GetAttribute(u"ProjectPath"))) == wanted;
    // New paths go at the end, which is why the front entry is the oldest when trimming. Opening a
    // listed project again does not move it.
    if (!listed) list->AddChild(u"ProjectPaths")->SetAttribute(u"ProjectPath", Path);
    // Past ten in all, each list of more than five loses its oldest.
    const std::vector<IXMLNodePtr> advanced = ElementChildren(FindElementChild(history, u"Advanced"));
    // Counted after the add, so the new entry is included. With 7 standard and 4 advanced entries
    // the total is 11: "Standard" drops its first and keeps 6, while "Advanced" is left alone.
    const std::vector<IXMLNodePtr> standard = ElementChildren(FindElementChild(history, u"Standard"));
    if (advanced.size() + standard.size() > 10) {
      if (advanced.size() > 5) advanced.front()->GetParentNode()->RemoveChild(advanced.front());
      if (standard.size() > 5) standard.front()->GetParentNode()->RemoveChild(standard.front());
    }
    return true;
  });
}

std::vector<UnicodeString> GetProjectHistory(Integer Mode) {
  std::vector<UnicodeString> paths;
  IXMLNodePtr history = FindElementChild(Root(ReadUserFile()), u"HistoryProjects");
  // Paths come in file order, oldest first. A missing file, branch or list gives an empty result.
  for (const IXMLNodePtr& e : ElementChildren(FindElementChild(history, HistoryList(Mode))))
    paths.push_back(e->GetAttribute(u"ProjectPath"));
  return paths;
}

// ---- Reading back ---------------------------------------------------------------------------------

UnicodeString TFavoriteEntry::Get(const UnicodeString& Name) const {
  // Names are compared exactly, and the first match wins. An absent attribute and one with empty
  // text both come back as an empty string, so callers cannot tell them apart.
  for (const auto& [name, value] : Attributes)
    if (name == Name) return value;
  return UnicodeString();
}

std::vector<TFavoriteEntry> ReadFavorites(const UnicodeString& Kind) {
  std::vector<TFavoriteEntry> entries;
  for (const IXMLNodePtr& e : KindEntries(ReadUserFile(), Kind)) {
    TFavoriteEntry entry;
    IXMLNamedNodeMapPtr attributes = e->GetAttributes();
    // The map is tested in the loop condition, so an element without one still yields an entry,
    // just with no attributes. The result therefore has as many entries as the file has elements
    // of this kind.
    for (Integer i = 0; attributes && i < attributes->GetLength(); ++i) {
      IXMLNodePtr a = attributes->GetItem(i);
      entry.Attributes.emplace_back(a->GetNodeName(), a->GetNodeValue());
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}
