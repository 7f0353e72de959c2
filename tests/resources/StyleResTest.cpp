// The enciphered style catalogue and the random styles.
#include "resources/StyleRes.h"

#include <set>

#include "ResourceTestSupport.h"
#include "resources/Favorites.h"
#include "resources/ResCipher.h"
#include "resources/ResEditUtils.h"
#include "core/MultiLang.h"

namespace restest {
namespace {

constexpr char kStyleFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<style version=\"1\" name=\"S\" duration=\"6\"><slot start=\"0\" stop=\"3\"/><slot start=\"3\" stop=\"6\"/></style>\n";

class StyleResTest : public ResourceTest {
protected:
  // Categories with styles of several photo counts; every style has its
  // three files unless named otherwise.
  void WriteCatalogue() {
    // The relative paths mix back and forward slashes on purpose, and the folder need not match
    // the category name: Photo_Wall keeps its styles in Wall. Gone is listed here but never gets
    // files.
    const std::string catalogue =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Styles><Categories>"
        "<C Name='Collage'><F RelativePath='\\StyleRes\\Collage\\'><S Name='Tri' ImgCnt='3'/><S Name='Tre' ImgCnt='3'/>"
        "<S Name='Gone' ImgCnt='3'/><S Name='Duo' ImgCnt='2'/></F></C>"
        "<C Name='Photo_Wall'><F RelativePath='/StyleRes/Wall/'><S Name='Wall' ImgCnt='3'/><S Name='Ten' ImgCnt='10'/></F></C>"
        "<C Name='Generals'><F RelativePath='\\StyleRes\\Gen\\'><S Name='One' ImgCnt='1'/><S Name='Caf\xC3\xA9' ImgCnt='3'/>"
        "<S Name='Plain' ImgCnt='2'/></F></C>"
        "</Categories></Styles>";
    // A fixed seed makes the draws of Picks the same on each run.
    SetResourceRandomSeed(11);
    UnicodeString widened;
    // Widens byte by byte, not by decoding: the two UTF-8 bytes of the accented letter become two
    // units, 0x00C3 and 0x00A9. The unsigned type matters, since a signed char of 0xC3 would widen
    // to 0xFFC3.
    for (unsigned char c : catalogue) widened += static_cast<char16_t>(c);
    std::filesystem::create_directories(Tree() + "/Resource/StyleRes");
    // A failed ASSERT_TRUE returns from the function it stands in, so this helper has to return
    // void.
    ASSERT_TRUE(WriteTextFile(EncryptText(widened, ReadCipherKey()), UTF8ToString(Tree() + "/Resource/StyleRes/Style.dat")));
    for (const char* style : {"Collage/Tri", "Collage/Tre", "Collage/Duo", "Wall/Wall", "Wall/Ten", "Gen/One",
                              "Gen/Caf\xC3\xA9", "Gen/Plain"})
      for (const char* ext : {".swf", ".xml", ".jpg"}) WriteFile(Tree(), std::string("StyleRes/") + style + ext, kStyleFile);
    std::filesystem::remove(Tree() + "/StyleRes/Gen/Plain.xml");  // not described: not listed
    // Caption look-up minds case: Tri is shown as Triptych, while the entry for tre does not match
    // Tre, which keeps its file name.
    WriteFile(Tree(), "Resource/StyleRes/langStyle.xml",
              "<L><LangStyle><S Name='Tri' Caption='Triptych'/><S Name='tre' Caption='wrong case'/></LangStyle></L>");
    UseTreeAsProgramFolder();
  }
  // Gathers the distinct results of 200 draws, with the tree's root cut off and an empty path kept
  // as "". With four candidates drawn evenly, the chance of missing one is about 4 * 0.75^200, so
  // the set can be compared exactly.
  std::set<std::string> Picks(Integer code, Integer count) {
    std::set<std::string> picks;
    for (int i = 0; i < 200; ++i) {
      const UnicodeString path = RandomStylePath(code, count);
      picks.insert(path.empty() ? "" : N(path).substr(Tree().size()));
    }
    return picks;
  }
};

TEST_F(StyleResTest, RandomStylesOfACategoryAndPhotoCount) {
  WriteCatalogue();
  // Collage with 3 photos: never the style whose file was deleted, never another category.
  EXPECT_EQ(Picks(7, 3), (std::set<std::string>{"/StyleRes/Collage/Tri.swf", "/StyleRes/Collage/Tre.swf"}));
  EXPECT_EQ(Picks(8, 3), std::set<std::string>{"/StyleRes/Wall/Wall.swf"});  // "Photo Wall" is Photo_Wall
  // Code 1 draws from every category: Tri, Tre, Wall and the accented style take three photos and
  // have their files, Gone has none.
  EXPECT_EQ(Picks(1, 3).size(), 4u);
  EXPECT_EQ(Picks(42, 10), std::set<std::string>{"/StyleRes/Wall/Ten.swf"});  // an unknown code: every category
  EXPECT_EQ(Picks(3, 3), std::set<std::string>{""});  // no such category
  // The category exists, but no style in it takes five photos.
  EXPECT_EQ(Picks(7, 5), std::set<std::string>{""});
  // Under one seed the choices repeat.
  SetResourceRandomSeed(5);
  // Declarators are evaluated from left to right, so a, b and c hold the first, second and third
  // draw after seeding.
  const UnicodeString a = RandomStylePath(1, 3), b = RandomStylePath(1, 3), c = RandomStylePath(1, 3);
  SetResourceRandomSeed(5);
  EXPECT_EQ(RandomStylePath(1, 3), a);
  EXPECT_EQ(RandomStylePath(1, 3), b);
  EXPECT_EQ(RandomStylePath(1, 3), c);
}

TEST_F(StyleResTest, StyleViewGroupsByPhotoCountInTextOrder) {
  WriteCatalogue();
  TMemoryResourceList view;
  FillStyleView(view, u"", true);
  const std::string photo = N(GetLangString(u"INF_StylePhotoDesc")), photos = N(GetLangString(u"INF_StylePhotosDesc"));
  // Groups are ordered by heading text, which puts 10 before 2. Only the group of one photo uses
  // the singular wording.
  EXPECT_EQ(view.Headings(), (std::vector<std::string>{"1:1 " + photo, "10:10 " + photos, "2:2 " + photos,
                                                       "3:3 " + photos}));
  // Items come group by group, and within a group in catalogue order. Plain is absent from the
  // group of 2 because its .xml was removed.
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"One", "Ten", "Duo", "Triptych", "Tre", "Wall", "Caf\xC3\xA9"}));
  // Index 3 is Triptych: the caption is translated, but the item still names the picture file by
  // the catalogue name.
  EXPECT_EQ(N(view.Items[3].FileName), Tree() + "/StyleRes/Collage/Tri.jpg");
  EXPECT_EQ(view.Items[3].GroupId, 3);
  // A depth of 0 shows that each BeginUpdate was matched by an EndUpdate.
  EXPECT_EQ(view.Depth, 0);

  // One category, named with a blank; its group of 2 stays though its only style is not described.
  TMemoryResourceList generals;
  // The category is found despite the surrounding blanks and the lower-case first letter.
  FillStyleView(generals, u" generals ", false);
  EXPECT_EQ(generals.Headings(), (std::vector<std::string>{"1:1 " + photo, "2:2 " + photos, "3:3 " + photos}));
  EXPECT_EQ(generals.Captions(), (std::vector<std::string>{"One", "Caf\xC3\xA9"}));
  TMemoryResourceList wall;
  FillStyleView(wall, u"Photo Wall", false);
  EXPECT_EQ(wall.Captions(), (std::vector<std::string>{"Ten", "Wall"}));

  // Without langStyle.xml every caption is the file name.
  std::filesystem::remove(Tree() + "/Resource/StyleRes/langStyle.xml");
  // Filling the same list again must first drop its seven earlier items, or they would show up in
  // the captions.
  FillStyleView(view, u"Collage", false);
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"Duo", "Tri", "Tre"}));
}

TEST_F(StyleResTest, FavouriteStylePathAndStyle) {
  const std::string lib = folder.Sub("lib");
  WriteFile(lib, "Kept.swf", kStyleFile);
  WriteFile(lib, "Kept.jpg", "x");
  WriteFile(lib, "Lost.jpg", "x");
  ASSERT_TRUE(AddFavoriteStyle(u"Generals", u"Kept.jpg", UTF8ToString(lib + "/Kept.jpg"), u"Kept", 2));
  ASSERT_TRUE(AddFavoriteStyle(u"Generals", u"Lost.jpg", UTF8ToString(lib + "/Lost.jpg"), u"Lost", 3));
  // The same picture under a second category is a favourite of its own, with its own caption and
  // photo count.
  ASSERT_TRUE(AddFavoriteStyle(u"Loves", u"Kept.jpg", UTF8ToString(lib + "/Kept.jpg"), u"Kept too", 10));
  // The path is given whether or not the style file is there; the style only when it is.
  EXPECT_EQ(N(RandomFavoriteStylePath(3)), lib + "/Lost.swf");
  // No favourite takes four photos, so the path is empty.
  EXPECT_EQ(N(RandomFavoriteStylePath(4)), "");
  TComPtr<IFlashSprite> style;
  EXPECT_FALSE(CreateRandomFavoriteStyle(3, style));
  EXPECT_FALSE(style);
  // Kept.swf holds the two-slot text, which is where the slot count of 2 below comes from.
  ASSERT_TRUE(CreateRandomFavoriteStyle(2, style));
  Integer slots = 0;
  style->GetSlotCount(&slots);
  EXPECT_EQ(slots, 2);

  TMemoryResourceList view;
  TStringList types;
  FillFavoriteStyleView(view, types);
  EXPECT_EQ(view.Headings(), (std::vector<std::string>{"2:" + N(StylePhotoGroupHeading(2)),
                                                       "3:" + N(StylePhotoGroupHeading(3)),
                                                       "10:" + N(StylePhotoGroupHeading(10))}));
  EXPECT_EQ(view.Captions(), (std::vector<std::string>{"Kept", "Lost", "Kept too"}));
  // The list of photo counts is sorted as text, 10 before 2, unlike the groups above, which run 2,
  // 3, 10.
  EXPECT_EQ(N(types.CommaText()), "10,2,3");
}

}  // namespace
}  // namespace restest
