// lumivo_demo: a form built from the control library (a panel, a label, a
// button and a pop-up menu), shown on the display in use. With
// "--screenshot out.png" it opens the pop-up menu, writes the form's window
// to the PNG file and exits; "--expect WxH" then checks the picture's size.
// "--page skinned" shows a sizable skinned form with a skinned label and a
// button that asks a question in the program's message box; with
// "--screenshot" the question is opened over the form and the screen area
// of both windows is written. Without an X display there is nothing to show
// the form on: without "--screenshot" it says so and exits with status 2.
// "--page everyday", "--page input", "--page lists", "--page profiles",
// "--page timeline", "--page players", "--page dialogs", "--page organize",
// "--page options" and "--page menudesign" show the skinned controls of one family each, section by section
// (demo/DemoSections.h). A run keeps its files (and, unless LUMIVO_HOME names
// one, its settings) in a scratch folder of its own, removed at its end. A
// screenshot run that reaches a message box nobody answers ends at once with
// the box's text on standard error and status 3.
#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/KXButton.h"
#include "core/KXClasses.h"
#include "controls/KXProgressBar.h"
#include "controls/KXExtCtrls.h"
#include "controls/forms/SkinForm.h"
#include "demo/DemoSections.h"
#include "core/AppMessages.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "output/Convertor.h"
#include "output/ImportDiskForm.h"  // disc import (capdisc)
#include "output/OutputEncodeFill.h"
#include "output/YouTubeUpload.h"  // publish: the upload dialog
#include "model/NVProject.h"
#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/WindowSystem.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/MessageBox.h"

namespace {

// A panel: a filled rectangle with its caption in the middle.
class TDemoPanel : public TCustomControl {
public:
  explicit TDemoPanel(TComponent* owner) : TCustomControl(owner) { SetParentColor(false); }

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->Pen()->SetColor(clNavy);
    c->Rectangle(r);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clWhite);
    c->TextRect(r, Caption(), TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
  }
};

// A label: text drawn on its parent.
class TDemoLabel : public TGraphicControl {
public:
  explicit TDemoLabel(TComponent* owner) : TGraphicControl(owner) {}

protected:
  void Paint() override {
    TRect r = ClientRect();
    Canvas()->Brush()->SetStyle(bsClear);
    Canvas()->TextRect(r, Caption(), TTextFormat{tfLeft, tfVerticalCenter, tfSingleLine});
  }
};

// A button: a raised face that lights up under the mouse and clicks.
class TDemoButton : public TCustomControl {
public:
  explicit TDemoButton(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(true);
    OnMouseEnter = [this](TObject*) { Invalidate(); };
    OnMouseLeave = [this](TObject*) { Invalidate(); };
  }

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(MouseInClient() ? clSkyBlue : clBtnFace);
    c->Pen()->SetColor(clBtnShadow);
    c->Rectangle(r);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clBtnText);
    c->TextRect(r, StripHotkey(Caption()), TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
  }
};

constexpr char kUsage[] =
    "usage: lumivo_demo [--page controls|skinned|everyday|input|lists|profiles|timeline|players|dialogs|organize|options|menudesign|respanel|build] [--screenshot out.png [--expect WxH]]\n"
    "  Shows a form of the control library on the X display (DISPLAY).\n"
    "  --page controls        a form with a panel, a label, a button and a pop-up\n"
    "                         menu (the default)\n"
    "  --page skinned         a skinned form whose button asks a question in the\n"
    "                         program's message box\n"
    "  --page everyday        the skinned everyday controls: buttons, labels,\n"
    "                         pictures, check boxes, splitters, combo boxes\n"
    "  --page input           the skinned text and value input controls\n"
    "  --page lists           the list view, tree, tabs and the photo view\n"
    "  --page profiles        the output profile chooser and the video file settings\n"
    "  --page timeline        the storyboard and timeline view on a sample project\n"
    "  --page players         the players and the disc preview\n"
    "  --page dialogs         the file and folder dialogs\n"
    "  --page organize        the organize stage on a generated project\n"
    "  --page options         the options, slideshow property and import dialogs\n"
    "  --page menudesign      the DVD menu design surface on a sample project\n"
    "  --page menustyles      the DVD menu dialog's style and thumbnail tabs\n"
    "  --page menutabs        the DVD menu dialog's background and music tabs\n"
    "  --page clipeditor      the clip editor's page for a video clip (cropped, trimmed)\n"
    "  --page clipeditordialog[video|caption]  the clip editor dialog on a photo, a video or a caption\n"
    "  --page musiceditor     the music editor over a sample music track\n"
    "  --page personalize     the personalize stage on a generated project (storyboard)\n"
    "  --page personalizetimeline  the same in the timeline\n"
    "  --page personalizemenu the personalize timeline with a clip's popup menu open\n"
    "  --page personalizeclipboard  the timeline with a pasted and a cut music clip\n"
    "  --page capture         the capture dialog previewing the test devices\n"
    "  --page build           the build dialog making movie files of a generated project\n"
    "  --page upload          the upload dialog building a generated project, then uploading\n"
    "  --page importdisc      the disc import dialog over generated photos on a test drive\n"
    "  --page create          the create stage on the DVD target and on a file target\n"
    "  --page signin          the video service's sign-in and its waiting page\n"
    "  --page publish         the publish page for the video service, signed out and in\n"
    "  --page motioneditor    the custom motion dialog playing a photo's motion\n"
    "  --page photoeditor     the photo editor on a cropped, filtered photo\n"
    "  --page photoeditorblank  the photo editor on a blank slide with a gradient\n"
    "  --page editordialogs   the volume pop-up, the transition and the duration dialogs\n"
    "  --page titlemovies     the title editors' movies: a caption, clip art and an intro\n"
    "  --page introcredit     the intro and credit editor on a template intro\n"
    "  --page introcreditpicture  the same on an intro over a picture\n"
    "  --page introcreditcolour   the same on a credit over a colour\n"
    "  --page clipartedit     the clip-art placement editor over a photo\n"
    "  --page captioneditor   the subtitle dialog on a styled caption, the menu dialog's Text tab\n"
    "  --page voiceover       the voice-over recorder over a generated project, mid-take\n"
    "  --screenshot out.png   writes the page to a PNG file and exits (controls: the\n"
    "                         form with its pop-up menu open; skinned: the screen\n"
    "                         area of the form and the open question; everyday and\n"
    "                         input: the form); needs no X\n"
    "                         display\n"
    "  --expect WxH           with --screenshot: fails unless the picture is W x H\n"
    "  With --screenshot a message box that no one answers ends the run: its text\n"
    "  goes to standard error and the status is 3.\n";

bool PngSize(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof(head))) return false;
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(head, kSig, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
  height = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
  return true;
}

// The form and the pop-ups it owns that show (a dropped-down list), bottom
// to top.
std::vector<HWND> FormAndPopups(HWND form) {
  std::vector<HWND> found{form};
  EnumWindows(
      [](HWND w, LPARAM data) {
        auto* list = reinterpret_cast<std::vector<HWND>*>(data);
        if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == list->front()) list->push_back(w);
        return true;
      },
      reinterpret_cast<LPARAM>(&found));
  std::reverse(found.begin() + 1, found.end());
  return found;
}

// The screen area covering the windows, each drawn where it is in its own
// shape (later ones above earlier ones), on a plain desktop with a margin.
bool SaveScreenAreaToPng(const std::vector<HWND>& windows, const std::string& path) {
  RECT area{};
  bool any = false;
  for (HWND w : windows) {
    RECT r;
    if (!GetWindowRect(w, &r)) continue;
    if (any) UnionRect(&area, &area, &r);
    else area = r;
    any = true;
  }
  if (!any) return false;
  constexpr int kMargin = 16;
  const int width = area.right - area.left + 2 * kMargin, height = area.bottom - area.top + 2 * kMargin;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_rgb(cr, 0x5B / 255.0, 0x6B / 255.0, 0x80 / 255.0);
  cairo_paint(cr);
  for (HWND w : windows) {
    cairo_surface_t* surface = GetTopLevelSurface(w);
    RECT r;
    if (!surface || !GetWindowRect(w, &r)) continue;
    const double x = r.left - area.left + kMargin, y = r.top - area.top + kMargin;
    cairo_save(cr);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(w, shape) > NULLREGION) {
      const DWORD size = GetRegionData(shape, 0, nullptr);
      std::vector<char> bytes(size);
      auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
      if (size && GetRegionData(shape, size, data)) {
        const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
        for (DWORD i = 0; i < data->rdh.nCount; ++i)
          cairo_rectangle(cr, x + rects[i].left, y + rects[i].top, rects[i].right - rects[i].left,
                          rects[i].bottom - rects[i].top);
        cairo_clip(cr);
      }
    }
    DeleteObject(shape);
    cairo_set_source_surface(cr, surface, x, y);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(out, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(out);
  return ok;
}

bool CheckPicture(const std::string& screenshot, const std::string& expect) {
  int w = 0, h = 0;
  if (!PngSize(screenshot, w, h)) {
    std::fprintf(stderr, "lumivo_demo: %s is not a PNG file\n", screenshot.c_str());
    return false;
  }
  std::printf("%s: %dx%d (%s display)\n", screenshot.c_str(), w, h, Display().Name());
  if (!expect.empty() && expect != std::to_string(w) + "x" + std::to_string(h)) {
    std::fprintf(stderr, "lumivo_demo: expected %s, got %dx%d\n", expect.c_str(), w, h);
    return false;
  }
  return true;
}

// Shows the form and runs `open` over it (a menu or a modal box: it returns
// when its loop ends). The first WM_DEMOSNAPSHOT that loop hands the worker
// window runs `take`, which writes the picture and ends the loop; `arm` has
// the message posted at the right moment. Then the picture is checked.
int TakeScreenshot(TCustomForm* form, const std::string& screenshot, const std::string& expect,
                   const std::function<void(HWND worker)>& arm, const std::function<void()>& open,
                   const std::function<bool()>& take) {
  form->Show();
  Application->ProcessMessages();
  form->Update();
  bool saved = false;
  HWND worker = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_DEMOSNAPSHOT && !saved) saved = take();
  });
  arm(worker);
  open();
  DeallocateHWnd(worker);
  if (!saved) {
    std::fprintf(stderr, "lumivo_demo: could not write %s\n", screenshot.c_str());
    return 1;
  }
  return CheckPicture(screenshot, expect) ? 0 : 1;
}

// The skinned page: the default skin and the English texts from the
// program folder, a sizable skinned form with a word-wrapped label and a
// button that asks the three-way question.
void LoadSkinAndTexts() {
  const UnicodeString folder = WideExtractFilePath(WideParamStr(0));
  SkinEngine->SetSkinPath(folder + u"Skin/KVRDefault");
  LoadLanguages(folder + u"Resource/KVRLanguages/*.dat");
  SelectLanguage(u"ENU");
}

int RunSkinnedPage(const std::string& screenshot, const std::string& expect) {
  LoadSkinAndTexts();
  Application->Initialize();
  Application->SetTitle(u"Skinned controls demo");

  std::unique_ptr<TSkinForm> form(CreateSkinned<TSkinForm>(nullptr));
  form->SetCaption(u"Skinned controls demo");
  form->SetBorderStyle(bsSizeable);
  form->SetBounds(80, 60, 560, 360);
  form->SetColor(clWhite);
  TranslateForm(form.get());

  auto* text = new TKXLabel(form.get());
  text->SetParent(form.get());
  text->SetAutoSize(false);
  text->SetWordWrap(true);
  text->SetTransparent(true);
  text->SetBounds(24, 24, form->ClientWidth() - 48, 120);
  text->SetAnchors(TAnchors{akLeft, akTop, akRight});
  text->SetCaption(
      u"A skinned form: its frame, caption and buttons come from the default skin. The label wraps its "
      u"text inside its width, and the button below asks a question in the program's message box.");

  auto* answer = new TKXLabel(form.get());
  answer->SetParent(form.get());
  answer->SetTransparent(true);
  answer->SetBounds(24, 160, 300, 20);

  auto* ask = new TKXButton(form.get());
  ask->SetParent(form.get());
  ask->SetCaption(u"&Ask a question");
  ask->SetBounds(form->ClientWidth() - 24 - 130, form->ClientHeight() - 24 - 28, 130, 28);
  ask->SetAnchors(TAnchors{akRight, akBottom});
  TSkinForm* owner = form.get();
  ask->OnClick = [owner, answer](TObject*) {
    const int result = ShowSkinMsgBoxOn(
        owner, u"The slideshow has changes that are not saved yet. Do you want to save them before you close it?",
        static_cast<int>(TMsgBoxKind::QuestionCancel));
    answer->SetCaption(result == mrYes ? u"You answered Yes." : result == mrNo ? u"You answered No."
                                                                                : u"You cancelled.");
  };

  if (screenshot.empty()) {
    Application->SetMainForm(form.get());
    Application->Run();
    return 0;
  }

  // Once the question's modal loop runs: both windows go to the file, the
  // box closes. The question is answered here, so the run's own watch for
  // unanswered boxes steps aside meanwhile.
  TNotifyEvent previous;
  const int status = TakeScreenshot(
      owner, screenshot, expect,
      [&previous](HWND worker) {
        previous = Application->OnModalBegin;
        Application->OnModalBegin = [worker](TObject*) { PostMessage(worker, WM_DEMOSNAPSHOT, 0, 0); };
      },
      [ask, &previous] {
        ask->Click();
        Application->OnModalBegin = previous;
      },
      [&] {
        TGenerateMsgboxForm* box = nullptr;
        for (int i = 0; i < Screen->CustomFormCount() && !box; ++i)
          box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i));
        if (!box) return false;
        box->Repaint();
        const bool ok = SaveScreenAreaToPng({owner->Handle(), box->Handle()}, screenshot);
        PostMessage(box->Handle(), WM_CLOSE, 0, 0);
        return ok;
      });
  form.reset();
  Application->ProcessMessages();
  return status;
}

// The build and upload pages' ground: the skin and texts, a home folder of
// the page's own (removed afterwards) with the companions and the program's
// paths, and a project in it with one 40-second gradient slideshow per name
// and its output folder. body gives the page's result; 1 when the project
// cannot be made.
int RunOnDemoProject(const char16_t* title, const char* prefix, const std::vector<UnicodeString>& names,
                     const std::function<int(TNVProjDoc& doc)>& body) {
  LoadSkinAndTexts();
  Application->Initialize();
  Application->SetTitle(title);
  const std::string home = DemoScratch(prefix).string();
  setenv("LUMIVO_HOME", home.c_str(), 1);
  InitComMgr();
  InitGlobalPaths();
  int status = 1;
  {
    TNVProjDoc doc;
    bool made = doc.NewProject(1);
    for (size_t i = 0; made && i < names.size(); ++i) {
      TComPtr<ITimeline> show;
      TComPtr<ITimelineObj> slide;
      made = doc.AddSlideshow(show) && CreateColorMedia(slide);
      if (!made) break;
      show->SetName(names[i]);
      // A gradient the preview shows while the encoding runs.
      if (TComPtr<IColorMedia> colors = slide.As<IColorMedia>())
        colors->SetColors(i == 0 ? 0x3D7BD0 : 0x7BC98A, 0xF2B33D, 0x1E3550, 1), colors->SetFillType(3);
      doc.GetCurrentMainTrack()->Add(slide.Get());
      slide->SetTimes(0, 400'000'000);
      doc.RelayoutMainTrack(-1);
    }
    if (made) {
      doc.GetPathSetting()->SetOutputFolder(UTF8ToString(home) + u"/Output/");
      WideForceDirectories(UTF8ToString(home) + u"/Output/");
      status = body(doc);
    }
  }
  DoneGlobalPaths();
  FreeComMgr();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}

// The build page: the build dialog encoding a generated project of two
// 40-second slideshows to movie files in a folder of its own. With a
// screenshot, the dialog is written once the encoding is under way, and the
// build is then stopped.
int RunBuildPage(const std::string& screenshot, const std::string& expect) {
  return RunOnDemoProject(u"Build demo", "build", {u"Summer", u"Winter"}, [&](TNVProjDoc& doc) {
    int status = 0;
    TBuildRequest request;
    SetDVDEncodeDefaults(request.Params, 1);
    ApplyTVStandard(request.Params, TTVStandard::PAL, false);
    request.FileExtension = u".mpg";
    bool saved = false;
    const auto prepare = [&](TConvertorForm* form) {
      if (screenshot.empty()) return;
      // Once the step bar moved: the dialog to the file, then the build is
      // stopped (the close question answered Yes).
      SetBuildPromptProc([](TForm*, const UnicodeString&, TBuildPrompt) { return int(mrYes); });
      auto* poll = new TKXTimer(form);
      poll->SetInterval(100);
      poll->SetOnTimer([&saved, form, &screenshot](TObject* sender) {
        if (saved || form->pbSubProgress->Position() < 5) return;
        saved = true;
        static_cast<TKXTimer*>(sender)->SetEnabled(false);
        form->Repaint();
        SaveScreenAreaToPng({form->Handle()}, screenshot);
        PostMessage(form->Handle(), WM_CLOSE, 0, 0);
      });
      poll->SetEnabled(true);
    };
    ShowConvertor(nullptr, &doc, request, nullptr, prepare);
    SetBuildPromptProc(nullptr);
    if (!screenshot.empty()) status = saved && CheckPicture(screenshot, expect) ? 0 : 1;
    return status;
  });
}

// ---- publish: the upload dialog building a generated project, then showing
// an upload under way (a progress record as the companion posts it; no
// service is contacted). With --screenshot the building is written there
// and the uploading beside it ("-uploading" before the extension).
int RunUploadPage(const std::string& screenshot, const std::string& expect) {
  return RunOnDemoProject(u"Upload demo", "upload", {u"Summer"}, [&](TNVProjDoc& doc) {
    int status = 0;
    TOutputEncodeParams params;
    SetDVDEncodeDefaults(params, 1);
    ApplyTVStandard(params, TTVStandard::PAL, false);
    TUploadEnvironment environment;
    environment.IsOnline = [] { return true; };
    environment.Prompt = [](TForm*, const UnicodeString&, TUploadPrompt) { return int(mrYes); };
    const TUploadEnvironment previous = SetUploadEnvironment(environment);
    std::string uploading = screenshot;
    const auto dot = uploading.rfind('.');
    uploading.insert(dot == std::string::npos ? uploading.size() : dot, "-uploading");
    bool saved = false;
    const auto prepare = [&](TUploadForm* form) {
      if (screenshot.empty()) return;
      auto* poll = new TKXTimer(form);
      poll->SetInterval(100);
      poll->SetOnTimer([&saved, form, &screenshot, &uploading](TObject* sender) {
        if (saved || form->pgbSub->Position() < 5) return;
        saved = true;
        static_cast<TKXTimer*>(sender)->SetEnabled(false);
        form->Repaint();
        SaveScreenAreaToPng({form->Handle()}, screenshot);
        SendMessage(form->Uploader().Window(), WM_UPLOAD_PROGRESS, WPARAM{ytEventProgress} << 16 | ytStateSending, 60);
        form->Repaint();
        SaveScreenAreaToPng({form->Handle()}, uploading);
        PostMessage(form->Handle(), WM_CLOSE, 0, 0);
      });
      poll->SetEnabled(true);
    };
    UnicodeString address;
    TYou2BUploaderInfo details;
    ShowYouTubeUpload(TPoint(512, 384), nullptr, &doc, address, &details, nullptr, params, prepare);
    SetUploadEnvironment(previous);
    if (!screenshot.empty())
      status = saved && CheckPicture(screenshot, expect) && CheckPicture(uploading, expect) ? 0 : 1;
    return status;
  });
}

// ---- disc import (capdisc) ----
// The disc import page: the disc import dialog over a folder of generated
// photos mounted as a removable drive through the capture component's test
// mount table. With a screenshot, the dialog is written once its thumbnails
// are drawn; without, it runs modally.
int RunImportDiscPage(const std::string& screenshot, const std::string& expect) {
  LoadSkinAndTexts();
  Application->Initialize();
  Application->SetTitle(u"Disc import demo");
  const std::string home = DemoScratch("disc").string();
  setenv("LUMIVO_HOME", home.c_str(), 1);
  InitComMgr();
  InitGlobalPaths();
  int status = 1;
  {
    const std::string drive = home + "/HOLIDAY";
    std::filesystem::create_directories(drive + "/DCIM/100CAMERA");
    for (int i = 0; i < 6; ++i)
      DrawDemoMeadow(UTF8ToString(drive + "/DCIM/100CAMERA/IMG_000" + std::to_string(i + 1) + ".png"), i);
    { std::ofstream(home + "/mountinfo") << "30 1 8:17 / " << drive << " rw shared:3 - vfat /dev/sdb1 rw\n"; }
    TComPtr<IDeviceManager> loader;
    void* module = nullptr;
    if (CreateComObjectFromDll(CLSID_DeviceManager, DeviceImportModuleName, loader))
      module = dlopen(UTF8Encode(ComMgrProgramFolder() + DeviceImportModuleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto mount = module ? reinterpret_cast<TDeviceImportTestDrivesProc>(dlsym(module, DeviceImportTestDrivesExportName))
                        : nullptr;
    if (mount && SUCCEEDED(mount((home + "/mountinfo").c_str(), (drive + "\n").c_str()))) {
      std::unique_ptr<TFormImportDisk> form(TFormImportDisk::Create(nullptr, 1));
      if (screenshot.empty()) {
        form->ShowModal();
        status = 0;
      } else {
        // The photo node with the first two chosen, thumbnails drawn.
        form->Show();
        Application->ProcessMessages();
        for (TTreeNode* node = form->tvCatalog->Items()->GetFirstNode(); node; node = node->GetNext())
          if (node->Data() == reinterpret_cast<Pointer>(1)) node->SetSelected(true);
        for (int i = 0; i < 2 && i < form->pvFileList->Items()->Count(); ++i)
          form->pvFileList->Items()->GetItem(i)->SetSelected(true);
        // The thumbnail worker posts a repaint for each line it built.
        for (;;) {
          Application->ProcessMessages();
          bool done = true;
          for (int k = 0; k < form->pvFileList->Items()->Count(); ++k) {
            const TKXPhotoItem* item = form->pvFileList->Items()->GetItem(k);
            done = done && (item->ThumbDone || item->ThumbFailed);
          }
          if (done) break;
          WaitMessage();
        }
        form->Repaint();
        Application->ProcessMessages();
        status = SaveScreenAreaToPng({form->Handle()}, screenshot) && CheckPicture(screenshot, expect) ? 0 : 1;
      }
      form.reset();
      mount(nullptr, nullptr);
    }
    loader = nullptr;
    if (module) dlclose(module);
  }
  DoneGlobalPaths();
  FreeComMgr();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
// ---- end of disc import ----

// A run that writes a picture and ends has no one at the keyboard: a
// message box or question shown then, with no answer arranged, would wait
// for ever. Once installed, each modal loop that starts and each change of
// the active form look for such a box; one found ends the run at once with
// its text on standard error and status 3, its scratch removed. A page that
// answers its own box puts its own Application->OnModalBegin in place
// meanwhile (as the tests' answerers do), which the watch leaves alone.
class TUnansweredBoxWatch {
public:
  static constexpr int kStatus = 3;

  TUnansweredBoxWatch() {
    Application->OnModalBegin = THook{};
    Screen->OnActiveFormChange = [](TObject*) { EndOnUnansweredBox(); };
  }
  ~TUnansweredBoxWatch() {
    Screen->OnActiveFormChange = nullptr;
    if (Application->OnModalBegin.target<THook>()) Application->OnModalBegin = nullptr;
  }
  TUnansweredBoxWatch(const TUnansweredBoxWatch&) = delete;
  TUnansweredBoxWatch& operator=(const TUnansweredBoxWatch&) = delete;

private:
  struct THook {
    void operator()(TObject*) const { EndOnUnansweredBox(); }
  };

  // The text of a box going modal or on screen; false when there is none.
  static bool OpenBoxText(UnicodeString& text) {
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
      TCustomForm* form = Screen->CustomForms(i);
      if (!form->Visible() && !form->FormState().Contains(fsModal)) continue;
      if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(form)) {
        text = box->edt1 ? box->edt1->Caption() : UnicodeString();
        return true;
      }
      if (auto* box = dynamic_cast<TMessageBoxForm*>(form)) {
        text = box->Text();
        return true;
      }
    }
    return false;
  }

  static void EndOnUnansweredBox() {
    UnicodeString text;
    if (!Application->OnModalBegin.target<THook>() || !OpenBoxText(text)) return;
    std::fprintf(stderr, "lumivo_demo: a message box with no one to answer it:\n%s\n", UTF8Encode(text).c_str());
    std::fflush(stderr);
    RemoveDemoScratch();
    std::_Exit(kStatus);
  }
};

// A section's area on a page: it draws nothing of its own, its controls
// stand on the form's colour.
class TDemoSectionHost : public TCustomControl {
public:
  explicit TDemoSectionHost(TComponent* owner) : TCustomControl(owner) { SetParentColor(true); }
};

// A page of sections (app/demo): laid out in rows no wider than kRowWidth,
// on a skinned form named like the page, translated from the ENU file.
int RunSectionPage(const std::string& page, const std::string& screenshot, const std::string& expect) {
  const std::vector<TDemoSection> sections = DemoSections(page);
  if (sections.empty()) {
    std::fprintf(stderr, "lumivo_demo: the page \"%s\" has no sections\n", page.c_str());
    return 2;
  }
  LoadSkinAndTexts();
  Application->Initialize();
  std::unique_ptr<TSkinForm> form(CreateSkinned<TSkinForm>(nullptr));
  // The form is named like the page ("lists" -> ListsDemoForm), which is its
  // element in the language file.
  UnicodeString formName = UTF8ToString(page) + u"DemoForm";
  formName[0] = static_cast<char16_t>(std::toupper(formName[0]));
  form->SetName(formName);
  form->SetCaption(formName);
  form->SetBorderStyle(bsSingle);
  form->SetColor(clWhite);
  Application->SetTitle(form->Caption());

  constexpr int kGap = 16, kRowWidth = 960;
  int x = kGap, y = kGap, rowHeight = 0, right = 0;
  std::vector<TDemoSectionHost*> hosts;
  for (const TDemoSection& section : sections) {
    if (x > kGap && x + section.width > kRowWidth) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    auto* host = new TDemoSectionHost(form.get());
    host->SetParent(form.get());
    host->SetBounds(x, y, section.width, section.height);
    hosts.push_back(host);
    x += section.width + kGap;
    right = std::max(right, x);
    rowHeight = std::max(rowHeight, section.height);
  }
  form->SetClientWidth(right);
  form->SetClientHeight(y + rowHeight + kGap);
  form->SetPosition(poScreenCenter);
  for (std::size_t i = 0; i < sections.size(); ++i) sections[i].build(hosts[i]);
  TranslateForm(form.get());
  Application->SetTitle(form->Caption());
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (sections[i].ready) sections[i].ready(hosts[i]);

  if (screenshot.empty()) {
    Application->SetMainForm(form.get());
    Application->Run();
    return 0;
  }
  // The sections set their states once the form is on screen; the picture
  // is taken after everything they started has been painted.
  TSkinForm* shown = form.get();
  HWND snapshotWorker = nullptr;
  // The windows of a pop-up a section opened over the form (its own loop
  // asks for the picture).
  std::vector<HWND> popupWindows;
  const int status = TakeScreenshot(
      shown, screenshot, expect, [&](HWND worker) { snapshotWorker = worker; },
      [&] {
        for (std::size_t i = 0; i < sections.size(); ++i)
          if (sections[i].shown) sections[i].shown(hosts[i]);
        Application->ProcessMessages();
        const auto opener = std::find_if(sections.begin(), sections.end(),
                                         [](const TDemoSection& section) { return section.popup != nullptr; });
        if (opener != sections.end()) {
          opener->popup(hosts[static_cast<std::size_t>(opener - sections.begin())],
                        [&](const std::vector<HWND>& windows) {
                          popupWindows = windows;
                          PostMessage(snapshotWorker, WM_DEMOSNAPSHOT, 0, 0);
                        });
        } else {
          PostMessage(snapshotWorker, WM_DEMOSNAPSHOT, 0, 0);
        }
        Application->ProcessMessages();
      },
      [&] {
        shown->Repaint();
        std::vector<HWND> windows = FormAndPopups(shown->Handle());
        windows.insert(windows.end(), popupWindows.begin(), popupWindows.end());
        return SaveScreenAreaToPng(windows, screenshot);
      });
  form.reset();
  Application->ProcessMessages();
  return status;
}

int RunPage(const std::string& page, const std::string& screenshot, const std::string& expect);

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot;
  std::string expect;
  std::string page = "controls";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot = argv[++i];
    else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) page = argv[++i];
    else if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc) expect = argv[++i];
    else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s", kUsage);
      return 0;
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  if (screenshot.empty() && std::strcmp(Display().Name(), "headless") == 0) {
    std::fprintf(stderr,
                 "lumivo_demo: no X display to show the form on (DISPLAY is not set, cannot be opened, or\n"
                 "LUMIVO_DISPLAY=headless). Run it on an X display, or pass --screenshot out.png.\n\n%s",
                 kUsage);
    return 2;
  }
  // The run's files go to a scratch folder of its own, removed when it ends
  // (after the pages' own objects, made later, are gone): so do the
  // settings unless a home folder was given, and whatever the program puts
  // in the temporary folder.
  std::atexit(RemoveDemoScratch);
  try {
    if (const char* home = std::getenv("LUMIVO_HOME"); !home || !*home) {
      setenv("LUMIVO_HOME", DemoScratch("home").c_str(), 1);
      // The libraries' own files in the home (the sound server's, the
      // session bus's) go there too.
      setenv("HOME", DemoScratch("home").c_str(), 1);
      for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);
    }
    setenv("TMPDIR", DemoScratch("tmp").c_str(), 1);
  } catch (const std::filesystem::filesystem_error& e) {
    std::fprintf(stderr, "lumivo_demo: %s\n", e.what());
    return 1;
  }
  std::optional<TUnansweredBoxWatch> watch;
  if (!screenshot.empty()) watch.emplace();
  return RunPage(page, screenshot, expect);
}

namespace {

int RunPage(const std::string& page, const std::string& screenshot, const std::string& expect) {
  if (page == "skinned") return RunSkinnedPage(screenshot, expect);
  if (page == "build") return RunBuildPage(screenshot, expect);
  if (page == "upload") return RunUploadPage(screenshot, expect);  // publish: the upload dialog
  if (page == "importdisc") return RunImportDiscPage(screenshot, expect);  // disc import (capdisc)
  if (page == "everyday" || page == "input" || page == "lists" || page == "profiles" ||
      page == "timeline" || page == "players" || page == "dialogs" || page == "organize" ||
      page == "options" || page == "menudesign" ||
      page == "respanel")
    return RunSectionPage(page, screenshot, expect);
  // menu styles: the Edit DVD Menu dialog's style and thumbnail tabs.
  if (page == "menustyles") return RunSectionPage(page, screenshot, expect);
  // menu tabs: the Edit DVD Menu dialog's background and music tabs.
  if (page == "menutabs") return RunSectionPage(page, screenshot, expect);
  // personalize stage: the page in the storyboard and in the timeline.
  if (page == "personalize" || page == "personalizetimeline") return RunSectionPage(page, screenshot, expect);
  // personalize commands: a clip's popup menu open over the timeline.
  if (page == "personalizemenu") return RunSectionPage(page, screenshot, expect);
  // personalize clipboard: a pasted and a cut clip in the timeline.
  if (page == "personalizeclipboard") return RunSectionPage(page, screenshot, expect);
  // capture: the capture dialog on the capture component's test devices.
  if (page == "capture") return RunSectionPage(page, screenshot, expect);
  // create page: the create stage on the DVD target and on a file target.
  if (page == "create") return RunSectionPage(page, screenshot, expect);
  // publish: the video service's sign-in and its waiting page.
  if (page == "signin") return RunSectionPage(page, screenshot, expect);
  // publish page: the create stage's page for the video service, signed out and in.
  if (page == "publish") return RunSectionPage(page, screenshot, expect);
  // custom motion (motion): the custom motion dialog playing its preview.
  if (page == "motioneditor") return RunSectionPage(page, screenshot, expect);
  // photo editor: a cropped, filtered photo; a gradient slide.
  if (page == "photoeditor" || page == "photoeditorblank") return RunSectionPage(page, screenshot, expect);
  // video clip editor: the clip editor's page for a cropped, trimmed clip.
  if (page == "clipeditor") return RunSectionPage(page, screenshot, expect);
  // clip editor dialog: the dialog on a cropped, filtered photo, on a video, on a caption.
  if (page == "clipeditordialog" || page == "clipeditordialogvideo" || page == "clipeditordialogcaption")
    return RunSectionPage(page, screenshot, expect);
  // editor dialogs: the volume pop-up, the transition dialog (playing) and the duration dialogs.
  if (page == "editordialogs") return RunSectionPage(page, screenshot, expect);
  // title editors: the editor movies fed their editors' documents.
  if (page == "titlemovies") return RunSectionPage(page, screenshot, expect);
  // intro and credit editor: a template intro, an intro on a picture, a credit on a colour.
  if (page == "introcredit" || page == "introcreditpicture" || page == "introcreditcolour")
    return RunSectionPage(page, screenshot, expect);
  // clip-art editor: the placement editor with a turned, faded sticker over a photo.
  if (page == "clipartedit") return RunSectionPage(page, screenshot, expect);
  // caption editor: the subtitle-track dialog mid-effect, the Text tab on a menu page's labels.
  if (page == "captioneditor") return RunSectionPage(page, screenshot, expect);
  // music editor: the songs of a sample music track, the first one's waveform trimmed.
  if (page == "musiceditor") return RunSectionPage(page, screenshot, expect);
  // voice-over: the recorder over a generated project, a take under way.
  if (page == "voiceover") return RunSectionPage(page, screenshot, expect);
  if (page != "controls") {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }

  Application->Initialize();
  Application->SetTitle(u"Controls demo");
  TForm* form = Application->CreateForm<TForm>();
  form->SetCaption(u"Controls demo");
  form->SetBorderStyle(bsSingle);
  form->SetBounds(120, 100, 480, 320);

  auto* panel = new TDemoPanel(form);
  panel->SetParent(form);
  panel->SetAlign(alTop);
  panel->SetHeight(120);
  panel->SetColor(clTeal);
  panel->SetCaption(u"A panel painted by its own Paint");

  auto* label = new TDemoLabel(form);
  label->SetParent(form);
  label->SetBounds(16, 140, 300, 24);
  label->SetCaption(u"A label drawn on the form");

  auto* button = new TDemoButton(form);
  button->SetParent(form);
  button->SetBounds(16, 180, 120, 32);
  button->SetAnchors(TAnchors{akLeft, akBottom});
  button->SetCaption(u"&Close");
  button->OnClick = [form](TObject*) { form->Close(); };

  auto* menu = new TPopupMenu(form);
  menu->Items()->Add(NewItem(u"&Hello", ShortCut('H', TShiftState{ssCtrl}), false, true,
                             [label](TObject*) { label->SetCaption(u"Hello from the menu"); }));
  menu->Items()->Add(NewLine());
  menu->Items()->Add(NewItem(u"&Quit", 0, false, true, [form](TObject*) { form->Close(); }));
  form->SetPopupMenu(menu);

  if (screenshot.empty()) {
    Application->Run();
    return 0;
  }

  // Once the menu is open: the form's picture goes to the file, the menu closes.
  const int status = TakeScreenshot(
      form, screenshot, expect, [](HWND worker) { PostMessage(worker, WM_DEMOSNAPSHOT, 0, 0); },
      [form, menu] {
        TPoint at = form->ClientToScreen(TPoint(200, 60));
        menu->Popup(at.X, at.Y);
      },
      [&] {
        form->Repaint();
        const bool ok = SaveWindowToPng(form->Handle(), UTF8ToString(screenshot));
        menu->CloseMenu();
        return ok;
      });
  delete form;
  Application->ProcessMessages();
  return status;
}

}  // namespace
