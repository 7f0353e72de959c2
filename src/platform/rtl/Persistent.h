#pragma once
// Persistent objects and the filer interface of component streaming.
//
// TPersistent lives with the run-time library (not with the components) so
// that the run-time library's own classes with published sub-objects (string
// lists, say) can derive from it.
#include <functional>

#include "platform/rtl/System.h"

class TComponent;
class TFiler;
class TReader;
class TWriter;
class TStream;

// An object with published properties that can be copied with Assign and
// streamed as part of a component.
class TPersistent : public TObject {
  LUMIVO_CLASS(TPersistent, TObject)

public:
  TPersistent() = default;
  ~TPersistent() override = default;

  // Copies source into this object: source's AssignTo decides, and the
  // default raises EConvertError "Cannot assign a %s to a %s" (source class
  // name, or "nil" for no source, and this object's class name).
  virtual void Assign(TPersistent* source);
  // The name shown for this object in property paths: the class name,
  // preceded by the owner's name path and "." when it has one.
  virtual UnicodeString GetNamePath();

  // Properties the object streams itself besides its published ones.
  virtual void DefineProperties(TFiler& filer) {}
  // The object this one belongs to for name paths (nil here).
  virtual TPersistent* GetOwner() { return nullptr; }

protected:
  virtual void AssignTo(TPersistent* dest);
  [[noreturn]] void AssignError(TPersistent* source);
};

// ---- Filer ---------------------------------------------------------------------
using TReaderProc = std::function<void(TReader& reader)>;
using TWriterProc = std::function<void(TWriter& writer)>;
using TStreamProc = std::function<void(TStream& stream)>;

// What components and persistent objects see of a reader or a writer: they
// define the properties they stream themselves. A reader calls the read
// procedure when its data holds the property; a writer calls the write
// procedure when hasData says there is something to write.
class TFiler : public TObject {
  LUMIVO_CLASS(TFiler, TObject)

public:
  virtual void DefineProperty(const UnicodeString& name, const TReaderProc& readData,
                              const TWriterProc& writeData, bool hasData) = 0;
  virtual void DefineBinaryProperty(const UnicodeString& name, const TStreamProc& readData,
                                    const TStreamProc& writeData, bool hasData) = 0;
  virtual void FlushBuffer() = 0;

  TComponent* Root() const { return root_; }
  virtual void SetRoot(TComponent* root) { root_ = root; }
  TComponent* LookupRoot() const { return lookupRoot_; }
  void SetLookupRoot(TComponent* root) { lookupRoot_ = root; }
  // While writing: the corresponding object of the ancestor form (values
  // equal to the ancestor's are not written); nil otherwise.
  TPersistent* Ancestor = nullptr;
  bool IgnoreChildren = false;

private:
  TComponent* root_ = nullptr;
  TComponent* lookupRoot_ = nullptr;
};

// The reading side. ReadData reads one component's properties and children;
// a component's ReadState calls it between its own set-up and finishing
// steps. The value operations serve DefineProperty callbacks.
class TReader : public TFiler {
  LUMIVO_CLASS(TReader, TFiler)

public:
  virtual void ReadData(TComponent* instance) = 0;

  virtual Integer ReadInteger() = 0;
  virtual Int64 ReadInt64() = 0;
  virtual bool ReadBoolean() = 0;
  virtual double ReadFloat() = 0;
  virtual UnicodeString ReadString() = 0;
  virtual UnicodeString ReadIdent() = 0;
  virtual void ReadListBegin() = 0;
  virtual void ReadListEnd() = 0;
  virtual bool EndOfList() = 0;
};

// The writing side, the mirror of TReader.
class TWriter : public TFiler {
  LUMIVO_CLASS(TWriter, TFiler)

public:
  virtual void WriteData(TComponent* instance) = 0;

  virtual void WriteInteger(Integer value) = 0;
  virtual void WriteInt64(Int64 value) = 0;
  virtual void WriteBoolean(bool value) = 0;
  virtual void WriteFloat(double value) = 0;
  virtual void WriteString(const UnicodeString& value) = 0;
  virtual void WriteIdent(const UnicodeString& ident) = 0;
  virtual void WriteListBegin() = 0;
  virtual void WriteListEnd() = 0;
};
