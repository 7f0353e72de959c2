#include "output/BuildFailures.h"

#include <algorithm>
#include <filesystem>

#include "companions/include/AVElement_TLB.h"
#include "companions/include/COMSupport_TLB.h"
#include "companions/include/MovieMaker_TLB.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "companions/include/TaviBurn_TLB.h"
#include "controls/GlobalHelpers.h"
#include "core/DiskSpace.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/PictureKinds.h"
#include "core/WideFileUtils.h"
#include "model/ClipPictureProblems.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"
#include "model/VideoFiles.h"
#include "output/Convertor.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The movie's folder went away or refuses writing: which one, and what to
// do. The pieces of a disc go to the working folder, a movie file to the
// output folder.
UnicodeString FolderGoneSentence(bool workingFolder, const UnicodeString& moviePath) {
  const UnicodeString folder = workingFolder ? WorkingFolder() : WideExtractFilePath(moviePath);
  return Format(GetLangString(workingFolder ? u"INF_WorkFolderGone" : u"INF_OutputFolderGone"),
                {WideExcludeTrailingBackslash(folder)});
}

// The folder a disc's piece was made in went away: the working folder, or
// the outermost gone folder of the one the user chose for the DVD.
UnicodeString DVDFolderGoneSentence(bool ownFolder, const UnicodeString& folder) {
  if (!ownFolder) return FolderGoneSentence(true, UnicodeString());
  UnicodeString gone = WideExcludeTrailingBackslash(folder);
  for (UnicodeString up = WideExtractFileDir(gone); up.size() > 1 && up != gone && !WideDirectoryExists(up);
       up = WideExtractFileDir(gone))
    gone = up;
  return Format(GetLangString(u"INF_DVDFolderGone"), {gone});
}

// The nearest folder of path (itself or one above it) that is there.
UnicodeString NearestFolder(const UnicodeString& path) {
  UnicodeString folder = WideExcludeTrailingBackslash(path);
  while (folder.size() > 1 && !WideDirectoryExists(folder)) {
    const UnicodeString up = WideExcludeTrailingBackslash(WideExtractFileDir(folder));
    if (up == folder) break;
    folder = up;
  }
  return folder;
}

// A disk without room for what was being made: where, how much it needs,
// how much the disk has now (what the failed step wrote is gone again).
UnicodeString NoRoomSentence(const char16_t* id, const UnicodeString& folder, Int64 needed) {
  const UnicodeString there = NearestFolder(folder);
  const UnicodeString free = FormatFileSize(std::max<Int64>(0, GetDiskFreeBytes(there)));
  // Without an estimate of the need, the folder and its room alone.
  if (needed <= 0) return Format(GetLangString(u"INF_WriteDiskFull"), {there, free});
  return Format(GetLangString(id), {there, FormatFileSize(needed), free});
}

}  // namespace

Int64 BytesOf(const UnicodeString& path) {
  namespace fs = std::filesystem;
  const fs::path native(UTF8Encode(NormalizePathDelimiters(path)));
  std::error_code error;
  if (fs::is_regular_file(native, error)) {
    const auto size = fs::file_size(native, error);
    return error ? 0 : Int64(size);
  }
  Int64 total = 0;
  for (fs::recursive_directory_iterator it(native, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored)) {
      const auto size = it->file_size(ignored);
      if (!ignored) total += Int64(size);
    }
  }
  return total;
}

TFailedMedia FailedMediaOf(IMovieMaker* maker, ITimeline* slideshow) {
  TFailedMedia failed;
  WideString file;
  if (maker && SUCCEEDED(maker->GetFailedFile(&file))) failed.File = file;
  if (maker && maker->GetUndecodedStretch(&failed.From, &failed.To) != S_OK) failed.From = failed.To = 0;
  if (TMediaTime from = 0, to = 0; maker && failed.To <= failed.From && maker->GetMissingPictures(&from, &to) == S_OK) {
    failed.From = from;
    failed.To = to;
    failed.Pictures = true;
  }
  // A photo that cannot be read is seldom alone (a card read badly, a
  // folder of pages saved as pictures): the others are found now.
  if (slideshow && !failed.File.empty() && failed.To <= failed.From && IsPhotoExtension(failed.File)) {
    failed.Photos = UnreadableSlideshowPhotos(slideshow);
    if (std::none_of(failed.Photos.begin(), failed.Photos.end(),
                     [&](const UnicodeString& photo) { return SameText(photo, failed.File); }))
      failed.Photos.clear();
  }
  return failed;
}

TSoundUse SoundUseOf(const TNVProjDoc& document, Integer slideshow, const UnicodeString& path) {
  const auto holds = [&](Integer index) {
    TComPtr<ITimelineTrack> track = document.GetAudioTrack(slideshow, index);
    Integer count = 0;
    if (!track || FAILED(track->GetCount(&count))) return false;
    for (Integer i = 0; i < count; ++i) {
      TComPtr<ITimelineObj> item;
      WideString file;
      if (SUCCEEDED(track->GetItem(i, item.Put())) && item) {
        if (TComPtr<IAVMedia> media = item.As<IAVMedia>(); media && SUCCEEDED(media->GetFileName(&file)) &&
                                                           SameText(file, path))
          return true;
      }
    }
    return false;
  };
  if (holds(0)) return TSoundUse::Music;
  return holds(1) ? TSoundUse::VoiceOver : TSoundUse::None;
}

UnicodeString MovieFailureSentence(HRESULT hr, bool workingFolder, const UnicodeString& path,
                                   const UnicodeString& name, const TFailedMedia& unreadable, bool menuPage,
                                   Int64 needed) {
  if (hr == MOVIEMAKER_E_DISKFULL)
    return workingFolder ? NoRoomSentence(u"INF_WorkDiskFull", WorkingFolder(), needed)
                         : NoRoomSentence(u"INF_VideoDiskFull", WideExtractFilePath(path), needed);
  if (hr == MOVIEMAKER_E_FOLDERGONE) return FolderGoneSentence(workingFolder, path);
  // The pieces of a disc have short names of their own: a name too long
  // there is the working folder's path.
  if (hr == MOVIEMAKER_E_NAMETOOLONG)
    return Format(GetLangString(u"INF_SlideshowNameTooLong"), {workingFolder ? path : name});
  if (unreadable.File.empty()) return CauseInLogSentence();
  if (unreadable.Pictures && unreadable.To > unreadable.From)
    return MissingPicturesSentence(unreadable.File, unreadable.From, unreadable.To,
                                   menuPage ? TMediaPlace::Menu : TMediaPlace::Slideshow);
  if (menuPage) return MenuFileProblemSentence(unreadable);
  if (unreadable.To > unreadable.From)
    return UndecodedSoundSentence(unreadable.File, unreadable.From, unreadable.To, unreadable.Use);
  // A song or a voice-over that cannot be played at all is told as the
  // sound it is, whatever its file now holds (a picture put in its place).
  if (unreadable.Use != TSoundUse::None && WideFileExists(unreadable.File) && !IsVideoFileName(unreadable.File))
    return UnplayableSoundSentence(unreadable.File, unreadable.Use);
  if (unreadable.Photos.size() > 1) return UnreadableMediaText(unreadable.Photos);
  return MediaFileProblemSentence(unreadable.File);
}

TSoundUse MenuSoundUseOf(IMenuPage* page, const UnicodeString& path) {
  TComPtr<ITimelineObj> music;
  if (!page || FAILED(page->GetMenuMusic(music.Put())) || !music) return TSoundUse::None;
  WideString file;
  const TComPtr<IAVMedia> media = music.As<IAVMedia>();
  return media && SUCCEEDED(media->GetFileName(&file)) && !file.empty() && file == path ? TSoundUse::Music
                                                                                         : TSoundUse::None;
}

UnicodeString MenuFileProblemSentence(const TFailedMedia& file) {
  const UnicodeString& path = file.File;
  if (!WideFileExists(path)) return Format(GetLangString(u"INF_MenuFileMissing"), {path});
  // The page's music is told as music whatever its file now holds (a
  // picture put in its place); a file of the page not known as its music
  // is music when it is no video and holds sound.
  const bool isMusic = file.Use == TSoundUse::Music;
  const bool music = isMusic || !IsVideoFileName(path);
  if (music && file.To > file.From)
    return Format(GetLangString(u"INF_MenuMusicPartCannotBeDecoded"),
                  {FormatTimeHundredths(file.From), FormatTimeHundredths(file.To), path});
  if (file.To > file.From) return UndecodedSoundSentence(path, file.From, file.To);
  if (isMusic || (music && SoundCannotBeDecoded(path)))
    return Format(GetLangString(u"INF_MenuMusicCannotBeDecoded"), {path});
  return MediaFileProblemSentence(path, TMediaPlace::Menu);
}

UnicodeString AuthorFailureSentence(HRESULT hr, const UnicodeString& detail, bool ownFolder,
                                    const UnicodeString& folder, Int64 needed) {
  if (hr == DVDAUTHOR_E_TOOLMISSING) return Format(GetLangString(u"INF_ToolMissing"), {detail});
  if (hr == DVDAUTHOR_E_DISKFULL) return NoRoomSentence(u"INF_DiskFull", folder, needed);
  if (hr == DVDAUTHOR_E_FOLDERGONE) return DVDFolderGoneSentence(ownFolder, folder);
  if (!detail.empty()) return Format(GetLangString(u"INF_ToolError"), {detail});
  return CauseInLogSentence();
}

UnicodeString ImageFailureSentence(HRESULT hr, bool ownFolder, const UnicodeString& dvdFolder,
                                   const UnicodeString& image) {
  if (hr == ISOMAKER_E_TOOLMISSING) return Format(GetLangString(u"INF_ToolMissing"), {UnicodeString(u"genisoimage")});
  if (hr == ISOMAKER_E_FOLDERGONE) return DVDFolderGoneSentence(ownFolder, dvdFolder);
  if (hr == ISOMAKER_E_IMAGEFOLDERGONE)
    return Format(GetLangString(u"INF_ImageFolderGone"), {WideExcludeTrailingBackslash(WideExtractFilePath(image))});
  // What the image needs: about what the DVD folder holds.
  if (hr == ISOMAKER_E_DISKFULL)
    return NoRoomSentence(u"INF_ImageDiskFull", WideExtractFilePath(image), BytesOf(dvdFolder));
  if (hr == ISOMAKER_E_NAMETOOLONG) return Format(GetLangString(u"INF_ImageNameTooLong"), {image});
  return CauseInLogSentence();
}

UnicodeString BurnFailureSentence(HRESULT hr, const UnicodeString& drive, Int64 room, Int64 needed,
                                  const UnicodeString& source, TBurnSource kind, const UnicodeString& unreadable) {
  if (hr == BURNER_E_SOURCEUNREADABLE) {
    if (kind == TBurnSource::Image) return Format(GetLangString(u"INF_BurnImageUnreadable"), {source});
    const UnicodeString folder = WideExcludeTrailingBackslash(source);
    const bool own = kind == TBurnSource::DVDFolder;
    // The working copy is no folder the user chose or knows: named as what
    // it is, with the file.
    if (unreadable.empty() || WideExcludeTrailingBackslash(unreadable) == folder)
      return Format(GetLangString(own ? u"INF_BurnFolderUnreadable" : u"INF_BurnWorkCopyUnreadable"), {folder});
    if (!own) return Format(GetLangString(u"INF_BurnWorkFileUnreadable"), {unreadable});
    return Format(GetLangString(u"INF_BurnFileUnreadable"), {folder, unreadable});
  }
  switch (hr) {
    case BURNER_E_DRIVEGONE: return Format(GetLangString(u"INF_BurnDriveGone"), {drive});
    case BURNER_E_NODISC: return Format(GetLangString(u"INF_BurnNoDisc"), {drive});
    case BURNER_E_NOTBLANK: return Format(GetLangString(u"INF_BurnDiscNotBlank"), {drive});
    case BURNER_E_DISCTOOSMALL:
      return Format(GetLangString(u"INF_BurnDiscTooSmall"),
                    {drive, FormatFileSize(std::max<Int64>(0, room)), FormatFileSize(needed)});
    case BURNER_E_WRITEFAILED: return Format(GetLangString(u"INF_BurnWriteFailed"), {drive});
    case BURNER_E_VERIFYFAILED: return Format(GetLangString(u"INF_BurnVerifyFailed"), {drive});
    case BURNER_E_SOURCEGONE: return Format(GetLangString(u"INF_BurnSourceGone"), {source});
    case BURNER_E_TOOLMISSING: return Format(GetLangString(u"INF_ToolMissing"), {UnicodeString(u"genisoimage")});
    default: return CauseInLogSentence();
  }
}

UnicodeString MadeChangedSentence(TBurnSource kind, const UnicodeString& source, const TMadeDifference& change) {
  // The language ids by how the file differs: the folder the user chose,
  // the working copy.
  struct TIds {
    TMadeChange how;
    const char16_t* own;
    const char16_t* work;
  };
  static constexpr TIds kIds[] = {
      {TMadeChange::Changed, u"INF_MadeFileChanged", u"INF_WorkCopyFileChanged"},
      {TMadeChange::Added, u"INF_MadeFileAdded", u"INF_WorkCopyFileAdded"},
      {TMadeChange::Linked, u"INF_MadeFileLinked", u"INF_WorkCopyFileLinked"},
      {TMadeChange::Unreadable, u"INF_MadeFileUnreadable", u"INF_WorkCopyFileUnreadable"},
      {TMadeChange::BadName, u"INF_MadeFileBadName", u"INF_WorkCopyFileBadName"},
  };
  if (kind == TBurnSource::Image)
    return Format(GetLangString(change.How == TMadeChange::Unreadable ? u"INF_MadeImageUnreadable"
                                                                      : u"INF_MadeImageChanged"),
                  {source});
  const TIds* ids = &kIds[0];
  for (const TIds& entry : kIds)
    if (entry.how == change.How) ids = &entry;
  if (kind == TBurnSource::DVDFolder)
    return Format(GetLangString(ids->own), {WideExcludeTrailingBackslash(source), change.File});
  return Format(GetLangString(ids->work), {change.File});
}

UnicodeString CauseInLogSentence() {
  return Format(GetLangString(u"INF_CauseInLog"), {WideExcludeTrailingBackslash(GetLogFolder())});
}

UnicodeString FailureText(const char16_t* what, const UnicodeString& why, const UnicodeString& kept) {
  return FailureText(GetLangString(what), why, kept);
}

UnicodeString FailureText(const UnicodeString& heading, const UnicodeString& why, const UnicodeString& kept) {
  UnicodeString text = heading;
  for (const UnicodeString* part : {&why, &kept})
    if (!part->empty()) text += u"\n\n" + *part;
  return text;
}

const char16_t* DiscProductFailedId(bool makeFolder, bool makeImage) {
  return makeFolder ? u"INF_DVDAuthorError" : makeImage ? u"INF_MakeISOError" : u"INF_BurnError";
}

UnicodeString KeptText(const UnicodeString& dvdFolder, const UnicodeString& image, Integer burned, Integer copies) {
  UnicodeString text;
  const auto line = [&](const UnicodeString& sentence) { text += (text.empty() ? u"" : u"\n") + sentence; };
  if (!dvdFolder.empty())
    line(Format(GetLangString(u"INF_DVDFolderKept"), {WideExcludeTrailingBackslash(dvdFolder)}));
  if (!image.empty()) line(Format(GetLangString(u"INF_ImageKept"), {image}));
  if (burned == 1) line(Format(GetLangString(u"INF_OneCopyBurned"), {copies}));
  if (burned > 1) line(Format(GetLangString(u"INF_CopiesBurned"), {burned, copies}));
  return text;
}
