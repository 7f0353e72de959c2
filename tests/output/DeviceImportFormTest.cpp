// The capture dialog over scripted devices, in the default skin with the
// English texts: what it opens and lists, recording with its clock on the
// fake message clock, a refused recording, snapshots in both formats, the
// list's delete and import, the controls' states, full screen with its keys,
// closing, and a lost device.
#include "output/DeviceImportForm.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/AnalogTVForm.h"
#include "output/CaptureDeviceFakes.h"
#include "output/CaptureTestSupport.h"
#include "output/DevicePropertyForm.h"
#include "output/RecordSettingForm.h"
#include "platform/display/Display.h"
#include "platform/user/WindowVideo.h"
#include "platform/vcl/Dialogs.h"
#include "model/ProjectFrontTestSupport.h"

using namespace capturefake;
using projecttest::N;
namespace fs = std::filesystem;

namespace {

class DeviceImportFormTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    camera = new TFakeVideoDevice(log);
    camera->Type = devTypeCamera;
    camera->Name = u"fake:camera";
    camera->Info = u"Fake Camera";
    tuner = new TFakeVideoDevice(log);
    tuner->Type = devTypeTV;
    tuner->Name = u"fake:tuner";
    tuner->Info = u"Fake Tuner";
    tuner->Countries = {{u"Germany", {0, 1, 49, 3}}};
    manager = new TFakeManager;
    manager->Log = &log;
    manager->Video = {TComPtr<IDevice>(camera.Get()), TComPtr<IDevice>(tuner.Get())};
    capture = new TFakeCapture(log);
    outFolder = folder.WSub("captures");
    fs::create_directories(UTF8Encode(outFolder));
    UserConfig->SetString(u"ProjectPathSetting", u"RecordOutputDir", outFolder);
    previous = SetDeviceObjectFactory([this](const GUID& classId, const GUID& iid, void** object) {
      IUnknown* made = nullptr;
      if (classId == CLSID_DeviceManager) made = static_cast<IDeviceManager*>(manager.Get());
      else if (classId == CLSID_DeviceCapture) made = static_cast<IDeviceCapture*>(capture.Get());
      return made && SUCCEEDED(made->QueryInterface(iid, object));
    });
  }
  void TearDown() override {
    for (TComponent* c : made) delete c;
    made.clear();
    SetDeviceObjectFactory(std::move(previous));
    ProjectFrontTest::TearDown();
  }
  // The dialog made and shown (the first device opened).
  TFormDeviceImport* Open() {
    auto* form = CreateSkinned<TFormDeviceImport>(nullptr);
    made.push_back(form);
    form->Show();
    Pump();
    return form;
  }
  static std::vector<std::string> Texts(TKXComboBox* box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box->Items()->Count(); ++i) texts.push_back(N(box->Items()->Strings(i)));
    return texts;
  }
  static std::vector<std::string> Captions(TFormDeviceImport* form) {
    std::vector<std::string> captions;
    for (int i = 0; i < form->ListViewMedias->Items()->Count(); ++i)
      captions.push_back(N(form->ListViewMedias->Items()->Item(i)->Caption()));
    return captions;
  }
  static std::vector<UnicodeString> Paths(TFormDeviceImport* form) {
    std::vector<UnicodeString> paths;
    for (int i = 0; i < form->CapturedFiles().Count(); ++i) paths.push_back(form->CapturedFiles().Path(i));
    return paths;
  }
  // Each second of the fake message clock is one tick of the record timer.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(1000);
      Pump();
    }
  }
  static bool Exists(const UnicodeString& path) { return fs::exists(UTF8Encode(path)); }
  static std::string Head(const UnicodeString& path, size_t n) {
    std::ifstream in(UTF8Encode(path), std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    return bytes;
  }

  // While alive, each modal loop that starts also runs act on its dialog;
  // message boxes are still read and closed by the fixture unless act
  // answers them itself (ownBoxes).
  class TModalScript {
  public:
    explicit TModalScript(std::function<void()> act, bool ownBoxes = false) : act_(std::move(act)) {
      helper_ = AllocateHWnd([this](TMessage& m) {
        if (m.Msg == kAct) act_();
      });
      boxes_ = Application->OnModalBegin;
      Application->OnModalBegin = [this, ownBoxes](TObject* sender) {
        if (boxes_ && !ownBoxes) boxes_(sender);
        PostMessage(helper_, kAct, 0, 0);
      };
    }
    ~TModalScript() {
      Application->OnModalBegin = boxes_;
      DeallocateHWnd(helper_);
    }

  private:
    static constexpr UINT kAct = WM_APP + 41;
    std::function<void()> act_;
    TNotifyEvent boxes_;
    HWND helper_ = nullptr;
  };
  template <class T>
  static T* VisibleForm() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* form = dynamic_cast<T*>(Screen->CustomForms(i)); form && form->Visible()) return form;
    return nullptr;
  }

  TCallLog log;
  TComPtr<TFakeVideoDevice> camera, tuner;
  TComPtr<TFakeManager> manager;
  TComPtr<TFakeCapture> capture;
  UnicodeString outFolder;
  TDeviceObjectFactory previous;
};

}  // namespace

// Construction lists the devices and the snapshot formats and shows the
// output folder; showing opens the first device in the panel and lists its
// formats from the language file.
TEST_F(DeviceImportFormTest, ShowingOpensTheFirstDeviceInThePanel) {
  TFormDeviceImport* form = Open();
  EXPECT_EQ(form->DeviceCount, 2);
  EXPECT_EQ(Texts(form->ComboBoxDevice), (std::vector<std::string>{"Fake Camera", "Fake Tuner"}));
  EXPECT_EQ(form->ComboBoxDevice->ItemIndex(), 0);
  EXPECT_EQ(Texts(form->ComboBoxImageFormat), (std::vector<std::string>{"Bitmap", "JPEG"}));
  EXPECT_EQ(form->ComboBoxImageFormat->ItemIndex(), 1);
  EXPECT_EQ(form->EdOutFolder->Text(), outFolder);
  EXPECT_EQ(capture->InitName, u"fake:camera");
  EXPECT_EQ(capture->InitWindow, form->PanelVideoWindow->Handle());
  EXPECT_EQ(log, (TCallLog{"Initialize", "Close", "SelectDevice(0)", "Init(1)", "StartPreview",
                           "SetVideoWindow(0,0,320,240)"}));
  EXPECT_EQ(form->PanelVideoWindow->FormHandle, form->Handle());
  EXPECT_EQ(Texts(form->ComboBoxFileFormat), (std::vector<std::string>{"MPEG"}));
  EXPECT_FALSE(form->lbRecordTime->Enabled());
  EXPECT_EQ(N(form->lbRecordTime->Caption()), "00:00:00");
  // A device offering every format lists them in bit order; the first is chosen.
  capture->Formats = fileFormatMPEG | fileFormatDV | fileFormatAVI;
  form->ComboBoxDevice->SetItemIndex(0);
  form->ComboBoxDeviceChange(form->ComboBoxDevice);
  EXPECT_EQ(Texts(form->ComboBoxFileFormat), (std::vector<std::string>{"MPEG", "DV", "AVI"}));
  EXPECT_EQ(form->ComboBoxFileFormat->ItemIndex(), 0);
  // Init failing leaves the preview alone, but the formats are listed.
  capture->InitResult = E_FAIL;
  log.clear();
  form->ComboBoxDeviceChange(form->ComboBoxDevice);
  EXPECT_EQ(log, (TCallLog{"Close", "SelectDevice(0)", "Init(1)"}));
  EXPECT_EQ(form->ComboBoxFileFormat->Items()->Count(), 3);
}

// A stored output folder that is gone: the default folder is shown and
// made, the setting stays as it was.
TEST_F(DeviceImportFormTest, MissingOutputFolderFallsBackToTheDefault) {
  const UnicodeString gone = folder.WSub("gone");
  UserConfig->SetString(u"ProjectPathSetting", u"RecordOutputDir", gone);
  TFormDeviceImport* form = Open();
  const UnicodeString def = WideIncludeTrailingBackslash(GetProductDocumentsFolder(false)) + u"Record";
  EXPECT_EQ(form->EdOutFolder->Text(), def);
  EXPECT_TRUE(fs::is_directory(UTF8Encode(def)));
  EXPECT_EQ(UserConfig->GetString(u"ProjectPathSetting", u"RecordOutputDir", u""), gone);
}

// Without devices nothing is opened and the caller is told there is none.
TEST_F(DeviceImportFormTest, NoDeviceIsNotShown) {
  manager->Video.clear();
  bool found = true;
  TFileList files{u"/kept"};
  EXPECT_FALSE(RunDeviceImportWindow(nullptr, found, files));
  EXPECT_FALSE(found);
  EXPECT_EQ(files, TFileList{u"/kept"});
  EXPECT_EQ(log, (TCallLog{"Initialize", "Uninitialize"}));
}

// Recording: the grab lists the recording's item at once, the record
// parameters carry format 1 and the quality, the clock follows the timer,
// the controls are locked; stopping names the item by its file and unlocks.
TEST_F(DeviceImportFormTest, RecordAndStopRunTheClockAndNameTheItem) {
  TFormDeviceImport* form = Open();
  log.clear();
  form->btnRecord->Click();
  EXPECT_EQ(log, (TCallLog{"StartRecord(1,1)"}));
  ASSERT_EQ(form->CapturedFiles().Count(), 1);
  const UnicodeString path = form->CapturedFiles().Path(0);
  EXPECT_EQ(capture->RecordPath, path);
  EXPECT_EQ(WideExtractFileDir(path), outFolder);
  EXPECT_EQ(WideExtractFileExt(path), u".mpg");
  EXPECT_EQ(WideExtractFileName(path).size(), 19u) << "yymmddhhnnsszzz.mpg";
  EXPECT_EQ(Captions(form), (std::vector<std::string>{"Recording..."}));
  EXPECT_TRUE(form->ListViewMedias->Items()->Item(0)->Checked());
  EXPECT_EQ(form->btnRecord->SkinName(), u"btnStopRecord");
  EXPECT_EQ(N(form->btnRecord->Hint()), "Stop Record");
  EXPECT_EQ(form->btnRecord->Tag(), 1);
  EXPECT_FALSE(form->btnFullScreen->Enabled());
  EXPECT_TRUE(form->lbRecordTime->Enabled());
  EXPECT_FALSE(form->ComboBoxDevice->Enabled());
  EXPECT_FALSE(form->btnOK->Enabled());
  EXPECT_FALSE(form->btnCancel->Enabled());
  EXPECT_FALSE(form->btnDeleteAll->Enabled());
  Seconds(3);
  EXPECT_EQ(N(form->lbRecordTime->Caption()), "00:00:03");
  EXPECT_EQ(form->RecordSeconds(), 3);

  form->btnRecord->Click();
  EXPECT_EQ(log.back(), "StopRecord");
  EXPECT_EQ(Captions(form), (std::vector<std::string>{N(WideExtractFileName(path))}));
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(form->btnRecord->SkinName(), u"btnRecord");
  EXPECT_EQ(N(form->btnRecord->Hint()), "Record");
  EXPECT_EQ(form->btnRecord->Tag(), 0);
  EXPECT_TRUE(form->btnFullScreen->Enabled());
  EXPECT_FALSE(form->lbRecordTime->Enabled());
  EXPECT_EQ(N(form->lbRecordTime->Caption()), "00:00:00");
  EXPECT_TRUE(form->btnOK->Enabled());
  EXPECT_TRUE(form->btnDeleteAll->Enabled());
  Seconds(2);
  EXPECT_EQ(N(form->lbRecordTime->Caption()), "00:00:00") << "the clock stopped";
  EXPECT_EQ(Paths(form), (std::vector<UnicodeString>{path}));
}

// A recording the device refuses, or one whose first grab failed (no path,
// refused by the device as well): the user is told, no item or path is
// left, and the dialog is idle again with its clock still.
TEST_F(DeviceImportFormTest, RefusedRecordingReturnsToIdleWithoutAnItem) {
  struct Case {
    const char* name;
    HRESULT record, grab;
  };
  for (const Case& c : {Case{"refused", E_FAIL, S_OK}, Case{"no frame", S_OK, E_FAIL}}) {
    SCOPED_TRACE(c.name);
    capture->RecordResult = c.record;
    capture->GrabResult = c.grab;
    boxes.clear();
    TFormDeviceImport* form = Open();
    form->btnRecord->Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, GetLangString(u"DeviceRecordFailed"));
    EXPECT_EQ(form->ListViewMedias->Items()->Count(), 0);
    EXPECT_EQ(form->CapturedFiles().Count(), 0);
    EXPECT_EQ(form->btnRecord->SkinName(), u"btnRecord");
    EXPECT_EQ(form->btnRecord->Tag(), 0);
    EXPECT_TRUE(form->btnFullScreen->Enabled());
    EXPECT_TRUE(form->btnOK->Enabled());
    EXPECT_FALSE(form->lbRecordTime->Enabled());
    Seconds(2);
    EXPECT_EQ(N(form->lbRecordTime->Caption()), "00:00:00");
    // Pressing record again starts anew.
    capture->RecordResult = S_OK;
    capture->GrabResult = S_OK;
    form->btnRecord->Click();
    EXPECT_EQ(form->btnRecord->Tag(), 1);
    EXPECT_EQ(form->CapturedFiles().Count(), 1);
    form->btnRecord->Click();
    std::erase(made, form);
    delete form;
  }
}

// A recording the device ends without a file (it got no picture) leaves
// no item to import.
TEST_F(DeviceImportFormTest, RecordingThatLeftNoFileIsNotListed) {
  TFormDeviceImport* form = Open();
  form->btnSnapshot->Click();
  capture->StopResult = E_FAIL;
  form->btnRecord->Click();
  ASSERT_EQ(form->CapturedFiles().Count(), 2);
  form->btnRecord->Click();
  EXPECT_EQ(form->CapturedFiles().Count(), 1);
  EXPECT_EQ(form->ListViewMedias->Items()->Count(), 1);
  EXPECT_EQ(WideExtractFileExt(form->CapturedFiles().Path(0)), u".jpg");
  EXPECT_EQ(form->btnRecord->SkinName(), u"btnRecord");
}

// Closing while recording stops the recording first and keeps its item.
TEST_F(DeviceImportFormTest, ClosingWhileRecordingStopsIt) {
  TFormDeviceImport* form = Open();
  form->btnRecord->Click();
  const UnicodeString path = form->CapturedFiles().Path(0);
  form->Close();
  Pump();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(log.back(), "StopRecord");
  EXPECT_EQ(capture->State, capStatePreviewing);
  EXPECT_EQ(Captions(form), (std::vector<std::string>{N(WideExtractFileName(path))}));
  EXPECT_TRUE(Exists(path));
}

// Snapshots are saved in the image box's format under the extension of
// that format, listed by file name with an 80 x 60 picture, checked.
TEST_F(DeviceImportFormTest, SnapshotsAreSavedInTheChosenFormat) {
  struct Case {
    int index;
    const char16_t* extension;
    std::string magic;
  };
  TFormDeviceImport* form = Open();
  for (const Case& c : {Case{0, u".bmp", "BM"}, Case{1, u".jpg", "\xFF\xD8"}}) {
    SCOPED_TRACE(c.index);
    form->ComboBoxImageFormat->SetItemIndex(c.index);
    form->btnSnapshot->Click();
    const int last = form->CapturedFiles().Count() - 1;
    const UnicodeString path = form->CapturedFiles().Path(last);
    EXPECT_EQ(WideExtractFileExt(path), c.extension);
    EXPECT_EQ(Head(path, c.magic.size()), c.magic);
    // The saved picture is the frame: red on the left, blue on the right.
    TShellThumb picture;
    ASSERT_TRUE(GetShellThumbnail(path, 320, 240, true, picture));
    ASSERT_EQ(picture.Width, 320);
    ASSERT_EQ(picture.Height, 240);
    const DWORD left = picture.Pixels[120 * 320 + 40], right = picture.Pixels[120 * 320 + 280];
    EXPECT_TRUE(controlstest::Near(left & 0xFFFFFF, 0xE02020, 12)) << std::hex << left;
    EXPECT_TRUE(controlstest::Near(right & 0xFFFFFF, 0x2020E0, 12)) << std::hex << right;
    TKXPhotoItem* item = form->ListViewMedias->Items()->GetItem(last);
    EXPECT_EQ(item->Caption(), WideExtractFileName(path));
    EXPECT_TRUE(item->Checked());
    ASSERT_TRUE(item->Graphic());
    EXPECT_EQ(item->Graphic()->Width, 80);
    EXPECT_EQ(item->Graphic()->Height, 60);
  }
  // Two snapshots within one clock reading get two files.
  form->btnSnapshot->Click();
  form->btnSnapshot->Click();
  const std::vector<UnicodeString> paths = Paths(form);
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_NE(paths[2], paths[3]);
  EXPECT_TRUE(Exists(paths[2]) && Exists(paths[3]));
  // A failed grab adds nothing.
  capture->GrabResult = E_FAIL;
  EXPECT_EQ(form->CaptureFrame(true), u"");
  EXPECT_EQ(form->CapturedFiles().Count(), 4);
}

// Delete removes the selected items' files, paths and items together (the
// rest stay parallel); Delete All removes every file; with nothing selected
// or nothing listed they do nothing. GetSelectedFiles gives the checked
// paths in list order and leaves the caller's list alone when none is.
TEST_F(DeviceImportFormTest, DeleteAndImportKeepFilesAndItemsTogether) {
  TFormDeviceImport* form = Open();
  for (int i = 0; i < 4; ++i) form->btnSnapshot->Click();
  const std::vector<UnicodeString> paths = Paths(form);
  ASSERT_EQ(paths.size(), 4u);

  TFileList files;
  form->ListViewMedias->Items()->Item(1)->SetChecked(false);
  form->GetSelectedFiles(files);
  EXPECT_EQ(files, (TFileList{paths[0], paths[2], paths[3]}));

  form->btnDelete->Click();  // nothing selected
  EXPECT_EQ(form->CapturedFiles().Count(), 4);
  form->ListViewMedias->Items()->Item(1)->SetSelected(true);
  form->ListViewMedias->Items()->Item(3)->SetSelected(true);
  form->btnDelete->Click();
  EXPECT_EQ(Paths(form), (std::vector<UnicodeString>{paths[0], paths[2]}));
  EXPECT_EQ(Captions(form), (std::vector<std::string>{N(WideExtractFileName(paths[0])),
                                                      N(WideExtractFileName(paths[2]))}));
  EXPECT_TRUE(Exists(paths[0]) && Exists(paths[2]));
  EXPECT_FALSE(Exists(paths[1]) || Exists(paths[3]));

  form->btnSelectAll->Click();
  files.clear();
  form->GetSelectedFiles(files);
  EXPECT_EQ(files, (TFileList{paths[0], paths[2]}));

  form->btnDeleteAll->Click();
  EXPECT_EQ(form->ListViewMedias->Items()->Count(), 0);
  EXPECT_EQ(form->CapturedFiles().Count(), 0);
  EXPECT_FALSE(Exists(paths[0]) || Exists(paths[2]));
  EXPECT_FALSE(form->btnDeleteAll->Enabled());
  form->btnDeleteAll->Click();  // empty: nothing happens
  files = {u"/kept"};
  form->GetSelectedFiles(files);
  EXPECT_EQ(files, TFileList{u"/kept"});
}

// In the list, Ctrl+A selects every item and the Delete key deletes the
// selection; while recording neither does anything.
TEST_F(DeviceImportFormTest, ListKeysSelectAndDelete) {
  TFormDeviceImport* form = Open();
  for (int i = 0; i < 2; ++i) form->btnSnapshot->Click();
  auto press = [&](Word key, TShiftState shift) {
    form->ListViewMediasKeyDown(form->ListViewMedias, key, shift);
  };
  capture->State = capStateRecording;
  press('A', TShiftState{ssCtrl});
  EXPECT_EQ(form->ListViewMedias->SelCount(), 0);
  capture->State = capStatePreviewing;
  press('A', TShiftState{ssCtrl});
  EXPECT_EQ(form->ListViewMedias->SelCount(), 2);
  capture->State = capStateRecording;
  press(VK_DELETE, TShiftState{});
  EXPECT_EQ(form->CapturedFiles().Count(), 2);
  capture->State = capStatePreviewing;
  press(VK_DELETE, TShiftState{});
  EXPECT_EQ(form->CapturedFiles().Count(), 0);
}

// What each state enables: recording locks all but a tuner's channel
// controls; the channel controls need a tuner source, TV settings a TV
// device; the list buttons need items and no recording.
TEST_F(DeviceImportFormTest, UpdateControlsFollowsRecordingTypeAndSource) {
  struct Case {
    bool recording;
    Integer type, source;
    bool device, channels, tvSettings, listButtons;
  };
  const Case cases[] = {
      {false, devTypeCamera, 0, true, false, false, true},
      {true, devTypeCamera, 0, false, false, false, false},
      {false, devTypeTV, atvSourceCable, true, true, true, true},
      {true, devTypeTV, atvSourceAntenna, false, true, true, false},
      {false, devTypeTV, atvSourceSVideo, true, false, true, true},
      {false, devTypeOther, atvSourceCable, true, false, false, true},
  };
  TFormDeviceImport* form = Open();
  form->btnSnapshot->Click();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.recording << " " << c.type << " " << c.source);
    camera->Type = c.type;
    camera->Source = c.source;
    capture->State = c.recording ? capStateRecording : capStatePreviewing;
    form->UpdateControls();
    for (TControl* control : std::initializer_list<TControl*>{form->ComboBoxDevice, form->btnDeviceProperty,
                                                               form->ComboBoxFileFormat, form->btnFileFormatSettings,
                                                               form->EdOutFolder, form->btnOK, form->btnCancel})
      EXPECT_EQ(control->Enabled(), c.device) << N(control->Name());
    for (TControl* control :
         std::initializer_list<TControl*>{form->ComboBoxChannelList, form->btnPrevious, form->btnNext})
      EXPECT_EQ(control->Enabled(), c.channels) << N(control->Name());
    EXPECT_EQ(form->btnChannelList->Enabled(), c.tvSettings);
    for (TControl* control : std::initializer_list<TControl*>{form->btnSelectAll, form->btnDelete, form->btnDeleteAll})
      EXPECT_EQ(control->Enabled(), c.listButtons) << N(control->Name());
  }
  capture->State = capStatePreviewing;
}

// Full screen: the button switches it on and the panel's keys are
// filtered (arrows swallowed); Escape returns to the window with the dialog
// still open. Closing while full screen only leaves full screen; a second
// close closes. A double click while recording does nothing.
TEST_F(DeviceImportFormTest, FullScreenEscapeAndClose) {
  TFormDeviceImport* form = Open();
  TPanel* panel = form->PanelVideoWindow;
  std::vector<WPARAM> passed;
  panel->OnKeyDown = [&](TObject*, Word& key, TShiftState) { passed.push_back(key); };
  log.clear();
  form->btnFullScreen->Click();
  EXPECT_EQ(log, (TCallLog{"SetFullScreen(-1)"}));
  EXPECT_TRUE(panel->FullScreen);
  // The component's full-screen window sends its keys to the panel.
  for (WPARAM key : std::initializer_list<WPARAM>{VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, 'A'})
    SendMessage(panel->Handle(), WM_KEYDOWN, key, 0);
  EXPECT_EQ(passed, (std::vector<WPARAM>{'A'}));
  SendMessage(panel->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(log.back(), "SetFullScreen(0)");
  EXPECT_FALSE(panel->FullScreen);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(panel->Color(), clWindowText);
  // Back in the window the keys reach the panel unfiltered.
  passed.clear();
  SendMessage(panel->Handle(), WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(passed, (std::vector<WPARAM>{VK_LEFT}));

  // A double click on the preview switches it on again.
  SendMessage(panel->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 100));
  SendMessage(panel->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  EXPECT_TRUE(panel->FullScreen);
  form->Close();
  Pump();
  EXPECT_TRUE(form->Visible()) << "the first close only leaves full screen";
  EXPECT_FALSE(panel->FullScreen);
  EXPECT_EQ(capture->FullScreen, 0);
  form->Close();
  Pump();
  EXPECT_FALSE(form->Visible());

  TFormDeviceImport* again = Open();
  again->btnRecord->Click();
  log.clear();
  again->PanelVideoWindowDblClick(again->PanelVideoWindow);
  EXPECT_TRUE(log.empty()) << "no full screen while recording";
  again->btnRecord->Click();
}

// A lost device is reported once and closes the dialog: one close request,
// two when full screen (the first only leaves it).
TEST_F(DeviceImportFormTest, LostDeviceIsReportedOnceAndClosesTheDialog) {
  for (const bool fullScreen : {false, true}) {
    SCOPED_TRACE(fullScreen);
    boxes.clear();
    TFormDeviceImport* form = Open();
    int closes = 0;
    TCloseQueryEvent query = form->OnCloseQuery;
    form->OnCloseQuery = [&](TObject* sender, bool& canClose) {
      ++closes;
      query(sender, canClose);
    };
    if (fullScreen) form->btnFullScreen->Click();
    const HWND panel = form->PanelVideoWindow->Handle();
    PostMessage(panel, WM_DEVICELOST, 0, 0);
    PostMessage(panel, WM_DEVICELOST, 0, 0);
    Pump();
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, GetLangString(u"INF_DEVICE_LOST"));
    EXPECT_EQ(closes, fullScreen ? 2 : 1);
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(capture->FullScreen, 0);
  }
}

// A tuner: its tuning goes to Init; the channels it has fill the channel
// box and the first is tuned; Previous and Next step and the box follows.
// Without channels the user is asked to scan (here: No, nothing more).
TEST_F(DeviceImportFormTest, TunerChannels) {
  TFormDeviceImport* form = Open();
  capture->Channels = {{u"Channel 1", 55250}, {u"Channel 2", 62250}, {u"News", 175250}};
  log.clear();
  form->ComboBoxDevice->SetItemIndex(1);
  form->ComboBoxDeviceChange(form->ComboBoxDevice);
  EXPECT_EQ(log, (TCallLog{"Close", "SelectDevice(1)", "Init(2)", "StartPreview", "SetVideoWindow(0,0,320,240)",
                           "SetChannel(0)"}));
  EXPECT_EQ(capture->InitTV.CountryCode, 49);
  EXPECT_EQ(capture->InitTV.ChannelPlan, 3);
  EXPECT_EQ(capture->InitTV.VideoSource, atvSourceAntenna);
  EXPECT_EQ(Texts(form->ComboBoxChannelList), (std::vector<std::string>{"Channel 1", "Channel 2", "News"}));
  EXPECT_EQ(form->ComboBoxChannelList->ItemIndex(), 0);
  EXPECT_TRUE(form->btnNext->Enabled());
  form->btnPrevious->Click();
  EXPECT_EQ(form->ComboBoxChannelList->ItemIndex(), 2);
  form->btnNext->Click();
  EXPECT_EQ(form->ComboBoxChannelList->ItemIndex(), 0);
  form->ComboBoxChannelList->SetItemIndex(1);
  form->ComboBoxChannelListChange(form->ComboBoxChannelList);
  EXPECT_EQ(log.back(), "SetChannel(1)");

  capture->Channels.clear();
  boxes.clear();
  log.clear();
  form->ComboBoxDeviceChange(form->ComboBoxDevice);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, GetLangString(u"INF_NoChannel"));
  EXPECT_EQ(log.back(), "SetVideoWindow(0,0,320,240)") << "no scan, nothing tuned";
}

// The media import's device window: shown modally when a device is found,
// its checked files handed back on Import; Cancel hands back nothing.
TEST_F(DeviceImportFormTest, DeviceWindowHandsBackTheCheckedFilesOnImport) {
  for (const bool import : {true, false}) {
    SCOPED_TRACE(import);
    // Inside the modal loop: two snapshots, then Import or Cancel.
    TModalScript script([&] {
      if (auto* form = VisibleForm<TFormDeviceImport>()) {
        form->btnSnapshot->Click();
        form->btnSnapshot->Click();
        (import ? form->btnOK : form->btnCancel)->Click();
      }
    });
    bool found = false;
    TFileList files{u"/kept"};
    const bool ok = RunDeviceImportWindow(nullptr, found, files);
    EXPECT_TRUE(found);
    EXPECT_EQ(ok, import);
    if (import) {
      ASSERT_EQ(files.size(), 2u);
      EXPECT_EQ(WideExtractFileDir(files[0]), outFolder);
      EXPECT_TRUE(Exists(files[0]) && Exists(files[1]));
    } else {
      EXPECT_EQ(files, TFileList{u"/kept"});
    }
  }
}

// The output folder button asks until the user cancels or picks a folder
// that exists; the folder is shown and stored.
TEST_F(DeviceImportFormTest, OutputFolderIsAskedUntilItExists) {
  TFormDeviceImport* form = Open();
  const UnicodeString chosen = folder.WSub("chosen");
  fs::create_directories(UTF8Encode(chosen));
  {
    TFileDialogScript script;
    script.Cancel();
    form->EdOutFolder->OnButtonClick(form->EdOutFolder);
    EXPECT_EQ(form->EdOutFolder->Text(), outFolder);
  }
  TFileDialogScript script;
  script.Choose({folder.WSub("missing")}).Choose({chosen});
  form->EdOutFolder->OnButtonClick(form->EdOutFolder);
  ASSERT_EQ(script.Requests().size(), 2u);
  EXPECT_EQ(script.Requests()[0].Text, GetLangString(u"INF_SelectFolderTitle"));
  EXPECT_TRUE(Showed(u"INF_Folder_UnExists"));
  EXPECT_EQ(form->EdOutFolder->Text(), chosen);
  EXPECT_EQ(UserConfig->GetString(u"ProjectPathSetting", u"RecordOutputDir", u""), chosen);
  form->btnSnapshot->Click();
  EXPECT_EQ(WideExtractFileDir(form->CapturedFiles().Path(0)), chosen);
}

namespace {

// The dialog on the capture component's test devices. Frames come in real
// time from the component's thread; the waits follow them, bounded by a
// watchdog of 30 s of real time.
class DeviceImportTestDeviceTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    ProgramConfig->SetBool(u"Capture", u"TestDevice", true);
    outFolder = folder.WSub("captures");
    fs::create_directories(UTF8Encode(outFolder));
    UserConfig->SetString(u"ProjectPathSetting", u"RecordOutputDir", outFolder);
  }
  void TearDown() override {
    for (TComponent* c : made) delete c;
    made.clear();
    Pump();
    delete ProgramConfig;
    ProgramConfig = nullptr;
    ProjectFrontTest::TearDown();
  }
  static UINT Frames(HWND window) {
    TWindowVideoInfo info;
    return GetWindowVideoFrameInfo(window, &info) ? info.frames : 0;
  }

  UnicodeString outFolder;
};

}  // namespace

// Both test devices are listed; the test tuner's colour bars reach the
// preview panel in their colours; a recording of the test camera is a
// program stream in the output folder, listed by its name once stopped.
TEST_F(DeviceImportTestDeviceTest, PreviewsAndRecordsTheTestDevices) {
  auto* form = CreateSkinned<TFormDeviceImport>(nullptr);
  made.push_back(form);
  std::vector<std::string> texts;
  for (int i = 0; i < form->ComboBoxDevice->Items()->Count(); ++i)
    texts.push_back(N(form->ComboBoxDevice->Items()->Strings(i)));
  const auto tuner = std::find(texts.begin(), texts.end(), "Test Tuner");
  const auto camera = std::find(texts.begin(), texts.end(), "Test Camera");
  ASSERT_NE(tuner, texts.end());
  ASSERT_NE(camera, texts.end());
  form->Show();
  form->ComboBoxDevice->SetItemIndex(static_cast<int>(tuner - texts.begin()));
  form->ComboBoxDeviceChange(form->ComboBoxDevice);
  EXPECT_TRUE(Showed(u"INF_NoChannel")) << "a tuner without channels offers a scan";
  const HWND panel = form->PanelVideoWindow->Handle();
  ASSERT_TRUE(capturetest::PumpUntil(panel, [&] { return Frames(panel) >= 2; }));
  form->PanelVideoWindow->Repaint();
  const TRect panelBox = capturetest::WindowBox(form, form->PanelVideoWindow);
  const Cardinal bars[] = {0xBFBFBF, 0xBFBF00, 0x00BFBF, 0x00BF00, 0xBF00BF, 0xBF0000, 0x0000BF};
  for (size_t i = 0; i < std::size(bars); ++i) {
    const int x = panelBox.Left + static_cast<int>(320 * (2 * i + 1) / 14), y = panelBox.Top + 40;
    const DWORD pixel = vcltest::Pixel(form->Handle(), x, y);
    EXPECT_TRUE(controlstest::Near(pixel, bars[i], 24)) << "bar " << i << ": " << std::hex << pixel;
  }

  form->ComboBoxDevice->SetItemIndex(static_cast<int>(camera - texts.begin()));
  form->ComboBoxDeviceChange(form->ComboBoxDevice);
  const UINT before = Frames(panel);
  ASSERT_TRUE(capturetest::PumpUntil(panel, [&] { return Frames(panel) >= before + 2; }));
  form->btnRecord->Click();
  ASSERT_EQ(form->btnRecord->Tag(), 1);
  const UINT started = Frames(panel);
  ASSERT_TRUE(capturetest::PumpUntil(panel, [&] { return Frames(panel) >= started + 10; }));
  form->btnRecord->Click();
  ASSERT_EQ(form->CapturedFiles().Count(), 1);
  const UnicodeString path = form->CapturedFiles().Path(0);
  EXPECT_EQ(form->ListViewMedias->Items()->Item(0)->Caption(), WideExtractFileName(path));
  std::ifstream in(UTF8Encode(path), std::ios::binary);
  char pack[4] = {};
  in.read(pack, 4);
  EXPECT_EQ(std::string(pack, 4), std::string("\x00\x00\x01\xBA", 4)) << "an MPEG program stream";
}

// The dialog in the default skin: every label and text button has its ink,
// the record button its red dot, and the preview panel, before a frame
// came, is dark with its light caption in the middle.
TEST_F(DeviceImportFormTest, LooksFinishedInTheDefaultSkin) {
  TFormDeviceImport* form = Open();
  form->Repaint();
  if (const char* dir = std::getenv("LUMIVO_CAPTURE_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(dir) + "/FormDeviceImport.png"));
  const HWND h = form->Handle();
  auto box = [&](TControl* c) { return capturetest::WindowBox(form, c); };
  for (TControl* c : std::initializer_list<TControl*>{
           form->lblDevice, form->ComboBoxDevice, form->btnDeviceProperty, form->lblTVChannel, form->lblRFFormat,
           form->lblSPFormat, form->lblOutputFolder, form->EdOutFolder, form->lbRecordTime, form->btnSnapshot,
           form->btnFullScreen, form->btnOK, form->btnCancel})
    EXPECT_FALSE(vcltest::PixelBox(h, box(c), [](DWORD rgb) { return vcltest::IsDark(rgb); }).IsEmpty())
        << N(c->Name());
  const TRect record = box(form->btnRecord);
  EXPECT_TRUE(controlstest::Near(vcltest::Pixel(h, record.CenterPoint().X, record.CenterPoint().Y), 0xD93A32, 24));
  const TRect panel = box(form->PanelVideoWindow);
  EXPECT_TRUE(vcltest::IsDark(vcltest::Pixel(h, panel.Left + 4, panel.Top + 4)));
  const TRect middle(panel.Left, panel.CenterPoint().Y - 10, panel.Right, panel.CenterPoint().Y + 10);
  const TRect caption = vcltest::PixelBox(h, middle, [](DWORD rgb) { return (rgb & 0xFF) > 0xD0; });
  ASSERT_FALSE(caption.IsEmpty()) << "the panel's caption";
  EXPECT_NEAR(caption.CenterPoint().X, panel.CenterPoint().X, 6);
}

// A tuner without channels: Yes opens the TV settings; after a scan there
// the channels are listed, the first tuned, and tuned again on OK (the
// source is a tuner's). The record settings' quality goes with the next
// recording; Property opens the device's own pages.
TEST_F(DeviceImportFormTest, SettingsDialogsFeedTheDevice) {
  TFormDeviceImport* form = Open();
  {
    UnicodeString asked;
    TModalScript script(
        [&] {
          if (auto* box = VisibleForm<TGenerateMsgboxForm>()) {
            asked = box->edt1->Caption();
            box->btnYes1->Click();
          } else if (auto* tv = VisibleForm<TFormATV>()) {
            capture->Channels = {{u"Channel 1", 55250}, {u"Channel 2", 62250}};
            tv->Scanned = true;
            tv->btnOK->Click();
          }
        },
        true);
    log.clear();
    form->ComboBoxDevice->SetItemIndex(1);
    form->ComboBoxDeviceChange(form->ComboBoxDevice);
    EXPECT_EQ(asked, GetLangString(u"INF_NoChannel"));
  }
  EXPECT_EQ(Texts(form->ComboBoxChannelList), (std::vector<std::string>{"Channel 1", "Channel 2"}));
  EXPECT_EQ(form->ComboBoxChannelList->ItemIndex(), 0);
  EXPECT_GE(std::count(log.begin(), log.end(), "SetChannel(0)"), 2) << "tuned after the scan and on OK";
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& c) { return c.starts_with("SetChannel"); }),
            std::count(log.begin(), log.end(), "SetChannel(0)"))
      << "only the first channel is tuned";
  EXPECT_TRUE(form->btnNext->Enabled());

  {
    TModalScript script([&] {
      if (auto* settings = VisibleForm<TFormRecordSetting>()) {
        settings->cbxVideoQuality->SetItemIndex(recQualityBest);
        settings->btnOK->Click();
      }
    });
    form->btnFileFormatSettings->Click();
  }
  log.clear();
  form->btnRecord->Click();
  EXPECT_EQ(log.front(), "StartRecord(1,2)");
  form->btnRecord->Click();
  form->btnDeviceProperty->Click();
  EXPECT_EQ(log.back(), "ShowProperties");
}

// Registered, the two dialogs answer the media import: the device commands
// show, and the device import hands back what the capture dialog imports.
TEST_F(DeviceImportFormTest, RegisteredAsTheMediaImportDeviceWindows) {
  const TDeviceImport before = SetDeviceImport({});
  EXPECT_FALSE(HasDeviceImport());
  RegisterDeviceImport();
  EXPECT_TRUE(HasDeviceImport());
  TModalScript script([&] {
    if (auto* form = VisibleForm<TFormDeviceImport>()) {
      form->btnSnapshot->Click();
      form->btnOK->Click();
    }
  });
  TFileList files;
  ImportFromDevice(nullptr, files);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(WideExtractFileDir(files[0]), outFolder);
  EXPECT_TRUE(boxes.empty());
  SetDeviceImport(before);
}

// A recording the device ended on its own (the record button still reads
// "stop"): closing ends it and names its item, and never starts a new one.
TEST_F(DeviceImportFormTest, ClosingAfterTheDeviceEndedARecordingStartsNone) {
  TFormDeviceImport* form = Open();
  form->btnRecord->Click();
  const UnicodeString path = form->CapturedFiles().Path(0);
  capture->StopRecord();
  log.clear();
  form->Close();
  Pump();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(std::count(log.begin(), log.end(), "StartRecord(1,1)"), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Captions(form), (std::vector<std::string>{N(WideExtractFileName(path))}));
  EXPECT_EQ(form->btnRecord->Tag(), 0);
}

// The dialog freed while its preview is full screen leaves the component's
// full screen and the panel's own key handling behind it.
TEST_F(DeviceImportFormTest, FreedWhileFullScreen) {
  TFormDeviceImport* form = Open();
  form->btnFullScreen->Click();
  ASSERT_TRUE(form->PanelVideoWindow->FullScreen);
  std::erase(made, form);
  delete form;
  Pump();
  EXPECT_EQ(log.back(), "Close");
}

namespace {

class DevicePropertyFormTest : public DeviceImportFormTest {
protected:
  void SetUp() override {
    DeviceImportFormTest::SetUp();
    TFakeCapture::TControl brightness{u"Brightness", {}}, contrast{u"Contrast", {}};
    brightness.Info = {100, nullptr, 0, 255, 1, 128, 200};
    contrast.Info = {101, nullptr, -50, 50, 1, 0, -10};
    capture->Controls = {brightness, contrast};
  }
  TFormDeviceProperty* OpenProperties() {
    auto* form = CreateSkinned<TFormDeviceProperty>(nullptr);
    made.push_back(form);
    EXPECT_EQ(form->SetControls(capture.Get()), 2);
    form->Show();
    Pump();
    return form;
  }
};

}  // namespace

// A row per control with the device's range and value; moving a slider sets
// the device at once; Default brings every control back to its default;
// Cancel gives the device back the values the dialog found, OK keeps them.
TEST_F(DevicePropertyFormTest, SlidersSetTheDeviceLiveAndCancelRestores) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    capture->Controls[0].Info.Value = 200;
    capture->Controls[1].Info.Value = -10;
    TFormDeviceProperty* form = OpenProperties();
    const auto& rows = form->Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(N(rows[0].Name->Caption()), "Brightness");
    EXPECT_EQ(rows[1].Slider->Min(), -50);
    EXPECT_EQ(rows[1].Slider->Max(), 50);
    EXPECT_EQ(rows[0].Slider->Position(), 200);
    EXPECT_EQ(N(rows[1].Value->Caption()), "-10");
    EXPECT_GT(rows[1].Slider->Top(), rows[0].Slider->Top());
    EXPECT_GE(form->ClientHeight(), form->btnOK->Top() + form->btnOK->Height());
    log.clear();
    rows[0].Slider->SetPosition(40);
    EXPECT_EQ(log, (TCallLog{"SetControlValue(100,40)"}));
    EXPECT_EQ(N(rows[0].Value->Caption()), "40");
    form->btnDefault->Click();
    EXPECT_EQ(capture->Controls[0].Info.Value, 128);
    EXPECT_EQ(capture->Controls[1].Info.Value, 0);
    form->SetModalResult(ok ? mrOk : mrCancel);
    form->Close();
    EXPECT_EQ(capture->Controls[0].Info.Value, ok ? 128 : 200);
    EXPECT_EQ(capture->Controls[1].Info.Value, ok ? 0 : -10);
  }
}

// The capture dialog's Property button: the controls dialog when the device
// has controls; else the component's own pages; with neither, the user is
// told.
TEST_F(DevicePropertyFormTest, PropertyButtonOpensTheControls) {
  TFormDeviceImport* form = Open();
  {
    TModalScript script([&] {
      if (auto* properties = VisibleForm<TFormDeviceProperty>()) {
        properties->Rows()[1].Slider->SetPosition(25);
        properties->btnOK->Click();
      }
    });
    log.clear();
    form->btnDeviceProperty->Click();
  }
  EXPECT_EQ(log, (TCallLog{"SetControlValue(101,25)"}));
  capture->Controls.clear();
  form->btnDeviceProperty->Click();
  EXPECT_EQ(log.back(), "ShowProperties");
  EXPECT_TRUE(boxes.empty());
  capture->PropertiesResult = E_NOTIMPL;
  form->btnDeviceProperty->Click();
  EXPECT_TRUE(Showed(u"INF_NoDeviceProperty"));
}

// The controls dialog in the default skin: names and values have their ink
// and each slider its bar.
TEST_F(DevicePropertyFormTest, LooksFinishedInTheDefaultSkin) {
  TFormDeviceProperty* form = OpenProperties();
  form->Repaint();
  if (const char* dir = std::getenv("LUMIVO_CAPTURE_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(dir) + "/FormDeviceProperty.png"));
  const HWND h = form->Handle();
  auto box = [&](TControl* c) { return capturetest::WindowBox(form, c); };
  for (const auto& row : form->Rows())
    for (TControl* c : std::initializer_list<TControl*>{row.Name, row.Value, row.Slider})
      EXPECT_FALSE(vcltest::PixelBox(h, box(c), [](DWORD rgb) { return vcltest::IsDark(rgb, 0xC0); }).IsEmpty())
          << N(row.Name->Caption());
  for (TControl* c : std::initializer_list<TControl*>{form->btnDefault, form->btnOK, form->btnCancel})
    EXPECT_FALSE(vcltest::PixelBox(h, box(c), [](DWORD rgb) { return vcltest::IsDark(rgb); }).IsEmpty());
}

// A device whose list text cannot be read is left out of the box; the
// entries after it still open their own devices.
TEST_F(DeviceImportFormTest, DeviceLeftOutOfTheBoxShiftsNoOther) {
  camera->InfoResult = E_FAIL;
  TFormDeviceImport* form = Open();
  EXPECT_EQ(form->DeviceCount, 2);
  EXPECT_EQ(Texts(form->ComboBoxDevice), (std::vector<std::string>{"Fake Tuner"}));
  EXPECT_EQ(capture->InitName, u"fake:tuner");
  EXPECT_NE(std::find(log.begin(), log.end(), "SelectDevice(1)"), log.end());
}
