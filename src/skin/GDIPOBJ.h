#pragma once
// The program's object layer over the GDI+ flat API: images that remember
// the bytes they were read from, loading and saving through the encoder
// table, drawing objects, and one failure convention: every status other
// than Ok raises an exception of the GDIPlusException family. Animated GIF
// pictures are stepped through their frames by one worker thread
// (TGPImageAnimator, at the end).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "core/AppMessages.h"  // WM_SKINANIMATE_TICK
#include "platform/com/ObjIdl.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Threads.h"

struct HDC__;
struct HBITMAP__;
struct HPALETTE__;
struct BITMAPINFO;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HPALETTE = HPALETTE__*;

// ---- Exceptions ------------------------------------------------------------------
LUMIVO_EXCEPTION_CLASS(GDIPlusException, Exception)
LUMIVO_EXCEPTION_CLASS(ExternalException, GDIPlusException)
LUMIVO_EXCEPTION_CLASS(ArgumentException, GDIPlusException)
LUMIVO_EXCEPTION_CLASS(OutOfMemoryException, GDIPlusException)
LUMIVO_EXCEPTION_CLASS(InvalidOperationException, GDIPlusException)
LUMIVO_EXCEPTION_CLASS(NotImplementedException, GDIPlusException)
LUMIVO_EXCEPTION_CLASS(FileNotFoundException, GDIPlusException)
LUMIVO_EXCEPTION_CLASS(OverflowException, GDIPlusException)

// The exception for a failed status (class and message by status), after
// writing "GDIPlus Exception: <status> - <message>" to the debug output
// (standard error, when LUMIVO_DEBUG_OUTPUT is set). Raise it with
// std::rethrow_exception.
std::exception_ptr MakeGDIPlusException(GpStatus status);

using TGPRect = GpRect;
using TGPRectF = GpRectF;
using TGPPoint = GpPoint;
using TGPPointF = GpPointF;
using TGPSize = GpSize;

// A palette: flags and the entries (the count is the number of entries).
struct TGPColorPalette {
  std::uint32_t Flags = 0;
  std::vector<ARGB> Entries;
};

// A property item with its value bytes (values in host byte order).
struct TGPPropertyItem {
  PROPID Id = 0;
  std::uint32_t Length = 0;
  std::uint16_t Type = 0;
  std::vector<Byte> Value;
};

using TImageCodecInfoDynArray = std::vector<ImageCodecInfo>;

// Encoder parameters: entries of one 32-bit value each, flattened into the
// flat API's block for a call.
class TGPEncoderParameters {
public:
  TGPEncoderParameters() = default;
  TGPEncoderParameters(const TGPEncoderParameters& other);
  TGPEncoderParameters& operator=(const TGPEncoderParameters& other);
  ~TGPEncoderParameters() { Clear(); }

  // New entries are zeroed; entries past the new count are freed.
  void SetCount(int count);
  int Count() const { return static_cast<int>(entries_.size()); }
  // Ignored when index is out of range.
  void SetParameter(int index, const GUID& parameter, Integer value);
  void Clear();
  // The block for a flat-API call (an EncoderParameters header followed by
  // the entries); the values point into this object, which must outlive it.
  std::vector<Byte> Flatten() const;

private:
  struct Entry {
    GUID guid{};
    std::uint32_t count = 0;
    std::uint32_t type = 0;
    std::unique_ptr<std::int32_t> value;
  };
  std::vector<Entry> entries_;
};

// The encoder for an image format, or an all-zero record when there is none.
ImageCodecInfo FindEncoderByFormat(const GUID& format);

// ---- Stream adapters ----------------------------------------------------------------

// A platform stream seen as an IStream. Positions and sizes it reports are
// relative to the stream's position when the adapter was made (its base).
// With owns set, the adapter frees the stream when its last reference goes.
class TGPStreamAdapter : public TComObject<TGPStreamAdapter, IStream> {
public:
  explicit TGPStreamAdapter(TStream* stream, bool owns = false);

  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override;
  HRESULT Read(void* buffer, ULONG count, ULONG* read) noexcept override;
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) noexcept override;
  HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) noexcept override;
  HRESULT SetSize(std::uint64_t newSize) noexcept override;
  HRESULT CopyTo(IStream* target, std::uint64_t count, std::uint64_t* read,
                 std::uint64_t* written) noexcept override;
  HRESULT Commit(DWORD flags) noexcept override;
  HRESULT Revert() noexcept override;
  HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) noexcept override;
  HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, DWORD lockType) noexcept override;
  HRESULT Stat(STATSTG* stat, DWORD flags) noexcept override;
  HRESULT Clone(IStream** stream) noexcept override;

  TStream* Stream() const { return stream_; }
  bool OwnsStream() const { return owns_; }
  Int64 BasePosition() const { return base_; }

private:
  friend class TComObject<TGPStreamAdapter, IStream>;
  ~TGPStreamAdapter() override;

  TStream* stream_;
  bool owns_;
  Int64 base_;
};

// A platform stream over an IStream. A failed call raises EOleSysError.
class TOleStream : public TStream {
public:
  explicit TOleStream(IStream* stream) : stream_(stream) {}
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  IStream* Stream() const { return stream_.Get(); }

private:
  TComPtr<IStream> stream_;
};

// ---- Drawing wrappers ---------------------------------------------------------------

class TGdiplusBase : public TObject {
public:
  GpStatus GetLastStatus() const { return lastResult_; }

protected:
  // Ok gives Ok; any other status is kept and raised.
  GpStatus SetStatus(GpStatus status);
  GpStatus lastResult_ = Ok;
};

class TGPImageAttributes : public TGdiplusBase {
public:
  TGPImageAttributes();
  ~TGPImageAttributes() override;
  void SetColorMatrix(const ColorMatrix& matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                      ColorAdjustType type = ColorAdjustTypeDefault);
  void SetColorKey(ARGB low, ARGB high, ColorAdjustType type = ColorAdjustTypeDefault);
  GpImageAttributes* Native() const { return native_; }

private:
  GpImageAttributes* native_ = nullptr;
};

class TGPMatrix : public TGdiplusBase {
public:
  TGPMatrix();
  TGPMatrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  ~TGPMatrix() override;
  static std::unique_ptr<TGPMatrix> CreateFromElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  // Rotation by angle degrees about the centre.
  void RotateAt(REAL angle, const TGPPointF& centre, MatrixOrder order = MatrixOrderPrepend);
  void TransformPoint(TGPPoint& point);
  void TransformPointF(TGPPointF& point);
  void TransformPoints(TGPPointF* points, int count);
  void TransformPoints(std::vector<TGPPointF>& points) { TransformPoints(points.data(), static_cast<int>(points.size())); }
  // m11, m12, m21, m22, dx, dy.
  void GetElements(REAL elements[6]) const;
  GpMatrix* Native() const { return native_; }

private:
  friend class TGPGraphics;
  explicit TGPMatrix(GpMatrix* native) : native_(native) {}
  GpMatrix* native_ = nullptr;
};

class TGPStringFormat : public TGdiplusBase {
public:
  // Never raises: a failure is kept as the last status.
  explicit TGPStringFormat(std::int32_t formatFlags = 0, std::uint16_t language = 0);
  // The typographic format: no padding before and after the line, so text
  // starts where its box starts (as the movie's captions are drawn).
  struct TTypographic {};
  explicit TGPStringFormat(TTypographic);
  ~TGPStringFormat() override;
  void SetAlignment(StringAlignment align);
  void SetLineAlignment(StringAlignment align);
  GpStringFormat* Native() const { return native_; }

private:
  GpStringFormat* native_ = nullptr;
};

class TGPPen : public TGdiplusBase {
public:
  explicit TGPPen(ARGB color, REAL width = 1.0f);
  ~TGPPen() override;
  void SetWidth(REAL width);
  void SetDashStyle(DashStyle style);
  GpPen* Native() const { return native_; }

private:
  GpPen* native_ = nullptr;
};

class TGPBrush : public TGdiplusBase {
public:
  ~TGPBrush() override;
  // A new brush with a copy of the native brush and this brush's last status.
  virtual std::unique_ptr<TGPBrush> Clone() const;
  GpBrush* Native() const { return native_; }

protected:
  TGPBrush() = default;
  explicit TGPBrush(GpBrush* native, GpStatus status) : native_(native) { lastResult_ = status; }
  GpBrush* native_ = nullptr;
};

class TGPSolidBrush : public TGPBrush {
public:
  explicit TGPSolidBrush(ARGB color);
};

class TGPFontFamily : public TGdiplusBase {
public:
  // Raises ArgumentException "GdiplusFontFamilyNotFound" when the family is
  // not installed. A nil collection means the installed fonts.
  explicit TGPFontFamily(const UnicodeString& name, GpFontCollection* collection = nullptr);
  ~TGPFontFamily() override;
  // The process-wide generic sans-serif family (never raises; freed at
  // shut-down). Not to be freed by callers.
  static TGPFontFamily* GenericSansSerif();
  UnicodeString GetFamilyName() const;
  GpFontFamily* Native() const { return native_; }

private:
  TGPFontFamily() = default;
  GpFontFamily* native_ = nullptr;
  friend void ShutdownGdiplus();
};

class TGPFont : public TGdiplusBase {
public:
  TGPFont(const TGPFontFamily& family, REAL emSize, std::int32_t style = FontStyleRegular, GpUnit unit = UnitPoint);
  ~TGPFont() override;
  // Through a temporary family, which raises when the family is missing.
  static std::unique_ptr<TGPFont> CreateFromName(const UnicodeString& name, REAL emSize,
                                                 std::int32_t style = FontStyleRegular, GpUnit unit = UnitPoint,
                                                 GpFontCollection* collection = nullptr);
  GpFont* Native() const { return native_; }

private:
  GpFont* native_ = nullptr;
};

class TGPGraphicsPath : public TGdiplusBase {
public:
  explicit TGPGraphicsPath(FillMode fillMode = FillModeAlternate);
  ~TGPGraphicsPath() override;
  // An em size of 0 is taken as 1.
  void AddString(const UnicodeString& text, const TGPFontFamily* family, std::int32_t style, REAL emSize,
                 const TGPRectF& layoutRect, const TGPStringFormat* format);
  int GetPointCount();
  TGPRectF GetBounds();
  GpPath* Native() const { return native_; }

private:
  GpPath* native_ = nullptr;
};

class TGPImage;
class TGPBitmap;

class TGPGraphics : public TGdiplusBase {
public:
  // A nil image gives a graphics with no native handle.
  explicit TGPGraphics(TGPImage* image);
  explicit TGPGraphics(std::nullptr_t) : TGPGraphics(static_cast<TGPImage*>(nullptr)) {}
  // Draws on the device context (logical coordinates, inside its clip),
  // which must outlive the graphics.
  explicit TGPGraphics(HDC dc);
  ~TGPGraphics() override;
  static std::unique_ptr<TGPGraphics> FromImage(TGPImage* image);
  static std::unique_ptr<TGPGraphics> FromHDC(HDC dc);

  // A device context on the graphics' pixels; drawing on the graphics raises
  // until it is given back with ReleaseHDC.
  HDC GetHDC();
  void ReleaseHDC(HDC dc);

  void SetTextRenderingHint(TextRenderingHint hint);
  void SetInterpolationMode(InterpolationMode mode);
  void SetSmoothingMode(SmoothingMode mode);
  void SetPixelOffsetMode(PixelOffsetMode mode);
  void SetPageUnit(GpUnit unit);

  void SetTransform(const TGPMatrix& matrix);
  std::unique_ptr<TGPMatrix> GetTransform();
  void TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  void ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  void RotateTransformAt(REAL angle, const TGPPointF& centre, MatrixOrder order = MatrixOrderPrepend);

  // A nil pen, brush or path passes a nil handle (and so raises).
  void DrawLine(const TGPPen* pen, Integer x1, Integer y1, Integer x2, Integer y2);
  void DrawLinePoints(const TGPPen* pen, const TGPPoint& p1, const TGPPoint& p2);
  void DrawRectangleF(const TGPPen* pen, const TGPRectF& rect);
  void DrawRectangleI(const TGPPen* pen, const TGPRect& rect);
  void DrawEllipseI(const TGPPen* pen, const TGPRect& rect);
  void DrawPath(const TGPPen* pen, const TGPGraphicsPath* path);
  void Clear(ARGB color);
  void FillRectangleF(const TGPBrush* brush, const TGPRectF& rect);
  void FillRectangleI(const TGPBrush* brush, const TGPRect& rect);
  void FillEllipseI(const TGPBrush* brush, const TGPRect& rect);
  void FillPath(const TGPBrush* brush, const TGPGraphicsPath* path);

  void DrawString(const UnicodeString& text, const TGPFont* font, const TGPRectF& layoutRect,
                  const TGPStringFormat* format, const TGPBrush* brush);
  TGPRectF MeasureString(const UnicodeString& text, const TGPFont* font, const TGPRectF& layoutRect,
                         const TGPStringFormat* format);
  // Measured in a layout rectangle of zero size at the point.
  TGPRectF MeasureStringAtPoint(const UnicodeString& text, const TGPFont* font, const TGPPointF& origin,
                                const TGPStringFormat* format);

  void DrawImageRectF(TGPImage* image, const TGPRectF& rect);
  void DrawImageRectI(TGPImage* image, const TGPRect& rect);
  void DrawImageRectRect(TGPImage* image, const TGPRectF& dst, const TGPRectF& src, GpUnit srcUnit = UnitPixel,
                         const TGPImageAttributes* attributes = nullptr, DrawImageAbort callback = nullptr,
                         void* callbackData = nullptr);
  void DrawImageRectRectI(TGPImage* image, const TGPRect& dst, const TGPRect& src, GpUnit srcUnit = UnitPixel,
                          const TGPImageAttributes* attributes = nullptr, DrawImageAbort callback = nullptr,
                          void* callbackData = nullptr);

  void IntersectClip(const TGPRectF& rect);
  void IntersectClip(const TGPRect& rect);
  bool IsVisibleRect(const TGPRectF& rect);

  GraphicsState Save();
  void Restore(GraphicsState state);
  GraphicsContainer BeginContainer();
  void EndContainer(GraphicsContainer state);

  GpGraphics* Native() const { return native_; }

private:
  GpGraphics* native_ = nullptr;
};

// ---- Images ---------------------------------------------------------------------------

class TGPImage : public TGdiplusBase {
public:
  ~TGPImage() override;

  // Loads and dispatches on the image type: a TGPBitmap or a TGPMetafile.
  // GIF, WMF and EMF images keep the bytes they were read from.
  static std::unique_ptr<TGPImage> FromFile(const UnicodeString& fileName, bool useICM = false);
  // Reads size bytes from the stream's position (0: up to the end).
  static std::unique_ptr<TGPImage> FromStream(TStream& stream, Int64 size = 0, bool useICM = false);

  Cardinal GetWidth();
  Cardinal GetHeight();
  REAL GetHorizontalResolution();
  REAL GetVerticalResolution();
  Cardinal GetFlags();
  GUID GetRawFormat();
  PixelFormat GetPixelFormat();
  TGPRect GetBounds();
  TGPSize GetSize();

  Integer GetPaletteSize();
  TGPColorPalette GetPalette();
  void SetPalette(const TGPColorPalette& palette);

  // Nil on failure (never raises).
  std::unique_ptr<TGPImage> GetThumbnailImage(Cardinal width, Cardinal height,
                                              GetThumbnailImageAbort callback = nullptr, void* data = nullptr);

  Cardinal GetFrameDimensionsCount();
  std::vector<GUID> GetFrameDimensionsList();
  Cardinal GetFrameCount(const GUID& dimension);
  void SelectActiveFrame(const GUID& dimension, Cardinal index);

  // The item is zeroed first and stays zeroed (false) when the image has no
  // such property.
  bool GetPropertyItem(PROPID tag, TGPPropertyItem& item);

  // Writes the kept source bytes unchanged when the encoder's format is the
  // image's raw format or the encoder is the all-zero record; otherwise
  // encodes.
  void SaveToFile(const UnicodeString& fileName, const ImageCodecInfo& encoder,
                  const TGPEncoderParameters* parameters = nullptr);
  void SaveToStream(TStream& stream, const ImageCodecInfo& encoder, const TGPEncoderParameters* parameters = nullptr);
  // Through the encoder of the format. The kept bytes are written only when
  // the format is the raw format; a format without encoder raises otherwise.
  void SaveToFileInFormat(const UnicodeString& fileName, const GUID& format,
                          const TGPEncoderParameters* parameters = nullptr);
  void SaveToStreamInFormat(TStream& stream, const GUID& format, const TGPEncoderParameters* parameters = nullptr);

  GpImage* Native() const { return native_; }
  bool OwnsNative() const { return ownsNative_; }
  // The bytes the image was read from, or nil.
  const TMemoryStream* KeptSourceBytes() const { return kept_.get(); }

protected:
  TGPImage(GpImage* native, bool ownsNative) : native_(native), ownsNative_(ownsNative) {}
  static std::unique_ptr<TGPImage> Dispatch(GpImage* native);
  void KeepSourceFromFile(const UnicodeString& fileName);
  // Keeps the source's bytes from its start, cut to the decoded range; the
  // source's position is kept.
  void KeepSourceFromStream(TStream& source, Int64 decodedSize);
  static std::unique_ptr<TMemoryStream> CopyForDecoding(TStream& stream, Int64 size);
  void Save(const UnicodeString* fileName, TStream* stream, const GUID& requested, const ImageCodecInfo& encoder,
            const TGPEncoderParameters* parameters);

  GpImage* native_ = nullptr;
  bool ownsNative_ = true;
  std::unique_ptr<TMemoryStream> kept_;
  friend class TGPBitmap;
};

class TGPBitmap : public TGPImage {
public:
  static std::unique_ptr<TGPBitmap> CreateFromFile(const UnicodeString& fileName, bool useICM = false);
  static std::unique_ptr<TGPBitmap> CreateFromStream(TStream& stream, Int64 size = 0, bool useICM = false);
  static std::unique_ptr<TGPBitmap> CreateWithFormat(Integer width, Integer height,
                                                     PixelFormat format = PixelFormat32bppARGB);
  static std::unique_ptr<TGPBitmap> CreateForGraphics(Integer width, Integer height, TGPGraphics& graphics);
  // Wraps an existing native image; owns decides whether it is disposed.
  static std::unique_ptr<TGPBitmap> FromNativeImage(GpImage* native, bool owns);
  // A copy of a GDI bitmap's pixels.
  static std::unique_ptr<TGPBitmap> FromHBITMAP(HBITMAP bitmap, HPALETTE palette = nullptr);
  // A copy of a device-independent bitmap in memory.
  static std::unique_ptr<TGPBitmap> FromBITMAPINFO(const BITMAPINFO* info, void* bits);

  void LockBits(const TGPRect* rect, Cardinal flags, PixelFormat format, BitmapData& data);
  void UnlockBits(BitmapData& data);
  // Every pixel of exactly the colour becomes fully transparent (icons raise
  // InvalidOperationException "CantMakeIconTransparent").
  void MakeTransparent(ARGB color);

protected:
  TGPBitmap(GpImage* native, bool owns) : TGPImage(native, owns) {}
  friend class TGPImage;
};

class TGPMetafile : public TGPImage {
protected:
  TGPMetafile(GpImage* native, bool owns) : TGPImage(native, owns) {}
  friend class TGPImage;
};

// ---- Start-up -------------------------------------------------------------------------
// Run by the unit's start-up and shut-down; callable again (idempotent).
void StartupGdiplus();
void ShutdownGdiplus();
bool GdiplusStarted();

// ---- GIF frame animation -------------------------------------------------------------
// One worker thread counts time for every animated image in 50 ms steps; the
// frame changes are applied on the main thread, where the image selects its
// new frame and the handler of the animation runs (the picture then tells
// its owner to repaint). The worker reaches the main thread with
// WM_SKINANIMATE_TICK.
//
// Ownership: the main thread makes, owns, stops and joins the worker; the
// worker never frees itself. When it ends on its own (8 s without
// animations) it asks the main thread to join it, and an animation started
// meanwhile gets a new worker.
//
// Each worker has a message-only window (AllocateHWnd) that belongs to the
// main thread: the worker posts to it, and the main thread's ordinary
// message loop delivers the messages.

struct TMessage;
struct HWND__;
using HWND = HWND__*;

class TGPImageAnimator;
class TGPAnimatorThread;

// What runs on the main thread when an animated image shows a new frame: a
// method (its code) and the object it runs on. Animations are told apart by
// image and handler (code and object), so each object owns the animations it
// started, also of an image it shares with others.
struct TGPAnimateHandler {
  using TCode = void (*)(void* data, TGPImageAnimator* animator);
  TCode Code = nullptr;
  void* Data = nullptr;
  explicit operator bool() const { return Code != nullptr; }
  void operator()(TGPImageAnimator* animator) const { Code(Data, animator); }
  // The same handler; a handler without code matches every one.
  bool Matches(const TGPAnimateHandler& other) const {
    return !Code || (Code == other.Code && Data == other.Data);
  }
};

// The handler of a method of an object: AnimateHandler<&TGPGraphic::Changed>(this).
// Each method gets one code, whatever the object.
template <auto Method, class T>
TGPAnimateHandler AnimateHandler(T* object) {
  return {[](void* data, TGPImageAnimator* animator) { (static_cast<T*>(data)->*Method)(animator); }, object};
}

// One animated image: its frames, their delays and the time the current one
// has been shown. The worker ticks it; the main thread selects the frame.
class TGPImageAnimator : public TObject {
public:
  // Reads the frames and their delays (hundredths of a second) of the image,
  // which the animator does not own.
  explicit TGPImageAnimator(TGPImage* image);
  ~TGPImageAnimator() override;

  // More than one frame along the time dimension.
  static bool CanAnimate(TGPImage* image);
  // Main thread only. Starts animating the image for the handler, after
  // stopping the animation of the image with that handler; nil (and
  // no worker) when the image cannot animate. The animation is owned by the
  // worker's list; the result stays valid until the animation is stopped.
  static TGPImageAnimator* Animate(TGPImage* image, const TGPAnimateHandler& handler);
  // Main thread only. Stops the animation of the image with the handler
  // (every handler when it has no code); the worker goes with the last.
  static void StopAnimate(TGPImage* image, const TGPAnimateHandler& handler);
  // Main thread only: stops and joins the worker (unit shut-down).
  static void FreeThread();
  // The worker, or nil (main thread only).
  static TGPAnimatorThread* Thread();

  // Worker: one 50 ms step; true when the frame changed.
  bool Tick();
  // Main thread: shows the current frame in the image when it changed.
  void SelectFrame();

  TGPImage* Image() const { return image_; }
  Integer CurrentFrame() const { return currentFrame_.load(); }
  Integer FrameCount() const { return frameCount_; }
  const TGPAnimateHandler& Handler() const { return handler_; }
  bool Animated() const { return animated_; }
  Integer Elapsed() const { return elapsed_.load(); }
  const std::vector<Integer>& FrameDelays() const { return frameDelays_; }
  bool Dirty() const { return dirty_.load(); }

private:
  bool SetFrame(Integer index);

  TGPImage* image_;
  std::atomic<Integer> currentFrame_{0};
  Integer frameCount_ = 1;
  TGPAnimateHandler handler_;
  bool animated_ = false;
  std::atomic<Integer> elapsed_{0};  // hundredths of a second
  std::vector<Integer> frameDelays_;
  std::atomic<bool> dirty_{false};  // set by the worker, taken by the main thread
};

// The animations, behind a multi-read exclusive-write synchroniser: the main
// thread adds and removes (write lock) and applies frame changes (read
// lock); the worker ticks (read lock).
class TGPImageList : public TList {
public:
  explicit TGPImageList(bool ownsObjects);
  ~TGPImageList() override;

  // Replaces the animation of the same image and handler.
  void Add(TGPImageAnimator* animator);
  // Every animation of the image with the handler (one without code: any),
  // last to first. locked: the caller holds the write lock.
  void Remove(TGPImage* image, const TGPAnimateHandler& handler, bool locked = false);
  void Clear();
  // Main thread: when frames changed, selects them and runs the handlers.
  void Update();

  TGPImageAnimator* Items(int index) const { return static_cast<TGPImageAnimator*>(Get(index)); }
  bool OwnsObjects() const { return ownsObjects_; }
  TMultiReadExclusiveWriteSynchronizer& Lock() { return lock_; }
  bool UpdatePending() const { return updatePending_.load(); }
  void SetUpdatePending(bool value) { updatePending_.store(value); }

protected:
  void Notify(Pointer item, TListNotification action) override;

private:
  bool ownsObjects_;
  TMultiReadExclusiveWriteSynchronizer lock_;
  std::atomic<bool> updatePending_{false};
};

// The worker. Its waits follow the message clock (IClock in
// platform/user/Messages.h): it sleeps in its own message queue on a thread
// timer, so a TFakeClock's Advance wakes it like any message loop.
class TGPAnimatorThread : public TThread {
public:
  // Made suspended; the first Add starts it.
  TGPAnimatorThread();
  // Stops and joins the worker, then frees the animations.
  ~TGPAnimatorThread() override;

  // False (and the animator not taken) when the worker has ended or is
  // ending: the caller starts a new worker.
  bool Add(TGPImageAnimator* animator);
  // True when the list is empty afterwards. Nothing when the worker has
  // ended or without an image.
  bool Remove(TGPImage* image, const TGPAnimateHandler& handler);
  // The platform's WakeMainThread hook when none was installed: a WM_NULL to
  // the window, which runs the synchronised calls.
  static void Wake();
  // The window procedure (main thread).
  void WndProc(TMessage& message);
  // The worker's window (main thread's).
  HWND Window() const { return window_; }

  TGPImageList& List() { return *list_; }
  // The worker has decided to end, or was told to.
  bool Ending() const { return ending_.load(); }
  // Waits until the worker has run every tick that is due by the message
  // clock and has seen every animation added so far, or has ended. For
  // callers that step a fake clock.
  void WaitCaughtUp();

protected:
  void Execute() override;

private:
  bool HasAnimators();
  void TickAll();
  bool EndWhenStillIdle();
  void WaitUntil(Int64 deadline, std::uint64_t seen);
  void Publish(Int64 idleUntil, std::uint64_t seen, bool stopped);
  void Signal();
  void PostToWindow(std::uint32_t msg);

  std::unique_ptr<TGPImageList> list_;
  HWND window_ = nullptr;
  bool installedWake_ = false;
  TEvent event_{true, false};
  std::atomic<bool> ending_{false};
  std::atomic<std::uint64_t> signals_{0};  // additions so far
  std::atomic<Int64> startedAt_{0};        // when the list last got its first animation
  std::uintptr_t timerId_ = 0;             // the worker's wait timer

  std::mutex servedMutex_;
  std::condition_variable servedCond_;
  Int64 idleUntil_ = INT64_MIN;  // the worker has nothing to do before this clock time
  std::uint64_t servedSignals_ = 0;
  bool stopped_ = false;
};
