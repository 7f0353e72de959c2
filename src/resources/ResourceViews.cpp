/*
 * Keeps one replaceable maker per resource type in a table and runs the matching one when a view
 * is asked for.
 */
#include "resources/ResourceViews.h"

#include <array>
#include <utility>

namespace {

std::array<TResourceViewMaker, kResourceTypeCount>& Makers() {
  // Local to the function so that the table is constructed on first use, even by a registration
  // during static initialisation.
  static std::array<TResourceViewMaker, kResourceTypeCount> makers;
  return makers;
}

}  // namespace

TResourceViewMaker SetResourceViewMaker(TResourceType Type, TResourceViewMaker Maker) {
  const int index = static_cast<int>(Type);
  if (index < 0 || index >= kResourceTypeCount) return nullptr;
  return std::exchange(Makers()[index], std::move(Maker));
}

IResourceView* MakeResourceView(TResourceType Type, TWinControl* Panel) {
  const int index = static_cast<int>(Type);
  if (index < 0 || index >= kResourceTypeCount || !Makers()[index]) return nullptr;
  return Makers()[index](Panel);
}
