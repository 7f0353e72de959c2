// A new user's first project, as the pages will drive the project front:
// a project with 20 photos and a clip is saved, opened again unchanged,
// backed up, and the backup, moved elsewhere, opens with nothing missing.
#include <filesystem>

#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/ProjectFrontHooks.h"
#include "model/ProjectFrontTestSupport.h"

using namespace projecttest;
namespace fs = std::filesystem;

namespace {

// Takes one project through saving, reopening, backup and a move. Each stage uses its own
// TNVProjDoc, so what a later stage finds has to come from disk. The same hook answers both the
// save and the backup, from a variable the test sets before each call. UserMode is a global, so
// TearDown puts it back to 0 for the tests that follow.
class NewUserFlowTest : public ProjectFrontTest {
protected:
  void TearDown() override {
    UserMode = 0;
    ProjectFrontTest::TearDown();
  }
};

TEST_F(NewUserFlowTest, CreateSaveReopenBackUpMoveAndOpen) {
  UserMode = pmAdvanced;
  UnicodeString answer;
  SetShowSaveProjectProc([&](Integer, const UnicodeString&, UnicodeString& path) {
    path = answer;
    return true;
  });
  SetDiskSpaceCheck([](const UnicodeString&, Int64) { return true; });
  UnicodeString saved;
  {
    TNVProjDoc doc;
    ASSERT_TRUE(doc.NewProject(pmAdvanced));
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc.AddSlideshow(show));
    TComPtr<ITimelineTrack> track = doc.GetCurrentMainTrack();
    for (int i = 0; i < 20; ++i) {
      TComPtr<IPhoto> photo;
      // Widths run from 80 to 99, so no two photos share a size.
      ASSERT_TRUE(CreatePhotoMedia(photo, Photo("photo" + std::to_string(i) + ".jpg", 80 + i, 60)));
      ASSERT_EQ(track->Add(photo.As<ITimelineObj>().Get()), S_OK);
    }
    TComPtr<IVideo> clip;
    ASSERT_TRUE(CreateVideoMedia(clip, Clip("clip.mp4", 2)));
    ASSERT_EQ(track->Add(clip.As<ITimelineObj>().Get()), S_OK);
    EXPECT_TRUE(doc.HasVideoMedia());
    // Starts as the opposite of what is expected, so the check also shows that the call wrote it.
    bool untitled = false;
    EXPECT_TRUE(doc.HasUnsavedChanges(untitled));
    EXPECT_TRUE(untitled);
    answer = folder.WSub("Projects/Holiday/Holiday");
    ASSERT_TRUE(doc.SaveProjectAs(saved));
  }
  {
    TNVProjDoc doc;
    ASSERT_TRUE(doc.NewProject(pmAdvanced));
    ASSERT_TRUE(doc.OpenProject(saved));
    bool untitled = true;
    EXPECT_FALSE(doc.HasUnsavedChanges(untitled));
    EXPECT_FALSE(untitled);
    Integer count = 0;
    doc.GetCurrentMainTrack()->GetCount(&count);
    EXPECT_EQ(count, 21);
    // The answer has no extension, yet the backup is opened below as Holiday.kvr, so the project
    // code has to add it.
    answer = folder.WSub("Backup/Holiday");
    ASSERT_TRUE(doc.BackupProject());
  }
  // The backup goes elsewhere; the originals are gone.
  fs::rename(folder.Sub("Backup"), folder.Sub("Moved"));
  // With both folders gone, a path still leading to an original would count as missing.
  fs::remove_all(folder.Sub("media"));
  fs::remove_all(folder.Sub("Projects"));
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(pmAdvanced));
  ASSERT_TRUE(doc.OpenProject(folder.WSub("Moved/Holiday.kvr")));
  EXPECT_EQ(doc.GetMissingFileCount(), 0);
  TComPtr<ITimelineTrack> track = doc.GetCurrentMainTrack();
  Integer count = 0;
  track->GetCount(&count);
  ASSERT_EQ(count, 21);
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element;
    track->GetItem(i, element.Put());
    const UnicodeString file = GetMediaFileName(element.Get());
    // Searching backwards from index 0 can match only at the very start, so this is a "begins
    // with" test.
    EXPECT_EQ(file.rfind(folder.WSub("Moved/"), 0), 0u) << N(file);
    EXPECT_TRUE(WideFileExists(file)) << N(file);
  }
}

}  // namespace
