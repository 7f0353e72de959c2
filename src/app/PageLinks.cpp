#include "app/PageLinks.h"

#include "core/ComMgr.h"
#include "core/IniUtils.h"
#include "core/MultiLang.h"
#include "core/ShellOpen.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"

namespace {

// "Agent.ini" holds plain values: nothing is deciphered.
UnicodeString AgentValue(const UnicodeString& key) {
  return Trim(IniReadString(ComMgrProgramFolder() + u"Agent.ini", u"Agent", key, UnicodeString()));
}

UnicodeString ProductId() {
  const UnicodeString code = CurrentLanguageCode();
  UnicodeString id = AgentValue(code == u"ENU" ? UnicodeString(u"ProductID") : u"ProductID_" + code);
  if (id.empty() && ProgramConfig) id = ProgramConfig->GetString(u"System", u"ProductID", UnicodeString());
  return id;
}

// The pattern with the product id in place of its "%s" (the only
// placeholder an address may hold); "" for an empty pattern.
UnicodeString PageAddress(const UnicodeString& pattern) {
  if (pattern.empty()) return pattern;
  UnicodeString address = pattern;
  const auto at = address.find(u"%s");
  if (at != UnicodeString::npos) address.replace(at, 2, ProductId());
  return address;
}

}  // namespace

UnicodeString CurrentLanguageCode() {
  TLanguageItem* language = LanguageMgr()->CurrentItem();
  return language ? language->Id() : UnicodeString();
}

bool OpenHelpFile() {
  UnicodeString file;
  if (TLanguageItem* language = LanguageMgr()->CurrentItem()) file = language->HelpFile();
  if (file.empty() || !WideFileExists(file)) file = ComMgrProgramFolder() + u"Help.chm";
  if (OpenDocumentSafely(file)) return true;
  MessageBeep(0);
  return false;
}

bool OpenPageByKey(const UnicodeString& key) {
  if (LowerCase(key) == u"open:help") return OpenHelpFile();
  if (key.size() <= 5) return false;
  const UnicodeString address = PageAddress(AgentValue(key.substr(5)));
  // Only web addresses: a configured value that names anything else is refused.
  if (!StartsText(u"http://", address) && !StartsText(u"https://", address)) return false;
  return OpenDocumentSafely(address);
}

UnicodeString GetLearnMoreURL() { return PageAddress(AgentValue(u"LearnMorePage")); }
