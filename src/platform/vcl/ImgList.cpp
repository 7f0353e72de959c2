// Image lists: equally sized 32-bit images with straight alpha.
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Persistent.h"
#include "platform/rtl/TypInfo.h"

// Publishes the properties with their accessors and default values. The pictures are not among
// them: they travel as the binary property "Bitmap" set up in DefineProperties.
LUMIVO_PUBLISHED(TCustomImageList) {
  p.Int(u"Width", &TCustomImageList::Width, &TCustomImageList::SetWidth).Default(16)
   .Int(u"Height", &TCustomImageList::Height, &TCustomImageList::SetHeight).Default(16)
   .Int(u"BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor).Type(ColorTypeInfo).Default(clNone)
   .Int(u"BlendColor", &TCustomImageList::BlendColor, &TCustomImageList::SetBlendColor).Type(ColorTypeInfo)
       .Default(clNone)
   .Bool(u"Masked", &TCustomImageList::Masked, &TCustomImageList::SetMasked).Default(true)
   .Event(u"OnChange", &TCustomImageList::OnChange);
}
LUMIVO_IMPLEMENT_CLASS(TImageList)
LUMIVO_IMPLEMENT_CLASS(TDragImageList)

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

// Sizes below 1 are raised to 1, because Add and ReadData divide by the width.
TCustomImageList::TCustomImageList(int width, int height) : TComponent(nullptr) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

TCustomImageList::~TCustomImageList() { EndDrag(); }

// A real change of size empties the list, since the stored images have the old size and are not
// rescaled. Setting the present size keeps them and raises no change event.
void TCustomImageList::SetSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  images_.clear();
  Change();
}

namespace {
// A 32-bit copy of any bitmap, B G R A per pixel.
std::unique_ptr<TBitmap> As32Bit(const TBitmap& source, bool& hasAlpha) {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(const_cast<TBitmap*>(&source));
  // Read from the source, as the copy is 32-bit in any case after the conversion below.
  bool was32 = source.PixelFormat() == pf32bit;
  copy->SetPixelFormat(pf32bit);
  hasAlpha = false;
  // The alpha bytes count only if the source had 32 bits, does not declare them ignored, and at
  // least one is non-zero. Bitmaps whose fourth byte was left at 0 would otherwise become fully
  // invisible.
  if (was32 && source.AlphaFormat() != afIgnored) {
    for (int y = 0; y < copy->Height() && !hasAlpha; ++y) {
      auto* row = static_cast<Byte*>(copy->ScanLine(y));
      for (int x = 0; x < copy->Width(); ++x)
        if (row[x * 4 + 3] != 0) {
          hasAlpha = true;
          break;
        }
    }
  }
  return copy;
}
}  // namespace

// Cuts one image of the list's size out of source, starting at column sx. Transparency comes from
// the source's alpha, from the mask and from the key colour; any of them can clear a pixel. The
// result is 32-bit and exactly width_ by height_, which WriteData relies on.
std::unique_ptr<TBitmap> TCustomImageList::MakeImage(const TBitmap& source, int sx, const TBitmap* mask,
                                                     TColor maskColor, bool useMaskColor) const {
  bool hasAlpha = false;
  auto src = As32Bit(source, hasAlpha);
  std::unique_ptr<TBitmap> maskBits;
  if (mask && !mask->Empty()) {
    bool unused = false;
    maskBits = As32Bit(*mask, unused);
  }
  COLORREF key = ColorToRGB(maskColor);
  auto image = std::make_unique<TBitmap>();
  image->SetPixelFormat(pf32bit);
  image->SetSize(width_, height_);
  image->SetAlphaFormat(afDefined);
  for (int y = 0; y < height_; ++y) {
    auto* out = static_cast<Byte*>(image->ScanLine(y));
    // Starts each row transparent, so the parts not covered by a smaller source stay that way.
    std::memset(out, 0, static_cast<size_t>(width_) * 4);
    if (y >= src->Height()) continue;
    auto* in = static_cast<Byte*>(src->ScanLine(y));
    const Byte* m = maskBits && y < maskBits->Height() ? static_cast<Byte*>(maskBits->ScanLine(y)) : nullptr;
    for (int x = 0; x < width_; ++x) {
      int ix = sx + x;
      if (ix >= src->Width()) break;
      const Byte* p = in + ix * 4;
      Byte* q = out + x * 4;
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
      q[3] = hasAlpha ? p[3] : 255;
      // Any non-black mask pixel makes the image pixel transparent. The mask is read at the same
      // column as the source, so it has to be a strip laid out alike.
      if (m && ix < maskBits->Width() && (m[ix * 4] | m[ix * 4 + 1] | m[ix * 4 + 2]) != 0) q[3] = 0;
      // The bytes lie as B, G, R, while RGB takes red first, hence the reversed indexes.
      if (useMaskColor && RGB(p[2], p[1], p[0]) == key) q[3] = 0;
      if (q[3] == 0) q[0] = q[1] = q[2] = 0;
    }
  }
  return image;
}

// Stores one image: at an index in range it replaces the old one, otherwise it appends. It does
// not call Change, so that callers adding several raise a single event.
void TCustomImageList::AddOne(const TBitmap& source, int sx, const TBitmap* mask, TColor maskColor,
                              bool useMaskColor, int at) {
  auto image = MakeImage(source, sx, mask, maskColor, useMaskColor);
  if (at < 0 || at >= Count())
    images_.push_back(std::move(image));
  else
    images_[static_cast<size_t>(at)] = std::move(image);
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  if (!image || image->Empty()) return -1;
  int first = Count();
  // A wide bitmap is a strip of images. At a list width of 16, a 50 pixel bitmap gives 3 and the
  // last 2 columns are dropped; a 10 pixel one still gives 1, padded with transparent columns.
  int n = std::max(1, image->Width() / width_);
  for (int i = 0; i < n; ++i) AddOne(*image, i * width_, mask, clNone, false, -1);
  Change();
  return first;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  if (!image || image->Empty()) return -1;
  int first = Count();
  int n = std::max(1, image->Width() / width_);
  // Passing clNone as the mask colour turns the key test off.
  for (int i = 0; i < n; ++i) AddOne(*image, i * width_, nullptr, maskColor, maskColor != clNone, -1);
  Change();
  return first;
}

int TCustomImageList::AddIcon(TIcon* icon) {
  if (!icon || icon->Empty()) return -1;
  // Drawn over a key colour that then becomes transparent.
  constexpr TColor key = static_cast<TColor>(0x00FE01FE);
  // With 24 bits there is no alpha to consider, so MakeImage starts from opaque pixels and the key
  // colour alone decides what becomes transparent.
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(width_, height_);
  b.Canvas()->Brush()->SetColor(key);
  b.Canvas()->FillRect(TRect(0, 0, width_, height_));
  icon->Draw(b.Canvas(), TRect(0, 0, width_, height_));
  int index = Count();
  AddOne(b, 0, nullptr, key, true, -1);
  Change();
  return index;
}

void TCustomImageList::AddImages(TCustomImageList* value) {
  // Adding a list to itself is refused: the loop would append to the vector it is walking through.
  if (!value || value == this) return;
  // The images are cut or padded to this list's size, not stretched.
  for (const auto& image : value->images_) AddOne(*image, 0, nullptr, clNone, false, -1);
  Change();
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
  if (index < 0 || index >= Count() || !image) return;
  // Only the leftmost image of a wider bitmap is used.
  AddOne(*image, 0, mask, clNone, false, index);
  Change();
}

void TCustomImageList::ReplaceMasked(int index, TBitmap* image, TColor maskColor) {
  if (index < 0 || index >= Count() || !image) return;
  AddOne(*image, 0, nullptr, maskColor, true, index);
  Change();
}

void TCustomImageList::Delete(int index) {
  // The index -1 stands for all images; other indexes out of range are ignored without a change
  // event.
  if (index == -1) {
    Clear();
    return;
  }
  if (index < 0 || index >= Count()) return;
  images_.erase(images_.begin() + index);
  Change();
}

void TCustomImageList::Clear() {
  if (images_.empty()) return;
  images_.clear();
  Change();
}

void TCustomImageList::Move(int curIndex, int newIndex) {
  if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count() || curIndex == newIndex) return;
  auto image = std::move(images_[static_cast<size_t>(curIndex)]);
  images_.erase(images_.begin() + curIndex);
  // newIndex is the position in the finished list: moving 0 to 2 in a, b, c gives b, c, a.
  images_.insert(images_.begin() + newIndex, std::move(image));
  Change();
}

// The common end of the drawing methods. An enabled image is drawn as stored; a disabled one is
// drawn from a greyed copy, so the list itself stays unchanged.
void TCustomImageList::DrawImage(HDC dc, const TRect& rect, int index, bool enabled) {
  if (index < 0 || index >= Count() || !dc) return;
  TBitmap* image = images_[static_cast<size_t>(index)].get();
  std::unique_ptr<TBitmap> grey;
  if (!enabled) {
    grey = std::make_unique<TBitmap>();
    grey->Assign(image);
    grey->SetAlphaFormat(afDefined);
    for (int y = 0; y < grey->Height(); ++y) {
      auto* row = static_cast<Byte*>(grey->ScanLine(y));
      for (int x = 0; x < grey->Width(); ++x) {
        Byte* p = row + x * 4;
        // Weighted brightness of the B, G, R bytes, then lifted into the range 128 to 255 and
        // drawn at half the alpha. Pure red gives 76, which becomes 166, and an alpha of 255
        // becomes 127.
        Byte g = static_cast<Byte>((p[0] * 11 + p[1] * 59 + p[2] * 30) / 100);
        g = static_cast<Byte>(128 + g / 2);
        p[0] = p[1] = p[2] = g;
        p[3] = static_cast<Byte>(p[3] / 2);
      }
    }
    image = grey.get();
  }
  TCanvas canvas;
  canvas.SetHandle(dc);
  image->Draw(&canvas, rect);
  // The device context belongs to the caller, so the canvas gives it up before it is destroyed.
  canvas.SetHandle(nullptr);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
  if (!canvas) return;
  DrawImage(canvas->Handle(), Bounds(x, y, width_, height_), index, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type,
                            bool enabled) {
  Draw(canvas, x, y, index, enabled);
}

void TCustomImageList::StretchDraw(TCanvas* canvas, const TRect& rect, int index, bool enabled) {
  if (!canvas) return;
  DrawImage(canvas->Handle(), rect, index, enabled);
}

// Copies an image out. Without a background colour the copy keeps its alpha; with one it is
// blended into an opaque picture. For a bad index the target is left untouched.
bool TCustomImageList::GetBitmap(int index, TBitmap* image) {
  if (!image || index < 0 || index >= Count()) return false;
  image->Assign(images_[static_cast<size_t>(index)].get());
  if (bkColor_ != clNone) {
    COLORREF bk = ColorToRGB(bkColor_);
    for (int y = 0; y < image->Height(); ++y) {
      auto* row = static_cast<Byte*>(image->ScanLine(y));
      for (int x = 0; x < image->Width(); ++x) {
        Byte* p = row + x * 4;
        int a = p[3];
        // Straight alpha blend: a value of 200 over a background of 0 at alpha 128 gives 100.
        // Alpha 0 yields the background and 255 the image.
        p[0] = static_cast<Byte>((p[0] * a + GetBValue(bk) * (255 - a)) / 255);
        p[1] = static_cast<Byte>((p[1] * a + GetGValue(bk) * (255 - a)) / 255);
        p[2] = static_cast<Byte>((p[2] * a + GetRValue(bk) * (255 - a)) / 255);
        p[3] = 255;
      }
    }
    image->SetAlphaFormat(afIgnored);
  }
  return true;
}

void TCustomImageList::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCustomImageList*>(source);
  if (!other) {
    TComponent::Assign(source);
    return;
  }
  // Assigning to itself would clear the very images to be copied.
  if (other == this) return;
  // The size has to be taken over before the loop below, since MakeImage cuts to the current width
  // and height. The images become separate copies, so later changes to one list do not show in the
  // other.
  width_ = other->width_;
  height_ = other->height_;
  bkColor_ = other->bkColor_;
  blendColor_ = other->blendColor_;
  drawingStyle_ = other->drawingStyle_;
  masked_ = other->masked_;
  images_.clear();
  for (const auto& image : other->images_) AddOne(*image, 0, nullptr, clNone, false, -1);
  Change();
}

void TCustomImageList::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  // The last argument tells the writer whether there is anything to store: an empty list writes no
  // "Bitmap" property.
  filer.DefineBinaryProperty(
      u"Bitmap", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, !images_.empty());
}

void TCustomImageList::ReadData(TStream& stream) {
  TBitmap strip;
  strip.LoadFromStream(stream);
  // Cleared only after the strip was read, so an exception while loading leaves the old images in
  // place.
  images_.clear();
  // A 32-bit strip may come back with its alpha marked as ignored; without this, As32Bit would not
  // look at the alpha and transparent pixels would turn opaque.
  if (strip.PixelFormat() == pf32bit && strip.AlphaFormat() == afIgnored) strip.SetAlphaFormat(afDefined);
  // Needs the width the strip was written with: 48 pixels at a width of 16 are 3 images. An
  // incomplete image at the end is dropped.
  int n = strip.Width() / width_;
  for (int i = 0; i < n; ++i) AddOne(strip, i * width_, nullptr, clNone, false, -1);
  Change();
}

// Writes all images side by side as one 32-bit bitmap, the layout ReadData cuts apart again.
void TCustomImageList::WriteData(TStream& stream) {
  TBitmap strip;
  strip.SetPixelFormat(pf32bit);
  strip.SetSize(width_ * Count(), height_);
  strip.SetAlphaFormat(afDefined);
  for (int i = 0; i < Count(); ++i) {
    TBitmap* image = images_[static_cast<size_t>(i)].get();
    // Copies row by row, each image at its own byte offset: image 2 at a width of 16 starts at
    // byte 128 of the row.
    for (int y = 0; y < height_; ++y)
      std::memcpy(static_cast<Byte*>(strip.ScanLine(y)) + static_cast<size_t>(i) * width_ * 4, image->ScanLine(y),
                  static_cast<size_t>(width_) * 4);
  }
  strip.SaveToStream(stream);
}

void TCustomImageList::Change() {
  if (OnChange) OnChange(this);
}
