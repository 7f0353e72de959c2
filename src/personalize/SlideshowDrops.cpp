// The personalize page's drops onto the timeline: its names for the page
// host's handlers.
#include "resources/TimelinePageHost.h"
#include "personalize/Slideshow.h"

// The sender is dropped, and accept is the caller's own variable, passed on with no default set
// here.
void TPersonalizeFrame::FTimelineCtrlDragOver(TObject*, TObject* source, int x, int y, TDragState state,
                                              bool& accept) {
  FPageHost->TimelineDragOver(source, x, y, state, accept);
}

void TPersonalizeFrame::FTimelineCtrlDragDrop(TObject*, TObject* source, int x, int y) {
  FPageHost->TimelineDragDrop(source, x, y);
}

// These forward without a null check, so FPageHost must be set before any of them runs.
void TPersonalizeFrame::ApplyDraggedMotion(INVControlItem* target) { FPageHost->ApplyDraggedMotion(target); }
void TPersonalizeFrame::PreviewTransitionAt(Integer index) { FPageHost->PreviewTransitionAt(index); }
// Read from the host on each call, so no second copy needs keeping in step.
bool TPersonalizeFrame::Dropped() const { return FPageHost->GetDropped(); }
void TPersonalizeFrame::SetDropped(bool dropped) { FPageHost->SetDropped(dropped); }
