#pragma once
// The small editor dialogs of the personalize page: the track volume
// pop-up, the transition dialog and the two duration dialogs.
// RegisterDialogEditors puts them behind the page's entry points
// (resources/ResourceEditors.h) at start-up. Main thread only.

void RegisterDialogEditors();
