// A saved project's folder across sessions of the real program: the main
// window with its real stage pages and editors opens the project, the user
// edits (turns a photo, crops it, filters it, turns a clip) and quits; a
// new main window opens it again. What the user declines never reaches the
// folder; what the user saves is all there after a restart; a stage only
// visited leaves nothing to save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/ClipEditorLink.h"
#include "app/MainForm.h"
#include "app/ProgramMain.h"
#include "app/SaveProjectForm.h"
#include "app/SmallDialogs.h"
#include "app/StagePages.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/FileContent.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "editors/ClipEditorDialog.h"
#include "editors/Editors.h"
#include "editors/PictureEditorFrame.h"
#include "editors/VideoClipEditor.h"
#include "filters/PhotoFilters.h"
#include "gdiplus/GdiPlus.h"
#include "model/ProjectFrontHooks.h"
#include "organize/Organize.h"
#include "organize/OrganizeMediaOps.h"
#include "organize/SlideThumb.h"
#include "output/Convertor.h"
#include "outputstage/OutputManagerFrame.h"
#include "platform/rtl/CacheEntries.h"
#include "platform/vcl/Forms.h"
#include "projectmodel/ModelTestSupport.h"

#include "ProgramSessionTestSupport.h"

namespace {

namespace fs = std::filesystem;
using projecttest::N;

// Every file below root with its bytes, by its path below root.
std::map<std::string, std::string> FolderBytes(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = testsupport::ReadBytes(entry.path());
  return files;
}

// The names that differ between two snapshots of a folder.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string out;
  for (const auto& [name, bytes] : a)
    if (auto it = b.find(name); it == b.end() || it->second != bytes) out += " " + name;
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += " +" + name;
  return out;
}

// What a picture file shows at the middles of its quarters: "grey" when
// every one is a grey (a black margin too), else "colour".
std::string Look(const UnicodeString& path) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Ok || !bitmap) return "unreadable " + N(path);
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(bitmap, &w);
  GdipGetImageHeight(bitmap, &h);
  bool grey = true;
  for (double fy : {0.3, 0.7})
    for (double fx : {0.3, 0.7}) {
      ARGB p = 0;
      GdipBitmapGetPixel(bitmap, int(w * fx), int(h * fy), &p);
      const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
      grey = grey && std::max({r, g, b}) - std::min({r, g, b}) < 24;
    }
  GdipDisposeImage(bitmap);
  return grey ? "grey" : "colour";
}

// Whether a picture file is higher than wide.
bool Upright(const UnicodeString& path) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Ok || !bitmap) return false;
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(bitmap, &w);
  GdipGetImageHeight(bitmap, &h);
  GdipDisposeImage(bitmap);
  return h > w;
}

// What the user does in the clip editor, inside its modal loop; the dialog
// is then closed with its Close button (which keeps the edits). The list of
// files left out is read and closed.
class TClipEditorScript {
public:
  static constexpr UINT kAct = WM_APP + 139;
  TClipEditorScript() {
    window_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != kAct) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        if (auto* dialog = dynamic_cast<TVideoTrackClipEditorForm*>(Screen->CustomForms(i)); dialog && !dialog->Tag()) {
          dialog->SetTag(1);
          if (Act) Act(dialog);
          dialog->btnClose->Click();
        }
        if (auto* lost = dynamic_cast<TLoseDlgForm*>(Screen->CustomForms(i)); lost && !lost->Tag()) {
          lost->SetTag(1);
          leftOut.push_back(N(lost->meoLoseList->Lines()->Text()));
          lost->SetModalResult(mrOk);
        }
      }
    });
    before_ = Application->OnModalBegin;
    Application->OnModalBegin = [this](TObject* sender) {
      if (before_) before_(sender);
      PostMessage(window_, kAct, 0, 0);
    };
  }
  ~TClipEditorScript() {
    Application->OnModalBegin = before_;
    DeallocateHWnd(window_);
  }
  std::function<void(TVideoTrackClipEditorForm*)> Act;
  // The lists of files left out, as shown.
  std::vector<std::string> leftOut;

private:
  HWND window_ = nullptr;
  TNotifyEvent before_;
};

// What the user does in the save-project dialog, inside its modal loop:
// each place in turn is typed (folder, name) and OK pressed; once all were
// tried, Cancel. A message box the dialog shows is read and closed with
// its OK button. Each step runs when the window in front changes.
class TSaveDialogScript {
public:
  static constexpr UINT kAct = WM_APP + 140;
  TSaveDialogScript() {
    window_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != kAct) return;
      TSaveProjectForm* dialog = nullptr;
      for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) {
          if (!box->Visible()) return;  // still being made
          told.push_back(box->edt1->Caption());
          box->btnOk2->Click();
          return;
        }
        if (auto* d = dynamic_cast<TSaveProjectForm*>(Screen->CustomForms(i))) dialog = d;
      }
      if (!dialog || !dialog->Visible() || dialog->ModalResult() != mrNone) return;
      if (next_ == places.size()) {
        dialog->btnCancel->Click();
        return;
      }
      dialog->bePath->SetText(places[next_].first);
      dialog->edtProjName->SetText(places[next_].second);
      ++next_;
      dialog->btnOK->Click();
    });
    const auto act = [this] { PostMessage(window_, kAct, 0, 0); };
    beginBefore_ = Application->OnModalBegin;
    Application->OnModalBegin = [this, act](TObject* sender) {
      if (beginBefore_) beginBefore_(sender);
      act();
    };
    frontBefore_ = Screen->OnActiveFormChange;
    Screen->OnActiveFormChange = [this, act](TObject* sender) {
      if (frontBefore_) frontBefore_(sender);
      act();
    };
  }
  ~TSaveDialogScript() {
    Application->OnModalBegin = beginBefore_;
    Screen->OnActiveFormChange = frontBefore_;
    DeallocateHWnd(window_);
  }
  std::vector<std::pair<UnicodeString, UnicodeString>> places;
  // The texts of the boxes the dialog showed.
  std::vector<UnicodeString> told;

private:
  size_t next_ = 0;
  HWND window_ = nullptr;
  TNotifyEvent beginBefore_, frontBefore_;
};

// One edit of the user's, on the media item it names.
struct TEdit {
  const char* name;
  int item;
  std::function<void(TOrganizeFrame*, TClipEditorScript&)> run;
};

void EditInDialog(TOrganizeFrame* organize, TClipEditorScript& script,
                  std::function<void(TVideoTrackClipEditorForm*)> act) {
  script.Act = std::move(act);
  organize->btnEditMediaClick(nullptr);
  script.Act = nullptr;
}

void Crop(TVideoTrackClipEditorForm* dialog, bool wide) {
  TPictureEditorFrame* frame = dialog->PhotoFrame();
  frame->btnCropClick(frame);
  (wide ? frame->rb16To9 : frame->rb4to3)->Click();
  frame->btnApplyClick(frame);
}

void Filter(TVideoTrackClipEditorForm* dialog, filters::TFilterId filter) {
  TPictureEditorFrame* frame = dialog->PhotoFrame();
  frame->btnFilterClick(frame);
  frame->pvFilter->SetItemIndex(static_cast<int>(filter) + 1);
  frame->pvFilterClick(frame);
}

void TurnClip(TVideoTrackClipEditorForm* dialog) {
  TVideoClipEditorFrame* frame = dialog->VideoFrame();
  frame->btnTurnLeftClick(frame->btnTurnLeft);
}

class ProjectFolderTest : public sessiontest::ProgramSessionTest {
protected:
  void SetUp() override {
    ProgramSessionTest::SetUp();
    script = std::make_unique<TClipEditorScript>();
  }
  void TearDown() override {
    if (form) Quit(mrNo);
    script.reset();
    ProgramSessionTest::TearDown();
  }

  // A saved project whose photos were turned, cropped and filtered and
  // whose clip was turned once already: their copies, edited pictures and
  // thumbnails are in its folder.
  UnicodeString SavedProject() {
    Start(u"");
    TOrganizeFrame* organize = Organize();
    organize->AddFiles({Quarters("a.png"), Quarters("b.png"), Quarters("c.png"), Clip("d.mp4", 2)}, false);
    Pump();
    Select(organize, 0);
    organize->btnRotateClockwise->Click();
    Select(organize, 1);
    EditInDialog(organize, *script, [](TVideoTrackClipEditorForm* d) { Crop(d, true); });
    Select(organize, 2);
    EditInDialog(organize, *script, [](TVideoTrackClipEditorForm* d) { Filter(d, filters::TFilterId::Inverse); });
    Select(organize, 3);
    EditInDialog(organize, *script, TurnClip);
    form->miSaveClick(form);
    const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
    EXPECT_TRUE(WideFileExists(file));
    EXPECT_FALSE(Quit(mrNo)) << "saved: nothing to ask";
    return file;
  }

  // The edits of the table, each on its own item.
  std::vector<TEdit> Edits() {
    return {
        {"turn", 0, [this](TOrganizeFrame* o, TClipEditorScript&) { o->btnRotateClockwise->Click(); Pump(); }},
        {"crop", 1,
         [](TOrganizeFrame* o, TClipEditorScript& s) {
           EditInDialog(o, s, [](TVideoTrackClipEditorForm* d) { Crop(d, false); });
         }},
        {"photo edit", 2,
         [](TOrganizeFrame* o, TClipEditorScript& s) {
           EditInDialog(o, s, [](TVideoTrackClipEditorForm* d) { Filter(d, filters::TFilterId::Monochrome); });
         }},
        {"clip edit", 3, [](TOrganizeFrame* o, TClipEditorScript& s) { EditInDialog(o, s, TurnClip); }},
    };
  }

  std::unique_ptr<TClipEditorScript> script;
};

// Each edit of the table on the reopened project, declined at exit: the
// whole folder (the file, turned copies, edited pictures, thumbnails) keeps
// every byte, and the next session opens it as saved, asking nothing.
// Then all of them saved: the folder holds what they made, the file names
// nothing outside it, and after a restart (the scratch folder emptied) the
// project opens whole and shows them.
TEST_F(ProjectFolderTest, WhatTheUserDeclinesNeverReachesTheFolderAndWhatIsSavedIsAllThere) {
  const UnicodeString file = SavedProject();
  const fs::path projectFolder = folder.Sub("Projects/Trip");
  const auto saved = FolderBytes(projectFolder);
  ASSERT_GT(saved.size(), 4u) << "the copies and thumbnails of the first session";

  for (const TEdit& edit : Edits()) {
    SCOPED_TRACE(edit.name);
    Start(file);
    TOrganizeFrame* organize = Organize();
    const UnicodeString before = organize->pvMediaFilesShow->Items()->GetItem(edit.item)->FileName;
    Select(organize, edit.item);
    edit.run(organize, *script);
    EXPECT_NE(N(organize->pvMediaFilesShow->Items()->GetItem(edit.item)->FileName), N(before))
        << "the strip shows the edit";
    EXPECT_TRUE(Quit(mrNo));
    EXPECT_EQ(Differences(saved, FolderBytes(projectFolder)), "");
    Start(file);
    EXPECT_FALSE(Quit(mrNo)) << "reopened as saved";
  }

  Start(file);
  TOrganizeFrame* organize = Organize();
  std::vector<std::string> shown;
  for (const TEdit& edit : Edits()) {
    Select(organize, edit.item);
    edit.run(organize, *script);
    shown.push_back(testsupport::ReadBytes(N(organize->pvMediaFilesShow->Items()->GetItem(edit.item)->FileName)));
  }
  form->miSaveClick(form);
  EXPECT_FALSE(Quit(mrNo));
  EXPECT_EQ(testsupport::ReadBytes(file).find(N(ProjectWorkFolder)), std::string::npos)
      << "the saved file names nothing in the scratch folder";
  EXPECT_GT(FolderBytes(projectFolder).size(), saved.size());
  DeleteProjectTempFolder();
  WideDeleteFolder(ProjectWorkFolder + u"Rotated", 0, true);

  Start(file);
  EXPECT_EQ(form->ProjectDoc()->GetMissingFileCount(), 0);
  organize = Organize();
  Integer orientation = -1;
  CurrentMediaAt(*form->ProjectDoc(), 0).As<IPhoto>()->GetOrientation(&orientation);
  EXPECT_EQ(orientation, 2) << "turned twice";
  size_t k = 0;
  for (const TEdit& edit : Edits()) {
    SCOPED_TRACE(edit.name);
    const UnicodeString picture = organize->pvMediaFilesShow->Items()->GetItem(edit.item)->FileName;
    EXPECT_NE(N(picture).find(N(folder.WSub("Projects/Trip/"))), std::string::npos) << N(picture);
    EXPECT_EQ(testsupport::ReadBytes(N(picture)), shown[k++]) << "the strip shows the saved edit";
  }
  EXPECT_FALSE(Quit(mrNo));
}

// An untitled project saved with the real dialog into a place the program
// empties by itself (the scratch folder, its Temp and turned copies, also
// through a link, a build folder of the working folder, a disc folder's
// VIDEO_TS, the caches): each is refused with the folder it lies in and
// nothing is made there; the dialog stays until a place of the user's is
// chosen, and the project is saved there.
TEST_F(ProjectFolderTest, TheSaveDialogKeepsProjectsOutOfFoldersTheProgramEmpties) {
  InstallSaveProjectDialog();
  Start(u"");
  Organize()->AddFiles({Quarters("a.png")}, false);
  fs::create_directory_symlink(N(ProjectWorkFolder) + "Temp", folder.Sub("LinkToTemp"));
  const UnicodeString scratch = WideExcludeTrailingBackslash(ProjectWorkFolder);
  const UnicodeString build = WideIncludeTrailingBackslash(WorkingFolder()) + u"KVRTemp-q7Zt0w";
  const UnicodeString disc = folder.WSub("Output/Trip_DVD/VIDEO_TS");
  struct Place {
    UnicodeString folder, name, emptied;
  };
  const std::vector<Place> refused = {
      {ProjectSaveFolder + u"Project/", u"Temp", scratch},
      {ProjectWorkFolder + u"Temp/", u"Trip", scratch},
      {ProjectWorkFolder + u"Rotated/Deeper/", u"Trip", scratch},
      {ProjectWorkFolder, u"Mine", scratch},
      {folder.WSub("LinkToTemp") + u"/", u"Trip", scratch},
      {build + u"/", u"Trip", build},
      {disc + u"/", u"Trip", disc},
      {cacheentry::ProgramCacheFolder() + u"/", u"Trip", WideCanonicalPath(cacheentry::ProgramCacheFolder())},
  };
  TSaveDialogScript dialog;
  for (const Place& place : refused) dialog.places.push_back({place.folder, place.name});
  dialog.places.push_back({folder.WSub("Projects") + u"/", u"Trip"});
  form->miSaveClick(form);

  ASSERT_EQ(dialog.told.size(), refused.size());
  for (size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(N(refused[i].folder + refused[i].name));
    EXPECT_EQ(N(dialog.told[i]), N(Format(GetLangString(u"INF_EmptiedProjectPlace"),
                                          {WideCanonicalPath(refused[i].emptied)})));
  }
  EXPECT_TRUE(WideFileExists(folder.WSub("Projects/Trip/Trip.kvr")));
  for (const auto& entry : fs::recursive_directory_iterator(N(ProjectWorkFolder)))
    EXPECT_NE(entry.path().extension(), ".kvr") << entry.path();
  for (const UnicodeString& made : {ProjectWorkFolder + u"Rotated/Deeper", build, disc})
    EXPECT_FALSE(WideDirectoryExists(made)) << N(made);
  EXPECT_FALSE(Quit(mrNo));
}

// A project an earlier program saved inside the scratch folder's Temp (as
// "Temp" in the scratch folder), then another saved elsewhere, and the
// program started plainly: the cleaning at start and at exit keeps that
// project, every byte of it, and it opens whole. In a Temp without a
// project, the cleaning removes the files the program made for the
// untitled project, and keeps a file and a folder of the user's.
TEST_F(ProjectFolderTest, TheStartUpCleaningKeepsWhatTheProgramDidNotMake) {
  SetShowSaveProjectProc([](Integer, const UnicodeString&, UnicodeString& path) {
    path = ProjectWorkFolder + u"Temp/Temp";
    return true;
  });
  Start(u"");
  TOrganizeFrame* organize = Organize();
  organize->AddFiles({Quarters("a.png"), Quarters("b.png")}, false);
  Select(organize, 0);
  organize->btnRotateClockwise->Click();
  form->miSaveClick(form);
  const UnicodeString kept = ProjectWorkFolder + u"Temp/Temp.kvr";
  ASSERT_TRUE(WideFileExists(kept));
  EXPECT_FALSE(Quit(mrNo));
  // The project's own: its file and its folders (the scratch files of the
  // sessions since lie beside them, as that folder is still the scratch's).
  const auto projectFiles = [] {
    auto files = FolderBytes(N(ProjectWorkFolder) + "Temp");
    std::erase_if(files, [](const auto& f) { return f.first.find('/') == std::string::npos && f.first != "Temp.kvr"; });
    return files;
  };
  const auto saved = projectFiles();
  ASSERT_GT(saved.size(), 2u) << "the file, its thumbnails and turned copy";
  SetShowSaveProjectProc([this](Integer, const UnicodeString&, UnicodeString& path) {
    path = folder.WSub("Projects/Trip/Trip");
    return true;
  });
  Start(u"");
  Organize()->AddFiles({Quarters("c.png")}, false);
  form->miSaveClick(form);
  EXPECT_FALSE(Quit(mrNo));

  Start(u"");
  EXPECT_FALSE(Quit(mrNo));
  Start(u"");
  EXPECT_EQ(Differences(saved, projectFiles()), "");
  EXPECT_FALSE(Quit(mrNo));
  Start(kept);
  EXPECT_EQ(form->ProjectDoc()->GetMissingFileCount(), 0);
  EXPECT_EQ(CurrentMediaCount(*form->ProjectDoc()), 2);
  EXPECT_FALSE(Quit(mrNo));

  fs::remove_all(N(ProjectWorkFolder) + "Temp");
  Start(u"");
  organize = Organize();
  organize->AddFiles({Quarters("d.png"), Clip("e.mp4", 2)}, false);
  Select(organize, 0);
  EditInDialog(organize, *script, [](TVideoTrackClipEditorForm* d) { Filter(d, filters::TFilterId::Monochrome); });
  const fs::path temp = N(ProjectWorkFolder) + "Temp";
  ASSERT_GT(FolderBytes(temp).size(), 2u) << "thumbnails and the edited picture";
  testsupport::WriteBytes((temp / "notes.txt").string(), "the user's");
  fs::create_directories(temp / "Mine");
  testsupport::WriteBytes((temp / "Mine" / "{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg").string(), "the user's");
  EXPECT_TRUE(Quit(mrNo));
  Start(u"");
  EXPECT_EQ(Differences(FolderBytes(temp), {{"notes.txt", "the user's"},
                                           {"Mine/{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg", "the user's"}}),
            "");
  EXPECT_FALSE(Quit(mrNo));
}

// A project saved while any stage is shown (the create stage included,
// whose settings reach the project on leaving it) reopens unchanged:
// visiting every stage and leaving each without a change asks nothing at
// exit, in this session and the next.
TEST_F(ProjectFolderTest, AProjectSavedFromAnyStageReopensUnchanged) {
  const std::vector<std::pair<const char*, TKXSkinButton* TKVRMainForm::*>> stages = {
      {"organize", &TKVRMainForm::btnOrgnalize},
      {"personalize", &TKVRMainForm::btnSliderShow},
      {"create", &TKVRMainForm::btnCreator},
  };
  for (const auto& [name, savedOn] : stages) {
    SCOPED_TRACE(name);
    const std::string project = std::string("Projects/") + name + "/" + name;
    SetShowSaveProjectProc([this, project](Integer, const UnicodeString&, UnicodeString& path) {
      path = folder.WSub(project);
      return true;
    });
    Start(u"");
    Organize()->AddFiles({Quarters("a.png"), Quarters("b.png")}, false);
    form->DoNavClick(form->*savedOn);
    Pump();
    form->miSaveClick(form);
    const UnicodeString file = folder.WSub(project + ".kvr");
    ASSERT_TRUE(WideFileExists(file));
    EXPECT_FALSE(Quit(mrNo)) << "saved: nothing to ask";
    for (int session = 0; session < 2; ++session) {
      SCOPED_TRACE(session);
      Start(file);
      for (const auto& visit : {&TKVRMainForm::btnCreator, &TKVRMainForm::btnSliderShow, &TKVRMainForm::btnCreator,
                                &TKVRMainForm::btnOrgnalize})
        form->DoNavClick(form->*visit), Pump();
      bool untitled = true;
      EXPECT_FALSE(form->ProjectDoc()->HasUnsavedChanges(untitled));
      EXPECT_FALSE(Quit(mrNo)) << "only visited: nothing to ask";
    }
  }
}

// A photo turned and cropped in Edit Photo and saved; its edited picture
// (in the project's Temp folder) deleted: the project opens without a word,
// as the edits are replayed from the photo's own file, and shows the photo
// turned and cropped. The photo's own file deleted too: it alone is named
// as left out.
TEST_F(ProjectFolderTest, OnlyAFileReallyLeftOutIsNamed) {
 for (Integer mode : {0, 1}) {
  SCOPED_TRACE(mode);
  UserMode = mode;
  fs::remove_all(folder.Sub("Projects"));
  script->leftOut.clear();
  Start(u"");
  TOrganizeFrame* organize = Organize();
  const UnicodeString photo = Quarters("a.png");
  organize->AddFiles({photo, Quarters("b.png")}, false);
  Select(organize, 0);
  EditInDialog(organize, *script, [](TVideoTrackClipEditorForm* d) {
    d->PhotoFrame()->btnTurnRightClick(d->PhotoFrame());
    Crop(d, true);
  });
  WideString edited;
  CurrentMediaAt(*form->ProjectDoc(), 0).As<IPhoto>()->GetEditedFile(&edited);
  ASSERT_FALSE(edited.empty());
  // The disc menu made on the create stage shows the slideshow's cover.
  form->DoNavClick(form->btnCreator);
  Pump();
  form->DoNavClick(form->btnOrgnalize);
  Pump();
  form->miSaveClick(form);
  const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
  EXPECT_FALSE(Quit(mrNo));
  const std::string stored = testsupport::ReadBytes(file);
  const size_t at = stored.find("edited=\"");
  ASSERT_NE(at, std::string::npos) << stored;
  const std::string relative = stored.substr(at + 8, stored.find('"', at + 8) - at - 8);
  const fs::path copy = fs::path(folder.Sub("Projects/Trip")) / relative;
  ASSERT_TRUE(fs::exists(copy)) << relative;
  fs::remove(copy);

  Start(file);
  EXPECT_TRUE(boxes.empty()) << N(boxes.empty() ? UnicodeString() : boxes[0].Text);
  EXPECT_TRUE(script->leftOut.empty());
  EXPECT_EQ(form->ProjectDoc()->GetMissingFileCount(), 0);
  // Shown turned (higher than wide) and cropped to 16:9 before the turn.
  TShownPicture shown;
  ASSERT_EQ(CurrentMediaAt(*form->ProjectDoc(), 0).As<IPhoto>()->GetShownPicture(&shown), S_OK);
  EXPECT_NE(shown.RotateFlip, 0);
  EXPECT_GT(shown.CropTop + shown.CropLeft, 0.0f) << shown.CropLeft << " " << shown.CropTop << " " << shown.CropRight << " " << shown.CropBottom << " " << N(shown.File);
  EXPECT_FALSE(Quit(mrNo));

  fs::remove(N(photo));
  Start(file);
  ASSERT_EQ(script->leftOut.size(), 1u);
  EXPECT_NE(script->leftOut[0].find("a.png"), std::string::npos) << script->leftOut[0];
  EXPECT_EQ(script->leftOut[0].find(".jpg"), std::string::npos) << script->leftOut[0];
  Quit(mrNo);
 }
}

// A photo's thumbnail deleted from the saved project's folder, the photo
// turned in the strip and the turn declined at exit: the folder keeps every
// byte it had (the thumbnail, if it is made again at all, shows what the
// file holds), and reopened the project shows the photo as saved and asks
// nothing.
TEST_F(ProjectFolderTest, AThumbnailGoneIsNeverMadeFromADeclinedTurn) {
  for (Integer mode : {0, 1}) {
    SCOPED_TRACE(mode);
    UserMode = mode;
    fs::remove_all(folder.Sub("Projects"));
    Start(u"");
    TOrganizeFrame* organize = Organize();
    organize->AddFiles({Quarters("a.png"), Quarters("b.png"), Quarters("c.png")}, false);
    Pump();
    form->miSaveClick(form);
    const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
    ASSERT_TRUE(WideFileExists(file));
    WideString thumbnail;
    CurrentMediaAt(*form->ProjectDoc(), 1).As<IThumbnailImage>()->GetThumbnailPath(&thumbnail);
    EXPECT_FALSE(Quit(mrNo));
    const fs::path projectFolder = folder.Sub("Projects/Trip");
    const std::string name = fs::relative(N(thumbnail), projectFolder).string();
    ASSERT_EQ(name.rfind("Temp/", 0), 0u) << N(thumbnail);
    const std::string savedThumbnail = testsupport::ReadBytes(N(thumbnail));
    ASSERT_TRUE(WideDeleteFile(thumbnail));
    const auto saved = FolderBytes(projectFolder);

    Start(file);
    organize = Organize();
    Select(organize, 1);
    organize->btnRotateClockwise->Click();
    Pump();
    EXPECT_TRUE(Quit(mrNo));
    auto after = FolderBytes(projectFolder);
    if (auto made = after.find(name); made != after.end()) {
      EXPECT_TRUE(made->second == savedThumbnail) << "made again as the file holds it";
      after.erase(made);
    }
    EXPECT_EQ(Differences(saved, after), "");

    Start(file);
    organize = Organize();
    Integer orientation = -1;
    CurrentMediaAt(*form->ProjectDoc(), 1).As<IPhoto>()->GetOrientation(&orientation);
    EXPECT_EQ(orientation, 0);
    const std::string shown = testsupport::ReadBytes(N(organize->pvMediaFilesShow->Items()->GetItem(1)->FileName));
    EXPECT_TRUE(shown == savedThumbnail || shown == testsupport::ReadBytes(folder.Sub("media/b.png")))
        << "the strip shows the photo as saved";
    EXPECT_FALSE(Quit(mrNo));
  }
}

// A photo filtered in Edit Photo and saved, then the project's Temp folder
// emptied (its edited picture and thumbnails gone): reopened, the strip and
// the slideshow's cover show it filtered, as the file records, the other
// photo in colour; turned and saved, its turned copy keeps the filter, and
// so does the next session.
TEST_F(ProjectFolderTest, AnEmptiedTempFolderLosesNoFilter) {
  Start(u"");
  TOrganizeFrame* organize = Organize();
  organize->AddFiles({Quarters("a.png"), Quarters("b.png")}, false);
  Select(organize, 0);
  EditInDialog(organize, *script, [](TVideoTrackClipEditorForm* d) { Filter(d, filters::TFilterId::Monochrome); });
  form->miSaveClick(form);
  const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
  EXPECT_FALSE(Quit(mrNo));
  for (const auto& entry : fs::directory_iterator(folder.Sub("Projects/Trip/Temp"))) fs::remove_all(entry.path());

  Start(file);
  EXPECT_TRUE(script->leftOut.empty());
  organize = Organize();
  const auto strip = [&](int item) { return organize->pvMediaFilesShow->Items()->GetItem(item)->FileName; };
  EXPECT_EQ(Look(strip(0)), "grey");
  EXPECT_EQ(Look(strip(1)), "colour");
  EXPECT_EQ(Look(form->ProjectDoc()->GetSlideshowCoverPicture(0)), "grey");
  Select(organize, 0);
  organize->btnRotateClockwise->Click();
  Pump();
  EXPECT_EQ(Look(strip(0)), "grey");
  WideString copy;
  CurrentMediaAt(*form->ProjectDoc(), 0).As<IPhoto>()->GetEditedFile(&copy);
  EXPECT_EQ(Look(copy), "grey");
  EXPECT_TRUE(Upright(copy)) << "turned";
  form->miSaveClick(form);
  EXPECT_FALSE(Quit(mrNo));

  Start(file);
  organize = Organize();
  EXPECT_EQ(Look(strip(0)), "grey");
  EXPECT_EQ(Look(form->ProjectDoc()->GetSlideshowCoverPicture(0)), "grey");
  EXPECT_FALSE(Quit(mrNo));
}

// A project saved, then its photos gone bad (each file now holds no
// picture) and its Temp folder emptied: reopened, the first click on the
// personalize stage tells the photos in one box, every one named, in
// either mode.
TEST_F(ProjectFolderTest, PhotosGoneBadAreToldInOneBoxOnTheFirstStageSwitch) {
  for (const Integer mode : {1, 0}) {
    SCOPED_TRACE(mode == 1 ? "advanced" : "standard");
    UserMode = mode;
    const std::string name = mode == 1 ? "Advanced" : "Standard";
    SetShowSaveProjectProc([&](Integer, const UnicodeString&, UnicodeString& path) {
      path = folder.WSub("Projects/" + name + "/Trip");
      return true;
    });
    Start(u"");
    const std::vector<UnicodeString> photos = {Quarters(name + "a.png"), Quarters(name + "b.png"),
                                               Quarters(name + "c.png")};
    Organize()->AddFiles(photos, false);
    Pump();
    form->miSaveClick(form);
    const UnicodeString file = folder.WSub("Projects/" + name + "/Trip.kvr");
    ASSERT_TRUE(WideFileExists(file));
    EXPECT_FALSE(Quit(mrNo));
    for (const UnicodeString& photo : photos) std::ofstream(UTF8Encode(photo), std::ios::trunc) << "no picture";
    for (const auto& entry : fs::directory_iterator(folder.Sub("Projects/" + name + "/Temp")))
      fs::remove_all(entry.path());

    Start(file);
    Pump();
    boxes.clear();
    form->DoNavClick(form->btnSliderShow);
    Pump();
    ASSERT_EQ(boxes.size(), 1u) << N(boxes.empty() ? UnicodeString() : boxes.back().Text);
    for (const UnicodeString& photo : photos)
      EXPECT_NE(boxes[0].Text.find(photo), UnicodeString::npos) << N(photo) << " in " << N(boxes[0].Text);
    Quit(mrNo);
  }
}

// A slideshow whose first item is a clip (its cover is the clip's
// thumbnail) saved, and the project's Temp folder emptied (every thumbnail
// gone): reopened, in this session and the next, the slideshow's cover
// shows a picture again, the strip of Edit Video and Edit Photo has a
// picture for every item, and nothing is asked at exit.
TEST_F(ProjectFolderTest, AnEmptiedTempFolderLeavesNoCoverOrStripItemBlank) {
  Start(u"");
  TOrganizeFrame* organize = Organize();
  organize->AddFiles({Clip("a.mp4", 2), Quarters("b.png")}, false);
  form->miSaveClick(form);
  const UnicodeString file = folder.WSub("Projects/Trip/Trip.kvr");
  EXPECT_FALSE(Quit(mrNo));
  for (const auto& entry : fs::directory_iterator(folder.Sub("Projects/Trip/Temp"))) fs::remove_all(entry.path());

  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    Start(file);
    organize = Organize();
    ASSERT_GT(organize->stSlideshowView->Count(), 0);
    EXPECT_TRUE(organize->stSlideshowView->Slide(0)->HasPicture()) << "the cover";
    std::vector<std::string> blank;
    for (int item : {0, 1}) {
      Select(organize, item);
      EditInDialog(organize, *script, [&blank](TVideoTrackClipEditorForm* d) {
        TKXPhotoList* items = d->pvThumbnail->Items();
        for (int i = 0; i < items->Count(); ++i)
          if (!WideFileExists(items->GetItem(i)->FileName)) blank.push_back(N(items->GetItem(i)->FileName));
      });
    }
    EXPECT_TRUE(blank.empty()) << blank.front();
    EXPECT_FALSE(Quit(mrNo)) << "nothing to save";
  }
}

// The project saved as itself through a link to its folder: its file keeps
// naming the turned copies and thumbnails below its folder by relative
// paths, and opened again by its real path it is as saved.
TEST_F(ProjectFolderTest, SavedAsItselfThroughALinkItKeepsItsOwnPaths) {
  const UnicodeString file = SavedProject();
  fs::create_directory_symlink(folder.Sub("Projects"), folder.Sub("Linked"));
  SetShowSaveProjectProc([this](Integer, const UnicodeString&, UnicodeString& path) {
    path = folder.WSub("Linked/Trip/Trip");
    return true;
  });
  Start(file);
  form->miSaveAsClick(form);
  EXPECT_FALSE(Quit(mrNo));
  const std::string stored = testsupport::ReadBytes(file);
  for (const char* below : {"Temp/", "Rotated/"})
    for (const char* spelled : {"Projects/Trip/", "Linked/Trip/"})
      EXPECT_EQ(stored.find(folder.Sub(spelled) + below), std::string::npos) << spelled << below << stored;
  EXPECT_NE(stored.find("\"Rotated/"), std::string::npos) << stored;
  for (int session = 0; session < 2; ++session) {
    Start(file);
    EXPECT_FALSE(Quit(mrNo)) << "as saved";
  }
}

}  // namespace
