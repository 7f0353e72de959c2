#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "TestSupport.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Graphics.h"

namespace {

using testsupport::MessageOf;

enum TLayout { lyLeft, lyRight, lyCenter };
constexpr const char16_t* kLayoutNames[] = {u"lyLeft", u"lyRight", u"lyCenter"};
const TEnumTypeInfo LayoutInfo(u"TLayout", kLayoutNames);

enum TOption { opAlpha, opBeta, opGamma };
using TOptions = TSet<TOption>;
constexpr const char16_t* kOptionNames[] = {u"opAlpha", u"opBeta", u"opGamma"};
const TEnumTypeInfo OptionInfo(u"TOption", kOptionNames);
const TSetTypeInfo OptionsInfo(u"TOptions", OptionInfo);

class TPart : public TPersistent {
  LUMIVO_CLASS(TPart, TPersistent)

public:
  Integer Size = 0;
};

LUMIVO_PUBLISHED(TPart) { p.Int(u"Size", &TPart::Size, &TPart::Size); }

// One property of every kind, through getters, setters and plain fields.
class TSample : public TPersistent {
  LUMIVO_CLASS(TSample, TPersistent)

public:
  TSample() = default;
  ~TSample() override { delete part_; }

  const UnicodeString& Caption() const { return caption_; }
  void SetCaption(const UnicodeString& v) { caption_ = v; }
  Integer Count() const { return count_; }
  void SetCount(Integer v) { count_ = v; }
  TLayout Layout() const { return layout_; }
  void SetLayout(TLayout v) { layout_ = v; }
  TOptions Options() const { return options_; }
  void SetOptions(TOptions v) { options_ = v; }
  TPart* Part() const { return part_; }
  void SetPart(TPart* v) { part_ = v; }
  bool IsCountStored() const { return count_ != 7; }

  bool Visible = true;
  double Ratio = 0;
  Int64 Big = 0;
  WideChar Letter = u'a';
  Variant Data;
  TColor Color = clBlack;
  Integer Id = 42;  // read-only
  TNotifyEvent OnClick;

private:
  UnicodeString caption_;
  Integer count_ = 0;
  TLayout layout_ = lyLeft;
  TOptions options_;
  TPart* part_ = new TPart;
};

LUMIVO_PUBLISHED(TSample) {
  p.Str(u"Caption", &TSample::Caption, &TSample::SetCaption)
   .Int(u"Count", &TSample::Count, &TSample::SetCount).Stored(&TSample::IsCountStored)
   .Enum(u"Layout", LayoutInfo, &TSample::Layout, &TSample::SetLayout).Default(lyLeft)
   .Set(u"Options", OptionsInfo, &TSample::Options, &TSample::SetOptions)
   .Bool(u"Visible", &TSample::Visible, &TSample::Visible).Default(true)
   .Float(u"Ratio", &TSample::Ratio, &TSample::Ratio)
   .Int64(u"Big", &TSample::Big, &TSample::Big)
   .Char(u"Letter", &TSample::Letter, &TSample::Letter)
   .Var(u"Data", &TSample::Data, &TSample::Data)
   .Int(u"Color", &TSample::Color, &TSample::Color).Type(ColorTypeInfo)
   .Int(u"Id", &TSample::Id)
   .Object(u"Part", &TSample::Part, &TSample::SetPart)
   .Event(u"OnClick", &TSample::OnClick);
}

// Publishes Count again (now with a default and always stored) and adds one.
class TSampleChild : public TSample {
  LUMIVO_CLASS(TSampleChild, TSample)

public:
  Integer Extra = 0;
};

LUMIVO_PUBLISHED(TSampleChild) {
  p.Int(u"Count", &TSampleChild::Count, &TSampleChild::SetCount).Default(5)
   .Int(u"Extra", &TSampleChild::Extra, &TSampleChild::Extra);
}

// A class that publishes handlers, as a form does.
class THandlers : public TPersistent {
  LUMIVO_CLASS(THandlers, TPersistent)

public:
  void ButtonClick(TObject* sender) { clicks.push_back(sender); }
  void KeyPress(TObject* sender, WideChar& key) { key = u'X'; }
  std::vector<TObject*> clicks;
};

LUMIVO_PUBLISHED(THandlers) {
  p.Method(u"ButtonClick", &THandlers::ButtonClick).Method(u"KeyPress", &THandlers::KeyPress);
}

class TUnrelated : public TObject {
  LUMIVO_CLASS(TUnrelated, TObject)
};
LUMIVO_IMPLEMENT_CLASS(TUnrelated)

std::vector<UnicodeString> Names(const std::vector<const TPropInfo*>& props) {
  std::vector<UnicodeString> out;
  for (auto* p : props) out.push_back(p->Name);
  return out;
}

TEST(ClassInfo, NamesParentsAndInheritance) {
  TSampleChild child;
  EXPECT_EQ(child.ClassName(), u"TSampleChild");
  EXPECT_TRUE(child.ClassNameIs(u"tsamplechild"));
  EXPECT_EQ(child.ClassType(), TSampleChild::StaticClass());
  EXPECT_EQ(child.ClassParent(), TSample::StaticClass());
  EXPECT_TRUE(child.InheritsFrom(TPersistent::StaticClass()));
  EXPECT_TRUE(child.InheritsFrom(TObject::StaticClass()));
  EXPECT_FALSE(child.InheritsFrom(TUnrelated::StaticClass()));
  EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);

  // The virtual constructor makes the most derived class.
  TObject* made = TSampleChild::StaticClass()->Create();
  EXPECT_EQ(made->ClassType(), TSampleChild::StaticClass());
  delete made;
  EXPECT_FALSE(TFiler::StaticClass()->CanCreate());
  EXPECT_THROW(TFiler::StaticClass()->Create(), EInvalidOperation);
}

TEST(PublishedProperties, OrderInheritanceAndOverride) {
  std::vector<UnicodeString> expected = {u"Caption", u"Count", u"Layout", u"Options", u"Visible",
                                         u"Ratio", u"Big", u"Letter", u"Data", u"Color", u"Id",
                                         u"Part", u"OnClick"};
  EXPECT_EQ(Names(GetPropList(TSample::StaticClass())), expected);
  expected.push_back(u"Extra");
  EXPECT_EQ(Names(GetPropList(TSampleChild::StaticClass())), expected);

  // The descendant's Count replaced the ancestor's in place.
  const TPropInfo* count = GetPropInfo(TSampleChild::StaticClass(), u"COUNT");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->Owner, TSampleChild::StaticClass());
  EXPECT_TRUE(count->HasDefault);
  EXPECT_EQ(count->Default, 5);
  EXPECT_EQ(GetPropInfo(TSample::StaticClass(), u"count")->Owner, TSample::StaticClass());

  EXPECT_EQ(Names(GetPropList(TSample::StaticClass(), {tkEnumeration, tkSet})),
            (std::vector<UnicodeString>{u"Layout", u"Options", u"Visible"}));
  EXPECT_EQ(GetPropInfo(TSample::StaticClass(), u"Extra"), nullptr);
  EXPECT_EQ(GetPropInfo(TSample::StaticClass(), u"Caption")->Kind(), tkString);
  EXPECT_EQ(GetPropInfo(TSample::StaticClass(), u"Part")->ClassType(), TPart::StaticClass());
}

TEST(PublishedProperties, GetAndSetEveryKind) {
  TSampleChild s;
  SetStrProp(&s, u"caption", u"Hello");
  EXPECT_EQ(s.Caption(), u"Hello");
  EXPECT_EQ(GetStrProp(&s, u"Caption"), u"Hello");

  SetOrdProp(&s, u"Count", 12);
  EXPECT_EQ(s.Count(), 12);
  EXPECT_EQ(GetOrdProp(&s, u"Count"), 12);

  SetOrdProp(&s, u"Extra", 3);
  EXPECT_EQ(s.Extra, 3);

  SetFloatProp(&s, u"Ratio", 1.25);
  EXPECT_DOUBLE_EQ(GetFloatProp(&s, u"Ratio"), 1.25);

  SetInt64Prop(&s, u"Big", 1LL << 40);
  EXPECT_EQ(s.Big, 1LL << 40);
  EXPECT_EQ(GetInt64Prop(&s, u"Big"), 1LL << 40);

  SetOrdProp(&s, u"Letter", u'Z');
  EXPECT_EQ(s.Letter, u'Z');
  EXPECT_EQ(GetPropInfo(&s, u"Letter")->Kind(), tkWChar);

  SetVariantProp(&s, u"Data", Variant(u"text"));
  EXPECT_EQ(GetVariantProp(&s, u"Data").AsString(), u"text");

  TPart* other = new TPart;
  TPart* old = s.Part();
  EXPECT_EQ(GetObjectProp(&s, u"Part"), old);
  SetObjectProp(&s, u"Part", other);
  EXPECT_EQ(s.Part(), other);
  delete old;
  EXPECT_EQ(GetObjectProp(&s, u"Part", TUnrelated::StaticClass()), nullptr);

  // Generic values.
  SetPropValue(&s, u"Layout", Variant(u"lyCenter"));
  EXPECT_EQ(GetPropValue(&s, u"Layout").AsString(), u"lyCenter");
  EXPECT_EQ(GetPropValue(&s, u"Layout", false).AsInteger(), 2);
  SetPropValue(&s, u"Visible", Variant(false));
  EXPECT_FALSE(s.Visible);
  SetPropValue(&s, u"Count", Variant(u"77"));
  EXPECT_EQ(s.Count(), 77);
}

TEST(PublishedProperties, EnumerationsBooleansAndSets) {
  TSample s;
  SetEnumProp(&s, u"Layout", u"LYRIGHT");
  EXPECT_EQ(s.Layout(), lyRight);
  EXPECT_EQ(GetEnumProp(&s, u"Layout"), u"lyRight");
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetEnumProp(&s, u"Layout", u"lyNowhere"); }),
            u"Invalid property element: lyNowhere");
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetOrdProp(&s, u"Layout", 3); }), u"Invalid property value");
  EXPECT_EQ(s.Layout(), lyRight);

  // Boolean is an enumeration of False and True.
  const TPropInfo* visible = GetPropInfo(&s, u"Visible");
  EXPECT_EQ(visible->Kind(), tkEnumeration);
  EXPECT_EQ(visible->PropType, &BooleanTypeInfo);
  EXPECT_EQ(GetEnumProp(&s, visible), u"True");
  SetEnumProp(&s, visible, u"false");
  EXPECT_FALSE(s.Visible);
  EXPECT_EQ(GetOrdProp(&s, visible), 0);

  SetSetProp(&s, u"Options", u"[opGamma, opAlpha]");
  EXPECT_EQ(s.Options(), (TOptions{opAlpha, opGamma}));
  EXPECT_EQ(GetSetProp(&s, u"Options"), u"opAlpha,opGamma");
  EXPECT_EQ(GetSetProp(&s, u"Options", true), u"[opAlpha,opGamma]");
  SetSetProp(&s, u"Options", u" opBeta ,\r\n\topGamma");
  EXPECT_EQ(GetOrdProp(&s, u"Options"), 6);
  SetSetProp(&s, u"Options", u"[]");
  EXPECT_TRUE(s.Options().Empty());
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetSetProp(&s, u"Options", u"[opBeta,opDelta]"); }),
            u"Invalid property element: opDelta");

  EXPECT_EQ(GetEnumName(&LayoutInfo, 2), u"lyCenter");
  EXPECT_EQ(GetEnumName(&LayoutInfo, 3), u"");
  EXPECT_EQ(GetEnumName(&IntegerTypeInfo, -5), u"-5");
  EXPECT_EQ(GetEnumValue(&BooleanTypeInfo, u"TRUE"), 1);
  EXPECT_EQ(GetEnumValue(&LayoutInfo, u"ly"), -1);
}

TEST(PublishedProperties, ErrorsForUnknownReadOnlyAndWrongKind) {
  TSample s;
  EXPECT_EQ(MessageOf<EPropertyError>([&] { SetOrdProp(&s, u"Nothing", 1); }), u"Property Nothing does not exist");
  EXPECT_EQ(MessageOf<EPropertyError>([&] { SetOrdProp(&s, u"Id", 1); }), u"Property is read-only");
  EXPECT_EQ(s.Id, 42);
  EXPECT_EQ(GetOrdProp(&s, u"Id"), 42);
  EXPECT_FALSE(GetPropInfo(&s, u"Id")->IsWritable());
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { GetStrProp(&s, u"Count"); }), u"Invalid property type: Integer");
  TUnrelated wrong;
  EXPECT_EQ(MessageOf<EPropertyConvertError>([&] { SetObjectProp(&s, u"Part", &wrong); }), u"Invalid property value");
}

TEST(PublishedProperties, DefaultsAndStoredRules) {
  TSample s;
  const TPropInfo* count = GetPropInfo(&s, u"Count");
  EXPECT_TRUE(IsStoredProp(&s, count));
  s.SetCount(7);
  EXPECT_FALSE(IsStoredProp(&s, count));  // the predicate decides

  EXPECT_TRUE(IsDefaultPropValue(&s, GetPropInfo(&s, u"Layout")));
  s.SetLayout(lyCenter);
  EXPECT_FALSE(IsDefaultPropValue(&s, GetPropInfo(&s, u"Layout")));
  EXPECT_FALSE(IsDefaultPropValue(&s, count));  // no default: always written
  EXPECT_TRUE(IsDefaultPropValue(&s, GetPropInfo(&s, u"Caption")));
  EXPECT_TRUE(IsDefaultPropValue(&s, GetPropInfo(&s, u"OnClick")));

  TSampleChild child;
  child.SetCount(7);
  EXPECT_TRUE(IsStoredProp(&child, u"Count"));  // republished without the predicate
  child.SetCount(5);
  EXPECT_TRUE(IsDefaultPropValue(&child, GetPropInfo(&child, u"Count")));
}

TEST(PublishedProperties, ColourIdentifiersBothWays) {
  const TPropInfo* color = GetPropInfo(TSample::StaticClass(), u"Color");
  ASSERT_EQ(color->PropType, &ColorTypeInfo);
  TIdentToInt toInt = FindIdentToInt(color->PropType);
  TIntToIdent toIdent = FindIntToIdent(color->PropType);
  ASSERT_NE(toInt, nullptr);
  ASSERT_NE(toIdent, nullptr);
  EXPECT_EQ(FindIdentToInt(&IntegerTypeInfo), nullptr);

  struct Case {
    const char16_t* ident;
    TColor value;
  };
  for (const Case& c : {Case{u"clRed", 0x0000FF}, Case{u"clBtnFace", static_cast<TColor>(0xFF00000F)},
                        Case{u"clNone", 0x1FFFFFFF}, Case{u"clDefault", 0x20000000},
                        Case{u"clWindowText", static_cast<TColor>(0xFF000008)}}) {
    Integer value = 0;
    EXPECT_TRUE(toInt(c.ident, value)) << UTF8Encode(c.ident);
    EXPECT_EQ(value, c.value) << UTF8Encode(c.ident);
    UnicodeString ident;
    EXPECT_TRUE(toIdent(c.value, ident));
    EXPECT_EQ(ident, c.ident);
    EXPECT_EQ(ColorToString(c.value), c.ident);
    EXPECT_EQ(StringToColor(c.ident), c.value);
  }
  Integer value = 0;
  EXPECT_TRUE(toInt(u"CLRED", value));
  EXPECT_FALSE(toInt(u"clNoSuchColour", value));

  EXPECT_EQ(ColorToString(0x00FF8040), u"$00FF8040");
  EXPECT_EQ(StringToColor(u"$00FF8040"), 0x00FF8040);
  EXPECT_EQ(StringToColor(u"255"), clRed);
  EXPECT_EQ(MessageOf<EConvertError>([] { StringToColor(u"clBogus"); }), u"'clBogus' is not a valid integer value");

  // Table order: 16 standard, 4 extended, then the system colours.
  auto table = ColorIdents();
  EXPECT_EQ(std::u16string_view(table[15].Name), u"clWhite");
  EXPECT_EQ(std::u16string_view(table[19].Name), u"clMedGray");
  EXPECT_LT(table[20].Value, 0);
}

TEST(PublishedProperties, CursorAndCharsetIdentifiers) {
  TIdentToInt cursorToInt = FindIdentToInt(&CursorTypeInfo);
  ASSERT_NE(cursorToInt, nullptr);
  Integer value = 0;
  EXPECT_TRUE(cursorToInt(u"crHandPoint", value));
  EXPECT_EQ(value, -21);
  EXPECT_EQ(CursorToString(crSize), u"crSizeAll");
  EXPECT_EQ(StringToCursor(u"crSize"), -22);
  EXPECT_EQ(CursorToString(crNone), u"crNone");
  EXPECT_EQ(CursorToString(5), u"5");

  TIntToIdent charsetToIdent = FindIntToIdent(&FontCharsetTypeInfo);
  ASSERT_NE(charsetToIdent, nullptr);
  UnicodeString ident;
  EXPECT_TRUE(charsetToIdent(134, ident));
  EXPECT_EQ(ident, u"GB2312_CHARSET");
  EXPECT_TRUE(IdentToCharset(u"default_charset", value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(charsetToIdent(3, ident));
}

TEST(Events, BoundByPublishedMethodNameAndBack) {
  THandlers form;
  TSample button;
  const TMethodEntry* code = form.MethodAddress(u"buttonclick");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(form.MethodAddress(u"Missing"), nullptr);

  SetMethodProp(&button, u"OnClick", TMethod{code, &form});
  ASSERT_TRUE(static_cast<bool>(button.OnClick));
  button.OnClick(&button);
  EXPECT_EQ(form.clicks, std::vector<TObject*>{&button});

  TMethod bound = GetMethodProp(&button, u"OnClick");
  EXPECT_EQ(bound.Code, code);
  EXPECT_EQ(bound.Data, &form);
  EXPECT_EQ(form.MethodName(bound.Code), u"ButtonClick");
  EXPECT_EQ(button.MethodName(bound.Code), u"");  // not a method of the button's class

  // A handler of another signature, or on an object of another class, is refused.
  EXPECT_EQ(MessageOf<EPropertyConvertError>(
                [&] { SetMethodProp(&button, u"OnClick", TMethod{form.MethodAddress(u"KeyPress"), &form}); }),
            u"Invalid property value");
  EXPECT_THROW(SetMethodProp(&button, u"OnClick", TMethod{code, &button}), EPropertyConvertError);

  // A handler assigned in code has no published name; clearing empties the event.
  button.OnClick = [](TObject*) {};
  EXPECT_FALSE(GetMethodProp(&button, u"OnClick").Assigned());
  SetMethodProp(&button, u"OnClick", TMethod{});
  EXPECT_FALSE(static_cast<bool>(button.OnClick));

  // Arguments by reference reach the method.
  using TKeyEvent = std::function<void(TObject*, WideChar&)>;
  TKeyEvent onKey = MethodToEvent<TKeyEvent>(TMethod{form.MethodAddress(u"KeyPress"), &form});
  WideChar key = u'a';
  onKey(&button, key);
  EXPECT_EQ(key, u'X');
  EXPECT_EQ(EventToMethod(onKey).Code, form.MethodAddress(u"KeyPress"));
}

TEST(ClassRegistry, RegisterFindAndErrors) {
  EXPECT_EQ(GetClass(u"TSampleChild"), nullptr);
  RegisterClasses({TSampleChild::StaticClass(), THandlers::StaticClass()});
  EXPECT_EQ(GetClass(u"tsamplechild"), TSampleChild::StaticClass());
  EXPECT_EQ(FindClass(u"TSample"), TSample::StaticClass());  // ancestors come along
  EXPECT_EQ(MessageOf<EClassNotFound>([] { FindClass(u"TNowhere"); }), u"Class TNowhere not found");

  RegisterClassAlias(TUnrelated::StaticClass(), u"TOther");
  EXPECT_EQ(MessageOf<EFilerError>([] { RegisterClassAlias(TPart::StaticClass(), u"TOTHER"); }),
            u"A class named TOTHER already exists");
  RegisterClass(TSampleChild::StaticClass());  // again: no error

  // What a loading library does: a clash leaves that class out, the others
  // are registered all the same.
  UnRegisterClass(THandlers::StaticClass());
  RegisterClassAlias(TUnrelated::StaticClass(), u"TPart");
  TClassRegistration({TPart::StaticClass(), THandlers::StaticClass()});
  EXPECT_EQ(GetClass(u"TPart"), TUnrelated::StaticClass());
  EXPECT_EQ(GetClass(u"THandlers"), THandlers::StaticClass());

  UnRegisterClass(TSampleChild::StaticClass());
  UnRegisterClass(TSample::StaticClass());
  UnRegisterClass(THandlers::StaticClass());
  UnRegisterClass(TUnrelated::StaticClass());
  EXPECT_EQ(GetClass(u"TSampleChild"), nullptr);
  EXPECT_EQ(GetClass(u"TOther"), nullptr);
  EXPECT_EQ(GetClass(u"TPart"), nullptr);
}

TEST(IdentMaps, TableLookupsAndRegistration) {
  static constexpr TIdentMapEntry kMap[] = {{1, u"one"}, {2, u"two"}, {1, u"uno"}};
  Integer value = 0;
  EXPECT_TRUE(IdentToInt(u"UNO", value, kMap));
  EXPECT_EQ(value, 1);
  UnicodeString ident;
  EXPECT_TRUE(IntToIdent(1, ident, kMap));
  EXPECT_EQ(ident, u"one");  // the first entry of a value
  EXPECT_FALSE(IntToIdent(3, ident, kMap));

  static const TTypeInfo kType(tkInteger, u"TSmall");
  RegisterIntegerConsts(
      &kType, [](const UnicodeString& s, Integer& v) { return IdentToInt(s, v, kMap); },
      [](Integer v, UnicodeString& s) { return IntToIdent(v, s, kMap); });
  ASSERT_NE(FindIdentToInt(&kType), nullptr);
  EXPECT_TRUE(FindIdentToInt(&kType)(u"two", value));
  EXPECT_EQ(value, 2);
}

}  // namespace
