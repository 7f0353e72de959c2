// The slideshow properties dialog over a real project: where the preview
// goes for each aspect, names kept, refused and restored, the background
// colour and picture as the preview shows them and as the slideshow keeps
// them, and the thumbnail page's editor seam.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "../gdiplus/EncodedPictures.h"
#include "TestSupport.h"
#include "app/OptionsTestSupport.h"
#include "app/SlideshowPropertyForm.h"
#include "companions/include/EditService_TLB.h"
#include "platform/display/Display.h"
#include "gdiplus/GdiPlus.h"
#include "platform/vcl/Dialogs.h"

using namespace optionstest;

namespace {

class SlideshowPropertyTest : public OptionsTest {
protected:
  void SetUp() override {
    OptionsTest::SetUp();
    project = std::make_unique<TNVProjDoc>();
    StartProject(doc(), pmAdvanced, {u"Alpha", u"Beta"}, 1);
  }
  void TearDown() override {
    SetSlideshowThumbnailEditorFactory(nullptr);
    for (TComponent* c : made) delete c;
    made.clear();
    project.reset();
    OptionsTest::TearDown();
  }
  TNVProjDoc& doc() { return *project; }
  TSlideshowPropertyForm* Open(Integer aspect = 3) {
    auto* form = CreateSkinned<TSlideshowPropertyForm>(nullptr);
    made.push_back(form);
    form->SetAspect(aspect);
    form->SetDocument(project.get());
    form->FillSlideshowList();
    form->LoadSlideshow(doc().GetSlideshow(0).Get());
    form->Show();
    Pump();
    return form;
  }
  // The preview's pixel at (x, y) of the preview, 0x00RRGGBB.
  static DWORD PreviewPixel(TSlideshowPropertyForm* form, int x, int y) {
    form->Repaint();
    const TPoint p = form->pnlPreview->ClientToScreen(TPoint(x, y));
    RECT window;
    GetWindowRect(form->Handle(), &window);
    return PixelAt(form, p.X - window.left, p.Y - window.top);
  }
  // A solid picture of 0xAARRGGBB.
  UnicodeString SolidPicture(const std::string& name, std::uint32_t argb) {
    const UnicodeString path = folder.WSub(name);
    std::vector<std::uint32_t> pixels(64 * 48, argb);
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(64, 48, 64 * 4, PixelFormat32bppARGB,
                                        reinterpret_cast<const std::uint8_t*>(pixels.data()), &bitmap),
              Ok);
    EXPECT_EQ(GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidPNG, nullptr), Ok);
    GdipDisposeImage(bitmap);
    return path;
  }
  static UnicodeString Name(ITimeline* show) {
    WideString name;
    show->GetName(&name);
    return name;
  }
  std::unique_ptr<TNVProjDoc> project;
};

}  // namespace

// The preview keeps the aspect's shape inside the background area; the
// guide lines run along the two edges it does not reach.
TEST(SlideshowPreviewFit, KeepsTheAspectsShape) {
  struct Case {
    TRect area;
    Integer aspect;
    int x, y, w, h;
    bool vertical;
    TRect first, second;
  };
  const Case cases[] = {
      // 4:3 on the design's 288 x 216: exact, lines right above and below.
      {TRect(5, 20, 293, 236), 2, 5, 20, 288, 216, false, TRect(5, 19, 293, 20), TRect(5, 236, 293, 237)},
      // 16:9 on it: 288 x 162, 27 pixels down.
      {TRect(5, 20, 293, 236), 3, 5, 47, 288, 162, false, TRect(5, 46, 293, 47), TRect(5, 209, 293, 210)},
      // Too wide: full height, lines right beside it.
      {TRect(0, 0, 400, 216), 2, 56, 0, 288, 216, true, TRect(55, 0, 56, 216), TRect(344, 0, 345, 216)},
      {TRect(0, 0, 400, 216), 3, 8, 0, 384, 216, true, TRect(7, 0, 8, 216), TRect(392, 0, 393, 216)},
      // Sizes that are no multiple of the steps round down.
      {TRect(0, 0, 290, 300), 3, 1, 69, 288, 162, false, TRect(0, 68, 290, 69), TRect(0, 231, 290, 232)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.Width() << "x" << c.area.Height() << " aspect " << c.aspect);
    const TPreviewFit fit = FitPreviewRect(c.area, c.aspect);
    EXPECT_EQ(fit.X, c.x);
    EXPECT_EQ(fit.Y, c.y);
    EXPECT_EQ(fit.W, c.w);
    EXPECT_EQ(fit.H, c.h);
    EXPECT_EQ(fit.Vertical, c.vertical);
    EXPECT_EQ(fit.First, c.first);
    EXPECT_EQ(fit.Second, c.second);
  }
}

// The dialog places its preview and lines the same way when shown.
TEST_F(SlideshowPropertyTest, TheDialogFitsItsPreview) {
  TSlideshowPropertyForm* form = Open(3);
  EXPECT_EQ(form->pnlPreview->BoundsRect(), TRect(5, 47, 293, 209));
  EXPECT_TRUE(form->imgBackGroundTop->Visible());
  EXPECT_FALSE(form->imgBackGroundLeft->Visible());
  EXPECT_EQ(form->imgBackGroundBtm->Top(), 209);
  if (const char* dir = std::getenv("LUMIVO_SHELL_SHOTS"))
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(dir) + "/SlideshowProperties.png"));
}

// A blank name brings the stored one back; an invalid one is refused with
// its message, keeping the dialog open and the slideshow selected; a valid
// one is written when the user switches slideshows, and the list follows.
TEST_F(SlideshowPropertyTest, NamesAreRestoredRefusedOrKept) {
  TSlideshowPropertyForm* form = Open();
  ASSERT_EQ(N(form->edtSlideshowName->Text()), "Alpha");
  ASSERT_EQ(form->cbxSlideshowList->Items()->Count(), 2);

  form->edtSlideshowName->SetText(u"   ");
  EXPECT_TRUE(form->ApplyGeneral());
  EXPECT_EQ(N(form->edtSlideshowName->Text()), "Alpha");
  EXPECT_EQ(N(Name(doc().GetSlideshow(0).Get())), "Alpha");

  form->edtSlideshowName->SetText(u"a/b");
  form->SetModalResult(mrOk);
  bool canClose = true;
  form->SkinFormCloseQuery(form, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_TRUE(Showed(u"INF_ValidFileName"));
  boxes.clear();
  form->cbxSlideshowList->SetItemIndex(1);
  form->cbxSlideshowListChange(form->cbxSlideshowList);
  EXPECT_TRUE(Showed(u"INF_ValidFileName"));
  EXPECT_EQ(form->cbxSlideshowList->ItemIndex(), 0);
  EXPECT_EQ(form->EditedSlideshow(), doc().GetSlideshow(0).Get());
  EXPECT_EQ(N(Name(doc().GetSlideshow(0).Get())), "Alpha");

  form->edtSlideshowName->SetText(u" Holiday ");
  form->cbxSlideshowList->SetItemIndex(1);
  form->cbxSlideshowListChange(form->cbxSlideshowList);
  EXPECT_EQ(N(Name(doc().GetSlideshow(0).Get())), "Holiday");
  EXPECT_EQ(N(form->cbxSlideshowList->Items()->Strings(0)), "Holiday");
  EXPECT_EQ(form->EditedSlideshow(), doc().GetSlideshow(1).Get());
  EXPECT_EQ(N(form->edtSlideshowName->Text()), "Beta");
  EXPECT_EQ(doc().GetCurrentSlideshowIndex(), 1);
  form->SetModalResult(mrCancel);
}

// The colour chosen fills the preview and becomes the slideshow's
// background; a picture is drawn over the whole preview and kept by path.
TEST_F(SlideshowPropertyTest, TheBackgroundShowsAndIsKept) {
  TSlideshowPropertyForm* form = Open(2);
  form->UseColor(0x0000FF);  // red, in the platform's order
  EXPECT_EQ(PreviewPixel(form, 144, 108), 0xFF0000u);
  EXPECT_EQ(PreviewPixel(form, 2, 2), 0xFF0000u);
  ASSERT_TRUE(form->ApplyGeneral());
  Cardinal color = 0;
  doc().GetSlideshow(0)->GetBackgroundColor(&color);
  EXPECT_EQ(color & 0xFFFFFF, 0xFF0000u);

  const UnicodeString green = SolidPicture("green.png", 0xFF00C000u);
  TFileDialogScript script;
  script.Choose({green});
  form->bePathButtonClick(form->bePath);
  EXPECT_TRUE(form->rbImage->Checked());
  EXPECT_EQ(N(form->bePath->Text()), N(green));
  EXPECT_EQ(PreviewPixel(form, 1, 1), 0x00C000u);
  EXPECT_EQ(PreviewPixel(form, 286, 214), 0x00C000u);
  form->SetModalResult(mrOk);
  bool canClose = false;
  form->SkinFormCloseQuery(form, canClose);
  EXPECT_TRUE(canClose);
  WordBool isPicture = WordFalse;
  doc().GetSlideshow(0)->GetBackgroundIsPicture(&isPicture);
  EXPECT_TRUE(isPicture);
  WideString path;
  doc().GetSlideshow(0)->GetBackgroundPicture(&path);
  EXPECT_EQ(N(path), N(green));
  // Back to colour: the colour list draws again.
  form->rbColor->Click();
  EXPECT_EQ(PreviewPixel(form, 144, 108), 0xFF0000u);
  EXPECT_TRUE(boxes.empty());
}

// A chosen file that is no photo gives "INF_NotSupport"; a file named as a
// photo that does not decode (damaged past its header, or bytes that are
// no picture at all) is named once with why where it is chosen, as every
// place that takes a photo names it, and no repaint of the preview raises.
// Either leaves the background as it was.
TEST_F(SlideshowPropertyTest, AnUnsupportedOrUnreadablePictureIsRefused) {
  TSlideshowPropertyForm* form = Open();
  form->UseColor(0x00FF00);
  const UnicodeString text = folder.WSub("notes.txt"), broken = folder.WSub("broken.png");
  const UnicodeString damaged = folder.WSub("damaged.jpg");
  testsupport::WriteBytes(text, "just text");
  testsupport::WriteBytes(broken, "not a picture");
  const encoded::Bytes bytes = encoded::DamagedJpeg(64, 48);
  testsupport::WriteBytes(damaged, std::string(bytes.begin(), bytes.end()));
  const struct {
    UnicodeString file;
    UnicodeString told;
  } cases[] = {{text, GetLangString(u"INF_NotSupport")},
               {broken, Format(GetLangString(u"INF_PictureCannotBeRead"), {broken})},
               {damaged, Format(GetLangString(u"INF_PictureCannotBeRead"), {damaged})}};
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.file));
    boxes.clear();
    TFileDialogScript script;
    script.Choose({c.file});
    form->bePathButtonClick(form->bePath);
    EXPECT_TRUE(form->rbColor->Checked());
    EXPECT_TRUE(form->bePath->Text().empty());
    EXPECT_EQ(PreviewPixel(form, 20, 20), 0x00FF00u);
    form->Repaint();
    Pump();
    ASSERT_EQ(boxes.size(), 1u) << N(boxes.back().Text);
    EXPECT_EQ(N(boxes[0].Text), N(c.told));
  }
}

// A slideshow whose background picture went bad (damaged, bytes that are
// no picture, or gone) is shown with that picture still chosen: the
// preview shows the colour, why is told once for the opening, and OK keeps
// the picture as the background until the user chooses otherwise.
TEST_F(SlideshowPropertyTest, AStoredPictureThatCannotBeReadStaysChosenAndIsTold) {
  const UnicodeString picture = SolidPicture("back.png", 0xFF00C000u);
  const encoded::Bytes damaged = encoded::DamagedJpeg(64, 48);
  const struct {
    const char* name;
    std::function<void()> spoil;
    const char16_t* told;
  } cases[] = {
      {"damaged", [&] { testsupport::WriteBytes(picture, std::string(damaged.begin(), damaged.end())); },
       u"INF_PictureCannotBeRead"},
      {"web page", [&] { testsupport::WriteBytes(picture, "<html><body>moved</body></html>"); },
       u"INF_PictureCannotBeRead"},
      {"gone", [&] { std::filesystem::remove(N(picture)); }, u"INF_MediaFileMissing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SolidPicture("back.png", 0xFF00C000u);
    doc().GetSlideshow(0)->SetBackgroundColor(0x0000FF);
    doc().GetSlideshow(0)->SetBackgroundPicture(picture);
    c.spoil();
    boxes.clear();
    TSlideshowPropertyForm* form = Open();
    EXPECT_TRUE(form->rbImage->Checked());
    EXPECT_EQ(N(form->bePath->Text()), N(picture));
    EXPECT_EQ(PreviewPixel(form, 20, 20), 0x0000FFu);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(N(boxes[0].Text), N(Format(GetLangString(c.told), {picture})));
    form->SetModalResult(mrOk);
    bool canClose = false;
    form->SkinFormCloseQuery(form, canClose);
    EXPECT_TRUE(canClose);
    WordBool isPicture = WordFalse;
    doc().GetSlideshow(0)->GetBackgroundIsPicture(&isPicture);
    EXPECT_TRUE(isPicture);
    WideString kept;
    doc().GetSlideshow(0)->GetBackgroundPicture(&kept);
    EXPECT_EQ(N(kept), N(picture));
    EXPECT_EQ(boxes.size(), 1u);
  }
}

// The thumbnail page: empty without an editor; with one, it is made once on
// the first visit, the General page applied first, its controls enabled
// only for a slideshow that is not empty, and its changes applied with the
// page.
TEST_F(SlideshowPropertyTest, TheThumbnailPageHostsTheDesignersEditor) {
  struct TRecord {
    int made = 0, loads = 0, applies = 0, stops = 0;
    std::vector<bool> enabled;
  } record;
  struct TEditor : ISlideshowThumbnailEditor {
    TRecord* r;
    explicit TEditor(TRecord* record) : r(record) {}
    void LoadContent() override { ++r->loads; }
    void ShowSlideshowThumbnail(ITimeline*) override {}
    void ApplyChanges() override { ++r->applies; }
    void StopPlayback() override { ++r->stops; }
    void SetControlsEnabled(bool enabled) override { r->enabled.push_back(enabled); }
  };
  TSlideshowPropertyForm* form = Open();
  form->edtSlideshowName->SetText(u"Renamed");
  form->pcSlideshow->SetActivePage(form->tsThumbnail);
  form->pcSlideshowChange(form->pcSlideshow);
  EXPECT_EQ(form->tsThumbnail->ControlCount(), 0);
  EXPECT_EQ(N(Name(doc().GetSlideshow(0).Get())), "Renamed");

  SetSlideshowThumbnailEditorFactory([&](TWinControl*, ITimeline*, TNVProjDoc*) {
    ++record.made;
    return std::make_unique<TEditor>(&record);
  });
  TComPtr<ITimeline> empty;
  ASSERT_TRUE(doc().AddSlideshow(empty));
  doc().SetCurrentSlideshowIndex(0);
  for (int visit = 0; visit < 2; ++visit) {
    form->pcSlideshow->SetActivePage(form->tsGeneral);
    form->pcSlideshowChange(form->pcSlideshow);
    form->pcSlideshow->SetActivePage(form->tsThumbnail);
    form->pcSlideshowChange(form->pcSlideshow);
  }
  EXPECT_EQ(record.made, 1);
  EXPECT_EQ(record.loads, 1);
  EXPECT_EQ(record.enabled, (std::vector<bool>{true, true}));
  // The empty third slideshow.
  form->pcSlideshow->SetActivePage(form->tsGeneral);
  form->pcSlideshowChange(form->pcSlideshow);
  form->cbxSlideshowList->SetItemIndex(2);
  form->cbxSlideshowListChange(form->cbxSlideshowList);
  form->pcSlideshow->SetActivePage(form->tsThumbnail);
  form->pcSlideshowChange(form->pcSlideshow);
  EXPECT_EQ(record.enabled.back(), false);
  EXPECT_GE(record.applies, 3);
}
