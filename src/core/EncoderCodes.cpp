#include "core/EncoderCodes.h"

namespace {

constexpr TContainerCode kContainers[] = {
    {FourCCOf("mpg2"), TOutputFormat::DvdVideo, "dvd", u".mpg", u"DVD-Video"},
    {FourCCOf("MPG2"), TOutputFormat::File, "vob", u".mpg", u"MPEG-2"},
    {FourCCOf("MMP4"), TOutputFormat::File, "mp4", u".mp4", u"MP4"},
    {FourCCOf("MMKV"), TOutputFormat::File, "matroska", u".mkv", u"Matroska"},
    {FourCCOf("WEBM"), TOutputFormat::File, "webm", u".webm", u"WebM"},
    {FourCCOf("MAVI"), TOutputFormat::File, "avi", u".avi", u"AVI"},
};

constexpr TEncoderCode kEncoders[] = {
    {FourCCOf("H264"), TEncoderKind::Video, "libx264", u"H.264"},
    {FourCCOf("MP4V"), TEncoderKind::Video, "mpeg4", u"MPEG-4"},
    {FourCCOf("Xvid"), TEncoderKind::Video, "mpeg4", u"Xvid"},
    {FourCCOf("MP2V"), TEncoderKind::Video, "mpeg2video", u"MPEG-2"},
    {FourCCOf("VP90"), TEncoderKind::Video, "libvpx-vp9", u"VP9"},
    {FourCCOf("MAAC"), TEncoderKind::Audio, "aac", u"AAC"},
    {FourCCOf("AC3 "), TEncoderKind::Audio, "ac3", u"AC-3"},
    {FourCCOf("MP2A"), TEncoderKind::Audio, "mp2", u"MP2"},
    {FourCCOf("MP3 "), TEncoderKind::Audio, "libmp3lame", u"MP3"},
    {FourCCOf("OPUS"), TEncoderKind::Audio, "libopus", u"Opus"},
};

}  // namespace

std::span<const TContainerCode> ContainerCodes() { return kContainers; }
std::span<const TEncoderCode> EncoderCodes() { return kEncoders; }

const TContainerCode* FindContainerCode(Cardinal code, Integer format) {
  for (const auto& c : kContainers)
    if (c.Code == code && Integer(c.Format) == format) return &c;
  return nullptr;
}

const TEncoderCode* FindEncoderCode(Cardinal code, TEncoderKind kind) {
  for (const auto& e : kEncoders)
    if (e.Code == code && e.Kind == kind) return &e;
  return nullptr;
}
