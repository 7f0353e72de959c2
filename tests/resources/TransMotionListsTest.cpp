// The transition and motion lists over the build's transition manager and
// motion library, and their favourites.
#include "resources/TransMotionLists.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "resources/Favorites.h"
#include "resources/MotionLibrary.h"
#include "core/MultiLang.h"
#include "core/TransPlugins.h"
#include "gdiplus/GdiPlus.h"

namespace restest {
namespace {

// Checks what the transition and motion pages list, using the real plug-in manager and motion
// library that SetUp loads. FillTransitionView and FillMotionView write into a
// TMemoryResourceList. Its items carry a transition id or a preset index in Data, which the tests
// resolve through the managers again to compare captions and picture paths. Category 0 lists the
// favourites, 1 everything and, for transitions, 2 the single kind whose caption is given. The
// last tests unload the motion library or move the program folder to see the lists become empty or
// follow another table.
class TransMotionListsTest : public ResourceTest {
protected:
  // The base comes first, then both libraries. A failed ASSERT here makes GoogleTest skip the test
  // body, so the tests may take both as loaded.
  void SetUp() override {
    ResourceTest::SetUp();
    ASSERT_TRUE(InitTransPlugins(0));
    ASSERT_TRUE(InitMotionMgr());
  }
  // Undoes SetUp in reverse order. It also runs after a failed SetUp and after tests that unloaded
  // the motion library themselves, so DeInitMotionMgr can be called here with nothing loaded.
  void TearDown() override {
    DeInitMotionMgr();
    ReleaseTransPlugins();
    ResourceTest::TearDown();
  }
};

// The groups are written in mixed case on purpose: the manager's own "fade" is asked for as "FADE"
// and must still get its caption. A group without a language entry, such as "Basic", is its own
// caption.
TEST_F(TransMotionListsTest, NamesKindsAndPictures) {
  const struct {
    const char16_t* group;
    const char16_t* id;  // nil: the name itself
  } kinds[] = {{u"FADE", u"INF_Fade"},   {u"alpha", u"INF_AlphaTrans"}, {u"D3D", u"INF_D3DTrans"},
               {u"Slide", u"INF_SlideTrans"}, {u"smooth", u"INF_Smooth"}, {u"NewTransition", u"INF_NewTransition"},
               {u"Basic", nullptr}};
  for (const auto& k : kinds) {
    const UnicodeString want = k.id ? GetLangString(k.id) : UnicodeString(k.group);
    EXPECT_EQ(N(GetTransitionKindCaption(k.group)), N(want)) << N(k.group);
    if (k.id) { EXPECT_NE(N(want), N(k.id)); }  // the language file has it
  }
  // Outer blanks are dropped, "&" becomes "And" and inner blanks become underscores, which gives
  // the last part of a language identifier such as INF_Tran_Cross_And_Zoom. The picture path below
  // keeps the raw name instead.
  EXPECT_EQ(N(NormalizeResourceName(u"  Cross & Zoom ")), "Cross_And_Zoom");
  EXPECT_EQ(N(NormalizeResourceName(u"Zoom In")), "Zoom_In");
  const std::string picture = N(TransitionPicturePath(u"Cross & Zoom"));
  const std::string tail = "/Resource/EffectImage/Transition/Cross & Zoom.jpg";
  // Must be fatal: with a shorter path the unsigned subtraction below would wrap and substr would
  // throw.
  ASSERT_GT(picture.size(), tail.size());
  EXPECT_EQ(picture.substr(picture.size() - tail.size()), tail);
  TStringList list;
  // An old entry shows that the list is cleared before it is filled. CommaText quotes an entry
  // that holds a blank or a comma, so the plain join below matches only while these captions hold
  // neither.
  list.Add(u"stale");
  GetTransitionKindList(list);
  EXPECT_EQ(N(list.CommaText()), N(GetLangString(u"INF_D3DTrans") + u"," + GetLangString(u"INF_Fade") + u"," +
                                   GetLangString(u"INF_SlideTrans") + u"," + GetLangString(u"INF_AlphaTrans")));
}

// A transition's picture is a frame of it between the sample photos; a
// frame where the transition passes through black (or turns edge-on) shows
// nothing of it and looks like a picture that failed to load.
TEST_F(TransMotionListsTest, EveryShippedTransitionPictureShowsThePhotos) {
  TMemoryResourceList all;
  FillTransitionView(all, 1, UnicodeString());
  ASSERT_FALSE(all.Items.empty());
  for (const TResourceListItem& item : all.Items) {
    SCOPED_TRACE(N(item.FileName));
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(item.FileName.c_str(), &bitmap), Ok);
    std::uint32_t width = 0, height = 0;
    GdipGetImageWidth(bitmap, &width);
    GdipGetImageHeight(bitmap, &height);
    int brightest = 0;
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) {
        ARGB p = 0;
        GdipBitmapGetPixel(bitmap, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), &p);
        // Takes the highest of red, green and blue over the whole picture. Alpha, the top byte, is
        // left out because opaque black, 0xFF000000, would otherwise count as 255. A pixel
        // 0xFF204080 gives 0x80, that is 128, and passes the limit of 64.
        brightest = std::max({brightest, int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
      }
    GdipDisposeImage(bitmap);
    EXPECT_GT(width * height, 0u);
    EXPECT_GT(brightest, 64);
  }
}

TEST_F(TransMotionListsTest, TransitionViewByKindInCaptionOrder) {
  TMemoryResourceList all;
  FillTransitionView(all, 1, UnicodeString());
  EXPECT_TRUE(all.GroupView);
  // The manager lists fade, Alpha, Slide, D3D; the headings are sorted by caption.
  EXPECT_EQ(all.Headings(), (std::vector<std::string>{"0:" + N(GetLangString(u"INF_D3DTrans")),
                                                      "1:" + N(GetLangString(u"INF_Fade")),
                                                      "2:" + N(GetLangString(u"INF_SlideTrans")),
                                                      "3:" + N(GetLangString(u"INF_AlphaTrans"))}));
  // One item for each plug-in: none is dropped and none is listed under two headings.
  ASSERT_EQ(all.Items.size(), static_cast<size_t>(GetTransPluginCount()));
  for (const TResourceListItem& item : all.Items) {
    // Data holds the id as an integer, so the cast goes back through intptr_t to reach the pointer
    // type.
    const auto id = reinterpret_cast<TTransitionId>(static_cast<std::intptr_t>(item.Data));
    const UnicodeString name = GetTransPluginNameById(id);
    EXPECT_EQ(N(item.Caption), N(GetLangString(u"INF_Tran_" + NormalizeResourceName(name))));
    // rfind with position 0 matches only at the start, so this fails when the caption is still a
    // bare INF_ identifier.
    EXPECT_NE(N(item.Caption).rfind("INF_", 0), 0u) << N(name);  // every transition has its caption
    EXPECT_EQ(N(item.FileName), N(TransitionPicturePath(name)));
    // GroupId is used as an index into Groups, so it has to follow the headings' sorted order and
    // not the manager's order of groups.
    EXPECT_EQ(N(GetTransitionKindCaption(GetTransPluginGroupName(FindTransPluginGroup(id)))),
              N(all.Groups[static_cast<size_t>(item.GroupId)].Heading));
  }
  EXPECT_EQ(all.Depth, 0);

  TMemoryResourceList fades;
  // The kind is chosen by its translated caption, not by the group name "fade". Its heading stays
  // even though the group view is off.
  FillTransitionView(fades, 2, GetLangString(u"INF_Fade"));
  EXPECT_FALSE(fades.GroupView);
  EXPECT_EQ(fades.Headings(), std::vector<std::string>{"0:" + N(GetLangString(u"INF_Fade"))});
  // Exactly the fade group's transitions.
  Integer inFade = 0;
  for (Integer i = 0; i < GetTransPluginCount(); ++i)
    inFade += GetTransPluginGroupName(FindTransPluginGroup(GetTransPluginIdByIndex(i))) == u"fade";
  // A lower bound, so that the comparison below can't pass with zero on both sides.
  EXPECT_GE(inFade, 4);
  EXPECT_EQ(fades.Items.size(), static_cast<size_t>(inFade));
  EXPECT_EQ(N(fades.Items[0].Caption), N(GetLangString(u"INF_Tran_Fade")));
}

TEST_F(TransMotionListsTest, MotionPresetsAndFavourites) {
  TMotionObj presets;
  ASSERT_EQ(presets.Count(), GetDefaultMotionCount());
  ASSERT_GE(presets.Count(), 8);
  EXPECT_EQ(N(presets.Name(0)), "ZoomIn");
  TMemoryResourceList view;
  FillMotionView(view, 1);
  // Fatal, because the loop indexes the view by preset number.
  ASSERT_EQ(view.Items.size(), static_cast<size_t>(presets.Count()));
  for (Integer i = 0; i < presets.Count(); ++i) {
    EXPECT_EQ(view.Items[static_cast<size_t>(i)].Data, i);
    EXPECT_EQ(N(view.Items[static_cast<size_t>(i)].Caption), N(GetLangString(u"INF_" + presets.Name(i))));
    EXPECT_EQ(N(view.Items[static_cast<size_t>(i)].FileName), N(MotionPicturePath(presets.Name(i))));
  }
  EXPECT_EQ(N(view.Items[0].Caption), "Zoom In");
  // An unknown category lists nothing, and the items of the fill before it are gone too.
  FillMotionView(view, 7);
  EXPECT_TRUE(view.Items.empty());

  ASSERT_TRUE(AddFavoriteMotion(2));
  // Index 10 needs at least eleven transitions in the build.
  const TTransitionId slide = GetTransPluginIdByIndex(10);
  ASSERT_TRUE(AddFavoriteTransition(slide));
  FillMotionView(view, 0);
  ASSERT_EQ(view.Items.size(), 1u);
  // A favourite keeps its preset index, 2, although it stands at place 0 in this list.
  EXPECT_EQ(view.Items[0].Data, 2);
  EXPECT_EQ(N(view.Items[0].Caption), N(GetLangString(u"INF_" + NormalizeResourceName(presets.Name(2)))));
  TMemoryResourceList transitions;
  FillTransitionView(transitions, 0, UnicodeString());
  ASSERT_EQ(transitions.Items.size(), 1u);
  const auto id = reinterpret_cast<TTransitionId>(static_cast<std::intptr_t>(transitions.Items[0].Data));
  EXPECT_EQ(N(id), N(slide));
  EXPECT_EQ(N(transitions.Items[0].Caption),
            N(GetLangString(u"INF_Tran_" + NormalizeResourceName(GetTransPluginNameById(slide)))));
  EXPECT_EQ(transitions.Depth, 0);
  EXPECT_EQ(view.Depth, 0);
}

// StopMotion stops every preview playing once, in the order they began;
// a preview that ended by itself is not stopped, and a stop that begins a
// new preview leaves that one for the next StopMotion.
TEST_F(TransMotionListsTest, StopMotionStopsThePreviewsPlaying) {
  std::vector<std::string> stopped;
  auto first = std::make_unique<TMotionPreviewRegistration>([&] { stopped.push_back("first"); });
  // Declared outside the handler so that the registration made during StopMotion outlives the call
  // and is still there for the next one.
  std::unique_ptr<TMotionPreviewRegistration> again;
  TMotionPreviewRegistration second([&] {
    stopped.push_back("second");
    again = std::make_unique<TMotionPreviewRegistration>([&] { stopped.push_back("again"); });
  });
  auto ended = std::make_unique<TMotionPreviewRegistration>([&] { stopped.push_back("ended"); });
  EXPECT_TRUE(first->Registered() && second.Registered() && ended->Registered());
  ended.reset();
  // This call runs "first" and "second", and "second" registers "again" meanwhile. The next call
  // runs "again" alone and the third finds nothing, so the count stays at 3.
  StopMotion();
  EXPECT_EQ(stopped, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(first->Registered());
  first.reset();  // forgotten by the library already: nothing to undo
  StopMotion();
  EXPECT_EQ(stopped, (std::vector<std::string>{"first", "second", "again"}));
  StopMotion();
  EXPECT_EQ(stopped.size(), 3u);
  // Without the module nothing is registered and nothing stops.
  DeInitMotionMgr();
  TMotionPreviewRegistration orphan([&] { stopped.push_back("orphan"); });
  EXPECT_FALSE(orphan.Registered());
  StopMotion();
  EXPECT_EQ(stopped.size(), 3u);
}

TEST_F(TransMotionListsTest, WithoutTheMotionLibraryTheListsAreEmpty) {
  DeInitMotionMgr();
  TMemoryResourceList view;
  FillMotionView(view, 1);
  EXPECT_TRUE(view.Items.empty());
  EXPECT_EQ(TMotionObj().Count(), 0);
  EXPECT_EQ(N(GetDefaultMotionName(0)), "");
  // A program folder without the module: nothing loads.
  UseTreeAsProgramFolder();
  EXPECT_FALSE(InitMotionMgr());
  EXPECT_EQ(GetDefaultMotionCount(), 0);
}

TEST_F(TransMotionListsTest, TheLibraryReadsTheTableOfItsProgramFolder) {
  DeInitMotionMgr();
  // Copied while the program folder is still the build's; only the next line moves it to the
  // test's tree.
  std::filesystem::copy_file(N(ComMgrProgramFolder()) + "MotionMgr.so", Tree() + "/MotionMgr.so");
  UseTreeAsProgramFolder();
  EXPECT_FALSE(InitMotionMgr());  // the module without its table
  EXPECT_EQ(GetDefaultMotionCount(), 0);
  // Longer than the 64-character buffer tried below, so the cut can be seen.
  const std::string longName(70, 'L');
  WriteFile(Tree(), "Resource/Motions.xml",
            "<Motions><Motion Name='Drift'><Key Left='0' Top='0' Right='1' Bottom='1'/>"
            "<Key Left='0.1' Top='0' Right='1' Bottom='0.9'/></Motion>"
            "<Motion Name='" + longName + "'><Key Left='0' Top='0' Right='1' Bottom='1'/>"
            "<Key Left='0' Top='0' Right='0.5' Bottom='0.5'/></Motion></Motions>");
  ASSERT_TRUE(InitMotionMgr());
  ASSERT_EQ(GetDefaultMotionCount(), 2);
  EXPECT_EQ(N(GetDefaultMotionName(0)), "Drift");
  EXPECT_EQ(N(GetDefaultMotionName(1)), longName);
  // The size counts the terminator, so 64 leaves 63 of the 70 letters. The default size above
  // returns them all.
  EXPECT_EQ(N(GetDefaultMotionName(1, 64)), longName.substr(0, 63));  // a 64-character buffer
  // Two motions make 0 and 1 the valid indexes; one past the end and a negative one both give an
  // empty name.
  EXPECT_EQ(N(GetDefaultMotionName(2)), "");
  EXPECT_EQ(N(GetDefaultMotionName(-1)), "");
  TMemoryResourceList view;
  FillMotionView(view, 1);
  EXPECT_EQ(view.Items.size(), 2u);
  EXPECT_EQ(N(view.Items[0].FileName), Tree() + "/Resource/EffectImage/Effect/Drift.png");
}

}  // namespace
}  // namespace restest
