// Menus of windows as handles: the system menu of each top-level window
// (made on first ask, freed with the window), item states, the default item
// and captions. Showing them is the control library's (TrackPopupMenuEx).
#include <map>
#include <mutex>

#include "platform/user/MenuData.h"
#include "platform/user/WindowImpl.h"

namespace wsys {

namespace {

// The order of items is the position that MF_BYPOSITION calls count by, separators included. A
// non-null systemOf marks a system menu: it leads PrepareSystemMenu to the window and makes
// DestroyMenu refuse the handle.
struct MenuRecord {
  HWND systemOf = nullptr;
  std::vector<MenuItemData> items;
};

// Guards menus and nextMenu. It is not recursive, so code holding it must not call the menu
// functions below that lock it themselves.
std::mutex menuMutex;
std::map<std::uintptr_t, MenuRecord> menus;
std::uintptr_t nextMenu = 0x10000;  // handles are never used twice

// The caller holds menuMutex and uses the pointer only while it does, since another thread could
// erase the entry afterwards.
MenuRecord* Lookup(HMENU menu) {
  auto it = menus.find(reinterpret_cast<std::uintptr_t>(menu));
  return it == menus.end() ? nullptr : &it->second;
}

// The index of an item named by command (separators have none) or by
// position; -1 when there is none.
int IndexOf(const MenuRecord& m, UINT item, UINT flags) {
  // In a fresh system menu position 5 is the separator and 6 is Close. A position of -1 passed as
  // UINT becomes the largest value and fails the same range test.
  if (flags & MF_BYPOSITION) return item < m.items.size() ? static_cast<int>(item) : -1;
  // With duplicate ids the first item wins.
  for (size_t i = 0; i < m.items.size(); ++i)
    if (!(m.items[i].state & MF_SEPARATOR) && m.items[i].id == item) return static_cast<int>(i);
  return -1;
}

HMENU NewSystemMenu(HWND owner) {
  MenuRecord m;
  m.systemOf = owner;
  // The platform's own captions; a program puts its language's in with ModifyMenu.
  m.items = {{static_cast<UINT>(SC_RESTORE), 0, u"&Restore"},
             {static_cast<UINT>(SC_MOVE), 0, u"&Move"},
             {static_cast<UINT>(SC_SIZE), 0, u"&Size"},
             {static_cast<UINT>(SC_MINIMIZE), 0, u"Mi&nimize"},
             {static_cast<UINT>(SC_MAXIMIZE), 0, u"Ma&ximize"},
             {0, MF_SEPARATOR, u""},
             {static_cast<UINT>(SC_CLOSE), MF_DEFAULT, u"&Close\tAlt+F4"}};
  // Taken only once the items are built; the lock has to cover both drawing the handle and storing
  // the record.
  std::lock_guard lock(menuMutex);
  std::uintptr_t handle = nextMenu++;
  menus[handle] = std::move(m);
  return reinterpret_cast<HMENU>(handle);
}

}  // namespace

// Either output may be null. The items are copied under the lock, so the caller can walk them
// while other threads change the menu.
bool MenuContents(HMENU menu, std::vector<MenuItemData>* items, HWND* systemOf) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  if (!m) return false;
  if (items) *items = m->items;
  if (systemOf) *systemOf = m->systemOf;
  return true;
}

void PrepareSystemMenu(HMENU menu) {
  HWND owner = nullptr;
  if (!MenuContents(menu, nullptr, &owner)) return;
  Window* w = Find(owner);
  if (!w) return;
  // A maximised window with both boxes gets restore and minimise enabled, while move, size and
  // maximise are grayed.
  bool minimised = (w->style & WS_MINIMIZE) != 0, maximised = (w->style & WS_MAXIMIZE) != 0;
  bool restored = !minimised && !maximised;
  const std::pair<WPARAM, bool> states[] = {
      {SC_RESTORE, !restored},
      {SC_MOVE, !maximised},
      {SC_SIZE, restored && (w->style & WS_THICKFRAME)},
      {SC_MINIMIZE, !minimised && (w->style & WS_MINIMIZEBOX)},
      {SC_MAXIMIZE, !maximised && (w->style & WS_MAXIMIZEBOX)},
  };
  // EnableMenuItem locks for itself, so no lock is held here. A command the program has replaced
  // through ModifyMenu is not found, and that call changes nothing.
  for (const auto& [command, enabled] : states)
    EnableMenuItem(menu, static_cast<UINT>(command), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void TrackSystemMenu(Window* w, POINT screenPt) {
  HWND h = w->handle;
  HMENU menu = GetSystemMenu(h, false);
  if (!menu) return;
  // TPM_RETURNCMD hands the picked command back as the result, with 0 when nothing was picked, so
  // it can be sent on as WM_SYSCOMMAND.
  UINT command = TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, screenPt.x, screenPt.y, h, nullptr);
  if (command) SendMessage(h, WM_SYSCOMMAND, command, 0);
}

void FreeSystemMenu(Window* w) {
  if (!w->systemMenu) return;
  std::lock_guard lock(menuMutex);
  menus.erase(reinterpret_cast<std::uintptr_t>(w->systemMenu));
  // Clearing the field lets the next GetSystemMenu build a new menu under a new handle, with the
  // standard captions and states.
  w->systemMenu = nullptr;
}

}  // namespace wsys

using namespace wsys;

HMENU GetSystemMenu(HWND hwnd, bool revert) {
  Window* w = Find(hwnd);
  if (!w || !w->IsTopLevel()) return nullptr;
  // Reverting only drops the menu and returns null; the standard one is made when next asked for.
  if (revert) {
    FreeSystemMenu(w);
    return nullptr;
  }
  if (!w->systemMenu) w->systemMenu = NewSystemMenu(hwnd);
  return w->systemMenu;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  int i = m ? IndexOf(*m, item, flags) : -1;
  if (i < 0) return static_cast<UINT>(-1);
  UINT& state = m->items[static_cast<size_t>(i)].state;
  UINT previous = state & (MF_GRAYED | MF_DISABLED);
  // Only the two enable bits are replaced, so a default item stays default when grayed. Flags with
  // neither bit enable the item.
  state = (state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  int i = m ? IndexOf(*m, item, flags) : -1;
  return i < 0 ? static_cast<UINT>(-1) : m->items[static_cast<size_t>(i)].state;
}

bool SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  if (!m) return false;
  int i = -1;
  // An item of -1 skips the search and leaves the menu with no default.
  if (item != static_cast<UINT>(-1)) {
    i = IndexOf(*m, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (i < 0 || (m->items[static_cast<size_t>(i)].state & MF_SEPARATOR)) return false;
  }
  // Reached only after the item was accepted, so a failed call keeps the old default. Clearing
  // every item first keeps at most one marked.
  for (MenuItemData& d : m->items) d.state &= ~MF_DEFAULT;
  if (i >= 0) m->items[static_cast<size_t>(i)].state |= MF_DEFAULT;
  return true;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  if (!m) return static_cast<UINT>(-1);
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItemData& d = m->items[i];
    if (!(d.state & MF_DEFAULT)) continue;
    // A grayed default counts as none unless the caller passes GMDI_USEDISABLED; the search does
    // not go on to another item.
    if ((d.state & (MF_GRAYED | MF_DISABLED)) && !(flags & GMDI_USEDISABLED)) return static_cast<UINT>(-1);
    return byPosition ? static_cast<UINT>(i) : d.id;
  }
  return static_cast<UINT>(-1);
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  // The sign is tested before the cast, which would turn a negative position into a huge one.
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return static_cast<UINT>(-1);
  return m->items[static_cast<size_t>(pos)].id;
}

bool ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newId, LPCWSTR text) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  int i = m ? IndexOf(*m, position, flags) : -1;
  if (i < 0) return false;
  MenuItemData& d = m->items[static_cast<size_t>(i)];
  // From here the item answers to the new id; MF_BYCOMMAND calls with the old one no longer find
  // it.
  d.id = static_cast<UINT>(newId);
  if (flags & MF_SEPARATOR) {
    d.state = MF_SEPARATOR;
    d.text.clear();
  } else {
    // The default mark survives a change of caption, but the enable bits come from flags alone:
    // leaving out MF_GRAYED enables a grayed item.
    d.state = (d.state & MF_DEFAULT) | (flags & (MF_GRAYED | MF_DISABLED));
    d.text = text ? UnicodeString(text) : UnicodeString();
  }
  return true;
}

HMENU CreatePopupMenu() {
  std::lock_guard lock(menuMutex);
  std::uintptr_t handle = nextMenu++;
  menus[handle] = MenuRecord{};
  return reinterpret_cast<HMENU>(handle);
}

bool AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  if (!m) return false;
  MenuItemData d;
  // The id and text passed for a separator are ignored.
  if (flags & MF_SEPARATOR) {
    d.state = MF_SEPARATOR;
  } else {
    d.id = static_cast<UINT>(id);
    d.state = flags & (MF_GRAYED | MF_DISABLED);
    d.text = text ? UnicodeString(text) : UnicodeString();
  }
  m->items.push_back(std::move(d));
  return true;
}

bool DestroyMenu(HMENU menu) {
  std::lock_guard lock(menuMutex);
  auto it = menus.find(reinterpret_cast<std::uintptr_t>(menu));
  // A system menu goes only through FreeSystemMenu, which also clears the window's handle to it.
  if (it == menus.end() || it->second.systemOf) return false;
  menus.erase(it);
  return true;
}

UnicodeString GetMenuStringStr(HMENU menu, UINT item, UINT flags) {
  std::lock_guard lock(menuMutex);
  MenuRecord* m = Lookup(menu);
  int i = m ? IndexOf(*m, item, flags) : -1;
  // An empty result can mean a missing item or one without a caption.
  return i < 0 ? UnicodeString() : m->items[static_cast<size_t>(i)].text;
}
