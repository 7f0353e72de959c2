// The transition dialog over a real advanced project and a recording
// player: the caption key of a transition's name, what it binds and shows
// (options by the plug-in's flags, the length with "." in any locale), the
// preview of just the transition's stretch, the length box's limit, what
// OK hands to the page, what Cancel puts back, and the page's transition
// entry changing the timeline through it.
#include <algorithm>
#include <memory>

#include "editors/TranslationEditor.h"
#include "resources/ResourceEditors.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/VclTestSupport.h"

#include "EditorDialogsTestSupport.h"

namespace {

using namespace dialogstest;

class TransitionDialogTest : public EditorDialogsTest {
protected:
  void TearDown() override {
    FormatSettings.DecimalSeparator = u'.';
    EditorDialogsTest::TearDown();
  }
  // Three photos, a 1.5 s "Wipe Left" from the second into the third.
  void Scene(const char16_t* name = u"Wipe Left") {
    Advanced(3);
    Transition(1, Sec(1.5), name);
  }
  // The dialog bound to element index, shown (not modal): the preview plays.
  TTranslationEditorForm* Bound(Integer index) {
    TTranslationEditorForm* dialog = TTranslationEditorForm::Create(nullptr, 3);
    made.push_back(dialog);
    dialog->SetTimelineService(page->TimelineService());
    dialog->SetDocument(Doc());
    dialog->SetTransition(index);
    dialog->Show();
    Pump();
    return dialog;
  }
  ITransition* TransitionOf(Integer index) const { return MainElement(index).As<ITransition>().Get(); }
  Integer Rotation(Integer index) const {
    Integer value = -1;
    TransitionOf(index)->GetRotation(&value);
    return value;
  }
  Integer Division(Integer index) const {
    Integer value = -1;
    TransitionOf(index)->GetDivision(&value);
    return value;
  }
  std::vector<std::string> calls;
};

}  // namespace

TEST_F(TransitionDialogTest, TheCaptionKeyComesFromTheName) {
  const struct {
    const char16_t* Name;
    const char* Key;
  } cases[] = {{u"Fade & Zoom.swf", "Fade_And_Zoom"},
               {u"Fade & Zoom", "Fade_And_Zoom"},
               {u"  Wipe Left .xml", "Wipe_Left"},
               {u"Page.Curl.fx", "Page.Curl"},
               {u"", ""}};
  for (const auto& c : cases) EXPECT_EQ(N(MakeTransitionKey(c.Name)), c.Key) << N(c.Name);
}

// The dialog shows the transition's translated name, its rotation and
// division where its plug-in has them (the division list 1 to 16), its
// length written with "." whatever the locale, and starts the preview on
// the transition's stretch of the slideshow: the clip's first seconds, the
// transition's length. A transition put on from the library knows only its
// plug-in's id: the name shown is the plug-in's.
TEST_F(TransitionDialogTest, ShowsTheTransitionAndPlaysItsStretch) {
  Scene();
  FormatSettings.DecimalSeparator = u',';
  TransitionOf(1)->SetRotation(2);
  TransitionOf(1)->SetDivision(4);
  TTranslationEditorForm* dialog = Bound(1);
  EXPECT_EQ(N(dialog->lblTransitionName->Caption()), "Wipe Left");
  EXPECT_EQ(N(dialog->edtTransition->Text()), "1.5");
  ASSERT_EQ(dialog->cbDivistion->Items()->Count(), kTransitionDivisionCount);
  EXPECT_EQ(N(dialog->cbDivistion->Items()->Strings(15)), "16");
  EXPECT_TRUE(dialog->cbRotation->Enabled());
  EXPECT_EQ(dialog->cbRotation->ItemIndex(), 2);
  EXPECT_TRUE(dialog->cbDivistion->Enabled());
  EXPECT_EQ(dialog->cbDivistion->ItemIndex(), 3);

  playertest::TFakePlayer& player = Player();
  EXPECT_EQ(player.source.Get(), Doc()->GetCurrentSlideshow().As<ITimelineObj>().Get());
  // The transition leads into its clip: the preview plays the clip's first
  // 1.5 s, where the movie shows the transition.
  const TMediaTime start = nvtls::StartOf(MainElement(1).Get());
  EXPECT_TRUE(player.range);
  EXPECT_EQ(player.rangeStart, start);
  EXPECT_EQ(player.rangeStop, start + Sec(1.5));
  EXPECT_EQ(player.Count("Play"), 1);
  EXPECT_FALSE(dialog->Stopped());
  EXPECT_EQ(N(dialog->btnPlay->SkinName()), "ccButtonPause");

  // The end of the stretch stops it; Play starts it again.
  player.Send(npeComplete);
  EXPECT_TRUE(dialog->Stopped());
  EXPECT_EQ(N(dialog->btnPlay->SkinName()), "ccButtonPlay");
  EXPECT_TRUE(dialog->btnPlay->Enabled());
  dialog->btnPlay->Click();
  EXPECT_FALSE(dialog->Stopped());

  // A plug-in without the options disables both lists.
  Transition(0, Sec(1), u"Fade");
  dialog = Bound(0);
  EXPECT_FALSE(dialog->cbRotation->Enabled());
  EXPECT_FALSE(dialog->cbDivistion->Enabled());

  TransitionOf(0)->SetName(u"");
  dialog = Bound(0);
  EXPECT_EQ(N(dialog->lblTransitionName->Caption()), "Fade");
}

// An option change stops the preview, goes into the transition at once and
// has the preview read the slideshow again; typing a length stops it too
// and keeps below the maximum: the maximum itself or more becomes it.
TEST_F(TransitionDialogTest, OptionsApplyAtOnceAndTheLengthKeepsBelowTheMaximum) {
  Scene();
  TTranslationEditorForm* dialog = Bound(1);
  playertest::TFakePlayer& player = Player();
  ASSERT_TRUE(dialog->TransPlayer->IsPlaying());
  player.Take();
  dialog->cbRotation->SetItemIndex(3);
  dialog->cbRotationChange(dialog->cbRotation);
  EXPECT_EQ(Rotation(1), 3);
  EXPECT_TRUE(dialog->Stopped());
  const std::vector<std::string> seen = player.Take();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Stop"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Refresh"), seen.end()) << "read again";
  dialog->cbDivistion->SetItemIndex(7);
  dialog->cbDivistionChange(dialog->cbDivistion);
  EXPECT_EQ(Division(1), 8);

  dialog->btnPlay->Click();
  ASSERT_FALSE(dialog->Stopped());
  ASSERT_EQ(dialog->MaxDuration(), 20);
  const struct {
    const char16_t* Typed;
    const char* Shown;
  } cases[] = {{u"25", "20"},      {u"20.5", "20"}, {u"20.0", "20"},    {u"19.99", "19.99"},
               {u"19.999", "19.99"}, {u"x", "20"},  {u"", ""},          {u"0.5", "0.5"}};
  for (const auto& c : cases) {
    dialog->edtTransition->SetText(c.Typed);
    EXPECT_EQ(N(dialog->edtTransition->Text()), c.Shown) << N(c.Typed);
  }
  EXPECT_TRUE(dialog->Stopped());
}

// OK hands the length to the page: with "apply to all" first to all clips,
// then to this one, each counted; an emptied box keeps the length the
// transition had, so it never becomes a transition of no length.
TEST_F(TransitionDialogTest, OkSendsTheLengthAndApplyAllSendsBoth) {
  Scene();
  const struct {
    bool All;
    const char16_t* Typed;
    std::vector<std::string> Calls;
    std::vector<std::string> Usage;
  } cases[] = {
      {true, u"2.5", {"all 25000000", "one 1 25000000"}, {"set_transition_duration_all", "set_transition_duration"}},
      {false, u"0.75", {"one 1 7500000"}, {"set_transition_duration"}},
      {true, u"", {"all 15000000", "one 1 15000000"}, {"set_transition_duration_all", "set_transition_duration"}},
      {false, u" ", {"one 1 15000000"}, {"set_transition_duration"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.Typed));
    calls.clear();
    usage.clear();
    OnModal([&] {
      auto* dialog = Showing<TTranslationEditorForm>();
      ASSERT_TRUE(dialog);
      dialog->edtTransition->SetText(c.Typed);
      dialog->cbAppllyToAll->SetChecked(c.All);
      dialog->btnOK->Click();
    });
    TTransitionEditorArgs args;
    args.Document = Doc();
    args.Service = page->TimelineService();
    args.ElementIndex = 1;
    args.SetDuration = [this](Integer i, TMediaTime d) {
      calls.push_back("one " + std::to_string(i) + " " + std::to_string(d));
    };
    args.ApplyDurationToAll = [this](TMediaTime d) { calls.push_back("all " + std::to_string(d)); };
    ShowTransitionEditorDialog(args);
    EXPECT_EQ(calls, c.Calls);
    EXPECT_EQ(usage, c.Usage);
  }
}

// A box the user empties keeps the last length it held as a number: on
// leaving it, and on OK pressed straight from it; a length typed and left
// is the one kept from then on.
TEST_F(TransitionDialogTest, AnEmptiedLengthBoxKeepsTheLastLength) {
  Scene();
  TTranslationEditorForm* dialog = Bound(1);
  dialog->edtTransition->SetText(u"");
  dialog->edtTransitionExit(dialog->edtTransition);
  EXPECT_EQ(N(dialog->edtTransition->Text()), "1.5");
  dialog->edtTransition->SetText(u"2.5");
  dialog->edtTransitionExit(dialog->edtTransition);
  dialog->edtTransition->SetText(u"");
  dialog->edtTransitionExit(dialog->edtTransition);
  EXPECT_EQ(N(dialog->edtTransition->Text()), "2.5");
  dialog->Hide();
  Pump();

  // The page's entry: OK pressed with the box emptied.
  OnModal([] {
    auto* shown = Showing<TTranslationEditorForm>();
    ASSERT_TRUE(shown);
    shown->edtTransition->SetText(u"");
    shown->btnOK->Click();
  });
  page->ShowTransitionEditor(1);
  EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(1).Get()), Sec(1.5));
}

// Cancel puts the plug-in, division and rotation back, and sends the stored
// length only when the transition's length changed meanwhile.
TEST_F(TransitionDialogTest, CancelRestoresTheOptions) {
  Scene();
  TransitionOf(1)->SetRotation(1);
  TransitionOf(1)->SetDivision(2);
  WideString plugin;
  TransitionOf(1)->GetTransitionID(&plugin);
  for (bool lengthChanged : {false, true}) {
    SCOPED_TRACE(lengthChanged);
    calls.clear();
    OnModal([&] {
      auto* dialog = Showing<TTranslationEditorForm>();
      ASSERT_TRUE(dialog);
      dialog->cbRotation->SetItemIndex(3);
      dialog->cbRotationChange(dialog->cbRotation);
      dialog->cbDivistion->SetItemIndex(9);
      dialog->cbDivistionChange(dialog->cbDivistion);
      dialog->Transition()->SetTransitionID(u"{00000000-0000-0000-0000-000000000000}");
      dialog->edtTransition->SetText(u"3");
      if (lengthChanged) dialog->Transition()->SetLength(Sec(3));
      EXPECT_EQ(Rotation(1), 3);
      dialog->btnCancel->Click();
    });
    TTransitionEditorArgs args;
    args.Document = Doc();
    args.ElementIndex = 1;
    args.SetDuration = [this](Integer i, TMediaTime d) {
      calls.push_back("one " + std::to_string(i) + " " + std::to_string(d));
    };
    ShowTransitionEditorDialog(args);
    EXPECT_EQ(Rotation(1), 1);
    EXPECT_EQ(Division(1), 2);
    WideString now;
    TransitionOf(1)->GetTransitionID(&now);
    EXPECT_EQ(now, plugin);
    EXPECT_EQ(calls, lengthChanged ? std::vector<std::string>{"one 1 15000000"} : std::vector<std::string>{});
    TransitionOf(1)->SetLength(Sec(1.5));
  }
}

// The page's transition entry runs the dialog on the element's transition
// and OK's length reaches the timeline, for one clip or for all.
TEST_F(TransitionDialogTest, ThePagesEntryChangesTheTimeline) {
  Scene();
  Transition(0, Sec(1));
  for (bool all : {false, true}) {
    OnModal([all] {
      auto* dialog = Showing<TTranslationEditorForm>();
      ASSERT_TRUE(dialog);
      dialog->edtTransition->SetText(all ? u"0.5" : u"2");
      dialog->cbAppllyToAll->SetChecked(all);
      dialog->btnOK->Click();
    });
    page->ShowTransitionEditor(1);
    EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(1).Get()), all ? Sec(0.5) : Sec(2));
    EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(0).Get()), all ? Sec(0.5) : Sec(1));
  }
}

// In the default skin the play button shows the pause face while the
// preview plays and the play face once it stopped.
TEST_F(TransitionDialogTest, ThePlayButtonShowsPauseWhilePlaying) {
  Scene();
  TTranslationEditorForm* dialog = Bound(1);
  RECT window{};
  GetWindowRect(dialog->Handle(), &window);
  auto dark = [&](int x, int y) {
    Pump();
    const TPoint p = dialog->btnPlay->ClientToScreen(TPoint(x, y));
    return vcltest::IsDark(vcltest::Pixel(dialog->Handle(), p.X - window.left, p.Y - window.top));
  };
  ASSERT_FALSE(dialog->Stopped());
  EXPECT_TRUE(dark(10, 12)) << "the pause face's first bar";
  EXPECT_FALSE(dark(13, 12)) << "between the bars";
  Player().Send(npeComplete);
  ASSERT_TRUE(dialog->Stopped());
  EXPECT_FALSE(dark(10, 12)) << "left of the play face's triangle";
  EXPECT_TRUE(dark(13, 12)) << "the triangle";
}
