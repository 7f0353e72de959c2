#pragma once
// Control operations the pages, the resource views and the editors share:
// enabling a container's controls at any depth, the two-decimal duration
// edits, and the indexes of the selected timeline items.
//
// Main thread only.
#include <vector>

#include "platform/rtl/System.h"

class INVItemList;
class TCustomEdit;
class TWinControl;

// Indexes of timeline items, in list order.
using TArrayInteger = std::vector<Integer>;

// Enables or disables every child of Container. A child group box or panel
// keeps its own state; its children are treated the same way, to any depth.
void SetControlsEnabled(TWinControl* Container, bool Enabled);

// The change handler of the duration edits: more than two characters after
// the first "." are cut and the caret goes to the end. The decimal mark is
// always "."; the locale is not consulted.
void TrimToTwoDecimals(TCustomEdit* Edit);

// The selected items of a timeline list: their number, and their indexes in
// Indexes. An item counts when it is selected (state 4), or when it is not
// but shows items of its own (a style's photo slots) of which one is.
Integer CollectVideoItemIndexes(INVItemList* Items, TArrayInteger& Indexes);
