/*
 * Builds the document, test pictures and editor frame that photo editor tests work on, and reads
 * pictures back for checking. SetUp makes an advanced project with one slideshow; the Add helpers
 * append to its first main track and return the index that Load, Element and PhotoAt take.
 * EyesPicture paints red discs where EyesOf places them, so a test can look up the same spots with
 * ReadPixels and IsRed. Frames made here report to the shared usage and modifiedCalls lists.
 */
#include "editors/PhotoEditorTestSupport.h"

#include <filesystem>

#include "resources/ResEditUtils.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"
#include "platform/vcl/Forms.h"

namespace photoedittest {

// Returns an empty TPixels when the file cannot be opened as a picture, so callers can check Width
// or Rgb first.
TPixels ReadPixels(const UnicodeString& path) {
  TPixels pixels;
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Ok || !bitmap) return pixels;
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(bitmap, &w);
  GdipGetImageHeight(bitmap, &h);
  pixels.Width = int(w);
  pixels.Height = int(h);
  pixels.Rgb.resize(size_t(w) * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      ARGB p = 0;
      GdipBitmapGetPixel(bitmap, int(x), int(y), &p);
      // Rows lie one after another from the top: in a picture 320 wide, x 5 on row 2 is entry 645.
      // The mask drops alpha, leaving 0xRRGGBB.
      pixels.Rgb[size_t(y) * w + x] = p & 0xFFFFFF;
    }
  GdipDisposeImage(bitmap);
  return pixels;
}

// The limits leave room for colour shifts from JPEG. The painted eye, 224/16/16, passes; the grey
// background, 128/128/128, fails on red.
bool IsRed(DWORD rgb) {
  const int r = int((rgb >> 16) & 255), g = int((rgb >> 8) & 255), b = int(rgb & 255);
  return r > 150 && g < 90 && b < 90;
}

// Integer division rounds down: 320 x 240 gives centres at x 96 and 224, y 120, and a radius of
// 13.
TEyes EyesOf(int width, int height) { return {width * 3 / 10, width * 7 / 10, height / 2, width / 24}; }

void PhotoEditorTest::SetUp() {
  ProjectFrontTest::SetUp();
  // Photos are shown from their own files unless a test gives one a
  // working picture.
  userMode_ = UserMode;
  UserMode = pmAdvanced;
  FreePictureEditLibrary();
  doc = std::make_unique<TNVProjDoc>();
  ASSERT_TRUE(doc->NewProject(pmAdvanced));
  TComPtr<ITimeline> show;
  ASSERT_TRUE(doc->AddSlideshow(show));
  if (TempFolder.empty()) TempFolder = ProjectWorkFolder + u"Temp/";
  WideForceDirectories(TempFolder);
}

// frame_ is only forgotten here, not deleted. The document goes before the picture library is
// freed and the base fixture is torn down, and the saved user mode is put back for later tests.
void PhotoEditorTest::TearDown() {
  frame_ = nullptr;
  doc.reset();
  FreePictureEditLibrary();
  UserMode = userMode_;
  ProjectFrontTest::TearDown();
}

UnicodeString PhotoEditorTest::EyesPicture(const std::string& name, int width, int height) {
  const UnicodeString path = folder.WSub("media/" + name);
  std::filesystem::create_directories(folder.Sub("media"));
  GpBitmap* bitmap = nullptr;
  EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  if (!bitmap) return path;
  const TEyes eyes = EyesOf(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      ARGB c = 0xFF808080u;
      // Compares squared distances, edge included: with a centre at 96 and radius 13, x 109 on the
      // centre row is red (169 <= 169) and x 110 is grey (196).
      for (int cx : {eyes.LeftX, eyes.RightX})
        if ((x - cx) * (x - cx) + (y - eyes.Y) * (y - eyes.Y) <= eyes.Radius * eyes.Radius) c = 0xFFE01010u;
      GdipBitmapSetPixel(bitmap, x, y, c);
    }
  // The extension picks the encoder in any letter case; whatever is not .png is written as JPEG.
  const bool png = LowerCase(WideExtractFileExt(path)) == u".png";
  EXPECT_EQ(GdipSaveImageToFile(bitmap, path.c_str(), png ? &EncoderClsidPNG : &EncoderClsidJPEG, nullptr), Ok);
  GdipDisposeImage(bitmap);
  return path;
}

Integer PhotoEditorTest::AddPhoto(const UnicodeString& file, bool working) {
  TComPtr<IPhoto> photo;
  EXPECT_TRUE(CreatePhotoMedia(photo, file));
  // A working picture is saved at half the photo's width and height, so its size tells it apart
  // from the original file.
  if (working && photo) {
    Integer w = 0, h = 0;
    photo->GetWidth(&w);
    photo->GetHeight(&h);
    const UnicodeString picture = NewTempJpegName();
    EXPECT_EQ(photo->SavePicture(w / 2, h / 2, picture), S_OK);
    EXPECT_EQ(photo->UsePicture(picture), S_OK);
  }
  const TComPtr<ITimelineTrack> main = doc->GetMainTrack(0, 0);
  main->Add(photo.As<ITimelineObj>().Get());
  doc->RelayoutMainTrack(0);
  Integer count = 0;
  main->GetCount(&count);
  // The photo was appended, so the last index is its own.
  return count - 1;
}

Integer PhotoEditorTest::AddBlank() {
  TComPtr<ITimelineObj> blank;
  EXPECT_TRUE(CreateColorMedia(blank));
  const UnicodeString picture = NewTempJpegName();
  EXPECT_EQ(blank.As<IColorMedia>()->CreatePicture(picture, 320, 240), S_OK);
  const TComPtr<ITimelineTrack> main = doc->GetMainTrack(0, 0);
  main->Add(blank.Get());
  doc->RelayoutMainTrack(0);
  Integer count = 0;
  main->GetCount(&count);
  return count - 1;
}

// The local reference ends on return. Use the pointer only while the element stays on the track,
// and not after TearDown.
ITimelineObj* PhotoEditorTest::Element(Integer index) const {
  TComPtr<ITimelineObj> element;
  doc->GetMainTrack(0, 0)->GetItem(index, element.Put());
  return element.Get();  // the track holds it
}

IPhoto* PhotoEditorTest::PhotoAt(Integer index) const {
  TComPtr<IPhoto> photo = TComPtr<ITimelineObj>(Element(index)).As<IPhoto>();
  return photo.Get();  // the track holds it
}

TPictureEditorFrame* PhotoEditorTest::NewFrame(Integer aspect) {
  TForm* form = MakeForm(0, 0, 805, 446);
  form->Show();
  Pump();
  auto* frame = CreateSkinned<TPictureEditorFrame>(form);
  frame->SetAspectCode(aspect);
  frame->SetParent(form);
  frame->SetBounds(0, 0, 805, 446);
  // Connected after the frame has its parent and size, so the lists record only what happens from
  // here on. The handlers capture the fixture, which must outlive the frame's events.
  frame->OnUsage = [this](const UnicodeString& event) { usage.push_back(event); };
  frame->OnModified = [this](bool modified) { modifiedCalls.push_back(modified); };
  Pump();
  return frame;
}

// aspect counts only on the first call; later calls return the same frame unchanged. Use NewFrame
// for a second frame or another aspect.
TPictureEditorFrame* PhotoEditorTest::Frame(Integer aspect) {
  if (!frame_) frame_ = NewFrame(aspect);
  return frame_;
}

void PhotoEditorTest::Load(TPictureEditorFrame* frame, Integer index) {
  TTimeLineParams params;
  params.ItemIndex = index;
  // Taken from the frame, so the clip is loaded with the aspect that frame was created with.
  params.AspectMode = frame->AspectCode();
  params.ProjDoc = doc.get();
  if (const TComPtr<IMainTrack> main = doc->GetMainTrack(0, 0).As<IMainTrack>()) main->GetMediaList(params.Track.Put());
  frame->LoadClip(params);
  Pump();
}

// True once the event was reported at least once; the text must match exactly, and repeats make no
// difference.
bool PhotoEditorTest::Counted(const char16_t* event) const {
  for (const UnicodeString& e : usage)
    if (e == event) return true;
  return false;
}

}  // namespace photoedittest
