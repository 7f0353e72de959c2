#pragma once
// The settings store: typed values by section and key in an XML settings
// file, through the settings object of ParseXml.so. Without that object
// (module missing, creation refused) every read gives its default and every
// write is dropped.
#include "core/XmlParse_TLB.h"
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Variants.h"

// Asks the companion loader for a settings object and opens fileName with
// it; nil when no object came back.
TComPtr<IXmlConfig> CreateXmlConfigObject(const UnicodeString& fileName);

class TXmlConfig : public TObject {
public:
  explicit TXmlConfig(const UnicodeString& fileName);
  ~TXmlConfig() override;

  // The stored value, or Default when there is none or no object.
  Variant GetValue(const UnicodeString& Section, const UnicodeString& Key, const Variant& Default);
  // A section or key that is no XML name is refused (with a log line) and
  // nothing is written: the file could not be read back.
  void SetValue(const UnicodeString& Section, const UnicodeString& Key, const Variant& Value);

  // A stored value that does not convert to the type asked for gives the
  // default (and a log line) rather than an error.
  bool GetBool(const UnicodeString& Section, const UnicodeString& Key, bool Default);
  Integer GetInt(const UnicodeString& Section, const UnicodeString& Key, Integer Default);
  double GetFloat(const UnicodeString& Section, const UnicodeString& Key, double Default);
  UnicodeString GetString(const UnicodeString& Section, const UnicodeString& Key, const UnicodeString& Default);
  void SetBool(const UnicodeString& Section, const UnicodeString& Key, bool Value);
  void SetInt(const UnicodeString& Section, const UnicodeString& Key, Integer Value);
  void SetFloat(const UnicodeString& Section, const UnicodeString& Key, double Value);
  void SetString(const UnicodeString& Section, const UnicodeString& Key, const UnicodeString& Value);

  // Whether a settings object came back at creation.
  bool HasObject() const { return static_cast<bool>(config_); }
  const UnicodeString& FileName() const { return fileName_; }

private:
  template <class T, class Convert>
  T GetTyped(const UnicodeString& Section, const UnicodeString& Key, const T& Default, const char16_t* typeName,
             Convert convert);

  TComPtr<IXmlConfig> config_;
  UnicodeString fileName_;
};

// The program settings: the executable's path with the extension ".xml",
// made by the program's main block and freed at shut-down; nil meanwhile.
extern TXmlConfig* ProgramConfig;
