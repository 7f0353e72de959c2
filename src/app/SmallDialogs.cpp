/*
 * Builds, shows and frees a handful of small windows, mostly behind free functions that create the
 * form, fill it, run it modally and turn the modal result into a plain answer. The waiting window
 * is the exception: it is shown without a modal loop and lives in a file-wide pointer until it is
 * hidden or replaced. Filling comes after creation, because the setters write to components and
 * reuse captions that must already exist. The missing-files window also serves as the common list
 * box for load problems and for the faults met while adding media, which are first sorted into
 * causes with their files.
 */
#include "app/SmallDialogs.h"

#include <algorithm>
#include <memory>

#include "LumivoVersion.h"
#include "controls/WebPages.h"
#include "controls/GlobalHelpers.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "model/MediaFileProblems.h"
#include "model/MissingMedia.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"

// The component fields start null and no code here assigns them; the table makes them and the
// handlers reachable by name. A renamed member needs its string considered too.
LUMIVO_PUBLISHED(TLoseDlgForm) {
  p.Field(u"lblDescription", &TLoseDlgForm::lblDescription)
   .Field(u"meoLoseList", &TLoseDlgForm::meoLoseList)
   .Field(u"btnOk", &TLoseDlgForm::btnOk)
   .Method(u"SkinFormCreate", &TLoseDlgForm::SkinFormCreate)
   .Method(u"SkinFormShortCut", &TLoseDlgForm::SkinFormShortCut);
}

LUMIVO_PUBLISHED(TAboutForm) {
  p.Field(u"lblVersion", &TAboutForm::lblVersion)
   .Field(u"lblDescription", &TAboutForm::lblDescription)
   .Field(u"lblCopyright", &TAboutForm::lblCopyright)
   .Field(u"lblMore", &TAboutForm::lblMore)
   .Field(u"lblHomePage", &TAboutForm::lblHomePage)
   .Field(u"lblProduct", &TAboutForm::lblProduct)
   .Method(u"SkinFormClick", &TAboutForm::SkinFormClick)
   .Method(u"SkinFormKeyDown", &TAboutForm::SkinFormKeyDown)
   .Method(u"lblHomePageClick", &TAboutForm::lblHomePageClick)
   .Method(u"lblProductClick", &TAboutForm::lblProductClick);
}

LUMIVO_PUBLISHED(TFileExistsForm) {
  p.Field(u"imgInfo", &TFileExistsForm::imgInfo)
   .Field(u"lbInfo", &TFileExistsForm::lbInfo)
   .Field(u"btnReplace", &TFileExistsForm::btnReplace)
   .Field(u"btnCancel", &TFileExistsForm::btnCancel)
   .Method(u"SkinFormCreate", &TFileExistsForm::SkinFormCreate)
   .Method(u"btnReplaceClick", &TFileExistsForm::btnReplaceClick);
}

LUMIVO_PUBLISHED(TWaitingForm) {
  p.Field(u"lblWaiting", &TWaitingForm::lblWaiting).Method(u"SkinFormCreate", &TWaitingForm::SkinFormCreate);
}

LUMIVO_PUBLISHED(TFrmStandardCt) {
  p.Field(u"lblCountry", &TFrmStandardCt::lblCountry)
   .Field(u"LbCounty", &TFrmStandardCt::LbCounty)
   .Field(u"btnOK", &TFrmStandardCt::btnOK)
   .Method(u"SkinFormCreate", &TFrmStandardCt::SkinFormCreate)
   .Method(u"SkinFormShow", &TFrmStandardCt::SkinFormShow)
   .Method(u"btnOKClick", &TFrmStandardCt::btnOKClick);
}

namespace {
const TClassRegistration registration{TLoseDlgForm::StaticClass(), TAboutForm::StaticClass(),
                                      TFileExistsForm::StaticClass(), TWaitingForm::StaticClass(),
                                      TFrmStandardCt::StaticClass()};
// Owned here. Null means no waiting window is up, and WaitingForm passes that null on to its
// callers.
TWaitingForm* waiting = nullptr;
}  // namespace

// The position is the key: IsNtscCountry tests it and the user's settings store it. Inserting,
// removing or reordering an entry shifts both meanings, so the numbers in that method would have
// to move along.
const char16_t* const CountryNames[84] = {
    u"Algeria", u"Albania", u"Argentina", u"Australia", u"Austria", u"Belgium", u"Bolivia", u"Brazil", u"Bulgaria",
    u"Canada", u"Chile  ", u"China (Main land) ", u"China (Hong Kong)", u"China (Macao )", u"China (Taiwan)",
    u"Colombia", u"Congo", u"Cuba", u"Cyprus", u"Costa Rica", u"Czech", u"Denmark     ", u"Egypt", u"El Salvador",
    u"Finland", u"France", u"Germany", u"Ghana", u"Gibraltar", u"Greece", u"Guatemala", u"Haiti", u"Hungary",
    u"Iceland", u"India   ", u"Indonesia", u"Iran", u"Iraq", u"Ireland", u"Israel", u"Italy", u"Ivory Coast",
    u"Japan", u"Jordan", u"Kenya", u"Korea", u"Malaysia", u"Malta", u"Mexico", u"Netherlands", u"New Zealand",
    u"Norway", u"Oman", u"Pakistan", u"Panama", u"Peru", u"Philippines", u"Poland", u"Portugal", u"Puerto Rico",
    u"Qatar", u"Romania ", u"Russia", u"Saudi Arabia", u"Singapore", u"Slovakia", u"South Africa", u"Spain",
    u"Sweden", u"Switzerland", u"Syria", u"Tanzania", u"Thailand", u"Trinidad ", u"Tunisia", u"Turkey", u"UAE",
    u"United Kingdom", u"USA", u"Uganda", u"Uruguay", u"Ukraine", u"Venezuela", u"Yemen"};

// ---- Replace question -----------------------------------------------------------------------------
TFileExistsForm::TFileExistsForm(TComponent* owner) : TSkinForm(owner) {}

void TFileExistsForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  // Keeps the translated text with its placeholder. SetFileName formats from this copy, so a
  // second call still finds the placeholder that the first one replaced in the label.
  question_ = lbInfo->Caption();
}

void TFileExistsForm::SetFileName(const UnicodeString& path) {
  fileName_ = path;
  lbInfo->SetCaption(Format(question_, {path}));
}

// Success returns without touching the modal result, so the button's own result stands. A failed
// delete still counts as success when neither a file nor a directory has that path; a directory of
// that name leads to the error.
void TFileExistsForm::btnReplaceClick(TObject*) {
  // Gone either way: deleted now, or not there any more.
  if (WideDeleteFile(fileName_) || (!WideFileExists(fileName_) && !WideDirectoryExists(fileName_))) return;
  ShowSkinMsgBox(GetLangString(u"INF_DELETE_FILE_ERROR"), static_cast<int>(TMsgBoxKind::Error));
  // Clears the result the click may have set, which keeps the modal loop running so the user can
  // try again or cancel.
  SetModalResult(mrNone);
}

bool ShowFileExists(TComponent* owner, const UnicodeString& path) {
  std::unique_ptr<TFileExistsForm> form(CreateSkinned<TFileExistsForm>(owner));
  form->SetFileName(path);
  return form->ShowModal() == mrOk;
}

// ---- Waiting --------------------------------------------------------------------------------------
TWaitingForm::TWaitingForm(TComponent* owner) : TSkinForm(owner) {}

void TWaitingForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  CloseButton()->SetVisible(false);
  if (GetCurrentLanguageCode() != u"ENU") lblWaiting->SetLeft(50);
}

void ShowWaiting(const UnicodeString* text) {
  // Frees a window still up from an earlier call, so there is at most one and the pointer never
  // loses its owner.
  HideWaiting();
  waiting = CreateSkinned<TWaitingForm>(nullptr);
  waiting->SetCaption(GetProductName(true));
  if (text) waiting->lblWaiting->SetCaption(*text);
  waiting->Show();
  // Paints at once; a caller that goes straight into long work would otherwise leave the window
  // blank until messages are handled again.
  waiting->Update();
}

// The pointer is cleared before the delete, so WaitingForm cannot hand out a window that is being
// destroyed. With no window up this does nothing, and it may be called repeatedly.
void HideWaiting() {
  TWaitingForm* form = waiting;
  waiting = nullptr;
  delete form;
}

TWaitingForm* WaitingForm() { return waiting; }

// ---- Country list ---------------------------------------------------------------------------------
TFrmStandardCt::TFrmStandardCt(TComponent* owner) : TSkinForm(owner) {}

// The numbers are zero-based positions in CountryNames: 42 is Japan and 78 is USA, so both give 1,
// while 26, Germany, is not in the set and gives 0.
Integer TFrmStandardCt::IsNtscCountry(Integer index) {
  static constexpr Integer ntsc[] = {6, 9, 10, 14, 15, 16, 19, 23, 30, 42, 45, 48, 54, 55, 56, 59, 73, 78, 82};
  for (Integer n : ntsc)
    if (n == index) return 1;
  return 0;
}

void TFrmStandardCt::SkinFormCreate(TObject*) {
  TranslateForm(this);
  for (const char16_t* name : CountryNames) LbCounty->Items()->Add(name);
}

void TFrmStandardCt::SkinFormShow(TObject*) {
  const Integer stored = UserConfig ? UserConfig->GetInt(u"DVDAdvanceSetting", u"SelectCountryId", 0) : 0;
  // A stored index outside the list is ignored and leaves the selection as it was. With no
  // settings object or no stored value the index is 0, the first country.
  if (stored >= 0 && stored < LbCounty->Items()->Count()) LbCounty->SetItemIndex(stored);
  if (LbCounty->CanFocus()) LbCounty->SetFocus();
}

void TFrmStandardCt::SaveSelection() {
  const Integer index = LbCounty->ItemIndex();
  if (index >= 0 && UserConfig) UserConfig->SetInt(u"DVDAdvanceSetting", u"SelectCountryId", index);
}

// With no row selected the answer is 0, not -1, and SaveSelection leaves the stored choice alone.
// The -1 of ShowCountryList is kept for a dialog closed without OK.
void TFrmStandardCt::btnOKClick(TObject*) {
  const Integer index = LbCounty->ItemIndex();
  answer_ = index >= 0 ? IsNtscCountry(index) : 0;
  SaveSelection();
  SetModalResult(mrOk);
}

Integer ShowCountryList() {
  std::unique_ptr<TFrmStandardCt> form(CreateSkinned<TFrmStandardCt>(nullptr));
  return form->ShowModal() == mrOk ? form->Answer() : -1;
}

// ---- Missing files --------------------------------------------------------------------------------
TLoseDlgForm::TLoseDlgForm(TComponent* owner) : TSkinForm(owner) {}

void TLoseDlgForm::SkinFormCreate(TObject*) { TranslateForm(this); }

void TLoseDlgForm::SkinFormShortCut(TMessage& message, bool& handled) {
  if (message.Msg != WM_KEYDOWN || (message.WParam != VK_RETURN && message.WParam != VK_ESCAPE)) return;
  // Goes through the button instead of setting a modal result, so the keys take the same path as a
  // click.
  btnOk->Click();
  handled = true;
}

void TLoseDlgForm::SetDescription(const UnicodeString& text) {
  // The bottom edge is taken before anything moves. With the memo at top 40 and height 200 it is
  // 240; a label at top 10 that wraps to height 45 puts the memo at 60 with height 180.
  const int bottom = meoLoseList->Top() + meoLoseList->Height();
  lblDescription->SetAutoSize(false);
  lblDescription->SetCaption(text);
  // The width is fixed while automatic sizing is off; switching it on afterwards lets the height
  // follow the wrapped text, which the next step measures.
  lblDescription->SetWidth(meoLoseList->Width());
  lblDescription->SetAutoSize(true);
  const int top = lblDescription->Top() + lblDescription->Height() + 5;
  meoLoseList->SetBounds(meoLoseList->Left(), top, meoLoseList->Width(), bottom - top);
}

void TLoseDlgForm::SetList(const std::vector<UnicodeString>& files) {
  meoLoseList->Lines()->Clear();
  for (const UnicodeString& file : files) meoLoseList->Lines()->Add(file);
}

bool ShowMissingFiles(TComponent* owner, const std::vector<UnicodeString>& files, const UnicodeString& description) {
  std::unique_ptr<TLoseDlgForm> form(CreateSkinned<TLoseDlgForm>(owner));
  form->SetDescription(description);
  form->SetList(files);
  form->SetFormStyle(fsStayOnTop);
  const bool ok = form->ShowModal() == mrOk;
  // Brings the owner's window forward again after the stay-on-top box has closed. A null owner, or
  // one that is no window control, fails the cast and is skipped.
  if (auto* control = dynamic_cast<TWinControl*>(owner)) control->BringToFront();
  return ok;
}

void TellAddProblems(TComponent* owner, const std::vector<UnicodeString>& notTaken,
                     const std::vector<UnicodeString>& unsupported, const std::vector<TFileProblems>& lists) {
  // What the Add's pictures met so far (a clip that does not decode) is
  // told here with the rest, not in a box of its own after it.
  std::vector<UnicodeString> unreadable = notTaken;
  // Adds the gathered files behind those passed in, skipping names already listed, so a file
  // reported by both sources appears once.
  for (const UnicodeString& file : TMediaProblemsOnce::TakeUnreadable())
    if (std::find(unreadable.begin(), unreadable.end(), file) == unreadable.end()) unreadable.push_back(file);
  // Also true for no lists at all. Past this return at least one list has files, so causes ends up
  // with at least one entry.
  if (std::all_of(lists.begin(), lists.end(), [](const TFileProblems& list) { return list.Files.empty(); })) {
    TellUnreadableMedia(unreadable);
    TellUnsupportedMedia(unsupported);
    return;
  }
  std::vector<TFileProblems> causes;
  // The files not taken as their own box tells them: a paragraph a cause,
  // its sentence first.
  UnicodeString taken = UnreadableMediaText(unreadable);
  if (!unsupported.empty()) {
    // The blank line makes the unsupported files a paragraph of their own, which the split below
    // relies on to see a separate cause.
    if (!taken.empty()) taken += u"\n\n";
    taken += GetLangString(u"INF_NotSupport");
    for (const UnicodeString& file : unsupported) taken += u"\n" + file;
  }
  // Cuts the text at blank lines. For "A\nx\ny\n\nB\nz", 10 characters long, the first paragraph
  // ends at 5 and gives heading A with x and y; the next starts at 7, ends at 10 and gives B with
  // z. Then from becomes 12 and the loop stops. Taking the minimum with the size turns a failed
  // search into the end of the text.
  for (std::size_t from = 0; !taken.empty() && from <= taken.size();) {
    const std::size_t end = std::min(taken.find(u"\n\n", from), taken.size());
    // Its first line says the cause; the others are its files.
    TFileProblems cause;
    for (std::size_t line = from; line < end;) {
      const std::size_t next = std::min(taken.find(u'\n', line), end);
      const UnicodeString text = taken.substr(line, next - line);
      if (line == from)
        cause.Heading = text;
      else
        cause.Files.push_back(text);
      line = next + 1;
    }
    causes.push_back(std::move(cause));
    from = end + 2;
  }
  for (const TFileProblems& list : lists)
    if (!list.Files.empty()) causes.push_back(list);
  if (causes.size() == 1) {
    ShowMissingFiles(owner, causes[0].Files, causes[0].Heading);
    return;
  }
  std::vector<UnicodeString> lines;
  for (const TFileProblems& cause : causes) {
    lines.push_back(cause.Heading);
    lines.insert(lines.end(), cause.Files.begin(), cause.Files.end());
  }
  ShowMissingFiles(owner, lines, GetLangString(u"INF_AddProblems"));
}

bool ShowMissingProjectFiles(TComponent* owner, ITimelineMgr* slideshows, const std::vector<UnicodeString>& missing) {
  const TMissingMedia sorted = SortMissingMedia(slideshows, missing);
  // With nothing lost, the kept files need no heading inside the list, as the description alone
  // covers them. Otherwise the lost files lead and the heading separates the two groups.
  if (sorted.Lost.empty()) return ShowMissingFiles(owner, sorted.Kept, GetLangString(u"INF_LoseFileKept"));
  std::vector<UnicodeString> lines = sorted.Lost;
  if (!sorted.Kept.empty()) {
    lines.push_back(GetLangString(u"INF_LoseFileKeptHeading"));
    lines.insert(lines.end(), sorted.Kept.begin(), sorted.Kept.end());
  }
  return ShowMissingFiles(owner, lines, GetLangString(u"INF_LoseFile"));
}

// ---- About ----------------------------------------------------------------------------------------
TAboutForm::TAboutForm(TComponent* owner) : TSkinForm(owner) {}

void TAboutForm::Prepare() {
  TranslateForm(this);
  if (GetCurrentLanguageCode() != u"ENU") {
    lblMore->SetTop(246);
    lblHomePage->SetTop(263);
    lblProduct->SetTop(280);
  }
  const UnicodeString version =
      Format(u"%d.%d.%d", {LUMIVO_VERSION_MAJOR, LUMIVO_VERSION_MINOR, LUMIVO_VERSION_PATCH});
  // The caption itself is the format, so this must follow the translation, and Prepare is meant to
  // run once for each form.
  lblVersion->SetCaption(Format(lblVersion->Caption(), {version}));
}

void TAboutForm::SkinFormClick(TObject*) { SetModalResult(mrOk); }

void TAboutForm::SkinFormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_RETURN || key == VK_ESCAPE) {
    // Zeroing the key marks it as used, so it is not processed further.
    key = 0;
    SetModalResult(mrOk);
  }
}

void TAboutForm::lblHomePageClick(TObject*) { OpenPageByKey(u"open:HomePage"); }
void TAboutForm::lblProductClick(TObject*) { OpenPageByKey(u"open:ProductPage"); }

bool ShowAbout() {
  std::unique_ptr<TAboutForm> form(CreateSkinned<TAboutForm>(Application));
  form->Prepare();
  return form->ShowModal() == mrOk;
}
