// The designer's copies of the project's menu: page length, labels and
// caption objects, texts applied to a page, and a page saved as a custom
// template and read back.
#include <gtest/gtest.h>

#include "DVDMenuDesign/DVDMenuProperty.h"
#include "DVDMenuDesign/MenuPagesTestSupport.h"
#include "companions/ProjectModel/ModelTestSupport.h"
#include "core/WideFileUtils.h"

namespace menupagestest {
namespace {

class MenuPropertiesTest : public MenuPagesTest {
protected:
  TDVDMenuPageEx* Page(int pageHeight = 432) {
    TForm* form = Host(800, 600);
    auto* page = new TDVDMenuPageEx(form);
    page->SetParent(form);
    page->SetBorderStyle(bsNone);
    page->SetBounds(0, 0, 780, 580);
    page->SetPageWidth(768);
    page->SetPageHeight(pageHeight);
    Pump();
    return page;
  }
  TComPtr<ISubtitle> Text(const char16_t* text) {
    TComPtr<IMenuText> made;
    EXPECT_TRUE(CreateMenuText(made));
    const TComPtr<ISubtitle> caption = made.As<ISubtitle>();
    caption->SetText(text);
    return caption;
  }
};

TEST_F(MenuPropertiesTest, AMenuPageLastsAsLongAsItsBackgroundOrMusicWithinOneToSixMinutes) {
  const UnicodeString sound = folder.WSub("tune.wav");
  ASSERT_TRUE(pmtest::MakeMediaFile(sound, 80, false, true).Ok);
  const struct {
    double background, music;  // seconds; music < 0: none
    double length;
  } cases[] = {{30, -1, 60}, {400, -1, 360}, {10, 75, 75}, {90, 75, 90}, {0, 20, 60}};
  for (const auto& c : cases) {
    TDVDMenuPageProperty property;
    property.BackgroundStart = pmtest::Sec(5);
    property.BackgroundEnd = pmtest::Sec(5 + c.background);
    if (c.music >= 0) {
      TComPtr<IAudio> audio;
      ASSERT_TRUE(CreateAudioMedia(audio, sound));
      const auto media = audio.As<IAVMedia>();
      ASSERT_EQ(media->SetTrimIn(pmtest::Sec(2)), S_OK);
      ASSERT_EQ(media->SetTrimOut(pmtest::Sec(2 + c.music)), S_OK);
      property.Music = audio.As<ITimelineObj>();
    }
    EXPECT_EQ(GetMenuLength(property), pmtest::Sec(c.length)) << c.background << " / " << c.music;
  }
}

TEST_F(MenuPropertiesTest, LabelsAndCaptionObjectsMeetInTheirTwoSpaces) {
  // The aspect setting is 16:9: labels are menu pixels of 768 x 432.
  TDVDMenuPageEx* page = Page();
  TDVDMenuLabel* label = page->AddLabel();
  label->SetText(u"Title");
  label->SetLogicalBoundsF(TDiagramRectF{384, 216, label->GetLogicalRectF().Width, label->GetLogicalRectF().Height});
  label->SetFontSizeF(24);
  label->SetShadow(true);
  const TComPtr<ISubtitle> caption = Text(u"");
  CopyLabelToMenuText(caption.Get(), label);
  Integer aspect = 0, size = 0;
  float x = 0, y = 0;
  caption->GetPosition(&aspect, &x, &y);
  caption->GetFontSize(&size);
  EXPECT_EQ(aspect, 2);
  EXPECT_FLOAT_EQ(x, 400);
  EXPECT_FLOAT_EQ(y, 300);
  EXPECT_EQ(size, 25);
  WordBool shadow = WordFalse, halation = WordTrue;
  caption->GetShadow(&shadow);
  caption->GetHalation(&halation);
  EXPECT_NE(shadow, WordFalse);
  EXPECT_EQ(halation, WordFalse);

  // Back: a caption at y = 300 lands at top 216 of the 432-high menu.
  caption->SetAlignment(2);
  caption->SetText(u"Right");
  TDVDMenuLabel* back = page->AddLabel();
  CopyMenuTextToLabel(caption.Get(), back);
  EXPECT_NEAR(back->GetLogicalRectF().X, 384, 0.01);
  EXPECT_NEAR(back->GetLogicalRectF().Y, 216, 0.01);
  EXPECT_EQ(back->Alignment(), taRightJustify);
  EXPECT_EQ(N(back->GetText()), "Right");
  EXPECT_TRUE(back->HasShadow());
}

TEST_F(MenuPropertiesTest, BlankTextsGoWithTheirLabels) {
  TDVDMenuPageEx* page = Page();
  TDVDMenuPageProperty property;
  for (const char16_t* text : {u"First", u"  ", u"Third"}) {
    property.Texts.Add(Text(text).Get());
    page->AddLabel()->SetText(text);
  }
  ApplyMenuTextsToPage(page, property);
  ASSERT_EQ(property.Texts.GetCount(), 2);
  ASSERT_EQ(page->LabelCount(), 2);
  EXPECT_EQ(N(page->GetLabel(0)->GetText()), "First");
  EXPECT_EQ(N(page->GetLabel(1)->GetText()), "Third");
}

TEST_F(MenuPropertiesTest, APageSavedAsACustomTemplateReadsBackWithItsElements) {
  TDVDMenuPageEx* page = Page(568);
  page->SetPageWidth(757);
  std::unique_ptr<TDVDMenuRes> source = ReadTemplate(defaultTemplate);
  ASSERT_TRUE(source);
  page->LoadFromTemplate(source.get());
  page->GetLabel(0)->SetText(u"Two\nLines");
  page->GetFrame(0)->SetLogicalBounds(TRect(50, 100, 250, 250));
  TDVDMenuResMgr& library = Library();
  library.SetupCustomFolder();
  TDVDMenuRes* custom = library.NewCustomTemplate();
  ASSERT_TRUE(custom);
  page->SaveToTemplate(custom);
  EXPECT_EQ(custom->Version, 3);
  EXPECT_TRUE(WideFileExists(custom->PreviewPath)) << N(custom->PreviewPath);
  custom->SaveToFile(custom->FileName);

  TDVDMenuRes read(&library, UnicodeString(), nullptr);
  read.LoadFromFile(custom->FileName);
  EXPECT_EQ(read.GetFrameCount(), 6);
  ASSERT_TRUE(read.GetFrame(0));
  EXPECT_EQ(read.GetFrame(0)->Bounds, TRect(50, 100, 250, 250));
  EXPECT_EQ(N(WideExtractFileName(read.GetFrame(0)->PicturePath)), "frame.png");
  for (TMenuButtonKind kind : {TMenuButtonKind::Prev, TMenuButtonKind::Play, TMenuButtonKind::Next})
    EXPECT_TRUE(read.FindButton(kind)) << int(kind);
  TDVDMenuPageEx* again = Page(568);
  again->SetPageWidth(757);
  again->LoadFromTemplate(&read);
  ASSERT_EQ(again->LabelCount(), 1);
  EXPECT_EQ(N(again->GetLabel(0)->GetText()), "Two\nLines");
}

}  // namespace
}  // namespace menupagestest
