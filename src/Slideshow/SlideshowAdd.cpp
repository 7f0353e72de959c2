// The page's add commands.
#include "Slideshow/Slideshow.h"

// The bodies here change nothing: the void commands return at once, and those with a result answer
// false, null or 0, so a caller that tests the result sees that nothing was inserted or recorded.
void TPersonalizeFrame::AddByCommand(Integer) {}
bool TPersonalizeFrame::InsertAtItem(INVControlItem*) { return false; }
void TPersonalizeFrame::InsertMediaFiles(const std::vector<UnicodeString>&, INVControlItem*) {}
void TPersonalizeFrame::InsertElementAt(ITimelineObj*, INVControlItem*) {}
void TPersonalizeFrame::InsertAudioFiles(const std::vector<UnicodeString>&, INVControlItem*) {}
bool TPersonalizeFrame::RecordVoiceOverAt(INVControlItem*, TMediaTime) { return false; }
void TPersonalizeFrame::AddVoiceOver() {}
bool TPersonalizeFrame::InsertSubtitleAtCursor(INVControlItem*) { return false; }
void TPersonalizeFrame::InsertStyleElementAt(Integer, ITimelineObj*) {}
// The result is null, so a caller has to test it before use.
TComPtr<ITimelineObj> TPersonalizeFrame::CreateBlankSlide() { return nullptr; }
TMediaTime TPersonalizeFrame::GetInsertTime() { return 0; }
bool TPersonalizeFrame::CanRecordVoice() { return false; }
void TPersonalizeFrame::PackAudioTrack(Integer, Integer) {}
