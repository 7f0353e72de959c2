#pragma once
// A second X client for the tests of the X11 display: its own connection,
// written straight on Xlib, independent of the display's code. It owns the
// CLIPBOARD selection (answering from a thread of its own, in parts where the
// text is large), asks the selection's owner for a target (following parts),
// types keys through the XTEST extension, and holds or ends pointer grabs.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace x11peer {

struct Answer {
  bool answered = false;   // a SelectionNotify came
  bool refused = false;    // it named no property
  std::string type;        // the property's type, by name
  std::string bytes;       // its data (format 32 items as longs)
  bool incremental = false;  // it came in parts
  bool partSplitCharacter = false;  // a part began inside a UTF-8 character
  // MULTIPLE: per target asked for, its data, or "(refused)".
  std::vector<std::string> multiple;
};

class Peer {
public:
  Peer();  // Ok() tells whether the display opened
  ~Peer();
  bool Ok() const;

  // Owns CLIPBOARD with `bytes` offered as each of `targets` ("UTF8_STRING",
  // "STRING") and answers requests until destroyed or Silence(); parts of
  // `part` bytes where the text is larger.
  bool Own(std::string bytes, std::vector<std::string> targets, size_t part = 64 * 1024);
  // Owns CLIPBOARD but answers nothing.
  bool OwnSilently();
  // Stops answering (ownership stays).
  void Silence();

  // Asks the owner of CLIPBOARD for `target` on a thread of its own; Done()
  // becomes readable when the answer (or the peer's own time limit) is there.
  void StartRequest(const std::string& target);
  // MULTIPLE with these targets, each into a property of its own.
  void StartMultipleRequest(const std::vector<std::string>& targets);
  int DoneFd() const;
  bool RequestDone() const;
  Answer TakeAnswer();
  // The names of the atoms of a format-32 answer.
  std::vector<std::string> AtomNames(const std::string& longs);

  // Keyboard: maps the keysym to a free key code where no key has it, then
  // presses and releases its key (with Shift when asked) through XTEST.
  void Type(unsigned long keysym, bool shift = false);
  // Presses or releases the key of a keysym the keyboard map has, alone.
  void PressKey(unsigned long keysym, bool down);
  // Types the keys of keysyms the keyboard map has, each pressed and let go
  // the given milliseconds after the one before (the first: after the
  // peer's requests before): the server holds each back that long, so that
  // the keys carry the server's times of a user typing at that pace. Sent
  // without waiting; Sync waits until all are typed.
  struct TimedKey {
    unsigned long keysym;
    unsigned afterMs;
  };
  void TypeTimed(const std::vector<TimedKey>& keys);
  // Lets a key held down (PressKey) go afterMs from now, timed by the
  // server as TypeTimed, which repeats it meanwhile at the pace of
  // SetKeyRepeat. Sent without waiting.
  void ReleaseKeyAfter(unsigned long keysym, unsigned afterMs);
  // The server's repeat of a key held down: first after delayMs, then every
  // intervalMs; Peer's destructor puts back what was in force before.
  void SetKeyRepeat(unsigned delayMs, unsigned intervalMs);
  // Presses the keys of the key codes given in order, then lets them go in
  // the reverse order (AltGr, Shift, the key: the chord a user types),
  // whatever keysyms the layout in force gives them.
  void TypeChord(const std::vector<unsigned>& keycodes);
  // The keyboard, grabbed as a window manager grabs it for a key of its own
  // (its window menu): while held, key events go to the peer.
  bool GrabKeyboard();
  void UngrabKeyboard();
  // The window with the keyboard focus.
  unsigned long FocusWindow();
  // Shows a small window of the peer's own and gives it the keyboard focus,
  // as another program the user turns to: a moment (of the server's clock)
  // after the user's last key or click.
  void TakeFocus();
  // Moves the pointer to a place on the screen through XTEST.
  void MovePointer(int x, int y);
  // Clicks the left button there through XTEST.
  void Click(int x, int y);

  // The pointer: grabbed on a window of the peer's own (so that no other
  // client can have it) and let go again.
  bool GrabPointer();
  void UngrabPointer();
  // Unmaps another client's window, which ends a pointer grab it holds.
  void Unmap(unsigned long window);
  // Iconifies another client's window as a window manager does: WM_STATE
  // IconicState, then unmapped.
  void Iconify(unsigned long window);
  // Writes another client's _NET_WM_STATE as a window manager does: the
  // atoms named, or none; `remove` deletes the property instead (managers
  // that keep no empty list).
  void SetNetState(unsigned long window, const std::vector<std::string>& states, bool remove = false);
  // Moves and sizes another client's window (not framed by a manager).
  void Configure(unsigned long window, int x, int y, int width, int height);
  // Whether the window is mapped and viewable.
  bool Viewable(unsigned long window);
  // The names of a window's _NET_WM_WINDOW_TYPE atoms.
  std::vector<std::string> WindowTypes(unsigned long window);
  // What a window tells a window manager about its size (WM_NORMAL_HINTS)
  // and what the manager may do to it (_MOTIF_WM_HINTS).
  struct ManagerHints {
    bool minSize = false, maxSize = false;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    bool functions = false;  // the functions field is in force
    long functionBits = 0;   // MWM_FUNC_*: 2 resize, 4 move, 8 minimise, 16 maximise, 32 close
    long decorations = -1;   // -1: not given
  };
  ManagerHints Hints(unsigned long window);
  void Sync();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace x11peer
