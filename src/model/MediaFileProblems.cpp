#include "model/MediaFileProblems.h"

#include <cstdint>

#include "controls/GlobalHelpers.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/lists/ShellExtractThumb.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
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

}  // namespace

namespace {

bool ClipPicturesDecode(const UnicodeString& path) {
  media::TVideoFrame frame;
  std::string error;
  // Small: only whether a picture decodes is asked.
  return media::DecodeVideoFrame(UTF8Encode(path), 0, 64, 64, frame, error);
}

TAddedSound AddedSound(const UnicodeString& path, const media::TSoundSurvey& survey) {
  TAddedSound sound;
  sound.Undecodable = survey.Decoding == media::TSoundDecoding::Undecodable;
  UnicodeString stretches;
  for (const media::TSoundStretch& stretch : survey.Undecoded)
    stretches += (stretches.empty() ? u"" : u"; ") + Format(GetLangString(u"INF_UndecodedStretch"),
                                                             {FormatTimeHundredths(stretch.From),
                                                              FormatTimeHundredths(stretch.To)});
  if (!stretches.empty()) sound.DamagedLine = Format(GetLangString(u"INF_UndecodedSoundLine"), {path, stretches});
  return sound;
}

}  // namespace

UnicodeString UndecodedSoundSentence(const UnicodeString& path, TMediaTime from, TMediaTime to) {
  // A clip whose pictures do not decode either is told for its pictures.
  if (IsVideoFileName(path) && !ClipPicturesDecode(path)) return MediaFileProblemSentence(path);
  return Format(GetLangString(IsVideoFileName(path) ? u"INF_ClipSoundPartCannotBeDecoded" : u"INF_SoundPartCannotBeDecoded"),
                {FormatTimeHundredths(from), FormatTimeHundredths(to), path});
}

TAddedSound CheckAddedSound(const UnicodeString& path) {
  return AddedSound(path, media::SurveySound(UTF8Encode(path)));
}

TAddedSound CheckAddedClipSound(const UnicodeString& path) {
  TAddedSound sound = CheckAddedSound(path);
  sound.Undecodable = sound.Undecodable && ClipPicturesDecode(path);
  return sound;
}

bool SoundCannotBeDecoded(const UnicodeString& path) { return CheckAddedSound(path).Undecodable; }

bool ClipSoundCannotBeDecoded(const UnicodeString& path) { return CheckAddedClipSound(path).Undecodable; }

UnicodeString MediaFileProblemSentence(const UnicodeString& path) {
  const char16_t* id = nullptr;
  if (!WideFileExists(path)) id = u"INF_MediaFileMissing";
  else if (IsVideoFileName(path))
    id = ClipSoundCannotBeDecoded(path) ? u"INF_ClipSoundCannotBeDecoded" : u"INF_VideoCannotBeDecoded";
  // A file that holds sound and is no picture failed for its sound.
  else if (!IsPhotoFile(path) && media::SurveySound(UTF8Encode(path)).Decoding != media::TSoundDecoding::NoSound)
    id = u"INF_SoundCannotBeDecoded";
  else id = IsJpegOverScanLimit(path) ? u"INF_PictureTooManyScans" : u"INF_PictureCannotBeRead";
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
