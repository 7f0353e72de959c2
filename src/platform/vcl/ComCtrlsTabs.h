#pragma once
// The control library's tab strip: TCustomTabControl / TTabControl on the
// "SysTabControl32" window (platform/user/CommCtrlTab.h). The tabs are a
// string list with objects kept by the control and mirrored into the
// window (so a re-made window shows them again); TabIndex is the selected
// tab (-1 none). A user's change of tab asks CanChange (OnChanging) first
// and reports Change (OnChange) after; setting TabIndex reports nothing.
// The page area (DisplayRect) is where the children are aligned. The
// user-interface thread only.
#include <memory>
#include <utility>
#include <vector>

#include "platform/user/CommCtrlTab.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

class TCustomTabControl;

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
extern const TEnumTypeInfo TabPositionTypeInfo;
extern const TEnumTypeInfo TabStyleTypeInfo;

using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;
using TDrawTabEvent = std::function<void(TCustomTabControl* control, int tabIndex, const TRect& rect, bool active)>;
using TTabGetImageEvent = std::function<void(TObject* sender, int tabIndex, int& imageIndex)>;

// The tabs of a tab control.
class TTabStrings : public TStrings {
  LUMIVO_CLASS(TTabStrings, TStrings)

public:
  explicit TTabStrings(TCustomTabControl* control = nullptr) : control_(control) {}
  int Count() const override { return static_cast<int>(tabs_.size()); }
  UnicodeString Get(int index) const override;
  void Put(int index, const UnicodeString& s) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  void Insert(int index, const UnicodeString& s) override;
  void Delete(int index) override;
  void Clear() override;

private:
  friend class TCustomTabControl;
  void Check(int index) const;
  TCustomTabControl* control_;
  std::vector<std::pair<UnicodeString, TObject*>> tabs_;
};

class TCustomTabControl : public TWinControl {
  LUMIVO_CLASS(TCustomTabControl, TWinControl)
  LUMIVO_MESSAGES(TCustomTabControl)

public:
  explicit TCustomTabControl(TComponent* owner);
  ~TCustomTabControl() override;

  TStrings* Tabs() const { return tabs_.get(); }
  void SetTabs(TStrings* value) { tabs_->Assign(value); }
  int TabIndex() const;
  virtual void SetTabIndex(int value);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool value) { SetStyleValue(multiLine_, value); }
  TTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TTabPosition value);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle value);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool value) { SetStyleValue(hotTrack_, value); }
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool value) { SetStyleValue(ownerDraw_, value); }
  bool RaggedRight() const { return raggedRight_; }
  void SetRaggedRight(bool value) { SetStyleValue(raggedRight_, value); }
  bool ScrollOpposite() const { return scrollOpposite_; }
  void SetScrollOpposite(bool value) { SetStyleValue(scrollOpposite_, value); }
  // Fixed tab sizes (0: from the contents).
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int value);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);

  // The page area (client coordinates).
  TRect DisplayRect();
  int IndexOfTabAt(int x, int y);
  TRect TabRect(int index);
  int RowCount();
  // Shows or clears the tab's highlight (TCM_HIGHLIGHTITEM).
  void SetHighlighted(int index, bool value);

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  TDrawTabEvent OnDrawTab;
  TTabGetImageEvent OnGetImageIndex;
  // The canvas of DrawTab (bound to the window's painting then).
  TCanvas* Canvas() const { return canvas_.get(); }

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void AdjustClientRect(TRect& rect) override;
  void Notification(TComponent* component, TOperation operation) override;
  virtual bool CanChange();
  virtual void Change();
  virtual bool CanShowTab(int tabIndex) { return true; }
  virtual int GetImageIndex(int tabIndex);
  virtual void DrawTab(int tabIndex, const TRect& rect, bool active);
  // The images of every tab are asked again.
  void UpdateTabImages();
  // The window's item of a tab (text, image, object) written again.
  void UpdateTab(int index);

  void CNNotify(TMessage& m);
  void CNDrawItem(TMessage& m);
  void CMFontChanged(TMessage& m);
  void WMSize(TMessage& m);
  // Mouse messages reach the window's own handling before the control's.
  void WMMouseButton(TMessage& m);

private:
  friend class TTabStrings;
  void SetStyleValue(bool& flag, bool value);
  void InsertTabItem(int index);
  void SendTabItem(UINT msg, int index);
  DWORD TabStyle() const;

  std::unique_ptr<TTabStrings> tabs_;
  std::unique_ptr<TCanvas> canvas_;
  TCustomImageList* images_ = nullptr;
  int savedIndex_ = -1;  // TabIndex while the window does not exist
  bool multiLine_ = false;
  TTabPosition tabPosition_ = tpTop;
  TTabStyle style_ = tsTabs;
  bool hotTrack_ = false;
  bool ownerDraw_ = false;
  bool raggedRight_ = false;
  bool scrollOpposite_ = false;
  int tabHeight_ = 0;
  int tabWidth_ = 0;
};

class TTabControl : public TCustomTabControl {
  LUMIVO_CLASS(TTabControl, TCustomTabControl)

public:
  explicit TTabControl(TComponent* owner) : TCustomTabControl(owner) {}
};
