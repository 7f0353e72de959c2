// The designer frame's ways into the Edit DVD Menu dialog (the page's menu,
// Edit, the focused element's command, double clicks), texts added and
// edited, the preview and the language change.
#include <utility>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/EditDVDMenuEntry.h"
#include "model/players/Preview.h"
#include "core/AppMessages.h"
#include "controls/GlobalHelpers.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"

namespace {

bool IsKind(const TDVDMenuItem* item, TDVDMenuItemKind kind) { return item && item->Kind() == Byte(kind); }

}  // namespace

LUMIVO_MESSAGE_MAP(TDVDMenuDesignFrame) { m.On(WM_LANGUAGECHANGED, &TDVDMenuDesignFrame::WMLanguageChanged); }

// ---- The dialog --------------------------------------------------------------------------------

TEditDVDMenuContext TDVDMenuDesignFrame::EditContext() {
  TEditDVDMenuContext context;
  context.Designer = this;
  context.Document = document_;
  context.Library = library_.get();
  context.CurrentCaption = GetCurrentSubtitle();
  context.FrameContexts = contexts_.get();
  context.PageProperties = properties_.get();
  context.Pages = pages_.get();
  context.PageIndex = pageIndex_;
  return context;
}

bool TDVDMenuDesignFrame::RunEditDialog(TEditMenuTab tab, bool selectLast) {
  TDVDMenuPageEx* page = GetCurrentPage();
  if (!page) return false;
  bool textTabShown = false;
  {
    // The page's background behind the texts is the Text tab's backdrop
    // for the dialog's run only: the texts keep the editor pictures they
    // had, so that opening the dialog changes nothing of the project.
    std::vector<std::pair<TComPtr<ISubtitle>, WideString>> pictures;
    if (TDVDMenuPageProperty* property = properties_->Items(pageIndex_))
      for (int i = 0; i < property->Texts.GetCount(); ++i)
        if (ISubtitle* text = property->Texts.GetItem(i)) {
          WideString picture;
          text->GetEditorPicture(&picture);
          pictures.emplace_back(TComPtr<ISubtitle>(text), picture);
        }
    ShowEditDVDMenu(EditContext(), tab, selectLast, textTabShown);
    for (const auto& [text, picture] : pictures) text->SetEditorPicture(picture);
  }
  // The dialog has no cancel: whatever a tab changed stays. The menu-wide
  // background and music go to every page, the frames show their content
  // again, and the change is one to save.
  if (GetCurrentPage() == page) {
    ApplyPagePropertiesToAll();
    SetupPageItems(FramesUpTo(pageIndex_ - 1), pageIndex_, true);
    page->Invalidate();
  }
  SetModified(true);
  return textTabShown;
}

TDVDMenuLabel* TDVDMenuDesignFrame::GetCurrentLabel() const {
  TDVDMenuPageEx* page = GetCurrentPage();
  if (!page) return nullptr;
  if (auto* label = dynamic_cast<TDVDMenuLabel*>(page->FocusedItem())) return label;
  return page->GetLabel(0);
}

int TDVDMenuDesignFrame::CurrentMenuLabelIndex() {
  TDVDMenuPageEx* page = GetCurrentPage();
  TDVDMenuLabel* label = GetCurrentLabel();
  return page && label ? page->IndexOfLabel(label) : -1;
}

void TDVDMenuDesignFrame::ShowPageAndSelectFrame(int page, int frame) {
  ShowPage(page);
  if (TDVDMenuPageEx* shown = GetCurrentPage())
    if (TDVDMenuFrame* item = shown->GetFrame(frame)) shown->SelectItem(item);
}

ISubtitle* TDVDMenuDesignFrame::GetCurrentSubtitle() {
  TDVDMenuPageEx* page = GetCurrentPage();
  TDVDMenuPageProperty* property = properties_->Items(pageIndex_);
  TDVDMenuLabel* label = GetCurrentLabel();
  if (!page || !property || !label) return nullptr;
  const int index = page->IndexOfLabel(label);
  if (index < 0 || index >= property->Texts.GetCount()) return nullptr;
  ISubtitle* caption = property->Texts.GetItem(index);
  CopyLabelToMenuText(caption, label);
  caption->SetBackgroundImage(page->BackgroundFile());
  return caption;
}

void TDVDMenuDesignFrame::RefreshLabels() {
  TDVDMenuPageEx* page = GetCurrentPage();
  TDVDMenuPageProperty* property = properties_->Items(pageIndex_);
  if (page && property) ApplyMenuTextsToPage(page, *property);
}

void TDVDMenuDesignFrame::btnMenuEditClick(TObject*) {
  if (RunEditDialog(TEditMenuTab::Background, false)) RefreshLabels();
}

void TDVDMenuDesignFrame::miEditBackgroundSettingClick(TObject*) {
  if (RunEditDialog(TEditMenuTab::Background, false)) RefreshLabels();
}

void TDVDMenuDesignFrame::miEditFrameContextClick(TObject*) {
  if (RunEditDialog(TEditMenuTab::Thumbnail, false)) RefreshLabels();
}

void TDVDMenuDesignFrame::miChangeFrameClick(TObject*) {
  if (RunEditDialog(TEditMenuTab::FrameStyle, false)) RefreshLabels();
}

void TDVDMenuDesignFrame::miChangeButtonStyleClick(TObject*) {
  if (RunEditDialog(TEditMenuTab::ButtonStyle, false)) RefreshLabels();
}

void TDVDMenuDesignFrame::miEditTextClick(TObject*) {
  const bool hasText = GetCurrentSubtitle() != nullptr;
  RunEditDialog(TEditMenuTab::Text, false);
  if (hasText) RefreshLabels();
}

void TDVDMenuDesignFrame::miAddTextClick(TObject*) {
  TDVDMenuPageEx* page = GetCurrentPage();
  TDVDMenuPageProperty* property = properties_->Items(pageIndex_);
  TComPtr<IMenuText> text;
  if (!page || !property || !CreateMenuText(text)) return;
  // A text of the user's own, behind it the page it is written on.
  text->SetTextKind(0);
  const TComPtr<ISubtitle> caption = text.As<ISubtitle>();
  caption->SetBackgroundImage(page->BackgroundFile());
  property->Texts.Add(caption.Get());
  TDVDMenuLabel* label = page->AddLabel();
  label->OnDblClick = [this](TObject* sender) { OnItemDblClick(sender); };
  label->SetOption(TDiagramItemOption::MayOverlap, true);
  label->BringToFront();
  RunEditDialog(TEditMenuTab::Text, true);
  // The new text as the Text tab left it; left blank it goes again.
  RefreshLabels();
}

// ---- The focused element's command -------------------------------------------------------------

void TDVDMenuDesignFrame::actEditElementUpdate(TObject*) {
  TDVDMenuPageEx* page = GetCurrentPage();
  if (actEditElement) actEditElement->SetEnabled(page && page->FocusedItem() && page->SelectedCount() == 1);
}

void TDVDMenuDesignFrame::actEditElementExecute(TObject*) {
  TDVDMenuPageEx* page = GetCurrentPage();
  auto* focused = page ? dynamic_cast<TDVDMenuItem*>(page->FocusedItem()) : nullptr;
  if (IsKind(focused, TDVDMenuItemKind::Label))
    miEditTextClick(actEditElement);
  else if (IsKind(focused, TDVDMenuItemKind::Frame))
    PopupMenuBelow(btnEdit, pmFrameEditor);
  else if (IsKind(focused, TDVDMenuItemKind::Button))
    miChangeButtonStyleClick(actEditElement);
}

void TDVDMenuDesignFrame::btnEditClick(TObject*) {
  if (actEditElement) actEditElement->Execute();
}

void TDVDMenuDesignFrame::OnItemDblClick(TObject* sender) {
  TDVDMenuPageEx* page = GetCurrentPage();
  auto* element = dynamic_cast<TDVDMenuItem*>(sender);
  if (!page || !element || !element->Selected() || page->SelectedCount() != 1) return;
  if (IsKind(element, TDVDMenuItemKind::Label))
    miEditTextClick(element);
  else if (IsKind(element, TDVDMenuItemKind::Button))
    miChangeButtonStyleClick(element);
  else if (IsKind(element, TDVDMenuItemKind::Frame))
    miEditFrameContextClick(element);
}

// ---- Preview -----------------------------------------------------------------------------------

void TDVDMenuDesignFrame::btnPreviewClick(TObject*) {
  LeaveMenuModule(true);
  if (!preview_ && Parent()) {
    preview_ = CreatePreviewFrame(Parent(), document_);
    preview_->FreeNotification(this);
  }
  if (!preview_) return;
  preview_->SetDocument(document_);
  preview_->PreparePreview();
  preview_->EnterPreview();
  preview_->Show();
  preview_->BringToFront();
  preview_->UpdateNavAndSeekBar();
  preview_->SetPlayState(TPlayState::Playing);
}

void TDVDMenuDesignFrame::Notification(TComponent* component, TOperation operation) {
  TSkinFrame::Notification(component, operation);
  if (operation == opRemove && component == preview_) preview_ = nullptr;
}

// ---- Language ----------------------------------------------------------------------------------

void TDVDMenuDesignFrame::WMLanguageChanged(TMessage& message) {
  InheritedMessage(message);
  // The popup writes the number into the entry's caption; only a caption
  // just translated is the pattern.
  if (miAddFrame && miAddFrame->Caption().find(u"%d") != UnicodeString::npos) addFramePattern_ = miAddFrame->Caption();
  // The design's "0 / 0" came back with the translation.
  UpdatePageLabel();
}
