/*
 * Lists animated styles in a photo view and turns clicks, keys, menu picks and drags there into
 * previews, applied styles, favourites and timeline drags. SelectStyleCategory stores Category,
 * which later steers the list fill, the random draws and the Delete key. Applying and preview
 * playback go out through host_, while RandomStylesToAll edits the document's main track itself
 * and then has the timeline service rebuild its rows. A right click sets FavoriteMenuMode before
 * the popup opens, and the favourite menu item reads it. AfterConstruction has to run first: the
 * other methods use FavoriteTypes and the design's components mostly without testing them.
 */
#include "resources/StyleResView.h"

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "resources/Favorites.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResEditUtils.h"
#include "resources/ResViewCommon.h"
#include "resources/ResourceList.h"
#include "resources/ResourcePageHost.h"
#include "resources/StyleRes.h"
#include "model/ProgressMsgForm.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/WinMessages.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontHooks.h"

namespace {

const TClassRegistration registration{TStyleResViewFrame::StaticClass()};

// How many sample photos a preview without project photos may take from.
constexpr Integer kSamplePhotoCount = 12;
// Random to All: the largest group it draws, and how often one step draws
// again before it gives up on a size.
constexpr Integer kMaxRandomGroup = 9;
// Bounds three separate loops: the draws in the current category, the fallback draws from every
// category, and the sprites whose slot count differs from the size asked for.
constexpr Integer kDrawTries = 11;
// The kind the timeline's drag handlers see for a dragged style.
constexpr TTimelineItemKind kDraggedStyleKind = 45;

// The order is fixed by the category codes: entry 0 belongs to code 2 and entry 8 to code 10. The
// texts are compared with the catalogue's names, so they are not translated.
const char16_t* const kCategoryNames[] = {u"Generals", u"Themes",     u"Movies",  u"Loves",   u"Colourful",
                                          u"Collage",  u"Photo Wall", u"Special", u"Subtitle"};

// The pictures are numbered from 1, while the sample list and the photo places count from 0;
// callers add the 1.
UnicodeString SamplePicture(Integer number) {
  return ComMgrProgramFolder() + u"Resource/StyleRes/Preview/" + IntToStr(number) + u".jpg";
}

}  // namespace

// Code 5 reads entry 3, "Loves". Favourite (0), All (1) and None (12) have no entry and give an
// empty name, so the fill handles the first two before it asks here.
UnicodeString StyleCategoryName(Byte code) {
  if (code < 2 || code > 10) return UnicodeString();
  return kCategoryNames[code - 2];
}

// The design finds components and handlers through these texts, so a renamed member needs its text
// here and its name in the design kept in step.
LUMIVO_PUBLISHED(TStyleResViewFrame) {
  p.Field(u"pvStyle", &TStyleResViewFrame::pvStyle)
   .Field(u"btnApplyStyle", &TStyleResViewFrame::btnApplyStyle)
   .Field(u"btnRandomStyle", &TStyleResViewFrame::btnRandomStyle)
   .Field(u"btnRmdPopup", &TStyleResViewFrame::btnRmdPopup)
   .Field(u"lblDownloadFreeResource", &TStyleResViewFrame::lblDownloadFreeResource)
   .Field(u"actUpdate", &TStyleResViewFrame::actUpdate)
   .Field(u"actRandom", &TStyleResViewFrame::actRandom)
   .Field(u"pmStyle", &TStyleResViewFrame::pmStyle)
   .Field(u"miApply", &TStyleResViewFrame::miApply)
   .Field(u"miRandomToCurrent", &TStyleResViewFrame::miRandomToCurrent)
   .Field(u"miRandomToAll", &TStyleResViewFrame::miRandomToAll)
   .Field(u"miAddOrDeleteFavorite", &TStyleResViewFrame::miAddOrDeleteFavorite)
   .Method(u"btnApplyStyleClick", &TStyleResViewFrame::btnApplyStyleClick)
   .Method(u"miApplyClick", &TStyleResViewFrame::miApplyClick)
   .Method(u"actRandomExecute", &TStyleResViewFrame::actRandomExecute)
   .Method(u"miRandomToCurrentClick", &TStyleResViewFrame::miRandomToCurrentClick)
   .Method(u"miRandomToAllClick", &TStyleResViewFrame::miRandomToAllClick)
   .Method(u"btnRmdPopupClick", &TStyleResViewFrame::btnRmdPopupClick)
   .Method(u"miAddOrDeleteFavoriteClick", &TStyleResViewFrame::miAddOrDeleteFavoriteClick)
   .Method(u"lblDownloadFreeResourceClick", &TStyleResViewFrame::lblDownloadFreeResourceClick)
   .Method(u"actUpdateUpdate", &TStyleResViewFrame::actUpdateUpdate);
}

TStyleResViewFrame::TStyleResViewFrame(TComponent* owner) : TSkinFrame(owner) {}

// The thumbnail thread is stopped while the list still exists, before the base class takes the
// components down. pvStyle is null when the design was never read.
TStyleResViewFrame::~TStyleResViewFrame() {
  if (pvStyle) pvStyle->Items()->StopThumbThread();
}

void TStyleResViewFrame::AfterConstruction() {
  // The base call reads the design and so fills the component pointers; everything below depends
  // on it.
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  // The three buttons get fixed places for every language but English, which keeps the places of
  // the design.
  if (GetCurrentLanguageCode() != u"ENU") {
    btnRandomStyle->SetLeft(480);
    btnRmdPopup->SetLeft(534);
    btnApplyStyle->SetLeft(560);
  }
  FavoriteTypes = std::make_unique<TStringList>();
  // DrawRandomSprite steps down through this list by index to find a smaller size, so it has to be
  // sorted.
  FavoriteTypes->SetSorted(true);
  miApply->SetCaption(GetLangString(u"INF_Apply"));
  btnRandomStyle->SetVisible(true);
  btnApplyStyle->SetVisible(true);
  btnRmdPopup->SetVisible(true);

  TKXPhotoView* view = pvStyle;
  WireResourcePhotoView<TStyleResViewFrame>(view, this,
                        {&TStyleResViewFrame::pvStyleClick, &TStyleResViewFrame::pvStyleDblClick, &TStyleResViewFrame::pvStyleKeyDown, &TStyleResViewFrame::pvStyleMouseDown,
                         &TStyleResViewFrame::pvStyleStartDrag, &TStyleResViewFrame::pvStyleEndDrag},
                        u"StyleResTips");
  view->SetGroupView(true);
}

IResourceList& TStyleResViewFrame::List() { return TPhotoViewResourceList::For(*pvStyle); }

// A resource record is preferred, and a plain photo item is the fallback. Both may name another
// file of the same style, so the extension is replaced: "Wave.jpg" gives "Wave.swf". No item, or
// one of neither kind, gives an empty name; whether the file exists is not tested.
UnicodeString TStyleResViewFrame::StyleFileOf(TListItem* item) const {
  if (!item) return UnicodeString();
  if (const TResourceListItem* record = TPhotoViewResourceList::RecordOf(*pvStyle, item))
    return WideChangeFileExt(record->FileName, u".swf");
  auto* photo = dynamic_cast<TKXPhotoItem*>(item);
  return photo ? WideChangeFileExt(photo->FileName, u".swf") : UnicodeString();
}

void TStyleResViewFrame::SelectStyleCategory(Byte code, const UnicodeString& caption) {
  // The caption is taken even when the code is unchanged, because adding and removing favourites
  // pass it on as the category.
  CategoryCaption = caption;
  if (code == Category) return;
  // Set before the gate runs, since the fill reads the member and not the argument: if 3 and then
  // 4 are chosen during a running fill, the next pass sees 4.
  Category = code;
  // Each pass fills the category chosen last.
  fillGate_.Run([this] {
    if (Category == static_cast<Byte>(TStyleCategory::Favorite)) FillFavoriteStyleView(List(), *FavoriteTypes);
    else if (Category == static_cast<Byte>(TStyleCategory::All)) FillStyleView(List(), CategoryCaption, true);
    else FillStyleView(List(), StyleCategoryName(Category), false);
  });
}

void TStyleResViewFrame::SetDependencies(const TResourceViewDeps& deps) {
  host_ = deps.Host;
  TimelineService = deps.Service;
  Player = deps.Player;
}

void TStyleResViewFrame::SetDownloadLink(const UnicodeString& link, const UnicodeString& caption) {
  DownloadLink = link;
  if (!caption.empty()) lblDownloadFreeResource->SetCaption(caption);
}

// ---- The page's state --------------------------------------------------------------------------
bool TStyleResViewFrame::Playing() const { return host_ && host_->IsPlayingFromPage(); }

// False also when there is no service, no timeline view or no focused item, so the commands that
// need a segment are disabled in those states.
bool TStyleResViewFrame::SegmentFocused() const {
  if (!TimelineService || !TimelineService->GetTimelineMgr()) return false;
  const TComPtr<INVControlItem> focused = TimelineService->GetTimelineMgr()->GetFocusedItem();
  Integer kind = 0;
  if (!focused || FAILED(focused->GetKind(&kind))) return false;
  return kind == tikMainItem || kind == tikPhotoSlot;
}

// Counts the items the timeline view shows in its first main row, unlike MainTrackCount, which
// asks the document's track. A missing neighbour or a failed call counts as 0.
Integer TStyleResViewFrame::MainRowCount() const {
  if (!TimelineService || !TimelineService->GetTimelineMgr()) return 0;
  const TComPtr<INVItemList> row = TimelineService->GetTimelineMgr()->GetMainRow(0);
  Integer count = 0;
  if (!row || FAILED(row->GetCount(&count))) return 0;
  return count;
}

Integer TStyleResViewFrame::MainTrackCount() const {
  TNVProjDoc* doc = TimelineService ? TimelineService->GetDocument() : nullptr;
  const TComPtr<ITimelineTrack> track = doc ? doc->GetCurrentMainTrack() : nullptr;
  Integer count = 0;
  if (!track || FAILED(track->GetCount(&count))) return 0;
  return count;
}

// ---- Commands ----------------------------------------------------------------------------------
void TStyleResViewFrame::ApplySelectedStyle() {
  // Several selected styles are refused here, as one segment can take just one.
  if (!host_ || pvStyle->SelCount() != 1) return;
  host_->ApplyStyleToSelection(StyleFileOf(pvStyle->Selected()));
  if (TimelineService && TimelineService->GetTimelineMgr()) TimelineService->GetTimelineMgr()->Invalidate();
  host_->UpdateStopButton();
}

// The photo count of the selected segment is kept in every fallback; only the category widens.
// With a segment of 4 photos and no 4-photo style among the favourites, any category's 4-photo
// style is drawn instead.
void TStyleResViewFrame::RandomStyleToCurrent() {
  if (!host_) return;
  const Integer photos = host_->GetSelectedSegmentPhotoCount();
  UnicodeString file;
  if (Category == static_cast<Byte>(TStyleCategory::Favorite)) {
    file = RandomFavoriteStylePath(photos);
    if (file.empty()) file = RandomStylePath(1, photos);
  } else if (Category == static_cast<Byte>(TStyleCategory::All)) {
    file = RandomStylePath(1, photos);
  } else {
    file = RandomStylePath(Category, photos);
    if (file.empty()) file = RandomStylePath(1, photos);
  }
  // A favourite's path is built without looking at the disk, so the file is tested here before the
  // page gets it.
  if (file.empty() || !WideFileExists(file)) return;
  host_->ApplyStyleToSelection(file);
  host_->UpdateStopButton();
}

// Returns a sprite and, through size, the photo count it was asked for; the caller must still
// compare that with the real slot count. After kDrawTries draws from the current category come as
// many from all categories. A null result means that both rounds failed.
TComPtr<IFlashSprite> TStyleResViewFrame::DrawRandomSprite(Integer remaining, Integer& size) {
  TComPtr<IFlashSprite> sprite;
  for (Integer attempt = 0; attempt < kDrawTries && !sprite; ++attempt) {
    // A draw may be repeated many times, so waiting messages are handled before each one to keep
    // the window alive.
    ProcessPendingResourceMessages();
    if (Category == static_cast<Byte>(TStyleCategory::Favorite)) {
      // The largest favourite size at or below the drawn one that still fits,
      // else a style of any category for every photo left.
      Integer index = FavoriteTypes->Count() > 0 ? ResourceRandom(FavoriteTypes->Count()) : -1;
      // Ends at the latest when index drops below 0. With sizes 2, 3 and 5 and 4 photos left,
      // drawing the 5 steps down to 3, which fits. With no favourites the index starts at -1 and
      // the whole rest is asked for at once.
      for (;;) {
        if (index < 0) {
          size = remaining;
          CreateRandomStyle(1, size, sprite);
          break;
        }
        // A text that is no number becomes 0 and is passed over like a size that does not fit.
        size = StrToIntDef(FavoriteTypes->Strings(index), 0);
        if (size > 0 && remaining >= size) {
          CreateRandomFavoriteStyle(size, sprite);
          break;
        }
        --index;
      }
    } else {
      // The bound is the smaller of the photos left and 9: 4 photos left give 4, 30 give 9. A size
      // of 0 would make no progress, hence the non-zero draw.
      size = ResourceRandomNonZero(std::min(remaining, kMaxRandomGroup));
      CreateRandomStyle(Category, size, sprite);
    }
  }
  // Keeps the size of the last failed draw and widens only the category.
  for (Integer attempt = 0; attempt < kDrawTries && !sprite; ++attempt) CreateRandomStyle(1, size, sprite);
  return sprite;
}

void TStyleResViewFrame::ReportFailedSprite() {
  const UnicodeString text = u"Failed to create Flash Sprite, Please check your resource!";
  LogInfo(text);
  ShowSkinMsgBox(text, 4);
}

// Works from the front of the track: each step takes the next size elements out, moves their
// photos into one drawn sprite and puts that in their place. With 7 photos and draws of 3 and 4,
// the first style lands at index 0 and the second at index 1. Returning false part way leaves the
// styles placed so far in the track.
bool TStyleResViewFrame::RandomStylesToAll() {
  if (UserMode != 0 || !TimelineService || !TimelineService->GetDocument()) return false;
  // Old styles are dissolved before the count is read, because remaining has to count the elements
  // left after that.
  TimelineService->RemoveAllStyles();
  const TComPtr<ITimelineTrack> track = TimelineService->GetDocument()->GetCurrentMainTrack();
  Integer remaining = 0;
  if (!track || FAILED(track->GetCount(&remaining)) || remaining < 1) return false;
  const TComPtr<ITimelineOperate> operate = TimelineService->GetDocument()->GetCurrentSlideshow().As<ITimelineOperate>();

  Integer segment = 0;
  const Integer maximum = remaining;
  std::unique_ptr<TProgressMsgForm> progress(
      TProgressMsgForm::CreateForOwner(Application ? Application->MainForm() : nullptr, 0));
  progress->SetNotCancelable();
  progress->SetMax(maximum);
  progress->Show();

  // Sprites of the wrong capacity drawn for the current step: after
  // kDrawTries of them the size counts as missing.
  Integer wrongCapacity = 0;
  while (remaining > 0) {
    progress->SetPosition(maximum - remaining);
    ProcessPendingResourceMessages();
    Integer size = 0;
    const TComPtr<IFlashSprite> sprite = DrawRandomSprite(remaining, size);
    if (!sprite) {
      // The progress window goes before the message box opens, so that it does not stay up beside
      // it.
      progress.reset();
      ReportFailedSprite();
      return false;
    }
    Integer capacity = 0;
    // A sprite with another slot count would take a different number of elements than remaining is
    // lowered by. It is dropped and the step starts again with a new draw; nothing has been taken
    // from the track yet.
    if (FAILED(sprite->GetSlotCount(&capacity)) || capacity == 0 || capacity != size) {
      if (++wrongCapacity >= kDrawTries) {
        progress.reset();
        ReportFailedSprite();
        return false;
      }
      continue;
    }
    // The limit holds for one step, so a success clears the count.
    wrongCapacity = 0;

    TComPtr<ITimelineObj> first;
    TMediaTime firstStart = 0, firstStop = 0;
    // Read before the removal below, after which this index names a later element.
    if (SUCCEEDED(track->GetItem(segment, first.Put())) && first) first->GetTimes(&firstStart, &firstStop);
    TMediaTime total = 0;
    for (Integer k = 0; k < capacity; ++k) {
      TComPtr<ITimelineObj> element;
      // The index stays the same through the loop because each removal moves the next element down
      // to it. The counted pointer keeps the element alive once it has left the track.
      if (FAILED(track->RemoveAt(segment, element.Put())) || !element) continue;
      TMediaTime start = 0, stop = 0;
      element->GetTimes(&start, &stop);
      // Adds up the old lengths, also for an element that yields no photo, since its time leaves
      // the track as well.
      total += stop - start;
      // A photo belongs to one style at a time: it leaves its own first.
      const TComPtr<IFlashSprite> single = element.As<IFlashSprite>();
      TComPtr<ITimelineObj> photo;
      if (single && SUCCEEDED(single->TakePhoto(0, photo.Put())) && photo) sprite->AddPhoto(photo.Get());
    }
    const TComPtr<ITimelineObj> styled = sprite.As<ITimelineObj>();
    track->InsertAt(segment, styled.Get());
    // The new style's times are read only after the layout from this index on has been redone.
    track->Relayout(segment);
    TMediaTime start = 0, stop = 0;
    styled->GetTimes(&start, &stop);
    // Passes the old start, the old length and the new length of the stretch: three photos of 5
    // seconds replaced by a 12-second style give 15 and 12.
    if (operate) operate->ResizeRange(firstStart, total, stop - start);
    remaining -= size;
    // Moves past the style just inserted, so the next step removes only elements not yet
    // regrouped.
    ++segment;
  }
  progress.reset();
  // The track is brought up to date before the timeline view, which is rebuilt from it and redrawn
  // last.
  track->Update();
  TimelineService->UpdateMainTrack(0, true);
  TimelineService->RebuildTimelineRows();
  if (TimelineService->GetTimelineMgr()) TimelineService->GetTimelineMgr()->Invalidate();
  return true;
}

// ---- Preview -----------------------------------------------------------------------------------
void TStyleResViewFrame::MakeSamplePhotos() {
  // Runs its loop once per view. A picture that cannot be made is skipped, so the list may hold
  // fewer than twelve, and callers use its count and not the constant.
  if (samplePhotos_) return;
  samplePhotos_ = std::make_unique<TStringList>(true);
  for (Integer k = 1; k <= kSamplePhotoCount; ++k) {
    TComPtr<IPhoto> photo;
    if (!CreatePhotoMedia(photo, SamplePicture(k))) continue;
    samplePhotos_->AddObject(IntToStr(k - 1), new TStyleObjectInfo(k - 1, photo.As<ITimelineObj>().Get()));
  }
}

// Looks at the whole track and not at the selection; one element holding a photo is enough.
bool TStyleResViewFrame::CurrentTrackHasStyledPhotos() const {
  TNVProjDoc* doc = TimelineService ? TimelineService->GetDocument() : nullptr;
  const TComPtr<ITimelineTrack> track = doc ? doc->GetCurrentMainTrack() : nullptr;
  Integer count = 0;
  if (!track || FAILED(track->GetCount(&count))) return false;
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element;
    if (FAILED(track->GetItem(i, element.Put())) || !element) continue;
    const TComPtr<IFlashSprite> style = element.As<IFlashSprite>();
    Integer photos = 0;
    if (style && SUCCEEDED(style->GetPhotoCount(&photos)) && photos > 0) return true;
  }
  return false;
}

void TStyleResViewFrame::CollectPreviewPhotos(Integer capacity, TStringList& list) {
  // The project's own photos are used as soon as the track holds some; the page then decides which
  // ones fill the slots.
  if (host_ && CurrentTrackHasStyledPhotos()) {
    host_->CollectPhotosFromSelection(capacity, list);
    return;
  }
  MakeSamplePhotos();
  const Integer samples = samplePhotos_->Count();
  // A style of more slots than samples takes them again from the first.
  for (Integer k = 0; k < capacity && samples > 0; ++k) {
    // With 12 samples, slots 12 and 13 of a 14-slot style take samples 0 and 1 again.
    auto* sample = static_cast<TStyleObjectInfo*>(samplePhotos_->Objects(k % samples));
    TComPtr<ITimelineObj> copy;
    // The style gets a copy, so the kept sample stays free for another slot and for later
    // previews.
    if (!sample->Photo || FAILED(sample->Photo->Clone(copy.Put())) || !copy) continue;
    list.AddObject(IntToStr(k), new TStyleObjectInfo(k, copy.Get()));
  }
}

void TStyleResViewFrame::PreviewStyle() {
  if (pvStyle->SelCount() != 1 || !pvStyle->Selected()) return;
  btnApplyStyle->SetEnabled(true);
  const UnicodeString file = StyleFileOf(pvStyle->Selected());
  // One sprite serves all previews and is only loaded anew, so a failed creation is tried again at
  // the next click.
  if (!previewSprite_ && !CreateFlashSprite(previewSprite_)) {
    LogInfo(u"Failed to Create style Object!");
    return;
  }
  IFlashSprite* sprite = previewSprite_.Get();
  // The slot count below belongs to the loaded style, so loading comes first.
  sprite->Load(file);
  Integer capacity = 0;
  if (FAILED(sprite->GetSlotCount(&capacity))) capacity = 0;
  if (capacity > 0) {
    Integer photos = 0;
    if (FAILED(sprite->GetPhotoCount(&photos))) photos = 0;
    // Photos left from the previous preview are taken out from the last to the first, so that the
    // remaining indexes stay valid.
    for (Integer slot = photos - 1; slot >= 0; --slot) sprite->RemovePhoto(slot);
    TStringList list(true);
    CollectPreviewPhotos(capacity, list);
    // With neither project photos nor samples, each slot gets a photo made straight from a picture
    // file, from the highest number down: slot number 14 takes picture 2.
    if (list.Count() == 0) {
      for (Integer k = capacity; k >= 1; --k) {
        TComPtr<IPhoto> photo;
        if (CreatePhotoMedia(photo, SamplePicture((k - 1) % kSamplePhotoCount + 1)))
          sprite->AddPhoto(photo.As<ITimelineObj>().Get());
      }
    } else {
      for (Integer i = 0; i < list.Count(); ++i)
        sprite->AddPhoto(static_cast<TStyleObjectInfo*>(list.Objects(i))->Photo.Get());
    }
  }
  if (host_) host_->PreviewResourceObject(previewSprite_.As<ITimelineObj>().Get(), false);
}

// ---- Favourites --------------------------------------------------------------------------------
void TStyleResViewFrame::AddFavoriteStyles() {
  {
    // The inner block ends the hourglass before the usage report is sent.
    TResourceHourglass hourglass;
    TKXPhotoList* items = pvStyle->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TKXPhotoItem* item = items->GetItem(i);
      if (!item->Selected()) continue;
      const UnicodeString name = WideExtractFileName(item->FileName);
      // The list is grouped by photo count, so the group id is the style's number of photos. Name
      // and count together identify a favourite, and one already stored is not added again.
      const auto photos = static_cast<Byte>(item->GroupID());
      if (!IsFavoriteStyle(name, photos))
        AddFavoriteStyle(CategoryCaption, name, item->FileName, item->Caption(), photos);
    }
  }
  ReportUsage(u"favorite_style", UnicodeString());
}

void TStyleResViewFrame::RemoveFavoriteStyles() {
  TResourceHourglass hourglass;
  TKXPhotoList* items = pvStyle->Items();
  items->BeginUpdate();
  // Runs backwards because deleting an item moves the later ones down.
  for (int i = items->Count() - 1; i >= 0; --i) {
    TKXPhotoItem* item = items->GetItem(i);
    if (!item->Selected()) continue;
    // The item leaves the view only when its favourite was really removed.
    if (RemoveFavoriteStyle(CategoryCaption, WideExtractFileName(item->FileName), static_cast<Byte>(item->GroupID())))
      item->Delete();
  }
  items->EndUpdate();
  // Refreshed so that Random to All does not draw a size whose last favourite has just gone.
  FavoriteStylePhotoTypes(*FavoriteTypes);
}

// ---- Popup and enabling ------------------------------------------------------------------------
void TStyleResViewFrame::PrepareStylePopup(TStylePopupKind kind) {
  const bool playing = Playing();
  const bool hasStyles = pvStyle->Items()->Count() > 0;
  const Integer mainItems = MainRowCount();
  const bool selected = pvStyle->SelCount() > 0;
  switch (kind) {
    case TStylePopupKind::Arrow:
    case TStylePopupKind::Empty: {
      miAddOrDeleteFavorite->SetVisible(kind == TStylePopupKind::Empty);
      // The arrow button offers the random commands whatever is selected; a click on empty space
      // offers them only with no selection.
      const bool allowed = kind == TStylePopupKind::Arrow || !selected;
      miRandomToCurrent->SetEnabled(allowed && SegmentFocused() && hasStyles && !playing);
      miRandomToAll->SetEnabled(allowed && mainItems > 0 && hasStyles && !playing);
      miApply->SetVisible(false);
      miRandomToCurrent->SetVisible(true);
      miRandomToAll->SetVisible(true);
      break;
    }
    case TStylePopupKind::Item:
      miAddOrDeleteFavorite->SetVisible(true);
      miRandomToCurrent->SetVisible(false);
      miRandomToAll->SetVisible(false);
      miApply->SetVisible(true);
      miApply->SetEnabled(SegmentFocused() && pvStyle->SelCount() == 1 && !playing);
      break;
  }
}

void TStyleResViewFrame::ShowStylePopup(TStylePopupKind kind) {
  PrepareStylePopup(kind);
  PopupAtMouse(pmStyle);
}

// The order counts: the random button reads the state just given to miRandomToCurrent, miApply
// reads the apply button, and actRandom reads the random button. Outside the standard view or with
// another UserMode everything keeps its state.
void TStyleResViewFrame::UpdateCommands() {
  if (!host_ || !host_->IsStandardView() || UserMode != 0) return;
  const bool playing = Playing();
  const bool focused = SegmentFocused();
  btnApplyStyle->SetEnabled(focused && pvStyle->SelCount() > 0 && !playing);
  miRandomToCurrent->SetEnabled(focused && pvStyle->Items()->Count() > 0);
  btnRmdPopup->SetEnabled(!playing && MainTrackCount() > 0);
  btnRandomStyle->SetEnabled(miRandomToCurrent->Enabled() && !playing);
  miRandomToAll->SetEnabled(MainRowCount() >= 1 && !playing);
  miApply->SetEnabled(btnApplyStyle->Enabled() && !playing);
  actRandom->SetEnabled(btnRandomStyle->Enabled());
}

void TStyleResViewFrame::actUpdateUpdate(TBasicAction*, bool& handled) {
  // Tests the same conditions as UpdateCommands so that handled is set only when the rules were
  // really applied.
  if (!host_ || !host_->IsStandardView() || UserMode != 0) return;
  UpdateCommands();
  handled = true;
}

// ---- Handlers ----------------------------------------------------------------------------------
void TStyleResViewFrame::btnApplyStyleClick(TObject*) {
  ApplySelectedStyle();
  ReportUsage(u"apply_style_btn", UnicodeString());
}
void TStyleResViewFrame::miApplyClick(TObject*) {
  ApplySelectedStyle();
  ReportUsage(u"apply_style_menu", UnicodeString());
}
void TStyleResViewFrame::pvStyleDblClick(TObject*) {
  ApplySelectedStyle();
  ReportUsage(u"apply_style_click", UnicodeString());
}
void TStyleResViewFrame::actRandomExecute(TObject*) { RandomStyleToCurrent(); }
void TStyleResViewFrame::miRandomToCurrentClick(TObject*) {
  RandomStyleToCurrent();
  ReportUsage(u"random_current_style", UnicodeString());
}
void TStyleResViewFrame::miRandomToAllClick(TObject*) {
  RandomStylesToAll();
  // Done whether or not the regrouping ran to its end.
  if (host_) host_->UpdateStopButton();
  if (TimelineService && TimelineService->GetTimelineMgr()) {
    TNVTimeLineMgr* mgr = TimelineService->GetTimelineMgr();
    // The rows were rebuilt, so the focus is set anew, on the last item of the main row.
    const TComPtr<INVItemList> row = mgr->GetMainRow(0);
    Integer count = 0;
    TComPtr<INVControlItem> last;
    if (row && SUCCEEDED(row->GetCount(&count)) && count > 0) {
      if (SUCCEEDED(row->GetItem(count - 1, last.Put())) && last) mgr->SetFocusedItem(last.Get());
    }
  }
  ReportUsage(u"random_all_style", UnicodeString());
}
void TStyleResViewFrame::btnRmdPopupClick(TObject*) { ShowStylePopup(TStylePopupKind::Arrow); }
void TStyleResViewFrame::miAddOrDeleteFavoriteClick(TObject*) {
  // The mode comes from the last right click on the list, which also prepared this menu item.
  if (FavoriteMenuMode == 0) RemoveFavoriteStyles();
  else AddFavoriteStyles();
}
void TStyleResViewFrame::pvStyleClick(TObject*) {
  // A button still held down may be the start of a drag; the preview then waits for
  // pvStyleEndDrag.
  if (!IsLeftMouseButtonDown()) PreviewStyle();
}
void TStyleResViewFrame::pvStyleEndDrag(TObject*, TObject*, int, int) {
  // A style dropped on a target needs no preview; a drag that ended without a drop counts as a
  // plain click.
  if (TakeResourceDrop(host_)) return;
  PreviewStyle();
}
void TStyleResViewFrame::pvStyleKeyDown(TObject*, Word& key, TShiftState shift) {
  // The key code is that of the letter key, so Ctrl+A works with or without Shift. Delete acts
  // only in the favourites.
  if (key == 'A' && shift.Contains(ssCtrl)) pvStyle->SelectAll();
  else if (key == VK_DELETE && Category == static_cast<Byte>(TStyleCategory::Favorite)) RemoveFavoriteStyles();
}
void TStyleResViewFrame::pvStyleMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button == mbLeft) {
    // Pressing the left button pauses a running preview before the click or drag that follows.
    if (host_) host_->PauseResourcePreview(pvStyle->SelCount() > 0);
    return;
  }
  if (button != mbRight) return;
  const bool selected = pvStyle->SelCount() > 0;
  // The mode and the menu item have to be ready before the popup is shown below.
  FavoriteMenuMode =
      PrepareFavoriteMenuItem(miAddOrDeleteFavorite, Category == static_cast<Byte>(TStyleCategory::Favorite), selected);
  ShowStylePopup(selected ? TStylePopupKind::Item : TStylePopupKind::Empty);
}
void TStyleResViewFrame::pvStyleStartDrag(TObject*, TDragObject*&) {
  // The timeline takes one style per drag, so a multiple selection starts none.
  if (!pvStyle->Selected() || !pvStyle->ItemFocused() || pvStyle->SelCount() > 1) return;
  if (!TimelineService) return;
  // The timeline's drag handlers read the file, the flag and the kind from the service and its
  // view, so all are set before the drag moves.
  TimelineService->DragStyleFile = StyleFileOf(pvStyle->Selected());
  TimelineService->DragStyleSet = true;
  if (TimelineService->GetTimelineMgr()) TimelineService->GetTimelineMgr()->DraggedKind = kDraggedStyleKind;
}
void TStyleResViewFrame::lblDownloadFreeResourceClick(TObject*) {
  if (!DownloadLink.empty()) OpenUrlInBrowser(DownloadLink, true);
  ReportUsage(u"download_free_resource", UnicodeString());
}

TStyleResViewFrame* CreateStyleResViewFrame(TWinControl* parent, IResourcePageHost* host,
                                            TNVTimelineService* service, TVideoPlayer* player) {
  return CreateResourceViewFrame<TStyleResViewFrame>(parent, host, service, player);
}
