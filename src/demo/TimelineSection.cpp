// The timeline page: the storyboard and timeline view on a sample project,
// in the advanced timeline: photos and a clip on the main row with their
// transitions, music and a voice-over, a caption, an effect and clip art,
// the intro and credits, the play-head a little way in. The pictures are
// drawn here into the user's temporary folder. Beneath the view a storyboard
// of the same project in the standard mode's look. Buttons above the view
// switch it between storyboard and timeline and zoom it.
#include <cmath>
#include <cstdint>
#include <vector>

#include "controls/KXButton.h"
#include "model/players/NVTimelineCtrl.h"
#include "demo/DemoSections.h"
#include "gdiplus/GdiPlus.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The two build steps make empty views; the matching ready steps find them by name, create the
// window handle and pass the item manager to Fill. Fill has Landscape draw nine PNG files, then
// puts invented items straight into the manager's rows with the help of Clip and Times, with no
// project document behind them. Its styles flag chooses between the nine-item timeline and the
// three-item storyboard. The buttons act on the first view only.
constexpr int kWidth = 900, kHeight = 296;
// Item times are counted in units of 100 nanoseconds, so 4 seconds is 40,000,000.
constexpr Int64 kSecond = 10000000;

// A landscape of 96 x 64 in the scene's colours, written as PNG.
UnicodeString Landscape(int index, std::uint32_t sky, std::uint32_t ground, std::uint32_t sun) {
  constexpr int w = 96, h = 64;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The sine moves the skyline between rows 34 and 42, and index * 17 shifts the wave from
      // picture to picture.
      const int hill = 38 + static_cast<int>(5 * std::sin((x + index * 17) / 11.0));
      std::uint32_t p = y < hill ? sky : ground;
      // The multiplication comes before the remainder: picture 6 gives 54 % 50 = 4, which puts the
      // sun's centre at column 28. The remainder keeps the centre within columns 24 to 73 of the
      // 96.
      const int dx = x - 24 - index * 9 % 50, dy = y - 16;
      if (y < hill && dx * dx + dy * dy < 64) p = sun;
      pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | p;
    }
  const UnicodeString path =
      UTF8ToString(DemoScratch("lumivo-demo-timeline").string()) + u"/landscape-" + IntToStr(index) + u".png";
  GpBitmap* bitmap = nullptr;
  // GDI+ uses the pixels in this vector without copying them, so the vector must live until the
  // bitmap is disposed of. One row is w * 4 = 384 bytes.
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()),
                                &bitmap) == Ok) {
    GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidPNG, nullptr);
    GdipDisposeImage(bitmap);
  }
  return path;
}

// Takes seconds and stores a start and a length, not an end: 12 and 4 cover seconds 12 to 16.
void Times(INVControlItem* item, double start, double length) {
  TNVTimeLineMgr::SetItemStart(item, static_cast<Int64>(start * kSecond));
  TNVTimeLineMgr::SetItemLength(item, static_cast<Int64>(length * kSecond));
}

// Adds the item to its row first and fills in times and details afterwards; when creating or
// adding fails, the call returns without a word.
void Clip(TNVTimeLineMgr* mgr, INVItemList* row, TTimelineItemKind kind, double start, double length,
          const UnicodeString& caption, bool voice = false) {
  TComPtr<INVControlItem> item = mgr->CreateItem(kind, row);
  if (!item || FAILED(row->Add(item.Get()))) return;
  Times(item.Get(), start, length);
  if (TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(item.Get())) {
    info->SetCaption(caption);
    // The made-up source is 6 seconds longer than the clip, and 2 of them are cut at the front:
    // the 30 second song has a 36 second source, with 4 seconds left behind its end.
    info->SetSourceLength(static_cast<Int64>((length + 6) * kSecond));
    info->SetTrimIn(2 * kSecond);
    info->SetIsVoice(voice ? 1 : 0);
  }
}

// The sample project: eight photos and a clip, sound, a caption, an effect
// and clip art.
void Fill(TNVTimeLineMgr* mgr, bool styles) {
  // Each row holds the sky, ground and sun colours in the order Landscape takes them; the loop
  // below reads nine rows.
  static const std::uint32_t scenes[][3] = {
      {0x8FC3EA, 0x4E8A3C, 0xFFE07A}, {0xF2B880, 0x5B6E3A, 0xFFF1C0}, {0x6FA8DC, 0x2F6F8F, 0xFFFFFF},
      {0x3B4E78, 0x1E2A3A, 0xF4F4D0}, {0xBFE3F5, 0x7DA453, 0xFFD24A}, {0xE98A6B, 0x6A3F2E, 0xFFE9A0},
      {0x9BC9E8, 0x3F7D5B, 0xFFFFFF}, {0x5F7FB0, 0x2E4A2E, 0xFFF8D0}, {0xD0E6F7, 0x8CA8BC, 0xFFC860}};
  std::vector<UnicodeString> pictures;
  for (int i = 0; i < 9; ++i) pictures.push_back(Landscape(i, scenes[i][0], scenes[i][1], scenes[i][2]));
  TComPtr<INVItemList> main = mgr->GetMainRow(0);
  if (!main) return;
  const int count = styles ? 3 : 9;
  for (int i = 0; i < count; ++i) {
    TComPtr<INVControlItem> item = mgr->CreateMainItem(main.Get());
    if (!item || FAILED(main->Add(item.Get()))) continue;
    const double length = styles ? 9 : i == 4 ? 7 : 4;
    // Photos start every 4 seconds, but item 4 lasts 7, from 16 to 23, so later ones count from
    // 23: item 6 starts at 23 + 1 * 4 = 27. Styles last 9 seconds each and start at 0, 9 and 18.
    Times(item.Get(), styles ? i * 9 : i < 5 ? i * 4 : 23 + (i - 5) * 4, length);
    TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(item.Get());
    if (!info) continue;
    info->SetMediaKind(i == 4 ? 2 : 1);
    info->SetThumbnail(0, pictures[static_cast<size_t>(i)]);
    if (styles) {
      info->SetHeadImage(pictures[static_cast<size_t>(8 - i)]);
      info->SetSubItemCount(3);
      // Three parts of 3 seconds fill the 9 second style. Thumbnail 0, set above, is replaced
      // here, and the third part gets none: style 1 ends up with pictures 3 and 4.
      for (int s = 0; s < 3; ++s) {
        info->SetSubItemTimes(s, s * 3 * kSecond, (s + 1) * 3 * kSecond);
        if (s < 2) info->SetThumbnail(s, pictures[static_cast<size_t>((i * 3 + s) % 9)]);
      }
    } else if (i % 3 != 2) {
      info->SetHeadImage(pictures[static_cast<size_t>((i + 3) % 9)]);
    }
  }
  if (TComPtr<INVItemList> music = mgr->GetAudioRow(0)) Clip(mgr, music.Get(), tikAudioClip, 0, 30, u"Summer.mp3");
  if (TComPtr<INVItemList> voice = mgr->GetAudioRow(1))
    Clip(mgr, voice.Get(), tikAudioClip, 6, 8, u"Greeting.wav", true);
  if (TComPtr<INVItemList> subtitle = mgr->GetSubtitleRow(0))
    Clip(mgr, subtitle.Get(), tikSubtitleClip, 2, 6, u"Our summer by the sea");
  if (TComPtr<INVItemList> effect = mgr->GetEffectRow(0)) Clip(mgr, effect.Get(), tikEffectClip, 12, 4, u"Snow");
  if (TComPtr<INVItemList> art = mgr->GetClipArtRow(0)) Clip(mgr, art.Get(), tikClipArtClip, 17, 4, u"Balloons");
  if (!styles) {
    mgr->Timeline()->ShowIntroItem(-1);
    mgr->Timeline()->ShowCreditItem(-1);
    // A selected photo and the focused one next to it.
    TComPtr<INVControlItem> item;
    if (SUCCEEDED(main->GetItem(2, item.Put())) && item) item->Select();
    if (SUCCEEDED(main->GetItem(1, item.Put())) && item) mgr->SetFocusedItem(item.Get());
  }
  mgr->SetCursorTime(11 * kSecond);
}

TNVTimelineCtrl* AddView(TWinControl* host, const UnicodeString& name, int top, int height, Integer mode,
                         const UnicodeString& skin) {
  auto* view = new TNVTimelineCtrl(host->Owner());
  view->SetName(name);
  view->SetParent(host);
  view->SetBounds(0, top, kWidth, height);
  view->SetSkinName(skin);
  view->SetSecondSkinName(u"CommonScrollBar");
  view->TimeLineMgr()->SetViewMode(mode);
  return view;
}

TKXButton* AddButton(TWinControl* host, const UnicodeString& name, int x, TNotifyEvent onClick) {
  auto* button = new TKXButton(host->Owner());
  button->SetName(name);
  button->SetParent(host);
  button->SetBounds(x, 0, 96, 22);
  button->OnClick = std::move(onClick);
  return button;
}

void Build(TWinControl* host) {
  AddDemoTitle(host, u"lblTimelineView");
  TNVTimelineCtrl* view = AddView(host, u"tlvDemoTimeline", 24, kHeight - 24, 3, u"TimelineBoardSkin");
  // Storyboard and timeline by turns, and the zoom steps of the timeline.
  AddButton(host, u"btnDemoTimelineMode", kWidth - 3 * 104 + 8, [view](TObject*) {
    TNVTimeLineMgr* mgr = view->TimeLineMgr();
    // True means the view is to become a storyboard, not that it is one now: mode 3 goes to 2, and
    // whatever else goes to 3.
    const bool storyboard = mgr->GetViewMode() == 3;
    mgr->SetViewMode(storyboard ? 2 : 3);
    view->SetSkinName(storyboard ? u"StoryBoardSkin" : u"TimelineBoardSkin");
  });
  AddButton(host, u"btnDemoZoomOut", kWidth - 2 * 104 + 8, [view](TObject*) { view->TimeLineMgr()->ZoomOut(); });
  AddButton(host, u"btnDemoZoomIn", kWidth - 104 + 8, [view](TObject*) { view->TimeLineMgr()->ZoomIn(); });
}

void Ready(TWinControl* host) {
  if (auto* view = dynamic_cast<TNVTimelineCtrl*>(host->Owner()->FindComponent(u"tlvDemoTimeline"))) {
    view->HandleNeeded();
    // Fill clears no rows beforehand, so it is meant to run once on a fresh view.
    Fill(view->TimeLineMgr(), false);
  }
}

void BuildStoryboard(TWinControl* host) {
  AddDemoTitle(host, u"lblStoryboardView");
  AddView(host, u"tlvDemoStoryboard", 24, 150 - 24, 0, u"StaStoryBoardSkin");
}

void ReadyStoryboard(TWinControl* host) {
  if (auto* view = dynamic_cast<TNVTimelineCtrl*>(host->Owner()->FindComponent(u"tlvDemoStoryboard"))) {
    view->HandleNeeded();
    Fill(view->TimeLineMgr(), true);
  }
}

// The second section is registered only if the first call returned true.
const bool kRegistered = RegisterDemoSection({"timeline", 10, kWidth, kHeight, &Build, nullptr, &Ready}) &&
                         RegisterDemoSection({"timeline", 20, kWidth, 150, &BuildStoryboard, nullptr,
                                              &ReadyStoryboard});

}  // namespace
