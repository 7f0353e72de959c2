// The Edit DVD Menu dialog's Background Music tab on the real player module
// (sound into memory): fade lengths by the trimmed length, the 1-s minimum,
// music too short to trim, the 6-minute cut, the default music box, a
// source of length 0, choosing files, the preview, the element's switches,
// and the dialog refusing to close without a file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/KXCheckBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/MenuMusicTab.h"
#include "menudesign/MenuTabsTestSupport.h"
#include "model/players/PlayView.h"
#include "projectmodel/ModelTestSupport.h"
#include "resources/MusicClips.h"
#include "resources/ResEditUtils.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/display/Display.h"
#include "platform/vcl/Dialogs.h"

#include "../model/SoundCheckLatch.h"

namespace menupagestest {
namespace {

using pmtest::Sec;

class MenuMusicTabTest : public MenuTabsTest {
protected:
  void SetUp() override {
    MenuTabsTest::SetUp();
    NewProject(3);
    for (int i = 0; i < 2; ++i) pages.Add(std::make_unique<TDVDMenuPageProperty>());
    for (int i = 0; i < doc->GetSlideshowCount(); ++i)
      frames.Add(std::make_unique<TDVDMenuPageFrameContextProperty>(Slideshow(i).Get()));
  }
  void TearDown() override {
    pages.Clear();
    frames.Clear();
    MenuTabsTest::TearDown();
  }
  TAudioClipEditorFrame* Tab() {
    TForm* form = Host(540, 360);
    auto* tab = CreateSkinned<TAudioClipEditorFrame>(form);
    tab->SetParent(form);
    tab->SetAlign(alClient);
    tab->SetLists(&pages, &frames);
    tab->BindMenuMusicFrame();
    Pump();
    return tab;
  }
  // Music of the file on every page, as the tab finds it.
  TComPtr<ITimelineObj> Music(const UnicodeString& path) {
    TComPtr<IAudio> audio;
    EXPECT_TRUE(CreateAudioMedia(audio, path));
    const TComPtr<ITimelineObj> music = audio.As<ITimelineObj>();
    for (int i = 0; i < pages.Count(); ++i) pages.Items(i)->Music = music;
    return music;
  }
  static TMediaTime TrimIn(ITimelineObj* music) {
    TMediaTime v = -1;
    TComPtr<ITimelineObj>(music).As<IAVMedia>()->GetTrimIn(&v);
    return v;
  }
  static TMediaTime TrimOut(ITimelineObj* music) {
    TMediaTime v = -1;
    TComPtr<ITimelineObj>(music).As<IAVMedia>()->GetTrimOut(&v);
    return v;
  }
  static TMediaTime FadeLength(ITimelineObj* music) {
    TMediaTime in = -1, out = -2;
    const TComPtr<IAudio> audio = TComPtr<ITimelineObj>(music).As<IAudio>();
    audio->GetFadeInLength(&in);
    audio->GetFadeOutLength(&out);
    EXPECT_EQ(in, out);
    return in;
  }
  // The user moves one cut to position and lets go.
  void MoveCut(TAudioClipEditorFrame* tab, TCutPointer which, int position) {
    if (which == cpCutEnd) tab->vtbAudio->SetCutEndPos(position);
    else tab->vtbAudio->SetCutStartPos(position);
    tab->vtbAudioCutButtonUp(tab->vtbAudio);
    Pump();
  }

  TDVDMenuPagePropertyList pages;
  TDVDMenuPageFrameContextPropertyList frames;
};

TEST(MenuMusicFades, FollowTheTrimmedLength) {
  struct {
    double seconds;
    bool set;
    double fade;
  } const cases[] = {{-1, false, 0}, {0, false, 0}, {0.5, true, 0},   {2, true, 0},      {2.01, true, 1},
                     {4, true, 1},   {6, true, 1},  {6.01, true, 2},  {14.99, true, 2},  {15, true, 5},
                     {400, true, 5}};
  for (const auto& c : cases) {
    TMediaTime fade = -7;
    EXPECT_EQ(MusicFadeLength(Sec(c.seconds), fade), c.set) << c.seconds;
    EXPECT_EQ(fade, c.set ? Sec(c.fade) : -7) << c.seconds;
  }
}

// Trimming sets both fades on the element at once.
TEST_F(MenuMusicTabTest, TrimmingSetsTheFadesByTheTrimmedLength) {
  const TComPtr<ITimelineObj> music = Music(WavFile("tone.wav", 20));
  TAudioClipEditorFrame* tab = Tab();
  EXPECT_EQ(FadeLength(music.Get()), Sec(5));  // the whole 20 s, on loading
  struct {
    int end;  // thousandths of 20 s
    double trimmed, fade;
  } const cases[] = {{100, 2, 0}, {200, 4, 1}, {300, 6, 1}, {750, 15, 5}, {700, 14, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trimmed);
    MoveCut(tab, cpCutEnd, c.end);
    EXPECT_EQ(TrimIn(music.Get()), 0);
    EXPECT_EQ(TrimOut(music.Get()), Sec(c.trimmed));
    EXPECT_EQ(FadeLength(music.Get()), Sec(c.fade));
    EXPECT_EQ(N(tab->lblFileLen->Caption()), N(FormatMediaTime(true, Sec(c.trimmed))));
    EXPECT_TRUE(tab->btnReset->Enabled());
  }
  tab->btnResetClick(tab->btnReset);
  EXPECT_EQ(TrimOut(music.Get()), Sec(20));
  EXPECT_EQ(tab->vtbAudio->CutEndPos(), 1000);
  EXPECT_FALSE(tab->btnReset->Enabled());
}

// A trim is never shorter than 1 s: a cut moved closer is put 1 s from the
// other one, whichever was moved.
TEST_F(MenuMusicTabTest, TheTrimIsAtLeastOneSecond) {
  const TComPtr<ITimelineObj> music = Music(WavFile("tone.wav", 10));
  TAudioClipEditorFrame* tab = Tab();
  EXPECT_EQ(tab->MinimumTrim(), Sec(1));
  struct {
    TCutPointer which;
    int to;
    int start, end;  // cuts afterwards
  } const cases[] = {{cpCutStart, 400, 400, 1000}, {cpCutEnd, 450, 400, 500}, {cpCutStart, 480, 400, 500},
                     {cpCutEnd, 800, 400, 800},    {cpCutStart, 790, 700, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.which) + " to " + std::to_string(c.to));
    MoveCut(tab, c.which, c.to);
    EXPECT_EQ(tab->vtbAudio->CutStartPos(), c.start);
    EXPECT_EQ(tab->vtbAudio->CutEndPos(), c.end);
    EXPECT_EQ(TrimIn(music.Get()), Sec(c.start / 100.0));
    EXPECT_EQ(TrimOut(music.Get()), Sec(c.end / 100.0));
    EXPECT_GE(TrimOut(music.Get()) - TrimIn(music.Get()), Sec(1));
  }
  // With the mouse: the end cut dragged onto the start stops 1 s after it.
  tab->btnResetClick(tab->btnReset);
  DragCutTo(tab->vtbAudio, cpCutEnd, 0);
  EXPECT_EQ(tab->vtbAudio->CutEndPos(), 100);
  EXPECT_EQ(TrimIn(music.Get()), 0);
  EXPECT_EQ(TrimOut(music.Get()), Sec(1));
}

// Music of 0.8 s cannot be trimmed: either cut springs back.
TEST_F(MenuMusicTabTest, MusicShorterThanASecondSpringsBack) {
  const TComPtr<ITimelineObj> music = Music(WavFile("short.wav", 0.8));
  TAudioClipEditorFrame* tab = Tab();
  EXPECT_EQ(tab->MinimumTrim(), Sec(0.8));
  for (auto [which, to] : {std::pair{cpCutEnd, 500}, std::pair{cpCutStart, 300}, std::pair{cpCutEnd, 999}}) {
    MoveCut(tab, which, to);
    EXPECT_EQ(tab->vtbAudio->CutStartPos(), 0);
    EXPECT_EQ(tab->vtbAudio->CutEndPos(), 1000);
    EXPECT_EQ(TrimIn(music.Get()), 0);
    EXPECT_EQ(TrimOut(music.Get()), Sec(0.8));
  }
}

// 7 minutes of music: a trim of 6 minutes or more is cut to 6 minutes after
// its start, with the warning.
TEST_F(MenuMusicTabTest, SevenMinutesAreCutToSixWithTheWarning) {
  const TComPtr<ITimelineObj> music = Music(WavFile("long.wav", 420));
  TAudioClipEditorFrame* tab = Tab();
  EXPECT_FALSE(tab->lblDurationWarning->Visible());
  struct {
    TCutPointer which;
    int to;
    bool warned;
    double start, end;
  } const cases[] = {// 999 thousandths are 419.58 s: cut to 360 s, which the bar shows at 857 (359.94 s).
                     {cpCutEnd, 999, true, 0, 360},
                     {cpCutStart, 100, false, 42, 359.94},
                     {cpCutEnd, 1000, true, 42, 402},
                     {cpCutStart, 300, false, 126, 401.94}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.which) + " to " + std::to_string(c.to));
    MoveCut(tab, c.which, c.to);
    EXPECT_EQ(tab->lblDurationWarning->Visible(), c.warned);
    EXPECT_EQ(TrimIn(music.Get()), Sec(c.start));
    EXPECT_EQ(TrimOut(music.Get()), Sec(c.end));
  }
  // The menu is as long as its music.
  EXPECT_EQ(GetMenuLength(*pages.First()), Sec(275.94));
}

// Without music the box shows the program's default music, unticked;
// ticking makes it the music of every page, unticking takes it away.
TEST_F(MenuMusicTabTest, TheDefaultMusicBox) {
  TAudioClipEditorFrame* tab = Tab();
  const UnicodeString shipped = ComMgrProgramFolder() + u"Resource/Default.mp3";
  ASSERT_TRUE(WideFileExists(shipped));
  EXPECT_FALSE(tab->cbBackgroundMusic->Checked());
  EXPECT_EQ(N(tab->beMusic->Text()), N(shipped));
  EXPECT_FALSE(tab->beMusic->Enabled());
  EXPECT_FALSE(tab->vtbAudio->Enabled());
  EXPECT_TRUE(tab->IsMenuMusicValid());

  tab->cbBackgroundMusic->Click();
  Pump();
  ASSERT_NE(tab->CurrentMusic(), nullptr);
  for (int i = 0; i < pages.Count(); ++i) {
    EXPECT_EQ(pages.Items(i)->Music.Get(), tab->CurrentMusic()) << i;
    EXPECT_EQ(N(GetMediaFileName(pages.Items(i)->Music.Get())), N(shipped));
  }
  EXPECT_TRUE(tab->beMusic->Enabled());
  EXPECT_TRUE(tab->vtbAudio->Enabled());
  EXPECT_TRUE(tab->btnPlay->Enabled());
  EXPECT_FALSE(tab->btnStop->Enabled());
  EXPECT_FALSE(tab->btnReset->Enabled());
  EXPECT_TRUE(tab->IsLoaded());

  tab->cbBackgroundMusic->Click();
  Pump();
  for (int i = 0; i < pages.Count(); ++i) EXPECT_EQ(pages.Items(i)->Music.Get(), nullptr) << i;
  EXPECT_FALSE(tab->beMusic->Enabled());
  EXPECT_TRUE(tab->IsMenuMusicValid());

  // Ticked with an empty box: no music, and the dialog may not close.
  tab->beMusic->SetText(UnicodeString());
  tab->cbBackgroundMusic->SetChecked(true);
  EXPECT_FALSE(tab->IsMenuMusicValid());
}

// A source of length 0: every position is 0 and no cut can move.
TEST_F(MenuMusicTabTest, ASourceOfLengthZeroKeepsEveryPositionAtZero) {
  TComPtr<ITimelineObj> empty;
  ASSERT_TRUE(CreateEmptyAudioElement(empty));
  TMediaTime length = -1;
  ASSERT_TRUE(empty.As<IAVMedia>());
  empty.As<IAVMedia>()->GetSourceLength(&length);
  ASSERT_EQ(length, 0);
  for (int i = 0; i < pages.Count(); ++i) pages.Items(i)->Music = empty;
  TAudioClipEditorFrame* tab = Tab();
  EXPECT_TRUE(tab->IsLoaded());
  EXPECT_EQ(tab->SourceLength(), 0);
  EXPECT_EQ(tab->MinimumTrim(), 0);
  EXPECT_EQ(tab->vtbAudio->CutStartPos(), 0);
  EXPECT_EQ(tab->vtbAudio->CutEndPos(), 0);
  EXPECT_EQ(tab->vtbAudio->Position(), 0);
  EXPECT_EQ(tab->PositionAt(Sec(5)), 0);
  EXPECT_EQ(tab->TimeAt(500), 0);
  // Whatever is dragged, the cuts come back to 0.
  for (auto [which, to] : {std::pair{cpCutEnd, 600}, std::pair{cpCutStart, 200}}) {
    MoveCut(tab, which, to);
    EXPECT_EQ(tab->vtbAudio->CutStartPos(), 0);
    EXPECT_EQ(tab->vtbAudio->CutEndPos(), 0);
  }
  EXPECT_EQ(TrimIn(empty.Get()), 0);
  EXPECT_EQ(TrimOut(empty.Get()), 0);
  EXPECT_FALSE(tab->lblDurationWarning->Visible());
}

// A chosen file becomes the music of every page and the thumbnails follow
// the new menu length; files that cannot be used change nothing.
TEST_F(MenuMusicTabTest, AChosenFileBecomesEveryPagesMusic) {
  const TComPtr<ITimelineObj> first = Music(WavFile("first.wav", 3));
  TAudioClipEditorFrame* tab = Tab();
  frames.Items(0)->SetEnd(Sec(200));  // longer than any menu of this music
  const UnicodeString chosen = WavFile("chosen.wav", 90);
  {
    TFileDialogScript script;
    script.Choose({chosen});
    tab->beMusicButtonClick(tab->beMusic);
    ASSERT_EQ(script.Requests().size(), 1u);
  }
  Pump();
  ITimelineObj* music = tab->CurrentMusic();
  ASSERT_NE(music, first.Get());
  EXPECT_EQ(N(GetMediaFileName(music)), N(chosen));
  for (int i = 0; i < pages.Count(); ++i) EXPECT_EQ(pages.Items(i)->Music.Get(), music) << i;
  EXPECT_EQ(N(tab->beMusic->Text()), N(chosen));
  EXPECT_EQ(tab->SourceLength(), Sec(90));
  EXPECT_EQ(frames.Items(0)->GetEnd(), Sec(4)) << "cut to its slideshow";
  EXPECT_EQ(tab->Player->GetSource().Get(), music);

  struct {
    UnicodeString path;
    const char16_t* message;
  } const refused[] = {{JunkFile("junk.wav"), u"INF_NotSupport"},
                       {folder.WSub("media/") + char16_t(0xDC00) + u".wav", u"INF_NotSupportUnicodeFile"}};
  for (const auto& r : refused) {
    boxes.clear();
    TFileDialogScript script;
    script.Choose({r.path});
    tab->beMusicButtonClick(tab->beMusic);
    Pump();
    EXPECT_TRUE(Showed(r.message)) << N(r.message);
    EXPECT_EQ(tab->CurrentMusic(), music);
    EXPECT_EQ(N(tab->beMusic->Text()), N(chosen));
  }
  // Music of which nothing decodes is named with why, and not taken.
  const UnicodeString silent = UndecodableSound("silent.m4a");
  boxes.clear();
  TFileDialogScript script;
  script.Choose({silent});
  tab->beMusicButtonClick(tab->beMusic);
  Pump();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), N(Format(GetLangString(u"INF_SoundNotAdded"), {silent})));
  EXPECT_EQ(tab->CurrentMusic(), music);
  EXPECT_EQ(N(tab->beMusic->Text()), N(chosen));
}

// A chosen song is judged while the dialog is served (the progress window
// shown, its bar moving); Cancel pressed while it is judged takes nothing:
// the music stays, and nothing is told.
TEST_F(MenuMusicTabTest, AChosenSongIsJudgedWhileServedAndCancelTakesNothing) {
  const TComPtr<ITimelineObj> first = Music(WavFile("first.wav", 3));
  TAudioClipEditorFrame* tab = Tab();
  const UnicodeString before = tab->beMusic->Text();
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel);
    const UnicodeString chosen = WavFile(cancel ? "cancelled.wav" : "chosen.wav", 4);
    soundchecktest::TSoundCheckLatch latch;
    if (cancel) latch.CancelIn = chosen;
    boxes.clear();
    TFileDialogScript script;
    script.Choose({chosen});
    tab->beMusicButtonClick(tab->beMusic);
    Pump();
    EXPECT_FALSE(latch.ReadOnMainThread);
    ASSERT_EQ(latch.Served.size(), 1u);
    EXPECT_TRUE(latch.Served[0].ProgressShown);
    EXPECT_GT(latch.Served[0].Position, 0);
    EXPECT_TRUE(boxes.empty());
    if (cancel) {
      EXPECT_EQ(latch.Stopped, std::vector<UnicodeString>{chosen});
      EXPECT_EQ(tab->CurrentMusic(), first.Get());
      EXPECT_EQ(N(tab->beMusic->Text()), N(before));
    } else {
      EXPECT_TRUE(latch.Stopped.empty());
      EXPECT_EQ(N(GetMediaFileName(tab->CurrentMusic())), N(chosen));
    }
  }
}

// The preview plays into memory; its progress moves the position and its
// end stops it.
TEST_F(MenuMusicTabTest, ThePreviewPlaysPausesAndStops) {
  const TComPtr<ITimelineObj> music = Music(WavFile("tone.wav", 4));
  TAudioClipEditorFrame* tab = Tab();
  tab->btnPlayClick(tab->btnPlay);
  EXPECT_EQ(tab->PlayState(), 0);
  EXPECT_FALSE(tab->btnPlay->Visible());
  EXPECT_TRUE(tab->btnPause->Visible());
  EXPECT_TRUE(tab->btnStop->Enabled());
  // The sound device is a memory sink: it plays as much as the test says.
  const auto play = [&] {
    if (!sinks.empty()) sinks.back()->PlayFrames(4800);
    clock.Advance(10);
  };
  ASSERT_TRUE(PumpUntil([&] {
    play();
    return tab->vtbAudio->Position() >= 250;
  }));
  EXPECT_NE(N(tab->lblMinLen->Caption()), "00:00:00.00");

  tab->btnPauseClick(tab->btnPause);
  EXPECT_EQ(tab->PlayState(), 1);
  EXPECT_TRUE(tab->btnPlay->Visible());
  tab->btnPlayClick(tab->btnPlay);
  ASSERT_TRUE(PumpUntil([&] {
    play();
    return tab->PlayState() == 2;
  }));
  EXPECT_EQ(tab->vtbAudio->Position(), 0);
  EXPECT_FALSE(tab->btnStop->Enabled());
}

// Music cut short after it was chosen: the play stops where the file's
// sound ends, the box tells it as the menu's music (trimmed on this tab),
// and the tab shows the pause it holds: Play, which plays on.
TEST_F(MenuMusicTabTest, MusicThatStopsEarlyIsToldAsTheMenusAndLeavesPlayReady) {
  const UnicodeString path = WavFile("tone.wav", 4);
  const TComPtr<ITimelineObj> music = Music(path);
  TAudioClipEditorFrame* tab = Tab();
  ASSERT_EQ(WavFile("tone.wav", 1), path);
  boxes.clear();
  tab->btnPlayClick(tab->btnPlay);
  ASSERT_EQ(tab->PlayState(), 0);
  const auto play = [&] {
    if (!sinks.empty()) sinks.back()->PlayFrames(4800);
    clock.Advance(10);
  };
  ASSERT_TRUE(PumpUntil([&] {
    play();
    return !boxes.empty() || tab->PlayState() != 0;
  }));
  ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
  ASSERT_EQ(boxes.size(), 1u);
  const std::string told = N(boxes[0].Text);
  const std::string menus = N(GetLangString(u"INF_MenuMusicPartCannotBeDecoded"));
  EXPECT_EQ(told.substr(0, 30), menus.substr(0, 30)) << told;
  EXPECT_NE(told.find(N(path)), std::string::npos) << told;
  EXPECT_EQ(told.find("music editor"), std::string::npos) << told;
  EXPECT_EQ(tab->PlayState(), 1);
  EXPECT_TRUE(tab->btnPlay->Visible());
  EXPECT_FALSE(tab->btnPause->Visible());
  // One press plays.
  tab->btnPlayClick(tab->btnPlay);
  EXPECT_EQ(tab->PlayState(), 0);
  EXPECT_TRUE(tab->btnPause->Visible());
}

// Volume, mute and the fade switches go to the element at once.
TEST_F(MenuMusicTabTest, VolumeMuteAndFadesGoToTheElement) {
  const TComPtr<ITimelineObj> music = Music(WavFile("tone.wav", 4));
  const TComPtr<IAudio> audio = music.As<IAudio>();
  audio->SetMute(WordTrue);
  audio->SetFadeIn(WordTrue);
  TAudioClipEditorFrame* tab = Tab();
  EXPECT_TRUE(tab->imgDisableVol->Visible());
  EXPECT_FALSE(tab->imgEnableVol->Visible());
  EXPECT_TRUE(tab->cbFadeIn->Checked());
  EXPECT_FALSE(tab->cbFadeOut->Checked());

  tab->tbVolume->SetPosition(150);
  Integer volume = 0;
  audio->GetVolume(&volume);
  EXPECT_EQ(volume, 150);
  tab->imgVolumeClick(tab->imgDisableVol);
  WordBool flag = WordTrue;
  audio->GetMute(&flag);
  EXPECT_FALSE(flag);
  EXPECT_TRUE(tab->imgEnableVol->Visible());
  EXPECT_FALSE(tab->imgDisableVol->Visible());
  tab->cbFadeIn->Click();
  tab->cbFadeOut->Click();
  audio->GetFadeIn(&flag);
  EXPECT_FALSE(flag);
  audio->GetFadeOut(&flag);
  EXPECT_TRUE(flag);
}

// In the dialog: the tab is made with the designer's lists, stops its
// preview on every commit and keeps the dialog open while the box is ticked
// without a file.
TEST_F(MenuMusicTabTest, TheDialogMayNotCloseWhileTheBoxIsTickedWithoutAFile) {
  TDVDMenuDesignFrame* designer = nullptr;
  TEditDVDMenuForm* form = OpenDialog(TEditMenuTab::BackMusic, designer);
  auto* tab = dynamic_cast<TAudioClipEditorFrame*>(form->tsBackMusic->Controls(0));
  ASSERT_NE(tab, nullptr);
  if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS")) {
    SettleFades();
    form->Repaint();
    Pump();
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(shots) + "/menu_music_tab.png"));
  }
  // A new menu comes with the program's default music.
  ASSERT_TRUE(tab->cbBackgroundMusic->Checked());
  ASSERT_NE(designer->PageProperties()->First()->Music.Get(), nullptr);
  EXPECT_EQ(tab->CurrentMusic(), designer->PageProperties()->First()->Music.Get());
  tab->btnPlayClick(tab->btnPlay);
  form->pcEditMenu->SetActivePage(form->tsThumbnail);
  form->pcEditMenuChange(form->pcEditMenu);
  EXPECT_EQ(tab->PlayState(), 2) << "committed on the tab change";

  tab->beMusic->SetText(UnicodeString());
  boxes.clear();
  EXPECT_FALSE(form->CloseQuery());
  EXPECT_TRUE(Showed(u"DVDMenuBackGroundMusic"));
  tab->cbBackgroundMusic->Click();
  Pump();
  EXPECT_TRUE(form->CloseQuery());
  delete form;
}

}  // namespace
}  // namespace menupagestest
