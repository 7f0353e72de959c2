// Skinned forms and frames: skin choice, frame metrics from the skin, the
// window shape, the skinned client band, the design search and its scaling.
#include "controls/forms/SkinForm.h"

#include <algorithm>
#include <mutex>

#include "controls/forms/FormBaseInternal.h"
#include "skin/KXCommon.h"
#include "skin/KXNCScrlbr.h"
#include "core/xml/KXXMLPersistent.h"
#include "platform/rtl/TypInfo.h"

using namespace formbase;

// Gives forms and frames their look from items of the shared skin engine. A form looks for an item
// with its own name, then for its SkinName; LoadSkinItem applies the item's parts to metrics,
// shape, client band and caption buttons and refreshes the window if needed. Painting reads the
// same item again, over the frame in PaintNC and over the skinned band of the client in Paint.
// Engine, item and part pointers are borrowed, so Notification clears them when the engine goes.
// While a design is read, client sizes are held back until they can be scaled to the screen.
static constexpr const char16_t* kShapeTypeNames[] = {u"kxtNormal", u"kxtRect", u"kxtRoundRect", u"kxtEllipse",
                                                      u"kxtAuto"};
const TEnumTypeInfo ControlShapeTypeInfo(u"TControlShapeType", kShapeTypeNames);

namespace {

bool IsLoading(const TComponent* c) { return c->ComponentState().Contains(csLoading); }
bool IsDesigning(const TComponent* c) { return c->ComponentState().Contains(csDesigning); }

}  // namespace

// ---- TSkinFormShape -------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TSkinFormShape) {
  p.Enum(u"ShapeType", ControlShapeTypeInfo, &TSkinFormShape::ShapeType, &TSkinFormShape::SetShapeType)
       .Default(kxtNormal)
   .Int(u"Value1", &TSkinFormShape::Value1, &TSkinFormShape::SetValue1).Default(0)
   .Int(u"Value2", &TSkinFormShape::Value2, &TSkinFormShape::SetValue2).Default(0);
}

// A change of shape comes through here and rebuilds the window region. Before the form has a
// window, UpdateWindowRegion returns at once and the values are simply kept.
void TSkinFormShape::Changed() {
  if (form_) form_->UpdateWindowRegion(true);
}

void TSkinFormShape::SetShapeType(TControlShapeType value) {
  if (shapeType_ == value) return;
  shapeType_ = value;
  Changed();
}

void TSkinFormShape::SetValue1(Integer value) {
  if (value1_ == value) return;
  value1_ = value;
  Changed();
}

void TSkinFormShape::SetValue2(Integer value) {
  if (value2_ == value) return;
  value2_ = value;
  Changed();
}

// The fields are written directly and not through the setters, so the region is rebuilt once and
// not up to three times. A source of another type is left to the base class.
void TSkinFormShape::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TSkinFormShape*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  shapeType_ = other->shapeType_;
  value1_ = other->value1_;
  value2_ = other->value2_;
  Changed();
}

// Width and height of the skin's shape become Value1 and Value2, which CreateRegion uses as the
// corner size of a rounded rectangle.
void TSkinFormShape::AssignShape(const TSkinControlShape& shape) {
  value1_ = shape.Width;
  value2_ = shape.Height;
  shapeType_ = shape.ShapeType;
  Changed();
}

// The caller owns the returned region. Null stands for no special shape: it results from
// kxtNormal, and from kxtAuto without a state. GDI leaves out the right and bottom edges, so one
// is added: a window 200 wide passes 201. Value1 and Value2 matter only for kxtRoundRect.
HRGN TSkinFormShape::CreateRegion(TSkinItemState* state, int width, int height) const {
  switch (shapeType_) {
    case kxtRect: return CreateRectRgn(0, 0, width + 1, height + 1);
    case kxtRoundRect: return CreateRoundRectRgn(0, 0, width + 1, height + 1, value1_, value2_);
    case kxtEllipse: return CreateEllipticRgn(0, 0, width + 1, height + 1);
    case kxtAuto: return state ? state->CreateRegion(width, height) : nullptr;
    case kxtNormal: break;
  }
  return nullptr;
}

// ---- TExtendFrame --------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TExtendFrame) {
  p.Int(u"Left", &TExtendFrame::Left, &TExtendFrame::SetLeft).Default(0)
   .Int(u"Top", &TExtendFrame::Top, &TExtendFrame::SetTop).Default(0)
   .Int(u"Right", &TExtendFrame::Right, &TExtendFrame::SetRight).Default(0)
   .Int(u"Bottom", &TExtendFrame::Bottom, &TExtendFrame::SetBottom).Default(0);
}

void TExtendFrame::Redraw() {
  if (form_) form_->RedrawAll();
}

// Writes through the reference and redraws only when the value really differs.
void TExtendFrame::Change(Integer& field, Integer value) {
  if (field == value) return;
  field = value;
  Redraw();
}

// Takes over all four edges before a single redraw, so no mixture of old and new margins is
// painted.
void TExtendFrame::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TExtendFrame*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  left_ = other->left_;
  top_ = other->top_;
  right_ = other->right_;
  bottom_ = other->bottom_;
  Redraw();
}

// Filled from the frame part's padding when a skin item is applied. Unlike Change it does not
// compare, so it redraws even for equal margins.
void TExtendFrame::AssignMargins(const TBorderMargins& margins) {
  left_ = margins.Left;
  top_ = margins.Top;
  right_ = margins.Right;
  bottom_ = margins.Bottom;
  Redraw();
}

void TExtendFrame::Clear() {
  left_ = top_ = right_ = bottom_ = 0;
  Redraw();
}

// ---- TSkinForm: class information ----------------------------------------------------------------------
namespace {
// Width and Height go into the design when the window size is what counts;
// otherwise the client size does.
bool StoresWindowSize(TSkinForm* f) {
  // ClientWidth and ClientHeight are stored under the opposite test, so a design holds one pair of
  // sizes and not two that could contradict each other. Automatic scrolling or a scroll range also
  // selects the window size.
  return f->KeepingSize() == kstWindow || f->AutoScroll() || f->HorzScrollBar()->Range() > 0 ||
         f->VertScrollBar()->Range() > 0;
}
// A caption button goes into the design only when its hint or its skin name has been set.
bool ButtonStored(TCaptionButton* b) { return !b->Hint().empty() || !b->SkinName().empty(); }
// An event field of the base form as a member of the published class.
template <class E>
auto AsSkinForm(E TBaseForm::*field) -> E TSkinForm::* {
  // A pointer to a base member converts to one of the derived class by itself, but a template
  // argument is not deduced through that conversion; the return type brings it about.
  return field;
}
}  // namespace

LUMIVO_PUBLISHED(TSkinForm) {
  // FullSkin is read from the field, because the FullSkin method also gives true for borderless
  // forms and would put a derived value into the design. ClientWidth and ClientHeight are written
  // through the SetDesign methods, so that ReadState can scale them.
  p.Str(u"SkinName", &TSkinForm::SkinName, &TSkinForm::SetSkinName)
       .Stored([](TSkinForm* f) { return f->SkinName() != u"SkinForm"; })
   .Object(u"FormShape", &TSkinForm::FormShape, &TSkinForm::SetFormShape)
   .Object(u"ExtendFrame", &TSkinForm::ExtendFrame, &TSkinForm::SetExtendFrame)
   .Bool(u"FullSkin", [](TSkinForm* f) { return f->fullSkin_; }, &TSkinForm::SetFullSkin).Default(false)
   .Event(u"OnLoadSkin", &TSkinForm::OnLoadSkin)
   .Bool(u"SkinEnabled", &TBaseForm::SkinEnabled, &TBaseForm::SetSkinEnabled).Default(true)
   .Bool(u"TaskIcon", &TBaseForm::TaskIcon, &TBaseForm::SetTaskIcon).Default(false)
   .Bool(u"ShowAnimate", &TBaseForm::ShowAnimate, &TBaseForm::SetShowAnimate).Default(true)
   .Int(u"AnimateTime", &TBaseForm::AnimateTime, &TBaseForm::SetAnimateTime).Default(200)
   .Enum(u"KeepingSize", KeepingSizeTypeInfo, &TBaseForm::KeepingSize, &TBaseForm::SetKeepingSize)
       .Default(kstUndefine)
   .Bool(u"AutoDock", &TBaseForm::AutoDock, &TBaseForm::SetAutoDock).Default(false)
   .Enum(u"DockPos", AutoDockPosTypeInfo, &TBaseForm::DockPos, &TBaseForm::SetDockPos).Default(dpNone)
   .Event(u"OnBeforeDock", AsSkinForm(&TBaseForm::OnBeforeDock))
   .Event(u"OnAfterDock", AsSkinForm(&TBaseForm::OnAfterDock))
   .Object(u"NCMetrics", &TBaseForm::NCMetrics, &TBaseForm::SetNCMetrics)
   .Object(u"SysMenuIcon", &TBaseForm::SysMenuIcon, &TBaseForm::SetSysMenuIcon)
   .Object(u"MinButton", &TBaseForm::MinButton, &TBaseForm::SetMinButton)
       .Stored([](TSkinForm* f) { return ButtonStored(f->MinButton()); })
   .Object(u"MaxButton", &TBaseForm::MaxButton, &TBaseForm::SetMaxButton)
       .Stored([](TSkinForm* f) { return ButtonStored(f->MaxButton()); })
   .Object(u"RestoreButton", &TBaseForm::RestoreButton, &TBaseForm::SetRestoreButton)
       .Stored([](TSkinForm* f) { return ButtonStored(f->RestoreButton()); })
   .Object(u"CloseButton", &TBaseForm::CloseButton, &TBaseForm::SetCloseButton)
       .Stored([](TSkinForm* f) { return ButtonStored(f->CloseButton()); })
   .Object(u"CustomButton", &TBaseForm::CustomButton, &TBaseForm::SetCustomButton)
   .Int(u"ClientWidth", &TControl::ClientWidth, &TSkinForm::SetDesignClientWidth)
       .Stored([](TSkinForm* f) { return !StoresWindowSize(f); })
   .Int(u"ClientHeight", &TControl::ClientHeight, &TSkinForm::SetDesignClientHeight)
       .Stored([](TSkinForm* f) { return !StoresWindowSize(f); })
   .Int(u"Width", &TControl::Width, &TControl::SetWidth).Stored(&StoresWindowSize)
   .Int(u"Height", &TControl::Height, &TControl::SetHeight).Stored(&StoresWindowSize)
   .Bool(u"DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered).Default(false)
   .Bool(u"Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
}

LUMIVO_MESSAGE_MAP(TSkinForm) {
  // WM_NCACTIVATE is also handled in the base form; the handler here calls that one itself and
  // then adds the client band.
  m.On(WM_ERASEBKGND, &TSkinForm::WMEraseBkgnd)
   .On(WM_NCACTIVATE, &TSkinForm::WMNCActivate)
   .On(CM_SKINCHANGED, &TSkinForm::CMSkinChanged);
}

// ---- TSkinForm: life ---------------------------------------------------------------------------------------
TSkinForm::TSkinForm(TComponent* owner) : TBaseForm(owner) {
  // Both helpers must exist before a skin item is applied, because ApplySkinItem uses them without
  // a test for null.
  formShape_ = std::make_unique<TSkinFormShape>(this);
  extendFrame_ = std::make_unique<TExtendFrame>(this);
  engine_ = SkinEngine;
  if (engine_) {
    // The listener hears of skin changes, and the free notification brings the engine's own end to
    // Notification. The destructor has to take back both.
    engine_->AddListener(MakeKXMethod(this, &TSkinForm::SkinChanged));
    engine_->FreeNotification(this);
  }
  SetSkinEnabled(true);
}

TSkinForm::~TSkinForm() {
  // The listener always goes: a form freed while the program quits must not
  // stay in the engine's list, whose next walk would reach it.
  if (engine_) {
    engine_->RemoveListener(MakeKXMethod(this, &TSkinForm::SkinChanged));
    engine_->RemoveFreeNotification(this);
    engine_ = nullptr;
  }
  BeforeDestruction();
  // The window is destroyed while the shape, the margins and the other members still exist, so
  // messages sent during its destruction can use them.
  if (WindowHandle()) DestroyHandle();
}

void TSkinForm::Notification(TComponent* component, TOperation operation) {
  TBaseForm::Notification(component, operation);
  // The item belongs to the engine, so both pointers are cleared together. Afterwards the null
  // tests in LoadSkinItem and FrameState lead to an unskinned result.
  if (operation == opRemove && component == engine_) {
    engine_ = nullptr;
    skinItem_ = nullptr;
  }
}

void TSkinForm::AfterConstruction() {
  // The design is read once, and only for classes derived from TSkinForm, since TSkinForm itself
  // is the root at which the reading stops. In the designer it is not read here.
  if (!designRead_ && ClassType() != TSkinForm::StaticClass() && !IsDesigning(this)) {
    designRead_ = true;
    // Reading a design resolves component names globally, so the lock is held throughout. It is
    // recursive, so a form created while another is being read on the same thread does not block
    // itself.
    std::lock_guard<std::recursive_mutex> names(GlobalNameSpace());
    struct TCreating {
      TSkinForm& form;
      // fsCreating is set for the time of reading and removed by the destructor, also when reading
      // throws.
      explicit TCreating(TSkinForm& f) : form(f) { form.IncludeFormState(fsCreating); }
      ~TCreating() { form.ExcludeFormState(fsCreating); }
    } creating(*this);
    InitInheritedComponentFromXml(this, TSkinForm::StaticClass());
  }
  if (OldCreateOrder()) TCustomForm::AfterConstruction();  // OnCreate before the skin
  TBaseForm::AfterConstruction();
}

void TSkinForm::SkinChanged(TKXSkinEngine* sender, Integer kind) {
  if (kind == 1) BroadcastSkinChanged(this);
}

// Loads the item again from the new skin. The frame is refreshed after that, so WM_NCCALCSIZE
// already sees the new metrics, and the client area and children follow.
void TSkinForm::CMSkinChanged(TMessage& m) {
  InheritedMessage(m);
  LoadSkin();
  if (IsDesigning(this)) {
    ArrangeCaptionButtons();
    UpdateWindowRegion(true);
  }
  RefreshFrame(true);
  RedrawAll();
}

void TSkinForm::SetName(const UnicodeString& value) {
  TBaseForm::SetName(value);
  // While the form is being loaded, its name also serves as the name of a skin file. A file
  // already in the engine's list, compared without regard to case, is not loaded again; a rename
  // later on loads nothing.
  if (value.empty() || !IsLoading(this) || !engine_) return;
  for (int i = 0; i < engine_->FileCount(); ++i)
    if (SameText(engine_->Files(i)->FileName, value)) return;
  engine_->LoadSkinFile(value);
}

// ---- Skin choice -----------------------------------------------------------------------------------------
void TSkinForm::LoadSkin() {
  // For a form MainForm with SkinName SkinForm, the item MainForm is tried first and SkinForm
  // second. When both names are equal, the first call already applies the result, even if there is
  // no such item.
  const bool differ = !SameText(Name(), skinName_);
  // An item named like the form wins; when there is none, SkinName's. The
  // fall-back also runs when a skin was loaded before: its item may be
  // gone with the skin that is being replaced.
  const bool found = LoadSkinItem(Name(), differ);
  if (differ && !found) LoadSkinItem(skinName_, false);
  // The event comes after the item has been applied and before the base form sets the button
  // states again.
  if (OnLoadSkin) OnLoadSkin(this);
  TBaseForm::LoadSkin();
}

// Finds the item and applies it in place of the present one. With onlyIfFound, a missing item
// returns false and changes nothing; without it, null is applied, which takes the skin off. The
// result tells whether a skin is in force, so an item without parts also gives false.
bool TSkinForm::LoadSkinItem(const UnicodeString& name, bool onlyIfFound) {
  TSkinItem* item = engine_ && !name.empty() ? engine_->GetItem(name) : nullptr;
  if (item) {
    if (!item->InheritFromName.empty())
      if (TSkinItem* base = engine_->GetItem(item->InheritFromName)) item->InheritFrom(base);
    skinName_ = name;
  } else if (onlyIfFound) {
    return false;
  }
  // The size to keep is the one under the frame the window has now: the
  // new item's buttons already refresh the frame while they are applied.
  const bool keep = HandleAllocated() && !IsLoading(this) && SkinLoaded();
  if (keep) SaveKeptSize();
  skinItem_ = item;
  ApplySkinItem(item);
  const bool before = SkinLoaded();
  SetSkinLoaded(item && item->HasParts());
  // When one loaded item replaces another, the flag stays the same, so the refresh is asked for
  // here. The frame change is served before the size is restored, because the kept size has to be
  // fitted to the new frame.
  if (SkinLoaded() == before && keep) {
    RefreshFrame(true);
    ServeFrameChange();
    RestoreKeptSize(ksrItemLoaded);
  }
  return SkinLoaded();
}

// Spreads the item over the form: part 0 is the frame, 2 to 6 are the menu icon and the caption
// buttons, and parts from 7 up set properties of components by name. The caption text in part 1 is
// read while painting. Null is allowed and clears the button parts.
void TSkinForm::ApplySkinItem(TSkinItem* item) {
  TSkinItemPart* frame = item ? item->GetPart(0) : nullptr;
  if (frame) {
    if (!frame->Placeholder) frame->Opaque = true;
    if (frame->KeepingSize != kstUndefine) SetKeepingSize(frame->KeepingSize);
    formShape_->AssignShape(frame->Shape);
    if (!frame->Padding.IsEmpty()) extendFrame_->AssignMargins(frame->Padding);
    TNCMetrics* nc = NCMetrics();
    // The skin states one top margin for border and caption together, so it is split. With
    // Margins.Top 30 and a system top border of 8, Top becomes 8 and CaptionHeight 22, which again
    // add up to 30.
    const Integer systemTop = SystemNCMetrics()->Top();
    nc->BeginUpdate();
    nc->SetLeft(frame->Margins.Left);
    nc->SetTop(systemTop);
    nc->SetRight(frame->Margins.Right);
    nc->SetCaptionHeight(frame->Margins.Top - systemTop);
    nc->SetBottom(frame->Margins.Bottom);
    nc->EndUpdate();
    frame->ApplyToControl(this);
  } else if (SkinLoaded()) {
    extendFrame_->Clear();
    NCMetrics()->Reset();
  }
  SysMenuIcon()->SetFormPart(item, 2);
  RestoreButton()->SetFormPart(item, 3);
  MinButton()->SetFormPart(item, 4);
  MaxButton()->SetFormPart(item, 5);
  CloseButton()->SetFormPart(item, 6);
  // The states are set after the parts have been assigned, and the positions last, since they are
  // worked out from those parts.
  UpdateCaptionButtonStates();
  ArrangeCaptionButtons();
  if (!item) return;
  for (int i = 0; i < item->GetPartCount(); ++i) {
    TSkinItemPart* part = item->GetPartByIndex(i);
    // A part that has states is something to draw and is passed over. What remains are named parts
    // that carry only properties for the component of that name; names without a matching control
    // are ignored.
    if (part->Id < 7 || part->Name.empty() || part->GetStateCount() > 0) continue;
    if (auto* control = dynamic_cast<TControl*>(FindComponent(part->Name))) part->ApplyToControl(control);
  }
}

void TSkinForm::SetSkinName(const TSkinName& value) {
  if (value == skinName_) return;
  skinName_ = value;
  // During loading the name is only stored, because the rest of the design is not there yet.
  if (IsLoading(this)) return;
  LoadSkinItem(skinName_, false);
  // Without a skin the form falls back to the standard dialog colour.
  if (!SkinLoaded()) SetColor(clBtnFace);
  if (HandleAllocated()) {
    RefreshFrame(true);
    RedrawAll();
  }
}

// ---- Client band -----------------------------------------------------------------------------------------
bool TSkinForm::FullSkin() const { return fullSkin_ || BorderStyle() == bsNone || extendFrame_->AnyUnset(); }

void TSkinForm::SetFullSkin(bool value) {
  if (fullSkin_ == value) return;
  fullSkin_ = value;
  RedrawAll();
}

// True as soon as any part of the client is skinned, while FullSkin asks whether all of it is.
// Paint and WMEraseBkgnd use this test to decide whether there is anything for them to do.
bool TSkinForm::HasClientSkin() const {
  return fullSkin_ || BorderStyle() == bsNone || !extendFrame_->IsZero();
}

// The part of the client area left for ordinary content. A client of 400 by 300 with margins 10,
// 40, 10, 10 gives 10,40 to 390,290. An empty rectangle means that the skin covers the whole
// client, also when the margins leave no room.
TRect TSkinForm::GetContentRect(bool inWindowCoords) {
  if (FullSkin() || BorderStyle() == bsNone) return TRect();
  TRect r = inWindowCoords ? ClientRectInWindow() : ClientRect();
  r.Left += extendFrame_->Left();
  r.Top += extendFrame_->Top();
  r.Right -= extendFrame_->Right();
  r.Bottom -= extendFrame_->Bottom();
  return r.IsEmpty() ? TRect() : r;
}

void TSkinForm::RedrawClientBand() {
  // Invalidates only the band between the client edge and the content, so the content is not
  // repainted on a change of activation.
  if (!HandleAllocated() || BorderStyle() == bsNone) return;
  RedrawRectDifference(WindowHandle(), ClientRect(), GetContentRect(false),
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_NOFRAME);
}

// ---- Look ------------------------------------------------------------------------------------------------
TSkinItemState* TSkinForm::FrameState() const {
  // Chosen by activation, so an active and an inactive window can differ. Null without an item or
  // a frame part; callers have to test for it.
  TSkinItemPart* frame = skinItem_ ? skinItem_->GetPart(0) : nullptr;
  return frame ? frame->SelectState(true, NCActive(), false) : nullptr;
}

// Null leaves the window rectangular. The base form clips its painting with the same region, so
// the drawn frame and the window's outline agree. The caller must free the result.
HRGN TSkinForm::CreateWindowRegion() {
  if (!HandleAllocated() || IsIconic(WindowHandle()) || !SkinEnabled() || !SkinLoaded()) return nullptr;
  return formShape_->CreateRegion(FrameState(), Width(), Height());
}

void TSkinForm::UpdateWindowRegion(bool redraw) {
  // SetWindowRgn sends position messages to the window, which may lead back here; the flag stops
  // that nested call. TDone clears it on each way out.
  if (updatingRegion_ || !HandleAllocated()) return;
  updatingRegion_ = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{updatingRegion_};
  HWND wnd = WindowHandle();
  // A minimised window must not keep the shape made for its full size, so a region set earlier is
  // removed.
  if (IsIconic(wnd)) {
    if (regionSet_) {
      SetWindowRgn(wnd, nullptr, redraw);
      regionSet_ = false;
      if (redraw) Invalidate();
    }
    return;
  }
  TRegion region(CreateWindowRegion());
  const bool hasRegion = region.Get() != nullptr;
  // A null region is passed on only if one was set before, since that is the way to take the old
  // shape off.
  if (hasRegion || regionSet_) {
    // The window takes the region; a refused one is deleted here.
    if (SetWindowRgn(wnd, region.Get(), redraw)) region.Release();
    if (redraw && HasClientSkin()) Invalidate();
  } else {
    Invalidate();
  }
  regionSet_ = hasRegion;
}

// Keeps the client area out of frame painting. PaintNCBuffered calls it for the target and again
// for the buffer, so neither is drawn there.
void TSkinForm::PrepareNCPaint(HDC dc, bool excludeClient) {
  if (!excludeClient) return;
  const TRect c = ClientRectInWindow();
  ExcludeClipRect(dc, c.Left, c.Top, c.Right, c.Bottom);
}

void TSkinForm::PaintNCBackground() {
  // The frame state is drawn over the entire window rectangle and relies on the clipping to spare
  // the client. The scroll bars come second because they lie on top of it.
  if (TSkinItemState* state = FrameState()) state->Draw(Canvas(), TRect(0, 0, Width(), Height()));
  if (NCScrollBar()) NCScrollBar()->RedrawNonClient(Canvas()->Handle(), nullptr);
}

// Needs a skin item with a part 1; PaintNC tests both before it calls. It starts from the skin's
// rectangle and then narrows or shifts it for the form's buttons and icon.
TRect TSkinForm::CaptionTextRect() {
  TSkinItemPart* caption = skinItem_->GetPart(1);
  TRect r = caption->Position.CalcRect(TRect(0, 0, Width(), Height()));
  const bool normal = BorderStyle() == bsSingle || BorderStyle() == bsSizeable;
  const bool sizeIcons = BorderIcons().Contains(biMinimize) || BorderIcons().Contains(biMaximize);
  // With a right edge of 392 and a minimise icon, the limit becomes 342. A visible button on the
  // same rows whose left edge is at 330 then brings it down to 330.
  r.Right -= normal && sizeIcons ? 50 : 25;
  // Never under a caption button that is shown on the caption's rows.
  if (BorderIcons().Contains(biSystemMenu))
    for (TCaptionButton* b : {MinButton(), MaxButton(), RestoreButton(), CloseButton(), CustomButton()}) {
      const TRect br = b->BoundsRect();
      if (b->Visible() && !br.IsEmpty() && br.Top < r.Bottom && br.Bottom > r.Top && br.Left > r.Left)
        r.Right = std::min(r.Right, br.Left);
    }
  // Where the icon is not drawn, the text takes its place.
  const TRect icon = SysMenuIcon()->BoundsRect();
  const bool iconHidden = (!SysMenuIcon()->Visible() && !icon.IsEmpty()) || BorderStyle() == bsDialog ||
                          BorderStyle() == bsToolWindow || BorderStyle() == bsSizeToolWin;
  // With the hidden icon at 6 to 22 and the text starting at 26, the text moves left to 6 + 16 / 2
  // = 14. Text that does not begin to the right of the icon stays where it is.
  if (iconHidden && icon.Top >= r.Top && icon.Top < r.Bottom && r.Left >= icon.Right)
    r.Left = icon.Left + icon.Width() / 2;
  return r;
}

// Draws back to front: frame, caption text, then icon and buttons. It works in window coordinates
// on whatever DC the canvas has been lent, so it serves the frame, the client band and printing
// alike.
void TSkinForm::PaintNC() {
  PaintNCBackground();
  TCanvas* canvas = Canvas();
  if (BorderStyle() != bsNone && skinItem_) {
    TSkinItemPart* caption = skinItem_->GetPart(1);
    TSkinItemState* state = caption ? caption->SelectState(true, NCActive(), false) : nullptr;
    if (drawCaptionText_ && state && caption->Visible) {
      TRect r = CaptionTextRect();
      canvas->Font()->Assign(Font());
      state->Font.AssignToFont(canvas->Font());
      // A clear brush leaves the skin visible behind the letters.
      canvas->Brush()->SetStyle(bsClear);
      TTextFormat format{tfSingleLine, tfVerticalCenter, tfEndEllipsis, tfNoPrefix};
      format.Include(state->Alignment == taRightJustify ? tfRight : state->Alignment == taCenter ? tfCenter : tfLeft);
      if (!r.IsEmpty()) canvas->TextRect(r, Caption(), format);
      // The canvas is shared with the form's other painting, so the form's font is put back after
      // the caption's.
      canvas->Font()->Assign(Font());
    }
  }
  if (!BorderIcons().Contains(biSystemMenu)) return;
  if (BorderStyle() == bsSingle || BorderStyle() == bsSizeable) SysMenuIcon()->Paint(canvas);
  for (TCaptionButton* b : {MaxButton(), RestoreButton(), MinButton(), CloseButton(), CustomButton()})
    b->Paint(canvas);
}

void TSkinForm::Paint() {
  if (HandleAllocated() && !IsIconic(WindowHandle()) && SkinEnabled() && SkinLoaded() && HasClientSkin()) {
    HDC dc = Canvas()->Handle();
    TSavedDC saved(dc);
    // The content is cut out first, while the DC still uses client coordinates; after the shift
    // below, the same numbers would mean another place.
    const TRect content = GetContentRect(false);
    if (!content.IsEmpty()) ExcludeClipRect(dc, content.Left, content.Top, content.Right, content.Bottom);
    // Window coordinates from here on: the skin is drawn as over the frame.
    // An offset, not a new origin: a transparent child paints this form into
    // its own DC with the origin already moved to the child.
    const TRect client = ClientRectInWindow();
    // With the client starting at 8,30 in the window, what the skin draws at 8,30 lands on client
    // point 0,0. The caption falls on negative rows and is cut off. The saved DC takes the shift
    // back before the base form paints.
    OffsetWindowOrgEx(dc, client.Left, client.Top, nullptr);
    PaintNCBuffered(dc, client, &TBaseForm::PaintNC, false, false);
  }
  TBaseForm::Paint();
}

void TSkinForm::WMEraseBkgnd(TMessage& m) {
  if (!HandleAllocated() || IsIconic(WindowHandle()) || !SkinEnabled() || !SkinLoaded() || !HasClientSkin()) {
    InheritedMessage(m);
    return;
  }
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  // With double buffering a plain erase request is not carried out here, unless both parameters
  // hold the same DC, as WMPrint sends them.
  if (dc && (!DoubleBuffered() || m.WParam == static_cast<WPARAM>(m.LParam))) {
    const TRect content = GetContentRect(false);
    if (!FullSkin() && !content.IsEmpty()) {
      TSavedDC saved(dc);
      // Only the content is erased in the usual way. The band is left to Paint, which draws the
      // skin over it, so it does not flash in the background colour.
      IntersectClipRect(dc, content.Left, content.Top, content.Right, content.Bottom);
      InheritedMessage(m);
    }
  }
  m.Result = 1;
}

void TSkinForm::WMNCActivate(TMessage& m) {
  TBaseForm::WMNCActivate(m);
  if (!IsNCSkinned()) return;
  bool redrawn = false;
  TSkinItemPart* frame = skinItem_ ? skinItem_->GetPart(0) : nullptr;
  // A frame with a single state looks the same active or not, so the band is redrawn only when
  // there are several.
  if (HasClientSkin() && frame && frame->GetStateCount() > 1) {
    RedrawClientBand();
    redrawn = true;
  } else {
    const TNCMetrics& nc = *NCMetrics();
    const TNCMetrics& sys = *SystemNCMetrics();
    if (nc.Left() < sys.Left() || nc.Top() < sys.Top() || nc.Right() < sys.Right() || nc.Bottom() < sys.Bottom()) {
      // Where the skin's border is thinner than the system's, the strip of client that lies under
      // the system border is renewed. With 4 against 8 pixels and a width of 400, the client is
      // 392 wide and the inner part runs from 4 to 388, which leaves 4 pixels on each side.
      const TRect inner(std::max(0, sys.Left() - nc.Left()), std::max(0, sys.Top() - nc.Top()),
                        std::max(0, Width() - sys.Right() - nc.Left()), std::max(0, Height() - sys.Bottom() - nc.Top()));
      RedrawRectDifference(WindowHandle(), ClientRect(), inner, RDW_ERASE | RDW_INVALIDATE);
      redrawn = true;
    }
  }
  // Paints at once, so that client and frame change their look together.
  if (redrawn) Update();
}

// ---- Streaming ---------------------------------------------------------------------------------------------
void TSkinForm::SetDesignClientWidth(Integer value) {
  // While the design is being read its resolution may not be known yet, so the width is only
  // noted; ReadState scales and applies it. At other times it takes effect immediately.
  if (readingState_) {
    designClientWidth_ = value;
    scaleWidth_ = true;
  } else {
    SetClientWidth(value);
  }
}

void TSkinForm::SetDesignClientHeight(Integer value) {
  if (readingState_) {
    designClientHeight_ = value;
    scaleHeight_ = true;
  } else {
    SetClientHeight(value);
  }
}

void TSkinForm::ReadState(TReader& reader) {
  // Alignment is held off so that children are not moved with half-read sizes. The guard ends this
  // and clears readingState_ even if reading throws.
  DisableAlign();
  struct TAlignBack {
    TSkinForm& form;
    ~TAlignBack() {
      form.readingState_ = false;
      form.EnableAlign();
    }
  } alignBack{*this};
  designClientWidth_ = designClientHeight_ = 0;
  scaleWidth_ = scaleHeight_ = false;
  const Integer screenPpi = Screen ? Screen->PixelsPerInch() : DefaultPixelsPerInch;
  SetPixelsPerInch(0);  // tells whether the design stores one
  readingState_ = true;
  TBaseForm::ReadState(reader);
  readingState_ = false;
  const Integer designPpi = PixelsPerInch();
  // The form goes on with the screen's resolution; the design's value was needed only for the
  // ratio below.
  SetPixelsPerInch(screenPpi);
  if (designPpi != 0 && designPpi != screenPpi) {
    // The design was made at another resolution: everything grows or
    // shrinks with the screen's.
    Font()->SetHeight(MulDiv(Font()->Height(), screenPpi, designPpi));
    // A design made at 96 and shown at 144 grows by half: a client width of 400 becomes 600 and a
    // constraint of 200 becomes 300. A design that stores no resolution is taken as it is.
    ScaleConstraints(screenPpi, designPpi);
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(screenPpi, designPpi);
    if (scaleWidth_) designClientWidth_ = MulDiv(designClientWidth_, screenPpi, designPpi);
    if (scaleHeight_) designClientHeight_ = MulDiv(designClientHeight_, screenPpi, designPpi);
  }
  // Applied after the children have been scaled. Zero means that the design gave no client size,
  // and the present one stays.
  if (designClientWidth_ > 0) SetClientWidth(designClientWidth_);
  if (designClientHeight_ > 0) SetClientHeight(designClientHeight_);
  scaleWidth_ = scaleHeight_ = false;
  Perform(CM_PARENTBIDIMODECHANGED);
}

// ---- TSkinFrame ---------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TSkinFrame) {
  p.Str(u"SkinName", &TSkinFrame::SkinName, &TSkinFrame::SetSkinName)
       .Stored([](TSkinFrame* f) { return !f->SkinName().empty(); });
}

LUMIVO_MESSAGE_MAP(TSkinFrame) { m.On(WM_ERASEBKGND, &TSkinFrame::WMEraseBkgnd); }

TSkinFrame::TSkinFrame(TComponent* owner) : TCustomFrame(owner) {
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
  engine_ = SkinEngine;
  if (engine_) {
    engine_->AddListener(MakeKXMethod(this, &TSkinFrame::SkinChanged));
    engine_->FreeNotification(this);
  }
}

TSkinFrame::~TSkinFrame() {
  // The engine is let go first, so no skin change can reach a frame that is half gone. Components
  // and window follow, and the canvas goes last, since painting needs it as long as there is a
  // window.
  if (engine_) {
    engine_->RemoveListener(MakeKXMethod(this, &TSkinFrame::SkinChanged));
    engine_->RemoveFreeNotification(this);
    engine_ = nullptr;
  }
  Destroying();
  DestroyComponents();
  if (WindowHandle()) DestroyHandle();
  canvas_.reset();
}

void TSkinFrame::AfterConstruction() {
  // Reads the design once for a derived class, under the same name lock as a form; the plain class
  // and the designer skip it.
  if (designRead_ || ClassType() == TSkinFrame::StaticClass() || IsDesigning(this)) return;
  designRead_ = true;
  std::lock_guard<std::recursive_mutex> names(GlobalNameSpace());
  InitInheritedComponentFromXml(this, TSkinFrame::StaticClass());
}

void TSkinFrame::Notification(TComponent* component, TOperation operation) {
  TCustomFrame::Notification(component, operation);
  if (operation == opRemove && component == engine_) {
    engine_ = nullptr;
    part_ = nullptr;
  }
}

// The part pointer is borrowed from the current skin and becomes null without an engine. It has to
// be looked up again after each change of name or skin.
void TSkinFrame::ResolvePart() { part_ = engine_ ? engine_->GetPart(skinItemName_, partNo_) : nullptr; }

void TSkinFrame::SetSkinName(const TSkinName& value) {
  if (value == SkinName()) return;
  // The one string names both an item and a part number, so it is split before the lookup.
  ParseSkinPartRef(value, skinItemName_, partNo_);
  ResolvePart();
  Invalidate();
}

void TSkinFrame::SkinChanged(TKXSkinEngine* sender, Integer kind) {
  if (kind != 1) return;
  // The part came from the skin being replaced.
  ResolvePart();
  BroadcastSkinChanged(this);
  Invalidate();
}

void TSkinFrame::PaintWindow(HDC dc) {
  // The frame's canvas is tied to this DC only for the length of the scope.
  TCanvasPaintScope painting(*canvas_, dc);
  PaintSkin();
}

void TSkinFrame::PaintSkin() {
  // The state depends only on Enabled. Without a part or a state nothing is drawn and the erased
  // background remains.
  TSkinItemState* state = part_ ? part_->SelectState(Enabled(), false, false) : nullptr;
  if (state) state->Draw(canvas_.get(), ClientRect());
}

void TSkinFrame::WMEraseBkgnd(TMessage& m) {
  if (ParentBackground()) EraseWithParentBackground(this, m);
  else InheritedMessage(m);
}

namespace {
// The constructor of the one static object registers the classes when the program or library is
// loaded, before any design that names them is read.
struct TSkinFormUnit {
  TSkinFormUnit() {
    // Form files name these classes; a clash must not stop the library.
    try {
      RegisterClasses({TSkinForm::StaticClass(), TSkinFrame::StaticClass(), TSkinFormShape::StaticClass(),
                       TExtendFrame::StaticClass(), TCaptionButton::StaticClass(), TNCMetrics::StaticClass()});
    } catch (const Exception&) {
    }
  }
} skinFormUnit;
}  // namespace
