#include "platform/rtl/TypInfo.h"

#include <algorithm>
#include <map>
#include <shared_mutex>

namespace {

char16_t FoldAZ(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Identifiers compare ignoring the case of A to Z only.
bool SameIdent(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAZ(a[i]) != FoldAZ(b[i])) return false;
  return true;
}

UnicodeString FoldedKey(std::u16string_view s) {
  UnicodeString key(s);
  for (auto& c : key) c = FoldAZ(c);
  return key;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

[[noreturn]] void UnknownProperty(const UnicodeString& name) {
  throw EPropertyError(u"Property %s does not exist", {name});
}
[[noreturn]] void InvalidPropertyValue() { throw EPropertyConvertError(u"Invalid property value"); }
[[noreturn]] void InvalidPropertyType(const TPropInfo* prop) {
  throw EPropertyConvertError(u"Invalid property type: %s", {UnicodeString(prop->PropType->Name)});
}

const TPropInfo* NeedProp(const TObject* instance, const UnicodeString& name) {
  const TPropInfo* prop = GetPropInfo(instance, name);
  if (!prop) UnknownProperty(name);
  return prop;
}

bool IsOrdinalKind(TTypeKind kind) {
  return kind == tkInteger || kind == tkChar || kind == tkWChar || kind == tkEnumeration || kind == tkSet;
}
bool IsStringKind(TTypeKind kind) {
  return kind == tkString || kind == tkLString || kind == tkWString || kind == tkUString;
}

template <class V>
const TPropAccessOf<V>& Accessor(const TPropInfo* prop) {
  return static_cast<const TPropAccessOf<V>&>(*prop->Access);
}

template <class V>
void Store(TObject* instance, const TPropInfo* prop, const V& value) {
  if (!prop->IsWritable()) throw EPropertyError(u"Property is read-only");
  Accessor<V>(prop).Set(instance, value);
}

void NeedKind(const TPropInfo* prop, bool ok) {
  if (!ok) InvalidPropertyType(prop);
}

}  // namespace

// ---- Standard types -----------------------------------------------------------

const TTypeInfo IntegerTypeInfo(tkInteger, u"Integer");
const TTypeInfo CardinalTypeInfo(tkInteger, u"Cardinal");
const TTypeInfo Int64TypeInfo(tkInt64, u"Int64");
const TTypeInfo DoubleTypeInfo(tkFloat, u"Double");
const TTypeInfo DateTimeTypeInfo(tkFloat, u"TDateTime");
const TTypeInfo UnicodeStringTypeInfo(tkString, u"UnicodeString");
const TTypeInfo WideCharTypeInfo(tkWChar, u"WideChar");
const TTypeInfo AnsiCharTypeInfo(tkChar, u"AnsiChar");
const TTypeInfo VariantTypeInfo(tkVariant, u"Variant");
static constexpr const char16_t* kBooleanNames[] = {u"False", u"True"};
const TEnumTypeInfo BooleanTypeInfo(u"Boolean", kBooleanNames);

UnicodeString GetEnumName(const TTypeInfo* type, int value) {
  if (type->Kind != tkEnumeration) return IntToStr(value);
  auto* e = static_cast<const TEnumTypeInfo*>(type);
  if (value < e->MinValue() || value > e->MaxValue()) return UnicodeString();
  return e->Names[static_cast<size_t>(value)];
}

int GetEnumValue(const TTypeInfo* type, const UnicodeString& name) {
  if (type->Kind != tkEnumeration) {
    Integer v;
    return TryStrToInt(name, v) ? v : -1;
  }
  auto* e = static_cast<const TEnumTypeInfo*>(type);
  for (size_t i = 0; i < e->Names.size(); ++i)
    if (SameIdent(e->Names[i], name)) return static_cast<int>(i);
  return -1;
}

UnicodeString SetToString(const TTypeInfo* setType, Cardinal value, bool brackets) {
  auto* comp = static_cast<const TSetTypeInfo*>(setType)->CompType;
  UnicodeString out;
  for (int i = 0; i < 32 && i <= comp->MaxValue(); ++i) {
    if (!(value & (Cardinal{1} << i))) continue;
    if (!out.empty()) out += u',';
    out += comp->Names[static_cast<size_t>(i)];
  }
  return brackets ? u"[" + out + u"]" : out;
}

Cardinal StringToSet(const TTypeInfo* setType, const UnicodeString& value) {
  auto* comp = static_cast<const TSetTypeInfo*>(setType)->CompType;
  Cardinal result = 0;
  size_t i = 0, n = value.size();
  while (i < n && IsBlank(value[i])) ++i;
  if (i < n && value[i] == u'[') ++i;
  while (i < n) {
    while (i < n && (IsBlank(value[i]) || value[i] == u',')) ++i;
    if (i >= n || value[i] == u']') break;
    size_t start = i;
    while (i < n && !IsBlank(value[i]) && value[i] != u',' && value[i] != u']') ++i;
    UnicodeString name = value.substr(start, i - start);
    int ord = GetEnumValue(comp, name);
    if (ord < 0) throw EPropertyConvertError(u"Invalid property element: %s", {name});
    if (ord < 32) result |= Cardinal{1} << ord;
  }
  return result;
}

// ---- Methods ---------------------------------------------------------------------

void CheckMethod(const TMethod& method, const std::type_info& signature) {
  if (!method.Code) return;
  if (method.Code->Signature() != signature || !method.Data || !method.Data->InheritsFrom(method.Code->Class()))
    InvalidPropertyValue();
}

// ---- Class information ---------------------------------------------------------

struct TClassInfo::Tables {
  std::vector<std::unique_ptr<TPropInfo>> ownProps;
  std::vector<const TPropInfo*> props;  // whole chain
  std::vector<std::unique_ptr<TMethodEntry>> methods;
  std::vector<std::unique_ptr<TFieldInfo>> fields;
};

TClassInfo::TClassInfo(const char16_t* name, TClass parent, TConstructFn construct, TPublishFn publish)
    : TTypeInfo(tkClass, name), parent_(parent), construct_(construct), publish_(publish) {}

TClassInfo::~TClassInfo() = default;

bool TClassInfo::InheritsFrom(TClass cls) const {
  for (TClass c = this; c; c = c->parent_)
    if (c == cls) return true;
  return false;
}

TObject* TClassInfo::Create(TObject* arg) const {
  if (!construct_) throw EInvalidOperation(u"Cannot create an instance of class %s", {ClassName()});
  return construct_(arg);
}

const TClassInfo::Tables& TClassInfo::Published() const {
  std::call_once(once_, [this] {
    tables_ = std::make_unique<Tables>();
    if (publish_) publish_(const_cast<TClassInfo&>(*this));
    // Ancestor's properties first; one published again here takes the
    // ancestor's place, new ones follow in declaration order.
    if (parent_) tables_->props = parent_->Properties();
    for (auto& own : tables_->ownProps) {
      auto it = std::find_if(tables_->props.begin(), tables_->props.end(),
                             [&](const TPropInfo* p) { return SameIdent(p->Name, own->Name); });
      if (it != tables_->props.end())
        *it = own.get();
      else
        tables_->props.push_back(own.get());
    }
  });
  return *tables_;
}

const std::vector<const TPropInfo*>& TClassInfo::Properties() const { return Published().props; }

const TPropInfo* TClassInfo::FindProperty(const UnicodeString& name) const {
  for (const TPropInfo* p : Properties())
    if (SameIdent(p->Name, name)) return p;
  return nullptr;
}

const TMethodEntry* TClassInfo::FindMethod(const UnicodeString& name) const {
  for (TClass c = this; c; c = c->parent_)
    for (auto& m : c->Published().methods)
      if (SameIdent(m->Name(), name)) return m.get();
  return nullptr;
}

bool TClassInfo::PublishesMethod(const TMethodEntry* code) const {
  return code && InheritsFrom(code->Class());
}

const TFieldInfo* TClassInfo::FindField(const UnicodeString& name) const {
  for (TClass c = this; c; c = c->parent_)
    for (auto& f : c->Published().fields)
      if (SameIdent(f->Name, name)) return f.get();
  return nullptr;
}

std::vector<const TFieldInfo*> TClassInfo::Fields() const {
  std::vector<const TFieldInfo*> out;
  if (parent_) out = parent_->Fields();
  for (auto& f : Published().fields) out.push_back(f.get());
  return out;
}

TPropInfo& TClassInfo::AddProperty(std::unique_ptr<TPropInfo> prop) {
  prop->Owner = this;
  tables_->ownProps.push_back(std::move(prop));
  return *tables_->ownProps.back();
}

void TClassInfo::AddMethod(std::unique_ptr<TMethodEntry> method) { tables_->methods.push_back(std::move(method)); }

void TClassInfo::AddField(std::unique_ptr<TFieldInfo> field) { tables_->fields.push_back(std::move(field)); }

TClass TPropInfo::ClassType() const {
  return PropType->Kind == tkClass ? static_cast<TClass>(PropType) : nullptr;
}

// ---- TObject ---------------------------------------------------------------------

TClass TObject::StaticClass() {
  static const TClassInfo info(u"TObject", nullptr, typinfo_detail::ConstructorOf<TObject>(), nullptr);
  return &info;
}

UnicodeString TObject::ClassName() const { return ClassType()->ClassName(); }

bool TObject::ClassNameIs(const UnicodeString& name) const { return SameIdent(ClassType()->Name, name); }

TClass TObject::ClassParent() const { return ClassType()->ClassParent(); }

bool TObject::InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }

const TMethodEntry* TObject::MethodAddress(const UnicodeString& name) const {
  return ClassType()->FindMethod(name);
}

UnicodeString TObject::MethodName(const TMethodEntry* code) const {
  return ClassType()->PublishesMethod(code) ? code->Name() : UnicodeString();
}

// ---- Property lookup -------------------------------------------------------------

const TPropInfo* GetPropInfo(TClass cls, const UnicodeString& propName) {
  return cls ? cls->FindProperty(propName) : nullptr;
}

const TPropInfo* GetPropInfo(const TObject* instance, const UnicodeString& propName) {
  return instance ? instance->ClassType()->FindProperty(propName) : nullptr;
}

std::vector<const TPropInfo*> GetPropList(TClass cls) { return cls->Properties(); }

std::vector<const TPropInfo*> GetPropList(TClass cls, std::initializer_list<TTypeKind> kinds) {
  std::vector<const TPropInfo*> out;
  for (const TPropInfo* p : cls->Properties())
    if (std::find(kinds.begin(), kinds.end(), p->Kind()) != kinds.end()) out.push_back(p);
  return out;
}

bool IsPublishedProp(const TObject* instance, const UnicodeString& propName) {
  return GetPropInfo(instance, propName) != nullptr;
}

TTypeKind PropType(const TObject* instance, const UnicodeString& propName) {
  return NeedProp(instance, propName)->Kind();
}

bool PropIsType(const TObject* instance, const UnicodeString& propName, TTypeKind kind) {
  return PropType(instance, propName) == kind;
}

// ---- Ordinals --------------------------------------------------------------------

NativeInt GetOrdProp(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, IsOrdinalKind(prop->Kind()));
  return static_cast<NativeInt>(Accessor<Int64>(prop).Get(instance));
}
NativeInt GetOrdProp(TObject* instance, const UnicodeString& propName) {
  return GetOrdProp(instance, NeedProp(instance, propName));
}

void SetOrdProp(TObject* instance, const TPropInfo* prop, NativeInt value) {
  NeedKind(prop, IsOrdinalKind(prop->Kind()));
  if (prop->Kind() == tkEnumeration) {
    auto* e = static_cast<const TEnumTypeInfo*>(prop->PropType);
    if (value < e->MinValue() || value > e->MaxValue()) InvalidPropertyValue();
  }
  Store<Int64>(instance, prop, value);
}
void SetOrdProp(TObject* instance, const UnicodeString& propName, NativeInt value) {
  SetOrdProp(instance, NeedProp(instance, propName), value);
}

UnicodeString GetEnumProp(TObject* instance, const TPropInfo* prop) {
  return GetEnumName(prop->PropType, static_cast<int>(GetOrdProp(instance, prop)));
}
UnicodeString GetEnumProp(TObject* instance, const UnicodeString& propName) {
  return GetEnumProp(instance, NeedProp(instance, propName));
}

void SetEnumProp(TObject* instance, const TPropInfo* prop, const UnicodeString& value) {
  NeedKind(prop, IsOrdinalKind(prop->Kind()));
  int ord = GetEnumValue(prop->PropType, value);
  if (ord < 0 && prop->Kind() == tkEnumeration)
    throw EPropertyConvertError(u"Invalid property element: %s", {value});
  SetOrdProp(instance, prop, ord);
}
void SetEnumProp(TObject* instance, const UnicodeString& propName, const UnicodeString& value) {
  SetEnumProp(instance, NeedProp(instance, propName), value);
}

UnicodeString GetSetProp(TObject* instance, const TPropInfo* prop, bool brackets) {
  NeedKind(prop, prop->Kind() == tkSet);
  return SetToString(prop->PropType, static_cast<Cardinal>(GetOrdProp(instance, prop)), brackets);
}
UnicodeString GetSetProp(TObject* instance, const UnicodeString& propName, bool brackets) {
  return GetSetProp(instance, NeedProp(instance, propName), brackets);
}

void SetSetProp(TObject* instance, const TPropInfo* prop, const UnicodeString& value) {
  NeedKind(prop, prop->Kind() == tkSet);
  SetOrdProp(instance, prop, StringToSet(prop->PropType, value));
}
void SetSetProp(TObject* instance, const UnicodeString& propName, const UnicodeString& value) {
  SetSetProp(instance, NeedProp(instance, propName), value);
}

// ---- Other kinds ---------------------------------------------------------------

UnicodeString GetStrProp(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, IsStringKind(prop->Kind()));
  return Accessor<UnicodeString>(prop).Get(instance);
}
UnicodeString GetStrProp(TObject* instance, const UnicodeString& propName) {
  return GetStrProp(instance, NeedProp(instance, propName));
}
void SetStrProp(TObject* instance, const TPropInfo* prop, const UnicodeString& value) {
  NeedKind(prop, IsStringKind(prop->Kind()));
  Store<UnicodeString>(instance, prop, value);
}
void SetStrProp(TObject* instance, const UnicodeString& propName, const UnicodeString& value) {
  SetStrProp(instance, NeedProp(instance, propName), value);
}

double GetFloatProp(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, prop->Kind() == tkFloat);
  return Accessor<double>(prop).Get(instance);
}
double GetFloatProp(TObject* instance, const UnicodeString& propName) {
  return GetFloatProp(instance, NeedProp(instance, propName));
}
void SetFloatProp(TObject* instance, const TPropInfo* prop, double value) {
  NeedKind(prop, prop->Kind() == tkFloat);
  Store<double>(instance, prop, value);
}
void SetFloatProp(TObject* instance, const UnicodeString& propName, double value) {
  SetFloatProp(instance, NeedProp(instance, propName), value);
}

Int64 GetInt64Prop(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, prop->Kind() == tkInt64);
  return Accessor<Int64>(prop).Get(instance);
}
Int64 GetInt64Prop(TObject* instance, const UnicodeString& propName) {
  return GetInt64Prop(instance, NeedProp(instance, propName));
}
void SetInt64Prop(TObject* instance, const TPropInfo* prop, Int64 value) {
  NeedKind(prop, prop->Kind() == tkInt64);
  Store<Int64>(instance, prop, value);
}
void SetInt64Prop(TObject* instance, const UnicodeString& propName, Int64 value) {
  SetInt64Prop(instance, NeedProp(instance, propName), value);
}

TObject* GetObjectProp(TObject* instance, const TPropInfo* prop, TClass minClass) {
  NeedKind(prop, prop->Kind() == tkClass);
  TObject* obj = Accessor<TObject*>(prop).Get(instance);
  if (obj && minClass && !obj->InheritsFrom(minClass)) return nullptr;
  return obj;
}
TObject* GetObjectProp(TObject* instance, const UnicodeString& propName, TClass minClass) {
  return GetObjectProp(instance, NeedProp(instance, propName), minClass);
}
void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value) {
  NeedKind(prop, prop->Kind() == tkClass);
  if (value && !value->InheritsFrom(prop->ClassType())) InvalidPropertyValue();
  Store<TObject*>(instance, prop, value);
}
void SetObjectProp(TObject* instance, const UnicodeString& propName, TObject* value) {
  SetObjectProp(instance, NeedProp(instance, propName), value);
}

TMethod GetMethodProp(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, prop->Kind() == tkMethod);
  return Accessor<TMethod>(prop).Get(instance);
}
TMethod GetMethodProp(TObject* instance, const UnicodeString& propName) {
  return GetMethodProp(instance, NeedProp(instance, propName));
}
void SetMethodProp(TObject* instance, const TPropInfo* prop, const TMethod& value) {
  NeedKind(prop, prop->Kind() == tkMethod);
  CheckMethod(value, *static_cast<const TMethodTypeInfo*>(prop->PropType)->Signature);
  Store<TMethod>(instance, prop, value);
}
void SetMethodProp(TObject* instance, const UnicodeString& propName, const TMethod& value) {
  SetMethodProp(instance, NeedProp(instance, propName), value);
}

Variant GetVariantProp(TObject* instance, const TPropInfo* prop) {
  NeedKind(prop, prop->Kind() == tkVariant);
  return Accessor<Variant>(prop).Get(instance);
}
Variant GetVariantProp(TObject* instance, const UnicodeString& propName) {
  return GetVariantProp(instance, NeedProp(instance, propName));
}
void SetVariantProp(TObject* instance, const TPropInfo* prop, const Variant& value) {
  NeedKind(prop, prop->Kind() == tkVariant);
  Store<Variant>(instance, prop, value);
}
void SetVariantProp(TObject* instance, const UnicodeString& propName, const Variant& value) {
  SetVariantProp(instance, NeedProp(instance, propName), value);
}

Variant GetPropValue(TObject* instance, const UnicodeString& propName, bool preferStrings) {
  const TPropInfo* prop = NeedProp(instance, propName);
  switch (prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
      return Variant(static_cast<int>(GetOrdProp(instance, prop)));
    case tkEnumeration:
      if (prop->PropType == &BooleanTypeInfo) return Variant(GetOrdProp(instance, prop) != 0);
      if (preferStrings) return Variant(GetEnumProp(instance, prop));
      return Variant(static_cast<int>(GetOrdProp(instance, prop)));
    case tkSet:
      if (preferStrings) return Variant(GetSetProp(instance, prop));
      return Variant(static_cast<Int64>(GetOrdProp(instance, prop)));
    case tkFloat:
      return Variant(GetFloatProp(instance, prop));
    case tkInt64:
      return Variant(GetInt64Prop(instance, prop));
    case tkVariant:
      return GetVariantProp(instance, prop);
    default:
      if (IsStringKind(prop->Kind())) return Variant(GetStrProp(instance, prop));
      InvalidPropertyType(prop);
  }
}

void SetPropValue(TObject* instance, const UnicodeString& propName, const Variant& value) {
  const TPropInfo* prop = NeedProp(instance, propName);
  bool text = value.VarType() == varUString || value.VarType() == varOleStr;
  switch (prop->Kind()) {
    case tkInteger:
      SetOrdProp(instance, prop, value.AsInteger());
      return;
    case tkChar:
    case tkWChar: {
      if (text) {
        UnicodeString s = value.AsString();
        SetOrdProp(instance, prop, s.empty() ? 0 : s[0]);
      } else {
        SetOrdProp(instance, prop, value.AsInteger());
      }
      return;
    }
    case tkEnumeration:
      if (text)
        SetEnumProp(instance, prop, value.AsString());
      else if (prop->PropType == &BooleanTypeInfo)
        SetOrdProp(instance, prop, value.AsBoolean() ? 1 : 0);
      else
        SetOrdProp(instance, prop, value.AsInteger());
      return;
    case tkSet:
      if (text)
        SetSetProp(instance, prop, value.AsString());
      else
        SetOrdProp(instance, prop, static_cast<NativeInt>(value.AsInt64()));
      return;
    case tkFloat:
      SetFloatProp(instance, prop, value.AsDouble());
      return;
    case tkInt64:
      SetInt64Prop(instance, prop, value.AsInt64());
      return;
    case tkVariant:
      SetVariantProp(instance, prop, value);
      return;
    default:
      if (IsStringKind(prop->Kind())) {
        SetStrProp(instance, prop, value.AsString());
        return;
      }
      InvalidPropertyType(prop);
  }
}

bool IsStoredProp(TObject* instance, const TPropInfo* prop) {
  return prop->StoredProc ? prop->StoredProc(instance) : prop->StoredConst;
}
bool IsStoredProp(TObject* instance, const UnicodeString& propName) {
  return IsStoredProp(instance, NeedProp(instance, propName));
}

bool IsDefaultPropValue(TObject* instance, const TPropInfo* prop) {
  TTypeKind kind = prop->Kind();
  if (IsOrdinalKind(kind)) return prop->HasDefault && GetOrdProp(instance, prop) == prop->Default;
  if (IsStringKind(kind)) return GetStrProp(instance, prop).empty();
  switch (kind) {
    case tkFloat: return GetFloatProp(instance, prop) == 0;
    case tkInt64: return GetInt64Prop(instance, prop) == 0;
    case tkClass: return GetObjectProp(instance, prop) == nullptr;
    case tkMethod: return !Accessor<TMethod>(prop).Get(instance).Assigned();
    case tkVariant: return GetVariantProp(instance, prop).IsEmpty();
    default: return false;
  }
}

// ---- Class registry --------------------------------------------------------------

namespace {

struct ClassRegistry {
  std::shared_mutex lock;
  std::map<UnicodeString, TClass> byName;  // folded name -> class
};

ClassRegistry& Registry() {
  static ClassRegistry registry;
  return registry;
}

void RegisterName(ClassRegistry& r, TClass cls, const UnicodeString& name) {
  auto [it, added] = r.byName.emplace(FoldedKey(name), cls);
  if (!added && it->second != cls) throw EFilerError(u"A class named %s already exists", {name});
}

}  // namespace

void RegisterClass(TClass cls) {
  ClassRegistry& r = Registry();
  std::unique_lock guard(r.lock);
  for (TClass c = cls; c && c->ClassParent(); c = c->ClassParent()) RegisterName(r, c, c->ClassName());
}

void RegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass c : classes) RegisterClass(c);
}

TClassRegistration::TClassRegistration(std::initializer_list<TClass> classes) {
  for (TClass c : classes) {
    try {
      RegisterClass(c);
    } catch (const Exception&) {
    }
  }
}

void RegisterClassAlias(TClass cls, const UnicodeString& alias) {
  ClassRegistry& r = Registry();
  std::unique_lock guard(r.lock);
  RegisterName(r, cls, alias);
}

void UnRegisterClass(TClass cls) {
  ClassRegistry& r = Registry();
  std::unique_lock guard(r.lock);
  std::erase_if(r.byName, [cls](const auto& entry) { return entry.second == cls; });
}

TClass GetClass(const UnicodeString& className) {
  ClassRegistry& r = Registry();
  std::shared_lock guard(r.lock);
  auto it = r.byName.find(FoldedKey(className));
  return it == r.byName.end() ? nullptr : it->second;
}

TClass FindClass(const UnicodeString& className) {
  TClass cls = GetClass(className);
  if (!cls) throw EClassNotFound(u"Class %s not found", {className});
  return cls;
}

// ---- Identifier maps -------------------------------------------------------------

bool IdentToInt(const UnicodeString& ident, Integer& value, std::span<const TIdentMapEntry> map) {
  for (const auto& e : map)
    if (SameIdent(e.Name, ident)) {
      value = e.Value;
      return true;
    }
  return false;
}

bool IntToIdent(Integer value, UnicodeString& ident, std::span<const TIdentMapEntry> map) {
  for (const auto& e : map)
    if (e.Value == value) {
      ident = e.Name;
      return true;
    }
  return false;
}

namespace {

struct IntConstsEntry {
  const TTypeInfo* type;
  TIdentToInt identToInt;
  TIntToIdent intToIdent;
};

struct IntConstsRegistry {
  std::shared_mutex lock;
  std::vector<IntConstsEntry> entries;
};

IntConstsRegistry& IntConsts() {
  static IntConstsRegistry registry;
  return registry;
}

}  // namespace

void RegisterIntegerConsts(const TTypeInfo* intType, TIdentToInt identToInt, TIntToIdent intToIdent) {
  IntConstsRegistry& r = IntConsts();
  std::unique_lock guard(r.lock);
  // The latest registration of a type wins, as it is searched first.
  r.entries.insert(r.entries.begin(), {intType, identToInt, intToIdent});
}

TIdentToInt FindIdentToInt(const TTypeInfo* intType) {
  IntConstsRegistry& r = IntConsts();
  std::shared_lock guard(r.lock);
  for (const auto& e : r.entries)
    if (e.type == intType) return e.identToInt;
  return nullptr;
}

TIntToIdent FindIntToIdent(const TTypeInfo* intType) {
  IntConstsRegistry& r = IntConsts();
  std::shared_lock guard(r.lock);
  for (const auto& e : r.entries)
    if (e.type == intType) return e.intToIdent;
  return nullptr;
}
