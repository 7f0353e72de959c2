/*
 * Runs the modal dialog that previews a capture device, records video, takes snapshots and returns
 * the checked files to its caller. Creating the form lists the devices and makes the capture
 * component; showing it selects the first device, which binds that device to the component and
 * starts the preview. Snapshots and recordings both pass through CaptureFrame, which adds one path
 * to files_ and one item to ListViewMedias, and every removal must keep those two at equal
 * indexes. Enabled states are worked out from the component's own state after each change. The
 * device manager and the capture component can both be absent, so handlers test for them first.
 */
#include "output/DeviceImportForm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "skin/GDIPOBJ.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/SelectDirectory.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/AnalogTVForm.h"
#include "output/DevicePropertyForm.h"
#include "output/ImportDiskForm.h"
#include "output/OutputProfiles.h"
#include "output/RecordSettingForm.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"

LUMIVO_PUBLISHED(TPanel) {}

LUMIVO_MESSAGE_MAP(TPanel) { m.On(WM_DEVICELOST, &TPanel::WMDeviceLost); }

// The strings are the names by which the design finds these members, so a renamed component must
// change in both places. SkinFormCreate is the only handler bound by name; it assigns the others
// in code.
LUMIVO_PUBLISHED(TFormDeviceImport) {
  p.Field(u"gbxSettings", &TFormDeviceImport::gbxSettings)
   .Field(u"lblDevice", &TFormDeviceImport::lblDevice)
   .Field(u"ComboBoxDevice", &TFormDeviceImport::ComboBoxDevice)
   .Field(u"btnDeviceProperty", &TFormDeviceImport::btnDeviceProperty)
   .Field(u"lblTVChannel", &TFormDeviceImport::lblTVChannel)
   .Field(u"ComboBoxChannelList", &TFormDeviceImport::ComboBoxChannelList)
   .Field(u"btnChannelList", &TFormDeviceImport::btnChannelList)
   .Field(u"lblRFFormat", &TFormDeviceImport::lblRFFormat)
   .Field(u"ComboBoxFileFormat", &TFormDeviceImport::ComboBoxFileFormat)
   .Field(u"btnFileFormatSettings", &TFormDeviceImport::btnFileFormatSettings)
   .Field(u"lblSPFormat", &TFormDeviceImport::lblSPFormat)
   .Field(u"ComboBoxImageFormat", &TFormDeviceImport::ComboBoxImageFormat)
   .Field(u"lblOutputFolder", &TFormDeviceImport::lblOutputFolder)
   .Field(u"EdOutFolder", &TFormDeviceImport::EdOutFolder)
   .Field(u"PanelVideoWindow", &TFormDeviceImport::PanelVideoWindow)
   .Field(u"btnRecord", &TFormDeviceImport::btnRecord)
   .Field(u"btnPrevious", &TFormDeviceImport::btnPrevious)
   .Field(u"btnNext", &TFormDeviceImport::btnNext)
   .Field(u"lbRecordTime", &TFormDeviceImport::lbRecordTime)
   .Field(u"btnSnapshot", &TFormDeviceImport::btnSnapshot)
   .Field(u"btnFullScreen", &TFormDeviceImport::btnFullScreen)
   .Field(u"GbxVideoPhoto", &TFormDeviceImport::GbxVideoPhoto)
   .Field(u"ListViewMedias", &TFormDeviceImport::ListViewMedias)
   .Field(u"btnSelectAll", &TFormDeviceImport::btnSelectAll)
   .Field(u"btnDelete", &TFormDeviceImport::btnDelete)
   .Field(u"btnDeleteAll", &TFormDeviceImport::btnDeleteAll)
   .Field(u"btnOK", &TFormDeviceImport::btnOK)
   .Field(u"btnCancel", &TFormDeviceImport::btnCancel)
   .Field(u"timerRecord", &TFormDeviceImport::timerRecord)
   .Field(u"timerInvalidateVideoWindow", &TFormDeviceImport::timerInvalidateVideoWindow)
   .Method(u"SkinFormCreate", &TFormDeviceImport::SkinFormCreate);
}

namespace {

const TClassRegistration registration{TPanel::StaticClass(), TFormDeviceImport::StaticClass()};

// Must agree with the ts80x60 thumbnail size that SkinFormCreate gives the list.
constexpr int kThumbWidth = 80, kThumbHeight = 60;

// Made at first use, so it does not depend on the order of static initialisation. While it is
// empty, CreateDeviceObject loads the component from its DLL.
TDeviceObjectFactory& Factory() {
  static TDeviceObjectFactory factory;
  return factory;
}

// The grab's block, freed with free() as the component asks.
struct TFreeBlock {
  void operator()(void* block) const { std::free(block); }
};
using TGrabBlock = std::unique_ptr<void, TFreeBlock>;

// A 32-bit frame of the grab's block: its header and the first pixel row
// in memory (rows bottom-up when the height is positive).
struct TGrabbedFrame {
  const BITMAPINFOHEADER* Header = nullptr;
  const std::uint32_t* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  bool TopDown = true;

  std::uint32_t At(int x, int y) const {
    // In a bottom-up frame 480 rows high, the picture's top row y = 0 is row 479 in memory.
    const int row = TopDown ? y : Height - 1 - y;
    // No stride is needed: rows of 32-bit pixels are already aligned to four bytes, so they follow
    // each other without padding.
    return Pixels[static_cast<std::size_t>(row) * Width + x];
  }
};

// Checks the block before anything reads its pixels, and fills frame only on success. The frame
// points into the block and owns nothing, so the block must outlive it.
bool ReadGrab(void* block, Cardinal size, TGrabbedFrame& frame) {
  if (!block || size < sizeof(BITMAPINFOHEADER)) return false;
  const auto* header = static_cast<const BITMAPINFOHEADER*>(block);
  // A negative height is valid and means top-down rows; zero is refused because the thumbnail's
  // size is derived from it.
  if (header->biBitCount != 32 || header->biWidth <= 0 || header->biHeight == 0) return false;
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // Computed in size_t. A 640 x 480 frame needs 1228800 bytes of pixels after its 40-byte header,
  // so a block smaller than 1228840 bytes is refused.
  const std::size_t bytes = static_cast<std::size_t>(header->biWidth) * height * 4;
  if (size < sizeof(BITMAPINFOHEADER) + bytes) return false;
  frame.Header = header;
  frame.Pixels = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(block) + sizeof(BITMAPINFOHEADER));
  frame.Width = header->biWidth;
  frame.Height = height;
  frame.TopDown = header->biHeight < 0;
  return true;
}

// The frame reduced to fit 80 x 60 with its shape kept: each thumbnail
// pixel the average of the frame pixels it covers.
TShellThumb MakeThumb(const TGrabbedFrame& frame) {
  TShellThumb thumb;
  FitThumbSize(frame.Width, frame.Height, kThumbWidth, kThumbHeight, thumb.Width, thumb.Height);
  // An empty thumbnail is returned when the fitted size has no area, which also keeps the
  // divisions below away from zero.
  if (thumb.Width <= 0 || thumb.Height <= 0) return {};
  thumb.Pixels.resize(static_cast<std::size_t>(thumb.Width) * thumb.Height);
  for (int ty = 0; ty < thumb.Height; ++ty) {
    // The frame rows covered by thumbnail row ty: with 480 rows reduced to 60, row 1 covers rows 8
    // to 15. The max keeps at least one row in the range when the division gives equal ends, so n
    // cannot be zero.
    const int y0 = ty * frame.Height / thumb.Height, y1 = std::max(y0 + 1, (ty + 1) * frame.Height / thumb.Height);
    for (int tx = 0; tx < thumb.Width; ++tx) {
      const int x0 = tx * frame.Width / thumb.Width, x1 = std::max(x0 + 1, (tx + 1) * frame.Width / thumb.Width);
      std::uint64_t r = 0, g = 0, b = 0, n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const std::uint32_t p = frame.At(x, y);
          r += (p >> 16) & 255;
          g += (p >> 8) & 255;
          b += p & 255;
          ++n;
        }
      // Alpha is set to opaque because the frame's top byte is not taken into the average.
      thumb.Pixels[static_cast<std::size_t>(ty) * thumb.Width + tx] =
          0xFF000000u | static_cast<std::uint32_t>(r / n) << 16 | static_cast<std::uint32_t>(g / n) << 8 |
          static_cast<std::uint32_t>(b / n);
    }
  }
  return thumb;
}

// The default output folder: the product's documents folder + "Record".
UnicodeString DefaultRecordFolder() {
  return WideIncludeTrailingBackslash(GetProductDocumentsFolder(false)) + u"Record";
}

}  // namespace

// ---- TPanel ---------------------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
  // csOpaque states that Paint covers the whole client area, so nothing needs drawing behind it.
  // csDoubleClicks is needed for OnDblClick, which switches full screen.
  TControlStyle style = ControlStyle();
  style.Include(csOpaque);
  style.Include(csDoubleClicks);
  SetControlStyle(style);
  SetColor(clBtnText);
  SetBounds(Left(), Top(), 320, 240);
}

void TPanel::Paint() {
  TCanvas* canvas = Canvas();
  const TRect r = ClientRect();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(r);
  const UnicodeString text = Caption();
  if (text.empty()) return;
  canvas->Font()->Assign(Font());
  // A clear brush keeps the text from painting its own background box over the fill.
  canvas->Brush()->SetStyle(bsClear);
  const int w = canvas->TextWidth(text), h = canvas->TextHeight(text);
  canvas->TextOut((r.Width() - w) / 2, (r.Height() - h) / 2, text);
}

void TPanel::WMDeviceLost(TMessage&) {
  // The message box runs its own message loop, so another WM_DEVICELOST can arrive while it is
  // open; the flag keeps that one from opening a second box.
  if (Reporting) return;
  Reporting = true;
  ShowSkinMsgBoxOn(Owner(), GetLangString(u"INF_DEVICE_LOST"), static_cast<int>(TMsgBoxKind::Error));
  if (FormHandle) {
    // Posted rather than sent, so the form closes only after this handler has returned.
    PostMessage(FormHandle, WM_CLOSE, 0, 0);
    // In full screen the form's close query refuses the first WM_CLOSE and only leaves full
    // screen, so a second one is needed to close the form.
    if (FullScreen) PostMessage(FormHandle, WM_CLOSE, 0, 0);
  }
  Reporting = false;
}

// ---- TFormDeviceImport ---------------------------------------------------------------------------------

TFormDeviceImport::TFormDeviceImport(TComponent* owner) : TSkinForm(owner) {}

TFormDeviceImport::~TFormDeviceImport() {
  // The panel outlives this object's members: its key filter (which calls
  // the saved procedure held here) goes first.
  if (PanelVideoWindow && savedPanelProc_) PanelVideoWindow->WindowProc = std::move(savedPanelProc_);
  if (timerRecord) timerRecord->SetEnabled(false);
  if (timerInvalidateVideoWindow) timerInvalidateVideoWindow->SetEnabled(false);
  // The device reference is dropped before the manager that handed it out is uninitialised, and
  // the manager's own reference goes last.
  device_ = nullptr;
  if (manager_) manager_->Uninitialize();
  manager_ = nullptr;
  // Closed before the panel's window goes: no frame or report reaches it afterwards.
  if (capture_) capture_->Close();
  capture_ = nullptr;
}

// Sets up the list, assigns the handlers, then looks for devices. The capture component is made
// only when the manager reports at least one device; otherwise capture_ stays null and the
// handlers that need it do nothing.
void TFormDeviceImport::SkinFormCreate(TObject*) {
  TranslateForm(this);
  quality_ = recQualityBetter;
  // Check marks and selection have different jobs: GetSelectedFiles returns the checked items,
  // btnDeleteClick deletes the selected ones.
  ListViewMedias->SetCheckboxes(true);
  ListViewMedias->SetMultiSelect(true);
  ListViewMedias->SetReadOnly(true);
  ListViewMedias->SetThumbnailSize(ts80x60);
  lbRecordTime->SetEnabled(false);
  timerRecord->SetEnabled(false);
  timerInvalidateVideoWindow->SetEnabled(false);

  OnShow = [this](TObject* sender) { SkinFormShow(sender); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { SkinFormCloseQuery(sender, canClose); };
  ComboBoxDevice->OnChange = [this](TObject* sender) { ComboBoxDeviceChange(sender); };
  ComboBoxChannelList->OnChange = [this](TObject* sender) { ComboBoxChannelListChange(sender); };
  btnDeviceProperty->OnClick = [this](TObject* sender) { btnDevicePropertyClick(sender); };
  btnChannelList->OnClick = [this](TObject* sender) { btnChannelListClick(sender); };
  btnFileFormatSettings->OnClick = [this](TObject* sender) { btnFileFormatSettingsClick(sender); };
  EdOutFolder->OnButtonClick = [this](TObject* sender) { EdOutFolderButtonClick(sender); };
  btnRecord->OnClick = [this](TObject* sender) { btnRecordClick(sender); };
  btnPrevious->OnClick = [this](TObject* sender) { btnPreviousClick(sender); };
  btnNext->OnClick = [this](TObject* sender) { btnNextClick(sender); };
  btnSnapshot->OnClick = [this](TObject* sender) { btnSnapshotClick(sender); };
  btnFullScreen->OnClick = [this](TObject* sender) { btnFullScreenClick(sender); };
  PanelVideoWindow->OnDblClick = [this](TObject* sender) { PanelVideoWindowDblClick(sender); };
  btnSelectAll->OnClick = [this](TObject* sender) { btnSelectAllClick(sender); };
  btnDelete->OnClick = [this](TObject* sender) { btnDeleteClick(sender); };
  btnDeleteAll->OnClick = [this](TObject* sender) { btnDeleteAllClick(sender); };
  ListViewMedias->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    ListViewMediasKeyDown(sender, key, shift);
  };
  ListViewMedias->OnChange = [this](TObject*, TListItem*, TItemChange) { UpdateListButtons(); };
  timerRecord->SetOnTimer([this](TObject* sender) { timerRecordTimer(sender); });
  timerInvalidateVideoWindow->SetOnTimer([this](TObject* sender) { timerInvalidateVideoWindowTimer(sender); });

  if (CreateDeviceObject(CLSID_DeviceManager, IDeviceManager::InterfaceId, manager_.PutVoid())) {
    manager_->SetDataFolder(SharedSettingsFolder);
    manager_->Initialize();
    // A failed count is treated as no devices, which makes RunDeviceImportWindow report that none
    // was found.
    if (FAILED(manager_->GetDeviceCount(devKindVideo, &DeviceCount))) DeviceCount = 0;
    for (Integer i = 0; i < DeviceCount; ++i) {
      TComPtr<IDevice> device;
      WideString text;
      if (SUCCEEDED(manager_->GetDevice(i, devKindVideo, device.Put())) && SUCCEEDED(device->GetInfo(0, &text))) {
        ComboBoxDevice->Items()->Add(text);
        // Grows only together with the box. If device 1 of three cannot be read, the box has two
        // entries and deviceIndex_ holds 0 and 2, so entry 1 still leads to device 2.
        deviceIndex_.push_back(i);
      }
    }
  } else {
    manager_ = nullptr;
  }
  if (DeviceCount > 0 && CreateDeviceObject(CLSID_DeviceCapture, IDeviceCapture::InterfaceId, capture_.PutVoid())) {
    // The order is fixed: SnapshotExtension takes entry 0 as bitmap and entry 1 as JPEG.
    ComboBoxImageFormat->Items()->Add(GetLangString(u"INF_SnapshotBitmap"));
    ComboBoxImageFormat->Items()->Add(GetLangString(u"INF_SnapshotJPEG"));
    const UnicodeString def = DefaultRecordFolder();
    UnicodeString folder = UserConfig ? UserConfig->GetString(u"ProjectPathSetting", u"RecordOutputDir", def) : def;
    // A remembered folder that no longer exists is replaced by the default one, which is created.
    // The user's setting is left as it was until a folder is chosen with the button.
    if (!WideDirectoryExists(folder)) {
      folder = def;
      WideForceDirectories(folder);
    }
    EdOutFolder->SetText(folder);
    PanelVideoWindow->FormHandle = Handle();
  } else {
    capture_ = nullptr;
  }
}

void TFormDeviceImport::SkinFormShow(TObject*) {
  // The window may have been made again since construction.
  PanelVideoWindow->FormHandle = Handle();
  recordSeconds_ = 0;
  recordIndex_ = -1;
  recordFile_.clear();
  if (capture_ && ComboBoxDevice->Items()->Count() > 0) {
    // The change handler is called directly, so the first device is previewed as soon as the
    // window opens.
    ComboBoxDevice->SetItemIndex(0);
    ComboBoxDeviceChange(ComboBoxDevice);
  }
  // JPEG is preselected. The box is empty when there is no capture component, and then nothing is
  // selected.
  ComboBoxImageFormat->SetItemIndex(ComboBoxImageFormat->Items()->Count() > 1 ? 1 : -1);
}

// Asks the component instead of keeping a flag, so a recording the device ended by itself is
// noticed. No component or a failed query counts as not recording.
bool TFormDeviceImport::Recording() {
  Integer state = 0;
  return capture_ && SUCCEEDED(capture_->GetState(&state)) && state == capStateRecording;
}

void TFormDeviceImport::ComboBoxDeviceChange(TObject*) {
  // A device left out of the box (its text could not be read) does not
  // shift the ones after it: the box's entries keep the manager's indexes.
  const int entry = ComboBoxDevice->ItemIndex();
  if (capture_ && entry >= 0 && entry < static_cast<int>(deviceIndex_.size()))
    SelectDevice(deviceIndex_[static_cast<size_t>(entry)]);
}

// Moves the preview to the device with the manager's index, not the box's. The caller must have
// checked capture_. The old device is closed and released first, so a failure on the way leaves no
// device selected or an unstarted preview, never the old device.
void TFormDeviceImport::SelectDevice(int index) {
  capture_->Close();
  device_ = nullptr;
  if (!manager_ || index < 0) return;
  manager_->SelectDevice(index);
  if (FAILED(manager_->GetDevice(index, devKindVideo, device_.Put()))) {
    device_ = nullptr;
    return;
  }
  WideString name;
  Integer type = devTypeOther;
  // The type is read only when the name was; if either fails, the component is not initialised for
  // this device.
  const bool named = SUCCEEDED(device_->GetName(&name)) && SUCCEEDED(device_->GetType(&type));
  TComPtr<IDeviceATV> atv;
  ANALOG_TV_PARAM tv;
  if (named && type == devTypeTV) {
    atv = device_.As<IDeviceATV>();
    if (!atv) return;
    Integer country = 0;
    ATV_COUNTRY_STANDARD record;
    // When the country cannot be read, tv keeps the values it was constructed with.
    if (SUCCEEDED(atv->GetCountry(&country, &record))) {
      tv.CountryCode = record.CountryCode;
      tv.Standard = record.Standard;
      tv.ChannelPlan = record.ChannelPlan;
    }
    device_->GetAudioInfo(devAudioInfoMode, &tv.AudioMode);
    // Cleared first, so a failed GetParamText leaves an empty text and not the previous tuner's.
    paramText_.clear();
    atv->GetParamText(&paramText_);
    // tv holds only a pointer to this text and to the channel format below. Both are members, so
    // they stay valid after this method returns, until the next tuner is selected.
    tv.ParamText = paramText_.c_str();
    channelFormat_ = GetLangString(u"ATV.ChannelName");
    tv.ChannelNameFormat = channelFormat_.c_str();
    atv->GetSource(&tv.VideoSource);
  }
  if (named) {
    DEVICE_INIT_PARAM init;
    init.DeviceName = name.c_str();
    init.VideoWindow = PanelVideoWindow->Handle();
    init.DeviceType = type;
    // Only a tuner gets the TV parameters; the null pointer marks every other type.
    init.AnalogTV = type == devTypeTV ? &tv : nullptr;
    if (SUCCEEDED(capture_->Init(&init))) {
      capture_->StartPreview();
      // The video is fitted to the panel's current client of the form, from its top left corner,
      // once Init and StartPreview have been called.
      capture_->SetVideoWindow(0, 0, PanelVideoWindow->Width(), PanelVideoWindow->Height());
      PanelVideoWindow->Invalidate();
      UpdateControls();
      // Asks for one more repaint of the panel a little later; the timer's handler switches the
      // timer off again.
      timerInvalidateVideoWindow->SetEnabled(true);
    }
  }
  ComboBoxFileFormat->Items()->Clear();
  Integer formats = 0;
  if (SUCCEEDED(capture_->GetFileFormats(&formats)))
    for (const UnicodeString& text : CaptureFormatNames(formats)) ComboBoxFileFormat->Items()->Add(text);
  ComboBoxFileFormat->SetItemIndex(ComboBoxFileFormat->Items()->Count() > 0 ? 0 : -1);
  // Channels concern only a TV device whose capture component offers a channel list.
  if (type != devTypeTV || !capture_.As<IChannelList>()) return;
  if (FillChannels()) return;
  // A tuner without channels shows nothing useful, so the user is offered the TV settings, where
  // channels can be scanned.
  const int answer = ShowSkinMsgBoxOn(this, GetLangString(u"INF_NoChannel"), static_cast<int>(TMsgBoxKind::Question));
  if (answer != mrYes) return;
  btnChannelListClick(btnChannelList);
  // Needed when the settings window closed without reporting a scan; after a scan the click
  // handler has already filled the box, and filling it again gives the same list.
  FillChannels();
}

// Loads the component's channels into the box and tunes the first. False means there is no channel
// list or it is empty, and then the box is left untouched, so a caller that wants old names gone
// must clear it first.
bool TFormDeviceImport::FillChannels() {
  TComPtr<IChannelList> channels = capture_ ? capture_.As<IChannelList>() : TComPtr<IChannelList>();
  if (!channels) return false;
  Integer count = 0;
  if (FAILED(channels->GetCount(&count)) || count <= 0) return false;
  ComboBoxChannelList->Items()->Clear();
  for (Integer i = 0; i < count; ++i) {
    CHANNEL_LIST_ITEM item;
    const bool ok = SUCCEEDED(channels->GetItem(i, &item));
    // An unreadable channel still gets an entry, with an empty name, because the box's index is
    // passed to SetChannel as the channel's index.
    ComboBoxChannelList->Items()->Add(ok && item.Name ? UnicodeString(item.Name) : UnicodeString());
  }
  ComboBoxChannelList->SetItemIndex(0);
  capture_->SetChannel(0);
  return true;
}

void TFormDeviceImport::ComboBoxChannelListChange(TObject*) {
  if (capture_ && capture_.As<IChannelList>()) capture_->SetChannel(ComboBoxChannelList->ItemIndex());
}

void TFormDeviceImport::btnPreviousClick(TObject*) { StepChannel(false); }

void TFormDeviceImport::btnNextClick(TObject*) { StepChannel(true); }

// The component chooses the neighbouring channel, and the box then follows what it reports as
// current. If that query fails, the box keeps its entry.
void TFormDeviceImport::StepChannel(bool next) {
  TComPtr<IChannelList> channels = capture_ ? capture_.As<IChannelList>() : TComPtr<IChannelList>();
  if (!channels) return;
  if (next)
    capture_->NextChannel();
  else
    capture_->PrevChannel();
  Integer current = -1;
  if (SUCCEEDED(channels->GetCurrent(&current))) ComboBoxChannelList->SetItemIndex(current);
}

void TFormDeviceImport::btnChannelListClick(TObject*) {
  if (!device_ || !capture_) return;
  const TAnalogTVSettingsResult result = ShowAnalogTVSettings(device_.Get(), capture_.Get());
  // Handled before the modal result, because a scan changes the channel list even when the window
  // is then cancelled.
  if (result.Scanned) {
    // Cleared here because FillChannels returns before clearing when the scan found nothing, and
    // the old names would stay.
    ComboBoxChannelList->Items()->Clear();
    FillChannels();
  }
  if (result.ModalResult != mrOk) return;
  TComPtr<IDeviceATV> atv = device_.As<IDeviceATV>();
  Integer source = 0;
  // Only cable and antenna have channels to tune; for other inputs the choice in the box has no
  // meaning.
  if (atv && SUCCEEDED(atv->GetSource(&source)) && (source == atvSourceCable || source == atvSourceAntenna) &&
      ComboBoxChannelList->ItemIndex() >= 0)
    capture_->SetChannel(ComboBoxChannelList->ItemIndex());
  // The settings window may have changed the source, which decides whether the channel controls
  // are enabled.
  UpdateControls();
}

void TFormDeviceImport::btnFileFormatSettingsClick(TObject*) {
  if (!device_ || !manager_) return;
  // The dialog works on a copy, so quality_ changes only when it is confirmed.
  Integer quality = quality_;
  if (ShowRecordSettings(device_.Get(), manager_.Get(), quality)) quality_ = quality;
}

void TFormDeviceImport::btnDevicePropertyClick(TObject*) {
  if (!capture_) return;
  // The device's picture controls in the program's own dialog; a component
  // without them may show pages of its own; with neither the user is told.
  TComPtr<IDeviceControls> controls = capture_.As<IDeviceControls>();
  Integer count = 0;
  if (controls && SUCCEEDED(controls->GetControlCount(&count)) && count > 0) {
    ShowDeviceProperties(controls.Get());
    return;
  }
  if (FAILED(capture_->ShowProperties(Handle())))
    ShowSkinMsgBoxOn(this, GetLangString(u"INF_NoDeviceProperty"), static_cast<int>(TMsgBoxKind::Information));
}

void TFormDeviceImport::EdOutFolderButtonClick(TObject*) {
  UnicodeString folder = EdOutFolder->Text();
  // Asks again until an existing folder is chosen or the dialog is cancelled. Cancelling leaves
  // both the shown folder and the setting as they were; a refused folder is the starting point of
  // the next round.
  for (;;) {
    if (!SelectDirectoryEx(this, u"", GetLangString(u"INF_SelectFolderTitle"),
                           sdNewFolderButton | sdEditBox | sdNewDialogStyle, folder, u""))
      return;
    if (WideDirectoryExists(folder)) break;
    ShowSkinMsgBoxOn(this, GetLangString(u"INF_Folder_UnExists"), static_cast<int>(TMsgBoxKind::Information));
  }
  EdOutFolder->SetText(folder);
  if (UserConfig) UserConfig->SetString(u"ProjectPathSetting", u"RecordOutputDir", folder);
}

UnicodeString TFormDeviceImport::NewCaptureFileName(const UnicodeString& extension) {
  // Two captures within one millisecond would share the time's name; the
  // later one takes the next free variant instead of overwriting.
  return MakeUniqueFileName(CaptureFileName(EdOutFolder->Text(), Now(), extension));
}

// Recordings are MPEG in every case, in line with the "mpg" extension CaptureFrame gives them, and
// the value is also stored in the user's settings.
Integer TFormDeviceImport::RecordFormat() {
  if (UserConfig) UserConfig->SetInt(u"System", u"RecordFormat", recFormatMPEG);
  return recFormatMPEG;
}

// Serves both kinds of capture. A snapshot is saved here; for a recording the frame only supplies
// the thumbnail, and the returned path is where StartRecord is to write. When no usable frame is
// grabbed the result is empty and no item is added.
UnicodeString TFormDeviceImport::CaptureFrame(bool snapshot) {
  if (!capture_) return u"";
  const UnicodeString extension = snapshot ? SnapshotExtension(ComboBoxImageFormat->ItemIndex()) : u"mpg";
  void* raw = nullptr;
  Cardinal size = 0;
  if (FAILED(capture_->GrabFrame(&raw, &size))) {
    // A failed grab may still have set the pointer; free accepts null when it has not.
    std::free(raw);
    return u"";
  }
  // Owns the block from here on, so each later return frees it.
  TGrabBlock block(raw);
  TGrabbedFrame frame;
  if (!ReadGrab(block.get(), size, frame)) return u"";
  const UnicodeString path = NewCaptureFileName(extension);
  if (snapshot) {
    // The folder may have been removed since it was chosen.
    WideForceDirectories(WideExtractFileDir(path));
    // Built from the header and pixels inside the block. The block is declared earlier and
    // therefore destroyed after the bitmap.
    auto bitmap = TGPBitmap::FromBITMAPINFO(reinterpret_cast<const BITMAPINFO*>(frame.Header),
                                            const_cast<std::uint32_t*>(frame.Pixels));
    bitmap->SaveToFileInFormat(path, extension == u"bmp" ? ImageFormatBMP : ImageFormatJPEG);
  }
  // A recording has no finished file yet, so its item shows a status text until StopRecording puts
  // the file name there.
  const UnicodeString caption = snapshot ? WideExtractFileName(path) : GetLangString(u"INF_Recording");
  AddCapture(path, caption, MakeThumb(frame));
  if (!snapshot) {
    recordFile_ = path;
    // AddCapture appended the entry, so it is the last one. The index stays valid while recording
    // because the delete buttons and keys are then disabled.
    recordIndex_ = files_.Count() - 1;
  }
  return path;
}

// The item and the path are appended together, which keeps their indexes equal. A new item starts
// checked, so it is imported unless the user clears its mark.
void TFormDeviceImport::AddCapture(const UnicodeString& path, const UnicodeString& caption,
                                   const TShellThumb& thumb) {
  TKXPhotoItem* item = ListViewMedias->Items()->AddGraphic(caption, thumb);
  files_.Add(path);
  item->SetChecked(true);
  item->MakeVisible(false);
  UpdateListButtons();
}

void TFormDeviceImport::btnSnapshotClick(TObject*) { CaptureFrame(true); }

void TFormDeviceImport::btnRecordClick(TObject*) {
  if (!capture_) return;
  if (Recording())
    StopRecording();
  else
    StartRecording();
}

// Ends the recording and settles its item, also when the device has already stopped by itself. The
// caller must have checked capture_.
void TFormDeviceImport::StopRecording() {
  const HRESULT stopped = capture_->StopRecord();
  if (recordIndex_ >= 0 && recordIndex_ < files_.Count()) {
    // A failed stop alone does not drop the entry: if the file exists, what was recorded up to
    // then is kept. Entry and item go at the same index.
    if (FAILED(stopped) && !WideFileExists(files_.Path(recordIndex_))) {
      // The component kept no file (nothing was written): nothing to import.
      files_.Forget(recordIndex_);
      ListViewMedias->Items()->Delete(recordIndex_);
    } else {
      ListViewMedias->Items()->Item(recordIndex_)->SetCaption(WideExtractFileName(recordFile_));
    }
  }
  recordIndex_ = -1;
  recordFile_.clear();
  EndRecordingState();
}

void TFormDeviceImport::StartRecording() {
  // The tag marks a recording as under way for SkinFormCloseQuery, which cannot rely on the
  // component's state alone if the device has stopped by itself.
  btnRecord->SetTag(1);
  btnFullScreen->SetEnabled(false);
  Integer audioMode = devAudioNone, externalDevice = 0, externalInput = 0;
  if (device_) {
    device_->GetAudioInfo(devAudioInfoMode, &audioMode);
    device_->GetExternalAudio(&externalDevice, &externalInput);
  }
  // Taken before StartRecord, so the thumbnail shows the picture at the start and the path is
  // ready for the parameters.
  const UnicodeString path = CaptureFrame(false);
  RECORD_PARAM param;
  param.Format = RecordFormat();
  param.Quality = quality_;
  param.FilePath = path.c_str();
  // Declared outside the block below because param keeps only a pointer to the text, which must
  // last until StartRecord.
  WideString audioName;
  // The external device's number is an index among the manager's audio devices, but the component
  // wants a name, so it is looked up here.
  if (audioMode == devAudioExternal && manager_) {
    TComPtr<IDevice> audio;
    if (SUCCEEDED(manager_->GetDevice(externalDevice, devKindAudio, audio.Put())) && audio) audio->GetName(&audioName);
    param.ExternalAudioDevice = audioName.c_str();
  }
  param.AudioInput = externalInput;
  if (FAILED(capture_->StartRecord(&param))) {
    ShowSkinMsgBoxOn(this, GetLangString(u"DeviceRecordFailed"), static_cast<int>(TMsgBoxKind::Information));
    // Nothing is being recorded: the listed entry would stand for a file
    // that never comes, so it goes and the dialog is idle again.
    if (recordIndex_ >= 0 && recordIndex_ < files_.Count()) {
      files_.Forget(recordIndex_);
      ListViewMedias->Items()->Delete(recordIndex_);
    }
    recordIndex_ = -1;
    recordFile_.clear();
    EndRecordingState();
    return;
  }
  recordSeconds_ = 0;
  timerRecord->SetEnabled(true);
  lbRecordTime->SetEnabled(true);
  btnRecord->SetSkinName(u"btnStopRecord");
  btnRecord->SetHint(GetLangString(u"INF_StopRecord"));
  // Comes after StartRecord because UpdateControls asks the component whether it is recording;
  // earlier it would leave the controls unlocked.
  UpdateControls();
}

// Returns the dialog to idle after a stop or a failed start. The component must no longer be
// recording by then, since UpdateControls takes the locks from its state.
void TFormDeviceImport::EndRecordingState() {
  btnRecord->SetTag(0);
  btnFullScreen->SetEnabled(true);
  btnRecord->SetSkinName(u"btnRecord");
  btnRecord->SetHint(GetLangString(u"INF_Record"));
  lbRecordTime->SetEnabled(false);
  timerRecord->SetEnabled(false);
  recordSeconds_ = 0;
  lbRecordTime->SetCaption(RecordClockText(0));
  UpdateControls();
}

void TFormDeviceImport::timerRecordTimer(TObject*) {
  // Each tick counts as one second, so the timer's interval must be one second.
  ++recordSeconds_;
  lbRecordTime->SetCaption(RecordClockText(recordSeconds_));
}

void TFormDeviceImport::timerInvalidateVideoWindowTimer(TObject*) {
  PanelVideoWindow->Invalidate();
  // Makes the timer fire once for each time SelectDevice enables it.
  timerInvalidateVideoWindow->SetEnabled(false);
}

void TFormDeviceImport::btnFullScreenClick(TObject*) {
  if (capture_) ToggleFullScreen();
}

void TFormDeviceImport::PanelVideoWindowDblClick(TObject*) {
  // Full screen cannot be entered or left this way during a recording. Escape in full screen comes
  // through here too and follows the same rule.
  if (!capture_ || Recording()) return;
  PanelVideoWindow->SetColor(clWindowText);
  ToggleFullScreen();
}

// The component's answer decides the direction, and nothing changes here if either call fails.
// Entering puts the key filter in front of the panel's window procedure; leaving puts the saved
// procedure back.
void TFormDeviceImport::ToggleFullScreen() {
  Integer on = 0;
  if (FAILED(capture_->GetFullScreen(&on))) return;
  if (FAILED(capture_->SetFullScreen(on ? 0 : -1))) return;
  // The flag keeps the filter from being installed twice. A second time would save the filter as
  // the original procedure, and passing a message on would then call itself without end.
  if (!on && !PanelVideoWindow->FullScreen) {
    savedPanelProc_ = PanelVideoWindow->WindowProc;
    PanelVideoWindow->WindowProc = [this](TMessage& message) { FullScreenKeys(message); };
  } else if (on && PanelVideoWindow->FullScreen && savedPanelProc_) {
    PanelVideoWindow->WindowProc = std::move(savedPanelProc_);
    // Set to null explicitly, since a moved-from function's content is unspecified and the
    // destructor tests whether one is still saved.
    savedPanelProc_ = nullptr;
  }
  PanelVideoWindow->FullScreen = !on;
}

void TFormDeviceImport::FullScreenKeys(TMessage& message) {
  if (message.Msg == WM_KEYDOWN || message.Msg == WM_KEYUP) {
    switch (message.WParam) {
      case VK_ESCAPE:
        // Leaving full screen restores the panel's procedure and empties savedPanelProc_, so the
        // message must not go on to the call at the end.
        if (message.Msg == WM_KEYDOWN) PanelVideoWindowDblClick(PanelVideoWindow);
        return;
      case VK_LEFT:
      // The arrow keys are swallowed here, pressed or released, and do not reach the panel's own
      // procedure.
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN: return;
      default: break;
    }
  }
  savedPanelProc_(message);
}

void TFormDeviceImport::SkinFormCloseQuery(TObject*, bool& canClose) {
  Integer on = 0;
  // Closing in full screen only returns to the window; a further close request ends the dialog.
  // WMDeviceLost counts on this when it posts two.
  if (capture_ && SUCCEEDED(capture_->GetFullScreen(&on)) && on) {
    canClose = false;
    ToggleFullScreen();
    return;
  }
  // A recording under way ends and keeps its item; closing never starts
  // one, even when the device ended it on its own.
  if (capture_ && btnRecord->Tag() == 1) StopRecording();
}

void TFormDeviceImport::btnSelectAllClick(TObject*) {
  // Sets the check marks for the import; the list's selection, which deletion uses, stays as it
  // is.
  for (int i = 0; i < ListViewMedias->Items()->Count(); ++i) ListViewMedias->Items()->Item(i)->SetChecked(true);
}

void TFormDeviceImport::btnDeleteClick(TObject*) {
  // The selection is copied before anything is deleted, because each removal shifts the items
  // behind it.
  std::vector<bool> selected(static_cast<std::size_t>(ListViewMedias->Items()->Count()));
  for (std::size_t i = 0; i < selected.size(); ++i)
    selected[i] = ListViewMedias->Items()->Item(static_cast<int>(i))->Selected();
  // The callback removes the item right after its path, so both lists shrink in step.
  files_.DeleteSelected(selected, [this](int index) { ListViewMedias->Items()->Delete(index); });
  UpdateListButtons();
}

void TFormDeviceImport::btnDeleteAllClick(TObject*) {
  // Deletes the files of all captures from the disk, whether or not their items are checked or
  // selected.
  files_.DeleteAll();
  ListViewMedias->Items()->ClearPhotos();
  UpdateListButtons();
}

void TFormDeviceImport::ListViewMediasKeyDown(TObject*, Word& key, TShiftState shift) {
  // The keys obey the same rule as the buttons: no deletion while a recording holds an index into
  // the list.
  if (!capture_ || Recording()) return;
  if (key == 'A' && shift.Contains(ssCtrl)) {
    ListViewMedias->SelectAll();
    // A zero key marks the key as handled, so the list does not act on it as well.
    key = 0;
  } else if (key == VK_DELETE) {
    btnDeleteClick(btnDelete);
    key = 0;
  }
}

void TFormDeviceImport::UpdateListButtons() {
  Integer state = 0;
  // Without a known state the buttons stay as they are.
  if (!capture_ || FAILED(capture_->GetState(&state))) return;
  const bool enable = ListViewMedias->Items()->Count() > 0 && state != capStateRecording;
  btnSelectAll->SetEnabled(enable);
  btnDelete->SetEnabled(enable);
  btnDeleteAll->SetEnabled(enable);
}

void TFormDeviceImport::UpdateControls() {
  // Without a device the controls keep the states they have.
  if (!device_) return;
  Integer type = devTypeOther, source = 0;
  device_->GetType(&type);
  // Only a TV device is asked for its source; for others it stays 0 and CaptureControlStates does
  // not use it.
  if (type == devTypeTV)
    if (TComPtr<IDeviceATV> atv = device_.As<IDeviceATV>()) atv->GetSource(&source);
  const TCaptureControls c = CaptureControlStates(Recording(), type, source, ListViewMedias->Items()->Count() > 0);
  ComboBoxDevice->SetEnabled(c.Device);
  btnDeviceProperty->SetEnabled(c.Property);
  ComboBoxChannelList->SetEnabled(c.ChannelBox);
  btnChannelList->SetEnabled(c.TVSettings);
  ComboBoxFileFormat->SetEnabled(c.FileFormat);
  btnFileFormatSettings->SetEnabled(c.FormatSettings);
  EdOutFolder->SetEnabled(c.OutputFolder);
  btnOK->SetEnabled(c.Import);
  btnCancel->SetEnabled(c.Cancel);
  btnPrevious->SetEnabled(c.Previous);
  btnNext->SetEnabled(c.Next);
  // The three list buttons are set here by the same rule as in c, in a method of their own because
  // they must also follow each change of the list.
  UpdateListButtons();
}

// Hands over the checked captures in list order. With none checked, files is left untouched.
void TFormDeviceImport::GetSelectedFiles(TFileList& files) {
  std::vector<bool> checked(static_cast<std::size_t>(ListViewMedias->Items()->Count()));
  for (std::size_t i = 0; i < checked.size(); ++i)
    checked[i] = ListViewMedias->Items()->Item(static_cast<int>(i))->Checked();
  const std::vector<UnicodeString> paths = files_.Checked(checked);
  if (paths.empty()) return;
  TStringList list;
  for (const UnicodeString& path : paths) list.Add(path);
  StringsToFileList(&list, files);
}

// ---- Seams ----------------------------------------------------------------------------------------

TDeviceObjectFactory SetDeviceObjectFactory(TDeviceObjectFactory factory) {
  TDeviceObjectFactory previous = std::move(Factory());
  Factory() = std::move(factory);
  return previous;
}

bool CreateDeviceObject(const GUID& classId, const GUID& interfaceId, void** object) {
  *object = nullptr;
  // An installed factory replaces the DLL completely: its failure is final. Success also requires
  // an object, so callers never get true with a null pointer.
  if (Factory()) return Factory()(classId, interfaceId, object) && *object;
  return CreateComObjectFromDll(classId, DeviceImportModuleName, interfaceId, object);
}

// found tells the caller a missing device from a cancelled window, as both return false. The form
// has to be made first, because its creation is what counts the devices.
bool RunDeviceImportWindow(HWND, bool& found, TFileList& files) {
  std::unique_ptr<TFormDeviceImport> form(CreateSkinned<TFormDeviceImport>(nullptr));
  found = form->DeviceCount > 0;
  if (!found) return false;
  if (form->ShowModal() != mrOk) return false;
  // Read while the form still exists, since the paths and check marks live in it.
  form->GetSelectedFiles(files);
  return true;
}

void RegisterDeviceImport() { SetDeviceImport({&RunDeviceImportWindow, &ShowImportDisk}); }
