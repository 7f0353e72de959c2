// The build dialog's DVD run on the real components: the movie maker
// encodes two slideshows and a menu page, the DVD author makes the folder
// with the page's frames as buttons, and a player (libdvdnav) starts in the
// menu, plays each slideshow from its frame and comes back to the menu.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "companions/COMSupport/DVDPlayerTestSupport.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"
#include "output/Convertor.h"
#include "output/OutputEncodeFill.h"
#include "output/BuildRunHooks.h"
#include "output/PowerScheme.h"
#include "model/ProjectFrontTestSupport.h"

using namespace projecttest;
using namespace dvdtest;

namespace {

class ConvertorDiscTest : public ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    UserMode = 1;
    // A build folder of the test's own: runs of other tests clear theirs.
    hooks = std::make_unique<TBuildRunHooks>(folder.WSub(u"temp"));
  }
  void TearDown() override {
    hooks.reset();
    ProjectFrontTest::TearDown();
  }

  std::unique_ptr<TBuildRunHooks> hooks;
  std::vector<std::string>& prompts() { return hooks->prompts; }
};

TEST_F(ConvertorDiscTest, MenuDiscPlaysEachSlideshowFromItsFrameAndComesBack) {
  const struct {
    TTVStandard standard;
    bool wide;
  } cases[] = {{TTVStandard::PAL, false}, {TTVStandard::NTSC, true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.standard == TTVStandard::PAL ? "PAL" : "NTSC") + (c.wide ? " 16:9" : " 4:3"));
    TNVProjDoc doc;
    ASSERT_TRUE(doc.NewProject(1));
    std::vector<TComPtr<ITimeline>> shows;
    for (int i = 0; i < 2; ++i) {
      TComPtr<ITimeline> show;
      TComPtr<ITimelineObj> slide;
      ASSERT_TRUE(doc.AddSlideshow(show));
      ASSERT_TRUE(CreateColorMedia(slide));
      slide.As<IColorMedia>()->SetColors(i == 0 ? 0x3D7BD0 : 0x7BC98A, 0xF2B33D, 0x1E3550, 1);
      ASSERT_EQ(doc.GetCurrentMainTrack()->Add(slide.Get()), S_OK);
      ASSERT_EQ(slide->SetTimes(0, 10'000'000), S_OK);  // one second
      doc.RelayoutMainTrack(-1);
      shows.push_back(show);
    }
    // The page as the designer saves it: a light background, two frames
    // showing their slideshows.
    TComPtr<IMenuPage> page;
    ASSERT_TRUE(CreateMenuPageObject(page));
    TComPtr<ITimelineObj> background;
    ASSERT_TRUE(CreateColorMedia(background));
    background.As<IColorMedia>()->SetColors(0xD8DEE6, 0xD8DEE6, 0xD8DEE6, 0);
    ASSERT_EQ(page->SetMenuBackground(background.Get(), 0, 0), S_OK);
    TComPtr<IMenuPageObject> object = page.As<IMenuPageObject>();
    for (int i = 0; i < 2; ++i) {
      TComPtr<IMenuFrameObject> frame;
      ASSERT_TRUE(CreateMenuFrameObject(frame));
      frame->SetRect(60 + 360 * i, 60, 340 + 360 * i, 230);
      frame->SetSlideshowIndex(i);
      frame->SetContent(shows[std::size_t(i)].As<ITimelineObj>().Get(), 0, 0);
      object->AddFrame(frame.Get());
    }
    ASSERT_EQ(object->Commit(), S_OK);
    ASSERT_EQ(page.As<ITimelineObj>()->SetTimes(0, 10'000'000), S_OK);
    ASSERT_EQ(doc.GetDVDMenuMgr()->AddPage(page.Get()), S_OK);

    const std::string out = folder.Sub("out" + std::to_string(n++));
    std::filesystem::create_directories(out);
    doc.GetPathSetting()->SetOutputFolder(UTF8ToString(out));
    doc.GetPathSetting()->SetProjectName(u"Trip");
    doc.GetDVDSetting()->SetMenuEnabled(true);
    doc.GetDVDSetting()->SetMakeFolder(true);
    doc.GetDVDSetting()->SetMakeIso(false);
    doc.GetDVDSetting()->SetBurn(false);
    OutputKind = OutputKindDisc;
    TBuildRequest request;
    SetDVDEncodeDefaults(request.Params, 0);
    ApplyTVStandard(request.Params, c.standard, c.wide);
    prompts().clear();
    ASSERT_EQ(ShowConvertor(nullptr, &doc, request, nullptr), mrOk) << (prompts().empty() ? "" : prompts().back());
    ASSERT_FALSE(prompts().empty());
    EXPECT_EQ(prompts().back(), UTF8Encode(GetLangString(u"INF_DVDAuthorFinish")));

    const std::string dvd = out + "/Trip_DVD";
    for (int k = 1; k <= 2; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      TPlayer player(dvd);
      ASSERT_EQ(player.Next(), AtMenu(1)) << "the disc starts in its menu";
      ASSERT_TRUE(player.Pci());
      EXPECT_EQ(player.Pci()->hli.hl_gi.btn_ns, 2) << "a button per frame";
      // The chosen frame's highlight is drawn where the frame is.
      dvdnav_highlight_area_t area{};
      ASSERT_EQ(dvdnav_get_highlight_area(player.Pci(), k, 0, &area), DVDNAV_STATUS_OK);
      TMenuFrame menu;
      ASSERT_TRUE(ReadMenuFrame(dvd, out, 720, c.standard == TTVStandard::PAL ? 576 : 480, menu));
      std::string png;
      if (const char* shots = std::getenv("LUMIVO_DVD_SHOTS"))
        png = std::string(shots) + "/menu_" + std::to_string(n) + "_" + std::to_string(k) + ".png";
      const TMenuPicture shown = ShowChosenButton(menu, area, MenuPalette(dvd, 1), out, png);
      EXPECT_GE(shown.visible, 2 * ((area.ex - area.sx) + (area.ey - area.sy)));
      player.Press(k);
      EXPECT_EQ(player.Next(), AtTitle(k));
      EXPECT_EQ(player.Next(), AtMenu(1)) << "back at the menu when the slideshow ends";
    }
  }
}

}  // namespace
