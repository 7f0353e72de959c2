// The project document over the real companion: unsaved changes through a
// project's life, new projects without their folder, slideshow numbering,
// save as, backups with and without room, the wizard settings.
#include <array>
#include <filesystem>
#include <functional>

#include "core/OutputEncodeParams.h"
#include "core/SettingsFile.h"
#include "platform/rtl/KnownFolders.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/ProjectFrontHooks.h"
#include "model/ProjectFrontTestSupport.h"

using namespace projecttest;
namespace fs = std::filesystem;

namespace {

// The helpers use ASSERT macros, which return only from the helper itself; a test carries on after
// a failed helper, with the failure recorded.
class DocumentTest : public ProjectFrontTest {
protected:
  // A new advanced project with its first slideshow.
  void StartProject(TNVProjDoc& doc) {
    ASSERT_TRUE(doc.NewProject(pmAdvanced));
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc.AddSlideshow(show));
  }
  // The photo goes to the current main track, so a slideshow must exist first; the tests call
  // StartProject before this.
  void AddPhoto(TNVProjDoc& doc, const std::string& name) {
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, Photo(name)));
    ASSERT_EQ(doc.GetCurrentMainTrack()->Add(photo.As<ITimelineObj>().Get()), S_OK);
  }
};

// The steps share one document and run in order, each starting from the state the last one left,
// so a step cannot be moved or dropped alone.
TEST_F(DocumentTest, UnsavedChangesThroughAProjectsLife) {
  TNVProjDoc doc;
  StartProject(doc);
  const UnicodeString file = folder.WSub("Saved/Trip.kvr");
  struct Step {
    const char* what;
    std::function<void()> act;
    bool changed;
    bool untitled;
  };
  // The changed column follows edits and saves, while untitled turns false at the first save and
  // stays so: a later edit does not make the project untitled again.
  const Step steps[] = {
      {"new and unchanged", [] {}, false, true},
      {"one photo added", [&] { AddPhoto(doc, "one.png"); }, true, true},
      {"saved and unchanged", [&] { ASSERT_TRUE(doc.SaveProject(file, false)); }, false, false},
      {"one edit", [&] { doc.GetCurrentSlideshow()->SetName(u"Renamed"); }, true, false},
      {"saved again", [&] { ASSERT_TRUE(doc.SaveProject(file, false)); }, false, false},
      // A folder where the temp copy goes: the copy cannot be written.
      {"temp copy unwritable",
       [&] {
         // A file left there by an earlier check has to go first, as a directory cannot be made
         // over it. Nothing has been edited since the last save, yet the project must count as
         // changed: when the comparison copy cannot be written, the answer leans towards asking
         // the user to save.
         fs::remove(N(TempFolder + u"TempPrj.tempxdss"));
         fs::create_directories(N(TempFolder + u"TempPrj.tempxdss"));
       },
       true, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // Starts as the opposite of the expected value, so a call that leaves the output untouched
    // fails.
    bool untitled = !step.untitled;
    EXPECT_EQ(doc.HasUnsavedChanges(untitled), step.changed);
    EXPECT_EQ(untitled, step.untitled);
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DocumentTest, AProjectWhoseFolderCannotBeMadeIsRefused) {
  // A file where the project's folder would go.
  testsupport::WriteBytes(folder.Sub("blocker"), "x");
  // The path runs through "blocker", which is a plain file, so no directory can be created below
  // it.
  const UnicodeString blocked = folder.WSub("blocker/Project/");
  struct Case {
    const char* what;
    std::function<bool(TNVProjDoc&)> run;
  };
  // Two routes lead to the same refusal: a new project takes its folder from the global work
  // folder, while the second case passes a project file below the blocked path directly.
  const Case cases[] = {
      {"new project", [&](TNVProjDoc& doc) {
         ProjectWorkFolder = blocked;
         return doc.NewProject(pmStandard);
       }},
      {"project paths", [&](TNVProjDoc& doc) {
         return doc.ApplyProjectPaths(doc.GetPathSetting().Get(), blocked + u"Trip.kvr");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that the count of one below covers this case alone.
    boxes.clear();
    TNVProjDoc doc;
    EXPECT_FALSE(c.run(doc));
    // An assertion and not an expectation, because boxes[0] is read further down.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Showed(u"INF_CreatDirectory"));
    EXPECT_EQ(boxes[0].Icon, u"imgError");
    // The message must name the folder that could not be made, which is the Temp folder inside the
    // project's folder.
    EXPECT_NE(boxes[0].Text.find(blocked + u"Temp/"), UnicodeString::npos);
  }
}

TEST_F(DocumentTest, OpeningAProjectNumbersTheNextSlideshowAfterItsOwn) {
  const UnicodeString file = folder.WSub("Three/Three.kvr");
  {
    // The first document lives only in this block, so the second one can learn about the
    // slideshows from the saved file alone.
    TNVProjDoc doc;
    StartProject(doc);
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc.AddSlideshow(show));
    ASSERT_TRUE(doc.AddSlideshow(show));
    // StartProject added one slideshow and the two calls above two more, so index 2 holds the
    // third. Names count from 1 and indexes from 0.
    EXPECT_EQ(doc.GetSlideshowName(2), u"Slideshow 3");
    // The slideshow added last becomes the current one.
    EXPECT_EQ(doc.GetCurrentSlideshowIndex(), 2);
    ASSERT_TRUE(doc.SaveProject(file, true));
  }
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(pmAdvanced));
  ASSERT_TRUE(doc.OpenProject(file));
  EXPECT_EQ(doc.GetSlideshowCount(), 3);
  // The opened project brings three slideshows, so the next name carries 4; numbering on from the
  // empty new project would have given 1 and a duplicate name.
  EXPECT_EQ(doc.NextSlideshowName(), u"Slideshow 4");
  EXPECT_EQ(doc.GetProjectFileName(), file);
  WideString temp;
  // Two temp folders are in play: the document's own path setting moves to the opened project's
  // folder, while the global TempFolder stays below the work folder.
  doc.GetPathSetting()->GetTempFolder(&temp);
  EXPECT_EQ(temp, folder.WSub("Three/Temp/"));
  EXPECT_EQ(TempFolder, ProjectWorkFolder + u"Temp/") << "unsaved work goes to the scratch folder";
  // The opened project is among the desktop's recent documents.
  EXPECT_TRUE(doc.GetJumpList());
  // This is the list of recent files that freedesktop.org desktops share. Searching for the path
  // as plain text works here because the path has nothing that would be escaped in the file.
  const std::string recent = testsupport::ReadBytes(N(GetKnownFolder(kfUserAppData) + u"/recently-used.xbel"));
  EXPECT_NE(recent.find(N(file)), std::string::npos) << recent;
  // Something that is no project is refused without a message.
  testsupport::WriteBytes(folder.Sub("junk.kvr"), "not a project");
  EXPECT_FALSE(doc.OpenProject(folder.WSub("junk.kvr")));
  // Covers the whole test: neither the successful opening nor the refused one may have shown a
  // box.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DocumentTest, SaveAsWritesTheProjectIntoItsOwnFolder) {
  TNVProjDoc doc;
  StartProject(doc);
  std::vector<std::pair<UnicodeString, Integer>> history;
  Integer askedMode = -1;
  // Stands in for the save dialog. It returns a path without an extension, so the ".kvr" expected
  // below has to be added by SaveProjectAs, and it notes the mode the dialog was asked for.
  SetShowSaveProjectProc([&](Integer mode, const UnicodeString&, UnicodeString& path) {
    askedMode = mode;
    path = folder.WSub("Trip/Trip");
    return true;
  });
  SetAddProjectToHistoryProc([&](const UnicodeString& path, Integer mode) { history.emplace_back(path, mode); });
  UnicodeString path;
  ASSERT_TRUE(doc.SaveProjectAs(path));
  EXPECT_EQ(path, folder.WSub("Trip/Trip.kvr"));
  EXPECT_TRUE(fs::is_regular_file(folder.Sub("Trip/Trip.kvr")));
  EXPECT_EQ(askedMode, pmAdvanced);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].first, path);
  // Starts true, so the false expected below must have been written by the call.
  bool untitled = true;
  EXPECT_FALSE(doc.HasUnsavedChanges(untitled));
  EXPECT_FALSE(untitled);
  // A cancelled dialog saves nothing.
  SetShowSaveProjectProc(nullptr);
  EXPECT_FALSE(doc.SaveProjectAs(path));
  // Still the one entry from the first save: a cancelled dialog must not reach the history either.
  EXPECT_EQ(history.size(), 1u);
}

TEST_F(DocumentTest, BackupNeedsRoomAndWritesNothingWithout) {
  TNVProjDoc doc;
  StartProject(doc);
  AddPhoto(doc, "backup.png");
  UnicodeString caption;
  SetShowSaveProjectProc([&](Integer, const UnicodeString& title, UnicodeString& path) {
    caption = title;
    path = folder.WSub("Backup/Trip");
    return true;
  });
  // Starts below zero, so the check for a positive size also proves that the disk space question
  // was asked at all.
  Int64 asked = -1;
  // Reports too little room whatever the size, which makes the refusal independent of the real
  // disk.
  SetDiskSpaceCheck([&](const UnicodeString&, Int64 bytes) {
    asked = bytes;
    return false;
  });
  EXPECT_FALSE(doc.BackupProject());
  EXPECT_EQ(caption, u"Back Up Project");
  EXPECT_GT(asked, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Showed(u"INF_OutputDirInsufficientSpace"));
  // Not even the target folder may exist, so the space check has to come before anything is
  // created.
  EXPECT_FALSE(fs::exists(folder.Sub("Backup")));

  // The same document and the same dialog answer are used again with enough room, so the only
  // thing that has changed is the answer to the space check.
  boxes.clear();
  SetDiskSpaceCheck([](const UnicodeString&, Int64) { return true; });
  UnicodeString shown;
  SetShowFileInBrowser([&](const UnicodeString& path) { shown = path; });
  EXPECT_TRUE(doc.BackupProject());
  EXPECT_TRUE(fs::is_regular_file(folder.Sub("Backup/Trip.kvr")));
  // The photo is copied into a folder beside the project file, named after it: "Trip.kvr" gets
  // "Trip Media".
  EXPECT_TRUE(fs::is_regular_file(folder.Sub("Backup/Trip Media/backup.png")));
  EXPECT_TRUE(Showed(u"INF_BackupSuccessful"));
  // After a successful backup the file browser is pointed at the new project file, with its
  // extension, not at the folder.
  EXPECT_EQ(shown, folder.WSub("Backup/Trip.kvr"));
}

TEST_F(DocumentTest, TheWizardSettingsReachTheDocument) {
  UnicodeString settings;
  ASSERT_TRUE(GetUserSettingsFile(settings));
  struct Case {
    const char* what;
    std::vector<std::array<const char16_t*, 3>> values;  // section, key, value
    Integer aspect, resize;
    bool sync;
  };
  // A fixed screen keeps the result the same on every machine. 1024 x 768 is 4:3, and the cases
  // without a stored aspect expect 2 for it; a stored aspect of 3 wins over the screen.
  SetScreenSizeProvider([](Integer& w, Integer& h) {
    w = 1024;
    h = 768;
    return true;
  });
  // The last case differs from the first in that the wizard's section exists but holds neither
  // value; both must end in the same defaults.
  const Case cases[] = {
      {"no wizard settings: the screen's aspect", {}, 2, 1, true},
      {"wizard and music settings",
       {{u"ProjectWizard", u"resize", u"3"}, {u"ProjectWizard", u"aspect", u"3"},
        {u"MusicSetting", u"Synchronize", u"False"}},
       3, 3, false},
      {"a wizard element without values", {{u"ProjectWizard", u"other", u"1"}}, 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings file outlives each case, so the values of the previous one are taken out before
    // this case's own are written.
    ModifySettingsFile(settings, 0, [&](const IXMLDocumentPtr& document) {
      RemoveSettingsAttribute(document, u"ProjectWizard", u"resize");
      RemoveSettingsAttribute(document, u"ProjectWizard", u"aspect");
      RemoveSettingsAttribute(document, u"ProjectWizard", u"other");
      RemoveSettingsAttribute(document, u"MusicSetting", u"Synchronize");
      // The emptied section is removed as well, or the first case's "no wizard settings" would
      // depend on what the file held before. The false argument looks the section up without
      // creating it.
      if (IXMLNodePtr wizard = FindSettingsSection(document, u"ProjectWizard", false))
        document->GetDocumentElement()->GetChildNodes()->Remove(wizard);
      for (const auto& v : c.values) WriteSettingsAttribute(document, v[0], v[1], v[2]);
      return true;
    });
    // Built after the file is written and anew for each case, so no setting is carried over from
    // an earlier document.
    TNVProjDoc doc;
    TOutputEncodeParams params;
    doc.ReadEncodeFormat(params);
    EXPECT_EQ(params.Aspect, c.aspect);
    EXPECT_EQ(params.ResizeMode, c.resize);
    EXPECT_EQ(doc.GetResizeMode(), c.resize);
    WordBool sync = 0;
    doc.GetDocument()->GetMusicSynchronize(&sync);
    EXPECT_EQ(sync != 0, c.sync);
    TMediaTime minimum = 0;
    TComPtr<IDocumentOptions> options = TComPtr<IProjectDocument>(doc.GetDocument()).As<IDocumentOptions>();
    ASSERT_TRUE(options);
    options->GetMinimumLength(&minimum);
    // The minimum length is the same in every case, as the wizard's values have no say in it.
    EXPECT_EQ(minimum, 2'000'000);
  }
  SetScreenSizeProvider(nullptr);
}

TEST_F(DocumentTest, SavingInPlaceAsACopyAndFailingToSave) {
  TNVProjDoc doc;
  StartProject(doc);
  const UnicodeString file = folder.WSub("Place/Place.kvr");
  ASSERT_TRUE(doc.SaveProject(file, false));
  // The write time is the evidence that saving went to this same file, since its path does not
  // change.
  const auto before = fs::last_write_time(N(file));
  doc.GetCurrentSlideshow()->SetName(u"Changed");
  EXPECT_TRUE(doc.SaveOrSaveAs(false));  // titled: into its own file
  EXPECT_NE(fs::last_write_time(N(file)), before);
  bool untitled = true;
  EXPECT_FALSE(doc.HasUnsavedChanges(untitled));
  // A silent copy leaves the project where it is.
  EXPECT_EQ(doc.SaveCopyTo(folder.WSub("copy.kvr")), S_OK);
  EXPECT_TRUE(fs::is_regular_file(folder.Sub("copy.kvr")));
  EXPECT_EQ(doc.GetProjectFileName(), file);
  EXPECT_FALSE(doc.HasUnsavedChanges(untitled));
  EXPECT_TRUE(boxes.empty());
  // A folder where the file would go: the save fails with one box, the
  // message and the path, and the project stays in its own file.
  fs::create_directories(folder.Sub("Taken/Taken.kvr"));
  SetShowSaveProjectProc([&](Integer, const UnicodeString&, UnicodeString& path) {
    path = folder.WSub("Taken/Taken");
    return true;
  });
  UnicodeString path;
  EXPECT_FALSE(doc.SaveProjectAs(path));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(Showed(u"INF_SaveProjectLose"));
  EXPECT_EQ(boxes[0].Icon, u"imgError");
  EXPECT_NE(boxes[0].Text.find(folder.WSub("Taken/Taken.kvr")), UnicodeString::npos);
  // The failed save must not leave the new path behind, or the next plain save would go to a place
  // that cannot be written.
  EXPECT_EQ(doc.GetProjectFileName(), file);
  EXPECT_FALSE(doc.HasUnsavedChanges(untitled));
}

// The other project holds two slideshows, one from StartProject and one added here, which is the
// count expected when the modes agree.
TEST_F(DocumentTest, ImportingReadsSlideshowsOfAProjectOfTheSameMode) {
  const UnicodeString other = folder.WSub("Other/Other.kvr");
  {
    TNVProjDoc doc;
    StartProject(doc);
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc.AddSlideshow(show));
    ASSERT_TRUE(doc.SaveProject(other, false));
  }
  const struct {
    Integer mode;
    Integer expected;  // -1: no list
  } cases[] = {{pmAdvanced, 2}, {pmStandard, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TNVProjDoc doc;
    ASSERT_TRUE(doc.NewProject(c.mode));
    TComPtr<ITimelineMgr> slideshows;
    // Succeeds for the wrong mode too: the difference shows only in the list, which stays empty,
    // so a caller has to test both the result and the list.
    EXPECT_TRUE(doc.RunDocumentOperation(other, slideshows));
    // Remains -1 when there is no list to ask, which is how the second case tells "no list" from a
    // list of none.
    Integer count = -1;
    if (slideshows) slideshows->GetCount(&count);
    EXPECT_EQ(count, c.expected);
    EXPECT_EQ(doc.GetSlideshowCount(), 0);  // this project is unchanged
    // In the first case the pointer still holds the list from the call above, so the next check
    // shows that a failed operation clears it and leaves no stale list.
    EXPECT_FALSE(doc.RunDocumentOperation(folder.WSub("missing.kvr"), slideshows));
    EXPECT_FALSE(slideshows);
  }
}

// A slideshow list that reports a current index of its own choosing.
class TSlideshowsDouble : public TComObject<TSlideshowsDouble, ITimelineMgr> {
public:
  // The starting index lies beyond the three slideshows on purpose; the tests set both numbers
  // before use.
  Integer count = 3, current = 5;
  // Records each index written, so a test can tell a correction from a mere read.
  std::vector<Integer> set;
  HRESULT GetCount(Integer* n) noexcept override {
    *n = count;
    return S_OK;
  }
  HRESULT GetCurrentIndex(Integer* index) noexcept override {
    *index = current;
    return S_OK;
  }
  HRESULT SetCurrentIndex(Integer index) noexcept override {
    set.push_back(index);
    // The new index is also what later reads return, so a corrected index is seen as valid from
    // then on.
    current = index;
    return S_OK;
  }
  HRESULT GetItem(Integer, ITimeline** slideshow) noexcept override {
    *slideshow = nullptr;
    return E_NOTIMPL;
  }
  // The remaining methods only satisfy the interface. A document that began to call one of them
  // would get a failure code and not invented data.
  HRESULT Append(ITimeline*) noexcept override { return E_NOTIMPL; }
  HRESULT Delete(Integer) noexcept override { return E_NOTIMPL; }
  HRESULT Move(Integer, Integer) noexcept override { return E_NOTIMPL; }
  HRESULT Insert(Integer, ITimeline*) noexcept override { return E_NOTIMPL; }
  HRESULT IndexOf(ITimeline*, Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT CreateSlideshow(ITimeline**) noexcept override { return E_NOTIMPL; }
};

// A document with only that list (and, on request, none).
class TDocumentDouble : public TComObject<TDocumentDouble, IProjectDocument> {
public:
  // Created with the document and held by a counted pointer, so a test can adjust it, or reset it
  // to have a document without a list.
  TComPtr<TSlideshowsDouble> slideshows{new TSlideshowsDouble};
  HRESULT GetTimelineMgr(ITimelineMgr** manager) noexcept override {
    *manager = slideshows.Get();
    // The caller receives a reference of its own and releases it, as COM requires of output
    // pointers; without this the list would be freed too early.
    if (*manager) (*manager)->AddRef();
    return *manager ? S_OK : E_FAIL;
  }
  HRESULT New(const WideString&) noexcept override { return E_NOTIMPL; }
  HRESULT Open(const WideString&, IProgressSink*) noexcept override { return E_NOTIMPL; }
  HRESULT Save(const WideString&, IProgressSink*) noexcept override { return E_NOTIMPL; }
  HRESULT Backup(const WideString&, IProgressSink*) noexcept override { return E_NOTIMPL; }
  HRESULT GetBackupInfo(TProjectBackupInfo*) noexcept override { return E_NOTIMPL; }
  HRESULT GetSettings(IUnknown** settings) noexcept override {
    *settings = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetDVDMenuMgr(IDVDMenuMgr** manager) noexcept override {
    *manager = nullptr;
    return E_NOTIMPL;
  }
  HRESULT OpenForImport(const WideString&, IProgressSink*, ITimelineMgr**, Integer*) noexcept override {
    return E_NOTIMPL;
  }
  HRESULT SaveTempCopy(const WideString&) noexcept override { return E_NOTIMPL; }
  HRESULT GetMissingFile(Integer, WideString*) noexcept override { return E_NOTIMPL; }
  HRESULT GetMissingFileCount(Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT SetMode(Integer) noexcept override { return E_NOTIMPL; }
  HRESULT GetMode(Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT SetMusicSynchronize(WordBool) noexcept override { return E_NOTIMPL; }
  HRESULT GetMusicSynchronize(WordBool*) noexcept override { return E_NOTIMPL; }
  HRESULT GetAutoArrangeStyles(WordBool*) noexcept override { return E_NOTIMPL; }
  HRESULT GetLoadStatus(Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT GetMediaStamp(WideString*) noexcept override { return E_NOTIMPL; }
};

TEST_F(DocumentTest, ACurrentIndexOutsideTheListReadsAndStoresZero) {
  // With three slideshows, 3 is the first invalid index and 2 the last valid one. The last row
  // makes sure that a valid 0 is not written back needlessly.
  const struct {
    Integer count, current, expected;
    bool stored;
  } cases[] = {{3, 5, 0, true}, {3, -1, 0, true}, {3, 3, 0, true}, {3, 2, 2, false}, {3, 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    TComPtr<TDocumentDouble> document(new TDocumentDouble);
    document->slideshows->count = c.count;
    document->slideshows->current = c.current;
    // The document takes its own counted reference while the test keeps the double, whose record
    // of writes is read afterwards.
    TNVProjDoc doc{TComPtr<IProjectDocument>(document.Get())};
    EXPECT_EQ(doc.GetCurrentSlideshowIndex(), c.expected);
    // An index out of range must be corrected with exactly one write of 0, and a valid one with no
    // write at all.
    EXPECT_EQ(document->slideshows->set, c.stored ? std::vector<Integer>{0} : std::vector<Integer>{});
  }
  // A document without its slideshow list breaks what the program relies on.
  TComPtr<TDocumentDouble> broken(new TDocumentDouble);
  broken->slideshows.Reset();
  TNVProjDoc doc{TComPtr<IProjectDocument>(broken.Get())};
  // Caught by hand and not with EXPECT_THROW, so that the exception's Line() can be checked as
  // well. An exception of another type passes through and fails the test.
  try {
    doc.GetSlideshowCount();
    ADD_FAILURE() << "no assertion";
  } catch (const ENVProjectAssertion& e) {
    EXPECT_EQ(e.Line(), 985);
  }
}

}  // namespace
