// The intro and credit title editor plugged into the personalize page in the
// real main window: editing the intro or credit item, dropping a title
// template on the timeline and the resource panel's Apply open the real
// editor; what OK keeps reaches the slideshow and its timeline, Cancel
// keeps nothing.
#include <filesystem>
#include <functional>
#include <memory>

#include "model/players/NVTimelineCtrl.h"
#include "editors/IntroCreditEditor.h"
#include "editors/TitleEditors.h"
#include "resources/IntroCreditResView.h"
#include "resources/RQResource.h"
#include "resources/ResourceMgrFrame.h"
#include "resources/ResourceEditors.h"
#include "resources/TimelinePageHost.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "../personalize/PersonalizeTestSupport.h"
#include "../resources/ResourceTestSupport.h"
#include "../resources/TimelineDragSupport.h"

namespace {

using namespace perstest;

// Each test hands its dialog steps to InDialog, then makes the page or panel open the editor. The
// steps run inside that modal loop and end by clicking OK or Cancel, so control returns to the
// test only once the dialog is done and the slideshow can be compared with the timeline items.
class IntroCreditWiringTest : public PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    RegisterTitleEditors();
    // Built once, while script is still empty; InDialog fills the member later, before each dialog
    // opens.
    modal = std::make_unique<TModalScript>(script);
  }
  void TearDown() override {
    SetShowIntroCreditEditorProc(nullptr);
    // modal is declared before script, so default destruction would drop script first. Resetting
    // here ends modal while script still exists.
    modal.reset();
    PersonalizeTest::TearDown();
  }
  // An advanced slideshow of two photos, in the timeline view, with an
  // intro "Hello" and a credit "Bye" of 6 s each when asked.
  void Slideshow(bool titles) {
    Open(1);
    ASSERT_TRUE(Enter());
    Clips(2);
    if (titles)
      for (bool credit : {false, true}) {
        TComPtr<IIntroCredit> title;
        ASSERT_TRUE(CreateIntroCredit(title));
        TComPtr<ISubtitle> text;
        ASSERT_TRUE(CreateSubtitle(text));
        text->SetText(credit ? u"Bye" : u"Hello");
        title->SetCaption(text.Get());
        title.As<ITimelineObj>()->SetTimes(0, 6 * kSec);
        const TComPtr<ITimeline> show = Doc()->GetCurrentSlideshow();
        ASSERT_EQ(credit ? show->SetCredit(title.Get()) : show->SetIntro(title.Get()), S_OK);
      }
    // Clips and titles have to be in the document by now: the rows are rebuilt from it, and the
    // timeline view shows those rows.
    Doc()->GetCurrentMainTrack()->Update();
    page->RebuildRowsFromDocument();
    page->ShowTimelineView();
    Pump();
  }
  TNVTimeLineMgr* Mgr() const { return page->TimeLineMgr(); }
  // Stays null when the timeline has no such item, which is how the tests see that Cancel added
  // nothing.
  TComPtr<INVControlItem> TitleItem(bool credit) const {
    TComPtr<INVControlItem> item;
    credit ? Mgr()->Timeline()->GetCreditItem(item.Put()) : Mgr()->Timeline()->GetIntroItem(item.Put());
    return item;
  }
  TComPtr<IIntroCredit> Title(bool credit) const {
    TComPtr<IIntroCredit> title;
    const TComPtr<ITimeline> show = Doc()->GetCurrentSlideshow();
    credit ? show->GetCredit(title.Put()) : show->GetIntro(title.Put());
    return title;
  }
  // A missing title or caption gives an empty string, so a failed edit shows up as a text
  // mismatch.
  static std::string TextOf(IIntroCredit* title) {
    TComPtr<ISubtitle> text;
    if (title) title->GetCaption(text.Put());
    WideString value;
    if (text) text->GetText(&value);
    return N(value);
  }
  // Only the file name is kept, so expectations don't depend on the folder the templates live in.
  // With no title the result is empty.
  static std::string FileOf(IIntroCredit* title) {
    WideString file;
    if (title) title->GetFile(&file);
    return std::filesystem::path(N(file)).filename().string();
  }
  // Stays -1 without an item or its video info, a value no expected length such as 9 * kSec can
  // equal.
  static Int64 ItemLength(INVControlItem* item) {
    Int64 length = -1;
    if (item)
      if (const TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item)) info->GetLength(&length);
    return length;
  }
  // The dialog the page opened, running modally.
  static TfrmIntroCredit* Dialog() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TfrmIntroCredit*>(Screen->CustomForms(i))) return f;
    return nullptr;
  }
  // Runs the script in the dialog the next modal loop opens.
  void InDialog(std::function<void(TfrmIntroCredit&)> steps) {
    // Cleared for each script, so a later loop pass cannot succeed on the dialog of an earlier
    // one.
    ran = false;
    // steps is copied because the script runs after InDialog has returned. What a test captures by
    // reference must still live when the dialog opens.
    script = [this, steps] {
      TfrmIntroCredit* dialog = Dialog();
      // A failed ASSERT leaves only this lambda. ran then stays false, and the test's own
      // ASSERT_TRUE(ran) stops the test.
      ASSERT_NE(dialog, nullptr);
      ran = true;
      steps(*dialog);
    };
  }
  // The place of a template in the list the dialog and the panel show.
  static Integer TemplateIndex(const char* name) {
    restest::TMemoryResourceList list;
    GetRQResource().FillIntroCreditView(list);
    for (size_t i = 0; i < list.Items.size(); ++i)
      if (std::filesystem::path(N(list.Items[i].FileName)).stem() == name) return static_cast<Integer>(i);
    return -1;
  }

  std::unique_ptr<TModalScript> modal;
  std::function<void()> script;
  bool ran = false;
};

TEST_F(IntroCreditWiringTest, TheTitleItemsOpenTheEditorOnTheirPageAndOKReachesTheTimeline) {
  Slideshow(true);
  for (bool credit : {false, true}) {
    SCOPED_TRACE(credit ? "credit" : "intro");
    // Holding a reference keeps the old title alive, so its address cannot be reused and the later
    // pointer comparison really proves that OK put in a new object.
    const TComPtr<IIntroCredit> before = Title(credit);
    InDialog([credit](TfrmIntroCredit& dialog) {
      EXPECT_EQ(dialog.pcIntroCredit->ActivePage(), credit ? dialog.tsCredit : dialog.tsIntro);
      TKXMemo* memo = credit ? dialog.mmCreditText : dialog.mmIntroText;
      EXPECT_EQ(N(memo->Text()), credit ? "Bye" : "Hello");
      memo->SetText(u"Edited");
      (credit ? dialog.edtCreditTime : dialog.edtIntroTime)->SetText(u"9");
      dialog.btnOK->Click();
    });
    page->EditItem(TitleItem(credit).Get());
    Pump();
    ASSERT_TRUE(ran);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_NE(Title(credit).Get(), before.Get());
    EXPECT_EQ(TextOf(Title(credit).Get()), "Edited");
    EXPECT_EQ(ItemLength(TitleItem(credit).Get()), 9 * kSec) << "the row shows the new length";
    // The intro goes first, so on its pass the credit still reads "Bye"; on the credit pass the
    // intro already reads "Edited".
    EXPECT_EQ(TextOf(Title(!credit).Get()), credit ? "Edited" : "Bye") << "the other title came back as it was";
  }
  // Cancel: the same title objects stay.
  const TComPtr<IIntroCredit> intro = Title(false), credit = Title(true);
  // Changes the intro text and flips the credit box before cancelling, so a leak of either change
  // would show in one of the two titles.
  InDialog([](TfrmIntroCredit& dialog) {
    dialog.mmIntroText->SetText(u"Dropped");
    dialog.cbCredit->Click();
    dialog.btnCancel->Click();
  });
  page->EditItem(TitleItem(false).Get());
  Pump();
  ASSERT_TRUE(ran);
  EXPECT_EQ(Title(false).Get(), intro.Get());
  EXPECT_EQ(Title(true).Get(), credit.Get());
  // "Edited" and 9 s are what the loop above left behind, not the starting values of "Hello" and 6
  // s.
  EXPECT_EQ(TextOf(intro.Get()), "Edited");
  EXPECT_EQ(ItemLength(TitleItem(false).Get()), 9 * kSec);
}

TEST_F(IntroCreditWiringTest, ATitleDroppedOnTheTimelineOpensTheEditorOnItsTemplate) {
  Slideshow(false);
  const Integer fade = TemplateIndex("TitleFade");
  // Rejects a missing template (-1) and also row 0, where a dialog merely standing on its first
  // row would pass the ItemIndex check.
  ASSERT_GT(fade, 0);
  // Cancel has to come first: its checks need a slideshow without titles, and the OK pass adds
  // both.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TNVTimelineService* service = page->TimelineService();
    // Puts the drag state in place by hand instead of dragging from the panel. It is set on each
    // pass because the drop clears the flag, whichever button closes the dialog.
    service->DragIntroCreditSet = true;
    service->DragIntroCreditIndex = fade;
    Mgr()->DraggedKind = tikDraggedTitle;
    InDialog([fade, ok](TfrmIntroCredit& dialog) {
      EXPECT_EQ(dialog.pvIntroCredit->ItemIndex(), fade);
      EXPECT_FALSE(dialog.cbIntroCustomize->Checked());
      (ok ? dialog.btnOK : dialog.btnCancel)->Click();
    });
    // OnTimeline gives a screen point, while the drop handler takes coordinates inside the
    // timeline control.
    const TPoint at = page->FTimelineCtrl->ScreenToClient(dragtest::OnTimeline(page->FTimelineCtrl, tikMainItem, 1));
    page->PageHost()->TimelineDragDrop(nullptr, at.X, at.Y);
    Pump();
    ASSERT_TRUE(ran);
    EXPECT_FALSE(service->DragIntroCreditSet);
    if (!ok) {
      EXPECT_FALSE(Title(false));
      EXPECT_FALSE(Title(true));
      EXPECT_FALSE(TitleItem(false));
      continue;
    }
    EXPECT_EQ(FileOf(Title(false).Get()), "TitleFade.swf");
    // One template fills both titles: the intro uses the template's own file and the credit its
    // _Credit counterpart.
    EXPECT_EQ(FileOf(Title(true).Get()), "TitleFade_Credit.swf");
    EXPECT_TRUE(TitleItem(false));
    EXPECT_TRUE(TitleItem(true));
  }
}

TEST_F(IntroCreditWiringTest, ThePanelsApplyOpensTheEditorOnTheChosenTemplate) {
  Slideshow(false);
  page->ResourcePanel()->ShowResourceType(static_cast<Integer>(TResourceType::IntroCredit));
  auto* view = dynamic_cast<TIntroCreditResViewFrame*>(page->ResourcePanel()->View(TResourceType::IntroCredit));
  ASSERT_TRUE(view);
  const Integer roll = TemplateIndex("CreditsRoll");
  ASSERT_GT(roll, 0);
  TKXPhotoList* items = view->pvIntroCredit->Items();
  // Leaves exactly one row selected, clearing whatever was selected before; the focus is then
  // moved to the same row.
  for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(i == roll);
  view->pvIntroCredit->SetItemFocused(items->GetItem(roll));
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    InDialog([roll, ok](TfrmIntroCredit& dialog) {
      EXPECT_EQ(dialog.pvIntroCredit->ItemIndex(), roll);
      dialog.cbCredit->Click();  // an intro only
      (ok ? dialog.btnOK : dialog.btnCancel)->Click();
    });
    // Apply returns only after the dialog closes, and its result tells OK (true) from Cancel
    // (false).
    EXPECT_EQ(view->ApplyIntroCredit(), ok);
    ASSERT_TRUE(ran);
    EXPECT_EQ(FileOf(Title(false).Get()), ok ? "CreditsRoll.swf" : "");
    EXPECT_FALSE(Title(true));
    EXPECT_EQ(static_cast<bool>(TitleItem(false)), ok);
  }
}

}  // namespace
