#pragma once
// Publishing to the video service: the settings object the publish page, the
// sign-in and the upload share (the signed-in account and the last
// publishing details), the service's category list, and the category
// document fetched once at start-up.
//
// Settings. TYouTube keeps the per-user section "YouTobe" (the name is kept
// as older settings files spell it). The account's tokens are never part of
// it: they live in the token store; Access_token here is the in-memory copy
// the sign-in and the upload hand around. The global object YouTube is made
// by the publish page and freed with it; nil meanwhile.
//
// Categories. A category document lists the categories as elements
// "<atom:category term='...' label='...'>"; the service's current document
// is fetched (the service setting CategoryURL) at start-up into Category.xml
// of the folder You2BCfg/ in the per-user settings folder, and again by the
// publish page into categories.cat of the shared settings folder. A fetched
// document replaces the kept one only when it holds a category, so an error
// page never replaces a good list; the shipped Resource/You2BCfg/
// DefaultCategory.xml serves while there is none.
//
// Threads: TDownYou2BCateThread runs on its own and writes only its file;
// everything else belongs to the main thread. TYouTubeCategories reports on
// the main thread through a message posted to its own window.
#include <memory>
#include <vector>

#include "core/KXClasses.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"

class THttpGet;
class THttpTask;

// A settings object: loaded when made, saved on request. The base keeps
// nothing.
class TOperBase : public TObject {
public:
  ~TOperBase() override = default;
  virtual void Load() {}
  virtual void Save() {}
};

class TYouTube : public TOperBase {
public:
  // Loads at once.
  TYouTube();

  // The stored values (per-user section "YouTobe") with their defaults;
  // Access_token is the token store's current access token.
  void Load() override;
  void Save() override;
  // An account is signed in: there is an access token.
  bool IsSignedIn() const { return !Access_token.empty(); }

  UnicodeString CategoryTerm;  // the chosen category's term; not stored
  UnicodeString Category;      // the chosen category's label
  UnicodeString Title;
  UnicodeString Description = u"Created with Corvane Lumivo";
  UnicodeString Tags = u"Corvane Lumivo";
  bool PersonalMovie = false;  // upload as private
  UnicodeString Access_token;  // in memory only (see above)
  UnicodeString Name;          // the account's name
  UnicodeString Email;         // the account's e-mail
  UnicodeString Oauth_uid;     // the account's id at the sign-in service
  UnicodeString UploadFile;    // the file to upload; not stored
};

// The publishing settings of the publish page in use; nil without one.
extern TYouTube* YouTube;

// ---- Categories --------------------------------------------------------------------------------
struct TCategoryCfg {
  UnicodeString Term;
  UnicodeString Label;
};
using TCategoryList = std::vector<TCategoryCfg>;

// Every child element of the document's root: its attributes "term" and
// "label", in order. Empty for a missing file or one that does not parse.
TCategoryList ReadCategoryList(const UnicodeString& file);
// The list holds a category one could publish to (an entry with a term).
bool HasCategory(const TCategoryList& list);

// SharedSettingsFolder + "You2BCfg/": where the fetched Category.xml lives.
UnicodeString You2BSettingsFolder();
// The categories the publish page offers at first: the fetched Category.xml
// when it holds a category, else the shipped DefaultCategory.xml (program
// folder, Resource/You2BCfg/).
TCategoryList ReadLocalCategories();

// The service's category document fetched for the publish page, read as
// text: its spans "<atom:category ...</atom:category>" that are assignable
// (hold "regions=").
class TYouTubeCategories : public TObject {
public:
  TYouTubeCategories();
  // Cancels a pending download (no notification follows) and frees the window.
  ~TYouTubeCategories() override;

  // Downloads address into file in the background; when it ends, whatever
  // the result, the file is parsed, Loaded() is set and OnLoaded runs (from
  // a posted message). An empty address is never contacted: nothing
  // happens. Clears Loaded() first.
  void Download(const UnicodeString& address, const UnicodeString& file);
  // The lines of file with "&amp;" made "&", joined; when it holds
  // assignable category spans, they become the one line. A missing file
  // leaves no line.
  void Parse(const UnicodeString& file);

  // Occurrences of "<atom:category" in the first line.
  Integer GetCount() const;
  // The text after the index-th (from 0) "term='" up to the next "'";
  // empty for -1 or past the last.
  UnicodeString GetTerm(Integer index) const;
  UnicodeString GetLabel(Integer index) const;

  bool Loaded() const { return loaded_; }
  const UnicodeString& Address() const { return address_; }
  const UnicodeString& FileName() const { return file_; }
  const TStringList& Lines() const { return lines_; }
  HWND Handle() const { return window_; }

  TNotifyEvent OnLoaded;

private:
  void DownloadDone(THttpTask* sender, Byte result, const UnicodeString& file);
  void DownloadProgress(TObject* sender, Int64 position, Int64 total);
  void WndProc(TMessage& message);

  UnicodeString address_;
  UnicodeString file_;
  TStringList lines_;
  std::unique_ptr<THttpGet> getter_;
  bool loaded_ = false;
  HWND window_ = nullptr;
};

// Fetches the category document (CategoryURL) into You2BSettingsFolder() +
// "Category.xml" when the computer is online and the address is set; the
// kept file is replaced only by a document that holds a category. Failures
// are silent. Made by the start-up, not waited for; frees itself.
class TDownYou2BCateThread : public TKXThread {
public:
  // Runs at once.
  TDownYou2BCateThread();

  // The fetch itself on the calling thread (the run, once online, calls it);
  // true when the kept file was replaced.
  static bool FetchCategoryFile(const UnicodeString& address, const UnicodeString& folder);

protected:
  void Execute() override;

private:
  UnicodeString address_;
  UnicodeString folder_;
};

// The start-up's step: starts TDownYou2BCateThread.
void StartYouTubeCategoryDownload();
