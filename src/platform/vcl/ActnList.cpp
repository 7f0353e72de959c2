// Actions, their links to controls and menu items, and action lists.
#include "platform/vcl/ActnList.h"

#include <algorithm>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

// ---- Links ------------------------------------------------------------------------------------------
TBasicActionLink::~TBasicActionLink() {
  if (action_) action_->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* value) {
  if (action_ == value) return;
  if (action_) action_->UnRegisterChanges(this);
  action_ = value;
  if (action_) action_->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent* target) {
  if (!action_) return false;
  action_->SetActionComponent(target);
  struct Reset {
    TBasicAction* a;
    ~Reset() {
      if (a) a->SetActionComponent(nullptr);
    }
  } reset{action_};
  return action_->Execute();
}

bool TBasicActionLink::Update() { return action_ && action_->Update(); }

void TBasicActionLink::Change() {
  if (OnChange) OnChange(action_);
}

bool TActionLink::IsCaptionLinked() { return dynamic_cast<TCustomAction*>(Action()) != nullptr; }
bool TActionLink::IsCheckedLinked() { return dynamic_cast<TCustomAction*>(Action()) != nullptr; }
bool TActionLink::IsEnabledLinked() { return dynamic_cast<TCustomAction*>(Action()) != nullptr; }
bool TActionLink::IsGroupIndexLinked() { return dynamic_cast<TCustomAction*>(Action()) != nullptr; }
bool TActionLink::IsHelpContextLinked() { return dynamic_cast<TCustomAction*>(Action()) != nullptr; }
bool TActionLink::IsHintLinked() { return dynamic_cast<TCustomAction*>(Action()) != nullptr; }
bool TActionLink::IsImageIndexLinked() { return dynamic_cast<TCustomAction*>(Action()) != nullptr; }
bool TActionLink::IsShortCutLinked() { return dynamic_cast<TCustomAction*>(Action()) != nullptr; }
bool TActionLink::IsVisibleLinked() { return dynamic_cast<TCustomAction*>(Action()) != nullptr; }

TControlActionLink::TControlActionLink(TControl* client) : TActionLink(client), client_(client) {}

static TCustomAction* AsCustom(TBasicAction* a) { return dynamic_cast<TCustomAction*>(a); }

bool TControlActionLink::IsCaptionLinked() {
  auto* a = AsCustom(Action());
  return a && client_->Caption() == a->Caption();
}
bool TControlActionLink::IsEnabledLinked() {
  auto* a = AsCustom(Action());
  return a && client_->Enabled() == a->Enabled();
}
bool TControlActionLink::IsHelpContextLinked() {
  auto* a = AsCustom(Action());
  return a && client_->HelpContext() == a->HelpContext();
}
bool TControlActionLink::IsHintLinked() {
  auto* a = AsCustom(Action());
  return a && client_->Hint() == a->Hint();
}
bool TControlActionLink::IsVisibleLinked() {
  auto* a = AsCustom(Action());
  return a && client_->Visible() == a->Visible();
}
void TControlActionLink::SetCaption(const UnicodeString& value) {
  if (IsCaptionLinked()) return;
  client_->SetCaption(value);
}
void TControlActionLink::SetEnabled(bool value) { client_->SetEnabled(value); }
void TControlActionLink::SetHelpContext(Integer value) { client_->SetHelpContext(value); }
void TControlActionLink::SetHint(const UnicodeString& value) { client_->SetHint(value); }
void TControlActionLink::SetVisible(bool value) { client_->SetVisible(value); }

// ---- TBasicAction ----------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TBasicAction) {
  p.Event(u"OnExecute", &TBasicAction::OnExecute).Event(u"OnUpdate", &TBasicAction::OnUpdate);
}

TBasicAction::~TBasicAction() {
  auto links = clients_;
  for (TBasicActionLink* link : links) link->action_ = nullptr;
  clients_.clear();
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::SetActionComponent(TComponent* value) {
  if (actionComponent_ == value) return;
  actionComponent_ = value;
  if (value) value->FreeNotification(this);
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
  if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) clients_.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), link), clients_.end());
}

void TBasicAction::Change() {
  if (OnChange) OnChange(this);
  auto links = clients_;
  for (TBasicActionLink* link : links) link->Change();
}

void TBasicAction::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == actionComponent_) actionComponent_ = nullptr;
}

// ---- TContainedAction -------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TContainedAction) {
  p.Str(u"Category", &TContainedAction::Category, &TContainedAction::SetCategory);
}

TContainedAction::~TContainedAction() {
  if (actionList_) actionList_->RemoveAction(this);
}

void TContainedAction::SetActionList(TCustomActionList* value) {
  if (actionList_ == value) return;
  if (actionList_) actionList_->RemoveAction(this);
  if (value) value->AddAction(this);
}

void TContainedAction::SetCategory(const UnicodeString& value) {
  if (category_ == value) return;
  category_ = value;
  if (actionList_) actionList_->Change();
}

Integer TContainedAction::Index() const { return actionList_ ? actionList_->IndexOfAction(this) : -1; }

void TContainedAction::SetIndex(Integer value) {
  if (actionList_) actionList_->MoveAction(this, value);
}

bool TContainedAction::Execute() {
  if (actionList_ && actionList_->ExecuteAction(this)) return true;
  if (Application) {
    bool handled = false;
    if (Application->OnActionExecute) Application->OnActionExecute(this, handled);
    if (handled) return true;
  }
  if (TBasicAction::Execute()) return true;
  return Application && Application->ExecuteAction(this);
}

bool TContainedAction::Update() {
  if (actionList_ && actionList_->UpdateAction(this)) return true;
  if (Application) {
    bool handled = false;
    if (Application->OnActionUpdate) Application->OnActionUpdate(this, handled);
    if (handled) return true;
  }
  if (TBasicAction::Update()) return true;
  return Application && Application->UpdateAction(this);
}

TComponent* TContainedAction::GetParentComponent() const { return actionList_; }

void TContainedAction::SetParentComponent(TComponent* value) {
  if (auto* list = dynamic_cast<TCustomActionList*>(value)) SetActionList(list);
}

// ---- TCustomAction -----------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TCustomAction) {
  p.Str(u"Caption", &TCustomAction::Caption, &TCustomAction::SetCaption)
   .Bool(u"Checked", &TCustomAction::Checked, &TCustomAction::SetChecked).Default(false)
   .Bool(u"Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled).Default(true)
   .Int(u"GroupIndex", &TCustomAction::GroupIndex, &TCustomAction::SetGroupIndex).Default(0)
   .Int(u"HelpContext", &TCustomAction::HelpContext, &TCustomAction::SetHelpContext).Default(0)
   .Str(u"Hint", &TCustomAction::Hint, &TCustomAction::SetHint)
   .Int(u"ImageIndex", &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex).Default(-1)
   .Int(u"ShortCut", &TCustomAction::ShortCut, &TCustomAction::SetShortCut).Default(0)
   .Bool(u"Visible", &TCustomAction::Visible, &TCustomAction::SetVisible).Default(true)
   .Bool(u"AutoCheck", &TCustomAction::AutoCheck, &TCustomAction::SetAutoCheck).Default(false);
}
LUMIVO_IMPLEMENT_CLASS(TAction)

template <class F>
void TCustomAction::ForLinks(F f) {
  auto links = clients_;
  for (TBasicActionLink* link : links)
    if (auto* l = dynamic_cast<TActionLink*>(link)) f(l);
}

void TCustomAction::SetCaption(const UnicodeString& value) {
  if (caption_ == value) return;
  ForLinks([&](TActionLink* l) { l->SetCaption(value); });
  caption_ = value;
  Change();
}

void TCustomAction::SetChecked(bool value) {
  if (checked_ == value || checking_) return;
  checking_ = true;
  try {
    ForLinks([&](TActionLink* l) { l->SetChecked(value); });
    checked_ = value;
    if (TCustomActionList* list = ActionList(); value && groupIndex_ > 0 && list) {
      for (int i = 0; i < list->ActionCount(); ++i) {
        auto* other = dynamic_cast<TCustomAction*>(list->Actions(i));
        if (other && other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
      }
    }
    Change();
  } catch (...) {
    checking_ = false;
    throw;
  }
  checking_ = false;
}

void TCustomAction::SetEnabled(bool value) {
  if (enabled_ == value) return;
  ForLinks([&](TActionLink* l) { l->SetEnabled(value); });
  enabled_ = value;
  Change();
}

void TCustomAction::SetGroupIndex(Integer value) {
  if (groupIndex_ == value) return;
  groupIndex_ = value;
  ForLinks([&](TActionLink* l) { l->SetGroupIndex(value); });
  Change();
}

void TCustomAction::SetHelpContext(Integer value) {
  if (helpContext_ == value) return;
  ForLinks([&](TActionLink* l) { l->SetHelpContext(value); });
  helpContext_ = value;
  Change();
}

void TCustomAction::SetHint(const UnicodeString& value) {
  if (hint_ == value) return;
  ForLinks([&](TActionLink* l) { l->SetHint(value); });
  hint_ = value;
  Change();
}

void TCustomAction::SetImageIndex(Integer value) {
  if (imageIndex_ == value) return;
  ForLinks([&](TActionLink* l) { l->SetImageIndex(value); });
  imageIndex_ = value;
  Change();
}

void TCustomAction::SetShortCut(TShortCut value) {
  if (shortCut_ == value) return;
  ForLinks([&](TActionLink* l) { l->SetShortCut(value); });
  shortCut_ = value;
  Change();
}

void TCustomAction::SetVisible(bool value) {
  if (visible_ == value) return;
  ForLinks([&](TActionLink* l) { l->SetVisible(value); });
  visible_ = value;
  Change();
}

bool TCustomAction::Execute() {
  Update();
  if (!enabled_) return false;
  if (autoCheck_) SetChecked(!checked_);
  return TContainedAction::Execute();
}

bool TCustomAction::Update() {
  bool handled = TContainedAction::Update();
  // Nobody handles it: an action without a handler has nothing to run.
  if (!handled && disableIfNoHandler_ && !OnExecute) SetEnabled(false);
  return handled;
}

bool TCustomAction::HandlesShortCut(TShortCut shortCut) const {
  if (shortCut == 0) return false;
  if (shortCut_ == shortCut) return true;
  return std::find(SecondaryShortCuts.begin(), SecondaryShortCuts.end(), shortCut) != SecondaryShortCuts.end();
}

// ---- Action lists -----------------------------------------------------------------------------------------
static constexpr const char16_t* kActionListStateNames[] = {u"asNormal", u"asSuspended", u"asSuspendedEnabled"};
static const TEnumTypeInfo ActionListStateTypeInfo(u"TActionListState", kActionListStateNames);

LUMIVO_PUBLISHED(TCustomActionList) {
  p.Object(u"Images", &TCustomActionList::Images, &TCustomActionList::SetImages)
   .Enum(u"State", ActionListStateTypeInfo, &TCustomActionList::State, &TCustomActionList::SetState)
       .Default(asNormal)
   .Event(u"OnExecute", &TCustomActionList::OnExecute)
   .Event(u"OnUpdate", &TCustomActionList::OnUpdate)
   .Event(u"OnChange", &TCustomActionList::OnChange);
}
LUMIVO_IMPLEMENT_CLASS(TActionList)

TCustomActionList::~TCustomActionList() {
  Destroying();
  DestroyComponents();
  auto list = actions_;
  for (TContainedAction* a : list) RemoveAction(a);
}

TContainedAction* TCustomActionList::Actions(int index) const {
  if (index < 0 || index >= ActionCount()) throw EListError(Format(u"List index out of bounds (%d)", {index}));
  return actions_[static_cast<size_t>(index)];
}

void TCustomActionList::AddAction(TContainedAction* action) {
  if (!action || action->actionList_ == this) return;
  if (action->actionList_) action->actionList_->RemoveAction(action);
  actions_.push_back(action);
  action->actionList_ = this;
  action->FreeNotification(this);
  Change();
}

void TCustomActionList::RemoveAction(TContainedAction* action) {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  if (it == actions_.end()) return;
  actions_.erase(it);
  action->actionList_ = nullptr;
  if (!ComponentState().Contains(csDestroying)) Change();
}

int TCustomActionList::IndexOfAction(const TContainedAction* action) const {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  return it == actions_.end() ? -1 : static_cast<int>(it - actions_.begin());
}

void TCustomActionList::MoveAction(TContainedAction* action, int index) {
  int cur = IndexOfAction(action);
  if (cur < 0) return;
  actions_.erase(actions_.begin() + cur);
  index = std::clamp(index, 0, static_cast<int>(actions_.size()));
  actions_.insert(actions_.begin() + index, action);
  Change();
}

void TCustomActionList::SetImages(TCustomImageList* value) {
  images_ = value;
  if (value) value->FreeNotification(this);
}

void TCustomActionList::SetState(TActionListState value) {
  if (state_ == value) return;
  state_ = value;
  if (value == asSuspendedEnabled) {
    for (TContainedAction* a : actions_)
      if (auto* ca = dynamic_cast<TCustomAction*>(a)) ca->SetEnabled(true);
  }
}

bool TCustomActionList::ExecuteAction(TBasicAction* action) {
  if (state_ != asNormal) return true;  // suspended lists run nothing
  bool handled = false;
  if (OnExecute) OnExecute(action, handled);
  return handled;
}

bool TCustomActionList::UpdateAction(TBasicAction* action) {
  if (state_ != asNormal) return true;
  bool handled = false;
  if (OnUpdate) OnUpdate(action, handled);
  return handled;
}

bool TCustomActionList::IsShortCut(TShortCut shortCut) {
  if (state_ != asNormal || shortCut == 0) return false;
  for (TContainedAction* a : std::vector<TContainedAction*>(actions_)) {
    auto* ca = dynamic_cast<TCustomAction*>(a);
    if (!ca || !ca->HandlesShortCut(shortCut)) continue;
    ca->Update();
    if (!ca->Enabled()) continue;
    ca->Execute();
    return true;
  }
  return false;
}

void TCustomActionList::UpdateActions() {
  if (state_ != asNormal) return;
  for (TContainedAction* a : std::vector<TContainedAction*>(actions_)) a->Update();
}

void TCustomActionList::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TContainedAction* a : actions_)
    if (a->Owner() == root) proc(a);
}

void TCustomActionList::SetChildOrder(TComponent* child, int order) {
  if (auto* a = dynamic_cast<TContainedAction*>(child)) MoveAction(a, order);
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == images_) images_ = nullptr;
  if (auto* a = dynamic_cast<TContainedAction*>(component)) {
    auto it = std::find(actions_.begin(), actions_.end(), a);
    if (it != actions_.end()) {
      actions_.erase(it);
      a->actionList_ = nullptr;
    }
  }
}

void TCustomActionList::Change() {
  if (OnChange) OnChange(this);
}
