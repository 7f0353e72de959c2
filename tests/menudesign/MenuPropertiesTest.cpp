// The designer's copies of the project's menu: page length, labels and
// caption objects, texts applied to a page, and a page saved as a custom
// template and read back.
#include <cairo.h>
#include <cmath>
#include <vector>
#include <gtest/gtest.h>

#include <ios>

#include "menudesign/DVDMenuProperty.h"
#include "menudesign/MenuPagesTestSupport.h"
#include "projectmodel/ModelTestSupport.h"
#include "core/WideFileUtils.h"
#include "render/SlideshowRender.h"

namespace menupagestest {
namespace {

class MenuPropertiesTest : public MenuPagesTest {
protected:
  TDVDMenuPageEx* Page(int pageHeight = 432) {
    TForm* form = Host(800, 600);
    auto* page = new TDVDMenuPageEx(form);
    page->SetParent(form);
    page->SetBorderStyle(bsNone);
    page->SetBounds(0, 0, 780, 580);
    page->SetPageWidth(768);
    page->SetPageHeight(pageHeight);
    Pump();
    return page;
  }
  TComPtr<ISubtitle> Text(const char16_t* text) {
    TComPtr<IMenuText> made;
    EXPECT_TRUE(CreateMenuText(made));
    const TComPtr<ISubtitle> caption = made.As<ISubtitle>();
    caption->SetText(text);
    return caption;
  }
};

TEST_F(MenuPropertiesTest, AMenuPageLastsAsLongAsItsBackgroundOrMusicWithinOneToSixMinutes) {
  const UnicodeString sound = folder.WSub("tune.wav");
  ASSERT_TRUE(pmtest::MakeMediaFile(sound, 80, false, true).Ok);
  const struct {
    double background, music;  // seconds; music < 0: none
    double length;
  } cases[] = {{30, -1, 60}, {400, -1, 360}, {10, 75, 75}, {90, 75, 90}, {0, 20, 60}};
  for (const auto& c : cases) {
    TDVDMenuPageProperty property;
    property.BackgroundStart = pmtest::Sec(5);
    property.BackgroundEnd = pmtest::Sec(5 + c.background);
    if (c.music >= 0) {
      TComPtr<IAudio> audio;
      ASSERT_TRUE(CreateAudioMedia(audio, sound));
      const auto media = audio.As<IAVMedia>();
      ASSERT_EQ(media->SetTrimIn(pmtest::Sec(2)), S_OK);
      ASSERT_EQ(media->SetTrimOut(pmtest::Sec(2 + c.music)), S_OK);
      property.Music = audio.As<ITimelineObj>();
    }
    EXPECT_EQ(GetMenuLength(property), pmtest::Sec(c.length)) << c.background << " / " << c.music;
  }
}

TEST_F(MenuPropertiesTest, LabelsAndCaptionObjectsMeetInTheirTwoSpaces) {
  // The aspect setting is 16:9: labels are menu pixels of 768 x 432.
  TDVDMenuPageEx* page = Page();
  TDVDMenuLabel* label = page->AddLabel();
  label->SetText(u"Title");
  label->SetLogicalBoundsF(TDiagramRectF{384, 216, label->GetLogicalRectF().Width, label->GetLogicalRectF().Height});
  label->SetFontSizeF(24);
  label->SetShadow(true);
  const TComPtr<ISubtitle> caption = Text(u"");
  CopyLabelToMenuText(caption.Get(), label);
  Integer aspect = 0, size = 0;
  float x = 0, y = 0;
  caption->GetPosition(&aspect, &x, &y);
  caption->GetFontSize(&size);
  EXPECT_EQ(aspect, 2);
  EXPECT_FLOAT_EQ(x, 400);
  EXPECT_FLOAT_EQ(y, 300);
  EXPECT_EQ(size, 25);
  WordBool shadow = WordFalse, halation = WordTrue;
  caption->GetShadow(&shadow);
  caption->GetHalation(&halation);
  EXPECT_NE(shadow, WordFalse);
  EXPECT_EQ(halation, WordFalse);

  // Back: a caption at y = 300 lands at top 216 of the 432-high menu.
  caption->SetAlignment(2);
  caption->SetText(u"Right");
  TDVDMenuLabel* back = page->AddLabel();
  CopyMenuTextToLabel(caption.Get(), back);
  EXPECT_NEAR(back->GetLogicalRectF().X, 384, 0.01);
  EXPECT_NEAR(back->GetLogicalRectF().Y, 216, 0.01);
  EXPECT_EQ(back->Alignment(), taRightJustify);
  EXPECT_EQ(N(back->GetText()), "Right");
  EXPECT_TRUE(back->HasShadow());
}

// Pixels of a label painted on grey (the shadow shows on it).
std::vector<Cardinal> Painted(TDVDMenuLabel* label) {
  const int w = int(label->BoundsF().Width), h = int(label->BoundsF().Height);
  auto bitmap = TGPBitmap::CreateWithFormat(w, h, PixelFormat32bppARGB);
  {
    TGPGraphics graphics(bitmap.get());
    graphics.Clear(0xFF808080);
    label->PaintContent(graphics);
  }
  std::vector<Cardinal> pixels;
  const TGPRect all{0, 0, w, h};
  BitmapData data{};
  bitmap->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, data);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const Cardinal*>(static_cast<const Byte*>(data.Scan0) + y * data.Stride);
    pixels.insert(pixels.end(), row, row + w);
  }
  bitmap->UnlockBits(data);
  return pixels;
}

// A label saved into the project's menu text and read back (the project
// reopened) keeps its shadow where it was: not right under the letters.
TEST_F(MenuPropertiesTest, ALabelsShadowSurvivesTheProjectRoundTrip) {
  TDVDMenuPageEx* page = Page();
  const struct {
    Integer X, Y, Alpha;
    TColor Color;
  } cases[] = {{3, 3, 128, clBlack}, {0, 6, 255, TColor(0x800000)}, {-4, 2, 64, TColor(0x0000C0)}};
  for (const auto& c : cases) {
    TDVDMenuLabel* label = page->AddLabel();
    label->Font()->SetName(u"DejaVu Sans");
    label->Font()->SetColor(clWhite);
    label->SetFontSizeF(float(30 * 768.0 / 800.0));  // 30 points in the caption space
    label->SetText(u"My DVD");
    label->SetShadowColor(c.Color);
    label->SetShadowOpacity(c.Alpha);
    label->SetShadowOffset(c.X, c.Y);
    label->SetShadow(true);
    const TComPtr<ISubtitle> caption = Text(u"");
    CopyLabelToMenuText(caption.Get(), label);
    TDVDMenuLabel* back = page->AddLabel();
    CopyMenuTextToLabel(caption.Get(), back);
    EXPECT_TRUE(back->HasShadow());
    EXPECT_EQ(back->ShadowOffsetX(), c.X) << c.X << "," << c.Y;
    EXPECT_EQ(back->ShadowOffsetY(), c.Y) << c.X << "," << c.Y;
    EXPECT_EQ(back->ShadowOpacity() & 0xFF, c.Alpha);
    EXPECT_EQ(back->ShadowColor(), c.Color);
    EXPECT_EQ(back->BoundsF().Width, label->BoundsF().Width);
    EXPECT_EQ(back->BoundsF().Height, label->BoundsF().Height);
    EXPECT_TRUE(Painted(back) == Painted(label)) << "the label read back draws as it did, " << c.X << "," << c.Y;
  }
}

// A label's colours reach its text as the movie and the text editor read
// them (0xRRGGBB in the low bytes), keeping the stored alpha byte, and a
// text's colours come back to the label as they were: a warm title of a
// template must not turn blue on the disc.
TEST_F(MenuPropertiesTest, ALabelsColoursReachItsTextAsTheMovieReadsThem) {
  TDVDMenuPageEx* page = Page();
  const struct {
    TColor Label;   // 0x00BBGGRR
    Cardinal Text;  // the text's colour before, then 0xAARRGGBB after
    Cardinal Expected;
  } cases[] = {
      {TColor(0xE1F8FF), 0x00000000u, 0x00FFF8E1u},  // a template's cream title
      {TColor(0x5714AD), 0xFF123456u, 0xFFAD1457u},  // crimson over a text with an alpha byte
      {clWhite, 0x00FFFFFFu, 0x00FFFFFFu},
  };
  for (const auto& c : cases) {
    TDVDMenuLabel* label = page->AddLabel();
    label->Font()->SetName(u"DejaVu Sans");
    label->SetText(u"Colour");
    label->Font()->SetColor(c.Label);
    label->SetShadowColor(c.Label);
    label->SetShadow(true);
    const TComPtr<ISubtitle> caption = Text(u"");
    caption->SetFontColor(c.Text);
    caption->SetShadowColor(c.Text);
    CopyLabelToMenuText(caption.Get(), label);
    Cardinal font = 0, shadow = 0;
    caption->GetFontColor(&font);
    caption->GetShadowColor(&shadow);
    EXPECT_EQ(font, c.Expected) << std::hex << c.Expected;
    EXPECT_EQ(shadow, c.Expected) << std::hex << c.Expected;
    TDVDMenuLabel* back = page->AddLabel();
    CopyMenuTextToLabel(caption.Get(), back);
    EXPECT_EQ(back->Font()->Color(), c.Label);
    EXPECT_EQ(back->ShadowColor(), c.Label);
  }
}

// A menu text's own shadow (the text editor sets angle, distance and
// opacity) reaches the label, and goes back to the text unchanged while the
// label's shadow is not changed; a changed label's shadow is written.
TEST_F(MenuPropertiesTest, AMenuTextsShadowReachesTheLabelAndComesBackUnchanged) {
  TDVDMenuPageEx* page = Page();
  const struct {
    Integer Angle, Distance, Opacity;
    Integer X, Y;  // the label's offset
  } cases[] = {{45, 3, 50, 2, 2}, {90, 10, 100, 0, 10}, {30, 5, 70, 4, 2}, {180, 8, 20, -8, 0}};
  for (const auto& c : cases) {
    const TComPtr<ISubtitle> caption = Text(u"Title");
    caption->SetShadow(WordTrue);
    caption->SetShadowAngle(c.Angle);
    caption->SetShadowDistance(c.Distance);
    caption->SetShadowOpacity(c.Opacity);
    TDVDMenuLabel* label = page->AddLabel();
    CopyMenuTextToLabel(caption.Get(), label);
    EXPECT_EQ(label->ShadowOffsetX(), c.X) << c.Angle;
    EXPECT_EQ(label->ShadowOffsetY(), c.Y) << c.Angle;
    EXPECT_EQ(label->ShadowOpacity(), Integer(std::lround(c.Opacity * 255 / 100.0))) << c.Angle;
    CopyLabelToMenuText(caption.Get(), label);
    Integer angle = 0, distance = 0, opacity = 0;
    caption->GetShadowAngle(&angle);
    caption->GetShadowDistance(&distance);
    caption->GetShadowOpacity(&opacity);
    EXPECT_EQ(angle, c.Angle);
    EXPECT_EQ(distance, c.Distance);
    EXPECT_EQ(opacity, c.Opacity);
  }
  // Moved in the designer: the text takes the label's shadow.
  const TComPtr<ISubtitle> caption = Text(u"Title");
  TDVDMenuLabel* label = page->AddLabel();
  label->SetShadowOffset(0, -6);
  label->SetShadowOpacity(255);
  label->SetShadow(true);
  CopyLabelToMenuText(caption.Get(), label);
  Integer angle = 0, distance = 0, opacity = 0;
  caption->GetShadowAngle(&angle);
  caption->GetShadowDistance(&distance);
  caption->GetShadowOpacity(&opacity);
  EXPECT_EQ(angle, 270);
  EXPECT_EQ(distance, 6);
  EXPECT_EQ(opacity, 100);
}

// The text editor of Edit DVD Menu writes a 16:9 menu's texts in the
// 800 x 450 caption space: they land where they were put, not a quarter
// higher.
TEST_F(MenuPropertiesTest, ATextPlacedInEitherCaptionSpaceLandsWhereItWasPut) {
  TDVDMenuPageEx* page = Page();
  const struct {
    Integer Aspect;
    float X, Y;
  } cases[] = {{2, 400, 300}, {3, 400, 225}, {3, 200, 45}};
  for (const auto& c : cases) {
    const TComPtr<ISubtitle> caption = Text(u"Placed");
    ASSERT_EQ(caption->SetPosition(c.Aspect, c.X, c.Y), S_OK);
    TDVDMenuLabel* label = page->AddLabel();
    CopyMenuTextToLabel(caption.Get(), label);
    const double space = c.Aspect == 2 ? 600 : 450;
    EXPECT_NEAR(label->GetLogicalRectF().X, 768 * c.X / 800, 0.01) << c.Aspect << " " << c.Y;
    EXPECT_NEAR(label->GetLogicalRectF().Y, 432 * c.Y / space, 0.01) << c.Aspect << " " << c.Y;
  }
}

// The designer draws a label's text at the size the menu renderer draws the
// same text on the disc (font sizes are points): a title as wide in both.
TEST_F(MenuPropertiesTest, ALabelsTextIsAsWideAsTheRenderedMenuDrawsIt) {
  TDVDMenuPageEx* page = Page();
  for (const float size : {18.0f, 30.0f, 48.0f}) {
    TDVDMenuLabel* label = page->AddLabel();
    label->Font()->SetName(u"DejaVu Sans");
    label->SetText(u"My Test Slideshow");
    label->SetFontSizeF(size);
    label->AdjustSize();
    const TComPtr<ISubtitle> caption = Text(u"");
    CopyLabelToMenuText(caption.Get(), label);
    render::TPlanCaption look;
    ASSERT_TRUE(render::ReadPlanCaption(caption.Get(), 0, 10'000'000, look, UnicodeString()));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 768, 432);
    cairo_t* cr = cairo_create(surface);
    const render::TCaptionBox drawn = render::CaptionBox(cr, look, 768, 432);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    const double designed = label->GetLogicalRectF().Width;
    EXPECT_NEAR(designed / drawn.Width, 1.0, 0.08) << "size " << size << ": designer " << designed << ", disc "
                                                   << drawn.Width;
  }
}

TEST_F(MenuPropertiesTest, BlankTextsGoWithTheirLabels) {
  TDVDMenuPageEx* page = Page();
  TDVDMenuPageProperty property;
  for (const char16_t* text : {u"First", u"  ", u"Third"}) {
    property.Texts.Add(Text(text).Get());
    page->AddLabel()->SetText(text);
  }
  ApplyMenuTextsToPage(page, property);
  ASSERT_EQ(property.Texts.GetCount(), 2);
  ASSERT_EQ(page->LabelCount(), 2);
  EXPECT_EQ(N(page->GetLabel(0)->GetText()), "First");
  EXPECT_EQ(N(page->GetLabel(1)->GetText()), "Third");
}

TEST_F(MenuPropertiesTest, APageSavedAsACustomTemplateReadsBackWithItsElements) {
  TDVDMenuPageEx* page = Page(568);
  page->SetPageWidth(757);
  std::unique_ptr<TDVDMenuRes> source = ReadTemplate(defaultTemplate);
  ASSERT_TRUE(source);
  page->LoadFromTemplate(source.get());
  page->GetLabel(0)->SetText(u"Two\nLines");
  page->GetFrame(0)->SetLogicalBounds(TRect(50, 100, 250, 250));
  TDVDMenuResMgr& library = Library();
  library.SetupCustomFolder();
  TDVDMenuRes* custom = library.NewCustomTemplate();
  ASSERT_TRUE(custom);
  page->SaveToTemplate(custom);
  EXPECT_EQ(custom->Version, 3);
  EXPECT_TRUE(WideFileExists(custom->PreviewPath)) << N(custom->PreviewPath);
  custom->SaveToFile(custom->FileName);

  TDVDMenuRes read(&library, UnicodeString(), nullptr);
  read.LoadFromFile(custom->FileName);
  EXPECT_EQ(read.GetFrameCount(), 6);
  ASSERT_TRUE(read.GetFrame(0));
  EXPECT_EQ(read.GetFrame(0)->Bounds, TRect(50, 100, 250, 250));
  EXPECT_EQ(N(WideExtractFileName(read.GetFrame(0)->PicturePath)), "frame.png");
  for (TMenuButtonKind kind : {TMenuButtonKind::Prev, TMenuButtonKind::Play, TMenuButtonKind::Next})
    EXPECT_TRUE(read.FindButton(kind)) << int(kind);
  TDVDMenuPageEx* again = Page(568);
  again->SetPageWidth(757);
  again->LoadFromTemplate(&read);
  ASSERT_EQ(again->LabelCount(), 1);
  EXPECT_EQ(N(again->GetLabel(0)->GetText()), "Two\nLines");
}

// ---- Frame contexts and backgrounds kept in step with the slideshows ---------------------------

TEST_F(MenuPropertiesTest, AFrameContextStaysInsideItsSlideshowAndTheMenu) {
  NewProject(1);  // one slideshow of 4 s
  const TComPtr<ITimeline> show = Slideshow(0);
  show->SetThumbnailPath(Png("cover.png", 64, 36, 0xFF804020u));
  const struct {
    double start, end, menu;  // seconds
    double fittedStart, fittedEnd;
    bool photo;
  } cases[] = {
      {0, 4, 60, 0, 4, false},
      {1, 10, 60, 1, 4, false},   // cut at the slideshow's end
      {5, 10, 60, 5, 10, true},   // starts beyond it: the slideshow's picture
      {0, 4, 2, 0, 2, false},     // no longer than the menu
      {1, 3, 1, 1, 2, false},
  };
  for (const auto& c : cases) {
    TDVDMenuPageFrameContextProperty context(show.Get());
    context.SetStart(pmtest::Sec(c.start));
    context.SetEnd(pmtest::Sec(c.end));
    context.FitToMenuLength(pmtest::Sec(c.menu));
    EXPECT_EQ(context.GetStart(), pmtest::Sec(c.fittedStart)) << c.start << ".." << c.end << " / " << c.menu;
    EXPECT_EQ(context.GetEnd(), pmtest::Sec(c.fittedEnd)) << c.start << ".." << c.end << " / " << c.menu;
    EXPECT_EQ(context.ContentIsPhoto(), c.photo) << c.start << ".." << c.end << " / " << c.menu;
  }
}

TEST_F(MenuPropertiesTest, FrameContextsFollowTheSlideshowsMovedAddedAndRemoved) {
  NewProject(3);
  TDVDMenuPageFrameContextPropertyList contexts;
  for (int i = 0; i < 3; ++i) contexts.Add(CreateDefaultFrameContext(doc.get(), Slideshow(i).Get()));
  contexts.Items(1)->SetStart(pmtest::Sec(1));  // the second one's own range
  ITimeline* const first = Slideshow(0).Get();
  ITimeline* const second = Slideshow(1).Get();
  // The second slideshow goes first, the third is removed, a new one comes.
  doc->MoveSlideshow(1, 0);
  ASSERT_TRUE(doc->DeleteSlideshow(2));
  AddSlideshows(1);
  SyncMenuFrameContexts(doc.get(), contexts);
  ASSERT_EQ(contexts.Count(), 3);
  EXPECT_EQ(contexts.Items(0)->GetSlideshow(), second);
  EXPECT_EQ(contexts.Items(0)->GetStart(), pmtest::Sec(1)) << "its own range came with it";
  EXPECT_EQ(contexts.Items(1)->GetSlideshow(), first);
  EXPECT_EQ(contexts.Items(2)->GetSlideshow(), Slideshow(2).Get());
  EXPECT_EQ(contexts.Items(2)->GetStart(), 0);
  EXPECT_EQ(contexts.Items(2)->GetEnd(), pmtest::Sec(4));
}

TEST_F(MenuPropertiesTest, ASlideshowBackgroundKeepsAValidRangeOrBecomesThePicture) {
  NewProject(2);  // slideshows of 4 s
  const UnicodeString picture = Png("stand-in.png", 64, 36, 0xFF204080u);
  const struct {
    const char* what;
    double start, end;
    double repairedStart, repairedEnd;
  } cases[] = {
      {"inside", 1, 3, 1, 3},
      {"past the end", 1, 9, 1, 4},
      {"starting past the end", 6, 9, 0, 4},
  };
  for (const auto& c : cases) {
    TDVDMenuPageProperty property;
    property.Background = Slideshow(1).As<ITimelineObj>();
    property.BackgroundStart = pmtest::Sec(c.start);
    property.BackgroundEnd = pmtest::Sec(c.end);
    RepairBackgroundSlideshow(property, doc.get(), picture);
    EXPECT_EQ(property.Background.Get(), Slideshow(1).As<ITimelineObj>().Get()) << c.what;
    EXPECT_EQ(property.BackgroundStart, pmtest::Sec(c.repairedStart)) << c.what;
    EXPECT_EQ(property.BackgroundEnd, pmtest::Sec(c.repairedEnd)) << c.what;
  }
  // Its slideshow deleted: the picture stands in.
  TDVDMenuPageProperty property;
  property.Background = Slideshow(1).As<ITimelineObj>();
  ASSERT_TRUE(doc->DeleteSlideshow(1));
  RepairBackgroundSlideshow(property, doc.get(), picture);
  ASSERT_TRUE(property.Background);
  EXPECT_FALSE(property.Background.As<ITimeline>());
  WideString file;
  ASSERT_TRUE(property.Background.As<IAVMedia>());
  property.Background.As<IAVMedia>()->GetFileName(&file);
  EXPECT_EQ(file, picture);
}

TEST_F(MenuPropertiesTest, APageCopyHoldsItsOwnTexts) {
  TDVDMenuPageProperty source, target;
  source.BackgroundStart = pmtest::Sec(2);
  source.BackgroundEnd = pmtest::Sec(9);
  source.ModeFlag = true;
  source.TemplateBackground = true;
  source.Texts.Add(Text(u"Title").Get());
  source.Texts.Add(Text(u"Subtitle").Get());
  source.Texts.GetItem(0)->SetPosition(2, 400, 120);
  CopyPageProperty(source, target);
  EXPECT_EQ(target.BackgroundStart, pmtest::Sec(2));
  EXPECT_EQ(target.BackgroundEnd, pmtest::Sec(9));
  EXPECT_TRUE(target.ModeFlag);
  EXPECT_TRUE(target.TemplateBackground);
  ASSERT_EQ(target.Texts.GetCount(), 2);
  // Copies, not the same objects: editing one page's text leaves the other.
  EXPECT_NE(target.Texts.GetItem(0), source.Texts.GetItem(0));
  WideString text;
  target.Texts.GetItem(1)->GetText(&text);
  EXPECT_EQ(text, u"Subtitle");
  Integer mode = 0;
  float x = 0, y = 0;
  target.Texts.GetItem(0)->GetPosition(&mode, &x, &y);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(x, 400.0f);
  EXPECT_EQ(y, 120.0f);
  source.Texts.GetItem(0)->SetText(u"Changed");
  target.Texts.GetItem(0)->GetText(&text);
  EXPECT_EQ(text, u"Title");
}

}  // namespace
}  // namespace menupagestest
