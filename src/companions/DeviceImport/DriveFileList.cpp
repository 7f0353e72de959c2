// DeviceImport.so: a drive as the program sees it (IDevice) and its files
// (IDeviceFileList): the mounted folder walked, each file sorted by the
// manager's filters into photos and videos.
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>

#include "companions/DeviceImport/DiscTitles.h"
#include "companions/DeviceImport/Drives.h"
#include "platform/rtl/CacheEntries.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace deviceimport {

// The lock covers both fields because SetDriveFilter can replace a filter while a walk in another
// object copies it. An unset filter means no file of that kind is listed.
struct TDriveFilters {
  std::mutex lock;
  std::optional<TFileFilter> photo, video;
};

// The result is shared: each drive made with it reads the same filters, so a later change reaches
// drives already handed out at their next GetCount.
std::shared_ptr<TDriveFilters> MakeDriveFilters() { return std::make_shared<TDriveFilters>(); }

// Only the first pair of the parsed filter is kept; a filter that parses to nothing clears the
// kind. Any Kind other than driveFilePhoto lands in video, so callers check Kind beforehand.
void SetDriveFilter(TDriveFilters& filters, Integer Kind, const WideString& Filter) {
  std::vector<TFileFilter> pairs = ParseFileFilter(Filter);
  std::optional<TFileFilter> first;
  if (!pairs.empty()) first = std::move(pairs.front());
  // Parsing is done by now, so the lock is held just for the assignment and a throw from the
  // parser leaves the old filter in place.
  std::lock_guard<std::mutex> guard(filters.lock);
  (Kind == driveFilePhoto ? filters.photo : filters.video) = std::move(first);
}

namespace {

struct TDriveFile {
  WideString path;
  Integer kind = driveFilePhoto;
};

// One object answers for the drive, its file list and its disc titles. The file list is a
// snapshot: GetCount fills files_ and GetFile indexes into it. files_ has no lock, so calls on one
// object must not overlap. The title calls don't use the snapshot; they find their title again
// from the path.
class TDrive : public TComObject<TDrive, IDevice, IDeviceFileList, IDiscTitles> {
public:
  TDrive(TDriveInfo info, std::shared_ptr<TDriveFilters> filters)
      : info_(std::move(info)), filters_(std::move(filters)) {}

  // ---- IDevice
  HRESULT GetType(Integer* Type) noexcept override {
    if (!Type) return E_POINTER;
    *Type = devTypeOther;
    return S_OK;
  }
  HRESULT GetName(WideString* Name) noexcept override { return Text(info_.name, Name); }
  HRESULT GetInfo(Integer What, WideString* Text) noexcept override {
    if (What != 0) return Text ? E_INVALIDARG : E_POINTER;
    // A slash is appended except for the root: "/media/usb" gives "/media/usb/", while "/" stays
    // "/" and not "//". The this-> is needed because the parameter Text hides the method.
    return this->Text(info_.mountPoint == "/" ? "/" : info_.mountPoint + "/", Text);
  }
  // A drive has no sound.
  HRESULT GetAudioInfo(Integer, Integer* Value) noexcept override {
    if (!Value) return E_POINTER;
    return E_NOTIMPL;
  }
  HRESULT SetAudioMode(Integer) noexcept override { return E_NOTIMPL; }
  HRESULT GetExternalAudio(Integer* Device, Integer* Input) noexcept override {
    if (!Device || !Input) return E_POINTER;
    return E_NOTIMPL;
  }
  HRESULT SetExternalAudio(Integer, Integer) noexcept override { return E_NOTIMPL; }

  // ---- IDeviceFileList: GetCount walks the drive again.
  HRESULT GetCount(Integer* Count) noexcept override {
    if (!Count) return E_POINTER;
    *Count = 0;
    try {
      // Walk builds a new list before the old one is replaced, so indexes from an earlier count
      // may name other files afterwards.
      files_ = Walk();
      *Count = static_cast<Integer>(files_.size());
      return S_OK;
    } catch (...) {
      files_.clear();
      return E_FAIL;
    }
  }
  HRESULT GetFile(Integer Index, WideString* Path, Integer* Kind) noexcept override {
    if (!Path || !Kind) return E_POINTER;
    // Before the first GetCount, and after a failed one, files_ is empty and every index is
    // refused here.
    if (Index < 0 || Index >= static_cast<Integer>(files_.size())) return E_INVALIDARG;
    try {
      *Path = files_[Index].path;
      *Kind = files_[Index].kind;
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  // ---- IDiscTitles
  HRESULT GetTitleInfo(const WideString& Path, Int64* Duration, Int64* Bytes) noexcept override {
    if (!Duration || !Bytes) return E_POINTER;
    try {
      std::string folder;
      // Both results are written only once the title is found; on failure the caller's values stay
      // as they were.
      const std::optional<TDiscTitle> title = FindTitle(Path, folder);
      if (!title) return E_INVALIDARG;
      *Duration = title->duration;
      *Bytes = title->bytes;
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT GetTitlePreview(const WideString& Path, WideString* PreviewPath) noexcept override {
    if (!PreviewPath) return E_POINTER;
    try {
      std::string folder;
      const std::optional<TDiscTitle> title = FindTitle(Path, folder);
      if (!title) return E_INVALIDARG;
      const std::string key = DiscKey(folder);
      if (key.empty()) return E_FAIL;
      const std::string cache = UTF8Encode(cacheentry::ProgramCacheFolder()) + "/DeviceImport/" + key;
      // The preview takes the last component of the title's path as its name, inside a folder
      // named by the disc's key, so equal title names on different discs don't collide.
      const std::string preview = cache + "/" + std::filesystem::path(UTF8Encode(Path)).filename().string();
      std::error_code error;
      // An existing file can be reused without a check of its contents, since RemuxDiscTitle
      // renames its ".part" file to this name only when it is finished.
      if (!std::filesystem::exists(preview, error)) {
        std::filesystem::create_directories(cache, error);
        const HRESULT hr = RemuxDiscTitle(folder, *title, preview, kPreviewLength, nullptr);
        if (FAILED(hr)) return hr;
      }
      *PreviewPath = UTF8ToString(preview);
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT RemuxTitle(const WideString& Path, const WideString& Target, IDiscTitleProgress* Progress) noexcept override {
    try {
      std::string folder;
      const std::optional<TDiscTitle> title = FindTitle(Path, folder);
      if (!title || Target.empty()) return E_INVALIDARG;
      TComPtr<IDiscTitleProgress> sink(Progress);
      // A limit of 0 remuxes the whole title. Without a sink the callback keeps answering true;
      // with one, a failure code from OnProgress becomes false, which cancels the remux.
      return RemuxDiscTitle(folder, *title, UTF8Encode(Target), 0,
                            [&](int percent) { return !sink || SUCCEEDED(sink->OnProgress(percent)); });
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

private:
  // How much of a title's start its preview holds: 3 s.
  static constexpr std::int64_t kPreviewLength = 30000000;

  // Splits the path into disc folder and title number, then reads the disc's titles anew and picks
  // the one with that number. Nothing is cached, so each call sees the disc as it is now; nullopt
  // covers both a path that names no title and a number the disc lacks.
  static std::optional<TDiscTitle> FindTitle(const WideString& path, std::string& folder) {
    int number = 0;
    if (!ParseTitlePath(UTF8Encode(path), folder, number)) return std::nullopt;
    for (TDiscTitle& title : ReadDiscTitles(folder))
      if (title.number == number) return std::move(title);
    return std::nullopt;
  }

  static HRESULT Text(const std::string& utf8, WideString* out) noexcept {
    if (!out) return E_POINTER;
    try {
      *out = UTF8ToString(utf8);
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  // The drive's files of either kind, by path; folders that cannot be read
  // are left out, links are not followed.
  std::vector<TDriveFile> Walk() const {
    std::optional<TFileFilter> photo, video;
    {
      // The filters are copied so that the lock isn't held during the walk, which can take long on
      // a slow drive. One walk thus uses the same filters from start to end.
      std::lock_guard<std::mutex> guard(filters_->lock);
      photo = filters_->photo;
      video = filters_->video;
    }
    namespace fs = std::filesystem;
    std::vector<TDriveFile> files;
    std::error_code error;
    fs::recursive_directory_iterator it(info_.mountPoint, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      std::error_code statError;
      // A DVD-Video's titles stand for its VIDEO_TS folder's files.
      const std::string videoTs = it->path().string();
      // is_directory follows links, hence the separate is_symlink test: a link to a VIDEO_TS
      // folder must not list the titles of a disc elsewhere.
      if (it->is_directory(statError) && !it->is_symlink(statError) && IsVideoTsFolder(videoTs)) {
        // Keeps the iterator out of the folder even when no video filter is set, so the files
        // inside never show up beside or instead of the titles.
        it.disable_recursion_pending();
        if (video)
          for (const TDiscTitle& title : ReadDiscTitles(it->path().parent_path().string()))
            files.push_back({UTF8ToString(TitlePath(videoTs, title.number)), driveFileVideo});
        continue;
      }
      if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
      const UnicodeString name = UTF8ToString(it->path().filename().string());
      TDriveFile file;
      // Photos are tested first, so a name that matches both filters is listed once, as a photo.
      if (photo && FileFilterMatches(*photo, name)) {
        file.kind = driveFilePhoto;
      } else if (video && FileFilterMatches(*video, name)) {
        file.kind = driveFileVideo;
      } else {
        continue;
      }
      file.path = UTF8ToString(it->path().string());
      files.push_back(std::move(file));
    }
    // Directory iteration has no defined order; sorting gives the same indexes for the same set of
    // files.
    std::sort(files.begin(), files.end(), [](const TDriveFile& a, const TDriveFile& b) { return a.path < b.path; });
    return files;
  }

  TDriveInfo info_;
  std::shared_ptr<TDriveFilters> filters_;
  std::vector<TDriveFile> files_;  // of the last GetCount
};

}  // namespace

TComPtr<IDevice> MakeDrive(const TDriveInfo& info, std::shared_ptr<TDriveFilters> filters) {
  return TComPtr<IDevice>(new TDrive(info, std::move(filters)));
}

}  // namespace deviceimport
