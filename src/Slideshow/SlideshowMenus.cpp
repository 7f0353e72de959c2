// The page's popup menus, header buttons and actions.
#include "Slideshow/Slideshow.h"

// Handlers for the page's buttons, actions and media popup that return without acting, so firing
// one leaves the project and the selection unchanged.
void TPersonalizeFrame::btnTimeline_AddMusicClick(TObject*) {}
void TPersonalizeFrame::btnTimeline_AddTextClick(TObject*) {}
void TPersonalizeFrame::btnTimeline_AddRecordClick(TObject*) {}
void TPersonalizeFrame::btnTimeline_EditClick(TObject*) {}
void TPersonalizeFrame::btnTimeline_DeleteClick(TObject*) {}
void TPersonalizeFrame::actCutExecute(TObject*) {}
void TPersonalizeFrame::actCopyExecute(TObject*) {}
void TPersonalizeFrame::actPasteExecute(TObject*) {}
void TPersonalizeFrame::actMusicExecute(TObject*) {}
void TPersonalizeFrame::ppmMediaSegPopup(TObject*) {}
// Both queries answer false without looking at the item, so null may be passed.
bool TPersonalizeFrame::ItemHasTransition(INVControlItem*) { return false; }
bool TPersonalizeFrame::ItemHasMotion(INVControlItem*) { return false; }
