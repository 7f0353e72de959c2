#pragma once
// The style view of the resource panel (TStyleResViewFrame, design
// data/xforms/TStyleResViewFrame.xfm). A style is an animated theme with a
// fixed number of photo slots; in a standard project the main track is a
// row of style segments. The view lists the installed styles of a category
// (or the favourite ones) grouped by photo count, previews the clicked style
// with photos in the page's player, applies a style to the selected segment,
// draws a random one for it, and regroups the whole main track into random
// styles (Random to All). It keeps the favourites and starts style drags
// onto the timeline.
//
// The view asks its page (IResourcePageHost) for everything the page owns:
// applying, the photos of the selection, playing, the dropped flag. The
// timeline service gives the document and the timeline view.
//
// Main thread only. The panel makes the view and hands it the host and the
// service, which outlive it. The preview sprite and the twelve sample photos
// are made on first need and kept with the view.
#include <memory>
#include <vector>

#include "controls/forms/SkinForm.h"
#include "resources/ResViewCommon.h"
#include "resources/ResourceViews.h"
#include "companions/include/AVElement_TLB.h"
#include "platform/rtl/Classes.h"

class IResourceList;
class IResourcePageHost;
class TAction;
class TActionList;
class TBasicAction;
class TKXButton;
class TKXLabel;
class TKXPhotoView;
class TListItem;
class TMenuItem;
class TNVTimelineService;
class TPopupMenu;
class TVideoPlayer;

// One photo taken into a style: its place (from 0) and the element, held
// counted while the object lives. Lists of them are string lists keyed by
// the index in decimal whose objects the list owns (TStringList(true)).
class TStyleObjectInfo : public TObject {
public:
  TStyleObjectInfo(Integer index, ITimelineObj* photo) : Index(index), Photo(photo) {}
  Integer Index = 0;
  TComPtr<ITimelineObj> Photo;
};

// The style categories: the favourites, every category, then one each.
enum class TStyleCategory : Byte {
  Favorite = 0,
  All = 1,
  General = 2,
  Theme = 3,
  Movie = 4,
  Love = 5,
  Colourful = 6,
  Collage = 7,
  PhotoWall = 8,
  Special = 9,
  Subtitle = 10,
  None = 12,  // nothing chosen yet
};
// The catalogue's category name of codes 2 to 10; "" for the others.
UnicodeString StyleCategoryName(Byte code);

// The kinds of the style popup: the arrow button, a right click on empty
// space, a right click on an item.
enum class TStylePopupKind { Arrow = 0, Empty = 1, Item = 2 };

class TStyleResViewFrame : public TSkinFrame, public IResourceView {
  LUMIVO_CLASS(TStyleResViewFrame, TSkinFrame)

public:
  explicit TStyleResViewFrame(TComponent* owner);
  ~TStyleResViewFrame() override;
  // Reads and translates the design, moves the buttons for a language
  // other than English and sets up the list (groups, 60 x 45 thumbnails).
  void AfterConstruction();

  // The view's neighbours; each may be nil (then what needs it does nothing).
  void SetHost(IResourcePageHost* host) { host_ = host; }
  void SetTimelineService(TNVTimelineService* service) { TimelineService = service; }
  void SetPlayer(TVideoPlayer* player) { Player = player; }

  // Fills the list for the category unless it is the current one. Chosen
  // while a fill runs, it is filled when that fill ends (only the latest).
  void SelectStyleCategory(Byte code, const UnicodeString& caption);

  // ---- IResourceView (the panel's side)
  TCustomFrame* Frame() override { return this; }
  void SetDependencies(const TResourceViewDeps& deps) override;
  void SelectCategory(Byte code, const UnicodeString& caption) override { SelectStyleCategory(code, caption); }
  void Activate() override {}
  void SetDownloadLink(const UnicodeString& link, const UnicodeString& caption) override;

  // ---- Commands
  // With exactly one style selected: the page puts it on the selected segment.
  void ApplySelectedStyle();
  // A random style of the current category (else of all) with as many
  // photos as the selected segment, applied when its file exists.
  void RandomStyleToCurrent();
  // Regroups the main track into random styles (standard projects only);
  // true when it ran to the end. See the unit's notes on the bounds.
  bool RandomStylesToAll();
  // Plays the one selected style in the page's player with the project's
  // photos from the selection, else the sample photos.
  void PreviewStyle();
  void AddFavoriteStyles();
  void RemoveFavoriteStyles();
  // Sets up the popup's items for the kind (shown, enabled).
  void PrepareStylePopup(TStylePopupKind kind);
  // PrepareStylePopup, then the popup at the mouse.
  void ShowStylePopup(TStylePopupKind kind);
  // The enabling rules of actUpdateUpdate (also run by it).
  void UpdateCommands();

  // The style file (.swf) of a list item.
  UnicodeString StyleFileOf(TListItem* item) const;
  // The list as the resource fills see it (the photo view's adapter).
  IResourceList& List();

  // ---- Components of the design
  TKXPhotoView* pvStyle = nullptr;
  TKXButton* btnApplyStyle = nullptr;
  TKXButton* btnRandomStyle = nullptr;
  TKXButton* btnRmdPopup = nullptr;
  TKXLabel* lblDownloadFreeResource = nullptr;
  TActionList* actUpdate = nullptr;
  TAction* actRandom = nullptr;
  TPopupMenu* pmStyle = nullptr;
  TMenuItem *miApply = nullptr, *miRandomToCurrent = nullptr, *miRandomToAll = nullptr,
            *miAddOrDeleteFavorite = nullptr;

  // ---- Handlers the design binds by name
  void btnApplyStyleClick(TObject* sender);
  void miApplyClick(TObject* sender);
  void pvStyleDblClick(TObject* sender);
  void actRandomExecute(TObject* sender);
  void miRandomToCurrentClick(TObject* sender);
  void miRandomToAllClick(TObject* sender);
  void btnRmdPopupClick(TObject* sender);
  void miAddOrDeleteFavoriteClick(TObject* sender);
  void pvStyleClick(TObject* sender);
  void pvStyleEndDrag(TObject* sender, TObject* target, int x, int y);
  void pvStyleKeyDown(TObject* sender, Word& key, TShiftState shift);
  void pvStyleMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void pvStyleStartDrag(TObject* sender, TDragObject*& dragObject);
  void lblDownloadFreeResourceClick(TObject* sender);
  void actUpdateUpdate(TBasicAction* action, bool& handled);

  // ---- State (read by the panel and the tests)
  // The distinct photo counts of the favourite styles, decimal, sorted.
  std::unique_ptr<TStringList> FavoriteTypes;
  TNVTimelineService* TimelineService = nullptr;
  TVideoPlayer* Player = nullptr;
  Byte Category = static_cast<Byte>(TStyleCategory::None);
  UnicodeString CategoryCaption;
  Byte FavoriteMenuMode = 1;  // 1 add, 0 remove
  // The address behind lblDownloadFreeResource (set by the panel; "" none).
  UnicodeString DownloadLink;

  // The sample photos (made on first need) and the preview sprite.
  const TStringList* SamplePhotos() const { return samplePhotos_.get(); }
  IFlashSprite* PreviewSprite() const { return previewSprite_.Get(); }

private:
  // The page plays its slideshow.
  bool Playing() const;
  // The focused timeline item is a main item or a photo slot.
  bool SegmentFocused() const;
  Integer MainRowCount() const;
  Integer MainTrackCount() const;
  void MakeSamplePhotos();
  // Photos for a preview of `capacity` slots into list (TStyleObjectInfo).
  void CollectPreviewPhotos(Integer capacity, TStringList& list);
  bool CurrentTrackHasStyledPhotos() const;
  // One random sprite of `size` slots for Random to All (nil when none).
  TComPtr<IFlashSprite> DrawRandomSprite(Integer remaining, Integer& size);
  void ReportFailedSprite();

  IResourcePageHost* host_ = nullptr;
  TResourceFillGate fillGate_;
  std::unique_ptr<TStringList> samplePhotos_;
  TComPtr<IFlashSprite> previewSprite_;
};

// Makes the view as a child of parent (client-aligned) with its neighbours.
// The panel's maker for the style type is this with no neighbours yet
// (RegisterResourceViews).
TStyleResViewFrame* CreateStyleResViewFrame(TWinControl* parent, IResourcePageHost* host,
                                            TNVTimelineService* service, TVideoPlayer* player);
