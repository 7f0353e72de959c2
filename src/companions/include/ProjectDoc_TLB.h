#pragma once
// The project document of ProjectDoc.so: one project with its slideshows,
// its settings (paths, output format, disc) and its DVD menu pages, and the
// project file (".kvr", docs/formats/project.md). Also the menu objects
// (pages, frames, buttons) of MenuVideo.so that the menu pages are made of.
//
// Conventions as in NvBase_TLB.h.
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "companions/include/NvBase_TLB.h"

class ITimelineMgr;
class IDVDMenuMgr;

// Where long document operations report their progress. StepProgress
// answering a failure (or S_FALSE) asks the operation to stop: it then
// fails with E_ABORT and changes nothing.
class IProgressSink : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{971A1301-2138-41D8-A1BC-76F07C71BA57}");
  virtual HRESULT BeginProgress(Integer total) noexcept = 0;
  virtual HRESULT StepProgress(Integer done) noexcept = 0;
  virtual HRESULT EndProgress(HRESULT result) noexcept = 0;

protected:
  ~IProgressSink() = default;
};

// What a backup of the project needs (GetBackupInfo).
struct TProjectBackupInfo {
  Integer FileCount = 0;      // media files the backup copies
  Integer MissingCount = 0;   // media files that cannot be found
  Int64 ProjectBytes = 0;     // the project file
  Int64 MediaBytes = 0;       // the media files
  Int64 Reserved = 0;
  Int64 TotalBytes = 0;       // everything the backup writes
};
static_assert(offsetof(TProjectBackupInfo, TotalBytes) == 32, "callers read the byte count at offset 32");

// Load status codes (GetLoadStatus).
enum : Integer {
  lsOK = 0,
  lsStyleMissing = 62,     // a style file of the project is not installed
  lsClipArtMissing = 63,
  lsEffectMissing = 64,
  lsTemplateMissing = 65,  // an intro/credit template movie
  lsResourceMissing = 66,  // another resource file
};

// Why Open or OpenForImport refused a file (besides missing files and
// E_ABORT when the progress sink asked to stop).
constexpr HRESULT E_PROJECT_FORMAT = MakeHResult(0x80040200u);   // not a project, or damaged
constexpr HRESULT E_PROJECT_VERSION = MakeHResult(0x80040201u);  // a project of an unknown version
// A save or backup that the disk had no room for (nothing of it is left);
// like the two above, a code of the program's own, no system error number.
constexpr HRESULT E_PROJECT_DISKFULL = MakeHResult(0x80040202u);

// The output settings record is kept byte for byte.
inline constexpr int EncodeFormatRecordSize = 72;

// Project modes.
enum : Integer {
  pmStandard = 0,  // the main track holds styles, their slots the photos
  pmAdvanced = 1,  // the main track holds photos and videos
};

class IProjectDocument : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{62D3C482-8FB1-4718-99A5-E31492F315D2}");
  // An empty project (no slideshow yet, standard mode, name "Project") in
  // the folder.
  virtual HRESULT New(const WideString& projectFolder) noexcept = 0;
  // Loads a project file. A file that is not a project, a truncated file and
  // an unknown version fail and change nothing. Media that cannot be found
  // do not stop the load: GetMissingFile lists them.
  virtual HRESULT Open(const WideString& path, IProgressSink* sink) noexcept = 0;
  // Writes the project atomically; the project's folder and name become the
  // path's. sink may be nil.
  virtual HRESULT Save(const WideString& path, IProgressSink* sink) noexcept = 0;
  // A self-contained copy: path names the copy's project file; the media it
  // needs go to the folder "<name> Media" beside it.
  virtual HRESULT Backup(const WideString& path, IProgressSink* sink) noexcept = 0;
  virtual HRESULT GetBackupInfo(TProjectBackupInfo* info) noexcept = 0;
  // The settings object: IPathSetting, IEncodeFormatSetting, IDVDSetting.
  virtual HRESULT GetSettings(IUnknown** settings) noexcept = 0;
  virtual HRESULT GetTimelineMgr(ITimelineMgr** manager) noexcept = 0;
  virtual HRESULT GetDVDMenuMgr(IDVDMenuMgr** manager) noexcept = 0;
  // Reads another project's slideshows and mode; this project is unchanged,
  // but GetMissingFile and GetAutoArrangeStyles then answer for the
  // project read.
  virtual HRESULT OpenForImport(const WideString& path, IProgressSink* sink, ITimelineMgr** slideshows,
                                Integer* mode) noexcept = 0;
  // Writes the same bytes Save would, to path; the project's own path stays.
  // A project opened from a moved or renamed file and not saved since
  // records the place that file recorded, so that its copy has the file's
  // bytes while nothing changed.
  virtual HRESULT SaveTempCopy(const WideString& path) noexcept = 0;
  // The media files the last Open or OpenForImport could not find.
  virtual HRESULT GetMissingFile(Integer index, WideString* path) noexcept = 0;
  virtual HRESULT GetMissingFileCount(Integer* count) noexcept = 0;
  virtual HRESULT SetMode(Integer mode) noexcept = 0;
  virtual HRESULT GetMode(Integer* mode) noexcept = 0;
  // While on (the default), range operations move the music with the slides.
  virtual HRESULT SetMusicSynchronize(WordBool on) noexcept = 0;
  virtual HRESULT GetMusicSynchronize(WordBool* on) noexcept = 0;
  // After a load, an import (about the project read) or SetMode: the
  // project is in the standard mode and has media on a main track outside
  // styles, which the program is to wrap into styles.
  virtual HRESULT GetAutoArrangeStyles(WordBool* arrange) noexcept = 0;
  virtual HRESULT GetLoadStatus(Integer* status) noexcept = 0;
  // A text that changes whenever a media file the project uses does: each
  // file once, with its size and modification time (a file that is gone
  // says so). What was made from the project is still what the project
  // shows while both this and the project are unchanged.
  virtual HRESULT GetMediaStamp(WideString* stamp) noexcept = 0;

protected:
  ~IProjectDocument() = default;
};

// How the document works (set once after it is made).
class IDocumentOptions : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{190CA6C0-F758-442E-B591-962F3614A3AC}");
  // The shortest length an element can be given (default 0.2 s).
  virtual HRESULT SetMinimumLength(TMediaTime length) noexcept = 0;
  // 1: Open checks every media file exists (default); 0: it trusts the file.
  virtual HRESULT SetVerifyMedia(Integer on) noexcept = 0;
  // How many folder levels below the project folder Open searches, by name
  // and size, for media that are not where the project says (default 5).
  virtual HRESULT SetSearchDepth(Integer levels) noexcept = 0;
  // 1: media below the project folder are stored relative to it (default).
  virtual HRESULT SetRelativePaths(Integer on) noexcept = 0;
  virtual HRESULT GetMinimumLength(TMediaTime* length) noexcept = 0;
  // The resize mode SavePicture uses (default 2).
  virtual HRESULT SetPictureResizeMode(Integer mode) noexcept = 0;
  // The folder whose "Temp" and "Rotated" sub-folders hold the files the
  // program made for work not saved yet (turned copies, thumbnails, edited
  // pictures). Saving the project as a ".kvr" file copies the ones it uses
  // below its folder, so that nothing in a project's folder changes until
  // it is saved. Empty (the default): none.
  virtual HRESULT SetScratchFolder(const WideString& folder) noexcept = 0;

protected:
  ~IDocumentOptions() = default;
};

class IPathSetting : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{5557029B-55D1-425A-9FE0-1F724DAF158F}");
  virtual HRESULT GetProjectName(WideString* name) noexcept = 0;
  virtual HRESULT SetProjectName(const WideString& name) noexcept = 0;
  // With a trailing "/". The project file is folder + name + ".kvr".
  virtual HRESULT GetProjectFolder(WideString* folder) noexcept = 0;
  virtual HRESULT SetProjectFolder(const WideString& folder) noexcept = 0;
  // The sub-folder "Temp" of the project folder unless set.
  virtual HRESULT GetTempFolder(WideString* folder) noexcept = 0;
  virtual HRESULT SetTempFolder(const WideString& folder) noexcept = 0;
  virtual HRESULT GetOutputFolder(WideString* folder) noexcept = 0;
  virtual HRESULT SetOutputFolder(const WideString& folder) noexcept = 0;
  virtual HRESULT GetIsoFile(WideString* path) noexcept = 0;
  virtual HRESULT SetIsoFile(const WideString& path) noexcept = 0;

  HRESULT SetISOImagePath(const WideString& path) noexcept { return SetIsoFile(path); }

protected:
  ~IPathSetting() = default;
};

class IEncodeFormatSetting : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{2E61F24E-73AC-49D9-BBD5-72B552E54752}");
  // The 72-byte output settings record (EncodeFormatRecordSize).
  virtual HRESULT GetEncodeFormat(void* record) noexcept = 0;
  virtual HRESULT SetEncodeFormat(const void* record) noexcept = 0;

  HRESULT ReadParams(void* record) noexcept { return GetEncodeFormat(record); }
  HRESULT WriteParams(const void* record) noexcept { return SetEncodeFormat(record); }

protected:
  ~IEncodeFormatSetting() = default;
};

class IDVDSetting : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{05C612AF-7160-47FD-A09A-1E040362C97D}");
  virtual HRESULT GetMenuEnabled(WordBool* on) noexcept = 0;
  virtual HRESULT SetMenuEnabled(WordBool on) noexcept = 0;
  // On: the disc plays on to the next title.
  virtual HRESULT GetLoop(WordBool* on) noexcept = 0;
  virtual HRESULT SetLoop(WordBool on) noexcept = 0;
  virtual HRESULT GetMakeIso(WordBool* on) noexcept = 0;
  virtual HRESULT SetMakeIso(WordBool on) noexcept = 0;
  virtual HRESULT GetBurn(WordBool* on) noexcept = 0;
  virtual HRESULT SetBurn(WordBool on) noexcept = 0;
  virtual HRESULT GetVolumeLabel(WideString* label) noexcept = 0;
  virtual HRESULT SetVolumeLabel(const WideString& label) noexcept = 0;
  virtual HRESULT SetBurnerName(const WideString& name) noexcept = 0;
  virtual HRESULT GetBurnerName(WideString* name) noexcept = 0;
  virtual HRESULT GetMakeFolder(WordBool* on) noexcept = 0;
  virtual HRESULT SetMakeFolder(WordBool on) noexcept = 0;
  virtual HRESULT GetCopies(Integer* copies) noexcept = 0;
  virtual HRESULT SetCopies(Integer copies) noexcept = 0;
  // The TV standard the disc is made in (1 PAL, 2 NTSC), kept apart from
  // the output settings record, which the last build of any kind fills;
  // 0 when none was chosen (a project from before it was kept here).
  virtual HRESULT GetTVStandard(Integer* norm) noexcept = 0;
  virtual HRESULT SetTVStandard(Integer norm) noexcept = 0;

protected:
  ~IDVDSetting() = default;
};

// The project's slideshows.
class ITimelineMgr : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{B6910DC6-498F-468D-A4C9-F309DA32AA41}");
  virtual HRESULT GetCount(Integer* count) noexcept = 0;
  // -1 when none.
  virtual HRESULT GetCurrentIndex(Integer* index) noexcept = 0;
  virtual HRESULT SetCurrentIndex(Integer index) noexcept = 0;
  virtual HRESULT GetItem(Integer index, ITimeline** slideshow) noexcept = 0;
  // A slideshow made by CreateSlideshow (of this or another project).
  virtual HRESULT Append(ITimeline* slideshow) noexcept = 0;
  virtual HRESULT Delete(Integer index) noexcept = 0;
  // The slideshow at "from" ends up at "to".
  virtual HRESULT Move(Integer from, Integer to) noexcept = 0;
  virtual HRESULT Insert(Integer index, ITimeline* slideshow) noexcept = 0;
  virtual HRESULT IndexOf(ITimeline* slideshow, Integer* index) noexcept = 0;
  // A new empty slideshow, not yet in the list.
  virtual HRESULT CreateSlideshow(ITimeline** slideshow) noexcept = 0;

protected:
  ~ITimelineMgr() = default;
};

// ---- DVD menus -------------------------------------------------------------------------------
class IMenuPage;

// One frame or button of a built menu page.
struct THotFocus {
  Integer Kind = 0;  // 0 a frame that plays its title, 1 to 3 navigation buttons
  Integer TitleIndex = 0;
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  Integer Style1 = 0, Style2 = 0;
  Integer Reserved[4] = {};
  char16_t PicturePath[260] = {};
};
using _HOTFOCUS = THotFocus;

class IDVDMenuMgr : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{2BE1B4DB-930C-4B85-94C7-5DA81E73F344}");
  virtual HRESULT GetCount(Integer* count) noexcept = 0;
  // The page the disc preview shows.
  virtual HRESULT GetCurrentIndex(Integer* index) noexcept = 0;
  virtual HRESULT SetCurrentIndex(Integer index) noexcept = 0;
  virtual HRESULT GetItem(Integer index, IMenuPage** page) noexcept = 0;
  virtual HRESULT AddPage(IMenuPage* page) noexcept = 0;
  virtual HRESULT DeletePage(Integer index) noexcept = 0;
  virtual HRESULT Clear() noexcept = 0;
  // The menu template the pages were built from.
  virtual HRESULT SetTemplatePath(const WideString& path) noexcept = 0;
  virtual HRESULT GetTemplatePath(WideString* path) noexcept = 0;
  virtual HRESULT SetMenuSize(Integer width, Integer height) noexcept = 0;
  virtual HRESULT GetMenuSize(Integer* width, Integer* height) noexcept = 0;

  HRESULT GetMenu(Integer index, IMenuPage** page) noexcept { return GetItem(index, page); }
  HRESULT ClearMenus() noexcept { return Clear(); }

protected:
  ~IDVDMenuMgr() = default;
};

class IMenuFrameObject : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{42DECC59-0694-40B7-A32B-F1E63E5B8676}");
  virtual HRESULT GetPicturePath(WideString* path) noexcept = 0;
  virtual HRESULT SetPicturePath(const WideString& path) noexcept = 0;
  // Page units.
  virtual HRESULT SetRect(Integer left, Integer top, Integer right, Integer bottom) noexcept = 0;
  virtual HRESULT GetRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept = 0;
  virtual HRESULT GetVisible(WordBool* visible) noexcept = 0;
  virtual HRESULT SetVisible(WordBool visible) noexcept = 0;
  virtual HRESULT SetSlideshowIndex(Integer index) noexcept = 0;
  virtual HRESULT GetSlideshowIndex(Integer* index) noexcept = 0;
  // What the frame shows: an element and the range of it.
  virtual HRESULT SetContent(ITimelineObj* element, TMediaTime start, TMediaTime stop) noexcept = 0;
  virtual HRESULT GetContent(ITimelineObj** element, TMediaTime* start, TMediaTime* stop) noexcept = 0;

protected:
  ~IMenuFrameObject() = default;
};

class IMenuButtonObject : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{956CD2EB-939C-4325-94C2-9F160D71C0EB}");
  virtual HRESULT GetPicturePath(WideString* path) noexcept = 0;
  virtual HRESULT SetPicturePath(const WideString& path) noexcept = 0;
  // 1 previous page, 2 play, 3 next page.
  virtual HRESULT GetKind(Integer* kind) noexcept = 0;
  virtual HRESULT SetKind(Integer kind) noexcept = 0;
  virtual HRESULT SetRect(Integer left, Integer top, Integer right, Integer bottom) noexcept = 0;
  virtual HRESULT GetRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept = 0;
  virtual HRESULT SetVisible(WordBool visible) noexcept = 0;
  virtual HRESULT GetVisible(WordBool* visible) noexcept = 0;
  // The index of the menu page the button jumps to.
  virtual HRESULT SetTarget(Integer index) noexcept = 0;
  virtual HRESULT GetTarget(Integer* index) noexcept = 0;

protected:
  ~IMenuButtonObject() = default;
};

// A menu page as the menu manager keeps it. It also answers ITimelineObj
// (0 to the page's length) and IMenuPageObject.
class IMenuPage : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{D6DCE7C6-AE13-4DFC-9F3E-5564219A3A51}");
  // start and stop: the used range of a video background (0 and 0 for
  // colour and picture backgrounds).
  virtual HRESULT SetMenuBackground(ITimelineObj* element, TMediaTime start, TMediaTime stop) noexcept = 0;
  virtual HRESULT SetMenuMusic(ITimelineObj* element) noexcept = 0;
  virtual HRESULT GetMenuBackground(ITimelineObj** element, TMediaTime* start, TMediaTime* stop) noexcept = 0;
  virtual HRESULT GetMenuMusic(ITimelineObj** element) noexcept = 0;
  // The frames and buttons as Commit laid them out; reference is nil.
  virtual HRESULT GetHotArea(Integer index, THotFocus* area, IUnknown** reference) noexcept = 0;
  virtual HRESULT GetHotAreaCount(Integer* count) noexcept = 0;
  virtual HRESULT GetMenuModeValue(Integer* value) noexcept = 0;
  virtual HRESULT SetMenuModeValue(Integer value) noexcept = 0;
  // The background is the template's own.
  virtual HRESULT GetTemplateBackgroundFlag(WordBool* on) noexcept = 0;
  virtual HRESULT SetTemplateBackgroundFlag(WordBool on) noexcept = 0;

protected:
  ~IMenuPage() = default;
};

class IMenuPageObject : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{669A01FB-8265-4D2A-82A2-D64B2A41D3B2}");
  virtual HRESULT AddFrame(IMenuFrameObject* frame) noexcept = 0;
  virtual HRESULT GetFrameCount(Integer* count) noexcept = 0;
  virtual HRESULT GetFrame(Integer index, IMenuFrameObject** frame) noexcept = 0;
  virtual HRESULT AddButton(IMenuButtonObject* button) noexcept = 0;
  virtual HRESULT GetButtonCount(Integer* count) noexcept = 0;
  virtual HRESULT GetButton(Integer index, IMenuButtonObject** button) noexcept = 0;
  // A text element (ISubtitle and IMenuText).
  virtual HRESULT AddText(ITimelineObj* text) noexcept = 0;
  virtual HRESULT GetTextCount(Integer* count) noexcept = 0;
  virtual HRESULT GetText(Integer index, ITimelineObj** text) noexcept = 0;
  virtual HRESULT ClearTexts() noexcept = 0;
  // Lays the hot areas out from the frames and buttons.
  virtual HRESULT Commit() noexcept = 0;

protected:
  ~IMenuPageObject() = default;
};

// ---- Classes -------------------------------------------------------------------------------
inline constexpr char16_t ProjectDocModuleName[] = u"ProjectDoc.so";
inline constexpr GUID CLSID_ProjectDocument = MakeGuid("{41429F46-8A19-469E-80C8-05ED4CD3E987}");

inline constexpr char16_t MenuVideoModuleName[] = u"MenuVideo.so";
inline constexpr GUID CLSID_MenuPage = MakeGuid("{E33F392F-81CA-479C-94C2-03A90B90524C}");
inline constexpr GUID CLSID_MenuButton = MakeGuid("{B8729B05-C945-4BEB-A6AE-77FFB3A80BF6}");
inline constexpr GUID CLSID_MenuFrame = MakeGuid("{16EBBE25-AFDF-4737-9A3B-3F486637F3A9}");
