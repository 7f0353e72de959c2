#include "model/MediaFileProblems.h"

#include <cstdint>

#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/lists/ShellExtractThumb.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"
#include "gdiplus/JpegScanLimit.h"
#include "mediaframe/VideoFrame.h"
#include "mediatime/SoundDecoding.h"
#include "model/NVProject.h"
#include "model/VideoFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Whether the file is a JPEG of more scans than the decoders take: it opens
// elsewhere (slowly), so the user is told why it does not open here.
bool IsJpegOverScanLimit(const UnicodeString& path) {
  try {
    TMemoryStream file;
    file.LoadFromFile(path);
    return GdipIsJpegOverScanLimit(static_cast<const std::uint8_t*>(file.Memory()),
                                   static_cast<std::size_t>(file.Size()));
  } catch (...) {
    return false;
  }
}

// Whether the imaging layer refuses the picture for what reading it would
// cost (its work or memory past the limits, or its read past the processor
// time any photo needs), read as its thumbnail is: it is not damaged.
bool IsPictureTooCostly(const UnicodeString& path) {
  GpImage* image = nullptr;
  GpStatus st = GdipLoadImageFromFile(path.c_str(), &image);
  if (st == Ok && image) {
    GpImage* thumb = nullptr;
    st = GdipGetImageThumbnail(image, 64, 64, &thumb, nullptr, nullptr);
    if (thumb) GdipDisposeImage(thumb);
  }
  if (image) GdipDisposeImage(image);
  return st == ValueOverflow || st == OutOfMemory;
}

}  // namespace

bool SoundCannotBeDecoded(const UnicodeString& path) {
  return media::CheckSoundDecoding(UTF8Encode(path)) == media::TSoundDecoding::Undecodable;
}

bool ClipSoundCannotBeDecoded(const UnicodeString& path) {
  media::TVideoFrame frame;
  std::string error;
  // Small: only whether a picture decodes is asked.
  return SoundCannotBeDecoded(path) && media::DecodeVideoFrame(UTF8Encode(path), 0, 64, 64, frame, error);
}

UnicodeString MediaFileProblemSentence(const UnicodeString& path) {
  const char16_t* id = nullptr;
  if (!WideFileExists(path)) id = u"INF_MediaFileMissing";
  else if (IsVideoFileName(path))
    id = ClipSoundCannotBeDecoded(path) ? u"INF_ClipSoundCannotBeDecoded" : u"INF_VideoCannotBeDecoded";
  // A file that holds sound and is no picture failed for its sound.
  else if (!IsPhotoFile(path) && media::CheckSoundDecoding(UTF8Encode(path)) != media::TSoundDecoding::NoSound)
    id = u"INF_SoundCannotBeDecoded";
  else if (IsJpegOverScanLimit(path)) id = u"INF_PictureTooManyScans";
  else id = IsPictureTooCostly(path) ? u"INF_PictureTooCostly" : u"INF_PictureCannotBeRead";
  return Format(GetLangString(id), {path});
}

bool PictureDecodes(const UnicodeString& path) {
  // Small enough that every decoder reduces while it reads.
  constexpr int kSide = 64;
  TShellThumb thumb;
  return !Trim(path).empty() && GetShellThumbnail(path, kSide, kSide, false, thumb);
}

bool TellUnreadablePicture(const UnicodeString& path) {
  if (!IsPhotoFile(path) || PictureDecodes(path)) return false;
  ShowSkinMsgBox(MediaFileProblemSentence(path), static_cast<int>(TMsgBoxKind::Error));
  return true;
}
