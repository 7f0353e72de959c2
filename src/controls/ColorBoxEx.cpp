// The colour combo box: the named colours' list, the swatch it draws and
// the panel it drops instead of its list.
#include "controls/ColorBoxEx.h"

#include <algorithm>

#include "core/AppMessages.h"
#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"
#include "skin/KXCommon.h"

namespace {
const char16_t* const kColorBoxStyleNames[] = {u"cbStandardColors", u"cbExtendedColors", u"cbSystemColors",
                                               u"cbIncludeNone",    u"cbIncludeDefault", u"cbCustomColor",
                                               u"cbPrettyNames"};
// The platform's colour table: 16 standard colours, 4 extended ones, then the system colours.
constexpr int kExtendedFirst = 16, kSystemFirst = 20;
}  // namespace

const TEnumTypeInfo ColorBoxStylesTypeInfo(u"TColorBoxStyles", kColorBoxStyleNames);
const TSetTypeInfo ColorBoxStyleTypeInfo(u"TColorBoxStyle", ColorBoxStylesTypeInfo);

LUMIVO_PUBLISHED(TKXCustomColorCombBoxEx) {}

LUMIVO_PUBLISHED(TKXColorComboxEx) {
  p.Bool(u"AutoComplete", &TKXColorComboxEx::AutoComplete, &TKXColorComboxEx::SetAutoComplete).Default(true)
   .Bool(u"AutoDropDown", &TKXColorComboxEx::AutoDropDown, &TKXColorComboxEx::SetAutoDropDown).Default(false)
   .Int(u"Selected", &TKXColorComboxEx::Selected, &TKXColorComboxEx::SetSelected).Type(ColorTypeInfo)
       .Default(clBlack)
   .Set(u"ColorStyle", ColorStyleTypeInfo, &TKXColorComboxEx::ColorStyle, &TKXColorComboxEx::SetColorStyle)
   .Int(u"DropDownCount", &TKXColorComboxEx::DropDownCount, &TKXColorComboxEx::SetDropDownCount).Default(8)
   .Event<TNotifyEvent>(u"OnChange", &TKXColorComboxEx::OnChange)
   .Event<TNotifyEvent>(u"OnCloseUp", &TKXColorComboxEx::OnCloseUp)
   .Event<TNotifyEvent>(u"OnDropDown", &TKXColorComboxEx::OnDropDown)
   .Event<TNotifyEvent>(u"OnSelect", &TKXColorComboxEx::OnSelect);
}

LUMIVO_MESSAGE_MAP(TKXCustomColorCombBoxEx) {
  m.On(WM_COLORPANELPICK, &TKXCustomColorCombBoxEx::WMColorPanelPick);
}

TKXCustomColorCombBoxEx::TKXCustomColorCombBoxEx(TComponent* owner) : TKXCustomComboBox(owner) {
  SetStyle(csOwnerDrawFixed);
  colorStyle_ = TColorStyle{csDefault, csCustom};
  listStyle_ = TColorBoxStyle{cbStandardColors, cbExtendedColors, cbSystemColors};
  PopulateList();
}

TKXCustomColorCombBoxEx::~TKXCustomColorCombBoxEx() = default;

void TKXCustomColorCombBoxEx::CreateWnd() {
  TKXCustomComboBox::CreateWnd();
  if (populatePending_) PopulateList();
}

void TKXCustomColorCombBoxEx::Loaded() {
  TKXCustomComboBox::Loaded();
  SetSelected(selected_);
}

void TKXCustomColorCombBoxEx::SetSelected(TColor value) {
  if (HandleAllocated()) SetItemIndex(0);
  selected_ = value;
  Invalidate();
}

void TKXCustomColorCombBoxEx::SetColorStyle(TColorStyle value) {
  colorStyle_ = value;
  SetEnabled(!(value == TColorStyle{csCustom}));
}

void TKXCustomColorCombBoxEx::SetListStyle(TColorBoxStyle value) {
  listStyle_ = value;
  SetEnabled(value.Contains(cbStandardColors) || value.Contains(cbExtendedColors) ||
             value.Contains(cbSystemColors) || value.Contains(cbCustomColor));
  PopulateList();
  if (HandleAllocated() && Items()->Count() > 0 && ItemIndex() < 0) SetItemIndex(0);
}

// As the platform's colour box: its named colours by group, "Custom..."
// first when asked for; the items can only be filled while the window exists.
void TKXCustomColorCombBoxEx::PopulateList() {
  if (!HandleAllocated()) {
    populatePending_ = true;
    return;
  }
  populatePending_ = false;
  TStrings* items = Items();
  items->BeginUpdate();
  items->Clear();
  const bool pretty = listStyle_.Contains(cbPrettyNames);
  int index = 0;
  for (const TIdentMapEntry& entry : ColorIdents()) {
    const int at = index++;
    const TColor color = static_cast<TColor>(entry.Value);
    if (color == clNone && !listStyle_.Contains(cbIncludeNone)) continue;
    if (color == clDefault && !listStyle_.Contains(cbIncludeDefault)) continue;
    if (color != clNone && color != clDefault) {
      if (at >= kSystemFirst && !listStyle_.Contains(cbSystemColors)) continue;
      if (at >= kExtendedFirst && at < kSystemFirst && !listStyle_.Contains(cbExtendedColors)) continue;
      if (at < kExtendedFirst && !listStyle_.Contains(cbStandardColors)) continue;
    }
    items->AddObject(ColorListName(entry.Name, color, pretty), reinterpret_cast<TObject*>(static_cast<intptr_t>(color)));
  }
  if (listStyle_.Contains(cbCustomColor))
    items->InsertObject(0, GetLangStringDef(u"ColorBox_Custom", u"Custom..."),
                        reinterpret_cast<TObject*>(static_cast<intptr_t>(clBlack)));
  items->EndUpdate();
  SetSelected(selected_);
}

TColor TKXCustomColorCombBoxEx::Colors(int index) {
  if (index < 0 || index >= Items()->Count()) return clBlack;
  return static_cast<TColor>(reinterpret_cast<intptr_t>(Items()->Objects(index)));
}

UnicodeString TKXCustomColorCombBoxEx::ColorNames(int index) {
  return index >= 0 && index < Items()->Count() ? Items()->Strings(index) : UnicodeString();
}

// The swatch of the selected colour, whatever item is drawn: the combo
// always shows its colour. Light colours get a black frame.
void TKXCustomColorCombBoxEx::DrawItem(int, const TRect& rect, TOwnerDrawState state) {
  TCanvas* c = Canvas();
  c->FillRect(rect);
  TRect inner(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
  if (state.Contains(odFocused)) {
    // The swatch fills the box: with the focus it draws inside a dotted
    // frame, as the other fields show theirs. (The box is drawn one pixel
    // down and right of its text area, which clips its far edges.)
    DrawFocusRectCanvas(c, TRect(rect.Left, rect.Top, rect.Right - 1, rect.Bottom - 1));
    inner = TRect(rect.Left + 2, rect.Top + 2, rect.Right - 3, rect.Bottom - 3);
  }
  TColor shown = selected_ == clDefault ? defaultColorColor_ : selected_ == clNone ? noneColorColor_ : selected_;
  shown = ColorToRGB(shown);
  const bool light = GetRValue(shown) > 192 || GetGValue(shown) > 192 || GetBValue(shown) > 192;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(shown);
  c->Pen()->SetColor(light ? clBlack : state.Contains(odSelected) ? clWhite : shown);
  c->Rectangle(inner);
}

bool TKXCustomColorCombBoxEx::PointerOverCombo() {
  if (!HandleAllocated()) return false;
  POINT p;
  GetCursorPos(&p);
  RECT r;
  GetWindowRect(Handle(), &r);
  return PtInRect(&r, p);
}

bool TKXCustomColorCombBoxEx::PanelShowing() const { return panel_ && panel_->Visible(); }

void TKXCustomColorCombBoxEx::HidePanel() {
  if (PanelShowing()) panel_->Hide();
}

void TKXCustomColorCombBoxEx::ShowPanel() {
  if (!Parent()) return;
  dropPoint_ = TPoint(Left(), Top() + Height() + 1);
  if (!panel_) {
    panel_ = new TColorPanelForm(this, colorStyle_);
    // Above the combo's form, which owns its window.
    panel_->SetPopupMode(pmExplicit);
    panel_->SetPopupParent(GetParentForm(this));
    panel_->OnDeactivate = [this](TObject*) {
      if (!PointerOverCombo()) HidePanel();
    };
  }
  // Below the combo, moved left or up as far as it takes to stay 5 pixels
  // inside the work area of the combo's monitor (which leaves out the task bar).
  TPoint at = Parent()->ClientToScreen(dropPoint_);
  const TRect work = Screen->MonitorFromPoint(at)->WorkareaRect();
  const int overRight = at.X + panel_->Width() - work.Right + 5;
  if (overRight > 0) at.X -= overRight;
  const int overBottom = at.Y + panel_->Height() - work.Bottom + 5;
  if (overBottom > 0) at.Y -= overBottom;
  at.X = std::max(at.X, static_cast<int>(work.Left));
  at.Y = std::max(at.Y, static_cast<int>(work.Top));
  dropPoint_ = Parent()->ScreenToClient(at);
  panel_->SetBounds(at.X, at.Y, panel_->Width(), panel_->Height());
  panel_->SetChosenColor(selected_);
  panel_->Show();
}

// A click on the combo opens the panel, or closes it when it is open; the
// drop-down keys do the same, so the list never drops.
void TKXCustomColorCombBoxEx::WndProc(TMessage& m) {
  const bool dropKey = m.Msg == WM_KEYDOWN && (m.WParam == VK_F4) ;
  const bool altArrow = m.Msg == WM_SYSKEYDOWN && (m.WParam == VK_DOWN || m.WParam == VK_UP);
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK || dropKey || altArrow) {
    if (!Enabled()) return;
    if (CanFocus() && !Focused()) SetFocus();
    if (PanelShowing() && (dropKey || altArrow || PointerOverCombo())) HidePanel();
    else ShowPanel();
    m.Result = 0;
    return;
  }
  TKXCustomComboBox::WndProc(m);
}

void TKXCustomColorCombBoxEx::WMColorPanelPick(TMessage& m) {
  selected_ = static_cast<TColor>(m.LParam);
  Invalidate();
  if (OnChange) OnChange(this);
  if (OnSelect) OnSelect(this);
  m.Result = 0;
}
