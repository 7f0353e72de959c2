// DeviceImport.so: the device manager, the devices it hands out and the
// module's entry point.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "companions/DeviceImport/DeviceImportInternal.h"
#include "companions/DeviceImport/Drives.h"
#include "core/CompanionModule.h"
#include "platform/rtl/SysUtils.h"

namespace deviceimport {

namespace {

// What a device is and how it is set; shared by every IDevice handed out for
// it, so a setting made through one is seen through the next.
struct TDeviceRecord {
  TVideoDeviceInfo info;
  std::mutex lock;
  Integer audioMode = devAudioNone;
  Integer externalDevice = 0;
  Integer externalInput = 0;
};

class TDevice : public TComObject<TDevice, IDevice> {
public:
  explicit TDevice(std::shared_ptr<TDeviceRecord> record) : record_(std::move(record)) {}

  HRESULT GetType(Integer* Type) noexcept override {
    if (!Type) return E_POINTER;
    if (Fails("GetType")) return E_FAIL;
    *Type = record_->info.type;
    return S_OK;
  }
  HRESULT GetName(WideString* Name) noexcept override {
    if (!Name) return E_POINTER;
    if (Fails("GetName")) return E_FAIL;
    return Text(record_->info.name, Name);
  }
  HRESULT GetInfo(Integer What, WideString* Text) noexcept override {
    if (!Text) return E_POINTER;
    if (What != 0) return E_INVALIDARG;
    if (Fails("GetInfo")) return E_FAIL;
    return this->Text(record_->info.listText, Text);
  }
  HRESULT GetAudioInfo(Integer What, Integer* Value) noexcept override {
    if (!Value) return E_POINTER;
    if (Fails("GetAudioInfo")) return E_FAIL;
    std::lock_guard<std::mutex> guard(record_->lock);
    if (What == devAudioInfoHasOwn) {
      *Value = record_->info.ownAudio ? 1 : 0;
    } else if (What == devAudioInfoMode) {
      *Value = record_->audioMode;
    } else {
      return E_INVALIDARG;
    }
    return S_OK;
  }
  HRESULT SetAudioMode(Integer Mode) noexcept override {
    if (Fails("SetAudioMode")) return E_FAIL;
    if (Mode != devAudioNone && Mode != devAudioOwn && Mode != devAudioExternal) return E_INVALIDARG;
    if (Mode == devAudioOwn && !record_->info.ownAudio) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(record_->lock);
    record_->audioMode = Mode;
    return S_OK;
  }
  HRESULT GetExternalAudio(Integer* Device, Integer* Input) noexcept override {
    if (!Device || !Input) return E_POINTER;
    if (Fails("GetExternalAudio")) return E_FAIL;
    std::lock_guard<std::mutex> guard(record_->lock);
    *Device = record_->externalDevice;
    *Input = record_->externalInput;
    return S_OK;
  }
  HRESULT SetExternalAudio(Integer Device, Integer Input) noexcept override {
    if (Fails("SetExternalAudio")) return E_FAIL;
    // No audio device answers a negative index (a settings dialog without
    // audio devices may send one).
    if (Device < 0 || Input < 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(record_->lock);
    record_->externalDevice = Device;
    record_->externalInput = Input;
    return S_OK;
  }

private:
  bool Fails(const char* call) const { return record_->info.test && TestCallFails(record_->info.name, call); }
  static HRESULT Text(const std::string& utf8, WideString* out) noexcept {
    try {
      *out = UTF8ToString(utf8);
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  std::shared_ptr<TDeviceRecord> record_;
};

class TManager : public TComObject<TManager, IDeviceManager2> {
  // ---- drives: mounted removable media (Drives.h); the manager answers
  // IDeviceManager through IDeviceManager2.
public:
  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override {
    if (obj && iid == IDeviceManager::InterfaceId) {
      *obj = static_cast<IDeviceManager*>(this);
      AddRef();
      return S_OK;
    }
    return TComObject::QueryInterface(iid, obj);
  }
  HRESULT OpenDrives(Integer Kinds) noexcept override { return drives_.OpenDrives(Kinds); }
  HRESULT SetFileFilter(Integer Kind, const WideString& Filter) noexcept override {
    return drives_.SetFileFilter(Kind, Filter);
  }
  HRESULT SetNotify(IDriveNotify* Notify) noexcept override { return drives_.SetNotify(Notify); }
  HRESULT GetDriveCount(Integer Kind, Integer* Count) noexcept override { return drives_.GetDriveCount(Kind, Count); }
  HRESULT GetDrive(Integer Kind, Integer Index, IDevice** Drive) noexcept override {
    return drives_.GetDrive(Kind, Index, Drive);
  }
private:
  TDriveSide drives_;
  // ---- end of drives

public:
  HRESULT Initialize() noexcept override {
    try {
      std::vector<TVideoDeviceInfo> found = ListV4L2Devices("/dev");
      if (TestDevicesEnabled())
        for (TVideoDeviceInfo& info : ListTestDevices()) found.push_back(std::move(info));
      // A device listed before keeps its record (and its settings).
      std::vector<std::shared_ptr<TDeviceRecord>> devices;
      for (TVideoDeviceInfo& info : found) {
        std::shared_ptr<TDeviceRecord> record;
        for (const auto& old : video_)
          if (old->info.name == info.name) record = old;
        if (!record) {
          record = std::make_shared<TDeviceRecord>();
          record->audioMode = info.ownAudio ? devAudioOwn : devAudioNone;
        }
        record->info = std::move(info);
        devices.push_back(std::move(record));
      }
      video_ = std::move(devices);
      selected_ = -1;
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT Uninitialize() noexcept override {
    drives_.Close();
    video_.clear();
    selected_ = -1;
    return S_OK;
  }
  HRESULT GetDeviceCount(Integer Kind, Integer* Count) noexcept override {
    if (!Count) return E_POINTER;
    *Count = 0;
    if (Kind != devKindVideo) return E_NOTIMPL;  // this component lists video devices only
    *Count = static_cast<Integer>(video_.size());
    return S_OK;
  }
  HRESULT GetDevice(Integer Index, Integer Kind, IDevice** Device) noexcept override {
    if (!Device) return E_POINTER;
    *Device = nullptr;
    if (Kind != devKindVideo) return E_NOTIMPL;
    if (Index < 0 || Index >= static_cast<Integer>(video_.size())) return E_INVALIDARG;
    try {
      TComPtr<IDevice> device(new TDevice(video_[Index]));
      *Device = device.Detach();
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT SelectDevice(Integer Index) noexcept override {
    if (Index < 0 || Index >= static_cast<Integer>(video_.size())) return E_INVALIDARG;
    selected_ = Index;
    return S_OK;
  }
  HRESULT SetDataFolder(const WideString& Folder) noexcept override {
    try {
      dataFolder_ = Folder;
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

private:
  std::vector<std::shared_ptr<TDeviceRecord>> video_;
  Integer selected_ = -1;
  WideString dataFolder_;
};

}  // namespace

}  // namespace deviceimport

LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  if (*clsid == CLSID_DeviceManager) return CreateComObject<deviceimport::TManager>(*iid, obj);
  return CLASS_E_CLASSNOTAVAILABLE;
}
