// The settings object: typed values by section and key in an XML settings
// file (core/SettingsFile.h gives the layout and the value texts).
//
// The object keeps the document it last read or wrote for fast reads and
// reads the file again whenever it changed on disk (another writer of the
// same file, in this process or elsewhere). Every write is a
// reload-modify-save of the file under the file's lock, written at once and
// atomically.
#include "core/xml/KXxmldom.h"
#include "core/CompanionModule.h"
#include "core/SettingsFile.h"
#include "core/XmlParse_TLB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

namespace {

class TXmlConfigObject : public TComObject<TXmlConfigObject, IXmlConfig> {
public:
  HRESULT Open(const WideString& fileName) noexcept override {
    try {
      fileName_ = fileName;
      document_.reset();
      stamp_ = TSettingsFileStamp();
      TSettingsFileLock lock(fileName_);
      Refresh(true);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT Reload() noexcept override {
    try {
      if (fileName_.empty()) return E_UNEXPECTED;
      TSettingsFileLock lock(fileName_);
      Refresh(true);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT GetFileName(WideString* fileName) noexcept override {
    if (!fileName) return E_POINTER;
    try {
      *fileName = fileName_;
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT GetValue(const WideString& section, const WideString& key, OleVariant* value,
                   const OleVariant& def) noexcept override {
    if (!value) return E_POINTER;
    try {
      *value = def;
      if (fileName_.empty()) return E_UNEXPECTED;
      if (!IsSettingsName(section) || !IsSettingsName(key)) return E_INVALIDARG;
      UnicodeString text;
      {
        TSettingsFileLock lock(fileName_);
        Refresh(false);
        if (!ReadSettingsAttribute(document_, section, key, text)) return S_FALSE;
      }
      *value = Typed(text, def);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT SetValue(const WideString& section, const WideString& key, const OleVariant& value) noexcept override {
    try {
      if (fileName_.empty()) return E_UNEXPECTED;
      // A name the file cannot hold would make it unreadable, losing every setting.
      if (!IsSettingsName(section) || !IsSettingsName(key)) return E_INVALIDARG;
      const UnicodeString text = ToText(value);
      TSettingsFileLock lock(fileName_);
      IXMLDocumentPtr written;
      const bool saved = ModifySettingsFile(fileName_, xofIndent, [&](const IXMLDocumentPtr& document) {
        written = document;
        return WriteSettingsAttribute(document, section, key, text);
      });
      if (!saved) return E_FAIL;
      document_ = written;
      stamp_ = GetSettingsFileStamp(fileName_);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT DeleteValue(const WideString& section, const WideString& key) noexcept override {
    try {
      if (fileName_.empty()) return E_UNEXPECTED;
      if (!IsSettingsName(section) || !IsSettingsName(key)) return E_INVALIDARG;
      TSettingsFileLock lock(fileName_);
      bool found = false;
      IXMLDocumentPtr written;
      const bool saved = ModifySettingsFile(fileName_, xofIndent, [&](const IXMLDocumentPtr& document) {
        found = RemoveSettingsAttribute(document, section, key);
        written = document;
        return found;
      });
      if (!saved) return E_FAIL;
      document_ = written;
      stamp_ = GetSettingsFileStamp(fileName_);
      return found ? S_OK : S_FALSE;
    } catch (...) {
      return E_FAIL;
    }
  }

private:
  // Reads the file again when it changed since it was last read or written
  // (always when force is set). Call it holding the file's lock.
  void Refresh(bool force) {
    const TSettingsFileStamp stamp = GetSettingsFileStamp(fileName_);
    if (!force && stamp == stamp_) return;
    TSettingsLoad load;
    document_ = LoadSettingsDocument(fileName_, load);
    stamp_ = GetSettingsFileStamp(fileName_);
  }

  static UnicodeString ToText(const OleVariant& value) {
    switch (value.VarType()) {
      case varBoolean:
        return SettingBoolToText(value.AsBoolean());
      case varDouble:
        return SettingFloatToText(value.AsDouble());
      case varEmpty:
      case varNull:
        return UnicodeString();
      default:
        return value.AsString();
    }
  }

  // The stored text as a value of def's type when it reads as one; else the text.
  static OleVariant Typed(const UnicodeString& text, const OleVariant& def) {
    switch (def.VarType()) {
      case varBoolean: {
        bool b;
        if (TryTextToSettingBool(text, b)) return OleVariant(b);
        break;
      }
      case varInteger: {
        Integer i;
        if (TryTextToSettingInt(text, i)) return OleVariant(i);
        break;
      }
      case varInt64: {
        Int64 i;
        if (TryStrToInt64(Trim(text), i)) return OleVariant(i);
        break;
      }
      case varDouble: {
        double d;
        if (TryTextToSettingFloat(text, d)) return OleVariant(d);
        break;
      }
      default:
        break;
    }
    return OleVariant(text);
  }

  UnicodeString fileName_;
  IXMLDocumentPtr document_;
  TSettingsFileStamp stamp_;
};

}  // namespace

LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  try {
    if (*clsid == CLSID_XmlConfig) return CreateComObject<TXmlConfigObject>(*iid, obj);
    return CLASS_E_CLASSNOTAVAILABLE;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
