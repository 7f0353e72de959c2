// The caption editor plugged into the personalize page: editing a subtitle
// of the subtitle row opens the subtitle-track dialog on it; what OK keeps
// reaches the track and the row, Cancel leaves both as they were.
#include <functional>
#include <memory>

#include "controls/KXButton.h"
#include "controls/KXMemo.h"
#include "controls/lists/KXPhotoView.h"
#include "editors/SubtitleEditor.h"
#include "editors/TitleEditors.h"
#include "resources/ResourceEditors.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "../personalize/PersonalizeTestSupport.h"

namespace {

using namespace perstest;
using nvtls::CountOf;
using nvtls::ElementAt;
using nvtls::ItemAt;

class CaptionWiringTest : public PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    RegisterTitleEditors();
    modal = std::make_unique<TModalScript>(script);
  }
  void TearDown() override {
    SetShowTrackSubtitleEditorProc(nullptr);
    modal.reset();
    PersonalizeTest::TearDown();
  }
  // An advanced slideshow of three photos with the subtitles "One" (0-1 s)
  // and "Two" (2-3 s), in the timeline view.
  void Subtitled() {
    Open(1);
    ASSERT_TRUE(Enter());
    Clips(3);
    for (const auto& [text, start] : {std::pair{u"One", 0.0}, std::pair{u"Two", 2.0}}) {
      TComPtr<ISubtitle> caption;
      ASSERT_TRUE(CreateSubtitle(caption));
      caption->SetText(text);
      Place(Subtitles().Get(), caption.As<ITimelineObj>().Get(), start, 1);
    }
    page->RebuildRowsFromDocument();
    page->ShowTimelineView();
    Pump();
  }
  TComPtr<ITimelineTrack> Subtitles() const { return Doc()->GetSubtitleTrack(Doc()->GetCurrentSlideshowIndex(), 0); }
  TComPtr<INVControlItem> Row(Integer index) const {
    return ItemAt(page->TimeLineMgr()->GetSubtitleRow(0).Get(), index);
  }
  // Text, effect and times of each subtitle, and the row's captions.
  std::vector<std::string> State() const {
    std::vector<std::string> out;
    for (Integer i = 0; i < CountOf(Subtitles().Get()); ++i) {
      const TComPtr<ITimelineObj> element = ElementAt(Subtitles().Get(), i);
      WideString text, effect, caption;
      element.As<ISubtitle>()->GetText(&text);
      element.As<ISubtitle>()->GetEffect(&effect);
      TMediaTime start = 0, stop = 0;
      element->GetTimes(&start, &stop);
      if (const TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(Row(i).Get())) info->GetCaption(&caption);
      out.push_back(N(text) + " | " + N(effect) + " | " + std::to_string(start) + ".." + std::to_string(stop) +
                    " | row " + N(caption));
    }
    return out;
  }
  static TTrackSubtitleEditor* Dialog() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TTrackSubtitleEditor*>(Screen->CustomForms(i))) return f;
    return nullptr;
  }
  // Runs the page's edit of the subtitle at index with the user's steps in
  // the dialog, closed by close.
  void EditWith(Integer index, const std::function<void(TTrackSubtitleEditor*)>& steps, TKXButton* TTrackSubtitleEditor::*close) {
    bool ran = false;
    script = [&] {
      TTrackSubtitleEditor* dialog = Dialog();
      ASSERT_NE(dialog, nullptr);
      ASSERT_NE(dialog->Frame(), nullptr);
      ran = true;
      steps(dialog);
      (dialog->*close)->Click();
    };
    page->EditItem(Row(index).Get());
    Pump();
    EXPECT_TRUE(ran);
    EXPECT_EQ(Dialog(), nullptr);
  }

  std::unique_ptr<TModalScript> modal;
  std::function<void()> script;
};

TEST_F(CaptionWiringTest, OkChangesTheSubtitleOnTheTrackAndTheRow) {
  Subtitled();
  const std::vector<std::string> before = State();
  EditWith(1, [](TTrackSubtitleEditor* dialog) {
    EXPECT_EQ(N(dialog->Frame()->mmSubtitle->Text()), "Two");
    dialog->Frame()->mmSubtitle->SetText(u"Deux");
    dialog->Frame()->pvEffect->SetItemIndex(3);
    dialog->Frame()->pvEffectClick(nullptr);
  }, &TTrackSubtitleEditor::btnOK);
  const std::vector<std::string> after = State();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1].rfind("Deux | ", 0), 0u) << after[1];
  EXPECT_NE(after[1].find("row Deux"), std::string::npos) << after[1];
  EXPECT_NE(after[1], before[1]);
}

TEST_F(CaptionWiringTest, CancelLeavesTheTrackAndTheRowAsTheyWere) {
  Subtitled();
  const std::vector<std::string> before = State();
  EditWith(0, [](TTrackSubtitleEditor* dialog) {
    dialog->Frame()->mmSubtitle->SetText(u"Changed");
    dialog->Frame()->btnHAlignRightClick(nullptr);
    dialog->Frame()->pvEffect->SetItemIndex(5);
    dialog->Frame()->pvEffectClick(nullptr);
  }, &TTrackSubtitleEditor::btnCancel);
  EXPECT_EQ(State(), before);
}

}  // namespace
