#pragma once
// What the project front tests share: the headless display with the default
// skin and the English texts, the real companion modules of the build's
// program folder, a home folder of the test's own (documents, settings,
// project folders), the message boxes the code under test shows (read and
// closed through the modal-loop hook), and media made on the spot.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "model/NVProject.h"

namespace projecttest {

using testsupport::TEnvGuard;
using testsupport::TTempFolder;

inline std::string N(const UnicodeString& s) { return UTF8Encode(s); }

// One message box as the user saw it.
struct TShownBox {
  UnicodeString Text;
  UnicodeString Icon;  // the skin name of its icon
};

// A song damaged as a download that stopped, a scratched disc or a lossy
// link leaves it: where its sound is missing, in seconds of the file (the
// stretch that Add lists and a build that uses it fails on), and how
// closely that is known (an OGG page holds several packets).
struct TDamagedSongCase {
  const char* Name;
  const char* File;  // its name, whose extension says its kind
  std::function<bool(const UnicodeString& path)> Damage;
  double MissingFrom, MissingTo;
  double Slack;
  // Its packets end before the length its header tells: Add takes it as
  // that much shorter (a build cannot use what is not there).
  bool EndsEarly = false;
};
// One table for Add and Start: OGG pages and FLAC frames dropped for their
// checksum (the clock jumps past them), an MP3 whose first or middle
// frames lost their headers (the demuxer counts no frames there, and its
// seeks into them land past them), a song cut short (its
// header still tells 6 s), many short dropouts (each shorter than a moment,
// together more; in FLAC its parser leaves the frames among them without a
// time), and an AAC song whose rest is garbled (its decoder reports
// errors).
const std::vector<TDamagedSongCase>& DamagedSongs();
inline constexpr double kDamagedSongSeconds = 6;

class ProjectFrontTest : public controlstest::ControlsTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The texts of the boxes shown so far, and whether one held the text of id.
  bool Showed(const char16_t* id) const;
  std::vector<TShownBox> boxes;
  // The button every box is closed with (Cancel unless a test says).
  int boxAnswer = mrCancel;

  // Media below the test's folder.
  UnicodeString Photo(const std::string& name, int width = 64, int height = 48);
  // A picture of one colour (0xRRGGBB).
  UnicodeString Photo(const std::string& name, int width, int height, Cardinal rgb);
  UnicodeString Clip(const std::string& name, double seconds);
  // A clip whose container is whole (it opens, its length and size can be
  // read) but whose frames are noise: no picture of it decodes.
  UnicodeString UndecodableClip(const std::string& name);
  // A 2-s sound (video: a clip with pictures and sound) in the media
  // folder whose every sound packet is damaged, the header intact: it opens
  // and tells its length, and nothing of its sound decodes.
  UnicodeString UndecodableSound(const std::string& name, bool video = false);
  // A sound (video: a clip with pictures and sound) of the given length in
  // the media folder whose sound packets from `from` to `to` seconds are
  // damaged: that stretch of it does not decode, the rest does. An MP3
  // keeps its frames' headers (as a garbled download does), so that a
  // garbled frame here and there still decodes, as noise.
  UnicodeString DamagedSound(const std::string& name, double seconds, double from, double to, bool video = false);
  // A 6-s song in the media folder damaged as the case says (made on each
  // call): see DamagedSongs.
  UnicodeString MakeDamagedSong(const TDamagedSongCase& song);
  // A style of k one-second slots (its file written below the test's
  // folder on first use).
  TComPtr<IFlashSprite> OneSecondSlotsStyle(Integer k);
  // The shipped English file loaded under another language's code and
  // selected: a language with longer texts than English.
  void SelectEnglishAs(const std::string& code);

  TTempFolder folder{"lumivo-project"};
  std::string home;

private:
  std::unique_ptr<TEnvGuard> homeGuard;
  HWND worker = nullptr;
};

}  // namespace projecttest
