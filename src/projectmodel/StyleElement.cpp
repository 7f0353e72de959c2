// Styles and the photos in their slots.
#include "projectmodel/Elements.h"

#include <algorithm>

#include "core/WideFileUtils.h"

namespace pm {

// ---- Style -------------------------------------------------------------------------------

TStyle::TStyle() : info_(EmptyStyleInfo()) { stop_ = info_.Duration; }

TStyle::~TStyle() {
  // Others may still hold references to the photos, which would otherwise keep a pointer to a
  // destroyed owner.
  for (TElementRef& photo : photos_) photo->SetOwner(nullptr, nullptr);
}

void* TStyle::BaseInterface(const GUID& iid) noexcept {
  // The cast names IFlashSprite as the base through which IFlashMerge is reached. Any other
  // identifier gets null.
  if (iid == IFlashMerge::InterfaceId) return static_cast<IFlashMerge*>(static_cast<IFlashSprite*>(this));
  return nullptr;
}

// Scales a slot's start from the design's own time to the style's present length, rounded to the
// nearest unit. With Duration 10, a slot starting at 3, Length() 25 and start_ 100, (3 * 25 + 5) /
// 10 gives 8, so the result is 108. The product is formed in 128 bits because two 64-bit times
// could overflow.
TMediaTime TStyle::SlotStart(size_t slot) const {
  const TStyleSlot& s = info_.Slots[slot];
  if (info_.Duration <= 0) return start_;
  return start_ + static_cast<TMediaTime>((static_cast<__int128>(s.Start) * Length() + info_.Duration / 2) /
                                          info_.Duration);
}

TMediaTime TStyle::SlotStop(size_t slot) const {
  const TStyleSlot& s = info_.Slots[slot];
  // Without a duration both ends fall on start_, which gives the slot no length and avoids a
  // division by zero. The rounding must stay the same as in SlotStart, so that a slot ending where
  // the next begins still meets it exactly after scaling.
  if (info_.Duration <= 0) return start_;
  return start_ + static_cast<TMediaTime>((static_cast<__int128>(s.Stop) * Length() + info_.Duration / 2) /
                                          info_.Duration);
}

// Has to run after each change to the photos, the slots or the style's own time, since the photos
// store absolute times. Slots without a photo are passed over.
void TStyle::UpdatePhotoTimes() {
  for (size_t i = 0; i < photos_.size() && i < info_.Slots.size(); ++i) {
    const TMediaTime a = SlotStart(i), b = SlotStop(i);
    photos_[i]->Place(a, b - a);
  }
}

void TStyle::Place(TMediaTime start, TMediaTime length) {
  TElement::Place(start, length);
  UpdatePhotoTimes();
}

// Shortens the style without moving its start, and the photos are squeezed into the rest instead
// of the first ones being cut. From length 10 an amount of 4 leaves 6, an amount of 12 leaves 0,
// and a negative amount changes nothing.
void TStyle::CutHead(TMediaTime amount) {
  Place(start_, std::max<TMediaTime>(0, Length() - std::max<TMediaTime>(0, amount)));
}

void TStyle::SetPhotos(std::vector<TElementRef> photos) {
  // The old photos are released before the new ones are owned, so a photo that is in both lists
  // ends up owned by this style.
  for (TElementRef& photo : photos_) photo->SetOwner(nullptr, nullptr);
  photos_.clear();
  for (TElementRef& photo : photos) {
    // Photos beyond the last slot are dropped without an error, so a caller that must not lose any
    // has to compare the counts first, as Load does.
    if (photos_.size() >= info_.Slots.size()) break;
    photo->SetOwner(nullptr, this);
    photos_.push_back(std::move(photo));
  }
  UpdatePhotoTimes();
}

TElement* TStyle::CloneElement() const {
  auto* copy = new TStyle;
  CopyVisualTo(*copy);
  copy->file_ = file_;
  // info_ has to be copied before SetPhotos runs, which takes only as many photos as info_ has
  // slots.
  copy->info_ = info_;
  copy->mergePicture_ = mergePicture_;
  std::vector<TElementRef> photos;
  for (const TElementRef& photo : photos_) photos.emplace_back(photo->CloneElement());
  copy->SetPhotos(std::move(photos));
  return copy;
}

void TStyle::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteText(node, u"file", context.StorePath(file_));
  // The slot count and natural length are stored beside the path so that Load can rebuild the
  // slots when the design cannot be read.
  WriteInt(node, u"slots", static_cast<Int64>(info_.Slots.size()));
  WriteInt(node, u"natural", info_.Duration);
  if (!mergePicture_.empty()) WriteText(node, u"merge", context.StorePath(mergePicture_));
  SaveVisual(node, context);
  for (const TElementRef& photo : photos_) SaveElement(*photo.Get(), node, context);
}

void TStyle::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  const UnicodeString stored = ReadText(node, u"file");
  file_ = context.ResolveOther(stored);
  UnicodeString error;
  // An empty style is not reported as missing: if its file does not load, the built-in empty
  // design takes its place.
  if (file_.empty() || IsEmptyStyleName(file_)) {
    if (!LoadStyleFile(file_.empty() ? UnicodeString(u"None.swf") : file_, info_, error)) info_ = EmptyStyleInfo();
  } else if (!LoadStyleFile(file_, info_, error)) {
    // The design is not installed here: the photos keep their slots.
    NoteResource(context, lsStyleMissing, file_);
    const Integer slots = std::clamp(ReadInt32(node, u"slots", 1), 1, 200);
    // At least one time unit per slot, so that no slot made below has zero length.
    const TMediaTime natural = std::max<TMediaTime>(slots, ReadInt(node, u"natural", DefaultPhotoLength));
    info_ = TStyleInfo();
    info_.Name = WideChangeFileExt(WideExtractFileName(file_), u"");
    info_.Duration = natural;
    // Divides the length evenly. A length of 100 in 3 slots gives 0 to 33, 33 to 66 and 66 to 100,
    // without gaps, because each stop is computed like the next start.
    for (Integer i = 0; i < slots; ++i)
      info_.Slots.push_back(TStyleSlot{natural * i / slots, natural * (i + 1) / slots});
  }
  mergePicture_ = context.ResolveOther(ReadText(node, u"merge"));
  LoadVisual(node, context);
  std::vector<TElementRef> photos;
  for (const IXMLNodePtr& child : ChildElements(node)) {
    const UnicodeString name = child->GetNodeName();
    // These children share the node with the photos but fill no slot.
    if (name == u"transition" || name == u"motion") continue;
    TElementRef photo = LoadElement(*child, context);
    // The same two kinds that CheckedPhoto lets in, so a file cannot bring in what the interface
    // refuses.
    if (photo->Type() != mtPhoto && photo->Type() != mtColor) throw EProjectFormat(u"a style holds a " + name);
    photos.push_back(std::move(photo));
  }
  // Has to be tested before SetPhotos, which would silently drop the surplus.
  if (photos.size() > info_.Slots.size()) throw EProjectFormat(u"a style holds more photos than it has slots");
  SetPhotos(std::move(photos));
}

// Reports the files of the photos alone. The design and the merge picture are reached through
// VisitPaths.
void TStyle::CollectFiles(std::vector<UnicodeString>& files) const {
  for (const TElementRef& photo : photos_) photo->CollectFiles(files);
}

void TStyle::VisitPaths(const TPathVisitor& visit) {
  VisitVisualPaths(visit);
  visit(file_);
  visit(mergePicture_);
  for (const TElementRef& photo : photos_) photo->VisitPaths(visit);
}

bool TStyle::RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  // time counts from the style's start while the photos hold absolute times. With the style at 100
  // and time 30, at is 130, and a photo placed from 120 to 150 is asked for its time 10.
  const TMediaTime at = start_ + time;
  for (const TElementRef& photo : photos_)
    if (photo->Start() <= at && at < photo->Stop())
      return photo->RenderFrame(at - photo->Start(), width, height, picture, error);
  // Past the last photo, at the style's very end or over empty slots, that photo's final moment
  // stays on screen.
  if (!photos_.empty() && at >= photos_.back()->Stop())
    return photos_.back()->RenderFrame(photos_.back()->Length(), width, height, picture, error);
  // Reached when no photo covers the time. A preview that is absent or fails to load is no error,
  // and black is drawn instead.
  if (!info_.Preview.empty() && LoadPicture(info_.Preview, 0, width, height, picture, error)) return true;
  if (!MakeColorPicture(width, height, 0xFF000000, 0, 0, 1, 0, picture)) {
    error = u"out of memory";
    return false;
  }
  return true;
}

// Returns the element behind photo if it can join this style, or else null with the reason in hr.
// An element that is already placed is refused, so none gets two owners: it has to be taken out of
// its old place first.
TElement* TStyle::CheckedPhoto(ITimelineObj* photo, HRESULT& hr) const {
  TElement* element = ElementOf(photo);
  hr = S_OK;
  if (!element || (element->Type() != mtPhoto && element->Type() != mtColor) || element->IsPlaced() ||
      element == this) {
    hr = E_INVALIDARG;
    return nullptr;
  }
  if (photos_.size() >= info_.Slots.size()) {
    hr = E_FAIL;  // every slot is taken
    return nullptr;
  }
  return element;
}

// Clears the owner only. The caller still has to remove the reference from photos_.
void TStyle::ReleasePhoto(TElement* photo) { photo->SetOwner(nullptr, nullptr); }

HRESULT TStyle::GetMergePicture(WideString* path) noexcept { return PutOut(path, mergePicture_); }
HRESULT TStyle::GetContentLength(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }

HRESULT TStyle::SetMergePicture(const WideString& path) noexcept {
  return Guard([&] {
    mergePicture_ = path;
    return S_OK;
  });
}

HRESULT TStyle::GetPreviewPicture(WideString* path) noexcept { return PutOut(path, info_.Preview); }
HRESULT TStyle::GetStyleName(WideString* name) noexcept { return PutOut(name, info_.Name); }

HRESULT TStyle::Load(const WideString& path) noexcept {
  return Guard([&] {
    TStyleInfo info;
    UnicodeString error;
    // The design is read into a local, so a failure leaves the present style and its photos as
    // they were.
    if (!LoadStyleFile(path, info, error)) {
      ModelLog(u"cannot load the style \"" + path + u"\": " + error);
      return WideFileExists(path) ? E_FAIL : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    file_ = path;
    info_ = std::move(info);
    // A design with fewer slots pushes out photos from the end: going from 5 photos to 3 slots
    // releases the last two. This comes before Place, which spreads those that remain.
    while (photos_.size() > info_.Slots.size()) {
      ReleasePhoto(photos_.back().Get());
      photos_.pop_back();
    }
    // The style takes the length of the new design, and any length set before is lost.
    Place(start_, info_.Duration);
    return S_OK;
  });
}

HRESULT TStyle::GetFile(WideString* path) noexcept { return PutOut(path, file_); }
HRESULT TStyle::GetPhotoCount(Integer* count) noexcept { return PutOut(count, static_cast<Integer>(photos_.size())); }

HRESULT TStyle::GetSlotCount(Integer* count) noexcept {
  return PutOut(count, static_cast<Integer>(info_.Slots.size()));
}

HRESULT TStyle::AddPhoto(ITimelineObj* photo) noexcept {
  return InsertPhoto(static_cast<Integer>(photos_.size()), photo);
}

HRESULT TStyle::InsertPhoto(Integer slot, ITimelineObj* photo) noexcept {
  // A slot equal to the photo count appends. Going further is refused even if the style has more
  // slots, because photos fill the slots from the first without gaps.
  if (slot < 0 || slot > static_cast<Integer>(photos_.size())) return E_INVALIDARG;
  return Guard([&] {
    HRESULT hr;
    TElement* element = CheckedPhoto(photo, hr);
    if (!element) return hr;
    photos_.insert(photos_.begin() + slot, TElementRef(element));
    // The owner is set only after the insertion, so if that throws, the photo does not point to a
    // style that does not hold it.
    element->SetOwner(nullptr, this);
    UpdatePhotoTimes();
    return S_OK;
  });
}

// The new slot comes first in the parameters and counts in the list as it is after the move. With
// photos A B C D, moving old slot 0 to new slot 2 leaves B C D after the erase and then gives B C
// A D.
HRESULT TStyle::MovePhoto(Integer newSlot, Integer oldSlot, Integer) noexcept {
  const Integer count = static_cast<Integer>(photos_.size());
  if (newSlot < 0 || newSlot >= count || oldSlot < 0 || oldSlot >= count) return E_INVALIDARG;
  TElementRef photo = photos_[static_cast<size_t>(oldSlot)];
  photos_.erase(photos_.begin() + oldSlot);
  photos_.insert(photos_.begin() + newSlot, std::move(photo));
  UpdatePhotoTimes();
  return S_OK;
}

// The photos behind the removed one each move up a slot and take that slot's times, so the empty
// slot is left at the end.
HRESULT TStyle::RemovePhoto(Integer slot) noexcept {
  if (slot < 0 || slot >= static_cast<Integer>(photos_.size())) return E_INVALIDARG;
  ReleasePhoto(photos_[static_cast<size_t>(slot)].Get());
  photos_.erase(photos_.begin() + slot);
  UpdatePhotoTimes();
  return S_OK;
}

HRESULT TStyle::ClearPhotos() noexcept {
  for (TElementRef& photo : photos_) ReleasePhoto(photo.Get());
  photos_.clear();
  return S_OK;
}

HRESULT TStyle::TakePhoto(Integer slot, ITimelineObj** photo) noexcept {
  if (!photo) return E_POINTER;
  *photo = nullptr;
  if (slot < 0 || slot >= static_cast<Integer>(photos_.size())) return E_INVALIDARG;
  // This extra reference keeps the photo alive after it is erased from the list, until PutRef has
  // handed it out.
  TElementRef taken = photos_[static_cast<size_t>(slot)];
  ReleasePhoto(taken.Get());
  photos_.erase(photos_.begin() + slot);
  UpdatePhotoTimes();
  return PutRef(photo, taken->Obj());
}

HRESULT TStyle::GetPhoto(Integer slot, ITimelineObj** photo) noexcept {
  if (!photo) return E_POINTER;
  *photo = nullptr;
  // The range is that of the slots and not of the photos: an empty slot succeeds with a null
  // photo, and only a slot the design lacks is an error.
  if (slot < 0 || slot >= static_cast<Integer>(info_.Slots.size())) return E_INVALIDARG;
  if (slot >= static_cast<Integer>(photos_.size())) return S_OK;
  return PutRef(photo, photos_[static_cast<size_t>(slot)]->Obj());
}

// The times count from the style's start, so the slot that SlotStart puts at 108 in a style
// starting at 100 is reported as 8.
HRESULT TStyle::GetSlotTime(Integer slot, TMediaTime* start, TMediaTime* stop) noexcept {
  if (!start || !stop) return E_POINTER;
  if (slot < 0 || slot >= static_cast<Integer>(info_.Slots.size())) return E_INVALIDARG;
  *start = SlotStart(static_cast<size_t>(slot)) - start_;
  *stop = SlotStop(static_cast<size_t>(slot)) - start_;
  return S_OK;
}

HRESULT TStyle::UpdateStyle() noexcept {
  UpdatePhotoTimes();
  return S_OK;
}

HRESULT TStyle::IsEmptyStyle(WordBool* empty) noexcept { return PutOut(empty, ToWordBool(info_.Empty)); }
HRESULT TStyle::GetNaturalDuration(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }

}  // namespace pm
