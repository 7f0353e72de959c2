/*
 * Carries DVD menu pages between the editor and its stored forms. A page builds its elements from
 * a project page and writes them back, fills a template, and paints its own thumbnail. The free
 * functions convert colours, shadows and positions between the project's text, laid out 800 wide,
 * and labels, laid out 768 wide. The page list saves its pages in order and gives each extended
 * page a link back to itself, through which a save reports the objects made. The page control
 * shows one page at a time, and MapHotAreaToVideo carries a rectangle from page to video size.
 */
#include "menudesign/DVDMenuDesginEx.h"

#include <algorithm>
#include <cmath>

#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "menudesign/DVDMenuRes.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"
#include "scene/SceneCaption.h"

namespace {

// Project button kinds (1 previous page, 2 play, 3 next page) and the
// element's button kinds (4, 6, 5).
Byte ButtonKindFromProject(Integer kind) {
  switch (kind) {
    case 1: return 4;
    case 2: return 6;
    case 3: return 5;
    default: return 0;
  }
}

// The inverse of ButtonKindFromProject. An element kind without a project counterpart gives 0,
// which SaveToMenuPage takes as a sign to leave the object's kind unset.
Integer ButtonKindToProject(Byte kind) {
  switch (kind) {
    case 4: return 1;
    case 6: return 2;
    case 5: return 3;
    default: return 0;
  }
}

}  // namespace

LUMIVO_IMPLEMENT_CLASS(TDVDMenuPageEx)
LUMIVO_IMPLEMENT_CLASS(TDVDMenuPageControl)

// ---- TDVDMenuPageEx ----------------------------------------------------------------------------

TDVDMenuPageEx::TDVDMenuPageEx(TComponent* owner) : TDVDMenuPage(owner) {}

// Shared by buttons and frames. Labels have their own AddLabel, since they are also barred from
// resizing and need their font set up.
template <class T>
T* TDVDMenuPageEx::AddElement() {
  auto* item = new T(this);
  item->OnDblClick = OnItemDblClick;
  item->SetOption(TDiagramItemOption::Rotatable, false);
  item->SetParent(this);
  Items()->Add(item);
  return item;
}

TDVDMenuLabel* TDVDMenuPageEx::AddLabel() {
  auto* label = new TDVDMenuLabel(this);
  label->SetOption(TDiagramItemOption::Rotatable, false);
  label->SetOption(TDiagramItemOption::Resizable, false);
  // FontSizeF keeps the size taken at construction.
  const float size = label->FontSizeF();
  label->Font()->SetSize(40);
  // Written back after the font's own size is set, with the value read before it; the order of
  // these steps matters.
  label->SetFontSizeF(size);
  label->OnDblClick = OnItemDblClick;
  label->SetParent(this);
  Items()->Add(label);
  return label;
}

TDVDMenuButton* TDVDMenuPageEx::AddButton() { return AddElement<TDVDMenuButton>(); }

TDVDMenuFrame* TDVDMenuPageEx::AddFrame() { return AddElement<TDVDMenuFrame>(); }

int TDVDMenuPageEx::LabelCount() const { return CountOfKind(TDVDMenuItemKind::Label); }

TDVDMenuLabel* TDVDMenuPageEx::GetLabel(int n) const {
  return dynamic_cast<TDVDMenuLabel*>(ItemOfKind(TDVDMenuItemKind::Label, n));
}

// Counts labels alone: with a frame, label A, a button and label B on the page, B has index 1. A
// label that is not on the page, or null, gives -1.
int TDVDMenuPageEx::IndexOfLabel(TDVDMenuLabel* label) const {
  int index = 0;
  for (TDVDMenuItem* item : *Items()) {
    if (item->Kind() != Byte(TDVDMenuItemKind::Label)) continue;
    if (item == label) return index;
    ++index;
  }
  return -1;
}

void TDVDMenuPageEx::KeepLabelsInside() {
  const float width = float(PageWidth()), height = float(PageHeight());
  if (width <= 0 || height <= 0) return;
  for (int i = 0; i < LabelCount(); ++i) {
    TDVDMenuLabel* label = GetLabel(i);
    TDiagramRectF r = label->GetLogicalRectF();
    const TDiagramRectF before = r;
    // The right limit is applied first and the zero last, so a label wider than the page ends at
    // the left edge. On a page 768 wide, a label 200 wide at 700 moves to 568; one 800 wide would
    // get -32 and is put at 0. Size is never changed, and a label already inside is not touched.
    r.X = std::max(0.0f, std::min(r.X, width - r.Width));
    r.Y = std::max(0.0f, std::min(r.Y, height - r.Height));
    if (r.X != before.X || r.Y != before.Y) label->SetLogicalBoundsF(r);
  }
}

// Stops at the first hidden frame, while other kinds are passed over: frames visible, visible,
// hidden, visible give 2.
int TDVDMenuPageEx::LeadingVisibleFrames() const {
  int count = 0;
  for (TDVDMenuItem* item : *Items()) {
    if (item->Kind() != Byte(TDVDMenuItemKind::Frame)) continue;
    if (!item->Visible()) break;
    ++count;
  }
  return count;
}

// Adds to whatever the page already holds; nothing is cleared first. Frames come first, then
// buttons, then texts, so the item list is grouped by kind whatever order the elements had when
// saved. An object that cannot be fetched is skipped and the rest still load.
void TDVDMenuPageEx::LoadFromMenuPage(IMenuPageObject* page) {
  if (!page) return;
  Integer n = 0;
  page->GetFrameCount(&n);
  for (Integer i = 0; i < n; ++i) {
    TComPtr<IMenuFrameObject> object;
    if (FAILED(page->GetFrame(i, object.Put())) || !object) continue;
    TDVDMenuFrame* frame = AddFrame();
    WideString picture;
    object->GetPicturePath(&picture);
    frame->LoadPicture(picture);
    Integer l = 0, t = 0, r = 0, b = 0;
    object->GetRect(&l, &t, &r, &b);
    // Set after the picture is loaded, so the project's rectangle has the last word on the frame's
    // place and size.
    frame->SetLogicalBounds(TRect(l, t, r, b));
  }
  // Reset so that a count call that writes nothing does not leave the number of frames in force
  // for the buttons.
  n = 0;
  page->GetButtonCount(&n);
  for (Integer i = 0; i < n; ++i) {
    TComPtr<IMenuButtonObject> object;
    if (FAILED(page->GetButton(i, object.Put())) || !object) continue;
    TDVDMenuButton* button = AddButton();
    WideString picture;
    object->GetPicturePath(&picture);
    button->LoadPicture(picture);
    Integer l = 0, t = 0, r = 0, b = 0;
    object->GetRect(&l, &t, &r, &b);
    button->SetLogicalBounds(TRect(l, t, r, b));
    Integer kind = 0;
    object->GetKind(&kind);
    button->SetButtonKind(ButtonKindFromProject(kind));
  }
  n = 0;
  page->GetTextCount(&n);
  for (Integer i = 0; i < n; ++i) {
    TComPtr<ITimelineObj> text;
    if (FAILED(page->GetText(i, text.Put())) || !text) continue;
    // AddLabel puts the label on the page before the copy starts. That order is needed:
    // CopyMenuTextToLabel finds the menu's height through the label's parent. A text that is no
    // ISubtitle gets no label.
    if (const TComPtr<ISubtitle> caption = text.As<ISubtitle>()) CopyMenuTextToLabel(caption.Get(), AddLabel());
  }
}

// Writes frames and buttons in item order; labels and images match neither branch and are passed
// over. The first failure ends the save without Commit, though objects added before it have
// already been handed to the page.
bool TDVDMenuPageEx::SaveToMenuPage(IMenuPageObject* page) {
  if (!page) return false;
  for (TDVDMenuItem* item : *Items()) {
    const TRect r = item->GetLogicalBoundingRect();
    if (auto* frame = dynamic_cast<TDVDMenuFrame*>(item)) {
      TComPtr<IMenuFrameObject> object;
      if (!CreateMenuFrameObject(object)) return false;
      // A picture that is no longer on disk is left out, and the frame is still saved with its
      // place and visibility.
      if (!frame->PictureFile().empty() && WideFileExists(frame->PictureFile()))
        object->SetPicturePath(frame->PictureFile());
      if (FAILED(object->SetRect(r.Left, r.Top, r.Right, r.Bottom)) ||
          FAILED(object->SetVisible(frame->Visible() ? WordTrue : WordFalse)) || FAILED(page->AddFrame(object.Get())))
        return false;
      // Called only after the page has accepted the object. ownerList_ is null for a page that is
      // in no list, which then saves without reporting.
      if (ownerList_ && ownerList_->OnFrameSaved) ownerList_->OnFrameSaved(this, object.Get(), frame);
    } else if (auto* button = dynamic_cast<TDVDMenuButton*>(item)) {
      TComPtr<IMenuButtonObject> object;
      if (!CreateMenuButtonObject(object)) return false;
      if (!button->PictureFile().empty() && WideFileExists(button->PictureFile()))
        object->SetPicturePath(button->PictureFile());
      if (FAILED(object->SetVisible(button->Visible() ? WordTrue : WordFalse))) return false;
      // Kind 0 stands for no match and is not sent, so the object keeps the kind it was created
      // with.
      if (const Integer kind = ButtonKindToProject(button->ButtonKind()); kind != 0 && FAILED(object->SetKind(kind)))
        return false;
      if (FAILED(object->SetRect(r.Left, r.Top, r.Right, r.Bottom)) || FAILED(page->AddButton(object.Get())))
        return false;
      if (ownerList_ && ownerList_->OnButtonSaved) ownerList_->OnButtonSaved(this, object.Get(), button);
    }
  }
  return SUCCEEDED(page->Commit());
}

void TDVDMenuPageEx::SaveToTemplate(TDVDMenuRes* res) {
  if (!res) return;
  res->Width = PageWidth();
  res->Height = PageHeight();
  res->SetBackgroundFile(BackgroundFile());
  res->BackgroundColor = Color();
  res->FillColor = MarginColor();
  res->Version = 3;
  // A template without a folder gets no preview. With one, the preview takes the template's name
  // with the extension .png, and the folder is created before the file is written.
  if (!res->Folder.empty()) {
    const std::unique_ptr<TPNGImage> png = RenderToPNG(false, 160, 120);
    res->PreviewPath = WideIncludeTrailingBackslash(res->Folder) + WideChangeFileExt(res->Name, u".png");
    WideForceDirectories(res->Folder);
    if (png) png->SaveToFile(res->PreviewPath);
  }
  for (TDVDMenuItem* item : *Items()) {
    std::unique_ptr<TDVDMenuResItem> element;
    switch (static_cast<TDVDMenuItemKind>(item->Kind())) {
      case TDVDMenuItemKind::Image: element = std::make_unique<TDVDMenuResImage>(res); break;
      case TDVDMenuItemKind::Frame: element = std::make_unique<TDVDMenuResFrame>(res); break;
      case TDVDMenuItemKind::Button: element = std::make_unique<TDVDMenuResButton>(res); break;
      case TDVDMenuItemKind::Label: element = std::make_unique<TDVDMenuResLabel>(res); break;
      // Kinds without a template counterpart are skipped, so element is never null below the
      // switch.
      default: continue;
    }
    item->SaveToResItem(element.get());
    res->Items().Add(std::move(element));
  }
}

TSize TDVDMenuPageEx::ThumbnailSize() const {
  // MulDiv rounds to the nearest whole number, so sizes that are 16:9 only after rounding count
  // too: 853 x 480 passes because 479.8 becomes 480. Any other shape gets the 4:3 size.
  if (PageHeight() == MulDiv(PageWidth(), 9, 16)) return TSize(160, 90);
  return TSize(160, 120);
}

void TDVDMenuPageEx::SaveThumbnail(const UnicodeString& file) {
  const TSize size = ThumbnailSize();
  // Page size and zoom are divisors below; with nothing to divide by, no file is written.
  if (PageWidth() <= 0 || PageHeight() <= 0 || Zoom() <= 0) return;
  auto bitmap = TGPBitmap::CreateWithFormat(size.cx, size.cy, PixelFormat32bppARGB);
  {
    // The inner block ends the drawing object before the bitmap is moved into the PNG and saved.
    TGPGraphics graphics(bitmap.get());
    // The smaller ratio lets the whole page fit. Items are painted at the current zoom, so that is
    // divided out again: a 768 x 576 page gives 0.208 at zoom 1 and 0.104 at zoom 2, the same
    // picture either way.
    const double s = std::min(double(size.cx) / PageWidth(), double(size.cy) / PageHeight()) / Zoom();
    TDiagramPageInfo info;
    Perform(CM_DIAGRAMGETPAGEINFO, 0, reinterpret_cast<LPARAM>(&info));
    graphics.ScaleTransform(REAL(s), REAL(s));
    // Comes after the scaling call and so acts on the coordinates before they are scaled, which
    // puts the scroll offset in zoomed page pixels.
    graphics.TranslateTransform(REAL(info.ScrollX), REAL(info.ScrollY));
    PaintThumbnailContent(graphics);
  }
  TPNGImage png;
  png.SetImage(std::move(bitmap));
  png.SaveToFile(file);
}

void TDVDMenuPageEx::PaintThumbnailContent(TGPGraphics& graphics) {
  // As a copy: frames show their frame picture only; hidden elements too.
  const TControlState state = ControlState();
  TControlState copy = state;
  copy.Include(csPaintCopy);
  SetControlState(copy);
  SetQuality(graphics);
  // The base class is named on purpose: this class's own PaintBackground would add the outline of
  // the focused element to the picture.
  TDVDMenuPage::PaintBackground(graphics);
  PaintItems(graphics, true);
  // The saved state goes back, or the page would go on painting as a copy on screen.
  SetControlState(state);
}

// With several elements selected in design mode, outlines the focused one so that it can be told
// from the rest.
void TDVDMenuPageEx::PaintBackground(TGPGraphics& graphics) {
  TDVDMenuPage::PaintBackground(graphics);
  TDiagramItem* focused = FocusedItem();
  if (!HasPanelOption(TDiagramPanelOption::Designing) || SelectedCount() <= 1 || !focused) return;
  const TDiagramRectF r = focused->GetPaintRect();
  const GraphicsState state = graphics.Save();
  graphics.TranslateTransform(r.X, r.Y);
  // The rectangle is drawn in the element's unzoomed size and scaled to where it is painted, so
  // the pen's width scales as well. An element without width or height is not scaled, which avoids
  // a division by zero.
  if (focused->Width() > 0 && focused->Height() > 0)
    graphics.ScaleTransform(r.Width / focused->Width(), r.Height / focused->Height());
  TGPPen pen(0xFF00FF7F, 3.0f);
  graphics.DrawRectangleI(&pen, TGPRect{0, 0, focused->Width(), focused->Height()});
  graphics.Restore(state);
}

// A TColor holds red in its lowest byte, the stored colour holds blue there, so the two swap
// places. The top byte, the alpha, is kept from the stored value because a TColor has none to
// give: clRed with stored 0x80123456 becomes 0x80FF0000.
Cardinal MenuTextColorOf(TColor color, Cardinal stored) {
  const Cardinal c = Cardinal(ColorToRGB(color));
  return (stored & 0xFF000000u) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The way back drops the alpha: 0x80FF0000 becomes 0x000000FF.
TColor LabelColorOf(Cardinal stored) {
  return TColor(((stored >> 16) & 0xFF) | (stored & 0xFF00) | ((stored & 0xFF) << 16));
}

TMenuTextShadow ReadMenuTextShadow(ISubtitle* caption) {
  TMenuTextShadow shadow;
  caption->GetShadowAngle(&shadow.Angle);
  caption->GetShadowDistance(&shadow.Distance);
  caption->GetShadowOpacity(&shadow.Opacity);
  caption->GetShadowColor(&shadow.Color);
  return shadow;
}

// The menu's height when its width is taken as 768: a page of 720 x 480 gives 512, one of 1280 x
// 720 gives 432. A label that is null, or whose parent is no panel with a size, falls back on the
// project's aspect.
double LabelMenuHeight(TDVDMenuLabel* label) {
  if (const auto* page = label ? dynamic_cast<TDiagramPanel*>(label->Parent()) : nullptr;
      page && page->PageWidth() > 0 && page->PageHeight() > 0)
    return 768.0 * page->PageHeight() / page->PageWidth();
  return GetProjectWizardAspect() == 3 ? 432 : 576;
}

void CopyMenuTextToLabel(ISubtitle* caption, TDVDMenuLabel* label) {
  if (!caption || !label) return;
  const double height = LabelMenuHeight(label);
  WideString name, text;
  Integer size = 0, style = 0, alignment = 0, aspect = 2;
  Cardinal color = 0;
  WordBool halation = WordFalse, shadow = WordFalse;
  float x = 0, y = 0;
  caption->GetFontName(&name);
  caption->GetFontSize(&size);
  caption->GetFontColor(&color);
  caption->GetFontStyle(&style);
  caption->GetText(&text);
  caption->GetHalation(&halation);
  caption->GetShadow(&shadow);
  caption->GetAlignment(&alignment);
  caption->GetPosition(&aspect, &x, &y);
  label->Font()->SetName(name);
  // Text sizes refer to a width of 800 and labels to one of 768, so size 50 becomes 48.
  label->SetFontSizeF(float(size * 768.0 / 800.0));
  label->Font()->SetColor(LabelColorOf(color));
  label->Font()->SetStyle(FontStyleFromBits(style & 0xF));
  label->SetText(text);
  label->SetHalation(halation != WordFalse);
  // The shadow's place, colour and strength come with it: without them a
  // label read back from the project draws its shadow right under the text.
  const TMenuTextShadow stored = ReadMenuTextShadow(caption);
  const TLabelShadow look = LabelShadowOfMenuText(stored.Angle, stored.Distance, stored.Opacity);
  label->SetShadowColor(LabelColorOf(stored.Color));
  label->SetShadowOpacity(look.Alpha);
  label->SetShadowOffset(look.OffsetX, look.OffsetY);
  label->SetShadow(shadow != WordFalse);
  label->SetAlignment(alignment == 1 ? taCenter : alignment == 2 ? taRightJustify : taLeftJustify);
  // Read after font and text are set, so the width and height kept below are those the label has
  // with its new content.
  const TDiagramRectF r = label->GetLogicalRectF();
  // The caption's place is in the caption space of its aspect: 800 x 600
  // for 4:3, 800 x 450 for 16:9 (the text editor writes the latter).
  const double spaceHeight = render::CaptionSpaceHeight(aspect);
  // On a menu 576 high, a 4:3 caption at (400, 300) lands at (384, 288). On one 432 high, a 16:9
  // caption at (400, 225) lands at (384, 216), the middle again.
  label->SetLogicalBoundsF(TDiagramRectF{float(768.0 * x / 800.0), float(height * y / spaceHeight), r.Width, r.Height});
  label->Invalidate();
}

// Turns angle and distance into whole-pixel offsets and per cent into alpha. Angle 45 and distance
// 100 give a length of 96 and offsets of 68 and 68; opacity 50 gives alpha 128. Distance and
// opacity outside 0 to 100 are clamped.
TLabelShadow LabelShadowOfMenuText(Integer angle, Integer distance, Integer opacity) {
  const double turn = angle * M_PI / 180.0, length = std::clamp<Integer>(distance, 0, 100) * 768.0 / 800.0;
  TLabelShadow look;
  look.OffsetX = Integer(std::lround(length * std::cos(turn)));
  look.OffsetY = Integer(std::lround(length * std::sin(turn)));
  look.Alpha = Integer(std::lround(std::clamp<Integer>(opacity, 0, 100) * 255 / 100.0));
  return look;
}

// The inverse of LabelShadowOfMenuText, exact only up to rounding: offsets 68 and 68 give back
// distance 100 and angle 45, and alpha 128 gives 50 per cent.
void MenuTextShadowOfLabel(Integer offsetX, Integer offsetY, Integer alpha, Integer& angle, Integer& distance,
                           Integer& opacity) {
  const double dx = offsetX * 800.0 / 768.0, dy = offsetY * 800.0 / 768.0;
  distance = Integer(std::lround(std::hypot(dx, dy)));
  // A shadow without offset has no direction, so the caller's angle is kept and must hold a value
  // on entry. Adding 360 brings the negative half of atan2 into 0 to 359: -90 becomes 270.
  angle = distance > 0 ? Integer((std::lround(std::atan2(dy, dx) * 180.0 / M_PI) + 360) % 360) : angle;
  opacity = Integer(std::lround((alpha & 0xFF) * 100 / 255.0));
}

// ---- TDVDMenuPageListEx ------------------------------------------------------------------------

TDVDMenuPageListEx::TDVDMenuPageListEx() {
  SetOnNotify([this](Pointer p, TListNotification action) {
    // The list stores untyped pointers to TDVDMenuPage, so the pointer must first go back to
    // exactly that type; dynamic_cast then picks out the extended pages. Any notification other
    // than lnAdded breaks the link.
    if (auto* page = dynamic_cast<TDVDMenuPageEx*>(static_cast<TDVDMenuPage*>(p)))
      page->SetOwnerList(action == lnAdded ? this : nullptr);
  });
}

TDVDMenuPageListEx::~TDVDMenuPageListEx() {
  // The handler is taken off first so that it cannot run while the base list is torn down. The
  // links are then cleared, since a page that outlives the list would otherwise keep a dangling
  // pointer.
  SetOnNotify(nullptr);
  for (int i = 0; i < Count(); ++i) Page(i)->SetOwnerList(nullptr);
}

// On failure pages keeps those finished before the failing one, and SaveToMenuMgr relies on that.
bool TDVDMenuPageListEx::SaveToPages(std::vector<TComPtr<IMenuPage>>& pages) {
  pages.clear();
  for (int i = 0; i < Count(); ++i) {
    TComPtr<IMenuPage> page;
    if (!CreateMenuPageObject(page)) return false;
    const TComPtr<IMenuPageObject> object = page.As<IMenuPageObject>();
    if (!object || !Page(i)->SaveToMenuPage(object.Get())) return false;
    pages.push_back(page);
  }
  return true;
}

bool TDVDMenuPageListEx::SaveToMenuMgr(IDVDMenuMgr* manager) {
  if (!manager) return false;
  std::vector<TComPtr<IMenuPage>> pages;
  const bool made = SaveToPages(pages);
  // Pages made before a failure are still handed over, and only then is the failure reported. An
  // empty list succeeds without setting a menu size.
  for (const TComPtr<IMenuPage>& page : pages)
    if (FAILED(manager->AddPage(page.Get()))) return false;
  if (!made) return false;
  if (TDVDMenuPageEx* first = FirstPage())
    if (FAILED(manager->SetMenuSize(first->PageWidth(), first->PageHeight()))) return false;
  return true;
}

// Page n itself is included: with 2, 3 and 1 frames, n = 1 gives 5. A negative n gives 0 and an n
// past the end gives the total.
int TDVDMenuPageListEx::FramesUpToPage(int n) const {
  int frames = 0;
  for (int i = 0; i <= n && i < Count(); ++i) frames += Items(i)->FrameCount();
  return frames;
}

// ---- TDVDMenuPageControl -----------------------------------------------------------------------

LUMIVO_MESSAGE_MAP(TDVDMenuPageControl) { m.On(CM_VISIBLECHANGED, &TDVDMenuPageControl::CMVisibleChanged); }

TDVDMenuPageControl::TDVDMenuPageControl(TComponent* owner)
    : TGraphicControl(owner), pages_(std::make_unique<TDVDMenuPageList>()) {
  pages_->SetOnNotify([this](Pointer page, TListNotification action) { PagesNotify(page, action); });
}

// Detached first, so that emptying the list during destruction does not call back into a control
// that is already going away.
TDVDMenuPageControl::~TDVDMenuPageControl() { pages_->SetOnNotify(nullptr); }

TDVDMenuPage* TDVDMenuPageControl::GetActivePage() const {
  return pageIndex_ >= 0 && pageIndex_ < PageCount() ? pages_->Items(pageIndex_) : nullptr;
}

void TDVDMenuPageControl::DoPageChanging(Integer newPageIndex, bool& allowChange) {
  if (OnChanging) OnChanging(this, newPageIndex, allowChange);
}

void TDVDMenuPageControl::SetPageIndex(Integer value) {
  // Choosing the current page again is no change and raises no events.
  if (value == pageIndex_ || value < 0 || value >= PageCount()) return;
  bool allow = true;
  DoPageChanging(value, allow);
  if (!allow) return;
  // Fetched before the index moves, as GetActivePage depends on it. The new page is shown and
  // raised before the old one is hidden, so nothing behind them shows through in between.
  TDVDMenuPage* old = GetActivePage();
  pageIndex_ = value;
  TDVDMenuPage* page = pages_->Items(value);
  page->SetVisible(Visible());
  page->BringToFront();
  if (old && old != page) old->Hide();
  if (OnChange) OnChange(this);
}

void TDVDMenuPageControl::PagesNotify(Pointer p, TListNotification action) {
  auto* page = static_cast<TDVDMenuPage*>(p);
  if (!page) return;
  if (action == lnAdded) {
    page->SetParent(Parent());
    page->SetAlign(alNone);
    page->SetBounds(Left(), Top(), Width(), Height());
    // The new page may itself be the one the index points at, hence the comparison. If another
    // page is active the new one stays hidden; otherwise page 0 is selected.
    if (GetActivePage() && GetActivePage() != page)
      page->Hide();
    else
      SetPageIndex(0);
  } else {
    SetPageIndex(0);
  }
}

void TDVDMenuPageControl::SetBounds(int left, int top, int width, int height) {
  TGraphicControl::SetBounds(left, top, width, height);
  if (!pages_) return;
  // The pages are children of the control's parent, not of the control, so they take the same left
  // and top and have to be moved along with it.
  for (int i = 0; i < PageCount(); ++i) pages_->Items(i)->SetBounds(left, top, width, height);
}

void TDVDMenuPageControl::CMVisibleChanged(TMessage& message) {
  InheritedMessage(message);
  for (int i = 0; i < PageCount(); ++i) pages_->Items(i)->SetVisible(Visible());
  // The loop gives each page the control's visibility, so the active page must be raised above the
  // others afterwards.
  if (TDVDMenuPage* page = GetActivePage()) page->BringToFront();
}

// The program has no design time: the control itself shows nothing.
void TDVDMenuPageControl::Paint() {}

// ---- Onto the video ----------------------------------------------------------------------------

TRect MapHotAreaToVideo(const TRect& area, Integer pageWidth, Integer pageHeight, Integer videoWidth,
                        Integer videoHeight) {
  if (pageWidth <= 0 || pageHeight <= 0) return TRect();
  // Each edge is scaled as a fraction of the page and clamped to it, so areas that share an edge
  // on the page share it on the video too. From 768 x 576 to 720 x 480, left 384 becomes 360 and
  // top 96 becomes 80.
  const auto edge = [](double value, double page, Integer size) {
    return Integer(std::lround(std::clamp(value / page, 0.0, 1.0) * size));
  };
  const TRect r(edge(area.Left, pageWidth, videoWidth), edge(area.Top, pageHeight, videoHeight),
                edge(area.Right, pageWidth, videoWidth), edge(area.Bottom, pageHeight, videoHeight));
  // An area wholly outside the page has both edges clamped to the same side and, like one too thin
  // to fill a pixel, comes back as an empty rectangle.
  return r.Right > r.Left && r.Bottom > r.Top ? r : TRect();
}
