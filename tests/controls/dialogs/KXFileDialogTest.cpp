// The file dialog's window on the headless display with the default skin and
// the ENU texts: places from a home of the test's own (user folders and a
// file manager bookmark), the folder's entries, navigation by mouse and keys,
// the type filter, selecting with Ctrl and Shift, typed paths, thumbnails,
// new folders, the overwrite prompt, the folder dialog, and the modal run
// behind TOpenDialog and BrowseForFolder.
#include "controls/dialogs/KXFileDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "controls/ControlsTestSupport.h"
#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/lists/KXComCtrlsTree.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/MsgBoxAnswerer.h"
#include "TestSupport.h"
#include "core/BrowseForFolder.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/SelectDirectory.h"
#include "gdiplus/GdiPlus.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TEnvGuard;
using testsupport::TTempFolder;
using testsupport::WriteBytes;

// Each element becomes a UnicodeString before the call returns, so the c_str() of a temporary can
// be passed in the braces: the temporary lives to the end of the full expression.
std::vector<UnicodeString> W(std::initializer_list<const char16_t*> items) {
  return std::vector<UnicodeString>(items.begin(), items.end());
}

bool WritePicture(const std::string& path, ARGB colour) {
  // GDI+ does not copy a caller's scan buffer, so the pixels have to outlive the bitmap built over
  // them. One row is 64 * 4 = 256 bytes, the stride passed below.
  std::vector<ARGB> pixels(64 * 48, colour);
  GpBitmap* bmp = nullptr;
  if (GdipCreateBitmapFromScan0(64, 48, 64 * 4, PixelFormat32bppARGB,
                                reinterpret_cast<const std::uint8_t*>(pixels.data()), &bmp) != Ok)
    return false;
  // The result is kept rather than returned at once, so the bitmap is disposed of when saving
  // fails too.
  const bool ok = GdipSaveImageToFile(bmp, UTF8ToString(path).c_str(), &EncoderClsidPNG, nullptr) == Ok;
  GdipDisposeImage(bmp);
  return ok;
}

// ---- Places, entries and typed names ----------------------------------------------------------------

class FileDialogHome : public ::testing::Test {
protected:
  // The expected captions, such as "Home" and "Desktop", are ENU texts, so the language has to be
  // loaded and selected before places are read.
  void SetUp() override {
    LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
  }
  // The order of these two members matters: homeEnv reads home.Path() while it is constructed, and
  // it is destroyed before the folder it points to.
  TTempFolder home;
  TEnvGuard homeEnv{"LUMIVO_HOME", home.Path()};
};

// Three sources merge into one list: the home folder, the user folders that exist, and the
// bookmarks. Music and Pictures are bookmarked as well, but appear once, with their user folder
// icons. Only "Trips 2026" is left to come out as a bookmark.
TEST_F(FileDialogHome, PlacesAreHomeTheUserFoldersThatExistAndLocalBookmarks) {
  fs::create_directories(home.Sub("Pictures"));
  fs::create_directories(home.Sub("Bureau"));
  fs::create_directories(home.Sub("Trips 2026"));
  fs::create_directories(home.Sub("Music"));  // also bookmarked: listed once
  // Only the desktop is redirected here, and its $HOME has to expand to the test's home. Music and
  // Pictures have no entry and are still expected under their usual names.
  WriteBytes(home.Sub(".config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  const std::string h = home.Path();
  // Each line is a URI, optionally followed by a space and a label. Of the six, the sftp, missing
  // and NUL ones are dropped. "Trips%202026" has to be decoded to match the folder on disk, and
  // the last line loses both its "localhost" host and its trailing slash.
  WriteBytes(home.Sub(".config/gtk-3.0/bookmarks"),
             "file://" + h + "/Trips%202026 Holidays\n"
             "file://" + h + "/Music\n"
             "sftp://server/photos Server\n"
             "file://" + h + "/gone Gone\n"
             "file://" + h + "/Music%00/etc Nul\n"  // a NUL in a folder name: dropped
             "file://localhost" + h + "/Pictures/\n");
  const std::vector<TFileDialogPlace> places = FileDialogPlaces();
  struct TExpected {
    const char16_t* Caption;
    std::string Folder;
    TPlaceIcon Icon;
  };
  const TExpected expected[] = {
      {u"Home", h, TPlaceIcon::Home},
      {u"Desktop", h + "/Bureau", TPlaceIcon::Desktop},
      {u"Music", h + "/Music", TPlaceIcon::Music},
      {u"Pictures", h + "/Pictures", TPlaceIcon::Pictures},
      {u"Holidays", h + "/Trips 2026", TPlaceIcon::Bookmark},
  };
  // A fatal check, because the loop below indexes expected with the positions of places.
  ASSERT_EQ(places.size(), std::size(expected));
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].Caption, expected[i].Caption) << i;
    EXPECT_EQ(UTF8Encode(places[i].Folder), expected[i].Folder) << i;
    EXPECT_EQ(places[i].Icon, expected[i].Icon) << i;
  }
  // Read alone, the file gives its local folders that exist, labelled or named.
  const std::vector<TFileDialogPlace> bookmarks = ReadGtkBookmarks(home.WSub(".config/gtk-3.0/bookmarks"));
  // Holidays, Music and Pictures, in file order. Music and Pictures are kept here because the user
  // folders play no part when the bookmarks are read alone; having no label, they are named after
  // their folder.
  ASSERT_EQ(bookmarks.size(), 3u);
  EXPECT_EQ(bookmarks[1].Caption, u"Music");
  EXPECT_EQ(bookmarks[2].Caption, u"Pictures");
  // A bookmarks file that does not exist gives an empty list, not an error.
  EXPECT_TRUE(ReadGtkBookmarks(home.WSub("missing")).empty());
}

// Folders come first, and each group is sorted without regard to case: by plain character codes
// "Zeta" would precede "alpha" and "C.jpg" would precede "a.png". Names with a leading dot are
// left out, files and folders alike.
TEST_F(FileDialogHome, EntriesAreFoldersThenMatchingFilesByNameWithoutHiddenOnes) {
  // "Zeta/x", "alpha/y" and ".git/z" are written for the sake of their folders; the test relies on
  // WriteBytes creating them.
  for (const char* f : {"b.JPG", "a.png", "C.jpg", "notes.txt", ".hidden.jpg", "Zeta/x", "alpha/y", ".git/z"})
    WriteBytes(home.Sub(f), "x");
  // A link to a folder is listed as a folder. The dangling link is missing from every expected
  // list, even the one without a filter.
  fs::create_directory_symlink(home.Sub("alpha"), home.Sub("link"));
  fs::create_symlink(home.Sub("nowhere"), home.Sub("dangling.jpg"));
  // Captions and patterns alternate, so this text gives two filters. The cases below point into
  // this vector, which must stay unchanged while they are used.
  const std::vector<TFileFilter> filters = ParseFileFilter(u"Pictures|*.jpg;*.png|Text|*.txt");
  struct TCase {
    const TFileFilter* Filter;
    bool Files;
    std::vector<UnicodeString> Names;
  };
  const TCase cases[] = {
      {&filters[0], true, W({u"alpha/", u"link/", u"Zeta/", u"a.png", u"b.JPG", u"C.jpg"})},
      {&filters[1], true, W({u"alpha/", u"link/", u"Zeta/", u"notes.txt"})},
      {nullptr, true, W({u"alpha/", u"link/", u"Zeta/", u"a.png", u"b.JPG", u"C.jpg", u"notes.txt"})},
      {nullptr, false, W({u"alpha/", u"link/", u"Zeta/"})},
  };
  for (const TCase& c : cases) {
    std::vector<UnicodeString> names;
    // The added slash lets one list of names check the order and the kind of each entry together.
    for (const TFolderEntry& e : ListFolderEntries(home.WPath(), c.Filter, c.Files))
      names.push_back(e.Name + (e.Folder ? u"/" : u""));
    EXPECT_EQ(names, c.Names);
  }
  EXPECT_TRUE(ListFolderEntries(home.WSub("missing"), nullptr, true).empty());
}

TEST(FileDialogNames, TypedPathsAndNameLists) {
  TEnvGuard homeEnv("LUMIVO_HOME", "/home/ann");
  struct TCase {
    const char16_t* Folder;
    const char16_t* Typed;
    const char16_t* Path;
  };
  // Typed text is joined to the folder unless it is absolute or starts with "~", then "." and ".."
  // are folded: "/p/q" with "../r/" becomes "/p/r", without the trailing slash. Climbing past the
  // top stops at "/", and blanks around the name are trimmed.
  const TCase cases[] = {
      {u"/p/q", u"a.jpg", u"/p/q/a.jpg"},        {u"/p/q", u"sub/b.jpg", u"/p/q/sub/b.jpg"},
      {u"/p/q", u"../r/", u"/p/r"},              {u"/p/q", u"/abs/./c.png", u"/abs/c.png"},
      {u"/p/q", u"~/Pictures", u"/home/ann/Pictures"}, {u"/", u"etc", u"/etc"},
      {u"/p", u"../../..", u"/"},                {u"/p/q", u"  x.jpg ", u"/p/q/x.jpg"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ResolveTypedPath(c.Folder, c.Typed), c.Path) << UTF8Encode(c.Typed);
  // Without quotes the whole text is one name: the outer blanks go, the inner one stays.
  EXPECT_EQ(SplitTypedNames(u"  one name.jpg "), W({u"one name.jpg"}));
  EXPECT_EQ(SplitTypedNames(u"\"a b.jpg\" \"c.jpg\""), W({u"a b.jpg", u"c.jpg"}));
  // An empty pair of quotes adds no name, and a quote left open runs to the end of the text.
  EXPECT_EQ(SplitTypedNames(u"\"a.jpg\" \"\" \"open"), W({u"a.jpg", u"open"}));
  EXPECT_TRUE(SplitTypedNames(u"   ").empty());
}

// ---- The window --------------------------------------------------------------------------------------

class FileDialogWindow : public controlstest::ControlsTest {
protected:
  // State that outlives a dialog is set here for each test: the remembered folders are forgotten
  // and the thumbnail cache is moved into the temporary home. The files hold just "x", enough for
  // tests that go by name; a test that needs a decodable picture writes its own.
  void SetUp() override {
    ControlsTest::SetUp();
    LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
    SetShellSkinFolder(controlstest::DefaultSkinFolder());
    SetShellThumbCacheFolder(home.WSub(u".cache/thumbs"));
    ForgetFileDialogFolders();
    fs::create_directories(home.Sub("Pictures/Trip"));
    fs::create_directories(home.Sub("Videos"));
    for (const char* f : {"Pictures/beach.jpg", "Pictures/boat.jpg", "Pictures/clip.mp4", "Pictures/cliff.png",
                          "Pictures/Trip/day1.jpg", "Videos/party.MOD"})
      WriteBytes(home.Sub(f), "x");
  }
  // The modal hook is cleared first because a test that ends early on a fatal check can leave it
  // set, posting to a window of its own. The form goes before the base class tears down, and the
  // remembered folders are forgotten again for the next test.
  void TearDown() override {
    Application->OnModalBegin = nullptr;
    if (form) form->Hide();
    delete form;
    form = nullptr;
    ControlsTest::TearDown();
    ForgetFileDialogFolders();
    ReleaseShellCaches();
  }
  // The request is taken by value because an empty folder is replaced with Pictures. The fixture
  // owns the form through a single pointer, so a test that opens a second dialog has to delete the
  // first one itself.
  TKXFileDialogForm* Open(TFileDialogRequest request) {
    if (request.Folder.empty()) request.Folder = home.WSub("Pictures");
    form = CreateSkinned<TKXFileDialogForm>(nullptr);
    form->Setup(request);
    form->Show();
    Pump();
    return form;
  }
  // The combo box counts these three filters from 0, while the answer's FilterIndex counts from 1.
  TFileDialogRequest OpenRequest(const char16_t* filter = u"Pictures|*.jpg;*.png|Videos|*.mp4;*.mod|All|*.*") {
    TFileDialogRequest r;
    r.Kind = TFileDialogKind::Open;
    r.Filter = filter;
    r.Options = {ofAllowMultiSelect, ofHideReadOnly, ofFileMustExist};
    return r;
  }
  std::vector<UnicodeString> Listed() {
    std::vector<UnicodeString> out;
    for (int i = 0; i < form->pvFiles->Items()->Count(); ++i) out.push_back(form->pvFiles->Items()->Item(i)->Caption());
    return out;
  }
  // Gives nil when no item has the caption, so a caller must be sure of the item before using it.
  TListItem* ItemNamed(const UnicodeString& caption) {
    for (int i = 0; i < form->pvFiles->Items()->Count(); ++i)
      if (form->pvFiles->Items()->Item(i)->Caption() == caption) return form->pvFiles->Items()->Item(i);
    return nullptr;
  }
  // A modifier is held down around the click, as a user would hold it. The fatal check for a
  // missing item leaves only this helper; the calling test goes on.
  void ClickItem(const UnicodeString& caption, UINT modifier = 0) {
    TListItem* item = ItemNamed(caption);
    ASSERT_NE(item, nullptr) << UTF8Encode(caption);
    // The item is scrolled into view and the messages pumped before its rectangle is read, so that
    // the click point is taken from its final position.
    item->MakeVisible(false);
    Pump();
    const TRect r = item->DisplayRect(drBounds);
    const TPoint at = form->pvFiles->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    if (modifier) vcltest::KeyDown(modifier);
    vcltest::Click(at.X, at.Y);
    if (modifier) vcltest::KeyUp(modifier);
    Pump();
    clock.Advance(1000);  // no double click with the next one
  }
  void Key(UINT vk, UINT modifier = 0) {
    if (modifier) vcltest::KeyDown(modifier);
    vcltest::Key(vk);
    if (modifier) vcltest::KeyUp(modifier);
    Pump();
  }
  UnicodeString Home(const char* rel) { return home.WSub(rel); }
  // The file dialog a modal run shows, nil when none is up.
  static TKXFileDialogForm* ShownDialog() {
    // A later match replaces an earlier one, so with several dialogs the last in the screen's list
    // is returned.
    TKXFileDialogForm* open = nullptr;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TKXFileDialogForm*>(Screen->CustomForms(i))) open = f;
    return open;
  }

  TTempFolder home;
  TEnvGuard homeEnv{"LUMIVO_HOME", home.Path()};
  TKXFileDialogForm* form = nullptr;
};

TEST_F(FileDialogWindow, ListsTheFolderAndNavigatesByPlacesMouseAndKeys) {
  Open(OpenRequest());
  EXPECT_EQ(form->Caption(), u"Open");
  EXPECT_EQ(form->lblFolder->Caption(), Home("Pictures"));
  // The first filter is active, so clip.mp4 is missing, while the folder Trip is listed whatever
  // the filter.
  EXPECT_EQ(Listed(), W({u"Trip", u"beach.jpg", u"boat.jpg", u"cliff.png"}));
  // The place of the folder shown is selected.
  ASSERT_NE(form->tvPlaces->Selected(), nullptr);
  EXPECT_EQ(form->tvPlaces->Selected()->Text(), u"Pictures");

  // Enter on a folder opens it; Backspace in the list goes back with the
  // folder selected; Alt+Up goes up from anywhere.
  form->pvFiles->SetFocus();
  ClickItem(u"Trip");
  Key(VK_RETURN);
  EXPECT_EQ(form->Folder(), Home("Pictures/Trip"));
  EXPECT_EQ(Listed(), W({u"day1.jpg"}));
  Key(VK_BACK);
  EXPECT_EQ(form->Folder(), Home("Pictures"));
  ASSERT_NE(form->pvFiles->Selected(), nullptr);
  EXPECT_EQ(form->pvFiles->Selected()->Caption(), u"Trip");
  // The focus is moved out of the list on purpose: Alt+Up has to work from the name field too.
  form->edtFileName->SetFocus();
  Key(VK_UP, VK_MENU);
  EXPECT_EQ(form->Folder(), home.WPath());

  // A place chosen in the tree.
  for (int i = 0; i < form->tvPlaces->Items()->Count(); ++i)
    if (form->tvPlaces->Items()->Item(i)->Text() == u"Videos") form->tvPlaces->SetSelected(form->tvPlaces->Items()->Item(i));
  Pump();
  EXPECT_EQ(form->Folder(), Home("Videos"));
  EXPECT_TRUE(Listed().empty()) << "a .MOD file is no picture";

  // The type filter: videos, where ".MOD" matches "*.mod".
  form->cbbFilter->SetItemIndex(1);
  // The handler is called by hand after the index is set from code, to run what a user's pick
  // would run.
  form->cbbFilter->OnChange(form->cbbFilter);
  EXPECT_EQ(Listed(), W({u"party.MOD"}));
  // A double click on the file chooses it.
  ClickItem(u"party.MOD");
  const TRect r = ItemNamed(u"party.MOD")->DisplayRect(drBounds);
  const TPoint at = form->pvFiles->ClientToScreen(TPoint(r.Left + 10, r.Top + 10));
  // The clock does not advance between these two clicks, which makes them a double click.
  // ClickItem above had moved it on by 1000, so its own click does not count towards the pair.
  vcltest::Click(at.X, at.Y);
  vcltest::Click(at.X, at.Y);
  Pump();
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(form->Answer().Files, W({Home("Videos/party.MOD").c_str()}));
  // Item 1 of the combo box, the videos, is reported as 2.
  EXPECT_EQ(form->Answer().FilterIndex, 2);
}

// The name field follows the selection: each selected file is quoted and they stand in list order.
TEST_F(FileDialogWindow, CtrlShiftAndCtrlASelectFilesForTheNameField) {
  Open(OpenRequest());
  form->pvFiles->SetFocus();
  ClickItem(u"beach.jpg");
  ClickItem(u"cliff.png", VK_CONTROL);
  EXPECT_EQ(form->edtFileName->Text(), u"\"beach.jpg\" \"cliff.png\"");
  // A plain click drops the earlier selection and becomes the start of the Shift range. From
  // boat.jpg to cliff.png there are just two items, as clip.mp4 is filtered out.
  ClickItem(u"boat.jpg");
  ClickItem(u"cliff.png", VK_SHIFT);
  EXPECT_EQ(form->edtFileName->Text(), u"\"boat.jpg\" \"cliff.png\"");
  Key('A', VK_CONTROL);
  EXPECT_EQ(form->edtFileName->Text(), u"\"beach.jpg\" \"boat.jpg\" \"cliff.png\"");
  EXPECT_FALSE(ItemNamed(u"Trip")->Selected()) << "folders are not chosen with the files";
  Key(VK_RETURN);
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(form->Answer().Files,
            (std::vector<UnicodeString>{Home("Pictures/beach.jpg"), Home("Pictures/boat.jpg"), Home("Pictures/cliff.png")}));
}

TEST_F(FileDialogWindow, TypedNamesAndTypeAhead) {
  Open(OpenRequest());
  // A typed folder is opened; a typed relative path is chosen.
  form->edtFileName->SetText(u"Trip");
  // Accept returns false here because it opened the folder instead of choosing something; the
  // dialog stays up with an empty name field.
  EXPECT_FALSE(form->Accept());
  EXPECT_EQ(form->Folder(), Home("Pictures/Trip"));
  EXPECT_EQ(form->edtFileName->Text(), u"");
  // Relative names start from the folder now shown, so from Pictures/Trip this leads to
  // Pictures/boat.jpg.
  form->edtFileName->SetText(u"../boat.jpg");
  EXPECT_TRUE(form->Accept());
  EXPECT_EQ(form->Answer().Files, W({Home("Pictures/boat.jpg").c_str()}));

  // A missing file is refused while the file must exist (the box is answered).
  form->SetModalResult(mrNone);
  {
    // The answerer replies to the message box, which would otherwise wait for a user, and keeps
    // its text in Told.
    controlstest::TMsgBoxAnswerer boxes;
    form->edtFileName->SetText(u"missing.jpg");
    EXPECT_FALSE(form->Accept());
    EXPECT_EQ(boxes.Told, u"\"missing.jpg\" was not found. Check the file name and try again.");
  }
  // The result was set back to mrNone before the refused name, so this shows that the refusal did
  // not close the dialog.
  EXPECT_EQ(form->ModalResult(), mrNone);

  // Type-ahead: "b", "o" selects boat; after a pause "c" starts again.
  form->Navigate(Home("Pictures"));
  form->pvFiles->SetFocus();
  // "b" alone would fit beach.jpg, which comes first; only the "o" joined to it leads to boat.jpg.
  vcltest::Type(u"bo");
  Pump();
  ASSERT_NE(form->pvFiles->Selected(), nullptr);
  EXPECT_EQ(form->pvFiles->Selected()->Caption(), u"boat.jpg");
  // The pause ends the typed prefix. Without it the "c" would extend it to "boc", which fits no
  // item.
  clock.Advance(1500);
  vcltest::Type(u"c");
  Pump();
  EXPECT_EQ(form->pvFiles->Selected()->Caption(), u"cliff.png");
  // Esc cancels.
  Key(VK_ESCAPE);
  EXPECT_EQ(form->ModalResult(), mrCancel);
}

// A dialog opened with a name filled in (saving, or a file named by its
// caller) opens with the name selected: what the user types replaces it.
TEST_F(FileDialogWindow, ANameFilledInIsSelectedSoTypingReplacesIt) {
  struct TNameCase {
    const char* what;
    TFileDialogKind kind;
    const char16_t* name;
  };
  // The second case names a file in another folder: the field is expected to hold only "Trip.kvr",
  // not the path.
  const TNameCase cases[] = {
      {"save", TFileDialogKind::Save, u"movie.mp4"},
      {"save a path", TFileDialogKind::Save, u"/elsewhere/Trip.kvr"},
      {"open", TFileDialogKind::Open, u"beach.jpg"},
  };
  // The window registered until now is kept and put back at the end, so that other tests find the
  // registration as it was.
  TFileDialogWindow before = SetFileDialogWindow(nullptr);
  RegisterFileDialogWindow();
  // Once the dialog's modal run is up: what the name field holds and has
  // selected, and the name after the user types.
  std::string seen;
  // Execute does not return until the dialog closes, so the checks have to run inside its modal
  // loop. This hidden window receives a message there, records what the name field holds, types
  // over it, and cancels the dialog to let Execute return.
  HWND user = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_USER + 5) return;
    TKXFileDialogForm* open = ShownDialog();
    ASSERT_NE(open, nullptr);
    TKXEdit* name = open->edtFileName;
    seen = UTF8Encode(name->Text()) + (name->Focused() ? " focused" : " not focused") + ", selected " +
           UTF8Encode(name->SelText());
    vcltest::Type(u"new");
    Pump();
    seen += ", typed " + UTF8Encode(name->Text());
    open->SetModalResult(mrCancel);
  });
  // The message is posted, not sent: it waits in the queue until the modal loop fetches it,
  // instead of being handled inside the hook.
  Application->OnModalBegin = [user](TObject*) { PostMessage(user, WM_USER + 5, 0, 0); };
  for (const TNameCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSaveDialog save(nullptr);
    TOpenDialog open(nullptr);
    TOpenDialog& dialog = c.kind == TFileDialogKind::Save ? save : open;
    dialog.SetFilter(u"All|*.*");
    dialog.SetInitialDir(Home("Pictures"));
    dialog.SetFileName(c.name);
    // Cleared for each case, so that a run in which the handler did nothing cannot pass on the
    // text of the case before.
    seen.clear();
    EXPECT_FALSE(dialog.Execute(nullptr));
    const std::string name = UTF8Encode(WideExtractFileName(c.name));
    // For the path case this reads "Trip.kvr focused, selected Trip.kvr, typed new": the typed
    // text has replaced the name rather than been added to it.
    EXPECT_EQ(seen, name + " focused, selected " + name + ", typed new");
  }
  Application->OnModalBegin = nullptr;
  DeallocateHWnd(user);
  SetFileDialogWindow(std::move(before));
}

TEST_F(FileDialogWindow, ThumbnailsFillAndNewFoldersAreNumbered) {
  // The fixture's files are not real images, so one that can be decoded is written before the
  // dialog lists the folder.
  ASSERT_TRUE(WritePicture(home.Sub("Pictures/red.png"), 0xFFFF0000u));
  Open(OpenRequest());
  form->SetThumbnailView(true);
  Pump();
  // The order is Trip, beach.jpg, boat.jpg, cliff.png, red.png, which puts the new picture at
  // index 4. The caption check guards that count.
  TKXPhotoItem* red = form->pvFiles->Items()->GetItem(4);
  ASSERT_EQ(red->Caption(), u"red.png");
  // This limit runs on real time, not on the test's own clock, and is shared by both waiting
  // loops. CheckSynchronize runs the calls that worker threads have queued for the main thread,
  // which pumping alone might not do.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!red->ThumbDone && std::chrono::steady_clock::now() < limit) {
    Pump();
    CheckSynchronize(2);
  }
  EXPECT_TRUE(red->ThumbDone);
  EXPECT_GE(red->ImageIndex(), 2);
  // A folder shows the folder icon, not the error picture.
  TKXPhotoItem* trip = form->pvFiles->Items()->GetItem(0);
  ASSERT_EQ(trip->Caption(), u"Trip");
  // A failure ends this wait as well, so that a wrong error picture is reported at once rather
  // than after the full limit.
  while (!trip->ThumbDone && !trip->ThumbFailed && std::chrono::steady_clock::now() < limit) {
    Pump();
    CheckSynchronize(2);
  }
  EXPECT_TRUE(trip->ThumbDone);
  EXPECT_FALSE(trip->ThumbFailed);
  // The list view shows kind icons; the choice is remembered for the next dialog.
  form->btnView->Click();
  EXPECT_FALSE(form->ThumbnailView());
  // The button's caption names the view it would switch to, not the one shown.
  EXPECT_EQ(form->btnView->Caption(), u"Thumbnails");

  // The first click takes the plain name; the second finds it in use and moves on to "(2)". The
  // newest folder ends up selected.
  form->btnNewFolder->Click();
  form->btnNewFolder->Click();
  EXPECT_TRUE(fs::is_directory(home.Sub("Pictures/New folder")));
  EXPECT_TRUE(fs::is_directory(home.Sub("Pictures/New folder (2)")));
  ASSERT_NE(form->pvFiles->Selected(), nullptr);
  EXPECT_EQ(form->pvFiles->Selected()->Caption(), u"New folder (2)");
  delete form;
  form = nullptr;
  Open(OpenRequest());
  EXPECT_FALSE(form->ThumbnailView());
  // The choice of view outlives the form, so it is set back to thumbnails for the tests that
  // follow.
  form->SetThumbnailView(true);
}

TEST_F(FileDialogWindow, SavingOverAFileAsksFirst) {
  TFileDialogRequest r;
  r.Kind = TFileDialogKind::Save;
  r.Filter = u"Projects|*.kvr";
  r.DefaultExt = u"kvr";
  r.Options = {ofOverwritePrompt, ofHideReadOnly};
  WriteBytes(home.Sub("Pictures/album.kvr"), "x");
  Open(r);
  EXPECT_EQ(form->Caption(), u"Save As");
  EXPECT_EQ(form->btnOk->Caption(), u"Save");
  // The answer is given in the box that opens.
  int answer = mrNo;
  // The callback captures answer by reference and reads it when a box opens, so changing the
  // variable later changes the reply of the same answerer.
  controlstest::TMsgBoxAnswerer boxes(
      [&](TGenerateMsgboxForm* box) { return answer == mrYes ? box->btnYes1 : box->btnBtnNo1; });
  // The default extension is added before the check for an existing file: "album" becomes
  // "album.kvr", which is there, so the question is asked.
  form->edtFileName->SetText(u"album");
  EXPECT_FALSE(form->Accept());
  EXPECT_EQ(boxes.Told, u"\"album.kvr\" already exists. Do you want to replace it?");
  answer = mrYes;
  EXPECT_TRUE(form->Accept());
  EXPECT_EQ(form->Answer().Files, W({Home("Pictures/album.kvr").c_str()}));
  // One box for the refused attempt and one for the accepted one.
  EXPECT_EQ(boxes.Count, 2);
  // A new name needs no question.
  form->edtFileName->SetText(u"other");
  EXPECT_TRUE(form->Accept());
  EXPECT_EQ(boxes.Count, 2);
  EXPECT_EQ(form->Answer().Files, W({Home("Pictures/other.kvr").c_str()}));
}

TEST_F(FileDialogWindow, FolderDialogStaysInItsRootAndValidatesTypedPaths) {
  TFileDialogRequest r;
  r.Kind = TFileDialogKind::Folder;
  r.Text = u"Where should the movie go?";
  // Open also starts in Pictures, so the dialog begins at the very top of what it may show.
  r.Root = Home("Pictures");
  r.FolderOptions = {foEditBox, foValidate};
  Open(r);
  EXPECT_EQ(form->Caption(), u"Select Folder");
  EXPECT_TRUE(form->lblText->Visible());
  EXPECT_FALSE(form->cbbFilter->Visible());
  EXPECT_FALSE(form->btnNewFolder->Visible());
  EXPECT_EQ(Listed(), W({u"Trip"})) << "files are not listed";
  EXPECT_FALSE(form->btnUp->Enabled());
  // Called directly, past the disabled button, to show that the root also holds for other ways of
  // going up.
  form->GoUp();
  EXPECT_EQ(form->Folder(), Home("Pictures"));
  controlstest::TMsgBoxAnswerer boxes;
  form->edtFileName->SetText(u"nowhere");
  EXPECT_FALSE(form->Accept());
  EXPECT_EQ(boxes.Told, u"\"nowhere\" is an invalid path");
  // With the name field empty, the folder selected in the list is the answer.
  form->edtFileName->SetText(u"");
  ClickItem(u"Trip");
  EXPECT_TRUE(form->Accept());
  EXPECT_EQ(form->Answer().Files, W({Home("Pictures/Trip").c_str()}));
  // A typed folder outside the root is refused too; a typed one inside wins.
  form->edtFileName->SetText(u"..");
  // ".." leads from Pictures to the home folder, above the root. Trip is still selected at this
  // point, but the typed text takes precedence and is refused.
  EXPECT_FALSE(form->Accept());
  // With nothing selected, the next answer can only come from the typed text.
  form->pvFiles->ClearSelection();
  form->edtFileName->SetText(u"Trip/");
  EXPECT_TRUE(form->Accept());
  EXPECT_EQ(form->Answer().Files, W({Home("Pictures/Trip").c_str()}));
  EXPECT_EQ(boxes.Count, 2);
}

TEST_F(FileDialogWindow, PlaceIconsAreDrawnFromTheDefaultSkin) {
  Open(OpenRequest());
  // The count is the last enumerator's value plus one, so this holds as long as Folder stays last
  // in TPlaceIcon and each icon has its image.
  ASSERT_EQ(FileDialogPlaceImages()->Count(), static_cast<int>(TPlaceIcon::Folder) + 1);
  // The first place's icon: coloured ink inside the tree, left of its text.
  const TPoint origin = form->tvPlaces->ClientToScreen(TPoint(0, 0));
  RECT wr;
  GetWindowRect(form->Handle(), &wr);
  // The tree's origin is turned from screen into window coordinates, the space in which the pixels
  // are searched. The area is 26 by 20 pixels, to keep the caption out.
  const TRect area(origin.X - wr.left, origin.Y - wr.top, origin.X - wr.left + 26, origin.Y - wr.top + 20);
  const TRect ink = vcltest::PixelBox(form->Handle(), area, [](DWORD rgb) {
    const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    // The spread between the channels measures colour: a grey of 200, 200, 200 gives 0, while 200,
    // 120, 40 gives 160 and counts as ink.
    return std::max({r, g, b}) - std::min({r, g, b}) > 60;  // a saturated colour, not grey or white
  });
  EXPECT_FALSE(ink.IsEmpty());
}

// ---- The modal runs ----------------------------------------------------------------------------------

TEST_F(FileDialogWindow, DialogsRunTheWindowModally) {
  // Both registrations, the file dialog's and the folder browser's, are taken out and kept, then
  // restored at the end.
  TFileDialogWindow before = SetFileDialogWindow(nullptr);
  TBrowseForFolderProc browseBefore = SetBrowseForFolderProc(nullptr);
  RegisterFileDialogWindow();
  // Each modal run: choose the first listed file or folder with Enter, or Esc.
  bool cancel = false;
  HWND helper = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_USER + 5) return;
    TKXFileDialogForm* open = ShownDialog();
    ASSERT_NE(open, nullptr);
    if (cancel) {
      open->pvFiles->SetFocus();
      vcltest::Key(VK_ESCAPE);
      return;
    }
    // The last item is selected: cliff.png in the filtered Pictures, and Trip in the folder
    // dialog, where it is the only entry.
    if (const int count = open->pvFiles->Items()->Count(); count > 0)
      open->pvFiles->SetSelected(open->pvFiles->Items()->Item(count - 1));
    // If nothing could be accepted the dialog is cancelled, since otherwise the modal run would
    // not end and the test would hang.
    if (!open->Accept()) open->SetModalResult(mrCancel);
  });
  Application->OnModalBegin = [helper](TObject*) { PostMessage(helper, WM_USER + 5, 0, 0); };
  TOpenDialog dialog(nullptr);
  dialog.SetFilter(u"Pictures|*.jpg;*.png");
  dialog.SetInitialDir(Home("Pictures"));
  ASSERT_TRUE(dialog.Execute(nullptr));
  EXPECT_EQ(dialog.FileName(), Home("Pictures/cliff.png"));
  cancel = true;
  dialog.SetFileName(u"kept");
  EXPECT_FALSE(dialog.Execute(nullptr));
  // A cancelled run has to leave the caller's file name untouched.
  EXPECT_EQ(dialog.FileName(), u"kept");
  cancel = false;
  // BrowseForFolder and SelectDirectoryEx open the folder dialog.
  UnicodeString chosen;
  ASSERT_TRUE(BrowseForFolder(u"Pick", Home("Pictures"), chosen));
  EXPECT_EQ(chosen, Home("Pictures/Trip"));
  // The starting folder does not exist, so the result is compared with the folder the dialog
  // remembers instead of a fixed path.
  UnicodeString folder = Home("Pictures/none");
  ASSERT_TRUE(SelectDirectoryEx(nullptr, u"Caption", u"Text", sdEditBox, folder, u""));
  EXPECT_EQ(folder, LastFileDialogFolder(TFileDialogKind::Folder));
  // The hook goes before the helper window, because it posts to that window's handle.
  Application->OnModalBegin = nullptr;
  DeallocateHWnd(helper);
  SetFileDialogWindow(std::move(before));
  SetBrowseForFolderProc(std::move(browseBefore));
}

}  // namespace
