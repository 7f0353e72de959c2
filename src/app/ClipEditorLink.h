#pragma once
// How the pages reach the clip editor: the editor plugs itself in by
// registering its run function; until one is registered the commands that
// open it stay disabled (HasClipEditor) and ShowClipEditor does nothing.
//
// Main thread only; registration is not synchronised (set at start-up, or by
// a test, before any caller runs).
#include <functional>

#include "resources/ResEditUtils.h"

// Runs the editor modally on the record's clip (the caller owns the record
// for the run), on the caption page when captionPage is set.
using TShowClipEditorProc = std::function<void(TTimeLineParams& params, bool captionPage)>;

// Returns the function it replaced; nil unregisters.
TShowClipEditorProc SetShowClipEditorProc(TShowClipEditorProc proc);
bool HasClipEditor();
void ShowClipEditor(TTimeLineParams& params, bool captionPage);
