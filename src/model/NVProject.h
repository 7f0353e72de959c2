#pragma once
// The project front: TNVProjDoc, the program's one project over the
// companion project document (ProjectDoc.so), and the routines of its unit:
// slideshow, track and element access, the element factories (AVElement.so,
// EditService.so, MenuVideo.so, Win7Utils.so), thumbnails, estimates and the
// number-box helpers several dialogs share.
//
// Every companion object is reached through its interface and the companion
// loader (core/ComMgr); nothing here links a companion module. The document
// keeps the path globals of core/StartupPaths (ProjectWorkFolder, TempFolder)
// in step with the project's file. Long document operations show a
// TLoadProcess, the progress sink the document reports to.
//
// Broken invariants of the companions (a slideshow without its main or audio
// group, no slideshow list, no document) raise ENVProjectAssertion naming
// the unit and the line they were found at.
//
// Main thread only: the document, the message boxes and the progress window
// are all of the main thread. TNVProjDoc lives from the main window's
// creation to its destruction; the references it hands out are counted and
// outlive it safely.
#include <functional>
#include <string>
#include <vector>

#include "companions/include/ProjectDoc_TLB.h"
#include "companions/include/Win7Utils_TLB.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Component.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Types.h"

class TProgressMsgForm;
struct TOutputEncodeParams;
class TGPBitmap;

// ---- Assertions ------------------------------------------------------------------------------
// A companion broke a promise the program cannot work without. Message:
// "Assertion failure (NVProject, line N)".
class ENVProjectAssertion : public EAssertionFailed {
public:
  ENVProjectAssertion(const UnicodeString& unit, int line);
  const char* ClassName() const override { return "ENVProjectAssertion"; }
  const UnicodeString& Unit() const { return unit_; }
  int Line() const { return line_; }

private:
  UnicodeString unit_;
  int line_;
};

// ---- Process-wide values -----------------------------------------------------------------------
// The kind of output the create stage is making (9: a disc; its menus count
// towards the output's length).
extern Integer OutputKind;
inline constexpr Integer OutputKindDisc = 9;

// The picture an element gets when its thumbnail cannot be written
// (program folder + this).
inline constexpr char16_t LoseBitmapName[] = u"Resource/lose.bmp";

// ---- Progress ----------------------------------------------------------------------------------
// The progress sink of document operations: a progress window without
// Cancel (made at construction, freed with it). BeginProgress sets the
// maximum, StepProgress the position (painted at once, then the pending
// messages are handled), EndProgress does nothing; each answers S_OK.
// The operation runs from construction to destruction: meanwhile the
// user's keys and clicks wait unread, in order, and the progress window
// takes neither the activation nor the keyboard; at the end the control
// that had the focus at the beginning has it again (when the focus went to
// nothing) and what was typed reaches it.
class TLoadProcess : public TComponent, public IProgressSink {
  LUMIVO_CLASS(TLoadProcess, TComponent)

public:
  explicit TLoadProcess(TComponent* owner);
  ~TLoadProcess() override;

  void Show();
  TProgressMsgForm* Form() const { return form_; }

  // IProgressSink. The object is owned by whoever made it: the counts do
  // not free it.
  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override;
  ULONG AddRef() noexcept override { return 1; }
  ULONG Release() noexcept override { return 1; }
  HRESULT BeginProgress(Integer total) noexcept override;
  HRESULT StepProgress(Integer done) noexcept override;
  HRESULT EndProgress(HRESULT result) noexcept override;

private:
  TOperationInputHold inputHeld_;  // first made, last gone
  TProgressMsgForm* form_ = nullptr;
};

// ---- The project document ----------------------------------------------------------------------
class TNVProjDoc {
public:
  // Creates the companion document with the project-wizard settings of the
  // per-user settings file (aspect and resize into the output record, the
  // music synchronisation) and the document options, and sets up the jump
  // list. Raises ENVProjectAssertion when the document cannot be made.
  TNVProjDoc();
  // The same over a document made elsewhere (tools, tests).
  explicit TNVProjDoc(TComPtr<IProjectDocument> document);
  ~TNVProjDoc();
  TNVProjDoc(const TNVProjDoc&) = delete;
  TNVProjDoc& operator=(const TNVProjDoc&) = delete;

  // ---- Document and settings
  IProjectDocument* GetDocument() const { return document_.Get(); }
  TComPtr<IUnknown> GetSettings() const;
  TComPtr<IPathSetting> GetPathSetting() const;
  TComPtr<IEncodeFormatSetting> GetEncodeFormatSetting() const;
  TComPtr<IDVDSetting> GetDVDSetting() const;
  // The output record through the settings (a zeroed record without them).
  void ReadEncodeFormat(TOutputEncodeParams& params) const;
  void WriteEncodeFormat(const TOutputEncodeParams& params);
  Integer GetResizeMode() const;
  // Per-user ProjectWizard/aspect, default 3 (2 = 4:3, 3 = 16:9).
  Integer GetAspectSetting() const;
  bool IsWideAspect() const;
  Integer GetMode() const;
  // The jump list; nil when it could not be set up.
  TComPtr<IJumpList> GetJumpList() const;

  // ---- Project file
  // Project folder + name + ".kvr"; empty without path settings.
  UnicodeString GetProjectFileName() const;
  // True when the project's file does not exist; name: the project's name.
  bool IsUntitled(UnicodeString& name) const;
  // Whether closing the project would lose anything (see the source).
  bool HasUnsavedChanges(bool& untitled);
  // Runs settle, a step of the program's own: paths that follow the
  // project brought up to date (the disc image named after it), a stage's
  // page entered. What it changes in a project that matched its file is no
  // change of the user's: the project still counts as saved.
  void Settle(const std::function<void()>& settle);
  // Called once the project has its name and folder and before it is
  // written, and again when a save fails and the old place comes back: the
  // pages bring the paths that follow the project's name along, so the file
  // holds the project's own paths. Nil: nothing to settle.
  void SetOnPlaced(std::function<void()> placed) { onPlaced_ = std::move(placed); }
  // A new empty project in the project work folder, in the mode. False when
  // the document or its folders could not be set up.
  bool NewProject(Integer mode);
  bool OpenProject(const UnicodeString& path);
  // What the document answered to the last OpenProject (E_PROJECT_VERSION:
  // a project of a newer version).
  HRESULT LastOpenResult() const { return lastOpen_; }
  // The project's name, folder and temp folder from the file path; the temp
  // folder is made. False (after the message) when it cannot be made.
  bool ApplyProjectPaths(IPathSetting* pathSetting, const UnicodeString& filePath);
  // Saves under path, which becomes the project's file. On failure the
  // project keeps its name, folder and temp folder, and one box says why.
  bool SaveProject(const UnicodeString& path, bool showProgress);
  // Asks for a name (save-project dialog) and saves there; path: the file.
  // A folder that cannot be written is said in one box and the dialog comes
  // back; the project and the dialog's folder stay as they were.
  bool SaveProjectAs(UnicodeString& path);
  bool SaveProjectToFolder();
  bool SaveOrSaveAs(bool untitled);
  // A silent copy (auto save, crash backup); the project's paths stay.
  HRESULT SaveCopyTo(const UnicodeString& path);
  bool BackupProject();
  // Reads another project's slideshows for import; slideshows is nil when
  // that project's mode differs from this one's.
  bool RunDocumentOperation(const UnicodeString& path, TComPtr<ITimelineMgr>& slideshows);
  Integer GetLoadStatus() const;
  Integer GetMissingFileCount() const;
  UnicodeString GetMissingFile(Integer index) const;
  bool IsProjectEmpty();

  // ---- Slideshows
  TComPtr<ITimelineMgr> GetSlideshowMgr() const;
  Integer GetSlideshowCount() const;
  TComPtr<ITimeline> GetSlideshow(Integer index) const;
  // Out of range: 0, and 0 is stored.
  Integer GetCurrentSlideshowIndex() const;
  // Nil when there is no current slideshow (no clamping).
  TComPtr<ITimeline> GetCurrentSlideshow() const;
  void SetCurrentSlideshowIndex(Integer index);
  void MoveSlideshow(Integer from, Integer to);
  bool DeleteSlideshow(Integer index);
  bool AddSlideshow(TComPtr<ITimeline>& slideshow);
  bool AppendSlideshow(ITimeline* slideshow);
  // "INF_SlideName" and the counter; the counter moves on.
  UnicodeString NextSlideshowName();
  Integer SlideNameCounter() const { return slideNameCounter_; }
  UnicodeString GetSlideshowName(Integer index) const;
  Integer IndexOfSlideshow(ITimeline* slideshow) const;
  TMediaTime GetSlideshowDuration(Integer index) const;

  // ---- Tracks (slideshow index, index in the group)
  TComPtr<ITimelineTrack> GetMainTrack(Integer slideshow, Integer index) const;
  TComPtr<ITimelineTrack> GetAudioTrack(Integer slideshow, Integer index) const;
  TComPtr<ITimelineTrack> GetPresetAudioTrack(Integer slideshow) const;
  TComPtr<ITimelineTrack> GetSubtitleTrack(Integer slideshow, Integer index) const;
  TComPtr<ITimelineTrack> GetEffectTrack(Integer slideshow) const;
  TComPtr<ITimelineTrack> GetClipArtTrack(Integer slideshow) const;
  TComPtr<ITimelineTrack> GetCurrentMainTrack() const;
  // Nil instead of an assertion.
  TComPtr<ITimelineTrack> FindCurrentMainTrack() const;
  TComPtr<ITimelineTrack> GetCurrentEffectTrack() const;
  TComPtr<ITimelineTrack> GetCurrentVoiceTrack() const;
  TComPtr<ITimelineTrack> GetCurrentSubtitleTrack() const;
  TComPtr<ITimelineTrack> GetCurrentClipArtTrack() const;
  TComPtr<ITimelineTrack> GetCurrentPresetAudioTrack() const;
  void ClearAudioTrack(Integer index);
  void ClearOverlayTrack(Integer index);
  void ClearSubtitleTrack(Integer index);
  void ClearMainTrack(Integer index);
  void ClearDVDMenus();
  // slideshow -1: the current one.
  void RelayoutMainTrack(Integer slideshow);
  // The end of element n - 1 plus one unit; 0 when there is none.
  TMediaTime GetMediaStartTime(ITimelineTrack* track, Integer n) const;
  bool SetTransitionLength(ITimeline* slideshow, ITimelineObj* item, TMediaTime length, ITimelineTrack* track);

  // ---- Covers
  Integer GetSlideshowThumbMode(Integer index) const;
  void SetSlideshowThumbMode(Integer mode, Integer index);
  UnicodeString GetSlideshowThumbPath(Integer index) const;
  void SetSlideshowThumbPath(const UnicodeString& path, Integer index);
  // The picture a cover from a picture file shows. When the file is one of
  // the slideshow's photos (its own file or its edited picture), the photo
  // as the movie shows it now (GetPhotoImagePath), so that a crop, red-eye
  // or turn made after the cover was chosen reaches the cover as well; any
  // other file as it is. A clip's thumbnail as the cover, gone, is made
  // again (and the cover follows it when it gets another name).
  UnicodeString GetSlideshowCoverPicture(Integer index);
  // Both -1 when never set.
  void GetSlideshowThumbTime(ITimeline* slideshow, TMediaTime& start, TMediaTime& stop) const;
  void SetSlideshowThumbTime(ITimeline* slideshow, TMediaTime start, TMediaTime stop);
  // 0 .. min(duration, 20 s).
  void SetCoverTimeFromObject(ITimeline* slideshow);
  void ResetSlideshowThumbTime(ITimeline* slideshow) { SetCoverTimeFromObject(slideshow); }

  // ---- Tests the pages use
  bool IsSlideshowEmpty(Integer index) const;
  bool IsCurrentSlideshowEmpty() const;
  bool HasVideoMedia() const;
  bool HasMotionApplied() const;
  bool HasTransitionApplied() const;

  // ---- Estimates
  // Seconds of every slideshow, plus the menu pages for a disc with menus.
  double GetTotalSeconds() const;
  double EstimateOutputDuration() const { return GetTotalSeconds(); }
  Int64 EstimateOutputSize(Integer videoBitRate, Integer audioBitRate) const;
  // The same for one slideshow's movie alone.
  Int64 EstimateSlideshowSize(Integer index, Integer videoBitRate, Integer audioBitRate) const;
  Int64 EstimateMenuSize() const;

  // ---- DVD menus
  TComPtr<IDVDMenuMgr> GetDVDMenuMgr() const;
  Integer GetDVDMenuCount() const;
  TComPtr<IMenuPage> GetDVDMenu(Integer index) const;
  // Its second time minus its first; 0 when that cannot be read.
  TMediaTime GetMenuPageLength(IUnknown* page) const;

  // ---- Volumes of the current project's slideshows (0..200)
  bool GetVideoSoundVolume(ITimeline* slideshow, Integer& volume) const;
  bool SetVideoSoundVolume(ITimeline* slideshow, Integer volume);

  // ---- Standard mode
  // Puts the photos of the list into the styles of the current main track,
  // slot by slot; stops at the list's end.
  void FillStyleSlots(const std::vector<TComPtr<ITimelineObj>>& photos);
  // Wraps the photos on the track into random styles; the track is laid out
  // again in every case. False when arranging stopped early.
  bool AutoArrangeStyles(ITimelineTrack* track);

private:
  // The wizard settings, the document options and the jump list.
  void SetUpDocument();
  TComPtr<ITrackGroup> MainGroup(ITimeline* slideshow, int line) const;

  // Writes the project to path as its new file; no box. S_OK, or why not
  // (folderRefused: its folder cannot be written). The place comes back
  // on failure.
  HRESULT WriteProjectAt(const UnicodeString& path, bool showProgress, bool& folderRefused);
  // The box for a failed save to path.
  void ShowSaveFailure(HRESULT hr, const UnicodeString& path, bool folderRefused) const;
  // The project's content as a temp copy holds it; false when it cannot be had.
  bool ReadContent(std::string& bytes);

  TComPtr<IProjectDocument> document_;
  std::function<void()> onPlaced_;
  // The content counted as saved when it differs from the file only by
  // settled paths; empty: the file is the measure.
  std::string settled_;
  HRESULT lastOpen_ = S_OK;
  Integer slideNameCounter_ = 1;
  TComPtr<IJumpList> jumpList_;
};

// ---- Replaceable system steps (tests script them) -----------------------------------------------
// Whether the folder's file system has room for the bytes (default: HasEnoughDiskSpace).
using TDiskSpaceCheck = std::function<bool(const UnicodeString& path, Int64 bytes)>;
TDiskSpaceCheck SetDiskSpaceCheck(TDiskSpaceCheck check);
// Shows a file selected in the file browser (default: ShowFileInExplorer).
using TShowFileProc = std::function<void(const UnicodeString& path)>;
TShowFileProc SetShowFileInBrowser(TShowFileProc show);
// Shows the file (or folder) selected in the file browser, through that step.
void ShowInFileBrowser(const UnicodeString& path);

// ---- Element factories --------------------------------------------------------------------------
// Each answers false and leaves its out reference nil when the object or its
// file cannot be had.
bool CreateColorMedia(TComPtr<ITimelineObj>& element);
bool CreateVideoMedia(TComPtr<IVideo>& element, const UnicodeString& file);
bool CreateOtherMedia(TComPtr<IOtherMedia>& element, const UnicodeString& file);
bool CreatePhotoMedia(TComPtr<IPhoto>& element, const UnicodeString& file);
// A photo element of a file the user adds, with its thumbnail (and in the
// standard mode its working picture): the one decode of the picture that
// proves it reads. False with unreadable set (nothing told, the element
// nil) when the picture cannot be read.
bool CreateAddedPhotoMedia(TComPtr<IPhoto>& element, const UnicodeString& file, bool& unreadable);
// The box menu frame thumbnails are made in: 256 x 144 for a wide menu
// (large), else 160 x 120.
void MenuThumbnailBox(bool large, Integer& width, Integer& height);
// thumbnailResize: the resize mode of the thumbnail (taken at time 0); large:
// made in the wide box (see MenuThumbnailBox).
bool CreatePhotoWithThumbnail(TComPtr<IPhoto>& element, const UnicodeString& file, Integer thumbnailResize,
                              bool makeThumbnail, bool large);
bool CreateOneSecondPhoto(TComPtr<ITimelineObj>& element, const UnicodeString& file);
bool CreateEffectObject(TComPtr<IFlashEffect>& element);
bool CreateClipArtObject(TComPtr<IFlashClipArt>& element);
bool CreateAudioMedia(TComPtr<IAudio>& element, const UnicodeString& file);
// rememberedEffect: the caption font's effect over 4 s; otherwise effect 4
// over the caption's own length.
bool CreateSubtitle(TComPtr<ISubtitle>& caption, bool rememberedEffect = true);
bool CreateMenuText(TComPtr<IMenuText>& text);
bool CreateFlashSprite(TComPtr<IFlashSprite>& style);
bool CreateIntroCredit(TComPtr<IIntroCredit>& title);
bool CreateMenuVideo(TComPtr<IMenuPage>& page);
bool CreateMenuPageObject(TComPtr<IMenuPage>& page);
bool CreateMenuButtonObject(TComPtr<IMenuButtonObject>& button);
bool CreateMenuFrameObject(TComPtr<IMenuFrameObject>& frame);
bool CreateJumpList(TComPtr<IJumpList>& jumpList);
// Plain creators without set-up.
bool CreateEmptyAudioElement(TComPtr<ITimelineObj>& element);
bool CreateTransitionElement(TComPtr<ITimelineObj>& element);
bool CreateEmptyEffectObject(TComPtr<ITimelineObj>& element);
bool CreateEmptyClipArtObject(TComPtr<ITimelineObj>& element);

// Range 0 .. photo + transition default, transition length the default.
void ApplyDefaultTransition(ITimelineObj* element);
// A clip that does not fill the frame shows the slideshow's background:
// its picture, else its colour, becomes the video's.
void UseSlideshowBackground(IVideo* video, ITimeline* slideshow);
// A style without a design holding the photo, over the photo's range.
bool WrapInEmptyStyle(TComPtr<IFlashSprite>& style, ITimelineObj* photo);
// Position, text properties from the remembered font, the effect and the span.
enum class TCaptionKind { Subtitle, MenuText };
void InitCaptionDefaults(ISubtitle* caption, TCaptionKind kind);

// ---- Element routines ---------------------------------------------------------------------------
TMediaTime GetObjectDuration(IUnknown* element);
TMediaTime GetObjectClipLength(IUnknown* element);
TMediaTime GetObjectSourceLength(IUnknown* element);
UnicodeString GetMediaFileName(IUnknown* element);
// The element's thumbnail, made when it has none or its file is gone; the
// lose picture when none can be made (shown, never stored: a photo whose
// file cannot be read is tried again once its file changes).
UnicodeString GetObjectThumbnailPath(IUnknown* element);
// The size of the thumbnails SaveObjectThumbnail writes: a picture of another
// shape fitted into the middle, black around it.
constexpr Integer ElementThumbnailWidth = 120;
constexpr Integer ElementThumbnailHeight = 90;
// Writes a 120 x 90 thumbnail at start + 3 s (or the start for short
// elements) and sets it; on failure the message, and the element keeps the
// thumbnail path it had (a lose picture is never stored). A
// thumbnail of a saved project that shows something new is written to a
// new file in the scratch folder (its saved one stays as saved); one that
// shows what the saved one shows leaves the element as it was. A saved
// project's thumbnail that is gone is made again where the project names
// it only while the project is as saved (SetProjectAsSavedProc), else in
// the scratch folder: never from unsaved work into the project's folder.
bool SaveObjectThumbnail(IUnknown* element);
// The same, for a caller that takes a photo or clip whose media cannot be
// read itself: *unreadable is set then, and nothing is told.
bool SaveObjectThumbnail(IUnknown* element, bool* unreadable);
// Whether the project the thumbnails belong to is just as its file holds
// (titled, nothing changed since it was opened or saved); the main window
// answers for its document. Without an answer no project counts as saved.
// Returns the answer it replaced.
using TProjectAsSavedProc = std::function<bool()>;
TProjectAsSavedProc SetProjectAsSavedProc(TProjectAsSavedProc proc);
// The slideshow's cover made again from the picture at time; false when it
// could not be (the cover shows the lose picture). A cover that cannot be
// drawn because a photo of the slideshow cannot be read names those photos
// with why, never the cover's own file: into unreadable when given (nothing
// told; the caller tells them once), else told. A cover that could not be
// written says why its folder refused it.
bool RefreshSlideThumbnail(ITimeline* slideshow, TMediaTime time, std::vector<UnicodeString>* unreadable = nullptr);
// The photos of the slideshow's main track (those of its styles included)
// whose pictures cannot be read, in their order: what a failed movie of it
// names all at once. Reads every photo (reduced, as its thumbnail is).
std::vector<UnicodeString> UnreadableSlideshowPhotos(ITimeline* slideshow);
// ---- The scratch folder: the files made for work not saved yet (turned
// copies, thumbnails, working and edited pictures) lie in its "Temp" and
// "Rotated" folders, never in a saved project's folder; the project's save
// takes along the ones it uses (see ApplyProjectPaths). It is the folder of
// the global TempFolder (the untitled project's folder), with a trailing "/".
UnicodeString ScratchFolder();
// path lies in the scratch folder's Temp or Rotated folder: a file of work
// not saved yet, which may be written again in place.
bool IsScratchFile(const UnicodeString& path);
// A new picture name in the scratch folder's Temp folder.
UnicodeString NewTempJpegName();
// Where a working picture that is to change is written: the file itself
// when it is work not saved yet, else a new name (NewTempJpegName). Blank:
// a new name.
UnicodeString ScratchTargetFor(const UnicodeString& current);
bool IsPhotoFile(const UnicodeString& file);
// op 1 turns right, 3 left, 4 and 6 flip (XOR); others leave the value.
Integer NextOrientation(Integer value, Integer op);
bool GetAudioTrackVolume(ITimeline* slideshow, Integer track, Integer& volume);
bool SetAudioTrackVolume(ITimeline* slideshow, Integer track, Integer volume);
bool GetMainTrackVolume(ITimeline* slideshow, Integer& volume);
bool SetMainTrackVolume(ITimeline* slideshow, Integer volume);
TMediaTime GetTransitionLength(IUnknown* element);
UnicodeString GetPhotoSourcePath(IUnknown* element);
// The picture file a photo or blank slide shows now, as the movie shows it
// (IPhoto::GetShownPicture): its edited picture (the photo editor's, or the
// turned copy) while that file exists, else its own media file; when that
// alone would show it unedited (the edited copy gone), a picture of it with
// its turn, crop, colour adjustment and filters replayed, written once into
// the working folder.
UnicodeString GetPhotoImagePath(IUnknown* element);
// The photo a title template's photo slot shows in a preview, as it will in
// the slideshow of that main track: the image path of its first photo in
// play order; a sample photo of the program while the track holds none.
UnicodeString TitlePreviewPhoto(ITimelineTrack* mainTrack);
bool IsStyleFull(IFlashSprite* style);
bool IsElementKind3(IUnknown* element);

// ---- Shipped pictures (cached; freed by FreeMediaPictures) --------------------------------------
TGPBitmap* LoadPVItemBackground();
TGPBitmap* LoadPVSlideBackground();
TGPBitmap* LoadLoseBitmap();
// Whether path is the lose picture (as this program folder or another
// spells it): a thumbnail that stands for none.
bool IsLosePicture(const UnicodeString& path);
void FreeMediaPictures();

// ---- Number boxes -------------------------------------------------------------------------------
// Handlers of the number boxes several dialogs share.
class TCustomEdit;
// OnContextPopup: no context menu.
void SuppressContextPopup(TObject* sender, TPoint mousePos, bool& handled);
// OnKeyPress: digits, ".", Backspace, Ctrl+C and Enter pass; a second "."
// only when the selection holds the first. Every other key becomes 0.
void FilterFloatEditKey(TObject* edit, WideChar& key);
void FilterFloatKey(const UnicodeString& text, const UnicodeString& selected, WideChar& key);
// "0" before a leading and after a trailing "."; "" becomes "0.0". False
// when the text is still no number.
bool NormalizeFloatText(UnicodeString& text);
// OnExit: the text normalised; no number: "INF_InvalidFloat" and the focus
// goes back to the box.
void NormalizeFloatEditText(TObject* edit);
