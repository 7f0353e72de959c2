/*
 * Sets up the resource panel's photo lists and supplies the small steps their views share around
 * menus, drags and fills. Wiring moves the view's handlers into the list and then applies the
 * common look. The hourglass and the fill gate both undo their state in a destructor, so an
 * exception does not leave the cursor or the gate stuck.
 */
#include "resources/ResViewCommon.h"

#include "controls/lists/KXPhotoView.h"
#include "resources/ResourcePageHost.h"
#include "core/MultiLang.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

void SetUpResourcePhotoView(TKXPhotoView* view) {
  view->SetBorderStyle(bsNone);
  view->SetMultiSelect(true);
  view->SetReadOnly(true);
  view->SetCanDragPhoto(true);
  view->SetCanChangeOrder(false);
  view->IconOptions()->SetAutoArrange(true);
  view->SetThumbnailSize(tsCustom);
  view->SetCustomThumbWidth(60);
  view->SetCustomThumbHeight(45);
}

void WireResourcePhotoView(TKXPhotoView* view, TResourceListEvents events, const char16_t* tipId) {
  view->OnClick = std::move(events.Click);
  view->OnDblClick = std::move(events.DblClick);
  view->OnKeyDown = std::move(events.KeyDown);
  view->OnMouseDown = std::move(events.MouseDown);
  view->OnStartDrag = std::move(events.StartDrag);
  view->OnEndDrag = std::move(events.EndDrag);
  view->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  // A copy is captured, so tipId need not outlive this call; the text is looked up each time a tip
  // is shown.
  const UnicodeString tipName(tipId);
  // A cell shows two lines of its caption, and names cut there can read
  // alike ("Zoom Out from Bottom ..."): the tip names the item whole first.
  view->OnInfoTip = [tipName](TObject*, TListItem* item, UnicodeString& tip) {
    if (item) tip = item->Caption() + u"\n" + GetLangString(tipName);
  };
  SetUpResourcePhotoView(view);
}

TResourceHourglass::TResourceHourglass() {
  if (!Screen) return;
  saved_ = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
}

TResourceHourglass::~TResourceHourglass() {
  // Puts back the cursor found at the start, so an inner hourglass leaves an outer one showing.
  if (Screen) Screen->SetCursor(saved_);
}

bool TakeResourceDrop(IResourcePageHost* host) {
  if (!host || !host->GetDropped()) return false;
  // Clearing the flag makes one drop count once; the next drag starts without it.
  host->SetDropped(false);
  return true;
}

Byte PrepareFavoriteMenuItem(TMenuItem* item, bool favoritesCategory, bool hasSelection) {
  item->SetCaption(GetLangString(favoritesCategory ? u"INF_RemoveFromFavorite" : u"INF_AddToFavorite"));
  item->SetEnabled(hasSelection);
  return favoritesCategory ? 0 : 1;
}

void PopupAtMouse(TPopupMenu* menu) {
  POINT at{};
  GetCursorPos(&at);
  menu->Popup(at.x, at.y);
}

void TResourceFillGate::Run(const std::function<void()>& fill) {
  // The callable passed by a nested call is dropped; the running loop repeats its own.
  if (filling_) {
    again_ = true;
    return;
  }
  filling_ = true;
  // Reopens the gate on every way out, also when fill throws.
  struct TEnd {
    bool& flag;
    ~TEnd() { flag = false; }
  } end{filling_};
  do {
    // Cleared before each pass, so requests made during it are kept but merged: three during one
    // pass cause a single further pass.
    again_ = false;
    fill();
  } while (again_);
}
