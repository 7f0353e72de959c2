#pragma once
// The two dialogs that work on a project's list of slideshows as a whole,
// as the organize page and the main window reach them: the slideshow
// properties (name and background of each slideshow) and the import of
// slideshows from another project file.
//
// The dialogs are built by their own units and plug themselves in here by
// registering a run function; callers ask first whether one is registered
// and keep the commands that open it hidden while none is. Without a
// registered dialog the run functions change nothing and answer false.
//
// Main thread only; registration is not synchronised (set at start-up, or by
// a test, before any caller runs).
#include <functional>

#include "platform/rtl/System.h"

class ITimeline;
class TNVProjDoc;
class TWinControl;

// What the page runs again after the properties dialog (the dialog may hand
// it on but is not asked to call it).
using TSlideshowRefreshProc = std::function<void()>;

// Runs the properties dialog modally, owned by owner, on slideshow (the
// current one of doc) with the per-user aspect code (2 = 4:3, else 16:9).
// True when it closed with OK.
using TShowSlideshowPropertyProc = std::function<bool(TWinControl* owner, Integer aspect, ITimeline* slideshow,
                                                      TNVProjDoc& doc, const TSlideshowRefreshProc& refresh)>;
// Asks for a project file, lets the user tick its slideshows and appends the
// ticked ones to doc. True when the dialog closed with OK.
using TImportSlideshowsProc = std::function<bool(TWinControl* owner, TNVProjDoc& doc)>;

// Each returns the function it replaced; nil unregisters.
TShowSlideshowPropertyProc SetShowSlideshowPropertyProc(TShowSlideshowPropertyProc proc);
TImportSlideshowsProc SetImportSlideshowsProc(TImportSlideshowsProc proc);

bool HasSlideshowPropertyDialog();
bool HasImportSlideshowsDialog();

bool ShowSlideshowProperty(TWinControl* owner, Integer aspect, ITimeline* slideshow, TNVProjDoc& doc,
                           const TSlideshowRefreshProc& refresh);
bool ImportSlideshowsFromProject(TWinControl* owner, TNVProjDoc& doc);
