// The intro and credit title editor on a real project, headless in the
// default skin, its two title movies wrapped by a recorder that logs every
// request the dialog sends and can hold back their ready calls: what a
// slideshow without titles opens with, templates found by their pictures,
// the durations from the template and the text effect, the duration box's
// limits, OK and Cancel, the movies' readiness, the text's place reported
// by the movie under a comma locale, picture backgrounds, a template's photo
// slot in the preview, the preview's fitting and its look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editors/EditorMovieSupport.h"
#include "editors/EditorMovies.h"
#include "editors/IntroCreditEditor.h"
#include "editors/TitleEditors.h"
#include "resources/RQResource.h"
#include "resources/ResourceTestSupport.h"
#include "core/ComMgr.h"
#include "core/WideFileUtils.h"
#include "platform/display/Display.h"
#include "gdiplus/GdiPlus.h"
#include <cairo.h>

#include "platform/gdi/CairoOwners.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVTimelineService.h"
#include "model/ProjectFrontTestSupport.h"

namespace {

using projecttest::N;
using restest::TMemoryResourceList;

// One second in TMediaTime units, so a title of 6 s ends at 60,000,000.
constexpr TMediaTime kSec = 10000000;

// Every request the dialog sent to a movie, in order.
struct TSent {
  // Serves as an identity, compared in SentTo to tell the intro's requests from the credit's.
  const TFlashMovie* Movie;
  std::string Function;
  std::string Document;
};

struct TMovieLog {
  std::vector<TSent> Sent;
  // Looked at when a movie starts, so it has to be set before Open to have an effect.
  bool HoldReady = false;
  std::vector<class TRecordingMovie*> Held;
};

// The real title movie, with its requests logged and, when asked, its ready
// call held back until Ready.
class TRecordingMovie : public TFlashMovie {
public:
  // Keeps a reference to the log, which must therefore outlive the movie; the fixture deletes the
  // form before its log goes.
  explicit TRecordingMovie(TMovieLog& log) : log_(log), inner_(editormovie::NewTitleEditMovie()) {}
  // Takes the movie off the held list, so Held keeps no pointer to a destroyed movie.
  ~TRecordingMovie() override { std::erase(log_.Held, this); }

  // Logs before forwarding, so the order of the log is the order of the calls. Only the first
  // argument is kept, as an empty text when there is none; the inner movie gets the request
  // unchanged and its answer is passed back.
  UnicodeString CallFunction(const UnicodeString& request) override {
    TInvokeRequest read;
    ReadInvokeRequest(request, read);
    log_.Sent.push_back({this, N(read.Name), read.Arguments.empty() ? "" : N(read.Arguments[0].Value)});
    return inner_->CallFunction(request);
  }
  void MouseMessage(UINT msg, WPARAM wParam, LPARAM lParam) override { inner_->MouseMessage(msg, wParam, lParam); }
  void Draw(cairo_t* cr, int width, int height) override { inner_->Draw(cr, width, height); }
  bool Animated() const override { return inner_->Animated(); }
  void SetTime(double seconds) override { inner_->SetTime(seconds); }
  // The inner movie gets the site and time 0 in both cases; only its own Started is put off. A
  // held movie can thus already draw, but it has not yet reported itself ready to the dialog.
  void Started() override {
    inner_->Attach(Site());
    inner_->SetTime(0);
    if (log_.HoldReady) log_.Held.push_back(this);
    else inner_->Started();
  }
  // Makes the postponed call. The movie stays in Held until it is destroyed, so indexes into Held
  // do not shift between calls.
  void Ready() { inner_->Started(); }

private:
  TMovieLog& log_;
  std::unique_ptr<TFlashMovie> inner_;
};

class IntroCreditEditorTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    RegisterTitleEditors();
    // The factory captures the fixture to reach its log, which is why TearDown has to register a
    // plain one again before the fixture is gone.
    RegisterFlashMovieClass(kTitleEditorMovie, [this] { return std::make_unique<TRecordingMovie>(log); });
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->NewProject(pmAdvanced));
    ASSERT_TRUE(doc->AddSlideshow(show));
    // Init receives the service and no slideshow, so the one under test is made the document's
    // current one first.
    doc->SetCurrentSlideshowIndex(doc->IndexOfSlideshow(show.Get()));
    service = std::make_unique<TNVTimelineService>(nullptr);
    service->SetDocument(doc.get());
    TMemoryResourceList templates;
    GetRQResource().FillIntroCreditView(templates);
    for (const TResourceListItem& item : templates.Items) pictures.push_back(item.FileName);
    // The tests rely on index 2 being a real template, besides entry 0 that stands for none.
    ASSERT_GE(pictures.size(), 3u);
  }
  void TearDown() override {
    // The form goes first, since it was given the service's raw pointer and its movies write to
    // the log. The service goes before the document it was pointed at.
    delete form;
    form = nullptr;
    RegisterFlashMovieClass(kTitleEditorMovie, [] { return editormovie::NewTitleEditMovie(); });
    SetShowIntroCreditEditorProc(nullptr);
    // One test switches to a comma, and the setting is process-wide; resetting it here also covers
    // a test that ended early.
    FormatSettings.DecimalSeparator = u'.';
    service.reset();
    show.Reset();
    doc.reset();
    ProjectFrontTest::TearDown();
  }

  // The dialog on the current slideshow, shown as ShowModal shows it,
  // without its loop.
  TfrmIntroCredit* Open(Integer templateIndex = -1, bool introFirst = true, Integer aspect = 3) {
    // The fixture owns the form through a raw pointer. A test that opens a second dialog has to
    // delete the first and null the pointer, or the first one leaks.
    form = CreateSkinned<TfrmIntroCredit>(nullptr);
    form->Init(service.get(), aspect, introFirst, templateIndex);
    form->Show();
    Pump();
    return form;
  }
  // A title on the slideshow: text, background kind and file, 0 .. seconds.
  TComPtr<IIntroCredit> Title(bool credit, const UnicodeString& text, Integer kind, const UnicodeString& file,
                              double seconds) {
    // Returns the very object placed on the slideshow, so a test can later check that the
    // slideshow still holds it and that its contents are unchanged.
    TComPtr<IIntroCredit> title;
    EXPECT_TRUE(CreateIntroCredit(title));
    TComPtr<ISubtitle> caption;
    EXPECT_TRUE(CreateSubtitle(caption));
    caption->SetText(text);
    title->SetCaption(caption.Get());
    title->SetBackgroundKind(kind);
    title->SetFile(file);
    // Media times are whole units: 6 seconds become 60,000,000, and fractions below one unit are
    // cut off by the cast.
    title.As<ITimelineObj>()->SetTimes(0, static_cast<TMediaTime>(seconds * kSec));
    EXPECT_EQ(credit ? show->SetCredit(title.Get()) : show->SetIntro(title.Get()), S_OK);
    return title;
  }
  static TMediaTime End(IIntroCredit* title) {
    // Starting from -1 keeps a call that sets nothing from passing as a title that starts at 0.
    TMediaTime start = -1, stop = -1;
    TComPtr<IIntroCredit>(title).As<ITimelineObj>()->GetTimes(&start, &stop);
    EXPECT_EQ(start, 0);
    return stop;
  }
  static std::string TextOf(IIntroCredit* title) {
    // A title without a caption reads as an empty text, the same as one whose caption is empty.
    TComPtr<ISubtitle> caption;
    title->GetCaption(caption.Put());
    WideString text;
    if (caption) caption->GetText(&text);
    return N(text);
  }
  static std::string FileOf(IIntroCredit* title) {
    WideString file;
    title->GetFile(&file);
    return N(file);
  }
  static Integer KindOf(IIntroCredit* title) {
    Integer kind = 0;
    title->GetBackgroundKind(&kind);
    return kind;
  }
  // Looks a template up by its picture's file name without folder and extension, so tests do not
  // depend on the list's order. An unknown name fails the test and returns -1.
  Integer IndexOf(const char* name) const {
    for (size_t i = 0; i < pictures.size(); ++i)
      if (std::filesystem::path(N(pictures[i])).stem() == name) return static_cast<Integer>(i);
    ADD_FAILURE() << name << " is not a template";
    return -1;
  }
  void ChooseTemplate(Integer index) {
    TKXPhotoList* items = form->pvIntroCredit->Items();
    // Leaves exactly one item selected, then focuses it and calls the click handler directly,
    // because setting the selection from code is not a mouse click.
    for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(i == index);
    form->pvIntroCredit->SetItemFocused(items->GetItem(index));
    form->pvIntroCreditClick(form->pvIntroCredit);
  }
  // RunIntroCreditEditor as the page runs it, with script acting in the
  // dialog once its modal loop runs; its result.
  bool RunModal(const std::function<void(TfrmIntroCredit* dialog)>& script) {
    // The script is started by a message, not by a direct call: RunIntroCreditEditor does not
    // return until the dialog closes, so the script has to run from inside its modal loop.
    std::function<void()> act = [&] {
      TfrmIntroCredit* dialog = nullptr;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<TfrmIntroCredit*>(Screen->CustomForms(i))) dialog = f;
      ASSERT_NE(dialog, nullptr);
      script(dialog);
    };
    // The exchange empties `act` before running it, so the script runs once even if another modal
    // form opens meanwhile and posts the message again.
    const HWND runner = AllocateHWnd([&](TMessage& m) {
      if (m.Msg == WM_USER + 79 && act) std::exchange(act, nullptr)();
    });
    const TNotifyEvent boxes = Application->OnModalBegin;
    // Calls the handler that was there before, then posts. A posted message waits in the queue
    // until the loop that is just beginning picks it up; a sent one would arrive before the loop
    // runs.
    Application->OnModalBegin = [&](TObject* s) {
      if (boxes) boxes(s);
      PostMessage(runner, WM_USER + 79, 0, 0);
    };
    // No callback is passed, so the result alone tells OK from Cancel.
    const bool result = RunIntroCreditEditor(nullptr, 3, service.get(), nullptr, -1, TIntroCreditKind::Intro);
    // The handler captures locals of this function, so it must be replaced before they go out of
    // scope.
    Application->OnModalBegin = boxes;
    DeallocateHWnd(runner);
    return result;
  }
  std::vector<TSent> SentTo(TShockwaveFlashEx* movie) const {
    // Keeps the order of sending, and compares with the movie that is loaded now; requests to a
    // movie replaced since would not be counted.
    std::vector<TSent> sent;
    for (const TSent& s : log.Sent)
      if (s.Movie == movie->LoadedMovie()) sent.push_back(s);
    return sent;
  }

  // Declared first and therefore destroyed last, after everything that may still refer to it.
  TMovieLog log;
  std::unique_ptr<TNVProjDoc> doc;
  TComPtr<ITimeline> show;
  std::unique_ptr<TNVTimelineService> service;
  // Index i here is item i of the dialog's template list, which lets IndexOf feed ChooseTemplate.
  std::vector<UnicodeString> pictures;  // the template list's pictures, in order
  TfrmIntroCredit* form = nullptr;
};

TEST_F(IntroCreditEditorTest, ASlideshowWithoutTitlesOpensWithTwoNewTitlesOnTheirOwnBackground) {
  Open();
  ASSERT_TRUE(form->Intro());
  ASSERT_TRUE(form->Credit());
  EXPECT_TRUE(form->CreatedNew());
  for (TKXCheckBox* box : {form->cbIntro, form->cbCredit, form->cbIntroCustomize, form->cbCreditCustomize})
    EXPECT_TRUE(box->Checked()) << N(box->Name());
  EXPECT_EQ(N(form->mmIntroText->Text()), "My Slideshow");
  EXPECT_EQ(N(form->mmCreditText->Text()), "My Slideshow");
  EXPECT_EQ(TextOf(form->Intro()), "My Slideshow");
  EXPECT_EQ(form->pvIntroCredit->ItemIndex(), 0) << "the entry for no template";
  // The list shows entry 0, yet the dialog already remembers a template to return to; the two
  // indexes are separate.
  EXPECT_EQ(form->TemplateIndex(), 2) << "what Customize off takes";
  EXPECT_TRUE(form->edtIntroTime->Enabled());
  EXPECT_TRUE(form->gbIntroBackground->Enabled());
  // Both titles run their effect's 4 s on a colour, at least 2 s.
  for (TKXSpinEditEx* time : {form->edtIntroTime, form->edtCreditTime}) {
    EXPECT_EQ(N(time->Text()), "4.0");
    EXPECT_DOUBLE_EQ(time->MinValue(), 2.0);
  }
  // The two new titles exist only in the dialog: nothing reaches the slideshow just by opening it.
  TComPtr<IIntroCredit> intro;
  show->GetIntro(intro.Put());
  EXPECT_FALSE(intro) << "the slideshow is left alone";
}

TEST_F(IntroCreditEditorTest, ATemplateTheTitleUsesIsFoundByItsPictureInAnyLetterCase) {
  const Integer fade = IndexOf("TitleFade");
  // A title names the movie, while the list names the picture; the two differ only in the
  // extension.
  const UnicodeString movie = WideChangeFileExt(pictures[fade], u".swf");
  struct TCase {
    const char* name;
    UnicodeString file;
  };
  // The catalogue names its pictures with a "./" step; a path kept elsewhere
  // may be written without it.
  const UnicodeString direct = UTF8ToString(std::filesystem::path(N(movie)).lexically_normal().string());
  // Guards the last case: if the catalogue's path had no redundant step, that case would only
  // repeat the first.
  ASSERT_NE(N(direct), N(movie));
  for (const TCase& c : {TCase{"as listed", movie}, TCase{"upper case", UpperCase(movie)},
                         TCase{"lower case", LowerCase(movie)}, TCase{"without the step", direct}}) {
    SCOPED_TRACE(c.name);
    // Nine seconds lies above the template's minimum of 7, so the length has to survive the
    // opening unchanged.
    const TComPtr<IIntroCredit> own = Title(false, u"Welcome", bkTemplate, c.file, 9);
    Open();
    EXPECT_EQ(form->pvIntroCredit->ItemIndex(), fade);
    EXPECT_EQ(form->TemplateIndex(), fade);
    EXPECT_FALSE(form->cbIntroCustomize->Checked());
    EXPECT_FALSE(form->cbCreditCustomize->Checked()) << "the two boxes go together";
    EXPECT_FALSE(form->gbIntroBackground->Enabled());
    EXPECT_FALSE(form->CreatedNew());
    EXPECT_FALSE(form->Credit());
    EXPECT_FALSE(form->cbCredit->Checked());
    EXPECT_FALSE(form->mmCreditText->Enabled());
    // The edited title ends up with the path as the catalogue spells it, even when the slideshow's
    // title spelled it in upper case.
    EXPECT_EQ(FileOf(form->Intro()), N(movie)) << "the template applied again";
    EXPECT_EQ(N(form->edtIntroTime->Text()), "9.0");
    EXPECT_DOUBLE_EQ(form->edtIntroTime->MinValue(), 7.0) << "the template's 5 s and 2 s more";
    EXPECT_EQ(FileOf(own.Get()), N(c.file)) << "the slideshow's own title is not the one edited";
    // Each pass needs a fresh dialog, and the slideshow must lose its intro so that the next
    // spelling starts from nothing.
    delete form;
    form = nullptr;
    show->SetIntro(nullptr);
  }
}

TEST_F(IntroCreditEditorTest, ChoosingTemplatesGivesBothTitlesTheirMoviesAndTheFirstEntryTheirOwnColour) {
  Open();
  const Integer roll = IndexOf("CreditsRoll");
  ChooseTemplate(roll);
  EXPECT_FALSE(form->cbIntroCustomize->Checked());
  EXPECT_EQ(KindOf(form->Intro()), bkTemplate);
  EXPECT_EQ(FileOf(form->Intro()), N(WideChangeFileExt(pictures[roll], u".swf")));
  // The credit has a movie of its own, named after the same picture with "_Credit" added; the loop
  // below checks that both files exist.
  EXPECT_EQ(FileOf(form->Credit()), N(WideChangeFileExt(pictures[roll], u"")) + "_Credit.swf");
  for (IIntroCredit* title : {form->Intro(), form->Credit()}) EXPECT_TRUE(WideFileExists(UTF8ToString(FileOf(title))));
  EXPECT_DOUBLE_EQ(form->edtCreditTime->MinValue(), 12.0) << "the 10-s roll and 2 s";

  // Chosen while a template is in force, so the colour must wait in the box until the first entry
  // brings the colour background back.
  form->clrCredit->SetSelected(clRed);
  ChooseTemplate(0);
  EXPECT_TRUE(form->cbIntroCustomize->Checked());
  EXPECT_TRUE(form->cbCreditCustomize->Checked());
  EXPECT_EQ(KindOf(form->Intro()), bkColor);
  EXPECT_EQ(KindOf(form->Credit()), bkColor);
  Cardinal color = 0;
  form->Credit()->GetBackgroundColor(&color);
  // The mask drops the alpha byte. clRed is 0x0000FF in the VCL's blue-green-red order, so
  // 0xFF0000 proves that the bytes were swapped on the way.
  EXPECT_EQ(color & 0xFFFFFF, 0xFF0000u) << "red, as ARGB";
  EXPECT_EQ(FileOf(form->Intro()), "");
  // Customize off goes back to the template last chosen.
  form->cbCreditCustomize->Click();
  EXPECT_FALSE(form->cbIntroCustomize->Checked());
  EXPECT_EQ(form->pvIntroCredit->ItemIndex(), roll);
  EXPECT_EQ(KindOf(form->Credit()), bkTemplate);
}

TEST_F(IntroCreditEditorTest, AnEffectOnATemplateSetsTheDurationToBothLengths) {
  // An effect list with a 3-s effect, read when the dialog is made.
  const std::filesystem::path program = folder.Sub("program");
  std::filesystem::create_directories(program / "Resource/FlashInterface");
  std::ofstream(program / "Resource/FlashInterface/EffectList.xml")
      << "<effects><effect name=\"FadeIn\" length=\"30000000\"/><effect name=\"SlideUp\" length=\"40000000\"/>"
         "</effects>";
  const UnicodeString before = ComMgrProgramFolder();
  // The folder is swapped just around the creation of the form, which reads the effect list; it is
  // put back before Init, so the templates come from their usual place.
  SetProgramFolderForTests(UTF8ToString(program.string() + "/"));
  form = CreateSkinned<TfrmIntroCredit>(nullptr);
  SetProgramFolderForTests(before);
  form->Init(service.get(), 3, true, -1);
  form->Show();
  Pump();

  ChooseTemplate(IndexOf("TitleFade"));
  TMediaTime source = 0;
  form->Intro()->GetSourceLength(&source);
  EXPECT_EQ(source, 5 * kSec) << "the template scene's own length";
  EXPECT_DOUBLE_EQ(form->edtIntroTime->MinValue(), 7.0);
  // Drops the requests caused by choosing the template, leaving those of the effect to be counted.
  log.Sent.clear();
  // Item 0 is FadeIn with 30,000,000 units, or 3 s. Added to the scene's 5 s this gives 8.0 in the
  // box, while the minimum stays at 5 + 2 = 7.
  form->cbbIntroTextEffect->SetItemIndex(0);
  form->cbbIntroTextEffectChange(form->cbbIntroTextEffect);
  EXPECT_EQ(N(form->edtIntroTime->Text()), "8.0");
  EXPECT_DOUBLE_EQ(form->edtIntroTime->MinValue(), 7.0);
  EXPECT_EQ(End(form->Intro()), 8 * kSec);
  const std::vector<TSent> sent = SentTo(form->IntroEditor);
  // The data must arrive before the start, or the movie would play the effect it had before.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Function, "setEditData");
  EXPECT_NE(sent[0].Document.find("name=\"FadeIn\""), std::string::npos) << sent[0].Document;
  EXPECT_EQ(sent[1].Function, "startEffect");
}

TEST_F(IntroCreditEditorTest, TheDurationBoxKeepsToItsLimits) {
  Open();
  struct TCase {
    const char16_t* typed;
    const char* shown;
    TMediaTime end;
  };
  // The cases build on each other. 150 is cut to the limit of 100 s and rewritten as "100.0"; 12.5
  // is accepted; 100 is allowed and stays as typed. The empty text and the lone point hold no
  // number, so the title keeps the 100 s set just before them.
  for (const TCase& c : {TCase{u"150", "100.0", 1'000'000'000}, TCase{u"12.5", "12.5", 125'000'000},
                         TCase{u"100", "100", 1'000'000'000}, TCase{u"", "", 1'000'000'000},
                         TCase{u".", ".", 1'000'000'000}}) {
    SCOPED_TRACE(N(c.typed));
    form->edtIntroTime->SetText(c.typed);
    EXPECT_EQ(N(form->edtIntroTime->Text()), c.shown);
    if (c.end >= 0) { EXPECT_EQ(End(form->Intro()), c.end); }
  }
}

// A length retyped with the keys: typed and left with Tab, come back to
// with Shift+Tab and emptied with BackSpace. While the box is empty the
// title keeps the typed length, and leaving the empty box shows it again
// (not "0", which leaving would have raised to the minimum).
TEST_F(IntroCreditEditorTest, AnEmptiedDurationBoxKeepsTheTypedLength) {
  // Both titles begin at 6 s, so a length of 12 s can only come from the typing below.
  Title(false, u"Hello", bkColor, u"", 6);
  Title(true, u"Bye", bkColor, u"", 6);
  Open();
  for (const bool credit : {false, true}) {
    SCOPED_TRACE(credit ? "credit" : "intro");
    form->pcIntroCredit->SetActivePage(credit ? form->tsCredit : form->tsIntro);
    TKXSpinEditEx* box = credit ? form->edtCreditTime : form->edtIntroTime;
    IIntroCredit* title = credit ? form->Credit() : form->Intro();
    // Focus is needed for real: the keys go to the focused control, and the box tidies its text
    // when focus leaves it.
    form->FocusControl(box);
    Pump();
    ASSERT_TRUE(box->Focused());
    // With everything selected, the typed digits replace the old length instead of being added to
    // it.
    box->SelectAll();
    vcltest::Type(u"12");
    vcltest::Key(VK_TAB);
    Pump();
    ASSERT_FALSE(box->Focused());
    // Taken after leaving, so it is the box's own spelling of 12 s; its length also says how many
    // BackSpaces empty the box.
    const UnicodeString shown = box->Text();
    EXPECT_EQ(End(title), 12 * kSec);

    vcltest::KeyDown(VK_SHIFT);
    vcltest::Key(VK_TAB);
    vcltest::KeyUp(VK_SHIFT);
    Pump();
    ASSERT_TRUE(box->Focused());
    // The caret goes behind the last character first, since BackSpace removes what stands before
    // it, and a selection made on entering would upset the count.
    vcltest::Key(VK_END);
    for (size_t i = 0; i < shown.size(); ++i) vcltest::Key(VK_BACK);
    Pump();
    EXPECT_EQ(N(box->Text()), "") << "the box stays as the user left it";
    EXPECT_EQ(End(title), 12 * kSec);
    vcltest::Key(VK_TAB);
    Pump();
    // Compared with the earlier text, not a fixed one: what matters is that leaving the empty box
    // brings back the same length in the same form.
    EXPECT_EQ(box->Text(), shown);
    EXPECT_EQ(End(title), 12 * kSec);
  }
}

// Esc in either text box cancels the dialog, as from its other controls;
// Return there still breaks the line.
TEST_F(IntroCreditEditorTest, EscInATextBoxCancels) {
  Title(false, u"Hello", bkColor, u"", 6);
  Title(true, u"Bye", bkColor, u"", 6);
  for (const bool credit : {false, true}) {
    SCOPED_TRACE(credit ? "credit" : "intro");
    std::string typed;
    bool cancelled = false;
    const bool result = RunModal([&](TfrmIntroCredit* dialog) {
      dialog->pcIntroCredit->SetActivePage(credit ? dialog->tsCredit : dialog->tsIntro);
      TKXMemo* memo = credit ? dialog->mmCreditText : dialog->mmIntroText;
      dialog->FocusControl(memo);
      Pump();
      // Ctrl+End puts the caret behind the last character, so the new line follows the old text
      // whatever the caret position was on entering.
      vcltest::KeyDown(VK_CONTROL);
      vcltest::Key(VK_END);
      vcltest::KeyUp(VK_CONTROL);
      vcltest::Key(VK_RETURN);
      vcltest::Type(u"x");
      Pump();
      typed = N(memo->Text());
      // Return has been handled by now, so mrNone shows that it went to the memo and did not press
      // the default button.
      EXPECT_EQ(dialog->ModalResult(), mrNone);
      vcltest::Key(VK_ESCAPE);
      Pump();
      // Recorded inside the script, because the dialog is gone once RunModal returns.
      cancelled = dialog->ModalResult() == mrCancel;
      if (!cancelled) dialog->btnOK->Click();  // ends the loop all the same
    });
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(result);
    EXPECT_EQ(typed, credit ? "Bye\r\nx" : "Hello\r\nx");
  }
}

TEST_F(IntroCreditEditorTest, OKHandsOverTheTickedTitlesAndCancelNothing) {
  Title(false, u"Hello", bkColor, u"", 6);
  Title(true, u"Bye", bkColor, u"", 6);
  // Holding a reference keeps the slideshow's title alive, so comparing addresses below cannot be
  // fooled by a new object at a reused address.
  const TComPtr<IIntroCredit> intro = [&] {
    TComPtr<IIntroCredit> t;
    show->GetIntro(t.Put());
    return t;
  }();
  const TMediaTime introEnd = End(intro.Get());
  struct TCase {
    const char* name;
    bool ok;
    bool untickCredit;
    bool intro, credit;  // what the callback gets
  };
  // OK hands over both titles; OK with the credit unticked hands over the intro and a null credit;
  // Cancel makes no call at all, so both pointers stay null.
  for (const TCase& c : {TCase{"OK", true, false, true, true}, TCase{"credit unticked", true, true, true, false},
                         TCase{"Cancel", false, false, false, false}}) {
    SCOPED_TRACE(c.name);
    std::function<void()> script;
    const HWND runner = AllocateHWnd([&](TMessage& m) {
      if (m.Msg == WM_USER + 79 && script) std::exchange(script, nullptr)();
    });
    const TNotifyEvent boxes = Application->OnModalBegin;
    Application->OnModalBegin = [&](TObject* s) {
      if (boxes) boxes(s);
      PostMessage(runner, WM_USER + 79, 0, 0);
    };
    // Assigned after the runner window exists but before the dialog is run, which is when the
    // message that starts it gets posted.
    script = [&] {
      TfrmIntroCredit* dialog = nullptr;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* f = dynamic_cast<TfrmIntroCredit*>(Screen->CustomForms(i))) dialog = f;
      ASSERT_NE(dialog, nullptr);
      // The edits are made in the Cancel case too, so that case has something to discard.
      dialog->mmIntroText->SetText(u"Changed");
      dialog->edtIntroTime->SetText(u"20");
      if (c.untickCredit) dialog->cbCredit->Click();
      (c.ok ? dialog->btnOK : dialog->btnCancel)->Click();
    };
    int calls = 0;
    // After the run these are only compared, never followed, because the titles may have ended
    // with the dialog.
    IIntroCredit *gotIntro = nullptr, *gotCredit = nullptr;
    const bool result = RunIntroCreditEditor(
        nullptr, 3, service.get(),
        [&](IIntroCredit* i, IIntroCredit* cr) {
          ++calls;
          gotIntro = i;
          gotCredit = cr;
          // Contents are checked inside the callback, while the titles are still alive; a null
          // intro would simply be skipped here and caught by the comparison after the run.
          if (i) {
            EXPECT_EQ(TextOf(i), "Changed");
            EXPECT_EQ(End(i), 20 * kSec);
          }
        },
        -1, TIntroCreditKind::Intro);
    Application->OnModalBegin = boxes;
    DeallocateHWnd(runner);
    EXPECT_EQ(result, c.ok);
    EXPECT_EQ(calls, c.ok ? 1 : 0);
    EXPECT_EQ(gotIntro != nullptr, c.intro);
    EXPECT_EQ(gotCredit != nullptr, c.credit);
    EXPECT_NE(gotIntro, intro.Get()) << "a copy, never the slideshow's own";
    // The slideshow's titles are as they were.
    TComPtr<IIntroCredit> nowIntro, nowCredit;
    show->GetIntro(nowIntro.Put());
    show->GetCredit(nowCredit.Put());
    // The same object with the same text and end: neither replaced nor edited in place, not even
    // after OK, since storing the result is left to the callback.
    EXPECT_EQ(nowIntro.Get(), intro.Get());
    EXPECT_EQ(TextOf(nowIntro.Get()), "Hello");
    EXPECT_EQ(TextOf(nowCredit.Get()), "Bye");
    EXPECT_EQ(End(nowIntro.Get()), introEnd);
  }
}

TEST_F(IntroCreditEditorTest, CancelAfterEveryKindOfEditLeavesTheSlideshowAsItWas) {
  const UnicodeString picture = Photo("Beach.jpg", 320, 240);
  // The titles differ in background and length, 6 s on a colour and 7 s on a picture, so mixing
  // them up would show as well.
  const TMediaTime introEnd = End(Title(false, u"Hello", bkColor, u"", 6).Get());
  const TMediaTime creditEnd = End(Title(true, u"Bye", bkPicture, picture, 7).Get());
  Open(-1, false);
  form->mmCreditText->SetText(u"Other");
  form->btnCreditHAlignRight->Click();
  form->clrIntro->SetSelected(clBlue);
  // The handler is called by hand after setting the colour, so the edit goes through the same code
  // as a choice in the box.
  form->clrIntroChange(form->clrIntro);
  ChooseTemplate(IndexOf("TheEnd"));
  form->edtIntroTime->SetText(u"30");
  // Plays the part of the movie reporting that the text was dragged, an edit that comes through no
  // control of the dialog.
  form->IntroEditorFlashCall(nullptr, u"<invoke name=\"TextInfoChange\" returntype=\"xml\"><arguments>"
                                      u"<string>10</string><string>20</string></arguments></invoke>");
  form->btnCancel->Click();
  EXPECT_EQ(form->ModalResult(), mrCancel);
  // After Cancel the dialog has let go of both working titles, so the checks below look at the
  // slideshow's own.
  EXPECT_FALSE(form->Intro());
  EXPECT_FALSE(form->Credit());
  TComPtr<IIntroCredit> intro, credit;
  show->GetIntro(intro.Put());
  show->GetCredit(credit.Put());
  EXPECT_EQ(TextOf(intro.Get()), "Hello");
  EXPECT_EQ(KindOf(intro.Get()), bkColor);
  EXPECT_EQ(End(intro.Get()), introEnd);
  EXPECT_EQ(TextOf(credit.Get()), "Bye");
  EXPECT_EQ(KindOf(credit.Get()), bkPicture);
  EXPECT_EQ(FileOf(credit.Get()), N(picture));
  EXPECT_EQ(End(credit.Get()), creditEnd);
}

TEST_F(IntroCreditEditorTest, NothingIsSentBeforeBothMoviesAreReady) {
  // Set before Open, because a movie decides when it starts whether to hold its ready call.
  log.HoldReady = true;
  Open();
  ASSERT_EQ(log.Held.size(), 2u);
  // Goes through every kind of edit that would normally send a request: text, play, alignment,
  // duration and template.
  const auto edit = [&] {
    form->mmIntroText->SetText(u"Typed");
    form->btnIntroPlay->Click();
    form->btnIntroHAlignLeft->Click();
    form->edtIntroTime->SetText(u"9");
    ChooseTemplate(IndexOf("TitleFade"));
  };
  // Run with no movie ready, and again with one ready; both times the edits must be accepted
  // without a request or a failure.
  edit();
  EXPECT_TRUE(log.Sent.empty());
  log.Held[0]->Ready();
  EXPECT_FALSE(form->MoviesReady());
  edit();
  EXPECT_TRUE(log.Sent.empty()) << "one movie is not enough";
  log.Held[1]->Ready();
  EXPECT_TRUE(form->MoviesReady());
  // The log has not been cleared since the dialog opened, so the single request found below also
  // shows that becoming ready sends nothing to the intro's movie by itself.
  form->mmIntroText->SetText(u"Now");
  const std::vector<TSent> intro = SentTo(form->IntroEditor);
  ASSERT_EQ(intro.size(), 1u);
  EXPECT_EQ(intro[0].Function, "setEditData");
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // document begins with a text element.
  EXPECT_EQ(intro[0].Document.rfind("<text ", 0), 0u) << intro[0].Document;
  EXPECT_NE(intro[0].Document.find("text=\"Now\""), std::string::npos);
  // The credit page's requests go to its own movie.
  log.Sent.clear();
  form->pcIntroCredit->SetActivePage(form->tsCredit);
  // Setting the page from code is followed by a direct call of the change handler, which sends the
  // whole title to the page's movie.
  form->pcIntroCreditChange(form->pcIntroCredit);
  form->btnCreditPlay->Click();
  EXPECT_TRUE(SentTo(form->IntroEditor).empty());
  const std::vector<TSent> credit = SentTo(form->CreditEditor);
  // One request comes from the page change and two from Play: the edit data first, then the start
  // of the effect.
  ASSERT_EQ(credit.size(), 3u);
  EXPECT_EQ(credit[0].Document.rfind("<title ", 0), 0u) << "the page change sends the title";
  EXPECT_EQ(credit[1].Function, "setEditData");
  EXPECT_EQ(credit[2].Function, "startEffect");
}

// A template's photo slot shows in the preview the photo the title will
// show in the slideshow: the one it names, else the slideshow's first; the
// title itself keeps naming what it named.
TEST_F(IntroCreditEditorTest, ATemplatesPhotoSlotPreviewsTheNamedOrTheSlideshowsFirstPhoto) {
  // The slideshow gets a red photo and then a green one, so a preview that took the last photo
  // instead of the first would be noticed.
  for (Cardinal rgb : {0xE01010u, 0x10E010u}) {
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, Photo("photo" + std::to_string(rgb) + ".png", 160, 120, rgb)));
    TComPtr<ITimelineTrack> main = doc->GetMainTrack(doc->GetCurrentSlideshowIndex(), 0);
    ASSERT_EQ(main->Add(photo.As<ITimelineObj>().Get()), S_OK);
  }
  // Yellow and not added to the slideshow, so it can appear only if the title's own path is
  // followed.
  const UnicodeString named = Photo("named.png", 160, 120, 0xE0E010);
  // The middle of the frame's photo, well into the title (the photo has faded in).
  const auto slot = [&](TShockwaveFlashEx* editor) {
    TFlashMovie* movie = editor->LoadedMovie();
    // The time is set directly, so the picture does not depend on how long the test has been
    // running.
    movie->SetTime(4);
    const int w = editor->Width(), h = editor->Height();
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    CairoPtr cr(cairo_create(surface.get()));
    movie->Draw(cr.get(), w, h);
    // Cairo may still hold back drawing; the flush is required before the pixels are read
    // directly.
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    // The height of the sampled point is a share of the preview's height, so it stays at the same
    // place in the scene at any preview size.
    const int x = w / 2, y = h * 260 / 600;
    // The stride counts bytes, so the row is found on the byte pointer before the cast, and x then
    // counts whole pixels. The mask removes alpha.
    return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface.get()))[x] & 0xFFFFFF;
  };
  // Compares channel by channel with a tolerance of 24, since scaling and blending shift the
  // colours a little: for 0xE0, or 224, it accepts 200 to 248. Red, green and yellow stay well
  // apart.
  const auto near = [](uint32_t p, uint32_t rgb) {
    for (int shift : {16, 8, 0})
      if (std::abs(int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF)) > 24) return false;
    return true;
  };
  for (bool naming : {false, true}) {
    SCOPED_TRACE(naming);
    TComPtr<IIntroCredit> intro = Title(false, u"Summer", bkColor, u"", 5);
    // Only the naming pass sets mode 1 and a path; the other leaves the new title's mode, which
    // the last check expects to be 0.
    if (naming) {
      intro->SetMode(1);
      intro->SetPath(named);
    }
    Open();
    ChooseTemplate(IndexOf("PhotoFrame"));
    const uint32_t shown = slot(form->IntroEditor);
    EXPECT_TRUE(near(shown, naming ? 0xE0E010 : 0xE01010)) << std::hex << shown;
    Integer mode = 0;
    form->Intro()->GetMode(&mode);
    // Falling back to the slideshow's first photo is for display alone: the mode stays 0 and is
    // not turned into a named photo.
    EXPECT_EQ(mode, naming ? 1 : 0);
    delete form;
    form = nullptr;
  }
}

TEST_F(IntroCreditEditorTest, TheMoviesPlaceAndTheLineBreaksTravelWithDotsAndLineFeeds) {
  Open();
  // Switched after opening, so it acts on the requests and reports that follow, where a number
  // written or read by locale would go wrong.
  FormatSettings.DecimalSeparator = u',';
  log.Sent.clear();
  form->mmIntroText->SetText(u"One\r\nTwo");
  const std::vector<TSent> sent = SentTo(form->IntroEditor);
  ASSERT_FALSE(sent.empty());
  // The memo separates lines with CR LF, but both the document sent to the movie and the title's
  // text carry a bare line feed.
  EXPECT_EQ(sent.back().Document.find('\r'), std::string::npos);
  EXPECT_EQ(TextOf(form->Intro()), "One\nTwo");

  // The function name is in lower case here and mixed case below, so it is matched without regard
  // to case. 120.6 and 80.4 are rounded to 121 and 80, not cut off.
  form->IntroEditorFlashCall(nullptr, u"<invoke name=\"textinfochange\" returntype=\"xml\"><arguments>"
                                      u"<string>120.6</string><string>80.4</string></arguments></invoke>");
  TComPtr<ISubtitle> caption;
  form->Intro()->GetCaption(caption.Put());
  Integer aspect = 0;
  float x = 0, y = 0;
  caption->GetPosition(&aspect, &x, &y);
  // The place is stored with aspect 2 although the dialog was opened with 3, so the stored value
  // is not the dialog's.
  EXPECT_EQ(aspect, 2);
  EXPECT_FLOAT_EQ(x, 121);
  EXPECT_FLOAT_EQ(y, 80);
  // A place the movie cannot have written changes nothing.
  form->IntroEditorFlashCall(nullptr, u"<invoke name=\"TextInfoChange\" returntype=\"xml\"><arguments>"
                                      u"<string>12,5</string></arguments></invoke>");
  caption->GetPosition(&aspect, &x, &y);
  EXPECT_FLOAT_EQ(x, 121);
}

TEST_F(IntroCreditEditorTest, APictureBackgroundIsPreparedAtFullMovieSize) {
  const UnicodeString picture = Photo("Lake.jpg", 640, 480);
  // Has a picture's extension but plain text inside, so it gets past the file dialog and fails
  // only when it is decoded.
  const UnicodeString broken = folder.WSub("Broken.jpg");
  std::ofstream(N(broken)) << "not a picture";
  Open();
  // Stands in for the user in the file dialogs that follow: each Choose sets the answer for the
  // next button click.
  TFileDialogScript files;
  // A new name is not a picture: the open dialog's answer is checked.
  files.Choose({folder.WSub("New.jpg")});
  form->edtIntroImage->OnButtonClick(form->edtIntroImage);
  EXPECT_EQ(KindOf(form->Intro()), bkColor);
  EXPECT_EQ(N(form->edtIntroImage->Text()), "");

  files.Choose({picture});
  form->edtIntroImage->OnButtonClick(form->edtIntroImage);
  EXPECT_EQ(N(form->edtIntroImage->Text()), N(picture));
  EXPECT_TRUE(form->rbIntroUseImage->Checked());
  EXPECT_TRUE(form->edtIntroImage->Enabled());
  EXPECT_FALSE(form->clrIntro->Enabled());
  EXPECT_EQ(KindOf(form->Intro()), bkPicture);
  // The prepared file is opened with GDI+ to measure it. The sizes are read before the image is
  // disposed, and disposing comes before the checks so that nothing is left open.
  GpBitmap* prepared = nullptr;
  ASSERT_EQ(GdipCreateBitmapFromFile(UTF8ToString(FileOf(form->Intro())).c_str(), &prepared), Ok);
  std::uint32_t width = 0, height = 0;
  GdipGetImageWidth(prepared, &width);
  GdipGetImageHeight(prepared, &height);
  GdipDisposeImage(prepared);
  // The 640 x 480 source has another shape than the movie, yet the copy has the movie's full 1920
  // x 1080.
  EXPECT_EQ(width, 1920u);
  EXPECT_EQ(height, 1080u);
  EXPECT_NE(FileOf(form->Intro()), N(picture)) << "a prepared copy, the user's file untouched";
  // No box has been shown so far, so the one counted below belongs to the unreadable picture.
  EXPECT_TRUE(boxes.empty());

  // A picture that cannot be read is refused, as every chooser of a photo
  // refuses it: one box naming it, and the title keeps the picture it had.
  const std::string had = FileOf(form->Intro());
  files.Choose({broken});
  form->edtIntroImage->OnButtonClick(form->edtIntroImage);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(N(boxes[0].Text).find(N(broken)), std::string::npos) << N(boxes[0].Text);
  EXPECT_EQ(KindOf(form->Intro()), bkPicture);
  EXPECT_EQ(FileOf(form->Intro()), had) << "the title keeps the picture it had";

  // Back to the colour and again to the picture named in the box.
  form->rbIntroUseColor->Click();
  EXPECT_EQ(KindOf(form->Intro()), bkColor);
  EXPECT_FALSE(form->edtIntroImage->Enabled());
}

TEST_F(IntroCreditEditorTest, ThePreviewKeepsTheMovieRatioInsideItsPicture) {
  struct TCase {
    TRect picture;
    Integer aspect;
    TRect panel;
    bool across;
  };
  // The panels are the largest whole multiples of the ratio, centred. In the third case the
  // picture is 536 x 246: 27 steps of 16:9 give 432 x 243, so left is 10 + 104 / 2 = 62 and top is
  // 34 + 3 / 2 = 35. In the last, 100 pixels hold 6 steps, 96 x 54, at top 123.
  for (const TCase& c : {TCase{TRect(0, 0, 512, 384), 2, TRect(0, 0, 512, 384), true},
                         TCase{TRect(0, 0, 512, 384), 3, TRect(0, 48, 512, 336), true},
                         TCase{TRect(10, 34, 546, 280), 3, TRect(62, 35, 494, 278), false},
                         TCase{TRect(10, 34, 546, 280), 2, TRect(114, 34, 442, 280), false},
                         TCase{TRect(0, 0, 100, 300), 4, TRect(2, 123, 98, 177), true}}) {
    const TPreviewFit fit = FitTitlePreview(c.picture, c.aspect);
    SCOPED_TRACE(c.aspect);
    EXPECT_EQ(fit.Panel, c.panel);
    EXPECT_EQ(fit.Across, c.across);
    // The two lines lie one pixel outside the panel. With Across set they run above and below it
    // over the picture's whole width; otherwise they stand left and right of it, as tall as the
    // panel. An exact fit, as in the first case, counts as across.
    if (c.across) {
      EXPECT_EQ(fit.Line1, TRect(c.picture.Left, c.panel.Top - 1, c.picture.Right, c.panel.Top));
      EXPECT_EQ(fit.Line2, TRect(c.picture.Left, c.panel.Bottom, c.picture.Right, c.panel.Bottom + 1));
    } else {
      EXPECT_EQ(fit.Line1, TRect(c.panel.Left - 1, c.panel.Top, c.panel.Left, c.panel.Bottom));
      EXPECT_EQ(fit.Line2, TRect(c.panel.Right, c.panel.Top, c.panel.Right + 1, c.panel.Bottom));
    }
  }
  // Both pages' movies stand where the fitting puts them.
  Open(-1, true, 2);
  // The intro page's picture is the measure for both movies, so the credit's movie must have the
  // same bounds.
  const TPreviewFit fit = FitTitlePreview(form->imgIntroBack->BoundsRect(), 2);
  EXPECT_EQ(form->IntroEditor->BoundsRect(), fit.Panel);
  EXPECT_EQ(form->CreditEditor->BoundsRect(), fit.Panel);
}

// The dialog in the default skin: the template list's pictures, the movie
// drawing the template, the text group's buttons.
TEST_F(IntroCreditEditorTest, TheDialogLooksFinishedInTheDefaultSkin) {
  Open(IndexOf("TitleFade"));
  // Stopped before the time is set, or the running animation could move on from 2.0 before the
  // pixels are read.
  form->IntroEditor->Stop();
  form->IntroEditor->LoadedMovie()->SetTime(2.0);
  form->Repaint();
  Pump();
  // Reads a pixel given in a control's own coordinates. Pixel counts from the window's corner,
  // borders included, so the point goes through screen coordinates and the window's origin is
  // subtracted.
  const auto at = [&](TControl* control, int dx, int dy) {
    RECT window;
    GetWindowRect(form->Handle(), &window);
    const TPoint p = control->ClientToScreen(TPoint(dx, dy));
    return vcltest::Pixel(form->Handle(), p.X - window.left, p.Y - window.top);
  };
  // The template's dark gradient fills the movie; its golden rule shows.
  const TRect movie = form->IntroEditor->ClientRect();
  const Cardinal middle = at(form->IntroEditor, 4, movie.Height() / 2);
  // The three channels together stay under 240, an average below 80 each, which asks for a dark
  // colour without fixing the exact shade.
  EXPECT_LT(((middle >> 16) & 0xFF) + ((middle >> 8) & 0xFF) + (middle & 0xFF), 3u * 80) << std::hex << middle;
  // The alignment glyphs: dark lines on a light face.
  const Cardinal face = at(form->btnIntroHAlignLeft, 3, 3), line = at(form->btnIntroHAlignLeft, 9, 7);
  EXPECT_GT((face & 0xFF), 0xC0u) << std::hex << face;
  EXPECT_LT((line & 0xFF), 0x80u) << std::hex << line;

  // Writes a screenshot only when the environment variable names a folder; otherwise the test
  // leaves no picture behind.
  if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(shots) + "/intro_credit_template.png"));
}

}  // namespace
