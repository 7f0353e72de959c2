#pragma once
// The settings object of ParseXml.so: typed values by section and key, kept
// in an XML file whose root element holds one element per section and each
// key as an attribute of its section's element.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Variants.h"

class IXmlConfig : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{20292BD5-EB7D-4AB4-9C42-48E7F50D15FC}");
  // Binds the object to a settings file (it need not exist yet).
  virtual HRESULT Open(const WideString& fileName) noexcept = 0;
  // Reads the file again now (changes on disk are also picked up by the
  // next read or write on their own).
  virtual HRESULT Reload() noexcept = 0;
  // The file the object is bound to.
  virtual HRESULT GetFileName(WideString* fileName) noexcept = 0;
  // *value := the stored value, else def. A stored text comes back converted
  // to def's type (Boolean, integer, double) when it reads as one; otherwise
  // as the stored text.
  virtual HRESULT GetValue(const WideString& section, const WideString& key, OleVariant* value,
                           const OleVariant& def) noexcept = 0;
  // Stores the value and writes the file at once (atomically: a crash leaves
  // the previous or the new file, never a partial one).
  virtual HRESULT SetValue(const WideString& section, const WideString& key, const OleVariant& value) noexcept = 0;
  // Removes the key (S_FALSE when there was none).
  virtual HRESULT DeleteValue(const WideString& section, const WideString& key) noexcept = 0;

protected:
  ~IXmlConfig() = default;
};

inline constexpr GUID CLSID_XmlConfig = MakeGuid("{1B11BCFC-352B-44FB-9517-293B823154A5}");
