// The video clip frame's commit in the real main window: a clip whose
// trimmed length changed moves what lies after it on the other tracks only
// while the personalize page shows, and only once.
#include <gtest/gtest.h>

#include <memory>

#include "editors/VideoClipEditor.h"
#include "personalize/PersonalizeTestSupport.h"
#include "app/MainForm.h"
#include "projectmodel/ModelTestSupport.h"
#include "companions/include/EditService_TLB.h"
#include "platform/vcl/Forms.h"

using namespace perstest;

namespace {

class VideoClipCommitTest : public PersonalizeTest {
protected:
  // A photo, then a 10-s clip on the main track, and a sound on the voice
  // track starting at 15 s (after the clip); the frame edits the clip.
  void Prepare() {
    Open(1);
    ASSERT_TRUE(Enter());
    Clips(1);
    const UnicodeString file = Clip("clip.mp4", 10);
    TComPtr<IVideo> video;
    ASSERT_TRUE(CreateVideoMedia(video, file));
    clip = video.As<ITimelineObj>();
    const TComPtr<ITimelineTrack> main = Doc()->GetCurrentMainTrack();
    ASSERT_EQ(main->Add(clip.Get()), S_OK);
    main->Update();
    TComPtr<ITrackGroup> audio;
    Doc()->GetCurrentSlideshow()->GetAudioGroup(audio.Put());
    TComPtr<ITimelineTrack> voice;
    audio->GetTrack(1, voice.Put());
    sound = Audio("voice.wav", 2);
    Place(voice.Get(), sound.Get(), 15, 2);
    host.reset(new TForm(nullptr));
    host->SetBounds(0, 0, 820, 500);
    frame = CreateVideoClipEditorFrame(host.get(), 3, 1, 2 * kSec);
    TTimeLineParams params;
    main.As<IMainTrack>()->GetMediaList(params.Track.Put());
    params.ItemIndex = 1;
    params.ProjDoc = Doc();
    frame->EditClip(params);
  }
  void TearDown() override {
    host.reset();
    PersonalizeTest::TearDown();
  }
  TMediaTime SoundStart() const {
    TMediaTime start = 0, stop = 0;
    sound->GetTimes(&start, &stop);
    return start;
  }
  void TrimOutTo(double seconds) { clip.As<IAVMedia>()->SetTrimOut(pmtest::Sec(seconds)); }

  std::unique_ptr<TForm> host;
  TVideoClipEditorFrame* frame = nullptr;
  TComPtr<ITimelineObj> clip, sound;
};

TEST_F(VideoClipCommitTest, ANewLengthOnThePersonalizePageMovesWhatFollowsOnce) {
  Prepare();
  ASSERT_EQ(form->GetCurrentPage(), 1);
  frame->CommitClip();
  EXPECT_EQ(SoundStart(), 15 * kSec) << "the length did not change";
  TrimOutTo(7);
  frame->StopPreview();
  frame->CommitClip();
  EXPECT_EQ(SoundStart(), 12 * kSec);
  TMediaTime start = 0, stop = 0;
  clip->GetTimes(&start, &stop);
  EXPECT_EQ(stop - start, 7 * kSec) << "the main track laid out again";
  frame->CommitClip();
  EXPECT_EQ(SoundStart(), 12 * kSec) << "committed once";
}

TEST_F(VideoClipCommitTest, OnAnotherPageOnlyTheMainTrackFollows) {
  Prepare();
  form->DoNavClick(form->btnOrgnalize);
  Pump();
  ASSERT_NE(form->GetCurrentPage(), 1);
  TrimOutTo(7);
  frame->CommitClip();
  EXPECT_EQ(SoundStart(), 15 * kSec);
  TMediaTime start = 0, stop = 0;
  clip->GetTimes(&start, &stop);
  EXPECT_EQ(stop - start, 7 * kSec);
}

}  // namespace
