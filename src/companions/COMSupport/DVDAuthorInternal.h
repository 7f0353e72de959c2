#pragma once
// Inside COMSupport.so: what the author object records before Build, and
// the build itself (the dvdauthor project written as XML in a private work
// folder, the tool run as a child process, its progress and errors read
// from its output lines). The module's log lines go to the callback the log
// object was given and to the companion log.
//
// Menus: each menu page is a menu of the disc's manager (VMGM), the first
// the one the disc starts in. Its buttons are placed on the video frame by
// the movie maker's page rule (MenuButtonArea) and drawn as highlight
// pictures (MenuHighlights.cpp) that spumux puts into the menu movie as a
// subpicture stream before dvdauthor runs.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "companions/include/COMSupport_TLB.h"

namespace comsupport {

// A button of a menu page as AddButton recorded it: page units of the
// movie maker's page (757 wide, its height by the menu's shape).
struct TAuthorButton {
  Integer Kind = dvdButtonNone;
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::string Picture;  // empty: none
  Integer Target = 0;   // frames: title number from 1; others: titles from 0, then pages
  Integer StyleA = 0, StyleB = 0;
};

struct TAuthorMenu {
  std::string Movie;
  bool IsMenu = false;  // loops and holds its buttons; otherwise still on its last picture
  std::vector<TAuthorButton> Buttons;
};

struct TAuthorSettings {
  Integer Standard = dvdStandardPAL;
  Integer Aspect = 2;  // 2: 4:3, 3: 16:9
  Integer AudioFormat = 2;
  Integer Channels = 2;
  Integer SampleRate = 48000;
  bool Loop = false;
  std::vector<std::string> Titles;  // movie files, in order
  std::vector<TAuthorMenu> Menus;    // menu pages, in order
};

// ---- Menu geometry -----------------------------------------------------------------------------
struct TPixelRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // right and bottom exclusive
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// The frame the disc's video has: 720 x 576 (PAL) or 720 x 480 (NTSC).
int FrameWidth(const TAuthorSettings& settings);
int FrameHeight(const TAuthorSettings& settings);
// The page height, in page units, the movie maker drew the menu movie with.
int MenuPageHeight(const TAuthorSettings& settings);

// A button's area on the frame: each edge scaled from page units as the
// movie maker draws the page (rounded half away from zero), clipped to the
// frame; the top and bottom then widened to even lines so that both fields
// of an interlaced picture hold the whole highlight. Empty when nothing of it
// is on the frame.
TPixelRect MenuButtonArea(const TAuthorButton& button, const TAuthorSettings& settings);

// ---- Menu plan ---------------------------------------------------------------------------------
// What the disc holds of a menu page: its buttons (those with an area on
// the frame), each with its name for the tools, its area and what it does.
struct TMenuPlan {
  struct TButton {
    std::string Name;
    TPixelRect Area;
    std::string Commands;
    int Title = 0;  // the title (from 1) the button starts; 0: none
  };
  std::string Movie;  // the page's movie; the one with its highlights once they are made
  bool Loops = true;
  std::vector<TButton> Buttons;
};

// The plans of all menu pages: a frame plays its title; previous, play and
// next go to their target (titles first, then pages), a title started from
// page p ending back there with its button highlighted. False with error set for a target the disc does
// not have.
bool PlanMenus(const TAuthorSettings& settings, std::vector<TMenuPlan>& plans, std::string& error);

// ---- Button styles -----------------------------------------------------------------------------
// SetButtonParamA: the highlight colour as 0xRRGGBB; 0 the default colour.
// SetButtonParamB: the highlight's form (TButtonForm); other values count
// as automatic. docs/formats/dvd-author.md describes both.
enum class TButtonForm { Automatic = 0, Outline = 1, Filled = 2 };
inline constexpr Cardinal kDefaultHighlight = 0xFFD21F;
Cardinal HighlightColor(Integer styleA);
TButtonForm HighlightForm(Integer styleB);
// The colour set off against the highlight: black beside a light colour,
// white beside a dark one.
Cardinal ContrastColor(Cardinal rgb);

// Draws the highlight (chosen) and select (activated) pictures of a menu:
// width x height PNG files holding at most four colours (transparent, the
// highlight colour, its contrast and a see-through fill of the colour), one
// shape per button area inside it. False with
// error set when a picture cannot be written.
bool WriteMenuHighlights(const TAuthorSettings& settings, const TAuthorMenu& menu, const std::string& highlightPng,
                         const std::string& selectPng, std::string& error);

// What a build reports while it runs.
struct TAuthorProgress {
  std::function<void(Integer kind, Integer a, Integer b)> Report;
};

struct TAuthorResult {
  HRESULT Code = S_OK;
  std::string Detail;  // the missing tool's name or the failing tool's last error line
};

// What can be seen of a tool run that failed, once it has ended: whether
// the folder it wrote into is still there, the room left on that folder's
// disk (-1: unknown), and its last error line.
struct TToolEnd {
  bool FolderThere = true;
  std::int64_t FreeBytes = -1;
  std::string ErrorLine;
};

// Less room than this left after a failed write means the disk filled:
// more than any one write of the tools.
inline constexpr std::int64_t kRoomForAWrite = std::int64_t(1) << 20;

// Why a tool failed, from the disk rather than the tool's wording (which
// may report a short write as "Error 0 -- Success"): the folder gone
// (DVDAUTHOR_E_FOLDERGONE), a disk without room for one more write or an
// error number of a full disk in the line (DVDAUTHOR_E_DISKFULL), else
// E_FAIL with the line.
TAuthorResult ToolFailure(const TToolEnd& end);

// Writes VIDEO_TS (and AUDIO_TS) below folder. A folder the build made is
// removed again when it fails; one that existed keeps what it held.
TAuthorResult BuildDVDFolder(const TAuthorSettings& settings, const std::string& folder, const TAuthorProgress& progress);

// Chapter marks every five minutes of a title of the given length
// ("0,0:05:00,0:10:00"); "0" for a title of five minutes or less.
inline std::string ChapterMarks(double seconds) {
  std::string marks = "0";
  for (int minute = 5; minute * 60 < seconds; minute += 5) {
    char mark[32];
    std::snprintf(mark, sizeof mark, ",%d:%02d:00", minute / 60, minute % 60);
    marks += mark;
  }
  return marks;
}

// A line for the log: to the log object's callback (when one is set) and
// the companion log.
void AuthorLog(const std::string& line);

}  // namespace comsupport
