#include "core/TransPlugins.h"

#include "core/ComMgr.h"
#include "core/CompanionModule.h"

namespace {

TComPtr<ITransPluginManager> manager;

TComPtr<ITransPluginGroup> Group(Integer index) {
  TComPtr<ITransPluginGroup> group;
  if (manager && FAILED(manager->GetGroup(index, group.Put()))) group.Reset();
  return group;
}

Integer GroupCount() {
  Integer count = 0;
  if (!manager || FAILED(manager->GetGroupCount(&count)) || count < 0) return 0;
  return count;
}

Integer ItemCount(const TComPtr<ITransPluginGroup>& group) {
  Integer count = 0;
  if (!group || FAILED(group->GetItemCount(&count)) || count < 0) return 0;
  return count;
}

// The item of the first group that holds id, and that group's index.
TComPtr<ITransPluginItem> FindItem(TTransitionId id, Integer* groupIndex) {
  TComPtr<ITransPluginItem> item;
  if (!id) return item;
  const Integer count = GroupCount();
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITransPluginGroup> group = Group(i);
    if (group && SUCCEEDED(group->FindItem(id, item.Put())) && item) {
      if (groupIndex) *groupIndex = i;
      return item;
    }
  }
  item.Reset();
  return item;
}

// The item at a global index: each group covers as many indexes as it has items.
TComPtr<ITransPluginItem> ItemAt(Integer index) {
  TComPtr<ITransPluginItem> item;
  if (index < 0) return item;
  const Integer count = GroupCount();
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITransPluginGroup> group = Group(i);
    const Integer items = ItemCount(group);
    if (index < items) {
      if (FAILED(group->GetItem(index, item.Put()))) item.Reset();
      return item;
    }
    index -= items;
  }
  return item;
}

WideString ItemName(const TComPtr<ITransPluginItem>& item) {
  WideString name;
  if (item && FAILED(item->GetName(&name))) name.clear();
  return name;
}

}  // namespace

bool InitTransPlugins(Integer Param) {
  if (manager) return false;
  TComPtr<ITransPluginManager> created;
  if (!CreateComObjectFromDll(CLSID_TransPluginManager, TransPluginsMgrModuleName, created)) return false;
  manager = created;
  manager->Init(Param);
  return true;
}

bool ReleaseTransPlugins() {
  const bool had = static_cast<bool>(manager);
  manager.Reset();
  return had;
}

Integer GetTransPluginGroupCount() { return GroupCount(); }

WideString GetTransPluginGroupName(Integer Index) {
  WideString name;
  TComPtr<ITransPluginGroup> group = Group(Index);
  if (group && FAILED(group->GetName(&name))) name.clear();
  return name;
}

Integer FindTransPluginGroup(TTransitionId Id) {
  Integer index = 0;
  FindItem(Id, &index);
  return index;
}

Integer GetTransPluginCount() {
  Integer total = 0;
  const Integer count = GroupCount();
  for (Integer i = 0; i < count; ++i) total += ItemCount(Group(i));
  return total;
}

WideString GetTransPluginNameById(TTransitionId Id) { return ItemName(FindItem(Id, nullptr)); }

WideString GetTransPluginNameByIndex(Integer Index) { return ItemName(ItemAt(Index)); }

TTransitionId GetTransPluginIdByIndex(Integer Index) {
  TTransitionId id = nullptr;
  TComPtr<ITransPluginItem> item = ItemAt(Index);
  if (item && FAILED(item->GetId(&id))) id = nullptr;
  return id;
}

void GetTransPluginFlags(TTransitionId Id, bool& SupportsRotation, bool& SupportsDivision) {
  TComPtr<ITransPluginItem> item = FindItem(Id, nullptr);
  if (!item) return;
  WordBool rotation = WordFalse, division = WordFalse;
  item->GetSupportsRotation(&rotation);
  item->GetSupportsDivision(&division);
  SupportsRotation = rotation != 0;
  SupportsDivision = division != 0;
}
