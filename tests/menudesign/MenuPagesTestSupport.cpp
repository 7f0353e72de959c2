/*
 * Gives each menu page test a small picture and template library on disk, a project on demand, and
 * a form to show pages on. SetUp draws the pictures, writes the default template and the config
 * naming it, and only then loads the library from those files. NewProject and AddSlideshows fill
 * the document that Frame later hands to the designer, and Stored reads back what the document's
 * menu page holds. MsgBoxAnswers stands apart from the fixtures and presses the buttons of message
 * boxes that would otherwise block a test.
 */
#include "menudesign/MenuPagesTestSupport.h"

#include <filesystem>
#include <vector>

#include "menudesign/DVDMenuDesignFrame.h"
#include "projectmodel/ModelTestSupport.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/SysUtils.h"

namespace menupagestest {

namespace {

UnicodeString Pos(int x, int y, int w, int h) {
  return UTF8ToString(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h));
}

}  // namespace

void MenuPagesTest::SetUp() {
  ProjectFrontTest::SetUp();
  // The picture each slideshow gets from AddSlideshows, so it has to exist before a project is
  // made.
  photo = Photo("photo.png", 64, 48);
  // The library's pictures: a frame with an opaque outline around a clear
  // window, the three buttons, a background of each aspect.
  Png("lib/MenuRes/Frames/frame.png", 80, 60, 0xFF000000u | kFrameInk, 8);
  for (const char* button : {"PrveBtn/prev.png", "NextBtn/next.png", "PlayBtn/play.png"})
    Png(std::string("lib/MenuRes/") + button, 60, 40, 0xFF000000u | kButtonInk);
  Png("lib/MenuRes/BackGround/Aspect43/back.jpg", 64, 48, 0xFF000000u | kBack43);
  Png("lib/MenuRes/BackGround/Aspect169/back.jpg", 64, 36, 0xFF000000u | kBack169);
  defaultTemplate = WriteTemplate("Simple", "six", 6);
  {
    TXmlConfig cfg(folder.WSub("lib/MenuRes/KVRTemplate.cfg"));
    // The template path is relative to lib/MenuRes and has to match the file WriteTemplate has
    // just written.
    cfg.SetInt(u"Version", u"Ver", 1);
    cfg.SetString(u"CONFIG", u"DEFAULT_TEMPLATE_PATH", u"Template/Simple/six.ini");
  }
  std::filesystem::create_directories(folder.Sub("docs"));
  // Made before the library because Places hands out a raw pointer to it.
  settings = std::make_unique<TXmlConfig>(folder.WSub("user.xml"));
  library = std::make_unique<TDVDMenuResMgr>(Places());
  library->LoadLibrary();
}

void MenuPagesTest::TearDown() {
  // Reverse order of SetUp: the library was given the settings pointer, so it goes before the
  // settings.
  doc.reset();
  library.reset();
  settings.reset();
  ProjectFrontTest::TearDown();
}

UnicodeString MenuPagesTest::Png(const std::string& name, int w, int h, Cardinal argb, int window) {
  std::vector<std::uint32_t> pixels(size_t(w) * h, argb);
  // The 80 x 60 frame picture with window 8 is cleared for x 8 to 71 and y 8 to 51. A window of
  // half a side or more clears nothing.
  if (window > 0)
    for (int y = window; y < h - window; ++y)
      for (int x = window; x < w - window; ++x) pixels[size_t(y) * w + x] = 0;
  const UnicodeString path = folder.WSub(name);
  // A failed save marks the test as failed but the path is still returned, since ASSERT macros
  // only work in functions returning void.
  EXPECT_TRUE(pmtest::SavePixels(path, w, h, pixels)) << name;
  return path;
}

UnicodeString MenuPagesTest::BandedPng(const std::string& name, int w, int h, Cardinal outer, Cardinal middle,
                                       int band) {
  std::vector<std::uint32_t> pixels(size_t(w) * h);
  // With h 48 and band 8, rows 0 to 7 and 40 to 47 get outer. The alpha is added here, so the
  // colours are passed as 0xRRGGBB, unlike in Png.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[size_t(y) * w + x] = 0xFF000000u | (y < band || y >= h - band ? outer : middle);
  const UnicodeString path = folder.WSub(name);
  EXPECT_TRUE(pmtest::SavePixels(path, w, h, pixels)) << name;
  return path;
}

UnicodeString MenuPagesTest::WriteTemplate(const std::string& category, const std::string& name, int frames,
                                           const std::string& background) {
  std::string ini = "[Version]\nVer=2\n[Background]\npreview=" + name + ".png\nbkgnd_path=" + background +
                    "\nfill_color=0\nbkgnd_color=0\nwidth=757\nheight=568\n";
  ini += "[Items]\ntext_num=1\ntext0_content=My Menu\ntext0_pos=40,20,300,40\ntext0_font_name=DejaVu Sans\n"
         "text0_font_size=24\ntext0_font_color=16777215\n";
  ini += "[Frame]\nframe_num=" + std::to_string(frames) + "\n";
  // Rounded up so that an odd count puts the extra frame in the first row. With six frames there
  // are three per row, and frame 4 gets column 1, row 1, position 270,280,200,150. A fourth column
  // would run past the 757 width. Zero frames skip the loop, so there is no division by zero.
  const int perRow = (frames + 1) / 2;
  for (int i = 0; i < frames; ++i) {
    const int col = i % perRow, row = i / perRow;
    ini += "frame" + std::to_string(i) + "_path=frame.png\nframe" + std::to_string(i) + "_pos=" +
           N(Pos(40 + col * 230, 90 + row * 190, 200, 150)) + "\n";
  }
  ini += "[Buttons]\nprivbtn_path=prev.png\nprivbtn_pos=40,490,60,40\n"
         "playbtn_path=play.png\nplaybtn_pos=348,490,60,40\n"
         "nextbtn_path=next.png\nnextbtn_pos=657,490,60,40\n";
  const std::string relative = "lib/MenuRes/Template/" + category + "/" + name + ".ini";
  std::filesystem::create_directories(std::filesystem::path(folder.Sub(relative)).parent_path());
  testsupport::WriteBytes(folder.Sub(relative), ini);
  return folder.WSub(relative);
}

TMenuLibraryPlaces MenuPagesTest::Places() const {
  TMenuLibraryPlaces places;
  places.ProgramFolder = folder.WSub("lib") + u"/";
  places.DocumentsFolder = folder.WSub("docs") + u"/";
  places.UserSettings = settings.get();
  return places;
}

std::unique_ptr<TDVDMenuRes> MenuPagesTest::ReadTemplate(const UnicodeString& path) {
  return library->LoadTemplateFile(path);
}

void MenuPagesTest::NewProject(int count) {
  doc = std::make_unique<TNVProjDoc>();
  // A failed ASSERT leaves only this method, and the calling test carries on.
  ASSERT_TRUE(doc->NewProject(pmAdvanced));
  AddSlideshows(count);
}

void MenuPagesTest::AddSlideshows(int count) {
  for (int i = 0; i < count; ++i) {
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc->AddSlideshow(show));
    // Asked of the document instead of using i, because slideshows may already be there from an
    // earlier call.
    const Integer index = doc->IndexOfSlideshow(show.Get());
    TComPtr<ITimelineTrack> main = doc->GetMainTrack(index, 0);
    ASSERT_TRUE(main);
    auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
    ASSERT_EQ(element.As<IAVMedia>()->LoadFile(photo), S_OK);
    element->SetTimes(0, pmtest::Sec(4));
    ASSERT_EQ(main->Add(element.Get()), S_OK);
    doc->RelayoutMainTrack(index);
  }
}

TForm* MenuPagesTest::Host(int w, int h) {
  TForm* form = MakeForm(0, 0, w, h);
  form->Show();
  Pump();
  return form;
}

// ---- The designer frame ------------------------------------------------------------------------

TDVDMenuDesignFrame* DesignerFrameTest::Frame(Integer aspect) {
  TForm* form = Host(820, 500);
  auto* frame = CreateSkinned<TDVDMenuDesignFrame>(form);
  frame->SetParent(form);
  frame->SetAlign(alClient);
  frame->SetLibraryPlaces(Places());
  frame->SetDocument(doc.get());
  frame->SetAspect(aspect);
  Pump();
  return frame;
}

void DesignerFrameTest::Enter(TDVDMenuDesignFrame* frame) {
  frame->ReloadMenu();
  frame->ShowPage(0);
  Pump();
}

DesignerFrameTest::TStored DesignerFrameTest::Stored(Integer index) {
  TStored s;
  TComPtr<IMenuPage> page = doc->GetDVDMenu(index);
  Integer n = 0;
  page->GetHotAreaCount(&n);
  // If a kind occurs twice, the later area's target wins.
  for (Integer i = 0; i < n; ++i) {
    THotFocus area;
    TComPtr<IUnknown> reference;
    page->GetHotArea(i, &area, reference.Put());
    if (area.Kind == 0) ++s.Frames;
    if (area.Kind == 1) s.Prev = area.TitleIndex;
    if (area.Kind == 2) s.Play = area.TitleIndex;
    if (area.Kind == 3) s.Next = area.TitleIndex;
  }
  return s;
}

// ---- Message boxes -------------------------------------------------------------------------------

namespace {
constexpr UINT kAnswerBox = WM_APP + 31;
}

MsgBoxAnswers::MsgBoxAnswers() {
  // The box is answered from the message loop it runs.
  worker_ = AllocateHWnd([this](TMessage& m) {
    // The window gets other messages too; only the posted one means a box is waiting.
    if (m.Msg != kAnswerBox) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i))) {
        Texts.push_back(N(box->edt1->Caption()));
        // A visible OK button marks a plain notice. Otherwise Answer is read at this moment, so a
        // test can change it between boxes, and any value but mrYes presses No.
        if (box->btnOk2->Visible())
          box->btnOk2Click(box);
        else if (Answer == mrYes)
          box->btnYes1Click(box);
        else
          box->btnBtnNo1Click(box);
        return;
      }
  });
  previous_ = Application->OnModalBegin;
  // Posted, not sent, so the handler runs once the box pumps messages instead of before it is up.
  // The previous handler is not called meanwhile.
  Application->OnModalBegin = [this](TObject*) { PostMessage(worker_, kAnswerBox, 0, 0); };
}

MsgBoxAnswers::~MsgBoxAnswers() {
  // Unhooked before the window goes, so no later box posts to a dead handle. Nested instances have
  // to end in reverse order for the right handler to return.
  Application->OnModalBegin = previous_;
  DeallocateHWnd(worker_);
}

}  // namespace menupagestest
