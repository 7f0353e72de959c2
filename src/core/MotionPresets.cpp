/*
 * Reads an XML document in one pass: elements under the root are candidate presets, elements below
 * those candidate rectangles, and only candidates that pass the checks reach the returned table.
 */
#include "core/MotionPresets.h"

#include <cmath>

#include "core/xml/KXxmldom.h"
#include "core/SettingsFile.h"
#include "core/WideFileUtils.h"

std::vector<TMotionPreset> ReadMotionPresets(const UnicodeString& Path) {
  std::vector<TMotionPreset> presets;
  if (!WideFileExists(Path)) return presets;
  try {
    IXMLDocumentPtr document = NewXmlDocument();
    if (!document->LoadFromFile(Path)) return presets;
    IXMLNodePtr root = document->GetDocumentElement();
    for (IXMLNodePtr motion = root ? root->GetFirstChild() : nullptr; motion; motion = motion->GetNextSibling()) {
      if (motion->GetNodeType() != 1) continue;
      TMotionPreset preset;
      preset.Name = motion->GetAttribute(u"Name");
      for (IXMLNodePtr key = motion->GetFirstChild(); key && preset.Keys.size() < 8; key = key->GetNextSibling()) {
        if (key->GetNodeType() != 1) continue;
        std::array<float, 4> r{};
        bool ok = true;
        const char16_t* names[4] = {u"Left", u"Top", u"Right", u"Bottom"};
        for (int i = 0; i < 4; ++i) {
          double v = 0;
          ok = ok && TryTextToSettingFloat(key->GetAttribute(names[i]), v);
          r[i] = static_cast<float>(v);
          // An infinite or undefined corner (or one beyond float) is no place.
          ok = ok && std::isfinite(r[i]);
        }
        // Zero-width or inverted keys are dropped: Left 0.25 with Right 0.25 fails. The limit of
        // eight counts stored keys, so a rejected one uses up no place.
        if (ok && r[2] > r[0] && r[3] > r[1]) preset.Keys.push_back(r);
      }
      if (!preset.Name.empty() && preset.Keys.size() >= 2) presets.push_back(std::move(preset));
    }
  } catch (...) {
    // An exception halfway gives an empty table, never the presets gathered before it.
    presets.clear();
  }
  return presets;
}
