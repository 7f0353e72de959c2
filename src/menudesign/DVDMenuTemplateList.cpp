/*
 * Drives the template list of the menu designer by wiring the owner's controls to two sources: the
 * online catalogue and the local template library. The first LoadTemplates builds the online
 * manager, reads the library, fills the category box and shows "All"; after that a box change
 * leads through CategoryChange to ShowCategory or ShowAllCategories. The key shared state is
 * current_: when it is set, each list item's Data is a TResItem, and when it is nil, Data is a
 * TDVDMenuRes, so every cast of Data depends on it. Online items reach a usable template through
 * FindLocalTemplate, which matches them by name with the library. List items hold plain pointers,
 * so they must be cleared before the objects behind them are freed.
 */
#include "menudesign/DVDMenuTemplateList.h"

#include "controls/lists/KXPhotoView.h"
#include "resources/downloads/KVRResMgr.h"
#include "app/SmallDialogs.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr Word KeyDelete = 46;
constexpr int ResourceTypeMenuTemplates = 18;

}  // namespace

// ---- Texts -------------------------------------------------------------------------------------
UnicodeString NormalizeMenuName(const UnicodeString& name) {
  UnicodeString text = name;
  // Both replacements keep the length, so positions found in the normalised text stay valid.
  // "Valentine's Day" becomes "Valentine-s_Day", the spelling used in MenuBuiltInCategories.
  for (char16_t& c : text) {
    if (c == u' ') c = u'_';
    else if (c == u'\'') c = u'-';
  }
  return text;
}

// "My Baby 2.ini" is normalised to "My_Baby_2"; "BABY" is found at position 4, so the result is
// the caption of "Baby" followed by "_2", and the leading "My_" is dropped.
UnicodeString MenuTemplateDisplayName(const UnicodeString& name) {
  const UnicodeString normal = NormalizeMenuName(WideChangeFileExt(name, UnicodeString()));
  const UnicodeString upper = UpperCase(normal);
  // The order of the table decides, not the place in the name: the first entry found anywhere in
  // the text wins, even if a later entry stands further left.
  for (const char16_t* builtIn : MenuBuiltInCategories) {
    // Pos counts from 1 and gives 0 for no match, hence the at - 1 when the rest is cut from
    // normal. The search runs on the upper-case copy, while the rest comes from normal and so
    // keeps its own case.
    const int at = Pos(UpperCase(builtIn), upper);
    if (at > 0)
      return GetLangString(UnicodeString(MenuCaptionPrefix) + builtIn) +
             normal.substr(size_t(at - 1) + UnicodeString(builtIn).size());
  }
  return normal;
}

// ---- The list ----------------------------------------------------------------------------------
TDVDMenuTemplateList::TDVDMenuTemplateList(TDVDMenuResMgr* library, const TMenuTemplateListControls& controls,
                                           IMenuTemplateListHost* host)
    : library_(library), controls_(controls), host_(host) {
  // These defaults are plain function objects that may be replaced or emptied; the callers test
  // them before each call.
  ShowMessage = [](const UnicodeString& text) { ShowSkinMsgBox(text, static_cast<int>(TMsgBoxKind::Information)); };
  ShowWait = [](const UnicodeString& text) { ShowWaiting(&text); };
  HideWait = [] { HideWaiting(); };

  // Each handler captures this, so the destructor has to take all of them off again while the
  // controls live on. Any control may be nil and is then skipped.
  if (TCustomComboBox* box = controls_.Categories) box->OnChange = [this](TObject*) { CategoryChange(); };
  if (TKXCustomPhotoView* view = controls_.Templates) {
    view->OnClick = [this](TObject* s) { ListClick(s); };
    view->OnDblClick = [this](TObject* s) { ListDblClick(s); };
    view->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { ListKeyDown(s, key, shift); };
    view->OnKeyUp = [this](TObject* s, Word& key, TShiftState shift) { ListKeyUp(s, key, shift); };
    view->OnContextPopup = [this](TObject* s, TPoint at, bool& handled) { ListContextPopup(s, at, handled); };
    view->OnInfoTip = [this](TObject* s, TListItem* item, UnicodeString& tip) { ListInfoTip(s, item, tip); };
    view->OnAdvancedCustomDrawItem = [this](TCustomListView* sender, TListItem* item, TCustomDrawState,
                                            TCustomDrawStage stage, bool& defaultDraw) {
      // The download overlay belongs to the online categories only.
      if (overlay_ && current_) overlay_->CustomDrawItem(sender->Canvas(), item, defaultDraw, stage == cdPostPaint);
    };
  }
  if (controls_.Popup) controls_.Popup->OnPopup = [this](TObject* s) { PopupOpened(s); };
  if (controls_.Download) controls_.Download->OnClick = [this](TObject*) { DownloadSelected(true); };
  if (controls_.CancelDownload) controls_.CancelDownload->OnClick = [this](TObject*) { DownloadSelected(false); };
  if (controls_.Apply) controls_.Apply->OnClick = [this](TObject*) { ApplySelectedTemplate(false); };
  if (controls_.SetAsDefault) controls_.SetAsDefault->OnClick = [this](TObject*) { SetSelectedAsDefault(); };
  if (controls_.Delete) controls_.Delete->OnClick = [this](TObject*) { DeleteSelectedTemplate(); };
}

// Teardown goes from the outside in: first the manager's events and the controls' handlers, so
// that nothing calls back into a half-destroyed object, then the list items, then the overlay and
// the manager.
TDVDMenuTemplateList::~TDVDMenuTemplateList() {
  if (online_) {
    online_->OnListEmpty = {};
    online_->OnDownloadFailed = {};
    online_->OnDownloadProgress = {};
    online_->OnCategoryLoaded = {};
  }
  if (TCustomComboBox* box = controls_.Categories) box->OnChange = nullptr;
  if (TKXCustomPhotoView* view = controls_.Templates) {
    view->OnClick = nullptr;
    view->OnDblClick = nullptr;
    view->OnKeyDown = nullptr;
    view->OnKeyUp = nullptr;
    view->OnContextPopup = nullptr;
    view->OnInfoTip = nullptr;
    view->OnAdvancedCustomDrawItem = nullptr;
    // The list's items point at the online items, which go with the manager.
    view->Items()->ClearPhotos();
  }
  if (controls_.Popup) controls_.Popup->OnPopup = nullptr;
  for (TMenuItem* item : {controls_.Download, controls_.CancelDownload, controls_.Apply, controls_.SetAsDefault,
                          controls_.Delete})
    if (item) item->OnClick = nullptr;
  // The overlay was given a plain pointer to the manager, so it goes first.
  overlay_.reset();
  online_.reset();
}

// Format runs only when there is an argument; texts without one are shown exactly as stored.
void TDVDMenuTemplateList::Message(const UnicodeString& id, const UnicodeString& argument) {
  const UnicodeString text = GetLangString(id);
  if (ShowMessage) ShowMessage(argument.empty() ? text : Format(text, {argument}));
}

void TDVDMenuTemplateList::LoadTemplates(int aspect) {
  // The aspect is set ahead of the loaded_ test so that later calls still switch the background
  // folder. Aspect 3 gives 1 (16:9); every other value gives 0 (4:3).
  library_->Aspect = aspect == 3 ? 1 : 0;
  if (loaded_) return;
  if (ShowWait) ShowWait(GetLangString(u"DVDMenuDesignFrame.LoadingMenuTemplate"));

  // The dispatcher comes first because the manager takes it in its constructor. It carries the
  // library's registry, through which installed downloads become known to the library.
  dispatcher_ = TComPtr<IKVRResDispatcher>(new TKVRMenuResDispatcher(&library_->Registry(), controls_.Templates));
  online_ = std::make_unique<TKVRResMgr>(ResourceTypeMenuTemplates, dispatcher_, library_->Places().ProgramFolder);
  // The lambda looks up this object's ShowMessage at each call instead of copying it, so a
  // replacement made later also applies to catalogue messages.
  online_->Catalog()->ShowMessage = [this](const UnicodeString& text) {
    if (ShowMessage) ShowMessage(text);
  };
  online_->LoadCatalogs();
  // The events are attached only after LoadCatalogs, so the handlers here are not called while the
  // catalogues are read and the box is still empty.
  online_->OnCategoryLoaded = MakeKXMethod(this, &TDVDMenuTemplateList::CategoryLoaded);
  online_->OnListEmpty = MakeKXMethod(this, &TDVDMenuTemplateList::ListEmpty);
  online_->OnDownloadFailed = MakeKXMethod(this, &TDVDMenuTemplateList::DownloadFailed);
  online_->SetOnDownloadProgress(MakeKXMethod(this, &TDVDMenuTemplateList::DownloadProgress));
  if (controls_.Templates) overlay_ = std::make_unique<TRQResViewUIUpdater>(controls_.Templates, online_.get());

  // Must come before the first CategoryChange below: filling the list looks up local categories by
  // name, and the library has none until this has run.
  library_->LoadLibrary();

  if (TCustomComboBox* box = controls_.Categories) {
    Application->ProcessMessages();
    TStrings* items = box->Items();
    items->BeginUpdate();
    items->Clear();
    // "All" must stay the first entry, as index 0 is selected below. The handlers here go by an
    // entry's text; the attached category object is not read back in them.
    items->AddObject(MenuCategoryCaption(MenuCaptionPrefix, u"All"), nullptr);
    for (TResType* type : {online_->GetDynamicTemplateType(), online_->GetStaticTemplateType()})
      if (type)
        for (TResCategory* category : type->Categorys)
          items->AddObject(MenuCategoryCaption(MenuCaptionPrefix, category->Name), category);
    items->AddObject(MenuCategoryCaption(MenuCaptionPrefix, TDVDMenuResMgr::CustomCategoryName), nullptr);
    items->EndUpdate();
  }
  if (HideWait) HideWait();
  if (controls_.Categories) {
    controls_.Categories->SetItemIndex(0);
    // Called directly to fill the list for the entry just selected, without counting on the box to
    // raise OnChange for a selection made in code.
    CategoryChange();
  }
  loaded_ = true;
}

// ---- Categories --------------------------------------------------------------------------------
bool TDVDMenuTemplateList::ShowingCustom() const { return current_ == nullptr; }

UnicodeString TDVDMenuTemplateList::CurrentCategoryCaption() const {
  return MenuCategoryCaption(MenuCaptionPrefix, current_ ? current_->Name : UnicodeString(u"Custom"));
}

// "All" is refilled on every call. For other captions both tests are needed: after "All", current_
// is left at the last category listed, so choosing that one would look like no change if
// shownCaption_, still holding "All", were not compared too.
void TDVDMenuTemplateList::CategoryChange() {
  TCustomComboBox* box = controls_.Categories;
  if (!box || box->ItemIndex() < 0) return;
  const UnicodeString text = box->Items()->Strings(box->ItemIndex());
  if (text == MenuCategoryCaption(MenuCaptionPrefix, u"All")) {
    ShowAllCategories();
    shownCaption_ = text;
  } else if (text != CurrentCategoryCaption() || shownCaption_ != text) {
    ShowCategory(text);
  }
}

void TDVDMenuTemplateList::SelectCaption(const UnicodeString& caption) {
  TCustomComboBox* box = controls_.Categories;
  if (!box) return;
  // A caption that is not in the box leaves the selection alone, which also covers the empty
  // shownCaption_ before anything has been shown.
  const int index = box->Items()->IndexOf(caption);
  if (index >= 0) box->SetItemIndex(index);
}

// Groups go together with the items, so group numbers start again at 1 on the next fill.
void TDVDMenuTemplateList::ClearList() {
  if (TKXCustomPhotoView* view = controls_.Templates) {
    view->Items()->ClearPhotos();
    view->Groups()->Clear();
  }
}

void TDVDMenuTemplateList::ShowCategory(const UnicodeString& caption) {
  TKXCustomPhotoView* view = controls_.Templates;
  if (caption != MenuCategoryCaption(MenuCaptionPrefix, u"Custom")) {
    TResCategory* category = online_ ? online_->FindCategory(caption) : nullptr;
    // Nothing has been changed yet at this point, so putting the box back to shownCaption_ makes
    // it agree with the list that is still on screen.
    if (!category) {
      Message(u"INF_Category_Lost");
      SelectCaption(shownCaption_);
      return;
    }
    // Has to be set before FillTemplateList, which ignores any category other than current_.
    current_ = category;
    shownCaption_ = caption;
    // Lists what the catalogue already holds at once; RequestItems then asks for the rest, and
    // CategoryLoaded fills the list again when it is reported.
    FillTemplateList(category, false);
    category->RequestItems(true, true);  // nothing leaves the machine without a service address
    return;
  }
  TDVDMenuResCatetory* custom = library_->UserCustomCategory();
  if (!custom) {
    Message(u"INF_Category_Lost");
    SelectCaption(shownCaption_);
    return;
  }
  // From here on the handlers read Data as TDVDMenuRes, so the old online items are cleared before
  // any custom item is added.
  current_ = nullptr;
  shownCaption_ = caption;
  if (view) {
    view->SetGroupView(false);
    ClearList();
  }
  // Reload frees the templates it replaces, and items of an earlier custom view point at them;
  // that is why the list was cleared first. Reading again also picks up files added to or removed
  // from the folder.
  custom->Reload();
  if (view) view->Items()->BeginUpdate();
  for (TDVDMenuRes* tpl : custom->Templates)
    if (library_->IsTemplateUsable(tpl)) AddCustomItem(tpl);
  if (view) view->Items()->EndUpdate();
}

void TDVDMenuTemplateList::AddCustomItem(TDVDMenuRes* tpl) {
  TKXCustomPhotoView* view = controls_.Templates;
  if (!view) return;
  TKXPhotoItem* item = view->Items()->AddFileItem(MenuTemplateDisplayName(tpl->Name), tpl->PreviewPath);
  // The item only borrows the template; the category's list owns it. Whoever frees a template must
  // first remove its item, as DeleteSelectedTemplate does.
  item->SetData(tpl);
}

// Walks the categories with current_ set to each in turn, because FillTemplateList accepts only
// the current one. Afterwards current_ stays at the last category, which is enough for the
// handlers to treat every listed item as an online one. Unlike ShowCategory, this sends no
// RequestItems, and the library's custom templates are not added.
void TDVDMenuTemplateList::ShowAllCategories() {
  TKXCustomPhotoView* view = controls_.Templates;
  if (view) {
    view->SetGroupView(true);
    ClearList();
  }
  if (!online_) return;
  for (TResType* type : {online_->GetDynamicTemplateType(), online_->GetStaticTemplateType()})
    if (type)
      for (TResCategory* category : type->Categorys) {
        current_ = category;
        FillTemplateList(category, true);
      }
}

TDVDMenuResCatetory* TDVDMenuTemplateList::LocalCategoryOf(TResItem* item) {
  // Goes in two steps: the registry gives the folder name for the item, and the library finds its
  // category by that name. Either step may fail, and both failures give nil.
  const UnicodeString folder = FindMenuResCategory(*item, library_->Registry());
  return folder.empty() ? nullptr : library_->Categories().FindByName(folder);
}

void TDVDMenuTemplateList::FillTemplateList(TResCategory* category, bool keep) {
  TKXCustomPhotoView* view = controls_.Templates;
  // A load may be reported after the user has moved on to another category; the last test drops
  // it, so it cannot mix into the list now shown.
  if (!view || !category || category != current_) return;
  view->Items()->BeginUpdate();
  if (!keep) ClearList();

  const UnicodeString folder = FindMenuCategoryByName(category->Name, library_->Registry());
  TDVDMenuResCatetory* local = folder.empty() ? nullptr : library_->Categories().FindByName(folder);
  // Templates are read on the first showing only; later fills reuse the list already in memory.
  if (local) local->EnsureRead();

  for (TResItem* item : category->Items) {
    // A group name that is empty or a single backslash means the item has no group of its own, and
    // it goes under its category's caption.
    const UnicodeString header = MenuCategoryCaption(
        MenuCaptionPrefix, item->GroupName == u"\\" || item->GroupName.empty() ? category->Name : item->GroupName);
    TListGroup* group = nullptr;
    // Groups are matched by header text, so with keep set, items of different categories that
    // share a header end up in the same group.
    for (int i = 0; i < view->Groups()->Count() && !group; ++i)
      if (view->Groups()->Items(i)->Header() == header) group = view->Groups()->Items(i);
    if (!group) {
      group = view->Groups()->Add();
      group->SetHeader(header);
      // Catalogue items carry no group number of their own: each header gets the next one.
      group->SetGroupID(view->Groups()->Count());
    }
    TMenuResRealPath paths(item);
    const UnicodeString preview = paths.GetPreviewPath();
    TKXPhotoItem* listItem = view->Items()->AddFileItem(MenuTemplateDisplayName(item->Name), preview);
    listItem->SetData(item);
    listItem->SetGroupID(group->GroupID());
    // When the category as a whole has no local folder, its items may still belong to local ones,
    // so each is looked up separately.
    if (!local)
      if (TDVDMenuResCatetory* own = LocalCategoryOf(item)) own->EnsureRead();
    // Only a missing preview is requested; one already on disk is used as it is.
    if (!WideFileExists(preview)) item->RequestDownload(rrPreview);
  }
  view->SetGroupView(view->Groups()->Count() > 0);
  view->Items()->Sort(2, true);
  view->Items()->EndUpdate();
}

// The item's Name must equal the template's Name, A-Z case ignored. Nil means either that no local
// category is known for the item or that the category has no such template.
TDVDMenuRes* TDVDMenuTemplateList::FindLocalTemplate(TResItem* item) {
  if (!item) return nullptr;
  TDVDMenuResCatetory* local = LocalCategoryOf(item);
  if (!local) return nullptr;
  local->EnsureRead();
  return local->Templates.FindByName(item->Name);
}

// ---- Selection ---------------------------------------------------------------------------------
TKXPhotoItem* TDVDMenuTemplateList::SelectedItem() const {
  TKXCustomPhotoView* view = controls_.Templates;
  return view ? static_cast<TKXPhotoItem*>(view->Selected()) : nullptr;
}

TResItem* TDVDMenuTemplateList::SelectedOnlineItem() const {
  TKXPhotoItem* item = SelectedItem();
  return item && current_ ? static_cast<TResItem*>(item->Data()) : nullptr;
}

int TDVDMenuTemplateList::GetSelectedState() {
  // Reporting "installed" for an empty selection is harmless to ListClick, since
  // ApplySelectedTemplate returns when nothing is selected. For "Custom" it makes a single click
  // apply the template.
  if (!current_ || !SelectedItem()) return StateInstalled;
  return TResItem::StateOf(SelectedOnlineItem());
}

// In the custom view download is ignored and the template is applied at once. In an online view
// download true only starts the download; false applies the local template, or fetches the content
// again when that template cannot be found.
void TDVDMenuTemplateList::ApplySelectedTemplate(bool download) {
  TKXPhotoItem* selected = SelectedItem();
  if (!selected || !selected->Data()) return;
  if (!current_) {
    if (host_) host_->ApplyTemplate(static_cast<TDVDMenuRes*>(selected->Data()));
    return;
  }
  auto* item = static_cast<TResItem*>(selected->Data());
  if (download) {
    item->DownloadContent();
    return;
  }
  if (TDVDMenuRes* tpl = FindLocalTemplate(item)) {
    if (host_) host_->ApplyTemplate(tpl);
    return;
  }
  Message(u"INF_LoseTemplate");
  // The item was marked as extracted although its template is not in the library, so the mark is
  // taken back before the content is requested again.
  item->AttachExtracted = false;
  item->DownloadContent();
}

void TDVDMenuTemplateList::DownloadSelected(bool start) {
  TKXCustomPhotoView* view = controls_.Templates;
  if (!view || !current_) return;
  // Works on the whole selection, not just the one item GetSelectedState looks at. The loop walks
  // its own copy of the list, so a selection change during a start or cancel cannot disturb it.
  for (TKXPhotoItem* selected : std::vector<TKXPhotoItem*>(view->GetSelectedList())) {
    auto* item = static_cast<TResItem*>(selected->Data());
    if (!item) continue;
    if (start) item->DownloadContent();
    // Cancelling also drops the request, so that the item no longer shows as pending.
    else if (!SameText(current_->Name, u"Custom") && !item->AttachExtracted) item->CancelContent();
  }
}

// ---- Handlers ----------------------------------------------------------------------------------
void TDVDMenuTemplateList::ListClick(TObject*) {
  if (GetSelectedState() == StateInstalled) ApplySelectedTemplate(false);
}

void TDVDMenuTemplateList::ListDblClick(TObject*) {
  // An installed item falls to the default branch because ListClick already applies it on a single
  // click.
  switch (GetSelectedState()) {
    case 0: ApplySelectedTemplate(true); break;
    case 1:
    case 2:
    case 3: DownloadSelected(false); break;
    default: break;
  }
}

void TDVDMenuTemplateList::ListKeyDown(TObject*, Word& key, TShiftState shift) {
  if (key == u'A' && shift.Contains(ssCtrl) && controls_.Templates) controls_.Templates->SelectAll();
}

void TDVDMenuTemplateList::ListKeyUp(TObject*, Word& key, TShiftState) {
  if (key != KeyDelete || !SelectedItem() || !controls_.Categories) return;
  TCustomComboBox* box = controls_.Categories;
  if (box->ItemIndex() < 0) return;
  const UnicodeString caption = box->Items()->Strings(box->ItemIndex());
  // The box shows translated captions, so the caption is turned back into the category's name
  // before the comparison; this keeps the Delete key working in every language that has the
  // reverse text.
  if (GetLangString(MenuReversePrefix + NormalizeMenuName(caption)) == u"Custom") DeleteSelectedTemplate();
}

void TDVDMenuTemplateList::ListContextPopup(TObject*, const TPoint&, bool& handled) {
  // Setting handled suppresses the popup, so its entries never open without a selected item.
  if (!SelectedItem()) handled = true;
}

void TDVDMenuTemplateList::ListInfoTip(TObject*, TListItem* item, UnicodeString& tip) {
  if (!item) return;
  // A cell cuts a long name ("Professional_..."), and names that start alike
  // then read the same: the tip names the item whole, on its first line.
  tip = item->Caption();
  if (!current_) return;
  const int state = TResItem::StateOf(static_cast<TResItem*>(item->Data()));
  UnicodeString hint;
  // Only states 0, 2 and 3 add a second line; for a pending preview or an installed template the
  // tip stays at the name alone.
  if (state == 0) hint = GetLangString(u"Info_DblDownload");
  else if (state == 2 || state == 3) hint = GetLangString(u"Info_DblCancelDownload");
  else return;
  tip += u"\n" + hint;
  if (controls_.Templates) controls_.Templates->SetHint(hint);
}

void TDVDMenuTemplateList::PopupOpened(TObject*) { UpdateTemplateMenu(); }

void TDVDMenuTemplateList::UpdateTemplateMenu() {
  auto set = [](TMenuItem* item, bool enabled) {
    if (item) item->SetEnabled(enabled);
  };
  // Delete applies only to the user's own templates, so it is hidden, not just disabled, while an
  // online category is shown.
  if (controls_.Delete) controls_.Delete->SetVisible(!current_);
  set(controls_.Download, false);
  set(controls_.CancelDownload, false);
  set(controls_.SetAsDefault, current_ != nullptr);
  if (!current_) return;
  const int state = GetSelectedState();
  set(controls_.Download, state == 0);
  set(controls_.CancelDownload, state == 2 || state == 3);
  set(controls_.SetAsDefault, state == StateInstalled);
  set(controls_.Apply, state == StateInstalled);
}

// In the custom view SelectedOnlineItem gives nil, which FindLocalTemplate passes on, so nothing
// is stored there.
void TDVDMenuTemplateList::SetSelectedAsDefault() {
  // An installed template whose files are gone has no file to choose.
  if (TDVDMenuRes* tpl = FindLocalTemplate(SelectedOnlineItem())) library_->SetDefaultTemplate(tpl->FileName);
}

void TDVDMenuTemplateList::DeleteSelectedTemplate() {
  TKXPhotoItem* selected = SelectedItem();
  if (!selected || current_ || !selected->Data()) return;
  // The item's own template: its file and preview, whatever its caption says.
  auto* tpl = static_cast<TDVDMenuRes*>(selected->Data());
  // The paths are copied out of the template first; a template file that cannot be deleted is
  // logged, and the rest of the removal still goes on.
  const UnicodeString file = tpl->FileName, preview = tpl->PreviewPath;
  if (!file.empty() && WideFileExists(file) && !WideDeleteFile(file)) LogInfo(u"Menu template " + file + u" cannot be deleted");
  if (!preview.empty() && WideFileExists(preview)) WideDeleteFile(preview);
  for (const UnicodeString& picture : tpl->OwnPictures())
    if (WideFileExists(picture)) WideDeleteFile(picture);
  // The list item goes before the template, because Remove frees the object that the item's Data
  // points to.
  selected->Delete();
  if (TDVDMenuResCatetory* category = tpl->Category()) category->Templates.Remove(tpl);
}

void TDVDMenuTemplateList::SaveAsTemplate() {
  if (!host_) return;
  // The new template is already in the custom category's list at this point, so when the host has
  // no page to save it must be taken out again, which also frees it.
  TDVDMenuRes* tpl = library_->NewCustomTemplate();
  if (!tpl) return;
  UnicodeString background;
  if (!host_->SavePageToTemplate(tpl, background)) {
    tpl->Category()->Templates.Remove(tpl);
    return;
  }
  // The folder must exist before the background is copied into it, and the pictures are gathered
  // before SaveToFile, so that the written file reflects the template's final state.
  WideForceDirectories(tpl->Folder);
  if (!background.empty() && WideFileExists(background))
    WideCopyFile(background, tpl->Folder + WideExtractFileName(background), false);
  tpl->KeepPicturesWithTemplate();
  tpl->SaveToFile(tpl->FileName);
  if (!tpl->PreviewPath.empty()) host_->SavePagePreview(tpl->PreviewPath);
  // The item is added only while "Custom" is on screen, as an online view would read its Data as a
  // TResItem. Otherwise the template appears the next time "Custom" is shown, when the folder is
  // read again.
  if (!current_ && controls_.Templates) AddCustomItem(tpl);
}

// ---- The online manager's events ---------------------------------------------------------------
void TDVDMenuTemplateList::CategoryLoaded(TResCategory* category, int keep) { FillTemplateList(category, keep != 0); }

void TDVDMenuTemplateList::ListEmpty(TKVRResMgr*) { Message(u"MSG_NETERROR"); }

void TDVDMenuTemplateList::DownloadFailed(TResItem* item, TResFileKind) {
  Message(u"MSG_DOWNERROR", item ? item->Name : UnicodeString());
}

void TDVDMenuTemplateList::DownloadProgress(TResItem*, Int64 received, Int64 total) {
  if (overlay_) overlay_->SetProgress(received, total);
}
