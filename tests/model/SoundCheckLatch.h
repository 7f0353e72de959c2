#pragma once
// For the tests of the Add commands that judge sounds: while one lives,
// each file's sound reading (SetReadAddedSoundProc) first tells the bar it
// is half way through, then waits until the main thread has handled two
// messages posted from it, and only then reads the file for real. A reading
// made on the main thread could not be served so: it is noted, and not
// held. What the main thread saw while each file was held (the progress
// window, its bar) is kept; in the file named CancelIn, the window's
// Cancel is pressed from the first message, and the real reading that
// follows must stop at its first read. No time is waited for: the reading
// goes on when the main thread has served it (a bound only keeps a broken
// run from hanging).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "controls/KXButton.h"
#include "model/MediaFileProblems.h"
#include "model/ProgressMsgForm.h"
#include "model/SoundCheckedAdd.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Messages.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

namespace soundchecktest {

class TSoundCheckLatch {
public:
  // What the main thread saw while a file's reading was held.
  struct TServed {
    UnicodeString File;
    bool ProgressShown = false;
    Integer Position = -1, Max = -1;
  };

  TSoundCheckLatch() {
    window_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == kServe) Serve();
    });
    previous_ = SetReadAddedSoundProc(
        [this](const UnicodeString& path, TSoundCheck check, const media::TSurveyProgress& progress) {
          return Hold(path, check, progress);
        });
  }
  ~TSoundCheckLatch() {
    SetReadAddedSoundProc(previous_);
    DeallocateHWnd(window_);
  }
  TSoundCheckLatch(const TSoundCheckLatch&) = delete;
  TSoundCheckLatch& operator=(const TSoundCheckLatch&) = delete;

  // The file whose judging Cancel is pressed in (empty: none).
  UnicodeString CancelIn;
  // Run on the main thread from the first message of each file held (the
  // user acting while it is judged).
  std::function<void()> WhileHeld;
  // Main thread, after the run.
  std::vector<TServed> Served;  // the first message of each file held
  std::vector<UnicodeString> Judged;  // the files read, in order
  bool ReadOnMainThread = false;
  std::vector<UnicodeString> Stopped;  // files whose real survey was cancelled

private:
  static constexpr UINT kServe = WM_APP + 71;
  // Only a run that is broken waits this long.
  static constexpr std::chrono::seconds kBound{300};

  TAddedSoundReading Hold(const UnicodeString& path, TSoundCheck check, const media::TSurveyProgress& progress) {
    if (IsMainThread()) {
      ReadOnMainThread = true;
      Judged.push_back(path);
      return ReadAddedSound(path, check, progress);
    }
    progress(50);
    {
      std::lock_guard lock(mutex_);
      held_ = path;
      served_ = 0;
    }
    // Two rounds: by the second the main thread has also been back in its
    // loop after the first (where a Cancel pressed in it is heard).
    for (int round = 1; round <= 2; ++round) {
      PostMessage(window_, kServe, 0, 0);
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, kBound, [&] { return served_ >= round; });
    }
    TAddedSoundReading reading = ReadAddedSound(path, check, progress);
    std::lock_guard lock(mutex_);
    Judged.push_back(path);
    if (reading.Survey.Cancelled) Stopped.push_back(path);
    held_.clear();
    return reading;
  }

  // Main thread.
  void Serve() {
    std::unique_lock lock(mutex_);
    if (served_ == 0) {
      TServed seen{held_};
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* progress = dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i))) {
          seen.ProgressShown = progress->Visible();
          seen.Position = progress->Position();
          seen.Max = progress->Max();
          if (!CancelIn.empty() && held_ == CancelIn) {
            lock.unlock();
            progress->btnCancel->Click();
            lock.lock();
          }
        }
      Served.push_back(seen);
      if (WhileHeld) {
        lock.unlock();
        WhileHeld();
        lock.lock();
      }
    }
    ++served_;
    changed_.notify_all();
  }

  HWND window_ = nullptr;
  TReadAddedSoundProc previous_;
  std::mutex mutex_;
  std::condition_variable changed_;
  UnicodeString held_;
  int served_ = 0;
};

}  // namespace soundchecktest
