#pragma once
// The publish page of the create stage (TCreateYou2B, design
// data/xforms/TCreateYou2B.xfm): the user signs in to the video service in
// the desktop's browser, enters category, title, description and tags, and
// publishes; publishing builds and uploads through the upload dialog and
// shows the address of the new video.
//
// The page makes the publishing settings (the global YouTube object,
// output/YouTubeSettings.h) and frees them with itself. Its categories are
// the kept or shipped list at first; when the service's list arrives with a
// category the box shows that one instead, and the term published is always
// taken from the list shown.
//
// Accounts. You2BUserInfo.dat in the folder You2BCfg/ of the per-user
// settings folder lists the accounts signed in here as plain XML (the
// e-mail as UserName, the service's id as Oauth_uid); it holds no password
// and no token: tokens live in the token store. Its controls stay hidden.
//
// Signing out revokes the account's sign-in, so it happens only when the
// user answers Yes to the question it asks: Sign out stands where Sign in
// stood once a sign-in finished, and a click meant for Sign in must not
// undo it. At most one sign-in is open at a time.
//
// Sign-in and upload go through replaceable entry points and the free-space
// question through a replaceable file system, so tests script them. While
// the video service is not set, Sign in and Publish say so and send nothing. Main thread only; the create stage makes
// the page once, on first use, and it lives as long as the stage.
#include <functional>
#include <memory>

#include "controls/forms/SkinForm.h"
#include "app/WebContainer.h"
#include "core/OutputEncodeParams.h"
#include "output/YouTubeSettings.h"
#include "output/YouTubeUpload.h"

class TBurnEngineManager;
class TKXButton;
class TKXCheckBox;
class TKXComboBox;
class TKXEdit;
class TKXGroupBox;
class TKXLabel;
class TKXMaskEdit;
class TKXMemo;
class TKXSkinImage;
class TNVProjDoc;
class IStartFileSystem;

// The sign-in in the browser (ShowYouTubeLogin): true when an account
// signed in, its name, e-mail and id in account and its tokens in the
// token store.
using TYouTubeSignInProc = std::function<bool(TSignedInAccount& account)>;
// The build and upload (ShowYouTubeUpload's arguments and result). The
// program installs the upload dialog's entry at start-up; a page made
// without one offers no Publish.
using TYouTubeUploadProc =
    std::function<Integer(const TPoint& point, TComponent* owner, TNVProjDoc* document, UnicodeString& videoUrl,
                          TYou2BUploaderInfo* details, TBurnEngineManager* manager, const TOutputEncodeParams& params)>;
// Replace the entry points (sign-in nil: ShowYouTubeLogin again); return
// the previous.
TYouTubeSignInProc SetYouTubeSignInProc(TYouTubeSignInProc proc);
TYouTubeUploadProc SetYouTubeUploadProc(TYouTubeUploadProc proc);

class TCreateYou2B : public TSkinFrame {
  LUMIVO_CLASS(TCreateYou2B, TSkinFrame)

public:
  explicit TCreateYou2B(TComponent* owner);
  ~TCreateYou2B() override;
  // Makes and loads the publishing settings, starts the category download,
  // translates the page, makes the account list when missing, reads the
  // local categories, centres the group and sets the sign-in controls.
  void AfterConstruction();

  void SetDocument(TNVProjDoc* document) { document_ = document; }
  void SetParams(const TOutputEncodeParams& params) { params_ = params; }
  const TOutputEncodeParams& Params() const { return params_; }
  void SetBurnEngines(TBurnEngineManager* manager) { burnEngines_ = manager; }
  // The file system the free-space check asks (nil: the real one).
  void SetFileSystem(const IStartFileSystem* files) { files_ = files; }

  // Showing the page starts the sign-in by itself the first time it finds
  // nobody signed in; later showings leave it to Sign in and Publish, so
  // that coming back to the page does not open the browser again.
  void StartSignInOnShow();
  // A sign-in is open (its waiting page shown): no other starts meanwhile.
  bool SigningIn() const { return signingIn_; }

  // btnSignIn only when signed out; btnSignOut and lbAccount only when
  // signed in, lbAccount with the e-mail, the edits with the stored details.
  void ShowSignedIn(bool signedIn);
  // The kept or shipped categories into cbCategory.
  void ReadCategoryFile();
  // The service's list, when it arrived with a category, into cbCategory:
  // the stored category chosen when it is among them, else the first.
  void FillDownloadedCategories(TObject* sender);
  // The term of the category chosen in the list shown; empty without one.
  UnicodeString ChosenCategoryTerm() const;
  bool ShowsDownloadedCategories() const { return downloadedShown_; }
  const TCategoryList& LocalCategories() const { return local_; }
  TYouTubeCategories* Categories() const { return categories_.get(); }

  // Revokes the account's refresh token at the service (when RevokeURL is
  // set) and then always deletes its tokens from the store; a failed
  // revocation is logged. An empty uid has nothing to disconnect.
  void Disconnect(const UnicodeString& uid);

  // The account list file: made with its root when missing (raises when its
  // folder cannot be made); the e-mails it lists, in order.
  static UnicodeString AccountFile();
  static void EnsureAccountFile(const UnicodeString& file);
  static std::vector<UnicodeString> ReadAccounts(const UnicodeString& file);
  // Adds the account (or updates the entry of the same e-mail); removes it.
  static void RememberAccount(const UnicodeString& file, const UnicodeString& email, const UnicodeString& uid);
  static void ForgetAccount(const UnicodeString& file, const UnicodeString& uid);

  // Keeps the group box in the middle of the page.
  void CentreGroup();
  // The middle of the page on the screen: the page's dialogs are placed
  // around it.
  TPoint CentrePoint();

  // Components of the design.
  TKXGroupBox* gbYou2B = nullptr;
  TKXSkinImage* imgYou2BLogo = nullptr;
  TKXLabel* lblInstruction = nullptr;
  TKXLabel* lbAccount = nullptr;
  TKXButton* btnSignIn = nullptr;
  TKXButton* btnSignOut = nullptr;
  TKXLabel* lblCategory = nullptr;
  TKXComboBox* cbCategory = nullptr;
  TKXLabel* lblTitle = nullptr;
  TKXEdit* edtTitle = nullptr;
  TKXLabel* lblDescription = nullptr;
  TKXMemo* memDescription = nullptr;
  TKXLabel* lblTag = nullptr;
  TKXEdit* edtTag = nullptr;
  TKXButton* btnShareToYou2B = nullptr;
  TKXLabel* lblVisitYouTube = nullptr;
  TKXLabel* lblUrl = nullptr;
  TKXCheckBox* cbIsPrivate = nullptr;
  TKXLabel* lblAccount = nullptr;
  TKXComboBox* cbAccount = nullptr;
  TKXLabel* lblPassword = nullptr;
  TKXMaskEdit* medtPassword = nullptr;
  TKXButton* btnAdd = nullptr;
  TKXButton* btnRemove = nullptr;

  // Handlers the design binds by name.
  void SkinFrameResize(TObject* sender);
  void btnSignInClick(TObject* sender);
  void btnSignOutClick(TObject* sender);
  void btnShareToYou2BClick(TObject* sender);

private:
  void FillAccounts();

  TNVProjDoc* document_ = nullptr;
  TOutputEncodeParams params_{};
  TBurnEngineManager* burnEngines_ = nullptr;
  const IStartFileSystem* files_ = nullptr;
  std::unique_ptr<TYouTube> settings_;
  std::unique_ptr<TYouTubeCategories> categories_;
  TCategoryList local_;
  bool downloadedShown_ = false;
  bool signingIn_ = false;
  bool signInStartedOnShow_ = false;
};

// Makes the page on panel (filling it) for the document with a copy of the
// record and the manager, and shows it.
TCreateYou2B* CreateYou2BPage(TWinControl* panel, TNVProjDoc* document, const TOutputEncodeParams& params,
                              TBurnEngineManager* manager);

// Installs the build and upload dialog as the page's upload entry and the
// browser sign-in as the dialog's way back when the service refuses the
// stored account; the program calls it at start-up.
void RegisterPublishing();
