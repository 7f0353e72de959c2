/*
 * Runs the stage on which the pages of a DVD menu are laid out, and carries the menu between the
 * project document and the pages on screen. EnterMenuModule fills the page list through
 * ReloadMenu, from the project's stored menu or from a default one, and ShowPage then numbers the
 * page's frames, hangs its events on this frame and brings it to the front. Saving goes the other
 * way: the frames are renumbered, the pages written out and the project's menu replaced. Pages and
 * their properties are matched by page index, while the frame contexts are matched by slideshow
 * index across all pages. Restoring and changing the aspect both read the pages again from the
 * project, so unsaved changes survive only if they are written there first.
 */
#include "menudesign/DVDMenuDesignFrame.h"

#include <algorithm>

#include "skin/GPGraphics.h"
#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXImage.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "menudesign/DVDMenuResMgr.h"
#include "model/players/Preview.h"
#include "app/MainForm.h"
#include "core/AppMessages.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"

// Publishes the components and handlers by name, in the VCL manner. The strings are the link, so
// spellings such as btnFrist and imgDesgin must agree with the names used in the form's design;
// renaming only one side breaks the connection.
LUMIVO_PUBLISHED(TDVDMenuDesignFrame) {
  p.Field(u"gbDVDMenu", &TDVDMenuDesignFrame::gbDVDMenu)
   .Field(u"imgDesgin", &TDVDMenuDesignFrame::imgDesgin)
   .Field(u"lblCategory", &TDVDMenuDesignFrame::lblCategory)
   .Field(u"cbxCate", &TDVDMenuDesignFrame::cbxCate)
   .Field(u"lvMenuTemplates", &TDVDMenuDesignFrame::lvMenuTemplates)
   .Field(u"btnFrist", &TDVDMenuDesignFrame::btnFrist)
   .Field(u"btnPrevious", &TDVDMenuDesignFrame::btnPrevious)
   .Field(u"btnNext", &TDVDMenuDesignFrame::btnNext)
   .Field(u"btnLast", &TDVDMenuDesignFrame::btnLast)
   .Field(u"lblPagesInfo", &TDVDMenuDesignFrame::lblPagesInfo)
   .Field(u"btnSave", &TDVDMenuDesignFrame::btnSave)
   .Field(u"btnRestore", &TDVDMenuDesignFrame::btnRestore)
   .Field(u"btnAlignLeft", &TDVDMenuDesignFrame::btnAlignLeft)
   .Field(u"btnAlignVertical", &TDVDMenuDesignFrame::btnAlignVertical)
   .Field(u"btnAlignRight", &TDVDMenuDesignFrame::btnAlignRight)
   .Field(u"btnAlignTop", &TDVDMenuDesignFrame::btnAlignTop)
   .Field(u"btnAlignHorizontal", &TDVDMenuDesignFrame::btnAlignHorizontal)
   .Field(u"btnAlignBottom", &TDVDMenuDesignFrame::btnAlignBottom)
   .Field(u"btnAlignWidthLarge", &TDVDMenuDesignFrame::btnAlignWidthLarge)
   .Field(u"btnAlignHeightLarge", &TDVDMenuDesignFrame::btnAlignHeightLarge)
   .Field(u"btnMenuEdit", &TDVDMenuDesignFrame::btnMenuEdit)
   .Field(u"btnPreview", &TDVDMenuDesignFrame::btnPreview)
   .Field(u"imgDisEnableDVDMenu", &TDVDMenuDesignFrame::imgDisEnableDVDMenu)
   .Field(u"pnlDisEnableDVDMenu", &TDVDMenuDesignFrame::pnlDisEnableDVDMenu)
   .Field(u"Pm", &TDVDMenuDesignFrame::Pm)
   .Field(u"miAddFrame", &TDVDMenuDesignFrame::miAddFrame)
   .Field(u"miDeleteFrame", &TDVDMenuDesignFrame::miDeleteFrame)
   .Field(u"miDeleteText", &TDVDMenuDesignFrame::miDeleteText)
   .Field(u"miSave", &TDVDMenuDesignFrame::miSave)
   .Field(u"miSaveAsTemplate", &TDVDMenuDesignFrame::miSaveAsTemplate)
   .Field(u"miAddText", &TDVDMenuDesignFrame::miAddText)
   .Field(u"miEditText", &TDVDMenuDesignFrame::miEditText)
   .Field(u"miChangeFrame", &TDVDMenuDesignFrame::miChangeFrame)
   .Field(u"miEditFrameContext", &TDVDMenuDesignFrame::miEditFrameContext)
   .Field(u"miChangeButtonStyle", &TDVDMenuDesignFrame::miChangeButtonStyle)
   .Field(u"miEditBackgroundSetting", &TDVDMenuDesignFrame::miEditBackgroundSetting)
   .Field(u"pmFrameEditor", &TDVDMenuDesignFrame::pmFrameEditor)
   .Field(u"miFrameEditorStyle", &TDVDMenuDesignFrame::miFrameEditorStyle)
   .Field(u"miFrameEditorContent", &TDVDMenuDesignFrame::miFrameEditorContent)
   .Field(u"btnAddMenuText", &TDVDMenuDesignFrame::btnAddMenuText)
   .Field(u"btnEdit", &TDVDMenuDesignFrame::btnEdit)
   .Field(u"btnOptions", &TDVDMenuDesignFrame::btnOptions)
   .Field(u"alDesign", &TDVDMenuDesignFrame::alDesign)
   .Field(u"actEditElement", &TDVDMenuDesignFrame::actEditElement)
   .Method(u"btnFristClick", &TDVDMenuDesignFrame::btnFristClick)
   .Method(u"btnPreviousClick", &TDVDMenuDesignFrame::btnPreviousClick)
   .Method(u"btnNextClick", &TDVDMenuDesignFrame::btnNextClick)
   .Method(u"btnLastClick", &TDVDMenuDesignFrame::btnLastClick)
   .Method(u"btnSaveClick", &TDVDMenuDesignFrame::btnSaveClick)
   .Method(u"btnRestoreClick", &TDVDMenuDesignFrame::btnRestoreClick)
   .Method(u"FrameResize", &TDVDMenuDesignFrame::FrameResize)
   .Method(u"btnAlignRightClick", &TDVDMenuDesignFrame::btnAlignRightClick)
   .Method(u"miAddFrameClick", &TDVDMenuDesignFrame::miAddFrameClick)
   .Method(u"miDeleteFrameClick", &TDVDMenuDesignFrame::miDeleteFrameClick)
   .Method(u"miDeleteTextClick", &TDVDMenuDesignFrame::miDeleteTextClick)
   .Method(u"miSaveAsTemplateClick", &TDVDMenuDesignFrame::miSaveAsTemplateClick)
   .Method(u"PmPopup", &TDVDMenuDesignFrame::PmPopup)
   .Method(u"btnMenuEditClick", &TDVDMenuDesignFrame::btnMenuEditClick)
   .Method(u"btnPreviewClick", &TDVDMenuDesignFrame::btnPreviewClick)
   .Method(u"miAddTextClick", &TDVDMenuDesignFrame::miAddTextClick)
   .Method(u"miEditTextClick", &TDVDMenuDesignFrame::miEditTextClick)
   .Method(u"miChangeFrameClick", &TDVDMenuDesignFrame::miChangeFrameClick)
   .Method(u"miEditFrameContextClick", &TDVDMenuDesignFrame::miEditFrameContextClick)
   .Method(u"miChangeButtonStyleClick", &TDVDMenuDesignFrame::miChangeButtonStyleClick)
   .Method(u"miEditBackgroundSettingClick", &TDVDMenuDesignFrame::miEditBackgroundSettingClick)
   .Method(u"actEditElementExecute", &TDVDMenuDesignFrame::actEditElementExecute)
   .Method(u"btnEditClick", &TDVDMenuDesignFrame::btnEditClick)
   .Method(u"actEditElementUpdate", &TDVDMenuDesignFrame::actEditElementUpdate);
}

// Only the base class is set up here. The lists, the library and the page control come in
// AfterConstruction, because they need the published components.
TDVDMenuDesignFrame::TDVDMenuDesignFrame(TComponent* owner) : TSkinFrame(owner) {}

// Takes the frame apart in order of dependence: the preview first, then the callbacks that point
// back here, then the lists, and the library after the template list that was given a pointer to
// it.
TDVDMenuDesignFrame::~TDVDMenuDesignFrame() {
  // The preview frame belongs to the parent but lives no longer than the
  // stage that made it.
  if (preview_) {
    // Taken off first, so that deleting the preview does not send a free notification back into
    // this half-destroyed frame.
    preview_->RemoveFreeNotification(this);
    delete preview_;
    preview_ = nullptr;
  }
  // The pages go with the frame's components, after this frame's members:
  // nothing of theirs may call back into it then.
  for (int i = 0; pages_ && i < pages_->Count(); ++i) {
    TDVDMenuPageEx* page = pages_->Page(i);
    // The handlers set by HookPage capture this frame. The pages outlive the destructor body, so
    // each handler has to go before the members it would use.
    page->OnSelectItem = nullptr;
    page->OnItemRemoved = nullptr;
    page->OnDragEnd = nullptr;
    page->OnMouseDown = nullptr;
    page->OnKeyDown = nullptr;
    page->OnKeyUp = nullptr;
    page->OnItemDblClick = nullptr;
    for (TDVDMenuItem* item : *page->Items()) item->OnDblClick = nullptr;
    page->SetPopupMenu(nullptr);
  }
  selection_.clear();
  slideshowFlags_.clear();
  contexts_.reset();
  properties_.reset();
  // The pages are components of the frame; the list only lets go of them.
  pages_.reset();
  templateList_.reset();
  library_.reset();
}

// Makes everything the other methods take for granted. The page index starts at -1, meaning no
// page shown, and the frame ends up unmodified with the save and restore buttons disabled.
void TDVDMenuDesignFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  // Without a language the design's caption is the pattern.
  if (addFramePattern_.empty() && miAddFrame) addFramePattern_ = miAddFrame->Caption();
  if (lvMenuTemplates) lvMenuTemplates->SetThumbnailSize(ts80x60);
  pageIndex_ = -1;
  pages_ = std::make_unique<TDVDMenuPageListEx>();
  // Both callbacks capture this frame and add what an element cannot know by itself: which
  // slideshow a frame stands for, and which title or page a button leads to.
  pages_->OnFrameSaved = [this](TDVDMenuPageEx* page, IMenuFrameObject* frame, TDVDMenuFrame* element) {
    FrameSaved(page, frame, element);
  };
  pages_->OnButtonSaved = [this](TDVDMenuPageEx* page, IMenuButtonObject* button, TDVDMenuButton* element) {
    ButtonSaved(page, button, element);
  };
  // The pages lie over the design area, one at a time; the page control
  // keeps them there.
  pageControl_ = new TDVDMenuPageControl(this);
  if (imgDesgin) {
    // The grey area stays under every page.
    imgDesgin->SendToBack();
    pageControl_->SetParent(imgDesgin->Parent());
    // FrameResize repeats the offsets 1 and 4. Change them in both places, or the pages will jump
    // at the first resize.
    pageControl_->SetBounds(imgDesgin->Left() + 1, imgDesgin->Top() + 4, imgDesgin->Width(), imgDesgin->Height());
    pageControl_->SetAnchors(imgDesgin->Anchors());
  }
  library_ = std::make_unique<TDVDMenuResMgr>();
  properties_ = std::make_unique<TDVDMenuPagePropertyList>();
  contexts_ = std::make_unique<TDVDMenuPageFrameContextPropertyList>();
  ClearSelection();
  UpdateAlignButtons(false);
  UpdatePageLabel();
  SetModified(false);
}

// The template list holds a raw pointer to the library, so it is dropped before the library is
// replaced. Clearing templatesLoaded_ makes the next ReloadMenu build the list again over the new
// library.
void TDVDMenuDesignFrame::SetLibraryPlaces(const TMenuLibraryPlaces& places) {
  templateList_.reset();
  library_ = std::make_unique<TDVDMenuResMgr>(places);
  templatesLoaded_ = false;
}

void TDVDMenuDesignFrame::SetModified(bool value) {
  modified_ = value;
  if (btnSave) btnSave->SetEnabled(value);
  if (btnRestore) btnRestore->SetEnabled(value);
}

// ---- Entering and leaving ----------------------------------------------------------------------

void TDVDMenuDesignFrame::EnterMenuModule() {
  LogInfo(u"--------------Enter Menu Module--------------");
  aspect_ = GetProjectWizardAspect();
  ReloadMenu();
  EnsureBackgroundImage();
  ShowPage(0);
  UpdateSlideshowFlags();
}

void TDVDMenuDesignFrame::LeaveMenuModule(bool force) {
  if (force || modified_) SaveMenuToProject();
  // Only a preview running is left (a hidden one was left already).
  if (preview_ && preview_->Visible()) preview_->LeavePreview();
  LogInfo(u"--------------Leave Menu Module--------------");
}

// Expects aspect_ to hold the new shape already. Without a stored menu, or before the templates
// have been loaded, there is nothing to convert and the call does nothing.
void TDVDMenuDesignFrame::RebuildForAspect() {
  if (!document_ || document_->GetDVDMenuCount() == 0 || !templatesLoaded_) return;
  // The pages are read back from the project in the other shape: what was
  // changed on them since the last save goes there first.
  if (Modified()) SaveMenuToProject();
  // The page shown goes last: it may be the control under the mouse.
  std::unique_ptr<TDVDMenuPageEx> shown;
  if (Visible() && GetCurrentPage()) {
    // Taking the page out of both lists leaves shown as its only holder, so it is freed when this
    // method returns, after the new first page has come to the front.
    shown.reset(GetCurrentPage());
    pages_->Extract(shown.get());
    pageControl_->Pages()->Extract(shown.get());
    shown->Background()->SetGraphic(nullptr);
  }
  library_->Aspect = aspect_ == 3 ? 1 : 0;
  ReloadFromProject();
  // The texts kept their share of the page; on a lower page one near its
  // foot may reach beyond it.
  for (int i = 0; i < pages_->Count(); ++i) pages_->Page(i)->KeepLabelsInside();
  UpdateSlideshowFlags();
  // With -1 ShowPage sees a page change even for page 0. It then clears the selection and does not
  // try to hide a page by an index from the old list.
  pageIndex_ = -1;
  ShowPage(0);
  // Stores the converted pages, so that the project holds the menu in the new shape too.
  SaveMenuToProject();
  if (!Visible()) pageIndex_ = -1;
}

// Disabling remembers just those controls that were enabled at that moment, and enabling gives
// back exactly these. A second disabling in a row finds them disabled already and so adds no
// duplicates.
void TDVDMenuDesignFrame::SetMenuEnabled(bool enabled) {
  if (enabled) {
    // Back as they were: controls disabled for their own reasons stay so.
    for (TControl* control : disabledByMenu_) control->SetEnabled(true);
    disabledByMenu_.clear();
    // The remembered state may no longer fit the page now shown, so the navigation buttons are
    // worked out afresh.
    UpdateNavButtons();
  } else {
    for (int i = 0; i < ComponentCount(); ++i) {
      TComponent* component = Components(i);
      // This picture is itself shown while the menu is disabled, so it is not disabled with the
      // rest.
      if (component == imgDisEnableDVDMenu) continue;
      if (dynamic_cast<TKXSkinButton*>(component) || dynamic_cast<TKXButton*>(component) ||
          dynamic_cast<TKXImage*>(component) || dynamic_cast<TKXPhotoView*>(component) ||
          dynamic_cast<TKXComboBox*>(component))
        if (auto* control = static_cast<TControl*>(component); control->Enabled()) {
          control->SetEnabled(false);
          disabledByMenu_.push_back(control);
        }
    }
    UpdatePageLabel();
  }
  if (TDVDMenuPageEx* page = GetCurrentPage()) page->SetVisible(enabled);
  if (imgDisEnableDVDMenu) imgDisEnableDVDMenu->SetVisible(!enabled);
  if (pnlDisEnableDVDMenu) {
    pnlDisEnableDVDMenu->SetVisible(!enabled);
    if (enabled)
      pnlDisEnableDVDMenu->SendToBack();
    else
      pnlDisEnableDVDMenu->BringToFront();
  }
  SetEnabled(enabled);
}

// Loads once, until SetLibraryPlaces clears the flag. The template list is made at the first call,
// when the library it will use is settled.
void TDVDMenuDesignFrame::LoadTemplates() {
  if (templatesLoaded_) return;
  if (!templateList_) {
    TMenuTemplateListControls controls;
    controls.Categories = cbxCate;
    controls.Templates = lvMenuTemplates;
    templateList_ = std::make_unique<TDVDMenuTemplateList>(library_.get(), controls, this);
  }
  templateList_->LoadTemplates(aspect_);
  templatesLoaded_ = true;
}

// Returns false, leaving background untouched, when no page is shown or no template is given. The
// background is handed back as a file name.
bool TDVDMenuDesignFrame::SavePageToTemplate(TDVDMenuRes* res, UnicodeString& background) {
  TDVDMenuPageEx* page = GetCurrentPage();
  if (!page || !res) return false;
  page->SaveToTemplate(res);
  background = page->BackgroundFile();
  return true;
}

// Writes a 160 by 120 picture of the page shown. Without a page, or when rendering gives no
// picture, no file is written.
void TDVDMenuDesignFrame::SavePagePreview(const UnicodeString& path) {
  if (TDVDMenuPageEx* page = GetCurrentPage())
    if (const std::unique_ptr<TPNGImage> png = page->RenderToPNG(false, 160, 120)) png->SaveToFile(path);
}

// Starts from nothing: pages, properties and contexts are cleared first, so nothing of an earlier
// menu mixes with the new one. It shows no page itself; the index stays at -1 until the caller
// uses ShowPage.
void TDVDMenuDesignFrame::ReloadMenu() {
  ClearAll();
  if (!templatesLoaded_) LoadTemplates();
  library_->Aspect = aspect_ == 3 ? 1 : 0;
  templatePath_.clear();
  if (document_ && document_->GetDVDMenuCount() > 0) {
    LoadMenuFromProjectAndSync();
  } else {
    BuildDefaultMenu();
    // The default menu has no stored contents to read, so the contexts are built straight from the
    // document's slideshows.
    BuildMenuFrameContexts(document_, *contexts_);
  }
  UpdatePageLabel();
  SetModified(false);
}

// The contexts are rebuilt before the pages are read, so that they match the document's present
// slideshows.
void TDVDMenuDesignFrame::ReloadFromProject() {
  BuildMenuFrameContexts(document_, *contexts_);
  LoadMenuFromProject();
  UpdatePageLabel();
  SetModified(false);
}

// The selection goes first, since it points at elements that are freed with their pages. Each page
// leaves both lists before it is deleted, so neither keeps a dangling pointer.
void TDVDMenuDesignFrame::ClearPages() {
  ClearSelection();
  while (pages_->Count() > 0) {
    TDVDMenuPageEx* page = pages_->LastPage();
    pages_->Extract(page);
    pageControl_->Pages()->Extract(page);
    delete page;
  }
  properties_->Clear();
  pageIndex_ = -1;
}

void TDVDMenuDesignFrame::ClearAll() {
  ClearPages();
  contexts_->Clear();
  ClearSelection();
  UpdateAlignButtons(false);
  menuMusic_ = nullptr;
}

// ---- Writing the menu into the project ---------------------------------------------------------

void TDVDMenuDesignFrame::RenumberFrames() {
  const Integer slideshows = document_ ? document_->GetSlideshowCount() : 0;
  Integer before = 0;
  for (int p = 0; p < pages_->Count(); ++p) {
    TDVDMenuPageEx* page = pages_->Page(p);
    const int frames = page->FrameCount();
    for (int k = 0; k < frames; ++k) {
      TDVDMenuFrame* frame = page->GetFrame(k);
      frame->SetFrameNumber(before + k + 1);
      frame->SetVisible(before + k < slideshows);
    }
    before += frames;
  }
  // Button kinds 4 and 5 lead to the previous and next page, which the first and the last page do
  // not have. A single page loses both.
  if (TDVDMenuPageEx* first = pages_->FirstPage()) SetButtonVisible(first, 4, false);
  if (TDVDMenuPageEx* last = pages_->LastPage()) SetButtonVisible(last, 5, false);
}

// Frame numbers start at 1 and slideshow indexes at 0, hence the m - 1 for both the index and the
// context. A hidden frame has no slideshow and is given neither index nor content.
void TDVDMenuDesignFrame::FrameSaved(TDVDMenuPageEx*, IMenuFrameObject* frame, TDVDMenuFrame* element) {
  if (!element->Visible()) return;
  const Integer m = element->FrameNumber();
  frame->SetSlideshowIndex(m - 1);
  if (TDVDMenuPageFrameContextProperty* context = contexts_->Items(m - 1)) {
    // A photo has no playing range, so start and end are written as 0.
    if (context->ContentIsPhoto())
      frame->SetContent(context->GetContent(), 0, 0);
    else
      frame->SetContent(context->GetContent(), context->GetStart(), context->GetEnd());
  }
}

// Gives a visible button its target. With 5 contexts, the page at index 1 is target 6, so kind 1
// leads to 5, the page before it, and kind 3 to 7, the page after it. Kind 2 goes to 0, the first
// title. Other kinds keep the target they have.
void TDVDMenuDesignFrame::ButtonSaved(TDVDMenuPageEx* page, IMenuButtonObject* button, TDVDMenuButton* element) {
  if (!element->Visible()) return;
  // Targets number the titles first, then the pages.
  const Integer t = pages_->IndexOf(page) + contexts_->Count();
  Integer kind = 0;
  button->GetKind(&kind);
  switch (kind) {
    case 1: button->SetTarget(t - 1); break;
    case 2: button->SetTarget(0); break;
    case 3: button->SetTarget(t + 1); break;
    default: break;
  }
}

// Returns false when there is no document or menu manager, or when a step fails. The modified flag
// is cleared, and the backup and OnMenuSaved are run, only after every step has succeeded.
bool TDVDMenuDesignFrame::SaveMenuToProject() {
  const TComPtr<IDVDMenuMgr> manager = document_ ? document_->GetDVDMenuMgr() : nullptr;
  if (!manager) return false;
  // Must come before the pages are written, because the slideshow index saved for a frame is taken
  // from its number.
  RenumberFrames();
  // The new pages are made first; the stored menu is replaced only when
  // every one of them could be written.
  std::vector<TComPtr<IMenuPage>> made;
  bool ok = pages_->SaveToPages(made);
  for (size_t i = 0; ok && i < made.size(); ++i) {
    // The property at index i belongs to page i, and its text j to the page's label j. The labels
    // are copied into the texts first, so that what is written carries the edits made on screen.
    TDVDMenuPageProperty* property = properties_->Items(int(i));
    if (!property) continue;
    TDVDMenuPageEx* page = pages_->Page(int(i));
    for (int j = 0; j < property->Texts.GetCount(); ++j)
      if (TDVDMenuLabel* label = page->GetLabel(j)) CopyLabelToMenuText(property->Texts.GetItem(j), label);
    ok = SavePagePropertyToMenu(property, made[i].Get());
  }
  if (ok) {
    ok = SUCCEEDED(manager->ClearMenus());
    for (const TComPtr<IMenuPage>& page : made)
      if (ok) ok = SUCCEEDED(manager->AddPage(page.Get()));
    // One size serves the whole menu and is taken from the first page.
    if (ok && pages_->FirstPage())
      ok = SUCCEEDED(manager->SetMenuSize(pages_->FirstPage()->PageWidth(), pages_->FirstPage()->PageHeight()));
    if (ok) ok = SUCCEEDED(manager->SetTemplatePath(templatePath_));
  }
  if (!ok) {
    LogInfo(u"Warning: the DVD menu could not be written into the project; it stays as it was");
    return false;
  }
  SetModified(false);
  if (Parent() && Parent()->Parent()) Parent()->Parent()->Perform(WM_UPDATEDISCSPACE, 0, 0);
  if (MainForm) MainForm->SaveBackup();
  if (OnMenuSaved) OnMenuSaved(this);
  return true;
}

// Gives zero-based page indexes in ascending order, so the front one is the first page to correct
// and can go straight to ShowPage.
std::vector<Integer> TDVDMenuDesignFrame::GetOverlappingPages() const {
  std::vector<Integer> pages;
  for (int i = 0; i < pages_->Count(); ++i)
    if (pages_->Page(i)->HasOverlap()) pages.push_back(i);
  return pages;
}

namespace {

// Yes to the overlap prompt: the first page with overlapping elements is
// shown so the user can correct it.
bool AskToCorrectOverlap(const std::vector<Integer>& pages) {
  // The message is given the number of pages concerned, not their indexes. Showing the page is
  // left to the caller.
  return ShowSkinMsgBox(Format(GetLangString(u"DVDMenuDesignFrame.PrompFrameHasOverlap"), {Integer(pages.size())}),
                        int(TMsgBoxKind::Question)) == mrYes;
}

}  // namespace

// Answering yes to the prompt stops the save and leaves the menu modified; any other answer saves
// it with the overlap.
void TDVDMenuDesignFrame::btnSaveClick(TObject*) {
  const std::vector<Integer> overlapping = GetOverlappingPages();
  if (!overlapping.empty() && AskToCorrectOverlap(overlapping)) {
    if (overlapping.front() != pageIndex_) ShowPage(overlapping.front());
    return;
  }
  SaveMenuToProject();
  // What has just been saved becomes the state that a later restore returns to.
  UpdateSlideshowFlags();
}

void TDVDMenuDesignFrame::SaveMenuBeforeLeave(bool& canLeave) {
  canLeave = true;
  // An unmodified menu can be left at once, without the overlap check or a save.
  if (!modified_) return;
  const std::vector<Integer> overlapping = GetOverlappingPages();
  if (!overlapping.empty() && AskToCorrectOverlap(overlapping)) {
    if (overlapping.front() != pageIndex_) ShowPage(overlapping.front());
    canLeave = false;
  }
  SaveMenuToProject();
}

void TDVDMenuDesignFrame::btnRestoreClick(TObject*) {
  if (ShowSkinMsgBox(GetLangString(u"DVDMenuDesignFrame.PrompResotreData"), int(TMsgBoxKind::Question)) != mrYes)
    return;
  // The page shown goes last: it may be the control under the mouse.
  std::unique_ptr<TDVDMenuPageEx> shown(GetCurrentPage());
  if (shown) {
    pages_->Extract(shown.get());
    pageControl_->Pages()->Extract(shown.get());
    shown->Background()->SetGraphic(nullptr);
  }
  // Reverses the coding of UpdateSlideshowFlags: flag 1 gives mode 0 and flag 0 gives mode 1. It
  // runs before ReloadFromProject, which builds the contexts from the document. The bounds keep it
  // within both the contexts and the flags.
  for (int i = 0; document_ && i < contexts_->Count() && i < Integer(slideshowFlags_.size()); ++i)
    document_->SetSlideshowThumbMode(slideshowFlags_[size_t(i)] == 1 ? 0 : 1, i);
  ReloadFromProject();
  // Otherwise, restoring while page 0 is shown would look like no page change to ShowPage, and the
  // selection would not be cleared.
  pageIndex_ = -1;
  EnsureBackgroundImage();
  ShowPage(0);
}

// Remembers each slideshow's thumbnail mode in inverted form: mode 0 is kept as 1, any other mode
// as 0. Without a document the list becomes empty.
void TDVDMenuDesignFrame::UpdateSlideshowFlags() {
  const Integer count = document_ ? document_->GetSlideshowCount() : 0;
  slideshowFlags_.assign(size_t(count), 1);
  for (Integer i = 0; i < count; ++i) slideshowFlags_[size_t(i)] = document_->GetSlideshowThumbMode(i) != 0 ? 0 : 1;
}

UnicodeString TDVDMenuDesignFrame::GetTempFolder() const { return WideIncludeTrailingBackslash(TempFolder); }

// ---- Pages on screen ---------------------------------------------------------------------------

void TDVDMenuDesignFrame::SetPageSize(TDVDMenuPage* page) {
  if (!page) return;
  page->SetPageWidth(757);
  // MulDiv rounds to the nearest whole number: aspect 3 gives 757 * 9 / 16 = 425.8, so 426, and
  // any other gives 757 * 3 / 4 = 567.75, so 568.
  page->SetPageHeight(aspect_ == 3 ? MulDiv(757, 9, 16) : MulDiv(757, 3, 4));
  page->SetColor(clBlack);
}

// Returns nullptr when the index is -1 or lies beyond the list, so callers must test the result.
TDVDMenuPageEx* TDVDMenuDesignFrame::GetCurrentPage() const {
  return pageIndex_ >= 0 && pageIndex_ < pages_->Count() ? pages_->Page(pageIndex_) : nullptr;
}

// A negative n means no pages before: ShowPage(0) asks for -1 and gets 0, so the first page's
// frames are numbered from 1.
Integer TDVDMenuDesignFrame::FramesUpTo(Integer n) const { return n < 0 ? 0 : pages_->FramesUpToPage(n); }

// Changes just the first button of the given kind on the page; without one, nothing happens.
void TDVDMenuDesignFrame::SetButtonVisible(TDVDMenuPageEx* page, Byte buttonKind, bool visible) {
  if (!page) return;
  for (TDVDMenuItem* item : *page->Items())
    if (auto* button = dynamic_cast<TDVDMenuButton*>(item); button && button->ButtonKind() == buttonKind) {
      button->SetVisible(visible);
      return;
    }
}

// Prepares a page's elements for designing. The parameter first is the number of frames on the
// pages before it: with first = 6, the page's frame k = 0 gets number 7 and context index 6.
void TDVDMenuDesignFrame::SetupPageItems(Integer first, Integer pageIndex, bool setPictures) {
  if (pageIndex < 0 || pageIndex >= pages_->Count()) return;
  TDVDMenuPageEx* page = pages_->Page(pageIndex);
  const TDVDMenuPageProperty* property = properties_->Items(pageIndex);
  const bool locked = property && property->Locked;
  for (TDVDMenuItem* item : *page->Items()) {
    item->SetOption(TDiagramItemOption::Rotatable, false);
    // Frames and buttons derive from the image class, so a locked page fixes them as well. Labels
    // are not touched by the lock. Auto-sizing is turned off because it would set an element back
    // to its picture's size.
    if (auto* image = dynamic_cast<TDVDMenuImage*>(item)) {
      image->SetOption(TDiagramItemOption::Movable, !locked);
      image->SetOption(TDiagramItemOption::Resizable, !locked);
      image->SetAutoSize(false);
    } else if (dynamic_cast<TDVDMenuLabel*>(item)) {
      item->SetOption(TDiagramItemOption::Resizable, false);
    }
  }
  const Integer slideshows = document_ ? document_->GetSlideshowCount() : 0;
  for (int k = 0; k < page->FrameCount(); ++k) {
    TDVDMenuFrame* frame = page->GetFrame(k);
    const Integer number = first + k + 1;
    frame->SetFrameNumber(number);
    if (number <= slideshows) {
      // Only the frame: showing it the way a control shows itself would show
      // a page kept behind the current one, in front of it.
      frame->SetVisible(true);
      if (setPictures)
        if (TDVDMenuPageFrameContextProperty* context = contexts_->Items(first + k))
          frame->Thumbnail()->SetGraphic(context->Thumbnail());
    } else {
      frame->Hide();
    }
  }
  // This only hides. A button hidden here is not shown again by this method when pages are added
  // or removed.
  if (pageIndex == 0) SetButtonVisible(page, 4, false);
  if (pageIndex == pages_->Count() - 1) SetButtonVisible(page, 5, false);
}

// Runs at every ShowPage. The handlers are assigned, not added, so hooking a page again replaces
// them and no event is reported twice.
void TDVDMenuDesignFrame::HookPage(TDVDMenuPageEx* page) {
  if (!page) return;
  page->SetPanelOption(TDiagramPanelOption::ClampCenter, true);
  page->SetPopupMenu(Pm);
  // One page event reports both selection and focus changes.
  page->OnSelectItem = [this](TObject*, TDiagramItem* item) {
    auto* element = dynamic_cast<TDVDMenuItem*>(item);
    OnSelectionChange(element);
    OnItemSelect(element);
  };
  page->OnItemRemoved = [this](TObject*, TControl* control) {
    // An element taken off the page may be about to be freed, so the selection must not keep its
    // pointer.
    selection_.erase(std::remove(selection_.begin(), selection_.end(), control), selection_.end());
  };
  page->OnDragEnd = [this, page](TObject*, TDiagramDragKind) {
    // A drag that ends with everything where it started does not count as a change.
    if (page->AnyItemChangedSinceDragStart()) OnItemsChanged();
  };
  page->OnMouseDown = [this, page](TObject*, TMouseButton, TShiftState, int x, int y) {
    if (!page->ItemAtPoint(TPoint(x, y), true)) OnPageMouseDown();
  };
  page->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) { OnPageKeyDown(sender, key, shift); };
  page->OnKeyUp = [this](TObject* sender, Word& key, TShiftState shift) { OnPageKeyUp(sender, key, shift); };
  page->OnItemDblClick = [this](TObject* sender) { OnItemDblClick(sender); };
  // Reaches the elements on the page at this moment; one added later has no double-click handler
  // until the page is hooked again or it is given one.
  for (TDVDMenuItem* item : *page->Items()) item->OnDblClick = page->OnItemDblClick;
  page->Show();
  for (int i = 0; i < page->LabelCount(); ++i) {
    // Labels are raised above the pictures so that their text is not covered.
    TDVDMenuLabel* label = page->GetLabel(i);
    label->BringToFront();
    label->SetOption(TDiagramItemOption::MayOverlap, true);
  }
}

// An index outside the list is ignored, which covers going back from page 0 and going to the last
// page of an empty list. Showing the current page again refreshes it and keeps the selection.
void TDVDMenuDesignFrame::ShowPage(Integer index) {
  if (index < 0 || index >= pages_->Count()) return;
  const Integer old = pageIndex_;
  pageIndex_ = index;
  if (old != index) {
    ClearSelection();
    UpdateAlignButtons(false);
  }
  SetupPageItems(FramesUpTo(index - 1), index, true);
  TDVDMenuPageEx* page = pages_->Page(index);
  if (TDVDMenuPageProperty* property = properties_->Items(index)) {
    const UnicodeString picture = GetBackgroundPicturePath(*property);
    // An empty path keeps the background the page already has.
    if (!picture.empty()) page->SetBackgroundFile(picture);
  }
  page->Show();
  page->SetPanelOption(TDiagramPanelOption::ZoomToFit, true);
  page->BringToFront();
  HookPage(page);
  // The other pages stay behind the one shown.
  if (old != -1 && old != index && old < pages_->Count()) pages_->Page(old)->Hide();
  UpdateNavButtons();
}

void TDVDMenuDesignFrame::UpdateNavButtons() {
  const int last = pages_->Count() - 1;
  if (btnPrevious) btnPrevious->SetEnabled(pageIndex_ > 0);
  if (btnFrist) btnFrist->SetEnabled(pageIndex_ > 0);
  // The test for 0 or more matters when no page is shown: with three pages, -1 is also less than 2
  // and would enable the button.
  if (btnNext) btnNext->SetEnabled(pageIndex_ >= 0 && pageIndex_ < last);
  if (btnLast) btnLast->SetEnabled(pageIndex_ >= 0 && pageIndex_ < last);
  UpdatePageLabel();
}

void TDVDMenuDesignFrame::UpdatePageLabel() {
  // With no page shown, index -1 gives a first number of 0, as in "0 / 3".
  if (lblPagesInfo) lblPagesInfo->SetCaption(Format(u"%d / %d", {Integer(pageIndex_ + 1), Integer(pages_ ? pages_->Count() : 0)}));
}

void TDVDMenuDesignFrame::btnFristClick(TObject*) {
  ShowPage(0);
  UpdateNavButtons();
}

void TDVDMenuDesignFrame::btnPreviousClick(TObject*) {
  ShowPage(pageIndex_ - 1);
  UpdateNavButtons();
}

void TDVDMenuDesignFrame::btnNextClick(TObject*) {
  ShowPage(pageIndex_ + 1);
  UpdateNavButtons();
}

void TDVDMenuDesignFrame::btnLastClick(TObject*) {
  ShowPage(pages_->Count() - 1);
  UpdateNavButtons();
}

void TDVDMenuDesignFrame::FrameResize(TObject*) {
  // The page control hands the design area's place on to every page.
  if (imgDesgin && pageControl_)
    pageControl_->SetBounds(imgDesgin->Left() + 1, imgDesgin->Top() + 4, imgDesgin->Width(), imgDesgin->Height());
}

// The document is handed over last. The methods here treat a missing document as one without
// slideshows or a menu, so the frame can be placed and shown before it has one.
TDVDMenuDesignFrame* CreateDVDMenuDesignFrame(TWinControl* parent, TNVProjDoc* document) {
  auto* frame = CreateSkinned<TDVDMenuDesignFrame>(parent);
  frame->SetParent(parent);
  frame->SetAlign(alClient);
  frame->Show();
  frame->SetDocument(document);
  return frame;
}
