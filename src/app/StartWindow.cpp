/*
 * Runs the mode-choice window modally and passes its result out in two ways: the modal result says
 * whether a mode was chosen, the global UserMode says which. On showing, the window may start an
 * automatic update check, whose own window then lives beside it and is reached through the global
 * UpdateMainForm. autoUpdate_ and checkedVersion_ are set on showing and read again on closing to
 * settle what happens to that update window. Menu entries carry their position as an index, so a
 * caption list and its click handler must keep the same order.
 */
#include "app/StartWindow.h"

#include <memory>

#include "controls/WebPages.h"
#include "controls/GlobalHelpers.h"
#include "app/SmallDialogs.h"
#include "app/UpdateForm.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/ShellOpen.h"
#include "platform/rtl/TypInfo.h"
#include "core/StartupPaths.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/Menus.h"
#include "model/ProjectFrontHooks.h"

LUMIVO_PUBLISHED(TfrmKVRSuiteMain) {
  // Form events such as SkinFormShow and SkinFormCloseQuery are assigned nowhere else in this
  // code, so these names are what links them. Each string repeats the member's identifier and has
  // to change with it.
  p.Field(u"sbtnUpd", &TfrmKVRSuiteMain::sbtnUpd)
   .Field(u"sbtnHelp", &TfrmKVRSuiteMain::sbtnHelp)
   .Field(u"sbtnClose", &TfrmKVRSuiteMain::sbtnClose)
   .Field(u"sbtnStandard", &TfrmKVRSuiteMain::sbtnStandard)
   .Field(u"sbtnAdvanced", &TfrmKVRSuiteMain::sbtnAdvanced)
   .Field(u"lblStandardMode", &TfrmKVRSuiteMain::lblStandardMode)
   .Field(u"lblAdvancedMode", &TfrmKVRSuiteMain::lblAdvancedMode)
   .Field(u"lblStandardInstruction", &TfrmKVRSuiteMain::lblStandardInstruction)
   .Field(u"lblAdvancedInstruction", &TfrmKVRSuiteMain::lblAdvancedInstruction)
   .Field(u"lblAboutAdvanced", &TfrmKVRSuiteMain::lblAboutAdvanced)
   .Method(u"SkinFormCreate", &TfrmKVRSuiteMain::SkinFormCreate)
   .Method(u"SkinFormKeyDown", &TfrmKVRSuiteMain::SkinFormKeyDown)
   .Method(u"sbtnStandardClick", &TfrmKVRSuiteMain::sbtnStandardClick)
   .Method(u"sbtnAdvancedClick", &TfrmKVRSuiteMain::sbtnAdvancedClick)
   .Method(u"sbtnHelpClick", &TfrmKVRSuiteMain::sbtnHelpClick)
   .Method(u"sbtnCloseClick", &TfrmKVRSuiteMain::sbtnCloseClick)
   .Method(u"sbtnUpdClick", &TfrmKVRSuiteMain::sbtnUpdClick)
   .Method(u"SkinFormShow", &TfrmKVRSuiteMain::SkinFormShow)
   .Method(u"SkinFormCloseQuery", &TfrmKVRSuiteMain::SkinFormCloseQuery);
}

LUMIVO_MESSAGE_MAP(TfrmKVRSuiteMain) { m.On(WM_NCHITTEST, &TfrmKVRSuiteMain::WMNCHitTest); }

namespace {
const TClassRegistration registration{TfrmKVRSuiteMain::StaticClass()};
}

TfrmKVRSuiteMain::TfrmKVRSuiteMain(TComponent* owner) : TSkinForm(owner) {}

void TfrmKVRSuiteMain::SkinFormCreate(TObject*) {
  TranslateForm(this);
  Application->SetTitle(GetLangString(u"INF_MainTitle"));
  lblAboutAdvanced->SetVisible(false);
  sbtnAdvanced->SetEnabled(true);
  sbtnStandard->SetHint(GetLangString(u"INF_StdHint"));
  sbtnAdvanced->SetHint(GetLangString(u"INF_AdvHint"));
  // Longer captions: Update widens to the left, still clear of Help.
  if (GetCurrentLanguageCode() != u"ENU")
    sbtnUpd->SetBounds(sbtnHelp->Left() - 6 - 88, sbtnUpd->Top(), 88, sbtnUpd->Height());
  sbtnUpd->OnClick = [this](TObject* s) { sbtnUpdClick(s); };
}

// ---- options: the update check ----------------------------------------------------------------------
void TfrmKVRSuiteMain::SkinFormShow(TObject*) {
  // Read once and kept, so that SkinFormCloseQuery goes by the same answer even if the setting
  // changes while the window is open.
  autoUpdate_ = IsAutoUpdateEnabled();
  sbtnUpd->SetVisible(autoUpdate_);
  if (!autoUpdate_) return;
  checkedVersion_ = GetProgramVersion();
  // With false for manual the stored period decides: when no check is due, CheckForUpdate returns
  // without making an update window.
  CheckForUpdate(this, false, GetProductID(), checkedVersion_);
}

TPopupMenu* TfrmKVRSuiteMain::BuildUpdateMenu() {
  auto* menu = new TPopupMenu(this);
  const char16_t* const captions[] = {u"INF_CheckForUpdate", u"INF_UpdateSetting"};
  for (int i = 0; i < 2; ++i) {
    // The index is captured by value, as the loop variable is gone by the time an entry is
    // clicked.
    TMenuItem* item = NewItem(GetLangString(captions[i]), 0, false, true, [this, i](TObject*) { UpdateMenuClick(i); });
    item->SetTag(i);
    menu->Items()->Insert(i, item);
  }
  return menu;
}

void TfrmKVRSuiteMain::UpdateMenuClick(Integer index) {
  if (index == 0) CheckForUpdate(this, true, GetProductID(), GetProgramVersion());
  else if (index == 1) ShowUpdateSetting();
}

void TfrmKVRSuiteMain::sbtnUpdClick(TObject*) { PopupMenuBelow(sbtnUpd, BuildUpdateMenu()); }

void TfrmKVRSuiteMain::SkinFormCloseQuery(TObject*, bool& canClose) {
  canClose = true;
  if (!autoUpdate_) return;
  // With 2.1 running, a recorded download of 2.0 or 2.1 compares as not newer and the update
  // window is closed here; a recorded 2.2 leaves it open for the question below.
  if (UpdateMainForm &&
      CompareVersionText(TUpdateMainForm::ReadDownloadedVersion(), checkedVersion_) <= 0)
    UpdateMainForm->Close();
  // The pointer is tested anew because the Close above can reset it to null through the update
  // form's close query. Any answer but Yes keeps the start window open.
  if (UpdateMainForm && UpdateMainForm->HandleAllocated())
    canClose = ShowSkinMsgBox(GetLangString(u"INF_LiveUpdateInOn"), static_cast<int>(TMsgBoxKind::Question)) == mrYes;
}

void TfrmKVRSuiteMain::ChooseMode(Integer mode) {
  // Set before the modal result, so the mode is in place when ShowModeChooser returns true.
  UserMode = mode;
  const UnicodeString word = mode == 0 ? u"standard" : u"advanced";
  ReportUsage(u"mode_" + word, UnicodeString());
  LogInfo(u"------------User enter " + word + u" mode------------");
  SetModalResult(mrOk);
}

void TfrmKVRSuiteMain::sbtnStandardClick(TObject*) { ChooseMode(0); }
void TfrmKVRSuiteMain::sbtnAdvancedClick(TObject*) { ChooseMode(1); }

TPopupMenu* TfrmKVRSuiteMain::BuildHelpMenu() {
  auto* menu = new TPopupMenu(this);
  const char16_t* const captions[] = {u"INF_OnlineHelp", u"INF_OnlineSupport", u"INF_OnlineContact", u"-", u"INF_About"};
  for (int i = 0; i < 5; ++i) {
    // Position 3 is the separator: its dash is used as it stands and not looked up as a language
    // id. It still takes up an index, which is why About is case 4 in HelpMenuClick.
    const UnicodeString caption = i == 3 ? UnicodeString(u"-") : GetLangString(captions[i]);
    TMenuItem* item = NewItem(caption, 0, false, true, [this, i](TObject*) { HelpMenuClick(i); });
    item->SetTag(i);
    menu->Items()->Insert(i, item);
  }
  return menu;
}

void TfrmKVRSuiteMain::HelpMenuClick(Integer index) {
  switch (index) {
    case 0: OpenPageByKey(u"open:HelpPage"); break;
    case 1: OpenPageByKey(u"open:SupportPage"); break;
    case 2: OpenPageByKey(u"open:ContactPage"); break;
    case 4: ShowAbout(); break;
    default: break;
  }
}

void TfrmKVRSuiteMain::sbtnHelpClick(TObject*) {
  TPopupMenu* menu = BuildHelpMenu();
  const TPoint at = sbtnHelp->ClientToScreen(TPoint(0, sbtnHelp->Height()));
  menu->Popup(at.X, at.Y);
}

void TfrmKVRSuiteMain::sbtnCloseClick(TObject*) { Close(); }

void TfrmKVRSuiteMain::SkinFormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_F1) {
    OpenPageByKey(u"open:HelpPage");
    // A zeroed key counts as handled, so F1 goes no further.
    key = 0;
  }
}

void TfrmKVRSuiteMain::WMNCHitTest(TMessage& message) {
  // The inherited answer comes first: borders and other non-client parts keep their own result,
  // and only client hits are looked at below.
  InheritedMessage(message);
  if (message.Result != HTCLIENT) return;
  // Screen coordinates are signed, since a monitor left of or above the main one has negative
  // ones: a low word of 0xFFF6 must read as -10, not 65526.
  const TPoint at = ScreenToClient(TPoint(static_cast<short>(LOWORD(message.LParam)),
                                          static_cast<short>(HIWORD(message.LParam))));
  for (TControl* control : {static_cast<TControl*>(sbtnUpd), static_cast<TControl*>(sbtnHelp),
                            static_cast<TControl*>(sbtnClose), static_cast<TControl*>(sbtnStandard),
                            static_cast<TControl*>(sbtnAdvanced), static_cast<TControl*>(lblAboutAdvanced)}) {
    // A hidden control leaves its area free for dragging. A hit on a visible one returns with
    // HTCLIENT untouched, which lets the click reach it.
    if (!control->Visible()) continue;
    if (at.X >= control->Left() && at.X <= control->Left() + control->Width() && at.Y >= control->Top() &&
        at.Y <= control->Top() + control->Height())
      return;
  }
  // Anywhere else the window is dragged.
  message.Result = HTCAPTION;
}

bool ShowSuite(Integer, Integer, const UnicodeString& address) {
  if (!StartsText(u"http://", address) && !StartsText(u"https://", address)) return false;
  return OpenDocumentSafely(address);
}

bool ShowModeChooser() {
  // Made without an owner, so the unique_ptr alone frees the form, after the modal result has been
  // read.
  std::unique_ptr<TfrmKVRSuiteMain> form(CreateSkinned<TfrmKVRSuiteMain>(nullptr));
  form->SetDefaultMonitor(dmMainForm);
  form->SetTaskIcon(true);
  return form->ShowModal() == mrOk;
}
