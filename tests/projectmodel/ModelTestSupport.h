#pragma once
// What the project model tests share: objects made by class id and media
// fixtures made on the spot (pictures through the imaging layer, clips and
// sound through FFmpeg's encoders; pictures with EXIF in ExifFixtures.h).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "projectmodel/ModelFactory.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "platform/rtl/SysUtils.h"
// By its place: the benchmarks compile this header without the tests' include folder.
#include "../TestSupport.h"

namespace pmtest {

inline TMediaTime Sec(double seconds) { return static_cast<TMediaTime>(seconds * MediaTimeUnitsPerSecond + 0.5); }

template <class I>
TComPtr<I> Make(pm::TModelModule module, const GUID& clsid) {
  TComPtr<I> object;
  pm::CreateModelObject(module, clsid, I::InterfaceId, object.PutVoid());
  return object;
}

using testsupport::ReadBytes;
using testsupport::TTempFolder;
using testsupport::WriteBytes;

// A style file with the slots (seconds).
void WriteStyleFile(const UnicodeString& path, double duration, const std::vector<std::pair<double, double>>& slots,
                    bool empty = false);
// The pixels (0xAARRGGBB, row by row) as a picture file, PNG for ".png"
// and JPEG otherwise; its folder is made when missing.
bool SavePixels(const UnicodeString& path, int width, int height, const std::vector<std::uint32_t>& pixels);
// A picture of width x height (PNG or JPEG by extension).
bool MakePicture(const UnicodeString& path, int width, int height);

// A media file of the given length: a video stream (H.264 when an encoder
// for it is installed, else MPEG-4 part 2) and/or a sound stream (AAC in
// MP4, PCM in WAV, MP3 with LAME). Returns the video encoder's name ("" for
// sound only); an empty optional name means the file could not be made.
struct TMadeMedia {
  bool Ok = false;
  std::string VideoEncoder;
};
TMadeMedia MakeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width = 160,
                         int height = 120);
// The picture of such a file: its rate, a key frame every Gop frames, and
// the brightness (luma) of frame n, painted row by row (nil: a diagonal
// ramp that moves with n).
struct TVideoLook {
  int Fps = 25;
  int Gop = 12;
  std::function<void(std::int64_t frame, std::uint8_t* luma, int stride, int width, int height)> Paint;
};
TMadeMedia MakeMediaFile(const UnicodeString& path, double seconds, bool video, bool audio, int width, int height,
                         const TVideoLook& look);
// Overwrites the bytes of the packets of the file's sound streams (sound)
// or picture streams (else) with noise, every one (every 1) or every n-th:
// the container and the streams' descriptions stay as they are, so the file
// opens and tells its streams as before, but those packets do not decode.
// False when the file cannot be read or holds no such packet. Only the
// packets that start within [from, to) seconds are touched, and the first
// `keep` bytes of each stay (an MP3 frame's header: the frame is still
// found, and its sound garbled).
bool ScramblePackets(const UnicodeString& path, bool sound, int every = 1, double from = 0, double to = 1e9,
                     int keep = 0);
// Overwrites with noise the sound packets that start within a burst of
// `burst` seconds every `period` seconds of [from, to): many short dropouts.
bool ScrambleBursts(const UnicodeString& path, double from, double to, double period, double burst);
// Cuts the file off where its first sound packet at or after `seconds`
// starts (and `extra` bytes into it: a recording that stopped in the middle
// of a sample), as a download that stopped leaves it.
bool CutShort(const UnicodeString& path, double seconds, int extra = 0);
// The damage a song meets in users' hands, done to a copy made of an
// honest file: fractions are of the file's bytes. Each is false when the
// file cannot be read or holds nothing to damage.
// Zeros over [from, to) of the file (a download with a hole).
bool ZeroFill(const UnicodeString& path, double from, double to);
// One byte in `every` changed over [from, to) of the file (a bad copy).
bool ScatterByteErrors(const UnicodeString& path, double from, double to, int every);
// The first `bytes` bytes of the sound packets that hit(index, seconds)
// chooses zeroed (an MP3 frame's header: the frame is lost).
bool ZeroPacketHeads(const UnicodeString& path, int bytes, const std::function<bool(int, double)>& hit);
// An MP3's Xing or Info header made to count `frames` frames.
bool SetMp3FrameCount(const UnicodeString& path, std::uint32_t frames);
// Every FLAC frame whose header starts at `from` of the file or later
// numbered `number` (its checksums made anew: a parser takes it for a
// frame, a garbled one).
bool RenumberFlacFrames(const UnicodeString& path, double from, std::uint32_t number);

// A song (sound only; the kinds MakeMediaFile makes, and FLAC, Ogg Vorbis
// and WMA) of the tone, silent over [silentFrom, silentTo) seconds: a mark
// that shows where in the song a movie plays.
bool MakeMarkedSong(const UnicodeString& path, double seconds, double silentFrom = -1, double silentTo = -1);

}  // namespace pmtest
