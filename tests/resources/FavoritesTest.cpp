// Favourites and recent projects in the per-user settings file.
#include "resources/Favorites.h"

#include "ResourceTestSupport.h"
#include "resources/MotionLibrary.h"
#include "resources/StyleRes.h"
#include "resources/TransMotionLists.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "core/XmlConfig.h"

namespace restest {
namespace {

// Adds nothing to ResourceTest; it gives these tests their own suite name.
class FavoritesTest : public ResourceTest {};

// The mode picks the list: 1 reads the Advanced one, 0 the Standard one. Stored order is kept, so
// the expected lists below check order as well as content.
std::vector<std::string> Paths(Integer mode) {
  std::vector<std::string> paths;
  for (const UnicodeString& p : GetProjectHistory(mode)) paths.push_back(N(Trim(p)));  // stored blanks ignored
  return paths;
}

// Both ends are included: "/a/", 2, 6 gives the five paths /a/2 to /a/6. A from above to gives an
// empty list.
std::vector<std::string> Numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

TEST_F(FavoritesTest, ProjectHistoryKeepsOneEntryAndTrimsOldest) {
  const struct {
    int advanced, standard;  // entries before
    Integer mode;
    const char* path;
    std::vector<std::string> wantAdvanced, wantStandard;
  } cases[] = {
      // 6 + 5, a new standard path: 12 in all, both lists above 5 lose their oldest.
      {6, 5, 0, "/p/new", Numbered("/a/", 2, 6), [] {
         // /s/1 goes and the new path is added at the end, which leaves 5 here and 5 in the
         // advanced list. The lambda builds the list in place, as the initializer needs one
         // expression.
         auto s = Numbered("/s/", 2, 5);
         s.push_back("/p/new");
         return s;
       }()},
      // 3 + 8: only the standard list is above 5.
      {3, 8, 0, "/p/new", Numbered("/a/", 1, 3), [] {
         // 8 + 1 makes 9 standard entries, and one is dropped: 8 remain, so the list is not cut
         // down to 5. The advanced list, at 3, keeps its oldest although the total is again 12.
         auto s = Numbered("/s/", 2, 8);
         s.push_back("/p/new");
         return s;
       }()},
      // Already listed, in another letter case and in the other list: nothing added or moved.
      {2, 2, 0, "/A/1", Numbered("/a/", 1, 2), Numbered("/s/", 1, 2)},
      {2, 2, 1, "/S/2", Numbered("/a/", 1, 2), Numbered("/s/", 1, 2)},
  };
  // Each case writes the settings file anew, so nothing carries over from the case before.
  for (const auto& c : cases) {
    UnicodeString file;
    ASSERT_TRUE(GetUserSettingsFile(file));
    std::string xml = "<xml><HistoryProjects><Advanced>";
    for (int i = 1; i <= c.advanced; ++i) xml += "<ProjectPaths ProjectPath=\"/a/" + std::to_string(i) + "\"/>";
    xml += "</Advanced><Standard>";
    // The standard paths are stored with a blank on either side. The last case therefore finds
    // "/S/2" in the list only if blanks as well as letter case are ignored.
    for (int i = 1; i <= c.standard; ++i) xml += "<ProjectPaths ProjectPath=\" /s/" + std::to_string(i) + " \"/>";
    WriteFile("/", N(file), xml + "</Standard></HistoryProjects></xml>");
    // The result is true for a path that is already listed too, so it does not tell whether an
    // entry was added.
    EXPECT_TRUE(AddProjectToHistory(c.mode, UTF8ToString(c.path)));
    EXPECT_EQ(Paths(1), c.wantAdvanced) << c.path;
    EXPECT_EQ(Paths(0), c.wantStandard) << c.path;
  }
}

TEST_F(FavoritesTest, StylesClipArtsAndASettingWrittenBetween) {
  ASSERT_TRUE(AddFavoriteStyle(u"Generals", u"Dance.jpg", u"/lib/Dance.jpg", u"Dance", 2));
  // The settings store writes the same file between two favourite calls.
  ASSERT_NE(UserConfig, nullptr);
  // This value must survive the next favourite call, and the first favourite must survive this
  // write. Either would be lost if one writer saved an older copy of the file over the other's
  // change.
  UserConfig->SetInt(u"Duration", u"PhotoDefault", 50000000);
  // The same name with blanks and other letter case, but photo count 3: it becomes a second entry
  // beside the one for 2.
  ASSERT_TRUE(AddFavoriteStyle(u"Loves", u" dance.JPG ", u"/lib/dance.jpg", u"Dance again", 3));
  EXPECT_EQ(UserConfig->GetInt(u"Duration", u"PhotoDefault", 0), 50000000);
  EXPECT_EQ(GetDefaultPhotoDuration(), 50000000);

  EXPECT_TRUE(IsFavoriteStyle(u"DANCE.jpg", 2));
  EXPECT_FALSE(IsFavoriteStyle(u"Dance.jpg", 4));  // another photo count
  // A style kept for two photo counts: only the first goes.
  EXPECT_TRUE(RemoveFavoriteStyle(u"", u"Dance.jpg", 9));
  // The removal was given 9, a count neither entry has, and still succeeded. It goes by the file
  // name and takes the first match, the entry for 2.
  EXPECT_FALSE(IsFavoriteStyle(u"Dance.jpg", 2));
  EXPECT_TRUE(IsFavoriteStyle(u"Dance.jpg", 3));
  EXPECT_EQ(ReadFavorites(u"Styles").size(), 1u);

  EXPECT_FALSE(IsFavoriteClipArt(u"Cat.jpg"));
  // Removing what is not listed reports false.
  EXPECT_FALSE(RemoveFavoriteClipArt(u"", u"Cat.jpg"));
  ASSERT_TRUE(AddFavoriteClipArt(u"Animals", u"Cat.jpg", u"/lib/Cat.jpg", u"Cat"));
  ASSERT_TRUE(AddFavoriteClipArt(u"Animals", u"Dog.jpg", u"/lib/Dog.jpg", u"Dog"));
  EXPECT_TRUE(IsFavoriteClipArt(u" cat.jpg"));
  TMemoryResourceList view;
  // Set to true beforehand so that the check below proves the fill itself turns it off.
  view.GroupView = true;
  FillFavoriteClipArtView(view);
  EXPECT_FALSE(view.GroupView);
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"Cat", "Dog"}));
  EXPECT_EQ(N(view.Items[1].FileName), "/lib/Dog.jpg");
  EXPECT_EQ(view.Depth, 0);
  // Both clip arts were added under "Animals"; a different group and letter case do not stop the
  // removal.
  EXPECT_TRUE(RemoveFavoriteClipArt(u"Other", u"CAT.JPG"));
  EXPECT_FALSE(IsFavoriteClipArt(u"Cat.jpg"));

  // The favourite styles' photo counts, their view and the random choice.
  TStringList types;
  FavoriteStylePhotoTypes(types);
  // The entry for 2 was removed above, so 3 is the one count left.
  EXPECT_EQ(N(types.CommaText()), "3");
}

TEST_F(FavoritesTest, MotionsAndTransitionsByIdentifier) {
  ASSERT_TRUE(InitMotionMgr());
  EXPECT_FALSE(IsFavoriteMotion(1));
  ASSERT_TRUE(AddFavoriteMotion(1));
  EXPECT_TRUE(IsFavoriteMotion(1));
  // The caller passes just the identifier; the name stored beside it matches the motion library's
  // default name.
  EXPECT_EQ(N(ReadFavorites(u"Motions")[0].Get(u"MotionName")), N(GetDefaultMotionName(1)));
  // An identifier that is not listed gives false and leaves motion 1 in place, as the next removal
  // shows.
  EXPECT_FALSE(RemoveFavoriteMotion(2));
  EXPECT_TRUE(RemoveFavoriteMotion(1));
  EXPECT_FALSE(IsFavoriteMotion(1));
  DeInitMotionMgr();

  ASSERT_TRUE(InitTransPlugins(0));
  // The identifier comes from the loaded plug-ins, so it is used only before ReleaseTransPlugins.
  const TTransitionId fade = GetTransPluginIdByIndex(0);
  ASSERT_NE(fade, nullptr);
  ASSERT_TRUE(AddFavoriteTransition(fade));
  const UnicodeString lower = LowerCase(fade);  // identifiers compare without regard to case
  // Makes sure the identifier has capital letters; without them the lookup below would pass even
  // if case mattered.
  EXPECT_NE(lower, UnicodeString(fade));
  EXPECT_TRUE(IsFavoriteTransition(lower.c_str()));
  EXPECT_EQ(N(ReadFavorites(u"Transitions")[0].Get(u"TransitionName")), N(GetTransPluginNameById(fade)));
  EXPECT_TRUE(RemoveFavoriteTransition(fade));
  EXPECT_FALSE(IsFavoriteTransition(fade));
  ReleaseTransPlugins();
}

TEST_F(FavoritesTest, AnIdThatIsNoNumberRaises) {
  UnicodeString file;
  ASSERT_TRUE(GetUserSettingsFile(file));
  // The identifier is text that cannot be converted to a number, so comparing it with 2 raises
  // instead of counting as no match.
  WriteFile("/", N(file), "<xml><Favorite><Motions><Motion MotionID=\"two\" MotionName=\"x\"/></Motions></Favorite></xml>");
  EXPECT_THROW(IsFavoriteMotion(2), EConvertError);
  EXPECT_THROW(RemoveFavoriteMotion(2), EConvertError);
  // The failed removal must leave the entry in the file.
  EXPECT_EQ(ReadFavorites(u"Motions").size(), 1u);  // nothing saved
}

}  // namespace
}  // namespace restest
