#pragma once
// What a media file is: a picture (size, orientation and date from its
// header and EXIF data, nothing decoded), or a video or sound file (length,
// size, frame rate and sound streams from its container). Results are kept
// per file while its size and modification time stay the same, so a
// project's media are probed once per run, and a project file can carry
// them over to the next run.
#include "platform/rtl/SysUtils.h"
#include "companions/include/NvBase_TLB.h"

namespace pm {

enum class TMediaKind { Unknown = 0, Picture = 1, Video = 2, Audio = 3 };

struct TProbeInfo {
  TMediaKind MediaKind = TMediaKind::Unknown;
  Integer Width = 0;   // as stored, before the orientation is applied
  Integer Height = 0;
  Integer Orientation = 1;  // EXIF orientation 1 to 8
  bool HasDate = false;
  TDateTime DateTaken = 0;  // local calendar value
  UnicodeString Format;     // "jpeg", "png", "gif", "bmp", "tiff" or the container's name
  double FrameRate = 0;
  Integer AudioStreams = 0;
  Integer SampleRate = 0;
  Integer Channels = 0;
  bool HasVideo = false;
  TMediaTime Duration = 0;
  // Where a video's pictures end in the file (media::FilePicturesEnd);
  // 0 when not known.
  TMediaTime PicturesEnd = 0;

  // The size as shown: width and height swapped for orientations 5 to 8.
  Integer ShownWidth() const { return Orientation >= 5 && Orientation <= 8 ? Height : Width; }
  Integer ShownHeight() const { return Orientation >= 5 && Orientation <= 8 ? Width : Height; }
};

// Size and modification time (nanoseconds since 1970) of a file.
struct TFileStamp {
  Int64 Size = -1;
  Int64 ModifiedNs = 0;
  bool operator==(const TFileStamp&) const = default;
};
bool GetFileStamp(const UnicodeString& path, TFileStamp& stamp);

// The file's media information, from the cache while its stamp is unchanged.
// False with a reason (also logged) when the file cannot be read or is no
// media file.
bool ProbeMedia(const UnicodeString& path, TProbeInfo& info, UnicodeString& error);
// Puts what a project file recorded about a file into the cache, when the
// file's stamp is still the recorded one; false otherwise.
bool RememberProbe(const UnicodeString& path, const TFileStamp& stamp, const TProbeInfo& info);
// The cached stamp and information of a file, without touching the file.
bool CachedProbe(const UnicodeString& path, TFileStamp& stamp, TProbeInfo& info);

// Counters of the work done, for tests and benchmarks.
struct TProbeStats {
  Int64 HeaderReads = 0;     // pictures read by their header
  Int64 ContainerOpens = 0;  // video and sound files opened
  Int64 CacheHits = 0;
  Int64 Failures = 0;
};
TProbeStats GetProbeStats();
void ResetProbeCache();

// Whether the file's name says it is a picture the program shows.
bool IsPictureName(const UnicodeString& path);

}  // namespace pm
