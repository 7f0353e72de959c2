// The create stage as the main window's create page: the frame made inside
// the main window, and the page operations the main window calls.
#include "menudesign/DVDMenuDesignFrame.h"
#include "model/players/Preview.h"
#include "app/MainForm.h"
#include "app/StagePages.h"
#include "outputstage/OutputManagerFrame.h"
#include "output/ProfilePane.h"

namespace {

class TCreatePage : public ICreatePage {
public:
  explicit TCreatePage(TOutputManagerFrame* frame) : frame_(frame) {}
  ~TCreatePage() override { delete frame_; }

  TWinControl* Control() override { return frame_; }
  void InitOutputPage() override { frame_->InitOutputPage(); }
  void ProjectOpened() override { frame_->ReadProjectDiscChoices(); }
  void EnsureMenuDesigner() override { frame_->EnsureDesigner(); }
  void EnterCreateModule() override { frame_->EnterCreateModule(); }
  void LeaveCreateModule() override { frame_->LeaveCreateModule(); }
  bool SaveMenuBeforeLeave() override {
    // The designer writes a changed menu without asking; nothing keeps the
    // user on the page.
    SaveChangedMenuSilently();
    return true;
  }
  void SaveChangedMenuSilently() override {
    if (TDVDMenuDesignFrame* designer = frame_->Designer(); designer && designer->Modified())
      designer->SaveMenuToProject();
  }
  void StopPlayer() override {
    if (TDVDMenuDesignFrame* designer = frame_->Designer())
      if (TPreviewFrame* preview = designer->PreviewFrame(); preview && preview->Visible()) preview->LeavePreview();
  }
  void ReadProjectDVDSettings() override { frame_->ReadProjectDVDSettings(); }
  void SettleProjectPaths() override { frame_->FollowProjectName(); }
  void StoreIntoProject() override {
    frame_->StoreOutputSettings();
    SaveChangedMenuSilently();
  }
  void ReleaseObjects() override {
    StopPlayer();
    if (TProfilePane* open = frame_->OpenChooser()) open->CloseUp();
  }

private:
  TOutputManagerFrame* frame_;
};

}  // namespace

TOutputManagerFrame* CreateOutputManagerFrame(TWinControl* mainForm, TNVProjDoc* document) {
  auto* frame = CreateSkinned<TOutputManagerFrame>(mainForm);
  frame->SetDocument(document);
  frame->SetMainWindow(mainForm);
  frame->SetParent(mainForm);
  frame->SetAlign(alClient);
  frame->Show();
  return frame;
}

void RegisterCreatePage() {
  SetCreateCreatePageProc([](TKVRMainForm& form, TNVProjDoc& doc) -> std::unique_ptr<ICreatePage> {
    TOutputManagerFrame* frame = CreateOutputManagerFrame(&form, &doc);
    // The main window places its pages below its stage bar itself.
    frame->SetAlign(alNone);
    return std::make_unique<TCreatePage>(frame);
  });
}
