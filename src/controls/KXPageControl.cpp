// The skinned tab strip, the page control and its sheets.
#include "controls/KXPageControl.h"

#include <algorithm>

#include "skin/KXCommon.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"

namespace {
constexpr int kTabPad = 2;     // the tab reaches this far toward the page; content inset
constexpr int kMaxRowTabs = 64;  // several rows: the tabs that take part in ordering
constexpr int kImageGap = 4;
}  // namespace

// SkinName is kept out of the form file only while it equals "TabControl", the same text skinName_
// starts with, so leaving it out loses nothing. Change the two together.
LUMIVO_PUBLISHED(TKXCustomTabControl) {
  p.Str(u"SkinName", &TKXCustomTabControl::SkinName, &TKXCustomTabControl::SetSkinName)
       .Stored([](TKXCustomTabControl* c) { return c->SkinName() != u"TabControl"; })
   .Bool(u"Transparent", &TKXCustomTabControl::Transparent, &TKXCustomTabControl::SetTransparent).Default(false);
}
LUMIVO_PUBLISHED(TKXTabSheet) {
  // The defaults given here repeat the field initialisers in the class and have to stay equal to
  // them. PageIndex is never stored, as a sheet's position follows from the order in which sheets
  // join the page control.
  p.Int(u"ImageIndex", &TKXTabSheet::ImageIndex, &TKXTabSheet::SetImageIndex).Default(-1)
   .Bool(u"TabVisible", &TKXTabSheet::TabVisible, &TKXTabSheet::SetTabVisible).Default(true)
   .Bool(u"Highlighted", &TKXTabSheet::Highlighted, &TKXTabSheet::SetHighlighted).Default(false)
   .Int(u"PageIndex", &TKXTabSheet::PageIndex, &TKXTabSheet::SetPageIndex).Stored([](TKXTabSheet*) { return false; })
   .Event(u"OnShow", &TKXTabSheet::OnShow)
   .Event(u"OnHide", &TKXTabSheet::OnHide);
}
LUMIVO_PUBLISHED(TKXPageControl) {
  // ActivePage carries the selection. TabIndex is not stored because it counts only the shown tabs
  // and follows from the active page.
  p.Object(u"ActivePage", &TKXPageControl::ActivePage, &TKXPageControl::SetActivePage)
   .Int(u"TabIndex", &TKXPageControl::TabIndex, &TKXPageControl::SetTabIndex).Stored([](TKXPageControl*) {
     return false;
   });
}

LUMIVO_MESSAGE_MAP(TKXCustomTabControl) {
  m.On(WM_PAINT, &TKXCustomTabControl::WMPaint)
   .On(WM_ERASEBKGND, &TKXCustomTabControl::WMEraseBkgnd)
   .On(WM_MOUSEMOVE, &TKXCustomTabControl::WMMouseMove)
   .On(WM_HSCROLL, &TKXCustomTabControl::WMScroll)
   .On(WM_VSCROLL, &TKXCustomTabControl::WMScroll)
   .On(CM_MOUSELEAVE, &TKXCustomTabControl::CMMouseLeave)
   .On(CM_SKINCHANGED, &TKXCustomTabControl::CMSkinChanged);
}
LUMIVO_MESSAGE_MAP(TKXTabSheet) {
  m.On(CM_TEXTCHANGED, &TKXTabSheet::CMTextChanged)
   .On(CM_SHOWINGCHANGED, &TKXTabSheet::CMShowingChanged)
   .On(CM_ENABLEDCHANGED, &TKXTabSheet::CMEnabledChanged)
   .On(WM_ERASEBKGND, &TKXTabSheet::WMEraseBkgnd);
}
LUMIVO_MESSAGE_MAP(TKXPageControl) {
  m.On(CM_DIALOGKEY, &TKXPageControl::CMDialogKey);
}

// ---- TKXCustomTabControl ------------------------------------------------------------------------------
TKXCustomTabControl::TKXCustomTabControl(TComponent* owner) : TCustomTabControl(owner) {
  // Declares that the control paints its whole area itself. WMEraseBkgnd therefore has to fill
  // what neither the tabs nor the page cover.
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
  LoadSkin();
}

// The window goes while the paint canvas and the skin fields still exist. Left to the base
// destructor, it would go after those members were destroyed.
TKXCustomTabControl::~TKXCustomTabControl() { DestroyHandle(); }

void TKXCustomTabControl::Loaded() {
  TCustomTabControl::Loaded();
  LoadSkin();
}

// The name is compared after parsing, so a value that differs from the current one only by a part
// number changes nothing and causes no reload.
void TKXCustomTabControl::SetSkinName(const TSkinName& value) {
  UnicodeString name;
  Integer partNo = 0;
  ParseSkinPartRef(value, name, partNo);  // a part number is accepted and left out
  if (name == skinName_) return;
  skinName_ = name;
  item_ = nullptr;
  LoadSkin();
}

// Looks the item up again and works out the order of its parts. Without an engine, a name or a
// matching item, item_ is null and WMPaint leaves the painting to the platform.
void TKXCustomTabControl::LoadSkin() {
  item_ = SkinEngine && !skinName_.empty() ? SkinEngine->GetItem(skinName_) : nullptr;
  tabsFirst_ = false;
  if (item_ && item_->GetPartCount() > 1) {
    const TSkinItemPart* first = item_->GetPartByIndex(0);
    const TSkinItemPart* second = item_->GetPartByIndex(1);
    // Part 0 holds the tabs when it has at least three states and part 1 either has fewer than
    // three or is named "Frame". With 3 and 1 states the tabs come first; with 1 and 3 the frame
    // does. When both have three, the name decides.
    tabsFirst_ = first->GetStateCount() > 2 && (second->GetStateCount() < 3 || SameText(second->Name, u"Frame"));
  }
  if (item_) {
    TSkinItemPart* first = item_->GetPartByIndex(0);
    // A part 0 with more than two states passes the role to part 1. The result can be null, so it
    // is checked before use.
    TSkinItemPart* applied = first && first->GetStateCount() > 2 ? item_->GetPartByIndex(1) : first;
    if (applied) applied->ApplyToControl(this);
  }
  if (HandleAllocated()) RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

// Null without a skin item, so callers test the part before asking it for a state.
TSkinItemPart* TKXCustomTabControl::FramePart() const {
  return item_ ? item_->GetPartByIndex(tabsFirst_ ? 1 : 0) : nullptr;
}

TSkinItemPart* TKXCustomTabControl::TabPart() const {
  return item_ ? item_->GetPartByIndex(tabsFirst_ ? 0 : 1) : nullptr;
}

void TKXCustomTabControl::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  ApplyTransparentStyle(this, value, true);
  if (HandleAllocated()) Invalidate();
}

// Only the edge facing the page moves. A top tab spanning 0 to 20 vertically becomes 0 to 22 and
// so overlaps the frame's border.
TRect TKXCustomTabControl::SkinTabRect(int index) {
  TRect r = TabRect(index);
  switch (TabPosition()) {
    case tpTop: r.Bottom += kTabPad; break;
    case tpBottom: r.Top -= kTabPad; break;
    case tpLeft: r.Right += kTabPad; break;
    case tpRight: r.Left -= kTabPad; break;
  }
  return r;
}

// Worked out from the client and page sizes, not from the tabs, so it covers all rows and the
// empty part of the strip. With a client height of 300 and a page height of 270, top tabs give 0
// to 25 and bottom tabs 265 to 300.
TRect TKXCustomTabControl::TabBand() {
  TRect page = DisplayRect();
  const int w = ClientWidth(), h = ClientHeight();
  switch (TabPosition()) {
    case tpTop: return TRect(0, 0, w, h - page.Height() - 5);
    case tpBottom: return TRect(0, page.Height() - 5, w, h);
    case tpLeft: return TRect(0, 0, w - page.Width() - 5, h);
    case tpRight: return TRect(page.Width() - 5, 0, w, h);
  }
  return TRect(0, 0, w, h);
}

// Draws the frame first and the tabs over it. It runs inside WMPaint, which has already given
// paintCanvas_ its device context; DrawTab depends on that.
void TKXCustomTabControl::PaintSkin(TCanvas* canvas) {
  const int count = Tabs()->Count();
  const int selected = TabIndex();
  // The frame: the page area grown by 4 and moved a pixel toward the tabs;
  // the selected tab's place is left out so that it joins the page.
  TRect frame = DisplayRect();
  // For top tabs, a page of (4, 26, 196, 296) gives a frame of (0, 21, 200, 299): four pixels on
  // each side, then one pixel up.
  frame.Left -= 4;
  frame.Top -= 4;
  frame.Right += 4;
  frame.Bottom += 4;
  switch (TabPosition()) {
    case tpTop: frame.Top -= 1; frame.Bottom -= 1; break;
    case tpBottom: frame.Top += 1; frame.Bottom += 1; break;
    case tpLeft: frame.Left -= 1; frame.Right -= 1; break;
    case tpRight: frame.Left += 1; frame.Right += 1; break;
  }
  HDC dc = canvas->Handle();
  if (frame.Height() > 2) {
    if (TSkinItemState* state = FramePart() ? FramePart()->GetState(0) : nullptr) {
      // The clip is saved because the selected tab is cut out of it for the frame only. Without
      // the restore, that tab could not be drawn into its own place afterwards.
      int saved = SaveDC(dc);
      if (selected >= 0 && selected < count) {
        TRect tab = SkinTabRect(selected);
        ExcludeClipRect(dc, tab.Left, tab.Top, tab.Right, tab.Bottom);
      }
      state->Draw(canvas, frame);
      RestoreDC(dc, saved);
    }
  }
  if (count == 0) return;
  // A single row along the top or bottom needs no ordering by distance and is drawn in index
  // order. Tabs at the left or right take the ordered path below even without MultiLine.
  if (!MultiLine() && TabPosition() != tpLeft && TabPosition() != tpRight) {
    for (int i = 0; i < count; ++i) DrawTab(i, SkinTabRect(i), i == selected);
    return;
  }
  // Several rows: the row farthest from the page first, the page's row
  // last; within a row from the highest index down.
  struct TabAt {
    int index;
    TRect rect;
  };
  std::vector<TabAt> tabs;
  for (int i = 0; i < std::min(count, kMaxRowTabs); ++i) tabs.push_back({i, SkinTabRect(i)});
  // Measures from the tab's outer edge, which SkinTabRect leaves unchanged, so the padding does
  // not affect the order. With the page's top at 60, a row at 2 gives 58 and a row at 30 gives 30,
  // so the row at 2 is drawn first.
  auto distance = [&](const TRect& r) {
    TRect page = DisplayRect();
    switch (TabPosition()) {
      case tpTop: return page.Top - r.Top;
      case tpBottom: return r.Bottom - page.Bottom;
      case tpLeft: return page.Left - r.Left;
      case tpRight: return r.Right - page.Right;
    }
    return 0;
  };
  // Larger distances come first, and equal ones are ordered by falling index. Where neighbours in
  // a row overlap, the tab with the lower index therefore ends up on top.
  std::stable_sort(tabs.begin(), tabs.end(), [&](const TabAt& a, const TabAt& b) {
    int da = distance(a.rect), db = distance(b.rect);
    return da != db ? da > db : a.index > b.index;
  });
  for (const TabAt& t : tabs) DrawTab(t.index, t.rect, t.index == selected);
}

// Draws one tab: skin state, image, text and focus rectangle. paintCanvas_ has a handle only while
// WMPaint runs, so a call from anywhere else goes to the inherited drawing.
void TKXCustomTabControl::DrawTab(int tabIndex, const TRect& rect, bool active) {
  TCanvas* canvas = &paintCanvas_;
  if (!canvas->HandleAllocated()) {
    TCustomTabControl::DrawTab(tabIndex, rect, active);
    return;
  }
  TSkinItemPart* part = TabPart();
  // The states are 0 normal, 1 hot and 2 selected. Selected is tested first, so the active tab
  // does not change its look under the mouse.
  if (TSkinItemState* state = part ? part->GetState(active ? 2 : tabIndex == hot_ ? 1 : 0) : nullptr)
    state->Draw(canvas, rect);
  if (OwnerDraw()) {
    // The owner's drawing gets the tab's canvas.
    TCanvas* own = Canvas();
    // The control's own canvas borrows the paint's device context, so the owner's handler draws
    // over the skin state just painted.
    own->SetHandle(canvas->Handle());
    own->Font()->Assign(Font());
    own->Brush()->SetStyle(bsClear);
    TCustomTabControl::DrawTab(tabIndex, rect, active);
    // Detached at once: the handle belongs to the current paint and must not stay in the canvas
    // after it.
    own->SetHandle(nullptr);
    return;
  }
  TRect r = rect;
  bool turned = false;
  int angle = 0;
  // The content starts two pixels in from the tab's outer edge; a top tab spanning 0 to 22 leaves
  // 2 to 22. Angles are in tenths of a degree counter-clockwise, so 900 reads upwards and 2700
  // downwards.
  switch (TabPosition()) {
    case tpTop: r.Top += kTabPad; break;
    case tpBottom: r.Bottom -= kTabPad; break;
    case tpLeft: r.Left += kTabPad; turned = true; angle = 900; break;
    case tpRight: r.Right -= kTabPad; turned = true; angle = 2700; break;
  }
  HDC dc = canvas->Handle();
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  const UnicodeString text = Tabs()->Get(tabIndex);
  TCustomImageList* images = Images();
  // Without an image list, or with a negative index, the image size and gap all become zero, and
  // the formulas below centre the text alone.
  int image = images ? GetImageIndex(tabIndex) : -1;
  bool hasImage = images && image >= 0;
  int iw = hasImage ? images->Width() : 0, ih = hasImage ? images->Height() : 0;
  int gap = hasImage ? kImageGap : 0;
  TSize ts = canvas->TextExtent(text);
  if (!turned) {
    // Image, gap and text are centred as one block. In a tab 100 wide with a 16-pixel image, a gap
    // of 4 and text 40 wide, the image starts at 20 and the text at 40.
    int x = r.Left + (r.Width() - (iw + gap + ts.cx)) / 2;
    if (hasImage) images->Draw(canvas, x, r.Top + (r.Height() - ih) / 2, image, Enabled());
    canvas->TextOut(x + iw + gap, r.Top + (r.Height() - ts.cy) / 2, text);
  } else {
    // The turned font is a copy of the canvas font with only its angles changed, so face, size and
    // style stay the same.
    LOGFONTW lf{};
    GetObject(GetFontHandle(*canvas->Font()), sizeof lf, &lf);
    lf.lfEscapement = lf.lfOrientation = angle;
    HFONT turnedFont = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, turnedFont);
    // The turned font is selected straight into the device context, past the canvas, so background
    // mode and text colour are set there too.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    // Space left along the strip once text, image and gap are placed. The text's width counts
    // against the tab's height because the text is turned.
    int free = r.Height() - ts.cx - ih - gap;
    if (angle == 900) {
      // Upward text starts at its lower end. With a height of 100, text 40, image 16 and gap 4,
      // free is 40 and y is 60: the text runs from 60 up to 20, and the image stands below it at
      // 64 to 80.
      int y = r.Top + ts.cx + free / 2;
      TextOut(dc, r.Left + (r.Width() - ts.cy) / 2, y, text.c_str(), static_cast<int>(text.size()));
      SelectObject(dc, old);
      if (hasImage) images->Draw(canvas, r.Left + (r.Width() - iw) / 2, y + gap, image, Enabled());
    } else {
      // Downward text comes after the image. With the same sizes the image stands at 20 to 36 and
      // the text runs from 40 to 80. Its x is the right edge of the text, because glyphs turned by
      // 270 degrees extend to the left of the starting point.
      int y = r.Top + free / 2;
      TextOut(dc, r.Left + ts.cy + (r.Width() - ts.cy) / 2, y + ih + gap, text.c_str(),
              static_cast<int>(text.size()));
      SelectObject(dc, old);
      if (hasImage) images->Draw(canvas, r.Left + (r.Width() - iw) / 2, y, image, Enabled());
    }
    // Both branches have selected the old font back by now; GDI cannot delete a font that is still
    // selected into a device context.
    DeleteObject(turnedFont);
  }
  // The rectangle is inset three pixels along the strip and one across it, so the two values
  // change places for turned tabs.
  if (active && Focused()) {
    TRect f = rect;
    if (turned)
      f.Inflate(-1, -3);
    else
      f.Inflate(-3, -1);
    RECT fr{f.Left, f.Top, f.Right, f.Bottom};
    DrawFocusRect(dc, &fr);
  }
}

// Paints with the skin, or leaves the message to the platform when there is no skin item. A device
// context passed in WParam belongs to the sender, so BeginPaint and EndPaint are used only without
// one.
void TKXCustomTabControl::WMPaint(TMessage& m) {
  if (!item_) {
    InheritedMessage(m);
    return;
  }
  PAINTSTRUCT ps{};
  HDC dc = m.WParam ? reinterpret_cast<HDC>(m.WParam) : BeginPaint(WindowHandle(), &ps);
  paintCanvas_.SetHandle(dc);
  PaintSkin(&paintCanvas_);
  // Cleared before EndPaint releases the device context. This also sends later DrawTab calls back
  // to the inherited drawing.
  paintCanvas_.SetHandle(nullptr);
  if (!m.WParam) EndPaint(WindowHandle(), &ps);
  m.Result = 0;
}

void TKXCustomTabControl::WMEraseBkgnd(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (!transparent_) {
    // The control is opaque, so the inherited erase leaves it alone: the
    // strip beside the tabs (all of it without tabs) is filled here, or
    // whatever stood there before stays.
    int saved = SaveDC(dc);
    // With tabs, the page area is left out of the fill; without tabs the whole client area is
    // filled.
    if (Tabs()->Count() > 0) {
      TRect page = DisplayRect();
      ExcludeClipRect(dc, page.Left, page.Top, page.Right, page.Bottom);
    }
    TRect client = ClientRect();
    FillRect(dc, reinterpret_cast<const RECT*>(&client), Brush()->Handle());
    RestoreDC(dc, saved);
  } else if (!DoubleBuffered() || m.WParam == static_cast<WPARAM>(m.LParam)) {
    // Under double buffering, only an erase message whose two parameters are equal gets here. The
    // parent's background goes beside the page area and not into it.
    int saved = SaveDC(dc);
    TRect page = DisplayRect();
    ExcludeClipRect(dc, page.Left, page.Top, page.Right, page.Bottom);
    DrawParentBackground(this, dc);
    RestoreDC(dc, saved);
  }
  m.Result = 1;
}

// Repaints only when the mouse reaches another tab or leaves the last one. The strip is
// invalidated without an erase, since just the tab states change.
void TKXCustomTabControl::WMMouseMove(TMessage& m) {
  InheritedMessage(m);
  int hot = IndexOfTabAt(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  if (hot == hot_) return;
  hot_ = hot;
  TRect band = TabBand();
  RECT r{band.Left, band.Top, band.Right, band.Bottom};
  InvalidateRect(WindowHandle(), &r, false);
}

// Scrolling moves the tabs and can uncover parts of the strip, so unlike a hot change this repaint
// asks for an erase.
void TKXCustomTabControl::WMScroll(TMessage& m) {
  InheritedMessage(m);
  TRect band = TabBand();
  RECT r{band.Left, band.Top, band.Right, band.Bottom};
  InvalidateRect(WindowHandle(), &r, true);
}

void TKXCustomTabControl::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  if (hot_ == -1) return;
  hot_ = -1;
  if (HandleAllocated()) {
    TRect band = TabBand();
    RECT r{band.Left, band.Top, band.Right, band.Bottom};
    InvalidateRect(WindowHandle(), &r, false);
  }
}

// The item is looked up anew under the same name, since item_ and the part order came from the
// skin in use before.
void TKXCustomTabControl::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  LoadSkin();
}

// ---- TKXTabSheet ---------------------------------------------------------------------------------------
TKXTabSheet::TKXTabSheet(TComponent* owner) : TWinControl(owner) {
  SetAlign(alClient);
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csNoDesignVisible});
  // Sheets start hidden. ChangeActivePage shows one when it becomes active and hides the one
  // before it.
  SetVisible(false);
}

// pageControl_ is already null when the page control was destroyed first, because its destructor
// clears the link in each sheet.
TKXTabSheet::~TKXTabSheet() {
  if (pageControl_) pageControl_->RemovePage(this);
}

void TKXTabSheet::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.WindowClass.style |= CS_PARENTDC;
}

void TKXTabSheet::SetParentComponent(TComponent* value) {
  if (auto* pc = dynamic_cast<TKXPageControl*>(value)) {
    SetPageControl(pc);
    return;
  }
  TWinControl::SetParentComponent(value);
}

// The sheet leaves its old list first and gets its new parent before it is inserted, because
// InsertPage can activate and show it at once. Null just takes it out and leaves it without a
// parent.
void TKXTabSheet::SetPageControl(TKXPageControl* value) {
  if (pageControl_ == value) return;
  if (pageControl_) pageControl_->RemovePage(this);
  SetParent(value);
  if (value) value->InsertPage(this);
}

// Relies on pageControl_ being set only while the sheet is in that list. A sheet not found there
// would give the page count, not -1.
int TKXTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TKXTabSheet::SetPageIndex(int value) {
  if (!pageControl_) return;
  const int maxIndex = pageControl_->PageCount() - 1;
  if (value < 0 || value > maxIndex)
    throw EListError(Format(u"%d is an invalid PageIndex value.  PageIndex must be between 0 and %d",
                            {value, maxIndex}));
  int from = PageIndex();
  if (from == value) return;
  int oldTab = TabIndex();
  auto& pages = pageControl_->pages_;
  // The target index applies to the list after removal, so it is the final position: moving A to 2
  // in A B C D gives B C A D.
  pages.erase(pages.begin() + from);
  pages.insert(pages.begin() + value, this);
  int newTab = TabIndex();
  // The strip changes only if the sheet has a tab. Moving a page without one leaves the order of
  // the shown tabs as it was.
  if (oldTab >= 0 && newTab >= 0) pageControl_->MoveTab(oldTab, newTab);
}

// Counts the shown tabs ahead of this sheet. With pages A, B and C and B's tab hidden, C has page
// index 2 but tab index 1.
int TKXTabSheet::TabIndex() const {
  if (!pageControl_ || !tabShowing_) return -1;
  int index = 0;
  for (TKXTabSheet* p : pageControl_->pages_) {
    if (p == this) return index;
    if (p->tabShowing_) ++index;
  }
  return -1;
}

void TKXTabSheet::UpdateTabShowing() {
  bool showing = pageControl_ && tabVisible_;
  if (showing == tabShowing_) return;
  if (showing) {
    // Set before InsertTab, which asks for TabIndex and would get -1 while the flag is off.
    tabShowing_ = true;
    pageControl_->InsertTab(this);
  } else {
    // Taken before the flag is cleared, as TabIndex gives -1 afterwards and the tab to delete
    // could not be found.
    int index = TabIndex();
    tabShowing_ = false;
    pageControl_->DeleteTab(this, index);
  }
}

void TKXTabSheet::SetTabVisible(bool value) {
  if (tabVisible_ == value) return;
  tabVisible_ = value;
  UpdateTabShowing();
}

void TKXTabSheet::SetImageIndex(int value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  if (pageControl_ && tabShowing_) pageControl_->UpdateTab(TabIndex());
}

void TKXTabSheet::SetHighlighted(bool value) {
  if (!pageControl_) throw EInvalidOperation(u"PageControl must first be assigned");
  highlighted_ = value;
  // While loading, only the flag is kept; TKXPageControl::Loaded applies it to the tab later.
  if (!ComponentState().Contains(csLoading) && tabShowing_) pageControl_->SetHighlighted(TabIndex(), value);
}

void TKXTabSheet::CMTextChanged(TMessage& m) {
  if (pageControl_ && tabShowing_) pageControl_->Tabs()->Put(TabIndex(), Caption());
}

void TKXTabSheet::CMShowingChanged(TMessage& m) {
  InheritedMessage(m);
  if (Showing()) {
    if (OnShow) OnShow(this);
  } else {
    if (OnHide) OnHide(this);
  }
}

void TKXTabSheet::CMEnabledChanged(TMessage& m) {
  InheritedMessage(m);
  if (pageControl_ && tabShowing_) pageControl_->Invalidate();
}

// With a skin item the sheet shows the page control's background, so the skinned frame area
// continues under its controls. Without one it erases as a plain window.
void TKXTabSheet::WMEraseBkgnd(TMessage& m) {
  if (pageControl_ && pageControl_->SkinItem()) {
    EraseWithParentBackground(this, m);
    return;
  }
  InheritedMessage(m);
}

// ---- TKXPageControl ----------------------------------------------------------------------------------------
TKXPageControl::TKXPageControl(TComponent* owner) : TKXCustomTabControl(owner) {
  SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
}

// The sheets are not freed here. Their links are cleared so that a sheet destroyed later does not
// call RemovePage on a page control that is gone.
TKXPageControl::~TKXPageControl() {
  for (TKXTabSheet* page : pages_) {
    page->pageControl_ = nullptr;
    page->tabShowing_ = false;
  }
  pages_.clear();
  activePage_ = nullptr;
}

TKXTabSheet* TKXPageControl::Pages(int index) const {
  if (index < 0 || index >= PageCount()) throw EListError(Format(u"List index out of bounds (%d)", {index}));
  return pages_[static_cast<size_t>(index)];
}

// The reverse of TKXTabSheet::TabIndex. The two must skip the same sheets, or strip and pages
// would no longer match.
TKXTabSheet* TKXPageControl::PageOfTab(int tabIndex) const {
  if (tabIndex < 0) return nullptr;
  int index = 0;
  for (TKXTabSheet* p : pages_) {
    if (!p->tabShowing_) continue;
    if (index == tabIndex) return p;
    ++index;
  }
  return nullptr;
}

// The list entry and the link come before UpdateTabShowing, which uses both to place the tab. The
// free notification lets Notification drop a sheet that is being freed.
void TKXPageControl::InsertPage(TKXTabSheet* page) {
  pages_.push_back(page);
  page->pageControl_ = this;
  page->FreeNotification(this);
  page->UpdateTabShowing();
}

// Unlinks a sheet in a fixed order: activate another page, delete the tab, then drop the list
// entry and the link. A sheet not in the list is ignored, so a second call does nothing.
void TKXPageControl::RemovePage(TKXTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  if (page == activePage_) {
    // Another page takes its place, as a user would choose it.
    TKXTabSheet* next = FindNextPage(page, true, false);
    // The search wraps round, so with a single page it returns that same page, and then no page is
    // to be active.
    if (next == page) next = nullptr;
    SetActivePage(next);
  }
  int tab = page->TabIndex();
  page->tabShowing_ = false;
  if (tab >= 0) DeleteTab(page, tab);
  // Searched again because activating another page can run OnShow and OnHide handlers; if they
  // change the list, the iterator from above no longer holds.
  pages_.erase(std::find(pages_.begin(), pages_.end(), page));
  page->pageControl_ = nullptr;
  page->RemoveFreeNotification(this);
  // Needed when ChangeActivePage gave up because the focus would not move: the leaving page is
  // then still recorded as active.
  if (activePage_ == page) activePage_ = nullptr;
}

void TKXPageControl::InsertTab(TKXTabSheet* page) {
  Tabs()->InsertObject(page->TabIndex(), page->Caption(), page);
  if (!ComponentState().Contains(csLoading) && page->highlighted_)
    SetHighlighted(page->TabIndex(), true);
  UpdateActivePage();
}

// The caller must have cleared tabShowing_ already, or PageOfTab would count a tab that the strip
// no longer has.
void TKXPageControl::DeleteTab(TKXTabSheet* page, int index) {
  if (index < 0) return;
  bool wasActive = page == activePage_;
  Tabs()->Delete(index);
  if (wasActive) {
    // The tab that followed moves into the free index and is selected. If the last of three tabs
    // goes, index 2 becomes 1; if the only tab goes, it becomes -1.
    if (index >= Tabs()->Count()) index = Tabs()->Count() - 1;
    TCustomTabControl::SetTabIndex(index);
  }
  UpdateActivePage();
}

void TKXPageControl::MoveTab(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  UnicodeString caption = Tabs()->Get(curIndex);
  TObject* object = Tabs()->GetObject(curIndex);
  bool selected = TabIndex() == curIndex;
  Tabs()->Delete(curIndex);
  Tabs()->InsertObject(newIndex, caption, object);
  // SetPageIndex has reordered the list before this call, so the active page's TabIndex is already
  // its new place. newIndex serves only when no page is active.
  if (selected || activePage_) TCustomTabControl::SetTabIndex(activePage_ ? activePage_->TabIndex() : newIndex);
}

// Swaps the visible page and carries the focus over. It can give up and leave activePage_
// unchanged, so SetActivePage compares the two afterwards.
void TKXPageControl::ChangeActivePage(TKXTabSheet* page) {
  if (activePage_ == page) return;
  TCustomForm* form = GetParentForm(this);
  // A form being taken apart (a dialog freed after its modal run, the focus
  // still inside the page that goes) moves no focus: its pages are hidden.
  if (form && (form->ComponentState().Contains(csDestroying) || ComponentState().Contains(csDestroying)))
    form = nullptr;
  if (form && activePage_ && activePage_->ContainsControl(form->ActiveControl())) {
    // The focus first moves from the inner control to the old page itself. If the form does not
    // accept that, the old tab is selected again and the change is dropped.
    form->SetActiveControl(activePage_);
    if (form->ActiveControl() != activePage_) {
      TCustomTabControl::SetTabIndex(activePage_->TabIndex());
      return;
    }
  }
  if (page) {
    // The new page is shown before the old one is hidden, so the focus has a visible place to go.
    // If the page cannot take it, the page control does.
    page->BringToFront();
    page->SetVisible(true);
    if (form && activePage_ && form->ActiveControl() == activePage_)
      form->SetActiveControl(page->CanFocus() ? static_cast<TWinControl*>(page) : this);
  }
  if (activePage_) activePage_->SetVisible(false);
  activePage_ = page;
  if (form && activePage_ && form->ActiveControl() == activePage_) activePage_->SelectFirst();
}

void TKXPageControl::SetActivePage(TKXTabSheet* page) {
  if (page && page->pageControl_ != this) return;
  // While this flag is set, SetTabIndex only moves the strip and UpdateActivePage returns at once,
  // so the calls below do not start another page change.
  changingActivePage_ = true;
  ChangeActivePage(page);
  if (!page)
    TCustomTabControl::SetTabIndex(-1);
  else if (page == activePage_)
    TCustomTabControl::SetTabIndex(page->TabIndex());
  changingActivePage_ = false;
}

int TKXPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

// An index out of range does not throw, unlike Pages; it leaves no page active.
void TKXPageControl::SetActivePageIndex(int value) {
  SetActivePage(value >= 0 && value < PageCount() ? pages_[static_cast<size_t>(value)] : nullptr);
}

void TKXPageControl::SetTabIndex(int value) {
  TCustomTabControl::SetTabIndex(value);
  if (changingActivePage_) return;
  // The page of the tab (hidden tabs skipped) becomes active.
  if (TKXTabSheet* page = PageOfTab(value)) SetActivePage(page);
}

void TKXPageControl::UpdateActivePage() {
  if (changingActivePage_) return;
  SetActivePage(TabIndex() >= 0 ? PageOfTab(TabIndex()) : nullptr);
}

TKXTabSheet* TKXPageControl::FindNextPage(TKXTabSheet* current, bool goForward, bool checkTabVisible) const {
  if (pages_.empty()) return nullptr;
  const int count = PageCount();
  int start = current ? current->PageIndex() : -1;
  // With no current page the start is chosen so that the first step lands on the right end:
  // forward from count - 1 reaches 0, backward from 0 reaches count - 1.
  if (start < 0) start = goForward ? count - 1 : 0;
  int i = start;
  do {
    // Adding count before the modulo keeps the backward step from going negative: with three
    // pages, 0 goes to (0 + 3 - 1) % 3 = 2. The start page is tested last and may itself be
    // returned.
    i = goForward ? (i + 1) % count : (i + count - 1) % count;
    TKXTabSheet* page = pages_[static_cast<size_t>(i)];
    if (!checkTabVisible || page->tabShowing_) return page;
  } while (i != start);
  return nullptr;
}

void TKXPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TKXTabSheet* page = FindNextPage(activePage_, goForward, checkTabVisible);
  // CanChange is asked only when there is another page to go to, and before anything changes, so a
  // refusal leaves page and tab as they were.
  if (page && page != activePage_ && CanChange()) {
    SetActivePage(page);
    // The inherited Change is called directly because the page is already active; only the
    // notification remains.
    TCustomTabControl::Change();
  }
}

// A tab whose sheet is disabled, or that has no sheet, cannot be shown.
bool TKXPageControl::CanShowTab(int tabIndex) {
  TKXTabSheet* page = PageOfTab(tabIndex);
  return page && page->Enabled();
}

int TKXPageControl::GetImageIndex(int tabIndex) {
  if (OnGetImageIndex) return TCustomTabControl::GetImageIndex(tabIndex);
  TKXTabSheet* page = PageOfTab(tabIndex);
  return page ? page->ImageIndex() : -1;
}

void TKXPageControl::Change() {
  // A user's change of tab: its page first, then OnChange.
  if (TabIndex() >= 0) UpdateActivePage();
  TCustomTabControl::Change();
}

void TKXPageControl::ShowControl(TControl* control) {
  if (auto* page = dynamic_cast<TKXTabSheet*>(control); page && page->pageControl_ == this) SetActivePage(page);
}

void TKXPageControl::Loaded() {
  TKXCustomTabControl::Loaded();
  // Applies the highlights that SetHighlighted and InsertTab held back while the form was being
  // read.
  for (TKXTabSheet* page : pages_)
    if (page->tabShowing_) SetHighlighted(page->TabIndex(), page->highlighted_);
}

void TKXPageControl::Notification(TComponent* component, TOperation operation) {
  TKXCustomTabControl::Notification(component, operation);
  if (operation != opRemove) return;
  if (auto* page = dynamic_cast<TKXTabSheet*>(component); page && page->pageControl_ == this) RemovePage(page);
}

void TKXPageControl::CMDialogKey(TMessage& m) {
  // Ctrl+Tab and Ctrl+Shift+Tab: the next and previous page.
  const bool inside = HandleAllocated() && (Focused() || IsChild(WindowHandle(), GetFocus()));
  // GetKeyState is negative while a key is down, so Shift held makes the move go backward. The key
  // counts as handled even when no other page can be shown.
  if (inside && m.WParam == VK_TAB && (GetKeyState(VK_CONTROL) < 0)) {
    SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
    m.Result = 1;
    return;
  }
  InheritedMessage(m);
}

namespace {
// These objects register the classes when the program starts, before a form that uses them can be
// read.
const TClassRegistration registration{TKXPageControl::StaticClass()};
const TClassRegistration sheetRegistration{TKXTabSheet::StaticClass()};
}  // namespace
