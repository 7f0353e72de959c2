#pragma once
// The customer-service component's interfaces as the usage client calls
// them: the service (start, stop, alive), usage data (reports, whether
// collection is on, product suites) and the update check, and the sink the
// component notifies. The component is an object of our own
// (CustomerService.h) made in-process; tests put a fake in its place.
//
// Methods follow the companion rules: HRESULTs, never an exception, strings
// as WideString. The component calls its sink on the thread that called it.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

// Codes of ICustomerServiceNotify::OnNotify.
enum class TServiceNotify : Integer {
  Exited = 0,     // the component ended; Arg1 != 0: do not start it again
  Message7 = 7,   // Arg1 (low byte) and Arg2 for the program
  Message8 = 8,
  Message9 = 9,   // Arg1 only
};

class ICustomerServiceNotify : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{C5CAFA8E-F69D-4E6F-9BF3-1F4522AFD4BE}");
  virtual HRESULT OnNotify(Integer code, Integer arg1, const WideString& arg2) noexcept = 0;

protected:
  ~ICustomerServiceNotify() = default;
};

class ICustomerService : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{4D3609D2-1D8A-4E9F-884B-438AFDDECB86}");
  virtual HRESULT Start(Integer productId, const WideString& version, ICustomerServiceNotify* sink) noexcept = 0;
  virtual HRESULT Stop(Integer productId, const WideString& version) noexcept = 0;
  virtual HRESULT IsAlive(WordBool* alive) noexcept = 0;

protected:
  ~ICustomerService() = default;
};

// Report kinds.
constexpr Integer kUsageKeyValue = 2;
constexpr Integer kUsageCounter = 3;

class IUserExpData : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{E5E91D68-955D-4DE1-AB8E-89B26DF6A331}");
  virtual HRESULT Report(Integer productId, const WideString& version, Integer kind, const WideString& key,
                         const WideString& value) noexcept = 0;
  virtual HRESULT CollectionEnabled(Integer productId, const WideString& version, WordBool* enabled) noexcept = 0;
  virtual HRESULT ProductSuites(Integer productId, const WideString& version, Integer* height1, Integer* width1,
                                WideString* url1, Integer* height2, Integer* width2, WideString* url2) noexcept = 0;

protected:
  ~IUserExpData() = default;
};

class ICheckUpdate : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{55DB3C89-37B9-41E8-87CC-7C578D2F5374}");
  virtual HRESULT StartCheckUpdate(Integer productId, const WideString& version, const WideString& text) noexcept = 0;

protected:
  ~ICheckUpdate() = default;
};
