// The common file dialogs without a window: filter texts, pattern matching,
// the request a dialog makes (start folder, remembered folders, options) and
// the answer it leaves, through a scripted answer.
#include "platform/vcl/Dialogs.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/rtl/Classes.h"

namespace {

using testsupport::TEnvGuard;
using testsupport::TTempFolder;

// One row of the parsing table. An entry with an empty pattern list stands for a description that
// brought no patterns, so it still counts as a filter.
struct TFilterCase {
  const char16_t* Text;
  std::vector<TFileFilter> Expected;
};

// The text is cut at the bars and read in twos. "A|*.a|B||C" gives A with *.a, then B with the
// empty piece between the two bars, then C with nothing after it, so three filters come out.
TEST(FileFilter, ParsesPairsTrimmedAndSplitAtSemicolonsAndCommas) {
  const TFilterCase cases[] = {
      {u"", {}},
      {u"Pictures|*.jpg;*.png", {{u"Pictures", {u"*.jpg", u"*.png"}}}},
      // Blanks around patterns go; empty patterns are left out.
      {u"Music files|*.mp3; *.wav ;; *.m4a", {{u"Music files", {u"*.mp3", u"*.wav", u"*.m4a"}}}},
      // A comma separates patterns too.
      {u"Camera|*.TOD, *.mod", {{u"Camera", {u"*.TOD", u"*.mod"}}}},
      // A description without patterns (last, without "|", or with an empty list).
      {u"Photo files (*.*)", {{u"Photo files (*.*)", {}}}},
      {u"A|*.a|B||C", {{u"A", {u"*.a"}}, {u"B", {}}, {u"C", {}}}},
  };
  for (const TFilterCase& c : cases) {
    // All rows fail on the same lines, so the trace names the row by its filter text.
    SCOPED_TRACE(UTF8Encode(c.Text));
    const std::vector<TFileFilter> got = ParseFileFilter(c.Text);
    // This has to stop the test: the loop below indexes Expected by the size of the parsed list
    // and would run past its end if the counts differed.
    ASSERT_EQ(got.size(), c.Expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Description, c.Expected[i].Description);
      EXPECT_EQ(got[i].Patterns, c.Expected[i].Patterns);
    }
  }
}

TEST(FileFilter, MatchesPatternsWithoutRegardToCase) {
  struct TCase {
    const char16_t* Pattern;
    const char16_t* Name;
    bool Match;
  };
  const TCase cases[] = {
      {u"*.jpg", u"a.jpg", true},       {u"*.jpg", u"A.JPG", true},     {u"*.JPG", u"a.jpeg", false},
      {u"*.mod", u"clip.MOD", true},    {u"*.mod", u"clip.mod.txt", false},
      {u"img??.png", u"img01.png", true}, {u"img??.png", u"img1.png", false},
      {u"*.*", u"README", true},        {u"*.*", u"x.y", true},         {u"*", u"", true},
      {u"a*b*c", u"aXbYbZc", true},     {u"a*b*c", u"aXbYbZ", false},   {u"*.tar.gz", u"x.TAR.GZ", true},
      {u"*.jpg", u"photo.jpg.png", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FilePatternMatches(c.Pattern, c.Name), c.Match) << UTF8Encode(c.Pattern) << " " << UTF8Encode(c.Name);
  // The last filter has no bar after it and so no patterns, and a filter without patterns lets any
  // name through. The first one mixes both separators and cases, so clip.MOD gets in only by its
  // third pattern.
  const std::vector<TFileFilter> filters = ParseFileFilter(u"Video|*.avi; *.TOD, *.mod|All");
  EXPECT_TRUE(FileFilterMatches(filters[0], u"clip.tod"));
  EXPECT_TRUE(FileFilterMatches(filters[0], u"clip.MOD"));
  EXPECT_FALSE(FileFilterMatches(filters[0], u"clip.mp4"));
  EXPECT_TRUE(FileFilterMatches(filters[1], u"anything.at.all"));
}

class FileDialogs : public ::testing::Test {
protected:
  // The remembered folders outlive a dialog, so they are cleared on both sides of a test;
  // otherwise a folder chosen in one test would become the start folder of the next.
  void SetUp() override { ForgetFileDialogFolders(); }
  void TearDown() override { ForgetFileDialogFolders(); }
  TTempFolder home_;
  // Must stay declared after home_, whose path it reads while being constructed. Destruction runs
  // the other way round, so the guard goes before the folder does.
  TEnvGuard homeEnv_{"LUMIVO_HOME", home_.Path()};
};

TEST_F(FileDialogs, OpenDialogRecordsTheRequestAndTakesTheAnswer) {
  TTempFolder pics;
  TFileDialogScript script;
  // The names are deliberately out of alphabetical order, which shows that the dialog keeps the
  // order of the answer. The 2 is the filter index the answer carries back.
  script.Choose({pics.WSub("b.jpg"), pics.WSub("a.jpg")}, 2);
  TOpenDialog dialog(nullptr);
  dialog.SetTitle(u"Add photos");
  dialog.SetFilter(u"Pictures|*.jpg|All|*.*");
  // The slash at the end is there to be dropped: the request is expected to hold the plain path.
  dialog.SetInitialDir(pics.WPath() + u"/");
  dialog.SetOptions({ofAllowMultiSelect, ofHideReadOnly});
  ASSERT_TRUE(dialog.Execute(nullptr));

  ASSERT_EQ(script.Requests().size(), 1u);
  const TFileDialogRequest& r = script.Last();
  EXPECT_EQ(r.Kind, TFileDialogKind::Open);
  EXPECT_EQ(r.Title, u"Add photos");
  EXPECT_EQ(r.Filter, u"Pictures|*.jpg|All|*.*");
  EXPECT_EQ(r.Folder, pics.WPath());
  EXPECT_EQ(r.Options, (TOpenOptions{ofAllowMultiSelect, ofHideReadOnly}));

  ASSERT_EQ(dialog.Files()->Count(), 2);
  EXPECT_EQ(dialog.Files()->Strings(0), pics.WSub("b.jpg"));
  EXPECT_EQ(dialog.Files()->Strings(1), pics.WSub("a.jpg"));
  // With several files chosen, FileName is the first of them.
  EXPECT_EQ(dialog.FileName(), pics.WSub("b.jpg"));
  EXPECT_EQ(dialog.FilterIndex(), 2);
  EXPECT_EQ(LastFileDialogFolder(TFileDialogKind::Open), pics.WPath());
}

TEST_F(FileDialogs, CancelLeavesTheDialogAsItWas) {
  TFileDialogScript script;
  script.Cancel();
  TOpenDialog dialog(nullptr);
  // The three values are set beforehand so that a cancel which cleared or overwrote one of them
  // would show.
  dialog.SetFileName(u"/x/old.jpg");
  dialog.SetFilterIndex(3);
  dialog.Files()->Add(u"/x/old.jpg");
  EXPECT_FALSE(dialog.Execute(nullptr));
  EXPECT_EQ(dialog.FileName(), u"/x/old.jpg");
  EXPECT_EQ(dialog.FilterIndex(), 3);
  EXPECT_EQ(dialog.Files()->Count(), 1);
  // With the script used up the next dialog is cancelled too, and recorded.
  EXPECT_FALSE(dialog.Execute(nullptr));
  EXPECT_EQ(script.Requests().size(), 2u);
  // A cancelled dialog remembers no folder, so after two of them the entry is still empty.
  EXPECT_EQ(LastFileDialogFolder(TFileDialogKind::Open), u"");
}

TEST_F(FileDialogs, StartFolderIsTheGivenOneElseTheKindsLastElseHome) {
  TTempFolder a, b;
  TFileDialogScript script;
  TOpenDialog open(nullptr);
  TSaveDialog save(nullptr);
  // Nothing remembered and no folder: home.
  script.Choose({a.WSub("one.jpg")});
  ASSERT_TRUE(open.Execute(nullptr));
  EXPECT_EQ(script.Last().Folder, home_.WPath());
  // The open kind remembers a; save does not share it.
  script.Cancel();
  // The result is not checked, as only the request matters here.
  save.Execute(nullptr);
  EXPECT_EQ(script.Last().Kind, TFileDialogKind::Save);
  EXPECT_EQ(script.Last().Folder, home_.WPath());
  script.Cancel();
  open.Execute(nullptr);
  EXPECT_EQ(script.Last().Folder, a.WPath());
  // A missing InitialDir falls back the same way; a given one wins.
  open.SetInitialDir(a.WSub("gone"));
  // Cancelling leaves the remembered folder alone, so a is still the one to fall back to.
  script.Cancel();
  open.Execute(nullptr);
  EXPECT_EQ(script.Last().Folder, a.WPath());
  // Folder a is still remembered at this point, so a request for b can only come from InitialDir.
  open.SetInitialDir(b.WPath());
  script.Cancel();
  open.Execute(nullptr);
  EXPECT_EQ(script.Last().Folder, b.WPath());
}

TEST_F(FileDialogs, FolderDialogRequestAndAnswer) {
  TTempFolder root;
  // Creates both in and in/deeper; the folder called missing in the table is never made.
  std::filesystem::create_directories(root.Sub("in/deeper"));
  TTempFolder outside;
  struct TCase {
    UnicodeString Start, Root;
    UnicodeString ExpectedFolder;
  };
  const TCase cases[] = {
      {root.WSub("in/deeper"), u"", root.WSub("in/deeper")},
      {root.WSub("missing"), u"", home_.WPath()},               // a missing folder is dropped
      {outside.WPath(), root.WSub("in"), root.WSub("in")},       // never above the root
      {root.WSub("in/deeper/"), root.WSub("in"), root.WSub("in/deeper")},
  };
  TFileDialogScript script;
  for (const TCase& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Start));
    TFolderDialog dialog(nullptr);
    dialog.SetCaption(u"Output folder");
    dialog.SetTitle(u"Choose where the movie goes");
    dialog.SetFolder(c.Start);
    dialog.SetRoot(c.Root);
    dialog.SetOptions({foEditBox, foValidate});
    // Each row is cancelled so that no folder is remembered, which could otherwise replace home as
    // the fallback of a later row. It also shows that Folder keeps the text it was given, even
    // where the request had to use another folder.
    script.Cancel();
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.Folder(), c.Start);
    const TFileDialogRequest r = script.Last();
    EXPECT_EQ(r.Kind, TFileDialogKind::Folder);
    // The names cross over: the dialog's Caption becomes the request's Title, and its Title
    // becomes the request's Text.
    EXPECT_EQ(r.Title, u"Output folder");
    EXPECT_EQ(r.Text, u"Choose where the movie goes");
    EXPECT_EQ(r.Folder, c.ExpectedFolder);
    EXPECT_EQ(r.FolderOptions, (TFolderOptions{foEditBox, foValidate}));
  }
  TFolderDialog dialog(nullptr);
  script.Choose({outside.WPath()});
  ASSERT_TRUE(dialog.Execute(nullptr));
  EXPECT_EQ(dialog.Folder(), outside.WPath());
  // A folder dialog remembers the chosen folder itself, whereas a file dialog remembers the folder
  // holding the file.
  EXPECT_EQ(LastFileDialogFolder(TFileDialogKind::Folder), outside.WPath());
}

TEST_F(FileDialogs, RegisteredWindowAnswersWithoutAScriptAndNothingIsCancelled) {
  TOpenDialog dialog(nullptr);
  // Keeps the window registered so far for the last line to put back. The checks in between are
  // all EXPECT, because an ASSERT would leave the test before that line.
  TFileDialogWindow before = SetFileDialogWindow(nullptr);
  EXPECT_FALSE(dialog.Execute(nullptr));  // no window: cancelled
  int shown = 0;
  SetFileDialogWindow([&](const TFileDialogRequest& request, TFileDialogAnswer& answer) {
    ++shown;
    // The answer is built on the folder of the request, so the file name checked below also proves
    // that the dialog started at home.
    answer.Files = {request.Folder + u"/picked.png"};
    answer.ReadOnly = true;
    return true;
  });
  EXPECT_TRUE(dialog.Execute(nullptr));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(dialog.FileName(), home_.WPath() + u"/picked.png");
  EXPECT_TRUE(dialog.Options().Contains(ofReadOnly));
  {
    // A script stands in front of the window while it lives; nested ones too.
    TFileDialogScript outer;
    {
      // The inner script has no answers, so it cancels the dialog and records it. Once it is gone
      // the outer one answers again, and its single request shows that the inner dialog never
      // reached it.
      TFileDialogScript inner;
      EXPECT_FALSE(dialog.Execute(nullptr));
      EXPECT_EQ(inner.Requests().size(), 1u);
    }
    outer.Choose({u"/x/y.png"});
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(outer.Requests().size(), 1u);
  }
  // Still 1: neither script passed its dialogs on to the window.
  EXPECT_EQ(shown, 1);
  // An OK without files counts as cancelled.
  SetFileDialogWindow([](const TFileDialogRequest&, TFileDialogAnswer&) { return true; });
  EXPECT_FALSE(dialog.Execute(nullptr));
  SetFileDialogWindow(std::move(before));
}

}  // namespace
