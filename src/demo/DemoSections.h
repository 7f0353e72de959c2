// The section pages of the control demo (lumivo_demo --page everyday|input).
// A page is a skinned form made of sections: each section is a fixed-size
// host area that one source file under src/demo fills with the controls
// of its family, registered at start-up with RegisterDemoSection. The page
// lays the sections out in rows in `order`, translates the form from the
// ENU file (the form element is named like the form: "EverydayDemoForm",
// "InputDemoForm"), and, for a screenshot, calls each section's `shown`
// after the form is on screen so it can put controls into hot, pressed or
// dropped-down states before the picture is taken. `ready` runs after the
// translation in both modes (to pick items that came with it).
//
// Controls are made with the form as owner (host->Owner()) and a unique
// Name, so the form's translation reaches their captions. Main thread only;
// the sections live as long as the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"
#include "platform/user/Messages.h"

class ITimelineTrack;
class TKXLabel;
class TNVProjDoc;
class TWinControl;

struct TDemoSection {
  std::string page;  // "everyday" or "input"
  int order = 0;     // sections of a page are laid out by ascending order
  int width = 0;     // the host area's client size in pixels
  int height = 0;
  std::function<void(TWinControl* host)> build;
  std::function<void(TWinControl* host)> shown;  // optional: screenshots only
  // Optional: once the form is translated (texts and items are in), on
  // screen and in screenshots alike.
  std::function<void(TWinControl* host)> ready = nullptr;
  // Optional, screenshots only, one section a page: opens a pop-up over the
  // shown form (a menu, whose loop returns when it closes). From inside that
  // loop, once the pop-up shows, the section calls `snapshot` with the
  // pop-up's windows, which the picture then includes, and afterwards closes
  // the pop-up.
  std::function<void(TWinControl* host, const std::function<void(const std::vector<HWND>& windows)>& snapshot)>
      popup = nullptr;
};

// Meant for a namespace-scope initialiser:
//   const bool kRegistered = RegisterDemoSection({"everyday", 10, 300, 120, &Build});
bool RegisterDemoSection(TDemoSection section);
// The sections of `page`, by ascending order.
std::vector<TDemoSection> DemoSections(const std::string& page);
// The pages that have sections, sorted.
std::vector<std::string> DemoSectionPages();

// A transparent label on `parent`, owned by the parent's owner (the page's
// form) and named for the translation, at (x, y) of w x h.
TKXLabel* AddDemoLabel(TWinControl* parent, const UnicodeString& name, int x, int y, int w, int h);
// A section's title along the top of its host.
TKXLabel* AddDemoTitle(TWinControl* host, const UnicodeString& name);
// Writes w x h pixels (0xAARRGGBB, row by row) as a PNG file; false when it
// could not.
bool SaveDemoPng(const UnicodeString& path, int w, int h, const std::vector<std::uint32_t>& argb);
// A 320 x 180 picture for sample projects: a meadow under a sky whose hue
// follows the index, with a flower of the index's colour; false when it
// could not be written.
bool DrawDemoMeadow(const UnicodeString& path, int index);
// Appends count meadow photos (meadow<i>.png in folder) to the track, each
// `length` long (0: the length the photo is made with); a picture that
// cannot be made is left out.
void AddDemoMeadowPhotos(class ITimelineTrack* track, const std::filesystem::path& folder, int count,
                         std::int64_t length = 0);
// Appends a blank slide of a three-colour gradient whose 800 x 600 picture
// is written to `picture`; false when it could not be made.
bool AddDemoGradientSlide(class ITimelineTrack* track, const UnicodeString& picture);
// Puts the shipped song "Sunny Day" under the current slideshow, as long as
// the slideshow at the most; nothing when it cannot be read.
void AddDemoSong(class TNVProjDoc& doc);


// Slideshow 0 (made when the project has none) as the current one, with
// count meadow photos of `length` on its main track; its main track, nil
// when no slideshow could be made.
TComPtr<ITimelineTrack> FillDemoMeadowSlideshow(TNVProjDoc& doc, const std::filesystem::path& folder, int count,
                                                std::int64_t length);
// For a screenshot: a dialog beside the page, at (x, y) of the page's
// client area, owned by the page's window (its window made again for that
// when it had one), not yet shown.
void PlaceDemoDialog(class TCustomForm* page, class TCustomForm* dialog, int x, int y);

// The run's own scratch: a folder made with mkdtemp under the temporary
// folder on first use, so that two runs at once (a page's headless and X11
// twins) never share a file. DemoScratch(name) is the folder of that name in
// it, made. RemoveDemoScratch removes it with everything in it; the program
// calls it once, when the run ends. Throws std::filesystem::filesystem_error
// when the folder cannot be made.
std::filesystem::path DemoScratch(const std::string& name);
void RemoveDemoScratch();

// A new project of the mode (pmStandard, pmAdvanced) for a page's sample,
// with the companion loader started. Its work folder is the "Project" folder
// of the run's scratch folder of that name (DemoScratch, returned in folder),
// so the user's folders and settings stay untouched. Nil when the project
// modules are missing.
std::unique_ptr<TNVProjDoc> NewDemoProject(const std::string& scratch, Integer mode, std::filesystem::path& folder);
// A page's sample project, made once: a new project (NewDemoProject with
// the scratch name) filled by fill in its scratch folder. Nil, also on later
// calls, when the project modules are missing, fill fails or raises.
TNVProjDoc* DemoSampleProject(const std::string& scratch, Integer mode,
                              const std::function<bool(TNVProjDoc& doc, const std::filesystem::path& folder)>& fill);

// For a screenshot: handles messages until the player view's window (the
// view's child) has shown more than framesBefore frames, for a few seconds
// at the most (frames are drawn on the renderer's threads).
void WaitForDemoFrame(TWinControl* view, unsigned framesBefore = 0);
// The frames the player view's window has shown so far.
unsigned DemoFrameCount(TWinControl* view);
// For a screenshot: handles messages until every item of the photo view has
// its thumbnail (built on the view's worker), for ten seconds at the most.
void WaitForDemoThumbs(class TKXPhotoView* view);
