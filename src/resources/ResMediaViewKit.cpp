/*
 * Deletes the picture files of cursor snapshots when they are replaced or released, and gives the
 * resource list views their shared behaviour. A set common to the snapshots catches the files
 * still held at program end. The view kit works through pointers it does not own and tests them
 * before use, so a view without a player or service still runs. A mouse press records whether it
 * paused the page, and the click after it consumes that answer. List fills go through one gate,
 * which keeps them from nesting.
 */
#include "resources/ResMediaViewKit.h"

#include <set>

#include "controls/lists/KXPhotoView.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/players/PlayView.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/RQResource.h"
#include "resources/ResourcePageHost.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ActnList.h"
#include "model/NVTimelineService.h"

// ---- TCursorSnapshot ---------------------------------------------------------------------------------
namespace {

// The snapshots held: those still held when the program ends (its windows
// are not freed then) are deleted as it ends.
class THeldSnapshots {
public:
  ~THeldSnapshots() {
    for (const UnicodeString& path : paths_) WideDeleteFile(path);
  }
  void Add(const UnicodeString& path) { paths_.insert(path); }
  void Remove(const UnicodeString& path) { paths_.erase(path); }

private:
  std::set<UnicodeString> paths_;
};

// Built at the first call and destroyed at normal program end, which is when the remaining files
// are deleted.
THeldSnapshots& HeldSnapshots() {
  static THeldSnapshots held;
  return held;
}

// The page's placeholder picture is the program's own file.
bool ProgramsFile(const UnicodeString& path) {
  const UnicodeString program = ComMgrProgramFolder();
  // A prefix test without regard to case: rfind from position 0 can match only at the start. An
  // empty folder would be a prefix of every path, so it is ruled out first.
  return !program.empty() && UpperCase(path).rfind(UpperCase(program), 0) == 0;
}

}  // namespace

TCursorSnapshot::TCursorSnapshot(UnicodeString path) { Reset(std::move(path)); }

void TCursorSnapshot::Reset(UnicodeString path) {
  // Deleting first would remove the very file that is about to be held again.
  if (path == path_) return;  // the same picture is still shown
  Delete();
  path_ = std::move(path);
  if (!path_.empty() && !ProgramsFile(path_)) HeldSnapshots().Add(path_);
}

void TCursorSnapshot::Delete() {
  if (path_.empty()) return;
  if (!ProgramsFile(path_)) {
    // The path leaves the set first, so the deletion at program end cannot hit a later file of the
    // same name.
    HeldSnapshots().Remove(path_);
    if (WideFileExists(path_)) WideDeleteFile(path_);
  }
  path_.clear();
}

// ---- TResMediaViewKit --------------------------------------------------------------------------------
void TResMediaViewKit::Take(const TResourceViewDeps& deps) {
  Host = deps.Host;
  Service = deps.Service;
  Player = deps.Player;
}

UnicodeString TResMediaViewKit::FileOf(TListItem* item) const {
  if (!item || !List) return UnicodeString();
  // The list's own record wins; an item without one answers with the name it carries if it is a
  // photo item, else with an empty string.
  if (const TResourceListItem* record = TPhotoViewResourceList::RecordOf(*List, item)) return record->FileName;
  auto* photo = dynamic_cast<TKXPhotoItem*>(item);
  return photo ? photo->FileName : UnicodeString();
}

UnicodeString TResMediaViewKit::SceneOf(TListItem* item) const {
  const UnicodeString file = FileOf(item);
  return file.empty() ? file : WideChangeFileExt(file, u".swf");
}

TListItem* TResMediaViewKit::Selected() const { return List ? List->Selected() : nullptr; }
int TResMediaViewKit::SelCount() const { return List ? List->SelCount() : 0; }

bool TResMediaViewKit::Playing() const { return Host && Host->IsPlayingFromPage(); }

Integer TResMediaViewKit::AspectCode() const { return Player ? Player->GetAspectMode() : GetProjectWizardAspect(); }

void TResMediaViewKit::PausePlayer() {
  if (Player) Player->Pause();
}

void TResMediaViewKit::StopPlayer() {
  if (Player) Player->Stop();
}

void TResMediaViewKit::UpdateApply() {
  if (Apply) Apply->SetEnabled(SelCount() == 1 && !Playing());
}

void TResMediaViewKit::SelectionChanged() {
  // Looser than UpdateApply: with three items selected this enables Apply, while UpdateApply
  // disables it.
  if (Apply) Apply->SetEnabled(SelCount() > 0);
}

bool TResMediaViewKit::PauseOnMouseDown() {
  // Each press overwrites the flag, so a pause whose click never came does not silence a later
  // click.
  pausedByMouseDown_ = Host && Host->PauseResourcePreview(SelCount() > 0);
  return pausedByMouseDown_;
}

bool TResMediaViewKit::ClickPreviews() {
  const bool paused = pausedByMouseDown_;
  pausedByMouseDown_ = false;
  return !paused;
}

bool TResMediaViewKit::CanStartDrag() const {
  return List && List->Selected() && List->ItemFocused() && List->SelCount() <= 1;
}

TNVTimeLineMgr* TResMediaViewKit::Mgr() const { return Service ? Service->GetTimelineMgr() : nullptr; }

void TResMediaViewKit::SetDraggedKind(Integer kind) const {
  if (TNVTimeLineMgr* mgr = Mgr()) mgr->DraggedKind = kind;
}

void TResMediaViewKit::ShowInserted() const {
  if (Host && Host->IsStoryboardView()) Host->ShowTimelineView();
  RepaintTimeline();
}

void TResMediaViewKit::RepaintTimeline() const {
  if (TNVTimeLineMgr* mgr = Mgr()) mgr->Invalidate();
}

bool TResMediaViewKit::MakePreviewElement(TComPtr<ITimelineObj>& element,
                                          bool (*create)(TComPtr<ITimelineObj>&)) {
  if (element) return true;
  // Success without an element counts as failure too, and the pointer is cleared so that the next
  // call tries again.
  if (!create(element) || !element) {
    element = nullptr;
    LogInfo(u"Failed to Create effect Object!");
    return false;
  }
  element->SetTimes(0, kResourcePreviewLength);
  return true;
}

TRQResource& TResMediaViewKit::Library() {
  // make_shared fixes the deleter here, where TRQResource is complete; the header only declares
  // it.
  if (!library_) library_ = std::make_shared<TRQResource>(GetSetupIniPath());
  return *library_;
}

void TResMediaViewKit::Fill(const std::function<void()>& fill) {
  // Set before the fill runs, so a FillOnce that arrives while the fill handles messages does not
  // ask for a second one.
  Filled = true;
  fillGate_.Run(fill);
}

void TResMediaViewKit::FillOnce(const std::function<void()>& fill) {
  if (!Filled) Fill(fill);
}
