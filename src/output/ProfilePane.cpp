/*
 * Implements a pop-up window that lists profiles as rows, with an optional column of categories at
 * its left. LoadProfiles fills the lists, and their change events reload the categories and end in
 * LayoutItems, which measures the active category's rows and sets the scroll bar. Row sizes are
 * cached in the items and their sum in the category's TotalHeight, where -1 asks for a new
 * measurement; row painting and button placement read that cache. RecalcSize builds the window
 * size on top of it. Layout needs a window handle, so CreateWnd runs the first real pass.
 */
#include "output/ProfilePane.h"

#include <algorithm>
#include <array>

#include "skin/KXNCScrlbr.h"
#include "skin/KXSkinEngine.h"
#include "core/MultiLang.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"

namespace {

// The side of the square buttons, and the height of the custom button as well.
constexpr int kDeleteButtonSize = 20;
constexpr int kDeleteButtonGap = 10;
// Half the height of a category row's arrow: the triangle is 12 pixels high and 6 wide.
constexpr int kArrowSize = 6;

// The largest rectangle of the picture's aspect inside box, centred; a
// picture never grows past its own size.
TRect FitInto(const TRect& box, int width, int height) {
  // An empty rectangle tells the caller that there is nothing to draw.
  if (width <= 0 || height <= 0 || box.IsEmpty()) return TRect();
  // The 1.0 is what stops enlarging. A 70 by 35 picture in a 35 by 50 box gets min(1, 0.5, 1.43) =
  // 0.5, so it becomes 35 by 18 and starts 16 pixels below the top of the box.
  double scale = std::min({1.0, double(box.Width()) / width, double(box.Height()) / height});
  const int w = std::max(1, int(width * scale + 0.5));
  const int h = std::max(1, int(height * scale + 0.5));
  const int x = box.Left + (box.Width() - w) / 2;
  const int y = box.Top + (box.Height() - h) / 2;
  return TRect(x, y, x + w, y + h);
}

}  // namespace

LUMIVO_PUBLISHED(TProfilePane) {
  p.Bool(u"ShowCategory", &TProfilePane::ShowCategory, &TProfilePane::SetShowCategory).Default(true)
   .Bool(u"AutoWidth", &TProfilePane::AutoWidth, &TProfilePane::SetAutoWidth).Default(true)
   .Int(u"CategorySpacing", &TProfilePane::CategorySpacing, &TProfilePane::SetCategorySpacing).Default(10)
   .Int(u"ItemSpacing", &TProfilePane::ItemSpacing, &TProfilePane::SetItemSpacing).Default(6)
   .Int(u"CateIconWidth", &TProfilePane::CateIconWidth, &TProfilePane::SetCateIconWidth).Default(16)
   .Int(u"ItemIconWidth", &TProfilePane::ItemIconWidth, &TProfilePane::SetItemIconWidth).Default(35)
   .Int(u"IconSpacing", &TProfilePane::IconSpacing, &TProfilePane::SetIconSpacing).Default(6)
   .Int(u"Margin", &TProfilePane::Margin, &TProfilePane::SetMargin).Default(4)
   .Int(u"BorderColor", &TProfilePane::BorderColor, &TProfilePane::SetBorderColor).Type(ColorTypeInfo).Default(0)
   .Int(u"ActiveCateColor", &TProfilePane::ActiveCateColor, &TProfilePane::SetActiveCateColor)
       .Type(ColorTypeInfo).Default(8943725)
   .Int(u"ActiveItemColor", &TProfilePane::ActiveItemColor, &TProfilePane::SetActiveItemColor)
       .Type(ColorTypeInfo).Default(8943725)
   .Int(u"FocusItemColor", &TProfilePane::FocusItemColor, &TProfilePane::SetFocusItemColor)
       .Type(ColorTypeInfo).Default(16048082)
   .Str(u"CateImagesSkin", &TProfilePane::CateImagesSkin, &TProfilePane::SetCateImagesSkin)
   .Str(u"ItemImagesSkin", &TProfilePane::ItemImagesSkin, &TProfilePane::SetItemImagesSkin)
   .Object(u"DeleteButton", &TProfilePane::DeleteButton)
   .Object(u"CateUpButton", &TProfilePane::CateUpButton)
   .Object(u"CateDownButton", &TProfilePane::CateDownButton)
   .Object(u"CustomButton", &TProfilePane::CustomButton);
}

LUMIVO_MESSAGE_MAP(TProfilePane) {
  // The system sends a double click in place of the second press, so a fast second press runs the
  // release handler, and the release that follows runs it again.
  m.On(WM_MOUSEMOVE, &TProfilePane::WMMouseMove)
      .On(WM_LBUTTONDOWN, &TProfilePane::WMLButtonDown)
      .On(WM_LBUTTONDBLCLK, &TProfilePane::WMLButtonUp)
      .On(WM_LBUTTONUP, &TProfilePane::WMLButtonUp)
      .On(WM_MOUSEWHEEL, &TProfilePane::WMMouseWheel)
      .On(WM_CAPTURECHANGED, &TProfilePane::WMCaptureChanged)
      .On(WM_NCMOUSELEAVE, &TProfilePane::WMNCMouseLeave)
      .On(WM_TIMER, &TProfilePane::WMTimer)
      .On(WM_KEYDOWN, &TProfilePane::WMKeyDown)
      .On(WM_GETDLGCODE, &TProfilePane::WMGetDlgCode)
      .On(WM_VSCROLL, &TProfilePane::WMVScroll)
      .On(WM_NCPAINT, &TProfilePane::WMNCPaint)
      .On(WM_MOUSEACTIVATE, &TProfilePane::WMMouseActivate)
      .On(WM_SIZE, &TProfilePane::WMSize)
      .On(WM_LANGUAGECHANGED, &TProfilePane::WMLanguageChanged)
      .On(CM_SKINCHANGED, &TProfilePane::CMSkinChanged)
      .On(CM_FONTCHANGED, &TProfilePane::CMFontChanged);
}

TProfilePane::TProfilePane(TComponent* owner) : TCustomControl(owner), profiles_(this), custom_(this) {
  SetVisible(false);
  SetTabStop(false);
  SetDoubleBuffered(true);
  Constraints()->SetMinWidth(200);
  Constraints()->SetMaxWidth(640);
  Constraints()->SetMinHeight(212);
  // This reaches LayoutItems before the buttons exist. It works because LayoutItems returns at
  // once without a window handle; creating the handle earlier would lead it to a null
  // deleteButton_.
  SetBounds(0, 0, 400, 212);
  SetColor(clWindow);
  custom_.Custom = true;
  internal_.Kind = TProfileCategoryKind::All;
  profiles_.OnChange = [this](TObject* sender) { ProfilesChanged(sender); };
  custom_.OnChange = [this](TObject* sender) { CustomChanged(sender); };

  // The pane is both owner and parent of the buttons, so the raw pointers are not deleted in the
  // destructor.
  auto makeButton = [this](int width, bool themed) {
    auto* button = new TAssociateSkinButton(this);
    button->SetBounds(0, 0, width, kDeleteButtonSize);
    button->SetThemedFrame(themed);
    button->SetParent(this);
    return button;
  };
  deleteButton_ = makeButton(kDeleteButtonSize, false);
  deleteButton_->SetButtonKind(TAssociateSkinButton::TKind::Close);
  deleteButton_->SetVisible(false);
  // hotItem_ is read at the click, not now: PlaceDeleteButton keeps the button on the hot row, so
  // that is the row it deletes.
  deleteButton_->OnClick = [this](TObject*) { DeleteItem(hotItem_); };
  customButton_ = makeButton(60, true);
  customButton_->SetCaption(GetLangStringDef(u"ProfilePane_Custom", u"Custom..."));
  cateUpButton_ = makeButton(kDeleteButtonSize, true);
  cateDownButton_ = makeButton(kDeleteButtonSize, true);
  for (TAssociateSkinButton* arrow : {cateUpButton_, cateDownButton_}) {
    // Holding an arrow keeps scrolling. Without csDoubleClicks a quick second press counts as
    // another click and is not lost as a double click.
    arrow->SetRepeatClk(true);
    arrow->SetControlStyle(TControlStyle(arrow->ControlStyle()).Exclude(csDoubleClicks));
    const bool up = arrow == cateUpButton_;
    arrow->OnClick = [this, up](TObject*) { SetCategoryScroll(categoryScroll_ + (up ? -1 : 1) * categoryRowHeight_); };
    // Without a skin part, a 4-pixel arrow, black or grey.
    arrow->OnPaint = [arrow, up](TObject*) {
      if (arrow->HasSkin()) return;
      TCanvas* c = arrow->Canvas();
      const TColor ink = arrow->Enabled() ? TColor(0) : TColor(RGB(128, 128, 128));
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(ink);
      c->Pen()->SetColor(ink);
      // The triangle is 8 wide and 4 high. On a 20 by 20 button x is 6; the up arrow spans 6 to 10
      // from the top and the down arrow 8 to 12.
      const int x = (arrow->Width() - 8) / 2;
      const int y = up ? (arrow->Height() - 8) / 2 : (arrow->Height() - 4) / 2;
      const std::array<TPoint, 3> points =
          up ? std::array<TPoint, 3>{TPoint(x, y + 4), TPoint(x + 8, y + 4), TPoint(x + 4, y)}
             : std::array<TPoint, 3>{TPoint(x, y), TPoint(x + 8, y), TPoint(x + 4, y + 4)};
      c->Polygon(points);
    };
  }
}

TProfilePane::~TProfilePane() {
  // The timer belongs to the window, so it has to go while the handle still exists.
  if (HandleAllocated()) KillTimer(WindowHandle(), kHoverTimer);
  if (poppedUp_ && GetCapture() == WindowHandle()) {
    // ReleaseCapture sends WM_CAPTURECHANGED at once; with the flag cleared first, its handler
    // finds the pane already down.
    poppedUp_ = false;
    ReleaseCapture();
  }
  // Detached before the lists are emptied or destroyed, so no change event can reach a pane that
  // is half gone.
  profiles_.OnChange = nullptr;
  custom_.OnChange = nullptr;
  // The categories refer to the profiles: they go first.
  internal_.Items.Clear();
  categories_.Clear();
  // The scroll bar goes while the control it is attached to still exists.
  scrollBar_.reset();
}

// ---- Window --------------------------------------------------------------------------------------------

void TProfilePane::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // Assigned, not added: the style chosen by the base class is replaced, which makes this a
  // top-level pop-up. Together with WS_EX_NOACTIVATE and WMMouseActivate, a click leaves the
  // active window as it was.
  params.Style = WS_POPUP | WS_CLIPCHILDREN | WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  // Owned by the window of its owner (as a dropped combo list is by its
  // combo box): it stays above it and goes with it.
  params.WndParent = nullptr;
  // The owner may be a child control, but a pop-up is owned by a top-level window, hence the root.
  // Without a usable owner the pane has none.
  if (auto* owner = dynamic_cast<TWinControl*>(Owner()); owner && owner->HandleAllocated())
    params.WndParent = GetAncestor(owner->WindowHandle(), GA_ROOT);
  params.WindowClass.style |= CS_DROPSHADOW;
}

void TProfilePane::CreateWnd() {
  TCustomControl::CreateWnd();
  // The scroll bar object outlives a recreated window; only the attachment is made again for the
  // new handle.
  if (!scrollBar_) scrollBar_ = std::make_unique<TNCScrollBar>(this, SkinEngine);
  scrollBar_->AttachControlEx(this, true);
  LookUpSkins();
  // Earlier layout calls had no handle and did nothing, so sizes are measured here for the first
  // time.
  RecalcSize();
}

void TProfilePane::WndProc(TMessage& message) {
  // A transparent child button paints the pane behind it with WM_PAINT on
  // its own DC: that is the pane's picture alone, not its buttons again.
  if (message.Msg == WM_PAINT) {
    if (paintDepth_ > 0 && message.WParam != 0) {
      PaintWindow(reinterpret_cast<HDC>(message.WParam));
      return;
    }
    ++paintDepth_;
    // The guard lowers the depth also when painting raises. A depth left above 0 would send each
    // later WM_PAINT that carries a DC down the short path above.
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{paintDepth_};
    TCustomControl::WndProc(message);
    return;
  }
  // Mouse messages may reach a child button, which takes and releases the
  // capture of this window: that is no loss of the capture, and the pane
  // takes it back afterwards while it is up.
  const bool mouse = message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && message.Msg != WM_MOUSEWHEEL;
  // Counts nesting, since a mouse handler can cause further mouse messages; only the outermost one
  // decides about the capture below.
  if (mouse) ++mouseMessageDepth_;
  try {
    TCustomControl::WndProc(message);
  } catch (...) {
    // A raised exception lowers the count as well but does not take the capture back.
    if (mouse) --mouseMessageDepth_;
    throw;
  }
  if (!mouse) return;
  --mouseMessageDepth_;
  // The capture is taken again only while the pane is up, ncClick_ is not set and no control holds
  // the capture for itself.
  if (mouseMessageDepth_ == 0 && poppedUp_ && !ncClick_ && HandleAllocated() && GetCapture() != WindowHandle() &&
      !GetCaptureControl())
    SetCapture(WindowHandle());
}

// Draws a one-pixel frame in the border colour over what the inherited paint left. A window DC
// starts at the window's own corner, so the screen rectangle is moved to 0, 0.
void TProfilePane::WMNCPaint(TMessage& m) {
  InheritedMessage(m);
  HDC dc = GetWindowDC(WindowHandle());
  if (!dc) return;
  RECT wr;
  GetWindowRect(WindowHandle(), &wr);
  RECT frame{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  HBRUSH brush = CreateSolidBrush(ColorToRGB(borderColor_));
  FrameRect(dc, &frame, brush);
  DeleteObject(brush);
  ReleaseDC(WindowHandle(), dc);
}

void TProfilePane::WMMouseActivate(TMessage& m) { m.Result = MA_NOACTIVATE; }

// Asks for all keys, so that arrows, Tab, Enter and Escape arrive as WM_KEYDOWN instead of moving
// the focus in a dialog.
void TProfilePane::WMGetDlgCode(TMessage& m) { m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS; }

void TProfilePane::WMSize(TMessage& m) {
  InheritedMessage(m);
  PlaceButtons();
}

void TProfilePane::SetBounds(int left, int top, int width, int height) {
  // Compared before the inherited call changes Width and Height. A mere move returns early and
  // keeps the measurements and the scroll position, which LayoutItems would reset.
  const bool resized = width != Width() || height != Height();
  TCustomControl::SetBounds(left, top, width, height);
  if (!resized) return;
  // A new size measures the rows again (the scroll bar may come or go).
  ResetCategoryLayouts();
  LayoutItems();
}

void TProfilePane::CMFontChanged(TMessage& m) {
  InheritedMessage(m);
  // Both levels of the cache depend on the font: the sizes in the items and the totals in the
  // categories.
  for (TProfileItem* item : profiles_) item->ResetLayout();
  for (TProfileItem* item : custom_) item->ResetLayout();
  ResetCategoryLayouts();
  if (HandleAllocated()) RecalcSize();
}

void TProfilePane::CMSkinChanged(TMessage& m) {
  InheritedMessage(m);
  LookUpSkins();
  Invalidate();
}

void TProfilePane::WMLanguageChanged(TMessage& m) {
  InheritedMessage(m);
  auto* language = reinterpret_cast<TLanguageItem*>(m.LParam);
  // Without a language document the present texts and sizes stay.
  if (language && language->Document()) {
    customButton_->SetCaption(language->GetString(u"ProfilePane_Custom", customButton_->Caption()));
    if (IXMLNodePtr formats = language->FindRootChild(u"Formats")) {
      profiles_.ApplyLanguage(formats);
      custom_.ApplyLanguage(formats);
    }
    if (IXMLNodePtr titles = language->FindRootChild(u"Profiles")) categories_.ApplyLanguage(titles);
    ResetCategoryLayouts();
    const int id = LOWORD(m.WParam);
    if (id != lastLanguageId_) {
      // RecalcSize widens the pane but does not narrow it, so the width first drops to the least
      // the constraints allow. The id check does this once per language; a repeated message keeps
      // the width.
      if (autoWidth_) SetBounds(Left(), Top(), 1, Height());  // shrinks to the new texts
      lastLanguageId_ = id;
    }
    if (HandleAllocated()) RecalcSize();
  }
}

void TProfilePane::LookUpSkins() {
  // A missing skin leaves a null pointer, which DrawPicture takes as no icon.
  itemImages_ = itemImagesSkin_.empty() || !SkinEngine ? nullptr : SkinEngine->FindItem(itemImagesSkin_);
  cateImages_ = cateImagesSkin_.empty() || !SkinEngine ? nullptr : SkinEngine->FindItem(cateImagesSkin_);
}

// ---- Loading and lists ------------------------------------------------------------------------------------

void TProfilePane::LoadProfiles(const UnicodeString& CategoryFile, const UnicodeString& ProfileFile,
                                const UnicodeString& CustomFile) {
  categoryFile_ = CategoryFile;
  profileFile_ = ProfileFile;
  customFile_ = CustomFile;
  // Indexes into the old lists are dropped before the lists are replaced, so a change event raised
  // meanwhile cannot apply them to new content.
  activeCategory_ = hotCategory_ = -1;
  itemIndex_ = hotItem_ = -1;
  categories_.LoadFromFile(CategoryFile);
  profiles_.LoadFromFile(ProfileFile);
  if (CustomFile.empty())
    custom_.Clear();
  else
    custom_.LoadFromFile(CustomFile);
  // A category that became active during loading is kept; otherwise the first one is opened.
  if (showCategory_ && activeCategory_ < 0 && categories_.Count() > 0) SetActiveCategory(0);
  RecalcSize();
}

void TProfilePane::ProfilesChanged(TObject*) {
  if (showCategory_) {
    // The categories hold references to profiles, so they are rebuilt before anything below looks
    // up a row.
    for (TProfileCategory* category : categories_) category->Reload();
  } else {
    internal_.Reload();
    if (HandleAllocated()) RecalcSize();
  }
  if (itemIndex_ >= 0) {
    TProfileCategory* active = ActiveCategoryObject();
    // The selection is kept by profile id and its row is looked up again, as a change may have
    // moved it; -1 when the active category no longer holds it.
    itemIndex_ = active ? active->Items.IndexOfID(selectedProfileId_) : -1;
  }
  // The old hot index may now name another row, and the delete button would follow it there.
  hotItem_ = -1;
  PlaceDeleteButton();
  LayoutItems();
  Invalidate();
}

void TProfilePane::CustomChanged(TObject*) {
  // Other kinds of category are left alone when the custom list changes; the internal list is
  // reloaded only while it is the one shown.
  for (TProfileCategory* category : categories_)
    if (category->Kind == TProfileCategoryKind::Custom) category->Reload();
  if (!showCategory_) internal_.Reload();
  LayoutItems();
  Invalidate();
}

TProfileCategory* TProfilePane::ActiveCategoryObject() {
  // Without the column the internal category stands in for the active one, so layout and painting
  // need no second path. With the column the result is null until a category is active, and
  // callers have to check.
  if (!showCategory_) return &internal_;
  if (activeCategory_ < 0 || activeCategory_ >= categories_.Count()) return nullptr;
  return categories_.Items(activeCategory_);
}

TProfileItem* TProfilePane::SelectedProfile() const {
  // Id 0 means no selection. The custom list is asked first, so it wins if both lists know the id.
  if (selectedProfileId_ == 0) return nullptr;
  if (TProfileItem* item = custom_.FindByID(selectedProfileId_)) return item;
  return profiles_.FindByID(selectedProfileId_);
}

// Marks totals as unknown without measuring; LayoutItems measures a category once it is the active
// one.
void TProfilePane::ResetCategoryLayouts() {
  for (TProfileCategory* category : categories_) category->TotalHeight = -1;
  internal_.TotalHeight = -1;
}

// ---- Geometry ------------------------------------------------------------------------------------------

int TProfilePane::ClientWidthFor(int WindowWidth) {
  if (HandleAllocated()) {
    RECT wr, cr;
    GetWindowRect(WindowHandle(), &wr);
    GetClientRect(WindowHandle(), &cr);
    // Takes off what frame and scroll bar use now: a window 400 wide with a client of 381 loses
    // 19, so 420 would give 401. Before there is a window only the one-pixel border on both sides
    // is counted.
    return WindowWidth - ((wr.right - wr.left) - cr.right);
  }
  return WindowWidth - 2;
}

TRect TProfilePane::CategoryRect() {
  if (!showCategory_) return TRect();
  TRect r(0, 0, categoryWidth_, ClientHeight());
  r.Inflate(-margin_, -margin_);
  return r;
}

TRect TProfilePane::ItemsRect() {
  // RecalcSize sets the category width to 0 when the column is off, so the rows then start at the
  // left edge.
  TRect r(categoryWidth_, 0, ClientWidth(), ClientHeight());
  r.Inflate(-margin_, -margin_);
  return r;
}

int TProfilePane::VisibleCategoryRows() {
  if (categoryRowHeight_ <= 0) return 0;
  // Room is kept for the button line and a 4-pixel gap. A column 202 high with rows of 36 gives
  // (202 - 20 - 4) / 36 = 4, so four of six categories fit.
  const int room = (CategoryRect().Height() - customButton_->Height() - 4) / categoryRowHeight_;
  return std::max(0, std::min(categories_.Count(), room));
}

int TProfilePane::RowHeight(int Row) {
  TProfileCategory* category = ActiveCategoryObject();
  if (!category || Row < 0 || Row >= category->Items.Count()) return 0;
  // Reads the height stored by MeasureItem; a row outside the list counts as 0.
  return category->Items.Items(Row)->RowSize(category->Kind).Height;
}

int TProfilePane::RowTop(int Row) {
  int top = ItemsRect().Top - vertScroll_;
  // Adds up all rows above, since heights differ with the descriptions. The result is in client
  // coordinates and negative for rows scrolled far enough up.
  for (int i = 0; i < Row; ++i) top += RowHeight(i);
  return top;
}

int TProfilePane::TotalRowsHeight() {
  TProfileCategory* category = ActiveCategoryObject();
  // A total still marked -1 counts as 0, so an unmeasured list cannot scroll.
  return category && category->TotalHeight > 0 ? category->TotalHeight : 0;
}

int TProfilePane::ScrollPage() { return ClientHeight() - 2 * margin_; }

int TProfilePane::ScrollMax() { return std::max(0, TotalRowsHeight() - ScrollPage()); }

void TProfilePane::MeasureText(const UnicodeString& Text, bool Bold, int WrapWidth, int& W, int& H) {
  TFont font;
  font.Assign(Font());
  if (Bold) font.SetStyle(TFontStyles(font.Style()).Include(fsBold));
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFontHandle(font));
  RECT r{0, 0, WrapWidth > 0 ? WrapWidth : 10000, 0};
  // Empty text is measured as a blank to get the height of a line, while its width is reported as
  // 0.
  const UnicodeString text = Text.empty() ? UnicodeString(u" ") : Text;
  // A wrap width of 0 or less means a single line, with 10000 pixels to run in.
  const UINT flags = DT_CALCRECT | DT_NOPREFIX | (WrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  // The font has to be out of the DC before the DC is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  W = Text.empty() ? 0 : r.right - r.left;
  H = r.bottom - r.top;
}

// The 2 is the gap PaintItems leaves before the icon; measuring and painting share this indent so
// that descriptions wrap alike.
int TProfilePane::TextIndent() const { return 2 + (itemIconWidth_ > 0 ? itemIconWidth_ + iconSpacing_ : 0); }

TProfileRowSize TProfilePane::MeasureItem(TProfileItem* Item, int AvailableWidth, TProfileCategoryKind Kind) {
  const int iconColumn = itemIconWidth_ > 0 ? itemIconWidth_ + iconSpacing_ : 0;
  int nameWidth = 0, titleHeight = 0;
  MeasureText(Item->name, true, 0, nameWidth, titleHeight);
  TProfileRowSize size;
  // With AutoWidth a long name may ask for more than the given width, and LayoutItems then
  // measures again. Descriptions never widen a row; they wrap.
  size.Width = autoWidth_ ? std::max(AvailableWidth, nameWidth + iconColumn) : AvailableWidth;
  size.TitleHeight = titleHeight;
  int content = titleHeight;
  if (!Item->description.empty()) {
    // Where a row can show the delete button its text leaves room for it
    // (the hot row's text is narrower), so the row keeps its height.
    const bool deletable = Kind == TProfileCategoryKind::Recent || Kind == TProfileCategoryKind::Custom;
    const int room = deletable ? deleteButton_->Width() + kDeleteButtonGap : 0;
    int w = 0, h = 0;
    MeasureText(Item->description, false, std::max(1, size.Width - TextIndent() - room), w, h);
    content = h + titleHeight + 4;
  }
  content = std::max(content, itemIconWidth_);
  // A title of 16 and a description of 32 give 32 + 16 + 4 = 52, more than an icon of 35, and with
  // a spacing of 6 the row is 64 high.
  size.Height = content + 2 * itemSpacing_;
  size.Measured = true;
  // Stored per kind of category: the same profile wraps differently where room is kept for the
  // delete button.
  Item->RowSize(Kind) = size;
  return size;
}

void TProfilePane::LayoutItems() {
  TProfileCategory* category = ActiveCategoryObject();
  if (!HandleAllocated() || !category) return;
  // The second attempt measures for the width left once the scroll bar has come or gone. Two is
  // the limit because the new width may call for the opposite state again, which could go on
  // forever.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (category->TotalHeight < 0) {
      largestRowHeight_ = 0;
      rowAreaWidth_ = ItemsRect().Width();
      int total = 0;
      // A wider row gives the other descriptions more room, so all heights are taken again until
      // no row asks for more. This ends because the width cannot grow past what the longest name
      // needs.
      for (bool wider = true; wider;) {
        wider = false;
        total = 0;
        for (TProfileItem* item : category->Items) {
          TProfileRowSize size = MeasureItem(item, rowAreaWidth_, category->Kind);
          if (size.Width > rowAreaWidth_) {
            rowAreaWidth_ = size.Width;
            wider = true;
          }
          total += size.Height;
          largestRowHeight_ = std::max(largestRowHeight_, size.Height);
        }
      }
      category->TotalHeight = total;
    }
    const int total = category->TotalHeight;
    const int page = ScrollPage();
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range includes its last value, hence total - 1. With a total of 500 and a page of 202
    // the last position is 499 - 202 + 1 = 298, the same as ScrollMax.
    si.nMax = std::max(0, total - 1);
    si.nPage = static_cast<UINT>(std::max(0, page));
    si.nPos = 0;
    // Each layout returns to the top, in step with the position 0 given to the scroll bar.
    vertScroll_ = horzScroll_ = 0;
    const bool show = page < total;
    // Set before the bar is shown or hidden, so it appears with the right range.
    SetScrollInfo(WindowHandle(), SB_VERT, &si, true);
    if (show == scrollBarShown_) break;
    // The bar takes or gives back width: measure again for the new client.
    scrollBarShown_ = show;
    ShowScrollBar(WindowHandle(), SB_VERT, show);
    category->TotalHeight = -1;
  }
  PlaceDeleteButton();
  Invalidate();
}

void TProfilePane::RecalcSize() {
  // The rows come first because rowAreaWidth_, used for the width below, is a result of their
  // layout.
  LayoutItems();
  int newHeight = Height();
  if (showCategory_) {
    int widest = 0, tallest = 0;
    for (TProfileCategory* category : categories_) {
      int w = 0, h = 0;
      MeasureText(category->title, false, 0, w, h);
      if (cateIconWidth_ > 0) {
        w += cateIconWidth_ + iconSpacing_;
        h = std::max(h, cateIconWidth_);
      }
      widest = std::max(widest, w);
      tallest = std::max(tallest, h);
    }
    categoryRowHeight_ = tallest + categorySpacing_;
    // Keeps the row height positive, since VisibleCategoryRows divides by it and the arrows scroll
    // by it.
    if (categoryRowHeight_ <= 0) categoryRowHeight_ = 20;
    // The last two terms leave space for the arrow at the row's end. Margins of 4, a widest title
    // of 100 and a height of 16 give 8 + 100 + 20 + 16 = 144.
    categoryWidth_ = 2 * margin_ + widest + 20 + tallest;
    // The extra row holds the buttons. Five categories of 26 need 8 + 6 * 26 = 164, so the minimum
    // height of 212 applies.
    newHeight = std::max(2 * margin_ + (categories_.Count() + 1) * categoryRowHeight_, Constraints()->MinHeight());
  } else {
    categoryWidth_ = 0;
  }
  int newWidth = Width();
  if (autoWidth_) {
    const int area = ClientWidthFor(Width()) - categoryWidth_ - 2 * margin_;
    // Only the shortfall is added: rows that need 260 where 200 are free widen the window by 60. A
    // pane with room to spare keeps its width.
    if (area < rowAreaWidth_) newWidth += rowAreaWidth_ - area;
  }
  const int oldWidth = Width();
  SetBounds(Left(), Top(), newWidth, newHeight);
  if (Width() > oldWidth) LayoutItems();
  PlaceButtons();
  Invalidate();
}

void TProfilePane::PlaceButtons() {
  // Without the category column the buttons go; with it, whether they show
  // is the owner's choice (the create stage hides them after each pop-up).
  if (!showCategory_) {
    for (TAssociateSkinButton* b : {cateUpButton_, cateDownButton_, customButton_}) b->SetVisible(false);
    return;
  }
  const TRect r = CategoryRect();
  // The buttons are placed from right to left, each from the left edge of the one before, so this
  // order has to stay.
  cateDownButton_->SetBounds(r.Right - cateDownButton_->Width(), r.Bottom - cateDownButton_->Height(),
                             cateDownButton_->Width(), cateDownButton_->Height());
  cateUpButton_->SetBounds(cateDownButton_->Left() - cateUpButton_->Width(), r.Bottom - cateUpButton_->Height(),
                           cateUpButton_->Width(), cateUpButton_->Height());
  customButton_->SetBounds(cateUpButton_->Left() - 4 - customButton_->Width(), r.Bottom - customButton_->Height(),
                           customButton_->Width(), customButton_->Height());
  UpdateArrowButtons();
}

void TProfilePane::UpdateArrowButtons() {
  const int visible = VisibleCategoryRows();
  const bool overflow = visible < categories_.Count();
  cateUpButton_->SetEnabled(overflow && categoryScroll_ > 0);
  // With six categories, four visible and rows of 36, down stays enabled until the scroll reaches
  // 2 * 36 = 72.
  cateDownButton_->SetEnabled(overflow && categoryScroll_ < (categories_.Count() - visible) * categoryRowHeight_);
}

void TProfilePane::PlaceDeleteButton() {
  TProfileCategory* category = ActiveCategoryObject();
  // The same two kinds are tested in MeasureItem and PaintItems. All three have to agree, or the
  // button would cover text or leave a gap.
  const bool deletable = category && (category->Kind == TProfileCategoryKind::Recent ||
                                      category->Kind == TProfileCategoryKind::Custom);
  if (!deletable || hotItem_ < 0 || hotItem_ >= category->Items.Count()) {
    deleteButton_->SetVisible(false);
    return;
  }
  const TRect area = ItemsRect();
  const int x = area.Right - deleteButton_->Width() - horzScroll_ - kDeleteButtonGap;
  // Centred on the row as it is scrolled now, so the button has to be placed again whenever the
  // scroll or the hot row changes.
  const int y = RowTop(hotItem_) + (RowHeight(hotItem_) - deleteButton_->Height()) / 2;
  deleteButton_->SetBounds(x, y, deleteButton_->Width(), deleteButton_->Height());
  deleteButton_->SetVisible(true);
}

// ---- Painting ---------------------------------------------------------------------------------------------

TColor TProfilePane::ContrastColor(TColor Fill) {
  // System colours are resolved to real channels first. Each channel is then turned on its own: a
  // fill of (200, 100, 50) gives text of (0, 255, 255).
  const COLORREF rgb = ColorToRGB(Fill);
  auto flip = [](BYTE channel) -> BYTE { return channel <= 180 ? 255 : 0; };
  return TColor(RGB(flip(GetRValue(rgb)), flip(GetGValue(rgb)), flip(GetBValue(rgb))));
}

void TProfilePane::DrawPicture(TCanvas* C, TSkinItem* Item, const UnicodeString& Name, const TRect& Box) {
  if (!Item || Name.empty()) return;
  TSkinItemPart* part = Item->PartByName(Name);
  TSkinItemState* state = part ? part->GetState(0) : nullptr;
  // A skin part with a filled first state wins; the slice of the same name is tried only when
  // there is none.
  if (state && !state->IsEmpty()) {
    const TRect r = FitInto(Box, state->GetWidth(), state->GetHeight());
    if (!r.IsEmpty()) state->Draw(C, r);
    return;
  }
  if (TSkinItemSlice* slice = Item->GetSlice(Name)) {
    const TRect r = FitInto(Box, slice->Width(), slice->Height());
    if (!r.IsEmpty()) slice->Draw(C, r);
  }
}

void TProfilePane::Paint() {
  TCanvas* c = Canvas();
  const TRect client = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  // The whole client is filled first, so neither the rows nor the column has to erase old content.
  c->FillRect(client);
  if (showCategory_) {
    c->Pen()->SetColor(borderColor_);
    c->MoveTo(categoryWidth_, 0);
    c->LineTo(categoryWidth_, client.Bottom);
    PaintCategories(c);
  }
  PaintItems(c);
}

void TProfilePane::PaintCategories(TCanvas* c) {
  const TRect rect = CategoryRect();
  const int rows = VisibleCategoryRows();
  // Only rows that fit completely above this limit are drawn, which keeps them clear of the
  // buttons below.
  const int limit = rect.Top + rows * categoryRowHeight_;
  int y = rect.Top - categoryScroll_;
  for (int i = 0; i < categories_.Count(); ++i, y += categoryRowHeight_) {
    if (y + categoryRowHeight_ > limit) break;
    if (y + categoryRowHeight_ <= rect.Top) continue;
    TProfileCategory* category = categories_.Items(i);
    TRect row(rect.Left, y, rect.Right, y + categoryRowHeight_);
    TColor ink = Font()->Color();
    // The highlight follows hotCategory_; activeCategory_ plays no part in painting the column.
    if (i == hotCategory_) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(activeCateColor_);
      c->FillRect(row);
      ink = ContrastColor(activeCateColor_);
    }
    TRect text = row;
    text.Left += 2;
    if (cateIconWidth_ > 0) {
      DrawPicture(c, cateImages_, category->icon, TRect(text.Left, row.Top, text.Left + cateIconWidth_, row.Bottom));
      text.Left += cateIconWidth_ + iconSpacing_;
    }
    c->Font()->Assign(Font());
    c->Font()->SetColor(ink);
    c->Brush()->SetStyle(bsClear);
    c->TextRect(text, category->title, TTextFormat{tfSingleLine, tfVerticalCenter, tfEndEllipsis, tfNoPrefix});
    const int titleHeight = c->TextHeight(u"Ag");
    const int ax = row.Right - titleHeight;
    // The 12 is twice kArrowSize: in a row of 26 the arrow starts 7 below the top.
    const int ay = row.Top + (categoryRowHeight_ - 12) / 2;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(ink);
    c->Pen()->SetColor(ink);
    const std::array<TPoint, 3> arrow{TPoint(ax, ay), TPoint(ax, ay + 2 * kArrowSize), TPoint(ax + kArrowSize, ay + kArrowSize)};
    c->Polygon(arrow);
  }
}

void TProfilePane::PaintItems(TCanvas* c) {
  TProfileCategory* category = ActiveCategoryObject();
  if (!category) return;
  const TRect area = ItemsRect();
  // Saved so that the clip set next ends with this method.
  const int saved = SaveDC(c->Handle());
  // Rows scrolled partly out would otherwise paint over the margin and the category column.
  IntersectClipRect(c->Handle(), area.Left, area.Top, area.Right, area.Bottom);
  const bool deletable = category->Kind == TProfileCategoryKind::Recent || category->Kind == TProfileCategoryKind::Custom;
  int y = area.Top - vertScroll_;
  for (int i = 0; i < category->Items.Count(); ++i) {
    TProfileItem* item = category->Items.Items(i);
    const int h = item->RowSize(category->Kind).Height;
    const TRect row(area.Left - horzScroll_, y, area.Right, y + h);
    // Moved on before the tests below, so that a skipped row still takes up its height.
    y += h;
    if (row.Bottom <= area.Top) continue;
    if (row.Top >= area.Bottom) break;
    TColor ink = Font()->Color();
    // A disabled row gets grey text and no fill, even when it is selected or hot.
    if (!item->Enabled) {
      ink = clGrayText;
    } else if (item->ProfileID() == selectedProfileId_ || i == hotItem_) {
      // The selection colour wins over the hot colour when a row is both.
      const TColor fill = item->ProfileID() == selectedProfileId_ ? activeItemColor_ : focusItemColor_;
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(fill);
      c->FillRect(row);
      ink = ContrastColor(fill);
    }
    if (itemIconWidth_ > 0)
      DrawPicture(c, itemImages_, item->icon, TRect(row.Left + 2, row.Top, row.Left + 2 + itemIconWidth_, row.Bottom));
    TRect text(row.Left + TextIndent(), row.Top + itemSpacing_ / 2, row.Right, row.Bottom);
    // Only the hot row gives up this width. Its height still fits because MeasureItem already
    // wrapped the description for the narrower text.
    if (i == hotItem_ && deletable) text.Right -= deleteButton_->Width() + kDeleteButtonGap;
    const int titleHeight = item->RowSize(category->Kind).TitleHeight;
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(Font());
    c->Font()->SetColor(ink);
    c->Font()->SetStyle(TFontStyles(Font()->Style()).Include(fsBold));
    TRect name(text.Left, text.Top, text.Right, text.Top + titleHeight);
    c->TextRect(name, item->name, TTextFormat{tfSingleLine, tfEndEllipsis, tfNoPrefix});
    // The name was bold; the description was measured without bold and has to be drawn that way to
    // wrap the same.
    c->Font()->SetStyle(Font()->Style());
    if (!item->description.empty()) {
      TRect description(text.Left, text.Top + titleHeight + 4, text.Right, row.Bottom);
      c->TextRect(description, item->description, TTextFormat{tfWordBreak, tfNoPrefix});
    }
  }
  RestoreDC(c->Handle(), saved);
}

void TProfilePane::RepaintItems() {
  if (!HandleAllocated()) return;
  const RECT r = ItemsRect();
  // The background is not erased, because Paint fills it anyway and erasing would only flicker.
  InvalidateRect(WindowHandle(), &r, false);
}

// ---- Properties ---------------------------------------------------------------------------------------------

void TProfilePane::SetShowCategory(bool Value) {
  if (Value == showCategory_) return;
  showCategory_ = Value;
  // Both indexes count rows of the list shown until now; the selected one is found again by id in
  // the other list.
  hotItem_ = itemIndex_ = -1;
  if (!showCategory_) {
    internal_.Reload();
    itemIndex_ = internal_.Items.IndexOfID(selectedProfileId_);
  } else if (TProfileCategory* active = ActiveCategoryObject()) {
    itemIndex_ = active->Items.IndexOfID(selectedProfileId_);
  }
  if (HandleAllocated()) RecalcSize();
  // RecalcSize places the buttons too, but runs only with a window; this call covers the time
  // before.
  PlaceButtons();
}

void TProfilePane::SetAutoWidth(bool Value) {
  if (Value == autoWidth_) return;
  autoWidth_ = Value;
  // AutoWidth decides how wide a row may become, so stored sizes are dropped. Switching it off
  // keeps the present width, as RecalcSize then leaves it alone.
  for (TProfileItem* item : profiles_) item->ResetLayout();
  ResetCategoryLayouts();
  if (HandleAllocated()) RecalcSize();
}

void TProfilePane::SetCategorySpacing(int Value) {
  if (Value == categorySpacing_) return;
  categorySpacing_ = Value;
  // Changes only the height of category rows, so the stored profile row sizes stay valid.
  if (HandleAllocated()) RecalcSize();
}

void TProfilePane::SetMargin(int Value) {
  if (Value == margin_) return;
  margin_ = Value;
  // The margin narrows the space for the rows, so descriptions may wrap differently.
  ResetCategoryLayouts();
  if (HandleAllocated()) RecalcSize();
}

void TProfilePane::SetItemSpacing(int Value) {
  if (Value == itemSpacing_) return;
  itemSpacing_ = Value;
  ResetCategoryLayouts();
  // Laying out is enough: this spacing changes row heights, while the window's size comes from the
  // categories and the row widths.
  if (HandleAllocated()) LayoutItems();
}

void TProfilePane::SetCateIconWidth(int Value) {
  if (Value == cateIconWidth_) return;
  cateIconWidth_ = Value;
  Invalidate();
}

void TProfilePane::SetItemIconWidth(int Value) {
  if (Value == itemIconWidth_) return;
  itemIconWidth_ = Value;
  Invalidate();
}

void TProfilePane::SetIconSpacing(int Value) {
  if (Value == iconSpacing_) return;
  iconSpacing_ = Value;
  Invalidate();
}

void TProfilePane::SetBorderColor(TColor Value) {
  if (Value == borderColor_) return;
  borderColor_ = Value;
  Invalidate();
}

void TProfilePane::SetActiveCateColor(TColor Value) {
  if (Value == activeCateColor_) return;
  activeCateColor_ = Value;
  Invalidate();
}

void TProfilePane::SetActiveItemColor(TColor Value) {
  if (Value == activeItemColor_) return;
  activeItemColor_ = Value;
  Invalidate();
}

void TProfilePane::SetFocusItemColor(TColor Value) {
  if (Value == focusItemColor_) return;
  focusItemColor_ = Value;
  // This colour appears only in the profile rows, so the category column is not repainted.
  RepaintItems();
}

void TProfilePane::SetCateImagesSkin(const UnicodeString& Value) {
  if (Value == cateImagesSkin_) return;
  cateImagesSkin_ = Value;
  LookUpSkins();
  Invalidate();
}

void TProfilePane::SetItemImagesSkin(const UnicodeString& Value) {
  if (Value == itemImagesSkin_) return;
  // The cached skin item belongs to the old name, so it is looked up again before the repaint.
  itemImagesSkin_ = Value;
  LookUpSkins();
  Invalidate();
}
