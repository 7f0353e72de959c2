#pragma once
// The playback of one render plan: frames drawn ahead by a frame producer
// at the render size, the sound mixed by a sound feeder into a sound sink,
// and the playback clock that decides which frame shows.
//
// The clock is the sink's position while a sink plays (the sound device,
// or a memory sink in tests), else the message clock (monotonic; a fake
// clock in tests). After Play or a seek the clock holds until the first
// frame is drawn, so that a start never begins with late frames; then the
// sound starts with it. A frame whose time is over when it could be shown
// is dropped; when the drawing falls behind the clock it skips ahead to
// the clock, and the first frame drawn then shows even if it is late (a
// slow stretch still shows every picture, a few frames a second, while
// the time goes on). From a new plan on and while a run plays, the next
// pictures are decoded ahead at the size the frames draw them. A seek
// discards the frames drawn ahead and the sound queued. A run that cannot
// draw its next frame (a picture that does not decode) holds paused where
// it was and says so once (Step's Failed); so does a run whose sound has
// played up to a stretch its file does not give (as a movie of it would
// fail on), where that stretch begins. A still that cannot be drawn leaves
// the picture shown before.
//
// Threads: every member is called on the player's thread (the main
// thread). The producer's drawing threads and the feeder's thread call
// only the wake hook, which posts to that thread.
#include <functional>
#include <memory>

#include "render/AudioMix.h"
#include "render/SlideshowRender.h"
#include "platform/media/SoundSink.h"

namespace nvplayer {

inline constexpr Int64 kFrameRate = 30;
inline constexpr Integer kSampleRate = 48000, kChannels = 2;
inline constexpr TMediaTime kFrameLength = MediaTimeUnitsPerSecond / kFrameRate;
// The decoder threads of the clip editor's player, which seeks one file
// frame by frame (its handles, typed times).
inline constexpr Integer kEditDecoderThreads = 4;

class TSoundFeeder;
class TProducerReaper;
class TPicturePreparer;

class TPlayback {
public:
  struct THooks {
    // Shows a frame (on the player's thread).
    std::function<void(const render::TFrame&)> Show;
    // Asks for Step soon; called from any thread.
    std::function<void()> Wake;
    // Opens the sound sink; nil: play on the message clock.
    std::function<TSoundSinkPtr()> OpenSound;
  };
  explicit TPlayback(THooks hooks);
  ~TPlayback();
  TPlayback(const TPlayback&) = delete;
  TPlayback& operator=(const TPlayback&) = delete;

  // A new plan (nil: none): stopped at its start, no range; its first frame
  // is drawn.
  void SetPlan(std::shared_ptr<const render::TSlideshowPlan> plan);
  const std::shared_ptr<const render::TSlideshowPlan>& Plan() const { return plan_; }
  // The size and resize mode frames are drawn at; the current frame is
  // drawn again.
  void SetRenderSettings(const render::TRenderSettings& settings);
  const render::TRenderSettings& RenderSettings() const { return settings_; }

  // Plays only [start, stop) (brought inside the plan).
  void SetRange(TMediaTime start, TMediaTime stop);
  void ClearRange();
  bool HasRange() const { return hasRange_; }
  TMediaTime RangeStart() const;
  TMediaTime RangeStop() const;

  void Play();
  void Pause();
  // Back to the start of the range, the picture kept.
  void Stop();
  // To time t (brought inside the range); its frame is drawn at once.
  void Seek(TMediaTime t);
  // Draws the current frame again.
  void Refresh();

  bool Playing() const { return state_ == TState::Playing; }
  TMediaTime Position() const { return position_; }
  TMediaTime Duration() const { return plan_ ? plan_->Duration : 0; }
  // Frames dropped because they were late, since the plan was set.
  Int64 Dropped() const { return dropped_; }
  // Frames shown since the plan was set.
  Int64 Shown() const { return shown_; }
  // Whether sound drives the clock.
  bool HasSound() const { return sink_ != nullptr; }
  // The time of the frame shown last (-1: none).
  TMediaTime ShownTime() const { return shownTime_; }

  struct TStepResult {
    bool Moved = false;      // the position changed (progress)
    bool Completed = false;  // the end of the plan or range was reached
    // The run stopped on a frame that could not be drawn (a picture or clip
    // that does not decode): it holds paused where it was.
    bool Failed = false;
  };
  // Shows what is due; called on the player's thread when woken and on its
  // timer.
  TStepResult Step();
  // After a run failed (Step's Failed): the clip it failed on because its
  // file gives no frames there, and that stretch; false when it failed for
  // another cause.
  bool FailedPictures(render::TMissingPictures& missing) const {
    missing = failedPictures_;
    return !failedPictures_.Path.empty();
  }
  // After a run failed: the sound it failed on (a file that cannot be
  // opened, its stretch empty; or the stretch of it the file does not
  // give); false when it failed for another cause.
  bool FailedSound(render::TUndecodedClip& failure) const {
    failure = failedSound_;
    return !failedSound_.Path.empty();
  }

private:
  enum class TState { Stopped, Paused, Playing };

  TMediaTime ClockNow() const;
  void Halt();
  void StartRun(TMediaTime from);
  // Draws the frame at t while paused or stopped. One still is drawn at a
  // time: asked again meanwhile, the latest time waits for it (seeks while
  // dragging coalesce, the latest wins) instead of queueing behind it.
  void DrawStill(TMediaTime t);
  void StartStill(TMediaTime t);
  void MakeRenderer();
  void StartClock();
  // Ends the run that could not draw its next frame (error logged).
  void FailRun(const UnicodeString& error, TStepResult& result);
  // Lets the producer go without waiting for its drawing threads.
  void Drop(std::unique_ptr<render::TFrameProducer>& producer);

  THooks hooks_;
  std::shared_ptr<const render::TSlideshowPlan> plan_;
  render::TRenderSettings settings_;
  // Shared with the producers being let go, which may still draw with it.
  std::shared_ptr<render::TSlideshowRenderer> renderer_;
  // Joins the drawing threads of producers let go (a seek does not wait for
  // the frames they were drawing).
  std::unique_ptr<TProducerReaper> reaper_;
  std::unique_ptr<render::TFrameProducer> producer_, still_;
  // Decodes the next pictures (from a new plan on, and while a run plays).
  std::unique_ptr<TPicturePreparer> preparer_;
  TMediaTime runFirst_ = 0;  // the time of the run's first frame
  // After the drawing skipped ahead to the clock: the frames from this
  // time on show even when late (-1: none).
  TMediaTime catchUpFrom_ = -1;
  bool stillWaiting_ = false;  // a still is asked for, to be drawn once the one drawing is done
  TMediaTime stillAt_ = 0;
  std::unique_ptr<render::TFrame> pending_;
  TSoundSinkPtr sink_;
  bool soundTried_ = false;
  std::unique_ptr<TSoundFeeder> feeder_;

  TState state_ = TState::Stopped;
  bool clockRunning_ = false;  // false while a run waits for its first frame, and paused
  bool runClockStarted_ = false;  // the run's first frame came: a resume goes on at once
  TMediaTime clockBase_ = 0;
  Int64 playedMark_ = 0, msMark_ = 0;
  TMediaTime position_ = 0;
  TMediaTime shownTime_ = -1;
  bool hasRange_ = false;
  TMediaTime rangeStart_ = 0, rangeStop_ = 0;
  Int64 dropped_ = 0, shown_ = 0;
  bool movedSinceStep_ = false;
  render::TMissingPictures failedPictures_;
  render::TUndecodedClip failedSound_;
};

}  // namespace nvplayer
