#pragma once
// The create stage's fillers of the output settings record
// (core/OutputEncodeParams.h): the DVD defaults, the video
// quality, the TV standard, a file profile's chosen entries, YouTube, and
// the two values copied back from the project. They are the stage's
// operations on its own record; what the stage reads from its controls
// (the quality entry, PAL or NTSC, 16:9 or 4:3, the video settings frame's
// entries) comes in as arguments, so the stage only wires its controls to
// them. Per-user settings go through the settings store UserConfig (defaults
// without it). Main thread.
#include "core/OutputEncodeParams.h"
#include "platform/rtl/System.h"

class IEncodeFormatSetting;
class IPathSetting;

// The quality entries of the DVD panel: 0 "Normal", 1 "High", 2 "Very high".
enum class TVideoQuality : Integer { Normal = 0, High = 1, VeryHigh = 2 };
enum class TTVStandard { PAL, NTSC };

// What the video settings frame shows chosen when a file build starts: the
// profile's container code, Format and Norm, the selected entries' texts and
// the encoder entries' codes, the output folder.
struct TVideoFileChoice {
  Cardinal FourCC = 0;
  Integer Format = 0;
  Integer Norm = 0;
  UnicodeString Resolution;    // "width*height"
  UnicodeString FrameRate;     // a decimal number
  UnicodeString VideoBitrate;  // kbit/s
  UnicodeString SampleRate;    // Hz
  UnicodeString AudioBitrate;  // kbit/s
  Cardinal VideoEncoder = 0;
  Cardinal AudioEncoder = 0;
  UnicodeString OutputFolder;
};

// The DVD record: container, sound, format and encoder, the quality's audio
// rate, then 5,000,000 bit/s video (7,000,000 at most), NTSC 720 x 480 at
// 30000/1001, the aspect and resize mode of the per-user ProjectWizard
// settings. The video rate ignores the quality until SetVideoQuality runs
// again (as entering the stage and Start do).
void SetDVDEncodeDefaults(TOutputEncodeParams& params, Integer qualityIndex);
// Quality entry 0, 1, 2: 4, 6, 8 Mbit/s video and 128, 160, 192 kbit/s
// sound; another index leaves both. The peak is the video rate + 2 Mbit/s.
// (The stage recomputes its disc usage after it.)
void SetVideoQuality(TOutputEncodeParams& params, Integer qualityIndex);
// 3 (16:9) when wide, else 2 (4:3); also stored as ProjectWizard/aspect.
Integer GetAspectKind(bool wide);
// PAL: Norm 1, 720 x 576, 25 fps; NTSC: Norm 2, 720 x 480, 29.97 fps. The
// norm is stored as DVDAdvanceSetting/dwNorm; Aspect from GetAspectKind.
void ApplyTVStandard(TOutputEncodeParams& params, TTVStandard standard, bool wide);
// A file build's record from the frame's choice: numbers read from the
// entries' texts by their decimal digits and point ("." in every locale),
// the resolution split at its first "*", bit rates times 1000, the peak
// 1 Mbit/s above the video rate, Aspect 5, ResizeMode the project's stored
// one. Channels is left. The output folder goes to the project's paths
// (when given).
void FillFileEncodeParams(TOutputEncodeParams& params, const TVideoFileChoice& choice, Integer projectResizeMode,
                          IPathSetting* paths);
// The YouTube record: MP4 with MPEG-4 video and AAC, 2 Mbit/s (3 at most),
// 720 x 480 when the per-user ProjectWizard aspect is 3, else 640 x 480, at
// 30 fps; ResizeMode the project's stored one. Channels is left.
void SetYouTubeEncodeParams(TOutputEncodeParams& params, Integer projectResizeMode);
// Copies Aspect and ResizeMode of the project's stored record; the record
// is left when the project has none to give.
void ReadProjectDVDSettings(TOutputEncodeParams& params, IEncodeFormatSetting* project);
// The ResizeMode of the project's stored record; fallback when it has none.
Integer ProjectResizeMode(IEncodeFormatSetting* project, Integer fallback);

// The number an entry's text holds, by its decimal digits and point ("."
// in every locale): "1500" 1500, "29.97 fps" 29.97; 0 for none.
double EntryNumber(const UnicodeString& text);
