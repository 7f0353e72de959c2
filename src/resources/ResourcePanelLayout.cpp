/*
 * Computes the left column by rewriting a TResPanelGeometry in place from its button heights and
 * the saved tree height. ApplyResourcePanelMode sets which buttons show and stacks them;
 * LayoutResourceButtons then opens the tree under one button and restacks those below it, relying
 * on the tops already placed above. FitResourcePanel picks a tree height, saves it and hands the
 * placing to LayoutResourceButtons.
 */
#include "resources/ResourcePanelLayout.h"

#include <algorithm>
#include <initializer_list>

namespace {

using T = TResourceType;

constexpr Integer kBottomGap = 3;

Integer HeightOf(const TResPanelGeometry& g, T button) { return g.ButtonHeight[static_cast<int>(button)]; }

// Stacks the buttons in order, each at the bottom of the one before, then
// the filler under the last, down to the gap above the panel's bottom.
void Stack(TResPanelGeometry& g, Integer top, std::initializer_list<T> buttons, Integer panelHeight) {
  // Three buttons of height 30 from top 1 land at 1, 31 and 61; in a panel of 200 the filler
  // starts at 91 and is 200 - 91 - 3 = 106 high. Buttons left out of the list keep their old tops.
  for (T button : buttons) {
    g.Top(button) = top;
    top = g.Bottom(button);
  }
  g.SplitTop = top;
  g.SplitHeight = panelHeight - g.SplitTop - kBottomGap;
}

}  // namespace

TResourceType ResourceTypeOf(Integer Number) {
  return Number >= 0 && Number < kResourceTypeCount ? static_cast<T>(Number) : T::None;
}

// Button must be one of the seven real types: None is 8 and lies past the end of the arrays.
Integer TResPanelGeometry::Bottom(TResourceType Button) const {
  const int i = static_cast<int>(Button);
  return ButtonTop[i] + ButtonHeight[i];
}

bool ResourceTypeHasTree(TResourceType Type) {
  return Type == T::Transition || Type == T::Motion || Type == T::ClipArt || Type == T::Style;
}

bool ApplyResourcePanelMode(TResPanelGeometry& G, Integer Mode, Integer PanelHeight) {
  auto visible = [&G](T button, bool on) { G.ButtonVisible[static_cast<int>(button)] = on; };
  // Checked before the first write, so a refused mode leaves G as it was.
  if (Mode != 0 && Mode != 1) return false;
  for (T shared : {T::ClipArt, T::Effect, T::PreAudio, T::IntroCredit}) visible(shared, true);
  if (Mode == 1) {
    visible(T::Style, false);
    visible(T::Transition, true);
    visible(T::Motion, true);
    Stack(G, 1, {T::Transition, T::Motion, T::ClipArt, T::Effect, T::PreAudio, T::IntroCredit}, PanelHeight);
  } else {
    visible(T::Transition, false);
    visible(T::Motion, false);
    visible(T::Style, true);
    Stack(G, 1, {T::Style, T::ClipArt, T::Effect, T::PreAudio, T::IntroCredit}, PanelHeight);
  }
  return true;
}

bool LayoutResourceButtons(TResPanelGeometry& G, Integer Mode, TResourceType Type, Integer PanelHeight) {
  // Evaluated only when called, so each case must set TreeHeight and TreeTop before it stacks.
  const auto treeBottom = [&G] { return G.TreeTop + G.TreeHeight; };
  switch (Type) {
    case T::Transition:
      G.TreeHeight = G.SavedTreeHeight;
      // The Transition button stays where it is. With its bottom at 31 and a saved height of 120,
      // the tree spans 30 to 150 and Motion starts at 150.
      G.TreeTop = G.Bottom(T::Transition) - 1;
      Stack(G, treeBottom(), {T::Motion, T::ClipArt, T::Effect, T::PreAudio, T::IntroCredit}, PanelHeight);
      return true;
    case T::Motion:
      G.TreeHeight = G.SavedTreeHeight;
      G.Top(T::Motion) = G.Bottom(T::Transition);
      G.TreeTop = G.Bottom(T::Motion) - 1;
      Stack(G, treeBottom(), {T::ClipArt, T::Effect, T::PreAudio, T::IntroCredit}, PanelHeight);
      return true;
    case T::ClipArt: {
      G.TreeHeight = G.SavedTreeHeight;
      T above;
      if (Mode == 1) {
        // Motion may still sit below a tree that was open under Transition, so it is pulled back
        // up before clip art is placed under it.
        G.Top(T::Motion) = G.Bottom(T::Transition);
        above = T::Motion;
      } else if (Mode == 0) {
        above = T::Style;
      } else {
        return false;
      }
      G.Top(T::ClipArt) = G.Bottom(above);
      G.TreeTop = G.Bottom(T::ClipArt) - 1;
      Stack(G, treeBottom(), {T::Effect, T::PreAudio, T::IntroCredit}, PanelHeight);
      return true;
    }
    case T::Style:
      G.TreeHeight = G.SavedTreeHeight;
      G.TreeTop = G.Bottom(T::Style) - 1;
      Stack(G, treeBottom(), {T::ClipArt, T::Effect, T::PreAudio, T::IntroCredit}, PanelHeight);
      return true;
    default:
      // SavedTreeHeight is left alone, so the next type with a tree gets its former height back.
      G.TreeHeight = 0;
      if (Mode == 1) {
        Stack(G, 1, {T::Transition, T::Motion, T::ClipArt, T::Effect, T::PreAudio, T::IntroCredit}, PanelHeight);
      } else if (Mode == 0) {
        G.ButtonVisible[static_cast<int>(T::Style)] = true;
        Stack(G, 1, {T::Style, T::ClipArt, T::Effect, T::PreAudio, T::IntroCredit}, PanelHeight);
      } else {
        return false;
      }
      return true;
  }
}

std::optional<TResourceType> FitResourcePanel(TResPanelGeometry& G, Integer Mode, TResourceType Current,
                                              Integer PanelHeight) {
  if (Mode != 0 && Mode != 1) return std::nullopt;
  Integer buttons = HeightOf(G, T::PreAudio) + HeightOf(G, T::IntroCredit) + HeightOf(G, T::ClipArt) +
                    HeightOf(G, T::Effect);
  buttons += Mode == 0 ? HeightOf(G, T::Style) : HeightOf(G, T::Transition) + HeightOf(G, T::Motion);
  // Standard mode, five buttons of 30, panel 300: room is 300 - 150 - 3 = 147, so a tree of 200
  // shrinks to 147. In a panel of 600 room is 447, and a lower tree grows to the limit of 200.
  const Integer room = PanelHeight - buttons - kBottomGap;
  // With room, a tree grows to the mode's height, or to what shows all its
  // rows when that is more (a larger font than the design's).
  const Integer limit = std::max<Integer>(Mode == 0 ? 200 : 120, G.TreeContentHeight);
  TResourceType laidOut = Current;
  if (PanelHeight - kBottomGap < buttons + G.TreeHeight) {
    G.TreeHeight = room;
  } else {
    const bool hasTree = Mode == 0 ? (Current == T::Transition || Current == T::ClipArt || Current == T::Style)
                                   : (Current == T::Transition || Current == T::ClipArt);
    if (!hasTree) return std::nullopt;
    if (G.TreeHeight < limit) G.TreeHeight = std::min(room, limit);
    if (Mode == 0 && Current == T::Transition) laidOut = T::Style;
  }
  // Must come before the layout call, which takes the tree's height from SavedTreeHeight and would
  // otherwise undo the fit.
  G.SavedTreeHeight = G.TreeHeight;
  if (!LayoutResourceButtons(G, Mode, laidOut, PanelHeight)) return std::nullopt;
  return laidOut;
}
