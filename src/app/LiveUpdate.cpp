/*
 * Fetches the update information, downloads the setup it points to and keeps the update settings
 * in an ini file. TLiveUpdateMgr requests the XML reply, TUpdateResponse parses it and renders its
 * notes as HTML, and DownloadSetup then uses the address from that reply, so a successful request
 * must come first. Both network steps refuse an address that does not start with https. The
 * settings functions share one TConfig, created on first use and dropped by CloseLiveUpdateConfig.
 * The free functions decide when a check is due, build addresses, compare versions and hash files.
 */
#include "app/LiveUpdate.h"

#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "core/IniUtils.h"
#include "core/MultiLang.h"
#include "core/TextCipher.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"

// ---- The settings file -----------------------------------------------------------------------------
UnicodeString GetLiveUpdateIniPath() { return GetKnownFolder(kfConfig) + u"/Corvane/Lumivo/LiveUpdate.ini"; }

// The TConfig methods hold no open file: each call passes FileName on to the ini helpers.
bool TConfig::ValueExists(const UnicodeString& section, const UnicodeString& key) const {
  return IniValueExists(FileName, section, key);
}
UnicodeString TConfig::ReadString(const UnicodeString& section, const UnicodeString& key,
                                  const UnicodeString& def) const {
  return IniReadString(FileName, section, key, def);
}
Integer TConfig::ReadInteger(const UnicodeString& section, const UnicodeString& key, Integer def) const {
  return IniReadInteger(FileName, section, key, def);
}
TDateTime TConfig::ReadDateTime(const UnicodeString& section, const UnicodeString& key, TDateTime def) const {
  return IniReadDateTime(FileName, section, key, def);
}
void TConfig::WriteString(const UnicodeString& section, const UnicodeString& key, const UnicodeString& value) const {
  IniWriteString(FileName, section, key, value);
}
void TConfig::WriteInteger(const UnicodeString& section, const UnicodeString& key, Integer value) const {
  IniWriteInteger(FileName, section, key, value);
}
void TConfig::WriteBool(const UnicodeString& section, const UnicodeString& key, bool value) const {
  IniWriteBool(FileName, section, key, value);
}
void TConfig::WriteDateTime(const UnicodeString& section, const UnicodeString& key, TDateTime value) const {
  IniWriteDateTime(FileName, section, key, value);
}
void TConfig::Close() const { IniFlush(FileName); }

namespace {
std::optional<TConfig>& LiveConfig() {
  // A function-local static is built on the first call, so it does not depend on the
  // initialisation order of other globals.
  static std::optional<TConfig> config;
  return config;
}
}  // namespace

TConfig& OpenLiveUpdateConfig() {
  std::optional<TConfig>& config = LiveConfig();
  if (!config) {
    config = TConfig{GetLiveUpdateIniPath(), UnicodeString()};
    // The folder is created along with the configuration, so that later writes find a place for
    // the file.
    WideForceDirectories(WideExcludeTrailingBackslash(WideExtractFilePath(config->FileName)));
  }
  return *config;
}

void CloseLiveUpdateConfig() {
  if (LiveConfig()) LiveConfig()->Close();
  // This destroys the shared object: a reference obtained earlier from OpenLiveUpdateConfig must
  // not be used afterwards. The next open builds a new one.
  LiveConfig().reset();
}

// The default 0 means no automatic check, since IsUpdateDue answers false for any period below 1.
Integer GetUpdatePeriod() { return OpenLiveUpdateConfig().ReadInteger(u"System", u"UpdatePeriod", 0); }
void SetUpdatePeriod(Integer days) { OpenLiveUpdateConfig().WriteInteger(u"System", u"UpdatePeriod", days); }

bool IsUpdateDue(Integer periodDays, TDateTime lastCheck, TDateTime now) {
  if (periodDays <= 0) return false;
  // The time of day is dropped from now but not from the last check. With a period of 7 and a last
  // check at 100.75, day 107 gives 6.25, rounded to 6, not due; day 108 gives 7.25, rounded to 7,
  // due. A last check in the future gives a negative difference and is not due either.
  const double today = std::floor(now);
  return periodDays <= Round(today - lastCheck);
}

// Only the first eight characters are tested, in any letter case; a shorter text simply fails to
// match.
bool IsHttpsAddress(const UnicodeString& url) { return LowerCase(url.substr(0, 8)) == u"https://"; }

UnicodeString GetUpdateUrl() {
  const TConfig& config = OpenLiveUpdateConfig();
  UnicodeString url;
  if (config.ValueExists(u"Http", u"UpdateUrl")) {
    const UnicodeString stored = config.ReadString(u"Http", u"UpdateUrl", u"");
    const UnicodeString key = config.ReadString(u"System", u"CodeKey2", u"");
    const UnicodeString plain =
        key.empty() ? UnicodeString() : UTF8ToString(DecipherHexText(UTF8Encode(stored), UTF8Encode(key)));
    // The entry may be enciphered or plain. If there is no key, or deciphering does not produce an
    // https address, the stored text is taken as it stands.
    url = IsHttpsAddress(plain) ? plain : stored;
  } else {
    url = config.ReadString(u"System", u"UpdateUrl", u"");
  }
  url = Trim(url);
  // Both sources pass through this test, so the caller gets either an https address or an empty
  // string, which RequestUpdateInfo turns down.
  return IsHttpsAddress(url) ? url : UnicodeString();
}

// Fills the first "%s" with the product and the second with the version, and turns "%%" into "%".
// For example "%s/%s/100%%" with "app" and "2.1" becomes "app/2.1/100%". A third "%s", or a "%"
// before any other character or at the end, is copied unchanged. Inserted values are not scanned
// again, so a "%" inside them stays.
UnicodeString FormUpdateAddress(const UnicodeString& pattern, const UnicodeString& productId,
                                const UnicodeString& version) {
  UnicodeString out;
  int used = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      if (pattern[i + 1] == u's' && used < 2) {
        out += used++ == 0 ? productId : version;
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

// Compares part by part as numbers, not as text: "1.10" gives 1, 10 and beats "1.9" with 1, 9.
// Missing parts count as 0, so "2" equals "2.0". Returns -1, 0 or 1.
int CompareVersionText(const UnicodeString& a, const UnicodeString& b) {
  auto parts = [](const UnicodeString& text) {
    std::vector<unsigned long long> out;
    size_t i = 0;
    // The <= lets an empty text still yield one part, 0, and a trailing dot yield a final 0.
    while (i <= text.size()) {
      unsigned long long value = 0;
      while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // The cap keeps the next step from overflowing: ten times 2^60 plus 9 still fits 64 bits.
        // Numbers beyond the cap compare as equal.
        value = std::min<unsigned long long>(value * 10 + (text[i] - u'0'), 1ull << 60);
        ++i;
      }
      out.push_back(value);
      // Anything up to the next dot is no part of the number.
      while (i < text.size() && text[i] != u'.') ++i;
      ++i;
    }
    return out;
  };
  const std::vector<unsigned long long> x = parts(Trim(a)), y = parts(Trim(b));
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const unsigned long long p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

// An empty result means the file could not be opened, read or hashed. Otherwise it is 64
// lower-case hex digits, the same form ReadFromXml demands of the reply's Sha256.
UnicodeString FileSha256(const UnicodeString& file) {
  std::ifstream in(UTF8Encode(file), std::ios::binary);
  if (!in) return UnicodeString();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return UnicodeString();
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read usually hits the end and sets the fail state while still delivering bytes, so
    // the count decides, not the stream state.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(in.gcount()));
  }
  // Tells a real read error from the normal end of file, so a partial hash is not returned.
  if (in.bad()) return UnicodeString();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return UnicodeString();
  static const char16_t hex[] = u"0123456789abcdef";
  UnicodeString out;
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

UnicodeString DownloadFileName(const UnicodeString& url) {
  UnicodeString path = url;
  // The query and fragment go first, as they may contain slashes of their own:
  // "files/setup.exe?from=a/b" gives "setup.exe", not "b".
  const size_t cut = path.find_first_of(u"?#");
  if (cut != UnicodeString::npos) path.resize(cut);
  const size_t slash = path.find_last_of(u"/\\");
  UnicodeString name = slash == UnicodeString::npos ? path : path.substr(slash + 1);
  while (!name.empty() && name[0] == u'.') name.erase(0, 1);
  UnicodeString clean;
  for (char16_t c : name)
    if (c >= 0x20 && c != u':' && c != u'/' && c != u'\\') clean += c;
  // A name with nothing left, such as ".." or a path ending in a slash, becomes "update".
  return clean.empty() ? UnicodeString(u"update") : clean;
}

// ---- The reply -------------------------------------------------------------------------------------
UnicodeString ChildValue(const IXMLNodePtr& node, const UnicodeString& name) {
  if (!node) return UnicodeString();
  IXMLNodeListPtr children = node->GetChildNodes();
  for (int i = 0; i < children->GetLength(); ++i) {
    IXMLNodePtr child = children->GetItem(i);
    // Names match regardless of case, and the first matching element wins even if it is empty;
    // later duplicates are not looked at.
    if (child->GetNodeType() != ELEMENT_NODE || !SameText(child->GetNodeName(), name)) continue;
    UnicodeString value;
    IXMLNodeListPtr parts = child->GetChildNodes();
    for (int j = 0; j < parts->GetLength(); ++j) {
      IXMLNodePtr part = parts->GetItem(j);
      // Text may arrive in several text and CDATA nodes, which are joined in order; nested
      // elements add nothing.
      if (part->GetNodeType() == TEXT_NODE || part->GetNodeType() == CDATA_SECTION_NODE) value += part->GetNodeValue();
    }
    return value;
  }
  return UnicodeString();
}

void TUpdateResponse::Clear() {
  ExeUrl.clear();
  Confirm.clear();
  Sha256.clear();
  Versions.Clear();
}

bool TUpdateResponse::ReadFromXml(const IXMLNodePtr& root) {
  // Cleared up front, so a reply that fails to parse leaves nothing of the previous one behind.
  Clear();
  if (!root) return false;
  IXMLNodePtr whatsNew;
  IXMLNodeListPtr children = root->GetChildNodes();
  for (int i = 0; i < children->GetLength() && !whatsNew; ++i) {
    IXMLNodePtr child = children->GetItem(i);
    if (child->GetNodeType() == ELEMENT_NODE && SameText(child->GetNodeName(), u"WhatNews")) whatsNew = child;
  }
  // The WhatNews element is what marks the document as an answer; without it, even a reply with a
  // download address is rejected.
  if (!whatsNew) return false;
  ExeUrl = Trim(ChildValue(root, u"ExeUrl"));
  Confirm = Trim(ChildValue(root, u"Confirm"));
  Sha256 = LowerCase(Trim(ChildValue(root, u"Sha256")));
  // A download address must come with a 64-digit hex hash, or the whole reply is dropped. A reply
  // without an address passes, with its notes only.
  if (!ExeUrl.empty() &&
      (Sha256.size() != 64 || Sha256.find_first_not_of(u"0123456789abcdef") != UnicodeString::npos)) {
    Clear();
    return false;
  }
  IXMLNodeListPtr entries = whatsNew->GetChildNodes();
  for (int i = 0; i < entries->GetLength(); ++i) {
    IXMLNodePtr entry = entries->GetItem(i);
    if (entry->GetNodeType() != ELEMENT_NODE) continue;
    // Each child element counts as an entry whatever its name; a missing Version or Text becomes
    // an empty string.
    Versions.Add({ChildValue(entry, u"Version"), ChildValue(entry, u"Text")});
  }
  return true;
}

namespace {

// The service writes a note's line breaks as character references, and
// some replies escape them once more ("&amp;#10;"): what arrives as the
// text "&#10;" (or "&#13;", "&#xA;", "&#xD;") is a line break.
UnicodeString DecodeLineBreakReferences(const UnicodeString& text) {
  static const char16_t* const references[] = {u"&#10;", u"&#13;", u"&#xA;", u"&#xa;", u"&#xD;", u"&#xd;"};
  UnicodeString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool matched = false;
    for (const char16_t* reference : references) {
      const std::u16string_view ref(reference);
      // Each reference becomes its own newline, so "&#13;&#10;" yields two; BuildWhatsNewHtml
      // drops the blank line between them.
      if (text.compare(i, ref.size(), ref) == 0) {
        out += u'\n';
        i += ref.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += text[i++];
  }
  return out;
}

}  // namespace

UnicodeString TUpdateResponse::BuildWhatsNewHtml() const {
  UnicodeString html =
      Format(u"<h4><b>%s:</b><br></h4>", {EscapeXmlText(GetLangStringDef(u"INF_WhatsNew", u"What's new"), true)});
  const UnicodeString versionWord = EscapeXmlText(GetLangStringDef(u"INF_UpdateVersion", u"Version"), true);
  for (const auto& item : Versions) {
    UnicodeString list;
    size_t start = 0;
    // Decoding has to precede the split and the escaping: escaped first, the references would show
    // up as literal text.
    const UnicodeString text = DecodeLineBreakReferences(item->Text);
    // "a\r\nb" splits into "a", "" and "b", and the blank one is skipped. At the end of the text,
    // start becomes size + 1, which ends the loop.
    while (start <= text.size()) {
      size_t end = text.find_first_of(u"\r\n", start);
      if (end == UnicodeString::npos) end = text.size();
      const UnicodeString line = Trim(text.substr(start, end - start));
      if (!line.empty()) list += u"<li>" + EscapeXmlText(line, true) + u"</li>";
      start = end + 1;
    }
    html += u"<h5>" + versionWord + u" " + EscapeXmlText(item->Version, true) + u":</h5><ul>" + list + u"</ul>";
  }
  return html;
}

// ---- The manager ------------------------------------------------------------------------------------
TLiveUpdateMgr::TLiveUpdateMgr() = default;

TLiveUpdateMgr::~TLiveUpdateMgr() {
  // Cancelled before the folder goes, so that no task is left to write into it or call back into a
  // destroyed object.
  CancelAll();
  if (!folder_.empty()) {
    std::error_code ignored;
    // The downloaded file goes with the folder, so it must be used or copied while the manager
    // still exists. The error_code overload keeps a failed removal from throwing in the
    // destructor.
    std::filesystem::remove_all(UTF8Encode(folder_), ignored);
  }
}

void TLiveUpdateMgr::CancelAll() {
  CancelHttpTasksOf(this);
  info_ = nullptr;
  done_ = nullptr;
  progress_ = nullptr;
}

bool TLiveUpdateMgr::RequestUpdateInfo(const UnicodeString& url, TInfoHandler handler) {
  // A new request also stops a running download and drops its handlers. When the address is
  // refused, the false result is the only sign: the handler is not called.
  CancelAll();
  if (!IsHttpsAddress(url)) return false;
  info_ = std::move(handler);
  return http_.GetXml(url, UnicodeString(), MakeKXMethod(this, &TLiveUpdateMgr::OnUpdateXml));
}

void TLiveUpdateMgr::OnUpdateXml(THttpTask*, Byte result, const IXMLDocumentPtr& document) {
  bool answered = false;
  if (result == hrDone && document) answered = response_.ReadFromXml(document->GetDocumentElement());
  if (!answered) response_.Clear();
  // A reply that is no answer counts as a failed check.
  if (TInfoHandler handler = info_) handler(answered ? hrDone : hrFailed, response_);
}

bool TLiveUpdateMgr::DownloadSetup(TDownloadProgress progress, TDownloadDone done) {
  if (!IsHttpsAddress(response_.ExeUrl)) return false;
  if (folder_.empty()) {
    // A folder only this user can enter, so nobody swaps the file meanwhile.
    std::string pattern = UTF8Encode(GetKnownFolder(kfTemp) + u"/lumivo-update-XXXXXX");
    // mkdtemp writes the chosen name over the X's, hence the modifiable string. The folder is made
    // once and reused by later downloads of this manager.
    if (!mkdtemp(pattern.data())) return false;
    folder_ = UTF8ToString(pattern);
  }
  progress_ = std::move(progress);
  done_ = std::move(done);
  return http_.DownloadFile(response_.ExeUrl, UnicodeString(), nullptr,
                            MakeKXMethod(this, &TLiveUpdateMgr::OnFileDone),
                            MakeKXMethod(this, &TLiveUpdateMgr::OnFileProgress), folder_ + u"/download.part");
}

void TLiveUpdateMgr::OnFileProgress(TObject*, Int64 received, Int64 total) {
  // Copied for the same reason as in OnUpdateXml: the callback may call CancelAll, which clears
  // progress_.
  if (TDownloadProgress progress = progress_) progress(received, total);
}

void TLiveUpdateMgr::OnFileDone(THttpTask*, Byte result, const UnicodeString& file) {
  // The result is passed on as it came, failures included, so the receiver must check it before
  // using the file.
  if (TDownloadDone done = done_) done(result, file);
}
