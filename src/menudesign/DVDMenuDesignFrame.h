#pragma once
// The DVD menu stage (TDVDMenuDesignFrame, design
// data/xforms/TDVDMenuDesignFrame.xfm): the project's menu pages shown one
// at a time on a design surface, the template list beside them, and the
// finished menu written into the project's DVD menu manager.
//
// State. The menu is a list of pages (TDVDMenuPageEx) with one page
// property each and one frame context per slideshow (DVDMenuProperty.h).
// Frames are numbered in page order over all pages: frame k shows slideshow
// k; frames beyond the last slideshow are hidden, and so are the first
// page's previous-page button and the last page's next-page button.
// - Entering (EnterMenuModule) rebuilds the pages: from the stored menu,
//   brought in step with the slideshows (pages added for slideshows beyond
//   all frames, pages no longer needed deleted), or, for a project without
//   a menu, from the default template with as many pages as the slideshows
//   need (at least one).
// - Applying a template keeps the page shown (rebuilt from the template as
//   page 0), the texts the user added and the pages' title texts.
// - Saving (SaveMenuToProject) makes the new project pages first and only
//   then replaces the stored ones: a failing companion call leaves the
//   stored menu and the modified flag as they were (logged).
// - A template without frames, or whose pictures are missing, is not used:
//   pages come from the default template then; with no usable template at
//   all no page is made (logged).
//
// The template list beside the pages (DVDMenuTemplateList.h) applies
// templates to the menu and saves the page shown as a custom template
// through the frame.
//
// The Edit DVD Menu dialog (EditDVDMenuEntry.h) opens on the tab that fits
// the command: the page's background for Edit, a frame's content or style,
// a text, a button's style; a double click on an element opens the tab of
// its kind. Afterwards the edited page's background and music go to every
// page, and the texts to their labels when the Text tab was shown.
//
// Preview leaves the stage (the menu written) and plays the saved pages in
// the players' preview frame, made on the frame's parent on first use.
//
// After every save the create page (the parent's parent) receives
// WM_UPDATEDISCSPACE, the main window, when there is one, keeps a backup,
// and OnMenuSaved runs.
//
// Main thread only. The frame owns its pages (as components), their
// properties, the frame contexts and the template library; the document
// belongs to the main window and outlives the frame.
#include <memory>
#include <vector>

#include "controls/forms/SkinForm.h"
#include "menudesign/DVDMenuDesginEx.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/DVDMenuTemplateList.h"
#include "menudesign/MenuDesignerAccess.h"

class TDVDMenuRes;
class TDVDMenuResMgr;
struct TMenuLibraryPlaces;
class TKXButton;
class TKXComboBox;
class TKXGroupBox;
class TKXImage;
class TKXLabel;
class TKXPanel;
class TKXPhotoView;
class TKXSkinButton;
class TKXSkinImage;
class TMenuItem;
class TPopupMenu;
class TNVProjDoc;

class TPreviewFrame;
class TAction;
class TActionList;
class TBasicAction;
enum class TEditMenuTab : int;
struct TEditDVDMenuContext;

class TDVDMenuDesignFrame : public TSkinFrame, public IMenuTemplateListHost, public IMenuDesigner {
  LUMIVO_CLASS(TDVDMenuDesignFrame, TSkinFrame)
  LUMIVO_MESSAGES(TDVDMenuDesignFrame)

public:
  explicit TDVDMenuDesignFrame(TComponent* owner);
  ~TDVDMenuDesignFrame() override;
  // Translates the frame and makes the page list, page control, template
  // library (of the running program, or of places), properties and contexts.
  void AfterConstruction();
  // Tests and the demo read the templates from a library of their own.
  void SetLibraryPlaces(const TMenuLibraryPlaces& places);

  void SetDocument(TNVProjDoc* document) { document_ = document; }
  TNVProjDoc* Document() const { return document_; }

  // ---- Stage
  // The aspect setting, the menu rebuilt, page 0 shown.
  void EnterMenuModule();
  // Saves when force is set or the menu changed; a preview running stops.
  void LeaveMenuModule(bool force);
  // 3: 16:9 pages, anything else 4:3.
  Integer Aspect() const { return aspect_; }
  void SetAspect(Integer value) { aspect_ = value; }
  // The menu read again from the project at the aspect set (pages of the
  // other shape scaled onto this one), page 0 shown and the menu saved.
  // Nothing while the project holds no menu or no template was read.
  void RebuildForAspect();
  // Switching the menu off disables every control of the frame and veils it
  // with the cover picture; switching it on takes the cover away.
  void SetMenuEnabled(bool enabled);

  // ---- The menu
  void ReloadMenu();
  void ReloadFromProject();
  void ClearAll();
  void ClearPages();
  // True when the project now holds the menu; false (logged) when a
  // companion call failed: the stored menu and the modified flag stay.
  bool SaveMenuToProject();
  bool Modified() const { return modified_; }
  void SetModified(bool value);
  void ShowPage(Integer index);
  void SetupPageItems(Integer first, Integer pageIndex, bool setPictures);
  void HookPage(TDVDMenuPageEx* page);
  void UpdateNavButtons();
  void UpdatePageLabel();
  // The frames of pages 0 to n (0 for n < 0).
  Integer FramesUpTo(Integer n) const;
  void SetButtonVisible(TDVDMenuPageEx* page, Byte buttonKind, bool visible);
  void RenumberFrames();
  // Asks before a save when elements overlap (Yes: the first such page is
  // shown and nothing is written), then writes the menu.
  void btnSaveClick(TObject* sender);
  // The stage is left: a changed menu is written in any case; canLeave is
  // false when the user chose to correct overlapping elements first.
  void SaveMenuBeforeLeave(bool& canLeave);
  // Asks, then puts the slideshows' cover modes back and reads the menu from
  // the project again.
  void btnRestoreClick(TObject* sender);
  // Indexes of the pages with overlapping elements.
  std::vector<Integer> GetOverlappingPages() const;
  void UpdateSlideshowFlags();
  // The project's temporary folder, with "/".
  UnicodeString GetTempFolder() const;
  // Logical width 757, height 426 (16:9) or 568, black.
  void SetPageSize(TDVDMenuPage* page);
  TDVDMenuPageEx* GetCurrentPage() const;
  Integer PageIndex() const { return pageIndex_; }

  // ---- Pages from templates and from the project
  void BuildDefaultMenu();
  void AddPagesFromTemplate(Integer count, TDVDMenuRes* res);
  TDVDMenuPageEx* CreatePage();
  void InitPageProperty(TDVDMenuPageProperty* property, TDVDMenuPageEx* page);
  // Raises (INF_NotSupportUnicodeFile, INF_CreateMovieFileFail) for a
  // motion background that cannot be used.
  void SetPageBackground(TDVDMenuPageProperty* property, const UnicodeString& picture);
  void AddMissingFrameContexts();
  void CopyMenuMusic();
  // From the template list: a usable template rebuilds the menu around the
  // page shown; another one changes nothing (logged).
  void ApplyTemplate(TDVDMenuRes* res) override;
  // The template list's save as template: the page shown into res.
  bool SavePageToTemplate(TDVDMenuRes* res, UnicodeString& background) override;
  void SavePagePreview(const UnicodeString& path) override;
  void LoadMenuFromProject();
  bool ResolveTemplateBackground(TDVDMenuPageProperty* property);
  void BackgroundLost();
  void LoadMenuFromProjectAndSync();
  bool SlideshowsChanged() const;
  void DeletePage(Integer index);
  void EnsureBackgroundImage();
  void RenderPageBackground(TDVDMenuPageEx* page, TDVDMenuPageProperty* property);
  void ApplyPagePropertiesToAll();
  void SetFrameContextsDuration();

  // ---- What the frame holds
  TDVDMenuPageListEx* Pages() const { return pages_.get(); }
  TDVDMenuPageControl* PageControl() const { return pageControl_; }
  TDVDMenuPagePropertyList* PageProperties() const { return properties_.get(); }
  TDVDMenuPageFrameContextPropertyList* FrameContexts() const { return contexts_.get(); }
  TDVDMenuResMgr* Library() const { return library_.get(); }
  // The template list over cbxCate and lvMenuTemplates, made on the first
  // template load.
  TDVDMenuTemplateList* TemplateList() const { return templateList_.get(); }
  const UnicodeString& CurrentTemplatePath() const { return templatePath_; }
  ITimelineObj* MenuMusic() const { return menuMusic_.Get(); }
  bool TemplatesLoaded() const { return templatesLoaded_; }
  // One entry per slideshow: 0 when its cover mode is set, else 1.
  const std::vector<Integer>& SlideshowFlags() const { return slideshowFlags_; }

  // Runs after each successful save, after the main window's backup.
  TNotifyEvent OnMenuSaved;

  // Components of the design.
  TKXGroupBox* gbDVDMenu = nullptr;
  TKXImage* imgDesgin = nullptr;
  TKXLabel* lblCategory = nullptr;
  TKXComboBox* cbxCate = nullptr;
  TKXPhotoView* lvMenuTemplates = nullptr;
  TKXSkinButton* btnFrist = nullptr;
  TKXSkinButton* btnPrevious = nullptr;
  TKXSkinButton* btnNext = nullptr;
  TKXSkinButton* btnLast = nullptr;
  TKXLabel* lblPagesInfo = nullptr;
  TKXSkinButton* btnSave = nullptr;
  TKXSkinButton* btnRestore = nullptr;
  // The alignment buttons; each one's Tag is its TAlignMode.
  TKXSkinButton* btnAlignLeft = nullptr;
  TKXSkinButton* btnAlignVertical = nullptr;
  TKXSkinButton* btnAlignRight = nullptr;
  TKXSkinButton* btnAlignTop = nullptr;
  TKXSkinButton* btnAlignHorizontal = nullptr;
  TKXSkinButton* btnAlignBottom = nullptr;
  TKXSkinButton* btnAlignWidthLarge = nullptr;
  TKXSkinButton* btnAlignHeightLarge = nullptr;
  TKXButton* btnMenuEdit = nullptr;
  TKXButton* btnPreview = nullptr;
  TKXSkinImage* imgDisEnableDVDMenu = nullptr;
  TKXPanel* pnlDisEnableDVDMenu = nullptr;  // the cover's window
  // The page's popup menu.
  TPopupMenu* Pm = nullptr;
  TMenuItem* miAddFrame = nullptr;
  TMenuItem* miDeleteFrame = nullptr;
  TMenuItem* miDeleteText = nullptr;
  TMenuItem* miSave = nullptr;
  TMenuItem* miSaveAsTemplate = nullptr;
  TMenuItem* miAddText = nullptr;
  TMenuItem* miEditText = nullptr;
  TMenuItem* miChangeFrame = nullptr;
  TMenuItem* miEditFrameContext = nullptr;
  TMenuItem* miChangeButtonStyle = nullptr;
  TMenuItem* miEditBackgroundSetting = nullptr;
  // A focused frame's menu (actEditElement): its style or its content.
  TPopupMenu* pmFrameEditor = nullptr;
  TMenuItem* miFrameEditorStyle = nullptr;
  TMenuItem* miFrameEditorContent = nullptr;
  // Hidden commands: a text added, the focused element edited, the
  // background, the menu music.
  TKXButton* btnAddMenuText = nullptr;
  TKXButton* btnEdit = nullptr;
  TKXButton* btnOptions = nullptr;
  TKXButton* btnPlayMusic = nullptr;
  TActionList* alDesign = nullptr;
  // Edits the focused element: a text, a frame (through pmFrameEditor) or
  // a button; enabled while exactly one element is selected and focused.
  TAction* actEditElement = nullptr;

  // Handlers the design binds by name.
  void btnFristClick(TObject* sender);
  void btnPreviousClick(TObject* sender);
  void btnNextClick(TObject* sender);
  void btnLastClick(TObject* sender);
  void FrameResize(TObject* sender);
  // Every alignment button: the mode is the sender's Tag.
  void btnAlignRightClick(TObject* sender);

  // ---- Page editing tools
  // What the alignment buttons do to each selected element, against the
  // focused one (the reference).
  enum class TAlignMode : Integer {
    Right = 0,         // right edges on the reference's
    Left = 1,          // left edges on the reference's
    Top = 2,           // top edges on the reference's
    Bottom = 3,        // bottom edges on the reference's
    Middle = 4,        // vertical centres on the reference's
    PageCenter = 5,    // centred across the page, whatever the reference
    SameWidth = 6,     // the reference's width (texts keep theirs)
    SameHeight = 7,    // the reference's height (texts keep theirs)
  };
  // The selected elements of the page shown, in the order they were
  // picked. An element freed or leaving the page leaves the selection.
  const std::vector<TDVDMenuItem*>& Selection() const { return selection_; }
  // The page's selection changed: element is the one clicked (nil: a
  // rubber band or a select-all).
  void OnSelectionChange(TDVDMenuItem* element);
  // An element took the focus.
  void OnItemSelect(TDVDMenuItem* element);
  // The mouse went down on the page away from every element.
  void OnPageMouseDown();
  // Elements were moved or resized: the texts of moved labels follow them.
  void OnItemsChanged();
  // All alignment buttons; the same-size ones only for a selection of
  // frames alone or buttons alone.
  void UpdateAlignButtons(bool enable);
  // Each selected element in order; the first one that would leave the
  // page stops the run with a message (those before it stay aligned).
  void AlignSelection(TAlignMode mode);
  // Whether bounds reach outside the page rectangle.
  static bool IsOutOfPage(const TRect& bounds, const TRect& page);
  // Adds a frame at the last popup point of the page shown (only when a page
  // follows it); the slideshows move one frame on, and a last page no
  // longer needed goes.
  void AddFrameAtPoint(TDVDMenuPageEx* page);
  // Frees a frame of page: refused (message, false) when it is the page's
  // only frame or only visible one. Slideshows move one frame back; pages
  // come from the menu's template when the frames no longer hold them all.
  bool DeleteFrame(TDVDMenuPageEx* page, TDVDMenuFrame* frame);
  // The page's popup entries "Add Frame" (at the popup point) and "Delete
  // Frame" (the focused frame; a change to save).
  void miAddFrameClick(TObject* sender);
  void miDeleteFrameClick(TObject* sender);
  // The selection deleted (a change to save).
  void miDeleteTextClick(TObject* sender);
  void miSaveAsTemplateClick(TObject* sender);
  // The entries that fit the focused element; the popup point is kept.
  void PmPopup(TObject* sender);
  // The selection from its last entry back: frames deleted, texts removed
  // with their menu text, a button refused (message, the walk stops).
  void DeleteSelectedItems(TDVDMenuPageEx* page);
  // The hidden frames at the end of page are freed.
  void RemoveTrailingHiddenFrames(TDVDMenuPageEx* page);
  // Where the page's popup menu was opened (screen), the place of "Add Frame".
  void SetPopupPoint(const TPoint& screen) { popupPoint_ = screen; }
  // Ctrl held picks elements one by one; Delete and Ctrl+A work while the
  // page is designing.
  void OnPageKeyDown(TObject* sender, Word& key, TShiftState shift);
  void OnPageKeyUp(TObject* sender, Word& key, TShiftState shift);
  bool CtrlHeld() const { return ctrlHeld_; }

  // ---- The Edit DVD Menu dialog
  // What the dialog edits: this frame's lists and pages, the page shown.
  TEditDVDMenuContext EditContext();
  // Runs the dialog on tab over the page shown; true when its Text tab was
  // shown. Nothing (false) without a page.
  bool RunEditDialog(TEditMenuTab tab, bool selectLast);
  // The focused element when it is a text, else the page's first text.
  TDVDMenuLabel* GetCurrentLabel() const;
  // What dialogs outside the designer ask of it (MenuDesignerAccess.h).
  int CurrentMenuLabelIndex() override;
  void ShowPageAndSelectFrame(int page, int frame) override;
  // The menu text of the current label, brought up to date from the label
  // and the page's background; nil when the label has none.
  ISubtitle* GetCurrentSubtitle();
  void btnMenuEditClick(TObject* sender);
  void miEditBackgroundSettingClick(TObject* sender);
  void miEditFrameContextClick(TObject* sender);
  void miChangeFrameClick(TObject* sender);
  void miEditTextClick(TObject* sender);
  void miChangeButtonStyleClick(TObject* sender);
  // A new text on the page, then the Text tab selecting it.
  void miAddTextClick(TObject* sender);
  void actEditElementExecute(TObject* sender);
  // The hidden command runs the action (a link would show the button).
  void btnEditClick(TObject* sender);
  void actEditElementUpdate(TObject* sender);
  // A double click on the only selected element opens its kind's tab.
  void OnItemDblClick(TObject* sender);

  // ---- Preview
  // The menu written, then the saved pages played in the preview frame.
  void btnPreviewClick(TObject* sender);
  TPreviewFrame* PreviewFrame() const { return preview_; }

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  void WMLanguageChanged(TMessage& message);
  // The labels take their menu texts again (blank ones go).
  void RefreshLabels();
  // Frames renumbered and given their slideshow's picture on every page.
  void SetupAllPageItems();
  // Pages from the menu's template (or the default one) for the slideshows
  // beyond every frame; the later pages' texts taken from their labels.
  void AddPagesForUnshownSlideshows();
  void ClearSelection();
  // The templates read once: categories, custom folder, default template.
  void LoadTemplates();
  // A usable template with frames, else the default one; nil (logged) when
  // neither is.
  std::unique_ptr<TDVDMenuRes> UsableTemplate(std::unique_ptr<TDVDMenuRes> res);
  bool IsUsable(const TDVDMenuRes* res) const;
  // The page's background from the custom template folder when the
  // template lives there.
  void ApplyCustomBackground(TDVDMenuPageEx* page, const TDVDMenuRes* res);
  UnicodeString CustomFolder() const;
  UnicodeString NewTempPicture() const;
  Integer MenuHeight() const { return aspect_ == 3 ? 432 : 576; }
  // The page property i, appended when missing.
  void AppendPage(TDVDMenuPageEx* page);
  // Page loading of LoadMenuFromProject and BackgroundLost.
  TDVDMenuPageEx* LoadStoredPage(Integer index, Integer width, Integer height);
  void FrameSaved(TDVDMenuPageEx* page, IMenuFrameObject* frame, TDVDMenuFrame* element);
  void ButtonSaved(TDVDMenuPageEx* page, IMenuButtonObject* button, TDVDMenuButton* element);

  bool modified_ = false;
  TNVProjDoc* document_ = nullptr;
  Integer pageIndex_ = -1;
  bool templatesLoaded_ = false;
  std::unique_ptr<TDVDMenuResMgr> library_;
  std::unique_ptr<TDVDMenuTemplateList> templateList_;
  std::unique_ptr<TDVDMenuPageListEx> pages_;
  TDVDMenuPageControl* pageControl_ = nullptr;
  std::unique_ptr<TDVDMenuPagePropertyList> properties_;
  std::unique_ptr<TDVDMenuPageFrameContextPropertyList> contexts_;
  UnicodeString templatePath_;
  TComPtr<ITimelineObj> menuMusic_;
  Integer aspect_ = 3;
  std::vector<Integer> slideshowFlags_;
  std::vector<TDVDMenuItem*> selection_;
  bool ctrlHeld_ = false;
  TPoint popupPoint_;
  UnicodeString addFramePattern_;
  // Made on the frame's parent on the first preview; the parent owns it.
  TPreviewFrame* preview_ = nullptr;
  // The controls the menu switch turned off, turned on again with it.
  std::vector<TControl*> disabledByMenu_;
};

// Makes the frame on parent (aligned to its client, shown) for the document.
TDVDMenuDesignFrame* CreateDVDMenuDesignFrame(TWinControl* parent, TNVProjDoc* document);
