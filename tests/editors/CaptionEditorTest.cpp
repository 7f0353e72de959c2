// The caption editor headless in the default skin, over a movie that
// records what the editor sends and speaks for the caption movie: nothing
// is sent before the movie is ready, then one "setEditData" per edit; which
// labels go as selected; what "TextInfoChange" may move; the span an effect
// leaves; Cancel and Esc of the subtitle-track dialog putting every value
// and the times back; the usage count of a caption given a text outside a
// form; the preview fitted into the background picture; pixel probes.
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXMemo.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "controls/ShockwaveEx.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/MenuDesignerAccess.h"
#include "editors/CaptionMovieRecorder.h"
#include "editors/EditorMovies.h"
#include "editors/FlashBridge.h"
#include "editors/SubtitleEditor.h"
#include "editors/TextFontEditor.h"
#include "resources/ResourceEditors.h"
#include "core/AppMessages.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/FlashTextEffect.h"
#include "model/KVRFont.h"
#include "model/ProjectFrontHooks.h"
#include "model/ProjectFrontTestSupport.h"
#include "scene/SceneCaption.h"

namespace {

using projecttest::N;
using namespace captiontest;
// Times in the tests are written as multiples of this, so 2 * kSec is the point two seconds into
// the project.
constexpr TMediaTime kSec = MediaTimeUnitsPerSecond;

// Answers the caption editor's question for the designer's selected label.
class TFakeDesigner : public IMenuDesigner {
public:
  // The index handed to the editor as the designer's current label; -1 stands for no label being
  // current.
  int label = 0;
  int CurrentMenuLabelIndex() override { return label; }
  void ShowPageAndSelectFrame(int, int) override {}
};

// Every test starts from one caption, "Hello" from second 2 to second 6, and a host form to put
// the editor frame on. The caption movie is replaced by a recorder that writes into log, and modal
// dialogs are driven by script, which the runner window starts from inside the modal loop.
class CaptionEditorTest : public projecttest::ProjectFrontTest {
protected:
  // The base is set up first because the config file lies in its folder. RegisterFlashMovieClass
  // must follow RegisterEditorMovies: the later registration holds, so the recorder takes the
  // place of the caption movie.
  void SetUp() override {
    ProjectFrontTest::SetUp();
    store = std::make_unique<TXmlConfig>(folder.WSub("user.xml"));
    // UserConfig only borrows the object; store owns it, which is why TearDown clears the pointer
    // before it resets store.
    UserConfig = store.get();
    RegisterEditorMovies();
    RegisterCaptionEditor();
    RegisterFlashMovieClass(kCaptionEditorMovie, [] { return std::make_unique<TRecordingMovie>(); });
    movieLog = &log;
    SetReportUsageProc([this](const UnicodeString& event, const UnicodeString&) { usage.push_back(N(event)); });
    ASSERT_TRUE(CreateSubtitle(caption));
    caption->SetText(u"Hello");
    caption.As<ITimelineObj>()->SetTimes(2 * kSec, 6 * kSec);
    host = MakeForm(20, 20, 805, 446);
    // The exchange empties script before running it, so a script runs once at most; a message that
    // arrives with no script set does nothing.
    runner = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_USER + 81 && script) std::exchange(script, nullptr)();
    });
    // The handler already installed is kept and called first, so whatever it does at the start of
    // a modal loop still happens.
    const TNotifyEvent boxes = Application->OnModalBegin;
    Application->OnModalBegin = [this, boxes](TObject* s) {
      if (boxes) boxes(s);
      // Posted, not sent: the message waits in the queue until the modal loop handles it, so the
      // script finds the dialog open. Sending it would run the script before the loop had started.
      PostMessage(runner, WM_USER + 81, 0, 0);
    };
  }
  // Global pointers and hooks are taken back before the objects they point to go, because the
  // members of this fixture die with it while the globals live on into the next test.
  void TearDown() override {
    // Also serves the menu label fixture below, which registers a pointer to its own member and
    // has no TearDown of its own.
    SetCurrentDesigner(nullptr);
    SetShowTrackSubtitleEditorProc(nullptr);
    // The objects a movie reported are kept in a global list; left there, a selection from this
    // test would count in the next one.
    FlashObjectList().clear();
    SetReportUsageProc(nullptr);
    DeallocateHWnd(runner);
    movieLog = nullptr;
    // Puts the regular movies back in place of the recorder, whose log has just been detached.
    RegisterEditorMovies();
    caption.Reset();
    UserConfig = nullptr;
    ProjectFrontTest::TearDown();
    // Last, after the base has been torn down and UserConfig no longer points here.
    store.reset();
  }
  // Pumping handles the messages that creating the frame left in the queue, so callers get a frame
  // that has settled. Tests that make one frame per table row on the same host delete each before
  // the next.
  TSubtitleEditorFrame* Make(TWinControl* parent, Integer aspect = 3) {
    TSubtitleEditorFrame* frame = CreateSubtitleEditorFrame(parent, aspect);
    Pump();
    return frame;
  }
  // Called just before the action under test, so that the counts checked afterwards belong to that
  // action alone and not to binding or earlier edits.
  void Reset() {
    log.calls.clear();
    log.documents.clear();
  }
  // Creates the label through IMenuText, where its kind is set, and returns the ISubtitle
  // interface of the same object. The check is an EXPECT because a fatal gtest assertion cannot be
  // used in a function that returns a value.
  static TComPtr<ISubtitle> MenuText(const UnicodeString& text, Integer kind) {
    TComPtr<IMenuText> made;
    EXPECT_TRUE(CreateMenuText(made));
    made->SetTextKind(kind);
    TComPtr<ISubtitle> label = made.As<ISubtitle>();
    label->SetText(text);
    return label;
  }
  static Integer Kind(ISubtitle* label) {
    // Starts at -1, which is neither of the kinds used here (0 and 2), so a getter that wrote
    // nothing would show up in the comparison.
    Integer kind = -1;
    TComPtr<ISubtitle>(label).As<IMenuText>()->GetTextKind(&kind);
    return kind;
  }
  // Reads the position as a pair so that both coordinates are compared, and printed on failure, in
  // one expectation.
  static std::pair<float, float> Place(ISubtitle* text) {
    Integer aspect = 0;
    float x = 0, y = 0;
    text->GetPosition(&aspect, &x, &y);
    return {x, y};
  }
  static std::string Text(ISubtitle* text) {
    WideString value;
    text->GetText(&value);
    return N(value);
  }
  // The dialog the editor runs, while its modal loop runs.
  static TTrackSubtitleEditor* Dialog() {
    // Looks through the open forms by type, since ShowTrackSubtitleEditor does not hand its dialog
    // out. Gives nullptr when none is open, so scripts check the result before they use it.
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TTrackSubtitleEditor*>(Screen->CustomForms(i))) return f;
    return nullptr;
  }

  std::unique_ptr<TXmlConfig> store;
  // calls holds the names of the requests in the order they came, documents the edit data sent
  // with them. "startEffect" adds no document, so playing gives two calls and one document.
  TMovieLog log;
  // Names of the reported usage events in order; the second argument of the report is dropped.
  std::vector<std::string> usage;
  TComPtr<ISubtitle> caption;
  TForm* host = nullptr;
  HWND runner = nullptr;
  // What to do inside the next modal loop. Set it before opening the dialog; it is emptied as it
  // starts.
  std::function<void()> script;
};

// ---- Requests to the movie ------------------------------------------------------------------------

TEST_F(CaptionEditorTest, NothingGoesBeforeTheMovieIsReadyThenOneEditDataPerEdit) {
  // Keeps the movie in the not-ready state after loading until Ready() is called by hand further
  // down.
  log.readyOnLoad = false;
  TSubtitleEditorFrame* frame = Make(host);
  frame->BindCaption(caption.Get());
  // Bound and ready are separate states: the frame already has its caption here while the movie
  // cannot take requests yet.
  EXPECT_TRUE(frame->Bound());
  EXPECT_FALSE(frame->Ready());
  frame->mmSubtitle->SetText(u"Early");
  frame->btnPlayClick(nullptr);
  frame->btnHAlignRightClick(nullptr);
  EXPECT_TRUE(log.calls.empty()) << "nothing before the movie is ready";
  EXPECT_EQ(Text(caption.Get()), "Early") << "the caption follows the memo all the same";

  // The cast holds because SetUp registered the recorder for this movie.
  static_cast<TRecordingMovie*>(frame->swfSubtitle->LoadedMovie())->Ready();
  ASSERT_TRUE(frame->Ready());
  struct TEdit {
    const char* what;
    std::function<void()> edit;
    std::vector<std::string> calls;
  };
  // Each row is one user action and the exact requests it must cause, in order. Where an effect is
  // played, the edit data goes first, so the movie has the current caption when "startEffect"
  // arrives.
  const TEdit edits[] = {
      {"typing", [&] { frame->mmSubtitle->SetText(u"Line one\r\nLine two"); }, {"setEditData"}},
      {"alignment", [&] { frame->btnHAlignCenter->Click(); }, {"setEditData"}},
      {"font notification", [&] { SendMessage(frame->Handle(), WM_TEXTFONT_CHANGED, 0, 0); }, {"setEditData"}},
      {"play", [&] { frame->btnPlay->Click(); }, {"setEditData", "startEffect"}},
      {"effect", [&] {
         // Setting the index and running the click handler together may still send only one
         // document.
         frame->pvEffect->SetItemIndex(2);
         frame->pvEffectClick(frame->pvEffect);
       }, {"setEditData", "startEffect"}},
  };
  for (const TEdit& e : edits) {
    SCOPED_TRACE(e.what);
    Reset();
    e.edit();
    EXPECT_EQ(log.calls, e.calls);
    ASSERT_EQ(log.documents.size(), 1u);
    const std::string& document = log.documents.front();
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(document.rfind("<playData version=\"KVR_6.0\">", 0), 0u) << document;
    // A single caption goes out as id 0 and is marked selected.
    EXPECT_EQ(Items(document), (std::vector<std::pair<int, bool>>{{0, true}}));
  }
  // This document comes from the last edit, the effect, yet holds the text typed in the first:
  // each send carries the whole caption and not just the change. The memo's CR LF has become a
  // lone line feed, written as &#10;.
  EXPECT_NE(log.documents.front().find("Line one&#10;Line two"), std::string::npos) << "LF only";
  Integer alignment = -1;
  caption->GetAlignment(&alignment);
  // Centre is stored as 1; the left button stores 0.
  EXPECT_EQ(alignment, 1);
  WideString effect;
  caption->GetEffect(&effect);
  // The caption stores the effect as XML, so the name is read out of it and compared with the name
  // at index 2, the item that was clicked.
  EXPECT_EQ(N(TFlashTextEffect::GetEffectNameOfXml(effect)), N(TFlashTextEffect().GetEffectName(2)));
  EXPECT_EQ(frame->GetCaptionEffectIndex(), 2);

  // Alignment needs a text; a request of another name changes nothing.
  Reset();
  frame->mmSubtitle->SetText(u"");
  // Emptying the memo is itself an edit that sends a document; this second reset drops it, leaving
  // only what the two following actions might send.
  Reset();
  frame->btnHAlignLeft->Click();
  log.site->CallOut(u"<invoke name=\"somethingElse\" returntype=\"xml\"><arguments/></invoke>");
  EXPECT_TRUE(log.calls.empty());
  caption->GetAlignment(&alignment);
  // Still centred from the edit above: neither the click on an empty caption nor the unknown
  // request got through.
  EXPECT_EQ(alignment, 1);
}

// The caption as the movie draws it on an 800 x 450 frame: the first and
// last columns holding ink (-1, -1 when none).
std::pair<int, int> InkColumns(ISubtitle* text) {
  // Copies into the look the values that the drawing needs, so the result depends on what the
  // caption holds and not on the editor's state.
  render::TCaptionLook look;
  WideString value, font;
  text->GetText(&value);
  text->GetFontName(&font);
  look.Text = value;
  look.FontName = font;
  text->GetFontSize(&look.FontSize);
  text->GetFontStyle(&look.FontStyle);
  text->GetAlignment(&look.Alignment);
  Integer aspect = 2;
  text->GetPosition(&aspect, &look.X, &look.Y);
  // Must come after GetPosition, which receives the aspect by pointer and may change it.
  look.SpaceHeight = render::CaptionSpaceHeight(aspect);
  const int w = 800, h = 450;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  render::DrawCaption(cr, look, 0, w, h);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixels are read directly, as drawing may still be pending.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // first is set once, at the first column with ink; last moves on with each further one. Byte 3
  // of a pixel is its alpha on a little-endian machine, and values up to 64 are passed over so
  // that faint smoothed edges do not count. With a stride of 3200, pixel (10, 2) has its alpha at
  // 2 * 3200 + 10 * 4 + 3 = 6443.
  int first = -1, last = -1;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (data[y * stride + x * 4 + 3] > 64) {
        if (first < 0) first = x;
        last = x;
        // One inked pixel is enough for a column.
        break;
      }
  cairo_surface_destroy(surface);
  return {first, last};
}

// A new caption typed long stays whole inside the frame; the alignment
// buttons put it at the frame's left, middle or right, and it keeps to
// that side as its text changes: measured on the frame the movie draws.
TEST_F(CaptionEditorTest, ACaptionStaysInTheFrameAndTheAlignmentPlacesIt) {
  TComPtr<ISubtitle> fresh;
  ASSERT_TRUE(CreateSubtitle(fresh));
  fresh->SetFontSize(48);
  TSubtitleEditorFrame* frame = Make(host);
  frame->BindCaption(fresh.Get());
  frame->mmSubtitle->SetText(u"My Test Slideshow");
  auto ink = InkColumns(fresh.Get());
  ASSERT_GE(ink.first, 0) << "the caption shows";
  // 799 is the last column of the 800; ink there would mean that the text runs into the frame's
  // edge.
  EXPECT_LT(ink.second, 799) << "the caption ends inside the frame: " << ink.first << ".." << ink.second;
  // Kept for the comparison below: the longer text must really be drawn wider, or the check that
  // it stayed centred would say nothing.
  const int width = ink.second - ink.first;

  frame->btnHAlignCenter->Click();
  ink = InkColumns(fresh.Get());
  // The middle of the ink is held against 400, half of 800. Ink from 200 to 606 has its middle at
  // 403 and passes, as up to 6 pixels are allowed for the uneven bearings of the first and last
  // letters.
  EXPECT_NEAR((ink.first + ink.second) / 2.0, 400, 6) << ink.first << ".." << ink.second;
  frame->mmSubtitle->SetText(u"My Test Slideshow 2");
  ink = InkColumns(fresh.Get());
  EXPECT_GT(ink.second - ink.first, width);
  EXPECT_NEAR((ink.first + ink.second) / 2.0, 400, 6) << "typing keeps it centred: " << ink.first << ".." << ink.second;

  // The text's box lies 40 from the side; its ink a letter's side bearing
  // (a few pixels at this size) inside that.
  frame->btnHAlignRight->Click();
  ink = InkColumns(fresh.Get());
  // 800 - 40 = 760 is the right side of the box, less about 4 for the bearing gives 756.
  EXPECT_NEAR(ink.second, 756, 6);
  frame->mmSubtitle->SetText(u"My Test");
  EXPECT_NEAR(InkColumns(fresh.Get()).second, 756, 6) << "typing keeps its right edge";

  frame->btnHAlignLeft->Click();
  // The mirror of the right side: 40 for the box and about 4 for the bearing.
  EXPECT_NEAR(InkColumns(fresh.Get()).first, 44, 6);
  Integer alignment = -1;
  fresh->GetAlignment(&alignment);
  EXPECT_EQ(alignment, 0);
}

TEST_F(CaptionEditorTest, BindingShowsTheCaptionAndSelectsItsEffect) {
  const TFlashTextEffect effects;
  // Index 3 is used below, so at least four effects must exist.
  ASSERT_GE(effects.GetCount(), 4);
  caption->SetEffect(effects.GetEffectXml(3));
  TSubtitleEditorFrame* frame = Make(host);
  frame->BindCaption(caption.Get());
  EXPECT_EQ(N(frame->mmSubtitle->Text()), "Hello");
  EXPECT_EQ(frame->pvEffect->Items()->Count(), effects.GetCount());
  // One group of the effects' preview pictures, under their captions.
  ASSERT_EQ(frame->pvEffect->Groups()->Count(), 1);
  EXPECT_EQ(N(frame->pvEffect->Groups()->Items(0)->Header()), "Text Effects");
  for (int i = 0; i < effects.GetCount(); ++i) {
    const TKXPhotoItem* item = frame->pvEffect->Items()->GetItem(i);
    const std::string file = N(item->FileName);
    // Only the end of the path is compared, since the folder before it depends on where the
    // program runs.
    EXPECT_NE(file.find("Resource/SubtitleImage/" + N(effects.GetEffectName(i)) + ".png"), std::string::npos) << file;
    EXPECT_TRUE(WideFileExists(item->FileName)) << file;
    EXPECT_EQ(item->GroupID(), 0);
  }
  EXPECT_EQ(N(frame->pvEffect->Items()->GetItem(1)->Caption()), "Slide Up") << "the effect's display name";
  // Walks over all items, so a second selected item fails as well as a missing one.
  for (int i = 0; i < frame->pvEffect->Items()->Count(); ++i)
    EXPECT_EQ(frame->pvEffect->Items()->GetItem(i)->Selected(), i == 3) << i;
  EXPECT_EQ(frame->GetCaptionEffectIndex(), 3);
  // Hidden and shown again (a tab left and back), the chooser is filled anew
  // with the effect still chosen.
  frame->Hide();
  frame->Show();
  Pump();
  EXPECT_TRUE(frame->pvEffect->Items()->GetItem(3)->Selected());
  // The log was not reset since the frame was made: binding, marking the effect and filling the
  // chooser again after Show have together sent this one request.
  ASSERT_EQ(log.calls, std::vector<std::string>{"setEditData"}) << "the caption goes once the movie is ready";
  EXPECT_FALSE(frame->btnAdd->Visible());
  // The distance from the right edge of the left-align button to the left edge of the centre
  // button.
  EXPECT_EQ(frame->btnHAlignCenter->Left() - frame->btnHAlignLeft->Left() - frame->btnHAlignLeft->Width(), 15);
  EXPECT_EQ(frame->btnHAlignLeft->Left(), frame->pvEffect->Left());
}

// A position reported by the movie goes straight into the caption. Both fractions, .5 and .25, are
// exact in binary, so the floats can be compared for equality after the trip through text.
TEST_F(CaptionEditorTest, TheMovedCaptionKeepsItsPlaceInEveryLocale) {
  TSubtitleEditorFrame* frame = Make(host);
  frame->BindCaption(caption.Get());
  // CallOut is the movie's side of the conversation: it hands the editor a request as the movie
  // would.
  log.site->CallOut(TextInfoChange({{0, 312.5, 140.25, true}}));
  EXPECT_EQ(Place(caption.Get()), (std::pair<float, float>{312.5f, 140.25f}));
}

TEST_F(CaptionEditorTest, KeyboardInTheMemo) {
  TSubtitleEditorFrame* frame = Make(host);
  frame->BindCaption(caption.Get());
  // The key events go to the focused control, so the memo needs the focus, and the pump lets the
  // change take effect first.
  frame->mmSubtitle->SetFocus();
  Pump();
  vcltest::KeyDown(VK_CONTROL);
  vcltest::Key('A');
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(frame->mmSubtitle->SelLength(), 5) << "Ctrl+A selects the whole text";
  // Typed over the selection: the result is "Bye" and not "HelloBye", which shows that the
  // selection covered the old text.
  vcltest::Type(u"Bye");
  Pump();
  EXPECT_EQ(Text(caption.Get()), "Bye");
}

// ---- An effect never shortens the caption ---------------------------------------------------------

TEST(CaptionSpanTest, AnEffectMayLengthenButNeverShortenTheCaption) {
  struct TCase {
    TMediaTime oldStart, oldStop, newStart, newStop, keptStart, keptStop;
  } cases[] = {
      {2 * kSec, 6 * kSec, 2 * kSec, 4 * kSec, 2 * kSec, 6 * kSec},   // shorter: the old times stay
      {2 * kSec, 6 * kSec, 3 * kSec, 6 * kSec, 2 * kSec, 6 * kSec},   // a later start is shorter too
      {2 * kSec, 6 * kSec, 2 * kSec, 9 * kSec, 2 * kSec, 9 * kSec},   // longer: taken
      {2 * kSec, 6 * kSec, 5 * kSec, 9 * kSec, 5 * kSec, 9 * kSec},   // as long, moved: taken
  };
  for (const TCase& c : cases) {
    // Copies, because KeepCaptionSpan takes them by reference: the wanted times go in, the times
    // to use come out. For 2..6 and a wanted 3..6, three seconds are fewer than four, so both ends
    // go back to 2 and 6. For 5..9 the length is four again, so the new times stand.
    TMediaTime start = c.newStart, stop = c.newStop;
    KeepCaptionSpan(c.oldStart, c.oldStop, start, stop);
    EXPECT_EQ(start, c.keptStart) << c.newStart << ".." << c.newStop;
    EXPECT_EQ(stop, c.keptStop) << c.newStart << ".." << c.newStop;
  }
}

TEST_F(CaptionEditorTest, ChoosingAnEffectSetsItAndClearsTheSecondFlag) {
  // Switched on beforehand so that its clearing by the effect can be seen.
  caption->SetWordWrap(WordTrue);
  TSubtitleEditorFrame* frame = Make(host);
  // Before a caption was shown, a click changes nothing.
  frame->pvEffect->SetItemIndex(1);
  frame->pvEffectClick(frame->pvEffect);
  WideString effect;
  caption->GetEffect(&effect);
  const WideString before = effect;
  frame->BindCaption(caption.Get());
  // Chosen again because binding sets the chooser to the caption's own effect.
  frame->pvEffect->SetItemIndex(1);
  frame->pvEffectClick(frame->pvEffect);
  caption->GetEffect(&effect);
  EXPECT_EQ(N(effect), N(TFlashTextEffect().GetEffectXml(1)));
  // Starts as true, so the check passes only if the getter really writes false.
  WordBool wrap = WordTrue;
  caption->GetWordWrap(&wrap);
  EXPECT_FALSE(wrap);
  TMediaTime start = 0, stop = 0;
  caption.As<ITimelineObj>()->GetTimes(&start, &stop);
  // The times given in SetUp: choosing the effect has not cut the caption.
  EXPECT_EQ(start, 2 * kSec);
  EXPECT_EQ(stop, 6 * kSec);
}

// ---- Menu labels ----------------------------------------------------------------------------------

class CaptionMenuLabelsTest : public CaptionEditorTest {
protected:
  // SetCurrentDesigner takes the address of a pointer, so holder must live as long as the designer
  // is registered; the base TearDown takes it out. The labels all start at (100, 100), so a label
  // that a test has moved stands out.
  void SetUp() override {
    CaptionEditorTest::SetUp();
    holder = &designer;
    SetCurrentDesigner(&holder);
    for (const char16_t* text : {u"Title", u"Chapter one", u"Chapter two"}) {
      labels.Add(MenuText(text, 2).Get());
      labels.GetItem(labels.GetCount() - 1)->SetPosition(3, 100, 100);
    }
  }
  TFakeDesigner designer;
  IMenuDesigner* holder = nullptr;
  // Bound by address: the editor's Add button extends this very list.
  TSubtitlePropertyList labels;
};

// Pins down what decides the selection. A selection reported by the movie goes before the
// designer's label, and so does select-last, whether it comes from the host or from the send. A
// lone label is selected even when the designer names none.
TEST_F(CaptionMenuLabelsTest, WhichLabelGoesAsSelected) {
  struct TCase {
    const char* what;
    int labelCount;
    bool hostSelectLast;
    int designerLabel;
    std::vector<TPlace> reported;  // a selection the movie reported before
    bool sendSelectLast;
    int selected;
  } cases[] = {
      {"one label is always selected", 1, false, -1, {}, false, 0},
      {"the designer's label", 3, false, 1, {}, false, 1},
      {"the movie's last report wins", 3, false, 1, {{0, 1, 1, true}, {2, 1, 1, true}, {1, 1, 1, false}}, false, 2},
      {"the host's select-last flag", 3, true, 0, {}, false, 2},
      {"select-last asked by the send", 3, false, 0, {}, true, 2},
      {"no label current: none", 3, false, -1, {}, false, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a new list holding the first labelCount labels; the label objects are shared
    // between the rows.
    TSubtitlePropertyList list;
    for (int i = 0; i < c.labelCount; ++i) list.Add(labels.GetItem(i));
    designer.label = c.designerLabel;
    // Without this, the selection reported in one row would decide the rows after it.
    FlashObjectList().clear();
    TSubtitleEditorFrame* frame = Make(host);
    frame->BindMenuLabels(&list, c.hostSelectLast);
    // Constructing the temporary is what takes in the report. Of the objects 0, 2 and 1 in that
    // row, 2 is the last one marked selected, so it wins over the designer's label 1.
    if (!c.reported.empty()) TParamGetter(TextInfoChange(c.reported), TFlashParamMode::Objects);
    // Drops whatever binding sent, so the one document checked is that of the explicit send.
    Reset();
    frame->SendEditData(c.sendSelectLast);
    ASSERT_EQ(log.documents.size(), 1u);
    std::vector<std::pair<int, bool>> expected;
    // Builds the full list of ids with their flags: three labels with 2 selected give (0, false),
    // (1, false), (2, true), and -1 leaves every flag false.
    for (int i = 0; i < c.labelCount; ++i) expected.emplace_back(i, i == c.selected);
    EXPECT_EQ(Items(log.documents.front()), expected);
    // The frame holds the address of list, so it has to go before list leaves its scope.
    delete frame;
  }
}

// With menu labels bound, the memo edits the designer's current label, and position reports are
// matched to labels by id and not by their order in the report.
TEST_F(CaptionMenuLabelsTest, TypingSelectsTheEditedLabelAndMovesOnlyWhatTheMovieSent) {
  designer.label = 1;
  TSubtitleEditorFrame* frame = Make(host);
  frame->BindMenuLabels(&labels, false);
  // The mode while menu labels are bound; this is also when the Add button shows, at the left end
  // of the effect list.
  EXPECT_EQ(frame->Mode(), 1);
  EXPECT_TRUE(frame->btnAdd->Visible());
  EXPECT_EQ(frame->btnTT->Left() + frame->btnTT->Width(), frame->pvEffect->Left() + frame->pvEffect->Width());
  EXPECT_EQ(frame->btnAdd->Left(), frame->pvEffect->Left());
  EXPECT_EQ(N(frame->mmSubtitle->Text()), "Chapter one");
  Reset();
  frame->mmSubtitle->SetText(u"Chapter 1");
  EXPECT_EQ(Text(labels.GetItem(1)), "Chapter 1");
  ASSERT_EQ(log.documents.size(), 1u);
  EXPECT_EQ(Items(log.documents.front()), (std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, false}}));

  // Fewer objects than labels, an id beyond the list, a negative id: only
  // the labels named by objects received move.
  struct TCase {
    const char* what;
    std::vector<TPlace> places;
    // Places of all three labels after the report. The rows build on each other: label 2 goes to
    // (400, 300) in the first and must still be there in the two that follow.
    std::vector<std::pair<float, float>> after;
  } cases[] = {
      {"one object", {{2, 400, 300, true}}, {{100, 100}, {100, 100}, {400, 300}}},
      {"an id beyond the list", {{7, 500, 500, true}}, {{100, 100}, {100, 100}, {400, 300}}},
      {"a negative id", {{-1, 500, 500, false}, {0, 250, 50, false}}, {{250, 50}, {100, 100}, {400, 300}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    log.site->CallOut(TextInfoChange(c.places));
    // In the last row the object with id -1 is passed over, but the one after it in the same
    // report still moves label 0 to (250, 50).
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Place(labels.GetItem(i)), c.after[size_t(i)]) << i;
  }
  EXPECT_EQ(N(frame->mmSubtitle->Text()), "Chapter 1") << "no label reported selected: the designer's";
}

// The new label goes to the end of the list, takes over the selection from the designer's label 0
// and empties the memo, ready for typing.
TEST_F(CaptionMenuLabelsTest, AddMakesAUserLabelSelectedAndShownOnlyWhenNoneIsEmpty) {
  designer.label = 0;
  TSubtitleEditorFrame* frame = Make(host);
  frame->BindMenuLabels(&labels, false);
  Reset();
  frame->btnAdd->Click();
  ASSERT_EQ(labels.GetCount(), 4);
  // Kind 0 sets a label added by the user apart from the fixture's labels, which have kind 2.
  EXPECT_EQ(Kind(labels.GetItem(3)), 0);
  EXPECT_EQ(N(frame->mmSubtitle->Text()), "");
  ASSERT_EQ(log.documents.size(), 1u);
  EXPECT_EQ(Items(log.documents.front()),
            (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, false}, {3, true}}));
  // Pressed again without typing: the count stays at 4, so repeated clicks do not pile up empty
  // labels.
  frame->btnAdd->Click();
  EXPECT_EQ(labels.GetCount(), 4) << "the new label is still empty";

  // An empty list gets its first label when bound.
  TSubtitlePropertyList empty;
  delete frame;
  TSubtitleEditorFrame* other = Make(host);
  // Binding changes the list it is given: an empty one comes back with one label of kind 0, so
  // there is something to edit.
  other->BindMenuLabels(&empty, false);
  ASSERT_EQ(empty.GetCount(), 1);
  EXPECT_EQ(Kind(empty.GetItem(0)), 0);
}

// ---- The subtitle-track dialog --------------------------------------------------------------------

// Everything the dialog may change on a caption.
struct TCaptionValues {
  std::pair<float, float> place;
  std::string text, effect;
  // The font, shadow and other settings of the font dialog, read as one snapshot by the dialog's
  // own Read.
  TTextFontForm::TSnapshot font;
  WordBool autoSize = WordFalse, wordWrap = WordFalse;
  Integer alignment = 0;
  TMediaTime start = 0, stop = 0;
  // Compares member by member, so a new field counts at once; it must also be read in ValuesOf and
  // altered in ChangeEverything to be tested.
  bool operator==(const TCaptionValues&) const = default;
};

TCaptionValues ValuesOf(ISubtitle* c) {
  TCaptionValues v;
  Integer aspect = 0;
  c->GetPosition(&aspect, &v.place.first, &v.place.second);
  WideString text, effect;
  c->GetText(&text);
  c->GetEffect(&effect);
  v.text = N(text);
  v.effect = N(effect);
  v.font = TTextFontForm::Read(c);
  c->GetAutoSize(&v.autoSize);
  c->GetWordWrap(&v.wordWrap);
  c->GetAlignment(&v.alignment);
  // The times belong to the timeline interface of the same object, not to ISubtitle.
  TComPtr<ISubtitle>(c).As<ITimelineObj>()->GetTimes(&v.start, &v.stop);
  return v;
}

// Changes every value the editor and its font dialog can change.
void ChangeEverything(ISubtitle* c) {
  // Each value should differ from what the caption had before, or finding it unchanged after
  // Cancel would prove nothing. The test starts from effect 1 and 2..6 seconds; here it becomes
  // effect 5 and 1..12 seconds.
  c->SetPosition(3, 11, 22);
  c->SetText(u"Changed");
  c->SetFontName(u"DejaVu Serif");
  c->SetFontSize(61);
  c->SetFontStyle(3);
  c->SetAutoSize(WordTrue);
  c->SetFontColor(0xFF102030);
  c->SetWordWrap(WordTrue);
  c->SetAlignment(2);
  c->SetShadow(WordFalse);
  c->SetShadowColor(0xFF00FF00);
  c->SetShadowOpacity(33);
  c->SetShadowBlur(7);
  c->SetShadowAngle(45);
  c->SetShadowDistance(9);
  c->SetDisplayFlag(WordFalse);
  c->SetHalationColor(0xFF0000FF);
  c->SetDisplayValue(4);
  c->SetEffect(TFlashTextEffect().GetEffectXml(5));
  TComPtr<ISubtitle>(c).As<ITimelineObj>()->SetTimes(1 * kSec, 12 * kSec);
}

TEST_F(CaptionEditorTest, CancelAndEscPutEveryValueAndTheTimesBack) {
  caption->SetEffect(TFlashTextEffect().GetEffectXml(1));
  const TCaptionValues before = ValuesOf(caption.Get());
  struct TCase {
    const char* what;
    std::function<void(TTrackSubtitleEditor*)> close;
  } cases[] = {
      {"Cancel", [](TTrackSubtitleEditor* d) { d->btnCancel->Click(); }},
      {"Esc in the memo",
       [this](TTrackSubtitleEditor* d) {
         // Esc is pressed with the focus inside the memo, so the key has to close the dialog from
         // within a text control.
         d->Frame()->mmSubtitle->SetFocus();
         Pump();
         vcltest::Key(VK_ESCAPE);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Set by the script once it has found the dialog; checked afterwards, so the test cannot pass
    // when the script never ran.
    bool ran = false;
    // Runs while ShowTrackSubtitleEditor below is still waiting in its modal loop, so the locals
    // it captures by reference are alive. It changes the caption directly, behind the editor's
    // back, and then closes the dialog the way the row says.
    script = [&] {
      TTrackSubtitleEditor* dialog = Dialog();
      ASSERT_NE(dialog, nullptr);
      ran = true;
      ASSERT_NE(dialog->Frame(), nullptr);
      EXPECT_EQ(dialog->ClientWidth(), 794);
      EXPECT_EQ(dialog->ClientHeight(), 509);
      EXPECT_EQ(N(dialog->Caption()), "Edit Subtitle");
      ChangeEverything(caption.Get());
      // Makes sure that there is something to put back.
      ASSERT_FALSE(ValuesOf(caption.Get()) == before);
      c.close(dialog);
    };
    EXPECT_EQ(ShowTrackSubtitleEditor(host, caption.Get(), 3), Integer(mrCancel));
    ASSERT_TRUE(ran);
    EXPECT_TRUE(ValuesOf(caption.Get()) == before);
    // Already covered by the comparison above, but that one reports only true or false; this one
    // prints the two places when they differ.
    EXPECT_EQ(Place(caption.Get()), before.place);
  }
}

TEST_F(CaptionEditorTest, OkKeepsTheCaptionAndRemembersItsEffect) {
  TKVRFont font = LoadDefaultTextFont();
  // A known starting value, so the 4 read at the end can only have come from confirming the
  // dialog.
  font.EffectIndex = 0;
  SaveDefaultTextFont(font);
  script = [&] {
    TTrackSubtitleEditor* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->Frame()->mmSubtitle->SetText(u"Kept");
    dialog->Frame()->pvEffect->SetItemIndex(4);
    dialog->Frame()->pvEffectClick(nullptr);
    dialog->btnOK->Click();
  };
  EXPECT_EQ(ShowTrackSubtitleEditor(host, caption.Get(), 2), Integer(mrOk));
  EXPECT_EQ(Text(caption.Get()), "Kept");
  EXPECT_EQ(LoadDefaultTextFont().EffectIndex, 4);
  EXPECT_TRUE(usage.empty()) << "a caption given its text in the dialog is not counted";
}

// ---- Usage ----------------------------------------------------------------------------------------

TEST_F(CaptionEditorTest, ACaptionFirstGivenATextOutsideAFormCountsOnce) {
  // A panel placed on the form: the frame's direct parent is then no form, which is the difference
  // the rows are about.
  TKXPanel* sheet = new TKXPanel(host);
  sheet->SetParent(host);
  sheet->SetBounds(0, 0, 805, 446);
  struct TCase {
    const char* what;
    TWinControl* parent;
    const char16_t* starting;
    const char16_t* typed;
    // Reports expected in the row: one needs an empty starting text, a typed text that is more
    // than blanks, and a parent other than a form.
    int counted;
  } cases[] = {
      {"a new caption given a text on a sheet", sheet, u"", u"Hi", 1},
      {"blanks only", sheet, u"", u"  ", 0},
      {"a caption that had a text", sheet, u"Hello", u"Hi", 0},
      {"in a form", host, u"", u"Hi", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    usage.clear();
    // Set before the caption is bound, as the starting text decides whether the typed one is its
    // first.
    caption->SetText(c.starting);
    TSubtitleEditorFrame* frame = Make(c.parent);
    frame->BindCaption(caption.Get());
    frame->mmSubtitle->SetText(c.typed);
    // Deleted before the count is taken, so a report made while the frame closes is included.
    delete frame;
    EXPECT_EQ(std::count(usage.begin(), usage.end(), "add_caption_photo"), c.counted);
  }
}

// ---- Layout ---------------------------------------------------------------------------------------

TEST_F(CaptionEditorTest, ThePreviewKeepsTheProjectRatioInThePicture) {
  struct TCase {
    // Aspect 2 is 4:3 and 3 is 16:9; 0 is laid out like 16:9. In a picture 512 wide that gives
    // heights of 512 * 3 / 4 = 384 and 512 * 9 / 16 = 288.
    Integer aspect;
    int width, height;
  } cases[] = {{2, 512, 384}, {3, 512, 288}, {0, 512, 288}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.aspect);
    TSubtitleEditorFrame* frame = Make(host, c.aspect);
    frame->imgBackGround->SetBounds(8, 8, 512, 384);
    // Called by hand because the picture was just given new bounds, which replace those from the
    // frame's own layout.
    frame->FitPreviewArea();
    EXPECT_EQ(frame->pnlView->Width(), c.width);
    EXPECT_EQ(frame->pnlView->Height(), c.height);
    EXPECT_EQ(frame->pnlView->Left(), 8);
    // Centred in the height: for 288 this is 8 + 96 / 2 = 56, for 384 it is 8, with nothing left
    // over.
    EXPECT_EQ(frame->pnlView->Top(), 8 + (384 - c.height) / 2);
    // The picture is not wider than either ratio: lines above and below.
    EXPECT_TRUE(frame->imgBackGroundTop->Visible());
    EXPECT_TRUE(frame->imgBackGroundBtm->Visible());
    EXPECT_FALSE(frame->imgBackGroundLeft->Visible());
    EXPECT_FALSE(frame->imgBackGroundRight->Visible());
    // The lines lie just outside the panel. With the panel at 56 and 288 high, the upper one is at
    // 55 and the lower one at 344.
    EXPECT_EQ(frame->imgBackGroundTop->Top(), frame->pnlView->Top() - 1);
    EXPECT_EQ(frame->imgBackGroundBtm->Top(), frame->pnlView->Top() + c.height);
    EXPECT_EQ(frame->imgBackGroundTop->Width(), 512);
    delete frame;
  }
}

// Checks the layout as distances between controls, so it holds for whatever size the picture gets,
// on a host of 805 pixels and on a narrow one.
TEST_F(CaptionEditorTest, TheFrameFillsItsHostAboveTheDialogButtons) {
  TSubtitleEditorFrame* frame = Make(host);
  EXPECT_EQ(frame->Width(), 805);
  EXPECT_EQ(frame->gbEditor->Left(), frame->imgBackGround->Left() + frame->imgBackGround->Width() + 3);
  EXPECT_EQ(frame->gbEditor->Width(), 805 - frame->gbEditor->Left() - 8);
  EXPECT_EQ(frame->btnPlay->Top(), frame->imgBackGround->Top() + frame->imgBackGround->Height() + 15);
  const int pictureMiddle = frame->imgBackGround->Left() + frame->imgBackGround->Width() / 2;
  // One pixel of tolerance for the halves of odd widths, which integer division cuts off.
  EXPECT_NEAR(frame->btnPlay->Left() + frame->btnPlay->Width() / 2, pictureMiddle, 1);

  // A narrow host: the group keeps 220 pixels at the right, the picture the rest.
  TForm* narrow = MakeForm(40, 40, 600, 420);
  TSubtitleEditorFrame* small = Make(narrow);
  EXPECT_EQ(small->gbEditor->Width(), 220);
  EXPECT_EQ(small->gbEditor->Left(), 600 - 220 - 3);
  // The group starts at 600 - 220 - 3 = 377, which leaves the picture 377 - 13 = 364 pixels.
  EXPECT_EQ(small->imgBackGround->Width(), small->gbEditor->Left() - 13);
  // At 16:9, a width in steps of 16 gives a whole height in steps of 9, for example 352 by 198, so
  // the ratio is kept without rounding.
  EXPECT_EQ(small->pnlView->Width() % 16, 0);
}

// Handles messages until the first effect has its picture (built on the
// view's worker), ten seconds at the most.
bool WaitForFirstThumb(TKXPhotoView* view) {
  // A steady clock, so a change of the system time cannot stretch or cut the wait.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (view->Items()->Count() > 0 && !view->Items()->GetItem(0)->ThumbDone &&
         std::chrono::steady_clock::now() < limit) {
    Application->ProcessMessages();
    // Runs what worker threads have queued for the main thread and waits up to 2 ms for it, which
    // also keeps the loop from spinning.
    CheckSynchronize(2);
  }
  Application->ProcessMessages();
  // Asked again because the loop also ends on the time limit; an empty view gives false at once.
  return view->Items()->Count() > 0 && view->Items()->GetItem(0)->ThumbDone;
}

// ---- In the default skin ------------------------------------------------------------------------

// The dialog as the user sees it, on the real caption movie: the photo in
// the 16:9 panel with black above and below, the caption's ink on it, the
// alignment glyphs' lines flush to their side, the font glyph and the
// effects' pictures.
TEST_F(CaptionEditorTest, TheDialogInTheDefaultSkin) {
  // Replaces the recorder from SetUp, so the caption is really drawn in this test.
  RegisterEditorMovies();
  // A plain light photo: only the caption is dark on it.
  const std::string photo = folder.Sub("light.png");
  {
    // 320 by 180 is 16:9 like the panel, so the photo fills it without bands of its own.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 320, 180);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.85, 0.9, 0.95);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, photo.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
  }
  caption->SetEditorPicture(UTF8ToString(photo));
  // Wide letters in black with the shadow off, so what is dark on the photo is the text itself.
  caption->SetText(u"WWWW");
  caption->SetFontColor(0xFF000000);
  caption->SetShadow(WordFalse);
  caption->SetDisplayFlag(WordFalse);
  caption->SetPosition(3, 300, 200);
  auto* dialog = CreateSkinned<TTrackSubtitleEditor>(host);
  dialog->Init(caption.Get(), 3);
  dialog->SetBounds(0, 0, dialog->Width(), dialog->Height());
  // Shown without a modal loop, so the test goes on here and needs no script.
  dialog->Show();
  Pump();
  TSubtitleEditorFrame* frame = dialog->Frame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->Ready());
  HWND top = dialog->Handle();
  // Reads a pixel given in a control's own coordinates. The picture is that of the whole dialog,
  // so the point goes to screen coordinates and then has the dialog's corner taken off.
  auto at = [&](TControl* control, int x, int y) {
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    return vcltest::Pixel(top, p.X - dialog->Left(), p.Y - dialog->Top());
  };
  auto inkIn = [&](TControl* control) {
    const TPoint p = control->ClientToScreen(TPoint(0, 0));
    const TRect area(p.X - dialog->Left(), p.Y - dialog->Top(), p.X - dialog->Left() + control->Width(),
                     p.Y - dialog->Top() + control->Height());
    TRect box = controlstest::InkBox(top, area, 0x70);
    // Back into the control's coordinates, undoing the shift made for the search; an empty box is
    // left as it is, so IsEmpty still answers rightly.
    if (!box.IsEmpty()) box.Offset(-area.Left, -area.Top);
    return box;
  };
  // The picture's black bands and the photo between them (white test photo).
  TKXPanel* view = frame->pnlView;
  // Row 10 of the picture lies in the black band above the panel, while row 10 of the panel is
  // already photo.
  EXPECT_TRUE(vcltest::IsDark(at(frame->imgBackGround, 256, 10), 0x20));
  EXPECT_FALSE(vcltest::IsDark(at(view, 10, 10), 0x20)) << "the photo fills the panel";
  // The black caption in the middle of the panel.
  const TRect captionInk = controlstest::InkBox(top, TRect(view->ClientToScreen(TPoint(0, 0)).X - dialog->Left(),
                                                           view->ClientToScreen(TPoint(0, 0)).Y - dialog->Top(),
                                                           view->ClientToScreen(TPoint(view->Width(), 0)).X -
                                                               dialog->Left(),
                                                           view->ClientToScreen(TPoint(0, view->Height())).Y -
                                                               dialog->Top()));
  EXPECT_FALSE(captionInk.IsEmpty()) << "the caption is drawn on the photo";
  // If the photo itself counted as dark, the box would span the whole panel.
  EXPECT_LT(captionInk.Width(), view->Width() / 2) << "only the caption is dark, not the photo";
  // Alignment glyphs: the short lines keep to the button's side.
  const TRect left = inkIn(frame->btnHAlignLeft), right = inkIn(frame->btnHAlignRight);
  ASSERT_FALSE(left.IsEmpty());
  ASSERT_FALSE(right.IsEmpty());
  // First and last dark column in one row of a button, or -1 twice when the row has none. Four
  // pixels at each side are left out so that the button's border is not taken for part of the
  // glyph.
  auto rowInk = [&](TControl* button, int y) {
    int first = -1, last = -1;
    for (int x = 4; x < button->Width() - 4; ++x)
      if (vcltest::IsDark(at(button, x, y), 0x70)) {
        if (first < 0) first = x;
        last = x;
      }
    return std::pair{first, last};
  };
  // Rows of a long and a short line, found by scanning the glyph.
  std::vector<std::pair<int, int>> leftRows, rightRows;
  // Rows without ink, the gaps between the glyph's lines, are left out, so the vectors hold only
  // rows of the lines themselves.
  for (int y = 4; y < 20; ++y) {
    if (auto r = rowInk(frame->btnHAlignLeft, y); r.first >= 0) leftRows.push_back(r);
    if (auto r = rowInk(frame->btnHAlignRight, y); r.first >= 0) rightRows.push_back(r);
  }
  ASSERT_GE(leftRows.size(), 2u);
  ASSERT_GE(rightRows.size(), 2u);
  // Rows such as 8..20 and 8..14 share their first column and may end anywhere: that is flush
  // left. The right glyph is held to its last column instead.
  for (const auto& r : leftRows) EXPECT_EQ(r.first, leftRows.front().first) << "flush left";
  for (const auto& r : rightRows) EXPECT_EQ(r.second, rightRows.front().second) << "flush right";
  EXPECT_FALSE(inkIn(frame->btnTT).IsEmpty()) << "the font glyph";
  // The effects' pictures: dark tiles once their thumbnails are built.
  ASSERT_TRUE(WaitForFirstThumb(frame->pvEffect));
  // Looked at only after the wait, since the tiles have no pictures until the worker has built
  // them.
  EXPECT_FALSE(inkIn(frame->pvEffect).IsEmpty());
  delete dialog;
}

}  // namespace
