#pragma once
// The project document of ProjectDoc.so: settings, the slideshow list, the
// DVD menu pages, and the project file (docs/formats/project.md).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "projectmodel/MenuObjects.h"
#include "projectmodel/ModelBase.h"
#include "projectmodel/Timeline.h"

namespace pm {

class TProjectSettings : public TComObject<TProjectSettings, IPathSetting, IEncodeFormatSetting, IDVDSetting> {
public:
  TProjectSettings();

  // IPathSetting
  HRESULT GetProjectName(WideString* name) noexcept override;
  HRESULT SetProjectName(const WideString& name) noexcept override;
  HRESULT GetProjectFolder(WideString* folder) noexcept override;
  HRESULT SetProjectFolder(const WideString& folder) noexcept override;
  HRESULT GetTempFolder(WideString* folder) noexcept override;
  HRESULT SetTempFolder(const WideString& folder) noexcept override;
  HRESULT GetOutputFolder(WideString* folder) noexcept override;
  HRESULT SetOutputFolder(const WideString& folder) noexcept override;
  HRESULT GetIsoFile(WideString* path) noexcept override;
  HRESULT SetIsoFile(const WideString& path) noexcept override;
  // IEncodeFormatSetting
  HRESULT GetEncodeFormat(void* record) noexcept override;
  HRESULT SetEncodeFormat(const void* record) noexcept override;
  // IDVDSetting
  HRESULT GetMenuEnabled(WordBool* on) noexcept override;
  HRESULT SetMenuEnabled(WordBool on) noexcept override;
  HRESULT GetLoop(WordBool* on) noexcept override;
  HRESULT SetLoop(WordBool on) noexcept override;
  HRESULT GetMakeIso(WordBool* on) noexcept override;
  HRESULT SetMakeIso(WordBool on) noexcept override;
  HRESULT GetBurn(WordBool* on) noexcept override;
  HRESULT SetBurn(WordBool on) noexcept override;
  HRESULT GetVolumeLabel(WideString* label) noexcept override;
  HRESULT SetVolumeLabel(const WideString& label) noexcept override;
  HRESULT SetBurnerName(const WideString& name) noexcept override;
  HRESULT GetBurnerName(WideString* name) noexcept override;
  HRESULT GetMakeFolder(WordBool* on) noexcept override;
  HRESULT SetMakeFolder(WordBool on) noexcept override;
  HRESULT GetCopies(Integer* copies) noexcept override;
  HRESULT SetCopies(Integer copies) noexcept override;
  HRESULT GetTVStandard(Integer* norm) noexcept override;
  HRESULT SetTVStandard(Integer norm) noexcept override;

  void Save(IXMLNode& node, TSaveContext& context) const;
  void Load(IXMLNode& node, TLoadContext& context);

  UnicodeString Name = u"Project";
  UnicodeString Folder;  // with a trailing "/"
  UnicodeString TempFolder;
  UnicodeString OutputFolder;
  UnicodeString IsoFile;
  std::array<Byte, EncodeFormatRecordSize> Encode{};
  bool MenuEnabled = true;
  bool Loop = false;
  bool MakeIso = false;
  bool Burn = true;
  UnicodeString VolumeLabel;
  UnicodeString BurnerName;
  bool MakeFolder = false;
  Integer Copies = 1;
  Integer TVStandard = 0;  // 0 none chosen, 1 PAL, 2 NTSC
};

class TTimelineMgr : public TComObject<TTimelineMgr, ITimelineMgr> {
public:
  explicit TTimelineMgr(TContextPtr context) : context_(std::move(context)) {}
  ~TTimelineMgr() override;

  Integer IndexOfSlideshow(const TSlideshow* slideshow) const;
  const std::vector<TComPtr<TSlideshow>>& Slideshows() const { return slideshows_; }
  const TContextPtr& Context() const { return context_; }
  void Save(IXMLNode& node, TSaveContext& context) const;
  // Reads the slideshows, reporting each to the sink; false when it asks to stop.
  bool Load(IXMLNode& node, TLoadContext& context, IProgressSink* sink);

  HRESULT GetCount(Integer* count) noexcept override;
  HRESULT GetCurrentIndex(Integer* index) noexcept override;
  HRESULT SetCurrentIndex(Integer index) noexcept override;
  HRESULT GetItem(Integer index, ITimeline** slideshow) noexcept override;
  HRESULT Append(ITimeline* slideshow) noexcept override;
  HRESULT Delete(Integer index) noexcept override;
  HRESULT Move(Integer from, Integer to) noexcept override;
  HRESULT Insert(Integer index, ITimeline* slideshow) noexcept override;
  HRESULT IndexOf(ITimeline* slideshow, Integer* index) noexcept override;
  HRESULT CreateSlideshow(ITimeline** slideshow) noexcept override;

private:
  TContextPtr context_;
  std::vector<TComPtr<TSlideshow>> slideshows_;
  Integer current_ = -1;
};

// Where a written project file says the project belongs.
struct TFilePlace {
  UnicodeString Folder;  // the project's folder: files below it are stored relative to it
  UnicodeString Name;
  // The folder the file records as the project's own: Folder, or for a
  // project as opened from a file that was moved, the folder that file
  // recorded. Files below it (and not below Folder) are stored relative to
  // it too, as opening looks for them there.
  UnicodeString Recorded;
};

// Everything a project file holds; Open builds a new one and takes it only
// when the whole file was read.
struct TDocumentState {
  TContextPtr Context;
  TComPtr<TProjectSettings> Settings;
  TComPtr<TTimelineMgr> Timelines;
  TComPtr<TDVDMenuMgr> Menus;
  Integer Mode = pmStandard;
  std::vector<UnicodeString> Missing;
  Integer LoadStatus = lsOK;
  // The folder and name the file the project was opened from recorded
  // (unset for a new project and once saved as a ".kvr" file). A project
  // whose file was moved or renamed keeps recording them until then, so
  // that its copies have the bytes of its file: unchanged, it does not look
  // changed.
  struct TOpenedPlace {
    UnicodeString Folder, Name;
  };
  std::optional<TOpenedPlace> OpenedPlace;
  // The folder whose "Temp" and "Rotated" sub-folders hold the working
  // files made for this project (pictures, thumbnails, edited and turned
  // copies): the folder of a new project, of the file opened, of the last
  // save. Saved as a project file elsewhere, the project takes them along.
  UnicodeString WorkFolder;
  // Whether the program is to wrap the main tracks into styles, as
  // WantsArranging answered after the last open, import or change of mode.
  bool AutoArrange = false;

  explicit TDocumentState(const TModelContext& options);
  std::vector<UnicodeString> Files() const;
  // Every file path the project holds, handed to visit (TElement::VisitPaths).
  void VisitPaths(const TPathVisitor& visit);
  // In the standard mode, whether a main track holds anything but styles.
  bool WantsArranging() const;
  // Where a copy of the project says it belongs (see OpenedPlace).
  TFilePlace Place() const;
};

// What the document's options say about reading and writing files.
struct TDocumentOptions {
  bool VerifyMedia = true;
  Integer SearchDepth = 5;
  bool RelativePaths = true;
};

// ---- The project file ----------------------------------------------------------------------
// The bytes of the project file of state, written for place (paths
// relative to its folders when relative is set).
std::string SerializeProject(const TDocumentState& state, const TFilePlace& place, bool relative,
                             const std::map<UnicodeString, UnicodeString>& remap = {});
// Reads a project file into state. Failures: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
// E_PROJECT_FORMAT, E_PROJECT_VERSION, E_ABORT (the sink asked to stop).
HRESULT ParseProject(const UnicodeString& path, const TDocumentOptions& options, IProgressSink* sink,
                     TDocumentState& state);
// Writes bytes to path through a temporary file in the same folder that
// replaces path only once it is complete and on disk. On failure errno
// tells why.
bool WriteFileAtomic(const UnicodeString& path, const std::string& bytes, UnicodeString& error);
// ---- program shell: where a crash may hit a save. Tests set a hook that the
// writer calls at its points: 0 once the temporary file is complete and on
// disk, 1 once it has replaced the target. Nil: none (the default).
using TAtomicWriteHook = void (*)(int point);
void SetAtomicWriteHook(TAtomicWriteHook hook);
// ---- program shell: a disk that refuses the bytes. Tests set a hook that
// answers, before the bytes go to the temporary file, the error the write
// is to fail with (ENOSPC: the disk is full; 0: none). Nil: none (the default).
using TWriteErrorHook = int (*)(const UnicodeString& path);
void SetWriteErrorHook(TWriteErrorHook hook);

class TProjectDocument : public TComObject<TProjectDocument, IProjectDocument, IDocumentOptions> {
public:
  TProjectDocument();

  // IProjectDocument
  HRESULT New(const WideString& projectFolder) noexcept override;
  HRESULT Open(const WideString& path, IProgressSink* sink) noexcept override;
  HRESULT Save(const WideString& path, IProgressSink* sink) noexcept override;
  HRESULT Backup(const WideString& path, IProgressSink* sink) noexcept override;
  HRESULT GetBackupInfo(TProjectBackupInfo* info) noexcept override;
  HRESULT GetSettings(IUnknown** settings) noexcept override;
  HRESULT GetTimelineMgr(ITimelineMgr** manager) noexcept override;
  HRESULT GetDVDMenuMgr(IDVDMenuMgr** manager) noexcept override;
  HRESULT OpenForImport(const WideString& path, IProgressSink* sink, ITimelineMgr** slideshows,
                        Integer* mode) noexcept override;
  HRESULT SaveTempCopy(const WideString& path) noexcept override;
  HRESULT GetMissingFile(Integer index, WideString* path) noexcept override;
  HRESULT GetMissingFileCount(Integer* count) noexcept override;
  HRESULT SetMode(Integer mode) noexcept override;
  HRESULT GetMode(Integer* mode) noexcept override;
  HRESULT SetMusicSynchronize(WordBool on) noexcept override;
  HRESULT GetMusicSynchronize(WordBool* on) noexcept override;
  HRESULT GetAutoArrangeStyles(WordBool* arrange) noexcept override;
  HRESULT GetLoadStatus(Integer* status) noexcept override;
  HRESULT GetMediaStamp(WideString* stamp) noexcept override;
  // IDocumentOptions
  HRESULT SetMinimumLength(TMediaTime length) noexcept override;
  HRESULT SetVerifyMedia(Integer on) noexcept override;
  HRESULT SetSearchDepth(Integer levels) noexcept override;
  HRESULT SetRelativePaths(Integer on) noexcept override;
  HRESULT GetMinimumLength(TMediaTime* length) noexcept override;
  HRESULT SetPictureResizeMode(Integer mode) noexcept override;
  HRESULT SetScratchFolder(const WideString& folder) noexcept override;

private:
  // The media the backup copies: existing files, each once.
  void BackupFiles(std::vector<UnicodeString>& files, std::vector<UnicodeString>& missing) const;
  // Copies the existing files the project uses below the Temp and Rotated
  // folders of its work folder and of the scratch folder (those that are
  // not folder itself) to the same places below folder (a file of that
  // name already there is kept: the copy gets a numbered name); copied
  // maps each to its copy. False (with the copies so far in copied and
  // errno telling why) when one cannot be copied.
  bool CopyWorkingFiles(const UnicodeString& folder, std::map<UnicodeString, UnicodeString>& copied);

  TModelContext options_;
  TDocumentOptions fileOptions_;
  TDocumentState state_;
  UnicodeString scratch_;  // see SetScratchFolder; with a trailing "/"
};

}  // namespace pm
