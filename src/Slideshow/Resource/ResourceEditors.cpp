/*
 * Keeps one replaceable procedure for each of three editor actions, so code that includes only
 * this header can start an editor. A Set function installs the procedure and the matching call
 * forwards its arguments to it. With an empty slot the two show calls answer false and the reset
 * does nothing.
 */
#include "Slideshow/Resource/ResourceEditors.h"

#include <utility>

namespace {

// A function-local static is built at first use, so even a registration made during static
// initialisation finds a constructed slot.
TShowClipArtEditorProc& ClipArtEditorProc() {
  static TShowClipArtEditorProc proc;
  return proc;
}

TResetClipArtElementProc& ResetClipArtProc() {
  static TResetClipArtElementProc proc;
  return proc;
}

TShowIntroCreditEditorProc& IntroCreditEditorProc() {
  static TShowIntroCreditEditorProc proc;
  return proc;
}

}  // namespace

// Hands back the previous procedure, so a caller can restore it later.
TShowClipArtEditorProc SetShowClipArtEditorProc(TShowClipArtEditorProc Proc) {
  return std::exchange(ClipArtEditorProc(), std::move(Proc));
}

bool ShowClipArtEditor(IFlashClipArt* Element, Integer AspectCode, const UnicodeString& ClipArtFile,
                       const UnicodeString& BackgroundFile) {
  const auto& proc = ClipArtEditorProc();
  return proc ? proc(Element, AspectCode, ClipArtFile, BackgroundFile) : false;
}

TResetClipArtElementProc SetResetClipArtElementProc(TResetClipArtElementProc Proc) {
  return std::exchange(ResetClipArtProc(), std::move(Proc));
}

void ResetClipArtElement(IFlashClipArt* Element) {
  const auto& proc = ResetClipArtProc();
  // A null element stops here and never reaches the procedure.
  if (proc && Element) proc(Element);
}

TShowIntroCreditEditorProc SetShowIntroCreditEditorProc(TShowIntroCreditEditorProc Proc) {
  return std::exchange(IntroCreditEditorProc(), std::move(Proc));
}

bool ShowIntroCreditEditor(TComponent* Owner, Integer AspectCode, TNVTimelineService* Service,
                           const TIntroCreditChangedProc& Changed, Integer TemplateIndex, TIntroCreditKind Kind) {
  const auto& proc = IntroCreditEditorProc();
  return proc ? proc(Owner, AspectCode, Service, Changed, TemplateIndex, Kind) : false;
}
