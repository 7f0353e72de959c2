#include "model/KVRFont.h"

#include <type_traits>

#include "core/StartupPaths.h"
#include "core/XmlConfig.h"

namespace {

constexpr const char16_t* Section = u"KVRFont";

// Calls fn(key, field) for every field, in the order the record and the
// settings file keep them.
template <class Font, class Fn>
void EachField(Font& f, Fn&& fn) {
  fn(u"font", f.FontName);
  fn(u"style", f.Style);
  fn(u"size", f.Size);
  fn(u"color", f.Color);
  fn(u"useshadow", f.UseShadow);
  fn(u"shadowcolor", f.ShadowColor);
  fn(u"opacity", f.Opacity);
  fn(u"faintness", f.Faintness);
  fn(u"angle", f.Angle);
  fn(u"distance", f.Distance);
  fn(u"usehalation", f.UseHalation);
  fn(u"halationcolor", f.HalationColor);
  fn(u"halationvalue", f.HalationValue);
  fn(u"effectindex", f.EffectIndex);
}

}  // namespace

TKVRFont LoadDefaultTextFont(TXmlConfig& Config) {
  TKVRFont font;  // starts with the defaults
  EachField(font, [&Config](const char16_t* key, auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    if constexpr (std::is_same_v<T, UnicodeString>)
      field = Config.GetString(Section, key, field);
    else if constexpr (std::is_same_v<T, bool>)
      field = Config.GetBool(Section, key, field);
    else if constexpr (std::is_same_v<T, float>)
      field = static_cast<float>(Config.GetFloat(Section, key, field));
    else
      field = Config.GetInt(Section, key, field);
  });
  return font;
}

void SaveDefaultTextFont(TXmlConfig& Config, const TKVRFont& Font) {
  EachField(Font, [&Config](const char16_t* key, const auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<T, UnicodeString>)
      Config.SetString(Section, key, field);
    else if constexpr (std::is_same_v<T, bool>)
      Config.SetBool(Section, key, field);
    else if constexpr (std::is_same_v<T, float>)
      Config.SetFloat(Section, key, field);
    else
      Config.SetInt(Section, key, field);
  });
}

TKVRFont LoadDefaultTextFont() { return UserConfig ? LoadDefaultTextFont(*UserConfig) : TKVRFont{}; }

void SaveDefaultTextFont(const TKVRFont& Font) {
  if (UserConfig) SaveDefaultTextFont(*UserConfig, Font);
}
