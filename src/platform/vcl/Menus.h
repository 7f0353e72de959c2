#pragma once
// Menus: menu items (captions with "&" accelerators, "-" separators,
// check marks, shortcuts, sub-menus, actions) and pop-up menus, shown in a
// window of our own and drawn through the drawing layer.
#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Controls.h"

class TMenu;
class TMenuItem;
class TCustomImageList;

// ---- Shortcuts ------------------------------------------------------------------------------
using TShortCut = Word;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(Word key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);
// "Ctrl+S", "Shift+Ctrl+F1", "Alt+Enter"; empty for none.
UnicodeString ShortCutToText(TShortCut shortCut);
// The reverse (modifier names A-Z case ignored); 0 when not understood.
TShortCut TextToShortCut(const UnicodeString& text);
// The shortcut of a key message (WParam the key, LParam the key data; the
// shift keys as held now).
TShortCut ShortCutFromMessage(const TMessage& message);

// ---- Menu items ------------------------------------------------------------------------------------
// The link of a menu item: caption, checked, enabled, hint, image, shortcut,
// visible, help context and group.
class TMenuActionLink : public TActionLink {
public:
  explicit TMenuActionLink(TMenuItem* client);
  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHelpContextLinked() override;
  bool IsHintLinked() override;
  bool IsGroupIndexLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  void SetCaption(const UnicodeString& value) override;
  void SetChecked(bool value) override;
  void SetEnabled(bool value) override;
  void SetHelpContext(Integer value) override;
  void SetHint(const UnicodeString& value) override;
  void SetImageIndex(Integer value) override;
  void SetShortCut(TShortCut value) override;
  void SetVisible(bool value) override;
  void SetGroupIndex(Integer value) override;

private:
  TMenuItem* client_;
};

class TMenuItem : public TComponent {
  LUMIVO_CLASS(TMenuItem, TComponent)

public:
  explicit TMenuItem(TComponent* owner);
  // Frees the sub-items.
  ~TMenuItem() override;

  // ---- Tree
  int Count() const { return static_cast<int>(items_.size()); }
  // EMenuError "Menu index out of range" for a bad index.
  TMenuItem* Items(int index) const;
  TMenuItem* operator[](int index) const { return Items(index); }
  // Adds at the end (EMenuError "Menu inserted twice" for an item that has a parent).
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item out (not freed).
  void Remove(TMenuItem* item);
  // Frees the item at the index.
  void Delete(int index);
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  // The sub-item whose caption (without "&") equals the text, A-Z case ignored.
  TMenuItem* Find(const UnicodeString& caption) const;
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }
  void SetMenuIndex(int value);
  // The menu the item belongs to (through its parents).
  TMenu* GetParentMenu() const;
  bool IsLine() const { return caption_ == u"-"; }

  // ---- Properties
  UnicodeString Caption() const { return caption_; }
  void SetCaption(const UnicodeString& value);
  bool Checked() const { return checked_; }
  // In a radio group (RadioItem and GroupIndex), checking unchecks the others.
  void SetChecked(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool value);
  Integer GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Integer value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut value);
  UnicodeString Hint() const { return hint_; }
  void SetHint(const UnicodeString& value) { hint_ = value; }
  Integer ImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);
  Integer HelpContext() const { return helpContext_; }
  void SetHelpContext(Integer value) { helpContext_ = value; }
  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);

  // OnClick (or the action) when enabled; AutoCheck toggles Checked first.
  virtual void Click();
  // Updates the item's action, and those of the sub-items.
  void InitiateAction();
  virtual void ActionChange(TObject* sender, bool checkDefaults);

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* value) override;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, int order) override;

  TNotifyEvent OnClick;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  virtual void MenuChanged(bool rebuild);

private:
  friend class TMenu;
  void TurnSiblingsOff();
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on the root item of a menu
  UnicodeString caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool default_ = false;
  bool radioItem_ = false;
  Integer groupIndex_ = 0;
  bool autoCheck_ = false;
  TShortCut shortCut_ = 0;
  UnicodeString hint_;
  Integer imageIndex_ = -1;
  Integer helpContext_ = 0;
  std::unique_ptr<TMenuActionLink> actionLink_;
};

LUMIVO_EXCEPTION_CLASS(EMenuError, Exception)

// A menu: a root item whose sub-items are the menu's items.
class TMenu : public TComponent {
  LUMIVO_CLASS(TMenu, TComponent)

public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;
  TMenuItem* Items() const { return items_.get(); }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  // The enabled, visible item (at any depth) with the shortcut of the key
  // message is clicked; true when one was.
  bool IsShortCut(TMessage& message);
  // The item with that shortcut (nil when none).
  TMenuItem* FindShortCut(TShortCut shortCut) const;
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  virtual void MenuChanged(TMenuItem* source, bool rebuild) {}

private:
  friend class TMenuItem;
  std::unique_ptr<TMenuItem> items_;
  TCustomImageList* images_ = nullptr;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenuWindow;

// A menu shown at a screen point. Popup shows it and handles the messages
// until an item is picked or the menu is dismissed (Escape, a click outside,
// CloseMenu); the picked item is clicked after the menu has closed. A
// caption may carry its shortcut text after a tab; the Default item is bold.
// The colours pop-up menus are drawn in: the system's until the program's
// skin gives its own (main thread, read when a menu paints).
struct TPopupMenuLook {
  TColor Background = clMenu;
  TColor Text = clMenuText;
  TColor HotBackground = clHighlight;
  TColor HotText = clHighlightText;
  TColor DisabledText = clGrayText;
  TColor Frame = clWindowFrame;  // the menu's outline
  TColor Line = clBtnShadow;     // separators
  bool operator==(const TPopupMenuLook&) const = default;
};
const TPopupMenuLook& PopupMenuLook();
void SetPopupMenuLook(const TPopupMenuLook& look);

class TPopupMenu : public TMenu {
  LUMIVO_CLASS(TPopupMenu, TMenu)

public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  virtual void Popup(int x, int y);
  // Dismisses an open menu (from a handler running while it is shown).
  void CloseMenu();
  bool IsOpen() const { return open_; }
  // The window of the open menu (nil when closed); sub-menus have their own.
  HWND PopupWindow() const;
  // The item under the mouse or selected with the keyboard (nil when none).
  TMenuItem* HighlightedItem() const;

  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* value) { popupComponent_ = value; }
  TPoint PopupPoint() const { return popupPoint_; }
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool value) { autoPopup_ = value; }
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment value) { alignment_ = value; }

  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

protected:
  virtual void DoPopup(TObject* sender);
  virtual void DoClose();
  // Called while the menu is open whenever its loop is about to wait for input.
  virtual void MenuIdle() {}
  void Notification(TComponent* component, TOperation operation) override;

private:
  friend class TPopupMenuWindow;
  void CloseLevels(size_t keep);
  void OpenSubMenu(TPopupMenuWindow* level, int index);
  void HandleMenuKey(WPARAM key);
  void HandleMenuChar(WideChar ch);
  TComponent* popupComponent_ = nullptr;
  TPoint popupPoint_;
  bool autoPopup_ = true;
  TPopupAlignment alignment_ = paLeft;
  bool open_ = false;
  bool closing_ = false;
  TMenuItem* picked_ = nullptr;
  std::vector<TPopupMenuWindow*> windows_;  // the open levels, outermost first
};

// Helpers that build menus in code.
TMenuItem* NewItem(const UnicodeString& caption, TShortCut shortCut, bool checked, bool enabled,
                   TNotifyEvent onClick, const UnicodeString& name = UnicodeString());
TMenuItem* NewLine();
TMenuItem* NewSubMenu(const UnicodeString& caption, std::initializer_list<TMenuItem*> items,
                      const UnicodeString& name = UnicodeString());
