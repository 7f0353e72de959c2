// The duration and style duration dialogs over a real advanced project:
// what the duration dialog loads for a clip, the boxes' typing and leaving
// rules ("." whatever the locale), what OK hands to the page for each
// combination of the apply-to-all boxes, Enter pressing OK without leaving
// a box, the style dialog's limits, and both opened from the page with
// their results reaching the timeline.
#include <memory>

#include "editors/DurationEditor.h"
#include "editors/EditorNumbers.h"
#include "editors/StyleDurationEditor.h"
#include "resources/ResourceEditors.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/VclTestSupport.h"

#include "EditorDialogsTestSupport.h"

namespace {

using namespace dialogstest;

class DurationDialogsTest : public EditorDialogsTest {
protected:
  void TearDown() override {
    FormatSettings.DecimalSeparator = u'.';
    EditorDialogsTest::TearDown();
  }
  // Three photos: 2 s transition from the first, 1 s from the second; the
  // second photo shows 2 s alone, 5 s in all.
  void ThreePhotos() {
    Advanced(3);
    Transition(0, Sec(2));
    Transition(1, Sec(1));
    page->SetPhotoDuration(1, Sec(2));
    ASSERT_EQ(Length(MainElement(1).Get()), Sec(5));
  }
  // The dialog on clip index, loaded (not shown); nil when it cannot load.
  TDurationEditorForm* Load(Integer index, TDurationEditorCallbacks events = {}) {
    auto* dialog = CreateSkinned<TDurationEditorForm>(nullptr);
    made.push_back(dialog);
    events.ItemIndex = index;
    dialog->SetEvents(events);
    return dialog->LoadDurations(Main().Get()) ? dialog : nullptr;
  }
  // Callbacks that write down what they get, in seconds.
  TDurationEditorCallbacks Recording() {
    TDurationEditorCallbacks events;
    events.SetTransitionDuration = [this](Integer i, TMediaTime d) { Note("transition", i, d); };
    events.SetPhotoDuration = [this](Integer i, TMediaTime d) { Note("photo", i, d); };
    events.ApplyTransitionDurationToAll = [this](TMediaTime d) { Note("all transitions", -1, d); };
    events.ApplyPhotoDurationToAll = [this](TMediaTime d) { Note("all photos", -1, d); };
    return events;
  }
  void Note(const std::string& what, Integer index, TMediaTime d) {
    calls.push_back(what + (index >= 0 ? " " + std::to_string(index) : "") + " " + std::to_string(d));
  }
  std::vector<std::string> calls;
};

}  // namespace

// The photo box holds the time the photo shows without either transition,
// the transition box its own transition; a clip without a transition or
// that is no photo disables that box and its apply-to-all box; a clip that
// is not there shows nothing. Values are written with "." in any locale.
TEST_F(DurationDialogsTest, LoadsThePhotoBetweenItsTransitions) {
  ThreePhotos();
  FormatSettings.DecimalSeparator = u',';
  TDurationEditorForm* dialog = Load(1);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(N(dialog->edtPhoto->Text()), "2");
  EXPECT_EQ(N(dialog->edtTransition->Text()), "1");
  EXPECT_TRUE(dialog->edtTransition->Enabled());

  Transition(1, Sec(1.5));
  page->SetPhotoDuration(1, Sec(2.25));
  dialog = Load(1);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(N(dialog->edtPhoto->Text()), "2.25");
  EXPECT_EQ(N(dialog->edtTransition->Text()), "1.5");

  // The last clip: no transition of its own.
  MainElement(2).As<ITransition>()->SetTransition(WordFalse);
  dialog = Load(2);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(N(dialog->edtTransition->Text()), "0");
  EXPECT_FALSE(dialog->edtTransition->Enabled());
  EXPECT_FALSE(dialog->cbxApplyTranDurationtoAllPhoto->Enabled());
  EXPECT_TRUE(dialog->edtPhoto->Enabled());

  TComPtr<IVideo> video;
  ASSERT_TRUE(CreateVideoMedia(video, Clip("clip.mp4", 3)));
  ASSERT_EQ(Main()->Add(video.As<ITimelineObj>().Get()), S_OK);
  Main()->Update();
  dialog = Load(3);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(N(dialog->edtPhoto->Text()), "0");
  EXPECT_FALSE(dialog->edtPhoto->Enabled());
  EXPECT_FALSE(dialog->cbxApplyPhotoDurationSettingToAll->Enabled());

  EXPECT_EQ(Load(4), nullptr);
  EXPECT_EQ(Load(-1), nullptr);
  const int runs = modalRuns;
  ShowDurationEditor(page, Main().Get(), TDurationEditorCallbacks{9, {}, {}, {}, {}});
  EXPECT_EQ(modalRuns, runs) << "nothing shown for a missing clip";
}

// Typing past a box's maximum gives the maximum, more than two decimals are
// cut; leaving a box raises the photo to 0.2 s and fills an empty photo box
// with its loaded value; the transition box has no lower limit.
TEST_F(DurationDialogsTest, TheBoxesKeepToTheirLimits) {
  ThreePhotos();
  TDurationEditorForm* dialog = Load(1);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->PhotoMax(), 36000);
  ASSERT_EQ(dialog->TransitionMax(), 20);
  const struct {
    bool Photo;
    const char16_t* Typed;
    const char* Shown;
    const char* Left;
  } cases[] = {
      {true, u"36001", "36000", "36000"},   {true, u"36000.01", "36000", "36000"},
      {true, u"36000", "36000", "36000"},   {true, u"36000.0", "36000.0", "36000.0"},
      {true, u"0.1", "0.1", "0.2"},         {true, u"", "", "2"},
      {true, u"3.14159", "3.14", "3.14"},   {true, u"abc", "36000", "36000"},
      {false, u"20.0", "20.0", "20.0"},     {false, u"21", "20", "20"},
      {false, u"0", "0", "0"},              {false, u"1.999", "1.99", "1.99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.Typed));
    TKXEdit* edit = c.Photo ? dialog->edtPhoto : dialog->edtTransition;
    edit->SetText(c.Typed);
    EXPECT_EQ(N(edit->Text()), c.Shown);
    dialog->edtTransitionExit(edit);
    EXPECT_EQ(N(edit->Text()), c.Left);
  }
  WideChar key = u'a';
  dialog->edtTransitionKeyPress(dialog->edtPhoto, key);
  EXPECT_EQ(key, 0);
}

// OK hands the values to the page: each apply-to-all box sends to all clips
// instead of this one, after the photo box's checks; only the transition
// values count as usage; Cancel sends nothing.
TEST_F(DurationDialogsTest, OkSendsWhatTheBoxesSay) {
  ThreePhotos();
  const struct {
    bool AllPhotos, AllTransitions;
    const char16_t* Photo;
    std::vector<std::string> Calls;
    std::vector<std::string> Usage;
  } cases[] = {
      {false, false, u"3", {"transition 1 15000000", "photo 1 30000000"}, {"set_transition_duration"}},
      {true, true, u"3", {"all transitions 15000000", "all photos 30000000"}, {"set_transition_duration_all"}},
      {true, false, u"3.25", {"all photos 32500000", "transition 1 15000000"}, {"set_transition_duration"}},
      {false, true, u"3", {"all transitions 15000000", "photo 1 30000000"}, {"set_transition_duration_all"}},
      {false, false, u"0.1", {"transition 1 15000000", "photo 1 2000000"}, {"set_transition_duration"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.Photo));
    calls.clear();
    usage.clear();
    OnModal([&] {
      auto* dialog = Showing<TDurationEditorForm>();
      ASSERT_TRUE(dialog);
      dialog->edtTransition->SetText(u"1.5");
      dialog->edtPhoto->SetText(c.Photo);
      dialog->cbxApplyPhotoDurationSettingToAll->SetChecked(c.AllPhotos);
      dialog->cbxApplyTranDurationtoAllPhoto->SetChecked(c.AllTransitions);
      dialog->btnOK->Click();
    });
    TDurationEditorCallbacks events = Recording();
    events.ItemIndex = 1;
    ShowDurationEditor(page, Main().Get(), events);
    EXPECT_EQ(calls, c.Calls);
    EXPECT_EQ(usage, c.Usage);
  }
  // Cancel sends nothing.
  calls.clear();
  OnModal([] { Showing<TDurationEditorForm>()->btnCancel->Click(); });
  TDurationEditorCallbacks events = Recording();
  events.ItemIndex = 1;
  ShowDurationEditor(page, Main().Get(), events);
  EXPECT_TRUE(calls.empty());
}

// Enter presses OK while the typed photo time is still in its box: the
// box's leave checks come first, so "0" gives 0.2 s, never a photo of 0 s.
TEST_F(DurationDialogsTest, EnterInThePhotoBoxAppliesItsChecksFirst) {
  ThreePhotos();
  for (const char16_t* typed : {u"0", u""}) {
    SCOPED_TRACE(N(typed));
    calls.clear();
    OnModal([&] {
      auto* dialog = Showing<TDurationEditorForm>();
      ASSERT_TRUE(dialog);
      dialog->edtPhoto->SetFocus();
      dialog->edtPhoto->SetText(typed);
      vcltest::Key(VK_RETURN);
    });
    TDurationEditorCallbacks events = Recording();
    events.ItemIndex = 1;
    ShowDurationEditor(page, Main().Get(), events);
    EXPECT_EQ(calls.back(), typed[0] ? "photo 1 2000000" : "photo 1 20000000");
  }
}

// The boxes retyped with the keys in the shown dialog: Ctrl+A takes the
// whole number though the box lets only a number's characters through, so
// the digit typed next replaces it; the transition box emptied with
// BackSpace and left with Tab shows its loaded length again, as the photo
// box does, and OK sends what the boxes show.
TEST_F(DurationDialogsTest, TheKeysRetypeTheBoxesAndAnEmptiedBoxShowsItsValueAgain) {
  ThreePhotos();
  std::vector<std::string> seen;
  OnModal([&] {
    auto* dialog = Showing<TDurationEditorForm>();
    ASSERT_TRUE(dialog);
    dialog->FocusControl(dialog->edtPhoto);
    Application->ProcessMessages();
    vcltest::Key(VK_HOME);
    vcltest::KeyDown(VK_CONTROL);
    vcltest::Key('A');
    vcltest::KeyUp(VK_CONTROL);
    vcltest::Key('7');
    Application->ProcessMessages();
    seen.push_back(N(dialog->edtPhoto->Text()));
    vcltest::Key(VK_TAB);
    vcltest::Key(VK_END);
    vcltest::Key(VK_BACK);
    Application->ProcessMessages();
    seen.push_back(N(dialog->edtTransition->Text()));
    vcltest::Key(VK_TAB);
    Application->ProcessMessages();
    seen.push_back(N(dialog->edtTransition->Text()));
    dialog->btnOK->Click();
  });
  TDurationEditorCallbacks events = Recording();
  events.ItemIndex = 1;
  ShowDurationEditor(page, Main().Get(), events);
  EXPECT_EQ(seen, (std::vector<std::string>{"7", "", "1"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"transition 1 10000000", "photo 1 70000000"}));
}

// The style dialog: typing past the upper limit gives it at once, leaving
// the box or OK brings the value within both limits, OK with an empty box
// keeps the length, Cancel keeps it too.
TEST_F(DurationDialogsTest, TheStyleDurationStaysWithinItsLimits) {
  Advanced(1);
  FormatSettings.DecimalSeparator = u',';
  std::unique_ptr<TStyleDurationFormEditor> dialog(
      TStyleDurationFormEditor::CreateWithLimits(page, Sec(7.5), Sec(60), Sec(2)));
  EXPECT_EQ(N(dialog->edtStyle->Text()), "7.5");
  const struct {
    const char16_t* Typed;
    const char* Shown;
    const char* Left;
  } typing[] = {{u"75", "60", "60"}, {u"1", "1", "2"}, {u"60.01", "60", "60"}, {u"5.678", "5.67", "5.67"},
                {u".", "60", "60"},  {u"", "", "2"}};
  for (const auto& c : typing) {
    SCOPED_TRACE(N(c.Typed));
    dialog->edtStyle->SetText(c.Typed);
    EXPECT_EQ(N(dialog->edtStyle->Text()), c.Shown);
    dialog->edtStyleExit(dialog->edtStyle);
    EXPECT_EQ(N(dialog->edtStyle->Text()), c.Left);
  }
  for (WideChar typed : {u'a', u',', u'-', u' '}) {
    WideChar key = typed;
    dialog->edtStyleKeyPress(dialog->edtStyle, key);
    EXPECT_EQ(key, 0);
  }

  const struct {
    const char16_t* Typed;
    bool Ok;
    bool Result;
    TMediaTime Length;
  } runs[] = {{u"1", true, true, Sec(2)},     {u"12.5", true, true, Sec(12.5)}, {u"", true, true, Sec(7.5)},
              {u"30", false, false, Sec(7.5)}};
  for (const auto& c : runs) {
    SCOPED_TRACE(N(c.Typed));
    usage.clear();
    OnModal([&] {
      auto* shown = Showing<TStyleDurationFormEditor>();
      ASSERT_TRUE(shown);
      shown->edtStyle->SetFocus();
      shown->edtStyle->SetText(c.Typed);
      vcltest::Key(c.Ok ? VK_RETURN : VK_ESCAPE);
    });
    TMediaTime length = Sec(7.5);
    EXPECT_EQ(ShowStyleDurationEditor(page, length, Sec(60), Sec(2)), c.Result);
    EXPECT_EQ(length, c.Length);
    EXPECT_EQ(usage, c.Ok ? std::vector<std::string>{"set_duration_menu"} : std::vector<std::string>{});
  }
}

// From the page: "Set duration" on a photo and "Set Style Duration" on a
// style open the dialogs on their items, and OK changes the timeline.
TEST_F(DurationDialogsTest, ThePagesDurationChangesThePhoto) {
  ThreePhotos();
  TNVTimeLineMgr* mgr = page->TimeLineMgr();
  page->SetPopupItem(nvtls::ItemAt(mgr->GetMainRow(0).Get(), 1).Get());
  OnModal([] {
    auto* dialog = Showing<TDurationEditorForm>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(N(dialog->edtPhoto->Text()), "2");
    dialog->edtPhoto->SetText(u"4");
    dialog->edtTransition->SetText(u"0.5");
    dialog->btnOK->Click();
  });
  page->EditDuration();
  EXPECT_EQ(nvtls::TransitionLengthOf(MainElement(1).Get()), Sec(0.5));
  EXPECT_EQ(Length(MainElement(1).Get()), Sec(2 + 4 + 0.5));
}

TEST_F(DurationDialogsTest, ThePagesStyleDurationChangesTheStyle) {
  Open(0);
  ASSERT_TRUE(Enter());
  Styles({3});
  const TComPtr<INVControlItem> style = nvtls::ItemAt(page->TimeLineMgr()->GetMainRow(0).Get(), 0);
  const TMediaTime minLength = TNVTimeLineMgr::GetItemMinLength(style.Get());
  const TMediaTime maxLength = TNVTimeLineMgr::GetItemMaxLength(style.Get());
  ASSERT_LT(minLength + Sec(1), maxLength);
  page->SetPopupItem(style.Get());
  const TMediaTime wanted = minLength + Sec(1);
  OnModal([&] {
    auto* dialog = Showing<TStyleDurationFormEditor>();
    ASSERT_TRUE(dialog);
    dialog->edtStyle->SetText(MediaTimeSecondsText(wanted));
    dialog->btnOK->Click();
  });
  page->EditStyleDuration();
  EXPECT_EQ(Length(MainElement(0).Get()), wanted);
}
