#pragma once
// The clip-art view of the resource panel (TClipArtRewViewFrame, design
// data/xforms/TClipArtRewViewFrame.xfm). It lists the installed clip art of
// one group, of every group under group headings, or the user's favourite
// clip art; a click previews the clicked clip art over the picture at the
// timeline cursor in the page's player; Apply, Enter, the menu or a double
// click run the clip-art editor on a new element and, when the user
// confirms, put it on the clip-art row at the cursor; a drag hands the
// clip-art file to the page's drop.
//
// Main thread only. The panel makes the view and hands it the host, the
// service and the player, which outlive it. The list is filled again on
// every change of the category code; the preview element is made once.
#include <memory>

#include "controls/forms/SkinForm.h"
#include "resources/ResMediaViewKit.h"
#include "resources/ResourceViews.h"
#include "companions/include/NvBase_TLB.h"

class TAction;
class TActionList;
class TBasicAction;
class TKXButton;
class TKXLabel;
class TKXPhotoView;
class TMenuItem;
class TPopupMenu;

// The clip-art categories: the favourites, every group, then one group each.
enum class TClipArtCategory : Byte { Favorite = 0, All = 1, FirstGroup = 2, None = 7 };

class TClipArtRewViewFrame : public TSkinFrame, public IResourceView {
  LUMIVO_CLASS(TClipArtRewViewFrame, TSkinFrame)

public:
  explicit TClipArtRewViewFrame(TComponent* owner);
  ~TClipArtRewViewFrame() override;
  // Reads and translates the design, sets up the list and the menu.
  void AfterConstruction();

  // The panel's category choice: the caption is kept; a new code fills the
  // list (a code chosen while a fill runs is filled when that fill ends).
  void SelectClipArtCategory(Byte code, const UnicodeString& caption);

  // ---- IResourceView
  TCustomFrame* Frame() override { return this; }
  void SetDependencies(const TResourceViewDeps& deps) override { kit_.Take(deps); }
  void SelectCategory(Byte code, const UnicodeString& caption) override { SelectClipArtCategory(code, caption); }
  void Activate() override {}
  void SetDownloadLink(const UnicodeString& link, const UnicodeString& caption) override;

  // ---- Commands
  // With exactly one item selected: the clip-art editor on a new element of
  // the item's clip over the picture at the cursor; on OK the element goes
  // on the clip-art row. True when it was placed.
  bool ApplyClipArt();
  // With the sending list holding exactly one selected item: the preview
  // element plays the item's clip over the picture at the cursor.
  void PreviewClipArt(TObject* sender);
  // The popup's items for a right click: Apply with one item selected, the
  // favourites item adding (or, in the favourites, removing).
  void PrepareClipArtPopup();
  void AddFavoriteClipArts();
  void RemoveFavoriteClipArts();

  // ---- Components of the design
  TKXPhotoView* pvClipArt = nullptr;
  TKXButton* btnApplyClipart = nullptr;
  TKXLabel* lblDownloadFreeResource = nullptr;
  TPopupMenu* pmClipart = nullptr;
  TMenuItem *miApply = nullptr, *miAddOrDelete = nullptr;
  TActionList* actUpdate = nullptr;
  TAction* actApply = nullptr;

  // ---- Handlers the design binds by name
  void actApplyExecute(TObject* sender);
  void miApplyClick(TObject* sender);
  void miAddOrDeleteClick(TObject* sender);
  void actUpdateUpdate(TBasicAction* action, bool& handled);
  void pvClipArtDblClick(TObject* sender);
  void pvClipArtClick(TObject* sender);
  void pvClipArtEndDrag(TObject* sender, TObject* target, int x, int y);
  void pvClipArtKeyDown(TObject* sender, Word& key, TShiftState shift);
  void pvClipArtMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void pvClipartStartDrag(TObject* sender, TDragObject*& dragObject);

  // ---- State
  bool DoubleClicking = false;
  Byte Category = static_cast<Byte>(TClipArtCategory::None);
  UnicodeString CategoryCaption;
  Byte FavoriteMenuMode = 1;  // 1 add, 0 remove
  UnicodeString DownloadLink;
  ITimelineObj* PreviewObject() const { return previewObject_.Get(); }
  TResMediaViewKit& Kit() { return kit_; }

private:
  TResMediaViewKit kit_;
  TComPtr<ITimelineObj> previewObject_;
  // The picture the preview element shows its clip over.
  TCursorSnapshot previewSnapshot_;
};

// Makes the view as a child of parent (client-aligned).
TClipArtRewViewFrame* CreateClipArtRewViewFrame(TWinControl* parent);
