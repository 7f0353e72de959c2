/*
 * Fills the caller's encoder settings record for a DVD, a file profile or YouTube. Each function
 * overwrites its own fields and leaves the rest, so the order of calls decides the result: the TV
 * standard, the quality and the project's stored values must come after the DVD defaults to have
 * effect. Calls are also linked through the user settings, as the aspect GetAspectKind stores
 * later decides the YouTube width.
 */
#include "output/OutputEncodeFill.h"

#include <cmath>

#include "core/EncoderCodes.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"

namespace {

// The settings store is optional: without it reads give the default and SetUserInt drops the
// write.
Integer UserInt(const char16_t* section, const char16_t* key, Integer def) {
  return UserConfig ? UserConfig->GetInt(section, key, def) : def;
}
void SetUserInt(const char16_t* section, const char16_t* key, Integer value) {
  if (UserConfig) UserConfig->SetInt(section, key, value);
}

// Rounds to the nearest whole number instead of cutting: "29.97" gives 30.
Integer EntryInteger(const UnicodeString& text) { return Integer(std::llround(EntryNumber(text))); }

}  // namespace

double EntryNumber(const UnicodeString& text) {
  // Signs, blanks, units and grouping commas are dropped before the conversion, so "1,500 kbit/s"
  // is 1500 and "-5" is 5. Text with no usable number, or one too large to be finite, gives 0.
  UnicodeString kept;
  for (const char16_t c : text)
    if ((c >= u'0' && c <= u'9') || c == u'.') kept.push_back(c);
  double value = 0;
  return TryTextToSettingFloat(kept, value) && std::isfinite(value) ? value : 0;
}

void SetVideoQuality(TOutputEncodeParams& p, Integer qualityIndex) {
  // An index outside the three entries matches no case; the peak below is then computed from the
  // video rate already in the record.
  switch (TVideoQuality(qualityIndex)) {
    case TVideoQuality::Normal:
      p.VideoBitrate = 4'000'000;
      p.AudioBitrate = 128000;
      break;
    case TVideoQuality::High:
      p.VideoBitrate = 6'000'000;
      p.AudioBitrate = 160000;
      break;
    case TVideoQuality::VeryHigh:
      p.VideoBitrate = 8'000'000;
      p.AudioBitrate = 192000;
      break;
  }
  p.MaxVideoBitrate = p.VideoBitrate + 2'000'000;
}

void SetDVDEncodeDefaults(TOutputEncodeParams& p, Integer qualityIndex) {
  p.FourCC = FourCCOf("mpg2");
  p.AudioEncoder = FourCCOf("AC3 ");
  p.SampleRate = 48000;
  p.Channels = 2;
  p.BitsPerSample = 16;
  // Stands only when the quality index matches no entry; otherwise SetVideoQuality replaces it.
  p.AudioBitrate = 128000;
  p.ExtraA = p.ExtraB = -1;
  p.Format = Integer(TOutputFormat::DvdVideo);
  p.VideoEncoder = FourCCOf("MP2V");
  // Must run before the video rate is set below, or it would overwrite it. With High the record
  // ends with 160000 sound, 5,000,000 video and a peak of 7,000,000.
  SetVideoQuality(p, qualityIndex);
  p.VideoBitrate = 5'000'000;
  p.MaxVideoBitrate = p.VideoBitrate + 2'000'000;
  p.Width = 720;
  p.Norm = onNormNTSC;
  p.Height = 480;
  p.FrameRate = 30000.0 / 1001.0;
  p.Aspect = GetProjectWizardAspect();
  p.ResizeMode = GetProjectWizardResize();
}

Integer GetAspectKind(bool wide) {
  const Integer kind = wide ? oaAspect16x9 : oaAspect4x3;
  // Despite its name the function writes: the choice is remembered for later builds.
  SetUserInt(u"ProjectWizard", u"aspect", kind);
  return kind;
}

void ApplyTVStandard(TOutputEncodeParams& p, TTVStandard standard, bool wide) {
  const bool pal = standard == TTVStandard::PAL;
  p.Norm = pal ? onNormPAL : onNormNTSC;
  p.Width = 720;
  p.Height = pal ? 576 : 480;
  // 30000/1001 is 29.97003; times 100 and rounded it is 2997, so exactly 29.97 is stored, unlike
  // the unrounded rate of SetDVDEncodeDefaults.
  p.FrameRate = pal ? 25.0 : std::round(30000.0 / 1001.0 * 100) / 100;  // 29.97
  SetUserInt(u"DVDAdvanceSetting", u"dwNorm", p.Norm);
  p.Aspect = GetAspectKind(wide);
}

void FillFileEncodeParams(TOutputEncodeParams& p, const TVideoFileChoice& c, Integer projectResizeMode,
                          IPathSetting* paths) {
  p.FourCC = c.FourCC;
  p.AudioEncoder = c.AudioEncoder;
  p.SampleRate = EntryInteger(c.SampleRate);
  p.BitsPerSample = 16;
  p.AudioBitrate = EntryInteger(c.AudioBitrate) * 1000;
  p.ExtraA = p.ExtraB = -1;
  p.Format = c.Format;
  p.Aspect = oaAspectAsSize;
  p.Norm = c.Norm;
  p.VideoEncoder = c.VideoEncoder;
  p.VideoBitrate = EntryInteger(c.VideoBitrate) * 1000;
  p.MaxVideoBitrate = p.VideoBitrate + 1'000'000;
  // "720*480" splits at position 3 into 720 and 480. Without a "*" the whole text is read as the
  // width and the height becomes 0.
  const auto star = c.Resolution.find(u'*');
  p.Width = EntryInteger(c.Resolution.substr(0, star));
  p.Height = star == UnicodeString::npos ? 0 : EntryInteger(c.Resolution.substr(star + 1));
  p.ResizeMode = projectResizeMode;
  p.FrameRate = EntryNumber(c.FrameRate);
  if (paths) paths->SetOutputFolder(c.OutputFolder);
}

void SetYouTubeEncodeParams(TOutputEncodeParams& p, Integer projectResizeMode) {
  p.FourCC = FourCCOf("MMP4");
  p.AudioEncoder = FourCCOf("MAAC");
  p.SampleRate = 48000;
  p.BitsPerSample = 16;
  p.AudioBitrate = 128000;
  p.ExtraA = p.ExtraB = -1;
  p.Format = Integer(TOutputFormat::File);
  p.Aspect = oaAspectAsSize;
  p.Norm = 0;
  p.VideoEncoder = FourCCOf("MP4V");
  p.VideoBitrate = 2'000'000;
  p.MaxVideoBitrate = 3'000'000;
  // The width follows the stored aspect while the height stays 480; with nothing stored it is 720.
  p.Width = UserInt(u"ProjectWizard", u"aspect", oaAspect16x9) == oaAspect16x9 ? 720 : 640;
  p.Height = 480;
  p.ResizeMode = projectResizeMode;
  p.FrameRate = 30.0;
}

namespace {

// stored may be used only when this returns true: there must be a project, its read must succeed
// and the bytes must parse as a record.
bool ReadProjectRecord(IEncodeFormatSetting* project, TOutputEncodeParams& stored) {
  Byte bytes[OutputEncodeParamsSize] = {};
  return project && SUCCEEDED(project->ReadParams(bytes)) &&
         ReadOutputEncodeParams(bytes, OutputEncodeParamsSize, stored);
}

}  // namespace

void ReadProjectDVDSettings(TOutputEncodeParams& p, IEncodeFormatSetting* project) {
  TOutputEncodeParams stored;
  if (!ReadProjectRecord(project, stored)) return;
  p.Aspect = stored.Aspect;
  p.ResizeMode = stored.ResizeMode;
}

Integer ProjectResizeMode(IEncodeFormatSetting* project, Integer fallback) {
  TOutputEncodeParams stored;
  return ReadProjectRecord(project, stored) ? stored.ResizeMode : fallback;
}
