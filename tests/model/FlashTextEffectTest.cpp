// The list of caption text effects and the shipped EffectList.xml.
#include "model/FlashTextEffect.h"

#include <gtest/gtest.h>

#include "core/xml/KXxmldom.h"
#include "core/CompanionTestSupport.h"
#include "scene/Scene.h"

namespace {

using namespace comptest;

// A scratch program folder holding only the effect list the test writes.
class FlashTextEffectTest : public ::testing::Test {
protected:
  // Has to run before a test builds a TFlashTextEffect, since the list is looked up below the
  // program folder in force at that moment.
  void SetUp() override { SetProgramFolderForTests(folder_.WPath()); }
  // TearDown runs before the fixture's members are destroyed, so the override is gone before
  // folder_ and never names a deleted folder.
  void TearDown() override { SetProgramFolderForTests(UnicodeString()); }
  void WriteList(const std::string& text) { WriteBytes(folder_.Sub("Resource/FlashInterface/EffectList.xml"), text); }

  TTempFolder folder_{"lumivo-effects"};
};

// The six nodes below the root give five entries: the XML comment is skipped, while the element
// called "other" counts, because an entry is a child element whatever its tag.
TEST_F(FlashTextEffectTest, EntriesAreTheRootsChildrenInFileOrder) {
  WriteList(
      "<effects>\n"
      "  <effect name=\"A\" length=\"1\"/>\n"
      "  <!-- not an effect -->\n"
      "  <effect name=\"B\" length=\"2\"><step at=\"0\">x &amp; y</step></effect>\n"
      "  <effect name=\"C=D\" length=\"3\"/>\n"
      "  <other name=\"E\"/>\n"
      "  <effect name=\"F\" length=\"5\"/>\n"
      "</effects>\n");
  TFlashTextEffect effects;
  ASSERT_EQ(effects.GetCount(), 5);
  const char* names[] = {"A", "B", "C=D", "E", "F"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(N(effects.GetEffectName(i)), names[i]) << i;
  EXPECT_EQ(N(effects.GetEffectXml(0)), "<effect name=\"A\" length=\"1\"/>");
  // The nested step and the escaped ampersand come back as they were written, so an entry can be
  // stored elsewhere and parsed again without loss.
  EXPECT_EQ(N(effects.GetEffectXml(1)), "<effect name=\"B\" length=\"2\"><step at=\"0\">x &amp; y</step></effect>")
      << "the whole element with what it holds";
  EXPECT_EQ(N(effects.GetEffectXml(2)), "<effect name=\"C=D\" length=\"3\"/>") << "a name holding \"=\"";
  EXPECT_EQ(N(TFlashTextEffect::GetEffectNameOfXml(effects.GetEffectXml(4))), "F");
  // With five entries, 5 is the first index past the end and -1 lies before the start; both give
  // an empty string instead of failing.
  EXPECT_EQ(N(effects.GetEffectXml(5)), "");
  EXPECT_EQ(N(effects.GetEffectName(-1)), "");
}

TEST_F(FlashTextEffectTest, AMissingOrBrokenListOffersNoEffects) {
  // The missing file has to come first: the scratch folder lasts for the whole test, and each
  // later text overwrites the one before it.
  const std::optional<std::string> files[] = {std::nullopt, "", "not xml at all", "<effects/>"};
  for (const auto& file : files) {
    if (file) WriteList(*file);
    TFlashTextEffect effects;
    EXPECT_EQ(effects.GetCount(), 0) << (file ? *file : "<missing>");
    EXPECT_EQ(N(effects.GetEffectXml(0)), "");
  }
}

TEST(FlashTextEffectNames, NameOfAnEffectXml) {
  EXPECT_EQ(N(TFlashTextEffect::GetEffectNameOfXml(u"<effect name=\"Pulse\" length=\"1\"/>")), "Pulse");
  EXPECT_EQ(N(TFlashTextEffect::GetEffectNameOfXml(u"")), "");
  // An unclosed tag is not well-formed XML, while the next line's element is well-formed but has
  // no name; both give an empty name.
  EXPECT_EQ(N(TFlashTextEffect::GetEffectNameOfXml(u"<effect")), "");
  EXPECT_EQ(N(TFlashTextEffect::GetEffectNameOfXml(u"<effect/>")), "");
}

// The shipped list, read from the build's program folder: every effect is a
// caption effect the renderer can draw, with the scene's own length.
TEST(ShippedEffectList, EveryEffectNamesAShippedCaptionSceneOfItsLength) {
  SetProgramFolderForTests(UnicodeString());
  TFlashTextEffect effects;
  // Stops the test here because the loop below would pass without checking anything if the list
  // were empty. Index 4 is in use, so five entries are the least that will do.
  ASSERT_GE(effects.GetCount(), 5) << "a new caption takes effect 1, a menu label effect 4";
  for (Integer i = 0; i < effects.GetCount(); ++i) {
    const UnicodeString name = effects.GetEffectName(i);
    // Each entry is parsed as a document of its own, so the effect element is its root.
    IXMLDocumentPtr document = LoadXmlFromString(effects.GetEffectXml(i));
    IXMLNodePtr root = document->GetDocumentElement();
    ASSERT_TRUE(root) << i;
    EXPECT_EQ(N(root->GetNodeName()), "effect");
    EXPECT_EQ(N(root->GetAttribute(u"name")), N(name));
    render::TScene scene;
    UnicodeString why;
    // The effect's name doubles as the scene's file name, so renaming one without the other breaks
    // the load below.
    const UnicodeString file = UTF8ToString(BuildBinFolder()) + u"/Resource/CaptionEffects/" + name + u".swf";
    ASSERT_TRUE(render::LoadScene(file, scene, why)) << N(name) << ": " << N(why);
    EXPECT_EQ(N(scene.Root), "caption");
    // Lengths count ten million units to the second: a scene of 2.5 s must be listed with
    // 25000000. The cast drops any fraction of a unit, so a listed length has to be cut off the
    // same way, not rounded up.
    EXPECT_EQ(StrToInt64(root->GetAttribute(u"length")), static_cast<Int64>(scene.Duration * 10000000)) << N(name);
  }
}

}  // namespace
