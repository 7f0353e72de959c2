// The personalize page's timeline gestures in the real main window, over the
// real project model and timeline view, with a recording player object
// behind the preview: the play-head dragged with the mouse and the preview
// with it, the view's changes and moves turned into the service's edits and
// usage events, the popup menus of a right release, Delete, Ctrl+A, Shift
// ranges and the double-click edit.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "controls/KXSkinButton.h"
#include "controls/GlobalHelpers.h"
#include "controls/KXTrackBar.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/players/PlayView.h"
#include "resources/ResourceMgrFrame.h"
#include "app/MainForm.h"
#include "projectmodel/ModelTestSupport.h"
#include "core/StartupPaths.h"
#include "platform/vcl/Menus.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "PersonalizeTestSupport.h"

namespace {

using namespace perstest;
using nvtls::KindOf;

class GesturesTest : public PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    savedMoveLater_ = MoveLaterMusic;
    MoveLaterMusic = true;
    SetUpCommands();
  }
  // Delete and edit recorded, with the busy mark the edit sees.
  void SetUpCommands() {
    TPersonalizeCommands commands;
    commands.DeleteSelection = [this](TPersonalizeFrame&) { calls.push_back("delete"); };
    commands.EditItem = [this](TPersonalizeFrame& p, INVControlItem* item) {
      calls.push_back("edit " + std::to_string(KindOf(item)) + (p.FTimelineCtrl->Tag() == 1 ? " busy" : ""));
    };
    SetPersonalizeCommands(commands);
  }
  void TearDown() override {
    SetPersonalizeCommands({});
    MoveLaterMusic = savedMoveLater_;
    PersonalizeTest::TearDown();
  }

  // An advanced project of five 4 s photos with music "Song" (0 to 8 s) and
  // "Tune" (10 to 16 s), shown in the timeline view.
  void AdvancedTimeline() {
    Close();
    Open(1);
    ASSERT_TRUE(Enter());
    Clips(5);
    const Integer show = Doc()->GetCurrentSlideshowIndex();
    Place(Doc()->GetAudioTrack(show, 0).Get(), Audio("Song.mp3", 8).Get(), 0, 8);
    Place(Doc()->GetAudioTrack(show, 0).Get(), Audio("Tune.mp3", 6).Get(), 10, 6);
    page->RebuildRowsFromDocument();
    page->ShowTimelineView();
    Pump();
    ASSERT_EQ(page->ViewMode(), 3);
    usage.clear();
  }
  // A standard project of styles of 3 and 2 slots, full, in the storyboard.
  void StandardStoryboard() {
    Close();
    Open(0);
    ASSERT_TRUE(Enter());
    Styles({3, 2});
    Pump();
    ASSERT_EQ(page->ViewMode(), 0);
    usage.clear();
  }
  // The main window of a previous project goes, with its page.
  void Close() {
    delete form;
    form = nullptr;
    page = nullptr;
    renders.clear();
    Pump();
  }

  TNVTimeLineMgr* Mgr() const { return page->TimeLineMgr(); }
  TNVTimelineCtrl* Ctrl() const { return page->FTimelineCtrl; }
  TComPtr<ITimelineTrack> Music() const { return Doc()->GetAudioTrack(Doc()->GetCurrentSlideshowIndex(), 0); }
  TComPtr<ITimelineTrack> Main() const { return Doc()->GetCurrentMainTrack(); }
  TComPtr<INVControlItem> Item(INVItemList* list, Integer index) const { return nvtls::ItemAt(list, index); }
  bool Playing() const { return page->Player->IsPlaying(); }
  void Play() {
    page->FBtnPlayClick(page->btnPlay);
    Pump();
    ASSERT_TRUE(Playing());
  }
  // The photos of the styles of the main track, in order.
  std::vector<ITimelineObj*> Photos() const {
    std::vector<ITimelineObj*> out;
    for (ITimelineObj* element : Order()) {
      const TComPtr<IFlashSprite> style = TComPtr<ITimelineObj>(element).As<IFlashSprite>();
      for (Integer p = 0; p < nvtls::PhotoCountOf(style.Get()); ++p) {
        TComPtr<ITimelineObj> photo;
        style->GetPhoto(p, photo.Put());
        out.push_back(photo.Get());
      }
    }
    return out;
  }
  // The main track's elements in order.
  std::vector<ITimelineObj*> Order() const {
    std::vector<ITimelineObj*> out;
    for (Integer i = 0; i < nvtls::CountOf(Main().Get()); ++i) out.push_back(nvtls::ElementAt(Main().Get(), i).Get());
    return out;
  }

  // The screen point of the first place on the timeline whose hot item is
  // the item (else of the kind).
  TPoint On(TTimelineItemKind kind, INVControlItem* item = nullptr) {
    for (int y = 2; y < Ctrl()->Height(); y += 5)
      for (int x = 4; x < Ctrl()->Width(); x += 8) {
        const TPoint p = Ctrl()->ClientToScreen(TPoint(x, y));
        vcltest::MouseMove(p.X, p.Y);
        Pump();
        const TComPtr<INVControlItem> hot = Mgr()->GetHotItem();
        if (hot && (item ? hot.Get() == item : KindOf(hot.Get()) == kind)) return p;
      }
    ADD_FAILURE() << "no item of kind " << kind << " on the timeline";
    return TPoint(0, 0);
  }
  void MoveTo(TPoint p) {
    vcltest::MouseMove(p.X, p.Y);
    Pump();
  }
  void Press(TPoint p) {
    clock.Advance(1000);  // never a double click with the last press
    MoveTo(p);
    vcltest::LeftDown();
    Pump();
  }
  void Release() {
    vcltest::LeftUp();
    Pump();
  }
  void ClickAt(TPoint p) {
    Press(p);
    Release();
  }
  void DoubleClickAt(TPoint p) {
    clock.Advance(1000);
    MoveTo(p);
    vcltest::LeftDown();
    vcltest::LeftUp();
    vcltest::LeftDown();
    vcltest::LeftUp();
    Pump();
  }
  // With Ctrl held.
  void CtrlKey(UINT vk) {
    vcltest::KeyDown(VK_CONTROL);
    vcltest::Key(vk);
    vcltest::KeyUp(VK_CONTROL);
    Pump();
  }

  // The selected photo slots as "style.slot".
  std::vector<std::string> SelectedSlots() {
    std::vector<std::string> out;
    const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
    for (Integer s = 0; s < nvtls::CountOf(row.Get()); ++s) {
      TComPtr<INVItemList> slots;
      TNVTimeLineMgr::GetVideoItemInfo(Item(row.Get(), s).Get())->GetSubItems(slots.Put());
      for (Integer p = 0; p < nvtls::CountOf(slots.Get()); ++p)
        if (nvtls::IsSelected(Item(slots.Get(), p).Get())) out.push_back(std::to_string(s) + "." + std::to_string(p));
    }
    return out;
  }
  TComPtr<INVControlItem> Slot(Integer style, Integer slot) {
    TComPtr<INVItemList> slots;
    TNVTimeLineMgr::GetVideoItemInfo(Item(Mgr()->GetMainRow(0).Get(), style).Get())->GetSubItems(slots.Put());
    return Item(slots.Get(), slot);
  }
  std::vector<Integer> Selected(INVItemList* list) {
    std::vector<Integer> out;
    for (Integer i = 0; i < nvtls::CountOf(list); ++i)
      if (nvtls::IsSelected(Item(list, i).Get())) out.push_back(i);
    return out;
  }
  // The seeks asked of the player since the last call.
  std::vector<std::string> Seeks() {
    std::vector<std::string> out;
    for (const std::string& call : Player().Take())
      if (call.rfind("Seek", 0) == 0) out.push_back(call);
    return out;
  }
  // The last seek asked since the last call goes to the play-head, and the
  // slider shows it (duration: the slideshow's).
  void ExpectPreviewAtPlayHead(TMediaTime duration) {
    const TMediaTime now = Mgr()->GetCursorTime();
    const double percent = static_cast<double>(now) * 100.0 / static_cast<double>(duration);
    const std::vector<std::string> seeks = Seeks();
    ASSERT_FALSE(seeks.empty());
    EXPECT_EQ(seeks.back(), "Seek " + std::to_string(static_cast<int>(percent)) + " exact");
    EXPECT_EQ(page->PB->Position(), static_cast<int>(now * 100 / duration));
    EXPECT_EQ(N(page->lblDisplay->Caption()), N(FormatDuration100ns(now) + u" / " + FormatDuration100ns(duration)));
  }
  int Count(const std::string& event) const { return static_cast<int>(std::count(usage.begin(), usage.end(), event)); }

  std::vector<std::string> calls;

private:
  bool savedMoveLater_ = true;
};

// ---- The play-head ---------------------------------------------------------------------------------

// Dragging the play-head's handle pauses the preview, seeks it to every place
// the handle passes and lets it play on when released.
TEST_F(GesturesTest, ThePreviewFollowsTheDraggedPlayHead) {
  AdvancedTimeline();
  const TMediaTime duration = Duration();
  ASSERT_GT(duration, 0);
  const TPoint handle = On(tikPlayHeadHandle);
  Play();
  Player().Take();
  Press(handle);
  EXPECT_FALSE(Playing()) << "the press pauses";
  EXPECT_TRUE(page->CursorDragging());
  TMediaTime last = Mgr()->GetCursorTime();
  for (int dx : {20, 45, 80}) {
    Seeks();
    MoveTo(TPoint(handle.X + dx, handle.Y));
    const TMediaTime now = Mgr()->GetCursorTime();
    EXPECT_GT(now, last) << dx;
    last = now;
    SCOPED_TRACE(dx);
    ExpectPreviewAtPlayHead(duration);
  }
  Release();
  EXPECT_FALSE(page->CursorDragging());
  EXPECT_TRUE(Playing()) << "the release resumes what played";
  // Moves after the release leave the player alone.
  Seeks();
  MoveTo(TPoint(handle.X + 120, handle.Y));
  EXPECT_TRUE(Seeks().empty());
}

// A click on the ruler puts the play-head there and the preview (player
// and slider) with it; a drag along the ruler carries both on.
TEST_F(GesturesTest, AClickOnTheRulerMovesThePreviewToThePlayHead) {
  AdvancedTimeline();
  const TMediaTime duration = Duration();
  ASSERT_GT(duration, 0);
  const TPoint ruler = On(tikRuler);
  Player().Take();
  TMediaTime last = 0;
  for (int dx : {60, 100}) {
    if (dx == 60)
      Press(TPoint(ruler.X + dx, ruler.Y));
    else
      MoveTo(TPoint(ruler.X + dx, ruler.Y));
    const TMediaTime now = Mgr()->GetCursorTime();
    ASSERT_GT(now, last) << dx;
    ASSERT_LT(now, duration) << dx;
    last = now;
    SCOPED_TRACE(dx);
    ExpectPreviewAtPlayHead(duration);
  }
  Release();
  EXPECT_FALSE(page->CursorDragging());
}

// ---- Changes made in the view ------------------------------------------------------------------------

// The end of a change goes to the service by the item's kind and the change
// type, counted as a usage event; a change that ends where it began, one
// during a double-click edit and one over a playing preview change nothing.
TEST_F(GesturesTest, AChangeEndsInTheServiceByKindAndType) {
  struct TCase {
    const char* name;
    TTimelineItemKind kind;  // main item 1 or music clip 0
    TEnHandlerType type;
    bool moveLater;
    bool changed;  // the view changed the item's length since the press
    bool busy;
    bool playing;
    const char* usage;  // "" none
    bool applied;
  };
  const TCase cases[] = {
      {"main item's length", tikMainItem, tctLength, true, true, false, false, "set_duration_timeline", true},
      {"during an edit", tikMainItem, tctLength, true, true, true, false, "", false},
      {"while playing", tikMainItem, tctLength, true, true, false, true, "", false},
      {"music trimmed", tikAudioClip, tctRightEdge, true, true, false, false, "trim_music_timeline", true},
      {"music let go unchanged", tikAudioClip, tctRightEdge, true, false, false, false, "", false},
      {"music moved", tikAudioClip, tctMove, true, true, false, false, "trim_music_timeline", true},
      {"music trimmed, later music stays", tikAudioClip, tctRightEdge, false, true, false, false, "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    AdvancedTimeline();
    MoveLaterMusic = c.moveLater;
    const bool main = c.kind == tikMainItem;
    const TComPtr<INVControlItem> item =
        Item((main ? Mgr()->GetMainRow(0) : Mgr()->GetAudioRow(0)).Get(), main ? 1 : 0);
    ASSERT_TRUE(item);
    // The press that began the gesture.
    ClickAt(On(c.kind, item.Get()));
    Mgr()->SetCursorTime(3 * kSec);
    if (c.playing) Play();
    if (c.changed) TNVTimeLineMgr::SetItemLength(item.Get(), (main ? 6 : 5) * kSec);
    Ctrl()->SetTag(c.busy ? 1 : 0);
    usage.clear();
    TComPtr<INVControlItem> changed = item;
    page->FTimelineCtrlChanged(Ctrl(), changed, c.type, -kSec, 8 * kSec);
    Ctrl()->SetTag(0);
    EXPECT_EQ(usage, c.usage[0] ? std::vector<std::string>{c.usage} : std::vector<std::string>{});
    if (main) {
      // Written into the document.
      EXPECT_EQ(nvtls::StopOf(nvtls::ElementAt(Main().Get(), 1).Get()) -
                    nvtls::StartOf(nvtls::ElementAt(Main().Get(), 1).Get()) == 6 * kSec,
                c.applied);
    } else {
      // The later music closed up behind the trimmed clip.
      const TMediaTime tune = nvtls::StartOf(nvtls::ElementAt(Music().Get(), 1).Get());
      EXPECT_EQ(tune != 10 * kSec, c.applied) << tune;
    }
  }
}

// A move along the music row without closing up goes to the row, and the
// play-head to the moved clip; a main item dropped on its own transition
// moves nothing, one dragged onto another item reorders the main row.
TEST_F(GesturesTest, MovesGoToTheirRowOrTheMainRow) {
  AdvancedTimeline();
  MoveLaterMusic = false;
  const TComPtr<INVControlItem> tune = Item(Mgr()->GetAudioRow(0).Get(), 1);
  ClickAt(On(tikAudioClip, tune.Get()));
  Mgr()->SetCursorTime(3 * kSec);
  TComPtr<INVControlItem> moved = tune;
  page->FTimelineCtrlChanged(Ctrl(), moved, tctMove, kSec, 10 * kSec);
  EXPECT_EQ(Mgr()->GetCursorTime(), TNVTimeLineMgr::GetItemStart(tune.Get()));
  EXPECT_TRUE(usage.empty());

  // Dropped on its own transition mark: nothing moves.
  const std::vector<ITimelineObj*> before = Order();
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  const TComPtr<INVControlItem> second = Item(row.Get(), 2);
  bool found = false;
  for (int y = 2; y < Ctrl()->Height() && !found; y += 3)
    for (int x = 4; x < Ctrl()->Width() && !found; x += 3) {
      MoveTo(Ctrl()->ClientToScreen(TPoint(x, y)));
      const TComPtr<INVControlItem> hot = Mgr()->GetHotItem();
      found = hot && KindOf(hot.Get()) == tikTransition && nvtls::ParentOf(hot.Get()).Get() == second.Get();
    }
  ASSERT_TRUE(found) << "the transition mark of item 2";
  TComPtr<INVControlItem> dragged = second;
  page->FTimelineCtrlChanged(Ctrl(), dragged, static_cast<TEnHandlerType>(TNVChangeType::DropOnItem), 0, 0);
  EXPECT_EQ(Order(), before);

  // Dragged onto a later item: the row is reordered and the play-head goes
  // to the dragged element, past the transition before it.
  const TPoint from = On(tikMainItem, Item(row.Get(), 1).Get());
  const TPoint to = On(tikMainItem, Item(row.Get(), 3).Get());
  Press(from);
  for (int i = 1; i <= 4; ++i) MoveTo(TPoint(from.X + (to.X - from.X) * i / 4, from.Y));
  Release();
  EXPECT_NE(Order(), before);
  const Integer focused = TNVTimeLineMgr::GetItemIndex(Mgr()->GetFocusedItem().Get());
  ASSERT_GE(focused, 1);
  EXPECT_EQ(nvtls::ElementAt(Main().Get(), focused).Get(), before[1]) << "the dragged element keeps the focus";
  EXPECT_EQ(Mgr()->GetCursorTime(), nvtls::StartOf(before[1]) +
                                        nvtls::TransitionLengthOf(nvtls::ElementAt(Main().Get(), focused - 1).Get()) + 1);
}

// Every drag on the timeline that changes the slideshow has the preview read
// it again and show it at the play-head, as the editors do: a caption or a
// clip art moved along its row, a caption's end or a photo's end dragged,
// music moved (closing up the later music or not), the main items moved.
// The player keeps the slideshow it read until then: a caption moved from
// 10 s to the start would still show at 10 s and not at the start.
TEST_F(GesturesTest, EveryDragThatChangesTheSlideshowHasThePreviewReadItAgain) {
  // The element of the item, and its times now.
  struct TTimes {
    TMediaTime Start = -1, Stop = -1;
    bool operator==(const TTimes&) const = default;
  };
  const auto timesOf = [](ITimelineObj* element) {
    TTimes t;
    if (element) element->GetTimes(&t.Start, &t.Stop);
    return t;
  };
  // The screen point of the right end of the item, inside it.
  const auto rightEnd = [this](INVControlItem* item) {
    const TPoint inside = On(tikMainItem, item);
    int right = inside.X;
    for (int x = inside.X; x < inside.X + 600; ++x) {
      MoveTo(TPoint(x, inside.Y));
      if (Mgr()->GetHotItem().Get() != item) break;
      right = x;
    }
    return TPoint(right - 1, inside.Y);
  };
  const auto drag = [this](TPoint from, int dx) {
    Press(from);
    for (int step = 1; step <= 4; ++step) MoveTo(TPoint(from.X + dx * step / 4, from.Y));
    Release();
  };
  enum class TRow { Subtitle, ClipArt, Main, Music };
  const struct {
    const char* Name;
    TRow Row;
    Integer Index;
    bool RightEnd;  // the item's end dragged, else the item itself
    int Dx;
    bool MoveLater;
  } cases[] = {
      {"a caption dragged towards the start", TRow::Subtitle, 0, false, -80, true},
      {"a clip art dragged along its row", TRow::ClipArt, 0, false, 40, true},
      {"a caption's end dragged", TRow::Subtitle, 0, true, 30, true},
      {"a photo's end dragged", TRow::Main, 1, true, -30, true},
      {"music moved, the later music closing up", TRow::Music, 1, false, -30, true},
      {"music moved, the later music staying", TRow::Music, 1, false, -30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    AdvancedTimeline();
    MoveLaterMusic = c.MoveLater;
    const Integer show = Doc()->GetCurrentSlideshowIndex();
    TComPtr<ISubtitle> caption;
    ASSERT_TRUE(CreateSubtitle(caption));
    caption->SetText(u"Caption");
    ASSERT_EQ(caption.As<ITimelineObj>()->SetTimes(10 * kSec, 11 * kSec), S_OK);
    ASSERT_EQ(Doc()->GetSubtitleTrack(show, 0)->Add(caption.As<ITimelineObj>().Get()), S_OK);
    TComPtr<IFlashClipArt> clipArt;
    ASSERT_TRUE(CreateClipArtObject(clipArt));
    ASSERT_EQ(clipArt->LoadFile(Photo("Star.png", 32, 32)), S_OK);
    ASSERT_EQ(clipArt.As<ITimelineObj>()->SetTimes(12 * kSec, 14 * kSec), S_OK);
    ASSERT_EQ(Doc()->GetClipArtTrack(show)->Add(clipArt.As<ITimelineObj>().Get()), S_OK);
    page->RebuildRowsFromDocument();
    Pump();

    TComPtr<INVItemList> row;
    TComPtr<ITimelineObj> element;
    switch (c.Row) {
      case TRow::Subtitle:
        row = Mgr()->GetSubtitleRow(0);
        element = nvtls::ElementAt(Doc()->GetSubtitleTrack(show, 0).Get(), c.Index);
        break;
      case TRow::ClipArt:
        row = Mgr()->GetClipArtRow(0);
        element = nvtls::ElementAt(Doc()->GetClipArtTrack(show).Get(), c.Index);
        break;
      case TRow::Main:
        row = Mgr()->GetMainRow(0);
        element = nvtls::ElementAt(Main().Get(), c.Index);
        break;
      case TRow::Music:
        row = Mgr()->GetAudioRow(0);
        element = nvtls::ElementAt(Music().Get(), c.Index);
        break;
    }
    const TComPtr<INVControlItem> item = Item(row.Get(), c.Index);
    ASSERT_TRUE(item && element);
    const TTimes before = timesOf(element.Get());
    const TPoint from = c.RightEnd ? rightEnd(item.Get()) : On(KindOf(item.Get()), item.Get());
    page->EnsurePlayerOnSlideshow();
    Player().Take();

    drag(from, c.Dx);
    ASSERT_NE(timesOf(element.Get()), before) << "the drag changed the slideshow";
    // The player read its source again before the last seek, which went to
    // the play-head.
    bool reread = false, rereadBeforeSeek = false;
    std::string lastSeek;
    for (const std::string& call : Player().Take()) {
      if (call == "SetSource" || call == "Refresh") reread = true;
      if (call.rfind("Seek", 0) == 0) {
        lastSeek = call;
        rereadBeforeSeek = reread;
      }
    }
    EXPECT_TRUE(rereadBeforeSeek) << "the slideshow as it now stands";
    const TMediaTime now = Mgr()->GetCursorTime();
    EXPECT_EQ(lastSeek, "Seek " + std::to_string(static_cast<int>(double(now) * 100.0 / double(Duration()))) + " exact");
  }

  // Main items moved to another place with the view's move.
  AdvancedTimeline();
  const std::vector<ITimelineObj*> before = Order();
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  Item(row.Get(), 0)->Select();
  Mgr()->SetFocusedItem(Item(row.Get(), 0).Get());
  page->EnsurePlayerOnSlideshow();
  Player().Take();
  TComPtr<INVControlItem> destination = Item(row.Get(), 3);
  TComPtr<INVItemList> list = row;
  page->FTimelineCtrlMoved(Ctrl(), destination, list);
  ASSERT_NE(Order(), before);
  bool reread = false;
  for (const std::string& call : Player().Take())
    if (call == "SetSource" || call == "Refresh") reread = true;
  EXPECT_TRUE(reread) << "main items moved";
}

// Trimming the first music clip with the mouse closes up the later music;
// letting go where the edge was pressed changes and counts nothing.
TEST_F(GesturesTest, TrimmingMusicByMouseClosesUpOnlyWhenSomethingChanged) {
  AdvancedTimeline();
  const TComPtr<INVControlItem> song = Item(Mgr()->GetAudioRow(0).Get(), 0);
  const TPoint inside = On(tikAudioClip, song.Get());
  // The clip's right edge on screen.
  int right = inside.X;
  for (int x = inside.X; x < inside.X + 600; ++x) {
    MoveTo(TPoint(x, inside.Y));
    if (Mgr()->GetHotItem().Get() != song.Get()) break;
    right = x;
  }
  const TPoint edge(right - 1, inside.Y);

  Press(edge);
  MoveTo(TPoint(edge.X - 10, edge.Y));
  MoveTo(TPoint(edge.X, edge.Y));
  Release();
  EXPECT_EQ(nvtls::StartOf(nvtls::ElementAt(Music().Get(), 1).Get()), 10 * kSec);
  EXPECT_EQ(Count("trim_music_timeline"), 0);

  Press(edge);
  for (int dx = 10; dx <= 40; dx += 10) MoveTo(TPoint(edge.X - dx, edge.Y));
  Release();
  const TMediaTime songStop = nvtls::StopOf(nvtls::ElementAt(Music().Get(), 0).Get());
  EXPECT_LT(songStop, 8 * kSec);
  EXPECT_EQ(nvtls::StartOf(nvtls::ElementAt(Music().Get(), 1).Get()), songStop) << "closed up";
  EXPECT_EQ(Count("trim_music_timeline"), 1);
}

// ---- Popup menus ---------------------------------------------------------------------------------------

// A right release over an item opens the menu of its kind for that item;
// over the ruler none, and none at all over a playing preview.
TEST_F(GesturesTest, ARightReleaseOpensTheMenuOfTheKindButNotWhilePlaying) {
  std::string opened;
  auto watch = [&](TPopupMenu* menu, const char* name) { menu->OnPopup = [&opened, name](TObject*) { opened = name; }; };
  auto rightClick = [&](TPoint p) {
    opened.clear();
    page->DropPopupItem();
    MoveTo(p);
    vcltest::RightClick();
    vcltest::Key(VK_ESCAPE);  // closes the menu that opens
    Pump();
  };
  struct TCase {
    Integer mode;
    TTimelineItemKind kind;
    const char* menu;  // "" none
  };
  const TCase cases[] = {
      {1, tikMainItem, "media"}, {1, tikAudioClip, "selected"}, {1, tikAudioRow, "track"},
      {1, tikSubtitleRow, "track"}, {1, tikEffectRow, "selected"}, {1, tikRuler, ""},
      {0, tikMainItem, "style"}, {0, tikPhotoSlot, "media"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.kind));
    if (c.mode == 1) AdvancedTimeline();
    else StandardStoryboard();
    for (auto [menu, name] : {std::pair{page->ppmMediaSeg, "media"}, {page->ppmSelected, "selected"},
                              {page->ppmTrack, "track"}, {page->ppmStyle, "style"}, {page->ppmBlankSeg, "blank"},
                              {page->pmDeleteIntroCredit, "titles"}})
      watch(menu, name);
    rightClick(On(c.kind));
    EXPECT_EQ(opened, c.menu);
    if (c.menu[0]) {
      ASSERT_TRUE(page->PopupItem());
      EXPECT_EQ(KindOf(page->PopupItem()), c.kind);
    }
  }
  // Over a playing preview the same release opens nothing.
  AdvancedTimeline();
  watch(page->ppmMediaSeg, "media");
  const TPoint item = On(tikMainItem);
  Play();
  rightClick(item);
  EXPECT_EQ(opened, "");
  EXPECT_TRUE(Playing());
}

// ---- Keys ----------------------------------------------------------------------------------------------

// Delete deletes the selection and Ctrl+A selects the focused item's row,
// neither while the preview plays.
TEST_F(GesturesTest, DeleteAndSelectAllWaitWhileThePreviewPlays) {
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "still");
    AdvancedTimeline();
    const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
    ClickAt(On(tikMainItem, Item(row.Get(), 1).Get()));
    if (playing) Play();
    calls.clear();
    vcltest::Key(VK_DELETE);
    Pump();
    const std::vector<std::string> deleted = playing ? std::vector<std::string>{} : std::vector<std::string>{"delete"};
    EXPECT_EQ(calls, deleted);
    CtrlKey('A');
    const std::vector<Integer> selected = playing ? std::vector<Integer>{1} : std::vector<Integer>{0, 1, 2, 3, 4};
    EXPECT_EQ(Selected(row.Get()), selected);
  }
}

// Ctrl+A on a photo of a style selects the photos of every style; on the
// intro the main row's items, the titles left out and the first item focused.
TEST_F(GesturesTest, SelectAllTakesEveryStylesPhotosAndLeavesTheTitlesOut) {
  StandardStoryboard();
  ClickAt(On(tikPhotoSlot, Slot(0, 1).Get()));
  CtrlKey('A');
  EXPECT_EQ(SelectedSlots(), (std::vector<std::string>{"0.0", "0.1", "0.2", "1.0", "1.1"}));

  AdvancedTimeline();
  INVTimelineMgr* view = Mgr()->Timeline();
  ASSERT_EQ(view->ShowIntroItem(-1), S_OK);
  TComPtr<INVControlItem> intro;
  ASSERT_EQ(view->GetIntroItem(intro.Put()), S_OK);
  ClickAt(On(tikMainItem));
  Mgr()->SetFocusedItem(intro.Get());
  CtrlKey('A');
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  EXPECT_EQ(Selected(row.Get()), (std::vector<Integer>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(nvtls::IsSelected(intro.Get()));
  EXPECT_EQ(Mgr()->GetFocusedItem().Get(), Item(row.Get(), 0).Get());
}

// With Shift held, a range runs from the photo focused when Shift went down
// to the one reached, across styles: with the arrows and with a click.
TEST_F(GesturesTest, AShiftRangeRunsAcrossStyles) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click ? "click" : "arrows");
    StandardStoryboard();
    const TPoint target = On(tikPhotoSlot, Slot(1, 1).Get());
    ClickAt(On(tikPhotoSlot, Slot(0, 1).Get()));
    vcltest::KeyDown(VK_SHIFT);
    Pump();
    if (click) {
      ClickAt(target);
    } else {
      for (int i = 0; i < 3; ++i) vcltest::Key(VK_RIGHT);
      Pump();
    }
    vcltest::KeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(SelectedSlots(), (std::vector<std::string>{"0.1", "0.2", "1.0", "1.1"}));
    EXPECT_FALSE(Mgr()->IsRangeSelecting()) << "the range ends with the key";
  }
}

// ---- Double-click ------------------------------------------------------------------------------------

// A double-click edits the item under the mouse once, marked busy while the
// edit runs (also one that fails); a row header of the effects shows the
// effect resources first.
TEST_F(GesturesTest, ADoubleClickEditsTheItemOnce) {
  AdvancedTimeline();
  const TComPtr<INVControlItem> item = Item(Mgr()->GetMainRow(0).Get(), 1);
  DoubleClickAt(On(tikMainItem, item.Get()));
  EXPECT_EQ(calls, std::vector<std::string>{"edit 43 busy"});
  EXPECT_EQ(Ctrl()->Tag(), 0);

  // An edit already running takes no second one.
  calls.clear();
  Ctrl()->SetTag(1);
  DoubleClickAt(On(tikMainItem, item.Get()));
  Ctrl()->SetTag(0);
  EXPECT_TRUE(calls.empty());

  // An edit that fails still ends the busy mark, so later changes count.
  TPersonalizeCommands failing;
  failing.EditItem = [](TPersonalizeFrame&, INVControlItem*) { throw Exception(u"the editor failed"); };
  SetPersonalizeCommands(failing);
  MoveTo(On(tikMainItem, item.Get()));
  EXPECT_ANY_THROW(page->FTimelineCtrlDblClick(Ctrl()));
  EXPECT_EQ(Ctrl()->Tag(), 0);
  SetUpCommands();

  ASSERT_NE(page->ResourcePanel()->ResourceType(), TResourceType::Effect);
  DoubleClickAt(On(tikEffectRow));
  EXPECT_EQ(page->ResourcePanel()->ResourceType(), TResourceType::Effect);
  EXPECT_EQ(calls, std::vector<std::string>{"edit 23 busy"});
}

// ---- Moves of selections -------------------------------------------------------------------------------

// Photos dragged together into another style move there, and the photo now
// under the mouse takes the focus; in an advanced project main items dragged
// together move in front of the item they were dropped on.
TEST_F(GesturesTest, SelectionsDraggedTogetherMoveAndFocusWhereTheyLanded) {
  StandardStoryboard();
  const TPoint first = On(tikPhotoSlot, Slot(0, 0).Get());
  const TPoint second = On(tikPhotoSlot, Slot(0, 1).Get());
  const TPoint target = On(tikPhotoSlot, Slot(1, 1).Get());
  ClickAt(first);
  vcltest::KeyDown(VK_CONTROL);
  ClickAt(second);
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  ASSERT_EQ(SelectedSlots(), (std::vector<std::string>{"0.0", "0.1"}));
  // The service takes the selected photos of the selected styles.
  Item(Mgr()->GetMainRow(0).Get(), 0)->Select();
  const std::vector<ITimelineObj*> photosBefore = Photos();
  Press(second);
  for (int i = 1; i <= 4; ++i) MoveTo(TPoint(second.X + (target.X - second.X) * i / 4, second.Y + (target.Y - second.Y) * i / 4));
  Release();
  const std::vector<ITimelineObj*>& p = photosBefore;
  EXPECT_EQ(Photos(), (std::vector<ITimelineObj*>{p[2], p[3], p[0], p[1], p[4]})) << "moved in front of the slot";
  MoveTo(target);
  EXPECT_EQ(Mgr()->GetFocusedItem().Get(), Mgr()->GetHotItem().Get()) << "the photo under the mouse has the focus";
  EXPECT_EQ(page->PopupItem(), nullptr);

  AdvancedTimeline();
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  const TPoint a = On(tikMainItem, Item(row.Get(), 0).Get());
  const TPoint b = On(tikMainItem, Item(row.Get(), 1).Get());
  const TPoint to = On(tikMainItem, Item(row.Get(), 3).Get());
  ClickAt(a);
  vcltest::KeyDown(VK_CONTROL);
  ClickAt(b);
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  ASSERT_EQ(Selected(row.Get()), (std::vector<Integer>{0, 1}));
  const std::vector<ITimelineObj*> before = Order();
  Press(b);
  for (int i = 1; i <= 4; ++i) MoveTo(TPoint(b.X + (to.X - b.X) * i / 4, b.Y));
  Release();
  const std::vector<ITimelineObj*> after = Order();
  EXPECT_EQ(after, (std::vector<ITimelineObj*>{before[2], before[0], before[1], before[3], before[4]}));
  EXPECT_EQ(page->PopupItem(), nullptr);
}

}  // namespace
