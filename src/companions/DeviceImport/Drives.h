#pragma once
// Inside DeviceImport.so: the drives side of the device manager. A drive is
// a mounted removable medium (an optical disc, a memory card, a USB stick):
// the mounts of /proc/self/mountinfo whose block device udev reports as
// optical or removable. Its "letter" is its mount point; its files are found
// by walking the mounted folder, sorted into photos and videos by the
// manager's two filters.
//
// Threads: the calls come from the program's main thread. After OpenDrives a
// watching thread of the component waits for the mount table to change and
// calls IDriveNotify (event driveRemoved, the mount point) once for each
// drive that went; it is stopped and joined by Close, by OpenDrives again and
// by the destructor, so no notification arrives after those return. Close
// and the destructor must not be called from inside a notification.
//
// Lifetimes: the listing is the one the last OpenDrives made; a drive handed
// out stays usable after it was removed (its file list is then empty). The
// filters are shared with the drives handed out: a change is seen by their
// next GetCount.
#include <memory>
#include <string>
#include <vector>

#include "companions/include/DeviceImport_TLB.h"

namespace deviceimport {

// One mount of a mount table (the fields the drives need).
struct TMountEntry {
  unsigned major = 0;
  unsigned minor = 0;
  std::string mountPoint;  // octal escapes of the table decoded
  std::string fsType;
  std::string source;
};

// The mounts of a mountinfo text, in its order; malformed lines are skipped.
std::vector<TMountEntry> ParseMountInfo(const std::string& text);

// Where the mounts come from: the system's table and udev, or a test's
// table file with the mount points that count as removable.
struct TMountSource {
  std::string mountInfoPath = "/proc/self/mountinfo";
  bool test = false;
  std::vector<std::string> removable;  // test only
};

// The source OpenDrives uses now (the test hook's, when one is set).
TMountSource CurrentMountSource();

// A listed drive.
struct TDriveInfo {
  std::string mountPoint;
  std::string name;  // the file system's label, else the mount point's last part
};

// The removable mounts of the table text read from source, in table order,
// each mount point once.
std::vector<TDriveInfo> ListDrives(const TMountSource& source, const std::string& table);

// The file kinds of a drive's file list and of SetFileFilter.
enum : Integer { driveFilePhoto = 0, driveFileVideo = 1 };

// The manager's two filters, shared with its drives under their lock.
struct TDriveFilters;
std::shared_ptr<TDriveFilters> MakeDriveFilters();
// Kind's files are those matching the first pair of Filter (as the file
// dialogs take it: "description|patterns|..."; a pair without patterns takes
// every file); a kind without a filter lists none. A file matching both
// kinds is a photo.
void SetDriveFilter(TDriveFilters& filters, Integer Kind, const WideString& Filter);

// Makes the IDevice (also IDeviceFileList) of a drive.
TComPtr<IDevice> MakeDrive(const TDriveInfo& info, std::shared_ptr<TDriveFilters> filters);

class TDriveSide {
public:
  TDriveSide();
  ~TDriveSide();
  TDriveSide(const TDriveSide&) = delete;
  TDriveSide& operator=(const TDriveSide&) = delete;

  // Kinds: driveKindsRemovable.
  HRESULT OpenDrives(Integer Kinds) noexcept;
  HRESULT SetFileFilter(Integer Kind, const WideString& Filter) noexcept;
  HRESULT SetNotify(IDriveNotify* Notify) noexcept;
  HRESULT GetDriveCount(Integer Kind, Integer* Count) noexcept;
  HRESULT GetDrive(Integer Kind, Integer Index, IDevice** Drive) noexcept;
  // Stops watching and forgets the drives and the notification target.
  void Close() noexcept;

private:
  struct TWatch;
  std::shared_ptr<TDriveFilters> filters_;
  std::vector<TDriveInfo> drives_;
  std::shared_ptr<TWatch> watch_;
};

}  // namespace deviceimport
