// A photo's edits loaded, replayed and saved by the photo editor over the
// real picture-editing library and the real project model: the round trip
// of every kind of edit, the edited picture against a direct render, red
// eyes on a turned and cropped photo, the source never written, a save
// that cannot write, the numbers of an uncropped photo, Restore, and a
// source that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "editors/PhotoEditorTestSupport.h"
#include "editors/PictureEditView.h"
#include "platform/vcl/VclTestSupport.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "filters/PhotoFilters.h"

namespace photoedittest {
namespace {

constexpr Integer kWood = static_cast<Integer>(filters::TFilterId::Wood);
constexpr Integer kAutoAdjust = static_cast<Integer>(filters::TFilterId::AutoAdjust);

// Sets a slider as the user lets go of it.
void Slide(TKXVideoTrackBar* bar, int position) {
  bar->SetPosition(position);
  if (bar->OnChange) bar->OnChange(bar);
}

// The mean difference of two pictures of the same size (255 when they differ in size).
double MeanDifference(const TPixels& a, const TPixels& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Rgb.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.Rgb.size(); ++i)
    for (int shift : {0, 8, 16}) sum += std::abs(int((a.Rgb[i] >> shift) & 255) - int((b.Rgb[i] >> shift) & 255));
  return sum / (3.0 * double(a.Rgb.size()));
}

using PhotoEditsTest = PhotoEditorTest;

TEST_F(PhotoEditsTest, EveryEditSavedIsReplayedTheSameAndTheEditedPictureIsADirectRender) {
  const UnicodeString source = EyesPicture("eyes.png", 400, 300);
  const std::string sourceBytes = testsupport::ReadBytes(source);
  const Integer index = AddPhoto(source);
  TPictureEditorFrame* frame = Frame();
  Load(frame, index);
  ASSERT_TRUE(frame->HasPicture());
  const TEyes eyes = EyesOf(400, 300);

  // 4:3 crop of the middle, a quarter turn right, the sliders, two red-eye
  // regions, the Wood filter and the automatic repair.
  frame->btnCropClick(frame);
  frame->rb4to3->Click();
  float l = 40, t = 30, r = 360, b = 270;
  SetImageCropRect(l, t, r, b);
  frame->btnApplyClick(frame);
  frame->btnTurnRightClick(frame);
  Slide(frame->tbHue, 30);
  Slide(frame->tbSaturation, 70);
  Slide(frame->tbBrightness, 50);
  Slide(frame->tbContrast, 60);
  frame->btnRepairRedeyeClick(frame);
  for (int cx : {eyes.LeftX, eyes.RightX})
    AddRedEyeRegion(cx - eyes.Radius - 2, eyes.Y - eyes.Radius - 2, cx + eyes.Radius + 2, eyes.Y + eyes.Radius + 2);
  frame->btnCorrectRedEyeClick(frame);
  frame->btnFilterClick(frame);
  frame->pvFilter->SetItemIndex(kWood + 1);
  frame->pvFilterClick(frame);
  frame->btnAutoRepairClick(frame);
  EXPECT_TRUE(frame->Modified());
  ASSERT_FALSE(modifiedCalls.empty());
  EXPECT_TRUE(modifiedCalls.back());

  frame->SaveEdits();
  EXPECT_FALSE(frame->Modified());
  EXPECT_TRUE(Counted(u"crop_photo_4_3"));
  EXPECT_TRUE(Counted(u"filter_photo"));
  IPhoto* photo = PhotoAt(index);
  WideString edited;
  photo->GetEditedFile(&edited);
  ASSERT_TRUE(WideFileExists(edited));
  EXPECT_NE(edited, source);
  Integer turn = -1, cropType = -1, hue = 0, sat = 0, bri = 0, con = 0, regions = 0;
  photo->GetRotateFlip(&turn);
  photo->GetCropType(&cropType);
  photo->GetColorAdjust(&hue, &sat, &bri, &con);
  photo->GetRedEyeCount(&regions);
  EXPECT_EQ(turn, 1);
  EXPECT_EQ(cropType, 2);
  EXPECT_EQ((std::vector<Integer>{hue, sat, bri, con}), (std::vector<Integer>{30, 70, 50, 60}));
  EXPECT_EQ(regions, 2);
  const TComPtr<IVideoFilters> filters = TComPtr<ITimelineObj>(Element(index)).As<IVideoFilters>();
  ASSERT_TRUE(filters) << "a photo keeps its filters as a video does";
  WordBool wood = WordFalse, repair = WordFalse;
  filters->IsEnabled(kWood, &wood);
  filters->IsEnabled(kAutoAdjust, &repair);
  EXPECT_TRUE(wood);
  EXPECT_TRUE(repair) << "the automatic repair is kept beside the chosen filter";
  // 240 x 320 after the crop and the turn.
  const TPixels saved = ReadPixels(edited);
  EXPECT_EQ(saved.Width, 240);
  EXPECT_EQ(saved.Height, 320);

  // Reopened in a new frame: the same values in the controls and the library.
  TPictureEditorFrame* again = NewFrame();
  Load(again, index);
  EXPECT_EQ(GetRotateFlip(), 1);
  EXPECT_EQ(GetCropType(), 2);
  EXPECT_TRUE(again->rb4to3->Checked());
  float l2 = 0, t2 = 0, r2 = 0, b2 = 0;
  GetImageCropRect(l2, t2, r2, b2);
  EXPECT_EQ((std::vector<float>{l2, t2, r2, b2}), (std::vector<float>{40, 30, 360, 270}));
  EXPECT_EQ(again->tbHue->Position(), 30);
  EXPECT_EQ(again->tbSaturation->Position(), 70);
  EXPECT_EQ(again->tbContrast->Position(), 60);
  EXPECT_EQ(GetRedEyeCount(), 2);
  EXPECT_EQ(again->SelectedFilter(), kWood);
  EXPECT_TRUE(IsFilterEffectApplyed(kWood));
  EXPECT_TRUE(IsFilterEffectApplyed(kAutoAdjust));
  EXPECT_FALSE(again->Modified());
  EXPECT_EQ(again->edtLeft->Text(), u"40");
  EXPECT_EQ(again->edtRight->Text(), u"360");

  // Saved again unchanged, the same picture comes out.
  again->SaveEdits();
  EXPECT_LT(MeanDifference(ReadPixels(edited), saved), 1.0);
  // The picture of the edits made directly in the library.
  ASSERT_TRUE(OpenPictureFile(source));
  SetCropType(2);
  SetImageCropRect(l, t, r, b);
  CropImage();
  RotateImage2(1);
  const Integer hsl[4] = {30, 70, 50, 0}, bc[4] = {60, 0, 0, 0}, none[4] = {0, 0, 0, 0};
  ApplyFilterEffect(static_cast<Integer>(filters::TFilterId::HueSaturationLightness), hsl);
  ApplyFilterEffect(static_cast<Integer>(filters::TFilterId::BrightnessContrast), bc);
  for (int cx : {eyes.LeftX, eyes.RightX})
    AddRedEyeRegion(cx - eyes.Radius - 2, eyes.Y - eyes.Radius - 2, cx + eyes.Radius + 2, eyes.Y + eyes.Radius + 2);
  CorrectRedEye(1);
  EnableFilterEffect(kWood, -1);
  ApplyFilterEffect(kAutoAdjust, none);
  const UnicodeString direct = folder.WSub("direct.jpg");
  ASSERT_TRUE(SaveEditedPicture(direct));
  EXPECT_LT(MeanDifference(ReadPixels(direct), saved), 2.0);

  EXPECT_EQ(testsupport::ReadBytes(source), sourceBytes) << "the source is never written";
}

TEST_F(PhotoEditsTest, RedEyesOfATurnedCroppedWorkingPictureAreCorrectedWhereDrawn) {
  // A standard project edits a working picture of half the size; the save
  // crops the full-size file and replays the edits on it.
  const UnicodeString source = EyesPicture("big.png", 800, 600);
  const std::string sourceBytes = testsupport::ReadBytes(source);
  const Integer index = AddPhoto(source, true);
  TPictureEditorFrame* frame = Frame();
  Load(frame, index);
  ASSERT_EQ(frame->PictureWidth(), 400);
  EXPECT_DOUBLE_EQ(frame->Scale(), 2.0);
  const TEyes eyes = EyesOf(400, 300);
  // Crop to the right two thirds (keeping the right eye), turn, mark only the right eye.
  frame->btnCropClick(frame);
  frame->rbManual->Click();
  float l = 100, t = 0, r = 400, b = 300;
  SetImageCropRect(l, t, r, b);
  frame->btnApplyClick(frame);
  frame->btnTurnLeftClick(frame);
  frame->btnRepairRedeyeClick(frame);
  AddRedEyeRegion(eyes.RightX - eyes.Radius - 2, eyes.Y - eyes.Radius - 2, eyes.RightX + eyes.Radius + 2,
                  eyes.Y + eyes.Radius + 2);
  frame->btnCorrectRedEyeClick(frame);
  frame->SaveEdits();
  WideString edited;
  PhotoAt(index)->GetEditedFile(&edited);
  const TPixels out = ReadPixels(edited);
  // The full-size crop (600 x 600) turned left.
  ASSERT_EQ(out.Width, 600);
  ASSERT_EQ(out.Height, 600);
  // Full-size right eye at (560, 300) -> cropped (360, 300) -> turned left (300, 600 - 1 - 360).
  const TEyes full = EyesOf(800, 600);
  const int cx = full.Y, cy = 600 - 1 - (full.RightX - 200);
  EXPECT_FALSE(IsRed(out.At(cx, cy))) << std::hex << out.At(cx, cy);
  EXPECT_EQ(out.At(cx + full.Radius * 3, cy) & 0xF0F0F0, 0x808080u & 0xF0F0F0) << "the grey around stays";
  EXPECT_EQ(testsupport::ReadBytes(source), sourceBytes);
  // The library is back on the working picture with the edits kept.
  EXPECT_EQ(frame->PictureWidth(), 400);
  EXPECT_EQ(GetRedEyeCount(), 1);
}

TEST_F(PhotoEditsTest, ASaveThatCannotWriteTellsTheUserAndLeavesTheElementAsItWas) {
  const Integer index = AddPhoto(EyesPicture("a.png", 320, 240));
  TPictureEditorFrame* frame = Frame();
  Load(frame, index);
  frame->btnTurnRightClick(frame);
  Slide(frame->tbHue, 20);
  // The temporary folder cannot be made: its parent is a file.
  testsupport::WriteBytes(folder.WSub("blocked"), "a file");
  const UnicodeString before = TempFolder;
  TempFolder = folder.WSub("blocked/Temp/");
  frame->SaveEdits();
  TempFolder = before;
  EXPECT_TRUE(Showed(u"INF_SaveImageLose"));
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().Text.find(folder.WSub("blocked/Temp/")), UnicodeString::npos) << "the path is named";
  IPhoto* photo = PhotoAt(index);
  WideString edited;
  Integer turn = -1, hue = 0, s = 0, b = 0, c = 0;
  photo->GetEditedFile(&edited);
  photo->GetRotateFlip(&turn);
  photo->GetColorAdjust(&hue, &s, &b, &c);
  EXPECT_TRUE(edited.empty());
  EXPECT_EQ(turn, 0);
  EXPECT_EQ(hue, 50);
  EXPECT_TRUE(frame->Modified()) << "the edits are still to be saved";
  // Once the folder can be written the same edits save.
  frame->SaveEdits();
  photo->GetEditedFile(&edited);
  EXPECT_TRUE(WideFileExists(edited));
  EXPECT_FALSE(frame->Modified());
}

TEST_F(PhotoEditsTest, AnUncroppedPhotoShowsZeroAndItsOwnSize) {
  // Its working picture is half its size: the numbers are the photo's.
  const Integer index = AddPhoto(EyesPicture("big.png", 800, 600), true);
  TPictureEditorFrame* frame = Frame();
  Load(frame, index);
  EXPECT_EQ(frame->edtLeft->Text(), u"0");
  EXPECT_EQ(frame->edtTop->Text(), u"0");
  EXPECT_EQ(frame->edtRight->Text(), u"800");
  EXPECT_EQ(frame->edtBottom->Text(), u"600");
  EXPECT_EQ(frame->lblOrgSize->Caption(), u"800 * 600");
  EXPECT_TRUE(frame->rbNoCrop->Checked());
  EXPECT_FALSE(IsCroped());

  // A stored quarter turn does not change the scale: it is of the size before the turn.
  PhotoAt(index)->SetRotateFlip(1);
  Load(frame, index);
  EXPECT_DOUBLE_EQ(frame->Scale(), 2.0);
  EXPECT_EQ(frame->edtRight->Text(), u"800");
}

TEST_F(PhotoEditsTest, AnUneditedPhotoSavesNeutralValuesToAFreshPictureNeverOverItsSources) {
  // An edited path that names the photo's own files (as a broken project
  // might) is never written: the save goes to a fresh temporary picture.
  const UnicodeString source = EyesPicture("big.png", 800, 600);
  const Integer index = AddPhoto(source, true);
  WideString working;
  PhotoAt(index)->GetSourcePicture(&working);
  const std::string sourceBytes = testsupport::ReadBytes(source), workingBytes = testsupport::ReadBytes(working);
  for (const UnicodeString& stale : {source, UnicodeString(working)}) {
    SCOPED_TRACE(UTF8Encode(stale));
    PhotoAt(index)->SetEditedFile(stale);
    TPictureEditorFrame* frame = Frame();
    Load(frame, index);
    EXPECT_TRUE(frame->rbNoCrop->Checked());
    EXPECT_EQ(frame->tbHue->Position(), 50);
    EXPECT_EQ(frame->SelectedFilter(), -1);
    frame->SaveEdits();
    WideString edited;
    PhotoAt(index)->GetEditedFile(&edited);
    EXPECT_NE(edited, source);
    EXPECT_NE(edited, working);
    EXPECT_EQ(WideExtractFilePath(edited), TempFolder);
    EXPECT_TRUE(WideFileExists(edited));
    Integer hue = 0, s = 0, b = 0, c = 0;
    PhotoAt(index)->GetColorAdjust(&hue, &s, &b, &c);
    EXPECT_EQ((std::vector<Integer>{hue, s, b, c}), (std::vector<Integer>{50, 50, 50, 50}));
  }
  EXPECT_EQ(testsupport::ReadBytes(source), sourceBytes);
  EXPECT_EQ(testsupport::ReadBytes(working), workingBytes);
}

TEST_F(PhotoEditsTest, RestoreThenSaveStoresNoEditsAndCountsNoFilterEvent) {
  const Integer index = AddPhoto(EyesPicture("a.png", 320, 240));
  TPictureEditorFrame* frame = Frame();
  Load(frame, index);
  frame->btnFilterClick(frame);
  frame->pvFilter->SetItemIndex(2);
  frame->pvFilterClick(frame);
  frame->btnCropClick(frame);
  frame->rb16To9->Click();
  frame->btnApplyClick(frame);
  Slide(frame->tbSaturation, 80);
  frame->btnRestoreClick(frame);
  EXPECT_TRUE(Counted(u"restore_photo"));
  EXPECT_EQ(frame->tbSaturation->Position(), 50);
  EXPECT_TRUE(frame->rbNoCrop->Checked());
  EXPECT_EQ(frame->SelectedFilter(), -1);
  EXPECT_TRUE(frame->Modified());
  frame->SaveEdits();
  EXPECT_FALSE(Counted(u"filter_photo"));
  EXPECT_FALSE(Counted(u"no_fliter_photo"));
  Integer cropType = -1;
  PhotoAt(index)->GetCropType(&cropType);
  EXPECT_EQ(cropType, 0);
  const TComPtr<IVideoFilters> filters = TComPtr<ITimelineObj>(Element(index)).As<IVideoFilters>();
  ASSERT_TRUE(filters);
  Integer count = 0;
  filters->GetCount(&count);
  for (Integer i = 0; i < count; ++i) {
    WordBool on = WordFalse;
    filters->IsEnabled(i, &on);
    EXPECT_FALSE(on) << i;
  }
}

TEST_F(PhotoEditsTest, ASourceThatCannotBeReadShowsNothingAndSavesNothing) {
  const UnicodeString source = EyesPicture("gone.png", 320, 240);
  const Integer index = AddPhoto(source);
  ASSERT_TRUE(WideDeleteFile(source));
  TPictureEditorFrame* frame = Frame();
  Load(frame, index);
  EXPECT_FALSE(frame->HasPicture());
  EXPECT_FALSE(frame->View()->Visible());
  EXPECT_DOUBLE_EQ(frame->Scale(), 1.0);
  for (TControl* tool : std::initializer_list<TControl*>{frame->btnAdjust, frame->btnCrop, frame->btnFilter,
                                                         frame->btnTurnLeft, frame->btnRestore, frame->tbHue})
    EXPECT_FALSE(tool->Enabled()) << UTF8Encode(tool->Name());
  frame->SaveEdits();
  WideString edited;
  PhotoAt(index)->GetEditedFile(&edited);
  EXPECT_TRUE(edited.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PhotoEditsTest, UndoAndRedoWalkTheEditsAndTheSlidersFollow) {
  TPictureEditorFrame* frame = Frame();
  Load(frame, AddPhoto(EyesPicture("a.png", 320, 240)));
  Slide(frame->tbHue, 20);
  Slide(frame->tbHue, 40);
  frame->UndoStep();
  EXPECT_EQ(frame->tbHue->Position(), 20);
  frame->UndoStep();
  EXPECT_EQ(frame->tbHue->Position(), 50);
  frame->RedoStep();
  EXPECT_EQ(frame->tbHue->Position(), 20);
  EXPECT_EQ(frame->lblHueValue->Caption(), u"20");
  // From the keyboard: a click in the picture gives the keyboard to the
  // library's view, whose Ctrl+Z still reaches the frame.
  Pump();
  const TPoint inside = frame->View()->ClientToScreen(TPoint(frame->View()->Width() / 2, frame->View()->Height() / 2));
  vcltest::Click(inside.X, inside.Y);
  Pump();
  vcltest::KeyDown(VK_CONTROL);
  vcltest::Key('Z');
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(frame->tbHue->Position(), 50);
}

}  // namespace
}  // namespace photoedittest
