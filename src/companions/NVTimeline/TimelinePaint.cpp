// Painting the timeline view through the host's sink: into a memory device
// context the size of the window, clipped to the update rectangle, then
// copied to the window in one piece. Only boxes that meet the update
// rectangle are drawn. Thumbnails are decoded once at the size they are
// shown and kept.
#include <algorithm>
#include <cstdio>

#include "companions/NVTimeline/TimelineView.h"
#include "gdiplus/GdiPlus.h"

using namespace nvtl;

namespace {

constexpr std::uint32_t kTextColour = 0xFF2E3440;
constexpr std::uint32_t kRulerTextColour = 0xFF5A6270;
constexpr std::uint32_t kHintColour = 0xFF8A919C;
constexpr char16_t kFont[] = u"Sans";

// The edges are half-open, as in the platform's own rectangles: a box ending at x = 100 and one
// starting at x = 100 do not meet.
bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A rectangle narrower than 2 * dx comes back with right before left. Text and PaintThumbnail both
// return early on such an area, so small boxes need no check of their own.
RECT Inset(RECT rc, int dx, int dy) { return RECT{rc.left + dx, rc.top + dy, rc.right - dx, rc.bottom - dy}; }

Integer I(TNVSkinPart part) { return static_cast<Integer>(part); }
Integer I(TNVScrollPart part) { return static_cast<Integer>(part); }
Integer I(TNVPartState state) { return static_cast<Integer>(state); }

// The kind alone picks the part, except for 47, where the voice flag splits voice from other
// audio. Kind 43 has no case and takes the default, as would a kind not listed here.
TNVSkinPart ClipPart(const TNVNode& node) {
  switch (node.Kind()) {
    case 47:
      return node.voice ? TNVSkinPart::VoiceClip : TNVSkinPart::AudioClip;
    case 49:
      return TNVSkinPart::SubtitleClip;
    case 50:
      return TNVSkinPart::EffectClip;
    case 51:
      return TNVSkinPart::ClipArtClip;
    case 52:
      return TNVSkinPart::PresetAudioClip;
    case 54:
      return TNVSkinPart::IntroItem;
    case 55:
      return TNVSkinPart::CreditItem;
    default:
      return TNVSkinPart::MainItem;
  }
}

// "hh:mm:ss" of a time.
WideString TimeText(Int64 time) {
  // Times count 10,000,000 units to the second, and the fraction is dropped. 36,610,000,000 is
  // 3661 seconds and gives "01:01:01". Hours are not wrapped at 24.
  const Int64 seconds = time / 10'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  // The text is plain ASCII, so widening it character by character is a correct conversion.
  return WideString(text, text + std::char_traits<char>::length(text));
}

}  // namespace

// One state is reported even if several hold: focus wins over selection, and selection over the
// mouse being over the node. A null node counts as Normal.
Integer TNVView::StateOf(const TNVNode* node) const {
  if (!node) return I(TNVPartState::Normal);
  if (node == focused_.Get()) return I(TNVPartState::Focused);
  if (node->Selected()) return I(TNVPartState::Selected);
  if (node == hot_.Get()) return I(TNVPartState::Hot);
  return I(TNVPartState::Normal);
}

// The English text is the fallback when there is no sink or the sink reports failure.
WideString TNVView::Translated(const char16_t* id, const char16_t* english) const {
  WideString text = english;
  if (sink_) {
    // The sink gets a copy to write to, so a call that changes it and then fails cannot spoil the
    // fallback.
    WideString translated = text;
    if (sink_->TranslateText(id, &translated) >= 0) text = translated;
  }
  return text;
}

// The role serves only to choose the colour: RowBand gives the paler hint colour, any other role
// the normal one. The alignment passed in is the horizontal one; vertically the text is centred.
void TNVView::Text(HDC dc, const RECT& rc, const WideString& text, TBoxRole role, TNVTextAlign align) {
  if (!sink_ || text.empty() || rc.right <= rc.left) return;
  const bool hint = role == TBoxRole::RowBand;
  sink_->DrawText(dc, rc, text, hint ? kHintColour : kTextColour, 8.0f, kFont, static_cast<Integer>(align),
                  static_cast<Integer>(TNVTextAlign::Center), static_cast<Integer>(TNVFontStyle::Regular));
}

// The cache key is path and height together, so a picture shown at two heights has two entries. A
// hit returns without touching the file, so a file changed under the same path keeps its old
// picture while the entry lives.
const TNVView::TThumb& TNVView::Thumbnail(const WideString& path, int height) {
  const auto key = std::make_pair(path, height);
  auto found = thumbs_.find(key);
  if (found != thumbs_.end()) return found->second;
  TThumb thumb;
  GpImage* image = nullptr;
  if (!path.empty() && GdipLoadImageFromFile(path.c_str(), &image) == Ok && image) {
    std::uint32_t w = 0, h = 0;
    GdipGetImageWidth(image, &w);
    GdipGetImageHeight(image, &h);
    if (w > 0 && h > 0 && height > 0) {
      // The width follows the picture's proportions but stays between half and twice the height.
      // At height 54 a 1920 x 1080 picture becomes 96 wide; at height 60 a 4000 x 1000 one would
      // be 240 and is squeezed to 120. The product is taken in 64 bits so that large pictures do
      // not overflow it.
      const int width = std::clamp(static_cast<int>(static_cast<Int64>(height) * w / h), height / 2, height * 2);
      GpImage* small = nullptr;
      if (GdipGetImageThumbnail(image, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), &small,
                                nullptr, nullptr) == Ok &&
          small) {
        // The scaled image now belongs to the cache entry and must outlive this call; only the
        // full-size source is disposed of below.
        thumb = TThumb{small, width, height};
      }
    }
    GdipDisposeImage(image);
  }
  // A picture that cannot be read is remembered too: it is not read again.
  return thumbs_.emplace(key, thumb).first->second;
}

void TNVView::PaintThumbnail(HDC dc, const WideString& path, const RECT& area, bool tile) {
  if (!sink_ || path.empty()) return;
  // The area's height is also the cache height, so a change of row or cell height leads to a fresh
  // decode instead of a stretched old picture.
  const int height = area.bottom - area.top;
  if (height <= 0 || area.right <= area.left) return;
  const TThumb& thumb = Thumbnail(path, height);
  if (!thumb.Image) return;
  // The clip box already combines the update rectangle with the rows area, so for a long item only
  // the tiles that show reach the sink.
  RECT clip{};
  GetClipBox(dc, &clip);
  // A single picture stands in the middle of its area; repeated ones start
  // at its left.
  const int first = tile ? area.left : std::max<int>(area.left, (area.left + area.right - thumb.Width) / 2);
  for (int x = first; x < area.right; x += thumb.Width) {
    // The last tile is cut off, not squeezed: source and destination are both w wide. An area 250
    // wide with a thumbnail of 96 gets tiles of 96, 96 and 58.
    const int w = std::min(thumb.Width, static_cast<int>(area.right - x));
    const RECT dest{x, area.top, x + w, area.bottom};
    if (Meets(dest, clip)) sink_->DrawImage(dc, dest, RECT{0, 0, w, thumb.Height}, thumb.Image);
    if (!tile) break;
  }
}

// Once BeginPaint has succeeded, control must reach EndPaint, even when the client area is empty
// and nothing is drawn. PaintContent does the drawing into the buffer; this method looks after the
// buffer, the clip and the copy.
void TNVView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (!dc) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  if (client.right > 0 && client.bottom > 0) {
    // The buffer is kept between paints and rebuilt only when the client size changes. The client
    // rectangle starts at 0, 0, so right and bottom are its width and height.
    if (!memDC_ || memWidth_ != client.right || memHeight_ != client.bottom) {
      ReleaseBuffer();
      memDC_ = CreateCompatibleDC(dc);
      memBitmap_ = CreateCompatibleBitmap(dc, client.right, client.bottom);
      // The bitmap that came with the context is remembered because ours cannot be deleted while
      // it is still selected; the old one has to be put back first.
      oldBitmap_ = SelectObject(memDC_, memBitmap_);
      memWidth_ = client.right;
      memHeight_ = client.bottom;
    }
    RECT update = ps.rcPaint;
    // An empty update rectangle is taken to mean the whole window.
    if (update.right <= update.left || update.bottom <= update.top) update = client;
    // The memory context lives on after this paint. Without the save and restore, each paint would
    // intersect its clip with the last one's, and the area that can be drawn would shrink from
    // paint to paint.
    const int saved = SaveDC(memDC_);
    IntersectClipRect(memDC_, update.left, update.top, update.right, update.bottom);
    PaintContent(memDC_, update);
    RestoreDC(memDC_, saved);
    BitBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top, memDC_, update.left,
           update.top, SRCCOPY);
  }
  EndPaint(hwnd_, &ps);
}

// Draws from back to front, and the order matters: boxes and drop marks first, then the header
// column, ruler, play head and scroll bar over them. The layout must be up to date before anything
// reads boxes_ or the rectangles worked out from it.
void TNVView::PaintContent(HDC dc, const RECT& update) {
  EnsureLayout();
  RECT client{0, 0, memWidth_, memHeight_};
  if (!sink_) {
    // Nothing to draw with: a plain face rather than what the buffer held.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return;
  }
  sink_->DrawPart(dc, I(TNVSkinPart::Background), 0, client);
  const RECT area = RowsArea();
  {
    // Scrolled boxes may reach past the rows area; this clip keeps them off the header column and
    // the ruler. It also holds for the drop marks, which is why they are drawn before the restore.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // Narrowed only sideways, to skip boxes scrolled out to the left or right. Above and below,
    // the clip does the cutting.
    RECT visible = update;
    if (visible.left < area.left) visible.left = area.left;
    if (visible.right > area.right) visible.right = area.right;
    for (const TBox& box : boxes_) {
      // Headers do not scroll with the rows, so PaintHeaders draws them later from their
      // unscrolled rectangles.
      if (box.Role == TBoxRole::RowHeader) continue;
      const RECT rc = ToClient(box.Rect);
      if (Meets(rc, visible)) PaintBox(dc, box, rc);
    }
    PaintDropFeedback(dc);
    RestoreDC(dc, saved);
  }
  if (IsTimeline()) {
    PaintHeaders(dc);
    PaintRuler(dc, update);
    PaintPlayHead(dc);
  }
  PaintScrollBar(dc);
}

// rc is the box already converted to client coordinates; box.Rect is not to be used for drawing
// here. The sink must be present, which PaintContent has checked.
void TNVView::PaintBox(HDC dc, const TBox& box, const RECT& rc) {
  TNVNode& node = *box.Node;
  switch (box.Role) {
    case TBoxRole::RowBand: {
      const bool target = dropShown_ && dropTarget_.Get() == &node;
      RECT band = rc;
      // The band fills the visible width whatever the scroll position, so the hint placed from its
      // left edge stays in view.
      band.left = std::max<int>(band.left, RowsArea().left);
      band.right = RowsArea().right;
      // The timeline draws a background for each row and changes its state for a drop target; the
      // storyboard draws one only while the row is the target.
      if (IsTimeline()) {
        sink_->DrawPart(dc, I(TNVSkinPart::RowBackground), target ? 1 : 0, band);
        sink_->DrawPart(dc, I(TNVSkinPart::DottedLine), 0, RECT{band.left, band.top, band.right, band.bottom - 1});
      } else if (target) {
        sink_->DrawPart(dc, I(TNVSkinPart::RowBackground), 1, band);
      }
      // Kind 20 is the main row. An intro or credit counts as content there even though the row's
      // own entries are empty, so the hint is left out.
      if (node.Entries().empty() && !(node.Kind() == 20 && (intro_ || credit_))) {
        const bool main = node.Kind() == 20;
        const WideString hint = main ? Translated(NVTL_EmptyMain, u"Drag photos and videos here")
                                     : Translated(NVTL_EmptyRow, u"Drag here to add");
        // A box of its own at the row's start (timeline) or in the middle
        // of the storyboard, so that the row's own lines stay visible.
        const RECT box = IsTimeline() ? RECT{band.left + kPad / 2, band.top + 3, band.left + kPad / 2 + 260, band.bottom - 3}
                                      : RECT{(band.left + band.right) / 2 - 160, kPad,
                                             (band.left + band.right) / 2 + 160, kPad + kCellThumbHeight};
        sink_->DrawPart(dc, I(TNVSkinPart::EmptyHint), 0, box);
        Text(dc, RECT{box.left + kPad, box.top, box.right - kPad, box.bottom}, hint, TBoxRole::RowBand,
             IsTimeline() ? TNVTextAlign::Near : TNVTextAlign::Center);
      }
      return;
    }
    case TBoxRole::Item: {
      const TNVSkinPart part = ClipPart(node);
      sink_->DrawPart(dc, I(part), StateOf(&node), rc);
      const RECT inner = Inset(rc, 2, 2);
      if (node.IsMainLike()) {
        const bool storyboard = !IsTimeline();
        RECT picture = inner;
        // In a storyboard cell the top kCellThumbHeight pixels hold the picture and the rest holds
        // the caption, drawn further down.
        if (storyboard) picture.bottom = rc.top + kCellThumbHeight - 2;
        if (node.Kind() == 43 && IsStandard()) {
          // A style: its picture in the head strip; the slots draw their photos.
          RECT head = picture;
          // The strip is cut to the item's own width, so a very short style does not paint over
          // its neighbour.
          head.right = std::min<int>(head.right, head.left + (storyboard ? kStyleHead - 4 : kStyleHead));
          PaintThumbnail(dc, node.headImage, head, false);
        } else if (!node.thumbnails.empty()) {
          // On the timeline the picture repeats along the item's length; in a storyboard cell it
          // stands once, centred.
          PaintThumbnail(dc, node.thumbnails[0], picture, !storyboard);
        }
        WideString caption = node.caption;
        // Intro and credits show a translated name in place of whatever caption the node carries.
        if (node.Kind() == 54) caption = Translated(NVTL_Intro, u"Intro");
        if (node.Kind() == 55) caption = Translated(NVTL_Credit, u"Credits");
        if (storyboard)
          Text(dc, RECT{inner.left, rc.top + kCellThumbHeight, inner.right, rc.bottom}, caption, TBoxRole::Item,
               TNVTextAlign::Center);
        else if (node.Kind() != 43)
          Text(dc, inner, caption, TBoxRole::Item, TNVTextAlign::Near);
      } else {
        Text(dc, RECT{inner.left + 2, inner.top, inner.right, inner.bottom - 3}, node.caption, TBoxRole::Item,
             TNVTextAlign::Near);
        // The used part of the source: a strip along the bottom, shaded
        // where the source goes on beyond the clip's edges.
        if (node.sourceLength > 0 && node.length > 0) {
          const Int64 width = rc.right - rc.left;
          // If the clip runs past the end of its source, total grows to the used end, and the
          // right-hand shade comes out as zero.
          const Int64 total = std::max(node.sourceLength, node.trimIn + node.length);
          // For a clip 200 pixels wide with a source of 10 s, a trim-in of 2 s and a length of 5
          // s, left is 200 * 2 / 10 = 40 and right is 200 * 3 / 10 = 60. The 100 pixels between
          // them stand for the used half.
          const int left = static_cast<int>(width * std::clamp<Int64>(node.trimIn, 0, total) / total);
          const Int64 used = node.trimIn + node.length;
          const int right = static_cast<int>(width * std::clamp<Int64>(total - used, 0, total) / total);
          if (left > 0)
            sink_->DrawPart(dc, I(TNVSkinPart::TrimShade), 0, RECT{rc.left, rc.bottom - 4, rc.left + left, rc.bottom});
          if (right > 0)
            sink_->DrawPart(dc, I(TNVSkinPart::TrimShade), 0,
                            RECT{rc.right - right, rc.bottom - 4, rc.right, rc.bottom});
        }
      }
      // Trim handles show only on the item under the mouse and while no gesture is running, so
      // they do not flicker along during a drag.
      if (&node == hot_.Get() && IsTimeline() && gesture_ == TGesture::None) {
        switch (GripAt(node, rc, lastPt_)) {
          case TGrip::Right:
            sink_->DrawPart(dc, I(TNVSkinPart::TrimHandle), 1, RECT{rc.right - kEdgeGrip, rc.top, rc.right, rc.bottom});
            break;
          case TGrip::Left:
            sink_->DrawPart(dc, I(TNVSkinPart::TrimHandle), 0, RECT{rc.left, rc.top, rc.left + kEdgeGrip, rc.bottom});
            break;
          case TGrip::None:
            break;
        }
      }
      if (node.CutMarked()) sink_->DrawPart(dc, I(TNVSkinPart::CutMark), 0, rc);
      return;
    }
    case TBoxRole::Slot: {
      TNVNode* style = node.ParentNode();
      // The photo's path is kept by the style, not by the slot: the slot's place in the style's
      // slot list is the index into the style's thumbnails. A slot with no parent or no place in
      // the list gives -1 and is drawn as empty.
      const int index = style && style->SlotList() ? style->SlotList()->IndexOfNode(&node) : -1;
      const bool empty = !style || index < 0 || static_cast<size_t>(index) >= style->thumbnails.size() ||
                         style->thumbnails[static_cast<size_t>(index)].empty();
      // State 4 is the empty look, and it takes precedence here: an empty slot does not show
      // focus, selection or hover.
      sink_->DrawPart(dc, I(TNVSkinPart::PhotoSlot), empty ? 4 : StateOf(&node), rc);
      if (!empty) {
        PaintThumbnail(dc, style->thumbnails[static_cast<size_t>(index)], Inset(rc, 2, 2), IsTimeline());
        // The photo has just covered the inside of the slot, so a state other than 0 is drawn
        // again on top to stay visible.
        if (StateOf(&node) != 0) sink_->DrawPart(dc, I(TNVSkinPart::PhotoSlot), StateOf(&node), rc);
      }
      if (node.CutMarked()) sink_->DrawPart(dc, I(TNVSkinPart::CutMark), 0, rc);
      return;
    }
    case TBoxRole::Transition:
    case TBoxRole::Motion: {
      TNVNode* item = node.ParentNode();
      // One arm of the conditional is a temporary, so the whole expression yields a copy, and the
      // reference keeps that copy alive until the end of this case.
      const WideString& picture = !item ? WideString() : box.Role == TBoxRole::Transition ? item->headImage
                                                                                            : item->motionImage;
      const TNVSkinPart part = box.Role == TBoxRole::Transition ? TNVSkinPart::Transition : TNVSkinPart::Motion;
      const Integer state = StateOf(&node);
      // Unlike a photo slot, an empty transition or motion box takes state 4 only while its own
      // state is 0, so focus, selection and hover still show on it.
      sink_->DrawPart(dc, I(part), picture.empty() && state == 0 ? 4 : state, rc);
      PaintThumbnail(dc, picture, Inset(rc, 2, 2), false);
      return;
    }
    // Not reached from PaintContent, which skips headers; the case keeps the switch complete.
    case TBoxRole::RowHeader:
      return;
  }
}

// Only the horizontal position is tested, so the caller must already know that the point is over
// the node. The right edge comes first and wins where the two grips overlap on a narrow box. The
// left grip exists for clips only; other items can be gripped at the right alone.
TNVView::TGrip TNVView::GripAt(const TNVNode& node, const RECT& rc, POINT pt) const {
  if (pt.x >= rc.right - kEdgeGrip && pt.x < rc.right) return TGrip::Right;
  if (node.IsClip() && pt.x >= rc.left && pt.x < rc.left + kEdgeGrip) return TGrip::Left;
  return TGrip::None;
}

void TNVView::PaintHeaders(HDC dc) {
  const RECT area = RowsArea();
  // The column starts at the very top and runs on past the rows by the scroll bar's height, so it
  // also fills the corners beside the ruler and the scroll bar.
  sink_->DrawPart(dc, I(TNVSkinPart::HeaderColumn), 0, RECT{0, 0, kHeaderWidth, area.bottom + kScrollBarHeight});
  // A header draws inside its box: those outside what is painted again
  // (its name looked up and laid out for nothing) are left.
  RECT clip{};
  // If the clip cannot be read, the whole buffer is assumed: drawing too many headers is harmless,
  // while an empty clip would skip them.
  if (GetClipBox(dc, &clip) == ERROR) clip = RECT{0, 0, memWidth_, memHeight_};
  for (const TBox& box : boxes_) {
    if (box.Role != TBoxRole::RowHeader) continue;
    const RECT rc = box.Rect;
    if (!Meets(rc, clip)) continue;
    const Integer state = focused_.Get() == box.Node ? 2 : hot_.Get() == box.Node ? 1 : 0;
    sink_->DrawPart(dc, I(TNVSkinPart::RowHeader), state, rc);
    sink_->DrawPart(dc, I(TNVSkinPart::DottedLine), 0, RECT{rc.left, rc.top, rc.right, rc.bottom - 1});
    // Centres the 16 pixel icon: a row from 50 to 90 gives 50 + (40 - 16) / 2 = 62.
    const int iconTop = rc.top + (rc.bottom - rc.top - 16) / 2;
    sink_->DrawPart(dc, I(TNVSkinPart::RowIcon), box.Lane, RECT{rc.left + 6, iconTop, rc.left + 22, iconTop + 16});
    // The lane indexes this table and the English one below, so both must keep the same order, and
    // the clamp to 0..6 must follow their size of seven.
    static constexpr const char16_t* kIds[] = {NVTL_RowMain,   NVTL_RowMusic,   NVTL_RowVoice,      NVTL_RowSubtitle,
                                               NVTL_RowEffect, NVTL_RowClipArt, NVTL_RowPresetAudio};
    static constexpr const char16_t* kEnglish[] = {u"Video", u"Music", u"Voice", u"Subtitle",
                                                   u"Effect", u"Clip Art", u"Sound"};
    const int lane = std::clamp(box.Lane, 0, 6);
    // Lane 0 goes by another name in standard mode, where the main row holds styles.
    const WideString name = lane == 0 && IsStandard() ? Translated(NVTL_RowStyle, u"Style")
                                                      : Translated(kIds[lane], kEnglish[lane]);
    Text(dc, RECT{rc.left + 26, rc.top, rc.right - 4, rc.bottom}, name, TBoxRole::Item, TNVTextAlign::Near);
  }
}

void TNVView::PaintRuler(HDC dc, const RECT& update) {
  const RECT area = RowsArea();
  const RECT ruler{area.left, 0, area.right, kRulerHeight};
  if (!Meets(ruler, update)) return;
  sink_->DrawPart(dc, I(TNVSkinPart::Ruler), 0, ruler);
  // Labelled ticks at least 80 px apart, four minor ticks between.
  static constexpr Int64 kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600};
  // The largest step stands if none of the table reaches 80 pixels at this zoom.
  Int64 step = kSteps[std::size(kSteps) - 1] * 10'000'000;
  // The steps ascend, so the first one wide enough is the finest that fits. If a pixel stood for
  // 1,000,000 units, 5 s would be 50 pixels and 10 s 100, so step would be 10 s and the minor
  // ticks 2 s apart.
  for (Int64 s : kSteps)
    if (s * 10'000'000 / kTimePerPixel[zoom_] >= 80) {
      step = s * 10'000'000;
      break;
    }
  const Int64 minor = step / 5;
  // Rounded down to a whole multiple of minor, so ticks sit on fixed times and move with the
  // content while scrolling. Since step is exactly five minors, t % step is zero at every fifth
  // tick.
  const Int64 first = std::max<Int64>(0, XToTime(scrollX_) / minor * minor);
  const Int64 last = XToTime(scrollX_ + (area.right - area.left)) + minor;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, ruler.left, ruler.top, ruler.right, ruler.bottom);
  for (Int64 t = first; t <= last; t += minor) {
    // Only the left edge matters here; the rectangle is just a way to run one x through the scroll
    // conversion.
    const int x = ToClient(RECT{TimeToX(t), 0, 0, 0}).left;
    const bool major = t % step == 0;
    sink_->DrawPart(dc, I(TNVSkinPart::RulerTick), major ? 0 : 1,
                    RECT{x, kRulerHeight - (major ? 10 : 5), x + 1, kRulerHeight});
    if (major)
      sink_->DrawText(dc, RECT{x + 3, 1, x + 80, kRulerHeight - 8}, TimeText(t), kRulerTextColour, 7.0f, kFont,
                      static_cast<Integer>(TNVTextAlign::Near), static_cast<Integer>(TNVTextAlign::Center),
                      static_cast<Integer>(TNVFontStyle::Regular));
  }
  RestoreDC(dc, saved);
}

void TNVView::PaintPlayHead(HDC dc) {
  const RECT area = RowsArea();
  const int x = ToClient(RECT{TimeToX(cursor_), 0, 0, 0}).left;
  // The margin of one handle width keeps a handle on screen when its line has just left the rows
  // area but part of it still shows.
  if (x < area.left - kHandleWidth || x > area.right + kHandleWidth) return;
  const int saved = SaveDC(dc);
  // The clip starts at the top of the window because the handle reaches into the ruler; its left
  // edge keeps the play head off the header column.
  IntersectClipRect(dc, area.left, 0, area.right, area.bottom);
  sink_->DrawPart(dc, I(TNVSkinPart::PlayHeadLine), 0, RECT{x, kRulerHeight - 4, x + 1, area.bottom});
  const Integer state = gesture_ == TGesture::Seek ? 2 : hot_.Get() == handlePart_.Get() ? 1 : 0;
  sink_->DrawPart(dc, I(TNVSkinPart::PlayHeadHandle), state, HandleRect());
  RestoreDC(dc, saved);
}

void TNVView::PaintScrollBar(HDC dc) {
  const RECT bar = ScrollBarRect();
  if (bar.right <= bar.left) return;
  const TThumbGeometry g = ScrollGeometry();
  // With nothing to scroll, the buttons are drawn in state 3 and the thumb is left out.
  const bool can = MaxScroll() > 0;
  sink_->DrawScrollPart(dc, I(TNVScrollPart::Track), 0, bar);
  sink_->DrawScrollPart(dc, I(TNVScrollPart::LeftButton), can ? 0 : 3,
                        RECT{bar.left, bar.top, bar.left + kScrollButton, bar.bottom});
  sink_->DrawScrollPart(dc, I(TNVScrollPart::RightButton), can ? 0 : 3,
                        RECT{bar.right - kScrollButton, bar.top, bar.right, bar.bottom});
  if (can) {
    const Integer state = gesture_ == TGesture::ScrollThumb ? 2 : hot_.Get() == scrollPart_.Get() ? 1 : 0;
    sink_->DrawScrollPart(dc, I(TNVScrollPart::Thumb), state, g.Thumb);
    const int cx = (g.Thumb.left + g.Thumb.right) / 2;
    sink_->DrawScrollPart(dc, I(TNVScrollPart::ThumbGrip), 0, RECT{cx - 4, bar.top + 4, cx + 4, bar.bottom - 4});
  }
}

// Serves two cases that share one mark: a main item being moved inside the view, and a drop shown
// from dropTarget_. In either, an early return means that no place is marked.
void TNVView::PaintDropFeedback(HDC dc) {
  RECT mark{};
  bool bar = false;
  if (gesture_ == TGesture::MoveDrag && moved_) {
    // Where the dragged main item would land.
    THit hit = HitTest(lastPt_);
    // Over empty space or over the dragged item itself there is no new place to show.
    if (!hit.Node || hit.Node == dragNode_.Get()) return;
    if (hit.Box && (hit.Box->Role == TBoxRole::Item || hit.Box->Role == TBoxRole::Slot)) {
      const RECT rc = ToClient(hit.Box->Rect);
      // A bar three pixels wide across the left edge of the item or slot under the mouse.
      mark = RECT{rc.left - 2, rc.top, rc.left + 1, rc.bottom};
      bar = true;
    } else {
      return;
    }
  } else if (dropShown_ && dropTarget_) {
    if (dropTarget_->IsList()) {
      // A row: the insertion point at the mouse.
      const TBox* box = BoxOf(dropTarget_.Get());
      if (!box) return;
      mark = RECT{dropPt_.x - 1, box->Rect.top, dropPt_.x + 2, box->Rect.bottom};
      bar = true;
    } else {
      // A target that is not a list is marked over its whole box, with state 1 of the part instead
      // of the bar's 0.
      mark = ClientRectOf(dropTarget_.Get());
    }
  } else {
    return;
  }
  sink_->DrawPart(dc, I(TNVSkinPart::DropMark), bar ? 0 : 1, mark);
}
