// What the DVD output reads of a saved menu page: the hot areas' rectangles
// in page units, unchanged by zoom, save and reload, and how they lie on the
// rendered PAL and NTSC frames.
#include <gtest/gtest.h>

#include "menudesign/MenuPagesTestSupport.h"
#include "render/SlideshowRender.h"

namespace menupagestest {
namespace {

// A plain copy of a hot area's numbers that can be compared, so that whole lists can be checked
// with one EXPECT_EQ.
struct THot {
  Integer Kind, Title, L, T, R, B;
  bool operator==(const THot& o) const {
    return Kind == o.Kind && Title == o.Title && L == o.L && T == o.T && R == o.R && B == o.B;
  }
};

// The areas keep the order of the page's indexes, so comparing two lists checks their order too.
// The reference is fetched because GetHotArea hands it out, and is released on each round.
std::vector<THot> HotAreas(IMenuPage* page) {
  std::vector<THot> areas;
  Integer n = 0;
  page->GetHotAreaCount(&n);
  for (Integer i = 0; i < n; ++i) {
    THotFocus area;
    TComPtr<IUnknown> reference;
    page->GetHotArea(i, &area, reference.Put());
    areas.push_back({area.Kind, area.TitleIndex, area.Left, area.Top, area.Right, area.Bottom});
  }
  return areas;
}

// Used in failure messages only: kind, title and the four edges of each area.
std::string Describe(const std::vector<THot>& areas) {
  std::string s;
  for (const THot& a : areas)
    s += std::to_string(a.Kind) + ":" + std::to_string(a.Title) + " (" + std::to_string(a.L) + "," +
         std::to_string(a.T) + "," + std::to_string(a.R) + "," + std::to_string(a.B) + ") ";
  return s;
}

class MenuHotAreasTest : public MenuPagesTest {
protected:
  // A page of pageHeight on a host, fitted into width x height pixels
  // (zoom 1 when width is 0).
  TDVDMenuPageEx* Page(int pageHeight, int width, int height) {
    // Each page gets a host of its own, so pages of different zoom can exist side by side in one
    // test.
    TForm* form = Host(820, 640);
    auto* page = new TDVDMenuPageEx(form);
    page->SetParent(form);
    // Without a border the client area equals the bounds, which the exact zoom of 380 / 757
    // depends on.
    page->SetBorderStyle(bsNone);
    page->SetBounds(0, 0, width ? width : 800, height ? height : 620);
    page->SetPageWidth(757);
    page->SetPageHeight(pageHeight);
    if (width) page->SetPanelOption(TDiagramPanelOption::ZoomToFit, true);
    // The handler that writes slideshow indexes is set on the list, so a page has to be in it
    // before it is saved.
    list.Add(page);
    Pump();
    return page;
  }
  // The page written into a new project page; its hot areas.
  TComPtr<IMenuPage> Save(TDVDMenuPageEx* page) {
    TComPtr<IMenuPage> stored;
    EXPECT_TRUE(CreateMenuPageObject(stored));
    EXPECT_TRUE(page->SaveToMenuPage(stored.As<IMenuPageObject>().Get()));
    return stored;
  }
  void SetUp() override {
    MenuPagesTest::SetUp();
    // Frames play the slideshow of their number, as the designer writes them.
    list.OnFrameSaved = [](TDVDMenuPageEx*, IMenuFrameObject* frame, TDVDMenuFrame* element) {
      // Frame numbers count from 1, slideshow indexes from 0.
      frame->SetSlideshowIndex(element->FrameNumber() - 1);
    };
  }
  void TearDown() override {
    // The list lets go of its pages before the base fixture takes itself down.
    list.Clear();
    MenuPagesTest::TearDown();
  }
  TDVDMenuPageListEx list;
};

TEST_F(MenuHotAreasTest, RectanglesSurviveZoomSaveAndReload) {
  // Placed at the fitted zoom as a drag would leave them: fractions of
  // client pixels.
  TDVDMenuPageEx* fitted = Page(568, 380, 400);
  // The width decides the fit: 380 / 757 is about 0.50, while 400 / 568 would allow 0.70.
  ASSERT_NEAR(fitted->Zoom(), 380.0 / 757, 1e-9);
  const struct {
    float x, y, w, h;
    Byte buttonKind;  // 0: a frame
  } placed[] = {{20.3f, 40.7f, 100.4f, 75.2f, 0}, {150.6f, 41.1f, 99.9f, 74.6f, 0},
                {12.25f, 250.5f, 30.1f, 20.3f, 4}, {170.8f, 250.2f, 30.3f, 20.1f, 6},
                {330.1f, 251.4f, 30.2f, 19.8f, 5}};
  int number = 0;
  for (const auto& p : placed) {
    TDVDMenuImage* item = p.buttonKind ? static_cast<TDVDMenuImage*>(fitted->AddButton())
                                       : static_cast<TDVDMenuImage*>(fitted->AddFrame());
    if (auto* button = dynamic_cast<TDVDMenuButton*>(item)) button->SetButtonKind(p.buttonKind);
    if (auto* frame = dynamic_cast<TDVDMenuFrame*>(item)) frame->SetFrameNumber(++number);
    // Given in client pixels of the zoomed page, so the left edge 20.3 means 20.3 * 757 / 380 =
    // 40.4 page units.
    item->SetBoundsF(p.x, p.y, p.w, p.h);
  }
  // The reference for both round trips. Any rounding to page units has happened by now, and later
  // saves must not shift it further.
  const std::vector<THot> first = HotAreas(Save(fitted).Get());
  ASSERT_EQ(first.size(), 5u);

  // Reloaded at zoom 1, saved; reloaded fitted again, saved.
  TComPtr<IMenuPage> stored = Save(fitted);
  TDVDMenuPageEx* plain = Page(568, 0, 0);
  ASSERT_DOUBLE_EQ(plain->Zoom(), 1.0);
  plain->LoadFromMenuPage(stored.As<IMenuPageObject>().Get());
  // Set again after loading because the slideshow index, and with it the area's title, is written
  // from the frame's number at each save.
  for (int k = 0; k < plain->FrameCount(); ++k) plain->GetFrame(k)->SetFrameNumber(k + 1);
  TComPtr<IMenuPage> again = Save(plain);
  EXPECT_EQ(HotAreas(again.Get()), first) << Describe(HotAreas(again.Get())) << "\n" << Describe(first);
  TDVDMenuPageEx* refitted = Page(568, 380, 400);
  refitted->LoadFromMenuPage(again.As<IMenuPageObject>().Get());
  for (int k = 0; k < refitted->FrameCount(); ++k) refitted->GetFrame(k)->SetFrameNumber(k + 1);
  EXPECT_EQ(HotAreas(Save(refitted).Get()), first) << Describe(HotAreas(Save(refitted).Get()));
  // Page units of the 757-wide page, not pixels of the zoomed one.
  EXPECT_EQ(first[0].L, 40);
  EXPECT_EQ(first[0].T, 81);
  // The element kinds 4, 6 and 5 given above arrive as 1, 2 and 3.
  EXPECT_EQ(first[2].Kind, 1);
  EXPECT_EQ(first[3].Kind, 2);
  EXPECT_EQ(first[4].Kind, 3);
  // The second frame has number 2, so its title is 1.
  EXPECT_EQ(first[1].Title, 1);
}

TEST(MenuHotAreaMapping, EdgesScaleAndWhatHangsOutIsClipped) {
  const struct {
    TRect area;
    Integer pageH, videoH;
    TRect mapped;
  } cases[] = {
      {TRect(0, 0, 757, 568), 568, 576, TRect(0, 0, 720, 576)},
      {TRect(100, 100, 200, 150), 568, 480, TRect(95, 85, 190, 127)},
      {TRect(100, 100, 200, 150), 426, 576, TRect(95, 135, 190, 203)},
      {TRect(-30, 400, 40, 450), 426, 480, TRect(0, 451, 38, 480)},
      {TRect(740, 560, 800, 600), 568, 576, TRect(704, 568, 720, 576)},
      {TRect(-60, 10, -5, 40), 568, 576, TRect()},
  };
  for (const auto& c : cases) {
    // Edges are scaled one by one, rounded to the nearest pixel and then clipped. For the fourth
    // case -30 becomes 0, 40 * 720 / 757 gives 38, 400 * 480 / 426 gives 451, and 507 is cut to
    // 480. An area wholly outside comes back empty.
    const TRect r = MapHotAreaToVideo(c.area, 757, c.pageH, 720, c.videoH);
    EXPECT_EQ(r, c.mapped) << c.area.Left << "," << c.area.Top << " on " << c.pageH << " -> " << c.videoH << ": "
                           << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

TEST_F(MenuHotAreasTest, EachButtonsPictureLiesJustInsideItsMappedArea) {
  const UnicodeString picture = Png("button.png", 60, 40, 0xFF000000u | kButtonInk);
  for (Integer pageHeight : {568, 426}) {
    TDVDMenuPageEx* page = Page(pageHeight, 0, 0);
    // A plain spread of buttons, one hanging off the left edge (its centre
    // on the page).
    const TRect spots[] = {TRect(37, 41, 121, 83), TRect(300, 200, 377, 251), TRect(613, pageHeight - 60, 700, pageHeight - 17),
                           TRect(-20, 150, 50, 190)};
    // The four buttons get the kinds 4, 6, 5 and 5, so each kind that has a project counterpart
    // occurs.
    Byte kind = 4;
    for (const TRect& r : spots) {
      TDVDMenuButton* button = page->AddButton();
      ASSERT_TRUE(button->LoadPicture(picture));
      button->SetLogicalBounds(r);
      button->SetButtonKind(kind);
      kind = kind == 4 ? 6 : 5;
    }
    TComPtr<IMenuPage> stored = Save(page);
    // Gives the page a length of one second, so that the frame rendered at time 0 lies within it.
    stored.As<ITimelineObj>()->SetTimes(0, MediaTimeUnitsPerSecond);
    const std::vector<THot> areas = HotAreas(stored.Get());
    ASSERT_EQ(areas.size(), 4u);
    for (Integer videoHeight : {576, 480}) {
      auto plan = std::make_shared<render::TSlideshowPlan>();
      UnicodeString error;
      // The plan is given the same page size as the mapping below; with another one picture and
      // area would be scaled differently.
      ASSERT_TRUE(render::BuildMenuPlan(stored.Get(), *plan, error, 757, pageHeight)) << N(error);
      render::TRenderSettings settings;
      settings.Width = 720;
      settings.Height = videoHeight;
      render::TSlideshowRenderer renderer(plan, settings);
      render::TFrame frame;
      ASSERT_TRUE(renderer.Render(0, frame, error)) << N(error);
      auto at = [&](int x, int y) { return frame.Pixels[size_t(y) * frame.Width + x] & 0xFFFFFF; };
      auto isButton = [&](int x, int y) {
        const Cardinal p = at(x, y);
        // Loose limits on red and green, so that scaling and blending at the edges do not hide the
        // ink.
        return std::abs(int(p >> 16) - int(kButtonInk >> 16)) < 40 && int((p >> 8) & 0xFF) < 90;
      };
      for (const THot& a : areas) {
        const TRect m = MapHotAreaToVideo(TRect(a.L, a.T, a.R, a.B), 757, pageHeight, 720, videoHeight);
        // Each spot lies at least partly on the page, so none may vanish in the clipping.
        ASSERT_FALSE(m.IsEmpty());
        // Page height, video height and position, to tell apart the failures of the nested loops.
        const std::string where = std::to_string(pageHeight) + "/" + std::to_string(videoHeight) + " at " +
                                  std::to_string(m.Left) + "," + std::to_string(m.Top);
        // Just inside every corner: the picture.
        for (const TPoint& p : {TPoint(m.Left + 1, m.Top + 1), TPoint(m.Right - 2, m.Top + 1),
                                TPoint(m.Left + 1, m.Bottom - 2), TPoint(m.Right - 2, m.Bottom - 2)})
          EXPECT_TRUE(isButton(p.X, p.Y)) << where << " inside " << p.X << "," << p.Y << std::hex << " " << at(p.X, p.Y);
        // Just outside each edge that lies within the frame: no picture.
        if (m.Left >= 2) {
          EXPECT_FALSE(isButton(m.Left - 2, (m.Top + m.Bottom) / 2)) << where << " left";
        }
        if (m.Top >= 2) {
          EXPECT_FALSE(isButton((m.Left + m.Right) / 2, m.Top - 2)) << where << " top";
        }
        // Right is exclusive, so Right + 1 also skips one column. The condition keeps the reading
        // inside the 720 columns of the frame.
        if (m.Right + 1 < 720) {
          EXPECT_FALSE(isButton(m.Right + 1, (m.Top + m.Bottom) / 2)) << where << " right";
        }
        if (m.Bottom + 1 < videoHeight) {
          EXPECT_FALSE(isButton((m.Left + m.Right) / 2, m.Bottom + 1)) << where << " bottom";
        }
      }
    }
  }
}

}  // namespace
}  // namespace menupagestest
