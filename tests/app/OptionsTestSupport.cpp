/*
 * Answers modal windows on behalf of a test whose own code is blocked inside their loop, and
 * supplies the settings files and small projects those tests start from. Hooks on the application
 * and the screen post a message to a utility window; the running modal loop dispatches it, and the
 * handler looks for a modal form, records its text and sets its result. The hooks live from set-up
 * to tear-down, so a test chooses its answers before it opens a window.
 */
#include "app/OptionsTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "companions/include/EditService_TLB.h"
#include "skin/KXSkinEngine.h"
#include "app/SmallDialogs.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "platform/display/Display.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/VclTestSupport.h"

namespace optionstest {

namespace {
// The message carries no form: the handler searches the screen's forms afresh each time, so a
// report that finds nothing to answer does no harm.
constexpr UINT kModalMessage = WM_APP + 31;
}

void OptionsTest::SetUp() {
  ProjectFrontTest::SetUp();
  LoadSkinFilesAtStart(SkinEngine, controlstest::DefaultSkinFolder(), SkinFilesAtStart, SkinFilesAtStartCount);
  ProgramConfig = new TXmlConfig(folder.WSub("lumivo.xml"));
  answerer_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == kModalMessage) OnModal();
  });
  // Only the outermost modal loop reports its start: a box inside a dialog
  // is found when it becomes the active form.
  Application->OnModalBegin = [this](TObject*) { PostMessage(answerer_, kModalMessage, 0, 0); };
  Screen->OnActiveFormChange = [this](TObject*) { PostMessage(answerer_, kModalMessage, 0, 0); };
}

// The hooks go first, since they capture this fixture and post to the window destroyed right
// after.
void OptionsTest::TearDown() {
  Application->OnModalBegin = nullptr;
  Screen->OnActiveFormChange = nullptr;
  DeallocateHWnd(answerer_);
  delete ProgramConfig;
  ProgramConfig = nullptr;
  ProjectFrontTest::TearDown();
}

// Handles at most one window per report. The three known kinds of box are tried before the test's
// own act, so an act never runs while one of them is modal.
void OptionsTest::OnModal() {
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i));
        box && box->FormState().Contains(fsModal)) {
      boxes.push_back({box->edt1->Caption(), box->img1->SkinName()});
      // Yes is a button of the box; any other answer closes it.
      if (answer_ == mrYes) (box->btnYes1->Visible() ? box->btnYes1 : box->btnYes2)->Click();
      else box->SetModalResult(answer_);
      return;
    }
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (auto* plain = dynamic_cast<TMessageBoxForm*>(Screen->CustomForms(i));
        plain && plain->FormState().Contains(fsModal)) {
      systemBoxes.push_back(plain->Text());
      // With the default of 7, which is IDNO, a box that has a Yes button is answered No.
      plain->SetModalResult(plain->ButtonOf(IDYES) ? yesNoAnswer : IDOK);
      return;
    }
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    if (auto* lose = dynamic_cast<TLoseDlgForm*>(Screen->CustomForms(i));
        lose && lose->FormState().Contains(fsModal)) {
      missingLists.push_back(lose->meoLoseList->Text());
      missingDescriptions.push_back(lose->lblDescription->Caption());
      lose->SetModalResult(mrOk);
      return;
    }
  // A form can become active outside any modal loop; the act then stays waiting.
  if (modalAct_ && Application->ModalLevel() > 0) {
    // Taken out of the member before the call: if the act pumps messages and this handler is
    // entered again, it finds no act to run twice.
    auto act = std::move(modalAct_);
    modalAct_ = nullptr;
    if (!act()) modalAct_ = std::move(act);  // not its form yet: kept for the next report
  }
}

void OptionsTest::AnswerBoxes(int result) { answer_ = result; }

UnicodeString OptionsTest::SettingsFile() {
  UnicodeString file;
  EXPECT_TRUE(GetUserSettingsFile(file));
  return file;
}

std::string OptionsTest::SettingsBytes() { return testsupport::ReadBytes(N(SettingsFile())); }

void OptionsTest::WriteSettings(const std::string& xml) { testsupport::WriteBytes(N(SettingsFile()), xml); }

void OptionsTest::StartProject(TNVProjDoc& doc, Integer mode, const std::vector<UnicodeString>& names, int photos) {
  ASSERT_TRUE(doc.NewProject(mode));
  for (const UnicodeString& name : names) {
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc.AddSlideshow(show));
    show->SetName(name);
    // Photos go to the current slideshow's main track, so the new slideshow must be current before
    // the inner loop.
    doc.SetCurrentSlideshowIndex(doc.IndexOfSlideshow(show.Get()));
    for (int i = 0; i < photos; ++i) {
      TComPtr<IPhoto> photo;
      // The counter runs on across slideshows and calls: two names with 3 photos each give p1.png
      // to p6.png.
      ASSERT_TRUE(CreatePhotoMedia(photo, Photo("p" + std::to_string(++photoCounter_) + ".png")));
      ASSERT_EQ(doc.GetCurrentMainTrack()->Add(photo.As<ITimelineObj>().Get()), S_OK);
    }
  }
  doc.SetCurrentSlideshowIndex(0);
}

void OptionsTest::SaveOtherProject(const UnicodeString& file, Integer mode, const std::vector<UnicodeString>& names,
                                   int photos) {
  // The document moves the path globals; they come back afterwards.
  const UnicodeString work = ProjectWorkFolder, temp = TempFolder;
  {
    // The inner block destroys this document before the globals are put back, so its destructor
    // cannot change them afterwards.
    TNVProjDoc other;
    StartProject(other, mode, names, photos);
    ASSERT_TRUE(other.SaveProject(file, false));
  }
  ProjectWorkFolder = work;
  TempFolder = temp;
}

void Shot(TWinControl* window, const char* name) {
  if (const char* dir = std::getenv("LUMIVO_SHELL_SHOTS")) {
    window->Repaint();
    SaveWindowToPng(window->Handle(), UTF8ToString(std::string(dir) + "/" + name + ".png"));
  }
}

DWORD PixelAt(TWinControl* control, int x, int y) { return vcltest::Pixel(control->Handle(), x, y); }

}  // namespace optionstest
