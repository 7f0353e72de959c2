/*
 * Reads and writes program settings through a settings object that a companion module creates when
 * a TXmlConfig is constructed. The typed getters go through GetTyped, which calls GetValue and
 * converts the Variant it returns; the typed setters wrap their value in a Variant and call
 * SetValue. GetValue and SetValue are the two places that test for a missing object, so the typed
 * methods need no test of their own.
 */
#include "core/XmlConfig.h"

#include "core/ComMgr.h"
#include "core/CompanionModule.h"
#include "core/LogUtils.h"
#include "platform/rtl/SysUtils.h"

TXmlConfig* ProgramConfig = nullptr;

// A result that is not nil tells that the object was created, not that fileName could be opened:
// what Open returns is not passed on.
TComPtr<IXmlConfig> CreateXmlConfigObject(const UnicodeString& fileName) {
  TComPtr<IXmlConfig> config;
  if (CreateComObjectFromDll(CLSID_XmlConfig, ParseXmlModuleName, config)) config->Open(fileName);
  return config;
}

// config_ is declared before fileName_ and so is initialised first; it must use the parameter, as
// the member does not exist yet.
TXmlConfig::TXmlConfig(const UnicodeString& fileName)
    : config_(CreateXmlConfigObject(fileName)), fileName_(fileName) {}

TXmlConfig::~TXmlConfig() = default;

Variant TXmlConfig::GetValue(const UnicodeString& Section, const UnicodeString& Key, const Variant& Default) {
  if (!config_) return Default;
  // Starts as Default, so a call that fails without writing to value still returns the default.
  Variant value = Default;
  config_->GetValue(Section, Key, &value, Default);
  return value;
}

void TXmlConfig::SetValue(const UnicodeString& Section, const UnicodeString& Key, const Variant& Value) {
  if (!config_) return;
  // Only this result is logged; the caller gets no return value in any case.
  if (config_->SetValue(Section, Key, Value) == E_INVALIDARG)
    LogInfo(u"Setting " + Section + u"/" + Key + u" of " + fileName_ + u" is not stored: a name is no XML name");
}

// The template is defined here and not in the header, so it can be used only in this file. T is
// named in each call, and convert signals a value it cannot convert by throwing an Exception.
template <class T, class Convert>
T TXmlConfig::GetTyped(const UnicodeString& Section, const UnicodeString& Key, const T& Default,
                       const char16_t* typeName, Convert convert) {
  const Variant value = GetValue(Section, Key, Variant(Default));
  try {
    return convert(value);
  } catch (const Exception&) {
    // The log line quotes the stored text, so a bad entry can be found in the settings file. The
    // stored value is not changed.
    LogInfo(u"Setting " + Section + u"/" + Key + u" of " + fileName_ + u" is not " + typeName + u" (\"" +
            value.AsString() + u"\"); the default is used");
    return Default;
  }
}

bool TXmlConfig::GetBool(const UnicodeString& Section, const UnicodeString& Key, bool Default) {
  return GetTyped<bool>(Section, Key, Default, u"a Boolean", [](const Variant& v) { return v.AsBoolean(); });
}

Integer TXmlConfig::GetInt(const UnicodeString& Section, const UnicodeString& Key, Integer Default) {
  return GetTyped<Integer>(Section, Key, Default, u"an integer", [](const Variant& v) { return v.AsInteger(); });
}

double TXmlConfig::GetFloat(const UnicodeString& Section, const UnicodeString& Key, double Default) {
  return GetTyped<double>(Section, Key, Default, u"a number", [](const Variant& v) { return v.AsDouble(); });
}

UnicodeString TXmlConfig::GetString(const UnicodeString& Section, const UnicodeString& Key,
                                    const UnicodeString& Default) {
  return GetTyped<UnicodeString>(Section, Key, Default, u"a text", [](const Variant& v) { return v.AsString(); });
}

void TXmlConfig::SetBool(const UnicodeString& Section, const UnicodeString& Key, bool Value) {
  SetValue(Section, Key, Variant(Value));
}

void TXmlConfig::SetInt(const UnicodeString& Section, const UnicodeString& Key, Integer Value) {
  SetValue(Section, Key, Variant(Value));
}

void TXmlConfig::SetFloat(const UnicodeString& Section, const UnicodeString& Key, double Value) {
  SetValue(Section, Key, Variant(Value));
}

void TXmlConfig::SetString(const UnicodeString& Section, const UnicodeString& Key, const UnicodeString& Value) {
  SetValue(Section, Key, Variant(Value));
}
