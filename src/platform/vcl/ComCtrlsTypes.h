#pragma once
// The types the control library's common controls share (the list view of
// ComCtrlsListView.h and the tree view of ComCtrlsTreeView.h): hit-test
// places, sort kinds and custom-draw stages and states.
#include "platform/rtl/Sets.h"
#include "platform/rtl/TypInfo.h"

enum THitTest {
  htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight, htOnStateIcon,
  htToLeft, htToRight
};
using THitTests = TSet<THitTest>;
enum TSortType { stNone, stData, stText, stBoth };
extern const TEnumTypeInfo SortTypeTypeInfo;
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
enum TCustomDrawStateItem {
  cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot, cdsMarked, cdsIndeterminate,
  cdsShowKeyboardCues, cdsNearHot, cdsOtherSideHot, cdsDropHilited
};
using TCustomDrawState = TSet<TCustomDrawStateItem>;
