// The GDI+ object layer: wrappers, the failure convention, loading and
// saving with kept source bytes, start-up and shut-down. The GIF frame
// animation is in GDIPOBJAnimation.
#include "skin/GDIPOBJ.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/user/Windows.h"

namespace {

[[noreturn]] void Raise(GpStatus status) { std::rethrow_exception(MakeGDIPlusException(status)); }

// Raises for a call made outside any wrapper.
void Check(GpStatus status) {
  if (status != Ok) Raise(status);
}

void OutputDebugText(const UnicodeString& text) {
  if (!std::getenv("LUMIVO_DEBUG_OUTPUT")) return;
  std::string line = UTF8Encode(text);
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool IsZero(const GUID& g) { return g == GUID{}; }

bool KeepsSource(const GUID& raw) { return raw == ImageFormatGIF || raw == ImageFormatWMF || raw == ImageFormatEMF; }

template <typename E>
std::exception_ptr Make(const char16_t* message) {
  return std::make_exception_ptr(E(UnicodeString(message)));
}

}  // namespace

std::exception_ptr MakeGDIPlusException(GpStatus status) {
  struct Entry {
    const char16_t* message;
    std::exception_ptr (*make)(const char16_t*);
  };
  Entry e;
  switch (status) {
    case GenericError: e = {u"GdiplusGenericError", Make<ExternalException>}; break;
    case InvalidParameter: e = {u"GdiplusInvalidParameter", Make<ArgumentException>}; break;
    case OutOfMemory: e = {u"GdiplusOutOfMemory", Make<OutOfMemoryException>}; break;
    case ObjectBusy: e = {u"GdiplusObjectBusy", Make<InvalidOperationException>}; break;
    case InsufficientBuffer: e = {u"GdiplusInsufficientBuffer", Make<OutOfMemoryException>}; break;
    case NotImplemented: e = {u"GdiplusNotImplemented", Make<NotImplementedException>}; break;
    case Win32Error: e = {u"GdiplusGenericError", Make<ExternalException>}; break;
    case WrongState: e = {u"GdiplusWrongState", Make<InvalidOperationException>}; break;
    case Aborted: e = {u"GdiplusAborted", Make<ExternalException>}; break;
    case FileNotFound: e = {u"GdiplusFileNotFound", Make<FileNotFoundException>}; break;
    case ValueOverflow: e = {u"GdiplusOverflow", Make<OverflowException>}; break;
    case AccessDenied: e = {u"GdiplusAccessDenied", Make<ExternalException>}; break;
    case UnknownImageFormat: e = {u"GdiplusUnknownImageFormat", Make<ArgumentException>}; break;
    case FontFamilyNotFound: e = {u"GdiplusFontFamilyNotFound", Make<ArgumentException>}; break;
    case FontStyleNotFound: e = {u"GdiplusFontStyleNotFound", Make<ArgumentException>}; break;
    case NotTrueTypeFont: e = {u"GdiplusNotTrueTypeFont_NoName", Make<ArgumentException>}; break;
    case UnsupportedGdiplusVersion: e = {u"GdiplusUnsupportedGdiplusVersion", Make<ExternalException>}; break;
    case GdiplusNotInitialized: e = {u"GdiplusNotInitialized", Make<ExternalException>}; break;
    case PropertyNotFound: e = {u"GdiplusPropertyNotFoundError", Make<ArgumentException>}; break;
    case PropertyNotSupported: e = {u"GdiplusPropertyNotSupportedError", Make<ArgumentException>}; break;
    default: e = {u"GdiplusUnknown", Make<ExternalException>}; break;
  }
  OutputDebugText(Format(u"GDIPlus Exception: %d - %s", {static_cast<int>(status), e.message}));
  return e.make(e.message);
}

GpStatus TGdiplusBase::SetStatus(GpStatus status) {
  if (status == Ok) return Ok;
  lastResult_ = status;
  Raise(status);
}

// ---- Encoder parameters ------------------------------------------------------------

TGPEncoderParameters::TGPEncoderParameters(const TGPEncoderParameters& other) { *this = other; }

TGPEncoderParameters& TGPEncoderParameters::operator=(const TGPEncoderParameters& other) {
  if (this == &other) return *this;
  Clear();
  entries_.resize(other.entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& o = other.entries_[i];
    entries_[i].guid = o.guid;
    entries_[i].count = o.count;
    entries_[i].type = o.type;
    if (o.value) entries_[i].value = std::make_unique<std::int32_t>(*o.value);
  }
  return *this;
}

void TGPEncoderParameters::SetCount(int count) {
  if (count < 0) count = 0;
  entries_.resize(static_cast<size_t>(count));
}

void TGPEncoderParameters::SetParameter(int index, const GUID& parameter, Integer value) {
  if (index < 0 || index >= Count()) return;
  Entry& e = entries_[static_cast<size_t>(index)];
  e.guid = parameter;
  e.count = 1;
  e.type = EncoderParameterValueTypeLong;
  e.value = std::make_unique<std::int32_t>(value);
}

void TGPEncoderParameters::Clear() { entries_.clear(); }

std::vector<Byte> TGPEncoderParameters::Flatten() const {
  std::vector<Byte> block(offsetof(EncoderParameters, Parameter) + entries_.size() * sizeof(EncoderParameter));
  auto* p = reinterpret_cast<EncoderParameters*>(block.data());
  p->Count = static_cast<std::uint32_t>(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    EncoderParameter& out = p->Parameter[i];
    out.Guid = entries_[i].guid;
    out.NumberOfValues = entries_[i].count;
    out.Type = entries_[i].type;
    out.Value = entries_[i].value.get();
  }
  return block;
}

ImageCodecInfo FindEncoderByFormat(const GUID& format) {
  ImageCodecInfo none{};
  std::uint32_t count = 0, size = 0;
  if (GdipGetImageEncodersSize(&count, &size) != Ok || count == 0) return none;
  TImageCodecInfoDynArray codecs(count);
  if (GdipGetImageEncoders(count, size, codecs.data()) != Ok) return none;
  for (const auto& c : codecs)
    if (c.FormatID == format) return c;
  return none;
}

// ---- Stream adapters --------------------------------------------------------------------

namespace {
constexpr std::uint64_t kCopyBufferSize = 1048576;
}

TGPStreamAdapter::TGPStreamAdapter(TStream* stream, bool owns)
    : stream_(stream), owns_(owns), base_(stream ? stream->Position() : 0) {}

TGPStreamAdapter::~TGPStreamAdapter() {
  if (owns_) delete stream_;
}

HRESULT TGPStreamAdapter::QueryInterface(const GUID& iid, void** obj) noexcept {
  if (obj && iid == ISequentialStream::InterfaceId) {
    AddRef();
    *obj = static_cast<ISequentialStream*>(this);
    return S_OK;
  }
  return TComObject::QueryInterface(iid, obj);
}

HRESULT TGPStreamAdapter::Read(void* buffer, ULONG count, ULONG* read) noexcept {
  if (read) *read = 0;
  if (!buffer || !stream_) return STG_E_INVALIDPOINTER;
  try {
    const auto asked = static_cast<Integer>(std::min<ULONG>(count, INT32_MAX));
    Integer got = stream_->Read(buffer, asked);
    if (read) *read = got > 0 ? static_cast<ULONG>(got) : 0;
    return S_OK;
  } catch (...) {
    return S_FALSE;
  }
}

HRESULT TGPStreamAdapter::Write(const void* buffer, ULONG count, ULONG* written) noexcept {
  if (written) *written = 0;
  if (!buffer || !stream_) return STG_E_INVALIDPOINTER;
  try {
    const auto asked = static_cast<Integer>(std::min<ULONG>(count, INT32_MAX));
    Integer put = stream_->Write(buffer, asked);
    if (written) *written = put > 0 ? static_cast<ULONG>(put) : 0;
    return S_OK;
  } catch (...) {
    return STG_E_CANTSAVE;
  }
}

HRESULT TGPStreamAdapter::Seek(std::int64_t move, DWORD origin, std::uint64_t* newPosition) noexcept {
  TSeekOrigin from;
  switch (origin) {
    case STREAM_SEEK_SET: from = soBeginning; break;
    case STREAM_SEEK_CUR: from = soCurrent; break;
    case STREAM_SEEK_END: from = soEnd; break;
    default: return STG_E_INVALIDFUNCTION;
  }
  if (!stream_) return STG_E_INVALIDPOINTER;
  try {
    if (from == soBeginning) {
      if (move < 0) return STG_E_INVALIDFUNCTION;
      if (move > INT64_MAX - base_) return STG_E_INVALIDFUNCTION;
      move += base_;
    }
    const Int64 before = stream_->Position();
    Int64 position = stream_->Seek(move, from);
    // Nothing lies before the base: such a seek fails and leaves the
    // position as it was.
    if (position < base_) {
      stream_->Seek(before, soBeginning);
      return STG_E_INVALIDFUNCTION;
    }
    if (newPosition) *newPosition = static_cast<std::uint64_t>(position - base_);
    return S_OK;
  } catch (...) {
    return STG_E_INVALIDPOINTER;
  }
}

HRESULT TGPStreamAdapter::SetSize(std::uint64_t newSize) noexcept {
  if (!stream_) return E_UNEXPECTED;
  try {
    if (newSize > static_cast<std::uint64_t>(INT64_MAX - base_)) return E_FAIL;
    const auto size = static_cast<Int64>(newSize);
    stream_->SetSize(base_ + size);
    return stream_->Size() - base_ == size ? S_OK : E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TGPStreamAdapter::CopyTo(IStream* target, std::uint64_t count, std::uint64_t* read,
                                 std::uint64_t* written) noexcept {
  if (read) *read = 0;
  if (written) *written = 0;
  if (!target || !stream_) return STG_E_INVALIDPOINTER;
  try {
    std::vector<Byte> buffer(static_cast<size_t>(std::min(count, kCopyBufferSize)));
    std::uint64_t totalRead = 0, totalWritten = 0;
    HRESULT result = S_OK;
    while (count > 0) {
      const auto chunk = static_cast<Integer>(std::min<std::uint64_t>(count, buffer.size()));
      Integer got = stream_->Read(buffer.data(), chunk);
      if (got <= 0) break;
      totalRead += static_cast<std::uint64_t>(got);
      ULONG put = 0;
      HRESULT hr = target->Write(buffer.data(), static_cast<ULONG>(got), &put);
      totalWritten += put;
      if (FAILED(hr)) {
        result = hr;
        break;
      }
      if (put != static_cast<ULONG>(got)) {
        result = E_FAIL;
        break;
      }
      count -= static_cast<std::uint64_t>(got);
    }
    if (read) *read = totalRead;
    if (written) *written = totalWritten;
    return result;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TGPStreamAdapter::Commit(DWORD) noexcept { return S_OK; }
HRESULT TGPStreamAdapter::Revert() noexcept { return STG_E_REVERTED; }
HRESULT TGPStreamAdapter::LockRegion(std::uint64_t, std::uint64_t, DWORD) noexcept { return STG_E_INVALIDFUNCTION; }
HRESULT TGPStreamAdapter::UnlockRegion(std::uint64_t, std::uint64_t, DWORD) noexcept {
  return STG_E_INVALIDFUNCTION;
}

HRESULT TGPStreamAdapter::Stat(STATSTG* stat, DWORD) noexcept {
  if (!stat || !stream_) return STG_E_INVALIDPOINTER;
  try {
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize = static_cast<std::uint64_t>(std::max<Int64>(stream_->Size() - base_, 0));
    stat->grfLocksSupported = LOCK_WRITE;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TGPStreamAdapter::Clone(IStream** stream) noexcept {
  if (stream) *stream = nullptr;
  return E_NOTIMPL;
}

Integer TOleStream::Read(void* buffer, Integer count) {
  if (count <= 0) return 0;
  ULONG got = 0;
  OleCheck(stream_->Read(buffer, static_cast<ULONG>(count), &got));
  return static_cast<Integer>(got);
}

Integer TOleStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  ULONG put = 0;
  OleCheck(stream_->Write(buffer, static_cast<ULONG>(count), &put));
  return static_cast<Integer>(put);
}

Int64 TOleStream::Seek(Int64 offset, TSeekOrigin origin) {
  std::uint64_t position = 0;
  OleCheck(stream_->Seek(offset, static_cast<DWORD>(origin), &position));
  return static_cast<Int64>(position);
}

// ---- Image attributes, matrices, formats, pens, brushes -------------------------------

TGPImageAttributes::TGPImageAttributes() { SetStatus(GdipCreateImageAttributes(&native_)); }
TGPImageAttributes::~TGPImageAttributes() {
  if (native_) GdipDisposeImageAttributes(native_);
}
void TGPImageAttributes::SetColorMatrix(const ColorMatrix& matrix, ColorMatrixFlags flags, ColorAdjustType type) {
  SetStatus(GdipSetImageAttributesColorMatrix(native_, type, true, &matrix, nullptr, flags));
}
void TGPImageAttributes::SetColorKey(ARGB low, ARGB high, ColorAdjustType type) {
  SetStatus(GdipSetImageAttributesColorKeys(native_, type, true, low, high));
}

TGPMatrix::TGPMatrix() { SetStatus(GdipCreateMatrix(&native_)); }
TGPMatrix::TGPMatrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  SetStatus(GdipCreateMatrix2(m11, m12, m21, m22, dx, dy, &native_));
}
TGPMatrix::~TGPMatrix() {
  if (native_) GdipDeleteMatrix(native_);
}
std::unique_ptr<TGPMatrix> TGPMatrix::CreateFromElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  return std::make_unique<TGPMatrix>(m11, m12, m21, m22, dx, dy);
}

void TGPMatrix::RotateAt(REAL angle, const TGPPointF& c, MatrixOrder order) {
  if (order == MatrixOrderPrepend) {
    SetStatus(GdipTranslateMatrix(native_, c.X, c.Y, order));
    SetStatus(GdipRotateMatrix(native_, angle, order));
    SetStatus(GdipTranslateMatrix(native_, -c.X, -c.Y, order));
  } else {
    SetStatus(GdipTranslateMatrix(native_, -c.X, -c.Y, order));
    SetStatus(GdipRotateMatrix(native_, angle, order));
    SetStatus(GdipTranslateMatrix(native_, c.X, c.Y, order));
  }
}

void TGPMatrix::TransformPoint(TGPPoint& point) { SetStatus(GdipTransformMatrixPointsI(native_, &point, 1)); }
void TGPMatrix::TransformPointF(TGPPointF& point) { SetStatus(GdipTransformMatrixPoints(native_, &point, 1)); }
void TGPMatrix::TransformPoints(TGPPointF* points, int count) {
  if (count <= 0) return;
  SetStatus(GdipTransformMatrixPoints(native_, points, count));
}
void TGPMatrix::GetElements(REAL elements[6]) const { Check(GdipGetMatrixElements(native_, elements)); }

TGPStringFormat::TGPStringFormat(std::int32_t formatFlags, std::uint16_t language) {
  lastResult_ = GdipCreateStringFormat(formatFlags, language, &native_);
}
// Our layer hands out a format of the caller's own for the generic one.
TGPStringFormat::TGPStringFormat(TTypographic) { lastResult_ = GdipStringFormatGetGenericTypographic(&native_); }
TGPStringFormat::~TGPStringFormat() {
  if (native_) GdipDeleteStringFormat(native_);
}
void TGPStringFormat::SetAlignment(StringAlignment align) { SetStatus(GdipSetStringFormatAlign(native_, align)); }
void TGPStringFormat::SetLineAlignment(StringAlignment align) {
  SetStatus(GdipSetStringFormatLineAlign(native_, align));
}

TGPPen::TGPPen(ARGB color, REAL width) { SetStatus(GdipCreatePen1(color, width, UnitWorld, &native_)); }
TGPPen::~TGPPen() {
  if (native_) GdipDeletePen(native_);
}
void TGPPen::SetWidth(REAL width) { SetStatus(GdipSetPenWidth(native_, width)); }
void TGPPen::SetDashStyle(DashStyle style) { SetStatus(GdipSetPenDashStyle(native_, style)); }

TGPBrush::~TGPBrush() {
  if (native_) GdipDeleteBrush(native_);
}

std::unique_ptr<TGPBrush> TGPBrush::Clone() const {
  GpBrush* copy = nullptr;
  GpStatus st = GdipCloneBrush(native_, &copy);
  if (st != Ok) {
    const_cast<TGPBrush*>(this)->lastResult_ = st;
    Raise(st);
  }
  return std::unique_ptr<TGPBrush>(new TGPBrush(copy, lastResult_));
}

TGPSolidBrush::TGPSolidBrush(ARGB color) {
  GpSolidFill* fill = nullptr;
  SetStatus(GdipCreateSolidFill(color, &fill));
  native_ = fill;
}

// ---- Fonts ------------------------------------------------------------------------------

namespace {
TGPFontFamily* genericSansSerif = nullptr;
std::uintptr_t gdiplusToken = 0;
bool gdiplusStarted = false;
}  // namespace

TGPFontFamily::TGPFontFamily(const UnicodeString& name, GpFontCollection* collection) {
  SetStatus(GdipCreateFontFamilyFromName(name.c_str(), collection, &native_));
}
TGPFontFamily::~TGPFontFamily() {
  if (native_) GdipDeleteFontFamily(native_);
}

TGPFontFamily* TGPFontFamily::GenericSansSerif() {
  if (!genericSansSerif) {
    auto* f = new TGPFontFamily();
    f->lastResult_ = GdipGetGenericFontFamilySansSerif(&f->native_);
    genericSansSerif = f;
  }
  return genericSansSerif;
}

UnicodeString TGPFontFamily::GetFamilyName() const {
  char16_t name[32] = {};
  Check(GdipGetFamilyName(native_, name, 0));
  return UnicodeString(name);
}

TGPFont::TGPFont(const TGPFontFamily& family, REAL emSize, std::int32_t style, GpUnit unit) {
  SetStatus(GdipCreateFont(family.Native(), emSize, style, unit, &native_));
}
TGPFont::~TGPFont() {
  if (native_) GdipDeleteFont(native_);
}
std::unique_ptr<TGPFont> TGPFont::CreateFromName(const UnicodeString& name, REAL emSize, std::int32_t style,
                                                 GpUnit unit, GpFontCollection* collection) {
  TGPFontFamily family(name, collection);
  return std::make_unique<TGPFont>(family, emSize, style, unit);
}

// ---- Paths ------------------------------------------------------------------------------

TGPGraphicsPath::TGPGraphicsPath(FillMode fillMode) { SetStatus(GdipCreatePath(fillMode, &native_)); }
TGPGraphicsPath::~TGPGraphicsPath() {
  if (native_) GdipDeletePath(native_);
}
void TGPGraphicsPath::AddString(const UnicodeString& text, const TGPFontFamily* family, std::int32_t style,
                                REAL emSize, const TGPRectF& layoutRect, const TGPStringFormat* format) {
  if (emSize == 0) emSize = 1.0f;
  SetStatus(GdipAddPathString(native_, text.c_str(), static_cast<std::int32_t>(text.size()),
                              family ? family->Native() : nullptr, style, emSize, &layoutRect,
                              format ? format->Native() : nullptr));
}
int TGPGraphicsPath::GetPointCount() {
  std::int32_t n = 0;
  SetStatus(GdipGetPointCount(native_, &n));
  return n;
}
TGPRectF TGPGraphicsPath::GetBounds() {
  TGPRectF r{};
  SetStatus(GdipGetPathWorldBounds(native_, &r, nullptr, nullptr));
  return r;
}

// ---- Graphics ---------------------------------------------------------------------------

TGPGraphics::TGPGraphics(TGPImage* image) {
  if (image) SetStatus(GdipGetImageGraphicsContext(image->Native(), &native_));
}
TGPGraphics::TGPGraphics(HDC dc) { SetStatus(GdipCreateFromHDC(dc, &native_)); }
TGPGraphics::~TGPGraphics() {
  if (native_) GdipDeleteGraphics(native_);
}
std::unique_ptr<TGPGraphics> TGPGraphics::FromImage(TGPImage* image) { return std::make_unique<TGPGraphics>(image); }
std::unique_ptr<TGPGraphics> TGPGraphics::FromHDC(HDC dc) { return std::make_unique<TGPGraphics>(dc); }

HDC TGPGraphics::GetHDC() {
  HDC dc = nullptr;
  SetStatus(GdipGetDC(native_, &dc));
  return dc;
}
void TGPGraphics::ReleaseHDC(HDC dc) { SetStatus(GdipReleaseDC(native_, dc)); }

void TGPGraphics::SetTextRenderingHint(TextRenderingHint hint) { SetStatus(GdipSetTextRenderingHint(native_, hint)); }
void TGPGraphics::SetInterpolationMode(InterpolationMode mode) { SetStatus(GdipSetInterpolationMode(native_, mode)); }
void TGPGraphics::SetSmoothingMode(SmoothingMode mode) { SetStatus(GdipSetSmoothingMode(native_, mode)); }
void TGPGraphics::SetPixelOffsetMode(PixelOffsetMode mode) { SetStatus(GdipSetPixelOffsetMode(native_, mode)); }
void TGPGraphics::SetPageUnit(GpUnit unit) { SetStatus(GdipSetPageUnit(native_, unit)); }

void TGPGraphics::SetTransform(const TGPMatrix& matrix) { SetStatus(GdipSetWorldTransform(native_, matrix.Native())); }
std::unique_ptr<TGPMatrix> TGPGraphics::GetTransform() {
  auto m = std::make_unique<TGPMatrix>();
  SetStatus(GdipGetWorldTransform(native_, m->Native()));
  return m;
}
void TGPGraphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  SetStatus(GdipTranslateWorldTransform(native_, dx, dy, order));
}
void TGPGraphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  SetStatus(GdipScaleWorldTransform(native_, sx, sy, order));
}
void TGPGraphics::RotateTransformAt(REAL angle, const TGPPointF& c, MatrixOrder order) {
  if (order == MatrixOrderPrepend) {
    SetStatus(GdipTranslateWorldTransform(native_, c.X, c.Y, order));
    SetStatus(GdipRotateWorldTransform(native_, angle, order));
    SetStatus(GdipTranslateWorldTransform(native_, -c.X, -c.Y, order));
  } else {
    SetStatus(GdipTranslateWorldTransform(native_, -c.X, -c.Y, order));
    SetStatus(GdipRotateWorldTransform(native_, angle, order));
    SetStatus(GdipTranslateWorldTransform(native_, c.X, c.Y, order));
  }
}

namespace {
GpPen* PenOf(const TGPPen* p) { return p ? p->Native() : nullptr; }
GpBrush* BrushOf(const TGPBrush* b) { return b ? b->Native() : nullptr; }
GpPath* PathOf(const TGPGraphicsPath* p) { return p ? p->Native() : nullptr; }
GpImage* ImageOf(const TGPImage* i) { return i ? i->Native() : nullptr; }
}  // namespace

void TGPGraphics::DrawLine(const TGPPen* pen, Integer x1, Integer y1, Integer x2, Integer y2) {
  SetStatus(GdipDrawLineI(native_, PenOf(pen), x1, y1, x2, y2));
}
void TGPGraphics::DrawLinePoints(const TGPPen* pen, const TGPPoint& p1, const TGPPoint& p2) {
  SetStatus(GdipDrawLineI(native_, PenOf(pen), p1.X, p1.Y, p2.X, p2.Y));
}
void TGPGraphics::DrawRectangleF(const TGPPen* pen, const TGPRectF& r) {
  SetStatus(GdipDrawRectangle(native_, PenOf(pen), r.X, r.Y, r.Width, r.Height));
}
void TGPGraphics::DrawRectangleI(const TGPPen* pen, const TGPRect& r) {
  SetStatus(GdipDrawRectangleI(native_, PenOf(pen), r.X, r.Y, r.Width, r.Height));
}
void TGPGraphics::DrawEllipseI(const TGPPen* pen, const TGPRect& r) {
  SetStatus(GdipDrawEllipseI(native_, PenOf(pen), r.X, r.Y, r.Width, r.Height));
}
void TGPGraphics::DrawPath(const TGPPen* pen, const TGPGraphicsPath* path) {
  SetStatus(GdipDrawPath(native_, PenOf(pen), PathOf(path)));
}
void TGPGraphics::Clear(ARGB color) { SetStatus(GdipGraphicsClear(native_, color)); }
void TGPGraphics::FillRectangleF(const TGPBrush* brush, const TGPRectF& r) {
  SetStatus(GdipFillRectangle(native_, BrushOf(brush), r.X, r.Y, r.Width, r.Height));
}
void TGPGraphics::FillRectangleI(const TGPBrush* brush, const TGPRect& r) {
  SetStatus(GdipFillRectangleI(native_, BrushOf(brush), r.X, r.Y, r.Width, r.Height));
}
void TGPGraphics::FillEllipseI(const TGPBrush* brush, const TGPRect& r) {
  SetStatus(GdipFillEllipseI(native_, BrushOf(brush), r.X, r.Y, r.Width, r.Height));
}
void TGPGraphics::FillPath(const TGPBrush* brush, const TGPGraphicsPath* path) {
  SetStatus(GdipFillPath(native_, BrushOf(brush), PathOf(path)));
}

void TGPGraphics::DrawString(const UnicodeString& text, const TGPFont* font, const TGPRectF& layoutRect,
                             const TGPStringFormat* format, const TGPBrush* brush) {
  SetStatus(GdipDrawString(native_, text.c_str(), static_cast<std::int32_t>(text.size()),
                           font ? font->Native() : nullptr, &layoutRect, format ? format->Native() : nullptr,
                           BrushOf(brush)));
}

TGPRectF TGPGraphics::MeasureString(const UnicodeString& text, const TGPFont* font, const TGPRectF& layoutRect,
                                    const TGPStringFormat* format) {
  TGPRectF box{};
  SetStatus(GdipMeasureString(native_, text.c_str(), static_cast<std::int32_t>(text.size()),
                              font ? font->Native() : nullptr, &layoutRect, format ? format->Native() : nullptr, &box,
                              nullptr, nullptr));
  return box;
}

TGPRectF TGPGraphics::MeasureStringAtPoint(const UnicodeString& text, const TGPFont* font, const TGPPointF& origin,
                                           const TGPStringFormat* format) {
  return MeasureString(text, font, TGPRectF{origin.X, origin.Y, 0, 0}, format);
}

void TGPGraphics::DrawImageRectF(TGPImage* image, const TGPRectF& r) {
  SetStatus(GdipDrawImageRect(native_, ImageOf(image), r.X, r.Y, r.Width, r.Height));
}
void TGPGraphics::DrawImageRectI(TGPImage* image, const TGPRect& r) {
  SetStatus(GdipDrawImageRectI(native_, ImageOf(image), r.X, r.Y, r.Width, r.Height));
}
void TGPGraphics::DrawImageRectRect(TGPImage* image, const TGPRectF& d, const TGPRectF& s, GpUnit srcUnit,
                                    const TGPImageAttributes* attributes, DrawImageAbort callback,
                                    void* callbackData) {
  SetStatus(GdipDrawImageRectRect(native_, ImageOf(image), d.X, d.Y, d.Width, d.Height, s.X, s.Y, s.Width, s.Height,
                                  srcUnit, attributes ? attributes->Native() : nullptr, callback, callbackData));
}
void TGPGraphics::DrawImageRectRectI(TGPImage* image, const TGPRect& d, const TGPRect& s, GpUnit srcUnit,
                                     const TGPImageAttributes* attributes, DrawImageAbort callback,
                                     void* callbackData) {
  SetStatus(GdipDrawImageRectRectI(native_, ImageOf(image), d.X, d.Y, d.Width, d.Height, s.X, s.Y, s.Width,
                                   s.Height, srcUnit, attributes ? attributes->Native() : nullptr, callback,
                                   callbackData));
}

void TGPGraphics::IntersectClip(const TGPRectF& r) {
  SetStatus(GdipSetClipRect(native_, r.X, r.Y, r.Width, r.Height, CombineModeIntersect));
}
void TGPGraphics::IntersectClip(const TGPRect& r) {
  SetStatus(GdipSetClipRectI(native_, r.X, r.Y, r.Width, r.Height, CombineModeIntersect));
}
bool TGPGraphics::IsVisibleRect(const TGPRectF& r) {
  bool visible = false;
  SetStatus(GdipIsVisibleRect(native_, r.X, r.Y, r.Width, r.Height, &visible));
  return visible;
}

GraphicsState TGPGraphics::Save() {
  GraphicsState s = 0;
  SetStatus(GdipSaveGraphics(native_, &s));
  return s;
}
void TGPGraphics::Restore(GraphicsState state) { SetStatus(GdipRestoreGraphics(native_, state)); }
GraphicsContainer TGPGraphics::BeginContainer() {
  GraphicsContainer c = 0;
  SetStatus(GdipBeginContainer2(native_, &c));
  return c;
}
void TGPGraphics::EndContainer(GraphicsContainer state) { SetStatus(GdipEndContainer(native_, state)); }

// ---- Images -----------------------------------------------------------------------------

TGPImage::~TGPImage() {
  if (native_ && ownsNative_) GdipDisposeImage(native_);
}

std::unique_ptr<TGPImage> TGPImage::Dispatch(GpImage* native) {
  if (!native) return nullptr;
  ImageType type = ImageTypeUnknown;
  GdipGetImageType(native, &type);
  if (type == ImageTypeBitmap) return std::unique_ptr<TGPImage>(new TGPBitmap(native, true));
  if (type == ImageTypeMetafile) return std::unique_ptr<TGPImage>(new TGPMetafile(native, true));
  GdipDisposeImage(native);
  throw ArgumentException(u"InvalidImage");
}

void TGPImage::KeepSourceFromFile(const UnicodeString& fileName) {
  if (!KeepsSource(GetRawFormat())) return;
  kept_.reset();
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  auto copy = std::make_unique<TMemoryStream>();
  Int64 size = file.Size();
  file.SetPosition(0);
  if (size > 0) copy->CopyFrom(file, size);
  copy->SetPosition(0);
  kept_ = std::move(copy);
}

std::unique_ptr<TMemoryStream> TGPImage::CopyForDecoding(TStream& stream, Int64 size) {
  auto copy = std::make_unique<TMemoryStream>();
  Int64 count = size;
  if (count <= 0) count = stream.Size() - stream.Position();
  if (count > 0) copy->CopyFrom(stream, count);
  copy->SetPosition(0);
  return copy;
}

void TGPImage::KeepSourceFromStream(TStream& source, Int64 decodedSize) {
  if (!KeepsSource(GetRawFormat())) return;
  kept_.reset();
  const Int64 position = source.Position();
  try {
    auto copy = std::make_unique<TMemoryStream>();
    Int64 count = source.Size();
    // Only the bytes the image was decoded from, not what follows it.
    if (decodedSize > 0 && decodedSize < count) count = decodedSize;
    source.SetPosition(0);
    if (count > 0) copy->CopyFrom(source, count);
    copy->SetPosition(0);
    kept_ = std::move(copy);
  } catch (...) {
    source.SetPosition(position);
    throw;
  }
  source.SetPosition(position);
}

namespace {
// The decoder's view of a copy made for decoding: an adapter that owns the
// copy, read back through a platform stream.
struct DecodingSource {
  explicit DecodingSource(std::unique_ptr<TMemoryStream> copy)
      : adapter(new TGPStreamAdapter(copy.release(), true)), stream(adapter.Get()) {}
  TComPtr<IStream> adapter;
  TOleStream stream;
};
}  // namespace

std::unique_ptr<TGPImage> TGPImage::FromFile(const UnicodeString& fileName, bool useICM) {
  GpImage* native = nullptr;
  Check(useICM ? GdipLoadImageFromFileICM(fileName.c_str(), &native)
               : GdipLoadImageFromFile(fileName.c_str(), &native));
  auto image = Dispatch(native);
  if (image) image->KeepSourceFromFile(fileName);
  return image;
}

std::unique_ptr<TGPImage> TGPImage::FromStream(TStream& stream, Int64 size, bool useICM) {
  DecodingSource source(CopyForDecoding(stream, size));
  GpImage* native = nullptr;
  Check(useICM ? GdipLoadImageFromStreamICM(&source.stream, &native)
               : GdipLoadImageFromStream(&source.stream, &native));
  const Int64 decoded = source.stream.Position();
  auto image = Dispatch(native);
  if (image) image->KeepSourceFromStream(source.stream, decoded);
  return image;
}

Cardinal TGPImage::GetWidth() {
  std::uint32_t v = 0;
  SetStatus(GdipGetImageWidth(native_, &v));
  return v;
}
Cardinal TGPImage::GetHeight() {
  std::uint32_t v = 0;
  SetStatus(GdipGetImageHeight(native_, &v));
  return v;
}
REAL TGPImage::GetHorizontalResolution() {
  REAL v = 0;
  SetStatus(GdipGetImageHorizontalResolution(native_, &v));
  return v;
}
REAL TGPImage::GetVerticalResolution() {
  REAL v = 0;
  SetStatus(GdipGetImageVerticalResolution(native_, &v));
  return v;
}
Cardinal TGPImage::GetFlags() {
  std::uint32_t v = 0;
  SetStatus(GdipGetImageFlags(native_, &v));
  return v;
}
GUID TGPImage::GetRawFormat() {
  GUID g{};
  SetStatus(GdipGetImageRawFormat(native_, &g));
  return g;
}
PixelFormat TGPImage::GetPixelFormat() {
  PixelFormat f = 0;
  SetStatus(GdipGetImagePixelFormat(native_, &f));
  return f;
}
TGPRect TGPImage::GetBounds() {
  GpRectF r{};
  GpUnit unit = UnitPixel;
  SetStatus(GdipGetImageBounds(native_, &r, &unit));
  return TGPRect{static_cast<Integer>(r.X), static_cast<Integer>(r.Y), static_cast<Integer>(r.Width),
                 static_cast<Integer>(r.Height)};
}
TGPSize TGPImage::GetSize() {
  REAL w = 0, h = 0;
  SetStatus(GdipGetImageDimension(native_, &w, &h));
  return TGPSize{static_cast<Integer>(w), static_cast<Integer>(h)};
}

Integer TGPImage::GetPaletteSize() {
  std::int32_t size = 0;
  SetStatus(GdipGetImagePaletteSize(native_, &size));
  return size;
}

TGPColorPalette TGPImage::GetPalette() {
  std::int32_t size = GetPaletteSize();
  std::vector<std::uint32_t> block((static_cast<size_t>(size) + 3) / 4 + 2);
  auto* p = reinterpret_cast<ColorPalette*>(block.data());
  SetStatus(GdipGetImagePalette(native_, p, size));
  TGPColorPalette out;
  out.Flags = p->Flags;
  out.Entries.assign(p->Entries, p->Entries + p->Count);
  return out;
}

void TGPImage::SetPalette(const TGPColorPalette& palette) {
  std::vector<std::uint32_t> block(2 + std::max<size_t>(palette.Entries.size(), 1));
  auto* p = reinterpret_cast<ColorPalette*>(block.data());
  p->Flags = palette.Flags;
  p->Count = static_cast<std::uint32_t>(palette.Entries.size());
  std::memcpy(p->Entries, palette.Entries.data(), palette.Entries.size() * sizeof(ARGB));
  SetStatus(GdipSetImagePalette(native_, p));
}

std::unique_ptr<TGPImage> TGPImage::GetThumbnailImage(Cardinal width, Cardinal height,
                                                      GetThumbnailImageAbort callback, void* data) {
  GpImage* thumb = nullptr;
  if (GdipGetImageThumbnail(native_, width, height, &thumb, callback, data) != Ok || !thumb) return nullptr;
  return std::unique_ptr<TGPImage>(new TGPBitmap(thumb, true));
}

Cardinal TGPImage::GetFrameDimensionsCount() {
  std::uint32_t n = 0;
  SetStatus(GdipImageGetFrameDimensionsCount(native_, &n));
  return n;
}

std::vector<GUID> TGPImage::GetFrameDimensionsList() {
  std::vector<GUID> list(GetFrameDimensionsCount());
  if (!list.empty())
    SetStatus(GdipImageGetFrameDimensionsList(native_, list.data(), static_cast<std::uint32_t>(list.size())));
  return list;
}

Cardinal TGPImage::GetFrameCount(const GUID& dimension) {
  std::uint32_t n = 0;
  SetStatus(GdipImageGetFrameCount(native_, &dimension, &n));
  return n;
}

void TGPImage::SelectActiveFrame(const GUID& dimension, Cardinal index) {
  SetStatus(GdipImageSelectActiveFrame(native_, &dimension, index));
}

bool TGPImage::GetPropertyItem(PROPID tag, TGPPropertyItem& item) {
  item = TGPPropertyItem{};
  std::uint32_t size = 0;
  if (GdipGetPropertyItemSize(native_, tag, &size) != Ok) return false;
  std::vector<std::uint64_t> block((size + 7) / 8);
  auto* p = reinterpret_cast<PropertyItem*>(block.data());
  SetStatus(GdipGetPropertyItem(native_, tag, size, p));
  item.Id = p->id;
  item.Length = p->length;
  item.Type = p->type;
  if (p->value && p->length)
    item.Value.assign(static_cast<const Byte*>(p->value), static_cast<const Byte*>(p->value) + p->length);
  return true;
}

void TGPImage::Save(const UnicodeString* fileName, TStream* stream, const GUID& requested,
                    const ImageCodecInfo& encoder, const TGPEncoderParameters* parameters) {
  if (kept_ && kept_->Size() > 0 && (IsZero(requested) || requested == GetRawFormat())) {
    if (fileName) {
      TFileStream out(*fileName, fmCreate);
      out.CopyFrom(*kept_, 0);
    } else {
      kept_->SetPosition(0);
      stream->CopyFrom(*kept_, kept_->Size());
    }
    kept_->SetPosition(0);
    return;
  }
  std::vector<Byte> block;
  const EncoderParameters* params = nullptr;
  if (parameters && parameters->Count() > 0) {
    block = parameters->Flatten();
    params = reinterpret_cast<const EncoderParameters*>(block.data());
  }
  if (fileName)
    SetStatus(GdipSaveImageToFile(native_, fileName->c_str(), &encoder.Clsid, params));
  else {
    // The encoder writes through an adapter that references the target.
    TComPtr<IStream> adapter(new TGPStreamAdapter(stream, false));
    TOleStream target(adapter.Get());
    SetStatus(GdipSaveImageToStream(native_, &target, &encoder.Clsid, params));
  }
}

void TGPImage::SaveToFile(const UnicodeString& fileName, const ImageCodecInfo& encoder,
                          const TGPEncoderParameters* parameters) {
  Save(&fileName, nullptr, encoder.FormatID, encoder, parameters);
}

void TGPImage::SaveToStream(TStream& stream, const ImageCodecInfo& encoder, const TGPEncoderParameters* parameters) {
  Save(nullptr, &stream, encoder.FormatID, encoder, parameters);
}

void TGPImage::SaveToFileInFormat(const UnicodeString& fileName, const GUID& format,
                                  const TGPEncoderParameters* parameters) {
  Save(&fileName, nullptr, format, FindEncoderByFormat(format), parameters);
}

void TGPImage::SaveToStreamInFormat(TStream& stream, const GUID& format, const TGPEncoderParameters* parameters) {
  Save(nullptr, &stream, format, FindEncoderByFormat(format), parameters);
}

// ---- Bitmaps ----------------------------------------------------------------------------

std::unique_ptr<TGPBitmap> TGPBitmap::CreateFromFile(const UnicodeString& fileName, bool useICM) {
  GpBitmap* native = nullptr;
  Check(useICM ? GdipCreateBitmapFromFileICM(fileName.c_str(), &native)
               : GdipCreateBitmapFromFile(fileName.c_str(), &native));
  std::unique_ptr<TGPBitmap> bitmap(new TGPBitmap(native, true));
  bitmap->KeepSourceFromFile(fileName);
  return bitmap;
}

std::unique_ptr<TGPBitmap> TGPBitmap::CreateFromStream(TStream& stream, Int64 size, bool useICM) {
  DecodingSource source(CopyForDecoding(stream, size));
  GpBitmap* native = nullptr;
  Check(useICM ? GdipCreateBitmapFromStreamICM(&source.stream, &native)
               : GdipCreateBitmapFromStream(&source.stream, &native));
  const Int64 decoded = source.stream.Position();
  std::unique_ptr<TGPBitmap> bitmap(new TGPBitmap(native, true));
  bitmap->KeepSourceFromStream(source.stream, decoded);
  return bitmap;
}

std::unique_ptr<TGPBitmap> TGPBitmap::CreateWithFormat(Integer width, Integer height, PixelFormat format) {
  GpBitmap* native = nullptr;
  Check(GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &native));
  return std::unique_ptr<TGPBitmap>(new TGPBitmap(native, true));
}

std::unique_ptr<TGPBitmap> TGPBitmap::CreateForGraphics(Integer width, Integer height, TGPGraphics& graphics) {
  GpBitmap* native = nullptr;
  Check(GdipCreateBitmapFromGraphics(width, height, graphics.Native(), &native));
  return std::unique_ptr<TGPBitmap>(new TGPBitmap(native, true));
}

std::unique_ptr<TGPBitmap> TGPBitmap::FromNativeImage(GpImage* native, bool owns) {
  return std::unique_ptr<TGPBitmap>(new TGPBitmap(native, owns));
}

std::unique_ptr<TGPBitmap> TGPBitmap::FromHBITMAP(HBITMAP bitmap, HPALETTE palette) {
  GpBitmap* native = nullptr;
  Check(GdipCreateBitmapFromHBITMAP(bitmap, palette, &native));
  return std::unique_ptr<TGPBitmap>(new TGPBitmap(native, true));
}

std::unique_ptr<TGPBitmap> TGPBitmap::FromBITMAPINFO(const BITMAPINFO* info, void* bits) {
  GpBitmap* native = nullptr;
  Check(GdipCreateBitmapFromGdiDib(info, bits, &native));
  return std::unique_ptr<TGPBitmap>(new TGPBitmap(native, true));
}

void TGPBitmap::LockBits(const TGPRect* rect, Cardinal flags, PixelFormat format, BitmapData& data) {
  SetStatus(GdipBitmapLockBits(native_, rect, flags, format, &data));
}

void TGPBitmap::UnlockBits(BitmapData& data) { SetStatus(GdipBitmapUnlockBits(native_, &data)); }

void TGPBitmap::MakeTransparent(ARGB color) {
  if (GetRawFormat() == ImageFormatIcon) throw InvalidOperationException(u"CantMakeIconTransparent");
  TGPSize size = GetSize();
  auto bitmap = CreateWithFormat(size.Width, size.Height, PixelFormat32bppARGB);
  {
    TGPGraphics graphics(bitmap.get());
    graphics.Clear(0x00FFFFFFu);
    TGPImageAttributes attributes;
    attributes.SetColorKey(color, color);
    TGPRect all{0, 0, size.Width, size.Height};
    graphics.DrawImageRectRectI(this, all, all, UnitPixel, &attributes);
  }
  // The new pixels become this image's; the old native image goes with the
  // temporary bitmap.
  std::swap(native_, bitmap->native_);
}

// ---- Start-up -----------------------------------------------------------------------------

void StartupGdiplus() {
  if (gdiplusStarted) return;
  GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  gdiplusStarted = GdiplusStartup(&gdiplusToken, &input, nullptr) == Ok;
}

void ShutdownGdiplus() {
  gdiplusStarted = false;
  try {
    TGPImageAnimator::FreeThread();
  } catch (...) {
  }
  delete genericSansSerif;
  genericSansSerif = nullptr;
  if (gdiplusToken) {
    GdiplusShutdown(gdiplusToken);
    gdiplusToken = 0;
  }
}

bool GdiplusStarted() { return gdiplusStarted; }

namespace {
struct UnitLifetime {
  UnitLifetime() { StartupGdiplus(); }
  ~UnitLifetime() { ShutdownGdiplus(); }
} unitLifetime;
}  // namespace
