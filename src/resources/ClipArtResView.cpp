/*
 * Runs the clip-art page: the category code chosen by the panel decides what kit_ fills into the
 * list, and the selected items are then previewed, applied, dragged or moved in and out of the
 * favourites. Applying builds a new element for each call and inserts it once the editor is
 * confirmed, while previewing reuses previewObject_ and keeps the picture behind it in
 * previewSnapshot_. The handlers check their guards and pass on to these commands. Two members
 * carry state between events: DoubleClicking holds back previews during a double click, and
 * FavoriteMenuMode tells the menu handler what the popup last offered.
 */
#include "resources/ClipArtResView.h"

#include <vector>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/Favorites.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/RQResource.h"
#include "resources/ResourceEditors.h"
#include "resources/ResourcePageHost.h"
#include "companions/include/AVElement_TLB.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontHooks.h"

namespace {

const TClassRegistration registration{TClipArtRewViewFrame::StaticClass()};

// The kind the timeline's drag handlers see for a dragged clip art.
constexpr TTimelineItemKind kDraggedClipArtKind = 51;

// The new element's look before the user places it: unscaled, upright, opaque.
void PlainLook(IFlashClipArt* clip) {
  clip->SetScaleX(1.0);
  clip->SetScaleY(1.0);
  clip->SetRotation(0);
  clip->SetAlpha(1.0);
}

}  // namespace

// The strings are the names the design binds by, so a renamed member must keep its string or the
// design must change with it. The list's mouse, key and drag handlers are connected in
// AfterConstruction instead.
LUMIVO_PUBLISHED(TClipArtRewViewFrame) {
  p.Field(u"pvClipArt", &TClipArtRewViewFrame::pvClipArt)
   .Field(u"btnApplyClipart", &TClipArtRewViewFrame::btnApplyClipart)
   .Field(u"lblDownloadFreeResource", &TClipArtRewViewFrame::lblDownloadFreeResource)
   .Field(u"pmClipart", &TClipArtRewViewFrame::pmClipart)
   .Field(u"miApply", &TClipArtRewViewFrame::miApply)
   .Field(u"miAddOrDelete", &TClipArtRewViewFrame::miAddOrDelete)
   .Field(u"actUpdate", &TClipArtRewViewFrame::actUpdate)
   .Field(u"actApply", &TClipArtRewViewFrame::actApply)
   .Method(u"actApplyExecute", &TClipArtRewViewFrame::actApplyExecute)
   .Method(u"miApplyClick", &TClipArtRewViewFrame::miApplyClick)
   .Method(u"miAddOrDeleteClick", &TClipArtRewViewFrame::miAddOrDeleteClick)
   .Method(u"actUpdateUpdate", &TClipArtRewViewFrame::actUpdateUpdate);
}

TClipArtRewViewFrame::TClipArtRewViewFrame(TComponent* owner) : TSkinFrame(owner) {}

TClipArtRewViewFrame::~TClipArtRewViewFrame() {
  // The pointer stays null until the design is bound, hence the check. The thread is stopped here
  // because the destructor body runs before the frame's members and bases are torn down.
  if (pvClipArt) pvClipArt->Items()->StopThumbThread();
}

void TClipArtRewViewFrame::AfterConstruction() {
  // Must come first: it reads the design, and the lines below use the component pointers that this
  // fills in.
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  if (GetCurrentLanguageCode() != u"ENU") btnApplyClipart->SetLeft(560);
  miApply->SetCaption(GetLangString(u"INF_Apply"));
  kit_.Attach(pvClipArt, actApply);

  TKXPhotoView* view = pvClipArt;
  WireResourcePhotoView<TClipArtRewViewFrame>(view, this,
                        {&TClipArtRewViewFrame::pvClipArtClick, &TClipArtRewViewFrame::pvClipArtDblClick, &TClipArtRewViewFrame::pvClipArtKeyDown, &TClipArtRewViewFrame::pvClipArtMouseDown,
                         &TClipArtRewViewFrame::pvClipartStartDrag, &TClipArtRewViewFrame::pvClipArtEndDrag},
                        u"ClipartResTips");
}

void TClipArtRewViewFrame::SetDownloadLink(const UnicodeString& link, const UnicodeString& caption) {
  DownloadLink = link;
  if (!caption.empty()) lblDownloadFreeResource->SetCaption(caption);
}

// ---- Filling -------------------------------------------------------------------------------------
void TClipArtRewViewFrame::SelectClipArtCategory(Byte code, const UnicodeString& caption) {
  // Stored before the early return, so choosing the same code again still updates the caption that
  // later favourites are saved under.
  CategoryCaption = caption;
  // Category starts as None (7), so the first choice of a code from 0 to 6 differs and does fill
  // the list.
  if (code == Category) return;
  Category = code;
  // Each pass fills the category chosen last.
  kit_.Fill([this] {
    // The lambda reads Category and CategoryCaption when it runs rather than capturing their
    // values, so a delayed pass sees the newest choice.
    if (Category == static_cast<Byte>(TClipArtCategory::Favorite)) {
      FillFavoriteClipArtView(*pvClipArt);
      pvClipArt->Items()->Sort(2, true);
    } else {
      FillClipArtView(kit_.Library(), Category, CategoryCaption, *pvClipArt);
    }
  });
}

// ---- Apply and preview -------------------------------------------------------------------------------
bool TClipArtRewViewFrame::ApplyClipArt() {
  if (kit_.SelCount() != 1 || !kit_.Selected()) return false;
  kit_.PausePlayer();
  // A copy of the path, taken before the modal editor opens; the element, the editor and the
  // insert then work on one file even if the selection changes meanwhile.
  const UnicodeString file = kit_.SceneOf(kit_.Selected());
  TComPtr<IFlashClipArt> clip;
  if (!CreateClipArtObject(clip) || FAILED(clip->LoadFile(file))) {
    LogInfo(u"Failed to Create effect Object!");
    return false;
  }
  ResetClipArtElement(clip.Get());
  // Deleted on every way out, confirmed or not.
  const TCursorSnapshot snapshot(kit_.Host ? kit_.Host->MakeCursorSnapshot() : UnicodeString());
  // The editor gets the very element that is inserted below. On cancel the function returns and
  // the last reference held here goes with clip.
  if (!ShowClipArtEditor(clip.Get(), kit_.AspectCode(), file, snapshot.Path())) return false;
  TNVTimeLineMgr* mgr = kit_.Mgr();
  if (!mgr) return false;
  const TComPtr<INVControlItem> row = TNVTimeLineMgr::GetControlItem(mgr->GetClipArtRow(0).Get());
  // A refused insert returns false before the view is refreshed, and the callers then report no
  // usage.
  if (!kit_.Service->InsertClipArtAt(clip.As<ITimelineObj>().Get(), row.Get())) return false;
  kit_.ShowInserted();
  if (kit_.Host) kit_.Host->BringMainWindowToFront();
  return true;
}

void TClipArtRewViewFrame::PreviewClipArt(TObject* sender) {
  auto* list = dynamic_cast<TKXPhotoView*>(sender);
  // The list is taken from sender, and a multiple selection previews nothing: with three items
  // selected SelCount() is 3 and the function returns.
  if (!kit_.Host || !list || !list->Selected() || list->SelCount() != 1) return;
  const UnicodeString file = kit_.SceneOf(list->Selected());
  if (!TResMediaViewKit::MakePreviewElement(previewObject_, &CreateEmptyClipArtObject)) return;
  const TComPtr<IFlashClipArt> clip = previewObject_.As<IFlashClipArt>();
  if (!clip) return;
  const UnicodeString snapshot = kit_.Host->MakeCursorSnapshot();
  // The element is pointed at the new picture before previewSnapshot_ lets go of the old one, so
  // it never refers to a file that has just been dropped. Keep these two steps in this order.
  if (const TComPtr<IFlashMerge> merge = previewObject_.As<IFlashMerge>()) merge->SetMergePicture(snapshot);
  previewSnapshot_.Reset(snapshot);  // the picture shown before goes
  if (FAILED(clip->LoadFile(file))) return;
  // The element is reused from one preview to the next, so its scale, rotation and alpha are set
  // back for each clip.
  PlainLook(clip.Get());
  ResetClipArtElement(clip.Get());
  kit_.Host->PreviewResourceObject(previewObject_.Get(), false);
}

// ---- Favourites -----------------------------------------------------------------------------------
void TClipArtRewViewFrame::AddFavoriteClipArts() {
  {
    TResourceHourglass hourglass;
    TKXPhotoList* items = pvClipArt->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TKXPhotoItem* item = items->GetItem(i);
      // Works on the whole selection, unlike Apply and the preview, which want exactly one item.
      if (!item->Selected()) continue;
      const UnicodeString file = kit_.FileOf(item);
      const UnicodeString name = WideExtractFileName(file);
      // Duplicates are judged by file name without the folder: once "star.swf" from one folder is
      // a favourite, a "star.swf" from another is skipped. The check also keeps a repeated Add
      // from writing a second entry.
      if (!IsFavoriteClipArt(name)) AddFavoriteClipArt(CategoryCaption, name, file, item->Caption());
    }
  }
  ReportUsage(u"favorite_clipart", UnicodeString());
}

void TClipArtRewViewFrame::RemoveFavoriteClipArts() {
  TResourceHourglass hourglass;
  TKXPhotoList* items = pvClipArt->Items();
  items->BeginUpdate();
  // Runs from the end because Delete shifts the later items down. With items 1 and 2 selected,
  // deleting 2 leaves 1 in place; going upwards, deleting 1 would move the old 2 to index 1 and
  // the loop would step over it.
  for (int i = items->Count() - 1; i >= 0; --i) {
    TKXPhotoItem* item = items->GetItem(i);
    // The item leaves the list only when its entry was removed from the user file, so a failed
    // lookup leaves it visible.
    if (item->Selected() && RemoveFavoriteClipArt(CategoryCaption, WideExtractFileName(kit_.FileOf(item))))
      item->Delete();
  }
  items->EndUpdate();
}

// ---- Handlers ----------------------------------------------------------------------------------------
void TClipArtRewViewFrame::actApplyExecute(TObject*) {
  if (ApplyClipArt()) ReportUsage(u"apply_clipart_btn", UnicodeString());
}

void TClipArtRewViewFrame::miApplyClick(TObject*) {
  if (ApplyClipArt()) ReportUsage(u"apply_clipart_menu", UnicodeString());
}

void TClipArtRewViewFrame::miAddOrDeleteClick(TObject*) {
  // Relies on PrepareClipArtPopup having set the mode when the popup opened; 0 means the menu
  // offered removal.
  if (FavoriteMenuMode == 0) RemoveFavoriteClipArts();
  else AddFavoriteClipArts();
}

void TClipArtRewViewFrame::actUpdateUpdate(TBasicAction*, bool& handled) {
  kit_.UpdateApply();
  // Marks the action list's update as dealt with, so the actions' own update handlers are not
  // asked as well.
  handled = true;
}

void TClipArtRewViewFrame::pvClipArtDblClick(TObject*) {
  // The editor runs modally; a click handled meanwhile previews nothing.
  const TFlagScope doubleClicking(DoubleClicking);
  if (ApplyClipArt()) ReportUsage(u"apply_clipart_click", UnicodeString());
}

void TClipArtRewViewFrame::pvClipArtClick(TObject* sender) {
  // A button still held down can mean that a drag is starting; in that case pvClipArtEndDrag does
  // the preview if no drop is taken.
  if (!kit_.ClickPreviews() || IsLeftMouseButtonDown() || DoubleClicking) return;
  PreviewClipArt(sender);
}

void TClipArtRewViewFrame::pvClipArtEndDrag(TObject* sender, TObject*, int, int) {
  // A true result means the page has dealt with the drop. Otherwise the drag ended without one and
  // is treated like a click.
  if (TakeResourceDrop(kit_.Host)) return;
  PreviewClipArt(sender);
}

void TClipArtRewViewFrame::pvClipArtKeyDown(TObject* sender, Word& key, TShiftState shift) {
  // Goes through the button's handler, so Enter is reported as a button apply. Delete below acts
  // only in the favourites, where items are the user's own entries.
  if (key == VK_RETURN) actApplyExecute(sender);
  else if (key == VK_ESCAPE) pvClipArt->ClearSelection();
  else if (key == VK_DELETE && Category == static_cast<Byte>(TClipArtCategory::Favorite)) RemoveFavoriteClipArts();
  else if (key == 'A' && shift.Contains(ssCtrl)) pvClipArt->SelectAll();
}

void TClipArtRewViewFrame::pvClipArtMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button == mbLeft) {
    kit_.PauseOnMouseDown();
    return;
  }
  if (button != mbRight) return;
  // Must run before the popup shows, since it sets both the items' state and the mode that
  // miAddOrDeleteClick reads.
  PrepareClipArtPopup();
  PopupAtMouse(pmClipart);
}

void TClipArtRewViewFrame::PrepareClipArtPopup() {
  miApply->SetEnabled(pvClipArt->SelCount() == 1);
  FavoriteMenuMode = PrepareFavoriteMenuItem(miAddOrDelete, Category == static_cast<Byte>(TClipArtCategory::Favorite),
                                             true);
}

void TClipArtRewViewFrame::pvClipartStartDrag(TObject*, TDragObject*&) {
  if (!kit_.CanStartDrag() || !kit_.Service) return;
  // The drop needs both the file and the kind, so the file is stored before the kind announces a
  // dragged clip art.
  kit_.Service->DragClipArtFile = kit_.SceneOf(kit_.Selected());
  kit_.SetDraggedKind(kDraggedClipArtKind);
}

TClipArtRewViewFrame* CreateClipArtRewViewFrame(TWinControl* parent) {
  return EmbedResourceView<TClipArtRewViewFrame>(parent);
}
