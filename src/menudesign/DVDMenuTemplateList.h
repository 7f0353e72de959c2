#pragma once
// The designer's template list: a category box over a thumbnail list of
// menu templates. The categories are those of the online template
// catalogue (the shipped and downloaded templates are its installed items),
// plus "All" and the user's "Custom". From the list the user applies a
// template, downloads or cancels downloads, chooses the default template,
// deletes custom templates, and saves the current page as a new custom
// template.
//
// TDVDMenuTemplateList works on controls its owner (the designer frame)
// made and keeps: it sets their event handlers and clears them when it
// goes, so the controls must outlive it. The page side (applying a template to the menu, a page saved into a
// template) is the owner's, through IMenuTemplateListHost. While an online
// category is shown CurrentCategory() is that category; it is nil while
// "Custom" is shown: that is how every handler tells the two views apart.
//
// Texts: a category's caption is the language text "INFDVDMenu" + its name
// (" " as "_", "'" as "-"); "INFDVDMenuReverse" + a caption in that form
// gives the name back.
//
// The online manager, its dispatcher (which registers installed templates
// with the library) and the download overlay are made on the first
// LoadTemplates and freed with the list. Downloads run on the resource
// library's download thread; every handler here runs in the main thread.
// With no resource service configured nothing is requested.
#include <functional>
#include <memory>

#include "menudesign/DVDMenuResMgr.h"
#include "platform/com/ComBase.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Types.h"

class TObject;
class TCustomComboBox;
class TKXCustomPhotoView;
class TPopupMenu;
class TMenuItem;
class TListItem;
class TKXPhotoItem;
class TKVRResMgr;
class TResCategory;
class TResItem;
class TRQResViewUIUpdater;
class IKVRResDispatcher;
enum class TResFileKind : Byte;

// ---- Texts -------------------------------------------------------------------------------------
inline constexpr const char16_t* MenuCaptionPrefix = u"INFDVDMenu";
inline constexpr const char16_t* MenuReversePrefix = u"INFDVDMenuReverse";
// The built-in category names, in the order display names try them.
inline constexpr const char16_t* MenuBuiltInCategories[] = {
    u"All",          u"Dynamic",  u"Baby",      u"Christmas",       u"Anniversary", u"Birthday",    u"Thanksgiving",
    u"Nature",       u"Occasions", u"Professional", u"Valentine-s_Day", u"New_Year",    u"Mother-s_Day", u"School",
    u"Simple",       u"Sport",    u"Travel",    u"Wedding",         u"Custom"};

// name with " " as "_" and "'" as "-".
UnicodeString NormalizeMenuName(const UnicodeString& name);
// The language text of prefix + the normalised name, trimmed.
UnicodeString MenuCategoryCaption(const UnicodeString& prefix, const UnicodeString& name);
// A template's name as listed: without its extension, normalised; the
// first built-in name found in it (A-Z case ignored) gives its caption
// followed by what comes after it; else the normalised name.
UnicodeString MenuTemplateDisplayName(const UnicodeString& name);

// ---- The page side -----------------------------------------------------------------------------
class IMenuTemplateListHost {
public:
  // Applies the template to the menu being designed.
  virtual void ApplyTemplate(TDVDMenuRes* tpl) = 0;
  // Fills tpl from the current page (size, background name, colours,
  // version 3, elements, the preview's path beside it); false when there is
  // no page. background: the page's background picture file.
  virtual bool SavePageToTemplate(TDVDMenuRes* tpl, UnicodeString& background) = 0;
  // Writes the current page's preview picture to path.
  virtual void SavePagePreview(const UnicodeString& path) = 0;

protected:
  ~IMenuTemplateListHost() = default;
};

// The owner's controls the list works on (popup entries may be nil).
struct TMenuTemplateListControls {
  TCustomComboBox* Categories = nullptr;   // cbxCate
  TKXCustomPhotoView* Templates = nullptr;  // lvMenuTemplates
  TPopupMenu* Popup = nullptr;              // pmTemplate
  TMenuItem* Download = nullptr;
  TMenuItem* CancelDownload = nullptr;
  TMenuItem* Apply = nullptr;
  TMenuItem* SetAsDefault = nullptr;
  TMenuItem* Delete = nullptr;
};

// ---- The list ----------------------------------------------------------------------------------
class TDVDMenuTemplateList {
public:
  // The download state of an item (TResItem::GetState): 0 not downloaded,
  // 1 preview pending, 2 and 3 content pending, 4 installed.
  static constexpr int StateInstalled = 4;

  TDVDMenuTemplateList(TDVDMenuResMgr* library, const TMenuTemplateListControls& controls,
                       IMenuTemplateListHost* host);
  ~TDVDMenuTemplateList();
  TDVDMenuTemplateList(const TDVDMenuTemplateList&) = delete;
  TDVDMenuTemplateList& operator=(const TDVDMenuTemplateList&) = delete;

  // Replaceable for tests: the message box (the program's skinned box), and
  // the wait window around the first load (the program's waiting window).
  std::function<void(const UnicodeString& text)> ShowMessage;
  std::function<void(const UnicodeString& text)> ShowWait;
  std::function<void()> HideWait;

  // Aspect 3 (16:9) chooses the wide backgrounds. The first call builds the
  // online manager, reads the library and fills the category box ("All"
  // selected); later calls only set the aspect.
  void LoadTemplates(int aspect);
  bool TemplatesLoaded() const { return loaded_; }

  // The box's selection changed: "All" refills everything; another caption
  // is shown unless it is the one shown already.
  void CategoryChange();
  void ShowCategory(const UnicodeString& caption);
  void ShowAllCategories();
  // Lists the online category's items (only while it is the current one);
  // keep: add to what is listed, in groups.
  void FillTemplateList(TResCategory* category, bool keep);
  // The installed template of an online item, nil when it is not there.
  TDVDMenuRes* FindLocalTemplate(TResItem* item);
  // The selected item's download state; installed when nothing is selected
  // or "Custom" is shown.
  int GetSelectedState();

  void ApplySelectedTemplate(bool download);
  void DownloadSelected(bool start);
  // The popup entries for the selection (called when the popup opens).
  void UpdateTemplateMenu();
  // Deletes the selected custom template's files and its list item.
  void DeleteSelectedTemplate();
  // The selected installed template becomes the default; nothing when its
  // files are gone.
  void SetSelectedAsDefault();
  // A new custom template from the current page.
  void SaveAsTemplate();

  TResCategory* CurrentCategory() const { return current_; }
  UnicodeString CurrentCategoryCaption() const;
  bool ShowingCustom() const;
  TKVRResMgr* OnlineManager() const { return online_.get(); }
  TRQResViewUIUpdater* Overlay() const { return overlay_.get(); }

  // Handlers of the controls (set on them by the constructor).
  void ListClick(TObject* sender);
  void ListDblClick(TObject* sender);
  void ListKeyDown(TObject* sender, Word& key, TShiftState shift);
  void ListKeyUp(TObject* sender, Word& key, TShiftState shift);
  void ListContextPopup(TObject* sender, const TPoint& mousePos, bool& handled);
  void ListInfoTip(TObject* sender, TListItem* item, UnicodeString& tip);
  void PopupOpened(TObject* sender);

private:
  // Online manager events.
  void CategoryLoaded(TResCategory* category, int keep);
  void ListEmpty(TKVRResMgr* mgr);
  void DownloadFailed(TResItem* item, TResFileKind kind);
  void DownloadProgress(TResItem* item, Int64 received, Int64 total);

  void Message(const UnicodeString& id, const UnicodeString& argument = UnicodeString());
  TKXPhotoItem* SelectedItem() const;
  TResItem* SelectedOnlineItem() const;
  TDVDMenuResCatetory* LocalCategoryOf(TResItem* item);
  void AddCustomItem(TDVDMenuRes* tpl);
  void SelectCaption(const UnicodeString& caption);
  void ClearList();

  TDVDMenuResMgr* library_;
  TMenuTemplateListControls controls_;
  IMenuTemplateListHost* host_;
  bool loaded_ = false;
  TResCategory* current_ = nullptr;
  UnicodeString shownCaption_;
  TComPtr<IKVRResDispatcher> dispatcher_;
  std::unique_ptr<TKVRResMgr> online_;
  std::unique_ptr<TRQResViewUIUpdater> overlay_;
};
