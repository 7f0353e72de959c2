// Formatting, input, dialogs, opening, versions and identity (GlobalHelpers.h).
// The file, folder and system routines are in GlobalHelpersFiles.cpp.
#include "controls/GlobalHelpers.h"

#include <cmath>
#include <mutex>
#include <random>

#include "core/net/HTTPClient.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/IniUtils.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/ShellOpen.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/com/ComBase.h"
#include "platform/com/ObjIdl.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/MessageBox.h"

// ---- Formatting and input ------------------------------------------------------------------------

namespace {

// Turns times, sizes and typed numbers into text and back, shows message boxes, opens documents
// and web pages, and reads version, language and agent settings. The time texts share one helper,
// and decimal input runs through a chain in which each routine builds on the one before: filter,
// normalise, convert, truncate. Opening a web page tries the desktop's opener first and then a
// replaceable browser starter, the one piece of changeable state kept here, guarded by a lock.
// Versions are cut from one packed 64-bit number, and the product id depends on the current
// language.
UnicodeString HoursMinutesSeconds(Int64 units) {
  // There are 10,000,000 units of 100 ns in a second: 36,610,000,000 units are 3661 seconds, shown
  // as 01:01:01. Hours are not wrapped at 24 and may take more than two digits.
  const Int64 seconds = units / 10000000;
  return Format(u"%.2d:%.2d:%.2d", {seconds / 3600, (seconds / 60) % 60, seconds % 60});
}

}  // namespace

UnicodeString FormatDuration100ns(Int64 Duration) { return HoursMinutesSeconds(Duration); }

UnicodeString FormatTime100ns(Int64 Time) { return HoursMinutesSeconds(Time); }

UnicodeString FormatTimeHundredths(Int64 Time) {
  // The remainder below one second, cut into steps of 100,000 units: 12,345,678 leaves 2,345,678,
  // which gives 23 and the text 00:00:01.23.
  return HoursMinutesSeconds(Time) + Format(u".%.2d", {(Time % 10000000) / 100000});
}

UnicodeString FormatFileSize(Int64 Size) {
  // A number and a word: "0 Bytes" (the units below read as one symbol).
  if (Size < 1024) return IntToStr(Size) + u" Bytes";
  // Each limit is 1024 times the one before, and the division is in floating point to keep the
  // decimal: 1536 bytes give 1.5 before formatting.
  if (Size < 1048576) return Format(u"%.1fKB", {Size / 1024.0});
  if (Size < 1073741824) return Format(u"%.1fMB", {Size / 1048576.0});
  return Format(u"%.1fGB", {Size / 1073741824.0});
}

UnicodeString NormalizeDecimalSeparator(const UnicodeString& Text) {
  UnicodeString result = Text;
  for (auto& c : result)
    if (c == u'.') c = FormatSettings.DecimalSeparator;
  return result;
}

UnicodeString FilterDecimalText(const UnicodeString& Text) {
  UnicodeString kept;
  // Both the point and the local separator are kept, so either way of typing works. With a comma
  // as separator, "1.5 MB" is first cut to "1.5" and then becomes "1,5", the form StrToFloat
  // expects.
  for (char16_t c : Text)
    if ((c >= u'0' && c <= u'9') || c == u'.' || c == FormatSettings.DecimalSeparator) kept += c;
  return NormalizeDecimalSeparator(kept);
}

double DecimalTextToFloat(const UnicodeString& Text) { return StrToFloat(FilterDecimalText(Text)); }

Integer DecimalTextToInt(const UnicodeString& Text) {
  // Truncation, not rounding: "2.9" gives 2. A text with no digits raises EConvertError from the
  // conversion before it gets here.
  return static_cast<Integer>(std::trunc(DecimalTextToFloat(Text)));
}

bool IsAnsiSafeText(const UnicodeString& Text) {
  // The system code page is UTF-8: every well-formed text converts and comes
  // back unchanged; only a lone surrogate half has no UTF-8 form.
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // The size is tested first so that a high half at the very end is refused without reading
      // past the text.
      if (i + 1 >= Text.size() || Text[i + 1] < 0xDC00 || Text[i + 1] > 0xDFFF) return false;
      // Steps over the low half of a valid pair; otherwise the next round would take it for a lone
      // one.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

UnicodeString NewGuidName(const UnicodeString& Suffix) {
  GUID guid;
  OleCheck(CreateGUID(guid));
  return GUIDToString(guid) + Suffix;
}

bool IsValidName(const UnicodeString& Text) {
  static const std::u16string_view kRefused = u"!#$%&()*+/:<=>?@^~|";
  // One refused character anywhere is enough; an empty text passes.
  for (char16_t c : Text)
    if (kRefused.find(c) != std::u16string_view::npos) return false;
  return true;
}

// ---- Dialogs -------------------------------------------------------------------------------------

int MessageBoxWithCaption(HWND Owner, const UnicodeString& Text, const UnicodeString& Caption, UINT Flags) {
  return MessageBox(Owner, Text, Caption, Flags);
}

int MessageBoxByIcon(HWND Owner, const UnicodeString& Text, UINT Flags) {
  const UINT icon = Flags & MB_ICONMASK;
  UnicodeString caption = GetLangStringDef(u"MsgBox_Information", u"Information");
  // The warning flag must be tested first and in full: it is 0x30, which contains the bits of both
  // error (0x10) and question (0x20). Tested later, a warning would be captioned as an error.
  if ((icon & MB_ICONWARNING) == MB_ICONWARNING) caption = GetLangStringDef(u"MsgBox_Warning", u"Warning");
  else if (icon & MB_ICONERROR) caption = GetLangStringDef(u"MsgBox_Error", u"Error");
  else if (icon & MB_ICONQUESTION) caption = GetLangStringDef(u"MsgBox_Confirm", u"Confirm");
  return MessageBoxWithCaption(Owner, Text, caption, Flags);
}

bool CheckTargetFolder(const UnicodeString& Path) {
  const char16_t* refusal = nullptr;
  // The first check that fails picks the message. The emptiness test has to stand before Path[0]
  // is read.
  if (!IsNotCDRomDrive(Path)) refusal = u"INF_IsDriver";
  // A relative path would depend on the current folder: only full paths.
  else if (!HasNoLeadingBackslash(Path) || Path.empty() || Path[0] != u'/') refusal = u"INF_Invalid";
  else if (!WideDirectoryExists(Path) && !WideDirectoryExists(GetLongFileName(Path))) refusal = u"INF_Folder_UnExists";
  if (!refusal) return true;
  ShowSkinMsgBox(GetLangString(refusal), static_cast<int>(TMsgBoxKind::Error));
  return false;
}

void PopupMenuBelow(TControl* Button, TPopupMenu* Menu) {
  if (!Button || !Menu) return;
  // The point (0, Height) is in the button's own coordinates, while Popup wants screen
  // coordinates.
  const TPoint p = Button->ClientToScreen(TPoint(0, Button->Height()));
  Menu->Popup(p.X, p.Y);
}

TCustomFrame* EmbedFrame(TWinControl* Parent, const std::function<TCustomFrame*(TComponent* Owner)>& Make) {
  // Parent is passed as the owner too, so the frame is freed with it and the caller must not keep
  // the pointer longer.
  TCustomFrame* frame = Make(Parent);
  frame->SetParent(Parent);
  frame->SetAlign(alClient);
  frame->Show();
  return frame;
}

// ---- Opening things ------------------------------------------------------------------------------

namespace {

bool IsWebAddress(const UnicodeString& Url) {
  const UnicodeString lower = LowerCase(Url);
  return lower.rfind(u"http://", 0) == 0 || lower.rfind(u"https://", 0) == 0;
}

// The system's default browser with the address as its one argument.
bool StartSystemBrowser(const std::string& url) { return SpawnDetached("x-www-browser", url, std::string()) > 32; }

std::mutex gBrowserLock;
TBrowserStarter gBrowserStarter;

}  // namespace

TBrowserStarter SetBrowserStarter(TBrowserStarter Starter) {
  // The swap happens under the lock, and the old starter is returned so that a caller can put it
  // back later.
  std::lock_guard<std::mutex> guard(gBrowserLock);
  TBrowserStarter previous = std::move(gBrowserStarter);
  gBrowserStarter = std::move(Starter);
  return previous;
}

bool ShellOpen(const UnicodeString& Target) {
  if (Target.empty()) return false;
  // A folder opens in the file manager: it runs nothing by being opened.
  if (!HasUrlScheme(Target) && WideDirectoryExists(Target)) return OpenFolderSafely(Target);
  return OpenDocumentSafely(Target);
}

bool OpenUrlInBrowser(const UnicodeString& Url, bool /*ShowToolBar*/) {
  const UnicodeString url = Trim(Url);
  if (url.empty()) return false;
  // Tested before anything is started, so file paths and other schemes reach neither the opener
  // nor the browser.
  if (!IsWebAddress(url)) {
    LogInfo(u"Refused to open a non-web address in the browser: " + url);
    return false;
  }
  if (OpenDocumentSafely(url)) return true;
  TBrowserStarter starter;
  {
    // Only the copy is made under the lock. The starter runs after it is released, so a slow start
    // blocks nobody and a starter may itself call SetBrowserStarter without deadlock.
    std::lock_guard<std::mutex> guard(gBrowserLock);
    starter = gBrowserStarter;
  }
  const std::string argument = UTF8Encode(url);
  return starter ? starter(argument) : StartSystemBrowser(argument);
}

bool DownloadUrlToFile(const UnicodeString& Url, const UnicodeString& FileName) {
  try {
    THTTPClient client;
    // The client writes a temporary file and moves it over FileName only when
    // the whole body arrived; caching by date would skip an existing file.
    return client.DownloadFile(Url, FileName, 0, 0, false, false, false);
  } catch (const Exception& e) {
    // The error is logged here because the caller learns only that the download failed.
    LogException(u"DownloadUrlToFile: " + e.Message());
    return false;
  }
}

// ---- Versions and identity -----------------------------------------------------------------------

UnicodeString GetFileVersionShort(const UnicodeString& File) {
  const UInt64 v = GetFileVersion64(File);
  // The version is packed as four 16-bit fields, the major one on top: 0x0001000200030004 gives
  // "1.2.3", and the build, 4, is left out.
  return Format(u"%d.%d.%d", {Integer(v >> 48), Integer((v >> 32) & 0xFFFF), Integer((v >> 16) & 0xFFFF)});
}

UnicodeString GetProgramVersionShort() { return GetFileVersionShort(WideParamStr(0)); }

UnicodeString GetProgramVersion() {
  const UInt64 v = GetFileVersion64(WideParamStr(0));
  return Format(u"%d.%d.%d.%d", {Integer(v >> 48), Integer((v >> 32) & 0xFFFF), Integer((v >> 16) & 0xFFFF),
                                 Integer(v & 0xFFFF)});
}

UnicodeString GetCurrentLanguageCode() {
  TLanguageMgr* languages = LanguageMgr();
  if (!languages || !languages->CurrentItem()) return UnicodeString();
  return languages->CurrentItem()->Id();
}

UnicodeString GetProductID() {
  const UnicodeString code = GetCurrentLanguageCode();
  // ENU uses the plain key, other languages their own: DEU reads "ProductID_DEU".
  UnicodeString id = ReadAgentValue(code == u"ENU" ? UnicodeString(u"ProductID") : u"ProductID_" + code);
  if (id.empty() && ProgramConfig) id = ProgramConfig->GetString(u"System", u"ProductID", UnicodeString());
  return id;
}

UnicodeString ReadAgentValue(const UnicodeString& Key) {
  return Trim(IniReadString(ComMgrProgramFolder() + u"Agent.ini", u"Agent", Key, UnicodeString()));
}

bool IsAutoUpdateEnabled() {
  try {
    // A missing key reads as an empty text, which is no Boolean either, so updates stay on unless
    // the file turns them off.
    return StrToBool(ReadAgentValue(u"AutoUpdate"));
  } catch (const EConvertError&) {
    return true;  // not a Boolean text
  }
}
