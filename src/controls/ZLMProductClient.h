#pragma once
// The usage-reporting client: one process-wide object that starts the
// customer-service component with the product id and version, forwards usage
// counters and key/value data while collection is on, fetches the product
// suite link the main window shows, restarts the component when it died and
// listens to its notifications.
//
// The component is our own, in-process (CustomerService.h): every report
// becomes a log line, and is also posted to the program setting
// Usage/ServiceURL through the HTTP pool, never blocking, only while that
// setting holds an address (empty as shipped: nothing leaves the machine).
// A failing report is logged, never raised: the user's action that counted
// it goes on.
//
// Lifetime: made on first use (GetZLMProductClient), started once at
// start-up, cleaned and freed by FreeZLMProductClient at exit. Main thread
// only; the reference count is atomic.
#include <atomic>
#include <functional>

#include "core/QZCustomerServicePlatform_TLB.h"
#include "platform/rtl/System.h"

class IPhoto;
class IVideo;

struct TProductSuit {
  UnicodeString Url;
  Integer Width = -1;
  Integer Height = -1;
};

// The three process-wide values the client starts the component with.
void SetProductInfo(Integer ProductId, const UnicodeString& Version, const UnicodeString& Text);
// Set while a start is under way or failed: reports are skipped.
bool UsageServiceUnavailable();

class TServerNotifyEventHandler;

class TZLMProductClient : public TObject {
public:
  using TNotifyTextEvent = std::function<void(TObject* sender, Byte code, const UnicodeString& text)>;
  using TNotifyCodeEvent = std::function<void(TObject* sender, Byte code)>;

  TZLMProductClient();
  ~TZLMProductClient() override;

  // Starts the component (see the .cpp); false when it cannot be had.
  bool Start();
  // Clean, then Start; false when the component asked not to be restarted or
  // runs under other rights than this process.
  bool Restart();
  // True unless a restart was needed and failed: a nil Intf restarts; a
  // component that is not alive is restarted.
  bool CheckAliveRestartServer(IUnknown* Intf);
  bool UserExperienceEnabled();
  // Kind 3 (counter) and kind 2 (key/value) reports; S_OK also when skipped.
  HRESULT IncreaseCounter(const UnicodeString& Key, const UnicodeString& Value);
  HRESULT AutoCreatedIncreaseDataCollect(const UnicodeString& Key, const UnicodeString& Value);
  // The first product suite (address, width, height).
  TProductSuit GetProductSuit();
  void ResetProductSuits();
  // Releases every interface, stopping the component first.
  void Clean();
  bool NoRestart() const { return noRestart_; }
  bool Started() const { return static_cast<bool>(service_); }

  // Whether this process and the component's helper process run with the
  // same rights; true when it cannot be told or no helper runs.
  static bool SameElevationAsHelper();

  // From the component's sink.
  void Notify(Integer Code, Integer Arg1, const UnicodeString& Arg2);

  std::function<void(TObject* sender)> OnExited;
  TNotifyTextEvent OnMessage7;
  TNotifyTextEvent OnMessage8;
  TNotifyCodeEvent OnMessage9;

  std::atomic<int> RefCount{0};

private:
  TComPtr<ICustomerService> service_;
  TComPtr<IUserExpData> data_;
  TComPtr<ICheckUpdate> checkUpdate_;
  TComPtr<TServerNotifyEventHandler> sink_;
  TProductSuit suits_[2];
  bool noRestart_ = false;
};

// The process-wide client, made on first use (reference count 1).
TZLMProductClient* GetZLMProductClient();
// At exit: cleans and frees the process-wide client when only its own
// reference is left.
void FreeZLMProductClient();

// ---- What the rest of the program calls --------------------------------------------------------
void ReportUsageEvent(const UnicodeString& EventName);
void ReportUsageValue(const UnicodeString& Key, const UnicodeString& Value);
// A report: a value for Key, or (Value empty) one count of the event Key.
using TUsageReporter = std::function<void(const UnicodeString& Key, const UnicodeString& Value)>;
// Resolution, format and size class of a photo file; for a clip also its
// aspect and length classes, to Reporter (or to the client).
void ReportPhotoUsageTo(const TUsageReporter& Reporter, const UnicodeString& FileName, IPhoto* Photo);
void ReportVideoUsageTo(const TUsageReporter& Reporter, const UnicodeString& FileName, IVideo* Video);
void ReportPhotoUsage(const UnicodeString& FileName, IPhoto* Photo);
// The classes those reports count: by size in MB, by height/width, by
// length (100-ns units).
UnicodeString PhotoSizeEvent(double Megabytes);
UnicodeString VideoAspectEvent(Integer Width, Integer Height);
UnicodeString VideoDurationEvent(Int64 Duration);
UnicodeString VideoSizeEvent(double Megabytes);
void ReportVideoUsage(const UnicodeString& FileName, IVideo* Video);

// ---- Component and helper process ---------------------------------------------------------------
// Makes the customer-service component; the default makes our in-process one.
using TCustomerServiceFactory = std::function<HRESULT(ICustomerService** Service)>;
// Replaces the factory (nil: the default again); returns the previous one.
TCustomerServiceFactory SetCustomerServiceFactory(TCustomerServiceFactory Factory);
// The process id of the first running process whose program file name is
// ExeName (any case); 0 when none or when it cannot be examined. Found tells
// whether a match was seen.
int FindProcessByName(const UnicodeString& ExeName, bool& Found);
// The client's own log line.
void QZLogText(const UnicodeString& Text);
