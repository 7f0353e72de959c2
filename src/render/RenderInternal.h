#pragma once
// Pieces shared by the units of the renderer (not part of its interface;
// the custom motion editor library decodes its picture with DecodePicture,
// so that it shows what the movie shows): shared cairo surfaces, the caches of decoded pictures and open video
// clips that the drawing threads share, and the drawing steps that live in
// units of their own (transitions, captions).
#include <cairo.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "render/SlideshowRender.h"
#include "companions/include/EditService_TLB.h"
#include "platform/gdi/CairoOwners.h"

class IAudio;
class IColorMedia;
class ITransition;
class IPhoto;
class IVideo;

namespace render {

// The object as interface I; nil when it does not answer it (or is nil).
template <class I>
TComPtr<I> AsI(IUnknown* obj) {
  TComPtr<I> r;
  if (obj) obj->QueryInterface(I::InterfaceId, r.PutVoid());
  return r;
}

// A decoded picture shared by the caches and the frames drawing it; made from
// a CairoSurfacePtr, whose release it takes over.
using TSurfacePtr = std::shared_ptr<cairo_surface_t>;

inline void SetColor(cairo_t* cr, Cardinal argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

// The pixels of a frame surface per layout unit across and down (cairo's
// device scale: 1 for square pixels). Surfaces of the frame's pixel size
// carry it, so that drawing into and from them is done in layout units.
struct TPixelScale {
  double X = 1, Y = 1;
  bool Square() const { return X == 1 && Y == 1; }
};
inline TPixelScale PixelScaleOf(cairo_surface_t* s) {
  TPixelScale k;
  cairo_surface_get_device_scale(s, &k.X, &k.Y);
  return k;
}
// A fresh surface of format with the pixels and the scale of like (cleared:
// transparent, or black without alpha); null when out of memory.
CairoSurfacePtr SurfaceLike(cairo_surface_t* like, cairo_format_t format);

struct TDecoded {
  TSurfacePtr Surface;
  UnicodeString Error;
  std::size_t Bytes = 0;
};

// The picture file decoded upright (its recorded orientation, then
// rotateFlip applied), scaled down while decoding when it is much larger
// than needW x needH. A large picture waits for its share of the process's
// decoding memory (gdiplus/DecodeBudget.h); once cancelled is set (or a
// decode abort scope of the thread says so, gdiplus/DecodeAbort.h) it is
// not decoded, or its decoder stops within a row or a step: an error,
// "Decoding given up".
TDecoded DecodePicture(const UnicodeString& path, Integer rotateFlip, Integer needW, Integer needH,
                       const std::atomic<bool>* cancelled = nullptr);

// Decoded pictures by file, turn and size; each decoded once by the first
// thread that asks, the others wait for it. Least recently used pictures go
// when the byte limit is passed.
class TPictureCache {
public:
  explicit TPictureCache(std::size_t limit, std::function<void(const UnicodeString&)> beforeDecode = {})
      : limit_(limit), beforeDecode_(std::move(beforeDecode)) {}

  TDecoded Get(const UnicodeString& path, Integer rotateFlip, Integer needW, Integer needH);
  // Nobody wants this cache's pictures any more: decodes not begun are
  // given up and those running stop (their Get fails).
  void Cancel();
  // The file's decoded pictures (every size and turn) are let go of; one
  // still being decoded stays.
  void Forget(const UnicodeString& path);
  // The pictures that could not be decoded are let go of, so that the next
  // Get reads their files again (the user may have mended them); so are
  // those still being decoded, which may yet fail on the file as it was.
  void ForgetFailures();
  std::size_t Decodes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decodes_;
  }

private:
  struct TEntry {
    std::shared_future<TDecoded> Future;
    std::list<std::u16string>::iterator Position;
    std::size_t Bytes;
    std::uint64_t Decode;  // the decode that made Future
    bool ByIdleThread;     // begun by a thread of the idle scheduling class
    // Its failures were forgotten while it was still being decoded: what it
    // ends with may come from the file as it was, so the next Get decodes
    // again rather than wait for it.
    bool Forgotten = false;
  };

  void Trim(const std::u16string& keep);

  mutable std::mutex mutex_;
  std::map<std::u16string, TEntry> entries_;
  std::list<std::u16string> lru_;
  std::size_t bytes_ = 0;
  std::size_t limit_;
  std::function<void(const UnicodeString&)> beforeDecode_;
  std::atomic<bool> cancelled_{false};
  std::size_t decodes_ = 0;
  std::uint64_t lastDecode_ = 0;
};


class TVideoSource;

// The open video files of a renderer, one decoder each.
class TVideoCache {
public:
  TVideoCache(int maxW, int maxH, int decoderThreads = 1)
      : maxW_(maxW), maxH_(maxH), decoderThreads_(decoderThreads) {}
  // The frame of the file at time (from the file's start), at most the
  // frame's size; null (error set) when it cannot be decoded. With the part
  // of the file used (use): also null when time lies in a stretch of that
  // part the file gives no frames for (MissingPictures then tells it), as
  // far as the file's pictures went when the clip was added (picturesEnd;
  // 0: not known).
  TSurfacePtr Get(const UnicodeString& path, TMediaTime time, UnicodeString& error,
                  const media::TPictureStretch* use = nullptr, TMediaTime picturesEnd = 0);
  // Video frames decoded so far, over every file.
  std::size_t Decoded();
  // The first stretch Get failed on for want of frames.
  bool MissingPictures(TMissingPictures& missing);
  void ForgetMissingPictures();

private:
  std::mutex mutex_;
  std::map<std::u16string, std::shared_ptr<TVideoSource>> sources_;
  int maxW_, maxH_;
  int decoderThreads_;
  TMissingPictures missing_;
};

// Draws the frame of a transition at progress p (0..1) from the old
// element's picture to the new one's, both W x H. A cross-fade's from may be
// null: cr's frame already shows the old picture, whole.
void ComposeTransition(cairo_t* cr, const TPlanPicture& into, cairo_surface_t* from, cairo_surface_t* to, double p,
                       int W, int H);

// The transition into p from the picture before it (its kind, direction and
// division), leadIn long.
void ReadTransitionLook(ITransition* tr, TMediaTime leadIn, TPlanPicture& p);
// A blank slide's colours and fill as a picture of the plan.
void ReadColorPicture(IColorMedia* color, TPlanPicture& p);
// A sound's volume (times a.Volume), mute and fades, into a.
void ReadSoundLook(IAudio* sound, TPlanAudio& a);
// A photo as a picture of the plan, as the photo says it is shown
// (IPhoto::GetShownPicture): its edited picture as it is, or, without one,
// its working picture or own file with its crop, turn, colour adjustment and
// filters replayed; false, error and p.Path naming the file, when that is
// missing.
bool ReadPhotoPicture(ITimelineObj* e, IPhoto* photo, TPlanPicture& p, UnicodeString& error);
// A video clip as a picture of the plan: its file (false, error and p.Path
// naming it, when the file is missing), its turn and flip, its crop and
// filters.
bool ReadVideoPicture(ITimelineObj* e, IVideo* video, TPlanPicture& p, UnicodeString& error);

// Music clips fitted to a timeline that ends at end: laid end to end as
// they lie (gaps kept), they play again from where the last one stops until
// the end; a clip still playing then stops there, its fade-out (if any)
// ending with the timeline, and one that would start later is dropped.
void FitMusicToLength(std::vector<TPlanAudio>& music, TMediaTime end);

// The caption effects met while a plan is read, each loaded once from
// Folder (with a trailing "/"; empty: captions are drawn still).
struct TCaptionEffects {
  UnicodeString Folder;
  std::map<UnicodeString, std::shared_ptr<const TScene>> Loaded;
  // The scene an effect XML names; null when there is none to draw.
  std::shared_ptr<const TScene> Find(const UnicodeString& xml);
};

// An element of a main track (photo, video clip, blank slide, other media)
// as a picture of the plan at its times on its track, with its motion,
// transition, caption and, for a clip, its sound at mainVolume. A photo
// whose picture is missing fails, unless missing is given: then it shows
// nothing over its span (the background) and missing names the file.
bool ReadPicture(ITimelineObj* e, double mainVolume, TSlideshowPlan& plan, UnicodeString& error,
                 TCaptionEffects& effects, std::vector<UnicodeString>* missing = nullptr);
// An intro or credit title at its times: its picture, its caption, and its
// template scene into scenes. A template with photo slots shows in them the
// photo the title names (its picture mode with a path), else showPhoto (the
// slideshow's first photo; none: the slots stay empty); the title's picture
// in the plan carries that photo and every slot of the scene points at it.
bool ReadTitle(IIntroCredit* title, TSlideshowPlan& plan, std::vector<TPlanScene>& scenes, UnicodeString& error,
               TCaptionEffects& effects, const TPlanPicture* showPhoto = nullptr);
// Clip art or an effect drawn as a picture at its times; o.Path stays empty
// when there is nothing to draw (a scene, no picture, fully transparent).
bool ReadOverlay(ITimelineObj* e, TPlanOverlay& o, UnicodeString& error);

// A private copy of the part crop (fractions) of an ARGB32 image surface;
// null when out of memory.
TSurfacePtr CroppedCopy(cairo_surface_t* s, const TRectF& crop);
// Runs the filters, in order, over an ARGB32 image surface the caller owns.
void ApplyVideoFilters(cairo_surface_t* s, const filters::TFilterSettings& settings);
// Corrects the red eyes (fractions of the picture before its turn) on an
// ARGB32 surface the caller owns, which shows the picture turned by
// rotateFlip and of that the part shown (fractions of the turned picture).
void CorrectRedEyes(cairo_surface_t* s, const std::vector<filters::TRedEyePart>& eyes, Integer rotateFlip,
                    const TRectF& shown);

}  // namespace render
