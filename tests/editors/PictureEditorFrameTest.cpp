// The photo editor frame's controls over the real picture-editing library:
// the view's place at the aspect boundary, the zoom buttons at their
// bounds, a crop abandoned by another tool, the blank slides' twelve
// directions chosen, saved and found again, and the tool tabs' look.
#include <gtest/gtest.h>

#include "controls/ColorBoxEx.h"
#include "controls/KXGroupBox.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "editors/PhotoEditorTestSupport.h"
#include "filters/PhotoFilters.h"
#include "platform/user/Windows.h"
#include "platform/vcl/ExtCtrls.h"

namespace photoedittest {
namespace {

// One row moves a single pixel off 4:3 in each direction, since that is where the view switches
// between filling the width and filling the height.
TEST(PictureViewLayoutTest, LargestRectangleOfTheAspectWithItsGuideLines) {
  // Aspect 2 stands for 4:3 and 3 for 16:9 in these rows. TRect(8, 8, 520, 392) is 512 by 384,
  // exactly 4:3. At 16:9 a width of 512 gives a height of 288, and the 96 rows left are split into
  // 48 above and below: 56 to 344. In 700 by 384 the height drops to 378 (42 times 9), the width
  // is 672 (42 times 16), and centring gives 14 and 3.
  const struct {
    const char* Name;
    TRect Background;
    Integer Aspect;
    TRect View;
    bool Horizontal;
  } cases[] = {
      {"4:3 exactly: full width, lines above and below", TRect(8, 8, 520, 392), 2, TRect(8, 8, 520, 392), true},
      {"a pixel wider than 4:3: full height, lines at the sides", TRect(8, 8, 521, 392), 2, TRect(8, 8, 520, 392),
       false},
      {"a pixel taller than 4:3: full width", TRect(0, 0, 512, 385), 2, TRect(0, 0, 512, 384), true},
      {"16:9 in a 4:3 area: bands above and below", TRect(8, 8, 520, 392), 3, TRect(8, 56, 520, 344), true},
      {"16:9 in a wide area: height down to a multiple of 9", TRect(0, 0, 700, 384), 3, TRect(14, 3, 686, 381),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPictureViewLayout layout = LayoutPictureView(c.Background, c.Aspect);
    EXPECT_EQ(layout.View, c.View);
    EXPECT_EQ(layout.HorizontalLines, c.Horizontal);
    // One pair of guide lines is on and the other off, even when the area has the aspect exactly
    // and no bands are left.
    EXPECT_EQ(layout.VerticalLines, !c.Horizontal);
  }
}

using PictureEditorFrameTest = PhotoEditorTest;

TEST_F(PictureEditorFrameTest, ViewFillsTheAspectRectangleWithGuideLinesOutsideIt) {
  TPictureEditorFrame* frame = Frame(3);
  Load(frame, AddPhoto(EyesPicture("a.png", 320, 240)));
  EXPECT_EQ(frame->pnlView->BoundsRect(), TRect(8, 56, 520, 344));
  EXPECT_TRUE(frame->imgBackGroundTop->Visible());
  EXPECT_TRUE(frame->imgBackGroundBtm->Visible());
  EXPECT_FALSE(frame->imgBackGroundLeft->Visible());
  // Row 55 is directly above the view's top at 56. The view's bottom, 344, is exclusive, so the
  // lower line starts on the first row outside it.
  EXPECT_EQ(frame->imgBackGroundTop->Top(), 55);
  EXPECT_EQ(frame->imgBackGroundBtm->Top(), 344);
  EXPECT_TRUE(frame->HasPicture());
  EXPECT_EQ(frame->PictureWidth(), 320);
  // A photo's tools, not a blank slide's colours.
  EXPECT_TRUE(frame->gbEditor->Visible());
  // IsWindowVisible also looks at the parent windows, so this holds when a group around the colour
  // box is hidden, whatever the box's own flag says.
  EXPECT_FALSE(IsWindowVisible(frame->cbBackGroundClr1->Handle()));
  EXPECT_FALSE(frame->gbGradientColor->Visible());
}

TEST_F(PictureEditorFrameTest, ZoomStepsStopAtTheSliderBoundsAndACropShowsTheWholePicture) {
  TPictureEditorFrame* frame = Frame();
  Load(frame, AddPhoto(EyesPicture("a.png", 320, 240)));
  EXPECT_EQ(frame->Zoom(), 100);
  EXPECT_TRUE(frame->btnZoomIn->Enabled());
  EXPECT_FALSE(frame->btnZoomOut->Enabled());
  // A step is 10, so 40 clicks lead from 100 to 500. The other five go straight to the handler,
  // past the disabled button, and must not carry the zoom over the bound.
  for (int i = 0; i < 45; ++i) frame->btnZoomInClick(frame);
  EXPECT_EQ(frame->Zoom(), 500);
  EXPECT_EQ(frame->vtbZoomInOut->Position(), 500);
  EXPECT_FALSE(frame->btnZoomIn->Enabled());
  EXPECT_TRUE(frame->btnZoomOut->Enabled());
  frame->btnZoomOutClick(frame);
  EXPECT_EQ(frame->Zoom(), 490);
  EXPECT_TRUE(frame->btnZoomIn->Enabled() && frame->btnZoomOut->Enabled());
  EXPECT_TRUE(Counted(u"zoom_in") && Counted(u"zoom_out"));
  // Loading may already have reported "not modified", so an empty list and a last report of false
  // both pass.
  EXPECT_TRUE(modifiedCalls.empty() || !modifiedCalls.back()) << "zooming changes no picture";

  // Drawing a crop disables zoom; the slider keeps its value.
  frame->btnCropClick(frame);
  frame->rb4to3->Click();
  EXPECT_FALSE(frame->vtbZoomInOut->Enabled());
  EXPECT_FALSE(frame->btnZoomIn->Enabled());
  EXPECT_EQ(frame->vtbZoomInOut->Position(), 490);
  EXPECT_EQ(GetCropType(), 2);
}

TEST_F(PictureEditorFrameTest, AnotherToolWhileACropIsDrawnReturnsToNoCrop) {
  TPictureEditorFrame* frame = Frame();
  Load(frame, AddPhoto(EyesPicture("a.png", 320, 240)));
  // No Crop on a picture never cropped counts nothing.
  frame->btnCropClick(frame);
  // The crop is begun but not applied, so going back to No Crop undoes nothing that would be worth
  // counting.
  frame->rb16To9->Click();
  frame->rbNoCrop->Click();
  EXPECT_FALSE(Counted(u"no_crop_photo"));

  // Each round starts a new crop, so this also shows that a crop can be drawn again after another
  // tool abandoned the previous one.
  for (auto tool : {&TPictureEditorFrame::btnAdjustClick, &TPictureEditorFrame::btnFilterClick,
                    &TPictureEditorFrame::btnRepairRedeyeClick}) {
    frame->btnCropClick(frame);
    frame->rb4to3->Click();
    // These two must hold first. Without a pending crop the checks after the tool's click would
    // pass even if the tool reset nothing.
    ASSERT_TRUE(frame->CropPending());
    ASSERT_TRUE(frame->btnApply->Enabled());
    (frame->*tool)(frame);
    EXPECT_TRUE(frame->rbNoCrop->Checked());
    EXPECT_FALSE(frame->CropPending());
    EXPECT_FALSE(frame->btnApply->Enabled());
    EXPECT_EQ(GetCropType(), 0);
    EXPECT_TRUE(frame->vtbZoomInOut->Enabled());
  }
  // The tool group shown sits under its tab; the tabs below it at the bottom.
  frame->btnFilterClick(frame);
  EXPECT_TRUE(frame->gbFilter->Visible());
  EXPECT_FALSE(frame->gbAdjust->Visible());
  EXPECT_EQ(frame->gbFilter->Top(), frame->btnFilter->Top() + frame->btnFilter->Height());
  EXPECT_EQ(frame->btnRepairRedeye->Top() + frame->btnRepairRedeye->Height(), frame->gbEditor->Height() - 2);
  // The open group takes the height left between its own tab and the next one, less a gap of 2
  // pixels.
  EXPECT_EQ(frame->gbFilter->Top() + frame->gbFilter->Height(), frame->btnRepairRedeye->Top() - 2);
}

TEST_F(PictureEditorFrameTest, EveryDirectionChosenAndSavedIsChosenAgainOnReopening) {
  const Integer blank = AddBlank();
  TPictureEditorFrame* frame = Frame();
  // The same slide is used for all twelve items, so each round must overwrite the direction saved
  // by the one before.
  for (int item = 0; item < 12; ++item) {
    SCOPED_TRACE(item);
    Load(frame, blank);
    ASSERT_TRUE(frame->IsBlank());
    ASSERT_FALSE(frame->gbEditor->Visible());
    // A click toggles the box. After the first round the slide loads with its saved gradient
    // already on, and a second click would turn it off.
    if (!frame->cbGradientColor->Checked()) frame->cbGradientColor->Click();
    ASSERT_EQ(frame->FillType(), 3);
    frame->pvGrdDirection->SetItemIndex(item);
    frame->pvGrdDirectionClick(frame);
    EXPECT_TRUE(frame->Modified());
    frame->SaveEdits();
    EXPECT_FALSE(frame->Modified());
    // The direction starts at -1 so that a value GetColors did not write is not taken for a stored
    // one.
    Cardinal c1 = 0, c2 = 0, c3 = 0;
    Integer direction = -1;
    TComPtr<ITimelineObj>(Element(blank)).As<IColorMedia>()->GetColors(&c1, &c2, &c3, &direction);
    // The slide stores a direction and not the list's index. Saving maps the item through this
    // table and reopening has to map it back, which the fresh frame below proves.
    EXPECT_EQ(direction, filters::DirectionOfListItem(item));
    // Reopened in a fresh frame, as the next dialog would.
    TPictureEditorFrame* again = NewFrame();
    Load(again, blank);
    EXPECT_EQ(again->pvGrdDirection->ItemIndex(), item);
    EXPECT_TRUE(again->cbGradientColor->Checked());
  }
  WideString edited;
  PhotoAt(blank)->GetEditedFile(&edited);
  EXPECT_TRUE(WideFileExists(edited)) << "the saved fill is the slide's edited picture";
}

TEST_F(PictureEditorFrameTest, InAnotherLanguageTheWideCropStylesGetRoom) {
  EXPECT_NE(Frame()->rbNoCrop->Width(), 100) << "English keeps the design";
  SelectEnglishAs("DEU");
  // The frame is made after the language is switched, so its set-up runs under the new one. The
  // first frame was set up in English and is not used again.
  TPictureEditorFrame* frame = NewFrame();
  for (TKXRadioButton* rb : {frame->rbNoCrop, frame->rbManual}) {
    EXPECT_EQ(rb->Width(), 100);
    EXPECT_EQ(rb->Height(), 13);
  }
}

TEST_F(PictureEditorFrameTest, TheChosenToolTabIsDrawnInTheAccent) {
  TPictureEditorFrame* frame = Frame();
  Load(frame, AddPhoto(EyesPicture("a.png", 320, 240)));
  frame->btnCropClick(frame);
  // The tabs must be painted before their pixels are read.
  Pump();
  HWND top = GetParentForm(frame)->Handle();
  const TPoint chosen = frame->btnCrop->ClientToScreen(TPoint(20, frame->btnCrop->Height() / 2));
  const TPoint other = frame->btnAdjust->ClientToScreen(TPoint(20, frame->btnAdjust->Height() / 2));
  // Pixel gives blue in the low byte and red in bits 16 to 23, the reverse of a Windows colour
  // value. The checks below depend on that order.
  const DWORD a = vcltest::Pixel(top, chosen.X, chosen.Y), b = vcltest::Pixel(top, other.X, other.Y);
  // The chosen tab is blue, the others light.
  EXPECT_GT(int(a & 255), int((a >> 16) & 255) + 40) << std::hex << a;
  // A light tab has much red as well, over 208 of 255, which the blue accent lacks.
  EXPECT_GT(int((b >> 16) & 255), 0xD0) << std::hex << b;
  // The caption is written on it.
  const TPoint origin = frame->btnAdjust->ClientToScreen(TPoint(0, 0));
  const TRect box = controlstest::InkBox(
      top, TRect(origin.X, origin.Y, origin.X + frame->btnAdjust->Width(), origin.Y + frame->btnAdjust->Height()));
  EXPECT_GT(box.Width(), 10);
}

}  // namespace
}  // namespace photoedittest
