// TaviBurn.so: a burner of the libburn engine. Each call grabs the drive,
// works and releases it, so the drive is free between calls.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <libburn/libburn.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

#include "companions/TaviBurn/LibburnJob.h"
#include "companions/TaviBurn/TaviBurnInternal.h"
#include "platform/rtl/ChildProcess.h"
#include "platform/rtl/SysUtils.h"

// libburn declares its C interface in the namespace burn for C++.
using namespace burn;

namespace taviburn {

namespace {

constexpr std::int64_t kSector = 2048;
// Writing takes this share of a burn's progress; reading back the rest.
constexpr int kWriteShare = 80;

// A drive grabbed for one operation, released (ejecting when asked) at the end.
class TGrabbedDrive {
public:
  explicit TGrabbedDrive(const std::string& address) {
    if (!StartLibburn() || address.size() >= BURN_DRIVE_ADR_LEN) return;
    char adr[BURN_DRIVE_ADR_LEN] = {0};
    std::memcpy(adr, address.c_str(), address.size());
    if (burn_drive_scan_and_grab(&infos_, adr, 1) == 1 && infos_) drive_ = infos_[0].drive;
    if (!drive_) Log("cannot use the drive " + address);
  }
  ~TGrabbedDrive() {
    if (drive_) burn_drive_release(drive_, eject_ ? 1 : 0);
    if (infos_) burn_drive_info_free(infos_);
  }
  TGrabbedDrive(const TGrabbedDrive&) = delete;
  TGrabbedDrive& operator=(const TGrabbedDrive&) = delete;
  burn_drive* get() const { return drive_; }
  void EjectOnRelease() { eject_ = true; }

private:
  burn_drive_info* infos_ = nullptr;
  burn_drive* drive_ = nullptr;
  bool eject_ = false;
};

int ProfileOf(burn_drive* d) {
  int profile = 0;
  char name[80] = {0};
  if (burn_disc_get_profile(d, &profile, name) <= 0) return 0;
  return profile;
}

Integer MediaTypeOf(burn_drive* d) {
  const burn_disc_status status = burn_disc_get_status(d);
  if (status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY) return kNoDisc;
  return MediaTypeOfProfile(ProfileOf(d));
}

// Overwritable media take new data over old without erasing.
bool IsOverwritable(int profile) {
  return profile == 0x1A || profile == 0x13 || profile == 0x43 || profile == 0x12 || profile == 0xFFFF;
}

// Waits until the drive is idle, handing the progress of the current
// operation (0..1) to onProgress.
void WaitIdle(burn_drive* d, const std::function<void(double)>& onProgress) {
  burn_progress p{};
  while (burn_drive_get_status(d, &p) != BURN_DRIVE_IDLE) {
    if (onProgress && p.sectors > 0) onProgress(std::clamp(double(p.sector) / double(p.sectors), 0.0, 1.0));
    ::usleep(100000);  // libburn is polled; a tenth of a second is its usual pace
  }
}

struct TDigestDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using TDigest = std::unique_ptr<EVP_MD_CTX, TDigestDeleter>;

TDigest NewDigest() {
  TDigest digest(EVP_MD_CTX_new());
  if (digest) EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr);
  return digest;
}

std::array<unsigned char, 32> FinishDigest(EVP_MD_CTX* c) {
  std::array<unsigned char, 32> out{};
  unsigned int n = 0;
  EVP_DigestFinal_ex(c, out.data(), &n);
  return out;
}

// The digest of the first size bytes as the drive reads them back.
bool ReadBackDigest(burn_drive* d, std::int64_t size, std::array<unsigned char, 32>& digest,
                    const std::function<void(double)>& onProgress) {
  TDigest c = NewDigest();
  if (!c) return false;
  constexpr std::int64_t kChunk = 32 * kSector;
  std::vector<char> buffer(kChunk);
  for (std::int64_t done = 0; done < size;) {
    const std::int64_t want = std::min(kChunk, size - done);
    const std::int64_t aligned = (want + kSector - 1) / kSector * kSector;
    off_t got = 0;
    if (burn_read_data(d, done, buffer.data(), aligned, &got, 0) <= 0) return false;
    EVP_DigestUpdate(c.get(), buffer.data(), static_cast<std::size_t>(want));
    done += want;
    if (onProgress) onProgress(double(done) / double(size));
  }
  digest = FinishDigest(c.get());
  return true;
}

// The bytes an ISO 9660 image says it holds (its primary volume
// descriptor: the volume's blocks times the block size); -1 when the file
// is no such image.
std::int64_t DeclaredImageSize(int fd) {
  unsigned char pvd[136] = {0};
  if (::pread(fd, pvd, sizeof pvd, 16 * kSector) != static_cast<ssize_t>(sizeof pvd)) return -1;
  if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0) return -1;
  const std::uint32_t blocks = std::uint32_t(pvd[80]) | std::uint32_t(pvd[81]) << 8 | std::uint32_t(pvd[82]) << 16 |
                               std::uint32_t(pvd[83]) << 24;
  const std::uint32_t blockSize = std::uint32_t(pvd[128]) | std::uint32_t(pvd[129]) << 8;
  return std::int64_t(blocks) * std::int64_t(blockSize);
}

// The regular files below a folder with their sizes, as they were when the
// tool measured it.
using TFileSizes = std::vector<std::pair<std::string, std::int64_t>>;

TFileSizes FilesBelow(const std::string& folder) {
  namespace fs = std::filesystem;
  TFileSizes files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    const auto size = it->file_size(ignored);
    if (!ignored) files.emplace_back(it->path().string(), std::int64_t(size));
  }
  return files;
}

// A file that cannot be read in full now: gone, of another size, or
// refusing to open.
bool Unreadable(const std::string& path, std::int64_t size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  ::close(fd);
  return false;
}

// The first file of what was measured that can no longer be read as it
// was; empty when all still can.
std::string ChangedFile(const TFileSizes& measured) {
  for (const auto& [path, size] : measured)
    if (Unreadable(path, size)) return path;
  return std::string();
}

// A path below folder that one of the tool's lines names ("Read error on
// '<path>'."); empty when none does.
std::string PathInLines(const std::vector<std::string>& lines, const std::string& folder) {
  for (const std::string& line : lines) {
    const std::size_t at = line.find(folder + "/");
    if (at == std::string::npos) continue;
    std::string path = line.substr(at);
    if (const std::size_t quote = path.find_first_of("'\""); quote != std::string::npos) path.resize(quote);
    while (!path.empty() && (path.back() == '.' || path.back() == ' ')) path.pop_back();
    return path;
  }
  return std::string();
}

class TBurner : public TComObject<TBurner, IBurner> {
public:
  TBurner(std::string address, std::string name) : address_(std::move(address)), name_(std::move(name)) {}

  HRESULT GetName(WideString* Name) noexcept override {
    if (!Name) return E_POINTER;
    *Name = UTF8ToString(name_);
    return S_OK;
  }
  HRESULT GetSupportedMedia(Cardinal* Mask) noexcept override {
    if (!Mask) return E_POINTER;
    *Mask = WritableMediaMask();
    return S_OK;
  }
  HRESULT GetMediaType(Integer* Type) noexcept override {
    if (!Type) return E_POINTER;
    TGrabbedDrive drive(address_);
    if (!drive.get()) return BURNER_E_DRIVEGONE;
    *Type = MediaTypeOf(drive.get());
    return S_OK;
  }
  HRESULT GetFreeSpace(Int64* Bytes) noexcept override {
    if (!Bytes) return E_POINTER;
    TGrabbedDrive drive(address_);
    burn_drive* d = drive.get();
    if (!d) return E_FAIL;
    *Bytes = FreeSpace(d);
    return S_OK;
  }
  HRESULT IsBlank(WordBool* Blank) noexcept override {
    if (!Blank) return E_POINTER;
    TGrabbedDrive drive(address_);
    if (!drive.get()) return E_FAIL;
    *Blank = IsBlankDisc(drive.get()) ? WordTrue : 0;
    return S_OK;
  }
  HRESULT Eject() noexcept override {
    TGrabbedDrive drive(address_);
    if (!drive.get()) return E_FAIL;
    drive.EjectOnRelease();
    return S_OK;
  }
  HRESULT SetVolumeLabel(const WideString& Label) noexcept override {
    label_ = UTF8Encode(Label);
    return S_OK;
  }
  HRESULT SetProgressSink(IBurnProgressSink* Sink, Integer) noexcept override {
    progress_ = Sink;
    return S_OK;
  }
  HRESULT SetEraseSink(IBurnEraseSink* Sink, Integer) noexcept override {
    erase_ = Sink;
    return S_OK;
  }
  HRESULT GetFailedFile(WideString* Path) noexcept override {
    if (!Path) return E_POINTER;
    *Path = UTF8ToString(failedFile_);
    return S_OK;
  }

  HRESULT BurnImage(const WideString& ImagePath) noexcept override {
    try {
      failedFile_.clear();
      const std::string path = UTF8Encode(ImagePath);
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        Log("no image at " + path);
        return BURNER_E_SOURCEGONE;
      }
      const auto unreadable = [&](const std::string& why) {
        Log("the image " + path + " " + why);
        failedFile_ = path;
        return BURNER_E_SOURCEUNREADABLE;
      };
      // The image's digest first: what the disc must read back.
      TDigest c = NewDigest();
      if (!c) return E_FAIL;
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return unreadable(std::string("cannot be opened: ") + std::strerror(errno));
      // An image cut since it was made is shorter than it says it is: a
      // disc of it would not play.
      if (const std::int64_t declared = DeclaredImageSize(fd); declared > st.st_size) {
        ::close(fd);
        return unreadable("holds " + std::to_string(st.st_size) + " bytes of the " + std::to_string(declared) +
                          " it declares");
      }
      std::vector<char> buffer(1 << 20);
      std::int64_t read = 0;
      ssize_t n = 0;
      while ((n = ::read(fd, buffer.data(), buffer.size())) > 0 || (n < 0 && errno == EINTR)) {
        if (n < 0) continue;
        EVP_DigestUpdate(c.get(), buffer.data(), n);
        read += n;
      }
      const int readError = n < 0 ? errno : 0;
      ::close(fd);
      if (readError) return unreadable(std::string("cannot be read: ") + std::strerror(readError));
      if (read != st.st_size) return unreadable("changed while it was read");
      const auto expected = FinishDigest(c.get());
      burn_source* source = burn_file_source_new(path.c_str(), nullptr);
      const HRESULT hr = Write(source, st.st_size, [&] { return expected; });
      // The image checked before the drive is blamed: one cut or replaced
      // while it was written is what failed.
      if (FAILED(hr) && hr != BURNER_E_NODISC && hr != BURNER_E_DRIVEGONE && Unreadable(path, st.st_size))
        return unreadable("changed while it was written");
      return hr;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT BurnFolder(const WideString& Folder) noexcept override {
    try {
      failedFile_.clear();
      const std::string tool = IsoToolPath();
      if (tool.empty()) {
        Log("genisoimage is not installed");
        return BURNER_E_TOOLMISSING;
      }
      struct stat st {};
      if (::stat(UTF8Encode(Folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Log("no DVD folder at " + UTF8Encode(Folder));
        return BURNER_E_SOURCEGONE;
      }
      const std::string label = label_.empty() ? std::string("DVD_VIDEO") : label_;
      const std::string folder = ToolFolder(UTF8Encode(Folder));
      std::vector<std::string> args = IsoArguments(folder, label);
      // A file the tool leaves out (a link: it follows none) would not be
      // on the disc: the burn fails naming it rather than burn a DVD
      // without it.
      const auto leftOutOf = [&](const std::string& path, const std::string& words) {
        Log("genisoimage leaves out " + path + " of " + folder + ": " + words);
        failedFile_ = path;
        return BURNER_E_SOURCEUNREADABLE;
      };
      // The image's size in sectors first: the disc must know the track's length.
      std::string sizeText, error, leftOut;
      {
        std::vector<std::string> printArgs = args;
        printArgs.insert(printArgs.begin(), {"-print-size", "-quiet"});
        TChildProcess sizer;
        std::vector<std::string> said;
        const bool measured = sizer.Start({tool, printArgs, std::string(), -1},
                                          [&](const std::string& line) {
                                            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
                                              sizeText = line;
                                            else
                                              KeepToolLine(said, line);
                                            if (leftOut.empty()) leftOut = LeftOutOfLine(line, folder);
                                          },
                                          error) &&
                              sizer.Wait() == 0 && !sizeText.empty();
        if (!leftOut.empty()) return leftOutOf(leftOut, ToolWords(said));
        if (!measured) {
          Log("genisoimage cannot measure " + folder + ": " + (error.empty() ? ToolWords(said) : error));
          return E_FAIL;
        }
      }
      const std::int64_t size = std::atoll(sizeText.c_str()) * kSector;
      // What the tool measured: a file cut or gone before the tool read it
      // gives less than that.
      const TFileSizes measured = FilesBelow(folder);
      // genisoimage -> (digest) -> libburn, through two pipes and a pump.
      int toolPipe[2], burnPipe[2];
      if (::pipe2(toolPipe, O_CLOEXEC) != 0) return E_FAIL;
      if (::pipe2(burnPipe, O_CLOEXEC) != 0) {
        ::close(toolPipe[0]);
        ::close(toolPipe[1]);
        return E_FAIL;
      }
      // The writing reads straight from this pipe: a larger one holds more of
      // the image ahead of the drive (where the system refuses, the usual
      // size serves).
      ::fcntl(burnPipe[1], F_SETPIPE_SZ, 1 << 20);
      TChildProcess tool_;
      std::mutex saidLock;
      std::vector<std::string> said;
      const bool started = tool_.Start({tool, args, std::string(), toolPipe[1]},
                                       [&](const std::string& line) {
                                         std::lock_guard<std::mutex> guard(saidLock);
                                         KeepToolLine(said, line);
                                         if (leftOut.empty()) leftOut = LeftOutOfLine(line, folder);
                                       },
                                       error);
      ::close(toolPipe[1]);
      if (!started) {
        ::close(toolPipe[0]);
        ::close(burnPipe[0]);
        ::close(burnPipe[1]);
        Log("genisoimage: " + error);
        return E_FAIL;
      }
      std::array<unsigned char, 32> streamed{};
      std::atomic<bool> abandon{false};
      // What the tool gave, and whether it came to the end of its output
      // (else the writing stopped taking it).
      std::int64_t given = 0;
      bool toolEnded = false;
      std::thread pump([&, in = toolPipe[0], out = burnPipe[1]] {
        // A reader that went away must not end the program with SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        TDigest c = NewDigest();
        std::vector<char> buffer(1 << 16);
        bool writing = true;
        while (writing) {
          const ssize_t n = ::read(in, buffer.data(), buffer.size());
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            toolEnded = true;
            break;
          }
          given += n;
          if (c) EVP_DigestUpdate(c.get(), buffer.data(), n);
          for (ssize_t off = 0; off < n && writing;) {
            pollfd p{out, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) {
              writing = !abandon.load();
              continue;
            }
            const ssize_t w = ::write(out, buffer.data() + off, n - off);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) writing = false;
            else off += w;
          }
        }
        if (c) streamed = FinishDigest(c.get());
        ::close(in);
        ::close(out);
      });
      // libburn reads its own descriptor (closed with its source); ours goes
      // at once, so the pump sees the reader leave.
      burn_source* source = burn_fd_source_new(::dup(burnPipe[0]), -1, size);
      ::close(burnPipe[0]);
      bool joined = false;
      const HRESULT hr = Write(source, size, [&] {
        pump.join();
        joined = true;
        return streamed;
      });
      if (!joined) {
        abandon = true;
        tool_.Stop();
        pump.join();
      }
      const int toolExit = tool_.Wait();
      const std::string words = [&] {
        std::lock_guard<std::mutex> guard(saidLock);
        return ToolWords(said);
      }();
      // A file left out while the disc was written (made a link since it
      // was measured): the disc does not hold the DVD.
      {
        std::lock_guard<std::mutex> guard(saidLock);
        if (!leftOut.empty()) return leftOutOf(leftOut, words);
      }
      // The source is checked before the drive is blamed: the tool failed
      // on its own, gave less than it measured, or (the writing failed) a
      // file of the folder changed while it was written.
      if (joined) {
        const bool toolFailed = toolEnded && toolExit != 0;
        const bool cameShort = toolEnded && given < size;
        std::string changed = toolFailed || cameShort || FAILED(hr) ? ChangedFile(measured) : std::string();
        if (changed.empty() && toolFailed) {
          std::lock_guard<std::mutex> guard(saidLock);
          changed = PathInLines(said, folder);
        }
        if (toolFailed || cameShort || !changed.empty()) {
          Log("genisoimage " +
              (toolFailed ? "failed" : "gave " + std::to_string(given) + " of " + std::to_string(size) + " bytes") +
              " while " + folder + " was written: " + words);
          if (!changed.empty()) Log("cannot be read as it was measured: " + changed);
          failedFile_ = changed.empty() ? folder : changed;
          return BURNER_E_SOURCEUNREADABLE;
        }
      }
      if (toolExit != 0 && SUCCEEDED(hr)) {
        Log("genisoimage failed: " + words);
        return E_FAIL;
      }
      return hr;
    } catch (...) {
      return E_FAIL;
    }
  }

private:
  // A file standing in for a disc counts as blank only while it holds
  // nothing (libburn offers it as overwritable, always blank).
  bool IsBlankDisc(burn_drive* d) const {
    if (ProfileOf(d) == 0xFFFF) {
      struct stat st {};
      return ::stat(address_.substr(6).c_str(), &st) != 0 || st.st_size == 0;
    }
    return burn_disc_get_status(d) == BURN_DISC_BLANK;
  }

  std::int64_t FreeSpace(burn_drive* d) {
    const int profile = ProfileOf(d);
    std::int64_t space = burn_disc_available_space(d, nullptr);
    if (!IsBlankDisc(d)) {
      // What the disc holds once erased or overwritten.
      if (profile == 0xFFFF) {
        struct stat st {};
        const std::string file = address_.substr(6);
        if (::stat(file.c_str(), &st) == 0) space += st.st_size;
      } else {
        space = std::max<std::int64_t>(space, NominalCapacity(MediaTypeOfProfile(profile)));
      }
    }
    return space;
  }

  // Prepares the disc (erasing a rewritable one that holds data), writes the
  // source and reads it back; expected gives the digest the source had.
  HRESULT Write(burn_source* source, std::int64_t size,
                const std::function<std::array<unsigned char, 32>()>& expected) {
    if (!source) return E_FAIL;
    TGrabbedDrive drive(address_);
    burn_drive* d = drive.get();
    if (!d) {
      burn_source_free(source);
      return BURNER_E_DRIVEGONE;
    }
    const burn_disc_status status = burn_disc_get_status(d);
    if (status == BURN_DISC_EMPTY || status == BURN_DISC_UNREADY) {
      burn_source_free(source);
      Log("no disc in " + name_);
      return BURNER_E_NODISC;
    }
    const int profile = ProfileOf(d);
    // Told before anything is erased: a disc too small keeps what it holds.
    if (const std::int64_t room = FreeSpace(d); room >= 0 && room < size) {
      burn_source_free(source);
      Log("the disc in " + name_ + " has room for " + std::to_string(room) + " bytes, " + std::to_string(size) +
          " are needed");
      return BURNER_E_DISCTOOSMALL;
    }
    if (status != BURN_DISC_BLANK) {
      if (burn_disc_erasable(d) && !IsOverwritable(profile)) {
        if (erase_) erase_->OnErase(0, 1);
        {
          TLibburnJob erase([d] { burn_disc_erase(d, 1); });
          WaitIdle(d, nullptr);
        }
        if (erase_) erase_->OnErase(0, 2);
      } else if (!IsOverwritable(profile)) {
        // A write-once disc with data: a DVD written after it would not play.
        burn_source_free(source);
        Log("the disc in " + name_ + " is not blank");
        return BURNER_E_NOTBLANK;
      }
    }
    // The track reads the source itself: libburn's fifo would add a thread
    // that takes itself off libburn's list of jobs on its own schedule, with
    // no lock against the writing thread doing the same (see LibburnJob.h).
    burn_disc* disc = burn_disc_create();
    burn_session* session = burn_session_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    burn_track* track = burn_track_create();
    burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    const bool sourced = burn_track_set_source(track, source) == BURN_SOURCE_OK;
    burn_session_add_track(session, track, BURN_POS_END);
    burn_source_free(source);
    burn_write_opts* options = burn_write_opts_new(d);
    burn_write_opts_set_perform_opc(options, 0);
    burn_write_opts_set_multi(options, 0);
    burn_write_opts_set_underrun_proof(options, 1);
    char reasons[BURN_REASONS_LEN] = {0};
    bool wrote = false;  // the writing began: a failure from here on is the drive's
    bool ok = sourced && burn_write_opts_auto_write_type(options, disc, reasons, 0) != BURN_WRITE_NONE;
    if (!ok) Log(std::string("cannot write to ") + name_ + ": " + reasons);
    if (ok) {
      burn_drive_set_speed(d, 0, 0);  // the best the drive and disc allow
      wrote = true;
      TLibburnJob write([options, disc] { burn_disc_write(options, disc); });
      WaitIdle(d, [&](double f) { Report(static_cast<int>(f * kWriteShare)); });
      ok = burn_drive_wrote_well(d) != 0;
      if (!ok) Log("writing to " + name_ + " failed");
    }
    burn_write_opts_free(options);
    burn_track_free(track);
    burn_session_free(session);
    burn_disc_free(disc);
    const auto wanted = expected();
    if (!ok) return sourced && wrote ? BURNER_E_WRITEFAILED : E_FAIL;
    std::array<unsigned char, 32> readBack{};
    if (!ReadBackDigest(d, size, readBack,
                        [&](double f) { Report(kWriteShare + static_cast<int>(f * (100 - kWriteShare))); }) ||
        readBack != wanted) {
      Log("the disc in " + name_ + " does not read back what was written");
      return BURNER_E_VERIFYFAILED;
    }
    Report(100);
    return S_OK;
  }

  void Report(int percent) {
    if (progress_ && percent != lastPercent_) {
      lastPercent_ = percent;
      progress_->OnProgress(0, percent);
    }
  }

  std::string address_;
  std::string name_;
  std::string label_;
  std::string failedFile_;  // the last burn's file that could not be read
  TComPtr<IBurnProgressSink> progress_;
  TComPtr<IBurnEraseSink> erase_;
  int lastPercent_ = -1;
};

}  // namespace

HRESULT CreateBurner(const std::string& address, const std::string& name, IBurner** burner) {
  if (!burner) return E_POINTER;
  *burner = nullptr;
  try {
    auto* object = new TBurner(address, name);
    object->AddRef();
    const HRESULT hr = object->QueryInterface(IBurner::InterfaceId, reinterpret_cast<void**>(burner));
    object->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace taviburn
