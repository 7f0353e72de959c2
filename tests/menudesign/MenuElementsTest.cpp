// Menu elements and pages: texts of templates, label measuring, the frame's
// composite, the highlight, pages from templates, labels, thumbnails, the
// project's button kinds and the page control.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "menudesign/MenuPagesTestSupport.h"
#include "core/WideFileUtils.h"

namespace menupagestest {
namespace {

// Locks a rectangle of one pixel, so Scan0 points straight at it and no stride is needed. The
// result reads 0xAARRGGBB; x and y must lie inside the bitmap.
Cardinal PixelAt(TGPBitmap& bitmap, int x, int y) {
  const TGPRect r{x, y, 1, 1};
  BitmapData data{};
  bitmap.LockBits(&r, ImageLockModeRead, PixelFormat32bppARGB, data);
  const Cardinal p = *static_cast<const Cardinal*>(data.Scan0);
  bitmap.UnlockBits(data);
  return p;
}

// Compares alpha, red, green and blue separately. The casts to int keep a negative difference from
// wrapping round: with a tolerance of 3, an expected 0x50 accepts 0x4D to 0x53.
bool NearArgb(Cardinal p, Cardinal argb, int tol = 10) {
  for (int shift : {24, 16, 8, 0})
    if (std::abs(int((p >> shift) & 0xFF) - int((argb >> shift) & 0xFF)) > tol) return false;
  return true;
}

class MenuElementsTest : public MenuPagesTest {
protected:
  // The page belongs to its host form, so tests do not delete it. The control is a little larger
  // than the default page of 757 x 568, and pending messages are handled before anything is
  // measured.
  TDVDMenuPageEx* Page(int w = 757, int h = 568) {
    auto* page = new TDVDMenuPageEx(Host());
    page->SetParent(static_cast<TWinControl*>(page->Owner()));
    page->SetBounds(0, 0, 780, 590);
    page->SetPageWidth(w);
    page->SetPageHeight(h);
    Pump();
    return page;
  }
};

TEST(MenuTextEscapes, TwoCharacterSequencesBecomeLineBreaksRealOnesStay) {
  // The replacement knows nothing of paths: in C:\new the backslash and the n are taken for a line
  // break too, leaving "C:", a line feed and "ew".
  const struct {
    const char16_t* text;
    const char16_t* shown;
  } cases[] = {{u"One\\nTwo", u"One\nTwo"},
               {u"One\nTwo", u"One\nTwo"},
               {u"One\\r\\nTwo", u"One\r\nTwo"},
               {u"C:\\new", u"C:\new"},
               {u"plain", u"plain"}};
  for (const auto& c : cases) EXPECT_EQ(N(UnescapeMenuText(c.text)), N(c.shown)) << N(c.text);
}

TEST_F(MenuElementsTest, LabelsKeepTheirTextThroughATemplateAndStoreTypedEscapesAsLineBreaks) {
  TDVDMenuPageEx* page = Page();
  TDVDMenuRes res(&Library(), u"t", nullptr);
  auto source = std::make_unique<TDVDMenuResLabel>(&res);
  // The doubled backslash puts two characters into the template, a backslash and an n, not a line
  // feed.
  source->Content = u"Summer\\nHolidays";
  source->Bounds = TRect(100, 50, 300, 90);
  source->Font->SetSize(30);
  source->EffectStyle = kLabelShadow;
  source->ShadowOffsetX = 2;
  source->ShadowOffsetY = 3;
  source->ShadowOpacity = 128;
  TDVDMenuLabel* label = page->AddLabel();
  label->LoadFromResItem(source.get());
  EXPECT_EQ(N(label->GetText()), "Summer\nHolidays");
  EXPECT_FLOAT_EQ(label->FontSizeF(), 30);
  EXPECT_TRUE(label->HasShadow());
  EXPECT_EQ(label->GetLogicalRect().Left, 100);

  label->SetText(u"Typed\\nText");
  // Saving into a fresh item shows that the values checked below come from the label and not from
  // the template it was loaded from.
  TDVDMenuResLabel saved(&res);
  label->SaveToResItem(&saved);
  EXPECT_EQ(N(saved.Content), "Typed\nText");
  EXPECT_EQ(saved.Font->Size(), 30);
  EXPECT_EQ(saved.EffectStyle, kLabelShadow);
  EXPECT_EQ(saved.ShadowOpacity, 128);
  EXPECT_EQ(saved.Bounds.Left, 100);
  EXPECT_EQ(saved.Bounds.Top, 50);
}

TEST_F(MenuElementsTest, AShadowWidensTheLabelByItsPositiveOffsetsOnly) {
  TDVDMenuPageEx* page = Page();
  TDVDMenuLabel* label = page->AddLabel();
  label->SetText(u"Menu title");
  // Measured before the shadow is switched on, as the base for both comparisons.
  const TDiagramRectF plain = label->BoundsF();
  ASSERT_GT(plain.Width, 10);
  // The 3 to the right needs 3 more units of width, while the 2 upwards must leave the height as
  // it was.
  label->SetShadowOffset(3, -2);
  label->SetShadow(true);
  EXPECT_NEAR(label->BoundsF().Width, plain.Width + 3, 0.01);
  EXPECT_NEAR(label->BoundsF().Height, plain.Height, 0.01);
}

TEST_F(MenuElementsTest, ARightAlignedLabelGrowsToTheLeft) {
  TDVDMenuPageEx* page = Page();
  TDVDMenuLabel* label = page->AddLabel();
  label->SetText(u"Menu");
  label->SetAlignment(taRightJustify);
  label->SetBoundsF(400, 100, label->BoundsF().Width, label->BoundsF().Height);
  // The right edge is the fixed point of a right-aligned label, so it is noted before the longer
  // text moves the left edge below 400.
  const float right = label->BoundsF().X + label->BoundsF().Width;
  label->SetText(u"A much longer menu title");
  EXPECT_LT(label->BoundsF().X, 400);
  EXPECT_NEAR(label->BoundsF().X + label->BoundsF().Width, right, 0.01);
}

// A text added in Edit DVD Menu > Text gets a label that shows all of it:
// the box measured for the text holds it on one line at every size.
TEST_F(MenuElementsTest, ATextFromTheEditorShowsWholeInItsLabel) {
  TDVDMenuPageEx* page = Page();
  std::string cut;
  for (Integer size = 16; size <= 60; ++size) {
    // The text takes the editor's way: a project text object is filled first and then copied to
    // the label, so the box comes from CopyMenuTextToLabel and not from direct setters.
    TComPtr<IMenuText> made;
    ASSERT_TRUE(CreateMenuText(made));
    const TComPtr<ISubtitle> caption = made.As<ISubtitle>();
    caption->SetText(u"Second line");
    caption->SetFontName(u"DejaVu Sans");
    caption->SetFontSize(size);
    caption->SetFontColor(0xFFFFFF);
    caption->SetPosition(2, 100, 100);
    TDVDMenuLabel* label = page->AddLabel();
    CopyMenuTextToLabel(caption.Get(), label);
    // Rounded up so that the last, partly covered column and row of the box are in the bitmap as
    // well.
    const int w = int(std::ceil(label->BoundsF().Width)), h = int(std::ceil(label->BoundsF().Height));
    ASSERT_GT(w, 20);
    auto bitmap = TGPBitmap::CreateWithFormat(w, h, PixelFormat32bppARGB);
    {
      TGPGraphics graphics(bitmap.get());
      // Opaque black under the text, so that a high green value can only come from the letters.
      graphics.Clear(0xFF000000);
      label->PaintContent(graphics);
    }
    // "line" fills the right quarter of the box; pushed to a second line it
    // would be cut off below.
    int ink = 0;
    for (int y = 0; y < h; ++y)
      for (int x = w * 3 / 4; x < w; ++x)
        if (((PixelAt(*bitmap, x, y) >> 8) & 0xFF) > 128) ++ink;
    // Fewer than five bright pixels in the right quarter count as a lost word. The size is noted
    // and the loop goes on, so one run names each failing size.
    if (ink < 5) cut += " " + std::to_string(size);
  }
  EXPECT_TRUE(cut.empty()) << "the end cut off at sizes" << cut;
}

TEST_F(MenuElementsTest, AGlowSurroundsTheTextOnlyWithTheHalationBit) {
  TDVDMenuPageEx* page = Page();
  TDVDMenuLabel* label = page->AddLabel();
  label->Font()->SetColor(clWhite);
  label->SetFontSizeF(48);
  label->SetText(u"MENU");
  // TColor keeps red in its low byte, whereas the pixels read back below have red in bits 16 to
  // 23.
  label->SetHalationColor(TColor(0x0000FF));  // red
  label->SetHalationValue(40);
  const int w = int(label->BoundsF().Width), h = int(label->BoundsF().Height);
  ASSERT_GT(w, 40);
  // The same label is painted without and with the glow into bitmaps of equal size, so the switch
  // is the only difference between the two counts.
  for (bool glow : {false, true}) {
    label->SetHalation(glow);
    auto bitmap = TGPBitmap::CreateWithFormat(w, h, PixelFormat32bppARGB);
    {
      TGPGraphics graphics(bitmap.get());
      graphics.Clear(0xFF000000);
      label->PaintContent(graphics);
    }
    int red = 0, white = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Cardinal p = PixelAt(*bitmap, x, y);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // White letters blend with the black ground into greys, whose channels are equal. Strong
        // red with little green and blue therefore comes from the glow alone.
        if (r > 120 && g < 60 && b < 60) ++red;
        if (r > 230 && g > 230 && b > 230) ++white;
      }
    EXPECT_GT(white, 20) << "the letters, glow " << glow;
    if (glow)
      EXPECT_GT(red, 20) << "the glow around them";
    else
      EXPECT_EQ(red, 0);
  }
}

TEST_F(MenuElementsTest, TheCompositeTakesTheFramesShapeAndIsClearOutsideItsOutline) {
  // A frame picture 400 x 300: a clear margin of 12, an opaque outline of
  // 30, a clear window; a thumbnail 640 x 480 red in its top and bottom
  // quarters, green between.
  const UnicodeString framePicture = [&] {
    // The 42 is the clear margin of 12 plus the outline of 30; the loop below then clears the
    // outer 12.
    const UnicodeString path = Png("frame400.png", 400, 300, 0xFF000000u | kFrameInk, 42);
    // Clear the outer margin by drawing the picture again with it.
    auto bitmap = TGPBitmap::CreateFromFile(path);
    const TGPRect all{0, 0, 400, 300};
    BitmapData data{};
    // Locked for writing as well, because the loop changes the pixels in place and UnlockBits has
    // to bring them back into the bitmap before it is saved.
    bitmap->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, data);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        if (x < 12 || y < 12 || x >= 388 || y >= 288)
          reinterpret_cast<Cardinal*>(static_cast<Byte*>(data.Scan0) + y * data.Stride)[x] = 0;
    bitmap->UnlockBits(data);
    const UnicodeString margin = folder.WSub("frame400m.png");
    bitmap->SaveToFileInFormat(margin, ImageFormatPNG);
    return margin;
  }();
  // Each red band is 160 of 480 rows, which makes 100 of 300 rows once the thumbnail is scaled to
  // a width of 400.
  const UnicodeString thumb = BandedPng("thumb.png", 640, 480, 0xD02020, 0x20D020, 160);
  TDVDMenuPageEx* page = Page();
  TDVDMenuFrame* frame = page->AddFrame();
  frame->SetLogicalBounds(TRect(100, 100, 300, 200));
  ASSERT_TRUE(frame->LoadPicture(framePicture));
  frame->Thumbnail()->LoadFromFile(thumb);
  frame->ComposeFrameBitmap();
  TGPBitmap* composite = frame->ComposedBitmap();
  ASSERT_TRUE(composite);
  // The composite keeps the picture's width of 400 and takes its height from the frame's shape:
  // 200 x 100 is 2:1, so 200 rows.
  EXPECT_EQ(composite->GetWidth(), 400u);
  EXPECT_EQ(composite->GetHeight(), 200u);
  // The thumbnail is 400 x 300, 50 rows cut at top and bottom: of its red
  // bands (100 rows each at that size) 50 rows show at top and bottom, the
  // window (from row 28) shows their rest and the green between.
  EXPECT_TRUE(NearArgb(PixelAt(*composite, 200, 100), 0xFF20D020)) << std::hex << PixelAt(*composite, 200, 100);
  // The 300 rows of the picture are squeezed into 200, so its edge of 42 ends at row 28. Red shows
  // from there to row 49, which makes row 40 red and row 60 green; row 160 lies in the lower band,
  // which starts at 150.
  EXPECT_TRUE(NearArgb(PixelAt(*composite, 200, 40), 0xFFD02020)) << std::hex << PixelAt(*composite, 200, 40);
  EXPECT_TRUE(NearArgb(PixelAt(*composite, 200, 60), 0xFF20D020)) << std::hex << PixelAt(*composite, 200, 60);
  EXPECT_TRUE(NearArgb(PixelAt(*composite, 200, 160), 0xFFD02020)) << std::hex << PixelAt(*composite, 200, 160);
  // Outside the outline: clear, colour included (premultiplied zero).
  EXPECT_EQ(PixelAt(*composite, 3, 100), 0u);
  // The margin of 12 rows shrinks to 8 along with the height, so row 2 is inside it. In the
  // corner, x 398 is past 388 and y 197 past 192.
  EXPECT_EQ(PixelAt(*composite, 200, 2), 0u);
  EXPECT_EQ(PixelAt(*composite, 398, 197), 0u);
  // The outline itself stays.
  EXPECT_TRUE(NearArgb(PixelAt(*composite, 20, 100), 0xFF000000u | kFrameInk)) << std::hex << PixelAt(*composite, 20, 100);

  // A change of shape, angle or thumbnail drops it.
  frame->SetLogicalBounds(TRect(100, 100, 300, 300));
  EXPECT_FALSE(frame->ComposedBitmap());
  // Composed again first, since the change of bounds has already dropped the bitmap and the angle
  // would otherwise have nothing to drop.
  frame->ComposeFrameBitmap();
  frame->SetAngle(30);
  EXPECT_FALSE(frame->ComposedBitmap());
}

TEST_F(MenuElementsTest, TheHighlightShowsOnlyWhenNotDesigning) {
  TDVDMenuPageEx* page = Page();
  TDVDMenuButton* button = page->AddButton();
  button->SetBoundsF(10, 10, 100, 50);
  button->SetFocusColor(TColor(0x0000FF));  // red (TColor: red in the low byte)
  // The button stays hot in both passes, so only the designing option decides whether the
  // highlight is painted.
  button->SetState(TDiagramItemState::Hot, true);
  for (bool designing : {true, false}) {
    page->SetPanelOption(TDiagramPanelOption::Designing, designing);
    // The bitmap is not cleared and no picture is loaded: whatever alpha the centre has was put
    // there by the highlight.
    auto bitmap = TGPBitmap::CreateWithFormat(100, 50, PixelFormat32bppARGB);
    {
      TGPGraphics graphics(bitmap.get());
      button->PaintContent(graphics);
    }
    if (designing)
      EXPECT_EQ(PixelAt(*bitmap, 50, 25) >> 24, 0u) << "no highlight while designing";
    else
      EXPECT_TRUE(NearArgb(PixelAt(*bitmap, 50, 25), 0x50FF0000, 3)) << std::hex << PixelAt(*bitmap, 50, 25);
  }
}

TEST_F(MenuElementsTest, ATemplateReplacesTheElementsAndSkipsUnknownKinds) {
  TDVDMenuPageEx* page = Page();
  page->AddLabel();
  TComponent* owner = page;
  // Counted with the old label still there, which is why the check at the end takes one away
  // before adding the four new elements.
  const int before = owner->ComponentCount();
  TDVDMenuRes res(&Library(), u"t", nullptr);
  res.Items().Add(std::make_unique<TDVDMenuResImage>(&res));
  res.Items().Add(std::make_unique<TDVDMenuResFrame>(&res));
  // A kind the page has no element for. It stands in the middle of the list so that the items
  // after it must still be loaded.
  res.Items().Add(std::make_unique<TDVDMenuResItem>(&res, TMenuResItemKind(5)));
  res.Items().Add(std::make_unique<TDVDMenuResButton>(&res));
  res.Items().Add(std::make_unique<TDVDMenuResLabel>(&res));
  page->LoadFromTemplate(&res);
  ASSERT_EQ(page->Items()->Count(), 4);
  const Byte kinds[] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(page->Items()->Items(i)->Kind(), kinds[i]) << i;
  EXPECT_EQ(owner->ComponentCount(), before - 1 + 4) << "the old label is freed";
}

TEST_F(MenuElementsTest, LabelIndexesCountOnlyThisPagesLabels) {
  TDVDMenuPageEx* page = Page();
  TDVDMenuPageEx* other = Page();
  page->AddLabel();
  page->AddFrame();
  page->AddFrame();
  TDVDMenuLabel* second = page->AddLabel();
  TDVDMenuLabel* elsewhere = other->AddLabel();
  // The label is the fourth element of the page but its second label: the two frames between them
  // are not counted.
  EXPECT_EQ(page->IndexOfLabel(second), 1);
  EXPECT_EQ(page->IndexOfLabel(elsewhere), -1);
  EXPECT_EQ(page->LabelCount(), 2);
  EXPECT_EQ(page->GetLabel(1), second);
  // An index equal to the number of labels gives null.
  EXPECT_EQ(page->GetLabel(2), nullptr);
}

TEST_F(MenuElementsTest, ThumbnailsFollowThePagesShape) {
  const struct {
    int w, h, tw, th;
  } cases[] = {{768, 432, 160, 90}, {757, 568, 160, 120}, {757, 426, 160, 90}};
  // The width is fixed at 160 and the height follows: 160 * 432 / 768 is 90, 160 * 568 / 757 is
  // 120.05 and becomes 120. The heights differ from case to case, so each gets its own file name.
  for (const auto& c : cases) {
    TDVDMenuPageEx* page = Page(c.w, c.h);
    const UnicodeString file = folder.WSub("thumb" + std::to_string(c.h) + ".png");
    page->SaveThumbnail(file);
    auto png = TGPBitmap::CreateFromFile(file);
    ASSERT_TRUE(png) << c.h;
    EXPECT_EQ(int(png->GetWidth()), c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(int(png->GetHeight()), c.th) << c.w << "x" << c.h;
  }
}

TEST_F(MenuElementsTest, ButtonKindsTravelBetweenPageAndProject) {
  // A kind that is not written leaves the project button's own.
  TComPtr<IMenuButtonObject> fresh;
  ASSERT_TRUE(CreateMenuButtonObject(fresh));
  Integer own = 0;
  fresh->GetKind(&own);
  // The project's kinds 1, 2 and 3 read back as element kinds 4, 6 and 5, and any other as 0.
  // Working it out from a fresh button keeps the test free of an assumption about the default.
  const Byte ownRead = own == 1 ? 4 : own == 2 ? 6 : own == 3 ? 5 : 0;
  // Element kinds 0 and 2 have no counterpart in the project, so the stored button keeps the kind
  // it was created with.
  const struct {
    Byte element;
    Integer project;
    Byte readBack;
  } cases[] = {{4, 1, 4}, {6, 2, 6}, {5, 3, 5}, {0, own, ownRead}, {2, own, ownRead}};
  TDVDMenuPageEx* page = Page();
  for (const auto& c : cases) page->AddButton()->SetButtonKind(c.element);
  TComPtr<IMenuPage> stored;
  ASSERT_TRUE(CreateMenuPageObject(stored));
  const TComPtr<IMenuPageObject> object = stored.As<IMenuPageObject>();
  ASSERT_TRUE(page->SaveToMenuPage(object.Get()));
  Integer n = 0;
  object->GetButtonCount(&n);
  // Must hold before the loops, which use the button's index to look into cases.
  ASSERT_EQ(n, Integer(std::size(cases)));
  for (Integer i = 0; i < n; ++i) {
    TComPtr<IMenuButtonObject> button;
    object->GetButton(i, button.Put());
    // Starts at a value that no case expects, so a getter that writes nothing is noticed.
    Integer kind = -1;
    button->GetKind(&kind);
    EXPECT_EQ(kind, cases[i].project) << i;
  }
  TDVDMenuPageEx* read = Page();
  read->LoadFromMenuPage(object.Get());
  ASSERT_EQ(read->CountOfKind(TDVDMenuItemKind::Button), n);
  for (Integer i = 0; i < n; ++i)
    EXPECT_EQ(static_cast<TDVDMenuButton*>(read->ItemOfKind(TDVDMenuItemKind::Button, i))->ButtonKind(),
              cases[i].readBack)
        << i;
}

TEST_F(MenuElementsTest, ThePageControlShowsOnePageAndAsksBeforeChanging) {
  TForm* form = Host();
  auto* control = new TDVDMenuPageControl(form);
  control->SetParent(form);
  control->SetBounds(10, 10, 400, 300);
  auto* first = new TDVDMenuPageEx(form);
  auto* second = new TDVDMenuPageEx(form);
  int changes = 0;
  bool allow = true;
  control->OnChange = [&](TObject*) { ++changes; };
  control->OnChanging = [&](TObject*, Integer, bool& allowChange) { allowChange = allow; };
  // The first page added becomes the active one without being asked for. It takes the control's
  // own rectangle in the form: 10 + 400 and 10 + 300 give 410 and 310.
  control->Pages()->Add(first);
  EXPECT_EQ(control->PageIndex(), 0);
  EXPECT_TRUE(first->Visible());
  EXPECT_EQ(first->BoundsRect(), TRect(10, 10, 410, 310));
  control->Pages()->Add(second);
  EXPECT_FALSE(second->Visible());
  EXPECT_EQ(control->PageIndex(), 0);
  // Adding pages may have raised OnChange, so counting starts afresh here.
  changes = 0;
  // The current index and the two just outside 0 to 1 are ignored without an event.
  for (Integer index : {0, -1, 2}) control->SetPageIndex(index);
  EXPECT_EQ(changes, 0);
  // A refusal in OnChanging must leave both the index and the active page alone; the same call
  // goes through once it is allowed.
  allow = false;
  control->SetPageIndex(1);
  EXPECT_EQ(control->PageIndex(), 0);
  EXPECT_EQ(control->GetActivePage(), first);
  allow = true;
  control->SetPageIndex(1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(control->GetActivePage(), second);
  EXPECT_TRUE(second->Visible());
  EXPECT_FALSE(first->Visible());
}

}  // namespace
}  // namespace menupagestest
