#pragma once
// The slideshow sort view (TSlideshowSortFrame, design
// data/xforms/TSlideshowSortFrame.xfm): the organize page's expanded view, a
// large grid of the current slideshow's media that covers the page's preview
// and media strip. The media can be sorted (date taken, date modified, file
// name, random), dragged into order, shown in three sizes, deleted and
// turned; adding and editing go back to the page through the callbacks, so
// the page's add run and clip editor serve unchanged. Every new order is
// written into the document at once (ApplyOrderToDocument).
//
// Main thread only. The page makes the view on its first expand and owns it;
// the document outlives both. The track handed to LoadTrack is held counted.
#include <functional>

#include "controls/forms/SkinForm.h"
#include "organize/Organize.h"
#include "companions/include/EditService_TLB.h"

class TAction;
class TActionList;
class TBasicAction;
class TKXButton;
class TKXPhotoView;
class TKXSkinButton;
class TKXSkinImage;
class TMenuItem;
class TNVProjDoc;
class TPopupMenu;
class IPhotoThumbItem;

// The grid's sort keys (the photo list's keys).
enum class TMediaSortKey : Integer { DateTaken = 6, DateModified = 4, FileName = 2, Random = 8 };

// Where a number label stands for a thumbnail width: its font size in
// points, pixels above the picture's bottom and pixels moved right.
struct TMediaLabelPlace {
  int FontSize, Above, ShiftRight;
};
TMediaLabelPlace MediaLabelPlace(int thumbWidth);

class TSlideshowSortFrame : public TSkinFrame {
  LUMIVO_CLASS(TSlideshowSortFrame, TSkinFrame)

public:
  explicit TSlideshowSortFrame(TComponent* owner);
  ~TSlideshowSortFrame() override;
  // Reads and translates the design, widens the buttons for a language other
  // than English, sets up the grid (120 x 110 thumbnails) and the sort button.
  void AfterConstruction();

  void SetDocument(TNVProjDoc& document) { document_ = &document; }
  // Holds the track and reloads the grid from it.
  void LoadTrack(ITimelineTrack* track);
  ITimelineTrack* Track() const { return track_.Get(); }
  // One item per media of the track, in order.
  void Reload();
  // The add menu's captions and the DV camcorder item for the project mode.
  void UpdateAddMenus(Integer projectMode);

  void SortBy(TMediaSortKey key);
  void ApplyOrderToDocument();
  // 0 list (no reordering by dragging), 1 small, 2 normal, 3 large.
  void SetViewSize(Integer size);
  void EditSelected();
  void DeleteSelected();
  // btnSort is enabled while the grid holds more than one item.
  void UpdateSortButton();

  // Set by the page; each is called only when set.
  std::function<void(TMediaSourceKind kind)> OnAddMedia;
  std::function<void(Integer slideshowIndex)> OnRefreshCover;
  std::function<void(bool collapse)> OnCollapse;
  std::function<void(Integer mediaIndex, bool captions)> OnEditClip;
  // Turning the selected photos (direction 3 left, 1 right): the page's command.
  std::function<void(Integer direction)> OnRotate;

  // ---- Components of the design
  TKXSkinImage* imgBtnStatus = nullptr;
  TKXSkinButton* btnAdd = nullptr;
  TKXSkinButton* btnAddMedia = nullptr;
  TKXSkinButton* btnRotateClockwise = nullptr;
  TKXSkinButton* btnRotateCounterClockwise = nullptr;
  TKXSkinButton* btnEdit = nullptr;
  TKXSkinButton* btnDelete = nullptr;
  TKXSkinButton* btnSort = nullptr;
  TKXSkinButton* btnViewstyle = nullptr;
  TKXButton* btnSwitch = nullptr;
  TKXPhotoView* pvVideoTrack = nullptr;
  TPopupMenu* pmsort = nullptr;
  TMenuItem *DataPictureTaken1 = nullptr, *DataModified1 = nullptr, *FileName1 = nullptr, *Random1 = nullptr;
  TPopupMenu* pmAdd = nullptr;
  TMenuItem *miAddPhotoAndVideo = nullptr, *miAddBalckClip = nullptr, *miFromDevice = nullptr,
            *miAddFromDVCamcorder = nullptr;
  TPopupMenu* pmViewStyle = nullptr;
  TMenuItem *pmListView = nullptr, *pmSmallView = nullptr, *pmNomalView = nullptr, *pmLargeView = nullptr,
            *N1 = nullptr, *pmEditPhoto = nullptr, *pmEditVideo = nullptr;
  TActionList* actList = nullptr;
  TAction *actPictureTaken = nullptr, *actDataModified = nullptr, *actFileName = nullptr, *actRandom = nullptr,
          *actEdit = nullptr, *actDelete = nullptr;

  // ---- Handlers the design binds by name
  void btnAddClick(TObject* sender);
  void miAddPhotoAndVideoClick(TObject* sender);
  void miAddBalckClipClick(TObject* sender);
  void miFromDeviceClick(TObject* sender);
  void miAddFromDVCamcorderClick(TObject* sender);
  void btnAddMediaClick(TObject* sender);
  void pvVideoTrackDblClick(TObject* sender);
  void actEditExecute(TObject* sender);
  void actDeleteExecute(TObject* sender);
  void pvVideoTrackKeyDown(TObject* sender, Word& key, TShiftState shift);
  void btnRotateClockwiseClick(TObject* sender);
  void btnRotateCounterClockwiseClick(TObject* sender);
  void actPictureTakenExecute(TObject* sender);
  void actDataModifiedExecute(TObject* sender);
  void actFileNameExecute(TObject* sender);
  void actRandomExecute(TObject* sender);
  void btnSortClick(TObject* sender);
  void btnViewstyleClick(TObject* sender);
  void pmListViewClick(TObject* sender);
  void pmSmallViewClick(TObject* sender);
  void pmNomalViewClick(TObject* sender);
  void pmLargeViewClick(TObject* sender);
  void pmViewStylePopup(TObject* sender);
  void pvVideoTrackDragDrop(TObject* sender, TObject* source, int x, int y);
  void pvVideoTrackChange(TObject* sender, TListItem* item, TItemChange change);
  void pvVideoTrackSelectItem(TObject* sender, TListItem* item, bool selected);
  void btnSwitchClick(TObject* sender);
  void pvVideoTrackAdvancedCustomDrawItem(TCustomListView* sender, TListItem* item, TCustomDrawState state,
                                          TCustomDrawStage stage, bool& defaultDraw);
  void pvVideoTrackBeforeBuildThumb(IPhotoThumbItem* item, TCanvas* canvas, TRect& rect, bool& defaultDraw);
  void actListUpdate(TBasicAction* action, bool& handled);

private:
  Integer ProjectMode() const;
  void RefreshCover();

  TNVProjDoc* document_ = nullptr;
  TComPtr<ITimelineTrack> track_;
};

// Makes the view as a child of the page (no alignment: the page places it)
// for the document; hidden until the page shows it.
TSlideshowSortFrame* CreateSlideshowSortFrame(TOrganizeFrame* page, TNVProjDoc& document);
