// The clip editor's player (mode 1): trims, turns and flips going into the
// clip, the crop frame dragged over the picture and applied, the edited
// clip's frames compared with the renderer's.
#include <gtest/gtest.h>

#include "PlayerTestSupport.h"
#include "projectmodel/ModelTestSupport.h"
#include "render/SlideshowRender.h"
#include "platform/user/WinMessages.h"

using namespace ptest;
using rtest::TShow;

namespace {

constexpr Cardinal kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class EditPlayerTest : public PlayerTest {
protected:
  void Load(const UnicodeString& clipFile) {
    clip = show.AddClip(clipFile);
    ASSERT_TRUE(clip);
    show.Update();
    UseNoSound();
    player = MakePlayer(CLSID_NvEditPlayer);
    ASSERT_TRUE(player);
    editer = player.As<IVideoEditer>();
    ASSERT_TRUE(editer);
    ASSERT_EQ(player->SetResizeMode(1), S_OK);
    ASSERT_EQ(player->SetSource(clip.Get()), S_OK);
    WaitFrame(0);
  }
  // Runs an edit and waits for the frame it shows.
  template <class F>
  void Edited(F edit) {
    const UINT before = FramesShown();
    ASSERT_EQ(edit(), S_OK);
    WaitFrame(before);
  }
  // The renderer's frame of the clip as it is now, at t of its source.
  render::TFrame Expected(TMediaTime t) {
    auto plan = std::make_shared<render::TSlideshowPlan>();
    UnicodeString error;
    EXPECT_TRUE(render::BuildElementPlan(clip.Get(), *plan, error, true)) << UTF8Encode(error);
    return rtest::DrawFrame(plan, t, 160, 90);
  }
  struct TCropRect {
    Integer Left = -1, Top = -1, Right = -1, Bottom = -1;
    bool operator==(const TCropRect& o) const {
      return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
  };
  TCropRect Crop() {
    TCropRect r;
    EXPECT_EQ(editer->GetCropRect(&r.Left, &r.Top, &r.Right, &r.Bottom), S_OK);
    return r;
  }
  void Mouse(UINT msg, int x, int y) {
    SendMessage(View(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, PointToLParam(POINT{x, y}));
  }

  TShow show;
  TComPtr<ITimelineObj> clip;
  TComPtr<IVideoEditer> editer;
};

TEST_F(EditPlayerTest, TrimsGoIntoTheClipAndTheEditPreviewPlaysThem) {
  ASSERT_TRUE(rtest::MakeColourClip(dir / u"clip.mp4", {kRed, kGreen, kBlue, kWhite}, 0.5));
  Load(dir / u"clip.mp4");
  auto media = clip.As<IAVMedia>();
  Edited([&] { return editer->SetTrimStart(Sec(1)); });
  ASSERT_EQ(editer->SetTrimEnd(Sec(1.5)), S_OK);
  TMediaTime in = 0, out = 0;
  media->GetTrimIn(&in);
  media->GetTrimOut(&out);
  EXPECT_EQ(in, Sec(1));
  EXPECT_EQ(out, Sec(1.5));
  WordBool has = WordFalse;
  player.As<INvPlayRange>()->HasRange(&has);
  EXPECT_TRUE(has);
  EXPECT_TRUE(rtest::Near(Pixel(80, 45), kBlue, 40));

  // The percent of a seek and of the progress is of the whole source.
  Edited([&] { return player->Seek(60, WordTrue); });
  EXPECT_TRUE(Shows(Expected(Sec(1.2)), 0, 0, 40));
  ASSERT_EQ(editer->PlayPreview(), S_OK);
  WaitFrame(FramesShown());
  Advance(200);
  ASSERT_TRUE(log->Last(npeProgress));
  EXPECT_EQ(log->Last(npeProgress)->Value, 2);
  EXPECT_NEAR(log->Last(npeProgress)->Percent, 70.0, 0.1);  // of the source's length, about 2 s
  Advance(200);
  EXPECT_EQ(log->Count(npeComplete), 1);
  Int64 position = 0;
  player->GetPosition(&position);
  EXPECT_EQ(position, Sec(1.5));
}

// Frame n of a 30 fps, 160 x 90 clip with a key frame every 45 frames shows
// n in binary: eight upright bars of 20 pixels, bit b white in bar b.
bool MakeNumberedClip(const UnicodeString& path, double seconds) {
  pmtest::TVideoLook look;
  look.Fps = 30;
  look.Gop = 45;
  look.Paint = [](std::int64_t n, std::uint8_t* luma, int stride, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) luma[y * stride + x] = (n >> std::min(7, x * 8 / w)) & 1 ? 235 : 16;
  };
  return pmtest::MakeMediaFile(path, seconds, true, false, 160, 90, look).Ok;
}

TEST_F(EditPlayerTest, ATrimShowsItsOwnFrameAndTheEditPreviewStartsThere) {
  ASSERT_TRUE(MakeNumberedClip(dir / u"numbers.mp4", 3));
  Load(dir / u"numbers.mp4");
  // The number the picture shows.
  auto shown = [&] {
    int n = 0;
    for (int b = 0; b < 8; ++b)
      if ((Pixel(10 + 20 * b, 45) & 0xFF) > 128) n |= 1 << b;
    return n;
  };
  EXPECT_EQ(shown(), 0);
  // A percent that stands for a frame's start shows that frame, never the
  // one before it by a fraction of a unit.
  TMediaTime length = 0;
  clip.As<IAVMedia>()->GetSourceLength(&length);
  for (int frame = 1; frame < 90; ++frame) {
    // The first whole 100-ns unit of the frame.
    const double percent = double((frame * MediaTimeUnitsPerSecond + 29) / 30) * 100.0 / double(length);
    Edited([&] { return player->Seek(percent, WordTrue); });
    ASSERT_EQ(shown(), frame) << length;
  }
  // The clip editor's typed start 00:00:01.10 with the player at the start
  // (frame 33, decoded on from the key frame at 0), then its seek to the
  // trim bar's position, 366 of 1000: a time just before the trim, so the
  // trim's own first frame shows.
  Edited([&] { return player->Seek(0, WordTrue); });
  Edited([&] { return editer->SetTrimStart(Sec(1.1)); });
  EXPECT_EQ(shown(), 33);
  player->Seek(36.6, WordTrue);
  // The edit preview starts on the trim's first frame.
  const UINT before = FramesShown();
  ASSERT_EQ(editer->PlayPreview(), S_OK);
  WaitFrame(before);
  EXPECT_EQ(shown(), 33);
}

TEST_F(EditPlayerTest, TurnsAndFlipsGoIntoTheClipOnTopOfEachOther) {
  ASSERT_TRUE(rtest::MakeQuadPicture(dir / u"quad.png", 160, 120, kRed, kGreen, kBlue, kWhite));
  ASSERT_TRUE(rtest::MakePictureClip(dir / u"clip.mp4", dir / u"quad.png", 1));
  Load(dir / u"clip.mp4");
  auto video = clip.As<IVideo>();
  // Each step on top of the ones before: the code the clip holds and the
  // colour of the picture's top left corner then (the 4:3 clip stands in
  // the 16:9 frame: 120 x 90 from x 20, or 68 x 90 from x 46 when upright).
  const struct {
    Integer Operation, Code;
    int X, Y;
    Cardinal TopLeft;
  } steps[] = {
      {8, 1, 50, 4, kBlue},  // turned right: the bottom left comes up
      {1, 5, 50, 4, kRed},   // mirrored
      {8, 4, 24, 4, kGreen},  // landscape again, mirrored
      {4, 5, 50, 4, kRed},
      {2, 3, 50, 4, kGreen},  // upside down of the mirror: turned left
      {0, 0, 24, 4, kRed},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Operation);
    Edited([&] { return editer->RotateFlip(s.Operation); });
    Integer code = -1;
    video->GetRotateFlip(&code);
    EXPECT_EQ(code, s.Code);
    EXPECT_TRUE(rtest::Near(Pixel(s.X, s.Y), s.TopLeft, 40)) << std::hex << Pixel(s.X, s.Y);
    EXPECT_TRUE(Shows(Expected(0), 0, 0, 40));
  }
  EXPECT_EQ(editer->RotateFlip(3), E_INVALIDARG);
}

TEST_F(EditPlayerTest, TheCropFrameIsDraggedOverThePictureAndApplied) {
  ASSERT_TRUE(rtest::MakeQuadPicture(dir / u"quad.png", 160, 120, kRed, kGreen, kBlue, kWhite));
  ASSERT_TRUE(rtest::MakePictureClip(dir / u"clip.mp4", dir / u"quad.png", 1));
  Load(dir / u"clip.mp4");
  EXPECT_TRUE(Crop() == (TCropRect{0, 0, 0, 0}));

  // Free: the frame covers the picture (120 x 90 from x 20 in the frames).
  Edited([&] { return editer->SetCropMode(3); });
  EXPECT_TRUE(Crop() == (TCropRect{0, 0, 160, 120}));
  // Its bottom right corner dragged up and left by 40 x 30 frame pixels.
  Mouse(WM_LBUTTONDOWN, 138, 88);
  Mouse(WM_MOUSEMOVE, 118, 73);
  Mouse(WM_MOUSEMOVE, 98, 58);
  Mouse(WM_LBUTTONUP, 98, 58);
  EXPECT_EQ(log->Count(npeCropChanged), 2);
  EXPECT_TRUE(Crop() == (TCropRect{0, 0, 107, 80})) << Crop().Right << " " << Crop().Bottom;
  ProcessMessages();
  EXPECT_TRUE(rtest::Near(Pixel(30, 10), kRed, 40));           // inside
  EXPECT_TRUE(rtest::Near(Pixel(130, 80), 0x7F7F7F, 40));      // outside: dimmed
  // Dragged from inside, the frame moves whole and stays in the picture.
  Mouse(WM_LBUTTONDOWN, 60, 40);
  Mouse(WM_MOUSEMOVE, 160, 40);
  Mouse(WM_LBUTTONUP, 160, 40);
  EXPECT_TRUE(Crop() == (TCropRect{53, 0, 160, 80}));
  // A click outside the frame takes nothing.
  const auto events = log->Count(npeCropChanged);
  Mouse(WM_LBUTTONDOWN, 25, 85);
  Mouse(WM_LBUTTONUP, 25, 85);
  EXPECT_EQ(log->Count(npeCropChanged), events);

  // 4:3 keeps its shape; a typed rectangle is brought to it.
  Edited([&] { return editer->SetCropMode(2); });
  ASSERT_EQ(editer->SetCropRect(10, 10, 90, 90), S_OK);
  EXPECT_TRUE(Crop() == (TCropRect{10, 20, 90, 80}));
  EXPECT_EQ(editer->SetCropRect(500, 500, 600, 600), E_INVALIDARG);
  auto video = clip.As<IVideo>();
  Integer mode = -1;
  video->GetCropMode(&mode);
  EXPECT_EQ(mode, 0) << "nothing goes into the clip before it is applied";

  Edited([&] { return editer->ApplyCrop(); });
  video->GetCropMode(&mode);
  EXPECT_EQ(mode, 2);
  Integer l = 0, t = 0, r = 0, b = 0;
  video->GetCropRect(&l, &t, &r, &b);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(t, 20);
  EXPECT_EQ(r, 90);
  EXPECT_EQ(b, 80);
  EXPECT_TRUE(Shows(Expected(0), 0, 0, 40));  // cropped, without the frame
  EXPECT_TRUE(rtest::Near(Pixel(25, 5), kRed, 40));
  EXPECT_TRUE(rtest::Near(Pixel(135, 85), kWhite, 40));

  // No crop: the frame goes, and applied, the clip is whole again.
  Edited([&] { return editer->SetCropMode(0); });
  EXPECT_TRUE(Crop() == (TCropRect{0, 0, 0, 0}));
  Edited([&] { return editer->ApplyCrop(); });
  video->GetCropMode(&mode);
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(rtest::Near(Pixel(25, 5), kRed, 40));
  EXPECT_TRUE(rtest::Near(Pixel(135, 85), kWhite, 40));
}

}  // namespace
