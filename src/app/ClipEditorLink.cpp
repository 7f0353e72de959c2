/*
 * Holds the editor as one file-local function object; registering swaps it with std::exchange, so
 * the caller can restore the previous one.
 */
#include "app/ClipEditorLink.h"

#include <utility>

namespace {
TShowClipEditorProc editorProc;
}  // namespace

TShowClipEditorProc SetShowClipEditorProc(TShowClipEditorProc proc) { return std::exchange(editorProc, std::move(proc)); }
bool HasClipEditor() { return static_cast<bool>(editorProc); }
void ShowClipEditor(TTimeLineParams& params, bool captionPage) {
  if (editorProc) editorProc(params, captionPage);
}
