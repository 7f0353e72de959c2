// The Edit DVD Menu dialog's Text tab on the real designer: the caption
// editor in menu mode on the current page's texts, over the page's
// background, the designer's label or the last one selected, and Add making
// a user label on the texts and on the page.
#include <gtest/gtest.h>

#include "controls/KXButton.h"
#include "controls/KXGroupBox.h"
#include "controls/KXMemo.h"
#include "controls/KXSkinButton.h"
#include "menudesign/DVDMenuDesginEx.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/MenuDesignerAccess.h"
#include "menudesign/MenuTabsTestSupport.h"
#include "editors/CaptionMovieRecorder.h"
#include "editors/EditorMovies.h"
#include "editors/SubtitleEditor.h"
#include "editors/TitleEditors.h"
#include "core/WideFileUtils.h"

namespace menupagestest {
namespace {

using namespace captiontest;

class CaptionMenuTabTest : public MenuTabsTest {
protected:
  void SetUp() override {
    MenuTabsTest::SetUp();
    RegisterTitleEditors();
    RegisterFlashMovieClass(kCaptionEditorMovie, [] { return std::make_unique<TRecordingMovie>(); });
    movieLog = &log;
    TextTabOpened = false;
  }
  void TearDown() override {
    delete form;
    SetCurrentDesigner(nullptr);
    FlashObjectList().clear();
    movieLog = nullptr;
    RegisterEditorMovies();
    SetEditMenuTabFactory(TEditMenuTab::Text, nullptr);
    MenuTabsTest::TearDown();
  }
  // The dialog on the designer's current page, opened on the Text tab as the
  // designer's Edit Text (selectLast false) or Add Text (true) do.
  TSubtitleEditorFrame* OpenTextTab(bool selectLast, bool shipped = false) {
    NewProject(3);
    designer = Frame(3);
    if (shipped) {
      // The shipped library beside the executable, its factory default
      // template making the pages.
      TMenuLibraryPlaces places = Places();
      places.ProgramFolder = WideExtractFilePath(WideParamStr(0));
      designer->SetLibraryPlaces(places);
    }
    Enter(designer);
    holder = designer;
    SetCurrentDesigner(&holder);
    TEditDVDMenuContext context;
    context.Designer = designer;
    context.Document = doc.get();
    context.Library = designer->Library();
    context.FrameContexts = designer->FrameContexts();
    context.PageProperties = designer->PageProperties();
    context.Pages = designer->Pages();
    context.PageIndex = designer->PageIndex();
    form = CreateSkinned<TEditDVDMenuForm>(designer);
    form->SetContext(context, TEditMenuTab::Text, selectLast);
    form->Show();
    Pump();
    if (form->tsText->ControlCount() == 0) return nullptr;
    return dynamic_cast<TSubtitleEditorFrame*>(form->tsText->Controls(0));
  }
  TSubtitlePropertyList& Texts() { return designer->PageProperties()->Items(designer->PageIndex())->Texts; }

  TMovieLog log;
  TDVDMenuDesignFrame* designer = nullptr;
  IMenuDesigner* holder = nullptr;
  TEditDVDMenuForm* form = nullptr;
};

TEST_F(CaptionMenuTabTest, TheTabHostsTheEditorOnThePageTextsOverItsBackground) {
  TSubtitleEditorFrame* frame = OpenTextTab(false);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(form->TabMade(TEditMenuTab::Text));
  EXPECT_TRUE(TextTabOpened);
  EXPECT_EQ(frame->Mode(), 1);
  EXPECT_TRUE(frame->btnAdd->Visible());
  ASSERT_GT(Texts().GetCount(), 0);
  const int current = GetCurrentMenuLabelIndex();
  ASSERT_GE(current, 0);
  WideString text, picture;
  Texts().GetItem(current)->GetText(&text);
  EXPECT_EQ(N(frame->mmSubtitle->Text()), N(text));
  Texts().GetItem(0)->GetEditorPicture(&picture);
  ASSERT_FALSE(designer->GetCurrentPage()->BackgroundFile().empty());
  EXPECT_EQ(N(picture), N(designer->GetCurrentPage()->BackgroundFile()));
  // The frame fits its sheet: nothing hangs over the edge.
  EXPECT_LE(frame->gbEditor->Left() + frame->gbEditor->Width(), form->tsText->ClientWidth());
  EXPECT_LE(frame->btnPlay->Top() + frame->btnPlay->Height(), form->tsText->ClientHeight());

  ASSERT_FALSE(log.documents.empty());
  std::vector<std::pair<int, bool>> expected;
  for (int i = 0; i < Texts().GetCount(); ++i)
    expected.emplace_back(i, Texts().GetCount() == 1 || i == current);
  EXPECT_EQ(Items(log.documents.back()), expected);
}

TEST_F(CaptionMenuTabTest, AddTextSelectsTheLastLabel) {
  TSubtitleEditorFrame* frame = OpenTextTab(true);
  ASSERT_NE(frame, nullptr);
  ASSERT_FALSE(log.documents.empty());
  const std::vector<std::pair<int, bool>> items = Items(log.documents.back());
  ASSERT_EQ(int(items.size()), Texts().GetCount());
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].second, i + 1 == items.size()) << i;
}

TEST_F(CaptionMenuTabTest, AddMakesAUserLabelOnTheTextsAndThePageSelectedAndShown) {
  TSubtitleEditorFrame* frame = OpenTextTab(false);
  ASSERT_NE(frame, nullptr);
  TDVDMenuPageEx* page = designer->GetCurrentPage();
  // Every text has a text, as a template's page does.
  for (int i = 0; i < Texts().GetCount(); ++i) Texts().GetItem(i)->SetText(u"Label");
  const int texts = Texts().GetCount(), labels = page->LabelCount();
  log.documents.clear();
  frame->btnAdd->Click();
  ASSERT_EQ(Texts().GetCount(), texts + 1);
  EXPECT_EQ(MenuTextKind(Texts().GetItem(texts)), 0);
  EXPECT_EQ(page->LabelCount(), labels + 1);
  EXPECT_EQ(N(frame->mmSubtitle->Text()), "");
  WideString picture;
  Texts().GetItem(texts)->GetEditorPicture(&picture);
  EXPECT_EQ(N(picture), N(page->BackgroundFile()));
  ASSERT_EQ(log.documents.size(), 1u);
  const std::vector<std::pair<int, bool>> items = Items(log.documents.front());
  ASSERT_EQ(int(items.size()), texts + 1);
  EXPECT_TRUE(items.back().second);
  for (int i = 0; i < texts; ++i) EXPECT_FALSE(items[size_t(i)].second) << i;

  // Until it is given a text, no further label comes.
  frame->btnAdd->Click();
  EXPECT_EQ(Texts().GetCount(), texts + 1);
  EXPECT_EQ(page->LabelCount(), labels + 1);
}

// A page of the shipped factory template, its one title text given, and
// the movie reporting that title selected as the designer's label: Add
// makes a second, empty label the memo edits, the title keeps its text,
// typing goes into the new label, and once it has a text Add makes another.
TEST_F(CaptionMenuTabTest, AddOnAShippedTemplatePageEditsTheNewLabelAndKeepsTheTitle) {
  TSubtitleEditorFrame* frame = OpenTextTab(false, true);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(N(WideExtractFileName(designer->CurrentTemplatePath())), "Simple Blue.ini");
  TDVDMenuPageEx* page = designer->GetCurrentPage();
  ASSERT_EQ(Texts().GetCount(), 1);
  ASSERT_EQ(page->LabelCount(), 1);
  auto text = [&](int i) {
    WideString t;
    Texts().GetItem(i)->GetText(&t);
    return N(t);
  };
  ASSERT_EQ(text(0), "My Slideshows");
  ASSERT_EQ(N(frame->mmSubtitle->Text()), "My Slideshows");
  ASSERT_NE(log.site, nullptr);
  log.site->CallOut(TextInfoChange({{0, 60, 40, true}}));
  ASSERT_EQ(frame->GetCurrentLabelIndex(), 0);

  frame->btnAdd->Click();
  ASSERT_EQ(Texts().GetCount(), 2);
  EXPECT_EQ(page->LabelCount(), 2);
  EXPECT_EQ(MenuTextKind(Texts().GetItem(1)), 0);
  EXPECT_EQ(N(frame->mmSubtitle->Text()), "");
  EXPECT_EQ(frame->GetCurrentLabelIndex(), 1);
  EXPECT_EQ(text(0), "My Slideshows");

  frame->mmSubtitle->SetText(u"Holidays");
  EXPECT_EQ(text(1), "Holidays");
  EXPECT_EQ(text(0), "My Slideshows");

  frame->btnAdd->Click();
  ASSERT_EQ(Texts().GetCount(), 3);
  EXPECT_EQ(page->LabelCount(), 3);
  EXPECT_EQ(text(0), "My Slideshows");
  EXPECT_EQ(text(1), "Holidays");
  EXPECT_EQ(text(2), "");

  // The movie reporting the title selected again: the memo edits the title.
  log.site->CallOut(TextInfoChange({{0, 60, 40, true}, {1, 60, 120, false}, {2, 60, 200, false}}));
  EXPECT_EQ(frame->GetCurrentLabelIndex(), 0);
  EXPECT_EQ(N(frame->mmSubtitle->Text()), "My Slideshows");
}

// Add pressed with the keyboard (the focus on it, as Tab leaves it) makes
// the label and leaves the keyboard in the memo: what is typed next is the
// new label's text, whichever key pressed the button.
TEST_F(CaptionMenuTabTest, AddPressedWithAKeyLeavesTheKeyboardInTheNewText) {
  const struct {
    const char* key;
    UINT vk;
  } keys[] = {{"Enter", VK_RETURN}, {"Space", VK_SPACE}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    TSubtitleEditorFrame* frame = OpenTextTab(false);
    ASSERT_NE(frame, nullptr);
    for (int i = 0; i < Texts().GetCount(); ++i) Texts().GetItem(i)->SetText(u"Label");
    const int texts = Texts().GetCount();
    frame->btnAdd->SetFocus();
    Pump();
    ASSERT_TRUE(frame->btnAdd->Focused());
    vcltest::Key(k.vk);
    Pump();
    ASSERT_EQ(Texts().GetCount(), texts + 1);
    EXPECT_TRUE(frame->mmSubtitle->Focused());
    vcltest::Type(u"Holidays");
    Pump();
    WideString typed;
    Texts().GetItem(texts)->GetText(&typed);
    EXPECT_EQ(N(typed), "Holidays");
    delete form;
    form = nullptr;
  }
}

}  // namespace
}  // namespace menupagestest
