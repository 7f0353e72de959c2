/*
 * Reads and writes single attributes of one section in the user's settings file, whose path is
 * found once on construction. No values are held between calls: each read loads the document again
 * under the file lock, and typed reads convert the text that ReadValue returns.
 */
#include "output/RecordCfgXMLParse.h"

#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "platform/rtl/SysUtils.h"

namespace {
constexpr char16_t kSection[] = u"ProjectPathSetting";
}  // namespace

TRecordCfgXMLParse::TRecordCfgXMLParse() {
  if (!GetUserSettingsFile(file_)) throw Exception(u"Failed to get file: %s", {file_});
}

UnicodeString TRecordCfgXMLParse::ReadValue(const UnicodeString& key) const {
  TSettingsFileLock lock(file_);
  TSettingsLoad load;
  UnicodeString value;
  if (const IXMLDocumentPtr document = LoadSettingsDocument(file_, load))
    ReadSettingsAttribute(document, kSection, key, value);
  return value;
}

bool TRecordCfgXMLParse::WriteValue(const UnicodeString& key, const UnicodeString& value) const {
  return ModifySettingsFile(file_, xofIndent, [&](const IXMLDocumentPtr& document) {
    return WriteSettingsAttribute(document, kSection, key, value);
  });
}

Integer TRecordCfgXMLParse::ReadInteger(const UnicodeString& key, Integer def) const {
  Integer value = def;
  // Missing keys arrive as empty text. The default is returned explicitly on failure, whatever the
  // conversion left in value.
  return TryTextToSettingInt(ReadValue(key), value) ? value : def;
}

bool TRecordCfgXMLParse::ReadBool(const UnicodeString& key, bool def) const {
  bool value = def;
  return TryTextToSettingBool(ReadValue(key), value) ? value : def;
}
