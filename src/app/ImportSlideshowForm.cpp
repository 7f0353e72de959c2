/*
 * Lets the user pick slideshows of another project and moves the ticked ones into the open one.
 * RunImportSlideshowsDialog opens the chosen file, hands the document and the slideshow list to
 * the form and runs it modally. Showing the form fills the list, the first activation reports
 * missing media, and OK only sets the modal result; the import itself runs from the close query.
 * Row i of the list stands for slideshow i, and that pairing holds until ImportChecked starts
 * taking slideshows out.
 */
#include "app/ImportSlideshowForm.h"

#include <memory>
#include <vector>

#include "app/SmallDialogs.h"
#include "companions/include/EditService_TLB.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "controls/ZLMProductClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"

// The check, "Select All" and OK handlers are not in this table; SkinFormCreate connects them by
// hand.
LUMIVO_PUBLISHED(TImportSlideshowForm) {
  p.Field(u"lv", &TImportSlideshowForm::lv)
   .Field(u"cbxSelectAll", &TImportSlideshowForm::cbxSelectAll)
   .Field(u"btnOK", &TImportSlideshowForm::btnOK)
   .Field(u"btnCancel", &TImportSlideshowForm::btnCancel)
   .Method(u"SkinFormCreate", &TImportSlideshowForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TImportSlideshowForm::SkinFormShow)
   .Method(u"SkinFormActivate", &TImportSlideshowForm::SkinFormActivate)
   .Method(u"SkinFormCloseQuery", &TImportSlideshowForm::SkinFormCloseQuery);
}

namespace {
const TClassRegistration registration{TImportSlideshowForm::StaticClass()};

int Box(const UnicodeString& text, TMsgBoxKind kind) { return ShowSkinMsgBox(text, static_cast<int>(kind)); }

// A null list counts as empty, so FillList needs no check of its own.
Integer SlideshowCount(ITimelineMgr* slideshows) {
  Integer count = 0;
  if (slideshows) slideshows->GetCount(&count);
  return count;
}

// The result is null for a null list or when GetItem hands nothing out; callers test it before
// use.
TComPtr<ITimeline> SlideshowAt(ITimelineMgr* slideshows, Integer index) {
  TComPtr<ITimeline> slideshow;
  if (slideshows) slideshows->GetItem(index, slideshow.Put());
  return slideshow;
}

}  // namespace

TImportSlideshowForm::TImportSlideshowForm(TComponent* owner) : TSkinForm(owner) {}
TImportSlideshowForm::~TImportSlideshowForm() = default;

void TImportSlideshowForm::SetSlideshows(ITimelineMgr* slideshows) { slideshows_ = slideshows; }

void TImportSlideshowForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  missingShown_ = false;
  lv->SetCheckboxes(true);
  lv->OnCheckItem = [this](TObject* s, TListItem* item, bool checked) { lvCheckItem(s, item, checked); };
  cbxSelectAll->OnClick = [this](TObject* s) { cbxSelectAllClick(s); };
  btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
}

void TImportSlideshowForm::SkinFormShow(TObject*) { FillList(); }

void TImportSlideshowForm::FillList() {
  lv->Items()->BeginUpdate();
  lv->Items()->Clear();
  const Integer count = SlideshowCount(slideshows_.Get());
  for (Integer i = 0; i < count; ++i) {
    WideString name;
    if (TComPtr<ITimeline> slideshow = SlideshowAt(slideshows_.Get(), i)) slideshow->GetName(&name);
    // A row is added even when the slideshow could not be fetched. Skipping it would shift the
    // later rows and break the match between row and slideshow index that ImportChecked relies on.
    lv->Items()->Add()->SetCaption(name);
  }
  lv->Items()->EndUpdate();
}

void TImportSlideshowForm::SkinFormActivate(TObject*) {
  if (missingShown_) return;
  // Set before the message is shown, because closing that window can activate this form again and
  // would otherwise bring the list up a second time.
  missingShown_ = true;
  if (!document_) return;
  std::vector<UnicodeString> missing;
  for (Integer i = 0; i < document_->GetMissingFileCount(); ++i) missing.push_back(document_->GetMissingFile(i));
  if (!missing.empty()) ShowMissingProjectFiles(this, slideshows_.Get(), missing);
}

void TImportSlideshowForm::cbxSelectAllClick(TObject*) {
  // Ticking rows from code can raise lvCheckItem. Without the flag, ticking the first of three
  // rows would find the second still empty and clear "Select All" halfway through the loop.
  quiet_ = true;
  const bool all = cbxSelectAll->Checked();
  for (int i = 0; i < lv->Items()->Count(); ++i) lv->Items()->Item(i)->SetChecked(all);
  quiet_ = false;
}

void TImportSlideshowForm::lvCheckItem(TObject*, TListItem*, bool) {
  if (quiet_) return;
  // An empty list does not count as fully ticked. The loop stops at the first unticked row: with
  // ticks 1, 0, 1 it ends after index 1 and the box is cleared.
  bool all = lv->Items()->Count() > 0;
  for (int i = 0; i < lv->Items()->Count() && all; ++i) all = lv->Items()->Item(i)->Checked();
  cbxSelectAll->SetChecked(all);
}

int TImportSlideshowForm::CheckedCount() const {
  int count = 0;
  for (int i = 0; i < lv->Items()->Count(); ++i)
    if (lv->Items()->Item(i)->Checked()) ++count;
  return count;
}

void TImportSlideshowForm::btnOKClick(TObject*) {
  if (CheckedCount() > 0) {
    // This result is what makes SkinFormCloseQuery start the import. With nothing ticked it stays
    // unset, so the message appears and the form remains open.
    SetModalResult(mrOk);
    return;
  }
  Box(GetLangString(u"importSlideshow.PleaseSelectedSlideShow"), TMsgBoxKind::Information);
}

int TImportSlideshowForm::ImportChecked() {
  const UnicodeString question = Format(GetLangString(u"importSlideshow.ImportPromp"), {IntToStr(CheckedCount())});
  // Anything but Yes leaves here, before either project has been changed.
  if (Box(question, TMsgBoxKind::Question) != mrYes || !document_) return 0;
  WordBool arrange = WordFalse;
  if (IProjectDocument* document = document_->GetDocument()) document->GetAutoArrangeStyles(&arrange);
  // The ticked slideshows by list position, taken before any leaves the
  // imported list (a slideshow joins this project only once out of it).
  std::vector<TComPtr<ITimeline>> ticked(static_cast<size_t>(lv->Items()->Count()));
  // Unticked rows keep a null entry, which the import loop skips.
  for (int i = 0; i < lv->Items()->Count(); ++i)
    if (lv->Items()->Item(i)->Checked()) ticked[static_cast<size_t>(i)] = SlideshowAt(slideshows_.Get(), i);
  int imported = 0;
  for (const TComPtr<ITimeline>& slideshow : ticked) {
    // Lets the windows repaint and react between slideshows during a long import.
    Application->ProcessMessages();
    if (!slideshow) continue;
    Integer at = -1;
    // The index is asked for again because each removal shifts the rest: with A and C ticked out
    // of A, B, C, taking A out moves C from 2 to 1. A slideshow that cannot be located or removed
    // is passed over.
    if (FAILED(slideshow->GetIndex(&at)) || at < 0 || FAILED(slideshows_->Delete(at))) continue;
    if (arrange) {
      TComPtr<ITrackGroup> group;
      TComPtr<ITimelineTrack> track;
      // Only track 0 of the main group is arranged. When the group or track cannot be had, the
      // slideshow is still appended, just not arranged.
      if (SUCCEEDED(slideshow->GetMainGroup(group.Put())) && group && SUCCEEDED(group->GetTrack(0, track.Put())) &&
          track)
        document_->AutoArrangeStyles(track.Get());
    }
    if (document_->AppendSlideshow(slideshow.Get())) ++imported;
  }
  return imported;
}

void TImportSlideshowForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  canClose = true;
  // canClose stays true, so the form closes whatever the import returned, including after a No.
  if (ModalResult() == mrOk) ImportChecked();
}

UnicodeString GetProjectFilter() {
  UnicodeString filter = GetLangString(u"VF_ProjectFilterAdv");
  if (!filter.empty()) return filter;
  const UnicodeString fallback = u"Project Files(*.kvr)|*.kvr";
  return ProgramConfig ? ProgramConfig->GetString(u"ImportFile", u"ProjectFilterStr", fallback) : fallback;
}

bool RunImportSlideshowsDialog(TWinControl* owner, TNVProjDoc& doc) {
  TNVProjDoc* document = &doc;
  TOpenDialog dialog(owner);
  dialog.SetFilter(GetProjectFilter());
  dialog.SetInitialDir(GetDefaultProjectSavePath());
  dialog.SetTitle(GetLangString(u"VF_ProjectImportTitle"));
  if (!dialog.Execute()) return false;
  TComPtr<ITimelineMgr> slideshows;
  if (!document->RunDocumentOperation(dialog.FileName(), slideshows)) {
    Box(GetLangString(u"importSlideshow.ImportProjError"), TMsgBoxKind::Error);
    return false;
  }
  // Success without a list is how the document reports a mode mismatch, as opposed to the failure
  // handled above.
  if (!slideshows) {
    // The imported project has the other mode.
    const UnicodeString mode = GetLangString(document->GetMode() == 1 ? u"INF_STD_MODE" : u"INF_ADV_MODE");
    Box(Format(GetLangString(u"importSlideshow.ImportProjModeError"), {mode, mode}), TMsgBoxKind::Error);
    return false;
  }
  std::unique_ptr<TImportSlideshowForm> form(CreateSkinned<TImportSlideshowForm>(owner));
  // Both must be set before ShowModal: showing reads the slideshows, and closing imports into the
  // document.
  form->SetDocument(document);
  form->SetSlideshows(slideshows.Get());
  const bool ok = form->ShowModal() == mrOk;
  if (ok) ReportUsageEvent(u"import_slideshow");
  return ok;
}
