// The edit window's view: the text laid out in lines (wrapped at the
// formatting rectangle's width between words, a word longer than a line
// between clusters), the caret stops of each line from the text engine, the
// scrolled view and its scroll bars, the caret, and the painting with the
// colours the parent gives.
#include <algorithm>

#include "platform/vcl/EditWindowInternal.h"

namespace editwnd {

namespace {

// No-break and ideographic spaces count as blanks here, so WrapEnd may end a line after either of
// them.
bool IsBlank(WideChar c) { return c == u' ' || c == u'\t' || c == 0x3000 || c == 0x00A0; }

int TabWidth(const TEditState& e) { return 8 * e.averageWidth; }

// A memory context with the window's font, for measuring.
struct TMeasureDC {
  // `dc` has to stay declared before `old`: members initialise in declaration order, and the
  // initialiser of `old` selects the font into `dc`.
  HDC dc;
  HGDIOBJ old;
  explicit TMeasureDC(const TEditState& e) : dc(CreateCompatibleDC(nullptr)), old(SelectObject(dc, FontOf(e))) {}
  ~TMeasureDC() {
    // The font is selected out first, so that it is no longer in use by the context when that is
    // deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  // A copy would restore and delete the same context a second time.
  TMeasureDC(const TMeasureDC&) = delete;
  TMeasureDC& operator=(const TMeasureDC&) = delete;
};

// `from` and `to` are offsets in the paragraph and must both be cluster boundaries, as their stops
// become the line's origin and width. The stops are rebased to the line's left while -1 entries
// stay: xs {0, 7, -1, 14, 21} cut from 1 to 4 gives {0, -1, 7, 14} and a width of 14.
void AddLine(TEditState& e, int paragraph, const std::vector<int>& xs, int from, int to) {
  TLine line;
  line.start = paragraph + from;
  line.length = to - from;
  // Right for a wrapped piece; Layout moves it past the line break for a paragraph's last line.
  // CharInLine recognises a wrap by `next` being equal to start + length.
  line.next = paragraph + to;
  line.x.assign(xs.begin() + from, xs.begin() + to + 1);
  const int base = xs[static_cast<size_t>(from)];
  for (int& x : line.x)
    if (x >= 0) x -= base;
  line.width = line.x.back();
  e.maxWidth = std::max(e.maxWidth, line.width);
  e.lines.push_back(std::move(line));
}

// The end of the next wrapped line of a paragraph from `from` (relative
// indexes): after the last blank run whose word before it fits, else the
// last cluster that fits (at least one).
int WrapEnd(const TEditState& e, int paragraph, const std::vector<int>& xs, int from, int width) {
  const int n = static_cast<int>(xs.size()) - 1;
  const auto at = [&](int i) { return e.text[static_cast<size_t>(paragraph + i)]; };
  int end = -1;
  for (int j = from + 1; j < n; ++j) {
    // A break may only stand where a blank run ends and a word begins, and not inside a cluster.
    if (xs[static_cast<size_t>(j)] < 0 || !IsBlank(at(j - 1)) || IsBlank(at(j))) continue;
    // `t` backs up to the end of the word, so the trailing blanks don't count against the width.
    // With 7 pixels per character and a width of 40, "ab cd ef" breaks at 6: the word ends at 35,
    // though the line with its blank measures 42.
    int t = j;
    while (t > from && IsBlank(at(t - 1))) --t;
    // Only blanks since `from`: there is no word yet to end the line after.
    if (t == from) continue;
    if (xs[static_cast<size_t>(t)] - xs[static_cast<size_t>(from)] > width) break;
    end = j;
  }
  if (end > 0) return end;
  // A word wider than the line (a path) breaks after the last folder
  // separator that fits before it breaks anywhere.
  for (int k = n - 1; k > from; --k) {
    // `k` is the index just after a separator, which therefore stays on the upper line. Searching
    // from the right makes the first fit the longest.
    if (xs[static_cast<size_t>(k)] < 0 || (at(k - 1) != u'/' && at(k - 1) != u'\\')) continue;
    if (xs[static_cast<size_t>(k)] - xs[static_cast<size_t>(from)] <= width) return k;
  }
  // The first cluster is taken even when it is wider than the line; without that, Layout's
  // wrapping loop would not advance.
  int j = from + 1;
  while (j < n && xs[static_cast<size_t>(j)] < 0) ++j;
  end = j;
  for (int k = j + 1; k <= n; ++k) {
    if (xs[static_cast<size_t>(k)] < 0) continue;
    if (xs[static_cast<size_t>(k)] - xs[static_cast<size_t>(from)] > width) break;
    end = k;
  }
  return end;
}

// The caret stops of a paragraph; in several lines a tab reaches the next
// multiple of eight average characters.
std::vector<int> ParagraphStops(const TEditState& e, HDC dc, int from, int to, bool expandTabs) {
  // The result has one entry more than there are characters, the last being the paragraph's end.
  std::vector<int> xs;
  if (!expandTabs) {
    GetTextCaretStops(dc, e.text.data() + from, to - from, &xs);
    return xs;
  }
  xs.assign(static_cast<size_t>(to - from) + 1, -1);
  const int tab = TabWidth(e);
  int x = 0, segment = from;
  std::vector<int> part;
  // The text is measured in segments between tabs; the pass at i == to handles the last one, which
  // may be empty.
  for (int i = from; i <= to; ++i) {
    if (i < to && e.text[static_cast<size_t>(i)] != u'\t') continue;
    GetTextCaretStops(dc, e.text.data() + segment, i - segment, &part);
    for (int j = 0; j <= i - segment; ++j)
      if (part[static_cast<size_t>(j)] >= 0) xs[static_cast<size_t>(segment - from + j)] = x + part[static_cast<size_t>(j)];
    x += part.back();
    // A tab always advances, even from an exact multiple. With an average width of 7 the step is
    // 56: a tab at 14 leads to 56, one at 56 to 112.
    if (i < to) x = (x / tab + 1) * tab;
    segment = i + 1;
  }
  xs.back() = x;
  return xs;
}

}  // namespace

// Rebuilds `lines`, `stops` and `maxWidth` from the text, font and rectangle. It must run after
// any of these change, since the other view functions index `lines` without checking that it fits
// the text. It neither repaints nor touches the scroll bars, and it leaves at least one line, even
// for empty text.
void Layout(TEditState& e) {
  TMeasureDC measure(e);
  TEXTMETRICW tm;
  GetTextMetricsW(measure.dc, &tm);
  e.lineHeight = std::max<int>(1, tm.tmHeight);
  e.averageWidth = std::max<int>(1, tm.tmAveCharWidth);
  if (!e.customRect) {
    RECT client;
    GetClientRect(e.hwnd, &client);
    // The right edge is held at or beyond the left, so a window narrower than its margins gives an
    // empty rectangle, not an inverted one.
    e.rect = RECT{client.left + e.leftMargin, client.top, std::max(client.left + e.leftMargin, client.right - e.rightMargin),
                  client.bottom};
  }
  const int width = std::max<int>(1, e.rect.right - e.rect.left);
  const bool multi = e.Multi(), wrap = e.Wraps(), password = e.Password();
  int starWidth = 0;
  if (password) {
    SIZE size{};
    GetTextExtentPoint32W(measure.dc, &e.passwordChar, 1, &size);
    starWidth = size.cx;
  }
  const int length = e.Length();
  e.lines.clear();
  e.stops.assign(static_cast<size_t>(length) + 1, 0);
  e.maxWidth = 0;
  int p = 0;
  // The loop ends only at a paragraph without a break, so text that ends in a line break gets an
  // empty last line for the caret.
  for (;;) {
    int end = p;
    if (multi)
      while (end < length && e.text[static_cast<size_t>(end)] != u'\r' && e.text[static_cast<size_t>(end)] != u'\n') ++end;
    else
      end = length;
    // Length of the break: 2 for CR LF, 1 for a lone CR or LF, 0 at the end of the text. "a", CR,
    // LF, "b" gives a line at 0 whose `next` is 3, and a second line at 3.
    int brk = 0;
    if (end < length)
      brk = e.text[static_cast<size_t>(end)] == u'\r' && end + 1 < length && e.text[static_cast<size_t>(end) + 1] == u'\n' ? 2 : 1;
    std::vector<int> xs = ParagraphStops(e, measure.dc, p, end, multi);
    const int n = end - p;
    // The clusters found in the real text are kept, but each becomes one password character wide,
    // matching what ShownText returns.
    if (password) {
      int k = 0;
      for (int i = 0; i < n; ++i)
        if (xs[static_cast<size_t>(i)] >= 0) xs[static_cast<size_t>(i)] = starWidth * k++;
      xs[static_cast<size_t>(n)] = starWidth * k;
    }
    for (int i = 0; i <= n; ++i)
      if (xs[static_cast<size_t>(i)] >= 0) e.stops[static_cast<size_t>(p + i)] = 1;
    int from = 0;
    // WrapEnd is asked only while the rest of the paragraph is too wide; what remains becomes the
    // last line below.
    while (wrap && from < n && xs[static_cast<size_t>(n)] - xs[static_cast<size_t>(from)] > width) {
      const int to = WrapEnd(e, p, xs, from, width);
      AddLine(e, p, xs, from, to);
      from = to;
    }
    // `from == 0` covers the empty paragraph, which still needs a line.
    if (from < n || from == 0) AddLine(e, p, xs, from, n);
    e.lines.back().next = end + brk;
    if (brk == 0) break;
    // The caret may not stand between CR and LF.
    if (brk == 2) e.stops[static_cast<size_t>(end) + 1] = 0;
    p = end + brk;
  }
  e.stops[static_cast<size_t>(length)] = 1;
  const int last = static_cast<int>(e.lines.size()) - 1;
  // Keeps the index valid after the text has shrunk; ScrollTo applies the tighter limit that keeps
  // the last page full.
  e.firstLine = std::clamp(e.firstLine, 0, std::max(0, last));
}

int LineOf(const TEditState& e, int pos) {
  // The line before the first one that starts after `pos`. A position at a wrap therefore belongs
  // to the lower line, and one within a line break to the line it ends.
  auto it = std::upper_bound(e.lines.begin(), e.lines.end(), pos,
                             [](int p, const TLine& line) { return p < line.start; });
  return std::max(0, static_cast<int>(it - e.lines.begin()) - 1);
}

// Only whole lines count: 100 pixels at a height of 16 are 6 lines.
int VisibleLines(const TEditState& e) { return std::max(1, (e.rect.bottom - e.rect.top) / e.lineHeight); }

int LineLeft(const TEditState& e, const TLine& line) {
  const int width = e.rect.right - e.rect.left;
  int left = e.rect.left - e.xOffset;
  const DWORD align = e.Style() & (ES_CENTER | ES_RIGHT);
  // A line that fills the rectangle starts at its left whatever the alignment, so that scrolling
  // can reach all of it. The pixel held back for ES_RIGHT leaves room for the caret at the line's
  // end.
  if (line.width < width) {
    if (align == ES_CENTER) left += (width - line.width) / 2;
    else if (align == ES_RIGHT) left += width - 1 - line.width;
  }
  return left;
}

int StopX(const TLine& line, int offset) {
  // Offsets past the shown characters, as for a position within the line break, give the line's
  // end.
  offset = std::clamp(offset, 0, line.length);
  while (offset > 0 && line.x[static_cast<size_t>(offset)] < 0) --offset;
  return line.x[static_cast<size_t>(offset)];
}

POINT PosOf(const TEditState& e, int pos) {
  const int i = LineOf(e, pos);
  const TLine& line = e.lines[static_cast<size_t>(i)];
  // Not clipped: a position scrolled out of view gives a point outside the rectangle.
  return POINT{LineLeft(e, line) + StopX(line, pos - line.start), e.rect.top + (i - e.firstLine) * e.lineHeight};
}

int CharInLine(const TEditState& e, int lineIndex, int x) {
  // Rows above or below the text clamp to the first or last line.
  const TLine& line = e.lines[static_cast<size_t>(std::clamp(lineIndex, 0, static_cast<int>(e.lines.size()) - 1))];
  const int rel = x - LineLeft(e, line);
  int best = 0, bestDistance = 1 << 30;
  for (int j = 0; j <= line.length; ++j) {
    const int stop = line.x[static_cast<size_t>(j)];
    if (stop < 0) continue;
    const int distance = std::abs(stop - rel);
    // On a tie the earlier stop wins: between stops 0 and 8, an offset of 4 gives the first.
    if (distance < bestDistance) {
      best = j;
      bestDistance = distance;
    }
  }
  // The end of a wrapped line is the start of the next: stay before its blank.
  const bool wrapped = line.next == line.start + line.length && lineIndex + 1 < static_cast<int>(e.lines.size());
  // LineOf would put that end position on the lower line, so a click at the right would make the
  // caret jump down a line.
  if (wrapped && best == line.length && best > 0) {
    --best;
    while (best > 0 && line.x[static_cast<size_t>(best)] < 0) --best;
  }
  return line.start + best;
}

int CharAt(const TEditState& e, POINT pt) {
  const int dy = pt.y - e.rect.top;
  // Division truncates towards zero, so points above the rectangle are rounded away from it by
  // hand. At a line height of 16, dy -1 and -16 give row -1, and -17 gives -2.
  const int row = dy < 0 ? -1 - (-dy - 1) / e.lineHeight : dy / e.lineHeight;
  return CharInLine(e, e.firstLine + row, pt.x);
}

void Notify(TEditState& e, WORD code) {
  HWND parent = (e.Style() & WS_CHILD) ? GetParent(e.hwnd) : nullptr;
  if (!parent) return;
  // The parent's handler runs before this returns and may itself send messages to the window, so
  // callers should have the state consistent first.
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(e.hwnd), code), reinterpret_cast<LPARAM>(e.hwnd));
}

void UpdateScrollBars(TEditState& e) {
  const DWORD style = e.Style();
  if (style & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = static_cast<int>(e.lines.size()) - 1;
    si.nPage = static_cast<UINT>(VisibleLines(e));
    si.nPos = e.firstLine;
    SetScrollInfo(e.hwnd, SB_VERT, &si, true);
    // `nMax` is the last line's index, so 10 lines on a page of 10 disable the bar (9 < 10) and 11
    // enable it.
    EnableScrollBar(e.hwnd, SB_VERT, si.nMax >= static_cast<int>(si.nPage) ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  }
  if (style & WS_HSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = e.maxWidth;
    si.nPage = static_cast<UINT>(std::max<LONG>(1, e.rect.right - e.rect.left));
    si.nPos = e.xOffset;
    SetScrollInfo(e.hwnd, SB_HORZ, &si, true);
    EnableScrollBar(e.hwnd, SB_HORZ, si.nMax >= static_cast<int>(si.nPage) ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  }
}

void ScrollTo(TEditState& e, int firstLine, int xOffset) {
  const int width = e.rect.right - e.rect.left;
  firstLine = std::clamp(firstLine, 0, std::max(0, static_cast<int>(e.lines.size()) - VisibleLines(e)));
  // The extra pixel lets the caret after the widest line's last character come into view.
  xOffset = e.Wraps() ? 0 : std::clamp(xOffset, 0, std::max(0, e.maxWidth + 1 - width));
  const bool vertical = firstLine != e.firstLine, horizontal = xOffset != e.xOffset;
  e.firstLine = firstLine;
  e.xOffset = xOffset;
  // Done even when the view stays put, because an edit can change the range or page without moving
  // it.
  UpdateScrollBars(e);
  if (!vertical && !horizontal) return;
  InvalidateRect(e.hwnd, nullptr, true);
  PlaceCaret(e);
  if (vertical) Notify(e, EN_VSCROLL);
  if (horizontal) Notify(e, EN_HSCROLL);
}

void ScrollCaret(TEditState& e) {
  int first = e.firstLine;
  if (e.Multi()) {
    const int line = LineOf(e, e.caret), visible = VisibleLines(e);
    if (line < first) first = line;
    else if (line >= first + visible) first = line - visible + 1;
  }
  int x = e.xOffset;
  if (!e.Wraps()) {
    const int width = e.rect.right - e.rect.left;
    const TLine& line = e.lines[static_cast<size_t>(LineOf(e, e.caret))];
    // The caret's distance from the content's left edge (unscrolled).
    const int content = LineLeft(e, line) + e.xOffset - e.rect.left + StopX(line, e.caret - line.start);
    // Jumps by a quarter of the width beyond the caret, so that typing does not scroll at each
    // character. At a width of 200 and no scrolling, a caret at 230 gives an offset of 80 and then
    // stands 150 from the left.
    if (content < x) x = std::max(0, content - width / 4);
    else if (content >= x + width) x = content - width * 3 / 4;
  }
  ScrollTo(e, first, x);
}

void PlaceCaret(TEditState& e) {
  // The system caret is shared, so only the focused window may move it.
  if (!e.focused) return;
  const POINT p = PosOf(e, e.caret);
  // Held inside the right edge, where a caret after trailing blanks that overhang a wrapped line
  // would otherwise vanish.
  SetCaretPos(std::min<int>(p.x, e.rect.right - 1), p.y);
}

UnicodeString ShownText(const TEditState& e, const TLine& line) {
  if (!e.Password()) return e.text.substr(static_cast<size_t>(line.start), static_cast<size_t>(line.length));
  int clusters = 0;
  for (int i = 0; i < line.length; ++i)
    if (line.x[static_cast<size_t>(i)] >= 0) ++clusters;
  return UnicodeString(static_cast<size_t>(clusters), e.passwordChar);
}

// Draws a line's text at its stops: the pieces between tabs each at its own.
void DrawLine(const TEditState& e, HDC dc, const TLine& line, int left, int y, UINT options, const RECT* rect) {
  // The background is filled once, up front; leaving the flag on would make each piece between
  // tabs fill the rectangle again and erase the pieces before it.
  if (options & ETO_OPAQUE) ExtTextOutW(dc, left, y, ETO_OPAQUE, rect, nullptr, 0, nullptr);
  options &= ~ETO_OPAQUE;
  const UnicodeString shown = ShownText(e, line);
  if (e.Password() || shown.find(u'\t') == UnicodeString::npos) {
    ExtTextOutW(dc, left, y, options, rect, shown.c_str(), static_cast<UINT>(shown.size()), nullptr);
    return;
  }
  size_t from = 0;
  // `from` may equal the size, when the text ends in a tab; the last piece is then empty, and
  // `from` passes the size to end the loop.
  while (from <= shown.size()) {
    size_t to = shown.find(u'\t', from);
    if (to == UnicodeString::npos) to = shown.size();
    ExtTextOutW(dc, left + StopX(line, static_cast<int>(from)), y, options, rect, shown.c_str() + from,
                static_cast<UINT>(to - from), nullptr);
    from = to + 1;
  }
}

void Paint(TEditState& e, HDC dc) {
  RECT client;
  GetClientRect(e.hwnd, &client);
  const DWORD style = e.Style();
  const bool enabled = IsWindowEnabled(e.hwnd);
  const UINT ask = (style & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  // The matching RestoreDC undoes the font, the clipping and whatever the parent set in the DC.
  const int saved = SaveDC(dc);
  SelectObject(dc, FontOf(e));
  // Defaults, set before the parent is asked so that its own choices replace them.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetBkMode(dc, OPAQUE);
  HWND parent = (style & WS_CHILD) ? GetParent(e.hwnd) : nullptr;
  auto brush = reinterpret_cast<HBRUSH>(
      parent ? SendMessage(parent, ask, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.hwnd)) : 0);
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(DefWindowProc(e.hwnd, ask, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.hwnd)));
  if (brush != GetStockObject(NULL_BRUSH)) FillRect(dc, &client, brush);
  // Comes after the parent's answer, so a disabled window's text is grey whatever colour the
  // parent chose.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // Only after the fill, which has to cover the margins too.
  IntersectClipRect(dc, e.rect.left, e.rect.top, e.rect.right, e.rect.bottom);
  const bool showSelection = e.HasSelection() && (e.focused || (style & ES_NOHIDESEL));
  const int selStart = e.SelStart(), selEnd = e.SelEnd();
  for (int i = e.firstLine; i < static_cast<int>(e.lines.size()); ++i) {
    const int y = e.rect.top + (i - e.firstLine) * e.lineHeight;
    if (y >= e.rect.bottom) break;
    const TLine& line = e.lines[static_cast<size_t>(i)];
    const int left = LineLeft(e, line);
    // The whole line is drawn normally first; the selected part is then drawn over it from the
    // same origin, clipped to its rectangle, so the glyphs do not shift when the selection
    // changes.
    DrawLine(e, dc, line, left, y, 0, nullptr);
    if (!showSelection) continue;
    // Offsets within the line: for a line at 10 of length 5 and a selection from 12 to 20 they are
    // 2 and 5. A line outside the selection gets from >= to.
    const int from = std::max(selStart, line.start) - line.start;
    const int to = std::min(selEnd, line.start + line.length) - line.start;
    // A selected line break shows as a blank's width of highlight.
    const bool breakSelected = selEnd > line.start + line.length && selStart <= line.start + line.length &&
                               line.next > line.start + line.length;
    if (from >= to && !breakSelected) continue;
    RECT r{left + StopX(line, from), y, left + StopX(line, std::max(from, to)), y + e.lineHeight};
    if (breakSelected) r.right += e.averageWidth / 2 + 1;
    const COLORREF text = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    const COLORREF back = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    DrawLine(e, dc, line, left, y, ETO_OPAQUE | ETO_CLIPPED, &r);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
  }
  RestoreDC(dc, saved);
}

}  // namespace editwnd
