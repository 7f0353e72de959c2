// What the photo editor keeps in the elements: a blank slide opened like a
// photo (its written picture as its media file, its edited picture, its
// caption) and a photo's filters, saved with the project and read back.
#include <gtest/gtest.h>

#include <vector>

#include "ModelTestSupport.h"
#include "companions/include/AVElement_TLB.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"

using namespace pmtest;
using pm::TModelModule;

namespace {

// Gives track 0 of the main group of the document's first timeline, making and appending a
// slideshow when there is none. The new show stays in `show`, so the code below serves both cases
// without a second lookup. After a project is opened the saved show is found instead, and item 0
// of its track is the element added before saving.
TComPtr<ITimelineTrack> MainTrack(IProjectDocument* doc) {
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  TComPtr<ITimeline> show;
  if (FAILED(manager->GetItem(0, show.Put())) || !show) {
    manager->CreateSlideshow(show.Put());
    manager->Append(show.Get());
  }
  TComPtr<ITrackGroup> main;
  show->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  return track;
}

}  // namespace

// The slide is followed through three states: before its picture is written, after CreatePicture,
// and after the project is saved and opened again. The last part then tries to load a bad file
// into the slide that was read back.
TEST(BlankSlidePhotoSide, WrittenPictureIsItsFileAndItsEditsSurviveTheProject) {
  TTempFolder dir("lumivo-blank");
  const UnicodeString folder = dir.WSub(u"Trip/");
  WideForceDirectories(folder);
  {
    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    ASSERT_EQ(doc->New(folder), S_OK);
    auto slide = Make<IColorMedia>(TModelModule::AVElement, CLSID_ColorMedia);
    ASSERT_TRUE(slide);
    // The direction 7 here and the fill type 3 on the next line are the values looked for after
    // reopening.
    slide->SetColors(0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 7);
    slide->SetFillType(3);
    auto photo = slide.As<IPhoto>();
    auto media = slide.As<IAVMedia>();
    ASSERT_TRUE(photo && media) << "a blank slide opens like a photo";
    WideString file;
    media->GetFileName(&file);
    EXPECT_TRUE(file.empty()) << "nothing written yet";

    // CreatePicture does two things: it writes the picture, and it makes that file the slide's
    // media file. The name goes from empty to blank.jpg and the photo side reports 800 x 450
    // without any LoadFile.
    ASSERT_EQ(slide->CreatePicture(folder + u"blank.jpg", 800, 450), S_OK);
    media->GetFileName(&file);
    EXPECT_EQ(file, folder + u"blank.jpg");
    Integer w = 0, h = 0;
    photo->GetWidth(&w);
    photo->GetHeight(&h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 450));
    WordBool fixed = WordFalse, editable = WordFalse;
    photo->IsFixedImage(&fixed);
    photo->IsEditable(&editable);
    EXPECT_TRUE(fixed) << "never turned";
    EXPECT_TRUE(editable);
    // A blank slide has no turn, crop, adjustment or red-eye to keep.
    EXPECT_EQ(photo->SetRotateFlip(poRotate90), E_NOTIMPL);
    EXPECT_EQ(photo->SetCropType(2), E_NOTIMPL);
    EXPECT_EQ(photo->SetColorAdjust(30, 50, 50, 50), E_NOTIMPL);
    EXPECT_EQ(photo->SetRedEyeRegion(0, 1, 1, 5, 5, 800, 450), E_NOTIMPL);
    // Asking for no turn is accepted, since it changes nothing. A caller that resets the
    // orientation of whatever photo it holds therefore gets no error from a blank slide.
    EXPECT_EQ(photo->SetRotateFlip(poNone), S_OK);

    // One byte that is no picture is enough here, because only the path of the edited picture is
    // compared later and it is never decoded by this test.
    WriteBytes(folder + u"edited.jpg", "x");
    photo->SetEditedFile(folder + u"edited.jpg");
    auto caption = Make<ISubtitle>(TModelModule::AVElement, CLSID_Subtitle);
    caption->SetText(u"Hello");
    ASSERT_EQ(photo->SetSubtitle(caption.Get()), S_OK);
    ASSERT_EQ(MainTrack(doc.Get())->Add(slide.As<ITimelineObj>().Get()), S_OK);
    ASSERT_EQ(doc->Save(folder + u"Trip.kvr", nullptr), S_OK);
  }
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(folder + u"Trip.kvr", nullptr), S_OK);
  TComPtr<ITimelineObj> element;
  MainTrack(doc.Get())->GetItem(0, element.Put());
  auto slide = element.As<IColorMedia>();
  auto photo = element.As<IPhoto>();
  ASSERT_TRUE(slide && photo);
  Cardinal c1 = 0, c2 = 0, c3 = 0;
  // The direction starts at -1 and the others at 0, values that none of the checks below expect,
  // so an output left unwritten makes its check fail.
  Integer direction = -1, fill = 0, w = 0, h = 0;
  slide->GetColors(&c1, &c2, &c3, &direction);
  slide->GetFillType(&fill);
  EXPECT_EQ(direction, 7);
  EXPECT_EQ(fill, 3);
  WideString file, edited, text;
  element.As<IAVMedia>()->GetFileName(&file);
  photo->GetEditedFile(&edited);
  photo->GetWidth(&w);
  photo->GetHeight(&h);
  EXPECT_EQ(file, folder + u"blank.jpg");
  EXPECT_EQ(edited, folder + u"edited.jpg");
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 450));
  TComPtr<ISubtitle> caption;
  // The caption read back is a new object built from the project. It is compared by its text, as
  // the one set before saving belonged to the first document's slide.
  photo->GetSubtitle(caption.Put());
  ASSERT_TRUE(caption);
  caption->GetText(&text);
  EXPECT_EQ(text, u"Hello");

  // A file that is no picture is refused and changes nothing.
  WriteBytes(folder + u"notes.txt", "not a picture");
  // The slide already has a file, so this shows that a failed load keeps the old name instead of
  // leaving it empty. Any failure code will do.
  EXPECT_TRUE(FAILED(element.As<IAVMedia>()->LoadFile(folder + u"notes.txt")));
  element.As<IAVMedia>()->GetFileName(&file);
  EXPECT_EQ(file, folder + u"blank.jpg");
}

// Checks the list of filters first, since the indexes used further down rest on it, then changes
// two filters and looks for exactly those changes after the project is opened again.
TEST(PhotoFilters, APhotoKeepsThePixelModulesFiltersThroughTheProject) {
  TTempFolder dir("lumivo-photofilters");
  const UnicodeString folder = dir.WSub(u"Trip/");
  WideForceDirectories(folder);
  ASSERT_TRUE(MakePicture(folder + u"a.jpg", 64, 48));
  {
    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    ASSERT_EQ(doc->New(folder), S_OK);
    auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
    ASSERT_EQ(photo->LoadFile(folder + u"a.jpg"), S_OK);
    auto filters = photo.As<IVideoFilters>();
    ASSERT_TRUE(filters);
    Integer count = 0, params = -1;
    filters->GetCount(&count);
    // With 19 filters the valid indexes run from 0 to 18. That is why 18 is asked for as the last
    // one and why enabling 19 below must give E_INVALIDARG.
    EXPECT_EQ(count, 19);
    WideString name;
    filters->GetName(7, &name);
    EXPECT_EQ(name, u"Wood");
    filters->GetName(18, &name);
    EXPECT_EQ(name, u"Auto Adjust") << "the automatic repair is last";
    filters->GetParamCount(16, &params);
    EXPECT_EQ(params, 3);
    EXPECT_EQ(filters->Enable(19, WordTrue), E_INVALIDARG);
    // Wood on with its parameters; Mosaic off but changed; a value beyond 100 is brought into range.
    filters->SetParams(7, 20, 80, 500);
    filters->Enable(7, WordTrue);
    // Filter 14 is never enabled. Its 33 must still be there after reopening, so a project has to
    // store the parameters of filters that are off as well.
    filters->SetParams(14, 33, 0, 0);
    ASSERT_EQ(MainTrack(doc.Get())->Add(photo.As<ITimelineObj>().Get()), S_OK);
    ASSERT_EQ(doc->Save(folder + u"Trip.kvr", nullptr), S_OK);
  }
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(folder + u"Trip.kvr", nullptr), S_OK);
  TComPtr<ITimelineObj> element;
  MainTrack(doc.Get())->GetItem(0, element.Put());
  auto filters = element.As<IVideoFilters>();
  ASSERT_TRUE(filters);
  Integer count = 0;
  filters->GetCount(&count);
  // All the filters are looked at, not only the two that were touched: 7 must be on, and the rest
  // off, including 14 with its changed parameter. Comparing with 0 turns the WordBool into a plain
  // bool, whatever value stands for true.
  for (Integer i = 0; i < count; ++i) {
    WordBool on = WordFalse;
    filters->IsEnabled(i, &on);
    EXPECT_EQ(on != 0, i == 7) << i;
  }
  Integer pc = 0;
  double p0 = 0, p1 = 0, p2 = 0;
  filters->GetParams(7, &pc, &p0, &p1, &p2);
  EXPECT_EQ(pc, 3);
  // This is read after reopening, so it proves that 500 became 100 somewhere on the way from
  // SetParams to here, but not at which step.
  EXPECT_EQ((std::vector<double>{p0, p1, p2}), (std::vector<double>{20, 80, 100})) << "500 is brought into range";
  filters->GetParams(14, &pc, &p0, &p1, &p2);
  EXPECT_EQ(p0, 33);
}

// Red eyes read from a project file are brought inside their picture,
// whatever values the file holds: read back clamped, and the photo drawn
// with an eye that covers the whole picture corrected where the picture
// is, one wholly outside it changing nothing.
TEST(PhotoRedEyes, RegionsReadFromAProjectFileAreKeptInsideTheirPicture) {
  TTempFolder dir("lumivo-redeyes");
  const UnicodeString folder = dir.WSub(u"Trip/");
  WideForceDirectories(folder);
  constexpr int kW = 64, kH = 48;
  // The whole picture is this one red, so a corrected region shows at any pixel it covers. Its red
  // part is 0xD0, or 208, well above the limit of 0x80, or 128, used at the end.
  constexpr std::uint32_t kRed = 0xFFD01010u;
  ASSERT_TRUE(SavePixels(folder + u"a.png", kW, kH, std::vector<std::uint32_t>(kW * kH, kRed)));
  {
    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    ASSERT_EQ(doc->New(folder), S_OK);
    auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
    ASSERT_EQ(photo->LoadFile(folder + u"a.png"), S_OK);
    // These numbers and the picture's size must match the text searched for in the saved project
    // below: 1, 1, 5, 5 and 64 x 48.
    ASSERT_EQ(photo.As<IPhoto>()->SetRedEyeRegion(0, 1, 1, 5, 5, kW, kH), S_OK);
    ASSERT_EQ(MainTrack(doc.Get())->Add(photo.As<ITimelineObj>().Get()), S_OK);
    ASSERT_EQ(doc->Save(folder + u"Trip.kvr", nullptr), S_OK);
  }
  const std::string saved = testsupport::ReadBytes(folder + u"Trip.kvr");
  const std::string region = R"(left="1" top="1" right="5" bottom="5" width="64" height="48")";
  // The search depends on the exact order and spelling of the attributes. It has to stop the test
  // when nothing is found, because the loop passes the found position to replace, which throws for
  // npos.
  ASSERT_NE(saved.find(region), std::string::npos);

  // The stored values reach the limits of a 32-bit integer, so sizes must not be worked out before
  // clamping: 64 - (-2147483648) does not fit. In "wholly outside", left 100000 becomes 64, top -5
  // becomes 0, right 64 and bottom 48. That region has no width, yet it is still listed and
  // corrects nothing. With a picture width of 0 the region is dropped.
  const struct {
    const char* What;
    const char* Stored;
    std::vector<Integer> Read;  // left, top, right, bottom, width, height; none: left out
    bool Corrected;             // the middle of the picture loses its red
  } cases[] = {
      {"past the far corner", R"(left="0" top="0" right="2147483647" bottom="2147483647" width="64" height="48")",
       {0, 0, kW, kH, kW, kH}, true},
      {"before the near corner",
       R"(left="-2147483648" top="-2147483648" right="64" bottom="48" width="64" height="48")",
       {0, 0, kW, kH, kW, kH}, true},
      {"wholly outside",
       R"(left="100000" top="-5" right="2000000000" bottom="2147483647" width="64" height="48")",
       {kW, 0, kW, kH, kW, kH}, false},
      {"without its picture's size", R"(left="0" top="0" right="2147483647" bottom="2147483647" width="0" height="48")",
       {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string edited = saved;
    // Each case starts from the project as it was saved, so the original region is there to be
    // replaced every time and no case builds on another.
    edited.replace(edited.find(region), region.size(), c.Stored);
    testsupport::WriteBytes(folder + u"Edited.kvr", edited);
    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    ASSERT_EQ(doc->Open(folder + u"Edited.kvr", nullptr), S_OK);
    TComPtr<ITimelineObj> element;
    MainTrack(doc.Get())->GetItem(0, element.Put());
    auto photo = element.As<IPhoto>();
    ASSERT_TRUE(photo);
    Integer count = 0;
    photo->GetRedEyeCount(&count);
    // Stays empty when the photo lists no red eye, which is what the dropped region expects.
    // Otherwise it is filled with -1, a value no case expects, so a field left unwritten is
    // noticed.
    std::vector<Integer> read;
    if (count > 0) {
      read.assign(6, -1);
      ASSERT_EQ(photo->GetRedEyeRegion(0, &read[0], &read[1], &read[2], &read[3], &read[4], &read[5]), S_OK);
    }
    EXPECT_EQ(read, c.Read);

    const UnicodeString drawn = folder + u"drawn.png";
    // Drawn at the picture's own 64 x 48, so no scaling moves or blends pixels and the point (32,
    // 24) read below is the middle of the photo.
    ASSERT_EQ(element.As<IThumbnailImage>()->SaveImage(drawn, kW, kH, 0, rmStretch), S_OK);
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromFile(drawn.c_str(), &bitmap), Ok);
    ARGB middle = 0;
    GdipBitmapGetPixel(bitmap, kW / 2, kH / 2, &middle);
    // GDI+ can keep a file open for as long as the bitmap made from it lives, and the next case
    // writes to the same drawn.png, so the bitmap is released inside the loop.
    GdipDisposeImage(bitmap);
    // The red part sits in bits 16 to 23 of the ARGB value. An untouched pixel, 0xFFD01010, gives
    // 0xD0, which is not below 0x80, so it counts as not corrected; the pixel is printed in hex
    // when the check fails.
    EXPECT_EQ(((middle >> 16) & 0xFF) < 0x80, c.Corrected) << std::hex << middle;
  }
}
