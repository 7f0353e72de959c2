#pragma once
// The capture component DeviceImport.so: lists video capture devices (V4L2
// capture nodes, and a test device when the program setting
// Capture/TestDevice is on), shows a device's live picture in a window,
// records it into a file, grabs frames, and tunes analog TV tuners. It also
// lists the audio devices (the sound layer's capture devices) with their
// inputs, and records one as MP3 (Init type 3, IAudioCaptureControl).
//
// Objects: the device manager (CLSID_DeviceManager, as IDeviceManager or
// IDeviceManager2) lists devices by kind and hands out IDevice objects; the
// capture object (CLSID_DeviceCapture, IDeviceCapture, also IChannelList)
// opens one device (Init with its name) and runs it.
//
// Threads: calls come from the program's main thread. The capture object
// reads the device on a thread of its own; frames go from there to the video
// window (the window system's video frames), WM_DEVICELOST is posted once to
// the video window when the device stops answering, and IScanNotify and
// IDriveNotify are called on the component's threads (a dialog posts them to
// itself).
//
// Lifetimes: records handed in are read during the call only. Texts handed
// out in records (CHANNEL_LIST_ITEM's name) stay valid while the capture
// object lives. GrabFrame's block belongs to the caller, who frees it with
// free().
//
// Companion rules: HRESULTs, never an exception; Booleans 16-bit; texts
// WideString; record fields 32 bits except pointers.
#include <cstddef>
#include <cstdint>

#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

inline constexpr char16_t DeviceImportModuleName[] = u"DeviceImport.so";
inline constexpr GUID CLSID_DeviceManager = MakeGuid("{B5BD1FF5-469A-4299-8DEF-7F8FF8E58A21}");
inline constexpr GUID CLSID_DeviceCapture = MakeGuid("{012480D3-4AB9-4868-86AF-176D4AD9BA2E}");

struct HWND__;
using HWND = HWND__*;  // a window of the window system (platform/user/Windows.h)

// Device kinds of GetDeviceCount, GetDevice, GetDriveCount and GetDrive.
enum : Integer { devKindVideo = 0, devKindAudio = 1, devKindDrive = 5 };

// Video device types (IDevice::GetType): 2 a TV tuner (a tuner input), 1 a
// camera on USB, 0 any other capture device. DEVICE_INIT_PARAM's type 3
// opens an audio device (kind 1) to record sound only.
enum : Integer { devTypeOther = 0, devTypeCamera = 1, devTypeTV = 2, devTypeAudio = 3 };

// Audio modes (GetAudioInfo(0), SetAudioMode): none, the device's own sound
// card, an input of a separate audio device (SetExternalAudio).
enum : Integer { devAudioNone = 0, devAudioOwn = 1, devAudioExternal = 2 };

// GetAudioInfo's questions.
enum : Integer { devAudioInfoMode = 0, devAudioInfoHasOwn = 1 };

// Capture states (IDeviceCapture::GetState).
enum : Integer {
  capStateClosed = 0,      // no device open
  capStateStopped = 1,     // open, not running
  capStatePreviewing = 2,  // frames reach the video window
  capStateRecording = 4,
  capStateScanning = 7,
};

// Recording formats (RECORD_PARAM::Format) and GetFileFormats's bits.
enum : Integer { recFormatMPEG = 1, recFormatVoiceOver = 8 };
enum : Integer { fileFormatMPEG = 1 << 0, fileFormatDV = 1 << 1, fileFormatAVI = 1 << 2 };

// Recording quality: video bit rate 4, 6 and 8 Mb/s; sound only (format 8),
// MP3 at 128, 160 and 192 kb/s.
enum : Integer { recQualityGood = 0, recQualityBetter = 1, recQualityBest = 2 };

// Video sources of IDeviceATV (GetSource, SetSource, ANALOG_TV_PARAM); the
// source mask of GetSources has bit i for source row i (source 6 + i).
enum : Integer {
  atvSourceCable = 6,      // tuner on a cable plan
  atvSourceAntenna = 7,    // tuner on a broadcast plan
  atvSourceRadio = 8,
  atvSourceSVideo = 9,
  atvSourceComposite = 10,
};

// The TV standards of GetStandards: row j of this table is bit j of the
// mask; Standard is the standard's V4L2 bits (v4l2_std_id), the value
// carried by ATV_COUNTRY_STANDARD and ANALOG_TV_PARAM.
struct TAtvStandardRow {
  const char* Text;
  std::uint32_t Standard;
};
inline constexpr TAtvStandardRow kAtvStandards[] = {
    {"NTSC_M", 0x00001000},    {"NTSC_M_J", 0x00002000},  {"NTSC_433", 0x00004000}, {"PAL_B", 0x00000001},
    {"PAL_D", 0x00000020},     {"PAL_G", 0x00000004},     {"PAL_H", 0x00000008},    {"PAL_I", 0x00000010},
    {"PAL_M", 0x00000100},     {"PAL_N", 0x00000200},     {"PAL_60", 0x00000800},   {"SECAM_B", 0x00010000},
    {"SECAM_D", 0x00020000},   {"SECAM_G", 0x00040000},   {"SECAM_H", 0x00080000},  {"SECAM_K", 0x00100000},
    {"SECAM_K1", 0x00200000},  {"SECAM_L", 0x00400000},   {"SECAM_L1", 0x00800000},
};
static_assert(sizeof(kAtvStandards) / sizeof(kAtvStandards[0]) == 19, "one row per standard bit");

// Scan notifications (IScanNotify::OnScanNotify codes).
enum : Integer {
  scanStarted = 0,
  scanEnded = 1,          // Value: 1 stopped, 0 finished
  scanTrying = 2,         // Value: the frequency tried, kHz
  scanFound = 5,          // a channel at the last frequency tried
  scanRange = 7,          // Value: first step (low 16 bits), last step (high 16 bits)
};

// Drive notifications (IDriveNotify::OnDriveNotify events).
enum : Integer { driveRemoved = 1 };

// A country of the TV settings (Countries.xml).
struct ATV_COUNTRY_STANDARD {
  Integer Index = 0;        // in the country list
  Integer Standard = 0;     // V4L2 standard bits
  Integer CountryCode = 0;  // the country's calling code
  Integer ChannelPlan = 0;  // index of its channel plan
  const char16_t* Code = nullptr;  // two-letter code
  const char16_t* Name = nullptr;
};

// How a TV device is tuned (DEVICE_INIT_PARAM::AnalogTV).
struct ANALOG_TV_PARAM {
  Integer CountryCode = 0;  // the country record's CountryCode
  Integer Standard = 0;     // V4L2 standard bits
  Integer ChannelPlan = 0;  // the country record's ChannelPlan
  Integer AudioMode = 0;
  Integer Reserved1 = 0;
  const char16_t* ParamText = nullptr;  // IDeviceATV::GetParamText
  Integer Reserved2 = 0;
  const char16_t* ChannelNameFormat = nullptr;  // names found channels, e.g. "Channel %d"
  Integer VideoSource = 0;
};

struct DEVICE_INIT_PARAM {
  const char16_t* DeviceName = nullptr;  // IDevice::GetName
  HWND VideoWindow = nullptr;            // frames and WM_DEVICELOST go here
  Integer DeviceType = 0;
  ANALOG_TV_PARAM* AnalogTV = nullptr;   // for type 2, else nil
};

struct RECORD_PARAM {
  Integer Format = recFormatMPEG;
  Integer Quality = recQualityBetter;
  const char16_t* FilePath = nullptr;
  const char16_t* ExternalAudioDevice = nullptr;  // audio mode 2: the audio device's name
  Integer AudioInput = 0;
};

// One scanned channel.
struct CHANNEL_LIST_ITEM {
  Integer Number = 0;  // 1-based
  Integer Reserved = 0;
  const char16_t* Name = nullptr;
  Integer Reserved2 = 0;
  Integer FrequencyKHz = 0;
};
static_assert(sizeof(CHANNEL_LIST_ITEM) == 24, "the channel item's layout is fixed");
static_assert(offsetof(CHANNEL_LIST_ITEM, Name) == 8, "the channel item's layout is fixed");
static_assert(offsetof(CHANNEL_LIST_ITEM, FrequencyKHz) == 20, "the channel item's layout is fixed");

// Called on the component's scanning thread.
class IScanNotify : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{DFC9F91C-B349-48B5-892B-E860CF6787EA}");
  virtual HRESULT OnScanNotify(Integer Code, Integer Value, Integer Spare) noexcept = 0;

protected:
  ~IScanNotify() = default;
};

// Called on the component's drive watching thread; Letter is the mount point.
class IDriveNotify : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{627E9DAB-C811-429E-AF90-DA227ABB07B3}");
  virtual HRESULT OnDriveNotify(Integer Event, const WideString& Letter, Integer Spare) noexcept = 0;

protected:
  ~IDriveNotify() = default;
};

class IDevice : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{E40E421A-96BA-4D46-ADAF-88BE7E7419BD}");
  virtual HRESULT GetType(Integer* Type) noexcept = 0;
  // The name Init opens the device by (a drive: its name).
  virtual HRESULT GetName(WideString* Name) noexcept = 0;
  // 0: the text to list the device by (a drive: its root, with a trailing "/").
  virtual HRESULT GetInfo(Integer What, WideString* Text) noexcept = 0;
  // devAudioInfoHasOwn: 1 when the device has its own sound; devAudioInfoMode:
  // the audio mode.
  virtual HRESULT GetAudioInfo(Integer What, Integer* Value) noexcept = 0;
  virtual HRESULT SetAudioMode(Integer Mode) noexcept = 0;
  virtual HRESULT GetExternalAudio(Integer* Device, Integer* Input) noexcept = 0;
  virtual HRESULT SetExternalAudio(Integer Device, Integer Input) noexcept = 0;

protected:
  ~IDevice() = default;
};

// The files of a drive (kind 0 photo, 1 video), by the manager's filters.
class IDeviceFileList : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{EDC14016-A648-4597-909B-7CEDBF2880EA}");
  virtual HRESULT GetCount(Integer* Count) noexcept = 0;
  virtual HRESULT GetFile(Integer Index, WideString* Path, Integer* Kind) noexcept = 0;

protected:
  ~IDeviceFileList() = default;
};

// The inputs of an audio device.
enum : Integer { audioInputLineIn = 4098, audioInputMicrophone = 4099 };
class IAudioInputList : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{299FF702-8E06-450B-9A92-A45551E46AB0}");
  virtual HRESULT GetCount(Integer* Count) noexcept = 0;
  virtual HRESULT GetName(Integer Index, WideString* Name) noexcept = 0;
  virtual HRESULT FindByType(Integer Type, Integer* Index) noexcept = 0;

protected:
  ~IAudioInputList() = default;
};

// ---- audio capture (capaudio) ----------------------------------------------------------
// The capture object opened on an audio device (Init type 3) also answers
// IAudioCaptureControl. SetMonitorMute(0) plays the input through the
// program's sound output as it is heard, 1 (the start) does not;
// SelectInput takes an index of the device's IAudioInputList; GetPeakLevel
// gives the loudest sample heard since the last call, 0 (silence) to 32767
// (full scale).
class IAudioCaptureControl : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{3FF17677-6719-48BF-A22D-6115F4B63B52}");
  virtual HRESULT SetMonitorMute(Integer Mute) noexcept = 0;
  virtual HRESULT SelectInput(Integer Index) noexcept = 0;
  virtual HRESULT GetPeakLevel(Integer* Level) noexcept = 0;

protected:
  ~IAudioCaptureControl() = default;
};
inline constexpr Integer kAudioPeakFullScale = 32767;
// ---- end of audio capture

// The TV side of a type 2 device.
class IDeviceATV : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{7364C617-A01E-46DC-8413-DD4614B2E283}");
  // Bit i: source 6 + i offered.
  virtual HRESULT GetSources(Integer* Mask) noexcept = 0;
  // Bit j: row j of kAtvStandards offered.
  virtual HRESULT GetStandards(Integer* Mask) noexcept = 0;
  virtual HRESULT SetCountry(Integer Index) noexcept = 0;
  // The current country and its record (the standard as set on the device).
  virtual HRESULT GetCountry(Integer* Index, ATV_COUNTRY_STANDARD* Standard) noexcept = 0;
  virtual HRESULT GetCountryName(Integer Index, WideString* Code, WideString* Name) noexcept = 0;
  // The country's record with its usual standard.
  virtual HRESULT GetCountryStandard(Integer Index, ATV_COUNTRY_STANDARD* Standard) noexcept = 0;
  virtual HRESULT GetCountryCount(Integer* Count) noexcept = 0;
  // The device's name, carried in ANALOG_TV_PARAM with the tuning.
  virtual HRESULT GetParamText(WideString* Text) noexcept = 0;
  virtual HRESULT GetSource(Integer* Source) noexcept = 0;
  virtual HRESULT SetSource(Integer Source) noexcept = 0;

protected:
  ~IDeviceATV() = default;
};

class IDeviceManager : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{C3BC6110-3F5E-4841-BF37-619C89C3456E}");
  // Lists the devices (again).
  virtual HRESULT Initialize() noexcept = 0;
  virtual HRESULT Uninitialize() noexcept = 0;
  virtual HRESULT GetDeviceCount(Integer Kind, Integer* Count) noexcept = 0;
  virtual HRESULT GetDevice(Integer Index, Integer Kind, IDevice** Device) noexcept = 0;
  virtual HRESULT SelectDevice(Integer Index) noexcept = 0;
  // The program's shared settings folder (channel lists are kept there).
  virtual HRESULT SetDataFolder(const WideString& Folder) noexcept = 0;

protected:
  ~IDeviceManager() = default;
};

class IDeviceManager2 : public IDeviceManager {
public:
  static constexpr GUID InterfaceId = MakeGuid("{6864E8A0-4E0D-49DD-8AA2-8D212A802DC2}");
  virtual HRESULT OpenDrives(Integer Kinds) noexcept = 0;
  // Kind 0 photos, 1 videos; Filter as the file dialogs take it.
  virtual HRESULT SetFileFilter(Integer Kind, const WideString& Filter) noexcept = 0;
  virtual HRESULT SetNotify(IDriveNotify* Notify) noexcept = 0;
  virtual HRESULT GetDriveCount(Integer Kind, Integer* Count) noexcept = 0;
  virtual HRESULT GetDrive(Integer Kind, Integer Index, IDevice** Drive) noexcept = 0;

protected:
  ~IDeviceManager2() = default;
};

class IDeviceCapture : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{9B422D05-634B-4AF3-A7D1-E6DA0A460F7F}");
  virtual HRESULT Init(const DEVICE_INIT_PARAM* Param) noexcept = 0;
  virtual HRESULT Close() noexcept = 0;
  virtual HRESULT StartPreview() noexcept = 0;
  virtual HRESULT SetChannel(Integer Index) noexcept = 0;
  virtual HRESULT Stop() noexcept = 0;
  virtual HRESULT PrevChannel() noexcept = 0;
  virtual HRESULT NextChannel() noexcept = 0;
  virtual HRESULT StartRecord(const RECORD_PARAM* Param) noexcept = 0;
  virtual HRESULT StopRecord() noexcept = 0;
  virtual HRESULT GetState(Integer* State) noexcept = 0;
  // The latest frame: a BITMAPINFOHEADER (40 bytes, 32 bits, top-down) and
  // its pixels in one block from malloc; the caller frees it.
  virtual HRESULT GrabFrame(void** Block, Cardinal* Size) noexcept = 0;
  // Opens the device again with Param (Confirmed 0: for a scan only).
  virtual HRESULT Reinit(const DEVICE_INIT_PARAM* Param, Integer Confirmed) noexcept = 0;
  // The record Init was given; its texts stay valid until the next Init.
  virtual HRESULT GetInitParam(DEVICE_INIT_PARAM* Param) noexcept = 0;
  virtual HRESULT SetVideoWindow(Integer X, Integer Y, Integer Width, Integer Height) noexcept = 0;
  // 0 or -1.
  virtual HRESULT SetFullScreen(Integer On) noexcept = 0;
  virtual HRESULT GetFullScreen(Integer* On) noexcept = 0;
  virtual HRESULT ShowProperties(HWND Owner) noexcept = 0;
  virtual HRESULT StartScan(IScanNotify* Notify) noexcept = 0;
  virtual HRESULT StopScan() noexcept = 0;
  virtual HRESULT GetFileFormats(Integer* Formats) noexcept = 0;

protected:
  ~IDeviceCapture() = default;
};

class IChannelList : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{91E7C281-74BE-4F7F-BBD1-6C6FB3974C47}");
  virtual HRESULT GetCount(Integer* Count) noexcept = 0;
  virtual HRESULT GetCurrent(Integer* Index) noexcept = 0;
  virtual HRESULT GetItem(Integer Index, CHANNEL_LIST_ITEM* Item) noexcept = 0;

protected:
  ~IChannelList() = default;
};

// ---- device controls (capdlg) ------------------------------------------------------------
// The adjustable picture controls of the opened device (brightness,
// contrast, ...), answered by the capture object: a V4L2 node's integer and
// on/off controls, or the test devices' own. A value set goes to the device
// at once; it is clamped to the control's range and step.
struct DEVICE_CONTROL_INFO {
  Integer Id = 0;                        // the V4L2 control id
  const char16_t* Name = nullptr;        // valid until the next GetControlCount
  Integer Minimum = 0, Maximum = 0, Step = 1, Default = 0;
  Integer Value = 0;                     // as read when the control was listed
};
class IDeviceControls : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{3F6B2C8E-91D4-4A57-B0E3-5C7A19D2E846}");
  // Lists the controls again (0 without an opened device).
  virtual HRESULT GetControlCount(Integer* Count) noexcept = 0;
  virtual HRESULT GetControl(Integer Index, DEVICE_CONTROL_INFO* Info) noexcept = 0;
  // E_INVALIDARG for an id the device has not.
  virtual HRESULT SetControlValue(Integer Id, Integer Value) noexcept = 0;

protected:
  ~IDeviceControls() = default;
};

// ---- Test access --------------------------------------------------------------------------
// The test devices (listed while the program setting Capture/TestDevice is
// on): "Test Camera" (name "test:camera", type 1, own sound: lavfi's testsrc2
// and sine) and "Test Tuner" (name "test:tuner", type 2). What a test device
// does is set through DeviceImportTestControl, exported by name:
//   devTestReset      both devices behave normally again, no channels;
//   devTestFailCall   the call named by Argument (a method name, such as
//                     "GetName", "Init", "StartPreview") fails with E_FAIL;
//   devTestVanish     the device stops answering: a running capture reports
//                     it lost, and the next listing leaves it out;
//   devTestRefuseRecord  StartRecord fails;
//   devTestChannels   the tuner's scan finds the channels at the frequencies
//                     in Argument (kHz, comma-separated).
// Device is the device's name; Argument may be nil where not used.
enum : Integer {
  devTestReset = 0,
  devTestFailCall = 1,
  devTestVanish = 2,
  devTestRefuseRecord = 3,
  devTestChannels = 4,
};
using TDeviceImportTestControlProc = HRESULT (*)(Integer Command, const char* Device, const char* Argument);
inline constexpr char DeviceImportTestControlExportName[] = "DeviceImportTestControl";
inline constexpr char16_t DeviceImportTestCamera[] = u"test:camera";
inline constexpr char16_t DeviceImportTestTuner[] = u"test:tuner";

// ---- drives --------------------------------------------------------------------------------
// OpenDrives's kinds: mounted optical discs and removable drives (the only
// kinds listed). A drive's IDevice also answers IDeviceFileList; its GetName
// is the file system's label (else the mount point's last part), GetInfo(0)
// its mount point with a trailing "/", and IDriveNotify's Letter is the mount
// point without it.
enum : Integer { driveKindsRemovable = 32 };

// A DVD-Video disc on a drive (a VIDEO_TS folder holding VIDEO_TS.IFO) lists
// its titles as videos instead of the folder's files: title n of the disc in
// <folder> is "<folder>/VIDEO_TS/Title_NN.mpg" (NN two digits), a name no
// file on such a disc has. A drive's IDevice also answers IDiscTitles, which
// takes those paths.
class IDiscTitleProgress : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{5E0B7C8A-2F41-4D6B-9C3E-8A1D27F4B690}");
  // Percent of the title done (0 to 100), each time it grows; a failed
  // result cancels the remux.
  virtual HRESULT OnProgress(Integer Percent) noexcept = 0;

protected:
  ~IDiscTitleProgress() = default;
};

class IDiscTitles : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{A4C1E2D7-6B38-4F09-B5A2-71E9C3D8F514}");
  // The title's playing time (100 ns) and the bytes its cells take on the
  // disc; E_INVALIDARG when Path names no title.
  virtual HRESULT GetTitleInfo(const WideString& Path, Int64* Duration, Int64* Bytes) noexcept = 0;
  // A short piece of the title's start remuxed into the component's cache
  // (made once per disc and title), for its thumbnail.
  virtual HRESULT GetTitlePreview(const WideString& Path, WideString* PreviewPath) noexcept = 0;
  // The whole title remuxed into Target (an MPEG program stream, packets
  // unchanged, time stamps continuous across cells); blocks, Progress called
  // on the calling thread. Written under a temporary name beside Target and
  // renamed when complete: when cancelled (E_ABORT) or failed no file is left.
  virtual HRESULT RemuxTitle(const WideString& Path, const WideString& Target,
                             IDiscTitleProgress* Progress) noexcept = 0;

protected:
  ~IDiscTitles() = default;
};

// Test access: DeviceImportTestDrives, exported by name, makes the managers'
// next OpenDrives read their mounts from the mountinfo file MountInfo (the
// kernel's format) instead of the system's, and count as drives exactly the
// mounts whose mount points are listed in Removable (newline-separated); nil
// MountInfo goes back to the system's table and udev. The watching thread
// follows that file: a test replaces it whole (written beside it, then
// renamed over it).
using TDeviceImportTestDrivesProc = HRESULT (*)(const char* MountInfo, const char* Removable);
inline constexpr char DeviceImportTestDrivesExportName[] = "DeviceImportTestDrives";
