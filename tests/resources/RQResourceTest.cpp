// The installed resource library's reader on small library trees.
#include "resources/RQResource.h"

#include "ResourceTestSupport.h"
#include "core/CompanionTestSupport.h"

namespace restest {
namespace {

// Tests write a tree under Tree() and then open a reader on it. WriteLibrary lays down the common
// tree, and a test adds, replaces or removes single files around it to reach its own case.
class RQResourceTest : public ResourceTest {
protected:
  // A library: captions, the catalogues of the default agent, item files.
  void WriteLibrary(const std::string& agent) {
    const std::string r = Tree();
    // The agent reaches only AgentID: the catalogues below go into folder 0 whatever it is, so a
    // library for agent "5" starts without a catalogue of its own. ArtWord has no entry, which is
    // why the caption test expects it empty.
    WriteFile(r, "Resource/Setup.ini",
              "[Setup]\nLanguageID=1033\nAgentID=" + agent +
                  "\n[Resource]\nDecorations=Resource/Decor\nClipArt=Resource/Decor/ClipArt\n"
                  "IntroEnd=Resource/Titles\nThemes=Resource/Themes\n");
    const std::string lang = "Resource/1033/";
    // The keys animals and Animals differ only in case and stand in this order on purpose:
    // "Beasts" must win over "Second". Blank has an entry without text, which is a different case
    // from a name with no entry at all.
    WriteFile(r, lang + "LangClipart.xml",
              "<Lang><Rock_._Roll>Rock and Roll</Rock_._Roll><animals>Beasts</animals><Animals>Second</Animals>"
              "<Funny>Fun</Funny><Blank></Blank><Tom-s_Cat>Tom's own cat</Tom-s_Cat></Lang>");
    // Repeats a key of the clip art table with another caption, so a lookup that let later tables
    // overwrite earlier ones would answer "Later table".
    WriteFile(r, lang + "LangEffect.xml", "<Lang><Snow>Snowfall</Snow><Rock_._Roll>Later table</Rock_._Roll></Lang>");
    // These captions hold a "\" and a ":" so that the sound view has something to cut off.
    WriteFile(r, lang + "LangSound.xml", "<Lang><Tune>Music\\Happy</Tune><Bell>Sounds:Ring</Bell></Lang>");
    WriteFile(r, lang + "LangIntroCredit.xml", "<Lang><Opening>Grand opening</Opening></Lang>");
    WriteFile(r, lang + "LangTextEffect.xml", "<Lang/>");
    const std::string cat = "Resource/Decor/1033/0/";
    // The entry for language 2052 comes first, so taking the first list instead of the one named
    // by LanguageID would pick the wrong captions. Dog's path uses a backslash and Cat's a slash.
    // Weird is listed like the others but is not one of the known groups.
    WriteFile(r, cat + "Cliparts.xml",
              "<Cliparts><Language><L Name='2052'><G Caption='Others' Name='Others'/></L>"
              "<L Name='1033'><G Caption='Animals' Name='Animals'/><G Caption='Funny' Name='Funny'/>"
              "<G Caption='Weird' Name='Weird'/></L></Language>"
              "<Folder><Groups>"
              "<G Name='Animals'><I Path='ClipArt/Animals' Name='Cat'/><I Path='ClipArt\\Animals' Name='Dog'/></G>"
              "<G Name='Environment'/><G Name='Festival'/>"
              "<G Name='Funny'><I Path='ClipArt/Funny' Name='Clown'/></G><G Name='Others'/>"
              "<G Name='Weird'><I Path='ClipArt/Weird' Name='Blob'/></G>"
              "</Groups></Folder></Cliparts>");
    WriteFile(r, cat + "Effects.xml",
              "<Effects><Folder><Items><I Path='Effect' Name='Snow'/><I Path='Effect' Name='Rain'/></Items></Folder></Effects>");
    // Gone has neither a caption nor a file, so it must not turn up in the sound view.
    WriteFile(r, cat + "Sounds.xml",
              "<Sounds><Folder><Items><I Path='Music' Name='Tune'/><I Path='Music' Name='Bell'/>"
              "<I Path='Music' Name='Gone'/></Items></Folder></Sounds>");
    // Of the clip art only Cat and Blob get a picture. Dog and Clown stay without one, which
    // leaves Animals with one usable item and Funny with none.
    WriteFile(r, "Resource/Decor/ClipArt/Animals/Cat.jpg", "x");
    WriteFile(r, "Resource/Decor/ClipArt/Weird/Blob.jpg", "x");
    WriteFile(r, "Resource/Decor/Effect/Snow.jpg", "x");
    WriteFile(r, "Resource/Decor/Music/Tune.mp3", "x");
    WriteFile(r, "Resource/Decor/Music/Bell.mp3", "x");
  }
  TRQResource Open() { return TRQResource(UTF8ToString(Tree() + "/Resource/Setup.ini"), UTF8ToString(Tree())); }
};

TEST_F(RQResourceTest, CaptionsByKeyFirstEntryWinsAnyCase) {
  WriteLibrary("0");
  TRQResource res = Open();
  const struct {
    const char16_t* name;
    const char* caption;
  } cases[] = {
      {u"Rock & Roll", "Rock and Roll"},  // blank and "&" written in the key, the first table wins
      {u"ROCK & roll", "Rock and Roll"},  // keys compare without regard to case
      {u"Animals", "Beasts"},             // the first of two keys that differ in case
      {u"Tom's Cat", "Tom's own cat"},    // "'" written "-"
      {u"Blank", "Blank"},                // an empty caption gives the name
      {u"Missing Thing", "Missing Thing"},
      {u"Snow", "Snowfall"},
  };
  for (const auto& c : cases) EXPECT_EQ(N(res.GetCaption(c.name)), c.caption) << N(c.name);
  // The list keeps the key as it is written in the file; the translation of "&" and blanks belongs
  // to the lookup, not to the stored entry.
  EXPECT_EQ(N(res.Captions().Strings(0)), "Rock_._Roll=Rock and Roll");
  EXPECT_EQ(N(res.LanguageID), "1033");
  EXPECT_EQ(N(res.Themes), "Resource/Themes");
  EXPECT_EQ(N(res.ArtWord), "");
}

TEST_F(RQResourceTest, WithoutSetupFileTheErrorIsLoggedAndNamesStay) {
  comptest::LogCapture log;
  TRQResource res(UTF8ToString(Tree() + "/Resource/Setup.ini"));
  EXPECT_EQ(N(res.GetCaption(u"Rock & Roll")), "Rock & Roll");
  EXPECT_EQ(N(res.LanguageID), "");
  EXPECT_EQ(N(res.ReadAgentID()), "");
  EXPECT_EQ(res.Captions().Count(), 0);
  if (log.Active()) { EXPECT_TRUE(log.Contains("Resource XML File not exists!")); }
}

TEST_F(RQResourceTest, CataloguesOfTheAgentElseOfTheDefaultAgent) {
  WriteLibrary("5");
  const std::string decor = Tree() + "/Resource/Decor/1033/";
  {
    // Agent 5 has no folder yet, so the path falls back to folder 0.
    TRQResource res = Open();
    EXPECT_EQ(N(res.GetCatalogPath(u"Effects.xml")), decor + "0/Effects.xml");
  }
  WriteFile(Tree(), "Resource/Decor/1033/5/Effects.xml", "<E/>");
  TRQResource res = Open();
  EXPECT_EQ(N(res.GetCatalogPath(u"Effects.xml")), decor + "5/Effects.xml");
  // The fallback is decided for each catalogue file by itself: agent 5 now has Effects.xml, yet
  // Sounds.xml still comes from folder 0.
  EXPECT_EQ(N(res.GetCatalogPath(u"Sounds.xml")), decor + "0/Sounds.xml");
}

TEST_F(RQResourceTest, IntroEndCatalogueFallsBackToTheDecorationsFolder) {
  const std::string titles = "Resource/Titles/1033/0/IntroEnd.xml";
  const std::string decor = "Resource/Decor/1033/0/IntroEnd.xml";
  const std::string catalogue =
      "<T><Folder><Items><I Path='Intro' Name='Opening'/><I Path='Intro' Name='Closing'/></Items></Folder></T>";
  const struct {
    const char* agent;
    std::string file;
    std::string found;
  } cases[] = {
      {"0", titles, titles},  // the titles' own folder for the agent
      {"5", titles, decor},   // agent 5 has no titles folder: the decorations' default agent
      {"5", decor, decor},
      {"0", decor, decor},
  };
  for (const auto& c : cases) {
    // Without this, the titles catalogue of the first case would still be there in the last one,
    // where agent 0 would find it before the decorations' file.
    std::filesystem::remove_all(Tree());
    WriteLibrary(c.agent);
    WriteFile(Tree(), c.file, catalogue);
    // The picture lies only under the titles folder. Items are looked up there even when the
    // catalogue itself was found in the decorations folder, as the third and fourth cases show.
    WriteFile(Tree(), "Resource/Titles/Intro/Opening.png", "x");
    TRQResource res = Open();
    EXPECT_EQ(N(res.GetIntroEndCatalogPath()), Tree() + "/" + c.found) << c.agent << " " << c.file;
    // In the second case the expected path names a file that was not written, so there is no
    // catalogue to fill a view from.
    if (c.file != c.found) continue;
    TMemoryResourceList view;
    res.FillIntroCreditView(view);
    // Closing is in the catalogue too, but it has no picture and is dropped.
    EXPECT_EQ(view.Captions(), std::vector<std::string>{"Grand opening"});
    EXPECT_EQ(N(view.Items[0].FileName), Tree() + "/Resource/Titles/Intro/Opening.png");
  }
}

TEST_F(RQResourceTest, EffectAndSoundViewsListItemsWhoseFilesExist) {
  WriteLibrary("0");
  TRQResource res = Open();
  TMemoryResourceList effects;
  // An entry from an earlier fill: the view must be emptied before the new items go in.
  effects.Items.push_back({u"stale", {}, {}});
  res.FillEffectView(effects);
  EXPECT_EQ(effects.Captions(), std::vector<std::string>{"Snowfall"});
  EXPECT_EQ(N(effects.Items[0].FileName), Tree() + "/Resource/Decor/Effect/Snow.jpg");
  // Depth back at 0 means that each update bracket opened on the list during the fill was closed
  // again.
  EXPECT_EQ(effects.Depth, 0);

  TMemoryResourceList sounds;
  res.FillSoundView(sounds);
  // The caption after its last "\" or ":"; every item shows the music picture.
  EXPECT_EQ(sounds.Captions(), (std::vector<std::string>{"Happy", "Ring"}));
  EXPECT_EQ(N(sounds.Items[0].FileName), Tree() + "/Resource/Decor/Music/Tune.mp3");
  EXPECT_EQ(N(sounds.Items[1].Thumbnail), Tree() + "/Resource/Music.png");
  EXPECT_EQ(sounds.Depth, 0);
}

TEST_F(RQResourceTest, ClipArtModesGroupsAndMissingPictures) {
  WriteLibrary("0");
  TRQResource res = Open();
  TMemoryResourceList all;
  res.FillClipArtView(1, UnicodeString(), all);
  EXPECT_TRUE(all.GroupView);
  // Headings of the known groups (Funny's kept though its picture is missing);
  // the unknown group is left out, as are items without a picture.
  EXPECT_EQ(all.Headings(), (std::vector<std::string>{"0:Beasts", "3:Fun"}));
  EXPECT_EQ(all.Captions(), std::vector<std::string>{"Cat"});
  EXPECT_EQ(all.Items[0].GroupId, 0);
  EXPECT_EQ(all.Depth, 0);

  TMemoryResourceList one;
  // Mode 2 takes a single group by its caption. Blanks around the name and its case do not count,
  // so "  BEASTS " finds the group Animals, captioned "Beasts".
  res.FillClipArtView(2, u"  BEASTS ", one);
  EXPECT_FALSE(one.GroupView);
  EXPECT_TRUE(one.Groups.empty());
  EXPECT_EQ(one.Captions(), std::vector<std::string>{"Cat"});
  EXPECT_EQ(N(one.Items[0].FileName), Tree() + "/Resource/Decor/ClipArt/Animals/Cat.jpg");

  TMemoryResourceList none;
  res.FillClipArtView(2, u"Nothing", none);
  EXPECT_TRUE(none.Items.empty());

  TStringList categories;
  res.ListClipArtCategories(categories);
  // The category list differs from the headings above: Weird appears under its own name, having no
  // caption, while Funny, without any existing picture, is absent.
  EXPECT_EQ(N(categories.Text()), "Beasts\r\nWeird\r\n");

  Integer index = 7;
  EXPECT_TRUE(TRQResource::ClipArtGroupIndex(u"Funny", index));
  EXPECT_EQ(index, 3);
  // The match is exact in case, and a miss overwrites the index with -1 instead of leaving the 3
  // from the call before.
  EXPECT_FALSE(TRQResource::ClipArtGroupIndex(u"funny", index));
  EXPECT_EQ(index, -1);
}

TEST_F(RQResourceTest, BrokenCatalogueRaisesAndLeavesNoOpenBracket) {
  WriteLibrary("0");
  // Folder is never closed, so parsing fails in the middle of the fill. The list must still come
  // out with its brackets balanced, or a real view would stay locked.
  WriteFile(Tree(), "Resource/Decor/1033/0/Effects.xml", "<Effects><Folder></Effects>");
  TRQResource res = Open();
  TMemoryResourceList view;
  EXPECT_THROW(res.FillEffectView(view), Exception);
  EXPECT_EQ(view.Depth, 0);
  std::filesystem::remove(Tree() + "/Resource/Decor/1033/0/Sounds.xml");
  // A missing catalogue raises as well; only the fact is checked here, not the exception's type.
  EXPECT_ANY_THROW(res.FillSoundView(view));
  EXPECT_EQ(view.Depth, 0);
}

}  // namespace
}  // namespace restest
