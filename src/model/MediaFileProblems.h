#pragma once
// Why a media file of the project cannot be used, in the user's words: the
// sentences the build's failure box and the add paths' boxes share, each
// naming the file and what the user can do. Any thread (reads the file).
#include "platform/rtl/System.h"

// The sentence for a picture, video clip or sound of the project that could
// not be read: gone from its place, a video clip whose pictures do not
// decode, a video clip whose pictures decode but whose sound does not, a
// sound that does not decode, a JPEG of more scans than the decoders take,
// or damaged (or in a form that cannot be read).
UnicodeString MediaFileProblemSentence(const UnicodeString& path);

// A song or voice-over file with sound of which nothing decodes (it would
// play as silence): refused where sounds are added.
bool SoundCannotBeDecoded(const UnicodeString& path);
// A video clip whose pictures decode but whose sound holds nothing that
// decodes: its pictures can be used, its sound cannot be heard.
bool ClipSoundCannotBeDecoded(const UnicodeString& path);
