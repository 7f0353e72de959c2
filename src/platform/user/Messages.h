#pragma once
// Window-message basics without windows: per-thread message queues, thread
// timers, the main loop helpers and an injectable clock for the queues' waits.
//
// Every thread gets a message queue on its first call of a message function
// (GetMessage, PeekMessage, WaitMessage, SetTimer, ...). Messages for windows
// (hwnd != 0) are handed to the dispatcher that the window layer registers
// with SetWindowMessageDispatcher; this unit itself only knows thread
// messages and thread timers.
#include <atomic>
#include <cstdint>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/WinTypes.h"

struct HWND__;
using HWND = HWND__*;  // opaque window handle; 0 for thread messages
using UINT = std::uint32_t;
using LONG = std::int32_t;
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;


// A queued message.
struct TMsg {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;  // GetTickCount() when it was posted or generated
  POINT pt;
};

// A message as a window procedure sees it, with its result.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// The shortest timer interval; shorter ones are raised to it.
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;

// Raised by the window layer and its users when the system runs out of timers,
// handles and the like.
LUMIVO_EXCEPTION_CLASS(EOutOfResources, EOutOfMemory)

// ---- Clock -------------------------------------------------------------------
// The time source of message times, GetTickCount and timers.
class IClock {
public:
  virtual ~IClock() = default;
  virtual Int64 NowMs() const = 0;  // monotonic milliseconds
};

// A clock that moves only when told to; advancing it wakes every waiting
// message loop so that timers that became due fire.
class TFakeClock : public IClock {
public:
  explicit TFakeClock(Int64 startMs = 0) : now_(startMs) {}
  Int64 NowMs() const override { return now_.load(); }
  void Advance(Int64 ms);

private:
  std::atomic<Int64> now_;
};

// Installs the clock of all message queues (nil: the real monotonic clock).
// The caller keeps it alive while it is installed.
void SetMessageClock(IClock* clock);
IClock& MessageClock();
// Milliseconds of the message clock, wrapping at 2^32 as the platform's.
DWORD GetTickCount();

// ---- Posting and retrieving -------------------------------------------------
// False when the thread has no message queue (it never called a message
// function, or it has ended).
bool PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Posts a complete message (a window's, with its time and cursor position)
// to a thread's queue; false when the thread has no queue.
bool PostWindowMessage(DWORD threadId, const TMsg& msg);
// WM_QUIT with the exit code, retrieved once the posted messages are taken.
void PostQuitMessage(int exitCode);

// Order of retrieval: messages sent from other threads are dispatched first
// (never returned), then posted messages in order, then input events (turned
// into window messages by the input translator as they are reached), then
// WM_QUIT after PostQuitMessage, then WM_PAINT of a window that needs
// painting (asked from the paint query; it stays until the window is
// validated), then WM_TIMER of a due timer (at most one pending per timer).
// hwnd 0 takes every message of the thread, another hwnd only its own; the
// range min..max (0, 0 for all) limits the message numbers.
//
// Waits until a message arrives; false when it is WM_QUIT (its wParam is the
// exit code).
bool GetMessage(TMsg* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Does not wait; true when it returned a message (removed with PM_REMOVE).
bool PeekMessage(TMsg* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Waits until the queue holds a message or a timer is due.
void WaitMessage();
// hwnd 0: WM_TIMER with a timer procedure calls it (only for a live timer of
// this thread with that procedure); WM_NULL on the main thread runs the
// waiting synchronised calls. Window messages go to the window dispatcher.
LRESULT DispatchMessage(const TMsg* msg);

// ---- Window messages ------------------------------------------------------------
// The window layer's entry point: it delivers a posted or sent message to the
// window's procedure and leaves the result in message.Result.
using TWindowMessageDispatcher = void (*)(HWND hwnd, TMessage& message);
void SetWindowMessageDispatcher(TWindowMessageDispatcher dispatcher);
TWindowMessageDispatcher GetWindowMessageDispatcher();

// Delivers a message to a window of the given thread through the window
// dispatcher and returns its result. On the calling thread it is dispatched
// at once; for another thread it is dispatched when that thread next gets,
// peeks or waits for messages, and the caller waits, meanwhile handling the
// messages sent to itself (two threads sending to each other do not
// deadlock). 0 when the thread has no queue or ends before answering.
LRESULT SendMessageToThread(DWORD threadId, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Input, painting and outside event sources ------------------------------------
// Raw input (mouse and keyboard events of the display) waits in a thread's
// input queue behind its posted messages. The window layer's translator turns
// the first waiting event into a window message when it is reached: it picks
// the target window then (capture, hit test, focus), so that a handler that
// captures the mouse receives the moves queued after its button press. It
// returns false to drop the event. It runs outside every queue lock and may
// send messages.
using TInputTranslator = bool (*)(TMsg& msg);
void SetInputTranslator(TInputTranslator translator);
// False when the thread has no message queue.
bool PostInputEvent(DWORD threadId, const TMsg& event);
// Drops the waiting input events of the calling thread.
void FlushInputEvents();
// While held, the calling thread's input events wait in its queue, unread
// and in their order, and its loop takes its posted messages, paints and
// timers alone (nor does waiting input wake it); released, they are read
// as before. The window layer holds them while a modal dialog is not yet on
// the screen. Answers whether they were held before.
bool HoldInputEvents(bool held);
// A rule that keeps some input events of the calling thread waiting in its
// queue, unread and in their order, while the others are read past them
// (and wake its loop): it answers for an event, raw or already made a
// window message (cooked), whether it waits. It is asked under the queue's
// lock, so it must only read state. Nil: no event waits by rule. Answers
// the rule before.
using TInputWaitRule = bool (*)(const TMsg& event, bool cooked);
TInputWaitRule SetInputWaitRule(TInputWaitRule rule);
// Input held for the scope, then as it was (the calling thread's).
class TInputEventsHeld {
public:
  TInputEventsHeld() : was_(HoldInputEvents(true)) {}
  ~TInputEventsHeld() { HoldInputEvents(was_); }
  TInputEventsHeld(const TInputEventsHeld&) = delete;
  TInputEventsHeld& operator=(const TInputEventsHeld&) = delete;

private:
  bool was_;
};

// The window layer's source of WM_PAINT, asked for the calling thread (outside
// every queue lock) when no posted or input message is waiting: fills msg
// with WM_PAINT for a window of this thread that needs painting and passes
// the window filter, and returns true; false when none does.
using TPaintQuery = bool (*)(HWND filter, TMsg* msg);
void SetPaintQuery(TPaintQuery query);

// A source of events outside the queues, served by one thread's message loop:
// the display connection. Pump turns its pending events into messages (input
// events, posts) and runs on the serving thread whenever that thread looks
// for messages; a waiting loop also wakes when WaitFd becomes readable.
class IMessageSource {
public:
  virtual ~IMessageSource() = default;
  virtual void Pump() = 0;
  virtual int WaitFd() const = 0;  // -1: nothing to wait on
  // Events already read from the descriptor but not pumped yet: the loop must
  // not wait for the descriptor then.
  virtual bool HasPending() const { return false; }
};
// Makes the calling thread's loop serve the source (nil: none).
void SetThreadMessageSource(IMessageSource* source);
// Wakes the loop of the thread if it waits (used after a source got events
// from another thread).
void WakeThread(DWORD threadId);

// Removes the timers of a window (a destroyed window's timers must not fire
// into a reused handle slot).
void KillWindowTimers(HWND hwnd);
// Removes the posted and input messages of a window from the calling
// thread's queue.
void RemoveWindowMessages(HWND hwnd);

// ---- Timers -------------------------------------------------------------------------
using TIMERPROC = void (*)(HWND hwnd, UINT msg, UINT_PTR idEvent, DWORD time);
// A timer of the calling thread, serviced by that thread's message loop. With
// hwnd 0 the id is ignored and a new non-zero id is returned; with a window the
// id names the timer (setting it again replaces it) and is returned. WM_TIMER
// carries the id in wParam and the procedure in lParam. 0 when no timer could
// be made.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerFunc);
// False when the calling thread has no such timer.
bool KillTimer(HWND hwnd, UINT_PTR idEvent);

// ---- Main loop helpers -----------------------------------------------------------------
// Dispatches every waiting message and runs the synchronised calls until none
// is left. False when it took WM_QUIT (its exit code in *quitCode).
bool ProcessMessages(int* quitCode = nullptr);
// Dispatches one message or, when none is waiting, runs the synchronised calls
// or waits for the next message. False when it took WM_QUIT.
bool HandleMessage(int* quitCode = nullptr);
