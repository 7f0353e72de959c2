#pragma once
// Captions as they are drawn: the look of a text element (font, colours,
// shadow, glow, alignment, place in the caption space) and its text effect,
// a caption scene whose text layer's movement carries the caption over its
// span. One drawing routine serves the movie renderer and the editors'
// movies, so an editor shows a caption exactly as the movie will.
//
// The caption space is 800 wide and 600 high for a 4:3 movie (aspect code
// 2), 450 high for a 16:9 one (every other code); the caption's place is its
// text's top left there.
//
// Plain data and pure functions; any thread (a look and its effect scene are
// never changed once made).
#include <memory>

#include "platform/rtl/System.h"
#include "scene/Scene.h"

namespace render {

struct TCaptionLook {
  Int64 Start = 0, Stop = 0;  // the span, in 100-ns units
  UnicodeString Text;
  UnicodeString FontName;
  Integer FontSize = 20;  // points in the 800-wide caption space
  Integer FontStyle = 0;  // bold 1, italic 2, underline 4, strike-out 8
  Cardinal Color = 0xFFFFFFFF;
  Integer Alignment = 0;  // 0 left, 1 centre, 2 right
  bool Shadow = false;
  Cardinal ShadowColor = 0xFF000000;
  Integer ShadowOpacity = 100;  // percent
  Integer ShadowBlur = 0;       // radius in the caption space
  Integer ShadowAngle = 45;     // where the shadow falls: degrees clockwise from the right
  Integer ShadowDistance = 3;   // in the caption space
  // The glow: a ring of GlowColor GlowWidth wide around the letters.
  bool Glow = false;
  Cardinal GlowColor = 0xFF000000;
  Integer GlowWidth = 0;
  float X = 0, Y = 0;         // top left in the caption space
  Integer SpaceHeight = 600;  // 600 (4:3 space) or 450 (16:9 space)
  // The caption effect: its text layer's movement (offset, scale, turn,
  // opacity against the layer's own values) carries the caption, the
  // scene stretched over the caption's span. Null: none.
  std::shared_ptr<const TScene> Effect;
  // > 0: the effect plays over this long from Start instead, and the
  // caption then stays as the effect leaves it (a menu text on a page that
  // lasts minutes fades in over its effect's time, not over the page).
  Int64 EffectLength = 0;
};

// The caption space's height for an aspect code: 600 for 2, 450 for any other.
Integer CaptionSpaceHeight(Integer aspect);

// Keeps the values read from a project within what is drawn: shadow opacity
// 0..100, blur 0..50, distance 0..100, glow width 0..50.
void ClampCaptionLook(TCaptionLook& look);

// The file name of the effect an effect XML (<effect name="..."/>) names:
// its name + ".swf"; empty when the text names none or the name is not a
// plain file name (a project must not point the drawing at other files).
UnicodeString CaptionEffectFileName(const UnicodeString& xml);
// The caption scene of an effect file; null when it is missing, broken or
// has no text layer or length to move a caption with.
std::shared_ptr<const TScene> LoadCaptionEffect(const UnicodeString& path);

// Draws the caption as at time t (100-ns units, on the caption's span)
// into a W x H frame at the origin of cr.
void DrawCaption(cairo_t* cr, const TCaptionLook& c, Int64 t, int W, int H);

// The width of the caption's text at rest in the 800-wide caption space
// (its layout's logical width): what an editor keeps inside the frame.
double CaptionTextWidth(const TCaptionLook& c);

// Where the caption's text lies at rest in the W x H frame (its layout's
// logical box), for finding it under the mouse.
struct TCaptionBox {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};
TCaptionBox CaptionBox(cairo_t* cr, const TCaptionLook& c, int W, int H);

}  // namespace render
