#pragma once
// The capture dialog: the user picks a video capture device (a camera, a
// capture card, a TV tuner), watches its live picture, records video files
// and takes snapshots into an output folder, and imports the checked ones.
// The organize stage's media import shows it through RunDeviceImportWindow
// (registered with the import dialogs by RegisterDeviceImport) and reads the
// chosen files after OK.
//
// Concepts: the device work is the capture component's (DeviceImport.so:
// a device manager listing devices, a capture object running one); TV tuning
// is the TV settings dialog's, record quality and sound the record settings
// dialog's. The captured files are kept in a path list parallel to the
// thumbnail list (entry n is the file of item n); a recording is listed from
// its start, captioned "recording" until it stops.
//
// Threads: main thread only. The capture component draws frames into the
// preview panel's window from its own thread and posts WM_DEVICELOST to that
// window; the panel handles it on the main thread.
//
// Lifetimes: the dialog holds the manager, the current device and the
// capture object; its destruction closes the capture object (so no frame
// reaches the panel after it), uninitialises the manager and lets go of
// all three. Captured files stay on disk after Cancel.
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/KXButton.h"
#include "core/KXClasses.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/forms/SkinForm.h"
#include "resources/ImportMgr.h"
#include "companions/include/DeviceImport_TLB.h"
#include "output/DeviceCaptureRules.h"

// The preview panel: the window the capture component shows frames in. It
// knows its dialog's window, whether the preview is full screen, and whether
// a lost device is being reported (a loss is reported once at a time).
class TPanel : public TCustomControl {
  LUMIVO_CLASS(TPanel, TCustomControl)
  LUMIVO_MESSAGES(TPanel)

public:
  explicit TPanel(TComponent* owner);

  HWND FormHandle = nullptr;
  bool FullScreen = false;
  bool Reporting = false;

protected:
  // The panel's colour with its caption centred (seen while no frame came).
  void Paint() override;

private:
  // The device stopped answering: the user is told and the dialog asked to
  // close (twice when full screen: the first close only leaves it).
  void WMDeviceLost(TMessage& message);
};

class TFormDeviceImport : public TSkinForm {
  LUMIVO_CLASS(TFormDeviceImport, TSkinForm)

public:
  explicit TFormDeviceImport(TComponent* owner);
  ~TFormDeviceImport() override;

  // The number of capture devices the manager listed (0 without a manager).
  Integer DeviceCount = 0;

  // The paths of the checked items in list order; files is left as it was
  // when none is checked.
  void GetSelectedFiles(TFileList& files);

  void UpdateControls();
  void UpdateListButtons();
  // A new capture's path in the output folder (a name nothing has yet).
  UnicodeString NewCaptureFileName(const UnicodeString& extension);
  // Grabs the latest frame: a snapshot is saved as BMP or JPEG (by the
  // image box) and listed; a recording (snapshot false) is listed under
  // "recording" with its future ".mpg" path. The path, or "" when the grab
  // failed (then nothing is listed).
  UnicodeString CaptureFrame(bool snapshot);
  // The recording format passed to the component (the setting is kept at 1).
  Integer RecordFormat();
  // The captured files' paths, entry n the file of item n.
  const TCapturedFiles& CapturedFiles() const { return files_; }
  // The record clock's seconds.
  std::int64_t RecordSeconds() const { return recordSeconds_; }
  // The capture object (nil without one).
  IDeviceCapture* CaptureObject() const { return capture_.Get(); }

  TKXGroupBox* gbxSettings = nullptr;
  TKXLabel* lblDevice = nullptr;
  TKXComboBox* ComboBoxDevice = nullptr;
  TKXButton* btnDeviceProperty = nullptr;
  TKXLabel* lblTVChannel = nullptr;
  TKXComboBox* ComboBoxChannelList = nullptr;
  TKXButton* btnChannelList = nullptr;
  TKXLabel* lblRFFormat = nullptr;
  TKXComboBox* ComboBoxFileFormat = nullptr;
  TKXButton* btnFileFormatSettings = nullptr;
  TKXLabel* lblSPFormat = nullptr;
  TKXComboBox* ComboBoxImageFormat = nullptr;
  TKXLabel* lblOutputFolder = nullptr;
  TKXButtonEdit* EdOutFolder = nullptr;
  TPanel* PanelVideoWindow = nullptr;
  TKXButton* btnRecord = nullptr;
  TKXButton* btnPrevious = nullptr;
  TKXButton* btnNext = nullptr;
  TKXLabel* lbRecordTime = nullptr;
  TKXButton* btnSnapshot = nullptr;
  TKXButton* btnFullScreen = nullptr;
  TKXGroupBox* GbxVideoPhoto = nullptr;
  TKXPhotoView* ListViewMedias = nullptr;
  TKXButton* btnSelectAll = nullptr;
  TKXButton* btnDelete = nullptr;
  TKXButton* btnDeleteAll = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;
  TKXTimer* timerRecord = nullptr;
  TKXTimer* timerInvalidateVideoWindow = nullptr;

  void SkinFormCreate(TObject* sender);
  void SkinFormShow(TObject* sender);
  void SkinFormCloseQuery(TObject* sender, bool& canClose);
  void ComboBoxDeviceChange(TObject* sender);
  void ComboBoxChannelListChange(TObject* sender);
  void btnDevicePropertyClick(TObject* sender);
  void btnChannelListClick(TObject* sender);
  void btnFileFormatSettingsClick(TObject* sender);
  void EdOutFolderButtonClick(TObject* sender);
  void btnRecordClick(TObject* sender);
  void btnPreviousClick(TObject* sender);
  void btnNextClick(TObject* sender);
  void btnSnapshotClick(TObject* sender);
  void btnFullScreenClick(TObject* sender);
  void PanelVideoWindowDblClick(TObject* sender);
  void btnSelectAllClick(TObject* sender);
  void btnDeleteClick(TObject* sender);
  void btnDeleteAllClick(TObject* sender);
  void ListViewMediasKeyDown(TObject* sender, Word& key, TShiftState shift);
  void timerRecordTimer(TObject* sender);
  void timerInvalidateVideoWindowTimer(TObject* sender);

private:
  bool Recording();
  void SelectDevice(int index);
  // Fills the channel box from the capture object's list, selects the first
  // and tunes it; false when the list has no channel.
  bool FillChannels();
  // The next or previous channel tuned, and shown in the channel box.
  void StepChannel(bool next);
  void StartRecording();
  // Stops the recording and names its item (drops it when no file came).
  void StopRecording();
  // Back to idle after a recording: button, clock, timer, controls.
  void EndRecordingState();
  // Switches the preview between the panel and the full screen, with the
  // panel's key filter while it is full screen.
  void ToggleFullScreen();
  void FullScreenKeys(TMessage& message);
  void AddCapture(const UnicodeString& path, const UnicodeString& caption, const TShellThumb& thumb);

  TComPtr<IDeviceManager> manager_;
  // The manager's index of each entry of the device box.
  std::vector<Integer> deviceIndex_;
  TComPtr<IDevice> device_;
  TComPtr<IDeviceCapture> capture_;
  TCapturedFiles files_;
  Integer quality_ = recQualityBetter;
  UnicodeString recordFile_;
  int recordIndex_ = -1;
  std::int64_t recordSeconds_ = 0;
  TWndMethod savedPanelProc_;
  // The texts an ANALOG_TV_PARAM points to while Init reads it.
  WideString paramText_, channelFormat_;
};

// ---- Seams ---------------------------------------------------------------------------------------

// How the dialog makes the capture component's objects: the class, the
// interface, the object. The default loads them from DeviceImport.so; tests
// hand in scripted devices. Returns the one set before.
using TDeviceObjectFactory = std::function<bool(const GUID& classId, const GUID& interfaceId, void** object)>;
TDeviceObjectFactory SetDeviceObjectFactory(TDeviceObjectFactory factory);
// Makes an object through the current factory.
bool CreateDeviceObject(const GUID& classId, const GUID& interfaceId, void** object);

// The media import's device window: looks for capture devices (found: at
// least one) and shows the dialog modally when there is one; true with the
// checked files in files on Import.
bool RunDeviceImportWindow(HWND owner, bool& found, TFileList& files);

// Registers this dialog and the disc import dialog as the media import's
// device windows (the organize stage then shows its device commands).
void RegisterDeviceImport();
