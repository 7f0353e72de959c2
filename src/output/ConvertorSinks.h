#pragma once
// The build dialog's five sinks and its worker thread.
//
// The components call the sinks on their own threads (the movie maker on its
// encoding thread, the author, image maker and burner on the worker). A sink
// never touches the dialog: it posts WM_CONVERTOR_PROGRESS with what
// happened to the dialog's window, and the dialog applies it on the main
// thread. The sinks object is counted: a component may keep it after the
// dialog is gone; Detach (the dialog's destructor) makes it post nothing
// further.
#include <algorithm>
#include <atomic>
#include <functional>

#include "companions/include/COMSupport_TLB.h"
#include "companions/include/MovieMaker_TLB.h"
#include "companions/include/TaviBurn_TLB.h"
#include "core/KXClasses.h"
#include "platform/user/Windows.h"

class TConvertorForm;

// WM_CONVERTOR_PROGRESS's WParam; LParam carries the value.
enum class TBuildProgressKind : WPARAM {
  StepPosition = 0,   // the step bar to LParam (0..100)
  StepDone = 1,       // the step bar full, one step done
  AuthorStep = 2,     // LParam: the author's current step (low 16 bits) of its count (high 16 bits)
  AuthorPercent = 3,  // LParam: percent of the author's current step
  EraseStart = 4,     // a disc is being erased
  EraseEnd = 5,       // the erasing ended; burning goes on
  CheckPosition = 6,  // LParam: the copy whose files are checked (high 16 bits), the percent (low 16 bits)
};

class TConvertorSinks : public TComObject<TConvertorSinks, IMovieMakerEvents, IDVDAuthorProgress, IIsoProgressSink,
                                          IBurnProgressSink, IBurnEraseSink> {
public:
  TConvertorSinks() = default;

  // The window the sinks post to (nil: none); any thread.
  void SetWindow(HWND window) { window_.store(window); }
  void Detach() { window_.store(nullptr); }
  // What a copy is burned from is being checked: percent of it read (the
  // build's worker).
  void Checking(Integer copy, Integer percent) noexcept {
    Post(TBuildProgressKind::CheckPosition, (std::clamp<Integer>(copy, 0, 0x7FFF) << 16) | std::clamp(percent, 0, 100));
  }

  HRESULT OnEvent(Integer code, Integer value, Integer extra) noexcept override;
  HRESULT OnProgress(Integer kind, Integer a, Integer b) noexcept override;
  HRESULT OnMessage(const WideString& text) noexcept override;
  HRESULT OnProgress(Integer reserved, Integer value) noexcept override;
  HRESULT OnErase(Integer reserved, Integer state) noexcept override;

private:
  void Post(TBuildProgressKind kind, Integer value) noexcept;
  std::atomic<HWND> window_{nullptr};
};

// Runs a dialog's building (the build dialog's, the upload dialog's); made
// suspended and started by the dialog, which waits for it before it is freed.
class TMovieMakeThread : public TKXThread {
public:
  explicit TMovieMakeThread(std::function<void()> run) : TKXThread(true), run_(std::move(run)) {}

protected:
  void Execute() override { run_(); }

private:
  std::function<void()> run_;
};
