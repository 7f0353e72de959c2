#pragma once
// XML form files (.xfm): the design of a window (its properties, owned
// components, sub-objects, collections and event handlers) read from XML
// through the published-property registry and the class registry.
//
// A file has the root element "xform" whose first child element is the root
// component: element name = class name, attribute Name = component name,
// other attributes = property assignments (dotted paths such as Font.Style
// allowed). Child elements are class-type properties (attribute ClassName;
// collections list their items as child elements), properties given as text
// (attribute ValueType), owned components (attribute Name) or properties the
// object defines itself (string-list lines, picture data as hexadecimal).
//
// A design is found per class of the window's chain, top class first:
// "<ClassName>.xfm" in the program folder, else in its "xforms" subfolder,
// else among the designs compiled into the program (the same files,
// embedded at build time from data/xforms). Main thread only.
#include <cstddef>
#include <mutex>
#include <vector>

#include "core/xml/KXxmldom.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

class TPropInfo;

LUMIVO_EXCEPTION_CLASS(EResNotFound, Exception)  // "Resource %s not found"

// The lock that keeps component names of top-level windows stable while a
// design is read (recursive: one read may start another).
std::recursive_mutex& GlobalNameSpace();

// Reads one design file into a component, the way the platform's form
// reader reads a form. One reader serves one file.
class TXMLReader : public TFiler {
  LUMIVO_CLASS(TXMLReader, TFiler)

public:
  TXMLReader();
  ~TXMLReader() override;

  // Drops any previous document; true when the file exists, parses and its
  // root element is "xform" (any case). A missing or foreign file is false,
  // not an error.
  bool LoadFromFile(const UnicodeString& FileName);
  // The same for a design held in memory (UTF-8).
  bool LoadFromUtf8(const AnsiString& Text);
  bool LoadFromDocument(const IXMLDocumentPtr& Document);
  // Reads the root component element into Root, or into a new instance of
  // the element's class when Root is nil; nil when nothing is loaded.
  // Errors propagate ("Class %s not found", "Error reading %s%s%s: %s", ...);
  // a Root created here is freed then.
  TComponent* ReadRootComponent(TComponent* Root);

  // The filer interface, answered from the element being read.
  void DefineProperty(const UnicodeString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const UnicodeString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                            bool HasData) override;
  void FlushBuffer() override {}
  void SetRoot(TComponent* Root) override;

  // What the component's ReadState runs between its own set-up and
  // finishing steps: the properties and children of the current element.
  void ReadXmlData(TComponent* Instance);

  const IXMLNodePtr& RootElement() const { return rootElement_; }

private:
  struct TFixup;
  void ReadComponentData(TComponent* Instance);
  void ReadChildren(TComponent* Instance, const IXMLNodePtr& Element);
  TComponent* ReadComponent(const IXMLNodePtr& Element);
  TClass FindComponentClass(const UnicodeString& ClassName);
  void ReadProperties(TPersistent* Object, const IXMLNodePtr& Element);
  void ReadClassElement(TPersistent* Object, const IXMLNodePtr& Element);
  void ReadProperty(TPersistent* Object, const UnicodeString& Name, const IXMLNodePtr& Value, bool IsAttribute);
  void ReadPropValue(TPersistent* Object, const TPropInfo* Prop, const IXMLNodePtr& Value, bool IsAttribute);
  void ReadCollection(TPersistent* Collection, const IXMLNodePtr& Element);
  // The object's own property definitions, answered from Element's children
  // (and from the pending attribute when one is set). True when the pending
  // attribute was taken.
  bool ReadDefinedProperties(TPersistent* Object, const IXMLNodePtr& Element);
  void ResolveFixups();

  IXMLDocumentPtr document_;
  IXMLNodePtr rootElement_;
  IXMLNodePtr current_;
  TComponent* owner_ = nullptr;
  TComponent* parent_ = nullptr;
  std::vector<TComponent*>* loaded_ = nullptr;
  std::vector<TComponent*> ownLoaded_;
  std::vector<TFixup> fixups_;
  int dataDepth_ = 0;
  // The object whose own property definitions are being answered.
  TPersistent* definedObject_ = nullptr;
  IXMLNodePtr definedElement_;
  UnicodeString pendingName_;
  IXMLNodePtr pendingValue_;
  bool pendingTaken_ = false;
};

// Loads "<ClassName>.xfm" for every class of Instance's chain below
// StopClass (and below TComponent), the highest first, from Folder (the
// program folder when empty) into Instance. True when any file loaded;
// UsedPath is then the file of the most derived class read so far. Opens a
// loading pass (Loaded once for every component at the end) unless Instance
// is already loading or an inline frame.
bool InitComponentFromXML(TComponent* Instance, TClass StopClass, const UnicodeString& Folder,
                          UnicodeString& UsedPath);
// The same from the designs compiled into the program.
bool InitComponentFromEmbedded(TComponent* Instance, TClass StopClass);
// What form and frame classes call in their constructors: the program
// folder, its "xforms" subfolder, then the compiled designs; EResNotFound
// "Resource %s not found" (the class name) when none has a design.
void InitInheritedComponentFromXml(TComponent* Instance, TClass StopClass);

// ---- Designs compiled into the program ---------------------------------------------------------
struct TEmbeddedForm {
  UnicodeString ClassName;
  const unsigned char* Data;  // the file's bytes (UTF-8)
  std::size_t Size;
};
// Generated sources register their designs with a static object of this
// class; a design of a class name already present replaces it.
class TEmbeddedFormRegistration {
public:
  TEmbeddedFormRegistration(const char16_t* ClassName, const unsigned char* Data, std::size_t Size);
  ~TEmbeddedFormRegistration();
  TEmbeddedFormRegistration(const TEmbeddedFormRegistration&) = delete;
  TEmbeddedFormRegistration& operator=(const TEmbeddedFormRegistration&) = delete;

private:
  UnicodeString className_;
};
// The design of a class (A-Z case ignored); false when none is compiled in.
bool FindEmbeddedForm(const UnicodeString& ClassName, AnsiString& Text);
// Every compiled design, by class name (A-Z case ignored) ascending.
std::vector<TEmbeddedForm> EmbeddedForms();
