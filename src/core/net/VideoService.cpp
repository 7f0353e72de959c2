/*
 * Talks to the service's OAuth endpoints over HTTPS: it builds the browser's sign-in address,
 * trades a code or refresh token for access tokens, and revokes tokens. Sign-in starts with
 * NewRandomToken for the verifier and the state, sends PkceChallenge of the verifier through
 * BuildAuthorizeAddress, then passes the same verifier and redirect address to
 * ExchangeAuthorizationCode. Both token requests go through PostForm and ReadTokenReply, which
 * turns status and JSON into an outcome. No state is kept here; only RefreshStoredTokens touches
 * the process's token store.
 */
#include "core/net/VideoService.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <ctime>

#include "core/net/GlobalUtils.h"
#include "core/net/HTTPClient.h"
#include "LumivoVersion.h"
#include "core/Json.h"
#include "core/LogUtils.h"
#include "core/net/TokenStore.h"
#include "core/XmlConfig.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A character's position is its 6-bit value. Base64UrlDecode repeats this order in its ranges (a-z
// from 26, digits from 52, then 62 and 63), so the two must change together.
const char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

Int64 Now(const TServiceClock& clock) { return clock ? clock() : static_cast<Int64>(std::time(nullptr)); }

UnicodeString AddQuery(const UnicodeString& address, const AnsiString& query) {
  UnicodeString out = address;
  if (Pos(u"?", address) == 0) out += u"?";
  else if (!address.empty() && address.back() != u'?' && address.back() != u'&') out += u"&";
  return out + UTF8ToString(query);
}

// One form-encoded request to an endpoint of the service; the reply's JSON
// object (or a non-object value when the body is none).
struct TPostResult {
  bool Answered = false;
  Integer Status = 0;
  TJsonValue Body;
};

TPostResult PostForm(const UnicodeString& url, const AnsiString& form, const TTokenRequestOptions& options) {
  TPostResult result;
  THTTPClient client;
  client.UserAgent = u"Lumivo/" LUMIVO_VERSION_STRING;
  client.Accept = u"application/json";
  client.Timeout = 30000;
  client.AcceptCompression = true;
  // Published before the blocking call so that another thread can cancel it. The client lives in
  // this stack frame, so the pointer must not be used after the nil call below.
  if (options.OnClient) options.OnClient(&client);
  AnsiString body;
  client.GetString(url, UTF8ToString(form), body);
  if (options.OnClient) options.OnClient(nullptr);
  result.Status = client.StatusCode;
  // A status line arrived: the endpoint answered, whatever became of the body.
  result.Answered = result.Status != 0 && !client.Aborted();
  // The parse result is not needed: ReadTokenReply judges the status before it reads the body, and
  // revocation looks at the status alone.
  if (result.Answered) ParseJson(body, result.Body);
  return result;
}

// The order of the tests matters: an unanswered or cancelled request is sorted out before its
// status is read, and the body is read only for a 2xx status.
TTokenReply ReadTokenReply(const TPostResult& post, const TTokenRequestOptions& options) {
  TTokenReply reply;
  reply.HttpStatus = post.Status;
  if (!post.Answered) {
    reply.Outcome = TTokenOutcome::Unreachable;
    return reply;
  }
  if (post.Status >= 400 && post.Status < 500) {
    reply.Outcome = TTokenOutcome::Refused;
    return reply;
  }
  // What is left outside 2xx ends here, such as a 302 or a 503. Unlike Refused, it does not say
  // that the code or token itself was turned down.
  if (post.Status < 200 || post.Status >= 300) {
    reply.Outcome = TTokenOutcome::Failed;
    return reply;
  }
  const UnicodeString access = post.Body[u"access_token"].AsString();
  if (access.empty()) {
    reply.Outcome = TTokenOutcome::NoToken;
    return reply;
  }
  reply.Outcome = TTokenOutcome::Ok;
  reply.Tokens.AccessToken = access;
  reply.Tokens.RefreshToken = post.Body[u"refresh_token"].AsString();
  // Any number may come: a token lives at most a year here, so the sum
  // never overflows (the token is renewed sooner, never later).
  constexpr Int64 MaxExpiresIn = 366LL * 24 * 3600;
  // The cap is 31,622,400 seconds. With the clock at 1,000,000 a value of 3600 gives ExpiresAt
  // 1,003,600; zero or a negative value leaves it 0, unknown.
  const Int64 expiresIn = std::min(post.Body[u"expires_in"].AsInt(0), MaxExpiresIn);
  if (expiresIn > 0) reply.Tokens.ExpiresAt = Now(options.Clock) + expiresIn;
  const UnicodeString idToken = post.Body[u"id_token"].AsString();
  // The claims are optional: an ID token that cannot be read leaves Account empty and the outcome
  // stays Ok.
  if (!idToken.empty()) ReadIdTokenClaims(UTF8Encode(idToken), reply.Account);
  return reply;
}

const char16_t* OutcomeName(TTokenOutcome outcome) {
  switch (outcome) {
    case TTokenOutcome::Ok: return u"ok";
    case TTokenOutcome::NotSet: return u"no video service set";
    case TTokenOutcome::Refused: return u"refused";
    case TTokenOutcome::Unreachable: return u"unreachable";
    case TTokenOutcome::NoToken: return u"no token in the reply";
    case TTokenOutcome::Failed: return u"failed";
  }
  return u"";
}

}  // namespace

// ---- Settings -------------------------------------------------------------------------------
bool TVideoServiceSettings::IsSet() const {
  return !AuthorizeURL.empty() && !TokenURL.empty() && !UploadURL.empty() && !ClientID.empty();
}

UnicodeString TVideoServiceSettings::WatchAddress(const UnicodeString& videoId) const {
  if (WatchURL.empty()) return UnicodeString();
  const UnicodeString id = UTF8ToString(FormEncode(videoId));
  if (Pos(u"{id}", WatchURL) == 0) return WatchURL + id;
  return StringReplace(WatchURL, u"{id}", id, rfReplaceAll);
}

UnicodeString CheckedServiceAddress(const UnicodeString& text) {
  const UnicodeString address = Trim(text);
  if (!StartsText(u"https://", address)) return UnicodeString();
  UnicodeString hostPort, path, port, host, last;
  if (!ParseUrl(address, hostPort, path, port, host, last) || host.empty()) return UnicodeString();
  // Trim only took blanks off the ends; one space or control character inside empties the whole
  // address.
  for (char16_t c : address)
    if (c <= u' ') return UnicodeString();
  return address;
}

// A rejected address looks the same as a missing one, so a mistyped token address makes IsSet
// false rather than raising an error.
TVideoServiceSettings LoadVideoServiceSettings(TXmlConfig& config) {
  auto text = [&](const char16_t* key) { return Trim(config.GetString(VideoServiceSection, key, UnicodeString())); };
  TVideoServiceSettings s;
  s.AuthorizeURL = CheckedServiceAddress(text(u"AuthorizeURL"));
  s.TokenURL = CheckedServiceAddress(text(u"TokenURL"));
  s.RevokeURL = CheckedServiceAddress(text(u"RevokeURL"));
  s.UploadURL = CheckedServiceAddress(text(u"UploadURL"));
  s.CategoryURL = CheckedServiceAddress(text(u"CategoryURL"));
  s.WatchURL = CheckedServiceAddress(text(u"WatchURL"));
  s.ClientID = text(u"ClientID");
  s.Scopes = text(u"Scopes");
  return s;
}

TVideoServiceSettings LoadVideoServiceSettings() {
  if (!ProgramConfig) return TVideoServiceSettings();
  return LoadVideoServiceSettings(*ProgramConfig);
}

// ---- PKCE and state ---------------------------------------------------------------------
AnsiString Base64UrlEncode(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  AnsiString out;
  // The exact unpadded length, rounded up: 32 bytes give (128 + 2) / 3 = 43 characters.
  out.reserve((size * 4 + 2) / 3);
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    // Three bytes make one 24-bit number, cut into four 6-bit indexes from the top: 4D 61 6E gives
    // 19, 22, 5, 46, "TWFu". The top index needs no mask because v stays below 2^24.
    const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += kBase64Url[v >> 18];
    out += kBase64Url[(v >> 12) & 63];
    out += kBase64Url[(v >> 6) & 63];
    out += kBase64Url[v & 63];
  }
  // One byte left over gives two characters, the missing low bits being zero: 4D becomes "TQ". Two
  // bytes give three: 4D 61 becomes "TWE".
  if (size - i == 1) {
    const unsigned v = p[i] << 16;
    out += kBase64Url[v >> 18];
    out += kBase64Url[(v >> 12) & 63];
  } else if (size - i == 2) {
    const unsigned v = (p[i] << 16) | (p[i + 1] << 8);
    out += kBase64Url[v >> 18];
    out += kBase64Url[(v >> 12) & 63];
    out += kBase64Url[(v >> 6) & 63];
  }
  return out;
}

bool Base64UrlDecode(const AnsiString& text, AnsiString& bytes) {
  AnsiString body = text;
  while (!body.empty() && body.back() == '=') body.pop_back();
  // A last group of one character carries 6 bits, less than a byte, so no encoder produces it.
  // Here bytes is still untouched; a bad character further down leaves it partly filled.
  if (body.size() % 4 == 1) return false;
  bytes.clear();
  unsigned buffer = 0;
  int bits = 0;
  for (char c : body) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '-') v = 62;
    else if (c == '_') v = 63;
    else return false;
    // Old bits shifting out at the top do no harm, as at most 12 are pending. For "TQ" the buffer
    // reaches 1232 with 12 bits; shifted right by 4 it gives 77, the byte 4D, and the last 4 bits
    // yield nothing.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return true;
}

AnsiString NewRandomToken() {
  unsigned char bytes[32];
  // RAND_bytes returns 1 only on success. Going on without it would send a state and verifier that
  // could be predicted.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw Exception(u"The system's random source failed");
  return Base64UrlEncode(bytes, sizeof bytes);
}

// The hash runs over the verifier's characters as sent, not over the 32 bytes they stand for,
// because the endpoint hashes the text it receives. The 32-byte digest becomes 43 characters.
AnsiString PkceChallenge(const AnsiString& verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
  return Base64UrlEncode(digest, length);
}

UnicodeString BuildAuthorizeAddress(const TVideoServiceSettings& settings, const UnicodeString& redirectUri,
                                    const AnsiString& state, const AnsiString& challenge) {
  AnsiString query = "response_type=code&client_id=" + FormEncode(settings.ClientID) +
                     "&redirect_uri=" + FormEncode(redirectUri);
  if (!settings.Scopes.empty()) query += "&scope=" + FormEncode(settings.Scopes);
  // State and challenge go in unencoded, so they must be base64url text, whose characters need no
  // escaping in a query.
  query += "&state=" + state + "&code_challenge=" + challenge + "&code_challenge_method=S256";
  return AddQuery(settings.AuthorizeURL, query);
}

// ---- Token endpoint ---------------------------------------------------------------------
TTokenReply ExchangeAuthorizationCode(const TVideoServiceSettings& settings, const UnicodeString& code,
                                      const AnsiString& verifier, const UnicodeString& redirectUri,
                                      const TTokenRequestOptions& options) {
  if (!settings.IsSet()) {
    TTokenReply reply;
    reply.Outcome = TTokenOutcome::NotSet;
    return reply;
  }
  // OAuth requires the redirect address to match the one in the authorization request, and the
  // verifier must be the one whose challenge was sent there.
  const AnsiString form = "grant_type=authorization_code&code=" + FormEncode(code) +
                          "&redirect_uri=" + FormEncode(redirectUri) + "&client_id=" +
                          FormEncode(settings.ClientID) + "&code_verifier=" + verifier;
  TTokenReply reply = ReadTokenReply(PostForm(settings.TokenURL, form, options), options);
  LogInfo(u"Video service: code exchange " + UnicodeString(OutcomeName(reply.Outcome)) + u" (HTTP " +
          IntToStr(reply.HttpStatus) + u")");
  return reply;
}

TTokenReply RefreshAccessToken(const TVideoServiceSettings& settings, const UnicodeString& refreshToken,
                               const TTokenRequestOptions& options) {
  TTokenReply reply;
  if (!settings.IsSet()) {
    reply.Outcome = TTokenOutcome::NotSet;
    return reply;
  }
  if (refreshToken.empty()) {
    // Nothing to refresh with: the service would refuse it.
    reply.Outcome = TTokenOutcome::Refused;
    return reply;
  }
  const AnsiString form = "grant_type=refresh_token&refresh_token=" + FormEncode(refreshToken) +
                          "&client_id=" + FormEncode(settings.ClientID);
  reply = ReadTokenReply(PostForm(settings.TokenURL, form, options), options);
  // Without this, RefreshStoredTokens would save an empty refresh token over the working one, and
  // the next refresh would end as Refused without a request.
  if (reply.Outcome == TTokenOutcome::Ok && reply.Tokens.RefreshToken.empty())
    reply.Tokens.RefreshToken = refreshToken;
  LogInfo(u"Video service: token refresh " + UnicodeString(OutcomeName(reply.Outcome)) + u" (HTTP " +
          IntToStr(reply.HttpStatus) + u")");
  return reply;
}

TTokenOutcome RefreshStoredTokens(const TVideoServiceSettings& settings, const UnicodeString& account,
                                  TServiceTokens& tokens, const TTokenRequestOptions& options) {
  const TTokenReply reply = RefreshAccessToken(settings, tokens.RefreshToken, options);
  // On any other outcome both the caller's tokens and the stored ones stay as they were.
  if (reply.Outcome != TTokenOutcome::Ok) return reply.Outcome;
  tokens = reply.Tokens;
  GetTokenStore().Save(account, tokens);
  return TTokenOutcome::Ok;
}

bool RevokeServiceToken(const TVideoServiceSettings& settings, const UnicodeString& token,
                        const UnicodeString& typeHint, const TTokenRequestOptions& options) {
  // IsSet is not asked: revocation needs only its own address and a token, and the client id is
  // added when there is one.
  if (settings.RevokeURL.empty() || token.empty()) return false;
  AnsiString form = "token=" + FormEncode(token);
  if (!typeHint.empty()) form += "&token_type_hint=" + FormEncode(typeHint);
  if (!settings.ClientID.empty()) form += "&client_id=" + FormEncode(settings.ClientID);
  const TPostResult post = PostForm(settings.RevokeURL, form, options);
  // Stricter than the token requests, which accept any 2xx: a 204 counts as a failure here.
  const bool ok = post.Answered && post.Status == 200;
  if (!ok) LogInfo(u"Video service: revocation failed (HTTP " + IntToStr(post.Status) + u")");
  return ok;
}

// Takes the part between the first two dots: in "a.b.c" they are at 1 and 3, which leaves "b". The
// account is written only after every check has passed, so a failure leaves it unchanged.
bool ReadIdTokenClaims(const AnsiString& idToken, TServiceAccount& account) {
  const size_t first = idToken.find('.');
  if (first == AnsiString::npos) return false;
  const size_t second = idToken.find('.', first + 1);
  if (second == AnsiString::npos) return false;
  AnsiString payload;
  if (!Base64UrlDecode(idToken.substr(first + 1, second - first - 1), payload)) return false;
  TJsonValue claims;
  if (!ParseJson(payload, claims) || !claims.IsObject()) return false;
  account.Name = claims[u"name"].AsString();
  account.Email = claims[u"email"].AsString();
  account.Uid = claims[u"sub"].AsString();
  return true;
}
