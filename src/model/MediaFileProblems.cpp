#include "model/MediaFileProblems.h"

#include <cstdint>

#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "gdiplus/JpegScanLimit.h"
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

}  // namespace

UnicodeString MediaFileProblemSentence(const UnicodeString& path) {
  const char16_t* id = !WideFileExists(path)       ? u"INF_MediaFileMissing"
                       : IsVideoFileName(path)     ? u"INF_VideoCannotBeDecoded"
                       : IsJpegOverScanLimit(path) ? u"INF_PictureTooManyScans"
                                                   : u"INF_PictureCannotBeRead";
  return Format(GetLangString(id), {path});
}
