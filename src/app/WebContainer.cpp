/*
 * Runs one sign-in from the browser's start to the stored account, across two threads that meet in
 * a locked queue. ShowYouTubeLogin prepares the secrets, the page and the listener, opens the
 * browser and blocks in ShowModal. The redirect handler runs on a listener thread, exchanges the
 * code and leaves two JSON calls with the page, the outcome first and then the close. A posted
 * window message makes the main thread take them out and dispatch them by name, which saves the
 * tokens, records the account and ends the modal loop. The page owns the listener, and the handler
 * keeps plain pointers to both, so the listener has to stop before the page is freed.
 */
#include "app/WebContainer.h"

#include <deque>
#include <mutex>

#include "core/net/HTTPClient.h"
#include "core/AppMessages.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/net/LoopbackRedirect.h"
#include "core/MultiLang.h"
#include "core/ShellOpen.h"
#include "core/StartupPaths.h"
#include "core/net/TokenStore.h"
#include "platform/rtl/TypInfo.h"

// QZClientFunction finds its target by these names, so a method missing here cannot be called from
// a bridge text. Each listed method must have the signature that CheckMethod tests there.
LUMIVO_PUBLISHED(TRttiExternal) {
  p.Bool(u"QZClientLabel", &TRttiExternal::QZClientLabel, &TRttiExternal::SetQZClientLabel)
   .Method(u"authCallback", &TRttiExternal::authCallback)
   .Method(u"close", &TRttiExternal::close)
   .Method(u"getVersion", &TRttiExternal::getVersion)
   .Method(u"openurl", &TRttiExternal::openurl);
}

LUMIVO_PUBLISHED(TfrmWebContainer) {
  p.Field(u"imgInfo", &TfrmWebContainer::imgInfo)
   .Field(u"lblWaiting", &TfrmWebContainer::lblWaiting).Field(u"lblAddress", &TfrmWebContainer::lblAddress);
}

LUMIVO_MESSAGE_MAP(TfrmWebContainer) { m.On(WM_SIGNIN_BRIDGE, &TfrmWebContainer::WMSignInBridge); }

namespace {

// The path the browser comes back to on the loopback listener.
constexpr const char* kRedirectPath = "/callback";

// Members of a bridge call that hold secrets: never logged.
constexpr const char16_t* kSecretMembers[] = {u"access_token", u"refresh_token", u"id_token", u"code"};

// Masks a copy, because the caller still needs the real tokens after logging. Only members that
// are present are replaced, so the log still shows which ones came; only the top level is
// searched.
UnicodeString RedactedText(const TJsonValue& paras) {
  TJsonValue shown = paras;
  if (shown.IsObject())
    for (const char16_t* name : kSecretMembers)
      if (shown.Has(name)) shown.Set(name, u"(hidden)");
  return shown.ToText();
}

// Working byte by byte is right for UTF-8: the bytes of a multi-byte character are all 0x80 or
// above and never equal one of the four ASCII characters replaced here.
std::string HtmlEscape(const UnicodeString& text) {
  std::string out;
  for (char c : UTF8Encode(text)) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string BrowserPage(const char16_t* id) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(GetProductName(true)) +
         "</title></head><body style=\"font-family:sans-serif;margin:3em\"><p>" + HtmlEscape(GetLangString(id)) +
         "</p></body></html>";
}

// "https://host/path…": the address without its query, for the label.
UnicodeString ShortAddress(const UnicodeString& address) {
  const int query = Pos(u"?", address);
  if (query == 0) return address;
  return Copy(address, 1, query - 1) + u"\u2026";
}

// The bridge status of a finished code exchange.
Integer StatusOf(TTokenOutcome outcome) {
  switch (outcome) {
    case TTokenOutcome::Ok: return 200;
    case TTokenOutcome::Refused: return 477;
    case TTokenOutcome::Unreachable: return 478;
    case TTokenOutcome::NoToken: return 411;
    case TTokenOutcome::NotSet:
    case TTokenOutcome::Failed: return 500;
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn about an outcome added later.
  return 500;
}

TJsonValue BridgeCall(const char16_t* func, TJsonValue paras = TJsonValue()) {
  TJsonValue call = TJsonValue::Object();
  call.Set(u"func", func);
  // A call without parameters carries no "paras" member at all: "close" becomes {"func":"close"}.
  if (!paras.IsNull()) call.Set(u"paras", std::move(paras));
  return call;
}

// The waiting page of the sign-in that is open; nil when none is.
TfrmWebContainer* openWaitingPage = nullptr;

}  // namespace

// ---- TRttiExternal ----------------------------------------------------------------------------
UnicodeString TRttiExternal::QZClientFunction(const UnicodeString& params) {
  const TJsonValue request = ParseJsonOrRaise(params);
  if (!request.IsObject()) throw EJsonError(u"Invalid JSON: the call is no object");
  TJsonValue reply = TJsonValue::Object();
  reply.Set(u"status", 200).Set(u"msg", u"OK");
  const UnicodeString name = request[u"func"].AsString();
  const TMethodEntry* code = name.empty() ? nullptr : MethodAddress(name);
  if (!code) throw Exception(name + u" 未实现");
  TMethod method{code, this};
  // The signature is checked before the entry is bound, since the lookup goes by name alone and
  // says nothing about the parameters.
  CheckMethod(method, typeid(void(const TJsonValue&, TJsonValue&)));
  const TBoundMethod<void(const TJsonValue&, TJsonValue&)> call(method);
  call(request[u"paras"], reply);
  return reply.ToText();
}

void TRttiExternal::authCallback(const TJsonValue& paras, TJsonValue&) {
  LogInfo(u"authCallback ParasObj=" + RedactedText(paras));
  // 500 is the fallback for a missing status, so an incomplete call counts as a failure and not as
  // a sign-in.
  Integer status = static_cast<Integer>(paras[u"status"].AsInt(500));
  if (status == 200) {
    TSignedInAccount account;
    account.Name = paras[u"name"].AsString();
    account.Email = paras[u"email"].AsString();
    account.OauthUid = paras[u"oauth_uid"].AsString();
    TServiceTokens tokens;
    tokens.AccessToken = paras[u"access_token"].AsString();
    tokens.RefreshToken = paras[u"refresh_token"].AsString();
    tokens.ExpiresAt = paras[u"expires_at"].AsInt(0);
    // Signed in only once the tokens are kept: without them nothing could be published.
    if (tokens.AccessToken.empty()) status = 411;
    else if (!GetTokenStore().Save(account.OauthUid, tokens)) status = 500;
    else if (container_) container_->StoreSignIn(account);
  }
  // Stored after the checks above, so a 200 that lost its tokens is recorded as 411 or 500.
  if (container_) container_->SetLastStatus(status);
  // 471 ends quietly because the user made that choice in the browser and needs no warning.
  if (status == 200 || status == 471) return;
  UnicodeString text = GetLangString(u"INF_AuthorizationFailed");
  // These three have a text of their own, for example "INF_FailedCode477"; any other status is
  // appended as a bare number, such as 500.
  if (status == 411 || status == 477 || status == 478) text += GetLangString(u"INF_FailedCode" + IntToStr(status));
  else text += IntToStr(status);
  ShowSkinMsgBoxOn(container_, text, static_cast<int>(TMsgBoxKind::Error));
}

void TRttiExternal::close(const TJsonValue&, TJsonValue&) {
  if (container_) container_->CloseFromPage();
}

void TRttiExternal::getVersion(const TJsonValue&, TJsonValue& reply) {
  TJsonValue result = TJsonValue::Object();
  result.Set(u"platform", u"linux").Set(u"version", GetProgramVersion());
  reply.Set(u"result", std::move(result));
}

void TRttiExternal::openurl(const TJsonValue& paras, TJsonValue& reply) {
  const UnicodeString url = Trim(paras[u"url"].AsString());
  // Only web addresses: a page must not make the program open files or other schemes.
  if (!StartsText(u"http://", url) && !StartsText(u"https://", url)) {
    reply.Set(u"status", 400).Set(u"msg", u"only http and https addresses are opened");
    return;
  }
  if (!OpenDocumentSafely(url)) reply.Set(u"status", 500).Set(u"msg", u"the browser could not be started");
}

// ---- TfrmWebContainer -----------------------------------------------------------------------------
struct TfrmWebContainer::TPending {
  std::mutex mutex;
  std::deque<UnicodeString> calls;
  HWND window = nullptr;
};

TfrmWebContainer::TfrmWebContainer(TComponent* owner) : TfrmBase(owner), pending_(std::make_unique<TPending>()) {
  SetName(u"frmWebContainer");
  SetCaption(UnicodeString());
  btnOk->SetVisible(false);

  // The base's font is drawn on its dark designs; the texts here stand on
  // the light page picture.
  const TColor textColor = static_cast<TColor>(0x003C3C3C);
  imgInfo = new TKXSkinImage(this);
  imgInfo->SetName(u"imgInfo");
  imgInfo->SetParent(this);
  imgInfo->SetBounds(22, 24, 42, 42);
  imgInfo->SetSkinName(u"imgInformation");

  lblWaiting = new TKXLabel(this);
  lblWaiting->SetName(u"lblWaiting");
  lblWaiting->SetParent(this);
  lblWaiting->SetBounds(78, 24, 350, 66);
  lblWaiting->SetAutoSize(false);
  lblWaiting->SetWordWrap(true);
  lblWaiting->SetTransparent(true);
  lblWaiting->Font()->SetColor(textColor);

  lblAddress = new TKXLabel(this);
  lblAddress->SetName(u"lblAddress");
  lblAddress->SetParent(this);
  lblAddress->SetBounds(78, 98, 350, 20);
  lblAddress->SetAutoSize(false);
  lblAddress->SetTransparent(true);
  lblAddress->SetIsHyperLink(true);
  lblAddress->SetUnderLineType(hlAlways);
  lblAddress->SetInactiveFontColor(static_cast<TColor>(0x00B05A1E));  // a link's blue
  lblAddress->SetActiveFontColor(static_cast<TColor>(0x00E08A3C));
  lblAddress->Font()->SetColor(static_cast<TColor>(0x00B05A1E));
  lblAddress->OnClick = [this](TObject* s) { lblAddressClick(s); };
  // The page holds a few lines: the base's buttons and line follow its bottom.
  SetClientHeight(180);

  tmrLimit = new TKXTimer(this);
  tmrLimit->SetEnabled(false);
  tmrLimit->SetInterval(kSignInTimeLimitMs);
  tmrLimit->SetOnTimer([this](TObject*) { TimeLimitReached(); });
  // The limit counts from the moment the page is shown, not from its construction, and hiding the
  // page stops it.
  OnShow = [this](TObject*) { tmrLimit->SetEnabled(true); };
  OnHide = [this](TObject*) { tmrLimit->SetEnabled(false); };
}

// Stopping the timer first keeps it from firing again while the message box is open. If the page
// already has a result, that result stands.
void TfrmWebContainer::TimeLimitReached() {
  tmrLimit->SetEnabled(false);
  if (ModalResult() != mrNone) return;
  LogInfo(u"Sign-in: not finished in time; the wait ends");
  // Nothing the browser sends from now on is taken.
  listener_.reset();
  lastStatus_ = 408;
  // Set before the message box, so that bridge calls still in the queue are dropped by
  // WMSignInBridge while the box is open.
  SetModalResult(mrCancel);
  ShowSkinMsgBoxOn(this, GetLangString(u"INF_SignInTimedOut"), static_cast<int>(TMsgBoxKind::Information));
}

// The explicit reset matters because members are destroyed in reverse order of declaration:
// pending_ would go before listener_, and the thread could then post into a freed queue.
TfrmWebContainer::~TfrmWebContainer() {
  // The listener's thread may post to this window: it goes first.
  listener_.reset();
}

void TfrmWebContainer::InitControls() {
  TranslateForm(this);
  // The constructor leaves the caption empty, so this title applies only where TranslateForm
  // supplied none.
  if (Caption().empty()) SetCaption(GetLangString(u"INF_YouTubeTitle"));
  lblWaiting->SetCaption(GetLangString(u"INF_SignInWaiting"));
}

// The label shows the short form, while the hint, the link and a click use the full address;
// without its query the sign-in could not be continued.
void TfrmWebContainer::SetAddress(const UnicodeString& address) {
  address_ = address;
  lblAddress->SetCaption(ShortAddress(address));
  lblAddress->SetHyperLink(address);
  lblAddress->SetHint(address);
}

void TfrmWebContainer::lblAddressClick(TObject*) {
  if (!address_.empty()) OpenDocumentSafely(address_);
}

// The bridge closes the page after failures too, so mrOk means that the exchange has ended, not
// that it succeeded. Callers must also ask SignedIn.
void TfrmWebContainer::CloseFromPage() {
  if (FormState().Contains(fsModal)) SetModalResult(mrOk);
  else Close();
}

void TfrmWebContainer::Attach(std::unique_ptr<TLoopbackRedirect> listener) {
  // The old listener is destroyed here, before the lock is taken: its thread may be inside
  // PostBridgeCall waiting for the same mutex, and stopping it under the lock could hang.
  // Attach(nullptr) uses this to stop the sign-in.
  listener_ = std::move(listener);
  std::lock_guard lock(pending_->mutex);
  pending_->window = Handle();
  // Calls queued before the page had its window.
  if (!pending_->calls.empty()) PostMessage(pending_->window, WM_SIGNIN_BRIDGE, 0, 0);
}

// The text travels through the queue and the message is only a wake-up without content, so nothing
// has to be freed if the window never handles it.
void TfrmWebContainer::PostBridgeCall(const UnicodeString& params) {
  std::lock_guard lock(pending_->mutex);
  pending_->calls.push_back(params);
  if (pending_->window) PostMessage(pending_->window, WM_SIGNIN_BRIDGE, 0, 0);
}

// One message empties the whole queue, so a later one may find nothing and return. Each call is
// taken out under the lock but runs without it; the listener's thread can go on queueing while a
// call shows a message box.
void TfrmWebContainer::WMSignInBridge(TMessage&) {
  for (;;) {
    UnicodeString call;
    {
      std::lock_guard lock(pending_->mutex);
      if (pending_->calls.empty()) return;
      call = std::move(pending_->calls.front());
      pending_->calls.pop_front();
    }
    // Once the page is done (closed or cancelled), later news changes nothing.
    if (ModalResult() != mrNone) return;
    TRttiExternal bridge(this);
    try {
      bridge.QZClientFunction(call);
    } catch (const Exception& e) {
      LogException(u"Sign-in: " + e.Message());
    }
  }
}

// ---- Entry points -----------------------------------------------------------------------------------
bool CheckVideoServiceSet(const TVideoServiceSettings& settings) {
  if (settings.IsSet()) return true;
  ShowSkinMsgBox(GetLangString(u"INF_NoVideoService"), static_cast<int>(TMsgBoxKind::Information));
  return false;
}

bool ShowYouTubeLogin(TSignedInAccount* account) { return ShowYouTubeLogin(LoadVideoServiceSettings(), account); }

bool ShowYouTubeLogin(const TVideoServiceSettings& settings, TSignedInAccount* account) {
  // One sign-in at a time: while its page waits, another would open the
  // browser again and leave the user two sign-ins to finish.
  if (openWaitingPage) {
    LogInfo(u"Sign-in: one is already open; it is brought to the front");
    openWaitingPage->BringToFront();
    return false;
  }
  if (!CheckVideoServiceSet(settings)) return false;
  // The verifier stays in the program until the exchange; the browser's address carries only the
  // challenge made from it. The state goes to the listener as well as into the address, which ties
  // a redirect to this sign-in.
  const AnsiString verifier = NewRandomToken();
  const AnsiString state = NewRandomToken();

  std::unique_ptr<TfrmWebContainer> form(new TfrmWebContainer(Application->MainForm()));
  form->AfterConstruction();
  auto listener = std::make_unique<TLoopbackRedirect>();
  // Kept because ownership moves to the page in Attach, while the handler and the lines below
  // still need the listener.
  TLoopbackRedirect* redirect = listener.get();
  // The running exchange's client, so that Cancel can stop it.
  struct TRunning {
    std::mutex mutex;
    THTTPClient* client = nullptr;
  };
  auto running = std::make_shared<TRunning>();
  TfrmWebContainer* page = form.get();
  // Runs on a listener thread, so it touches the page only through PostBridgeCall. Settings and
  // verifier are captured by value; page and redirect stay valid because the page stops the
  // listener before it goes.
  auto handler = [settings, verifier, running, page, redirect](const TRedirectResult& result) {
    TJsonValue paras = TJsonValue::Object();
    if (!result.Error.empty()) {
      LogInfo(u"Sign-in: the service sent the browser back with " + result.Error);
      paras.Set(u"status", result.Error == u"access_denied" ? 471 : 500);
    } else {
      TTokenRequestOptions options;
      options.OnClient = [running](THTTPClient* client) {
        std::lock_guard lock(running->mutex);
        running->client = client;
      };
      // The redirect address must equal the one in the authorization request, so both are read
      // from the same listener.
      const TTokenReply reply =
          ExchangeAuthorizationCode(settings, result.Code, verifier, redirect->RedirectUri(), options);
      paras.Set(u"status", StatusOf(reply.Outcome));
      if (reply.Outcome == TTokenOutcome::Ok) {
        paras.Set(u"access_token", reply.Tokens.AccessToken)
            .Set(u"refresh_token", reply.Tokens.RefreshToken)
            .Set(u"expires_at", reply.Tokens.ExpiresAt)
            .Set(u"name", reply.Account.Name)
            .Set(u"email", reply.Account.Email)
            .Set(u"oauth_uid", reply.Account.Uid);
      }
    }
    page->PostBridgeCall(BridgeCall(u"authCallback", std::move(paras)).ToText());
    page->PostBridgeCall(BridgeCall(u"close").ToText());
  };
  // Both pages are built here on the main thread, so the listener's threads get finished text and
  // do not look up translations.
  TRedirectPages pages{BrowserPage(u"INF_SignInBrowserDone"), BrowserPage(u"INF_SignInBrowserRejected")};
  if (!listener->Start(kRedirectPath, state, std::move(pages), handler)) {
    LogCallError(u"Sign-in: no loopback listener could be started");
    ShowSkinMsgBox(GetLangString(u"INF_AuthorizationFailed") + u"500", static_cast<int>(TMsgBoxKind::Error));
    return false;
  }
  const UnicodeString redirectUri = redirect->RedirectUri();
  // Stopping the listener during an exchange would otherwise wait for the network. The shared
  // TRunning keeps the mutex alive for whichever of the two lambdas lasts longer.
  redirect->SetStopHook([running] {
    std::lock_guard lock(running->mutex);
    if (running->client) running->client->Cancel();
  });
  form->Attach(std::move(listener));
  openWaitingPage = form.get();
  // Clears the pointer on every way out, exceptions included. Being declared after form, it is
  // destroyed first, so openWaitingPage never points to a freed page.
  struct TClosed {
    ~TClosed() { openWaitingPage = nullptr; }
  } closed;

  // The address can be built only now, since the port is known once the listener has started. The
  // browser opens after the hook and the page are in place, so an answer finds both ready.
  const UnicodeString address = BuildAuthorizeAddress(settings, redirectUri, state, PkceChallenge(verifier));
  form->SetAddress(address);
  if (!OpenDocumentSafely(address)) LogInfo(u"Sign-in: the browser could not be started; the page shows the link");
  const bool ended = form->ShowModal() == mrOk;
  form->Attach(nullptr);  // stops the listener and a running exchange
  // Both parts are needed: a failed exchange also ends with mrOk, and a cancelled page may already
  // hold an account.
  const bool signedIn = ended && form->SignedIn();
  if (signedIn && account) *account = form->Account();
  return signedIn;
}
