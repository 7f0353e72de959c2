#pragma once
// How the menu designer opens the Edit DVD Menu dialog (EditDVDMenuForm.h).
//
// The dialog edits the designer's own lists and pages in place: there is no
// copy and no undo, OK, Esc and the close box all keep every change. The
// caller re-applies the edited page afterwards; when the Text tab was shown
// it also re-applies the page's texts to its labels (textTabShown).
//
// ShowEditDVDMenu runs the procedure installed with SetShowEditDVDMenuProc,
// by default the dialog itself; the designer's tests install their own to
// see which tab a command opens without running the dialog.
//
// Main thread only. Everything in the context belongs to the designer and
// outlives the call.
#include "platform/vcl/Forms.h"

class ISubtitle;
class TDVDMenuDesignFrame;
class TDVDMenuPageFrameContextPropertyList;
class TDVDMenuPageListEx;
class TDVDMenuPagePropertyList;
class TDVDMenuResMgr;
class TNVProjDoc;

// The dialog's tabs, in page-control order.
enum class TEditMenuTab : int { Background = 0, BackMusic = 1, Thumbnail = 2, FrameStyle = 3, Text = 4, ButtonStyle = 5 };
inline constexpr int kEditMenuTabCount = 6;

struct TEditDVDMenuContext {
  TDVDMenuDesignFrame* Designer = nullptr;  // owns the dialog while it runs
  TNVProjDoc* Document = nullptr;
  TDVDMenuResMgr* Library = nullptr;  // the designer's template library
  ISubtitle* CurrentCaption = nullptr;  // the designer's current text; only held
  TDVDMenuPageFrameContextPropertyList* FrameContexts = nullptr;
  TDVDMenuPagePropertyList* PageProperties = nullptr;
  TDVDMenuPageListEx* Pages = nullptr;
  int PageIndex = 0;  // the page being edited
};

// Runs the dialog modally on startTab; selectLast makes the Text tab select
// the page's last text. Returns mrOk for OK and mrCancel otherwise (the
// designer treats both alike); textTabShown tells whether the Text tab was
// shown during the run.
TModalResult ShowEditDVDMenu(const TEditDVDMenuContext& context, TEditMenuTab startTab, bool selectLast,
                             bool& textTabShown);

using TShowEditDVDMenuProc = TModalResult (*)(const TEditDVDMenuContext& context, TEditMenuTab startTab,
                                              bool selectLast, bool& textTabShown);
// Installs proc (nil: the dialog again); returns the one installed before.
TShowEditDVDMenuProc SetShowEditDVDMenuProc(TShowEditDVDMenuProc proc);
