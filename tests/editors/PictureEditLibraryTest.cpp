// The picture-editing library as the photo editor drives it: through the
// program's forwarders, loaded from the build's program folder, with its
// view inside the editor's picture panel on a headless form in the default
// skin. Fixtures are JPEGs made here (one recording EXIF orientation 6);
// drags are injected mouse input; what was written is decoded again.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "controls/ControlsTestSupport.h"
#include "controls/lists/KXPhotoView.h"
#include "editors/PictureEditView.h"
#include "resources/ResEditUtils.h"
#include "TestSupport.h"
#include "companions/PictureEdit/JpegFixtures.h"
#include "core/ComMgr.h"
#include "platform/display/Display.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TTempFolder;
using testsupport::WriteBytes;

using jpegtest::Compress;
using jpegtest::Decompress;
using jpegtest::Make;
using jpegtest::Near;
using jpegtest::TPixels;
using jpegtest::TRgb;
using jpegtest::WithOrientation;

// Top-left red, top-right green, bottom-left blue, bottom-right white.
TRgb Quadrant(int x, int y, int w, int h) {
  // The row adds 0 or 2 and the column 0 or 1. In a 64 x 48 picture the point (10, 40) gives 2 +
  // 0, blue. Four different corners let a test tell every turn and mirroring apart by sampling one
  // or two of them.
  static const TRgb q[4] = {{220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {250, 250, 250}};
  return q[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
}

// Gives each test a freshly loaded library with its own temporary folder. Tests that need the
// mouse or the screen call ShowView first; the others drive the library without a view and check
// what Saved decodes.
class PictureEditLibraryTest : public controlstest::ControlsTest {
protected:
  // The order matters: the program folder is named and any library already loaded is let go before
  // SetProjectTempDir, the call that loads it again. Otherwise a test could run on a library, and
  // its state, left by an earlier one.
  void SetUp() override {
    ControlsTest::SetUp();
    SetProgramFolderForTests(controlstest::BinFolder());
    FreePictureEditLibrary();
    ASSERT_TRUE(SetProjectTempDir(temp.WPath()) != 0) << "the library is loaded from the program folder";
  }
  // Controls are deleted newest first and the list emptied, so no dead pointer stays in it. The
  // library's view goes before the library is freed, and the program folder is reset last of these
  // because the library was loaded from it.
  void TearDown() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it) delete *it;
    made.clear();
    DestroyPictureEditView();
    OpenPictureFile(u"");
    FreePictureEditLibrary();
    SetProgramFolderForTests(UnicodeString());
    ControlsTest::TearDown();
  }
  // The wide path returned names the same file as temp.Sub(name), so a test can later read the
  // bytes back and compare them with what it wrote.
  UnicodeString Fixture(const std::string& name, const std::string& bytes) {
    WriteBytes(temp.Sub(name), bytes);
    return temp.WSub(name);
  }
  // The picture panel filling a borderless form at the screen's origin.
  TPictureEditView* ShowView(int w, int h) {
    // Because the form is borderless at (0, 0), form points and screen points are the same, which
    // Drag and At rely on. The form owns the view. The handlers capture the fixture, and the
    // counters run on from call to call unless a test resets them.
    TForm* form = MakeForm(0, 0, w, h, clBlack);
    view = new TPictureEditView(form);
    view->SetParent(form);
    view->SetBounds(0, 0, w, h);
    view->OnCropingImage = [this](TObject*) { ++cropping; };
    view->OnRedeyeRegionChanged = [this](TObject*) { ++redeyeChanged; };
    view->OnMovedObject = [this](TObject*) { ++moved; };
    view->OnDeleteObject = [this](TObject*, Integer kind, Integer index) { deleted.push_back({kind, index}); };
    form->Show();
    Pump();
    this->form = form;
    return view;
  }
  // Takes screen points. Messages are pumped after each step because Windows merges mouse moves
  // still waiting in the queue; the halfway point makes the view see movement with the button
  // held, not just a jump to the end.
  void Drag(int x0, int y0, int x1, int y1) {
    vcltest::MouseMove(x0, y0);
    vcltest::LeftDown();
    Pump();
    vcltest::MouseMove((x0 + x1) / 2, (y0 + y1) / 2);
    Pump();
    vcltest::MouseMove(x1, y1);
    Pump();
    vcltest::LeftUp();
    Pump();
  }
  // Checks go through the written JPEG, which is lossy, so colours read from the result are
  // compared with a tolerance while sizes are exact.
  TPixels Saved(const std::string& name) {
    EXPECT_TRUE(SaveEditedPicture(temp.WSub(name)));
    return Decompress(ReadBytes(temp.Sub(name)));
  }
  // The rectangle is in the coordinates of the picture before its turn. With a quarter turn, width
  // and height change places on screen, so callers take the inverse.
  static double AspectOfCrop() {
    float l = 0, t = 0, r = 0, b = 0;
    GetImageCropRect(l, t, r, b);
    return (r - l) / (b - t);
  }
  // The view's pixel at a form point (0x00RRGGBB).
  DWORD At(int x, int y) {
    // Needs ShowView first. The form and the panel are repainted, then the child window inside the
    // panel is made to paint at once, so that the pixel read shows the latest edit and not the
    // previous drawing.
    form->Repaint();
    view->Repaint();
    if (HWND child = GetWindow(view->Handle(), GW_CHILD)) UpdateWindow(child);
    return vcltest::Pixel(form->Handle(), x, y);
  }

  TTempFolder temp{"lumivo-photoedit"};
  // Both stay null until ShowView.
  TForm* form = nullptr;
  TPictureEditView* view = nullptr;
  int cropping = 0, redeyeChanged = 0, moved = 0;
  // Kind and index of each deletion reported, in order.
  std::vector<std::pair<Integer, Integer>> deleted;
};

TEST_F(PictureEditLibraryTest, APictureRecordingItsOrientationOpensAndSavesUprightAndItsFileIsNeverChanged) {
  const std::string stored = WithOrientation(Compress(Make(64, 48, [](int x, int y) { return Quadrant(x, y, 64, 48); })), 6);
  const UnicodeString source = Fixture("turned.jpg", stored);
  ASSERT_TRUE(OpenPictureFile(source));
  const TPixels upright = Saved("upright.jpg");
  ASSERT_EQ(upright.w, 48);
  ASSERT_EQ(upright.h, 64);
  // Orientation 6 is shown a quarter turn right: the stored bottom-left
  // (blue) comes to the top left, the top-left (red) to the top right.
  EXPECT_TRUE(Near(upright.At(2, 2), {30, 30, 220}));
  EXPECT_TRUE(Near(upright.At(45, 2), {220, 30, 30}));
  // The upright picture has white at its bottom left, so one more turn right brings white to the
  // top left and makes the size 64 x 48 again.
  RotateImage2(1);
  const TPixels turned = Saved("turned-again.jpg");
  EXPECT_EQ(turned.w, 64);
  EXPECT_TRUE(Near(turned.At(2, 2), {250, 250, 250}));
  EXPECT_EQ(ReadBytes(temp.Sub("turned.jpg")), stored) << "the source is untouched";
  // The failed open also closes the picture that was open, which is why the save that follows must
  // fail and leave no file.
  EXPECT_FALSE(OpenPictureFile(temp.WSub("missing.jpg")));
  EXPECT_FALSE(SaveEditedPicture(temp.WSub("nothing.jpg"))) << "nothing open, nothing saved";
  EXPECT_FALSE(std::filesystem::exists(temp.Sub("nothing.jpg")));
}

TEST_F(PictureEditLibraryTest, TurnCodesAccumulateAndTheStateRoundTrips) {
  ASSERT_TRUE(OpenPictureFile(Fixture("a.jpg", Compress(Make(40, 30, [](int x, int y) { return Quadrant(x, y, 40, 30); })))));
  // Each step starts from the state the one before left. Code 1 four times comes back to 0. Codes
  // 4 and 6 cross between states 0 to 3 and 4 to 7: 4 keeps the quarter turns (3 to 7, 1 to 5),
  // while 6 also adds two of them (7 to 1, 5 to 3).
  struct TStep {
    int Code, State;
  } steps[] = {{1, 1}, {1, 2}, {1, 3}, {1, 0}, {3, 3}, {4, 7}, {6, 1}, {4, 5}, {6, 3}};
  for (const TStep& s : steps) {
    RotateImage2(s.Code);
    EXPECT_EQ(GetRotateFlip(), s.State) << "after " << s.Code;
  }
  // 2 is a valid state but not an operation, so the state stays 3. SetRotateFlip below takes all
  // eight states directly.
  RotateImage2(2);
  EXPECT_EQ(GetRotateFlip(), 3) << "only turns and flips are codes of an operation";
  for (int state = 0; state < 8; ++state) {
    SetRotateFlip(state);
    EXPECT_EQ(GetRotateFlip(), state);
  }
}

TEST_F(PictureEditLibraryTest, CropDragsKeepTheCropTypesAspect) {
  ASSERT_TRUE(OpenPictureFile(Fixture("wide.jpg", Compress(Make(400, 200, [](int x, int y) { return Quadrant(x, y, 400, 200); })))));
  ShowView(400, 300);
  // Type 2 is 4:3 and type 1 is 16:9. The aspect must hold as the user sees it, so it is the same
  // number with and without a quarter turn.
  struct TCase {
    int Type, Turn;
    double Aspect;  // as shown
  } cases[] = {{2, 0, 4.0 / 3}, {1, 0, 16.0 / 9}, {2, 1, 4.0 / 3}, {1, 3, 16.0 / 9}};
  for (const TCase& c : cases) {
    SetRotateFlip(c.Turn);
    // Going through type 0 puts away the frame dragged in the case before; the handle's place
    // worked out below counts on a new, centred frame.
    SetCropType(0);
    SetCropType(c.Type);
    EXPECT_EQ(GetCropType(), c.Type);
    const double shown = c.Turn ? 1 / AspectOfCrop() : AspectOfCrop();
    EXPECT_NEAR(shown, c.Aspect, 0.01) << "the frame a type starts with";
    // The frame's bottom-right handle, dragged up and to the left.
    float l = 0, t = 0, r = 0, b = 0;
    GetImageCropRect(l, t, r, b);
    cropping = 0;
    // The picture is fitted into the 400 x 300 view and centred. Unturned the scale is min(1, 1.5)
    // = 1, shown 400 x 200 and 50 down; turned it is min(2, 0.75) = 0.75, shown 150 x 300 and 125
    // in.
    const double scale = c.Turn ? std::min(400.0 / 200, 300.0 / 400) : std::min(400.0 / 400, 300.0 / 200);
    const int shownW = int(std::lround((c.Turn ? 200 : 400) * scale)), shownH = int(std::lround((c.Turn ? 400 : 200) * scale));
    const int ox = (400 - shownW) / 2, oy = (300 - shownH) / 2;
    // Frame size on screen, sides swapped under a turn. For 4:3 unturned the frame is about 267 x
    // 200, so fx is about 67, fy is 0 and the handle lies near (333, 250).
    const double fw = (c.Turn ? b - t : r - l) * scale, fh = (c.Turn ? r - l : b - t) * scale;
    const double fx = (shownW - fw) / 2, fy = (shownH - fh) / 2;
    const int hx = int(std::lround(ox + fx + fw)), hy = int(std::lround(oy + fy + fh));
    // 40 left and 10 up is deliberately not in the frame's proportions, so the aspect afterwards
    // holds only if the library corrects the drag.
    Drag(hx, hy, hx - 40, hy - 10);
    EXPECT_GT(cropping, 0) << "the view told its panel";
    float l2 = 0, t2 = 0, r2 = 0, b2 = 0;
    GetImageCropRect(l2, t2, r2, b2);
    EXPECT_LT(r2 - l2 + b2 - t2, r - l + b - t) << "the frame shrank";
    const double after = c.Turn ? 1 / AspectOfCrop() : AspectOfCrop();
    EXPECT_NEAR(after, c.Aspect, 0.02) << "type " << c.Type << " turn " << c.Turn;
  }
  // Applied, the saved picture has the frame's proportions.
  SetRotateFlip(0);
  SetCropType(0);
  SetCropType(2);
  CropImage();
  EXPECT_TRUE(IsCroped());
  const TPixels cropped = Saved("cropped.jpg");
  EXPECT_NEAR(double(cropped.w) / cropped.h, 4.0 / 3, 0.01);
  // The 4:3 frame takes the full height of the 400 x 200 picture and cuts only its width, to about
  // 267.
  EXPECT_EQ(cropped.h, 200);
}

TEST_F(PictureEditLibraryTest, ARedEyeRegionIsDrawnCorrectedWhereDrawnAndRemovedWithDelete) {
  // Grey with two red pupils.
  const auto eyes = [](int x, int y) {
    const bool pupil = std::hypot(x - 100, y - 100) < 12 || std::hypot(x - 300, y - 100) < 12;
    return pupil ? TRgb{210, 20, 20} : TRgb{120, 120, 120};
  };
  ASSERT_TRUE(OpenPictureFile(Fixture("eyes.jpg", Compress(Make(400, 200, eyes)))));
  // Saved before any edit, so both pictures compared below have been through the same encoding.
  const TPixels before = Saved("before.jpg");
  ShowView(400, 300);  // the picture at scale 1, 50 pixels down
  SelectRedEyeRegion(1);
  // With the 50 pixel offset, screen rows 130 to 170 are picture rows 80 to 120, around the left
  // pupil at (100, 100).
  Drag(80, 130, 120, 170);
  EXPECT_EQ(redeyeChanged, 1);
  ASSERT_EQ(GetRedEyeCount(), 1);
  Integer l = 0, t = 0, r = 0, b = 0;
  ASSERT_TRUE(GetRedEyeRegion(0, l, t, r, b));
  EXPECT_NEAR(l, 80, 1);
  EXPECT_NEAR(t, 80, 1);
  EXPECT_NEAR(r, 120, 1);
  EXPECT_NEAR(b, 120, 1);
  CorrectRedEye(1);
  const TPixels after = Saved("after.jpg");
  EXPECT_LT(after.At(100, 100).r, 120) << "the marked pupil is no longer red";
  EXPECT_GT(after.At(300, 100).r, 180) << "the unmarked one still is";
  for (int y = 0; y < before.h; y += 3)
    for (int x = 0; x < before.w; x += 3) {
      // The region widened by 8 pixels on each side, since JPEG spreads a change over whole
      // blocks. Every third pixel outside it must stay within 12 of its old value.
      const bool inside = x >= 72 && x < 128 && y >= 72 && y < 128;  // the region and the codec's blocks around it
      if (!inside) { EXPECT_TRUE(Near(before.At(x, y), after.At(x, y), 12)) << x << "," << y; }
    }
  // Moved by dragging, then chosen and removed with Delete.
  Drag(100, 150, 300, 150);
  // The drag began inside the region and went 200 to the right, so its left edge goes from 80 to
  // 280. One move raises both the moved and the region-changed events.
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(redeyeChanged, 2);
  ASSERT_TRUE(GetRedEyeRegion(0, l, t, r, b));
  EXPECT_NEAR(l, 280, 1);
  // The drag left the region chosen, so Delete acts on it; the event gives kind 1 and index 0.
  vcltest::Key(VK_DELETE);
  Pump();
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0], std::make_pair(Integer(1), Integer(0)));
  EXPECT_EQ(GetRedEyeCount(), 0);
}

TEST_F(PictureEditLibraryTest, EditsUndoRedoAndRestore) {
  EXPECT_FALSE(UndoEdit()) << "nothing open, nothing to undo";
  ASSERT_TRUE(OpenPictureFile(Fixture("u.jpg", Compress(Make(80, 60, [](int x, int y) { return Quadrant(x, y, 80, 60); })))));
  EXPECT_FALSE(CanUndoEdit());
  RotateImage2(1);
  const Integer hsl[4] = {70, 40, 60, 0};
  ApplyFilterEffect(16, hsl);
  // Adding the region and correcting it are taken back by a single undo, so the history here has
  // three steps: turn, filter, red eye.
  AddRedEyeRegion(5, 5, 15, 15);
  CorrectRedEye(1);
  ASSERT_TRUE(CanUndoEdit());
  EXPECT_TRUE(UndoEdit());
  EXPECT_EQ(GetRedEyeCount(), 0);
  EXPECT_TRUE(IsFilterEffectApplyed(16));
  EXPECT_TRUE(UndoEdit());
  EXPECT_FALSE(IsFilterEffectApplyed(16));
  EXPECT_EQ(GetRotateFlip(), 1);
  // Brings back the filter with its values but leaves the red-eye step still to be redone, so that
  // Restore can be seen to drop it.
  EXPECT_TRUE(RedoEdit());
  Integer count = 0, values[4] = {};
  ASSERT_TRUE(GetFilterEffectParam(16, count, values));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(values[0], 70);
  EXPECT_EQ(values[2], 60);
  RestoreCurrentPicture();
  EXPECT_EQ(GetRotateFlip(), 0);
  EXPECT_FALSE(IsFilterEffectApplyed(16));
  EXPECT_FALSE(CanRedoEdit());
  EXPECT_TRUE(UndoEdit()) << "Restore is one step";
  EXPECT_EQ(GetRotateFlip(), 1);
  EXPECT_TRUE(IsFilterEffectApplyed(16));
  while (UndoEdit()) {
  }
  EXPECT_EQ(GetRotateFlip(), 0);
  // Forward again are the turn, the filter and Restore, which took the place of the red-eye step;
  // the fourth redo must fail.
  EXPECT_FALSE(RedoEdit() && RedoEdit() && RedoEdit() && RedoEdit()) << "three steps to go forward again";
}

TEST_F(PictureEditLibraryTest, ABlankSlidesFillIsItsPicture) {
  ASSERT_TRUE(OpenPictureFile(Fixture("blank.jpg", Compress(Make(64, 36, [](int, int) { return TRgb{0, 0, 0}; })))));
  FillColor(0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 7, 3);
  Cardinal c1 = 0, c2 = 0, c3 = 0;
  Integer direction = -1, type = 0;
  ASSERT_TRUE(GetColor(c1, c2, c3, direction, type));
  EXPECT_EQ(c1, 0xFFFF0000u);
  EXPECT_EQ(c3, 0xFF0000FFu);
  EXPECT_EQ(direction, 7);
  EXPECT_EQ(type, 3);
  const TPixels gradient = Saved("gradient.jpg");
  // Bottom left to top right: red at the bottom-left corner, blue at the top right.
  EXPECT_TRUE(Near(gradient.At(1, 34), {255, 0, 0}, 60));
  EXPECT_TRUE(Near(gradient.At(62, 1), {0, 0, 255}, 60));
  // With type 1 the first colour alone fills the picture; the zeros given for the others do not
  // show at its centre.
  FillColor(0xFF204060u, 0, 0, 0, 1);
  const TPixels solid = Saved("solid.jpg");
  EXPECT_TRUE(Near(solid.At(32, 18), {0x20, 0x40, 0x60}, 8));
}

TEST_F(PictureEditLibraryTest, TheCropFrameAndTheRedEyeMarksShowInTheView) {
  ASSERT_TRUE(OpenPictureFile(Fixture("grey.jpg", Compress(Make(400, 300, [](int, int) { return TRgb{100, 100, 100}; })))));
  // Picture and view have the same size, so picture coordinates can be used directly as form
  // points below.
  ShowView(400, 300);
  EXPECT_TRUE(controlstest::Near(At(200, 150), 0x646464, 8)) << "the picture fills the view";
  SetCropType(2);
  float l = 100, t = 75, r = 300, b = 225;
  SetImageCropRect(l, t, r, b);
  // The frame line, a corner handle, darkened outside, the picture inside.
  EXPECT_EQ(At(200, 75), 0xFFFFFFu) << "the frame's top edge";
  EXPECT_EQ(At(100, 75), 0xFFFFFFu) << "the top-left handle";
  // The grey of 100 (0x64) is halved to 50 (0x32) outside the frame.
  EXPECT_TRUE(controlstest::Near(At(200, 30), 0x323232, 6)) << "dimmed outside the frame";
  EXPECT_TRUE(controlstest::Near(At(200, 150), 0x646464, 8)) << "as it is inside";
  CancelCropImage();
  EXPECT_TRUE(controlstest::Near(At(200, 30), 0x646464, 8)) << "no frame once the crop is abandoned";
  SetPictureEditTool(1);
  AddRedEyeRegion(40, 40, 80, 80);
  // Both pixels are read while the red-eye tool is on: x = 40 is the region's left edge, (60, 60)
  // its middle.
  const DWORD mark = At(40, 60), centre = At(60, 60);
  EXPECT_TRUE(controlstest::Near(mark, 0xFFD800, 8)) << "the region's outline";
  EXPECT_TRUE(controlstest::Near(centre, 0x646464, 8));
  SetPictureEditTool(0);
  EXPECT_TRUE(controlstest::Near(At(40, 60), 0x646464, 8)) << "marks show with the tool only";
  // Runs only when the variable is set, and writes a picture for a person to look at; the drawing
  // itself is not checked.
  if (const char* out = std::getenv("LUMIVO_SHOT_DIR")) {
    // A filtered photo with its crop frame and a red-eye mark, to look at.
    ASSERT_TRUE(OpenPictureFile(Fixture("shot.jpg", Compress(Make(640, 480, [](int x, int y) {
      return TRgb{40 + x * 200 / 640, 80 + y * 150 / 480, 200 - x * 120 / 640};
    })))));
    const Integer tint[4] = {30, 70, 0, 0};
    ApplyFilterEffect(9, tint);
    SetCropType(1);
    SetPictureEditTool(1);
    AddRedEyeRegion(100, 100, 160, 150);
    // Called for its repaints alone, so the window is up to date before it is captured.
    At(0, 0);
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(out) + "/pictureeditview.png"));
  }
}

TEST_F(PictureEditLibraryTest, TheEffectObjectListsTheLibrarysFiltersWithThePanelsCaptionsAndPictures) {
  TPhotoEffectObj effects;
  ASSERT_EQ(effects.GetCount(), 19);
  EXPECT_EQ(effects.GetName(0), u"Monochrome");
  EXPECT_EQ(effects.GetName(18), u"Auto Adjust");
  // The lookup ignores case, and a name it does not know gives -1.
  EXPECT_EQ(effects.IndexOf(u"hue saturation lightness"), 16);
  EXPECT_EQ(effects.IndexOf(u"Brightness Contrast"), 17);
  EXPECT_EQ(effects.IndexOf(u"Sepia"), -1);
  // Every filter and parameter name has its caption row.
  for (Integer i = 0; i < effects.GetCount(); ++i) {
    bool named = false;
    // Filter names must match their row exactly, while parameter names below may differ in case.
    for (const TResourceCaptionRow& row : PhotoEffectNames) named = named || effects.GetName(i) == row.Name;
    EXPECT_TRUE(named) << UTF8Encode(effects.GetName(i));
    Integer count = -1, values[4];
    effects.GetParams(i, count, values);
    for (Integer p = 0; p < count; ++p) {
      bool known = false;
      for (const TResourceCaptionRow& row : EffectParamNames)
        known = known || SameText(effects.GetParamName(i, p), row.Name);
      EXPECT_TRUE(known) << UTF8Encode(effects.GetName(i)) << " " << p;
    }
  }
  TForm* form = MakeForm(0, 0, 300, 300);
  auto* list = new TKXPhotoView(form);
  list->SetParent(form);
  effects.FillFilterView(list);
  // Three of the 19 filters are not offered here. None comes first, so an item's index is one more
  // than its filter's: item 2 is filter 1, Blur.
  ASSERT_EQ(list->Items()->Count(), 17) << "None and the sixteen shown filters";
  EXPECT_EQ(UTF8Encode(list->Items()->GetItem(2)->FileName),
            UTF8Encode(controlstest::BinFolder() + u"Resource/FilterImage/Blur.jpg"));
  // The crop object reads the library's rectangle truncated.
  ASSERT_TRUE(OpenPictureFile(Fixture("c.jpg", Compress(Make(100, 80, [](int x, int y) { return Quadrant(x, y, 100, 80); })))));
  float l = 10.7f, t = 5.2f, r = 90.9f, b = 70.5f;
  SetImageCropRect(l, t, r, b);
  TPhotoCropObj crop;
  Integer cl = 0, ct = 0, cr = 0, cb = 0;
  crop.GetCropRect(cl, ct, cr, cb);
  // Truncating and rounding differ here: 10.7 would round to 11 and 90.9 to 91.
  EXPECT_EQ(cl, 10);
  EXPECT_EQ(ct, 5);
  EXPECT_EQ(cr, 90);
  EXPECT_EQ(cb, 70);
  crop.Crop();
  EXPECT_TRUE(IsCroped());
  // From 10 to 90 is 80 pixels of the 100 wide picture.
  EXPECT_EQ(Saved("c-out.jpg").w, 80);
}

}  // namespace
