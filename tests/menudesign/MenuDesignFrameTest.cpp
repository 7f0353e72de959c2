// The designer frame's menu: pages from templates and from the project,
// another template applied, a menu of the other aspect, slideshows added and
// removed, the frame contexts (an edited cover photo among them), and a save
// that fails.
#include <gtest/gtest.h>

#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "controls/KXImage.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuProperty.h"
#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "menudesign/MenuPagesTestSupport.h"
#include "projectmodel/ModelTestSupport.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/WideFileUtils.h"

namespace menupagestest {
namespace {

// Adds one reader to the shared designer fixture. The tests follow one pattern: build a project,
// make a frame, enter it, then compare the frame's pages with the menu stored in the project,
// since entering both builds the pages and writes them.
class MenuDesignFrameTest : public DesignerFrameTest {
protected:
  // Gives the path of a page's background picture, or an empty string when the property is null,
  // has no background, or holds one that is not an IAVMedia.
  UnicodeString BackgroundFileOf(const TDVDMenuPageProperty* property) {
    WideString file;
    if (property && property->Background)
      if (const auto media = property->Background.As<IAVMedia>()) media->GetFileName(&file);
    return file;
  }
};

// The page count is the slideshow count divided by six, rounded up, but at least one. 13
// slideshows give 6 + 6 + 1 on three pages, 7 give 6 + 1 on two, and 0 still give one page with
// its six frames hidden.
TEST_F(MenuDesignFrameTest, SlideshowsAreSpreadOverAsManyPagesAsTheFramesNeed) {
  const struct {
    int slideshows, pages, lastVisible;
  } cases[] = {{13, 3, 1}, {0, 1, 0}, {6, 1, 6}, {7, 2, 1}};
  for (const auto& c : cases) {
    NewProject(c.slideshows);
    TDVDMenuDesignFrame* frame = Frame();
    Enter(frame);
    ASSERT_EQ(frame->Pages()->Count(), c.pages) << c.slideshows;
    EXPECT_EQ(frame->PageProperties()->Count(), c.pages);
    EXPECT_EQ(frame->FrameContexts()->Count(), c.slideshows);
    TDVDMenuPageEx* last = frame->Pages()->LastPage();
    // Surplus frames stay on the page and are only hidden, so the frame count is six even where a
    // single frame is visible.
    EXPECT_EQ(last->FrameCount(), 6);
    EXPECT_EQ(last->VisibleFrameCount(), c.lastVisible) << c.slideshows;
    // Written into the project: frames, and navigation by title and page.
    ASSERT_EQ(doc->GetDVDMenuCount(), c.pages);
    EXPECT_FALSE(frame->Modified());
    for (int p = 0; p < c.pages; ++p) {
      const TStored s = Stored(p);
      // The stored page counts visible frames only, unlike FrameCount() above.
      EXPECT_EQ(s.Frames, p + 1 < c.pages ? 6 : c.lastVisible) << c.slideshows << " page " << p;
      // Link targets share one numbering, slideshows first and menu pages after them, so page p
      // has the number slideshows + p. With 13 slideshows, page 1 links back to 13 (page 0) and on
      // to 15 (page 2). -1 stands for no link, before the first page and after the last.
      EXPECT_EQ(s.Prev, p > 0 ? c.slideshows + p - 1 : -1) << c.slideshows << " page " << p;
      EXPECT_EQ(s.Next, p + 1 < c.pages ? c.slideshows + p + 1 : -1) << c.slideshows << " page " << p;
      EXPECT_EQ(s.Play, 0);
    }
    Integer w = 0, h = 0;
    doc->GetDVDMenuMgr()->GetMenuSize(&w, &h);
    EXPECT_EQ(w, 757);
    EXPECT_EQ(h, 426);
  }
}

TEST_F(MenuDesignFrameTest, ThePageLabelAndNavigationFollowThePageShown) {
  NewProject(13);
  TDVDMenuDesignFrame* frame = Frame();
  Enter(frame);
  // Over the design area, on top of it.
  TDVDMenuPageEx* shown = frame->GetCurrentPage();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Parent(), frame->imgDesgin->Parent());
  EXPECT_TRUE(shown->Visible());
  // Both rectangles are in the coordinates of the common parent. The page has the size of the
  // design area but sits 1 to the right and 4 down from its corner.
  EXPECT_EQ(shown->BoundsRect(), TRect(frame->imgDesgin->Left() + 1, frame->imgDesgin->Top() + 4,
                                       frame->imgDesgin->Left() + 1 + frame->imgDesgin->Width(),
                                       frame->imgDesgin->Top() + 4 + frame->imgDesgin->Height()));
  EXPECT_EQ(N(frame->lblPagesInfo->Caption()), "1 / 3");
  EXPECT_FALSE(frame->btnFrist->Enabled());
  EXPECT_FALSE(frame->btnPrevious->Enabled());
  EXPECT_TRUE(frame->btnNext->Enabled());
  frame->btnNextClick(frame);
  EXPECT_EQ(N(frame->lblPagesInfo->Caption()), "2 / 3");
  EXPECT_EQ(frame->GetCurrentPage(), frame->Pages()->Page(1));
  frame->btnLastClick(frame);
  EXPECT_EQ(N(frame->lblPagesInfo->Caption()), "3 / 3");
  EXPECT_FALSE(frame->btnNext->Enabled());
  // The third page's frames are numbered on from the pages before it.
  EXPECT_EQ(frame->GetCurrentPage()->GetFrame(0)->FrameNumber(), 13);
  EXPECT_TRUE(frame->GetCurrentPage()->GetFrame(0)->Visible());
  EXPECT_FALSE(frame->GetCurrentPage()->GetFrame(1)->Visible());
}

TEST_F(MenuDesignFrameTest, WithoutAUsableTemplateNoPageIsMade) {
  NewProject(3);
  // The template has to be gone before Enter, because entering is what builds the pages from it.
  WideDeleteFile(defaultTemplate);
  TDVDMenuDesignFrame* frame = Frame();
  Enter(frame);
  // The failure leaves a consistent empty state: no pages, a null current page and nothing written
  // to the project. Callers of GetCurrentPage() must therefore expect null.
  EXPECT_EQ(frame->Pages()->Count(), 0);
  EXPECT_EQ(frame->GetCurrentPage(), nullptr);
  EXPECT_EQ(doc->GetDVDMenuCount(), 0);
}

TEST_F(MenuDesignFrameTest, ATemplateAppliedOnAPageKeepsThatPageAndTheAddedTexts) {
  NewProject(13);
  TDVDMenuDesignFrame* frame = Frame();
  Enter(frame);
  // The template is applied from the second page, not the first, so that keeping the shown page
  // can be told apart from keeping page 0.
  frame->ShowPage(1);
  TDVDMenuPageEx* shown = frame->GetCurrentPage();
  // The user adds a text on the second page.
  TComPtr<IMenuText> added;
  ASSERT_TRUE(CreateMenuText(added));
  added->SetTextKind(0);
  added.As<ISubtitle>()->SetText(u"Added by hand");
  // The text goes in twice, into the page's property list and as a label on the page itself. The
  // label count is compared with the text count further down, so leaving out either half would
  // upset that check.
  frame->PageProperties()->Items(1)->Texts.Add(added.As<ISubtitle>().Get());
  CopyMenuTextToLabel(added.As<ISubtitle>().Get(), shown->AddLabel());

  const UnicodeString four = WriteTemplate("Travel", "four", 4);
  std::unique_ptr<TDVDMenuRes> res = ReadTemplate(four);
  ASSERT_TRUE(res);
  frame->ApplyTemplate(res.get());
  EXPECT_TRUE(frame->Modified());
  ASSERT_EQ(frame->Pages()->Count(), 4) << "4 + 4 + 4 + 1 frames";
  // Compared by pointer: the page object that was at index 1 is reused and is now at index 0, and
  // the shown index follows it.
  EXPECT_EQ(frame->Pages()->Page(0), shown);
  EXPECT_EQ(frame->PageIndex(), 0);
  EXPECT_EQ(shown->FrameCount(), 4);
  EXPECT_EQ(N(frame->CurrentTemplatePath()), N(four));
  // The properties do not move with the page object. The added text is still looked for under
  // index 1, although the page it was typed on is now page 0.
  const TSubtitlePropertyList& texts = frame->PageProperties()->Items(1)->Texts;
  bool kept = false;
  for (int i = 0; i < texts.GetCount(); ++i) {
    WideString text;
    texts.GetItem(i)->GetText(&text);
    // The whole list is searched, so the result does not depend on where the text stands among the
    // others.
    kept = kept || text == u"Added by hand";
  }
  EXPECT_TRUE(kept);
  EXPECT_EQ(frame->Pages()->Page(1)->LabelCount(), texts.GetCount()) << "every text has its label";
  EXPECT_EQ(frame->FrameContexts()->Count(), 13);

  // A template without frames is not applied.
  TDVDMenuRes empty(&Library(), u"empty", nullptr);
  frame->ApplyTemplate(&empty);
  EXPECT_EQ(frame->Pages()->Count(), 4);
}

TEST_F(MenuDesignFrameTest, AFourThreeMenuOpenedAtSixteenNineTakesTheWideBackgrounds) {
  NewProject(2);
  {
    // At aspect 2 the 757 wide page is 568 high (4:3); at aspect 3 it is 426 high (16:9). Entering
    // stores the menu in the project, which is what the wide frame below then opens.
    TDVDMenuDesignFrame* narrow = Frame(2);
    Enter(narrow);
    EXPECT_NE(N(BackgroundFileOf(narrow->PageProperties()->First())).find("Aspect43"), std::string::npos);
    Integer w = 0, h = 0;
    doc->GetDVDMenuMgr()->GetMenuSize(&w, &h);
    EXPECT_EQ(h, 568);
  }
  TDVDMenuDesignFrame* wide = Frame(3);
  Enter(wide);
  ASSERT_EQ(wide->Pages()->Count(), 1);
  EXPECT_NE(N(BackgroundFileOf(wide->PageProperties()->First())).find("Aspect169"), std::string::npos)
      << N(BackgroundFileOf(wide->PageProperties()->First()));
  EXPECT_EQ(wide->Pages()->Page(0)->PageHeight(), 426);
  // No message means the wide counterpart of the background was found without falling back.
  EXPECT_TRUE(boxes.empty());

  // Without the wide picture the background comes from the default template.
  WideDeleteFile(folder.WSub("lib/MenuRes/BackGround/Aspect169/back.jpg"));
  // The menu stored last is the wide one, so it is first turned back to 4:3. Only then does the
  // next frame have a background to exchange, this time with the wide picture missing.
  TDVDMenuDesignFrame* again = Frame(2);
  Enter(again);
  TDVDMenuDesignFrame* lost = Frame(3);
  Enter(lost);
  EXPECT_TRUE(Showed(u"DVDMenuDesignFrame.BackgroundObjLost"));
  EXPECT_EQ(lost->Pages()->Count(), 1);
}

TEST_F(MenuDesignFrameTest, PagesFollowSlideshowsRemovedAndAdded) {
  NewProject(13);
  {
    TDVDMenuDesignFrame* frame = Frame();
    Enter(frame);
    ASSERT_EQ(doc->GetDVDMenuCount(), 3);
  }
  // A slideshow in the middle and the last seven go.
  const TComPtr<ITimeline> third = Slideshow(2), fourth = Slideshow(3);
  // The fourth slideshow moves down to index 2 here, which is why both pointers were fetched
  // beforehand. Twelve remain, and the loop below removes seven more to leave five.
  ASSERT_TRUE(doc->DeleteSlideshow(2));
  while (doc->GetSlideshowCount() > 5) ASSERT_TRUE(doc->DeleteSlideshow(doc->GetSlideshowCount() - 1));
  // A new frame on the same project starts from the stored three-page menu and has to bring it
  // into line with the five slideshows left.
  TDVDMenuDesignFrame* frame = Frame();
  Enter(frame);
  EXPECT_EQ(frame->Pages()->Count(), 1);
  EXPECT_EQ(doc->GetDVDMenuCount(), 1);
  ASSERT_EQ(frame->FrameContexts()->Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frame->FrameContexts()->Items(i)->GetSlideshow(), Slideshow(i).Get()) << i;
  EXPECT_EQ(frame->FrameContexts()->Items(2)->GetSlideshow(), fourth.Get());
  EXPECT_EQ(Stored(0).Frames, 5);

  // Eight more: pages for those beyond every frame.
  AddSlideshows(8);
  TDVDMenuDesignFrame* grown = Frame();
  Enter(grown);
  // 5 + 8 = 13 slideshows again. The free sixth frame of the first page is filled before pages are
  // added, giving 6 + 6 + 1; otherwise the last page would not end up with one frame.
  EXPECT_EQ(grown->Pages()->Count(), 3);
  EXPECT_EQ(grown->FrameContexts()->Count(), 13);
  EXPECT_EQ(doc->GetDVDMenuCount(), 3);
  EXPECT_EQ(Stored(2).Frames, 1);
  // Page numbers begin after the slideshows, so the link to page 1 has to be rewritten to 14
  // whenever the slideshow count changes.
  EXPECT_EQ(Stored(0).Next, 13 + 1);
}

TEST_F(MenuDesignFrameTest, FrameContextsOfTheStoredMenu) {
  NewProject(2);
  // Slideshow 0's cover range starts beyond its 4 seconds.
  doc->SetSlideshowThumbTime(Slideshow(0).Get(), pmtest::Sec(100), pmtest::Sec(120));
  // This start lies inside the 4 seconds and only the end lies beyond, so the start is kept and
  // the end alone is cut.
  doc->SetSlideshowThumbTime(Slideshow(1).Get(), pmtest::Sec(1), pmtest::Sec(30));
  TDVDMenuDesignFrame* frame = Frame();
  Enter(frame);
  TDVDMenuPageFrameContextPropertyList contexts;
  // Works from the menu stored in the project, so the frame has to be entered first. The list is
  // refilled on each call: the second call below leaves it empty and does not keep the two old
  // entries.
  BuildMenuFrameContexts(doc.get(), contexts);
  ASSERT_EQ(contexts.Count(), 2);
  EXPECT_EQ(contexts.Items(0)->GetStart(), 0);
  EXPECT_EQ(contexts.Items(0)->GetEnd(), pmtest::Sec(4)) << "0 .. min(duration, 60 s)";
  EXPECT_EQ(contexts.Items(1)->GetStart(), pmtest::Sec(1));
  EXPECT_EQ(contexts.Items(1)->GetEnd(), pmtest::Sec(4)) << "cut at the duration";

  // A stored menu with visible frames but no slideshows left: no context.
  while (doc->GetSlideshowCount() > 0) doc->DeleteSlideshow(0);
  BuildMenuFrameContexts(doc.get(), contexts);
  EXPECT_EQ(contexts.Count(), 0);
  // ... and a background that would be the first slideshow stays empty.
  TDVDMenuPageProperty property;
  frame->SetPageBackground(&property, UnicodeString());
  EXPECT_FALSE(property.Background);
}

// A slideshow whose cover is one of its photos, edited afterwards (crop,
// red-eye: the edited picture the movie shows): its frame shows the edit in
// the designer, and the frame's content, which the disc's menu shows, is
// the edited picture.
TEST_F(MenuDesignFrameTest, AnEditedCoverPhotoShowsInItsFrame) {
  constexpr Cardinal kEdited = 0xD02020;
  NewProject(2);
  TComPtr<ITimelineObj> photo;
  doc->GetMainTrack(0, 0)->GetItem(0, photo.Put());
  ASSERT_TRUE(photo.As<IPhoto>());
  // The mode comes first and the slideshow index second: slideshow 0 gets mode 1, a photo as its
  // cover.
  doc->SetSlideshowThumbMode(1, 0);
  // The cover path is set before the edit exists and is not touched afterwards, so the edited
  // picture can only be reached through the photo itself.
  doc->SetSlideshowThumbPath(GetMediaFileName(photo.Get()), 0);
  const UnicodeString edited = Png("edited.png", 64, 48, 0xFF000000u | kEdited);
  photo.As<IPhoto>()->SetEditedFile(edited);
  TDVDMenuDesignFrame* frame = Frame();
  Enter(frame);
  TDVDMenuPageFrameContextProperty* context = frame->FrameContexts()->Items(0);
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(context->ContentIsPhoto());
  EXPECT_EQ(N(GetMediaFileName(context->GetContent())), N(edited));
  const TGPImage* shown = context->Thumbnail()->GetImage();
  ASSERT_NE(shown, nullptr);
  const std::unique_ptr<TGPBitmap> pixels = TGPBitmap::FromNativeImage(shown->Native(), false);
  const int w = context->Thumbnail()->Width(), h = context->Thumbnail()->Height();
  const TGPRect centre{w / 2, h / 2, 1, 1};
  BitmapData data{};
  // Only the centre pixel is locked, so Scan0 points straight at it and no stride is needed. The
  // value must be read before UnlockBits, and the mask drops the alpha byte that kEdited does not
  // have.
  pixels->LockBits(&centre, ImageLockModeRead, PixelFormat32bppARGB, data);
  const Cardinal pixel = *static_cast<const Cardinal*>(data.Scan0) & 0xFFFFFF;
  pixels->UnlockBits(data);
  EXPECT_TRUE(controlstest::Near(pixel, kEdited, 10)) << std::hex << pixel;
  // The other slideshow keeps its frame of the slideshow.
  EXPECT_FALSE(frame->FrameContexts()->Items(1)->ContentIsPhoto());
}

TEST_F(MenuDesignFrameTest, AFailingSaveKeepsTheStoredMenuAndTheModifiedFlag) {
  NewProject(7);
  TDVDMenuDesignFrame* frame = Frame();
  Enter(frame);
  ASSERT_EQ(doc->GetDVDMenuCount(), 2);
  // Holding a reference keeps the old page alive, so a new page cannot get the same address and
  // the pointer comparisons below are reliable.
  const TComPtr<IMenuPage> before = doc->GetDVDMenu(0);
  frame->SetModified(true);
  // Music the project's page refuses (a photo).
  auto photo = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
  // The refused music is on the second page, while the check below is on the first: a failure on a
  // later page must not leave the earlier one already replaced.
  frame->PageProperties()->Items(1)->Music = photo;
  EXPECT_FALSE(frame->SaveMenuToProject());
  EXPECT_TRUE(frame->Modified());
  ASSERT_EQ(doc->GetDVDMenuCount(), 2);
  EXPECT_EQ(doc->GetDVDMenu(0).Get(), before.Get());
  EXPECT_EQ(Stored(1).Frames, 1);

  frame->PageProperties()->Items(1)->Music = nullptr;
  int saved = 0;
  // Counts notifications: one for the whole save, not one for each of the two pages.
  frame->OnMenuSaved = [&](TObject*) { ++saved; };
  EXPECT_TRUE(frame->SaveMenuToProject());
  EXPECT_FALSE(frame->Modified());
  EXPECT_EQ(saved, 1);
  EXPECT_NE(doc->GetDVDMenu(0).Get(), before.Get());
}

TEST_F(MenuDesignFrameTest, APageSavedAsATemplateIsListedUnderCustomAndApplies) {
  NewProject(8);
  TDVDMenuDesignFrame* frame = Frame();
  Enter(frame);
  ASSERT_TRUE(frame->TemplateList());
  EXPECT_GT(frame->cbxCate->Items()->Count(), 1) << "All, the categories, Custom";
  frame->GetCurrentPage()->GetFrame(0)->SetLogicalBounds(TRect(30, 80, 230, 230));
  frame->TemplateList()->SaveAsTemplate();
  const UnicodeString saved = folder.WSub("docs/Custom Template/Custom0.ini");
  ASSERT_TRUE(WideFileExists(saved));
  std::unique_ptr<TDVDMenuRes> read = ReadTemplate(saved);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetFrameCount(), 6);
  EXPECT_TRUE(WideFileExists(folder.WSub("docs/Custom Template/") + read->BackgroundName)) << "its background beside it";
  TDVDMenuResCatetory* custom = frame->Library()->Categories().FindByName(u"Custom");
  ASSERT_TRUE(custom);
  // The category has to be read again before it lists the template file just written.
  custom->Reload();
  ASSERT_EQ(custom->Templates.Count(), 1);

  // Applied again: the frame where it was saved, the custom background.
  frame->GetCurrentPage()->GetFrame(0)->SetLogicalBounds(TRect(300, 300, 400, 375));
  frame->ApplyTemplate(custom->Templates.Items(0));
  // Eight slideshows on a template of six frames: 6 + 2.
  ASSERT_EQ(frame->Pages()->Count(), 2);
  EXPECT_EQ(frame->GetCurrentPage()->GetFrame(0)->GetLogicalRect(), TRect(30, 80, 230, 230));
  EXPECT_EQ(N(WideExtractFileDir(BackgroundFileOf(frame->PageProperties()->First()))),
            N(folder.WSub("docs/Custom Template")));
}

TEST_F(MenuDesignFrameTest, OverlappingElementsAreOfferedForCorrectionBeforeASave) {
  NewProject(13);
  TDVDMenuDesignFrame* frame = Frame();
  Enter(frame);
  // Two frames of the second page on top of each other.
  TDVDMenuPageEx* second = frame->Pages()->Page(1);
  second->GetFrame(1)->SetLogicalBounds(second->GetFrame(0)->GetLogicalRect());
  // Page indexes count from 0, so the second page is reported as 1.
  ASSERT_EQ(frame->GetOverlappingPages(), std::vector<Integer>{1});
  const TComPtr<IMenuPage> before = doc->GetDVDMenu(0);
  // The boxes are answered here: Yes, then No.
  MsgBoxAnswers boxes;
  frame->SetModified(true);
  frame->btnSaveClick(frame);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_NE(boxes.Texts[0].find("1 menu page"), std::string::npos) << boxes.Texts[0];
  // Yes on the Save button cancels the write. Leaving the stage through SaveMenuBeforeLeave
  // differs: there Yes also shows the page, but the menu is written all the same.
  EXPECT_EQ(frame->PageIndex(), 1) << "the page to correct is shown";
  EXPECT_TRUE(frame->Modified());
  EXPECT_EQ(doc->GetDVDMenu(0).Get(), before.Get()) << "nothing written";

  // No accepts the overlap and saves. The texts add up over both clicks, so the second question
  // makes two.
  boxes.Answer = mrNo;
  frame->btnSaveClick(frame);
  EXPECT_EQ(boxes.Texts.size(), 2u);
  EXPECT_FALSE(frame->Modified());
  EXPECT_NE(doc->GetDVDMenu(0).Get(), before.Get());
}

}  // namespace
}  // namespace menupagestest
