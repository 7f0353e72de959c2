// The profile model: the file syntax, localisation, lists and categories,
// and the file utilities.
#include "output/OutputProfiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "TestSupport.h"
#include "output/ProfileTestSupport.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"

namespace {

using testsupport::TTempFolder;
using testsupport::WriteBytes;

// Drops the codes and keeps the texts in list order, so a parsed list can be compared with a plain
// list of strings. Tests that care about the codes read the values directly.
std::vector<UnicodeString> Texts(const TProfileValues& values) {
  std::vector<UnicodeString> texts;
  for (const TProfileValue& v : values) texts.push_back(v.Text);
  return texts;
}

// ---- List syntax, Booleans, numbers ---------------------------------------------------------

TEST(ProfileListSyntax, EntriesAsTheFilesWriteThem) {
  struct Case {
    const char16_t* text;
    std::vector<UnicodeString> expected;
  };
  // Blanks and line breaks in front of an entry are skipped and an entry with nothing else in it
  // is dropped, so "a,,b," gives two entries and ",  ,\n," gives none. Quotes of either kind are
  // removed and shield the comma inside them: "1,5" stays one entry.
  const Case cases[] = {
      {u"1000, 1500,2000", {u"1000", u"1500", u"2000"}},
      {u"\r\n   640*480,\n\t 1280*720\n", {u"640*480", u"1280*720\n"}},  // blanks after an entry stay
      {u"a ,b  ", {u"a ", u"b  "}},
      {u"a,,b,", {u"a", u"b"}},
      {u",  ,\n,", {}},
      {u"\"1,5\", '2,5', 3", {u"1,5", u"2,5", u"3"}},
      {u"Keep original frame rate, 25", {u"Keep original frame rate", u"25"}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.text));
    EXPECT_EQ(Texts(ParseProfileList(c.text, false)), c.expected);
  }
}

// The second argument asks for a code beside each text. The code is the same packed value
// MakeFourCC gives, so a three-letter name is padded with a blank: MP3 becomes the bytes 4D 50 33
// 20, read low byte first as 0x2033504D. Without the flag the code stays 0.
TEST(ProfileListSyntax, EncoderEntriesCarryTheirCodes) {
  const TProfileValues values = ParseProfileList(u"H264, MP3, \"AC3\"", true);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].Code, MakeFourCC(u"H264"));
  EXPECT_EQ(values[1].Code, 0x2033504Du);  // "MP3 "
  EXPECT_EQ(values[2].Code, MakeFourCC(u"AC3 "));
  EXPECT_EQ(ParseProfileList(u"H264", false)[0].Code, 0u);
}

TEST(ProfileBooleans, LenientWithDefault) {
  struct Case {
    const char16_t* text;
    bool def;
    bool expected;
  };
  // A whole number is true unless it is 0, so "-1" and "2" count as true, and the words match in
  // either case. A text that is neither, such as "yes" or an empty one, gives the default; that is
  // why "yes" appears with both defaults.
  const Case cases[] = {{u"0", true, false},  {u"1", false, true},    {u"-1", false, true},
                        {u"2", false, true},  {u"TRUE", false, true}, {u"false", true, false},
                        {u"FaLsE", true, false}, {u"yes", true, true}, {u"yes", false, false},
                        {u"", true, true},    {u" 1 ", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.text));
    EXPECT_EQ(ReadProfileBool(c.text, c.def), c.expected);
  }
}

// Frame rates read and written with "." whatever the user's separator.
TEST(ProfileNumbers, PointInEveryLocale) {
  // The separator is a global that later tests would see, so it is put back at the end. The checks
  // in between are EXPECTs, which carry on after a failure; an ASSERT would return early and leave
  // the comma set. With the comma in force "29,97" still does not parse and yields the default,
  // -1.
  const WideChar saved = FormatSettings.DecimalSeparator;
  FormatSettings.DecimalSeparator = u',';
  EXPECT_DOUBLE_EQ(ParseProfileNumber(u"29.97", 0), 29.97);
  EXPECT_DOUBLE_EQ(ParseProfileNumber(u"29970", 0), 29970);
  EXPECT_DOUBLE_EQ(ParseProfileNumber(u"29,97", -1), -1);
  EXPECT_EQ(FormatProfileNumber(29.97), u"29.97");
  EXPECT_EQ(FormatProfileNumber(25), u"25");
  FormatSettings.DecimalSeparator = saved;
}

TEST(MakeFourCCTest, PacksFirstFourCharacters) {
  struct Case {
    const char16_t* text;
    Cardinal code;
  };
  // The first character goes into the lowest byte and short texts are filled up with blanks: "mp4"
  // is 6D 70 34 20, hence 0x2034706D. The empty text is the exception and gives 0, not four
  // blanks. A fifth character is ignored, é packs as the single byte E9, and a character with no
  // single-byte form becomes "?" (3F).
  const Case cases[] = {{u"", 0u},
                        {u"mp4", 0x2034706Du},
                        {u"MMP4", 0x34504D4Du},
                        {u"H2645", 0x34363248u},
                        {u"A", 0x20202041u},
                        {u"\u00e9t\u00e9", 0x20E974E9u},
                        {u"\u4e2d", 0x2020203Fu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.text));
    EXPECT_EQ(MakeFourCC(c.text), c.code);
  }
}

// ---- Profiles and categories from files ----------------------------------------------------

class ProfileFiles : public ::testing::Test {
protected:
  // Returns the full path, so a test can write a file and load it in one expression. Writing the
  // same name again within a test replaces the earlier content.
  UnicodeString Write(const std::string& name, const std::string& xml) {
    WriteBytes(dir.Sub(name), xml);
    return dir.WSub(name);
  }
  // A language file with the elements given, selected as the current language.
  void UseLanguage(const std::string& body) {
    // The file name has to match the mask loaded below, and the Id has to match the one selected.
    // A second call in the same test overwrites Test.dat, so the new texts replace the old ones. A
    // failed ASSERT here leaves this helper but not the calling test.
    WriteBytes(dir.Sub("lang/Test.dat"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<LanguageResource Id=\"TST\" name=\"Test\" LangID=\"1033\" CodePage=\"1252\">" +
                   body + "</LanguageResource>");
    ASSERT_GT(LoadLanguages(dir.WSub("lang/*.dat")), 0);
    ASSERT_TRUE(SelectLanguage(u"TST"));
  }
  void SetUp() override { std::filesystem::create_directories(dir.Sub("lang")); }
  // The language manager is shared by the whole process. Loading from a mask that matches no file
  // leaves it without a language, so the texts of one test do not localise the profiles of the
  // next.
  void TearDown() override { LanguageMgr()->LoadFromMask(dir.WSub("none/*.dat")); }

  TTempFolder dir;
};

TEST_F(ProfileFiles, ReadsAttributesEncParamAndLists) {
  // The root's name does not matter and element names match in either case: formatinfo and
  // FormatInfo both load, while other is passed over, which makes two profiles. The odd values are
  // deliberate: "no" and "x" do not parse, and the first resolution follows a line break and
  // indentation.
  const UnicodeString path = Write("p.dat", R"(<?xml version="1.0"?>
<anything>
  <formatinfo id="5" newid="9" Enabled="no" categoryid="3" FourCC="mp4" icon="pic" Format=".mp4">
    <NAME>Name</NAME>
    <description>  Desc  </description>
    <Resolution>
      1280*720, 640*480</Resolution>
    <VideoEnclist>H264,MP4V</VideoEnclist>
    <EncParam>
      <Width>1280</Width><Height>720</Height><FrameRate>29970</FrameRate>
      <VideoEncoder>H264</VideoEncoder><AudioEncoder>AC3</AudioEncoder><VideoBitrate>x</VideoBitrate>
      <Formate>8</Formate><VideoVBR>TRUE</VideoVBR><AudioVBR>0</AudioVBR>
    </EncParam>
  </formatinfo>
  <other id="6"/>
  <FormatInfo id="7"/>
</anything>)");
  const WideChar saved = FormatSettings.DecimalSeparator;
  // Loading under a comma separator shows that numbers in the file do not depend on the user's
  // settings. The separator is restored before the first ASSERT, which could otherwise return with
  // the comma still in place.
  FormatSettings.DecimalSeparator = u',';
  TObject owner;
  TProfileItemList list(&owner);
  list.LoadFromFile(path);
  FormatSettings.DecimalSeparator = saved;
  ASSERT_EQ(list.Count(), 2);
  const TProfileItem* p = list.Items(0);
  EXPECT_EQ(p->id, 5);
  // newid takes over as the profile's identity while id keeps the value from the file. A profile
  // without newid is known by its id, as the localisation test shows.
  EXPECT_EQ(p->ProfileID(), 9);
  EXPECT_TRUE(p->Enabled);  // "no" is no Boolean: the default
  EXPECT_EQ(p->categoryid, 3);
  EXPECT_EQ(p->FourCC, 0x2034706Du);
  EXPECT_EQ(p->icon, u"pic");
  EXPECT_EQ(p->Format, u".mp4");
  EXPECT_EQ(p->name, u"Name");
  EXPECT_EQ(p->description, u"Desc");
  EXPECT_EQ(Texts(p->Resolution), (std::vector<UnicodeString>{u"1280*720", u"640*480"}));
  ASSERT_EQ(p->VideoEnclist.size(), 2u);
  EXPECT_EQ(p->VideoEnclist[1].Code, MakeFourCC(u"MP4V"));
  EXPECT_EQ(p->EncParam.Width, 1280);
  // The file holds the rate in thousandths: 29970 is loaded as 29.97. The scaling belongs to the
  // loading, since ParseProfileNumber gives 29970 back unchanged.
  EXPECT_DOUBLE_EQ(p->EncParam.FrameRate, 29.97);
  EXPECT_EQ(p->EncParam.AudioEncoder, MakeFourCC(u"AC3 "));
  // The text "x" is no number, so the field falls back to 0 and the rest of the profile still
  // loads.
  EXPECT_EQ(p->EncParam.VideoBitrate, 0);
  EXPECT_EQ(p->EncParam.Formate, 8);
  EXPECT_TRUE(p->EncParam.VideoVBR);
  EXPECT_FALSE(p->EncParam.AudioVBR);
  const TProfileItem* bare = list.Items(1);
  EXPECT_EQ(bare->FourCC, 0u);  // no FourCC attribute
  EXPECT_EQ(bare->EncParam.Width, 0);
  EXPECT_DOUBLE_EQ(bare->EncParam.FrameRate, 0);
  EXPECT_TRUE(bare->Resolution.empty());
}

TEST_F(ProfileFiles, SkippedMissingAndMalformedFiles) {
  const UnicodeString path = Write("p.dat", R"(<r><FormatInfo id="1" skip="1"/><FormatInfo id="2" skip="false"/></r>)");
  TObject owner;
  TProfileItemList list(&owner);
  list.LoadFromFile(path);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->id, 2);
  // Passing false also loads the entries marked skip. The count is 2 and not 3 because a load
  // replaces what the list held before.
  list.LoadFromFile(path, false);
  EXPECT_EQ(list.Count(), 2);
  list.LoadFromFile(dir.WSub("missing.dat"));
  EXPECT_EQ(list.Count(), 0);
  // The closing tag does not match the root, so the file as a whole is rejected: the complete
  // FormatInfo ahead of the error is not kept, and neither are the two profiles from the earlier
  // load.
  list.LoadFromFile(Write("bad.dat", "<r><FormatInfo id=\"1\"/></q>"));
  EXPECT_EQ(list.Count(), 0);

  TProfileCategoryList categories;
  categories.LoadFromFile(Write("c.dat", R"(<c><category id="1" skip="TRUE"/><Category id="x" title="T"/></c>)"));
  ASSERT_EQ(categories.Count(), 1);
  // The id "x" is not a number and becomes 0, yet the category is kept with its title.
  EXPECT_EQ(categories.Items(0)->id, 0);
  EXPECT_EQ(categories.Items(0)->title, u"T");
  categories.LoadFromFile(dir.WSub("missing.dat"));
  EXPECT_EQ(categories.Count(), 0);
}

TEST_F(ProfileFiles, CategoryKinds) {
  TProfileCategoryList categories;
  categories.LoadFromFile(Write("c.dat", R"(<c>
    <category id="1" type="ALL"/><category id="2" type="recent "/><category id="3" type="Recent"/>
    <category id="4" type="custom" icon="i"/><category id="5"/><category id="6" type="other"/></c>)"));
  // The type matches in either case but is not trimmed: "ALL" is All, whereas "recent " with its
  // trailing blank is Normal, as are a missing and an unknown type. This is why HasNormalCategory
  // accepts id 2 below and refuses id 3.
  const TProfileCategoryKind expected[] = {TProfileCategoryKind::All,    TProfileCategoryKind::Normal,
                                           TProfileCategoryKind::Recent, TProfileCategoryKind::Custom,
                                           TProfileCategoryKind::Normal, TProfileCategoryKind::Normal};
  ASSERT_EQ(categories.Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(categories.Items(i)->Kind, expected[i]) << i;
  EXPECT_EQ(categories.Items(3)->icon, u"i");
  // The result is a position, not an id: the Recent category has id 3 and stands at index 2.
  EXPECT_EQ(categories.IndexOfKind(TProfileCategoryKind::Recent), 2);
  EXPECT_EQ(categories.IndexOfKind(TProfileCategoryKind::Custom), 3);
  EXPECT_EQ(categories.IndexOfID(5), 4);
  EXPECT_EQ(categories.FindByID(7), nullptr);
  EXPECT_TRUE(categories.HasNormalCategory(2));
  EXPECT_FALSE(categories.HasNormalCategory(3));
  int walked = 0;
  // The enumerator starts in front of the first item, so MoveNext has to succeed before Current is
  // read.
  for (TProfileCategoryListEnumerator e = categories.GetEnumerator(); e.MoveNext();)
    EXPECT_EQ(e.Current(), categories.Items(walked++));
  EXPECT_EQ(walked, 6);
}

// The empty-name rule holds after the file and again after localisation;
// ids localise, newids select; custom names stay the user's.
TEST_F(ProfileFiles, Localisation) {
  // The language has to be selected before the file is loaded, because LoadFromFile applies the
  // current language itself; there is no ApplyLanguage call for this list.
  UseLanguage(R"(<Formats>
      <FormatInfo ID="3"><name>Three</name><description>Third</description></FormatInfo>
      <FormatInfo ID="4"><name></name><description>Only a description</description></FormatInfo>
      <FormatInfo ID="5"><description>New description</description></FormatInfo>
      <FormatInfo ID="8"><description>Eight, described</description></FormatInfo>
      <FormatInfo ID="0"><name>Zero</name></FormatInfo>
      <FormatInfo><name>None</name></FormatInfo>
    </Formats>
    <Profiles><category ID="11" title="Eleven"/><category ID="12" title=""/><category title="x"/></Profiles>)");
  const UnicodeString path = Write("p.dat", R"(<r>
    <FormatInfo id="3" newid="7"><name>file three</name></FormatInfo>
    <FormatInfo id="3"><name>another three</name></FormatInfo>
    <FormatInfo id="4"><description>described only</description></FormatInfo>
    <FormatInfo id="5"><name>five</name><description>old</description></FormatInfo>
    <FormatInfo id="0"><name>zero</name></FormatInfo>
    <FormatInfo id="8"><name></name><description></description></FormatInfo>
  </r>)");
  TObject owner;
  TProfileItemList list(&owner);
  list.LoadFromFile(path);
  ASSERT_EQ(list.Count(), 6);
  struct Expect {
    const char16_t* name;
    const char16_t* description;
  };
  // With no name, the description moves into the name. For id 4 this happens after the file, so
  // "described only" is the name and the language's description then fills the gap; its empty name
  // changes nothing. For id 8 it happens after localisation: "Eight, described" becomes the name
  // and the description ends up empty. Id 0 is not localised although the language has an entry
  // for it.
  const Expect expected[] = {{u"Three", u"Third"},
                             {u"Three", u"Third"},
                             {u"described only", u"Only a description"},
                             {u"five", u"New description"},
                             {u"zero", u""},
                             {u"Eight, described", u""}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(list.Items(i)->name, expected[i].name) << i;
    EXPECT_EQ(list.Items(i)->description, expected[i].description) << i;
  }
  EXPECT_EQ(list.IndexOfID(7), 0);  // selected as 7, localised as 3
  // The first profile also has id 3 but answers to 7, so the search passes it and finds the
  // second.
  EXPECT_EQ(list.IndexOfID(3), 1);
  EXPECT_EQ(list.FindByID(3), list.Items(1));
  EXPECT_EQ(list.IndexOfID(99), -1);

  // A file profile with only a description, before any language.
  LanguageMgr()->LoadFromMask(dir.WSub("none/*.dat"));
  list.LoadFromFile(path);
  EXPECT_EQ(list.Items(2)->name, u"described only");
  EXPECT_EQ(list.Items(2)->description, u"");
  EXPECT_EQ(list.Items(0)->name, u"file three");

  // Custom profiles keep their names but take descriptions.
  TProfileItemList custom(&owner);
  // Set before the load, so that the loaded profiles are marked custom as well. No language is
  // selected at this point; the names come from the file, and the explicit ApplyLanguage below is
  // what brings in the description.
  custom.Custom = true;
  custom.LoadFromFile(path);
  UseLanguage(R"(<Formats><FormatInfo ID="3"><name>Three</name><description>Third</description></FormatInfo></Formats>)");
  custom.ApplyLanguage(LanguageMgr()->CurrentItem()->FindRootChild(u"Formats"));
  EXPECT_TRUE(custom.Items(0)->Custom);
  EXPECT_EQ(custom.Items(0)->name, u"file three");
  EXPECT_EQ(custom.Items(0)->description, u"Third");

  // Category titles by id; an empty title keeps the file's.
  UseLanguage(R"(<Profiles><category ID="11" title="Eleven"/><category ID="12" title=""/></Profiles>)");
  TProfileCategoryList categories;
  categories.LoadFromFile(Write("c.dat", R"(<c><category id="11" title="a"/><category id="12" title="b"/></c>)"));
  EXPECT_EQ(categories.Items(0)->title, u"Eleven");
  EXPECT_EQ(categories.Items(1)->title, u"b");
}

// A measured row is forgotten when the language changes the texts.
TEST_F(ProfileFiles, LocalisingResetsLayout) {
  const UnicodeString path = Write("p.dat", R"(<r><FormatInfo id="3"><name>n</name></FormatInfo></r>)");
  TObject owner;
  TProfileItemList list(&owner);
  list.LoadFromFile(path);
  // RowSize gives access to the stored layout for one category kind, so a measured row can be
  // planted here without drawing anything.
  list.Items(0)->RowSize(TProfileCategoryKind::All) = {10, 20, 5, true};
  UseLanguage(R"(<Formats><FormatInfo ID="3"><name>N</name></FormatInfo></Formats>)");
  list.ApplyLanguage(LanguageMgr()->CurrentItem()->FindRootChild(u"Formats"));
  EXPECT_FALSE(list.Items(0)->RowSize(TProfileCategoryKind::All).Measured);
}

// ---- List behaviour ---------------------------------------------------------------------------

TEST(ProfileItemListTest, ChangeEventsAndUpdates) {
  TObject owner;
  TProfileItemList list(&owner);
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  auto* a = new TProfileItem();
  auto* b = new TProfileItem();
  auto* c = new TProfileItem();
  list.Add(a);
  EXPECT_EQ(changes, 1);
  // Insert makes the order b, a and Move turns it back into a, b, which the two checks on Items
  // rely on.
  list.Insert(0, b);
  list.Move(0, 1);
  EXPECT_EQ(changes, 1);  // inserting and moving do not raise it
  EXPECT_EQ(list.Items(0), a);
  EXPECT_EQ(list.Items(1), b);
  // Updates nest: the first EndUpdate closes the inner one and stays silent, and the second raises
  // the single event for the add, the delete and the extract together. Delete(2) removes c, the
  // last of a, b, c.
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add(c);
  list.Delete(2);
  // Extract takes the profile out of the list without destroying it, and the caller then owns it.
  // The pointer keeps b alive to the end of the test, so the second Extract can be asked about a
  // valid object that is no longer in the list.
  std::unique_ptr<TProfileItem> extracted(list.Extract(b));
  EXPECT_EQ(extracted.get(), b);
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);  // once for the whole update
  EXPECT_EQ(list.Extract(b), nullptr);
  list.Clear();
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_THROW(list.Items(0), EListError);
}

TEST_F(ProfileFiles, LoadRaisesOnChangeOnce) {
  const UnicodeString path = Write("p.dat", R"(<r><FormatInfo id="1"/><FormatInfo id="2"/><FormatInfo id="3"/></r>)");
  TObject owner;
  TProfileItemList list(&owner);
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  list.LoadFromFile(path);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list.Count(), 3);
}

// The caller gets a bare pointer and is expected to pass it straight to a list.
TProfileItem* NewProfile(Integer id, Integer categoryid) {
  auto* p = new TProfileItem();
  p->id = id;
  p->categoryid = categoryid;
  return p;
}

std::vector<Integer> Ids(const TProfileItemList& list) {
  std::vector<Integer> ids;
  for (TProfileItem* p : list) ids.push_back(p->id);
  return ids;
}

TEST(ProfileCategoryFill, ByKind) {
  profiletest::TTestChooser chooser;
  // Each pair is a profile id and its category id. The awkward ones are 2, in category 0; 4, whose
  // category 99 does not exist; and 6, filed under the Recent category, which does not collect by
  // category id.
  for (auto [id, cat] : std::vector<std::pair<int, int>>{{1, 10}, {2, 0}, {3, 20}, {4, 99}, {5, 10}, {6, 30}})
    chooser.main.Add(NewProfile(id, cat));
  chooser.custom.Add(NewProfile(50, 0));
  const std::pair<int, TProfileCategoryKind> kinds[] = {{10, TProfileCategoryKind::Normal},
                                                        {20, TProfileCategoryKind::Normal},
                                                        {30, TProfileCategoryKind::Recent},
                                                        {40, TProfileCategoryKind::All},
                                                        {60, TProfileCategoryKind::Custom}};
  for (auto [id, kind] : kinds) {
    auto* category = new TProfileCategory(&chooser);
    category->id = id;
    category->Kind = kind;
    chooser.categories.Add(category);
  }
  TProfileCategoryList& c = chooser.categories;
  for (TProfileCategory* category : c) category->Fill();
  EXPECT_EQ(Ids(c.Items(0)->Items), (std::vector<Integer>{1, 5}));
  EXPECT_EQ(Ids(c.Items(1)->Items), (std::vector<Integer>{3}));
  EXPECT_EQ(Ids(c.Items(2)->Items), (std::vector<Integer>{}));  // recent: the chooser adds choices
  // all: category 0 and the normal categories; 99 and the recent 30 are in none.
  EXPECT_EQ(Ids(c.Items(3)->Items), (std::vector<Integer>{1, 2, 3, 5}));
  EXPECT_EQ(Ids(c.Items(4)->Items), (std::vector<Integer>{50}));
  // Filling the Custom category writes its own id into the custom profile, which started with
  // category 0.
  EXPECT_EQ(chooser.custom.Items(0)->categoryid, 60);
  // The category lists only refer to the profiles. Profile 1 stands in both the first category and
  // the All category, so lists that owned their items would destroy it twice.
  EXPECT_FALSE(c.Items(0)->Items.OwnsItems());

  // Filled once; Reload collects again. With the category column hidden the
  // all category also shows the custom profiles.
  chooser.main.Add(NewProfile(7, 10));
  // A second Fill does nothing, so the new profile 7 stays out until Reload.
  c.Items(0)->Fill();
  EXPECT_EQ(Ids(c.Items(0)->Items), (std::vector<Integer>{1, 5}));
  // A height is planted so that the reset can be seen: Reload sets it to -1 because the old total
  // no longer fits the collected rows.
  c.Items(0)->TotalHeight = 100;
  c.Items(0)->Reload();
  EXPECT_EQ(Ids(c.Items(0)->Items), (std::vector<Integer>{1, 5, 7}));
  EXPECT_EQ(c.Items(0)->TotalHeight, -1);
  chooser.show = false;
  c.Items(3)->Reload();
  EXPECT_EQ(Ids(c.Items(3)->Items), (std::vector<Integer>{1, 2, 3, 5, 7, 50}));
}

// ---- File utilities -------------------------------------------------------------------------

TEST(MakeUniqueFileNameTest, FirstFreeNumber) {
  TTempFolder dir;
  const UnicodeString a = dir.WSub("a.mp4");
  // Nothing of that name exists yet, so the path comes back unchanged. Once a.mp4 and a(1).mp4 are
  // there, the count goes on to 2, and the number is put before the extension.
  EXPECT_EQ(MakeUniqueFileName(a), a);
  WriteBytes(dir.Sub("a.mp4"), "x");
  WriteBytes(dir.Sub("a(1).mp4"), "x");
  EXPECT_EQ(MakeUniqueFileName(a), dir.WSub("a(2).mp4"));
  // No extension; a dotted folder name is not one.
  std::filesystem::create_directories(dir.Sub("v.1"));
  WriteBytes(dir.Sub("v.1/out"), "x");
  EXPECT_EQ(MakeUniqueFileName(dir.WSub("v.1/out")), dir.WSub("v.1/out(1)"));
  // A folder of that name counts as taken.
  std::filesystem::create_directories(dir.Sub("b.mkv"));
  EXPECT_EQ(MakeUniqueFileName(dir.WSub("b.mkv")), dir.WSub("b(1).mkv"));
}

TEST(GetDiskFreeBytesTest, VolumeOfAPath) {
  TTempFolder dir;
  EXPECT_GE(GetDiskFreeBytes(dir.WPath()), 0);
  // A missing folder gives -1 and is not answered with the room of the nearest parent that exists.
  // Callers can thus tell an unknown amount from a full disk, which is 0.
  EXPECT_EQ(GetDiskFreeBytes(dir.WSub("missing/deeper")), -1);
  EXPECT_EQ(GetDiskFreeBytes(u""), -1);
}

}  // namespace
