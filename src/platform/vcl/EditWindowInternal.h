#pragma once
// What the edit window's two units share: the state of one window (text,
// selection, undo history, its lines as laid out, the scrolled view) and the
// view functions. EditWindow.cpp handles the messages and the editing,
// EditWindowView.cpp lays the text out, scrolls, places the caret and
// paints. Main thread only; a state lives from WM_NCCREATE to WM_NCDESTROY.
#include <vector>

#include "platform/vcl/EditWindow.h"

namespace editwnd {

// One line as shown: a paragraph, or a piece of one where it wraps.
struct TLine {
  int start = 0;       // index of its first character
  int length = 0;      // characters shown (a wrapped line keeps its trailing blanks; no line break)
  int next = 0;        // index where the next line starts
  int width = 0;       // pixels
  std::vector<int> x;  // length + 1 caret stops from the line's left (-1 inside a cluster)
};

// One change, undone by putting `removed` back in place of `inserted`.
struct TEditStep {
  int pos = 0;
  UnicodeString removed;
  UnicodeString inserted;
  int anchorBefore = 0;
  int caretBefore = 0;
  bool typing = false;  // typed characters: the next typed ones join it
};

struct TEditState {
  HWND hwnd = nullptr;
  UnicodeString text;
  int anchor = 0;  // the selection runs from anchor to caret
  int caret = 0;
  int limit = 32767;
  bool modified = false;
  WideChar passwordChar = 0x25CF;
  HFONT font = nullptr;  // nil: the default GUI font
  int leftMargin = 1;
  int rightMargin = 1;
  bool customRect = false;
  RECT rect{};  // the formatting rectangle (client coordinates)
  int firstLine = 0;  // the first line shown
  int xOffset = 0;    // pixels scrolled sideways
  int lineHeight = 16;
  int averageWidth = 7;
  int maxWidth = 0;
  std::vector<TLine> lines;
  std::vector<char> stops;  // per index 0..length: a caret may stand there
  std::vector<TEditStep> undo;
  std::vector<TEditStep> redo;
  bool typingOpen = false;    // the last undo step takes further typing
  WideChar pendingHigh = 0;   // a typed high surrogate waiting for its low half
  bool focused = false;
  bool tracking = false;      // the left button is selecting
  bool wordTracking = false;  // ... by words (after a double click)
  int wordStart = 0;
  int wordEnd = 0;
  POINT mouse{};  // the last mouse point while tracking
  int desiredX = -1;  // the column that line moves keep (content pixels)

  DWORD Style() const;
  bool Multi() const;
  bool Wraps() const;
  bool Password() const;
  int Length() const { return static_cast<int>(text.size()); }
  int SelStart() const { return anchor < caret ? anchor : caret; }
  int SelEnd() const { return anchor < caret ? caret : anchor; }
  bool HasSelection() const { return anchor != caret; }
};

TEditState* StateOf(HWND hwnd);
HFONT FontOf(const TEditState& e);

// ---- View (EditWindowView.cpp)
// Lays the text out again (the formatting rectangle too, unless set).
void Layout(TEditState& e);
int LineOf(const TEditState& e, int pos);
int VisibleLines(const TEditState& e);
// The left of a line's text in client coordinates (alignment and scrolling applied).
int LineLeft(const TEditState& e, const TLine& line);
// The caret stop at or before an offset in the line.
int StopX(const TLine& line, int offset);
// The top-left of the caret before the character (client coordinates).
POINT PosOf(const TEditState& e, int pos);
// The caret position nearest to a client point; within the line at a client x.
int CharAt(const TEditState& e, POINT pt);
int CharInLine(const TEditState& e, int lineIndex, int x);
// Scrolls the view (clamped), repainting and notifying EN_VSCROLL / EN_HSCROLL.
void ScrollTo(TEditState& e, int firstLine, int xOffset);
// Scrolls so that the caret is in view.
void ScrollCaret(TEditState& e);
void UpdateScrollBars(TEditState& e);
void PlaceCaret(TEditState& e);
void Paint(TEditState& e, HDC dc);
// The characters a line shows (the password character per cluster).
UnicodeString ShownText(const TEditState& e, const TLine& line);
void Notify(TEditState& e, WORD code);

}  // namespace editwnd
