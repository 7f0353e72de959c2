// The progress window on the headless display with the default skin and
// the English texts: its look, the bar, Cancel and the other ways of asking
// to stop, the owner disabled while it lives, and the sink that feeds it.
#include "model/ProgressMsgForm.h"

#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "platform/display/Display.h"
#include "platform/vcl/StdCtrls.h"
#include "model/ProjectFrontTestSupport.h"

using namespace projecttest;

namespace {

class ProgressFormTest : public ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    owner = MakeForm(100, 100, 500, 300);
    owner->Show();
    Pump();
  }
  static TPoint Centre(TControl* c) { return c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2)); }
  TForm* owner = nullptr;
};

TEST_F(ProgressFormTest, ShowsTheBarAndKeepsItsOwnerDisabledWhileItLives) {
  std::unique_ptr<TProgressMsgForm> form(TProgressMsgForm::CreateForOwner(owner, 0));
  EXPECT_FALSE(IsWindowEnabled(owner->Handle()));
  form->SetMax(10);
  form->Show();
  form->SetPosition(4);
  Pump();
  SettleFades();
  EXPECT_EQ(form->SkinName(), u"SkinForm2");
  EXPECT_EQ(form->Caption(), GetProductName(true));
  EXPECT_EQ(form->lblTip->Caption(), u"Processing, please wait...");
  EXPECT_EQ(form->btnCancel->Caption(), u"Cancel");
  EXPECT_TRUE(form->btnCancel->Visible());
  EXPECT_EQ(form->ClientWidth(), 379);
  EXPECT_EQ(form->ClientHeight(), 78);
  EXPECT_EQ(form->pgbProgress->Max(), 10);
  EXPECT_EQ(form->pgbProgress->Position(), 4);
  EXPECT_TRUE(form->pgbProgress->ShowPercent());
  const UnicodeString png = folder.WSub("progress.png");
  ASSERT_TRUE(SaveWindowToPng(form->Handle(), png));
  // LUMIVO_KEEP_SHOTS names a file to keep the picture in, to look at it.
  if (const char* keep = std::getenv("LUMIVO_KEEP_SHOTS")) SaveWindowToPng(form->Handle(), UTF8ToString(keep));
  // The skinned frame: a light caption bar.
  const DWORD caption = vcltest::Pixel(form->Handle(), form->Width() / 2, 6);
  EXPECT_FALSE(vcltest::IsDark(caption, 0xC0)) << std::hex << caption;
  // The bar: 40 % filled in the accent, the rest not.
  const TPoint bar = form->pgbProgress->ClientToScreen(TPoint(0, 0));
  const int top = bar.Y - form->Top() + form->pgbProgress->Height() / 2;
  const int x0 = bar.X - form->Left();
  const DWORD filled = vcltest::Pixel(form->Handle(), x0 + form->pgbProgress->Width() / 10, top);
  const DWORD empty = vcltest::Pixel(form->Handle(), x0 + form->pgbProgress->Width() * 9 / 10, top);
  EXPECT_FALSE(controlstest::Near(filled, empty, 30)) << std::hex << filled << " " << empty;
  EXPECT_GT(filled & 0xFF, (filled >> 16) & 0xFF) << std::hex << filled;  // more blue than red
  form.reset();
  Pump();
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
}

TEST_F(ProgressFormTest, EveryWayOfStoppingOnlyAsksToStop) {
  const struct {
    const char* what;
    std::function<void(TProgressMsgForm*)> act;
  } cases[] = {
      {"Cancel clicked", [](TProgressMsgForm* f) {
         const TPoint p = Centre(f->btnCancel);
         vcltest::Click(p.X, p.Y);
       }},
      {"Esc", [](TProgressMsgForm*) { vcltest::Key(VK_ESCAPE); }},
      {"closed", [](TProgressMsgForm* f) { f->Close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TProgressMsgForm> form(TProgressMsgForm::CreateForOwner(owner, 0));
    form->Show();
    Pump();
    EXPECT_FALSE(form->Canceled);
    c.act(form.get());
    Pump();
    EXPECT_TRUE(form->Canceled);
    EXPECT_TRUE(form->Visible());
    form.reset();
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  }
}

TEST_F(ProgressFormTest, MaximumAndPositionTakeOnlyChanges) {
  std::unique_ptr<TProgressMsgForm> form(TProgressMsgForm::CreateForOwner(nullptr, 0));
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  form->SetMax(-3);
  EXPECT_EQ(form->Max(), 0);
  form->SetMax(50);
  form->SetPosition(20);
  EXPECT_EQ(form->pgbProgress->Position(), 20);
  form->SetMax(50);
  EXPECT_EQ(form->pgbProgress->Max(), 50);
  form->SetNotCancelable();
  EXPECT_FALSE(form->btnCancel->Visible());
  EXPECT_FALSE(form->CloseButton()->Visible());
  EXPECT_EQ(form->pgbProgress->Width(), form->ClientWidth() - 2 * form->pgbProgress->Left() - 5);
  EXPECT_TRUE(form->BorderIcons().Empty());
}

TEST_F(ProgressFormTest, TheLoadSinkFeedsItsWindow) {
  TLoadProcess sink(nullptr);
  sink.Show();
  IProgressSink* asSink = nullptr;
  ASSERT_EQ(sink.QueryInterface(IProgressSink::InterfaceId, reinterpret_cast<void**>(&asSink)), S_OK);
  EXPECT_EQ(asSink->BeginProgress(8), S_OK);
  EXPECT_EQ(asSink->StepProgress(3), S_OK);
  EXPECT_EQ(asSink->EndProgress(S_OK), S_OK);
  EXPECT_EQ(sink.Form()->pgbProgress->Max(), 8);
  EXPECT_EQ(sink.Form()->pgbProgress->Position(), 3);
  EXPECT_FALSE(sink.Form()->btnCancel->Visible());
  EXPECT_TRUE(sink.Form()->Visible());
}

TEST_F(ProgressFormTest, TheCaptionIconsCornerAnswersNoHit) {
  std::unique_ptr<TProgressMsgForm> form(TProgressMsgForm::CreateForOwner(nullptr, 0));
  form->Show();
  Pump();
  RECT r{};
  GetWindowRect(form->Handle(), &r);
  auto hit = [&](int x, int y) {
    return SendMessage(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(r.left + x, r.top + y));
  };
  // Twice the skin's 16 x 16 icon: no system menu from the corner.
  EXPECT_EQ(hit(4, 4), 0);
  EXPECT_EQ(hit(31, 31), 0);
  EXPECT_EQ(hit(200, 10), HTCAPTION);
  EXPECT_EQ(hit(200, 60), HTCLIENT);
}


// The user typed into a field and started a long operation whose window
// shows progress; the operation's loop handles messages between its steps
// while the user types on. The keys wait, in order, and reach the field once
// the operation ends; the pointer still reaches Cancel; an Esc cancels and
// reaches nothing else (a window without Cancel keeps it for the field).
TEST_F(ProgressFormTest, KeysTypedWhileAnOperationRunsReachTheFieldThatHadTheFocus) {
  TEdit* field = vcltest::TypingField(owner, 20, 20, u"ab");
  std::vector<Word> escapes;  // Esc presses the owner heard
  owner->SetKeyPreview(true);
  owner->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    if (key == VK_ESCAPE) escapes.push_back(key);
  };
  enum class TStop { None, CancelClicked, Esc };
  const struct {
    const char* what;
    bool ownerDisabled;
    bool cancellable;
    const char* typed;
    TStop stop;
    const char* reached;  // the field's text at the end
    size_t escapesAfter;  // Esc presses the owner heard once the operation ended
    // The operation begins before the focus is back in the window (a file
    // dialog just closed, the window manager not yet done).
    bool focusNotYetBack = false;
  } cases[] = {
      {"owner disabled, Cancel offered", true, true, "cd\re", TStop::None, "abcde", 0},
      {"no owner, no Cancel (a document's sink)", false, false, "cd\re", TStop::None, "abcde", 0},
      {"owner disabled, no Cancel", true, false, "cd\x1b" "e", TStop::None, "abcde", 1},
      {"Cancel clicked while keys wait", true, true, "cd", TStop::CancelClicked, "abcd", 0},
      {"Esc typed among the keys", true, true, "c\x1b" "d", TStop::Esc, "abcd", 0},
      {"the focus not yet back at the beginning", true, true, "cd", TStop::None, "abcd", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    field->SetText(u"ab");
    field->SetSelStart(2);
    field->SetFocus();
    Pump();
    ASSERT_EQ(GetFocus(), field->Handle());
    escapes.clear();
    if (c.focusNotYetBack) ::SetFocus(nullptr);
    std::unique_ptr<TProgressMsgForm> form(TProgressMsgForm::CreateForOwner(c.ownerDisabled ? owner : nullptr, 0));
    if (!c.cancellable) form->SetNotCancelable();
    form->SetMax(4);
    form->Show();
    Application->ProcessMessages();
    vcltest::TypeKeys(c.typed);
    if (c.stop == TStop::CancelClicked) {
      const TPoint p = Centre(form->btnCancel);
      vcltest::Click(p.X, p.Y);
    }
    for (int step = 1; step <= 4 && !form->Canceled; ++step) {
      Application->ProcessMessages();
      form->SetPosition(step);
      Application->ProcessMessages();
      EXPECT_EQ(N(field->Text()), "ab") << "step " << step;
    }
    EXPECT_EQ(form->Canceled, c.stop != TStop::None);
    EXPECT_TRUE(escapes.empty());
    form.reset();
    Pump();
    EXPECT_EQ(N(field->Text()), c.reached);
    EXPECT_EQ(GetFocus(), field->Handle());
    EXPECT_EQ(escapes.size(), c.escapesAfter);
  }
}

// The operation asks a question of its own (a dialog with a field) while
// keys typed for the field behind wait: those keys stay for the field; what
// the user types once the dialog is asked reaches the dialog.
TEST_F(ProgressFormTest, ADialogTheOperationOpensTakesOnlyTheKeysTypedForIt) {
  TEdit* field = vcltest::TypingField(owner, 20, 20, u"ab");
  Pump();
  std::unique_ptr<TProgressMsgForm> form(TProgressMsgForm::CreateForOwner(owner, 0));
  form->Show();
  Application->ProcessMessages();
  vcltest::TypeKeys("cd");
  Application->ProcessMessages();
  TForm* dialog = MakeForm(150, 150, 300, 120);
  auto* answer = new TEdit(dialog);
  answer->SetParent(dialog);
  answer->SetBounds(10, 10, 200, 24);
  HWND user = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_APP + 8) return;
    vcltest::TypeKeys("zy");
    for (int i = 0; i < 50 && answer->Text() != u"zy"; ++i) Application->ProcessMessages();
    dialog->SetModalResult(mrOk);
  });
  const TNotifyEvent boxReader = Application->OnModalBegin;
  Application->OnModalBegin = [&](TObject*) { PostMessage(user, WM_APP + 8, 0, 0); };
  dialog->ShowModal();
  Application->OnModalBegin = boxReader;
  DeallocateHWnd(user);
  EXPECT_EQ(N(answer->Text()), "zy");
  Application->ProcessMessages();
  EXPECT_EQ(N(field->Text()), "ab");
  form.reset();
  Pump();
  EXPECT_EQ(N(field->Text()), "abcd");
  EXPECT_EQ(GetFocus(), field->Handle());
}

}  // namespace
