// The organize page's media commands on a real project in the default skin:
// add and insert runs through the scripted open dialog (with their style
// keys, refusals, cover and cancel), deleting with and without the question,
// turning a photo that stays turned after Save As and reopening, files
// dropped from a file manager, dragging in the strip, the commands that
// wait for the editor and the device windows, and an edit reaching the cover.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <tuple>
#include <fstream>
#include <functional>
#include <memory>

#include "../gdiplus/EncodedPictures.h"
#include "companions/PictureEdit/JpegFixtures.h"
#include "FailingAllocations.h"
#include "TestSupport.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "organize/OrganizeCommandsSupport.h"
#include "organize/OrganizeMediaOps.h"
#include "organize/SlideThumb.h"
#include "controls/ControlsTestSupport.h"
#include "resources/ImportMgr.h"
#include "app/ClipEditorLink.h"
#include "model/ProgressMsgForm.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"
#include "gdiplus/JpegScanLimit.h"
#include "projectmodel/ModelTestSupport.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/OrganizeSlideshowServer.h"
#include "core/StartupPaths.h"
#include "model/ProjectFrontHooks.h"
#include "controls/GlobalHelpers.h"
#include "core/DiskSpace.h"
#include "model/MediaFileProblems.h"

#include "../model/SoundCheckLatch.h"

// Last: it defines names the platform headers above use for their own.
#include "SmallDisk.h"

namespace {

using namespace organizetest;
using TNames = std::vector<std::string>;

class OrganizeMediaTest : public OrganizeCommandsTest {
protected:
  // A slideshow holding the named media (photos, ".mp4" clips), the page entered.
  void Start(Integer mode, const TNames& names) {
    NewProject(mode);
    std::vector<UnicodeString> files;
    for (const std::string& name : names) files.push_back(Media(name));
    if (!files.empty()) AddMedia(files);
    Page()->EnterStage();
    Pump();
  }
  UnicodeString Media(const std::string& name) {
    return name.find(".mp4") != std::string::npos ? Clip(name, 2) : Photo(name, 32, 24);
  }
  std::vector<UnicodeString> MediaFiles(const TNames& names) {
    std::vector<UnicodeString> files;
    for (const std::string& name : names) files.push_back(Media(name));
    return files;
  }
  // A photo of width x height whose left half is red and right half blue.
  UnicodeString SplitPhoto(int width, int height) {
    std::vector<std::uint32_t> halves(size_t(width * height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) halves[size_t(y * width + x)] = x < width / 2 ? 0xFFE01010u : 0xFF1010E0u;
    const UnicodeString split = folder.WSub("media/split.png");
    EXPECT_TRUE(pmtest::SavePixels(split, width, height, halves));
    return split;
  }
  void ExpectStripIsDocument() {
    EXPECT_EQ(StripCaptions(), DocumentMedia());
    for (int i = 0; i < page->pvMediaFilesShow->Items()->Count(); ++i)
      EXPECT_EQ(TOrganizeFrame::ItemElement(page->pvMediaFilesShow->Items()->GetItem(i)),
                CurrentMediaAt(*doc, i).Get())
          << i;
  }
};

TEST_F(OrganizeMediaTest, InsertingTwoBeforeTheSelectedThirdItem) {
  Start(1, {"a.png", "b.png", "c.png", "d.png", "e.png"});
  SelectItems({3});
  dialogs->Choose(MediaFiles({"x.png", "y.mp4"}));
  page->miInsertPhotosClick(nullptr);
  Pump();
  EXPECT_EQ(StripCaptions(), (TNames{"a.png", "b.png", "c.png", "x.png", "y.mp4", "d.png", "e.png"}));
  ExpectStripIsDocument();
  EXPECT_EQ(SelectedItems(), (std::vector<int>{3}));
  EXPECT_EQ(page->CurrentMediaIndex(), 3);
  EXPECT_EQ(page->InsertIndex(), -1);
  EXPECT_EQ(Count("add_media_menu"), 1);
  EXPECT_EQ(Count("import_photo_amount"), 1);
  EXPECT_EQ(Count("import_video_amount"), 1);
}

TEST_F(OrganizeMediaTest, AStandardRunRefusesClipsDrawsItsKeysAndMakesTheFirstPhotoTheCover) {
  std::vector<Integer> draws;
  SetRandomNonZeroProc([&](Integer max) {
    draws.push_back(max);
    return max;
  });
  Start(0, {});
  // A clip first: refused as needing the advanced mode, and the first photo
  // placed is the cover.
  dialogs->Choose(MediaFiles({"clip.mp4", "a.png", "b.png", "c.png"}));
  page->btnAddFilesClick(page->btnAddFiles);
  Pump();
  EXPECT_EQ(StripCaptions(), (TNames{"a.png", "b.png", "c.png"}));
  ExpectStripIsDocument();
  // Keys from the files left, none for the refused clip.
  EXPECT_EQ(draws, (std::vector<Integer>{3, 2, 1}));
  ASSERT_EQ(loseLists.size(), 1u);
  EXPECT_EQ(loseLists[0].Description, N(GetLangString(u"INF_VideoNeedsAdvanced")));
  EXPECT_EQ(loseLists[0].Files, (TNames{"clip.mp4"}));
  EXPECT_EQ(doc->GetSlideshowThumbMode(0), 1);
  EXPECT_EQ(doc->GetSlideshowThumbPath(0), Media("a.png"));
  EXPECT_EQ(SelectedItems(), (std::vector<int>{0}));
  EXPECT_EQ(Count("add_media_btn"), 1);

  // Twenty more: no key above 8.
  draws.clear();
  TNames many;
  for (int i = 0; i < 20; ++i) many.push_back("m" + std::to_string(i) + ".png");
  dialogs->Choose(MediaFiles(many));
  page->miAddMediaClick(nullptr);
  Pump();
  ASSERT_EQ(draws.size(), 20u);
  EXPECT_EQ(*std::max_element(draws.begin(), draws.end()), 8);
  EXPECT_EQ(page->pvMediaFilesShow->Items()->Count(), 23);
  ExpectStripIsDocument();
}

// The extensions the photo dialogs offer (their patterns, "*.*" aside).
std::vector<UnicodeString> OfferedPhotoExtensions() {
  std::vector<UnicodeString> offered;
  for (const UnicodeString& filter :
       {GetImportFilter(TImportKind::Photo), GetLangString(u"Const_PhotoFilter")}) {
    for (size_t at = filter.find(u"*."); at != UnicodeString::npos; at = filter.find(u"*.", at + 2)) {
      size_t end = at + 1;
      while (end < filter.size() && filter[end] != u';' && filter[end] != u'|' && filter[end] != u' ' &&
             filter[end] != u')' && filter[end] != u',')
        ++end;
      const UnicodeString ext = LowerCase(filter.substr(at + 1, end - at - 1));
      if (ext != u".*" && std::find(offered.begin(), offered.end(), ext) == offered.end()) offered.push_back(ext);
    }
  }
  return offered;
}

// Every extension the photo dialogs offer, given a valid picture of its
// kind (a JPEG named ".jfif" among them), is added by the Add command in
// both modes with its thumbnail, and nothing is told.
class OfferedPhotoAddTest : public OrganizeMediaTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(OfferedPhotoAddTest, EveryOfferedExtensionIsAdded) {
  Start(GetParam(), {});
  const struct {
    const char16_t* ext;
    const CLSID* encoder;
  } kinds[] = {{u".jpg", &EncoderClsidJPEG}, {u".jpeg", &EncoderClsidJPEG}, {u".jpe", &EncoderClsidJPEG},
               {u".jfif", &EncoderClsidJPEG}, {u".png", &EncoderClsidPNG},   {u".bmp", &EncoderClsidBMP},
               {u".gif", &EncoderClsidGIF},   {u".tif", &EncoderClsidTIFF},  {u".tiff", &EncoderClsidTIFF}};
  std::filesystem::create_directories(folder.Sub("media"));
  std::vector<UnicodeString> files;
  TNames names;
  const std::vector<std::uint32_t> pixels(32 * 24, 0xFF3080C0u);
  for (const UnicodeString& ext : OfferedPhotoExtensions()) {
    const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return ext == k.ext; });
    if (kind == std::end(kinds)) {
      ADD_FAILURE() << "offered without a picture kind of the test: " << N(ext);
      continue;
    }
    const std::string name = "offered" + N(ext);
    const UnicodeString path = folder.WSub("media/" + name);
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(32, 24, 32 * 4, PixelFormat32bppARGB,
                                        reinterpret_cast<const std::uint8_t*>(pixels.data()), &bitmap),
              Ok);
    EXPECT_EQ(GdipSaveImageToFile(bitmap, path.c_str(), kind->encoder, nullptr), Ok) << name;
    GdipDisposeImage(bitmap);
    files.push_back(path);
    names.push_back(name);
  }
  ASSERT_FALSE(files.empty());
  boxes.clear();
  dialogs->Choose(files);
  page->btnAddFilesClick(page->btnAddFiles);
  Pump();
  EXPECT_TRUE(boxes.empty()) << N(boxes.empty() ? UnicodeString() : boxes.front().Text);
  EXPECT_TRUE(loseLists.empty());
  EXPECT_EQ(StripCaptions(), names);
  ExpectStripIsDocument();
  for (Integer i = 0; i < Integer(files.size()); ++i)
    EXPECT_FALSE(EndsText(LoseBitmapName, GetObjectThumbnailPath(CurrentMediaAt(*doc, i).Get()))) << names[size_t(i)];
}

INSTANTIATE_TEST_SUITE_P(Modes, OfferedPhotoAddTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<Integer>& mode) {
                           return std::string(mode.param == 0 ? "Standard" : "Advanced");
                         });

// Photos added that cannot be read (damaged past their header, a JPEG of
// more scans than the decoders take, a TIFF whose stored rows no machine
// holds on one whose memory ends at 256 MB a request) are named in one box
// with why, in both modes, and left out; the box about a picture that could
// not be saved is not shown for them, and the photos around them come in
// as they are.
class UnreadablePhotoAddTest : public OrganizeMediaTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(UnreadablePhotoAddTest, AllAreNamedInOneBoxWithWhyAndLeftOut) {
  Start(GetParam(), {});
  std::filesystem::create_directories(folder.Sub("media"));
  // Damaged past its header: its second scan asks for a band no JPEG has.
  const UnicodeString damaged = folder.WSub("media/damaged.jpg");
  const encoded::Bytes broken = encoded::DamagedJpeg(64, 48);
  ASSERT_FALSE(broken.empty());
  testsupport::WriteBytes(damaged, std::string(broken.begin(), broken.end()));
  const UnicodeString scans = folder.WSub("media/scans.jpg");
  const encoded::Bytes many = encoded::FlatJpegOfScans(64, 48, JpegScanLimit + 1);
  testsupport::WriteBytes(scans, std::string(many.begin(), many.end()));
  const UnicodeString held = folder.WSub("media/samples.tif");
  const encoded::Bytes samples = encoded::TiffOfManySamples();
  testsupport::WriteBytes(held, std::string(samples.begin(), samples.end()));
  // Its every row converted pixel by pixel, all its strips one stored row.
  const UnicodeString converted = folder.WSub("media/logluv.tif");
  const encoded::Bytes logluv = encoded::SharedRowTiff(encoded::TConvertedKind::LogLuv, 8192, 16384);
  testsupport::WriteBytes(converted, std::string(logluv.begin(), logluv.end()));
  boxes.clear();
  dialogs->Choose({Media("a.png"), damaged, scans, held, converted, Media("b.png")});
  {
    const testsupport::TFailingAllocations ceiling(testsupport::TFailingAllocations::TAbove{std::size_t(256) << 20});
    page->btnAddFilesClick(page->btnAddFiles);
    Pump();
  }
  // One box, a paragraph a cause in the order met: the two too costly to
  // read listed together.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), N(Format(GetLangString(u"INF_PictureCannotBeRead"), {damaged}) + u"\n\n" +
                                Format(GetLangString(u"INF_PictureTooManyScans"), {scans}) + u"\n\n" +
                                GetLangString(u"INF_PicturesTooCostly") + u"\n" + held + u"\n" + converted));
  EXPECT_FALSE(Showed(u"INF_SaveImageLose"));
  EXPECT_TRUE(loseLists.empty()) << "not listed as unsupported as well";
  EXPECT_EQ(StripCaptions(), (TNames{"a.png", "b.png"}));
  ExpectStripIsDocument();
}

INSTANTIATE_TEST_SUITE_P(Modes, UnreadablePhotoAddTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<Integer>& mode) {
                           return std::string(mode.param == 0 ? "Standard" : "Advanced");
                         });

// One Add, one box, whether the files come from the Add dialog or a drop,
// in both modes: a file named as a photo whose bytes are no picture (a text
// file named .png) is one more picture that cannot be read, and a file of a
// kind the run does not take is one more cause of the same list, never a
// box of its own.
class OneBoxAddTest : public OrganizeMediaTest,
                      public ::testing::WithParamInterface<std::tuple<Integer, bool>> {};

TEST_P(OneBoxAddTest, WhatARunCannotTakeIsToldInOneBox) {
  const auto [mode, dropped] = GetParam();
  Start(mode, {"a.png"});
  const UnicodeString text = folder.WSub("media/text.png"), damaged = folder.WSub("media/damaged.jpg");
  const UnicodeString notes = folder.WSub("media/notes.xyz");
  testsupport::WriteBytes(text, "just some text, no picture");
  const encoded::Bytes broken = encoded::DamagedJpeg(64, 48);
  testsupport::WriteBytes(damaged, std::string(broken.begin(), broken.end()));
  testsupport::WriteBytes(notes, "notes");
  const std::vector<UnicodeString> files = {text, Media("b.png"), damaged, notes};
  boxes.clear();
  if (dropped) {
    std::string list;
    for (const UnicodeString& file : files) list += "file://" + N(file) + "\r\n";
    const TPoint below = page->pvMediaFilesShow->ClientToScreen(TPoint(page->pvMediaFilesShow->Width() - 5, 5));
    ASSERT_TRUE(Headless()->DropUris(below.X, below.Y, list));
  } else {
    dialogs->Choose(files);
    page->btnAddFilesClick(page->btnAddFiles);
  }
  Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), N(GetLangString(u"INF_PicturesCannotBeRead") + u"\n" + text + u"\n" + damaged +
                                u"\n\n" + GetLangString(u"INF_NotSupport") + u"\n" + notes));
  EXPECT_TRUE(loseLists.empty()) << "no list of its own";
  EXPECT_EQ(StripCaptions(), (TNames{"a.png", "b.png"}));
  ExpectStripIsDocument();
}

INSTANTIATE_TEST_SUITE_P(ModesAndWays, OneBoxAddTest,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Integer, bool>>& p) {
                           return std::string(std::get<0>(p.param) == 0 ? "Standard" : "Advanced") +
                                  (std::get<1>(p.param) ? "Drop" : "Add");
                         });

// A video clip whose container opens but whose frames do not decode is
// named once with why; it is not told as a picture that could not be
// saved (nor with a system error that is not its own).
TEST_F(OrganizeMediaTest, AnUndecodableClipIsNamedWithWhy) {
  Start(1, {});
  const UnicodeString clip = UndecodableClip("noise.mp4");
  boxes.clear();
  dialogs->Choose({Media("a.png"), clip});
  page->btnAddFilesClick(page->btnAddFiles);
  Pump();
  ASSERT_EQ(boxes.size(), 1u) << N(boxes.empty() ? UnicodeString() : boxes.back().Text);
  EXPECT_EQ(N(boxes[0].Text), N(Format(GetLangString(u"INF_VideoCannotBeDecoded"), {clip})));
  EXPECT_EQ(StripCaptions(), (TNames{"a.png", "noise.mp4"}));
}

// A clip whose pictures decode but whose sound does not is added and
// listed with why; a clip whose pictures do not decode is named with its
// cause (its sound is not told again). One Add, one box: each cause a
// heading over its files.
TEST_F(OrganizeMediaTest, AClipWhoseSoundDoesNotDecodeIsAddedAndListed) {
  Start(1, {});
  const UnicodeString noise = UndecodableClip("noise.mp4");
  const UnicodeString speech = UndecodableSound("speech.mp4", true);
  boxes.clear();
  dialogs->Choose({noise, speech});
  page->btnAddFilesClick(page->btnAddFiles);
  Pump();
  EXPECT_TRUE(boxes.empty()) << N(boxes.front().Text);
  ASSERT_EQ(loseLists.size(), 1u);
  EXPECT_EQ(loseLists[0].Description, N(GetLangString(u"INF_AddProblems")));
  // The box's first line is the clip's own sentence (its first line).
  const UnicodeString sentence = Format(GetLangString(u"INF_VideoCannotBeDecoded"), {noise});
  const UnicodeString firstLine = sentence.substr(0, sentence.find(u'\n'));
  EXPECT_EQ(loseLists[0].Files, (TNames{N(WideExtractFileName(firstLine)), "noise.mp4",
                                        N(GetLangString(u"INF_ClipSoundsCannotBeDecoded")), "speech.mp4"}));
  EXPECT_EQ(StripCaptions(), (TNames{"noise.mp4", "speech.mp4"}));
}

// A clip's sound is judged while the page is served (the progress window
// shown, its bar moving inside the clip's share); Cancel pressed while it
// is judged stops there: the photo before it stays, the clip and the
// photo after it are not added, and nothing is told.
TEST_F(OrganizeMediaTest, AClipsSoundIsJudgedWhileServedAndCancelStopsThere) {
  Start(1, {});
  const UnicodeString clip = Clip("clip.mp4", 2);
  soundchecktest::TSoundCheckLatch latch;
  latch.CancelIn = clip;
  boxes.clear();
  dialogs->Choose({Media("a.png"), clip, Media("b.png")});
  page->btnAddFilesClick(page->btnAddFiles);
  Pump();
  EXPECT_FALSE(latch.ReadOnMainThread);
  ASSERT_EQ(latch.Served.size(), 1u);
  EXPECT_TRUE(latch.Served[0].ProgressShown);
  EXPECT_GT(latch.Served[0].Position, latch.Served[0].Max / 3);
  EXPECT_LT(latch.Served[0].Position, latch.Served[0].Max * 2 / 3);
  EXPECT_EQ(latch.Stopped, std::vector<UnicodeString>{clip});
  EXPECT_TRUE(boxes.empty()) << N(boxes.front().Text);
  EXPECT_TRUE(loseLists.empty());
  EXPECT_EQ(StripCaptions(), (TNames{"a.png"}));
  EXPECT_EQ(DocumentMedia(), (TNames{"a.png"}));
}

// Pictures that cannot be written at Add (the scratch folder gone,
// read-only, or on a full disk) say why their folder refused them, once for
// the whole Add of two photos in either mode (not again for the second
// photo, nor for the slideshow's cover); the files are still added.
class UnwritablePictureAddTest : public OrganizeMediaTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(UnwritablePictureAddTest, APictureThatCannotBeWrittenSaysWhyOnce) {
  Start(GetParam(), {});
  const std::string scratch = N(WideExcludeTrailingBackslash(TempFolder));
  const UnicodeString wscratch = UTF8ToString(scratch);
  const struct {
    const char* name;
    std::function<std::unique_ptr<testsupport::TSmallDisk>()> fault;
    std::function<UnicodeString()> reason;
  } cases[] = {
      {"gone", [&] {
         std::filesystem::remove_all(scratch);
         return nullptr;
       },
       [&] { return Format(GetLangString(u"INF_WriteFolderGone"), {wscratch}); }},
      {"read-only", [&] { return std::make_unique<testsupport::TSmallDisk>(scratch, "1m", true); },
       [&] { return Format(GetLangString(u"INF_WriteFolderReadOnly"), {wscratch}); }},
      {"full", [&] {
         auto disk = std::make_unique<testsupport::TSmallDisk>(scratch, "64k");
         std::ofstream(scratch + "/other.bin", std::ios::binary) << std::string(60 * 1024, 'x');
         return disk;
       },
       [&] {
         return Format(GetLangString(u"INF_WriteDiskFull"), {wscratch, FormatFileSize(GetDiskFreeBytes(wscratch))});
       }},
  };
  int added = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(scratch);
    const auto disk = c.fault();
    if (std::string(c.name) != "gone" && !disk->Mounted()) continue;  // mounting needs CAP_SYS_ADMIN
    boxes.clear();
    const std::string name = "p" + std::to_string(++added) + ".png", second = "q" + std::to_string(added) + ".png";
    dialogs->Choose({Media(name), Media(second)});
    page->btnAddFilesClick(page->btnAddFiles);
    Pump();
    ASSERT_EQ(boxes.size(), 1u) << N(boxes.empty() ? UnicodeString() : boxes.back().Text);
    const UnicodeString told = GetLangString(u"INF_SaveImageLose") + u"\r\n" + c.reason() + u"\r\n";
    EXPECT_EQ(N(boxes[0].Text.substr(0, told.size())), N(told));
    const TNames strip = StripCaptions();
    ASSERT_GE(strip.size(), 2u);
    EXPECT_EQ(TNames(strip.end() - 2, strip.end()), (TNames{name, second}));
  }
  std::filesystem::create_directories(scratch);
}

INSTANTIATE_TEST_SUITE_P(Modes, UnwritablePictureAddTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<Integer>& mode) {
                           return std::string(mode.param == 0 ? "Standard" : "Advanced");
                         });

TEST_F(OrganizeMediaTest, CancellingARunKeepsWhatWasPlaced) {
  Start(1, {"a.png"});
  // Cancel is pressed while the second new file is counted.
  SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) {
    events.push_back(N(event));
    if (Count("import_photo_amount") == 2)
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* progress = dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i))) progress->Canceled = true;
  });
  dialogs->Choose(MediaFiles({"b.png", "c.png", "d.png", "e.png"}));
  page->miAddMediaClick(nullptr);
  Pump();
  EXPECT_EQ(DocumentMedia(), (TNames{"a.png", "b.png", "c.png"}));
  ExpectStripIsDocument();
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    EXPECT_EQ(dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i)), nullptr) << "the progress window is freed";
}

TEST_F(OrganizeMediaTest, DeletingAsksOnlyForMoreThanOne) {
  struct Case {
    const char* name;
    std::vector<int> selected;
    int answer;
    TNames after;
    bool asked;
  };
  const Case cases[] = {
      {"one, unasked", {1}, mrNo, {"a.png", "c.png", "d.png"}, false},
      {"two, yes", {0, 2}, mrYes, {"b.png", "d.png"}, true},
      {"two, no", {0, 2}, mrNo, {"a.png", "b.png", "c.png", "d.png"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete form;
    form = nullptr;
    page = nullptr;
    boxes.clear();
    Start(1, {"a.png", "b.png", "c.png", "d.png"});
    SelectItems(c.selected);
    answer = c.answer;
    page->btnDeleteMedia->Click();
    Pump();
    EXPECT_EQ(StripCaptions(), c.after);
    ExpectStripIsDocument();
    EXPECT_EQ(Showed(u"INF_DeleteSelectClip"), c.asked);
  }
}

TEST_F(OrganizeMediaTest, TheOnlyPhotoOfAStyleTakesItsStyleAlong) {
  NewProject(0);
  TOrganizeMgr organize(*doc);
  organize.BeginInsertBatch(true);
  // Styles of one, one and two slots.
  const std::pair<const char*, Integer> files[] = {{"a.png", 1}, {"b.png", 1}, {"c.png", 2}, {"d.png", 2}};
  for (const auto& [name, key] : files) ASSERT_TRUE(organize.AddMediaFile(Media(name), false, key, 0));
  organize.RelayoutMainTrack();
  Page()->EnterStage();
  Pump();
  Integer styles = 0;
  doc->GetCurrentMainTrack()->GetCount(&styles);
  ASSERT_EQ(styles, 3);
  SelectItems({1});
  Word key = VK_DELETE;
  page->pvMediaFilesShowKeyDown(nullptr, key, TShiftState());
  Pump();
  doc->GetCurrentMainTrack()->GetCount(&styles);
  EXPECT_EQ(styles, 2);
  EXPECT_EQ(StripCaptions(), (TNames{"a.png", "c.png", "d.png"}));
  ExpectStripIsDocument();
}

TEST_F(OrganizeMediaTest, ATurnedPhotoStaysTurnedAfterSaveAsAndReopening) {
  Start(1, {"a.png", "b.png"});
  SelectItems({0});
  page->btnRotateClockwise->Click();  // "Turn Left"
  Pump();
  SelectItems({0});
  page->btnRotateClockwise->Click();
  Pump();
  TComPtr<IPhoto> photo = CurrentMediaAt(*doc, 0).As<IPhoto>();
  Integer orientation = -1;
  photo->GetOrientation(&orientation);
  EXPECT_EQ(orientation, 2);
  const UnicodeString copy = GetPhotoImagePath(CurrentMediaAt(*doc, 0).Get());
  EXPECT_TRUE(WideFileExists(copy));
  EXPECT_NE(copy, Media("a.png"));
  EXPECT_EQ(N(WideExtractFileDir(copy)).substr(N(WideExtractFileDir(copy)).size() - 7), "Rotated");

  // Saved elsewhere, the program gone (its work folder's temporary files
  // with it), the project opened again: the photo is still turned.
  UnicodeString saved = folder.WSub("saved/Trip.kvr");
  std::filesystem::create_directories(folder.Sub("saved"));
  ASSERT_TRUE(doc->SaveProject(saved, false));
  delete form;
  form = nullptr;
  page = nullptr;
  doc.reset();
  DeleteProjectTempFolder();
  doc = std::make_unique<TNVProjDoc>();
  ASSERT_TRUE(doc->OpenProject(saved));
  TComPtr<ITimelineObj> reopened = CurrentMediaAt(*doc, 0);
  reopened.As<IPhoto>()->GetOrientation(&orientation);
  EXPECT_EQ(orientation, 2);
  // The turned copy went along into the saved project's own folder.
  const UnicodeString kept = folder.WSub("saved/Rotated/") + WideExtractFileName(copy);
  EXPECT_EQ(GetPhotoImagePath(reopened.Get()), kept);
  EXPECT_TRUE(WideFileExists(kept));
}

// "red", "blue", "green" or "other" for a colour as 0x..RRGGBB; with
// withBlack, a dark colour is "black".
std::string ColourName(std::uint32_t rgb, bool withBlack = false) {
  const int r = int((rgb >> 16) & 255), g = int((rgb >> 8) & 255), b = int(rgb & 255);
  if (withBlack && r < 40 && g < 40 && b < 40) return "black";
  if (r > 150 && g < 100 && b < 100) return "red";
  if (b > 150 && r < 100 && g < 100) return "blue";
  if (g > 150 && r < 100 && b < 100) return "green";
  return "other";
}

// The colour at a point of a picture file (fractions of its width and
// height): "red", "blue", "green" or "other".
std::string ColourAt(const UnicodeString& path, double fx, double fy) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Ok || !bitmap) return "unreadable " + N(path);
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(bitmap, &w);
  GdipGetImageHeight(bitmap, &h);
  ARGB p = 0;
  GdipBitmapGetPixel(bitmap, int(w * fx), int(h * fy), &p);
  GdipDisposeImage(bitmap);
  return ColourName(p);
}

// A picture file described by what tells the split photo's turn: the
// colours of the middles of its top and bottom quarters. Turned right, the
// photo's left half (red) is on top of its right half (blue): "red over
// blue", on its own or in the middle of a wider picture. Unturned, the
// middle column is one colour from top to bottom.
std::string Describe(const UnicodeString& path) {
  return ColourAt(path, 0.5, 0.25) + " over " + ColourAt(path, 0.5, 0.75);
}

// A photo turned on the page whose turned copy was deleted afterwards (the
// project saved, the program gone, the copy deleted, the project opened
// again): the strip, the cover and the slideshow's picture for the menus
// show it turned as they did with the copy, the other photos as they are;
// turning it again turns on from there.
TEST_F(OrganizeMediaTest, ATurnedPhotoWhoseCopyWasDeletedStaysTurnedEverywhere) {
  const UnicodeString split = SplitPhoto(32, 16);
  NewProject(1);
  AddMedia({Photo("a.png", 32, 16, 0x10E010), split, Photo("c.png", 32, 16, 0x10E010),
            Photo("d.png", 32, 16, 0x10E010)});
  Page()->EnterStage();
  Pump();
  SelectItems({1});
  page->btnRotateCounterClockwiseClick(nullptr);  // a quarter turn right
  Pump();
  SelectItems({1});
  page->miSetThumbnailClick(nullptr);
  Pump();
  const UnicodeString saved = folder.WSub("Trip/Trip.kvr");
  std::filesystem::create_directories(folder.Sub("Trip"));
  ASSERT_TRUE(doc->SaveProject(saved, false));

  // What is seen: each strip item, the cover, and the slideshow's picture
  // at each photo as the menus' thumbnails draw it.
  const auto seen = [&] {
    std::vector<std::string> looks;
    TKXPhotoList* items = page->pvMediaFilesShow->Items();
    for (int i = 0; i < items->Count(); ++i) looks.push_back("strip " + Describe(items->GetItem(i)->FileName));
    looks.push_back("cover " + Describe(doc->GetSlideshowCoverPicture(0)));
    const TComPtr<ITimeline> slideshow = doc->GetSlideshow(0);
    for (int i = 0; i < CurrentMediaCount(*doc); ++i) {
      TMediaTime start = 0, stop = 0;
      CurrentMediaAt(*doc, i)->GetTimes(&start, &stop);
      const UnicodeString frame = folder.WSub("frame" + std::to_string(i) + ".jpg");
      EXPECT_EQ(slideshow->RenderThumbnail((start + stop) / 2, 160, 120, 1, frame), S_OK);
      looks.push_back("menu " + Describe(frame));
      WideDeleteFile(frame);
    }
    return looks;
  };
  const std::vector<std::string> turned = seen();
  ASSERT_EQ(turned[1], "strip red over blue");
  EXPECT_EQ(turned[4], "cover red over blue");
  EXPECT_EQ(turned[6], "menu red over blue");

  WideString copy;
  CurrentMediaAt(*doc, 1).As<IPhoto>()->GetEditedFile(&copy);
  ASSERT_TRUE(WideFileExists(copy));
  delete form;
  form = nullptr;
  page = nullptr;
  doc.reset();
  DeleteProjectTempFolder();
  ASSERT_TRUE(WideDeleteFile(copy));
  doc = std::make_unique<TNVProjDoc>();
  ASSERT_TRUE(doc->OpenProject(saved));
  Page()->EnterStage();
  Pump();
  EXPECT_EQ(seen(), turned);
  EXPECT_FALSE(WideFileExists(copy)) << "looking writes nothing into the project";

  // Turned right once more: half a turn now, into a copy made again among
  // the work not saved yet (the project's folder waits for a save).
  SelectItems({1});
  page->btnRotateCounterClockwiseClick(nullptr);
  Pump();
  Integer orientation = -1;
  CurrentMediaAt(*doc, 1).As<IPhoto>()->GetOrientation(&orientation);
  EXPECT_EQ(orientation, 2);
  EXPECT_FALSE(WideFileExists(copy));
  WideString again;
  CurrentMediaAt(*doc, 1).As<IPhoto>()->GetEditedFile(&again);
  ASSERT_TRUE(WideFileExists(again));
  EXPECT_TRUE(IsScratchFile(again));
  EXPECT_EQ(ColourAt(again, 0.25, 0.5) + " beside " + ColourAt(again, 0.75, 0.5), "blue beside red");
}

// The strip's cells after the scratch folder's thumbnails are gone look as
// they did when the thumbnails were first made: a turned photo and an
// upright one stand in the middle of the thumbnail's shape between black
// bars, not at its top on the cell's background.
TEST_F(OrganizeMediaTest, StripCellsRemadeWithoutTheirThumbnailsLookAsFirstMade) {
  const UnicodeString split = SplitPhoto(64, 32);
  NewProject(1);
  AddMedia({split, Photo("upright.png", 30, 60, 0x10E010)});
  // Their thumbnails, as adding them on the page writes them.
  for (int i = 0; i < CurrentMediaCount(*doc); ++i)
    ASSERT_FALSE(GetObjectThumbnailPath(CurrentMediaAt(*doc, i).Get()).empty());
  Page()->EnterStage();
  Pump();
  SelectItems({0});
  page->btnRotateCounterClockwiseClick(nullptr);  // a quarter turn right: red over blue
  Pump();

  // A cell built as the strip's worker builds it, described by the colours
  // at the middle of the thumbnail's shape and beside it.
  TKXPhotoList* items = page->pvMediaFilesShow->Items();
  auto look = [&](int i) {
    items->StopThumbThread();  // the cell is built here, not by the strip's worker at the same time
    TKXPhotoItem* item = items->GetItem(i);
    item->ThumbPending = true;
    const int slot = items->Builder().Build(*item, nullptr);
    TBitmap cell;
    if (slot <= 0 || !page->pvMediaFilesShow->ThumbImages()->GetBitmap(slot, &cell))
      return "no cell " + std::to_string(slot) + " " + UTF8Encode(item->FileName);
    auto at = [&](int x, int y) { return ColourName(static_cast<const DWORD*>(cell.ScanLine(y))[x], true); };
    return at(10, 47) + " | " + at(61, 22) + " over " + at(61, 72) + " | " + at(110, 47);
  };
  struct TCellCase {
    const char* what;
    int item;
    std::string made;
  };
  const TCellCase cases[] = {
      {"turned", 0, "black | red over blue | black"},
      {"upright", 1, "black | green over green | black"},
  };
  for (const TCellCase& c : cases) EXPECT_EQ(look(c.item), c.made) << c.what << ", first made";

  for (const auto& entry : std::filesystem::directory_iterator(UTF8Encode(TempFolder)))
    if (entry.is_regular_file()) std::filesystem::remove(entry.path());
  page->ReloadMediaStrip(false);
  Pump();
  for (const TCellCase& c : cases) EXPECT_EQ(look(c.item), c.made) << c.what << ", made again";
}

TEST_F(OrganizeMediaTest, FilesDroppedOnAnItemGoInFrontOfItInOneRun) {
  Start(1, {"a.png", "b.png", "c.png"});
  const TNames dropped = {"x.png", "y.png", "z.png"};
  std::string list;
  for (const UnicodeString& file : MediaFiles(dropped)) list += "file://" + N(file) + "\r\n";
  const TPoint at = ItemCentre(2);
  ASSERT_TRUE(Headless()->DropUris(at.X, at.Y, list));
  Pump();
  EXPECT_EQ(StripCaptions(), (TNames{"a.png", "b.png", "x.png", "y.png", "z.png", "c.png"}));
  ExpectStripIsDocument();
  EXPECT_EQ(SelectedItems(), (std::vector<int>{2}));
  // Dropped below the last item: appended.
  const TPoint below = page->pvMediaFilesShow->ClientToScreen(TPoint(page->pvMediaFilesShow->Width() - 5, 5));
  ASSERT_TRUE(Headless()->DropUris(below.X, below.Y,
                                                                     "file://" + N(Media("w.png")) + "\r\n"));
  Pump();
  EXPECT_EQ(StripCaptions().back(), "w.png");
  ExpectStripIsDocument();
}

TEST_F(OrganizeMediaTest, DraggingAnItemToTheFrontReordersTheDocument) {
  Start(1, {"a.png", "b.png", "c.png", "d.png"});
  const TPoint from = ItemCentre(3), to = ItemCentre(0) - TPoint(page->pvMediaFilesShow->CellWidth() / 2 - 4, 0);
  vcltest::MouseMove(from.X, from.Y);
  vcltest::LeftDown();
  for (int step = 1; step <= 8; ++step)
    vcltest::MouseMove(from.X + (to.X - from.X) * step / 8, from.Y + (to.Y - from.Y) * step / 8);
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(StripCaptions(), (TNames{"d.png", "a.png", "b.png", "c.png"}));
  ExpectStripIsDocument();
}

TEST_F(OrganizeMediaTest, EditingWaitsForTheEditorAndDevicesForTheirWindows) {
  Start(1, {"a.png", "b.png"});
  SelectItems({0});
  bool handled = false;
  page->actListOrganizeUpdate(nullptr, handled);
  for (TMenuItem* item : {page->miFromDevice, page->miAddFromDVCamcorder, page->miInsertCameraDevice, page->miInsertDvDc})
    EXPECT_FALSE(item->Visible()) << N(item->Name());
  EXPECT_FALSE(page->btnEditMedia->Enabled());
  // A double click on an item opens nothing; on the empty strip it adds.
  page->pvMediaFilesShowDblClick(nullptr);
  EXPECT_EQ(page->pvMediaFilesShow->Items()->Count(), 2);
  page->pvMediaFilesShow->ClearSelection();
  dialogs->Choose(MediaFiles({"c.png"}));
  page->pvMediaFilesShowDblClick(nullptr);
  Pump();
  EXPECT_EQ(Count("add_media_click"), 1);
  EXPECT_EQ(Count("add_media_menu") + Count("add_media_btn") + Count("add_media_pre"), 0);
  EXPECT_EQ(page->pvMediaFilesShow->Items()->Count(), 3);

  // With an editor registered, it opens on the selected item.
  std::vector<Integer> opened;
  SetShowClipEditorProc([&](TTimeLineParams& params, bool) { opened.push_back(params.ItemIndex); });
  SelectItems({1});
  page->btnEditMediaClick(nullptr);
  SetShowClipEditorProc(nullptr);
  EXPECT_EQ(opened, (std::vector<Integer>{1}));
}

// The first photo added is the cover; a crop or red-eye saved in the editor
// afterwards (the edited picture the movie shows) shows on the slideshow's
// cover as soon as the editor closes, and again when the page is entered.
TEST_F(OrganizeMediaTest, AnEditSavedInTheEditorShowsOnTheCover) {
  constexpr Cardinal kOriginal = 0x20C020, kEdited = 0xD02020;
  Start(0, {});
  const UnicodeString first = Photo("first.png", 120, 90, kOriginal);
  const UnicodeString edited = Photo("first-edited.png", 90, 90, kEdited);
  dialogs->Choose({first, Media("b.png")});
  page->btnAddFilesClick(page->btnAddFiles);
  Pump();
  ASSERT_EQ(doc->GetSlideshowThumbPath(0), first);
  page->SetListMode(TOrganizeListMode::Thumbnails);
  Pump();
  const auto coverPixel = [&] {
    TSlide* slide = page->stSlideshowView->Slide(0);
    const TRect area = slide->PictureRect();
    const TPoint p = slide->ClientToScreen(TPoint((area.Left + area.Right) / 2, (area.Top + area.Bottom) / 2));
    const TPoint origin = form->ClientToScreen(TPoint(0, 0));
    slide->Repaint();
    return vcltest::Pixel(form->Handle(), p.X - origin.X, p.Y - origin.Y);
  };
  ASSERT_TRUE(controlstest::Near(coverPixel(), kOriginal, 8)) << std::hex << coverPixel();

  // The editor saves its edit as the photo editor does: the edited picture.
  SetShowClipEditorProc([&](TTimeLineParams& params, bool) {
    TComPtr<ITimelineObj> photo;
    params.Track->GetItem(params.ItemIndex, photo.Put());
    ASSERT_TRUE(photo.As<IPhoto>());
    photo.As<IPhoto>()->SetEditedFile(edited);
  });
  SelectItems({0});
  page->btnEditMediaClick(nullptr);
  SetShowClipEditorProc(nullptr);
  Pump();
  EXPECT_TRUE(controlstest::Near(coverPixel(), kEdited, 8)) << std::hex << coverPixel();
  page->EnterStage();
  Pump();
  EXPECT_TRUE(controlstest::Near(coverPixel(), kEdited, 8)) << std::hex << coverPixel();
}

// A phone's photo stored on its side (EXIF orientation 6: turned a quarter
// to the right to be shown) is the cover as it is shown upright: its left
// half, red, on top and its right half, blue, below; in both modes.
class UprightCoverTest : public OrganizeMediaTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(UprightCoverTest, TheCoverShowsAPhotoUprightAsItsFileRecords) {
  const Integer mode = GetParam();
  {
    Start(mode, {});
    std::vector<std::uint32_t> halves(96 * 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 96; ++x) halves[size_t(y * 96 + x)] = x < 48 ? 0xFFE01010u : 0xFF1010E0u;
    const UnicodeString stored = folder.WSub("media/stored.jpg");
    ASSERT_TRUE(pmtest::SavePixels(stored, 96, 48, halves));
    std::string bytes;
    {
      std::ifstream in(N(stored), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const UnicodeString sideways = folder.WSub("media/sideways" + std::to_string(mode) + ".jpg");
    testsupport::WriteBytes(sideways, jpegtest::WithOrientation(bytes, 6));
    dialogs->Choose({sideways});
    page->btnAddFilesClick(page->btnAddFiles);
    Pump();
    ASSERT_EQ(doc->GetSlideshowThumbPath(0), sideways);
    page->SetListMode(TOrganizeListMode::Thumbnails);
    Pump();
    TSlide* slide = page->stSlideshowView->Slide(0);
    const TRect area = slide->PictureRect();
    const auto coverPixel = [&](int quarter) {
      const TPoint p = slide->ClientToScreen(
          TPoint((area.Left + area.Right) / 2, area.Top + area.Height() * quarter / 4));
      const TPoint origin = form->ClientToScreen(TPoint(0, 0));
      slide->Repaint();
      return vcltest::Pixel(form->Handle(), p.X - origin.X, p.Y - origin.Y);
    };
    EXPECT_TRUE(controlstest::Near(coverPixel(1), 0xE01010, 40)) << std::hex << coverPixel(1);
    EXPECT_TRUE(controlstest::Near(coverPixel(3), 0x1010E0, 40)) << std::hex << coverPixel(3);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, UprightCoverTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<Integer>& mode) {
                           return std::string(mode.param == 0 ? "Standard" : "Advanced");
                         });

// Once the device import windows register, the device items show and "Add
// From Camera/Device" adds what the disc import window hands back.
TEST_F(OrganizeMediaTest, DeviceItemsShowOnceTheDeviceWindowsRegister) {
  const std::vector<UnicodeString> fromDisc = MediaFiles({"disc1.png", "disc2.mp4"});
  SetDeviceImport({[](HWND, bool& found, TFileList&) { return found = true; },
                   [&fromDisc](HWND, int, TFileList& files) { files = fromDisc; }});
  struct TUnregister {
    ~TUnregister() { SetDeviceImport({}); }
  } unregister;
  Start(1, {"a.png"});
  page->UpdateAddMenus();
  for (TMenuItem* item : {page->miFromDevice, page->miAddFromDVCamcorder, page->miInsertCameraDevice, page->miInsertDvDc})
    EXPECT_TRUE(item->Visible()) << N(item->Name());
  page->miFromDeviceClick(nullptr);
  Pump();
  EXPECT_EQ(StripCaptions(), (TNames{"a.png", "disc1.png", "disc2.mp4"}));
  ExpectStripIsDocument();
}

}  // namespace

// A project whose first photo went bad after it was saved (its working
// pictures gone with the project's Temp folder) is opened and the page
// entered: the cover cannot be drawn, and the photo is named with why in one
// box, not the cover's own file as a picture that could not be saved, and
// not again on entering the page.
class BadFirstPhotoOpenTest : public OrganizeMediaTest, public ::testing::WithParamInterface<Integer> {};

TEST_P(BadFirstPhotoOpenTest, ThePhotoIsNamedOnceNotTheCover) {
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> damage;
  } cases[] = {
      {"web page", [](const std::string&) { return std::string("<html><body>Not found</body></html>"); }},
      {"random bytes", [](const std::string&) { return std::string("\x13\x9a\x07\xee\x51\x02\xc4\x88", 8) + std::string(200, '\x5c'); }},
      {"cut short", [](const std::string& png) { return png.substr(0, 60); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(GetParam(), {"a.png", "b.png"});
    const UnicodeString photo = Media("a.png");
    const UnicodeString saved = folder.WSub("saved/Trip.kvr");
    std::filesystem::remove_all(folder.Sub("saved"));
    std::filesystem::create_directories(folder.Sub("saved"));
    ASSERT_TRUE(doc->SaveProject(saved, false));
    delete form;
    form = nullptr;
    page = nullptr;
    doc.reset();
    DeleteProjectTempFolder();
    std::filesystem::remove_all(folder.Sub("saved/Temp"));
    std::ifstream in(N(photo), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    testsupport::WriteBytes(photo, c.damage(bytes));
    boxes.clear();
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->OpenProject(saved));
    // As the main window opens it: the page made, reset for the project
    // loaded, then entered.
    Page()->ResetPage();
    Page()->EnterStage();
    Pump();
    ASSERT_EQ(boxes.size(), 1u) << N(boxes.empty() ? UnicodeString() : boxes.back().Text);
    EXPECT_EQ(N(boxes[0].Text), N(UnreadableMediaText({photo})));
    EXPECT_FALSE(Showed(u"INF_SaveImageLose"));
    delete form;
    form = nullptr;
    page = nullptr;
    doc.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, BadFirstPhotoOpenTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<Integer>& mode) {
                           return std::string(mode.param == 0 ? "Standard" : "Advanced");
                         });
