#pragma once
// The skinned page control (unit KXPageControl): TKXCustomTabControl, the
// platform tab strip drawn from the skin item "TabControl" when the skin has
// it (part 0 the page frame, part 1 the tabs: normal, hot, selected; or the
// other way round when part 0 has the tab states), and TKXPageControl with
// its pages TKXTabSheet, which behave as the platform's page control:
// pages in a list, each with a tab while its TabVisible holds (so tab
// indexes skip the pages with hidden tabs), ActivePage / ActivePageIndex,
// OnChanging and OnChange around a user's change of tab, the sheets'
// OnShow and OnHide as they come and go, Ctrl+Tab and Ctrl+Shift+Tab to the
// next and previous page. Main thread only. A sheet belongs to its owner
// (the form) and lives in its page control's list while it is the sheet's
// PageControl; freeing either takes the sheet out of the list.
#include <vector>

#include "skin/KXSkinEngine.h"
#include "platform/vcl/ComCtrlsTabs.h"

class TKXPageControl;

class TKXCustomTabControl : public TCustomTabControl {
  LUMIVO_CLASS(TKXCustomTabControl, TCustomTabControl)
  LUMIVO_MESSAGES(TKXCustomTabControl)

public:
  explicit TKXCustomTabControl(TComponent* owner);
  ~TKXCustomTabControl() override;

  TSkinName SkinName() const { return skinName_; }
  void SetSkinName(const TSkinName& value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  TSkinItem* SkinItem() const { return item_; }
  // The tab under the mouse (-1 none).
  int HotTab() const { return hot_; }
  void Loaded() override;

protected:
  // Draws the page frame and the tabs from the skin.
  virtual void PaintSkin(TCanvas* canvas);
  void DrawTab(int tabIndex, const TRect& rect, bool active) override;
  void LoadSkin();
  // The skinned rectangle of a tab: its item rectangle reaching 2 pixels
  // further toward the page, so that it joins the frame.
  TRect SkinTabRect(int index);

  void WMPaint(TMessage& m);
  void WMEraseBkgnd(TMessage& m);
  void WMMouseMove(TMessage& m);
  void WMScroll(TMessage& m);
  void CMMouseLeave(TMessage& m);
  void CMSkinChanged(TMessage& m);

private:
  TSkinItemPart* FramePart() const;
  TSkinItemPart* TabPart() const;
  // The strip of the tabs (without the page), to repaint on hot changes.
  TRect TabBand();

  bool tabsFirst_ = false;
  TSkinItem* item_ = nullptr;
  TSkinName skinName_ = u"TabControl";
  int hot_ = -1;
  bool transparent_ = false;
  TCanvas paintCanvas_;
};

class TKXTabSheet : public TWinControl {
  LUMIVO_CLASS(TKXTabSheet, TWinControl)
  LUMIVO_MESSAGES(TKXTabSheet)

public:
  explicit TKXTabSheet(TComponent* owner);
  ~TKXTabSheet() override;

  TKXPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TKXPageControl* value);
  // The position in the page control's list; EListError "%d is an invalid
  // PageIndex value.  PageIndex must be between 0 and %d" out of range.
  int PageIndex() const;
  void SetPageIndex(int value);
  // The index of the sheet's tab among the tabs shown (-1: none).
  int TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  // Shows the tab highlighted; EInvalidOperation "PageControl must first be
  // assigned" without a page control.
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool value);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

protected:
  void CreateParams(TCreateParams& params) override;
  // Read from a form file inside a page control: the sheet becomes its page.
  void SetParentComponent(TComponent* value) override;
  void CMTextChanged(TMessage& m);
  void CMShowingChanged(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void WMEraseBkgnd(TMessage& m);

private:
  friend class TKXPageControl;
  bool TabShowing() const { return tabShowing_; }
  void UpdateTabShowing();

  TKXPageControl* pageControl_ = nullptr;
  int imageIndex_ = -1;
  bool tabVisible_ = true;
  bool tabShowing_ = false;
  bool highlighted_ = false;
};

class TKXPageControl : public TKXCustomTabControl {
  LUMIVO_CLASS(TKXPageControl, TKXCustomTabControl)
  LUMIVO_MESSAGES(TKXPageControl)

public:
  explicit TKXPageControl(TComponent* owner);
  ~TKXPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // EListError "List index out of bounds (%d)" out of range.
  TKXTabSheet* Pages(int index) const;
  TKXTabSheet* ActivePage() const { return activePage_; }
  // Ignored for a sheet of another page control.
  void SetActivePage(TKXTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int value);
  // The next (or previous) page from current (nil: the first or last), with
  // a shown tab when checkTabVisible; nil when there is none.
  TKXTabSheet* FindNextPage(TKXTabSheet* current, bool goForward, bool checkTabVisible) const;
  // Activates the next (or previous) page with a shown tab as the user does
  // (OnChanging may refuse; OnChange after).
  void SelectNextPage(bool goForward, bool checkTabVisible = true);
  void SetTabIndex(int value) override;
  void Loaded() override;

protected:
  bool CanShowTab(int tabIndex) override;
  int GetImageIndex(int tabIndex) override;
  void Change() override;
  void ShowControl(TControl* control);
  // Activates the page of the current tab, or none.
  void UpdateActivePage();
  void Notification(TComponent* component, TOperation operation) override;
  void CMDialogKey(TMessage& m);

private:
  friend class TKXTabSheet;
  // The page of tab i (pages with hidden tabs skipped); nil when none.
  TKXTabSheet* PageOfTab(int tabIndex) const;
  void InsertPage(TKXTabSheet* page);
  void RemovePage(TKXTabSheet* page);
  void InsertTab(TKXTabSheet* page);
  void DeleteTab(TKXTabSheet* page, int index);
  void MoveTab(int curIndex, int newIndex);
  void ChangeActivePage(TKXTabSheet* page);

  std::vector<TKXTabSheet*> pages_;
  TKXTabSheet* activePage_ = nullptr;
  bool changingActivePage_ = false;
};
