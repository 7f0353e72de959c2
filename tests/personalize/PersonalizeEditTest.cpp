// The personalize page's item editors and durations in the real main window,
// over the real project model and timeline view: scripted editors record
// what the page handed them and answer as a user would; the durations are
// read back from the document's tracks.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/players/PlayView.h"
#include "resources/IntroCreditResView.h"
#include "resources/ResourceEditors.h"
#include "resources/ResourceMgrFrame.h"
#include "app/ClipEditorLink.h"
#include "controls/GlobalHelpers.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "projectmodel/ModelTestSupport.h"
#include "../gdiplus/EncodedPictures.h"
#include "TestSupport.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/MessageBox.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "PersonalizeTestSupport.h"

namespace {

using namespace perstest;
using nvtls::CountOf;
using nvtls::ElementAt;
using nvtls::ItemAt;
using pmtest::Sec;

// What the clip editor was handed (the record itself is the page's).
struct TClipEditorCall {
  Integer ItemIndex = -1;
  Integer SlideshowIndex = -1;
  Integer AspectMode = 0;
  std::string SlideshowName;
  Integer TrackCount = -1;
  TNVTimelineService* Service = nullptr;
  TNVProjDoc* Document = nullptr;
  TMediaTime EditorTime = -1;
  bool CaptionPage = true;
};

class EditTest : public PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    SetShowClipEditorProc([this](TTimeLineParams& params, bool captionPage) {
      TClipEditorCall call;
      call.ItemIndex = params.ItemIndex;
      call.SlideshowIndex = params.SlideshowIndex;
      call.AspectMode = params.AspectMode;
      call.SlideshowName = N(params.SlideshowName);
      if (params.Track) params.Track->GetCount(&call.TrackCount);
      call.Service = params.TimelineService;
      call.Document = params.ProjDoc;
      call.EditorTime = params.EditorTime;
      call.CaptionPage = captionPage;
      clipCalls.push_back(call);
      opened.push_back("clip " + std::to_string(params.ItemIndex));
    });
    SetShowAudioClipEditorProc([this](TComponent* owner, TNVTimelineService* service, ITimelineTrack* track,
                                      Integer index) {
      EXPECT_EQ(owner, page);
      EXPECT_EQ(service, page->TimelineService());
      EXPECT_EQ(track, Doc()->GetAudioTrack(Doc()->GetCurrentSlideshowIndex(), 0).Get());
      opened.push_back("music " + std::to_string(index));
      return true;
    });
    SetShowTrackSubtitleEditorProc([this](TComponent* owner, ISubtitle* subtitle, Integer aspect) {
      EXPECT_EQ(owner, page);
      WideString text, picture;
      subtitle->GetText(&text);
      subtitle->GetEditorPicture(&picture);
      editorPicture = picture;
      EXPECT_TRUE(WideFileExists(picture)) << "the play-head's picture behind the text";
      opened.push_back("subtitle " + N(text) + " aspect " + std::to_string(aspect));
      return subtitleAnswer ? subtitleAnswer(subtitle) : Integer(1);
    });
    SetShowClipArtEditorProc([this](IFlashClipArt*, Integer aspect, const UnicodeString& file,
                                    const UnicodeString& background) {
      editorPicture = background;
      EXPECT_TRUE(WideFileExists(background));
      opened.push_back("clipart " + std::filesystem::path(N(file)).filename().string() + " aspect " +
                       std::to_string(aspect));
      return true;
    });
    SetShowIntroCreditEditorProc([this](TComponent* owner, Integer aspect, TNVTimelineService* service,
                                        const TIntroCreditChangedProc& changed, Integer templateIndex,
                                        TIntroCreditKind kind) {
      EXPECT_EQ(owner, page);
      EXPECT_EQ(service, page->TimelineService());
      EXPECT_TRUE(static_cast<bool>(changed));
      opened.push_back(std::string(kind == TIntroCreditKind::Intro ? "intro" : "credit") + " template " +
                       std::to_string(templateIndex) + " aspect " + std::to_string(aspect));
      return false;
    });
  }
  void TearDown() override {
    SetShowClipEditorProc(nullptr);
    SetShowAudioClipEditorProc(nullptr);
    SetShowTrackSubtitleEditorProc(nullptr);
    SetShowClipArtEditorProc(nullptr);
    SetShowIntroCreditEditorProc(nullptr);
    SetShowTransitionEditorProc(nullptr);
    SetShowDurationEditorProc(nullptr);
    SetShowStyleDurationEditorProc(nullptr);
    SetShowCustomMotionEditorProc(nullptr);
    PersonalizeTest::TearDown();
  }

  // An advanced project whose second slideshow is current: three 4 s photos,
  // music "Song" and "Tune", subtitles "One" (0-1 s), "Two" (2-3 s) and
  // "Three" (4-5 s), a clip art and an intro and credit, in the timeline view.
  void Advanced() {
    Open(1, 2);
    Doc()->SetCurrentSlideshowIndex(1);
    ASSERT_TRUE(Enter());
    page->SelectSlideshow(1);
    Clips(3);
    const Integer show = Doc()->GetCurrentSlideshowIndex();
    Place(Doc()->GetAudioTrack(show, 0).Get(), Audio("Song.mp3", 4).Get(), 0, 4);
    Place(Doc()->GetAudioTrack(show, 0).Get(), Audio("Tune.mp3", 3).Get(), 5, 3);
    Place(Subtitles().Get(), Subtitle(u"One").Get(), 0, 1);
    Place(Subtitles().Get(), Subtitle(u"Two").Get(), 2, 1);
    Place(Subtitles().Get(), Subtitle(u"Three").Get(), 4, 1);
    TComPtr<IFlashClipArt> clipArt;
    ASSERT_TRUE(CreateClipArtObject(clipArt));
    ASSERT_EQ(clipArt->LoadFile(Photo("Star.png", 32, 32)), S_OK);
    Place(Doc()->GetClipArtTrack(show).Get(), clipArt.As<ITimelineObj>().Get(), 1, 2);
    for (bool credit : {false, true}) {
      TComPtr<IIntroCredit> title;
      ASSERT_TRUE(CreateIntroCredit(title));
      const TComPtr<ITimeline> slideshow = Doc()->GetCurrentSlideshow();
      ASSERT_EQ(credit ? slideshow->SetCredit(title.Get()) : slideshow->SetIntro(title.Get()), S_OK);
    }
    Doc()->GetCurrentMainTrack()->Update();
    page->RebuildRowsFromDocument();
    page->ShowTimelineView();
    Pump();
    ASSERT_EQ(page->ViewMode(), 3);
  }
  // Styles of 3 and 2 one-second slots, full, in the storyboard.
  void Standard() {
    Open(0);
    ASSERT_TRUE(Enter());
    Styles({3, 2});
    Pump();
  }

  TComPtr<ITimelineObj> Audio(const std::string& name, double seconds) {
    const UnicodeString path = folder.WSub("media/" + name);
    if (!WideFileExists(path)) {
      std::filesystem::create_directories(folder.Sub("media"));
      EXPECT_TRUE(pmtest::MakeMediaFile(path, seconds, false, true).Ok) << name;
    }
    TComPtr<IAudio> audio;
    EXPECT_TRUE(CreateAudioMedia(audio, path));
    return audio.As<ITimelineObj>();
  }
  static TComPtr<ITimelineObj> Subtitle(const UnicodeString& text) {
    TComPtr<ISubtitle> caption;
    EXPECT_TRUE(CreateSubtitle(caption));
    caption->SetText(text);
    return caption.As<ITimelineObj>();
  }
  static void Place(ITimelineTrack* track, ITimelineObj* element, double start, double length) {
    ASSERT_TRUE(track && element);
    ASSERT_EQ(element->SetTimes(Sec(start), Sec(start + length)), S_OK);
    ASSERT_EQ(track->Add(element), S_OK);
  }

  TNVTimeLineMgr* Mgr() const { return page->TimeLineMgr(); }
  TComPtr<ITimelineTrack> Main() const { return Doc()->GetCurrentMainTrack(); }
  TComPtr<ITimelineTrack> Subtitles() const {
    return Doc()->GetSubtitleTrack(Doc()->GetCurrentSlideshowIndex(), 0);
  }
  TComPtr<INVControlItem> MainItem(Integer index) const { return ItemAt(Mgr()->GetMainRow(0).Get(), index); }
  TComPtr<INVControlItem> Slot(Integer style, Integer slot) const {
    TComPtr<INVItemList> slots;
    TNVTimeLineMgr::GetVideoItemInfo(MainItem(style).Get())->GetSubItems(slots.Put());
    return ItemAt(slots.Get(), slot);
  }
  // The texts of the subtitle track, in order.
  std::vector<std::string> SubtitleTexts() const {
    std::vector<std::string> out;
    for (Integer i = 0; i < CountOf(Subtitles().Get()); ++i) {
      WideString text;
      ElementAt(Subtitles().Get(), i).As<ISubtitle>()->GetText(&text);
      out.push_back(N(text));
    }
    return out;
  }
  static std::string Caption(INVControlItem* item) {
    WideString caption;
    if (const TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(item)) info->GetCaption(&caption);
    return N(caption);
  }
  static TMediaTime Start(ITimelineObj* element) { return nvtls::StartOf(element); }
  static TMediaTime Length(ITimelineObj* element) { return nvtls::StopOf(element) - nvtls::StartOf(element); }
  TComPtr<ITimelineObj> MainElement(Integer index) const { return ElementAt(Main().Get(), index); }

  // Element `index` of the main track gets a transition of `length` into the
  // next element (the next one starts that much earlier), with the trim flag.
  void Transition(Integer index, TMediaTime length, bool trim = false) {
    const TComPtr<ITransition> transition = MainElement(index).As<ITransition>();
    ASSERT_TRUE(transition);
    transition->SetTransition(WordTrue);
    transition->SetTrimFlag(WordFalse);
    ASSERT_EQ(transition->SetLength(length), S_OK);
    transition->SetTrimFlag(trim ? WordTrue : WordFalse);
    if (const TComPtr<ITransition> next = MainElement(index + 1).As<ITransition>()) {
      // The lead-in counts once the next element's transition is on; it has
      // no outgoing length of its own until it is given one.
      WordBool on = WordFalse;
      next->HasTransition(&on);
      if (!on) {
        next->SetTrimFlag(WordFalse);
        next->SetLength(0);
        next->SetTransition(WordTrue);
      }
      next->SetLeadIn(length);
    }
    Main()->Update();
  }

  std::vector<std::string> opened;
  std::vector<TClipEditorCall> clipCalls;
  UnicodeString editorPicture;
  std::function<Integer(ISubtitle*)> subtitleAnswer;
};

// ---- Editing by kind ---------------------------------------------------------------------------------

// Each item opens its own editor with what it edits; the clip editor gets
// the record of the current slideshow with the element's index and the
// player's aspect, the others the aspect the user chose for projects.
TEST_F(EditTest, EachItemOpensItsEditorWithWhatItEdits) {
  Advanced();
  SaveProjectWizardAspect(2);
  ASSERT_EQ(GetProjectWizardAspect(), 2);
  ASSERT_EQ(page->Player->GetAspectMode(), 3) << "the player keeps its aspect until it is made again";
  // Items are looked up when used: an editor's rebuild of the rows replaces them.
  using TItemOf = std::function<TComPtr<INVControlItem>()>;
  const auto clipOf = [this](TComPtr<INVItemList> (TNVTimeLineMgr::*row)(Integer) const, Integer index) -> TItemOf {
    return [this, row, index] { return ItemAt((Mgr()->*row)(0).Get(), index); };
  };
  const auto titleOf = [this](bool credit) -> TItemOf {
    return [this, credit] {
      TComPtr<INVControlItem> item;
      credit ? Mgr()->Timeline()->GetCreditItem(item.Put()) : Mgr()->Timeline()->GetIntroItem(item.Put());
      return item;
    };
  };
  const struct {
    TItemOf Item;
    std::string Opened;
  } cases[] = {
      {clipOf(&TNVTimeLineMgr::GetMainRow, 1), "clip 1"},
      {clipOf(&TNVTimeLineMgr::GetAudioRow, 1), "music 1"},
      {clipOf(&TNVTimeLineMgr::GetSubtitleRow, 2), "subtitle Three aspect 2"},
      {clipOf(&TNVTimeLineMgr::GetClipArtRow, 0), "clipart Star.png aspect 2"},
      {titleOf(false), "intro template -1 aspect 2"},
      {titleOf(true), "credit template -1 aspect 2"},
  };
  for (const auto& c : cases) {
    const TComPtr<INVControlItem> item = c.Item();
    ASSERT_TRUE(item) << c.Opened;
    opened.clear();
    editorPicture.clear();
    page->EditItem(item.Get());
    EXPECT_EQ(opened, std::vector<std::string>{c.Opened});
    EXPECT_FALSE(!editorPicture.empty() && WideFileExists(editorPicture)) << c.Opened << ": the snapshot is gone";
  }

  ASSERT_EQ(clipCalls.size(), 1u);
  const TClipEditorCall& call = clipCalls.front();
  EXPECT_EQ(call.ItemIndex, 1);
  EXPECT_EQ(call.SlideshowIndex, 1);
  EXPECT_EQ(call.AspectMode, 3);
  EXPECT_EQ(call.SlideshowName, N(Doc()->GetSlideshowName(1)));
  EXPECT_EQ(call.TrackCount, 3);
  EXPECT_EQ(call.Service, page->TimelineService());
  EXPECT_EQ(call.Document, Doc());
  EXPECT_EQ(call.EditorTime, 0);
  EXPECT_FALSE(call.CaptionPage);

  // Nothing opens over a playing preview, nor for the ruler or no item.
  page->FBtnPlayClick(page->btnPlay);
  Pump();
  ASSERT_TRUE(page->Player->IsPlaying());
  opened.clear();
  page->EditItem(MainItem(0).Get());
  page->FBtnStopClick(page->btnStop);
  page->EditItem(nullptr);
  EXPECT_TRUE(opened.empty());
}

// A row header adds to its row: the music row counts a music click in
// either view, the voice-over row only a recording that was made.
TEST_F(EditTest, RowItemsAddToTheirRow) {
  Advanced();
  const auto rowItem = [this](Integer index) { return TNVTimeLineMgr::GetControlItem(Mgr()->GetAudioRow(index).Get()); };
  const auto clicks = [this] { return std::count(usage.begin(), usage.end(), "add_music_click"); };
  usage.clear();
  page->EditItem(rowItem(0).Get());
  EXPECT_EQ(clicks(), 1);
  page->EditItem(rowItem(1).Get());
  EXPECT_EQ(clicks(), 1) << "the voice-over row is no music row";
  page->ShowStoryboardView();
  page->EditItem(rowItem(0).Get());
  EXPECT_EQ(clicks(), 2);
  EXPECT_EQ(std::count(usage.begin(), usage.end(), "add_voice_click"), 0);
}

// In a standard project the clip editor steps through the photos of all
// styles: a style opens on its first photo, a photo slot on itself; the
// player then returns to the style that was edited.
TEST_F(EditTest, AStandardProjectEditsPhotosCountedOverAllStyles) {
  Standard();
  SaveProjectWizardAspect(2);
  const struct {
    TComPtr<INVControlItem> Item;
    Integer MediaIndex;
    Integer Aspect;
  } cases[] = {
      {MainItem(1), 3, page->Player->GetAspectMode()},
      {Slot(1, 1), 4, 2},
      {Slot(0, 2), 2, 2},
  };
  for (const auto& c : cases) {
    clipCalls.clear();
    page->EditItem(c.Item.Get());
    ASSERT_EQ(clipCalls.size(), 1u) << c.MediaIndex;
    EXPECT_EQ(clipCalls[0].ItemIndex, c.MediaIndex);
    EXPECT_EQ(clipCalls[0].AspectMode, c.Aspect) << c.MediaIndex;
    EXPECT_EQ(clipCalls[0].TrackCount, 5) << "every photo of the slideshow";
  }
  // Back on style 1 (from 3 s of the 5 s slideshow), not at the fourth element.
  page->EnsurePlayerOnSlideshow();
  Player().Take();
  page->EditItem(MainItem(1).Get());
  const std::vector<std::string> calls = Player().Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Seek 60 exact"), calls.end());
}

// A picture that cannot be edited (an animated GIF) opens nothing and says so.
TEST_F(EditTest, AGifPhotoOpensNothingAndSaysSo) {
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(1);
  // A 1 x 1 GIF.
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00\x21\xf9\x04\x01\x00\x00\x00\x00"
                        "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                        43);
  std::filesystem::create_directories(folder.Sub("media"));
  testsupport::WriteBytes(folder.Sub("media/moving.gif"), gif);
  TComPtr<IPhoto> photo;
  ASSERT_TRUE(CreatePhotoMedia(photo, folder.WSub("media/moving.gif")));
  ASSERT_EQ(Main()->Add(photo.As<ITimelineObj>().Get()), S_OK);
  Main()->Update();
  page->RebuildRowsFromDocument();

  page->EditItem(MainItem(1).Get());
  EXPECT_TRUE(clipCalls.empty());
  EXPECT_TRUE(Showed(u"INF_GifFileCanNotEdit"));
  boxes.clear();
  page->EditItem(MainItem(0).Get());
  EXPECT_EQ(clipCalls.size(), 1u);
  EXPECT_TRUE(boxes.empty());
}

// A subtitle whose text was cleared goes, alone with its row item, without a
// question, whatever else is selected and whichever item has the focus.
TEST_F(EditTest, ClearingOneOfThreeSelectedSubtitlesDeletesOnlyIt) {
  Advanced();
  const TComPtr<INVItemList> row = Mgr()->GetSubtitleRow(0);
  for (Integer i = 0; i < 3; ++i) ItemAt(row.Get(), i)->Select();
  Mgr()->SetFocusedItem(ItemAt(row.Get(), 0).Get());
  boxes.clear();

  subtitleAnswer = [](ISubtitle* subtitle) {
    subtitle->SetText(u"");
    return Integer(1);
  };
  page->EditItem(ItemAt(row.Get(), 1).Get());
  EXPECT_EQ(SubtitleTexts(), (std::vector<std::string>{"One", "Three"}));
  ASSERT_EQ(CountOf(row.Get()), 2);
  EXPECT_EQ(Caption(ItemAt(row.Get(), 0).Get()), "One");
  EXPECT_EQ(Caption(ItemAt(row.Get(), 1).Get()), "Three");
  EXPECT_TRUE(boxes.empty()) << "no question";
  EXPECT_FALSE(WideFileExists(editorPicture));

  // A new text shows on its item; a cancelled editor leaves the subtitle.
  subtitleAnswer = [](ISubtitle* subtitle) {
    subtitle->SetText(u"Trois");
    return Integer(1);
  };
  page->EditItem(ItemAt(row.Get(), 1).Get());
  EXPECT_EQ(Caption(ItemAt(row.Get(), 1).Get()), "Trois");
  subtitleAnswer = [](ISubtitle* subtitle) {
    subtitle->SetText(u"");
    return Integer(2);
  };
  page->EditItem(ItemAt(row.Get(), 0).Get());
  EXPECT_EQ(CountOf(Subtitles().Get()), 2);
  EXPECT_EQ(CountOf(row.Get()), 2);
}

// ---- Custom motion and the transition editor --------------------------------------------------------

// The custom motion editor works on the photo's picture; on OK the photo
// takes the keys as its own motion and plays; a picture that cannot be read
// (whatever its bytes begin with) is named once with why and opens nothing; one that is gone says so in a
// plain box and opens nothing.
TEST_F(EditTest, ACustomMotionIsAppliedOnOkAndNeedsThePicture) {
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(2);
  const TComPtr<ITimelineObj> element = MainElement(1);
  const TComPtr<IMotion> motion = element.As<IMotion>();
  bool confirm = false;
  int runs = 0;
  SetShowCustomMotionEditorProc([&](Integer aspect, const UnicodeString& file, IMotion* edited,
                                    TCustomMotionConfig& config) {
    ++runs;
    EXPECT_EQ(aspect, Doc()->GetAspectSetting());
    EXPECT_EQ(file, GetMediaFileName(element.Get()));
    EXPECT_EQ(edited, motion.Get());
    config.Count = 2;
    config.Keys[0][2] = 1.0f;
    config.Keys[1][0] = 0.25f;
    return confirm;
  });
  page->SetPopupItem(MainItem(1).Get());

  page->EditCustomMotion();
  WordBool on = WordFalse, custom = WordFalse;
  motion->HasMotion(&on);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(on) << "Cancel changes nothing";

  confirm = true;
  Player().Take();
  page->EditCustomMotion();
  TCustomMotionConfig config;
  motion->HasMotion(&on);
  motion->IsCustom(&custom);
  motion->GetCustomConfig(&config);
  EXPECT_TRUE(on);
  EXPECT_TRUE(custom);
  EXPECT_EQ(config.Count, 2);
  EXPECT_EQ(config.Keys[0][2], 1.0f);
  EXPECT_EQ(config.Keys[1][0], 0.25f);
  EXPECT_EQ(Player().rangeStart, Start(element.Get()));
  EXPECT_EQ(Player().rangeStop, nvtls::StopOf(element.Get()));
  EXPECT_TRUE(page->Player->IsPlaying());
  page->FBtnStopClick(page->btnStop);

  // Damaged past its header, or bytes that start like no picture (random
  // bytes, a web page saved under the photo's name): refused before the
  // editor opens, alike.
  const UnicodeString photo = GetMediaFileName(element.Get());
  const encoded::Bytes damaged = encoded::DamagedJpeg(64, 48);
  std::string random(4096, '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 13);
  for (const std::string& bytes : {std::string(damaged.begin(), damaged.end()), random,
                                   std::string("<!DOCTYPE html><html><body>Not Found</body></html>")}) {
    testsupport::WriteBytes(photo, bytes);
    boxes.clear();
    page->EditCustomMotion();
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), N(Format(GetLangString(u"INF_PictureCannotBeRead"), {photo})));
  }

  // The picture is gone: a plain box, read and closed from the modal loop.
  std::vector<std::string> plain;
  const HWND reader = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_USER + 5) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* box = dynamic_cast<TMessageBoxForm*>(Screen->CustomForms(i))) {
        plain.push_back(N(box->Text()));
        box->SetModalResult(IDOK);
      }
  });
  const TNotifyEvent before = Application->OnModalBegin;
  Application->OnModalBegin = [&](TObject*) { PostMessage(reader, WM_USER + 5, 0, 0); };
  std::filesystem::remove(N(GetMediaFileName(element.Get())));
  page->EditCustomMotion();
  Application->OnModalBegin = before;
  DeallocateHWnd(reader);
  EXPECT_EQ(plain, std::vector<std::string>{"Failed to get Photo Path"});
  EXPECT_EQ(runs, 2);
}

// The transition editor edits the element's transition and hands back the
// page's own duration operations.
TEST_F(EditTest, TheTransitionEditorGetsTheElementAndThePagesDurations) {
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(3);
  Transition(0, Sec(1));
  Transition(1, Sec(1));
  TTransitionEditorArgs seen;
  SetShowTransitionEditorProc([&](const TTransitionEditorArgs& args) { seen = args; });
  page->ShowTransitionEditor(1);
  EXPECT_EQ(seen.ElementIndex, 1);
  EXPECT_EQ(seen.AspectCode, page->WideAspect() ? 3 : 2);
  EXPECT_EQ(seen.Service, page->TimelineService());
  EXPECT_EQ(seen.Document, Doc());
  ASSERT_TRUE(seen.SetDuration && seen.ApplyDurationToAll);
  seen.SetDuration(1, Sec(1.5));
  EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(1).Get()), Sec(1.5));
  EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(0).Get()), Sec(1));
  seen.ApplyDurationToAll(Sec(0.5));
  EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(0).Get()), Sec(0.5));
  EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(1).Get()), Sec(0.5));
}

// A transition mark opens the transition editor on its element, and only
// when the element has a transition.
TEST_F(EditTest, ATransitionMarkOpensItsEditorOnlyWithATransition) {
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(3);
  Transition(1, Sec(1));
  page->RebuildRowsFromDocument();
  page->ShowTimelineView();
  Pump();
  // The view's mark of main item i, found under the pointer.
  const auto markOf = [this](Integer i) -> TComPtr<INVControlItem> {
    TNVTimelineCtrl* ctrl = page->FTimelineCtrl;
    for (int y = 2; y < ctrl->Height(); y += 3)
      for (int x = 4; x < ctrl->Width(); x += 3) {
        const TPoint p = ctrl->ClientToScreen(TPoint(x, y));
        vcltest::MouseMove(p.X, p.Y);
        Pump();
        const TComPtr<INVControlItem> hot = Mgr()->GetHotItem();
        if (hot && nvtls::KindOf(hot.Get()) == tikTransition && nvtls::ParentOf(hot.Get()).Get() == MainItem(i).Get())
          return hot;
      }
    return nullptr;
  };
  std::vector<Integer> edited;
  SetShowTransitionEditorProc([&](const TTransitionEditorArgs& args) { edited.push_back(args.ElementIndex); });
  for (Integer i : {1, 0}) {
    const TComPtr<INVControlItem> mark = markOf(i);
    ASSERT_TRUE(mark) << i;
    page->EditItem(mark.Get());
  }
  EXPECT_EQ(edited, std::vector<Integer>{1});
}

// ---- The preview after an edit -----------------------------------------------------------------------

// What the player was asked since the last Take, and whether it was made to
// read its source again (loaded, or refreshed from the model) before the
// seek that came last; that seek as "Seek <percent> exact".
struct TPreviewCalls {
  bool Reread = false;
  bool Loaded = false;
  std::string LastSeek;
};
TPreviewCalls ReadPreviewCalls(const std::vector<std::string>& calls) {
  TPreviewCalls out;
  bool reread = false;
  for (const std::string& call : calls) {
    if (call == "SetSource" || call == "Refresh") reread = true;
    if (call == "SetSource") out.Loaded = true;
    if (call.rfind("Seek", 0) == 0) {
      out.LastSeek = call;
      out.Reread = reread;
    }
  }
  return out;
}

// After the title editor's OK the preview is the slideshow as it now stands,
// at the play-head: a template previewed from the panel (drawn with its
// stand-in text) gives way, a slideshow already shown is read again so the
// typed title shows, and a play-head past the new end goes to it.
TEST_F(EditTest, AfterTheTitleEditorsOkThePreviewShowsTheSlideshowAtThePlayHead) {
  const struct {
    const char* Name;
    bool FromPanel;      // a template previewed from the panel, then double-clicked there (else the intro item)
    bool RemoveIntro;    // the editor's answer: the intro unticked (else a new text)
    bool PlayHeadAtEnd;  // else 6 s in
  } cases[] = {
      {"a template previewed from the panel, a title typed", true, false, false},
      {"the slideshow shown, the intro item's title typed", false, false, false},
      {"the intro taken out under a play-head at the end", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Advanced();
    TComPtr<IIntroCredit> intro, credit;
    Doc()->GetCurrentSlideshow()->GetIntro(intro.Put());
    Doc()->GetCurrentSlideshow()->GetCredit(credit.Put());
    ASSERT_TRUE(intro && credit);
    intro->SetTitleLength(Sec(3));
    Doc()->GetCurrentMainTrack()->Update();
    page->RebuildRowsFromDocument();
    page->EnsurePlayerOnSlideshow();
    const TComPtr<ITimelineObj> show = Doc()->GetCurrentSlideshow().As<ITimelineObj>();
    Mgr()->SetCursorTime(c.PlayHeadAtEnd ? Duration() : Sec(6));

    SetShowIntroCreditEditorProc([&](TComponent*, Integer, TNVTimelineService*, const TIntroCreditChangedProc& changed,
                                     Integer, TIntroCreditKind) {
      // As the editor does: a copy of the slideshow's intro with the text typed.
      TComPtr<ITimelineObj> copy;
      EXPECT_EQ(intro.As<ITimelineObj>()->Clone(copy.Put()), S_OK);
      TComPtr<ISubtitle> text;
      EXPECT_TRUE(CreateSubtitle(text));
      text->SetText(u"Our Summer");
      copy.As<IIntroCredit>()->SetCaption(text.Get());
      Player().Take();
      changed(c.RemoveIntro ? nullptr : copy.As<IIntroCredit>().Get(), credit.Get());
      return true;
    });
    if (c.FromPanel) {
      page->ResourcePanel()->ShowResourceType(static_cast<Integer>(TResourceType::IntroCredit));
      Pump();
      auto* titles = dynamic_cast<TIntroCreditResViewFrame*>(page->ResourcePanel()->View(TResourceType::IntroCredit));
      ASSERT_TRUE(titles);
      ASSERT_GT(titles->pvIntroCredit->Items()->Count(), 1) << "the shipped templates";
      titles->pvIntroCredit->SetItemIndex(1);
      titles->PreviewIntroCredit();
      ASSERT_TRUE(page->ResourcePreview());
      ASSERT_EQ(Player().source.Get(), titles->PreviewObject());
      titles->pvIntroCreditDblClick(titles->pvIntroCredit);
    } else {
      TComPtr<INVControlItem> introItem;
      Mgr()->Timeline()->GetIntroItem(introItem.Put());
      ASSERT_TRUE(introItem);
      page->EditItem(introItem.Get());
    }

    const TMediaTime duration = Duration();
    const TMediaTime now = Mgr()->GetCursorTime();
    EXPECT_EQ(now, c.PlayHeadAtEnd ? duration : Sec(6));
    const TPreviewCalls calls = ReadPreviewCalls(Player().Take());
    EXPECT_EQ(Player().source.Get(), show.Get()) << "the slideshow, not the template";
    EXPECT_FALSE(page->ResourcePreview());
    EXPECT_EQ(calls.Loaded, c.FromPanel);
    EXPECT_TRUE(calls.Reread) << "the titles as they are now";
    EXPECT_EQ(calls.LastSeek, "Seek " + std::to_string(static_cast<int>(double(now) * 100.0 / double(duration))) +
                                  " exact");
    EXPECT_EQ(N(page->lblDisplay->Caption()), N(FormatDuration100ns(now) + u" / " + FormatDuration100ns(duration)));
  }
}

// After a caption, a clip art or a song was changed in its editor (from its
// item, or with the Subtitle button at the play-head), deleted, or pasted,
// the preview is the slideshow as it now stands, read again, at the
// play-head: the typed caption shows, and a deleted one is gone, without
// leaving the page.
TEST_F(EditTest, AfterATrackEditorThePreviewShowsTheEditAtThePlayHead) {
  const auto itemOf = [this](TComPtr<INVItemList> (TNVTimeLineMgr::*row)(Integer) const, Integer index) {
    return [this, row, index](TPersonalizeFrame* p) { p->EditItem(ItemAt((Mgr()->*row)(0).Get(), index).Get()); };
  };
  const auto subtitleButton = [](TPersonalizeFrame* p) { p->btnTimeline_AddTextClick(p->btnTimeline_AddText); };
  // The second subtitle alone selected and focused.
  const auto selectTwo = [this] {
    const TComPtr<INVControlItem> two = ItemAt(Mgr()->GetSubtitleRow(0).Get(), 1);
    two->Select();
    Mgr()->SetFocusedItem(two.Get());
  };
  const struct {
    const char* Name;
    double PlayHead, PlayHeadAfter;  // seconds; after: -1 where the command leaves it
    std::function<void(TPersonalizeFrame*)> Edit;
    std::vector<std::string> Texts;  // the subtitles after it
  } cases[] = {
      {"a subtitle's text typed from its item", 6, 6, itemOf(&TNVTimeLineMgr::GetSubtitleRow, 1),
       {"One", "Typed", "Three"}},
      {"the subtitle at the play-head typed with the Subtitle button", 2.5, 2.5, subtitleButton,
       {"One", "Typed", "Three"}},
      {"a subtitle added with the Subtitle button", 6, 6, subtitleButton, {"One", "Two", "Three", "Typed"}},
      {"a clip art edited", 6, 6, itemOf(&TNVTimeLineMgr::GetClipArtRow, 0), {"One", "Two", "Three"}},
      {"a song trimmed in the music editor", 6, 6, itemOf(&TNVTimeLineMgr::GetAudioRow, 0), {"One", "Two", "Three"}},
      {"the subtitle under the play-head deleted", 2.5, -1,
       [&](TPersonalizeFrame* p) {
         selectTwo();
         p->DeleteSelection();
       },
       {"One", "Three"}},
      {"a subtitle copied and pasted at the play-head", 6, 6,
       [&](TPersonalizeFrame* p) {
         selectTwo();
         p->CopySelection();
         p->PasteClipboard();
       },
       {"One", "Two", "Three", "Two"}},
      {"every subtitle deleted from the row's menu", 2.5, 0,
       [this](TPersonalizeFrame* p) {
         boxAnswer = mrYes;
         p->SetPopupItem(ItemAt(Mgr()->GetSubtitleRow(0).Get(), 1).Get());
         p->miDeleteAllClick(nullptr);
       },
       {}},
  };
  subtitleAnswer = [](ISubtitle* subtitle) {
    subtitle->SetText(u"Typed");
    return Integer(1);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Advanced();
    page->EnsurePlayerOnSlideshow();
    Mgr()->SetCursorTime(Sec(c.PlayHead));
    const TMediaTime cursor = Mgr()->GetCursorTime();
    Player().Take();
    c.Edit(page);
    Pump();

    EXPECT_EQ(SubtitleTexts(), c.Texts);
    const TMediaTime duration = Duration();
    const TMediaTime now = Mgr()->GetCursorTime();
    if (c.PlayHeadAfter >= 0) {
      EXPECT_EQ(now, c.PlayHeadAfter == c.PlayHead ? cursor : Sec(c.PlayHeadAfter));
    }
    const TPreviewCalls calls = ReadPreviewCalls(Player().Take());
    EXPECT_TRUE(calls.Reread) << "the slideshow as it now stands";
    EXPECT_EQ(calls.LastSeek, "Seek " + std::to_string(static_cast<int>(double(now) * 100.0 / double(duration))) +
                                  " exact");
  }
}

// ---- Durations ----------------------------------------------------------------------------------------

class DurationTest : public EditTest {
protected:
  // Three 4 s photos, 2 s transitions from the first into the second and
  // from the second into the third: 0-4, 2-6, 4-8.
  void ThreePhotos() {
    Open(1);
    ASSERT_TRUE(Enter());
    Clips(3);
    Transition(0, Sec(2));
    Transition(1, Sec(2));
    page->RebuildRowsFromDocument();
    ASSERT_EQ(Start(MainElement(1).Get()), Sec(2));
    ASSERT_EQ(Start(MainElement(2).Get()), Sec(4));
  }
  // A subtitle at start..start + length; the element to read it back.
  TComPtr<ITimelineObj> SubtitleAt(double start, double length) {
    const TComPtr<ITimelineObj> subtitle = Subtitle(u"Mark");
    Place(Subtitles().Get(), subtitle.Get(), start, length);
    return subtitle;
  }
};

// A photo's duration is the time it shows between its transitions: its
// length becomes incoming + duration + outgoing, the other tracks after the
// incoming transition follow its new end, the photos after it move up.
struct TPhotoDurationCase {
  Integer Index;
  TMediaTime Length;  // 5 s between its transitions
};
class PhotoDurationTest : public DurationTest, public testing::WithParamInterface<TPhotoDurationCase> {};

TEST_P(PhotoDurationTest, APhotoDurationCountsBothTransitions) {
  const TPhotoDurationCase c = GetParam();
  ThreePhotos();
  const TMediaTime start = Start(MainElement(c.Index).Get());
  const TMediaTime oldLength = Length(MainElement(c.Index).Get());
  const TMediaTime incoming = c.Index > 0 ? Sec(2) : 0;
  // One under the incoming transition, one after the photo.
  const TComPtr<ITimelineObj> under = SubtitleAt(static_cast<double>(start + incoming / 2) / 1e7, 0.5);
  const TComPtr<ITimelineObj> after = SubtitleAt(20, 1);
  const TMediaTime underStart = Start(under.Get());
  page->SetPhotoDuration(c.Index, Sec(5));
  EXPECT_EQ(Length(MainElement(c.Index).Get()), c.Length);
  EXPECT_EQ(Start(after.Get()), Sec(20) + c.Length - oldLength);
  if (c.Index > 0) { EXPECT_EQ(Start(under.Get()), underStart) << "the incoming transition stays"; }
  if (c.Index < 2) { EXPECT_EQ(Start(MainElement(c.Index + 1).Get()), start + c.Length - Sec(2)); }
  EXPECT_EQ(TNVTimeLineMgr::GetItemLength(MainItem(c.Index).Get()), c.Length) << "the view";
}

INSTANTIATE_TEST_SUITE_P(Photos, PhotoDurationTest,
                         testing::Values(TPhotoDurationCase{1, Sec(9)}, TPhotoDurationCase{0, Sec(7)},
                                         TPhotoDurationCase{2, Sec(7)}));

// Only advanced projects have photo and transition durations.
TEST_F(DurationTest, AStandardProjectKeepsItsLengths) {
  Standard();
  const TMediaTime before = Duration();
  page->SetPhotoDuration(0, Sec(9));
  page->ApplyPhotoDurationToAll(Sec(9));
  page->SetTransitionDuration(0, Sec(1));
  page->ApplyTransitionDurationToAll(Sec(1));
  EXPECT_EQ(Duration(), before);
}

// A new transition length moves the other tracks only when both the element
// and the next one let their ends follow the transition (the last element
// counts as having a next one that does); an unchanged length changes nothing.
struct TTransitionDurationCase {
  Integer Index;
  bool TrimHere, TrimNext;
  TMediaTime NewLength;
  TMediaTime Moved;  // of a subtitle after everything
};
class TransitionDurationTest : public DurationTest, public testing::WithParamInterface<TTransitionDurationCase> {};

TEST_P(TransitionDurationTest, TheRangeIsResizedOnlyWhenBothTrim) {
  const TTransitionDurationCase c = GetParam();
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(3);
  for (Integer i = 0; i < 3; ++i) Transition(i, Sec(2), i == c.Index ? c.TrimHere : i == c.Index + 1 && c.TrimNext);
  page->RebuildRowsFromDocument();
  const TComPtr<ITimelineObj> after = SubtitleAt(30, 1);
  page->SetTransitionDuration(c.Index, c.NewLength);
  EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(c.Index).Get()), c.NewLength);
  EXPECT_EQ(Start(after.Get()), Sec(30) + c.Moved);
}

INSTANTIATE_TEST_SUITE_P(Transitions, TransitionDurationTest,
                         testing::Values(TTransitionDurationCase{0, true, true, Sec(3), Sec(1)},
                                         TTransitionDurationCase{0, true, true, Sec(1), -Sec(1)},
                                         TTransitionDurationCase{0, false, false, Sec(3), 0},
                                         TTransitionDurationCase{0, true, false, Sec(3), 0},
                                         TTransitionDurationCase{0, false, true, Sec(3), 0},
                                         TTransitionDurationCase{2, true, false, Sec(3), Sec(1)},
                                         TTransitionDurationCase{1, true, true, Sec(2), 0}));

// Every photo gets the duration between its transitions; videos keep their
// lengths, and everything stays laid out behind each other.
TEST_F(DurationTest, ApplyingAPhotoDurationToAllKeepsVideos) {
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(1);
  TComPtr<IVideo> video;
  ASSERT_TRUE(CreateVideoMedia(video, Clip("clip.mp4", 3)));
  ASSERT_EQ(Main()->Add(video.As<ITimelineObj>().Get()), S_OK);
  Main()->Add(NewPhoto().Get());
  Main()->Update();
  Transition(0, Sec(1));
  Transition(1, Sec(1));
  const TMediaTime videoLength = Length(MainElement(1).Get());
  page->RebuildRowsFromDocument();

  page->ApplyPhotoDurationToAll(Sec(3));
  EXPECT_EQ(Length(MainElement(0).Get()), Sec(4)) << "3 s and its own transition";
  EXPECT_EQ(Length(MainElement(1).Get()), videoLength);
  EXPECT_EQ(Length(MainElement(2).Get()), Sec(4)) << "the video's transition and 3 s";
  for (Integer i = 1; i < 3; ++i)
    EXPECT_EQ(Start(MainElement(i).Get()), nvtls::StopOf(MainElement(i - 1).Get()) - Sec(1)) << i;
}

// The duration dialog works on the popup item's element of main track 0,
// through the page's four operations.
TEST_F(DurationTest, TheDurationDialogGetsThePopupElementAndTheOperations) {
  ThreePhotos();
  TDurationEditorCallbacks seen;
  ITimelineTrack* track = nullptr;
  SetShowDurationEditorProc([&](TComponent* owner, ITimelineTrack* mainTrack, const TDurationEditorCallbacks& c) {
    EXPECT_EQ(owner, page);
    track = mainTrack;
    seen = c;
  });
  page->SetPopupItem(MainItem(1).Get());
  page->EditDuration();
  EXPECT_EQ(seen.ItemIndex, 1);
  EXPECT_EQ(track, Main().Get());
  ASSERT_TRUE(seen.SetPhotoDuration && seen.SetTransitionDuration && seen.ApplyPhotoDurationToAll &&
              seen.ApplyTransitionDurationToAll);
  seen.SetPhotoDuration(1, Sec(5));
  EXPECT_EQ(Length(MainElement(1).Get()), Sec(9));
  seen.ApplyTransitionDurationToAll(Sec(1));
  EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(0).Get()), Sec(1));
  EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(1).Get()), Sec(1));
}

// After a length changed in a duration dialog the preview is read again and
// shows the frame at the play-head, which stays where it was or, past the
// new end, goes to it; the time label tells the play-head's time.
TEST_F(DurationTest, AfterADurationChangeThePreviewShowsThePlayHeadsFrame) {
  struct TCase {
    const char* Name;
    bool Standard;    // styles (else three photos with transitions)
    bool AtEnd;       // the play-head at the end (else 6 s in, 1 s for styles)
    std::function<void(TPersonalizeFrame*)> Edit;
  };
  // Set Duration from photo index's pop-up menu, answered with the seconds.
  const auto photoDuration = [this](Integer index, double seconds) {
    return [this, index, seconds](TPersonalizeFrame* p) {
      SetShowDurationEditorProc([index, seconds](TComponent*, ITimelineTrack*, const TDurationEditorCallbacks& c) {
        c.SetPhotoDuration(index, Sec(seconds));
      });
      p->SetPopupItem(MainItem(index).Get());
      p->miSetDurationClick(nullptr);
    };
  };
  const TCase cases[] = {
      {"a photo made longer", false, false, photoDuration(1, 5)},
      {"the last photo made shorter under a play-head at the end", false, true, photoDuration(2, 1)},
      {"a transition made shorter in its editor", false, false,
       [](TPersonalizeFrame* p) {
         SetShowTransitionEditorProc(
             [](const TTransitionEditorArgs& args) { args.SetDuration(args.ElementIndex, Sec(1)); });
         p->ShowTransitionEditor(1);
       }},
      {"a style made shorter under a play-head at the end", true, true,
       [this](TPersonalizeFrame* p) {
         SetShowStyleDurationEditorProc([](TComponent*, TMediaTime& length, TMediaTime, TMediaTime min) {
           length = min;
           return true;
         });
         p->SetPopupItem(MainItem(1).Get());
         p->miStyleDurationClick(nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Standard)
      Standard();
    else
      ThreePhotos();
    page->EnsurePlayerOnSlideshow();
    const TMediaTime before = Duration();
    Mgr()->SetCursorTime(c.AtEnd ? before : c.Standard ? Sec(1) : Sec(6));
    const TMediaTime cursor = Mgr()->GetCursorTime();
    Player().Take();
    c.Edit(page);

    const TMediaTime duration = Duration();
    const TMediaTime now = Mgr()->GetCursorTime();
    EXPECT_EQ(now, std::min(cursor, duration));
    const TPreviewCalls calls = ReadPreviewCalls(Player().Take());
    EXPECT_TRUE(calls.Reread) << "the new lengths";
    EXPECT_EQ(calls.LastSeek, "Seek " + std::to_string(static_cast<int>(double(now) * 100.0 / double(duration))) +
                                  " exact");
    EXPECT_EQ(page->PB->Position(), static_cast<int>(now * 100 / duration));
    EXPECT_EQ(N(page->lblDisplay->Caption()), N(FormatDuration100ns(now) + u" / " + FormatDuration100ns(duration)));
  }
}

// A style's duration is edited within the limits its item shows; the other
// tracks and the styles after it follow; a photo of a style stands for it.
TEST_F(DurationTest, AStyleDurationStaysWithinItsBounds) {
  Standard();
  const TComPtr<ITimelineObj> after = SubtitleAt(10, 1);
  const TMediaTime minLength = TNVTimeLineMgr::GetItemMinLength(MainItem(0).Get());
  const TMediaTime maxLength = TNVTimeLineMgr::GetItemMaxLength(MainItem(0).Get());
  ASSERT_LT(minLength, maxLength);
  TMediaTime answer = 0;
  bool confirm = true;
  std::vector<TMediaTime> shown;
  SetShowStyleDurationEditorProc([&](TComponent* owner, TMediaTime& length, TMediaTime max, TMediaTime min) {
    EXPECT_EQ(owner, page);
    EXPECT_EQ(max, maxLength);
    EXPECT_EQ(min, minLength);
    shown.push_back(length);
    length = answer;
    return confirm;
  });
  const struct {
    TComPtr<INVControlItem> Popup;
    TMediaTime Answer;
    bool Confirm;
    TMediaTime Expected;
  } cases[] = {
      {Slot(0, 1), (minLength + maxLength) / 2, true, (minLength + maxLength) / 2},
      {MainItem(0), maxLength + Sec(100), true, maxLength},
      {MainItem(0), minLength - 1, true, minLength},
      {MainItem(0), minLength + 1, false, minLength},
  };
  TMediaTime length = Length(MainElement(0).Get());
  TMediaTime subtitleStart = Start(after.Get());
  for (const auto& c : cases) {
    answer = c.Answer;
    confirm = c.Confirm;
    shown.clear();
    page->SetPopupItem(c.Popup.Get());
    page->EditStyleDuration();
    EXPECT_EQ(shown, std::vector<TMediaTime>{length});
    EXPECT_EQ(Length(MainElement(0).Get()), c.Expected);
    EXPECT_EQ(Start(MainElement(1).Get()), nvtls::StopOf(MainElement(0).Get()));
    EXPECT_EQ(Start(after.Get()), subtitleStart + c.Expected - length);
    subtitleStart = Start(after.Get());
    length = c.Expected;
  }
}

}  // namespace
