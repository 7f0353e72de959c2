// The common file dialogs: filters, the request run through the registered
// window or a test script, the remembered folders, and the components.
#include "platform/vcl/Dialogs.h"

#include <sys/stat.h>

#include <array>

#include "platform/rtl/Classes.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"

// ---- Filters ---------------------------------------------------------------------------------------

std::vector<TFileFilter> ParseFileFilter(const UnicodeString& filter) {
  // The text is cut at each "|" first and paired afterwards. "A|*.a|" gives the parts "A", "*.a"
  // and "", because start may equal the length for one last empty part.
  std::vector<UnicodeString> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    const size_t bar = filter.find(u'|', start);
    const size_t end = bar == UnicodeString::npos ? filter.size() : bar;
    parts.push_back(filter.substr(start, end - start));
    if (bar == UnicodeString::npos) break;
    start = bar + 1;
  }
  if (filter.empty()) parts.clear();
  std::vector<TFileFilter> out;
  // Descriptions sit at the even positions and their pattern lists at the odd ones; an odd count
  // leaves the last description without a list, so it gets no patterns.
  for (size_t i = 0; i < parts.size(); i += 2) {
    TFileFilter f;
    f.Description = Trim(parts[i]);
    if (i + 1 < parts.size()) {
      const UnicodeString& list = parts[i + 1];
      size_t from = 0;
      while (from <= list.size()) {
        const size_t sep = list.find_first_of(u";,", from);
        const size_t to = sep == UnicodeString::npos ? list.size() : sep;
        // Trimming makes "*.jpg; *.png" give "*.jpg" and "*.png", and the empty check drops what
        // doubled or trailing separators leave behind.
        UnicodeString pattern = Trim(list.substr(from, to - from));
        if (!pattern.empty()) f.Patterns.push_back(std::move(pattern));
        if (sep == UnicodeString::npos) break;
        from = sep + 1;
      }
    }
    // Drops the empty pair that a trailing "|" produces. A FilterIndex counted over the raw text
    // and an index into this result can differ once a pair in the middle is dropped.
    if (f.Description.empty() && f.Patterns.empty()) continue;
    out.push_back(std::move(f));
  }
  return out;
}

bool FilePatternMatches(const UnicodeString& pattern, const UnicodeString& name) {
  // Both sides are lowered once here, so the loop can compare characters directly.
  const UnicodeString p = AnsiLowerCase(pattern), n = AnsiLowerCase(name);
  // Iterative wildcard match with one back-tracking point for the last "*".
  size_t pi = 0, ni = 0, star = UnicodeString::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == u'*') {
      // Remembers the star and the name position where its run begins; at first the star stands
      // for no characters.
      star = pi++;
      mark = ni;
    } else if (star != UnicodeString::npos) {
      // On a mismatch the last star swallows one more character and matching resumes after it. For
      // "*.jpg" and "a.b.jpg", the first dot fails at "b", mark moves on to 2 and then 3, and the
      // second dot matches. Earlier stars need no retry, as a later one can absorb any difference.
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == u'*') ++pi;
  // "*.*" also matches a name without a dot, as the platform's dialogs do.
  if (pi < p.size() && p.substr(pi) == u".*" && pi > 0 && p[pi - 1] == u'*') return true;
  return pi == p.size();
}

bool FileFilterMatches(const TFileFilter& filter, const UnicodeString& name) {
  // A description alone, such as "All files" without a list, accepts every name.
  if (filter.Patterns.empty()) return true;
  for (const UnicodeString& pattern : filter.Patterns)
    if (FilePatternMatches(pattern, name)) return true;
  return false;
}

// ---- Running a request -----------------------------------------------------------------------------

namespace {

TFileDialogWindow& RegisteredWindow() {
  static TFileDialogWindow window;
  return window;
}

// Returns a reference to the pointer itself, so that the script's constructor and destructor can
// replace the newest script through it.
TFileDialogScript*& ActiveScript() {
  static TFileDialogScript* script = nullptr;
  return script;
}

// One slot per TFileDialogKind, indexed by the enum's value; a new kind needs a larger array.
std::array<UnicodeString, 3>& LastFolders() {
  static std::array<UnicodeString, 3> folders;
  return folders;
}

// stat follows symbolic links, so a link to a folder counts as a folder; a path that can't be read
// answers false just like a missing one.
bool IsFolder(const UnicodeString& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(UTF8Encode(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

UnicodeString WithoutTrailingSlash(UnicodeString path) {
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

// Compares text only, and expects both paths without trailing slashes. The slash test after the
// prefix keeps "/data/pics2" from counting as inside "/data/pics".
bool IsWithin(const UnicodeString& path, const UnicodeString& folder) {
  if (folder == u"/" || path == folder) return true;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == u'/';
}

// "/data/a.jpg" gives "/data" and "/a.jpg" gives "/"; a bare name has no folder and gives an empty
// string.
UnicodeString FolderOf(const UnicodeString& path) {
  const size_t slash = path.rfind(u'/');
  if (slash == UnicodeString::npos) return UnicodeString();
  return slash == 0 ? UnicodeString(u"/") : path.substr(0, slash);
}

}  // namespace

TFileDialogWindow SetFileDialogWindow(TFileDialogWindow window) {
  // The old window is moved out before the new one is stored, so the caller can keep it and
  // register it again later.
  TFileDialogWindow previous = std::move(RegisteredWindow());
  RegisteredWindow() = std::move(window);
  return previous;
}

UnicodeString LastFileDialogFolder(TFileDialogKind kind) { return LastFolders()[static_cast<size_t>(kind)]; }

void ForgetFileDialogFolders() {
  for (UnicodeString& folder : LastFolders()) folder.clear();
}

bool RunFileDialog(TFileDialogRequest request, TFileDialogAnswer& answer) {
  // A reference into the process-wide slots: the assignment near the end is what the next dialog
  // of this kind starts from.
  UnicodeString& last = LastFolders()[static_cast<size_t>(request.Kind)];
  request.Folder = WithoutTrailingSlash(request.Folder);
  // The order of preference is the requested folder, the one remembered for this kind, then home.
  // The remembered one is tested again because it may have been removed since.
  if (!IsFolder(request.Folder)) request.Folder = IsFolder(last) ? last : GetKnownFolder(kfHome);
  // A folder dialog never starts above its root.
  request.Root = WithoutTrailingSlash(request.Root);
  // An empty or missing root fails IsFolder and so sets no bound. Both paths have lost their
  // trailing slashes by now, as IsWithin needs.
  if (IsFolder(request.Root) && !IsWithin(request.Folder, request.Root)) request.Folder = request.Root;
  if (request.FilterIndex < 1) request.FilterIndex = 1;
  TFileDialogAnswer out;
  // Preset to the index asked for, so a window or script that leaves it alone reports the filter
  // unchanged.
  out.FilterIndex = request.FilterIndex;
  bool ok = false;
  // A living script takes precedence over the registered window; with neither, ok stays false and
  // the dialog counts as cancelled.
  if (TFileDialogScript* script = ActiveScript()) ok = script->Answer(request, out);
  else if (const TFileDialogWindow& window = RegisteredWindow()) ok = window(request, out);
  // An OK without files is treated as a cancel. Neither the caller's answer nor the remembered
  // folder has been touched yet, which is what lets Execute keep its old values.
  if (!ok || out.Files.empty()) return false;
  const UnicodeString& first = out.Files.front();
  // A folder dialog remembers the chosen folder itself, the others the folder of the first file.
  // This must come before the move below, since first refers into out.
  last = request.Kind == TFileDialogKind::Folder ? WithoutTrailingSlash(first) : FolderOf(first);
  answer = std::move(out);
  return true;
}

// ---- Scripted answers ------------------------------------------------------------------------------

TFileDialogScript::TFileDialogScript() : previous_(ActiveScript()) { ActiveScript() = this; }

// Puts back the script that was active at construction, so nested scripts have to end in reverse
// order, as local variables do.
TFileDialogScript::~TFileDialogScript() { ActiveScript() = previous_; }

TFileDialogScript& TFileDialogScript::Choose(std::vector<UnicodeString> files, int filterIndex) {
  answers_.push_back(TStep{true, std::move(files), filterIndex});
  return *this;
}

TFileDialogScript& TFileDialogScript::Cancel() {
  answers_.push_back(TStep{});
  return *this;
}

bool TFileDialogScript::Answer(const TFileDialogRequest& request, TFileDialogAnswer& answer) {
  // Recorded before the queue is looked at, so requests that end in a cancel appear in Requests()
  // too.
  requests_.push_back(request);
  if (answers_.empty()) return false;
  TStep step = std::move(answers_.front());
  answers_.pop_front();
  if (!step.Ok) return false;
  answer.Files = std::move(step.Files);
  // 0 means no index was given and leaves the one RunFileDialog preset.
  if (step.FilterIndex > 0) answer.FilterIndex = step.FilterIndex;
  return true;
}

// ---- The components --------------------------------------------------------------------------------

namespace {

// Null when there is no Screen, no active form, or a form whose handle is not allocated yet; the
// dialog then runs without an owner.
HWND DefaultOwner() {
  TCustomForm* form = Screen ? Screen->ActiveCustomForm() : nullptr;
  return form && form->HandleAllocated() ? form->Handle() : nullptr;
}

}  // namespace

LUMIVO_PUBLISHED(TOpenDialog) {
  p.Str(u"DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt)
   .Str(u"FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName)
   .Str(u"Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter)
   .Int(u"FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1)
   .Str(u"InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir)
   .Str(u"Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
}

TOpenDialog::TOpenDialog(TComponent* owner) : TOpenDialog(owner, TFileDialogKind::Open) {}

TOpenDialog::TOpenDialog(TComponent* owner, TFileDialogKind kind)
    : TComponent(owner), kind_(kind), files_(std::make_unique<TStringList>()) {}

// Defined here because the header only forward-declares TStringList, and deleting it through
// unique_ptr needs the complete type.
TOpenDialog::~TOpenDialog() = default;

TStrings* TOpenDialog::Files() const { return files_.get(); }

bool TOpenDialog::Execute() { return Execute(DefaultOwner()); }

// Copies the component's state into a request and takes the answer back after an OK. The early
// return on cancel comes before the first write to a member.
bool TOpenDialog::Execute(HWND owner) {
  TFileDialogRequest request;
  request.Kind = kind_;
  request.Owner = owner;
  request.Title = title_;
  request.Filter = filter_;
  request.FilterIndex = filterIndex_;
  request.Folder = initialDir_;
  request.FileName = fileName_;
  request.DefaultExt = defaultExt_;
  request.Options = options_;
  TFileDialogAnswer answer;
  if (!RunFileDialog(std::move(request), answer)) return false;
  files_->Clear();
  for (const UnicodeString& file : answer.Files) files_->Add(file);
  // front() needs at least one file, which RunFileDialog guarantees whenever it returns true.
  fileName_ = answer.Files.front();
  filterIndex_ = answer.FilterIndex;
  if (answer.ReadOnly) options_.Include(ofReadOnly);
  else options_.Exclude(ofReadOnly);
  return true;
}

LUMIVO_IMPLEMENT_CLASS(TSaveDialog)

TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner, TFileDialogKind::Save) {}

LUMIVO_PUBLISHED(TFolderDialog) {
  p.Str(u"Caption", &TFolderDialog::Caption, &TFolderDialog::SetCaption)
   .Str(u"Folder", &TFolderDialog::Folder, &TFolderDialog::SetFolder)
   .Str(u"Root", &TFolderDialog::Root, &TFolderDialog::SetRoot)
   .Str(u"Title", &TFolderDialog::Title, &TFolderDialog::SetTitle);
}

TFolderDialog::TFolderDialog(TComponent* owner) : TComponent(owner) {}

bool TFolderDialog::Execute() { return Execute(DefaultOwner()); }

bool TFolderDialog::Execute(HWND owner) {
  TFileDialogRequest request;
  request.Kind = TFileDialogKind::Folder;
  request.Owner = owner;
  // The names cross over here: Caption becomes the window's title, while Title becomes the line of
  // text above the folders.
  request.Title = caption_;
  request.Text = title_;
  request.Root = root_;
  request.FolderOptions = options_;
  // The folder selected at the start is where the dialog opens; one that
  // does not exist is dropped, so the dialog starts where it last was.
  request.Folder = folder_;
  TFileDialogAnswer answer;
  if (!RunFileDialog(std::move(request), answer)) return false;
  folder_ = answer.Files.front();
  return true;
}
