// The transition plug-in manager: the groups of transitions the program
// offers, read from "Resource/Transitions.xml" beside this module:
//
//   <Transitions>
//     <Group name="fade">
//       <Transition id="{...}" name="Fade" SupportsDivision="False" SupportsRotation="False" />
//     </Group>
//   </Transitions>
//
// A group needs a name and a transition needs an id and a name; entries
// without them are skipped, as is a second transition with an id already
// listed. The drawing of the transitions is not here.
#include <string>
#include <vector>

#include "core/xml/KXxmldom.h"
#include "core/CompanionModule.h"
#include "core/SettingsFile.h"
#include "core/TransPlugins_TLB.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A text handed out through an out parameter.
HRESULT CopyOut(WideString* out, const UnicodeString& value) noexcept {
  // The null check stays outside the try block because it cannot throw. The copy may allocate, and
  // the methods that call this are noexcept, so an exception has to become a result code here.
  if (!out) return E_POINTER;
  try {
    *out = value;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// The function passes its own address, so the folder found is that of the module holding this
// code, which need not be the folder of the program that loaded it.
UnicodeString ModuleFolder() { return ModuleFolderOf(reinterpret_cast<const void*>(&ModuleFolder)); }

// One transition as read by TTransManager::Init. Its fields are const, so an item handed to
// several callers never changes under them.
class TTransItem : public TComObject<TTransItem, ITransPluginItem> {
public:
  TTransItem(UnicodeString id, UnicodeString name, bool division, bool rotation)
      : id_(std::move(id)), name_(std::move(name)), division_(division), rotation_(rotation) {}

  HRESULT GetSupportsDivision(WordBool* value) noexcept override {
    if (!value) return E_POINTER;
    *value = division_ ? WordTrue : WordFalse;
    return S_OK;
  }
  HRESULT GetSupportsRotation(WordBool* value) noexcept override {
    if (!value) return E_POINTER;
    *value = rotation_ ? WordTrue : WordFalse;
    return S_OK;
  }
  HRESULT GetName(WideString* name) noexcept override { return CopyOut(name, name_); }
  // Gives out a pointer into the item's own text rather than a copy. It holds only while the item
  // lives, so a caller must keep its reference for as long as it uses the id.
  HRESULT GetId(TTransitionId* id) noexcept override {
    if (!id) return E_POINTER;
    *id = id_.c_str();
    return S_OK;
  }

  const UnicodeString& Id() const { return id_; }

private:
  const UnicodeString id_;
  const UnicodeString name_;
  const bool division_;
  const bool rotation_;
};

// One group and its transitions in file order, which is also their index order. The group holds a
// reference to each item, and Init fills it through Add before the group is published.
class TTransGroup : public TComObject<TTransGroup, ITransPluginGroup> {
public:
  explicit TTransGroup(UnicodeString name) : name_(std::move(name)) {}

  HRESULT GetName(WideString* name) noexcept override { return CopyOut(name, name_); }
  HRESULT GetItemCount(Integer* count) noexcept override {
    if (!count) return E_POINTER;
    *count = static_cast<Integer>(items_.size());
    return S_OK;
  }
  // On success the caller receives a reference of its own and must release it. On a bad index the
  // out pointer stays null.
  HRESULT GetItem(Integer index, ITransPluginItem** item) noexcept override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // With three items the indexes 0 to 2 pass, while -1 and 3 are refused.
    if (index < 0 || index >= static_cast<Integer>(items_.size())) return E_INVALIDARG;
    *item = items_[static_cast<size_t>(index)].Get();
    (*item)->AddRef();
    return S_OK;
  }
  HRESULT FindItem(TTransitionId id, ITransPluginItem** item) noexcept override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // A null id has to be refused before the text below is built from it.
    if (!id) return E_INVALIDARG;
    try {
      const UnicodeString wanted(id);
      for (const TComPtr<TTransItem>& candidate : items_) {
        // SameText ignores case, so an id written {AB} is found as {ab} too.
        if (SameText(candidate->Id(), wanted)) {
          *item = candidate.Get();
          (*item)->AddRef();
          return S_OK;
        }
      }
      // An unknown id gives the same code as a null one, so callers cannot tell the two apart by
      // the result.
      return E_INVALIDARG;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  const UnicodeString& Name() const { return name_; }
  void Add(const TComPtr<TTransItem>& item) { items_.push_back(item); }

private:
  const UnicodeString name_;
  std::vector<TComPtr<TTransItem>> items_;
};

// Holds the groups that Init reads. Until Init has succeeded the count is 0 and every lookup fails
// with E_INVALIDARG.
class TTransManager : public TComObject<TTransManager, ITransPluginManager> {
public:
  HRESULT GetGroupCount(Integer* count) noexcept override {
    if (!count) return E_POINTER;
    *count = static_cast<Integer>(groups_.size());
    return S_OK;
  }
  HRESULT GetGroup(Integer index, ITransPluginGroup** group) noexcept override {
    if (!group) return E_POINTER;
    *group = nullptr;
    if (index < 0 || index >= static_cast<Integer>(groups_.size())) return E_INVALIDARG;
    *group = groups_[static_cast<size_t>(index)].Get();
    (*group)->AddRef();
    return S_OK;
  }
  HRESULT FindGroup(const WideString& name, ITransPluginGroup** group) noexcept override {
    if (!group) return E_POINTER;
    *group = nullptr;
    try {
      // Init does not merge groups of the same name, so when two share one, the first in the file
      // is returned.
      for (const TComPtr<TTransGroup>& candidate : groups_) {
        if (SameText(candidate->Name(), name)) {
          *group = candidate.Get();
          (*group)->AddRef();
          return S_OK;
        }
      }
      return E_INVALIDARG;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  // Reads the whole file into local lists and publishes them only at the end. A missing file, a
  // wrong root or an exception therefore leaves the manager as it was, and Init can be called
  // again. The argument is not used.
  HRESULT Init(Integer) noexcept override {
    try {
      // A second call after a success reads nothing and leaves the groups, and their indexes,
      // unchanged.
      if (initialised_) return S_FALSE;
      const UnicodeString fileName = ModuleFolder() + u"Resource/Transitions.xml";
      IXMLDocumentPtr document = LoadXmlFile(fileName);
      if (!document) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      IXMLNodePtr root = document->GetDocumentElement();
      if (!root || !SameText(root->GetNodeName(), u"Transitions")) return E_FAIL;
      std::vector<TComPtr<TTransGroup>> groups;
      // Declared outside the group loop, so an id is unique over the whole file: one listed under
      // the first group is skipped when it turns up under the second.
      std::vector<UnicodeString> ids;
      for (IXMLNodePtr g = root->GetFirstChild(); g; g = g->GetNextSibling()) {
        if (g->GetNodeType() != ELEMENT_NODE || !SameText(g->GetNodeName(), u"Group")) continue;
        const UnicodeString groupName = Trim(g->GetAttribute(u"name"));
        if (groupName.empty()) continue;
        TComPtr<TTransGroup> group(new TTransGroup(groupName));
        for (IXMLNodePtr t = g->GetFirstChild(); t; t = t->GetNextSibling()) {
          if (t->GetNodeType() != ELEMENT_NODE || !SameText(t->GetNodeName(), u"Transition")) continue;
          const UnicodeString id = Trim(t->GetAttribute(u"id"));
          const UnicodeString name = Trim(t->GetAttribute(u"name"));
          if (id.empty() || name.empty() || Known(ids, id)) continue;
          ids.push_back(id);
          group->Add(TComPtr<TTransItem>(
              new TTransItem(id, name, Flag(t, u"SupportsDivision"), Flag(t, u"SupportsRotation"))));
        }
        // A group is added even when all its transitions were skipped, so callers must expect an
        // item count of 0.
        groups.push_back(group);
      }
      // Nothing may be published earlier, or a failure halfway would leave a partial list.
      groups_ = std::move(groups);
      initialised_ = true;
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

private:
  static bool Known(const std::vector<UnicodeString>& ids, const UnicodeString& id) {
    for (const UnicodeString& known : ids)
      if (SameText(known, id)) return true;
    return false;
  }
  // True only when the attribute's text is understood as a boolean and that boolean is true; text
  // that cannot be read counts as false.
  static bool Flag(const IXMLNodePtr& node, const char16_t* name) {
    bool value = false;
    return TryTextToSettingBool(node->GetAttribute(name), value) && value;
  }

  std::vector<TComPtr<TTransGroup>> groups_;
  bool initialised_ = false;
};

}  // namespace

// Makes the manager itself rather than a class factory. Each manager has its own groups and needs
// its own Init.
LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  try {
    if (*clsid == CLSID_TransPluginManager) return CreateComObject<TTransManager>(*iid, obj);
    return CLASS_E_CLASSNOTAVAILABLE;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
