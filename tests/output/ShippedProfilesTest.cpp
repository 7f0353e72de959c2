// The profile and category files the program ships: every target loads, ids
// are unique, the texts come from the English language file, the pictures
// are in the default skin, and each profile's defaults are among the values
// it offers.
#include <gtest/gtest.h>

#include <set>

#include "skin/KXSkinEngine.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "output/OutputProfiles.h"
#include "output/ProfileTestSupport.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Parameter 0 is the path of the running program, so the shipped files are looked up beside the
// test binary, whatever the working directory is.
UnicodeString BinFolder() { return WideExtractFilePath(WideParamStr(0)); }
UnicodeString Folder() { return BinFolder() + u"Resource/Profile/1033/0/"; }

// Two targets may name the same profile file, so its profiles are loaded and checked once for each
// of them.
struct Target {
  const char16_t* categories;
  const char16_t* profiles;
};
const Target kTargets[] = {{u"AProfileComputer.dat", u"ForFormat.dat"},
                           {u"AProfileHD.dat", u"ForFormat.dat"},
                           {u"AProfileIPhone.dat", u"ForDevice.dat"},
                           {u"AProfileMobile.dat", u"ForDevice.dat"}};

using Chooser = profiletest::TTestChooser;

// The match is on the exact text, so a caller must write the default the way the list does, in the
// same unit.
bool Offers(const TProfileValues& values, const UnicodeString& text) {
  for (const TProfileValue& v : values)
    if (v.Text == text) return true;
  return false;
}
bool OffersCode(const TProfileValues& values, Cardinal code) {
  for (const TProfileValue& v : values)
    if (v.Code == code) return true;
  return false;
}

class ShippedProfiles : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite. The language has to be selected here because
  // LanguageEntry reads whichever one is current.
  static void SetUpTestSuite() {
    ASSERT_GT(LoadLanguages(BinFolder() + u"Resource/KVRLanguages/*.dat"), 0);
    ASSERT_TRUE(SelectLanguage(u"ENU"));
    SkinEngine->SetSkinPath(BinFolder() + u"Skin/KVRDefault");
  }
  // The ENU element of an id under "Formats" or "Profiles".
  static IXMLNodePtr LanguageEntry(const UnicodeString& element, const UnicodeString& child, Integer id) {
    IXMLNodePtr root = LanguageMgr()->CurrentItem()->FindRootChild(element);
    if (!root) return nullptr;
    IXMLNodeListPtr children = root->GetChildNodes();
    for (Integer i = 0; i < children->GetLength(); ++i) {
      IXMLNodePtr node = children->GetItem(i);
      // Child nodes can also be comments or white space, hence the type check first. An ID that is
      // not a number is read as 0 instead of raising an error.
      if (node->GetNodeType() == ELEMENT_NODE && SameText(node->GetNodeName(), child) &&
          StrToIntDef(node->GetAttribute(u"ID"), 0) == id)
        return node;
    }
    return nullptr;
  }
  static bool SkinHasPicture(const UnicodeString& item, const UnicodeString& name) {
    TSkinItem* skin = SkinEngine->GetItem(item);
    TSkinItemPart* part = skin ? skin->PartByName(name) : nullptr;
    TSkinItemState* state = part ? part->GetState(0) : nullptr;
    // A state is found only through a part, so a non-null state means that part can be
    // dereferenced here too.
    return state && !state->IsEmpty() && state->GetWidth() > 0 && part->ImageRef()->GetBitmap();
  }
};

TEST_F(ShippedProfiles, EveryTargetLoadsWithItsTextsAndPictures) {
  std::set<Integer> profileIds;
  for (const Target& target : kTargets) {
    SCOPED_TRACE(UTF8Encode(target.categories));
    Chooser chooser;
    chooser.categories.LoadFromFile(Folder() + target.categories);
    chooser.main.LoadFromFile(Folder() + target.profiles);
    // Three leaves room for one category besides All and Recent, which the next two checks
    // require.
    ASSERT_GE(chooser.categories.Count(), 3);
    EXPECT_GE(chooser.categories.IndexOfKind(TProfileCategoryKind::All), 0);
    EXPECT_GE(chooser.categories.IndexOfKind(TProfileCategoryKind::Recent), 0);

    // Category ids need to be unique only within one target, so the set starts empty for each.
    std::set<Integer> categoryIds;
    for (TProfileCategory* category : chooser.categories) {
      SCOPED_TRACE(category->id);
      EXPECT_TRUE(categoryIds.insert(category->id).second) << "category id twice";
      IXMLNodePtr text = LanguageEntry(u"Profiles", u"category", category->id);
      // Fatal, because the lines below dereference the element.
      ASSERT_TRUE(text);
      EXPECT_FALSE(text->GetAttribute(u"title").empty());
      EXPECT_EQ(category->title, text->GetAttribute(u"title"));
      EXPECT_TRUE(SkinHasPicture(u"ProfileMenuIcons", category->icon)) << UTF8Encode(category->icon);
      // The item counts, here and for All after the loop, are read only once Fill has run. An
      // empty Recent passes, as nothing counts its items.
      category->Fill();
      if (category->Kind == TProfileCategoryKind::Normal) {
        EXPECT_GT(category->Items.Count(), 0);
      }
    }
    const int all = chooser.categories.IndexOfKind(TProfileCategoryKind::All);
    EXPECT_GT(chooser.categories.Items(all)->Items.Count(), 0);

    std::set<Integer> ids;
    for (TProfileItem* p : chooser.main) {
      SCOPED_TRACE(p->id);
      EXPECT_TRUE(ids.insert(p->ProfileID()).second) << "profile id twice";
      IXMLNodePtr text = LanguageEntry(u"Formats", u"FormatInfo", p->id);
      ASSERT_TRUE(text);
      EXPECT_FALSE(p->name.empty());
      EXPECT_FALSE(p->description.empty());
      EXPECT_EQ(p->name, Trim(text->GetChildValue(u"name")));
      EXPECT_EQ(p->description, Trim(text->GetChildValue(u"description")));
      EXPECT_TRUE(SkinHasPicture(u"ProfileIcons", p->icon)) << UTF8Encode(p->icon);
      // What the settings frame preselects is among what it offers.
      EXPECT_NE(p->FourCC, 0u);
      // The length is tested first, so an empty format fails without its first character being
      // read. A lone dot fails too.
      EXPECT_TRUE(p->Format.size() > 1 && p->Format[0] == u'.');
      const TProfileEncParam& e = p->EncParam;
      // A default of 1280 by 720 is looked up as "1280*720".
      EXPECT_TRUE(Offers(p->Resolution, IntToStr(e.Width) + u"*" + IntToStr(e.Height)));
      EXPECT_TRUE(Offers(p->FrameRate, FormatProfileNumber(e.FrameRate)));
      // Bitrates are listed in thousands: 1500000 is looked up as "1500". The sample rate below is
      // compared unscaled.
      EXPECT_TRUE(Offers(p->VideoBitrate, IntToStr(e.VideoBitrate / 1000)));
      EXPECT_TRUE(Offers(p->AudioBitrate, IntToStr(e.AudioBitrate / 1000)));
      EXPECT_TRUE(Offers(p->SampleRate, IntToStr(e.SampleRate)));
      EXPECT_TRUE(Offers(p->Channel, IntToStr(e.Channels)));
      EXPECT_TRUE(OffersCode(p->VideoEnclist, e.VideoEncoder));
      EXPECT_TRUE(OffersCode(p->AudioEnclist, e.AudioEncoder));
      // Video with 4:2:0 chroma halves both dimensions, so they have to be even.
      EXPECT_EQ(e.Width % 2, 0);
      EXPECT_EQ(e.Height % 2, 0);
    }
    // Profiles of a file shared by two targets arrive here twice, and the set keeps one of each.
    for (Integer id : ids) profileIds.insert(id);
  }
  // Both profile files together: no id is used twice.
  Chooser formats, devices;
  formats.main.LoadFromFile(Folder() + u"ForFormat.dat");
  devices.main.LoadFromFile(Folder() + u"ForDevice.dat");
  // Each file is counted once here. With 10 and 6 profiles the set must hold 16 ids; one id used
  // in both files would leave 15.
  EXPECT_EQ(profileIds.size(), static_cast<std::size_t>(formats.main.Count() + devices.main.Count()));
}

// Every profile of a profile file is shown by at least one target.
TEST_F(ShippedProfiles, EveryProfileHasATarget) {
  for (const char16_t* file : {u"ForFormat.dat", u"ForDevice.dat"}) {
    Chooser profiles;
    profiles.main.LoadFromFile(Folder() + file);
    ASSERT_GT(profiles.main.Count(), 0);
    for (TProfileItem* p : profiles.main) {
      bool shown = false;
      for (const Target& target : kTargets) {
        // Wrapping one side in UnicodeString compares the characters; two bare pointers would
        // compare addresses.
        if (UnicodeString(target.profiles) != file) continue;
        TProfileCategoryList categories;
        categories.LoadFromFile(Folder() + target.categories);
        // One target is enough: an earlier hit is kept and the lookup skipped.
        shown = shown || categories.HasNormalCategory(p->categoryid);
      }
      EXPECT_TRUE(shown) << p->id;
    }
  }
}

}  // namespace
