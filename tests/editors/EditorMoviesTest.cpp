// The title editors' movies in the movie host, driven by scripted mouse
// input: the ready call inside the Movie setter, the requests each takes
// and sends, places in the element's space, and a caption frame that is the
// renderer's own at the same effect time.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <fstream>

#include "controls/FormTestSupport.h"
#include "core/xml/KXxmldom.h"
#include "controls/ShockwaveEx.h"
#include "editors/EditorMovies.h"
#include "editors/FlashBridge.h"
#include "editors/TitleEditors.h"
#include "TestSupport.h"
#include "projectmodel/ModelFactory.h"
#include "render/SlideshowRender.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "platform/vcl/MessageBox.h"
#include "platform/gdi/CairoOwners.h"
#include "model/FlashTextEffect.h"

namespace {

constexpr Int64 kSecond = 10000000;

template <class I>
TComPtr<I> MakeModel(pm::TModelModule module, const GUID& clsid) {
  TComPtr<I> object;
  pm::CreateModelObject(module, clsid, I::InterfaceId, object.PutVoid());
  return object;
}

// A caption element with a look worth comparing: shadow, glow, centred.
TComPtr<ISubtitle> MakeCaption(const char16_t* text, Integer aspect, float x, float y) {
  auto caption = MakeModel<ISubtitle>(pm::TModelModule::AVElement, CLSID_Subtitle);
  caption->SetText(text);
  caption->SetPosition(aspect, x, y);
  caption->SetFontName(u"DejaVu Sans");
  caption->SetFontSize(28);
  caption->SetFontColor(0xFFFFE040);
  caption->SetAlignment(1);
  caption->SetShadow(WordTrue);
  caption->SetShadowBlur(3);
  caption->SetShadowOpacity(80);
  caption->SetDisplayFlag(WordTrue);
  caption->SetHalationColor(0xFF2040C0);
  caption->SetDisplayValue(2);
  caption.As<ITimelineObj>()->SetTimes(0, 4 * kSecond);
  return caption;
}

UnicodeString PlayItem(ISubtitle* caption, Integer aspect, int w, int h, int index, bool selected) {
  WideString xml;
  EXPECT_EQ(caption->GetPlayItemXml(aspect, w, h, index, selected ? WordTrue : WordFalse, &xml), S_OK);
  return xml;
}

// The editor's setEditData request with one string argument.
UnicodeString EditData(const UnicodeString& document) {
  TParamBuilder request(u"setEditData");
  request.AddParam(TFlashParamKind::String, document);
  return request.GetInvokeXml();
}

// The movie drawn onto a w x h image, as ARGB words.
std::vector<uint32_t> Frame(TFlashMovie* movie, int w, int h) {
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  CairoPtr cr(cairo_create(surface.get()));
  movie->Draw(cr.get(), w, h);
  cairo_surface_flush(surface.get());
  std::vector<uint32_t> pixels;
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels.push_back(reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface.get()))[x]);
  return pixels;
}

class EditorMovies : public formtest::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    SetProgramFolderForTests(UnicodeString());
    RegisterTitleEditors();
    FlashObjectList().clear();
    form = Make<TForm>();
    form->SetBounds(0, 0, 900, 700);
    host = new TShockwaveFlashEx(form);
    host->SetParent(form);
    host->OnFlashCall = [this](TObject*, const UnicodeString& request) { heard.push_back(request); };
    form->Show();
    Pump();
  }
  void TearDown() override {
    FlashObjectList().clear();
    FormTest::TearDown();
  }
  void Load(const UnicodeString& base, const UnicodeString& movie, int w, int h) {
    host->SetBounds(0, 0, w, h);
    host->SetBase(ComMgrProgramFolder() + base);
    host->SetMovie(movie);
    ASSERT_NE(host->LoadedMovie(), nullptr) << UTF8Encode(movie);
  }
  void Mouse(UINT msg, int x, int y) {
    SendMessage(host->Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  }
  void DragFromTo(int x0, int y0, int x1, int y1) {
    Mouse(WM_LBUTTONDOWN, x0, y0);
    Mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2);
    Mouse(WM_MOUSEMOVE, x1, y1);
    Mouse(WM_LBUTTONUP, x1, y1);
  }
  // The names of the requests heard, in order.
  std::vector<UnicodeString> HeardNames() const {
    std::vector<UnicodeString> names;
    for (const UnicodeString& r : heard) names.push_back(TParamGetter(r, TFlashParamMode::Strings).GetFunctionName());
    return names;
  }

  TForm* form = nullptr;
  TShockwaveFlashEx* host = nullptr;
  std::vector<UnicodeString> heard;
};

TEST_F(EditorMovies, EachMovieSaysItIsReadyInsideTheSetter) {
  const struct {
    const char16_t* base;
    const char16_t* movie;
    const char16_t* ready;  // null: says nothing
  } cases[] = {
      {u"Resource/FlashInterface/", u"SubTitleEdit.swf", u"editInitComplement"},
      {u"Resource/FlashInterface/", u"IntroCreditEditor.swf", u"editInitComplement"},
      {u"", u"ClipArtEdit.swf", u"editInitComlement"},
      {u"Resource/FlashInterface/", u"none.swf", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.movie));
    heard.clear();
    Load(c.base, c.movie, 320, 240);
    const std::vector<UnicodeString> once = c.ready ? std::vector<UnicodeString>{c.ready} : std::vector<UnicodeString>{};
    EXPECT_EQ(HeardNames(), once) << "heard before the setter returned";
    host->SetMovie(u"none.swf");
    host->SetMovie(c.movie);
    EXPECT_EQ(heard.size(), 2 * once.size()) << "once per load";
  }
}

// A request for no function: the plain message box, and nothing built.
TEST_F(EditorMovies, ABuilderWithoutAFunctionNameShowsTheBoxAndBuildsNothing) {
  ASSERT_GE(LoadLanguages(ComMgrProgramFolder() + u"Resource/KVRLanguages/English.dat"), 1);
  ASSERT_TRUE(SelectLanguage(u"ENU"));
  constexpr UINT kAnswer = WM_APP + 40;
  std::vector<UnicodeString> shown;
  HWND answerer = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != kAnswer) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* box = dynamic_cast<TMessageBoxForm*>(Screen->CustomForms(i));
          box && box->FormState().Contains(fsModal) && box->ModalResult() == mrNone) {
        shown.push_back(box->Text());
        box->SetModalResult(IDOK);
      }
  });
  Screen->OnActiveFormChange = [&](TObject*) { PostMessage(answerer, kAnswer, 0, 0); };
  TParamBuilder builder(u"");
  builder.AddParam(TFlashParamKind::String, u"value");
  Screen->OnActiveFormChange = nullptr;
  DeallocateHWnd(answerer);
  EXPECT_EQ(shown, std::vector<UnicodeString>{u"No support space name function."});
  EXPECT_EQ(builder.GetInvokeXml(), u"");
}

// Two captions at 16:9 on a 640 x 360 stage: the second is dragged, and the
// report gives every caption's index, place in the 800 x 450 space and
// selection.
TEST_F(EditorMovies, ADraggedCaptionReportsItsPlaceInTheCaptionSpace) {
  Load(u"Resource/FlashInterface/", u"SubTitleEdit.swf", 640, 360);
  auto first = MakeCaption(u"First", 3, 50, 40);
  auto second = MakeCaption(u"Second", 3, 300, 250);
  const UnicodeString document = u"<playData version=\"KVR_6.0\">" + PlayItem(first.Get(), 3, 640, 360, 0, true) +
                                 PlayItem(second.Get(), 3, 640, 360, 1, false) + u"</playData>";
  EXPECT_EQ(host->CallFunction(EditData(document)), kInvokeUndefined);
  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"startEffect", {}})), kInvokeUndefined);
  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"unknown", {}})), u"");
  heard.clear();

  // "Second" is drawn from (240, 200) in stage pixels (0.8 per unit both ways).
  DragFromTo(250, 212, 290, 232);
  ASSERT_FALSE(heard.empty());
  for (const UnicodeString& request : heard)
    EXPECT_EQ(UTF8Encode(TParamGetter(request, TFlashParamMode::Objects).GetFunctionName()), "TextInfoChange");
  const std::vector<TFlashObjectInfo>& list = FlashObjectList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Id, 0);
  EXPECT_EQ(list[0].X, 50);
  EXPECT_EQ(list[0].Y, 40);
  EXPECT_FALSE(list[0].Selected) << "the press selected the other";
  EXPECT_EQ(list[1].Id, 1);
  EXPECT_NEAR(list[1].X, 300 + 40 / 0.8, 1e-3);
  EXPECT_NEAR(list[1].Y, 250 + 20 / 0.8, 1e-3);
  EXPECT_TRUE(list[1].Selected);

  // A press on nothing clears the selection and says so; a document that is
  // no playData changes nothing.
  heard.clear();
  Mouse(WM_LBUTTONDOWN, 630, 10);
  Mouse(WM_LBUTTONUP, 630, 10);
  ASSERT_EQ(heard.size(), 1u);
  TParamGetter(heard[0], TFlashParamMode::Objects);
  EXPECT_FALSE(FlashObjectList()[1].Selected);
  const std::vector<uint32_t> before = Frame(host->LoadedMovie(), 640, 360);
  EXPECT_EQ(host->CallFunction(EditData(u"<other/>")), kInvokeUndefined);
  EXPECT_EQ(Frame(host->LoadedMovie(), 640, 360), before);
}

// The movie draws a caption at an effect time exactly as the renderer draws
// the caption at that point of its span.
TEST_F(EditorMovies, ACaptionFrameIsTheRenderersAtTheSameEffectTime) {
  TFlashTextEffect effects;
  Integer slide = -1;
  for (Integer i = 0; i < effects.GetCount(); ++i)
    if (effects.GetEffectName(i) == u"SlideUp") slide = i;
  ASSERT_GE(slide, 0);
  constexpr int W = 400, H = 225;
  Load(u"Resource/FlashInterface/", u"SubTitleEdit.swf", W, H);
  auto caption = MakeCaption(u"Über 中 caption", 3, 220, 180);
  ASSERT_EQ(caption->SetEffect(effects.GetEffectXml(slide)), S_OK);
  host->CallFunction(EditData(u"<playData version=\"KVR_6.0\">" + PlayItem(caption.Get(), 3, W, H, 0, false) +
                              u"</playData>"));
  TFlashMovie* movie = host->LoadedMovie();
  const std::vector<uint32_t> still = Frame(movie, W, H);
  host->CallFunction(InvokeRequestXml({u"startEffect", {}}));
  EXPECT_TRUE(host->Playing());

  render::TPlanCaption planned;
  ASSERT_TRUE(render::ReadPlanCaption(caption.Get(), 0, 4 * kSecond, planned,
                                      ComMgrProgramFolder() + u"Resource/CaptionEffects/"));
  ASSERT_TRUE(planned.Effect);
  for (double seconds : {0.3, 0.6, 2.5}) {
    SCOPED_TRACE(seconds);
    movie->SetTime(seconds);
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
    CairoPtr cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_paint(cr.get());
    render::DrawCaption(cr.get(), planned, Int64(std::llround(seconds * kSecond)), W, H);
    cairo_surface_flush(surface.get());
    const std::vector<uint32_t> shown = Frame(movie, W, H);
    const uint32_t* expected = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface.get()));
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i];
    EXPECT_EQ(differing, 0u);
    if (seconds < 1) { EXPECT_NE(shown, still) << "the effect moves the caption in its first second"; }
  }
  // The effect ends with the caption's span: the movie stops.
  movie->SetTime(4.0);
  EXPECT_FALSE(movie->Animated());
}

// The effects play on the message clock from "startEffect" to the end of
// the caption's span; then the host stops ticking, and another
// "startEffect" plays them again from the start.
TEST_F(EditorMovies, CaptionEffectsPlayOnTheClockToTheEndOfTheSpan) {
  Load(u"Resource/FlashInterface/", u"SubTitleEdit.swf", 320, 180);
  auto caption = MakeCaption(u"Clocked", 3, 100, 100);
  TFlashTextEffect effects;
  ASSERT_GT(effects.GetCount(), 0);
  caption->SetEffect(effects.GetEffectXml(0));
  host->CallFunction(EditData(u"<playData version=\"KVR_6.0\">" + PlayItem(caption.Get(), 3, 320, 180, 0, false) +
                              u"</playData>"));
  EXPECT_FALSE(host->Playing()) << "still until asked";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    host->CallFunction(InvokeRequestXml({u"startEffect", {}}));
    EXPECT_TRUE(host->Playing());
    clock.Advance(3000);
    Pump();
    EXPECT_TRUE(host->Playing());
    clock.Advance(1500);
    Pump();
    EXPECT_FALSE(host->Playing()) << "the span of 4 s is over";
  }
}

// Clip art on a 470 x 398 stage, under a comma locale, in a folder whose
// name holds markup characters: moved, scaled by a corner, turned by its
// handle and faded by the slider, each reported as six values in the
// 800 x 600 space written with ".".
TEST_F(EditorMovies, ClipArtMovedScaledTurnedAndFadedReportsSixValues) {
  struct TCommaLocale {
    WideChar Old = FormatSettings.DecimalSeparator;
    TCommaLocale() { FormatSettings.DecimalSeparator = u','; }
    ~TCommaLocale() { FormatSettings.DecimalSeparator = Old; }
  } comma;
  testsupport::TTempFolder folder{"lumivo-clipart & <\"quoted\">"};
  const std::string picture = folder.Sub("art.png");
  {
    CairoSurfacePtr art(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 80));
    CairoPtr cr(cairo_create(art.get()));
    cairo_set_source_rgb(cr.get(), 1, 0, 0);
    cairo_paint(cr.get());
    ASSERT_EQ(cairo_surface_write_to_png(art.get(), picture.c_str()), CAIRO_STATUS_SUCCESS);
  }
  Load(u"", u"ClipArtEdit.swf", 470, 398);
  const UnicodeString document = u"<edit><viewItem url=\"" + EscapeXmlText(UTF8ToString(picture), true) +
                                 u"\" x=\"235\" y=\"199\" scaleX=\"1.0000000000\" scaleY=\"1.0000000000\""
                                 u" alpha=\"1.0000000000\" rotation=\"0\" bgURL=\"\" stageWidth=\"470\""
                                 u" stageHeight=\"398\"/></edit>";
  EXPECT_EQ(host->CallFunction(EditData(document)), kInvokeUndefined);
  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"startEffect", {}})), u"") << "no effect to play";
  // The art is drawn at the centre, opaque red.
  EXPECT_EQ(Frame(host->LoadedMovie(), 470, 398)[199 * 470 + 235], 0xFFFF0000u);

  auto last = [&] {
    EXPECT_FALSE(heard.empty());
    TParamGetter request(heard.empty() ? UnicodeString() : heard.back(), TFlashParamMode::Strings);
    EXPECT_EQ(UTF8Encode(request.GetFunctionName()), "OnClipArtChange");
    std::vector<double> values;
    for (Integer i = 1; i <= 6; ++i) {
      double v = 0;
      EXPECT_TRUE(ReadMovieNumber(request.GetParam(i), v)) << UTF8Encode(request.GetParam(i));
      values.push_back(v);
    }
    return values;
  };
  const double fx = 470.0 / 800, fy = 398.0 / 600;
  heard.clear();
  DragFromTo(235, 199, 282, 239);
  std::vector<double> v = last();
  EXPECT_NEAR(v[0], 282 / fx, 1e-6);
  EXPECT_NEAR(v[1], 239 / fy, 1e-6);
  EXPECT_EQ(v[2], 1);
  EXPECT_EQ(v[3], 1);
  // The bottom right corner (100 x 80 at scale 1) pulled out to twice the size.
  const double cx = 282, cy = 239;
  DragFromTo(int(std::lround(cx + 50 * fx)), int(std::lround(cy + 40 * fy)), int(std::lround(cx + 100 * fx)),
             int(std::lround(cy + 80 * fy)));
  v = last();
  EXPECT_NEAR(v[2], 2, 0.03);
  EXPECT_NEAR(v[3], 2, 0.03);
  EXPECT_NEAR(v[0], 282 / fx, 1e-6) << "scaled about its centre";
  // The turn handle stands 24 pixels above the top edge; pulled round to the right.
  DragFromTo(int(cx), int(std::lround(cy - v[3] * 40 * fy - 24)), int(cx + 80), int(cy));
  v = last();
  EXPECT_NEAR(v[4], 90, 1e-6);
  // The slider along the foot: half way is half opaque.
  DragFromTo(int(470 * 0.2), 398 - 16, 235, 398 - 16);
  v = last();
  EXPECT_NEAR(v[5], 0.5, 1e-9);
  EXPECT_NEAR(v[4], 90, 1e-6) << "the rest stays";
  for (const UnicodeString& request : heard) EXPECT_EQ(request.find(u','), UnicodeString::npos) << UTF8Encode(request);
  // Turned and faded: half-bright red at the centre, black where the
  // unturned art's corner was but the turned one is not.
  const std::vector<uint32_t> frame = Frame(host->LoadedMovie(), 470, 398);
  const uint32_t centre = frame[size_t(cy) * 470 + size_t(cx)];
  EXPECT_NEAR(int((centre >> 16) & 0xFF), 128, 2);
  EXPECT_EQ(centre & 0xFFFF, 0u);
}

// A clip-art scene is drawn as its first picture at the size it names
// (Balloon: 120 x 200 in the 800 x 600 space), so its corner handles sit
// there.
TEST_F(EditorMovies, AClipArtSceneShowsAtTheSizeItNames) {
  Load(u"", u"ClipArtEdit.swf", 400, 300);
  const UnicodeString scene = ComMgrProgramFolder() + u"Resource/ClipArt/Festival/Balloon.swf";
  host->CallFunction(EditData(u"<edit><viewItem url=\"" + EscapeXmlText(scene, true) +
                              u"\" x=\"200\" y=\"150\" scaleX=\"1.0000000000\" scaleY=\"1.0000000000\""
                              u" alpha=\"1.0000000000\" rotation=\"0\" bgURL=\"\" stageWidth=\"400\""
                              u" stageHeight=\"300\"/></edit>"));
  const std::vector<uint32_t> frame = Frame(host->LoadedMovie(), 400, 300);
  EXPECT_NE(frame[150 * 400 + 200] & 0xFFFFFF, 0u) << "the balloon at the centre";
  EXPECT_EQ(frame[150 * 400 + 240] & 0xFFFFFF, 0u) << "beside its 60 x 100 pixels";
  heard.clear();
  DragFromTo(230, 200, 260, 250);
  ASSERT_FALSE(heard.empty());
  TParamGetter report(heard.back(), TFlashParamMode::Strings);
  double scaleX = 0, scaleY = 0;
  ASSERT_TRUE(ReadMovieNumber(report.GetParam(3), scaleX));
  ASSERT_TRUE(ReadMovieNumber(report.GetParam(4), scaleY));
  EXPECT_NEAR(scaleX, 2, 1e-9);
  EXPECT_NEAR(scaleY, 2, 1e-9);
}

// A title over a colour, then over a template scene; its text dragged in
// the 800 x 600 space, reported as two strings.
TEST_F(EditorMovies, TitleBackgroundsAndItsTextDragged) {
  constexpr int W = 400, H = 300;
  Load(u"Resource/FlashInterface/", u"IntroCreditEditor.swf", W, H);
  auto title = MakeModel<IIntroCredit>(pm::TModelModule::EditService, CLSID_IntroCredit);
  ASSERT_TRUE(title);
  auto text = MakeCaption(u"My Title", 2, 300, 250);
  title->SetCaption(text.Get());
  title->SetBackgroundKind(bkColor);
  title->SetBackgroundColor(0xFF2040A0);
  WideString xml;
  ASSERT_EQ(title->GetEditXml(W, H, &xml), S_OK);
  EXPECT_EQ(host->CallFunction(EditData(xml)), kInvokeUndefined);
  EXPECT_EQ(Frame(host->LoadedMovie(), W, H)[5 * W + 5], 0xFF2040A0u);
  EXPECT_FALSE(host->LoadedMovie()->Animated()) << "a colour stands still";
  EXPECT_EQ(host->CallFunction(InvokeRequestXml({u"startEffect", {}})), kInvokeUndefined);
  EXPECT_TRUE(host->Playing()) << "the text's effect plays";

  heard.clear();
  // "My Title" at (150, 125) in stage pixels (half the 800 x 600 space).
  DragFromTo(165, 135, 185, 145);
  ASSERT_FALSE(heard.empty());
  TParamGetter report(heard.back(), TFlashParamMode::Strings);
  EXPECT_EQ(UTF8Encode(report.GetFunctionName()), "TextInfoChange");
  EXPECT_EQ(UTF8Encode(report.GetParam(1)), "340");
  EXPECT_EQ(UTF8Encode(report.GetParam(2)), "270");
  EXPECT_EQ(UTF8Encode(report.GetParam(3)), "");

  // The text XML alone moves the text; a press beside it drags nothing.
  text->SetPosition(2, 0, 0);
  WideString textXml;
  ASSERT_EQ(text->GetEditXml(2, W, H, &textXml), S_OK);
  host->CallFunction(EditData(textXml));
  heard.clear();
  DragFromTo(165, 135, 185, 145);
  EXPECT_TRUE(heard.empty());

  // A picture, stretched over the stage.
  testsupport::TTempFolder folder{"lumivo-titlemovie"};
  const std::string picture = folder.Sub("green.png");
  {
    CairoSurfacePtr green(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48));
    CairoPtr cr(cairo_create(green.get()));
    cairo_set_source_rgb(cr.get(), 0, 1, 0);
    cairo_paint(cr.get());
    ASSERT_EQ(cairo_surface_write_to_png(green.get(), picture.c_str()), CAIRO_STATUS_SUCCESS);
  }
  ASSERT_EQ(title->LoadBackgroundImage(UTF8ToString(picture)), S_OK);
  ASSERT_EQ(title->GetEditXml(W, H, &xml), S_OK);
  host->CallFunction(EditData(xml));
  EXPECT_EQ(Frame(host->LoadedMovie(), W, H)[(H - 3) * W + W - 3], 0xFF00FF00u);

  // A template scene: drawn and played by the movie's clock.
  title->SetBackgroundKind(bkTemplate);
  title->SetFile(ComMgrProgramFolder() + u"Resource/IntroCredit/TitleFade.swf");
  ASSERT_EQ(title->GetEditXml(W, H, &xml), S_OK);
  host->CallFunction(EditData(xml));
  EXPECT_TRUE(host->LoadedMovie()->Animated());
  const std::vector<uint32_t> frame = Frame(host->LoadedMovie(), W, H);
  size_t lit = 0;
  for (uint32_t p : frame) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, frame.size() / 2) << "the template's picture";
}

// Every aspect code but 2 is a 16:9 movie: a caption placed for code 0 or 4
// is drawn in the 800 x 450 space, and its edit XML gives its place in the
// space asked for, keeping its share of the height.
TEST(CaptionSpace, EveryCodeButTwoIsTheWideSpace) {
  const struct {
    Integer stored;
    Integer space;          // the renderer's space height
    const char* yFor2;      // the place's y in the edit XML for codes 2 and 3
    const char* yFor3;
  } cases[] = {
      {2, 600, "300", "225"},
      {3, 450, "400", "300"},
      {0, 450, "400", "300"},
      {4, 450, "400", "300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto caption = MakeCaption(u"Text", c.stored, 100, 300);
    render::TPlanCaption planned;
    ASSERT_TRUE(render::ReadPlanCaption(caption.Get(), 0, kSecond, planned, u""));
    EXPECT_EQ(planned.SpaceHeight, c.space);
    for (const auto& [aspect, y] : {std::pair{Integer(2), c.yFor2}, std::pair{Integer(3), c.yFor3}}) {
      WideString xml;
      ASSERT_EQ(caption->GetEditXml(aspect, 640, 360, &xml), S_OK);
      IXMLDocumentPtr document = LoadXmlFromString(xml);
      IXMLNodePtr text = document->GetDocumentElement();
      EXPECT_EQ(UTF8Encode(text->GetAttribute(u"aspect")), std::to_string(aspect));
      EXPECT_EQ(UTF8Encode(text->GetAttribute(u"y")), y) << aspect;
      EXPECT_EQ(UTF8Encode(text->GetAttribute(u"x")), "100");
      EXPECT_EQ(UTF8Encode(text->GetAttribute(u"stageWidth")), "640");
    }
  }
}

}  // namespace

