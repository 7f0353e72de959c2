#pragma once
// The create stage's rules that need no window: how full the disc is, when
// Start and the burn controls are enabled, which keys the volume label
// takes, the usage events of a build, the TV standard of the user's locale,
// and Start itself: the checks of paths, disc capacity and free space that
// may refuse it, then the build inside the render bracket.
//
// Start talks to the stage through IOutputStartHost: the stage does what
// needs its controls, its document and the program's dialogs (leaving the
// designer, filling the record, saving, showing messages, running the build
// dialog); the rules decide what happens in which order. Folders and free
// space are asked through IStartFileSystem, so the whole sequence runs
// headless without the stage.
//
// Main thread. Nothing here keeps a reference to a host or file system past
// the call it was given to.
#include <array>
#include <cstdint>
#include <functional>

#include "output/OutputEncodeFill.h"
#include "platform/rtl/System.h"

// The stage's output kind, as the global OutputKind holds it (0 or 9).
enum class TOutputKind : Integer { File = 0, Disc = 9 };

// The target buttons, in the order the usage report looks at them.
enum class TOutputTarget { DVD, Computer, HD, Apple, Mobile, YouTube };

// ---- Disc usage -----------------------------------------------------------------------------
// The disc type combo's entries: 0 "D5", 1 "D9".
enum class TDiscType : Integer { D5 = 0, D9 = 1 };
// 4,700,000,000 bytes for D5, 8,500,000,000 for D9 (decimal gigabytes); an
// index outside the combo counts as D5, the smaller disc.
Int64 DiscCapacity(Integer discTypeIndex);
// Where the disc-usage bar stands: estimated × 100 ÷ capacity (integer),
// held to 0..100 as the bar holds it.
Integer DiscBarPosition(Int64 estimatedBytes, Int64 capacityBytes);

// What the stage shows for the disc usage.
struct TDiscUsage {
  Int64 Capacity = 0;
  Integer Position = 0;  // the bar, 0..100
  UnicodeString Skin;    // "Capacitance" up to 90, "WarningCapacitance" above
  UnicodeString Label;   // "<estimated>/<capacity>", both as FormatFileSize texts
  bool operator==(const TDiscUsage&) const = default;
};
TDiscUsage DiscUsage(Int64 estimatedBytes, Integer discTypeIndex);

// ---- Start button and burn controls -----------------------------------------------------------
// The DVD products as the DVD panel's check boxes stand.
struct TDVDProducts {
  bool Burn = false;           // "Burn To DVD" checked
  bool BurnerPresent = false;  // the current engine reports a burner
  bool Image = false;          // "Create DVD Image File" checked
  bool Folder = false;         // "Create DVD  Folder" checked
};
// Enabled for file output; for DVD output when a product is chosen: burning
// (checked and a burner present), the image file or the folder.
bool StartButtonEnabled(TOutputKind kind, const TDVDProducts& products);

struct TBurnControlStates {
  bool BurnSetting = false;  // cbBurnSetting: a burner exists
  // cbxBurnDevice, cbxCopyCount and cbBurnEngine: checked and a burner
  // exists; also the project's burn choice.
  bool BurnOptions = false;
  bool operator==(const TBurnControlStates&) const = default;
};
TBurnControlStates BurnControlStates(bool burnChecked, bool burnerPresent);
// edtVolume: the label goes on a burned disc and into a disc image, so it
// can be edited while either is made.
bool VolumeLabelEnabled(const TBurnControlStates& burn, bool imageChecked);

// ---- Volume label -----------------------------------------------------------------------------
// The keys the volume label edit takes: digits, A to Z, a to z, "_", the
// blank, DEL (127) and backspace (8). The stage drops every other key.
bool VolumeLabelKeyAccepted(char16_t key);

// ---- Usage events -----------------------------------------------------------------------------
struct TOutputUsage {
  TOutputTarget Target = TOutputTarget::DVD;
  Integer AspectKind = 3;   // the DVD panel's: 2 = 4:3, 3 = 16:9
  Integer Width = 0;        // the record's, for the other targets
  Integer Height = 0;
  double DurationSeconds = 0;  // the project's estimated duration
  Int64 SizeBytes = 0;         // the estimated output size
};
// The four events of a build: target ("output_dvd", ...), aspect
// ("output_4_3", "output_16_9", "output_other"), duration in minutes
// ("output_duration_1" up to 1 ... "_6" above 15) and size in MiB
// ("output_size_1" up to 10 ... "_6" above 200). Each bound belongs to the
// lower bucket.
std::array<UnicodeString, 4> OutputUsageEvents(const TOutputUsage& usage);

// ---- Default TV standard ----------------------------------------------------------------------
// Reads one environment variable; nullptr or "" when unset.
using TEnvironmentProc = std::function<const char*(const char* name)>;
// The language id of a locale name "ll_TT[.codeset][@modifier]" by its
// language and territory (one table); 0 when the table does not know it.
Integer LocaleLanguageId(const AnsiString& locale);
// The user's language id: the locale of the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty. env nil: the process environment.
Integer UserLanguageId(const TEnvironmentProc& env = nullptr);
// NTSC for the languages of NTSC countries, PAL for all others.
TTVStandard TVStandardForLanguage(Integer languageId);
// TVStandardForLanguage(UserLanguageId(env)).
TTVStandard DefaultTVStandard(const TEnvironmentProc& env = nullptr);

// ---- Start --------------------------------------------------------------------------------------
// Folders and free space as Start asks them.
class IStartFileSystem {
public:
  virtual ~IStartFileSystem() = default;
  virtual bool FolderExists(const UnicodeString& folder) const = 0;
  virtual bool FileExists(const UnicodeString& path) const = 0;
  // The bytes free to the user on the file system holding folder; -1 when
  // it cannot be asked.
  virtual Int64 FreeBytes(const UnicodeString& folder) const = 0;
};
// The real file systems (statvfs).
const IStartFileSystem& LocalStartFileSystem();

// What Start reads from the stage once the record is filled and the
// project saved.
struct TStartState {
  TOutputKind Kind = TOutputKind::Disc;
  // DVD output.
  TDVDProducts Products;
  UnicodeString ImageFile;  // beIsoPath: the image file's path
  UnicodeString DVDFolder;  // beDVDPath: the folder the DVD folder goes in
  Integer CapacityBar = 0;  // where pbDiscSpace stands
  // File output: the video settings frame's output edit (a folder, with or
  // without a trailing separator).
  UnicodeString VideoFolder;
  // Sizes from the project with the record's bit rates.
  Int64 EstimatedSize = 0;
  Int64 MenuSize = 0;
  // The system temporary folder and the working folder
  // (ProjectPathSetting/TempPath, default the system's): StartFolders fills
  // both.
  UnicodeString SystemTempFolder;
  UnicodeString WorkingFolder;
  // The usage report of the build.
  TOutputUsage Usage;
};
// The system temporary folder and the per-user working folder.
void StartFolders(TStartState& state);

// How a check tells why it refuses.
class IStartMessages {
public:
  virtual ~IStartMessages() = default;
  // The program's message box, information kind; id is the language id the
  // text was made from.
  virtual void ShowInformation(const UnicodeString& id, const UnicodeString& text) = 0;
};

// What Start needs of the stage; the stage implements it.
class IOutputStartHost : public IStartMessages {
public:
  // 1. The designer (when there is one) leaves without forcing a write.
  virtual void LeaveDesigner() = 0;
  // 2. DVD: PrepareDVDParams and SaveDVDOutputSettings; file:
  //    FillFileEncodeParams.
  virtual void FillRecord() = 0;
  // 3. The main window's save command, when there is a main window.
  virtual void SaveProject() = 0;
  // The stage as it stands after 1 to 3.
  virtual TStartState ReadStartState() = 0;
  // The message box, Yes/No kind; true for Yes.
  virtual bool AskYesNo(const UnicodeString& id, const UnicodeString& text) = 0;
  // The file-exists dialog for path; true only for OK.
  virtual bool AskReplaceFile(const UnicodeString& path) = 0;
  // The options dialog (ShowOptions with the document and flag 1).
  virtual void ShowOptions() = 0;
  // One usage event (ReportUsageEvent).
  virtual void ReportUsage(const UnicodeString& event) = 0;
  // WM_RENDER_BEGIN sent to the main window (and waited for).
  virtual void SendRenderBegin() = 0;
  // The build dialog, modal (ShowConvertor with the record, the copy count
  // and the burn engine manager). May raise.
  virtual void RunBuild() = 0;
  // WM_RENDER_END posted to the main window.
  virtual void PostRenderEnd() = 0;
};

// The refusal when the user keeps an existing image file (the file-exists
// dialog answered other than OK); every other refusal is a language id.
inline constexpr char16_t kReplaceRefused[] = u"ReplaceImageFile";

// How a Start ended.
struct TStartOutcome {
  // The language id of the refusing message (or kReplaceRefused); "" when
  // the build ran.
  UnicodeString Refusal;
  bool BuildRan = false;
};

// Start: steps 1 to 3 through the host, then the path and capacity checks,
// CheckFreeSpace, the usage report and the build between WM_RENDER_BEGIN and
// WM_RENDER_END. Any refusal is one message and ends Start without a build.
// Once the begin is sent the end is posted, also when the build raises (the
// exception then goes on to the caller).
TStartOutcome RunOutputStart(IOutputStartHost& host, const IStartFileSystem& files = LocalStartFileSystem());

// How much room a video file's folder must have for the estimate.
enum class TRoomNeeded {
  AtLeast,   // a build's Start: the estimate fits exactly
  MoreThan,  // Publish: more than the estimate
};
// The folder a video file is written to, before a build (file output) or a
// publish writes it: it must exist (a missing one is named, with what the
// user can do) and have room for the estimate. The language id of the
// refusal; "" when it passes.
UnicodeString CheckVideoFolder(IStartMessages& messages, const UnicodeString& folder, Int64 estimated,
                               TRoomNeeded need, const IStartFileSystem& files);

// DVD output: the checks of paths and capacity on the state (before the
// free space). The language id of the refusal; "" when they pass.
UnicodeString CheckStartPaths(IOutputStartHost& host, const TStartState& state, const IStartFileSystem& files);

// DVD output: the system temporary folder holds strictly more than the
// menus + 100 MiB, the menus stay under 1 GiB, the working folder holds 2.4 ×
// the estimate (a shortfall opens the options), the image file's folder and
// the DVD folder each hold the estimate, and an existing image file is
// replaced only when the user agrees. The language id of the refusal; ""
// when it passes.
UnicodeString CheckFreeSpace(IOutputStartHost& host, const TStartState& state, const IStartFileSystem& files);

// The folder a path edit names, without its trailing separator ("/" stays
// "/").
UnicodeString EditFolder(const UnicodeString& text);
