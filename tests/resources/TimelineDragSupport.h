#pragma once
// Mouse drags from the resource panel's views onto a timeline control, as
// the page tests drive them: finding a place on the timeline over an item
// of a kind, a place over a list item, the drag itself (real mouse input,
// pumped), and a transition view filled with listed transitions.
#include <gtest/gtest.h>

#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/TransMotionLists.h"
#include "resources/TransitionResView.h"
#include "platform/user/Messages.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

namespace dragtest {

inline void Pump() { Application->ProcessMessages(); }

// The screen point of the first place on the timeline whose hot item is of
// the kind (and, for index >= 0, at that index of its list); the pointer
// stays there.
inline TPoint OnTimeline(TNVTimelineCtrl* ctrl, TTimelineItemKind kind, Integer index = -1) {
  for (int y = 2; y < ctrl->Height(); y += 6)
    for (int x = 4; x < ctrl->Width(); x += 12) {
      const TPoint p = ctrl->ClientToScreen(TPoint(x, y));
      vcltest::MouseMove(p.X, p.Y);
      Pump();
      const TComPtr<INVControlItem> hot = ctrl->TimeLineMgr()->GetHotItem();
      Integer k = 0;
      if (hot && SUCCEEDED(hot->GetKind(&k)) && k == kind &&
          (index < 0 || TNVTimeLineMgr::GetItemIndex(hot.Get()) == index))
        return p;
    }
  ADD_FAILURE() << "no item of kind " << kind << " on the timeline";
  return TPoint(0, 0);
}

// A point well inside a list item, on screen.
inline TPoint OnItem(TKXPhotoView* view, int index) {
  Pump();
  TListItem* item = view->Items()->GetItem(index);
  for (int y = 2; y < view->ClientHeight(); y += 4)
    for (int x = 2; x < view->ClientWidth(); x += 4)
      if (view->GetItemAt(x, y) == item && view->GetItemAt(x + 12, y + 12) == item)
        return view->ClientToScreen(TPoint(x + 12, y + 12));
  ADD_FAILURE() << "item " << index << " is not in sight";
  return TPoint(0, 0);
}

// Presses at `from`, moves past the drag threshold, over `to` and lets go
// there. A second apart from the last press: never a double click.
inline void DragTo(TFakeClock& clock, TPoint from, TPoint to) {
  clock.Advance(1000);
  vcltest::MouseMove(from.X, from.Y);
  vcltest::LeftDown();
  Pump();
  vcltest::MouseMove(from.X + 10, from.Y + 10);
  Pump();
  vcltest::MouseMove(to.X - 1, to.Y);
  Pump();
  vcltest::MouseMove(to.X, to.Y);
  Pump();
  vcltest::LeftUp();
  Pump();
}

// The transition view listing "t0", "t1", ... (pictures of the fade).
inline void ListTransitions(TTranslationResViewFrame* view, int count) {
  view->Filled = true;
  view->pvResource->Items()->ClearPhotos();
  IResourceList& list = TPhotoViewResourceList::For(*view->pvResource);
  if (!list.HasGroup(1)) list.AddGroup(1, u"Fade");
  for (int i = 0; i < count; ++i) {
    TResourceListItem item;
    item.GroupId = 1;
    item.Caption = u"Transition " + IntToStr(i);
    item.FileName = TransitionPicturePath(u"Fade");
    item.Data = reinterpret_cast<Int64>(FavoriteTransitionId(u"t" + IntToStr(i)));
    list.AddItem(item);
  }
  Pump();
}

}  // namespace dragtest
