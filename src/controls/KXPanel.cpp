// The skinned panel.
#include "controls/KXPanel.h"

#include "skin/KXCommon.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/TypInfo.h"

// Values equal to the defaults stated here need not be stored, so the defaults have to match the
// state a new panel starts in.
LUMIVO_PUBLISHED(TKXPanel) {
  p.Str(u"SkinName", &TKXPanel::SkinName, &TKXPanel::SetSkinName)
       .Stored([](TKXPanel* panel) { return panel->SkinName() != u"Panel"; })
   .Bool(u"Transparent", &TKXPanel::Transparent, &TKXPanel::SetTransparent).Default(false)
   .Bool(u"DoubleBuffered", &TKXPanel::DoubleBuffered, &TKXPanel::SetDoubleBuffered).Default(false)
   .Bool(u"TabStop", &TKXPanel::TabStop, &TKXPanel::SetTabStop).Default(false);
}

LUMIVO_MESSAGE_MAP(TKXPanel) {
  m.On(WM_ERASEBKGND, &TKXPanel::WMEraseBkgnd).On(CM_SKINCHANGED, &TKXPanel::CMSkinChanged);
}

TKXPanel::TKXPanel(TComponent* owner) : TCustomControl(owner) {
  TControlStyle style = ControlStyle();
  style.Include(csAcceptsControls);
  style.Include(csOpaque);
  style.Include(csReplicatable);
  style.Include(csPannable);
  SetControlStyle(style);
  SetBounds(Left(), Top(), 185, 41);
  skin_.Init(this);
  skin_.SetSkinText(u"Panel");
  ApplySkin();
}

TKXPanel::~TKXPanel() { skin_.Done(); }

void TKXPanel::ApplySkin() {
  skin_.UpdatePart();
  skin_.ApplyToControl(this);
  // The skin part decides on transparency, replacing an earlier value. A transparent panel also
  // gets double buffering, which a later opaque skin does not switch off here.
  if (skin_.Part) {
    SetTransparent(skin_.Part->IsTransparent());
    if (Transparent()) SetDoubleBuffered(true);
  }
  Invalidate();
}

void TKXPanel::SetSkinName(const TSkinName& value) {
  if (value == skin_.GetSkinText()) return;
  skin_.SetSkinText(value);
  // The old part belongs to the previous name and is dropped before ApplySkin looks up the new
  // one.
  skin_.Part = nullptr;
  ApplySkin();
  // SWP_FRAMECHANGED makes Windows recalculate the window frame; size, position, order and
  // activation stay as they are.
  if (HandleAllocated())
    SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TKXPanel::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  ApplyTransparentStyle(this, value, true);
  Invalidate();
}

// Applied again once the form's properties have been read.
void TKXPanel::Loaded() {
  TCustomControl::Loaded();
  ApplySkin();
}

void TKXPanel::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = ClientRect();
  // The panel's colour goes down first, then the design frame and the skin on top. When
  // transparent, the fill is left out, or it would cover the parent's background.
  if (!Transparent()) {
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FillRect(client);
  }
  DrawDesignTimeFrame(this, canvas);
  if (TSkinItemState* state = skin_.Part ? skin_.Part->GetState(0) : nullptr) state->Draw(canvas, client);
}

void TKXPanel::WMEraseBkgnd(TMessage& m) {
  // Transparent: the parent's picture under the panel, once per paint (in
  // the buffer when double-buffered).
  if (Transparent() && (!DoubleBuffered() || m.WParam == static_cast<WPARAM>(m.LParam)))
    DrawParentBackground(this, reinterpret_cast<HDC>(m.WParam));
  // Reported as erased even when nothing was drawn, because Paint fills an opaque panel.
  m.Result = 1;
}

void TKXPanel::CMSkinChanged(TMessage& m) {
  DefaultHandler(m);
  ApplySkin();
}

namespace {
const TClassRegistration registration{TKXPanel::StaticClass()};
}  // namespace
