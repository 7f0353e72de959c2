// DeviceImport.so: the device manager, the devices it hands out and the
// module's entry point.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "companions/DeviceImport/AudioCapture.h"
#include "companions/DeviceImport/DeviceImportInternal.h"
#include "companions/DeviceImport/Drives.h"
#include "companions/DeviceImport/TvCountries.h"
#include "core/CompanionModule.h"
#include "platform/rtl/SysUtils.h"

namespace deviceimport {

namespace {

// The device calls; Derived adds the interfaces of its kind.
template <class Derived, class... More>
class TDeviceBase : public TComObject<Derived, IDevice, More...> {
public:
  explicit TDeviceBase(std::shared_ptr<TDeviceRecord> record) : record_(std::move(record)) {}

  // The getters check their pointers first, then ask Fails, and take the record's lock last. Fails
  // takes the test lock, so keeping it outside the record's lock avoids holding both at once.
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
    // The parameter hides the method of the same name, hence the this.
    return this->Text(record_->info.listText, Text);
  }
  HRESULT GetAudioInfo(Integer What, Integer* Value) noexcept override {
    if (!Value) return E_POINTER;
    if (Fails("GetAudioInfo")) return E_FAIL;
    // The lock covers info as well as the settings, because DeviceRecord replaces info under it
    // when the device is listed again.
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
    // A device without sound of its own cannot be switched to it; the record keeps its former
    // mode.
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
    // Both halves change under one lock, so GetExternalAudio cannot return a new device with an
    // old input.
    record_->externalDevice = Device;
    record_->externalInput = Input;
    return S_OK;
  }

protected:
  // The test flag is looked at first, so a V4L2 node's calls do not touch the table of test states
  // or its lock.
  bool Fails(const char* call) const { return record_->info.test && TestCallFails(record_->info.name, call); }
  // Converting the text allocates and may throw; an exception leaving a noexcept method would end
  // the program, so it becomes a result code here.
  static HRESULT Text(const std::string& utf8, WideString* out) noexcept {
    try {
      *out = UTF8ToString(utf8);
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  // Shared with the manager and the table of records. A device that is still held keeps its record
  // alive after Uninitialize has emptied the manager's lists.
  std::shared_ptr<TDeviceRecord> record_;
};

class TDevice : public TDeviceBase<TDevice> {
public:
  using TDeviceBase::TDeviceBase;
};

// A TV tuner: its sources, standards and country.
class TTunerDevice : public TDeviceBase<TTunerDevice, IDeviceATV> {
public:
  using TDeviceBase::TDeviceBase;

  HRESULT GetSources(Integer* Mask) noexcept override {
    if (!Mask) return E_POINTER;
    if (Fails("GetSources")) return E_FAIL;
    *Mask = record_->info.sources;
    return S_OK;
  }
  HRESULT GetStandards(Integer* Mask) noexcept override {
    if (!Mask) return E_POINTER;
    if (Fails("GetStandards")) return E_FAIL;
    *Mask = record_->info.standards;
    return S_OK;
  }
  HRESULT SetCountry(Integer Index) noexcept override {
    if (Fails("SetCountry")) return E_FAIL;
    ATV_COUNTRY_STANDARD record;
    // Looked up just to check the index; the table's record itself is not kept, as GetCountry
    // reads it again by index.
    if (!CountryRecord(Index, record)) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(record_->lock);
    record_->country = Index;
    // 0 means the country's own standard, so a standard chosen under the former country does not
    // carry over to the new one.
    record_->standard = 0;
    return S_OK;
  }
  HRESULT GetCountry(Integer* Index, ATV_COUNTRY_STANDARD* Standard) noexcept override {
    if (!Index || !Standard) return E_POINTER;
    if (Fails("GetCountry")) return E_FAIL;
    std::lock_guard<std::mutex> guard(record_->lock);
    // Fills the caller's record from the table first; a standard set on the device then replaces
    // the one of the country. Index is written last, so it stays untouched when the lookup fails.
    if (!CountryRecord(record_->country, *Standard)) return E_FAIL;
    if (record_->standard != 0) Standard->Standard = record_->standard;
    *Index = record_->country;
    return S_OK;
  }
  HRESULT GetCountryName(Integer Index, WideString* Code, WideString* Name) noexcept override {
    if (!Code || !Name) return E_POINTER;
    ATV_COUNTRY_STANDARD record;
    if (!CountryRecord(Index, record)) return E_INVALIDARG;
    try {
      *Code = record.Code;
      *Name = record.Name;
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT GetCountryStandard(Integer Index, ATV_COUNTRY_STANDARD* Standard) noexcept override {
    if (!Standard) return E_POINTER;
    return CountryRecord(Index, *Standard) ? S_OK : E_INVALIDARG;
  }
  HRESULT GetCountryCount(Integer* Count) noexcept override {
    if (!Count) return E_POINTER;
    *Count = static_cast<Integer>(TvCountries().countries.size());
    return *Count > 0 ? S_OK : E_FAIL;  // no countries file
  }
  HRESULT GetParamText(WideString* Text) noexcept override {
    if (!Text) return E_POINTER;
    return this->Text(record_->info.name, Text);
  }
  HRESULT GetSource(Integer* Source) noexcept override {
    if (!Source) return E_POINTER;
    if (Fails("GetSource")) return E_FAIL;
    std::lock_guard<std::mutex> guard(record_->lock);
    *Source = record_->source;
    return S_OK;
  }
  HRESULT SetSource(Integer Source) noexcept override {
    if (Fails("SetSource")) return E_FAIL;
    if (Source < atvSourceCable || Source > atvSourceComposite) return E_INVALIDARG;
    // The range check above keeps the shift from being negative. For example atvSourceCable + 3
    // tests 1 << 3 = 0x8, the bit that ReadNodeInputs sets for an S-Video input; without that bit
    // the source is refused.
    if (!(record_->info.sources & (1 << (Source - atvSourceCable)))) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(record_->lock);
    record_->source = Source;
    return S_OK;
  }
};

class TManager : public TComObject<TManager, IDeviceManager2> {
  // ---- drives: mounted removable media (Drives.h); the manager answers
  // IDeviceManager through IDeviceManager2.
public:
  // Answers the base interface by hand and leaves every other id to TComObject. The reference is
  // added because the caller will release the pointer it gets.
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
      // The nodes come first and the test devices after them, so switching the test devices on
      // does not shift the index of a node.
      std::vector<TVideoDeviceInfo> found = ListV4L2Devices("/dev");
      if (TestDevicesEnabled())
        for (TVideoDeviceInfo& info : ListTestDevices()) found.push_back(std::move(info));
      // A device listed before keeps its record (and its settings).
      std::vector<std::shared_ptr<TDeviceRecord>> devices;
      for (const TVideoDeviceInfo& info : found) devices.push_back(DeviceRecord(info));
      // The list was built aside and is swapped in when complete; an exception while the nodes are
      // listed leaves the former video list in place.
      video_ = std::move(devices);
      audio_ = SoundCaptureDevices();
      // An index chosen in the former list may mean another device in the new one, so the choice
      // is dropped.
      selected_ = -1;
      return S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }
  // Empties the manager's lists but not the table behind DeviceRecord, so a device found by a
  // later Initialize has the settings it had before.
  HRESULT Uninitialize() noexcept override {
    drives_.Close();
    video_.clear();
    audio_.clear();
    selected_ = -1;
    return S_OK;
  }
  HRESULT GetDeviceCount(Integer Kind, Integer* Count) noexcept override {
    if (!Count) return E_POINTER;
    *Count = 0;
    // Audio devices are counted from the list made by the last Initialize; before the first one
    // the count is 0. For a kind that is not handled here the count is 0 as well, beside
    // E_NOTIMPL.
    if (Kind == devKindAudio) {
      *Count = static_cast<Integer>(audio_.size());
      return S_OK;
    }
    if (Kind != devKindVideo) return E_NOTIMPL;  // drives are counted by GetDriveCount
    *Count = static_cast<Integer>(video_.size());
    return S_OK;
  }
  // Clears the result before anything can fail, so the caller is not left with an old pointer.
  // Index counts within its own kind: video 0 and audio 0 are different devices. Each call makes a
  // new object, but for video all objects of one device share its record.
  HRESULT GetDevice(Integer Index, Integer Kind, IDevice** Device) noexcept override {
    if (!Device) return E_POINTER;
    *Device = nullptr;
    if (Kind == devKindAudio) {
      if (Index < 0 || Index >= static_cast<Integer>(audio_.size())) return E_INVALIDARG;
      return CreateAudioDevice(audio_[static_cast<size_t>(Index)], Device);
    }
    if (Kind != devKindVideo) return E_NOTIMPL;
    if (Index < 0 || Index >= static_cast<Integer>(video_.size())) return E_INVALIDARG;
    try {
      TComPtr<IDevice> device;
      // A tuner gets the class that also answers IDeviceATV; any other type gets the plain device
      // calls.
      if (video_[Index]->info.type == devTypeTV)
        device = new TTunerDevice(video_[Index]);
      else
        device = new TDevice(video_[Index]);
      *Device = device.Detach();
      return S_OK;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  // Video devices only. A refused index leaves the former choice as it was.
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
  std::vector<TSoundCaptureDevice> audio_;  // as listed by the last Initialize
  Integer selected_ = -1;
  WideString dataFolder_;
};

}  // namespace

}  // namespace deviceimport

// The module's factory: makes the object for one of the two class ids it knows and asks it for
// iid. The result is set to null before the ids are checked, so each later failure leaves no stray
// pointer.
LUMIVO_COMPANION_EXPORT HRESULT DllGetClassObjectEx(const GUID* clsid, const GUID* iid, void** obj) {
  if (!obj) return E_POINTER;
  *obj = nullptr;
  if (!clsid || !iid) return E_INVALIDARG;
  if (*clsid == CLSID_DeviceManager) return CreateComObject<deviceimport::TManager>(*iid, obj);
  if (*clsid == CLSID_DeviceCapture) return deviceimport::CreateCapture(*iid, obj);
  return CLASS_E_CLASSNOTAVAILABLE;
}
