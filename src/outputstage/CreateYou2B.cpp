/*
 * Runs the publish page, which gathers the signed-in account, the chosen category and the movie's
 * details and passes them to an installed upload procedure. Construction sets the global YouTube
 * pointer to settings the page owns, then starts the category download, fills the local categories
 * and shows the sign-in state, so the pointer must be set before those steps. Publishing saves the
 * details, signs in when needed, checks the output folder and only then uploads; a non-empty
 * address coming back is what makes the page show and open the link. Tokens go through the token
 * store, while a separate XML file lists e-mails and ids. The sign-in and upload procedures are
 * process-wide, so replacing one affects pages that already exist.
 */
#include "outputstage/CreateYou2B.h"

#include <cmath>

#include "controls/KXButton.h"
#include "controls/KXCheckBox.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXMaskEdit.h"
#include "controls/KXMemo.h"
#include "core/xml/KXxmldom.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/KXClasses.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/net/TokenStore.h"
#include "core/net/VideoService.h"
#include "app/WebContainer.h"
#include "core/WideFileUtils.h"
#include "output/BuildClaim.h"
#include "output/OutputStageRules.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"

namespace {

constexpr char16_t kDefaultTitle[] = u"My Movie";
// Sent with the upload when the tag box holds only blanks; the saved settings keep the box's own
// text.
constexpr char16_t kDefaultTags[] = u"Corvane";

// A static inside the function is built on first use, so it can be installed from another file's
// start-up code without depending on initialisation order. An empty function means the browser
// login is used.
TYouTubeSignInProc& SignInProc() {
  static TYouTubeSignInProc proc;
  return proc;
}
// Starts empty until something is installed, and an empty one keeps Publish disabled on a page
// made meanwhile.
TYouTubeUploadProc& UploadProc() {
  static TYouTubeUploadProc proc;
  return proc;
}

// The installed procedure wins; without one the browser login fills the same account record, so
// callers need not know which ran.
bool RunSignIn(TSignedInAccount& account) {
  if (SignInProc()) return SignInProc()(account);
  return ShowYouTubeLogin(&account);
}

// Asks for the settings on each call rather than keeping a copy in the page.
bool ServiceReady() { return CheckVideoServiceSet(LoadVideoServiceSettings()); }

void Inform(const UnicodeString& text) { ShowSkinMsgBox(text, static_cast<int>(TMsgBoxKind::Information)); }

// The scheme and host of an address with a closing "/" (the service's own
// site); empty for anything but http(s) with a host.
UnicodeString SiteOf(const UnicodeString& address) {
  // With a five-letter scheme the "://" is found at 5, so the host starts at 8. A delimiter found
  // at 8 itself means the host is empty.
  const std::size_t scheme = address.find(u"://");
  if (scheme == UnicodeString::npos) return UnicodeString();
  const std::size_t end = address.find_first_of(u"/?#", scheme + 3);
  if (end == scheme + 3) return UnicodeString();
  // An address with no "/", "?" or "#" after the host leaves end at npos, and substr then takes
  // the whole text before the slash is added.
  return address.substr(0, end) + u"/";
}

// Looks at direct children only and returns the first element of that name, or null; text nodes
// and comments are passed over.
IXMLNodePtr ChildElement(const IXMLNodePtr& parent, const UnicodeString& name) {
  for (IXMLNodePtr node = parent->GetFirstChild(); node; node = node->GetNextSibling())
    if (node->GetNodeType() == ELEMENT_NODE && node->GetNodeName() == name) return node;
  return nullptr;
}

// The account list's document, with its root and UsersInfo element; nil
// when the file cannot be read.
IXMLDocumentPtr LoadAccounts(const UnicodeString& file, IXMLNodePtr& users) {
  // On a null return users may still be unset, so callers must test the result before touching it.
  IXMLDocumentPtr document = LoadXmlFile(file);
  if (!document || !document->GetDocumentElement()) return nullptr;
  users = ChildElement(document->GetDocumentElement(), u"UsersInfo");
  // The added element exists only in memory until a caller saves the document; ReadAccounts never
  // does.
  if (!users) users = document->GetDocumentElement()->AddChild(u"UsersInfo");
  return document;
}

}  // namespace

// The previous procedure is handed back so that a caller can put it in place again later.
TYouTubeSignInProc SetYouTubeSignInProc(TYouTubeSignInProc proc) { return std::exchange(SignInProc(), std::move(proc)); }
// A page tests this while it is constructed to enable Publish, so a later change does not alter
// the button of an existing page, only what its press calls.
TYouTubeUploadProc SetYouTubeUploadProc(TYouTubeUploadProc proc) { return std::exchange(UploadProc(), std::move(proc)); }

// The quoted names are what the design uses to find components and handlers, so renaming a member
// here means renaming it in the design too.
LUMIVO_PUBLISHED(TCreateYou2B) {
  p.Field(u"gbYou2B", &TCreateYou2B::gbYou2B)
   .Field(u"imgYou2BLogo", &TCreateYou2B::imgYou2BLogo)
   .Field(u"lblInstruction", &TCreateYou2B::lblInstruction)
   .Field(u"lbAccount", &TCreateYou2B::lbAccount)
   .Field(u"btnSignIn", &TCreateYou2B::btnSignIn)
   .Field(u"btnSignOut", &TCreateYou2B::btnSignOut)
   .Field(u"lblCategory", &TCreateYou2B::lblCategory)
   .Field(u"cbCategory", &TCreateYou2B::cbCategory)
   .Field(u"lblTitle", &TCreateYou2B::lblTitle)
   .Field(u"edtTitle", &TCreateYou2B::edtTitle)
   .Field(u"lblDescription", &TCreateYou2B::lblDescription)
   .Field(u"memDescription", &TCreateYou2B::memDescription)
   .Field(u"lblTag", &TCreateYou2B::lblTag)
   .Field(u"edtTag", &TCreateYou2B::edtTag)
   .Field(u"btnShareToYou2B", &TCreateYou2B::btnShareToYou2B)
   .Field(u"lblVisitYouTube", &TCreateYou2B::lblVisitYouTube)
   .Field(u"lblUrl", &TCreateYou2B::lblUrl)
   .Field(u"cbIsPrivate", &TCreateYou2B::cbIsPrivate)
   .Field(u"lblAccount", &TCreateYou2B::lblAccount)
   .Field(u"cbAccount", &TCreateYou2B::cbAccount)
   .Field(u"lblPassword", &TCreateYou2B::lblPassword)
   .Field(u"medtPassword", &TCreateYou2B::medtPassword)
   .Field(u"btnAdd", &TCreateYou2B::btnAdd)
   .Field(u"btnRemove", &TCreateYou2B::btnRemove)
   .Method(u"SkinFrameResize", &TCreateYou2B::SkinFrameResize)
   .Method(u"btnSignInClick", &TCreateYou2B::btnSignInClick)
   .Method(u"btnSignOutClick", &TCreateYou2B::btnSignOutClick)
   .Method(u"btnShareToYou2BClick", &TCreateYou2B::btnShareToYou2BClick);
}

// The component pointers are still null here, so work that touches controls waits for
// AfterConstruction.
TCreateYou2B::TCreateYou2B(TComponent* owner) : TSkinFrame(owner) {}

TCreateYou2B::~TCreateYou2B() {
  // Undoes the AddStarter of AfterConstruction, so the shared list does not keep a pointer to a
  // button that is going away.
  TBuildClaim::RemoveStarter(btnShareToYou2B);
  // The OnLoaded handler captures this page, so the download object goes first, while the settings
  // and controls it uses still stand.
  categories_.reset();
  // The global is cleared only if it still points at this page's settings; a page made later may
  // have replaced it.
  if (YouTube == settings_.get()) YouTube = nullptr;
}

void TCreateYou2B::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  settings_ = std::make_unique<TYouTube>();
  // ReadCategoryFile and ShowSignedIn below read the settings through this global, so it is set
  // before them.
  YouTube = settings_.get();
  categories_ = std::make_unique<TYouTubeCategories>();
  // Attached before Download starts, so a list that arrives at once still reaches the box.
  categories_->OnLoaded = [this](TObject* sender) { FillDownloadedCategories(sender); };
  categories_->Download(LoadVideoServiceSettings().CategoryURL,
                        WideIncludeTrailingBackslash(SharedSettingsFolder.empty() ? GetSharedSettingsFolder()
                                                                                  : SharedSettingsFolder) +
                            u"categories.cat");
  TranslateFrame(this);
  TLanguageItem* language = LanguageMgr()->CurrentItem();
  if (language && language->Id() != u"ENU") lblUrl->SetLeft(190);
  // The service's own site, when the service is set; nothing to visit otherwise.
  const UnicodeString site = SiteOf(LoadVideoServiceSettings().WatchURL);
  lblUrl->SetHyperLink(site);
  lblUrl->SetCaption(site);
  lblVisitYouTube->SetVisible(!site.empty());
  lblUrl->SetVisible(!site.empty());
  try {
    // A folder that cannot be made is only logged: the page still opens, and ReadAccounts returns
    // an empty list for a missing file.
    EnsureAccountFile(AccountFile());
  } catch (const Exception& e) {
    LogInfo(e.Message());
  }
  FillAccounts();
  ReadCategoryFile();
  // Publishing needs the build and upload the program installs.
  btnShareToYou2B->SetEnabled(static_cast<bool>(UploadProc()));
  // Greyed while any build runs (one that goes on after its dialog closed
  // too), as Start is.
  TBuildClaim::AddStarter(btnShareToYou2B);
  CentreGroup();
  ShowSignedIn(YouTube->IsSignedIn());
}

// ---- Sign-in -----------------------------------------------------------------------------------

void TCreateYou2B::ShowSignedIn(bool signedIn) {
  btnSignIn->SetVisible(!signedIn);
  btnSignOut->SetVisible(signedIn);
  lbAccount->SetVisible(signedIn);
  // Visibility is settled above, so a signed-out page stops here with its edits untouched.
  if (!signedIn || !YouTube) return;
  lbAccount->SetCaption(YouTube->Email);
  // The stored details fill only what the user has not typed in: a sign-in
  // (again) must not throw away a title written for this movie.
  const auto fill = [](TCustomEdit* field, const UnicodeString& stored) {
    if (!field->Modified()) field->SetText(stored);
  };
  fill(edtTitle, YouTube->Title);
  fill(memDescription, YouTube->Description);
  fill(edtTag, YouTube->Tags);
}

// Does nothing when it already ran once, when a sign-in is open or when an account is signed in.
void TCreateYou2B::StartSignInOnShow() {
  if (signInStartedOnShow_ || signingIn_ || (YouTube && YouTube->IsSignedIn())) return;
  // Set before the click, so a sign-in that is cancelled or fails still counts and the next
  // showing leaves the browser closed.
  signInStartedOnShow_ = true;
  btnSignIn->Click();
}

void TCreateYou2B::btnSignInClick(TObject*) {
  // One sign-in at a time: its waiting page is open, the browser with it.
  if (signingIn_ || !ServiceReady()) return;
  TSignedInAccount account;
  bool signedIn = false;
  {
    signingIn_ = true;
    // The guard clears the flag when the block ends, also when RunSignIn throws; a flag left set
    // would block further sign-ins on this page.
    struct TDone {
      bool& flag;
      ~TDone() { flag = false; }
    } done{signingIn_};
    signedIn = RunSignIn(account);
  }
  if (signedIn) {
    // Copied only after success, so a cancelled attempt leaves the details of the earlier account
    // as they were.
    YouTube->Name = account.Name;
    YouTube->Email = account.Email;
    YouTube->Oauth_uid = account.OauthUid;
    TServiceTokens tokens;
    // The token is not part of the account record; it is read from the store by id, and a failed
    // load leaves it empty.
    YouTube->Access_token = GetTokenStore().Load(account.OauthUid, tokens) ? tokens.AccessToken : UnicodeString();
  }
  ShowSignedIn(YouTube->IsSignedIn());
  if (!YouTube->IsSignedIn()) return;
  // Saved before the account list is touched, so a list that cannot be written does not cost the
  // user the sign-in.
  YouTube->Save();
  try {
    RememberAccount(AccountFile(), YouTube->Email, YouTube->Oauth_uid);
    FillAccounts();
  } catch (const Exception& e) {
    LogInfo(u"The account list was not written: " + e.Message());
  }
}

void TCreateYou2B::btnSignOutClick(TObject*) {
  if (!YouTube || !YouTube->IsSignedIn()) return;
  // Signing out revokes the sign-in at the service: only when the user
  // says so, never on a click that was meant for Sign in.
  const UnicodeString question = Format(GetLangString(u"INF_SignOutQuestion"), {YouTube->Email});
  if (ShowSkinMsgBox(question, static_cast<int>(TMsgBoxKind::Question)) != mrYes) return;
  const UnicodeString uid = YouTube->Oauth_uid;
  // The tokens go before the list entry, so a failure to write the list can leave only a name
  // behind, not the tokens' removal undone.
  Disconnect(uid);
  // Only the access token is cleared; the e-mail and id stay in the settings saved below.
  YouTube->Access_token.clear();
  ShowSignedIn(YouTube->IsSignedIn());
  YouTube->Save();
  try {
    ForgetAccount(AccountFile(), uid);
    FillAccounts();
  } catch (const Exception& e) {
    LogInfo(u"The account list was not written: " + e.Message());
  }
}

void TCreateYou2B::Disconnect(const UnicodeString& uid) {
  if (uid.empty()) return;
  ITokenStore& store = GetTokenStore();
  TServiceTokens tokens;
  // Without stored tokens there is nothing to revoke, but the deletion at the end is still
  // attempted.
  if (store.Load(uid, tokens)) {
    const TVideoServiceSettings service = LoadVideoServiceSettings();
    if (!service.RevokeURL.empty()) {
      // The refresh token is preferred and the access token is the fallback. The type named in the
      // call follows the same choice: with an empty refresh token, the access token is sent as
      // "access_token".
      const bool refresh = !tokens.RefreshToken.empty();
      const UnicodeString token = refresh ? tokens.RefreshToken : tokens.AccessToken;
      if (!token.empty() && !RevokeServiceToken(service, token, refresh ? u"refresh_token" : u"access_token"))
        LogInfo(u"The service did not confirm the revocation of the account's token; the token is forgotten here");
    }
  }
  // Signed out here whatever the service said: the tokens go.
  if (!store.Delete(uid)) LogInfo(u"The account's tokens could not be deleted from the token store");
}

// ---- Categories ------------------------------------------------------------------------------

void TCreateYou2B::ReadCategoryFile() {
  // The box is filled in the order of local_, and ChosenCategoryTerm uses the box's index on
  // local_, so the two must keep the same order.
  local_ = ReadLocalCategories();
  cbCategory->Items()->Clear();
  for (const TCategoryCfg& category : local_) cbCategory->Items()->Add(category.Label);
  // Makes ChosenCategoryTerm look terms up in local_ again.
  downloadedShown_ = false;
  // The saved category is matched by its label. Found at 3, item 3 is chosen; not found (-1), item
  // 0 is; an empty box gets -1.
  const int stored = YouTube ? cbCategory->Items()->IndexOf(YouTube->Category) : -1;
  cbCategory->SetItemIndex(stored >= 0 ? stored : cbCategory->Items()->Count() > 0 ? 0 : -1);
}

void TCreateYou2B::FillDownloadedCategories(TObject*) {
  // A failed or empty download leaves the list shown as it is.
  if (!categories_ || !categories_->Loaded() || categories_->GetCount() == 0) return;
  // The local labels are replaced, not added to, so that each index in the box is an index into
  // the downloaded list.
  cbCategory->Items()->Clear();
  for (Integer i = 0; i < categories_->GetCount(); ++i) cbCategory->Items()->Add(categories_->GetLabel(i));
  // From here ChosenCategoryTerm reads the downloaded list; setting this without refilling the box
  // would pair labels with the wrong terms.
  downloadedShown_ = true;
  const int stored = YouTube ? cbCategory->Items()->IndexOf(YouTube->Category) : -1;
  // Item 0 exists here, because an empty download returned above.
  cbCategory->SetItemIndex(stored >= 0 ? stored : 0);
}

UnicodeString TCreateYou2B::ChosenCategoryTerm() const {
  const int index = cbCategory->ItemIndex();
  if (index < 0) return UnicodeString();
  if (downloadedShown_) return categories_->GetTerm(index);
  // An index past the end of the local list gives an empty term instead of reading outside it.
  return std::size_t(index) < local_.size() ? local_[std::size_t(index)].Term : UnicodeString();
}

// ---- Publishing -----------------------------------------------------------------------------

void TCreateYou2B::btnShareToYou2BClick(TObject*) {
  // One press, one publish (see TOutputManagerFrame::btnStartClick).
  const TBuildClaim claim({btnShareToYou2B});
  // The claim is a local, so it lasts until this handler returns and covers the sign-in and the
  // upload too.
  if (!claim.Held()) return;
  UnicodeString title = Trim(edtTitle->Text());
  if (title.empty()) title = kDefaultTitle;
  YouTube->Title = title;
  YouTube->Description = memDescription->Text();
  YouTube->Tags = edtTag->Text();
  YouTube->Category = cbCategory->Text();
  YouTube->CategoryTerm = ChosenCategoryTerm();
  // Saved before the service and sign-in are tested, so a press that ends early still keeps what
  // the user entered.
  YouTube->Save();
  if (!ServiceReady()) return;
  if (!YouTube->IsSignedIn()) {
    // Called directly, so it returns only after the sign-in has ended and its outcome can be
    // tested on the next line.
    btnSignInClick(btnSignIn);
    // A sign-in the user cancelled (or that failed) ends the publishing:
    // nothing is built, nothing goes up without a token.
    if (!YouTube->IsSignedIn()) return;
  }

  // The output folder is checked as a video file's Start checks it: it is
  // there (a gone folder is named as such), and the movie fits in it.
  WideString folder;
  if (document_)
    if (TComPtr<IPathSetting> paths = document_->GetPathSetting()) paths->GetOutputFolder(&folder);
  // Without a document the estimate is 0 and the folder stays empty; the check below still runs
  // with those values.
  const Int64 estimate = document_ ? document_->EstimateOutputSize(params_.VideoBitrate, params_.AudioBitrate) : 0;
  // Adapts the page's message box to the interface the folder check reports through; the first
  // text it is given is dropped.
  struct TPublishMessages final : IStartMessages {
    void ShowInformation(const UnicodeString&, const UnicodeString& text) override { Inform(text); }
  } messages;
  // An empty result means the folder was refused, and the press ends before anything is built.
  if (!CheckVideoFolder(messages, UnicodeString(folder), estimate, TRoomNeeded::MoreThan,
                        files_ ? *files_ : LocalStartFileSystem())
           .empty())
    return;

  // This record and the address below are locals passed to the upload, so the procedure may use
  // them only during the call.
  TYou2BUploaderInfo details;
  details.UserName = YouTube->Email;
  details.AccountId = YouTube->Oauth_uid;
  details.Title = edtTitle->Text();
  details.Description = memDescription->Text();
  // The service is given the term, not the label shown in the box.
  details.Category = YouTube->CategoryTerm;
  details.Tags = Trim(edtTag->Text()).empty() ? UnicodeString(kDefaultTags) : edtTag->Text();
  details.Private = cbIsPrivate->Checked() ? WordTrue : WordFalse;
  UnicodeString address;
  // The button was enabled when the page was made, but the procedure may have been replaced by an
  // empty one since, and calling an empty std::function throws.
  if (!UploadProc()) return;
  UploadProc()(CentrePoint(), Application, document_, address, &details, burnEngines_, params_);
  // The address alone decides whether there is a video to show; the call's return value is not
  // used.
  if (address.empty()) return;
  lblUrl->SetHyperLink(address);
  lblUrl->SetCaption(address);
  // The two labels are hidden since construction when the service's settings gave no site, so they
  // are shown here.
  lblVisitYouTube->SetVisible(true);
  lblUrl->SetVisible(true);
  OpenUrlInBrowser(address, true);
}

// ---- Accounts --------------------------------------------------------------------------------

UnicodeString TCreateYou2B::AccountFile() { return You2BSettingsFolder() + u"You2BUserInfo.dat"; }

// An existing file is left as it is, whatever it holds, which makes the call cheap to repeat
// before each write.
void TCreateYou2B::EnsureAccountFile(const UnicodeString& file) {
  if (WideFileExists(file)) return;
  const UnicodeString folder = WideExtractFilePath(file);
  if (!WideForceDirectories(folder)) throw Exception(u"Failed to create directory:" + folder);
  // Starts with an empty UsersInfo element, the one LoadAccounts looks for.
  IXMLDocumentPtr document = LoadXmlFromString(
      u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><You2BUserList Version=\"1.0\" Company=\"Tavimere\">"
      u"<UsersInfo/></You2BUserList>");
  SaveXmlFileUtf8(document, file);
}

// A missing or unreadable file gives an empty list rather than an error.
std::vector<UnicodeString> TCreateYou2B::ReadAccounts(const UnicodeString& file) {
  std::vector<UnicodeString> names;
  IXMLNodePtr users;
  if (!WideFileExists(file) || !LoadAccounts(file, users)) return names;
  for (IXMLNodePtr node = users->GetFirstChild(); node; node = node->GetNextSibling())
    if (node->GetNodeType() == ELEMENT_NODE && node->GetNodeName() == u"UserInfo")
      names.push_back(node->GetAttribute(u"UserName"));
  return names;
}

// Entries are matched by id: an account that comes back with a different e-mail gets its old entry
// updated instead of a second one.
void TCreateYou2B::RememberAccount(const UnicodeString& file, const UnicodeString& email, const UnicodeString& uid) {
  if (uid.empty()) return;
  EnsureAccountFile(file);
  IXMLNodePtr users;
  IXMLDocumentPtr document = LoadAccounts(file, users);
  // A file that cannot be read is left alone and not overwritten with a new list.
  if (!document) return;
  IXMLNodePtr entry;
  for (IXMLNodePtr node = users->GetFirstChild(); node && !entry; node = node->GetNextSibling())
    if (node->GetNodeType() == ELEMENT_NODE && node->GetNodeName() == u"UserInfo" &&
        node->GetAttribute(u"Oauth_uid") == uid)
      entry = node;
  if (!entry) entry = users->AddChild(u"UserInfo");
  entry->SetAttribute(u"UserName", Trim(email));
  entry->SetAttribute(u"Oauth_uid", uid);
  SaveXmlFileUtf8(document, file);
}

void TCreateYou2B::ForgetAccount(const UnicodeString& file, const UnicodeString& uid) {
  if (uid.empty() || !WideFileExists(file)) return;
  IXMLNodePtr users;
  IXMLDocumentPtr document = LoadAccounts(file, users);
  if (!document) return;
  // Goes through the whole list without stopping at a match, so duplicate entries of one id all
  // go.
  for (IXMLNodePtr node = users->GetFirstChild(); node;) {
    // Taken before the removal, since a removed node no longer leads to its former sibling.
    IXMLNodePtr next = node->GetNextSibling();
    if (node->GetNodeType() == ELEMENT_NODE && node->GetAttribute(u"Oauth_uid") == uid) users->RemoveChild(node);
    node = next;
  }
  SaveXmlFileUtf8(document, file);
}

// Rebuilds the box from the file, so it is called after each change to the list; the first account
// is chosen, or none when the list is empty.
void TCreateYou2B::FillAccounts() {
  cbAccount->Items()->Clear();
  for (const UnicodeString& name : ReadAccounts(AccountFile())) cbAccount->Items()->Add(name);
  cbAccount->SetItemIndex(cbAccount->Items()->Count() > 0 ? 0 : -1);
  medtPassword->SetText(u"");
}

// ---- Layout ----------------------------------------------------------------------------------

void TCreateYou2B::CentreGroup() {
  // A resize that comes before the design has supplied the group box finds it null.
  if (!gbYou2B) return;
  // A page 800 wide with a group 501 wide gives 149.5, rounded to 150. When the group is wider
  // than the page the result is negative, and 0 keeps its left edge in view.
  gbYou2B->SetLeft(std::max<int>(0, int(std::lround((Width() - gbYou2B->Width()) / 2.0))));
  gbYou2B->SetTop(std::max<int>(0, int(std::lround((Height() - gbYou2B->Height()) / 2.0))));
}

void TCreateYou2B::SkinFrameResize(TObject*) { CentreGroup(); }

// Works from the page's size in its own coordinates and then converts: a width of 801 gives 400.5,
// rounded to 401.
TPoint TCreateYou2B::CentrePoint() {
  return ClientToScreen(TPoint{int(std::lround(Width() / 2.0)), int(std::lround(Height() / 2.0))});
}

TCreateYou2B* CreateYou2BPage(TWinControl* panel, TNVProjDoc* document, const TOutputEncodeParams& params,
                              TBurnEngineManager* manager) {
  auto* page = CreateSkinned<TCreateYou2B>(panel);
  page->SetParent(panel);
  page->SetAlign(alClient);
  // The page borrows the document and the manager, which must outlive its use of them, while the
  // parameters are copied. All three are set before Show.
  page->SetDocument(document);
  page->SetParams(params);
  page->SetBurnEngines(manager);
  page->Show();
  return page;
}

// Must run before the first page is made, because a page decides while it is constructed whether
// Publish is enabled.
void RegisterPublishing() {
  SetYouTubeUploadProc([](const TPoint& point, TComponent* owner, TNVProjDoc* document, UnicodeString& videoUrl,
                          TYou2BUploaderInfo* details, TBurnEngineManager* manager,
                          const TOutputEncodeParams& params) {
    return ShowYouTubeUpload(point, owner, document, videoUrl, details, manager, params);
  });
  SetUploadSignInProc([](TForm*) { return ShowYouTubeLogin(); });
}
