// The usage-reporting client (ZLMProductClient.h).
#include "controls/ZLMProductClient.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "companions/include/AVElement_TLB.h"
#include "companions/include/NvBase_TLB.h"
#include "controls/CustomerService.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Messages.h"

namespace {

// Shared by every client: Start refuses to run while the id is below 1 or the version is empty, so
// SetProductInfo has to come before the first report. Reports and Stop read these values anew at
// each call.
Integer gProductId = 0;
UnicodeString gVersion;
UnicodeString gText;
// Start sets it on entry and clears it only on success; Clean leaves it as it is.
bool gServiceUnavailable = false;
TZLMProductClient* gClient = nullptr;
// Empty means that Start uses CreateCustomerService.
TCustomerServiceFactory gFactory;

// The helper process whose rights the component shares.
constexpr char16_t kHelperProcess[] = u"ZEVazivu.exe";

UnicodeString Ticks(const char16_t* pattern) { return Format(pattern, {Int64(GetTickCount())}); }

// The effective user id of a running process; -1 when it cannot be read.
long EffectiveUid(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Uid:", 0) == 0) {
      // The line lists the real id first and the effective one second, so "Uid: 1000 0 0 0" gives
      // 0. The +4 skips the "Uid:" label.
      long real = -1, effective = -1;
      if (std::sscanf(line.c_str() + 4, "%ld %ld", &real, &effective) == 2) return effective;
    }
  return -1;
}

}  // namespace

// The sink the component notifies; holds the client while it is started.
class TServerNotifyEventHandler : public TComObject<TServerNotifyEventHandler, ICustomerServiceNotify> {
public:
  // Not owned. Clean sets it to null, because the component may still hold the sink after the
  // client has let go; late notifications then end here with S_OK.
  TZLMProductClient* Client = nullptr;
  HRESULT OnNotify(Integer code, Integer arg1, const WideString& arg2) noexcept override {
    if (!Client) return S_OK;
    // The method is noexcept, so an Exception from a handler must be turned into a failure code
    // here; leaving the method it would end the process.
    try {
      Client->Notify(code, arg1, arg2);
      return S_OK;
    } catch (const Exception& e) {
      LogException(u"TServerNotifyEventHandler.OnNotify: " + e.Message());
      return E_FAIL;
    }
  }
};

// A component that is already running is not told of new values; it gets them at the next Start.
void SetProductInfo(Integer ProductId, const UnicodeString& Version, const UnicodeString& Text) {
  gProductId = ProductId;
  gVersion = Version;
  gText = Text;
}

bool UsageServiceUnavailable() { return gServiceUnavailable; }

TCustomerServiceFactory SetCustomerServiceFactory(TCustomerServiceFactory Factory) {
  // Handing back the old factory lets a caller restore it later. A running service is not
  // affected, only the next Start.
  return std::exchange(gFactory, std::move(Factory));
}

TZLMProductClient::TZLMProductClient() { ResetProductSuits(); }

TZLMProductClient::~TZLMProductClient() {
  // After FreeZLMProductClient has called Clean, all four are empty and nothing is stopped twice.
  if (service_ || data_ || checkUpdate_ || sink_) Clean();
}

bool TZLMProductClient::Start() {
  // Assume failure first, so that each return of false below leaves reports switched off without
  // setting the flag itself.
  gServiceUnavailable = true;
  // The cheap tests first: without product information (tests, a failed
  // start-up) every report would otherwise walk the process list.
  if (noRestart_ || gProductId < 1 || gVersion.empty() || !SameElevationAsHelper()) return false;
  // Already started: a repeated call only clears the flag again and makes no second component.
  if (service_) {
    gServiceUnavailable = false;
    return true;
  }
  sink_ = TComPtr<TServerNotifyEventHandler>(new TServerNotifyEventHandler());
  QZLogText(Ticks(u"begin CoCustomerService.Create time: =%d"));
  TComPtr<ICustomerService> service;
  const HRESULT created = gFactory ? gFactory(service.Put()) : CreateCustomerService(service.Put());
  QZLogText(Ticks(u"End CoCustomerService.Create time: =%d"));
  if (FAILED(created) || !service) {
    sink_ = nullptr;
    LogInfo(u"The usage service could not be started");
    return false;
  }
  service_ = service;
  // Either interface may be absent, which is why later code tests data_ and checkUpdate_ before
  // use.
  data_ = service_.As<IUserExpData>();
  checkUpdate_ = service_.As<ICheckUpdate>();
  // Connected before the service starts, so that a notification sent during its Start already
  // reaches this client.
  sink_->Client = this;
  QZLogText(Ticks(u"begin FService.Start time: =%d"));
  HRESULT hr = service_->Start(gProductId, gVersion, sink_.Get());
  QZLogText(Ticks(u"End FService.Start time: =%d"));
  if (SUCCEEDED(hr)) {
    QZLogText(Ticks(u"begin FCheckUpdate.StartCheckUpdate time: =%d"));
    // Without the update interface hr keeps the result of the service's own Start, and that alone
    // decides.
    if (checkUpdate_) hr = checkUpdate_->StartCheckUpdate(gProductId, gVersion, gText);
    QZLogText(Ticks(u"End FCheckUpdate.StartCheckUpdate time: =%d"));
  }
  if (FAILED(hr)) {
    // A component that refuses to start is as good as missing.
    LogInfo(u"The usage service failed to start: " + IntToHex(static_cast<Cardinal>(hr), 8));
    Clean();
    return false;
  }
  gServiceUnavailable = false;
  return true;
}

bool TZLMProductClient::Restart() {
  if (noRestart_) return false;
  if (gProductId < 1 || gVersion.empty()) {
    Clean();
    return Start();  // fails at once, leaving the service unavailable
  }
  // Tested before Clean: Start would refuse for the same reason, and a running component would
  // have been stopped for nothing.
  if (!SameElevationAsHelper()) return false;
  Clean();
  return Start();
}

bool TZLMProductClient::CheckAliveRestartServer(IUnknown* Intf) {
  bool result = true;
  if (!Intf) result = Restart();
  if (service_) {
    WordBool alive = 0;
    // Only a successful call that answers "not alive" causes a restart; a failing IsAlive call
    // does not. After a restart caused by a null Intf, this already asks the new service.
    if (SUCCEEDED(service_->IsAlive(&alive)) && !alive) {
      QZLogText(Ticks(u"CheckAliveRestartServer begin Time:=%d"));
      result = Restart();
      QZLogText(Ticks(u"CheckAliveRestartServer End Time:=%d"));
    }
  }
  return result;
}

bool TZLMProductClient::UserExperienceEnabled() {
  // This can start the component as a side effect, so the first report of a session may create it.
  // data_ is tested afterwards because that start may have failed.
  CheckAliveRestartServer(data_.Get());
  if (!data_) return false;
  WordBool enabled = 0;
  return SUCCEEDED(data_->CollectionEnabled(gProductId, gVersion, &enabled)) && enabled;
}

HRESULT TZLMProductClient::IncreaseCounter(const UnicodeString& Key, const UnicodeString& Value) {
  if (gServiceUnavailable || !service_) return S_OK;
  // Starts at 0 so that a failing IsAlive call counts as not alive. Unlike UserExperienceEnabled,
  // this method never restarts; it drops the report and returns S_OK.
  WordBool alive = 0;
  service_->IsAlive(&alive);
  if (!alive || !data_) return S_OK;
  return data_->Report(gProductId, gVersion, kUsageCounter, Key, Value);
}

HRESULT TZLMProductClient::AutoCreatedIncreaseDataCollect(const UnicodeString& Key, const UnicodeString& Value) {
  if (gServiceUnavailable || !service_) return S_OK;
  WordBool alive = 0;
  service_->IsAlive(&alive);
  if (!alive || !data_) {
    QZLogText(u"not FService.IsAlive");
    return S_OK;
  }
  return data_->Report(gProductId, gVersion, kUsageKeyValue, Key, Value);
}

TProductSuit TZLMProductClient::GetProductSuit() {
  CheckAliveRestartServer(data_.Get());
  if (data_) {
    // Filled as locals and copied only on success, so a failed call leaves the suites of the last
    // good one in place. The component writes height before width.
    WideString url1, url2;
    TProductSuit first, second;
    if (SUCCEEDED(data_->ProductSuites(gProductId, gVersion, &first.Height, &first.Width, &url1, &second.Height,
                                       &second.Width, &url2))) {
      first.Url = url1;
      second.Url = url2;
      suits_[0] = first;
      suits_[1] = second;
    }
  }
  return suits_[0];
}

void TZLMProductClient::ResetProductSuits() {
  suits_[0] = TProductSuit();
  suits_[1] = TProductSuit();
}

void TZLMProductClient::Clean() {
  QZLogText(u"TZLMProductClient.Clean enter!");
  // The order matters. The sink is cut off before Stop, so an Exited notification sent while
  // stopping cannot enter Notify and call Clean again. The service goes last because Stop still
  // needs it. A second call finds nothing left to release.
  data_ = nullptr;
  checkUpdate_ = nullptr;
  if (sink_) sink_->Client = nullptr;
  sink_ = nullptr;
  if (service_) {
    service_->Stop(gProductId, gVersion);
    service_ = nullptr;
  }
  QZLogText(u"TZLMProductClient.Clean out!");
}

void TZLMProductClient::Notify(Integer Code, Integer Arg1, const UnicodeString& Arg2) {
  switch (static_cast<TServiceNotify>(Code)) {
    case TServiceNotify::Exited:
      QZLogText(u"TServerNotifyEventHandler.OnNotify ncExited");
      // Handlers run before Clean and so still see the client as started.
      if (OnExited) OnExited(this);
      Clean();
      // A nonzero argument forbids restarts for the rest of this object's life: nothing sets the
      // flag back, and both Start and Restart test it.
      if (Arg1) noRestart_ = true;
      break;
    case TServiceNotify::Message7:
      // The cast keeps only the low eight bits of the argument: 258 arrives as code 2.
      if (OnMessage7) OnMessage7(this, static_cast<Byte>(Arg1), Arg2);
      break;
    case TServiceNotify::Message8:
      if (OnMessage8) OnMessage8(this, static_cast<Byte>(Arg1), Arg2);
      break;
    case TServiceNotify::Message9:
      if (OnMessage9) OnMessage9(this, static_cast<Byte>(Arg1));
      break;
  }
}

bool TZLMProductClient::SameElevationAsHelper() {
  bool found = false;
  const int pid = FindProcessByName(kHelperProcess, found);
  if (!found) return true;
  // FindProcessByName reports a match with id 0 when the executable link could not be read.
  if (pid == 0) return false;  // running, but not ours to examine
  const bool selfAdmin = ::geteuid() == 0;
  const long helperUid = EffectiveUid(pid);
  QZLogText(selfAdmin ? u"CurrentProcess RunAsAdmin" : u"CurrentProcess notRunAsAdmin");
  QZLogText(helperUid == 0 ? u"ZLMHelper RunAsAdmin" : u"ZLMHelper notRunAsAdmin");
  // Only root against not root is compared: two different ordinary users count as equal, and an
  // unreadable id (-1) counts as not root.
  return selfAdmin == (helperUid == 0);
}

TZLMProductClient* GetZLMProductClient() {
  if (!gClient) {
    gClient = new TZLMProductClient();
    // This reference belongs to gClient itself; FreeZLMProductClient expects to find exactly this
    // one. The client is made here but not started.
    gClient->RefCount.fetch_add(1);
  }
  return gClient;
}

void FreeZLMProductClient() {
  // With further references out, the client stays alive and running, and gClient keeps pointing to
  // it.
  if (!gClient || gClient->RefCount.load() != 1) return;
  TZLMProductClient* client = gClient;
  client->Clean();
  client->RefCount.fetch_sub(1);
  gClient = nullptr;
  delete client;
}

// ---- Reports -------------------------------------------------------------------------------------

namespace {

void LogReportFailure(const char16_t* what, HRESULT hr) {
  // Counting use must never fail what the user did: the failure is logged.
  LogInfo(UnicodeString(what) + u" failed: " + IntToHex(static_cast<Cardinal>(hr), 8));
}

template <size_t N>
Integer SizeClass(double value, const double (&limits)[N]) {
  // The limits must ascend, and each belongs to the class it closes. With {1, 2, 5}, 2 gives class
  // 2, 2.1 gives 3, and 6 passes every limit and gives 4.
  for (size_t i = 0; i < N; ++i)
    if (value <= limits[i]) return static_cast<Integer>(i) + 1;
  return static_cast<Integer>(N) + 1;
}

void ReportSizeAndFormat(const TUsageReporter& report, const UnicodeString& kind, const UnicodeString& path,
                         Integer width, Integer height) {
  report(kind + u"_resolution", u"r_" + IntToStr(width) + u"x" + IntToStr(height));
  report(kind + u"_format", UpperCase(WideExtractFileExt(path)));
}

void ReportToClient(const UnicodeString& key, const UnicodeString& value) {
  // The reporter convention: an empty value means one count of the event named by key.
  if (value.empty()) ReportUsageEvent(key);
  else ReportUsageValue(key, value);
}

}  // namespace

void ReportUsageEvent(const UnicodeString& EventName) {
  TZLMProductClient* client = GetZLMProductClient();
  // Asks for the user's consent setting and revives a dead component first, as IncreaseCounter
  // does neither.
  if (!client->UserExperienceEnabled()) return;
  // All events share the key "target"; the event's name travels as the value.
  const HRESULT hr = client->IncreaseCounter(u"target", EventName);
  if (FAILED(hr)) LogReportFailure(u"ReportUsageEvent", hr);
}

void ReportUsageValue(const UnicodeString& Key, const UnicodeString& Value) {
  TZLMProductClient* client = GetZLMProductClient();
  if (!client->UserExperienceEnabled()) return;
  const HRESULT hr = client->AutoCreatedIncreaseDataCollect(Key, Value);
  if (FAILED(hr)) {
    QZLogText(u"TZLMProductClient.AutoCreatedIncreaseDataCollect except !!!!!!!!!!!!!!");
    LogReportFailure(u"ReportUsageValue", hr);
  }
}

UnicodeString PhotoSizeEvent(double Megabytes) {
  static const double limits[] = {1, 2, 5};
  return u"photo_size_" + IntToStr(SizeClass(Megabytes, limits));
}

UnicodeString VideoAspectEvent(Integer Width, Integer Height) {
  // The exact comparisons work because 0.75 and 0.5625 are exact in binary: 1080/1920 gives
  // 0.5625. A near miss such as 768/1366 counts as other, and so does a width of 0, which is kept
  // from dividing.
  const double ratio = Width > 0 ? double(Height) / double(Width) : 0;
  return ratio == 0.75 ? u"video_4_3" : ratio == 0.5625 ? u"video_16_9" : u"video_other";
}

UnicodeString VideoDurationEvent(Int64 Duration) {
  static const double limits[] = {1, 3, 5, 10, 15};
  // From 100-ns units to seconds to minutes: 900,000,000 is 90 seconds or 1.5 minutes, which gives
  // class 2. A length of 0 falls into class 1.
  return u"video_duration_" + IntToStr(SizeClass(double(Duration) / 10'000'000.0 / 60.0, limits));
}

UnicodeString VideoSizeEvent(double Megabytes) {
  static const double limits[] = {5, 10, 30, 50, 100};
  return u"video_size_" + IntToStr(SizeClass(Megabytes, limits));
}

void ReportPhotoUsageTo(const TUsageReporter& Reporter, const UnicodeString& FileName, IPhoto* Photo) {
  // A null photo is still reported, with the resolution r_0x0.
  Integer width = 0, height = 0;
  if (Photo) {
    Photo->GetWidth(&width);
    Photo->GetHeight(&height);
  }
  ReportSizeAndFormat(Reporter, u"photo", FileName, width, height);
  Reporter(PhotoSizeEvent(FileSizeOf(FileName, true)), UnicodeString());
}

void ReportVideoUsageTo(const TUsageReporter& Reporter, const UnicodeString& FileName, IVideo* Video) {
  Integer width = 0, height = 0;
  if (Video) {
    Video->GetWidth(&width);
    Video->GetHeight(&height);
  }
  ReportSizeAndFormat(Reporter, u"video", FileName, width, height);
  Reporter(VideoAspectEvent(width, height), UnicodeString());
  // Stays 0 when there is no video or it offers no ITimelineObj, so the clip is counted in the
  // shortest class.
  TMediaTime length = 0;
  if (Video)
    if (auto element = TComPtr<IVideo>(Video).As<ITimelineObj>()) element->GetDuration(&length);
  Reporter(VideoDurationEvent(length), UnicodeString());
  Reporter(VideoSizeEvent(FileSizeOf(FileName, true)), UnicodeString());
}

void ReportPhotoUsage(const UnicodeString& FileName, IPhoto* Photo) {
  ReportPhotoUsageTo(ReportToClient, FileName, Photo);
}

void ReportVideoUsage(const UnicodeString& FileName, IVideo* Video) {
  ReportVideoUsageTo(ReportToClient, FileName, Video);
}

// ---- Helper process and log ---------------------------------------------------------------------

int FindProcessByName(const UnicodeString& ExeName, bool& Found) {
  Found = false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  int result = 0;
  while (dirent* entry = ::readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    // Entries of /proc that are not processes have names that are not numbers; atoi turns them
    // into 0.
    if (pid <= 0) continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    // The program file's name: the executable link when it can be read,
    // else the command line's first word (another user's process).
    std::string name;
    char target[4096];
    // readlink writes no terminating zero, so the name is built from the returned length.
    const ssize_t n = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
    const bool readable = n > 0;
    if (readable) {
      name.assign(target, static_cast<size_t>(n));
    } else {
      std::ifstream cmdline(base + "/cmdline");
      // Arguments in cmdline are separated by zero bytes; reading up to the first one yields the
      // program's path alone.
      std::getline(cmdline, name, '\0');
    }
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.empty() || !SameText(UTF8ToString(name), ExeName)) continue;
    Found = true;
    QZLogText(u">>>>>>>>>>ProcessName:" + ExeName);
    // For a match whose link was unreadable the result stays 0 while Found is true, which
    // SameElevationAsHelper takes as "cannot be examined".
    if (readable) result = pid;
    break;
  }
  ::closedir(proc);
  return result;
}

void QZLogText(const UnicodeString& Text) { LogInfo(Text); }
