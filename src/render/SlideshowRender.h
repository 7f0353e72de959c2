#pragma once
// The slideshow renderer: a slideshow read once through the model's
// interfaces into a plan (plain data, safe to share between threads), and
// frames drawn from that plan at any time into 32-bit buffers: the
// background, the pictures and video clips of the main track fitted to the
// frame with their pan-and-zoom motion, the transitions between main-track
// elements, clip art and effect pictures, and the captions. TFrameProducer draws a run of frames on several threads and
// hands them out in order.
//
// The plan also lists the sound clips (music, voice, preset audio) that the
// audio mixer (AudioMix.h) turns into samples.
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "render/ScenePlan.h"
#include "companions/include/NvBase_TLB.h"
#include "mediatime/ClipPictures.h"
#include "filters/PhotoFilters.h"
#include "scene/SceneCaption.h"
#include "platform/rtl/System.h"

class ISubtitle;
struct _cairo;  // cairo_t

namespace render {

// A rectangle as fractions of a picture (0..1).
struct TRectF {
  double Left = 0, Top = 0, Right = 1, Bottom = 1;
};

// How a transition is drawn (FindTransitionLook maps catalogue ids to these).
enum class TTransitionKind {
  CrossFade,
  Dissolve,   // the new picture's pixels appear in a scattered order
  FlashWhite,
  ThroughBlack,
  Wipe,       // the new picture uncovered by an edge moving across
  Iris,       // ... by a growing shape
  Clock,      // ... by a sweeping hand
  SlideIn,    // the new picture moves in over the old one
  SlideOut,   // the old picture moves out, uncovering the new one
  Push,       // the new picture pushes the old one out
  SplitOpen,  // the new picture opens from the middle
  SplitClose, // ... closes in from both sides
  Cube,       // the pictures on two faces of a turning cube
  PageCurl,   // the old picture rolled away from a corner
  Flip,       // the picture turned over, the new one on its back
  Door,       // the old picture opening as two door halves
  ZoomIn,     // the old picture growing and fading out
  RandomBars, // the new picture's bars appear in a scattered order
  LumaFade,   // the new picture shows first where the old one is darkest
  DiagonalWipe,  // ... uncovered by an edge moving from a corner
  Checker,    // ... uncovered cell by cell, every other cell later
  Comb,       // ... uncovered by strips wiped alternately from both sides
  Fan,        // ... uncovered by two hands sweeping apart
  Squeeze,    // the old picture squeezed out as the new one stretches in
  Swing,      // the old picture hinged at one side swinging away
  PageTurn,   // the old picture rolled away from a side
  Grow,       // one picture growing (and turning) out of the frame's middle
};

// The shapes a growing iris can take.
enum class TIrisShape { Circle, Box, Diamond, Oval, Star, Heart, Cross };

// The finer points of a drawing that its catalogue entry fixes.
struct TTransitionStyle {
  // The entry's own pieces (bands, blades, cells, bars; 0: the drawing's
  // usual); the element's division multiplies them.
  Integer Pieces = 0;
  double Soft = 0;        // width of a soft edge, as a fraction of the frame's width
  bool Reverse = false;   // closing instead of opening, anticlockwise, the lights first
  TIrisShape Shape = TIrisShape::Circle;
  double Turns = 0;       // Grow: whole turns made on the way
};

// A catalogue transition: its drawing, the quarter turns of its movement (0
// towards the left, 1 up, 2 towards the right, 3 down;
// docs/formats/movie-maker.md) and its style.
struct TTransitionLook {
  TTransitionKind Kind = TTransitionKind::CrossFade;
  Integer Direction = 0;
  TTransitionStyle Style;
};

// The look of a catalogue transition id ("{...}", in any case); false, and
// a plain cross-fade, for an id the renderer does not know.
bool FindTransitionLook(const UnicodeString& id, TTransitionLook& look);
// The drawing of an id and its direction (unknown ids cross-fade).
TTransitionKind TransitionKindOf(const UnicodeString& id, Integer* direction);


struct TPlanPicture {
  TMediaTime Start = 0, Stop = 0;
  bool IsColor = false;       // a blank slide: Color fills the frame, or a gradient
  Cardinal Color = 0xFF000000;
  Cardinal Color2 = 0, Color3 = 0;
  Integer FillType = 1;       // 1 solid, 2 Color to Color2, 3 Color to Color2 to Color3
  Integer GradientDirection = 0;  // one of the twelve patterns of filters::TFillDirection
  UnicodeString Path;         // the picture file shown (a photo's: IPhoto::GetShownPicture),
                              // or the video file; empty: only the background shows
  bool IsVideo = false;       // Path is a video clip, shown from ClipStart on
  TMediaTime ClipStart = 0;
  TMediaTime Period = 0;      // > 0: the video's part from ClipStart this long plays again and again
  // Where the video's pictures ended in its file when it was added (0: not
  // known): frames lost before it since are missing, the time after it is
  // the last frame's (its sound may run on).
  TMediaTime PicturesEnd = 0;
  bool HasCrop = false;       // only Crop shows (fractions of the picture, before turning)
  TRectF Crop;
  // The filters (pixel module) of a video, or of a photo whose edits are replayed.
  filters::TFilterSettings Filters = filters::DefaultFilterSettings();
  Integer RotateFlip = 0;     // the turn and flip (after the crop)
  // A photo's red eyes to correct (fractions of the picture before the
  // crop and turn), for a picture that does not carry them.
  std::vector<filters::TRedEyePart> RedEyes;
  // A scene shown as the element (other media): drawn over the frame,
  // stretched over Start .. Stop, its motion panning and zooming it.
  std::shared_ptr<const TScene> Scene;
  std::vector<TRectF> Motion; // key rectangles from start to stop; empty: no motion
  // A custom motion's keys from start to stop (core/MotionKeys.h:
  // rectangles of the frame's aspect); when there are any, Motion is empty.
  std::vector<std::array<float, 4>> CustomMotion;
  // The transition into this element from the one before it.
  bool HasTransition = false;
  TTransitionKind Transition = TTransitionKind::CrossFade;
  Integer Direction = 0;
  Integer Division = 1;       // pieces the pattern is divided into (1..16)
  TTransitionStyle TransitionStyle;
  // How long the transition plays from Start: the overlap with the element
  // before, or without one the transition's length inside this element.
  TMediaTime LeadIn = 0;
};

// A caption over the frame; drawn by the scene library's DrawCaption, which
// the editors' movies share.
using TPlanCaption = TCaptionLook;

// A clip art or an effect over the frame.
struct TPlanOverlay {
  TMediaTime Start = 0, Stop = 0;
  UnicodeString Path;           // the picture shown
  bool FullFrame = false;       // an effect: the picture covers the frame
  double X = 400, Y = 300;      // centre in the 800 x 600 space
  double Width = 0, Height = 0; // size in that space (scale applied)
  double Rotation = 0;          // degrees, clockwise
  double Alpha = 1;
};

struct TPlanAudio {
  TMediaTime Start = 0, Stop = 0;  // on the timeline
  TMediaTime TrimIn = 0;           // where in the file the clip starts
  UnicodeString Path;
  bool IsVideo = false;            // the sound of a video clip (errors name it a video)
  double Volume = 1.0;             // clip volume times track volume
  TMediaTime FadeIn = 0, FadeOut = 0;
};

struct TSlideshowPlan;

// Another plan drawn inside a rectangle of the frame (a slideshow playing in
// a menu frame, a picture fitted into one): from Start to Stop it shows the
// inset plan's frame at SourceStart + (t - Start), drawn at the rectangle's
// size; with a Period, that part of the inset plan plays again and again.
struct TPlanInset {
  TMediaTime Start = 0, Stop = 0;
  TRectF Rect;  // fractions of the frame
  std::shared_ptr<const TSlideshowPlan> Plan;
  TMediaTime SourceStart = 0;
  TMediaTime Period = 0;  // > 0: the time into the inset repeats with this period
  // A decorative frame around the inset (a DVD menu's thumbnail frame), as
  // the menu designer composes one: Frame (fractions of the frame; Rect may
  // reach beyond it) is filled black, the inset drawn over it and cut to
  // it, whatever lies outside the outer outline of FramePicture stretched
  // over Frame cleared (scene/FrameOutline.h), and FramePicture drawn on
  // top. Empty: no frame, the inset covers Rect (kept inside the frame).
  UnicodeString FramePicture;
  TRectF Frame;
};

// The time into something that started at start, at t; with a period > 0,
// the time into its current repeat.
inline TMediaTime RepeatTime(TMediaTime t, TMediaTime start, TMediaTime period) {
  const TMediaTime into = t - start;
  if (period <= 0) return into;
  const TMediaTime r = into % period;
  return r < 0 ? r + period : r;
}

struct TSlideshowPlan {
  TMediaTime Duration = 0;
  Cardinal Background = 0xFF000000;
  UnicodeString BackgroundPicture;     // drawn to fill the frame when set
  std::vector<TPlanPicture> Pictures;  // by start
  std::vector<TPlanOverlay> Overlays;  // effects, then clip art
  std::vector<TPlanCaption> Captions;
  std::vector<TPlanAudio> Audio;
  std::vector<TPlanScene> Scenes;      // drawn over the pictures (ScenePlan.h)
  std::vector<TPlanInset> Insets;      // over the scenes, under the overlays
};

// The folder of the shipped caption effects: Resource/CaptionEffects/ beside
// the program's libraries (with a trailing "/").
UnicodeString DefaultCaptionEffectFolder();

// Reads the slideshow (an ITimeline, or an ITimelineObj answering it). A
// picture file that does not exist fails the plan; error names it. A
// caption's effect (<effect name="..."/>) is the scene file name + ".swf"
// in captionEffects; a name that is not a plain file name, or an effect
// not installed, leaves the caption without its effect.
bool BuildPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error);
bool BuildPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error, const UnicodeString& captionEffects);
// As BuildPlan, for a player: a photo whose picture file is missing does
// not fail the plan, so that the others are still seen; the background
// shows over its span, and missing names the file. A video clip's or a
// sound's file that is missing fails the plan, missing naming it last.
bool BuildPreviewPlan(IUnknown* source, TSlideshowPlan& plan, UnicodeString& error,
                      std::vector<UnicodeString>& missing);

// The background picture when it cannot be read, else the first photo
// picture or video clip of the plan (in its order, those still showing at
// from before the ones that ended) that cannot be read, missing or not
// decodable (a clip: its first frame in the plan), then the pictures and
// clips of its insets: what a failed movie or a stopped playback names for
// the user; empty when every one can be read. A picture whose last read
// the imaging layer refused (gdiplus/FileRefusals.h), in that order, comes
// before any read again: the one that failed is named, not one that fails
// a second read for another cause.
UnicodeString FirstUnreadablePicture(const TSlideshowPlan& plan, TMediaTime from = 0);

// A caption read from a text element for the span start to stop; false for
// an empty text or span. Its effect is looked up in captionEffects (empty:
// the caption is drawn still).
bool ReadPlanCaption(ISubtitle* text, TMediaTime start, TMediaTime stop, TPlanCaption& caption,
                     const UnicodeString& captionEffects);

// Reads one element as a plan of its own, from 0 to its length, over a
// black background: a photo with its motion and caption, a video clip with
// its edits and sound, a blank slide, other media, a style with its photos,
// clip art or an effect over its merge picture, a caption over its merge
// picture, an intro or credit title, the transition element, or a sound
// (an audio element: sound only). With wholeSource a video clip or a sound
// plays its whole source at the source's own times (0 to its length), so
// that a range can pick any part. False, error set, for anything else or a
// missing file.
bool BuildElementPlan(IUnknown* element, TSlideshowPlan& plan, UnicodeString& error, bool wholeSource = false);

// The size of a DVD menu page in its own units (the menu manager's menu
// size), in which frames and buttons are placed: 757 wide, 568 high, or
// 426 for 16:9 menus. The page covers the whole frame.
inline constexpr Integer MenuPageWidth = 757, MenuPageHeight = 568;
// The page height for a menu shown at displayAspect (width / height).
Integer MenuPageHeightFor(double displayAspect);

// Reads a DVD menu page (IMenuPage, IMenuPageObject, and ITimelineObj for
// its length) laid out on a pageWidth x pageHeight page: the background
// (colour, photo, a video's range or a slideshow's range, repeated to fill
// the page's length), the visible frames with their content inside their
// picture (either alone when the other is missing), the visible buttons'
// pictures, the texts (each one's effect played from the page's start over
// the text's own length, the text then staying as the effect leaves it) and
// the music, played again and again over the page. Music shorter than the
// page makes the plan last whole plays of it when they fit in six minutes,
// so that the menu's loop starts again where the music does; a play the
// page's end still cuts fades out to it. A file that does not exist fails
// the plan; error names it.
bool BuildMenuPlan(IUnknown* page, TSlideshowPlan& plan, UnicodeString& error);
// missingFile (when given) names a missing file of the page itself: its
// music, background, a frame's content or a picture.
bool BuildMenuPlan(IUnknown* page, TSlideshowPlan& plan, UnicodeString& error, Integer pageWidth,
                   Integer pageHeight, UnicodeString* missingFile = nullptr);

// A frame: Width x Height pixels of 32 bits (0xAARRGGBB in native order,
// alpha always 0xFF), rows without padding. ShownWidth x ShownHeight is the
// shape it is shown at (the renderer's Width x Height): the same as its
// pixels unless they are not square (a DVD's 720 x 576 shown at 16:9).
struct TFrame {
  Integer Width = 0, Height = 0;
  Integer ShownWidth = 0, ShownHeight = 0;
  TMediaTime Time = 0;
  std::vector<Cardinal> Pixels;
  Cardinal Pixel(Integer x, Integer y) const { return Pixels[std::size_t(y) * std::size_t(Width) + std::size_t(x)]; }
};

struct TRenderSettings {
  // The frame's shape: everything is laid out in Width x Height units.
  Integer Width = 720, Height = 576;
  // The frame's pixels when they are not square (0: Width x Height): a DVD
  // frame shown at 16:9 is laid out 1024 x 576 and drawn straight into its
  // 720 x 576 pixels, every drawing squeezed across by 720 / 1024, so that
  // it needs no scaling afterwards and a circle still shows round.
  Integer PixelWidth = 0, PixelHeight = 0;
  Integer ResizeMode = 1;  // as the element resize modes: 0 stretch, 1/2 fit, 3 fill
  // Decoded pictures kept for reuse (each at most about the frame's size
  // times the largest zoom of its motion).
  std::size_t CacheBytes = std::size_t(256) << 20;
  // Threads of each video file's decoder: 1 where frames are drawn on
  // several threads at once; more where one file's frames are sought one
  // at a time (the clip editor), so the run from a key frame is decoded
  // sooner.
  Integer DecoderThreads = 1;
  // Called on the decoding thread before a picture file is decoded (tests
  // hold a slow picture there).
  std::function<void(const UnicodeString& path)> BeforeDecode;
};

class TPictureCache;
class TVideoCache;

// A stretch of a video clip's file, within the part a plan uses of it, that
// gives no frames (cut short, packets missing or not decoding): a frame
// there fails rather than show the last good one frozen.
struct TMissingPictures {
  UnicodeString Path;
  media::TPictureStretch Stretch;
};

// Draws frames of one plan; Render may run on several threads at once.
class TSlideshowRenderer {
public:
  TSlideshowRenderer(std::shared_ptr<const TSlideshowPlan> plan, const TRenderSettings& settings);
  ~TSlideshowRenderer();
  TSlideshowRenderer(const TSlideshowRenderer&) = delete;
  TSlideshowRenderer& operator=(const TSlideshowRenderer&) = delete;

  // False (error set) when a picture cannot be decoded.
  bool Render(TMediaTime time, TFrame& frame, UnicodeString& error) const;
  // Decodes picture i of the plan at the size the frames draw it, so that
  // the frames that show it find it ready (a player prepares the pictures
  // ahead of the one playing). True with nothing to decode (a clip, a
  // blank slide); false (error set) when it cannot be decoded.
  bool PreparePicture(std::size_t i, UnicodeString& error) const;
  // The renderer is let go while threads may still draw with it: the
  // decodes of its pictures are given up, those not begun and those running
  // (the memory they would take is left to the renderer that follows).
  void CancelDecodes();
  // No frame from time t on will be drawn (a movie build goes forward
  // only): the decoded pictures no such frame shows are let go of, so that
  // a long slideshow's photos never pile up in memory. Any thread.
  void ForgetPicturesBefore(TMediaTime t) const;
  // The pictures that could not be decoded are read again when next drawn
  // (a player at the start of each run and still). Any thread.
  void ForgetFailedPictures() const;
  // Frames up to time drawn are drawn or being drawn (a movie build goes
  // forward only): decodes one of the pictures first shown after them, so
  // that the frames showing it find it ready instead of all waiting on its
  // decode. Only the pictures of the next start (an element's, or a
  // scene's photos) are taken, each once: at most those are held early.
  // False when there is none left to take for now. Any thread.
  bool PrepareNextPicture(TMediaTime drawn) const;

  const TSlideshowPlan& Plan() const { return *plan_; }
  const TRenderSettings& Settings() const { return settings_; }
  // Pictures decoded so far (each decoded once while it stays cached).
  std::size_t DecodeCount() const;
  // Video frames decoded so far (a start far into a clip seeks there).
  std::size_t VideoDecodeCount() const;
  // The first clip a frame failed on because the file gives no frames
  // there (Render said why): its file and the stretch. Any thread.
  bool MissingPictures(TMissingPictures& missing) const;

private:
  std::shared_ptr<const TSlideshowPlan> plan_;
  TRenderSettings settings_;
  std::unique_ptr<TPictureCache> cache_;
  std::unique_ptr<TVideoCache> videos_;
  // Each picture file's last drawing time (frames before it show the file),
  // by that time; files also drawn as the background or an overlay are
  // left out. ForgetPicturesBefore walks it once, forgotten_ on.
  struct TLastUse {
    TMediaTime Until;
    UnicodeString Path;
  };
  std::vector<TLastUse> lastUses_;
  mutable std::mutex forgetMutex_;
  mutable std::size_t forgotten_ = 0;
  // Each time a picture of the plan begins to show (an element's start, a
  // scene's photos), by that time; PrepareNextPicture takes them in turn,
  // prepared_ on.
  struct TFirstShown {
    TMediaTime Start;
    std::size_t Picture;
  };
  std::vector<TFirstShown> shown_;
  mutable std::mutex prepareMutex_;
  mutable std::size_t prepared_ = 0;

  // The plan's insets, each drawn by a renderer of its own made when first
  // needed (MenuRender.cpp).
  struct TInsetRenderers;
  static std::shared_ptr<TInsetRenderers> NewInsetRenderers();
  bool DrawInsets(_cairo* cr, TMediaTime t, UnicodeString& error) const;
  std::shared_ptr<TInsetRenderers> insets_ = NewInsetRenderers();
};

// Draws the frames at times First + i / rate (i = 0 .. Count-1, rate as
// RateNum / RateDen) on Threads threads and hands them out in order.
class TFrameProducer {
public:
  struct TOptions {
    TMediaTime First = 0;
    Int64 Count = 0;
    Int64 RateNum = 25, RateDen = 1;
    Integer Threads = 0;  // 0: the number of processors
    // Frames drawn ahead of the one handed out, the ones being drawn
    // included; no more threads draw than this. 0: two per thread. A movie
    // job sets it by the memory its frames take.
    Integer Ahead = 0;
    // A thread waiting for room decodes the pictures the frames after the
    // window show first (TSlideshowRenderer::PrepareNextPicture): a photo's
    // decode then never holds up every frame in flight. A movie job sets it.
    bool DecodeAhead = false;
    // The drawing gives way to every other thread of the machine (the idle
    // scheduling class): an encoder's threads, each waking many times a
    // frame, then take a processor at once instead of waiting for a
    // drawing thread's turn. Where other programs keep the processors busy
    // that class gets almost nothing: once a frame is not drawn LateAfter
    // after Next asked for it, threads of ordinary priority draw the rest of
    // the run (and the frames the idle ones were drawing; a picture an idle
    // one is decoding they decode themselves). A movie job sets it.
    bool GiveWay = false;
    std::chrono::milliseconds LateAfter{2000};
  };
  // Run on the drawing thread after frame index is drawn, before it is
  // handed out (a conversion for an encoder, say), so that it runs in
  // parallel too; false stops the run with error set.
  using TFinishStep = std::function<bool(Int64 index, TFrame& frame, UnicodeString& error)>;
  // Called on a drawing thread each time a frame is ready to be handed out,
  // and when the run fails (a player wakes its presenter).
  using TReadyHook = std::function<void()>;
  TFrameProducer(const TSlideshowRenderer& renderer, const TOptions& options, TFinishStep finish = {},
                 TReadyHook onReady = {});
  ~TFrameProducer();  // stops and joins the workers
  TFrameProducer(const TFrameProducer&) = delete;
  TFrameProducer& operator=(const TFrameProducer&) = delete;

  // The next frame in order; false at the end or after a failure (error set).
  bool Next(TFrame& frame, UnicodeString& error);
  // The next frame when it is already drawn: true with it. False when it is
  // not drawn yet (ended false), or at the end or after a failure (ended
  // true; error set on a failure).
  bool TryNext(TFrame& frame, bool& ended, UnicodeString& error);
  // Stops the workers; Next then returns false.
  void Cancel();
  // Goes on from frame index: the frames before it are no longer wanted
  // (those drawn are dropped, those not begun are never drawn, those being
  // drawn are dropped when done). Nothing when index is not ahead of the
  // next frame to hand out. A player that fell behind its clock uses it.
  void SkipTo(Int64 index);

private:
  struct TState;
  // Hands the next frame out (the state's lock held).
  bool HandOut(TFrame& frame, UnicodeString& error);
  std::unique_ptr<TState> state_;
};

// The time of frame index at rate num / den, from first (rounded down to
// 100-ns units).
TMediaTime FrameTime(TMediaTime first, Int64 index, Int64 rateNum, Int64 rateDen);

}  // namespace render
