// DeviceImport.so: which drives there are (the mount table and udev), and
// the thread that watches the mount table for drives going away.
#include "companions/DeviceImport/Drives.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "companions/DeviceImport/DeviceImportInternal.h"
#include "core/CompanionModule.h"
#include "platform/rtl/SysUtils.h"

namespace deviceimport {

namespace {

// "\040" and the like, as the kernel writes blanks and backslashes in paths.
std::string DecodeOctal(const std::string& field) {
  // Takes a backslash as an escape only when three octal digits follow, otherwise copies it as it
  // is. For "My\040Disk" the digits give 0 * 64 + 4 * 8 + 0 = 32, a blank, and the result is "My
  // Disk".
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + i + 1, field.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// One deleter for both udev types; each overload drops one reference.
struct TUdevRelease {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <class T>
using TUdevPtr = std::unique_ptr<T, TUdevRelease>;

bool IsTrue(const char* value) { return value && std::strcmp(value, "1") == 0; }

// Whether udev reports the mount's block device as optical or removable
// (a USB disk counts, whatever its removable flag says); label gets the file
// system's label when there is one.
bool RemovableMount(udev* u, const TMountEntry& mount, std::string& label) {
  // Major 0 marks file systems without a device of their own, such as proc or tmpfs, so udev has
  // nothing to look up.
  if (mount.major == 0) return false;  // no block device behind it
  TUdevPtr<udev_device> device(udev_device_new_from_devnum(u, 'b', makedev(mount.major, mount.minor)));
  if (!device) return false;
  // The label is set before the drive is known to be removable; ListDrives uses it only when the
  // answer is true.
  if (const char* value = udev_device_get_property_value(device.get(), "ID_FS_LABEL")) label = value;
  if (IsTrue(udev_device_get_property_value(device.get(), "ID_CDROM"))) return true;
  const char* bus = udev_device_get_property_value(device.get(), "ID_BUS");
  if (bus && std::strcmp(bus, "usb") == 0) return true;
  // A partition's flag is on its disk; the disk is owned by the partition.
  udev_device* disk = device.get();
  const char* type = udev_device_get_devtype(disk);
  if (type && std::strcmp(type, "partition") == 0)
    disk = udev_device_get_parent_with_subsystem_devtype(disk, "block", "disk");
  return disk && IsTrue(udev_device_get_sysattr_value(disk, "removable"));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads an open table from its start (the kernel's mount table is read
// through the descriptor it is watched by).
std::string ReadFrom(int fd) {
  // pread takes its own offset and leaves the descriptor's position alone, so the same descriptor
  // gives the whole table at each call. The loop runs until a read returns nothing, as the table
  // may exceed one buffer.
  std::string text;
  char buffer[8192];
  off_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return text;
}

// Owns one descriptor and closes it once; copying is ruled out because two owners would close the
// same number twice. A negative value, from a failed open, is kept for the caller to test.
struct TFd {
  int fd = -1;
  explicit TFd(int value) : fd(value) {}
  ~TFd() {
    if (fd >= 0) ::close(fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
};

// The test hook's source, when set.
std::mutex gSourceLock;
// Callers hold gSourceLock while they use the reference. An empty pointer means the real mount
// table is in use.
std::unique_ptr<TMountSource>& TestSource() {
  static std::unique_ptr<TMountSource> source;
  return source;
}

}  // namespace

// Splits each line at blanks, which works because blanks inside paths are written as octal
// escapes. Lines that don't fit the layout are skipped, not reported as errors.
std::vector<TMountEntry> ParseMountInfo(const std::string& text) {
  std::vector<TMountEntry> mounts;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    const auto dash = std::find(f.begin(), f.end(), "-");
    // The optional fields vary in number, so type and source are found from the dash. In "36 35
    // 8:17 / /media/usb rw shared:1 - vfat /dev/sdb1 rw" the dash is field 7, making field 8 the
    // type and field 9 the source; without "shared:1" each moves down by one.
    if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3) continue;
    TMountEntry mount;
    if (std::sscanf(f[2].c_str(), "%u:%u", &mount.major, &mount.minor) != 2) continue;
    mount.mountPoint = DecodeOctal(f[4]);
    mount.fsType = *(dash + 1);
    mount.source = DecodeOctal(*(dash + 2));
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

// Returns a copy, so the caller can go on using it without the lock while the test hook sets
// another source.
TMountSource CurrentMountSource() {
  std::lock_guard<std::mutex> guard(gSourceLock);
  return TestSource() ? *TestSource() : TMountSource();
}

// Turns a table's text into the removable drives, in table order. OpenDrives and the watching
// thread both use it, so the two agree on what counts as a drive. With a test source udev isn't
// opened and the source's own list decides.
std::vector<TDriveInfo> ListDrives(const TMountSource& source, const std::string& table) {
  std::vector<TDriveInfo> drives;
  TUdevPtr<udev> u(source.test ? nullptr : udev_new());
  for (const TMountEntry& mount : ParseMountInfo(table)) {
    // A mount point can appear more than once when mounts are stacked; the first removable entry
    // stands for it.
    if (std::any_of(drives.begin(), drives.end(), [&](const TDriveInfo& d) { return d.mountPoint == mount.mountPoint; }))
      continue;
    std::string label;
    const bool removable =
        source.test ? std::find(source.removable.begin(), source.removable.end(), mount.mountPoint) !=
                          source.removable.end()
                    : u && RemovableMount(u.get(), mount, label);
    if (!removable) continue;
    TDriveInfo drive;
    drive.mountPoint = mount.mountPoint;
    // The label wins, then the folder's name: "/media/usb" without a label becomes "usb". For "/"
    // the file name is empty, so the next line falls back to the mount point.
    drive.name = !label.empty() ? label : std::filesystem::path(mount.mountPoint).filename().string();
    if (drive.name.empty()) drive.name = mount.mountPoint;
    drives.push_back(std::move(drive));
  }
  return drives;
}

// ---- the watching thread ------------------------------------------------------------------------

// Where notifications go; shared with the watching thread.
struct TNotifyTarget {
  std::mutex lock;
  TComPtr<IDriveNotify> notify;
};

// Watches one source from Start to Stop on its own thread. known is filled before Start and
// touched only by that thread afterwards, so it needs no lock; target is shared with other threads
// and has one. The stop event is never drained, so a stopped watch can't be started again and
// OpenDrives makes a new one.
struct TDriveSide::TWatch {
  std::shared_ptr<TNotifyTarget> target = std::make_shared<TNotifyTarget>();
  TMountSource source;
  std::vector<std::string> known;  // mount points of the drives seen last
  TFd stop{::eventfd(0, EFD_CLOEXEC)};
  std::unique_ptr<TFd> table;    // the kernel's table, polled
  std::unique_ptr<TFd> changes;  // inotify on a test table's folder
  std::thread thread;

  // The thread uses the members below and above, so it must be joined before they are destroyed.
  ~TWatch() { Stop(); }

  // Starts following source; false when the table cannot be watched.
  bool Start() {
    if (stop.fd < 0) return false;
    if (source.test) {
      changes = std::make_unique<TFd>(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
      // The folder is watched rather than the file, so a table replaced by a rename is noticed
      // too. A bare file name has an empty parent, for which "." is used.
      const std::string folder = std::filesystem::path(source.mountInfoPath).parent_path().string();
      if (changes->fd < 0 ||
          ::inotify_add_watch(changes->fd, folder.empty() ? "." : folder.c_str(),
                              IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM) < 0)
        return false;
    } else {
      table = std::make_unique<TFd>(::open(source.mountInfoPath.c_str(), O_RDONLY | O_CLOEXEC));
      if (table->fd < 0) return false;
      ReadFrom(table->fd);  // the change event is armed by a read
    }
    thread = std::thread([this] { Run(); });
    return true;
  }

  // Wakes the poll through the event and waits for the thread to end. It does nothing when no
  // thread was started or it was already joined. Because it joins, it must not be called from the
  // watching thread, which includes the OnDriveNotify handler.
  void Stop() {
    if (!thread.joinable()) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop.fd, &one, sizeof one);
    thread.join();
  }

  std::string Read() const { return source.test ? ReadFile(source.mountInfoPath) : ReadFrom(table->fd); }

  void Run() {
    pollfd fds[2] = {{stop.fd, POLLIN, 0},
                     source.test ? pollfd{changes->fd, POLLIN, 0} : pollfd{table->fd, POLLPRI | POLLERR, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        Log("the mount table can no longer be watched");
        return;
      }
      // Stop is looked at first, so a pending table change is not handled once the watch is to
      // end.
      if (fds[0].revents) return;
      if (!fds[1].revents) continue;
      if (source.test) {
        char events[4096];
        // Empties the queue, or poll would return at once for the same events. The descriptor is
        // non-blocking, so the loop ends when nothing is left, and a burst of events leads to one
        // reading of the table.
        while (::read(changes->fd, events, sizeof events) > 0) {
        }
      }
      try {
        // If reading or listing throws, known is still the old set, so the next change is compared
        // with the last good state.
        Changed(ListDrives(source, Read()));
      } catch (...) {
        Log("the mount table could not be read");
      }
    }
  }

  // Tells of each drive seen before and gone now, once.
  void Changed(const std::vector<TDriveInfo>& now) {
    std::vector<std::string> gone;
    for (const std::string& point : known)
      if (std::none_of(now.begin(), now.end(), [&](const TDriveInfo& d) { return d.mountPoint == point; }))
        gone.push_back(point);
    // known is replaced before anyone is told, which is why a drive is reported once. With known
    // {a, b} and now {b, c}, a is reported and known becomes {b, c}; c arrives silently and is
    // reported only when it goes.
    known.clear();
    for (const TDriveInfo& drive : now) known.push_back(drive.mountPoint);
    for (const std::string& point : gone) {
      TComPtr<IDriveNotify> notify;
      {
        std::lock_guard<std::mutex> guard(target->lock);
        // The pointer is copied under the lock and called after it is released, so a handler that
        // calls SetNotify doesn't deadlock on this mutex.
        notify = target->notify;
      }
      if (notify) notify->OnDriveNotify(driveRemoved, UTF8ToString(point), 0);
    }
  }
};

// ---- the manager's drive calls -------------------------------------------------------------------

TDriveSide::TDriveSide() : filters_(MakeDriveFilters()), watch_(std::make_shared<TWatch>()) {}

// Close joins the thread, so no notification runs once the object is gone.
TDriveSide::~TDriveSide() { Close(); }

// Stops the old watch, lists the drives once and starts a new watch with that list as its known
// set. The notify target is handed on, so a receiver set before this call stays registered.
// drives_ changes only here and in Close; the watching thread never updates it.
HRESULT TDriveSide::OpenDrives(Integer Kinds) noexcept {
  if (Kinds != driveKindsRemovable) return E_INVALIDARG;
  try {
    std::shared_ptr<TNotifyTarget> target = watch_->target;
    watch_->Stop();
    auto watch = std::make_shared<TWatch>();
    watch->target = std::move(target);
    watch->source = CurrentMountSource();
    std::string table;
    if (watch->source.test) {
      table = ReadFile(watch->source.mountInfoPath);
    } else {
      TFd fd(::open(watch->source.mountInfoPath.c_str(), O_RDONLY | O_CLOEXEC));
      if (fd.fd < 0) return E_FAIL;
      table = ReadFrom(fd.fd);
    }
    drives_ = ListDrives(watch->source, table);
    for (const TDriveInfo& drive : drives_) watch->known.push_back(drive.mountPoint);
    // A failed watch doesn't fail the call: the drives are listed and usable, just without removal
    // notices. The watch is still kept, as the other methods need watch_ and its target.
    if (!watch->Start()) Log("the mount table cannot be watched: removed drives go unnoticed");
    watch_ = std::move(watch);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT TDriveSide::SetFileFilter(Integer Kind, const WideString& Filter) noexcept {
  // SetDriveFilter would treat an unknown kind as video, so it is turned away here.
  if (Kind != driveFilePhoto && Kind != driveFileVideo) return E_INVALIDARG;
  try {
    SetDriveFilter(*filters_, Kind, Filter);
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// Works before OpenDrives as well, since the constructor already makes a watch with a target. Null
// ends the notifications.
HRESULT TDriveSide::SetNotify(IDriveNotify* Notify) noexcept {
  std::lock_guard<std::mutex> guard(watch_->target->lock);
  watch_->target->notify = Notify;
  return S_OK;
}

HRESULT TDriveSide::GetDriveCount(Integer Kind, Integer* Count) noexcept {
  if (!Count) return E_POINTER;
  *Count = 0;
  if (Kind != devKindDrive) return E_INVALIDARG;
  *Count = static_cast<Integer>(drives_.size());
  return S_OK;
}

// Each call makes a new object, even for the same index, and Detach passes its reference to the
// caller, who must release it. Indexes refer to the list of the last OpenDrives, so a drive
// unplugged since then can still be asked for.
HRESULT TDriveSide::GetDrive(Integer Kind, Integer Index, IDevice** Drive) noexcept {
  if (!Drive) return E_POINTER;
  *Drive = nullptr;
  if (Kind != devKindDrive || Index < 0 || Index >= static_cast<Integer>(drives_.size())) return E_INVALIDARG;
  try {
    *Drive = MakeDrive(drives_[Index], filters_).Detach();
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// The thread is joined before the receiver is cleared and without the target's lock held: Changed
// takes that lock, so joining under it could wait forever.
void TDriveSide::Close() noexcept {
  watch_->Stop();
  drives_.clear();
  std::lock_guard<std::mutex> guard(watch_->target->lock);
  watch_->target->notify = nullptr;
}

}  // namespace deviceimport

// Sets a file to stand in for the mount table, with the removable mount points one per line:
// "/media/a\n/media/b" names two, and empty lines are skipped. A null MountInfo goes back to the
// real table. OpenDrives copies the source, so a change takes effect at its next call and a
// running watch keeps its own.
LUMIVO_COMPANION_EXPORT HRESULT DeviceImportTestDrives(const char* MountInfo, const char* Removable) {
  using namespace deviceimport;
  try {
    std::lock_guard<std::mutex> guard(gSourceLock);
    if (!MountInfo) {
      TestSource().reset();
      return S_OK;
    }
    auto source = std::make_unique<TMountSource>();
    source->mountInfoPath = MountInfo;
    source->test = true;
    std::istringstream lines(Removable ? Removable : "");
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) source->removable.push_back(line);
    // The source is built in full before it is stored, so a throw on the way leaves the earlier
    // one in force.
    TestSource() = std::move(source);
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}
