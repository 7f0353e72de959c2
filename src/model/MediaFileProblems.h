#pragma once
// Why a media file of the project cannot be used, in the user's words: the
// sentences the build's failure box and the add paths' boxes share, each
// naming the file and what the user can do. Any thread (reads the file),
// but TellUnreadablePicture, which shows a box: the main thread.
#include "platform/rtl/System.h"

// The sentence for a picture, video clip or sound of the project that could
// not be read: gone from its place, a video clip whose pictures do not
// decode, a video clip whose pictures decode but whose sound does not, a
// sound that does not decode, a JPEG of more scans than the decoders take,
// a picture too costly to read (its work or memory past what the readers
// give a picture), or damaged (or in a form that cannot be read).
UnicodeString MediaFileProblemSentence(const UnicodeString& path);

// A song or voice-over file with sound of which nothing decodes (it would
// play as silence): refused where sounds are added.
bool SoundCannotBeDecoded(const UnicodeString& path);
// A video clip whose pictures decode but whose sound holds nothing that
// decodes: its pictures can be used, its sound cannot be heard.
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
