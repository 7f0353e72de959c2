// The designer registration, the category names and their captions, and the
// page of a slideshow's frame.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "menudesign/MenuDesignerAccess.h"
#include "TestSupport.h"
#include "core/MultiLang.h"

namespace {

// A designer that records what it was asked.
class TRecordingDesigner : public IMenuDesigner {
public:
  // What CurrentMenuLabelIndex answers. It starts at -1 because that value has to reach the caller
  // unchanged and must not be mixed up with the 0 that is returned when there is no designer.
  int LabelIndex = -1;
  // Calls as (page, frame) pairs in the order they came, so a call that should have been ignored
  // shows up as an extra entry.
  std::vector<std::pair<int, int>> Shown;
  int CurrentMenuLabelIndex() override { return LabelIndex; }
  void ShowPageAndSelectFrame(int page, int frame) override { Shown.emplace_back(page, frame); }
};

// Registration keeps the address of a pointer that lives on a test's stack. Clearing it in a
// destructor also works when an ASSERT leaves the test early, so the next test does not start with
// a dangling address.
struct TRegistrationGuard {
  ~TRegistrationGuard() { SetCurrentDesigner(nullptr); }
};

TEST(MenuDesignerAccess, CategoryNamesAreTheirStringIdSuffixes) {
  const auto& names = MenuTemplateCategories();
  EXPECT_EQ(names.front(), u"All");
  // "Valentine's Day" in string id form: the apostrophe becomes a hyphen and the blank an
  // underscore.
  EXPECT_EQ(names[10], u"Valentine-s_Day");
  EXPECT_EQ(names.back(), u"Custom");
  struct Case {
    const char16_t* prefix;
    const char16_t* name;
    const char16_t* id;
  };
  const Case cases[] = {
      {u"INFDVDMenu", u"Valentine's Day", u"INFDVDMenuValentine-s_Day"},
      {u"INFDVDMenu", u"Mother's Day", u"INFDVDMenuMother-s_Day"},
      {u"INFDVDMenuReverse", u"New Year", u"INFDVDMenuReverseNew_Year"},
      {u"INFDVDMenu", u"Travel", u"INFDVDMenuTravel"},
  };
  // The prefix is put in front as it stands and only the name's characters are replaced: "New
  // Year" after INFDVDMenuReverse gives INFDVDMenuReverseNew_Year.
  for (const Case& c : cases) EXPECT_EQ(MenuCategoryStringId(c.prefix, c.name), c.id);
  // Every built-in name is already in that form.
  for (const UnicodeString& name : names) EXPECT_EQ(MenuCategoryStringId(u"", name), name);
}

TEST(MenuDesignerAccess, CaptionsComeFromTheLanguageWithoutSurroundingBlanks) {
  testsupport::TTempFolder folder;
  std::ofstream(folder.Sub("Test.dat"))
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<LanguageResource Id=\"TST\" name=\"Test\" LangID=\"1033\" CodePage=\"1252\">\n"
         "  <Strings>\n"
         "    <INFDVDMenuValentine-s_Day>  Valentine&apos;s Day </INFDVDMenuValentine-s_Day>\n"
         "  </Strings>\n"
         "</LanguageResource>\n";
  // Exactly one file matches the mask. The captions below mean nothing unless it was loaded and
  // selected, hence the two ASSERTs.
  ASSERT_EQ(LanguageMgr()->LoadFromMask(folder.WSub("*.dat")), 1);
  ASSERT_TRUE(SelectLanguage(u"TST"));
  EXPECT_EQ(MenuCategoryCaption(u"INFDVDMenu", u"Valentine's Day"), u"Valentine's Day");
  // An id the language does not have gives an empty caption, not the id or the name.
  EXPECT_EQ(MenuCategoryCaption(u"INFDVDMenu", u"Nowhere"), u"");
  // Takes the test language out of the manager again, so that it is not still listed for later
  // tests.
  LanguageMgr()->List()->Clear();
}

TEST(MenuDesignerAccess, TheRegisteredDesignerIsReadThroughItsHolder) {
  TRegistrationGuard guard;
  // Before the create stage made a designer: 0.
  EXPECT_EQ(GetCurrentMenuLabelIndex(), 0);
  IMenuDesigner* holder = nullptr;
  // The address of the pointer is registered, not a designer. Assigning holder further down
  // therefore takes effect without registering again.
  SetCurrentDesigner(&holder);
  EXPECT_EQ(GetCurrentMenuLabelIndex(), 0);  // registered, none made yet
  TRecordingDesigner designer;
  designer.LabelIndex = 2;
  holder = &designer;
  EXPECT_EQ(GetCurrentMenuLabelIndex(), 2);
  designer.LabelIndex = -1;
  EXPECT_EQ(GetCurrentMenuLabelIndex(), -1);
  holder = nullptr;  // the designer went
  EXPECT_EQ(CurrentMenuDesigner(), nullptr);
}

TEST(MenuDesignerAccess, AFrameIndexShowsItsPageAndSelectsItsFrame) {
  TRegistrationGuard guard;
  TRecordingDesigner designer;
  IMenuDesigner* holder = &designer;
  const std::vector<int> frames = {4, 4, 2};
  SelectMenuPageOfFrame(5, frames);  // nothing registered: nothing shown
  EXPECT_TRUE(designer.Shown.empty());
  SetCurrentDesigner(&holder);
  // Frames are counted across the pages: with 4, 4 and 2 frames, index 5 is past the first page's
  // 4 and becomes frame 1 of page 1. Index 9 leaves 1 after 4 + 4, so frame 1 of page 2.
  SelectMenuPageOfFrame(5, frames);
  SelectMenuPageOfFrame(0, frames);
  SelectMenuPageOfFrame(9, frames);
  SelectMenuPageOfFrame(10, frames);  // beyond the last frame
  SelectMenuPageOfFrame(-1, frames);
  // Three entries for five calls: 10 equals the total number of frames and -1 lies before the
  // first, so neither reaches the designer.
  EXPECT_EQ(designer.Shown, (std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {2, 1}}));
  int page = -1, frame = -1;
  // Index 4 uses up the first page's 4 frames and leaves 0. Page 1 has no frame 0 to offer, so the
  // answer is frame 0 of page 2.
  EXPECT_TRUE(FindMenuPageOfFrame(4, {4, 0, 3}, page, frame));  // an empty page is passed over
  EXPECT_EQ(page, 2);
  EXPECT_EQ(frame, 0);
}

}  // namespace
