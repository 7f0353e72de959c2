// The clip editor dialog over a real project, the real photo, video and
// caption frames (a recording player behind the video frame): what moving
// from clip to clip keeps, the strip's sizes and buttons, refused clips,
// the caption sheet's element and backdrop, closing by Esc, and the tabs'
// look in the default skin.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXMemo.h"
#include "controls/KXPageControl.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/ControlsTestSupport.h"
#include "controls/ShockwaveEx.h"
#include "model/players/PlayerTestSupport.h"
#include "editors/ClipEditorDialog.h"
#include "../gdiplus/EncodedPictures.h"
#include "FailingAllocations.h"
#include "editors/PhotoEditorTestSupport.h"
#include "editors/SubtitleEditor.h"
#include "editors/TitleEditors.h"
#include "editors/VideoClipEditor.h"
#include "companions/include/EditService_TLB.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/KVRFont.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"

namespace photoedittest {
namespace {

using projecttest::N;

// A 1 x 1 GIF: a picture the photo editor refuses.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00\x21\xf9\x04\x01\x00\x00\x00\x00"
                       "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                       43);

class ClipEditorDialogTest : public PhotoEditorTest {
protected:
  void SetUp() override {
    PhotoEditorTest::SetUp();
    RegisterTitleEditors();  // the caption movie
  }
  void TearDown() override {
    dialog.reset();
    Pump();
    players.reset();
    PhotoEditorTest::TearDown();
  }

  // The main track from letters: p photo, b blank slide, v video, g GIF.
  void Track(const std::string& kinds) {
    for (char kind : kinds) {
      const std::string n = std::to_string(++made);
      switch (kind) {
        case 'p': AddPhoto(EyesPicture("photo" + n + ".png", 160, 120)); break;
        case 'b': AddBlank(); break;
        case 'v': AddVideo(Clip("clip" + n + ".mp4", 3)); break;
        case 'g': {
          std::filesystem::create_directories(folder.Sub("media"));
          testsupport::WriteBytes(folder.Sub("media/moving" + n + ".gif"), kGif);
          AddPhoto(folder.WSub("media/moving" + n + ".gif"));
          break;
        }
      }
    }
  }
  void AddVideo(const UnicodeString& file) {
    TComPtr<IVideo> video;
    ASSERT_TRUE(CreateVideoMedia(video, file));
    doc->GetMainTrack(0, 0)->Add(video.As<ITimelineObj>().Get());
    doc->RelayoutMainTrack(0);
  }

  // The dialog shown (not modal) on clip index.
  TVideoTrackClipEditorForm* Open(Integer index, bool caption = false, bool withService = false,
                                  bool withCallback = false) {
    params = TTimeLineParams();
    params.ItemIndex = index;
    params.AspectMode = 2;
    params.ProjDoc = doc.get();
    params.PrevEditIndex = 77;
    params.TimelineService = withService ? &service : nullptr;
    doc->GetMainTrack(0, 0).As<IMainTrack>()->GetMediaList(params.Track.Put());
    dialog.reset(CreateSkinned<TVideoTrackClipEditorForm>(nullptr));
    TClipEditorCallback callback;
    if (withCallback) callback = [this](Pointer data, Integer at) { EXPECT_EQ(data, this); };
    dialog->Init(params, true, caption, callback, this);
    dialog->OnStep = [this](TClipEditorStep step, Integer at) {
      static const char* names[] = {"save", "stop", "commit", "update", "callback"};
      steps.push_back(std::string(names[int(step)]) + " " + std::to_string(at));
    };
    dialog->Show();
    Pump();
    return dialog.get();
  }
  // A click on strip item index.
  void ClickStrip(Integer index) {
    TListItem* item = dialog->pvThumbnail->Items()->Item(index);
    dialog->pvThumbnail->SetSelected(item);
    dialog->pvThumbnail->SetItemFocused(item);
    dialog->pvThumbnailClick(dialog->pvThumbnail);
    Pump();
  }
  Integer StripSelection() const {
    TListItem* selected = dialog->pvThumbnail->Selected();
    return selected ? selected->Index() : -1;
  }
  TComPtr<ISubtitle> CaptionOf(Integer index) const {
    TComPtr<ISubtitle> caption;
    PhotoAt(index)->GetSubtitle(caption.Put());
    return caption;
  }

  std::unique_ptr<playertest::FakePlayerFactory> players = std::make_unique<playertest::FakePlayerFactory>();
  TNVTimelineService service{nullptr};
  TTimeLineParams params;
  std::unique_ptr<TVideoTrackClipEditorForm> dialog;
  std::vector<std::string> steps;
  int made = 0;
};

// ---- Moving between clips ------------------------------------------------------------------------------

// What runs when the user leaves a clip: a photo's or blank slide's edits are
// written only when there are some; a video's preview always stops and its
// clip is committed only with edits; a clip with edits brings the main track
// up to date from its index when there is a timeline service, else the
// caller's callback hears of it with the clip shown before.
TEST_F(ClipEditorDialogTest, LeavingAClipKeepsWhatItsEditsNeed) {
  Track("pbvp");
  const struct {
    Integer Left;  // 0 photo, 1 blank, 2 video
    bool Modified, Service, Callback;
    std::vector<std::string> Steps;
  } cases[] = {
      {0, false, false, false, {}},
      {0, false, true, true, {}},
      {0, true, false, false, {"save 0"}},
      {0, true, true, false, {"save 0", "update 0"}},
      {0, true, false, true, {"save 0", "callback 77"}},
      {0, true, true, true, {"save 0", "update 0"}},
      {1, false, true, false, {}},
      {1, true, false, false, {"save 1"}},
      {1, true, true, false, {"save 1", "update 1"}},
      {1, true, false, true, {"save 1", "callback 77"}},
      {2, false, false, false, {"stop 2"}},
      {2, false, true, true, {"stop 2"}},
      {2, true, false, false, {"stop 2", "commit 2"}},
      {2, true, true, false, {"stop 2", "commit 2", "update 2"}},
      {2, true, false, true, {"stop 2", "commit 2", "callback 77"}},
      {2, true, true, true, {"stop 2", "commit 2", "update 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "left " << c.Left << " modified " << c.Modified << " service " << c.Service
                                    << " callback " << c.Callback);
    Open(c.Left, false, c.Service, c.Callback);
    dialog->SetModified(c.Modified);
    steps.clear();
    dialog->SwitchToItem(3);
    EXPECT_EQ(steps, c.Steps);
    EXPECT_EQ(params.ItemIndex, 3);
    EXPECT_EQ(params.PrevEditIndex, 3);
    EXPECT_EQ(params.EditIndex, 3);
    EXPECT_EQ(dialog->CurrentKind(), mtPhoto);
    EXPECT_TRUE(dialog->btnCaption->Visible());
  }
}

// A photo edited in the dialog: leaving it writes the edited picture and a
// new thumbnail, which the strip shows; the clip is no longer modified.
TEST_F(ClipEditorDialogTest, AnEditedPhotoIsWrittenWithItsThumbnailWhenLeft) {
  Track("pp");
  Open(0);
  ASSERT_TRUE(dialog->PhotoLoaded());
  dialog->PhotoFrame()->btnTurnRightClick(nullptr);
  ASSERT_TRUE(dialog->IsModified());
  WideString before;
  TComPtr<ITimelineObj>(Element(0)).As<IThumbnailImage>()->GetThumbnailFile(&before);
  const TPixels thumbBefore = ReadPixels(before);
  ClickStrip(1);
  EXPECT_EQ(steps, std::vector<std::string>{"save 0"});
  EXPECT_EQ(params.ItemIndex, 1);
  EXPECT_FALSE(dialog->IsModified());
  WideString edited, thumb;
  PhotoAt(0)->GetEditedFile(&edited);
  const TPixels picture = ReadPixels(edited);
  EXPECT_EQ(picture.Width, 120) << "turned";
  EXPECT_EQ(picture.Height, 160);
  TComPtr<ITimelineObj>(Element(0)).As<IThumbnailImage>()->GetThumbnailFile(&thumb);
  EXPECT_EQ(N(dialog->pvThumbnail->Items()->GetItem(0)->FileName), N(thumb));
  const TPixels thumbAfter = ReadPixels(thumb);
  EXPECT_NE(thumbAfter.Rgb, thumbBefore.Rgb) << "the strip shows the turned picture";
  // Moving on from a photo without edits writes nothing.
  steps.clear();
  ClickStrip(0);
  EXPECT_TRUE(steps.empty());
}

// The strip: 72 x 54 thumbnails for more than eight clips, 84 x 70 for
// eight, so that nine fit; the clip shown is selected wherever it is; the
// paging buttons follow the strip's scroll position.
TEST_F(ClipEditorDialogTest, TheStripSizesItsThumbnailsByTheNumberOfClips) {
  const struct {
    int Clips;
    Integer Open;
    int Width, Height;
    bool Previous, Next;
  } cases[] = {
      {8, 7, 84, 70, false, false},
      {9, 8, 72, 54, false, false},
      {12, 0, 72, 54, false, true},
      {12, 11, 72, 54, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Clips << " clips, on " << c.Open);
    while (made < c.Clips) Track("p");
    Open(c.Open);
    EXPECT_EQ(dialog->pvThumbnail->Items()->Count(), c.Clips);
    EXPECT_EQ(dialog->pvThumbnail->CustomThumbWidth(), c.Width);
    EXPECT_EQ(dialog->pvThumbnail->CustomThumbHeight(), c.Height);
    EXPECT_EQ(StripSelection(), c.Open);
    EXPECT_EQ(dialog->btnPrevious->Enabled(), c.Previous);
    EXPECT_EQ(dialog->btnNext->Enabled(), c.Next);
    EXPECT_EQ(N(dialog->Caption()), N(GetLangString(u"INF_PhotoEditTitle") + u" - " + IntToStr(c.Open + 1) + u"/" +
                                       IntToStr(c.Clips)));
  }
  // Next pages the strip; Right moves to the next clip, a click to the clip clicked.
  Open(0);
  dialog->btnNext->Click();
  EXPECT_TRUE(dialog->btnPrevious->Enabled());
  dialog->btnPrevious->Click();
  EXPECT_FALSE(dialog->btnPrevious->Enabled());
  dialog->pvThumbnail->SetFocus();
  vcltest::Key(VK_RIGHT);
  Pump();
  EXPECT_EQ(params.ItemIndex, 1);
  EXPECT_EQ(StripSelection(), 1);
  EXPECT_TRUE(dialog->btnPrevious->Enabled());
  const TRect cell = dialog->pvThumbnail->Items()->Item(3)->DisplayRect(drBounds);
  const TPoint at = dialog->pvThumbnail->ClientToScreen(TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
  vcltest::Click(at.X, at.Y);
  Pump();
  EXPECT_EQ(params.ItemIndex, 3);
  EXPECT_EQ(StripSelection(), 3);
}

// A video shows its frame alone; photos and blank slides the two tabs.
TEST_F(ClipEditorDialogTest, EachKindShowsItsEditor) {
  Track("vbp");
  const struct {
    Integer Index;
    Integer Kind;
    const char16_t* Title;
    bool Tabs;
  } cases[] = {
      {0, mtVideo, u"INF_VideoEditTitle", false},
      {1, mtColor, u"INF_BlankEditTitle", true},
      {2, mtPhoto, u"INF_PhotoEditTitle", true},
  };
  Open(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    if (c.Index > 0) ClickStrip(c.Index);
    EXPECT_EQ(dialog->CurrentKind(), c.Kind);
    EXPECT_EQ(N(dialog->Caption()), N(GetLangString(c.Title) + u" - " + IntToStr(c.Index + 1) + u"/3"));
    EXPECT_EQ(dialog->btnPicEditor->Visible(), c.Tabs);
    EXPECT_EQ(dialog->btnCaption->Visible(), c.Tabs);
    EXPECT_EQ(dialog->pcEditor->Visible(), c.Tabs);
    EXPECT_EQ(dialog->VideoFrame()->Visible(), !c.Tabs);
    if (c.Tabs) {
      EXPECT_TRUE(dialog->PhotoFrame()->Visible());
      EXPECT_TRUE(dialog->tsPicEditor->Visible()) << "the Edit sheet shows";
      EXPECT_FALSE(dialog->tsCaption->Visible());
    }
  }
  EXPECT_EQ(dialog->PhotoFrame()->IsBlank(), false) << "the photo was loaded after the blank slide";
}

// ---- Refused clips ------------------------------------------------------------------------------------

// A click on a picture that cannot be edited says so and leaves the dialog
// on its clip (a second click asks again); a clip whose file is gone, or no
// clip at all, opens no dialog.
TEST_F(ClipEditorDialogTest, RefusedClipsSayWhy) {
  Track("pgp");
  Open(0);
  ClickStrip(1);
  EXPECT_TRUE(Showed(u"INF_GifFileCanNotEdit"));
  EXPECT_EQ(params.ItemIndex, 0);
  EXPECT_EQ(StripSelection(), 0);
  boxes.clear();
  ClickStrip(1);
  EXPECT_TRUE(Showed(u"INF_GifFileCanNotEdit"));
  ClickStrip(2);
  EXPECT_EQ(params.ItemIndex, 2);
  dialog.reset();

  // Asked directly to go to the picture with nothing editable after it, the dialog stays.
  Track("g");
  Open(0);
  dialog->SwitchToItem(3);
  EXPECT_EQ(params.ItemIndex, 0);
  dialog.reset();

  const UnicodeString gone = GetMediaFileName(Element(2));
  ASSERT_TRUE(WideDeleteFile(gone));
  for (const Integer index : {Integer(2), Integer(9)}) {
    boxes.clear();
    TTimeLineParams missing;
    missing.ItemIndex = index;
    missing.ProjDoc = doc.get();
    doc->GetMainTrack(0, 0).As<IMainTrack>()->GetMediaList(missing.Track.Put());
    const int forms = Screen->CustomFormCount();
    ShowClipEditorDialog(missing, true, false);
    ASSERT_EQ(boxes.size(), 1u) << index;
    EXPECT_EQ(N(boxes[0].Text), N(Format(GetLangString(u"INF_NotPath"), {index == 2 ? gone : UnicodeString()})));
    EXPECT_EQ(Screen->CustomFormCount(), forms);
  }
}

// ---- Captions ---------------------------------------------------------------------------------------

// Opened on the caption, the photo gets a caption element shown over a
// backdrop picture of the clip; the backdrop is replaced when the caption
// is bound again and goes with the dialog. A caption left with text keeps
// its element and its effect becomes the remembered one; emptied, it is
// detached from the photo.
TEST_F(ClipEditorDialogTest, TheCaptionSheetBindsTheCaptionAndDetachesAnEmptiedOne) {
  Track("pp");
  Open(0, true);
  ASSERT_TRUE(dialog->CaptionLoaded());
  EXPECT_FALSE(dialog->PhotoLoaded()) << "the photo editor waits for its sheet";
  EXPECT_TRUE(dialog->btnCaption->Down());
  EXPECT_EQ(dialog->pcEditor->ActivePage(), dialog->tsCaption);
  EXPECT_TRUE(dialog->tsCaption->Visible());
  EXPECT_FALSE(dialog->tsPicEditor->Visible());
  const TComPtr<ISubtitle> caption = CaptionOf(0);
  ASSERT_TRUE(caption);
  const UnicodeString first = dialog->BackdropFile();
  ASSERT_TRUE(WideFileExists(first));
  const TPixels backdrop = ReadPixels(first);
  EXPECT_EQ(backdrop.Width, 720);
  EXPECT_EQ(backdrop.Height, 540);
  EXPECT_TRUE(dialog->CaptionFrame()->Ready()) << "the caption movie runs over it";

  // Text typed: the caption stays, its effect is remembered.
  dialog->CaptionFrame()->mmSubtitle->SetText(u"Hello");
  Pump();
  dialog->btnPicEditorClick(dialog->btnPicEditor);
  EXPECT_TRUE(dialog->PhotoLoaded());
  EXPECT_TRUE(dialog->tsPicEditor->Visible());
  EXPECT_FALSE(dialog->tsCaption->Visible());
  EXPECT_TRUE(CaptionOf(0));
  EXPECT_EQ(LoadDefaultTextFont().EffectIndex, dialog->CaptionFrame()->GetCaptionEffectIndex());

  // An edit, then the Caption sheet again: the picture is written, the backdrop made anew.
  dialog->PhotoFrame()->btnTurnRightClick(nullptr);
  steps.clear();
  dialog->btnCaptionClick(dialog->btnCaption);
  EXPECT_EQ(steps, std::vector<std::string>{"save 0"});
  EXPECT_FALSE(WideFileExists(first));
  const UnicodeString second = dialog->BackdropFile();
  EXPECT_TRUE(WideFileExists(second));
  EXPECT_NE(N(first), N(second));

  // Emptied and left: the photo has no caption any more.
  dialog->CaptionFrame()->mmSubtitle->SetText(u"");
  Pump();
  ClickStrip(1);
  EXPECT_FALSE(CaptionOf(0));
  EXPECT_TRUE(CaptionOf(1)) << "the next photo opens on its caption too";
  const UnicodeString third = dialog->BackdropFile();
  dialog.reset();
  EXPECT_FALSE(WideFileExists(third)) << "the backdrop goes with the dialog";
}

// The caption keeps the photo's times when the sheet is left.
TEST_F(ClipEditorDialogTest, TheCaptionFollowsThePhotosTimes) {
  Track("pp");
  Open(1, true);
  dialog->CaptionFrame()->mmSubtitle->SetText(u"Later");
  Pump();
  ClickStrip(0);
  TMediaTime start = 0, stop = 0, captionStart = -1, captionStop = -1;
  Element(1)->GetTimes(&start, &stop);
  CaptionOf(1).As<ITimelineObj>()->GetTimes(&captionStart, &captionStop);
  EXPECT_EQ(captionStart, start);
  EXPECT_EQ(captionStop, stop);
}

// ---- Closing ----------------------------------------------------------------------------------------

// Esc closes the modal dialog as OK does: the photo's edits are written and
// the caller's record names the clip shown.
TEST_F(ClipEditorDialogTest, EscClosesLikeOk) {
  Track("pp");
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc ? "Esc" : "OK");
    TTimeLineParams run;
    run.ItemIndex = 1;
    run.AspectMode = 2;
    run.ProjDoc = doc.get();
    doc->GetMainTrack(0, 0).As<IMainTrack>()->GetMediaList(run.Track.Put());
    int seen = 0;
    const TNotifyEvent reader = Application->OnModalBegin;
    const HWND actor = AllocateHWnd([&](TMessage& m) {
      if (m.Msg != WM_APP + 101) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* shown = dynamic_cast<TVideoTrackClipEditorForm*>(Screen->CustomForms(i))) {
          ++seen;
          shown->PhotoFrame()->btnTurnLeftClick(nullptr);
          if (esc)
            vcltest::Key(VK_ESCAPE);
          else
            shown->btnClose->Click();
        }
    });
    Application->OnModalBegin = [&](TObject* sender) {
      if (reader) reader(sender);
      PostMessage(actor, WM_APP + 101, 0, 0);
    };
    ShowClipEditorDialog(run, true, false);
    Application->OnModalBegin = reader;
    DeallocateHWnd(actor);
    EXPECT_EQ(seen, 1);
    WideString edited;
    PhotoAt(1)->GetEditedFile(&edited);
    EXPECT_FALSE(edited.empty());
    EXPECT_EQ(ReadPixels(edited).Width, esc ? 120 : 160) << "each turn kept";
  }
}

// A photo whose picture cannot be read (its header whole, its second scan
// damaged), changed and closed with OK, as the user does it: the photo is
// named with why, once, and no box says only that a picture could not be
// saved.
TEST_F(ClipEditorDialogTest, AnUnreadablePhotoClosedWithOkIsNamedOnce) {
  const encoded::Bytes broken = encoded::DamagedJpeg(64, 48);
  ASSERT_FALSE(broken.empty());
  std::filesystem::create_directories(folder.Sub("media"));
  const UnicodeString damaged = folder.WSub("media/damaged.jpg");
  testsupport::WriteBytes(damaged, std::string(broken.begin(), broken.end()));
  Track("p");
  AddPhoto(damaged);
  Open(1);
  boxes.clear();
  dialog->PhotoFrame()->btnTurnLeftClick(nullptr);
  dialog->btnClose->Click();
  Pump();
  std::vector<std::string> told;
  for (const auto& box : boxes) told.push_back(N(box.Text));
  EXPECT_EQ(told, std::vector<std::string>{N(Format(GetLangString(u"INF_PictureCannotBeRead"), {damaged}))});
}

// A kept project whose photos went bad and whose thumbnails went with an
// emptied scratch folder: opening the dialog on its good photo names the
// bad ones in one box, not one box a photo.
TEST_F(ClipEditorDialogTest, PhotosThatWentBadAreNamedInOneBoxAtOpening) {
  const encoded::Bytes broken = encoded::DamagedJpeg(64, 48);
  ASSERT_FALSE(broken.empty());
  std::filesystem::create_directories(folder.Sub("media"));
  Track("p");
  std::vector<UnicodeString> bad;
  for (const char* name : {"media/bad1.jpg", "media/bad2.jpg", "media/bad3.jpg"}) {
    bad.push_back(folder.WSub(name));
    testsupport::WriteBytes(bad.back(), std::string(broken.begin(), broken.end()));
    AddPhoto(bad.back());
  }
  boxes.clear();
  Open(0);
  std::vector<std::string> told;
  for (const auto& box : boxes) told.push_back(N(box.Text));
  EXPECT_EQ(told, std::vector<std::string>{N(GetLangString(u"INF_PicturesCannotBeRead") + u"\n" + bad[0] + u"\n" +
                                             bad[1] + u"\n" + bad[2])});
}

// A photo whose picture no machine holds whole (a few hundred bytes that
// ask 64 GB of stored rows when decoded whole), on a machine whose memory
// ends at 256 MB a request. Changed, then closed each way a user closes the
// dialog, or left for another photo first: the dialog closes every time,
// the photo is named as too costly to read once, and no unexpected error
// is told.
TEST_F(ClipEditorDialogTest, APhotoThatCannotBeHeldNeverKeepsTheDialogOpen) {
  const encoded::Bytes bytes = encoded::TiffOfManySamples();
  std::filesystem::create_directories(folder.Sub("media"));
  const UnicodeString held = folder.WSub("media/samples.tif");
  testsupport::WriteBytes(held, std::string(bytes.begin(), bytes.end()));
  Track("p");
  AddPhoto(held);

  enum class TEdit { Turn, Restore, TurnBack, SwitchPhotos };
  enum class TClose { Ok, CaptionBox, Esc, AltF4 };
  const struct {
    const char* What;
    TEdit Edit;
    TClose Close;
  } cases[] = {
      {"turned, OK", TEdit::Turn, TClose::Ok},
      {"turned, the caption's close button", TEdit::Turn, TClose::CaptionBox},
      {"turned, Esc", TEdit::Turn, TClose::Esc},
      {"turned, Alt+F4", TEdit::Turn, TClose::AltF4},
      {"restored, OK", TEdit::Restore, TClose::Ok},
      {"turned back, Esc", TEdit::TurnBack, TClose::Esc},
      {"turned, another photo, Alt+F4", TEdit::SwitchPhotos, TClose::AltF4},
  };
  const auto clickOn = [](TControl* c) {
    const TPoint at = c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2));
    vcltest::Click(at.X, at.Y);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTimeLineParams run;
    run.ItemIndex = 1;
    run.AspectMode = 2;
    run.ProjDoc = doc.get();
    doc->GetMainTrack(0, 0).As<IMainTrack>()->GetMediaList(run.Track.Put());
    std::vector<std::string> errors;
    Application->OnException = [&](TObject*, const Exception& e) { errors.push_back(N(e.Message())); };
    TVideoTrackClipEditorForm* shown = nullptr;
    bool acted = false, stayedOpen = false;
    Integer shownAfterSwitch = -1;
    std::unique_ptr<testsupport::TFailingAllocations> failing;
    HWND actor = nullptr;
    // What the user does, once the dialog is up: an edit, then a close.
    actor = AllocateHWnd([&](TMessage& m) {
      if (m.Msg != WM_APP + 101) return;
      // What opening the photo told (its strip thumbnail) is not the close's.
      boxes.clear();
      failing = std::make_unique<testsupport::TFailingAllocations>(
          testsupport::TFailingAllocations::TAbove{std::size_t(256) << 20});
      TPictureEditorFrame* photo = shown->PhotoFrame();
      switch (c.Edit) {
        case TEdit::Turn: clickOn(photo->btnTurnLeft); break;
        case TEdit::Restore: clickOn(photo->btnRestore); break;
        case TEdit::TurnBack:
          clickOn(photo->btnTurnLeft);
          clickOn(photo->btnTurnRight);
          break;
        case TEdit::SwitchPhotos: {
          clickOn(photo->btnTurnLeft);
          const TRect cell = shown->pvThumbnail->Items()->Item(0)->DisplayRect(drBounds);
          const TPoint at =
              shown->pvThumbnail->ClientToScreen(TPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
          vcltest::Click(at.X, at.Y);
          Application->ProcessMessages();
          shownAfterSwitch = run.ItemIndex;
          break;
        }
      }
      Application->ProcessMessages();
      switch (c.Close) {
        case TClose::Ok: clickOn(shown->btnClose); break;
        case TClose::CaptionBox: {
          const TRect box = shown->CloseButton()->BoundsRect();
          RECT window;
          GetWindowRect(shown->Handle(), &window);
          vcltest::Click(window.left + (box.Left + box.Right) / 2, window.top + (box.Top + box.Bottom) / 2);
          break;
        }
        case TClose::Esc: vcltest::Key(VK_ESCAPE); break;
        case TClose::AltF4:
          vcltest::KeyDown(VK_MENU);
          vcltest::Key(VK_F4);
          vcltest::KeyUp(VK_MENU);
          break;
      }
      acted = true;
    });
    // Between messages: a box shown (over the dialog, a modal loop inside
    // its own) is read and closed; the dialog up and nothing over it, the
    // user acts; the dialog still up, untouched by a close, after the user
    // closed it, it stayed open: it goes without its close check, so that
    // the test ends.
    const TIdleEvent idle = Application->OnIdle;
    Application->OnIdle = [&](TObject*, bool&) {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i)); box && box->Visible()) {
          if (box->ModalResult() != mrNone) return;
          boxes.push_back({box->edt1->Caption(), box->img1->SkinName()});
          box->SetModalResult(mrCancel);
          PostMessage(actor, WM_NULL, 0, 0);
          return;
        }
      TVideoTrackClipEditorForm* dialog = nullptr;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* form = dynamic_cast<TVideoTrackClipEditorForm*>(Screen->CustomForms(i)); form && form->Visible())
          dialog = form;
      if (!dialog || !IsWindowVisible(dialog->Handle())) return;
      if (!shown) {
        shown = dialog;
        PostMessage(actor, WM_APP + 101, 0, 0);
      } else if (acted && dialog->ModalResult() == mrNone && !stayedOpen) {
        stayedOpen = true;
        failing.reset();
        dialog->OnCloseQuery = nullptr;
        dialog->Close();
        PostMessage(actor, WM_NULL, 0, 0);
      }
    };
    ShowClipEditorDialog(run, true, false);
    failing.reset();
    Application->OnIdle = idle;
    Application->OnException = nullptr;
    DeallocateHWnd(actor);
    ASSERT_TRUE(acted);
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(errors, std::vector<std::string>{}) << "nothing unexpected is told";
    if (c.Edit == TEdit::SwitchPhotos) {
      EXPECT_EQ(shownAfterSwitch, 0) << "the other photo is shown";
    }
    std::vector<std::string> told;
    for (const auto& box : boxes) told.push_back(N(box.Text));
    EXPECT_EQ(told, std::vector<std::string>{N(Format(GetLangString(u"INF_PictureTooCostly"), {held}))});
  }
}

// ---- Looks --------------------------------------------------------------------------------------------

// The chosen sheet's tab is drawn in the accent, the other light, each
// with its caption; a video clip shows no tabs.
TEST_F(ClipEditorDialogTest, TheChosenTabIsDrawnInTheAccent) {
  Track("pv");
  Open(0);
  HWND top = dialog->Handle();
  RECT window{};
  GetWindowRect(top, &window);
  const auto pixel = [&](TControl* tab) {
    const TPoint at = tab->ClientToScreen(TPoint(12, tab->Height() / 2));
    return vcltest::Pixel(top, at.X - window.left, at.Y - window.top);
  };
  const auto accent = [](DWORD rgb) { return int(rgb & 255) > int((rgb >> 16) & 255) + 40; };
  const auto light = [](DWORD rgb) { return int((rgb >> 16) & 255) > 0xD0; };
  EXPECT_TRUE(accent(pixel(dialog->btnPicEditor))) << std::hex << pixel(dialog->btnPicEditor);
  EXPECT_TRUE(light(pixel(dialog->btnCaption))) << std::hex << pixel(dialog->btnCaption);
  dialog->btnCaptionClick(dialog->btnCaption);
  Pump();
  EXPECT_TRUE(accent(pixel(dialog->btnCaption)));
  EXPECT_TRUE(light(pixel(dialog->btnPicEditor)));
  // Each carries its caption: dark on the light tab, white on the accent.
  const auto area = [&](TControl* tab) {
    const TPoint origin = tab->ClientToScreen(TPoint(-window.left, -window.top));
    return TRect(origin.X, origin.Y, origin.X + tab->Width(), origin.Y + tab->Height());
  };
  EXPECT_GT(controlstest::InkBox(top, area(dialog->btnPicEditor)).Width(), 10);
  const TRect white = vcltest::PixelBox(top, area(dialog->btnCaption), [](DWORD rgb) {
    return (rgb & 255) > 0xF0 && ((rgb >> 8) & 255) > 0xF0 && ((rgb >> 16) & 255) > 0xF0;
  });
  EXPECT_GT(white.Width(), 10);
  const TPoint tab = dialog->btnPicEditor->ClientToScreen(TPoint(12 - window.left, 13 - window.top));
  ClickStrip(1);
  dialog->Repaint();
  Pump();
  EXPECT_FALSE(accent(vcltest::Pixel(top, tab.X, tab.Y))) << "no tabs over a video";
}

}  // namespace
}  // namespace photoedittest
