#pragma once
// The output settings record: every encoding choice the create stage hands
// to the movie maker and keeps in the project. On the wire (the project's
// encode-format settings, IMovieMaker::SetParams) it is a 72-byte block,
// little-endian, without gaps:
//
//   0 FourCC (4cc)         4 AudioEncoder (4cc)    8 SampleRate        12 Channels
//  16 BitsPerSample       20 AudioBitrate (bit/s) 24 ExtraA (16 bits) 26 ExtraB (16 bits)
//  28 Format              32 Aspect (2 4:3, 3 16:9, 5 as the size)   36 Norm (1 PAL, 2 NTSC)
//  40 VideoEncoder (4cc)  44 VideoBitrate        48 MaxVideoBitrate  52 Width
//  56 Height              60 ResizeMode          64 FrameRate (IEEE double)
//
// The program and the movie maker both go through ReadOutputEncodeParams and
// WriteOutputEncodeParams, so the layout lives in one place.
#include <cstddef>

#include "platform/rtl/System.h"

inline constexpr std::size_t OutputEncodeParamsSize = 72;

struct TOutputEncodeParams {
  Cardinal FourCC = 0;
  Cardinal AudioEncoder = 0;
  Integer SampleRate = 0;
  Integer Channels = 0;
  Integer BitsPerSample = 0;
  Integer AudioBitrate = 0;
  std::int16_t ExtraA = 0;
  std::int16_t ExtraB = 0;
  Integer Format = 0;
  Integer Aspect = 0;
  Integer Norm = 0;
  Cardinal VideoEncoder = 0;
  Integer VideoBitrate = 0;
  Integer MaxVideoBitrate = 0;
  Integer Width = 0;
  Integer Height = 0;
  Integer ResizeMode = 0;
  double FrameRate = 0;
};

// Aspect kinds and TV norms the record carries.
enum : Integer {
  oaAspect4x3 = 2,
  oaAspect16x9 = 3,
  oaAspectAsSize = 5,
  onNormPAL = 1,
  onNormNTSC = 2,
};

// The first four characters of text (as 8-bit characters), blanks after
// them, read as a little-endian number: "AC3" gives the bytes "AC3 ".
Cardinal TextToFourCC(const UnicodeString& text);
// The four characters of a code, trailing blanks kept.
UnicodeString FourCCToText(Cardinal code);

// Decodes the 72-byte block; false (params unchanged) when size is not 72.
bool ReadOutputEncodeParams(const void* data, std::size_t size, TOutputEncodeParams& params);
// Encodes params into the 72 bytes at data.
void WriteOutputEncodeParams(const TOutputEncodeParams& params, void* data);
