#pragma once
// Actions: commands with a caption, hint, shortcut and state shared by the
// controls and menu items linked to them; action lists group them and run
// their shortcuts.
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Component.h"

class TBasicAction;
class TControl;
class TCustomActionList;
class TCustomImageList;

using TShortCut = Word;

// ---- Links -------------------------------------------------------------------------------------
// The tie between an action and one client (a control or a menu item): the
// action tells the link about each change; the link passes on those the
// client still shows as the action had them ("linked" values).
class TBasicActionLink : public TObject {
public:
  explicit TBasicActionLink(TObject* client) : clientObject_(client) {}
  ~TBasicActionLink() override;
  TBasicAction* Action() const { return action_; }
  virtual void SetAction(TBasicAction* value);
  virtual bool Execute(TComponent* target = nullptr);
  virtual bool Update();
  TNotifyEvent OnChange;
  TObject* ClientObject() const { return clientObject_; }

protected:
  friend class TBasicAction;
  virtual void Change();

private:
  TObject* clientObject_;
  TBasicAction* action_ = nullptr;
};

class TActionLink : public TBasicActionLink {
public:
  using TBasicActionLink::TBasicActionLink;
  virtual bool IsCaptionLinked();
  virtual bool IsCheckedLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsGroupIndexLinked();
  virtual bool IsHelpContextLinked();
  virtual bool IsHintLinked();
  virtual bool IsImageIndexLinked();
  virtual bool IsShortCutLinked();
  virtual bool IsVisibleLinked();
  virtual void SetCaption(const UnicodeString& value) {}
  virtual void SetChecked(bool value) {}
  virtual void SetEnabled(bool value) {}
  virtual void SetGroupIndex(Integer value) {}
  virtual void SetHelpContext(Integer value) {}
  virtual void SetHint(const UnicodeString& value) {}
  virtual void SetImageIndex(Integer value) {}
  virtual void SetShortCut(TShortCut value) {}
  virtual void SetVisible(bool value) {}
};

// The link of a control: caption, enabled, hint, visible and help context.
class TControlActionLink : public TActionLink {
public:
  explicit TControlActionLink(TControl* client);
  TControl* Client() const { return client_; }
  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHelpContextLinked() override;
  bool IsHintLinked() override;
  bool IsVisibleLinked() override;
  void SetCaption(const UnicodeString& value) override;
  void SetEnabled(bool value) override;
  void SetHelpContext(Integer value) override;
  void SetHint(const UnicodeString& value) override;
  void SetVisible(bool value) override;

private:
  TControl* client_;
};

// ---- Actions ----------------------------------------------------------------------------------
class TBasicAction : public TComponent {
  LUMIVO_CLASS(TBasicAction, TComponent)

public:
  explicit TBasicAction(TComponent* owner) : TComponent(owner) {}
  ~TBasicAction() override;

  // OnExecute (true when it ran); descendants add the list's and the
  // application's handling.
  virtual bool Execute();
  // OnUpdate (true when it ran).
  virtual bool Update();
  virtual bool HandlesTarget(TObject* target) { return false; }
  virtual void ExecuteTarget(TObject* target) {}
  virtual void UpdateTarget(TObject* target) {}
  // The component that executed the action last (the client of the link).
  TComponent* ActionComponent() const { return actionComponent_; }
  void SetActionComponent(TComponent* value);
  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);
  int ClientCount() const { return static_cast<int>(clients_.size()); }

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;
  TNotifyEvent OnChange;

protected:
  virtual void Change();
  void Notification(TComponent* component, TOperation operation) override;
  std::vector<TBasicActionLink*> clients_;

private:
  TComponent* actionComponent_ = nullptr;
};

// An action that can live in an action list.
class TContainedAction : public TBasicAction {
  LUMIVO_CLASS(TContainedAction, TBasicAction)

public:
  explicit TContainedAction(TComponent* owner) : TBasicAction(owner) {}
  ~TContainedAction() override;
  TCustomActionList* ActionList() const { return actionList_; }
  void SetActionList(TCustomActionList* value);
  UnicodeString Category() const { return category_; }
  void SetCategory(const UnicodeString& value);
  Integer Index() const;
  void SetIndex(Integer value);
  // The list's OnExecute, then the application's OnActionExecute, then
  // OnExecute, then CM_ACTIONEXECUTE to the application window.
  bool Execute() override;
  bool Update() override;
  bool HasParent() const override { return actionList_ != nullptr; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* value) override;

private:
  friend class TCustomActionList;
  TCustomActionList* actionList_ = nullptr;
  UnicodeString category_;
};

class TCustomAction : public TContainedAction {
  LUMIVO_CLASS(TCustomAction, TContainedAction)

public:
  explicit TCustomAction(TComponent* owner) : TContainedAction(owner) {}

  UnicodeString Caption() const { return caption_; }
  void SetCaption(const UnicodeString& value);
  bool Checked() const { return checked_; }
  // Checking an action of a group (GroupIndex > 0) unchecks the others.
  void SetChecked(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  Integer GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Integer value);
  Integer HelpContext() const { return helpContext_; }
  void SetHelpContext(Integer value);
  UnicodeString Hint() const { return hint_; }
  void SetHint(const UnicodeString& value);
  Integer ImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  // Without an OnExecute handler (and nobody else handling it) the action
  // disables itself on update.
  bool DisableIfNoHandler() const { return disableIfNoHandler_; }
  void SetDisableIfNoHandler(bool value) { disableIfNoHandler_ = value; }
  // Secondary shortcuts besides ShortCut.
  std::vector<TShortCut> SecondaryShortCuts;

  // Nothing while disabled; Update first, AutoCheck toggles Checked.
  bool Execute() override;
  bool Update() override;
  // The shortcut is this action's (ShortCut or a secondary one).
  bool HandlesShortCut(TShortCut shortCut) const;

protected:
  bool disableIfNoHandler_ = false;

private:
  template <class F>
  void ForLinks(F f);
  UnicodeString caption_;
  bool checked_ = false;
  bool enabled_ = true;
  Integer groupIndex_ = 0;
  Integer helpContext_ = 0;
  UnicodeString hint_;
  Integer imageIndex_ = -1;
  TShortCut shortCut_ = 0;
  bool visible_ = true;
  bool autoCheck_ = false;
  bool checking_ = false;
};

class TAction : public TCustomAction {
  LUMIVO_CLASS(TAction, TCustomAction)

public:
  explicit TAction(TComponent* owner) : TCustomAction(owner) { disableIfNoHandler_ = true; }
};

// ---- Action lists --------------------------------------------------------------------------------
using TActionEvent = std::function<void(TBasicAction* action, bool& handled)>;
enum TActionListState { asNormal, asSuspended, asSuspendedEnabled };

class TCustomActionList : public TComponent {
  LUMIVO_CLASS(TCustomActionList, TComponent)

public:
  explicit TCustomActionList(TComponent* owner) : TComponent(owner) {}
  ~TCustomActionList() override;

  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TContainedAction* Actions(int index) const;
  void AddAction(TContainedAction* action);
  void RemoveAction(TContainedAction* action);
  int IndexOfAction(const TContainedAction* action) const;
  void MoveAction(TContainedAction* action, int index);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  TActionListState State() const { return state_; }
  void SetState(TActionListState value);

  // OnExecute / OnUpdate of the list; handled answers.
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);
  // Runs the enabled action with that shortcut; true when one ran.
  bool IsShortCut(TShortCut shortCut);
  // Updates every action (an idle pass of the application).
  void UpdateActions();

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void SetChildOrder(TComponent* child, int order) override;

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  virtual void Change();

private:
  friend class TContainedAction;
  std::vector<TContainedAction*> actions_;
  TCustomImageList* images_ = nullptr;
  TActionListState state_ = asNormal;
};

class TActionList : public TCustomActionList {
  LUMIVO_CLASS(TActionList, TCustomActionList)

public:
  explicit TActionList(TComponent* owner) : TCustomActionList(owner) {}
};
