/*
 * Builds the items of the transition and motion lists and hands them to an IResourceList. Names
 * and ids come from the plug-in manager, the motion library or the user's favourites; each name is
 * turned into a language-file key for the caption and a path for the picture. Both favourite lists
 * run through the FillFavorites template and differ in the item their lambda makes. A transition
 * item stores a pointer to its identifier text, so the text must outlive the item; motion items
 * store plain numbers.
 */
#include "resources/TransMotionLists.h"

#include <algorithm>
#include <memory>
#include <set>

#include "resources/Favorites.h"
#include "resources/MotionLibrary.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "platform/rtl/SysUtils.h"

UnicodeString NormalizeResourceName(const UnicodeString& Name) {
  // Trim goes first so that outer spaces vanish instead of turning into underscores: " Fade & Zoom
  // " becomes "Fade_And_Zoom".
  return StringReplace(StringReplace(Trim(Name), u"&", u"And", rfReplaceAll), u" ", u"_", rfReplaceAll);
}

UnicodeString GetTransitionKindCaption(const UnicodeString& GroupName) {
  static constexpr const char16_t* kinds[][2] = {{u"fade", u"INF_Fade"},           {u"Alpha", u"INF_AlphaTrans"},
                                                 {u"D3D", u"INF_D3DTrans"},        {u"NewTransition", u"INF_NewTransition"},
                                                 {u"Slide", u"INF_SlideTrans"},    {u"Smooth", u"INF_Smooth"}};
  for (const auto& kind : kinds)
    if (SameText(GroupName, kind[0])) return GetLangString(kind[1]);
  return GroupName;
}

void GetTransitionKindList(TStrings& List) {
  List.Clear();
  for (Integer i = 0; i < GetTransPluginGroupCount(); ++i) List.Add(GetTransitionKindCaption(GetTransPluginGroupName(i)));
  // Only a TStringList is sorted; another kind of TStrings keeps the order of the plug-in groups.
  if (auto* sorted = dynamic_cast<TStringList*>(&List)) sorted->Sort();
}

UnicodeString TransitionPicturePath(const UnicodeString& Name) {
  return ComMgrProgramFolder() + u"Resource/EffectImage/Transition/" + Name + u".jpg";
}
UnicodeString MotionPicturePath(const UnicodeString& Name) {
  return ComMgrProgramFolder() + u"Resource/EffectImage/Effect/" + Name + u".png";
}

namespace {
// The pointer itself becomes the number, not the text behind it. TransitionIdOf casts it back and
// reads 0 as no transition.
Int64 IdData(TTransitionId id) { return static_cast<Int64>(reinterpret_cast<std::intptr_t>(id)); }
}  // namespace

void FillTransitionView(IResourceList& View, Integer Mode, const UnicodeString& KindCaption) {
  if (Mode == 0) {
    FillFavoriteTransitionView(View);
    return;
  }
  struct TKind {
    UnicodeString Caption;
    std::vector<std::pair<UnicodeString, TTransitionId>> Items;  // name, id
  };
  std::vector<TKind> kinds;
  for (Integer i = 0; i < GetTransPluginCount(); ++i) {
    const TTransitionId id = GetTransPluginIdByIndex(i);
    const UnicodeString caption = GetTransitionKindCaption(GetTransPluginGroupName(FindTransPluginGroup(id)));
    if (Mode != 1 && caption != KindCaption) continue;
    // Kinds are told apart by caption, not by plug-in group, so two groups with the same caption
    // share one heading.
    auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const TKind& k) { return k.Caption == caption; });
    if (kind == kinds.end()) kind = kinds.insert(kinds.end(), TKind{caption, {}});
    kind->Items.emplace_back(GetTransPluginNameByIndex(i), id);
  }
  // The kinds are collected before this point, so the view is changed in one go. The favourites
  // branch has returned already and opens its own update.
  TResourceListUpdate update(View);
  View.ClearItems();
  View.ClearGroups();
  // Group ids are the positions after this sort, so it must come before AddGroup. Being stable, it
  // keeps kinds whose captions compare equal in plug-in order.
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const TKind& a, const TKind& b) { return CompareText(a.Caption, b.Caption) < 0; });
  View.SetGroupView(Mode == 1);
  for (size_t g = 0; g < kinds.size(); ++g) {
    View.AddGroup(static_cast<Integer>(g), kinds[g].Caption);
    for (const auto& [name, id] : kinds[g].Items) {
      TResourceListItem item;
      // The key uses the normalised name but the picture uses the raw one: "Fade & Zoom" looks up
      // INF_Tran_Fade_And_Zoom and shows "Fade & Zoom.jpg".
      item.Caption = GetLangString(u"INF_Tran_" + NormalizeResourceName(name));
      item.FileName = TransitionPicturePath(name);
      item.Data = IdData(id);
      item.GroupId = static_cast<Integer>(g);
      View.AddItem(item);
    }
  }
}

TTransitionId FavoriteTransitionId(const UnicodeString& Id) {
  static std::set<UnicodeString> ids;
  // Inserting into a std::set does not move its elements, so pointers given out earlier stay
  // valid. A repeated identifier finds the element already there and yields the same pointer.
  return ids.insert(Id).first->c_str();
}

namespace {
// The favourites of a kind in document order, each made into an item by
// makeItem (name: the favourite's name attribute); the group view is
// switched off first when GroupViewOff is set.
template <class F>
void FillFavorites(IResourceList& View, const UnicodeString& Kind, const UnicodeString& NameAttribute,
                   bool GroupViewOff, F makeItem) {
  TResourceListUpdate update(View);
  UnicodeString path;
  // Without a settings file this returns before ClearItems, so the view keeps the items it had.
  if (!GetUserSettingsFile(path)) return;
  if (GroupViewOff) View.SetGroupView(false);
  View.ClearItems();
  for (const TFavoriteEntry& entry : ReadFavorites(Kind)) {
    View.AddItem(makeItem(entry, entry.Get(NameAttribute)));
    ProcessPendingResourceMessages();
  }
}
}  // namespace

void FillFavoriteTransitionView(IResourceList& View) {
  FillFavorites(View, u"Transitions", u"TransitionName", true, [](const TFavoriteEntry& entry, const UnicodeString& name) {
    TResourceListItem item;
    item.Caption = GetLangString(u"INF_Tran_" + NormalizeResourceName(name));
    item.FileName = TransitionPicturePath(name);
    // The entry lasts only as long as the loop in FillFavorites, so the item needs a pointer to
    // the kept copy, not to the entry's own text.
    item.Data = IdData(FavoriteTransitionId(entry.Get(u"TransID")));
    return item;
  });
}

void FillMotionView(IResourceList& View, Integer Mode) {
  TResourceListUpdate update(View);
  View.ClearItems();
  if (Mode == 0) {
    // The favourites open a second update while this one is still alive, so updates of the same
    // view have to nest.
    FillFavoriteMotionView(View);
  } else if (Mode == 1) {
    for (Integer i = 0; i < GetDefaultMotionCount(); ++i) {
      const UnicodeString name = GetDefaultMotionName(i, 64);
      TResourceListItem item;
      // Inner spaces stay in this key, unlike the favourites' key: "Zoom In" gives "INF_Zoom In"
      // here and "INF_Zoom_In" there.
      item.Caption = GetLangString(u"INF_" + Trim(name));
      item.FileName = MotionPicturePath(name);
      // The first preset has data 0, so for motions 0 is a real value and not the mark for none
      // that it is for transitions.
      item.Data = i;
      View.AddItem(item);
      ProcessPendingResourceMessages();
    }
  }
}

void FillFavoriteMotionView(IResourceList& View) {
  FillFavorites(View, u"Motions", u"MotionName", false, [](const TFavoriteEntry& entry, const UnicodeString& name) {
    TResourceListItem item;
    item.Caption = GetLangString(u"INF_" + NormalizeResourceName(name));
    item.FileName = MotionPicturePath(name);
    item.Data = StrToInt(entry.Get(u"MotionID"));
    return item;
  });
}

TMotionObj::TMotionObj() {
  // The names are read once, here; Count and Name answer from this copy without asking the library
  // again.
  for (Integer i = 0; i < GetDefaultMotionCount(); ++i) names_.push_back(GetDefaultMotionName(i, 255));
}
