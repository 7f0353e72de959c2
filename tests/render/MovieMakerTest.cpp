// The movie maker companion, loaded like the program loads it: movies of a
// small slideshow written and probed with libavformat, its events, pause,
// resume and stop, ranges, and a missing picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <functional>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cairo.h>

#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "render/MovieEncode.h"
#include "projectmodel/ModelFactory.h"
#include "companions/include/MovieMaker_TLB.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"
#include "gdiplus/DecodeBackstop.h"
#include "gdiplus/FileRefusals.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/user/WindowSystem.h"
#include "platform/user/WindowVideo.h"

using namespace rtest;

namespace {

constexpr Cardinal kRed = 0xFF0000, kBlue = 0x0000FF;

// Records the events; can pause or try to start the maker on the first
// progress event (on the encoding thread, so the state is known there).
class TSink : public TComObject<TSink, IMovieMakerEvents> {
public:
  HRESULT OnEvent(Integer code, Integer value, Integer) noexcept override {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back({code, value});
    if (code == mmeProgress && onFirstProgress) std::exchange(onFirstProgress, nullptr)();
    if (code == mmeProgress && maker && !acted) {
      acted = true;
      startWhileRunning = maker->Start();
      if (pauseOnFirst) maker->Pause();
      cv.notify_all();
    }
    return S_OK;
  }
  void WaitActed() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return acted; });
  }

  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::pair<Integer, Integer>> events;
  IMovieMaker* maker = nullptr;
  std::function<void()> onFirstProgress;  // runs once, on the encoding thread
  bool pauseOnFirst = false;
  bool acted = false;
  HRESULT startWhileRunning = S_OK;
};

// The build dialog's preview as the maker sees it: a 320 x 240 panel in a
// headless top-level window of this thread.
class TPreviewWindow {
public:
  TPreviewWindow() {
    SetDisplay(std::make_unique<HeadlessDisplay>());
    WNDCLASSEX wc;
    wc.lpfnWndProc = &DefWindowProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = u"MovieMakerTestPreview";
    RegisterClassEx(&wc);  // fails harmlessly when a window made before registered it
    top = CreateWindowEx(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 340, 260, nullptr, nullptr, nullptr,
                         nullptr);
    panel = CreateWindowEx(0, wc.lpszClassName, u"", WS_CHILD | WS_VISIBLE, 10, 10, 320, 240, top, nullptr, nullptr,
                           nullptr);
    ProcessMessages();
  }
  ~TPreviewWindow() {
    DestroyWindow(top);
    ProcessMessages();
    SetDisplay(nullptr);
  }
  // A pixel of the panel as 0x00RRGGBB.
  Cardinal Pixel(int x, int y) const {
    cairo_surface_t* s = GetTopLevelSurface(top);
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + (y + 10) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x + 10] & 0xFFFFFF;
  }

  HWND top = nullptr;
  HWND panel = nullptr;
};

std::uintmax_t FileSize(const UnicodeString& path) {
  std::error_code ec;
  return std::filesystem::file_size(UTF8Encode(path), ec);
}

std::vector<UnicodeString>* gLog = nullptr;
void CollectLog(void*, const char16_t* text) {
  if (gLog) gLog->push_back(text);
}

class MovieMakerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitComMgr(); }

  void SetUp() override {
    ASSERT_TRUE(MakeSolidPicture(dir / u"red.png", 320, 240, kRed));
    ASSERT_TRUE(MakeSolidPicture(dir / u"blue.png", 320, 240, kBlue));
    ASSERT_TRUE(MakeToneWav(dir / u"tone.wav", 3));
    ASSERT_TRUE(show.AddPhoto(dir / u"red.png", 1));
    ASSERT_TRUE(show.AddPhoto(dir / u"blue.png", 1));
    ASSERT_TRUE(show.AddMusic(dir / u"tone.wav", 0.5, 2));
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_MovieMaker, MovieMakerModuleName, maker));
    sink.Attach(new TSink);
    sink->AddRef();
    maker->SetEventSink(sink.Get());
  }

  void Prepare(const UnicodeString& out, const std::vector<Byte>& record) {
    ASSERT_EQ(maker->SetParams(record.data()), S_OK);
    ASSERT_EQ(maker->SetSource(show.Slideshow.As<ITimelineObj>().Get()), S_OK);
    ASSERT_EQ(maker->SetOutputFile(out), S_OK);
  }
  HRESULT Build() {
    maker->SetStartOption(WordTrue);
    const HRESULT started = maker->Start();
    const HRESULT done = maker->WaitDone();
    return FAILED(started) ? started : done;
  }
  std::vector<std::pair<Integer, Integer>> Events() {
    std::lock_guard<std::mutex> lock(sink->mutex);
    return sink->events;
  }

  TTempDir dir;
  TShow show;
  TComPtr<IMovieMaker> maker;
  TComPtr<TSink> sink;
};

TEST_F(MovieMakerTest, WritesFileAndDvdMoviesAsTheRecordAsks) {
  const struct {
    const char* Name;
    std::vector<Byte> Record;
    const char16_t* File;
    const char* Format;
    const char* Video;
    const char* Audio;
    int Width, Height;
    double Fps;
    double DisplayAspect;  // 0: square pixels
    int MaxGop;
  } cases[] = {
      {"mp4", Record(u"MMP4", u"MP4V", u"MAAC", 320, 240, 30, 0, 5), u"show.mp4", "mov,mp4,m4a,3gp,3g2,mj2",
       "mpeg4", "aac", 320, 240, 30, 0, 60},
      {"dvd pal 16:9", Record(u"mpg2", u"MP2V", u"AC3", 720, 576, 25, 1, 3), u"pal.mpg", "mpeg", "mpeg2video", "ac3",
       720, 576, 25, 16.0 / 9, 15},
      {"dvd ntsc 4:3", Record(u"mpg2", u"MP2V", u"AC3", 720, 480, 29.97, 2, 2), u"ntsc.mpg", "mpeg", "mpeg2video",
       "ac3", 720, 480, 30000.0 / 1001, 4.0 / 3, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    sink->events.clear();
    const UnicodeString out = dir / c.File;
    Prepare(out, c.Record);
    ASSERT_EQ(Build(), S_OK);
    EXPECT_FALSE(WideFileExists(out + u".part"));
    const TProbe p = ProbeMovie(out);
    ASSERT_TRUE(p.Ok);
    EXPECT_EQ(p.Format, c.Format);
    EXPECT_EQ(p.VideoCodec, c.Video);
    EXPECT_EQ(p.AudioCodec, c.Audio);
    EXPECT_EQ(p.Width, c.Width);
    EXPECT_EQ(p.Height, c.Height);
    EXPECT_NEAR(p.FrameRate, c.Fps, 0.01);
    EXPECT_EQ(p.SampleRate, 48000);
    EXPECT_EQ(p.Channels, 2);
    // The video lasts the range to within a frame; the container's own
    // figure (estimated from timestamps in a program stream) nearly so.
    EXPECT_NEAR(p.VideoDuration, 2.0, 1.0 / c.Fps + 1e-6);
    EXPECT_NEAR(p.Duration, 2.0, 2.0 / c.Fps);
    EXPECT_EQ(p.VideoFrames, int(std::lround(2.0 * c.Fps)));
    EXPECT_LE(p.MaxGop, c.MaxGop);  // DVD players need a key frame at least every 15 (PAL) / 18 (NTSC)
    // DVD movies are encoded without B-frames: as good at the DVD rate, and
    // the encoder then keeps pace with the drawing.
    if (std::string(c.Format) == "mpeg") { EXPECT_EQ(p.BFrames, 0); }
    if (c.DisplayAspect > 0) {
      EXPECT_NEAR(double(p.SarNum) / p.SarDen * p.Width / p.Height, c.DisplayAspect, 0.01);
    }
    EXPECT_TRUE(Near(p.FirstFrameCentre, kRed, 40)) << std::hex << p.FirstFrameCentre;

    // Progress rises to 100, then the end comes exactly once.
    const auto events = Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back(), std::make_pair(Integer(mmeDone), Integer(1)));
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.first == mmeDone; }), 1);
    Integer last = -1;
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
      EXPECT_EQ(events[i].first, mmeProgress);
      EXPECT_GT(events[i].second, last);
      last = events[i].second;
    }
    EXPECT_EQ(last, 100);
  }
}

// The create stage counts a disc at its chosen rates (video plus sound, a
// fortieth more for the multiplex); a disc of plain still pictures, the
// easiest there is to encode, takes that room too, at every quality.
TEST_F(MovieMakerTest, DvdMoviesTakeTheRoomTheirRatesCount) {
  const struct {
    const char* Name;
    Integer Video, Audio;
  } cases[] = {
      {"normal", 4'000'000, 128000},
      {"very high", 8'000'000, 192000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOutputEncodeParams params = RecordParams(u"mpg2", u"MP2V", u"AC3", 720, 576, 25, 1, 3);
    params.VideoBitrate = c.Video;
    params.MaxVideoBitrate = c.Video + 2'000'000;
    params.AudioBitrate = c.Audio;
    std::vector<Byte> record(OutputEncodeParamsSize);
    WriteOutputEncodeParams(params, record.data());
    const UnicodeString out = dir.Path() + u"room" + IntToStr(c.Video) + u".mpg";
    Prepare(out, record);
    ASSERT_EQ(Build(), S_OK);
    const double counted = double(c.Video + c.Audio) / 8.0 * 2.0 * 1024.0 / 1000.0;
    EXPECT_NEAR(double(FileSize(out)) / counted, 1.0, 0.1) << FileSize(out) << " bytes, counted " << counted;
  }
}

// DVD frames are 720 pixels wide whatever the shape they are shown at, so
// their pixels are not square: a square photo must still show square on the
// television (its width in pixels times the pixel aspect equals its height),
// and the stream must say at which shape it is shown.
TEST_F(MovieMakerTest, DvdPicturesKeepTheirShapeOnTheScreen) {
  ASSERT_TRUE(MakeSolidPicture(dir / u"square.png", 300, 300, 0xFFFFFF));
  TShow square;
  ASSERT_TRUE(square.AddPhoto(dir / u"square.png", 0.2));
  const struct {
    const char* Name;
    int Norm, Aspect;
    int Height;
    double DisplayAspect;
    int AspectCode;  // in the MPEG-2 sequence header
  } cases[] = {
      {"PAL 4:3", 1, 2, 576, 4.0 / 3, 2},
      {"PAL 16:9", 1, 3, 576, 16.0 / 9, 3},
      {"NTSC 4:3", 2, 2, 480, 4.0 / 3, 2},
      {"NTSC 16:9", 2, 3, 480, 16.0 / 9, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString out = dir.Path() + u"square" + IntToStr(c.Norm) + IntToStr(c.Aspect) + u".mpg";
    const std::vector<Byte> record = Record(u"mpg2", u"MP2V", u"AC3", 720, c.Height, 25, c.Norm, c.Aspect);
    ASSERT_EQ(maker->SetParams(record.data()), S_OK);
    ASSERT_EQ(maker->SetSource(square.Slideshow.As<ITimelineObj>().Get()), S_OK);
    ASSERT_EQ(maker->SetOutputFile(out), S_OK);
    ASSERT_EQ(Build(), S_OK);
    const TProbe p = ProbeMovie(out);
    ASSERT_TRUE(p.Ok);
    ASSERT_EQ(p.Width, 720);
    ASSERT_EQ(p.Height, c.Height);
    ASSERT_EQ(p.FirstFrame.size(), std::size_t(p.Width) * std::size_t(p.Height));
    EXPECT_EQ(p.Mpeg2Aspect, c.AspectCode);
    ASSERT_GT(p.SarNum, 0);
    ASSERT_GT(p.SarDen, 0);
    const double pixelAspect = double(p.SarNum) / p.SarDen;
    EXPECT_NEAR(pixelAspect * p.Width / p.Height, c.DisplayAspect, 0.01);
    // The white square, fitted to the frame's height, measured along the
    // middle row and column.
    auto white = [&](int x, int y) { return G(p.FirstFrame[std::size_t(y) * std::size_t(p.Width) + std::size_t(x)]) > 128; };
    int across = 0, down = 0;
    for (int x = 0; x < p.Width; ++x) across += white(x, p.Height / 2);
    for (int y = 0; y < p.Height; ++y) down += white(p.Width / 2, y);
    EXPECT_NEAR(across * pixelAspect / down, 1.0, 0.02) << across << " x " << down << " pixels";
  }
}

// Frames drawn at another size than the movie's (wide pixels, a taller
// drawing for NTSC at 4:3, an odd drawn width) are scaled on their way to
// the encoder: each quarter of a four-colour photo keeps its colour, and
// the lines between them stay in the middle of the picture.
TEST_F(MovieMakerTest, ScaledFramesKeepTheirColoursAndWhereTheyAre) {
  constexpr Cardinal kGreen = 0x00FF00, kYellow = 0xFFFF00;
  const struct {
    const char* Name;
    std::vector<Byte> Record;
    int PhotoHeight;  // of a 320-wide photo in the shape the movie is shown at
    const char16_t* File;
  } cases[] = {
      {"PAL 16:9 (drawn 1024 wide)", Record(u"mpg2", u"MP2V", u"AC3", 720, 576, 25, 1, 3), 180, u"quadpal.mpg"},
      {"NTSC 4:3 (drawn 540 high)", Record(u"mpg2", u"MP2V", u"AC3", 720, 480, 29.97, 2, 2), 240, u"quadntsc.mpg"},
      {"640 x 480 shown at 16:9 (drawn 853 wide)", Record(u"MMP4", u"MP4V", u"MAAC", 640, 480, 25, 0, 3), 180,
       u"quadwide.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString photo = dir.Path() + u"quad" + IntToStr(c.PhotoHeight) + u".png";
    ASSERT_TRUE(MakeQuadPicture(photo, 320, c.PhotoHeight, kRed, kGreen, kBlue, kYellow));
    TShow quad;
    ASSERT_TRUE(quad.AddPhoto(photo, 0.2));
    const UnicodeString out = dir / c.File;
    ASSERT_EQ(maker->SetParams(c.Record.data()), S_OK);
    ASSERT_EQ(maker->SetSource(quad.Slideshow.As<ITimelineObj>().Get()), S_OK);
    ASSERT_EQ(maker->SetOutputFile(out), S_OK);
    ASSERT_EQ(Build(), S_OK);
    const TProbe p = ProbeMovie(out);
    ASSERT_TRUE(p.Ok);
    ASSERT_EQ(p.FirstFrame.size(), std::size_t(p.Width) * std::size_t(p.Height));
    const auto at = [&](int x, int y) { return p.FirstFrame[std::size_t(y) * std::size_t(p.Width) + std::size_t(x)]; };
    const int w = p.Width, h = p.Height;
    EXPECT_TRUE(Near(at(w / 4, h / 4), kRed, 40)) << std::hex << at(w / 4, h / 4);
    EXPECT_TRUE(Near(at(3 * w / 4, h / 4), kGreen, 40)) << std::hex << at(3 * w / 4, h / 4);
    EXPECT_TRUE(Near(at(w / 4, 3 * h / 4), kBlue, 40)) << std::hex << at(w / 4, 3 * h / 4);
    EXPECT_TRUE(Near(at(3 * w / 4, 3 * h / 4), kYellow, 40)) << std::hex << at(3 * w / 4, 3 * h / 4);
    // Red to green along the top quarter's row, red to blue down the left
    // quarter's column.
    int across = 0, down = 0;
    while (across < w && R(at(across, h / 4)) > G(at(across, h / 4))) ++across;
    while (down < h && R(at(w / 4, down)) > B(at(w / 4, down))) ++down;
    EXPECT_NEAR(across, w / 2, 2);
    EXPECT_NEAR(down, h / 2, 2);
  }
}

TEST_F(MovieMakerTest, PauseResumesWithStartAndStartFailsWhileRunning) {
  const UnicodeString out = dir / u"paused.mp4";
  Prepare(out, Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5));
  EXPECT_EQ(maker->Start(), E_FAIL);  // nothing to begin without the start option, nothing to resume
  EXPECT_EQ(maker->WaitDone(), S_FALSE);
  sink->maker = maker.Get();
  sink->pauseOnFirst = true;
  maker->SetStartOption(WordTrue);
  ASSERT_EQ(maker->Start(), S_OK);
  sink->WaitActed();
  EXPECT_EQ(sink->startWhileRunning, E_FAIL);
  EXPECT_EQ(maker->Start(), S_OK);  // resumes
  EXPECT_EQ(maker->WaitDone(), S_OK);
  EXPECT_TRUE(WideFileExists(out));
  EXPECT_EQ(maker->Start(), E_FAIL);  // done: nothing to resume
  EXPECT_EQ(maker->WaitDone(), S_OK);  // and the result stands
}

// A start that cannot begin after a movie was made must not leave that
// success standing: the build run would report a movie that was never
// written. It fails WaitDone and ends with one failure event.
TEST_F(MovieMakerTest, FailedStartAfterASuccessFailsWaitDoneAndEndsOnce) {
  const std::vector<Byte> good = Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5);
  const struct {
    const char* Name;
    std::function<void()> Break;
    const char16_t* Logged;  // in the log line that tells why
  } cases[] = {
      {"no output file", [&] { maker->SetOutputFile(u""); }, u"output file"},
      {"frame rate below 1",
       [&] { maker->SetParams(Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 0.5, 0, 5).data()); }, u"frame rate"},
      {"frame rate above 240",
       [&] { maker->SetParams(Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 241, 0, 5).data()); }, u"frame rate"},
      {"missing picture", [&] { WideDeleteFile(dir / u"blue.png"); }, u"blue.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(MakeSolidPicture(dir / u"blue.png", 320, 240, kBlue));
    Prepare(dir / u"made.mp4", good);
    ASSERT_EQ(Build(), S_OK);
    const UnicodeString out = dir / u"never.mp4";
    ASSERT_EQ(maker->SetOutputFile(out), S_OK);
    c.Break();
    {
      std::lock_guard<std::mutex> lock(sink->mutex);
      sink->events.clear();
    }
    std::vector<UnicodeString> log;
    gLog = &log;
    const bool sinkSet = SetNvLogSink(&CollectLog, nullptr);
    maker->SetStartOption(WordTrue);
    EXPECT_EQ(maker->Start(), E_FAIL);
    EXPECT_EQ(maker->WaitDone(), E_FAIL);
    EXPECT_EQ(maker->Start(), E_FAIL);  // nothing to resume: the failure stands
    EXPECT_EQ(maker->WaitDone(), E_FAIL);
    SetNvLogSink(nullptr, nullptr);
    gLog = nullptr;
    ASSERT_TRUE(sinkSet);
    EXPECT_FALSE(WideFileExists(out));
    EXPECT_EQ(Events(), (std::vector<std::pair<Integer, Integer>>{{mmeDone, 0}}));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [&](const UnicodeString& line) { return line.find(c.Logged) != UnicodeString::npos; }));
  }
}

TEST_F(MovieMakerTest, StopEndsTheEncodingAndLeavesNoFile) {
  const UnicodeString out = dir / u"stopped.mp4";
  Prepare(out, Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5));
  sink->maker = maker.Get();
  sink->pauseOnFirst = true;
  maker->SetStartOption(WordTrue);
  ASSERT_EQ(maker->Start(), S_OK);
  sink->WaitActed();
  EXPECT_EQ(maker->Stop(), S_OK);
  EXPECT_EQ(maker->WaitDone(), E_ABORT);
  EXPECT_FALSE(WideFileExists(out));
  EXPECT_FALSE(WideFileExists(out + u".part"));
  const auto events = Events();
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.first == mmeDone; }), 1);
  EXPECT_LT(events.size(), 10u);
}

TEST_F(MovieMakerTest, RefusesWhatIsNeitherASlideshowNorAMenuPage) {
  EXPECT_EQ(maker->SetSource(nullptr), E_POINTER);
  const struct {
    const char* Name;
    TComPtr<ITimelineObj> Source;
  } cases[] = {
      {"photo", show.AddPhoto(dir / u"red.png", 1)},
      {"track", show.Main.As<ITimelineObj>()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Source);
    EXPECT_EQ(maker->SetSource(c.Source.Get()), E_INVALIDARG);
  }
  const std::vector<Byte> record = Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5);
  EXPECT_EQ(maker->SetParams(record.data()), S_OK);
  EXPECT_EQ(maker->SetParams(nullptr), E_POINTER);
}

TEST_F(MovieMakerTest, RangeEncodesOnlyThatPartAndFeedsThePreview) {
  const UnicodeString out = dir / u"range.mp4";
  Prepare(out, Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5));
  TPreviewWindow preview;
  ASSERT_NE(preview.panel, nullptr);
  EXPECT_EQ(maker->SetPreviewWindow(reinterpret_cast<HWND>(std::uintptr_t{0x7ABC0001})), E_INVALIDARG);
  ASSERT_EQ(maker->SetPreviewWindow(preview.panel), S_OK);
  maker->EnablePreview(WordTrue);
  // A file that happens to have the temporary name is left alone.
  ASSERT_TRUE(MakeToneWav(out + u".part", 0.1));
  const auto foreignSize = FileSize(out + u".part");
  EXPECT_EQ(maker->SetRange(Sec(1), Sec(1)), E_INVALIDARG);
  ASSERT_EQ(maker->SetRange(Sec(1.2), Sec(2)), S_OK);
  ASSERT_EQ(Build(), S_OK);
  const TProbe p = ProbeMovie(out);
  EXPECT_EQ(p.VideoFrames, 20);
  EXPECT_NEAR(p.VideoDuration, 0.8, 1.0 / 25 + 1e-6);
  EXPECT_TRUE(Near(p.FirstFrameCentre, kBlue, 40)) << std::hex << p.FirstFrameCentre;
  EXPECT_EQ(FileSize(out + u".part"), foreignSize);
  EXPECT_FALSE(WideFileExists(out + u".1.part"));
  TWindowVideoInfo shown;
  ASSERT_TRUE(GetWindowVideoFrameInfo(preview.panel, &shown));
  EXPECT_GE(shown.frames, 3u);  // about five a second
  EXPECT_LE(shown.frames, 5u);
  EXPECT_EQ(shown.width, 160);
  EXPECT_EQ(shown.height, 120);
  // The panel shows the last frame once its thread paints.
  ProcessMessages();
  EXPECT_TRUE(Near(preview.Pixel(160, 120), kBlue, 40)) << std::hex << preview.Pixel(160, 120);
  EXPECT_TRUE(Near(preview.Pixel(2, 2), kBlue, 40)) << std::hex << preview.Pixel(2, 2);  // same shape: no bars
  // Letting the window go takes the frame off it.
  ASSERT_EQ(maker->SetPreviewWindow(nullptr), S_OK);
  EXPECT_FALSE(GetWindowVideoFrameInfo(preview.panel, nullptr));
  ProcessMessages();
  EXPECT_EQ(preview.Pixel(160, 120), 0u);
}

// A movie larger than the preview panel reaches it already made to the
// panel's size (the window then shows it as it is), each part in its place.
TEST_F(MovieMakerTest, PreviewOfALargerMovieComesAtThePanelsSize) {
  constexpr Cardinal kGreen = 0x00FF00, kYellow = 0xFFFF00;
  ASSERT_TRUE(MakeQuadPicture(dir / u"quad.png", 640, 480, kRed, kGreen, kBlue, kYellow));
  TShow quad;
  ASSERT_TRUE(quad.AddPhoto(dir / u"quad.png", 0.4));
  TPreviewWindow preview;
  ASSERT_NE(preview.panel, nullptr);
  ASSERT_EQ(maker->SetParams(Record(u"MMP4", u"MP4V", u"MAAC", 640, 480, 25, 0, 5).data()), S_OK);
  ASSERT_EQ(maker->SetSource(quad.Slideshow.As<ITimelineObj>().Get()), S_OK);
  ASSERT_EQ(maker->SetOutputFile(dir / u"large.mp4"), S_OK);
  ASSERT_EQ(maker->SetPreviewWindow(preview.panel), S_OK);
  maker->EnablePreview(WordTrue);
  ASSERT_EQ(Build(), S_OK);
  TWindowVideoInfo shown;
  ASSERT_TRUE(GetWindowVideoFrameInfo(preview.panel, &shown));
  EXPECT_EQ(shown.width, 320);
  EXPECT_EQ(shown.height, 240);
  ProcessMessages();
  const struct {
    int x, y;
    Cardinal colour;
  } probes[] = {{80, 60, kRed}, {240, 60, kGreen}, {80, 180, kBlue}, {240, 180, kYellow}, {2, 2, kRed}, {317, 237, kYellow}};
  for (const auto& probe : probes)
    EXPECT_TRUE(Near(preview.Pixel(probe.x, probe.y), probe.colour, 40))
        << probe.x << "," << probe.y << ": " << std::hex << preview.Pixel(probe.x, probe.y);
  ASSERT_EQ(maker->SetPreviewWindow(nullptr), S_OK);
}

// A DVD's frames are drawn on its wide (or tall) pixels; the preview shows
// them in the shape the disc is watched at, each part in its place: a 16:9
// frame as a 320 x 180 picture in the 320 x 240 panel, an NTSC 4:3 frame
// (720 x 480 pixels) filling it.
TEST_F(MovieMakerTest, PreviewOfADvdShowsItsShapeNotItsPixels) {
  constexpr Cardinal kGreen = 0x00FF00, kYellow = 0xFFFF00;
  const struct {
    const char* Name;
    std::vector<Byte> Record;
    int PhotoHeight;  // of a 320-wide photo of the shape the disc is shown at
    int ShownHeight;  // in the 320 x 240 panel
  } cases[] = {
      {"PAL 16:9", Record(u"mpg2", u"MP2V", u"AC3", 720, 576, 25, 1, 3), 180, 180},
      {"NTSC 4:3", Record(u"mpg2", u"MP2V", u"AC3", 720, 480, 29.97, 2, 2), 240, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString photo = dir.Path() + u"shown" + IntToStr(c.PhotoHeight) + u".png";
    ASSERT_TRUE(MakeQuadPicture(photo, 320, c.PhotoHeight, kRed, kGreen, kBlue, kYellow));
    TShow quad;
    ASSERT_TRUE(quad.AddPhoto(photo, 0.4));
    TPreviewWindow preview;
    ASSERT_NE(preview.panel, nullptr);
    ASSERT_EQ(maker->SetParams(c.Record.data()), S_OK);
    ASSERT_EQ(maker->SetSource(quad.Slideshow.As<ITimelineObj>().Get()), S_OK);
    ASSERT_EQ(maker->SetOutputFile(dir.Path() + u"shown" + IntToStr(c.PhotoHeight) + u".mpg"), S_OK);
    ASSERT_EQ(maker->SetPreviewWindow(preview.panel), S_OK);
    maker->EnablePreview(WordTrue);
    ASSERT_EQ(Build(), S_OK);
    TWindowVideoInfo shown;
    ASSERT_TRUE(GetWindowVideoFrameInfo(preview.panel, &shown));
    EXPECT_EQ(shown.width, 320);
    EXPECT_EQ(shown.height, c.ShownHeight);
    ProcessMessages();
    // The panel shows the picture centred at its own shape.
    const int top = (240 - c.ShownHeight) / 2, h = c.ShownHeight;
    const struct {
      int x, y;
      Cardinal colour;
    } probes[] = {{80, top + h / 4, kRed},       {240, top + h / 4, kGreen}, {80, top + 3 * h / 4, kBlue},
                  {240, top + 3 * h / 4, kYellow}, {3, top + 3, kRed},      {316, top + h - 4, kYellow}};
    for (const auto& probe : probes)
      EXPECT_TRUE(Near(preview.Pixel(probe.x, probe.y), probe.colour, 48))
          << probe.x << "," << probe.y << ": " << std::hex << preview.Pixel(probe.x, probe.y);
    ASSERT_EQ(maker->SetPreviewWindow(nullptr), S_OK);
  }
}

// The movie's folder missing, or deleted while the movie is made (writing
// into it then goes on without an error): the build says so, and soon, not
// after the whole encoding; nothing is left behind.
TEST_F(MovieMakerTest, AFolderThatIsGoneEndsTheBuildSayingSo) {
  for (const bool whileMade : {false, true}) {
    SCOPED_TRACE(whileMade ? "deleted while the movie is made" : "missing from the start");
    const UnicodeString folder = dir / (whileMade ? u"deleted" : u"missing");
    const UnicodeString out = folder + u"/movie.mp4";
    if (whileMade) {
      ASSERT_TRUE(WideForceDirectories(folder));
      sink->onFirstProgress = [&] { std::filesystem::remove_all(UTF8Encode(folder)); };
    }
    {
      std::lock_guard<std::mutex> lock(sink->mutex);
      sink->events.clear();
    }
    Prepare(out, Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5));
    EXPECT_EQ(Build(), MOVIEMAKER_E_FOLDERGONE);
    EXPECT_FALSE(std::filesystem::exists(UTF8Encode(folder)));
    const auto events = Events();
    const auto progress = std::count_if(events.begin(), events.end(), [](auto& e) { return e.first == mmeProgress; });
    EXPECT_LE(progress, whileMade ? 2 : 0) << "stopped at the next percent";
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), std::make_pair(Integer(mmeDone), Integer(0)));
  }
}

TEST_F(MovieMakerTest, MissingPictureFailsTheBuildAndLogsTheFile) {
  std::vector<UnicodeString> log;
  gLog = &log;
  const bool sinkSet = SetNvLogSink(&CollectLog, nullptr);
  const UnicodeString out = dir / u"missing.mp4";
  Prepare(out, Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5));
  ASSERT_TRUE(WideDeleteFile(dir / u"blue.png"));
  EXPECT_LT(Build(), 0);
  EXPECT_FALSE(WideFileExists(out));
  SetNvLogSink(nullptr, nullptr);
  gLog = nullptr;
  ASSERT_TRUE(sinkSet);
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const UnicodeString& line) {
    return line.find(dir / u"blue.png") != UnicodeString::npos;
  }));
  const auto events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(Integer(mmeDone), Integer(0)));
}

// A file of the slideshow gone before the build: the build fails and names
// it, for the user to put back or take out; a build that is made names
// nothing.
TEST_F(MovieMakerTest, AMissingPictureOrMusicIsNamedByTheFailedBuild) {
  for (const char16_t* gone : {u"tone.wav", u"blue.png"}) {
    SCOPED_TRACE(UTF8Encode(gone));
    const UnicodeString path = dir / gone;
    const std::string keep = testsupport::ReadBytes(path);
    ASSERT_TRUE(WideDeleteFile(path));
    const UnicodeString out = dir / u"missing.mp4";
    WideDeleteFile(out);  // the movie the case before made
    Prepare(out, Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5));
    EXPECT_LT(Build(), 0);
    EXPECT_FALSE(WideFileExists(out));
    WideString named;
    ASSERT_EQ(maker->GetFailedFile(&named), S_OK);
    EXPECT_EQ(named, path);
    testsupport::WriteBytes(path, keep);
    Prepare(out, Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5));
    EXPECT_EQ(Build(), S_OK);
    ASSERT_EQ(maker->GetFailedFile(&named), S_OK);
    EXPECT_TRUE(named.empty());
  }
}

// The backstop's clock while a build runs on a busy machine: every read
// looks ten seconds on, and so is refused as too costly; once the build
// has logged its failure, the machine is quiet (a nanosecond a look).
std::atomic<bool> buildBusy{true};
std::atomic<std::uint64_t> busyNow{0};
std::uint64_t BusyThenQuietClock() { return busyNow += buildBusy ? 10'000'000'000ull : 1; }
void QuietOnFailure(void*, const char16_t* text) {
  if (UnicodeString(text).find(u"MovieMaker: ") != UnicodeString::npos) buildBusy = false;
}

// A picture refused while the build ran (too costly to read on a machine
// that was busy then) is the one the failed build names, though it reads
// when it is read again: the read that failed is remembered, the pictures
// are not decoded again to find one that fails.
TEST_F(MovieMakerTest, APictureRefusedInTheBuildIsNamedThoughItReadsAgain) {
  buildBusy = true;
  const bool sinkSet = SetNvLogSink(&QuietOnFailure, nullptr);
  const TDecodeClock oldClock = SetDecodeBackstopClock(BusyThenQuietClock);
  const UnicodeString out = dir / u"busy.mp4";
  Prepare(out, Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5));
  EXPECT_LT(Build(), 0);
  SetDecodeBackstopClock(oldClock);
  SetNvLogSink(nullptr, nullptr);
  ASSERT_TRUE(sinkSet);
  EXPECT_FALSE(buildBusy);
  EXPECT_FALSE(WideFileExists(out));
  WideString named;
  ASSERT_EQ(maker->GetFailedFile(&named), S_OK);
  // The first of the show's pictures, refused as too costly.
  EXPECT_EQ(named, dir / u"red.png");
  EXPECT_EQ(GdipLastFileRefusal(named.c_str()), ValueOverflow);
}

// A picture or a clip whose file was damaged after it was added: the build
// fails, nothing is left under the output name, and the log names the file.
TEST_F(MovieMakerTest, CorruptPictureOrClipFailsTheBuildAndLogsTheFile) {
  // A clip, added after the two photos.
  const UnicodeString clipPath = dir / u"clip.mp4";
  ASSERT_TRUE(MakeColourClip(clipPath, {0x00FF00}, 1));
  ASSERT_TRUE(show.AddClip(clipPath));

  for (const char16_t* damaged : {u"blue.png", u"clip.mp4"}) {
    SCOPED_TRACE(UTF8Encode(damaged));
    const UnicodeString path = dir / damaged;
    const std::string keep = testsupport::ReadBytes(path);
    testsupport::WriteBytes(path, std::string(4096, '\x5A'));
    std::vector<UnicodeString> log;
    gLog = &log;
    const bool sinkSet = SetNvLogSink(&CollectLog, nullptr);
    const UnicodeString out = dir / u"damaged.mp4";
    Prepare(out, Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 25, 0, 5));
    EXPECT_LT(Build(), 0);
    SetNvLogSink(nullptr, nullptr);
    gLog = nullptr;
    ASSERT_TRUE(sinkSet);
    EXPECT_FALSE(WideFileExists(out));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [&](const UnicodeString& line) { return line.find(path) != UnicodeString::npos; }));
    testsupport::WriteBytes(path, keep);
  }
}

// An output's frame rate must give at least one frame a second (a key frame
// every two seconds needs a whole number of frames) and at most 240.
TEST(MovieFormat, FrameRatesOutsideOneTo240AreRefused) {
  const struct {
    double Rate;
    bool Taken;
  } cases[] = {{1, true},     {29.97, true}, {240, true},    {0.5, false}, {0.999, false},
               {0, false},    {-25, false},  {240.5, false}, {1e12, false},
               {std::numeric_limits<double>::quiet_NaN(), false}, {std::numeric_limits<double>::infinity(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rate);
    TOutputEncodeParams params = Mp4Params(160, 120, c.Rate);
    const render::TMovieFormat format = render::FormatFromParams(params);
    UnicodeString error;
    EXPECT_EQ(render::CheckMovieFormat(format, error), c.Taken) << UTF8Encode(error);
    if (c.Taken) {
      EXPECT_NEAR(double(format.RateNum) / double(format.RateDen), c.Rate, 0.01);
      EXPECT_GE(format.Gop, 2);
    } else {
      EXPECT_NE(error.find(u"frame rate"), UnicodeString::npos) << UTF8Encode(error);
    }
  }
  // A DVD takes its rate from its norm, whatever the record's rate says.
  TOutputEncodeParams dvd;
  dvd.FourCC = TextToFourCC(u"mpg2");
  dvd.Format = 8;
  dvd.VideoEncoder = TextToFourCC(u"MP2V");
  dvd.AudioEncoder = TextToFourCC(u"AC3");
  dvd.Norm = 1;
  dvd.FrameRate = 0;
  UnicodeString error;
  EXPECT_TRUE(render::CheckMovieFormat(render::FormatFromParams(dvd), error));
}

}  // namespace
