#pragma once
// The common file dialogs: TOpenDialog (one or several existing files),
// TSaveDialog (a name to write) and TFolderDialog (a folder). A dialog is a
// component holding the request (title, filter, folder, name, options);
// Execute shows it modally and, on OK, leaves the answer in FileName and
// Files (Folder for the folder dialog).
//
// The window itself belongs to the skinned controls, which are above this
// layer: they register it with SetFileDialogWindow at start-up. Until one is
// registered every Execute answers "cancelled". Tests put a TFileDialogScript
// in front of the window: while it lives, Execute records each request and
// answers from the script instead, without a window.
//
// The filter is the platform's text: pairs of a description and its
// patterns, separated by "|" ("Pictures|*.jpg;*.png|All files|*.*").
// Patterns are separated by ";" or ",", trimmed, and matched against a file
// name without regard to case; a description without patterns matches every
// file. FilterIndex counts from 1.
//
// An empty InitialDir (or one that does not exist) starts the dialog in the
// folder its kind (open, save, folder) was last closed in with OK during
// this run, else in the home folder.
//
// Main thread only. Registrations are process-wide; a script nests (the
// newest one answers) and restores the previous state when destroyed.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Sets.h"
#include "platform/user/Messages.h"
#include "platform/vcl/Component.h"

class TStrings;
class TStringList;

enum TOpenOption {
  ofReadOnly,          // out: the read-only box was ticked
  ofOverwritePrompt,   // save: ask before choosing an existing file
  ofHideReadOnly,      // no read-only box
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,  // several files may be chosen
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,     // only existing files are accepted
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden,
};
using TOpenOptions = TSet<TOpenOption>;

// The folder dialog's options, in the order of the platform's bits (bit 0 is
// the new-folder button, ...).
enum TFolderOption {
  foNewFolderButton,  // offer "New folder"
  foEditBox,          // a field to type a path in
  foShareable,        // (no meaning here)
  foNewStyle,         // (no meaning here: there is one style)
  foShowFiles,        // list files below the folders (not selectable)
  foValidate,         // a typed path that is not an existing folder is refused with a message
};
using TFolderOptions = TSet<TFolderOption>;

enum class TFileDialogKind { Open, Save, Folder };

// ---- Filters ---------------------------------------------------------------------------------------

struct TFileFilter {
  UnicodeString Description;
  std::vector<UnicodeString> Patterns;  // empty: every file
};

// The pairs of a filter text, in order. A trailing description without "|"
// is a pair without patterns; empty patterns are left out.
std::vector<TFileFilter> ParseFileFilter(const UnicodeString& filter);
// True when the name (no folder) matches one of the filter's patterns ("*"
// any run, "?" one character), without regard to case.
bool FileFilterMatches(const TFileFilter& filter, const UnicodeString& name);
bool FilePatternMatches(const UnicodeString& pattern, const UnicodeString& name);

// ---- The request and the answer --------------------------------------------------------------------

struct TFileDialogRequest {
  TFileDialogKind Kind = TFileDialogKind::Open;
  HWND Owner = nullptr;
  UnicodeString Title;       // the window's caption (empty: the dialog's own)
  UnicodeString Filter;
  int FilterIndex = 1;       // 1-based
  UnicodeString Folder;      // where it opens (always an existing folder)
  UnicodeString FileName;    // the name proposed (open, save)
  UnicodeString DefaultExt;  // without the dot; added to a typed name without extension (save)
  TOpenOptions Options;
  // Folder dialog only.
  UnicodeString Text;        // the line of text above the folders
  UnicodeString Root;        // the folder above which it does not go (empty: "/")
  TFolderOptions FolderOptions;
};

struct TFileDialogAnswer {
  std::vector<UnicodeString> Files;  // full paths in the user's order; the folder for the folder dialog
  int FilterIndex = 1;               // the filter last chosen
  bool ReadOnly = false;             // the read-only box
};

// Shows the window for the request; true with the answer filled on OK.
using TFileDialogWindow = std::function<bool(const TFileDialogRequest& request, TFileDialogAnswer& answer)>;
// Registers the window every dialog shows; an empty one brings back the
// default ("cancelled"). Returns the one registered before.
TFileDialogWindow SetFileDialogWindow(TFileDialogWindow window);

// Runs a request as Execute does (start folder resolved, script or window,
// remembered folder on OK). The dialog components are built on it.
bool RunFileDialog(TFileDialogRequest request, TFileDialogAnswer& answer);

// The folder the kind was last closed in with OK during this run (empty when
// none); ForgetFileDialogFolders clears them all (tests).
UnicodeString LastFileDialogFolder(TFileDialogKind kind);
void ForgetFileDialogFolders();

// ---- Scripted answers (tests) ----------------------------------------------------------------------

// While alive, every dialog answers from this script without a window. Each
// request is recorded (with its start folder resolved). Answers are used in
// the order queued; with none left a dialog answers "cancelled".
class TFileDialogScript {
public:
  TFileDialogScript();
  ~TFileDialogScript();
  TFileDialogScript(const TFileDialogScript&) = delete;
  TFileDialogScript& operator=(const TFileDialogScript&) = delete;

  // The next dialog answers OK with these files (or this folder), and the
  // filter index when one is given (0: the one asked for).
  TFileDialogScript& Choose(std::vector<UnicodeString> files, int filterIndex = 0);
  // The next dialog answers "cancelled".
  TFileDialogScript& Cancel();

  const std::vector<TFileDialogRequest>& Requests() const { return requests_; }
  // The last request (an empty one when there was none).
  TFileDialogRequest Last() const { return requests_.empty() ? TFileDialogRequest{} : requests_.back(); }
  size_t Pending() const { return answers_.size(); }

private:
  friend bool RunFileDialog(TFileDialogRequest request, TFileDialogAnswer& answer);
  bool Answer(const TFileDialogRequest& request, TFileDialogAnswer& answer);
  struct TStep {
    bool Ok = false;
    std::vector<UnicodeString> Files;
    int FilterIndex = 0;
  };
  std::deque<TStep> answers_;
  std::vector<TFileDialogRequest> requests_;
  TFileDialogScript* previous_ = nullptr;
};

// ---- The components --------------------------------------------------------------------------------

class TOpenDialog : public TComponent {
  LUMIVO_CLASS(TOpenDialog, TComponent)

public:
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;

  const UnicodeString& Filter() const { return filter_; }
  void SetFilter(const UnicodeString& value) { filter_ = value; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int value) { filterIndex_ = value; }
  const UnicodeString& InitialDir() const { return initialDir_; }
  void SetInitialDir(const UnicodeString& value) { initialDir_ = value; }
  const UnicodeString& Title() const { return title_; }
  void SetTitle(const UnicodeString& value) { title_ = value; }
  // In: the name proposed; out: the first file chosen.
  const UnicodeString& FileName() const { return fileName_; }
  void SetFileName(const UnicodeString& value) { fileName_ = value; }
  const UnicodeString& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const UnicodeString& value) { defaultExt_ = value; }
  // Default: [ofHideReadOnly, ofEnableSizing]. ofReadOnly is set on OK when
  // the read-only box was ticked.
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions value) { options_ = value; }
  // Every file chosen, in the user's order (one with single selection).
  TStrings* Files() const;

  // Modal over the owner window (default: the active form's); true on OK.
  // On cancel FileName, Files and FilterIndex stay as they were.
  bool Execute();
  virtual bool Execute(HWND owner);

protected:
  TOpenDialog(TComponent* owner, TFileDialogKind kind);

private:
  TFileDialogKind kind_;
  UnicodeString filter_, initialDir_, title_, fileName_, defaultExt_;
  int filterIndex_ = 1;
  TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
  std::unique_ptr<TStringList> files_;
};

// The save dialog: one name, which need not exist. With ofOverwritePrompt the
// window asks before accepting an existing file; DefaultExt is added to a
// typed name without an extension.
class TSaveDialog : public TOpenDialog {
  LUMIVO_CLASS(TSaveDialog, TOpenDialog)

public:
  explicit TSaveDialog(TComponent* owner);
};

class TFolderDialog : public TComponent {
  LUMIVO_CLASS(TFolderDialog, TComponent)

public:
  explicit TFolderDialog(TComponent* owner);

  // The window's caption and the line above the folders.
  const UnicodeString& Caption() const { return caption_; }
  void SetCaption(const UnicodeString& value) { caption_ = value; }
  const UnicodeString& Title() const { return title_; }
  void SetTitle(const UnicodeString& value) { title_ = value; }
  // In: the folder selected when it opens (a missing one is ignored); out:
  // the folder chosen.
  const UnicodeString& Folder() const { return folder_; }
  void SetFolder(const UnicodeString& value) { folder_ = value; }
  const UnicodeString& Root() const { return root_; }
  void SetRoot(const UnicodeString& value) { root_ = value; }
  // Default: [foNewFolderButton, foEditBox, foNewStyle].
  TFolderOptions Options() const { return options_; }
  void SetOptions(TFolderOptions value) { options_ = value; }

  bool Execute();
  virtual bool Execute(HWND owner);

private:
  UnicodeString caption_, title_, folder_, root_;
  TFolderOptions options_{foNewFolderButton, foEditBox, foNewStyle};
};
