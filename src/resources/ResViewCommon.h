#pragma once
// What the resource panel's views share: making a view with its
// neighbours, the list's common set-up, the hourglass while favourites
// change, the end of a drag after a drop, the favourites menu item and a
// popup at the mouse.
//
// Main thread only.
#include <functional>

#include "controls/forms/SkinForm.h"
#include "platform/vcl/Graphics.h"

class IResourcePageHost;
class TKXPhotoView;
class TMenuItem;
class TNVTimelineService;
class TPopupMenu;
class TVideoPlayer;

// Makes a view frame from its design as a client-aligned child of parent
// (owned by it).
template <class T>
T* EmbedResourceView(TWinControl* parent) {
  T* view = CreateSkinned<T>(parent);
  view->SetParent(parent);
  view->SetAlign(alClient);
  return view;
}

// Makes a view of the panel from its design as a child of parent
// (client-aligned) and hands it its neighbours (each may be nil).
template <class TView>
TView* CreateResourceViewFrame(TWinControl* parent, IResourcePageHost* host, TNVTimelineService* service,
                               TVideoPlayer* player) {
  auto* view = EmbedResourceView<TView>(parent);
  view->SetHost(host);
  view->SetTimelineService(service);
  view->SetPlayer(player);
  return view;
}

// Multi-select, read-only, items dragged but not reordered, arranged icons,
// 60 x 45 thumbnails, no border.
void SetUpResourcePhotoView(TKXPhotoView* view);

// The list's own events, routed to the view that owns it.
struct TResourceListEvents {
  std::function<void(TObject*)> Click;
  std::function<void(TObject*)> DblClick;
  std::function<void(TObject*, Word&, TShiftState)> KeyDown;
  std::function<void(TObject*, TMouseButton, TShiftState, int, int)> MouseDown;
  std::function<void(TObject*, TDragObject*&)> StartDrag;
  std::function<void(TObject*, TObject*, int, int)> EndDrag;
};

// Hands the list its events, accepts drags over it, shows an item's whole
// caption and the text of tipId as its tip and gives it the common set-up
// above.
void WireResourcePhotoView(TKXPhotoView* view, TResourceListEvents events, const char16_t* tipId);

// The same with the view's handlers named as its member functions.
template <class TView>
struct TResourceListHandlers {
  void (TView::*Click)(TObject*);
  void (TView::*DblClick)(TObject*);
  void (TView::*KeyDown)(TObject*, Word&, TShiftState);
  void (TView::*MouseDown)(TObject*, TMouseButton, TShiftState, int, int);
  void (TView::*StartDrag)(TObject*, TDragObject*&);
  void (TView::*EndDrag)(TObject*, TObject*, int, int);
};

template <class TView>
void WireResourcePhotoView(TKXPhotoView* view, TView* self, const TResourceListHandlers<TView>& h,
                           const char16_t* tipId) {
  WireResourcePhotoView(
      view,
      TResourceListEvents{
          [self, f = h.Click](TObject* sender) { (self->*f)(sender); },
          [self, f = h.DblClick](TObject* sender) { (self->*f)(sender); },
          [self, f = h.KeyDown](TObject* sender, Word& key, TShiftState shift) { (self->*f)(sender, key, shift); },
          [self, f = h.MouseDown](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
            (self->*f)(sender, button, shift, x, y);
          },
          [self, f = h.StartDrag](TObject* sender, TDragObject*& drag) { (self->*f)(sender, drag); },
          [self, f = h.EndDrag](TObject* sender, TObject* target, int x, int y) { (self->*f)(sender, target, x, y); },
      },
      tipId);
}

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
