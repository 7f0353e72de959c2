#pragma once
// The jump list of Win7Utils.so: the program's recently opened documents,
// kept where the desktop looks for them. On this system that is the
// freedesktop list of recently used files, "recently-used.xbel" in the
// user's data folder ($XDG_DATA_HOME, or below LUMIVO_HOME), shared with
// every other program: entries of other programs are kept as they are, the
// file is only ever replaced whole (written beside it, then renamed over
// it), and the program keeps at most JumpListMaxPaths entries of its own.
// A file there that cannot be read as such a list is left alone: nothing is
// added to it and the call fails.
//
// Conventions as in NvBase_TLB.h: status codes, no exception crosses.
// One object serves one thread at a time.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

inline constexpr Integer JumpListMaxPaths = 100;

class IJumpList : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{10F11C68-C78C-4D3D-A433-B1EC16F446B3}");
  // Names the program (its application id, recorded with every entry it
  // adds) and the extension of its documents (".kvr"); E_INVALIDARG when
  // either is empty. Needed before AddRecentPath.
  virtual HRESULT RegisterApplication(const WideString& appId, const WideString& extension) noexcept = 0;
  // Records the absolute path as used now: a path already listed is
  // updated (its time and the program's count), others are added.
  // E_INVALIDARG for a relative path, E_UNEXPECTED before
  // RegisterApplication, E_FAIL when the list cannot be read or written.
  virtual HRESULT AddRecentPath(const WideString& path) noexcept = 0;

protected:
  ~IJumpList() = default;
};

inline constexpr char16_t Win7UtilsModuleName[] = u"Win7Utils.so";
inline constexpr GUID CLSID_JumpList = MakeGuid("{8C77A846-8125-433F-922C-8738E55F306E}");
