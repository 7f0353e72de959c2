// The TV settings dialog over a scripted tuner and capture object, in the
// default skin with the English texts: the source, country and standard
// boxes from what the device offers, what OK sends (nothing when nothing
// changed), the scan with its reports coming from another thread, a scan
// call the device refuses, closing while scanning, the modal entry and the
// dialog's look.
#include "output/AnalogTVForm.h"

#include <cstdlib>
#include <thread>

#include "core/MultiLang.h"
#include "output/CaptureDeviceFakes.h"
#include "platform/display/Display.h"
#include "model/ProjectFrontTestSupport.h"

using namespace capturefake;
using projecttest::N;

namespace {

constexpr Integer kPalB = 0x00000001, kPalI = 0x00000010, kNtscM = 0x00001000, kSecamL = 0x00400000;

class AnalogTVFormTest : public projecttest::ProjectFrontTest {
public:
  static void Choose(TKXComboBox* box, int index) {
    box->SetItemIndex(index);
    if (box->OnChange) box->OnChange(box);
  }

protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    device = new TFakeVideoDevice(log);
    capture = new TFakeCapture(log);
    device->Countries = {{u"Germany", {0, static_cast<Integer>(kPalB), 49, 3}},
                         {u"United Kingdom", {1, static_cast<Integer>(kPalI), 44, 4}},
                         {u"United States", {2, static_cast<Integer>(kNtscM), 1, 1}}};
    device->CountryIndex = 0;
    device->CurrentStandard = kPalB;
  }
  TFormATV* Open() {
    auto* form = CreateSkinned<TFormATV>(nullptr);
    made.push_back(form);
    form->SetDevice(device.Get());
    form->SetCapture(capture.Get());
    return form;
  }
  // The dialog deleted by the test itself.
  void Free(TFormATV* form) {
    std::erase(made, form);
    delete form;
  }
  static std::vector<std::string> Texts(TKXComboBox* box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box->Items()->Count(); ++i) texts.push_back(N(box->Items()->Strings(i)));
    return texts;
  }
  static std::string Selected(TKXComboBox* box) {
    const int i = box->ItemIndex();
    return i >= 0 ? N(box->Items()->Strings(i)) : "";
  }
  static std::vector<std::string> Row(TFormATV* form, int i) {
    TListItem* item = form->lvChannelList->Items()->Item(i);
    std::vector<std::string> row{N(item->Caption())};
    for (int k = 0; k < item->SubItems()->Count(); ++k) row.push_back(N(item->SubItems()->Strings(k)));
    return row;
  }
  static bool SettingsEnabled(TFormATV* form) {
    return form->cbxVideoSource->Enabled() && form->cbxCountry->Enabled() && form->rbAntenna->Enabled() &&
           form->rbCable->Enabled() && form->cbxStandard->Enabled() && form->btnOK->Enabled() &&
           form->btnCancel->Enabled() && form->BorderIcons().Contains(biSystemMenu);
  }
  static bool SettingsDisabled(TFormATV* form) {
    return !form->cbxVideoSource->Enabled() && !form->cbxCountry->Enabled() && !form->rbAntenna->Enabled() &&
           !form->rbCable->Enabled() && !form->cbxStandard->Enabled() && !form->btnOK->Enabled() &&
           !form->btnCancel->Enabled() && !form->BorderIcons().Contains(biSystemMenu);
  }
  // The component reports from its own scanning thread; the reports reach
  // the dialog as posted messages, handled by the next pump.
  void Report(std::initializer_list<std::pair<Integer, Integer>> reports) {
    ASSERT_TRUE(capture->Notify);
    IScanNotify* notify = capture->Notify.Get();
    std::thread scanner([&] {
      for (auto [code, value] : reports) notify->OnScanNotify(code, value, 0);
    });
    scanner.join();
    Pump();
  }
  // A control's box in its form's window coordinates.
  static TRect Box(TCustomForm* form, TControl* c) {
    RECT wr;
    GetWindowRect(form->Handle(), &wr);
    const TPoint p = c->ClientToScreen(TPoint(0, 0));
    return TRect(p.X - wr.left, p.Y - wr.top, p.X - wr.left + c->Width(), p.Y - wr.top + c->Height());
  }
  static void Shot(TCustomForm* form, const char* name) {
    if (const char* dir = std::getenv("LUMIVO_CAPTURE_SHOTS"))
      SaveWindowToPng(form->Handle(), UTF8ToString(std::string(dir) + "/" + name + ".png"));
  }
  static bool Reddish(DWORD rgb) {
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return r > 0xB0 && g < 0x70 && b < 0x70;
  }

  TCallLog log;
  TComPtr<TFakeVideoDevice> device;
  TComPtr<TFakeCapture> capture;
};

}  // namespace

// What the device offers fills the boxes: source rows by the mask (the
// cable tuner row never listed), the current source selected (a tuner on
// either plan selects the tuner entry), the TV type from the source, the
// standards by the mask in table order with the country's standard
// selected, and the scan controls only for the tuner and the radio.
TEST_F(AnalogTVFormTest, BoxesFollowTheDevice) {
  struct Case {
    Integer source, sourceMask;
    std::vector<std::string> sources;
    std::string selected;
    bool cable, antenna, scan;
  };
  const Case cases[] = {
      {atvSourceCable, 0x1F, {"TV Tuner", "FM", "S-Video", "Composite"}, "TV Tuner", true, false, true},
      {atvSourceAntenna, 0x1F, {"TV Tuner", "FM", "S-Video", "Composite"}, "TV Tuner", false, true, true},
      {atvSourceRadio, 0x07, {"TV Tuner", "FM"}, "FM", false, false, true},
      {atvSourceSVideo, 0x1A, {"TV Tuner", "S-Video", "Composite"}, "S-Video", false, false, false},
      {atvSourceComposite, 0x10, {"Composite"}, "Composite", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    device->Source = c.source;
    device->SourceMask = c.sourceMask;
    device->StandardMask = (1 << 0) | (1 << 3) | (1 << 7) | (1 << 17);
    device->CountryIndex = 1;
    device->CurrentStandard = kPalI;
    TFormATV* form = Open();
    EXPECT_EQ(Texts(form->cbxVideoSource), c.sources);
    EXPECT_EQ(Selected(form->cbxVideoSource), c.selected);
    EXPECT_EQ(form->rbCable->Checked(), c.cable);
    EXPECT_EQ(form->rbAntenna->Checked(), c.antenna);
    EXPECT_EQ(form->btnScan->Visible(), c.scan);
    EXPECT_EQ(form->pbScanProgress->Visible(), c.scan);
    EXPECT_EQ(Texts(form->cbxCountry), (std::vector<std::string>{"Germany", "United Kingdom", "United States"}));
    EXPECT_EQ(Selected(form->cbxCountry), "United Kingdom");
    EXPECT_EQ(Texts(form->cbxStandard), (std::vector<std::string>{"NTSC_M", "PAL_B", "PAL_I", "SECAM_L"}));
    EXPECT_EQ(Selected(form->cbxStandard), "PAL_I");
    EXPECT_FALSE(form->Scanned);
    Free(form);
  }
  EXPECT_TRUE(log.empty());
}

// A device without the TV side leaves the dialog empty and OK sends nothing.
TEST_F(AnalogTVFormTest, DeviceWithoutTunerSideFillsNothing) {
  class TPlainDevice : public TComObject<TPlainDevice, IDevice> {
  public:
    HRESULT GetType(Integer* t) noexcept override { return *t = 0, S_OK; }
    HRESULT GetName(WideString*) noexcept override { return E_FAIL; }
    HRESULT GetInfo(Integer, WideString*) noexcept override { return E_FAIL; }
    HRESULT GetAudioInfo(Integer, Integer*) noexcept override { return E_FAIL; }
    HRESULT SetAudioMode(Integer) noexcept override { return E_FAIL; }
    HRESULT GetExternalAudio(Integer*, Integer*) noexcept override { return E_FAIL; }
    HRESULT SetExternalAudio(Integer, Integer) noexcept override { return E_FAIL; }
  };
  TComPtr<TPlainDevice> plain(new TPlainDevice);
  auto* form = CreateSkinned<TFormATV>(nullptr);
  made.push_back(form);
  form->SetDevice(plain.Get());
  form->SetCapture(capture.Get());
  EXPECT_EQ(form->cbxVideoSource->Items()->Count(), 0);
  EXPECT_EQ(form->cbxCountry->Items()->Count(), 0);
  form->btnOK->Click();
  EXPECT_TRUE(log.empty());
}

// The channels the capture object already has are listed with their
// 1-based number, name and frequency; the columns split the list's width.
TEST_F(AnalogTVFormTest, ListsTheKnownChannels) {
  capture->Channels = {{u"Channel 1", 55250}, {u"News", 62250}};
  TFormATV* form = Open();
  ASSERT_EQ(form->lvChannelList->Items()->Count(), 2);
  EXPECT_EQ(Row(form, 0), (std::vector<std::string>{"1", "Channel 1", "55250"}));
  EXPECT_EQ(Row(form, 1), (std::vector<std::string>{"2", "News", "62250"}));
  TListColumns* columns = form->lvChannelList->Columns();
  ASSERT_EQ(columns->Count(), 3);
  EXPECT_EQ(N(columns->Items(0)->Caption()), "Channel");
  EXPECT_EQ(N(columns->Items(1)->Caption()), "Channel Name");
  EXPECT_EQ(N(columns->Items(2)->Caption()), "Frequency(KHz)");
  const int third = (520 + 1) / 3;
  EXPECT_EQ(columns->Items(0)->Width(), third - 10);
  EXPECT_EQ(columns->Items(1)->Width(), third);
  EXPECT_EQ(columns->Items(2)->Width(), third);
}

// OK sends the settings only when source, country or standard changed;
// then the country goes first, the source, and the capture object is opened
// again with the country's code and plan, the chosen standard and the
// source, keeping the rest of its tuning record.
TEST_F(AnalogTVFormTest, OkSendsOnlyChanges) {
  struct Case {
    const char* name;
    std::function<void(AnalogTVFormTest*, TFormATV*)> change;
    std::vector<std::string> sent;
  };
  const std::string ukCable = Str("Reinit", {44, kPalI, 4, atvSourceCable, 1});
  const Case cases[] = {
      {"unchanged", [](AnalogTVFormTest*, TFormATV*) {}, {}},
      {"cable", [](AnalogTVFormTest*, TFormATV* f) { f->rbCable->SetChecked(true); f->rbAntenna->SetChecked(false); },
       {"SetCountry(0)", "SetSource(6)", Str("Reinit", {49, kPalB, 3, atvSourceCable, 1})}},
      {"country, its standard following",
       [](AnalogTVFormTest* t, TFormATV* f) { t->Choose(f->cbxCountry, 2); },
       {"SetCountry(2)", "SetSource(7)", Str("Reinit", {1, kNtscM, 1, atvSourceAntenna, 1})}},
      {"standard", [](AnalogTVFormTest* t, TFormATV* f) { t->Choose(f->cbxStandard, 3); },
       {"SetCountry(0)", "SetSource(7)", Str("Reinit", {49, kSecamL, 3, atvSourceAntenna, 1})}},
      {"composite", [](AnalogTVFormTest* t, TFormATV* f) { t->Choose(f->cbxVideoSource, 3); },
       {"SetCountry(0)", "SetSource(10)", Str("Reinit", {49, kPalB, 3, atvSourceComposite, 1})}},
  };
  device->StandardMask = (1 << 0) | (1 << 3) | (1 << 7) | (1 << 17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    TFormATV* form = Open();
    c.change(this, form);
    form->btnOK->Click();
    EXPECT_EQ(log, c.sent);
    if (!c.sent.empty()) {
      EXPECT_EQ(std::u16string(capture->ReinitedTV.ParamText), u"fake:video");
      EXPECT_EQ(std::u16string(capture->ReinitedTV.ChannelNameFormat), u"Channel %d");
      EXPECT_EQ(capture->ReinitedTV.AudioMode, devAudioOwn);
      EXPECT_EQ(capture->Reinited.DeviceType, devTypeTV);
    }
    Free(form);
  }
}

// Choosing the tuner entry checks "Cable"; a source without scanning hides
// the scan controls and the tuner shows them again.
TEST_F(AnalogTVFormTest, ChoosingASource) {
  device->Source = atvSourceSVideo;
  TFormATV* form = Open();
  EXPECT_FALSE(form->btnScan->Visible());
  Choose(form->cbxVideoSource, 0);
  EXPECT_TRUE(form->btnScan->Visible());
  EXPECT_TRUE(form->rbCable->Checked());
  EXPECT_FALSE(form->rbAntenna->Checked());
  Choose(form->cbxVideoSource, 1);
  EXPECT_TRUE(form->btnScan->Visible());
  Choose(form->cbxVideoSource, 3);
  EXPECT_FALSE(form->btnScan->Visible());
  EXPECT_FALSE(form->pbScanProgress->Visible());
}

// A scan: the settings go to the device unconfirmed first, the list
// empties, the settings and the close box are gone while it runs; the
// reports set the range, count the frequencies tried and list the channels
// found at the last frequency; stopping it or its end brings them back with
// the count. The texts are the language's.
TEST_F(AnalogTVFormTest, ScanReportsAndItsEnd) {
  struct Case {
    const char* name;
    bool stopByUser;
    Integer endValue;
    std::string info;
  };
  const Case cases[] = {
      {"stopped", true, 1, "The scan was stopped. Channels found: 2."},
      {"finished", false, 0, "The scan is finished. Channels found: 2."},
  };
  capture->Channels = {{u"Old", 48250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    capture->State = capStatePreviewing;
    device->Source = atvSourceCable;  // the dialog reads it as the tuner with "Cable"
    TFormATV* form = Open();
    form->Show();
    form->btnScan->Click();
    EXPECT_TRUE(form->Scanned);
    EXPECT_EQ(log, (std::vector<std::string>{"StartScan"}));
    EXPECT_EQ(form->lvChannelList->Items()->Count(), 0);
    EXPECT_EQ(N(form->btnScan->GlyphSkinName()), "btnStopScan");
    EXPECT_TRUE(SettingsDisabled(form));
    Pump();
    form->Repaint();
    Shot(form, "FormATVScanning");
    EXPECT_FALSE(vcltest::PixelBox(form->Handle(), Box(form, form->btnScan), Reddish).IsEmpty()) << "the stop glyph";

    Report({{scanStarted, 0}, {scanRange, 1 | (100 << 16)}, {scanTrying, 55250}, {scanFound, 0},
            {scanTrying, 62250}, {scanTrying, 69250}, {scanFound, 0}});
    EXPECT_EQ(form->pbScanProgress->Min(), 1);
    EXPECT_EQ(form->pbScanProgress->Max(), 100);
    EXPECT_EQ(form->pbScanProgress->Position(), 4);
    EXPECT_EQ(N(form->lbScanInfo->Caption()), "Trying 69250 kHz... Channels found: 1.");
    ASSERT_EQ(form->lvChannelList->Items()->Count(), 2);
    EXPECT_EQ(Row(form, 0), (std::vector<std::string>{"1", "Channel 1", "55250"}));
    EXPECT_EQ(Row(form, 1), (std::vector<std::string>{"2", "Channel 2", "69250"}));
    EXPECT_TRUE(SettingsDisabled(form));

    if (c.stopByUser) {
      form->btnScan->Click();
      EXPECT_EQ(log.back(), "StopScan");
      EXPECT_TRUE(SettingsDisabled(form)) << "the end comes with the component's report";
    }
    capture->State = capStatePreviewing;
    Report({{scanEnded, c.endValue}});
    EXPECT_EQ(N(form->lbScanInfo->Caption()), c.info);
    EXPECT_EQ(form->pbScanProgress->Position(), form->pbScanProgress->Min());
    EXPECT_EQ(N(form->btnScan->GlyphSkinName()), "btnScan");
    EXPECT_TRUE(SettingsEnabled(form));
    form->Repaint();
    EXPECT_TRUE(vcltest::PixelBox(form->Handle(), Box(form, form->btnScan), Reddish).IsEmpty()) << "the aerial again";
    form->Hide();
    Free(form);
  }
}

// A scan call the device refuses sends no report of its end: the dialog
// must be closable at once and say so.
TEST_F(AnalogTVFormTest, RefusedScanCallLeavesTheDialogClosable) {
  for (bool refuseStart : {true, false}) {
    SCOPED_TRACE(refuseStart ? "StartScan" : "StopScan");
    capture->State = refuseStart ? capStatePreviewing : capStateScanning;
    capture->StartScanResult = refuseStart ? E_FAIL : S_OK;
    capture->StopScanResult = refuseStart ? S_OK : E_FAIL;
    TFormATV* form = Open();
    form->Show();
    form->btnScan->Click();
    EXPECT_TRUE(SettingsEnabled(form));
    EXPECT_EQ(N(form->lbScanInfo->Caption()), N(GetLangString(u"INF_ScanFailed")));
    EXPECT_FALSE(form->lbScanInfo->Caption().empty());
    EXPECT_EQ(N(form->btnScan->GlyphSkinName()), "btnScan");
    EXPECT_TRUE(form->Scanned);
    // Cancel closes it.
    form->btnCancel->Click();
    EXPECT_EQ(form->ModalResult(), mrCancel);
    capture->State = capStatePreviewing;
    form->Hide();
    Free(form);
  }
}

// Freed while scanning, the dialog stops the scan; a report coming after it
// is gone reaches no window.
TEST_F(AnalogTVFormTest, FreedWhileScanningStopsTheScan) {
  TFormATV* form = Open();
  form->btnScan->Click();
  ASSERT_TRUE(capture->Notify);
  log.clear();
  Free(form);
  EXPECT_EQ(log, (std::vector<std::string>{"StopScan"}));
  EXPECT_EQ(capture->Notify->OnScanNotify(scanEnded, 1, 0), S_OK);
  Pump();
}

// The entry the capture dialog calls: modal, OK applies and closes, and
// the caller learns whether a scan ran.
TEST_F(AnalogTVFormTest, ShowEntryRunsModally) {
  HWND user = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_APP + 31) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TFormATV*>(Screen->CustomForms(i))) {
        f->rbCable->SetChecked(true);
        f->rbAntenna->SetChecked(false);
        f->btnScan->Click();
        capture->State = capStatePreviewing;
        capture->Notify->OnScanNotify(scanEnded, 0, 0);
        Application->ProcessMessages();
        f->btnOK->Click();
      }
  });
  Application->OnModalBegin = [&](TObject*) { PostMessage(user, WM_APP + 31, 0, 0); };
  const TAnalogTVSettingsResult result = ShowAnalogTVSettings(device.Get(), capture.Get());
  Application->OnModalBegin = nullptr;
  DeallocateHWnd(user);
  EXPECT_EQ(result.ModalResult, mrOk);
  EXPECT_TRUE(result.Scanned);
  EXPECT_EQ(log, (std::vector<std::string>{"SetCountry(0)", "SetSource(6)",
                                           Str("Reinit", {49, kPalB, 3, atvSourceCable, 0}), "StartScan",
                                           "SetCountry(0)", "SetSource(6)",
                                           Str("Reinit", {49, kPalB, 3, atvSourceCable, 1})}));
}

// The dialog in the default skin: the settings frame's caption, the scan
// glyph (a dark aerial with blue waves), the channel list's header and the
// OK button's face.
TEST_F(AnalogTVFormTest, LooksFinishedInTheDefaultSkin) {
  capture->Channels = {{u"Channel 1", 55250}, {u"Channel 2", 62250}};
  TFormATV* form = Open();
  form->Show();
  Pump();
  form->Repaint();
  Shot(form, "FormATV");
  HWND h = form->Handle();
  auto box = [&](TControl* c) { return Box(form, c); };
  EXPECT_FALSE(vcltest::PixelBox(h, box(form->btnScan), [](DWORD rgb) { return vcltest::IsDark(rgb, 0x60); })
                   .IsEmpty())
      << "the aerial";
  EXPECT_FALSE(vcltest::PixelBox(h, box(form->btnScan),
                                 [](DWORD rgb) { return (rgb & 255) > 0xB0 && ((rgb >> 16) & 255) < 0x70; })
                   .IsEmpty())
      << "the waves";
  EXPECT_FALSE(vcltest::PixelBox(h, box(form->lvChannelList), [](DWORD rgb) { return vcltest::IsDark(rgb); })
                   .IsEmpty())
      << "the header and rows";
  EXPECT_FALSE(vcltest::PixelBox(h, box(form->lblVideoSource), [](DWORD rgb) { return vcltest::IsDark(rgb); })
                   .IsEmpty())
      << "the labels' text";
  form->Hide();
}
