#pragma once
// The user's favourite motions, styles, clip arts and transitions, and the
// lists of recent projects, kept in the per-user settings file
// (GetUserSettingsFile) as elements of their own beside the settings
// store's sections:
//   Favorite/Motions/Motion       MotionID, MotionName
//   Favorite/Styles/Style         StyleTypeName, StyleName, StylePath,
//                                 StylePathlanguageDesc, StylePhotoType
//   Favorite/ClipArts/ClipArt     ClipArtTypeName, ClipArtName, ClipArtPath,
//                                 ClipArtPathLanguageDesc
//   Favorite/Transitions/Transition  TransID (the transition's identifier
//                                 text), TransitionName
//   HistoryProjects/Standard|Advanced/ProjectPaths  ProjectPath, oldest first
//
// Every change is one reload-modify-save of the file under its lock
// (ModifySettingsFile), so favourites, history and the settings store never
// overwrite one another; nothing is cached. Without a settings file adds do
// nothing and removes and tests answer false. An id attribute that is no
// decimal integer raises EConvertError. Main thread only.
#include <vector>

#include "resources/ResourceList.h"
#include "core/TransPlugins_TLB.h"
#include "platform/rtl/System.h"

bool AddFavoriteMotion(Integer MotionId);
bool RemoveFavoriteMotion(Integer MotionId);
bool IsFavoriteMotion(Integer MotionId);

bool AddFavoriteStyle(const UnicodeString& TypeName, const UnicodeString& StyleName, const UnicodeString& Path,
                      const UnicodeString& Caption, Byte PhotoType);
// The first style of that name (trimmed, A-Z case ignored), whatever its type and photo count.
bool RemoveFavoriteStyle(const UnicodeString& TypeName, const UnicodeString& StyleName, Byte PhotoType);
bool IsFavoriteStyle(const UnicodeString& StyleName, Byte PhotoType);

bool AddFavoriteClipArt(const UnicodeString& TypeName, const UnicodeString& Name, const UnicodeString& Path,
                        const UnicodeString& Caption);
bool RemoveFavoriteClipArt(const UnicodeString& TypeName, const UnicodeString& Name);
bool IsFavoriteClipArt(const UnicodeString& Name);

// Identifiers compare without regard to A-Z case.
bool AddFavoriteTransition(TTransitionId Id);
bool RemoveFavoriteTransition(TTransitionId Id);
bool IsFavoriteTransition(TTransitionId Id);

// The favourite clip arts in document order (group view off).
void FillFavoriteClipArtView(IResourceList& View);

// Lists Path under the mode's list (0 standard, 1 advanced) unless either
// list has it (trimmed, A-Z case ignored); then, past 10 entries in all,
// each list of more than 5 loses its oldest. False when nothing could be saved.
bool AddProjectToHistory(Integer Mode, const UnicodeString& Path);
// The recent projects of a mode, oldest first (for the recent-projects menu).
std::vector<UnicodeString> GetProjectHistory(Integer Mode);

// One favourite read back (the attributes of its element, by name).
struct TFavoriteEntry {
  std::vector<std::pair<UnicodeString, UnicodeString>> Attributes;
  UnicodeString Get(const UnicodeString& Name) const;
};
// The entries of a kind ("Motions", "Styles", "ClipArts", "Transitions") in document order.
std::vector<TFavoriteEntry> ReadFavorites(const UnicodeString& Kind);
