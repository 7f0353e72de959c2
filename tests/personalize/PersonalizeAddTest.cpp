// The personalize page's add commands in the real main window over the real
// project model and timeline view: photos and videos under the progress
// window with the refused files listed once, group sizes from the scripted
// random source, inserts that move the other tracks along, blank slides of
// the project's shape, music with and without the packing option,
// subtitles at the play-head through a scripted editor, and the voice-over
// command with a scripted recorder and device check.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "controls/KXComboBox.h"
#include "controls/KXMemo.h"
#include "controls/KXSkinButton.h"
#include "resources/ResourceEditors.h"
#include "app/MainForm.h"
#include "model/ProgressMsgForm.h"
#include "app/SmallDialogs.h"
#include "projectmodel/ModelTestSupport.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/ChildProcess.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"
#include "model/ProjectFrontHooks.h"
#include "model/MediaFileProblems.h"
#include "gdiplus/DecodeBackstop.h"
#include "gdiplus/GdiPlus.h"
#include "projectmodel/MediaProbe.h"
#include "render/AudioMix.h"

#include "PersonalizeTestSupport.h"
#include "../gdiplus/EncodedPictures.h"
#include "../mediatime/HonestClips.h"
#include "FailingAllocations.h"
#include "TestSupport.h"

#include "../model/SoundCheckLatch.h"

// Last: it defines names the platform headers above use for their own.
#include "SmallDisk.h"
#include "../mediatime/DamagedClips.h"

namespace {

using namespace perstest;
using projecttest::DamagedSongs;
using projecttest::TDamagedSongCase;
using nvtls::CountOf;
using nvtls::ElementAt;
using nvtls::ItemAt;
using nvtls::StartOf;
using nvtls::StopOf;
using pmtest::Sec;

constexpr UINT AnswerModalMessage = WM_APP + 23;

// A line of the box that lists partly damaged sounds, "name (from
// hh:mm:ss.cc to hh:mm:ss.cc)": it names file with one stretch, within
// slack of from and to seconds (the box gives hundredths: a hundredth of
// it is the box's own).
void ExpectListedStretch(const UnicodeString& listed, const std::string& file, double from, double to, double slack) {
  const std::string line = UTF8Encode(listed);
  SCOPED_TRACE(line);
  const std::size_t at = line.find(" (from ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(line.substr(0, at), file);
  int h1 = 0, m1 = 0, h2 = 0, m2 = 0;
  double s1 = 0, s2 = 0;
  ASSERT_EQ(std::sscanf(line.c_str() + at, " (from %d:%d:%lf to %d:%d:%lf)", &h1, &m1, &s1, &h2, &m2, &s2), 6);
  EXPECT_NEAR(h1 * 3600 + m1 * 60 + s1, from, slack);
  EXPECT_NEAR(h2 * 3600 + m2 * 60 + s2, to, slack);
  EXPECT_EQ(line.find(';'), std::string::npos) << "one stretch";
}

// The stretch a build that uses the whole song fails on, as Start judges
// it: the mix of the song over the length its probe gives.
media::TSoundStretch StretchABuildFailsOn(const UnicodeString& path) {
  pm::TProbeInfo info;
  UnicodeString error;
  EXPECT_TRUE(pm::ProbeMedia(path, info, error)) << UTF8Encode(error);
  render::TPlanAudio song;
  song.Path = path;
  song.Stop = info.Duration;
  render::TSlideshowPlan plan;
  plan.Audio = {song};
  render::TUndecodedClip failure;
  EXPECT_FALSE(render::CheckPlanSound(plan, 0, song.Stop, 48000, 2, failure, error)) << "the build fails";
  return failure.Stretch;
}

// Width and height from a JPEG's frame header; {0, 0} when there is none.
std::pair<int, int> JpegSize(const UnicodeString& path) {
  std::ifstream in(UTF8Encode(path), std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t i = 2; i + 9 < b.size();) {
    if (b[i] != 0xFF) return {0, 0};
    const unsigned char marker = b[i + 1];
    const size_t length = static_cast<size_t>(b[i + 2] << 8 | b[i + 3]);
    if (marker >= 0xC0 && marker <= 0xC2) return {b[i + 7] << 8 | b[i + 8], b[i + 5] << 8 | b[i + 6]};
    i += 2 + length;
  }
  return {0, 0};
}

class AddTest : public PersonalizeTest {
protected:
  // Adds the songs to the music row, all of which are taken; expects one
  // box, the one of sounds partly undecodable, of `expected` lines: its
  // lines (empty when it is not that).
  std::vector<UnicodeString> AddSongsListedPartly(const std::vector<UnicodeString>& files, std::size_t expected) {
    page->InsertAudioFiles(files, Row(Mgr()->GetAudioRow(0)).Get());
    Pump();
    EXPECT_EQ(CountOf(Music().Get()), Integer(files.size()));
    if (loseLists.size() != 1u || loseLists[0].Description != GetLangString(u"INF_SoundsPartlyUndecodable")) {
      ADD_FAILURE() << loseLists.size() << " boxes, not one of sounds partly undecodable";
      return {};
    }
    std::string listed;
    for (const UnicodeString& line : loseLists[0].Files) listed += UTF8Encode(line) + "\n";
    EXPECT_EQ(loseLists[0].Files.size(), expected) << listed;
    return loseLists[0].Files.size() == expected ? loseLists[0].Files : std::vector<UnicodeString>{};
  }

  void SetUp() override {
    PersonalizeTest::SetUp();
    savedMoveLater_ = MoveLaterMusic;
    // Each modal window is answered once its loop runs: a box is read and
    // closed, the refused-files window read and closed with OK.
    worker_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != AnswerModalMessage) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* shown = Screen->CustomForms(i);
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(shown)) {
          boxes.push_back({box->edt1->Caption(), box->img1->SkinName()});
          box->SetModalResult(mrCancel);
          return;
        }
        if (auto* lose = dynamic_cast<TLoseDlgForm*>(shown)) {
          TLoseList list{lose->lblDescription->Caption(), {}};
          for (int line = 0; line < lose->meoLoseList->Lines()->Count(); ++line)
            list.Files.push_back(WideExtractFileName(lose->meoLoseList->Lines()->Strings(line)));
          loseLists.push_back(list);
          lose->SetModalResult(mrOk);
          return;
        }
      }
    });
    Application->OnModalBegin = [this](TObject*) { PostMessage(worker_, AnswerModalMessage, 0, 0); };
    SetRandomNonZeroProc([this](Integer max) {
      draws.push_back(max);
      return max;
    });
    TPersonalizeCommands commands;
    commands.EditItem = [this](TPersonalizeFrame&, INVControlItem* item) { edited.push_back(nvtls::KindOf(item)); };
    SetPersonalizeCommands(commands);
  }
  void TearDown() override {
    SetPersonalizeCommands({});
    SetShowTrackSubtitleEditorProc(nullptr);
    SetShowVoiceOverRecorderProc(nullptr);
    SetHasAudioRecordingDeviceProc(nullptr);
    MoveLaterMusic = savedMoveLater_;
    dialogs.reset();
    PersonalizeTest::TearDown();
    if (worker_) DeallocateHWnd(worker_);
  }

  void Start(Integer mode) {
    Open(mode);
    ASSERT_TRUE(Enter());
    Pump();
  }

  // Files below the test's folder: photos (.png, .jpg), videos (.mp4) and
  // anything else as a few bytes of text.
  UnicodeString File(const UnicodeString& name) {
    const std::string utf8 = UTF8Encode(name);
    const UnicodeString ext = LowerCase(WideExtractFileExt(name));
    if (ext == u".png" || ext == u".jpg") return Photo(utf8);
    if (ext == u".mp4") return Clip(utf8, 1);
    const UnicodeString path = folder.WSub("media/" + utf8);
    std::filesystem::create_directories(folder.Sub("media"));
    std::ofstream(UTF8Encode(path)) << "not a picture";
    return path;
  }
  std::vector<UnicodeString> Files(const std::vector<UnicodeString>& names) {
    std::vector<UnicodeString> out;
    for (const UnicodeString& name : names) out.push_back(File(name));
    return out;
  }
  TComPtr<ITimelineObj> Audio(const std::string& name, double seconds) {
    const UnicodeString path = AudioFile(name, seconds);
    TComPtr<IAudio> audio;
    EXPECT_TRUE(CreateAudioMedia(audio, path));
    return audio.As<ITimelineObj>();
  }
  UnicodeString AudioFile(const std::string& name, double seconds) {
    const UnicodeString path = folder.WSub("media/" + name);
    if (!WideFileExists(path)) {
      std::filesystem::create_directories(folder.Sub("media"));
      EXPECT_TRUE(pmtest::MakeMediaFile(path, seconds, false, true).Ok) << name;
    }
    return path;
  }

  TNVTimeLineMgr* Mgr() const { return page->TimeLineMgr(); }
  TNVTimelineService* Service() const { return page->TimelineService(); }
  TComPtr<ITimelineTrack> Main() const { return Doc()->GetCurrentMainTrack(); }
  TComPtr<ITimelineTrack> Music() const { return Doc()->GetAudioTrack(Doc()->GetCurrentSlideshowIndex(), 0); }
  TComPtr<ITimelineTrack> Subtitles() const {
    return Doc()->GetSubtitleTrack(Doc()->GetCurrentSlideshowIndex(), 0);
  }
  TComPtr<INVControlItem> Row(TComPtr<INVItemList> row) const { return TNVTimeLineMgr::GetControlItem(row.Get()); }
  // The file names of the main track's media in play order (the photos of
  // the styles in a standard project).
  std::vector<UnicodeString> Media() const {
    std::vector<UnicodeString> out;
    for (Integer i = 0; i < CountOf(Main().Get()); ++i) {
      const TComPtr<ITimelineObj> element = ElementAt(Main().Get(), i);
      if (const TComPtr<IFlashSprite> style = element.As<IFlashSprite>()) {
        for (Integer p = 0; p < nvtls::PhotoCountOf(style.Get()); ++p) {
          TComPtr<ITimelineObj> photo;
          style->GetPhoto(p, photo.Put());
          out.push_back(WideExtractFileName(GetMediaFileName(photo.Get())));
        }
      } else {
        out.push_back(WideExtractFileName(GetMediaFileName(element.Get())));
      }
    }
    return out;
  }
  bool ProgressWindowShown() const {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i))) return true;
    return false;
  }
  void AddSubtitle(double start, double length, const UnicodeString& text = u"Caption") {
    TComPtr<ISubtitle> subtitle;
    ASSERT_TRUE(CreateSubtitle(subtitle));
    subtitle->SetText(text);
    const TComPtr<ITimelineObj> element = subtitle.As<ITimelineObj>();
    ASSERT_EQ(element->SetTimes(Sec(start), Sec(start + length)), S_OK);
    ASSERT_EQ(Subtitles()->Add(element.Get()), S_OK);
  }

  struct TLoseList {
    UnicodeString Description;
    std::vector<UnicodeString> Files;
  };
  std::vector<TLoseList> loseLists;
  std::vector<Integer> draws;
  std::vector<TTimelineItemKind> edited;
  std::unique_ptr<TFileDialogScript> dialogs = std::make_unique<TFileDialogScript>();

private:
  HWND worker_ = nullptr;
  bool savedMoveLater_ = true;
};

// ---- Photos and videos ------------------------------------------------------------------------------------
TEST_F(AddTest, GroupSizesDrawFromTheFilesLeftAndNeverAboveEight) {
  Start(0);
  dialogs->Choose(Files({u"a.png", u"b.png", u"c.png"}));
  page->AddByCommand(6);
  Pump();
  EXPECT_EQ(draws, (std::vector<Integer>{3, 2, 1}));
  EXPECT_EQ(Media(), (std::vector<UnicodeString>{u"a.png", u"b.png", u"c.png"}));
  EXPECT_EQ(std::count(usage.begin(), usage.end(), "import_photo_amount"), 3);

  draws.clear();
  std::vector<UnicodeString> many;
  for (int i = 0; i < 20; ++i) many.push_back(UTF8ToString("m" + std::to_string(i) + ".png"));
  dialogs->Choose(Files(many));
  page->AddByCommand(6);
  Pump();
  ASSERT_EQ(draws.size(), 20u);
  EXPECT_EQ(*std::max_element(draws.begin(), draws.end()), 8);
  EXPECT_EQ(draws.back(), 1);
  EXPECT_EQ(Media().size(), 23u);
  EXPECT_TRUE(loseLists.empty());
}

TEST_F(AddTest, RefusedFilesAreListedOnceAtTheEndByMode) {
  const UnicodeString unsafeVideo = u"bad\xD800.mp4";
  struct Case {
    const char* name;
    Integer mode;
    std::vector<UnicodeString> files;
    std::vector<UnicodeString> inserted;
    std::vector<UnicodeString> refused;
    std::vector<UnicodeString> needAdvanced;  // video clips in the standard mode, listed apart
  };
  const Case cases[] = {
      {"advanced: photos and videos in any script; a name the code page cannot hold only for photos",
       1,
       {u"a.png", u"Фото.png", unsafeVideo, u"视频.mp4", u"notes.txt"},
       {u"a.png", u"Фото.png", u"视频.mp4"},
       {unsafeVideo, u"notes.txt"},
       {}},
      {"standard: photos only",
       0,
       {u"照片.png", u"clip.mp4", u"Фото.jpg", u"notes.txt"},
       {u"照片.png", u"Фото.jpg"},
       {u"notes.txt"},
       {u"clip.mp4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete form;
    form = nullptr;
    loseLists.clear();
    boxes.clear();
    Start(c.mode);
    std::vector<UnicodeString> paths;
    for (const UnicodeString& name : c.files)
      paths.push_back(name == unsafeVideo ? folder.WSub("media/") + name : File(name));
    page->InsertMediaFiles(paths, nullptr);
    Pump();
    EXPECT_EQ(Media(), c.inserted);
    // The refused files: one box, under "INF_NotSupport"; with the clips
    // that need the advanced mode, the same box lists them under their
    // cause.
    const auto path = [&](const UnicodeString& name) {
      return name == unsafeVideo ? folder.WSub("media/") + name : File(name);
    };
    if (c.needAdvanced.empty()) {
      UnicodeString refused = GetLangString(u"INF_NotSupport");
      for (const UnicodeString& name : c.refused) refused += u"\n" + path(name);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text, refused);
      EXPECT_TRUE(loseLists.empty());
    } else {
      EXPECT_TRUE(boxes.empty()) << UTF8Encode(boxes.front().Text);
      ASSERT_EQ(loseLists.size(), 1u);
      EXPECT_EQ(loseLists[0].Description, GetLangString(u"INF_AddProblems"));
      std::vector<UnicodeString> lines{GetLangString(u"INF_NotSupport")};
      for (const UnicodeString& name : c.refused) lines.push_back(WideExtractFileName(path(name)));
      lines.push_back(GetLangString(u"INF_VideoNeedsAdvanced"));
      lines.insert(lines.end(), c.needAdvanced.begin(), c.needAdvanced.end());
      EXPECT_EQ(loseLists[0].Files, lines);
    }
  }
}

// A clip whose pictures decode but whose sound does not is added (its
// pictures can be used) and listed with why; one whose sound goes bad
// after 1.5 s is added and listed with the stretch; one whose frames stop
// at 2 s is added and listed with the stretch; a good clip is not. One
// Add, one box: each cause a heading over its files.
TEST_F(AddTest, AClipWhoseSoundDoesNotDecodeIsAddedAndListed) {
  Start(1);
  std::filesystem::create_directories(folder.Sub("media"));
  const UnicodeString cut = folder.WSub("media/cut.mp4");
  ASSERT_TRUE(mediatest::MakeTestClip(cut, 4));
  ASSERT_TRUE(mediatest::CutClipAt(cut, 2));
  page->InsertMediaFiles({File(u"good.mp4"), UndecodableSound("speech.mp4", true),
                          DamagedSound("part.mp4", 4, 1.5, 1e9, true), cut},
                         nullptr);
  Pump();
  EXPECT_EQ(Media(), (std::vector<UnicodeString>{u"good.mp4", u"speech.mp4", u"part.mp4", u"cut.mp4"}));
  EXPECT_TRUE(boxes.empty()) << UTF8Encode(boxes.front().Text);
  ASSERT_EQ(loseLists.size(), 1u);
  EXPECT_EQ(loseLists[0].Description, GetLangString(u"INF_AddProblems"));
  const std::vector<UnicodeString>& lines = loseLists[0].Files;
  const auto at = [&](const char16_t* id) {
    return std::find(lines.begin(), lines.end(), GetLangString(id)) - lines.begin();
  };
  const auto soundless = at(u"INF_ClipSoundsCannotBeDecoded"), damaged = at(u"INF_ClipSoundsPartlyUndecodable"),
             pictures = at(u"INF_ClipsPicturesPartlyMissing");
  ASSERT_LT(soundless, damaged);
  ASSERT_LT(damaged, pictures);
  ASSERT_LT(pictures + 1, static_cast<std::ptrdiff_t>(lines.size()));
  EXPECT_EQ(soundless, 0);
  EXPECT_EQ(lines[soundless + 1], u"speech.mp4");
  const UnicodeString& part = lines[damaged + 1];
  EXPECT_TRUE(part.starts_with(u"part.mp4 (from 00:00:01.")) << UTF8Encode(part);
  EXPECT_TRUE(part.ends_with(u" to 00:00:04.00)")) << UTF8Encode(part);
  EXPECT_TRUE(lines[pictures + 1].starts_with(u"cut.mp4 (from 00:00:02.00")) << UTF8Encode(lines[pictures + 1]);
}

// A scratch folder that refuses the new photo's pictures (read-only, or on
// a full disk) is told once for the photo, in either mode; the photo is
// still added.
TEST_F(AddTest, AScratchFolderThatRefusesPicturesIsToldOncePerPhoto) {
  const struct {
    const char* name;
    const char* size;
    bool readOnly;
    const char16_t* reason;
  } cases[] = {{"read-only", "1m", true, u"INF_WriteFolderReadOnly"}, {"full", "64k", false, u"INF_WriteDiskFull"}};
  for (Integer mode : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
      delete form;
      form = nullptr;
      Start(mode);
      const UnicodeString photo = File(u"p" + UTF8ToString(std::string(c.name)) + u".png");
      const std::string scratch = UTF8Encode(WideExcludeTrailingBackslash(TempFolder));
      std::filesystem::create_directories(scratch);
      testsupport::TSmallDisk disk(scratch, c.size, c.readOnly);
      if (!disk.Mounted()) GTEST_SKIP() << "a small file system cannot be mounted here (it needs CAP_SYS_ADMIN)";
      // Filled to the last byte.
      if (!c.readOnly) std::ofstream(scratch + "/other.bin", std::ios::binary) << std::string(64 * 1024, 'x');
      boxes.clear();
      page->InsertMediaFiles({photo}, nullptr);
      Pump();
      ASSERT_EQ(boxes.size(), 1u) << UTF8Encode(boxes.empty() ? UnicodeString() : boxes.back().Text);
      EXPECT_NE(boxes[0].Text.find(GetLangString(u"INF_SaveImageLose")), UnicodeString::npos);
      // The reason names the folder (a full disk adds its free space).
      const UnicodeString reason = GetLangString(c.reason);
      EXPECT_NE(boxes[0].Text.find(reason.substr(0, reason.find(u"%s"))), UnicodeString::npos)
          << UTF8Encode(boxes[0].Text);
      EXPECT_NE(boxes[0].Text.find(UTF8ToString(scratch)), UnicodeString::npos) << UTF8Encode(boxes[0].Text);
      EXPECT_EQ(Media().back(), WideExtractFileName(photo));
    }
  }
}

// Photos whose pictures cannot be read (damaged past the header, or a TIFF
// whose stored rows no machine holds, on one whose memory ends at 256 MB a
// request) are named in one box with why, in both modes, and left out; one
// alone is named by its own sentence. They are not listed as unsupported
// as well, and the photos around them come in; a JPEG named ".jfif" is
// one of those.
TEST_F(AddTest, UnreadablePicturesAreNamedInOneBoxAndLeftOut) {
  std::filesystem::create_directories(folder.Sub("media"));
  const UnicodeString damaged = folder.WSub("media/damaged.jpg");
  const encoded::Bytes broken = encoded::DamagedJpeg(64, 48);
  ASSERT_FALSE(broken.empty());
  testsupport::WriteBytes(damaged, std::string(broken.begin(), broken.end()));
  const UnicodeString held = folder.WSub("media/samples.tif");
  const encoded::Bytes samples = encoded::TiffOfManySamples();
  testsupport::WriteBytes(held, std::string(samples.begin(), samples.end()));
  const UnicodeString jfif = folder.WSub("media/good.jfif");
  ASSERT_TRUE(pmtest::MakePicture(jfif, 32, 24));
  for (const Integer mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "standard" : "advanced");
    delete form;
    form = nullptr;
    loseLists.clear();
    boxes.clear();
    Start(mode);
    {
      const testsupport::TFailingAllocations ceiling(testsupport::TFailingAllocations::TAbove{std::size_t(256) << 20});
      page->InsertMediaFiles({File(u"a.png"), damaged, jfif, held, File(u"b.png")}, nullptr);
      Pump();
    }
    EXPECT_EQ(Media(), (std::vector<UnicodeString>{u"a.png", u"good.jfif", u"b.png"}));
    std::vector<UnicodeString> told;
    for (const auto& box : boxes) told.push_back(box.Text);
    // One box, a paragraph a cause.
    EXPECT_EQ(told, (std::vector<UnicodeString>{Format(GetLangString(u"INF_PictureCannotBeRead"), {damaged}) + u"\n\n" +
                                                Format(GetLangString(u"INF_PictureTooCostly"), {held})}));
    EXPECT_TRUE(loseLists.empty());
    boxes.clear();
    page->InsertMediaFiles({damaged}, nullptr);
    Pump();
    told.clear();
    for (const auto& box : boxes) told.push_back(box.Text);
    EXPECT_EQ(told, (std::vector<UnicodeString>{Format(GetLangString(u"INF_PictureCannotBeRead"), {damaged})}));
  }
}

// Photos on disk under names that are not UTF-8 (Latin-1 bytes, a
// sequence cut short), as the file dialog lists them (each byte that is
// not text read as U+FFFD): refused for their names in one box, as several
// or as one, while photos named in UTF-8 are added.
TEST_F(AddTest, PhotosWhoseNamesAreNotTextAreRefusedForTheirNames) {
  std::filesystem::create_directories(folder.Sub("names"));
  const struct {
    const char* onDisk;
    bool text;
  } names[] = {{"caf\xE9.jpg", false}, {"\xE9t\xE9 \xE0 Nice.jpg", false}, {"\xC3(.jpg", false},
               {"caf\xC3\xA9.jpg", true}, {"plain.jpg", true}};
  std::vector<UnicodeString> listed, notText, added;
  for (const auto& n : names) {
    const std::string raw = folder.Sub(std::string("names/") + n.onDisk);
    ASSERT_TRUE(pmtest::MakePicture(folder.WSub(u"names/made.jpg"), 32, 24));
    std::filesystem::rename(folder.Sub("names/made.jpg"), raw);
    const UnicodeString asListed = UTF8ToString(raw);
    listed.push_back(asListed);
    (n.text ? added : notText).push_back(asListed);
  }
  Start(1);
  page->InsertMediaFiles(listed, nullptr);
  Pump();
  EXPECT_EQ(Media(), (std::vector<UnicodeString>{u"caf\u00E9.jpg", u"plain.jpg"}));
  std::vector<UnicodeString> told;
  for (const auto& box : boxes) told.push_back(box.Text);
  UnicodeString several = GetLangString(u"INF_MediaFilesNameNotText");
  for (const UnicodeString& file : notText) several += u"\n" + file;
  EXPECT_EQ(told, std::vector<UnicodeString>{several});
  boxes.clear();
  page->InsertMediaFiles({notText.front()}, nullptr);
  Pump();
  told.clear();
  for (const auto& box : boxes) told.push_back(box.Text);
  EXPECT_EQ(told, std::vector<UnicodeString>{Format(GetLangString(u"INF_MediaFileNameNotText"), {notText.front()})});
}

// A photo whose read at Add was refused for its cost (its decoder stopped
// by the processor-time backstop, as on a busy machine) is told as too
// costly to read, not as damaged, though a read of it now passes: the
// sentence comes from the read that failed.
TEST_F(AddTest, APictureRefusedAsTooCostlyIsToldSoThoughItReadsAgain) {
  Start(1);
  const UnicodeString photo = File(u"a.png");
  static std::uint64_t seconds = 0;
  const TDecodeClock oldClock = SetDecodeBackstopClock([] { return ++seconds * 1000 * 1000 * 1000; });
  GpImage* image = nullptr;
  ASSERT_EQ(GdipLoadImageFromFile(photo.c_str(), &image), Ok);
  GpImage* thumb = nullptr;
  EXPECT_EQ(GdipGetImageThumbnail(image, 64, 64, &thumb, nullptr, nullptr), ValueOverflow);
  if (thumb) GdipDisposeImage(thumb);
  GdipDisposeImage(image);
  SetDecodeBackstopClock(oldClock);
  EXPECT_EQ(MediaFileProblemSentence(photo), Format(GetLangString(u"INF_PictureTooCostly"), {photo}));
}

TEST_F(AddTest, CancelKeepsWhatWasInsertedAndGivesTheWindowBack) {
  Start(1);
  Clips(1);
  // Cancel is pressed while the second new file is counted.
  SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) {
    usage.push_back(N(event));
    if (std::count(usage.begin(), usage.end(), "import_photo_amount") == 2)
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* progress = dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i))) {
          EXPECT_FALSE(form->Enabled()) << "the main window waits while files go in";
          EXPECT_FALSE(page->cbxSlideshowList->Enabled());
          progress->btnCancelClick(progress->btnCancel);
        }
  });
  dialogs->Choose(Files({u"b.png", u"c.png", u"d.png", u"e.png"}));
  page->AddByCommand(6);
  Pump();
  EXPECT_EQ(Media(), (std::vector<UnicodeString>{u"photo0.png", u"b.png", u"c.png"}));
  EXPECT_EQ(CountOf(Mgr()->GetMainRow(0).Get()), 3);
  EXPECT_TRUE(form->Enabled());
  EXPECT_TRUE(page->cbxSlideshowList->Enabled());
  EXPECT_FALSE(ProgressWindowShown());
  // The first new element is selected.
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(Mgr()->GetFocusedItem().Get()), 1);
}

// A song or a clip is judged while the window is served (the progress
// window shown, its bar moving inside the file's share). Cancel pressed
// while one is judged stops its survey: it and the files after it are not
// added, what was added before stays, nothing is told, and the window
// comes back.
TEST_F(AddTest, SoundsAreJudgedWhileTheWindowIsServedAndCancelStopsThere) {
  Start(1);
  Clips(1);
  page->ShowTimelineView();
  const TComPtr<INVControlItem> row = Row(Mgr()->GetAudioRow(0));
  {
    soundchecktest::TSoundCheckLatch latch;
    page->InsertAudioFiles({AudioFile("first.wav", 1)}, row.Get());
    Pump();
    EXPECT_FALSE(latch.ReadOnMainThread);
    ASSERT_EQ(latch.Served.size(), 1u);
    EXPECT_TRUE(latch.Served[0].ProgressShown);
    EXPECT_GT(latch.Served[0].Position, 0);
    EXPECT_LT(latch.Served[0].Position, latch.Served[0].Max);
  }
  ASSERT_EQ(CountOf(Music().Get()), 1);
  {
    soundchecktest::TSoundCheckLatch latch;
    const std::vector<UnicodeString> songs = {AudioFile("a.wav", 1), AudioFile("b.wav", 1), AudioFile("c.wav", 1)};
    latch.CancelIn = songs[1];
    page->InsertAudioFiles(songs, row.Get());
    Pump();
    EXPECT_EQ(latch.Stopped, std::vector<UnicodeString>{songs[1]});
  }
  std::vector<UnicodeString> music;
  for (Integer i = 0; i < CountOf(Music().Get()); ++i)
    music.push_back(WideExtractFileName(GetMediaFileName(ElementAt(Music().Get(), i).Get())));
  std::sort(music.begin(), music.end());  // placed by the play-head, not in the order added
  EXPECT_EQ(music, (std::vector<UnicodeString>{u"a.wav", u"first.wav"}));
  {
    soundchecktest::TSoundCheckLatch latch;
    const UnicodeString clip = File(u"clip.mp4");
    latch.CancelIn = clip;
    page->InsertMediaFiles(Files({u"b.png", u"clip.mp4", u"d.png"}), nullptr);
    Pump();
    EXPECT_FALSE(latch.ReadOnMainThread);
    EXPECT_EQ(latch.Stopped, std::vector<UnicodeString>{clip});
  }
  EXPECT_EQ(Media(), (std::vector<UnicodeString>{u"photo0.png", u"b.png"}));
  EXPECT_TRUE(loseLists.empty());
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(form->Enabled());
  EXPECT_FALSE(ProgressWindowShown());
}

// The user goes on typing while files go in: the keys wait for the Add to
// end and then reach the control that had the focus, whole and in order,
// whether the files are read between the window's steps (photos) or
// judged while the window is served (songs); nothing is cancelled by them.
TEST_F(AddTest, KeysTypedWhileFilesGoInReachTheFieldThatHadTheFocus) {
  Start(1);
  Clips(1);
  page->ShowTimelineView();
  TEdit* field = vcltest::TypingField(form, 20, 120, u"ab");
  Pump();
  ASSERT_EQ(GetFocus(), field->Handle());
  std::vector<std::string> seenDuring;  // the field's text while files went in
  auto typeOn = [&](const char* keys) {
    seenDuring.push_back(N(field->Text()));
    vcltest::TypeKeys(keys);
  };
  bool typed = false;  // while the second photo is counted
  SetReportUsageProc([&](const UnicodeString& event, const UnicodeString&) {
    usage.push_back(N(event));
    if (!typed && std::count(usage.begin(), usage.end(), "import_photo_amount") == 2) {
      typed = true;
      typeOn("cd\re");
    }
  });
  dialogs->Choose(Files({u"b.png", u"c.png", u"d.png", u"e.png"}));
  page->AddByCommand(6);
  Pump();
  EXPECT_EQ(Media(), (std::vector<UnicodeString>{u"photo0.png", u"b.png", u"c.png", u"d.png", u"e.png"}));
  EXPECT_EQ(N(field->Text()), "abcde");
  EXPECT_EQ(GetFocus(), field->Handle());
  {
    soundchecktest::TSoundCheckLatch latch;
    latch.WhileHeld = [&] { typeOn("fg"); };
    field->SetFocus();
    Pump();
    const TComPtr<INVControlItem> row = Row(Mgr()->GetAudioRow(0));
    page->InsertAudioFiles({AudioFile("a.wav", 1), AudioFile("b.wav", 1)}, row.Get());
    Pump();
    EXPECT_TRUE(latch.Stopped.empty());
  }
  EXPECT_EQ(CountOf(Music().Get()), 2);
  EXPECT_EQ(N(field->Text()), "abcdefgfg");
  EXPECT_EQ(GetFocus(), field->Handle());
  EXPECT_EQ(seenDuring, (std::vector<std::string>{"ab", "abcde", "abcde"})) << "no key reached the field early";
  EXPECT_TRUE(boxes.empty());
}

TEST_F(AddTest, AnInsertAtAnItemMovesTheLaterObjectsOfTheOtherTracks) {
  Start(1);
  Clips(3);  // 0-4, 4-8, 8-12 s
  AddSubtitle(1, 1);
  AddSubtitle(6, 1);
  page->RebuildRowsFromDocument();
  const TMediaTime before = Duration();
  TComPtr<INVControlItem> second = ItemAt(Mgr()->GetMainRow(0).Get(), 1);
  page->InsertMediaFiles(Files({u"x.png", u"y.png"}), second.Get());
  Pump();
  EXPECT_EQ(Media(), (std::vector<UnicodeString>{u"photo0.png", u"x.png", u"y.png", u"photo1.png", u"photo2.png"}));
  const TMediaTime grown = Duration() - before;
  ASSERT_GT(grown, 0);
  EXPECT_EQ(StartOf(ElementAt(Subtitles().Get(), 0).Get()), Sec(1)) << "before the insert point";
  EXPECT_EQ(StartOf(ElementAt(Subtitles().Get(), 1).Get()), Sec(6) + grown) << "after it";
  EXPECT_EQ(CountOf(Mgr()->GetMainRow(0).Get()), 5);
  EXPECT_EQ(TNVTimeLineMgr::GetItemStart(ItemAt(Mgr()->GetSubtitleRow(0).Get(), 1).Get()), Sec(6) + grown);
  EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(Mgr()->GetFocusedItem().Get()), 1);
}

// ---- Blank slides -----------------------------------------------------------------------------------------
TEST_F(AddTest, ABlankSlideHasTheProjectsShapeAndIsEditedAtOnce) {
  struct Case {
    Integer aspect;
    std::pair<int, int> size;
  };
  for (const Case& c : {Case{3, {800, 450}}, Case{2, {800, 600}}}) {
    SCOPED_TRACE(c.aspect);
    delete form;
    form = nullptr;
    edited.clear();
    SaveProjectWizardAspect(c.aspect);
    Start(1);
    Clips(2);
    std::set<std::filesystem::path> before;
    std::filesystem::create_directories(UTF8Encode(TempFolder));
    for (const auto& entry : std::filesystem::directory_iterator(UTF8Encode(TempFolder))) before.insert(entry.path());
    page->AddByCommand(5);
    Pump();
    ASSERT_EQ(CountOf(Main().Get()), 3);
    const TComPtr<ITimelineObj> slide = ElementAt(Main().Get(), 2);
    ASSERT_TRUE(slide.As<IColorMedia>());
    // Its picture is the one new 800-wide JPEG in the project's temp folder
    // (beside the slide's thumbnail).
    std::vector<std::pair<int, int>> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(UTF8Encode(TempFolder)))
      if (entry.path().extension() == ".jpg" && !before.count(entry.path())) {
        const std::pair<int, int> size = JpegSize(UTF8ToString(entry.path().string()));
        if (size.first == 800) pictures.push_back(size);
      }
    EXPECT_EQ(pictures, (std::vector<std::pair<int, int>>{c.size}));
    EXPECT_EQ(edited, (std::vector<TTimelineItemKind>{tikMainItem}));
    EXPECT_EQ(TNVTimeLineMgr::GetItemIndex(Mgr()->GetFocusedItem().Get()), 2);
  }
}

// ---- Music ------------------------------------------------------------------------------------------------
TEST_F(AddTest, MusicAfterClipTwoIsPackedOnlyWithTheOption) {
  struct Case {
    bool moveLater;
    std::vector<double> starts;
  };
  // Clips at 0-3, 4-6, 8-10 and 14-16 s; the new 2-s clip goes in at the
  // play-head (11 s), after clip 2.
  const Case cases[] = {
      {true, {0, 4, 8, 10, 12}},
      {false, {0, 4, 8, 11, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moveLater);
    delete form;
    form = nullptr;
    MoveLaterMusic = c.moveLater;
    Start(1);
    Clips(5);
    const double clips[][2] = {{0, 3}, {4, 2}, {8, 2}, {14, 2}};
    for (const auto& clip : clips) {
      const TComPtr<ITimelineObj> audio = Audio("song" + std::to_string(static_cast<int>(clip[1])) + ".wav", clip[1]);
      audio->SetTimes(Sec(clip[0]), Sec(clip[0] + clip[1]));
      Music()->Add(audio.Get());
    }
    page->RebuildRowsFromDocument();
    page->ShowTimelineView();
    page->SetCursorPosition(Sec(11));
    Pump();
    const TComPtr<INVControlItem> last = ItemAt(Mgr()->GetAudioRow(0).Get(), 3);
    page->InsertAudioFiles({AudioFile("new.wav", 2)}, last.Get());
    Pump();
    ASSERT_EQ(CountOf(Music().Get()), 5);
    std::vector<double> starts;
    for (Integer i = 0; i < 5; ++i) {
      const TComPtr<ITimelineObj> clip = ElementAt(Music().Get(), i);
      starts.push_back(static_cast<double>(StartOf(clip.Get())) / kSec);
      EXPECT_EQ(TNVTimeLineMgr::GetItemStart(ItemAt(Mgr()->GetAudioRow(0).Get(), i).Get()), StartOf(clip.Get()));
    }
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(WideExtractFileName(GetMediaFileName(ElementAt(Music().Get(), 3).Get())), u"new.wav");
    EXPECT_TRUE(form->Enabled());
  }
}

// A song of which nothing decodes (its header whole) would play as
// silence: it is refused and listed with why, apart from the others. A
// song that decodes in part (its rest gone after 1.5 s, or its first 7 s
// gone; an MP3 garbled with its frame headers whole, a garbled frame here
// and there decoding as noise) is added, and listed with the stretch that
// does not, whole.
TEST_F(AddTest, MusicFilesAreRefusedByNameFirstThenByFormatThenBySound) {
  Start(1);
  Clips(2);
  page->ShowTimelineView();
  const UnicodeString badName = folder.WSub("media/") + u"bad\xDC00.wav";
  page->InsertAudioFiles({AudioFile("ok.wav", 1), File(u"notes.txt"), badName, UndecodableSound("silent.m4a"),
                          DamagedSound("rest.m4a", 4, 1.5, 1e9), DamagedSound("start.m4a", 10, 0, 7),
                          DamagedSound("start.mp3", 30, 0, 7), DamagedSound("rest.mp3", 30, 1.5, 1e9)},
                         Row(Mgr()->GetAudioRow(0)).Get());
  Pump();
  EXPECT_EQ(CountOf(Music().Get()), 5);
  ASSERT_EQ(loseLists.size(), 4u);
  EXPECT_EQ(loseLists[3].Description, GetLangString(u"INF_SoundsPartlyUndecodable"));
  // Each file with its one stretch, within the box's hundredth and the
  // sound's frame of where its damage lies (a build names the same).
  const struct {
    const char* File;
    double From, To;
  } partly[] = {{"rest.m4a", 1.5, 4}, {"start.m4a", 0, 7}, {"start.mp3", 0, 7}, {"rest.mp3", 1.5, 30}};
  ASSERT_EQ(loseLists[3].Files.size(), std::size(partly));
  for (std::size_t i = 0; i < std::size(partly); ++i)
    ExpectListedStretch(loseLists[3].Files[i], partly[i].File, partly[i].From, partly[i].To, 0.04);
  EXPECT_EQ(loseLists[0].Description, GetLangString(u"INF_NotSupportUnicodeFile"));
  EXPECT_EQ(loseLists[0].Files, (std::vector<UnicodeString>{WideExtractFileName(badName)}));
  EXPECT_EQ(loseLists[1].Description, GetLangString(u"INF_NotSupport"));
  EXPECT_EQ(loseLists[1].Files, (std::vector<UnicodeString>{u"notes.txt"}));
  EXPECT_EQ(loseLists[2].Description, GetLangString(u"INF_SoundsCannotBeDecoded"));
  EXPECT_EQ(loseLists[2].Files, (std::vector<UnicodeString>{u"silent.m4a"}));
}

// The damaged songs of the table a build is judged by (OGG pages and FLAC
// frames dropped, an MP3 whose first frames lost their headers or that was
// cut short, many short dropouts, a garbled rest) are added and listed with
// the stretch a build that uses it fails on; good songs of every kind the
// program takes are added with no word.
TEST_F(AddTest, ListsTheStretchesABuildWouldFailOn) {
  Start(1);
  Clips(2);
  page->ShowTimelineView();
  std::vector<UnicodeString> files;
  for (const TDamagedSongCase& song : DamagedSongs()) files.push_back(MakeDamagedSong(song));
  for (const char* file : {"good.mp3", "good.wav", "good.m4a", "good.wma", "good.ogg", "good.flac"}) {
    files.push_back(folder.WSub(std::string("media/") + file));
    ASSERT_TRUE(pmtest::MakeMarkedSong(files.back(), 3));
  }
  const std::vector<UnicodeString> listed = AddSongsListedPartly(files, DamagedSongs().size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const TDamagedSongCase& song = DamagedSongs()[i];
    SCOPED_TRACE(song.Name);
    ExpectListedStretch(listed[i], song.File, song.MissingFrom, song.MissingTo, song.Slack);
  }
}

// Songs garbled in their middle (2 s to 8 s of 10), as a scratched or
// badly copied file is. MP3s with their frames' headers kept (garbled
// frames still decode, some as noise) and with the headers gone too (the
// demuxer then finds frames only here and there inside, or none, and a
// seek into the stretch lands past it), at 44.1 and 22.05 kHz, of one bit
// rate and variable; AAC, WMA (whose demuxer drops the garbled packets:
// the sound after them is stamped late) and FLAC. Add lists each with the
// stretch a build fails on, whole (not a part of it, not on to the song's
// end, not from a little before), to the hundredth the box gives.
TEST_F(AddTest, MusicGarbledInTheMiddleIsListedWithTheStretchABuildFailsOn) {
  Start(1);
  Clips(2);
  page->ShowTimelineView();
  const struct {
    const char* File;
    std::vector<std::string> Encode;
    int Keep;  // bytes of each garbled packet left whole (4: its header)
  } songs[] = {
      {"cbr-headers.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 4},
      {"cbr-no-headers.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 0},
      {"mono-headers.mp3", {"-c:a", "libmp3lame", "-ac", "1", "-b:a", "128k"}, 4},
      {"22k-headers.mp3", {"-c:a", "libmp3lame", "-ar", "22050", "-ac", "1", "-b:a", "64k"}, 4},
      {"22k-no-headers.mp3", {"-c:a", "libmp3lame", "-ar", "22050", "-ac", "1", "-b:a", "64k"}, 0},
      {"vbr-headers.mp3", {"-c:a", "libmp3lame", "-q:a", "2"}, 4},
      {"aac.m4a", {"-c:a", "aac", "-b:a", "128k"}, 0},
      {"wma.wma", {"-c:a", "wmav2", "-b:a", "128k"}, 0},
      {"flac.flac", {"-c:a", "flac"}, 0},
  };
  std::vector<UnicodeString> files;
  std::filesystem::create_directories(folder.Sub("media"));
  for (const auto& song : songs) {
    const std::string path = folder.Sub(std::string("media/") + song.File);
    std::vector<std::string> args = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=10"};
    args.insert(args.end(), song.Encode.begin(), song.Encode.end());
    args.push_back(path);
    TChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({FindProgram("ffmpeg"), args}, nullptr, error) && child.Wait() == 0) << song.File;
    files.push_back(UTF8ToString(path));
    ASSERT_TRUE(pmtest::ScramblePackets(files.back(), true, 1, 2, 8, song.Keep)) << song.File;
  }
  const std::vector<UnicodeString> listed = AddSongsListedPartly(files, std::size(songs));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const media::TSoundStretch build = StretchABuildFailsOn(files[i]);
    ExpectListedStretch(listed[i], songs[i].File, double(build.From) / 1e7, double(build.To) / 1e7, 0.01);
    EXPECT_NEAR(double(build.From) / 1e7, 2, 0.1) << songs[i].File;
    EXPECT_NEAR(double(build.To) / 1e7, 8, 0.3) << songs[i].File;
  }
}

// ---- Subtitles --------------------------------------------------------------------------------------------
TEST_F(AddTest, ANewSubtitleFitsBeforeTheNextOne) {
  TMediaTime defaultLength = 0;
  {
    TComPtr<ISubtitle> probe;
    ASSERT_TRUE(CreateSubtitle(probe));
    TMediaTime start = 0, stop = 0;
    probe.As<ITimelineObj>()->GetTimes(&start, &stop);
    defaultLength = stop - start;
  }
  struct Case {
    const char* name;
    double next;  // start of the later subtitle, 0 for none
    bool added;
    TMediaTime length;
  };
  const Case cases[] = {
      {"half a second before the next: refused", 2.5, false, 0},
      {"two seconds before the next: as long as the room", 4, true, Sec(2)},
      {"no later subtitle: the default length", 0, true, defaultLength},
  };
  int editorRuns = 0;
  SetShowTrackSubtitleEditorProc([&](TComponent*, ISubtitle* subtitle, Integer) {
    ++editorRuns;
    subtitle->SetText(u"New");
    return 1;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete form;
    form = nullptr;
    boxes.clear();
    editorRuns = 0;
    Start(1);
    Clips(3);
    if (c.next > 0) AddSubtitle(c.next, 1);
    page->RebuildRowsFromDocument();
    page->ShowTimelineView();
    page->SetCursorPosition(Sec(2));
    Pump();
    const Integer before = CountOf(Subtitles().Get());
    EXPECT_EQ(page->InsertAtItem(Row(Mgr()->GetSubtitleRow(0)).Get()), c.added);
    Pump();
    EXPECT_EQ(CountOf(Subtitles().Get()), before + (c.added ? 1 : 0));
    EXPECT_EQ(editorRuns, c.added ? 1 : 0);
    if (c.added) {
      const TComPtr<ITimelineObj> made = ElementAt(Subtitles().Get(), 0);
      EXPECT_EQ(StartOf(made.Get()), Sec(2));
      EXPECT_EQ(StopOf(made.Get()) - StartOf(made.Get()), c.length);
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Text, Format(GetLangString(u"Slideshow.SubtitleInsertNoTime"), {1}));
    }
  }
}

TEST_F(AddTest, AtASubtitleItsEditorRunsAndAClearedTextDeletesOnlyIt) {
  Start(1);
  Clips(3);
  AddSubtitle(1, 1, u"one");
  AddSubtitle(3, 1, u"two");
  AddSubtitle(5, 1, u"three");
  page->RebuildRowsFromDocument();
  page->ShowTimelineView();
  const TComPtr<INVItemList> row = Mgr()->GetSubtitleRow(0);
  row->SelectAll();
  page->SetCursorPosition(Sec(3.5));
  Pump();
  std::vector<UnicodeString> seen;
  UnicodeString answer = u"TWO";
  SetShowTrackSubtitleEditorProc([&](TComponent*, ISubtitle* subtitle, Integer) {
    WideString text;
    subtitle->GetText(&text);
    seen.push_back(text);
    WideString picture;
    subtitle->GetEditorPicture(&picture);
    EXPECT_TRUE(WideFileExists(picture)) << "the snapshot at the play-head is behind the text";
    subtitle->SetText(answer);
    return 1;
  });
  EXPECT_FALSE(page->InsertAtItem(ItemAt(row.Get(), 1).Get()));
  Pump();
  ASSERT_EQ(CountOf(Subtitles().Get()), 3);

  answer = u"";
  EXPECT_FALSE(page->InsertAtItem(Row(row).Get()));
  Pump();
  EXPECT_EQ(seen, (std::vector<UnicodeString>{u"two", u"TWO"}));
  ASSERT_EQ(CountOf(Subtitles().Get()), 2);
  EXPECT_EQ(CountOf(row.Get()), 2);
  WideString first, last;
  TComPtr<ITimelineObj>(ElementAt(Subtitles().Get(), 0)).As<ISubtitle>()->GetText(&first);
  TComPtr<ITimelineObj>(ElementAt(Subtitles().Get(), 1)).As<ISubtitle>()->GetText(&last);
  EXPECT_EQ(first, u"one");
  EXPECT_EQ(last, u"three");
  EXPECT_TRUE(boxes.empty()) << "nothing is asked";
}

// ---- Voice-over -------------------------------------------------------------------------------------------
TEST_F(AddTest, VoiceOverNeedsARecorderContentAndADevice) {
  Start(1);
  page->ShowTimelineView();
  struct TRun {
    TMediaTime start;
    Integer aspect;
  };
  std::vector<TRun> runs;
  bool device = false;
  SetHasAudioRecordingDeviceProc([&] { return device; });

  // Nothing plugged in: Voice Over stays disabled even with content.
  Clips(3);
  page->UpdateButtons();
  EXPECT_FALSE(page->CanRecordVoice());
  EXPECT_FALSE(page->btnTimeline_AddRecord->Enabled());

  SetShowVoiceOverRecorderProc([&](ITimeline*, TNVTimelineService*, Integer aspect, TMediaTime start) {
    runs.push_back({start, aspect});
  });
  page->UpdateButtons();
  EXPECT_TRUE(page->CanRecordVoice());
  EXPECT_TRUE(page->btnTimeline_AddRecord->Enabled());

  // No device: the message, no recording.
  page->SetCursorPosition(Sec(5));
  page->AddByCommand(4);
  Pump();
  EXPECT_TRUE(runs.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, GetLangString(u"INF_NoRecordingDevice"));

  // With a device the recorder runs at the play-head.
  device = true;
  page->AddByCommand(4);
  Pump();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].start, Sec(5));
  EXPECT_EQ(runs[0].aspect, page->WideAspect() ? 3 : 2);
  EXPECT_EQ(Mgr()->GetCursorTime(), Sec(5));

  // A play-head at the end records from the start.
  page->SetCursorPosition(Duration());
  EXPECT_EQ(page->GetInsertTime(), 0);
}

TEST_F(AddTest, VoiceOverIsDisabledOnAnEmptySlideshow) {
  Start(1);
  SetShowVoiceOverRecorderProc([](ITimeline*, TNVTimelineService*, Integer, TMediaTime) {});
  SetHasAudioRecordingDeviceProc([] { return true; });
  page->UpdateButtons();
  EXPECT_FALSE(page->CanRecordVoice());
  EXPECT_FALSE(page->btnTimeline_AddRecord->Enabled());
  EXPECT_FALSE(page->RecordVoiceOverAt(nullptr, 0));
}

}  // namespace

namespace {

// Clips whose frames end early (a download that stopped, the length told
// by the header or the Segment whole) or whose frames are garbled over a
// stretch are added and listed with the stretches, as a build would tell
// them; a whole clip, and one whose frames over a stretch were never
// written (an AVI's empty chunks: the frame before held), are not.
TEST_F(AddTest, ClipsWithoutFramesOverAStretchAreAddedAndListed) {
  Start(1);
  std::filesystem::create_directories(folder.Sub("media"));
  const UnicodeString cut = folder.WSub("media/cut.mp4"), cutMkv = folder.WSub("media/cut.mkv"),
                      garbled = folder.WSub("media/garbled.avi"), held = folder.WSub("media/held.avi"),
                      whole = folder.WSub("media/whole.mkv");
  ASSERT_TRUE(mediatest::MakeTestClip(cut, 4));
  ASSERT_TRUE(mediatest::CutClipAt(cut, 2));
  ASSERT_TRUE(mediatest::MakeTestClip(cutMkv, 4));
  ASSERT_TRUE(mediatest::CutClipAt(cutMkv, 2));
  ASSERT_TRUE(mediatest::MakeTestClip(garbled, 4));
  ASSERT_TRUE(mediatest::GarbleClipPictures(garbled, 1, 2.5));
  ASSERT_TRUE(mediatest::MakeTestClip(held, 4, false, 1, 2.5));
  ASSERT_TRUE(mediatest::MakeTestClip(whole, 4));
  page->InsertMediaFiles({cut, cutMkv, garbled, held, whole}, nullptr);
  Pump();
  EXPECT_EQ(Media(), (std::vector<UnicodeString>{u"cut.mp4", u"cut.mkv", u"garbled.avi", u"held.avi", u"whole.mkv"}));
  ASSERT_EQ(loseLists.size(), 1u);
  EXPECT_EQ(loseLists[0].Description, GetLangString(u"INF_ClipsPicturesPartlyMissing"));
  ASSERT_EQ(loseLists[0].Files.size(), 3u);
  // To the end of the clip as its header tells it (its last frame's start
  // or end, by container).
  for (int i : {0, 1})
    EXPECT_TRUE(loseLists[0].Files[i] == (i ? u"cut.mkv" : u"cut.mp4") + UnicodeString(u" (from 00:00:02.00 to 00:00:04.00)") ||
                loseLists[0].Files[i] == (i ? u"cut.mkv" : u"cut.mp4") + UnicodeString(u" (from 00:00:02.00 to 00:00:03.96)"))
        << UTF8Encode(loseLists[0].Files[i]);
  // Its last garbled frame starts at 2.48 s.
  EXPECT_EQ(loseLists[0].Files[2], u"garbled.avi (from 00:00:01.00 to 00:00:02.52)") << UTF8Encode(loseLists[0].Files[2]);
}

// Clips as phones, screen recorders, camcorders and encoders make them
// (a dropping frame rate with B-frames, held frames, sound running on after
// the pictures, program and transport streams) are added, none of them
// listed for its pictures.
TEST_F(AddTest, HonestClipsOfEveryKindAreAddedWithoutListingTheirPictures) {
  Start(1);
  std::filesystem::create_directories(folder.Sub("media"));
  std::vector<UnicodeString> files, names;
  for (const mediatest::THonestClip& clip : mediatest::HonestClips()) {
    files.push_back(folder.WSub(std::string("media/") + clip.Name));
    names.push_back(UTF8ToString(clip.Name));
    ASSERT_TRUE(mediatest::MakeHonestClip(clip, files.back())) << clip.Name;
  }
  page->InsertMediaFiles(files, nullptr);
  Pump();
  EXPECT_EQ(Media(), names);
  for (const TLoseList& list : loseLists)
    if (list.Description == GetLangString(u"INF_ClipsPicturesPartlyMissing"))
      for (const UnicodeString& line : list.Files) ADD_FAILURE() << "listed: " << UTF8Encode(line);
}

}  // namespace
