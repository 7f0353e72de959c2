// GIF frame animation: the worker's ticks against the frame delays on a fake
// clock, one animation per image and handler, the worker's lifetime, frame
// changes reaching their handlers on the main thread, and pictures that own
// the animations they started, also of images they share.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "gdiplus/ImagingFixtures.h"
#include "platform/user/Messages.h"
#include "platform/user/Windows.h"

using namespace imaging;

namespace {

std::unique_ptr<TGPImage> LoadImage(const Bytes& bytes) {
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  m.SetPosition(0);
  return TGPImage::FromStream(m);
}

// A still image encoded in the format and read back.
std::unique_ptr<TGPImage> StillImage(const GUID& format) {
  auto bitmap = TGPBitmap::CreateWithFormat(4, 4);
  TMemoryStream m;
  bitmap->SaveToStreamInFormat(m, format);
  return LoadImage(StreamBytes(m));
}

// The frame changes as the handlers see them.
class Recorder {
public:
  struct Change {
    Int64 time;  // since the recorder was made
    Integer frame;
    TThreadID thread;
    ARGB pixel;  // at (1, 1) of the image's selected frame
  };

  void Changed(TGPImageAnimator* animator) {
    changes.push_back(Change{MessageClock().NowMs() - start_, animator->CurrentFrame(), GetCurrentThreadId(),
                             PixelOf(animator->Image()->Native(), 1, 1)});
    if (onChange) onChange(animator);
  }
  void AlsoChanged(TGPImageAnimator*) { ++otherCalls; }

  TGPAnimateHandler Handler() { return AnimateHandler<&Recorder::Changed>(this); }
  TGPAnimateHandler OtherHandler() { return AnimateHandler<&Recorder::AlsoChanged>(this); }

  std::vector<Change> changes;
  int otherCalls = 0;
  std::function<void(TGPImageAnimator*)> onChange;

private:
  Int64 start_ = MessageClock().NowMs();
};

class GifAnimation : public testing::Test {
protected:
  void SetUp() override {
    SetMessageClock(&clock_);
    TMsg msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the main thread's queue
    gif_ = LoadImage(MakeAnimatedGif());
  }
  void TearDown() override {
    TGPImageAnimator::FreeThread();
    Pump();
    SetMessageClock(nullptr);
  }

  // The main loop: the worker's messages reach its window like any other.
  static void Pump() {
    TMsg msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    CheckSynchronize();
  }
  // Runs the clock in 50 ms steps; after each the worker catches up and the
  // main loop handles what it posted.
  void Pass(Int64 ms) {
    for (Int64 done = 0; done < ms; done += 50) {
      clock_.Advance(50);
      if (TGPAnimatorThread* worker = TGPImageAnimator::Thread()) worker->WaitCaughtUp();
      Pump();
    }
  }
  static int Animations() {
    TGPAnimatorThread* worker = TGPImageAnimator::Thread();
    return worker ? worker->List().Count() : -1;
  }

  TFakeClock clock_{1000};
  std::unique_ptr<TGPImage> gif_;
};

TEST_F(GifAnimation, FramesFollowTheDelaysOnTheMainThread) {
  Recorder rec;
  TGPImageAnimator* animator = TGPImageAnimator::Animate(gif_.get(), rec.Handler());
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->FrameCount(), 3);
  EXPECT_EQ(animator->FrameDelays(), (std::vector<Integer>{10, 10, 25}));  // the 0 of frame 1 shows 100 ms

  Pass(1000);
  // Frames of 100, 100 and 250 ms.
  struct Expected {
    Int64 time;
    Integer frame;
  } expected[] = {{100, 1}, {200, 2}, {450, 0}, {550, 1}, {650, 2}, {900, 0}, {1000, 1}};
  ASSERT_EQ(rec.changes.size(), std::size(expected));
  for (size_t i = 0; i < rec.changes.size(); ++i) {
    SCOPED_TRACE(i);
    const Recorder::Change& c = rec.changes[i];
    EXPECT_EQ(c.time, expected[i].time);
    EXPECT_EQ(c.frame, expected[i].frame);
    EXPECT_EQ(c.thread, MainThreadID);
    // The image shows the new frame when the handler runs.
    if (c.frame == 0) {
      EXPECT_EQ(c.pixel, 0xFFFF0000u);
    } else if (c.frame == 1) {
      EXPECT_EQ(c.pixel, 0xFF00FF00u);
    }
  }
  EXPECT_FALSE(animator->Dirty());
}

TEST_F(GifAnimation, TicksArriveThroughTheWorkersWindow) {
  Recorder rec;
  ASSERT_NE(TGPImageAnimator::Animate(gif_.get(), rec.Handler()), nullptr);
  TGPAnimatorThread* worker = TGPImageAnimator::Thread();
  HWND window = worker->Window();
  ASSERT_TRUE(IsWindow(window));
  // A plain main loop: whatever the worker posts is dispatched to its window.
  std::vector<HWND> ticks;
  for (int step = 0; step < 2; ++step) {
    clock_.Advance(50);
    worker->WaitCaughtUp();
    TMsg msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_SKINANIMATE_TICK) ticks.push_back(msg.hwnd);
      DispatchMessage(&msg);
    }
  }
  ASSERT_EQ(ticks.size(), 1u);  // the change to frame 1 at 100 ms
  EXPECT_EQ(ticks[0], window);
  ASSERT_EQ(rec.changes.size(), 1u);
  EXPECT_EQ(rec.changes[0].frame, 1);
  EXPECT_EQ(rec.changes[0].thread, MainThreadID);
  // The window goes with its worker.
  TGPImageAnimator::FreeThread();
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(GifAnimation, StillImagesGetNoAnimationAndNoWorker) {
  Recorder rec;
  for (const GUID& format : {ImageFormatGIF, ImageFormatPNG}) {
    auto still = StillImage(format);
    EXPECT_FALSE(TGPImageAnimator::CanAnimate(still.get()));
    EXPECT_EQ(TGPImageAnimator::Animate(still.get(), rec.Handler()), nullptr);
    EXPECT_EQ(TGPImageAnimator::Thread(), nullptr);
    TGPImageAnimator animator(still.get());
    EXPECT_FALSE(animator.Animated());
    EXPECT_EQ(animator.FrameCount(), 1);
    EXPECT_FALSE(animator.Tick());
  }
}

TEST_F(GifAnimation, OneAnimationPerImageAndHandler) {
  Recorder rec;
  auto gif2 = LoadImage(MakeAnimatedGif());
  TGPImageAnimator::Animate(gif_.get(), rec.Handler());
  TGPImageAnimator* again = TGPImageAnimator::Animate(gif_.get(), rec.Handler());
  ASSERT_EQ(Animations(), 1);
  EXPECT_EQ(TGPImageAnimator::Thread()->List().Items(0), again);
  TGPImageAnimator::Animate(gif_.get(), rec.OtherHandler());
  TGPImageAnimator::Animate(gif2.get(), rec.Handler());
  EXPECT_EQ(Animations(), 3);

  Pass(100);
  EXPECT_EQ(rec.changes.size(), 2u);  // both images, once each
  EXPECT_EQ(rec.otherCalls, 1);

  TGPAnimatorThread* worker = TGPImageAnimator::Thread();
  TGPImageAnimator::StopAnimate(gif_.get(), rec.Handler());
  EXPECT_EQ(Animations(), 2);
  TGPImageAnimator::StopAnimate(gif2.get(), TGPAnimateHandler{});  // every handler of the image
  EXPECT_EQ(Animations(), 1);
  EXPECT_EQ(TGPImageAnimator::Thread(), worker);
  // The last animation takes the worker with it; the next one starts another.
  TGPImageAnimator::StopAnimate(gif_.get(), rec.OtherHandler());
  EXPECT_EQ(TGPImageAnimator::Thread(), nullptr);
  rec.changes.clear();
  ASSERT_NE(TGPImageAnimator::Animate(gif_.get(), rec.Handler()), nullptr);
  ASSERT_NE(TGPImageAnimator::Thread(), nullptr);
  Pass(100);
  EXPECT_EQ(rec.changes.size(), 1u);
}

TEST_F(GifAnimation, AHandlerMayStopItsOwnAnimation) {
  Recorder rec;
  rec.onChange = [&](TGPImageAnimator* animator) { TGPImageAnimator::StopAnimate(animator->Image(), rec.Handler()); };
  TGPImageAnimator::Animate(gif_.get(), rec.Handler());
  Pass(100);
  EXPECT_EQ(rec.changes.size(), 1u);
  EXPECT_EQ(TGPImageAnimator::Thread(), nullptr);  // gone once the window procedure returned
  Pass(500);
  EXPECT_EQ(rec.changes.size(), 1u);
}

TEST_F(GifAnimation, AShortDelayPropertyStepsEveryTick) {
  std::uint32_t delays[2] = {50, 50};  // 8 bytes for 3 frames
  PropertyItem item{PropertyTagFrameDelay, sizeof delays, PropertyTagTypeLong, delays};
  ASSERT_EQ(Ok, GdipSetPropertyItem(gif_->Native(), &item));
  TGPImageAnimator animator(gif_.get());
  EXPECT_EQ(animator.FrameDelays(), (std::vector<Integer>{0, 0, 0}));
  for (Integer frame : {1, 2, 0, 1}) {
    EXPECT_TRUE(animator.Tick());
    EXPECT_EQ(animator.CurrentFrame(), frame);
    EXPECT_TRUE(animator.Dirty());
  }
  animator.SelectFrame();
  EXPECT_FALSE(animator.Dirty());
  EXPECT_EQ(PixelOf(gif_->Native(), 1, 1), 0xFF00FF00u);  // frame 1 selected
}

TEST_F(GifAnimation, AWorkerWithoutAnimationsEndsAfterEightSeconds) {
  Recorder rec;
  TGPImageAnimator::Animate(gif_.get(), rec.Handler());
  TGPAnimatorThread* worker = TGPImageAnimator::Thread();
  TThreadID first = worker->ThreadID();
  worker->List().Clear();
  Pass(50);  // the worker finds the list empty at its next tick

  // An animation that comes within the eight seconds keeps the worker going.
  Pass(7950);
  ASSERT_EQ(TGPImageAnimator::Thread(), worker);
  EXPECT_FALSE(worker->Ending());
  auto* kept = new TGPImageAnimator(gif_.get());
  ASSERT_TRUE(worker->Add(kept));  // the list owns it
  Pass(8200);
  EXPECT_FALSE(worker->Ending());
  EXPECT_EQ(kept->CurrentFrame(), 1);  // 18 cycles of 450 ms and 100 ms of frame 0

  worker->List().Clear();
  Pass(50);
  Pass(7950);
  EXPECT_FALSE(worker->Ending());
  clock_.Advance(50);
  worker->WaitCaughtUp();
  EXPECT_TRUE(worker->Ending());
  EXPECT_EQ(TGPImageAnimator::Thread(), worker);  // the main loop has not joined it yet
  TGPImageAnimator refused(gif_.get());
  EXPECT_FALSE(worker->Add(&refused));

  // An animation started while the worker ends goes to a new worker.
  ASSERT_NE(TGPImageAnimator::Animate(gif_.get(), rec.Handler()), nullptr);
  worker = TGPImageAnimator::Thread();
  ASSERT_NE(worker, nullptr);
  EXPECT_NE(worker->ThreadID(), first);
  rec.changes.clear();
  Pass(100);
  ASSERT_EQ(rec.changes.size(), 1u);
  EXPECT_EQ(rec.changes[0].frame, 1);

  // A worker that ends by itself is joined by the main loop.
  worker->List().Clear();
  Pass(50);
  Pass(8000);
  EXPECT_EQ(TGPImageAnimator::Thread(), nullptr);
}

// ---- Pictures -------------------------------------------------------------------------------

std::unique_ptr<TGIFImage> AnimatedPicture() {
  auto picture = std::make_unique<TGIFImage>();
  const Bytes bytes = MakeAnimatedGif();
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  m.SetPosition(0);
  picture->LoadFromStream(m);
  picture->SetAnimate(true);
  return picture;
}

// Ways for a picture to let go of an image that another picture shares.
struct LetGo {
  const char* name;
  std::function<void(TGPGraphic&)> act;
};

void PrintTo(const LetGo& c, std::ostream* os) { *os << c.name; }

class PictureLetsGo : public GifAnimation, public testing::WithParamInterface<LetGo> {};

TEST_P(PictureLetsGo, ItsAnimationStopsThoughTheImageLivesOn) {
  auto animated = AnimatedPicture();
  ASSERT_NE(animated->Animator(), nullptr);
  TGIFImage sharer;
  sharer.Assign(animated.get());
  ASSERT_EQ(sharer.Data(), animated->Data());

  GetParam().act(*animated);
  EXPECT_EQ(animated->Animator(), nullptr);
  EXPECT_EQ(Animations(), -1);  // the only animation went, and the worker with it
  // The image and the picture that shares it outlive the first picture; no
  // frame change reaches either of them.
  animated.reset();
  int changes = 0;
  sharer.OnFrameChanged = [&](TObject*) { ++changes; };
  Pass(500);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(sharer.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureLetsGo,
    testing::Values(LetGo{"AssignAnother", [](TGPGraphic& g) {
                            TGPGraphic empty;
                            g.Assign(&empty);
                          }},
                    LetGo{"SetImage", [](TGPGraphic& g) { g.SetImage(StillImage(ImageFormatPNG)); }},
                    LetGo{"SetAnimateOff", [](TGPGraphic& g) { g.SetAnimate(false); }}),
    [](const testing::TestParamInfo<LetGo>& info) { return std::string(info.param.name); });

TEST_F(GifAnimation, PicturesSharingAnImageAnimateEachOnTheirOwn) {
  auto first = AnimatedPicture();
  TGIFImage second;
  second.Assign(first.get());
  second.SetAnimate(true);
  EXPECT_EQ(Animations(), 2);
  ASSERT_NE(first->Animator(), nullptr);
  ASSERT_NE(second.Animator(), nullptr);
  EXPECT_NE(first->Animator(), second.Animator());

  second.SetAnimate(false);  // stops its own animation only
  EXPECT_EQ(Animations(), 1);
  int changes = 0;
  first->OnFrameChanged = [&](TObject* sender) {
    EXPECT_EQ(sender, first.get());
    ++changes;
  };
  Pass(100);
  EXPECT_EQ(changes, 1);

  // A picture that goes stops its animation, not the one of the picture
  // still sharing the image.
  second.SetAnimate(true);
  first.reset();
  EXPECT_EQ(Animations(), 1);
  int secondChanges = 0;
  second.OnFrameChanged = [&](TObject*) { ++secondChanges; };
  Pass(100);
  EXPECT_EQ(secondChanges, 1);
}

TEST_F(GifAnimation, APictureAnimatesTheImageItTakesWhileAnimating) {
  TGIFImage picture;
  picture.SetAnimate(true);
  picture.SetImage(LoadImage(MakeAnimatedGif()));
  ASSERT_NE(picture.Animator(), nullptr);
  EXPECT_EQ(picture.Animator()->Image(), picture.GetImage());
  auto other = AnimatedPicture();
  picture.Assign(other.get());
  ASSERT_NE(picture.Animator(), nullptr);
  EXPECT_EQ(picture.Animator()->Image(), other->GetImage());
  EXPECT_EQ(Animations(), 2);  // one each, on the one image both show
}

}  // namespace
