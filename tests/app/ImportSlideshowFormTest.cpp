// Importing slideshows from another project over the real project document:
// the other mode and an unreadable file refused, the list and "Select All",
// Import with nothing ticked, No and Yes to the confirmation, styles made in
// the standard mode, the missing media listed once, and the filter.
#include <filesystem>

#include "app/ImportSlideshowForm.h"
#include "app/OptionsTestSupport.h"
#include "app/SmallDialogs.h"
#include "projectmodel/ModelTestSupport.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/vcl/Dialogs.h"
#include "model/ProjectFrontHooks.h"

using namespace optionstest;

namespace {

class ImportSlideshowTest : public OptionsTest {
protected:
  void TearDown() override {
    SetCreateRandomStyleProc(nullptr);
    SetRandomNonZeroProc(nullptr);
    OptionsTest::TearDown();
  }
  TImportSlideshowForm* Dialog() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TImportSlideshowForm*>(Screen->CustomForms(i))) return f;
    return nullptr;
  }
  // Runs the command on file with the dialog driven by act.
  bool Import(TNVProjDoc& doc, const UnicodeString& file, std::function<void(TImportSlideshowForm*)> act) {
    TFileDialogScript script;
    script.Choose({file});
    WhenModal([this, act] {
      TImportSlideshowForm* form = Dialog();
      // Its own loop, not while a window it opened is there (the missing files).
      if (!form || !form->FormState().Contains(fsModal) || Application->ModalLevel() != 1) return false;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (dynamic_cast<TLoseDlgForm*>(Screen->CustomForms(i))) return false;
      act(form);
      if (!form->ModalResult()) form->SetModalResult(mrCancel);
      return true;
    });
    const bool result = RunImportSlideshowsDialog(nullptr, doc);
    EXPECT_EQ(script.Requests().size(), 1u);
    return result;
  }
  static std::vector<std::string> Names(TNVProjDoc& doc) {
    std::vector<std::string> names;
    for (Integer i = 0; i < doc.GetSlideshowCount(); ++i) names.push_back(N(doc.GetSlideshowName(i)));
    return names;
  }
  static void Tick(TImportSlideshowForm* form, int index, bool on) { form->lv->Items()->Item(index)->SetChecked(on); }
};

}  // namespace

// A project of the other mode, or one that cannot be read, is refused with
// its message and nothing is imported.
TEST_F(ImportSlideshowTest, OtherModeOrUnreadableProjectsAreRefused) {
  const UnicodeString advanced = folder.WSub("Other/Advanced.kvr"), broken = folder.WSub("broken.kvr");
  SaveOtherProject(advanced, pmAdvanced, {u"Far"});
  testsupport::WriteBytes(broken, "no project");
  TNVProjDoc doc;
  StartProject(doc, pmStandard, {u"Mine"});
  struct Case {
    UnicodeString file;
    UnicodeString message;
  };
  const UnicodeString modeName = GetLangString(u"INF_ADV_MODE");
  for (const Case& c : {Case{advanced, Format(GetLangString(u"importSlideshow.ImportProjModeError"), {modeName, modeName})},
                        Case{broken, GetLangString(u"importSlideshow.ImportProjError")}}) {
    SCOPED_TRACE(N(c.file));
    boxes.clear();
    TFileDialogScript script;
    script.Choose({c.file});
    EXPECT_FALSE(RunImportSlideshowsDialog(nullptr, doc));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), N(c.message));
    EXPECT_EQ(Names(doc), std::vector<std::string>{"Mine"});
  }
  // Cancelling the file dialog does nothing.
  TFileDialogScript script;
  script.Cancel();
  EXPECT_FALSE(RunImportSlideshowsDialog(nullptr, doc));
  EXPECT_EQ(script.Last().Filter, GetProjectFilter());
}

// "Select All" ticks and unticks every item; unticking one item unticks it,
// ticking that item again ticks it; Import with nothing ticked stays open.
TEST_F(ImportSlideshowTest, SelectAllAndImportWithNothingTicked) {
  const UnicodeString file = folder.WSub("Other/Three.kvr");
  SaveOtherProject(file, pmAdvanced, {u"One", u"Two", u"Three"});
  TNVProjDoc doc;
  StartProject(doc, pmAdvanced, {u"Mine"});
  EXPECT_FALSE(Import(doc, file, [this](TImportSlideshowForm* form) {
    ASSERT_EQ(form->lv->Items()->Count(), 3);
    EXPECT_EQ(N(form->lv->Items()->Item(2)->Caption()), "Three");
    form->btnOKClick(form->btnOK);
    EXPECT_EQ(form->ModalResult(), 0);
    EXPECT_TRUE(Showed(u"importSlideshow.PleaseSelectedSlideShow"));
    form->cbxSelectAll->Click();
    EXPECT_EQ(form->CheckedCount(), 3);
    Shot(form, "ImportSlideshows");
    Tick(form, 1, false);
    EXPECT_FALSE(form->cbxSelectAll->Checked());
    EXPECT_EQ(form->CheckedCount(), 2);
    Tick(form, 1, true);
    EXPECT_TRUE(form->cbxSelectAll->Checked());
    form->cbxSelectAll->Click();
    EXPECT_EQ(form->CheckedCount(), 0);
  }));
  EXPECT_EQ(Names(doc), std::vector<std::string>{"Mine"});
}

// No closes the dialog with success and imports nothing; Yes appends exactly
// the ticked slideshows in list order.
TEST_F(ImportSlideshowTest, TheConfirmationDecides) {
  const UnicodeString file = folder.WSub("Other/Three.kvr");
  SaveOtherProject(file, pmAdvanced, {u"One", u"Two", u"Three"});
  TNVProjDoc doc;
  StartProject(doc, pmAdvanced, {u"Mine"});
  auto tickFirstAndLast = [](TImportSlideshowForm* form) {
    Tick(form, 2, true);
    Tick(form, 0, true);
    form->btnOKClick(form->btnOK);
  };
  AnswerBoxes(mrNo);
  EXPECT_TRUE(Import(doc, file, tickFirstAndLast));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), N(Format(GetLangString(u"importSlideshow.ImportPromp"), {u"2"})));
  EXPECT_EQ(Names(doc), std::vector<std::string>{"Mine"});
  AnswerBoxes(mrYes);
  EXPECT_TRUE(Import(doc, file, tickFirstAndLast));
  EXPECT_EQ(Names(doc), (std::vector<std::string>{"Mine", "One", "Three"}));
}

// In the standard mode loose photos of an imported slideshow go into styles;
// the media the imported project misses are listed once.
TEST_F(ImportSlideshowTest, StandardModeArrangesStylesAndListsMissingMediaOnce) {
  const UnicodeString file = folder.WSub("Other/Loose.kvr");
  SaveOtherProject(file, pmStandard, {u"Loose"}, 2);
  const UnicodeString gone = folder.WSub("media/p2.png");
  ASSERT_TRUE(WideDeleteFile(gone));
  SetRandomNonZeroProc([](Integer) { return 1; });
  SetCreateRandomStyleProc([this](Integer, Integer count, TComPtr<IFlashSprite>& style) {
    const UnicodeString path = folder.WSub("style" + std::to_string(count) + ".swf");
    std::vector<std::pair<double, double>> times;
    for (Integer i = 0; i < count; ++i) times.emplace_back(i * 2.0, i * 2.0 + 2.0);
    pmtest::WriteStyleFile(path, count * 2.0, times);
    return CreateFlashSprite(style) && style->Load(path) == S_OK;
  });
  TNVProjDoc doc;
  StartProject(doc, pmStandard, {u"Mine"});
  AnswerBoxes(mrYes);
  EXPECT_TRUE(Import(doc, file, [](TImportSlideshowForm* form) {
    EXPECT_TRUE(form->MissingFilesShown());
    form->SkinFormActivate(form);  // a second activation lists nothing more
    form->cbxSelectAll->Click();
    form->btnOKClick(form->btnOK);
  }));
  ASSERT_EQ(missingLists.size(), 1u);
  EXPECT_NE(missingLists[0].find(gone), UnicodeString::npos);
  ASSERT_EQ(Names(doc), (std::vector<std::string>{"Mine", "Loose"}));
  TComPtr<ITimelineTrack> track = doc.GetMainTrack(1, 0);
  ASSERT_TRUE(track);
  Integer count = 0;
  track->GetCount(&count);
  ASSERT_GE(count, 1);
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element;
    track->GetItem(i, element.Put());
    EXPECT_TRUE(element.As<IFlashSprite>()) << "element " << i << " is a style";
  }
}

// The filter: the language's text, else the program setting, else ours.
TEST_F(ImportSlideshowTest, TheProjectFilter) {
  EXPECT_EQ(N(GetProjectFilter()), N(GetLangString(u"VF_ProjectFilterAdv")));
  EXPECT_NE(GetProjectFilter().find(u"*.kvr"), UnicodeString::npos);
}

// The missing media are told with what a build does about them: a photo of
// a standard project whose working picture was kept is made from it (a
// movie and a disc can be made); a photo without one cannot. Each project
// read holds the photos named, their files deleted after it was saved.
TEST_F(ImportSlideshowTest, MissingMediaAreToldWithWhatABuildDoes) {
  const UnicodeString heading = GetLangString(u"INF_LoseFileKeptHeading");
  const struct {
    const char* name;
    std::vector<std::pair<std::string, bool>> photos;  // file, with a working picture
    const char16_t* description;
    std::vector<UnicodeString> lines;  // file names, or the heading
  } cases[] = {
      {"kept", {{"kept.png", true}}, u"INF_LoseFileKept", {u"kept.png"}},
      {"lost", {{"lost.png", false}}, u"INF_LoseFile", {u"lost.png"}},
      {"both", {{"kept2.png", true}, {"lost2.png", false}}, u"INF_LoseFile", {u"lost2.png", heading, u"kept2.png"}},
  };
  const Integer mode = UserMode;
  TNVProjDoc doc;
  StartProject(doc, pmStandard, {u"Mine"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UnicodeString file = folder.WSub(std::string("Other/") + c.name + ".kvr");
    {
      const UnicodeString work = ProjectWorkFolder, temp = TempFolder;
      TNVProjDoc other;
      StartProject(other, pmStandard, {u"Trip"});
      for (const auto& [name, working] : c.photos) {
        // A photo gets its working picture as it is added in the standard mode.
        UserMode = working ? pmStandard : pmAdvanced;
        TComPtr<IPhoto> photo;
        ASSERT_TRUE(CreatePhotoMedia(photo, Photo(name)));
        ASSERT_EQ(other.GetCurrentMainTrack()->Add(photo.As<ITimelineObj>().Get()), S_OK);
      }
      UserMode = mode;
      ASSERT_TRUE(other.SaveProject(file, false));
      ProjectWorkFolder = work;
      TempFolder = temp;
    }
    for (const auto& photo : c.photos) ASSERT_TRUE(WideDeleteFile(folder.WSub("media/" + photo.first)));
    missingLists.clear();
    missingDescriptions.clear();
    Import(doc, file, [](TImportSlideshowForm*) {});
    ASSERT_EQ(missingLists.size(), 1u);
    EXPECT_EQ(N(missingDescriptions[0]), N(GetLangString(c.description)));
    std::vector<UnicodeString> lines;
    for (UnicodeString rest = missingLists[0]; !rest.empty();) {
      const size_t end = rest.find(u'\n');
      UnicodeString line = rest.substr(0, end);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      lines.push_back(line == heading ? line : WideExtractFileName(line));
      rest = end == UnicodeString::npos ? UnicodeString() : rest.substr(end + 1);
    }
    EXPECT_EQ(lines, c.lines);
  }
}
