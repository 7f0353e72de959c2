// A project counts as changed only by what the user changed: a project
// saved from untitled and opened in a new session of the real program asks
// nothing after it is opened, after its stages are visited, after any
// editor is opened on it and left with Esc, nor after its photos went bad;
// and a broken photo's thumbnail never reaches the project's file, while a
// repaired photo gets its thumbnail made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "core/WideFileUtils.h"
#include "model/NVTimelineServiceInternal.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "model/players/NVTimelineCtrl.h"
#include "organize/OrganizeMediaOps.h"
#include "personalize/Slideshow.h"
#include "platform/vcl/VclTestSupport.h"
#include "resources/ResourceEditors.h"

#include "ProgramSessionTestSupport.h"

namespace {

namespace fs = std::filesystem;
using projecttest::N;
using sessiontest::ProgramSessionTest;

class ProjectUnchangedTest : public ProgramSessionTest {
protected:
  // Whether the question Ctrl+O (and New, and a recent project) asks
  // first would come: it is answered Cancel and nothing is opened.
  bool AsksBeforeOpening() {
    boxes.clear();
    form->AskSaveProject();
    return Showed(u"MainForm.SaveProjectPromp");
  }
  // The lines in which the project as it is now differs from its file.
  std::string Differences() {
    const UnicodeString copy = folder.WSub("now.kvr");
    form->ProjectDoc()->GetDocument()->SaveTempCopy(copy);
    const auto lines = [](const std::string& bytes) {
      std::vector<std::string> out;
      std::string line;
      for (char c : bytes)
        if (c == '\n') out.push_back(std::exchange(line, {}));
        else line += c;
      out.push_back(line);
      return out;
    };
    const auto now = lines(testsupport::ReadBytes(N(copy)));
    const auto saved = lines(testsupport::ReadBytes(N(form->ProjectDoc()->GetProjectFileName())));
    std::string out;
    for (size_t i = 0; i < std::max(now.size(), saved.size()); ++i) {
      const std::string a = i < saved.size() ? saved[i] : "", b = i < now.size() ? now[i] : "";
      if (a != b) out += "\n- " + a + "\n+ " + b;
    }
    return out;
  }
  // One editor, opened on its item.
  struct TEditorCase {
    const char* name;
    std::function<void()> open;
    // false: Esc does not close it (it is then closed by its window's
    // close button, as Cancel).
    bool escCloses = true;
  };
  // Each editor opened and, once it is up, closed with Esc as the user
  // presses it: it opens once, Esc closes it, and the project stays as
  // saved (the lines that changed are told).
  void EscapeEach(const std::vector<TEditorCase>& editors) {
    std::function<void()> esc;
    HWND runner = AllocateHWnd([&](TMessage& m) {
      if (m.Msg == WM_USER + 84 && esc) esc();
    });
    const TNotifyEvent before = Application->OnModalBegin;
    Application->OnModalBegin = [&](TObject* sender) {
      if (before) before(sender);
      PostMessage(runner, WM_USER + 84, 0, 0);
    };
    for (const TEditorCase& editor : editors) {
      SCOPED_TRACE(editor.name);
      int opened = 0, waits = 0;
      bool closedByEsc = false;
      std::string seen;
      esc = [&] {
        TCustomForm* dialog = nullptr;
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
          TCustomForm* f = Screen->CustomForms(i);
          if (f != form && f->Visible() && f->FormState().Contains(fsModal)) dialog = f;
        }
        // A dialog still being shown (or a box answered on its own before
        // the editor's loop) takes no key yet: the key comes once it is the
        // window in front.
        if ((!dialog || Screen->ActiveCustomForm() != dialog) && ++waits < 10000) {
          PostMessage(runner, WM_USER + 84, 0, 0);
          return;
        }
        if (!dialog) return;
        ++opened;
        vcltest::Key(VK_ESCAPE);
        Application->ProcessMessages();
        closedByEsc = dialog->ModalResult() != mrNone || !dialog->Visible();
        if (!closedByEsc) {
          TWinControl* focused = Screen->ActiveControl();
          seen = N(UnicodeString(dialog->ClassName())) + " kept the key in " +
                 N(focused ? UnicodeString(focused->ClassName()) + u" " + focused->Name() : UnicodeString(u"nothing"));
          dialog->SetModalResult(mrCancel);
        }
        esc = nullptr;
      };
      boxes.clear();
      editor.open();
      esc = nullptr;
      Pump();
      EXPECT_EQ(opened, 1) << "the editor opened" << (boxes.empty() ? std::string() : ", told " + N(boxes[0].Text));
      EXPECT_EQ(closedByEsc, editor.escCloses) << seen;
      EXPECT_FALSE(AsksBeforeOpening()) << Differences();
    }
    Application->OnModalBegin = before;
    DeallocateHWnd(runner);
  }
  // The project saved from untitled in the first session of the mode, the
  // program quit: photos (and in the advanced mode a clip) added on the
  // organize stage.
  UnicodeString SavedProject(Integer mode) {
    UserMode = mode;
    Start(u"");
    std::vector<UnicodeString> media = {Quarters("a.png"), Quarters("b.png"), Photo("c.jpg", 320, 240)};
    if (mode == 1) media.push_back(Clip("d.mp4", 2));
    Organize()->AddFiles(media, false);
    Pump();
    form->miSaveClick(form);
    const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
    EXPECT_TRUE(WideFileExists(file));
    EXPECT_FALSE(Quit(mrNo)) << "saved: nothing to ask";
    return file;
  }
};

// The project opened at the start (as from a file manager) and through the
// File menu of a running program, in either mode: nothing is asked before
// Ctrl+O, after the personalize and create stages are entered, nor on the
// way back, nor at exit.
TEST_F(ProjectUnchangedTest, OpeningAndVisitingTheStagesAskNothing) {
  for (const Integer mode : {0, 1}) {
    for (const bool atStart : {true, false}) {
      SCOPED_TRACE(std::string(mode == 1 ? "advanced" : "standard") + (atStart ? ", at the start" : ", File > Open"));
      fs::remove_all(folder.Sub("Projects"));
      const UnicodeString file = SavedProject(mode);
      if (atStart) {
        Start(file);
      } else {
        Start(u"");
        ASSERT_TRUE(form->OpenProject(file));
        Pump();
      }
      EXPECT_FALSE(AsksBeforeOpening()) << "opened" << Differences();
      const std::vector<std::pair<const char*, TKXSkinButton* TKVRMainForm::*>> visits = {
          {"personalize", &TKVRMainForm::btnSliderShow},
          {"create", &TKVRMainForm::btnCreator},
          {"personalize again", &TKVRMainForm::btnSliderShow},
          {"organize", &TKVRMainForm::btnOrgnalize},
      };
      for (const auto& [name, button] : visits) {
        form->DoNavClick(form->*button);
        Pump();
        EXPECT_FALSE(AsksBeforeOpening()) << name << Differences();
      }
      EXPECT_FALSE(Quit(mrNo)) << "only opened and visited";
    }
  }
}

// A standard project whose photos lie on its track outside any style (as
// another mode or program left them) is put into styles as it is opened:
// the program's doing, so nothing is asked, then or at exit.
TEST_F(ProjectUnchangedTest, PhotosPutIntoStylesAtOpeningAskNothing) {
  UserMode = 0;
  Start(u"");
  const TComPtr<ITimelineTrack> track = form->ProjectDoc()->GetMainTrack(0, 0);
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, Quarters(name)));
    track->Add(photo.As<ITimelineObj>().Get());
  }
  form->miSaveClick(form);
  const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
  ASSERT_TRUE(WideFileExists(file));
  EXPECT_FALSE(Quit(mrNo));
  ASSERT_EQ(testsupport::ReadBytes(N(file)).find("<style"), std::string::npos) << "saved loose";

  Start(file);
  WordBool arranged = WordFalse;
  TComPtr<ITimelineObj> first;
  form->ProjectDoc()->GetMainTrack(0, 0)->GetItem(0, first.Put());
  arranged = first.As<IFlashSprite>() ? WordTrue : WordFalse;
  EXPECT_TRUE(arranged) << "put into styles";
  EXPECT_FALSE(AsksBeforeOpening()) << Differences();
  EXPECT_FALSE(Quit(mrNo));
}


TComPtr<INVControlItem> RowItem(TComPtr<INVItemList> row, Integer index) { return nvtls::ItemAt(row.Get(), index); }

// Every editor of the personalize stage opened on a reopened project and
// closed with Esc, nothing typed: the project asks nothing, after each and
// at exit.
TEST_F(ProjectUnchangedTest, EscInEveryEditorLeavesTheProjectUnchanged) {
  UserMode = 1;
  Start(u"");
  Organize()->AddFiles({Quarters("a.png"), Quarters("b.png"), Clip("c.mp4", 3)}, false);
  Pump();
  ASSERT_TRUE(Enter());
  TNVProjDoc* doc = Doc();
  const Integer show = doc->GetCurrentSlideshowIndex();
  Place(doc->GetAudioTrack(show, 0).Get(), Audio("song.wav", 6).Get(), 0, 6);
  TComPtr<ISubtitle> subtitle;
  ASSERT_TRUE(CreateSubtitle(subtitle));
  subtitle->SetText(u"Hello");
  Place(doc->GetSubtitleTrack(show, 0).Get(), subtitle.As<ITimelineObj>().Get(), 0, 2);
  TComPtr<IFlashClipArt> clipArt;
  ASSERT_TRUE(CreateClipArtObject(clipArt));
  ASSERT_EQ(clipArt->LoadFile(Photo("Star.png", 64, 64)), S_OK);
  Place(doc->GetCurrentClipArtTrack().Get(), clipArt.As<ITimelineObj>().Get(), 1, 2);
  TComPtr<IIntroCredit> intro;
  ASSERT_TRUE(CreateIntroCredit(intro));
  TComPtr<ISubtitle> introText;
  ASSERT_TRUE(CreateSubtitle(introText));
  introText->SetText(u"Trip");
  intro->SetCaption(introText.Get());
  intro.As<ITimelineObj>()->SetTimes(0, 6 * perstest::kSec);
  ASSERT_EQ(doc->GetCurrentSlideshow()->SetIntro(intro.Get()), S_OK);
  doc->GetCurrentMainTrack()->Update();
  form->miSaveClick(form);
  const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
  ASSERT_TRUE(WideFileExists(file));
  EXPECT_FALSE(Quit(mrNo));

  Start(file);
  ASSERT_TRUE(Enter());
  page->ShowTimelineView();
  Pump();
  TNVTimeLineMgr* rows = page->TimeLineMgr();
  const auto main = [rows](Integer i) { return RowItem(rows->GetMainRow(0), i); };
  TPersonalizeFrame* p = page;
  EscapeEach({
      {"Edit Photo", [&] { p->EditItem(main(0).Get()); }},
      {"Edit Video", [&] { p->EditItem(main(2).Get()); }},
      {"Edit Subtitle", [&] { p->EditItem(RowItem(rows->GetSubtitleRow(0), 0).Get()); }},
      {"clip art", [&] { p->EditItem(RowItem(rows->GetClipArtRow(0), 0).Get()); }},
      {"music clip", [&] { p->EditItem(RowItem(rows->GetAudioRow(0), 0).Get()); }},
      {"intro title",
       [&] {
         TComPtr<INVControlItem> item;
         rows->Timeline()->GetIntroItem(item.Put());
         p->EditItem(item.Get());
       }},
      {"transition", [&] { p->ShowTransitionEditor(1); }},
      {"custom motion",
       [&] {
         p->SetPopupItem(main(0).Get());
         p->EditCustomMotion();
       }},
      {"durations",
       [&] {
         p->SetPopupItem(main(1).Get());
         p->EditDuration();
       }},
  });
  EXPECT_FALSE(Quit(mrNo)) << "only looked at";
}

// The disc menu designer's dialogs on a reopened project, each closed
// without a change: the project stays as saved. (Esc does not close the
// Edit DVD Menu dialog once its tabs are made: the key stays in the tab.)
TEST_F(ProjectUnchangedTest, EscInTheMenuDesignersDialogsLeavesTheProjectUnchanged) {
  Start(u"");
  Organize()->AddFiles({Quarters("a.png"), Quarters("b.png")}, false);
  Pump();
  form->DoNavClick(form->btnCreator);
  Pump();
  form->miSaveClick(form);
  const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
  ASSERT_TRUE(WideFileExists(file));
  EXPECT_FALSE(Quit(mrNo));

  Start(file);
  form->DoNavClick(form->btnCreator);
  Pump();
  auto* create = dynamic_cast<TOutputManagerFrame*>(form->CreatePage()->Control());
  ASSERT_TRUE(create && create->Designer());
  TDVDMenuDesignFrame* designer = create->Designer();
  EscapeEach({
      {"Edit Menu", [&] { designer->btnMenuEditClick(nullptr); }, false},
      {"background", [&] { designer->miEditBackgroundSettingClick(nullptr); }, false},
      {"frame style", [&] { designer->miChangeFrameClick(nullptr); }, false},
      {"button style", [&] { designer->miChangeButtonStyleClick(nullptr); }, false},
  });
  EXPECT_FALSE(Quit(mrNo)) << "only looked at";
}

// A saved project whose photos went bad (each file now holds no picture)
// and whose Temp folder was emptied, reopened and shown on every stage: it
// asks nothing at exit; saved anyway, its file names no broken-picture
// tile, and once the photos are repaired their thumbnails are made again.
TEST_F(ProjectUnchangedTest, BrokenPhotosChangeNothingAndRepairedOnesGetThumbnails) {
  Start(u"");
  const std::vector<UnicodeString> photos = {Quarters("a.png"), Quarters("b.png")};
  std::vector<std::string> honest;
  for (const UnicodeString& photo : photos) honest.push_back(testsupport::ReadBytes(N(photo)));
  Organize()->AddFiles(photos, false);
  Pump();
  form->miSaveClick(form);
  const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
  ASSERT_TRUE(WideFileExists(file));
  EXPECT_FALSE(Quit(mrNo));
  for (const UnicodeString& photo : photos) std::ofstream(UTF8Encode(photo), std::ios::trunc) << "no picture";
  for (const auto& entry : fs::directory_iterator(folder.Sub("Projects/Trip/Temp"))) fs::remove_all(entry.path());

  Start(file);
  for (TKXSkinButton* TKVRMainForm::*stage :
       {&TKVRMainForm::btnSliderShow, &TKVRMainForm::btnCreator, &TKVRMainForm::btnOrgnalize}) {
    form->DoNavClick(form->*stage);
    Pump();
  }
  EXPECT_FALSE(AsksBeforeOpening()) << "nothing of the user's changed" << Differences();
  form->miSaveClick(form);
  EXPECT_FALSE(Quit(mrNo));
  EXPECT_EQ(testsupport::ReadBytes(N(file)).find("lose.bmp"), std::string::npos) << "no broken tile stored";

  for (size_t i = 0; i < photos.size(); ++i) testsupport::WriteBytes(N(photos[i]), honest[i]);
  Start(file);
  TOrganizeFrame* organize = Organize();
  for (int item = 0; item < 2; ++item) {
    const UnicodeString shown = organize->pvMediaFilesShow->Items()->GetItem(item)->FileName;
    EXPECT_FALSE(IsLosePicture(shown)) << N(shown);
    EXPECT_TRUE(WideFileExists(shown)) << N(shown);
  }
  // The timeline shows the elements' thumbnails: made again, where the
  // project names them.
  ASSERT_TRUE(Enter());
  page->ShowTimelineView();
  Pump();
  for (int item = 0; item < 2; ++item) {
    SCOPED_TRACE(item);
    WideString thumbnail;
    CurrentMediaAt(*form->ProjectDoc(), item).As<IThumbnailImage>()->GetThumbnailPath(&thumbnail);
    EXPECT_TRUE(WideFileExists(thumbnail)) << N(thumbnail);
  }
  Quit(mrNo);  // the files' recorded stamps changed with the repair: a change to keep
}

// The photos go bad while the project is open and are repaired in the same
// session: the strip shows the broken tile meanwhile, never stored, and the
// photo's thumbnail is made again once its file reads.
TEST_F(ProjectUnchangedTest, APhotoRepairedInTheSessionGetsItsThumbnailAgain) {
  Start(u"");
  const UnicodeString photo = Quarters("a.png");
  const std::string honest = testsupport::ReadBytes(N(photo));
  TOrganizeFrame* organize = Organize();
  organize->AddFiles({photo, Quarters("b.png")}, false);
  Pump();
  const TComPtr<IThumbnailImage> element = CurrentMediaAt(*form->ProjectDoc(), 0).As<IThumbnailImage>();
  WideString first;
  element->GetThumbnailPath(&first);
  ASSERT_TRUE(WideFileExists(first));

  std::ofstream(UTF8Encode(photo), std::ios::trunc) << "no picture";
  ASSERT_TRUE(WideDeleteFile(first));
  EXPECT_TRUE(IsLosePicture(GetObjectThumbnailPath(element.Get()))) << "shown broken";
  WideString stored;
  element->GetThumbnailPath(&stored);
  EXPECT_EQ(N(stored), N(first)) << "the element keeps its own";

  testsupport::WriteBytes(N(photo), honest);
  const UnicodeString made = GetObjectThumbnailPath(element.Get());
  EXPECT_FALSE(IsLosePicture(made)) << N(made);
  EXPECT_TRUE(WideFileExists(made)) << N(made);
  boxes.clear();
}

}  // namespace
