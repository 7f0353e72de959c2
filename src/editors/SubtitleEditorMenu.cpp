// The caption editor on the text labels of a DVD menu page (mode 1), and
// the Edit DVD Menu dialog's Text tab that hosts it.
#include "controls/KXButton.h"
#include "controls/KXMemo.h"
#include "menudesign/DVDMenuDesginEx.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/MenuDesignerAccess.h"
#include "editors/FlashBridge.h"
#include "editors/SubtitleEditor.h"
#include "platform/rtl/SysUtils.h"
#include "model/NVProject.h"

void TSubtitleEditorFrame::BindMenuLabels(TSubtitlePropertyList* Labels, bool SelectLast) {
  labels_ = Labels;
  chosen_ = -1;
  caption_.Reset();
  backup_.Reset();
  mode_ = 1;
  ArrangeButtons();
  selectLast_ = SelectLast;
  LoadMovie();
  if (!labels_) return;
  if (labels_->GetCount() == 0) {
    AddMenuLabel();
    return;
  }
  ShowMenuLabel(GetCurrentLabelIndex());
  SendEditData();
}

TDVDMenuPageEx* TSubtitleEditorFrame::CurrentMenuPage() const {
  TDVDMenuDesignFrame* designer = designer_ ? designer_ : dynamic_cast<TDVDMenuDesignFrame*>(CurrentMenuDesigner());
  return designer ? designer->GetCurrentPage() : nullptr;
}

int TSubtitleEditorFrame::GetCurrentLabelIndex() const {
  int index = chosen_ >= 0 ? chosen_ : GetCurrentMenuLabelIndex();
  // The movie's last report wins: the last entry it called selected.
  if (CurrentMenuDesigner())
    for (const TFlashObjectInfo& object : FlashObjectList())
      if (object.Selected) index = object.Id;
  return index;
}

ISubtitle* TSubtitleEditorFrame::Label(int Index) const {
  if (!labels_ || Index < 0 || Index >= labels_->GetCount()) return nullptr;
  return labels_->GetItem(Index);
}

int TSubtitleEditorFrame::CountEmptyLabels() const {
  int empty = 0;
  for (int i = 0; labels_ && i < labels_->GetCount(); ++i)
    if (Trim(UnicodeString([&] {
          WideString text;
          labels_->GetItem(i)->GetText(&text);
          return text;
        }())).empty())
      ++empty;
  return empty;
}

void TSubtitleEditorFrame::SetLabelBackground(ISubtitle* Label) const {
  if (TDVDMenuPageEx* page = CurrentMenuPage()) Label->SetEditorPicture(page->BackgroundFile());
}

void TSubtitleEditorFrame::ShowMenuLabel(int Index) {
  if (ISubtitle* label = Label(Index)) ShowObject(label);
}

void TSubtitleEditorFrame::btnAddClick(TObject*) { AddMenuLabel(); }

void TSubtitleEditorFrame::AddMenuLabel() {
  if (mode_ != 1 || !labels_ || CountEmptyLabels() > 0) return;
  TComPtr<IMenuText> text;
  if (!CreateMenuText(text)) return;
  text->SetTextKind(0);
  const TComPtr<ISubtitle> label = text.As<ISubtitle>();
  if (!label) return;
  labels_->Add(label.Get());
  SetLabelBackground(label.Get());
  if (TDVDMenuPageEx* page = CurrentMenuPage()) page->AddLabel();
  // The new label is the current one from now on: the movie's earlier
  // report and the designer's label no longer say which label the memo
  // edits, or showing the empty label would blank the old one and typing
  // would go there.
  chosen_ = labels_->GetCount() - 1;
  for (TFlashObjectInfo& object : FlashObjectList()) object.Selected = false;
  SendEditData(true);
  ShowMenuLabel(chosen_);
  // The new text is typed next: the keyboard goes where it is typed, not
  // stay on the button that made it (pressed with Enter or Space).
  if (Showing() && mmSubtitle->CanFocus()) mmSubtitle->SetFocus();
}

// ---- The Text tab ---------------------------------------------------------------------------------

namespace {

// The frame needs no commit: it writes into the page's texts as the user
// edits.
class TTextTab : public IEditMenuTab {};

}  // namespace

void RegisterMenuTextTab() {
  SetEditMenuTabFactory(TEditMenuTab::Text, [](const TEditMenuTabSite& site) -> std::unique_ptr<IEditMenuTab> {
    const TEditDVDMenuContext& context = *site.Context;
    TDVDMenuPageProperty* page = context.PageProperties ? context.PageProperties->Items(context.PageIndex) : nullptr;
    if (!page) return nullptr;
    const Integer aspect = context.Document ? context.Document->GetAspectSetting() : 3;
    TSubtitleEditorFrame* frame = CreateSubtitleEditorFrame(site.Sheet, aspect);
    frame->SetMenuDesigner(context.Designer);
    frame->BindMenuLabels(&page->Texts, site.SelectLast);
    TextTabOpened = true;
    return std::make_unique<TTextTab>();
  });
}
