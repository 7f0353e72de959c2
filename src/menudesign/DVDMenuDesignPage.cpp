// The menu page of DVDMenuDesign.h and its element and page lists.
#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "platform/rtl/TypInfo.h"
#include "menudesign/DVDMenuDesign.h"
#include "menudesign/DVDMenuRes.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/Canvas.h"

LUMIVO_IMPLEMENT_CLASS(TDVDMenuPage)

// ---- TDVDMenuItemList --------------------------------------------------------------------------

TDVDMenuItemList::TDVDMenuItemList() = default;

TDVDMenuItemList::~TDVDMenuItemList() {
  // The page is going: the elements go with it as its components.
  list_.OnNotify = nullptr;
  // With the handler gone this merely empties the list. The page's handler deletes an element for
  // each removal, which would free them here as well as through the page.
  list_.Clear();
}

// Adding an element twice returns the index it already has. LoadFromTemplate depends on this,
// since giving an element its parent has normally listed it already.
int TDVDMenuItemList::Add(TDVDMenuItem* item) {
  const int index = list_.IndexOf(item);
  return index >= 0 ? index : list_.Add(item);
}

void TDVDMenuItemList::Clear() { list_.Clear(); }

// Takes the element out and leaves it alive, where Remove leads to its deletion through the page's
// handler.
TDVDMenuItem* TDVDMenuItemList::Extract(TDVDMenuItem* item) { return static_cast<TDVDMenuItem*>(list_.Extract(item)); }

int TDVDMenuItemList::Remove(TDVDMenuItem* item) { return list_.Remove(item); }

int TDVDMenuItemList::IndexOf(TDVDMenuItem* item) const { return list_.IndexOf(item); }

int TDVDMenuItemList::Count() const { return list_.Count(); }

TDVDMenuItem* TDVDMenuItemList::Items(int index) const { return static_cast<TDVDMenuItem*>(list_.GetItem(index)); }

void TDVDMenuItemList::SetOnNotify(TKXListNotifyEvent handler) { list_.OnNotify = std::move(handler); }

// ---- TDVDMenuPageList --------------------------------------------------------------------------

TDVDMenuPageList::TDVDMenuPageList() = default;

TDVDMenuPageList::~TDVDMenuPageList() {
  list_.OnNotify = nullptr;
  list_.Clear();
}

int TDVDMenuPageList::Add(TDVDMenuPage* page) {
  const int index = list_.IndexOf(page);
  return index >= 0 ? index : list_.Add(page);
}

void TDVDMenuPageList::Clear() { list_.Clear(); }

TDVDMenuPage* TDVDMenuPageList::Extract(TDVDMenuPage* page) { return static_cast<TDVDMenuPage*>(list_.Extract(page)); }

int TDVDMenuPageList::Remove(TDVDMenuPage* page) { return list_.Remove(page); }

void TDVDMenuPageList::Delete(int index) { list_.Delete(index); }

int TDVDMenuPageList::IndexOf(TDVDMenuPage* page) const { return list_.IndexOf(page); }

int TDVDMenuPageList::Count() const { return list_.Count(); }

TDVDMenuPage* TDVDMenuPageList::Items(int index) const { return static_cast<TDVDMenuPage*>(list_.GetItem(index)); }

void TDVDMenuPageList::SetOnNotify(TKXListNotifyEvent handler) { list_.OnNotify = std::move(handler); }

// ---- TDVDMenuPage ------------------------------------------------------------------------------

LUMIVO_MESSAGE_MAP(TDVDMenuPage) { m.On(CM_CONTROLCHANGE, &TDVDMenuPage::CMControlChange); }

// The picture and the element list both call back into the page through handlers that capture it,
// so the destructor has to cut both before the members go.
TDVDMenuPage::TDVDMenuPage(TComponent* owner)
    : TDiagramPanel(owner), items_(std::make_unique<TDVDMenuItemList>()), background_(std::make_unique<TPicture>()) {
  TControlStyle style = ControlStyle();
  style.Include(csSetCaption);
  SetControlStyle(style);
  SetDoubleBuffered(true);
  background_->OnChange = [this](TObject*) { Invalidate(); };
  items_->SetOnNotify([this](Pointer item, TListNotification action) { ItemsNotify(item, action); });
}

TDVDMenuPage::~TDVDMenuPage() {
  // The picture is destroyed after this body has run; a change reported then would call Invalidate
  // on a page that is half gone.
  background_->OnChange = nullptr;
  // Elements are components of the page and go with it; the list only lets
  // go of them.
  items_->SetOnNotify(nullptr);
}

// Ties the list to ownership on the page: an added element gets the page as parent, a deleted one
// is taken off the page and freed, an extracted one is left alone for whoever took it.
void TDVDMenuPage::ItemsNotify(Pointer p, TListNotification action) {
  auto* item = static_cast<TDVDMenuItem*>(p);
  if (!item) return;
  switch (action) {
    case lnAdded:
      // Elements arriving through CMControlChange already have the page as parent, so this stops
      // the two from calling each other again.
      if (!item->Parent()) item->SetParent(this);
      break;
    case lnDeleted:
      if (item->Parent() == this) RemoveControl(item);
      delete item;
      break;
    case lnExtracted: break;
  }
}

// Keeps the element list equal to the page's child controls. A nonzero LParam means a control was
// inserted, zero that it was removed; controls that are not menu elements are ignored.
void TDVDMenuPage::CMControlChange(TMessage& message) {
  InheritedMessage(message);
  auto* control = reinterpret_cast<TControl*>(message.WParam);
  if (!control) return;
  if (message.LParam) {
    if (auto* item = dynamic_cast<TDVDMenuItem*>(control)) items_->Add(item);
  } else if (auto* item = dynamic_cast<TDVDMenuItem*>(control)) {
    // Extract and not Remove, because a control that merely leaves the page must not be deleted by
    // the list.
    items_->Extract(item);
  }
}

bool TDVDMenuPage::LoadBackground(const UnicodeString& file) {
  if (file.empty() || !WideFileExists(file)) return false;
  backgroundFile_ = file;
  background_->LoadFromFile(file);
  return true;
}

// A file that does not exist leaves both the old name and the old picture, since LoadBackground
// returns before touching them.
void TDVDMenuPage::SetBackgroundFile(const UnicodeString& file) {
  if (file != backgroundFile_) LoadBackground(file);
}

// Replaces the size, the colours and all elements of the page with those of a template. Elements
// are made in the template's order, which also sets the numbers that GetFrame and the other
// lookups count by.
void TDVDMenuPage::LoadFromTemplate(TDVDMenuRes* res) {
  if (!res) return;
  templateName_ = res->Name;
  SetPageWidth(res->Width);
  SetPageHeight(res->Height);
  // A page that fits itself to the window keeps its own zoom.
  if (!HasPanelOption(TDiagramPanelOption::ZoomToFit)) SetZoom(1);
  const UnicodeString background = res->GetBackgroundFile();
  if (!background.empty() && WideFileExists(background)) LoadBackground(background);
  SetColor(res->BackgroundColor);
  SetMarginColor(res->FillColor);
  // Frees the old elements through ItemsNotify, so pointers to them held elsewhere are dead from
  // here on.
  items_->Clear();
  for (TDVDMenuResItem* element : res->Items()) {
    TDVDMenuItem* item = nullptr;
    switch (element->Kind()) {
      case TMenuResItemKind::Picture: item = new TDVDMenuImage(this); break;
      case TMenuResItemKind::Frame: item = new TDVDMenuFrame(this); break;
      case TMenuResItemKind::Button: item = new TDVDMenuButton(this); break;
      case TMenuResItemKind::Label: item = new TDVDMenuLabel(this); break;
      // Goes on with the next template element, so item is not null below the switch.
      default: continue;
    }
    item->SetParent(this);
    item->LoadFromResItem(element);
    items_->Add(item);
  }
  // Size, place and stacking stay as they are; the call just makes Windows work out the window
  // frame again. Without a window there is nothing to refresh.
  if (HandleAllocated()) SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Numbers start at 0 within the kind, and n counts down only on a match. For image, frame, button,
// frame and n = 1, the first frame lowers n to 0 and the second is returned. Too large a number
// gives null.
TDVDMenuItem* TDVDMenuPage::ItemOfKind(TDVDMenuItemKind kind, int n) const {
  for (TDVDMenuItem* item : *items_)
    if (item->Kind() == Byte(kind) && n-- == 0) return item;
  return nullptr;
}

int TDVDMenuPage::CountOfKind(TDVDMenuItemKind kind) const {
  int count = 0;
  for (TDVDMenuItem* item : *items_)
    if (item->Kind() == Byte(kind)) ++count;
  return count;
}

TDVDMenuFrame* TDVDMenuPage::GetFrame(int n) const {
  return dynamic_cast<TDVDMenuFrame*>(ItemOfKind(TDVDMenuItemKind::Frame, n));
}

int TDVDMenuPage::FrameCount() const { return CountOfKind(TDVDMenuItemKind::Frame); }

// Hidden frames use up no number here, so GetVisibleFrame(1) and GetFrame(1) differ when the first
// frame is hidden.
TDVDMenuFrame* TDVDMenuPage::GetVisibleFrame(int n) const {
  for (TDVDMenuItem* item : *items_)
    if (item->Kind() == Byte(TDVDMenuItemKind::Frame) && item->Visible() && n-- == 0)
      return dynamic_cast<TDVDMenuFrame*>(item);
  return nullptr;
}

int TDVDMenuPage::VisibleFrameCount() const {
  int count = 0;
  for (TDVDMenuItem* item : *items_)
    if (item->Kind() == Byte(TDVDMenuItemKind::Frame) && item->Visible()) ++count;
  return count;
}

void TDVDMenuPage::PaintBackground(TGPGraphics& graphics) {
  TDiagramPanel::PaintBackground(graphics);
  if (HasPaintFlag(TDiagramPaintFlag::Transparent)) return;
  if (TGPImage* image = PictureImage(background_.get())) {
    TDiagramPageInfo info;
    // Perform returns after the message has been handled, so a pointer to a local structure is
    // fine.
    Perform(CM_DIAGRAMGETPAGEINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The picture is stretched over the whole scroll range and shifted against the scroll
    // position: scrolled by 100, it starts at -100 and so moves along with the page.
    graphics.DrawImageRectI(image, TGPRect{-info.ScrollX, -info.ScrollY, info.RangeX, info.RangeY});
  }
}
