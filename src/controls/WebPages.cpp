// Web page, help page and share links (WebPages.h).
#include "controls/WebPages.h"

#include "core/net/GlobalUtils.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"

namespace {

// The agent value of Key with the product id in place of its "%s" (the
// only placeholder an address may hold; the value is never used as a format).
UnicodeString AgentAddress(const UnicodeString& Key) {
  UnicodeString address = ReadAgentValue(Key);
  const auto at = address.find(u"%s");
  if (at != UnicodeString::npos) address.replace(at, 2, GetProductID());
  return address;
}

UnicodeString Encoded(const UnicodeString& text) { return UTF8ToString(PercentEncode(text)); }

}  // namespace

bool OpenPageByKey(const UnicodeString& Key) {
  if (LowerCase(Key) == u"open:help") return OpenHelpFile();
  if (Key.size() <= 5) return false;
  const UnicodeString url = AgentAddress(Key.substr(5));
  if (url.empty()) {
    // No web page is set up for this link: the help page that ships with
    // the program answers instead of nothing at all.
    LogInfo(u"No address for \"" + Key + u"\": the help page opens");
    return OpenHelpFile();
  }
  return OpenUrlInBrowser(url, true);
}

void OpenSupportPage() { OpenPageByKey(u"open:SupportPage"); }
void OpenContactPage() { OpenPageByKey(u"open:ContactPage"); }
void OpenHomePage() { OpenPageByKey(u"open:HomePage"); }
void OpenProductPage() { OpenPageByKey(u"open:ProductPage"); }
void OpenHelpPage() { OpenPageByKey(u"open:HelpPage"); }

bool OpenHelpFile() {
  UnicodeString file;
  if (TLanguageMgr* languages = LanguageMgr())
    if (TLanguageItem* current = languages->CurrentItem()) file = current->HelpFile();
  // The English page that ships with the program, then a page of the
  // installer's own beside the program.
  for (const UnicodeString& fallback :
       {ComMgrProgramFolder() + u"Resource/KVRLanguages/Help/English.html", ComMgrProgramFolder() + u"Help.html"})
    if (file.empty() || !WideFileExists(file)) file = fallback;
  if (ShellOpen(file)) return true;
  MessageBeep(0);
  LogCallError(u"Open the help page " + file);
  ShowSkinMsgBox(Format(GetLangString(u"INF_HelpNotOpened"), {file}), static_cast<int>(TMsgBoxKind::Error));
  return false;
}

UnicodeString GetLearnMoreURL() { return AgentAddress(u"LearnMorePage"); }

UnicodeString FacebookShareUrl(const UnicodeString& ProductPage) {
  if (ProductPage.empty()) return UnicodeString();
  return u"https://www.facebook.com/sharer.php?u=" + Encoded(ProductPage) +
         u"&t=Great%20Movie%20Maker%20to%20Make%20Hollywood-like%20Home%20Movies%20for%20Free";
}

UnicodeString TwitterShareUrl(const UnicodeString& ProductPage) {
  if (ProductPage.empty()) return UnicodeString();
  return u"https://twitter.com/home?status=I%20found%20this%20movie%20maker,%20check%20it%20out!%20%20" +
         Encoded(ProductPage);
}

void ShareOnFacebook() {
  const UnicodeString url = FacebookShareUrl(AgentAddress(u"ProductPage"));
  if (url.empty()) LogInfo(u"No product page to share");
  else OpenUrlInBrowser(url, true);
}

void ShareOnTwitter() {
  const UnicodeString url = TwitterShareUrl(AgentAddress(u"ProductPage"));
  if (url.empty()) LogInfo(u"No product page to share");
  else OpenUrlInBrowser(url, true);
}
