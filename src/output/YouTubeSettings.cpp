/*
 * Keeps the YouTube upload settings in the user configuration and supplies the video categories
 * from files on disk or a download. Load and Save pass the fields of TYouTube through one
 * configuration section, while the access token is looked up in the token store by Oauth_uid.
 * Categories travel two ways: ReadCategoryList parses a file as XML, and TYouTubeCategories scans
 * a downloaded document as plain text and answers by index. The start-up thread refreshes
 * Category.xml in the settings folder, which ReadLocalCategories prefers over the shipped default
 * list.
 */
#include "output/YouTubeSettings.h"

#include "core/xml/KXxmldom.h"
#include "core/net/HttpGet.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/StartupPaths.h"
#include "core/net/TokenStore.h"
#include "core/net/VideoService.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/vcl/Controls.h"

TYouTube* YouTube = nullptr;

namespace {

// Load and Save share this section name exactly as spelled; changing it would leave values already
// saved unread.
constexpr char16_t kSection[] = u"YouTobe";
constexpr char16_t kSpanStart[] = u"<atom:category";
constexpr char16_t kSpanEnd[] = u"</atom:category>";

// Without a UserConfig the default comes back, and SetSetting drops the write, so Load and Save
// can run before the configuration exists.
UnicodeString Setting(const char16_t* key, const UnicodeString& def) {
  return UserConfig ? UserConfig->GetString(kSection, key, def) : def;
}
void SetSetting(const char16_t* key, const UnicodeString& value) {
  if (UserConfig) UserConfig->SetString(kSection, key, value);
}

// The text between the index-th occurrence of opening and the next "'".
UnicodeString Quoted(const UnicodeString& text, const UnicodeString& opening, Integer index) {
  if (index < 0) return UnicodeString();
  // Each search resumes after the previous opening. With opening term=' and index 1, the text
  // term='1' term='22' gives matches ending at 6 and 15; the closing quote is at 17, so the two
  // characters 22 are returned.
  std::size_t at = 0;
  for (Integer i = 0;; ++i) {
    at = text.find(opening, at);
    if (at == UnicodeString::npos) return UnicodeString();
    at += opening.size();
    if (i == index) break;
  }
  const std::size_t end = text.find(u'\'', at);
  return end == UnicodeString::npos ? UnicodeString() : text.substr(at, end - at);
}

}  // namespace

// ---- TYouTube ----------------------------------------------------------------------------------

TYouTube::TYouTube() { Load(); }

void TYouTube::Load() {
  // An older settings file kept the access token here: it moves to the
  // token store before anything is read.
  UnicodeString file;
  if (UserConfig && GetUserSettingsFile(file)) MigrateLegacyAccessToken(file, GetTokenStore());
  Category = Setting(u"Category", u"");
  Title = Setting(u"Title", u"");
  Description = Setting(u"Description", u"Created with Corvane Lumivo");
  Tags = Setting(u"Tags", u"Corvane Lumivo");
  PersonalMovie = UserConfig ? UserConfig->GetBool(kSection, u"PersonalMovie", false) : false;
  Name = Setting(u"Name", u"");
  Email = Setting(u"Email", u"");
  Oauth_uid = Setting(u"Oauth_uid", u"");
  TServiceTokens tokens;
  // The token is filed under the account id, so Oauth_uid has to be read first; with no id or no
  // stored entry the token is empty.
  Access_token = !Oauth_uid.empty() && GetTokenStore().Load(Oauth_uid, tokens) ? tokens.AccessToken : UnicodeString();
}

// Access_token is left out on purpose: it belongs to the token store, not to the settings file.
void TYouTube::Save() {
  SetSetting(u"Category", Category);
  SetSetting(u"Title", Title);
  SetSetting(u"Description", Description);
  SetSetting(u"Tags", Tags);
  if (UserConfig) UserConfig->SetBool(kSection, u"PersonalMovie", PersonalMovie);
  SetSetting(u"Name", Name);
  SetSetting(u"Email", Email);
  SetSetting(u"Oauth_uid", Oauth_uid);
}

// ---- Category files ----------------------------------------------------------------------------

TCategoryList ReadCategoryList(const UnicodeString& file) {
  TCategoryList list;
  if (!WideFileExists(file)) return list;
  IXMLDocumentPtr document;
  try {
    document = LoadXmlFile(file);
  } catch (const Exception& e) {
    LogInfo(u"Category list " + file + u" not read: " + e.Message());
    return list;
  }
  if (!document) return list;
  IXMLNodePtr root = document->GetDocumentElement();
  if (!root) return list;
  // Node types other than elements, such as comments and white space, are skipped. Element names
  // are not checked, so any child element of the root becomes an entry.
  for (IXMLNodePtr node = root->GetFirstChild(); node; node = node->GetNextSibling())
    if (node->GetNodeType() == ELEMENT_NODE) list.push_back({node->GetAttribute(u"term"), node->GetAttribute(u"label")});
  return list;
}

// A non-empty list is not proof enough, since ReadCategoryList accepts any child element; one
// entry with a term is what makes a document count as a category list.
bool HasCategory(const TCategoryList& list) {
  for (const TCategoryCfg& category : list)
    if (!category.Term.empty()) return true;
  return false;
}

UnicodeString You2BSettingsFolder() {
  return WideIncludeTrailingBackslash(SharedSettingsFolder.empty() ? GetSharedSettingsFolder() : SharedSettingsFolder) +
         u"You2BCfg/";
}

TCategoryList ReadLocalCategories() {
  TCategoryList fetched = ReadCategoryList(You2BSettingsFolder() + u"Category.xml");
  if (HasCategory(fetched)) return fetched;
  return ReadCategoryList(WideIncludeTrailingBackslash(ComMgrProgramFolder()) + u"Resource/You2BCfg/DefaultCategory.xml");
}

// ---- TYouTubeCategories ------------------------------------------------------------------------

TYouTubeCategories::TYouTubeCategories() : getter_(std::make_unique<THttpGet>()) {
  window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
}

TYouTubeCategories::~TYouTubeCategories() {
  // Cancelling comes first, because the pending download holds callbacks into this object and
  // DownloadDone posts to the window freed next.
  getter_->CancelByOwner(this);
  if (window_) DeallocateHWnd(window_);
}

void TYouTubeCategories::Download(const UnicodeString& address, const UnicodeString& file) {
  loaded_ = false;
  // Both values are stored before the request starts, as DownloadDone parses file_. An empty
  // address, or a start that throws, leaves loaded_ false and posts no message, so OnLoaded does
  // not run.
  address_ = address;
  file_ = file;
  if (address.empty()) return;
  try {
    getter_->DownloadFile(address, u"", this, MakeKXMethod(this, &TYouTubeCategories::DownloadDone),
                          MakeKXMethod(this, &TYouTubeCategories::DownloadProgress), file);
  } catch (const Exception& e) {
    LogInfo(u"Category download not started: " + e.Message());
    loaded_ = false;
  }
}

void TYouTubeCategories::DownloadDone(THttpTask*, Byte, const UnicodeString&) {
  loaded_ = true;
  Parse(file_);
  // Posting lets DownloadDone return to the downloader before OnLoaded runs from WndProc.
  PostMessage(window_, WM_YOUTUBE_CATEGORIES, 0, 0);
}

void TYouTubeCategories::DownloadProgress(TObject*, Int64, Int64) {}

void TYouTubeCategories::WndProc(TMessage& message) {
  if (message.Msg == WM_YOUTUBE_CATEGORIES) {
    if (OnLoaded) OnLoaded(this);
    return;
  }
  message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

void TYouTubeCategories::Parse(const UnicodeString& file) {
  lines_.Clear();
  if (!WideFileExists(file)) return;
  try {
    lines_.LoadFromFile(file);
  } catch (const Exception& e) {
    LogInfo(u"Category document " + file + u" not read: " + e.Message());
    lines_.Clear();
    return;
  }
  UnicodeString text;
  // The lines are joined without separators, so a category element broken over several lines is
  // still found as one span.
  for (Integer i = 0; i < lines_.Count(); ++i) {
    lines_.Put(i, StringReplace(lines_.Strings(i), u"&amp;", u"&", rfReplaceAll));
    text += lines_.Strings(i);
  }
  const UnicodeString start = kSpanStart, end = kSpanEnd;
  UnicodeString kept;
  // Only spans mentioning regions= are kept, and an unclosed span ends the scan. Of three spans
  // whose second lacks it, the first and third remain, so index 1 then means the third.
  for (std::size_t at = text.find(start); at != UnicodeString::npos; at = text.find(start, at)) {
    const std::size_t close = text.find(end, at);
    if (close == UnicodeString::npos) break;
    const UnicodeString span = text.substr(at, close + end.size() - at);
    if (span.find(u"regions=") != UnicodeString::npos) kept += span;
    at = close + end.size();
  }
  if (kept.empty()) return;
  lines_.Clear();
  lines_.Add(kept);
}

Integer TYouTubeCategories::GetCount() const {
  if (lines_.Count() == 0) return 0;
  const UnicodeString line = lines_.Strings(0), start = kSpanStart;
  Integer count = 0;
  for (std::size_t at = line.find(start); at != UnicodeString::npos; at = line.find(start, at + start.size())) ++count;
  return count;
}

UnicodeString TYouTubeCategories::GetTerm(Integer index) const {
  return lines_.Count() == 0 ? UnicodeString() : Quoted(lines_.Strings(0), u"term='", index);
}

UnicodeString TYouTubeCategories::GetLabel(Integer index) const {
  return lines_.Count() == 0 ? UnicodeString() : Quoted(lines_.Strings(0), u"label='", index);
}

// ---- The start-up's fetch ----------------------------------------------------------------------

TDownYou2BCateThread::TDownYou2BCateThread()
    : TKXThread(true), address_(LoadVideoServiceSettings().CategoryURL), folder_(You2BSettingsFolder()) {
  // The thread frees itself when it ends, so nobody may keep a pointer to it after Start.
  SetFreeOnTerminate(true);
}

bool TDownYou2BCateThread::FetchCategoryFile(const UnicodeString& address, const UnicodeString& folder) {
  if (address.empty()) return false;
  if (!WideForceDirectories(folder)) return false;
  // The document goes beside the kept one and replaces it only when it
  // lists a category: an error page or a cut-off reply changes nothing.
  const UnicodeString target = folder + u"Category.xml";
  // The temporary file sits in the same folder as the target, so the final move is a plain rename;
  // each failure after the download begins deletes it again.
  const UnicodeString fetched = folder + u"Category.xml.new";
  if (!DownloadUrlToFile(address, fetched)) {
    WideDeleteFile(fetched);
    return false;
  }
  if (!HasCategory(ReadCategoryList(fetched))) {
    LogInfo(u"The fetched category document lists no category; the kept one stays");
    WideDeleteFile(fetched);
    return false;
  }
  if (!WideMoveFileEx(fetched, target, MOVEFILE_REPLACE_EXISTING)) {
    WideDeleteFile(fetched);
    return false;
  }
  return true;
}

void TDownYou2BCateThread::Execute() {
  try {
    if (IsOnline()) FetchCategoryFile(address_, folder_);
  } catch (...) {
    // Failures are silent: the page falls back to the kept or shipped list.
  }
}

void StartYouTubeCategoryDownload() { (new TDownYou2BCateThread())->Start(); }
