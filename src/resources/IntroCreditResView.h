#pragma once
// The intro/credit view of the resource panel (TIntroCreditResViewFrame,
// design data/xforms/TIntroCreditResViewFrame.xfm). It lists the installed
// title templates; a click previews the clicked template in the page's
// player; Apply or a double click run the intro/credit editor on the
// selected template (the editor hands the new intro and credit to the
// page); a drag hands the template's position to the page's drop.
//
// Main thread only. The panel makes the view and hands it the host, the
// service, the player and the page's intro/credit handler, which outlive
// it. The list is filled the first time the panel shows the view; its item
// positions are those of the library's fill, which the editor fills too.
// The preview element is made once.
#include "controls/forms/SkinForm.h"
#include "resources/ResMediaViewKit.h"
#include "resources/ResourceEditors.h"
#include "resources/ResourceViews.h"
#include "companions/include/NvBase_TLB.h"

class TAction;
class TActionList;
class TBasicAction;
class TKXButton;
class TKXLabel;
class TKXPhotoView;

class TIntroCreditResViewFrame : public TSkinFrame, public IResourceView {
  LUMIVO_CLASS(TIntroCreditResViewFrame, TSkinFrame)

public:
  explicit TIntroCreditResViewFrame(TComponent* owner);
  ~TIntroCreditResViewFrame() override;
  // Reads and translates the design and sets up the list.
  void AfterConstruction();

  // ---- IResourceView
  TCustomFrame* Frame() override { return this; }
  // Host, service, player and the page's intro/credit handler.
  void SetDependencies(const TResourceViewDeps& deps) override;
  void SelectCategory(Byte, const UnicodeString&) override {}
  void Activate() override;
  void SetDownloadLink(const UnicodeString& link, const UnicodeString& caption) override;

  // ---- Commands
  // With an item selected and no apply of this view running: pauses the
  // page's player and runs the intro/credit editor on the item's template;
  // true when the user confirmed.
  bool ApplyIntroCredit();
  // With exactly one item selected: the preview title plays the template.
  void PreviewIntroCredit();

  // ---- Components of the design
  TKXPhotoView* pvIntroCredit = nullptr;
  TKXButton* btnApplyIntroCredit = nullptr;
  TKXLabel* lblDownloadFreeResource = nullptr;
  TActionList* actUpdate = nullptr;
  TAction* actApply = nullptr;

  // ---- Handlers the design binds by name
  void actApplyExecute(TObject* sender);
  void actUpdateUpdate(TBasicAction* action, bool& handled);
  void SkinFrameMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void pvIntroCreditDblClick(TObject* sender);
  void pvIntroCreditClick(TObject* sender);
  void pvIntroCreditEndDrag(TObject* sender, TObject* target, int x, int y);
  void pvIntroCreditStartDrag(TObject* sender, TDragObject*& dragObject);

  // ---- State
  bool DoubleClicking = false;
  bool Applying = false;
  TIntroCreditChangedProc OnIntroCreditChanged;
  UnicodeString DownloadLink;
  ITimelineObj* PreviewObject() const { return previewObject_.Get(); }
  TResMediaViewKit& Kit() { return kit_; }

private:
  TResMediaViewKit kit_;
  TComPtr<ITimelineObj> previewObject_;
};

TIntroCreditResViewFrame* CreateIntroCreditResViewFrame(TWinControl* parent);
