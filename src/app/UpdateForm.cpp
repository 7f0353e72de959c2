/*
 * Takes an update check from the stored period to a saved set-up file, and draws the release notes
 * from a small set of HTML tags. CheckForUpdate decides whether a check is due, makes or reuses
 * the update window and calls StartCheck; the server's answer arrives in OnUpdateInfo, a finished
 * download in OnSetupDownloaded. A saved file is recorded in the DownloadedUpdate config section,
 * which the next StartCheck consults before asking the server. TWhatsNewView splits the page into
 * blocks once and wraps them into lines at each paint.
 */
#include "app/UpdateForm.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/MessageBox.h"

// The update window frees itself on closing, so code that uses this pointer must test it again
// after a Close. The start window reads it too.
TUpdateMainForm* UpdateMainForm = nullptr;

LUMIVO_PUBLISHED(TWhatsNewView) {}

LUMIVO_PUBLISHED(TUpdateMainForm) {
  p.Field(u"CheckPanel", &TUpdateMainForm::CheckPanel)
   .Field(u"lblProgressMsg", &TUpdateMainForm::lblProgressMsg)
   .Field(u"ProgressBar", &TUpdateMainForm::ProgressBar)
   .Field(u"btnCancel", &TUpdateMainForm::btnCancel)
   .Field(u"WhatNewPanel", &TUpdateMainForm::WhatNewPanel)
   .Field(u"WhatNewWEB", &TUpdateMainForm::WhatNewWEB)
   .Field(u"btnSetup", &TUpdateMainForm::btnSetup)
   .Field(u"btnCancel2", &TUpdateMainForm::btnCancel2)
   .Field(u"InformationPanel", &TUpdateMainForm::InformationPanel)
   .Field(u"lblInformation", &TUpdateMainForm::lblInformation)
   .Field(u"btnClose", &TUpdateMainForm::btnClose)
   .Method(u"SkinFormCreate", &TUpdateMainForm::SkinFormCreate)
   .Method(u"SkinFormClose", &TUpdateMainForm::SkinFormClose)
   .Method(u"SkinFormCloseQuery", &TUpdateMainForm::SkinFormCloseQuery)
   .Method(u"btnCancelClick", &TUpdateMainForm::btnCancelClick)
   .Method(u"btnSetupClick", &TUpdateMainForm::btnSetupClick);
}

LUMIVO_PUBLISHED(TfrmUpdateSetting) {
  p.Field(u"lblHint", &TfrmUpdateSetting::lblHint)
   .Field(u"rbNeverCheck", &TfrmUpdateSetting::rbNeverCheck)
   .Field(u"rbEveryDay", &TfrmUpdateSetting::rbEveryDay)
   .Field(u"rbEveryWeek", &TfrmUpdateSetting::rbEveryWeek)
   .Field(u"rbEveryMonth", &TfrmUpdateSetting::rbEveryMonth)
   .Field(u"btnOK", &TfrmUpdateSetting::btnOK)
   .Field(u"btnCancel", &TfrmUpdateSetting::btnCancel)
   .Method(u"SkinFormCreate", &TfrmUpdateSetting::SkinFormCreate)
   .Method(u"SkinFormShow", &TfrmUpdateSetting::SkinFormShow)
   .Method(u"btnOKClick", &TfrmUpdateSetting::btnOKClick);
}

namespace {
const TClassRegistration viewRegistration{TWhatsNewView::StaticClass()};
const TClassRegistration formRegistration{TUpdateMainForm::StaticClass()};
const TClassRegistration settingRegistration{TfrmUpdateSetting::StaticClass()};

UnicodeString Lang(const char16_t* id, const char16_t* fallback) { return GetLangStringDef(id, fallback); }

// ---- The what's-new page read back -----------------------------------------------------------------------
UnicodeString DecodeEntities(const UnicodeString& text) {
  // The text is read in a single pass, so a decoded character is never decoded again: "&amp;lt;"
  // gives "&lt;", not "<".
  static const std::pair<const char16_t*, char16_t> entities[] = {
      {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}, {u"&#39;", u'\''}, {u"&amp;", u'&'}};
  UnicodeString out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == u'&')
      for (const auto& [name, c] : entities) {
        const UnicodeString entity = name;
        if (text.compare(i, entity.size(), entity) == 0) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    // An ampersand that starts none of the listed entities is copied as plain text.
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace

TWhatsNewView::TWhatsNewView(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 394, 185); }
TWhatsNewView::~TWhatsNewView() = default;

void TWhatsNewView::SetHtml(const UnicodeString& body) {
  blocks_.clear();
  scrollY_ = 0;
  // Tags are matched whole, after trimming and lower-casing. One with attributes, such as <p
  // class="x">, is therefore not known and shows up as text, as does a "<" without a closing ">".
  static const UnicodeString known[] = {u"h4", u"/h4", u"h5", u"/h5", u"b", u"/b", u"p", u"/p",
                                        u"br", u"ul", u"/ul", u"li", u"/li"};
  TBlock current;
  bool bold = false;
  // Ends the block being gathered and starts a plain one that takes over the running bold state.
  // Blocks that are empty after trimming are dropped, so neighbouring tags such as </p><p> leave
  // no gap. Entities are decoded only here, after the tags were found, so "&lt;b&gt;" is shown as
  // "<b>" and never acts as a tag.
  auto flush = [&] {
    current.Text = DecodeEntities(Trim(current.Text));
    if (!current.Text.empty()) blocks_.push_back(current);
    current = TBlock{0, bold, UnicodeString()};
  };
  for (size_t i = 0; i < body.size();) {
    if (body[i] == u'<') {
      const size_t close = body.find(u'>', i);
      if (close != UnicodeString::npos) {
        const UnicodeString tag = LowerCase(Trim(body.substr(i + 1, close - i - 1)));
        if (std::find(std::begin(known), std::end(known), tag) != std::end(known)) {
          if (tag == u"h4" || tag == u"h5") {
            flush();
            current.Kind = 1;
            // Only this block turns bold; the running flag stays as it was, so text after the
            // heading falls back to it.
            current.Bold = true;
          } else if (tag == u"li") {
            flush();
            current.Kind = 2;
          } else if (tag == u"b") {
            bold = true;
            // Bold belongs to a whole block: "<p>New <b>file</b> types</p>" becomes one bold
            // block. The closing tag ends it only for the blocks that follow.
            current.Bold = true;
          } else if (tag == u"/b") {
            bold = false;
          } else {
            flush();
          }
          i = close + 1;
          continue;
        }
      }
    }
    current.Text += body[i++];
  }
  flush();
  Invalidate();
}

// Sets the canvas font of a block.
void TWhatsNewView::UseFont(TCanvas* c, const TBlock& block) {
  c->Font()->SetStyle(block.Bold ? TFontStyles{fsBold} : TFontStyles{});
  c->Font()->SetSize(block.Kind == 1 ? 10 : 9);
  c->Font()->SetColor(clWindowText);
}

// Wraps the blocks to the current width, in coordinates that ignore scrolling, and stores the
// total height that ScrollBy uses as its limit. Needs a canvas, because each block is measured in
// its own font.
std::vector<TWhatsNewView::TLine> TWhatsNewView::Layout(TCanvas* c) {
  std::vector<TLine> lines;
  int y = 6;
  for (size_t index = 0; index < blocks_.size(); ++index) {
    const TBlock& block = blocks_[index];
    UseFont(c, block);
    // List items start at 28 to leave room for the bullet. At the initial width of 394 they get
    // 394 - 28 - 8 = 358 pixels, other blocks 378; the minimum of 40 keeps the width positive in a
    // very narrow view.
    const int x = block.Kind == 2 ? 28 : 8, width = std::max(40, Width() - x - 8);
    const int lineHeight = c->TextHeight(u"Ag") + 2;
    if (block.Kind == 1) y += 4;
    // Words go on a line while they fit; a word longer than a line stands alone.
    UnicodeString line;
    size_t start = 0;
    const UnicodeString& text = block.Text;
    bool first = true;
    auto emit = [&] {
      lines.push_back({index, x, y, line, first});
      first = false;
      y += lineHeight;
      line.clear();
    };
    while (start < text.size()) {
      size_t end = text.find(u' ', start);
      if (end == UnicodeString::npos) end = text.size();
      const UnicodeString word = text.substr(start, end - start);
      const UnicodeString candidate = line.empty() ? word : line + u" " + word;
      // The test for an empty line lets an over-long word through; without it such a word would
      // first emit an empty line.
      if (!line.empty() && c->TextWidth(candidate) > width) {
        emit();
        line = word;
      } else {
        line = candidate;
      }
      start = end + 1;
    }
    if (!line.empty()) emit();
  }
  contentHeight_ = y + 6;
  return lines;
}

// The height found by the latest Layout, so it describes the text as last painted.
int TWhatsNewView::ContentHeight() { return contentHeight_; }

void TWhatsNewView::ScrollBy(int dy) {
  // The last line can be scrolled up to the bottom edge but no further: with a content height of
  // 300 in a view of 185 the limit is 115, so a step of 36 from 100 ends at 115. Content shorter
  // than the view stays at 0.
  const int most = std::max(0, ContentHeight() - Height());
  scrollY_ = std::clamp(scrollY_ + dy, 0, most);
  Invalidate();
}

void TWhatsNewView::WndProc(TMessage& message) {
  if (message.Msg == WM_MOUSEWHEEL) {
    // The wheel delta is the signed high word, positive when turned away from the user. Only its
    // sign counts, so each message moves the text 36 pixels whatever the delta's size.
    ScrollBy(static_cast<short>(HIWORD(message.WParam)) > 0 ? -36 : 36);
    message.Result = 0;
    return;
  }
  if (message.Msg == WM_KEYDOWN && (message.WParam == VK_UP || message.WParam == VK_DOWN)) {
    ScrollBy(message.WParam == VK_UP ? -18 : 18);
    return;
  }
  TCustomControl::WndProc(message);
}

void TWhatsNewView::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetColor(clWindow);
  c->FillRect(TRect(0, 0, Width(), Height()));
  // A clear brush keeps TextOut from filling a background behind the letters. It has to be solid
  // again before FrameRect, which draws with the brush.
  c->Brush()->SetStyle(bsClear);
  for (const TLine& line : Layout(c)) {
    const TBlock& block = blocks_[line.Block];
    UseFont(c, block);
    const int y = line.Y - scrollY_;
    // Only the first line of an item gets the bullet, at 28 - 14 = 14; its wrapped lines stay
    // indented beneath the text.
    if (block.Kind == 2 && line.First) c->TextOut(line.X - 14, y, u"\u2022");
    c->TextOut(line.X, y, line.Text);
  }
  // A frame around the view.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnShadow);
  c->FrameRect(TRect(0, 0, Width(), Height()));
}

HRESULT LoadHtmlIntoBrowser(TWhatsNewView* browser, const UnicodeString& body) {
  if (!browser) return E_FAIL;
  browser->SetHtml(body);
  return S_OK;
}

int UpdateMessageBox(HWND owner, const UnicodeString& text, UINT flags) { return MessageBoxByIcon(owner, text, flags); }

// ---- The update window ---------------------------------------------------------------------------------
TUpdateMainForm::TUpdateMainForm(TComponent* owner) : TSkinForm(owner) {}

TUpdateMainForm::~TUpdateMainForm() {
  // The callbacks given to mgr_ capture this form, so pending requests are cancelled before it
  // goes away.
  mgr_.CancelAll();
  if (UpdateMainForm == this) UpdateMainForm = nullptr;
}

void TUpdateMainForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  SetTaskIcon(true);  // a task-bar button of its own
  btnClose->SetCaption(Lang(u"INF_UpdateClose", u"Close"));
  btnCancel->SetCaption(Lang(u"INF_UpdateCancel", u"Cancel"));
  btnCancel2->SetCaption(Lang(u"INF_UpdateCancel", u"Cancel"));
  // All three buttons simply close the window; whether that needs a question is left to
  // SkinFormCloseQuery.
  for (TKXButton* button : {btnCancel, btnCancel2, btnClose})
    button->OnClick = [this](TObject* s) { btnCancelClick(s); };
  btnSetup->OnClick = [this](TObject* s) { btnSetupClick(s); };
  ShowPanel(piCheck);
}

void TUpdateMainForm::ShowPanel(Integer id) {
  // Kept for SkinFormCloseQuery, which asks about a running download only on the check panel.
  panel_ = id;
  CheckPanel->SetVisible(id == piCheck);
  WhatNewPanel->SetVisible(id == piWhatNew);
  InformationPanel->SetVisible(id == piInformation);
}

void TUpdateMainForm::SetMarquee(bool on) {
  const HWND bar = ProgressBar->Handle();
  const LONG style = GetWindowLong(bar, GWL_STYLE);
  // The bar takes PBM_SETMARQUEE only with the PBS_MARQUEE style set, so the style goes first when
  // switching on. Switching off removes it again, so that the bar can show real positions during a
  // download.
  SetWindowLong(bar, GWL_STYLE, on ? (style | PBS_MARQUEE) : (style & ~static_cast<LONG>(PBS_MARQUEE)));
  SendMessage(bar, PBM_SETMARQUEE, on ? 1 : 0, 100);
}

UnicodeString TUpdateMainForm::ReadDownloadedVersion() {
  return OpenLiveUpdateConfig().ReadString(u"DownloadedUpdate", u"Version", u"");
}

// Saves a second download: true when an earlier one is newer than the given version and its file
// is still there, unchanged. With 2.0 running, a kept 2.1 is offered, a kept 2.0 is not.
bool TUpdateMainForm::OfferKeptDownload(const UnicodeString& version) {
  const TConfig& config = OpenLiveUpdateConfig();
  const UnicodeString kept = ReadDownloadedVersion();
  const UnicodeString file = config.ReadString(u"DownloadedUpdate", u"SetupFile", u"");
  const UnicodeString sum = LowerCase(config.ReadString(u"DownloadedUpdate", u"Sha256", u""));
  // The file is hashed last, after the cheap tests have passed. A missing checksum counts as a
  // mismatch, so a file that cannot be compared is not offered.
  if (kept.empty() || CompareVersionText(kept, version) <= 0 || file.empty() || !WideFileExists(file) ||
      sum.empty() || FileSha256(file) != sum)
    return false;
  Show();
  UpdateMessageBox(Handle(), Format(Lang(u"INF_UpdateDownloadedAt", u"The new version %s is already downloaded: %s"),
                                    {kept, file}),
                   MB_ICONINFORMATION);
  return true;
}

void TUpdateMainForm::StartCheck(const UnicodeString& productId, const UnicodeString& version) {
  downloading_ = false;
  if (OfferKeptDownload(version)) {
    Close();
    return;
  }
  const UnicodeString pattern = GetUpdateUrl();
  const UnicodeString url = FormUpdateAddress(pattern, productId, version);
  // Tested on the finished address, after product and version were filled in. A refusal is
  // reported even for an automatic check, and no request is sent.
  if (!IsHttpsAddress(url)) {
    UpdateMessageBox(nullptr, Lang(u"INF_LiveUpdateConfigInvalid", u"No update service is set."), MB_ICONERROR);
    Close();
    return;
  }
  lblProgressMsg->SetCaption(Lang(u"INF_UpdateConnectServer", u"Checking new version."));
  mgr_.RequestUpdateInfo(url, [this](Byte result, const TUpdateResponse& response) { OnUpdateInfo(result, response); });
  // OnUpdateInfo switches the marquee off, so its call has to come after this line; otherwise the
  // bar would keep running.
  SetMarquee(true);
}

// Handles the server's answer. An empty set-up address is a valid one and means there is nothing
// newer. On failure only the label changes, so a window hidden for an automatic check is not
// brought up.
void TUpdateMainForm::OnUpdateInfo(Byte result, const TUpdateResponse& response) {
  SetMarquee(false);
  // A set-up address that is not https is no usable answer either.
  if (result == hrDone && (response.ExeUrl.empty() || IsHttpsAddress(response.ExeUrl))) {
    ShowResponse(response);
    return;
  }
  lblProgressMsg->SetCaption(Lang(u"INF_UpdateFaildToDownladXML", u"Fail to check update."));
}

void TUpdateMainForm::ShowResponse(const TUpdateResponse& response) {
  btnSetup->SetEnabled(!response.ExeUrl.empty());
  if (!response.ExeUrl.empty()) {
    btnSetup->SetVisible(true);
    ShowPanel(piWhatNew);
    Show();
    // The translated text is escaped because SetHtml reads it as part of the page; a "<" in a
    // translation could otherwise be taken for a tag.
    const UnicodeString head = Format(u"<p><b>%s</b></p>",
                                      {EscapeXmlText(Lang(u"INF_UpdateNewVersion",
                                                          u"Find new version, Would you like to update now?"),
                                                     true)});
    LoadHtmlIntoBrowser(WhatNewWEB, head + response.BuildWhatsNewHtml());
    Repaint();
    return;
  }
  lblInformation->SetCaption(Lang(u"INF_UpdateLastVersion", u"Your current use is the latest version!"));
  ShowPanel(piInformation);
  // An automatic check that finds nothing new ends here unseen; after a manual one the window
  // stays up with the message.
  if (!Visible()) Close();
}

void TUpdateMainForm::btnSetupClick(TObject*) { StartDownload(); }

void TUpdateMainForm::StartDownload() {
  if (mgr_.Response().ExeUrl.empty()) {
    Close();
    return;
  }
  downloadText_ = Lang(u"INF_UpdateDownloading", u"Downloading update, please wait...");
  progressPattern_ = Lang(u"INF_DownloadingPercent", u"(downloaded %s, total %s)");
  lblProgressMsg->SetCaption(downloadText_);
  if (!mgr_.DownloadSetup([this](Int64 received, Int64 total) { OnDownloadProgress(received, total); },
                          [this](Byte result, const UnicodeString& file) { OnSetupDownloaded(result, file); })) {
    // A download that cannot start is reported like one that failed. The empty name means there is
    // no file to delete, and the what's-new panel stays up.
    OnSetupDownloaded(hrFailed, UnicodeString());
    return;
  }
  ShowPanel(piCheck);
  // Set only once the download has started; from here on closing the window asks first.
  downloading_ = true;
}

void TUpdateMainForm::OnDownloadProgress(Int64 received, Int64 total) {
  if (total > 0)
    lblProgressMsg->SetCaption(downloadText_ + Format(progressPattern_, {FormatByteSize(static_cast<std::uint64_t>(received)),
                                                                         FormatByteSize(static_cast<std::uint64_t>(total))}));
  // The bar takes int values, so both sizes are capped: a total of 3,000,000,000 becomes
  // 2,147,483,647 and does not turn negative. The maximum goes first, as a position is held within
  // the current range.
  ProgressBar->SetMax(static_cast<int>(std::min<Int64>(total, 0x7FFFFFFF)));
  ProgressBar->SetPosition(static_cast<int>(std::min<Int64>(received, 0x7FFFFFFF)));
}

void TUpdateMainForm::OnSetupDownloaded(Byte result, const UnicodeString& file) {
  const TUpdateResponse& response = mgr_.Response();
  // A finished transfer is not enough: the file must also have the checksum the server announced.
  const bool matches = result == hrDone && !file.empty() && FileSha256(file) == response.Sha256;
  if (!matches) {
    // Nothing unchecked stays on disk.
    if (!file.empty()) WideDeleteFile(file);
    UpdateMessageBox(Handle(), Lang(u"INF_DownloadUpdateFileFail", u"download file failed."), MB_ICONERROR);
    return;
  }
  // Cleared before the Close below, which would otherwise ask whether to break off a download that
  // is already complete.
  downloading_ = false;
  // Offered for saving; the user decides where it goes and starts it
  // (or not) from there.
  TSaveDialog dialog(this);
  dialog.SetInitialDir(GetKnownFolder(kfDownloads));
  dialog.SetFileName(DownloadFileName(response.ExeUrl));
  UnicodeString saved;
  if (dialog.Execute()) {
    saved = dialog.FileName();
    std::error_code error;
    const std::string from = UTF8Encode(file), to = UTF8Encode(saved);
    // A rename cannot cross file systems, for instance from a temporary folder to another disk, so
    // a failure falls back to copying. If that fails too, the name is cleared and nothing is
    // recorded.
    std::filesystem::rename(from, to, error);
    if (error) {
      error.clear();
      std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    }
    if (error) saved.clear();
    else chmod(to.c_str(), 0644);  // never executable
  }
  // Removes the downloaded file when the dialog was cancelled or the file was copied; after a
  // rename the old name is already gone.
  WideDeleteFile(file);
  if (!saved.empty()) {
    // These entries are what OfferKeptDownload reads at the next check: the version to compare,
    // the file to look for and the checksum it must still have.
    const TConfig& config = OpenLiveUpdateConfig();
    config.WriteString(u"DownloadedUpdate", u"ConfirmUrl", response.Confirm);
    // The first listed version stands for the download. Without one the entry is empty, and
    // OfferKeptDownload turns the record down.
    config.WriteString(u"DownloadedUpdate", u"Version",
                       response.Versions.Count() > 0 ? response.Versions.Item(0).Version : UnicodeString());
    config.WriteBool(u"DownloadedUpdate", u"AutoInstall", false);
    config.WriteString(u"DownloadedUpdate", u"SetupFile", saved);
    config.WriteString(u"DownloadedUpdate", u"Sha256", response.Sha256);
  }
  Close();
}

void TUpdateMainForm::btnCancelClick(TObject*) { Close(); }

void TUpdateMainForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  canClose = true;
  if (panel_ == piCheck && downloading_)
    canClose = UpdateMessageBox(Handle(), Lang(u"INF_UpdateExit", u"Downloading update, Are you sure to quit?"),
                                MB_YESNO | MB_ICONQUESTION) == IDYES;
  if (UpdateMainForm == this) UpdateMainForm = nullptr;
}

// The form frees itself after closing, so the code that created it must not delete it.
void TUpdateMainForm::SkinFormClose(TObject*, TCloseAction& action) { action = caFree; }

bool CheckForUpdate(TComponent* owner, bool manual, const UnicodeString& productId, const UnicodeString& version) {
  TConfig& config = OpenLiveUpdateConfig();
  // A manual check skips the period. Returning here leaves LastUpdateTime alone, so the waiting
  // time runs on from the last check that was started.
  if (!manual && !IsUpdateDue(config.ReadInteger(u"System", u"UpdatePeriod", 0),
                              config.ReadDateTime(u"System", u"LastUpdateTime", 0), Now()))
    return true;
  if (!UpdateMainForm) UpdateMainForm = CreateSkinned<TUpdateMainForm>(owner);
  TUpdateMainForm* form = UpdateMainForm;
  if (manual) {
    form->Show();
    form->Update();
  } else {
    // An automatic check gets a window handle but shows nothing; the window appears only when
    // there is something to tell.
    form->HandleNeeded();
  }
  // StartCheck may close the form, and closing frees it, so form must not be used after this call.
  form->StartCheck(productId, version);
  try {
    // Records that a check was started, whatever its outcome, so a failed one also waits for the
    // next period. A write error is shown but does not stop the check.
    config.WriteDateTime(u"System", u"LastUpdateTime", Now());
  } catch (const Exception& e) {
    if (Application) Application->ShowException(e);
  }
  return true;
}

// ---- The period dialog ------------------------------------------------------------------------------------
TfrmUpdateSetting::TfrmUpdateSetting(TComponent* owner) : TSkinForm(owner) {}

void TfrmUpdateSetting::SkinFormCreate(TObject*) {
  TranslateForm(this);
  btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
  // The period is a number of days, with 0 for never; the numbers must match those in
  // SelectedPeriod. Another stored value leaves the buttons as they were loaded.
  switch (GetUpdatePeriod()) {
    case 0: rbNeverCheck->SetChecked(true); break;
    case 1: rbEveryDay->SetChecked(true); break;
    case 7: rbEveryWeek->SetChecked(true); break;
    case 30: rbEveryMonth->SetChecked(true); break;
    default: break;
  }
}

void TfrmUpdateSetting::SkinFormShow(TObject*) {
  // Done on showing and not on creating, because a control can take the focus only once its window
  // is visible.
  for (TKXRadioButton* button : {rbNeverCheck, rbEveryDay, rbEveryWeek, rbEveryMonth})
    if (button->Checked() && button->CanFocus()) button->SetFocus();
}

Integer TfrmUpdateSetting::SelectedPeriod() const {
  if (rbNeverCheck->Checked()) return 0;
  if (rbEveryDay->Checked()) return 1;
  if (rbEveryWeek->Checked()) return 7;
  // The monthly button is not tested: 30 is the result whenever none of the first three is
  // checked.
  return 30;
}

void TfrmUpdateSetting::btnOKClick(TObject*) {
  // The period is stored only here, so leaving the dialog in another way keeps the old one.
  SetUpdatePeriod(SelectedPeriod());
  SetModalResult(mrOk);
}

bool ShowUpdateSetting() {
  std::unique_ptr<TfrmUpdateSetting> form(CreateSkinned<TfrmUpdateSetting>(nullptr));
  return form->ShowModal() == mrOk;
}
