#pragma once
// The lists of transitions (from the transition plug-in manager, grouped by
// kind) and of pan-and-zoom motions (the presets of the motion library), and
// the user's favourites of both. Items carry the resource's id as data: a
// transition's identifier (TTransitionId, valid while the manager lives; a
// favourite's points into the list's own copy, see FavoriteTransitionIds), a
// preset's index, a favourite motion's MotionID.
//
// Captions come from the language file: "INF_Tran_" + the normalised name
// for a transition, "INF_" + the trimmed name for a preset, "INF_" + the
// normalised name for a favourite motion. Pictures: Resource/EffectImage/
// Transition/<name>.jpg and Resource/EffectImage/Effect/<name>.png below the
// program folder (an item is listed also when its picture is missing).
//
// Main thread only.
#include <vector>

#include "resources/ResourceList.h"
#include "core/TransPlugins_TLB.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

// Trimmed, every "&" written "And", every " " written "_".
UnicodeString NormalizeResourceName(const UnicodeString& Name);

// The caption of a transition kind (a plug-in group's name, A-Z case
// ignored): fade, Alpha, D3D, NewTransition, Slide, Smooth have theirs in
// the language file; any other name is its own caption.
UnicodeString GetTransitionKindCaption(const UnicodeString& GroupName);
// Clears List, appends the caption of every plug-in group and sorts it.
void GetTransitionKindList(TStrings& List);

UnicodeString TransitionPicturePath(const UnicodeString& Name);
UnicodeString MotionPicturePath(const UnicodeString& Name);

// Mode 0: the favourites; 1: every transition under kind headings (kinds
// sorted by caption, group ids 0, 1, ... in that order); any other mode:
// the transitions of the kind whose caption is KindCaption.
void FillTransitionView(IResourceList& View, Integer Mode, const UnicodeString& KindCaption);
// Mode 0: the favourites; 1: the presets; others: empty.
void FillMotionView(IResourceList& View, Integer Mode);
void FillFavoriteTransitionView(IResourceList& View);
void FillFavoriteMotionView(IResourceList& View);

// The identifiers the favourite transition items point to: kept here (one
// copy per distinct identifier, for the life of the program) because the
// favourites may name transitions the manager no longer has.
TTransitionId FavoriteTransitionId(const UnicodeString& Id);

// The motion library's presets: their number and names (read through a
// buffer of 255 characters). The motion view keeps one for its life.
class TMotionObj {
public:
  TMotionObj();
  Integer Count() const { return static_cast<Integer>(names_.size()); }
  const UnicodeString& Name(Integer Index) const { return names_.at(static_cast<size_t>(Index)); }

private:
  std::vector<UnicodeString> names_;
};
