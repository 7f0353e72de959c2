// Our in-process customer-service component (CustomerService.h).
#include "controls/CustomerService.h"

#include "core/net/GlobalUtils.h"
#include "core/net/HttpThreadPool.h"
#include "core/LogUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Turns usage reports into log lines and, when the settings give a web address, into form posts
// that run in the background. The address is read anew for each report, so a changed setting
// counts from the next one, and a text without an http or https prefix counts as no address. The
// other calls answer at once from fixed values or the started flag, and the factory at the end
// hands the object out through its interface.
UnicodeString ServiceUrl() {
  if (!ProgramConfig) return UnicodeString();
  const UnicodeString url = Trim(ProgramConfig->GetString(u"Usage", u"ServiceURL", UnicodeString()));
  const UnicodeString lower = LowerCase(url);
  if (lower.rfind(u"http://", 0) != 0 && lower.rfind(u"https://", 0) != 0) return UnicodeString();
  return url;
}

class TCustomerService : public TComObject<TCustomerService, ICustomerService, IUserExpData, ICheckUpdate> {
public:
  HRESULT Start(Integer productId, const WideString& version, ICustomerServiceNotify* /*sink*/) noexcept override {
    LogInfo(u"Usage: started for product " + IntToStr(productId) + u" " + version);
    started_ = true;
    return S_OK;
  }
  HRESULT Stop(Integer /*productId*/, const WideString& /*version*/) noexcept override {
    started_ = false;
    return S_OK;
  }
  HRESULT IsAlive(WordBool* alive) noexcept override {
    if (!alive) return E_POINTER;
    *alive = started_ ? WordTrue : 0;
    return S_OK;
  }

  HRESULT Report(Integer productId, const WideString& version, Integer kind, const WideString& key,
                 const WideString& value) noexcept override {
    // An exception leaving a noexcept method would end the program, so a failure becomes E_FAIL
    // here.
    try {
      LogInfo(u"Usage: " + UnicodeString(kind == 3 ? u"count " : u"value ") + key + u" = " + value);
      const UnicodeString url = ServiceUrl();
      // Having no address is a normal state, not an error: the report is already in the log.
      if (url.empty()) return S_OK;
      // The pool owns the task; its result is of no interest to anyone.
      auto* task = new THttpTask(url);
      task->SetStream(new TMemoryStream(), true);  // the answer is read by no one
      task->PostText = UTF8ToString(UsageReportForm(productId, version, kind, key, value));
      // Comes last because a pool thread may start the task at once: it must be complete by now
      // and left alone afterwards.
      GetHttpThreadPool()->AddTask(task);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT CollectionEnabled(Integer, const WideString&, WordBool* enabled) noexcept override {
    if (!enabled) return E_POINTER;
    *enabled = WordTrue;
    return S_OK;
  }
  HRESULT ProductSuites(Integer, const WideString&, Integer* height1, Integer* width1, WideString* url1,
                        Integer* height2, Integer* width2, WideString* url2) noexcept override {
    // All six outputs are checked before the first is written, so a refused call changes none.
    if (!height1 || !width1 || !url1 || !height2 || !width2 || !url2) return E_POINTER;
    *height1 = *width1 = *height2 = *width2 = 0;
    url1->clear();
    url2->clear();
    return S_OK;
  }
  HRESULT StartCheckUpdate(Integer productId, const WideString& version, const WideString&) noexcept override {
    LogInfo(u"Usage: update check asked for product " + IntToStr(productId) + u" " + version);
    return S_OK;
  }

private:
  // Read only by IsAlive: reports are taken before Start and after Stop as well.
  bool started_ = false;
};

}  // namespace

AnsiString UsageReportForm(Integer ProductId, const UnicodeString& Version, Integer Kind, const UnicodeString& Key,
                           const UnicodeString& Value) {
  // Encoding keeps a & or = inside a text from splitting the form: the key "a&b" is sent as
  // key=a%26b.
  return "product=" + std::to_string(ProductId) + "&version=" + PercentEncode(Version) +
         "&kind=" + std::to_string(Kind) + "&key=" + PercentEncode(Key) + "&value=" + PercentEncode(Value);
}

HRESULT CreateCustomerService(ICustomerService** Service) noexcept {
  return CreateComObject<TCustomerService>(ICustomerService::InterfaceId, reinterpret_cast<void**>(Service));
}
