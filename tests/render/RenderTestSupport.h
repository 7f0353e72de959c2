#pragma once
// What the renderer and movie maker tests share: a temporary folder,
// pictures of known colours, and small slideshows built through the
// model's interfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mediatime/LateStartClip.h"
#include "render/SlideshowRender.h"
#include "companions/include/EditService_TLB.h"
#include "core/OutputEncodeParams.h"
#include "platform/rtl/SysUtils.h"

namespace rtest {

inline TMediaTime Sec(double seconds) { return static_cast<TMediaTime>(seconds * MediaTimeUnitsPerSecond + 0.5); }

// A fresh folder (with a trailing "/"), deleted with everything in it.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  UnicodeString operator/(const char16_t* name) const { return path_ + name; }
  const UnicodeString& Path() const { return path_; }

private:
  UnicodeString path_;
};

// A PNG of width x height split into quadrants of the four colours (top
// left, top right, bottom left, bottom right; 0xRRGGBB).
bool MakeQuadPicture(const UnicodeString& path, int width, int height, Cardinal tl, Cardinal tr, Cardinal bl,
                     Cardinal br);
// The same as a JPEG whose EXIF block records the orientation (1 to 8).
bool MakeQuadJpeg(const UnicodeString& path, int width, int height, Cardinal tl, Cardinal tr, Cardinal bl,
                  Cardinal br, int orientation);
// A width x height JPEG with a pattern that differs per seed (the
// benchmarks' photos).
bool MakePatternJpeg(const UnicodeString& path, int width, int height, int seed);
// A PNG of width x height in horizontal bands of equal height, top to
// bottom in the colours (0xRRGGBB): where a picture is cut or stretched
// shows in which rows a band ends.
bool MakeBandPicture(const UnicodeString& path, int width, int height, const std::vector<Cardinal>& bands);
// A PNG of width x height like a decorative frame: a clear margin, then an
// opaque border of the colour (0xRRGGBB), clear inside (pixels from each
// edge).
bool MakeFramePicture(const UnicodeString& path, int width, int height, int margin, int border, Cardinal rgb);
// A picture file's pixels (0xRRGGBB); empty when it cannot be read.
render::TFrame LoadFrame(const UnicodeString& path);
inline bool MakeSolidPicture(const UnicodeString& path, int width, int height, Cardinal rgb) {
  return MakeQuadPicture(path, width, height, rgb, rgb, rgb, rgb);
}

// A slideshow made by the model (outside any project).
struct TShow {
  TShow();
  // The tracks of a slideshow made elsewhere (a project's).
  explicit TShow(TComPtr<ITimeline> slideshow);
  TComPtr<ITimeline> Slideshow;
  TComPtr<ITimelineTrack> Main, Captions, Music, ClipArt;
  // Appends a photo of the file, seconds long; nil when the model refuses it.
  TComPtr<ITimelineObj> AddPhoto(const UnicodeString& path, double seconds);
  // Gives element a custom motion through the key rectangles (left, top,
  // right, bottom as fractions of the picture).
  static void SetMotion(IUnknown* element, const std::vector<std::vector<float>>& keys);
  // Gives element the catalogue transition id with a lead-in of seconds.
  void SetTransition(ITimelineObj* element, const char16_t* id, double seconds);
  TComPtr<ISubtitle> AddCaption(const char16_t* text, double start, double stop);
  // Puts the picture as clip art from start to stop (seconds).
  TComPtr<IFlashClipArt> AddClipArt(const UnicodeString& path, double start, double stop);
  // Appends a video clip of the file; nil when the model refuses it.
  TComPtr<ITimelineObj> AddClip(const UnicodeString& path);
  // Puts the sound file on the music track from start to stop (seconds).
  TComPtr<ITimelineObj> AddMusic(const UnicodeString& path, double start, double stop);
  // Lays the main track out again after edits.
  void Update();
  // The benchmarks' slideshow: count pattern photos (MakePatternJpeg) of
  // w x h in folder, each seconds long with preset motion i % 8 and, after
  // the first, the transition fadeId of fadeSeconds; their paths into
  // paths when given. False when one cannot be made.
  bool AddPatternPhotos(const TTempDir& folder, int count, int w, int h, double seconds, const char16_t* fadeId,
                        double fadeSeconds, std::vector<std::string>* paths = nullptr);
};

// The frame of plan at t, w x h in the resize mode (a failed render fails
// the test). Inline: the benchmarks share this file without the test library.
inline render::TFrame DrawFrame(std::shared_ptr<const render::TSlideshowPlan> plan, TMediaTime t, int w, int h,
                                int resizeMode = 1) {
  render::TRenderSettings settings;
  settings.Width = w;
  settings.Height = h;
  settings.ResizeMode = resizeMode;
  render::TSlideshowRenderer renderer(std::move(plan), settings);
  render::TFrame frame;
  UnicodeString error;
  EXPECT_TRUE(renderer.Render(t, frame, error)) << UTF8Encode(error);
  return frame;
}

// The channels of a pixel.
inline int R(Cardinal p) { return int((p >> 16) & 0xFF); }
inline int G(Cardinal p) { return int((p >> 8) & 0xFF); }
inline int B(Cardinal p) { return int(p & 0xFF); }
// Whether p is within tol of 0xRRGGBB in every channel.
bool Near(Cardinal p, Cardinal rgb, int tol = 12);

}  // namespace rtest

namespace rtest {

// A WAV file (16-bit PCM, stereo) of seconds, each sample pair (left, right)
// from sample(frame index).
bool MakeWav(const UnicodeString& path, double seconds, int sampleRate,
             const std::function<std::pair<std::int16_t, std::int16_t>(std::uint32_t)>& sample);
// A WAV file (16-bit PCM, stereo) with a sine tone of seconds.
bool MakeToneWav(const UnicodeString& path, double seconds, int sampleRate = 44100);

// A record for an MP4 file of that size and rate: H.264 (MPEG-4 part 2
// when this build lacks libx264) and AAC, the other fields 0.
TOutputEncodeParams Mp4Params(int w, int h, double fps);

// The output settings record (Format 8 for the DVD container "mpg2"): the
// codes as text (FourCC, video and audio encoder), size, rate, norm (0 none,
// 1 PAL, 2 NTSC) and aspect code; 48 kHz stereo sound at 128 kbit/s,
// 2 Mbit/s video (3 at most); as fields, or as its 72 bytes.
TOutputEncodeParams RecordParams(const char16_t* fourcc, const char16_t* venc, const char16_t* aenc, int w, int h,
                                 double fps, int norm, int aspect);
std::vector<Byte> Record(const char16_t* fourcc, const char16_t* venc, const char16_t* aenc, int w, int h,
                         double fps, int norm, int aspect);

// A 160 x 120, 25 fps clip in MP4 made by our own encoder: each colour
// (0xRRGGBB) for seconds in turn, or one picture file for seconds.
bool MakeColourClip(const UnicodeString& path, const std::vector<Cardinal>& colours, double seconds);
bool MakePictureClip(const UnicodeString& path, const UnicodeString& picture, double seconds);

// What libavformat finds in a movie file.
struct TProbe {
  bool Ok = false;
  std::string Format;                 // muxer/demuxer name
  double Duration = 0;                // seconds
  std::string VideoCodec, AudioCodec; // codec names
  int Width = 0, Height = 0;
  double FrameRate = 0;
  int SarNum = 0, SarDen = 0;
  int VideoFrames = 0;                // video packets
  int MaxGop = 0;                     // most video packets from one key frame to the next
  int BFrames = 0;                    // decoded pictures predicted from both sides (B)
  double VideoDuration = 0;           // first video time to the end of the last frame, seconds
  int SampleRate = 0, Channels = 0;
  Cardinal FirstFrameCentre = 0;      // 0xRRGGBB of the first frame's centre pixel
  std::vector<Cardinal> FirstFrame;   // the first frame, Width x Height pixels of 0xRRGGBB
  int Mpeg2Aspect = 0;                // MPEG-1/2 video: the sequence header's aspect code
};
TProbe ProbeMovie(const UnicodeString& path);

using mediatest::MakeLateStartClip;

}  // namespace rtest
