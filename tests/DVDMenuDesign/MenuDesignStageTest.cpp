// The designer frame as a stage: made on its parent, entered, left (what is
// written and when), Restore, the create page told about the disc space,
// the language change, and the preview playing the saved pages.
#include <gtest/gtest.h>

#include "Common/VCLComponents/KXControls/KXButton.h"
#include "Common/VCLComponents/KXControls/KXExtCtrls.h"
#include "Common/VCLComponents/KXControls/KXImage.h"
#include "Common/VCLComponents/KXControls/KXPanel.h"
#include "Common/VCLComponents/KXControls/KXSkinButton.h"
#include "DVDMenuDesign/DVDMenuDesignFrame.h"
#include "DVDMenuDesign/MenuPagesTestSupport.h"
#include "NVControls/Preview.h"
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
