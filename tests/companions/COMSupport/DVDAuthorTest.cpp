// The DVD author against the real tools: titles and menu movies made by
// ffmpeg for PAL and NTSC at 4:3 and 16:9, authored into a folder and played
// with libdvdnav (first play, the order of titles with and without the loop
// choice, the stream attributes; menu pages: their buttons where the hot
// areas are, highlights that show, where each button leads and where a
// title ends), chapter marks, the page rule for button areas, the highlight
// pictures, progress, the log, and the failures a user meets: a tool
// missing, a title it cannot read, a button leading nowhere, nothing left
// behind.
#include <cairo.h>
#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <fstream>
#include <string>
#include <vector>

#include "FixtureCache.h"
#include "TestSupport.h"
#include "companions/COMSupport/DVDPlayerTestSupport.h"
#include "companions/COMSupport/DVDAuthorInternal.h"
#include "companions/include/COMSupport_TLB.h"
#include "core/ComMgr.h"
#include "platform/rtl/ChildProcess.h"
#include "platform/rtl/SysUtils.h"

// Last: it defines names the platform headers above use for their own.
#include "SmallDisk.h"

namespace {

using namespace dvdtest;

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
        for (int i = 0; i < 3; ++i) {  // two titles and a menu page's movie
          const std::string size = std::string(standard) == "pal" ? "720x576" : "720x480";
          const std::string rate = std::string(standard) == "pal" ? "25" : "30000/1001";
          const std::vector<std::string> command = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                                    "testsrc=size=" + size + ":rate=" + rate, "-f", "lavfi", "-i",
                                                    "sine=frequency=440:sample_rate=48000", "-t", "1", "-target",
                                                    std::string(standard) + "-dvd", "-aspect", aspect, "-y"};
          std::string key;
          for (const std::string& word : command) key += word + " ";
          made = made && testsupport::MakeOnce(Title(standard, aspect, i), key, [&](const std::string& path) {
                   std::vector<std::string> run = command;
                   run.push_back(path);
                   return RunTool(run);
                 });
        }
    InitComMgr();
  }
  static void TearDownTestSuite() {
    FreeComMgr();
    delete folder;
  }
  static std::string MenuMovie(const std::string& standard, const std::string& aspect) {
    return Title(standard, aspect, 2);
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
      {"pal", "4:3", false, {1}, true},        {"pal", "16:9", true, {1, 2, 1}, false},
      {"ntsc", "4:3", true, {1, 2, 1}, false}, {"ntsc", "16:9", false, {1}, true},
      {"pal", "4:3", true, {1, 2, 1}, false},  {"pal", "16:9", false, {1}, true},
      {"ntsc", "4:3", false, {1}, true},       {"ntsc", "16:9", true, {1, 2, 1}, false},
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

  // Nothing to author.
  TComPtr<IDVDAuthor> author = Author();
  EXPECT_EQ(author->Build(UTF8ToString(folder->Sub("nothing"))), E_INVALIDARG);
}

// A failed authoring is told by the disk, not by the tool's wording: the
// DVD folder deleted while the tool writes is named as gone; a disk that
// filled is full even when the tool reports a short write as "Error 0 --
// Success", and an error number of a full disk counts whatever the words;
// a failure on a roomy disk keeps the tool's line when it names an error,
// and never a line that names none. A stand-in for the tool
// does what the real one meets.
TEST_F(DVDAuthorTest, AFailedAuthoringIsToldByTheDiskNotTheToolsWords) {
  ASSERT_TRUE(made);
  const std::string tools = folder->Sub("fake-tools");
  std::filesystem::create_directories(tools);
  const std::string stick = folder->Sub("stick");
  testsupport::TSmallDisk disk(stick, "1m");
  const struct {
    const char* name;
    bool onStick;
    const char* script;  // $DEST: the DVD folder
    HRESULT result;
    const char* detail;  // in GetErrorText; nullptr: empty
  } cases[] = {
      {"the folder deleted while written", false,
       "rm -rf \"$DEST\"\necho \"ERR:  Error 2 opening $DEST/VIDEO_TS/VIDEO_TS.VOB: No such file or directory\" >&2\n",
       DVDAUTHOR_E_FOLDERGONE, "Error 2 opening"},
      {"the disk filled, the tool saying Success", true,
       "mkdir -p \"$DEST/VIDEO_TS\"\ndd if=/dev/zero of=\"$DEST/VIDEO_TS/VTS_01_1.VOB\" bs=4096 2>/dev/null\n"
       "echo \"ERR:  Error 0 -- Success -- writing data\" >&2\n",
       DVDAUTHOR_E_DISKFULL, nullptr},
      {"the error number of a full disk", false, "echo \"ERR:  Error 28 writing data\" >&2\n", DVDAUTHOR_E_DISKFULL,
       nullptr},
      // A write comes short with no error only when the disk had no room
      // for the rest, whatever room the part written leaves once removed.
      {"a short write on a roomy disk", false, "echo \"ERR:  Error 0 -- Success -- writing data\" >&2\n",
       DVDAUTHOR_E_DISKFULL, nullptr},
      {"a line that names no error", false, "echo \"ERR:  Error 0 -- Success -- reading the menu\" >&2\n", E_FAIL,
       nullptr},
      {"a line that names its error", false, "echo \"ERR:  Error 5 reading the menu\" >&2\n", E_FAIL,
       "Error 5 reading the menu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.onStick && !disk.Mounted()) {
      std::cerr << "skipped: a small file system cannot be mounted here (it needs CAP_SYS_ADMIN)\n";
      continue;
    }
    const std::string dvd = c.onStick ? stick + "/dvd" : folder->Sub("authored");
    std::filesystem::remove_all(dvd);
    const std::string tool = tools + "/dvdauthor";
    std::ofstream(tool) << "#!/bin/sh\nPATH=/usr/bin:/bin\nDEST='" << dvd << "'\n" << c.script << "exit 1\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    testsupport::TEnvGuard path("PATH", tools);
    TComPtr<IDVDAuthor> author = Author();
    ASSERT_EQ(author->AddTitle(UTF8ToString(Title("pal", "4:3", 0))), S_OK);
    EXPECT_EQ(author->Build(UTF8ToString(dvd)), c.result);
    WideString detail;
    author->GetErrorText(&detail);
    if (c.detail)
      EXPECT_NE(UTF8Encode(detail).find(c.detail), std::string::npos) << UTF8Encode(detail);
    else
      EXPECT_TRUE(detail.empty()) << UTF8Encode(detail);
    EXPECT_FALSE(std::filesystem::exists(dvd)) << "nothing of a failed build is left";
  }
}

// ---- Menus ---------------------------------------------------------------------------------------

// The kinds and page rectangles the designer saves; targets number the
// titles first, then the pages (two titles: page 1 is 2, page 2 is 3).
struct TPageButton {
  Integer kind, left, top, right, bottom, target;
  TWhere leadsTo;
};
const std::vector<TPageButton> kPages[2] = {
    {{dvdButtonFrame, 60, 60, 340, 230, 1, AtTitle(1)},
     {dvdButtonFrame, 420, 60, 700, 230, 2, AtTitle(2)},
     {dvdButtonNext, 600, 330, 720, 390, 3, AtMenu(2)}},
    {{dvdButtonPrevious, 40, 330, 160, 390, 2, AtMenu(1)},
     {dvdButtonPlay, 300, 330, 420, 390, 0, AtTitle(1)},
     // Hangs off the page's right edge: clipped to the picture.
     {dvdButtonFrame, 500, 200, 820, 300, 2, AtTitle(2)}},
};

TEST_F(DVDAuthorTest, MenuPagesLeadWhereTheirButtonsSayAndTitlesComeBack) {
  ASSERT_TRUE(made) << "ffmpeg made the titles and menu movies";
  // A button picture (opaque): the next button's highlight takes its shape.
  const std::string picture = folder->Sub("next.png");
  ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=white:s=60x30", "-frames:v", "1",
                       "-y", picture}));
  int n = 0;
  for (const char* standard : {"pal", "ntsc"})
    for (const char* aspect : {"4:3", "16:9"})
      for (const bool loop : {false, true}) {
        SCOPED_TRACE(std::string(standard) + " " + aspect + (loop ? " loop" : ""));
        const bool pal = std::string(standard) == "pal", wide = std::string(aspect) == "16:9";
        TComPtr<IDVDAuthor> author = Author();
        TComPtr<IDVDAuthorVideo> video;
        ASSERT_EQ(author->GetVideoSettings(video.Put()), S_OK);
        ASSERT_EQ(video->SetTVStandard(pal ? dvdStandardPAL : dvdStandardNTSC), S_OK);
        ASSERT_EQ(video->SetAspect(wide ? 3 : 2), S_OK);
        for (const auto& page : kPages) {
          TComPtr<IDVDAuthorMenu> menu;
          ASSERT_EQ(author->AddMenu(UTF8ToString(MenuMovie(standard, aspect)), menu.Put()), S_OK);
          ASSERT_TRUE(menu);
          ASSERT_EQ(menu->SetMenuFlag(true), S_OK);
          for (const TPageButton& b : page) {
            ASSERT_EQ(menu->SetButtonParamA(0), S_OK);
            ASSERT_EQ(menu->SetButtonParamB(0), S_OK);
            ASSERT_EQ(menu->AddButton(b.kind, b.left, b.top, b.right, b.bottom,
                                      b.kind == dvdButtonNext ? UTF8ToString(picture) : WideString(), b.target),
                      S_OK);
          }
        }
        for (int i = 0; i < 2; ++i) ASSERT_EQ(author->AddTitle(UTF8ToString(Title(standard, aspect, i))), S_OK);
        ASSERT_EQ(author->SetLoop(loop), S_OK);
        const std::string dvd = folder->Sub("menu" + std::to_string(n++));
        WideString why;
        ASSERT_EQ(author->Build(UTF8ToString(dvd)), S_OK) << (author->GetErrorText(&why), UTF8Encode(why));
        for (const auto& entry : std::filesystem::directory_iterator(dvd))
          EXPECT_TRUE(entry.path().filename() == "VIDEO_TS" || entry.path().filename() == "AUDIO_TS")
              << entry.path() << ": the author's working files stay out of the folder";

        // The page as the movie maker draws it: 757 units wide, 568 or 426
        // high, over the whole frame.
        const double frameH = pal ? 576 : 480, pageH = wide ? 426 : 568;
        TMenuFrame firstPage;
        ASSERT_TRUE(ReadMenuFrame(dvd, folder->Path(), 720, int(frameH), firstPage));
        for (int p = 1; p <= 2; ++p) {
          SCOPED_TRACE("page " + std::to_string(p));
          const std::vector<uint32_t> palette = MenuPalette(dvd, p);
          ASSERT_EQ(palette.size(), 16u);
          const auto& page = kPages[p - 1];
          for (std::size_t k = 1; k <= page.size(); ++k) {
            SCOPED_TRACE("button " + std::to_string(k));
            TPlayer player(dvd);
            ASSERT_EQ(player.Next(), AtMenu(1)) << "first play lands in the menu";
            if (p == 2) {
              player.Press(3);
              ASSERT_EQ(player.Next(), AtMenu(2));
            }
            pci_t* pci = player.Pci();
            ASSERT_TRUE(pci);
            ASSERT_EQ(pci->hli.hl_gi.btn_ns, page.size()) << "one button per hot area";
            const TPageButton& b = page[k - 1];
            dvdnav_highlight_area_t area{};
            ASSERT_EQ(dvdnav_get_highlight_area(pci, int(k), 0, &area), DVDNAV_STATUS_OK);
            const auto x = [](double v) { return std::lround(std::min(v, 757.0) * 720 / 757); };
            const auto y = [&](double v) { return std::lround(std::min(v, pageH) * frameH / pageH); };
            EXPECT_NEAR(area.sx, x(b.left), 2);
            EXPECT_NEAR(area.ex, x(b.right), 2);
            EXPECT_NEAR(area.sy, y(b.top), 2);
            EXPECT_NEAR(area.ey, y(b.bottom), 2);
            // Visible: some part of the highlight is drawn opaque enough in a
            // colour well away from black.
            bool visible = false;
            for (int i = 0; i < 4; ++i) {
              const uint32_t contrast = (area.palette >> (i * 4)) & 0xF;
              const uint32_t luma = (palette[(area.palette >> (16 + i * 4)) & 0xF] >> 16) & 0xFF;
              if (contrast >= 8 && luma >= 80) visible = true;
            }
            EXPECT_TRUE(visible) << std::hex << area.palette;
            if (p == 1) {
              // Drawn: the subpicture holds the highlight inside the button.
              const TMenuPicture shown = ShowChosenButton(firstPage, area, palette);
              EXPECT_GE(shown.visible, 2 * ((area.ex - area.sx) + (area.ey - area.sy)));
            }

            player.Press(int(k));
            const TWhere target = player.Next();
            EXPECT_EQ(target, b.leadsTo);
            if (target.title == 0) continue;
            // The title ends back at the page it started from, or with the
            // loop choice plays on into the next (the last at the menu).
            if (loop && target.title == 1) {
              EXPECT_EQ(player.Next(), AtTitle(2));
            }
            EXPECT_EQ(player.Next(), AtMenu(p));
            // Back on the page, the button of the title that ended is the
            // highlighted one (the page's first when it has none).
            const TWhere ended = AtTitle(loop && target.title == 1 ? 2 : target.title);
            int expected = 1;
            for (std::size_t j = 0; j < page.size(); ++j)
              if (page[j].leadsTo == ended) {
                expected = int(j + 1);
                break;
              }
            EXPECT_EQ(player.Highlight(), expected) << "after " << ended;
          }
        }
      }
}

// Page rectangles on the frame: scaled as the movie maker draws the page,
// clipped, top and bottom on even lines; nothing left gives no area.
TEST_F(DVDAuthorTest, ButtonAreasFollowThePageRule) {
  const struct {
    Integer standard, aspect;
    Integer left, top, right, bottom;
    comsupport::TPixelRect area;
  } cases[] = {
      {dvdStandardPAL, 2, 0, 0, 757, 568, {0, 0, 720, 576}},
      {dvdStandardNTSC, 2, 0, 0, 757, 568, {0, 0, 720, 480}},
      {dvdStandardPAL, 3, 0, 0, 757, 426, {0, 0, 720, 576}},
      // 100 * 720 / 757 = 95.1; 101 * 576 / 568 = 102.4 -> 102; 201 -> 203.8 -> 204
      {dvdStandardPAL, 2, 100, 101, 200, 201, {95, 102, 190, 204}},
      // odd lines widen: 51 * 480 / 568 = 43.1 -> 42; 151 -> 127.6 -> 128
      {dvdStandardNTSC, 2, 100, 51, 200, 151, {95, 42, 190, 128}},
      {dvdStandardNTSC, 3, -40, 400, 40, 500, {0, 450, 38, 480}},
      {dvdStandardPAL, 2, 760, 10, 900, 60, {}},
      {dvdStandardPAL, 2, 100, 100, 100, 160, {}},
  };
  for (const auto& c : cases) {
    comsupport::TAuthorSettings settings;
    settings.Standard = c.standard;
    settings.Aspect = c.aspect;
    comsupport::TAuthorButton button;
    button.Kind = dvdButtonFrame;
    button.Left = c.left, button.Top = c.top, button.Right = c.right, button.Bottom = c.bottom;
    const comsupport::TPixelRect r = comsupport::MenuButtonArea(button, settings);
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
    EXPECT_EQ(r.Left, c.area.Left);
    EXPECT_EQ(r.Top, c.area.Top);
    EXPECT_EQ(r.Right, c.area.Right);
    EXPECT_EQ(r.Bottom, c.area.Bottom);
  }
}

// The highlight pictures: at most four colours, each form where it belongs,
// and a contrast that sets the colour off on any background.
TEST_F(DVDAuthorTest, HighlightPicturesShowEachFormInAVisibleColour) {
  // A button picture whose left half is opaque.
  const std::string halfPicture = folder->Sub("half.png");
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, 20, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, halfPicture.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  using comsupport::TAuthorButton;
  // PAL 4:3: 757 page units are 720 pixels, 568 are 576. The area of
  // 0,0-757,568 is the whole frame; 100,100-300,200 is 95,100-285,204.
  enum TPixel { Clear, Color, Contrast, Fill };
  const struct {
    const char* what;
    TAuthorButton button;
    Cardinal color, contrast;
    std::vector<std::pair<std::pair<int, int>, TPixel>> samples;
  } cases[] = {
      {"a frame: an outline",
       {dvdButtonFrame, 100, 100, 300, 200, "", 1, 0, 0},
       0xFFD21F,
       0x000000,
       {{{95, 150}, Contrast}, {{96, 150}, Contrast}, {{97, 150}, Color}, {{100, 150}, Color},
        {{101, 150}, Clear}, {{190, 150}, Clear}, {{284, 150}, Contrast}, {{94, 150}, Clear},
        {{190, 101}, Contrast}, {{190, 102}, Color}, {{190, 203}, Contrast}}},
      {"a button with a picture: its shape",
       {dvdButtonNext, 100, 100, 300, 200, "half.png", 3, 0, 0},
       0xFFD21F,
       0x000000,
       {{{97, 150}, Color}, {{180, 150}, Color}, {{191, 150}, Contrast}, {{194, 150}, Clear},
        {{270, 150}, Clear}}},
      {"filled, in a dark colour: a white contrast",
       {dvdButtonPlay, 100, 100, 300, 200, "", 0, 0x102030, 2},
       0x102030,
       0xFFFFFF,
       {{{95, 150}, Contrast}, {{98, 150}, Color}, {{190, 150}, Fill}}},
      {"a style form it does not know: automatic; red counts as dark",
       {dvdButtonPrevious, 100, 100, 300, 200, "", 2, 0xFF0000, 9},
       0xFF0000,
       0xFFFFFF,
       {{{95, 150}, Contrast}, {{98, 150}, Color}, {{190, 150}, Clear}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    comsupport::TAuthorSettings settings;
    comsupport::TAuthorMenu menu;
    menu.Buttons.push_back(c.button);
    if (!menu.Buttons[0].Picture.empty()) menu.Buttons[0].Picture = folder->Sub(menu.Buttons[0].Picture);
    const std::string highlight = folder->Sub("highlight.png"), select = folder->Sub("select.png");
    std::string error;
    ASSERT_TRUE(comsupport::WriteMenuHighlights(settings, menu, highlight, select, error)) << error;
    for (const bool chosen : {true, false}) {
      cairo_surface_t* s = cairo_image_surface_create_from_png((chosen ? highlight : select).c_str());
      ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
      ASSERT_EQ(cairo_image_surface_get_width(s), 720);
      ASSERT_EQ(cairo_image_surface_get_height(s), 576);
      cairo_surface_flush(s);
      const auto* data = cairo_image_surface_get_data(s);
      const int stride = cairo_image_surface_get_stride(s);
      const auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + y * stride)[x]; };
      std::vector<uint32_t> colours;
      for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 720; ++x)
          if (std::find(colours.begin(), colours.end(), at(x, y)) == colours.end()) colours.push_back(at(x, y));
      EXPECT_LE(colours.size(), 4u) << "a subpicture holds four colours";
      // The activated picture swaps the colour and its contrast.
      const Cardinal color = chosen ? c.color : c.contrast, contrast = chosen ? c.contrast : c.color;
      for (const auto& [point, kind] : c.samples) {
        const uint32_t pixel = at(point.first, point.second);
        SCOPED_TRACE(std::to_string(point.first) + "," + std::to_string(point.second));
        switch (kind) {
          case Clear: EXPECT_EQ(pixel >> 24, 0u); break;
          case Color: EXPECT_EQ(pixel, 0xFF000000 | color); break;
          case Contrast: EXPECT_EQ(pixel, 0xFF000000 | contrast); break;
          case Fill:
            EXPECT_GT(pixel >> 24, 0x40u);
            EXPECT_LT(pixel >> 24, 0xFFu);
            break;
        }
      }
      cairo_surface_destroy(s);
    }
  }
}

// Menus the author cannot make are refused in words, before any tool runs
// and without leaving a folder: a button that would lead nowhere, a button
// kind it does not know, spumux not installed.
TEST_F(DVDAuthorTest, MenuMistakesAreRefusedInWords) {
  ASSERT_TRUE(made);
  const std::string movie = MenuMovie("pal", "4:3");
  const auto author = [&](Integer kind, Integer target) {
    TComPtr<IDVDAuthor> a = Author();
    TComPtr<IDVDAuthorMenu> menu;
    EXPECT_EQ(a->AddMenu(UTF8ToString(movie), menu.Put()), S_OK);
    menu->SetMenuFlag(true);
    EXPECT_EQ(menu->AddButton(kind, 60, 60, 340, 230, WideString(), target), S_OK);
    for (int i = 0; i < 2; ++i) a->AddTitle(UTF8ToString(Title("pal", "4:3", i)));
    return a;
  };
  const struct {
    Integer kind, target;
    const char* says;
  } leadsNowhere[] = {
      {dvdButtonFrame, 3, "title 3"},  // two titles
      {dvdButtonFrame, 0, "title 0"},
      {dvdButtonNext, 3, "target 3"},  // two titles and one page: 0 to 2
  };
  for (const auto& c : leadsNowhere) {
    SCOPED_TRACE(c.says);
    TComPtr<IDVDAuthor> a = author(c.kind, c.target);
    const std::string dvd = folder->Sub("nowhere");
    EXPECT_EQ(a->Build(UTF8ToString(dvd)), E_INVALIDARG);
    WideString why;
    a->GetErrorText(&why);
    EXPECT_NE(UTF8Encode(why).find(c.says), std::string::npos) << UTF8Encode(why);
    EXPECT_FALSE(std::filesystem::exists(dvd));
  }

  TComPtr<IDVDAuthor> a = Author();
  TComPtr<IDVDAuthorMenu> menu;
  EXPECT_EQ(a->AddMenu(WideString(), menu.Put()), E_INVALIDARG);
  EXPECT_EQ(a->AddMenu(UTF8ToString(movie), nullptr), E_POINTER);
  ASSERT_EQ(a->AddMenu(UTF8ToString(movie), menu.Put()), S_OK);
  EXPECT_EQ(menu->AddButton(3, 0, 0, 10, 10, WideString(), 0), E_INVALIDARG);
  EXPECT_EQ(menu->AddButton(8, 0, 0, 10, 10, WideString(), 0), E_INVALIDARG);
  EXPECT_EQ(menu->AddButton(dvdButtonNone, 0, 0, 10, 10, WideString(), 99), S_OK) << "no button, no failure";
  a->AddTitle(UTF8ToString(Title("pal", "4:3", 0)));
  const std::string plain = folder->Sub("no-buttons");
  EXPECT_EQ(a->Build(UTF8ToString(plain)), S_OK) << "a page without buttons needs no highlights";

  // dvdauthor there, spumux not.
  const std::string tools = folder->Sub("only-dvdauthor");
  std::filesystem::create_directories(tools);
  std::filesystem::create_symlink(FindProgram("dvdauthor"), tools + "/dvdauthor");
  {
    testsupport::TEnvGuard path("PATH", tools);
    TComPtr<IDVDAuthor> b = author(dvdButtonFrame, 1);
    EXPECT_EQ(b->Build(UTF8ToString(folder->Sub("never2"))), DVDAUTHOR_E_TOOLMISSING);
    WideString name;
    b->GetErrorText(&name);
    EXPECT_EQ(name, u"spumux");
  }
  EXPECT_FALSE(std::filesystem::exists(folder->Sub("never2")));
}

}  // namespace
