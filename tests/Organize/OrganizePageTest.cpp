// The organize page on a real project: the two slideshow lists follow the
// document (tree: root, slideshows, entry; strip: one slide per slideshow),
// the list modes, the media strip with its numbers, the wizard while empty
// and the page in the main window's organize slot.
#include <gtest/gtest.h>

#include "Common/VCLComponents/KXControls/KXComCtrlsTree.h"
#include "Common/VCLComponents/KXControls/KXPhotoView.h"
#include "Common/VCLComponents/KXControls/KXSkinButton.h"
#include "Organize/OrganizeTestSupport.h"
#include "Organize/SlideThumb.h"
#include "core/MultiLang.h"
#include "platform/vcl/Forms.h"

namespace {

using namespace organizetest;

class OrganizePageTest : public OrganizeTest {};

TEST_F(OrganizePageTest, TreeHoldsRootSlideshowsAndEntryAndDeleteNeedsTwo) {
  struct Case {
    int slideshows;
    bool deleteEnabled;
  };
  for (const Case c : {Case{1, false}, Case{2, true}, Case{3, true}}) {
    SCOPED_TRACE(c.slideshows);
    NewProject(0, c.slideshows);
    delete form;
    form = nullptr;
    page = nullptr;
    Page()->SetListMode(TOrganizeListMode::List);
    page->RebuildSlideshowLists();
    TTreeNodes* nodes = page->tvSlideshowView->Items();
    ASSERT_EQ(nodes->Count(), c.slideshows + 2);
    TTreeNode* root = nodes->GetFirstNode();
    EXPECT_EQ(N(root->Text()), N(GetLangString(u"INF_Slideshow")));
    EXPECT_EQ(page->NewSlideshowNode(), root->Item(root->Count() - 1));
    EXPECT_EQ(N(page->NewSlideshowNode()->Text()), N(GetLangString(u"INF_NewSlideshow")));
    for (int i = 0; i < c.slideshows; ++i) {
      EXPECT_EQ(root->Item(i)->Data(), doc->GetSlideshow(i).Get());
      EXPECT_EQ(N(root->Item(i)->Text()), N(doc->GetSlideshowName(i) + GetLangString(u"INF_BlankSlideshow")));
    }
    EXPECT_EQ(page->stSlideshowView->Count(), c.slideshows);
    EXPECT_EQ(page->btndelSlideshow->Enabled(), c.deleteEnabled);
  }
}

}  // namespace
