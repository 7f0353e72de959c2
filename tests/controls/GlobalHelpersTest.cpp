// The global helpers: texts of times and sizes, decimal input under another
// decimal separator, names, the opener rules (what reaches the desktop's
// opener and the browser, as one argument), deleting by extension without
// leaving the folder, comparing files, agent values and the plain message
// box on the headless display.
#include "controls/GlobalHelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "TestSupport.h"
#include "core/MultiLang.h"
#include "core/ShellOpen.h"
#include "platform/rtl/SysUtils.h"
#include "platform/display/Display.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageBoxTexts.h"

using namespace controlstest;

namespace {

// Calls the helpers directly and compares their texts as UTF-8, for which N turns each
// UnicodeString into a std::string that gtest can print. Where a helper would act on the desktop,
// a fixture steps in: OpenerTest records what would be opened, and PlainBoxTest answers a modal
// box from a message handler that runs inside the box's own loop. File tests work in temporary
// folders. The decimal separator, the opener hooks, OnModalBegin and the message text source are
// process-wide, so they are put back after use; otherwise the next tests in the process would run
// with them.
std::string N(const UnicodeString& s) { return UTF8Encode(s); }

// The process-wide decimal separator, put back afterwards.
struct TSeparatorGuard {
  // The old separator is saved in the initialiser, before the body overwrites it. The guard has to
  // be a named local: an unnamed temporary would put the old value back at the end of its own
  // statement.
  explicit TSeparatorGuard(char16_t separator) : saved(FormatSettings.DecimalSeparator) {
    FormatSettings.DecimalSeparator = separator;
  }
  // Runs on every way out of the scope, also when a failed ASSERT returns early from the test.
  ~TSeparatorGuard() { FormatSettings.DecimalSeparator = saved; }
  char16_t saved;
};

TEST(GlobalHelpers, TimesAndSizesReadAsTheUserExpects) {
  TSeparatorGuard comma(u',');
  // Below 1024 the count is shown as it is; above, one decimal follows the separator, so 1536 /
  // 1024 = 1.5 reads "1,5KB". The unit is chosen from the unrounded size: 1073741823 is one byte
  // short of a gigabyte, stays in MB and rounds up to "1024,0MB".
  const struct {
    Int64 size;
    const char* text;
  } sizes[] = {{0, "0 Bytes"}, {1023, "1023 Bytes"}, {1024, "1,0KB"}, {1536, "1,5KB"},
               {1048576, "1,0MB"}, {1073741823, "1024,0MB"}, {1073741824, "1,0GB"}};
  for (const auto& c : sizes) EXPECT_EQ(N(FormatFileSize(c.size)), c.text) << c.size;
  // The helpers count in units of 100 ns, 10,000,000 to the second. 3661 s is 1 h 1 min 1 s, and
  // the extra 9,999,999 units fall one short of another second: the fraction is cut off, as
  // rounding would give 01:01:02.
  const Int64 second = 10000000;
  EXPECT_EQ(N(FormatDuration100ns(3661 * second + 9999999)), "01:01:01");
  EXPECT_EQ(N(FormatTime100ns(0)), "00:00:00");
  EXPECT_EQ(N(FormatTime100ns(100LL * 3600 * second)), "100:00:00") << "hours beyond two digits";
}

TEST(GlobalHelpers, DecimalInputFollowsTheSeparator) {
  TSeparatorGuard comma(u',');
  EXPECT_EQ(N(FilterDecimalText(u"3,5")), "3,5");
  EXPECT_EQ(N(FilterDecimalText(u"3,5 cm")), "3,5") << "a unit after a blank is dropped";
  EXPECT_EQ(N(FilterDecimalText(u"3.5")), "3,5") << "a point becomes the separator";
  // A point is understood even while the comma is the separator, and the unit after the blank is
  // dropped here too.
  EXPECT_DOUBLE_EQ(DecimalTextToFloat(u"2.25 s"), 2.25);
  // Only the digits before the separator count: 7,9 gives 7 and is not rounded to 8.
  EXPECT_EQ(DecimalTextToInt(u"7,9"), 7);
  EXPECT_EQ(DecimalTextToInt(u"-7,9"), 7) << "a sign is no digit";
  // Text without a digit or with a second separator raises an exception, so a caller cannot
  // mistake it for a value of 0.
  EXPECT_THROW(DecimalTextToFloat(u"abc"), EConvertError);
  EXPECT_THROW(DecimalTextToFloat(u"1.2.3"), EConvertError);
}

TEST(GlobalHelpers, NamesAndTexts) {
  EXPECT_TRUE(IsValidName(u"My holiday 2024.v2"));
  // Besides the characters that separate paths or act as wildcards, the percent sign and the tilde
  // are refused as well; blanks and several dots are fine, as the name above shows.
  for (const char16_t* bad : {u"what?", u"a/b", u"x|y", u"50%", u"a:b", u"t~"}) EXPECT_FALSE(IsValidName(bad)) << N(bad);
  EXPECT_TRUE(IsAnsiSafeText(u"Fotos \u00E9t\u00E9 \u6771\u4EAC \U0001F600")) << "every script survives UTF-8";
  EXPECT_FALSE(IsAnsiSafeText(UnicodeString(u"a") + char16_t(0xD800) + u"b"));
  EXPECT_FALSE(IsAnsiSafeText(UnicodeString(1, char16_t(0xDC00))));
  const UnicodeString a = NewGuidName(u".jpg"), b = NewGuidName(u".jpg");
  EXPECT_NE(a, b);
  // 38 is a GUID in braces: 32 hex digits, 4 hyphens and 2 braces; the other 4 are ".jpg". The
  // ASSERT ends the test on a shorter name, before substr(37), which starts at the closing brace,
  // could throw.
  ASSERT_EQ(a.size(), 38u + 4u);
  EXPECT_EQ(a.front(), u'{');
  EXPECT_EQ(N(a.substr(37)), "}.jpg");
  // Case is ignored and only the last extension counts, so a .png with .swf inside its name is no
  // Flash file.
  EXPECT_TRUE(IsFlashFile(u"intro.SWF"));
  EXPECT_FALSE(IsFlashFile(u"intro.swf.png"));
  EXPECT_FALSE(HasNoLeadingBackslash(u"\\server\\share"));
}

// Both ways out of the program are replaced by recorders, so no test starts a real opener or
// browser, and a test can check the exact argument each would get.
class OpenerTest : public ::testing::Test {
protected:
  // The lambdas hold this, so the hooks must not outlive the fixture; TearDown takes them out.
  // openerWorks is read at the moment of the call, which lets a test make the opener fail halfway
  // through.
  void SetUp() override {
    SetDesktopOpener([this](const std::string& argument) {
      opened.push_back(argument);
      return openerWorks;
    });
    SetBrowserStarter([this](const std::string& url) {
      browsed.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    SetDesktopOpener(nullptr);
    SetBrowserStarter(nullptr);
  }
  // The mode is set with an explicit chmod because the umask does not affect it; the execute bits
  // of 0755 therefore arrive exactly as asked.
  std::string File(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    const std::string path = folder.Sub(name);
    testsupport::WriteBytes(path, bytes);
    chmod(path.c_str(), mode);
    return path;
  }

  testsupport::TTempFolder folder{"lumivo-globalopen"};
  std::vector<std::string> opened, browsed;
  bool openerWorks = true;
};

TEST_F(OpenerTest, OnlyDocumentsFoldersAndWebAddressesReachTheOpener) {
  const std::string png = File("photo.png", "\x89PNG\r\n\x1a\n");
  // The literal is split after \x7F because a hex escape takes in every hex digit that follows:
  // the E of ELF would become part of the escape.
  const std::string program = File("tool", "\x7F" "ELF\x02\x01", 0755);
  const std::string launcher = File("go.desktop", "[Desktop Entry]\nExec=id\n");
  const std::string dashed = File("-x", "plain text");
  const std::string sub = folder.Sub("Holiday");
  mkdir(sub.c_str(), 0755);
  // The working folder belongs to the whole process. It moves to the temporary folder so that the
  // bare name "-x" finds its file, and it is put back after the loop. The loop uses only EXPECT,
  // which does not leave the test, so a failed case still reaches that step.
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);

  const struct {
    std::string target;
    bool shellOpens;
    std::string argument;  // what the opener gets
  } cases[] = {
      {"https://example.org/a?b=1", true, "https://example.org/a?b=1"},
      {"javascript:alert(1)", false, ""},
      {png, true, png},
      {sub, true, sub},
      {program, false, ""},
      {launcher, false, ""},
      {"-x", true, dashed},  // absolute: never read as an option
      {"", false, ""},
  };
  for (const auto& c : cases) {
    // Each case starts with an empty record; comparing the whole vector then proves exactly one
    // call with exactly one argument, or none at all.
    opened.clear();
    EXPECT_EQ(ShellOpen(UTF8ToString(c.target)), c.shellOpens) << c.target;
    if (c.shellOpens) EXPECT_EQ(opened, std::vector<std::string>{c.argument}) << c.target;
    else EXPECT_TRUE(opened.empty()) << c.target;
  }
  ASSERT_EQ(chdir(cwd), 0);

  opened.clear();
  // A file that ShellOpen accepted above is refused here, as are a mail address and blanks alone.
  // Both records stay empty, so the refusal comes before either hook is tried.
  EXPECT_FALSE(OpenUrlInBrowser(UTF8ToString(png), true)) << "the browser gets web addresses only";
  EXPECT_FALSE(OpenUrlInBrowser(u"mailto:a@b.c", true));
  EXPECT_FALSE(OpenUrlInBrowser(u"   ", true));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(browsed.empty());
}

TEST_F(OpenerTest, TheBrowserStepsInWhenTheOpenerCannotStart) {
  // The blanks around the address are trimmed before it is handed on. The opener reports success,
  // so the browser is not asked.
  EXPECT_TRUE(OpenUrlInBrowser(u"  http://example.org/help  ", false));
  EXPECT_EQ(opened, std::vector<std::string>{"http://example.org/help"});
  EXPECT_TRUE(browsed.empty());
  // From here the recorder reports failure, so the address goes on to the browser starter, whose
  // success becomes the result.
  openerWorks = false;
  opened.clear();
  EXPECT_TRUE(OpenUrlInBrowser(u"https://example.org/", true));
  EXPECT_EQ(browsed, std::vector<std::string>{"https://example.org/"});
}

TEST(GlobalHelpers, DeleteFilesByExtStaysInsideTheFolder) {
  testsupport::TTempFolder root("lumivo-deleteext");
  const std::string work = root.Sub("work"), outside = root.Sub("outside");
  mkdir(work.c_str(), 0755);
  mkdir(outside.c_str(), 0755);
  mkdir((work + "/sub").c_str(), 0755);
  for (const char* name : {"/a.TMP", "/b.tmp", "/sub/c.Tmp", "/sub/d.txt", "/tmp"})
    testsupport::WriteBytes(work + name, "x");
  // Unlinking depends on the rights of the folder, not of the file, so the mode 0444 must not save
  // b.tmp.
  chmod((work + "/b.tmp").c_str(), 0444);
  testsupport::WriteBytes(outside + "/e.tmp", "keep");
  ASSERT_EQ(symlink(outside.c_str(), (work + "/link").c_str()), 0);
  // For a user other than root, unlinking needs the write right on the folder, so c.Tmp in here
  // cannot go with a plain unlink while the mode is 0500.
  chmod((work + "/sub").c_str(), 0500);  // a folder without the write right is walked all the same

  // The extension is given without its dot here and with it further down; case does not matter, as
  // a.TMP and c.Tmp show.
  ASSERT_TRUE(DeleteFilesByExt(UTF8ToString(work), u"tmp"));
  auto exists = [](const std::string& p) { return access(p.c_str(), F_OK) == 0; };
  EXPECT_FALSE(exists(work + "/a.TMP"));
  EXPECT_FALSE(exists(work + "/b.tmp")) << "read-only files too";
  EXPECT_FALSE(exists(work + "/sub/c.Tmp"));
  EXPECT_TRUE(exists(work + "/sub/d.txt"));
  EXPECT_TRUE(exists(work + "/tmp")) << "a name without extension";
  EXPECT_TRUE(exists(work + "/sub")) << "folders stay";
  EXPECT_TRUE(exists(outside + "/e.tmp")) << "the link is not followed";

  // An empty folder and a path of slashes alone are refused. Otherwise the wildcard would be let
  // loose on the root of the file system.
  EXPECT_FALSE(DeleteFilesByExt(u"", u".tmp"));
  EXPECT_FALSE(DeleteFilesByExt(u"/", u".*"));
  EXPECT_FALSE(DeleteFilesByExt(u"///", u".*"));
  // The wildcard takes d.txt, which the first pass left. The file behind the link is checked
  // again, since this pass matches its extension too.
  ASSERT_TRUE(DeleteFilesByExt(UTF8ToString(work), u".*"));
  EXPECT_FALSE(exists(work + "/sub/d.txt"));
  EXPECT_TRUE(exists(outside + "/e.tmp"));
}

TEST(GlobalHelpers, SameFileContentComparesSizeThenBytes) {
  testsupport::TTempFolder folder("lumivo-samecontent");
  // The difference sits in the very last of 200,000 bytes, so a comparison that stopped after a
  // first block would wrongly call files 1 and 3 equal. File 4 has the same bytes and one more,
  // and differs by size alone.
  const std::string big(200000, 'a');
  std::string changedAtEnd = big;
  changedAtEnd.back() = 'b';
  testsupport::WriteBytes(folder.Sub("1"), big);
  testsupport::WriteBytes(folder.Sub("2"), big);
  testsupport::WriteBytes(folder.Sub("3"), changedAtEnd);
  testsupport::WriteBytes(folder.Sub("4"), big + "a");
  testsupport::WriteBytes(folder.Sub("e1"), "");
  testsupport::WriteBytes(folder.Sub("e2"), "");
  auto F = [&](const char* n) { return UTF8ToString(folder.Sub(n)); };
  EXPECT_TRUE(SameFileContent(F("1"), F("2")));
  EXPECT_FALSE(SameFileContent(F("1"), F("3")));
  EXPECT_FALSE(SameFileContent(F("1"), F("4")));
  EXPECT_TRUE(SameFileContent(F("e1"), F("e2")));
  // A missing file raises an exception; it does not count as "different". FileSizeOf, called with
  // true below, answers 0 for the same name.
  EXPECT_THROW(SameFileContent(F("1"), F("missing")), EFOpenError);
  EXPECT_DOUBLE_EQ(FileSizeOf(F("4"), false), 200001.0);
  EXPECT_DOUBLE_EQ(FileSizeOf(F("missing"), true), 0.0);
  EXPECT_EQ(GetLongFileName(F("missing")), UnicodeString());
  EXPECT_EQ(N(GetLongFileName(F("1"))), folder.Sub("1"));
}

TEST(GlobalHelpers, AgentValuesAndVersions) {
  // The shipped Agent.ini beside the program: plain values, empty addresses.
  EXPECT_EQ(N(ReadAgentValue(u"ProductID")), "18");
  EXPECT_EQ(N(ReadAgentValue(u"HomePage")), "");
  // An unknown key reads like a key with an empty value, so a caller cannot tell the two apart by
  // the result.
  EXPECT_EQ(N(ReadAgentValue(u"NoSuchKey")), "");
  EXPECT_TRUE(IsAutoUpdateEnabled()) << "the shipped agent has the update check on (no service is set)";
  EXPECT_EQ(N(GetFileVersionShort(u"/etc/hostname")), "0.0.0");
  EXPECT_EQ(N(GetSetupIniPath()), N(BinFolder() + u"Resource/Setup.ini"));
  EXPECT_TRUE(IsNotCDRomDrive(BinFolder()));
}

// ---- The plain message box ------------------------------------------------------------------------

class PlainBoxTest : public ControlsTest {
protected:
  // The order matters: the hook goes first because it posts to worker, then the window, and last
  // the base class, which frees the forms, handles the remaining messages and removes the display.
  void TearDown() override {
    Application->OnModalBegin = nullptr;
    if (worker) DeallocateHWnd(worker);
    ControlsTest::TearDown();
  }
  // Shows the box; once its modal loop runs, act gets it.
  int Run(UINT flags, const std::function<void(TMessageBoxForm*)>& act, const UnicodeString& caption = u"Title") {
    // A test may call Run repeatedly; the window of the previous call still carries that call's
    // act and is replaced.
    if (worker) DeallocateHWnd(worker);
    // act is captured by value because the window lives on after Run has returned. The handler
    // takes the first message box among the screen's forms and returns, so act runs once per
    // message.
    worker = AllocateHWnd([act](TMessage& m) {
      if (m.Msg != WM_APP + 9) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TMessageBoxForm*>(Screen->CustomForms(i))) {
          act(box);
          return;
        }
    });
    // The message is posted, not sent: the hook returns at once and the box's modal loop picks the
    // message up. MessageBoxWithCaption blocks until the box is answered, so act has to come from
    // inside that loop and has to close the box.
    Application->OnModalBegin = [this](TObject*) { PostMessage(worker, WM_APP + 9, 0, 0); };
    return MessageBoxWithCaption(nullptr, u"The folder could not be created. Please choose another one.", caption,
                                 flags);
  }
  // The injected mouse works in screen coordinates, so the middle of the button is converted
  // first.
  static void ClickButton(TMessageBoxButton* b) {
    const TPoint p = b->ClientToScreen(TPoint(b->Width() / 2, b->Height() / 2));
    vcltest::Click(p.X, p.Y);
  }
  HWND worker = nullptr;
};

TEST_F(PlainBoxTest, ButtonsAnswerAndEscapeOnlyCancelsWhereTheBoxCan) {
  // The numbers in "click:" are the standard button ids: 4 is IDRETRY, 6 is IDYES and 7 is IDNO.
  // MB_DEFBUTTON2 and MB_DEFBUTTON3 move Enter to the second and third button. A box with OK alone
  // answers IDOK to Escape and to the close box too.
  const struct {
    UINT flags;
    const char* way;  // "click:<id>", "escape", "enter", "close"
    int expected;
  } cases[] = {
      {MB_OK, "enter", IDOK},
      {MB_OK, "escape", IDOK},
      {MB_OK, "close", IDOK},
      {MB_OKCANCEL, "escape", IDCANCEL},
      {MB_YESNO, "click:7", IDNO},
      {MB_YESNO | MB_DEFBUTTON2, "enter", IDNO},
      {MB_YESNOCANCEL, "click:6", IDYES},
      {MB_YESNOCANCEL, "close", IDCANCEL},
      {MB_RETRYCANCEL, "click:4", IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, "enter", IDIGNORE},
  };
  for (const auto& c : cases) {
    const std::string way = c.way;
    const int result = Run(c.flags, [&](TMessageBoxForm* box) {
      // rfind with position 0 tests only for the prefix. "click:7" then leaves "7" after its 6
      // characters, and ButtonOf(7) is the No button.
      if (way.rfind("click:", 0) == 0) ClickButton(box->ButtonOf(std::stoi(way.substr(6))));
      else if (way == "enter") vcltest::Key(VK_RETURN);
      else if (way == "escape") vcltest::Key(VK_ESCAPE);
      else box->Close();
    });
    EXPECT_EQ(result, c.expected) << c.flags << " " << way;
  }
  // Yes/No has no cancel: Escape and the close box leave it open.
  int steps = 0;
  const int result = Run(MB_YESNO, [&](TMessageBoxForm* box) {
    vcltest::Key(VK_ESCAPE);
    box->Close();
    // steps starts at 0, so the check below fails both when the box has closed and when the
    // handler never ran. The click on Yes afterwards is what ends the modal loop; without it Run
    // would not return.
    steps = box->Visible() ? 2 : 0;
    ClickButton(box->ButtonOf(IDYES));
  });
  EXPECT_EQ(steps, 2) << "still open after Escape and the close box";
  EXPECT_EQ(result, IDYES);
}

// The captions and buttons are the language's: the selected language's
// texts by id, the English words only without a language.
TEST_F(PlainBoxTest, CaptionsAndButtonsComeFromTheLanguage) {
  ASSERT_GE(LoadLanguages(BinFolder() + u"Resource/KVRLanguages/*.dat"), 1);
  ASSERT_TRUE(SelectLanguage(u"ENU"));
  for (const char16_t* id : {u"MsgBox_Information", u"MsgBox_Warning", u"MsgBox_Error", u"MsgBox_Confirm",
                             u"MsgBox_OK", u"MsgBox_Cancel", u"MsgBox_Yes", u"MsgBox_No"})
    EXPECT_FALSE(GetLangString(id).empty()) << N(id) << " is in the English file";
  const TMessageBoxTextSource before =
      SetMessageBoxTextSource([](const UnicodeString& id, const UnicodeString&) { return u"[" + id + u"]"; });
  std::vector<std::string> captions;
  Run(MB_YESNOCANCEL, [&](TMessageBoxForm* box) {
    for (int i = 0; i < box->ButtonCount(); ++i) captions.push_back(N(box->Button(i)->Caption()));
    box->SetModalResult(IDCANCEL);
  });
  SetMessageBoxTextSource(before);
  EXPECT_EQ(captions, (std::vector<std::string>{"[MsgBox_Yes]", "[MsgBox_No]", "[MsgBox_Cancel]"}));
}

TEST_F(PlainBoxTest, TheBoxShowsCaptionTextIconAndButtons) {
  ASSERT_GE(LoadLanguages(BinFolder() + u"Resource/KVRLanguages/*.dat"), 1);
  const struct {
    UINT flags;
    const char* caption;
  } icons[] = {{MB_ICONWARNING, "Warning"}, {MB_ICONERROR, "Error"}, {MB_ICONQUESTION, "Confirm"}, {0, "Information"}};
  for (const auto& c : icons) {
    UnicodeString seen;
    if (worker) DeallocateHWnd(worker);
    // Run is not used here because it passes a caption of its own, while MessageBoxByIcon derives
    // the caption from the icon flag, with "Information" when there is none. seen may be captured
    // by reference, as the call below blocks until the box is closed.
    worker = AllocateHWnd([&seen](TMessage& m) {
      if (m.Msg != WM_APP + 9) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TMessageBoxForm*>(Screen->CustomForms(i))) {
          seen = box->Caption();
          box->SetModalResult(IDOK);
        }
    });
    Application->OnModalBegin = [this](TObject*) { PostMessage(worker, WM_APP + 9, 0, 0); };
    MessageBoxByIcon(nullptr, u"Text", c.flags);
    EXPECT_EQ(N(seen), c.caption);
  }

  TRect textInk, iconInk;
  std::vector<TRect> buttons;
  Run(MB_YESNOCANCEL | MB_ICONQUESTION, [&](TMessageBoxForm* box) {
    const HWND h = box->Handle();
    // The box must have painted before its pixels are read.
    Application->ProcessMessages();
    // Pixels are read in window coordinates, but the buttons' bounds are in client coordinates.
    // origin is the client area's offset within the window: inWindow adds it, and textInk is moved
    // back by it to be comparable with the buttons.
    const TPoint origin = box->ClientOrigin() - TPoint(box->Left(), box->Top());
    const TRect client(0, 0, box->ClientWidth(), box->ClientHeight());
    // The icon badge at the top left, the text to its right, the buttons
    // in one row below, all inside the box.
    auto inWindow = [&](TRect r) {
      r.Offset(origin.X, origin.Y);
      return r;
    };
    // The low byte is blue and bits 16 to 23 are red, so this looks for strong blue with little
    // red, in the corner where the badge stands.
    iconInk = vcltest::PixelBox(h, inWindow(TRect(0, 0, 60, 60)),
                                [](DWORD rgb) { return (rgb & 0xFF) > 0xA0 && ((rgb >> 16) & 0xFF) < 0x60; });
    textInk = InkBox(h, inWindow(TRect(60, 0, client.Right, box->ButtonOf(IDYES)->Top())));
    textInk.Offset(-origin.X, -origin.Y);
    for (int i = 0; i < box->ButtonCount(); ++i) buttons.push_back(box->Button(i)->BoundsRect());
    // Right and bottom are exclusive, so the button's last pixel lies one to the left and one up.
    EXPECT_TRUE(client.Contains(buttons.back().BottomRight() - TPoint(1, 1)));
    box->SetModalResult(IDCANCEL);
  });
  EXPECT_FALSE(iconInk.IsEmpty()) << "the question badge is drawn";
  EXPECT_FALSE(textInk.IsEmpty()) << "the text is drawn";
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0].Top, buttons[2].Top);
  EXPECT_LT(buttons[0].Right, buttons[1].Left);
  EXPECT_GT(buttons[0].Top, textInk.Bottom);
}

TEST_F(PlainBoxTest, FirstRestoreCentresTheMainWindowOnce) {
  TForm* form = MakeForm(10, 10, 400, 300);
  form->Show();
  MainFormFirstShow = true;
  // A bare TObject as the sender must leave the window alone.
  TObject notAControl;
  MaximizeMainForm(form, &notAControl);
  EXPECT_EQ(form->WindowState(), wsNormal) << "only a control's action changes the state";
  MaximizeMainForm(form, form);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  RestoreMainForm(form, form);
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_EQ(form->Left(), (Screen->Width() - form->Width()) / 2);
  EXPECT_FALSE(MainFormFirstShow);
  // Moves the form off the centre. Without this step the second restore would return to the
  // centred place anyway, and the check below could not tell that from centring again.
  form->SetLeft(5);
  MaximizeMainForm(form, form);
  RestoreMainForm(form, form);
  EXPECT_NE(form->Left(), (Screen->Width() - form->Width()) / 2) << "centred only the first time";
  MinimizeMainForm(form, form);
  EXPECT_EQ(form->WindowState(), wsMinimized);
}

}  // namespace
