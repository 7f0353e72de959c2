#pragma once
// What the four values of a custom motion's key mean, shared by the custom
// motion editor library (MotionEdit.so), which lets the user place keys, and
// the renderer, which pans and zooms by them.
//
// The frame of a picture is the smallest rectangle of the movie's aspect
// that holds the whole picture, centred on it (the picture letterboxed). A
// key is a rectangle of the same aspect inside that frame:
//   [0] its centre's offset from the frame's centre, in frame widths;
//   [1] the same downwards, in frame heights;
//   [2] reserved, 0;
//   [3] its size as a part of the frame (1 the whole frame).
// So the key (0, 0, 0, 1) is the whole picture, and a key with a size of 0
// or less shows nothing and is left out. Header only: no state, any thread.
#include <algorithm>
#include <cmath>

namespace motionkeys {

struct TKeyRect {
  double Left = 0, Top = 0, Right = 1, Bottom = 1;
};

inline constexpr float DefaultKey[4] = {0, 0, 0, 1};
// The smallest size the editor lets a key have.
inline constexpr double MinKeySize = 0.1;

inline bool IsUsableKey(const float key[4]) { return key[3] > 0; }

// The key's rectangle in fractions of its frame.
inline TKeyRect KeyRectInFrame(const float key[4]) {
  const double half = key[3] / 2.0, cx = 0.5 + key[0], cy = 0.5 + key[1];
  return {cx - half, cy - half, cx + half, cy + half};
}

// The frame of a picture of pictureAspect (width / height) in frames of
// frameAspect, in fractions of the picture (it reaches past the picture on
// the two sides that are letterboxed).
inline TKeyRect FrameInPicture(double pictureAspect, double frameAspect) {
  if (pictureAspect <= 0 || frameAspect <= 0) return {};
  if (frameAspect >= pictureAspect) {
    const double half = frameAspect / pictureAspect / 2.0;
    return {0.5 - half, 0, 0.5 + half, 1};
  }
  const double half = pictureAspect / frameAspect / 2.0;
  return {0, 0.5 - half, 1, 0.5 + half};
}

// The key's rectangle in fractions of a picture of pictureAspect shown in
// frames of frameAspect.
inline TKeyRect KeyRectInPicture(const float key[4], double pictureAspect, double frameAspect) {
  const TKeyRect f = FrameInPicture(pictureAspect, frameAspect), k = KeyRectInFrame(key);
  const double w = f.Right - f.Left, h = f.Bottom - f.Top;
  return {f.Left + k.Left * w, f.Top + k.Top * h, f.Left + k.Right * w, f.Top + k.Bottom * h};
}

// The key moved and sized as little as needed to lie inside its frame with
// a size from MinKeySize to 1; the reserved value becomes 0, and a key that
// is no number at all the default key.
inline void ClampKey(float key[4]) {
  if (!std::isfinite(key[0]) || !std::isfinite(key[1]) || !std::isfinite(key[3]))
    std::copy(DefaultKey, DefaultKey + 4, key);
  const double size = std::clamp<double>(key[3], MinKeySize, 1.0), room = (1.0 - size) / 2.0;
  key[0] = static_cast<float>(std::clamp<double>(key[0], -room, room));
  key[1] = static_cast<float>(std::clamp<double>(key[1], -room, room));
  key[2] = 0;
  key[3] = static_cast<float>(size);
}

}  // namespace motionkeys
