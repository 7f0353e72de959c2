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
#include "Common/VCLComponents/KXControls/ColorPanelForm.h"
#include "Common/VCLComponents/KXControls/KXComboBox.h"

// The list style flags of the platform's colour box.
enum TColorBoxStyles {
  cbStandardColors, cbExtendedColors, cbSystemColors, cbIncludeNone, cbIncludeDefault, cbCustomColor, cbPrettyNames
};
using TColorBoxStyle = TSet<TColorBoxStyles>;
extern const TSetTypeInfo ColorBoxStyleTypeInfo;

