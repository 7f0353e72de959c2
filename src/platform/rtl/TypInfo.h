#pragma once
// Run-time type information of published members: class information and
// the class registry, type information of enumerations and sets, published
// properties with generic access by name, published methods (the handlers
// that events are bound to by name) and published fields, and the name
// tables of integer types (colour, cursor and character-set identifiers).
//
// A class declares itself with LUMIVO_CLASS(Name, Base) in its body and
// publishes its members in its .cpp file:
//
//   LUMIVO_PUBLISHED(TKXButton) {
//     p.Str(u"Caption", &TKXButton::GetCaption, &TKXButton::SetCaption)
//      .Int(u"Color", &TKXButton::GetColor, &TKXButton::SetColor).Type(ColorTypeInfo)
//      .Enum(u"Align", AlignTypeInfo, &TKXButton::GetAlign, &TKXButton::SetAlign).Default(alNone)
//      .Bool(u"Visible", &TKXButton::GetVisible, &TKXButton::SetVisible).Default(true)
//      .Event(u"OnClick", &TKXButton::OnClick);
//   }
//
// Getters and setters are member functions, data members or callables taking
// the object pointer; a property without a setter is read-only. A property
// published again by a descendant replaces the ancestor's in place.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/rtl/Sets.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Variants.h"

LUMIVO_EXCEPTION_CLASS(EPropertyError, Exception)         // "Property %s does not exist", "Property is read-only"
LUMIVO_EXCEPTION_CLASS(EPropertyConvertError, Exception)  // "Invalid property value", "Invalid property element: %s"
LUMIVO_EXCEPTION_CLASS(EFilerError, EStreamError)
LUMIVO_EXCEPTION_CLASS(EClassNotFound, EFilerError)       // "Class %s not found"

// ---- Type information -------------------------------------------------------
// Kinds in the platform's order; published properties use tkInteger, tkChar,
// tkWChar, tkEnumeration (Boolean included), tkSet, tkFloat, tkString
// (UnicodeString), tkInt64, tkClass, tkMethod and tkVariant.
enum TTypeKind {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
  tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64,
  tkDynArray, tkUString, tkClassRef, tkPointer, tkProcedure
};

class TTypeInfo {
public:
  constexpr TTypeInfo(TTypeKind kind, const char16_t* name) : Kind(kind), Name(name) {}
  TTypeKind Kind;
  const char16_t* Name;  // "Integer", "TColor", "Boolean", "TAlign", ...
};

// An enumeration: names of the ordinals 0, 1, ... in order.
class TEnumTypeInfo : public TTypeInfo {
public:
  template <std::size_t N>
  constexpr TEnumTypeInfo(const char16_t* name, const char16_t* const (&names)[N])
      : TTypeInfo(tkEnumeration, name), Names(names, N) {}
  int MinValue() const { return 0; }
  int MaxValue() const { return static_cast<int>(Names.size()) - 1; }
  std::span<const char16_t* const> Names;
};

// A set: a bit mask over the ordinals of an enumeration (bit n = ordinal n).
class TSetTypeInfo : public TTypeInfo {
public:
  constexpr TSetTypeInfo(const char16_t* name, const TEnumTypeInfo& compType)
      : TTypeInfo(tkSet, name), CompType(&compType) {}
  const TEnumTypeInfo* CompType;
};

// An event type: the signature of its handlers.
class TMethodTypeInfo : public TTypeInfo {
public:
  TMethodTypeInfo(const char16_t* name, const std::type_info& signature)
      : TTypeInfo(tkMethod, name), Signature(&signature) {}
  const std::type_info* Signature;
};

extern const TTypeInfo IntegerTypeInfo;        // tkInteger "Integer"
extern const TTypeInfo CardinalTypeInfo;       // tkInteger "Cardinal"
extern const TTypeInfo Int64TypeInfo;          // tkInt64 "Int64"
extern const TTypeInfo DoubleTypeInfo;         // tkFloat "Double"
extern const TTypeInfo DateTimeTypeInfo;       // tkFloat "TDateTime"
extern const TTypeInfo UnicodeStringTypeInfo;  // tkString "UnicodeString"
extern const TTypeInfo WideCharTypeInfo;       // tkWChar "WideChar"
extern const TTypeInfo AnsiCharTypeInfo;       // tkChar "AnsiChar"
extern const TTypeInfo VariantTypeInfo;        // tkVariant "Variant"
extern const TEnumTypeInfo BooleanTypeInfo;    // False, True

// Name of an ordinal: the enumeration's name for it (empty when out of
// range), "False"/"True" for Boolean, the decimal number for other types.
UnicodeString GetEnumName(const TTypeInfo* type, int value);
// Ordinal of a name, A-Z case ignored; -1 when the enumeration has no such
// name. For non-enumeration types the text is read as a number.
int GetEnumValue(const TTypeInfo* type, const UnicodeString& name);
// "fsBold,fsItalic", in brackets when asked; ordinals in ascending order.
UnicodeString SetToString(const TTypeInfo* setType, Cardinal value, bool brackets = false);
// Names separated by ",", optionally in "[" "]"; blanks, tabs and line
// breaks around names are ignored. An unknown name raises
// EPropertyConvertError "Invalid property element: %s".
Cardinal StringToSet(const TTypeInfo* setType, const UnicodeString& value);

// ---- Published methods and events ------------------------------------------
// The code of a published method and the object it runs on: what an event
// property holds when it is bound by name (as form files bind handlers).
struct TMethod {
  const TMethodEntry* Code = nullptr;
  TObject* Data = nullptr;
  bool Assigned() const { return Code != nullptr; }
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

class TMethodInvokerBase {
public:
  virtual ~TMethodInvokerBase() = default;
};

template <class Sig>
class TMethodInvoker;
template <class R, class... A>
class TMethodInvoker<R(A...)> : public TMethodInvokerBase {
public:
  virtual R Call(TObject* self, A... args) const = 0;
};

// One published method of a class.
class TMethodEntry {
public:
  TMethodEntry(const char16_t* name, TClass cls, const std::type_info& signature,
               std::unique_ptr<TMethodInvokerBase> invoker)
      : name_(name), class_(cls), signature_(&signature), invoker_(std::move(invoker)) {}
  const UnicodeString& Name() const { return name_; }
  TClass Class() const { return class_; }  // the publishing class
  const std::type_info& Signature() const { return *signature_; }
  const TMethodInvokerBase& Invoker() const { return *invoker_; }

private:
  UnicodeString name_;
  TClass class_;
  const std::type_info* signature_;
  std::unique_ptr<TMethodInvokerBase> invoker_;
};

// The callable an event holds when bound to a published method; an event
// handler assigned in code (a lambda) has no method and no name.
template <class Sig>
class TBoundMethod;
template <class R, class... A>
class TBoundMethod<R(A...)> {
public:
  explicit TBoundMethod(const TMethod& method) : Method(method) {}
  R operator()(A... args) const {
    auto& invoker = static_cast<const TMethodInvoker<R(A...)>&>(Method.Code->Invoker());
    return invoker.Call(Method.Data, std::forward<A>(args)...);
  }
  TMethod Method;
};

template <class Event>
struct TEventTraits;
template <class Sig>
struct TEventTraits<std::function<Sig>> {
  using Signature = Sig;
};

// Checks that the method suits the event signature and its object the
// method's class; EPropertyConvertError "Invalid property value" otherwise.
void CheckMethod(const TMethod& method, const std::type_info& signature);

// An event (std::function) calling the method; empty for an unassigned one.
template <class Event>
Event MethodToEvent(const TMethod& method) {
  using Sig = typename TEventTraits<Event>::Signature;
  if (!method.Code) return Event();
  CheckMethod(method, typeid(Sig));
  return Event(TBoundMethod<Sig>(method));
}
// The method an event was bound to; unassigned when the event is empty or
// holds a handler assigned in code.
template <class Event>
TMethod EventToMethod(const Event& event) {
  using Sig = typename TEventTraits<Event>::Signature;
  if (auto* bound = event.template target<TBoundMethod<Sig>>()) return bound->Method;
  return TMethod();
}

template <class Sig>
const TMethodTypeInfo& MethodTypeOf() {
  static const TMethodTypeInfo info(u"TMethod", typeid(Sig));
  return info;
}

// ---- Published properties and fields ---------------------------------------
class TPropAccess {
public:
  virtual ~TPropAccess() = default;
  virtual bool Writable() const = 0;
};
// Value categories: Int64 (ordinal kinds and tkInt64), double, UnicodeString,
// TObject*, TMethod, Variant.
template <class V>
class TPropAccessOf : public TPropAccess {
public:
  virtual V Get(TObject* instance) const = 0;
  virtual void Set(TObject* instance, const V& value) const = 0;
};

class TPropInfo {
public:
  UnicodeString Name;
  const TTypeInfo* PropType = nullptr;
  TClass Owner = nullptr;  // the publishing class
  // Ordinal default (written only when the value differs); none by default.
  bool HasDefault = false;
  Int64 Default = 0;
  bool StoredConst = true;
  std::function<bool(TObject*)> StoredProc;  // overrides StoredConst when set
  std::unique_ptr<TPropAccess> Access;

  TTypeKind Kind() const { return PropType->Kind; }
  bool IsWritable() const { return Access->Writable(); }
  TClass ClassType() const;  // tkClass: the class of the property's objects; else nil
};

// A published field: a component pointer of the owner set by name when a
// component of that name is inserted (Button1 of a form, say).
class TFieldInfo {
public:
  TFieldInfo(const char16_t* name, TClass fieldClass) : Name(name), FieldClass(fieldClass) {}
  virtual ~TFieldInfo() = default;
  virtual TObject* Get(TObject* owner) const = 0;
  // False (and nothing stored) when value is not of the field's class.
  virtual bool Set(TObject* owner, TObject* value) const = 0;
  UnicodeString Name;
  TClass FieldClass;
};

// ---- Class information -----------------------------------------------------
class TClassInfo : public TTypeInfo {
public:
  using TConstructFn = TObject* (*)(TObject* arg);
  using TPublishFn = void (*)(TClassInfo& info);
  TClassInfo(const char16_t* name, TClass parent, TConstructFn construct, TPublishFn publish);
  ~TClassInfo();
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  UnicodeString ClassName() const { return Name; }
  TClass ClassParent() const { return parent_; }
  bool InheritsFrom(TClass cls) const;
  // The virtual constructor: a new instance made with the argument of the
  // class family (the owner of a component, the collection of an item).
  bool CanCreate() const { return construct_ != nullptr; }
  TObject* Create(TObject* arg = nullptr) const;  // EInvalidOperation when abstract

  // Published properties of the whole class chain, ancestor first.
  const std::vector<const TPropInfo*>& Properties() const;
  const TPropInfo* FindProperty(const UnicodeString& name) const;  // A-Z case ignored
  const TMethodEntry* FindMethod(const UnicodeString& name) const;
  bool PublishesMethod(const TMethodEntry* code) const;  // along the chain
  const TFieldInfo* FindField(const UnicodeString& name) const;
  std::vector<const TFieldInfo*> Fields() const;  // whole chain, ancestor first

  // Used by TPublisher while the class publishes its members.
  TPropInfo& AddProperty(std::unique_ptr<TPropInfo> prop);
  void AddMethod(std::unique_ptr<TMethodEntry> method);
  void AddField(std::unique_ptr<TFieldInfo> field);

private:
  struct Tables;
  const Tables& Published() const;
  TClass parent_;
  TConstructFn construct_;
  TPublishFn publish_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<Tables> tables_;
};

namespace typinfo_detail {

template <class A>
A CastCreateArg(TObject* arg) {
  if (!arg) return nullptr;
  if (A a = dynamic_cast<A>(arg)) return a;
  throw EInvalidOperation(u"Invalid class typecast");
}

// Classes whose constructor takes an argument name its type TCreateArg
// (TComponent: the owner; TCollectionItem: the collection).
template <class T>
TClassInfo::TConstructFn ConstructorOf() {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else if constexpr (requires { typename T::TCreateArg; }) {
    using A = typename T::TCreateArg;
    if constexpr (std::is_constructible_v<T, A>)
      return [](TObject* arg) -> TObject* { return new T(CastCreateArg<A>(arg)); };
    else
      return nullptr;
  } else if constexpr (std::is_default_constructible_v<T>) {
    return [](TObject*) -> TObject* { return new T(); };
  } else {
    return nullptr;
  }
}

template <class M>
Int64 OrdOf(const M& m) {
  if constexpr (requires { m.ToInt(); })
    return static_cast<Int64>(m.ToInt());
  else
    return static_cast<Int64>(m);
}
template <class M>
M OrdTo(Int64 v) {
  if constexpr (requires { M::FromInt(Cardinal{}); })
    return M::FromInt(static_cast<Cardinal>(v));
  else
    return static_cast<M>(v);
}

struct OrdConv {
  template <class M> static Int64 To(const M& m) { return OrdOf(m); }
  template <class M> static M From(const Int64& v) { return OrdTo<M>(v); }
};
template <class V>
struct PlainConv {
  template <class M> static V To(const M& m) { return static_cast<V>(m); }
  template <class M> static M From(const V& v) { return static_cast<M>(v); }
};
struct ObjConv {
  template <class M> static TObject* To(M m) { return m; }
  template <class M> static M From(TObject* const& v) {
    if (!v) return nullptr;
    if (M m = dynamic_cast<M>(v)) return m;
    throw EPropertyConvertError(u"Invalid property value");
  }
};
struct EventConv {
  template <class M> static TMethod To(const M& m) { return EventToMethod(m); }
  template <class M> static M From(const TMethod& v) { return MethodToEvent<M>(v); }
};

template <class T, class G>
using GetterValue = std::remove_cvref_t<std::invoke_result_t<const G&, T*>>;

template <class T, class V, class Conv, class G, class S>
class MemberAccess final : public TPropAccessOf<V> {
public:
  MemberAccess(G get, S set) : get_(get), set_(set) {}
  V Get(TObject* instance) const override {
    return Conv::template To<GetterValue<T, G>>(std::invoke(get_, static_cast<T*>(instance)));
  }
  void Set(TObject* instance, const V& value) const override {
    T* self = static_cast<T*>(instance);
    if constexpr (std::is_member_object_pointer_v<S>) {
      using M = std::remove_cvref_t<decltype(self->*set_)>;
      self->*set_ = Conv::template From<M>(value);
    } else if constexpr (!std::is_null_pointer_v<S>) {
      std::invoke(set_, self, Conv::template From<GetterValue<T, G>>(value));
    }
  }
  bool Writable() const override { return !std::is_null_pointer_v<S>; }

private:
  G get_;
  S set_;
};

template <class C, class Sig, class F>
class MemberInvoker;
template <class C, class R, class... A, class F>
class MemberInvoker<C, R(A...), F> final : public TMethodInvoker<R(A...)> {
public:
  explicit MemberInvoker(F fn) : fn_(fn) {}
  R Call(TObject* self, A... args) const override {
    return (static_cast<C*>(self)->*fn_)(std::forward<A>(args)...);
  }

private:
  F fn_;
};

template <class T, class U>
class FieldAccess final : public TFieldInfo {
public:
  FieldAccess(const char16_t* name, U* T::*field) : TFieldInfo(name, U::StaticClass()), field_(field) {}
  TObject* Get(TObject* owner) const override { return static_cast<T*>(owner)->*field_; }
  bool Set(TObject* owner, TObject* value) const override {
    U* u = nullptr;
    if (value && !(u = dynamic_cast<U*>(value))) return false;
    static_cast<T*>(owner)->*field_ = u;
    return true;
  }

private:
  U* T::*field_;
};

}  // namespace typinfo_detail

// Publishes the members of class T (see the top of this file).
template <class T>
class TPublisher {
public:
  explicit TPublisher(TClassInfo& info) : info_(info) {}

  template <class G, class S = std::nullptr_t>
  TPublisher& Int(const char16_t* name, G get, S set = nullptr) {
    return Add<::Int64, typinfo_detail::OrdConv>(name, IntegerTypeInfo, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TPublisher& Char(const char16_t* name, G get, S set = nullptr) {
    using M = typinfo_detail::GetterValue<T, G>;
    const TTypeInfo& type = std::is_same_v<M, char> ? AnsiCharTypeInfo : WideCharTypeInfo;
    return Add<::Int64, typinfo_detail::OrdConv>(name, type, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TPublisher& Bool(const char16_t* name, G get, S set = nullptr) {
    return Add<::Int64, typinfo_detail::OrdConv>(name, BooleanTypeInfo, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TPublisher& Enum(const char16_t* name, const TEnumTypeInfo& type, G get, S set = nullptr) {
    return Add<::Int64, typinfo_detail::OrdConv>(name, type, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TPublisher& Set(const char16_t* name, const TSetTypeInfo& type, G get, S set = nullptr) {
    return Add<::Int64, typinfo_detail::OrdConv>(name, type, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TPublisher& Float(const char16_t* name, G get, S set = nullptr) {
    return Add<double, typinfo_detail::PlainConv<double>>(name, DoubleTypeInfo, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TPublisher& Str(const char16_t* name, G get, S set = nullptr) {
    return Add<UnicodeString, typinfo_detail::PlainConv<UnicodeString>>(name, UnicodeStringTypeInfo, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TPublisher& Int64(const char16_t* name, G get, S set = nullptr) {
    return Add<::Int64, typinfo_detail::PlainConv<::Int64>>(name, Int64TypeInfo, get, set);
  }
  template <class G, class S = std::nullptr_t>
  TPublisher& Var(const char16_t* name, G get, S set = nullptr) {
    return Add<Variant, typinfo_detail::PlainConv<Variant>>(name, VariantTypeInfo, get, set);
  }
  // A class-type property; its class is taken from the getter's pointer type.
  template <class G, class S = std::nullptr_t>
  TPublisher& Object(const char16_t* name, G get, S set = nullptr) {
    using U = std::remove_pointer_t<typinfo_detail::GetterValue<T, G>>;
    return Add<TObject*, typinfo_detail::ObjConv>(name, *U::StaticClass(), get, set);
  }
  // An event held as std::function (a field, or a getter and a setter).
  template <class G, class S>
  TPublisher& Event(const char16_t* name, G get, S set) {
    using E = typinfo_detail::GetterValue<T, G>;
    using Sig = typename TEventTraits<E>::Signature;
    return Add<TMethod, typinfo_detail::EventConv>(name, MethodTypeOf<Sig>(), get, set);
  }
  template <class E>
  TPublisher& Event(const char16_t* name, E T::*field) {
    return Event(name, field, field);
  }

  // Modifiers of the property published last.
  TPublisher& Default(::Int64 value) {
    last_->HasDefault = true;
    last_->Default = value;
    return *this;
  }
  TPublisher& NoDefault() {
    last_->HasDefault = false;
    return *this;
  }
  TPublisher& Stored(bool stored) {
    last_->StoredConst = stored;
    last_->StoredProc = nullptr;
    return *this;
  }
  template <class P>
  TPublisher& Stored(P predicate) {
    last_->StoredProc = [predicate](TObject* o) { return static_cast<bool>(std::invoke(predicate, static_cast<T*>(o))); };
    return *this;
  }
  // The integer type of the property, for its identifiers (ColorTypeInfo ...).
  TPublisher& Type(const TTypeInfo& type) {
    last_->PropType = &type;
    return *this;
  }

  // A published method: event handlers are bound to it by name.
  template <class C, class R, class... A>
  TPublisher& Method(const char16_t* name, R (C::*fn)(A...)) {
    return AddMethod<C, R(A...)>(name, fn);
  }
  template <class C, class R, class... A>
  TPublisher& Method(const char16_t* name, R (C::*fn)(A...) const) {
    return AddMethod<C, R(A...)>(name, fn);
  }
  // A published field holding a component of the owner.
  template <class U>
  TPublisher& Field(const char16_t* name, U* T::*field) {
    info_.AddField(std::make_unique<typinfo_detail::FieldAccess<T, U>>(name, field));
    return *this;
  }

private:
  template <class V, class Conv, class G, class S>
  TPublisher& Add(const char16_t* name, const TTypeInfo& type, G get, S set) {
    auto prop = std::make_unique<TPropInfo>();
    prop->Name = name;
    prop->PropType = &type;
    prop->Access = std::make_unique<typinfo_detail::MemberAccess<T, V, Conv, G, S>>(get, set);
    last_ = &info_.AddProperty(std::move(prop));
    return *this;
  }
  template <class C, class Sig, class F>
  TPublisher& AddMethod(const char16_t* name, F fn) {
    info_.AddMethod(std::make_unique<TMethodEntry>(
        name, &info_, typeid(Sig), std::make_unique<typinfo_detail::MemberInvoker<C, Sig, F>>(fn)));
    return *this;
  }
  TClassInfo& info_;
  TPropInfo* last_ = nullptr;
};

#define LUMIVO_CLASS_INFO_(Name)                                                           \
  TClass Name::StaticClass() {                                                             \
    static const TClassInfo info(u"" #Name, Name::inherited::StaticClass(),                \
                                 ::typinfo_detail::ConstructorOf<Name>(), [](TClassInfo& ci) { \
                                   TPublisher<Name> publisher(ci);                         \
                                   Name::DeclarePublished(publisher);                      \
                                 });                                                       \
    return &info;                                                                          \
  }
// Class information of a class without published members of its own.
#define LUMIVO_IMPLEMENT_CLASS(Name) \
  LUMIVO_CLASS_INFO_(Name)           \
  void Name::DeclarePublished(TPublisher<Name>&) {}
// Class information; the block that follows publishes the members through p.
#define LUMIVO_PUBLISHED(Name) \
  LUMIVO_CLASS_INFO_(Name)     \
  void Name::DeclarePublished(TPublisher<Name>& p)

// ---- Generic property access ---------------------------------------------------
// Lookup ignores A-Z case; nil when absent.
const TPropInfo* GetPropInfo(TClass cls, const UnicodeString& propName);
const TPropInfo* GetPropInfo(const TObject* instance, const UnicodeString& propName);
// Published properties in declaration order, ancestor first; optionally only
// the given kinds.
std::vector<const TPropInfo*> GetPropList(TClass cls);
std::vector<const TPropInfo*> GetPropList(TClass cls, std::initializer_list<TTypeKind> kinds);
bool IsPublishedProp(const TObject* instance, const UnicodeString& propName);
// Kind of a property by name; EPropertyError "Property %s does not exist".
TTypeKind PropType(const TObject* instance, const UnicodeString& propName);
bool PropIsType(const TObject* instance, const UnicodeString& propName, TTypeKind kind);

// The accessors check the kind (EPropertyConvertError "Invalid property
// type: %s" otherwise); setters of read-only properties raise EPropertyError
// "Property is read-only". Overloads by name raise EPropertyError
// "Property %s does not exist" for an unknown name.
// Ordinal kinds: tkInteger, tkChar, tkWChar, tkEnumeration, tkSet. An
// enumeration refuses an ordinal outside its names ("Invalid property value").
NativeInt GetOrdProp(TObject* instance, const TPropInfo* prop);
NativeInt GetOrdProp(TObject* instance, const UnicodeString& propName);
void SetOrdProp(TObject* instance, const TPropInfo* prop, NativeInt value);
void SetOrdProp(TObject* instance, const UnicodeString& propName, NativeInt value);
UnicodeString GetEnumProp(TObject* instance, const TPropInfo* prop);
UnicodeString GetEnumProp(TObject* instance, const UnicodeString& propName);
// By name (EPropertyConvertError "Invalid property element: %s" when unknown).
void SetEnumProp(TObject* instance, const TPropInfo* prop, const UnicodeString& value);
void SetEnumProp(TObject* instance, const UnicodeString& propName, const UnicodeString& value);
UnicodeString GetSetProp(TObject* instance, const TPropInfo* prop, bool brackets = false);
UnicodeString GetSetProp(TObject* instance, const UnicodeString& propName, bool brackets = false);
void SetSetProp(TObject* instance, const TPropInfo* prop, const UnicodeString& value);
void SetSetProp(TObject* instance, const UnicodeString& propName, const UnicodeString& value);
UnicodeString GetStrProp(TObject* instance, const TPropInfo* prop);
UnicodeString GetStrProp(TObject* instance, const UnicodeString& propName);
void SetStrProp(TObject* instance, const TPropInfo* prop, const UnicodeString& value);
void SetStrProp(TObject* instance, const UnicodeString& propName, const UnicodeString& value);
double GetFloatProp(TObject* instance, const TPropInfo* prop);
double GetFloatProp(TObject* instance, const UnicodeString& propName);
void SetFloatProp(TObject* instance, const TPropInfo* prop, double value);
void SetFloatProp(TObject* instance, const UnicodeString& propName, double value);
Int64 GetInt64Prop(TObject* instance, const TPropInfo* prop);
Int64 GetInt64Prop(TObject* instance, const UnicodeString& propName);
void SetInt64Prop(TObject* instance, const TPropInfo* prop, Int64 value);
void SetInt64Prop(TObject* instance, const UnicodeString& propName, Int64 value);
// With minClass, an object not of that class reads as nil.
TObject* GetObjectProp(TObject* instance, const TPropInfo* prop, TClass minClass = nullptr);
TObject* GetObjectProp(TObject* instance, const UnicodeString& propName, TClass minClass = nullptr);
// An object not of the property's class raises "Invalid property value".
void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value);
void SetObjectProp(TObject* instance, const UnicodeString& propName, TObject* value);
TMethod GetMethodProp(TObject* instance, const TPropInfo* prop);
TMethod GetMethodProp(TObject* instance, const UnicodeString& propName);
// A method of another signature raises "Invalid property value".
void SetMethodProp(TObject* instance, const TPropInfo* prop, const TMethod& value);
void SetMethodProp(TObject* instance, const UnicodeString& propName, const TMethod& value);
Variant GetVariantProp(TObject* instance, const TPropInfo* prop);
Variant GetVariantProp(TObject* instance, const UnicodeString& propName);
void SetVariantProp(TObject* instance, const TPropInfo* prop, const Variant& value);
void SetVariantProp(TObject* instance, const UnicodeString& propName, const Variant& value);
// Any simple kind as a variant: enumerations and sets by name when
// preferStrings (else their ordinal), Booleans as Booleans.
Variant GetPropValue(TObject* instance, const UnicodeString& propName, bool preferStrings = true);
void SetPropValue(TObject* instance, const UnicodeString& propName, const Variant& value);

// The stored rule: the predicate when given, else the constant (true unless
// published otherwise).
bool IsStoredProp(TObject* instance, const TPropInfo* prop);
bool IsStoredProp(TObject* instance, const UnicodeString& propName);
// Whether the value equals the property's default, as a writer decides what
// to leave out: ordinals with a default, empty strings, 0, nil, unassigned.
bool IsDefaultPropValue(TObject* instance, const TPropInfo* prop);

// ---- Class registry ----------------------------------------------------------
// Registers a class and its ancestors under their names (A-Z case ignored).
// A different class of the same name raises EFilerError
// "A class named %s already exists".
void RegisterClass(TClass cls);
void RegisterClasses(std::initializer_list<TClass> classes);
// What a library does for the classes its form files name while it loads:
// each class is registered; one whose name a different class holds already
// is left out, so that a clash never stops the library from loading. A unit
// holds one static object of this type.
struct TClassRegistration {
  TClassRegistration(std::initializer_list<TClass> classes);
};
void RegisterClassAlias(TClass cls, const UnicodeString& alias);
void UnRegisterClass(TClass cls);
TClass GetClass(const UnicodeString& className);   // nil when not registered
TClass FindClass(const UnicodeString& className);  // EClassNotFound "Class %s not found"

// ---- Identifier maps of integer types -----------------------------------------
struct TIdentMapEntry {
  Integer Value;
  const char16_t* Name;
};
using TIdentToInt = bool (*)(const UnicodeString& ident, Integer& value);
using TIntToIdent = bool (*)(Integer value, UnicodeString& ident);

// Table lookups: names compare ignoring A-Z case; the first entry of a value wins.
bool IdentToInt(const UnicodeString& ident, Integer& value, std::span<const TIdentMapEntry> map);
bool IntToIdent(Integer value, UnicodeString& ident, std::span<const TIdentMapEntry> map);
// The name table of an integer type, used by form readers and writers.
void RegisterIntegerConsts(const TTypeInfo* intType, TIdentToInt identToInt, TIntToIdent intToIdent);
TIdentToInt FindIdentToInt(const TTypeInfo* intType);  // nil when none
TIntToIdent FindIntToIdent(const TTypeInfo* intType);
