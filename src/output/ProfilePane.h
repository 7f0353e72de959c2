#pragma once
// The profile chooser: a borderless drop-down in which the user picks an
// output profile. A column of categories on the left, the profiles of the
// active category on the right (picture, bold name, wrapped description),
// a skinned vertical scroll bar for long lists, hover highlighting, keys, a
// "recent" category of the last ten choices and a delete button on rows of
// recent and custom categories.
//
// The pane is a top-level pop-up (WS_POPUP, tool window, drop shadow class
// style, never activated) on the machinery of a combo box's dropped list:
// PopupAt shows it top-most without activating it and takes the mouse
// capture and the keyboard focus, as a desktop menu does; a click outside,
// Escape, Enter, a choice or a lost capture (another program took the
// pointer) close it again (CloseUp), and the focus goes back where it was.
//
// Rows are hit-tested, and the delete button placed, from the top they are
// painted at (the row area's margin included); the delete button goes back
// onto its row after every scroll.
//
// The pane owns its profile lists and categories (TProfileOwner), loaded
// once by LoadProfiles. Main thread only; timer 11 (250 ms) switches the
// category a hovered category row names.
#include <functional>
#include <memory>

#include "controls/KXSkinButton.h"
#include "output/OutputProfiles.h"
#include "platform/vcl/Controls.h"

class TNCScrollBar;
class TSkinItem;

class TProfilePane : public TCustomControl, public TProfileOwner {
  LUMIVO_CLASS(TProfilePane, TCustomControl)
  LUMIVO_MESSAGES(TProfilePane)

public:
  static constexpr UINT_PTR kHoverTimer = 11;
  static constexpr UINT kHoverDelay = 250;  // ms over a category row before it is shown
  static constexpr int kRecentLimit = 10;

  explicit TProfilePane(TComponent* owner);
  ~TProfilePane() override;

  // Loads the category file, the profile file and the custom-profile file
  // (a missing file gives an empty list), then fits the size.
  void LoadProfiles(const UnicodeString& CategoryFile, const UnicodeString& ProfileFile,
                    const UnicodeString& CustomFile = UnicodeString());
  // Shows the pane at a screen point (with the current size, or the one
  // given), moved onto the desktop, top-most, not activated; takes the
  // capture and the keyboard.
  void PopupAt(int X, int Y);
  void PopupAt(int X, int Y, int AWidth, int AHeight);
  // Hides the pane (releasing the capture) and raises OnCloseUp.
  void CloseUp();
  bool IsPoppedUp() const { return poppedUp_; }

  // The chosen profile: by SelectedProfileID in the custom list, then the
  // main list; nil for none.
  TProfileItem* SelectedProfile() const;
  Integer SelectedProfileID() const { return selectedProfileId_; }
  void SetSelectedProfileID(Integer Value);
  int ActiveCategory() const { return activeCategory_; }
  void SetActiveCategory(int Value);
  int HotCategory() const { return hotCategory_; }
  void SetHotCategory(int Value);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int Value);
  int HotItem() const { return hotItem_; }
  void SetHotItem(int Value);
  int CategoryScroll() const { return categoryScroll_; }
  void SetCategoryScroll(int Value);
  // The chosen profile goes to the front of the recent category (at most ten).
  void AddToRecent();
  // Takes a row out of a recent or custom category.
  void DeleteItem(int Row);

  // 0 outside the client area, 1 elsewhere, 2 on a category row, 3 on a
  // profile row (client coordinates); Apply makes the row hot.
  int HitTest(int X, int Y, bool Apply);
  void RecalcSize();
  void LayoutItems();
  // Measures (and caches on the profile) its row in a kind of category.
  TProfileRowSize MeasureItem(TProfileItem* Item, int AvailableWidth, TProfileCategoryKind Kind);
  void ScrollItemsBy(int DX, int DY);
  void ScrollIntoView(int Row);

  // ---- Geometry (client coordinates) ------------------------------------------------------------
  TRect CategoryRect();
  TRect ItemsRect();
  int CategoryWidth() const { return categoryWidth_; }
  int CategoryRowHeight() const { return categoryRowHeight_; }
  int VisibleCategoryRows();
  // The top at which a row of the active category is painted (and hit).
  int RowTop(int Row);
  int RowHeight(int Row);
  // Where a row's texts start: past the picture and its gap.
  int TextIndent() const;
  int VertScroll() const { return vertScroll_; }
  int HorzScroll() const { return horzScroll_; }
  int RowAreaWidth() const { return rowAreaWidth_; }
  bool ScrollBarShown() const { return scrollBarShown_; }
  TProfileCategory* ActiveCategoryObject();

  // ---- Properties ----------------------------------------------------------------------------------
  bool ShowCategory() const { return showCategory_; }
  void SetShowCategory(bool Value);
  bool AutoWidth() const { return autoWidth_; }
  void SetAutoWidth(bool Value);
  int CategorySpacing() const { return categorySpacing_; }
  void SetCategorySpacing(int Value);
  int ItemSpacing() const { return itemSpacing_; }
  void SetItemSpacing(int Value);
  int CateIconWidth() const { return cateIconWidth_; }
  void SetCateIconWidth(int Value);
  int ItemIconWidth() const { return itemIconWidth_; }
  void SetItemIconWidth(int Value);
  int IconSpacing() const { return iconSpacing_; }
  void SetIconSpacing(int Value);
  int Margin() const { return margin_; }
  void SetMargin(int Value);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor Value);
  TColor ActiveCateColor() const { return activeCateColor_; }
  void SetActiveCateColor(TColor Value);
  TColor ActiveItemColor() const { return activeItemColor_; }
  void SetActiveItemColor(TColor Value);
  TColor FocusItemColor() const { return focusItemColor_; }
  void SetFocusItemColor(TColor Value);
  const UnicodeString& CateImagesSkin() const { return cateImagesSkin_; }
  void SetCateImagesSkin(const UnicodeString& Value);
  const UnicodeString& ItemImagesSkin() const { return itemImagesSkin_; }
  void SetItemImagesSkin(const UnicodeString& Value);

  TAssociateSkinButton* DeleteButton() const { return deleteButton_; }
  TAssociateSkinButton* CateUpButton() const { return cateUpButton_; }
  TAssociateSkinButton* CateDownButton() const { return cateDownButton_; }
  TAssociateSkinButton* CustomButton() const { return customButton_; }
  TNCScrollBar* ScrollBar() const { return scrollBar_.get(); }

  TProfileCategoryList* Categories() { return &categories_; }
  TProfileItemList* Profiles() { return &profiles_; }
  TProfileItemList* CustomProfileList() { return &custom_; }

  // The text colour on a fill: each channel at most 180 becomes 255, each
  // above it 0.
  static TColor ContrastColor(TColor Fill);

  // ---- TProfileOwner -----------------------------------------------------------------------------
  TProfileItemList* MainProfiles() override { return &profiles_; }
  TProfileItemList* CustomProfiles() override { return &custom_; }
  TProfileCategoryList* ProfileCategories() override { return &categories_; }
  bool ShowsCategories() const override { return showCategory_; }

  // ---- Events --------------------------------------------------------------------------------------
  TNotifyEvent OnSelect;   // after a choice
  TNotifyEvent OnCloseUp;  // after hiding
  TNotifyEvent OnChange;   // the chosen row or id changed
  // Before a click chooses; Allow starts as the profile's Enabled.
  std::function<void(TObject* Sender, TProfileItem* Item, bool& Allow)> OnCanSelect;
  std::function<void(TObject* Sender, TProfileCategory* Category, TProfileItem* Item)> OnDeleteItem;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Paint() override;
  void WndProc(TMessage& message) override;
  void SetBounds(int left, int top, int width, int height) override;

  void WMMouseMove(TMessage& m);
  void WMLButtonDown(TMessage& m);
  void WMLButtonUp(TMessage& m);
  void WMMouseWheel(TMessage& m);
  void WMCaptureChanged(TMessage& m);
  void WMNCMouseLeave(TMessage& m);
  void WMTimer(TMessage& m);
  void WMKeyDown(TMessage& m);
  void WMGetDlgCode(TMessage& m);
  void WMVScroll(TMessage& m);
  void WMNCCalcSize(TMessage& m);
  void WMNCPaint(TMessage& m);
  void WMMouseActivate(TMessage& m);
  void WMSize(TMessage& m);
  void WMLanguageChanged(TMessage& m);
  void CMSkinChanged(TMessage& m);
  void CMFontChanged(TMessage& m);

private:
  void ProfilesChanged(TObject* Sender);
  void CustomChanged(TObject* Sender);
  void PlaceButtons();
  void PlaceDeleteButton();
  void UpdateArrowButtons();
  void LookUpSkins();
  void ResetCategoryLayouts();
  void RepaintItems();
  void Choose(int Row, bool AskCanSelect);
  void PaintCategories(TCanvas* C);
  void PaintItems(TCanvas* C);
  void DrawPicture(TCanvas* C, TSkinItem* Item, const UnicodeString& Name, const TRect& Box);
  void MeasureText(const UnicodeString& Text, bool Bold, int WrapWidth, int& Width, int& Height);
  int ClientWidthFor(int WindowWidth);
  int ScrollMax();
  int ScrollPage();
  void SetScrollPosition(int Position);
  void ActivateCategoryOf(TProfileItem* Item);
  int InternalCategoryIndex() const { return showCategory_ ? activeCategory_ : 0; }
  int TotalRowsHeight();
  void LeftButton(TMessage& m, bool Up);

  TProfileCategoryList categories_{this};
  TProfileItemList profiles_;
  TProfileItemList custom_;
  TProfileCategory internal_{this};  // kind all, while the category column is hidden

  std::unique_ptr<TNCScrollBar> scrollBar_;
  TAssociateSkinButton* deleteButton_ = nullptr;
  TAssociateSkinButton* cateUpButton_ = nullptr;
  TAssociateSkinButton* cateDownButton_ = nullptr;
  TAssociateSkinButton* customButton_ = nullptr;
  TSkinItem* cateImages_ = nullptr;
  TSkinItem* itemImages_ = nullptr;

  int activeCategory_ = -1;
  int hotCategory_ = -1;
  int itemIndex_ = -1;
  int hotItem_ = -1;
  Integer selectedProfileId_ = 0;
  int pressedItem_ = -1;
  int categoryScroll_ = 0;
  int vertScroll_ = 0;
  int horzScroll_ = 0;
  int categoryWidth_ = 0;
  int categoryRowHeight_ = 20;
  int rowAreaWidth_ = 0;
  int largestRowHeight_ = 0;
  bool scrollBarShown_ = false;
  POINT lastCursor_{-100000, -100000};
  int lastLanguageId_ = 0;
  bool pendingScroll_ = false;
  bool mouseInside_ = false;
  bool ncClick_ = false;
  int mouseMessageDepth_ = 0;
  int paintDepth_ = 0;
  bool poppedUp_ = false;
  HWND focusBefore_ = nullptr;
  UnicodeString categoryFile_, profileFile_, customFile_;

  bool showCategory_ = true;
  bool autoWidth_ = true;
  int categorySpacing_ = 10;
  int itemSpacing_ = 6;
  int cateIconWidth_ = 16;
  int itemIconWidth_ = 35;
  int iconSpacing_ = 6;
  int margin_ = 4;
  TColor borderColor_ = 0;
  TColor activeCateColor_ = 8943725;
  TColor activeItemColor_ = 8943725;
  TColor focusItemColor_ = 16048082;
  UnicodeString cateImagesSkin_;
  UnicodeString itemImagesSkin_;
};
