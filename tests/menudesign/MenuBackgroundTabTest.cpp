// The Edit DVD Menu dialog's Background tab on the real player module:
// default ranges, the 6-minute limit, ranges kept per kind, the template
// background flag, unsupported files, what a commit stores and writes, a
// range played on the fake clock, and the tab inside the dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "../gdiplus/EncodedPictures.h"
#include "TestSupport.h"
#include "core/MultiLang.h"
#include "controls/ColorBoxEx.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/MenuBackgroundTab.h"
#include "menudesign/MenuTabsTestSupport.h"
#include "model/players/PlayView.h"
#include "resources/ResEditUtils.h"
#include "projectmodel/ModelTestSupport.h"
#include "controls/GlobalHelpers.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/display/Display.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/VclTestSupport.h"

namespace menupagestest {
namespace {

using pmtest::Sec;
using Kind = TMenuBackgroundKind;

class MenuBackgroundTabTest : public MenuTabsTest {
protected:
  void SetUp() override {
    MenuTabsTest::SetUp();
    NewProject(1);
  }
  // The tab over property on a form of its own, loaded.
  TBackGroundSettingForm* Tab(TDVDMenuPageProperty& property) {
    TForm* form = Host(560, 380);
    auto* tab = CreateSkinned<TBackGroundSettingForm>(form);
    tab->SetParent(form);
    tab->SetAlign(alClient);
    tab->SetPageProperty(doc.get(), &property);
    tab->LoadBackgroundFrame();
    Pump();
    return tab;
  }
  TComPtr<ITimelineObj> PhotoElement(const std::string& name) {
    TComPtr<IPhoto> photo;
    EXPECT_TRUE(CreatePhotoMedia(photo, Photo(name, 64, 48)));
    return photo.As<ITimelineObj>();
  }
  TComPtr<ITimelineObj> VideoElement(const std::string& name, double seconds) {
    TComPtr<IVideo> video;
    EXPECT_TRUE(CreateVideoMedia(video, VideoFile(name, seconds)));
    return video.As<ITimelineObj>();
  }
  void ChooseVideo(TBackGroundSettingForm* tab, const UnicodeString& path) {
    TFileDialogScript script;
    script.Choose({path});
    tab->beBackgroundVideoButtonClick(tab->beBackgroundVideo);
    Pump();
  }
  void ChoosePicture(TBackGroundSettingForm* tab, const UnicodeString& path) {
    TFileDialogScript script;
    script.Choose({path});
    tab->beBackGroundImageButtonClick(tab->beBackGroundImage);
    Pump();
  }
  // The user drags the cuts to start and end and lets go.
  void DragCuts(TBackGroundSettingForm* tab, int start, int end) {
    if (start > tab->vbt->CutEndPos()) {
      tab->vbt->SetCutEndPos(end);
      tab->vbt->SetCutStartPos(start);
    } else {
      tab->vbt->SetCutStartPos(start);
      tab->vbt->SetCutEndPos(end);
    }
    tab->vbtCutButtonDown(tab->vbt);
    tab->vbtCutButtonUp(tab->vbt);
    Pump();
  }
  static TPercentRange Cuts(TBackGroundSettingForm* tab) { return {tab->vbt->CutStartPos(), tab->vbt->CutEndPos()}; }
};

std::string Show(const TPercentRange& r) { return std::to_string(r.Start) + ".." + std::to_string(r.End); }

// A new video or slideshow gets its first minute, or all of it when it is
// shorter; a long first minute is just a small part of the bar.
TEST_F(MenuBackgroundTabTest, DefaultRangesAreTheFirstMinute) {
  struct {
    Kind kind;
    double seconds;
    int end;
  } const cases[] = {{Kind::Video, 90, 67},     {Kind::Video, 40, 100},     {Kind::Slideshow, 90, 67},
                     {Kind::Slideshow, 40, 100}, {Kind::Slideshow, 60, 100}, {Kind::Slideshow, 600, 10}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.kind)) + " " + std::to_string(c.seconds));
    if (c.kind == Kind::Slideshow) AddSlideshowOf(c.seconds);
    TDVDMenuPageProperty property;
    TBackGroundSettingForm* tab = Tab(property);
    if (c.kind == Kind::Video) {
      tab->rbUseVideo->Click();
      ChooseVideo(tab, VideoFile("clip" + std::to_string(n++) + ".mp4", c.seconds));
      EXPECT_EQ(tab->VideoRange(), (TPercentRange{0, c.end})) << Show(tab->VideoRange());
      EXPECT_TRUE(tab->VideoChosen());
    } else {
      tab->rbUseSlideshow->Click();
      tab->cbxSlideshows->SetItemIndex(doc->GetSlideshowCount() - 1);
      tab->cbxSlideshowsChange(tab->cbxSlideshows);
      EXPECT_EQ(tab->SlideshowRange(), (TPercentRange{0, c.end})) << Show(tab->SlideshowRange());
      // The end label follows the range's end.
      EXPECT_EQ(N(tab->lblEndValue->Caption()), N(FormatDuration100ns(Sec(c.seconds) * c.end / 100)));
    }
    EXPECT_EQ(Cuts(tab), (TPercentRange{0, c.end}));
    EXPECT_FALSE(tab->pnlWarning->Visible());
    EXPECT_TRUE(tab->vbt->Enabled());
    EXPECT_TRUE(tab->btnPlay->Enabled());
  }
}

// A range over 6 minutes shows the warning and keeps an end 6 minutes after
// its start; the bar keeps what was dragged.
TEST_F(MenuBackgroundTabTest, ARangeOverSixMinutesIsWarnedAndStoredAtSixMinutes) {
  const TComPtr<ITimeline> show = AddSlideshowOf(600);
  struct {
    int start, end;
    bool warned;
    int storedEnd;
  } const cases[] = {{0, 100, true, 60}, {10, 100, true, 70}, {0, 60, false, 60}, {40, 90, false, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Show({c.start, c.end}));
    TDVDMenuPageProperty property;
    property.Background = show.As<ITimelineObj>();
    property.BackgroundEnd = Sec(60);
    TBackGroundSettingForm* tab = Tab(property);
    ASSERT_EQ(tab->Kind(), Kind::Slideshow);
    EXPECT_EQ(tab->SlideshowRange(), (TPercentRange{0, 10}));
    DragCuts(tab, c.start, c.end);
    EXPECT_EQ(tab->pnlWarning->Visible(), c.warned);
    EXPECT_EQ(tab->SlideshowRange(), (TPercentRange{c.start, c.storedEnd}));
    EXPECT_EQ(Cuts(tab), (TPercentRange{c.start, c.end}));
    EXPECT_TRUE(tab->CommitBackground());
    EXPECT_EQ(property.Background.Get(), show.As<ITimelineObj>().Get());
    EXPECT_EQ(property.BackgroundStart, Sec(6) * c.start);
    EXPECT_EQ(property.BackgroundEnd, Sec(6) * c.storedEnd);
  }
  // With the mouse: the end cut dragged to the bar's end, and let go.
  TDVDMenuPageProperty property;
  property.Background = show.As<ITimelineObj>();
  property.BackgroundEnd = Sec(60);
  TBackGroundSettingForm* tab = Tab(property);
  DragCutTo(tab->vbt, cpCutEnd, tab->vbt->Width());
  EXPECT_EQ(tab->vbt->CutEndPos(), 100);
  EXPECT_TRUE(tab->pnlWarning->Visible());
  EXPECT_EQ(tab->SlideshowRange(), (TPercentRange{0, 60}));
  EXPECT_EQ(tab->PlayState(), 0) << "the range plays from its start";
}

// Each ranged kind keeps its own range while another kind is shown.
TEST_F(MenuBackgroundTabTest, VideoThenColourThenVideoKeepsTheVideoRange) {
  AddSlideshowOf(100);
  TDVDMenuPageProperty property;
  TBackGroundSettingForm* tab = Tab(property);
  tab->rbUseVideo->Click();
  ChooseVideo(tab, VideoFile("clip.mp4", 90));
  DragCuts(tab, 20, 50);
  tab->rbUseSlideshow->Click();
  tab->cbxSlideshows->SetItemIndex(1);
  tab->cbxSlideshowsChange(tab->cbxSlideshows);
  DragCuts(tab, 30, 40);
  tab->rbUseColor->Click();
  EXPECT_EQ(tab->Kind(), Kind::Color);
  EXPECT_FALSE(tab->vbt->Enabled());
  tab->rbUseVideo->Click();
  EXPECT_EQ(Cuts(tab), (TPercentRange{20, 50}));
  EXPECT_EQ(tab->VideoRange(), (TPercentRange{20, 50}));
  tab->rbUseSlideshow->Click();
  EXPECT_EQ(Cuts(tab), (TPercentRange{30, 40}));
  tab->rbUseVideo->Click();
  EXPECT_TRUE(tab->CommitBackground());
  EXPECT_EQ(property.Background.Get(), tab->VideoElement());
  const TMediaTime length = GetObjectClipLength(tab->VideoElement());
  EXPECT_EQ(property.BackgroundStart, TMediaTime(std::nearbyint(0.2 * double(length))));
  EXPECT_EQ(property.BackgroundEnd, TMediaTime(std::nearbyint(double(length) * 50 / 100.0)));
}

// The template's own picture or video keeps the flag; anything the user
// picks (a new file, a slideshow, a colour) drops it, and a page without it
// never gets it.
TEST_F(MenuBackgroundTabTest, TheTemplateBackgroundFlagSurvivesOnlyTheTemplatesOwnFile) {
  enum class Act { Nothing, NewPicture, NewVideo, Slideshow, Colour };
  struct {
    bool videoBackground;
    bool flag;
    Act act;
    Kind stored;
    bool after;
  } const cases[] = {
      {false, true, Act::Nothing, Kind::Picture, true},   {false, true, Act::NewPicture, Kind::Picture, false},
      {true, true, Act::Nothing, Kind::Video, true},      {true, true, Act::NewVideo, Kind::Video, false},
      {false, true, Act::Slideshow, Kind::Slideshow, false}, {false, true, Act::Colour, Kind::Color, false},
      {true, true, Act::Colour, Kind::Color, false},      {false, false, Act::Nothing, Kind::Picture, false},
      {true, false, Act::Nothing, Kind::Video, false},
  };
  const TComPtr<ITimelineObj> templatePicture = PhotoElement("template.png");
  const TComPtr<ITimelineObj> templateVideo = VideoElement("template.mp4", 8);
  const UnicodeString newPicture = Photo("mine.png", 32, 32), newVideo = VideoFile("mine.mp4", 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.videoBackground) + std::to_string(c.flag) + std::to_string(int(c.act)));
    TDVDMenuPageProperty property;
    property.Background = c.videoBackground ? templateVideo : templatePicture;
    property.BackgroundEnd = c.videoBackground ? Sec(8) : 0;
    property.TemplateBackground = c.flag;
    TBackGroundSettingForm* tab = Tab(property);
    switch (c.act) {
      case Act::Nothing: break;
      case Act::NewPicture: ChoosePicture(tab, newPicture); break;
      case Act::NewVideo: ChooseVideo(tab, newVideo); break;
      case Act::Slideshow: tab->rbUseSlideshow->Click(); break;
      case Act::Colour: tab->rbUseColor->Click(); break;
    }
    EXPECT_TRUE(tab->CommitBackground());
    EXPECT_EQ(tab->Kind(), c.stored);
    EXPECT_EQ(property.TemplateBackground, c.after);
    switch (c.stored) {
      case Kind::Picture:
        EXPECT_EQ(N(GetMediaFileName(property.Background.Get())),
                  N(c.act == Act::NewPicture ? newPicture : GetMediaFileName(templatePicture.Get())));
        break;
      case Kind::Video: EXPECT_TRUE(property.Background.As<IVideo>()); break;
      case Kind::Slideshow: EXPECT_EQ(property.Background.Get(), Slideshow(0).As<ITimelineObj>().Get()); break;
      case Kind::Color: EXPECT_TRUE(property.Background.As<IColorMedia>()); break;
    }
  }
}

// "Use Video" without a file: nothing to preview, and the player still shows
// the picture, which is what a commit stores.
TEST_F(MenuBackgroundTabTest, VideoWithoutAFileDisablesThePreviewAndCommitsWhatThePlayerShows) {
  TDVDMenuPageProperty property;
  property.Background = PhotoElement("back.png");
  TBackGroundSettingForm* tab = Tab(property);
  tab->rbUseVideo->Click();
  EXPECT_EQ(tab->Kind(), Kind::Video);
  for (TControl* control : std::initializer_list<TControl*>{tab->vbt, tab->btnPlay, tab->btnStop})
    EXPECT_FALSE(control->Enabled()) << N(control->Name());
  EXPECT_TRUE(tab->beBackgroundVideo->Enabled());
  EXPECT_FALSE(tab->beBackGroundImage->Enabled());
  EXPECT_EQ(N(tab->lblEndValue->Caption()), "00:00:00");
  EXPECT_TRUE(tab->CommitBackground());
  EXPECT_EQ(tab->Kind(), Kind::Picture);
  EXPECT_TRUE(tab->rbUseImage->Checked());
  EXPECT_FALSE(tab->rbUseVideo->Checked());
  EXPECT_EQ(property.Background.Get(), tab->PictureElement());
}

// Files the tab cannot use are reported and change nothing; a picture that
// cannot be read (its pixels, or its bytes from the first) is named once
// with why, as the menu's.
TEST_F(MenuBackgroundTabTest, UnsupportedFilesAreReportedAndChangeNothing) {
  TDVDMenuPageProperty property;
  property.Background = PhotoElement("back.png");
  TBackGroundSettingForm* tab = Tab(property);
  ITimelineObj* picture = tab->PictureElement();
  const UnicodeString damaged = folder.WSub("media/damaged.jpg");
  const encoded::Bytes bytes = encoded::DamagedJpeg(64, 48);
  testsupport::WriteBytes(damaged, std::string(bytes.begin(), bytes.end()));
  // A file named as a picture whose bytes are none is one that cannot be
  // read, as every place that takes a photo tells it.
  const UnicodeString junk = JunkFile("junk.jpg");
  const struct {
    UnicodeString file;
    UnicodeString told;
  } pictures[] = {{junk, Format(GetLangString(u"INF_MenuPictureCannotBeRead"), {junk})},
                  {damaged, Format(GetLangString(u"INF_MenuPictureCannotBeRead"), {damaged})}};
  for (const auto& c : pictures) {
    SCOPED_TRACE(N(c.file));
    boxes.clear();
    ChoosePicture(tab, c.file);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), N(c.told));
    EXPECT_EQ(tab->PictureElement(), picture);
    EXPECT_FALSE(tab->PictureChosen());
  }

  tab->rbUseVideo->Click();
  UnicodeString unpaired = folder.WSub("media/");
  unpaired += char16_t(0xD800);
  unpaired += u".mp4";
  boxes.clear();
  ChooseVideo(tab, unpaired);
  EXPECT_TRUE(Showed(u"INF_NotSupportUnicodeFile"));
  boxes.clear();
  ChooseVideo(tab, JunkFile("junk.mp4"));
  EXPECT_TRUE(Showed(u"INF_FileNotSupport"));
  EXPECT_EQ(tab->VideoElement(), nullptr);
  EXPECT_FALSE(tab->VideoChosen());
  EXPECT_TRUE(tab->beBackgroundVideo->Text().empty());
}

// A commit writes the picture the designer lays under the page into the
// project's temporary folder, at the menu size of the aspect; a colour's
// picture is one file per colour, however often it is committed, and
// nothing goes into the machine-wide shared settings folder.
TEST_F(MenuBackgroundTabTest, ACommitWritesTheBackgroundPicture) {
  TDVDMenuPageProperty property;
  TBackGroundSettingForm* tab = Tab(property);
  tab->cbxBackgroundColor->SetSelected(TColor(0x3060C0));  // BGR: red 0xC0
  tab->rbUseColor->Click();
  EXPECT_TRUE(WideFileExists(tab->PreviewColorFile()));
  EXPECT_TRUE(tab->CommitBackground());
  const TComPtr<IColorMedia> colour = property.Background.As<IColorMedia>();
  ASSERT_TRUE(colour);
  Cardinal c1 = 0, c2 = 0, c3 = 0;
  Integer direction = 0;
  colour->GetColors(&c1, &c2, &c3, &direction);
  EXPECT_EQ(c1, 0xFFC06030u);
  Integer fill = 0;
  colour->GetFillType(&fill);
  EXPECT_EQ(fill, 1);
  const UnicodeString written = GetBackgroundPicturePath(property);
  EXPECT_TRUE(WideFileExists(written));
  EXPECT_EQ(N(WideExtractFilePath(written)), N(WideIncludeTrailingBackslash(TempFolder)));
  EXPECT_FALSE(property.TemplateBackground);
  const auto jpegsIn = [](const UnicodeString& folder) {
    int n = 0;
    if (!folder.empty() && std::filesystem::exists(UTF8Encode(folder)))
      for (const auto& entry : std::filesystem::directory_iterator(UTF8Encode(folder)))
        n += entry.path().extension() == ".jpg" && entry.path().filename() != "PreviewColor.jpg";
    return n;
  };
  const int temp = jpegsIn(TempFolder), shared = jpegsIn(SharedSettingsFolder);
  EXPECT_TRUE(tab->CommitBackground());
  EXPECT_TRUE(tab->CommitBackground());
  EXPECT_EQ(N(GetBackgroundPicturePath(property)), N(written));
  EXPECT_EQ(jpegsIn(TempFolder), temp);
  EXPECT_EQ(jpegsIn(SharedSettingsFolder), shared);
  EXPECT_EQ(shared, 0);
  // Opened again, the tab shows that very colour element.
  {
    TBackGroundSettingForm* again = Tab(property);
    EXPECT_EQ(again->Kind(), Kind::Color);
    EXPECT_EQ(again->ColorElement(), property.Background.Get());
    EXPECT_EQ(again->cbxBackgroundColor->Selected(), TColor(0x3060C0));
  }

  tab->rbUseSlideshow->Click();
  EXPECT_TRUE(tab->CommitBackground());
  EXPECT_EQ(property.Background.Get(), Slideshow(0).As<ITimelineObj>().Get());
  EXPECT_EQ(property.BackgroundStart, 0);
  EXPECT_EQ(property.BackgroundEnd, Sec(4));
  const UnicodeString rendered = GetBackgroundPicturePath(property);
  EXPECT_TRUE(WideFileExists(rendered));
  EXPECT_EQ(N(WideExtractFilePath(rendered)), N(WideIncludeTrailingBackslash(TempFolder)));
  // Written into a project page, the range comes along.
  TComPtr<IMenuPage> page;
  ASSERT_TRUE(CreateMenuPageObject(page));
  EXPECT_TRUE(SavePagePropertyToMenu(&property, page.Get()));
  TDVDMenuPageProperty reloaded;
  reloaded.LoadFromMenuPage(page.Get());
  EXPECT_TRUE(reloaded.Background.As<ITimeline>());
  EXPECT_EQ(reloaded.BackgroundEnd, Sec(4));
}

// The preview plays the range on the fake clock and stops at its end.
TEST_F(MenuBackgroundTabTest, PlayPlaysTheRangeAndStopsAtItsEnd) {
  soundless = true;
  const TComPtr<ITimeline> show = AddSlideshowOf(8);
  TDVDMenuPageProperty property;
  property.Background = show.As<ITimelineObj>();
  property.BackgroundEnd = Sec(8);
  TBackGroundSettingForm* tab = Tab(property);
  ASSERT_TRUE(tab->Player->Player());
  DragCuts(tab, 25, 50);  // 2 s .. 4 s, playing from its start
  EXPECT_EQ(tab->PlayState(), 0);
  EXPECT_TRUE(tab->btnStop->Visible());
  EXPECT_FALSE(tab->btnPlay->Visible());
  EXPECT_TRUE(tab->Player->HasPlayRange());
  // The clock moves on until the range's end is reached.
  ASSERT_TRUE(PumpUntil([&] {
    clock.Advance(100);
    return tab->PlayState() == 2;
  }));
  EXPECT_TRUE(tab->btnPlay->Visible());
  EXPECT_EQ(tab->vbt->Position(), 25);
  // Stop while playing puts the position on the cut start.
  tab->btnPlayClick(tab->btnPlay);
  EXPECT_EQ(tab->PlayState(), 0);
  tab->btnStopClick(tab->btnStop);
  EXPECT_EQ(tab->PlayState(), 2);
  EXPECT_EQ(tab->vbt->Position(), 25);
  // A picture is never played: Play pauses on its first frame.
  tab->rbUseImage->Click();
  tab->btnPlayClick(tab->btnPlay);
  EXPECT_EQ(tab->PlayState(), 2);
}

// A slideshow whose second photo was damaged after it was added: Play stops
// there and names it. The stop shows the range's start again, reading the
// slideshow again while the photo is still damaged; once the file is
// mended, the first Play plays through it to the end of the range.
TEST_F(MenuBackgroundTabTest, TheFirstPlayAfterAPhotoIsMendedPlaysIt) {
  soundless = true;
  std::filesystem::create_directories(folder.Sub("media"));
  const UnicodeString bad = Photo("second.png", 64, 48, 0x00FF00);
  TComPtr<ITimeline> show;
  ASSERT_TRUE(doc->AddSlideshow(show));
  const Integer index = doc->IndexOfSlideshow(show.Get());
  const TComPtr<ITimelineTrack> main = doc->GetMainTrack(index, 0);
  // The damaged photo long: a run that falls behind the clock still draws it.
  const struct {
    UnicodeString File;
    double Seconds;
  } photos[] = {{Photo("first.png", 64, 48, 0xFF0000), 1}, {bad, 40}, {Photo("third.png", 64, 48, 0x0000FF), 1}};
  for (const auto& photo : photos) {
    auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
    ASSERT_EQ(element.As<IAVMedia>()->LoadFile(photo.File), S_OK);
    element->SetTimes(0, Sec(photo.Seconds));
    ASSERT_EQ(main->Add(element.Get()), S_OK);
  }
  doc->RelayoutMainTrack(index);
  TMediaTime duration = 0;
  show->GetDuration(&duration);
  ASSERT_EQ(duration, Sec(42));
  testsupport::WriteBytes(bad, "not a picture");
  testsupport::TFileReads reads(folder.Sub("media"));
  ASSERT_TRUE(reads.Watching());

  TDVDMenuPageProperty property;
  property.Background = show.As<ITimelineObj>();
  property.BackgroundEnd = Sec(42);
  TBackGroundSettingForm* tab = Tab(property);
  boxes.clear();
  tab->btnPlayClick(tab->btnPlay);
  ASSERT_TRUE(PumpUntil([&] {
    clock.Advance(100);
    return !boxes.empty();
  }));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(N(boxes[0].Text).find(N(bad)), std::string::npos) << N(boxes[0].Text);
  EXPECT_EQ(tab->PlayState(), 2);
  // Read by the run, and ahead of its slot once the stop read the slideshow
  // again (on a thread of the player's: no message tells it, and a read that
  // overtook another, or the naming's when the imaging layer kept no cause,
  // may come on top). The user mends the file once the reads are over.
  ASSERT_TRUE(PumpUntil([&] { return reads.Count("second.png") >= 2; })) << reads.Count("second.png");
  for (int quiet = 0; quiet < 200; ++quiet) {
    const int seen = reads.Count("second.png");
    Pump();
    std::this_thread::yield();
    if (reads.Count("second.png") != seen) quiet = 0;
  }

  EXPECT_TRUE(Photo("second.png", 64, 48, 0x00FF00).size());
  boxes.clear();
  tab->btnPlayClick(tab->btnPlay);
  ASSERT_TRUE(PumpUntil([&] {
    clock.Advance(100);
    return tab->PlayState() != 0 || tab->vbt->Position() >= 80;
  }));
  EXPECT_EQ(tab->PlayState(), 0) << "no stop at the mended photo";
  ASSERT_TRUE(PumpUntil([&] {
    clock.Advance(100);
    return tab->PlayState() == 2;
  }));
  EXPECT_TRUE(boxes.empty());
}

// The tab inside the dialog: made on the page being edited, committed when
// the user turns to another tab, in the default skin.
TEST_F(MenuBackgroundTabTest, InTheDialogTheTabEditsTheCurrentPageAndCommitsOnTabChange) {
  NewProject(3);
  TDVDMenuDesignFrame* designer = nullptr;
  TEditDVDMenuForm* form = OpenDialog(TEditMenuTab::Background, designer);
  SettleFades();
  auto* tab = dynamic_cast<TBackGroundSettingForm*>(form->tsBackground->Controls(0));
  ASSERT_NE(tab, nullptr);
  ASSERT_NE(form->Tab(TEditMenuTab::Background), nullptr);
  EXPECT_EQ(tab->Parent(), form->tsBackground);

  // Pixels: the player's black picture, the Play glyph's face, the labels'
  // sheet between them.
  form->Repaint();
  Pump();
  RECT window;
  GetWindowRect(form->Handle(), &window);
  auto at = [&](TControl* c, int x, int y) {
    const TPoint p = c->ClientToScreen(TPoint(x, y));
    return vcltest::Pixel(form->Handle(), p.X - window.left, p.Y - window.top);
  };
  // The player shows the page's background (the template's 16:9 picture)
  // between black bars; the Play glyph's mark stands out of its face.
  const auto near = [](DWORD p, Cardinal rgb) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  const int cx = tab->Player->Width() / 2, cy = tab->Player->Height() / 2;
  EXPECT_TRUE(PumpUntil([&] { return near(at(tab->Player, cx, cy), kBack169); })) << std::hex << at(tab->Player, cx, cy);
  EXPECT_EQ(at(tab->Player, cx, 4) & 0xF0F0F0, 0u);
  // (The button is disabled: a picture has no range to play.)
  const auto glyph = [&] {
    const DWORD face = at(tab->btnPlay, 4, 12) & 0xFF, mark = at(tab->btnPlay, 14, 12) & 0xFF;
    return face > 0xD0 && mark + 0x20 < face;
  };
  EXPECT_TRUE(PumpUntil(glyph)) << std::hex << at(tab->btnPlay, 4, 12) << " " << at(tab->btnPlay, 14, 12);
  if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(shots) + "/menu_background_tab.png"));

  tab->cbxBackgroundColor->SetSelected(clRed);
  tab->rbUseColor->Click();
  form->pcEditMenu->SetActivePage(form->tsBackMusic);
  form->pcEditMenuChange(form->pcEditMenu);
  TDVDMenuPageProperty* edited = designer->PageProperties()->Items(0);
  EXPECT_TRUE(edited->Background.As<IColorMedia>());
  EXPECT_TRUE(WideFileExists(GetBackgroundPicturePath(*edited)));
  EXPECT_EQ(tab->PlayState(), 2);
  delete form;
}

// A slideshow chosen as the background plays the slideshow's own photos:
// one that cannot be read is told once, as the slideshow's, never as the
// menu's.
TEST_F(MenuBackgroundTabTest, ASlideshowsPhotoThatCannotBeReadIsToldAsTheSlideshows) {
  soundless = true;
  const TComPtr<ITimeline> show = AddSlideshowOf(8);
  const UnicodeString photo = Photo("long.png", 64, 48);
  testsupport::WriteBytes(photo, "<html><body>moved</body></html>");
  TDVDMenuPageProperty property;
  property.Background = show.As<ITimelineObj>();
  property.BackgroundEnd = Sec(8);
  boxes.clear();
  TBackGroundSettingForm* tab = Tab(property);
  tab->btnPlayClick(tab->btnPlay);
  ASSERT_TRUE(PumpUntil([&] {
    clock.Advance(100);
    return !boxes.empty();
  }));
  Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), N(Format(GetLangString(u"INF_PictureCannotBeRead"), {photo})));
}

}  // namespace
}  // namespace menupagestest
