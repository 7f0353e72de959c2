/*
 * Turns whatever object the player is given into a render plan, resolves clicks on a menu page to
 * a title or page number, and does the arithmetic of the crop frame. The crop state keeps its
 * rectangle in source pixels and derives the drawn overlay from it, so each change of geometry,
 * mode or rectangle ends by recomputing the overlay. Geometry has to be set before a crop is
 * loaded or a mode chosen, since fitting clamps to the picture size. A drag starts with a hit test
 * in frame pixels, then works on source-pixel offsets from the starting point.
 */
#include "companions/NvPlayer/PlayerSources.h"

#include <algorithm>
#include <cmath>

#include "render/RenderInternal.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/LogUtils.h"

namespace nvplayer {

using render::AsI;

bool ReadPlayerSource(ITimelineObj* source, const TSourceState& state, const TPlanRequest& request,
                      render::TSlideshowPlan& plan, bool& isMenu, UnicodeString& error) {
  isMenu = false;
  // The order of the tests decides how a source is read: menu page first, then timeline, and
  // anything else as a single element. isMenu is already true if building the menu plan then
  // fails.
  if (AsI<IMenuPage>(source)) {
    isMenu = true;
    if (!render::BuildMenuPlan(source, plan, error, render::MenuPageWidth,
                               render::MenuPageHeightFor(request.FrameAspect)))
      return false;
  } else if (AsI<ITimeline>(source)) {
    std::vector<UnicodeString> missing;
    if (!render::BuildPreviewPlan(source, plan, error, missing)) return false;
    // Missing pictures are only logged; the plan still counts as read.
    for (const UnicodeString& file : missing) LogCallError(u"NvPlayer: Picture file not found: " + file);
  } else if (!render::BuildElementPlan(source, plan, error, request.WholeSource)) {
    return false;
  }
  if (request.Uncropped)
    for (auto& p : plan.Pictures) p.HasCrop = false;
  // What the host puts behind the media comes first: a picture, else a colour.
  if (state.BackgroundMedia) {
    render::TPlanPicture p;
    auto photo = AsI<IPhoto>(state.BackgroundMedia.Get());
    if (!photo) {
      error = u"The background is not a photo";
      return false;
    }
    // Only the path is taken from the photo; the rest of what was read into p is dropped.
    if (!render::ReadPhotoPicture(state.BackgroundMedia.Get(), photo.Get(), p, error)) return false;
    plan.BackgroundPicture = p.Path;
  } else if (state.BackgroundColor != 0) {
    // The alpha byte is forced to opaque, so 0x00336699 becomes 0xFF336699. The plan's own
    // background picture is cleared so that the colour replaces it, while a colour of 0 leaves the
    // plan's background as it was built.
    plan.Background = state.BackgroundColor | 0xFF000000u;
    plan.BackgroundPicture.clear();
  }
  return true;
}

Integer MenuTargetAt(ITimelineObj* page, IProjectDocument* project, Integer x, Integer y, Integer width,
                     Integer height) {
  auto items = AsI<IMenuPageObject>(page);
  if (!items || !project || width <= 0 || height <= 0) return -1;
  TComPtr<ITimelineMgr> shows;
  TComPtr<IDVDMenuMgr> menus;
  // A manager that cannot be had leaves its count at 0, so no target of that kind passes the range
  // checks below.
  Integer titles = 0, pages = 0;
  if (SUCCEEDED(project->GetTimelineMgr(shows.Put())) && shows) shows->GetCount(&titles);
  if (SUCCEEDED(project->GetDVDMenuMgr(menus.Put())) && menus) menus->GetCount(&pages);
  // The point in page units (the page fills the frame).
  const double aspect = double(width) / height;
  // Clicks are scaled to page units because the item rectangles are compared in them: x at half
  // the frame width gives half of MenuPageWidth, whatever the frame size.
  const double px = double(x) * render::MenuPageWidth / width;
  const double py = double(y) * render::MenuPageHeightFor(aspect) / height;
  // Right and bottom edges are excluded, so two items that share an edge never both claim a point,
  // and an empty rectangle is never hit.
  const auto hit = [&](Integer l, Integer t, Integer r, Integer b) { return px >= l && px < r && py >= t && py < b; };
  // Buttons lie over frames; the last drawn is on top.
  Integer n = 0;
  items->GetButtonCount(&n);
  for (Integer i = n - 1; i >= 0; --i) {
    TComPtr<IMenuButtonObject> button;
    items->GetButton(i, button.Put());
    WordBool visible = WordTrue;
    Integer l = 0, t = 0, r = 0, b = 0, kind = 0, target = -1;
    if (!button) continue;
    button->GetVisible(&visible);
    button->GetRect(&l, &t, &r, &b);
    if (!visible || !hit(l, t, r, b)) continue;
    button->GetKind(&kind);
    button->GetTarget(&target);
    // Targets number the titles first, then the pages (as the designer
    // saves them): play leads to a title, the page buttons to c + page.
    if (kind == 2) return target >= 0 && target < titles ? target : -1;
    // With 3 titles and 2 pages, kind 2 accepts targets 0 to 2, and kinds 1 and 3 accept 3 and 4,
    // where 3 is the first page.
    if (kind == 1 || kind == 3) return target >= titles && target < titles + pages ? target : -1;
    // The topmost visible button under the point settles the answer even when it leads nowhere;
    // neither lower buttons nor frames are tried after it.
    return -1;
  }
  n = 0;
  items->GetFrameCount(&n);
  for (Integer i = n - 1; i >= 0; --i) {
    TComPtr<IMenuFrameObject> frame;
    items->GetFrame(i, frame.Put());
    WordBool visible = WordTrue;
    Integer l = 0, t = 0, r = 0, b = 0, show = -1;
    if (!frame) continue;
    frame->GetVisible(&visible);
    frame->GetRect(&l, &t, &r, &b);
    if (!visible || !hit(l, t, r, b)) continue;
    frame->GetSlideshowIndex(&show);
    // Frames lead to titles only, so the index is checked against the title count alone.
    return show >= 0 && show < titles ? show : -1;
  }
  return -1;
}

// ---- The crop frame ------------------------------------------------------------------------

Integer ComposeRotateFlip(Integer rotateFlip, Integer operation) {
  // The low two bits count clockwise quarter turns and bit 4 is a mirror applied after them, the
  // order in which ToFrame applies them. Each operation has to be rewritten into that order.
  Integer q = rotateFlip & 3;
  bool mirrored = (rotateFlip & 4) != 0;
  switch (operation) {
    case 0:
      return 0;
    case 1:  // a mirror after everything
      mirrored = !mirrored;
      break;
    case 2:  // top to bottom: a half turn and a mirror
      mirrored = !mirrored;
      // From 1 (one quarter turn) this gives q = 3 with a mirror, which is 7.
      q += 2;
      break;
    case 4:  // a turn after a mirror goes the other way round the picture
      // A left turn is three clockwise quarters: 1 becomes 1 + 3 = 4, wrapped to 0. Under a mirror
      // it adds one instead, so 4 becomes 5.
      q += mirrored ? 1 : 3;
      break;
    case 8:
      q += mirrored ? 3 : 1;
      break;
    default:
      break;
  }
  // The mask wraps q back to 0 to 3. An unknown operation returns the orientation unchanged, apart
  // from dropping higher bits.
  return (q & 3) | (mirrored ? 4 : 0);
}

void TCropState::SetGeometry(Integer width, Integer height, Integer rotateFlip, Integer frameWidth,
                             Integer frameHeight, Integer resizeMode) {
  width_ = width;
  height_ = height;
  rotateFlip_ = rotateFlip & 7;
  frameW_ = frameWidth;
  frameH_ = frameHeight;
  resizeMode_ = resizeMode;
  UpdateOverlay();
}

void TCropState::Load(Integer mode, const TCropRect& rect) {
  mode_ = std::clamp<Integer>(mode, 0, 3);
  rect_ = rect;
  // A mode without a usable rectangle starts from the largest one of its shape in the whole
  // picture. This reads the size and turn from SetGeometry, so that call comes first.
  if (mode_ != 0 && rect_.Empty()) rect_ = Fitted(TCropRect{0, 0, width_, height_});
  showing_ = false;
  UpdateOverlay();
}

double TCropState::Aspect() const {
  const double shown = mode_ == 1 ? 16.0 / 9 : mode_ == 2 ? 4.0 / 3 : 0.0;
  if (shown == 0) return 0;
  // The shape is meant as seen on screen while the rectangle is in source pixels: with a quarter
  // turn, 16:9 becomes 9:16 here.
  return (rotateFlip_ & 1) ? 1 / shown : shown;  // a quarter turn stands the shape up
}

TCropRect TCropState::Fitted(TCropRect r) const {
  r.Left = std::clamp<Integer>(r.Left, 0, width_);
  r.Right = std::clamp<Integer>(r.Right, 0, width_);
  r.Top = std::clamp<Integer>(r.Top, 0, height_);
  r.Bottom = std::clamp<Integer>(r.Bottom, 0, height_);
  const double a = Aspect();
  if (a > 0 && !r.Empty()) {
    // The mode's shape: as large as the rectangle allows, about its centre.
    double w = r.Right - r.Left, h = r.Bottom - r.Top;
    // The side that is too long for the shape is cut, so the result never outgrows the given
    // rectangle except by rounding. For 16:9 in a 1600 x 1200 picture, 1.33 is below 1.78, so h
    // becomes 900 and the rectangle is 0, 150, 1600, 1050.
    if (w / h > a)
      w = h * a;
    else
      h = w / a;
    const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
    r.Left = Integer(std::lround(cx - w / 2));
    r.Top = Integer(std::lround(cy - h / 2));
    r.Right = r.Left + Integer(std::lround(w));
    r.Bottom = r.Top + Integer(std::lround(h));
  }
  return r;
}

void TCropState::SetMode(Integer mode) {
  mode = std::clamp<Integer>(mode, 0, 3);
  // Choosing the current mode again only shows the frame and keeps an edited rectangle.
  const bool reshape = mode != mode_ || rect_.Empty();
  mode_ = mode;
  showing_ = mode_ != 0;
  // Free mode takes over the rectangle left by the previous mode, while the fixed shapes start
  // again from the whole picture. Mode 0 leaves rect_ stored, so going on to free mode brings it
  // back.
  if (mode_ != 0 && reshape) rect_ = Fitted(mode_ == 3 && !rect_.Empty() ? rect_ : TCropRect{0, 0, width_, height_});
  UpdateOverlay();
}

bool TCropState::SetRect(const TCropRect& rect) {
  // Fitting happens on a copy, so a rejected rectangle leaves the current one in place.
  const TCropRect r = Fitted(rect);
  if (r.Empty()) return false;
  rect_ = r;
  UpdateOverlay();
  return true;
}

void TCropState::ToFrame(double sx, double sy, double& fx, double& fy) const {
  // Turned as the renderer turns a picture: quarter turns clockwise, then a mirror.
  const double w = width_, h = height_;
  const Integer q = rotateFlip_ & 3;
  double tx = sx, ty = sy, tw = w, th = h;
  // A 400 x 300 source turned once becomes 300 x 400, and its top left corner (0, 0) lands at
  // (300, 0), the top right.
  if (q == 1) tx = h - sy, ty = sx, tw = h, th = w;
  if (q == 2) tx = w - sx, ty = h - sy;
  if (q == 3) tx = sy, ty = w - sx, tw = h, th = w;
  if (rotateFlip_ & 4) tx = tw - tx;
  // Fitted into the frame as the resize mode says.
  double kx = frameW_ / tw, ky = frameH_ / th;
  // Modes 1 and 2 take the smaller scale so the whole picture shows, 3 takes the larger so the
  // frame is covered, and others stretch each axis by itself. The turned 300 x 400 picture in an
  // 800 x 600 frame gets 1.5 in mode 1, leaving margins of 175 left and right.
  if (resizeMode_ == 1 || resizeMode_ == 2) kx = ky = std::min(kx, ky);
  if (resizeMode_ == 3) kx = ky = std::max(kx, ky);
  fx = (frameW_ - tw * kx) / 2 + tx * kx;
  fy = (frameH_ - th * ky) / 2 + ty * ky;
}

// Undoes ToFrame in reverse order: margin and scale, then mirror, then turn. Both must change
// together or a dragged corner drifts from the mouse. Points outside the picture give coordinates
// outside it; Drag does the clamping.
void TCropState::ToSource(double fx, double fy, double& sx, double& sy) const {
  const double w = width_, h = height_;
  const Integer q = rotateFlip_ & 3;
  const double tw = (q & 1) ? h : w, th = (q & 1) ? w : h;
  double kx = frameW_ / tw, ky = frameH_ / th;
  if (resizeMode_ == 1 || resizeMode_ == 2) kx = ky = std::min(kx, ky);
  if (resizeMode_ == 3) kx = ky = std::max(kx, ky);
  double tx = (fx - (frameW_ - tw * kx) / 2) / kx, ty = (fy - (frameH_ - th * ky) / 2) / ky;
  if (rotateFlip_ & 4) tx = tw - tx;
  sx = tx, sy = ty;
  if (q == 1) sx = ty, sy = h - tx;
  if (q == 2) sx = w - tx, sy = h - ty;
  if (q == 3) sx = w - ty, sy = tx;
}

void TCropState::UpdateOverlay() {
  // The sizes are checked before ToFrame divides by them.
  overlayValid_ = showing_ && width_ > 0 && height_ > 0 && frameW_ > 0 && frameH_ > 0 && !rect_.Empty();
  if (!overlayValid_) return;
  double x0, y0, x1, y1;
  ToFrame(rect_.Left, rect_.Top, x0, y0);
  ToFrame(rect_.Right, rect_.Bottom, x1, y1);
  // A turn or mirror can swap the mapped corners, so the edges are sorted again to give a proper
  // RECT.
  overlay_.Frame = RECT{LONG(std::lround(std::min(x0, x1))), LONG(std::lround(std::min(y0, y1))),
                        LONG(std::lround(std::max(x0, x1))), LONG(std::lround(std::max(y0, y1)))};
}

bool TCropState::BeginDrag(POINT at) {
  if (!overlayValid_) return false;
  constexpr int kGrip = 8;  // frame pixels around a corner that take it
  // -2 means nothing was gripped, and Drag refuses to work on it.
  corner_ = -2;
  const TCropRect& r = rect_;
  const double corners[4][2] = {{double(r.Left), double(r.Top)},
                                {double(r.Right), double(r.Top)},
                                {double(r.Right), double(r.Bottom)},
                                {double(r.Left), double(r.Bottom)}};
  // Corners are tried before the inside, since their grips reach into the frame and would
  // otherwise only move it. The index names a source corner, which a turn or mirror may show
  // elsewhere on screen.
  for (Integer i = 0; i < 4; ++i) {
    double fx, fy;
    ToFrame(corners[i][0], corners[i][1], fx, fy);
    if (std::abs(fx - at.x) <= kGrip && std::abs(fy - at.y) <= kGrip) {
      corner_ = i;
      break;
    }
  }
  const RECT& f = overlay_.Frame;
  if (corner_ == -2 && at.x >= f.left && at.x < f.right && at.y >= f.top && at.y < f.bottom) corner_ = -1;
  if (corner_ == -2) return false;
  ToSource(at.x, at.y, startX_, startY_);
  startRect_ = rect_;
  return true;
}

bool TCropState::Drag(POINT at) {
  if (corner_ < -1) return false;
  double sx, sy;
  ToSource(at.x, at.y, sx, sy);
  // Offsets are measured from the start of the drag and applied to the starting rectangle, so
  // rounding does not build up over many moves.
  const Integer dx = Integer(std::lround(sx - startX_)), dy = Integer(std::lround(sy - startY_));
  TCropRect r = startRect_;
  if (corner_ == -1) {
    // Moved whole, kept inside the picture.
    const Integer w = r.Right - r.Left, h = r.Bottom - r.Top;
    r.Left = std::clamp<Integer>(r.Left + dx, 0, width_ - w);
    r.Top = std::clamp<Integer>(r.Top + dy, 0, height_ - h);
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
  } else {
    // The corner follows; the opposite one stays.
    Integer& x = (corner_ == 0 || corner_ == 3) ? r.Left : r.Right;
    Integer& y = (corner_ == 0 || corner_ == 1) ? r.Top : r.Bottom;
    x = std::clamp<Integer>(x + dx, 0, width_);
    y = std::clamp<Integer>(y + dy, 0, height_);
    // A corner dragged to within 8 source pixels of the opposite side, or past it, is refused, and
    // the last accepted rectangle stays.
    if (r.Right - r.Left < 8 || r.Bottom - r.Top < 8) return false;
    const double a = Aspect();
    if (a > 0) {
      // The mode's shape: the height follows the width, anchored at the opposite corner.
      const Integer h = std::min<Integer>(Integer(std::lround((r.Right - r.Left) / a)),
                                          (corner_ == 0 || corner_ == 1) ? startRect_.Bottom : height_ - startRect_.Top);
      // The height is capped by the room between the fixed side and the picture's edge, and the
      // width is then taken from it. At 16:9 a width of 320 gives 180 high; with only 90 rows of
      // room it becomes 160 x 90.
      const Integer w = Integer(std::lround(h * a));
      if (corner_ == 0 || corner_ == 3)
        r.Left = r.Right - w;
      else
        r.Right = r.Left + w;
      if (corner_ == 0 || corner_ == 1)
        r.Top = r.Bottom - h;
      else
        r.Bottom = r.Top + h;
    }
  }
  // An unchanged rectangle answers false, so the caller can tell that there is nothing new to
  // draw.
  if (r.Empty() || (r.Left == rect_.Left && r.Top == rect_.Top && r.Right == rect_.Right && r.Bottom == rect_.Bottom))
    return false;
  rect_ = r;
  UpdateOverlay();
  return true;
}

}  // namespace nvplayer
