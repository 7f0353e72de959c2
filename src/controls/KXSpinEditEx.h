#pragma once
// The decimal spin edit: the skinned spin edit (KXEdit.h) with a double
// value kept in its text, written and read with "." in any locale.
// OnChangingEx is told the value a step or an assignment would give.
//
// Main thread only, like every control.
#include "controls/KXEdit.h"

class TKXCustomSpinEditEx : public TKXSpinValueEdit<double, TUDChangingEventExEx> {
  LUMIVO_CLASS(TKXCustomSpinEditEx, TKXCustomSpinButtons)

public:
  explicit TKXCustomSpinEditEx(TComponent* owner) : TKXSpinValueEdit(owner, {0, 100, 0.1}) {}
};

class TKXSpinEditEx : public TKXCustomSpinEditEx {
  LUMIVO_CLASS(TKXSpinEditEx, TKXCustomSpinEditEx)

public:
  explicit TKXSpinEditEx(TComponent* owner) : TKXCustomSpinEditEx(owner) {}
};
