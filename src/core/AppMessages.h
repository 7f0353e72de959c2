#pragma once
// The program's private window-message numbers, all in one place so that two
// messages never share a number by accident. Every new private message of the
// program goes here, with what its WParam and LParam carry and who sends it
// to whom, and into kPrivateMessages below.
//
// Private numbers lie in the user range (WM_USER = 0x0400 up to 0x7FFF) or
// the application range (WM_APP = 0x8000 up to 0xBFFF). The system's
// messages (platform/user) and the control library's own CM_* and CN_*
// messages (platform/vcl/Controls.h) are not listed here. Header only, no
// state: any thread may name these numbers.
#include <cstddef>
#include <cstdint>

// ---- Languages --------------------------------------------------------------------------------
// Sent through a translated window's controls: WParam = the language's
// LangID, LParam = the TLanguageItem. A control that answers it (Result not
// 0) is not sent CM_SKINCHANGED afterwards.
constexpr std::uint32_t WM_LANGUAGECHANGED = 0x0400 + 100;  // 1124
// Asked of a window (and its scrolling child windows) before an object is
// translated: WParam = the object, LParam = the TLanguageItem. A non-zero
// answer claims the object: the window translates it itself.
constexpr std::uint32_t WM_TRANSLATEQUERY = 0x0400 + 101;  // 1125

// ---- Skins and animation ----------------------------------------------------------------------
// The skin was replaced: re-resolve skin objects and repaint (both parameters
// 0). Sent to controls, in the control library's range (its base + 1000).
constexpr std::uint32_t CM_SKINCHANGED = 0xB000 + 1000;  // 0xB3E8
// Posted by an animator thread to the main thread: frames are due. The GIF
// animator posts it to its worker's window, the skin animator to the
// application window; both parameters 0.
constexpr std::uint32_t WM_SKINANIMATE_TICK = 0x0400 + 1001;  // 2025
// Posted to the application window: WParam = an animator whose change
// notification runs on the main thread.
constexpr std::uint32_t WM_SKINANIMATE_CALL = 0x0400 + 1000;  // 2024

// ---- The timeline component -------------------------------------------------------------------
// Notifications of the companion timeline component to the window hosting it;
// WParam and LParam as the component sends them. They use a number of the
// application range rather than 1124, the number of WM_LANGUAGECHANGED,
// which a language change sends through every control of a window: the host
// can never take that broadcast (whose parameters are a language identifier
// and a language item) for a notification whose parameters are interfaces.
constexpr std::uint32_t WM_TIMELINENOTIFY = 0x8000 + 1124;
// ---- The timeline component's further notifications (NVTimelineWndLib.h says what each carries)
constexpr std::uint32_t WM_TIMELINE_NOTIFY = 0x8000 + 0x465;
constexpr std::uint32_t WM_TIMELINE_CHANGING = 0x8000 + 0x496;
constexpr std::uint32_t WM_TIMELINE_CHANGED = 0x8000 + 0x497;
constexpr std::uint32_t WM_TIMELINE_MOVED = 0x8000 + 0x46A;
constexpr std::uint32_t WM_TIMELINE_SEEK = 0x8000 + 0x4C8;
constexpr std::uint32_t WM_TIMELINE_BEGINSEEK = 0x8000 + 0x4C9;
constexpr std::uint32_t WM_TIMELINE_ENDSEEK = 0x8000 + 0x4CA;

// ---- The colour combo box -------------------------------------------------------------------
// Sent by the colour panel to its combo box when a colour is picked: WParam
// 0, LParam = the colour (a TColor).
constexpr std::uint32_t WM_COLORPANELPICK = 0x0400 + 1002;  // 2026

// ---- The control library demo -----------------------------------------------------------------
// Posted by lumivo_demo to its own helper window once the pop-up menu is open:
// the form's picture is written and the menu closed. Both parameters 0.
constexpr std::uint32_t WM_DEMOSNAPSHOT = 0x8000 + 0;

// ---- The photo view ------------------------------------------------------------------------------
// Posted by a photo list's thumbnail worker to its view: WParam 1 (LParam 0)
// repaints the view; WParam 0 repaints the item LParam (a TKXPhotoItem,
// looked up first: it may be gone).
constexpr std::uint32_t WM_KXPHOTO_REDRAW = 0x0400 + 1010;  // 2034

// ---- Playing a project -----------------------------------------------------------------------
// A preview is about to play (BEGIN, sent) or has stopped (END, posted): the
// main form forces hidden captions visible for the playback and restores them
// afterwards. Both go to the main form when there is one; parameters 0.
constexpr std::uint32_t WM_RENDER_BEGIN = 8725;
constexpr std::uint32_t WM_RENDER_END = 8726;

// ---- The program shell --------------------------------------------------------------------------
// Posted to the main form: WParam 0, LParam = a global atom holding the path
// of a project a second start handed over; the receiver deletes the atom.
constexpr std::uint32_t WM_OUTERPROJ = 0x0400 + 1005;  // 2029
// Posted by the single-instance listener thread to its own window on the
// main thread: WParam 0, LParam = a new UnicodeString (the path, "" for "to
// front") that the receiver frees.
constexpr std::uint32_t WM_SECONDINSTANCE = 0x8000 + 280;
// Posted by the main form to itself after its first paint: by the time it is
// handled the frame went to the display. Both parameters 0.
constexpr std::uint32_t WM_FIRSTPAINTDONE = 0x8000 + 281;

// ---- The build dialog ---------------------------------------------------------------------------
// Posted by the build dialog to itself once it is shown: the build starts.
// Both parameters 0.
constexpr std::uint32_t WM_CONVERTOR_START = 0x8000 + 300;
// Posted by the build's sinks (any thread) to the build dialog: WParam = what
// happened (TBuildProgressKind of output/ConvertorSinks.h), LParam = its value.
constexpr std::uint32_t WM_CONVERTOR_PROGRESS = 0x8000 + 301;
// ---- Publishing: the upload dialog ------------------------------------------------------------
// Posted by the upload dialog to itself once it is shown: the building
// starts. Both parameters 0.
constexpr std::uint32_t WM_UPLOAD_START = 2074;
// Posted by the upload companion's progress function (its transfer thread)
// to the uploader's window: WParam = event << 16 | state, LParam = percent
// sent (0 to 100).
constexpr std::uint32_t WM_UPLOAD_PROGRESS = 8025;
// Posted by the upload dialog's worker to the dialog: WParam = what happened
// (TUploadBuildKind of output/YouTubeUpload.h), LParam = its value.
constexpr std::uint32_t WM_UPLOAD_BUILD = 0x8000 + 340;
// ---- The design surface (menudesign/Diagrams) -----------------------------------------------
// Control messages between the design surface (TDiagramPanel) and its items
// (TDiagramItem), sent and broadcast synchronously on the main thread. Items
// ask the panel; the panel answers, and relays the drag protocol to every item.
// Asked of the panel: Result = round(zoom x 65536).
constexpr std::uint32_t CM_DIAGRAMGETZOOM = 0xB0C9;
// Asked of the panel: LParam = a TDiagramPageInfo* to fill.
constexpr std::uint32_t CM_DIAGRAMGETPAGEINFO = 0xB0CA;
// Asked of the panel: Result 1 while the surface is designing.
constexpr std::uint32_t CM_DIAGRAMISDESIGNING = 0xB0CB;
// The zoom changed: sent to the panel, then to every item; parameters 0.
constexpr std::uint32_t CM_DIAGRAMZOOMCHANGED = 0xB0CC;
// The selection changed: WParam = the item (or nil); to items LParam = the
// number of selected items.
constexpr std::uint32_t CM_DIAGRAMSELECTIONCHANGED = 0xB0CD;
// Asked of the panel: WParam = a panel option bit; Result 1 when it is on.
constexpr std::uint32_t CM_DIAGRAMGETOPTION = 0xB0CE;
// A drag begins: WParam = a TPoint* (the press, screen), LParam = the zone.
constexpr std::uint32_t CM_DIAGRAMDRAGSTART = 0xB0CF;
// One drag step is checked: WParam = a float[2] (DX, DY) that may be shrunk
// in place, LParam = the zone; a non-zero Result cancels the step.
constexpr std::uint32_t CM_DIAGRAMDRAGCHECK = 0xB0D0;
// One drag step is applied: WParam = a float[2] (DX, DY), LParam = the zone.
constexpr std::uint32_t CM_DIAGRAMDRAGAPPLY = 0xB0D1;
// The drag ended: WParam = a float[2] (the release point, item coordinates),
// LParam = the zone; reaches the panel before the items.
constexpr std::uint32_t CM_DIAGRAMDRAGEND = 0xB0D2;
// Sent by an item to itself after its angle changed; parameters 0.
constexpr std::uint32_t CM_DIAGRAMANGLECHANGED = 0xB0D3;

// ---- DVD menu pages --------------------------------------------------------------------------
// Sent by the DVD menu designer to the create page (its parent's parent)
// after the menu was written into the project: the disc's space changed.
// Both parameters 0.
constexpr std::uint32_t WM_UPDATEDISCSPACE = 0x8000 + 320;

// ---- capture devices ---------------------------------------------------------------------------
// Posted once by the capture component to its video window when the device
// stops answering. Both parameters 0.
constexpr std::uint32_t WM_DEVICELOST = 1833;

// ---- TV settings dialog ----------------------------------------------------------------------
// Posted by the TV settings dialog's scan notify object to the dialog, from
// the capture component's scanning thread: WParam = the scan code, LParam =
// its value.
constexpr std::uint32_t WM_SCANCHANNEL = 0x8000 + 330;

// ---- publish: sign-in ---------------------------------------------------------------------------
// Posted by the sign-in listener's thread to the waiting page when a bridge
// call is queued for it (the calls travel in the page's own queue). Both
// parameters 0.
constexpr std::uint32_t WM_SIGNIN_BRIDGE = 0x8000 + 347;

// ---- Publishing to the video service (publish page)
// Posted by the category list (output/YouTubeSettings.h) to its own window
// once its download ended and the document was read; both parameters 0.
constexpr std::uint32_t WM_YOUTUBE_CATEGORIES = 8026;

// ---- The picture-editing library's view (photo editor) ----------------------------------------
// Posted by the view of PictureEdit.so to the window it was created in.
// LBUTTONDOWN and LBUTTONDBLCLK: both parameters 0; RBUTTONDOWN: WParam =
// x | y << 16 (view pixels); CROPPINGIMAGE: the crop frame is being dragged;
// MOVEDOBJECT: a red-eye region was moved; DELETEOBJECT: WParam = the kind
// of object (1 a red-eye region), LParam = its index, removed by Delete;
// REDEYECHANGED: a red-eye region was drawn, moved or resized. 0x595 is
// left unused. Parameters 0 where not said.
constexpr std::uint32_t WM_PE_LBUTTONDOWN = 0x590;
constexpr std::uint32_t WM_PE_RBUTTONDOWN = 0x591;
constexpr std::uint32_t WM_PE_LBUTTONDBLCLK = 0x592;
constexpr std::uint32_t WM_PE_CROPPINGIMAGE = 0x593;
constexpr std::uint32_t WM_PE_MOVEDOBJECT = 0x594;
constexpr std::uint32_t WM_PE_DELETEOBJECT = 0x596;
constexpr std::uint32_t WM_PE_REDEYECHANGED = 0x597;

// The font dialog changed its caption (sent to the dialog's owner after every
// change, both parameters 0): the owner sends its edit data to its movie again.
constexpr std::uint32_t WM_TEXTFONT_CHANGED = 6579;  // 0x19B3

// ---- Every number above, once ------------------------------------------------------------------
inline constexpr std::uint32_t kPrivateMessages[] = {
    WM_LANGUAGECHANGED,  WM_TRANSLATEQUERY, CM_SKINCHANGED,  WM_SKINANIMATE_TICK,
    WM_SKINANIMATE_CALL, WM_TIMELINENOTIFY, WM_DEMOSNAPSHOT,   WM_COLORPANELPICK,
    WM_KXPHOTO_REDRAW,   WM_RENDER_BEGIN,   WM_RENDER_END,
    // the timeline component
    WM_TIMELINE_NOTIFY, WM_TIMELINE_CHANGING, WM_TIMELINE_CHANGED, WM_TIMELINE_MOVED, WM_TIMELINE_SEEK,
    WM_TIMELINE_BEGINSEEK, WM_TIMELINE_ENDSEEK,
    // program shell
    WM_OUTERPROJ, WM_SECONDINSTANCE, WM_FIRSTPAINTDONE,
    // the build dialog
    WM_CONVERTOR_START, WM_CONVERTOR_PROGRESS,
    // the design surface
    CM_DIAGRAMGETZOOM, CM_DIAGRAMGETPAGEINFO, CM_DIAGRAMISDESIGNING, CM_DIAGRAMZOOMCHANGED,
    CM_DIAGRAMSELECTIONCHANGED, CM_DIAGRAMGETOPTION, CM_DIAGRAMDRAGSTART, CM_DIAGRAMDRAGCHECK,
    CM_DIAGRAMDRAGAPPLY, CM_DIAGRAMDRAGEND, CM_DIAGRAMANGLECHANGED,
    // DVD menu pages
    WM_UPDATEDISCSPACE,
    // capture devices
    WM_DEVICELOST,
    // TV settings dialog
    WM_SCANCHANNEL,
    // publish: sign-in
    WM_SIGNIN_BRIDGE,
    // publishing: the upload dialog
    WM_UPLOAD_START, WM_UPLOAD_PROGRESS, WM_UPLOAD_BUILD,
    // publish page
    WM_YOUTUBE_CATEGORIES,
    // the picture-editing library's view
    WM_PE_LBUTTONDOWN, WM_PE_RBUTTONDOWN, WM_PE_LBUTTONDBLCLK, WM_PE_CROPPINGIMAGE, WM_PE_MOVEDOBJECT,
    WM_PE_DELETEOBJECT, WM_PE_REDEYECHANGED,
    // the font dialog
    WM_TEXTFONT_CHANGED,
};

namespace appmessages_detail {
constexpr bool AllDistinctAndPrivate() {
  constexpr std::size_t n = sizeof(kPrivateMessages) / sizeof(kPrivateMessages[0]);
  for (std::size_t i = 0; i < n; ++i) {
    if (kPrivateMessages[i] < 0x0400 || kPrivateMessages[i] > 0xBFFF) return false;
    for (std::size_t j = i + 1; j < n; ++j)
      if (kPrivateMessages[i] == kPrivateMessages[j]) return false;
  }
  return true;
}
}  // namespace appmessages_detail
static_assert(appmessages_detail::AllDistinctAndPrivate(),
              "every private message needs a number of its own in the user or application range");
