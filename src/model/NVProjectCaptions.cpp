// Captions and menu texts made with the remembered caption font and a text
// effect of the effect list.
#include <cmath>

#include "core/ComMgr.h"
#include "model/FlashTextEffect.h"
#include "model/KVRFont.h"
#include "model/NVProjectInternal.h"

namespace {

constexpr TMediaTime SubtitleLength = 40'000'000;
// The effect a menu text (and a caption without the remembered effect) gets.
constexpr Integer MenuTextEffect = 4;
// Where a new caption stands (aspect code 2: the 800 x 600 space).
constexpr Integer CaptionAspect = 2;
constexpr float CaptionX = 320.0f, CaptionY = 10.0f;

// A Windows colour (red in the low byte) as the opaque ARGB a caption takes.
Cardinal Argb(Integer color) {
  const Cardinal c = static_cast<Cardinal>(color);
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

Integer Whole(float value) { return static_cast<Integer>(std::lround(value)); }

}  // namespace

void InitCaptionDefaults(ISubtitle* caption, TCaptionKind kind) {
  if (!caption) return;
  const TKVRFont font = LoadDefaultTextFont();
  caption->SetPosition(CaptionAspect, CaptionX, CaptionY);
  caption->SetFontName(font.FontName);
  caption->SetFontSize(font.Size);
  caption->SetFontStyle(font.Style);
  caption->SetFontColor(Argb(font.Color));
  caption->SetShadow(font.UseShadow ? WordTrue : WordFalse);
  caption->SetShadowColor(Argb(font.ShadowColor));
  caption->SetShadowOpacity(Whole(font.Opacity * 100));
  caption->SetShadowBlur(Whole(font.Faintness));
  caption->SetShadowAngle(font.Angle);
  caption->SetShadowDistance(Whole(font.Distance));
  caption->SetDisplayFlag(font.UseHalation ? WordTrue : WordFalse);
  caption->SetHalationColor(Argb(font.HalationColor));
  caption->SetDisplayValue(Whole(font.HalationValue));
  caption->SetAutoSize(WordTrue);
  caption->SetWordWrap(WordTrue);
  caption->SetAlignment(0);
  const TFlashTextEffect effects;
  Integer effect = MenuTextEffect;
  if (kind == TCaptionKind::Subtitle) {
    effect = font.EffectIndex;
    if (effect < 0 || effect >= effects.GetCount()) effect = 1;
  }
  caption->SetEffect(effects.GetEffectXml(effect));
  TComPtr<ITimelineObj> element = TComPtr<ISubtitle>(caption).As<ITimelineObj>();
  if (!element) return;
  if (kind == TCaptionKind::Subtitle) {
    element->SetTimes(0, SubtitleLength);
    return;
  }
  TMediaTime own = 0;
  caption->GetNaturalDuration(&own);
  element->SetTimes(0, own);
}

bool CreateSubtitle(TComPtr<ISubtitle>& caption, bool rememberedEffect) {
  caption.Reset();
  if (!CreateComObjectFromDll(CLSID_Subtitle, AVElementModuleName, caption) || !caption) return false;
  InitCaptionDefaults(caption.Get(), rememberedEffect ? TCaptionKind::Subtitle : TCaptionKind::MenuText);
  return true;
}

bool CreateMenuText(TComPtr<IMenuText>& text) {
  text.Reset();
  if (!CreateComObjectFromDll(CLSID_MenuText, AVElementModuleName, text) || !text) return false;
  TComPtr<ISubtitle> caption = text.As<ISubtitle>();
  InitCaptionDefaults(caption.Get(), TCaptionKind::MenuText);
  // A menu text stands plain on its page: no shadow, no glow.
  if (caption) {
    caption->SetShadow(WordFalse);
    caption->SetDisplayFlag(WordFalse);
  }
  text->SetTextKind(1);
  return true;
}
