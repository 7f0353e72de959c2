// The personalize page in the real main window: made on the first visit of
// the stage, its mode and views, the slideshow chooser, the aspect switch,
// button states, zoom and the splitter.
#include "Common/VCLComponents/KXControls/KXButton.h"
#include "Common/VCLComponents/KXControls/KXComboBox.h"
#include "Common/VCLComponents/KXControls/KXSkinButton.h"
#include "Common/VCLComponents/KXControls/KXTrackBar.h"
#include "NVControls/NVTimelineCtrl.h"
#include "Slideshow/Resource/ResourceMgrFrame.h"
#include "app/MainForm.h"
#include "platform/vcl/Menus.h"

#include "PersonalizeTestSupport.h"

namespace {

using namespace perstest;

class PersonalizePageTest : public PersonalizeTest {};

// The first visit makes the page inside the main window and enters it in
// the storyboard of the document's mode, with the mode's resource type.
TEST_F(PersonalizePageTest, TheFirstVisitMakesAndEntersThePage) {
  Open(1);
  ASSERT_NE(Enter(), nullptr);
  EXPECT_EQ(page->Parent(), form);
  EXPECT_EQ(page->FTimelineCtrl->SkinName(), u"StoryBoardSkin");
  EXPECT_EQ(page->ViewMode(), 2);
  EXPECT_EQ(page->ResourcePanel()->ResourceType(), TResourceType::Transition);
  EXPECT_TRUE(page->btnTimeline_StoryboardView->Down());
}

}  // namespace
