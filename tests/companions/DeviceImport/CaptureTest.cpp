// The capture object on the test devices, headless: frames reach the video
// window (and the full-screen window while it is on), grabs give the
// latest frame as a bitmap block, keys in full screen reach the panel, and
// a vanished device is reported exactly once. Waits follow the window
// messages the capture thread causes, bounded by a real-time timer.
#include <cairo.h>
#include <gtest/gtest.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "TestSupport.h"
#include "companions/include/DeviceImport_TLB.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "core/XmlConfig.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/gdi/Gdi.h"
#include "platform/media/SoundCapture.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/WindowSystem.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"

#include <dlfcn.h>

namespace {

// PumpUntil sets this timer on the panel, and PanelProc compares the id before it flags a timeout,
// so a WM_TIMER with another id cannot end a wait early.
constexpr UINT_PTR kBoundTimer = 77;

// Base of the tests here. It sets up process-wide state (display, COM manager, ProgramConfig) and
// one visible 320 x 240 panel that serves as video window, receiver of the object's messages and
// target for painted pixels. The capture object is driven through its interface, while the test
// devices behind it are steered through a function exported by the same module.
class CaptureTest : public ::testing::Test {
protected:
  void SetUp() override {
    current = this;
    SetDisplay(std::make_unique<HeadlessDisplay>());
    InitComMgr();
    ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
    // Without this setting the test camera cannot be opened: RefusedOpeningsAndCallsBeforeInit
    // turns it off and gets E_FAIL.
    ProgramConfig->SetBool(u"Capture", u"TestDevice", true);
    WNDCLASSEX wc;
    wc.lpfnWndProc = &PanelProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = u"CaptureTestPanel";
    RegisterClassEx(&wc);  // fails harmlessly when a test before registered it
    panel = CreateWindowEx(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceCapture, DeviceImportModuleName, capture));
    // RTLD_NOLOAD yields a handle only for a library that is already loaded, so this must follow
    // the creation of the capture object. It makes sure that the control function found below
    // belongs to the very module instance the object runs in. The handle counts as a reference of
    // its own, which TearDown gives back with dlclose.
    module = dlopen(UTF8Encode(ComMgrProgramFolder() + DeviceImportModuleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(module);
    control = reinterpret_cast<TDeviceImportTestControlProc>(dlsym(module, DeviceImportTestControlExportName));
    ASSERT_TRUE(control);
    // Starts from unchanged test devices, so that a refusal or a vanished device set up by one
    // test is not met by the next should the module stay loaded.
    control(devTestReset, nullptr, nullptr);
  }
  // Runs also when an ASSERT ended SetUp half-way, hence the null checks. The order matters: the
  // capture object closes while its video window still exists, the control function is called
  // before the module's handle is given back, and current is cleared last because destroying the
  // panel still sends messages through PanelProc.
  void TearDown() override {
    if (capture) capture->Close();
    capture = nullptr;
    if (control) control(devTestReset, nullptr, nullptr);
    if (module) dlclose(module);
    if (panel) DestroyWindow(panel);
    ProcessMessages();
    delete ProgramConfig;
    ProgramConfig = nullptr;
    FreeComMgr();
    SetDisplay(nullptr);
    current = nullptr;
  }

  // A window procedure has no fixture instance, so it reaches the running test through current.
  // What it notes still goes on to DefWindowProc.
  static LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (current) {
      if (msg == WM_DEVICELOST) ++current->lost;
      if (msg == WM_KEYDOWN) current->keys.push_back(static_cast<int>(wParam));
      if (msg == WM_TIMER && wParam == kBoundTimer) current->timedOut = true;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }

  // Handles messages until cond holds; false when 30 s of real time passed.
  template <class C>
  bool PumpUntil(C cond) {
    // Clears the flag a wait before this one may have left, which would otherwise end the loop
    // after one round.
    timedOut = false;
    SetTimer(panel, kBoundTimer, 30000, nullptr);
    bool met = false;
    for (;;) {
      ProcessMessages();
      // The condition is tested before the timeout, so one that comes true in the same round as
      // the timer still counts as met.
      if ((met = cond()) || timedOut) break;
      // Sleeps until another message arrives, so cond is not polled. A change that brings no
      // message to this thread is noticed with the next message that does come, at the latest with
      // the timer after 30 s.
      WaitMessage();
    }
    KillTimer(panel, kBoundTimer);
    return met;
  }

  // A window without video information counts as 0 frames, so waiting for a first frame works
  // before any video has reached the window. Tests that need new frames compare with a count taken
  // earlier.
  UINT Frames(HWND window) {
    TWindowVideoInfo info;
    return GetWindowVideoFrameInfo(window, &info) ? info.frames : 0;
  }

  HRESULT Open(const char16_t* name, Integer type) {
    DEVICE_INIT_PARAM param;
    param.DeviceName = name;
    param.VideoWindow = panel;
    param.DeviceType = type;
    return capture->Init(&param);
  }

  // The panel's painted pixel as 0xRRGGBB.
  Cardinal Pixel(int x, int y) {
    // Lets a pending repaint happen first; a caller that needs the current picture invalidates the
    // panel beforehand.
    ProcessMessages();
    cairo_surface_t* s = GetTopLevelSurface(panel);
    cairo_surface_flush(s);
    // The stride is in bytes, so the row is found on a byte pointer and cast to 32-bit pixels
    // afterwards. The flush above is what cairo asks for before its memory is read directly.
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  }

  // Compares the three 8-bit channels one by one, since a difference of the whole numbers would
  // weigh red far above blue. With a tolerance of 24, 0xBFBF00 matches 0xBFA800 (191 - 168 = 23)
  // but not 0xBFA600 (25).
  static bool Near(Cardinal a, Cardinal b, int tol) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tol) return false;
    return true;
  }

  static inline CaptureTest* current = nullptr;
  testsupport::TTempFolder folder{"lumivo-capture"};
  HWND panel = nullptr;
  TComPtr<IDeviceCapture> capture;
  void* module = nullptr;
  TDeviceImportTestControlProc control = nullptr;
  // A count and not a flag, so that a second report of the same loss shows up.
  int lost = 0;
  std::vector<int> keys;
  bool timedOut = false;
};

// The tuner's picture is the standard colour bars: each bar reaches the
// window in its colour (a swapped channel order would show yellow as cyan).
TEST_F(CaptureTest, ColourBarsReachTheVideoWindow) {
  ASSERT_EQ(Open(DeviceImportTestTuner, devTypeTV), S_OK);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  Integer state = -1;
  ASSERT_EQ(capture->GetState(&state), S_OK);
  EXPECT_EQ(state, capStatePreviewing);
  ASSERT_TRUE(PumpUntil([&] { return Frames(panel) >= 2; }));
  // With the capture stopped, no later frame can change the picture between the pixel reads below.
  ASSERT_EQ(capture->Stop(), S_OK);
  TWindowVideoInfo info;
  ASSERT_TRUE(GetWindowVideoFrameInfo(panel, &info));
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  const Cardinal bars[] = {0xBFBFBF, 0xBFBF00, 0x00BFBF, 0x00BF00, 0xBF00BF, 0xBF0000, 0x0000BF};
  InvalidateRect(panel, nullptr, false);
  for (size_t i = 0; i < std::size(bars); ++i) {
    // The middle of bar i when seven equal bars share 320 pixels: 320 * 1 / 14 gives 22 for the
    // first, 160 for the fourth and 297 for the last. Sampling there keeps clear of the edges,
    // where neighbouring colours may blend. The tolerance of 24 is small beside the 191 by which a
    // swapped channel would be off.
    const int x = static_cast<int>(320 * (2 * i + 1) / 14);
    EXPECT_TRUE(Near(Pixel(x, 40), bars[i], 24)) << "bar " << i << ": " << std::hex << Pixel(x, 40);
  }
}

// A grab is one block: the 32-bit top-down header, then the latest frame's
// pixels as the window shows them.
TEST_F(CaptureTest, GrabFrameGivesHeaderAndPixelsOfTheLatestFrame) {
  ASSERT_EQ(Open(DeviceImportTestCamera, devTypeCamera), S_OK);
  void* block = nullptr;
  Cardinal size = 0;
  EXPECT_EQ(capture->GrabFrame(&block, &size), E_FAIL);  // nothing read yet
  EXPECT_FALSE(block);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Frames(panel) >= 1; }));
  ASSERT_EQ(capture->Stop(), S_OK);
  ProcessMessages();
  ASSERT_EQ(capture->GrabFrame(&block, &size), S_OK);
  ASSERT_TRUE(block);
  BITMAPINFOHEADER header;
  std::memcpy(&header, block, sizeof header);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 320);
  // A negative height marks a top-down bitmap, so row y begins at pixel y * 320 and the comparison
  // below needs no flipping.
  EXPECT_EQ(header.biHeight, -240);
  EXPECT_EQ(header.biBitCount, 32);
  // 40 bytes of header and 320 * 240 pixels of 4 bytes, 307240 in all, with no colour table or
  // padding between them.
  EXPECT_EQ(size, 40u + 320u * 240u * 4u);
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(block) + 40);
  InvalidateRect(panel, nullptr, false);
  // Compares a grid of 6 rows by 8 columns, 48 points in all, which would reveal a picture that is
  // shifted, mirrored or upside down. The tolerance is just 2 because both sides show the same
  // frame.
  for (int y = 8; y < 240; y += 40)
    for (int x = 8; x < 320; x += 40)
      EXPECT_TRUE(Near(Pixel(x, y), pixels[y * 320 + x] & 0xFFFFFF, 2)) << x << "," << y;
  // The block belongs to the caller, who releases it with free.
  std::free(block);
}

TEST_F(CaptureTest, FullScreenTakesTheFramesAndHandsKeysToThePanel) {
  ASSERT_EQ(Open(DeviceImportTestCamera, devTypeCamera), S_OK);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  // On is -1 and off is 0; the 1 tried at the end of this test is refused as an invalid argument.
  ASSERT_EQ(capture->SetFullScreen(-1), S_OK);
  Integer on = 0;
  ASSERT_EQ(capture->GetFullScreen(&on), S_OK);
  EXPECT_EQ(on, -1);
  // The interface calls used here do not hand out the full-screen window, so it is found by the
  // focus it takes. It must differ from the panel, or the frame and key checks would prove
  // nothing.
  const HWND full = GetFocus();
  ASSERT_TRUE(full);
  ASSERT_NE(full, panel);
  ASSERT_TRUE(PumpUntil([&] { return Frames(full) >= 1; }));
  // Sent to the full-screen window and not to the panel; the key turns up in keys only if the
  // capture object passes it on to PanelProc.
  SendMessage(full, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(keys, std::vector<int>{VK_ESCAPE});
  ASSERT_EQ(capture->SetFullScreen(0), S_OK);
  EXPECT_FALSE(IsWindow(full));
  ASSERT_EQ(capture->GetFullScreen(&on), S_OK);
  EXPECT_EQ(on, 0);
  // The panel already counted frames before, so only a rise above this number shows that the
  // picture came back after full screen ended.
  const UINT before = Frames(panel);
  ASSERT_TRUE(PumpUntil([&] { return Frames(panel) > before; }));
  EXPECT_EQ(capture->SetFullScreen(1), E_INVALIDARG);
}

TEST_F(CaptureTest, AVanishedDeviceIsReportedOnce) {
  ASSERT_EQ(Open(DeviceImportTestCamera, devTypeCamera), S_OK);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Frames(panel) >= 1; }));
  ASSERT_EQ(control(devTestVanish, "test:camera", nullptr), S_OK);
  Integer state = -1;
  // Waits for both the message and the stopped state, as the one may be seen before the other.
  // GetState is asked again in each round once the loss has been reported.
  ASSERT_TRUE(PumpUntil([&] { return lost > 0 && SUCCEEDED(capture->GetState(&state)) && state == capStateStopped; }));
  // The lost device does not start again, and is reported no more.
  EXPECT_EQ(capture->StartPreview(), E_FAIL);
  ASSERT_EQ(capture->GetState(&state), S_OK);
  EXPECT_EQ(state, capStateStopped);
  // Handles whatever is still queued, so that a second report would be counted before the check.
  ProcessMessages();
  EXPECT_EQ(lost, 1);
  // A vanished device cannot be opened again.
  EXPECT_EQ(Open(DeviceImportTestCamera, devTypeCamera), E_FAIL);
}

// What a recorded file holds, read back with the media libraries.
struct TRecorded {
  std::string format;
  int videoStreams = 0, audioStreams = 0;
  AVCodecID video = AV_CODEC_ID_NONE, audio = AV_CODEC_ID_NONE;
  int width = 0, height = 0;
  int64_t videoBitRate = 0;
  // undecodable counts refused packets, packets of a stream without a decoder, and errors while
  // taking frames out, so 0 means that everything read went through a decoder.
  int packets = 0, undecodable = 0, pictures = 0;
  int64_t soundSamples = 0;  // per channel
  float soundPeak = 0;       // of the first channel
};

// Decodes the whole file, with one decoder for each stream, and then searches the raw bytes for
// the announced video rate. A file that cannot be opened gives the default values, whose empty
// format fails the comparisons in the tests.
TRecorded ReadRecording(const std::string& path) {
  TRecorded r;
  AVFormatContext* file = nullptr;
  if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0) return r;
  avformat_find_stream_info(file, nullptr);
  r.format = file->iformat->name;
  // Indexed like the file's streams, so a packet's stream_index picks its decoder. An entry stays
  // null where the library has no decoder.
  std::vector<AVCodecContext*> decoders(file->nb_streams, nullptr);
  for (unsigned i = 0; i < file->nb_streams; ++i) {
    const AVCodecParameters* par = file->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      ++r.videoStreams;
      r.video = par->codec_id;
      r.width = par->width;
      r.height = par->height;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      ++r.audioStreams;
      r.audio = par->codec_id;
    }
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    decoders[i] = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoders[i]) {
      avcodec_parameters_to_context(decoders[i], par);
      avcodec_open2(decoders[i], codec, nullptr);
    }
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  while (av_read_frame(file, packet) >= 0) {
    ++r.packets;
    AVCodecContext* d = decoders[packet->stream_index];
    if (!d || avcodec_send_packet(d, packet) < 0) ++r.undecodable;
    av_packet_unref(packet);
    // One packet may yield no frame or several, so frames are taken until the decoder asks for
    // more input (EAGAIN) or is at its end. Any other error counts once and ends the loop. No
    // flush follows the last packet, so pictures a decoder still holds back are not counted and
    // r.pictures is a lower bound.
    for (int got; d && (got = avcodec_receive_frame(d, frame)) != AVERROR(EAGAIN) && got != AVERROR_EOF;) {
      if (got < 0) {
        ++r.undecodable;
        break;
      }
      if (d->codec_type == AVMEDIA_TYPE_VIDEO) ++r.pictures;
      if (d->codec_type == AVMEDIA_TYPE_AUDIO) {
        r.soundSamples += frame->nb_samples;
        for (int i = 0; i < frame->nb_samples; ++i) {
          // Reads the two planar sample layouts, where data[0] is the first channel alone; 16-bit
          // values are scaled to the range of the float ones. Another layout counts as silence and
          // would show as a peak of 0.
          const float v = frame->format == AV_SAMPLE_FMT_FLTP ? reinterpret_cast<const float*>(frame->data[0])[i]
                          : frame->format == AV_SAMPLE_FMT_S16P
                              ? reinterpret_cast<const int16_t*>(frame->data[0])[i] / 32768.0f
                              : 0.0f;
          r.soundPeak = std::max(r.soundPeak, std::fabs(v));
        }
      }
      av_frame_unref(frame);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  for (AVCodecContext* d : decoders) avcodec_free_context(&d);
  avformat_close_input(&file);
  // The rate the pictures' sequence header announces (18 bits, 400 b/s units).
  const std::string bytes = testsupport::ReadBytes(path);
  // The length is given because the start code begins with zero bytes, which would end a plain C
  // string at once.
  const size_t at = bytes.find(std::string("\x00\x00\x01\xB3", 4));
  // The last byte read below is at + 10, so 11 bytes must be there; otherwise the rate stays 0.
  if (at != std::string::npos && at + 11 <= bytes.size()) {
    const auto b = [&](size_t i) { return static_cast<int64_t>(static_cast<unsigned char>(bytes[at + i])); };
    // The 18 bits are bytes 8 and 9 and the top two bits of byte 10, counted from the start code.
    // For 4000000 b/s the field holds 10000: bytes 9 and 196 give 9216 + 784, the two low bits are
    // 0, and 10000 * 400 is the rate again.
    r.videoBitRate = ((b(8) << 10) | (b(9) << 2) | (b(10) >> 6)) * 400;
  }
  return r;
}

// Each quality records a program stream of MPEG-2 pictures at the device's
// size and MP2 sound (the camera's own), every packet decoding; the file
// appears under its name only when the recording stops.
TEST_F(CaptureTest, RecordingsAreProgramStreamsAtTheQualitysBitRate) {
  ASSERT_EQ(Open(DeviceImportTestCamera, devTypeCamera), S_OK);
  Integer formats = 0;
  ASSERT_EQ(capture->GetFileFormats(&formats), S_OK);
  EXPECT_EQ(formats, fileFormatMPEG);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  const struct {
    Integer quality;
    int64_t bitRate;
  } rows[] = {{recQualityGood, 4000000}, {recQualityBetter, 6000000}, {recQualityBest, 8000000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.quality);
    const std::string path = folder.Sub("q" + std::to_string(row.quality) + ".mpg");
    // FilePath is a bare pointer, so this string has to live at least until StartRecord returns.
    const std::u16string wide = UTF8ToString(path);
    RECORD_PARAM param;
    param.Quality = row.quality;
    param.FilePath = wide.c_str();
    ASSERT_EQ(capture->StartRecord(&param), S_OK);
    Integer state = -1;
    ASSERT_EQ(capture->GetState(&state), S_OK);
    EXPECT_EQ(state, capStateRecording);
    // The preview has been counting frames already, so the recording's length is measured from
    // here. Twelve more frames leave room for those the decoder holds back, and the check below
    // asks for more than 5 pictures.
    const UINT before = Frames(panel);
    ASSERT_TRUE(PumpUntil([&] { return Frames(panel) >= before + 12; }));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(capture->StopRecord(), S_OK);
    ASSERT_EQ(capture->GetState(&state), S_OK);
    EXPECT_EQ(state, capStatePreviewing);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    const TRecorded r = ReadRecording(path);
    EXPECT_EQ(r.format, "mpeg");
    EXPECT_EQ(r.videoStreams, 1);
    EXPECT_EQ(r.audioStreams, 1);
    EXPECT_EQ(r.video, AV_CODEC_ID_MPEG2VIDEO);
    EXPECT_EQ(r.audio, AV_CODEC_ID_MP2);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 240);
    EXPECT_EQ(r.videoBitRate, row.bitRate);
    EXPECT_GT(r.pictures, 5);
    EXPECT_EQ(r.undecodable, 0);
  }
}

// Refused recordings leave no file and the preview running.
TEST_F(CaptureTest, RefusedRecordingsLeaveNoFile) {
  ASSERT_EQ(Open(DeviceImportTestCamera, devTypeCamera), S_OK);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  // The rows that name a file share this path, so the two checks after the loop cover them
  // together.
  const std::u16string path = folder.WSub("refused.mpg");
  const struct {
    const char* name;
    Integer format, quality;
    const char16_t* path;
    Integer control;
    HRESULT expected;
  } rows[] = {
      {"no path", recFormatMPEG, 1, nullptr, -1, E_INVALIDARG},
      {"empty path", recFormatMPEG, 1, u"", -1, E_INVALIDARG},
      {"unknown quality", recFormatMPEG, 3, path.c_str(), -1, E_INVALIDARG},
      {"unknown format", 2, 1, path.c_str(), -1, E_INVALIDARG},
      {"device refuses", recFormatMPEG, 1, path.c_str(), devTestRefuseRecord, E_FAIL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Undoes what the row before asked of the device. Rows with -1 then send no command, so their
    // refusal comes from the parameters alone.
    control(devTestReset, nullptr, nullptr);
    if (row.control >= 0) {
      ASSERT_EQ(control(row.control, "test:camera", nullptr), S_OK);
    }
    RECORD_PARAM param;
    param.Format = row.format;
    param.Quality = row.quality;
    param.FilePath = row.path;
    EXPECT_EQ(capture->StartRecord(&param), row.expected);
    Integer state = -1;
    ASSERT_EQ(capture->GetState(&state), S_OK);
    EXPECT_EQ(state, capStatePreviewing);
    // S_FALSE tells that there was no recording to stop, so the refused start left nothing half
    // open.
    EXPECT_EQ(capture->StopRecord(), S_FALSE);
  }
  EXPECT_FALSE(std::filesystem::exists(UTF8Encode(path)));
  EXPECT_FALSE(std::filesystem::exists(UTF8Encode(path) + ".part"));
}

// Records what a scan tells, from the scan's thread; may hold the scan at
// its nth frequency until released.
class TScanLog : public TComObject<TScanLog, IScanNotify> {
public:
  // Runs on the scan's thread, while the test reads from its own, so the event is stored and the
  // waiters are woken under the lock. At the holdAt-th scanTrying the wait keeps the scan inside
  // this call but gives up the lock, so the test can look at the log meanwhile. tried counts from
  // 1, so the default holdAt of -1 matches nothing.
  HRESULT OnScanNotify(Integer code, Integer value, Integer) noexcept override {
    std::unique_lock<std::mutex> guard(lock);
    events.emplace_back(code, value);
    changed.notify_all();
    if (code == scanTrying && ++tried == holdAt) changed.wait(guard, [&] { return released; });
    return S_OK;
  }
  // Waits (at most 30 s) until pred holds under the lock.
  template <class P>
  bool WaitFor(P pred) {
    // Unlike PumpUntil this handles no window messages. pred runs with the lock held, so it may
    // read the log and call Count, but must not call Unhold or WaitFor, which would lock the same
    // mutex again.
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(30), [&] { return pred(); });
  }
  void Unhold() {
    std::lock_guard<std::mutex> guard(lock);
    // Stays set, so a scan that reaches its hold after this call goes on without waiting.
    released = true;
    changed.notify_all();
  }
  // Takes no lock itself; while a scan may be running the caller must hold it, as WaitFor's
  // conditions and the guards in the tests do.
  int Count(Integer code) {
    int n = 0;
    for (const auto& e : events) n += e.first == code;
    return n;
  }
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<Integer, Integer>> events;
  int tried = 0, holdAt = -1;
  bool released = false;
};

// As a function call the pair passes through EXPECT_EQ whole; commas within bare braces would
// split it into more macro arguments.
std::pair<Integer, Integer> Ev(Integer code, Integer value) { return {code, value}; }

class TunerTest : public CaptureTest {
protected:
  HRESULT OpenTuner(Integer plan, Integer source, const char16_t* format) {
    // The parameters hold a pointer to analog, which is a member and so outlives this call.
    analog.ChannelPlan = plan;
    analog.VideoSource = source;
    analog.ChannelNameFormat = format;
    DEVICE_INIT_PARAM param;
    param.DeviceName = DeviceImportTestTuner;
    param.VideoWindow = panel;
    param.DeviceType = devTypeTV;
    param.AnalogTV = &analog;
    return capture->Init(&param);
  }
  TComPtr<IChannelList> Channels() { return capture.As<IChannelList>(); }
  // Reads the channel list in index order. An item that cannot be read is left out, so the list
  // comes up short and the comparison in the test fails.
  std::vector<std::pair<std::string, Integer>> Listed() {
    std::vector<std::pair<std::string, Integer>> items;
    TComPtr<IChannelList> list = Channels();
    Integer count = 0;
    list->GetCount(&count);
    for (Integer i = 0; i < count; ++i) {
      CHANNEL_LIST_ITEM item;
      if (SUCCEEDED(list->GetItem(i, &item))) items.emplace_back(UTF8Encode(std::u16string(item.Name)), item.FrequencyKHz);
    }
    return items;
  }
  ANALOG_TV_PARAM analog;
};

// A finished scan tries every channel of the plan for the source, in one
// range, lists the channels the test names, and ends once with 0.
TEST_F(TunerTest, ScanFindsTheNamedChannelsAndEndsOnce) {
  // Frequencies in kHz. The third is expected with the cable source alone, and there it becomes
  // Channel 3 although it lies below the second: the numbers follow the order of finding, not the
  // frequency.
  ASSERT_EQ(control(devTestChannels, "test:tuner", "55250,175250,121250"), S_OK);
  const struct {
    Integer source;
    int tried;
    std::vector<std::pair<std::string, Integer>> found;
  } rows[] = {
      {atvSourceAntenna, 68, {{"Channel 1", 55250}, {"Channel 2", 175250}}},
      {atvSourceCable, 157, {{"Channel 1", 55250}, {"Channel 2", 175250}, {"Channel 3", 121250}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    ASSERT_EQ(OpenTuner(0, row.source, u"Channel %d"), S_OK);
    TComPtr<TScanLog> log(new TScanLog);
    ASSERT_EQ(capture->StartScan(log.Get()), S_OK);
    ASSERT_TRUE(log->WaitFor([&] { return log->Count(scanEnded) > 0; }));
    ProcessMessages();
    std::lock_guard<std::mutex> guard(log->lock);
    ASSERT_GE(log->events.size(), 3u);
    EXPECT_EQ(log->events.front(), Ev(scanStarted, 0));
    // The range packs the first channel into the low 16 bits and the last into the high ones: 1 to
    // 68 is 1 | (68 << 16) = 4456449.
    EXPECT_EQ(log->events[1], Ev(scanRange, 1 | (row.tried << 16)));
    EXPECT_EQ(log->events.back(), Ev(scanEnded, 0));
    EXPECT_EQ(log->Count(scanEnded), 1);
    EXPECT_EQ(log->Count(scanTrying), row.tried);
    EXPECT_EQ(log->Count(scanFound), static_cast<int>(row.found.size()));
    EXPECT_EQ(Listed(), row.found);
  }
  // Channels are tuned by index, stepping round the list.
  TComPtr<IChannelList> list = Channels();
  Integer current = -2;
  ASSERT_EQ(capture->SetChannel(1), S_OK);
  ASSERT_EQ(list->GetCurrent(&current), S_OK);
  EXPECT_EQ(current, 1);
  const struct {
    // Starting from index 1 in a list of three, the steps go to 2, wrap forward to 0 and wrap back
    // to 2.
    HRESULT (IDeviceCapture::*step)();
    Integer after;
  } steps[] = {{&IDeviceCapture::NextChannel, 2}, {&IDeviceCapture::NextChannel, 0}, {&IDeviceCapture::PrevChannel, 2}};
  for (const auto& step : steps) {
    ASSERT_EQ((capture.Get()->*step.step)(), S_OK);
    ASSERT_EQ(list->GetCurrent(&current), S_OK);
    EXPECT_EQ(current, step.after);
  }
  EXPECT_EQ(capture->SetChannel(3), E_INVALIDARG);
}

// A scan stopped while it runs ends once with 1, having tried no further.
TEST_F(TunerTest, AStoppedScanEndsOnceWithOne) {
  ASSERT_EQ(control(devTestChannels, "test:tuner", "55250"), S_OK);
  ASSERT_EQ(OpenTuner(0, atvSourceAntenna, u"Channel %d"), S_OK);
  TComPtr<TScanLog> log(new TScanLog);
  // Set before the scan starts, since its thread reads it. Holding the third try keeps the scan
  // running for as long as the checks below need, whatever the timing.
  log->holdAt = 3;
  ASSERT_EQ(capture->StartScan(log.Get()), S_OK);
  ASSERT_TRUE(log->WaitFor([&] { return log->tried == 3; }));
  Integer state = -1;
  ASSERT_EQ(capture->GetState(&state), S_OK);
  EXPECT_EQ(state, capStateScanning);
  EXPECT_EQ(capture->StartScan(log.Get()), E_FAIL);  // one scan at a time
  // Comes while the scan's thread is still held in the log, so StopScan has to return without
  // waiting for that thread; Unhold would otherwise not be reached.
  ASSERT_EQ(capture->StopScan(), S_OK);
  log->Unhold();
  ASSERT_TRUE(log->WaitFor([&] { return log->Count(scanEnded) > 0; }));
  ASSERT_TRUE(PumpUntil([&] { return SUCCEEDED(capture->GetState(&state)) && state != capStateScanning; }));
  std::lock_guard<std::mutex> guard(log->lock);
  EXPECT_EQ(log->events.back(), Ev(scanEnded, 1));
  EXPECT_EQ(log->Count(scanEnded), 1);
  EXPECT_EQ(log->Count(scanTrying), 3);
  EXPECT_EQ(Listed(), (std::vector<std::pair<std::string, Integer>>{{"Channel 1", 55250}}));
  EXPECT_EQ(capture->StopScan(), S_FALSE);
}

// The new tuning is kept (its texts too) and a rescan names channels by
// the new format, with only its one %d filled in.
TEST_F(TunerTest, ReinitKeepsTheTuningAndRefusedScansTellNothing) {
  ASSERT_EQ(control(devTestChannels, "test:tuner", "471250"), S_OK);
  ASSERT_EQ(OpenTuner(0, atvSourceAntenna, u"Channel %d"), S_OK);
  DEVICE_INIT_PARAM param;
  ASSERT_EQ(capture->GetInitParam(&param), S_OK);
  ASSERT_TRUE(param.AnalogTV);
  // A copy, so the change reaches the device through Reinit and not by writing into the parameters
  // GetInitParam handed out.
  ANALOG_TV_PARAM changed = *param.AnalogTV;
  changed.ChannelNameFormat = u"%s-%d";
  changed.Standard = static_cast<Integer>(kAtvStandards[3].Standard);
  param.AnalogTV = &changed;
  ASSERT_EQ(capture->Reinit(&param, 0), S_OK);
  DEVICE_INIT_PARAM now;
  ASSERT_EQ(capture->GetInitParam(&now), S_OK);
  ASSERT_TRUE(now.AnalogTV);
  EXPECT_EQ(now.AnalogTV->Standard, changed.Standard);
  EXPECT_EQ(std::u16string(now.AnalogTV->ChannelNameFormat), u"%s-%d");
  TComPtr<TScanLog> log(new TScanLog);
  ASSERT_EQ(capture->StartScan(log.Get()), S_OK);
  ASSERT_TRUE(log->WaitFor([&] { return log->Count(scanEnded) > 0; }));
  // scanEnded is told from the scan's thread, and the object may still report scanning for a
  // moment. Going on too early could have the next StartScan refused because a scan is running,
  // which would pass as the failure set up below.
  ASSERT_TRUE(PumpUntil([&] {
    Integer state = -1;
    return SUCCEEDED(capture->GetState(&state)) && state != capStateScanning;
  }));
  // The %s stays as it is: a format that came from a user must not make the naming look for
  // arguments that are not there.
  EXPECT_EQ(Listed(), (std::vector<std::pair<std::string, Integer>>{{"%s-1", 471250}}));

  ASSERT_EQ(control(devTestFailCall, "test:tuner", "StartScan"), S_OK);
  TComPtr<TScanLog> refused(new TScanLog);
  EXPECT_EQ(capture->StartScan(refused.Get()), E_FAIL);
  EXPECT_TRUE(refused->events.empty());
  // A camera has no tuner.
  ASSERT_EQ(Open(DeviceImportTestCamera, devTypeCamera), S_OK);
  EXPECT_EQ(capture->StartScan(refused.Get()), E_UNEXPECTED);
  EXPECT_EQ(capture->SetChannel(0), E_UNEXPECTED);
}

TEST_F(CaptureTest, RefusedOpeningsAndCallsBeforeInit) {
  const struct {
    const char16_t* name;
    const char* failing;
  } rows[] = {{u"test:none", nullptr}, {u"/dev/no-such-video", nullptr}, {DeviceImportTestCamera, "Init"}};
  for (const auto& row : rows) {
    control(devTestReset, nullptr, nullptr);
    if (row.failing) control(devTestFailCall, "test:camera", row.failing);
    EXPECT_EQ(Open(row.name, devTypeCamera), E_FAIL) << UTF8Encode(std::u16string(row.name));
  }
  EXPECT_EQ(capture->StartPreview(), E_UNEXPECTED);
  Integer state = -1;
  ASSERT_EQ(capture->GetState(&state), S_OK);
  EXPECT_EQ(state, capStateClosed);
  EXPECT_EQ(capture->SetFullScreen(-1), E_UNEXPECTED);
  // With the test devices off the test camera is no device.
  control(devTestReset, nullptr, nullptr);
  // The same capture object was created with the setting on, so this shows that the setting counts
  // when a device is opened.
  ProgramConfig->SetBool(u"Capture", u"TestDevice", false);
  EXPECT_EQ(Open(DeviceImportTestCamera, devTypeCamera), E_FAIL);
}

// device controls (capdlg): the opened test camera offers its brightness
// and contrast; a value set is clamped to the range and kept for the device
// (another capture object opening it reads it back); an unknown control and
// a refused call are errors; without an opened device there are none.
TEST_F(CaptureTest, DeviceControlsAreListedClampedAndKept) {
  TComPtr<IDeviceControls> controls = capture.As<IDeviceControls>();
  ASSERT_TRUE(controls);
  Integer count = -1;
  ASSERT_EQ(controls->GetControlCount(&count), S_OK);
  EXPECT_EQ(count, 0) << "no device opened";
  ASSERT_EQ(Open(DeviceImportTestCamera, devTypeCamera), S_OK);
  ASSERT_EQ(controls->GetControlCount(&count), S_OK);
  ASSERT_EQ(count, 2);
  DEVICE_CONTROL_INFO brightness, contrast;
  ASSERT_EQ(controls->GetControl(0, &brightness), S_OK);
  ASSERT_EQ(controls->GetControl(1, &contrast), S_OK);
  EXPECT_EQ(std::u16string(brightness.Name), u"Brightness");
  EXPECT_EQ(brightness.Id, static_cast<Integer>(0x00980900));  // V4L2_CID_BRIGHTNESS
  EXPECT_EQ(brightness.Minimum, 0);
  EXPECT_EQ(brightness.Maximum, 255);
  EXPECT_EQ(std::u16string(contrast.Name), u"Contrast");
  EXPECT_EQ(controls->GetControl(2, &contrast), E_INVALIDARG);
  // The range is 0 to 255, so 999 is kept as 255 and -5 as 0, and both calls still succeed. The
  // last row puts the default back.
  const struct {
    Integer set, kept;
  } rows[] = {{200, 200}, {999, 255}, {-5, 0}, {brightness.Default, brightness.Default}};
  for (const auto& row : rows) {
    ASSERT_EQ(controls->SetControlValue(brightness.Id, row.set), S_OK) << row.set;
    // A second object opens the camera while the first still has it, so the value read back comes
    // from what is kept for the device and not from the object that set it.
    TComPtr<IDeviceCapture> other;
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceCapture, DeviceImportModuleName, other));
    DEVICE_INIT_PARAM param;
    param.DeviceName = DeviceImportTestCamera;
    param.VideoWindow = panel;
    param.DeviceType = devTypeCamera;
    ASSERT_EQ(other->Init(&param), S_OK);
    TComPtr<IDeviceControls> read = other.As<IDeviceControls>();
    ASSERT_EQ(read->GetControlCount(&count), S_OK);
    DEVICE_CONTROL_INFO info;
    ASSERT_EQ(read->GetControl(0, &info), S_OK);
    EXPECT_EQ(info.Value, row.kept) << row.set;
    other->Close();
  }
  EXPECT_EQ(controls->SetControlValue(0x12345, 1), E_INVALIDARG);
  control(devTestFailCall, "test:camera", "SetControlValue");
  EXPECT_EQ(controls->SetControlValue(brightness.Id, 10), E_FAIL);
}

// ---- audio capture (capaudio) -------------------------------------------------------------
// A recording whose sound comes from a separate audio device (the record
// settings' external audio): the device's input asked for is selected, what
// it hears is recorded as MP2 beside the pictures, and the device is let go
// with the recording. A device that is not listed, or an input it has not,
// refuses the recording.
TEST_F(CaptureTest, RecordingsTakeTheSoundOfASeparateAudioDevice) {
  // Leaves the machine's own sound devices out, so the names below can match only the memory
  // device registered here. The switch is process-wide and is put back at the end of the test.
  SetSystemSoundCapture(false);
  TMemoryCaptureDevice headset(u"USB Headset", 44100, 1, {u"Line", u"Mic"});
  RegisterSoundCaptureDevice(&headset);
  headset.AddTone(440, 0.5, 10);
  ASSERT_EQ(Open(DeviceImportTestCamera, devTypeCamera), S_OK);
  ASSERT_EQ(capture->StartPreview(), S_OK);
  const std::string path = folder.Sub("headset.mpg");
  const std::u16string wide = UTF8ToString(path);
  RECORD_PARAM param;
  param.FilePath = wide.c_str();
  param.AudioInput = 1;
  const struct {
    const char16_t* device;
    Integer input;
    HRESULT expected;
  } refused[] = {{u"Nobody", 1, E_FAIL}, {u"USB Headset", 2, E_INVALIDARG}};
  for (const auto& row : refused) {
    param.ExternalAudioDevice = row.device;
    param.AudioInput = row.input;
    EXPECT_EQ(capture->StartRecord(&param), row.expected);
    // A rate of 0 means the device is not open: neither refusal may leave it in use.
    EXPECT_EQ(headset.OpenedRate(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  param.ExternalAudioDevice = u"USB Headset";
  param.AudioInput = 1;
  ASSERT_EQ(capture->StartRecord(&param), S_OK);
  EXPECT_EQ(headset.SelectedInput(), 1);
  EXPECT_EQ(headset.OpenedRate(), 44100);
  const UINT before = Frames(panel);
  ASSERT_TRUE(PumpUntil([&] { return Frames(panel) >= before + 12; }));
  // Feed returns the frames that were taken, so the full number shows that the recording was
  // listening. The device was given 10 s of tone, far more than is fed here.
  ASSERT_EQ(headset.Feed(22050), 22050);  // half a second of the tone
  ASSERT_EQ(capture->StopRecord(), S_OK);
  EXPECT_EQ(headset.OpenedRate(), 0);
  const TRecorded r = ReadRecording(path);
  EXPECT_EQ(r.videoStreams, 1);
  EXPECT_EQ(r.audioStreams, 1);
  EXPECT_EQ(r.audio, AV_CODEC_ID_MP2);
  EXPECT_EQ(r.undecodable, 0);
  EXPECT_GT(r.pictures, 5);
  // Resampled to 48 kHz, whole MP2 frames of 1152 samples.
  EXPECT_NEAR(double(r.soundSamples), 24000, 1152);
  EXPECT_NEAR(r.soundPeak, 0.5, 0.05);
  // The capture object is closed before the device is unregistered, and both happen before
  // headset, a local registered by its address, goes out of scope.
  capture->Close();
  UnregisterSoundCaptureDevice(&headset);
  SetSystemSoundCapture(true);
}

}  // namespace
