/*
 * Exercises the adapter that fills a photo view with resource items and finds the record behind
 * each one. The fixture gives each test its own form and view; one test follows items from adding
 * through lookup to clearing, the other looks up items that have no record.
 */
#include "resources/PhotoViewResourceList.h"

#include "controls/lists/KXPhotoView.h"
#include "controls/ControlsTestSupport.h"
#include "platform/rtl/SysUtils.h"

namespace {

class PhotoViewResourceListTest : public controlstest::ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = MakeForm(0, 0, 400, 300);
    // The form is the owner, so the view is freed with it and the fixture deletes nothing itself.
    view = new TKXPhotoView(form);
    view->SetParent(form);
  }
  TForm* form = nullptr;
  TKXPhotoView* view = nullptr;
};

TEST_F(PhotoViewResourceListTest, ItemsKeepTheirRecordsAndShowTheirOwnPicture) {
  TPhotoViewResourceList& list = TPhotoViewResourceList::For(*view);
  EXPECT_EQ(&TPhotoViewResourceList::For(*view), &list);  // one adapter per view
  {
    // The inner block ends this object's lifetime before the checks below read the view.
    TResourceListUpdate update(list);
    list.SetGroupView(true);
    list.AddGroup(3, u"Love");
    list.AddItem({u"Heart", u"/res/heart.swf", u"", 3, 17});
    list.AddItem({u"Song", u"/res/song.mp3", u"/res/music.png", -1, 2});
  }
  EXPECT_TRUE(view->GroupView());
  EXPECT_TRUE(list.HasGroup(3));
  EXPECT_FALSE(list.HasGroup(4));
  ASSERT_EQ(view->Items()->Count(), 2);

  TKXPhotoItem* heart = view->Items()->GetItem(0);
  const TResourceListItem* record = TPhotoViewResourceList::RecordOf(*view, heart);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->FileName, u"/res/heart.swf");
  EXPECT_EQ(record->Data, 17);
  EXPECT_EQ(heart->Caption(), u"Heart");
  EXPECT_EQ(heart->GroupID(), 3);

  // The sound shows the music picture; applying still takes the sound file.
  TKXPhotoItem* song = view->Items()->GetItem(1);
  EXPECT_EQ(song->FileName, u"/res/music.png");
  EXPECT_EQ(TPhotoViewResourceList::RecordOf(*view, song)->FileName, u"/res/song.mp3");

  // Clearing must reach both sides: the view's items and the adapter's own answer about group 3.
  list.ClearItems();
  list.ClearGroups();
  EXPECT_EQ(view->Items()->Count(), 0);
  EXPECT_FALSE(list.HasGroup(3));
}

TEST_F(PhotoViewResourceListTest, AnItemTheAdapterDidNotMakeHasNoRecord) {
  TKXPhotoItem* own = view->Items()->AddFileItem(u"Own", u"/x.png");
  // The pointer is non-null, so a lookup that merely cast the item's data would return it instead
  // of null.
  own->SetData(own);  // data that is no record
  EXPECT_EQ(TPhotoViewResourceList::RecordOf(*view, own), nullptr);
  EXPECT_EQ(TPhotoViewResourceList::RecordOf(*view, nullptr), nullptr);
}

}  // namespace
