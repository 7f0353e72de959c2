#pragma once
// The views of the player companion (NvPlayer.so, companions/include/
// NvPlayer_TLB.h):
// - TVideoPlayer: the video view. It owns one player object, attaches it to
//   its window over the picture rectangle, keeps its own play state, loads
//   sources (queued until the player is attached), seeks, sets a play range
//   and raises the player's events (crop changed, complete, progress, a
//   run stopped on a file it could not read, which it also tells the user).
// - TPreviewPlayer: a TVideoPlayer that also raises the navigation targets of
//   disc menu clicks.
// - TAudioPlayer: a component with a sound-only player, made on first load.
//
// The play state is the view's own record (attach -> stopped, Play, Pause,
// Stop, PlayEditPreview); the player's events never change it. Without a
// player object (the module missing) every operation does nothing or
// answers nil, false or 0; TAudioPlayer.Play and Pause before the first load
// raise EInvalidOperation (callers catch it).
//
// Player objects are made through a replaceable factory: the companion
// module by default, a recording fake in tests.
//
// Main thread only: the player calls the sink on the thread it was attached
// on. The views are the sinks of their players and are owned by their
// owners (the sink's counts do nothing); a view takes itself out of its
// player's sink before it lets the player go.
#include <functional>

#include "model/MediaFileProblems.h"
#include "model/players/BasePlayerControl.h"
#include "companions/include/NvPlayer_TLB.h"
#include "platform/vcl/Component.h"
#include "model/NVTimelinePlayer.h"

// Makes a player object of a class of NvPlayer.so; nil when it cannot.
using TNvPlayerFactory = std::function<TComPtr<INvPlayer>(const GUID& classId)>;
// Replaces how player objects are made; nil goes back to the companion module.
void SetNvPlayerFactory(TNvPlayerFactory factory);
TComPtr<INvPlayer> CreateNvPlayer(const GUID& classId);

// The view's record of what it asked of the player.
enum class TPlayState : Byte { None = 0, Playing = 1, Paused = 2, Stopped = 3 };

// What the views share as sinks of their players: INvPlayerEvents with
// counts that do nothing (the views belong to their owners), each event
// handed to HandlePlayerEvent with what a handler raises reported through
// the application, and the progress and end of the source as both views
// keep them.
class TNvPlayerSink : public INvPlayerEvents {
public:
  virtual HRESULT HandlePlayerEvent(Integer code, Pointer data, Integer value) = 0;

  // The last progress: percent of the source and its length in seconds.
  double Position() const { return position_; }
  Integer SourceLength() const { return sourceLength_; }

  TNotifyEvent OnProgress;
  TNotifyEvent OnPlayComplete;
  // The player stopped playing on a picture or clip it could not read and
  // holds paused there: raised for the host to stop as at the end (without
  // going on to anything next), then the user is told which file, as one of
  // the place UnreadablePlace answers for it (a slideshow's when unset): a
  // host that plays a menu's own files and slideshows tells them apart.
  TNotifyEvent OnPlayFailed;
  std::function<TMediaPlace(const UnicodeString& file)> UnreadablePlace;

  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override;
  ULONG AddRef() noexcept override { return 1; }
  ULONG Release() noexcept override { return 1; }
  HRESULT OnPlayerEvent(Integer code, Pointer data, Integer value) noexcept override;

protected:
  ~TNvPlayerSink() = default;
  // Progress: stored, then OnProgress; the end: OnPlayComplete; a failed
  // run: OnPlayFailed, then the file told (sender passed on). Other codes
  // do nothing.
  void HandleProgressAndEnd(TObject* sender, Integer code, Pointer data, Integer value);

private:
  double position_ = 0;
  Integer sourceLength_ = 0;
};

class TVideoPlayer : public TBaseVideoPlayer, public TNvPlayerSink, public INVTimelinePlayer {
  LUMIVO_CLASS(TVideoPlayer, TBaseVideoPlayer)

public:
  explicit TVideoPlayer(TComponent* owner);
  ~TVideoPlayer() override;

  // When changed: vs4x3 sets the aspect code 2, vs16x9 the code 3; relaid out.
  void SetViewScale(TViewScale value);
  // When changed: the code is kept, the view scale follows (vs4x3 only for
  // 2); relaid out.
  void SetAspectMode(Integer code);
  Integer GetAspectMode() const { return aspectCode_; }
  void SetSplitLineColor(TColor value);

  // Lets the current player go and makes the mode's (0 the views', 1 the
  // clip editor's), then BindPlayer. Any other mode raises
  // ENVProjectAssertion naming PlayView.
  void CreatePlayer(Integer mode);
  void SetPlayerMode(Integer mode) { CreatePlayer(mode); }
  // Attaches the player to the window (made on demand) over the picture
  // rectangle, becomes its sink, state stopped, and loads a queued source.
  // A refused attachment raises ENVProjectAssertion naming PlayView.
  void BindPlayer();
  // The player's Reset, then BindPlayer again.
  void ResetPlayer();
  // Lets the player go (out of its sink first).
  void ReleasePlayer();

  // Attached: the player loads the source; with cue on a stopped view the
  // first frame is shown paused (the state stays stopped), and the player
  // seeks to 0. Not attached: the source waits (replacing a waiting one).
  void SetSource(ITimelineObj* source, bool cue);
  // SetSource with cue.
  void LoadSource(ITimelineObj* source) { SetSource(source, true); }
  // The player's source; nil without a player.
  TComPtr<ITimelineObj> GetSource() const;
  void Play();
  void Pause();
  void Stop();
  bool IsPlaying() const { return state_ == TPlayState::Playing; }
  bool IsStopped() const { return state_ == TPlayState::Stopped; }
  // position: percent of the source; exact: that very frame.
  void Seek(double position, bool exact);
  // The player's position in 100-ns units; 0 without a player.
  TMediaTime GetPosition() const;
  // Redraws the player's current frame.
  void Refresh();
  void SetResizeMode(Integer mode);
  Integer GetResizeMode() const;
  // False when the player has no range interface.
  bool SetPlayRange(TMediaTime start, TMediaTime stop);
  WordBool HasPlayRange() const;
  // The whole source plays again (nothing without a range interface).
  void ClearPlayRange();
  // Plays the clip editor's edit; false when the player cannot.
  bool PlayEditPreview();

  // The sink's work: progress stored then OnProgress, OnPlayComplete,
  // OnCroping; other codes are ignored, as is everything without a player.
  HRESULT HandlePlayerEvent(Integer code, Pointer data, Integer value) override;

  INvPlayer* Player() const { return player_.Get(); }
  TPlayState State() const { return state_; }
  bool Attached() const { return attached_; }
  ITimelineObj* QueuedSource() const { return queued_.Get(); }

  TNotifyEvent OnCroping;

  // INVTimelinePlayer
  bool IsPlayerShowing() const override { return Visible(); }
  void SeekPlayer(double percent, bool exact) override { Seek(percent, exact); }
  void RefreshPlayer() override { Refresh(); }

protected:
  void PictureRectChanged() override;

private:
  TComPtr<INvPlayer> player_;
  TComPtr<ITimelineObj> queued_;
  TPlayState state_ = TPlayState::None;
  bool attached_ = false;
};

class TPreviewPlayer : public TVideoPlayer {
  LUMIVO_CLASS(TPreviewPlayer, TVideoPlayer)

public:
  explicit TPreviewPlayer(TComponent* owner) : TVideoPlayer(owner) {}
  // Then, for a menu click, OnNavigate with the data as sent.
  HRESULT HandlePlayerEvent(Integer code, Pointer data, Integer value) override;

  // The data of a menu click: the target index in place of a pointer
  // (NvEventTarget).
  std::function<void(Pointer data)> OnNavigate;
};

class TAudioPlayer : public TComponent, public TNvPlayerSink {
  LUMIVO_CLASS(TAudioPlayer, TComponent)

public:
  explicit TAudioPlayer(TComponent* owner) : TComponent(owner) {}
  ~TAudioPlayer() override;

  // The first load makes the sound player, attaches it without a window and
  // becomes its sink; then the player loads the source. The player's
  // result; REGDB_E_CLASSNOTREG when no player could be made.
  HRESULT LoadSource(ITimelineObj* source);
  TComPtr<ITimelineObj> GetSource() const;
  // Raise EInvalidOperation before the first successful creation.
  void Play();
  void Pause();
  void Stop();
  void Seek(double position, bool exact);
  // Progress stored then OnProgress, OnPlayComplete; returns 0.
  HRESULT HandlePlayerEvent(Integer code, Pointer data, Integer value) override;

  INvPlayer* Player() const { return player_.Get(); }
  TPlayState State() const { return state_; }

private:
  INvPlayer& RequirePlayer() const;

  TComPtr<INvPlayer> player_;
  TPlayState state_ = TPlayState::None;
};
