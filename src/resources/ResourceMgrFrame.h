#pragma once
// The resource panel (TResourceMgrFrame, design
// data/xforms/TResourceMgrFrame.xfm) the personalize page places on one of
// its panels: on the left a column of seven type buttons with the category
// tree under the current one, to the right one view per resource type, of
// which exactly the current one shows (ResourceViews.h: the views register
// their makers; a type without one shows an empty area).
//
// The project mode decides the buttons: standard (0) offers styles and no
// transitions or motions, advanced (1) the reverse; clip art, effects,
// preset music and titles are offered in both. Pressing a type button lays
// the column out for it (ResourcePanelLayout.h), builds its tree, hands the
// view what it uses and shows it; pressing the current one again changes
// nothing. A tree click becomes the current view's category.
//
// Main thread only. The page makes the panel, outlives it and keeps the
// service, the player and the host alive while it lives; the panel owns the
// views and frees them with itself.
#include <array>
#include <functional>

#include "controls/forms/SkinForm.h"
#include "resources/ResourceViews.h"

class TKXSkinButton;
class TKXSkinImage;
class TKXTreeView;
class TTreeNode;

class TResourceMgrFrame : public TSkinFrame {
  LUMIVO_CLASS(TResourceMgrFrame, TSkinFrame)

public:
  explicit TResourceMgrFrame(TComponent* owner);
  ~TResourceMgrFrame() override;
  // Reads and translates the design, makes the views, builds the mode's
  // first tree and prepares the download link.
  void AfterConstruction();

  // ---- Called by the page
  void SetTimelineService(TNVTimelineService* Service);
  void SetPlayer(TVideoPlayer* Player, std::function<void()> OnPlay, std::function<void()> OnStop);
  void SetHost(IResourcePageHost* Host) { host_ = Host; }
  void SetTimeChangedHandler(std::function<void()> Handler) { onTimeChanged_ = std::move(Handler); }
  void SetApplyTransitionToAllHandler(std::function<void()> Handler) { onApplyToAll_ = std::move(Handler); }
  void SetApplyTransitionToSelectionHandler(std::function<void()> Handler) {
    onApplyToSelection_ = std::move(Handler);
  }
  void SetIntroCreditHandler(TIntroCreditChangedProc Handler) { onIntroCredit_ = std::move(Handler); }
  // The project mode (0 standard, 1 advanced); the page calls
  // ApplyProjectMode after it.
  Integer Mode = 0;
  // Shows the mode's buttons and presses its first type (transitions or styles).
  void ApplyProjectMode(Integer NewMode);
  // Shows the stored type (0 to 6; others show nothing more).
  void ShowResourceType(Integer Type);

  TResourceType ResourceType() const { return resourceType_; }
  IResourceView* View(TResourceType Type) const;
  // The download link the views were handed ("" when none).
  const UnicodeString& DownloadLink() const { return downloadLink_; }

  // ---- Components of the design
  TKXSkinButton* btnTranslation = nullptr;
  TKXSkinButton* btnMotion = nullptr;
  TKXSkinButton* btnStyle = nullptr;
  TKXSkinButton* btnClipArt = nullptr;
  TKXSkinButton* btnEffect = nullptr;
  TKXSkinButton* btnPreAudio = nullptr;
  TKXSkinButton* btnCredit = nullptr;
  TKXSkinImage* imgSplit = nullptr;
  TKXTreeView* tvCate = nullptr;

  // ---- Handlers the design binds by name
  void btnTranslationClick(TObject* sender);
  void btnMotionClick(TObject* sender);
  void btnStyleClick(TObject* sender);
  void btnClipArtClick(TObject* sender);
  void btnEffectClick(TObject* sender);
  void btnPreAudioClick(TObject* sender);
  void btnCreditClick(TObject* sender);
  void tvCateClick(TObject* sender);
  void SkinFrameResize(TObject* sender);

private:
  TKXSkinButton* Button(TResourceType Type) const;
  void SelectResourceType(TResourceType Type);
  void PressButton(TResourceType Type);
  TResPanelGeometry ReadGeometry() const;
  void WriteGeometry(const TResPanelGeometry& G);
  // The filler under the last button, down to 3 pixels above the bottom.
  void PlaceSplitImage();
  void FitCategoryTree();
  void LayoutButtons(TResourceType Type);
  void BuildCategoryTree(TResourceType Type);
  // What the view of Type is handed: only the pieces it uses.
  TResourceViewDeps DepsFor(TResourceType Type) const;
  void ShowCurrentView();
  void UpdateViewVisibility();
  void CategoryChosen(TResourceType Type, TTreeNode* Node);
  void PrepareDownloadLink();

  TResourceType resourceType_ = TResourceType::None;
  std::array<IResourceView*, kResourceTypeCount> views_{};
  TNVTimelineService* service_ = nullptr;
  TVideoPlayer* player_ = nullptr;
  IResourcePageHost* host_ = nullptr;
  std::function<void()> onPlay_, onStop_, onTimeChanged_, onApplyToAll_, onApplyToSelection_;
  TIntroCreditChangedProc onIntroCredit_;
  Integer savedTreeHeight_ = 0;
  // The type whose categories the tree holds (None: none built).
  TResourceType treeType_ = TResourceType::None;
  UnicodeString downloadLink_;
};

// Makes the panel on Parent for the mode (aligned to Parent's client, shown).
TResourceMgrFrame* CreateResourceMgrFrame(TWinControl* Parent, Integer Mode);
// The mode the last panel was made for.
Integer ResourcePanelCreationMode();

// The download link from the stored pattern: its "%s" placeholders take the
// product id and "C1". A pattern with any other placeholder gives no link.
UnicodeString FormatDownloadLink(const UnicodeString& Pattern, const UnicodeString& ProductId);
