// The video file settings frame on the headless display with the default
// skin and the ENU texts: the encoder lists over a table of our own, the
// preselection of the profile's defaults, "Keep original frame rate", the
// output folder (a lost one replaced and the setting rewritten, the folder
// button scripted) and the Start button.
#include "output/CreateVideo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "TestSupport.h"
#include "output/CreateVideoTestSupport.h"
#include "companions/include/EncMgr.h"
#include "core/BrowseForFolder.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/OutputProfiles.h"
#include "output/ProfilePane.h"
#include "platform/vcl/Graphics.h"

using namespace controlstest;

namespace {

// An encoder library table made by hand: containers with their encoders.
class TFakeTable {
public:
  struct TContainer {
    const char16_t* Code;
    std::vector<std::pair<const char16_t*, const char16_t*>> Video, Audio;  // code, name
  };
  explicit TFakeTable(const std::vector<TContainer>& containers) {
    for (const TContainer& c : containers) {
      TEncContainerRecord r = {};
      r.Code = TextToFourCC(c.Code);
      r.VideoCount = Integer(c.Video.size());
      r.AudioCount = Integer(c.Audio.size());
      r.VideoEncoders = List(c.Video);
      r.AudioEncoders = List(c.Audio);
      records_.push_back(r);
    }
    records_.push_back(TEncContainerRecord{});
  }
  const TEncContainerRecord* Table() const { return records_.data(); }

private:
  TEncEncoderRecord** List(const std::vector<std::pair<const char16_t*, const char16_t*>>& encoders) {
    auto& list = lists_.emplace_back(std::make_unique<std::vector<TEncEncoderRecord*>>());
    for (const auto& [code, name] : encoders) {
      auto& e = encoders_.emplace_back(std::make_unique<TEncEncoderRecord>());
      *e = {};
      e->Code = TextToFourCC(code);
      const UnicodeString text = name;
      std::copy(text.begin(), text.end(), e->Name);
      list->push_back(e.get());
    }
    return list->data();
  }
  std::vector<std::unique_ptr<TEncEncoderRecord>> encoders_;
  std::vector<std::unique_ptr<std::vector<TEncEncoderRecord*>>> lists_;
  std::vector<TEncContainerRecord> records_;
};

UnicodeString Entries(TKXComboBox* box) {
  UnicodeString text;
  for (int i = 0; i < box->Items()->Count(); ++i) {
    if (i) text += u"|";
    text += box->Items()->Strings(i);
  }
  return text;
}
UnicodeString Selected(TKXComboBox* box) {
  return box->ItemIndex() < 0 ? UnicodeString(u"(none)") : box->Items()->Strings(box->ItemIndex());
}
Cardinal SelectedCode(TKXComboBox* box) {
  return box->ItemIndex() < 0 ? 0 : Cardinal(reinterpret_cast<std::uintptr_t>(box->Items()->Objects(box->ItemIndex())));
}

class CreateVideoTest : public createvideotest::CreateVideoFrameTest {
protected:
  // A profile of a container, its lists and defaults.
  static std::unique_ptr<TProfileItem> Profile(const char16_t* fourcc, const char16_t* videoList,
                                               const char16_t* audioList, const char16_t* video, const char16_t* audio) {
    auto p = std::make_unique<TProfileItem>();
    p->FourCC = MakeFourCC(fourcc);
    p->VideoEnclist = ParseProfileList(videoList, true);
    p->AudioEnclist = ParseProfileList(audioList, true);
    p->EncParam.VideoEncoder = MakeFourCC(video);
    p->EncParam.AudioEncoder = MakeFourCC(audio);
    return p;
  }
  // The profile's encoder lists in the boxes, as showing a profile puts them.
  void FillBoxes(const TProfileItem& p) {
    frame->cbbEncoder->Items()->Clear();
    frame->cbbAudioEncoder->Items()->Clear();
    for (const auto& v : p.VideoEnclist)
      frame->cbbEncoder->Items()->AddObject(v.Text, reinterpret_cast<TObject*>(std::uintptr_t(v.Code)));
    for (const auto& v : p.AudioEnclist)
      frame->cbbAudioEncoder->Items()->AddObject(v.Text, reinterpret_cast<TObject*>(std::uintptr_t(v.Code)));
  }

};

TEST_F(CreateVideoTest, EncoderListsFollowTheTable) {
  const TFakeTable fake({{u"MMP4",
                          {{u"H264", u"H.264"}, {u"N264", u"N264"}, {u"Xvid", u"MPEG-4 part 2"}, {u"MP4V", u"MPEG-4"}},
                          {{u"MAAC", u"AAC"}, {u"WMA9", u"WMA9"}, {u"MP3", u"MP3"}}},
                         {u"MPG2", {{u"MP2V", u"MPEG-2"}, {u"HMP2", u"HD MPEG-2"}}, {{u"MP2A", u"MP2"}}}});
  const struct {
    const char* Name;
    const char16_t *FourCC, *VideoList, *AudioList, *Video, *Audio;
    Integer Category;
    const char16_t *VideoEntries, *VideoSelected, *AudioEntries, *AudioSelected;
  } cases[] = {
      // Empty lists: every encoder of the container in table order, the
      // skipped names left out, Xvid shown as "Xvid", the defaults selected.
      {"all of the container", u"MMP4", u"", u"", u"Xvid", u"MP3", 0, u"H.264|Xvid|MPEG-4", u"Xvid", u"AAC|MP3",
       u"MP3"},
      // No default among them: the first entry.
      {"first when no default", u"MMP4", u"", u"", u"VP90", u"", 0, u"H.264|Xvid|MPEG-4", u"H.264", u"AAC|MP3",
       u"AAC"},
      // A profile's own list: its entries named, in its order; an entry this
      // machine's container lacks is not offered.
      {"pre-filled", u"MMP4", u"MP4V, H264, VP90", u"MAAC", u"H264", u"MAAC", 0, u"MPEG-4|H.264", u"H.264", u"AAC",
       u"AAC"},
      // The MPEG-2 container leaves out its HD encoder for category 5 only.
      {"MPG2 category 5", u"MPG2", u"", u"", u"MP2V", u"MP2A", 5, u"MPEG-2", u"MPEG-2", u"MP2", u"MP2"},
      {"MPG2 category 4", u"MPG2", u"", u"", u"HMP2", u"MP2A", 4, u"MPEG-2|HD MPEG-2", u"HD MPEG-2", u"MP2", u"MP2"},
      // A container the table lacks: the profile's codes, unnamed, unselected.
      {"unknown container", u"WEBM", u"VP90", u"OPUS", u"VP90", u"OPUS", 0, u"VP90", u"(none)", u"OPUS", u"(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto p = Profile(c.FourCC, c.VideoList, c.AudioList, c.Video, c.Audio);
    p->categoryid = c.Category;
    FillBoxes(*p);
    frame->FillEncoders(*p, fake.Table());
    EXPECT_EQ(UTF8Encode(Entries(frame->cbbEncoder)), UTF8Encode(c.VideoEntries));
    EXPECT_EQ(UTF8Encode(Selected(frame->cbbEncoder)), UTF8Encode(c.VideoSelected));
    EXPECT_EQ(UTF8Encode(Entries(frame->cbbAudioEncoder)), UTF8Encode(c.AudioEntries));
    EXPECT_EQ(UTF8Encode(Selected(frame->cbbAudioEncoder)), UTF8Encode(c.AudioSelected));
  }
  // Each entry carries its code, so the record gets the code, not the name.
  auto p = Profile(u"MMP4", u"", u"", u"Xvid", u"MP3");
  FillBoxes(*p);
  frame->FillEncoders(*p, fake.Table());
  EXPECT_EQ(SelectedCode(frame->cbbEncoder), MakeFourCC(u"Xvid"));
  EXPECT_EQ(SelectedCode(frame->cbbAudioEncoder), MakeFourCC(u"MP3 "));
  // Without a table nothing changes.
  FillBoxes(*Profile(u"MMP4", u"H264", u"MAAC", u"H264", u"MAAC"));
  frame->FillEncoders(*p, nullptr);
  EXPECT_EQ(Entries(frame->cbbEncoder), u"H264");
  EXPECT_EQ(frame->cbbEncoder->ItemIndex(), -1);
}

TEST_F(CreateVideoTest, ProfileDefaultsSelectTheEntryOfTheirNumber) {
  auto p = Profile(u"MMP4", u"H264", u"MAAC", u"H264", u"MAAC");
  p->Resolution = ParseProfileList(u"1920*1080, 1280*720, 640*360", false);
  p->FrameRate = ParseProfileList(u"23.976, 24, 240, 29.97", false);
  p->VideoBitrate = ParseProfileList(u"1000, 1500, 10000", false);
  p->SampleRate = ParseProfileList(u"44100, 48000", false);
  p->AudioBitrate = ParseProfileList(u"96, 128 kbps, 1280", false);
  p->EncParam.Width = 1280;
  p->EncParam.Height = 720;
  p->EncParam.FrameRate = 24;
  p->EncParam.VideoBitrate = 1'000'000;  // 1000 kbit/s: the entry "1000", never "10000"
  p->EncParam.SampleRate = 48000;
  p->EncParam.AudioBitrate = 128000;
  frame->SetProfile(p.get());
  EXPECT_EQ(Selected(frame->cbbResolution), u"1280*720");
  EXPECT_EQ(Selected(frame->cbbFrameRate), u"24");  // not "240"
  EXPECT_EQ(Selected(frame->cbbBitRate), u"1000");
  EXPECT_EQ(Selected(frame->cbbSampleRate), u"48000");
  EXPECT_EQ(Selected(frame->cbbAudioBitRate), u"128 kbps");

  // The frame rate reads "." whatever the user's decimal separator.
  const WideChar separator = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = u',';
  p->EncParam.FrameRate = 29970 / 1000.0;
  frame->SetProfile(p.get());
  FormatSettings.DecimalSeparator = separator;
  EXPECT_EQ(Selected(frame->cbbFrameRate), u"29.97");
  // A default no entry holds leaves the list's own selection.
  p->EncParam.VideoBitrate = 3'000'000;
  frame->SetProfile(p.get());
  EXPECT_EQ(frame->cbbBitRate->ItemIndex(), -1);
}

TEST_F(CreateVideoTest, KeepOriginalFrameRateIsNotOffered) {
  auto p = Profile(u"MMP4", u"H264", u"MAAC", u"H264", u"MAAC");
  p->FrameRate = ParseProfileList(u"keep ORIGINAL frame rate, 25, 30", false);
  p->EncParam.FrameRate = 30;
  frame->SetProfile(p.get());
  EXPECT_EQ(Entries(frame->cbbFrameRate), u"25|30");
  EXPECT_EQ(Selected(frame->cbbFrameRate), u"30");
  p->EncParam.FrameRate = 0;  // no entry of its own: the new first entry
  frame->SetProfile(p.get());
  EXPECT_EQ(Selected(frame->cbbFrameRate), u"25");
}

// Never set, the output folder is the documents' Output, written back; a
// folder chosen before that went away stays chosen, told as gone, so that
// Start names it instead of a movie going elsewhere without a word.
TEST_F(CreateVideoTest, AnUnsetOutputFolderIsTheDefaultAndALostOneStaysToldAsGone) {
  auto p = Profile(u"MMP4", u"H264", u"MAAC", u"H264", u"MAAC");
  p->name = u"MP4 video";
  p->description = u"Plays everywhere.";
  const UnicodeString def = DefaultOutputFolder();
  EXPECT_EQ(def.rfind(home.WPath(), 0), 0u);  // under the user's documents
  EXPECT_TRUE(WideDirectoryExists(def));
  store->SetString(u"ProjectPathSetting", u"OutputPath", u"");
  frame->SetProfile(p.get());
  EXPECT_EQ(frame->edtOutPut->Text(), def);
  EXPECT_EQ(store->GetString(u"ProjectPathSetting", u"OutputPath", u""), def);

  store->SetString(u"ProjectPathSetting", u"OutputPath", home.WSub("gone/"));
  frame->SetProfile(p.get());
  EXPECT_EQ(frame->edtOutPut->Text(), home.WSub("gone/"));
  EXPECT_EQ(store->GetString(u"ProjectPathSetting", u"OutputPath", u""), home.WSub("gone/"));
  EXPECT_EQ(frame->lblDiskFree->Caption(), GetLangString(u"INF_SaveToMissing"));
  EXPECT_EQ(frame->lblOutputFormat->Caption(), u"MP4 video");
  EXPECT_EQ(frame->lbloutFormatDescription->Caption(), u"Plays everywhere.");
  EXPECT_EQ(frame->lbloutFormatDescription->Width(), 640);  // wraps across the frame, never narrower
  EXPECT_FALSE(frame->lblDiskFree->Caption().empty());
  EXPECT_NE(frame->lblDiskFree->Caption(), u"-1");

  // A folder that exists is kept.
  ASSERT_TRUE(WideForceDirectories(home.WSub("videos")));
  store->SetString(u"ProjectPathSetting", u"OutputPath", home.WSub("videos/"));
  frame->SetProfile(p.get());
  EXPECT_EQ(frame->edtOutPut->Text(), home.WSub("videos/"));
  // A folder that went away since is told as gone (not as a space of -1),
  // whole on the page.
  ASSERT_TRUE(WideRemoveDir(home.WSub("videos")));
  frame->UpdateDiskFree();
  EXPECT_EQ(frame->lblDiskFree->Caption(), GetLangString(u"INF_SaveToMissing"));
  TBitmap bitmap;
  bitmap.Canvas()->Font()->Assign(frame->lblDiskFree->Font());
  EXPECT_LE(frame->lblDiskFree->Left() + bitmap.Canvas()->TextWidth(frame->lblDiskFree->Caption()),
            frame->ClientWidth());
  EXPECT_GE(frame->lblDiskFree->Width(), bitmap.Canvas()->TextWidth(frame->lblDiskFree->Caption()));
}

// In another language the captions are longer: the lists move right and
// the rate labels fit their text.
TEST_F(CreateVideoTest, OtherLanguagesMoveTheLists) {
  std::ofstream(home.Sub("Deutsch.dat"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<LanguageResource Id=\"DEU\" name=\"Deutsch\" LocaleName=\"Deutsch\" LangID=\"1031\" CodePage=\"1252\">"
         "<Strings/><Forms><CreateVideo><lblSRate Caption=\"Abtastfrequenz des Tons:\"/>"
         "<lblFRate Caption=\"Bilder pro Sekunde (Bildrate):\"/></CreateVideo></Forms></LanguageResource>\n";
  LoadLanguages(home.WSub("*.dat"));
  ASSERT_TRUE(SelectLanguage(u"DEU"));
  // In English the lists stand where the design has them.
  EXPECT_EQ(frame->cbbFrameRate->Left(), 420);
  const int englishWidth = frame->lblFRate->Width();
  delete frame;
  frame = nullptr;
  TCreateVideo* other = CreateSkinned<TCreateVideo>(form);
  other->SetParent(form);
  for (TKXComboBox* box : {other->cbbResolution, other->cbbEncoder, other->cbbSampleRate, other->cbbAudioEncoder})
    EXPECT_EQ(box->Left(), 177) << UTF8Encode(box->Name());
  for (TKXComboBox* box : {other->cbbFrameRate, other->cbbBitRate, other->cbbAudioBitRate})
    EXPECT_EQ(box->Left(), 472) << UTF8Encode(box->Name());
  EXPECT_EQ(other->lblFRate->Caption(), u"Bilder pro Sekunde (Bildrate):");
  EXPECT_GT(other->lblFRate->Width(), englishWidth);  // sized to its text
}

// The chooser's chosen profile is the one shown, at every choice.
TEST_F(CreateVideoTest, ShowsTheChoosersProfile) {
  auto* pane = new TProfilePane(form);
  pane->LoadProfiles(ProfileFolder() + u"AProfileComputer.dat", ProfileFolder() + u"ForFormat.dat");
  const TProfileItem* webm = nullptr;
  for (TProfileItem* p : *pane->MainProfiles())
    if (p->FourCC == MakeFourCC(u"WEBM")) webm = p;
  ASSERT_NE(webm, nullptr);
  pane->SetSelectedProfileID(webm->ProfileID());
  frame->SetProfilePane(pane);
  EXPECT_EQ(frame->ProfilePane(), pane);
  EXPECT_EQ(frame->Profile(), webm);
  EXPECT_EQ(frame->lblOutputFormat->Caption(), webm->name);
  EXPECT_EQ(Selected(frame->cbbEncoder), u"VP9");
  EXPECT_EQ(Selected(frame->cbbAudioEncoder), u"Opus");
}

TEST_F(CreateVideoTest, FolderButtonAndStart) {
  auto p = Profile(u"MMP4", u"H264", u"MAAC", u"H264", u"MAAC");
  frame->SetProfile(p.get());
  const UnicodeString before = frame->edtOutPut->Text();
  const UnicodeString storedBefore = store->GetString(u"ProjectPathSetting", u"OutputPath", u"(none)");
  ASSERT_TRUE(WideForceDirectories(home.WSub("chosen")));
  struct {
    const char* Name;
    bool Ok;
    UnicodeString Answer;
    UnicodeString Shown;
  } cases[] = {
      {"cancelled", false, home.WSub("chosen"), before},
      {"a folder that is not there", true, home.WSub("nowhere"), before},
      {"chosen", true, home.WSub("chosen"), home.WSub("chosen/")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    UnicodeString askedTitle, askedStart;
    SetBrowseForFolderProc([&](const UnicodeString& title, const UnicodeString& start, UnicodeString& chosen) {
      askedTitle = title;
      askedStart = start;
      chosen = c.Answer;
      return c.Ok;
    });
    frame->edtOutPut->OnButtonClick(frame->edtOutPut);
    EXPECT_EQ(askedTitle, u"Select a folder");
    EXPECT_EQ(askedStart, before);
    EXPECT_EQ(frame->edtOutPut->Text(), c.Shown);
    EXPECT_EQ(store->GetString(u"ProjectPathSetting", u"OutputPath", u"(none)"),
              c.Shown == before ? storedBefore : c.Shown);
  }
  // Without a registered dialog the answer is "cancelled".
  SetBrowseForFolderProc(nullptr);
  UnicodeString chosen;
  EXPECT_FALSE(BrowseForFolder(u"t", u"/", chosen));

  int started = 0;
  TObject* sender = form;
  frame->SetStartHandler([&](TObject* s) {
    ++started;
    sender = s;
  });
  frame->btnStart->Click();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(sender, nullptr);
}

}  // namespace
