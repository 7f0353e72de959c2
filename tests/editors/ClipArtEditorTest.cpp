// The clip-art placement editor on a real clip-art element, headless in the
// default skin: the edit document the movie gets (exact numbers under a
// comma locale, paths with markup characters intact), what the movie's
// reports store, the window's size per aspect code, the missing movie, the
// closes that put the placement back, and the real movie driven by the
// mouse with OK keeping what it reported.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "controls/KXButton.h"
#include "core/xml/KXxmldom.h"
#include "controls/ShockwaveEx.h"
#include "editors/ClipArtEditor.h"
#include "editors/EditorMovies.h"
#include "editors/ElementEditor.h"
#include "editors/FlashBridge.h"
#include "editors/TitleEditors.h"
#include "resources/ResourceEditors.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "platform/display/Display.h"
#include "platform/gdi/CairoOwners.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVProject.h"
#include "model/ProjectFrontTestSupport.h"

namespace {

using projecttest::N;

// ---- A movie that listens ----------------------------------------------------------------------------
// Stands in for the clip-art movie: says it is ready as the real one does,
// keeps every request it is handed, and speaks when the test says so.
std::vector<UnicodeString> gHeard;
class TListeningMovie;
TListeningMovie* gMovie = nullptr;

class TListeningMovie : public TFlashMovie {
public:
  ~TListeningMovie() override {
    if (gMovie == this) gMovie = nullptr;
  }
  UnicodeString CallFunction(const UnicodeString& request) override {
    gHeard.push_back(request);
    return kInvokeUndefined;
  }
  void Draw(cairo_t*, int, int) override {}
  void Started() override {
    gMovie = this;
    Say(u"editInitComlement", {});
  }
  void Say(const UnicodeString& name, const std::vector<UnicodeString>& values) {
    TInvokeRequest request{name, {}};
    for (const UnicodeString& v : values) request.Arguments.push_back({u"string", v});
    Site()->CallOut(InvokeRequestXml(request));
  }
};

// The edit document of the last "setEditData" the movie was handed.
UnicodeString LastDocument() {
  for (auto it = gHeard.rbegin(); it != gHeard.rend(); ++it) {
    TParamGetter request(*it, TFlashParamMode::Strings);
    if (request.GetFunctionName() == u"setEditData") return request.GetParam(1);
  }
  return {};
}

struct TCommaLocale {
  WideChar Old = FormatSettings.DecimalSeparator;
  TCommaLocale() { FormatSettings.DecimalSeparator = u','; }
  ~TCommaLocale() { FormatSettings.DecimalSeparator = Old; }
};

struct TPlacement {
  double X = 0, Y = 0, ScaleX = 0, ScaleY = 0, Rotation = 0, Alpha = 0;
  std::string File;
  bool operator==(const TPlacement&) const = default;
};

TPlacement Read(IFlashClipArt* e) {
  TPlacement p;
  e->GetX(&p.X);
  e->GetY(&p.Y);
  e->GetScaleX(&p.ScaleX);
  e->GetScaleY(&p.ScaleY);
  e->GetRotation(&p.Rotation);
  e->GetAlpha(&p.Alpha);
  WideString file;
  e->GetFile(&file);
  p.File = N(file);
  return p;
}

std::ostream& operator<<(std::ostream& os, const TPlacement& p) {
  return os << p.X << "," << p.Y << " scale " << p.ScaleX << "x" << p.ScaleY << " turn " << p.Rotation << " alpha "
            << p.Alpha << " " << p.File;
}

class ClipArtEditorTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    RegisterTitleEditors();
    gHeard.clear();
    ASSERT_TRUE(CreateClipArtObject(element));
    art = Red("art.png");
    ASSERT_EQ(element->LoadFile(art), S_OK);
    cliparteditor::ResetClipArtElement(element.Get());
  }
  void TearDown() override {
    delete dialog;
    dialog = nullptr;
    Application->OnModalBegin = boxReader;
    if (actor) DeallocateHWnd(actor);
    RegisterTitleEditors();  // the real movie again
    SetShowClipArtEditorProc(nullptr);
    SetResetClipArtElementProc(nullptr);
    element.Reset();
    ProjectFrontTest::TearDown();
  }
  static void Listen() {
    RegisterFlashMovieClass(kClipArtEditorMovie, [] { return std::make_unique<TListeningMovie>(); });
  }
  // A 100 x 80 picture of one colour below the test's folder (or in `dir`).
  UnicodeString Red(const std::string& name, const std::string& dir = "media", double r = 1, double g = 0,
                    double b = 0) {
    std::filesystem::create_directories(folder.Sub(dir));
    const std::string path = folder.Sub(dir + "/" + name);
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 80));
    CairoPtr cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), r, g, b);
    cairo_paint(cr.get());
    EXPECT_EQ(cairo_surface_write_to_png(surface.get(), path.c_str()), CAIRO_STATUS_SUCCESS);
    return UTF8ToString(path);
  }
  TfrmClipArtEdit* Open(Integer aspect, const UnicodeString& background = {}) {
    dialog = TfrmClipArtEdit::Create(nullptr, element.Get(), aspect, background);
    return dialog;
  }
  // The movie's stage made w x h, and the movie loaded afresh (it asks again).
  void Restage(int w, int h) {
    dialog->SWFClipArt->SetBounds(0, 0, w, h);
    const UnicodeString movie = dialog->SWFClipArt->Movie();
    dialog->SWFClipArt->SetMovie(u"");
    gHeard.clear();
    dialog->SWFClipArt->SetMovie(movie);
  }
  // ShowClipArtEditor with `act` run inside its modal loop; other modal
  // windows (message boxes) go to the fixture's reader.
  bool Run(Integer aspect, const UnicodeString& background, std::function<void(TfrmClipArtEdit*)> act) {
    acted = false;
    this->act = std::move(act);
    if (!actor) {
      boxReader = Application->OnModalBegin;
      actor = AllocateHWnd([this](TMessage& m) {
        if (m.Msg != WM_APP + 61) return;
        for (int i = 0; i < Screen->CustomFormCount(); ++i)
          if (auto* d = dynamic_cast<TfrmClipArtEdit*>(Screen->CustomForms(i)); d && !acted) {
            acted = true;
            this->act(d);
            // A way out that failed would leave the dialog open for good.
            Application->ProcessMessages();
            if (d->ModalResult() == mrNone) {
              ADD_FAILURE() << "the dialog is still open";
              d->SetModalResult(mrAbort);
            }
            return;
          }
        if (boxReader) boxReader(nullptr);
      });
    }
    Application->OnModalBegin = [this](TObject*) { PostMessage(actor, WM_APP + 61, 0, 0); };
    const bool ok = ShowClipArtEditor(element.Get(), aspect, u"ignored.png", background);
    Application->OnModalBegin = boxReader;
    return ok;
  }

  TComPtr<IFlashClipArt> element;
  UnicodeString art;
  TfrmClipArtEdit* dialog = nullptr;
  HWND actor = nullptr;
  bool acted = false;
  std::function<void(TfrmClipArtEdit*)> act;
  TNotifyEvent boxReader;
};

// ---- What the movie gets ----------------------------------------------------------------------------

TEST_F(ClipArtEditorTest, DefaultsInA470By398StageAreSentExactlyUnderACommaLocale) {
  const TCommaLocale comma;
  Listen();
  const UnicodeString photo = Red("photo.png", "media", 0, 0.5, 0);
  Open(3, photo);
  ASSERT_FALSE(gHeard.empty()) << "the placement answers the ready call inside the Movie setter";
  Restage(470, 398);
  ASSERT_EQ(gHeard.size(), 1u) << "one request per ready call";
  EXPECT_EQ(N(LastDocument()), "<edit><viewItem url=\"" + N(art) +
                                   "\" x=\"235\" y=\"199\" scaleX=\"1.0000000000\" scaleY=\"1.0000000000\""
                                   " alpha=\"1.0000000000\" rotation=\"0\" bgURL=\"" +
                                   N(photo) + "\" stageWidth=\"470\" stageHeight=\"398\"/></edit>");

  // A placed element: x and y in stage pixels, the rest as stored.
  element->SetX(123);
  element->SetY(457);
  element->SetScaleX(0.25);
  element->SetScaleY(2.5);
  element->SetRotation(-37);
  element->SetAlpha(0.125);
  Restage(400, 300);
  EXPECT_EQ(N(LastDocument()), "<edit><viewItem url=\"" + N(art) +
                                   "\" x=\"62\" y=\"229\" scaleX=\"0.2500000000\" scaleY=\"2.5000000000\""
                                   " alpha=\"0.1250000000\" rotation=\"-37\" bgURL=\"" +
                                   N(photo) + "\" stageWidth=\"400\" stageHeight=\"300\"/></edit>");
  EXPECT_EQ(Read(element.Get()).X, 123) << "sending changes nothing";
}

TEST_F(ClipArtEditorTest, PathsWithMarkupCharactersReachTheMovieIntact) {
  Listen();
  const std::string dir = "a & b <c> \"q\" url=\"x.png\" 'd'";
  const UnicodeString sticker = Red("st\"ar&<1>.png", dir);
  const UnicodeString photo = Red("photo\" bgURL=\"evil.png.png", dir, 0, 0, 1);
  ASSERT_EQ(element->LoadFile(sticker), S_OK);
  Open(2, photo);
  const IXMLDocumentPtr document = LoadXmlFromString(LastDocument());
  ASSERT_TRUE(document);
  const IXMLNodePtr item = document->GetDocumentElement()->GetFirstChild();
  ASSERT_TRUE(item);
  EXPECT_EQ(N(item->GetNodeName()), "viewItem");
  EXPECT_EQ(item->GetAttributes()->GetLength(), 10) << "no attribute added by a path";
  EXPECT_EQ(N(item->GetAttribute(u"url")), N(sticker));
  EXPECT_EQ(N(item->GetAttribute(u"bgURL")), N(photo));

  // A background that does not exist is sent as none.
  delete dialog;
  dialog = nullptr;
  Open(2, photo + u".missing");
  EXPECT_EQ(N(LoadXmlFromString(LastDocument())->GetDocumentElement()->GetFirstChild()->GetAttribute(u"bgURL")), "");
}

// The document goes only to a movie whose file is there.
TEST_F(ClipArtEditorTest, NothingIsSentWhenTheMovieFileIsGone) {
  Listen();
  auto* host = new TShockwaveFlashEx(nullptr);
  std::unique_ptr<TShockwaveFlashEx> owner(host);
  TElementEditor editor(host);
  TEditDataValues values;
  values.StageWidth = 320;
  values.StageHeight = 240;
  editor.LoadMovie(ComMgrProgramFolder() + u"ClipArtEdit.swf");
  ASSERT_NE(host->LoadedMovie(), nullptr);
  gHeard.clear();
  EXPECT_TRUE(editor.SendEditData(values));
  EXPECT_EQ(gHeard.size(), 1u);
  host->SetBase(UTF8ToString(folder.Sub("")));  // no ClipArtEdit.swf there
  gHeard.clear();
  EXPECT_FALSE(editor.SendEditData(values));
  EXPECT_TRUE(gHeard.empty());
}

// ---- What the movie reports -------------------------------------------------------------------------

TEST_F(ClipArtEditorTest, ReportsAreStoredUnscaledAndOnlyWhenAllSixValuesRead) {
  const TCommaLocale comma;
  Listen();
  Open(3);
  dialog->SWFClipArt->SetBounds(0, 0, 470, 398);
  ASSERT_TRUE(gMovie);
  const TPlacement fresh = Read(element.Get());
  struct TCase {
    const char* what;
    const char16_t* name;
    std::vector<UnicodeString> values;
    bool stored;
  };
  const TCase cases[] = {
      {"fewer than six", u"OnClipArtChange", {u"100", u"100", u"2", u"2", u"45"}, false},
      {"a value with a comma", u"OnClipArtChange", {u"100", u"100", u"1,5", u"2", u"45", u"1"}, false},
      {"an empty value", u"OnClipArtChange", {u"100", u"", u"2", u"2", u"45", u"1"}, false},
      {"another request", u"OnClipArtMoved", {u"100", u"100", u"2", u"2", u"45", u"1"}, false},
      {"six numbers", u"OnClipArtChange", {u"412.6", u"287.4", u"1.25", u"0.5", u"-30.5", u"0.25"}, true},
      {"the name in any case", u"onclipartCHANGE", {u"10", u"20", u"3", u"4", u"5.4", u"1"}, true},
  };
  const TPlacement six{413, 287, 1.25, 0.5, -31, 0.25, N(art)};
  const TPlacement anyCase{10, 20, 3, 4, 5, 1, N(art)};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    cliparteditor::ResetClipArtElement(element.Get());
    gMovie->Say(c.name, c.values);
    const TPlacement now = Read(element.Get());
    if (!c.stored) EXPECT_EQ(now, fresh);
    else EXPECT_EQ(now, c.values[0] == u"10" ? anyCase : six);
  }
  EXPECT_TRUE(boxes.empty());
}

// ---- The window ---------------------------------------------------------------------------------------

TEST_F(ClipArtEditorTest, WidthFollowsTheAspectCodeAndTheMovieItsProportions) {
  struct TCase {
    Integer aspect;
    int width;  // at 96 pixels per inch
    int ratioW, ratioH;
  };
  for (const TCase c : {TCase{2, 457, 4, 3}, TCase{3, 612, 16, 9}, TCase{4, 612, 16, 9}, TCase{0, 612, 16, 9}}) {
    SCOPED_TRACE(c.aspect);
    Open(c.aspect);
    ASSERT_EQ(dialog->PixelsPerInch(), 96);
    EXPECT_EQ(dialog->Width(), c.width);
    const TShockwaveFlashEx* movie = dialog->SWFClipArt;
    EXPECT_EQ(movie->Left(), 0);
    EXPECT_EQ(movie->Width(), dialog->ClientWidth());
    EXPECT_EQ(movie->Height(), std::lround(double(movie->Width()) * c.ratioH / c.ratioW));
    EXPECT_EQ(dialog->Height(), movie->Height() + 72);
    // OK and Cancel under the movie, inside the window.
    EXPECT_GE(dialog->btnOK->Top(), movie->Height());
    EXPECT_LE(dialog->btnOK->Top() + dialog->btnOK->Height(), dialog->ClientHeight());
    EXPECT_LE(dialog->btnCancel->Left() + dialog->btnCancel->Width(), dialog->ClientWidth());
    EXPECT_LT(dialog->btnOK->Left() + dialog->btnOK->Width(), dialog->btnCancel->Left());
    EXPECT_EQ(N(dialog->Caption()), "Clipart Edit");
    delete dialog;
    dialog = nullptr;
  }
}

TEST_F(ClipArtEditorTest, WithoutTheMovieThePlayerIsNotFoundAndTheElementStaysAsItWas) {
  element->SetX(111);
  const TPlacement before = Read(element.Get());
  testsupport::TTempFolder empty{"lumivo-no-player"};
  SetProgramFolderForTests(UTF8ToString(empty.Sub("")));
  EXPECT_THROW(TfrmClipArtEdit::Create(nullptr, element.Get(), 3, {}), EPlayerNotFound);
  EXPECT_FALSE(Run(3, {}, [](TfrmClipArtEdit*) { ADD_FAILURE() << "no dialog without its movie"; }));
  SetProgramFolderForTests(controlstest::BinFolder());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), "Player not found");
  EXPECT_EQ(Read(element.Get()), before);
}

// Every way out but OK puts back the placement and the file; OK keeps what
// the movie reported last.
TEST_F(ClipArtEditorTest, CancelEscAndTheCloseBoxRestoreOkKeeps) {
  Listen();
  element->SetX(300);
  element->SetRotation(10);
  const TPlacement before = Read(element.Get());
  const UnicodeString other = Red("other.png", "media", 0, 0, 1);
  const TPlacement reported{640, 120, 2, 1.5, 90, 0.5, N(art)};
  struct TCase {
    const char* how;
    std::function<void(TfrmClipArtEdit*)> close;
    bool ok;
  };
  const TCase cases[] = {
      {"Cancel", [](TfrmClipArtEdit* d) { d->btnCancel->Click(); }, false},
      {"Esc",
       [](TfrmClipArtEdit* d) {
         d->btnOK->SetFocus();
         vcltest::Key(VK_ESCAPE);
       },
       false},
      {"the close box", [](TfrmClipArtEdit* d) { SendMessage(d->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
      {"OK", [](TfrmClipArtEdit* d) { d->btnOK->Click(); }, true},
      {"Enter", [](TfrmClipArtEdit* d) {
         d->btnCancel->SetFocus();
         d->SWFClipArt->SetFocus();
         vcltest::Key(VK_RETURN);
       }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.how);
    element->SetX(before.X);
    element->SetY(before.Y);
    element->SetScaleX(before.ScaleX);
    element->SetScaleY(before.ScaleY);
    element->SetRotation(before.Rotation);
    element->SetAlpha(before.Alpha);
    element->LoadFile(art);
    const bool ok = Run(3, {}, [&](TfrmClipArtEdit* d) {
      ASSERT_TRUE(gMovie);
      gMovie->Say(u"OnClipArtChange", {u"100", u"100", u"3", u"3", u"45", u"0.1"});
      gMovie->Say(u"OnClipArtChange", {u"640", u"120", u"2", u"1.5", u"90", u"0.5"});
      EXPECT_EQ(Read(element.Get()), reported) << "each report is written at once";
      if (!c.ok) element->LoadFile(other);  // a file changed on the way is put back too
      c.close(d);
    });
    EXPECT_TRUE(acted);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(Read(element.Get()), c.ok ? reported : before);
  }
  EXPECT_TRUE(boxes.empty());
}

// ---- The real movie, by the mouse ------------------------------------------------------------------

TEST_F(ClipArtEditorTest, ClipArtMovedScaledTurnedAndFadedByTheMouseIsStoredOnOk) {
  const UnicodeString photo = Red("photo.png", "media", 0.1, 0.6, 0.2);
  TPlacement last;
  std::vector<double> reported;
  const bool ok = Run(2, photo, [&](TfrmClipArtEdit* d) {
    TShockwaveFlashEx* movie = d->SWFClipArt;
    // Every report the movie sends reaches the dialog's handler too.
    const TFlashCallEvent handler = movie->OnFlashCall;
    movie->OnFlashCall = [&, handler](TObject* s, const UnicodeString& request) {
      handler(s, request);
      TParamGetter r(request, TFlashParamMode::Strings);
      reported.clear();
      for (Integer i = 1; i <= 6; ++i) {
        double v = 0;
        EXPECT_TRUE(ReadMovieNumber(r.GetParam(i), v));
        reported.push_back(v);
      }
    };
    const double w = movie->Width(), h = movie->Height();
    const double fx = w / 800, fy = h / 600;
    auto mouse = [&](UINT msg, double x, double y) {
      SendMessage(movie->Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                  MAKELPARAM(int(std::lround(x)), int(std::lround(y))));
    };
    auto drag = [&](double x0, double y0, double x1, double y1) {
      mouse(WM_LBUTTONDOWN, x0, y0);
      mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2);
      mouse(WM_MOUSEMOVE, x1, y1);
      mouse(WM_LBUTTONUP, x1, y1);
    };
    // The art (100 x 80 at scale 1) stands at the stage's middle: moved to
    // (500, 350) of the 800 x 600 space.
    drag(400 * fx, 300 * fy, 500 * fx, 350 * fy);
    ASSERT_EQ(reported.size(), 6u);
    EXPECT_NEAR(reported[0], 500, 1.5);
    EXPECT_NEAR(reported[1], 350, 1.5);
    // Its bottom right corner pulled out to twice the size.
    const double cx = reported[0] * fx, cy = reported[1] * fy;
    drag(cx + 50 * fx, cy + 40 * fy, cx + 100 * fx, cy + 80 * fy);
    EXPECT_NEAR(reported[2], 2, 0.05);
    EXPECT_NEAR(reported[3], 2, 0.05);
    // The turn handle, 24 pixels above the top edge, pulled round to the right.
    drag(cx, cy - reported[3] * 40 * fy - 24, cx + 80, cy);
    EXPECT_NEAR(reported[4], 90, 1e-6);
    // The slider along the foot, from 20 % to 80 % of the width: a quarter of the way.
    drag(w * 0.2, h - 16, w * 0.35, h - 16);
    EXPECT_NEAR(reported[5], 0.25, 0.01);
    last = Read(element.Get());
    d->Repaint();
    Application->ProcessMessages();
    // Pixel probes in the default skin: the photo around the art, the
    // faded red art over it at its centre, the skin's face under the movie.
    RECT window;
    GetWindowRect(d->Handle(), &window);
    auto at = [&](TControl* c, double x, double y) {
      const TPoint p = c->ClientToScreen(TPoint(int(std::lround(x)), int(std::lround(y))));
      return vcltest::Pixel(d->Handle(), p.X - window.left, p.Y - window.top);
    };
    const DWORD photoPixel = at(movie, 20, 20);
    EXPECT_NEAR(int((photoPixel >> 8) & 0xFF), 153, 6) << std::hex << photoPixel;
    const DWORD artPixel = at(movie, cx, cy);
    EXPECT_GT(int((artPixel >> 16) & 0xFF), 0x40) << std::hex << artPixel << ": red shows";
    EXPECT_GT(int((artPixel >> 8) & 0xFF), 0x60) << std::hex << artPixel << ": the photo shows through";
    const DWORD face = at(d, 6, movie->Height() + 4);
    EXPECT_FALSE(vcltest::IsDark(face)) << std::hex << face;
    if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS"))
      SaveWindowToPng(d->Handle(), UTF8ToString(std::string(shots) + "/clipart_editor.png"));
    d->btnOK->Click();
  });
  EXPECT_TRUE(acted);
  EXPECT_TRUE(ok);
  const TPlacement stored = Read(element.Get());
  EXPECT_EQ(stored, last);
  ASSERT_EQ(reported.size(), 6u);
  EXPECT_EQ(stored.X, std::lround(reported[0]));
  EXPECT_EQ(stored.Y, std::lround(reported[1]));
  EXPECT_EQ(stored.ScaleX, reported[2]);
  EXPECT_EQ(stored.ScaleY, reported[3]);
  EXPECT_EQ(stored.Rotation, 90);
  EXPECT_EQ(stored.Alpha, reported[5]);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
