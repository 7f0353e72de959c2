// The "EDIT" window class: its messages, the editing (typing, deleting,
// replacing the selection, the limit, the number-only, case and read-only
// rules), the undo history, keys and mouse, the clipboard and the context
// menu. The layout, scrolling and painting are in EditWindowView.cpp.
#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/user/Clipboard.h"
#include "platform/vcl/Controls.h"  // the WM_GETDLGCODE answers
#include "platform/vcl/EditWindowInternal.h"
#include "platform/vcl/WindowStateProp.h"

namespace editwnd {

namespace {

// Scrolls while the mouse selects outside the text; a number of its own, so
// that a control on the window can use the small ones for its timers.
constexpr UINT_PTR kSelectTimer = 0xED17;
// The selection timer ticks about twenty times a second, which sets the speed of scrolling while
// the mouse is held outside the text.
constexpr UINT kSelectTimerMs = 50;

TEditMenuTextSource menuTextSource = nullptr;

// Break is kept apart from Blank so that word moves and double clicks can stop at a line end while
// still skipping spaces.
enum class TCharClass { Blank, Break, Word, Punctuation };

// Sorts one UTF-16 unit. Whatever is not listed above 0x7F counts as Word, so letters of other
// scripts and both halves of a surrogate pair join the word around them.
TCharClass ClassOf(WideChar c) {
  if (c == u'\r' || c == u'\n') return TCharClass::Break;
  if (c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B)) return TCharClass::Blank;
  if (c < 0x80) {
    const bool word = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    return word ? TCharClass::Word : TCharClass::Punctuation;
  }
  if ((c >= 0x2010 && c <= 0x206F) || (c >= 0x3001 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) ||
      (c >= 0xFF01 && c <= 0xFF0F) || c == 0x00AB || c == 0x00BB || c == 0x00BF || c == 0x00A1)
    return TCharClass::Punctuation;
  return TCharClass::Word;
}

bool IsHighSurrogate(WideChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WideChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The next position where the caret may stand. Stepping over the unset entries of e.stops keeps
// the caret out of the middle of a cluster; the end of the text is accepted without a lookup.
int NextStop(const TEditState& e, int p) {
  const int length = e.Length();
  if (p >= length) return length;
  ++p;
  while (p < length && !e.stops[static_cast<size_t>(p)]) ++p;
  return p;
}

// The mirror of NextStop; position 0 is accepted without a lookup, so the loop ends even if no
// stop is marked.
int PrevStop(const TEditState& e, int p) {
  if (p <= 0) return 0;
  --p;
  while (p > 0 && !e.stops[static_cast<size_t>(p)]) --p;
  return p;
}

// A position on a caret stop (a position inside a cluster moves to its start).
int Snap(const TEditState& e, int p) {
  // Clamping first lets callers such as EM_SETSEL pass positions beyond either end.
  p = std::clamp(p, 0, e.Length());
  while (p > 0 && !e.stops[static_cast<size_t>(p)]) --p;
  return p;
}

// p must be a character's position, below Length(); callers test for the end of the text first.
TCharClass ClassAt(const TEditState& e, int p) { return ClassOf(e.text[static_cast<size_t>(p)]); }

// The start of the next word: past the word (or punctuation run) the caret
// is in, then past blanks; a line break is a step of its own.
int WordRight(const TEditState& e, int p) {
  // In "foo, bar" the steps from 0 go to 3 (before the comma), then to 5 (past the comma and the
  // blank), then to 8. Starting on a blank, only the blanks are skipped.
  const int length = e.Length();
  if (p >= length) return length;
  const TCharClass first = ClassAt(e, p);
  if (first == TCharClass::Break) return NextStop(e, p);
  if (first != TCharClass::Blank)
    while (p < length && ClassAt(e, p) == first) p = NextStop(e, p);
  while (p < length && ClassAt(e, p) == TCharClass::Blank) p = NextStop(e, p);
  return p;
}

// The start of the word before the caret (blanks and line breaks skipped).
int WordLeft(const TEditState& e, int p) {
  // Each test looks at the character before p. In "foo, bar" the steps from 8 go to 5, then past
  // the blank and over the comma to 3, then to 0.
  while (p > 0) {
    const TCharClass c = ClassAt(e, PrevStop(e, p));
    if (c != TCharClass::Blank && c != TCharClass::Break) break;
    p = PrevStop(e, p);
  }
  if (p == 0) return 0;
  const TCharClass word = ClassAt(e, PrevStop(e, p));
  while (p > 0 && ClassAt(e, PrevStop(e, p)) == word) p = PrevStop(e, p);
  return p;
}

// The run of characters of one class around a position (a double click's word).
void WordAround(const TEditState& e, int p, int& start, int& end) {
  const int length = e.Length();
  if (length == 0) {
    start = end = 0;
    return;
  }
  // At the end of the text or on a line break, the character before is used instead, so a double
  // click to the right of a line's last word selects that word: in "ab\r\ncd", position 2 gives 0
  // to 2.
  if (p >= length || ClassAt(e, p) == TCharClass::Break) p = PrevStop(e, std::min(p, length));
  // Still on a break means there is no word to take, and the range stays empty.
  if (ClassAt(e, p) == TCharClass::Break) {
    start = end = p;
    return;
  }
  const TCharClass c = ClassAt(e, p);
  start = p;
  while (start > 0 && ClassAt(e, PrevStop(e, start)) == c) start = PrevStop(e, start);
  end = p;
  while (end < length && ClassAt(e, end) == c) end = NextStop(e, end);
}

UnicodeString MenuText(const char16_t* id, const char16_t* fallback) { return EditMenuText(id, fallback); }

// Applied wherever text enters: on creation, on WM_SETTEXT and in ReplaceSelection. Uppercase wins
// if both styles are set.
UnicodeString CaseMapped(const TEditState& e, const UnicodeString& s) {
  const DWORD style = e.Style();
  if (style & ES_UPPERCASE) return AnsiUpperCase(s);
  if (style & ES_LOWERCASE) return AnsiLowerCase(s);
  return s;
}

// Lays the text out again after a change of its size, style, font or
// margins, keeping the caret in view.
void Relayout(TEditState& e, bool redraw = true) {
  // Layout comes first because the later steps work from its lines, and PlaceCaret last because
  // ScrollCaret may have moved the view.
  Layout(e);
  UpdateScrollBars(e);
  ScrollCaret(e);
  if (redraw) InvalidateRect(e.hwnd, nullptr, true);
  PlaceCaret(e);
}

void Changed(TEditState& e) {
  // The text, selection and history must be final before this is called, since the parent may read
  // them back while it handles the notices. Callers therefore make it their last change.
  Relayout(e);
  Notify(e, EN_UPDATE);
  Notify(e, EN_CHANGE);
}

void SelectionChanged(TEditState& e, int oldAnchor, int oldCaret) {
  // Moving the caret closes the run of typing, so the next typed character starts an undo step of
  // its own.
  e.typingOpen = false;
  ScrollCaret(e);
  // A full repaint is needed only if there was a selection before or there is one now; a bare
  // caret move just places the caret.
  if (oldAnchor != oldCaret || e.HasSelection()) InvalidateRect(e.hwnd, nullptr, true);
  PlaceCaret(e);
}

// Every selection change but a line move forgets the column line moves keep.
void SetSelection(TEditState& e, int anchor, int caret) {
  // The old pair is kept for SelectionChanged, which needs it to tell whether an old highlight has
  // to be wiped. anchor is the fixed end and caret the moving one, so anchor may be the larger.
  const int oldAnchor = e.anchor, oldCaret = e.caret;
  e.desiredX = -1;
  e.anchor = Snap(e, anchor);
  e.caret = Snap(e, caret);
  SelectionChanged(e, oldAnchor, oldCaret);
}

void MoveCaret(TEditState& e, int target, bool extend) {
  // Extending keeps the anchor; otherwise both ends land on the target and the selection
  // collapses.
  SetSelection(e, extend ? e.anchor : target, target);
}

// Replaces the selection, within the limit (EN_MAXTEXT when the text had
// to be cut); false when nothing changed.
bool ReplaceSelection(TEditState& e, UnicodeString insert, bool undoable, bool typing) {
  // Case is mapped before anything is measured or stored, so the limit check and the undo step see
  // the text that really goes in.
  insert = CaseMapped(e, insert);
  const int from = e.SelStart(), to = e.SelEnd();
  // The selected characters make room for new ones: with a limit of 10, a length of 9 and 2
  // selected, 10 - (9 - 2) leaves 3.
  const long room = static_cast<long>(e.limit) - (e.Length() - (to - from));
  if (static_cast<long>(insert.size()) > room) {
    // room is negative when the text is already over the limit, which can happen because
    // SetAllText does not apply it.
    size_t keep = static_cast<size_t>(std::max(0L, room));
    // Cutting in front of a low surrogate would leave half a character, so its high half goes too.
    if (keep > 0 && keep < insert.size() && IsLowSurrogate(insert[keep])) --keep;
    insert.resize(keep);
    Notify(e, EN_MAXTEXT);
  }
  // If the limit cut the insertion to nothing but something is selected, the selection is still
  // deleted.
  if (insert.empty() && from == to) return false;
  TEditStep step;
  // Holds what is needed to go both ways: the text taken out, the text put in, and the selection
  // to restore on undo.
  step.pos = from;
  step.removed = e.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  step.inserted = insert;
  step.anchorBefore = e.anchor;
  step.caretBefore = e.caret;
  step.typing = typing;
  if (!undoable) {
    // A change that is not recorded shifts the text under the stored steps, whose positions would
    // then point at the wrong characters, so the history is dropped.
    e.undo.clear();
  } else if (typing && e.typingOpen && !e.undo.empty() && e.undo.back().typing && step.removed.empty() &&
             e.undo.back().pos + static_cast<int>(e.undo.back().inserted.size()) == from) {
    // Typed characters join the previous step when they continue right where it ended and replace
    // nothing. Selecting "ab" and typing "x", "y" makes one step that removes "ab" and inserts
    // "xy"; one undo brings "ab" back.
    e.undo.back().inserted += insert;
  } else {
    e.undo.push_back(std::move(step));
  }
  // The undone steps were recorded against the text before this change and can't be replayed on
  // it.
  e.redo.clear();
  e.text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insert);
  e.anchor = e.caret = from + static_cast<int>(insert.size());
  e.modified = true;
  // Leaves the step open for the next typed character; pasting, deleting and unrecorded changes
  // close it.
  e.typingOpen = typing && undoable;
  Changed(e);
  return true;
}

// Takes the last step of `from` and moves it onto `to`: forward makes its
// change again (redo), else puts back what it removed (undo).
bool Replay(TEditState& e, std::vector<TEditStep>& from, std::vector<TEditStep>& to, bool forward) {
  // Steps must be replayed strictly from the top of the stack, because each position is valid only
  // for the text as it stood right after or right before that step.
  if (from.empty()) return false;
  TEditStep step = std::move(from.back());
  from.pop_back();
  // in and out refer into step, so the step is moved to the other stack only after the text and
  // caret have been updated.
  const UnicodeString& out = forward ? step.removed : step.inserted;
  const UnicodeString& in = forward ? step.inserted : step.removed;
  e.text.replace(static_cast<size_t>(step.pos), out.size(), in);
  if (forward) {
    e.anchor = e.caret = step.pos + static_cast<int>(in.size());
  } else {
    // Undo restores the selection as it was before the change, whereas redo puts the caret behind
    // the inserted text.
    e.anchor = step.anchorBefore;
    e.caret = step.caretBefore;
  }
  e.modified = true;
  e.typingOpen = false;
  to.push_back(std::move(step));
  Changed(e);
  return true;
}

bool Undo(TEditState& e) { return Replay(e, e.undo, e.redo, false); }
bool Redo(TEditState& e) { return Replay(e, e.redo, e.undo, true); }

void SetAllText(TEditState& e, const UnicodeString& text) {
  // Replaces everything as a fresh start: no undo, the view back at the top left and the modified
  // flag cleared. The length limit is not applied, but EN_UPDATE and EN_CHANGE are still sent.
  e.text = CaseMapped(e, text);
  e.anchor = e.caret = 0;
  e.firstLine = 0;
  e.xOffset = 0;
  e.undo.clear();
  e.redo.clear();
  e.typingOpen = false;
  e.modified = false;
  Changed(e);
}

// Read from the window style each time, so there is no second flag to keep in step with
// EM_SETREADONLY.
bool ReadOnly(const TEditState& e) { return (e.Style() & ES_READONLY) != 0; }

UnicodeString SelectedText(const TEditState& e) {
  return e.text.substr(static_cast<size_t>(e.SelStart()), static_cast<size_t>(e.SelEnd() - e.SelStart()));
}

void Copy(TEditState& e) {
  // A password box keeps its text off the clipboard; Cut refuses for the same reason.
  if (e.HasSelection() && !e.Password()) SetClipboardText(SelectedText(e));
}

void Cut(TEditState& e) {
  if (!e.HasSelection() || e.Password() || ReadOnly(e)) return;
  Copy(e);
  ReplaceSelection(e, UnicodeString(), true, false);
}

bool AllDigits(const UnicodeString& s) {
  // ASCII digits only: signs, separators and spaces fail. An empty string passes.
  return std::all_of(s.begin(), s.end(), [](WideChar c) { return c >= u'0' && c <= u'9'; });
}

void Paste(TEditState& e) {
  UnicodeString text;
  if (ReadOnly(e) || !GetClipboardText(text) || text.empty()) return;
  if (!e.Multi()) {
    // A single-line box takes the text up to the first line break. This runs before the digit
    // check, so "12\r\nabc" can be pasted as "12" into a number-only box.
    const size_t cut = text.find_first_of(u"\r\n");
    if (cut != UnicodeString::npos) text.resize(cut);
  }
  // One wrong character refuses the whole paste; the digits are not picked out of it.
  if ((e.Style() & ES_NUMBER) && !AllDigits(text)) {
    MessageBeep(MB_OK);
    return;
  }
  ReplaceSelection(e, text, true, false);
}

void Clear(TEditState& e) {
  if (!ReadOnly(e)) ReplaceSelection(e, UnicodeString(), true, false);
}

// ---- Keys
void MoveLines(TEditState& e, int delta, bool extend) {
  // Moves the caret by lines while aiming at a fixed column, so passing through a short line
  // doesn't lose the column.
  const int line = LineOf(e, e.caret);
  // desiredX includes the scroll offset, while PosOf and CharInLine work in window coordinates.
  // With desiredX 120 and xOffset 20, the target x is 100.
  const int x = e.desiredX >= 0 ? e.desiredX - e.xOffset : PosOf(e, e.caret).x;
  const int keep = x + e.xOffset;
  const int target = std::clamp(line + delta, 0, static_cast<int>(e.lines.size()) - 1);
  MoveCaret(e, CharInLine(e, target, x), extend);
  // MoveCaret goes through SetSelection, which resets desiredX, so it is stored again afterwards.
  e.desiredX = keep;
}

void KeyDown(TEditState& e, UINT vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool multi = e.Multi();
  // Every key forgets the column at first; only the line moves further down put the saved value
  // back.
  const int desired = e.desiredX;
  e.desiredX = -1;
  switch (vk) {
    case VK_LEFT:
      // A plain arrow with a selection collapses it to the edge on that side instead of moving one
      // step from the caret.
      if (!shift && e.HasSelection() && !ctrl) MoveCaret(e, e.SelStart(), false);
      else MoveCaret(e, ctrl ? WordLeft(e, e.caret) : PrevStop(e, e.caret), shift);
      break;
    case VK_RIGHT:
      if (!shift && e.HasSelection() && !ctrl) MoveCaret(e, e.SelEnd(), false);
      else MoveCaret(e, ctrl ? WordRight(e, e.caret) : NextStop(e, e.caret), shift);
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // With one line, Up and Down act like Left and Right, and the page keys do nothing.
      if (!multi) {
        if (vk == VK_UP) MoveCaret(e, PrevStop(e, e.caret), shift);
        if (vk == VK_DOWN) MoveCaret(e, NextStop(e, e.caret), shift);
        break;
      }
      const int page = VisibleLines(e);
      const int delta = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -page : page;
      e.desiredX = desired;
      // The view is moved by the same page as the caret before the caret moves, so the caret keeps
      // its place in the window where the text allows it.
      if (vk == VK_PRIOR || vk == VK_NEXT) ScrollTo(e, e.firstLine + delta, e.xOffset);
      MoveLines(e, delta, shift);
      break;
    }
    case VK_HOME: {
      const TLine& line = e.lines[static_cast<size_t>(LineOf(e, e.caret))];
      MoveCaret(e, ctrl || !multi ? 0 : line.start, shift);
      break;
    }
    case VK_END: {
      const int index = LineOf(e, e.caret);
      const TLine& line = e.lines[static_cast<size_t>(index)];
      int end = line.start + line.length;
      // No break characters lie between this line and the next, so its end is also the next line's
      // start. Stepping back one stop keeps the caret on this line: with start 0, length 6 and
      // next 6, End goes to 5.
      const bool wrapped = line.next == end && index + 1 < static_cast<int>(e.lines.size());
      if (wrapped && line.length > 0) end = PrevStop(e, end);
      MoveCaret(e, ctrl || !multi ? e.Length() : end, shift);
      break;
    }
    case VK_DELETE:
      if (shift) {
        Cut(e);
      } else if (ReadOnly(e)) {
        MessageBeep(MB_OK);
      } else {
        // Without a selection, the next cluster is selected and then removed by the common path.
        // At the end of the text both ends stay equal and ReplaceSelection does nothing.
        if (!e.HasSelection()) e.anchor = NextStop(e, e.caret);
        ReplaceSelection(e, UnicodeString(), true, false);
      }
      break;
    case VK_INSERT:
      if (shift) Paste(e);
      else if (ctrl) Copy(e);
      break;
    // Alt has to be up, because AltGr is reported as Ctrl+Alt and its characters must not select
    // the text.
    case 'A':
      // Select all on the key itself, not only on its Ctrl+A character: a
      // box that lets only digits through its key filter still selects all.
      if (ctrl && GetKeyState(VK_MENU) >= 0) SetSelection(e, 0, e.Length());
      break;
    default: break;
  }
}

void Char(TEditState& e, WideChar c) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  // The editing shortcuts arrive as control characters and are handled before the filters below,
  // which would otherwise drop them.
  switch (c) {
    case 0x01: SetSelection(e, 0, e.Length()); return;  // Ctrl+A
    case 0x03: Copy(e); return;                           // Ctrl+C
    case 0x16: Paste(e); return;                          // Ctrl+V
    case 0x18: Cut(e); return;                            // Ctrl+X
    case 0x19: Redo(e); return;                           // Ctrl+Y
    case 0x1A:                                            // Ctrl+Z, Ctrl+Shift+Z
      if (shift) Redo(e);
      else Undo(e);
      return;
    default: break;
  }
  UnicodeString insert;
  if (c == u'\b') {
    if (ReadOnly(e)) {
      MessageBeep(MB_OK);
      return;
    }
    // Same method as Delete, toward the start: the whole cluster before the caret is selected and
    // removed.
    if (!e.HasSelection()) e.anchor = PrevStop(e, e.caret);
    ReplaceSelection(e, UnicodeString(), true, false);
    return;
  }
  if (c == u'\r') {
    if (!e.Multi()) return;
    insert = u"\r\n";
  } else if (c == u'\t') {
    if (!e.Multi()) return;
    insert = u"\t";
  } else if (c < 0x20 || c == 0x7F) {
    return;
  } else if (IsHighSurrogate(c)) {
    // A character outside the basic plane arrives as two WM_CHAR messages. The first half waits
    // here, so that the pair is inserted, checked against the limit and undone as one.
    e.pendingHigh = c;
    return;
  } else if (IsLowSurrogate(c)) {
    // A low half without its partner is dropped, as it can't form a character.
    if (!e.pendingHigh) return;
    insert = UnicodeString{e.pendingHigh, c};
  } else {
    insert = UnicodeString(1, c);
  }
  // Reached with any insertable character, so a high half that was followed by something else is
  // forgotten.
  e.pendingHigh = 0;
  // Tab and Return are not digits, so a number-only multi-line box refuses them too.
  if (ReadOnly(e) || ((e.Style() & ES_NUMBER) && !AllDigits(insert))) {
    MessageBeep(MB_OK);
    return;
  }
  ReplaceSelection(e, insert, true, true);
}

// ---- Mouse
POINT ClampToRect(const TEditState& e, POINT pt) {
  // The inner max keeps the upper bound from falling below the lower one in an empty rectangle,
  // which std::clamp does not allow.
  pt.x = std::clamp<LONG>(pt.x, e.rect.left, std::max(e.rect.left, e.rect.right - 1));
  pt.y = std::clamp<LONG>(pt.y, e.rect.top, std::max(e.rect.top, e.rect.top + VisibleLines(e) * e.lineHeight - 1));
  return pt;
}

// Used by both mouse moves and timer ticks. Clamping lets a pointer outside the box still select
// up to the nearest visible character.
void ExtendTo(TEditState& e, POINT pt) {
  const int p = CharAt(e, ClampToRect(e, pt));
  if (!e.wordTracking) {
    SetSelection(e, e.anchor, p);
    return;
  }
  int start = 0, end = 0;
  WordAround(e, p, start, end);
  // After a double click the selection grows by whole words and keeps the first one. With the
  // first word at 4 to 7, dragging into 0 to 3 gives anchor 7 and caret 0; dragging into 8 to 11
  // gives anchor 4 and caret 11.
  if (p < e.wordStart) SetSelection(e, e.wordEnd, start);
  else SetSelection(e, e.wordStart, std::max(end, e.wordEnd));
}

void StartTracking(TEditState& e) {
  e.tracking = true;
  // Capture brings in the moves made outside the window, and the timer covers a pointer that rests
  // there and so sends no moves.
  SetCapture(e.hwnd);
  SetTimer(e.hwnd, kSelectTimer, kSelectTimerMs, nullptr);
}

void StopTracking(TEditState& e) {
  if (!e.tracking) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window; that handler
  // then finds nothing left to do.
  e.tracking = false;
  KillTimer(e.hwnd, kSelectTimer);
  if (GetCapture() == e.hwnd) ReleaseCapture();
}

void ButtonDown(TEditState& e, POINT pt, WPARAM keys, bool twice) {
  if (GetFocus() != e.hwnd) SetFocus(e.hwnd);
  if (!IsWindow(e.hwnd) || StateOf(e.hwnd) != &e) return;
  e.desiredX = -1;
  // Kept in window coordinates for SelectTick, which has no mouse message of its own to read.
  e.mouse = pt;
  const int p = CharAt(e, ClampToRect(e, pt));
  e.wordTracking = twice;
  if (twice) {
    WordAround(e, p, e.wordStart, e.wordEnd);
    SetSelection(e, e.wordStart, e.wordEnd);
  } else {
    // Shift+click keeps the anchor and extends to the click; a plain click starts a new, empty
    // selection there.
    SetSelection(e, (keys & MK_SHIFT) ? e.anchor : p, p);
  }
  StartTracking(e);
}

// While the mouse selects outside the text, each tick scrolls one line (or
// a few characters) toward it and extends the selection.
void SelectTick(TEditState& e) {
  if (!e.tracking) return;
  int first = e.firstLine, x = e.xOffset;
  if (e.Multi()) {
    if (e.mouse.y < e.rect.top) --first;
    else if (e.mouse.y >= e.rect.top + VisibleLines(e) * e.lineHeight) ++first;
  }
  // Wrapped text fits the width, so only unwrapped text scrolls sideways.
  if (!e.Wraps()) {
    if (e.mouse.x < e.rect.left) x -= e.averageWidth * 2;
    else if (e.mouse.x >= e.rect.right) x += e.averageWidth * 2;
  }
  // The pointer is within the visible text, where WM_MOUSEMOVE already does the selecting.
  if (first == e.firstLine && x == e.xOffset) return;
  ScrollTo(e, first, x);
  ExtendTo(e, e.mouse);
}

// ---- Scroll bars
void ScrollMessage(TEditState& e, bool vertical, WORD code, int thumb) {
  // Vertical positions count lines and horizontal ones pixels. The targets are not limited here:
  // SB_LINEUP at the top asks for line -1, so ScrollTo has to bring them into range.
  if (vertical) {
    const int page = VisibleLines(e);
    int first = e.firstLine;
    switch (code) {
      case SB_LINEUP: --first; break;
      case SB_LINEDOWN: ++first; break;
      case SB_PAGEUP: first -= page; break;
      case SB_PAGEDOWN: first += page; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: first = thumb; break;
      case SB_TOP: first = 0; break;
      case SB_BOTTOM: first = static_cast<int>(e.lines.size()); break;
      default: return;
    }
    ScrollTo(e, first, e.xOffset);
    return;
  }
  const int page = e.rect.right - e.rect.left;
  int x = e.xOffset;
  switch (code) {
    case SB_LINELEFT: x -= e.averageWidth; break;
    case SB_LINERIGHT: x += e.averageWidth; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = thumb; break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = e.maxWidth; break;
    default: return;
  }
  ScrollTo(e, e.firstLine, x);
}

// ---- Context menu
void ContextMenu(TEditState& e, LPARAM lParam) {
  if (GetFocus() != e.hwnd) SetFocus(e.hwnd);
  HWND hwnd = e.hwnd;
  if (!IsWindow(hwnd) || StateOf(hwnd) != &e) return;
  POINT pt = PointFromLParam(lParam);
  // This position means the menu was asked for from the keyboard, so it opens one line below the
  // caret, converted to screen coordinates like a mouse position.
  if (pt.x == -1 && pt.y == -1) {
    pt = PosOf(e, e.caret);
    pt.y += e.lineHeight;
    ClientToScreen(hwnd, &pt);
  }
  const bool readOnly = ReadOnly(e), password = e.Password(), selection = e.HasSelection();
  const auto state = [](bool enabled) { return enabled ? MF_STRING : MF_STRING | MF_GRAYED; };
  HMENU menu = CreatePopupMenu();
  // Commands other than Select All are sent back to the window as message numbers, so a new item
  // needs an id that Handle answers as a message.
  AppendMenu(menu, state(!e.undo.empty() && !readOnly), EDIT_MENU_UNDO,
             MenuText(u"EditMenu_Undo", u"&Undo").c_str());
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, state(selection && !readOnly && !password), EDIT_MENU_CUT,
             MenuText(u"EditMenu_Cut", u"Cu&t").c_str());
  AppendMenu(menu, state(selection && !password), EDIT_MENU_COPY, MenuText(u"EditMenu_Copy", u"&Copy").c_str());
  AppendMenu(menu, state(!readOnly && ClipboardHasText()), EDIT_MENU_PASTE,
             MenuText(u"EditMenu_Paste", u"&Paste").c_str());
  AppendMenu(menu, state(selection && !readOnly), EDIT_MENU_DELETE,
             MenuText(u"EditMenu_Delete", u"&Delete").c_str());
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, state(e.Length() > 0 && !(e.SelStart() == 0 && e.SelEnd() == e.Length())), EDIT_MENU_SELECTALL,
             MenuText(u"EditMenu_SelectAll", u"Select &All").c_str());
  // TPM_RETURNCMD hands the choice back as the result instead of posting WM_COMMAND; 0 means the
  // menu was dismissed.
  const UINT command = TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, pt.x,
                                        pt.y, hwnd, nullptr);
  DestroyMenu(menu);
  // The menu runs its own message loop, in which the window may be destroyed; from here on the
  // code uses the local hwnd and leaves e alone.
  if (!command || !IsWindow(hwnd)) return;
  // Through the window, so that a control on it sees the command as a message.
  if (command == EDIT_MENU_SELECTALL) SendMessage(hwnd, EM_SETSEL, 0, -1);
  else SendMessage(hwnd, command, 0, 0);
}

// ---- Messages of lines and positions
LRESULT LineLength(const TEditState& e, int index) {
  // index is a character position, not a line number; the answer is the length of the line holding
  // it.
  if (index >= 0) {
    const TLine& line = e.lines[static_cast<size_t>(LineOf(e, std::min(index, e.Length())))];
    return line.length;
  }
  // -1: the characters on the selection's lines that are not selected.
  const TLine& first = e.lines[static_cast<size_t>(LineOf(e, e.SelStart()))];
  const TLine& last = e.lines[static_cast<size_t>(LineOf(e, e.SelEnd()))];
  // With a single line of 10 characters and 3 to 7 selected, this gives 3 + 3 = 6. The max covers
  // a selection that ends past the line's own characters.
  return (e.SelStart() - first.start) + std::max(0, last.start + last.length - e.SelEnd());
}

LRESULT GetLine(const TEditState& e, int index, WideChar* buffer) {
  if (!buffer) return 0;
  // The caller passes the buffer's size in its first character, so it must be read before the copy
  // overwrites it.
  const int size = static_cast<int>(static_cast<Word>(buffer[0]));
  if (!e.Multi()) index = 0;
  if (index < 0 || index >= static_cast<int>(e.lines.size())) return 0;
  const TLine& line = e.lines[static_cast<size_t>(index)];
  const int n = std::min(size, line.length);
  std::copy_n(e.text.data() + line.start, n, buffer);
  // A line that fills the buffer gets no terminator; callers have to go by the returned count.
  if (n < size) buffer[n] = 0;
  return n;
}

LRESULT CopyText(const TEditState& e, WPARAM size, LPARAM lParam) {
  auto* buffer = reinterpret_cast<WideChar*>(lParam);
  if (!buffer || size == 0) return 0;
  // size includes the terminator: with size 4, "hello" is copied as "hel" plus a zero, and the
  // result is 3.
  const size_t n = std::min<size_t>(e.text.size(), size - 1);
  std::copy_n(e.text.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

void SetMargins(TEditState& e, WPARAM flags, LPARAM value) {
  // Compared as a whole before the single bits are tested, since this value also contains the left
  // and right flags.
  if (flags == EC_USEFONTINFO) {
    e.leftMargin = e.rightMargin = std::max(1, e.averageWidth / 4);
  } else {
    if (flags & EC_LEFTMARGIN) e.leftMargin = LOWORD(static_cast<std::uintptr_t>(value));
    if (flags & EC_RIGHTMARGIN) e.rightMargin = HIWORD(static_cast<std::uintptr_t>(value));
  }
  Relayout(e);
}

void SetFormatRect(TEditState& e, const RECT* rect, bool redraw) {
  // A null rectangle gives up the caller's own and lets the layout go back to its default.
  e.customRect = rect != nullptr;
  if (rect) e.rect = *rect;
  Relayout(e, redraw);
}

void ChangeStyle(TEditState& e, DWORD bits, bool on) {
  const DWORD style = e.Style();
  const DWORD wanted = on ? style | bits : style & ~bits;
  // Setting the style sends WM_STYLECHANGED, which lays the text out again; an unchanged style is
  // skipped to spare that work.
  if (wanted != style) SetWindowLong(e.hwnd, GWL_STYLE, static_cast<LONG>(wanted));
}

void PaintMessage(TEditState& e, HDC given) {
  // The caret is hidden while the text is drawn, so that its blinking does not leave marks; the
  // ShowCaret at the end must balance this call.
  HideCaret(e.hwnd);
  if (given) {
    Paint(e, given);
  } else {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(e.hwnd, &ps);
    if (dc) Paint(e, dc);
    EndPaint(e.hwnd, &ps);
  }
  ShowCaret(e.hwnd);
}

LRESULT Handle(TEditState& e, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = e.hwnd;
  switch (msg) {
    case WM_CREATE:
      Layout(e);
      UpdateScrollBars(e);
      return 0;
    case WM_SIZE:
    case WM_STYLECHANGED: Relayout(e); return 0;
    case WM_SETFONT:
      e.font = reinterpret_cast<HFONT>(wParam);
      // The new line height has to be known before the caret is made again at that height. The
      // fresh caret starts hidden, hence the ShowCaret.
      Layout(e);
      if (e.focused) {
        CreateCaret(hwnd, nullptr, 1, e.lineHeight);
        ShowCaret(hwnd);
      }
      Relayout(e, lParam != 0);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_PAINT: PaintMessage(e, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_PRINTCLIENT: Paint(e, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_ERASEBKGND: return 1;  // the background is painted with the text
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // A multi-line box takes Return for its lines; Escape it has no use
      // for, so it goes on to the dialog (its Cancel button).
      const auto* asked = reinterpret_cast<const TMsg*>(lParam);
      const bool escape = asked && asked->message == WM_KEYDOWN && asked->wParam == VK_ESCAPE;
      if (e.Multi() && !escape) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT:
      SetAllText(e, lParam ? UnicodeString(reinterpret_cast<LPCWSTR>(lParam)) : UnicodeString());
      return 1;
    case WM_GETTEXT: return CopyText(e, wParam, lParam);
    case WM_GETTEXTLENGTH: return e.Length();
    case WM_SETFOCUS:
      e.focused = true;
      // The caret is a shared resource, so it is created when focus arrives and destroyed when it
      // leaves.
      CreateCaret(hwnd, nullptr, 1, e.lineHeight);
      PlaceCaret(e);
      ShowCaret(hwnd);
      if (e.HasSelection()) InvalidateRect(hwnd, nullptr, true);
      Notify(e, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focused = false;
      // A half-entered surrogate pair must not join a character typed after the focus returns.
      e.pendingHigh = 0;
      StopTracking(e);
      DestroyCaret();
      if (e.HasSelection()) InvalidateRect(hwnd, nullptr, true);
      Notify(e, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, true); return 0;
    case WM_KEYDOWN: KeyDown(e, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: Char(e, static_cast<WideChar>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ButtonDown(e, PointFromLParam(lParam), wParam, msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      if (e.tracking) {
        e.mouse = PointFromLParam(lParam);
        ExtendTo(e, e.mouse);
      }
      return 0;
    case WM_LBUTTONUP: StopTracking(e); return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the capture, so tracking ends without ReleaseCapture, which would
      // take it away from the new holder.
      if (reinterpret_cast<HWND>(lParam) != hwnd && e.tracking) {
        e.tracking = false;
        KillTimer(hwnd, kSelectTimer);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kSelectTimer) SelectTick(e);
      return 0;
    case WM_MOUSEWHEEL:
      // One notch of the wheel moves three lines; a positive delta scrolls toward the start.
      if (e.Multi()) ScrollTo(e, e.firstLine - GET_WHEEL_DELTA_WPARAM(wParam) * 3 / WHEEL_DELTA, e.xOffset);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      ScrollMessage(e, msg == WM_VSCROLL, LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
      return 0;
    case WM_CONTEXTMENU: ContextMenu(e, lParam); return 0;
    case WM_CUT: Cut(e); return 0;
    case WM_COPY: Copy(e); return 0;
    case WM_PASTE: Paste(e); return 0;
    case WM_CLEAR: Clear(e); return 0;
    case WM_UNDO:
    case EM_UNDO: return Undo(e) ? 1 : 0;
    case EM_REDO: return Redo(e) ? 1 : 0;
    case EM_CANUNDO: return e.undo.empty() ? 0 : 1;
    case EM_CANREDO: return e.redo.empty() ? 0 : 1;
    case EM_EMPTYUNDOBUFFER:
      e.undo.clear();
      e.redo.clear();
      // Without this, typing would still be marked as continuing a step that no longer exists.
      e.typingOpen = false;
      return 0;
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(e.SelStart());
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e.SelEnd());
      // The packed result has 16 bits for each end, so -1 tells callers to use the two pointers
      // when the end lies beyond 0xFFFF.
      return e.SelEnd() > 0xFFFF ? -1 : static_cast<LRESULT>(MAKELONG(static_cast<WORD>(e.SelStart()), static_cast<WORD>(e.SelEnd())));
    }
    case EM_SETSEL: {
      const int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
      int end = static_cast<int>(lParam);
      // A negative start drops the selection at the caret, while a negative end means the end of
      // the text; 0 and -1 therefore select everything.
      if (start < 0) {
        SetSelection(e, e.caret, e.caret);
        return 0;
      }
      if (end < 0) end = e.Length();
      SetSelection(e, start, end);
      return 0;
    }
    case EM_REPLACESEL:
      // Works on a read-only box too, since that rule binds the user's edits and not the
      // program's. A zero wParam makes the change unrecorded, which clears the undo history.
      ReplaceSelection(e, lParam ? UnicodeString(reinterpret_cast<LPCWSTR>(lParam)) : UnicodeString(), wParam != 0,
                       false);
      return 0;
    // Zero asks for the largest limit. Text already longer is left as it is; only later insertions
    // are checked.
    case EM_LIMITTEXT: e.limit = wParam ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return e.limit;
    case EM_GETMODIFY: return e.modified ? 1 : 0;
    case EM_SETMODIFY: e.modified = wParam != 0; return 0;
    case EM_SETREADONLY: ChangeStyle(e, ES_READONLY, wParam != 0); return 1;
    case EM_SETPASSWORDCHAR:
      // Zero switches hiding off but keeps the old character; a multi-line box stores the
      // character without taking the style.
      if (wParam) e.passwordChar = static_cast<WideChar>(wParam);
      if (e.Multi()) return 0;
      ChangeStyle(e, ES_PASSWORD, wParam != 0);
      Relayout(e);
      return 0;
    case EM_GETPASSWORDCHAR: return (e.Style() & ES_PASSWORD) ? e.passwordChar : 0;
    case EM_SETMARGINS: SetMargins(e, wParam, lParam); return 0;
    case EM_GETMARGINS: return MAKELONG(static_cast<WORD>(e.leftMargin), static_cast<WORD>(e.rightMargin));
    case EM_GETLINECOUNT: return static_cast<LRESULT>(e.lines.size());
    case EM_LINEINDEX: {
      int line = static_cast<int>(static_cast<std::intptr_t>(wParam));
      if (line < 0) line = LineOf(e, e.caret);
      return line < static_cast<int>(e.lines.size()) ? e.lines[static_cast<size_t>(line)].start : -1;
    }
    case EM_LINELENGTH: return LineLength(e, static_cast<int>(static_cast<std::intptr_t>(wParam)));
    case EM_GETLINE: return GetLine(e, static_cast<int>(wParam), reinterpret_cast<WideChar*>(lParam));
    case EM_LINEFROMCHAR: {
      const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
      return LineOf(e, index < 0 ? e.caret : std::min(index, e.Length()));
    }
    case EM_POSFROMCHAR: {
      const int index = static_cast<int>(wParam);
      // The position just after the last character is valid, as the caret can stand there.
      if (index < 0 || index > e.Length()) return -1;
      const POINT p = PosOf(e, index);
      return static_cast<LRESULT>(static_cast<std::int32_t>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
    }
    case EM_CHARFROMPOS: {
      const int index = CharAt(e, PointFromLParam(lParam));
      return MAKELONG(static_cast<WORD>(index), static_cast<WORD>(LineOf(e, index)));
    }
    case EM_SCROLLCARET: ScrollCaret(e); return 1;
    case EM_GETFIRSTVISIBLELINE:
      // A single-line box has no lines to count, so it answers with the first visible character
      // instead.
      return e.Multi() ? e.firstLine : CharAt(e, POINT{e.rect.left, e.rect.top});
    case EM_LINESCROLL:
      if (!e.Multi()) return 0;
      ScrollTo(e, e.firstLine + static_cast<int>(lParam), e.xOffset + static_cast<int>(static_cast<std::intptr_t>(wParam)) * e.averageWidth);
      return 1;
    case EM_SCROLL: {
      if (!e.Multi()) return 0;
      const int before = e.firstLine;
      ScrollMessage(e, true, static_cast<WORD>(wParam), e.firstLine);
      // Reports the lines really scrolled, which at either end of the text can be fewer than asked
      // for.
      return MAKELONG(static_cast<WORD>(e.firstLine - before), 1);
    }
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = e.rect;
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP: SetFormatRect(e, reinterpret_cast<const RECT*>(lParam), msg == EM_SETRECT); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

DWORD TEditState::Style() const { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool TEditState::Multi() const { return (Style() & ES_MULTILINE) != 0; }
bool TEditState::Wraps() const {
  const DWORD style = Style();
  // Either horizontal scrolling style turns wrapping off, as lines may then run past the right
  // edge.
  return (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
}
// Both bits are compared at once, so ES_PASSWORD has no effect on a multi-line box.
bool TEditState::Password() const { return (Style() & (ES_PASSWORD | ES_MULTILINE)) == ES_PASSWORD; }

// Ties each window to its state; StateOf answers null before WM_NCCREATE attaches it and after
// WM_NCDESTROY detaches it.
const TWindowStateProp<TEditState> kState(u"LumivoEditState");
TEditState* StateOf(HWND hwnd) { return kState.Get(hwnd); }

HFONT FontOf(const TEditState& e) {
  return e.font ? e.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace editwnd

using namespace editwnd;

LRESULT EditWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    TEditState* e = kState.Attach(hwnd, std::make_unique<TEditState>());
    // Must be set before CaseMapped and Layout, which read the window's style through this handle.
    e->hwnd = hwnd;
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    if (cs && cs->lpszName) e->text = CaseMapped(*e, cs->lpszName);
    // Laid out at once, so that messages arriving before WM_CREATE already find lines to index.
    Layout(*e);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  TEditState* e = StateOf(hwnd);
  if (!e) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // The state is read for the last time here; e must not be used once Detach has run.
    if (e->focused) DestroyCaret();
    kState.Detach(hwnd);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  return Handle(*e, msg, wParam, lParam);
}

void SetEditMenuTextSource(TEditMenuTextSource source) { menuTextSource = source; }

UnicodeString EditMenuText(const UnicodeString& id, const UnicodeString& fallback) {
  // Without a registered source, the English fallback given by the caller is used.
  return menuTextSource ? menuTextSource(id, fallback) : fallback;
}
