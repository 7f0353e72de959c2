// The voice-over page: a generated advanced project (six drawn photos of
// four seconds with a song under them) in the timeline, and a button that
// opens the voice-over recorder over it from the play-head. Besides the
// system's microphones a demo microphone is listed that hears a tone. For
// the screenshot the recorder is opened beside the page on the demo
// microphone, with two takes made and a third one under way, and the device
// settings beside it. Settings and takes go to a scratch home; the user's
// stay untouched.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "controls/KXButton.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/players/PlayView.h"
#include "resources/MotionLibrary.h"
#include "resources/ResourceHooks.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "output/DeviceImportForm.h"
#include "output/DeviceSettingForm.h"
#include "output/RecordCfgXMLParse.h"
#include "output/VoiceOverRecorder.h"
#include "platform/media/SoundCapture.h"
#include "platform/vcl/Forms.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 900, kHeight = 300;
constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;

fs::path Scratch() { return DemoScratch("lumivo-demo-voiceover"); }

struct TVoiceOverDemo {
  TNVProjDoc* doc = nullptr;
  std::unique_ptr<TNVTimelineService> service;
  TNVTimelineCtrl* view = nullptr;
  TComponent* owner = nullptr;
  // Hears a steady tone, as a microphone in front of a speaker would.
  std::unique_ptr<TMemoryCaptureDevice> microphone;
};

TVoiceOverDemo& Demo() {
  static TVoiceOverDemo demo;
  return demo;
}

bool Fill(TNVProjDoc& doc, const fs::path& folder) {
  TComPtr<ITimeline> show;
  if (doc.GetSlideshowCount() == 0 && !doc.AddSlideshow(show)) return false;
  doc.SetCurrentSlideshowIndex(0);
  const TComPtr<ITimelineTrack> main = doc.GetCurrentMainTrack();
  AddDemoMeadowPhotos(main.Get(), folder, 6, 4 * kSecond);
  main->Update();
  AddDemoSong(doc);
  return true;
}

void Build(TWinControl* host) {
  TVoiceOverDemo& demo = Demo();
  demo.owner = host->Owner();
  fs::create_directories(Scratch() / "home");
  setenv("LUMIVO_HOME", (Scratch() / "home").c_str(), 1);
  InitComMgr();
  InitMotionMgr();
  InstallResourceHooks();
  UserMode = pmAdvanced;
  demo.microphone = std::make_unique<TMemoryCaptureDevice>(u"Demo Microphone", 44100, 1);
  demo.microphone->AddTone(330, 0.45, 3600);
  RegisterSoundCaptureDevice(demo.microphone.get());
  fs::create_directories(Scratch() / "Record");
  try {
    TRecordCfgXMLParse().WriteValue(kRecordPath, UTF8ToString((Scratch() / "Record").string()));
  } catch (const Exception&) {
  }
  AddDemoTitle(host, u"lblVoiceOverTitle");

  auto* button = new TKXButton(demo.owner);
  button->SetName(u"btnDemoVoiceOver");
  button->SetParent(host);
  button->SetBounds(0, 26, 170, 28);
  button->OnClick = [](TObject*) {
    TVoiceOverDemo& d = Demo();
    if (!d.doc || !d.view) return;
    RunVoiceOverRecorder(d.doc->GetCurrentSlideshow().Get(), d.service.get(), 3,
                         d.view->TimeLineMgr()->GetCursorTime());
    d.view->Invalidate();
  };

  demo.view = new TNVTimelineCtrl(demo.owner);
  demo.view->SetName(u"tlvDemoVoiceOver");
  demo.view->SetParent(host);
  demo.view->SetBounds(0, 62, kWidth, kHeight - 62);
  demo.view->SetSkinName(u"TimelineBoardSkin");
  demo.view->SetSecondSkinName(u"CommonScrollBar");
  demo.view->TimeLineMgr()->SetViewMode(1);
  demo.service = std::make_unique<TNVTimelineService>(demo.view->TimeLineMgr());
}

void Ready(TWinControl*) {
  TVoiceOverDemo& demo = Demo();
  if (!demo.view) return;
  demo.view->HandleNeeded();
  demo.doc = DemoSampleProject("lumivo-demo-voiceover-project", pmAdvanced, &Fill);
  if (!demo.doc) return;
  demo.service->SetDocument(demo.doc);
  demo.service->ReloadMainRow();
  demo.service->RebuildTimelineRows();
}

// Handles messages for ms of real time while the demo microphone is fed as
// a sound card's thread would feed it.
void Listen(int ms) {
  TMemoryCaptureDevice* microphone = Demo().microphone.get();
  bool done = false;
  std::thread audio([&] {
    const auto start = std::chrono::steady_clock::now();
    Int64 fed = 0;
    while (!done) {
      const auto elapsed = std::chrono::steady_clock::now() - start;
      const Int64 due = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * 441 / 10;
      if (due > fed) fed += microphone->Feed(due - fed);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  done = true;
  audio.join();
}

// The recorder beside the page on the demo microphone: two takes made, a
// third under way; the device settings beside it.
void Shown(TWinControl* host) {
  TVoiceOverDemo& demo = Demo();
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  if (!page || !demo.doc) return;
  const std::vector<TSoundCaptureDevice> devices = SoundCaptureDevices();
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].Name == demo.microphone->Name())
      TRecordCfgXMLParse().WriteValue(kRecordDeviceIndex, IntToStr(static_cast<Integer>(i)));
  const TVoiceOverArgs args{demo.doc->GetCurrentSlideshow().Get(), demo.service.get(), 3, 0};
  TfrmImportRecord* recorder = CreateVoiceOverRecorder(args);
  recorder->SetPopupMode(pmExplicit);
  recorder->SetPopupParent(page);
  if (recorder->HandleAllocated()) recorder->RecreateWnd();
  recorder->SetPosition(poDesigned);
  const TPoint at = page->ClientToScreen(TPoint(0, page->ClientHeight() + 40));
  recorder->SetBounds(at.X, at.Y, recorder->Width(), recorder->Height());
  recorder->Show();
  WaitForDemoFrame(recorder->Player);
  for (const double start : {1.0, 9.0}) {
    recorder->SeekToTime(static_cast<TMediaTime>(start * kSecond));
    recorder->btnStartRecordClick(recorder);
    Listen(1500);
    recorder->btnStopRecordClick(recorder);
  }
  // Long enough for Stop to be offered (from the third second).
  recorder->SeekToTime(13 * kSecond);
  recorder->btnStartRecordClick(recorder);
  Listen(3300);

  TComPtr<IDeviceManager> manager;
  TComPtr<IDeviceCapture> capture;
  CreateDeviceObject(CLSID_DeviceManager, IDeviceManager::InterfaceId, reinterpret_cast<void**>(manager.Put()));
  CreateDeviceObject(CLSID_DeviceCapture, IDeviceCapture::InterfaceId, reinterpret_cast<void**>(capture.Put()));
  if (manager) manager->Initialize();
  static TRecordDevice settingsDevice;
  auto* settings = CreateSkinned<TfrmDeviceSetting>(page);
  settings->SetDevices(manager.Get(), capture.Get(), &settingsDevice);
  settings->SetPopupMode(pmExplicit);
  settings->SetPopupParent(page);
  if (settings->HandleAllocated()) settings->RecreateWnd();
  settings->SetPosition(poDesigned);
  settings->SetBounds(at.X + recorder->Width() + 16, at.Y, settings->Width(), settings->Height());
  settings->Show();
  Application->ProcessMessages();
}

const bool kRegistered = RegisterDemoSection({"voiceover", 10, kWidth, kHeight, &Build, &Shown, &Ready});

}  // namespace
