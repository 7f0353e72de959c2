#pragma once
// The voice-over recorder's settings: attributes of the element
// "ProjectPathSetting" in the per-user settings file (GetUserSettingsFile):
//   RecordDeviceIndex     the audio device's index in the device list
//   RecordInputTypeIndex  its input line's index
//   PlaySoundWhenRecord   "-1" the input is heard while recording, "0" not
//   RecordPath            the folder takes are written to
// Every read loads the file as it is and every write is one reload-modify-
// save under the file's lock (core/SettingsFile), so neither this parser nor
// the settings store undoes what the other wrote.
//
// Main thread only.
#include "platform/rtl/System.h"

inline constexpr char16_t kRecordDeviceIndex[] = u"RecordDeviceIndex";
inline constexpr char16_t kRecordInputTypeIndex[] = u"RecordInputTypeIndex";
inline constexpr char16_t kPlaySoundWhenRecord[] = u"PlaySoundWhenRecord";
inline constexpr char16_t kRecordPath[] = u"RecordPath";

class TRecordCfgXMLParse {
public:
  // Raises Exception "Failed to get file: <path>" when the per-user
  // settings file cannot be had.
  TRecordCfgXMLParse();

  // The key's text; empty when the key or its element is missing.
  UnicodeString ReadValue(const UnicodeString& key) const;
  // Sets the key (the element made when missing) and saves the file; false
  // when the file could not be read or written (logged).
  bool WriteValue(const UnicodeString& key, const UnicodeString& value) const;

  // Typed readings: the default when the key is missing or not of the type.
  Integer ReadInteger(const UnicodeString& key, Integer def) const;
  bool ReadBool(const UnicodeString& key, bool def) const;

  const UnicodeString& FileName() const { return file_; }

private:
  UnicodeString file_;
};
