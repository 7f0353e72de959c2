// Menus: shortcuts, menu items, menus and pop-up menus shown in windows of
// our own.
#include "platform/vcl/Menus.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

// ---- Shortcuts ----------------------------------------------------------------------------------------
TShortCut ShortCut(Word key, TShiftState shift) {
  // The key takes the low 12 bits and the modifiers are flags added to it. ShortCutToKey and
  // ShortCutToText cut the key out with the same mask.
  TShortCut sc = static_cast<TShortCut>(key & 0x0FFF);
  if (shift.Contains(ssShift)) sc |= scShift;
  if (shift.Contains(ssCtrl)) sc |= scCtrl;
  if (shift.Contains(ssAlt)) sc |= scAlt;
  return sc;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  key = static_cast<Word>(shortCut & 0x0FFF);
  // The set starts empty, so modifiers the caller had in it don't survive.
  shift = TShiftState();
  if (shortCut & scShift) shift.Include(ssShift);
  if (shortCut & scCtrl) shift.Include(ssCtrl);
  if (shortCut & scAlt) shift.Include(ssAlt);
}

namespace {
struct TKeyName {
  Word key;
  const char16_t* name;
};
constexpr TKeyName kKeyNames[] = {
    {VK_BACK, u"BkSp"},  {VK_TAB, u"Tab"},   {VK_RETURN, u"Enter"}, {VK_ESCAPE, u"Esc"},  {VK_SPACE, u"Space"},
    {VK_PRIOR, u"PgUp"}, {VK_NEXT, u"PgDn"}, {VK_END, u"End"},      {VK_HOME, u"Home"},   {VK_LEFT, u"Left"},
    {VK_UP, u"Up"},      {VK_RIGHT, u"Right"}, {VK_DOWN, u"Down"},  {VK_INSERT, u"Ins"},  {VK_DELETE, u"Del"},
};

// The name of a key, or an empty string for a key that has none; ShortCutToText and TextToShortCut
// both treat empty as "no such shortcut". Digits and capital letters have key codes equal to their
// characters.
UnicodeString KeyName(Word key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return UnicodeString(1, static_cast<char16_t>(key));
  // Covers F1 to F24: VK_F1 + 4 gives 5, thus "F5".
  if (key >= VK_F1 && key <= VK_F1 + 23) return u"F" + IntToStr(key - VK_F1 + 1);
  for (const auto& k : kKeyNames)
    if (k.key == key) return k.name;
  return UnicodeString();
}
}  // namespace

UnicodeString ShortCutToText(TShortCut shortCut) {
  Word key = static_cast<Word>(shortCut & 0x0FFF);
  UnicodeString name = KeyName(key);
  // Without a key name the modifiers are dropped too, so a text such as "Ctrl+" is never returned.
  if (name.empty()) return UnicodeString();
  UnicodeString text;
  if (shortCut & scShift) text += u"Shift+";
  if (shortCut & scCtrl) text += u"Ctrl+";
  if (shortCut & scAlt) text += u"Alt+";
  return text + name;
}

// Strips modifier prefixes in whatever order they come, then looks up the rest as a key name.
// "Shift+Ctrl+F5" leaves "F5" with both flags set; an unknown name gives 0.
TShortCut TextToShortCut(const UnicodeString& text) {
  UnicodeString rest = text;
  TShortCut mods = 0;
  for (;;) {
    if (StartsText(u"Shift+", rest)) {
      mods |= scShift;
      rest = rest.substr(6);
    } else if (StartsText(u"Ctrl+", rest)) {
      mods |= scCtrl;
      rest = rest.substr(5);
    } else if (StartsText(u"Alt+", rest)) {
      mods |= scAlt;
      rest = rest.substr(4);
    } else {
      break;
    }
  }
  if (rest.empty()) return 0;
  // The search runs KeyName over the key codes instead of keeping a second table, so the names
  // read here are the ones ShortCutToText writes.
  for (Word key = 1; key < 256; ++key) {
    UnicodeString name = KeyName(key);
    if (!name.empty() && SameText(name, rest)) return static_cast<TShortCut>(key | mods);
  }
  return 0;
}

TShortCut ShortCutFromMessage(const TMessage& message) {
  Word key = static_cast<Word>(message.WParam);
  // A modifier pressed alone is no shortcut; the 0 returned here is refused by FindShortCut.
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return 0;
  return ShortCut(key, KeyDataToShiftState(message.LParam));
}

// ---- Menu item links ---------------------------------------------------------------------------------------
TMenuActionLink::TMenuActionLink(TMenuItem* client) : TActionLink(client), client_(client) {}

// Null when there is no action or when it is not a TCustomAction; the tests below then report the
// property as not linked.
static TCustomAction* MenuAction(TBasicAction* a) { return dynamic_cast<TCustomAction*>(a); }

// A property counts as linked while item and action hold the same value. Once the item is given a
// caption of its own, the two differ and the link for that property is off.
bool TMenuActionLink::IsCaptionLinked() {
  auto* a = MenuAction(Action());
  return a && client_->Caption() == a->Caption();
}
bool TMenuActionLink::IsCheckedLinked() {
  auto* a = MenuAction(Action());
  return a && client_->Checked() == a->Checked();
}
bool TMenuActionLink::IsEnabledLinked() {
  auto* a = MenuAction(Action());
  return a && client_->Enabled() == a->Enabled();
}
bool TMenuActionLink::IsHelpContextLinked() {
  auto* a = MenuAction(Action());
  return a && client_->HelpContext() == a->HelpContext();
}
bool TMenuActionLink::IsHintLinked() {
  auto* a = MenuAction(Action());
  return a && client_->Hint() == a->Hint();
}
bool TMenuActionLink::IsGroupIndexLinked() {
  auto* a = MenuAction(Action());
  return a && client_->GroupIndex() == a->GroupIndex();
}
bool TMenuActionLink::IsImageIndexLinked() {
  auto* a = MenuAction(Action());
  return a && client_->ImageIndex() == a->ImageIndex();
}
bool TMenuActionLink::IsShortCutLinked() {
  auto* a = MenuAction(Action());
  return a && client_->ShortCut() == a->ShortCut();
}
bool TMenuActionLink::IsVisibleLinked() {
  auto* a = MenuAction(Action());
  return a && client_->Visible() == a->Visible();
}
void TMenuActionLink::SetCaption(const UnicodeString& value) { client_->SetCaption(value); }
void TMenuActionLink::SetChecked(bool value) { client_->SetChecked(value); }
void TMenuActionLink::SetEnabled(bool value) { client_->SetEnabled(value); }
void TMenuActionLink::SetHelpContext(Integer value) { client_->SetHelpContext(value); }
void TMenuActionLink::SetHint(const UnicodeString& value) { client_->SetHint(value); }
void TMenuActionLink::SetImageIndex(Integer value) { client_->SetImageIndex(value); }
void TMenuActionLink::SetShortCut(TShortCut value) { client_->SetShortCut(value); }
void TMenuActionLink::SetVisible(bool value) { client_->SetVisible(value); }
void TMenuActionLink::SetGroupIndex(Integer value) { client_->SetGroupIndex(value); }

// ---- TMenuItem -------------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TMenuItem) {
  p.Object(u"Action", &TMenuItem::Action, &TMenuItem::SetAction)
   .Bool(u"AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).Default(false)
   .Str(u"Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
   .Bool(u"Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false)
   .Bool(u"Default", &TMenuItem::Default, &TMenuItem::SetDefault).Default(false)
   .Bool(u"Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true)
   .Int(u"GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0)
   .Int(u"HelpContext", &TMenuItem::HelpContext, &TMenuItem::SetHelpContext).Default(0)
   .Str(u"Hint", &TMenuItem::Hint, &TMenuItem::SetHint)
   .Int(u"ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1)
   .Bool(u"RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false)
   .Int(u"ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0)
   .Bool(u"Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true)
   .Event(u"OnClick", &TMenuItem::OnClick);
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// An item owns its sub-items and deletes them, whatever component owner they have. It leaves its
// own parent first, so that the parent's list keeps no dangling pointer.
TMenuItem::~TMenuItem() {
  if (parent_) parent_->Remove(this);
  while (!items_.empty()) {
    TMenuItem* item = items_.back();
    items_.pop_back();
    // The child is already off the list and gets no parent, so its destructor doesn't call back
    // into Remove on this half-destroyed item.
    item->parent_ = nullptr;
    delete item;
  }
  actionLink_.reset();
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw EMenuError(u"Menu index out of range");
  return items_[static_cast<size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// Takes over the item: from here on it is deleted with this one. An index equal to Count()
// appends, and null is ignored.
void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  // An item can have one parent at a time, as two parents would both delete it. Remove it from the
  // old one first.
  if (item->parent_) throw EMenuError(u"Menu inserted twice");
  if (index < 0 || index > Count()) throw EMenuError(u"Menu index out of range");
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  MenuChanged(true);
}

// Only detaches: the caller becomes responsible for deleting the item. An item that isn't a direct
// child is ignored.
void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  MenuChanged(true);
}

// Items throws for a bad index before anything changes. The item is detached before it is deleted,
// so its destructor finds no parent to leave.
void TMenuItem::Delete(int index) {
  TMenuItem* item = Items(index);
  Remove(item);
  delete item;
}

void TMenuItem::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Searches the direct children only. Accelerator marks are stripped on both sides and case is
// ignored, so "open" finds "&Open".
TMenuItem* TMenuItem::Find(const UnicodeString& caption) const {
  UnicodeString wanted = StripHotkey(caption);
  for (TMenuItem* item : items_)
    if (SameText(StripHotkey(item->caption_), wanted)) return item;
  return nullptr;
}

void TMenuItem::SetMenuIndex(int value) {
  if (!parent_) return;
  TMenuItem* p = parent_;
  int count = p->Count();
  // The count includes this item, so the highest index is also the end of the list once the item
  // is taken out. With 4 items, 9 becomes 3 and the item is put after the remaining 3.
  value = std::clamp(value, 0, count - 1);
  auto it = std::find(p->items_.begin(), p->items_.end(), this);
  p->items_.erase(it);
  p->items_.insert(p->items_.begin() + value, this);
  MenuChanged(true);
}

// Climbs to the root, since TMenu's constructor sets menu_ on its root item alone. Sub-items have
// to be asked through this method, not through their own menu_.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

// The setters return early when nothing changes, so the menu hears of real changes only. The flag
// passed to MenuChanged is its rebuild argument: true here, false for states such as checked or
// enabled.
void TMenuItem::SetCaption(const UnicodeString& value) {
  if (caption_ == value) return;
  caption_ = value;
  MenuChanged(true);
}

// Clears the other radio items of the same group under the same parent. It writes checked_
// directly, so they send no messages of their own; the calling setter reports one change at the
// end.
void TMenuItem::TurnSiblingsOff() {
  if (!parent_) return;
  for (TMenuItem* item : parent_->items_)
    if (item != this && item->radioItem_ && item->groupIndex_ == groupIndex_) {
      item->checked_ = false;
    }
}

void TMenuItem::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  // Checking a radio item unchecks the rest of its group. Unchecking it picks no replacement, so a
  // group may have none checked.
  if (value && radioItem_) TurnSiblingsOff();
  MenuChanged(false);
}

void TMenuItem::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  MenuChanged(false);
}

void TMenuItem::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  MenuChanged(true);
}

void TMenuItem::SetDefault(bool value) {
  if (default_ == value) return;
  // Siblings lose the mark before this item gets it, so setting a new default leaves one among
  // them. Clearing the mark doesn't touch the others.
  if (value && parent_)
    for (TMenuItem* item : parent_->items_) item->default_ = false;
  default_ = value;
  MenuChanged(false);
}

void TMenuItem::SetRadioItem(bool value) {
  if (radioItem_ == value) return;
  radioItem_ = value;
  // A checked item that becomes a radio item takes over its group at once, just as if it had been
  // checked afterwards.
  if (value && checked_) TurnSiblingsOff();
  MenuChanged(false);
}

void TMenuItem::SetGroupIndex(Integer value) {
  if (groupIndex_ == value) return;
  groupIndex_ = value;
  // A checked radio item that moves to another group unchecks the items already there; the group
  // it left stays without it.
  if (checked_ && radioItem_) TurnSiblingsOff();
  MenuChanged(false);
}

void TMenuItem::SetShortCut(TShortCut value) {
  if (shortCut_ == value) return;
  shortCut_ = value;
  MenuChanged(true);
}

void TMenuItem::SetImageIndex(Integer value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  MenuChanged(true);
}

TBasicAction* TMenuItem::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TMenuItem::SetAction(TBasicAction* value) {
  // Removing the action drops the link but leaves the values it copied into the item.
  if (!value) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = std::make_unique<TMenuActionLink>(this);
  actionLink_->SetAction(value);
  actionLink_->OnChange = [this](TObject* sender) { ActionChange(sender, false); };
  // While the form is loading, values already read for the item take precedence, so ActionChange
  // fills in just those still at their defaults.
  ActionChange(value, ComponentState().Contains(csLoading));
  // Makes the action tell this item when it is destroyed; Notification then drops the link before
  // it can dangle.
  value->FreeNotification(this);
}

// Copies the action's properties to the item. With checkDefaults, one that no longer has its
// default is kept: a loaded caption "Save" stays, while a shortcut of 0 is taken from the action.
// Later changes of the action come with false and overwrite them all.
void TMenuItem::ActionChange(TObject* sender, bool checkDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(sender);
  if (!a) return;
  if (!checkDefaults || caption_.empty()) SetCaption(a->Caption());
  if (!checkDefaults || !checked_) SetChecked(a->Checked());
  if (!checkDefaults || enabled_) SetEnabled(a->Enabled());
  if (!checkDefaults || hint_.empty()) SetHint(a->Hint());
  if (!checkDefaults || imageIndex_ == -1) SetImageIndex(a->ImageIndex());
  if (!checkDefaults || shortCut_ == 0) SetShortCut(a->ShortCut());
  if (!checkDefaults || visible_) SetVisible(a->Visible());
  if (!checkDefaults || helpContext_ == 0) SetHelpContext(a->HelpContext());
  if (!checkDefaults || groupIndex_ == 0) SetGroupIndex(a->GroupIndex());
}

void TMenuItem::Click() {
  if (!enabled_) return;
  // The item toggles itself unless its action has AutoCheck, in which case the toggle is left to
  // the action; otherwise the check could flip twice.
  if (autoCheck_ && !(actionLink_ && dynamic_cast<TCustomAction*>(actionLink_->Action()) &&
                      static_cast<TCustomAction*>(actionLink_->Action())->AutoCheck()))
    SetChecked(!checked_);
  // A handler on the item takes the place of the action, which then isn't executed.
  if (OnClick)
    OnClick(this);
  else if (actionLink_)
    actionLink_->Execute(this);
}

// Refreshes this item and the whole tree below it from their actions. The loop runs over a copy of
// the list, as an update may insert or remove items and so invalidate iterators into items_.
void TMenuItem::InitiateAction() {
  if (actionLink_) actionLink_->Update();
  for (TMenuItem* item : std::vector<TMenuItem*>(items_)) item->InitiateAction();
}

TComponent* TMenuItem::GetParentComponent() const {
  if (!parent_) return nullptr;
  // The root item is internal to its menu, so top-level items name the menu as their parent.
  if (parent_->menu_) return parent_->menu_;
  return parent_;
}

void TMenuItem::SetParentComponent(TComponent* value) {
  // Insert throws for an item that still has a parent, so it has to leave the old one first. A
  // value that is neither a menu nor an item leaves it detached.
  if (parent_) parent_->Remove(this);
  if (auto* menu = dynamic_cast<TMenu*>(value)) menu->Items()->Add(this);
  else if (auto* item = dynamic_cast<TMenuItem*>(value)) item->Add(this);
}

void TMenuItem::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // Items with another owner, such as those built in code with none, are passed over.
  for (TMenuItem* item : items_)
    if (item->Owner() == root) proc(item);
}

void TMenuItem::SetChildOrder(TComponent* child, int order) {
  if (auto* item = dynamic_cast<TMenuItem*>(child); item && item->parent_ == this) item->SetMenuIndex(order);
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The link points at an action that is going away. The item keeps the values it last copied.
  if (operation == opRemove && actionLink_ && component == actionLink_->Action()) actionLink_.reset();
}

void TMenuItem::MenuChanged(bool rebuild) {
  // An item outside a menu has no one to tell, so trees can be built up before they are attached.
  if (TMenu* menu = GetParentMenu()) menu->MenuChanged(this, rebuild);
}

// ---- TMenu -------------------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TMenu) { p.Object(u"Images", &TMenu::Images, &TMenu::SetImages); }

TMenu::TMenu(TComponent* owner) : TComponent(owner) {
  items_ = std::make_unique<TMenuItem>(nullptr);
  // This back pointer marks the root; GetParentMenu and GetParentComponent depend on it.
  items_->menu_ = this;
}

TMenu::~TMenu() {
  Destroying();
  // The items go while the menu's other members still exist, because the root item points back to
  // it.
  items_.reset();
}

void TMenu::SetImages(TCustomImageList* value) {
  images_ = value;
  if (value) value->FreeNotification(this);
}

// Searches depth first in item order, so the first match wins. A hidden item also hides its
// sub-items' shortcuts, but a disabled one is still found and left to IsShortCut.
static TMenuItem* FindShortCutIn(TMenuItem* parent, TShortCut sc) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    if (item->ShortCut() == sc) return item;
    if (TMenuItem* deeper = FindShortCutIn(item, sc)) return deeper;
  }
  return nullptr;
}

TMenuItem* TMenu::FindShortCut(TShortCut shortCut) const {
  // Items without a shortcut hold 0 as well, so a search for 0 would return the first visible one
  // of them.
  if (shortCut == 0) return nullptr;
  return FindShortCutIn(items_.get(), shortCut);
}

bool TMenu::IsShortCut(TMessage& message) {
  TMenuItem* item = FindShortCut(ShortCutFromMessage(message));
  if (!item) return false;
  // The actions are updated before Enabled is read, so that the decision rests on the present
  // state and not on the one from the last time the menu was shown.
  item->InitiateAction();
  if (!item->Enabled()) return false;
  item->Click();
  return true;
}

void TMenu::GetChildren(const TGetChildProc& proc, TComponent* root) { items_->GetChildren(proc, root); }

void TMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == images_) images_ = nullptr;
}

// ---- The look of pop-up menus -----------------------------------------------------------------------------------
namespace {
// The one look shared by the pop-up menus, created on first use and returned by reference so that
// SetPopupMenuLook can replace it.
TPopupMenuLook& LookInUse() {
  static TPopupMenuLook look;
  return look;
}
}  // namespace

const TPopupMenuLook& PopupMenuLook() { return LookInUse(); }
// An open menu isn't repainted by this; Paint reads the look anew, so the new colours appear with
// the next paint.
void SetPopupMenuLook(const TPopupMenuLook& look) { LookInUse() = look; }

// ---- The pop-up window ---------------------------------------------------------------------------------------------
// One level of an open pop-up menu: the visible items of one parent item.
class TPopupMenuWindow : public TCustomControl {
  LUMIVO_CLASS(TPopupMenuWindow, TCustomControl)

public:
  TPopupMenuWindow(TPopupMenu* menu, TMenuItem* parentItem)
      : TCustomControl(nullptr), menu_(menu), parentItem_(parentItem) {
    // Stays hidden until OpenAt has worked out size and place.
    SetVisible(false);
    if (Screen) Font()->Assign(Screen->MenuFont());
    SetColor(PopupMenuLook().Background);
    // The visible items are collected once, on opening. Row indices throughout this class count in
    // items_, not in the parent item, whose hidden items would shift them.
    for (int i = 0; i < parentItem->Count(); ++i)
      if (parentItem->Items(i)->Visible()) items_.push_back(parentItem->Items(i));
  }

  // Measure, ItemRect and with it hit testing and painting share these heights, so rows are found
  // where they are drawn.
  static constexpr int kItemHeight = 22;
  static constexpr int kLineHeight = 8;
  static constexpr int kBorder = 2;

  // The size the window needs, measured on a memory DC, so it can be asked before the window has a
  // handle.
  TSize Measure() {
    HDC dc = CreateCompatibleDC(nullptr);
    TFont bold;
    bold.Assign(Font());
    bold.SetStyle(Font()->Style() + TFontStyles{fsBold});
    HGDIOBJ old = SelectObject(dc, GetFontHandle(*Font()));
    int textW = 0, shortW = 0, h = 0;
    for (TMenuItem* item : items_) {
      if (item->IsLine()) {
        h += kLineHeight;
        continue;
      }
      h += kItemHeight;
      // The default item is drawn bold and has to be measured bold, or its wider text might not
      // fit.
      SelectObject(dc, GetFontHandle(item->Default() ? bold : *Font()));
      SIZE s{};
      UnicodeString text = StripHotkey(CaptionText(item));
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
      textW = std::max<int>(textW, s.cx);
      UnicodeString sc = ShortCutText(item);
      if (!sc.empty()) {
        GetTextExtentPoint32W(dc, sc.c_str(), static_cast<int>(sc.size()), &s);
        shortW = std::max<int>(shortW, s.cx);
      }
    }
    // The DC gets its first font back before it is deleted, so neither menu font is still selected
    // when it is released.
    SelectObject(dc, old);
    DeleteDC(dc);
    // With a widest text of 80, a widest shortcut of 40, three items and one line, the width is 24
    // + 80 + 64 + 24 + 4 = 196 and the height 3 * 22 + 8 + 4 = 78. The shortcut column and its gap
    // vanish when no item has one.
    return TSize(24 + textW + (shortW ? 24 + shortW : 0) + 24 + 2 * kBorder, h + 2 * kBorder);
  }

  // A caption may carry its shortcut text after a tab ("&Close\tAlt+F4").
  static UnicodeString CaptionText(const TMenuItem* item) {
    UnicodeString caption = item->Caption();
    // Without a tab, find returns npos and substr gives the whole caption.
    return caption.substr(0, caption.find(u'\t'));
  }
  static UnicodeString ShortCutText(const TMenuItem* item) {
    UnicodeString caption = item->Caption();
    size_t tab = caption.find(u'\t');
    // Text after the tab wins over the item's own shortcut, and is shown as it stands.
    return tab == UnicodeString::npos ? ShortCutToText(item->ShortCut()) : caption.substr(tab + 1);
  }

  void OpenAt(int x, int y) {
    TSize size = Measure();
    TRect work = Screen ? Screen->WorkAreaRect() : TRect(0, 0, 1280, 1024);
    // Pushes the menu back into the work area: at a right edge of 1920, a menu 196 wide asked for
    // at 1800 opens at 1724.
    if (x + size.cx > work.Right) x = work.Right - size.cx;
    if (y + size.cy > work.Bottom) y = work.Bottom - size.cy;
    // The left and top limits come last, so a menu larger than the work area is cut off at its far
    // end and still shows its first items.
    x = std::max<int>(x, work.Left);
    y = std::max<int>(y, work.Top);
    SetBounds(x, y, size.cx, size.cy);
    HandleNeeded();
    // Shown without activation, so the window the user was working in stays the active one.
    SetWindowPos(WindowHandle(), HWND_TOPMOST, x, y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
  }

  // The row rectangle of an item (client coordinates).
  TRect ItemRect(int index) {
    // Rows have two heights, so the position is summed from the top: after one item and one line,
    // row 2 starts at 2 + 22 + 8 = 32. The index must be valid.
    int y = kBorder;
    for (int i = 0; i < index; ++i) y += items_[static_cast<size_t>(i)]->IsLine() ? kLineHeight : kItemHeight;
    int h = items_[static_cast<size_t>(index)]->IsLine() ? kLineHeight : kItemHeight;
    return TRect(kBorder, y, Width() - kBorder, y + h);
  }

  // Gives -1 on the frame as well as outside the window; Selectable and OpenSubMenu accept that
  // value.
  int ItemAt(const TPoint& p) {
    if (!ClientRect().Contains(p)) return -1;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
      if (ItemRect(i).Contains(p)) return i;
    return -1;
  }

  // Checks the range itself, so callers may pass -1. Lines and disabled items can be highlighted
  // by the mouse but not picked or opened.
  bool Selectable(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    TMenuItem* item = items_[static_cast<size_t>(index)];
    return !item->IsLine() && item->Enabled();
  }

  void SetHighlight(int index) {
    // The mouse reports many moves within one row; without this test each would repaint the
    // window.
    if (index == highlight_) return;
    highlight_ = index;
    Invalidate();
  }

  int Highlight() const { return highlight_; }
  TMenuItem* HighlightedItem() const {
    return highlight_ >= 0 && highlight_ < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(highlight_)]
                                                                           : nullptr;
  }
  const std::vector<TMenuItem*>& Items() const { return items_; }
  TMenuItem* ParentItem() const { return parentItem_; }

  void MoveHighlight(bool down) {
    int n = static_cast<int>(items_.size());
    if (n == 0) return;
    int i = highlight_;
    // At most one round, so the loop ends with the highlight unchanged when there are nothing but
    // lines. Disabled items are not skipped, which is why HandleMenuKey asks Selectable before
    // acting.
    for (int step = 0; step < n; ++step) {
      i = down ? (i + 1 + n) % n : (i - 1 + n) % n;
      if (i < 0) i = down ? 0 : n - 1;
      if (!items_[static_cast<size_t>(i)]->IsLine()) {
        SetHighlight(i);
        return;
      }
    }
  }

protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    // A bare pop-up without border or caption, so the window's rectangle is also its client area;
    // WndProc counts on that when it converts mouse points.
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = nullptr;
  }

  void Paint() override {
    const TPopupMenuLook& look = PopupMenuLook();
    TCanvas* c = Canvas();
    TRect client = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(look.Background);
    c->FillRect(client);
    c->Brush()->SetColor(look.Frame);
    c->FrameRect(client);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
      TMenuItem* item = items_[static_cast<size_t>(i)];
      TRect r = ItemRect(i);
      if (item->IsLine()) {
        c->Pen()->SetColor(look.Line);
        c->MoveTo(r.Left + 4, r.Top + r.Height() / 2);
        c->LineTo(r.Right - 4, r.Top + r.Height() / 2);
        continue;
      }
      bool hot = i == highlight_;
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(hot ? look.HotBackground : look.Background);
      c->FillRect(r);
      // Disabled wins over highlighted for the text, though the row still gets the highlighted
      // background.
      c->Font()->SetColor(!item->Enabled() ? look.DisabledText : hot ? look.HotText : look.Text);
      // With a clear brush the text doesn't paint a box over the row's background. The solid
      // shapes below switch it back for a moment.
      c->Brush()->SetStyle(bsClear);
      if (item->Checked()) {
        // In a row 22 high this is a square of 10 by 10, inside the 24 pixels kept free left of
        // the text. Radio items get a circle in it, others a filled square.
        TRect mark(r.Left + 6, r.Top + 6, r.Left + 16, r.Bottom - 6);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(c->Font()->Color());
        if (item->RadioItem()) c->Ellipse(mark);
        else c->FillRect(mark);
        c->Brush()->SetStyle(bsClear);
      }
      // The 24 on the left matches the first term of Measure's width; the 20 on the right leaves
      // room for the sub-menu arrow.
      TRect textRect(r.Left + 24, r.Top, r.Right - 20, r.Bottom);
      // The default item (what a double click would do) is bold.
      TFontStyles plain = c->Font()->Style();
      if (item->Default()) c->Font()->SetStyle(plain + TFontStyles{fsBold});
      c->TextRect(textRect, CaptionText(item), TTextFormat{tfLeft, tfVerticalCenter, tfSingleLine});
      UnicodeString sc = ShortCutText(item);
      // Right-aligned in the same rectangle as the caption, which Measure made wide enough for
      // both. An "&" here is drawn as a character and not taken as an accelerator mark.
      if (!sc.empty()) c->TextRect(textRect, sc, TTextFormat{tfRight, tfVerticalCenter, tfSingleLine, tfNoPrefix});
      // The canvas font serves the following rows too, so bold has to be taken off again.
      c->Font()->SetStyle(plain);
      if (item->Count() > 0) {
        // A sub-menu's arrow: a small solid triangle pointing right, in the text's colour.
        const int midY = (r.Top + r.Bottom) / 2;
        const TPoint arrow[] = {TPoint(r.Right - 13, midY - 4), TPoint(r.Right - 9, midY), TPoint(r.Right - 13, midY + 4)};
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(c->Font()->Color());
        c->Pen()->SetColor(c->Font()->Color());
        c->Polygon(arrow);
        c->Brush()->SetStyle(bsClear);
      }
    }
  }

  void WndProc(TMessage& m) override;

private:
  // Not owned: the pop-up menu creates this window, lists it in windows_ and deletes it in
  // CloseLevels.
  TPopupMenu* menu_;
  TMenuItem* parentItem_;
  std::vector<TMenuItem*> items_;
  // An index into items_, or -1 for no highlighted row.
  int highlight_ = -1;
};

LUMIVO_IMPLEMENT_CLASS(TPopupMenuWindow)

void TPopupMenuWindow::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      // The outermost level holds the capture: find the level under the mouse.
      POINT screen = PointFromLParam(m.LParam);
      ::ClientToScreen(WindowHandle(), &screen);
      TPopupMenuWindow* target = nullptr;
      // Searched from the deepest level up, because a sub-menu overlaps the edge of its parent and
      // lies on top of it.
      for (auto it = menu_->windows_.rbegin(); it != menu_->windows_.rend(); ++it) {
        TPopupMenuWindow* w = *it;
        if (w->WindowHandle() && w->BoundsRect().Contains(TPoint(screen))) {
          target = w;
          break;
        }
      }
      if (!target) {
        // A press outside the levels closes the menu. A move outside them just takes the highlight
        // off the deepest level, and the open sub-menus stay.
        if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_RBUTTONDOWN) menu_->CloseMenu();
        else if (m.Msg == WM_MOUSEMOVE && !menu_->windows_.empty()) menu_->windows_.back()->SetHighlight(-1);
        return;
      }
      TPoint local = TPoint(screen) - target->BoundsRect().TopLeft();
      int index = target->ItemAt(local);
      if (m.Msg == WM_MOUSEMOVE) {
        target->SetHighlight(index);
        // Also called for -1 and for rows without sub-items, which closes the levels below the one
        // under the mouse.
        menu_->OpenSubMenu(target, index);
      } else if (m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP) {
        // The release picks, not the press, so the button may go down on one row and come up on
        // another. Releasing on an item with sub-items leaves the menu open.
        if (target->Selectable(index)) {
          TMenuItem* item = target->items_[static_cast<size_t>(index)];
          if (item->Count() == 0) {
            // Only noted here; Popup clicks the item after its loop has ended and the windows are
            // gone.
            menu_->picked_ = item;
            menu_->CloseMenu();
          }
        }
      }
      return;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse, for example because a dialog opened, so the menu can no
      // longer see presses outside and closes. Only the outermost level holds the capture, and
      // open_ is already false when Popup gives it up itself.
      if (menu_->open_ && !menu_->windows_.empty() && menu_->windows_.front() == this &&
          reinterpret_cast<HWND>(m.LParam) != WindowHandle())
        menu_->CloseMenu();
      return;
    case WM_MOUSEACTIVATE:
      // A click on the menu must not activate it, or the user's window would lose its active
      // state.
      m.Result = MA_NOACTIVATE;
      return;
    default:
      TCustomControl::WndProc(m);
  }
}

// ---- TPopupMenu -------------------------------------------------------------------------------------------------------
static constexpr const char16_t* kPopupAlignmentNames[] = {u"paLeft", u"paRight", u"paCenter"};
static const TEnumTypeInfo PopupAlignmentTypeInfo(u"TPopupAlignment", kPopupAlignmentNames);

LUMIVO_PUBLISHED(TPopupMenu) {
  p.Enum(u"Alignment", PopupAlignmentTypeInfo, &TPopupMenu::Alignment, &TPopupMenu::SetAlignment).Default(paLeft)
   .Bool(u"AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true)
   .Event(u"OnPopup", &TPopupMenu::OnPopup)
   .Event(u"OnClose", &TPopupMenu::OnClose);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu() {
  // Cleared first, because destroying the window that holds the capture can bring
  // WM_CAPTURECHANGED to WndProc, which looks at open_.
  open_ = false;
  CloseLevels(0);
}

// Closes the deepest levels until keep of them are left: 0 closes the whole menu, 1 leaves the
// outermost. A window leaves the list before it is deleted, so messages sent during its
// destruction don't find it there.
void TPopupMenu::CloseLevels(size_t keep) {
  while (windows_.size() > keep) {
    TPopupMenuWindow* w = windows_.back();
    windows_.pop_back();
    delete w;
  }
}

// Makes the levels below the given one match the row: its sub-menu open, or nothing.
void TPopupMenu::OpenSubMenu(TPopupMenuWindow* level, int index) {
  auto it = std::find(windows_.begin(), windows_.end(), level);
  if (it == windows_.end()) return;
  // The number of windows up to and including level, which is also the index its sub-menu has in
  // windows_.
  size_t depth = static_cast<size_t>(it - windows_.begin()) + 1;
  TMenuItem* item = level->Selectable(index) ? level->Items()[static_cast<size_t>(index)] : nullptr;
  // The right sub-menu is already open; rebuilding it on mouse moves within the row would flicker
  // and lose its highlight.
  if (windows_.size() > depth && item && windows_[depth]->ParentItem() == item) return;
  CloseLevels(depth);
  if (!item || item->Count() == 0) return;
  auto* sub = new TPopupMenuWindow(this, item);
  windows_.push_back(sub);
  TRect r = level->ItemRect(index);
  // Two pixels overlap the parent on the side. Two pixels up makes up for the sub-menu's own
  // border, so its first row stands level with the row that opened it.
  sub->OpenAt(level->Left() + level->Width() - 2, level->Top() + r.Top - 2);
}

void TPopupMenu::HandleMenuKey(WPARAM key) {
  if (windows_.empty()) return;
  // Keys go to the deepest open level, wherever the mouse is.
  TPopupMenuWindow* level = windows_.back();
  switch (key) {
    case VK_ESCAPE:
      // Escape goes back one level at a time and closes the menu from the outermost. Left does the
      // same but stops there.
      if (windows_.size() > 1) CloseLevels(windows_.size() - 1);
      else CloseMenu();
      break;
    case VK_DOWN: level->MoveHighlight(true); break;
    case VK_UP: level->MoveHighlight(false); break;
    case VK_LEFT:
      if (windows_.size() > 1) CloseLevels(windows_.size() - 1);
      break;
    case VK_RIGHT:
    // Both keys open a sub-menu, but only Enter picks an item without one.
    case VK_RETURN: {
      TMenuItem* item = level->HighlightedItem();
      if (!item || !level->Selectable(level->Highlight())) break;
      if (item->Count() > 0) {
        OpenSubMenu(level, level->Highlight());
        // Opened from the keyboard, the sub-menu starts with a row highlighted, so that the next
        // key has something to act on.
        if (windows_.back() != level) windows_.back()->MoveHighlight(true);
      } else if (key == VK_RETURN) {
        picked_ = item;
        CloseMenu();
      }
      break;
    }
    default: break;
  }
}

void TPopupMenu::HandleMenuChar(WideChar ch) {
  if (windows_.empty()) return;
  TPopupMenuWindow* level = windows_.back();
  const auto& items = level->Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    TMenuItem* item = items[static_cast<size_t>(i)];
    // Accelerators are looked up in the deepest level only. The first selectable match is taken,
    // even when a later item has the same letter.
    if (!level->Selectable(i) || !IsAccel(ch, item->Caption())) continue;
    level->SetHighlight(i);
    if (item->Count() > 0) {
      OpenSubMenu(level, i);
    } else {
      picked_ = item;
      CloseMenu();
    }
    return;
  }
}

// Shows the menu and runs a message loop of its own until it closes, so the call returns after the
// picked item's handler has run. The menu's other methods steer the loop through open_ and
// picked_.
void TPopupMenu::Popup(int x, int y) {
  // The loop dispatches messages to other windows, whose handlers may ask for this menu again
  // while it is open.
  if (open_) return;
  popupPoint_ = TPoint(x, y);
  // OnPopup comes first, as it may add, hide or change items; then the actions update them, and
  // only then are the visible ones counted. With none visible nothing opens, and OnClose isn't
  // called either.
  DoPopup(this);
  Items()->InitiateAction();
  bool any = false;
  for (int i = 0; i < Items()->Count(); ++i) any = any || Items()->Items(i)->Visible();
  if (!any) return;
  open_ = true;
  picked_ = nullptr;
  auto* top = new TPopupMenuWindow(this, Items());
  windows_.push_back(top);
  auto finish = [&]() {
    // Has to come before ReleaseCapture, whose WM_CAPTURECHANGED then finds the menu already
    // closed.
    open_ = false;
    if (GetCapture() && !windows_.empty() && GetCapture() == windows_.front()->WindowHandle()) ReleaseCapture();
    CloseLevels(0);
  };
  try {
    TSize size = top->Measure();
    // For x = 500 and a width of 196, paRight starts at 304 and paCenter at 402. OpenAt may still
    // move it into the work area.
    int left = alignment_ == paRight ? x - size.cx : alignment_ == paCenter ? x - size.cx / 2 : x;
    top->OpenAt(left, y);
    // With the capture, mouse messages over other windows arrive here too; WndProc needs them to
    // notice a press outside and to serve the sub-menus.
    SetCapture(top->WindowHandle());
    while (open_) {
      TMsg msg;
      // Only looks, leaving the message for GetMessage. An empty queue means the menu is about to
      // wait, the moment for MenuIdle.
      if (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        MenuIdle();
        // MenuIdle may have closed the menu; GetMessage would then block until some unrelated
        // message came.
        if (!open_) break;
      }
      if (!::GetMessage(&msg, nullptr, 0, 0)) {
        // WM_QUIT was meant for the application's own loop, so it is posted again after this loop
        // has taken it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      // Key messages are handled here and never dispatched, so the window with the focus doesn't
      // get them while the menu is open.
      if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        HandleMenuKey(msg.wParam);
        // Not translated once the key has closed the menu: the resulting WM_CHAR would come after
        // this loop and reach the focused window.
        if (open_) TranslateMessage(&msg);  // a typed character picks by accelerator
        continue;
      }
      if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) continue;
      if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
        HandleMenuChar(static_cast<WideChar>(msg.wParam));
        continue;
      }
      try {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      } catch (...) {
        // An exception from a dispatched message is reported like any other in the application,
        // and the menu stays open.
        if (Application) Application->HandleException(this);
      }
      FreeDeviceContexts();
    }
  } catch (...) {
    // Covers errors outside the dispatch, such as in measuring or key handling: the windows and
    // the capture are released before the exception goes on.
    finish();
    throw;
  }
  finish();
  DoClose();
  // Taken out and cleared before the click, because the handler may open this menu again, and that
  // call uses picked_ itself. By now the windows are closed and OnClose has run.
  TMenuItem* item = picked_;
  picked_ = nullptr;
  if (item) item->Click();
}

// Only sets the flag; the loop in Popup sees it and deletes the windows. So a level's WndProc can
// call this without being deleted while it runs.
void TPopupMenu::CloseMenu() { open_ = false; }

HWND TPopupMenu::PopupWindow() const { return windows_.empty() ? nullptr : windows_.front()->WindowHandle(); }

TMenuItem* TPopupMenu::HighlightedItem() const {
  // From the deepest level up, since a parent level keeps its highlight while its sub-menu is
  // open.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if (TMenuItem* item = (*it)->HighlightedItem()) return item;
  return nullptr;
}

void TPopupMenu::DoPopup(TObject* sender) {
  if (OnPopup) OnPopup(sender);
}

void TPopupMenu::DoClose() {
  if (OnClose) OnClose(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
  TMenu::Notification(component, operation);
  // The component is being destroyed, so the pointer to it has to go.
  if (operation == opRemove && component == popupComponent_) popupComponent_ = nullptr;
}

// ---- Building menus in code -----------------------------------------------------------------------------------------
TMenuItem* NewItem(const UnicodeString& caption, TShortCut shortCut, bool checked, bool enabled, TNotifyEvent onClick,
                   const UnicodeString& name) {
  // Created without an owner: the caller must add it to a menu or item, which then deletes it, or
  // delete it itself.
  auto* item = new TMenuItem(nullptr);
  item->SetName(name);
  item->SetCaption(caption);
  item->SetShortCut(shortCut);
  item->SetChecked(checked);
  item->SetEnabled(enabled);
  item->OnClick = std::move(onClick);
  return item;
}

TMenuItem* NewLine() {
  auto* item = new TMenuItem(nullptr);
  // A separator is an ordinary item whose caption is "-".
  item->SetCaption(u"-");
  return item;
}

TMenuItem* NewSubMenu(const UnicodeString& caption, std::initializer_list<TMenuItem*> items, const UnicodeString& name) {
  auto* item = new TMenuItem(nullptr);
  item->SetName(name);
  item->SetCaption(caption);
  // The new item takes over the sub-items in the order given. Add throws for one that already has
  // a parent, and skips null.
  for (TMenuItem* sub : items) item->Add(sub);
  return item;
}
