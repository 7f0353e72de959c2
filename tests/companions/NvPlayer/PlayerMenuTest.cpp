// A DVD menu page in the player: its frames compared with the renderer's,
// and clicks on its frames and buttons sent as navigation targets (titles
// first, then the menu pages), none for a target the project lacks.
#include <gtest/gtest.h>

#include "PlayerTestSupport.h"
#include "projectmodel/ModelFactory.h"
#include "render/SlideshowRender.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "platform/user/WinMessages.h"

using namespace ptest;

namespace {

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

template <class I>
TComPtr<I> Make(pm::TModelModule module, const GUID& clsid) {
  TComPtr<I> object;
  pm::CreateModelObject(module, clsid, I::InterfaceId, object.PutVoid());
  return object;
}

class MenuPlayerTest : public PlayerTest {
protected:
  void SetUp() override {
    PlayerTest::SetUp();
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"red.png", 32, 32, kRed));
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"green.png", 32, 32, kGreen));
    ASSERT_TRUE(rtest::MakeSolidPicture(dir / u"blue.png", 32, 32, kBlue));
    project = Make<IProjectDocument>(pm::TModelModule::ProjectDoc, CLSID_ProjectDocument);
    ASSERT_TRUE(project);
    ASSERT_EQ(project->New(dir.Path()), S_OK);
    TComPtr<ITimelineMgr> shows;
    ASSERT_EQ(project->GetTimelineMgr(shows.Put()), S_OK);
    for (int i = 0; i < 3; ++i) {
      TComPtr<ITimeline> show;
      ASSERT_EQ(shows->CreateSlideshow(show.Put()), S_OK);
      ASSERT_EQ(shows->Append(show.Get()), S_OK);
    }
    TComPtr<IDVDMenuMgr> menus;
    ASSERT_EQ(project->GetDVDMenuMgr(menus.Put()), S_OK);
    // Page 0 (757 x 426 units at 16:9): a frame playing title 1, a next
    // button to page 1 and one to page 5, which does not exist (targets
    // number the three titles first, then the pages).
    page = Make<IMenuPage>(pm::TModelModule::MenuVideo, CLSID_MenuPage);
    ASSERT_TRUE(page);
    ASSERT_EQ(page.As<ITimelineObj>()->SetTimes(0, Sec(3)), S_OK);
    auto items = page.As<IMenuPageObject>();
    auto frame = Make<IMenuFrameObject>(pm::TModelModule::MenuVideo, CLSID_MenuFrame);
    frame->SetRect(100, 100, 300, 250);
    frame->SetPicturePath(dir / u"red.png");
    frame->SetSlideshowIndex(1);
    ASSERT_EQ(items->AddFrame(frame.Get()), S_OK);
    const struct {
      Integer Left, Target;
      const char16_t* Picture;
    } buttons[] = {{600, 4, u"green.png"}, {400, 8, u"blue.png"}};
    for (const auto& b : buttons) {
      auto button = Make<IMenuButtonObject>(pm::TModelModule::MenuVideo, CLSID_MenuButton);
      button->SetKind(3);
      button->SetTarget(b.Target);
      button->SetRect(b.Left, 300, b.Left + 100, 380);
      button->SetPicturePath(dir / b.Picture);
      ASSERT_EQ(items->AddButton(button.Get()), S_OK);
    }
    ASSERT_EQ(items->Commit(), S_OK);
    ASSERT_EQ(menus->AddPage(page.Get()), S_OK);
    auto second = Make<IMenuPage>(pm::TModelModule::MenuVideo, CLSID_MenuPage);
    ASSERT_EQ(menus->AddPage(second.Get()), S_OK);
  }
  void Click(int x, int y) {
    SendMessage(View(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(POINT{x, y}));
    SendMessage(View(), WM_LBUTTONUP, 0, PointToLParam(POINT{x, y}));
  }

  TComPtr<IProjectDocument> project;
  TComPtr<IMenuPage> page;
};

TEST_F(MenuPlayerTest, ShowsThePageAndSendsTheTargetsOfItsFramesAndButtons) {
  UseNoSound();
  player = MakePlayer(CLSID_NvPlayer);
  ASSERT_EQ(player->SetSource(page.As<ITimelineObj>().Get()), S_OK);
  WaitFrame(0);
  auto plan = std::make_shared<render::TSlideshowPlan>();
  UnicodeString error;
  ASSERT_TRUE(render::BuildMenuPlan(page.Get(), *plan, error, render::MenuPageWidth,
                                    render::MenuPageHeightFor(16.0 / 9)));
  EXPECT_TRUE(Shows(rtest::DrawFrame(plan, 0, 160, 90)));

  // Without the project nothing is known to exist.
  Click(40, 35);
  EXPECT_EQ(log->Count(npeNavigate), 0);

  ASSERT_EQ(player.As<INvPlayerMenu>()->SetMenuProject(project.Get()), S_OK);
  // The page fills the 160 x 90 frames: page unit x is pixel x * 757 / 160.
  const struct {
    const char* What;
    int X, Y;
    Integer Target;  // -1: nothing sent
  } clicks[] = {
      {"frame of title 1", 40, 35, 1},
      {"next button to page 1 (three titles first)", 135, 70, 4},
      {"button to a page that does not exist", 95, 70, -1},
      {"the background", 5, 5, -1},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.What);
    const Integer before = log->Count(npeNavigate);
    Click(c.X, c.Y);
    if (c.Target < 0) {
      EXPECT_EQ(log->Count(npeNavigate), before);
    } else {
      ASSERT_EQ(log->Count(npeNavigate), before + 1);
      EXPECT_EQ(log->Last(npeNavigate)->Target, c.Target);
    }
  }
}

}  // namespace
