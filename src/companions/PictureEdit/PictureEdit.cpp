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

#include <memory>

#include "companions/PictureEdit/PictureSource.h"
#include "companions/include/PictureEdit.h"
#include "core/CompanionModule.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/Classes.h"

namespace {

using namespace pe;

enum class TTurn { Right, Left };

struct TTjFree {
  void operator()(void* h) const { tjDestroy(h); }
};
struct TTjBufferFree {
  void operator()(unsigned char* p) const { tjFree(p); }
};

// The lossless turn; false when the picture's size does not allow it (or
// the data is no readable JPEG). The markers are left behind: a copied
// orientation, thumbnail or size record would describe the unturned picture.
bool TurnLosslessly(const std::string& bytes, TTurn turn, std::string& out) {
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

// Decoded upright, turned and written as a JPEG.
bool TurnDecoded(const std::string& bytes, TTurn turn, std::string& out) {
  TPicture upright = DecodePicture(bytes);
  if (upright.Empty()) return false;
  TPicture turned(upright.Height, upright.Width);
  filters::RotateFlipPixels(upright.Buffer(), turn == TTurn::Right ? 1 : 3, turned.Buffer());
  out = EncodePicture(turned, u".jpg");
  return !out.empty();
}

HRESULT RotateImageFile(const UnicodeString& source, const UnicodeString& target, int code) {
  if (source.empty() || target.empty() || (code != 1 && code != 3)) return E_INVALIDARG;
  const TTurn turn = code == 1 ? TTurn::Right : TTurn::Left;
  if (!WideFileExists(source)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  TMemoryStream file;
  file.LoadFromFile(source);
  const std::string bytes(static_cast<const char*>(file.Memory()), static_cast<size_t>(file.Size()));
  if (IsJpegOverScanLimit(bytes)) return E_FAIL;
  std::string turned;
  const bool jpeg = IsJpegData(bytes);
  const bool lossless = jpeg && RecordedJpegOrientation(bytes) <= 1 && TurnLosslessly(bytes, turn, turned);
  if (!lossless && !TurnDecoded(bytes, turn, turned)) return E_FAIL;
  return WriteBytesAtomically(target, turned) ? S_OK : E_FAIL;
}

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT peRotateImage(const char16_t* source, const char16_t* target, int code) {
  if (!source || !target) return E_POINTER;
  return CompanionGuard([&] { return RotateImageFile(source, target, code); });
}
static_assert(std::is_same_v<decltype(&peRotateImage), TpeRotateImage>);
