#pragma once
// Where the resource panel's left column goes: seven type buttons, the
// category tree under the current type's button and the filler image under
// the last button, computed from the controls' heights alone so the panel
// and its tests share one arithmetic. B(x) below is x's top plus its height.
//
// Pure functions; no window is touched.
#include <array>
#include <optional>

#include "platform/rtl/System.h"

// The panel's resource types, as the page stores them.
enum class TResourceType : Byte {
  Transition = 0,
  Motion = 1,
  ClipArt = 2,
  Effect = 3,
  PreAudio = 4,
  IntroCredit = 5,
  Style = 6,
  None = 8,  // no type yet
};
inline constexpr int kResourceTypeCount = 7;
// The type of a stored number; None for anything but 0 to 6.
TResourceType ResourceTypeOf(Integer Number);

// The left column's geometry: per type button (indexed by type) its top,
// height and visibility, the tree's, and the filler's.
struct TResPanelGeometry {
  std::array<Integer, kResourceTypeCount> ButtonTop{};
  std::array<Integer, kResourceTypeCount> ButtonHeight{};
  std::array<bool, kResourceTypeCount> ButtonVisible{};
  Integer TreeTop = 0, TreeHeight = 0;
  Integer SplitTop = 0, SplitHeight = 0;
  Integer SavedTreeHeight = 0;  // the tree's height kept between layouts
  Integer TreeContentHeight = 0;  // what the tree needs to show every row at once (0: not known)

  Integer Bottom(TResourceType Button) const;
  Integer& Top(TResourceType Button) { return ButtonTop[static_cast<int>(Button)]; }
  bool operator==(const TResPanelGeometry&) const = default;
};

// The mode's buttons (standard 0: Style, no Transition or Motion; advanced 1:
// Transition and Motion, no Style) stacked from the top, the filler under
// them down to 3 pixels above the bottom. False for any other mode.
bool ApplyResourcePanelMode(TResPanelGeometry& G, Integer Mode, Integer PanelHeight);

// Lays the column out for Type: the tree (at SavedTreeHeight) opens under
// the type's button, overlapping it by one pixel; types without a tree get
// a tree of height 0. False when the mode stops it (nothing placed then).
bool LayoutResourceButtons(TResPanelGeometry& G, Integer Mode, TResourceType Type, Integer PanelHeight);

// Fits the tree to the panel and lays the column out: a tree that does not
// fit takes the room the buttons leave; one that fits and is lower than the
// limit (200 standard, 120 advanced) grows to it, for the types with a tree.
// Returns the type laid out (whose tree the panel shows: in the standard
// mode a transition type left over lays out the styles), or nothing when
// the column stays as it is.
std::optional<TResourceType> FitResourcePanel(TResPanelGeometry& G, Integer Mode, TResourceType Current,
                                              Integer PanelHeight);

// Whether the type shows a category tree (transitions, motions, clip art, styles).
bool ResourceTypeHasTree(TResourceType Type);
