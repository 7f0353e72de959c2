/*
 * Implements fakes that stand in for burn engines, drives and a file system, and the fixture that
 * runs the create stage against them. The stage walks from the engine manager to an engine to a
 * burner, and each step hands it a counted reference. Stage() builds the form, a separate main
 * window and the frame, so it has to run before ChooseProfile, BitrateFor or EnteredStage's
 * entering step can use the frame. Restart and TearDown take the same windows down again.
 */
#include "output/CreateStageTestSupport.h"

#include "core/AppMessages.h"
#include "controls/KXEdit.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/CreateVideo.h"
#include "output/ProfilePane.h"
#include "platform/vcl/Forms.h"

namespace createstagetest {

HRESULT TFakeEngine::GetName(WideString* name) noexcept {
  *name = name_;
  return S_OK;
}

HRESULT TFakeEngine::GetBurnerCount(Integer* count) noexcept {
  *count = static_cast<Integer>(burners_.size());
  return S_OK;
}

namespace {

// Gives folder keys one spelling: "/out//" becomes "/out", while "/" alone stays as it is because
// the loop keeps the last character.
std::string Bare(const UnicodeString& folder) {
  std::string s = N(folder);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

// A disc type the drive writes and can erase (not a write-once one).
constexpr Integer kRewritableDisc = 2;

HRESULT TFakeBurner::GetName(WideString* name) noexcept {
  *name = name_;
  return S_OK;
}

// The mask has one bit per media type, so type 2 gives 1 << 2 = 4. It has to agree with
// GetMediaType, which reports the same constant.
HRESULT TFakeBurner::GetSupportedMedia(Cardinal* mask) noexcept {
  *mask = rewritable_ ? Cardinal{1} << kRewritableDisc : 0;
  return S_OK;
}

HRESULT TFakeBurner::GetMediaType(Integer* type) noexcept {
  *type = rewritable_ ? kRewritableDisc : 0;
  return S_OK;
}

HRESULT TFakeBurner::GetFreeSpace(Int64* bytes) noexcept {
  *bytes = rewritable_ ? Int64{1} << 32 : 0;
  return S_OK;
}

HRESULT TFakeBurner::IsBlank(WordBool* blank) noexcept {
  *blank = burns_ == 0;
  return S_OK;
}

HRESULT TFakeBurner::GetFailedFile(WideString* path) noexcept {
  path->clear();
  return S_OK;
}

HRESULT TFakeBurner::Burn() {
  if (!rewritable_) return E_FAIL;
  ++burns_;
  return S_OK;
}

HRESULT TFakeEngine::GetBurner(Integer index, IBurner** burner) noexcept {
  // A "!" entry still counts in GetBurnerCount, so a caller meets the failure only on asking for
  // that index. The range test comes first and guards the vector access.
  if (index < 0 || index >= static_cast<Integer>(burners_.size()) || burners_[std::size_t(index)] == u"!")
    return E_FAIL;
  // Without Drive each call makes a new burner, so burn counts don't carry over between calls.
  // With Drive the local copy holds its own reference; Detach passes that one to the caller and
  // Drive keeps its own.
  TComPtr<TFakeBurner> made = Drive ? Drive : TComPtr<TFakeBurner>(new TFakeBurner(burners_[std::size_t(index)]));
  *burner = made.Detach();
  return S_OK;
}

HRESULT TFakeEngines::GetEngineCount(Integer* count) noexcept {
  *count = static_cast<Integer>(Engines.size());
  return S_OK;
}

HRESULT TFakeEngines::GetEngine(Integer index, IBurnEngine** engine) noexcept {
  if (index < 0 || index >= static_cast<Integer>(Engines.size())) return E_INVALIDARG;
  TComPtr<TFakeEngine> e = Engines[std::size_t(index)];
  *engine = e.Detach();
  return S_OK;
}

bool TTableFileSystem::FolderExists(const UnicodeString& folder) const { return Folders.count(Bare(folder)) > 0; }

bool TTableFileSystem::FileExists(const UnicodeString& path) const {
  for (const std::string& file : Files)
    if (file == N(path)) return true;
  return false;
}

Int64 TTableFileSystem::FreeBytes(const UnicodeString& folder) const {
  // Recorded before the lookup, so unknown folders, which answer -1, are listed too.
  Asked.push_back(Bare(folder));
  const auto it = Folders.find(Bare(folder));
  return it == Folders.end() ? -1 : it->second;
}

void CreateStageTest::SetUp() {
  MenuPagesTest::SetUp();
  engines = TComPtr<TFakeEngines>(new TFakeEngines);
}

namespace {
template <class T>
void Free(T*& window) {
  delete window;
  window = nullptr;
}
}  // namespace

void CreateStageTest::TearDown() {
  // The frame was created with the form as its owner, so it goes with the form and its pointer is
  // only cleared. Free also accepts null, for tests that never made a stage.
  Free(form);
  stage = nullptr;
  Free(mainWindow);
  Pump();
  engines = nullptr;
  MenuPagesTest::TearDown();
}

void CreateStageTest::ChooseProfile(const char16_t* extension, const UnicodeString& outputFolder) {
  UserConfig->SetString(u"ProjectPathSetting", u"OutputPath", outputFolder);
  TProfilePane* computer = stage->Chooser(0);
  TProfileItem* chosen = nullptr;
  for (int i = 0; i < computer->Profiles()->Count() && !chosen; ++i)
    if (computer->Profiles()->Items(i)->Format == extension && computer->Profiles()->Items(i)->Enabled)
      chosen = computer->Profiles()->Items(i);
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_NE(chosen, nullptr);
  SetAppActive(true);
  stage->SelectTarget(stage->btnToComputer, computer);
  computer->SetSelectedProfileID(chosen->ProfileID());
  computer->OnSelect(computer);
  computer->CloseUp();
  Pump();
  ASSERT_NE(stage->VideoFrame(), nullptr);
  stage->VideoFrame()->edtOutPut->SetText(outputFolder);
}

// The engines and the bracket string survive a restart. A following Stage() keeps this document,
// ignores its slideshows argument and appends its burners to the engines already there.
void CreateStageTest::Restart(const UnicodeString& path) {
  Free(form);
  stage = nullptr;
  Free(mainWindow);
  Pump();
  doc = std::make_unique<TNVProjDoc>();
  ASSERT_TRUE(doc->OpenProject(path));
}

TOutputManagerFrame* CreateStageTest::Stage(std::vector<std::vector<UnicodeString>> burners, int slideshows) {
  if (!doc) NewProject(slideshows);
  for (std::size_t i = 0; i < burners.size(); ++i)
    engines->Engines.push_back(
        TComPtr<TFakeEngine>(new TFakeEngine(u"Engine " + IntToStr(Integer(i + 1)), burners[i])));
  form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 960, 735);
  form->Show();
  // The render bracket goes to a window of its own that counts it.
  auto* main = new TForm(nullptr);
  mainWindow = main;
  TWndMethod previous = main->WindowProc;
  // The message is noted first and then passed on, so the form still handles it. The lambda holds
  // the fixture's pointer, so the window must not outlive the fixture.
  main->WindowProc = [this, previous](TMessage& m) {
    if (m.Msg == WM_RENDER_BEGIN) bracket += "B";
    if (m.Msg == WM_RENDER_END) bracket += "E";
    previous(m);
  };
  stage = CreateOutputManagerFrame(form, doc.get());
  stage->SetMainWindow(main);
  stage->SetMenuLibraryPlaces(Places());
  stage->SetBurnEngines(TComPtr<IBurnEngineManager>(engines.Get()));
  stage->InitOutputPage();
  Pump();
  return stage;
}

TOutputManagerFrame* CreateStageTest::EnteredStage(std::vector<std::vector<UnicodeString>> burners, int slideshows) {
  Stage(std::move(burners), slideshows);
  stage->EnterCreateModule();
  Pump();
  return stage;
}

void CreateStageTest::SetAppActive(bool active) {
  SendMessage(Application->Handle(), WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

Integer CreateStageTest::BitrateFor(Int64 bytes) {
  // The estimate grows with the rate: find the rate by halving.
  Integer low = 0, high = 1 << 30;
  // Low is a rate taken to fit and high one taken not to; the loop ends when they are neighbours,
  // giving the largest rate that fits. If the estimate were 10 bytes per unit and the limit 95,
  // low 8 and high 10 would try 9, find 90 fits, and return 9. When even rate 1 is too large the
  // result is 0.
  while (high - low > 1) {
    const Integer mid = low + (high - low) / 2;
    if (doc->EstimateOutputSize(mid, stage->Params().AudioBitrate) <= bytes)
      low = mid;
    else
      high = mid;
  }
  return low;
}

}  // namespace createstagetest
