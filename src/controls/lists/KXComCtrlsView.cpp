// The skinned list view: construction, properties, the window, painting,
// notifications, check boxes and owner data.
#include "controls/lists/KXComCtrls.h"
#include "skin/KXCommon.h"
#include "skin/KXSkinEngine.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/CommCtrlHeader.h"
#include "platform/vcl/Forms.h"

// Builds on the platform list view and adds a skinned header, a progress-bar column, column lines,
// custom label editors and an item collection that can serve owner-data mode. WndProc takes
// check-box presses, two timers, header notifications and some item queries, and passes the rest
// to the base. CNNotify turns the control's notifications into sort marks, check events and custom
// edits. CreateParams, CreateWnd and ExtendedStyles read stored fields, so a setter for such a
// field has to recreate the window or refresh the styles. DestroyWnd ends what is tied to the
// window before the base destroys it.
LUMIVO_PUBLISHED(TKXCustomListView) {}

// The properties are published here and not on TKXCustomListView, whose own list is empty, so
// another descendant can choose which ones it publishes.
LUMIVO_PUBLISHED(TKXListView) {
  p.Object(u"Columns", &TKXListView::Columns, &TKXListView::SetColumns)
   .Object(u"Groups", &TKXListView::Groups, &TKXListView::SetGroups)
   .Object(u"IconOptions", &TKXListView::IconOptions, &TKXListView::SetIconOptions)
   .Object(u"Items", &TKXListView::Items, &TKXListView::SetItems)
   .Enum(u"ViewStyle", ViewStyleTypeInfo, &TKXListView::ViewStyle, &TKXListView::SetViewStyle).Default(vsIcon)
   .Bool(u"GridLines", &TKXListView::GridLines, &TKXListView::SetGridLines).Default(false)
   .Bool(u"HotTrack", &TKXListView::HotTrack, &TKXListView::SetHotTrack).Default(false)
   .Bool(u"ColumnClick", &TKXListView::ColumnClick, &TKXListView::SetColumnClick).Default(true)
   .Enum(u"BorderStyle", BorderStyleTypeInfo, &TKXListView::BorderStyle, &TKXListView::SetBorderStyle).Default(bsSingle)
   .Enum(u"SortType", SortTypeTypeInfo, &TKXListView::SortType, &TKXListView::SetSortType).Default(stNone)
   .Int(u"AllocBy", &TKXListView::AllocBy, &TKXListView::SetAllocBy).Default(0)
   .Bool(u"MultiSelect", &TKXListView::MultiSelect, &TKXListView::SetMultiSelect).Default(false)
   .Bool(u"RowSelect", &TKXListView::RowSelect, &TKXListView::SetRowSelect).Default(false)
   .Bool(u"Checkboxes", &TKXListView::Checkboxes, &TKXListView::SetCheckboxes).Default(false)
   .Bool(u"ReadOnly", &TKXListView::ReadOnly, &TKXListView::SetReadOnly).Default(false)
   .Bool(u"HideSelection", &TKXListView::HideSelection, &TKXListView::SetHideSelection).Default(true)
   .Bool(u"ShowColumnHeaders", &TKXListView::ShowColumnHeaders, &TKXListView::SetShowColumnHeaders).Default(true)
   .Bool(u"GroupView", &TKXListView::GroupView, &TKXListView::SetGroupView).Default(false)
   .Bool(u"OwnerData", &TKXListView::OwnerData, &TKXListView::SetOwnerData).Default(false)
   .Str(u"HeadSkinName", &TKXListView::HeadSkinName, &TKXListView::SetHeadSkinName)
   .Bool(u"OwnerDrawHeader", &TKXListView::OwnerDrawHeader, &TKXListView::SetOwnerDrawHeader).Default(true)
   .Int(u"HeaderHeight", &TKXListView::HeaderHeight, &TKXListView::SetHeaderHeight).Default(-1)
   .Bool(u"AllowColumnResize", &TKXListView::AllowColumnResize, &TKXListView::SetAllowColumnResize).Default(true)
   .Bool(u"ShowSortMark", &TKXListView::ShowSortMark, &TKXListView::SetShowSortMark).Default(false)
   .Int(u"ProgressColumn", &TKXListView::ProgressColumn, &TKXListView::SetProgressColumn).Default(-1)
   .Str(u"ProgressSkin", &TKXListView::ProgressSkin, &TKXListView::SetProgressSkin)
   .Bool(u"ProgLabelCenter", &TKXListView::ProgLabelCenter, &TKXListView::SetProgLabelCenter).Default(true)
   .Bool(u"ColLines", &TKXListView::ColLines, &TKXListView::SetColLines).Default(false)
   .Bool(u"RowLines", &TKXListView::RowLines, &TKXListView::SetRowLines).Default(false)
   .Int(u"LinesColor", &TKXListView::LinesColor, &TKXListView::SetLinesColor).Type(ColorTypeInfo).Default(0x00EDEDED)
   .Int(u"LinesWidth", &TKXListView::LinesWidth, &TKXListView::SetLinesWidth).Default(1)
   .Int(u"BorderColor", &TKXListView::BorderColor, &TKXListView::SetBorderColor).Type(ColorTypeInfo)
       .Default(clWindowFrame)
   .Bool(u"Transparent", &TKXListView::Transparent, &TKXListView::SetTransparent).Default(false)
   .Bool(u"NoScroll", &TKXListView::NoScroll, &TKXListView::SetNoScroll).Default(false)
   .Bool(u"BorderSelect", &TKXListView::BorderSelect, &TKXListView::SetBorderSelect).Default(false)
   .Bool(u"SysDoubleBuffered", &TKXListView::SysDoubleBuffered, &TKXListView::SetSysDoubleBuffered).Default(true)
   .Object(u"ScrollBar", &TKXListView::ScrollBar, &TKXListView::SetScrollBar);
}

LUMIVO_MESSAGE_MAP(TKXCustomListView) {
  m.On(WM_NCPAINT, &TKXCustomListView::WMNCPaint)
   .On(WM_ERASEBKGND, &TKXCustomListView::WMEraseBkgnd)
   .On(WM_PAINT, &TKXCustomListView::WMPaint)
   .On(WM_PRINT, &TKXCustomListView::WMPrint)
   .On(CM_SKINCHANGED, &TKXCustomListView::CMSkinChanged)
   .On(CM_HINTSHOW, &TKXCustomListView::CMHintShow);
}

// ---- Life ---------------------------------------------------------------------------------------------------
TKXCustomListView::TKXCustomListView(TComponent* owner)
    : TCustomListView(owner), autoScroller_(this, [this](int dx, int dy) { return ScrollBy(dx, dy); }) {
  UseCollections(new TKXListItems(this), new TKXListColumns(this), new TKXListGroups(this),
                 new TKXIconOptions(this));
  workAreas_ = std::make_unique<TKXWorkAreas>(this);
  // Init has to come before ResolveSkins, which already calls UpdatePart on this object.
  progressSkin_.Init(this);
  ResolveSkins();
}

TKXCustomListView::~TKXCustomListView() {
  // The window goes first: the bar's subclass of it must not outlive the bar.
  DestroyHandle();
  // Done pairs with Init in the constructor and waits until the window is gone, as painting a
  // progress cell reads progressSkin_.Part.
  progressSkin_.Done();
}

// Starts from TKXListItem and lets OnCreateItemClass replace the class through the reference. A
// class that does not descend from TKXListItem is refused with an exception, because NextOwnItem
// and OwnerDataFetch use the collection's items as TKXListItem.
TListItem* TKXCustomListView::CreateListItem() {
  TClass cls = TKXListItem::StaticClass();
  if (OnCreateItemClass) OnCreateItemClass(this, cls);
  if (!cls->InheritsFrom(TKXListItem::StaticClass())) throw EInvalidOperation(u"Invalid item class");
  return static_cast<TListItem*>(cls->Create(static_cast<TListItems*>(Items())));
}

TListItems* TKXCustomListView::CreateListItems() { return new TKXListItems(this); }

// Turns the skin names into the objects used for painting. Without an engine or a name headerSkin_
// is null, and WMPrint then leaves the printed header as it is. The result is kept, so this must
// run again whenever the name or the skin changes.
void TKXCustomListView::ResolveSkins() {
  headerSkin_ = SkinEngine && !headSkinName_.empty() ? SkinEngine->FindItem(headSkinName_) : nullptr;
  progressSkin_.UpdatePart();
}

// Looks the skins up again after loading, which covers names that were set while SkinEngine was
// still null.
void TKXCustomListView::Loaded() {
  TCustomListView::Loaded();
  ResolveSkins();
}

void TKXCustomListView::CMSkinChanged(TMessage& m) {
  InheritedMessage(m);
  ResolveSkins();
  InvalidateHeader();
}

// ---- The window -----------------------------------------------------------------------------------------------
void TKXCustomListView::CreateParams(TCreateParams& params) {
  TCustomListView::CreateParams(params);
  if (noScroll_) params.Style |= LVS_NOSCROLL;
}

// Runs for each new window, so whatever lives in the window and not in this object is set again
// here: the frame, the system image lists, the transparent colours and the scroll units.
void TKXCustomListView::CreateWnd() {
  TCustomListView::CreateWnd();
  frame_.Attach();
  ApplyImageLists();
  if (transparent_) {
    // CLR_NONE is needed for both colours: with only one of them the control would still fill
    // either the view or the strips behind the texts.
    SendMessage(WindowHandle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(CLR_NONE));
    SendMessage(WindowHandle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(CLR_NONE));
  }
  UpdateScrollUnits();
  // Sends the current size again so that the layout runs with the header in place, although the
  // size has not changed.
  if (HeaderHandle()) SendMessage(WindowHandle(), WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
}

// Everything here needs the window or is a child of it, so the base call comes last. The animation
// was created without an owner and is therefore deleted here; clearing the pointer lets
// SetShowAnimate build another. The hot and pressed columns go back to -1 so that a new window
// does not start with a stale header state.
void TKXCustomListView::DestroyWnd() {
  RemoveInsertCaret();
  autoScroller_.Stop();
  if (customEditor_) EndCustomEdit(false);
  if (animate_) {
    delete animate_;
    animate_ = nullptr;
  }
  hotColumn_ = pressedColumn_ = -1;
  TCustomListView::DestroyWnd();
}

// Adds two flags to the base's styles. SetBorderSelect and SetSysDoubleBuffered call
// UpdateExtendedStyles after storing their field, so no new window is needed for these.
DWORD TKXCustomListView::ExtendedStyles() {
  DWORD styles = TCustomListView::ExtendedStyles();
  if (borderSelect_) styles |= LVS_EX_BORDERSELECT;
  if (sysDoubleBuffered_) styles |= LVS_EX_DOUBLEBUFFER;
  return styles;
}

// The scroll units depend on the view style, so they are worked out again after the base has
// switched.
void TKXCustomListView::SetViewStyle(TViewStyle value) {
  TCustomListView::SetViewStyle(value);
  UpdateScrollUnits();
}

// The items are cleared before the mode changes, so nothing stored under one mode is read under
// the other. Leaving owner-data mode also drops the collection's own list. Setting the current
// value again returns early and keeps the items.
void TKXCustomListView::SetOwnerData(bool value) {
  if (value == OwnerData()) return;
  Items()->Clear();
  if (!value && Items()->HasOwnList()) Items()->DropOwnList();
  TCustomListView::SetOwnerData(value);
}

void TKXCustomListView::SetAllocBy(int value) {
  TCustomListView::SetAllocBy(value);
  Items()->Reserve(value);
}

// Sets how far one scroll step goes. The two icon styles use the item spacing, while list and
// report keep a unit of 1 in both directions.
void TKXCustomListView::UpdateScrollUnits() {
  if (!HandleAllocated()) return;
  int h = 1, v = 1;
  if (ViewStyle() == vsIcon || ViewStyle() == vsSmallIcon) {
    const DWORD spacing = static_cast<DWORD>(
        SendMessage(WindowHandle(), LVM_GETITEMSPACING, ViewStyle() == vsSmallIcon ? 1 : 0, 0));
    // The message packs the horizontal spacing in the low word and the vertical one in the high
    // word: a spacing of 75 by 90 gives units 75 and 90. The lower bound of 1 keeps a zero spacing
    // from giving a zero unit.
    h = std::max(1, static_cast<int>(LOWORD(spacing)));
    v = std::max(1, static_cast<int>(HIWORD(spacing)));
  }
  ScrollBar()->SetHorzScrollUnit(h);
  ScrollBar()->SetVertScrollUnit(v);
}

// The system lists fill only the places for which the view has no image list of its own, so
// SmallImages and LargeImages take precedence.
void TKXCustomListView::ApplyImageLists() {
  if (!HandleAllocated() || !useSystemImages_) return;
  if (!SmallImages())
    SendMessage(WindowHandle(), LVM_SETIMAGELIST, LVSIL_SMALL,
                reinterpret_cast<LPARAM>(KXFileKindImages(false)));
  if (!LargeImages())
    SendMessage(WindowHandle(), LVM_SETIMAGELIST, LVSIL_NORMAL,
                reinterpret_cast<LPARAM>(KXFileKindImages(true)));
}

void TKXCustomListView::Resize() {
  TCustomListView::Resize();
  if (animate_) animate_->CenterInParent();
}

// ---- Properties -------------------------------------------------------------------------------------------------
void TKXCustomListView::SetHeadSkinName(const UnicodeString& value) {
  if (headSkinName_ == value) return;
  headSkinName_ = value;
  ResolveSkins();
  InvalidateHeader();
}

// The WM_SIZE with an unchanged size makes the view lay out its header again; InvalidateHeader
// then repaints it in the new manner.
void TKXCustomListView::SetOwnerDrawHeader(bool value) {
  if (ownerDrawHeader_ == value) return;
  ownerDrawHeader_ = value;
  if (HandleAllocated()) SendMessage(WindowHandle(), WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
  InvalidateHeader();
}

// A new height needs a new layout as well as a repaint, hence the WM_SIZE. Before the window
// exists only the field is stored.
void TKXCustomListView::SetHeaderHeight(int value) {
  if (headerHeight_ == value) return;
  headerHeight_ = value;
  if (HandleAllocated()) SendMessage(WindowHandle(), WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
  InvalidateHeader();
}

void TKXCustomListView::SetShowSortMark(bool value) {
  if (showSortMark_ == value) return;
  showSortMark_ = value;
  InvalidateHeader();
}

// Zero and negative values become -1, meaning no progress column. Column 0 is the item's caption
// and has no sub-item text, so it cannot hold a bar.
void TKXCustomListView::SetProgressColumn(int value) { SetAndInvalidate(this, progressColumn_, value <= 0 ? -1 : value); }

void TKXCustomListView::SetProgressSkin(const UnicodeString& value) {
  progressSkin_.SetSkinText(value);
  Invalidate();
}

void TKXCustomListView::SetProgLabelCenter(bool value) { SetAndInvalidate(this, progLabelCenter_, value); }
void TKXCustomListView::SetColLines(bool value) { SetAndInvalidate(this, colLines_, value); }
void TKXCustomListView::SetLinesColor(TColor value) { SetAndInvalidate(this, linesColor_, value); }
void TKXCustomListView::SetLinesWidth(int value) { SetAndInvalidate(this, linesWidth_, value); }

// CreateWnd sets the CLR_NONE colours only for a transparent view and nothing here sets them back,
// so the window is made again to return to opaque colours.
void TKXCustomListView::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  ApplyTransparentStyle(this, value, true);
  RecreateWnd();
}

// LVS_NOSCROLL is added in CreateParams, so the change takes effect through a new window.
void TKXCustomListView::SetNoScroll(bool value) {
  if (noScroll_ == value) return;
  noScroll_ = value;
  RecreateWnd();
}

void TKXCustomListView::SetBorderSelect(bool value) {
  if (borderSelect_ == value) return;
  borderSelect_ = value;
  UpdateExtendedStyles();
}

void TKXCustomListView::SetSysDoubleBuffered(bool value) {
  if (sysDoubleBuffered_ == value) return;
  sysDoubleBuffered_ = value;
  UpdateExtendedStyles();
}

void TKXCustomListView::SetUseSystemImages(bool value) {
  if (useSystemImages_ == value) return;
  useSystemImages_ = value;
  ApplyImageLists();
}

// The animation is created at the first showing and then kept, stopped and hidden, for the next
// one. Colour and position are refreshed at each showing because the view may have changed in
// between; Resize keeps it centred while it exists.
void TKXCustomListView::SetShowAnimate(bool value) {
  if (showAnimate_ == value) return;
  showAnimate_ = value;
  if (value) {
    if (!animate_) {
      animate_ = new TKXSearchAnimate(nullptr);
      animate_->SetParent(this);
    }
    animate_->SetColor(Color());
    animate_->CenterInParent();
    animate_->Play();
    animate_->Show();
    animate_->BringToFront();
  } else if (animate_) {
    animate_->Stop();
    animate_->Hide();
  }
}

// ---- Items and places ---------------------------------------------------------------------------------------
int TKXCustomListView::GetFocusedIndex() {
  // A start index of -1 makes the search begin at the first item, and the result is -1 when no
  // item has the focus. The query passes through WndProc, which leaves focus searches to the
  // control.
  if (!HandleAllocated()) return -1;
  return static_cast<int>(SendMessage(WindowHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

// Moves the focus without touching the selection, because stateMask names only the focus bit. A
// negative index takes the focus away from the item that has it, and does nothing if there is
// none.
void TKXCustomListView::SetFocusedIndex(int index) {
  if (!HandleAllocated()) return;
  LVITEMW lv;
  lv.stateMask = LVIS_FOCUSED;
  if (index < 0) {
    const int focused = GetFocusedIndex();
    if (focused < 0) return;
    lv.state = 0;
    SendMessage(WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&lv));
    return;
  }
  lv.state = LVIS_FOCUSED;
  SendMessage(WindowHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lv));
}

void TKXCustomListView::RedrawItems(int first, int last) {
  if (HandleAllocated()) SendMessage(WindowHandle(), LVM_REDRAWITEMS, static_cast<WPARAM>(first), last);
}

// Gives at least 1, so callers can divide by it or step with it. List and report use the control's
// count of visible items per page. The icon styles divide the client size by the spacing: a width
// of 400 with a spacing of 75 gives 5. With left arrangement the items run downwards, so the
// height is divided instead.
int TKXCustomListView::ItemsPerLine() {
  if (!HandleAllocated()) return 1;
  if (ViewStyle() == vsList || ViewStyle() == vsReport)
    return std::max(1, static_cast<int>(SendMessage(WindowHandle(), LVM_GETCOUNTPERPAGE, 0, 0)));
  const DWORD spacing = static_cast<DWORD>(
      SendMessage(WindowHandle(), LVM_GETITEMSPACING, ViewStyle() == vsSmallIcon ? 1 : 0, 0));
  const int h = std::max(1, static_cast<int>(LOWORD(spacing))), v = std::max(1, static_cast<int>(HIWORD(spacing)));
  const int n = IconOptions()->Arrangement() == iaLeft ? ClientHeight() / v : ClientWidth() / h;
  return std::max(1, n);
}

// Tells whether the view really moved by comparing the bar's position before and after, so the
// auto scroller learns when an end is reached. The horizontal bar is the one compared whenever dx
// is not zero.
bool TKXCustomListView::ScrollBy(int dx, int dy) {
  if (!HandleAllocated()) return false;
  SCROLLINFO before{}, after{};
  before.cbSize = after.cbSize = sizeof(SCROLLINFO);
  before.fMask = after.fMask = SIF_POS;
  const int bar = dx != 0 ? SB_HORZ : SB_VERT;
  GetScrollInfo(WindowHandle(), bar, &before);
  Scroll(dx, dy);
  GetScrollInfo(WindowHandle(), bar, &after);
  return before.nPos != after.nPos;
}

// ---- Painting -----------------------------------------------------------------------------------------------------
void TKXCustomListView::WMNCPaint(TMessage& m) {
  // The inherited painting comes first, as the flat border is drawn over its result.
  InheritedMessage(m);
  if (BorderStyle() == bsSingle && !Ctl3D()) DrawWindowFrame(WindowHandle(), nullptr, BorderColor(), clNone, false);
}

// While endingUpdate_ is set the erase is reported as done without drawing, so the background does
// not flash.
void TKXCustomListView::WMEraseBkgnd(TMessage& m) {
  if (endingUpdate_) {
    m.Result = 1;
    return;
  }
  if (transparent_) {
    EraseWithParentBackground(this, m);
    return;
  }
  InheritedMessage(m);
}

// The control paints itself first; the column lines and the insert mark go on top through a
// separate device context. That context is fetched only if there is something to add: column lines
// in report style or an insert index of 0 or more.
void TKXCustomListView::WMPaint(TMessage& m) {
  if (endingUpdate_) {
    // The area must be validated even though nothing is drawn, or Windows would go on sending
    // WM_PAINT for it.
    ValidateRect(WindowHandle(), nullptr);
    return;
  }
  InheritedMessage(m);
  if (!HandleAllocated() || (!(colLines_ && ViewStyle() == vsReport) && insertIndex_ < 0)) return;
  HDC dc = GetDC(WindowHandle());
  if (colLines_ && ViewStyle() == vsReport) PaintColumnLines(dc);
  PaintInsertMark(dc);
  ReleaseDC(WindowHandle(), dc);
}

// Prints in layers: the control with its frame, then the skinned header, then the flat border, so
// that a later layer covers an earlier one.
void TKXCustomListView::WMPrint(TMessage& m) {
  const bool frame = frame_.PrintUnbuffered(m, [&] { InheritedMessage(m); });
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!dc) return;
  // The skinned header over the printed one, inside the border.
  if (HWND header = HeaderHandle(); header && IsWindowVisible(header) && ownerDrawHeader_ && headerSkin_) {
    // The header's place is found in client coordinates, but the printed picture starts at the
    // window's corner. The border is therefore added: a header at client 0,0 lands at 2,2 with a
    // 3D border, at 1,1 with the flat one and at 0,0 without any.
    const int border = BorderStyle() == bsSingle ? (Ctl3D() ? 2 : 1) : 0;
    RECT r{};
    GetWindowRect(header, &r);
    POINT at{r.left, r.top};
    ::ScreenToClient(WindowHandle(), &at);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(std::max<int>(1, r.right - r.left), std::max<int>(1, r.bottom - r.top));
    // The header is painted into a bitmap of its own first, so PaintHeader can draw from 0,0
    // wherever the header sits.
    PaintHeader(picture.Canvas());
    BitBlt(dc, at.x + border, at.y + border, picture.Width(), picture.Height(), picture.Canvas()->Handle(), 0, 0,
           SRCCOPY);
  }
  if (frame && BorderStyle() == bsSingle && !Ctl3D())
    DrawFrameRect(dc, TRect(0, 0, Width(), Height()), BorderColor(), clNone, false);
}

// Answers LVM_GETNEXTITEM from the collection. The search starts after start, so -1 looks from
// item 0 and 4 looks from item 5. With both flags given an item has to be cut and a drop target;
// -1 means that none was found.
int TKXCustomListView::NextOwnItem(int start, UINT flags) {
  for (int i = std::max(0, start + 1); i < Items()->Count(); ++i) {
    TKXListItem* item = Items()->Item(i);
    if ((flags & LVNI_CUT) && !item->Cut()) continue;
    if ((flags & LVNI_DROPHILITED) && !item->DropTarget()) continue;
    return i;
  }
  return -1;
}

// Draws one vertical line at the right edge of each header column, over the whole client height. A
// width below 1 is drawn as 1.
void TKXCustomListView::PaintColumnLines(HDC dc) {
  HWND header = HeaderHandle();
  if (!header) return;
  TCanvas canvas;
  TCanvasPaintScope scope(canvas, dc);
  canvas.Pen()->SetColor(linesColor_);
  canvas.Pen()->SetWidth(std::max(1, linesWidth_));
  const int n = static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0));
  const int scroll = GetScrollPos(WindowHandle(), SB_HORZ);
  const int height = ClientHeight();
  for (int i = 0; i < n; ++i) {
    RECT r{};
    SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    // Header rectangles do not include the view's horizontal scrolling, so it is taken off. With
    // columns 100 and 80 wide and a scroll position of 30 the lines stand at 69 and 149.
    const int x = r.right - 1 - scroll;
    canvas.MoveTo(x, 0);
    canvas.LineTo(x, height);
  }
}

// Asks for sub-item drawing in report style whenever a progress column is set, even if the base
// has no use for it; without this CustomDrawSubItem would not be reached for the bar.
bool TKXCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
  if (target == dtSubItem && stage == cdPrePaint && progressColumn_ > 0 && ViewStyle() == vsReport) return true;
  return TCustomListView::IsCustomDrawn(target, stage);
}

bool TKXCustomListView::CustomDrawSubItem(TListItem* item, int subItem, TCustomDrawState state,
                                          TCustomDrawStage stage) {
  // Column numbers count the caption as 0 while SubItems starts at the first column after it, so
  // column 2 reads SubItems entry 1. A row with too few texts, or a text that is not a progress
  // value, falls through to ordinary drawing.
  if (stage == cdPrePaint && subItem == progressColumn_ && ViewStyle() == vsReport && item &&
      subItem - 1 < item->SubItems()->Count()) {
    int value = 0;
    if (ParseProgressText(item->SubItems()->Get(subItem - 1), value)) {
      RECT r{};
      // LVM_GETSUBITEMRECT takes its input in the rectangle it fills: top carries the column and
      // left the kind of rectangle wanted.
      r.top = subItem;
      r.left = LVIR_BOUNDS;
      SendMessage(WindowHandle(), LVM_GETSUBITEMRECT, static_cast<WPARAM>(item->Index()), reinterpret_cast<LPARAM>(&r));
      TCanvas* c = Canvas();
      // The brush colour and font are kept by hand because the canvas objects hold their own
      // values, which restoring the device context does not bring back.
      const TColor brush = c->Brush()->Color();
      TFont saved;
      saved.Assign(c->Font());
      HDC dc = c->Handle();
      const int dcState = SaveDC(dc);
      // A selected row keeps its highlight behind the bar.
      const bool focused = GetFocus() == WindowHandle();
      // A focused view uses the highlight colour, an unfocused one the button face, and an
      // unfocused view with HideSelection set shows no highlight at all.
      if ((state.Contains(cdsSelected) || item->Selected()) && (focused || !HideSelection())) {
        c->Brush()->SetColor(focused ? clHighlight : clBtnFace);
        c->FillRect(TRect(r.left, r.top, r.right, r.bottom));
      }
      // The bar is inset by 2 pixels on each side, so a cell of 100 by 20 gets a bar of 96 by 16
      // and a selected row's colour shows around it.
      DrawSkinProgressBar(c, TRect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2), progressSkin_.Part, value, 0, 100,
                          progLabelCenter_);
      RestoreDC(dc, dcState);
      // The control goes on drawing the row's texts on the same context, over
      // the backgrounds it fills itself.
      SetBkMode(dc, TRANSPARENT);
      c->Brush()->SetColor(brush);
      c->Font()->Assign(&saved);
      return false;
    }
  }
  // IsCustomDrawn may have asked for this call only because of the progress column. If the base
  // did not want it, true leaves the cell to the control.
  if (!TCustomListView::IsCustomDrawn(dtSubItem, stage)) return true;
  return TCustomListView::CustomDrawSubItem(item, subItem, state, stage);
}

// ---- Notifications, check boxes, owner data --------------------------------------------------------------------------
void TKXCustomListView::DoInfoTip(TListItem* item, UnicodeString& infoTip) {
  // Owner-data views fill the control's own tip with the item's caption.
  if (item && OwnerData() && infoTip.empty()) infoTip = item->Caption();
  // Without a handler the control shows its own tip. With one, infoTip is emptied further down so
  // that only the application's hint appears, with the text the handler may have changed.
  if (!OnInfoTip || !item) return;
  UnicodeString tip = item->Caption();
  OnInfoTip(this, item, tip);
  infoTip.clear();
  // The text is set only around ActivateHint, and CMHintShow picks it up while that call runs.
  // Clearing it afterwards lets later hints be handled in the inherited way; a handler that
  // empties the text has the same effect.
  infoHint_ = tip;
  POINT pointer{};
  GetCursorPos(&pointer);
  Application->ActivateHint(TPoint(pointer.x, pointer.y));
  infoHint_.clear();
}

// The application asks what to show: an info tip waiting is shown over the
// whole view, no wider than the view.
void TKXCustomListView::CMHintShow(TMessage& message) {
  if (infoHint_.empty()) {
    InheritedMessage(message);
    return;
  }
  auto* info = reinterpret_cast<THintInfo*>(message.LParam);
  info->HintStr = infoHint_;
  info->CursorRect = ClientRect();
  info->HintMaxWidth = ClientWidth();
  message.Result = 0;
}

// While quiet_ is set, insertions are not passed on to the base; Delete does the same for
// removals.
void TKXCustomListView::InsertItem(TListItem* item) {
  if (!quiet_) TCustomListView::InsertItem(item);
}

void TKXCustomListView::Delete(TListItem* item) {
  if (!quiet_) TCustomListView::Delete(item);
}

void TKXCustomListView::SortMarkChange(TKXListColumn* column) {
  if (OnSortMarkChange) OnSortMarkChange(column);
}

void TKXCustomListView::CNNotify(TMessage& message) {
  auto* hdr = reinterpret_cast<NMHDR*>(message.LParam);
  if (hdr) {
    switch (hdr->code) {
      case LVN_ITEMCHANGED: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        // A check box changed in an ordinary view: OnCheckItem with its new state.
        const UINT oldImage = STATEIMAGEMASKTOINDEX(nm->uOldState), newImage = STATEIMAGEMASKTOINDEX(nm->uNewState);
        // The base handles the change before the event, so the owner's handler finds the item up
        // to date. As the base has been called here, the case returns; a break would call it a
        // second time.
        TCustomListView::CNNotify(message);
        if (!OwnerData() && OnCheckItem && nm->iItem >= 0 && (nm->uChanged & LVIF_STATE) && oldImage != newImage &&
            oldImage != 0) {
          // State image 1 is an empty box and 2 a ticked one. A change from 1 to 2 reports true
          // and from 2 to 1 false, while a change from 0, as when an item first gets its box, is
          // not reported.
          if (newImage == 2 || oldImage == 2) OnCheckItem(this, Items()->Item(nm->iItem), newImage == 2);
        }
        return;
      }
      case LVN_COLUMNCLICK: {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
        // Both kinds of label editor are closed before the marks change, since handlers of the
        // click may reorder the items and editIndex_ would then point at another row.
        if (customEditor_) EndCustomEdit(false);
        if (IsEditing()) SendMessage(WindowHandle(), LVM_CANCELEDITLABEL, 0, 0);
        // Every other column's mark goes; the clicked one cycles.
        TKXListColumn* clicked = ColumnOfSubItem(nm->iSubItem);
        for (int i = 0; i < Columns()->Count(); ++i)
          if (Column(i) != clicked) Column(i)->SetSortMark(TKXColumnSortStyle::smsNone);
        // The new mark is in place before the base handles the click after the switch. If the
        // click matches no column, clicked is null and the loop above has cleared every mark.
        if (clicked) clicked->SetSortMark(NextSortMark(clicked->SortMark()));
        break;
      }
      case LVN_BEGINLABELEDITW:
        // The control's own edit gives way to a custom editor, which starts
        // with the label's text and sends the begin notification itself.
        if (!customEditor_ && OnGetEditControl) {
          const int index = reinterpret_cast<NMLVDISPINFOW*>(hdr)->item.iItem;
          if (HWND editor = OnGetEditControl(this)) {
            // Both fields are set before StartCustomEdit because that call sends the begin
            // notification again. The second notification finds customEditor_ filled, skips this
            // branch and goes to the base. The result 1 then cancels the control's own edit.
            customEditor_ = editor;
            editIndex_ = index;
            StartCustomEdit(index);
            message.Result = 1;
            return;
          }
        }
        break;
      default: break;
    }
  }
  TCustomListView::CNNotify(message);
}

// Fills the item passed in from the collection's own list and leaves the request to the base if
// there is no such list. An index outside the list gives false and leaves the item unchanged.
bool TKXCustomListView::OwnerDataFetch(TListItem* item, TItemRequest request) {
  if (!Items()->HasOwnList() || !item) return TCustomListView::OwnerDataFetch(item, request);
  const int index = item->Index();
  if (index < 0 || index >= Items()->Count()) return false;
  TKXListItem* source = Items()->Item(index);
  item->SetCaption(source->Caption());
  item->SetImageIndex(source->ImageIndex());
  item->SubItems()->Assign(source->SubItems());
  item->SetData(source->Data());
  // The item may be of the platform's class, which lacks these three values, so they are copied
  // only after the cast succeeds.
  if (auto* kx = dynamic_cast<TKXListItem*>(item)) {
    kx->SetSmallImageIndex(source->SmallImageIndex());
    kx->SetCheckBoxVisible(source->CheckBoxVisible());
    kx->SetTag(source->Tag());
  }
  return true;
}

void TKXCustomListView::GetImageIndex(TListItem* item) {
  TCustomListView::GetImageIndex(item);
}

// The base fills the answer first, and the small image and the check state then replace parts of
// it. Items that are not TKXListItem keep the base's answer.
void TKXCustomListView::GetDispInfo(NMLVDISPINFOW& info) {
  TCustomListView::GetDispInfo(info);
  TListItem* item = ItemOfNotify(info.item.iItem, info.item.lParam);
  auto* kx = dynamic_cast<TKXListItem*>(item);
  if (!kx) return;
  // The small image in the small-icon, list and report styles.
  if ((info.item.mask & LVIF_IMAGE) && info.item.iSubItem == 0 && ViewStyle() != vsIcon &&
      kx->SmallImageIndex() != -1)
    info.item.iImage = kx->SmallImageIndex();
  // Owner data: the check state image, none without a check box.
  if (OwnerData() && Checkboxes() && (info.item.mask & LVIF_STATE) && info.item.iSubItem == 0) {
    info.item.stateMask |= LVIS_STATEIMAGEMASK;
    // The old state image is cleared before the new one is put in, because the number is stored in
    // shared bits: 1 joined with 2 would read as 3. Leaving 0 there shows no box.
    info.item.state &= ~LVIS_STATEIMAGEMASK;
    if (kx->CheckBoxVisible()) info.item.state |= INDEXTOSTATEIMAGEMASK(kx->Checked() ? 2 : 1);
  }
}

// Toggles the box under the point and returns true if the press was used up. Views with their own
// state images are left alone, as those pictures need not be check boxes.
bool TKXCustomListView::CheckBoxClick(int x, int y) {
  if (!Checkboxes() || StateImages() || !HandleAllocated()) return false;
  LVHITTESTINFO hit;
  hit.pt = POINT{x, y};
  const int index = static_cast<int>(SendMessage(WindowHandle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (index < 0 || !(hit.flags & LVHT_ONITEMSTATEICON)) return false;
  TListItem* item = Items()->Item(index);
  const bool checked = !item->Checked();
  item->SetChecked(checked);
  // CNNotify raises OnCheckItem only for ordinary views, so an owner-data view has to repaint the
  // row and raise the event here.
  if (OwnerData()) {
    RedrawItems(index, index);
    if (OnCheckItem) OnCheckItem(this, item, checked);
  }
  return true;
}

// ---- Messages ---------------------------------------------------------------------------------------------------------
void TKXCustomListView::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Double clicks are tested too, so the second of two quick presses also toggles the box. A
      // press that was used up stops here and does not change the selection.
      if (CheckBoxClick(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam))) {
        message.Result = 0;
        return;
      }
      break;
    case WM_TIMER:
      // Only the two timers of this class are kept; other identifiers go on to the base, as the
      // control may run timers of its own.
      if (message.WParam == TKXAutoScroller::kTimerId) {
        autoScroller_.Timer();
        return;
      }
      if (message.WParam == kInsertCaretTimer) {
        BlinkInsertCaret();
        return;
      }
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(message.LParam);
      // Only notifications sent by the header window are offered to HeaderNotify. If it returns
      // false, the message takes the normal path.
      if (hdr && HeaderHandle() && hdr->hwndFrom == HeaderHandle()) {
        LRESULT result = 0;
        if (HeaderNotify(*reinterpret_cast<NMHEADERW*>(message.LParam), result)) {
          message.Result = result;
          return;
        }
      }
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      // The custom editor stands over one label, so it is closed before the rows move beneath it.
      if (customEditor_) EndCustomEdit(false);
      break;
    case LVM_GETNEXTITEM:
      // The control keeps no cut or drop-highlighted state of owner-data
      // items; the collection's own items know theirs.
      if (OwnerData() && Items()->HasOwnList() && (message.LParam & (LVNI_CUT | LVNI_DROPHILITED)) &&
          !(message.LParam & (LVNI_SELECTED | LVNI_FOCUSED))) {
        // Searches that also ask for selected or focused items are left to the control, which does
        // keep those states for owner data.
        message.Result = NextOwnItem(static_cast<int>(message.WParam), static_cast<UINT>(message.LParam));
        return;
      }
      break;
    case LVM_EDITLABELW:
      // A negative index is how the message asks to cancel editing, so it is passed on and no
      // editor is opened.
      if (OnGetEditControl && static_cast<int>(message.WParam) >= 0) {
        if (HWND editor = OnGetEditControl(this)) {
          customEditor_ = editor;
          editIndex_ = static_cast<int>(message.WParam);
          StartCustomEdit(editIndex_);
          // The message returns the handle of the edit window, so the sender gets the custom
          // editor as it would the control's own.
          message.Result = reinterpret_cast<LRESULT>(customEditor_);
          return;
        }
      }
      break;
    default: break;
  }
  TCustomListView::WndProc(message);
}

namespace {
const TClassRegistration registration{TKXListView::StaticClass()};
}  // namespace

// ---- The action link -----------------------------------------------------------------------------------
void TKXCustomListView::DoSelectItem(TListItem* item, bool selected) {
  TCustomListView::DoSelectItem(item, selected);
  if (selected && item)
    if (auto* link = dynamic_cast<TListActionLink*>(ActionLink())) link->ItemChosen(item->Index());
}

// This link type carries the view, which lets an action fill the list and supply its images
// through the two methods below.
std::unique_ptr<TControlActionLink> TKXCustomListView::CreateActionLink() {
  return std::make_unique<TKXListViewActionLink>(this);
}

// One list serves both sizes, so the same images appear in every view style.
void TKXListViewActionLink::SetImages(TCustomImageList* value) {
  view_->SetSmallImages(value);
  view_->SetLargeImages(value);
}

// The item is added first and filled afterwards, so code that runs on insertion still sees it
// without caption, image and data.
void TKXListViewActionLink::AddItem(const UnicodeString& caption, Integer imageIndex, Pointer data) {
  TKXListItem* item = view_->Items()->Add();
  item->SetCaption(caption);
  item->SetImageIndex(imageIndex);
  item->SetData(data);
}
