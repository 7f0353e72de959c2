// The organize page's sort view on a real project: sorting by date taken
// (undated photos by their files' times), at random, by file name, the
// document following every order, the sort button's rule, the view sizes
// with their number labels, and deleting up to the last item.
#include "organize/SlideshowSortView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "organize/OrganizeTestSupport.h"
#include "projectmodel/ExifFixtures.h"
#include "projectmodel/ModelTestSupport.h"
#include "platform/vcl/Menus.h"

namespace {

using namespace organizetest;

// Builds project, page and sort view in one call and notes each index for which the view asks for
// a new cover. GridCaptions shows the view's order and DocumentMedia the project's; the tests
// compare the two after sorting or deleting to see that the document follows.
class SlideshowSortViewTest : public OrganizeTest {
protected:
  // An advanced project whose slideshow holds the files; the page expanded.
  TSlideshowSortFrame* View(const std::vector<UnicodeString>& files) {
    NewProject(1);
    AddMedia(files);
    // The media is added before the page is first made, and expanding the page brings up the sort
    // view in place of the strip.
    Page()->SetCollapsed(false);
    view = page->SortView();
    EXPECT_TRUE(view && view->Visible());
    // Connected after the view is filled, so covers holds only what the test's own steps cause.
    view->OnRefreshCover = [this](Integer index) { covers.push_back(index); };
    return view;
  }
  std::vector<std::string> GridCaptions() {
    std::vector<std::string> captions;
    TKXPhotoList* items = view->pvVideoTrack->Items();
    for (int i = 0; i < items->Count(); ++i) captions.push_back(N(items->GetItem(i)->Caption()));
    return captions;
  }
  // A file with its modified time set, seconds after a fixed day.
  UnicodeString Aged(const UnicodeString& path, int seconds) {
    namespace fs = std::filesystem;
    // The day is 400 days before now and is worked out anew on each call. Files with the same age
    // therefore differ by the moment between the calls, while ages given in days keep their order.
    const auto day = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(fs::path(UTF8Encode(path)), day + std::chrono::seconds(seconds));
    return path;
  }
  UnicodeString Dated(const std::string& name, const char* taken, int age) {
    const UnicodeString path = folder.WSub("media/" + name);
    std::filesystem::create_directories(folder.Sub("media"));
    EXPECT_TRUE(pmtest::MakeJpegWithExif(path, 32, 24, 1, taken)) << name;
    return Aged(path, age);
  }

  TSlideshowSortFrame* view = nullptr;
  std::vector<Integer> covers;
};

TEST_F(SlideshowSortViewTest, DateTakenPutsUndatedPhotosByTheirFilesTimes) {
  // The file times put b about 370 and d about 310 days back, both later than the dates taken of c
  // and a.
  View({Dated("a.jpg", "2020:05:01 10:00:00", 0), Aged(Photo("b.png"), 3600 * 24 * 30),
        Dated("c.jpg", "2001:01:01 10:00:00", 0), Aged(Photo("d.png"), 3600 * 24 * 90)});
  // The undated photos are a year old; a was taken last year or earlier.
  view->SortBy(TMediaSortKey::DateTaken);
  EXPECT_EQ(GridCaptions(), (std::vector<std::string>{"c.jpg", "a.jpg", "b.png", "d.png"}));
  EXPECT_EQ(DocumentMedia(), GridCaptions());
  // One sort asks for the cover once, for the first item.
  EXPECT_EQ(covers, (std::vector<Integer>{0}));
  view->SortBy(TMediaSortKey::DateModified);
  const std::vector<std::string> byFile = GridCaptions();
  // Only the last two places are checked: a and c were both given age 0, so their order by file
  // time says nothing.
  EXPECT_EQ(byFile[2], "b.png");
  EXPECT_EQ(byFile[3], "d.png");
  EXPECT_EQ(DocumentMedia(), byFile);
}

TEST_F(SlideshowSortViewTest, RandomSortsDifferAndTheDocumentFollowsEach) {
  std::vector<UnicodeString> files;
  for (int i = 0; i < 9; ++i) files.push_back(Photo("p" + std::to_string(i) + ".png"));
  View(files);
  std::set<std::vector<std::string>> orders;
  for (int round = 0; round < 2; ++round) {
    view->SortBy(TMediaSortKey::Random);
    EXPECT_EQ(DocumentMedia(), GridCaptions());
    // Equal orders fall together in the set, so two entries at the end mean that the two sorts
    // differed.
    orders.insert(GridCaptions());
  }
  EXPECT_EQ(orders.size(), 2u);  // 1 in 362,880 to fail
}

TEST_F(SlideshowSortViewTest, FileNamesSortAsText) {
  View({Photo("b.png"), Photo("C.png"), Photo("a.png")});
  view->SortBy(TMediaSortKey::FileName);
  // Case does not count here: by character codes "C" (67) would come before "a" (97).
  EXPECT_EQ(GridCaptions(), (std::vector<std::string>{"a.png", "b.png", "C.png"}));
  EXPECT_EQ(DocumentMedia(), GridCaptions());
}

TEST_F(SlideshowSortViewTest, SortButtonNeedsTwoItemsAndTheIdleUpdateOne) {
  View({Photo("one.png")});
  EXPECT_FALSE(view->btnSort->Enabled());
  bool handled = false;
  // The idle update is content with one item, whereas UpdateSortButton asks for two, so the same
  // single photo gives both answers.
  view->actListUpdate(nullptr, handled);
  EXPECT_TRUE(view->btnSort->Enabled());
  view->UpdateSortButton();
  EXPECT_FALSE(view->btnSort->Enabled());
  AddMedia({Photo("two.png")});
  // AddMedia writes to the document behind the view's back; the view learns of the second photo by
  // reloading.
  view->Reload();
  EXPECT_TRUE(view->btnSort->Enabled());
}

TEST_F(SlideshowSortViewTest, SizesSetThumbnailsMenuChecksAndLabelPlaces) {
  View({Photo("a.png"), Photo("b.png")});
  struct Case {
    Integer size;
    int width, height;
    TMenuItem* TSlideshowSortFrame::*checked;
    int fontSize, above;
  };
  // Each row names its menu item by a pointer to member, so one loop can look up the check mark on
  // the view. The label's font size and height above follow from the thumbnail's width: 40 gives 5
  // and 10, 120 gives 8 and 20.
  const Case cases[] = {{1, 40, 37, &TSlideshowSortFrame::pmSmallView, 5, 10},
                        {2, 80, 73, &TSlideshowSortFrame::pmNomalView, 8, 15},
                        {3, 120, 110, &TSlideshowSortFrame::pmLargeView, 8, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    view->SetViewSize(c.size);
    EXPECT_EQ(view->pvVideoTrack->CustomThumbWidth(), c.width);
    EXPECT_EQ(view->pvVideoTrack->CustomThumbHeight(), c.height);
    EXPECT_TRUE((view->*c.checked)->Checked());
    EXPECT_TRUE(view->pvVideoTrack->CanChangeOrder());
    EXPECT_TRUE(view->Random1->Visible());
    const TMediaLabelPlace place = MediaLabelPlace(view->pvVideoTrack->CustomThumbWidth());
    EXPECT_EQ(place.FontSize, c.fontSize);
    EXPECT_EQ(place.Above, c.above);
  }
  // Size 0 is the view whose order cannot be changed, so the random sort is hidden as well.
  view->SetViewSize(0);
  EXPECT_FALSE(view->pvVideoTrack->CanChangeOrder());
  EXPECT_FALSE(view->Random1->Visible());
}

TEST_F(SlideshowSortViewTest, DeletingTheLastItemRefreshesTheCover) {
  View({Photo("a.png"), Photo("b.png")});
  view->pvVideoTrack->SetItemIndex(1);
  view->DeleteSelected();
  EXPECT_EQ(GridCaptions(), (std::vector<std::string>{"a.png"}));
  EXPECT_EQ(DocumentMedia(), GridCaptions());
  // Removing the second photo leaves the first in place, so no new cover is asked for.
  EXPECT_TRUE(covers.empty());
  EXPECT_EQ(view->pvVideoTrack->ItemIndex(), 0);
  // The selection moved to the remaining photo, so this second call empties the list, and now the
  // cover is refreshed for index 0.
  view->DeleteSelected();
  EXPECT_TRUE(GridCaptions().empty());
  EXPECT_TRUE(DocumentMedia().empty());
  EXPECT_EQ(covers, (std::vector<Integer>{0}));
}

TEST_F(SlideshowSortViewTest, CollapseGoesBackToTheStrip) {
  View({Photo("a.png"), Photo("b.png")});
  EXPECT_FALSE(page->IsCollapsed());
  view->btnSwitchClick(view->btnSwitch);
  EXPECT_TRUE(page->IsCollapsed());
  EXPECT_FALSE(view->Visible());
  // The strip must show the same photos in the same order as the view just left.
  EXPECT_EQ(StripCaptions(), (std::vector<std::string>{"a.png", "b.png"}));
}

}  // namespace
