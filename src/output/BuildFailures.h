#pragma once
// Why a build could not make what it was making, in the user's words: each
// failure the movie maker, the DVD author and the image maker report (their
// own codes, and the file they name) mapped to the sentence that names the
// file or folder and says what to do. The build dialog and the publishing
// dialog tell the same failure the same way. Any thread (they read the
// disk: a folder's free space, what is still there).
#include <vector>

#include "companions/include/NvBase_TLB.h"
#include "platform/com/ComBase.h"
#include "model/MediaFileProblems.h"
#include "output/MadeRecord.h"
#include "platform/rtl/System.h"

class IMenuPage;
class IMovieMaker;
class ITimeline;
class TNVProjDoc;

// What a movie maker that failed names: the file it could not read
// (GetFailedFile), and for a sound of which a used stretch could not be
// decoded, that stretch (GetUndecodedStretch; To 0 when there is none); for
// a video clip that gives no frames over a used stretch, that stretch
// (GetMissingPictures), Pictures set. Use: what that file is to the
// slideshow when it is one of its sounds (SoundUseOf), so that each is told
// with what its own editor can do.
struct TFailedMedia {
  UnicodeString File;
  TMediaTime From = 0, To = 0;
  bool Pictures = false;
  TSoundUse Use = TSoundUse::None;
  // When File is a photo of the slideshow that cannot be read: every photo
  // of it that cannot be read (File among them), so that all are told at
  // once rather than one build at a time.
  std::vector<UnicodeString> Photos;
};
// slideshow: the one whose movie failed (nil for a menu page).
TFailedMedia FailedMediaOf(IMovieMaker* maker, ITimeline* slideshow = nullptr);
// Whether path is a song (on the music track) or a voice-over (on the
// voice track and not on the music track) of the project's slideshow.
TSoundUse SoundUseOf(const TNVProjDoc& document, Integer slideshow, const UnicodeString& path);

// A movie (a slideshow or a DVD menu page) that could not be made, from
// the movie maker's result. workingFolder: the movie went into the working
// folder (the pieces of a disc), else into the output folder at path; name:
// the slideshow's name (told when it is too long for a file name);
// unreadable: what the maker could not read (FailedMediaOf), of a menu
// page when menuPage; needed: about the bytes of the movie (told
// with the room there is when the disk filled). Without a known cause:
// where the log is.
UnicodeString MovieFailureSentence(HRESULT hr, bool workingFolder, const UnicodeString& path,
                                   const UnicodeString& name, const TFailedMedia& unreadable, bool menuPage,
                                   Int64 needed);
// A file a DVD menu page needs (its music, its background) that could not
// be read: named, with what to do in the menu's editor when it is gone or
// is music that does not decode (the stretch of it, when known).
UnicodeString MenuFileProblemSentence(const TFailedMedia& file);
// Music when path is the file of the menu page's music (its Use for
// MenuFileProblemSentence), else None.
TSoundUse MenuSoundUseOf(IMenuPage* page, const UnicodeString& path);
// A DVD folder that could not be authored, from the DVD author's result and
// its error text. ownFolder: the folder the user chose for the DVD (else
// the working folder); needed: the bytes of the movies the DVD is made of.
UnicodeString AuthorFailureSentence(HRESULT hr, const UnicodeString& detail, bool ownFolder,
                                    const UnicodeString& folder, Int64 needed);
// A disc image that could not be made, from the image maker's result: the
// DVD folder it was made of (ownFolder as above), the image file.
UnicodeString ImageFailureSentence(HRESULT hr, bool ownFolder, const UnicodeString& dvdFolder,
                                   const UnicodeString& image);
// What a disc is burned from: the disc image, the DVD folder the user
// chose, or the working copy of the disc the build made in the working
// folder (neither a folder nor an image asked for).
enum class TBurnSource { Image, DVDFolder, WorkingCopy };
// A disc that could not be burned, from the burner's result: the drive's
// name, the room on its disc and the bytes to be written, the image or
// folder that was to be burned (of the kind given), and the file of it the
// burner could not read (GetFailedFile).
UnicodeString BurnFailureSentence(HRESULT hr, const UnicodeString& drive, Int64 room, Int64 needed,
                                  const UnicodeString& source, TBurnSource kind, const UnicodeString& unreadable);
// What a disc was to be burned from is not as the build made it (the
// image, or the file of the folder named: changed, added, replaced by a
// link, or unreadable): no copy is burned from it.
UnicodeString MadeChangedSentence(TBurnSource kind, const UnicodeString& source, const TMadeDifference& change);
// The heading of a DVD build that failed: what the user asked for, the DVD
// folder, else the image, else the disc (a language id).
const char16_t* DiscProductFailedId(bool makeFolder, bool makeImage);
// What a DVD build that failed had made and kept, a line each: the DVD
// folder (empty: none kept), the image (empty: none kept), the copies
// burned of the copies asked for. Empty when nothing was made.
UnicodeString KeptText(const UnicodeString& dvdFolder, const UnicodeString& image, Integer burned, Integer copies);
// A step that failed for a cause nobody told: the log's folder, where the
// components wrote what they know.
UnicodeString CauseInLogSentence();
// The message of a step that failed: the text of what (a language id), and
// why and what was made and kept each on a paragraph of its own when there
// is one.
UnicodeString FailureText(const char16_t* what, const UnicodeString& why, const UnicodeString& kept = {});
// The same under a heading of its own.
UnicodeString FailureText(const UnicodeString& heading, const UnicodeString& why, const UnicodeString& kept);
// The bytes of a file, or of everything below a folder; 0 when there is
// nothing to read.
Int64 BytesOf(const UnicodeString& path);
