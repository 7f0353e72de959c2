#pragma once
// The update check's rules and its talk with the update service: the
// settings file LiveUpdate.ini (in the per-user configuration folder, since
// the program folder is read-only once installed), when an automatic check
// is due, the service address, the comparison of versions, the service's
// reply and the what's-new page made from it, and the manager of the
// request and the download on the HTTP pool.
//
// Nothing downloaded is ever run. Addresses are https only. The reply names
// the new set-up file's SHA-256 (docs/formats/update-reply.md); the download
// goes to a private temporary file and is kept only when its checksum
// matches, to be offered to the user for saving. While the service address
// is empty no request leaves the machine.
//
// Main thread only: the HTTP results arrive on the main thread; cancelling
// by owner keeps them from reaching a destroyed manager.
#include <memory>
#include <vector>

#include "core/xml/KXxmldom.h"
#include "core/net/HttpGet.h"
#include "platform/rtl/SysUtils.h"

// ---- The settings file -----------------------------------------------------------------------------
// The configuration folder + "Corvane/Lumivo/LiveUpdate.ini".
UnicodeString GetLiveUpdateIniPath();

// Typed values of one INI file by section and key.
struct TConfig {
  UnicodeString FileName;
  UnicodeString Extra;  // kept empty

  bool ValueExists(const UnicodeString& section, const UnicodeString& key) const;
  UnicodeString ReadString(const UnicodeString& section, const UnicodeString& key, const UnicodeString& def) const;
  // "0x"/"0X" read as hexadecimal; def for a bad text.
  Integer ReadInteger(const UnicodeString& section, const UnicodeString& key, Integer def) const;
  // The locale's date-time text; def when empty or not readable.
  TDateTime ReadDateTime(const UnicodeString& section, const UnicodeString& key, TDateTime def) const;
  void WriteString(const UnicodeString& section, const UnicodeString& key, const UnicodeString& value) const;
  void WriteInteger(const UnicodeString& section, const UnicodeString& key, Integer value) const;
  void WriteBool(const UnicodeString& section, const UnicodeString& key, bool value) const;
  void WriteDateTime(const UnicodeString& section, const UnicodeString& key, TDateTime value) const;
  void Close() const;
};

// The one record over GetLiveUpdateIniPath, opened on first use (its
// folder made); CloseLiveUpdateConfig forgets it (tests, program end).
TConfig& OpenLiveUpdateConfig();
void CloseLiveUpdateConfig();

// System/UpdatePeriod in days: 0 never, 1, 7 or 30.
Integer GetUpdatePeriod();
void SetUpdatePeriod(Integer days);

// An automatic check is due when the period is above 0 and not above the
// whole days (rounded half to even) between the last check and today's
// midnight.
bool IsUpdateDue(Integer periodDays, TDateTime lastCheck, TDateTime now);

// The address template: [Http] UpdateUrl deciphered with [System] CodeKey2
// when that gives an https address, else [Http] UpdateUrl as stored; without
// [Http] UpdateUrl, [System] UpdateUrl. An address that is not https counts
// as none (empty).
UnicodeString GetUpdateUrl();
bool IsHttpsAddress(const UnicodeString& url);
// The address of the update check from the template: its first "%s" takes
// the product id, its second the version, "%%" gives "%"; every other "%"
// stays as it is (the template is the user's text, never a format pattern,
// and an address may hold percent-escapes).
UnicodeString FormUpdateAddress(const UnicodeString& pattern, const UnicodeString& productId,
                                const UnicodeString& version);

// Dotted versions compared part by part as numbers ("1.0.10" after
// "1.0.9"; a missing part counts as 0): below 0, 0 or above 0.
int CompareVersionText(const UnicodeString& a, const UnicodeString& b);

// The file's SHA-256 as 64 lower-case hexadecimal digits; empty when it
// cannot be read.
UnicodeString FileSha256(const UnicodeString& file);

// The name a downloaded file is offered under: the address's last path
// segment without query, separators or leading dots; "update" when
// nothing is left.
UnicodeString DownloadFileName(const UnicodeString& url);

// ---- The reply -------------------------------------------------------------------------------------
struct TUpdateVersionItem {
  UnicodeString Version;
  UnicodeString Text;  // the notes, one a line
};

class TUpdateVersionList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TUpdateVersionItem& Item(int index) const { return *items_[static_cast<size_t>(index)]; }
  void Add(TUpdateVersionItem item) { items_.push_back(std::make_unique<TUpdateVersionItem>(std::move(item))); }
  void Clear() { items_.clear(); }
  // Range-for over the items in order.
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

private:
  std::vector<std::unique_ptr<TUpdateVersionItem>> items_;
};

class TUpdateResponse {
public:
  UnicodeString ExeUrl;
  UnicodeString Confirm;
  UnicodeString Sha256;  // lower-case hexadecimal
  TUpdateVersionList Versions;

  void Clear();
  // False, and the response cleared, for a reply that is no answer: no
  // root, no WhatNews element, or a set-up address without a checksum of
  // 64 hexadecimal digits.
  bool ReadFromXml(const IXMLNodePtr& root);
  // The what's-new page: a heading, then per version a heading and the
  // version's non-empty note lines as list items; every text escaped.
  UnicodeString BuildWhatsNewHtml() const;
};

// The direct text and CDATA of the child element named name (case ignored);
// empty when there is none.
UnicodeString ChildValue(const IXMLNodePtr& node, const UnicodeString& name);

// ---- The manager ------------------------------------------------------------------------------------
class TLiveUpdateMgr : public TObject {
public:
  using TInfoHandler = std::function<void(Byte result, const TUpdateResponse& response)>;
  using TDownloadDone = std::function<void(Byte result, const UnicodeString& file)>;
  using TDownloadProgress = std::function<void(Int64 received, Int64 total)>;

  TLiveUpdateMgr();
  ~TLiveUpdateMgr() override;

  const TUpdateResponse& Response() const { return response_; }
  // Cancels what is pending, then asks the address; false when it is no
  // https address (nothing is sent).
  bool RequestUpdateInfo(const UnicodeString& url, TInfoHandler handler);
  // Downloads ExeUrl into a new private temporary file; false (nothing
  // sent) without an https set-up address.
  bool DownloadSetup(TDownloadProgress progress, TDownloadDone done);
  // Cancels the request and the download; their handlers are not called.
  void CancelAll();
  // The private folder of the download (removed with the manager).
  const UnicodeString& DownloadFolder() const { return folder_; }

private:
  void OnUpdateXml(THttpTask* sender, Byte result, const IXMLDocumentPtr& document);
  void OnFileDone(THttpTask* sender, Byte result, const UnicodeString& file);
  void OnFileProgress(TObject* sender, Int64 received, Int64 total);

  TUpdateResponse response_;
  THttpGet http_;
  TInfoHandler info_;
  TDownloadDone done_;
  TDownloadProgress progress_;
  UnicodeString folder_;
};
