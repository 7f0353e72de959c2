// The decimal spin edit.
#include "controls/KXSpinEditEx.h"

#include "platform/rtl/TypInfo.h"

// Publishes the decimal spin edit's properties and registers its class at program start; the value
// handling itself is inherited from the shared spin edit template.
LUMIVO_IMPLEMENT_CLASS(TKXCustomSpinEditEx)

LUMIVO_PUBLISHED(TKXSpinEditEx) {
  // SkinName is stored only when it differs from DefaultSkinName, ignoring case. Value follows the
  // limits that bound it.
  p.Int(u"BorderColor", &TKXSpinEditEx::BorderColor, &TKXSpinEditEx::SetBorderColor)
       .Type(ColorTypeInfo).Default(clWindowFrame)
   .Str(u"SkinName", &TKXSpinEditEx::SkinName, &TKXSpinEditEx::SetSkinName)
       .Stored([](TKXSpinEditEx* e) { return !SameText(e->SkinName(), e->DefaultSkinName()); })
   .Bool(u"NumberOnly", &TKXSpinEditEx::NumberOnly, &TKXSpinEditEx::SetNumberOnly).Default(false)
   .Bool(u"Transparent", &TKXSpinEditEx::Transparent, &TKXSpinEditEx::SetTransparent).Default(false)
   .Float(u"Increment", &TKXSpinEditEx::Increment, &TKXSpinEditEx::SetIncrement)
   .Float(u"MinValue", &TKXSpinEditEx::MinValue, &TKXSpinEditEx::SetMinValue)
   .Float(u"MaxValue", &TKXSpinEditEx::MaxValue, &TKXSpinEditEx::SetMaxValue)
   .Float(u"Value", &TKXSpinEditEx::Value, &TKXSpinEditEx::SetValue);
}

namespace {
const TClassRegistration registration{TKXSpinEditEx::StaticClass()};
}  // namespace
