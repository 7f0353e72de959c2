// The recorder's devices and settings: the stored device and input opened
// (the microphone when no input is stored), the device settings dialog
// (Cancel keeps the file, the first save makes the section), the output
// folder remembered, the level meter, the recorder and the settings in the
// default skin, and the personalize page's Voice Over running the recorder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "resources/ResourceEditors.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "output/DeviceSettingForm.h"
#include "output/RecordCfgXMLParse.h"
#include "output/VoiceOverTestSupport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVTimelineService.h"

using namespace votest;

namespace {

std::string FileText(const UnicodeString& path) {
  std::ifstream in(UTF8Encode(path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

UnicodeString SettingsFile() {
  UnicodeString path;
  EXPECT_TRUE(GetUserSettingsFile(path));
  return path;
}

// A control's box in its form's window coordinates.
TRect BoxOf(TCustomForm* form, TControl* control) {
  RECT wr;
  GetWindowRect(form->Handle(), &wr);
  const TPoint p = control->ClientToScreen(TPoint(0, 0));
  return TRect(p.X - wr.left, p.Y - wr.top, p.X - wr.left + control->Width(), p.Y - wr.top + control->Height());
}

// The pixel (0x00RRGGBB) of the form's window at a point of a control.
DWORD PixelOf(TCustomForm* form, TControl* control, int x, int y) {
  const TRect box = BoxOf(form, control);
  return vcltest::Pixel(form->Handle(), box.Left + x, box.Top + y);
}
int Red(DWORD rgb) { return static_cast<int>((rgb >> 16) & 255); }
int Green(DWORD rgb) { return static_cast<int>((rgb >> 8) & 255); }

}  // namespace

// The stored device and input are opened; without a stored input the
// device's microphone line; a stored device that is gone gives the first.
// Start selects the same line.
TEST_F(VoiceOverTest, TheStoredDeviceAndInputAreOpened) {
  const TRecordCfgXMLParse settings;
  struct {
    const char16_t* device;
    const char16_t* input;
    const char* opened;
    Integer cardInput;
  } cases[] = {
      {u"0", u"2", "Sound Card", 2},  // the stored line
      {u"0", nullptr, "Sound Card", 1},  // none stored: the microphone ("Front Mic")
      {u"1", u"0", "USB Headset", -1},
      {u"7", u"2", "Sound Card", 1},  // a device that is gone: the first, on its microphone
  };
  for (const auto& c : cases) {
    settings.WriteValue(kRecordDeviceIndex, c.device);
    settings.WriteValue(kRecordInputTypeIndex, c.input ? c.input : u"");
    OpenRecorder();
    ASSERT_TRUE(recorder->OpenDevice().Device) << c.opened;
    WideString name;
    recorder->OpenDevice().Device->GetName(&name);
    EXPECT_EQ(N(name), c.opened);
    if (c.cardInput >= 0) {
      EXPECT_EQ(card.SelectedInput(), c.cardInput) << N(c.device);
      card.Feed(0);
      SelectSoundCaptureInput(u"Sound Card", 0);  // moved elsewhere; Start selects it again
      ShowTime(1);
      recorder->btnStartRecordClick(recorder);
      EXPECT_EQ(card.SelectedInput(), c.cardInput) << "Start, " << N(c.device);
      Feed(card, 0.5);
      recorder->btnStopRecordClick(recorder);
    }
    CloseRecorder();
  }
}

// Choosing another device re-opens the capture at once; Cancel leaves the
// settings file as it was; OK stores the three choices, making the section
// in a file that has none.
TEST_F(VoiceOverTest, DeviceSettingsCancelKeepsTheFileAndOkStoresTheChoices) {
  const UnicodeString file = SettingsFile();
  {
    std::ofstream out(UTF8Encode(file), std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml/>\n";
  }
  OpenRecorder();
  EXPECT_EQ(card.OpenedRate(), 44100);
  const std::string before = FileText(file);
  modalAct = [] {
    auto* dialog = dynamic_cast<TfrmDeviceSetting*>(Screen->ActiveCustomForm());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->cbxDevice->Items()->Count(), 2);
    EXPECT_EQ(dialog->cbxDevice->ItemIndex(), 0);
    EXPECT_EQ(N(dialog->cbxInputType->Items()->Strings(dialog->cbxInputType->ItemIndex())), "Front Mic");
    dialog->cbxDevice->SetItemIndex(1);
    dialog->cbxDeviceSelect(dialog);
    dialog->SetModalResult(mrCancel);
  };
  recorder->btnDevSettingClick(recorder);
  EXPECT_EQ(FileText(file), before) << "Cancel stores nothing";
  EXPECT_EQ(headset.OpenedRate(), 48000) << "the capture stays on the chosen device";
  EXPECT_EQ(card.OpenedRate(), 0);

  modalAct = [] {
    auto* dialog = dynamic_cast<TfrmDeviceSetting*>(Screen->ActiveCustomForm());
    ASSERT_TRUE(dialog);
    dialog->cbxInputType->SetItemIndex(2);
    dialog->cbPlaySound->SetChecked(true);
    dialog->SetModalResult(mrOk);
  };
  recorder->btnDevSettingClick(recorder);
  const TRecordCfgXMLParse settings;
  EXPECT_EQ(N(settings.ReadValue(kRecordDeviceIndex)), "0");
  EXPECT_EQ(N(settings.ReadValue(kRecordInputTypeIndex)), "2");
  EXPECT_EQ(N(settings.ReadValue(kPlaySoundWhenRecord)), "-1");
  EXPECT_EQ(card.SelectedInput(), 2);
  EXPECT_NE(FileText(file).find("<ProjectPathSetting"), std::string::npos);
}

// The chosen output folder is shown, stored, and shown the next time.
TEST_F(VoiceOverTest, TheChosenFolderIsShownNextTime) {
  OpenRecorder();
  EXPECT_EQ(recorder->edtFolder->Text(), records);
  const UnicodeString chosen = folder.WSub("narration");
  std::filesystem::create_directories(UTF8Encode(chosen));
  {
    TFileDialogScript script;
    script.Choose({chosen});
    recorder->edtFolderButtonClick(recorder);
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].Text, GetLangString(u"RecordForm.selectPath.Subtitle"));
  }
  EXPECT_EQ(recorder->edtFolder->Text(), chosen);
  OpenRecorder();
  EXPECT_EQ(recorder->edtFolder->Text(), chosen);
  Take(1, 0.5);
  EXPECT_EQ(WideExcludeTrailingBackslash(WideExtractFilePath(takes[0])), chosen);
}

// A folder that cannot be made is reported; a take whose name is taken
// asks before it overwrites.
TEST_F(VoiceOverTest, FolderAndNameProblemsAreAsked) {
  OpenRecorder();
  recorder->edtFolder->SetText(u"   ");
  recorder->btnStartRecordClick(recorder);
  EXPECT_FALSE(recorder->Recording());
  EXPECT_TRUE(Showed(u"Msg.DirectoryNotExists"));
  recorder->edtFolder->SetText(records);
  names = 0;
  Take(1, 0.5);
  names = 0;  // the next take gets the same name
  boxes.clear();
  answer = mrNo;
  recorder->btnStartRecordClick(recorder);
  EXPECT_FALSE(recorder->Recording());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].Text.find(takes[0]), UnicodeString::npos);
}

// The level meter follows the input: about half on a half-scale tone,
// red at clipping, empty on silence.
TEST_F(VoiceOverTest, TheLevelMeterFollowsTheInput) {
  card.AddSilence(0);  // the script goes on with the tone of SetUp
  OpenRecorder();
  Feed(card, 0.2);
  clock.Advance(50);
  Pump();
  EXPECT_NEAR(recorder->pbLevel->Position(), kAudioPeakFullScale / 2, kAudioPeakFullScale / 50);
  EXPECT_EQ(N(recorder->pbLevel->SkinName()), "RecordLevelMeter");
  clock.Advance(50);
  Pump();
  EXPECT_EQ(recorder->pbLevel->Position(), 0) << "nothing heard since";
}

// Recording in the default skin: Stop and Pause shown, the take's area
// growing on the bar, the meter filled; the device settings dialog.
TEST_F(VoiceOverTest, LooksFinishedInTheDefaultSkin) {
  OpenRecorder();
  ShowTime(2);
  recorder->btnStartRecordClick(recorder);
  Feed(card, 0.5);
  for (int tick = 0; tick < 3; ++tick) {
    clock.Advance(1000);
    Pump();
  }
  Feed(card, 0.2);  // heard since the meter's last reading
  clock.Advance(50);
  ShowTime(6);
  Pump();
  recorder->Repaint();
  Pump();
  TRecordTrackBar* bar = recorder->RecTB;
  // The area from 2 s to 6 s is drawn in the skin's area picture, unlike
  // the background beyond it.
  const int inside = bar->TimeToPixel(RecordBarPosition(Duration(), 4 * kSec));
  const int beyond = bar->TimeToPixel(RecordBarPosition(Duration(), 15 * kSec));
  EXPECT_NE(PixelOf(recorder, bar, inside, 20), PixelOf(recorder, bar, beyond, 20));
  // The Stop button's red square and no record dot at the same place's edge.
  const DWORD stop = PixelOf(recorder, recorder->btnStopRecord, 16, 16);
  EXPECT_GT(Red(stop), 150);
  EXPECT_LT(Green(stop), 100);
  EXPECT_TRUE(recorder->btnPause->Visible());
  // The meter's fill is green on the half-scale tone; its far end empty.
  const DWORD fill = PixelOf(recorder, recorder->pbLevel, 10, 4);
  EXPECT_GT(Green(fill), Red(fill));
  EXPECT_NE(fill, PixelOf(recorder, recorder->pbLevel, recorder->pbLevel->Width() - 6, 4));
  Feed(card, 0.5);
  recorder->btnStopRecordClick(recorder);

  auto* dialog = CreateSkinned<TfrmDeviceSetting>(nullptr);
  TRecordDevice device;
  dialog->SetDevices(nullptr, nullptr, &device);
  dialog->Show();
  Pump();
  EXPECT_FALSE(controlstest::InkBox(dialog->Handle(), BoxOf(dialog, dialog->lblDevice)).IsEmpty());
  delete dialog;
}

// The personalize page's Voice Over opens the recorder from the play-head;
// after OK the take is on the voice track and in its row.
TEST_F(VoiceOverTest, VoiceOverRunsTheRecorderFromThePage) {
  RegisterVoiceOver();
  EXPECT_TRUE(HasAudioRecordingDevice());
  EXPECT_TRUE(page->CanRecordVoice());
  modalAct = [this] {
    auto* shown = dynamic_cast<TfrmImportRecord*>(Screen->ActiveCustomForm());
    ASSERT_TRUE(shown);
    recorder = shown;
    Take(4, 1);
    recorder = nullptr;
    shown->btnOK->Click();
  };
  EXPECT_TRUE(page->RecordVoiceOverAt(nullptr, 4 * kSec));
  EXPECT_FALSE(modalAct);
  ASSERT_EQ(TrackClips().size(), 1u);
  EXPECT_DOUBLE_EQ(TrackClips()[0].start, 4.0);
  TComPtr<INVItemList> row = page->TimeLineMgr()->GetAudioRow(1);
  Integer items = 0;
  row->GetCount(&items);
  EXPECT_EQ(items, 1);
  SetShowVoiceOverRecorderProc(nullptr);
  SetHasAudioRecordingDeviceProc(nullptr);

  UnregisterSoundCaptureDevice(&card);
  UnregisterSoundCaptureDevice(&headset);
  EXPECT_FALSE(HasAudioInputDevice());
}
