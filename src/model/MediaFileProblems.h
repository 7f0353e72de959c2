#pragma once
// Why a media file of the project cannot be used, in the user's words: the
// sentences the build's failure box and the add paths' boxes share, each
// naming the file and what the user can do. Any thread (reads the file),
// but what shows a box (the Tell and Refuse functions, TMediaProblemsOnce):
// the main thread.
#include <vector>

#include "companions/include/NvBase_TLB.h"
#include "mediatime/SoundDecoding.h"
#include "platform/rtl/System.h"

// Where a media file belongs: the user is told to take it out of there.
enum class TMediaPlace { Slideshow, Menu };

// The sentence for a picture, video clip or sound of the project that could
// not be read: gone from its place, there under a name that is not text (it
// cannot be opened by a path the program holds), a video clip whose pictures do not
// decode, a video clip whose pictures decode but whose sound does not, a
// sound that does not decode, a JPEG of more scans than the decoders take,
// a picture too costly to read (its work or memory past what the readers
// give a picture), or damaged (or in a form that cannot be read). A picture
// whose read failed is told for the cause that read failed for (the imaging
// layer keeps it), not for what a read of it now would meet, while the file
// is the one that read met; one written again since is told as it reads now.
UnicodeString MediaFileProblemSentence(const UnicodeString& path, TMediaPlace place = TMediaPlace::Slideshow);

// What a sound of a slideshow is to it: each is mended in its own editor
// (a song trimmed in the music editor, a voice-over recorded again).
enum class TSoundUse { None, Music, VoiceOver };

// A used stretch of a sound (a song, a voice-over, a video clip's own
// sound) that could not be decoded, from and to on the file's clock: the
// sentence a failed build tells, naming the file, the stretch and that it
// is the sound, with what its own editor can do about it.
UnicodeString UndecodedSoundSentence(const UnicodeString& path, TMediaTime from, TMediaTime to,
                                     TSoundUse use = TSoundUse::Music);
// The same told in a box where a player stopped on it (place: the menu's
// music is told with its own tab); from and to both 0: none of the sound
// can be played, told as the sound it is. Main thread.
void TellUndecodedSound(const UnicodeString& path, TMediaTime from, TMediaTime to,
                        TMediaPlace place = TMediaPlace::Slideshow);
// A song or a voice-over none of which can be played (its file is no sound
// any more, or nothing of it decodes): told as the sound it is, whatever
// the file now holds.
UnicodeString UnplayableSoundSentence(const UnicodeString& path, TSoundUse use);

// What the paths that add a sound find of it, read cheaply (a few places of
// it decoded, media::SurveySound): whether nothing of it decodes, and else
// the stretches of it that do not, longer than a moment, as the line that
// names the file and them where it is added (empty when there are none).
struct TAddedSound {
  bool Undecodable = false;
  UnicodeString DamagedLine;
};
// A song, a voice-over or a menu's music: refused when Undecodable (it
// would play as silence), else added and its damage told.
TAddedSound CheckAddedSound(const UnicodeString& path);
// A video clip: Undecodable when its pictures decode and nothing of its
// sound does (its pictures can be used, its sound cannot be heard).
TAddedSound CheckAddedClipSound(const UnicodeString& path);
// The two halves of those checks, for a check made on another thread (an
// add run's, SoundCheckedAdd.h): the reading of the file, on any thread,
// its survey asked progress (as media::SurveySound is; stopped, it is
// Cancelled); and the words for what it found, on the main thread.
enum class TSoundCheck {
  None,       // nothing judged of the file's sound (a photo, a file refused)
  Song,       // CheckAddedSound
  ClipSound,  // CheckAddedClipSound
};
struct TAddedSoundReading {
  media::TSoundSurvey Survey;
  // A clip of which no sound decodes: whether its pictures do.
  bool PicturesDecode = false;
};
TAddedSoundReading ReadAddedSound(const UnicodeString& path, TSoundCheck check,
                                  const media::TSurveyProgress& progress = {});
TAddedSound AddedSoundOf(const UnicodeString& path, TSoundCheck check, const TAddedSoundReading& reading);
// CheckAddedSound's and CheckAddedClipSound's Undecodable.
bool SoundCannotBeDecoded(const UnicodeString& path);
bool ClipSoundCannotBeDecoded(const UnicodeString& path);
// Whether a picture file decodes, not only its header. It is read as its
// thumbnail is: reduced while it decodes and within the decoding budget, so
// the check never holds the whole picture (which may be far more than the
// machine has) and says no where the thumbnails and the movie could not
// read it either.
bool PictureDecodes(const UnicodeString& path);
// The files of one action that cannot be read, told in one box: one file by
// its sentence, several under the sentence of their cause. Nothing when
// files is empty. While an action gathers (TMediaProblemsOnce), a
// slideshow's files join what it tells at its end.
void TellUnreadableMedia(const std::vector<UnicodeString>& files, TMediaPlace place = TMediaPlace::Slideshow);
// The text of that box (empty for no files), for a failure told with more.
UnicodeString UnreadableMediaText(const std::vector<UnicodeString>& files,
                                  TMediaPlace place = TMediaPlace::Slideshow);
// The files of an add run it does not take for their kind (neither photo
// nor video clip, or a name the program cannot use): one more cause of the
// same box, its files under "INF_NotSupport"; gathered as above.
void TellUnsupportedMedia(const std::vector<UnicodeString>& files);
// For the places that take a photo (a background, a cover, a menu's
// picture, a photo's custom motion): a file named as a photo that does not
// decode, whatever its bytes begin with, is told with why and where it
// would belong, and refused (true). False for a picture that decodes and
// for every file not named as a photo (the place's own refusal names
// those).
bool RefuseUnreadablePicture(const UnicodeString& path, TMediaPlace place);

// While one lives, what making thumbnails meets is told once for the whole
// action: media that cannot be read are gathered and told in one box when
// it ends (TellUnreadableMedia), and of pictures that cannot be written only
// the first failure is told (the others met the same folder). They nest: an
// inner one (a dialog's opening, its closing) tells what it gathered when
// it ends, and nothing told is told again before the outermost (the user's
// command) ends. Main thread.
class TMediaProblemsOnce {
public:
  TMediaProblemsOnce();
  ~TMediaProblemsOnce();
  TMediaProblemsOnce(const TMediaProblemsOnce&) = delete;
  TMediaProblemsOnce& operator=(const TMediaProblemsOnce&) = delete;

  // For the thumbnail makers: true when an action is gathering (the file is
  // kept to be told at its end).
  static bool Gather(const UnicodeString& media);
  // For the thumbnail makers: true when a picture that could not be written
  // was told before in this action (say nothing); the first one is marked.
  static bool WriteFailureToldBefore();
  // For an action that tells them in a box of its own with more: the media
  // that cannot be read gathered so far, taken out (the caller tells them).
  static std::vector<UnicodeString> TakeUnreadable();
};
