#pragma once
// The process's cookies, in memory only: stored from the responses of the
// HTTP client and sent back with its requests.
//
// Matching follows the usual rules (RFC 6265): a cookie set without a
// Domain attribute goes back only to the host that set it; with one, to that
// domain and its subdomains, and only when the host that set it belongs to
// that domain (otherwise the cookie is ignored). A leading dot in the
// attribute does not matter. Ports do not matter. A Secure cookie goes only
// over TLS. A cookie's path matches the request path (without its query)
// when it is that path or a leading run of its "/"-separated segments:
// "/app" matches "/app" and "/app/x" but not "/application". A cookie
// without a path matches every path. Max-Age (seconds from now) wins over
// Expires; a Max-Age of 0 or less deletes the cookie.
#include "platform/rtl/Classes.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/Component.h"

class TCookie : public TCollectionItem {
  LUMIVO_CLASS(TCookie, TCollectionItem)

public:
  using TCollectionItem::TCollectionItem;

  UnicodeString Name;
  UnicodeString Value;
  UnicodeString Path;
  UnicodeString Domain;   // lower case, without a leading dot
  TDateTime Expires = -1;  // local time; -1: a session cookie
  bool Secure = false;
  bool HostOnly = false;  // set without a Domain attribute: only for Domain itself

  // "name=value; " with both form-encoded.
  UnicodeString GetHeaderPair() const;
  // Whether this cookie goes with a request to host (lower case, no port).
  bool MatchesHost(const UnicodeString& host) const;

protected:
  void AssignTo(TPersistent* dest) override;
};

// The cookies of one domain key, in the order they were added.
class TCookieCollection : public TCollection {
  LUMIVO_CLASS(TCookieCollection, TCollection)

public:
  TCookieCollection() : TCollection(TCookie::StaticClass()) {}
  TCookie* Cookie(int index) const { return static_cast<TCookie*>(Items(index)); }
  TCookie* FindByName(const UnicodeString& name) const;  // A-Z case ignored; nil
  TCookie* AddCookie(const UnicodeString& domain, const UnicodeString& name);
};

class TCookieManager : public TObject {
public:
  TCookieManager();
  ~TCookieManager() override;

  // Stores the cookie of a Set-Cookie value received from host (the Host
  // header text; a port is ignored). A cookie for a domain host does not
  // belong to, or with a value longer than 4096 characters, is ignored.
  // Always true.
  bool SetCookie(const UnicodeString& host, const UnicodeString& cookieText);
  // The "Cookie" header value for a request to host and path; secure: the
  // request goes over TLS. Empty when no cookie applies.
  UnicodeString GetCookieHeader(const UnicodeString& host, const UnicodeString& path, bool secure);
  // The cookie of that domain key and name (A-Z case ignored), made when
  // missing.
  TCookie* FindOrAddCookie(const UnicodeString& domain, const UnicodeString& name);
  TCookieCollection* FindDomain(const UnicodeString& domain);  // nil when absent
  void PurgeExpired();
  void Clear();

  // The time expiry is measured against (Now by default).
  void SetClock(TDateTime (*clock)()) { clock_ = clock; }

private:
  TStringList domains_;  // sorted, case-insensitive keys; owned TCookieCollection objects
  TCriticalSection lock_;  // re-entrant; shared by readers and writers
  TDateTime (*clock_)() = nullptr;
};

// The process-wide manager, made on first use (safe from any thread).
TCookieManager* GetCookieManager();

// The host part of a Host header text, lower case: the port is dropped, and
// the brackets of an IPv6 literal.
UnicodeString CookieHostOf(const UnicodeString& hostHeader);
