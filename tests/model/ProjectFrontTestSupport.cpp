/*
 * Gives project tests a private home folder, loaded texts and a message-box reader, then builds
 * the media they feed to the code under test. SetUp hooks the start of modal loops: each one posts
 * a message to a hidden window, whose handler records the box in boxes and closes it with
 * boxAnswer, so no test blocks on a dialog. The media helpers write below the test's temporary
 * folder; the damaging ones first make a whole file and then spoil part of it. TearDown clears the
 * hooks and the global state that would otherwise reach the next test.
 */
#include "model/ProjectFrontTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "projectmodel/ModelTestSupport.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/ProjectFrontHooks.h"

namespace projecttest {

namespace {
// Private to the worker window; its handler ignores every other message.
constexpr UINT ReadBoxMessage = WM_APP + 21;
}

// A failed ASSERT returns from here at once and leaves the later steps undone, yet GoogleTest
// still calls TearDown, which therefore has to cope with a half-built fixture.
void ProjectFrontTest::SetUp() {
  ControlsTest::SetUp();
  ASSERT_GE(LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat"), 1);
  ASSERT_TRUE(SelectLanguage(u"ENU"));
  home = folder.Sub("home");
  std::filesystem::create_directories(home);
  homeGuard = std::make_unique<TEnvGuard>("LUMIVO_HOME", home);
  InitComMgr();
  InitGlobalPaths();
  ASSERT_FALSE(ProjectWorkFolder.empty());
  // Every box is read and closed as soon as its modal loop runs.
  worker = AllocateHWnd([this](TMessage& m) {
    if (m.Msg != ReadBoxMessage) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) {
        // Recorded before the box is closed, while its text and icon can still be read. boxAnswer
        // is looked at only afterwards, so a test may change it between two boxes.
        boxes.push_back({box->edt1->Caption(), box->img1->SkinName()});
        // Yes and No are the box's buttons; anything else closes it.
        if (boxAnswer == mrYes)
          box->btnYes2Click(nullptr);
        else if (boxAnswer == mrNo)
          box->btnNo2Click(nullptr);
        else
          box->SetModalResult(boxAnswer);
        return;
      }
  });
  // Posted rather than sent: the message waits in the queue until the modal loop picks it up, so
  // the box is already running when it is closed.
  Application->OnModalBegin = [this](TObject*) { PostMessage(worker, ReadBoxMessage, 0, 0); };
  SetShowFileInBrowser([](const UnicodeString&) {});
}

void ProjectFrontTest::TearDown() {
  // Unhooked before the worker window goes, because the hook posts to that window.
  Application->OnModalBegin = nullptr;
  // Still null when SetUp stopped before the window was made.
  if (worker) DeallocateHWnd(worker);
  SetShowFileInBrowser(nullptr);
  SetDiskSpaceCheck(nullptr);
  SetShowSaveProjectProc(nullptr);
  SetAddProjectToHistoryProc(nullptr);
  SetCreateRandomStyleProc(nullptr);
  SetRandomNonZeroProc(nullptr);
  FreeMediaPictures();
  DoneGlobalPaths();
  // The loader goes with the test that loaded it: a later test may bring
  // its own program folder.
  FreeComMgr();
  OutputKind = 0;
  homeGuard.reset();
  ControlsTest::TearDown();
}

// Looks for the text anywhere inside a box, so a message that adds a file name or other words
// around it still counts.
bool ProjectFrontTest::Showed(const char16_t* id) const {
  const UnicodeString text = GetLangString(id);
  for (const TShownBox& box : boxes)
    if (box.Text.find(text) != UnicodeString::npos) return true;
  return false;
}

UnicodeString ProjectFrontTest::Photo(const std::string& name, int width, int height) {
  const UnicodeString path = folder.WSub("media/" + name);
  std::filesystem::create_directories(folder.Sub("media"));
  EXPECT_TRUE(pmtest::MakePicture(path, width, height)) << name;
  return path;
}

UnicodeString ProjectFrontTest::Photo(const std::string& name, int width, int height, Cardinal rgb) {
  const UnicodeString path = folder.WSub("media/" + name);
  // The top byte makes each pixel opaque: 0x112233 becomes 0xFF112233.
  const std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF000000u | rgb);
  EXPECT_TRUE(pmtest::SavePixels(path, width, height, pixels)) << name;
  return path;
}

UnicodeString ProjectFrontTest::Clip(const std::string& name, double seconds) {
  const UnicodeString path = folder.WSub("media/" + name);
  std::filesystem::create_directories(folder.Sub("media"));
  EXPECT_TRUE(pmtest::MakeMediaFile(path, seconds, true, true).Ok) << name;
  return path;
}

// Overwrites bytes in place and keeps the file's length, so any offsets stored in the container
// still point to the same places.
UnicodeString ProjectFrontTest::UndecodableClip(const std::string& name) {
  const UnicodeString path = Clip(name, 1.0);
  std::string bytes;
  {
    std::ifstream in(UTF8Encode(path), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The media data box's payload only: the boxes that describe the streams
  // stay as they are, before or after it.
  const std::size_t type = bytes.find("mdat");
  EXPECT_TRUE(type != std::string::npos && type >= 4) << name << ": no media data box";
  // The EXPECT above only records the failure. Without this return, type - 4 would wrap below zero
  // and index outside the bytes.
  if (type == std::string::npos || type < 4) return path;
  const auto byte = [&](std::size_t at) { return std::uint64_t(static_cast<unsigned char>(bytes[at])); };
  // The four bytes before the type hold the box size, highest byte first, and it counts the header
  // too. Bytes 00 00 10 00 give 4096: the box runs from type - 4 to type + 4092, and its payload
  // starts at type + 4.
  std::uint64_t size = byte(type - 4) << 24 | byte(type - 3) << 16 | byte(type - 2) << 8 | byte(type - 1);
  std::size_t from = type + 4;
  if (size == 1) {  // a 64-bit size follows the type
    size = 0;
    for (int k = 0; k < 8; ++k) size = size << 8 | byte(type + 4 + std::size_t(k));
    from += 8;
  }
  // A size of 0 means the box reaches the end of the file. The minimum keeps a size larger than
  // the file from running past the buffer.
  const std::size_t end = size == 0 ? bytes.size() : std::min<std::size_t>(bytes.size(), type - 4 + size);
  // A fixed seed, so the same clip gets the same noise on each run.
  std::uint32_t noise = 0x9E3779B9u;
  for (std::size_t i = from; i < end; ++i) {
    noise = noise * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(noise >> 24);
  }
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before its path is returned.
  std::ofstream(UTF8Encode(path), std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

UnicodeString ProjectFrontTest::UndecodableSound(const std::string& name, bool video) {
  // The end lies far past the 2 s of sound, so the range covers every sound packet.
  return DamagedSound(name, 2.0, 0, 1e9, video);
}

UnicodeString ProjectFrontTest::DamagedSound(const std::string& name, double seconds, double from, double to,
                                             bool video) {
  const UnicodeString path = folder.WSub("media/" + name);
  std::filesystem::create_directories(folder.Sub("media"));
  EXPECT_TRUE(pmtest::MakeMediaFile(path, seconds, video, true).Ok) << name;
  // The extension is compared in lower case, so .MP3 counts too; other kinds keep no leading bytes
  // of a packet.
  const int keep = LowerCase(WideExtractFileExt(path)) == u".mp3" ? 4 : 0;
  EXPECT_TRUE(pmtest::ScramblePackets(path, true, 1, from, to, keep)) << name;
  return path;
}

const std::vector<TDamagedSongCase>& DamagedSongs() {
  // Built on the first call and shared afterwards, so the reference stays valid. The missing
  // stretch is what the damage leaves, not always its arguments: bursts from 0.5 to 2.5 every 0.5
  // s start at 0.5, 1.0, 1.5 and 2.0, and the last, 0.2 s long, ends at 2.2.
  static const std::vector<TDamagedSongCase> songs = {
      {"OGG pages dropped", "pages.ogg",
       [](const UnicodeString& path) { return pmtest::ScramblePackets(path, true, 1, 1, 2); }, 1, 2, 0.3},
      {"FLAC frames dropped", "frames.flac",
       [](const UnicodeString& path) { return pmtest::ScramblePackets(path, true, 1, 1, 2); }, 1, 2, 0.15},
      {"MP3 whose first frames lost their headers", "start.mp3",
       [](const UnicodeString& path) { return pmtest::ScramblePackets(path, true, 1, 0, 2); }, 0, 2, 0.15},
      {"MP3 whose middle frames lost their headers", "middle.mp3",
       [](const UnicodeString& path) { return pmtest::ScramblePackets(path, true, 1, 2, 4); }, 2, 4, 0.15},
      {"MP3 cut short", "cut.mp3", [](const UnicodeString& path) { return pmtest::CutShort(path, 1.5); }, 1.5,
       kDamagedSongSeconds, 0.1, true},
      {"AAC, a 0.2-s dropout every 0.5 s", "stutter.m4a",
       [](const UnicodeString& path) { return pmtest::ScrambleBursts(path, 0.5, 2.5, 0.5, 0.2); }, 0.5, 2.2, 0.2},
      {"FLAC, a 0.2-s dropout every 0.5 s", "stutter.flac",
       [](const UnicodeString& path) { return pmtest::ScrambleBursts(path, 0.5, 2.5, 0.5, 0.2); }, 0.5, 2.2, 0.2},
      {"AAC whose rest is garbled", "rest.m4a",
       [](const UnicodeString& path) { return pmtest::ScramblePackets(path, true, 1, 1.5); }, 1.5,
       kDamagedSongSeconds, 0.15},
  };
  return songs;
}

UnicodeString ProjectFrontTest::MakeDamagedSong(const TDamagedSongCase& song) {
  const UnicodeString path = folder.WSub(std::string("media/") + song.File);
  std::filesystem::create_directories(folder.Sub("media"));
  EXPECT_TRUE(pmtest::MakeMarkedSong(path, kDamagedSongSeconds)) << song.Name;
  EXPECT_TRUE(song.Damage(path)) << song.Name;
  return path;
}

TComPtr<IFlashSprite> ProjectFrontTest::OneSecondSlotsStyle(Integer k) {
  const UnicodeString file = folder.WSub("styles/Style" + std::to_string(k) + ".swf");
  // The file is named by k and reused within a test, but each call loads it into a new sprite, so
  // callers do not share one object.
  if (!WideFileExists(file)) {
    std::vector<std::pair<double, double>> slots;
    // For k = 3 the slots are 0-1, 1-2 and 2-3 seconds, end to end without gaps.
    for (Integer i = 0; i < k; ++i) slots.emplace_back(i, i + 1);
    WideForceDirectories(WideExtractFileDir(file));
    pmtest::WriteStyleFile(file, k, slots);
  }
  TComPtr<IFlashSprite> style;
  EXPECT_TRUE(CreateFlashSprite(style));
  if (style) {
    EXPECT_EQ(style->Load(file), S_OK);
  }
  return style;
}

// The ASSERTs here end only this helper; the calling test goes on unless it checks for a fatal
// failure itself.
void ProjectFrontTest::SelectEnglishAs(const std::string& code) {
  std::ifstream in(UTF8Encode(controlstest::BinFolder() + u"Resource/KVRLanguages/English.dat"));
  std::stringstream text;
  text << in.rdbuf();
  std::string other = text.str();
  other.replace(other.find("Id=\"ENU\""), 9, "Id=\"" + code + "\"");
  std::filesystem::create_directories(folder.Sub("languages"));
  // Closed at the end of the statement, so LoadLanguages below reads a finished file.
  std::ofstream(folder.Sub("languages/Other.dat")) << other;
  ASSERT_EQ(LoadLanguages(folder.WSub("languages/*.dat")), 1);
  ASSERT_TRUE(SelectLanguage(UTF8ToString(code)));
}

}  // namespace projecttest
