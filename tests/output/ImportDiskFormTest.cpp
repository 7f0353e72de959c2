// The disc import dialog on the capture component's drives: temporary
// folders mounted through the component's test mount table, in the default
// skin with the English texts. The drive box and tree for one drive and for
// several, the kinds by project mode, the copies into the local folder (two
// files of one name, a file already there, a copy that fails, the space
// check, Cancel), "Save file to" unchecked, the selection's names, view and
// sort, the folder button, a drive removed, the modal entry, and a DVD-Video
// disc whose titles are remuxed.
#include "output/ImportDiskForm.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "controls/KXPanel.h"
#include "model/ProgressMsgForm.h"
#include "companions/DeviceImport/DiscTestSupport.h"
#include "projectmodel/ModelTestSupport.h"
#include "core/BrowseForFolder.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "platform/display/Display.h"
#include "platform/vcl/MessageBox.h"
#include "model/ProjectFrontTestSupport.h"

using projecttest::N;

namespace {

namespace fs = std::filesystem;
using TNames = std::vector<std::string>;

constexpr UINT kModalMessage = WM_APP + 41;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Presses Cancel in the progress window once it is on screen: the copy's
// first block then runs the pending messages. (The window also runs them
// while it is being made, before it is ready to be cancelled.)
class TCancelPresser {
public:
  TCancelPresser() {
    window_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != kPressMessage) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        auto* progress = dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i));
        if (!progress) continue;
        if (progress->Visible()) {
          progress->btnCancel->Click();
        } else {
          TNotifyEvent shown = progress->OnShow;
          progress->OnShow = [this, shown](TObject* sender) {
            if (shown) shown(sender);
            PostMessage(window_, kPressMessage, 0, 0);
          };
        }
      }
    });
    PostMessage(window_, kPressMessage, 0, 0);
  }
  ~TCancelPresser() { DeallocateHWnd(window_); }
  TCancelPresser(const TCancelPresser&) = delete;
  TCancelPresser& operator=(const TCancelPresser&) = delete;

private:
  static constexpr UINT kPressMessage = WM_APP + 42;
  HWND window_ = nullptr;
};

class ImportDiskFormTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    // The component is loaded with the first manager; its test table then
    // serves the managers the dialogs make.
    ASSERT_TRUE(CreateComObjectFromDll(CLSID_DeviceManager, DeviceImportModuleName, loader));
    module = dlopen(UTF8Encode(ComMgrProgramFolder() + DeviceImportModuleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(module);
    testDrives = reinterpret_cast<TDeviceImportTestDrivesProc>(dlsym(module, DeviceImportTestDrivesExportName));
    ASSERT_TRUE(testDrives);
    fs::create_directories(folder.Sub("table"));
    out = folder.Sub("out") + "/";
    ASSERT_TRUE(UserConfig);
    UserConfig->SetString(u"ProjectPathSetting", u"DvImportFile", UTF8ToString(out));
    answerer = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == kModalMessage) OnModal();
    });
    // Only the outermost modal loop reports its start: a box inside the
    // dialog is found when it becomes the active form.
    Application->OnModalBegin = [this](TObject*) { PostMessage(answerer, kModalMessage, 0, 0); };
    Screen->OnActiveFormChange = [this](TObject*) { PostMessage(answerer, kModalMessage, 0, 0); };
  }
  void TearDown() override {
    Application->OnModalBegin = nullptr;
    Screen->OnActiveFormChange = nullptr;
    if (answerer) DeallocateHWnd(answerer);
    // The dialogs go before the component does.
    forms.clear();
    Pump();
    SetBrowseForFolderProc(nullptr);
    loader = nullptr;
    if (module) {
      testDrives(nullptr, nullptr);
      dlclose(module);
    }
    ProjectFrontTest::TearDown();
  }

  // Boxes are read and answered; the import dialog runs the scripted act.
  void OnModal() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* form = Screen->CustomForms(i);
      if (!form->FormState().Contains(fsModal)) continue;
      if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(form)) {
        boxes.push_back({box->edt1->Caption(), box->img1->SkinName()});
        box->SetModalResult(mrOk);
        return;
      }
      if (auto* plain = dynamic_cast<TMessageBoxForm*>(form)) {
        plainBoxes.push_back(N(plain->Text()));
        plain->SetModalResult(IDOK);
        return;
      }
    }
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* dialog = dynamic_cast<TFormImportDisk*>(Screen->CustomForms(i));
          dialog && dialog->FormState().Contains(fsModal) && modalAct) {
        auto act = std::move(modalAct);
        modalAct = nullptr;
        act(dialog);
        return;
      }
  }

  // The folders (below the test's folder) mounted as removable drives, in
  // this order; the table is replaced whole, as the component expects.
  void Mount(const TNames& names) {
    std::string removable;
    for (const std::string& name : names) {
      fs::create_directories(folder.Sub(name));
      removable += folder.Sub(name) + "\n";
    }
    WriteTable(names);
    ASSERT_EQ(testDrives(folder.Sub("table/mountinfo").c_str(), removable.c_str()), S_OK);
  }
  // The mount table holding the folders (written beside it, renamed over it):
  // a drive left out is a drive removed.
  void WriteTable(const TNames& names) {
    std::string table;
    for (size_t i = 0; i < names.size(); ++i)
      table += std::to_string(30 + i) + " 1 8:" + std::to_string(16 * (i + 1)) + " / " + folder.Sub(names[i]) +
               " rw,nosuid shared:3 - vfat /dev/sd" + static_cast<char>('b' + i) + "1 rw\n";
    { std::ofstream(folder.Sub("table/mountinfo.new")) << table; }
    fs::rename(folder.Sub("table/mountinfo.new"), folder.Sub("table/mountinfo"));
  }
  // A real picture on a drive.
  std::string PhotoOn(const std::string& path, int width = 64, int height = 48) {
    fs::create_directories(fs::path(folder.Sub(path)).parent_path());
    EXPECT_TRUE(pmtest::MakePicture(folder.WSub(path), width, height)) << path;
    return folder.Sub(path);
  }

  // The dialog with its windows (hidden), so that its controls report
  // changes as they do on the screen.
  TFormImportDisk* Open(int mode) {
    forms.emplace_back(TFormImportDisk::Create(nullptr, mode));
    forms.back()->HandleNeeded();
    forms.back()->tvCatalog->HandleNeeded();
    Pump();
    return forms.back().get();
  }
  static TNames Texts(TStrings* strings) {
    TNames texts;
    for (int i = 0; i < strings->Count(); ++i) texts.push_back(N(strings->Strings(i)));
    return texts;
  }
  // The tree, depth first, children indented.
  static TNames Tree(TFormImportDisk* form) {
    TNames nodes;
    for (TTreeNode* node = form->tvCatalog->Items()->GetFirstNode(); node; node = node->GetNext())
      nodes.push_back(std::string(node->Level() * 2, ' ') + N(node->Text()));
    return nodes;
  }
  static TNames Captions(TFormImportDisk* form) {
    TNames captions;
    for (int i = 0; i < form->pvFileList->Items()->Count(); ++i)
      captions.push_back(N(form->pvFileList->Items()->GetItem(i)->Caption()));
    return captions;
  }
  static void SelectAll(TFormImportDisk* form) {
    for (int i = 0; i < form->pvFileList->Items()->Count(); ++i)
      form->pvFileList->Items()->GetItem(i)->SetSelected(true);
  }
  // As a click on the node.
  static void SelectNode(TFormImportDisk* form, const char* text) {
    for (TTreeNode* node = form->tvCatalog->Items()->GetFirstNode(); node; node = node->GetNext())
      if (N(node->Text()) == text) {
        node->SetSelected(true);
        return;
      }
    ADD_FAILURE() << "no node " << text;
  }
  static TNames Chosen(TFormImportDisk* form) {
    std::vector<UnicodeString> files;
    form->GetSelectedFiles(files);
    TNames names;
    for (const UnicodeString& f : files) names.push_back(N(f));
    return names;
  }
  // The names in the local folder.
  TNames OutFiles() const {
    TNames names;
    if (fs::exists(out))
      for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Runs messages until the dialog was closed by its own doing (a report
  // from the component's thread).
  void WaitForClose(TFormImportDisk* form) {
    for (int i = 0; i < 1000 && form->ModalResult() == mrNone; ++i) {
      WaitMessage();
      Pump();
    }
  }

  TComPtr<IDeviceManager> loader;
  void* module = nullptr;
  TDeviceImportTestDrivesProc testDrives = nullptr;
  std::string out;
  HWND answerer = nullptr;
  std::function<void(TFormImportDisk*)> modalAct;
  TNames plainBoxes;
  std::vector<std::unique_ptr<TFormImportDisk>> forms;
};

// One drive is listed and chosen at once; with several, "Choose Device"
// comes first and the tree stays empty until one is picked. The mode decides
// the kind nodes: photos only in a standard project, "Video" first and
// chosen in an advanced one.
TEST_F(ImportDiskFormTest, DrivesAndKindNodes) {
  struct Case {
    const char* name;
    TNames drives;
    int mode;
    TNames box;
    std::string selected;
    TNames tree;
  };
  const Case cases[] = {
      {"one drive, standard", {"CAMERA"}, 0, {"CAMERA"}, "CAMERA", {"CAMERA", "  Photo"}},
      {"one drive, advanced", {"CAMERA"}, 1, {"CAMERA"}, "CAMERA", {"CAMERA", "  Video", "  Photo"}},
      {"two drives", {"CAMERA", "STICK"}, 1, {"Choose Device", "CAMERA", "STICK"}, "Choose Device", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mount(c.drives);
    TFormImportDisk* form = Open(c.mode);
    EXPECT_EQ(form->DriveCount, static_cast<Integer>(c.drives.size()));
    EXPECT_EQ(Texts(form->cbxDevice->Items()), c.box);
    EXPECT_EQ(N(form->cbxDevice->Text()), c.selected);
    EXPECT_EQ(Tree(form), c.tree);
    EXPECT_EQ(form->CurrentDrive() != nullptr, !c.tree.empty());
    if (!c.tree.empty()) {
      TTreeNode* selected = form->tvCatalog->Selected();
      ASSERT_TRUE(selected);
      EXPECT_EQ(N(selected->Text()), c.mode == 1 ? "Video" : "Photo");
      EXPECT_EQ(form->Kind(), c.mode == 1 ? TDiskFileKind::Video : TDiskFileKind::Photo);
    }
  }
  // Picking the second drive of two shows its tree.
  TFormImportDisk* form = forms.back().get();
  form->cbxDevice->SetItemIndex(2);
  form->cbxDeviceChange(form->cbxDevice);
  EXPECT_EQ(Tree(form), (TNames{"STICK", "  Video", "  Photo"}));
}

// The photo node lists the drive's photos by the photo filter, the video
// node its videos; a file that is no video is not listed.
TEST_F(ImportDiskFormTest, FilesOfTheChosenKind) {
  Mount({"CAMERA"});
  PhotoOn("CAMERA/DCIM/IMG_0001.JPG");
  PhotoOn("CAMERA/DCIM/IMG_0002.png");
  fs::copy_file(N(Clip("MVI_0003.mp4", 1.0)), folder.Sub("CAMERA/DCIM/MVI_0003.mp4"));
  { std::ofstream(folder.Sub("CAMERA/DCIM/broken.mp4")) << "no movie"; }
  { std::ofstream(folder.Sub("CAMERA/notes.txt")) << "text"; }

  TFormImportDisk* form = Open(1);
  EXPECT_EQ(Captions(form), (TNames{"MVI_0003.mp4"}));
  EXPECT_EQ(N(form->ItemPath(form->pvFileList->Items()->GetItem(0))), folder.Sub("CAMERA/DCIM/MVI_0003.mp4"));
  SelectNode(form, "Photo");
  EXPECT_EQ(form->Kind(), TDiskFileKind::Photo);
  EXPECT_EQ(Captions(form), (TNames{"IMG_0001.JPG", "IMG_0002.png"}));

  // The chosen names, each quoted after a blank.
  SelectAll(form);
  EXPECT_EQ(N(form->cbxFileName->Text()), " \"IMG_0001.JPG\" \"IMG_0002.png\"");
}

// Cameras restart their numbering: two chosen files of one name become two
// local files, and a file of that name from an earlier import is neither
// replaced nor handed back. Each item gives the file its copy made.
TEST_F(ImportDiskFormTest, SameNamedFilesCopyToFilesOfTheirOwn) {
  Mount({"CAMERA"});
  const std::string a = PhotoOn("CAMERA/DCIM/100CANON/IMG_0001.JPG", 64, 48);
  const std::string b = PhotoOn("CAMERA/DCIM/101CANON/IMG_0001.JPG", 48, 64);
  fs::create_directories(out);
  { std::ofstream(out + "IMG_0001.JPG") << "earlier import"; }

  TFormImportDisk* form = Open(0);
  ASSERT_EQ(form->pvFileList->Items()->Count(), 2);
  SelectAll(form);
  form->btnImport->Click();
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(Chosen(form), (TNames{out + "IMG_0001(1).JPG", out + "IMG_0001(2).JPG"}));
  EXPECT_EQ(Read(out + "IMG_0001(1).JPG"), Read(a));
  EXPECT_EQ(Read(out + "IMG_0001(2).JPG"), Read(b));
  EXPECT_EQ(Read(out + "IMG_0001.JPG"), "earlier import");
  EXPECT_EQ(OutFiles(), (TNames{"IMG_0001(1).JPG", "IMG_0001(2).JPG", "IMG_0001.JPG"}));
  EXPECT_TRUE(boxes.empty());
}

// A copy that fails is named in a message and its item hands back the file
// on the drive; the others their copies. Nothing half-written stays.
TEST_F(ImportDiskFormTest, AFailedCopyIsNamedAndItsSourceReturned) {
  Mount({"CAMERA"});
  const std::string a = PhotoOn("CAMERA/DCIM/IMG_0001.JPG");
  const std::string b = PhotoOn("CAMERA/DCIM/IMG_0002.JPG");
  TFormImportDisk* form = Open(0);
  SelectAll(form);
  // The second file goes between listing and copying.
  fs::remove(b);
  form->btnImport->Click();
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(Chosen(form), (TNames{out + "IMG_0001.JPG", b}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(N(boxes[0].Text).find(N(GetLangString(u"ImportDisk.CopyFailed"))), std::string::npos);
  EXPECT_NE(N(boxes[0].Text).find("IMG_0002.JPG"), std::string::npos);
  EXPECT_EQ(OutFiles(), (TNames{"IMG_0001.JPG"}));
}

// "Save file to" unchecked: the warning shows, the folder is disabled, and
// Import hands back the files on the drive without copying.
TEST_F(ImportDiskFormTest, UncheckedSaveToTakesTheDrivesFiles) {
  Mount({"CAMERA"});
  const std::string a = PhotoOn("CAMERA/IMG_0001.JPG");
  TFormImportDisk* form = Open(0);
  EXPECT_TRUE(form->ckbSaveTo->Checked());
  EXPECT_FALSE(form->lblWarning->Visible());
  EXPECT_TRUE(form->edOutputFolder->Enabled());
  form->ckbSaveTo->SetChecked(false);
  form->ckbSaveToClick(form->ckbSaveTo);
  EXPECT_TRUE(form->lblWarning->Visible());
  EXPECT_FALSE(form->edOutputFolder->Enabled());
  SelectAll(form);
  form->btnImport->Click();
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(Chosen(form), (TNames{a}));
  EXPECT_EQ(OutFiles(), TNames{});
}

// The free space must exceed the chosen files' size: equal is not enough.
// Without room nothing is copied, the message shows, and the dialog still
// closes with the files on the drive.
TEST_F(ImportDiskFormTest, TheSpaceCheckNeedsMoreThanTheFilesTake) {
  Mount({"CAMERA"});
  const std::string a = PhotoOn("CAMERA/IMG_0001.JPG");
  const std::string b = PhotoOn("CAMERA/IMG_0002.JPG");
  const Int64 total = static_cast<Int64>(fs::file_size(a) + fs::file_size(b));
  struct Case {
    Int64 free;
    bool copied;
  };
  for (const Case& c : {Case{total - 1, false}, Case{total, false}, Case{-1, false}, Case{total + 1, true}}) {
    SCOPED_TRACE(c.free);
    fs::remove_all(out);
    boxes.clear();
    TFormImportDisk* form = Open(0);
    std::string asked;
    form->FreeBytes = [&](const UnicodeString& path) {
      asked = N(path);
      return c.free;
    };
    SelectAll(form);
    form->btnImport->Click();
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_EQ(asked, out);
    EXPECT_EQ(Showed(u"INF_OutputDirInsufficientSpace"), !c.copied);
    const TNames expected = c.copied ? TNames{out + "IMG_0001.JPG", out + "IMG_0002.JPG"} : TNames{a, b};
    EXPECT_EQ(Chosen(form), expected);
    EXPECT_EQ(OutFiles().size(), c.copied ? 2u : 0u);
  }
}

// Cancel in the progress window ends the copy: no file of it stays (neither
// the target nor its temporary file) and the dialog stays open; Import again
// copies it.
TEST_F(ImportDiskFormTest, CancelledCopyLeavesNothingAndKeepsTheDialog) {
  Mount({"CAMERA"});
  fs::create_directories(folder.Sub("CAMERA"));
  const std::string big = folder.Sub("CAMERA/PANORAMA.JPG");
  { std::ofstream(big, std::ios::binary) << std::string(3 << 20, 'x'); }
  TFormImportDisk* form = Open(0);
  ASSERT_EQ(form->pvFileList->Items()->Count(), 1);
  SelectAll(form);
  {
    TCancelPresser press;
    form->btnImport->Click();
  }
  EXPECT_EQ(form->ModalResult(), mrNone);
  EXPECT_EQ(OutFiles(), TNames{});
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    EXPECT_EQ(dynamic_cast<TProgressMsgForm*>(Screen->CustomForms(i)), nullptr) << "the progress window is freed";
  EXPECT_TRUE(form->Enabled());

  form->btnImport->Click();
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(Chosen(form), (TNames{out + "PANORAMA.JPG"}));
  EXPECT_EQ(fs::file_size(out + "PANORAMA.JPG"), 3u << 20);
}

// Import with nothing chosen does not close the dialog.
TEST_F(ImportDiskFormTest, NothingChosenKeepsTheDialogOpen) {
  Mount({"CAMERA"});
  PhotoOn("CAMERA/IMG_0001.JPG");
  TFormImportDisk* form = Open(0);
  form->btnImport->Click();
  EXPECT_EQ(form->ModalResult(), mrNone);
  bool canClose = true;
  form->SetModalResult(mrOk);
  form->SkinFormCloseQuery(form, canClose);
  EXPECT_FALSE(canClose);
}

// "Small", "Normal" and "Large" set the thumbnail size; the sort items
// order the files by name, type, size and time.
TEST_F(ImportDiskFormTest, ViewSizesAndSortOrders) {
  Mount({"CAMERA"});
  const std::string c = PhotoOn("CAMERA/c.png", 200, 150);
  const std::string b = PhotoOn("CAMERA/b.jpg", 40, 30);
  const std::string a = PhotoOn("CAMERA/a.png", 20, 15);
  fs::last_write_time(b, fs::file_time_type::clock::now() - std::chrono::hours(3));
  fs::last_write_time(c, fs::file_time_type::clock::now() - std::chrono::hours(2));
  fs::last_write_time(a, fs::file_time_type::clock::now() - std::chrono::hours(1));
  TFormImportDisk* form = Open(0);
  EXPECT_EQ(form->pvFileList->ThumbnailSize(), ts80x60);
  const std::pair<TMenuItem*, TThumbnailSize> sizes[] = {
      {form->miSmall, ts40x30}, {form->miLarge, ts120x90}, {form->miNormal, ts80x60}};
  for (auto [item, size] : sizes) {
    item->Click();
    EXPECT_EQ(form->pvFileList->ThumbnailSize(), size);
    EXPECT_TRUE(item->Checked());
  }
  EXPECT_FALSE(form->miList->Visible());

  // By name; by type (jpg before png); by time, oldest first.
  const std::pair<TMenuItem*, TNames> orders[] = {
      {form->miFileName, {"a.png", "b.jpg", "c.png"}},
      {form->miModifyTime, {"b.jpg", "c.png", "a.png"}},
  };
  for (const auto& [item, order] : orders) {
    SCOPED_TRACE(N(item->Name()));
    item->Click();
    EXPECT_EQ(Captions(form), order);
    EXPECT_TRUE(item->Checked());
  }
  form->miFileType->Click();
  EXPECT_EQ(Captions(form)[0], "b.jpg");
  form->miFileSize->Click();
  TNames bySize = Captions(form);
  std::vector<std::uintmax_t> sizesInOrder;
  for (const std::string& name : bySize) sizesInOrder.push_back(fs::file_size(folder.Sub("CAMERA/" + name)));
  EXPECT_TRUE(std::is_sorted(sizesInOrder.begin(), sizesInOrder.end()));
}

// The folder button: a chosen folder is shown with its trailing "/" and
// becomes the setting; a cancelled dialog writes the current folder.
TEST_F(ImportDiskFormTest, TheOutputFolderButton) {
  Mount({"CAMERA"});
  TFormImportDisk* form = Open(0);
  EXPECT_EQ(N(form->edOutputFolder->Text()), out);
  EXPECT_TRUE(fs::is_directory(out)) << "made when missing";
  std::string title, start;
  std::string answer = folder.Sub("elsewhere");
  bool ok = true;
  SetBrowseForFolderProc([&](const UnicodeString& t, const UnicodeString& s, UnicodeString& chosen) {
    title = N(t);
    start = N(s);
    chosen = UTF8ToString(answer);
    return ok;
  });
  form->edOutputFolderButtonClick(form->edOutputFolder);
  EXPECT_EQ(title, N(GetLangString(u"INF_SelectFolder")));
  EXPECT_EQ(start, out);
  EXPECT_EQ(N(form->edOutputFolder->Text()), answer + "/");
  EXPECT_EQ(N(UserConfig->GetString(u"ProjectPathSetting", u"DvImportFile", u"")), answer + "/");

  UserConfig->SetString(u"ProjectPathSetting", u"DvImportFile", u"");
  ok = false;
  form->edOutputFolderButtonClick(form->edOutputFolder);
  EXPECT_EQ(N(form->edOutputFolder->Text()), answer + "/");
  EXPECT_EQ(N(UserConfig->GetString(u"ProjectPathSetting", u"DvImportFile", u"")), answer + "/");
}

// The current drive unmounted: the plain box says so and the dialog closes
// with Cancel; another drive going changes nothing.
TEST_F(ImportDiskFormTest, TheCurrentDriveRemovedClosesTheDialog) {
  Mount({"CAMERA", "STICK"});
  TFormImportDisk* form = Open(1);
  form->cbxDevice->SetItemIndex(1);
  form->cbxDeviceChange(form->cbxDevice);
  ASSERT_TRUE(form->CurrentDrive());
  // STICK goes first, then CAMERA: the reports arrive in that order.
  WriteTable({"CAMERA"});
  WriteTable({});
  WaitForClose(form);
  EXPECT_EQ(form->ModalResult(), mrCancel);
  EXPECT_EQ(plainBoxes, (TNames{"The drive was removed"}));
}

// The modal entry: without a drive the message instead of the dialog; with
// one, the chosen files after Import; nothing after Cancel.
TEST_F(ImportDiskFormTest, ShowImportDiskRunsTheDialog) {
  Mount({});
  std::vector<UnicodeString> files{u"kept"};
  ShowImportDisk(nullptr, 0, files);
  EXPECT_TRUE(Showed(u"INF_NoDevice"));
  EXPECT_EQ(files, std::vector<UnicodeString>{u"kept"});

  Mount({"CAMERA"});
  PhotoOn("CAMERA/IMG_0001.JPG");
  modalAct = [](TFormImportDisk* form) { form->btnCancel->Click(); };
  ShowImportDisk(nullptr, 1, files);
  EXPECT_EQ(files, std::vector<UnicodeString>{u"kept"});

  // Asked from a page (a control inside a form): the dialog belongs to that form.
  TForm* host = MakeForm(0, 0, 300, 200);
  auto* page = new TKXPanel(host);
  page->SetParent(host);
  host->Show();
  TComponent* owner = nullptr;
  modalAct = [&owner](TFormImportDisk* form) {
    owner = form->Owner();
    SelectNode(form, "Photo");
    SelectAll(form);
    form->btnImport->Click();
  };
  ShowImportDisk(page->Handle(), 1, files);
  EXPECT_EQ(owner, host);
  EXPECT_EQ(files, std::vector<UnicodeString>{UTF8ToString(out + "IMG_0001.JPG")});
  for (int i = 0; i < Screen->CustomFormCount(); ++i)
    EXPECT_EQ(dynamic_cast<TFormImportDisk*>(Screen->CustomForms(i)), nullptr) << "the dialog is freed";
}

// The dialog in the default skin: the glyphs on the view and sort buttons,
// and the red warning once "Save file to" is unchecked.
TEST_F(ImportDiskFormTest, LooksOfTheDialog) {
  Mount({"CAMERA"});
  PhotoOn("CAMERA/IMG_0001.JPG");
  TFormImportDisk* form = Open(1);
  form->Show();
  form->ckbSaveTo->SetChecked(false);
  form->ckbSaveToClick(form->ckbSaveTo);
  Pump();
  form->Repaint();
  Pump();
  if (const char* dir = std::getenv("LUMIVO_CAPTURE_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(dir) + "/importdisc.png"));
  auto box = [&](TControl* c) {
    RECT wr;
    GetWindowRect(form->Handle(), &wr);
    const TPoint p = c->ClientToScreen(TPoint(0, 0));
    return TRect(p.X - wr.left, p.Y - wr.top, p.X - wr.left + c->Width(), p.Y - wr.top + c->Height());
  };
  auto accent = [](DWORD rgb) {
    const int r = (rgb >> 16) & 255, b = rgb & 255;
    return b > 0xA0 && r < 0x80 && b - r > 0x50;
  };
  auto red = [](DWORD rgb) {
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return r > 0xB0 && g < 0x70 && b < 0x70;
  };
  for (TControl* button : {static_cast<TControl*>(form->btnViewMode), static_cast<TControl*>(form->btnSort)}) {
    SCOPED_TRACE(N(button->Name()));
    EXPECT_FALSE(vcltest::PixelBox(form->Handle(), box(button), accent).IsEmpty()) << "the glyph's blue";
  }
  EXPECT_FALSE(vcltest::PixelBox(form->Handle(), box(form->lblWarning), red).IsEmpty()) << "the red warning";
  // The tree's drive icon: ink left of the drive's name.
  const TRect tree = box(form->tvCatalog);
  EXPECT_FALSE(controlstest::InkBox(form->Handle(), TRect(tree.Left, tree.Top, tree.Left + 30, tree.Top + 24))
                   .IsEmpty());
}

// ---- A DVD-Video disc --------------------------------------------------------------------------------

class ImportDiskDvdTest : public ImportDiskFormTest {
protected:
  static void SetUpTestSuite() {
    media = new testsupport::TTempFolder("lumivo-dvdimport");
    for (int seconds : {1, 2}) made = made && disctest::MakeDvdClip(Clip(seconds), seconds);
    made = made && disctest::AuthorDvd(media->Sub("DVD"), {{Clip(1)}, {Clip(2)}});
  }
  static void TearDownTestSuite() { delete media; }
  static std::string Clip(int seconds) { return media->Sub("clip" + std::to_string(seconds) + ".mpg"); }

  void SetUp() override {
    ImportDiskFormTest::SetUp();
    ASSERT_TRUE(made) << "ffmpeg and dvdauthor made the disc";
    fs::create_directories(folder.Sub("DVD"));
    fs::copy(media->Sub("DVD"), folder.Sub("DVD"), fs::copy_options::recursive);
    Mount({"DVD"});
  }

  static inline testsupport::TTempFolder* media = nullptr;
  static inline bool made = true;
};

// The titles are listed as videos; "Save file to" cannot be unchecked; Import
// remuxes each whole title into the local folder, as long as its clip and
// every packet decoding.
TEST_F(ImportDiskDvdTest, TitlesImportAsRemuxedFiles) {
  TFormImportDisk* form = Open(1);
  EXPECT_EQ(Captions(form), (TNames{"Title_01.mpg", "Title_02.mpg"}));
  EXPECT_TRUE(form->ckbSaveTo->Checked());
  EXPECT_FALSE(form->ckbSaveTo->Enabled());
  SelectAll(form);
  form->btnImport->Click();
  EXPECT_EQ(form->ModalResult(), mrOk);
  const TNames files = Chosen(form);
  ASSERT_EQ(files, (TNames{out + "Title_01.mpg", out + "Title_02.mpg"}));
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    const disctest::TMovie clip = disctest::Examine(Clip(n));
    const disctest::TMovie movie = disctest::Examine(files[n - 1]);
    ASSERT_TRUE(movie.opened);
    EXPECT_NEAR(movie.videoSeconds, clip.videoSeconds, 1.0 / 25);
    EXPECT_GT(movie.audioPackets, 0);
    EXPECT_EQ(movie.undecoded, 0);
  }
  EXPECT_EQ(OutFiles(), (TNames{"Title_01.mpg", "Title_02.mpg"}));
}

// Cancel mid-title leaves no file and hands no title back; a double click
// imports like Import; a title without room is not handed back.
TEST_F(ImportDiskDvdTest, CancelDoubleClickAndNoRoom) {
  TFormImportDisk* form = Open(1);
  ASSERT_EQ(form->pvFileList->Items()->Count(), 2);
  form->pvFileList->Items()->GetItem(1)->SetSelected(true);
  {
    TCancelPresser press;
    form->pvFileListDblClick(form->pvFileList);
  }
  EXPECT_EQ(form->ModalResult(), mrNone);
  EXPECT_EQ(OutFiles(), TNames{});
  EXPECT_EQ(Chosen(form), TNames{});

  form->pvFileListDblClick(form->pvFileList);
  EXPECT_EQ(form->ModalResult(), mrOk);
  EXPECT_EQ(Chosen(form), (TNames{out + "Title_02.mpg"}));

  TFormImportDisk* crowded = Open(1);
  crowded->FreeBytes = [](const UnicodeString&) { return Int64(1000); };
  SelectAll(crowded);
  crowded->btnImport->Click();
  EXPECT_EQ(crowded->ModalResult(), mrOk);
  EXPECT_TRUE(Showed(u"INF_OutputDirInsufficientSpace"));
  EXPECT_EQ(Chosen(crowded), TNames{});
}

}  // namespace
