// The DVD author against the real tool: titles made by ffmpeg for PAL and
// NTSC at 4:3 and 16:9, authored into a folder and played with libdvdnav
// (first play, the order of titles with and without the loop choice, the
// stream attributes), chapter marks, progress, the log, and the failures a
// user meets: the tool missing, a title it cannot read, nothing left behind.
#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "companions/COMSupport/DVDAuthorInternal.h"
#include "companions/include/COMSupport_TLB.h"
#include "core/ComMgr.h"
#include "platform/rtl/ChildProcess.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool RunTool(const std::vector<std::string>& command) {
  TChildProcess child;
  std::string error;
  std::vector<std::string> args(command.begin() + 1, command.end());
  return child.Start({FindProgram(command[0]), args}, nullptr, error) && child.Wait() == 0;
}

class TRecorder : public TComObject<TRecorder, IDVDAuthorProgress> {
public:
  HRESULT OnProgress(Integer kind, Integer a, Integer b) noexcept override {
    events.push_back({kind, a, b});
    return S_OK;
  }
  HRESULT OnMessage(const WideString&) noexcept override { return S_OK; }
  struct TEvent {
    Integer kind, a, b;
  };
  std::vector<TEvent> events;
};

// What a player does with the disc: the titles in the order it plays them
// (up to one more than `limit`, or until it stops), and the video attributes.
struct TPlayed {
  std::vector<int> titles;
  bool stopped = false;
  int aspect = -1;  // libdvdnav: 0 4:3, 3 16:9
};

TPlayed Play(const std::string& folder, std::size_t limit) {
  TPlayed played;
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, folder.c_str()) != DVDNAV_STATUS_OK) return played;
  dvdnav_set_readahead_flag(nav, 0);
  std::vector<uint8_t> block(DVD_VIDEO_LB_LEN);
  for (int n = 0; n < 200000 && played.titles.size() <= limit; ++n) {
    int event = 0, length = 0;
    if (dvdnav_get_next_block(nav, block.data(), &event, &length) != DVDNAV_STATUS_OK) break;
    if (event == DVDNAV_STOP) {
      played.stopped = true;
      break;
    }
    if (event == DVDNAV_STILL_FRAME) dvdnav_still_skip(nav);
    if (event == DVDNAV_WAIT) dvdnav_wait_skip(nav);
    if (event == DVDNAV_CELL_CHANGE) {
      int32_t title = 0, part = 0;
      if (dvdnav_current_title_info(nav, &title, &part) == DVDNAV_STATUS_OK && title > 0 &&
          (played.titles.empty() || played.titles.back() != title))
        played.titles.push_back(title);
      played.aspect = dvdnav_get_video_aspect(nav);
    }
  }
  dvdnav_close(nav);
  return played;
}

// The title set's TV standard from its information file: 0 NTSC, 1 PAL.
int VideoFormat(const std::string& folder) {
  dvd_reader_t* dvd = DVDOpen(folder.c_str());
  if (!dvd) return -1;
  int format = -1;
  if (ifo_handle_t* vts = ifoOpen(dvd, 1)) {
    format = vts->vtsi_mat->vts_video_attr.video_format;
    ifoClose(vts);
  }
  DVDClose(dvd);
  return format;
}

class DVDAuthorTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder = new testsupport::TTempFolder("lumivo-author");
    for (const char* standard : {"pal", "ntsc"})
      for (const char* aspect : {"4:3", "16:9"})
        for (int i = 0; i < 2; ++i) {
          const std::string size = std::string(standard) == "pal" ? "720x576" : "720x480";
          const std::string rate = std::string(standard) == "pal" ? "25" : "30000/1001";
          made = made && RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                  "testsrc=size=" + size + ":rate=" + rate, "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=48000", "-t", "1", "-target",
                                  std::string(standard) + "-dvd", "-aspect", aspect, "-y",
                                  Title(standard, aspect, i)});
        }
    InitComMgr();
  }
  static void TearDownTestSuite() {
    FreeComMgr();
    delete folder;
  }
  static std::string Title(const std::string& standard, const std::string& aspect, int i) {
    return folder->Sub(standard + (aspect == "4:3" ? "43" : "169") + "_" + std::to_string(i) + ".mpg");
  }
  TComPtr<IDVDAuthor> Author() {
    TComPtr<IDVDAuthor> author;
    EXPECT_TRUE(CreateComObjectFromDll(CLSID_DVDAuthor, COMSupportModuleName, author));
    return author;
  }
  static inline testsupport::TTempFolder* folder = nullptr;
  static inline bool made = true;
};

TEST_F(DVDAuthorTest, TitlesPlayInOrderForEachStandardAspectAndLoopChoice) {
  ASSERT_TRUE(made) << "ffmpeg made the titles";
  const struct {
    const char* standard;
    const char* aspect;
    bool loop;
    std::vector<int> order;
    bool stops;
  } cases[] = {
      {"pal", "4:3", false, {1}, true},      {"pal", "16:9", true, {1, 2, 1}, false},
      {"ntsc", "4:3", true, {1, 2, 1}, false}, {"ntsc", "16:9", false, {1}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.standard) + " " + c.aspect + (c.loop ? " loop" : ""));
    TComPtr<IDVDAuthor> author = Author();
    ASSERT_TRUE(author);
    TComPtr<IDVDAuthorVideo> video;
    ASSERT_EQ(author->GetVideoSettings(video.Put()), S_OK);
    const bool pal = std::string(c.standard) == "pal";
    const bool wide = std::string(c.aspect) == "16:9";
    ASSERT_EQ(video->SetTVStandard(pal ? dvdStandardPAL : dvdStandardNTSC), S_OK);
    ASSERT_EQ(video->SetAspect(wide ? 3 : 2), S_OK);
    ASSERT_EQ(author->SetLoop(c.loop), S_OK);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(author->AddTitle(UTF8ToString(Title(c.standard, c.aspect, i))), S_OK);
    TComPtr<TRecorder> recorder(new TRecorder());
    ASSERT_EQ(author->SetProgressSink(recorder.Get()), S_OK);
    const std::string dvd = folder->Sub("dvd" + std::to_string(n++));
    ASSERT_EQ(author->Build(UTF8ToString(dvd)), S_OK);

    TPlayed played = Play(dvd, c.order.size());
    EXPECT_EQ(played.stopped, c.stops);
    if (!c.stops) played.titles.resize(std::min(played.titles.size(), c.order.size()));
    EXPECT_EQ(played.titles, c.order) << "first play lands in title 1, then the loop choice";
    EXPECT_EQ(played.aspect, wide ? 3 : 0);
    EXPECT_EQ(VideoFormat(dvd), pal ? 1 : 0) << "the standard is the one asked, not the tool's default";

    ASSERT_GE(recorder->events.size(), 3u);
    EXPECT_EQ(recorder->events.front().kind, 0);
    EXPECT_EQ(recorder->events.back().kind, 0);
    EXPECT_EQ(recorder->events.back().a, recorder->events.back().b) << "the last step announced done";
    Integer last = -1;
    for (const auto& e : recorder->events)
      if (e.kind == 1) {
        EXPECT_GE(e.a, last);
        EXPECT_LE(e.a, 100);
        last = e.a;
      }
    EXPECT_EQ(last, 100);
    EXPECT_FALSE(std::filesystem::exists(dvd + "/dvd.xml")) << "the tool's project stays out of the folder";
  }
}

TEST_F(DVDAuthorTest, ChapterEveryFiveMinutes) {
  const struct {
    double seconds;
    const char* marks;
  } cases[] = {{0, "0"},
               {1, "0"},
               {300, "0"},
               {301, "0,0:05:00"},
               {900, "0,0:05:00,0:10:00"},
               {3900, "0,0:05:00,0:10:00,0:15:00,0:20:00,0:25:00,0:30:00,0:35:00,0:40:00,0:45:00,0:50:00,0:55:00,"
                      "1:00:00"}}; // a mark at the very end would start an empty chapter
  for (const auto& c : cases) EXPECT_EQ(comsupport::ChapterMarks(c.seconds), c.marks) << c.seconds;
}

TEST_F(DVDAuthorTest, FailuresSayWhyAndLeaveNothingBehind) {
  ASSERT_TRUE(made);
  std::vector<std::string> logged;
  TComPtr<IDVDAuthorLog> log;
  ASSERT_TRUE(CreateComObjectFromDll(CLSID_DVDAuthorLog, COMSupportModuleName, log));
  ASSERT_EQ(log->SetCallback([](void* lines, const WideString& text) {
              static_cast<std::vector<std::string>*>(lines)->push_back(UTF8Encode(text));
            },
                             &logged),
            S_OK);

  // A title the tool cannot read: its error line comes back; the folder the
  // build made is gone, one that existed keeps its other files.
  const std::string broken = folder->Sub("broken.mpg");
  std::ofstream(broken) << "not a movie";
  for (bool existed : {false, true}) {
    TComPtr<IDVDAuthor> author = Author();
    ASSERT_EQ(author->AddTitle(UTF8ToString(broken)), S_OK);
    const std::string dvd = folder->Sub(existed ? "kept" : "gone");
    if (existed) {
      std::filesystem::create_directories(dvd);
      std::ofstream(dvd + "/notes.txt") << "mine";
    }
    EXPECT_EQ(author->Build(UTF8ToString(dvd)), E_FAIL);
    WideString line;
    author->GetErrorText(&line);
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(std::filesystem::exists(dvd), existed);
    if (existed) {
      EXPECT_TRUE(std::filesystem::exists(dvd + "/notes.txt"));
      EXPECT_FALSE(std::filesystem::exists(dvd + "/VIDEO_TS"));
    }
  }
  EXPECT_FALSE(logged.empty()) << "the tool's lines reach the log";
  log->SetCallback(nullptr, nullptr);

  // The tool not installed: its name, and no folder.
  const std::string empty = folder->Sub("no-tools");
  std::filesystem::create_directories(empty);
  {
    testsupport::TEnvGuard path("PATH", empty);
    TComPtr<IDVDAuthor> author = Author();
    ASSERT_EQ(author->AddTitle(UTF8ToString(Title("pal", "4:3", 0))), S_OK);
    EXPECT_EQ(author->Build(UTF8ToString(folder->Sub("never"))), DVDAUTHOR_E_TOOLMISSING);
    WideString name;
    author->GetErrorText(&name);
    EXPECT_EQ(name, u"dvdauthor");
  }
  EXPECT_FALSE(std::filesystem::exists(folder->Sub("never")));

  // Nothing to author, and menus (not made by this author).
  TComPtr<IDVDAuthor> author = Author();
  EXPECT_EQ(author->Build(UTF8ToString(folder->Sub("nothing"))), E_INVALIDARG);
  TComPtr<IDVDAuthorMenu> menu;
  EXPECT_EQ(author->AddMenu(u"menu.mpg", menu.Put()), E_NOTIMPL);
  EXPECT_FALSE(menu);
}

}  // namespace
