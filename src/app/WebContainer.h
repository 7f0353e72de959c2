#pragma once
// Signing in to the video service: OAuth 2.0 for native apps (RFC 8252).
// There is no browser inside the program. ShowYouTubeLogin opens the
// service's authorization address in the desktop's browser (through the
// document opener, core/ShellOpen.h) with a PKCE S256 challenge and a random
// state, and waits in TfrmWebContainer, our waiting page, for the browser
// to come back to a listener on 127.0.0.1 (an ephemeral port, core/
// LoopbackRedirect.h). The code that comes back is exchanged at the token
// endpoint for the tokens, which go to the token store (core/net/TokenStore.h),
// and for the account's name, e-mail and id.
//
// The waiting page learns the outcome as the service's page once told it:
// through its bridge TRttiExternal, a JSON dispatcher of published methods
// ("authCallback" with a status, then "close"). Statuses: 200 signed in,
// 471 refused by the user, 477 code refused, 478 token endpoint unreachable,
// 411 no token in the reply, 500 anything else. Tokens never reach the log.
//
// The wait has a limit (kSignInTimeLimitMs from when the page is shown):
// a sign-in not finished by then is ended like Cancel, and the user is told
// to try again ("INF_SignInTimedOut", status 408).
//
// Threads: the listener and the code exchange run on the listener's
// threads, which post the outcome to the waiting page; everything else is
// on the main thread. The page stops the listener (and a running exchange)
// before it goes, so nothing outlives it.
#include <functional>
#include <memory>

#include "app/BaseDialog.h"
#include "core/KXClasses.h"
#include "core/Json.h"
#include "core/net/VideoService.h"

class TfrmWebContainer;
class TLoopbackRedirect;

// How long the waiting page waits for the browser's sign-in.
inline constexpr Cardinal kSignInTimeLimitMs = 10 * 60 * 1000;

// ---- The page bridge -----------------------------------------------------------------------
class TRttiExternal : public TObject {
  LUMIVO_CLASS(TRttiExternal, TObject)

public:
  explicit TRttiExternal(TfrmWebContainer* container) : container_(container) {}

  // Params is a JSON object {"func": name, "paras": {...}}; the reply starts
  // as {"status":200,"msg":"OK"} and the published method of that name adds
  // to it. Raises (EJsonError) for malformed JSON and (Exception, message
  // name + " 未实现") for a name nothing publishes.
  UnicodeString QZClientFunction(const UnicodeString& params);
  // Reading gives true; writing does nothing.
  bool QZClientLabel() const { return true; }
  void SetQZClientLabel(bool) {}

  // The published functions: (paras, reply).
  void authCallback(const TJsonValue& paras, TJsonValue& reply);
  void close(const TJsonValue& paras, TJsonValue& reply);
  void getVersion(const TJsonValue& paras, TJsonValue& reply);
  void openurl(const TJsonValue& paras, TJsonValue& reply);

private:
  TfrmWebContainer* container_;
};

// ---- The account a sign-in gave ------------------------------------------------------------
struct TSignedInAccount {
  UnicodeString Name;
  UnicodeString Email;
  UnicodeString OauthUid;  // the key of its tokens in the token store
};

// ---- The waiting page ----------------------------------------------------------------------
class TfrmWebContainer : public TfrmBase {
  LUMIVO_CLASS(TfrmWebContainer, TfrmBase)
  LUMIVO_MESSAGES(TfrmWebContainer)

public:
  explicit TfrmWebContainer(TComponent* owner);
  ~TfrmWebContainer() override;

  TKXSkinImage* imgInfo = nullptr;
  TKXLabel* lblWaiting = nullptr;  // "continue in your browser"
  TKXLabel* lblAddress = nullptr;  // the address opened, as a hyperlink
  TKXTimer* tmrLimit = nullptr;    // the sign-in's time limit, running while the page is shown

  // The address the browser was sent to (shown, and opened again on a click).
  void SetAddress(const UnicodeString& address);
  const UnicodeString& Address() const { return address_; }

  // What the bridge's authCallback stored for status 200.
  const TSignedInAccount& Account() const { return account_; }
  bool SignedIn() const { return signedIn_; }
  // The last status authCallback reported (0 before any).
  Integer LastStatus() const { return lastStatus_; }

  // Used by the bridge.
  void StoreSignIn(const TSignedInAccount& account) {
    account_ = account;
    signedIn_ = true;
  }
  void SetLastStatus(Integer status) { lastStatus_ = status; }
  void CloseFromPage();

  // The listener whose outcome this page waits for; the page stops it when it goes.
  void Attach(std::unique_ptr<TLoopbackRedirect> listener);
  // Called by the listener thread with the bridge call to make (a JSON
  // text); the page runs it on the main thread.
  void PostBridgeCall(const UnicodeString& params);

  void lblAddressClick(TObject* sender);

protected:
  void InitControls() override;

private:
  void WMSignInBridge(TMessage& message);
  // The time limit passed: the wait ends, and the user is told.
  void TimeLimitReached();

  UnicodeString address_;
  TSignedInAccount account_;
  bool signedIn_ = false;
  Integer lastStatus_ = 0;
  std::unique_ptr<TLoopbackRedirect> listener_;
  struct TPending;
  std::unique_ptr<TPending> pending_;
};

// ---- Entry points ---------------------------------------------------------------------------
// Whether the video service is set; when it is not, says so ("INF_NoVideoService")
// in the program's message box and gives false.
bool CheckVideoServiceSet(const TVideoServiceSettings& settings);

// Signs in with the program settings' video service. True when an account
// signed in: its name, e-mail and id in account, its tokens in the token
// store. False when the service is not set (said, nothing sent), the user
// cancelled, or the service refused (its warning shown). While a sign-in's
// page is open, another call opens nothing: it brings that page to the
// front and answers false.
bool ShowYouTubeLogin(TSignedInAccount* account = nullptr);
// The same with the given settings (tests, and callers that loaded them).
bool ShowYouTubeLogin(const TVideoServiceSettings& settings, TSignedInAccount* account);
