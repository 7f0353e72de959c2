#include "core/SettingsFile.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/TextStreams.h"
#include "core/xml/XMLLookupTables.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

// ---- Value texts ---------------------------------------------------------------------------

UnicodeString SettingBoolToText(bool value) { return value ? u"True" : u"False"; }

bool TryTextToSettingBool(const UnicodeString& text, bool& value) {
  const UnicodeString t = Trim(text);
  if (SameText(t, u"True")) {
    value = true;
    return true;
  }
  if (SameText(t, u"False")) {
    value = false;
    return true;
  }
  Integer number;
  if (!TryTextToSettingInt(t, number)) return false;
  value = number != 0;
  return true;
}

bool TryTextToSettingInt(const UnicodeString& text, Integer& value) {
  const std::string t = UTF8Encode(Trim(text));
  if (t.empty()) return false;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (*first == '+') ++first;
  Integer result = 0;
  const auto [end, error] = std::from_chars(first, last, result);
  if (error != std::errc() || end != last || first == last) return false;
  value = result;
  return true;
}

UnicodeString SettingFloatToText(double value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return u"0";
  return UTF8ToString(std::string_view(text, static_cast<size_t>(end - text)));
}

bool TryTextToSettingFloat(const UnicodeString& text, double& value) {
  const std::string t = UTF8Encode(Trim(text));
  if (t.empty()) return false;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (*first == '+') ++first;
  double result = 0;
  const auto [end, error] = std::from_chars(first, last, result, std::chars_format::general);
  if (error != std::errc() || end != last || !std::isfinite(result)) return false;
  value = result;
  return true;
}

// ---- Files ------------------------------------------------------------------------------------

TSettingsFileStamp GetSettingsFileStamp(const UnicodeString& fileName) {
  TSettingsFileStamp stamp;
  struct stat st {};
  if (::stat(UTF8Encode(NormalizePathDelimiters(fileName)).c_str(), &st) != 0) return stamp;
  stamp.Exists = true;
  stamp.Device = st.st_dev;
  stamp.Inode = st.st_ino;
  stamp.Size = st.st_size;
  stamp.ModifiedNs = static_cast<Int64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

namespace {

// Moves a damaged file out of the way, keeping what it holds for the user.
bool SetAside(const UnicodeString& fileName) {
  const UnicodeString badName = fileName + u".bad";
  if (!WideMoveFileEx(fileName, badName, MOVEFILE_REPLACE_EXISTING)) {
    LogInfo(u"Settings file could not be read and could not be moved aside; it is left unchanged: " + fileName);
    return false;
  }
  LogInfo(u"Settings file could not be read; it was kept as " + badName);
  return true;
}

}  // namespace

IXMLDocumentPtr LoadSettingsDocument(const UnicodeString& fileName, TSettingsLoad& result) {
  if (!WideFileExists(fileName)) {
    result = WideFileGetAttr(fileName) == -1 ? TSettingsLoad::Missing : TSettingsLoad::Unreadable;
    return nullptr;
  }
  IXMLDocumentPtr document = NewXmlDocument();
  document->SetPreserveWhiteSpace(false);
  bool parsed = false;
  try {
    parsed = document->LoadFromFile(fileName);
  } catch (const EXMLException&) {
    parsed = false;
  } catch (const Exception& e) {
    LogInfo(u"Settings file could not be opened: " + fileName + u" (" + e.Message() + u")");
    result = TSettingsLoad::Unreadable;
    return nullptr;
  }
  if (parsed) {
    result = TSettingsLoad::Loaded;
    return document;
  }
  result = SetAside(fileName) ? TSettingsLoad::SetAside : TSettingsLoad::Unreadable;
  return nullptr;
}

void SaveSettingsDocument(const IXMLDocumentPtr& document, const UnicodeString& fileName, Byte outputFormat) {
  document->SaveToFile(NormalizePathDelimiters(fileName), outputFormat, CP_UTF8);
}

IXMLDocumentPtr NewSettingsDocument() {
  IXMLDocumentPtr document = NewXmlDocument();
  document->SetPreserveWhiteSpace(false);
  document->SetDocumentElement(IXMLNodePtr(document->CreateElement(u"xml")));
  return document;
}

bool IsSettingsName(const UnicodeString& name) { return IsXmlElementName(name); }

IXMLNodePtr FindSettingsSection(const IXMLDocumentPtr& document, const UnicodeString& section, bool create) {
  if (!document) return nullptr;
  IXMLNodePtr root = document->GetDocumentElement();
  if (!root) {
    if (!create) return nullptr;
    document->SetDocumentElement(IXMLNodePtr(document->CreateElement(u"xml")));
    root = document->GetDocumentElement();
  }
  IXMLNodeListPtr children = root->GetChildNodes();
  for (Integer i = 0; i < children->GetLength(); ++i) {
    IXMLNodePtr child = children->GetItem(i);
    if (child->GetNodeType() == ELEMENT_NODE && SameText(child->GetNodeName(), section)) return child;
  }
  if (!create) return nullptr;
  return root->AppendChild(IXMLNodePtr(document->CreateElement(section)));
}

bool WriteSettingsAttribute(const IXMLDocumentPtr& document, const UnicodeString& section, const UnicodeString& key,
                            const UnicodeString& value) {
  if (!IsSettingsName(section) || !IsSettingsName(key)) return false;
  FindSettingsSection(document, section, true)->SetAttribute(key, value);
  return true;
}

bool RemoveSettingsAttribute(const IXMLDocumentPtr& document, const UnicodeString& section,
                             const UnicodeString& key) {
  IXMLNodePtr element = FindSettingsSection(document, section, false);
  return element && element->GetAttributes()->RemoveNamedItem(key);
}

bool ReadSettingsAttribute(const IXMLDocumentPtr& document, const UnicodeString& section, const UnicodeString& key,
                           UnicodeString& value) {
  IXMLNodePtr element = FindSettingsSection(document, section, false);
  if (!element) return false;
  IXMLAttrPtr attribute = element->GetAttributeNode(key);
  if (!attribute) return false;
  value = attribute->GetValue();
  return true;
}

// ---- The per-file lock ---------------------------------------------------------------------------

namespace {

struct LockEntry {
  std::recursive_mutex mutex;
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// Entries live as long as the process: a few settings files per run.
LockEntry* EntryFor(const UnicodeString& fileName) {
  UnicodeString key = WideExpandFileName(NormalizePathDelimiters(fileName));
  if (key.empty()) key = fileName;
  std::lock_guard<std::mutex> guard(TableLock());
  static auto* table = new std::map<UnicodeString, std::unique_ptr<LockEntry>>();
  std::unique_ptr<LockEntry>& entry = (*table)[key];
  if (!entry) entry = std::make_unique<LockEntry>();
  return entry.get();
}

}  // namespace

TSettingsFileLock::TSettingsFileLock(const UnicodeString& fileName) : entry_(EntryFor(fileName)) {
  static_cast<LockEntry*>(entry_)->mutex.lock();
}

TSettingsFileLock::~TSettingsFileLock() { static_cast<LockEntry*>(entry_)->mutex.unlock(); }

bool ModifySettingsFile(const UnicodeString& fileName, Byte outputFormat,
                        const std::function<bool(const IXMLDocumentPtr& document)>& change) {
  try {
    TSettingsFileLock lock(fileName);
    TSettingsLoad load;
    IXMLDocumentPtr document = LoadSettingsDocument(fileName, load);
    if (load == TSettingsLoad::Unreadable) {
      LogInfo(u"Settings not saved, the file cannot be read: " + fileName);
      return false;
    }
    if (!document) document = NewSettingsDocument();
    if (!change(document)) return true;
    SaveSettingsDocument(document, fileName, outputFormat);
    return true;
  } catch (const Exception& e) {
    LogInfo(u"Settings not saved: " + fileName + u" (" + e.Message() + u")");
    return false;
  } catch (...) {
    LogInfo(u"Settings not saved: " + fileName);
    return false;
  }
}

// ---- Changes saved together ------------------------------------------------------------------

void TSettingsChanges::SetString(const UnicodeString& section, const UnicodeString& key, const UnicodeString& value) {
  values_.push_back({section, key, value});
}

void TSettingsChanges::SetInt(const UnicodeString& section, const UnicodeString& key, Integer value) {
  values_.push_back({section, key, IntToStr(value)});
}

bool TSettingsChanges::Save(const UnicodeString& fileName) const {
  return ModifySettingsFile(fileName, xofIndent, [&](const IXMLDocumentPtr& document) {
    for (const TValue& v : values_)
      if (!WriteSettingsAttribute(document, v.Section, v.Key, v.Text))
        LogInfo(u"Settings value refused (no settings name): " + v.Section + u"/" + v.Key);
    return true;
  });
}
