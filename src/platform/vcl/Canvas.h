#pragma once
// Drawing objects of the control library on top of the drawing layer: pens,
// brushes, the canvas (a device context with its pen, brush and font kept
// selected), graphics (bitmaps and icons) and pictures with the registry of
// graphic file formats. Colours, cursors and fonts as values live in
// platform/vcl/Graphics.h.
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Types.h"

class TEnumTypeInfo;
class TSetTypeInfo;

LUMIVO_EXCEPTION_CLASS(EInvalidGraphic, Exception)           // "Bitmap image is not valid", "Unknown picture file extension (.%s)"
LUMIVO_EXCEPTION_CLASS(EInvalidGraphicOperation, Exception)  // "Canvas does not allow drawing", "Invalid pixel format"

class TBitmap;
class TGraphic;
class TCanvas;

// ---- Colours and font handles ----------------------------------------------------------------
// The RGB value of a colour: system colours through the system colour table;
// other values are returned as they are (clNone and clDefault included).
COLORREF ColorToRGB(TColor color);
// A font handle for the font's description, shared from a cache (never
// delete it). Equal descriptions give the same handle.
HFONT GetFontHandle(const TFont& font);
// The description of a font handle into a font object (face, height, style,
// charset, pitch); false for an invalid handle.
bool FontFromHandle(HFONT handle, TFont& font);

// ---- Pens and brushes ----------------------------------------------------------------------------
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

extern const TEnumTypeInfo PenStyleTypeInfo;
extern const TEnumTypeInfo PenModeTypeInfo;
extern const TEnumTypeInfo BrushStyleTypeInfo;

// A drawing object with a lazily made handle; every change fires OnChange
// and drops the handle.
class TGraphicsObject : public TPersistent {
  LUMIVO_CLASS(TGraphicsObject, TPersistent)

public:
  TNotifyEvent OnChange;

protected:
  virtual void Changed();
};

class TPen : public TGraphicsObject {
  LUMIVO_CLASS(TPen, TGraphicsObject)

public:
  TPen() = default;
  ~TPen() override;
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  Integer Width() const { return width_; }
  void SetWidth(Integer value);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle value);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode value);
  // Made on first use; owned by the pen.
  HPEN Handle();
  void Assign(TPersistent* source) override;

protected:
  void Changed() override;

private:
  void FreeHandle();
  TColor color_ = clBlack;
  Integer width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  HPEN handle_ = nullptr;
};

class TBrush : public TGraphicsObject {
  LUMIVO_CLASS(TBrush, TGraphicsObject)

public:
  TBrush() = default;
  ~TBrush() override;
  TColor Color() const { return color_; }
  // A colour makes a clear brush solid again, as the platform's.
  void SetColor(TColor value);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle value);
  // A pattern bitmap (not owned; copied into the handle when it is made).
  TBitmap* Bitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* value);
  HBRUSH Handle();
  void Assign(TPersistent* source) override;

protected:
  void Changed() override;

private:
  void FreeHandle();
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  TBitmap* bitmap_ = nullptr;
  HBRUSH handle_ = nullptr;
  bool ownsHandle_ = false;
};

// ---- Canvas ---------------------------------------------------------------------------------------
enum TCanvasStateItem { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = TSet<TCanvasStateItem>;

using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

// Text formats of TextRect (DrawText's flags as a set).
enum TTextFormats {
  tfBottom, tfCalcRect, tfCenter, tfEditControl, tfEndEllipsis, tfPathEllipsis, tfExpandTabs,
  tfExternalLeading, tfLeft, tfModifyString, tfNoClip, tfNoPrefix, tfRight, tfRtlReading, tfSingleLine,
  tfTop, tfVerticalCenter, tfWordBreak, tfHidePrefix, tfNoFullWidthCharBreak, tfPrefixOnly, tfTabStop,
  tfWordEllipsis
};
using TTextFormat = TSet<TTextFormats>;
UINT TextFormatToFlags(TTextFormat format);

// A device context with a pen, a brush and a font that are selected into it
// when a drawing operation needs them. The canvas of a bitmap, a control or
// a handle given from outside (SetHandle) share this; descendants make their
// handle on demand (CreateHandle). Lock serialises drawing between threads.
class TCanvas : public TPersistent {
  LUMIVO_CLASS(TCanvas, TPersistent)

public:
  TCanvas();
  ~TCanvas() override;

  // The context; made through CreateHandle on first use. EInvalidOperation
  // "Canvas does not allow drawing" when there is none.
  HDC Handle();
  // Hands the canvas a context (nil: none); the pen, brush and font are
  // selected again on the next drawing operation.
  void SetHandle(HDC value);
  bool HandleAllocated() const { return handle_ != nullptr; }

  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* value) { font_->Assign(value); }
  TPen* Pen() const { return pen_.get(); }
  void SetPen(TPen* value) { pen_->Assign(value); }
  TBrush* Brush() const { return brush_.get(); }
  void SetBrush(TBrush* value) { brush_->Assign(value); }
  TPoint PenPos();
  void SetPenPos(const TPoint& value) { MoveTo(value.X, value.Y); }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode value) { copyMode_ = value; }
  // ETO_* options of TextOut and TextRect.
  int TextFlags() const { return textFlags_; }
  void SetTextFlags(int value) { textFlags_ = value; }
  // What can be drawn, in logical coordinates.
  TRect ClipRect();
  TColor Pixels(int x, int y);
  void SetPixels(int x, int y, TColor value);

  void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);
  void Draw(int x, int y, TGraphic* graphic);
  // With a constant opacity (255 opaque) through a 32-bit intermediate.
  void Draw(int x, int y, TGraphic* graphic, Byte opacity);
  void StretchDraw(const TRect& rect, TGraphic* graphic);
  void DrawFocusRect(const TRect& rect);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polygon(std::span<const TPoint> points);
  void Polyline(std::span<const TPoint> points);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void RoundRect(const TRect& r, int cx, int cy) { RoundRect(r.Left, r.Top, r.Right, r.Bottom, cx, cy); }
  void TextOut(int x, int y, const UnicodeString& text);
  // Text at (x, y) clipped to the rectangle, filled with the brush first
  // unless the brush is clear.
  void TextRect(const TRect& rect, int x, int y, const UnicodeString& text);
  // DrawText with the format; tfCalcRect only measures into rect.
  void TextRect(TRect& rect, const UnicodeString& text, TTextFormat format);
  TSize TextExtent(const UnicodeString& text);
  int TextWidth(const UnicodeString& text) { return TextExtent(text).cx; }
  int TextHeight(const UnicodeString& text) { return TextExtent(text).cy; }
  // Deselects the pen, brush and font (they are selected again on demand).
  void Refresh();

  void Lock();
  void Unlock();
  bool TryLock();
  int LockCount() const { return lockCount_; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

  // Makes sure the parts are selected (csHandleValid makes the handle).
  void RequiredState(TCanvasState required);

protected:
  // Makes the context (descendants); none here.
  virtual void CreateHandle() {}
  virtual void Changing();
  virtual void Changed();
  void DeselectHandles();

private:
  void CreatePen();
  void CreateBrush();
  void CreateFont();

  HDC handle_ = nullptr;
  TCanvasState state_;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  TPoint penPos_;
  TCopyMode copyMode_ = cmSrcCopy;
  int textFlags_ = 0;
  std::recursive_mutex lock_;
  int lockCount_ = 0;
  HGDIOBJ oldPen_ = nullptr;
  HGDIOBJ oldBrush_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
};

// Lends a canvas a context for one painting: the canvas is locked and given
// the context, and on leaving the scope (an exception included) the context
// is taken back before the lock is given up, so the canvas never keeps a
// context its painter no longer owns.
class TCanvasPaintScope {
public:
  TCanvasPaintScope(TCanvas& canvas, HDC dc) : canvas_(canvas) {
    canvas_.Lock();
    canvas_.SetHandle(dc);
  }
  ~TCanvasPaintScope() {
    canvas_.SetHandle(nullptr);
    canvas_.Unlock();
  }
  TCanvasPaintScope(const TCanvasPaintScope&) = delete;
  TCanvasPaintScope& operator=(const TCanvasPaintScope&) = delete;

private:
  TCanvas& canvas_;
};

// ---- Graphics ----------------------------------------------------------------------------------
// A picture that knows its size, draws itself on a canvas and reads and
// writes its file format. Descendants registered with
// TPicture::RegisterFileFormat are picked by file extension.
class TGraphic : public TPersistent {
  LUMIVO_CLASS(TGraphic, TPersistent)

public:
  TGraphic() = default;

  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int value) { SetSize(value, Height()); }
  virtual void SetHeight(int value) { SetSize(Width(), value); }
  virtual void SetSize(int width, int height) = 0;
  virtual bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);
  bool Modified() const { return modified_; }
  void SetModified(bool value);

  // Draws into the rectangle (stretched to it).
  virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
  // With a constant opacity; the default draws through a 32-bit bitmap.
  virtual void DrawTransparent(TCanvas* canvas, const TRect& rect, Byte opacity);

  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  // EFOpenError / EFCreateError from the file stream.
  virtual void LoadFromFile(const UnicodeString& fileName);
  virtual void SaveToFile(const UnicodeString& fileName);
  // The "Data" property of form files: the graphic's file format.
  void DefineProperties(TFiler& filer) override;
  virtual void ReadData(TStream& stream) { LoadFromStream(stream); }
  virtual void WriteData(TStream& stream) { SaveToStream(stream); }
  // Descendants that can tell themselves from a stream's first bytes.
  virtual bool CanLoadFromStream(TStream& stream) { return false; }

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  bool transparent_ = false;
  bool modified_ = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };
enum TBitmapHandleType { bmDIB, bmDDB };

extern const TEnumTypeInfo PixelFormatTypeInfo;
extern const TEnumTypeInfo TransparentModeTypeInfo;

// A device-independent bitmap: 1, 24 or 32 bits per pixel (pfDevice is a
// 32-bit bitmap too), rows top-down in memory (ScanLine(0) is the top row).
// Its canvas draws into the pixels directly. Files and streams are BMP.
class TBitmap : public TGraphic {
  LUMIVO_CLASS(TBitmap, TGraphic)

public:
  TBitmap() = default;
  TBitmap(int width, int height);
  ~TBitmap() override;

  bool Empty() const override { return handle_ == nullptr; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Keeps the pixels that still fit (new ones zero: black).
  void SetSize(int width, int height) override;
  void SetTransparent(bool value) override;

  TPixelFormat PixelFormat() const { return pixelFormat_; }
  // Converts the pixels; pf4bit to pf16bit and pfCustom raise
  // EInvalidGraphicOperation "Invalid pixel format".
  void SetPixelFormat(TPixelFormat value);
  bool Monochrome() const { return pixelFormat_ == pf1bit; }
  void SetMonochrome(bool value) { SetPixelFormat(value ? pf1bit : pfDevice); }
  TBitmapHandleType HandleType() const { return bmDIB; }
  void SetHandleType(TBitmapHandleType) {}
  TAlphaFormat AlphaFormat() const { return alphaFormat_; }
  void SetAlphaFormat(TAlphaFormat value);

  // The colour drawn as transparent: with tmAuto the bottom-left pixel.
  TColor TransparentColor();
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode value);

  // The bitmap handle (nil while empty). The bitmap keeps owning it.
  // The bitmap handle, taken out of the bitmap's own canvas first (a bitmap
  // can be selected into one DC at a time, so a caller that selects it into
  // another DC must find it free; the canvas selects it again when used).
  HBITMAP Handle() const;
  // Takes a bitmap handle (a DIB section is taken as it is, any other bitmap
  // is copied into a 32-bit DIB and deleted).
  void SetHandle(HBITMAP value);
  // Gives the handle away: the bitmap is empty afterwards.
  HBITMAP ReleaseHandle();
  void FreeImage() {}
  void Dormant() {}
  // A monochrome mask of the transparent colour (1 where transparent), owned.
  HBITMAP MaskHandle();
  void Mask(TColor transparentColor);

  // Row memory: BytesPerScanLine bytes, B G R (A) or 1-bit, top row first.
  // EInvalidGraphicOperation "Scan line index out of range" for a bad row.
  void* ScanLine(int row);
  int BytesPerScanLine() const { return stride_; }

  TCanvas* Canvas();
  bool HasCanvas() const { return canvas_ != nullptr; }

  void Draw(TCanvas* canvas, const TRect& rect) override;
  void Assign(TPersistent* source) override;
  // BMP: 1, 4, 8, 16, 24 and 32 bits, uncompressed or bit fields, core or
  // info headers. EInvalidGraphic "Bitmap image is not valid" otherwise.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  bool CanLoadFromStream(TStream& stream) override;
  // Form data: the BMP bytes preceded by their size.
  void ReadData(TStream& stream) override;
  void WriteData(TStream& stream) override;

protected:
  void Changed() override;

private:
  friend class TBitmapCanvas;
  void NewImage(int width, int height, int bits);
  void FreeContext();
  void FreeMask();
  int Bits() const;
  HDC SourceDC();

  HBITMAP handle_ = nullptr;
  Byte* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  TPixelFormat pixelFormat_ = pfDevice;
  TAlphaFormat alphaFormat_ = afIgnored;
  TTransparentMode transparentMode_ = tmAuto;
  TColor transparentColor_ = clDefault;
  HBITMAP mask_ = nullptr;
  std::unique_ptr<TCanvas> canvas_;
};

// An icon: an icon handle drawn with its mask. Files and streams are ICO
// (uncompressed images; the largest, deepest one is taken).
class TIcon : public TGraphic {
  LUMIVO_CLASS(TIcon, TGraphic)

public:
  TIcon() = default;
  ~TIcon() override;

  bool Empty() const override { return handle_ == nullptr; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // Icons cannot be resized: EInvalidGraphicOperation "Cannot change the size of an icon".
  void SetSize(int width, int height) override;
  bool Transparent() const override { return true; }

  HICON Handle() const { return handle_; }
  // Takes the icon handle (owned from now on).
  void SetHandle(HICON value);
  HICON ReleaseHandle();

  void Draw(TCanvas* canvas, const TRect& rect) override;
  void Assign(TPersistent* source) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  bool CanLoadFromStream(TStream& stream) override;

private:
  HICON handle_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// ---- Pictures -----------------------------------------------------------------------------------
// Holds one graphic of any registered class. Changing the graphic fires
// OnChange. File formats are found by extension (LoadFromFile) or by
// asking each class (LoadFromStream).
class TPicture : public TPersistent {
  LUMIVO_CLASS(TPicture, TPersistent)

public:
  TPicture() = default;
  ~TPicture() override;

  TGraphic* Graphic() const { return graphic_; }
  // Copies the graphic (a new one of its class); nil clears the picture.
  void SetGraphic(TGraphic* value);
  // The graphic as a bitmap; a picture holding something else (or nothing)
  // is replaced by an empty bitmap.
  TBitmap* Bitmap();
  void SetBitmap(TBitmap* value) { SetGraphic(value); }
  TIcon* Icon();
  void SetIcon(TIcon* value) { SetGraphic(value); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // EInvalidGraphic "Unknown picture file extension (.%s)" for an extension
  // no class is registered for.
  void LoadFromFile(const UnicodeString& fileName);
  // EInvalidGraphic "Cannot save an empty picture" when empty.
  void SaveToFile(const UnicodeString& fileName);
  // The first registered class whose CanLoadFromStream answers true;
  // EInvalidGraphic "Unsupported picture format" when none does.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);
  void Assign(TPersistent* source) override;
  // "Data": the graphic's class name and its data, as form files store it.
  void DefineProperties(TFiler& filer) override;

  TNotifyEvent OnChange;

  // ---- The registry of file formats (extension without the dot, A-Z case ignored).
  // A later registration of an extension takes precedence.
  static void RegisterFileFormat(const UnicodeString& extension, const UnicodeString& description,
                                 TClass graphicClass);
  static void UnregisterGraphicClass(TClass graphicClass);
  // The class registered for an extension (with or without the dot), nil when none.
  static TClass FileFormatClass(const UnicodeString& extension);

protected:
  virtual void Changed(TObject* sender);

private:
  void SetOwnedGraphic(TGraphic* graphic);
  TGraphic* graphic_ = nullptr;
};

// Open-dialog filters of the registered formats of graphicClass and its
// descendants: "All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps (*.bmp)|*.bmp|...".
UnicodeString GraphicFilter(TClass graphicClass);
// The first extension registered for the class ("bmp"), empty when none.
UnicodeString GraphicExtension(TClass graphicClass);
// "*.bmp;*.dib" of the class and its descendants.
UnicodeString GraphicFileMask(TClass graphicClass);

// A canvas drawing into a bitmap.
class TBitmapCanvas : public TCanvas {
  LUMIVO_CLASS(TBitmapCanvas, TCanvas)

public:
  explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
  ~TBitmapCanvas() override;
  void FreeContext();
  // The context with the bitmap selected, made when needed; no change
  // notification (for reading the pixels as a blit source).
  HDC Context();

protected:
  void CreateHandle() override;

private:
  TBitmap* bitmap_;
  HDC dc_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
};
