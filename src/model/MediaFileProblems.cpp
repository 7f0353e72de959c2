#include "model/MediaFileProblems.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "controls/GlobalHelpers.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/lists/ShellExtractThumb.h"
#include "core/MultiLang.h"
#include "core/PictureKinds.h"
#include "core/WideFileUtils.h"
#include "gdiplus/FileRefusals.h"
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

// Whether the picture failed for what reading it would cost: as the read
// that failed was refused (the imaging layer keeps why), else as a read of
// it now is.
bool PictureRefusedAsTooCostly(const UnicodeString& path) {
  const GpStatus refused = GdipLastFileRefusal(path.c_str());
  if (refused != Ok) return refused == ValueOverflow || refused == OutOfMemory;
  return IsPictureTooCostly(path);
}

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

UnicodeString UndecodedSoundSentence(const UnicodeString& path, TMediaTime from, TMediaTime to, TSoundUse use) {
  // A clip whose pictures do not decode either is told for its pictures.
  if (IsVideoFileName(path) && !ClipPicturesDecode(path)) return MediaFileProblemSentence(path);
  const char16_t* id = IsVideoFileName(path)          ? u"INF_ClipSoundPartCannotBeDecoded"
                       : use == TSoundUse::VoiceOver ? u"INF_VoiceOverPartCannotBeDecoded"
                                                     : u"INF_SoundPartCannotBeDecoded";
  return Format(GetLangString(id), {FormatTimeHundredths(from), FormatTimeHundredths(to), path});
}

void TellUndecodedSound(const UnicodeString& path, TMediaTime from, TMediaTime to, TMediaPlace place) {
  // Without a stretch: none of it can be played (its file is no sound any
  // more, or cannot be opened).
  const bool menuMusic = place == TMediaPlace::Menu && !IsVideoFileName(path);
  const UnicodeString sentence =
      !WideFileExists(path) ? MediaFileProblemSentence(path, place)
      : to > from           ? (menuMusic ? Format(GetLangString(u"INF_MenuMusicPartCannotBeDecoded"),
                                                  {FormatTimeHundredths(from), FormatTimeHundredths(to), path})
                                         : UndecodedSoundSentence(path, from, to))
      : menuMusic           ? Format(GetLangString(u"INF_MenuMusicCannotBeDecoded"), {path})
      : IsVideoFileName(path) ? MediaFileProblemSentence(path, place)
                              : UnplayableSoundSentence(path, TSoundUse::Music);
  ShowSkinMsgBox(sentence, static_cast<int>(TMsgBoxKind::Error));
}

UnicodeString UnplayableSoundSentence(const UnicodeString& path, TSoundUse use) {
  return Format(GetLangString(use == TSoundUse::VoiceOver ? u"INF_VoiceOverCannotBeDecoded" : u"INF_SoundCannotBeDecoded"),
                {path});
}

TAddedSoundReading ReadAddedSound(const UnicodeString& path, TSoundCheck check,
                                  const media::TSurveyProgress& progress) {
  TAddedSoundReading reading;
  if (check == TSoundCheck::None) return reading;
  reading.Survey = media::SurveySound(UTF8Encode(path), progress);
  reading.PicturesDecode = check == TSoundCheck::ClipSound &&
                           reading.Survey.Decoding == media::TSoundDecoding::Undecodable && ClipPicturesDecode(path);
  return reading;
}

TAddedSound AddedSoundOf(const UnicodeString& path, TSoundCheck check, const TAddedSoundReading& reading) {
  if (check == TSoundCheck::None || reading.Survey.Cancelled) return TAddedSound();
  TAddedSound sound = AddedSound(path, reading.Survey);
  if (check == TSoundCheck::ClipSound) sound.Undecodable = sound.Undecodable && reading.PicturesDecode;
  return sound;
}

TAddedSound CheckAddedSound(const UnicodeString& path) {
  return AddedSoundOf(path, TSoundCheck::Song, ReadAddedSound(path, TSoundCheck::Song));
}

TAddedSound CheckAddedClipSound(const UnicodeString& path) {
  return AddedSoundOf(path, TSoundCheck::ClipSound, ReadAddedSound(path, TSoundCheck::ClipSound));
}

bool SoundCannotBeDecoded(const UnicodeString& path) { return CheckAddedSound(path).Undecodable; }

bool ClipSoundCannotBeDecoded(const UnicodeString& path) { return CheckAddedClipSound(path).Undecodable; }

namespace {

const char16_t* ProblemId(const UnicodeString& path, TMediaPlace place) {
  const bool menu = place == TMediaPlace::Menu;
  const char16_t* id = nullptr;
  // A file there whose name is not text cannot be opened by the path the
  // program holds: told for its name, not as gone.
  if (!WideFileExists(path))
    id = WideFileNameIsNotText(path) ? u"INF_MediaFileNameNotText"
         : menu                      ? u"INF_MenuFileMissing"
                                     : u"INF_MediaFileMissing";
  else if (IsVideoFileName(path))
    id = ClipSoundCannotBeDecoded(path)  ? u"INF_ClipSoundCannotBeDecoded"
         : menu                          ? u"INF_MenuVideoCannotBeDecoded"
                                         : u"INF_VideoCannotBeDecoded";
  // A file that holds sound and is not named as a picture failed for its
  // sound; one named as a picture is one, whatever its bytes became.
  else if (!IsPhotoExtension(path) && media::SurveySound(UTF8Encode(path)).Decoding != media::TSoundDecoding::NoSound)
    id = menu ? u"INF_MenuMusicCannotBeDecoded" : u"INF_SoundCannotBeDecoded";
  else if (IsJpegOverScanLimit(path)) id = menu ? u"INF_MenuPictureTooManyScans" : u"INF_PictureTooManyScans";
  else if (PictureRefusedAsTooCostly(path)) id = menu ? u"INF_MenuPictureTooCostly" : u"INF_PictureTooCostly";
  else id = menu ? u"INF_MenuPictureCannotBeRead" : u"INF_PictureCannotBeRead";
  return id;
}

// The sentence that names several files of one cause, where there is one.
const char16_t* SeveralId(const char16_t* id) {
  static const struct {
    const char16_t* One;
    const char16_t* Several;
  } kSeveral[] = {{u"INF_PictureCannotBeRead", u"INF_PicturesCannotBeRead"},
                  {u"INF_PictureTooManyScans", u"INF_PicturesTooManyScans"},
                  {u"INF_PictureTooCostly", u"INF_PicturesTooCostly"},
                  {u"INF_MediaFileNameNotText", u"INF_MediaFilesNameNotText"}};
  for (const auto& s : kSeveral)
    if (UnicodeString(id) == s.One) return s.Several;
  return nullptr;
}

// A file to tell: one that cannot be read (its cause read from it), or one
// an add run does not take for its kind.
struct TProblemFile {
  UnicodeString File;
  bool Unsupported = false;
};

// The cause that heads a list of files an add run does not take.
constexpr char16_t kUnsupported[] = u"INF_NotSupport";

// What the open actions gathered and told.
struct TGathered {
  int Depth = 0;
  bool WriteFailureTold = false;
  std::vector<TProblemFile> Pending, Told;
};

bool Holds(const std::vector<TProblemFile>& files, const UnicodeString& file) {
  return std::any_of(files.begin(), files.end(), [&](const TProblemFile& known) { return SameText(known.File, file); });
}

std::vector<TProblemFile> Unreadable(const std::vector<UnicodeString>& files) {
  std::vector<TProblemFile> out;
  for (const UnicodeString& file : files) out.push_back(TProblemFile{file, false});
  return out;
}

TGathered& Gathered() {
  static TGathered gathered;
  return gathered;
}

}  // namespace

UnicodeString MediaFileProblemSentence(const UnicodeString& path, TMediaPlace place) {
  return Format(GetLangString(ProblemId(path, place)), {path});
}

bool PictureDecodes(const UnicodeString& path) {
  // Small enough that every decoder reduces while it reads.
  constexpr int kSide = 64;
  TShellThumb thumb;
  return !Trim(path).empty() && GetShellThumbnail(path, kSide, kSide, false, thumb);
}

namespace {

// The text of the box TellUnreadableMedia and TellUnsupportedMedia show.
UnicodeString MediaProblemsText(const std::vector<TProblemFile>& files, TMediaPlace place) {
  if (files.empty()) return UnicodeString();
  if (files.size() == 1 && !files.front().Unsupported) return MediaFileProblemSentence(files.front().File, place);
  // One paragraph a cause, in the order the causes were first met: files of
  // a cause with a sentence for several (or a heading, the files not taken
  // for their kind) are listed under it, the others each told by their own
  // sentence.
  std::vector<std::pair<const char16_t*, std::vector<UnicodeString>>> causes;
  for (const TProblemFile& file : files) {
    const char16_t* id = file.Unsupported ? kUnsupported : ProblemId(file.File, place);
    auto found = std::find_if(causes.begin(), causes.end(), [&](const auto& c) { return UnicodeString(c.first) == id; });
    if (found == causes.end()) {
      causes.emplace_back(id, std::vector<UnicodeString>());
      found = causes.end() - 1;
    }
    found->second.push_back(file.File);
  }
  UnicodeString text;
  for (const auto& [id, paths] : causes) {
    const char16_t* several = UnicodeString(id) == kUnsupported ? kUnsupported
                              : paths.size() > 1                ? SeveralId(id)
                                                                : nullptr;
    if (several) {
      if (!text.empty()) text += u"\n\n";
      text += GetLangString(several);
      for (const UnicodeString& path : paths) text += u"\n" + path;
      continue;
    }
    for (const UnicodeString& path : paths) {
      if (!text.empty()) text += u"\n\n";
      text += Format(GetLangString(id), {path});
    }
  }
  return text;
}

void ShowMediaProblems(const std::vector<TProblemFile>& files, TMediaPlace place) {
  if (!files.empty()) ShowSkinMsgBox(MediaProblemsText(files, place), static_cast<int>(TMsgBoxKind::Error));
}

// Joins what the running action tells at its end (true), when one runs.
bool GatherAll(const std::vector<TProblemFile>& files) {
  TGathered& gathered = Gathered();
  if (gathered.Depth == 0) return false;
  for (const TProblemFile& file : files)
    if (!Holds(gathered.Told, file.File) && !Holds(gathered.Pending, file.File)) gathered.Pending.push_back(file);
  return true;
}

}  // namespace

UnicodeString UnreadableMediaText(const std::vector<UnicodeString>& files, TMediaPlace place) {
  return MediaProblemsText(Unreadable(files), place);
}

void TellUnreadableMedia(const std::vector<UnicodeString>& files, TMediaPlace place) {
  // An action that is running tells them with what else it meets.
  if (place == TMediaPlace::Slideshow && GatherAll(Unreadable(files))) return;
  ShowMediaProblems(Unreadable(files), place);
}

void TellUnsupportedMedia(const std::vector<UnicodeString>& files) {
  std::vector<TProblemFile> unsupported;
  for (const UnicodeString& file : files) unsupported.push_back(TProblemFile{file, true});
  if (!GatherAll(unsupported)) ShowMediaProblems(unsupported, TMediaPlace::Slideshow);
}

bool RefuseUnreadablePicture(const UnicodeString& path, TMediaPlace place) {
  // Named as a picture is taken as one: a file whose bytes no longer start
  // like a picture (a web page saved under a picture's name) is refused
  // here as one that cannot be read, not left to where it goes.
  if (!IsPhotoExtension(path) || PictureDecodes(path)) return false;
  ShowSkinMsgBox(MediaFileProblemSentence(path, place), static_cast<int>(TMsgBoxKind::Error));
  return true;
}

TMediaProblemsOnce::TMediaProblemsOnce() { ++Gathered().Depth; }

TMediaProblemsOnce::~TMediaProblemsOnce() {
  TGathered& gathered = Gathered();
  std::vector<TProblemFile> unreadable;
  unreadable.swap(gathered.Pending);
  gathered.Told.insert(gathered.Told.end(), unreadable.begin(), unreadable.end());
  if (--gathered.Depth == 0) {
    gathered.Told.clear();
    gathered.WriteFailureTold = false;
  }
  // A box that cannot be shown leaves nothing worse behind than the action.
  try {
    ShowMediaProblems(unreadable, TMediaPlace::Slideshow);
  } catch (...) {
  }
}

bool TMediaProblemsOnce::Gather(const UnicodeString& media) { return GatherAll({TProblemFile{media, false}}); }

bool TMediaProblemsOnce::WriteFailureToldBefore() {
  TGathered& gathered = Gathered();
  if (gathered.Depth == 0) return false;
  return std::exchange(gathered.WriteFailureTold, true);
}

std::vector<UnicodeString> TMediaProblemsOnce::TakeUnreadable() {
  std::vector<UnicodeString> files;
  std::vector<TProblemFile>& pending = Gathered().Pending;
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->Unsupported) {
      ++it;
      continue;
    }
    files.push_back(it->File);
    it = pending.erase(it);
  }
  return files;
}
