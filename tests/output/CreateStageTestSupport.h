#pragma once
// What the create stage tests share: the menu page tests' set-up (headless
// display, default skin, ENU texts, the real companions, a small template
// library, projects with slideshows), the stage made on a form of its own
// with burn engines of the test's making, file systems answering Start's
// questions from a table or with room everywhere, and a window counting
// the render bracket.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "menudesign/MenuPagesTestSupport.h"
#include "companions/include/TaviBurn_TLB.h"
#include "output/OutputStageRules.h"
#include "outputstage/OutputManagerFrame.h"

namespace createstagetest {

using projecttest::N;

// A drive of the test's making. As made it has no disc it can write and
// every burn fails (a drive the stage only lists); with a rewritable disc
// put in, the disc is blank until the first burn, each burn succeeds and
// the disc stays in the drive.
class TFakeBurner : public TComObject<TFakeBurner, IBurner> {
public:
  explicit TFakeBurner(UnicodeString name) : name_(std::move(name)) {}
  void InsertRewritable() { rewritable_ = true; }
  int Burns() const { return burns_; }
  HRESULT GetName(WideString* name) noexcept override;
  HRESULT GetSupportedMedia(Cardinal* mask) noexcept override;
  HRESULT GetMediaType(Integer* type) noexcept override;
  HRESULT GetFreeSpace(Int64* bytes) noexcept override;
  HRESULT IsBlank(WordBool* blank) noexcept override;
  HRESULT Eject() noexcept override { return S_OK; }
  HRESULT SetVolumeLabel(const WideString&) noexcept override { return S_OK; }
  HRESULT SetProgressSink(IBurnProgressSink*, Integer) noexcept override { return S_OK; }
  HRESULT SetEraseSink(IBurnEraseSink*, Integer) noexcept override { return S_OK; }
  HRESULT BurnFolder(const WideString&) noexcept override { return Burn(); }
  HRESULT BurnImage(const WideString&) noexcept override { return Burn(); }
  HRESULT GetFailedFile(WideString* path) noexcept override;

private:
  HRESULT Burn();
  UnicodeString name_;
  bool rewritable_ = false;
  int burns_ = 0;
};

// Burners of one engine: each name a burner; a name "!" fails to be had.
// With Drive set, every burner asked for is that one drive.
class TFakeEngine : public TComObject<TFakeEngine, IBurnEngine> {
public:
  TFakeEngine(UnicodeString name, std::vector<UnicodeString> burners)
      : name_(std::move(name)), burners_(std::move(burners)) {}
  HRESULT GetName(WideString* name) noexcept override;
  HRESULT GetBurnerCount(Integer* count) noexcept override;
  HRESULT GetBurner(Integer index, IBurner** burner) noexcept override;
  TComPtr<TFakeBurner> Drive;

private:
  UnicodeString name_;
  std::vector<UnicodeString> burners_;
};

class TFakeEngines : public TComObject<TFakeEngines, IBurnEngineManager> {
public:
  HRESULT Initialize() noexcept override { return S_OK; }
  HRESULT GetEngineCount(Integer* count) noexcept override;
  HRESULT GetEngine(Integer index, IBurnEngine** engine) noexcept override;
  std::vector<TComPtr<TFakeEngine>> Engines;
};

// Folders that exist and their free bytes; files that exist. Every
// question is recorded.
class TTableFileSystem : public IStartFileSystem {
public:
  bool FolderExists(const UnicodeString& folder) const override;
  bool FileExists(const UnicodeString& path) const override;
  Int64 FreeBytes(const UnicodeString& folder) const override;
  std::map<std::string, Int64> Folders;  // folder (no trailing "/") -> free bytes
  std::vector<std::string> Files;
  mutable std::vector<std::string> Asked;  // the folders whose free space was asked
};

// The disk as it is, except that Start's check finds room everywhere: a
// disk then fills only while the build writes.
class TRoomAtTheStart : public IStartFileSystem {
public:
  bool FolderExists(const UnicodeString& folder) const override {
    return LocalStartFileSystem().FolderExists(folder);
  }
  bool FileExists(const UnicodeString& path) const override { return LocalStartFileSystem().FileExists(path); }
  Int64 FreeBytes(const UnicodeString&) const override { return Int64(1) << 40; }
};

class CreateStageTest : public menupagestest::MenuPagesTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The stage on a form of 960 x 735 over the test's project (made with
  // `slideshows` slideshows when there is none), its designer reading the
  // test's library, its engines those given (none: no engine); initialised.
  TOutputManagerFrame* Stage(std::vector<std::vector<UnicodeString>> engines = {}, int slideshows = 2);
  // Initialised and entered, as the main window does on the first visit.
  TOutputManagerFrame* EnteredStage(std::vector<std::vector<UnicodeString>> engines = {}, int slideshows = 2);
  // The program quit and started again on the project at path: the stage
  // and its windows freed, the project read afresh (no stage made yet).
  void Restart(const UnicodeString& path);
  // The computer target's profile whose file ends in extension, chosen as
  // the chooser chooses it; the video frame's folder is the one given.
  void ChooseProfile(const char16_t* extension, const UnicodeString& outputFolder);
  // The program made active (or not), as the window system reports it.
  void SetAppActive(bool active);
  // The record's video rate that makes the project's estimate `bytes`.
  Integer BitrateFor(Int64 bytes);

  TForm* form = nullptr;
  TOutputManagerFrame* stage = nullptr;
  TComPtr<TFakeEngines> engines;
  // The render bracket as the stage's main window saw it: "B" and "E".
  std::string bracket;
  TWinControl* mainWindow = nullptr;
};

}  // namespace createstagetest
