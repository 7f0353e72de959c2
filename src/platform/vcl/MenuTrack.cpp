// Menus of windows shown by the control library: TrackPopupMenuEx runs a
// menu handle's items in a pop-up menu and tells the owner window about it.
#include "platform/user/MenuData.h"
#include "platform/vcl/Menus.h"

namespace {

// The pop-up menu of a menu handle: the owner hears when it waits for input.
class TMenuHandlePopup : public TPopupMenu {
public:
  TMenuHandlePopup(HWND owner, bool notify) : TPopupMenu(nullptr), owner_(owner), notify_(notify) {}

protected:
  void MenuIdle() override {
    if (notify_ && IsWindow(owner_))
      SendMessage(owner_, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(PopupWindow()));
  }

private:
  HWND owner_;
  bool notify_;
};

}  // namespace

UINT TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void*) {
  HWND systemOf = nullptr;
  if (!IsWindow(owner) || !wsys::MenuContents(menu, nullptr, &systemOf)) return 0;
  bool system = systemOf != nullptr;
  bool notify = !(flags & TPM_NONOTIFY);
  if (system) wsys::PrepareSystemMenu(menu);
  if (notify) {
    SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    if (IsWindow(owner)) SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, system ? 1 : 0));
  }
  std::vector<wsys::MenuItemData> items;  // as the handlers left them
  if (!IsWindow(owner) || !wsys::MenuContents(menu, &items, nullptr)) return 0;

  TMenuHandlePopup popup(owner, notify);
  UINT picked = 0;
  for (const wsys::MenuItemData& d : items) {
    auto* item = new TMenuItem(nullptr);
    popup.Items()->Add(item);
    if (d.state & MF_SEPARATOR) {
      item->SetCaption(u"-");
      continue;
    }
    item->SetCaption(d.text);
    item->SetEnabled(!(d.state & (MF_GRAYED | MF_DISABLED)));
    item->SetDefault((d.state & MF_DEFAULT) != 0);
    item->OnClick = [&picked, id = d.id](TObject*) { picked = id; };
  }
  popup.Popup(x, y);

  if (notify && IsWindow(owner))
    SendMessage(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), system ? MAKELPARAM(0, MF_SYSMENU) : 0);
  if (!picked) return 0;
  if (flags & TPM_RETURNCMD) return picked;
  PostMessage(owner, WM_COMMAND, picked, 0);
  return 1;
}
