// The capture dialog's window-free rules: the control states of each
// {recording, device type, source}, the record clock, the names of new
// captures, the offered formats in the language's words, and the captured
// files kept parallel to the list while the user deletes.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "companions/include/DeviceImport_TLB.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "output/DeviceCaptureRules.h"
#include "platform/rtl/SysUtils.h"

namespace {

TCaptureControls Controls(bool idle, bool channels, bool tv, bool list) {
  TCaptureControls c;
  c.Device = c.Property = c.FileFormat = c.FormatSettings = c.OutputFolder = c.Import = c.Cancel = idle;
  c.ChannelBox = c.Previous = c.Next = channels;
  c.TVSettings = tv;
  c.SelectAll = c.Delete = c.DeleteAll = list;
  return c;
}

TEST(DeviceCaptureRulesTest, ControlStatesFollowRecordingTypeAndSource) {
  struct Case {
    bool recording;
    Integer type;
    Integer source;
    bool hasItems;
    TCaptureControls expected;
  };
  const Case cases[] = {
      // A camera: no channels, no TV settings; recording locks everything.
      {false, devTypeCamera, 0, true, Controls(true, false, false, true)},
      {true, devTypeCamera, 0, true, Controls(false, false, false, false)},
      {false, devTypeOther, atvSourceCable, false, Controls(true, false, false, false)},
      // A tuner on cable or antenna tunes channels, even while recording.
      {false, devTypeTV, atvSourceCable, true, Controls(true, true, true, true)},
      {false, devTypeTV, atvSourceAntenna, false, Controls(true, true, true, false)},
      {true, devTypeTV, atvSourceAntenna, true, Controls(false, true, true, false)},
      // A TV device on another input has TV settings but no channels.
      {false, devTypeTV, atvSourceComposite, true, Controls(true, false, true, true)},
      {true, devTypeTV, atvSourceSVideo, true, Controls(false, false, true, false)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaptureControlStates(c.recording, c.type, c.source, c.hasItems), c.expected)
        << "recording " << c.recording << " type " << c.type << " source " << c.source << " items " << c.hasItems;
}

TEST(DeviceCaptureRulesTest, RecordClockShowsHoursMinutesSeconds) {
  const std::pair<std::int64_t, const char16_t*> cases[] = {
      {0, u"00:00:00"}, {3, u"00:00:03"}, {59, u"00:00:59"}, {60, u"00:01:00"},
      {3599, u"00:59:59"}, {3600, u"01:00:00"}, {100 * 3600 + 61, u"100:01:01"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(RecordClockText(seconds), text) << seconds;
}

TEST(DeviceCaptureRulesTest, CaptureNamesCarryTheMomentToTheMillisecond) {
  const TDateTime moment = EncodeDateTime(2026, 3, 7, 9, 5, 4, 12);
  EXPECT_EQ(CaptureFileName(u"/home/u/Record", moment, u"mpg"), u"/home/u/Record/260307090504012.mpg");
  EXPECT_EQ(CaptureFileName(u"/home/u/Record/", moment, SnapshotExtension(1)), u"/home/u/Record/260307090504012.jpg");
  EXPECT_EQ(SnapshotExtension(0), u"bmp");
}

TEST(DeviceCaptureRulesTest, FormatNamesComeFromTheLanguageInBitOrder) {
  testsupport::TTempFolder home;
  std::ofstream(home.Sub("Test.dat"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<LanguageResource Id=\"TST\" name=\"Test\" LangID=\"1\" CodePage=\"1252\"><Strings>"
         "<INF_CaptureFormatMPEG>mpeg-t</INF_CaptureFormatMPEG><INF_CaptureFormatDV>dv-t</INF_CaptureFormatDV>"
         "<INF_CaptureFormatAVI>avi-t</INF_CaptureFormatAVI></Strings></LanguageResource>\n";
  LoadLanguages(home.WSub("*.dat"));
  ASSERT_TRUE(SelectLanguage(u"TST"));
  using V = std::vector<UnicodeString>;
  EXPECT_EQ(CaptureFormatNames(fileFormatMPEG), (V{u"mpeg-t"}));
  EXPECT_EQ(CaptureFormatNames(fileFormatAVI | fileFormatMPEG), (V{u"mpeg-t", u"avi-t"}));
  EXPECT_EQ(CaptureFormatNames(fileFormatMPEG | fileFormatDV | fileFormatAVI), (V{u"mpeg-t", u"dv-t", u"avi-t"}));
  EXPECT_EQ(CaptureFormatNames(0), V{});
}

class CapturedFilesTest : public ::testing::Test {
protected:
  // Files a..e on disk, listed in that order, with a list of their names
  // standing in for the dialog's items.
  void SetUp() override {
    for (const char* name : {"a.jpg", "b.mpg", "c.bmp", "d.jpg", "e.mpg"}) {
      std::ofstream(folder.Sub(name)) << name;
      files.Add(folder.WSub(name));
      items.push_back(folder.WSub(name));
    }
  }
  std::vector<UnicodeString> Paths() const {
    std::vector<UnicodeString> p;
    for (int i = 0; i < files.Count(); ++i) p.push_back(files.Path(i));
    return p;
  }

  testsupport::TTempFolder folder{"lumivo-captured"};
  TCapturedFiles files;
  std::vector<UnicodeString> items;
};

TEST_F(CapturedFilesTest, DeletingAMixedSelectionRemovesItsFilesAndKeepsTheListParallel) {
  std::vector<int> removed;
  files.DeleteSelected({true, false, true, false, true}, [&](int i) {
    removed.push_back(i);
    items.erase(items.begin() + i);
  });
  EXPECT_EQ(removed, (std::vector<int>{4, 2, 0}));  // last first: earlier indices stay valid
  EXPECT_EQ(Paths(), items);
  EXPECT_EQ(Paths(), (std::vector<UnicodeString>{folder.WSub("b.mpg"), folder.WSub("d.jpg")}));
  for (const char* gone : {"a.jpg", "c.bmp", "e.mpg"}) EXPECT_FALSE(WideFileExists(folder.WSub(gone))) << gone;
  for (const char* kept : {"b.mpg", "d.jpg"}) EXPECT_TRUE(WideFileExists(folder.WSub(kept))) << kept;
}

TEST_F(CapturedFilesTest, DeletingNothingSelectedChangesNothing) {
  files.DeleteSelected({false, false, false, false, false}, [&](int) { ADD_FAILURE() << "no item goes"; });
  files.DeleteSelected({}, [&](int) { ADD_FAILURE() << "no item goes"; });
  EXPECT_EQ(Paths(), items);
  for (const UnicodeString& p : items) EXPECT_TRUE(WideFileExists(p));
}

TEST_F(CapturedFilesTest, DeleteAllRemovesEveryFileAndAnEmptyListStaysEmpty) {
  files.DeleteAll();
  EXPECT_EQ(files.Count(), 0);
  for (const UnicodeString& p : items) EXPECT_FALSE(WideFileExists(p));
  files.DeleteAll();
  EXPECT_EQ(files.Count(), 0);
}

TEST_F(CapturedFilesTest, ForgettingLeavesTheFileAndCheckedKeepsListOrder) {
  files.Forget(1);  // a recording that never started has no file to delete
  EXPECT_TRUE(WideFileExists(folder.WSub("b.mpg")));
  files.Forget(7);  // out of range: nothing
  EXPECT_EQ(files.Count(), 4);
  EXPECT_EQ(files.Checked({true, false, true, true}),
            (std::vector<UnicodeString>{folder.WSub("a.jpg"), folder.WSub("d.jpg"), folder.WSub("e.mpg")}));
  EXPECT_EQ(files.Checked({false, false, false, false}), std::vector<UnicodeString>{});
}

}  // namespace
