/*
 * Helpers for dialog controls and for the timeline's selection: one switches controls on or off
 * through nested containers, one shortens a decimal entry, and one gathers the positions of
 * selected items. They keep no state between calls.
 */
#include "resources/ResControlUtils.h"

#include "controls/KXGroupBox.h"
#include "controls/KXPanel.h"
#include "model/players/NVTimelineCtrl.h"
#include "companions/include/NVTimelineWndLib.h"
#include "platform/vcl/StdCtrls.h"
#include "model/NVTimelineServiceInternal.h"

namespace {

using nvtls::CountOf;
using nvtls::IsSelected;
using nvtls::ItemAt;

// An item without video information counts as having no sub-items.
bool HasSelectedSubItem(INVControlItem* item) {
  TComPtr<INVVideoItemInfo> video = TNVTimeLineMgr::GetVideoItemInfo(item);
  if (!video) return false;
  TComPtr<INVItemList> subItems;
  video->GetSubItems(subItems.Put());
  for (Integer i = 0; i < CountOf(subItems.Get()); ++i)
    if (IsSelected(ItemAt(subItems.Get(), i).Get())) return true;
  return false;
}

}  // namespace

void SetControlsEnabled(TWinControl* Container, bool Enabled) {
  if (!Container) return;
  for (int i = 0; i < Container->ControlCount(); ++i) {
    TControl* child = Container->Controls(i);
    if (auto* box = dynamic_cast<TKXGroupBox*>(child)) {
      SetControlsEnabled(box, Enabled);
    } else if (auto* panel = dynamic_cast<TKXPanel*>(child)) {
      SetControlsEnabled(panel, Enabled);
    } else {
      child->SetEnabled(Enabled);
    }
  }
}

void TrimToTwoDecimals(TCustomEdit* Edit) {
  if (!Edit) return;
  const UnicodeString text = Edit->GetText();
  const auto dot = text.find(u'.');
  // For "3.14159" the dot is at 1 and five digits follow, so the text becomes "3.14" with the
  // caret at 4. If SetText fires the change handler again, that call returns here.
  if (dot == UnicodeString::npos || text.size() - dot - 1 <= 2) return;
  Edit->SetText(text.substr(0, dot + 3));
  Edit->SetSelStart(static_cast<int>(dot + 3));
}

Integer CollectVideoItemIndexes(INVItemList* Items, TArrayInteger& Indexes) {
  Indexes.clear();
  for (Integer i = 0; i < CountOf(Items); ++i) {
    TComPtr<INVControlItem> item = ItemAt(Items, i);
    // A null entry is skipped but still uses up its index, so the results remain positions in
    // Items.
    if (!item) continue;
    if (IsSelected(item.Get()) || HasSelectedSubItem(item.Get())) Indexes.push_back(i);
  }
  return static_cast<Integer>(Indexes.size());
}
