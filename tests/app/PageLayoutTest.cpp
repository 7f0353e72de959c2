// Where the stage pages are laid out after the main window changes size,
// place or state, in the orders a user takes: the start window then the
// caption's restore, maximise and restore again, a second start during a
// build, a move then a minimise and restore from the task bar during a
// build. The real main window with its real pages on a 1366 x 768 screen;
// after each order every page fills the area below the stage bar and its
// panels keep their designed distances to the sides they are anchored to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/ProgramMain.h"
#include "app/StagePages.h"
#include "app/StartWindow.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "organize/Organize.h"
#include "organize/SlideshowSortView.h"
#include "output/Convertor.h"
#include "outputstage/OutputManagerFrame.h"
#include "platform/display/HeadlessDisplay.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"

#include "../personalize/PersonalizeTestSupport.h"

namespace {

using projecttest::N;

// A panel's designed distances to its parent's sides (from the page's
// design); only the sides it is anchored to are compared.
struct TDesigned {
  const char* name;
  int left, top, right, bottom;
};

// Left, top, right and bottom distances of a control inside its parent.
std::string Distances(TControl* c) {
  TWinControl* parent = c->Parent();
  const int right = parent->ClientWidth() - (c->Left() + c->Width());
  const int bottom = parent->ClientHeight() - (c->Top() + c->Height());
  return std::to_string(c->Left()) + "," + std::to_string(c->Top()) + "," + std::to_string(right) + "," +
         std::to_string(bottom);
}

std::string Expected(TControl* c, const TDesigned& d) {
  const TAnchors a = c->Anchors();
  const int right = c->Parent()->ClientWidth() - (c->Left() + c->Width());
  const int bottom = c->Parent()->ClientHeight() - (c->Top() + c->Height());
  return std::to_string(a.Contains(akLeft) ? d.left : c->Left()) + "," +
         std::to_string(a.Contains(akTop) ? d.top : c->Top()) + "," +
         std::to_string(a.Contains(akRight) ? d.right : right) + "," +
         std::to_string(a.Contains(akBottom) ? d.bottom : bottom);
}

class PageLayoutTest : public perstest::PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    RegisterOrganizePage();
    RegisterCreatePage();
    vcltest::SetMonitor(RECT{0, 0, 1366, 768}, RECT{0, 0, 1366, 768});
  }
  void TearDown() override {
    Quit();
    PersonalizeTest::TearDown();
    SetCreateOrganizePageProc(nullptr);
    SetCreateCreatePageProc(nullptr);
  }

  // The messages waiting handled, then the work the program does between
  // messages (the pages' action updates show or hide their panels).
  void Settle() {
    Pump();
    Application->DoIdle();
    Pump();
  }
  // A fresh start: the start window answered with Standard Mode, then the
  // main window shown as the message loop shows it.
  void StartFromTheStartWindow() {
    std::function<void()> choose = [] {
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* start = dynamic_cast<TfrmKVRSuiteMain*>(Screen->CustomForms(i))) start->sbtnStandard->Click();
    };
    {
      perstest::TModalScript script(choose);
      ASSERT_TRUE(ShowModeChooser());
    }
    form = CreateSkinned<TKVRMainForm>(nullptr);
    Application->SetMainForm(form);
    form->Show();
    Settle();
  }
  void Quit() {
    delete build;
    build = nullptr;
    Application->SetMainForm(nullptr);
    delete form;
    form = nullptr;
    Settle();
  }
  // The caption's button as a click on it; false when the button is not shown.
  bool Press(TKXSkinButton* button) {
    if (!button->Visible()) return false;
    button->Click();
    Settle();
    return true;
  }
  void Restore() { EXPECT_TRUE(Press(form->btnRestore)) << "the caption offers restore"; }
  // The organize page's Expand: the sort view takes the media strip's place.
  void Expand() {
    if (form->GetCurrentPage() != TKVRMainForm::stOrganize) return;
    auto* organize = dynamic_cast<TOrganizeFrame*>(Page(TKVRMainForm::stOrganize));
    ASSERT_NE(organize, nullptr);
    EXPECT_TRUE(Press(organize->btnExpand));
  }
  void Maximise() { EXPECT_TRUE(Press(form->btnMax)) << "the caption offers maximise"; }
  // A build runs: its dialog exists (not shown, so no build starts) and the
  // main window is disabled, as the dialog's modal loop leaves it.
  void BeginBuild() {
    build = CreateSkinned<TConvertorForm>(nullptr);
    form->SetEnabled(false);
    Settle();
  }
  void EndBuild() {
    delete build;
    build = nullptr;
    form->SetEnabled(true);
    Settle();
  }
  // The build dialog's minimise: the whole program goes to the task bar.
  void MinimiseFromTheBuild() {
    SendMessage(build->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Settle();
    EXPECT_TRUE(IsIconic(form->Handle()));
  }
  // The window manager brings the main window back from the task bar.
  void RestoreFromTheTaskBar() {
    Headless()->ManagerIconify(form->Handle(), false);
    Settle();
    EXPECT_FALSE(IsIconic(form->Handle()));
  }
  // A caption drag, as the window manager ends it.
  void MoveTo(int x, int y) {
    Headless()->ManagerMove(form->Handle(), RECT{x, y, x + form->Width(), y + form->Height()});
    Settle();
  }
  // Another start of the program without a project.
  void SecondStart() {
    TakeSecondStart(u"");
    Settle();
    EXPECT_TRUE(IsZoomed(form->Handle()));
  }

  // The page's control of the stage (entered first when need be).
  TWinControl* Page(Integer stage) {
    switch (stage) {
      case TKVRMainForm::stOrganize: return form->OrganizePage()->Control();
      case TKVRMainForm::stPersonalize: return form->PersonalizePage()->Control();
      default: return form->CreatePage()->Control();
    }
  }
  TKXSkinButton* StageButton(Integer stage) {
    return stage == TKVRMainForm::stOrganize      ? form->btnOrgnalize
           : stage == TKVRMainForm::stPersonalize ? form->btnSliderShow
                                                  : form->btnCreator;
  }
  void Enter(Integer stage) {
    form->DoNavClick(StageButton(stage));
    Settle();
    ASSERT_EQ(form->GetCurrentPage(), stage);
  }

  // The page fills the area below the stage bar, its shown children lie
  // inside it, and the designed panels keep their anchored distances.
  void ExpectLaidOut(Integer stage, const std::string& when) {
    SCOPED_TRACE(when);
    TWinControl* page = Page(stage);
    const int top = form->imgSlideMgr->Top();
    EXPECT_EQ(page->BoundsRect(), TRect(0, top, form->ClientWidth(), form->ClientHeight()))
        << "page " << stage << " in a client area of " << form->ClientWidth() << "x" << form->ClientHeight();
    for (int i = 0; i < page->ControlCount(); ++i) {
      TControl* c = page->Controls(i);
      if (!c->Visible()) continue;
      EXPECT_TRUE(c->Left() >= 0 && c->Top() >= 0 && c->Left() + c->Width() <= page->ClientWidth() &&
                  c->Top() + c->Height() <= page->ClientHeight())
          << N(c->Name()) << " at " << Distances(c) << " on page " << stage;
    }
    // The sort view, when shown, covers the media strip and the preview:
    // from beside the slideshow list to the page's right margin, as high as
    // the list.
    auto* organize = dynamic_cast<TOrganizeFrame*>(page);
    if (organize && organize->SortView() && organize->SortView()->Visible()) {
      const TRect list = organize->pnlSlideshowView->BoundsRect();
      const TRect sort = organize->SortView()->BoundsRect();
      EXPECT_EQ(sort.Right, page->ClientWidth() - 8) << "the sort view's right edge";
      EXPECT_EQ(sort.Left, organize->pnlMediaShow->Left());
      EXPECT_EQ(sort.Top, list.Top);
      EXPECT_EQ(sort.Bottom, list.Bottom);
    }
    for (const TDesigned& d : Designed(stage)) {
      auto* c = dynamic_cast<TControl*>(page->FindComponent(U(d.name)));
      ASSERT_NE(c, nullptr) << d.name;
      EXPECT_EQ(Distances(c), Expected(c, d)) << d.name << " on page " << stage;
    }
  }
  static std::vector<TDesigned> Designed(Integer stage) {
    switch (stage) {
      case TKVRMainForm::stOrganize:
        return {{"pnlSlideshowView", 8, 8, 804, 8}, {"pnlPreview", 227, 8, 8, 222}, {"pnlMediaShow", 227, 416, 8, 8}};
      case TKVRMainForm::stPersonalize: return {};
      default:
        // The targets, the DVD panel with the menu designer, the row of the
        // disc and Start.
        return {{"btnToDVD", 4, 6, 0, 0}, {"pnlDVDSetting", 216, 4, 6, 5}, {"btnStart", 0, 9, 10, 0}};
    }
  }

  TConvertorForm* build = nullptr;
};

struct TOrder {
  const char* name;
  std::function<void()> run;
};

}  // namespace

// Each page entered after the start window, then the orders of events of
// the table; the page is checked where the order leaves it, then every page
// on the way through the stages.
TEST_F(PageLayoutTest, PagesStayWhereTheyBelongWhateverTheWindowWentThrough) {
  const std::vector<TOrder> orders = {
      {"restore", [this] { Restore(); }},
      {"expand, restore",
       [this] {
         Expand();
         Restore();
       }},
      {"restore, expand, maximise, restore",
       [this] {
         Restore();
         Expand();
         Maximise();
         Restore();
       }},
      {"restore, maximise, restore",
       [this] {
         Restore();
         Maximise();
         Restore();
       }},
      {"second start during a build, then the restore button",
       [this] {
         Restore();
         BeginBuild();
         MinimiseFromTheBuild();
         SecondStart();
         EXPECT_FALSE(form->Enabled()) << "the build keeps the window out of reach";
         EndBuild();
         Restore();
         EXPECT_EQ(form->WindowState(), wsNormal) << "the first click on restore lands";
       }},
      {"move, then minimise and restore during a build",
       [this] {
         Restore();
         MoveTo(75, 8);
         BeginBuild();
         MinimiseFromTheBuild();
         RestoreFromTheTaskBar();
         EXPECT_FALSE(form->Enabled()) << "the build keeps the window out of reach";
         EndBuild();
       }},
      {"second start during a build, move, minimise and restore during the next",
       [this] {
         BeginBuild();
         MinimiseFromTheBuild();
         SecondStart();
         EndBuild();
         Restore();
         MoveTo(75, 8);
         BeginBuild();
         MinimiseFromTheBuild();
         RestoreFromTheTaskBar();
         EndBuild();
       }},
  };
  const Integer stages[] = {TKVRMainForm::stOrganize, TKVRMainForm::stPersonalize, TKVRMainForm::stCreate};
  for (const TOrder& order : orders) {
    for (Integer stage : stages) {
      const std::string when = std::string(order.name) + " on page " + std::to_string(stage);
      SCOPED_TRACE(when);
      StartFromTheStartWindow();
      // The create stage takes slideshows with something in them; the
      // organize stage is left empty, as a new project shows it.
      if (stage == TKVRMainForm::stCreate) {
        Doc()->GetCurrentMainTrack()->Add(NewPhoto().Get());
        form->OrganizePage()->ReloadMedia();
        Settle();
      }
      Enter(stage);
      order.run();
      ExpectLaidOut(stage, "where the order left it");
      for (Integer other : stages)
        if (other != stage && (other != TKVRMainForm::stCreate || stage == TKVRMainForm::stCreate)) {
          Enter(other);
          ExpectLaidOut(other, "visited afterwards");
        }
      Quit();
    }
  }
}

// The window manager maximises the window from its own menu and takes it back
// (moving it before or after it says so, or one axis at a time, each step
// moved and said): the caption's buttons show the state the window is in,
// restore brings the normal place back, maximise and restore go on working
// both ways, and the manager hears of every change the program makes, so it
// never holds the window at the screen's size.
TEST_F(PageLayoutTest, TheCaptionFollowsTheWindowManagersMaximiseAndRestore) {
  const RECT screen{0, 0, 1366, 768};
  for (const auto& manager : HeadlessDisplay::ManagerOrders()) {
    SCOPED_TRACE(manager.name);
    StartFromTheStartWindow();
    Enter(TKVRMainForm::stOrganize);
    HWND h = form->Handle();
    auto managerSays = [&] { return Headless()->Find(h)->maximized; };
    EXPECT_TRUE(managerSays()) << "the manager knows the window starts maximised";
    Restore();
    MoveTo(75, 8);
    RECT normal{};
    GetWindowRect(h, &normal);
    EXPECT_FALSE(managerSays());

    Headless()->ManagerMaximize(h, true, screen, manager.order);
    Settle();
    EXPECT_TRUE(IsZoomed(h));
    EXPECT_TRUE(form->btnRestore->Visible());
    EXPECT_FALSE(form->btnMax->Visible());
    ExpectLaidOut(TKVRMainForm::stOrganize, "maximised by the manager");

    Restore();
    RECT now{};
    GetWindowRect(h, &now);
    EXPECT_EQ(TRect(now), TRect(normal)) << "the restore button brings the place from before";
    EXPECT_FALSE(managerSays()) << "the manager lets the window go";
    EXPECT_TRUE(form->btnMax->Visible());
    ExpectLaidOut(TKVRMainForm::stOrganize, "restored by the program");

    Maximise();
    EXPECT_TRUE(managerSays());
    Headless()->ManagerMaximize(h, false, normal, manager.order);
    Settle();
    EXPECT_EQ(form->WindowState(), wsNormal) << "the manager's restore is not undone";
    EXPECT_TRUE(form->btnMax->Visible());
    EXPECT_FALSE(form->btnRestore->Visible());
    GetWindowRect(h, &now);
    EXPECT_EQ(TRect(now), TRect(normal));
    ExpectLaidOut(TKVRMainForm::stOrganize, "restored by the manager");

    // A double click on the caption after the manager's maximise restores.
    Headless()->ManagerMaximize(h, true, screen, manager.order);
    Settle();
    SendMessage(h, WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
    Settle();
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_FALSE(managerSays());
    Maximise();
    EXPECT_TRUE(IsZoomed(h));
    Quit();
  }
}

// A window manager offers to size or maximise only the main window: the
// dialogs whose border is not sizeable keep their size (a maximised one
// would show its content in a corner, with no restore on its caption).
TEST_F(PageLayoutTest, OnlyTheMainWindowIsOfferedToTheManagerToSizeOrMaximise) {
  StartFromTheStartWindow();
  const struct {
    const char* name;
    std::function<TCustomForm*()> make;
    bool sizeable;
  } windows[] = {
      {"main window", [&]() -> TCustomForm* { return form; }, true},
      {"start window", [] { return CreateSkinned<TfrmKVRSuiteMain>(nullptr); }, false},
      {"options", [] { return CreateSkinned<TOptionsForm>(nullptr); }, false},
      {"build dialog", [] { return CreateSkinned<TConvertorForm>(nullptr); }, false},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    TCustomForm* f = w.make();
    f->HandleNeeded();
    const HeadlessDisplay::TopLevel* t = Headless()->Find(f->Handle());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->desc.sizeable, w.sizeable);
    EXPECT_EQ(t->desc.maximizable, w.sizeable);
    if (f != form) delete f;
  }
}
