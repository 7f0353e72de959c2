// Canvas: colours and font handles, pens and brushes, the canvas and
// graphics. Bitmaps, icons and pictures have units of their own
// (CanvasBitmap.cpp, CanvasIcon.cpp, CanvasPicture.cpp).
#include "platform/vcl/Canvas.h"

#include <algorithm>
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
