#pragma once
// Settings files: XML documents whose root element holds one element per
// section, each key an attribute of its section's element holding the value
// as text. The settings store's module (ParseXml.so) and the program's direct
// readers and writers of the per-user file both go through here, so that
//  - values have one text form (Booleans "True"/"False", integers in
//    decimal, doubles with a "." whatever the locale), read back the same by
//    every reader;
//  - every change is a reload-modify-save of the file as it is on disk, under
//    one lock per file for the whole process, so no writer overwrites what
//    another wrote before it;
//  - a save replaces the file atomically;
//  - section and key names are XML names (a letter or "_", then letters,
//    digits, ".", "-", "_", ":"); others are refused, as the file could not
//    be read back;
//  - a file that does not parse is moved aside (to "<file>.bad") and logged,
//    never silently overwritten with a document that lost its settings.
#include <functional>
#include <vector>

#include "core/xml/KXxmldom.h"
#include "platform/rtl/System.h"

// ---- Value texts -----------------------------------------------------------------------
UnicodeString SettingBoolToText(bool value);  // "True" / "False"
// "True"/"False" (A-Z case ignored, blanks around ignored) or an integer
// (0 false, anything else true); false for other texts.
bool TryTextToSettingBool(const UnicodeString& text, bool& value);
// Decimal 32-bit integer, optional sign, blanks around ignored.
bool TryTextToSettingInt(const UnicodeString& text, Integer& value);
// The shortest text that reads back as the same double, "." as separator.
UnicodeString SettingFloatToText(double value);
// A number with "." as separator (the C locale's form), blanks around ignored.
bool TryTextToSettingFloat(const UnicodeString& text, double& value);

// ---- Files ----------------------------------------------------------------------------------
// Whether a file is there, and which version of it: changes whenever the
// file is replaced or written.
struct TSettingsFileStamp {
  bool Exists = false;
  UInt64 Device = 0;
  UInt64 Inode = 0;
  Int64 Size = 0;
  Int64 ModifiedNs = 0;
  bool operator==(const TSettingsFileStamp&) const = default;
};
TSettingsFileStamp GetSettingsFileStamp(const UnicodeString& fileName);

enum class TSettingsLoad {
  Missing,     // no file: nil document
  Loaded,      // the document
  SetAside,    // the file did not parse; it was renamed to "<file>.bad": nil document
  Unreadable,  // the file cannot be read, or did not parse and could not be moved aside: nil document
};

// The document of a settings file (white space between elements dropped).
// Call it while holding the file's lock.
IXMLDocumentPtr LoadSettingsDocument(const UnicodeString& fileName, TSettingsLoad& result);
// Saves the document over the file atomically, UTF-8 with the byte-order
// mark, in the output format given (xofNone, xofIndent...). Raises on failure.
void SaveSettingsDocument(const IXMLDocumentPtr& document, const UnicodeString& fileName, Byte outputFormat);
// A new document holding only the root element "xml".
IXMLDocumentPtr NewSettingsDocument();

// Whether a section or key name can be stored: an XML name.
bool IsSettingsName(const UnicodeString& name);

// The element of a section under the document's root element; nil when it
// is missing, unless create is set: then it is appended at the end of the
// root's children (and a missing root element is made first, named "xml").
IXMLNodePtr FindSettingsSection(const IXMLDocumentPtr& document, const UnicodeString& section, bool create);
// Sets the key's attribute, making its section when it is missing. False,
// and the document unchanged, when a name is no settings name.
bool WriteSettingsAttribute(const IXMLDocumentPtr& document, const UnicodeString& section, const UnicodeString& key,
                            const UnicodeString& value);
// Removes the key's attribute; false when it was not there.
bool RemoveSettingsAttribute(const IXMLDocumentPtr& document, const UnicodeString& section,
                             const UnicodeString& key);
// The key's attribute text; false when the section or the attribute is missing.
bool ReadSettingsAttribute(const IXMLDocumentPtr& document, const UnicodeString& section, const UnicodeString& key,
                           UnicodeString& value);

// Holds the process-wide lock of one settings file (by its full path) for its lifetime.
class TSettingsFileLock {
public:
  explicit TSettingsFileLock(const UnicodeString& fileName);
  ~TSettingsFileLock();
  TSettingsFileLock(const TSettingsFileLock&) = delete;
  TSettingsFileLock& operator=(const TSettingsFileLock&) = delete;

private:
  void* entry_;
};

// Under the file's lock: loads the file as it is now (a new document with
// the root "xml" when it is missing or was set aside), lets change modify the
// document, and saves it when change returns true. False, and nothing saved,
// when the file cannot be read or the save fails (both logged); change runs
// only when the document could be had. Never raises.
bool ModifySettingsFile(const UnicodeString& fileName, Byte outputFormat,
                        const std::function<bool(const IXMLDocumentPtr& document)>& change);

// Values set together and written to a settings file in one save: one
// reload-modify-save under the file's lock, however many values (a menu
// template of hundreds of values is one write, not one per value). The
// texts are those the settings store writes.
class TSettingsChanges {
public:
  void SetString(const UnicodeString& section, const UnicodeString& key, const UnicodeString& value);
  void SetInt(const UnicodeString& section, const UnicodeString& key, Integer value);
  bool Empty() const { return values_.empty(); }
  // Writes every value set (a name that is no settings name is refused and
  // logged, the others written); false when the file could not be read or
  // written (logged).
  bool Save(const UnicodeString& fileName) const;

private:
  struct TValue {
    UnicodeString Section, Key, Text;
  };
  std::vector<TValue> values_;
};
