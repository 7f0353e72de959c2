// The burner component against a file standing in for a disc (a libburn
// pseudo-drive): engines and burners as the program sees them, media type
// and blank state, an image burned byte for byte, a DVD folder streamed to
// the disc and the image again, one right after the other, progress to 100,
// and the image maker (label in the volume descriptor, nothing left behind
// on failure). The DVD folder is made once by ffmpeg and dvdauthor.
#include <dlfcn.h>
#include <signal.h>
#include <dvdnav/dvdnav.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "companions/TaviBurn/LibburnJob.h"
#include "companions/include/TaviBurn_TLB.h"
#include "core/ComMgr.h"
#include "output/BurnEngine.h"
#include "platform/rtl/ChildProcess.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string BinFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
  return exe.substr(0, exe.find_last_of('/') + 1);
}

bool RunTool(const std::vector<std::string>& command) {
  TChildProcess child;
  std::string error;
  std::vector<std::string> args(command.begin() + 1, command.end());
  return child.Start({FindProgram(command[0]), args}, nullptr, error) && child.Wait() == 0;
}

// The titles a DVD player finds on a disc image (its UDF side); -1 when it
// cannot open it.
int PlayerTitles(const std::string& image) {
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, image.c_str()) != DVDNAV_STATUS_OK) return -1;
  int32_t titles = -1;
  if (dvdnav_get_number_of_titles(nav, &titles) != DVDNAV_STATUS_OK) titles = -1;
  dvdnav_close(nav);
  return titles;
}

// Records what a sink is told.
class TRecorder : public TComObject<TRecorder, IBurnProgressSink, IIsoProgressSink, IBurnEraseSink> {
public:
  HRESULT OnProgress(Integer, Integer value) noexcept override {
    values.push_back(value);
    return S_OK;
  }
  HRESULT OnErase(Integer, Integer state) noexcept override {
    erase.push_back(state);
    return S_OK;
  }
  std::vector<Integer> values, erase;
};

class BurnTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder = new testsupport::TTempFolder("lumivo-burn");
    dvd = folder->Sub("dvd");
    const std::string mpg = folder->Sub("title.mpg");
    made = RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                "anullsrc=r=48000:cl=stereo", "-t", "1", "-target", "pal-dvd", "-y", mpg}) &&
           setenv("VIDEO_FORMAT", "PAL", 1) == 0 && RunTool({"dvdauthor", "-o", dvd, "-t", mpg}) &&
           RunTool({"dvdauthor", "-o", dvd, "-T"});
    unsetenv("VIDEO_FORMAT");
    disc = folder->Sub("disc.img");
    // The pseudo-drive is given to the engine before it scans.
    module = dlopen((BinFolder() + "TaviBurn.so").c_str(), RTLD_NOW);
    if (module) {
      auto add = reinterpret_cast<TTaviBurnAddDriveProc>(dlsym(module, TaviBurnAddDriveExportName));
      if (add) add(("stdio:" + disc).c_str());
      // A drive that cannot be had: its place is gone.
      if (add) add(("stdio:" + folder->Sub("unplugged/disc.img")).c_str());
    }
    InitComMgr();
    managerMade = CreateBurnEngineManager();
  }
  static void TearDownTestSuite() {
    ReleaseBurnEngineManager();
    FreeComMgr();
    if (module) dlclose(module);
    delete folder;
  }

  // The burner at the pseudo-drive (or at another file).
  TComPtr<IBurner> PseudoBurner(const std::string& file = disc) {
    TBurnEngineManager manager;
    TComPtr<IBurnEngine> engine = manager.CurrentEngine();
    const Integer count = manager.GetBurnerCount(engine.Get());
    for (Integer i = 0; i < count; ++i) {
      TComPtr<IBurner> burner;
      engine->GetBurner(i, burner.Put());
      WideString name;
      if (burner && SUCCEEDED(burner->GetName(&name)) && UTF8Encode(name) == "stdio:" + file) return burner;
    }
    return nullptr;
  }

  static inline testsupport::TTempFolder* folder = nullptr;
  static inline std::string dvd, disc;
  static inline bool made = false, managerMade = false;
  static inline void* module = nullptr;
};

TEST_F(BurnTest, EnginesAndBurnersAsTheProgramSeesThem) {
  ASSERT_TRUE(module) << dlerror();
  ASSERT_TRUE(managerMade);
  TBurnEngineManager manager;
  EXPECT_EQ(manager.GetEngineCount(), 1);
  EXPECT_EQ(UTF8Encode(manager.GetEngineName(0)), "libburn");
  EXPECT_EQ(manager.GetCurrentEngineIndex(), 0);
  EXPECT_TRUE(HasBurner(manager, manager.CurrentEngine().Get()));
  TComPtr<IBurner> none;
  EXPECT_FALSE(GetBurner(manager, 99, none));
  ASSERT_TRUE(PseudoBurner());
  // The burn library left the program's signals as they were: a SIGTERM
  // still ends the program, a SIGINT too.
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction now {};
    ASSERT_EQ(sigaction(s, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << s;
  }
}

TEST_F(BurnTest, AnImageAndAFolderAreWrittenAndReadBack) {
  ASSERT_TRUE(made) << "ffmpeg and dvdauthor make the DVD folder";
  TComPtr<IBurner> burner = PseudoBurner();
  ASSERT_TRUE(burner);
  unlink(disc.c_str());
  Integer type = 0;
  WordBool blank = 0;
  Cardinal mask = 0;
  ASSERT_EQ(burner->GetMediaType(&type), S_OK);
  burner->IsBlank(&blank);
  burner->GetSupportedMedia(&mask);
  EXPECT_EQ(type, 21) << "a file standing in for a disc";
  EXPECT_TRUE(blank);
  EXPECT_TRUE(mask & (1u << 21));
  EXPECT_FALSE(mask & (1u << 3)) << "DVD-ROM is read-only";

  // The image maker: the label in the primary volume descriptor.
  TComPtr<IIsoMaker> maker;
  ASSERT_EQ(GlobalBurnEngineManager()->QueryInterface(IIsoMaker::InterfaceId, maker.PutVoid()), S_OK);
  TComPtr<TRecorder> isoProgress(new TRecorder());
  const std::string image = folder->Sub("out.iso");
  ASSERT_EQ(maker->MakeIsoImage(UTF8ToString(dvd), UTF8ToString(image), u"HOLIDAY 2026", isoProgress.Get()), S_OK);
  const std::string bytes = testsupport::ReadBytes(image);
  ASSERT_GT(bytes.size(), 32768u + 72u);
  EXPECT_EQ(bytes.substr(32768 + 40, 12), "HOLIDAY 2026");
  EXPECT_EQ(isoProgress->values.back(), 100);
  EXPECT_EQ(PlayerTitles(image), 1) << "a player opens the image";
  EXPECT_NE(access((image + ".part").c_str(), F_OK), 0);
  // A failed image says why, and leaves nothing.
  const struct {
    const char* name;
    std::string folder, image;
    HRESULT why;
  } failures[] = {
      {"the DVD folder gone", folder->Sub("missing"), folder->Sub("bad.iso"), ISOMAKER_E_FOLDERGONE},
      {"the image's folder gone", dvd, folder->Sub("gone/bad.iso"), ISOMAKER_E_IMAGEFOLDERGONE},
      {"a name too long", dvd, folder->Sub(std::string(300, 'n') + ".iso"), ISOMAKER_E_NAMETOOLONG},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(maker->MakeIsoImage(UTF8ToString(f.folder), UTF8ToString(f.image), u"X", nullptr), f.why);
    EXPECT_NE(access(f.image.c_str(), F_OK), 0);
    EXPECT_NE(access((f.image + ".part").c_str(), F_OK), 0) << "a failed image leaves nothing";
  }

  // The image burned: a byte-identical copy, progress to 100. Each burn
  // returns once libburn has let go of it: nothing of its is left running.
  TComPtr<TRecorder> progress(new TRecorder());
  burner->SetProgressSink(progress.Get(), 0);
  ASSERT_EQ(burner->BurnImage(UTF8ToString(image)), S_OK);
  EXPECT_EQ(taviburn::TLibburnJob::LiveThreads(), 0);
  const std::string written = testsupport::ReadBytes(disc);
  ASSERT_GE(written.size(), bytes.size());
  EXPECT_EQ(written.substr(0, bytes.size()), bytes);
  ASSERT_FALSE(progress->values.empty());
  EXPECT_EQ(progress->values.back(), 100);
  burner->IsBlank(&blank);
  EXPECT_FALSE(blank);
  Int64 space = 0;
  burner->GetFreeSpace(&space);
  EXPECT_GE(space, static_cast<Int64>(written.size())) << "what the disc holds once overwritten";

  // The folder streamed over it at once: a disc with the label given to the
  // burner.
  burner->SetVolumeLabel(u"STREAMED");
  ASSERT_EQ(burner->BurnFolder(UTF8ToString(dvd)), S_OK);
  EXPECT_EQ(taviburn::TLibburnJob::LiveThreads(), 0);
  const std::string streamed = testsupport::ReadBytes(disc);
  EXPECT_EQ(streamed.substr(32768 + 40, 8), "STREAMED");
  EXPECT_NE(streamed.find("VIDEO_TS"), std::string::npos);
  EXPECT_EQ(PlayerTitles(disc), 1) << "a player opens the disc";

  // And the image again right after: the disc holds it, not what was there.
  ASSERT_EQ(burner->BurnImage(UTF8ToString(image)), S_OK);
  EXPECT_EQ(taviburn::TLibburnJob::LiveThreads(), 0);
  EXPECT_EQ(testsupport::ReadBytes(disc).substr(0, bytes.size()), bytes);
  EXPECT_EQ(PlayerTitles(disc), 1);

  // A burn that cannot be done says why.
  TComPtr<IBurner> unplugged = PseudoBurner(folder->Sub("unplugged/disc.img"));
  ASSERT_TRUE(unplugged);
  // An image cut since it was made: shorter than its volume says.
  const std::string cut = folder->Sub("cut.iso");
  {
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  EXPECT_EQ(unplugged->GetMediaType(&type), BURNER_E_DRIVEGONE) << "a drive that cannot be had is no empty drive";
  const struct {
    const char* name;
    IBurner* burner;
    bool image;
    std::string source;
    HRESULT why;
  } burnFailures[] = {
      {"no image", burner.Get(), true, folder->Sub("missing.iso"), BURNER_E_SOURCEGONE},
      {"no DVD folder", burner.Get(), false, folder->Sub("missing"), BURNER_E_SOURCEGONE},
      {"the drive gone", unplugged.Get(), true, image, BURNER_E_DRIVEGONE},
      {"the drive gone, streaming", unplugged.Get(), false, dvd, BURNER_E_DRIVEGONE},
      {"an image cut short", burner.Get(), true, cut, BURNER_E_SOURCEUNREADABLE},
  };
  for (const auto& f : burnFailures) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.image ? f.burner->BurnImage(UTF8ToString(f.source)) : f.burner->BurnFolder(UTF8ToString(f.source)),
              f.why);
    EXPECT_EQ(taviburn::TLibburnJob::LiveThreads(), 0);
    WideString unreadable;
    ASSERT_EQ(f.burner->GetFailedFile(&unreadable), S_OK);
    EXPECT_EQ(UTF8Encode(unreadable), f.why == BURNER_E_SOURCEUNREADABLE ? f.source : std::string())
        << "the file that could not be read is named, and only then";
  }
}

}  // namespace
