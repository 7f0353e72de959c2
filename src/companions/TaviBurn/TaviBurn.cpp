// TaviBurn.so: the burn engine manager, the libburn engine, the disc image
// maker and the module's entry points.
#include <fcntl.h>
#include <libburn/libburn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "companions/TaviBurn/LibburnJob.h"
#include "companions/TaviBurn/TaviBurnInternal.h"
#include "core/CompanionModule.h"
#include "core/DiskSpace.h"
#include "core/LogUtils.h"
#include "platform/rtl/ChildProcess.h"
#include "platform/rtl/SysUtils.h"

// libburn declares its C interface in the namespace burn for C++.
using namespace burn;

namespace taviburn {

namespace {

std::mutex gLock;
std::vector<std::string> gExtraDrives;  // pseudo-drive addresses given before Initialize

struct TDriveEntry {
  std::string address;
  std::string name;
};

}  // namespace

void Log(const std::string& text) { NvLog(UTF8ToString("TaviBurn: " + text)); }

bool StartLibburn() {
  static const bool started = [] {
    // The program handles its own signals. libburn puts handlers on nearly
    // every signal (and, once one arrives, ignores all further ones, so a
    // SIGTERM would leave the program running for good): what the program
    // had is put back afterwards.
    struct sigaction before[NSIG];
    for (int s = 1; s < NSIG; ++s) sigaction(s, nullptr, &before[s]);
    const bool ok = burn_initialize() != 0;
    if (ok) {
      burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("SORRY"), const_cast<char*>("TaviBurn: "));
      burn_set_signal_handling(nullptr, nullptr, 1);
    }
    for (int s = 1; s < NSIG; ++s)
      if (s != SIGKILL && s != SIGSTOP) sigaction(s, &before[s], nullptr);
    return ok;
  }();
  return started;
}

// ---- Media types ---------------------------------------------------------------------------------

Integer MediaTypeOfProfile(int profile) {
  switch (profile) {
    case 0x08: return 0;    // CD-ROM
    case 0x09: return 1;    // CD-R
    case 0x0A: return 2;    // CD-RW
    case 0x10: return 3;    // DVD-ROM
    case 0x11: return 4;    // DVD-R
    case 0x13: case 0x14: return 5;  // DVD-RW
    case 0x1B: return 6;    // DVD+R
    case 0x1A: return 7;    // DVD+RW
    case 0x2B: return 8;    // DVD+R DL
    case 0x15: case 0x16: return 9;  // DVD-R DL
    case 0x12: return 10;   // DVD-RAM
    case 0x40: return 14;   // BD-ROM
    case 0x41: case 0x42: return 15;  // BD-R
    case 0x43: return 16;   // BD-RE
    case 0xFFFF: return 21; // a file standing in for a disc
    case 0x00: return kNoDisc;
    default: return 20;     // a kind this component does not write
  }
}

Cardinal WritableMediaMask() {
  Cardinal mask = 0;
  for (Integer type : {1, 2, 4, 5, 6, 7, 8, 9, 10, 15, 16, 21}) mask |= Cardinal(1) << (type % 32);
  return mask;
}

bool IsRewritable(Integer type) { return type == 2 || type == 5 || type == 7 || type == 10 || type == 16 || type == 21; }

std::int64_t NominalCapacity(Integer type) {
  switch (type) {
    case 2: return 737280000LL;
    case 5: case 7: return 4700372992LL;
    case 10: return 4700000000LL;
    case 16: return 25025314816LL;
    default: return 0;
  }
}

// ---- The image tool -------------------------------------------------------------------------------

std::string IsoToolPath() { return FindProgram("genisoimage"); }

std::vector<std::string> IsoArguments(const std::string& folder, const std::string& label) {
  // -dvd-video orders VIDEO_TS for set-top players and implies UDF.
  return {"-dvd-video", "-udf", "-V", label, folder};
}

int IsoProgressOfLine(const std::string& line) {
  const std::size_t percent = line.find("% done");
  if (percent == std::string::npos) return -1;
  std::size_t start = percent;
  while (start > 0 && (std::isdigit(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '.')) --start;
  if (start == percent) return -1;
  return static_cast<int>(std::atof(line.substr(start, percent - start).c_str()));
}

void KeepToolLine(std::vector<std::string>& lines, const std::string& line) {
  constexpr std::size_t kMostLines = 40;
  if (line.empty() || IsoProgressOfLine(line) >= 0) return;
  if (lines.size() == kMostLines) lines.erase(lines.begin());
  lines.push_back(line);
}

std::string ToolWords(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += " | ";
    text += line;
  }
  return text.empty() ? std::string("(it said nothing)") : text;
}

std::string LeftOutOfLine(const std::string& line, const std::string& folder) {
  const bool leftOut = line.find(" ignored - continuing") != std::string::npos ||
                       line.find(" - ignoring") != std::string::npos;
  if (!leftOut) return std::string();
  const std::size_t at = line.find(folder + "/");
  if (at == std::string::npos) return std::string();
  std::size_t end = std::string::npos;
  for (const char* tail : {" ignored - continuing", " - ignoring", " is not readable"})
    end = std::min(end, line.find(tail, at));
  return end == std::string::npos ? std::string() : line.substr(at, end - at);
}

std::string ToolFolder(const std::string& folder) {
  std::string text = folder;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

namespace {

// Less room than this left on the image's disk after a failed write means
// the disk filled: more than any one write of the tool.
constexpr std::int64_t kRoomForAWrite = std::int64_t(1) << 20;

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Why the image could not be begun, from the error of creating its file.
HRESULT ImageFileRefused(int error) {
  if (error == ENAMETOOLONG) return ISOMAKER_E_NAMETOOLONG;
  if (IsDiskFullError(error)) return ISOMAKER_E_DISKFULL;
  if (IsFolderGoneError(error)) return ISOMAKER_E_IMAGEFOLDERGONE;
  return E_FAIL;
}

// Why the tool failed, told by the disk rather than by the tool's words:
// the folder it read gone, the image's folder gone, or the image's disk
// without room for one more write (its partial file still there) or named
// full in the tool's last line.
HRESULT ToolFailure(const std::string& folder, const std::string& image, const std::string& lastLine) {
  if (!IsFolder(folder)) return ISOMAKER_E_FOLDERGONE;
  const std::string imageFolder = FolderOf(image);
  if (!IsFolder(imageFolder)) return ISOMAKER_E_IMAGEFOLDERGONE;
  const Int64 free = GetDiskFreeBytes(UTF8ToString(imageFolder));
  if ((free >= 0 && free < kRoomForAWrite) || lastLine.find(std::strerror(ENOSPC)) != std::string::npos ||
      lastLine.find(std::strerror(EDQUOT)) != std::string::npos)
    return ISOMAKER_E_DISKFULL;
  return E_FAIL;
}

// A volume label as the image tool takes it: at most 32 bytes, no control characters.
std::string CleanLabel(const UnicodeString& label) {
  std::string text = UTF8Encode(label);
  std::string clean;
  for (unsigned char c : text)
    if (c >= 0x20 && c != 0x7F) clean += static_cast<char>(c);
  if (clean.size() > 32) clean.resize(32);
  return clean.empty() ? std::string("DVD_VIDEO") : clean;
}

class TEngine : public TComObject<TEngine, IBurnEngine> {
public:
  explicit TEngine(std::vector<TDriveEntry> drives) : drives_(std::move(drives)) {}
  HRESULT GetName(WideString* Name) noexcept override {
    if (!Name) return E_POINTER;
    *Name = u"libburn";
    return S_OK;
  }
  HRESULT GetBurnerCount(Integer* Count) noexcept override {
    if (!Count) return E_POINTER;
    *Count = static_cast<Integer>(drives_.size());
    return S_OK;
  }
  HRESULT GetBurner(Integer Index, IBurner** Burner) noexcept override {
    if (!Burner) return E_POINTER;
    *Burner = nullptr;
    if (Index < 0 || Index >= static_cast<Integer>(drives_.size())) return E_INVALIDARG;
    return CreateBurner(drives_[Index].address, drives_[Index].name, Burner);
  }

private:
  std::vector<TDriveEntry> drives_;
};

class TManager : public TComObject<TManager, IBurnEngineManager, IIsoMaker> {
public:
  HRESULT Initialize() noexcept override {
    try {
      std::vector<TDriveEntry> drives;
      if (StartLibburn()) {
        burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        {
          int scanned = 0;
          TLibburnJob scan([&] { scanned = burn_drive_scan(&infos, &count); });
          while (!scanned) scanned = burn_drive_scan(&infos, &count);
        }
        for (unsigned int i = 0; i < count; ++i) {
          char address[BURN_DRIVE_ADR_LEN] = {0};
          if (burn_drive_get_adr(&infos[i], address) <= 0) continue;
          std::string name = std::string(infos[i].vendor) + " " + infos[i].product;
          while (!name.empty() && name.back() == ' ') name.pop_back();
          drives.push_back({address, name + " (" + address + ")"});
        }
        if (infos) burn_drive_info_free(infos);
      } else {
        Log("libburn could not start: no drives");
      }
      std::lock_guard<std::mutex> guard(gLock);
      for (const std::string& address : gExtraDrives) drives.push_back({address, address});
      engine_ = TComPtr<IBurnEngine>(new TEngine(std::move(drives)));
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT GetEngineCount(Integer* Count) noexcept override {
    if (!Count) return E_POINTER;
    *Count = engine_ ? 1 : 0;
    return S_OK;
  }
  HRESULT GetEngine(Integer Index, IBurnEngine** Engine) noexcept override {
    if (!Engine) return E_POINTER;
    *Engine = nullptr;
    if (!engine_ || Index != 0) return E_INVALIDARG;
    engine_->AddRef();
    *Engine = engine_.Get();
    return S_OK;
  }

  HRESULT MakeIsoImage(const WideString& Folder, const WideString& ImagePath, const WideString& VolumeLabel,
                       IIsoProgressSink* Sink) noexcept override {
    try {
      const std::string tool = IsoToolPath();
      if (tool.empty()) {
        Log("genisoimage is not installed");
        return ISOMAKER_E_TOOLMISSING;
      }
      {
        std::lock_guard<std::mutex> guard(gLock);
        leftOut_.clear();
      }
      const std::string folder = ToolFolder(UTF8Encode(Folder));
      const std::string target = UTF8Encode(ImagePath);
      const std::string partial = target + ".part";
      // The image's file made here first, so that a folder that is not
      // there, a full disk or a name too long is told by its own error.
      {
        const int fd = ::open(partial.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
          const int why = errno;
          Log("cannot create " + partial + ": " + std::strerror(why));
          return ImageFileRefused(why);
        }
        ::close(fd);
      }
      std::vector<std::string> args = IsoArguments(folder, CleanLabel(VolumeLabel));
      args.insert(args.begin(), {"-o", partial});
      // The tool's lines arrive on the reader thread; the sink is called on
      // this thread, which waits for progress or the end.
      TChildProcess child;
      std::mutex lock;
      std::condition_variable changed;
      int percent = 0, shown = 0, status = -1;
      bool done = false;
      std::string error, lastLine, leftOut;
      std::vector<std::string> said;
      if (!child.Start({tool, args, std::string(), -1},
                       [&](const std::string& line) {
                         std::lock_guard<std::mutex> guard(lock);
                         const int p = IsoProgressOfLine(line);
                         if (p >= 0) percent = p;
                         else lastLine = line;
                         if (leftOut.empty()) leftOut = LeftOutOfLine(line, folder);
                         KeepToolLine(said, line);
                         changed.notify_one();
                       },
                       error)) {
        Log("genisoimage: " + error);
        ::unlink(partial.c_str());
        return E_FAIL;
      }
      std::thread waiter([&] {
        const int result = child.Wait();
        std::lock_guard<std::mutex> guard(lock);
        status = result;
        done = true;
        changed.notify_one();
      });
      for (;;) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return done || percent != shown; });
        if (percent != shown) {
          shown = percent;
          guard.unlock();
          if (Sink) Sink->OnProgress(0, std::min(shown, 99));
          continue;
        }
        break;
      }
      waiter.join();
      // A file the tool left out (a link) is not in the image: not the DVD,
      // whether the tool went on or gave up for want of it.
      if (!leftOut.empty()) {
        Log("genisoimage left out " + leftOut + ": " + ToolWords(said));
        ::unlink(partial.c_str());
        std::lock_guard<std::mutex> guard(gLock);
        leftOut_ = leftOut;
        return ISOMAKER_E_FILELEFTOUT;
      }
      if (status != 0) {
        Log("genisoimage failed: " + ToolWords(said));
        const HRESULT why = ToolFailure(folder, partial, lastLine);
        ::unlink(partial.c_str());
        return why;
      }
      // A folder deleted while it was read leaves the tool an image of
      // what it had read by then: not the DVD.
      if (!IsFolder(folder)) {
        Log("the folder went away while its image was made: " + folder);
        ::unlink(partial.c_str());
        return ISOMAKER_E_FOLDERGONE;
      }
      if (::rename(partial.c_str(), target.c_str()) != 0) {
        const int why = errno;
        Log("cannot rename " + partial + ": " + std::strerror(why));
        ::unlink(partial.c_str());
        return IsFolderGoneError(why) ? ISOMAKER_E_IMAGEFOLDERGONE : E_FAIL;
      }
      if (Sink) Sink->OnProgress(0, 100);
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT GetLeftOutFile(WideString* Path) noexcept override {
    if (!Path) return E_POINTER;
    std::lock_guard<std::mutex> guard(gLock);
    *Path = UTF8ToString(leftOut_);
    return S_OK;
  }

private:
  TComPtr<IBurnEngine> engine_;
  std::string leftOut_;  // the file the last image left out (gLock)
};

}  // namespace

}  // namespace taviburn

LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  if (*clsid != CLSID_BurnEngineManager) return CLASS_E_CLASSNOTAVAILABLE;
  return CreateComObject<taviburn::TManager>(*iid, obj);
}

LUMIVO_COMPANION_EXPORT HRESULT TaviBurnAddDrive(const char* Address) {
  if (!Address || std::string(Address).rfind("stdio:/", 0) != 0) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(taviburn::gLock);
  taviburn::gExtraDrives.emplace_back(Address);
  return S_OK;
}
