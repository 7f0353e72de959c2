#pragma once
// The organize stage (TOrganizeFrame, design data/xforms/TOrganizeFrame.xfm):
// the first of the main window's three pages. On the left the project's
// slideshows, as a tree (list mode: the root, one node per slideshow in
// document order, the new-slideshow entry last) or as a column of covers
// (thumbnail mode, TSlideThumb); on the right a preview of the selected media
// above the media strip of the current slideshow, numbered "01", "02", ...
// The strip can be exchanged for the larger sorting grid (TSlideshowSortFrame,
// collapsed flag false while it covers the strip).
//
// The page works on the main window's project document and places media
// through its own organize service (TOrganizeMgr). It never keeps a copy of
// the current slideshow or the project mode: both are read from the document
// whenever needed. Slideshow i of the document is child i of the tree's root
// (node i + 1) and slide i of the strip; every command keeps the three in step.
//
// The page itself (creation, layout, entering and leaving, the two slideshow
// lists, the media strip, enabling) is Organize.cpp and OrganizeLists.cpp; the
// media commands are OrganizeMedia.cpp, the slideshow commands
// OrganizeSlideshows.cpp and the preview player OrganizePlayer.cpp.
//
// Main thread only. The main window makes the page on the first visit of the
// stage (through the registration of RegisterOrganizePage) and frees it with
// its window; the document outlives the page, the organize service lives as
// long as the page. Long runs (adding files, turning photos) pump messages
// under a progress window; the actions flag keeps the idle update away then.
#include <memory>
#include <vector>

#include "controls/forms/SkinForm.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "platform/vcl/ComCtrlsListView.h"
#include "platform/vcl/Controls.h"

class TAction;
class TActionList;
class TBasicAction;
class TImageList;
class TKXPanel;
class TKXPhotoItem;
class TKXPhotoView;
class TKXSkinButton;
class TKXSkinImage;
class TKXTreeView;
struct TThumbFrame;
class TKXVideoTrackBar;
class TMenuItem;
class TNVProjDoc;
class TOrganizeMgr;
class TPopupMenu;
class TSlideThumb;
class TSlideshowSortFrame;
class TTreeNode;
class TVideoPlayer;
class TKVRMainForm;

// The slideshow list's presentation: the tree or the cover strip.
enum class TOrganizeListMode : Byte { List = 0, Thumbnails = 1 };

// Kinds of media source of the add and insert commands.
enum class TMediaSourceKind : Integer {
  DVCamcorder = 0,  // the device capture dialog
  BlankSlide = 5,
  Files = 6,        // photo and video files
  Device = 7,       // a camera or other device
};

class TOrganizeFrame : public TSkinFrame {
  LUMIVO_CLASS(TOrganizeFrame, TSkinFrame)

public:
  explicit TOrganizeFrame(TComponent* owner);
  ~TOrganizeFrame() override;
  // Reads the design, translates it, widens the media-area buttons for a
  // language other than English and sets the menu captions.
  void AfterConstruction();

  // ---- What the main window calls (Organize.cpp, OrganizeLists.cpp)
  TNVProjDoc* Document() const { return document_; }
  TOrganizeMgr* OrganizeMgr() const { return organizeMgr_.get(); }
  void EnterStage();
  void LeaveStage();
  // Rebuilds tree and strip, selects the current slideshow, updates the
  // slideshow buttons and focuses the visible list.
  void RebuildSlideshowLists();
  // After a new, opened or imported project: personalize reload flag set,
  // player source and media strip emptied, collapsed, bar hidden in the
  // standard mode, the visible list focused.
  void ResetPage();
  // The media of the current slideshow into the strip (collapsed) or the
  // sort view (expanded).
  void ReloadMedia();
  void SelectFirstEmptySlideshow();
  void ReloadMediaStrip(bool keepSelection);
  bool IsCollapsed() const { return collapsed_; }
  void SetActionsEnabled(bool enabled) { actionsEnabled_ = enabled; }
  bool ActionsEnabled() const { return actionsEnabled_; }
  bool PersonalizeReloadPending() const { return personalizeReload_; }
  void ClearPersonalizeReload() { personalizeReload_ = false; }

  // ---- The page's state
  TOrganizeListMode ListMode() const { return listMode_; }
  void SetListMode(TOrganizeListMode mode);
  void SetCollapsed(bool value);
  TSlideshowSortFrame* SortView() const { return sortView_; }
  Integer CurrentMediaIndex() const { return currentMedia_; }
  Integer InsertIndex() const { return insertIndex_; }
  // The document's project mode (0 standard, 1 advanced), read every time.
  Integer ProjectMode() const;

  // ---- The page (Organize.cpp, OrganizeLists.cpp)
  void LayoutPage();
  void BuildSlideshowTree(bool selectCurrent);
  void BuildSlideStrip();
  // The list selection made current (unless the selection guard is set);
  // the current slideshow afterwards.
  TComPtr<ITimeline> SyncCurrentSlideshow();
  // A click (creating allowed) or a selection change on the tree.
  void SlideshowSelected(bool allowCreate);
  void RefreshSlideshowCover(Integer index);
  // The slideshow's cover made again (RefreshSlideThumbnail); photos that
  // stop it are told once for the project opened, not again each time the
  // strip is filled or the page reset, and again only after the cover was
  // drawn meanwhile.
  bool RefreshCover(ITimeline* slideshow, TMediaTime time);
  void UpdateSlideshowTexts();
  void UpdateSlideshowButtons();
  void FocusSlideshowList();
  void FitMediaStrip();
  // The tree's new-slideshow entry (nil before the tree is built).
  TTreeNode* NewSlideshowNode() const;
  // The media of the current main track as the strip lists them: the photos
  // of the styles (standard) or the elements (advanced).
  std::vector<TComPtr<ITimelineObj>> CurrentMediaList() const;
  // The element an item of the strip or the grid stands for (nil for none).
  static ITimelineObj* ItemElement(TListItem* item);
  bool SlideshowListVisible() const;

  // ---- Media commands (OrganizeMedia.cpp)
  // Returns the number of media added.
  Integer AddMediaOfKind(TMediaSourceKind kind, bool insert);
  // False when the user cancelled the run.
  bool AddFiles(const std::vector<UnicodeString>& files, bool insert);
  void AddBlankSlide(bool insert);
  void EditClip(Integer index, bool captions);
  void EditSelectedMedia();
  void DeleteSelectedMedia();
  // Turns the selected photos of the visible list (the media strip, or the
  // sort view's grid while expanded); direction 3 turns left, 1 right (the
  // picture editor's operations). The preview player is disabled meanwhile.
  void RotateSelected(Integer direction);
  void SetSelectedAsCover();
  void UpdateAddMenus();
  // Writes the strip's order of media into the document.
  void SyncMediaOrderToDocument();

  // ---- Slideshow commands (OrganizeSlideshows.cpp)
  void NewSlideshow();
  void ImportSlideshows();
  bool RenameCurrentSlideshow(const UnicodeString& text);
  void DeleteSlideshowCommand();
  void DeleteCurrentSlideshow();
  void MoveCurrentSlideshow(bool up);
  void MirrorSlideshowMove(Integer from, Integer to);
  void SyncSlideshowOrderToDocument();
  void UpdateSlideshowMenu();
  void ShowProperties();

  // ---- Preview player (OrganizePlayer.cpp)
  void PreparePlayer();
  // The project's resize mode changed: the live player takes it.
  void ApplyResizeMode();
  void ShowMediaInPlayer(Integer index);
  void PlayPreview();
  void PausePreview();
  void StopPreview();
  void UpdatePlayerBackground();

  // ---- Components of the design
  TKXPanel* pnlSlideshowView = nullptr;
  TKXSkinImage* imgTop = nullptr;
  TKXSkinImage* imgBotton = nullptr;
  TKXSkinButton* btnAddSlideshow = nullptr;
  TKXSkinButton* btndelSlideshow = nullptr;
  TKXSkinButton* btnEditSlideshow = nullptr;
  TKXSkinButton* btnList = nullptr;
  TKXSkinButton* btnThumbnail = nullptr;
  TKXTreeView* tvSlideshowView = nullptr;
  TSlideThumb* stSlideshowView = nullptr;
  TKXPanel* pnlPreview = nullptr;
  TVideoPlayer* OrganizePlayer = nullptr;
  TKXPanel* pnlPlayerBar = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXSkinButton* btnStop = nullptr;
  TKXVideoTrackBar* PB = nullptr;
  TKXPanel* pnlWizard = nullptr;
  TKXSkinImage* imgWizard = nullptr;
  TKXSkinButton* btnAddVideoBak = nullptr;
  TKXSkinButton* btnAddMediaBak = nullptr;
  TKXPanel* pnlMediaShow = nullptr;
  TKXSkinImage* imgTimelineHeader = nullptr;
  TKXSkinButton* btnAddFiles = nullptr;
  TKXSkinButton* btnAddMedia = nullptr;
  TKXSkinButton* btnRotateClockwise = nullptr;
  TKXSkinButton* btnRotateCounterClockwise = nullptr;
  TKXSkinButton* btnEditMedia = nullptr;
  TKXSkinButton* btnDeleteMedia = nullptr;
  TKXSkinButton* btnExpand = nullptr;
  TKXPhotoView* pvMediaFilesShow = nullptr;
  TImageList* imgList = nullptr;
  TPopupMenu* ppmAdd = nullptr;
  TMenuItem *miAddMedia = nullptr, *miAddFormBalckClip = nullptr, *miFromDevice = nullptr,
            *miAddFromDVCamcorder = nullptr;
  TPopupMenu* pmFile = nullptr;
  TMenuItem *miNew = nullptr, *miImport = nullptr, *miOpen = nullptr, *miOpenRecent = nullptr, *miSave = nullptr,
            *miSaveAs = nullptr, *miExit = nullptr;
  TPopupMenu* ppmSelect = nullptr;
  TMenuItem *miInsertMedia = nullptr, *miInsertPhotos = nullptr, *miInsertBlankSlide = nullptr,
            *miInsertCameraDevice = nullptr, *miInsertDvDc = nullptr, *midel = nullptr, *miDeleteClip = nullptr,
            *miDeleteAllClip = nullptr, *miAddCaptions = nullptr, *miEditClip = nullptr, *miSetThumbnail = nullptr;
  TPopupMenu* pmEdit = nullptr;
  TMenuItem *miAddNew = nullptr, *miAddImport = nullptr, *miRename = nullptr, *miDelete = nullptr,
            *miMoveUp = nullptr, *miMoveDown = nullptr, *miProperty = nullptr;
  TActionList* actListOrganize = nullptr;
  TAction* actEdit = nullptr;
  TAction* actDelete = nullptr;

  // ---- Handlers the design binds by name
  // The page (Organize.cpp, OrganizeLists.cpp).
  void SkinFrameResize(TObject* sender);
  void btnListClick(TObject* sender);
  void btnThumbnailClick(TObject* sender);
  void btnExpandClick(TObject* sender);
  void actListOrganizeUpdate(TBasicAction* action, bool& handled);
  void pvMediaFilesShowAdvancedCustomDrawItem(TCustomListView* sender, TListItem* item, TCustomDrawState state,
                                              TCustomDrawStage stage, bool& defaultDraw);
  void pvMediaFilesShowBeforeBuildThumb(class IPhotoThumbItem* item, TCanvas* canvas, TRect& rect,
                                        bool& defaultDraw);
  void pvMediaFilesShowSelectItem(TObject* sender, TListItem* item, bool selected);
  void pvMediaFilesShowDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void tvSlideshowViewAdvancedCustomDrawItem(TObject* sender, TTreeNode* node, TCustomDrawState state,
                                             bool& defaultDraw);
  void tvSlideshowViewChange(TObject* sender, TTreeNode* node);
  void tvSlideshowViewClick(TObject* sender);
  void stSlideshowViewChange(TObject* sender);
  // Media commands (OrganizeMedia.cpp).
  void btnAddFilesClick(TObject* sender);
  void btnAddMediaClick(TObject* sender);
  void btnAddMediaBakClick(TObject* sender);
  void miAddMediaClick(TObject* sender);
  void miAddFormBalckClipClick(TObject* sender);
  void miFromDeviceClick(TObject* sender);
  void miAddFromDVCamcorderClick(TObject* sender);
  void miInsertPhotosClick(TObject* sender);
  void miInsertBlankSlideClick(TObject* sender);
  void miInsertCameraDeviceClick(TObject* sender);
  void miInsertDvDcClick(TObject* sender);
  void actDeleteExecute(TObject* sender);
  void miDeleteClipClick(TObject* sender);
  void miDeleteAllClipClick(TObject* sender);
  void btnEditMediaClick(TObject* sender);
  void miEditClipClick(TObject* sender);
  void miAddCaptionsClick(TObject* sender);
  void miSetThumbnailClick(TObject* sender);
  void btnRotateClockwiseClick(TObject* sender);
  void btnRotateCounterClockwiseClick(TObject* sender);
  void pvMediaFilesShowDblClick(TObject* sender);
  void pvMediaFilesShowDragDrop(TObject* sender, TObject* source, int x, int y);
  void pvMediaFilesShowKeyDown(TObject* sender, Word& key, TShiftState shift);
  void pvMediaFilesShowMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // Slideshow commands (OrganizeSlideshows.cpp).
  void btnAddSlideshowClick(TObject* sender);
  void btndelSlideshowClick(TObject* sender);
  void btnEditSlideshowClick(TObject* sender);
  void miNewClick(TObject* sender);
  void miImportClick(TObject* sender);
  void miRenameClick(TObject* sender);
  void miDeleteClick(TObject* sender);
  void miMoveUpClick(TObject* sender);
  void miMoveDownClick(TObject* sender);
  void miPropertyClick(TObject* sender);
  void pmEditPopup(TObject* sender);
  void tvSlideshowViewDblClick(TObject* sender);
  void tvSlideshowViewDragDrop(TObject* sender, TObject* source, int x, int y);
  void tvSlideshowViewDragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void tvSlideshowViewEdited(TObject* sender, TTreeNode* node, UnicodeString& text);
  void tvSlideshowViewEditing(TObject* sender, TTreeNode* node, bool& allowEdit);
  void tvSlideshowViewKeyDown(TObject* sender, Word& key, TShiftState shift);
  void tvSlideshowViewMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void stSlideshowViewExchange(TObject* sender, Integer index1, Integer index2);
  void stSlideshowViewKeyDown(TObject* sender, Word& key, TShiftState shift);
  void stSlideshowViewMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void stSlideshowViewSlideDblClick(TObject* sender);
  void stSlideshowViewTitleChange(TObject* sender);
  // Preview player (OrganizePlayer.cpp).
  void btnPlayClick(TObject* sender);
  void btnStopClick(TObject* sender);
  void PBClick(TObject* sender);
  void PBMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void PBTrackButtonDown(TObject* sender);
  void PBTrackButtonUp(TObject* sender);

protected:
  // Set up by CreateOrganizeFrame: the document and the organize service.
  void SetDocument(TNVProjDoc& document);
  // The tree's images and fonts, the strip's and the photo view's settings
  // and the events the design cannot bind (those controls publish none).
  void SetUpLists();
  // Node images: the root 0, slideshows 1, the new-slideshow entry 2.
  void ApplyNodeImages();
  void SelectInLists(Integer index);

  // ---- The commands' wiring (OrganizeMedia.cpp, OrganizeSlideshows.cpp,
  // OrganizePlayer.cpp): the handlers bound to the controls the design does
  // not bind, the sort view's callbacks and the files dropped from a file
  // manager (collected while a list reads the drop, then added in one run).
  void SetUpCommands();
  void SetUpSlideshowCommands();
  void SetUpPreview();
  void SetUpFileDrops();
  void ConnectSortView();
  void AddDroppedFiles(TKXPhotoView* list, const TPoint& at);
  void UpdatePreviewButtons();
  void SetSourcePlayRange();
  std::vector<UnicodeString> droppedFiles_;

  TNVProjDoc* document_ = nullptr;
  std::unique_ptr<TOrganizeMgr> organizeMgr_;
  TSlideshowSortFrame* sortView_ = nullptr;
  bool collapsed_ = true;
  TOrganizeListMode listMode_ = TOrganizeListMode::List;
  Integer currentMedia_ = -1;
  Integer insertIndex_ = -1;
  // The player's state when a seek began (1 playing, 2 paused, 3 stopped).
  Byte seekStartState_ = 0;
  bool seeking_ = false;
  // -1 while the enter step rebuilds the lists: the list selection is then
  // not written into the document.
  Integer selectionGuard_ = 0;
  bool draggingOver_ = false;
  bool actionsEnabled_ = true;
  // The button that opened the add menu (nil, btnAddMedia or btnAddMediaBak).
  TKXSkinButton* addButton_ = nullptr;
  bool addByDoubleClick_ = false;
  bool personalizeReload_ = false;
  // The photos a slideshow's cover could not be drawn from, told already;
  // held while the slideshow is the document's (a project opened again
  // brings new slideshows, told anew).
  std::vector<std::pair<TComPtr<ITimeline>, UnicodeString>> coverPhotosTold_;
  friend TOrganizeFrame* CreateOrganizeFrame(TWinControl* mainForm, TNVProjDoc& doc);
};

// The picture a media item of the strip or the grid shows: the element's
// recorded thumbnail file when it is there, else the picture a photo shows
// (GetPhotoImagePath) or a clip's media file (the strip's worker then draws
// it when it comes into view). Nothing is decoded or written here, so a
// large slideshow opens at once, except for a turned or cropped photo that
// lost both its thumbnail and its edited copy.
UnicodeString MediaItemPicture(ITimelineObj* element);
// The shape the strip and the grid show every picture in: that of the
// thumbnails the elements write (SaveObjectThumbnail), so a picture standing
// in for a thumbnail that is gone looks as the thumbnail did.
TThumbFrame MediaItemFrame();

// The text of a media item's number: "%.2d" of index + 1 ("01", "100").
UnicodeString MediaNumberText(Integer index);
// When a slideshow's cover is rendered from its cover time range: 3 s after
// the range's start when that stays before its end, else the start; never
// before 0.
TMediaTime CoverRenderTime(TMediaTime start, TMediaTime stop);

// A media item's number ("%.2d" of index + 1) centred under its picture
// area, above's pixels above the area's bottom, in a bold font of fontSize
// points: once in a light colour and again 2 pixels left and 1 up in a dark
// one, so that it reads on any picture. shiftRight moves both.
void DrawMediaNumber(TCanvas* canvas, const TRect& picture, Integer index, int fontSize, int above, int shiftRight);

// Removes the media at the indexes (ascending) of the track's media list.
// Standard mode: each photo's slot is cleared, from the last to the first;
// then every style left without photos is removed (last to first) and the
// track is laid out again from the style that held the first photo.
// Advanced mode: the elements are removed from the last to the first and
// the track is laid out once from the lowest index.
void RemoveMediaAt(TNVProjDoc& document, ITimelineTrack* track, const std::vector<Integer>& indexes);

// The list mode the page takes on entering while its sort view has never
// been made: thumbnails when a page is created, then what btnList and
// btnThumbnail chose. Program-wide.
TOrganizeListMode RememberedListMode();
void SetRememberedListMode(TOrganizeListMode mode);

// Makes the page owned and parented by mainForm, aligned to its client area,
// for the document; reset, laid out, collapsed and shown.
TOrganizeFrame* CreateOrganizeFrame(TWinControl* mainForm, TNVProjDoc& doc);

// Plugs the page into the main window's organize slot (StagePages.h); the
// program calls it at start-up.
void RegisterOrganizePage();
