#pragma once
// Small windows several parts share: the list of missing media files
// (TLoseDlgForm), whether an existing file may be replaced
// (TFileExistsForm), a non-modal "please wait" window (TWaitingForm, one for
// the process), the country list that decides a DVD's television standard
// (TFrmStandardCt) and the about box (TAboutForm). Each is translated when it
// is made and freed by whoever made it (the waiting window by HideWaiting).
// Main thread only.
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXListBox.h"
#include "controls/KXMemo.h"
#include "controls/forms/SkinForm.h"

class ITimelineMgr;

class TLoseDlgForm : public TSkinForm {
  LUMIVO_CLASS(TLoseDlgForm, TSkinForm)

public:
  explicit TLoseDlgForm(TComponent* owner);
  // The description wraps to the memo's width; the memo's bottom stays put.
  void SetDescription(const UnicodeString& text);
  void SetList(const std::vector<UnicodeString>& files);

  TKXLabel* lblDescription = nullptr;
  TKXMemo* meoLoseList = nullptr;
  TKXButton* btnOk = nullptr;

  void SkinFormCreate(TObject* sender);
  // Enter and Esc close the window with OK wherever the focus is (the list
  // would otherwise keep Enter), and are taken.
  void SkinFormShortCut(TMessage& message, bool& handled);
};

class TAboutForm : public TSkinForm {
  LUMIVO_CLASS(TAboutForm, TSkinForm)

public:
  explicit TAboutForm(TComponent* owner);
  // Translated; the version in its label; labels moved for longer texts.
  void Prepare();

  TKXLabel* lblVersion = nullptr;
  TKXLabel* lblDescription = nullptr;
  TKXLabel* lblCopyright = nullptr;
  TKXLabel* lblMore = nullptr;
  TKXLabel* lblHomePage = nullptr;
  TKXLabel* lblProduct = nullptr;

  void SkinFormClick(TObject* sender);
  void SkinFormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void lblHomePageClick(TObject* sender);
  void lblProductClick(TObject* sender);
};

class TFileExistsForm : public TSkinForm {
  LUMIVO_CLASS(TFileExistsForm, TSkinForm)

public:
  explicit TFileExistsForm(TComponent* owner);
  // The path goes into the translated question.
  void SetFileName(const UnicodeString& path);
  const UnicodeString& FileName() const { return fileName_; }

  TKXSkinImage* imgInfo = nullptr;
  TKXLabel* lbInfo = nullptr;
  TKXButton* btnReplace = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormCreate(TObject* sender);
  // Deletes the file; when that fails, "INF_DELETE_FILE_ERROR" and the
  // window stays open.
  void btnReplaceClick(TObject* sender);

private:
  UnicodeString question_;
  UnicodeString fileName_;
};

class TWaitingForm : public TSkinForm {
  LUMIVO_CLASS(TWaitingForm, TSkinForm)

public:
  explicit TWaitingForm(TComponent* owner);
  TKXLabel* lblWaiting = nullptr;
  void SkinFormCreate(TObject* sender);
};

class TFrmStandardCt : public TSkinForm {
  LUMIVO_CLASS(TFrmStandardCt, TSkinForm)

public:
  explicit TFrmStandardCt(TComponent* owner);
  // 1 for a country of the NTSC set, 0 for any other or none selected.
  static Integer IsNtscCountry(Integer index);
  // The selected index into DVDAdvanceSetting/SelectCountryId (nothing when none).
  void SaveSelection();
  Integer Answer() const { return answer_; }

  TKXLabel* lblCountry = nullptr;
  TKXListBox* LbCounty = nullptr;
  TKXButton* btnOK = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void btnOKClick(TObject* sender);

private:
  Integer answer_ = -1;
};

// The country list's entries, in their order (some keep trailing blanks).
extern const char16_t* const CountryNames[84];

// The missing files under owner (nil: none), with the description; true on OK.
bool ShowMissingFiles(TComponent* owner, const std::vector<UnicodeString>& files, const UnicodeString& description);
// The media files a project's load could not find, told with what a build
// does about them (SortMissingMedia over slideshows): the files for which
// no movie or disc can be made first, then the photos made from the
// picture kept with the project under a heading of their own; true on OK.
bool ShowMissingProjectFiles(TComponent* owner, ITimelineMgr* slideshows, const std::vector<UnicodeString>& missing);
// A cause and the files it concerns (a line each).
struct TFileProblems {
  UnicodeString Heading;
  std::vector<UnicodeString> Files;
};
// What one Add met, told in one box: the files it could not take
// (unreadable, or of a kind it does not take) and the media its running
// action gathered as unreadable, then the files it took with a fault (the
// lists, each under its cause). Without lists, the box of the
// files not taken (joined to what the running action tells); one cause
// alone is described by its heading; several share one list, each cause a
// heading over its files.
void TellAddProblems(TComponent* owner, const std::vector<UnicodeString>& unreadable,
                     const std::vector<UnicodeString>& unsupported, const std::vector<TFileProblems>& lists);
// The replace question for path under owner; true when the file was deleted.
bool ShowFileExists(TComponent* owner, const UnicodeString& path);
// Shows the waiting window (text nil: its own line); HideWaiting frees it.
void ShowWaiting(const UnicodeString* text);
void HideWaiting();
TWaitingForm* WaitingForm();
// 1: an NTSC country chosen, 0: another country, -1: closed without OK.
Integer ShowCountryList();
// The about box, modal; true when it closed with OK (every way it offers).
bool ShowAbout();
