#pragma once
// The effect view of the resource panel (TEffectResViewFrame, design
// data/xforms/TEffectResViewFrame.xfm). It lists the installed effects; a
// click previews the clicked effect over the picture at the timeline cursor
// in the page's player; Apply, Enter or a double click put the selected
// effect on the effect row at the cursor; a drag hands the effect file to
// the page's drop.
//
// Main thread only. The panel makes the view and hands it the host, the
// service and the player, which outlive it. The list is filled the first
// time the panel shows the view; the preview element is made once.
#include "controls/forms/SkinForm.h"
#include "resources/ResMediaViewKit.h"
#include "resources/ResourceViews.h"
#include "companions/include/NvBase_TLB.h"

class TAction;
class TActionList;
class TBasicAction;
class TKXButton;
class TKXPhotoView;

class TEffectResViewFrame : public TSkinFrame, public IResourceView {
  LUMIVO_CLASS(TEffectResViewFrame, TSkinFrame)

public:
  explicit TEffectResViewFrame(TComponent* owner);
  ~TEffectResViewFrame() override;
  // Reads and translates the design and sets up the list.
  void AfterConstruction();

  // ---- IResourceView
  TCustomFrame* Frame() override { return this; }
  void SetDependencies(const TResourceViewDeps& deps) override { kit_.Take(deps); }
  void SelectCategory(Byte, const UnicodeString&) override {}
  // Fills the list the first time.
  void Activate() override;
  void SetDownloadLink(const UnicodeString&, const UnicodeString&) override {}

  // ---- Commands
  // Stops the page's player and puts the selected effect on the effect row
  // at the cursor; true when it was placed.
  bool ApplyEffect();
  // With the sending list holding exactly one selected item: the preview
  // element plays the item's effect over the picture at the cursor.
  void PreviewEffect(TObject* sender);

  // ---- Components of the design
  TKXPhotoView* pvEffect = nullptr;
  TKXButton* btnApplyEffect = nullptr;
  TActionList* actUpdate = nullptr;
  TAction* actApply = nullptr;

  // ---- Handlers the design binds by name
  void actApplyExecute(TObject* sender);
  void actUpdateUpdate(TBasicAction* action, bool& handled);
  void pvEffectDblClick(TObject* sender);
  void pvEffectClick(TObject* sender);
  void pvEffectEndDrag(TObject* sender, TObject* target, int x, int y);
  void pvEffectKeyDown(TObject* sender, Word& key, TShiftState shift);
  void pvEffectMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void pvEffectStartDrag(TObject* sender, TDragObject*& dragObject);

  ITimelineObj* PreviewObject() const { return previewObject_.Get(); }
  TResMediaViewKit& Kit() { return kit_; }

private:
  TResMediaViewKit kit_;
  TComPtr<ITimelineObj> previewObject_;
  TCursorSnapshot previewSnapshot_;
};

TEffectResViewFrame* CreateEffectResViewFrame(TWinControl* parent);
