// The overlay updater on a photo view of the headless display, with the
// shipped data: the preloader scene painted into the spinner picture on the
// timer, the shipped texts and icon, the progress it keeps, and the overlay
// drawn over a template's thumbnail.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/ControlsTestSupport.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/ShockwaveEx.h"
#include "resources/downloads/KVRResMgr.h"
#include "TestSupport.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/Canvas.h"

namespace {

class ResViewUIUpdaterTest : public controlstest::ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    std::filesystem::create_directories(program.Sub("Resource"), ec);
    LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat");
    SelectLanguage(u"ENU");
    form = MakeForm(20, 20, 400, 300);
    view = new TKXPhotoView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, 400, 300);
    form->Show();
    Pump();
    // A program folder with the shipped pictures of the test programs' folder.
    for (const char* name : {"DownloadIcon.png", "PreLoader.swf"})
      std::filesystem::copy_file(UTF8Encode(controlstest::BinFolder()) + "Resource/" + name,
                                 program.Sub(std::string("Resource/") + name), ec);
    mgr = std::make_unique<TKVRResMgr>(18, TComPtr<IKVRResDispatcher>(), program.WPath());
    mgr->Catalog()->ShowMessage = [](const UnicodeString&) {};
    category = mgr->Catalog()->Types.Add()->Categorys.Add();
    category->Name = u"Nature";
  }
  void TearDown() override {
    updater.reset();
    mgr.reset();
    ControlsTest::TearDown();
  }
  std::error_code ec;
  testsupport::TTempFolder program{"lumivo-updater"};
  std::unique_ptr<TKVRResMgr> mgr;
  std::unique_ptr<TRQResViewUIUpdater> updater;
  TResCategory* category = nullptr;
  TForm* form = nullptr;
  TKXPhotoView* view = nullptr;
};

TEST_F(ResViewUIUpdaterTest, TheShippedSpinnerTextsAndIconAreUsed) {
  updater = std::make_unique<TRQResViewUIUpdater>(view, mgr.get());
  EXPECT_EQ(updater->LoadingText(), u"Loading...");
  EXPECT_EQ(updater->WaitingText(), u"Waiting...");
  EXPECT_TRUE(updater->HaveIcon());
  ASSERT_NE(updater->Preloader()->LoadedMovie(), nullptr);
  EXPECT_FALSE(updater->Preloader()->Visible());
  EXPECT_EQ(updater->Timer()->Interval(), 100u);
  EXPECT_EQ(updater->SpinnerBitmap()->Width(), 80);
  EXPECT_EQ(updater->SpinnerBitmap()->Height(), 60);
  // Every 100 ms the scene is painted into the spinner picture.
  TCanvas* spinner = updater->SpinnerBitmap()->Canvas();
  spinner->Brush()->SetColor(clLime);
  spinner->FillRect(TRect(0, 0, 80, 60));
  clock.Advance(100);
  Pump();
  EXPECT_NE(spinner->Pixels(2, 2), clLime);
}

TEST_F(ResViewUIUpdaterTest, TheOverlayIsDrawnOverAWaitingTemplate) {
  updater = std::make_unique<TRQResViewUIUpdater>(view, mgr.get());
  TResItem* item = category->Items.Add();
  item->PreviewFile = u"Lake.jpg";
  TKXPhotoItem* listItem = view->Items()->NewItem(-1);
  listItem->SetCaption(u"Lake");
  listItem->SetData(item);
  Pump();
  const TRect icon = listItem->DisplayRect(drIcon);
  ASSERT_GT(icon.Width(), 40);
  TBitmap target;
  target.SetSize(icon.Right + 10, icon.Bottom + 10);
  TCanvas* canvas = target.Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(TRect(0, 0, target.Width(), target.Height()));
  // No preview yet: the spinner with the loading text, and no thumbnail.
  bool defaultDraw = true;
  updater->CustomDrawItem(canvas, listItem, defaultDraw, false);
  EXPECT_TRUE(defaultDraw);  // only after painting
  updater->CustomDrawItem(canvas, listItem, defaultDraw, true);
  EXPECT_FALSE(defaultDraw);
  EXPECT_EQ(canvas->Pixels(icon.Left + 7, icon.Top + 2), clBlack);  // the spinner's frame
  EXPECT_EQ(canvas->Pixels(icon.Left + 2, icon.Top + 1), clWhite);
}

TEST_F(ResViewUIUpdaterTest, ProgressReachingItsTotalIsKeptAsNothingKnown) {
  updater = std::make_unique<TRQResViewUIUpdater>(view, mgr.get());
  struct Case {
    Int64 received, total, keptReceived, keptTotal;
  } cases[] = {{50, 200, 50, 200}, {200, 200, 0, 0}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    updater->SetProgress(c.received, c.total);
    EXPECT_EQ(updater->Progress(), std::make_pair(c.keptReceived, c.keptTotal));
  }
}

}  // namespace
