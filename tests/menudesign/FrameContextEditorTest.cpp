// The thumbnail content editor in both of its homes (the Edit DVD Menu
// dialog's Thumbnail tab, the slideshow properties dialog's Thumbnail page)
// on the real player playing into memory: the range a slideshow without one
// gets, the 6-minute cap of the menu, a picture chosen and then another
// slideshow, a slideshow of no length, the preview buttons centred under a
// player that does not stand at the left edge, and what is written into the
// project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "../gdiplus/EncodedPictures.h"
#include "TestSupport.h"
#include "core/MultiLang.h"
#include "skin/GPGraphics.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPageControl.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "menudesign/FrameContextEditor.h"
#include "menudesign/MenuElementStyleForm.h"
#include "menudesign/MenuStylesTestSupport.h"
#include "model/players/PlayView.h"
#include "model/players/PlayerTestSupport.h"
#include "controls/GlobalHelpers.h"
#include "core/WideFileUtils.h"
#include "platform/display/Display.h"
#include "platform/vcl/Dialogs.h"

namespace menupagestest {
namespace {

constexpr TMediaTime kSecond = MediaTimeUnitsPerSecond;

TEST(CoverRangeToCuts, PercentOfTheDurationHalvesToEvenAndZeroWithoutLength) {
  struct {
    TMediaTime start, end, duration;
    int cutStart, cutEnd;
  } const cases[] = {
      {0, 20 * kSecond, 40 * kSecond, 0, 50},
      {1 * kSecond, 3 * kSecond, 8 * kSecond, 12, 38},  // 12.5 -> 12, 37.5 -> 38
      {0, 420 * kSecond, 600 * kSecond, 0, 70},
      {0, 0, 0, 0, 0},
      {1 * kSecond, 2 * kSecond, 0, 0, 0},  // no length: both at 0
  };
  for (const auto& c : cases) {
    int cutStart = -1, cutEnd = -1;
    CoverRangeToCuts(c.start, c.end, c.duration, cutStart, cutEnd);
    EXPECT_EQ(cutStart, c.cutStart) << c.start << ".." << c.end << " of " << c.duration;
    EXPECT_EQ(cutEnd, c.cutEnd) << c.start << ".." << c.end << " of " << c.duration;
  }
}

class FrameContextEditorTest : public MenuStylesTest {
protected:
  // The editor of slideshow `index`: in menu mode over a designer's lists,
  // in scene mode on a form of its own for the current slideshow.
  TFrameContextEditorForm* Editor(TFrameContentMode mode, int index) {
    if (mode == TFrameContentMode::Menu) {
      if (!designer) designer = Designer();
      TForm* host = Host(540, 320);
      return CreateFrameContextEditor(host, designer->FrameContexts(), index, doc.get(), 0, designer->Pages(),
                                      designer);
    }
    doc->SetCurrentSlideshowIndex(index);
    TForm* host = Host(540, 320);
    TFrameContextEditorForm* editor = CreateFrameContextEditorForScene(host, doc.get());
    editor->LoadContent();
    return editor;
  }
  // A new project of count slideshows; the windows over the last one go first.
  void Fresh(int count) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
    made.clear();
    Pump();
    designer = nullptr;
    NewProject(count);
  }
  std::pair<TMediaTime, TMediaTime> Cover(int index) {
    TMediaTime start = 0, end = 0;
    doc->GetSlideshowThumbTime(doc->GetSlideshow(index).Get(), start, end);
    return {start, end};
  }
  static std::pair<int, int> Cuts(TFrameContextEditorForm* editor) {
    return {editor->vbt->CutStartPos(), editor->vbt->CutEndPos()};
  }

  TDVDMenuDesignFrame* designer = nullptr;
};

const TFrameContentMode kModes[] = {TFrameContentMode::Menu, TFrameContentMode::Scene};
const char* Name(TFrameContentMode mode) { return mode == TFrameContentMode::Menu ? "menu" : "scene"; }

// A slideshow whose cover range was never set gets 0 .. 20 s, or its whole
// length when shorter; the cuts show it.
TEST_F(FrameContextEditorTest, ASlideshowWithoutRangeGetsTheFirstTwentySeconds) {
  for (TFrameContentMode mode : kModes) {
    SCOPED_TRACE(Name(mode));
    Fresh(1);  // 4 s
    AddTimedSlideshow(80);
    struct {
      int index;
      TMediaTime end;
      std::pair<int, int> cuts;
    } const cases[] = {{0, 4 * kSecond, {0, 100}}, {1, 20 * kSecond, {0, 25}}};
    for (const auto& c : cases) {
      ASSERT_EQ(Cover(c.index), (std::pair<TMediaTime, TMediaTime>{-1, -1}));
      TFrameContextEditorForm* editor = Editor(mode, c.index);
      EXPECT_EQ(editor->cbxSlideshow->ItemIndex(), c.index);
      EXPECT_TRUE(editor->rbUseVideo->Checked());
      EXPECT_EQ(Cover(c.index), (std::pair<TMediaTime, TMediaTime>{0, c.end})) << c.index;
      EXPECT_EQ(Cuts(editor), c.cuts) << c.index;
      EXPECT_EQ(N(editor->lblEndValue->Caption()), N(FormatDuration100ns(c.end))) << c.index;
    }
  }
}

// A stored 7-minute range is cut to 6 minutes for the menu (the frame
// context takes it) and shown as it is on the properties page.
TEST_F(FrameContextEditorTest, ASevenMinuteRangeIsCutToSixInTheMenuOnly) {
  struct {
    TFrameContentMode mode;
    int cutEnd;
    TMediaTime contextEnd;  // -1: the context keeps its own
  } const cases[] = {{TFrameContentMode::Menu, 60, 360 * kSecond}, {TFrameContentMode::Scene, 70, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.mode));
    Fresh(1);
    TComPtr<ITimeline> tenMinutes = AddTimedSlideshow(600);
    doc->SetSlideshowThumbTime(tenMinutes.Get(), 0, 420 * kSecond);
    TFrameContextEditorForm* editor = Editor(c.mode, 1);
    EXPECT_EQ(Cuts(editor), (std::pair<int, int>{0, c.cutEnd}));
    if (c.contextEnd >= 0) {
      TDVDMenuPageFrameContextProperty* context = designer->FrameContexts()->Items(1);
      ASSERT_NE(context, nullptr);
      EXPECT_EQ(context->GetStart(), 0);
      EXPECT_EQ(context->GetEnd(), c.contextEnd);
    }
    // Nothing is written until the content is saved.
    EXPECT_EQ(Cover(1), (std::pair<TMediaTime, TMediaTime>{0, 420 * kSecond}));
    // A range set on the bar is held to 6 minutes in both homes.
    editor->vbt->SetCutEndPos(100);
    editor->vbt->OnCutButtonUp(editor->vbt);
    EXPECT_EQ(editor->PlayEnd() - editor->PlayStart(), 360 * kSecond);
    EXPECT_EQ(editor->vbt->CutEndPos(), 60);
  }
}

// A slideshow of no length shows both cuts at 0, with the range controls
// off, and a save stores 0 .. 0.
TEST_F(FrameContextEditorTest, ASlideshowOfNoLengthShowsBothCutsAtZero) {
  for (TFrameContentMode mode : kModes) {
    SCOPED_TRACE(Name(mode));
    Fresh(1);
    TComPtr<ITimeline> empty;
    ASSERT_TRUE(doc->AddSlideshow(empty));
    doc->SetSlideshowThumbTime(empty.Get(), 1 * kSecond, 2 * kSecond);
    TFrameContextEditorForm* editor = Editor(mode, 1);
    EXPECT_EQ(Cuts(editor), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(editor->vbt->Position(), 0);
    EXPECT_FALSE(editor->vbt->Enabled());
    EXPECT_FALSE(editor->btnPlay->Enabled());
    editor->ApplyChanges();
    EXPECT_EQ(Cover(1), (std::pair<TMediaTime, TMediaTime>{0, 0}));
    EXPECT_EQ(doc->GetSlideshowThumbMode(1), 0);
  }
}

// In the menu, the range controls follow the slideshow being edited, not
// the project's current one; on the properties page they are the same.
TEST_F(FrameContextEditorTest, TheMenusRangeControlsFollowTheEditedSlideshow) {
  NewProject(1);
  TComPtr<ITimeline> empty;
  ASSERT_TRUE(doc->AddSlideshow(empty));
  struct {
    int current, edited;
    bool range;
  } const cases[] = {{1, 0, true}, {0, 1, false}, {0, 0, true}, {1, 1, false}};
  for (const auto& c : cases) {
    doc->SetCurrentSlideshowIndex(c.current);
    TFrameContextEditorForm* editor = Editor(TFrameContentMode::Menu, c.edited);
    doc->SetCurrentSlideshowIndex(c.current);
    editor->SetRangeControls(true);
    EXPECT_EQ(editor->vbt->Enabled(), c.range) << c.current << "/" << c.edited;
    EXPECT_EQ(editor->vbt->ShowCuts(), c.range) << c.current << "/" << c.edited;
    EXPECT_EQ(editor->lblStartValue->Enabled(), c.range) << c.current << "/" << c.edited;
    EXPECT_EQ(editor->btnPlay->Enabled(), c.range) << c.current << "/" << c.edited;
  }
}

// A picture chosen for the first slideshow is kept as its cover path at
// once; choosing the second slideshow saves the first one's picture mode
// (and in the menu its frame's picture) before the second is shown.
TEST_F(FrameContextEditorTest, APictureThenAnotherSlideshowWritesThePictureModeFirst) {
  for (TFrameContentMode mode : kModes) {
    SCOPED_TRACE(Name(mode));
    Fresh(3);
    const UnicodeString picture = Png("cover.png", 120, 90, 0xFF3070D0u);
    TFrameContextEditorForm* editor = Editor(mode, 0);
    {
      TFileDialogScript script;
      script.Choose({picture});
      editor->beBackGroundImageButtonClick(editor->beBackGroundImage);
    }
    EXPECT_TRUE(editor->rbUseImage->Checked());
    EXPECT_EQ(N(editor->beBackGroundImage->Text()), N(picture));
    // Not saved yet: neither the picture nor its mode.
    EXPECT_TRUE(doc->GetSlideshowThumbPath(0).empty());
    EXPECT_EQ(doc->GetSlideshowThumbMode(0), 0);
    ASSERT_TRUE(editor->Player->GetSource());
    EXPECT_TRUE(editor->Player->GetSource().As<IPhoto>());

    editor->cbxSlideshow->SetItemIndex(1);
    editor->cbxSlideshowChange(editor->cbxSlideshow);
    Pump();
    EXPECT_EQ(doc->GetSlideshowThumbMode(0), 1);
    EXPECT_EQ(N(doc->GetSlideshowThumbPath(0)), N(picture));
    EXPECT_EQ(doc->GetSlideshowThumbMode(1), 0);
    EXPECT_EQ(editor->EditedSlideshow(), doc->GetSlideshow(1).Get());
    EXPECT_TRUE(editor->rbUseVideo->Checked());
    EXPECT_TRUE(editor->beBackGroundImage->Text().empty());
    if (mode == TFrameContentMode::Menu) {
      EXPECT_EQ(editor->FrameIndex(), 1);
      TDVDMenuPageFrameContextProperty* first = designer->FrameContexts()->Items(0);
      EXPECT_TRUE(first->ContentIsPhoto());
      EXPECT_GT(first->Thumbnail()->Width(), 0);
      EXPECT_EQ(FindMenuFrame(designer->Pages(), 1)->Thumbnail()->Width(), first->Thumbnail()->Width());
      EXPECT_GT(first->Thumbnail()->Width(), 0);
      TDVDMenuPageEx* page = designer->Pages()->Page(0);
      EXPECT_EQ(page->GetSelectedItem(), page->GetFrame(1));
    } else {
      EXPECT_EQ(doc->GetCurrentSlideshowIndex(), 1);
    }
  }
}

// A photo whose header reads and whose pixels do not is refused where it is
// chosen, named once with why and the place it was chosen for: the menu's
// for a menu frame's picture, the slideshow's for its cover. Nothing is
// kept.
TEST_F(FrameContextEditorTest, AnUnreadablePictureIsRefusedWithItsPlace) {
  const UnicodeString damaged = folder.WSub("damaged.jpg"), page = folder.WSub("page.jpg");
  const encoded::Bytes bytes = encoded::DamagedJpeg(64, 48);
  testsupport::WriteBytes(damaged, std::string(bytes.begin(), bytes.end()));
  // A web page saved under a picture's name: its bytes start like no picture.
  testsupport::WriteBytes(page, "<!DOCTYPE html><html><body>not found</body></html>");
  for (TFrameContentMode mode : kModes)
  for (const UnicodeString& bad : {damaged, page}) {
    SCOPED_TRACE(Name(mode));
    SCOPED_TRACE(N(bad));
    Fresh(2);
    TFrameContextEditorForm* editor = Editor(mode, 0);
    boxes.clear();
    {
      TFileDialogScript script;
      script.Choose({bad});
      editor->beBackGroundImageButtonClick(editor->beBackGroundImage);
    }
    const char16_t* id = mode == TFrameContentMode::Menu ? u"INF_MenuPictureCannotBeRead" : u"INF_PictureCannotBeRead";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), N(Format(GetLangString(id), {bad})));
    EXPECT_FALSE(editor->rbUseImage->Checked());
    EXPECT_TRUE(editor->beBackGroundImage->Text().empty());
    editor->cbxSlideshow->SetItemIndex(1);
    editor->cbxSlideshowChange(editor->cbxSlideshow);
    Pump();
    EXPECT_EQ(doc->GetSlideshowThumbMode(0), 0);
    EXPECT_TRUE(doc->GetSlideshowThumbPath(0).empty());
    EXPECT_EQ(boxes.size(), 1u);
  }
}

// The properties dialog run as the program runs it: a picture chosen on
// its Thumbnail page and then Cancel leaves the slideshow's cover as it was
// (no picture, range mode); OK makes the picture the cover.
TEST_F(FrameContextEditorTest, CancelOfThePropertiesDialogLeavesTheCoverAsItWas) {
  NewProject(2);
  const UnicodeString picture = Png("cover.png", 120, 90, 0xFF3070D0u);
  std::function<void()> script;
  const HWND runner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER + 78 && script) std::exchange(script, nullptr)();
  });
  Application->OnModalBegin = [&](TObject*) { PostMessage(runner, WM_USER + 78, 0, 0); };
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    script = [&] {
      TSlideshowPropertyForm* properties = nullptr;
      for (int i = 0; i < Screen->CustomFormCount() && !properties; ++i)
        properties = dynamic_cast<TSlideshowPropertyForm*>(Screen->CustomForms(i));
      ASSERT_NE(properties, nullptr);
      properties->pcSlideshow->SetActivePage(properties->tsThumbnail);
      properties->pcSlideshowChange(properties->pcSlideshow);
      auto* editor = Content<TFrameContextEditorForm>(properties->tsThumbnail);
      ASSERT_NE(editor, nullptr);
      {
        TFileDialogScript files;
        files.Choose({picture});
        editor->beBackGroundImageButtonClick(editor->beBackGroundImage);
      }
      EXPECT_TRUE(editor->rbUseImage->Checked());
      (ok ? properties->btnOK : properties->btnCancel)->Click();
    };
    EXPECT_EQ(RunSlideshowPropertyDialog(nullptr, 3, doc->GetSlideshow(0).Get(), *doc, nullptr), ok);
    EXPECT_EQ(doc->GetSlideshowThumbMode(0), ok ? 1 : 0);
    EXPECT_EQ(N(doc->GetSlideshowThumbPath(0)), ok ? N(picture) : std::string());
  }
  Application->OnModalBegin = nullptr;
  DeallocateHWnd(runner);
}

// A cover chosen from one of the slideshow's photos, which was edited
// afterwards, opens as the edited picture; saved, the menu's frame takes it.
TEST_F(FrameContextEditorTest, AnEditedCoverPhotoOpensAsItsEdit) {
  for (TFrameContentMode mode : kModes) {
    SCOPED_TRACE(Name(mode));
    Fresh(2);
    TComPtr<ITimelineObj> photo;
    doc->GetMainTrack(0, 0)->GetItem(0, photo.Put());
    ASSERT_TRUE(photo.As<IPhoto>());
    doc->SetSlideshowThumbMode(1, 0);
    doc->SetSlideshowThumbPath(GetMediaFileName(photo.Get()), 0);
    const UnicodeString edited = Png("edited.png", 64, 48, 0xFFD02020u);
    photo.As<IPhoto>()->SetEditedFile(edited);
    TFrameContextEditorForm* editor = Editor(mode, 0);
    EXPECT_TRUE(editor->rbUseImage->Checked());
    EXPECT_EQ(N(Trim(editor->beBackGroundImage->Text())), N(edited));
    editor->ApplyChanges();
    EXPECT_EQ(doc->GetSlideshowThumbMode(0), 1);
    EXPECT_EQ(N(doc->GetSlideshowCoverPicture(0)), N(edited));
    if (mode == TFrameContentMode::Menu) {
      TDVDMenuPageFrameContextProperty* context = designer->FrameContexts()->Items(0);
      ASSERT_TRUE(context->ContentIsPhoto());
      EXPECT_EQ(N(GetMediaFileName(context->GetContent())), N(edited));
    }
  }
}

// What a save writes for a range: the cover's mode and times from the cuts
// in both homes; in the menu also the frame context (range, the slideshow
// as content, the picture at the start) and the frame's picture.
TEST_F(FrameContextEditorTest, ARangeSaveWritesTheCoverAndInTheMenuTheFrame) {
  for (TFrameContentMode mode : kModes) {
    SCOPED_TRACE(Name(mode));
    Fresh(2);
    AddTimedSlideshow(40);
    doc->SetSlideshowThumbMode(1, 2);  // a picture mode without a picture falls back to the range
    doc->SetSlideshowThumbPath(folder.WSub("gone.png"), 2);
    TFrameContextEditorForm* editor = Editor(mode, 2);
    EXPECT_TRUE(editor->rbUseVideo->Checked());
    editor->vbt->SetCutEndPos(75);
    editor->vbt->SetCutStartPos(25);
    editor->ApplyChanges();
    EXPECT_EQ(doc->GetSlideshowThumbMode(2), 0);
    EXPECT_EQ(Cover(2), (std::pair<TMediaTime, TMediaTime>{10 * kSecond, 30 * kSecond}));
    EXPECT_EQ(editor->vbt->Position(), 25);
    if (mode == TFrameContentMode::Menu) {
      TDVDMenuPageFrameContextProperty* context = designer->FrameContexts()->Items(2);
      EXPECT_EQ(context->GetStart(), 10 * kSecond);
      EXPECT_EQ(context->GetEnd(), 30 * kSecond);
      EXPECT_FALSE(context->ContentIsPhoto());
      EXPECT_EQ(context->GetSlideshow(), doc->GetSlideshow(2).Get());
      EXPECT_GT(context->Thumbnail()->Width(), 0);
      TDVDMenuFrame* frame = FindMenuFrame(designer->Pages(), 3);
      ASSERT_NE(frame, nullptr);
      EXPECT_GT(frame->Thumbnail()->Width(), 0);
      // The other slideshows' contexts are left alone.
      EXPECT_EQ(designer->FrameContexts()->Items(0)->GetEnd(), 4 * kSecond);
    }
  }
}

// The preview buttons stand centred under the player wherever it stands.
TEST_F(FrameContextEditorTest, ThePreviewButtonsAreCentredUnderThePlayer) {
  NewProject(1);
  TFrameContextEditorForm* editor = Editor(TFrameContentMode::Scene, 0);
  struct {
    int left, width;
  } const cases[] = {{0, 288}, {6, 288}, {40, 200}, {101, 151}};
  for (const auto& c : cases) {
    editor->Player->SetBounds(c.left, editor->Player->Top(), c.width, editor->Player->Height());
    editor->ArrangeControls();
    ASSERT_EQ(editor->Player->Left(), c.left);
    const int centre = c.left + editor->Player->Width() / 2;
    EXPECT_EQ(editor->btnPlay->Left(), centre - editor->btnPlay->Width() / 2) << c.left << "/" << c.width;
    EXPECT_EQ(editor->btnPause->Left(), editor->btnPlay->Left()) << c.left << "/" << c.width;
  }
  // The right-hand column keeps its gaps and stays inside the frame.
  for (TControl* control : {static_cast<TControl*>(editor->cbxSlideshow), static_cast<TControl*>(editor->rbUseImage),
                            static_cast<TControl*>(editor->beBackGroundImage)}) {
    EXPECT_GT(control->Left(), editor->Player->Left() + editor->Player->Width());
    EXPECT_LE(control->Left() + control->Width(), editor->ClientWidth());
  }
  EXPECT_EQ(editor->rbUseVideo->Top(), editor->cbxSlideshow->Top() + editor->cbxSlideshow->Height() + 38);
  EXPECT_EQ(editor->rbUseImage->Top(), editor->rbUseVideo->Top() + editor->rbUseVideo->Height() + 38);
  EXPECT_EQ(editor->beBackGroundImage->Top(), editor->rbUseImage->Top() + editor->rbUseImage->Height() + 10);
}

// Play shows Pause, Pause shows Play, and Stop goes back to the cut start.
TEST_F(FrameContextEditorTest, PlayPauseAndStop) {
  NewProject(1);
  AddTimedSlideshow(40);
  TFrameContextEditorForm* editor = Editor(TFrameContentMode::Scene, 1);
  editor->vbt->SetCutEndPos(80);
  editor->vbt->SetCutStartPos(20);
  editor->btnPlay->Click();
  EXPECT_TRUE(editor->Player->IsPlaying());
  EXPECT_TRUE(editor->btnPause->Visible());
  EXPECT_FALSE(editor->btnPlay->Visible());
  editor->btnPause->Click();
  EXPECT_EQ(editor->Player->State(), TPlayState::Paused);
  EXPECT_TRUE(editor->btnPlay->Visible());
  editor->vbt->SetPosition(50);
  editor->btnStop->Click();
  EXPECT_TRUE(editor->Player->IsStopped());
  EXPECT_EQ(editor->vbt->Position(), 20);
  // The position stays inside the cuts.
  editor->vbt->SetPosition(90);
  EXPECT_EQ(editor->vbt->Position(), 80);
}

// The preview's progress moves the position until the cut end, where the
// preview stops back at the cut start; the end of playback puts it at 0.
TEST_F(FrameContextEditorTest, ProgressStopsAtTheCutEnd) {
  NewProject(1);
  AddTimedSlideshow(40);
  playertest::FakePlayerFactory players;
  TFrameContextEditorForm* editor = Editor(TFrameContentMode::Scene, 1);
  playertest::TFakePlayer& player = players.Last();
  editor->vbt->SetCutEndPos(60);
  editor->vbt->SetCutStartPos(20);
  editor->btnPlay->Click();
  ASSERT_TRUE(editor->Player->IsPlaying());
  struct {
    double percent;
    int position;
    bool playing;
  } const steps[] = {{20, 20, true}, {41.6, 42, true}, {59.4, 59, true}, {60.2, 20, false}};
  for (const auto& step : steps) {
    player.Take();
    player.SendProgress(step.percent, 40);
    EXPECT_EQ(editor->vbt->Position(), step.position) << step.percent;
    EXPECT_EQ(editor->Player->IsPlaying(), step.playing) << step.percent;
    // Following the player never seeks it.
    if (step.playing) { EXPECT_EQ(player.Take(), std::vector<std::string>{}) << step.percent; }
  }
  EXPECT_TRUE(editor->btnPlay->Visible());
  editor->btnPlay->Click();
  player.Send(npeComplete);
  EXPECT_EQ(editor->vbt->Position(), 20);  // kept inside the cuts
  EXPECT_TRUE(editor->Player->IsStopped());
  EXPECT_TRUE(editor->btnPlay->Visible());
}

// The dialog's Thumbnail tab edits the selected frame's slideshow and saves
// on every tab change; the properties dialog's Thumbnail page holds the
// editor for the current slideshow and saves with the page.
TEST_F(FrameContextEditorTest, BothDialogsHoldTheEditor) {
  NewProject(3);
  designer = Designer();
  TDVDMenuPageEx* page = designer->Pages()->Page(0);
  page->SelectAllItems(false);
  page->SelectItem(page->GetFrame(1));
  TEditDVDMenuForm* form = Open(designer, TEditMenuTab::Thumbnail);
  auto* tab = Content<TFrameContextEditorForm>(form->tsThumbnail);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->Mode(), TFrameContentMode::Menu);
  EXPECT_EQ(tab->FrameIndex(), 1);
  EXPECT_EQ(tab->cbxSlideshow->ItemIndex(), 1);
  tab->vbt->SetCutEndPos(50);
  form->pcEditMenu->SetActivePage(form->tsButtonStyle);
  form->pcEditMenuChange(form->pcEditMenu);
  EXPECT_EQ(Cover(1), (std::pair<TMediaTime, TMediaTime>{0, 2 * kSecond}));
  EXPECT_EQ(designer->FrameContexts()->Items(1)->GetEnd(), 2 * kSecond);
  if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS")) {
    form->pcEditMenu->SetActivePage(form->tsThumbnail);
    form->pcEditMenuChange(form->pcEditMenu);
    static_cast<TForm*>(designer->Owner())->Hide();  // out of the picture
    form->Repaint();
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(shots) + "/menu_thumbnail.png"));
  }
  delete form;

  auto* properties = CreateSkinned<TSlideshowPropertyForm>(nullptr);
  made.push_back(properties);
  properties->SetAspect(3);
  properties->SetDocument(doc.get());
  doc->SetCurrentSlideshowIndex(2);
  properties->FillSlideshowList();
  properties->LoadSlideshow(doc->GetSlideshow(2).Get());
  properties->Show();
  Pump();
  properties->pcSlideshow->SetActivePage(properties->tsThumbnail);
  properties->pcSlideshowChange(properties->pcSlideshow);
  auto* editor = Content<TFrameContextEditorForm>(properties->tsThumbnail);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Mode(), TFrameContentMode::Scene);
  EXPECT_EQ(editor->cbxSlideshow->ItemIndex(), 2);
  EXPECT_EQ(editor->EditedSlideshow(), doc->GetSlideshow(2).Get());
  EXPECT_TRUE(editor->vbt->Enabled());
  editor->vbt->SetCutStartPos(25);
  ASSERT_TRUE(properties->ApplyGeneral());
  EXPECT_EQ(Cover(2), (std::pair<TMediaTime, TMediaTime>{1 * kSecond, 4 * kSecond}));
  if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS")) {
    properties->Repaint();
    SaveWindowToPng(properties->Handle(), UTF8ToString(std::string(shots) + "/slideshow_thumbnail.png"));
  }
}

// On the properties dialog the current slideshow changes on the General
// page while the Thumbnail page still shows the one before: what the page
// shows is saved into the slideshow it shows, never into the new current one.
TEST_F(FrameContextEditorTest, ThePropertiesPageSavesIntoTheSlideshowItShows) {
  NewProject(2);
  const UnicodeString picture = Png("cover.png", 120, 90, 0xFF3070D0u);
  doc->SetCurrentSlideshowIndex(0);
  auto* properties = CreateSkinned<TSlideshowPropertyForm>(nullptr);
  made.push_back(properties);
  properties->SetAspect(3);
  properties->SetDocument(doc.get());
  properties->FillSlideshowList();
  properties->LoadSlideshow(doc->GetSlideshow(0).Get());
  properties->Show();
  Pump();
  properties->pcSlideshow->SetActivePage(properties->tsThumbnail);
  properties->pcSlideshowChange(properties->pcSlideshow);
  auto* editor = Content<TFrameContextEditorForm>(properties->tsThumbnail);
  ASSERT_NE(editor, nullptr);
  {
    TFileDialogScript script;
    script.Choose({picture});
    editor->beBackGroundImageButtonClick(editor->beBackGroundImage);
  }
  properties->pcSlideshow->SetActivePage(properties->tsGeneral);
  properties->pcSlideshowChange(properties->pcSlideshow);
  properties->cbxSlideshowList->SetItemIndex(1);
  properties->cbxSlideshowListChange(properties->cbxSlideshowList);
  ASSERT_EQ(doc->GetCurrentSlideshowIndex(), 1);
  EXPECT_EQ(doc->GetSlideshowThumbMode(0), 1);
  // Back on the page: the page saves first (still the first slideshow's
  // picture), then shows the second slideshow.
  properties->pcSlideshow->SetActivePage(properties->tsThumbnail);
  properties->pcSlideshowChange(properties->pcSlideshow);
  EXPECT_EQ(doc->GetSlideshowThumbMode(1), 0);
  EXPECT_TRUE(doc->GetSlideshowThumbPath(1).empty());
  EXPECT_EQ(doc->GetSlideshowThumbMode(0), 1);
  EXPECT_EQ(editor->EditedSlideshow(), doc->GetSlideshow(1).Get());
  EXPECT_TRUE(editor->rbUseVideo->Checked());
}

}  // namespace
}  // namespace menupagestest
