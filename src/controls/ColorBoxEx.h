#pragma once
// The colour chooser of the text, subtitle and background editors
// (TKXColorComboxEx): a skinned combo box showing the selected colour as a
// swatch which, when clicked, drops a small borderless panel
// (TColorPanelForm) with a grid of 40 named colours and a " More Color..."
// button that opens the colour dialog, beside a swatch of the custom colour.
// The combo's own list is never dropped: the panel takes its place. The list
// holds the platform's named colours (as the platform's colour box does),
// named from the ENU file.
//
// The panel reports a pick to its combo with WM_COLORPANELPICK (lParam the
// colour); the combo stores it, repaints and fires OnChange then OnSelect.
// The panel belongs to the combo, is made on the first drop and hides when
// it is deactivated (unless the pointer is over its combo, whose click
// closes it). Main thread only.
#include "controls/dialogs/ColorPanelForm.h"
#include "controls/KXComboBox.h"

// The list style flags of the platform's colour box.
enum TColorBoxStyles {
  cbStandardColors, cbExtendedColors, cbSystemColors, cbIncludeNone, cbIncludeDefault, cbCustomColor, cbPrettyNames
};
using TColorBoxStyle = TSet<TColorBoxStyles>;
extern const TSetTypeInfo ColorBoxStyleTypeInfo;


class TKXCustomColorCombBoxEx : public TKXCustomComboBox {
  LUMIVO_CLASS(TKXCustomColorCombBoxEx, TKXCustomComboBox)
  LUMIVO_MESSAGES(TKXCustomColorCombBoxEx)

public:
  // Owner drawn, both panel styles, standard, extended and system colours.
  explicit TKXCustomColorCombBoxEx(TComponent* owner);
  ~TKXCustomColorCombBoxEx() override;

  TColor Selected() const { return selected_; }
  // Stored and shown (the list's first item becomes the current one).
  void SetSelected(TColor value);
  TColorStyle ColorStyle() const { return colorStyle_; }
  // The combo box is disabled when only the custom colour is offered.
  void SetColorStyle(TColorStyle value);
  TColorBoxStyle ListStyle() const { return listStyle_; }
  // Rebuilds the list; enabled while it offers any colour group.
  void SetListStyle(TColorBoxStyle value);
  // What clDefault and clNone are drawn in.
  TColor DefaultColorColor() const { return defaultColorColor_; }
  void SetDefaultColorColor(TColor value) { defaultColorColor_ = value; }
  TColor NoneColorColor() const { return noneColorColor_; }
  void SetNoneColorColor(TColor value) { noneColorColor_ = value; }

  // The colour and name of a list item.
  TColor Colors(int index);
  UnicodeString ColorNames(int index);

  // The panel (nil before the first drop), where it drops (parent
  // coordinates), and showing and hiding it as a click on the combo does.
  TColorPanelForm* Panel() const { return panel_; }
  TPoint DropPoint() const { return dropPoint_; }
  void ShowPanel();
  void HidePanel();
  bool PanelShowing() const;

protected:
  void CreateWnd() override;
  void Loaded() override;
  void WndProc(TMessage& m) override;
  void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
  // The combo's own list never drops: the panel takes its place.
  void DropDown() override {}
  void WMColorPanelPick(TMessage& m);

private:
  void PopulateList();
  bool PointerOverCombo();

  TColorPanelForm* panel_ = nullptr;  // owned through the component tree
  TPoint dropPoint_;
  TColor selected_ = clBlack;
  TColor defaultColorColor_ = clBlack, noneColorColor_ = clBlack;
  TColorBoxStyle listStyle_;
  bool populatePending_ = false;
  TColorStyle colorStyle_;
};

class TKXColorComboxEx : public TKXCustomColorCombBoxEx {
  LUMIVO_CLASS(TKXColorComboxEx, TKXCustomColorCombBoxEx)

public:
  using TKXCustomColorCombBoxEx::TKXCustomColorCombBoxEx;
};
