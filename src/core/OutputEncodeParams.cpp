#include "core/OutputEncodeParams.h"

#include <cstring>

namespace {

Cardinal Get32(const Byte* p) {
  return Cardinal(p[0]) | (Cardinal(p[1]) << 8) | (Cardinal(p[2]) << 16) | (Cardinal(p[3]) << 24);
}
void Put32(Byte* p, Cardinal v) {
  for (int i = 0; i < 4; ++i) p[i] = Byte(v >> (8 * i));
}
UInt64 Get64(const Byte* p) { return UInt64(Get32(p)) | (UInt64(Get32(p + 4)) << 32); }
void Put64(Byte* p, UInt64 v) {
  Put32(p, Cardinal(v));
  Put32(p + 4, Cardinal(v >> 32));
}
std::int16_t Get16(const Byte* p) { return std::int16_t(Word(p[0]) | (Word(p[1]) << 8)); }
void Put16(Byte* p, std::int16_t v) {
  p[0] = Byte(Word(v));
  p[1] = Byte(Word(v) >> 8);
}

}  // namespace

Cardinal TextToFourCC(const UnicodeString& text) {
  Cardinal code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    Byte c = i < text.size() ? Byte(text[i] & 0xFF) : Byte(' ');
    code |= Cardinal(c) << (8 * i);
  }
  return code;
}

UnicodeString FourCCToText(Cardinal code) {
  UnicodeString text;
  for (int i = 0; i < 4; ++i) text.push_back(char16_t((code >> (8 * i)) & 0xFF));
  return text;
}

bool ReadOutputEncodeParams(const void* data, std::size_t size, TOutputEncodeParams& params) {
  if (!data || size != OutputEncodeParamsSize) return false;
  const Byte* p = static_cast<const Byte*>(data);
  TOutputEncodeParams r;
  r.FourCC = Get32(p + 0);
  r.AudioEncoder = Get32(p + 4);
  r.SampleRate = Integer(Get32(p + 8));
  r.Channels = Integer(Get32(p + 12));
  r.BitsPerSample = Integer(Get32(p + 16));
  r.AudioBitrate = Integer(Get32(p + 20));
  r.ExtraA = Get16(p + 24);
  r.ExtraB = Get16(p + 26);
  r.Format = Integer(Get32(p + 28));
  r.Aspect = Integer(Get32(p + 32));
  r.Norm = Integer(Get32(p + 36));
  r.VideoEncoder = Get32(p + 40);
  r.VideoBitrate = Integer(Get32(p + 44));
  r.MaxVideoBitrate = Integer(Get32(p + 48));
  r.Width = Integer(Get32(p + 52));
  r.Height = Integer(Get32(p + 56));
  r.ResizeMode = Integer(Get32(p + 60));
  const UInt64 bits = Get64(p + 64);
  std::memcpy(&r.FrameRate, &bits, sizeof bits);
  params = r;
  return true;
}

void WriteOutputEncodeParams(const TOutputEncodeParams& r, void* data) {
  Byte* p = static_cast<Byte*>(data);
  Put32(p + 0, r.FourCC);
  Put32(p + 4, r.AudioEncoder);
  Put32(p + 8, Cardinal(r.SampleRate));
  Put32(p + 12, Cardinal(r.Channels));
  Put32(p + 16, Cardinal(r.BitsPerSample));
  Put32(p + 20, Cardinal(r.AudioBitrate));
  Put16(p + 24, r.ExtraA);
  Put16(p + 26, r.ExtraB);
  Put32(p + 28, Cardinal(r.Format));
  Put32(p + 32, Cardinal(r.Aspect));
  Put32(p + 36, Cardinal(r.Norm));
  Put32(p + 40, r.VideoEncoder);
  Put32(p + 44, Cardinal(r.VideoBitrate));
  Put32(p + 48, Cardinal(r.MaxVideoBitrate));
  Put32(p + 52, Cardinal(r.Width));
  Put32(p + 56, Cardinal(r.Height));
  Put32(p + 60, Cardinal(r.ResizeMode));
  UInt64 bits = 0;
  std::memcpy(&bits, &r.FrameRate, sizeof bits);
  Put64(p + 64, bits);
}
