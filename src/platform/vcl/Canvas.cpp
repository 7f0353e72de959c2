#include "platform/vcl/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/rtl/TypInfo.h"

// ---- Colours and font handles ----------------------------------------------------------------

COLORREF ColorToRGB(TColor color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}

namespace {

struct FontKey {
  UnicodeString name;
  Integer height;
  Cardinal style;
  Integer charset;
  Integer pitch;
  auto Tie() const { return std::tie(name, height, style, charset, pitch); }
  bool operator<(const FontKey& o) const { return Tie() < o.Tie(); }
};

// Fonts of the program are few (a handful of faces and sizes), so handles
// are shared for the whole run; the cache is emptied only if it grows wild.
constexpr size_t kMaxCachedFonts = 512;

std::mutex& FontCacheLock() {
  static std::mutex m;
  return m;
}
std::map<FontKey, HFONT>& FontCache() {
  static std::map<FontKey, HFONT> cache;
  return cache;
}

}  // namespace

HFONT GetFontHandle(const TFont& font) {
  FontKey key{font.Name(), font.Height(), font.Style().ToInt(), font.Charset(), font.Pitch()};
  std::lock_guard<std::mutex> guard(FontCacheLock());
  auto& cache = FontCache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() >= kMaxCachedFonts) {
    // Handles still selected somewhere stay alive there until replaced.
    for (auto& entry : cache) DeleteObject(entry.second);
    cache.clear();
  }
  LOGFONTW lf;
  lf.lfHeight = font.Height();
  lf.lfWeight = font.Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.Style().Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = font.Style().Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = font.Style().Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = font.Charset();
  lf.lfPitchAndFamily = font.Pitch() == fpFixed ? FIXED_PITCH : font.Pitch() == fpVariable ? VARIABLE_PITCH
                                                                                            : DEFAULT_PITCH;
  const UnicodeString& name = font.Name();
  size_t n = std::min<size_t>(name.size(), LF_FACESIZE - 1);
  std::copy_n(name.data(), n, lf.lfFaceName);
  lf.lfFaceName[n] = 0;
  HFONT handle = CreateFontIndirectW(&lf);
  if (handle) cache.emplace(std::move(key), handle);
  return handle;
}

bool FontFromHandle(HFONT handle, TFont& font) {
  LOGFONTW lf;
  if (GetObjectW(handle, sizeof(lf), &lf) != static_cast<int>(sizeof(lf))) return false;
  UnicodeString name(lf.lfFaceName);
  TFontStyles style;
  if (lf.lfWeight >= FW_SEMIBOLD) style << fsBold;
  if (lf.lfItalic) style << fsItalic;
  if (lf.lfUnderline) style << fsUnderline;
  if (lf.lfStrikeOut) style << fsStrikeOut;
  TNotifyEvent saved = std::move(font.OnChange);
  font.OnChange = nullptr;
  if (!name.empty()) font.SetName(name);
  if (lf.lfHeight != 0) font.SetHeight(lf.lfHeight);
  font.SetStyle(style);
  font.SetCharset(lf.lfCharSet);
  font.SetPitch((lf.lfPitchAndFamily & 3) == FIXED_PITCH ? fpFixed
                : (lf.lfPitchAndFamily & 3) == VARIABLE_PITCH ? fpVariable
                                                              : fpDefault);
  font.OnChange = std::move(saved);
  if (font.OnChange) font.OnChange(&font);
  return true;
}

// ---- Pens and brushes ----------------------------------------------------------------------------

static constexpr const char16_t* kPenStyleNames[] = {u"psSolid",      u"psDash",  u"psDot",
                                                     u"psDashDot",    u"psDashDotDot", u"psClear",
                                                     u"psInsideFrame", u"psUserStyle", u"psAlternate"};
const TEnumTypeInfo PenStyleTypeInfo(u"TPenStyle", kPenStyleNames);
static constexpr const char16_t* kPenModeNames[] = {
    u"pmBlack",        u"pmWhite",       u"pmNop",        u"pmNot",   u"pmCopy",    u"pmNotCopy",
    u"pmMergePenNot",  u"pmMaskPenNot",  u"pmMergeNotPen", u"pmMaskNotPen", u"pmMerge", u"pmNotMerge",
    u"pmMask",         u"pmNotMask",     u"pmXor",        u"pmNotXor"};
const TEnumTypeInfo PenModeTypeInfo(u"TPenMode", kPenModeNames);
static constexpr const char16_t* kBrushStyleNames[] = {u"bsSolid",      u"bsClear",      u"bsHorizontal",
                                                       u"bsVertical",   u"bsFDiagonal",  u"bsBDiagonal",
                                                       u"bsCross",      u"bsDiagCross"};
const TEnumTypeInfo BrushStyleTypeInfo(u"TBrushStyle", kBrushStyleNames);

LUMIVO_IMPLEMENT_CLASS(TGraphicsObject)

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

LUMIVO_PUBLISHED(TPen) {
  p.Int(u"Color", &TPen::Color, &TPen::SetColor).Type(ColorTypeInfo).Default(clBlack)
   .Enum(u"Mode", PenModeTypeInfo, &TPen::Mode, &TPen::SetMode).Default(pmCopy)
   .Enum(u"Style", PenStyleTypeInfo, &TPen::Style, &TPen::SetStyle).Default(psSolid)
   .Int(u"Width", &TPen::Width, &TPen::SetWidth).Default(1);
}

TPen::~TPen() { FreeHandle(); }

void TPen::FreeHandle() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
}

void TPen::Changed() {
  FreeHandle();
  TGraphicsObject::Changed();
}

void TPen::SetColor(TColor value) {
  if (color_ == value) return;
  color_ = value;
  Changed();
}

void TPen::SetWidth(Integer value) {
  if (value < 0) value = 0;
  if (width_ == value) return;
  width_ = value;
  Changed();
}

void TPen::SetStyle(TPenStyle value) {
  if (style_ == value) return;
  style_ = value;
  Changed();
}

void TPen::SetMode(TPenMode value) {
  if (mode_ == value) return;
  mode_ = value;
  Changed();
}

HPEN TPen::Handle() {
  if (!handle_) {
    static constexpr int kStyles[] = {PS_SOLID, PS_DASH,        PS_DOT,   PS_DASHDOT, PS_DASHDOTDOT,
                                      PS_NULL,  PS_INSIDEFRAME, PS_SOLID, PS_DOT};
    handle_ = CreatePen(kStyles[style_], width_, ColorToRGB(color_));
  }
  return handle_;
}

void TPen::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TPen*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  color_ = other->color_;
  width_ = other->width_;
  style_ = other->style_;
  mode_ = other->mode_;
  Changed();
}

LUMIVO_PUBLISHED(TBrush) {
  p.Int(u"Color", &TBrush::Color, &TBrush::SetColor).Type(ColorTypeInfo).Default(clWhite)
   .Enum(u"Style", BrushStyleTypeInfo, &TBrush::Style, &TBrush::SetStyle).Default(bsSolid);
}

TBrush::~TBrush() { FreeHandle(); }

void TBrush::FreeHandle() {
  if (handle_ && ownsHandle_) DeleteObject(handle_);
  handle_ = nullptr;
  ownsHandle_ = false;
}

void TBrush::Changed() {
  FreeHandle();
  TGraphicsObject::Changed();
}

void TBrush::SetColor(TColor value) {
  if (color_ == value && style_ != bsClear) return;
  color_ = value;
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
  if (style_ == value) return;
  style_ = value;
  Changed();
}

void TBrush::SetBitmap(TBitmap* value) {
  if (bitmap_ == value) return;
  bitmap_ = value;
  Changed();
}

HBRUSH TBrush::Handle() {
  if (!handle_) {
    ownsHandle_ = true;
    if (bitmap_ && !bitmap_->Empty()) {
      handle_ = CreatePatternBrush(bitmap_->Handle());
    } else {
      switch (style_) {
        case bsSolid: handle_ = CreateSolidBrush(ColorToRGB(color_)); break;
        case bsClear:
          handle_ = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
          ownsHandle_ = false;
          break;
        default: {
          static constexpr int kHatches[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                                             HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
          handle_ = CreateHatchBrush(kHatches[style_], ColorToRGB(color_));
        }
      }
    }
  }
  return handle_;
}

void TBrush::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TBrush*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  color_ = other->color_;
  style_ = other->style_;
  bitmap_ = other->bitmap_;
  Changed();
}

// ---- Canvas ---------------------------------------------------------------------------------------

UINT TextFormatToFlags(TTextFormat format) {
  static constexpr UINT kFlags[] = {
      DT_BOTTOM,       DT_CALCRECT,     DT_CENTER,       DT_EDITCONTROL,   DT_END_ELLIPSIS,
      DT_PATH_ELLIPSIS, DT_EXPANDTABS,  DT_EXTERNALLEADING, DT_LEFT,       DT_MODIFYSTRING,
      DT_NOCLIP,       DT_NOPREFIX,     DT_RIGHT,        DT_RTLREADING,    DT_SINGLELINE,
      DT_TOP,          DT_VCENTER,      DT_WORDBREAK,    DT_HIDEPREFIX,    DT_NOFULLWIDTHCHARBREAK,
      DT_PREFIXONLY,   DT_TABSTOP,      DT_WORD_ELLIPSIS};
  UINT flags = 0;
  for (int i = 0; i <= tfWordEllipsis; ++i)
    if (format.Contains(static_cast<TTextFormats>(i))) flags |= kFlags[i];
  return flags;
}

LUMIVO_IMPLEMENT_CLASS(TCanvas)

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
  font_->OnChange = [this](TObject*) { state_.Exclude(csFontValid); };
  pen_->OnChange = [this](TObject*) { state_.Exclude(csPenValid); };
  brush_->OnChange = [this](TObject*) { state_.Exclude(csBrushValid); };
}

TCanvas::~TCanvas() { SetHandle(nullptr); }

HDC TCanvas::Handle() {
  Changing();
  RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
  Changed();
  return handle_;
}

void TCanvas::SetHandle(HDC value) {
  if (handle_ == value) return;
  if (handle_) {
    DeselectHandles();
    POINT pt;
    if (GetCurrentPositionEx(handle_, &pt)) penPos_ = pt;
    handle_ = nullptr;
    state_.Exclude(csHandleValid);
  }
  if (value) {
    state_.Include(csHandleValid);
    handle_ = value;
    MoveToEx(value, penPos_.X, penPos_.Y, nullptr);
  }
}

void TCanvas::DeselectHandles() {
  if (!handle_) return;
  if (oldPen_) SelectObject(handle_, oldPen_);
  if (oldBrush_) SelectObject(handle_, oldBrush_);
  if (oldFont_) SelectObject(handle_, oldFont_);
  oldPen_ = oldBrush_ = oldFont_ = nullptr;
  state_.Exclude(csPenValid).Exclude(csBrushValid).Exclude(csFontValid);
}

void TCanvas::RequiredState(TCanvasState required) {
  TCanvasState needed = required - state_;
  if (needed.Empty()) return;
  if (needed.Contains(csHandleValid)) {
    CreateHandle();
    if (!handle_) throw EInvalidOperation(u"Canvas does not allow drawing");
  }
  if (needed.Contains(csFontValid)) CreateFont();
  if (needed.Contains(csPenValid)) CreatePen();
  if (needed.Contains(csBrushValid)) CreateBrush();
}

void TCanvas::CreateFont() {
  HGDIOBJ old = SelectObject(handle_, GetFontHandle(*font_));
  if (!oldFont_) oldFont_ = old;
  SetTextColor(handle_, ColorToRGB(font_->Color()));
  state_.Include(csFontValid);
}

void TCanvas::CreatePen() {
  static constexpr int kModes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,        R2_NOT,
                                   R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                   R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,   R2_NOTMERGEPEN,
                                   R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,     R2_NOTXORPEN};
  HGDIOBJ old = SelectObject(handle_, pen_->Handle());
  if (!oldPen_) oldPen_ = old;
  SetROP2(handle_, kModes[pen_->Mode()]);
  state_.Include(csPenValid);
}

void TCanvas::CreateBrush() {
  HGDIOBJ old = SelectObject(handle_, brush_->Handle());
  if (!oldBrush_) oldBrush_ = old;
  if (brush_->Style() == bsSolid) {
    SetBkColor(handle_, ColorToRGB(brush_->Color()));
    SetBkMode(handle_, OPAQUE);
  } else {
    SetBkColor(handle_, ~ColorToRGB(brush_->Color()) & 0x00FFFFFF);
    SetBkMode(handle_, TRANSPARENT);
  }
  state_.Include(csBrushValid);
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::Lock() {
  lock_.lock();
  ++lockCount_;
}

void TCanvas::Unlock() {
  --lockCount_;
  lock_.unlock();
}

bool TCanvas::TryLock() {
  if (!lock_.try_lock()) return false;
  ++lockCount_;
  return true;
}

TPoint TCanvas::PenPos() {
  RequiredState({csHandleValid});
  POINT pt;
  GetCurrentPositionEx(handle_, &pt);
  return pt;
}

TRect TCanvas::ClipRect() {
  RequiredState({csHandleValid});
  RECT r;
  GetClipBox(handle_, &r);
  return r;
}

TColor TCanvas::Pixels(int x, int y) {
  RequiredState({csHandleValid});
  COLORREF c = GetPixel(handle_, x, y);
  return c == CLR_INVALID ? clNone : static_cast<TColor>(c & 0x00FFFFFF);
}

void TCanvas::SetPixels(int x, int y, TColor value) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  SetPixel(handle_, x, y, ColorToRGB(value));
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  canvas->RequiredState({csHandleValid, csBrushValid});
  StretchBlt(handle_, dest.Left, dest.Top, dest.Width(), dest.Height(), canvas->handle_, source.Left, source.Top,
             source.Width(), source.Height(), copyMode_);
  Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  SetBkColor(handle_, ColorToRGB(brush_->Color()));
  SetTextColor(handle_, ColorToRGB(font_->Color()));
  graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
  Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic, Byte opacity) {
  if (!graphic || graphic->Empty()) return;
  if (opacity == 255) {
    Draw(x, y, graphic);
    return;
  }
  Changing();
  RequiredState({csHandleValid});
  graphic->DrawTransparent(this, Bounds(x, y, graphic->Width(), graphic->Height()), opacity);
  Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid});
  SetBkColor(handle_, ColorToRGB(brush_->Color()));
  SetTextColor(handle_, ColorToRGB(font_->Color()));
  graphic->Draw(this, rect);
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  RECT r = rect;
  ::DrawFocusRect(handle_, &r);
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::Ellipse(handle_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::FillRect(const TRect& rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  RECT r = rect;
  ::FillRect(handle_, &r, brush_->Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  RECT r = rect;
  ::FrameRect(handle_, &r, brush_->Handle());
  Changed();
}

void TCanvas::MoveTo(int x, int y) {
  RequiredState({csHandleValid});
  MoveToEx(handle_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  ::LineTo(handle_, x, y);
  Changed();
}

namespace {
std::vector<POINT> ToPoints(std::span<const TPoint> points) {
  std::vector<POINT> pts;
  pts.reserve(points.size());
  for (const TPoint& p : points) pts.push_back(p);
  return pts;
}
}  // namespace

void TCanvas::Polygon(std::span<const TPoint> points) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  auto pts = ToPoints(points);
  ::Polygon(handle_, pts.data(), static_cast<int>(pts.size()));
  Changed();
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  Changing();
  RequiredState({csHandleValid, csPenValid, csBrushValid});
  auto pts = ToPoints(points);
  ::Polyline(handle_, pts.data(), static_cast<int>(pts.size()));
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::Rectangle(handle_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  Changing();
  RequiredState({csHandleValid, csBrushValid, csPenValid});
  ::RoundRect(handle_, x1, y1, x2, y2, x3, y3);
  Changed();
}

void TCanvas::TextOut(int x, int y, const UnicodeString& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ExtTextOutW(handle_, x, y, static_cast<UINT>(textFlags_), nullptr, text.c_str(), static_cast<UINT>(text.size()),
              nullptr);
  SIZE size;
  GetTextExtentPoint32W(handle_, text.c_str(), static_cast<int>(text.size()), &size);
  MoveToEx(handle_, x + size.cx, y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const UnicodeString& text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  UINT options = ETO_CLIPPED | static_cast<UINT>(textFlags_);
  if (brush_->Style() != bsClear) options |= ETO_OPAQUE;
  RECT r = rect;
  ExtTextOutW(handle_, x, y, options, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

void TCanvas::TextRect(TRect& rect, const UnicodeString& text, TTextFormat format) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  RECT r = rect;
  DrawTextW(handle_, text.c_str(), static_cast<int>(text.size()), &r, TextFormatToFlags(format));
  if (format.Contains(tfCalcRect)) rect = r;
  Changed();
}

TSize TCanvas::TextExtent(const UnicodeString& text) {
  RequiredState({csHandleValid, csFontValid});
  SIZE size;
  if (!GetTextExtentPoint32W(handle_, text.c_str(), static_cast<int>(text.size()), &size)) return TSize();
  return size;
}

// ---- Graphics ----------------------------------------------------------------------------------

LUMIVO_IMPLEMENT_CLASS(TGraphic)

void TGraphic::Changed() {
  modified_ = true;
  if (OnChange) OnChange(this);
}

void TGraphic::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  Changed();
}

void TGraphic::SetModified(bool value) {
  if (value) Changed();
  else modified_ = false;
}

void TGraphic::DrawTransparent(TCanvas* canvas, const TRect& rect, Byte opacity) {
  if (rect.IsEmpty()) return;
  // What the graphic would look like drawn opaquely over the destination,
  // blended back with the constant opacity.
  TBitmap work(rect.Width(), rect.Height());
  work.SetPixelFormat(pf32bit);
  HDC dest = canvas->Handle();
  BitBlt(work.Canvas()->Handle(), 0, 0, rect.Width(), rect.Height(), dest, rect.Left, rect.Top, SRCCOPY);
  work.Canvas()->StretchDraw(Rect(0, 0, rect.Width(), rect.Height()), this);
  BLENDFUNCTION blend;
  blend.SourceConstantAlpha = opacity;
  AlphaBlend(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), work.Canvas()->Handle(), 0, 0, rect.Width(),
             rect.Height(), blend);
}

void TGraphic::LoadFromFile(const UnicodeString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const UnicodeString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TGraphic::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty(
      u"Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, !Empty());
}

// ---- Bitmaps -------------------------------------------------------------------------------------

static constexpr const char16_t* kPixelFormatNames[] = {u"pfDevice", u"pf1bit",  u"pf4bit",  u"pf8bit", u"pf15bit",
                                                        u"pf16bit",  u"pf24bit", u"pf32bit", u"pfCustom"};
const TEnumTypeInfo PixelFormatTypeInfo(u"TPixelFormat", kPixelFormatNames);
static constexpr const char16_t* kTransparentModeNames[] = {u"tmAuto", u"tmFixed"};
const TEnumTypeInfo TransparentModeTypeInfo(u"TTransparentMode", kTransparentModeNames);

LUMIVO_IMPLEMENT_CLASS(TBitmapCanvas)

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

void TBitmapCanvas::CreateHandle() {
  if (dc_) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw EOutOfMemory(u"Out of system resources");
  if (bitmap_->handle_) oldBitmap_ = SelectObject(dc, bitmap_->handle_);
  dc_ = dc;
  SetHandle(dc);
}

HDC TBitmapCanvas::Context() {
  CreateHandle();
  return dc_;
}

void TBitmapCanvas::FreeContext() {
  if (!dc_) return;
  HDC dc = dc_;
  SetHandle(nullptr);
  if (oldBitmap_) SelectObject(dc, oldBitmap_);
  oldBitmap_ = nullptr;
  DeleteDC(dc);
  dc_ = nullptr;
}

LUMIVO_PUBLISHED(TBitmap) {
  p.Enum(u"PixelFormat", PixelFormatTypeInfo, &TBitmap::PixelFormat, &TBitmap::SetPixelFormat).Stored(false)
   .Int(u"TransparentColor", &TBitmap::TransparentColor, &TBitmap::SetTransparentColor).Type(ColorTypeInfo)
       .Stored(false)
   .Enum(u"TransparentMode", TransparentModeTypeInfo, &TBitmap::TransparentMode, &TBitmap::SetTransparentMode)
       .Default(tmAuto);
}

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::~TBitmap() {
  canvas_.reset();
  FreeMask();
  if (handle_) DeleteObject(handle_);
}

int TBitmap::Bits() const {
  switch (pixelFormat_) {
    case pf1bit: return 1;
    case pf24bit: return 24;
    default: return 32;
  }
}

HBITMAP TBitmap::Handle() const {
  if (canvas_) static_cast<TBitmapCanvas*>(canvas_.get())->FreeContext();
  return handle_;
}

void TBitmap::FreeContext() {
  if (canvas_) static_cast<TBitmapCanvas*>(canvas_.get())->FreeContext();
}

void TBitmap::FreeMask() {
  if (mask_) DeleteObject(mask_);
  mask_ = nullptr;
}

void TBitmap::NewImage(int width, int height, int bits) {
  FreeContext();
  FreeMask();
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = stride_ = 0;
  if (width <= 0 || height <= 0) return;
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info;
  info.h.biWidth = width;
  info.h.biHeight = -height;  // top-down: ScanLine(0) is the first row in memory
  info.h.biBitCount = static_cast<WORD>(bits);
  info.colors[1] = RGBQUAD{255, 255, 255, 0};
  void* mem = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &mem, nullptr, 0);
  if (!bmp || !mem) throw EOutOfMemory(u"Out of system resources");
  handle_ = bmp;
  bits_ = static_cast<Byte*>(mem);
  width_ = width;
  height_ = height;
  stride_ = ((width * bits + 31) / 32) * 4;
}

namespace {

struct Rgba {
  Byte r, g, b, a;
};

Rgba ReadPixel(const Byte* row, int x, int bits) {
  switch (bits) {
    case 1: {
      bool white = (row[x >> 3] >> (7 - (x & 7))) & 1;
      Byte v = white ? 255 : 0;
      return {v, v, v, 0};
    }
    case 24: return {row[x * 3 + 2], row[x * 3 + 1], row[x * 3], 0};
    default: return {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]};
  }
}

void WritePixel(Byte* row, int x, int bits, Rgba c) {
  switch (bits) {
    case 1: {
      // The nearer of black and white.
      bool white = c.r + c.g + c.b >= 383;
      Byte m = static_cast<Byte>(0x80 >> (x & 7));
      if (white) row[x >> 3] |= m;
      else row[x >> 3] &= static_cast<Byte>(~m);
      break;
    }
    case 24:
      row[x * 3] = c.b;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.r;
      break;
    default:
      row[x * 4] = c.b;
      row[x * 4 + 1] = c.g;
      row[x * 4 + 2] = c.r;
      row[x * 4 + 3] = c.a;
  }
}

}  // namespace

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  HBITMAP oldHandle = handle_;
  Byte* oldBits = bits_;
  int oldW = width_, oldH = height_, oldStride = stride_;
  handle_ = nullptr;  // kept alive until copied
  FreeContext();
  FreeMask();
  bits_ = nullptr;
  try {
    NewImage(width, height, Bits());
  } catch (...) {
    if (oldHandle) DeleteObject(oldHandle);
    throw;
  }
  if (oldHandle) {
    int rows = std::min(oldH, height_);
    int bytes = std::min(oldStride, stride_);
    for (int y = 0; y < rows; ++y) std::memcpy(bits_ + y * stride_, oldBits + y * oldStride, bytes);
    (void)oldW;
    DeleteObject(oldHandle);
  }
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value == pixelFormat_) return;
  if (value != pfDevice && value != pf1bit && value != pf24bit && value != pf32bit)
    throw EInvalidGraphicOperation(u"Invalid pixel format");
  int oldBits = Bits();
  int newBits = value == pf1bit ? 1 : value == pf24bit ? 24 : 32;
  if (!handle_ || oldBits == newBits) {
    pixelFormat_ = value;
    if (!handle_) return;
    Changed();
    return;
  }
  HBITMAP oldHandle = handle_;
  Byte* old = bits_;
  int oldStride = stride_;
  int w = width_, h = height_;
  handle_ = nullptr;
  FreeContext();
  FreeMask();
  bits_ = nullptr;
  pixelFormat_ = value;
  try {
    NewImage(w, h, newBits);
  } catch (...) {
    DeleteObject(oldHandle);
    throw;
  }
  for (int y = 0; y < h; ++y) {
    const Byte* src = old + y * oldStride;
    Byte* dst = bits_ + y * stride_;
    for (int x = 0; x < w; ++x) WritePixel(dst, x, newBits, ReadPixel(src, x, oldBits));
  }
  DeleteObject(oldHandle);
  Changed();
}

void TBitmap::SetAlphaFormat(TAlphaFormat value) {
  if (alphaFormat_ == value) return;
  alphaFormat_ = value;
  Changed();
}

void TBitmap::SetTransparent(bool value) {
  if (value == Transparent()) return;
  FreeMask();
  TGraphic::SetTransparent(value);
}

TColor TBitmap::TransparentColor() {
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (!handle_) return clDefault;
  if (pixelFormat_ == pf1bit) return clWhite;
  Rgba c = ReadPixel(bits_ + (height_ - 1) * stride_, 0, Bits());
  return static_cast<TColor>(RGB(c.r, c.g, c.b));
}

void TBitmap::SetTransparentColor(TColor value) {
  if (transparentColor_ == value) return;
  transparentColor_ = value;
  transparentMode_ = value == clDefault ? tmAuto : tmFixed;
  FreeMask();
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
  if (transparentMode_ == value) return;
  if (value == tmAuto) SetTransparentColor(clDefault);
  else SetTransparentColor(TransparentColor());
}

void TBitmap::SetHandle(HBITMAP value) {
  if (value == handle_) return;
  DIBSECTION ds;
  int got = value ? GetObjectW(value, sizeof(ds), &ds) : 0;
  if (value && got == 0) throw EInvalidGraphic(u"Bitmap image is not valid");
  FreeContext();
  FreeMask();
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = stride_ = 0;
  if (!value) {
    Changed();
    return;
  }
  const BITMAP& bm = ds.dsBm;
  bool topDownDib = got == static_cast<int>(sizeof(DIBSECTION)) && bm.bmBits && ds.dsBmih.biHeight < 0 &&
                    (bm.bmBitsPixel == 1 || bm.bmBitsPixel == 24 || bm.bmBitsPixel == 32);
  if (topDownDib) {
    handle_ = value;
    bits_ = static_cast<Byte*>(bm.bmBits);
    width_ = bm.bmWidth;
    height_ = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    stride_ = ((width_ * bm.bmBitsPixel + 31) / 32) * 4;
    pixelFormat_ = bm.bmBitsPixel == 1 ? pf1bit : bm.bmBitsPixel == 24 ? pf24bit : pf32bit;
  } else {
    // Copy the pixels into a top-down DIB of our own.
    int w = bm.bmWidth, h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    int bits = bm.bmBitsPixel == 1 ? 1 : bm.bmBitsPixel == 24 ? 24 : 32;
    pixelFormat_ = bits == 1 ? pf1bit : bits == 24 ? pf24bit : pf32bit;
    NewImage(w, h, bits);
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colors[2];
    } info;
    info.h.biWidth = w;
    info.h.biHeight = -h;
    info.h.biBitCount = static_cast<WORD>(bits);
    info.colors[1] = RGBQUAD{255, 255, 255, 0};
    GetDIBits(nullptr, value, 0, static_cast<UINT>(h), bits_, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(value);
  }
  Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  FreeMask();
  HBITMAP h = handle_;
  handle_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = stride_ = 0;
  return h;
}

void TBitmap::Mask(TColor transparentColor) {
  FreeMask();
  if (!handle_) return;
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info;
  info.h.biWidth = width_;
  info.h.biHeight = -height_;
  info.h.biBitCount = 1;
  info.colors[1] = RGBQUAD{255, 255, 255, 0};
  void* mem = nullptr;
  HBITMAP mask = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &mem, nullptr, 0);
  if (!mask) throw EOutOfMemory(u"Out of system resources");
  COLORREF key = ColorToRGB(transparentColor) & 0x00FFFFFF;
  int maskStride = ((width_ + 31) / 32) * 4;
  int bits = Bits();
  for (int y = 0; y < height_; ++y) {
    const Byte* src = bits_ + y * stride_;
    Byte* dst = static_cast<Byte*>(mem) + y * maskStride;
    for (int x = 0; x < width_; ++x) {
      Rgba c = ReadPixel(src, x, bits);
      if (RGB(c.r, c.g, c.b) == key) dst[x >> 3] |= static_cast<Byte>(0x80 >> (x & 7));
    }
  }
  mask_ = mask;
}

HBITMAP TBitmap::MaskHandle() {
  if (!mask_) Mask(TransparentColor());
  return mask_;
}

void* TBitmap::ScanLine(int row) {
  if (!handle_ || row < 0 || row >= height_)
    throw EInvalidGraphicOperation(u"Scan line index out of range");
  FreeMask();  // the caller may change the pixels
  return bits_ + row * stride_;
}

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TBitmapCanvas>(this);
    canvas_->OnChange = [this](TObject*) { FreeMask(); };
  }
  return canvas_.get();
}

HDC TBitmap::SourceDC() { return static_cast<TBitmapCanvas*>(Canvas())->Context(); }

void TBitmap::Changed() {
  FreeMask();
  TGraphic::Changed();
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
  if (!handle_ || rect.IsEmpty()) return;
  HDC dest = canvas->Handle();
  HDC src = SourceDC();
  if (Transparent()) {
    bool same = rect.Width() == width_ && rect.Height() == height_;
    if (same) {
      MaskBlt(dest, rect.Left, rect.Top, width_, height_, src, 0, 0, MaskHandle(), 0, 0,
              MAKEROP4(0x00AA0029, SRCCOPY));
      return;
    }
    // Stretched: nearest samples keep the colours exact, so the mask can be
    // taken from the stretched copy.
    TColor key = TransparentColor();
    TBitmap work(rect.Width(), rect.Height());
    work.SetPixelFormat(pf32bit);
    HDC wdc = work.SourceDC();
    SetStretchBltMode(wdc, COLORONCOLOR);
    StretchBlt(wdc, 0, 0, rect.Width(), rect.Height(), src, 0, 0, width_, height_, SRCCOPY);
    work.Mask(key);
    MaskBlt(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), wdc, 0, 0, work.mask_, 0, 0,
            MAKEROP4(0x00AA0029, SRCCOPY));
    return;
  }
  if (alphaFormat_ != afIgnored && Bits() == 32) {
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    if (alphaFormat_ == afPremultiplied) {
      AlphaBlend(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, width_, height_, blend);
      return;
    }
    TBitmap pre(width_, height_);
    pre.SetPixelFormat(pf32bit);
    for (int y = 0; y < height_; ++y) {
      const Byte* s = bits_ + y * stride_;
      Byte* d = pre.bits_ + y * pre.stride_;
      for (int x = 0; x < width_ * 4; x += 4) {
        int a = s[x + 3];
        d[x] = static_cast<Byte>((s[x] * a + 127) / 255);
        d[x + 1] = static_cast<Byte>((s[x + 1] * a + 127) / 255);
        d[x + 2] = static_cast<Byte>((s[x + 2] * a + 127) / 255);
        d[x + 3] = static_cast<Byte>(a);
      }
    }
    AlphaBlend(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), pre.SourceDC(), 0, 0, width_, height_, blend);
    return;
  }
  if (rect.Width() == width_ && rect.Height() == height_)
    BitBlt(dest, rect.Left, rect.Top, width_, height_, src, 0, 0, canvas->CopyMode());
  else
    StretchBlt(dest, rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, width_, height_,
               canvas->CopyMode());
}

void TBitmap::Assign(TPersistent* source) {
  if (source == this) return;
  if (!source) {
    NewImage(0, 0, Bits());
    Changed();
    return;
  }
  if (auto* other = dynamic_cast<TBitmap*>(source)) {
    pixelFormat_ = other->pixelFormat_;
    NewImage(other->width_, other->height_, other->Bits());
    if (handle_) std::memcpy(bits_, other->bits_, static_cast<size_t>(stride_) * height_);
    alphaFormat_ = other->alphaFormat_;
    transparentMode_ = other->transparentMode_;
    transparentColor_ = other->transparentColor_;
    TGraphic::SetTransparent(other->Transparent());
    Changed();
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    pixelFormat_ = pf32bit;
    NewImage(graphic->Width(), graphic->Height(), 32);
    if (handle_) Canvas()->Draw(0, 0, graphic);
    TGraphic::SetTransparent(graphic->Transparent());
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

// ---- BMP files -------------------------------------------------------------------------------------

namespace {

[[noreturn]] void BadBitmap() { throw EInvalidGraphic(u"Bitmap image is not valid"); }

DWORD ReadU32(const Byte* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD ReadU16(const Byte* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void PutU32(Byte* p, DWORD v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
  p[3] = (v >> 24) & 0xFF;
}
void PutU16(Byte* p, WORD v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}

int MaskShift(DWORD mask) {
  if (!mask) return 0;
  int s = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
Byte MaskValue(DWORD pixel, DWORD mask) {
  if (!mask) return 0;
  int shift = MaskShift(mask);
  DWORD max = mask >> shift;
  DWORD v = (pixel & mask) >> shift;
  return static_cast<Byte>((v * 255 + max / 2) / max);
}

// The decoded picture of a DIB (header, palette and pixel rows) as rows of
// B, G, R, A or 1-bit rows (black and white palette); returns the bits.
struct DecodedDib {
  int width = 0;
  int height = 0;
  int bits = 32;  // 1, 24 or 32
  std::vector<Byte> pixels;  // top-down rows of the output format, 4-byte aligned
  int stride = 0;
};

// info: header start; infoEnd: where the palette/masks may end (start of pixels
// when known); data: pixel rows; dataSize: bytes available there.
DecodedDib DecodeDib(const Byte* info, size_t infoSize, const Byte* data, size_t dataSize, int heightOverride,
                     bool keepAlpha) {
  if (infoSize < 12) BadBitmap();
  DWORD headerSize = ReadU32(info);
  int width, height, bitCount;
  DWORD compression = BI_RGB;
  DWORD clrUsed = 0;
  bool core = headerSize == 12;
  DWORD masks[4] = {0, 0, 0, 0};
  if (core) {
    width = ReadU16(info + 4);
    height = static_cast<std::int16_t>(ReadU16(info + 6));
    bitCount = ReadU16(info + 10);
  } else {
    if (headerSize < 40 || headerSize > infoSize) BadBitmap();
    width = static_cast<std::int32_t>(ReadU32(info + 4));
    height = static_cast<std::int32_t>(ReadU32(info + 8));
    bitCount = ReadU16(info + 14);
    compression = ReadU32(info + 16);
    clrUsed = ReadU32(info + 32);
    if (headerSize >= 52) {
      masks[0] = ReadU32(info + 40);
      masks[1] = ReadU32(info + 44);
      masks[2] = ReadU32(info + 48);
    }
    if (headerSize >= 56) masks[3] = ReadU32(info + 52);
  }
  if (heightOverride) height = heightOverride;
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) BadBitmap();
  if (compression == 3 || compression == 6) {  // bit fields
    if (headerSize == 40) {
      size_t need = 40 + (compression == 6 ? 16 : 12);
      if (infoSize < need) BadBitmap();
      masks[0] = ReadU32(info + 40);
      masks[1] = ReadU32(info + 44);
      masks[2] = ReadU32(info + 48);
      if (compression == 6) masks[3] = ReadU32(info + 52);
    }
    if (bitCount != 16 && bitCount != 32) BadBitmap();
  } else if (compression != BI_RGB) {
    BadBitmap();  // run-length and embedded formats are not read here
  } else if (bitCount == 16) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    BadBitmap();

  // Palette.
  std::vector<RGBQUAD> palette;
  if (bitCount <= 8) {
    size_t entries = clrUsed ? clrUsed : (size_t{1} << bitCount);
    if (entries > 256) BadBitmap();
    size_t entrySize = core ? 3 : 4;
    size_t start = headerSize + ((compression == 3 && headerSize == 40) ? 12 : 0);
    if (start + entries * entrySize > infoSize) BadBitmap();
    for (size_t i = 0; i < entries; ++i) {
      const Byte* e = info + start + i * entrySize;
      palette.push_back(RGBQUAD{e[0], e[1], e[2], 0});
    }
  }

  size_t srcStride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
  if (srcStride * height > dataSize) BadBitmap();

  DecodedDib out;
  out.width = width;
  out.height = height;
  bool blackWhite = bitCount == 1 && palette.size() >= 2 &&
                    (palette[0].rgbRed | palette[0].rgbGreen | palette[0].rgbBlue) == 0 &&
                    (palette[1].rgbRed & palette[1].rgbGreen & palette[1].rgbBlue) == 255;
  out.bits = blackWhite ? 1 : bitCount == 32 ? 32 : 24;
  out.stride = ((width * out.bits + 31) / 32) * 4;
  out.pixels.assign(static_cast<size_t>(out.stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    const Byte* src = data + srcStride * (topDown ? y : height - 1 - y);
    Byte* dst = out.pixels.data() + static_cast<size_t>(out.stride) * y;
    if (blackWhite) {
      std::memcpy(dst, src, std::min<size_t>(srcStride, out.stride));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      Rgba c{0, 0, 0, 0};
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          int index;
          if (bitCount == 1) index = (src[x >> 3] >> (7 - (x & 7))) & 1;
          else if (bitCount == 4) index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
          else index = src[x];
          if (static_cast<size_t>(index) < palette.size())
            c = {palette[index].rgbRed, palette[index].rgbGreen, palette[index].rgbBlue, 0};
          break;
        }
        case 16: {
          DWORD v = ReadU16(src + x * 2);
          c = {MaskValue(v, masks[0]), MaskValue(v, masks[1]), MaskValue(v, masks[2]), 0};
          break;
        }
        case 24: c = {src[x * 3 + 2], src[x * 3 + 1], src[x * 3], 0}; break;
        case 32: {
          if (compression == BI_RGB) {
            c = {src[x * 4 + 2], src[x * 4 + 1], src[x * 4], keepAlpha ? src[x * 4 + 3] : Byte{0}};
          } else {
            DWORD v = ReadU32(src + x * 4);
            c = {MaskValue(v, masks[0]), MaskValue(v, masks[1]), MaskValue(v, masks[2]),
                 masks[3] ? MaskValue(v, masks[3]) : Byte{0}};
          }
          break;
        }
      }
      WritePixel(dst, x, out.bits, c);
    }
  }
  return out;
}

std::vector<Byte> ReadRest(TStream& stream) {
  Int64 remaining = stream.Size() - stream.Position();
  if (remaining <= 0 || remaining > (Int64{1} << 31)) BadBitmap();
  std::vector<Byte> data(static_cast<size_t>(remaining));
  stream.ReadBuffer(data.data(), static_cast<Integer>(data.size()));
  return data;
}

}  // namespace

bool TBitmap::CanLoadFromStream(TStream& stream) {
  Int64 pos = stream.Position();
  char sig[2] = {0, 0};
  Integer got = stream.Read(sig, 2);
  stream.SetPosition(pos);
  return got == 2 && sig[0] == 'B' && sig[1] == 'M';
}

void TBitmap::LoadFromStream(TStream& stream) {
  Int64 start = stream.Position();
  Int64 total = stream.Size() - start;
  if (total < 14 + 12) BadBitmap();
  Byte fileHeader[14];
  stream.ReadBuffer(fileHeader, 14);
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') BadBitmap();
  DWORD offBits = ReadU32(fileHeader + 10);
  std::vector<Byte> rest = ReadRest(stream);
  // rest starts at file offset 14.
  if (offBits < 14 + 12 || offBits - 14 > rest.size()) BadBitmap();
  size_t infoSize = offBits - 14;
  DecodedDib dib = DecodeDib(rest.data(), infoSize, rest.data() + infoSize, rest.size() - infoSize, 0, true);
  pixelFormat_ = dib.bits == 1 ? pf1bit : dib.bits == 24 ? pf24bit : pf32bit;
  alphaFormat_ = afIgnored;
  NewImage(dib.width, dib.height, dib.bits);
  for (int y = 0; y < height_; ++y)
    std::memcpy(bits_ + y * stride_, dib.pixels.data() + static_cast<size_t>(dib.stride) * y,
                std::min(stride_, dib.stride));
  Changed();
}

void TBitmap::SaveToStream(TStream& stream) {
  int bits = Bits();
  int paletteSize = bits == 1 ? 8 : 0;
  DWORD imageSize = handle_ ? static_cast<DWORD>(stride_) * height_ : 0;
  DWORD offBits = 14 + 40 + paletteSize;
  std::vector<Byte> header(offBits, 0);
  header[0] = 'B';
  header[1] = 'M';
  PutU32(&header[2], offBits + imageSize);
  PutU32(&header[10], offBits);
  Byte* ih = &header[14];
  PutU32(ih, 40);
  PutU32(ih + 4, static_cast<DWORD>(width_));
  PutU32(ih + 8, static_cast<DWORD>(height_));  // bottom-up
  PutU16(ih + 12, 1);
  PutU16(ih + 14, static_cast<WORD>(bits));
  PutU32(ih + 20, imageSize);
  PutU32(ih + 24, 3780);  // 96 pixels per inch
  PutU32(ih + 28, 3780);
  if (bits == 1) {
    PutU32(ih + 32, 2);
    Byte* pal = ih + 40;
    pal[4] = pal[5] = pal[6] = 255;
  }
  stream.WriteBuffer(header.data(), static_cast<Integer>(header.size()));
  for (int y = height_ - 1; y >= 0; --y) stream.WriteBuffer(bits_ + y * stride_, stride_);
}

void TBitmap::ReadData(TStream& stream) {
  Integer size = 0;
  stream.ReadBuffer(&size, 4);
  if (size <= 0) {
    NewImage(0, 0, Bits());
    Changed();
    return;
  }
  std::vector<Byte> data(static_cast<size_t>(size));
  stream.ReadBuffer(data.data(), size);
  TPointerStream inner(data.data(), size);
  LoadFromStream(inner);
}

void TBitmap::WriteData(TStream& stream) {
  TMemoryStream inner;
  if (!Empty()) SaveToStream(inner);
  Integer size = static_cast<Integer>(inner.Size());
  stream.WriteBuffer(&size, 4);
  if (size) stream.WriteBuffer(inner.Memory(), size);
}

// ---- Icons -----------------------------------------------------------------------------------------

LUMIVO_IMPLEMENT_CLASS(TIcon)

TIcon::~TIcon() {
  if (handle_) DestroyIcon(handle_);
}

void TIcon::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  throw EInvalidGraphicOperation(u"Cannot change the size of an icon");
}

void TIcon::SetHandle(HICON value) {
  if (value == handle_) return;
  if (handle_) DestroyIcon(handle_);
  handle_ = value;
  width_ = height_ = 0;
  if (handle_) {
    ICONINFO ii;
    if (GetIconInfo(handle_, &ii)) {
      BITMAP bm;
      if (ii.hbmColor && GetObjectW(ii.hbmColor, sizeof(bm), &bm)) {
        width_ = bm.bmWidth;
        height_ = std::abs(bm.bmHeight);
      } else if (ii.hbmMask && GetObjectW(ii.hbmMask, sizeof(bm), &bm)) {
        width_ = bm.bmWidth;
        height_ = std::abs(bm.bmHeight) / 2;
      }
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
    }
  }
  Changed();
}

HICON TIcon::ReleaseHandle() {
  HICON h = handle_;
  handle_ = nullptr;
  width_ = height_ = 0;
  return h;
}

void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
  if (!handle_) return;
  DrawIconEx(canvas->Handle(), rect.Left, rect.Top, handle_, rect.Width(), rect.Height(), 0, nullptr, DI_NORMAL);
}

void TIcon::Assign(TPersistent* source) {
  if (source == this) return;
  if (!source) {
    SetHandle(nullptr);
    return;
  }
  if (auto* other = dynamic_cast<TIcon*>(source)) {
    SetHandle(other->handle_ ? CopyIcon(other->handle_) : nullptr);
    return;
  }
  TGraphic::Assign(source);
}

bool TIcon::CanLoadFromStream(TStream& stream) {
  Int64 pos = stream.Position();
  Byte sig[4] = {0, 0, 0, 0};
  Integer got = stream.Read(sig, 4);
  stream.SetPosition(pos);
  return got == 4 && sig[0] == 0 && sig[1] == 0 && sig[2] == 1 && sig[3] == 0;
}

void TIcon::LoadFromStream(TStream& stream) {
  auto bad = [] { throw EInvalidGraphic(u"Icon image is not valid"); };
  Int64 size = stream.Size() - stream.Position();
  if (size < 6 || size > (Int64{1} << 28)) bad();
  std::vector<Byte> data(static_cast<size_t>(size));
  stream.ReadBuffer(data.data(), static_cast<Integer>(size));
  if (ReadU16(&data[0]) != 0 || (ReadU16(&data[2]) != 1 && ReadU16(&data[2]) != 2)) bad();
  int count = ReadU16(&data[4]);
  if (count == 0 || 6 + static_cast<size_t>(count) * 16 > data.size()) bad();
  // The largest, then deepest image stored as a DIB.
  int best = -1;
  long bestArea = -1;
  int bestBits = -1;
  for (int i = 0; i < count; ++i) {
    const Byte* e = &data[6 + i * 16];
    DWORD bytes = ReadU32(e + 8), offset = ReadU32(e + 12);
    if (offset >= data.size() || bytes > data.size() - offset || bytes < 40) continue;
    if (data[offset] == 0x89) continue;  // PNG-compressed image: read by the imaging layer
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    int bits = ReadU16(&data[offset + 14]);
    long area = static_cast<long>(w) * h;
    if (area > bestArea || (area == bestArea && bits > bestBits)) {
      best = i;
      bestArea = area;
      bestBits = bits;
    }
  }
  if (best < 0) bad();
  const Byte* e = &data[6 + best * 16];
  DWORD bytes = ReadU32(e + 8), offset = ReadU32(e + 12);
  const Byte* img = &data[offset];
  DWORD headerSize = ReadU32(img);
  if (headerSize < 40 || headerSize > bytes) bad();
  int w = static_cast<std::int32_t>(ReadU32(img + 4));
  int h2 = static_cast<std::int32_t>(ReadU32(img + 8));
  int bits = ReadU16(img + 14);
  int h = std::abs(h2) / 2;
  if (w <= 0 || h <= 0) bad();
  size_t paletteBytes = bits <= 8 ? (ReadU32(img + 32) ? ReadU32(img + 32) : (1u << bits)) * 4 : 0;
  size_t infoSize = headerSize + paletteBytes;
  if (infoSize > bytes) bad();
  size_t xorStride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  size_t xorSize = xorStride * h;
  size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  if (infoSize + xorSize > bytes) bad();
  DecodedDib color = DecodeDib(img, infoSize, img + infoSize, xorSize, h, true);
  // Colour image as a 32-bit top-down DIB.
  TBitmap colorBmp(w, h);
  colorBmp.SetPixelFormat(pf32bit);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    Byte* dst = static_cast<Byte*>(colorBmp.ScanLine(y));
    const Byte* src = color.pixels.data() + static_cast<size_t>(color.stride) * y;
    for (int x = 0; x < w; ++x) {
      Rgba c = ReadPixel(src, x, color.bits);
      if (bits != 32) c.a = 0;
      anyAlpha = anyAlpha || c.a != 0;
      WritePixel(dst, x, 32, c);
    }
  }
  // Mask (1 = transparent), bottom-up in the file.
  TBitmap maskBmp(w, h);
  maskBmp.SetPixelFormat(pf1bit);
  const Byte* andBits = img + infoSize + xorSize;
  bool hasAnd = infoSize + xorSize + andStride * h <= bytes;
  for (int y = 0; y < h; ++y) {
    Byte* dst = static_cast<Byte*>(maskBmp.ScanLine(y));
    if (hasAnd) std::memcpy(dst, andBits + andStride * (h2 < 0 ? y : h - 1 - y), std::min<size_t>(andStride, maskBmp.BytesPerScanLine()));
    else if (!anyAlpha) std::memset(dst, 0, maskBmp.BytesPerScanLine());
  }
  ICONINFO ii;
  ii.fIcon = TRUE;
  ii.hbmColor = colorBmp.Handle();
  ii.hbmMask = maskBmp.Handle();
  HICON icon = CreateIconIndirect(&ii);
  if (!icon) bad();
  SetHandle(icon);
}

void TIcon::SaveToStream(TStream& stream) {
  if (!handle_) throw EInvalidGraphic(u"Cannot save an empty icon");
  ICONINFO ii;
  if (!GetIconInfo(handle_, &ii)) throw EInvalidGraphic(u"Icon image is not valid");
  TBitmap color, mask;
  if (ii.hbmColor) color.SetHandle(ii.hbmColor);
  if (ii.hbmMask) mask.SetHandle(ii.hbmMask);
  int w = width_, h = height_;
  color.SetPixelFormat(pf32bit);
  if (color.Empty()) color.SetSize(w, h);
  mask.SetPixelFormat(pf1bit);
  size_t xorStride = static_cast<size_t>(w) * 4;
  size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  DWORD imageBytes = static_cast<DWORD>(40 + xorStride * h + andStride * h);
  std::vector<Byte> out(6 + 16 + 40, 0);
  PutU16(&out[2], 1);
  PutU16(&out[4], 1);
  Byte* e = &out[6];
  e[0] = static_cast<Byte>(w >= 256 ? 0 : w);
  e[1] = static_cast<Byte>(h >= 256 ? 0 : h);
  PutU16(e + 4, 1);
  PutU16(e + 6, 32);
  PutU32(e + 8, imageBytes);
  PutU32(e + 12, 22);
  Byte* ih = &out[22];
  PutU32(ih, 40);
  PutU32(ih + 4, static_cast<DWORD>(w));
  PutU32(ih + 8, static_cast<DWORD>(h * 2));
  PutU16(ih + 12, 1);
  PutU16(ih + 14, 32);
  stream.WriteBuffer(out.data(), static_cast<Integer>(out.size()));
  for (int y = h - 1; y >= 0; --y)
    stream.WriteBuffer(color.ScanLine(std::min(y, color.Height() - 1)), static_cast<Integer>(xorStride));
  std::vector<Byte> zero(andStride, 0);
  for (int y = h - 1; y >= 0; --y) {
    if (!mask.Empty() && y < mask.Height()) stream.WriteBuffer(mask.ScanLine(y), static_cast<Integer>(andStride));
    else stream.WriteBuffer(zero.data(), static_cast<Integer>(andStride));
  }
}

// ---- Pictures -----------------------------------------------------------------------------------

namespace {

struct FileFormat {
  UnicodeString extension;  // lower case, no dot
  UnicodeString description;
  TClass graphicClass;
};

std::vector<FileFormat>& Formats() {
  static std::vector<FileFormat> formats = [] {
    RegisterClasses({TBitmap::StaticClass(), TIcon::StaticClass()});
    return std::vector<FileFormat>{{u"bmp", u"Bitmaps", TBitmap::StaticClass()},
                                   {u"ico", u"Icons", TIcon::StaticClass()}};
  }();
  return formats;
}

UnicodeString NormalExt(const UnicodeString& ext) {
  UnicodeString e = ext;
  if (!e.empty() && e[0] == u'.') e.erase(0, 1);
  return LowerCase(e);
}

UnicodeString ExtOf(const UnicodeString& fileName) {
  size_t slash = fileName.find_last_of(u"/\\");
  size_t dot = fileName.rfind(u'.');
  if (dot == UnicodeString::npos || (slash != UnicodeString::npos && dot < slash)) return UnicodeString();
  return fileName.substr(dot + 1);
}

TGraphic* NewGraphic(TClass cls) {
  TObject* obj = cls->Create(nullptr);
  auto* graphic = dynamic_cast<TGraphic*>(obj);
  if (!graphic) {
    delete obj;
    throw EInvalidGraphic(u"Invalid graphic format");
  }
  return graphic;
}

}  // namespace

LUMIVO_IMPLEMENT_CLASS(TPicture)

TPicture::~TPicture() { delete graphic_; }

void TPicture::RegisterFileFormat(const UnicodeString& extension, const UnicodeString& description,
                                  TClass graphicClass) {
  if (!graphicClass || !graphicClass->InheritsFrom(TGraphic::StaticClass()))
    throw EInvalidGraphic(u"Invalid graphic format");
  RegisterClass(graphicClass);
  Formats().push_back({NormalExt(extension), description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TClass graphicClass) {
  auto& list = Formats();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const FileFormat& f) { return f.graphicClass->InheritsFrom(graphicClass); }),
             list.end());
}

TClass TPicture::FileFormatClass(const UnicodeString& extension) {
  UnicodeString ext = NormalExt(extension);
  auto& list = Formats();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->extension == ext) return it->graphicClass;
  return nullptr;
}

void TPicture::Changed(TObject* sender) {
  if (OnChange) OnChange(this);
}

void TPicture::SetOwnedGraphic(TGraphic* graphic) {
  if (graphic == graphic_) return;
  delete graphic_;
  graphic_ = graphic;
  if (graphic_) graphic_->OnChange = [this](TObject* sender) { Changed(sender); };
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* value) {
  if (value == graphic_) return;
  if (!value) {
    SetOwnedGraphic(nullptr);
    return;
  }
  TGraphic* copy = NewGraphic(value->ClassType());
  try {
    copy->Assign(value);
  } catch (...) {
    delete copy;
    throw;
  }
  SetOwnedGraphic(copy);
}

TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(graphic_)) return b;
  SetOwnedGraphic(new TBitmap());
  return static_cast<TBitmap*>(graphic_);
}

TIcon* TPicture::Icon() {
  if (auto* i = dynamic_cast<TIcon*>(graphic_)) return i;
  SetOwnedGraphic(new TIcon());
  return static_cast<TIcon*>(graphic_);
}

void TPicture::LoadFromFile(const UnicodeString& fileName) {
  UnicodeString ext = ExtOf(fileName);
  TClass cls = FileFormatClass(ext);
  if (!cls) throw EInvalidGraphic(u"Unknown picture file extension (.%s)", {ext});
  TGraphic* graphic = NewGraphic(cls);
  try {
    graphic->LoadFromFile(fileName);
  } catch (...) {
    delete graphic;
    throw;
  }
  SetOwnedGraphic(graphic);
}

void TPicture::SaveToFile(const UnicodeString& fileName) {
  if (!graphic_) throw EInvalidGraphic(u"Cannot save an empty picture");
  graphic_->SaveToFile(fileName);
}

void TPicture::LoadFromStream(TStream& stream) {
  auto& list = Formats();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    TGraphic* graphic = NewGraphic(it->graphicClass);
    bool ok = false;
    try {
      ok = graphic->CanLoadFromStream(stream);
      if (ok) graphic->LoadFromStream(stream);
    } catch (...) {
      delete graphic;
      throw;
    }
    if (ok) {
      SetOwnedGraphic(graphic);
      return;
    }
    delete graphic;
  }
  throw EInvalidGraphic(u"Unsupported picture format");
}

void TPicture::SaveToStream(TStream& stream) {
  if (graphic_) graphic_->SaveToStream(stream);
}

void TPicture::Assign(TPersistent* source) {
  if (!source) {
    SetGraphic(nullptr);
  } else if (auto* pic = dynamic_cast<TPicture*>(source)) {
    if (pic != this) SetGraphic(pic->graphic_);
  } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(graphic);
  } else {
    TPersistent::Assign(source);
  }
}

void TPicture::DefineProperties(TFiler& filer) {
  auto read = [this](TStream& s) {
    Byte len = 0;
    s.ReadBuffer(&len, 1);
    std::string name(len, '\0');
    if (len) s.ReadBuffer(name.data(), len);
    if (name.empty()) {
      SetOwnedGraphic(nullptr);
      return;
    }
    TClass cls = GetClass(UTF8ToString(name));
    if (!cls || !cls->InheritsFrom(TGraphic::StaticClass()))
      throw EInvalidGraphic(u"Unknown picture file extension (.%s)", {UTF8ToString(name)});
    TGraphic* graphic = NewGraphic(cls);
    try {
      graphic->ReadData(s);
    } catch (...) {
      delete graphic;
      throw;
    }
    SetOwnedGraphic(graphic);
  };
  auto write = [this](TStream& s) {
    std::string name = graphic_ ? UTF8Encode(graphic_->ClassName()) : std::string();
    Byte len = static_cast<Byte>(std::min<size_t>(name.size(), 255));
    s.WriteBuffer(&len, 1);
    if (len) s.WriteBuffer(name.data(), len);
    if (graphic_) graphic_->WriteData(s);
  };
  filer.DefineBinaryProperty(u"Data", read, write, graphic_ && !graphic_->Empty());
}

namespace {

std::vector<const FileFormat*> FormatsOf(TClass graphicClass) {
  std::vector<const FileFormat*> result;
  for (const auto& f : Formats())
    if (!graphicClass || f.graphicClass->InheritsFrom(graphicClass)) result.push_back(&f);
  return result;
}

}  // namespace

UnicodeString GraphicFileMask(TClass graphicClass) {
  UnicodeString mask;
  for (const FileFormat* f : FormatsOf(graphicClass)) {
    if (!mask.empty()) mask += u';';
    mask += u"*." + f->extension;
  }
  return mask;
}

UnicodeString GraphicFilter(TClass graphicClass) {
  UnicodeString all = GraphicFileMask(graphicClass);
  UnicodeString filters;
  for (const FileFormat* f : FormatsOf(graphicClass))
    filters += u"|" + f->description + u" (*." + f->extension + u")|*." + f->extension;
  return u"All (" + all + u")|" + all + filters;
}

UnicodeString GraphicExtension(TClass graphicClass) {
  for (const auto& f : Formats())
    if (f.graphicClass == graphicClass) return f.extension;
  return UnicodeString();
}
