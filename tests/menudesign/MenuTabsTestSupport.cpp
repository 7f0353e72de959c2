/*
 * Gives the menu tab tests a fixture whose sound goes into memory sinks, plus helpers that open
 * the dialog, drag a cut mark and make slideshows and media files. SetUp swaps the sound sink
 * opener after the base set-up, and TearDown puts the previous one back. Generated files go under
 * the test folder's media directory, which each file helper creates first, so they can be called
 * in any order. Failed expectations in the helpers are recorded without stopping the test.
 */
#include "menudesign/MenuTabsTestSupport.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/EditDVDMenuForm.h"
#include "projectmodel/ModelTestSupport.h"
#include "platform/vcl/VclTestSupport.h"

namespace menupagestest {

namespace {

// Writes the low byte first, as RIFF requires, whatever the host's byte order: 8000 (0x1F40) goes
// out as 40 1F 00 00.
void Put32(std::ofstream& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.put(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::ofstream& out, std::uint16_t v) {
  out.put(char(v & 0xFF));
  out.put(char(v >> 8));
}

}  // namespace

void MenuTabsTest::SetUp() {
  DesignerFrameTest::SetUp();
  // Sound goes into memory; frames follow the fake message clock.
  before_ = SetSoundSinkOpener([this](Integer rate, Integer channels, UnicodeString& error) -> TSoundSinkPtr {
    // Read at each opening, so a test can change the flag after SetUp and the next opening follows
    // it.
    if (soundless) {
      error = u"no sound device in this test";
      return nullptr;
    }
    auto sink = std::make_shared<TMemorySoundSink>(rate, channels);
    // The fixture shares ownership, so a test can still inspect a sink after the player has
    // released it.
    sinks.push_back(sink);
    return sink;
  });
}

void MenuTabsTest::TearDown() {
  DesignerFrameTest::TearDown();
  // The installed opener captures this fixture, so it must be replaced before the fixture is
  // destroyed.
  SetSoundSinkOpener(before_);
  sinks.clear();
}

TEditDVDMenuForm* MenuTabsTest::OpenDialog(TEditMenuTab tab, TDVDMenuDesignFrame*& designer) {
  designer = Frame(3);
  Enter(designer);
  TEditDVDMenuContext context;
  context.Designer = designer;
  context.Document = doc.get();
  context.Library = designer->Library();
  context.FrameContexts = designer->FrameContexts();
  context.PageProperties = designer->PageProperties();
  context.Pages = designer->Pages();
  auto* form = CreateSkinned<TEditDVDMenuForm>(designer);
  form->SetContext(context, tab, false);
  form->Show();
  Pump();
  return form;
}

// Here x is in the bar's client coordinates. The drag starts at the centre of the cut's rectangle
// and stays at that height; pumping after each step lets the bar handle it before the next.
void MenuTabsTest::DragCutTo(TKXVideoTrackBar* bar, TCutPointer which, int x) {
  const TRect r = bar->CutRect(which);
  const int y = (r.Top + r.Bottom) / 2;
  const TPoint from = bar->ClientToScreen(TPoint((r.Left + r.Right) / 2, y));
  const TPoint to = bar->ClientToScreen(TPoint(x, y));
  vcltest::MouseMove(from.X, from.Y);
  Pump();
  vcltest::LeftDown();
  Pump();
  vcltest::MouseMove(to.X, to.Y);
  Pump();
  vcltest::LeftUp();
  Pump();
}

TComPtr<ITimeline> MenuTabsTest::AddSlideshowOf(double seconds) {
  TComPtr<ITimeline> show;
  EXPECT_TRUE(doc->AddSlideshow(show));
  const Integer index = doc->IndexOfSlideshow(show.Get());
  TComPtr<ITimelineTrack> main = doc->GetMainTrack(index, 0);
  auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
  EXPECT_EQ(element.As<IAVMedia>()->LoadFile(Photo("long.png", 64, 48)), S_OK);
  element->SetTimes(0, pmtest::Sec(seconds));
  EXPECT_EQ(main->Add(element.Get()), S_OK);
  doc->RelayoutMainTrack(index);
  return show;
}

UnicodeString MenuTabsTest::VideoFile(const std::string& name, double seconds) {
  const UnicodeString path = folder.WSub("media/" + name);
  std::filesystem::create_directories(folder.Sub("media"));
  EXPECT_TRUE(pmtest::MakeMediaFile(path, seconds, true, false, 64, 48).Ok) << name;
  return path;
}

UnicodeString MenuTabsTest::WavFile(const std::string& name, double seconds) {
  const UnicodeString path = folder.WSub("media/" + name);
  std::filesystem::create_directories(folder.Sub("media"));
  constexpr std::uint32_t rate = 8000;
  const auto samples = std::uint32_t(std::llround(seconds * rate));
  std::ofstream out(folder.Sub("media/" + name), std::ios::binary);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk, 8 for the
  // data header, then one byte per sample. One second gives 8036.
  Put32(out, 36 + samples);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, rate);
  Put32(out, rate);  // bytes per second
  Put16(out, 1);     // block
  Put16(out, 8);     // bits
  out.write("data", 4);
  Put32(out, samples);
  std::string data(samples, char(128));
  // Eight-bit PCM is unsigned with silence at 128, so this 440 Hz tone stays within 68 to 188.
  for (std::uint32_t i = 0; i < samples; ++i)
    data[i] = char(128 + int(60 * std::sin(2 * M_PI * 440.0 * i / rate)));
  out.write(data.data(), std::streamsize(data.size()));
  return path;
}

UnicodeString MenuTabsTest::JunkFile(const std::string& name) {
  const UnicodeString path = folder.WSub("media/" + name);
  std::filesystem::create_directories(folder.Sub("media"));
  std::ofstream(folder.Sub("media/" + name)) << "this is no media file";
  return path;
}

}  // namespace menupagestest
