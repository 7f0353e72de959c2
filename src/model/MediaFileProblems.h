#pragma once
// Why a media file of the project cannot be used, in the user's words: the
// sentences the build's failure box and the add paths' boxes share, each
// naming the file and what the user can do. Any thread (reads the file),
// but TellUnreadablePicture, which shows a box: the main thread.
#include "companions/include/NvBase_TLB.h"
#include "platform/rtl/System.h"

// The sentence for a picture, video clip or sound of the project that could
// not be read: gone from its place, a video clip whose pictures do not
// decode, a video clip whose pictures decode but whose sound does not, a
// sound that does not decode, a JPEG of more scans than the decoders take,
// or damaged (or in a form that cannot be read).
UnicodeString MediaFileProblemSentence(const UnicodeString& path);

// A used stretch of a sound (a song, a voice-over, a video clip's own
// sound) that could not be decoded, from and to on the file's clock: the
// sentence a failed build tells, naming the file, the stretch and that it
// is the sound.
UnicodeString UndecodedSoundSentence(const UnicodeString& path, TMediaTime from, TMediaTime to);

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
// CheckAddedSound's and CheckAddedClipSound's Undecodable.
bool SoundCannotBeDecoded(const UnicodeString& path);
bool ClipSoundCannotBeDecoded(const UnicodeString& path);
// Whether a picture file decodes, not only its header. It is read as its
// thumbnail is: reduced while it decodes and within the decoding budget, so
// the check never holds the whole picture (which may be far more than the
// machine has) and says no where the thumbnails and the movie could not
// read it either.
bool PictureDecodes(const UnicodeString& path);
// For the paths that add photos: a picture file that does not decode is
// named with why, once, and is not to be added (true). False for pictures
// that decode and for every other file.
bool TellUnreadablePicture(const UnicodeString& path);
