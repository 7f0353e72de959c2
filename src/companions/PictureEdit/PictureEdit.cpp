// The picture-editing library's file operation: turning a picture file a
// quarter turn into another file (or into itself).
//
// The result is always an upright JPEG: pages use it in place of the photo
// and draw it without looking at any orientation it might record. A JPEG
// that records no orientation (or the upright one) turns losslessly through
// libjpeg-turbo's transform when its size is a whole number of coding blocks
// in both directions; any other picture is decoded, shown upright by its
// recorded orientation, turned and written as a JPEG. The target is written
// through a temporary file renamed over it, so a failed turn leaves it as it
// was (and a turn in place never reads a half-written file).
//
// Stateless: callable from any thread.
#include <turbojpeg.h>

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>

#include "companions/include/PictureEdit.h"
#include "core/CompanionModule.h"
#include "core/WideFileUtils.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/rtl/Classes.h"

namespace {

enum class TTurn { Right, Left };

// The orientation (EXIF 1..8) a JPEG records; 0 when it records none.
int RecordedOrientation(const AnsiString& bytes) {
  ExifData* exif = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<unsigned int>(bytes.size()));
  if (!exif) return 0;
  int orientation = 0;
  if (ExifEntry* e = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION)) {
    if (e->format == EXIF_FORMAT_SHORT && e->components >= 1)
      orientation = exif_get_short(e->data, exif_data_get_byte_order(exif));
  }
  exif_data_unref(exif);
  return orientation >= 1 && orientation <= 8 ? orientation : 0;
}

bool IsJpeg(const AnsiString& bytes) {
  return bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

struct TTjFree {
  void operator()(void* h) const { tjDestroy(h); }
};
struct TTjBufferFree {
  void operator()(unsigned char* p) const { tjFree(p); }
};

// The lossless turn; false when the picture's size does not allow it (or
// the data is no readable JPEG). The markers are left behind: a copied
// orientation, thumbnail or size record would describe the unturned picture.
bool TurnLosslessly(const AnsiString& bytes, TTurn turn, AnsiString& out) {
  std::unique_ptr<void, TTjFree> handle(tjInitTransform());
  if (!handle) return false;
  tjtransform transform{};
  transform.op = turn == TTurn::Right ? TJXOP_ROT90 : TJXOP_ROT270;
  transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
  unsigned char* dst = nullptr;
  unsigned long dstSize = 0;
  const int rc = tjTransform(handle.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 1,
                             &dst, &dstSize, &transform, 0);
  std::unique_ptr<unsigned char, TTjBufferFree> owned(dst);
  if (rc != 0 || !dst || dstSize == 0) return false;
  out.assign(reinterpret_cast<const char*>(dst), dstSize);
  return true;
}

struct TImageFree {
  void operator()(GpBitmap* b) const { GdipDisposeImage(b); }
};

// The orientation the decoded picture records (its property), 0 for none.
int PropertyOrientation(GpBitmap* bitmap) {
  std::uint32_t size = 0;
  if (GdipGetPropertyItemSize(bitmap, PropertyTagOrientation, &size) != Ok || size < sizeof(PropertyItem)) return 0;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.get());
  if (GdipGetPropertyItem(bitmap, PropertyTagOrientation, size, item) != Ok || !item->value || item->length < 2)
    return 0;
  std::uint16_t orientation = 0;
  std::memcpy(&orientation, item->value, 2);
  return orientation;
}

// Decoded, made upright, turned and written as a JPEG.
bool TurnDecoded(const AnsiString& bytes, TTurn turn, AnsiString& out) {
  TPointerStream in(bytes.data(), static_cast<Int64>(bytes.size()));
  GpBitmap* raw = nullptr;
  if (GdipCreateBitmapFromStream(&in, &raw) != Ok || !raw) return false;
  std::unique_ptr<GpBitmap, TImageFree> bitmap(raw);
  const auto upright = static_cast<RotateFlipType>(ExifOrientationToRotateFlip(PropertyOrientation(raw)));
  if (upright != RotateNoneFlipNone && GdipImageRotateFlip(raw, upright) != Ok) return false;
  if (GdipImageRotateFlip(raw, turn == TTurn::Right ? Rotate90FlipNone : Rotate270FlipNone) != Ok) return false;
  std::uint32_t quality = 92;
  EncoderParameters params{};
  params.Count = 1;
  params.Parameter[0].Guid = EncoderQuality;
  params.Parameter[0].NumberOfValues = 1;
  params.Parameter[0].Type = EncoderParameterValueTypeLong;
  params.Parameter[0].Value = &quality;
  TStringStream stream;
  if (GdipSaveImageToStream(raw, &stream, &EncoderClsidJPEG, &params) != Ok) return false;
  out = stream.DataString();
  return !out.empty();
}

HRESULT RotateImageFile(const UnicodeString& source, const UnicodeString& target, int code) {
  if (source.empty() || target.empty() || (code != 1 && code != 3)) return E_INVALIDARG;
  const TTurn turn = code == 1 ? TTurn::Right : TTurn::Left;
  if (!WideFileExists(source)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  TMemoryStream file;
  file.LoadFromFile(source);
  const AnsiString bytes(static_cast<const char*>(file.Memory()), static_cast<size_t>(file.Size()));
  AnsiString turned;
  const int recorded = IsJpeg(bytes) ? RecordedOrientation(bytes) : 0;
  const bool lossless = IsJpeg(bytes) && recorded <= 1 && TurnLosslessly(bytes, turn, turned);
  if (!lossless && !TurnDecoded(bytes, turn, turned)) return E_FAIL;
  return WriteBytesAtomically(target, turned) ? S_OK : E_FAIL;
}

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT peRotateImage(const char16_t* source, const char16_t* target, int code) {
  if (!source || !target) return E_POINTER;
  return CompanionGuard([&] { return RotateImageFile(source, target, code); });
}
