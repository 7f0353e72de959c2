#include "core/net/CookieMgr.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <mutex>
#include <vector>

#include "core/net/GlobalUtils.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_IMPLEMENT_CLASS(TCookie)
LUMIVO_IMPLEMENT_CLASS(TCookieCollection)

namespace {

bool IsIpLiteral(const UnicodeString& host) {
  const AnsiString a = UTF8Encode(host);
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, a.c_str(), buf) == 1 || inet_pton(AF_INET6, a.c_str(), buf) == 1;
}

bool EndsWith(const UnicodeString& s, const UnicodeString& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// host is domain or one of its subdomains (both lower case).
bool DomainMatches(const UnicodeString& host, const UnicodeString& domain) {
  if (domain.empty()) return false;
  if (host == domain) return true;
  return !IsIpLiteral(host) && EndsWith(host, u"." + domain);
}

// The cookie path is the request path or a leading run of its segments
// (both lower case; the request path without its query or fragment).
bool PathMatches(const UnicodeString& cookiePath, const UnicodeString& requestPath) {
  if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  return requestPath.size() == cookiePath.size() || cookiePath.back() == u'/' ||
         requestPath[cookiePath.size()] == u'/';
}

UnicodeString FormEncode(const UnicodeString& text) {
  static const char kHex[] = "0123456789abcdef";
  UnicodeString out;
  for (char16_t c : text) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
        UnicodeString(u"!$'()*-.@_").find(c) != UnicodeString::npos) {
      out += c;
    } else if (c == u' ') {
      out += u'+';
    } else {
      for (char b : StringToAnsi(UnicodeString(1, c))) {
        out += u'%';
        out += static_cast<char16_t>(kHex[static_cast<Byte>(b) >> 4]);
        out += static_cast<char16_t>(kHex[static_cast<Byte>(b) & 15]);
      }
    }
  }
  return out;
}

}  // namespace

// ---- TCookie ------------------------------------------------------------------------

UnicodeString TCookie::GetHeaderPair() const { return FormEncode(Name) + u"=" + FormEncode(Value) + u"; "; }

bool TCookie::MatchesHost(const UnicodeString& host) const {
  return HostOnly ? host == Domain : DomainMatches(host, Domain);
}

void TCookie::AssignTo(TPersistent* dest) {
  if (auto* cookie = dynamic_cast<TCookie*>(dest)) {
    cookie->Name = Name;
    cookie->Value = Value;
    cookie->Path = Path;
    cookie->Domain = Domain;
    cookie->Expires = Expires;
    cookie->Secure = Secure;
    cookie->HostOnly = HostOnly;
    return;
  }
  TCollectionItem::AssignTo(dest);
}

// ---- TCookieCollection ------------------------------------------------------------------

TCookie* TCookieCollection::FindByName(const UnicodeString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Cookie(i)->Name, name)) return Cookie(i);
  return nullptr;
}

TCookie* TCookieCollection::AddCookie(const UnicodeString& domain, const UnicodeString& name) {
  auto* cookie = static_cast<TCookie*>(Add());
  cookie->Domain = domain;
  cookie->Name = name;
  return cookie;
}

// ---- TCookieManager ----------------------------------------------------------------------

UnicodeString CookieHostOf(const UnicodeString& hostHeader) {
  UnicodeString host = Trim(hostHeader);
  if (!host.empty() && host[0] == u'[') {
    const auto close = host.find(u']');
    host = host.substr(1, close == UnicodeString::npos ? UnicodeString::npos : close - 1);
  } else if (const auto colon = host.find(u':');
             colon != UnicodeString::npos && host.find(u':', colon + 1) == UnicodeString::npos) {
    host.resize(colon);
  }
  return LowerCase(host);
}

TCookieManager::TCookieManager() : domains_(true) {
  domains_.SetCaseSensitive(false);
  domains_.SetSorted(true);
  domains_.Duplicates = dupIgnore;
}

TCookieManager::~TCookieManager() { Clear(); }

bool TCookieManager::SetCookie(const UnicodeString& hostHeader, const UnicodeString& cookieText) {
  std::vector<UnicodeString> items;
  {
    UnicodeString rest = cookieText, item;
    while (!rest.empty()) {
      CutToken(rest, u";", true, item);
      items.push_back(item);
    }
  }
  if (items.empty()) return true;
  const UnicodeString host = CookieHostOf(hostHeader);

  std::lock_guard lock(lock_);
  UnicodeString first = items[0], name;
  const bool hasValue = Pos(u"=", first) > 0;
  CutToken(first, u"=", true, name);
  name = Trim(name);
  const UnicodeString value = hasValue ? Trim(first) : UnicodeString();
  if (value.size() > 4096) return true;

  UnicodeString domainAttr, path, expires;
  bool hasDomain = false, hasExpires = false, hasMaxAge = false, secure = false;
  Int64 maxAge = 0;
  for (size_t i = 1; i < items.size(); ++i) {
    UnicodeString attr = items[i], attrName;
    CutToken(attr, u"=", true, attrName);
    attrName = Trim(attrName);
    attr = Trim(attr);
    if (SameText(attrName, u"domain")) {
      domainAttr = attr;
      hasDomain = true;
    } else if (SameText(attrName, u"path")) {
      path = attr;
    } else if (SameText(attrName, u"expires")) {
      expires = attr;
      hasExpires = true;
    } else if (SameText(attrName, u"max-age")) {
      // A number of seconds, possibly negative; anything else is ignored.
      const bool negative = !attr.empty() && attr[0] == u'-';
      const UnicodeString digits = negative ? attr.substr(1) : attr;
      if (IsDigitText(digits)) {
        hasMaxAge = true;
        // More than nine digits (some 31 years) count as nine nines.
        const Int64 seconds = digits.size() > 9 ? 999999999 : StrToInt64(digits);
        maxAge = negative ? -seconds : seconds;
      }
    } else if (SameText(Trim(items[i]), u"secure")) {
      secure = true;
    }
  }

  UnicodeString domain = host;
  bool hostOnly = true;
  if (hasDomain && !domainAttr.empty()) {
    UnicodeString d = LowerCase(domainAttr);
    while (!d.empty() && d[0] == u'.') d.erase(0, 1);
    // Only for the host's own domain; a bare top-level name would reach
    // every site under it.
    if (!DomainMatches(host, d)) return true;
    if (d != host && d.find(u'.') == UnicodeString::npos) return true;
    domain = d;
    hostOnly = d == host && IsIpLiteral(host);
  }
  if (domain.empty()) return true;

  if (hasMaxAge && maxAge <= 0) {
    // The server asks to forget the cookie.
    if (TCookieCollection* cookies = FindDomain(domain))
      if (TCookie* old = cookies->FindByName(name)) delete old;
    return true;
  }
  TCookie* cookie = FindOrAddCookie(domain, name);
  cookie->Value = value;
  cookie->Path = path;
  cookie->Secure = secure;
  cookie->HostOnly = hostOnly;
  if (hasMaxAge)
    cookie->Expires = (clock_ ? clock_() : Now()) + static_cast<double>(maxAge) / 86400.0;
  else if (hasExpires)
    cookie->Expires = InternetDateToLocal(expires);
  return true;
}

UnicodeString TCookieManager::GetCookieHeader(const UnicodeString& hostHeader, const UnicodeString& path,
                                              bool secure) {
  PurgeExpired();
  const UnicodeString host = CookieHostOf(hostHeader);
  UnicodeString lowerPath = LowerCase(path.substr(0, path.find_first_of(u"?#")));
  if (lowerPath.empty()) lowerPath = u"/";
  UnicodeString result;
  std::lock_guard lock(lock_);
  for (int i = 0; i < domains_.Count(); ++i) {
    const UnicodeString key = LowerCase(domains_[i]);
    if (!DomainMatches(host, key)) continue;
    auto* cookies = static_cast<TCookieCollection*>(domains_.Objects(i));
    for (int j = 0; j < cookies->Count(); ++j) {
      TCookie* c = cookies->Cookie(j);
      if (!c->MatchesHost(host) || (c->Secure && !secure)) continue;
      if (!c->Path.empty() && !PathMatches(LowerCase(c->Path), lowerPath)) continue;
      result += c->GetHeaderPair();
    }
  }
  while (!result.empty() && result.back() < 33) result.pop_back();
  if (!result.empty() && result.back() == u';') result.pop_back();
  return result;
}

TCookie* TCookieManager::FindOrAddCookie(const UnicodeString& domain, const UnicodeString& name) {
  std::lock_guard lock(lock_);
  TCookieCollection* cookies = nullptr;
  int index;
  if (domains_.Find(domain, index)) {
    cookies = static_cast<TCookieCollection*>(domains_.Objects(index));
  } else {
    cookies = new TCookieCollection();
    domains_.AddObject(domain, cookies);
  }
  TCookie* cookie = cookies->FindByName(name);
  return cookie ? cookie : cookies->AddCookie(domain, name);
}

TCookieCollection* TCookieManager::FindDomain(const UnicodeString& domain) {
  std::lock_guard lock(lock_);
  int index;
  return domains_.Find(domain, index) ? static_cast<TCookieCollection*>(domains_.Objects(index)) : nullptr;
}

void TCookieManager::PurgeExpired() {
  const TDateTime now = clock_ ? clock_() : Now();
  std::lock_guard lock(lock_);
  for (int i = 0; i < domains_.Count(); ++i) {
    auto* cookies = static_cast<TCookieCollection*>(domains_.Objects(i));
    for (int j = cookies->Count() - 1; j >= 0; --j) {
      const TCookie* c = cookies->Cookie(j);
      if (c->Expires != -1 && c->Expires < now) cookies->Delete(j);
    }
  }
}

void TCookieManager::Clear() {
  std::lock_guard lock(lock_);
  domains_.Clear();  // owns the collections
}

TCookieManager* GetCookieManager() {
  static TCookieManager manager;
  return &manager;
}
