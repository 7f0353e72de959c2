#pragma once
// Whether the sound of a media file can be decoded at all: a song, a
// voice-over or a video clip's own sound whose header reads but whose
// packets are all damaged (or in a form no installed decoder takes) would
// otherwise play as silence. Occasional damaged packets in a file whose
// sound decodes are not its concern: decoders skip them.
//
// Plain function; each call opens the file on its own and is safe on any
// thread.
#include <string>

namespace media {

// The packets of a sound stream decoded, from where decoding starts, before
// the sound is judged undecodable when none of them gave any samples: about
// a second and a half of the usual coded sound (AAC, MP3), far more than a
// decoder needs to find its feet in a file that plays.
inline constexpr int kUndecodableSoundPackets = 64;

enum class TSoundDecoding {
  NoSound,      // the file cannot be opened or holds no sound stream
  Decodes,      // samples came out of its first packets
  Undecodable,  // no decoder for it, or its first packets gave no samples
};

// The file's first sound stream (its best one, as the players choose),
// decoded from its start until samples come out, at most
// kUndecodableSoundPackets packets (all, when it has fewer).
TSoundDecoding CheckSoundDecoding(const std::string& pathUtf8);

}  // namespace media
