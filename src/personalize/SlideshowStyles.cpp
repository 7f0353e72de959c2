// The personalize page's styles, snapshots, previews, titles and
// transitions for all: its names for the page host's operations.
#include "resources/TimelinePageHost.h"
#include "personalize/Slideshow.h"

void TPersonalizeFrame::ApplyStyleAtSegment(Integer index, const UnicodeString& stylePath) {
  FPageHost->ApplyStyleAtSegment(index, stylePath);
}
void TPersonalizeFrame::ApplyStyleToSelection(const UnicodeString& stylePath) {
  FPageHost->ApplyStyleToSelection(stylePath);
}
Integer TPersonalizeFrame::GetSelectedSegmentPhotoCount() { return FPageHost->GetSelectedSegmentPhotoCount(); }
void TPersonalizeFrame::CollectPhotosFromSelection(Integer count, TStringList& list) {
  FPageHost->CollectPhotosFromSelection(count, list);
}
UnicodeString TPersonalizeFrame::MakeCursorSnapshot() { return FPageHost->MakeCursorSnapshot(); }
void TPersonalizeFrame::MakeCursorSnapshotEx(UnicodeString& pathA, UnicodeString& pathB, bool& madeA, bool& madeB) {
  FPageHost->MakeCursorSnapshotEx(pathA, pathB, madeA, madeB);
}
void TPersonalizeFrame::PreviewResourceObject(ITimelineObj* element, bool reload) {
  FPageHost->PreviewResourceObject(element, reload);
}
void TPersonalizeFrame::OnIntroCreditChanged(IIntroCredit* intro, IIntroCredit* credit) {
  FPageHost->IntroCreditChanged(intro, credit);
}
void TPersonalizeFrame::ApplyTransitionToAll() { FPageHost->ApplyTransitionToAll(); }
void TPersonalizeFrame::ApplyTransitionToSelected() { FPageHost->ApplyTransitionToSelected(); }
