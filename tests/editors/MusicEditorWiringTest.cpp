// The music editor plugged into the personalize page: a double-click on a
// song of the music row and the page's edit of a song open the real editor
// on that song; what OK keeps reaches the timeline, Cancel keeps nothing.
#include <filesystem>
#include <functional>
#include <memory>

#include "controls/KXButton.h"
#include "controls/lists/KXComCtrls.h"
#include "editors/AudioClipEditor.h"
#include "editors/AudioWaveBar.h"
#include "resources/ResourceEditors.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "../personalize/PersonalizeTestSupport.h"

namespace {

using namespace perstest;
using nvtls::ItemAt;
using nvtls::KindOf;

class MusicWiringTest : public PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    RegisterMusicEditors();
    modal = std::make_unique<TModalScript>(script);
  }
  void TearDown() override {
    SetShowAudioClipEditorProc(nullptr);
    modal.reset();
    PersonalizeTest::TearDown();
  }
  // An advanced slideshow of three photos with songs of 6 s and 8 s on the
  // music row, in the timeline view.
  void Songs() {
    Open(1);
    ASSERT_TRUE(Enter());
    Clips(3);
    const TComPtr<ITimelineTrack> music = Doc()->GetAudioTrack(Doc()->GetCurrentSlideshowIndex(), 0);
    Place(music.Get(), Audio("First.wav", 6).Get(), 0, 6);
    Place(music.Get(), Audio("Second.wav", 8).Get(), 6, 8);
    page->RebuildRowsFromDocument();
    page->ShowTimelineView();
    Pump();
  }
  TComPtr<INVControlItem> Song(Integer index) { return ItemAt(page->TimeLineMgr()->GetAudioRow(0).Get(), index); }
  TPoint On(INVControlItem* item) {
    TControl* ctrl = page->FTimelineCtrl;
    for (int y = 2; y < ctrl->Height(); y += 5)
      for (int x = 4; x < ctrl->Width(); x += 8) {
        const TPoint p = ctrl->ClientToScreen(TPoint(x, y));
        vcltest::MouseMove(p.X, p.Y);
        Pump();
        if (page->TimeLineMgr()->GetHotItem().Get() == item) return p;
      }
    ADD_FAILURE() << "the song is not on the timeline";
    return TPoint(0, 0);
  }
  // The dialog the page opened, running modally.
  static TAudioClipEditorForm* Dialog() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TAudioClipEditorForm*>(Screen->CustomForms(i))) return f;
    return nullptr;
  }
  static TMediaTime ItemTrimOut(INVControlItem* item) {
    Int64 out = -1;
    TNVTimeLineMgr::GetItemInfo(item)->GetTrimOut(&out);
    return out;
  }

  std::unique_ptr<TModalScript> modal;
  std::function<void()> script;
};

TEST_F(MusicWiringTest, ADoubleClickOpensTheEditorOnTheSongAndItsTrimReachesTheTimeline) {
  Songs();
  const TPoint at = On(Song(1).Get());
  bool ran = false;
  script = [&] {
    TAudioClipEditorForm* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ran = true;
    EXPECT_EQ(dialog->SelectedIndex(), 1);
    EXPECT_EQ(dialog->vtbAudio->Max(), 8);
    dialog->vtbAudio->SetCutEndPos(5);
    dialog->vtbAudioCutRangeChange(dialog->vtbAudio, cpCutEnd);
    dialog->btnOK->Click();
  };
  clock.Advance(1000);
  vcltest::MouseMove(at.X, at.Y);
  vcltest::LeftDown();
  vcltest::LeftUp();
  vcltest::LeftDown();
  vcltest::LeftUp();
  Pump();
  ASSERT_TRUE(ran);
  EXPECT_EQ(Dialog(), nullptr);
  EXPECT_EQ(ItemTrimOut(Song(1).Get()), 5 * kSec) << "the row shows the trimmed song";
}

// The Edit button and the song's Edit menu item run the page's edit of the item.
TEST_F(MusicWiringTest, EditingASongOpensTheEditorAndCancelLeavesTheSong) {
  Songs();
  const TComPtr<INVControlItem> song = Song(0);
  bool ran = false;
  script = [&] {
    TAudioClipEditorForm* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ran = true;
    EXPECT_EQ(dialog->SelectedIndex(), 0);
    dialog->vtbAudio->SetCutEndPos(2);
    dialog->vtbAudioCutRangeChange(dialog->vtbAudio, cpCutEnd);
    dialog->btnCancel->Click();
  };
  page->EditItem(song.Get());
  ASSERT_TRUE(ran);
  EXPECT_EQ(ItemTrimOut(Song(0).Get()), 6 * kSec);
}

}  // namespace
