/*
 * Builds and tears down the world a personalize-page test runs in, and fills it with content.
 * SetUp must come first, then Open for the window and project, then Enter for the page. Clips and
 * Styles put elements on the current main track and reload the page's rows if it has been entered.
 * The modal script helper works apart from the fixture, through the application's modal-begin
 * hook.
 */
#include "PersonalizeTestSupport.h"

#include <filesystem>

#include "resources/TransitionResView.h"
#include "app/MainForm.h"
#include "app/ProgramMain.h"
#include "app/StagePages.h"
#include "projectmodel/ModelTestSupport.h"
#include "core/AppMessages.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontHooks.h"

namespace perstest {

void PersonalizeTest::SetUp() {
  ProjectFrontTest::SetUp();
  SetStartupProjectPath(u"");
  ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
  ASSERT_TRUE(InitTransPlugins(0));
  RegisterResourceViews();
  RegisterPersonalizePage();
  SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) { usage.push_back(N(event)); });
  SetCreateRandomStyleProc([this](Integer, Integer count, TComPtr<IFlashSprite>& style) {
    style = Style(count < 1 ? 1 : count);
    return static_cast<bool>(style);
  });
}

void PersonalizeTest::TearDown() {
  delete form;  // the pages go with the main window
  form = nullptr;
  page = nullptr;
  Pump();
  SetCreatePersonalizePageProc(nullptr);
  SetReportUsageProc(nullptr);
  SetPersonalizePlayerRebuildPending(false);
  ReleaseTransPlugins();
  delete ProgramConfig;
  ProgramConfig = nullptr;
  ProjectFrontTest::TearDown();
}

void PersonalizeTest::Open(Integer mode, int slideshows) {
  form = CreateSkinned<TKVRMainForm>(nullptr);
  Pump();
  // Every render message the main window handles, in order.
  TWndMethod original = form->WindowProc;
  // The wrapper goes in after the first Pump, so messages handled while the window was being
  // created are not logged.
  form->WindowProc = [this, original](TMessage& m) {
    if (m.Msg == WM_RENDER_BEGIN) renders += "B";
    if (m.Msg == WM_RENDER_END) renders += "E";
    original(m);
  };
  TNVProjDoc* doc = form->ProjectDoc();
  ASSERT_TRUE(doc->NewProject(mode));
  UserMode = mode;
  // Only tops up: a project that already has enough slideshows gets none. A failed AddSlideshow
  // leaves Open through the assertion, so the loop cannot spin.
  while (doc->GetSlideshowCount() < slideshows) {
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc->AddSlideshow(show));
  }
  doc->SetCurrentSlideshowIndex(0);
}

TPersonalizeFrame* PersonalizeTest::Enter() {
  form->DoNavClick(form->btnSliderShow);
  Pump();
  // Null when there is no page or its control is of another class, so callers can assert on the
  // result.
  page = form->PersonalizePage() ? dynamic_cast<TPersonalizeFrame*>(form->PersonalizePage()->Control()) : nullptr;
  return page;
}

TNVProjDoc* PersonalizeTest::Doc() const { return form->ProjectDoc(); }

TMediaTime PersonalizeTest::Duration() const {
  TMediaTime duration = 0;
  if (const TComPtr<ITimeline> show = Doc()->GetCurrentSlideshow()) show->GetDuration(&duration);
  return duration;
}

TComPtr<IFlashSprite> PersonalizeTest::Style(Integer k) { return OneSecondSlotsStyle(k); }

TComPtr<ITimelineObj> PersonalizeTest::NewPhoto() {
  const int n = photos++;
  TComPtr<ITimelineObj> photo;
  // The counter keeps file names unique while the first size value cycles: photo 0 gets 40, photo
  // 19 gets 59, photo 20 gets 40 again.
  EXPECT_TRUE(CreateOneSecondPhoto(photo, Photo("photo" + std::to_string(n) + ".png", 40 + n % 20, 30)));
  return photo;
}

void PersonalizeTest::Clips(int count) {
  const TComPtr<ITimelineTrack> main = Doc()->GetCurrentMainTrack();
  for (int i = 0; i < count; ++i) {
    const TComPtr<ITimelineObj> photo = NewPhoto();
    photo->SetTimes(0, 4 * kSec);
    main->Add(photo.Get());
  }
  main->Update();
  if (page) page->RebuildRowsFromDocument();
}

void PersonalizeTest::Styles(std::initializer_list<Integer> slots) {
  const TComPtr<ITimelineTrack> main = Doc()->GetCurrentMainTrack();
  for (Integer k : slots) {
    const TComPtr<IFlashSprite> style = Style(k);
    // Fills every slot: Styles({3, 2}) adds two elements holding five new photos.
    for (Integer p = 0; p < k; ++p) style->AddPhoto(NewPhoto().Get());
    main->Add(style.As<ITimelineObj>().Get());
  }
  main->Update();
  if (page) page->RebuildRowsFromDocument();
}

// ---- Clipboard family: audio and placing
TComPtr<ITimelineObj> PersonalizeTest::Audio(const std::string& name, double seconds) {
  const UnicodeString path = folder.WSub("media/" + name);
  // A file is made once per name, so a later call with the same name reuses it and its seconds are
  // ignored.
  if (!WideFileExists(path)) {
    std::filesystem::create_directories(folder.Sub("media"));
    EXPECT_TRUE(pmtest::MakeMediaFile(path, seconds, false, true).Ok) << name;
  }
  TComPtr<IAudio> audio;
  EXPECT_TRUE(CreateAudioMedia(audio, path));
  return audio.As<ITimelineObj>();
}

void PersonalizeTest::Place(ITimelineTrack* track, ITimelineObj* element, double start, double length) {
  ASSERT_TRUE(track && element);
  // SetTimes takes a stop, not a length: start 10 and length 6 give 10 to 16 s.
  ASSERT_EQ(element->SetTimes(pmtest::Sec(start), pmtest::Sec(start + length)), S_OK);
  ASSERT_EQ(track->Add(element), S_OK);
}
// ---- end of the clipboard family

std::string PersonalizeTest::RenderLog() {
  Pump();
  return renders;
}

TModalScript::TModalScript(std::function<void()>& slot) : slot_(slot) {
  runner_ = AllocateHWnd([this](TMessage& m) {
    // Emptying the slot before the call keeps a script that opens another modal loop from running
    // itself again, and lets it leave a new script there.
    if (m.Msg == WM_USER + 83 && slot_) std::exchange(slot_, nullptr)();
  });
  before_ = Application->OnModalBegin;
  Application->OnModalBegin = [this](TObject* sender) {
    if (before_) before_(sender);
    // Posted rather than called, so the script runs once messages are dispatched, after this hook
    // has returned.
    PostMessage(runner_, WM_USER + 83, 0, 0);
  };
}

TModalScript::~TModalScript() {
  // The hook goes back before the window is destroyed, so nothing is posted to a dead handle.
  // Nested instances must end in reverse order, since each restores the hook it found.
  Application->OnModalBegin = before_;
  DeallocateHWnd(runner_);
}

}  // namespace perstest
