// The skinned list view's header picture.
#include "controls/lists/KXComCtrls.h"
#include "skin/KXSkinEngine.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

namespace {

// Paints the list view's header in layers: the background, the cells, the strip right of the last
// cell, and the dividers on top. PaintKXHeader takes part 0 of the skin for the cells and the
// strip and part 1 for the dividers; without a usable state, cells and strip get a system edge and
// dividers are left out. PaintCell places the caption by the column's alignment and keeps room
// beside it for the sort arrow.
constexpr int kTextMargin = 5;

// The grey sort arrow of `size` rows with its top-left at (x, y): a row of
// 2i+1 pixels for row i (up), the rows the other way round for down.
void SortArrow(TCanvas* canvas, int x, int y, int size, bool up) {
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clGray);
  for (int i = 0; i < size; ++i) {
    const int half = up ? i : size - 1 - i;
    // For size 3 pointing up, row 0 fills one pixel at x + 2 and row 2 fills five from x to x + 4.
    canvas->FillRect(TRect(x + size - 1 - half, y + i, x + size + half, y + i + 1));
  }
}

void DrawCaption(TCanvas* canvas, TRect r, const UnicodeString& text, UINT align) {
  // A narrow cell with a sort mark can push the right limit past the left one; such a caption is
  // left out.
  if (r.Right <= r.Left || text.empty()) return;
  canvas->Brush()->SetStyle(bsClear);
  DrawText(canvas->Handle(), text.c_str(), static_cast<int>(text.size()), reinterpret_cast<RECT*>(&r),
           align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void PaintCell(TCanvas* canvas, const TKXHeaderCell& cell, TSkinItemPart* part, TFont* font, bool showSortMark) {
  const TRect& r = cell.Rect;
  canvas->Font()->Assign(font);
  TSkinItemState* state = part ? part->SelectState(true, cell.Hot, cell.Pressed) : nullptr;
  if (state) {
    if (state->Font.Loaded)
      state->Font.AssignToFont(canvas->Font());
    else
      part->Font.AssignToFont(canvas->Font());
    state->Draw(canvas, r);
  } else {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(r);
    TRect edge = r;
    DrawEdge(canvas->Handle(), reinterpret_cast<RECT*>(&edge), cell.Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  }
  const int height = r.Height();
  const bool marked = showSortMark && cell.SortMark != TKXColumnSortStyle::smsNone;
  // A height of 20 gives a markSize of 9 and an arrow of 5 rows, starting 7 pixels below the top.
  const int markSize = height / 2 - 1;  // the room kept for the mark beside the text
  const int arrow = height / 4;         // the arrow drawn
  const int arrowY = r.Top + (height - arrow) / 2;
  const bool up = cell.SortMark == TKXColumnSortStyle::smsAsc;
  const int textWidth = canvas->TextWidth(cell.Caption);
  int markX = 0;
  switch (cell.Alignment) {
    case taRightJustify: {
      // With a markSize of 9 the caption ends 18 pixels before the cell's right edge and the mark
      // starts 14 before it, which leaves a gap of 4.
      const int right = marked ? r.Right - (markSize + 9) : r.Right - kTextMargin;
      DrawCaption(canvas, TRect(r.Left + kTextMargin, r.Top, right, r.Bottom), cell.Caption, DT_RIGHT);
      markX = r.Right - markSize - kTextMargin;
      break;
    }
    case taCenter: {
      const TRect text(r.Left, r.Top, marked ? r.Right - (markSize + 4) / 2 : r.Right, r.Bottom);
      DrawCaption(canvas, text, cell.Caption, DT_CENTER);
      // A caption wider than its room is cut with an ellipsis, so the room's width counts instead.
      // In a room of 100, a text of 40 ends at 70 and the mark starts at 74.
      const int shown = std::min(textWidth, text.Width());
      markX = text.Left + (text.Width() + shown) / 2 + 4;
      break;
    }
    default: {
      const int right = marked ? r.Right - (markSize + 9) : r.Right - kTextMargin;
      DrawCaption(canvas, TRect(r.Left + kTextMargin, r.Top, right, r.Bottom), cell.Caption, DT_LEFT);
      // The 9 is the left text margin plus a gap of 4 after the caption.
      markX = r.Left + std::min(textWidth, std::max(0, right - r.Left - kTextMargin)) + 9;
      break;
    }
  }
  // The arrow is 2 * arrow - 1 pixels wide, so this limit keeps it inside the cell's right edge;
  // cells under 4 pixels high get none.
  if (marked && arrow > 0) SortArrow(canvas, std::min<int>(markX, r.Right - 2 * arrow), arrowY, arrow, up);
}

}  // namespace

void PaintKXHeader(TCanvas* canvas, const TRect& client, const std::vector<TKXHeaderCell>& cells, TSkinItem* skin,
                   TFont* font, bool showSortMark) {
  TSkinItemPart* part = skin ? skin->GetPart(0) : nullptr;
  TSkinItemPart* dividerPart = skin ? skin->GetPart(1) : nullptr;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(client);
  for (const auto& cell : cells) PaintCell(canvas, cell, part, font, showSortMark);
  // The rest of the header after the last cell.
  const int restLeft = cells.empty() ? client.Left : cells.back().Rect.Right;
  if (restLeft < client.Right) {
    const TRect rest(restLeft, client.Top, client.Right, client.Bottom);
    TSkinItemState* normal = part ? part->GetState(0) : nullptr;
    if (normal) {
      normal->Draw(canvas, rest);
    } else {
      TRect edge = rest;
      DrawEdge(canvas->Handle(), reinterpret_cast<RECT*>(&edge), EDGE_RAISED, BF_RECT);
    }
  }
  TSkinItemState* divider = dividerPart ? dividerPart->GetState(0) : nullptr;
  if (!divider || cells.empty()) return;
  const int w = divider->GetWidth();
  // Each divider ends where cell i begins, over the right edge of the cell before it. The last
  // cell has no follower and gets its divider after the loop.
  for (size_t i = 1; i < cells.size(); ++i) {
    const TRect& r = cells[i].Rect;
    divider->Draw(canvas, TRect(r.Left - w, r.Top, r.Left, r.Bottom));
  }
  const TRect& last = cells.back().Rect;
  divider->Draw(canvas, TRect(last.Right - w, last.Top, last.Right, last.Bottom));
}
