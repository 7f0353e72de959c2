// The clip-art placement editor plugged into the personalize page of the
// real main window: editing a clip-art item of the timeline, dropping a
// clip art from the resource panel onto the clip-art row and the clip-art
// view's Apply each open the real editor over the play-head's picture; the
// art dragged in its movie and OK reach the timeline, Cancel changes
// nothing.
#include <cmath>
#include <functional>
#include <memory>

#include "controls/KXButton.h"
#include "controls/ShockwaveEx.h"
#include "editors/ClipArtEditor.h"
#include "editors/TitleEditors.h"
#include "resources/ClipArtResView.h"
#include "resources/ResourceEditors.h"
#include "resources/ResourceMgrFrame.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "../personalize/PersonalizeTestSupport.h"
#include "../resources/TimelineDragSupport.h"

namespace {

using namespace perstest;
using nvtls::ElementAt;
using nvtls::ItemAt;

class ClipArtWiringTest : public PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    RegisterTitleEditors();
    modal = std::make_unique<TModalScript>(script);
  }
  void TearDown() override {
    SetShowClipArtEditorProc(nullptr);
    SetResetClipArtElementProc(nullptr);
    modal.reset();
    PersonalizeTest::TearDown();
  }
  // An advanced 16:9 slideshow of two photos in the timeline view, the
  // play-head at 1 s.
  void Slideshow() {
    Open(1);
    ASSERT_TRUE(Enter());
    Clips(2);
    page->RebuildRowsFromDocument();
    page->ShowTimelineView();
    page->TimeLineMgr()->SetCursorTime(1 * kSec);
    Pump();
  }
  TComPtr<ITimelineTrack> ClipArts() const { return Doc()->GetCurrentClipArtTrack(); }
  Integer ClipArtCount() const {
    Integer n = 0;
    if (const TComPtr<ITimelineTrack> track = ClipArts()) track->GetCount(&n);
    return n;
  }
  TClipArtRewViewFrame* ClipArtView() {
    page->ResourcePanel()->ShowResourceType(static_cast<Integer>(TResourceType::ClipArt));
    Pump();
    auto* view = dynamic_cast<TClipArtRewViewFrame*>(page->ResourcePanel()->View(TResourceType::ClipArt));
    EXPECT_TRUE(view);
    if (view) { EXPECT_GT(view->pvClipArt->Items()->Count(), 0) << "the shipped clip art"; }
    return view;
  }
  static TfrmClipArtEdit* Dialog() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TfrmClipArtEdit*>(Screen->CustomForms(i))) return f;
    return nullptr;
  }
  // The editor's script: the art dragged 80 x 60 stage pixels right and
  // down in its movie, then OK or Cancel. Records what it saw.
  void DragThen(bool ok) {
    script = [this, ok] {
      TfrmClipArtEdit* dialog = Dialog();
      ASSERT_NE(dialog, nullptr);
      ++opened;
      aspect = dialog->AspectCode();
      background = dialog->BackgroundFile();
      backgroundExisted = WideFileExists(background);
      double x = 0, y = 0;
      dialog->Element()->GetX(&x);
      dialog->Element()->GetY(&y);
      TShockwaveFlashEx* movie = dialog->SWFClipArt;
      const int cx = int(std::lround(x * movie->Width() / 800)), cy = int(std::lround(y * movie->Height() / 600));
      SendMessage(movie->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
      SendMessage(movie->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cx + 40, cy + 30));
      SendMessage(movie->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cx + 80, cy + 60));
      SendMessage(movie->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(cx + 80, cy + 60));
      dialog->Element()->GetX(&movedX);
      (ok ? dialog->btnOK : dialog->btnCancel)->Click();
    };
  }

  std::unique_ptr<TModalScript> modal;
  std::function<void()> script;
  int opened = 0;
  Integer aspect = -1;
  UnicodeString background;
  bool backgroundExisted = false;
  double movedX = 0;
};

TEST_F(ClipArtWiringTest, EditingAClipArtItemMovesItOnOkOnly) {
  Slideshow();
  TComPtr<IFlashClipArt> clipArt;
  ASSERT_TRUE(CreateClipArtObject(clipArt));
  ASSERT_EQ(clipArt->LoadFile(Photo("Star.png", 64, 64)), S_OK);
  Place(ClipArts().Get(), clipArt.As<ITimelineObj>().Get(), 1, 2);
  page->RebuildRowsFromDocument();
  Pump();
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    DragThen(ok);
    page->EditItem(ItemAt(page->TimeLineMgr()->GetClipArtRow(0).Get(), 0).Get());
    EXPECT_EQ(opened, ok ? 2 : 1);
    EXPECT_EQ(aspect, 3) << "the projects' 16:9";
    EXPECT_TRUE(backgroundExisted) << "the play-head's picture behind the art";
    EXPECT_FALSE(WideFileExists(background)) << "and gone afterwards";
    double x = 0;
    clipArt->GetX(&x);
    EXPECT_NE(movedX, 400) << "the movie moved it";
    EXPECT_EQ(x, ok ? movedX : 400);
  }
  EXPECT_EQ(ClipArtCount(), 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ClipArtWiringTest, ADroppedClipArtLandsOnlyWhenTheEditorConfirms) {
  Slideshow();
  TClipArtRewViewFrame* view = ClipArtView();
  ASSERT_TRUE(view);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    DragThen(ok);
    dragtest::DragTo(clock, dragtest::OnItem(view->pvClipArt, 0),
                     dragtest::OnTimeline(page->FTimelineCtrl, tikClipArtRow));
    EXPECT_EQ(opened, ok ? 2 : 1);
    EXPECT_TRUE(backgroundExisted);
    EXPECT_EQ(ClipArtCount(), ok ? 1 : 0);
  }
  // The new element started from the default placement and kept the move.
  double x = 0, y = 0;
  ElementAt(ClipArts().Get(), 0).As<IFlashClipArt>()->GetX(&x);
  ElementAt(ClipArts().Get(), 0).As<IFlashClipArt>()->GetY(&y);
  EXPECT_EQ(x, movedX);
  EXPECT_GT(x, 400);
  EXPECT_GT(y, 300);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ClipArtWiringTest, TheClipArtViewsApplyPlacesItOnlyWhenTheEditorConfirms) {
  Slideshow();
  TClipArtRewViewFrame* view = ClipArtView();
  ASSERT_TRUE(view);
  view->pvClipArt->Items()->GetItem(0)->SetSelected(true);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    DragThen(ok);
    view->actApplyExecute(nullptr);
    EXPECT_EQ(opened, ok ? 2 : 1);
    EXPECT_EQ(aspect, 3);
    EXPECT_TRUE(backgroundExisted);
    EXPECT_EQ(ClipArtCount(), ok ? 1 : 0);
  }
  double x = 0;
  ElementAt(ClipArts().Get(), 0).As<IFlashClipArt>()->GetX(&x);
  EXPECT_EQ(x, movedX);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
