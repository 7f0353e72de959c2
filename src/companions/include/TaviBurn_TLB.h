#pragma once
// The burner component TaviBurn.so: burn engines, each with its burners
// (drives), and the disc image maker. One manager object serves the whole
// program; engines and burners are fetched by index when needed.
//
// Engine "libburn" scans the system's optical drives; a burner's name is
// "vendor model (device)". Media types are the numbers of
// docs/formats/burn-media.md: -1 no disc, 0, 3, 14 and 20 read-only kinds,
// others writable where GetSupportedMedia's bit (type mod 32) is set.
//
// Burning writes at the best speed drive and disc allow, then reads the
// written data back to verify it; progress (0..100) covers both. A
// rewritable disc that is not blank is erased first (start 1 and end 2 on the
// erase sink); a write-once disc that is not blank fails the attempt. The
// calls block until done; sinks are called on the calling thread.
//
// Companion rules: HRESULTs, never an exception; Booleans 16-bit; texts
// WideString.
#include "platform/com/ComBase.h"
#include "platform/rtl/System.h"

inline constexpr GUID CLSID_BurnEngineManager = MakeGuid("{B5BD1FF5-469A-4299-8DEF-7F8FF8E58A21}");

// Progress of the image maker (Value: percent).
class IIsoProgressSink : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{1F79E491-181A-4418-9032-B437FE19FEDA}");
  virtual HRESULT OnProgress(Integer Reserved, Integer Value) noexcept = 0;

protected:
  ~IIsoProgressSink() = default;
};

// Progress of a burn (Value: percent of writing and verifying).
class IBurnProgressSink : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{1F79E491-181A-4418-9032-B437FE19FED8}");
  virtual HRESULT OnProgress(Integer Reserved, Integer Value) noexcept = 0;

protected:
  ~IBurnProgressSink() = default;
};

// Erasing before a burn: State 1 started, 2 ended.
class IBurnEraseSink : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{E59BF18E-C7D2-49DF-A283-CCDDBDA67358}");
  virtual HRESULT OnErase(Integer Reserved, Integer State) noexcept = 0;

protected:
  ~IBurnEraseSink() = default;
};

class IBurner : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{3C0E4F52-8A1D-4E0B-9C57-2B6A41D7E9F3}");
  virtual HRESULT GetName(WideString* Name) noexcept = 0;
  // Bit n set: media type n can be written.
  virtual HRESULT GetSupportedMedia(Cardinal* Mask) noexcept = 0;
  // BURNER_E_DRIVEGONE when the drive cannot be had.
  virtual HRESULT GetMediaType(Integer* Type) noexcept = 0;
  // Bytes that can be written; a rewritable disc counts as erased.
  virtual HRESULT GetFreeSpace(Int64* Bytes) noexcept = 0;
  virtual HRESULT IsBlank(WordBool* Blank) noexcept = 0;
  virtual HRESULT Eject() noexcept = 0;
  virtual HRESULT SetVolumeLabel(const WideString& Label) noexcept = 0;
  virtual HRESULT SetProgressSink(IBurnProgressSink* Sink, Integer Reserved) noexcept = 0;
  virtual HRESULT SetEraseSink(IBurnEraseSink* Sink, Integer Reserved) noexcept = 0;
  // Writes a DVD-Video image made from the folder (its VIDEO_TS), streamed.
  // S_OK, or why not: BURNER_E_SOURCEGONE (the folder is not there),
  // BURNER_E_TOOLMISSING (no image tool to stream it), BURNER_E_DRIVEGONE,
  // BURNER_E_NODISC, BURNER_E_NOTBLANK, BURNER_E_DISCTOOSMALL,
  // BURNER_E_SOURCEUNREADABLE, BURNER_E_WRITEFAILED, BURNER_E_VERIFYFAILED;
  // E_FAIL for anything else (the image tool's own words in the log).
  virtual HRESULT BurnFolder(const WideString& Folder) noexcept = 0;
  // Writes the image file as it is; the same results (BURNER_E_SOURCEGONE:
  // the image is not there or empty).
  virtual HRESULT BurnImage(const WideString& ImagePath) noexcept = 0;
  // After a burn that failed with BURNER_E_SOURCEUNREADABLE: the file that
  // could not be read in full (a file of the DVD folder, or the image), or
  // the folder itself when no one file can be named. Empty otherwise.
  virtual HRESULT GetFailedFile(WideString* Path) noexcept = 0;

protected:
  ~IBurner() = default;
};

class IBurnEngine : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{7E2B9A14-5D63-4C8F-A0B1-96F3D2E8C415}");
  virtual HRESULT GetName(WideString* Name) noexcept = 0;
  virtual HRESULT GetBurnerCount(Integer* Count) noexcept = 0;
  virtual HRESULT GetBurner(Integer Index, IBurner** Burner) noexcept = 0;

protected:
  ~IBurnEngine() = default;
};

class IBurnEngineManager : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{AD9A460B-593A-487F-B1B0-6557F491A3E6}");
  virtual HRESULT Initialize() noexcept = 0;
  virtual HRESULT GetEngineCount(Integer* Count) noexcept = 0;
  virtual HRESULT GetEngine(Integer Index, IBurnEngine** Engine) noexcept = 0;

protected:
  ~IBurnEngineManager() = default;
};

// The manager seen as the image maker.
class IIsoMaker : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{711F2A31-8484-4761-9E0C-302E59A740CC}");
  // A DVD-Video image (ISO 9660 and UDF) of Folder with the label, written
  // under a temporary name and renamed when complete. S_OK, or a failure
  // with nothing left at ImagePath: ISOMAKER_E_TOOLMISSING, ISOMAKER_E_
  // FOLDERGONE (Folder went away while it was read), ISOMAKER_E_IMAGEFOLDERGONE
  // (the image's folder is not there or refuses writing), ISOMAKER_E_DISKFULL
  // (the image's disk filled), ISOMAKER_E_NAMETOOLONG (the image's file name
  // is longer than the file system takes), ISOMAKER_E_FILELEFTOUT (the tool
  // left a file of Folder out, a link: GetLeftOutFile names it), E_FAIL for
  // anything else.
  virtual HRESULT MakeIsoImage(const WideString& Folder, const WideString& ImagePath, const WideString& VolumeLabel,
                               IIsoProgressSink* Sink) noexcept = 0;
  // After MakeIsoImage failed with ISOMAKER_E_FILELEFTOUT: the file (as its
  // path below Folder) the image would not have held.
  virtual HRESULT GetLeftOutFile(WideString* Path) noexcept = 0;

protected:
  ~IIsoMaker() = default;
};

// Why MakeIsoImage failed, told by the disk once the tool has ended.
// Codes of the program's own carry the interface facility (0x8004xxxx,
// each used once across the program): they are no system error number, so
// no system sentence is ever read from them.
inline constexpr HRESULT ISOMAKER_E_TOOLMISSING = MakeHResult(0x80040240u);
inline constexpr HRESULT ISOMAKER_E_FOLDERGONE = MakeHResult(0x80040241u);
inline constexpr HRESULT ISOMAKER_E_IMAGEFOLDERGONE = MakeHResult(0x80040242u);
inline constexpr HRESULT ISOMAKER_E_DISKFULL = MakeHResult(0x80040243u);
inline constexpr HRESULT ISOMAKER_E_NAMETOOLONG = MakeHResult(0x80040244u);
inline constexpr HRESULT ISOMAKER_E_FILELEFTOUT = MakeHResult(0x80040245u);

// Why a burn failed.
// BURNER_E_DRIVEGONE: the drive cannot be had (disconnected, or held by
//   another program); BURNER_E_NODISC: no disc in it; BURNER_E_NOTBLANK: a
//   write-once disc that already holds data; BURNER_E_DISCTOOSMALL: the disc
//   has less room than what is to be written; BURNER_E_WRITEFAILED: the
//   drive reported an error while writing; BURNER_E_VERIFYFAILED: the disc
//   does not read back what was written; BURNER_E_SOURCEGONE: the image or
//   folder to write is not there; BURNER_E_TOOLMISSING: genisoimage is not
//   installed; BURNER_E_SOURCEUNREADABLE: the image or folder changed or
//   could not be read while it was written (the image tool failed, or gave
//   less than it measured): checked before the drive is blamed, and the
//   file named by GetFailedFile.
inline constexpr HRESULT BURNER_E_DRIVEGONE = MakeHResult(0x80040250u);
inline constexpr HRESULT BURNER_E_NODISC = MakeHResult(0x80040251u);
inline constexpr HRESULT BURNER_E_NOTBLANK = MakeHResult(0x80040252u);
inline constexpr HRESULT BURNER_E_DISCTOOSMALL = MakeHResult(0x80040253u);
inline constexpr HRESULT BURNER_E_WRITEFAILED = MakeHResult(0x80040254u);
inline constexpr HRESULT BURNER_E_VERIFYFAILED = MakeHResult(0x80040255u);
inline constexpr HRESULT BURNER_E_SOURCEGONE = MakeHResult(0x80040256u);
inline constexpr HRESULT BURNER_E_TOOLMISSING = MakeHResult(0x80040257u);
inline constexpr HRESULT BURNER_E_SOURCEUNREADABLE = MakeHResult(0x80040258u);

// Test and tool access: drives the engine offers besides the scanned ones,
// as libburn pseudo-drive addresses ("stdio:/path/file"), given before
// Initialize. Exported by name.
using TTaviBurnAddDriveProc = HRESULT (*)(const char* Address);
inline constexpr char TaviBurnAddDriveExportName[] = "TaviBurnAddDrive";
