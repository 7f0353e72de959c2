#pragma once
// The video service the program publishes to: its addresses and client id
// from the program settings, and the two requests of its token endpoint
// (OAuth 2.0: an authorization code with its PKCE verifier, and a refresh
// token) that sign-in and upload share.
//
// Nothing about a service is built in. The program settings' section
// "VideoService" names it (docs/formats/video-service.md), empty as shipped.
// An address that is not https counts as empty, and an empty address is
// never contacted: while the authorization, token or upload address or the
// client id is empty the service is not set, and sign-in and publishing send
// nothing.
//
// The token requests block the calling thread (run them off the main thread)
// and go over the program's HTTP client with the server's certificate
// verified. Tokens never reach the log. Settings are plain values: any
// thread; LoadVideoServiceSettings reads the program settings, so call it
// where those may be read.
#include <atomic>
#include <functional>

#include "core/net/GlobalUtils.h"
#include "platform/rtl/System.h"

class TXmlConfig;
class THTTPClient;

// ---- Settings -------------------------------------------------------------------------------
struct TVideoServiceSettings {
  UnicodeString AuthorizeURL;  // where the browser signs the user in
  UnicodeString TokenURL;      // codes and refresh tokens become access tokens here
  UnicodeString RevokeURL;     // refresh tokens are revoked here (RFC 7009); optional
  UnicodeString UploadURL;     // resumable uploads start here
  UnicodeString CategoryURL;   // the category document; optional
  UnicodeString WatchURL;      // the address of an uploaded video: "{id}" stands for its id
  UnicodeString ClientID;
  UnicodeString Scopes;        // space-separated, sent as given

  // Authorization, token and upload addresses and the client id are set.
  bool IsSet() const;
  // WatchURL with every "{id}" replaced by the id (percent-encoded); the id
  // appended when the pattern has no "{id}"; empty without WatchURL.
  UnicodeString WatchAddress(const UnicodeString& videoId) const;
};

// The section and key names in the program settings.
inline constexpr const char16_t* VideoServiceSection = u"VideoService";

// A trimmed https address with a host, else empty.
UnicodeString CheckedServiceAddress(const UnicodeString& text);
// From the given settings store (addresses through CheckedServiceAddress,
// the rest trimmed).
TVideoServiceSettings LoadVideoServiceSettings(TXmlConfig& config);
// From the program settings (ProgramConfig); all empty without them.
TVideoServiceSettings LoadVideoServiceSettings();

// ---- PKCE and state ---------------------------------------------------------------------
// Unpadded base64url (RFC 4648 section 5).
AnsiString Base64UrlEncode(const void* data, size_t size);
// Strict unpadded (or padded) base64url; false on any other character.
bool Base64UrlDecode(const AnsiString& text, AnsiString& bytes);
// 32 bytes from the system's random source as base64url (43 characters):
// the PKCE verifier and the state both come from here. Raises when the
// random source fails.
AnsiString NewRandomToken();
// The S256 challenge of a verifier: base64url(SHA-256(verifier)).
AnsiString PkceChallenge(const AnsiString& verifier);
// application/x-www-form-urlencoded text of a value: PercentEncode
// (QZControls/GlobalUtils.h), UTF-8 with everything but A-Z a-z 0-9 - . _ ~
// percent-encoded.
inline AnsiString FormEncode(const UnicodeString& value) { return PercentEncode(value); }

// The address the browser opens: AuthorizeURL with response_type=code,
// client_id, redirect_uri, scope (when set), state, code_challenge and
// code_challenge_method=S256 added to its query.
UnicodeString BuildAuthorizeAddress(const TVideoServiceSettings& settings, const UnicodeString& redirectUri,
                                    const AnsiString& state, const AnsiString& challenge);

// ---- Token endpoint ---------------------------------------------------------------------
enum class TTokenOutcome {
  Ok,           // an access token came back
  NotSet,       // the service is not set: nothing was sent
  Refused,      // the endpoint answered 4xx (a bad or used code, a revoked refresh token)
  Unreachable,  // no answer: no connection, TLS refused, timed out, cancelled
  NoToken,      // a 2xx reply without an access token
  Failed,       // any other answer (5xx, ...)
};

struct TServiceTokens {
  UnicodeString AccessToken;
  UnicodeString RefreshToken;
  Int64 ExpiresAt = 0;  // seconds since 1970 (UTC); 0 unknown
  bool operator==(const TServiceTokens&) const = default;
};

// What the token endpoint said about the account (the ID token's claims;
// empty when it sent none).
struct TServiceAccount {
  UnicodeString Name;   // "name"
  UnicodeString Email;  // "email"
  UnicodeString Uid;    // "sub"
};

struct TTokenReply {
  TTokenOutcome Outcome = TTokenOutcome::Failed;
  Integer HttpStatus = 0;  // 0 without an answer
  TServiceTokens Tokens;
  TServiceAccount Account;
};

// The clock of ExpiresAt (seconds since 1970); nil: the system's.
using TServiceClock = std::function<Int64()>;

// Request options: a clock, and a place where the running request's client
// is published so another thread may cancel it (THTTPClient::Cancel).
struct TTokenRequestOptions {
  TServiceClock Clock;
  std::function<void(THTTPClient* running)> OnClient;  // called with the client, then with nil
};

// grant_type=authorization_code with the code, the redirect address and the
// PKCE verifier. The ID token's payload is read for the account's claims
// (it came straight from the token endpoint over verified TLS).
TTokenReply ExchangeAuthorizationCode(const TVideoServiceSettings& settings, const UnicodeString& code,
                                      const AnsiString& verifier, const UnicodeString& redirectUri,
                                      const TTokenRequestOptions& options = {});
// grant_type=refresh_token. A reply without a new refresh token keeps the
// one given.
TTokenReply RefreshAccessToken(const TVideoServiceSettings& settings, const UnicodeString& refreshToken,
                               const TTokenRequestOptions& options = {});
// The account's tokens refreshed at TokenURL and, on Ok, saved back to the
// token store (TokenStore.h). Refused: the stored tokens are left for the
// caller to sign in again.
TTokenOutcome RefreshStoredTokens(const TVideoServiceSettings& settings, const UnicodeString& account,
                                  TServiceTokens& tokens, const TTokenRequestOptions& options = {});

// Revokes a token at RevokeURL (RFC 7009: token and token_type_hint).
// True when the endpoint answered 200; false without RevokeURL or on any
// failure.
bool RevokeServiceToken(const TVideoServiceSettings& settings, const UnicodeString& token,
                        const UnicodeString& typeHint = u"refresh_token", const TTokenRequestOptions& options = {});

// The claims of an ID token's payload (no signature check: see above);
// false when it is no JWT with a JSON object payload.
bool ReadIdTokenClaims(const AnsiString& idToken, TServiceAccount& account);
