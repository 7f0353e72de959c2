// The designer frame as a stage: made on its parent, entered, left (what is
// written and when), Restore, the create page told about the disc space,
// the language change, and the preview playing the saved pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXComboBox.h"
#include "controls/KXImage.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/MenuPagesTestSupport.h"
#include "core/CompanionTestSupport.h"
#include "gdiplus/GdiPlus.h"
#include "render/SlideshowRender.h"
#include "model/players/Preview.h"
#include "core/AppMessages.h"
#include "core/XmlConfig.h"
#include "core/StartupPaths.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclTestSupport.h"

namespace menupagestest {
namespace {

class MenuDesignStageTest : public DesignerFrameTest {
protected:
  TDVDMenuDesignFrame* Entered(int slideshows) {
    NewProject(slideshows);
    TDVDMenuDesignFrame* frame = Frame();
    frame->EnterMenuModule();
    Pump();
    return frame;
  }
  // The project's first menu page: a new object after every write.
  IMenuPage* Stored0() { return doc->GetDVDMenuCount() > 0 ? doc->GetDVDMenu(0).Get() : nullptr; }
};

TEST_F(MenuDesignStageTest, TheFrameIsMadeOnItsParentForTheDocument) {
  NewProject(2);
  TForm* form = Host(820, 500);
  TDVDMenuDesignFrame* frame = CreateDVDMenuDesignFrame(form, doc.get());
  EXPECT_EQ(frame->Owner(), form);
  EXPECT_EQ(frame->Parent(), form);
  EXPECT_EQ(frame->Align(), alClient);
  EXPECT_TRUE(frame->Visible());
  EXPECT_EQ(frame->Document(), doc.get());
  // Nothing shown before the stage is entered.
  EXPECT_EQ(frame->GetCurrentPage(), nullptr);
  EXPECT_EQ(frame->PageIndex(), -1);
  EXPECT_EQ(N(frame->lblPagesInfo->Caption()), "0 / 0");
  EXPECT_FALSE(frame->btnSave->Enabled());
  EXPECT_FALSE(frame->btnRestore->Enabled());
}

TEST_F(MenuDesignStageTest, EnteringShowsTheFirstPageAtTheChosenShape) {
  const struct {
    Integer aspect;
    int height;
  } cases[] = {{3, 426}, {2, 568}};
  ASSERT_TRUE(UserConfig);
  for (const auto& c : cases) {
    NewProject(13);
    UserConfig->SetInt(u"ProjectWizard", u"aspect", c.aspect);
    TDVDMenuDesignFrame* frame = Frame(c.aspect);
    frame->EnterMenuModule();
    EXPECT_EQ(frame->Aspect(), c.aspect);
    ASSERT_EQ(frame->Pages()->Count(), 3);
    EXPECT_EQ(frame->GetCurrentPage(), frame->Pages()->Page(0));
    EXPECT_EQ(frame->GetCurrentPage()->PageWidth(), 757);
    EXPECT_EQ(frame->GetCurrentPage()->PageHeight(), c.height) << c.aspect;
    EXPECT_EQ(N(frame->lblPagesInfo->Caption()), "1 / 3");
    EXPECT_FALSE(frame->btnFrist->Enabled());
    EXPECT_FALSE(frame->btnPrevious->Enabled());
    EXPECT_EQ(frame->SlideshowFlags(), std::vector<Integer>(13, 1));
    EXPECT_FALSE(frame->Modified());
  }
}

TEST_F(MenuDesignStageTest, LeavingWritesAChangedMenuOnlyAndAlways) {
  TDVDMenuDesignFrame* frame = Entered(13);
  IMenuPage* before = Stored0();
  ASSERT_TRUE(before);
  // Unchanged: neither tested nor written, whichever way the stage is left.
  bool canLeave = false;
  frame->SaveMenuBeforeLeave(canLeave);
  EXPECT_TRUE(canLeave);
  frame->LeaveMenuModule(false);
  EXPECT_EQ(Stored0(), before);

  // Changed: written.
  frame->GetCurrentPage()->GetFrame(0)->SetLogicalBounds(TRect(30, 30, 150, 120));
  frame->OnItemsChanged();
  frame->SaveMenuBeforeLeave(canLeave);
  EXPECT_TRUE(canLeave);
  EXPECT_NE(Stored0(), before);
  EXPECT_FALSE(frame->Modified());
  before = Stored0();

  // Changed with elements overlapping on page 1: Yes keeps the user here on
  // that page, and the menu is written all the same.
  TDVDMenuPageEx* second = frame->Pages()->Page(1);
  second->GetFrame(1)->SetLogicalBounds(second->GetFrame(0)->GetLogicalRect());
  frame->SetModified(true);
  {
    MsgBoxAnswers boxes;
    frame->SaveMenuBeforeLeave(canLeave);
    EXPECT_EQ(boxes.Texts.size(), 1u);
  }
  EXPECT_FALSE(canLeave);
  EXPECT_EQ(frame->PageIndex(), 1);
  EXPECT_NE(Stored0(), before);
  EXPECT_FALSE(frame->Modified());
  before = Stored0();

  // Leaving the stage writes a changed menu; force writes any menu.
  frame->SetModified(true);
  frame->LeaveMenuModule(false);
  EXPECT_NE(Stored0(), before);
  before = Stored0();
  frame->LeaveMenuModule(true);
  EXPECT_NE(Stored0(), before);
}

// Opening a saved project and only looking at its menu leaves nothing to
// save: the menu written back on entry is the one the file holds.
TEST_F(MenuDesignStageTest, ASavedMenuLookedAtAgainLeavesNothingToSave) {
  // Slideshow 1 shows a frame of its own, slideshow 0 its photo as a cover
  // (a photo element with a thumbnail file of its own in the menu).
  NewProject(2);
  TComPtr<ITimelineObj> photo;
  doc->GetMainTrack(0, 0)->GetItem(0, photo.Put());
  doc->SetSlideshowThumbMode(1, 0);
  doc->SetSlideshowThumbPath(GetMediaFileName(photo.Get()), 0);
  TDVDMenuDesignFrame* first = Frame();
  first->EnterMenuModule();
  Pump();
  first->LeaveMenuModule(true);
  const UnicodeString path = folder.WSub(u"Looked/Looked.kvr");
  ASSERT_TRUE(doc->SaveProject(path, false));
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit);
    doc = std::make_unique<TNVProjDoc>();
    ASSERT_TRUE(doc->OpenProject(path));
    TDVDMenuDesignFrame* frame = Frame();
    frame->EnterMenuModule();
    Pump();
    frame->LeaveMenuModule(false);
    bool untitled = true;
    EXPECT_FALSE(doc->HasUnsavedChanges(untitled));
    EXPECT_FALSE(untitled);
  }
}

TEST_F(MenuDesignStageTest, RestorePutsBackTheStoredMenuOnlyWhenConfirmed) {
  TDVDMenuDesignFrame* frame = Entered(13);
  frame->btnLastClick(frame);
  const TRect stored = frame->Pages()->Page(0)->GetFrame(0)->GetLogicalRect();
  frame->Pages()->Page(0)->GetFrame(0)->SetLogicalBounds(TRect(30, 30, 150, 120));
  frame->SetModified(true);
  IMenuPage* before = Stored0();
  // A cover mode changed since the stage was entered goes back as well.
  doc->SetSlideshowThumbMode(1, 2);

  MsgBoxAnswers boxes;
  boxes.Answer = mrNo;
  frame->btnRestoreClick(frame);
  EXPECT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(frame->Pages()->Page(0)->GetFrame(0)->GetLogicalRect(), TRect(30, 30, 150, 120));
  EXPECT_TRUE(frame->Modified());
  EXPECT_EQ(frame->PageIndex(), 2);
  EXPECT_EQ(doc->GetSlideshowThumbMode(2), 1);
  EXPECT_EQ(Stored0(), before);

  boxes.Answer = mrYes;
  frame->btnRestoreClick(frame);
  EXPECT_EQ(frame->PageIndex(), 0);
  EXPECT_EQ(frame->GetCurrentPage()->GetFrame(0)->GetLogicalRect(), stored);
  EXPECT_FALSE(frame->Modified());
  EXPECT_EQ(doc->GetSlideshowThumbMode(2), 0);
  EXPECT_EQ(N(frame->lblPagesInfo->Caption()), "1 / 3");
}

TEST_F(MenuDesignStageTest, EverySaveTellsTheCreatePageAboutTheDiscSpace) {
  NewProject(7);
  // The create page holds a panel that holds the frame.
  TForm* page = Host(820, 520);
  auto* slot = new TKXPanel(page);
  slot->SetParent(page);
  slot->SetAlign(alClient);
  int told = 0, toldSlot = 0;
  const TWndMethod pageProc = page->WindowProc;
  page->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_UPDATEDISCSPACE) ++told;
    pageProc(m);
  };
  const TWndMethod slotProc = slot->WindowProc;
  slot->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_UPDATEDISCSPACE) ++toldSlot;
    slotProc(m);
  };
  TDVDMenuDesignFrame* frame = CreateDVDMenuDesignFrame(slot, doc.get());
  frame->SetLibraryPlaces(Places());
  frame->SetAspect(3);
  Enter(frame);
  const int entered = told;
  EXPECT_GE(entered, 1) << "the new menu was written";
  frame->SetModified(true);
  frame->btnSaveClick(frame);
  EXPECT_EQ(told, entered + 1);
  frame->LeaveMenuModule(false);  // unchanged: nothing written
  EXPECT_EQ(told, entered + 1);
  EXPECT_EQ(toldSlot, 0);
  page->WindowProc = pageProc;
  slot->WindowProc = slotProc;
}

TEST_F(MenuDesignStageTest, ALanguageChangeKeepsThePageLabelAndTheAddFramePattern) {
  TDVDMenuDesignFrame* frame = Entered(13);
  // What the translation does to the design's captions.
  frame->miAddFrame->SetCaption(u"Rahmen %d hinzufügen");
  frame->lblPagesInfo->SetCaption(u"0 / 0");
  frame->Perform(WM_LANGUAGECHANGED, 0, 0);
  EXPECT_EQ(N(frame->lblPagesInfo->Caption()), "1 / 3");
  frame->GetCurrentPage()->DeselectAll();
  frame->GetCurrentPage()->SetFocusedItem(nullptr);
  frame->PmPopup(frame->Pm);
  EXPECT_EQ(N(frame->miAddFrame->Caption()), "Rahmen 7 hinzufügen");
  // A message without a new translation keeps the pattern.
  frame->Perform(WM_LANGUAGECHANGED, 0, 0);
  frame->btnNextClick(frame);
  frame->GetCurrentPage()->SetFocusedItem(nullptr);
  frame->PmPopup(frame->Pm);
  EXPECT_EQ(N(frame->miAddFrame->Caption()), "Rahmen 13 hinzufügen");
}

// Every visible frame and button of every page, as the project holds
// them after a save, where the page shows it (the user paging through).
void ExpectStoredAsShown(TDVDMenuDesignFrame* frame, TNVProjDoc* doc, const char* step) {
  ASSERT_EQ(doc->GetDVDMenuCount(), frame->Pages()->Count()) << step;
  const Integer current = frame->PageIndex();
  for (int p = 0; p < frame->Pages()->Count(); ++p) {
    frame->ShowPage(p);
    std::vector<TRect> shown, stored;
    for (TDVDMenuItem* item : *frame->Pages()->Page(p)->Items())
      if (item->Visible() && (dynamic_cast<TDVDMenuFrame*>(item) || dynamic_cast<TDVDMenuButton*>(item)))
        shown.push_back(item->GetLogicalRect());
    const TComPtr<IMenuPage> page = doc->GetDVDMenu(p);
    Integer n = 0;
    page->GetHotAreaCount(&n);
    for (Integer i = 0; i < n; ++i) {
      THotFocus area;
      TComPtr<IUnknown> reference;
      page->GetHotArea(i, &area, reference.Put());
      stored.emplace_back(area.Left, area.Top, area.Right, area.Bottom);
    }
    const auto order = [](const TRect& a, const TRect& b) {
      return std::tie(a.Left, a.Top, a.Right, a.Bottom) < std::tie(b.Left, b.Top, b.Right, b.Bottom);
    };
    std::sort(shown.begin(), shown.end(), order);
    std::sort(stored.begin(), stored.end(), order);
    EXPECT_EQ(stored, shown) << step << ", page " << p;
  }
  frame->ShowPage(current);
}

TEST_F(MenuDesignStageTest, SavedHotAreasAreWhereThePagesShowTheirElements) {
  TDVDMenuDesignFrame* frame = Entered(9);
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  const struct {
    const char* what;
    std::function<void()> edit;
  } steps[] = {
      {"aligned", [&] {
         page->DeselectAll();
         for (int k : {0, 1, 2}) page->GetFrame(k)->SetState(TDiagramItemState::Selected, true);
         frame->OnSelectionChange(nullptr);
         page->SetFocusedItem(page->GetFrame(2));
         frame->AlignSelection(TDVDMenuDesignFrame::TAlignMode::Bottom);
         frame->AlignSelection(TDVDMenuDesignFrame::TAlignMode::SameWidth);
       }},
      {"a frame added", [&] {
         page->DeselectAll();
         page->SetFocusedItem(nullptr);
         frame->SetPopupPoint(page->ClientToScreen(TPoint(page->ClientWidth() / 2, page->ClientHeight() / 2)));
         frame->miAddFrameClick(frame);
       }},
      {"a frame deleted", [&] {
         page->DeselectAll();
         page->SelectItem(page->GetFrame(1));
         page->SetFocusedItem(page->GetFrame(1));
         frame->miDeleteFrameClick(frame);
       }},
      {"restored", [&] {
         page->GetFrame(0)->SetLogicalBounds(TRect(5, 5, 105, 80));
         frame->SetModified(true);
         MsgBoxAnswers boxes;
         frame->btnRestoreClick(frame);
         page = frame->GetCurrentPage();
       }},
      {"turned 4:3", [&] {
         frame->SetAspect(0);
         frame->RebuildForAspect();
       }},
      {"turned 16:9 again", [&] {
         frame->SetAspect(3);
         frame->RebuildForAspect();
         page = frame->GetCurrentPage();
       }},
  };
  for (const auto& step : steps) {
    step.edit();
    if (frame->Modified()) { ASSERT_TRUE(frame->SaveMenuToProject()) << step.what; }
    ExpectStoredAsShown(frame, doc.get(), step.what);
  }
}

// A page of a shipped template, its first frame in the template's own
// decoration and then in two chosen on the Frame Style tab: the menu drawn
// for the disc shows each decoration around the slideshow's thumbnail
// where the designer shows it (probes as fractions of the frame).
TEST_F(MenuDesignStageTest, TheDiscShowsTheFrameDecorationsTheDesignerShows) {
  NewProject(2);
  TDVDMenuDesignFrame* frame = Frame();
  TMenuLibraryPlaces places;
  places.ProgramFolder = UTF8ToString(comptest::BuildBinFolder()) + u"/";
  places.DocumentsFolder = folder.WSub("docs") + u"/";
  frame->SetLibraryPlaces(places);
  frame->EnterMenuModule();
  Pump();
  TForm* form = static_cast<TForm*>(frame->Owner());
  TDVDMenuResMgr shipped(places);
  std::unique_ptr<TDVDMenuRes> res =
      shipped.LoadTemplateFile(places.ProgramFolder + u"MenuRes/Template/Occasions/Wedding Rings.ini");
  ASSERT_TRUE(res);
  frame->ApplyTemplate(res.get());
  const UnicodeString frames = places.ProgramFolder + u"MenuRes/Frames/";
  enum class TSpot { Decoration, Thumbnail, Page };
  const struct {
    const char16_t* Style;  // nil: the template's own (gold)
    struct {
      double X, Y;
      TSpot Spot;
    } Probes[4];
  } cases[] = {
      {nullptr, {{0.5, 0.055, TSpot::Decoration}, {0.03, 0.5, TSpot::Decoration}, {0.5, 0.2, TSpot::Thumbnail},
                 {0.5, 0.5, TSpot::Thumbnail}}},
      {u"Oval.png", {{0.5, 0.065, TSpot::Decoration}, {0.04, 0.06, TSpot::Page}, {0.2, 0.5, TSpot::Thumbnail},
                     {0.5, 0.5, TSpot::Thumbnail}}},
      {u"Film.png", {{0.5, 0.06, TSpot::Decoration}, {0.02, 0.5, TSpot::Decoration}, {0.5, 0.3, TSpot::Thumbnail},
                     {0.5, 0.5, TSpot::Thumbnail}}},
  };
  RECT wr{};
  GetWindowRect(form->Handle(), &wr);
  for (const auto& c : cases) {
    const std::string style = c.Style ? N(c.Style) : "the template's own";
    SCOPED_TRACE(style);
    TDVDMenuPageEx* page = frame->GetCurrentPage();
    ASSERT_TRUE(page);
    TDVDMenuFrame* element = page->GetFrame(0);
    if (c.Style) { ASSERT_TRUE(element->LoadPicture(frames + c.Style)); }
    page->DeselectAll();
    page->SetFocusedItem(nullptr);
    frame->SetModified(true);
    Pump();
    ASSERT_TRUE(frame->SaveMenuToProject());
    const TComPtr<IMenuPage> stored = doc->GetDVDMenu(0);
    auto plan = std::make_shared<render::TSlideshowPlan>();
    UnicodeString error;
    ASSERT_TRUE(render::BuildMenuPlan(stored.Get(), *plan, error, 757, 426)) << N(error);
    render::TRenderSettings settings;
    settings.Width = 757;
    settings.Height = 426;
    render::TSlideshowRenderer renderer(plan, settings);
    render::TFrame disc;
    ASSERT_TRUE(renderer.Render(0, disc, error)) << N(error);

    GpBitmap* decoration = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(element->PictureFile().c_str(), &decoration), Ok);
    std::uint32_t dw = 0, dh = 0;
    GdipGetImageWidth(decoration, &dw);
    GdipGetImageHeight(decoration, &dh);
    const TRect r = element->GetLogicalBoundingRect();
    for (const auto& p : c.Probes) {
      const TPoint onPage = element->ClientToParent(
          TPoint(int(p.X * element->Width()), int(p.Y * element->Height())), page);
      const TPoint screen = page->ClientToScreen(onPage);
      const DWORD shown = vcltest::Pixel(form->Handle(), screen.X - wr.left, screen.Y - wr.top);
      const int x = int(r.Left + p.X * r.Width()), y = int(r.Top + p.Y * r.Height());
      const Cardinal made = disc.Pixels[size_t(y) * size_t(disc.Width) + size_t(x)] & 0xFFFFFF;
      char where[96];
      std::snprintf(where, sizeof where, "%.3f,%.3f designer %06X, disc %06X", p.X, p.Y, unsigned(shown),
                    unsigned(made));
      EXPECT_TRUE(controlstest::Near(made, shown, 48)) << where;
      ARGB own = 0;
      GdipBitmapGetPixel(decoration, int(p.X * dw), int(p.Y * dh), &own);
      switch (p.Spot) {
        case TSpot::Decoration: EXPECT_TRUE(controlstest::Near(made, own & 0xFFFFFF, 48)) << where; break;
        case TSpot::Thumbnail:
        case TSpot::Page: EXPECT_EQ(own >> 24, 0u) << "a clear spot of the decoration"; break;
      }
    }
    GdipDisposeImage(decoration);
  }
}

// The stage in the default skin: a selected element's handles, the margins
// beside the fitted page, the cover over a switched-off menu.
TEST_F(MenuDesignStageTest, TheStageInTheDefaultSkin) {
  TDVDMenuDesignFrame* frame = Entered(13);
  TForm* form = static_cast<TForm*>(frame->Owner());
  TDVDMenuPageEx* page = frame->GetCurrentPage();
  page->GetFrame(0)->SetLogicalBounds(TRect(100, 100, 300, 250));
  page->SelectItem(page->GetFrame(0));
  Pump();
  RECT wr{};
  GetWindowRect(form->Handle(), &wr);
  const auto at = [&](TControl* control, int x, int y) {
    const TPoint p = control->ClientToScreen(TPoint(x, y));
    return vcltest::Pixel(form->Handle(), p.X - wr.left, p.Y - wr.top);
  };
  // The handles: white cells outlined in red at the corners.
  TDVDMenuFrame* selected = page->GetFrame(0);
  const TRect corner = diagram::HandleCell(diagramzone::TopLeft, selected->Width(), selected->Height());
  const TPoint cell = selected->ClientToParent(TPoint(corner.Left + 3, corner.Top + 3), page);
  EXPECT_EQ(at(page, cell.X, cell.Y), 0xFFFFFFu);
  const TPoint edge = selected->ClientToParent(TPoint(corner.Left, corner.Top + 3), page);
  const DWORD outline = at(page, edge.X, edge.Y);
  EXPECT_TRUE((outline >> 16) > 0xE0 && ((outline >> 8) & 0xFF) < 0xA0 && (outline & 0xFF) < 0xA0)
      << std::hex << outline;
  // The 16:9 page fitted into the design area: black margins above and
  // below it, the page's background between them.
  TKXImage* area = frame->imgDesgin;
  const int middle = area->Width() / 2;
  EXPECT_EQ(at(area, middle, 4 + 6), 0x000000u);
  EXPECT_EQ(at(area, middle, area->Height() - 4), 0x000000u);
  EXPECT_TRUE(controlstest::Near(at(area, 6, area->Height() / 2 + 60), kBack169, 16));

  // Switched off: a light veil over the whole stage, windows included.
  frame->SetMenuEnabled(false);
  Pump();
  for (TControl* control : std::initializer_list<TControl*>{frame->imgDesgin, frame->btnPreview, frame->cbxCate,
                                                            frame->btnAlignLeft}) {
    const DWORD rgb = at(control, control->Width() / 2, control->Height() / 2);
    EXPECT_FALSE(vcltest::IsDark(rgb, 0xC8)) << N(control->Name()) << " " << std::hex << rgb;
    EXPECT_GE(rgb & 0xFF, 0xC8u) << N(control->Name()) << " " << std::hex << rgb;
  }
}

// The preview over the player module itself.
class MenuDesignPreviewTest : public MenuDesignStageTest {
protected:
  template <class C>
  void PumpUntil(C cond) {
    for (;;) {
      Pump();
      if (cond()) return;
      WaitMessage();
    }
  }
  static UINT FramesShown(HWND view) {
    TWindowVideoInfo info;
    return GetWindowVideoFrameInfo(view, &info) ? info.frames : 0;
  }
  // The middle of a stored hot area on the view, where the player fits
  // the 16:9 page in.
  static POINT OnView(HWND view, const THotFocus& area) {
    RECT c{};
    GetClientRect(view, &c);
    int w = c.right, h = c.bottom;
    if (w * 9 <= h * 16)
      h = w * 9 / 16;
    else
      w = h * 16 / 9;
    const int x0 = (c.right - w) / 2, y0 = (c.bottom - h) / 2;
    POINT at{x0 + (area.Left + area.Right) / 2 * w / 757, y0 + (area.Top + area.Bottom) / 2 * h / 426};
    ClientToScreen(view, &at);
    return at;
  }
  THotFocus Area(Integer page, Integer kind) {
    const TComPtr<IMenuPage> stored = doc->GetDVDMenu(page);
    Integer n = 0;
    stored->GetHotAreaCount(&n);
    for (Integer i = 0; i < n; ++i) {
      THotFocus area;
      TComPtr<IUnknown> reference;
      stored->GetHotArea(i, &area, reference.Put());
      if (area.Kind == kind) return area;
    }
    ADD_FAILURE() << "no hot area of kind " << kind << " on page " << page;
    return {};
  }
};

TEST_F(MenuDesignPreviewTest, ThePreviewPlaysTheSavedPagesWhoseButtonsLeadWhereTheySay) {
  TDVDMenuDesignFrame* frame = Entered(7);
  ASSERT_EQ(frame->Pages()->Count(), 2);
  // A change not saved yet: the preview writes it first.
  frame->GetCurrentPage()->GetFrame(0)->SetLogicalBounds(TRect(40, 60, 220, 170));
  frame->SetModified(true);
  frame->btnPreview->Click();
  TPreviewFrame* preview = frame->PreviewFrame();
  ASSERT_TRUE(preview);
  ASSERT_NE(preview->PreviewPlayer->Player(), nullptr) << "the player module is missing";
  EXPECT_FALSE(frame->Modified());
  EXPECT_EQ(preview->Parent(), frame->Parent());
  EXPECT_TRUE(preview->Visible());
  EXPECT_EQ(preview->Mode(), TPreviewMode::Menu);
  EXPECT_EQ(preview->PreviewPlayer->GetSource().Get(), doc->GetDVDMenu(0).As<ITimelineObj>().Get());
  const THotFocus moved = Area(0, 0);
  EXPECT_EQ(TRect(moved.Left, moved.Top, moved.Right, moved.Bottom), TRect(40, 60, 220, 170));

  const HWND view = GetWindow(preview->PreviewPlayer->Handle(), GW_CHILD);
  ASSERT_NE(view, nullptr);
  PumpUntil([&] { return FramesShown(view) > 0; });
  // The next-page button of page 0 leads to page 1 ...
  POINT at = OnView(view, Area(0, 3));
  vcltest::Click(at.x, at.y);
  PumpUntil([&] { return preview->PreviewPlayer->GetSource().Get() == doc->GetDVDMenu(1).As<ITimelineObj>().Get(); });
  EXPECT_EQ(preview->Mode(), TPreviewMode::Menu);
  // ... whose only frame plays the seventh slideshow.
  at = OnView(view, Area(1, 0));
  vcltest::Click(at.x, at.y);
  PumpUntil([&] { return preview->PlayingTitle() == 7; });
  EXPECT_EQ(preview->Mode(), TPreviewMode::Title);
  EXPECT_EQ(preview->PreviewPlayer->GetSource().Get(), doc->GetSlideshow(6).As<ITimelineObj>().Get());

  // Back on the stage: leaving it stops the preview.
  preview->btnbackClick(preview);
  EXPECT_FALSE(preview->Visible());
  frame->btnPreview->Click();
  EXPECT_EQ(frame->PreviewFrame(), preview) << "made once";
  EXPECT_TRUE(preview->Visible());
  frame->LeaveMenuModule(false);
  EXPECT_FALSE(preview->Visible());
}

}  // namespace
}  // namespace menupagestest
