#include "model/SoundCheckedAdd.h"

#include <atomic>
#include <exception>
#include <utility>

#include "core/KXClasses.h"
#include "model/ProgressMsgForm.h"
#include "platform/vcl/Forms.h"

namespace {

// The bar's steps for each file of a run.
constexpr Integer kFileSteps = 100;

TReadAddedSoundProc& ReadProc() {
  static TReadAddedSoundProc proc;
  return proc;
}

// Reads one file's sound. The main thread learns that it ended from
// OnTerminate, which runs there; letting it go stops its survey at the
// next read and waits for it.
class TSoundCheckWorker : public TKXThread {
public:
  TSoundCheckWorker(UnicodeString file, TSoundCheck check, TReadAddedSoundProc read)
      : TKXThread(true), file_(std::move(file)), check_(check), read_(std::move(read)) {
    OnTerminate = [this](TObject*) { ended_ = true; };
  }
  ~TSoundCheckWorker() override {
    Stop();
    if (!Suspended()) WaitFor();
    RemoveQueuedEvents(this);
  }
  TSoundCheckWorker(const TSoundCheckWorker&) = delete;
  TSoundCheckWorker& operator=(const TSoundCheckWorker&) = delete;

  void Stop() { stop_.store(true); }
  // Main thread.
  bool Ended() const { return ended_; }
  // How far its survey has read at most.
  Integer Percent() const { return percent_.load(); }
  // Once it ended.
  const TAddedSoundReading& Reading() const { return reading_; }

protected:
  void Execute() override {
    const media::TSurveyProgress progress = [this](int percent) {
      // The bar never goes back (a survey reads some places again); the
      // main thread wakes to move it.
      if (percent > percent_.load()) {
        percent_.store(percent);
        Queue([] {});
      }
      return !stop_.load();
    };
    reading_ = read_ ? read_(file_, check_, progress) : ReadAddedSound(file_, check_, progress);
  }

private:
  const UnicodeString file_;
  const TSoundCheck check_;
  const TReadAddedSoundProc read_;
  TAddedSoundReading reading_;
  std::atomic<bool> stop_{false};
  std::atomic<Integer> percent_{0};
  bool ended_ = false;
};

// The reading of a file made on a worker while the main thread handles
// messages; the bar moves from base with the survey, and a Cancel stops it
// (the reading then says Cancelled).
TAddedSoundReading ReadWhileServing(TProgressMsgForm& progress, Integer base, const UnicodeString& file,
                                    TSoundCheck check) {
  TSoundCheckWorker worker(file, check, ReadProc());
  worker.Start();
  while (!worker.Ended()) {
    Application->HandleMessage();
    if (progress.Canceled) worker.Stop();
    progress.SetPosition(base + worker.Percent());
  }
  worker.WaitFor();
  if (const std::exception_ptr error = worker.FatalException()) std::rethrow_exception(error);
  return worker.Reading();
}

}  // namespace

bool RunSoundCheckedAdd(TProgressMsgForm& progress, const std::vector<UnicodeString>& files,
                        const TSoundCheckOf& check, const TAddJudgedFile& add) {
  progress.SetMax(static_cast<Integer>(files.size()) * kFileSteps);
  for (std::size_t n = 0; n < files.size(); ++n) {
    Application->ProcessMessages();
    if (progress.Canceled) return false;
    const Integer base = static_cast<Integer>(n) * kFileSteps;
    progress.SetPosition(base);
    const UnicodeString& file = files[n];
    const TSoundCheck what = check ? check(file) : TSoundCheck::None;
    TAddedSound sound;
    if (what != TSoundCheck::None) {
      const TAddedSoundReading reading = ReadWhileServing(progress, base, file, what);
      if (reading.Survey.Cancelled) return false;
      sound = AddedSoundOf(file, what, reading);
    }
    add(n, sound);
    progress.SetPosition(base + kFileSteps);
  }
  return true;
}

TReadAddedSoundProc SetReadAddedSoundProc(TReadAddedSoundProc proc) {
  return std::exchange(ReadProc(), std::move(proc));
}
