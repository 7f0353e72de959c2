#pragma once
// What the resource panel's views share: making a view with its
// neighbours, the list's common set-up, the hourglass while favourites
// change, the end of a drag after a drop, the favourites menu item and a
// popup at the mouse.
//
// Main thread only.
#include <functional>

#include "Common/VCLComponents/KXControls/SkinForm.h"
#include "platform/vcl/Graphics.h"

class IResourcePageHost;
class TKXPhotoView;
class TMenuItem;
class TNVTimelineService;
class TPopupMenu;
class TVideoPlayer;

// Makes a view of the panel from its design as a child of parent
// (client-aligned) and hands it its neighbours (each may be nil).
template <class TView>
TView* CreateResourceViewFrame(TWinControl* parent, IResourcePageHost* host, TNVTimelineService* service,
                               TVideoPlayer* player) {
  auto* view = CreateSkinned<TView>(parent);
  view->SetHost(host);
  view->SetTimelineService(service);
  view->SetPlayer(player);
  view->SetParent(parent);
  view->SetAlign(alClient);
  return view;
}

// Multi-select, read-only, items dragged but not reordered, arranged icons,
// 60 x 45 thumbnails, no border.
void SetUpResourcePhotoView(TKXPhotoView* view);

// The hourglass cursor while it lives (nothing without a screen).
class TResourceHourglass {
public:
  TResourceHourglass();
  ~TResourceHourglass();
  TResourceHourglass(const TResourceHourglass&) = delete;
  TResourceHourglass& operator=(const TResourceHourglass&) = delete;

private:
  TCursor saved_ = crDefault;
};

// The end of a view's drag: true when the drag ended in a drop onto the
// timeline (the page's dropped flag, which this clears); the view then
// previews nothing.
bool TakeResourceDrop(IResourcePageHost* host);

// The add-or-remove favourites item for a right click: "Remove From
// Favorite" in the favourites category, else "Add To Favorite"; enabled
// with a selection. Answers the view's favourites mode (0 remove, 1 add).
Byte PrepareFavoriteMenuItem(TMenuItem* item, bool favoritesCategory, bool hasSelection);

// Shows the menu at the mouse.
void PopupAtMouse(TPopupMenu* menu);

// One fill of a view's list at a time. The fills let pending messages run,
// so a category chosen meanwhile would start a second fill that clears the
// list the first goes on filling. Run(fill) fills now, or, while a fill
// runs, only notes that the list is out of date; the running one then
// fills again (with the view's latest choice) until nothing was noted.
class TResourceFillGate {
public:
  void Run(const std::function<void()>& fill);
  bool Filling() const { return filling_; }

private:
  bool filling_ = false;
  bool again_ = false;
};
