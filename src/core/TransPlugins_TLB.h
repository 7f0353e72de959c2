#pragma once
// The interfaces of the transition plug-in manager in TransPluginsMgr.so:
// groups of transitions, each transition with a name, an identifier and two
// capability flags. Results are status codes; values come back through the
// out parameters.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

// A transition identifier: the identifier text of the transition. The
// manager hands out pointers to its own texts (valid while it lives); the
// program passes them back unchanged, or passes identifier texts it kept in
// project data.
using TTransitionId = const char16_t*;

class ITransPluginItem : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{6B0F2A61-3C84-4E0B-9A2D-7D51C3E8B402}");
  virtual HRESULT GetSupportsDivision(WordBool* value) noexcept = 0;
  virtual HRESULT GetSupportsRotation(WordBool* value) noexcept = 0;
  virtual HRESULT GetName(WideString* name) noexcept = 0;
  virtual HRESULT GetId(TTransitionId* id) noexcept = 0;

protected:
  ~ITransPluginItem() = default;
};

class ITransPluginGroup : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{0E4C7B95-81A6-4F37-B2D9-5A13E6C0F718}");
  virtual HRESULT GetName(WideString* name) noexcept = 0;
  virtual HRESULT GetItemCount(Integer* count) noexcept = 0;
  virtual HRESULT GetItem(Integer index, ITransPluginItem** item) noexcept = 0;
  // S_OK and the item when the group holds a transition with that
  // identifier (compared without regard to A-Z case); a failing result and
  // nil otherwise.
  virtual HRESULT FindItem(TTransitionId id, ITransPluginItem** item) noexcept = 0;

protected:
  ~ITransPluginGroup() = default;
};

class ITransPluginManager : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{053A7752-DBF3-4D98-BF0A-1A9CA6F52B89}");
  virtual HRESULT GetGroupCount(Integer* count) noexcept = 0;
  virtual HRESULT GetGroup(Integer index, ITransPluginGroup** group) noexcept = 0;
  // The group of that name (A-Z case ignored).
  virtual HRESULT FindGroup(const WideString& name, ITransPluginGroup** group) noexcept = 0;
  // Reads the transitions the manager offers; param is 0.
  virtual HRESULT Init(Integer param) noexcept = 0;

protected:
  ~ITransPluginManager() = default;
};

inline constexpr GUID CLSID_TransPluginManager = MakeGuid("{90CEE736-76F0-41DD-9C0F-171578EE9467}");
