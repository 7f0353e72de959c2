#pragma once
// What the resource view tests share: waiting for the thumbnails a view
// shows (the thumbnail worker is a real thread).
#include <chrono>

#include "controls/lists/KXPhotoView.h"
#include "resources/ResourceList.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/Classes.h"
#include "platform/vcl/Forms.h"

namespace resviewtest {

// Pumps until the thumbnails of the view's first `count` items (those in
// sight) are built or failed; false after 20 s.
inline bool WaitThumbs(TKXPhotoView* view, int count) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    Application->ProcessMessages();
    CheckSynchronize(2);
    bool all = true;
    TKXPhotoList* items = view->Items();
    for (int i = 0; i < std::min(count, items->Count()); ++i)
      all = all && (items->GetItem(i)->ThumbDone || items->GetItem(i)->ThumbFailed);
    if (all) {
      // The last built thumbnail's redraw.
      Application->ProcessMessages();
      view->Repaint();
      return true;
    }
    if (std::chrono::steady_clock::now() > limit) return false;
  }
}

// A style item of `slots` slots under its "N Photos" group, its picture
// beside the style file.
inline void AddStyleItem(IResourceList& list, Integer slots, const UnicodeString& styleFile) {
  if (!list.HasGroup(slots)) list.AddGroup(slots, IntToStr(slots) + u" Photos");
  TResourceListItem item;
  item.Caption = u"Style " + IntToStr(slots);
  item.FileName = WideChangeFileExt(styleFile, u".jpg");
  item.GroupId = slots;
  list.AddItem(item);
}

}  // namespace resviewtest
