#pragma once
// The codes of the output settings record's container and encoders, and what
// each stands for in FFmpeg. One table, shared by the movie maker (which
// encodes what the record asks for) and the encoder library QZ_EncMgr.so
// (which lists, per container, the encoders this build of FFmpeg has that the
// container's muxer accepts). Constant data only, no FFmpeg here, so the
// program may read it too; any thread.
//
// The record's Format says what kind of file a container code makes:
// TOutputFormat::File (0) a plain file of that container, DvdVideo (8) a
// DVD-Video program stream. A container is found by its code and Format
// together: only "mpg2" with Format 8 is a DVD, so an MPEG-2 file ("MPG2",
// Format 0) is none.
//
//   code    Format  muxer     extension  name
//   "mpg2"  8       dvd       .mpg       DVD-Video
//   "MPG2"  0       vob       .mpg       MPEG-2        (MPEG-2 program stream)
//   "MMP4"  0       mp4       .mp4       MP4
//   "MMKV"  0       matroska  .mkv       Matroska
//   "WEBM"  0       webm      .webm      WebM
//   "MAVI"  0       avi       .avi       AVI
//
//   video   encoder      name        audio   encoder      name
//   "H264"  libx264      H.264       "MAAC"  aac          AAC
//   "MP4V"  mpeg4        MPEG-4      "AC3 "  ac3          AC-3
//   "Xvid"  mpeg4        Xvid        "MP2A"  mp2          MP2
//   "MP2V"  mpeg2video   MPEG-2      "MP3 "  libmp3lame   MP3
//   "VP90"  libvpx-vp9   VP9         "OPUS"  libopus      Opus
//
// Codes are four 8-bit characters, the first in the lowest byte, blanks
// after a shorter text ("AC3" is "AC3 "), as TextToFourCC makes them.
#include <span>

#include "platform/rtl/System.h"

// The code of a four-character literal: FourCCOf("MAAC").
constexpr Cardinal FourCCOf(const char (&text)[5]) {
  return Cardinal(Byte(text[0])) | (Cardinal(Byte(text[1])) << 8) | (Cardinal(Byte(text[2])) << 16) |
         (Cardinal(Byte(text[3])) << 24);
}

// The record's Format.
enum class TOutputFormat : Integer { File = 0, DvdVideo = 8 };

struct TContainerCode {
  Cardinal Code;
  TOutputFormat Format;
  const char* Muxer;            // libavformat muxer name
  const char16_t* Extension;    // with its dot
  const char16_t* Name;         // for people
};

enum class TEncoderKind { Video, Audio };

struct TEncoderCode {
  Cardinal Code;
  TEncoderKind Kind;
  const char* Encoder;          // libavcodec encoder name
  const char16_t* Name;         // display name
};

// Every container and encoder of the table, in table order.
std::span<const TContainerCode> ContainerCodes();
std::span<const TEncoderCode> EncoderCodes();

// The container of a code and a record's Format; nil when the table has none.
const TContainerCode* FindContainerCode(Cardinal code, Integer format);
// The encoder of a code of that kind; nil when the table has none.
const TEncoderCode* FindEncoderCode(Cardinal code, TEncoderKind kind);
