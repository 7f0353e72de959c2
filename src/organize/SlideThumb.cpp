/*
 * Runs a vertical strip of slide controls that can be selected, renamed in place and dragged into
 * a new order. Each slide paints itself and takes its own mouse input, then hands drag steps and
 * the release to the strip, which scrolls, places the insertion marker and reorders its list.
 * Selection is kept as a flag on the slides, and the strip finds it by searching them. Positions
 * follow from list order, the first slide's height and the scroll position, so sizes must be set
 * before slides are laid out, and the scroll range is updated after both.
 */
#include "organize/SlideThumb.h"

#include <algorithm>
#include <cmath>

#include "gdiplus/GdiPlus.h"
#include "skin/GPGraphics.h"
#include "core/WideFileUtils.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/WinMessages.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "core/KXClasses.h"

namespace {

constexpr int kSlideWidth = 193, kSlideHeight = 165;
constexpr int kPictureMargin = 8;
constexpr TColor kOutline = static_cast<TColor>(10526880);
constexpr int kCornerCut = 4;
constexpr int kMarkerHeight = 2;

// Packs the channels with red in the lowest byte, the order COLORREF uses, so Rgb(255, 0, 0) is
// 255.
TColor Rgb(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

// ColorToRGB resolves system colours first, so the channels mixed are real ones. t = 0 gives from
// and t = 1 gives to; a channel going from 160 to 255 at t = 1/3 becomes 191.67, rounded to 192.
TColor Blend(TColor from, TColor to, double t) {
  const COLORREF a = ColorToRGB(from), b = ColorToRGB(to);
  auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return Rgb(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

// The slide's height for its width (the 193:165 shape).
int SlideHeightFor(int width) { return static_cast<int>(std::lround(width * double(kSlideHeight) / kSlideWidth)); }

}  // namespace

TColor LightenColor(TColor color, double fraction) { return Blend(color, clWhite, fraction); }

// Selection wins over hovering, so a selected slide looks the same under the pointer. The plain
// look has clNone as its picture fill, which makes Paint leave the body's gradient showing behind
// the picture.
TSlideLook SlideLookFor(bool selected, bool hovered, TColor selectedFrame) {
  if (selected)
    return {static_cast<TColor>(16643307), static_cast<TColor>(16573133), static_cast<TColor>(16571585),
            static_cast<TColor>(13684944), selectedFrame};
  if (hovered)
    return {static_cast<TColor>(16777215), static_cast<TColor>(15263976), static_cast<TColor>(13421772),
            static_cast<TColor>(15395562), static_cast<TColor>(13542013)};
  return {static_cast<TColor>(16777215), static_cast<TColor>(14737632), static_cast<TColor>(16777215), clNone,
          kOutline};
}

// ---- TEditEx ---------------------------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(TEditEx)

TEditEx::TEditEx(TComponent* owner) : TEdit(owner) { SetAlignment(taCenter); }

void TEditEx::DoExit() {
  // The owner's exit handler ends the edit now, before the focus moves on.
  TEdit::DoExit();
}

// ---- TSlideList --------------------------------------------------------------------------------------
Integer TSlideList::IndexOf(const TSlide* slide) const {
  // A linear search by pointer; -1 tells the caller that the slide is not, or no longer, in the
  // list.
  const auto it = std::find(slides_.begin(), slides_.end(), slide);
  return it == slides_.end() ? -1 : static_cast<Integer>(it - slides_.begin());
}

// The index is not checked here, so the caller must pass a valid one. The entry is erased before
// the slide is freed, so the list holds no dangling pointer while the destructor runs.
void TSlideList::Delete(Integer index) {
  TSlide* slide = slides_[static_cast<size_t>(index)];
  slides_.erase(slides_.begin() + index);
  delete slide;
}

// The index to counts places after the slide has been taken out, so it is the slide's final
// position: moving 0 to 2 in A B C D gives B C A D. Both indices must be valid.
void TSlideList::Move(Integer from, Integer to) {
  TSlide* slide = slides_[static_cast<size_t>(from)];
  slides_.erase(slides_.begin() + from);
  slides_.insert(slides_.begin() + to, slide);
}

// The entries are swapped into a local vector first, so code reached from a slide's destructor
// sees an empty list instead of one with freed slides in it.
void TSlideList::Clear() {
  std::vector<TSlide*> slides;
  slides.swap(slides_);
  for (TSlide* slide : slides) delete slide;
}

// ---- TSlide -----------------------------------------------------------------------------------------------
LUMIVO_IMPLEMENT_CLASS(TSlide)

LUMIVO_MESSAGE_MAP(TSlide) {
  m.On(CM_MOUSEENTER, &TSlide::CMMouseEnter).On(CM_MOUSELEAVE, &TSlide::CMMouseLeave).On(WM_SETFOCUS,
                                                                                           &TSlide::WMSetFocus);
}

TSlide::TSlide(TComponent* owner) : TCustomControl(owner) {
  // Stays null when the owner is not a strip, which is why the other methods test strip_ before
  // using it.
  strip_ = dynamic_cast<TSlideThumb*>(owner);
  // Sizing comes before the editor exists; Resize copes with that by returning early, and the
  // PlaceEditor call at the end of the constructor makes up for it.
  SetBounds(0, 0, kSlideWidth, kSlideHeight);
  SetDoubleBuffered(true);
  editor_ = new TEditEx(this);
  editor_->SetVisible(false);
  editor_->SetMaxLength(256);
  editor_->SetParent(this);
  editor_->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) { EditorKeyDown(sender, key, shift); };
  editor_->OnExit = [this](TObject* sender) { EditorExit(sender); };
  PlaceEditor();
}

// The editor is a component owned by the slide and outlives this destructor's body. Its handlers
// capture this, so they are removed first; otherwise a loss of focus during teardown would call
// into a half-destroyed slide.
TSlide::~TSlide() {
  if (editor_) {
    editor_->OnExit = nullptr;
    editor_->OnKeyDown = nullptr;
  }
}

Integer TSlide::Index() const { return strip_ ? strip_->slides_.IndexOf(this) : -1; }

// A 4:3 area inside the margins, two pixels taller than the exact shape. At the full width of 193
// it is 175 wide and 131 + 2 = 133 high, that is from (8, 8) to (183, 141).
TRect TSlide::PictureRect() const {
  const int width = std::max(0, Width() - 18);
  const int height = static_cast<int>(std::lround(width * 3.0 / 4.0)) + 2;
  return TRect(kPictureMargin, kPictureMargin, kPictureMargin + width, kPictureMargin + height);
}

// The label starts four pixels under the picture and is at least 16 high, even if that passes the
// slide's bottom. For a 193 by 165 slide it spans 145 to 161.
TRect TSlide::LabelRect() const {
  const TRect picture = PictureRect();
  const int top = picture.Bottom + 4;
  return TRect(picture.Left, top, picture.Right, std::max(top + 16, Height() - 4));
}

// The editor keeps its own height and takes only its place and width from the label, set two
// pixels higher.
void TSlide::PlaceEditor() {
  const TRect label = LabelRect();
  editor_->SetBounds(label.Left, label.Top - 2, label.Width(), editor_->Height());
}

void TSlide::Resize() {
  TCustomControl::Resize();
  if (!editor_) return;  // still being made
  PlaceEditor();
  // The label was cut for the old width, so it has to be measured again.
  UpdateLabelText();
}

namespace {

// The picture turned by the rotate-flip type, made small first: no larger
// than the area once turned, its shape kept. Nil on failure.
std::unique_ptr<TPNGImage> UprightThumbnail(TGPImage& source, std::int32_t turn, const TRect& area) {
  Integer w = static_cast<Integer>(source.GetWidth()), h = static_cast<Integer>(source.GetHeight());
  if (w <= 0 || h <= 0) return nullptr;
  // The box the picture fits as it is stored: the area's sides swapped.
  Integer boxW = area.Width(), boxH = area.Height() + 2;
  // The turn is applied after the reduction, so a quarter turn needs the box on its side. With a
  // 175 by 135 box, a stored 4000 by 3000 picture is fitted into 135 by 175, becomes 135 by 101,
  // and is 101 by 135 once turned.
  if (SwapsSides(turn)) std::swap(boxW, boxH);
  // The cap of 1.0 keeps small pictures at their own size instead of enlarging them.
  const double scale = std::min(1.0, std::min(double(boxW) / w, double(boxH) / h));
  // A very long, thin picture could round to zero on its short side, so each side is kept at one
  // pixel or more.
  w = std::max<Integer>(1, static_cast<Integer>(std::lround(w * scale)));
  h = std::max<Integer>(1, static_cast<Integer>(std::lround(h * scale)));
  std::unique_ptr<TGPImage> small = source.GetThumbnailImage(static_cast<Cardinal>(w), static_cast<Cardinal>(h));
  // Only the small copy is turned, which costs far less than turning the full picture and leaves
  // the source as it was.
  if (!small || GdipImageRotateFlip(small->Native(), static_cast<RotateFlipType>(turn)) != Ok) return nullptr;
  auto upright = std::make_unique<TPNGImage>();
  upright->SetImage(std::move(small));
  return upright;
}

}  // namespace

void TSlide::SetPicture(const UnicodeString& file) {
  // The old picture goes first, so an empty name, a missing file or a failed load leaves the slide
  // without a picture instead of with the previous one.
  picture_.reset();
  if (!file.empty() && WideFileExists(file)) {
    try {
      TPNGImage image;
      image.LoadFromFile(file);
      // The reduction is made for the area as it is now, so the slide should have its final size
      // before this call; AddSlide fits the slides first for that reason.
      const TRect area = PictureRect();
      // Upright as the photo's file records it (a phone's photo stored on
      // its side), as its thumbnail and the player show it: the small
      // picture is made in the turned box, turned, and then taken.
      TGPImage* source = image.GetImage();
      const std::int32_t turn = source ? GdipRecordedRotateFlip(source->Native()) : 0;
      if (!turn) {
        picture_ = image.CreateThumbnail(area.Width(), area.Height() + 2);
      } else if (std::unique_ptr<TPNGImage> upright = UprightThumbnail(*source, turn, area)) {
        picture_ = upright->CreateThumbnail(area.Width(), area.Height() + 2);
      }
    } catch (const Exception&) {
      picture_.reset();  // an unreadable picture shows as none
    }
  }
  Invalidate();
}

// Changes made in code do not raise OnTitleChange; only a committed edit does. The same text
// returns early, with no new measuring or painting.
void TSlide::SetTitle(const UnicodeString& text) {
  if (text == title_) return;
  title_ = text;
  editor_->SetText(text);
  UpdateLabelText();
  Invalidate();
}

void TSlide::UpdateLabelText() {
  TCanvas* canvas = Canvas();
  // Text must be measured in the font that Paint will use, or the cut would not match the drawn
  // width.
  canvas->Font()->Assign(Font());
  const int width = LabelRect().Width();
  if (canvas->TextWidth(title_) <= width) {
    labelText_ = title_;
    return;
  }
  // With a width of 175 and "..." 9 wide, room is 157 and the loop stops at the first leading part
  // at least that wide. If room is zero or less, no character is taken and the label is just "
  // ...".
  const int room = width - 2 * canvas->TextWidth(u"...");
  size_t n = 0;
  while (n < title_.size() && canvas->TextWidth(title_.substr(0, n)) < room) ++n;
  labelText_ = title_.substr(0, n) + u" ...";
}

void TSlide::SetSelected(bool value) {
  if (value == selected_) return;
  if (value && strip_) {
    // The other slides are cleared before this one is marked, which keeps the selection single.
    // The nested calls pass false, so they neither recurse further nor raise an event.
    for (Integer i = 0; i < strip_->Count(); ++i)
      if (strip_->Slide(i) != this) strip_->Slide(i)->SetSelected(false);
    TCustomForm* form = GetParentForm(strip_);
    if (strip_->CanFocus() && form && form->Visible() && !strip_->Focused()) strip_->SetFocus();
  }
  selected_ = value;
  Invalidate();
  // Raised last, when the flags are settled, so a listener that asks for the selected slide gets
  // this one. Deselecting raises nothing.
  if (selected_ && strip_) strip_->SlideChanged(this);
}

void TSlide::BeginRename() {
  editor_->SetText(title_);
  editor_->SetVisible(true);
  editor_->BringToFront();
  // The editor must already be visible here, since a hidden control cannot take the focus.
  if (editor_->CanFocus()) editor_->SetFocus();
  editor_->SelectAll();
  Invalidate();
}

void TSlide::WMSetFocus(TMessage& m) {
  // While the title is being edited the focus belongs to the editor.
  if (editor_->Visible() && editor_->CanFocus()) {
    // The message is not passed on to the inherited handler in this case, as the focus has already
    // gone to the editor.
    editor_->SetFocus();
    return;
  }
  InheritedMessage(m);
}

void TSlide::EditorKeyDown(TObject*, Word& key, TShiftState) {
  if (key != VK_RETURN && key != VK_ESCAPE) return;
  // Set before the focus moves, because the editor's exit handler runs during that move and
  // EndRename reads the flag there.
  escaped_ = key == VK_ESCAPE;
  // Clearing the key marks it as handled, so the edit does not process Return or Esc any further.
  key = 0;
  // The strip taking the focus ends the edit (EditorExit).
  if (strip_ && strip_->CanFocus()) strip_->SetFocus();
  // Covers the case where the strip could not take the focus or no exit was raised; if the exit
  // already ended the edit, the editor is hidden and this is skipped.
  if (editor_->Visible()) EndRename();
}

void TSlide::EditorExit(TObject*) { EndRename(); }

void TSlide::EndRename() {
  // Hiding a focused editor can raise its exit again, which would come back here in the middle of
  // the work; ending_ stops that, and the visibility test stops calls made when no edit is open.
  if (ending_ || !editor_->Visible()) return;
  ending_ = true;
  const bool committed = !escaped_;
  // Cleared at once so that an earlier Esc cannot cancel the next edit.
  escaped_ = false;
  editor_->SetVisible(false);
  // An edit is kept only when someone listens for it; without a strip or a handler the old title
  // is put back, just as after Esc.
  if (committed && strip_ && strip_->OnTitleChange) {
    title_ = editor_->GetText();
    labelText_ = title_;
    Invalidate();
    // The title is already the new one when the handler runs, and the sender is the strip. The
    // slide's members are used after the handler returns, so the handler must not free this slide.
    strip_->OnTitleChange(strip_);
  } else {
    editor_->SetText(title_);
    Invalidate();
  }
  ending_ = false;
}

// ---- Painting -----------------------------------------------------------------------------------------------
void TSlide::Paint() {
  TCanvas* canvas = Canvas();
  const int w = Width(), h = Height();
  const TSlideLook look = SlideLookFor(selected_, hovered_, strip_ ? strip_->SelectedBorderColor() : TSlideThumb::kMarkerColor);
  // The body: two vertical gradients (top to middle, middle to bottom), the
  // corners cut diagonally.
  canvas->Brush()->SetColor(strip_ ? strip_->Color() : clWhite);
  canvas->FillRect(TRect(0, 0, w, h));
  const int half = std::max(1, h / 2);
  for (int y = 0; y < h; ++y) {
    // The halves meet without a step: at height 165, row 82 is exactly the middle colour and row
    // 164 exactly the bottom one. The two max calls avoid dividing by zero on a tiny slide.
    const TColor c = y < half ? Blend(look.Top, look.Middle, double(y) / half)
                              : Blend(look.Middle, look.Bottom, double(y - half) / std::max(1, h - 1 - half));
    // The inset shrinks from 4 on row 0 to 1 on row 3. At the bottom it is counted from one row
    // higher, because the outline ends there: at height 165, row 160 is inset by 1, row 163 by 4
    // and row 164 by 5.
    const int inset = std::max({0, kCornerCut - y, kCornerCut - (h - 2 - y)});
    canvas->Pen()->SetColor(c);
    canvas->MoveTo(inset, y);
    canvas->LineTo(std::max(inset, w - 1 - inset), y);
  }
  // The picture on its fill, in a one-pixel frame.
  const TRect area = PictureRect();
  if (look.PictureFill != clNone) {
    canvas->Brush()->SetColor(look.PictureFill);
    canvas->FillRect(area);
  }
  if (picture_ && !picture_->Empty()) {
    const int pw = picture_->Width(), ph = picture_->Height();
    // A picture two pixels taller than the area gets an offset of -1 and reaches one row past it
    // on both sides; the frame, drawn afterwards, covers those rows.
    canvas->Draw(area.Left + (area.Width() - pw) / 2, area.Top + (area.Height() - ph) / 2, picture_.get());
  }
  canvas->Brush()->SetColor(look.PictureFrame);
  canvas->FrameRect(TRect(area.Left - 1, area.Top - 1, area.Right + 1, area.Bottom + 1));
  // The rounded outline and its shadow.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Pen()->SetColor(kOutline);
  canvas->RoundRect(0, 0, w - 1, h - 1, 8, 8);
  // The shadow fades in two steps: each channel of the outline is 160, which becomes 192 here and
  // 223 for the corner pixels below.
  canvas->Pen()->SetColor(LightenColor(kOutline, 1.0 / 3));
  canvas->MoveTo(w - 1, 4);
  canvas->LineTo(w - 1, h - 3);
  canvas->MoveTo(4, h - 1);
  canvas->LineTo(w - 3, h - 1);
  canvas->Pen()->SetColor(LightenColor(kOutline, 2.0 / 3));
  canvas->MoveTo(w - 2, h - 3);
  canvas->LineTo(w - 2, h - 1);
  canvas->LineTo(w - 4, h - 1);
  canvas->Brush()->SetStyle(bsSolid);
  // The title, unless its editor covers it.
  if (!editor_->Visible()) {
    canvas->Font()->Assign(Font());
    TRect label = LabelRect();
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(label, labelText_, TTextFormat{tfCenter, tfSingleLine, tfNoPrefix});
    canvas->Brush()->SetStyle(bsSolid);
  }
}

// ---- Mouse ------------------------------------------------------------------------------------------------------
void TSlide::CMMouseEnter(TMessage& m) {
  InheritedMessage(m);
  hovered_ = true;
  Invalidate();
}

void TSlide::CMMouseLeave(TMessage& m) {
  InheritedMessage(m);
  hovered_ = false;
  Invalidate();
}

void TSlide::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  // Done for each button, so a right click also selects the slide that a popup menu would be
  // about.
  SetSelected(true);
  POINT p{};
  // The press is kept in screen coordinates because the slide moves under the pointer during a
  // drag, which makes its own coordinates useless for distance and direction. pressY_ is the grab
  // point within the slide and stays fixed.
  GetCursorPos(&p);
  pressScreen_ = TPoint(p.x, p.y);
  pressY_ = y;
  lastY_ = p.y;
  BringToFront();
  if (strip_) {
    if (editor_->Visible()) {
      if (editor_->CanFocus()) editor_->SetFocus();
    } else if (strip_->CanFocus() && !strip_->Focused()) {
      strip_->SetFocus();
    }
  }
  titleClick_ = LabelRect().Contains(TPoint(x, y));
  if (button == mbLeft && !editor_->Visible()) {
    dragging_ = true;
    // With the capture, moves and the release still reach the slide when the pointer leaves it.
    SetMouseCapture(true);
  }
}

void TSlide::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (dragging_ && shift.Contains(ssLeft) && strip_) strip_->DragStep(this, x, y);
}

void TSlide::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button != mbLeft) return;
  SetMouseCapture(false);
  // A plain click takes this path too: with no marker showing, the release just puts the slide
  // back in its slot. During an edit it is skipped.
  if (strip_ && !strip_->IsEditing()) strip_->DragRelease(this);
  dragging_ = false;
}

void TSlide::DblClick() {
  TCustomControl::DblClick();
  // Keeps further mouse moves of the second press from dragging the slide.
  dragging_ = false;
  // The event carries no position, so the answer was noted by MouseDown.
  if (titleClick_) {
    // A double click on the title opens its editor as it stands.
    editor_->SetText(title_);
    editor_->SetVisible(true);
    editor_->BringToFront();
    Invalidate();
    return;
  }
  if (strip_ && strip_->OnSlideDblClick) strip_->OnSlideDblClick(strip_);
}

// ---- TSlideThumb ----------------------------------------------------------------------------------------------------
LUMIVO_PUBLISHED(TSlideThumb) {
  // The defaults repeat the initial values of the two fields. They must stay equal, since a
  // property at its default is normally left out when a form is streamed.
  p.Enum(u"BorderStyle", BorderStyleTypeInfo, &TSlideThumb::BorderStyle, &TSlideThumb::SetBorderStyle)
      .Default(bsSingle)
   .Int(u"SelectedBorderColor", &TSlideThumb::SelectedBorderColor, &TSlideThumb::SetSelectedBorderColor)
      .Type(ColorTypeInfo).Default(14969872);
}

LUMIVO_MESSAGE_MAP(TSlideThumb) { m.On(WM_ERASEBKGND, &TSlideThumb::WMEraseBkgnd); }

namespace {
const TClassRegistration registration{TSlideThumb::StaticClass()};
}  // namespace

TSlideThumb::TSlideThumb(TComponent* owner) : TScrollingWinControl(owner) {
  // Runs before the marker exists, so Resize has to tolerate a null marker_.
  SetBounds(0, 0, 211, 346);
  SetColor(clWhite);
  SetDoubleBuffered(true);
  SetTabStop(true);
  HorzScrollBar()->SetVisible(false);
  VertScrollBar()->SetTracking(true);
  marker_ = new TShape(this);
  marker_->SetParent(this);
  marker_->SetVisible(false);
  marker_->Pen()->SetColor(kMarkerColor);
  marker_->Brush()->SetColor(kMarkerColor);
  marker_->SetBounds(4, 0, Width() - 8, kMarkerHeight);
  dragTimer_ = new TKXTimer(this);
  dragTimer_->SetEnabled(false);
  dragTimer_->SetInterval(kDragScrollInterval);
  dragTimer_->SetOnTimer([this](TObject*) { DragTimerTick(); });
}

TSlideThumb::~TSlideThumb() {
  // The timer is stopped and the listeners are dropped before the slides go, so nothing calls out
  // of a strip being torn down. The slides are freed here, while the strip is still whole, and so
  // are gone before the base class frees the components it owns.
  dragTimer_->SetEnabled(false);
  OnChange = nullptr;
  OnTitleChange = nullptr;
  slides_.Clear();
}

void TSlideThumb::CreateParams(TCreateParams& params) {
  TScrollingWinControl::CreateParams(params);
  params.Style |= WS_VSCROLL;
  if (borderStyle_ == bsSingle) {
    if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
    else params.Style |= WS_BORDER;
  }
}

void TSlideThumb::WMEraseBkgnd(TMessage& m) {
  if (HDC dc = reinterpret_cast<HDC>(m.WParam)) {
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
    // The device context is only borrowed from the message, so it is detached before the canvas is
    // destroyed.
    canvas.SetHandle(nullptr);
  }
  // Tells Windows that the background is done, so it is not erased a second time.
  m.Result = 1;
}

void TSlideThumb::SetBorderStyle(TBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  // The border is a window style set in CreateParams, so the window has to be made again for it to
  // change.
  RecreateWnd();
}

void TSlideThumb::SetSelectedBorderColor(TColor value) {
  if (value == selectedBorderColor_) return;
  selectedBorderColor_ = value;
  if (TSlide* slide = SelectedSlide()) slide->Invalidate();
}

Integer TSlideThumb::FirstSlideHeight() const { return Count() > 0 ? slides_[0]->Height() : kSlideHeight; }

// With slides 165 high the slots start at 12, 189 and 366. An index equal to Count() is useful
// too: it gives the place just after the last slide, where the marker may have to stand.
Integer TSlideThumb::SlotTop(Integer index) const { return index * (FirstSlideHeight() + kGap) + kGap; }

Integer TSlideThumb::IndexAtPosition(Integer y) const {
  if (Count() == 0) return -1;
  // With slides 165 high this is 177 / 2 = 88, so y = 100 still belongs to slot 0 (top 12) and y =
  // 101 to slot 1 (top 189).
  const Integer half = (slides_[Count() - 1]->Height() + kGap) / 2;
  for (Integer i = 0; i < Count(); ++i)
    if (std::abs(SlotTop(i) - y) <= half) return i;
  return Count() - 1;
}

Integer TSlideThumb::ScrollPosition() const { return VertScrollBar()->ScrollPos(); }

void TSlideThumb::SetScrollPosition(Integer value) { VertScrollBar()->SetPosition(value); }

// Only sizes change here and each top is kept. It must run before LayoutSlides, because the slots
// are spaced by the first slide's height. A client width of 226 gives slides of 193 by 165.
void TSlideThumb::FitSlides() {
  const int width = std::max(1, const_cast<TSlideThumb*>(this)->ClientWidth() - kWidthLess);
  const int height = SlideHeightFor(width);
  for (Integer i = 0; i < Count(); ++i) slides_[i]->SetBounds(kSlideLeft, slides_[i]->Top(), width, height);
  marker_->SetWidth(std::max(0, Width() - 8));
}

void TSlideThumb::LayoutSlides(Integer from, Integer to, bool force, bool pumping) {
  // Also covers the empty strip, for which LayoutAll passes 0 and -1.
  if (from > to || from < 0 || to >= Count()) return;
  for (Integer i = from; i <= to; ++i) {
    TSlide* slide = slides_[i];
    const int top = SlotTop(i) - ScrollPosition();
    if (force || slide->Top() != top) {
      slide->SetTop(top);
      // Painted at once, so that the slides move visibly one after another.
      // Only painting: input handled here would run inside the caller's
      // change of the strip (a click that filled it again freed the slide
      // being added).
      if (pumping && Visible()) Update();
    }
  }
}

// The slide joins the list before it is fitted, so that it gets a size and a slot, and the picture
// comes last because it is reduced to the fitted size. The strip owns the returned slide, which is
// not selected.
TSlide* TSlideThumb::AddSlide(const UnicodeString& title, const UnicodeString& pictureFile) {
  auto* slide = new TSlide(this);
  slide->SetParent(this);
  slide->SetPopupMenu(PopupMenu());
  slides_.Add(slide);
  slide->SetTitle(title);
  Refit(true);
  slide->SetPicture(pictureFile);
  return slide;
}

void TSlideThumb::DeleteSlide(Integer index) {
  if (index < 0 || index >= Count()) return;
  slides_.Delete(index);
  // Selects the slide that moved up into the gap, or the new last one: after deleting index 4 of
  // 5, index 3. OnChange fires from here, before the slides are laid out again; deleting the only
  // slide raises none.
  if (Count() > 0) SelectSlide(std::min(index, Count() - 1));
  Refit(false);
}

void TSlideThumb::Clear() {
  // The drag is dropped before the slides are freed, as the timer would otherwise go on using the
  // dragged one.
  dragSlide_ = nullptr;
  dragTimer_->SetEnabled(false);
  slides_.Clear();
  marker_->SetVisible(false);
  SetScrollPosition(0);
  UpdateScrollBars();
}

void TSlideThumb::DeleteSelectedSlide() {
  const Integer index = SelectedIndex();
  if (index >= 0) DeleteSlide(index);
}

void TSlideThumb::MoveSlide(Integer from, Integer to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count()) return;
  slides_.Move(from, to);
  // Only the slots between the two positions get a different slide, so the rest are left alone.
  LayoutSlides(std::min(from, to), std::max(from, to), true, true);
  TSlide* slide = slides_[to];
  // Brings a slide that landed out of view back in with one gap to spare. For slot 5, slides 165
  // high and a strip 346 high, the position is 897 + 165 - 346 + 12 = 728, which puts the slide's
  // bottom at 334.
  if (slide->Top() < 0) SetScrollPosition(SlotTop(to) - kGap);
  else if (slide->Top() > Height()) SetScrollPosition(SlotTop(to) + slide->Height() - Height() + kGap);
}

void TSlideThumb::SelectSlide(Integer index) {
  if (index < 0 || index >= Count()) return;
  // Clearing everything first means SetSelected sees a change, so OnChange fires even when this
  // slide was already the selected one.
  DeselectAll();
  slides_[index]->SetSelected(true);
}

Integer TSlideThumb::SelectedIndex() const {
  for (Integer i = 0; i < Count(); ++i)
    if (slides_[i]->Selected()) return i;
  return -1;
}

TSlide* TSlideThumb::SelectedSlide() const {
  const Integer index = SelectedIndex();
  return index >= 0 ? slides_[index] : nullptr;
}

bool TSlideThumb::IsEditing() const {
  const TSlide* slide = SelectedSlide();
  return slide && slide->Editor()->Visible();
}

void TSlideThumb::DeselectAll() {
  for (Integer i = 0; i < Count(); ++i) slides_[i]->SetSelected(false);
}

void TSlideThumb::SlideChanged(TSlide*) {
  if (OnChange) OnChange(this);
}

void TSlideThumb::Resize() {
  TScrollingWinControl::Resize();
  if (!marker_) return;  // still being made
  if (Count() == 0) {
    marker_->SetWidth(std::max(0, Width() - 8));
    return;
  }
  Refit(false);
}

void TSlideThumb::Refit(bool pumping) {
  // The scroll bar coming or going changes the client width, and with it
  // the slides' sizes and the range: settled in two rounds at most.
  for (int round = 0; round < 2; ++round) {
    const int width = ClientWidth();
    FitSlides();
    // Painting slide by slide is kept to the first round, so a second round corrects the sizes
    // without showing the movement again.
    LayoutAll(pumping && round == 0);
    UpdateScrollBars();
    if (ClientWidth() == width) break;
  }
}

void TSlideThumb::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TScrollingWinControl::MouseDown(button, shift, x, y);
  if (CanFocus() && !Focused()) SetFocus();
}

void TSlideThumb::WheelBy(int delta) {
  if (Count() == 0 || !VertScrollBar()->IsScrollBarVisible()) return;
  // One wheel notch moves by a whole slot, 177 pixels with slides 165 high.
  SetScrollPosition(ScrollPosition() + delta * (FirstSlideHeight() + kGap));
}

bool TSlideThumb::DoMouseWheelDown(TShiftState shift, TPoint mousePos) {
  if (!TScrollingWinControl::DoMouseWheelDown(shift, mousePos)) WheelBy(1);
  return true;
}

bool TSlideThumb::DoMouseWheelUp(TShiftState shift, TPoint mousePos) {
  if (!TScrollingWinControl::DoMouseWheelUp(shift, mousePos)) WheelBy(-1);
  return true;
}

void TSlideThumb::ScrollLine(bool down) { Perform(WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0); }

// ---- Dragging a slide ----------------------------------------------------------------------------------------------
int TSlideThumb::MarginP() const { return marker_->Height() + 6; }

void TSlideThumb::DragStep(TSlide* slide, int x, int y) {
  POINT screen{};
  GetCursorPos(&screen);
  dragSlide_ = slide;
  dragPoint_ = TPoint(x, y);
  // 1. The cursor: a drag inside the client area once far enough from the press.
  const TPoint inStrip = ScreenToClient(TPoint(screen.x, screen.y));
  const bool inside = ClientRect().Contains(inStrip);
  const double distance = std::hypot(double(screen.x - slide->pressScreen_.X), double(screen.y - slide->pressScreen_.Y));
  const bool dragCursor = inside && distance >= kDragThreshold;
  slide->SetCursor(inside ? (dragCursor ? crDrag : crDefault) : crNoDrop);
  // 2. Direction.
  if (screen.y != slide->lastY_) slide->movingUp_ = screen.y < slide->lastY_;
  slide->lastY_ = screen.y;
  // 3. Scrolling by itself near the edges.
  const bool scrolled = AutoScrollStep(slide, dragCursor);
  // The timer runs on only while a step really scrolled, so it stops at the end of the range or
  // away from the edges.
  dragTimer_->SetEnabled(scrolled);
  // 4.-6. The slide follows the cursor; the marker shows the target slot.
  MoveDraggedSlide(slide, y);
}

bool TSlideThumb::AutoScrollStep(TSlide* slide, bool dragCursor) {
  const int p = MarginP();
  const int top = slide->Top(), h = slide->Height();
  const Integer own = slide->Index();
  // Downward scrolling needs the slide's bottom within the margin of the strip's bottom: with a
  // strip 346 high, a slide of 165 and a margin of 8, from top 173 on. Unlike the upward case, it
  // also waits for the drag cursor.
  if (top > 0 && !slide->movingUp_ && top >= Height() - h - p && dragCursor) {
    bool down = false;
    if (own < Count() - 1) down = top < slides_[Count() - 1]->Top() + p + h;
    else if (Count() >= 2) down = top < slides_[Count() - 2]->Top() + 2 * (p + h);
    if (down) {
      const Integer before = ScrollPosition();
      ScrollLine(true);
      if (Application) Application->ProcessMessages();
      // Comparing positions shows whether the scroll had any effect; at the end of the range it
      // has none.
      return ScrollPosition() != before;
    }
  } else if (top <= 0 && slide->movingUp_) {
    const Integer before = ScrollPosition();
    ScrollLine(false);
    if (Application) Application->ProcessMessages();
    return ScrollPosition() != before;
  }
  return false;
}

void TSlideThumb::MoveDraggedSlide(TSlide* slide, int y) {
  const int p = MarginP();
  const int clientH = ClientHeight();
  // The slide shifts by the pointer's distance from the grab point, which keeps that point under
  // the pointer.
  int top = std::max(0, slide->Top() + (y - slide->pressY_));
  top = std::min(top, clientH - p);
  if (!VertScrollBar()->IsScrollBarVisible()) {
    const Integer own = slide->Index();
    const bool lastOutside = own == Count() - 1 && SlotTop(own) + slide->Height() > clientH;
    // Without a scroll bar the whole slide is kept in view, except a last slide whose slot already
    // reaches past the client area.
    if (!lastOutside) top = std::min(top, clientH - slide->Height() - p);
  }
  top = std::max(0, top);
  if (top != slide->Top()) {
    slide->SetTop(top);
    Invalidate();
  }
  const Integer own = slide->Index();
  const Integer target = IndexAtPosition(ScrollPosition() + top);
  if (target == own) {
    // The hidden marker also tells DragRelease that there is nothing to reorder.
    marker_->SetVisible(false);
    return;
  }
  if (!slide->movingUp_) {
    // A slide dragged down lands after the target, so the marker goes in the gap below it: from 0
    // to target 2 it stands above slot 3, at 543 - 7 = 536. The 7 centres the two-pixel marker in
    // the 12-pixel gap, with five pixels on each side.
    const Integer t = target >= own ? target + 1 : target;
    marker_->SetTop(SlotTop(t) - 7 - ScrollPosition());
  } else if (target != own + 1 && ScrollPosition() + top < SlotTop(Count() - 1) + FirstSlideHeight() / 2) {
    marker_->SetTop(SlotTop(target) - 7 - ScrollPosition());
  }
  marker_->SetVisible(true);
  marker_->BringToFront();
}

void TSlideThumb::DragTimerTick() {
  // The pointer rests near an edge: the strip goes on scrolling, and the
  // slide goes on following it.
  if (!dragSlide_ || !dragSlide_->dragging_) {
    dragTimer_->SetEnabled(false);
    return;
  }
  if (!AutoScrollStep(dragSlide_, true)) dragTimer_->SetEnabled(false);
  // Passing the grab point as y means no movement of the pointer, so only the limits and the
  // marker are worked out again after the scroll.
  MoveDraggedSlide(dragSlide_, dragSlide_->pressY_);
}

void TSlideThumb::DragRelease(TSlide* slide) {
  dragTimer_->SetEnabled(false);
  dragSlide_ = nullptr;
  slide->SetCursor(crDefault);
  slide->dragging_ = false;
  // Taken before the move, because OnExchange reports the old position as well.
  const Integer own = slide->Index();
  // Raised on each release and before any reordering, so listeners still see the old order here.
  SlideChanged(slide);
  if (marker_->Visible()) {
    const Integer target = IndexAtPosition(ScrollPosition() + slide->Top());
    marker_->SetVisible(false);
    MoveSlide(own, target);
    // The strip has already reordered its own slides by now, so the listener only has to bring its
    // own data into line.
    if (OnExchange) OnExchange(this, own, target);
  } else {
    // Forced, with no marker showing: the slide snaps back from where it was dragged to its own
    // slot.
    LayoutSlides(own, own, true, false);
  }
}
