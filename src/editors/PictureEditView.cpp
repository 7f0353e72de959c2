// The photo editor's picture panel and its crop and filter objects (see PictureEditView.h).
#include "editors/PictureEditView.h"

#include <cmath>

#include "controls/lists/KXPhotoView.h"
#include "resources/ResEditUtils.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "platform/rtl/SysUtils.h"

// ---- TPictureEditView ------------------------------------------------------------------------

LUMIVO_PUBLISHED(TPictureEditView) {
  p.Event(u"OnLButtonDown", &TPictureEditView::OnLButtonDown)
   .Event(u"OnRButtonDown", &TPictureEditView::OnRButtonDown)
   .Event(u"OnLButtonDoubleClick", &TPictureEditView::OnLButtonDoubleClick)
   .Event(u"OnCropingImage", &TPictureEditView::OnCropingImage)
   .Event(u"OnMovedObject", &TPictureEditView::OnMovedObject)
   .Event(u"OnDeleteObject", &TPictureEditView::OnDeleteObject)
   .Event(u"OnRedeyeRegionChanged", &TPictureEditView::OnRedeyeRegionChanged);
}

LUMIVO_MESSAGE_MAP(TPictureEditView) {
  m.On(WM_PE_LBUTTONDOWN, &TPictureEditView::WMLButtonDown);
  m.On(WM_PE_RBUTTONDOWN, &TPictureEditView::WMRButtonDown);
  m.On(WM_PE_LBUTTONDBLCLK, &TPictureEditView::WMLButtonDoubleClick);
  m.On(WM_PE_CROPPINGIMAGE, &TPictureEditView::WMCropingImage);
  m.On(WM_PE_MOVEDOBJECT, &TPictureEditView::WMMovedObject);
  m.On(WM_PE_DELETEOBJECT, &TPictureEditView::WMDeleteObject);
  m.On(WM_PE_REDEYECHANGED, &TPictureEditView::WMRedeyeRegionChanged);
}

TPictureEditView::TPictureEditView(TComponent* Owner) : TCustomControl(Owner) {}

TPictureEditView::~TPictureEditView() {
  // The panel's window goes first, then the library's view.
  DestroyHandle();
  // DestroyWnd clears the flag, so the library's view is not destroyed twice when DestroyHandle
  // has already gone through it.
  if (libraryView_) DestroyPictureEditView();
}

void TPictureEditView::CreateWnd() {
  // The base goes first: the library's view needs the panel's window as its parent. In the
  // designer no library view is made.
  TCustomControl::CreateWnd();
  if (ComponentState().Contains(csDesigning)) return;
  // The result is kept as the flag that guards both destroy calls, so a view that could not be
  // made is not destroyed.
  libraryView_ = CreatePictureEditView(Handle(), 0, 0, Width(), Height());
}

void TPictureEditView::DestroyWnd() {
  // The library's view goes while its parent window still exists. Clearing the flag lets the
  // destructor skip it, and CreateWnd sets it again if the window is made anew.
  if (libraryView_) DestroyPictureEditView();
  libraryView_ = false;
  TCustomControl::DestroyWnd();
}

// A resize can come before the panel has a window, and there is nothing to move then. The first
// child window is taken to be the library's view.
void TPictureEditView::Resize() {
  TCustomControl::Resize();
  // The library's view fills the panel.
  if (HandleAllocated())
    if (HWND child = GetWindow(Handle(), GW_CHILD)) MoveWindow(child, 0, 0, Width(), Height(), TRUE);
}

// This handler and those below test the event first, because calling an empty std::function
// throws.
void TPictureEditView::WMLButtonDown(TMessage&) {
  if (OnLButtonDown) OnLButtonDown(this);
}
void TPictureEditView::WMRButtonDown(TMessage& Message) {
  // X is in the low 16 bits and Y in the high 16: 0x00640032 gives X = 50 and Y = 100. The
  // unsigned type makes the shift bring in zeros, so both come out as 0..65535.
  const auto packed = static_cast<std::uint32_t>(Message.WParam);
  if (OnRButtonDown) OnRButtonDown(this, Integer(packed & 0xFFFF), Integer(packed >> 16));
}
void TPictureEditView::WMLButtonDoubleClick(TMessage&) {
  if (OnLButtonDoubleClick) OnLButtonDoubleClick(this);
}
void TPictureEditView::WMCropingImage(TMessage&) {
  if (OnCropingImage) OnCropingImage(this);
}
void TPictureEditView::WMMovedObject(TMessage&) {
  if (OnMovedObject) OnMovedObject(this);
}
void TPictureEditView::WMDeleteObject(TMessage& Message) {
  if (OnDeleteObject) OnDeleteObject(this, Integer(Message.WParam), Integer(Message.LParam));
}
void TPictureEditView::WMRedeyeRegionChanged(TMessage&) {
  if (OnRedeyeRegionChanged) OnRedeyeRegionChanged(this);
}

// ---- TPhotoCropObj ---------------------------------------------------------------------------

void TPhotoCropObj::CancelCrop() { CancelCropImage(); }
void TPhotoCropObj::Crop() { CropImage(); }
// The leading :: is needed here and in SetCropType: the method hides the library's forwarder of
// the same name and would otherwise call itself without end.
Integer TPhotoCropObj::GetCropType() { return ::GetCropType(); }
void TPhotoCropObj::SetCropType(Integer Type) { ::SetCropType(Type); }

void TPhotoCropObj::GetCropRect(Integer& Left, Integer& Top, Integer& Right, Integer& Bottom) {
  // Zeros to start with, so values the library leaves untouched read as an empty rectangle.
  float l = 0, t = 0, r = 0, b = 0;
  GetImageCropRect(l, t, r, b);
  Left = Integer(std::trunc(l)), Top = Integer(std::trunc(t)), Right = Integer(std::trunc(r)),
  Bottom = Integer(std::trunc(b));
}

// Only keeps the numbers. The library's own rectangle is set apart from this, with
// SetImageCropRect, as ReplayStoredEdits does beside its call here.
void TPhotoCropObj::SetRect(float Left, float Top, float Right, float Bottom) {
  rect_[0] = Left, rect_[1] = Top, rect_[2] = Right, rect_[3] = Bottom;
}

void TPhotoCropObj::GetRect(Integer& Left, Integer& Top, Integer& Right, Integer& Bottom) const {
  // Truncation drops the fraction: 10.7 becomes 10 and 199.9 becomes 199.
  Left = Integer(std::trunc(rect_[0])), Top = Integer(std::trunc(rect_[1])), Right = Integer(std::trunc(rect_[2])),
  Bottom = Integer(std::trunc(rect_[3]));
}

// ---- TPhotoEffectObj -------------------------------------------------------------------------

TPhotoEffectObj::TPhotoEffectObj() {
  // Names are stored in the library's order, so a position in names_ is the library's filter
  // index, and GetCount and the index checks rest on this one reading. A count of 0 leaves the
  // list empty.
  const Integer count = GetFilterEffectCount();
  for (Integer i = 0; i < count; ++i) names_.push_back(GetFilterEffectName(i));
}

UnicodeString TPhotoEffectObj::GetName(Integer Index) const {
  LUMIVO_ASSERT(Index >= 0 && Index < GetCount(), u"PhotoEffectObj: filter index out of range");
  return names_[std::size_t(Index)];
}

UnicodeString TPhotoEffectObj::GetParamName(Integer Filter, Integer Param) const {
  LUMIVO_ASSERT(Filter >= 0 && Filter < GetCount(), u"PhotoEffectObj: filter index out of range");
  return GetFilterParamName(Filter, Param);
}

bool TPhotoEffectObj::IsApplied(Integer Index) const { return IsFilterEffectApplyed(Index); }
void TPhotoEffectObj::Enable(Integer Index, Integer Flag) { EnableFilterEffect(Index, Flag); }
// The array reference makes the compiler insist on exactly four values; ReplayAdjustRedEyeFilters
// has three from the element and passes 0 as the fourth.
void TPhotoEffectObj::Apply(Integer Index, const Integer (&Params)[4]) { ApplyFilterEffect(Index, Params); }

void TPhotoEffectObj::GetParams(Integer Index, Integer& Count, Integer (&Params)[4]) const {
  // Cleared first because SavePhotoEdits stores the first three values without looking at Count:
  // those the library does not fill must read as 0.
  Count = 0;
  for (Integer& p : Params) p = 0;
  GetFilterEffectParam(Index, Count, Params);
}

Integer TPhotoEffectObj::IndexOf(const UnicodeString& Name) const {
  // The first match wins if two names differ only in case.
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (SameText(names_[i], Name)) return Integer(i);
  return -1;
}

void TPhotoEffectObj::FillFilterView(TKXPhotoView* View) const {
  if (!View) return;
  TKXPhotoList* items = View->Items();
  const UnicodeString folder = ComMgrProgramFolder() + u"Resource/FilterImage/";
  items->BeginUpdate();
  // Emptied first, so filling the view again replaces the items instead of adding to them.
  items->ClearPhotos();
  items->AddFileItem(GetPhotoEffectCaption(u"None"), folder + u"None.jpg");
  // With 10 filters i runs from 0 to 6, which makes eight items with "None"; with three filters or
  // fewer only "None" is listed. ReplayAdjustRedEyeFilters draws the same line with i <= count - 4
  // when it picks the selected filter, so the two must change together. The picture's file name
  // uses the library's name, not the caption.
  for (Integer i = 0; i + 3 < GetCount(); ++i)
    items->AddFileItem(GetPhotoEffectCaption(names_[std::size_t(i)]), folder + names_[std::size_t(i)] + u".jpg");
  items->EndUpdate();
}
