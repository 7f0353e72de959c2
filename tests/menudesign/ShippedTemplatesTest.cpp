// The shipped template library as the program finds it beside the
// executable: every template readable and usable at both aspects, the
// factory default among them, a motion background, and every catalogue
// entry pointing at an installed template with its preview.
#include <gtest/gtest.h>

#include <filesystem>

#include "menudesign/DVDMenuResMgr.h"
#include "menudesign/MenuTemplateTestSupport.h"
#include "resources/downloads/KVRResMgr.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/WideFileUtils.h"

using namespace menutest;

namespace {

class ShippedTemplates : public ::testing::Test {
protected:
  void SetUp() override {
    places.ProgramFolder = UTF8ToString(comptest::BuildBinFolder()) + u"/";
    places.DocumentsFolder = scratch.WPath() + u"/";
    places.UserSettings = nullptr;
    InitComMgr();  // the settings store reads the template settings file
  }
  void TearDown() override {
    FreeComMgr();
    FreeNvLogLibrary();
  }
  testsupport::TTempFolder scratch{"lumivo-shipped"};
  TMenuLibraryPlaces places;
};

TEST_F(ShippedTemplates, EveryTemplateIsUsableAtBothAspects) {
  TDVDMenuResMgr mgr(places);
  ASSERT_TRUE(mgr.LoadLibrary());
  int categories = 0, templates = 0, motion = 0;
  for (TDVDMenuResCatetory* category : mgr.Categories()) {
    if (category->Custom) continue;
    ++categories;
    category->LoadTemplates();
    EXPECT_GE(category->Templates.Count(), 2) << N(category->Name);
    for (TDVDMenuRes* tpl : category->Templates) {
      ++templates;
      SCOPED_TRACE(N(tpl->Name));
      EXPECT_GE(tpl->GetFrameCount(), 2);
      EXPECT_LE(tpl->GetFrameCount(), 6);
      EXPECT_TRUE(WideFileExists(tpl->PreviewPath));
      for (Byte aspect : {Byte(0), Byte(1)}) {
        mgr.Aspect = aspect;
        EXPECT_TRUE(mgr.IsTemplateUsable(tpl)) << int(aspect);
        EXPECT_NE(tpl->GetBackgroundFile().find(aspect ? u"Aspect169" : u"Aspect43"), UnicodeString::npos);
        if (WideFileExists(WideChangeFileExt(tpl->GetBackgroundFile(), u".avi"))) ++motion;
      }
      // The previous, next and play buttons are of a style the Button Style
      // tab offers: its thumbnail has their picture's name.
      for (TMenuButtonKind kind : {TMenuButtonKind::Prev, TMenuButtonKind::Next, TMenuButtonKind::Play}) {
        const TDVDMenuResButton* button = tpl->FindButton(kind);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(WideFileExists(button->GetResourceFolder(true) + WideExtractFileName(button->PicturePath)));
      }
    }
  }
  EXPECT_GE(categories, 6);
  EXPECT_GE(templates, 12);
  EXPECT_EQ(motion, 6);  // the three dynamic templates, both aspects
  EXPECT_TRUE(WideFileExists(places.ProgramFolder + u"Resource/Default.mp3"));

  const std::unique_ptr<TDVDMenuRes> factory = mgr.LoadDefaultTemplate();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->Name, u"Simple Blue");
  EXPECT_TRUE(mgr.IsTemplateUsable(factory.get()));
}

// Each style the Button Style tab shows changes the previous, next and play
// buttons alike: the thumbnail's name is a picture in each of their folders.
TEST_F(ShippedTemplates, EveryButtonStyleHasItsPreviousNextAndPlayPictures) {
  TDVDMenuResMgr mgr(places);
  ASSERT_TRUE(mgr.LoadLibrary());
  const UnicodeString thumbnails = mgr.GetResourceFolder(TMenuResourceKind::ThumbButtons);
  int styles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(UTF8Encode(thumbnails))) {
    ++styles;
    const UnicodeString name = UTF8ToString(entry.path().filename().string());
    SCOPED_TRACE(N(name));
    for (TMenuResourceKind kind : {TMenuResourceKind::PrevButton, TMenuResourceKind::NextButton,
                                   TMenuResourceKind::PlayButton})
      EXPECT_TRUE(WideFileExists(mgr.GetResourceFolder(kind) + name));
  }
  EXPECT_GE(styles, 6);
}

TEST_F(ShippedTemplates, CatalogueEntriesAreInstalledTemplates) {
  TDVDMenuResMgr mgr(places);
  mgr.LoadLibrary();
  TResMgr catalogue(places.ProgramFolder);
  catalogue.LoadCatalog();
  int items = 0;
  for (TResType* type : catalogue.Types)
    for (TResCategory* category : type->Categorys)
      for (TResItem* item : category->Items) {
        ++items;
        SCOPED_TRACE(N(item->Name));
        EXPECT_EQ(item->GetState(), 4);
        TMenuResRealPath paths(item);
        EXPECT_TRUE(WideFileExists(paths.GetPreviewPath()));
        EXPECT_TRUE(WideFileExists(paths.GetIniPath()));
        // The designer finds the item's template in its category by name.
        const UnicodeString folder = FindMenuResCategory(*item, mgr.Registry());
        TDVDMenuResCatetory* local = mgr.Categories().FindByName(folder);
        ASSERT_NE(local, nullptr);
        local->EnsureRead();
        EXPECT_NE(local->Templates.FindByName(item->Name), nullptr);
      }
  EXPECT_GE(items, 12);
}

}  // namespace
