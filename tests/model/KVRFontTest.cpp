// The remembered caption font in the per-user settings.
#include "model/KVRFont.h"

#include <gtest/gtest.h>

#include "core/CompanionTestSupport.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/XmlConfig.h"

namespace {

using namespace comptest;

class KVRFontTest : public ProgramFolderTest {
protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    InitComMgr();
  }
  // Loads the file from disk again instead of asking a TXmlConfig, so the tests see what was
  // really written. An unreadable document and an absent attribute both give "<missing>".
  std::string Stored(const char16_t* key) const {
    TSettingsLoad load;
    IXMLDocumentPtr document = LoadSettingsDocument(W("user.xml"), load);
    UnicodeString value;
    return document && ReadSettingsAttribute(document, u"KVRFont", key, value) ? N(value) : "<missing>";
  }
};

TEST_F(KVRFontTest, AnEmptyStoreGivesTheDefaults) {
  TXmlConfig config(W("user.xml"));
  // Guards the checks below: a store that failed to open could give the same defaults for the
  // wrong reason.
  ASSERT_TRUE(config.HasObject());
  const TKVRFont font = LoadDefaultTextFont(config);
  EXPECT_EQ(N(font.FontName), "Tahoma");
  EXPECT_EQ(font.Style, 0);
  EXPECT_EQ(font.Size, 44);
  EXPECT_EQ(font.Color, 0xFFFFFF);
  EXPECT_TRUE(font.UseShadow);
  EXPECT_EQ(font.ShadowColor, 0);
  EXPECT_FLOAT_EQ(font.Opacity, 1);
  EXPECT_FLOAT_EQ(font.Faintness, 3);
  EXPECT_EQ(font.Angle, 0);
  EXPECT_FLOAT_EQ(font.Distance, 2);
  EXPECT_TRUE(font.UseHalation);
  EXPECT_EQ(font.HalationColor, 255);
  EXPECT_FLOAT_EQ(font.HalationValue, 1);
  EXPECT_EQ(font.EffectIndex, 1);
  EXPECT_FALSE(fs::exists(Sys("user.xml"))) << "reading writes nothing";
}

// Every field gets a value other than its default, so a field that is not saved or not read back
// comes out as the default and fails the comparison at the end. A new field needs such a value
// here too.
TEST_F(KVRFontTest, EveryFieldIsStoredUnderItsKeyAndReadBack) {
  TKVRFont font;
  // The quotation marks need escaping inside an XML attribute, so the name also tests that.
  font.FontName = u"DejaVu Serif \"Book\"";
  font.Style = 1 | 2;
  font.Size = 30;
  font.Color = 0x0000FF;
  font.UseShadow = false;
  font.ShadowColor = 0x404040;
  font.Opacity = 0.5f;
  font.Faintness = 1.25f;
  font.Angle = 45;
  font.Distance = 4.5f;
  font.UseHalation = false;
  font.HalationColor = 0x00FF00;
  font.HalationValue = 0.75f;
  font.EffectIndex = 6;
  {
    // The block ends the store's life before the file is read back and opened again.
    TXmlConfig config(W("user.xml"));
    SaveDefaultTextFont(config, font);
  }
  // Colours are stored as decimal numbers, so 0x404040 becomes 4210752 and 0x00FF00 becomes 65280;
  // flags become True or False, and style 1 | 2 becomes 3. The fractions chosen are exact in
  // binary, which keeps their text short.
  const std::pair<const char16_t*, const char*> expected[] = {
      {u"font", "DejaVu Serif \"Book\""}, {u"style", "3"},           {u"size", "30"},
      {u"color", "255"},                  {u"useshadow", "False"},    {u"shadowcolor", "4210752"},
      {u"opacity", "0.5"},                {u"faintness", "1.25"},     {u"angle", "45"},
      {u"distance", "4.5"},               {u"usehalation", "False"},  {u"halationcolor", "65280"},
      {u"halationvalue", "0.75"},         {u"effectindex", "6"}};
  for (const auto& [key, text] : expected) EXPECT_EQ(Stored(key), text) << N(key);

  TXmlConfig again(W("user.xml"));
  EXPECT_EQ(LoadDefaultTextFont(again), font);
}

TEST_F(KVRFontTest, AnUnreadableValueFallsBackToItsOwnDefaultOnly) {
  TXmlConfig config(W("user.xml"));
  // Neither "big" nor "maybe" can be read as its field's type. The valid effect index 3 differs
  // from the default 1, which shows that bad neighbours do not discard it.
  config.SetString(u"KVRFont", u"size", u"big");
  config.SetString(u"KVRFont", u"usehalation", u"maybe");
  config.SetInt(u"KVRFont", u"effectindex", 3);
  const TKVRFont font = LoadDefaultTextFont(config);
  EXPECT_EQ(font.Size, 44);
  EXPECT_TRUE(font.UseHalation);
  EXPECT_EQ(font.EffectIndex, 3);
}

TEST_F(KVRFontTest, ThePerUserStoreIsUsedWhileThereIsOne) {
  // The calls without a store argument go through the global UserConfig, so the first half is only
  // meaningful while that is null.
  ASSERT_EQ(UserConfig, nullptr);
  TKVRFont font;
  font.Size = 12;
  SaveDefaultTextFont(font);  // no store: dropped
  // A size of 12 here would mean the font had been kept somewhere in spite of the missing store.
  EXPECT_EQ(LoadDefaultTextFont(), TKVRFont{});

  TXmlConfig store(W("user.xml"));
  UserConfig = &store;
  // Declared after store and so destroyed before it: the global is cleared while the store still
  // exists, however the test is left.
  struct TForget {
    ~TForget() { UserConfig = nullptr; }
  } forget;
  SaveDefaultTextFont(font);
  EXPECT_EQ(LoadDefaultTextFont().Size, 12);
  EXPECT_EQ(Stored(u"size"), "12");
}

}  // namespace
