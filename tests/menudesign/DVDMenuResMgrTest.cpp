// The template library: its folders, categories and templates read from
// disk (a file that cannot be read skipped, the rest listed), custom
// template names, the default template choice, and the registration of
// downloaded templates.
#include "menudesign/DVDMenuResMgr.h"

#include <gtest/gtest.h>

#include "menudesign/MenuTemplateTestSupport.h"
#include "resources/downloads/KVRResMgr.h"
#include "core/CompanionTestSupport.h"
#include "core/WideFileUtils.h"

using namespace menutest;

namespace {

// The names in list order, with a star after each category whose Custom flag is set, so that one
// comparison checks order, names and flags together.
std::vector<std::string> NamesOf(const TDVDMenuResCatetoryList& list) {
  std::vector<std::string> names;
  for (TDVDMenuResCatetory* c : list) names.push_back(N(c->Name) + (c->Custom ? "*" : ""));
  return names;
}

std::vector<std::string> NamesOf(const TDVDMenuResList& list) {
  std::vector<std::string> names;
  for (TDVDMenuRes* t : list) names.push_back(N(t->Name));
  return names;
}

// ---- Folders -----------------------------------------------------------------------------------
TEST(MenuTemplateLibrary, FoldersByKindAndAspect) {
  TMenuLibraryFixture lib;
  TDVDMenuResMgr mgr(lib.Places());
  // The failed load does not stop the lookups below: they still answer with paths under MenuRes.
  EXPECT_FALSE(mgr.LoadCategories(lib.W("MenuRes/Template")));  // no Template folder: no categories
  const UnicodeString root = lib.W("MenuRes/");
  // The folders are relative to MenuRes and spelt as the manager expects them on disk: PrveBtn is
  // the usual name here, and PrevBtn the fallback of the next test.
  struct Case {
    TMenuResourceKind kind;
    const char* folder;
  } cases[] = {
      {TMenuResourceKind::Background, "BackGround/Aspect43/"}, {TMenuResourceKind::Frames, "Frames/"},
      {TMenuResourceKind::PrevButton, "PrveBtn/"},             {TMenuResourceKind::NextButton, "NextBtn/"},
      {TMenuResourceKind::PlayButton, "PlayBtn/"},             {TMenuResourceKind::ReturnButton, "ReturnBtn/"},
      {TMenuResourceKind::ThumbButtons, "BtnThuml/"},          {TMenuResourceKind::MenuButtons, "MenuButtons/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mgr.GetResourceFolder(c.kind), root + UTF8ToString(c.folder)) << c.folder;
  EXPECT_EQ(mgr.GetResourceFolder(TMenuResourceKind::None), u"");
  // The folder follows Aspect at the time of the call, with no new load in between: the table
  // above got Aspect43 before Aspect was set, 1 gives Aspect169, and 2 gives BackGround itself.
  mgr.Aspect = 1;
  EXPECT_EQ(mgr.GetResourceFolder(TMenuResourceKind::Background), root + u"BackGround/Aspect169/");
  mgr.Aspect = 2;
  EXPECT_EQ(mgr.GetResourceFolder(TMenuResourceKind::Background), root + u"BackGround/");
}

TEST(MenuTemplateLibrary, FallbackFoldersWhenTheUsualOnesAreMissing) {
  TMenuLibraryFixture lib("PrevBtn");
  // With Aspect169 gone, Aspect 1 has no folder of its own and falls back to BackGround. The
  // folder goes before the manager is made, so a removal after loading is not covered here.
  std::filesystem::remove_all(lib.Sys("MenuRes/BackGround/Aspect169"));
  TDVDMenuResMgr mgr(lib.Places());
  mgr.LoadCategories(lib.W("MenuRes/Template"));
  EXPECT_EQ(mgr.GetResourceFolder(TMenuResourceKind::PrevButton), lib.W("MenuRes/PrevBtn/"));
  mgr.Aspect = 1;
  EXPECT_EQ(mgr.GetResourceFolder(TMenuResourceKind::Background), lib.W("MenuRes/BackGround/"));
}

// ---- Categories and templates ------------------------------------------------------------------
TEST(MenuTemplateLibrary, CategoriesInNameOrderAndTheCustomFolder) {
  TMenuLibraryFixture lib;
  // The folders are made out of name order, so a sorted list cannot come about by chance. The
  // order ignores case: custom belongs between Baby and Nature, where a comparison of bytes would
  // put it after Simple.
  for (const char* name : {"Simple", "Baby", "custom", "Nature"}) lib.Write(std::string("MenuRes/Template/") + name + "/x.txt", "");
  lib.Write("MenuRes/Template/readme.txt", "not a category");
  TDVDMenuResMgr mgr(lib.Places());
  EXPECT_TRUE(mgr.LoadLibrary());
  // "custom" is flagged, but the user's "Custom" is a category of its own.
  EXPECT_EQ(NamesOf(mgr.Categories()), (std::vector<std::string>{"Baby", "custom*", "Nature", "Simple", "Custom*"}));
  // Taken by place and not by name: lookups ignore case, as SIMPLE below shows, so a search for
  // Custom could stop at the library's custom at place 1. The user's category comes after the
  // sorted ones.
  TDVDMenuResCatetory* custom = mgr.Categories().Items(4);
  EXPECT_EQ(custom->Folder, lib.W("Documents/Custom Template/"));
  EXPECT_EQ(mgr.GetDefaults()->CustomFolder, lib.W("Documents/Custom Template/"));
  EXPECT_EQ(mgr.Categories().FindByName(u"SIMPLE"), mgr.Categories().Items(3));
  EXPECT_EQ(mgr.Categories().IndexOfName(u"Travel"), -1);
  // A category with no templates folder of its own: empty.
  EXPECT_FALSE(custom->LoadTemplates());
  EXPECT_EQ(custom->Templates.Count(), 0);
}

TEST(MenuTemplateLibrary, AnUnreadableTemplateIsSkippedAndTheRestListed) {
  TMenuLibraryFixture lib;
  // The capture has to be in place before LoadTemplates runs, since that is when the unreadable
  // file is reported.
  comptest::LogCapture log;
  ASSERT_TRUE(log.Active());
  lib.Write("MenuRes/Template/Simple/Aqua.ini", TMenuLibraryFixture::UsableIni());
  // A well-formed file with a value that is no colour. Its name falls between Aqua and Coral, so
  // Coral in the list shows that reading went on after the failure.
  lib.Write("MenuRes/Template/Simple/Broken.ini", "[Version]\nVer=1\n[Background]\nfocus_color=very yellow\n");
  lib.Write("MenuRes/Template/Simple/Coral.ini", TMenuLibraryFixture::UsableIni());
  lib.Write("MenuRes/Template/Simple/notes.txt", "not a template");
  TDVDMenuResMgr mgr(lib.Places());
  mgr.LoadLibrary();
  TDVDMenuResCatetory* simple = mgr.Categories().FindByName(u"Simple");
  ASSERT_NE(simple, nullptr);
  // True although one file was skipped: a single bad template does not make the category's load
  // fail.
  EXPECT_TRUE(simple->LoadTemplates());
  EXPECT_EQ(NamesOf(simple->Templates), (std::vector<std::string>{"Aqua", "Coral"}));
  EXPECT_EQ(simple->Templates.Items(0)->Category(), simple);
  EXPECT_TRUE(log.Contains("Broken.ini cannot be read"));

  // Read again from disk, not appended.
  lib.Write("MenuRes/Template/Simple/Dune.ini", TMenuLibraryFixture::UsableIni());
  // Once the templates are read, EnsureRead leaves them alone: Dune.ini is on disk by now, but the
  // count stays 2 until Reload.
  simple->EnsureRead();
  EXPECT_EQ(simple->Templates.Count(), 2);
  EXPECT_TRUE(simple->Reload());
  EXPECT_EQ(NamesOf(simple->Templates), (std::vector<std::string>{"Aqua", "Coral", "Dune"}));
  EXPECT_EQ(simple->Templates.IndexOfName(u"coral"), 1);
  simple->Templates.Remove(simple->Templates.FindByName(u"AQUA"));
  EXPECT_EQ(NamesOf(simple->Templates), (std::vector<std::string>{"Coral", "Dune"}));
}

// ---- Custom templates --------------------------------------------------------------------------
TEST(MenuTemplateLibrary, CustomNamesTakeTheFirstFreeNumber) {
  TMenuLibraryFixture lib;
  TDVDMenuResMgr mgr(lib.Places());
  mgr.LoadLibrary();
  // The number comes from the files on disk at each call. None gives 0; Custom0 and Custom1 give
  // 2; with Custom0 deleted the gap is filled, so the answer is 0 again and not one past the
  // highest. Empty files count as taken too.
  EXPECT_EQ(mgr.NextCustomName(), u"Custom0.ini");
  lib.Write("Documents/Custom Template/Custom0.ini", "");
  lib.Write("Documents/Custom Template/Custom1.ini", "");
  EXPECT_EQ(mgr.NextCustomName(), u"Custom2.ini");
  std::filesystem::remove(lib.Sys("Documents/Custom Template/Custom0.ini"));
  EXPECT_EQ(mgr.NextCustomName(), u"Custom0.ini");

  TDVDMenuRes* made = mgr.NewCustomTemplate();
  ASSERT_NE(made, nullptr);
  // A new custom template keeps the extension in its name, unlike one read from disk, which is
  // called Aqua and not Aqua.ini.
  EXPECT_EQ(made->Name, u"Custom0.ini");
  EXPECT_EQ(made->FileName, lib.W("Documents/Custom Template/Custom0.ini"));
  EXPECT_EQ(made->Category(), mgr.GetCustomCategory());
  // The new template alone: Custom1.ini is still in the folder but is not in this list.
  EXPECT_EQ(mgr.GetCustomCategory()->Templates.Count(), 1);
  EXPECT_FALSE(WideFileExists(made->FileName));  // nothing written yet
}

TEST(MenuTemplateLibrary, WithoutACustomCategoryOneIsMadeButNotListed) {
  TMenuLibraryFixture lib;
  lib.Write("MenuRes/Template/Simple/x.txt", "");
  TDVDMenuResMgr mgr(lib.Places());
  // LoadCategories and not LoadLibrary: the user's own Custom folder is not added, which leaves
  // Simple as the one category listed.
  mgr.LoadCategories(lib.W("MenuRes/Template"));
  TDVDMenuResCatetory* custom = mgr.GetCustomCategory();
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->Name, u"Custom");
  EXPECT_EQ(custom->Folder, lib.W("MenuRes/Template/Custom/"));
  // Made on the first request and kept: a second call answers with the same object, so pointers to
  // it stay good between calls.
  EXPECT_EQ(mgr.GetCustomCategory(), custom);
  EXPECT_EQ(mgr.Categories().Count(), 1);
}

// ---- The default template ------------------------------------------------------------------
class DefaultTemplate : public ::testing::Test {
protected:
  // The fixture's members are built before SetUp runs, so mgr exists before these files do. Each
  // test therefore calls LoadLibrary itself before it asks for anything.
  void SetUp() override {
    lib.Write("MenuRes/KVRTemplate.cfg",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml><Version Ver=\"1\"/>"
              "<CONFIG DEFAULT_TEMPLATE_PATH=\"Template\\Simple\\Aqua.ini\"/></xml>\n");
    lib.Write("MenuRes/Template/Simple/Aqua.ini", TMenuLibraryFixture::UsableIni());
    // Of the two templates written here, Fern.ini is the one that names this picture by its text
    // below, so a test can spoil Fern by deleting it.
    lib.Write("MenuRes/Frames/leaf.png", "picture");
    lib.Write("MenuRes/Template/Nature/Fern.ini",
              "[Version]\nVer=1\n[Background]\nbkgnd_path=back.jpg\n[Frame]\nframe_num=1\nframe0_path=leaf.png\n"
              "frame0_pos=1,1,1,1\n[Buttons]\nprivbtn_path=prev.png\nprivbtn_pos=1,2,3,4\nnextbtn_path=next.png\n"
              "nextbtn_pos=5,6,7,8\nplaybtn_path=play.png\nplaybtn_pos=9,10,11,12\n");
  }
  // Reads the stored setting itself, empty if there is none, so that the tests notice a choice
  // changed in memory but not saved.
  UnicodeString Stored() { return lib.Settings().GetString(u"CONFIG", u"DEFAULT_TEMPLATE_PATH", u""); }

  // Declared before mgr, which is built from its places; members are destroyed in reverse, so the
  // library also outlives the manager.
  TMenuLibraryFixture lib;
  TDVDMenuResMgr mgr{lib.Places()};
};

TEST_F(DefaultTemplate, FactoryChoiceUntilTheUserChoosesAUsableOne) {
  const UnicodeString factory = lib.W("MenuRes/Template/Simple/Aqua.ini");
  const UnicodeString fern = lib.W("MenuRes/Template/Nature/Fern.ini");
  mgr.LoadLibrary();
  EXPECT_EQ(mgr.GetDefaults()->CurrentTemplate, factory);
  // Loading alone stores the factory choice when the user has made none. The relative
  // Template\Simple\Aqua.ini of the settings file has become a full path with forward slashes.
  EXPECT_EQ(Stored(), factory);

  mgr.SetDefaultTemplate(fern);
  EXPECT_EQ(Stored(), fern);
  EXPECT_EQ(mgr.GetDefaultTemplatePath(), fern);
  EXPECT_EQ(mgr.GetDefaults()->CurrentTemplate, fern);
  const std::unique_ptr<TDVDMenuRes> loaded = mgr.LoadDefaultTemplate();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Name, u"Fern");

  // Its frame picture deleted: the factory choice again, stored over it.
  std::filesystem::remove(lib.Sys("MenuRes/Frames/leaf.png"));
  // Asking for the path is more than a read: it checks the stored template's files and, if one is
  // gone, writes the factory path over the setting. Stored() must therefore be looked at after
  // this call.
  EXPECT_EQ(mgr.GetDefaultTemplatePath(), factory);
  EXPECT_EQ(Stored(), factory);
}

TEST_F(DefaultTemplate, UnusableTemplates) {
  mgr.LoadLibrary();
  // Changes the first match in a copy, so the usable text stays whole for the next case. If the
  // text to replace is not found, string::replace throws, and a changed fixture cannot quietly
  // turn a spoiled case into a usable one.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string usable = TMenuLibraryFixture::UsableIni();
  // The spoiled cases keep to values that can be read, so each still loads. With frame_num=0 the
  // lines describing the frames stay in the text, and it is the number that counts.
  struct Case {
    const char* name;
    std::string text;
    bool usable;
  } cases[] = {
      {"usable", usable, true},
      {"no frames", replaced(usable, "frame_num=2", "frame_num=0"), false},
      {"no play button", replaced(usable, "playbtn_path=play.png", "playbtn_path="), false},
      {"missing play picture", replaced(usable, "play.png", "gone.png"), false},
      {"missing frame picture", replaced(usable, "frame1_path=frame.png", "frame1_path=gone.png"), false},
      {"missing background", TMenuLibraryFixture::UsableIni("", "gone.jpg"), false},
  };
  for (const Case& c : cases) {
    lib.Write("t.ini", c.text);
    const std::unique_ptr<TDVDMenuRes> tpl = mgr.LoadTemplateFile(lib.W("t.ini"));
    // Loading and usability are separate questions: a missing picture still gives a template,
    // while a value that cannot be read, as in the last lines of this test, gives null.
    ASSERT_NE(tpl, nullptr) << c.name;
    EXPECT_EQ(mgr.IsTemplateUsable(tpl.get()), c.usable) << c.name;
  }
  // Null is accepted and counts as unusable, so the result of a failed load can be passed straight
  // in.
  EXPECT_FALSE(mgr.IsTemplateUsable(nullptr));
  lib.Write("t.ini", "[Version]\nVer=1\n[Background]\nbkgnd_color=no colour\n");
  EXPECT_EQ(mgr.LoadTemplateFile(lib.W("t.ini")), nullptr);
}

TEST_F(DefaultTemplate, CustomTemplatesFindTheirBackgroundInTheCustomFolder) {
  mgr.LoadLibrary();
  TDVDMenuRes* made = mgr.NewCustomTemplate();
  // A bare file name with no folder: where it is looked for depends on the template being a custom
  // one. The frame and buttons below get full paths to files the library has, which leaves the
  // background as the one thing missing.
  made->BackgroundName = u"own.jpg";
  auto frame = std::make_unique<TDVDMenuResFrame>(made);
  frame->PicturePath = lib.W("MenuRes/Frames/frame.png");
  made->Items().Add(std::move(frame));
  for (auto [kind, file] : {std::pair{TMenuButtonKind::Prev, "PrveBtn/prev.png"}, {TMenuButtonKind::Next, "NextBtn/next.png"},
                            {TMenuButtonKind::Play, "PlayBtn/play.png"}}) {
    auto button = std::make_unique<TDVDMenuResButton>(made);
    button->ButtonKind = kind;
    button->PicturePath = lib.W(std::string("MenuRes/") + file);
    made->Items().Add(std::move(button));
  }
  made->SaveToFile(made->FileName);
  // Judged after a round trip through the file, so what SaveToFile writes must be enough to find
  // every picture again.
  const std::unique_ptr<TDVDMenuRes> back = mgr.LoadTemplateFile(made->FileName);
  EXPECT_FALSE(mgr.IsTemplateUsable(back.get()));
  // The same loaded template turns usable once the file appears, so the check looks at the disk on
  // each call. The content is plain text and no JPEG: the file has to exist, not to decode.
  lib.Write("Documents/Custom Template/own.jpg", "picture");
  EXPECT_TRUE(mgr.IsTemplateUsable(back.get()));
}

TEST(MenuTemplateLibrary, FactoryDefaultWithoutItsSettingsFile) {
  TMenuLibraryFixture lib;
  TDVDMenuResMgr mgr(lib.Places());
  // Without the settings file the answer is the MenuRes folder and not an empty text, so a caller
  // cannot take a non-empty answer for a template file.
  EXPECT_EQ(mgr.ReadFactoryDefaultTemplate(), lib.W("MenuRes/"));
  // A factory path leading out of the library is refused too.
  lib.Write("MenuRes/KVRTemplate.cfg",
            "<?xml version=\"1.0\"?>\n<xml><CONFIG DEFAULT_TEMPLATE_PATH=\"../../elsewhere.ini\"/></xml>\n");
  // From MenuRes the two steps up would leave the library, so the answer is the same as with no
  // settings file at all.
  EXPECT_EQ(mgr.ReadFactoryDefaultTemplate(), lib.W("MenuRes/"));
}

// ---- Downloaded templates ----------------------------------------------------------------------
TEST(MenuTemplateLibrary, DownloadedTemplatesAreRegisteredInTheirCategory) {
  TMenuLibraryFixture lib;
  lib.Write("MenuRes/Template/Occasions/Party.ini", TMenuLibraryFixture::UsableIni());
  lib.Write("MenuRes/Template/Occasions/Happy Mother's Day.ini", TMenuLibraryFixture::UsableIni());
  lib.Write("MenuRes/Template/Occasions/Spoilt.ini", "[Version]\nVer=1\n[Background]\nfill_color=??\n");
  TDVDMenuResMgr mgr(lib.Places());
  mgr.LoadLibrary();
  IMenuTemplateRegistry& registry = mgr.Registry();
  EXPECT_TRUE(registry.HasCategory(u"occasions"));
  EXPECT_FALSE(registry.HasCategory(u"Travel"));
  registry.AddTemplate(u"Occasions", u"Happy Mother's Day", lib.W("MenuRes/Template/Occasions/Happy Mother's Day.ini"));
  registry.AddTemplate(u"Occasions", u"Spoilt", lib.W("MenuRes/Template/Occasions/Spoilt.ini"));
  // No category is called Travel, and registering does not create one: Party ends up in no list,
  // although its file is good.
  registry.AddTemplate(u"Travel", u"Party", lib.W("MenuRes/Template/Occasions/Party.ini"));
  EXPECT_TRUE(registry.HasTemplate(u"Occasions", u"HAPPY MOTHER'S DAY"));
  EXPECT_FALSE(registry.HasTemplate(u"Occasions", u"Spoilt"));
  TDVDMenuResCatetory* occasions = mgr.Categories().FindByName(u"Occasions");
  // Party.ini lies in the same folder, yet the count is 1: registering adds the one template named
  // and does not read the folder.
  ASSERT_EQ(occasions->Templates.Count(), 1);
  EXPECT_EQ(occasions->Templates.Items(0)->Category(), occasions);
  EXPECT_TRUE(mgr.IsTemplateUsable(occasions->Templates.Items(0)));

  // Through the downloads' own lookup: by catalogue category, then group.
  TResItem item(nullptr);
  // Only the group is set, so it alone decides: Birthday leads to Occasions, a category the
  // registry has.
  item.GroupName = u"Birthday";
  EXPECT_EQ(FindMenuResCategory(item, registry), u"Occasions");
}

}  // namespace
