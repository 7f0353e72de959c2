// The program's message box on the headless display with the default skin
// and the English texts: each kind closed in each way and the answer it
// gives, the buttons and icon of each kind, the translated texts, and where
// its design comes from.
#include "controls/dialogs/GenerateMsgBox.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "controls/GlobalHelpers.h"
#include "controls/KXButton.h"
#include "core/xml/KXXMLPersistent.h"
#include "TestSupport.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/ExceptionPresenter.h"
#include "platform/vcl/MessageBox.h"

using namespace controlstest;

namespace {

// How a box is closed.
enum class TWay { Click, Enter, Escape, CloseBox, AltF4, Close };

const char* WayName(TWay way) {
  switch (way) {
    case TWay::Click: return "click";
    case TWay::Enter: return "Enter";
    case TWay::Escape: return "Escape";
    case TWay::CloseBox: return "close box";
    case TWay::AltF4: return "Alt+F4";
    default: return "WM_CLOSE";
  }
}

// What a box showed while it was open.
struct TSeen {
  bool open = false;
  UnicodeString caption;
  UnicodeString icon;
  std::vector<UnicodeString> buttons;  // visible, in tab order
  std::vector<UnicodeString> captions;
  UnicodeString focused;
  UnicodeString text;
};

class MsgBoxTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_GE(LoadLanguages(BinFolder() + u"Resource/KVRLanguages/*.dat"), 1);
    ASSERT_TRUE(SelectLanguage(u"ENU"));
    owner = MakeForm(150, 120, 640, 420);
    owner->SetBorderStyle(bsSingle);
    owner->Show();
    Pump();
  }
  void TearDown() override {
    if (worker) DeallocateHWnd(worker);
    ControlsTest::TearDown();
  }

  // Runs the box; once it is open (its modal loop handles a message posted
  // when the loop began), notes what it shows and runs act on it.
  int Run(const UnicodeString& text, int kind, const std::function<void(TGenerateMsgboxForm*)>& act,
          TSeen& seen) {
    seen = TSeen();
    if (worker) DeallocateHWnd(worker);
    worker = AllocateHWnd([&, act](TMessage& m) {
      if (m.Msg != WM_APP + 7) return;
      TGenerateMsgboxForm* box = OpenBox();
      if (!box || !box->Visible()) return;
      seen.open = true;
      seen.caption = box->Caption();
      seen.icon = box->img1->SkinName();
      seen.text = box->edt1->Caption();
      for (TKXButton* b : {box->btnOk2, box->btnYes1, box->btnBtnNo1, box->btnYes2, box->btnNo2, box->btnCancel2})
        if (b->Visible()) {
          seen.buttons.push_back(b->Name());
          seen.captions.push_back(b->Caption());
        }
      if (auto* f = dynamic_cast<TKXButton*>(box->ActiveControl())) seen.focused = f->Name();
      act(box);
    });
    Application->OnModalBegin = [this](TObject*) { PostMessage(worker, WM_APP + 7, 0, 0); };
    const int result = ShowSkinMsgBoxOn(owner, text, kind);
    Application->OnModalBegin = nullptr;
    return result;
  }

  static TGenerateMsgboxForm* OpenBox() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) return box;
    return nullptr;
  }
  static TPoint Centre(TControl* c) { return c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2)); }
  // The form shown modally now (the skinned box or the platform's), if any.
  TCustomForm* ModalBox() const {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (TCustomForm* f = Screen->CustomForms(i); f != owner && f->FormState().Contains(fsModal)) return f;
    return nullptr;
  }
  // Runs the steps one at a time, each when the modal box's loop is idle
  // (every press of the step before handled, the box drawn).
  void AtIdleInTheBox(std::vector<std::function<void()>> steps) {
    idleSteps = std::move(steps);
    Application->OnIdle = [this](TObject*, bool& done) {
      done = true;
      if (!ModalBox() || idleSteps.empty()) return;
      auto step = std::move(idleSteps.front());
      idleSteps.erase(idleSteps.begin());
      step();
    };
  }
  std::vector<std::function<void()>> idleSteps;

  TForm* owner = nullptr;
  HWND worker = nullptr;
};

TEST_F(MsgBoxTest, EachKindAnswersForEachWayOfClosing) {
  struct Case {
    int kind;
    TWay way;
    const char16_t* button;  // for TWay::Click
    int expected;
  };
  const Case cases[] = {
      // Information, error and success: 1 however they close.
      {0, TWay::Click, u"btnOk2", 1},     {0, TWay::Enter, nullptr, 1},     {0, TWay::Escape, nullptr, 1},
      {0, TWay::CloseBox, nullptr, 1},    {0, TWay::AltF4, nullptr, 1},     {0, TWay::Close, nullptr, 1},
      {4, TWay::Click, u"btnOk2", 1},     {4, TWay::Escape, nullptr, 1},    {4, TWay::CloseBox, nullptr, 1},
      {5, TWay::Click, u"btnOk2", 1},     {5, TWay::Enter, nullptr, 1},     {5, TWay::AltF4, nullptr, 1},
      // Question: the button's answer, else No.
      {1, TWay::Click, u"btnYes1", 6},    {1, TWay::Click, u"btnBtnNo1", 7}, {1, TWay::Enter, nullptr, 6},
      {1, TWay::Escape, nullptr, 7},      {1, TWay::CloseBox, nullptr, 7},  {1, TWay::AltF4, nullptr, 7},
      {1, TWay::Close, nullptr, 7},
      // Question with cancel: the button's answer, else Cancel.
      {3, TWay::Click, u"btnYes2", 6},    {3, TWay::Click, u"btnNo2", 7},   {3, TWay::Click, u"btnCancel2", 2},
      {3, TWay::Enter, nullptr, 6},       {3, TWay::Escape, nullptr, 2},    {3, TWay::CloseBox, nullptr, 2},
      {3, TWay::AltF4, nullptr, 2},       {3, TWay::Close, nullptr, 2},
      // OK and Cancel.
      {2, TWay::Click, u"btnOk2", 1},     {2, TWay::Click, u"btnCancel2", 2}, {2, TWay::Enter, nullptr, 1},
      {2, TWay::Escape, nullptr, 2},      {2, TWay::CloseBox, nullptr, 2},
      // An unknown kind answers 1.
      {9, TWay::Escape, nullptr, 1},      {9, TWay::Click, u"btnNo2", 1},
  };
  for (const Case& c : cases) {
    const std::string what = "kind " + std::to_string(c.kind) + ", " + WayName(c.way) +
                             (c.button ? " " + UTF8Encode(UnicodeString(c.button)) : std::string());
    TSeen seen;
    const int result = Run(u"Question text", c.kind, [&](TGenerateMsgboxForm* box) {
      switch (c.way) {
        case TWay::Click: {
          auto* b = dynamic_cast<TKXButton*>(box->FindComponent(c.button));
          ASSERT_NE(b, nullptr) << what;
          const TPoint p = Centre(b);
          vcltest::Click(p.X, p.Y);
          break;
        }
        case TWay::Enter: vcltest::Key(VK_RETURN); break;
        case TWay::Escape: vcltest::Key(VK_ESCAPE); break;
        case TWay::CloseBox: {
          const TRect r = box->CloseButton()->BoundsRect();
          RECT wr;
          GetWindowRect(box->Handle(), &wr);
          vcltest::Click(wr.left + (r.Left + r.Right) / 2, wr.top + (r.Top + r.Bottom) / 2);
          break;
        }
        case TWay::AltF4:
          vcltest::KeyDown(VK_MENU);
          vcltest::Key(VK_F4);
          vcltest::KeyUp(VK_MENU);
          break;
        case TWay::Close: PostMessage(box->Handle(), WM_CLOSE, 0, 0); break;
      }
    }, seen);
    EXPECT_TRUE(seen.open) << what;
    EXPECT_EQ(result, c.expected) << what;
    EXPECT_EQ(Screen->CustomFormCount(), 1) << what << ": the box is freed";
  }
}

TEST_F(MsgBoxTest, KindsShowTheirButtonsAndIcon) {
  struct Case {
    int kind;
    std::vector<UnicodeString> buttons;
    const char16_t* icon;
  };
  const Case cases[] = {
      {0, {u"btnOk2"}, u"imgInformation"},
      {1, {u"btnYes1", u"btnBtnNo1"}, u"imgQuestion"},
      {2, {u"btnOk2", u"btnCancel2"}, u"imgQuestion"},
      {3, {u"btnYes2", u"btnNo2", u"btnCancel2"}, u"imgQuestion"},
      {4, {u"btnOk2"}, u"imgError"},
      {5, {u"btnOk2"}, u"ImgOk"},
  };
  for (const Case& c : cases) {
    TSeen seen;
    int okLeft = 0, cancelLeft = 0;
    Run(u"Text", c.kind, [&](TGenerateMsgboxForm* box) {
      okLeft = box->btnOk2->Left();
      cancelLeft = box->btnCancel2->Left();
      PostMessage(box->Handle(), WM_CLOSE, 0, 0);
    }, seen);
    EXPECT_EQ(seen.buttons, c.buttons) << "kind " << c.kind;
    EXPECT_EQ(seen.icon, c.icon) << "kind " << c.kind;
    EXPECT_EQ(seen.focused, c.buttons.front()) << "kind " << c.kind << ": Enter answers with the first button";
    if (c.kind == 2) {
      EXPECT_EQ(okLeft, cancelLeft - 79 - 20) << "OK sits left of Cancel";
    }
  }
}

TEST_F(MsgBoxTest, TextsComeFromTheLanguageFile) {
  TSeen seen;
  Run(u"Save the changes?", 3, [](TGenerateMsgboxForm* box) { PostMessage(box->Handle(), WM_CLOSE, 0, 0); },
      seen);
  EXPECT_EQ(seen.caption, GetLangString(u"INF_MainTitleAdv"));
  EXPECT_EQ(seen.caption, u"Lumivo") << "the program's title, not the design's caption";
  EXPECT_EQ(seen.captions, (std::vector<UnicodeString>{u"&Yes", u"&No", u"Cancel"}));
  EXPECT_EQ(seen.text, u"Save the changes?");

  Run(u"Done", 0, [](TGenerateMsgboxForm* box) { PostMessage(box->Handle(), WM_CLOSE, 0, 0); }, seen);
  EXPECT_EQ(seen.captions, std::vector<UnicodeString>{u"OK"});

  // A box over a box: the second of the kind open at once has the texts of
  // the first, not the design's.
  std::vector<UnicodeString> over;
  Run(u"First", 0, [&](TGenerateMsgboxForm* first) {
    // Read once the second box waits for the user (its loop is idle).
    Application->OnIdle = [&](TObject*, bool& done) {
      done = true;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i));
            box && box != first && box->FormState().Contains(fsModal) && over.empty()) {
          over = {box->Caption(), box->btnOk2->Caption()};
          PostMessage(box->Handle(), WM_CLOSE, 0, 0);
        }
    };
    ShowSkinMsgBoxOn(first, u"Second", 0);
    Application->OnIdle = nullptr;
    PostMessage(first->Handle(), WM_CLOSE, 0, 0);
  }, seen);
  EXPECT_EQ(over, (std::vector<UnicodeString>{u"Lumivo", u"OK"}));
}

TEST_F(MsgBoxTest, ShowSkinMsgBoxOwnsTheBoxByTheActiveForm) {
  owner->SetFocus();
  Pump();
  ASSERT_EQ(Screen->ActiveForm(), owner);
  TComponent* boxOwner = nullptr;
  if (worker) DeallocateHWnd(worker);
  worker = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_APP + 8) return;
    if (TGenerateMsgboxForm* box = OpenBox()) {
      boxOwner = box->Owner();
      PostMessage(box->Handle(), WM_CLOSE, 0, 0);
    }
  });
  Application->OnModalBegin = [this](TObject*) { PostMessage(worker, WM_APP + 8, 0, 0); };
  EXPECT_EQ(ShowSkinMsgBox(u"Hello", 1), 7);
  Application->OnModalBegin = nullptr;
  EXPECT_EQ(boxOwner, owner);
}

TEST_F(MsgBoxTest, DesignComesFromTheProgramFolderElseFromTheCompiledDesign) {
  testsupport::TTempFolder folder("lumivo-msgbox");
  SetProgramFolderForTests(folder.WPath() + u"/");
  struct TRestore {
    ~TRestore() { SetProgramFolderForTests(u""); }
  } restore;
  {
    std::unique_ptr<TGenerateMsgboxForm> box(CreateSkinned<TGenerateMsgboxForm>(nullptr));
    ASSERT_NE(box->edt1, nullptr);
    EXPECT_EQ(box->edt1->Width(), 322) << "compiled in";
    EXPECT_EQ(box->ClientWidth(), 409);
    EXPECT_EQ(box->ClientHeight(), 159);
    EXPECT_EQ(box->btnCancel2->Left(), 322);
    EXPECT_TRUE(box->btnBtnNo1->Cancel());
    EXPECT_FALSE(box->btnYes1->Cancel());
    EXPECT_EQ(box->Position(), poOwnerFormCenter);
  }
  AnsiString design;
  ASSERT_TRUE(FindEmbeddedForm(u"TGenerateMsgboxForm", design));
  std::string text(design.begin(), design.end());
  const std::string from = "Name=\"edt1\" Left=\"77\" Top=\"17\" Width=\"322\"";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, from.size(), "Name=\"edt1\" Left=\"77\" Top=\"17\" Width=\"300\"");
  testsupport::WriteBytes(folder.Sub("xforms/TGenerateMsgboxForm.xfm"), text);
  {
    std::unique_ptr<TGenerateMsgboxForm> box(CreateSkinned<TGenerateMsgboxForm>(nullptr));
    EXPECT_EQ(box->edt1->Width(), 300) << "the xforms folder";
  }
}

// A text in the box is readable whole: wrapped at the label's width it
// needs no more room than the label has, and the box stays on the screen.
TEST_F(MsgBoxTest, LongTextsGrowTheBoxAndWrapAtBlanksAndSeparators) {
  UnicodeString deepPath = u"/home/someone/Videos";
  for (int i = 0; i < 14; ++i) deepPath += u"/Holiday_in_the_mountains_" + IntToStr(i);
  deepPath += u"/Project.kvr";
  UnicodeString sentence;
  for (int i = 0; i < 40; ++i) sentence += u"The disc could not be burned because of a failure. ";
  UnicodeString manyLines;
  for (int i = 0; i < 200; ++i) manyLines += u"Line " + IntToStr(i) + u"\n";
  const struct {
    const char* what;
    UnicodeString text;
    bool grows;
  } cases[] = {
      {"short", u"Done", false},
      {"sentence", sentence, true},
      {"path", u"The project could not be opened: " + deepPath, true},
      {"windows path", u"C:\\Users\\someone\\" + deepPath.substr(1), true},
      {"many lines", manyLines, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSeen seen;
    TRect label, need, box, client, ok;
    const TRect work = Screen->WorkAreaRect();
    Run(c.text, 4, [&](TGenerateMsgboxForm* b) {
      label = b->edt1->BoundsRect();
      RECT wr;
      GetWindowRect(b->Handle(), &wr);
      box = TRect(wr.left, wr.top, wr.right, wr.bottom);
      client = b->ClientRect();
      ok = b->btnOk2->BoundsRect();
      TCanvas* canvas = b->edt1->Canvas();
      HDC dc = CreateCompatibleDC(nullptr);
      {
        TCanvasPaintScope measuring(*canvas, dc);
        canvas->Font()->Assign(b->edt1->Font());
        need = TRect(0, 0, label.Width(), 0);
        UnicodeString text = c.text;
        canvas->TextRect(need, text, TTextFormat{tfCalcRect, tfWordBreak, tfExpandTabs});
      }
      DeleteDC(dc);
      PostMessage(b->Handle(), WM_CLOSE, 0, 0);
    }, seen);
    ASSERT_TRUE(seen.open);
    EXPECT_EQ(seen.text, c.text) << "the label keeps the text as given";
    if (!c.grows) {
      EXPECT_EQ(label.Width(), 322);
      EXPECT_EQ(label.Height(), 84);
      EXPECT_EQ(client.Width(), 409);
      continue;
    }
    EXPECT_GT(label.Width() * label.Height(), 322 * 84);
    EXPECT_LE(need.Width(), label.Width()) << "no line is cut at the right";
    if (c.text != manyLines) { EXPECT_LE(need.Height(), label.Height()) << "no line is cut at the bottom"; }
    EXPECT_TRUE(work.Contains(box.TopLeft())) << "on the screen";
    EXPECT_LE(box.Right, work.Right);
    EXPECT_LE(box.Bottom, work.Bottom);
    EXPECT_GE(ok.Top, label.Bottom) << "the button stays below the text";
    EXPECT_LE(ok.Right, client.Right);
    EXPECT_LE(ok.Bottom, client.Bottom);
  }
}

TEST_F(MsgBoxTest, UnexpectedErrorsAreToldInTheBoxWithTheLanguageText) {
  const TExceptionPresenter before = SetExceptionPresenter(ShowExceptionMsgBox);
  const TExceptionEvent handler = Application->OnException;
  Application->OnException = nullptr;
  struct TRestore {
    TExceptionPresenter presenter;
    TExceptionEvent handler;
    ~TRestore() {
      SetExceptionPresenter(presenter);
      Application->OnException = handler;
    }
  } restore{before, handler};
  // The box opens from inside the exception's handling, as an action that
  // failed in the message loop would.
  std::vector<TSeen> told;
  if (worker) DeallocateHWnd(worker);
  worker = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_APP + 7) return;
    TGenerateMsgboxForm* box = OpenBox();
    if (!box || !box->Visible()) return;
    TSeen s;
    s.text = box->edt1->Caption();
    s.icon = box->img1->SkinName();
    s.caption = box->Caption();
    told.push_back(s);
    PostMessage(box->Handle(), WM_CLOSE, 0, 0);
  });
  Application->OnModalBegin = [this](TObject*) { PostMessage(worker, WM_APP + 7, 0, 0); };
  const auto raise = [](auto error) {
    try {
      throw error;
    } catch (...) {
      Application->HandleException(nullptr);
    }
  };
  raise(EConvertError(u"'abc' is not a valid number"));
  raise(EAbort(u"quiet"));
  raise(std::runtime_error("plain"));
  Application->OnModalBegin = nullptr;
  ASSERT_EQ(told.size(), 2u) << "an abort stays silent";
  EXPECT_EQ(told[0].text, Format(GetLangString(u"INF_UnexpectedError"), {UnicodeString(u"'abc' is not a valid number")}));
  EXPECT_NE(told[0].text.find(u"unexpected error"), UnicodeString::npos);
  EXPECT_EQ(told[0].icon, u"imgError");
  EXPECT_EQ(told[0].caption, u"Lumivo");
  EXPECT_NE(told[1].text.find(u"plain"), UnicodeString::npos);
}

}  // namespace

namespace {

// How the keys reached the button that opens the question.
enum class TPress {
  Held,        // Enter held down: it repeats while the box is up
  TappedTwice, // Enter pressed twice, the second press queued before the box came
};

// The two modal loops a question runs in: the skinned box (the program's
// forms) and the platform's message box.
enum class TBox { Skinned, Platform };

}  // namespace

// A question is answered only by a key pressed once it is there: the
// repeats of the Enter that opened it, and a second press queued before it
// came, are not for it; and the key that answers it (held in turn) does not
// go on to the button behind it to open the question again. One question is
// asked, and it takes the answer the user chose with keys pressed for it
// (Tab to No, Enter).
TEST_F(MsgBoxTest, OnlyKeysPressedOnceTheBoxIsThereAnswerIt) {
  auto* start = new TKXButton(owner);
  start->SetParent(owner);
  start->SetBounds(20, 20, 100, 30);
  start->SetCaption(u"Start");
  std::vector<int> answers;
  TBox box = TBox::Skinned;
  // As the program's commands do, a press while its question is open (taken
  // while the box is being made, before it is modal) asks nothing more.
  bool asking = false;
  int pressesAfter = 0;  // presses that reached the button once its question was answered
  start->OnClick = [&](TObject*) {
    if (asking) return;
    if (!answers.empty()) {
      ++pressesAfter;
      return;
    }
    asking = true;
    answers.push_back(box == TBox::Skinned
                          ? ShowSkinMsgBoxOn(owner, u"Erase the disc?", static_cast<int>(TMsgBoxKind::Question))
                          : MessageBoxByIcon(owner->Handle(), u"Erase the disc?", MB_YESNO | MB_ICONQUESTION));
    asking = false;
  };
  // Once the question is up: what the user does while Enter is still held
  // (repeats, then letting go), then the answer chosen for it, with its own
  // Enter held a while.
  TPress press = TPress::Held;
  bool pressed = false;  // once, for the first question of a row
  if (worker) DeallocateHWnd(worker);
  worker = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_APP + 8 || pressed) return;
    pressed = true;
    if (press == TPress::Held) {
      for (int i = 0; i < 3; ++i) vcltest::KeyDown(VK_RETURN);
      vcltest::KeyUp(VK_RETURN);
    }
    vcltest::Key(VK_TAB);
    for (int i = 0; i < 3; ++i) vcltest::KeyDown(VK_RETURN);
    vcltest::KeyUp(VK_RETURN);
  });
  // Once the question is on the screen: its loop is idle, all drawn.
  Application->OnIdle = [this](TObject*, bool& done) {
    done = true;
    if (ModalBox()) PostMessage(worker, WM_APP + 8, 0, 0);
  };
  for (TBox b : {TBox::Skinned, TBox::Platform})
    for (TPress p : {TPress::Held, TPress::TappedTwice}) {
      SCOPED_TRACE(std::string(b == TBox::Skinned ? "skinned box" : "platform box") +
                   (p == TPress::Held ? ", Enter held" : ", Enter tapped twice"));
      box = b;
      press = p;
      pressed = false;
      answers.clear();
      pressesAfter = 0;
      start->SetFocus();
      Pump();
      vcltest::KeyDown(VK_RETURN);
      if (p == TPress::TappedTwice) {
        vcltest::KeyUp(VK_RETURN);
        vcltest::Key(VK_RETURN);
      }
      Pump();
      EXPECT_EQ(answers, std::vector<int>{IDNO});
      EXPECT_EQ(pressesAfter, 0) << "the key that answered went on to the button";
      EXPECT_EQ(Screen->CustomFormCount(), 1) << "the box is gone";
    }
  Application->OnIdle = nullptr;
}

namespace {

// A question that erases (its Yes is the default button) or one whose
// answer is harmless, in the skinned box or the platform's.
enum class TQuestion { Erases, Harmless, PlatformBox };

const char* QuestionName(TQuestion q) {
  switch (q) {
    case TQuestion::Erases: return "erasing question";
    case TQuestion::Harmless: return "harmless question";
    default: return "platform box";
  }
}

}  // namespace

// A question takes only keys pressed once it is drawn on the screen: an
// Enter pressed while it was being made and shown (queued before its first
// paint) answers nothing, on either modal loop. A question that erases
// takes none in its first moment either: an Enter pressed just after it
// appeared is ignored, one pressed a moment later answers it. The answer
// is then the one chosen with keys pressed for it (Tab to No, Enter).
TEST_F(MsgBoxTest, KeysAnswerAQuestionOnlyOnceItIsDrawnAndAnErasingOneAfterAMoment) {
  struct Case {
    TQuestion question;
    bool enterBeforeDrawn;  // an Enter queued before the box is drawn
    int waitMs;             // between the box being drawn and the user's Enter
    int expected;
  };
  const Case cases[] = {
      // Nothing is answered before the box is drawn.
      {TQuestion::Erases, true, kDestructiveQuietMs, IDNO},
      {TQuestion::Harmless, true, 0, IDNO},
      {TQuestion::PlatformBox, true, 0, IDNO},
      // At once after it is drawn: a harmless question takes the Enter (Yes
      // is its default), an erasing one does not yet.
      {TQuestion::Harmless, false, 0, IDYES},
      {TQuestion::PlatformBox, false, 0, IDYES},
      {TQuestion::Erases, false, 0, IDNO},
      {TQuestion::Erases, false, kDestructiveQuietMs / 2, IDNO},
      // A moment later the erasing question takes it.
      {TQuestion::Erases, false, kDestructiveQuietMs, IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(QuestionName(c.question)) + (c.enterBeforeDrawn ? ", Enter before drawn" : "") +
                 ", then Enter after " + std::to_string(c.waitMs) + " ms");
    // The early Enter is pressed as the loop begins, before the box is shown.
    Application->OnModalBegin = [&](TObject*) {
      if (c.enterBeforeDrawn) vcltest::Key(VK_RETURN);
    };
    std::vector<std::function<void()>> steps;
    if (c.enterBeforeDrawn) {
      // Once drawn, the user's own answer: No.
      steps.push_back([&] {
        clock.Advance(c.waitMs);
        vcltest::Key(VK_TAB);
        vcltest::Key(VK_RETURN);
      });
    } else {
      steps.push_back([&] {
        clock.Advance(c.waitMs);
        vcltest::Key(VK_RETURN);
      });
      // Not answered by that Enter: the user goes on to No.
      steps.push_back([&] {
        clock.Advance(kDestructiveQuietMs);
        vcltest::Key(VK_TAB);
        vcltest::Key(VK_RETURN);
      });
    }
    AtIdleInTheBox(std::move(steps));
    const int answer =
        c.question == TQuestion::PlatformBox
            ? MessageBoxByIcon(owner->Handle(), u"Go on?", MB_YESNO | MB_ICONQUESTION)
            : ShowSkinMsgBoxOn(owner, u"Erase the disc?", static_cast<int>(TMsgBoxKind::Question),
                               c.question == TQuestion::Erases ? TMsgBoxAnswer::Destroys : TMsgBoxAnswer::Harmless);
    Application->OnIdle = nullptr;
    Application->OnModalBegin = nullptr;
    EXPECT_EQ(answer, c.expected);
    Pump();
  }
}

// A click that began before a box was shown does not press its buttons: the
// second click of a double click on a button whose press opens the box,
// where the box's default button comes to lie, answers nothing, whether it
// reached the program before the box was drawn or just after. A click of
// its own, once the double click is over, does.
TEST_F(MsgBoxTest, TheSecondClickOfADoubleClickThatOpenedABoxDoesNotAnswerIt) {
  auto* start = new TKXButton(owner);
  start->SetParent(owner);
  start->SetBounds(20, 20, 160, 40);
  start->SetCaption(u"Start");
  Pump();
  const TPoint at = Centre(start);
  struct Case {
    const char* name;
    bool secondBeforeDrawn;  // else once the box is drawn, within the double-click time
    bool questionErases;
  };
  const Case cases[] = {
      {"second click queued before the box is drawn", true, false},
      {"second click once the box is drawn", false, false},
      {"second click before an erasing question is drawn", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> answers;
    start->OnClick = [&](TObject*) {
      answers.push_back(ShowSkinMsgBoxOn(owner, u"Save the project?", static_cast<int>(TMsgBoxKind::OkCancel),
                                         c.questionErases ? TMsgBoxAnswer::Destroys : TMsgBoxAnswer::Harmless));
    };
    // The box's OK button lies under the pointer, as the program's box over
    // a button at the left of the page.
    Application->OnModalBegin = [&](TObject*) {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) {
          box->SetPosition(poDesigned);
          const TPoint ok = Centre(box->btnOk2);
          box->SetBounds(box->Left() + at.X - ok.X, box->Top() + at.Y - ok.Y, box->Width(), box->Height());
        }
      if (c.secondBeforeDrawn) vcltest::Click(at.X, at.Y);
    };
    std::vector<std::function<void()>> steps;
    if (!c.secondBeforeDrawn) steps.push_back([&] { vcltest::Click(at.X, at.Y); });
    // Past the double-click time the user's own click on OK answers.
    steps.push_back([&] {
      clock.Advance(GetDoubleClickTime() + kDestructiveQuietMs);
      vcltest::Click(at.X, at.Y);
    });
    AtIdleInTheBox(std::move(steps));
    vcltest::Click(at.X, at.Y);
    Pump();
    Application->OnIdle = nullptr;
    Application->OnModalBegin = nullptr;
    EXPECT_TRUE(idleSteps.empty()) << "answered by the double click before the user's own click";
    EXPECT_EQ(answers, std::vector<int>{IDOK});
    EXPECT_EQ(Screen->CustomFormCount(), 1) << "the box is gone";
    clock.Advance(GetDoubleClickTime() + 1);
  }
}

// A key pressed just after a dialog closed counts: Esc closes the box and a
// Delete pressed a moment after, still queued when the box's loop ends,
// reaches the window behind it; the Esc that answered (its repeats, its
// release) does not. And a key held while the box closed, let go while
// another program had the keyboard, or let go where no window of the
// program heard it (the box's window was gone; the display tells the keys
// down once the keyboard is back), is up: its next press counts.
TEST_F(MsgBoxTest, AKeyPressedAfterADialogClosedCountsAndOnlyTheAnsweringKeyIsDropped) {
  owner->SetKeyPreview(true);
  std::vector<Word> behind;  // keys the window behind the box took
  owner->OnKeyDown = [&](TObject*, Word& key, TShiftState) { behind.push_back(key); };
  enum class TAfter { DeleteQueued, DeleteWhileEscHeld, EscLetGoElsewhere, EscLetGoUnheard, EscHeldOnWhenTold };
  struct Case {
    const char* name;
    TBox box;
    TAfter after;
    std::vector<Word> expected;
  };
  const Case cases[] = {
      {"skinned box, Delete after Esc", TBox::Skinned, TAfter::DeleteQueued, {VK_DELETE}},
      {"platform box, Delete after Esc", TBox::Platform, TAfter::DeleteQueued, {VK_DELETE}},
      {"skinned box, Delete while Esc repeats", TBox::Skinned, TAfter::DeleteWhileEscHeld, {VK_DELETE}},
      {"skinned box, Esc let go in another program", TBox::Skinned, TAfter::EscLetGoElsewhere, {VK_ESCAPE}},
      {"platform box, Esc let go in another program", TBox::Platform, TAfter::EscLetGoElsewhere, {VK_ESCAPE}},
      {"skinned box, Esc let go unheard", TBox::Skinned, TAfter::EscLetGoUnheard, {VK_ESCAPE}},
      {"platform box, Esc let go unheard", TBox::Platform, TAfter::EscLetGoUnheard, {VK_ESCAPE}},
      {"skinned box, Esc still down when the keys are told", TBox::Skinned, TAfter::EscHeldOnWhenTold, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner->SetFocus();
    Pump();
    behind.clear();
    AtIdleInTheBox({[&] {
      vcltest::KeyDown(VK_ESCAPE);
      switch (c.after) {
        case TAfter::DeleteQueued:
          vcltest::KeyUp(VK_ESCAPE);
          vcltest::Key(VK_DELETE);
          break;
        case TAfter::DeleteWhileEscHeld:
          vcltest::KeyDown(VK_ESCAPE);
          vcltest::Key(VK_DELETE);
          vcltest::KeyDown(VK_ESCAPE);
          vcltest::KeyUp(VK_ESCAPE);
          break;
        case TAfter::EscLetGoElsewhere:
        case TAfter::EscLetGoUnheard:
        case TAfter::EscHeldOnWhenTold: break;
      }
    }});
    const int answer = c.box == TBox::Skinned
                           ? ShowSkinMsgBoxOn(owner, u"Go on?", static_cast<int>(TMsgBoxKind::Question))
                           : MessageBoxByIcon(owner->Handle(), u"Go on?", MB_OKCANCEL | MB_ICONQUESTION);
    Application->OnIdle = nullptr;
    EXPECT_EQ(answer, c.box == TBox::Skinned ? IDNO : IDCANCEL) << "Esc answers";
    Pump();
    if (c.after == TAfter::EscLetGoElsewhere) {
      // Another program takes the keyboard; Esc goes up there; the
      // keyboard comes back and Esc is pressed again.
      vcltest::KeyboardToAnotherProgram(owner->Handle());
      Pump();
      vcltest::KeyboardBack(owner->Handle());
      Pump();
      vcltest::Key(VK_ESCAPE);
      Pump();
    }
    if (c.after == TAfter::EscLetGoUnheard || c.after == TAfter::EscHeldOnWhenTold) {
      // The keyboard comes to the window behind; the display tells which
      // keys are down then. A key still down repeats (a repeat of the
      // answering key goes nowhere); one let go is pressed anew.
      std::array<bool, 256> down{};
      down[VK_ESCAPE] = c.after == TAfter::EscHeldOnWhenTold;
      InjectKeysDown(down);
      Pump();
      vcltest::KeyDown(VK_ESCAPE);
      Pump();
      vcltest::KeyUp(VK_ESCAPE);
      Pump();
    }
    EXPECT_EQ(behind, c.expected);
  }
}
