// The custom motion dialog on the real editor library, motion library and
// player module, headless on the fake clock: the configuration loaded, the
// panels dragged with the mouse, the resets, a picture that cannot be read,
// the preview's first and last frames, OK while playing, and the layout of
// the preview for both aspects.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXPanel.h"
#include "controls/KXSkinButton.h"
#include "model/players/PlayView.h"
#include "editors/CustomMotionEditor.h"
#include "editors/MotionEditLibrary.h"
#include "resources/MotionLibrary.h"
#include "projectmodel/ModelTestSupport.h"
#include "render/RenderTestSupport.h"
#include "core/MultiLang.h"
#include "platform/display/Display.h"
#include "platform/media/SoundSink.h"
#include "platform/user/WindowVideo.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVProject.h"
#include "model/ProjectFrontTestSupport.h"

namespace {

using projecttest::N;

constexpr DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// A motion that reports what it is given, with any key count.
class TFakeMotion : public TComObject<TFakeMotion, IMotion> {
public:
  HRESULT HasMotion(WordBool* on) noexcept override { return *on = On, S_OK; }
  HRESULT SetMotion(WordBool on) noexcept override { return On = on, S_OK; }
  HRESULT GetPresetIndex(Integer* index) noexcept override { return *index = -1, S_OK; }
  HRESULT SetMotionID(const WideString&) noexcept override { return S_OK; }
  HRESULT GetMotionID(WideString* id) noexcept override { return id->clear(), S_OK; }
  HRESULT SetPresetIndex(Integer) noexcept override { return S_OK; }
  HRESULT ResetMotion() noexcept override { return S_OK; }
  HRESULT GetCustomMotion(TCustomMotionConfig* config) noexcept override { return *config = Config, S_OK; }
  HRESULT SetCustomMotion(const TCustomMotionConfig& config) noexcept override { return Config = config, S_OK; }
  HRESULT IsCustom(WordBool* custom) noexcept override { return *custom = Custom, S_OK; }
  HRESULT SetCustom(WordBool custom) noexcept override { return Custom = custom, S_OK; }
  WordBool On = WordTrue, Custom = WordTrue;
  TCustomMotionConfig Config;
};

class CustomMotionEditorTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    before_ = SetSoundSinkOpener([](Integer, Integer, UnicodeString& error) -> TSoundSinkPtr {
      error = u"no sound device in this test";
      return nullptr;
    });
    ASSERT_TRUE(InitMotionMgr());
    // A 16:9 picture of four colours: red, green over blue, white.
    quad = folder.WSub("media/quad.png");
    std::filesystem::create_directories(folder.Sub("media"));
    ASSERT_TRUE(rtest::MakeQuadPicture(quad, 320, 180, kRed, kGreen, kBlue, kWhite));
  }
  void TearDown() override {
    dialog.reset();
    DeInitMotionMgr();
    SetSoundSinkOpener(before_);
    ProjectFrontTest::TearDown();
  }
  // The dialog on file, loaded with element, shown without a modal loop.
  TfrmCustomMotionEditor* Open(Integer aspect, const UnicodeString& file, IUnknown* element = nullptr) {
    dialog.reset(TfrmCustomMotionEditor::Create(nullptr, aspect, file));
    dialog->LoadMotionConfig(element);
    dialog->Show();
    Pump();
    return dialog.get();
  }
  TCustomMotionConfig Edited() {
    dialog->btnOKClick(dialog->btnOK);
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    dialog->SetModalResult(mrNone);
    return dialog->Config();
  }
  // The user drags in panel from one point to another (panel coordinates).
  void Drag(TKXPanel* panel, TPoint from, TPoint to) {
    const TPoint a = panel->ClientToScreen(from), b = panel->ClientToScreen(to);
    vcltest::MouseMove(a.X, a.Y);
    Pump();
    vcltest::LeftDown();
    Pump();
    vcltest::MouseMove((a.X + b.X) / 2, (a.Y + b.Y) / 2);
    Pump();
    vcltest::MouseMove(b.X, b.Y);
    Pump();
    vcltest::LeftUp();
    Pump();
  }
  // A pixel of control c (its client coordinates) as the screen shows it.
  DWORD At(TControl* c, int x, int y) {
    dialog->Repaint();
    Pump();
    RECT window;
    GetWindowRect(dialog->Handle(), &window);
    const TPoint p = c->ClientToScreen(TPoint(x, y));
    return vcltest::Pixel(dialog->Handle(), p.X - window.left, p.Y - window.top);
  }
  static bool Near(DWORD p, DWORD rgb, int tol = 40) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > tol) return false;
    return true;
  }
  // Handles messages until cond holds (false after 30 s of real time), for
  // the player's drawing threads.
  template <class C>
  bool PumpUntil(C cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      Pump();
      if (cond()) return true;
      std::this_thread::yield();
    }
    return cond();
  }

  UnicodeString quad;
  std::unique_ptr<TfrmCustomMotionEditor> dialog;

private:
  TSoundSinkOpener before_;
};

void ExpectKey(const float* key, std::initializer_list<float> want) {
  const float* w = want.begin();
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(key[j], w[j], 1e-5) << "value " << j;
}

}  // namespace

// Without a switched-on custom motion the dialog starts from two keys of
// the whole picture; a custom motion's keys come in, never more than eight.
TEST_F(CustomMotionEditorTest, TheConfigurationLoadedIsTheDefaultOrTheCustomMotionsFirstEightKeys) {
  TComPtr<TFakeMotion> motion(new TFakeMotion);
  motion->Config.Count = 12;
  for (int i = 0; i < 8; ++i) motion->Config.Keys[i][0] = 0.01f * float(i + 1);
  const struct {
    const char* name;
    WordBool on, custom;
    IUnknown* element;
    Integer count;
  } cases[] = {{"no element", WordTrue, WordTrue, nullptr, 2},
               {"switched off", WordFalse, WordTrue, motion.Get(), 2},
               {"a preset", WordTrue, WordFalse, motion.Get(), 2},
               {"custom, twelve keys", WordTrue, WordTrue, motion.Get(), 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    motion->On = c.on;
    motion->Custom = c.custom;
    std::unique_ptr<TfrmCustomMotionEditor> form(TfrmCustomMotionEditor::Create(nullptr, 3, quad));
    form->LoadMotionConfig(c.element);
    const TCustomMotionConfig& config = form->Config();
    EXPECT_EQ(config.Count, c.count);
    if (c.count == 2) {
      ExpectKey(config.Keys[0], {0, 0, 0, 1});
      ExpectKey(config.Keys[1], {0, 0, 0, 1});
    } else {
      EXPECT_FLOAT_EQ(config.Keys[7][0], 0.08f);
    }
  }
}

// The panels show the picture letterboxed into the movie's frame with the
// key's rectangle; dragging inside the begin rectangle moves key 0 only,
// dragging its corner sizes it about the opposite corner; the resets bring
// the whole picture back, Reset Begin leaving the end alone.
TEST_F(CustomMotionEditorTest, DraggingABeginRectangleChangesKeyZeroOnlyAndResetsBringTheWholePictureBack) {
  TComPtr<TFakeMotion> motion(new TFakeMotion);
  motion->Config.Count = 2;
  motion->Config.Keys[0][3] = 0.5f;  // the middle half
  motion->Config.Keys[1][0] = 0.25f;
  motion->Config.Keys[1][1] = 0.25f;
  motion->Config.Keys[1][3] = 0.5f;  // the bottom right quarter
  Open(3, quad, motion.Get());
  // 16:9 in the 200 x 148 panel: 200 x 112 from y 18. The end panel dims
  // all but the white quarter.
  EXPECT_TRUE(PumpUntil([&] { return Near(At(dialog->pnlEnd, 150, 110), kWhite); }));
  EXPECT_TRUE(Near(At(dialog->pnlEnd, 50, 40), 0x730000, 30)) << std::hex << At(dialog->pnlEnd, 50, 40);
  EXPECT_TRUE(Near(At(dialog->pnlEnd, 100, 8), 0)) << "outside the frame";

  // The pointer tells what a press would drag: the rectangle, a corner, nothing.
  const struct {
    TPoint at;
    LPCWSTR cursor;
  } pointers[] = {{TPoint(100, 74), IDC_SIZEALL}, {TPoint(51, 47), IDC_SIZENWSE}, {TPoint(149, 47), IDC_SIZENESW},
                  {TPoint(20, 130), IDC_ARROW}};
  for (const auto& p : pointers) {
    const TPoint screen = dialog->pnlBegin->ClientToScreen(p.at);
    vcltest::MouseMove(screen.X, screen.Y);
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, p.cursor)) << p.at.X << "," << p.at.Y;
  }

  // Moved 20 px right and 14 px down: 0.1 of the frame's width and 0.125 of its height.
  Drag(dialog->pnlBegin, TPoint(100, 74), TPoint(120, 88));
  TCustomMotionConfig edited = Edited();
  EXPECT_EQ(edited.Count, 2);
  ExpectKey(edited.Keys[0], {0.1f, 0.125f, 0, 0.5f});
  ExpectKey(edited.Keys[1], {0.25f, 0.25f, 0, 0.5f});
  // Past the frame's edge the rectangle stops at it.
  Drag(dialog->pnlBegin, TPoint(120, 88), TPoint(190, 140));
  ExpectKey(Edited().Keys[0], {0.25f, 0.25f, 0, 0.5f});
  // The top left corner (at 100, 74) dragged to the frame's top left: the
  // bottom right corner stays, the rectangle grows to the whole frame.
  Drag(dialog->pnlBegin, TPoint(100, 74), TPoint(0, 18));
  ExpectKey(Edited().Keys[0], {0, 0, 0, 1});

  // That corner dragged back half way: the bottom right quarter again.
  Drag(dialog->pnlBegin, TPoint(0, 18), TPoint(100, 74));
  ExpectKey(Edited().Keys[0], {0.25f, 0.25f, 0, 0.5f});
  dialog->btnResetBeginClick(dialog->btnResetBegin);
  edited = Edited();
  ExpectKey(edited.Keys[0], {0, 0, 0, 1});
  ExpectKey(edited.Keys[1], {0.25f, 0.25f, 0, 0.5f});
  dialog->btnResetAllClick(dialog->btnResetAll);
  edited = Edited();
  ExpectKey(edited.Keys[0], {0, 0, 0, 1});
  ExpectKey(edited.Keys[1], {0, 0, 0, 1});
  EXPECT_TRUE(boxes.empty());
  if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS"))
    SaveWindowToPng(dialog->Handle(), UTF8ToString(std::string(shots) + "/custom_motion.png"));
}

// A picture that cannot be read: the keys cannot be read back, so Play
// and OK each say so and do nothing else.
TEST_F(CustomMotionEditorTest, APictureThatCannotBeReadShowsTheMessageAndPlayAndOkDoNothing) {
  const UnicodeString broken = folder.WSub("media/broken.jpg");
  testsupport::WriteBytes(broken, "no picture");
  Open(3, broken);
  dialog->btnPlayClick(dialog->btnPlay);
  EXPECT_FALSE(dialog->Previewing());
  EXPECT_TRUE(dialog->btnPlay->Visible());
  EXPECT_FALSE(dialog->MotionPlayer->IsPlaying());
  dialog->btnOKClick(dialog->btnOK);
  EXPECT_EQ(dialog->ModalResult(), mrNone);
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) EXPECT_EQ(N(box.Text), "Failed get config....");
}

// The library refuses what it cannot do: a panel without a picture or past
// the eighth, a reset of a panel that is not there, a read into nothing.
TEST_F(CustomMotionEditorTest, TheEditorLibraryRefusesWhatItCannotDo) {
  Open(2, quad);
  const float key[4] = {0, 0, 0, 1};
  EXPECT_EQ(ResetMotionPosition(2), E_INVALIDARG);
  EXPECT_EQ(ResetMotionPosition(-2), E_INVALIDARG);
  EXPECT_EQ(GetCustomMotionConfigEx(nullptr), 0);
  EXPECT_EQ(NewMotionPosition(nullptr, key), E_INVALIDARG);
  EXPECT_EQ(NewMotionPosition(dialog->pnlBegin->Handle(), nullptr), E_INVALIDARG);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(NewMotionPosition(dialog->pnlBegin->Handle(), key), S_OK) << i;
  EXPECT_EQ(NewMotionPosition(dialog->pnlBegin->Handle(), key), E_FAIL);
  TCustomMotionConfig config;
  ASSERT_EQ(GetCustomMotionConfigEx(&config), 1);
  EXPECT_EQ(config.Count, 8);
  EXPECT_EQ(InitCustomMotionEdt(quad, 0), E_INVALIDARG);
  EXPECT_EQ(GetCustomMotionConfigEx(&config), 0) << "no picture any more";
  EXPECT_EQ(NewMotionPosition(dialog->pnlBegin->Handle(), key), E_FAIL);
}

// Play gives the preview photo the edited motion: its first frame shows
// the begin rectangle (the whole picture), its last the end rectangle (the
// white quarter); the end of play stops the preview. OK while playing stops
// the preview through the motion library and closes with the keys.
TEST_F(CustomMotionEditorTest, ThePreviewPlaysFromTheBeginToTheEndRectangleAndOkStopsIt) {
  TComPtr<TFakeMotion> motion(new TFakeMotion);
  motion->Config.Count = 2;
  motion->Config.Keys[0][3] = 1;
  motion->Config.Keys[1][0] = 0.25f;
  motion->Config.Keys[1][1] = 0.25f;
  motion->Config.Keys[1][3] = 0.5f;
  Open(3, quad, motion.Get());
  TVideoPlayer* player = dialog->MotionPlayer;
  ASSERT_TRUE(player->Player());
  const int w = player->Width(), h = player->Height();
  dialog->btnPlayClick(dialog->btnPlay);
  EXPECT_TRUE(dialog->Previewing());
  EXPECT_TRUE(dialog->btnStop->Visible());
  EXPECT_FALSE(dialog->btnPlay->Visible());
  EXPECT_TRUE(PumpUntil([&] {
    return Near(At(player, w / 4, h / 4), kRed) && Near(At(player, 3 * w / 4, h / 4), kGreen) &&
           Near(At(player, w / 4, 3 * h / 4), kBlue) && Near(At(player, 3 * w / 4, 3 * h / 4), kWhite);
  })) << "first frame: the whole picture";
  // Near the end: the bottom right quarter fills the player.
  TMediaTime length = 0;
  TComPtr<ITimelineObj> source = player->GetSource();
  ASSERT_TRUE(source);
  TMediaTime start = 0, stop = 0;
  source->GetTimes(&start, &stop);
  length = stop - start;
  EXPECT_TRUE(PumpUntil([&] {
    if (player->GetPosition() < length - length / 20) clock.Advance(100);
    return Near(At(player, w / 4, h / 4), kWhite) && Near(At(player, 3 * w / 4, 3 * h / 4), kWhite);
  })) << "last frame: the white quarter";
  EXPECT_TRUE(PumpUntil([&] {
    clock.Advance(100);
    return !dialog->Previewing();
  })) << "the end of play stops the preview";
  EXPECT_TRUE(dialog->btnPlay->Visible());
  EXPECT_FALSE(dialog->btnStop->Visible());

  dialog->btnPlayClick(dialog->btnPlay);
  ASSERT_TRUE(dialog->Previewing());
  dialog->btnOKClick(dialog->btnOK);
  EXPECT_FALSE(dialog->Previewing());
  EXPECT_TRUE(player->IsStopped());
  EXPECT_EQ(dialog->ModalResult(), mrOk);
  ExpectKey(dialog->Config().Keys[1], {0.25f, 0.25f, 0, 0.5f});
  EXPECT_TRUE(boxes.empty());
}

// The player is the largest rectangle of the movie's aspect in its
// background, centred, with guide lines along the two sides it leaves free.
TEST_F(CustomMotionEditorTest, ThePreviewIsLaidOutForTheAspectWithItsGuideLines) {
  const struct {
    Integer aspect;
    TRect area;
    TRect player;
    bool across;  // lines above and below
  } cases[] = {{3, TRect(10, 20, 472, 170), TRect(108, 20, 374, 170), false},
               {2, TRect(10, 20, 472, 170), TRect(141, 20, 341, 170), false},
               {3, TRect(10, 20, 170, 220), TRect(10, 75, 170, 165), true},
               {2, TRect(10, 20, 170, 220), TRect(10, 60, 170, 180), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.aspect);
    std::unique_ptr<TfrmCustomMotionEditor> form(TfrmCustomMotionEditor::Create(nullptr, c.aspect, quad));
    form->imgBackGround->SetBounds(c.area.Left, c.area.Top, c.area.Width(), c.area.Height());
    EXPECT_EQ(form->MotionPlayer->BoundsRect(), c.player);
    EXPECT_EQ(form->imgBackGroundTop->Visible(), c.across);
    EXPECT_EQ(form->imgBackGroundBtm->Visible(), c.across);
    EXPECT_EQ(form->imgBackGroundLeft->Visible(), !c.across);
    EXPECT_EQ(form->imgBackGroundRight->Visible(), !c.across);
    if (c.across) {
      EXPECT_EQ(form->imgBackGroundTop->BoundsRect(), TRect(c.area.Left, c.player.Top - 1, c.area.Right, c.player.Top));
      EXPECT_EQ(form->imgBackGroundBtm->BoundsRect(),
                TRect(c.area.Left, c.player.Bottom, c.area.Right, c.player.Bottom + 1));
    } else {
      EXPECT_EQ(form->imgBackGroundLeft->BoundsRect(),
                TRect(c.player.Left - 1, c.area.Top, c.player.Left, c.area.Bottom));
      EXPECT_EQ(form->imgBackGroundRight->BoundsRect(),
                TRect(c.player.Right, c.area.Top, c.player.Right + 1, c.area.Bottom));
    }
  }
}
