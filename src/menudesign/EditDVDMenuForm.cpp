/*
 * Runs the modal dialog that edits one menu page on six tabs, whose contents come from factories
 * installed elsewhere. ShowEditDVDMenu goes through a replaceable procedure; the default one
 * builds the form, hands it the context, and reads the outcome before the form is freed. A tab's
 * content is made the first time the tab is shown and kept until the form goes. Leaving a tab and
 * closing the dialog both commit first, so edits reach the designer's data whichever way the
 * dialog ends.
 */
#include "menudesign/EditDVDMenuForm.h"

#include "menudesign/DVDMenuDesginEx.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuProperty.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"

LUMIVO_PUBLISHED(TEditDVDMenuForm) {
  p.Field(u"pcEditMenu", &TEditDVDMenuForm::pcEditMenu)
   .Field(u"tsBackground", &TEditDVDMenuForm::tsBackground)
   .Field(u"tsBackMusic", &TEditDVDMenuForm::tsBackMusic)
   .Field(u"tsThumbnail", &TEditDVDMenuForm::tsThumbnail)
   .Field(u"tsFramestyle", &TEditDVDMenuForm::tsFramestyle)
   .Field(u"tsText", &TEditDVDMenuForm::tsText)
   .Field(u"tsButtonStyle", &TEditDVDMenuForm::tsButtonStyle)
   .Field(u"btnOK", &TEditDVDMenuForm::btnOK)
   .Method(u"SkinFormCreate", &TEditDVDMenuForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TEditDVDMenuForm::SkinFormShow)
   .Method(u"SkinFormCloseQuery", &TEditDVDMenuForm::SkinFormCloseQuery)
   .Method(u"SkinFormKeyPress", &TEditDVDMenuForm::SkinFormKeyPress);
}

namespace {
const TClassRegistration registration{TEditDVDMenuForm::StaticClass()};

// Function-local storage, so a factory can be installed during static initialisation, whatever
// order the units start in. An empty slot leaves that tab's sheet without content.
TEditMenuTabFactory& Factory(TEditMenuTab tab) {
  static TEditMenuTabFactory factories[kEditMenuTabCount] = {
      {}, {}, {}, {}, {}, {}};
  return factories[size_t(tab)];
}

TModalResult RunEditDVDMenuDialog(const TEditDVDMenuContext& context, TEditMenuTab startTab, bool selectLast,
                                  bool& textTabShown) {
  std::unique_ptr<TEditDVDMenuForm> form(CreateSkinned<TEditDVDMenuForm>(context.Designer));
  // Must come before ShowModal: the show handler already uses the start tab and the context.
  form->SetContext(context, startTab, selectLast);
  // Any result but mrOk, such as that of a close by Esc, is folded into mrCancel.
  const TModalResult result = form->ShowModal() == mrOk ? mrOk : mrCancel;
  textTabShown = form->TabMade(TEditMenuTab::Text);
  return result;
}

TShowEditDVDMenuProc& Proc() {
  static TShowEditDVDMenuProc proc = RunEditDVDMenuDialog;
  return proc;
}
}  // namespace

TEditMenuTabFactory SetEditMenuTabFactory(TEditMenuTab tab, TEditMenuTabFactory factory) {
  TEditMenuTabFactory previous = std::move(Factory(tab));
  Factory(tab) = std::move(factory);
  return previous;
}

TShowEditDVDMenuProc SetShowEditDVDMenuProc(TShowEditDVDMenuProc proc) {
  const TShowEditDVDMenuProc previous = Proc();
  // A null proc puts the dialog back, so Proc() can be called without a check.
  Proc() = proc ? proc : RunEditDVDMenuDialog;
  return previous;
}

TModalResult ShowEditDVDMenu(const TEditDVDMenuContext& context, TEditMenuTab startTab, bool selectLast,
                             bool& textTabShown) {
  // Cleared first, so an installed procedure that never touches the flag reports the Text tab as
  // not shown.
  textTabShown = false;
  return Proc()(context, startTab, selectLast, textTabShown);
}

// ---- The dialog ---------------------------------------------------------------------------------
TEditDVDMenuForm::TEditDVDMenuForm(TComponent* owner) : TSkinForm(owner) {}

TEditDVDMenuForm::~TEditDVDMenuForm() {
  // The tabs' frames live on the sheets: the tab objects go first.
  for (auto& tab : tabs_) tab.reset();
}

void TEditDVDMenuForm::SetContext(const TEditDVDMenuContext& context, TEditMenuTab startTab, bool selectLast) {
  context_ = context;
  currentTab_ = startTab;
  selectLast_ = selectLast;
}

// Null when there is no page list, the index is out of range or the page is of another class;
// callers must check.
TDVDMenuPageEx* TEditDVDMenuForm::EditedPage() const {
  if (!context_.Pages || context_.PageIndex < 0 || context_.PageIndex >= context_.Pages->Count()) return nullptr;
  return dynamic_cast<TDVDMenuPageEx*>(context_.Pages->Items(context_.PageIndex));
}

void TEditDVDMenuForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  pcEditMenu->OnChange = [this](TObject* s) { pcEditMenuChange(s); };
  OnKeyPress = [this](TObject* s, WideChar& key) { SkinFormKeyPress(s, key); };
}

void TEditDVDMenuForm::SkinFormShow(TObject*) { ShowCurrentTab(); }

TKXTabSheet* TEditDVDMenuForm::Sheet(TEditMenuTab tab) const {
  // The order must follow TEditMenuTab, which is used as the index here.
  TKXTabSheet* const sheets[kEditMenuTabCount] = {tsBackground, tsBackMusic, tsThumbnail,
                                                  tsFramestyle, tsText,      tsButtonStyle};
  return sheets[size_t(tab)];
}

// Not a pure query despite const: it may move the page's selection to the first frame. That
// happens when no frame is selected or its number exceeds the slideshow count: with 3 slideshows
// and frame 5 selected, frame 0 of the page is selected and its number returned. Without a
// document the count is 0, so any positive number counts as too high. A result below 1 becomes 1.
int TEditDVDMenuForm::ThumbnailFrameNumber() const {
  TDVDMenuPageEx* page = EditedPage();
  if (!page) return 1;
  auto* frame = dynamic_cast<TDVDMenuFrame*>(page->GetSelectedItem());
  const int slideshows = context_.Document ? context_.Document->GetSlideshowCount() : 0;
  if (!frame || frame->FrameNumber() > slideshows) {
    if (TDVDMenuFrame* first = page->GetFrame(0)) page->SelectItem(first);
    frame = dynamic_cast<TDVDMenuFrame*>(page->GetSelectedItem());
  }
  const int number = frame ? frame->FrameNumber() : 0;
  return number > 0 ? number : 1;
}

// Selects the first frame only when nothing is selected; a selected item that is no image gives an
// empty name.
UnicodeString TEditDVDMenuForm::SelectedPictureFile() const {
  TDVDMenuPageEx* page = EditedPage();
  if (!page) return {};
  if (!page->GetSelectedItem())
    if (TDVDMenuFrame* first = page->GetFrame(0)) page->SelectItem(first);
  auto* image = dynamic_cast<TDVDMenuImage*>(page->GetSelectedItem());
  return image ? image->PictureFile() : UnicodeString();
}

void TEditDVDMenuForm::ShowCurrentTab() {
  Application->ProcessMessages();
  pcEditMenu->SetActivePage(Sheet(currentTab_));
  const auto index = size_t(currentTab_);
  if (!made_[index]) {
    // Set before the factory runs, so a nested call cannot make the tab twice, and a factory that
    // is absent or returns nothing is not asked again.
    made_[index] = true;
    // From now on the menu texts keep the effects the Text tab gives them.
    if (currentTab_ == TEditMenuTab::Text) TextTabOpened = true;
    if (const TEditMenuTabFactory& factory = Factory(currentTab_)) {
      TEditMenuTabSite site;
      site.Sheet = Sheet(currentTab_);
      // Points at the form's own copy, so it stays valid for as long as the tab objects live.
      site.Context = &context_;
      site.SelectLast = selectLast_;
      // The picture is read before ThumbnailFrameNumber, which may change the selection; for
      // FrameStyle both run, in this order.
      if (currentTab_ == TEditMenuTab::FrameStyle || currentTab_ == TEditMenuTab::ButtonStyle)
        site.PictureFile = SelectedPictureFile();
      if (currentTab_ == TEditMenuTab::Thumbnail || currentTab_ == TEditMenuTab::FrameStyle)
        site.FrameNumber = ThumbnailFrameNumber();
      tabs_[index] = factory(site);
    }
  }
  // Runs at every showing, not just the first, so content can refresh itself after edits on other
  // tabs.
  if (tabs_[index]) tabs_[index]->TabShown();
}

// Commits these three whichever tab is active; those never made are skipped.
void TEditDVDMenuForm::CommitTabs() {
  for (TEditMenuTab tab : {TEditMenuTab::Background, TEditMenuTab::Thumbnail, TEditMenuTab::BackMusic})
    if (IEditMenuTab* content = Tab(tab)) content->Commit();
}

void TEditDVDMenuForm::pcEditMenuChange(TObject*) {
  // Comes before the new tab is shown, so its content sees what the other tabs have just written.
  CommitTabs();
  // The cast relies on the page control holding its sheets in TEditMenuTab order.
  currentTab_ = static_cast<TEditMenuTab>(pcEditMenu->ActivePageIndex());
  ShowCurrentTab();
}

void TEditDVDMenuForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  // Commits before asking, so a refused close has already written the edits. The first tab that
  // refuses ends the loop.
  CommitTabs();
  for (const auto& tab : tabs_)
    if (tab && !tab->CanClose()) {
      canClose = false;
      return;
    }
}

void TEditDVDMenuForm::SkinFormKeyPress(TObject*, WideChar& key) {
  // 27 is Esc. Close still passes through the close query, so the tabs are committed and may
  // refuse.
  if (key == 27) Close();
}
