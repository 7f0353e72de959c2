// The skinned list box.
#include "controls/lists/KXListBox.h"

#include "skin/KXCommon.h"
#include "skin/KXSkinEngine.h"
#include "platform/rtl/TypInfo.h"

LUMIVO_PUBLISHED(TKXListBox) {
  p.Enum(u"Style", ListBoxStyleTypeInfo, &TKXListBox::Style, &TKXListBox::SetStyle).Default(lbStandard)
   .Bool(u"MultiSelect", &TKXListBox::MultiSelect, &TKXListBox::SetMultiSelect).Default(false)
   .Bool(u"ExtendedSelect", &TKXListBox::ExtendedSelect, &TKXListBox::SetExtendedSelect).Default(true)
   .Bool(u"Sorted", &TKXListBox::Sorted, &TKXListBox::SetSorted).Default(false)
   .Bool(u"IntegralHeight", &TKXListBox::IntegralHeight, &TKXListBox::SetIntegralHeight).Default(false)
   .Enum(u"BorderStyle", BorderStyleTypeInfo, &TKXListBox::BorderStyle, &TKXListBox::SetBorderStyle)
       .Default(bsSingle)
   .Int(u"ItemHeight", &TKXListBox::ItemHeight, &TKXListBox::SetItemHeight)
   .Object(u"Items", &TKXListBox::Items, &TKXListBox::SetItems)
   .Int(u"BorderColor", &TKXListBox::BorderColor, &TKXListBox::SetBorderColor)
       .Type(ColorTypeInfo).Default(clWindowFrame)
   .Object(u"ScrollBar", &TKXListBox::ScrollBar, &TKXListBox::SetScrollBar);
}

LUMIVO_MESSAGE_MAP(TKXListBox) {
  m.On(WM_NCPAINT, &TKXListBox::WMNCPaint)
   .On(WM_PRINT, &TKXListBox::WMPrint);
}

TKXListBox::TKXListBox(TComponent* owner) : TCustomListBox(owner) {}

TKXListBox::~TKXListBox() {
  // The window goes first: the bar's subclass of it must not outlive the bar.
  DestroyHandle();
}

// Runs for each window the list box gets, also after a re-creation. The inherited call comes first
// because there is no window to attach to before it.
void TKXListBox::CreateWnd() {
  TCustomListBox::CreateWnd();
  frame_.Attach();
}

void TKXListBox::WMNCPaint(TMessage& m) {
  // The inherited handler paints the non-client area first; drawn earlier, the flat frame could be
  // painted over. With Ctl3D or without a border, its result stands as it is.
  InheritedMessage(m);
  if (BorderStyle() == bsSingle && !Ctl3D()) DrawWindowFrame(WindowHandle(), nullptr, BorderColor(), clNone, false);
}

void TKXListBox::WMPrint(TMessage& m) {
  // The lambda hands the ordinary printing to the helper, whose result decides whether the frame
  // follows. WParam of WM_PRINT is the device context to print into, so the frame goes there,
  // around the full Width by Height.
  if (frame_.PrintUnbuffered(m, [&] { InheritedMessage(m); }))
    DrawFrameRect(reinterpret_cast<HDC>(m.WParam), TRect(0, 0, Width(), Height()), BorderColor(), Color(), false);
}

namespace {
// Constructed during static initialization, so the class is registered without an explicit call.
const TClassRegistration registration{TKXListBox::StaticClass()};
}  // namespace
