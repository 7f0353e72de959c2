/*
 * Checks the wide-string file layer against a real Linux file system: path splitting, command-line
 * parsing, file attributes, locks, copies and moves, folder search, temporary names, file times,
 * folder deletion and known folders. Pure string functions run through tables of inputs and
 * expected results. Tests that touch the disk derive from one fixture that gives them a folder of
 * their own, and put files there with raw UTF-8 paths before calling the UTF-16 functions on the
 * same names. The command line, the sleep hook of the folder deletion and the environment are
 * process-wide state, so a test that changes the first two has to put them back.
 */
#include "core/WideFileUtils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivoVersion.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/KnownFolders.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

// UTF-8 for readable failure messages.
std::string N(const UnicodeString& s) { return UTF8Encode(s); }

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir : public ::testing::Test {
protected:
  // Path of a name inside the folder, UTF-8 and UTF-16.
  std::string Sys(const std::string& rel) const { return folder_.Sub(rel); }
  UnicodeString W(const std::string& rel) const { return folder_.WSub(rel); }
  UnicodeString Root() const { return folder_.WPath(); }

  TTempFolder folder_{"lumivo-wfu"};
  // Must stay declared after folder_: members are initialised in declaration order, and this one
  // is read from folder_.
  const std::string root_ = folder_.Path();
};

// ---- Path functions ---------------------------------------------------------------

TEST(WidePaths, SplittersTakeBothDelimitersAndKeepTheRoot) {
  // The path keeps its last delimiter and the dir drops it, except at the root, where dropping it
  // would leave nothing. An extension counts only after the last delimiter: "/my.folder\noext" has
  // none, because its dot belongs to the folder.
  struct Case {
    UnicodeString in, path, dir, name, ext;
  } cases[] = {
      {u"/a/b/c.txt", u"/a/b/", u"/a/b", u"c.txt", u".txt"},
      {u"/", u"/", u"/", u"", u""},
      {u"/a", u"/", u"/", u"a", u""},
      {u"a/", u"a/", u"a", u"", u""},
      {u"Resource\\Lang\\x.dat", u"Resource\\Lang\\", u"Resource\\Lang", u"x.dat", u".dat"},
      {u"/my.folder\\noext", u"/my.folder\\", u"/my.folder", u"noext", u""},
      {u"archive.tar.gz", u"", u"", u"archive.tar.gz", u".gz"},
      {u"/home/.profile", u"/home/", u"/home", u".profile", u".profile"},
      {u"a:b.c", u"", u"", u"a:b.c", u".c"},  // ":" is an ordinary character here
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.in));
    EXPECT_EQ(N(WideExtractFilePath(c.in)), N(c.path));
    EXPECT_EQ(N(WideExtractFileDir(c.in)), N(c.dir));
    EXPECT_EQ(N(WideExtractFileName(c.in)), N(c.name));
    EXPECT_EQ(N(WideExtractFileExt(c.in)), N(c.ext));
  }
}

// Only the last dot of the name part is replaced: "a\b.c.d" with an empty extension becomes
// "a\b.c". In "/a.d/b" the dot lies in the folder, so the new extension is appended instead.
TEST(WidePaths, ChangeExtAndTrailingDelimiters) {
  struct {
    UnicodeString in, ext, out;
  } changes[] = {
      {u"/a/b.txt", u".xml", u"/a/b.xml"},
      {u"/a.d/b", u".xml", u"/a.d/b.xml"},
      {u"a\\b.c.d", u"", u"a\\b.c"},
      {u"x", u".y", u"x.y"},
  };
  for (const auto& c : changes) EXPECT_EQ(N(WideChangeFileExt(c.in, c.ext)), N(c.out)) << N(c.in);

  // A backslash already at the end counts as the delimiter and no slash is added after it. The
  // empty path gains a "/", and the root keeps its own even when the delimiter is to be excluded.
  struct {
    UnicodeString in, included, excluded;
  } trails[] = {
      {u"", u"/", u""},
      {u"/a", u"/a/", u"/a"},
      {u"/a/", u"/a/", u"/a"},
      {u"a\\", u"a\\", u"a"},
      {u"/", u"/", u""},
  };
  for (const auto& c : trails) {
    EXPECT_EQ(N(WideIncludeTrailingBackslash(c.in)), N(c.included)) << N(c.in);
    EXPECT_EQ(N(WideExcludeTrailingBackslash(c.in)), N(c.excluded)) << N(c.in);
  }
}

// Positions count from 1 and 0 means not found: in "a/b.c" the dot is the fourth character, so it
// wins over the slash at 2.
TEST(WidePaths, LastDelimiterNeverMatchesNul) {
  EXPECT_EQ(WideLastDelimiter(u"./", u"a/b.c"), 4);
  EXPECT_EQ(WideLastDelimiter(u"/", u"abc"), 0);
  // The explicit lengths keep the NULs inside the strings. The text has a NUL at position 4 and a
  // dot at 2, so a search that matched NUL would answer 4.
  const UnicodeString delims(u"\0.", 2);
  const UnicodeString text(u"a.b\0", 4);
  EXPECT_EQ(WideLastDelimiter(delims, text), 2);
}

TEST(WidePaths, ExpandFileNameFoldsDotsWithoutTouchingTheDisk) {
  // With a null buffer, glibc allocates the result itself, which is why it is released with free
  // once converted.
  char* cwd = getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  const UnicodeString here = UTF8ToString(cwd);
  std::free(cwd);
  // Double delimiters collapse, ".." at the root stays at the root, and a trailing delimiter
  // survives. Relative names are joined to the current folder; the root needs its own branch, or
  // the expected text would begin with "//".
  struct {
    UnicodeString in, out;
  } cases[] = {
      {u"/a/./b/../c", u"/a/c"},
      {u"/../x", u"/x"},
      {u"//a//b/", u"/a/b/"},
      {u"\\no\\such\\..\\place", u"/no/place"},
      {u"/a/b/..", u"/a"},
      {u"sub/f.txt", here == u"/" ? u"/sub/f.txt" : here + u"/sub/f.txt"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(N(WideExpandFileName(c.in)), N(c.out)) << N(c.in);

  // The return value is the length of the full path, 10 for "/ab/cd.txt". The file part is a
  // position counted from 1, so "cd.txt" starts at 5, and 0 says that the path ends in a delimiter
  // and names no file.
  UnicodeString full;
  int filePart = -1;
  EXPECT_EQ(WideGetFullPathName(u"/ab/cd.txt", full, &filePart), 10u);
  EXPECT_EQ(filePart, 5);
  EXPECT_EQ(WideGetFullPathName(u"/ab/", full, &filePart), 4u);
  EXPECT_EQ(filePart, 0);
}

TEST(WidePaths, IsValidFileName) {
  // The name with a NUL is built with its length, 3; taken as a plain literal it would end after
  // "a" and be a valid name.
  struct {
    UnicodeString name;
    bool valid;
  } cases[] = {
      {u"", false},
      {u"photo 01.jpg", true},
      {u"a\bb", true},  // backspace is let through
      {u"a\tb", false},
      {UnicodeString(u"a\0b", 3), false},
      {u"a\x1F", false},
      {u"a?b", false},
      {u"a*b", false},
      {u"a/b", false},
      {u"a\\b", false},
      {u"a:b", false},
      {u"a<b", false},
      {u"a>b", false},
      {u"a|b", false},
      {u"a\"b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << N(c.name);
}

TEST(WidePaths, ImageTypesAndGraphicExtensions) {
  // Type 2 is also the answer for unknown or absent extensions, so the type alone does not show
  // that a file is a picture: "a.txt" gives 2 and is no graphic. The reverse also occurs, as
  // "a.jp2" has type 5 of its own yet is not counted as a graphic extension.
  struct {
    UnicodeString name;
    Integer type;
    bool graphic;
  } cases[] = {
      {u"a.bmp", 1, true},   {u"a.DIB", 1, true},   {u"a.jpg", 2, true},   {u"a.JPEG", 2, true},
      {u"a.jpe", 2, true},   {u"a.gif", 3, true},   {u"a.Png", 4, true},   {u"a.jp2", 5, false},
      {u"a.TIF", 6, true},   {u"a.tiff", 6, true},  {u"a.ico", 7, true},   {u"a.wmf", 8, true},
      {u"a.EMF", 9, true},   {u"a.JFIF", 2, true},  {u"a.jp", 2, false},   {u"a.txt", 2, false},  {u"noext", 2, false},  {u"dir.png\\x", 2, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetImageTypeByExt(c.name), c.type) << N(c.name);
    EXPECT_EQ(IsGraphicFileExt(c.name), c.graphic) << N(c.name);
  }
}

// ---- Command line ------------------------------------------------------------------

std::vector<std::string> Params() {
  // Collects the parameters from 1 up to the count, leaving out index 0, which stands for the
  // executable.
  std::vector<std::string> out;
  for (int i = 1; i <= WideParamCount(); ++i) out.push_back(N(WideParamStr(i)));
  return out;
}

// The first token is the program and is dropped, quoted or not. Quotes may open inside a word and
// only protect blanks, so a"b c"d is the single parameter "ab cd". An empty pair followed by more
// text yields no parameter, and an unclosed quote runs to the end of the line.
TEST(WideCommandLine, TokenizerTable) {
  // Longer than the limit on one parameter: of the 9000 characters the table expects 8192 back.
  const UnicodeString longWord(9000, u'x');
  struct {
    UnicodeString line;
    std::vector<std::string> params;
  } cases[] = {
      {u"prog \"/my photos/a.jpg\" word", {"/my photos/a.jpg", "word"}},
      {u"\"/opt/my app/prog\" a  b", {"a", "b"}},
      {u"prog a\"b c\"d", {"ab cd"}},
      {u"prog \"\" x", {"x"}},
      {u"prog \"open to the end", {"open to the end"}},
      {u"prog\ta\r\nb", {"a", "b"}},
      {u"prog", {}},
      {u"", {}},
      {u"prog x \"", {"x"}},  // a lone quote is an empty token: the list ends there
      {u"prog " + longWord, {std::string(8192, 'x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.line.substr(0, 40)));
    WideSetCommandLineText(c.line);
    EXPECT_EQ(Params(), c.params);
    // Asking one past the last parameter gives an empty string, not an error.
    EXPECT_EQ(N(WideParamStr(WideParamCount() + 1)), "");
  }
  // The text set above outlives the test, so it is cleared here; otherwise later tests in the same
  // process would read the last row.
  WideSetCommandLine(0, nullptr);
}

TEST(WideCommandLine, ParamZeroIsThisExecutableAndArgvIsKept) {
  // Read before any arguments are set, to compare with the answer after argv has been replaced.
  const UnicodeString exe = WideParamStr(0);
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe[0], u'/');
  // Ties the test to the name of its binary: if the test program is renamed, this literal has to
  // change too.
  EXPECT_EQ(N(WideExtractFileName(exe)), "test_files");

  // Writable arrays rather than literals, because argv is an array of char*. The first entry
  // differs from the real path on purpose, to show that parameter 0 does not come from argv.
  char arg0[] = "whatever";
  char arg1[] = "caf\xC3\xA9";
  char arg2[] = "";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  WideSetCommandLine(3, argv);
  // Three entries minus the program name. The empty last argument still counts here, unlike an
  // empty pair of quotes in a command line given as text.
  EXPECT_EQ(WideParamCount(), 2);
  EXPECT_EQ(WideParamStr(1), u"caf\u00E9");
  EXPECT_EQ(WideParamStr(0), exe);
  WideSetCommandLine(0, nullptr);
}

// A parameter matches when its first character is in the prefix set and the switch name follows;
// whatever comes after the name is the value. With "-a -ab1 -ab2" and the switch "ab", "-a" is too
// short, "-ab1" matches, and the value is "1".
TEST(WideCommandLine, FindSwitchTable) {
  struct {
    UnicodeString line, sw, chars;
    bool ignoreCase, found;
    UnicodeString value;
  } cases[] = {
      {u"p /makelangres:/data/lang.xml", u"MakeLangRes", u"-/", true, true, u":/data/lang.xml"},
      {u"p /makelangres:/data/lang.xml", u"MakeLangRes", u"-/", false, false, u""},
      {u"p -MakeFormRes", u"MakeLangRes", u"-/", true, false, u""},
      {u"p +MakeLangRes", u"MakeLangRes", u"-/", true, false, u""},
      {u"p xMakeLangRes=1", u"MakeLangRes", u"", false, true, u"=1"},  // no prefix set: any first character
      {u"p -a -ab1 -ab2", u"ab", u"-", false, true, u"1"},            // first match wins
      {u"p", u"x", u"-", true, false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.line) + " / " + N(c.sw));
    WideSetCommandLineText(c.line);
    // Compared only when the switch is found, so the table does not settle what the value holds
    // after a miss.
    UnicodeString value = u"unchanged";
    EXPECT_EQ(WideFindCmdLineSwitch(c.sw, c.chars, c.ignoreCase, value), c.found);
    if (c.found) {
      EXPECT_EQ(N(value), N(c.value));
    }
  }
  WideSetCommandLine(0, nullptr);
}

// ---- Program folder and version ------------------------------------------------------

TEST(WideProgramFolder, PathsAreBesideTheExecutable) {
  // Ends with a delimiter, so names can be appended directly. The expected results also show
  // backslashes in the relative part turned into slashes.
  const UnicodeString folder = WideExtractFilePath(WideParamStr(0));
  EXPECT_EQ(AppRelativePath(u"x.dat"), folder + u"x.dat");
  EXPECT_EQ(ExeFolderPath(u"Resource\\x.dat"), folder + u"Resource/x.dat");
  UnicodeString sub, path;
  AppRelativeSubPath(u"Resource\\Lang", u"x.dat", sub, path);
  EXPECT_EQ(sub, folder + u"Resource/Lang");
  EXPECT_EQ(path, folder + u"Resource/Lang/x.dat");
}

class WideVersion : public TempDir {};

TEST_F(WideVersion, OnlyOurOwnFilesCarryTheBuildVersion) {
  const UInt64 expected = (UInt64(LUMIVO_VERSION_MAJOR) << 48) | (UInt64(LUMIVO_VERSION_MINOR) << 32) |
                          (UInt64(LUMIVO_VERSION_PATCH) << 16) | UInt64(LUMIVO_VERSION_BUILD);
  EXPECT_EQ(GetFileVersion64(WideParamStr(0)), expected);
  EXPECT_EQ(GetFileVersion64(AppRelativePath(u"liblumivo_core.so")), expected);

  WriteBytes(Sys("liblumivo_core.so"), "not ours");
  EXPECT_EQ(GetFileVersion64(W("liblumivo_core.so")), 0u);  // same name, another folder
  EXPECT_EQ(GetFileVersion64(W("missing")), 0u);
  EXPECT_EQ(GetFileVersion64(u""), 0u);

  // Starts at a value other than 0, so that the 0 expected below proves the call wrote it.
  DWORD handle = 7;
  EXPECT_EQ(WideGetFileVersionInfoSize(WideParamStr(0), handle), sizeof(TVSFixedFileInfo));
  EXPECT_EQ(handle, 0u);
  // Four bytes cannot hold the version record, so the call must report failure rather than fill
  // part of it.
  char small[4];
  EXPECT_FALSE(WideGetFileVersionInfo(WideParamStr(0), 0, sizeof small, small));
}

// ---- Files and folders ---------------------------------------------------------------

class WideFiles : public TempDir {};

TEST_F(WideFiles, AttributesAndExistenceAcceptBackslashes) {
  ASSERT_TRUE(WideCreateDir(W("sub")));
  WriteBytes(Sys("sub/x.dat"), "x");
  WriteBytes(Sys(".hidden"), "");
  WriteBytes(Sys("ro"), "");
  // Takes away every write bit, which is what the read-only attribute expected below is derived
  // from.
  chmod(Sys("ro").c_str(), 0444);
  WriteBytes(Sys("caf\xC3\xA9 \xE2\x82\xAC.txt"), "");

  EXPECT_EQ(WideFileGetAttr(W("sub")), faDirectory);
  EXPECT_EQ(WideFileGetAttr(W("sub/x.dat")), faArchive);
  EXPECT_EQ(WideFileGetAttr(W(".hidden")), faArchive | faHidden);
  EXPECT_EQ(WideFileGetAttr(W("ro")), faArchive | faReadOnly);
  // Attributes are bit flags and -1 has all of them set, so a caller has to compare with -1 before
  // testing a single flag.
  EXPECT_EQ(WideFileGetAttr(W("missing")), -1);

  EXPECT_TRUE(WideFileExists(Root() + u"\\sub\\x.dat"));
  EXPECT_TRUE(WideFileExists(Root() + u"/caf\u00E9 \u20AC.txt"));
  EXPECT_FALSE(WideFileExists(W("sub")));
  EXPECT_TRUE(WideDirectoryExists(Root() + u"\\sub\\"));
  EXPECT_FALSE(WideDirectoryExists(W("sub/x.dat")));
  // The empty path is answered with false, and a folder is not a file any more than a file is a
  // folder.
  EXPECT_FALSE(WideFileExists(u""));

  // The order matters: the first call deletes the file, the repeat fails because it is gone, and
  // by then the folder is empty and can be removed.
  EXPECT_TRUE(WideDeleteFile(W("sub/x.dat")));
  EXPECT_FALSE(WideDeleteFile(W("sub/x.dat")));
  EXPECT_TRUE(WideRemoveDir(W("sub")));
  EXPECT_FALSE(WideDirectoryExists(W("sub")));
}

// A file on disk under a name that is not UTF-8 (bytes of an older
// character set) is listed with U+FFFD for each byte that is not text, and
// cannot be opened by that path: its name, not its absence, is why.
TEST_F(WideFiles, ANameThatIsNotTextIsToldFromAMissingFile) {
  // The second column is what a listing would show for the first. The two bytes C0 AF appear as
  // one U+FFFD. A real U+FFFD in a name is valid text and opens normally, and the mark alone
  // proves nothing: the last two rows have it, but no file on disk matches, so the name counts as
  // missing.
  const struct {
    const char* onDisk;  // nullptr: nothing written
    const char* asked;   // the name the program holds, UTF-8
    bool exists, notText;
  } cases[] = {
      {"caf\xE9.jpg", "caf\xEF\xBF\xBD.jpg", false, true},                      // Latin-1 "é"
      {"\xE9t\xE9 \xE0 Paris.jpg", "\xEF\xBF\xBDt\xEF\xBF\xBD \xEF\xBF\xBD Paris.jpg", false, true},
      {"\xC3(.jpg", "\xEF\xBF\xBD(.jpg", false, true},                          // a sequence cut short
      {"\xC0\xAF.jpg", "\xEF\xBF\xBD.jpg", false, true},                          // an overlong "/"
      {"caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg", true, false},                     // UTF-8 "é"
      {"mark \xEF\xBF\xBD.jpg", "mark \xEF\xBF\xBD.jpg", true, false},        // U+FFFD written as text
      {nullptr, "gone \xEF\xBF\xBD.jpg", false, false},                         // missing
      {"na\xEFve.jpg", "other \xEF\xBF\xBD.jpg", false, false},                // another name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    // A new folder for each row, so a file left by an earlier row cannot be taken for the one
    // asked about.
    const TTempFolder folder("lumivo-names");
    if (c.onDisk) WriteBytes(folder.Sub(c.onDisk), "x");
    const UnicodeString asked = folder.WSub(std::string(c.asked));
    EXPECT_EQ(WideFileExists(asked), c.exists);
    EXPECT_EQ(WideFileNameIsNotText(asked), c.notText);
  }
}

// All the handles belong to this one process, so the refusals have to work between separate opens.
// Classic fcntl record locks, which are owned by the process, would not produce them.
TEST_F(WideFiles, OpenModesAndLocks) {
  const UnicodeString name = W("data.bin");
  int created = WideFileCreate(name);
  ASSERT_GE(created, 0);
  ASSERT_EQ(write(created, "abc", 3), 3);

  // Held without sharing: readers that deny writing and new creators are refused.
  EXPECT_TRUE(IsFileLocked(name));
  EXPECT_EQ(WideFileOpen(name, fmOpenRead | fmShareDenyWrite), -1);
  EXPECT_EQ(WideFileCreate(name), -1);
  EXPECT_EQ(ReadBytes(Sys("data.bin")), "abc");  // the refused creator truncated nothing
  // Locks bind only those who ask for one: opening with deny-none succeeds although the creator
  // still holds the file.
  int shared = WideFileOpen(name, fmOpenRead | fmShareDenyNone);
  EXPECT_GE(shared, 0);
  WideFileClose(shared);
  WideFileClose(created);
  EXPECT_FALSE(IsFileLocked(name));

  // Readers share; a writer waits for them.
  int r1 = WideFileOpen(name, fmOpenRead | fmShareDenyWrite);
  int r2 = WideFileOpen(name, fmOpenRead | fmShareDenyWrite);
  EXPECT_GE(r1, 0);
  EXPECT_GE(r2, 0);
  // Shared readers do not make a file count as locked; only an exclusive holder does, as the next
  // block shows.
  EXPECT_FALSE(IsFileLocked(name));
  // Denying only writers is still not enough for a writer to join readers. The refusal is returned
  // as -1, and the readers' handles stay valid.
  EXPECT_EQ(WideFileOpen(name, fmOpenWrite | fmShareDenyWrite), -1);
  WideFileClose(r1);
  WideFileClose(r2);
  // An exclusive reader shuts out readers that lock too.
  int w = WideFileOpen(name, fmOpenRead | fmShareExclusive);
  EXPECT_GE(w, 0);
  EXPECT_TRUE(IsFileLocked(name));
  EXPECT_EQ(WideFileOpen(name, fmOpenRead | fmShareDenyWrite), -1);
  WideFileClose(w);

  EXPECT_EQ(WideFileOpen(name, 3), -1);                   // no such access mode
  EXPECT_EQ(WideFileOpen(name, 0x50), -1);                // no such sharing mode
  EXPECT_EQ(WideFileOpen(W("missing"), fmOpenRead), -1);
  EXPECT_EQ(WideFileOpen(Root(), fmOpenRead), -1);        // a folder is not a file
  EXPECT_FALSE(IsFileLocked(W("missing")));
  EXPECT_FALSE(IsFileLocked(u"  "));

  // The file still holds "abc" up to here, so the empty content read below comes from this call.
  int again = WideFileCreate(name);  // truncates when free
  ASSERT_GE(again, 0);
  WideFileClose(again);
  EXPECT_EQ(ReadBytes(Sys("data.bin")), "");
}

TEST_F(WideFiles, ForceDirectories) {
  // Mixes both delimiters and ends with one; three levels have to be made in one call.
  const UnicodeString deep = Root() + u"\\a\\b/c/";
  EXPECT_TRUE(WideForceDirectories(deep));
  EXPECT_TRUE(WideDirectoryExists(W("a/b/c")));

  // On many file systems the link count of a folder rises by one for each sub-folder, through its
  // "..", so an equal count shows that no folder was added.
  struct stat before {}, after {};
  ASSERT_EQ(stat(Sys("a/b").c_str(), &before), 0);
  EXPECT_TRUE(WideForceDirectories(W("a/b")));
  ASSERT_EQ(stat(Sys("a/b").c_str(), &after), 0);
  EXPECT_EQ(before.st_nlink, after.st_nlink);  // nothing made inside it

  WriteBytes(Sys("file"), "");
  // A plain file stands where a parent folder is needed, which gives false and not an exception.
  EXPECT_FALSE(WideForceDirectories(W("file/sub")));
  EXPECT_TRUE(WideForceDirectories(u"/"));

  // The empty path is the case that raises. A hand-written catch is used because both the message
  // and the error code are checked, which EXPECT_THROW alone cannot do.
  try {
    WideForceDirectories(u"");
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(N(e.Message()), "Unable to create directory");
    EXPECT_EQ(e.ErrorCode, 3);
  }
}

TEST_F(WideFiles, CopyFile) {
  WriteBytes(Sys("src.txt"), "payload");
  // Unlike the 0644 that a newly created file commonly gets under umask 022, so the comparison
  // below can tell a copied mode from a default one.
  chmod(Sys("src.txt").c_str(), 0640);
  ASSERT_TRUE(WideCreateDir(W("into")));

  // Into a folder: under the source's own name, mode kept.
  EXPECT_TRUE(WideCopyFile(W("src.txt"), W("into"), true));
  EXPECT_EQ(ReadBytes(Sys("into/src.txt")), "payload");
  struct stat st {};
  ASSERT_EQ(stat(Sys("into/src.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // FailIfExists refuses an existing target and leaves it alone.
  WriteBytes(Sys("dest.txt"), "old");
  EXPECT_FALSE(WideCopyFile(W("src.txt"), W("dest.txt"), true));
  EXPECT_EQ(ReadBytes(Sys("dest.txt")), "old");
  EXPECT_TRUE(WideCopyFile(W("src.txt"), W("dest.txt"), false));
  EXPECT_EQ(ReadBytes(Sys("dest.txt")), "payload");

  // Onto itself (by another spelling): refused, data intact.
  EXPECT_FALSE(WideCopyFile(W("src.txt"), Root() + u"\\into\\..\\src.txt", false));
  // Opening the target for truncation before noticing that both names mean one file would have
  // emptied the source.
  EXPECT_EQ(ReadBytes(Sys("src.txt")), "payload");

  EXPECT_FALSE(WideCopyFile(W("missing"), W("x"), false));
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(WideFileExists(W("x")));
}

TEST_F(WideFiles, MoveFileEx) {
  WriteBytes(Sys("a"), "A");
  WriteBytes(Sys("b"), "B");
  // POSIX rename replaces an existing target silently, so refusing without the flag takes a check
  // beyond the plain rename. Both files must keep their content, because the next move uses them.
  EXPECT_FALSE(WideMoveFileEx(W("a"), W("b"), 0));
  EXPECT_EQ(ReadBytes(Sys("a")), "A");
  EXPECT_EQ(ReadBytes(Sys("b")), "B");
  EXPECT_TRUE(WideMoveFileEx(W("a"), W("b"), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(WideFileExists(W("a")));
  EXPECT_EQ(ReadBytes(Sys("b")), "A");
  EXPECT_TRUE(WideMoveFileEx(W("b"), W("c"), 0));
  EXPECT_EQ(ReadBytes(Sys("c")), "A");
}

TEST_F(WideFiles, MoveAcrossFileSystemsCopiesWhenAllowed) {
  // /dev/shm is a file system of its own on most machines.
  struct stat here {}, shm {};
  // Two paths lie on different file systems when their device numbers differ. Without a second
  // writable one the test is skipped, since a plain rename would succeed and prove nothing.
  if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to move to";
  std::string pattern = "/dev/shm/lumivo-wfu-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so the string has to be writable and holds the real
  // folder name afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const UnicodeString target = UTF8ToString(pattern + "/moved");
  WriteBytes(Sys("f"), "F");

  // Without the copy flag the move fails and the source has to stay, as the next call moves the
  // same file.
  EXPECT_FALSE(WideMoveFileEx(W("f"), target, 0));
  EXPECT_TRUE(WideMoveFileEx(W("f"), target, MOVEFILE_COPY_ALLOWED));
  EXPECT_FALSE(WideFileExists(W("f")));
  EXPECT_EQ(ReadBytes(pattern + "/moved"), "F");
  // This folder lies outside the fixture's own, so it is removed by hand. The checks above are
  // EXPECTs, which do not leave the test early and skip this line.
  fs::remove_all(pattern);
}

// ---- Folder search ----------------------------------------------------------------

class WideFind : public TempDir {
protected:
  // The five-byte content is relied on by the size check in RecordAndErrors.
  void SetUp() override {
    TempDir::SetUp();
    for (const char* name : {"a.txt", "B.TXT", "c.dat", "noext", ".hidden"}) WriteBytes(Sys(name), "12345");
    ASSERT_TRUE(WideCreateDir(W("sub")));
  }
  // Runs a whole search and returns the names sorted by byte, so capitals come first and "B.TXT"
  // precedes "a.txt". The order of the search itself is therefore not tested here.
  std::vector<std::string> Names(const UnicodeString& mask, Integer attr) {
    std::vector<std::string> names;
    TWideSearchRec f;
    // A successful first call already delivers an entry, hence the do loop. Closing is needed only
    // on success; the check after it expects an empty handle on both paths.
    if (WideFindFirst(Root() + u"/" + mask, attr, f) == 0) {
      do names.push_back(N(f.Name));
      while (WideFindNext(f) == 0);
      WideFindClose(f);
    }
    EXPECT_FALSE(f.FindHandle);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(WideFind, MasksAndAttributeTable) {
  using V = std::vector<std::string>;
  // Ordinary files are listed whatever the attribute; its flags add folders, including "." and
  // "..", or hidden files. Masks ignore case, and "*.*" also takes names without a dot such as
  // "noext", whereas "?.d" does not match the longer extension of "c.dat".
  struct {
    UnicodeString mask;
    Integer attr;
    V names;
  } cases[] = {
      {u"*.txt", faAnyFile, V{"B.TXT", "a.txt"}},
      {u"*.TXT", 0, V{"B.TXT", "a.txt"}},
      {u"*.*", 0, V{"B.TXT", "a.txt", "c.dat", "noext"}},
      {u"*", faDirectory, V{".", "..", "B.TXT", "a.txt", "c.dat", "noext", "sub"}},
      {u"*", faHidden, V{".hidden", "B.TXT", "a.txt", "c.dat", "noext"}},
      {u"?.dat", faAnyFile, V{"c.dat"}},
      {u"?.d", faAnyFile, V{}},
      {u"NOEXT", 0, V{"noext"}},
      {u"nothing*", faAnyFile, V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(c.mask, c.attr), c.names) << N(c.mask);
}

// Whatever order the disk keeps them in, entries come by name: letters
// without case, a name before the longer names it begins, equal names but
// for case in code-unit order.
class WideFindOrder : public TempDir {};

TEST_F(WideFindOrder, EntriesComeInNameOrder) {
  // "b10" comes before "B2" because digits compare as characters, 1 before 2, not as numbers. "_x"
  // follows "Z" because letters compare as capitals: Z is 0x5A and the underscore 0x5F, while a
  // lowercase z, 0x7A, would come after it.
  for (const char* name : {"Z", "b10", "a", "_x", "B2", "c.dat", "A", "b1"}) WriteBytes(Sys(name), "1");
  std::vector<std::string> names;
  TWideSearchRec f;
  ASSERT_EQ(WideFindFirst(Root() + u"/*", 0, f), 0);
  do names.push_back(N(f.Name));
  while (WideFindNext(f) == 0);
  WideFindClose(f);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b1", "b10", "B2", "c.dat", "Z", "_x"}));
}

TEST_F(WideFind, RecordAndErrors) {
  // Last write 2021-03-04 05:06:08 local time.
  TDateTime written = EncodeDateTime(2021, 3, 4, 5, 6, 8, 0);
  ASSERT_TRUE(WideSetFileTimes(W("c.dat"), nullptr, nullptr, &written));
  TWideSearchRec f;
  ASSERT_EQ(WideFindFirst(Root() + u"\\c.*", 0, f), 0);
  EXPECT_EQ(N(f.Name), "c.dat");
  EXPECT_EQ(f.Size, 5);
  EXPECT_EQ(f.Attr, faArchive);
  // The DOS format packs the year from 1980, month, day, hour, minute and half the seconds: 41, 3,
  // 4, 5, 6 and 4 here, giving 1382295748. It has a resolution of two seconds, so the even 8
  // survives the halving.
  const Integer dos = ((2021 - 1980) << 25) | (3 << 21) | (4 << 16) | (5 << 11) | (6 << 5) | (8 / 2);
  EXPECT_EQ(f.Time, dos);
  EXPECT_EQ(f.FindData.LastWriteTime, DateTimeToFileTime(written));
  // The end of a search, a missing folder and a mask without matches all return ENOENT, so the
  // code alone does not tell them apart.
  EXPECT_EQ(WideFindNext(f), ENOENT);
  WideFindClose(f);
  WideFindClose(f);  // closing twice is harmless

  EXPECT_EQ(WideFindFirst(W("missing/*"), faAnyFile, f), ENOENT);
  EXPECT_FALSE(f.FindHandle);
  EXPECT_EQ(WideFindFirst(W("none.*"), faAnyFile, f), ENOENT);
  EXPECT_FALSE(f.FindHandle);
}

// ---- Temporary names, file times ------------------------------------------------------

class WideTemp : public TempDir {};

TEST_F(WideTemp, TempNames) {
  EXPECT_EQ(WideGetTempPath(), GetKnownFolder(kfTemp) + u"/");

  const UnicodeString first = WideGetTempFileName(Root(), u"abcdef", 0);
  // The same arguments must give another name, because the first call has already created its
  // file.
  const UnicodeString second = WideGetTempFileName(Root(), u"abcdef", 0);
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(N(WideExtractFilePath(first)), root_ + "/");
  EXPECT_EQ(N(WideExtractFileName(first)).substr(0, 3), "abc");
  EXPECT_EQ(N(WideExtractFileExt(first)), ".tmp");
  // Three characters of the prefix, four that vary and four for ".tmp"; the rest of "abcdef" is
  // cut off.
  EXPECT_EQ(WideExtractFileName(first).size(), 11u);
  struct stat st {};
  ASSERT_EQ(stat(N(first).c_str(), &st), 0);  // reserved by creating it
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A number other than 0 is written into the name in hex and no file is created, so here
  // uniqueness is left to the caller.
  EXPECT_EQ(N(WideGetTempFileName(Root(), u"ab", 0x1A2B)), root_ + "/ab1A2B.tmp");
  EXPECT_FALSE(WideFileExists(W("ab1A2B.tmp")));
  EXPECT_EQ(N(WideGetTempFileName(W("missing"), u"x", 0)), "");
}

TEST_F(WideTemp, FileTimesRoundTrip) {
  WriteBytes(Sys("f"), "");
  const TDateTime accessed = EncodeDateTime(2019, 12, 31, 23, 59, 58, 250);
  const TDateTime written = EncodeDateTime(2020, 6, 15, 12, 30, 0, 500);
  ASSERT_TRUE(WideSetFileTimes(W("f"), nullptr, &accessed, &written));
  TDateTime c = 0, a = 0, w = 0;
  ASSERT_TRUE(WideGetFileTimes(W("f"), c, a, w));
  // Dates are fractions of a day in floating point, so they are compared to within a millisecond,
  // about 1.16e-8 of a day, rather than for equality.
  const double oneMs = 1.0 / MSecsPerDay;
  EXPECT_NEAR(a, accessed, oneMs);
  EXPECT_NEAR(w, written, oneMs);
  EXPECT_NE(c, 0);

  // nil leaves a time as it is.
  const TDateTime later = EncodeDateTime(2022, 1, 2, 3, 4, 5, 0);
  // Linux offers no call to set a creation time, so only the access time is compared with the new
  // value; the write time must still be the earlier one.
  ASSERT_TRUE(WideSetFileTimes(W("f"), &later, &later, nullptr));
  ASSERT_TRUE(WideGetFileTimes(W("f"), c, a, w));
  EXPECT_NEAR(a, later, oneMs);
  EXPECT_NEAR(w, written, oneMs);

  EXPECT_FALSE(WideGetFileTimes(W("missing"), c, a, w));
  // Folders are refused for reading and for setting times, just like missing files.
  EXPECT_FALSE(WideGetFileTimes(Root(), c, a, w));
  EXPECT_FALSE(WideSetFileTimes(Root(), nullptr, &later, &later));
  EXPECT_FALSE(WideSetFileTimes(W("missing"), nullptr, &later, &later));

  EXPECT_NEAR(FileTimeToLocalDateTime(DateTimeToFileTime(written)), written, oneMs);
  // Times that cannot be converted give 0: a negative file time, and a date before 1601, where
  // file times begin.
  EXPECT_EQ(FileTimeToLocalDateTime(-1), 0);
  EXPECT_EQ(DateTimeToFileTime(EncodeDate(1500, 1, 1)), 0);
}

// ---- Deleting folders -------------------------------------------------------------

class WideDelete : public TempDir {
protected:
  void TearDown() override {
    // The hook is process-wide and the tests below install lambdas that refer to their own local
    // variables. Left in place, it would point at dead variables once the test ends.
    SetWideDeleteFolderSleep(nullptr);
    TempDir::TearDown();
  }
};

TEST_F(WideDelete, RemovesTheTreeButNeverFollowsLinks) {
  // Outside the folder being deleted: must survive.
  ASSERT_TRUE(WideForceDirectories(W("outside/keep")));
  WriteBytes(Sys("outside/keep/precious"), "1");
  WriteBytes(Sys("outside/file"), "2");

  ASSERT_TRUE(WideForceDirectories(W("victim/a/b")));
  WriteBytes(Sys("victim/top"), "");
  WriteBytes(Sys("victim/a/b/deep"), "");
  // Three kinds of link inside the tree: to a folder, to a file and to nothing. Each must be
  // removed as a link, without entering or needing its target.
  ASSERT_EQ(symlink(Sys("outside/keep").c_str(), Sys("victim/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(Sys("outside/file").c_str(), Sys("victim/a/filelink").c_str()), 0);
  ASSERT_EQ(symlink("/nowhere", Sys("victim/a/b/dangling").c_str()), 0);

  // A link to a folder is not a folder to delete.
  ASSERT_EQ(symlink(Sys("outside").c_str(), Sys("link-to-outside").c_str()), 0);
  EXPECT_FALSE(WideDeleteFolder(W("link-to-outside"), 0, true));
  // With a trailing slash the system resolves the link to its target folder, so the delimiter has
  // to come off before asking whether the path is a link.
  EXPECT_FALSE(WideDeleteFolder(W("link-to-outside/"), 0, true));
  EXPECT_TRUE(WideDeleteFolderFiles(W("link-to-outside/"), true));  // nothing to do there
  EXPECT_EQ(ReadBytes(Sys("outside/file")), "2");

  EXPECT_TRUE(WideDeleteFolder(Root() + u"\\victim\\", 0, true));
  // symlink_status looks at the name itself; a plain exists would follow a link and could miss one
  // left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Sys("victim"))));
  EXPECT_EQ(ReadBytes(Sys("outside/keep/precious")), "1");
  EXPECT_EQ(ReadBytes(Sys("outside/file")), "2");

  EXPECT_FALSE(WideDeleteFolder(u"", 0, true));
  EXPECT_FALSE(WideDeleteFolder(W("outside/file"), 0, true));
  // Clearing an empty path succeeds because there is nothing to clear, while deleting one as a
  // folder fails above.
  EXPECT_TRUE(WideDeleteFolderFiles(u"", true));
}

TEST_F(WideDelete, FilesOnlyWithoutRecurse) {
  ASSERT_TRUE(WideForceDirectories(W("f/sub")));
  WriteBytes(Sys("f/one"), "");
  WriteBytes(Sys("f/sub/two"), "");
  // Reports success even though the sub-folder and its file remain, since they were not asked for.
  EXPECT_TRUE(WideDeleteFolderFiles(W("f"), false));
  EXPECT_FALSE(WideFileExists(W("f/one")));
  EXPECT_TRUE(WideFileExists(W("f/sub/two")));
}

TEST_F(WideDelete, RetriesWaitBetweenAttempts) {
  // Without Recurse a sub-folder stays, so the folder cannot be removed.
  ASSERT_TRUE(WideForceDirectories(W("busy/sub")));
  std::vector<Cardinal> waits;
  // Records the waits instead of sleeping, which would otherwise cost 1.5 seconds for three
  // retries of 500 ms.
  SetWideDeleteFolderSleep([&waits](Cardinal ms) { waits.push_back(ms); });
  EXPECT_FALSE(WideDeleteFolder(W("busy"), 3, false));
  EXPECT_EQ(waits, (std::vector<Cardinal>{500, 500, 500}));
  EXPECT_TRUE(WideDirectoryExists(W("busy")));

  // The obstacle goes away during the first wait: the second attempt succeeds.
  waits.clear();
  // Removes the sub-folder from inside the wait, so the folder can be deleted at the next attempt.
  // Five retries are allowed but only one wait may be recorded.
  SetWideDeleteFolderSleep([&](Cardinal ms) {
    waits.push_back(ms);
    rmdir(Sys("busy/sub").c_str());
  });
  EXPECT_TRUE(WideDeleteFolder(W("busy"), 5, false));
  EXPECT_EQ(waits.size(), 1u);
  EXPECT_FALSE(WideDirectoryExists(W("busy")));
}

// ---- Shell ---------------------------------------------------------------------------

class WideShell : public TempDir {};

TEST_F(WideShell, RefusesWithoutStartingAnything) {
  EXPECT_EQ(WideShellExecuteStr(nullptr, u"open", W("missing.pdf"), u"", u"", SW_SHOWNORMAL), SE_ERR_FNF);
  EXPECT_EQ(WideShellExecuteStr(nullptr, u"", u"", u"", u"", SW_SHOWNORMAL), SE_ERR_FNF);
  // This file exists, so the refusal below comes from the verb "print" and not from a missing
  // file.
  WriteBytes(Sys("doc.pdf"), "");
  EXPECT_EQ(WideShellExecuteStr(nullptr, u"print", W("doc.pdf"), u"", u"", SW_SHOWNORMAL), SE_ERR_NOASSOC);
  EXPECT_EQ(WideShellExecuteStr(nullptr, u"open", u"doc-missing.pdf", u"", Root(), SW_SHOWNORMAL), SE_ERR_FNF);
}

// ---- Known folders ------------------------------------------------------------------

class KnownFolders : public TempDir {};

TEST_F(KnownFolders, LumivoHomeReplacesHomeAndXdgVariables) {
  // The trailing slash is deliberate: the home folder comes back without it. The XDG values are
  // set to elsewhere so that a result taken from them would stand out.
  TEnvGuard home("LUMIVO_HOME", root_ + "/");
  TEnvGuard data("XDG_DATA_HOME", "/elsewhere/data");
  TEnvGuard cache("XDG_CACHE_HOME", "/elsewhere/cache");
  // The temporary folder still follows TMPDIR under the override, and it is returned although "t"
  // was never created.
  TEnvGuard tmp("TMPDIR", root_ + "/t/");
  EXPECT_EQ(N(GetKnownFolder(kfHome)), root_);
  EXPECT_EQ(N(GetKnownFolder(kfDocuments)), root_ + "/Documents");
  EXPECT_EQ(N(GetKnownFolder(kfUserAppData)), root_ + "/.local/share");
  EXPECT_EQ(N(GetKnownFolder(kfLocalAppData)), root_ + "/.local/share");
  EXPECT_EQ(N(GetKnownFolder(kfCommonAppData)), root_ + "/.local/share");
  EXPECT_EQ(N(GetKnownFolder(kfCache)), root_ + "/.cache");
  EXPECT_EQ(N(GetKnownFolder(kfTemp)), root_ + "/t");

  ASSERT_TRUE(WideForceDirectories(W(".config")));
  WriteBytes(Sys(".config/user-dirs.dirs"),
            "# written by xdg-user-dirs-update\n"
            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n");
  // The same call gave the default before the file was written, so the answer must not be
  // remembered between calls. Downloads has no entry in the file and falls back to its default
  // name.
  EXPECT_EQ(N(GetKnownFolder(kfDocuments)), root_ + "/Mes documents");
  EXPECT_EQ(N(GetKnownFolder(kfDesktop)), root_ + "/Desktop");
  EXPECT_EQ(N(GetKnownFolder(kfDownloads)), root_ + "/Downloads");
  EXPECT_EQ(N(GetKnownFolder(kfConfig)), root_ + "/.config");
  WriteBytes(Sys(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n");
  EXPECT_EQ(N(GetKnownFolder(kfDocuments)), "/srv/docs");
}

TEST_F(KnownFolders, XdgVariablesWithoutOverride) {
  TEnvGuard override("LUMIVO_HOME", std::nullopt);
  TEnvGuard home("HOME", root_);
  TEnvGuard config("XDG_CONFIG_HOME", std::nullopt);
  TEnvGuard data("XDG_DATA_HOME", "/xdg/data/");
  // The XDG rules ask for absolute paths, so this one is ignored and the default under the home
  // folder is used.
  TEnvGuard cache("XDG_CACHE_HOME", "relative/ignored");
  TEnvGuard tmp("TMPDIR", std::nullopt);
  EXPECT_EQ(N(GetKnownFolder(kfHome)), root_);
  EXPECT_EQ(N(GetKnownFolder(kfUserAppData)), "/xdg/data");
  EXPECT_EQ(N(GetKnownFolder(kfCommonAppData)), "/xdg/data");
  EXPECT_EQ(N(GetKnownFolder(kfCache)), root_ + "/.cache");
  EXPECT_EQ(N(GetKnownFolder(kfTemp)), "/tmp");
  EXPECT_EQ(N(GetKnownFolder(kfDocuments)), root_ + "/Documents");
  EXPECT_EQ(N(GetKnownFolder(kfConfig)), root_ + "/.config");
  // Set in the middle of the test to show that the variable is read again at each call.
  TEnvGuard otherConfig("XDG_CONFIG_HOME", "/xdg/config");
  EXPECT_EQ(N(GetKnownFolder(kfConfig)), "/xdg/config");
}

}  // namespace
