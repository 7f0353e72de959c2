#pragma once
// The remembered caption font: the font, colours, shadow, halation and text
// effect a new caption starts from. It lives in the section "KVRFont" of the
// per-user settings; the caption editors write it when the user keeps a font
// and the project document reads it whenever it makes a caption.
//
// A plain value record; the functions read or write the settings store at
// each call and keep nothing. Main thread only (the settings store is).
#include "platform/rtl/System.h"

class TXmlConfig;

struct TKVRFont {
  UnicodeString FontName = u"Tahoma";
  Integer Style = 0;            // font style bits: bold 1, italic 2, underline 4, strike-out 8
  Integer Size = 44;
  Integer Color = 0xFFFFFF;     // Windows RGB (red in the low byte)
  bool UseShadow = true;
  Integer ShadowColor = 0;
  float Opacity = 1;
  float Faintness = 3;
  Integer Angle = 0;
  float Distance = 2;
  bool UseHalation = true;
  Integer HalationColor = 255;
  float HalationValue = 1;
  Integer EffectIndex = 1;      // index in the text effect list (TFlashTextEffect)

  bool operator==(const TKVRFont&) const = default;
};

// The font stored in Config; a missing or unreadable key gives its default
// (the record's initial value).
TKVRFont LoadDefaultTextFont(TXmlConfig& Config);
// Writes every field under its key.
void SaveDefaultTextFont(TXmlConfig& Config, const TKVRFont& Font);

// The same on the per-user settings store (UserConfig): all defaults, and
// nothing written, while there is none.
TKVRFont LoadDefaultTextFont();
void SaveDefaultTextFont(const TKVRFont& Font);
