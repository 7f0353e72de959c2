// Cookie store, HTTP dates, tokens, Base64 and the 8-bit text of the
// network code.
#include "core/net/CookieMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/net/Base64.h"
#include "core/net/GlobalUtils.h"

namespace {

// Sets TZ for the length of a test.
class ZoneScope {
public:
  // Copies the old value before setenv runs, because the pointer that getenv returned may no
  // longer be valid afterwards. The tzset call makes the C library take up the new zone at once.
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old, hadOld_ = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Puts the former value back, or removes the variable if there was none, so that later tests run
  // in the zone they started with. Without the second tzset the C library could go on using the
  // test's zone.
  ~ZoneScope() {
    if (hadOld_)
      ::setenv("TZ", saved_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

private:
  std::string saved_;
  // Tells an unset TZ from one set to an empty text; saved_ is empty in both cases.
  bool hadOld_ = false;
};

TDateTime At(Word y, Word mo, Word d, Word h, Word mi, Word s) { return EncodeDateTime(y, mo, d, h, mi, s, 0); }

// ---- Dates ---------------------------------------------------------------------------

struct DateCase {
  const char16_t* text;
  TDateTime expected;
  const char16_t* rest;  // what is left: the zone
};

TEST(InternetDate, ParsesTheThreeHttpFormsAndVariants) {
  const TDateTime moment = At(1994, 11, 6, 8, 49, 37);
  // The zone is left in the text and not applied: the +0130 case still expects 08:49:37. Two-digit
  // years split at 80, so 79 becomes 2079, while 80 and 94 become 1980 and 1994. PM turns 8 into
  // 20, and 12 AM is hour 0.
  const DateCase cases[] = {
      {u"Sun, 06 Nov 1994 08:49:37 GMT", moment, u"GMT"},        // RFC 1123
      {u"Sunday, 06-Nov-94 08:49:37 GMT", moment, u"GMT"},       // RFC 850
      {u"Sun Nov  6 08:49:37 1994", moment, u""},                // asctime
      {u"Sun,06 Nov 1994 08:49:37 GMT", moment, u"GMT"},         // no space after the comma
      {u"  06 Nov 1994 08:49:37 +0130", moment, u"+0130"},       // no day name, numeric zone
      {u"Nov 6 1994 8:49:37 PM", At(1994, 11, 6, 20, 49, 37), u""},
      {u"06 Nov 1994 12:05:00 AM", At(1994, 11, 6, 0, 5, 0), u""},
      {u"01 Jan 79 00:00:00 GMT", At(2079, 1, 1, 0, 0, 0), u"GMT"},
      {u"01 Jan 80 00:00:00 GMT", At(1980, 1, 1, 0, 0, 0), u"GMT"},
      {u"", 0, u""},
      {u"31 Foo 2020 10:00:00 GMT", 0, nullptr},  // unknown month
      {u"30 Feb 2020 10:00:00 GMT", 0, nullptr},  // no such day
      // Before 1900 the date-time value counts its time backwards: refused.
      {u"Fri, 29 Dec 1899 18:00:00 GMT", 0, nullptr},
      {u"Wed, 01 Jan 1800 12:00:00 GMT", 0, nullptr},
      {u"Mon, 01 Jan 1900 06:00:00 GMT", At(1900, 1, 1, 6, 0, 0), u"GMT"},  // no asctime year either
      {u"Mon Jan  1 06:00:00 1900", At(1900, 1, 1, 6, 0, 0), u""},
  };
  for (const auto& c : cases) {
    // The parser cuts what it has read off its argument, so each case hands it a copy and then
    // looks at what remains.
    UnicodeString text = c.text;
    EXPECT_TRUE(SameDateTimeMs(ParseInternetDate(text), c.expected)) << UTF8Encode(c.text);
    // A null rest marks the refused texts; the test leaves open what the parser makes of the
    // variable then.
    if (c.rest) {
      EXPECT_EQ(text, c.rest) << UTF8Encode(c.text);
    }
  }
}

TEST(InternetDate, ConvertsWithTheZoneOfEachMoment) {
  // A POSIX rule: one hour ahead of UTC, and two from the last Sunday of March to the last Sunday
  // of October. Noon GMT is therefore 13:00 in January but 14:00 in July, which a conversion using
  // today's offset would get wrong for one of them.
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_TRUE(SameDateTimeMs(InternetDateToLocal(u"Mon, 01 Jan 2024 12:00:00 GMT"), At(2024, 1, 1, 13, 0, 0)));
  EXPECT_TRUE(SameDateTimeMs(InternetDateToLocal(u"Mon, 01 Jul 2024 12:00:00 GMT"), At(2024, 7, 1, 14, 0, 0)));
  // A numeric zone in the text: 12:00 at +0130 is 10:30 UTC.
  EXPECT_TRUE(SameDateTimeMs(InternetDateToLocal(u"Mon, 01 Jan 2024 12:00:00 +0130"), At(2024, 1, 1, 11, 30, 0)));
  // Zero stands for "no date", for an empty text as well as for one that cannot be read.
  EXPECT_EQ(InternetDateToLocal(u""), 0);
  EXPECT_EQ(InternetDateToLocal(u"not a date"), 0);
  // The way back: 14:00 in July less two hours and 13:00 in January less one both give 12:00 GMT.
  EXPECT_EQ(LocalToInternetDate(At(2024, 7, 1, 14, 0, 0)), u"MON, 01 Jul 2024 12:00:00 GMT");
  EXPECT_EQ(LocalToInternetDate(At(2024, 1, 1, 13, 0, 0)), u"MON, 01 Jan 2024 12:00:00 GMT");
}

TEST(InternetDate, OffsetOfTheLocalZone) {
  // POSIX counts offsets westwards, so -2:30 means two and a half hours ahead of UTC. The result
  // is a fraction of a day, hence 2.5 / 24.
  ZoneScope zone("<+0230>-2:30");
  EXPECT_TRUE(SameDateTimeMs(LocalUtcOffset(), 2.5 / 24));
}

TEST(InternetDate, FormatsWithCapitalDayNames) {
  EXPECT_EQ(FormatInternetDate(At(1994, 11, 6, 8, 49, 37)), u"SUN, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FormatInternetDate(At(2009, 2, 28, 23, 5, 9)), u"SAT, 28 Feb 2009 23:05:09 GMT");
}

TEST(InternetDate, ZoneOffsets) {
  // Blanks around an offset are ignored. A malformed one, such as +01x0 or the three digits of
  // +013, counts as no offset, just like GMT.
  const struct {
    const char16_t* text;
    double hours;
  } cases[] = {{u"+0130", 1.5}, {u" -0500 ", -5}, {u"GMT", 0}, {u"+01x0", 0}, {u"+013", 0}, {u"", 0}};
  for (const auto& c : cases) EXPECT_TRUE(SameDateTimeMs(ParseZoneOffset(c.text), c.hours / 24)) << UTF8Encode(c.text);
}

TEST(InternetDate, NamesAndMilliseconds) {
  // Names match in any case but only as the whole three letters, so "Janu" gives 0. Days count
  // from Sunday as 1 to Saturday as 7.
  EXPECT_EQ(MonthFromName(u"jan"), 1);
  EXPECT_EQ(MonthFromName(u"DEC"), 12);
  EXPECT_EQ(MonthFromName(u"Janu"), 0);
  EXPECT_EQ(DayFromName(u"sun"), 1);
  EXPECT_EQ(DayFromName(u"Sat"), 7);
  EXPECT_EQ(DayFromName(u"xyz"), 0);
  // Date values are floating-point days, so equality needs a tolerance: half a millisecond apart
  // is still the same, one and a half is not.
  EXPECT_TRUE(SameDateTimeMs(1.0, 1.0 + 0.5 / MSecsPerDay));
  EXPECT_FALSE(SameDateTimeMs(1.0, 1.0 + 1.5 / MSecsPerDay));
}

// ---- Tokens, Base64, 8-bit text -----------------------------------------------------------------

TEST(Tokens, CutToken) {
  const struct {
    const char16_t* source;
    const char16_t* delimiter;
    // If set, the token and its delimiter are cut off the source; otherwise the source stays
    // whole. Without a delimiter in the text the whole source is the token, and removing it leaves
    // nothing.
    bool remove;
    bool caseSensitive;
    const char16_t* token;
    const char16_t* rest;
  } cases[] = {
      {u"a=b=c", u"=", true, true, u"a", u"b=c"},
      {u"a=b", u"=", false, true, u"a", u"a=b"},
      {u"abc", u"=", true, true, u"abc", u""},
      {u"abc", u"=", false, true, u"abc", u"abc"},
      {u"oneANDtwo", u"and", true, false, u"one", u"two"},
      {u"oneANDtwo", u"and", true, true, u"oneANDtwo", u""},
  };
  for (const auto& c : cases) {
    UnicodeString source = c.source, token;
    CutToken(source, c.delimiter, c.remove, token, c.caseSensitive);
    EXPECT_EQ(token, c.token) << UTF8Encode(c.source);
    EXPECT_EQ(source, c.rest) << UTF8Encode(c.source);
  }
  // An exact search passes over "B" and finds index 2, while one that ignores case stops at index
  // 1. A missing text gives -1.
  EXPECT_EQ(FindInTextList(u"b", {u"a", u"B", u"b"}, true), 2);
  EXPECT_EQ(FindInTextList(u"b", {u"a", u"B", u"b"}, false), 1);
  EXPECT_EQ(FindInTextList(u"z", {u"a"}, false), -1);
}

TEST(Base64, EncodesTheRfcVectorsAndAnsiText) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  // Lengths from 0 to 6 cover each remainder of the division by three: one byte left over ends in
  // two equals signs, two in one, none without padding.
  for (const auto& c : cases) EXPECT_EQ(Base64Encode(AnsiString(c.in)), c.out);
  // "ä" is one byte (0xE4) in the ANSI code page.
  EXPECT_EQ(Base64Encode(UnicodeString(u"us\u00e4r:pw")), "dXPkcjpwdw==");
}

TEST(AnsiText, CodePage1252BothWays) {
  // The euro sign is byte 0x80 in this code page. The Chinese character has no place in it and
  // becomes a question mark, so this direction can lose text.
  EXPECT_EQ(StringToAnsi(u"a\u00e9\u20ac\u4e2d"), "a\xe9\x80?");
  EXPECT_EQ(AnsiToString("a\xe9\x80"), u"a\u00e9\u20ac");
  // Each byte value must survive the round trip. That includes zero, which must not end the text,
  // and the five values code page 1252 leaves unassigned.
  AnsiString all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(StringToAnsi(AnsiToString(all)), all);
}

// ---- Cookies -----------------------------------------------------------------------------------

struct CookieCase {
  const char* name;
  const char16_t* setHost;  // the Host header text of the response
  const char16_t* cookie;
  const char16_t* requestHost;
  const char16_t* path;
  // Whether the request goes over TLS.
  bool secure;
  const char16_t* expected;
};

TEST(CookieManager, SendsCookiesOnlyWhereTheyBelong) {
  // The cases hold only a pointer into this text, so it has to live as long as they do. Its value
  // part is 4097 characters long.
  const UnicodeString tooLong = u"id=" + UnicodeString(4097, u'x');
  // A domain matches only at a dot, so badexample.com does not get the cookie of example.com
  // although it ends in that name. Paths work alike: /app covers /app, /app/page and /app?x=1 but
  // not /application. The form-encoded case shows a blank sent as a plus sign and é as its single
  // ANSI byte, %e9.
  const CookieCase cases[] = {
      {"same host", u"a.example.com", u"id=1", u"a.example.com", u"/", false, u"id=1"},
      {"host-only cookie, subdomain", u"a.example.com", u"id=1", u"b.a.example.com", u"/", false, u""},
      {"port does not matter", u"example.com:8080", u"id=1", u"example.com", u"/", false, u"id=1"},
      {"domain cookie, parent", u"www.example.com", u"id=1; domain=.example.com", u"example.com", u"/", false,
       u"id=1"},
      {"domain cookie, subdomain", u"www.example.com", u"id=1; Domain=example.com", u"shop.example.com", u"/",
       false, u"id=1"},
      {"domain cookie, look-alike", u"www.example.com", u"id=1; domain=example.com", u"badexample.com", u"/",
       false, u""},
      {"domain cookie, contained name", u"www.example.com", u"id=1; domain=example.com",
       u"example.com.evil.net", u"/", false, u""},
      {"foreign domain refused", u"evil.net", u"id=1; domain=example.com", u"example.com", u"/", false, u""},
      {"top-level domain refused", u"www.example.com", u"id=1; domain=com", u"other.com", u"/", false, u""},
      {"IP host, other IP", u"127.0.0.1", u"id=1", u"127.0.0.2", u"/", false, u""},
      {"IP host, suffix refused", u"10.0.0.1", u"id=1; domain=0.0.1", u"0.0.1", u"/", false, u""},
      {"secure cookie, plain request", u"example.com", u"id=1; secure", u"example.com", u"/", false, u""},
      {"secure cookie, TLS request", u"example.com", u"id=1; Secure", u"example.com", u"/", true, u"id=1"},
      {"path prefix", u"example.com", u"id=1; path=/app", u"example.com", u"/app/page", false, u"id=1"},
      {"other path", u"example.com", u"id=1; path=/app", u"example.com", u"/other", false, u""},
      {"same path", u"example.com", u"id=1; path=/app", u"example.com", u"/app", false, u"id=1"},
      {"path before a query", u"example.com", u"id=1; path=/app", u"example.com", u"/app?x=1", false, u"id=1"},
      {"longer segment", u"example.com", u"id=1; path=/app", u"example.com", u"/application", false, u""},
      {"path ending in a slash", u"example.com", u"id=1; path=/app/", u"example.com", u"/app/x", false, u"id=1"},
      {"query is not a path", u"example.com", u"id=1; path=/app", u"example.com", u"/?/app", false, u""},
      {"root path", u"example.com", u"id=1; path=/", u"example.com", u"/any/where", false, u"id=1"},
      {"form-encoded pair", u"example.com", u"v=a b/c\u00e9", u"example.com", u"/", false, u"v=a+b%2fc%e9"},
      {"value too long", u"example.com", tooLong.c_str(), u"example.com", u"/",
       false, u""},
  };
  for (const auto& c : cases) {
    // A new manager for each case, so that no cookie of an earlier one can be sent.
    TCookieManager manager;
    manager.SetCookie(c.setHost, c.cookie);
    EXPECT_EQ(manager.GetCookieHeader(c.requestHost, c.path, c.secure), c.expected) << c.name;
  }
}

TEST(CookieManager, JoinsCookiesAndReplacesByName) {
  // Expiry times are compared as local time below; in UTC they equal the GMT text of the cookie.
  ZoneScope zone("UTC0");
  TCookieManager manager;
  manager.SetCookie(u"example.com", u"a=1; expires=Fri, 01 Jan 2100 00:00:00 GMT; path=/x; secure");
  manager.SetCookie(u"example.com", u"b=2");
  // The first cookie needs path /x and TLS, so this request has to offer both to get the pair.
  EXPECT_EQ(manager.GetCookieHeader(u"example.com", u"/x", true), u"a=1; b=2");
  // Same name, any case: value, path and secure flag replaced, expiry kept.
  manager.SetCookie(u"example.com", u"A=3");
  TCookieCollection* cookies = manager.FindDomain(u"EXAMPLE.com");
  ASSERT_NE(cookies, nullptr);
  ASSERT_EQ(cookies->Count(), 2);
  // The replaced cookie keeps its place at index 0 and its first spelling: the header below says
  // a=3, not A=3.
  EXPECT_EQ(cookies->Cookie(0)->Value, u"3");
  EXPECT_EQ(cookies->Cookie(0)->Path, u"");
  EXPECT_FALSE(cookies->Cookie(0)->Secure);
  EXPECT_TRUE(SameDateTimeMs(cookies->Cookie(0)->Expires, At(2100, 1, 1, 0, 0, 0)));
  // A plain request for the root gets the cookie now, because its path and secure flag went with
  // the old value.
  EXPECT_EQ(manager.GetCookieHeader(u"example.com", u"/", false), u"a=3; b=2");
}

// The manager's clock is a function without arguments, so the test moves time through this
// variable.
TDateTime cookieNow = 0;
TDateTime CookieNow() { return cookieNow; }

TEST(CookieManager, MaxAgeCountsFromNowAndZeroDeletes) {
  ZoneScope zone("UTC0");
  cookieNow = At(2024, 5, 10, 12, 0, 0);
  TCookieManager manager;
  manager.SetClock(CookieNow);
  manager.SetCookie(u"example.com", u"short=1; Max-Age=60");
  // Max-Age wins over an expiry long past, so this cookie lives for an hour.
  manager.SetCookie(u"example.com", u"wins=1; expires=Sun, 06 Nov 1994 08:49:37 GMT; max-age=3600");
  // A Max-Age that is no number is ignored, which leaves a cookie without an expiry.
  manager.SetCookie(u"example.com", u"session=1; max-age=soon");
  manager.SetCookie(u"example.com", u"gone=1");
  manager.SetCookie(u"example.com", u"gone=; Max-Age=0");
  manager.SetCookie(u"example.com", u"negative=1");
  // A negative age deletes like zero does, even next to an expiry in the future.
  manager.SetCookie(u"example.com", u"negative=1; max-age=-5; expires=Fri, 01 Jan 2100 00:00:00 GMT");
  manager.SetCookie(u"example.com", u"never=1; max-age=0");
  EXPECT_EQ(manager.GetCookieHeader(u"example.com", u"/", false), u"short=1; wins=1; session=1");
  ASSERT_NE(manager.FindDomain(u"example.com"), nullptr);
  EXPECT_EQ(manager.FindDomain(u"example.com")->Count(), 3);
  EXPECT_TRUE(SameDateTimeMs(manager.FindDomain(u"example.com")->FindByName(u"short")->Expires,
                             At(2024, 5, 10, 12, 1, 0)));
  // One second after the first cookie's end at 12:01:00; the other two stay.
  cookieNow = At(2024, 5, 10, 12, 1, 1);
  EXPECT_EQ(manager.GetCookieHeader(u"example.com", u"/", false), u"wins=1; session=1");
}

TEST(CookieManager, ExpiredCookiesAreStoredThenPurged) {
  TCookieManager manager;
  manager.SetCookie(u"example.com", u"old=1; expires=Sun, 06 Nov 1994 08:49:37 GMT");
  ASSERT_NE(manager.FindDomain(u"example.com"), nullptr);
  // This count must come before the header is asked for: GetCookieHeader is what drops the expired
  // cookie. The domain's collection stays, empty.
  EXPECT_EQ(manager.FindDomain(u"example.com")->Count(), 1);
  EXPECT_EQ(manager.GetCookieHeader(u"example.com", u"/", false), u"");
  EXPECT_EQ(manager.FindDomain(u"example.com")->Count(), 0);
}

TEST(CookieManager, CopiesCookiesWithAssign) {
  TCookieCollection cookies;
  TCookie* a = cookies.AddCookie(u"example.com", u"id");
  a->Value = u"v";
  a->Path = u"/p";
  a->Secure = true;
  a->Expires = 100;
  TCookie* b = cookies.AddCookie(u"other.com", u"x");
  // Assign copies the name and domain too, so the collection then holds two cookies called id, and
  // FindByName returns the first.
  b->Assign(a);
  EXPECT_EQ(b->Name, u"id");
  EXPECT_EQ(b->Domain, u"example.com");
  EXPECT_EQ(b->Value, u"v");
  EXPECT_EQ(b->Path, u"/p");
  EXPECT_TRUE(b->Secure);
  EXPECT_EQ(b->Expires, 100);
  EXPECT_EQ(cookies.FindByName(u"ID"), a);
  // The port goes, and so do the brackets of an IPv6 address; names come back in lower case.
  EXPECT_EQ(CookieHostOf(u"[::1]:8080"), u"::1");
  EXPECT_EQ(CookieHostOf(u"Example.COM:80"), u"example.com");
}

}  // namespace
