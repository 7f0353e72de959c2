#pragma once
// The Edit DVD Menu dialog (TEditDVDMenuForm, design
// data/xforms/TEditDVDMenuForm.xfm): a page control with one tab each for
// the edited page's background, the menu music, what the selected thumbnail
// plays, the frame style, the texts and the button style, and OK.
//
// Tabs. Each tab's content is an IEditMenuTab made the first time the tab
// is shown (at most once) by the factory registered for it with
// SetEditMenuTabFactory; a tab without a factory stays an empty sheet. The
// tabs' own units register their factories.
//
// Committing. Before every tab change and before closing, the tabs that
// exist commit in the order background, thumbnail, music (a tab never shown
// commits nothing). Closing (OK, Esc, the close box) is refused while a tab
// says it cannot close (as the music tab does with its box ticked and no
// file chosen).
//
// Main thread only; ShowEditDVDMenu makes, runs and frees the dialog. The
// sheets own the tabs' frames; the dialog owns the tab objects, which die
// before the sheets.
#include <functional>
#include <memory>

#include "controls/KXButton.h"
#include "controls/KXPageControl.h"
#include "controls/forms/SkinForm.h"
#include "menudesign/EditDVDMenuEntry.h"

class TDVDMenuPageEx;

// One tab's content.
class IEditMenuTab {
public:
  virtual ~IEditMenuTab() = default;
  // Each time the tab is shown (after it was made).
  virtual void TabShown() {}
  // Stores what the tab holds into the designer's lists; stops previews.
  virtual void Commit() {}
  // False, after telling the user, when the dialog may not close.
  virtual bool CanClose() { return true; }
};

// What a tab's factory gets: the dialog's context and the tab's sheet.
struct TEditMenuTabSite {
  TKXTabSheet* Sheet = nullptr;
  const TEditDVDMenuContext* Context = nullptr;
  bool SelectLast = false;  // for the Text tab
  // The Thumbnail and Frame Style tabs' frame number (1-based), from the
  // page's selection.
  int FrameNumber = 1;
  // The style tabs' current picture file, from the page's selection.
  UnicodeString PictureFile;
};
using TEditMenuTabFactory = std::function<std::unique_ptr<IEditMenuTab>(const TEditMenuTabSite& site)>;
// Registers the factory of a tab (empty: none); returns the previous one.
TEditMenuTabFactory SetEditMenuTabFactory(TEditMenuTab tab, TEditMenuTabFactory factory);

class TEditDVDMenuForm : public TSkinForm {
  LUMIVO_CLASS(TEditDVDMenuForm, TSkinForm)

public:
  explicit TEditDVDMenuForm(TComponent* owner);
  ~TEditDVDMenuForm() override;

  void SetContext(const TEditDVDMenuContext& context, TEditMenuTab startTab, bool selectLast);
  TEditMenuTab CurrentTab() const { return currentTab_; }
  // The tab's content, nil until the tab was first shown (or without factory).
  IEditMenuTab* Tab(TEditMenuTab tab) const { return tabs_[size_t(tab)].get(); }
  bool TabMade(TEditMenuTab tab) const { return made_[size_t(tab)]; }
  TDVDMenuPageEx* EditedPage() const;

  TKXPageControl* pcEditMenu = nullptr;
  TKXTabSheet* tsBackground = nullptr;
  TKXTabSheet* tsBackMusic = nullptr;
  TKXTabSheet* tsThumbnail = nullptr;
  TKXTabSheet* tsFramestyle = nullptr;
  TKXTabSheet* tsText = nullptr;
  TKXTabSheet* tsButtonStyle = nullptr;
  TKXButton* btnOK = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void SkinFormKeyPress(TObject* sender, WideChar& key);
  void pcEditMenuChange(TObject* sender);

  // Makes the current tab active, its content on first show, then its
  // every-show step.
  void ShowCurrentTab();
  // Background, thumbnail, music: the tabs that exist.
  void CommitTabs();
  // The Thumbnail tab's frame number and the style tabs' picture file; both
  // select the page's first frame when nothing suitable is selected.
  int ThumbnailFrameNumber() const;
  UnicodeString SelectedPictureFile() const;

private:
  TKXTabSheet* Sheet(TEditMenuTab tab) const;

  TEditDVDMenuContext context_;
  TEditMenuTab currentTab_ = TEditMenuTab::Background;
  bool selectLast_ = false;
  std::unique_ptr<IEditMenuTab> tabs_[kEditMenuTabCount];
  bool made_[kEditMenuTabCount] = {};
};
