// The personalize page's clipboard in the real main window, over the real
// project model and timeline view: what Copy and Cut take of a selection
// made with the mouse, where Paste puts the copies, that a clipboard pastes
// once, the cut marks, and cuts pasted after the slideshow was switched or
// the timeline was changed by hand; the full-path hint of a music clip.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/players/NVTimelineCtrl.h"
#include "app/MainForm.h"
#include "projectmodel/ModelTestSupport.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "PersonalizeTestSupport.h"

namespace {

using namespace perstest;
using nvtls::As;
using nvtls::CountOf;
using nvtls::ElementAt;
using nvtls::ItemAt;
using nvtls::KindOf;

class ClipboardTest : public PersonalizeTest {
protected:
  // A project of the mode with `slideshows` slideshows, four 4 s photos
  // (advanced) or styles of 2, 1 and 2 slots (standard) on the first, in
  // the timeline view (advanced) or the storyboard (standard).
  void Start(Integer mode, int slideshows = 1) {
    Close();
    Open(mode, slideshows);
    ASSERT_TRUE(Enter());
    if (mode == 1) {
      Clips(4);
      page->ShowTimelineView();
    } else {
      Styles({2, 1, 2});
    }
    Pump();
  }
  // The main window of a previous project goes, with its page.
  void Close() {
    delete form;
    form = nullptr;
    page = nullptr;
    Pump();
  }
  TComPtr<ITimelineObj> Subtitle(const UnicodeString& text) {
    TComPtr<ISubtitle> caption;
    EXPECT_TRUE(CreateSubtitle(caption));
    caption->SetText(text);
    return caption.As<ITimelineObj>();
  }
  // An effect (else clip art) of a shipped file copied under the name.
  TComPtr<ITimelineObj> Overlay(bool clipArt, const std::string& name) {
    std::filesystem::create_directories(folder.Sub("overlays"));
    const std::string to = folder.Sub("overlays/" + name);
    const UnicodeString shipped = clipArt ? u"Resource/ClipArt/Animals/Bird.swf" : u"Resource/Effects/Snow.swf";
    std::filesystem::copy_file(N(controlstest::BinFolder() + shipped), to,
                               std::filesystem::copy_options::overwrite_existing);
    if (clipArt) {
      TComPtr<IFlashClipArt> art;
      EXPECT_TRUE(CreateClipArtObject(art));
      EXPECT_EQ(art->LoadFile(UTF8ToString(to)), S_OK);
      return art.As<ITimelineObj>();
    }
    TComPtr<IFlashEffect> effect;
    EXPECT_TRUE(CreateEffectObject(effect));
    EXPECT_EQ(effect->LoadFile(UTF8ToString(to)), S_OK);
    return effect.As<ITimelineObj>();
  }
  // The element put on the track (counted references).
  static void Place(const TComPtr<ITimelineTrack>& track, const TComPtr<ITimelineObj>& element, double start,
                    double length) {
    PersonalizeTest::Place(track.Get(), element.Get(), start, length);
  }
  void Rebuild() {
    page->RebuildRowsFromDocument();
    Pump();
  }

  TNVTimeLineMgr* Mgr() const { return page->TimeLineMgr(); }
  TNVTimelineCtrl* Ctrl() const { return page->FTimelineCtrl; }
  Integer Show() const { return Doc()->GetCurrentSlideshowIndex(); }
  TComPtr<ITimelineTrack> Music(Integer show) const { return Doc()->GetAudioTrack(show, 0); }
  TComPtr<ITimelineTrack> Subtitles(Integer show) const { return Doc()->GetSubtitleTrack(show, 0); }
  TComPtr<ITimelineTrack> Main() const { return Doc()->GetCurrentMainTrack(); }

  // "name start-stop" (seconds) of each element of the track; the name is
  // the file's without its extension, or a subtitle's text.
  static std::vector<std::string> Layout(ITimelineTrack* track) {
    std::vector<std::string> out;
    for (Integer i = 0; i < CountOf(track); ++i) {
      const TComPtr<ITimelineObj> element = ElementAt(track, i);
      WideString name;
      if (const TComPtr<ISubtitle> caption = As<ISubtitle>(element.Get())) caption->GetText(&name);
      else if (const TComPtr<IFlashEffect> effect = As<IFlashEffect>(element.Get())) effect->GetFile(&name);
      else if (const TComPtr<IFlashClipArt> art = As<IFlashClipArt>(element.Get())) art->GetFile(&name);
      else name = WideChangeFileExt(WideExtractFileName(GetMediaFileName(element.Get())), u"");
      name = WideChangeFileExt(WideExtractFileName(name), u"");
      char times[64];
      std::snprintf(times, sizeof times, " %g-%g", nvtls::StartOf(element.Get()) / double(kSec),
                    nvtls::StopOf(element.Get()) / double(kSec));
      out.push_back(N(name) + times);
    }
    return out;
  }
  // The row shows its track: an item per element, at the element's times.
  static ::testing::AssertionResult RowShows(INVItemList* row, ITimelineTrack* track) {
    if (CountOf(row) != CountOf(track))
      return ::testing::AssertionFailure() << CountOf(row) << " items for " << CountOf(track) << " elements";
    for (Integer i = 0; i < CountOf(row); ++i) {
      const TComPtr<INVControlItem> item = ItemAt(row, i);
      const TComPtr<ITimelineObj> element = ElementAt(track, i);
      if (TNVTimeLineMgr::GetItemStart(item.Get()) != nvtls::StartOf(element.Get()))
        return ::testing::AssertionFailure() << "item " << i << " starts elsewhere";
    }
    return ::testing::AssertionSuccess();
  }
  std::vector<ITimelineObj*> Elements(ITimelineTrack* track) const {
    std::vector<ITimelineObj*> out;
    for (Integer i = 0; i < CountOf(track); ++i) out.push_back(ElementAt(track, i).Get());
    return out;
  }
  std::vector<Integer> Selected(INVItemList* row) const {
    std::vector<Integer> out;
    for (Integer i = 0; i < CountOf(row); ++i)
      if (nvtls::IsSelected(ItemAt(row, i).Get())) out.push_back(i);
    return out;
  }

  // The screen point of the first place on the timeline whose hot item is
  // the item.
  TPoint On(INVControlItem* item) {
    for (int y = 2; y < Ctrl()->Height(); y += 5)
      for (int x = 4; x < Ctrl()->Width(); x += 8) {
        const TPoint p = Ctrl()->ClientToScreen(TPoint(x, y));
        vcltest::MouseMove(p.X, p.Y);
        Pump();
        if (Mgr()->GetHotItem().Get() == item) return p;
      }
    ADD_FAILURE() << "the item is not on the timeline";
    return TPoint(0, 0);
  }
  // The screen x of the item's left edge on the screen line y.
  int LeftEdge(INVControlItem* item, int y) {
    for (int x = 0; x < Ctrl()->Width(); ++x) {
      const TPoint p = Ctrl()->ClientToScreen(TPoint(x, 0));
      vcltest::MouseMove(p.X, y);
      Pump();
      if (Mgr()->GetHotItem().Get() == item) return p.X;
    }
    ADD_FAILURE() << "the item is not on the line";
    return 0;
  }
  // A click on the item, with Ctrl held to add it to the selection.
  void Click(INVControlItem* item, bool ctrl = false) {
    const TPoint p = On(item);
    clock.Advance(1000);  // never a double click with the last press
    if (ctrl) vcltest::KeyDown(VK_CONTROL);
    vcltest::MouseMove(p.X, p.Y);
    vcltest::LeftDown();
    vcltest::LeftUp();
    if (ctrl) vcltest::KeyUp(VK_CONTROL);
    Pump();
  }
  // Items of the row clicked in order, the later ones with Ctrl.
  void SelectItems(INVItemList* row, std::initializer_list<Integer> indices) {
    bool first = true;
    for (Integer i : indices) {
      Click(ItemAt(row, i).Get(), !first);
      first = false;
    }
  }
  void PlayHead(double seconds) { Mgr()->SetCursorTime(pmtest::Sec(seconds)); }
  // Whether a pixel of the screen area matches, as the main window shows
  // it with the mouse parked outside the timeline (no item hot).
  bool Shows(const TRect& area, const std::function<bool(DWORD)>& match) {
    const TPoint away = Ctrl()->ClientToScreen(TPoint(-20, -20));
    vcltest::MouseMove(away.X, away.Y);
    Ctrl()->Repaint();
    Pump();
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const TRect inWindow(area.Left - window.left, area.Top - window.top, area.Right - window.left,
                         area.Bottom - window.top);
    return !vcltest::PixelBox(form->Handle(), inWindow, match).IsEmpty();
  }
};

// ---- Music, subtitles and overlays ------------------------------------------------------------------------

// Two music clips cut and pasted at a play-head inside a third clip: the
// cut clips leave their place (the track closes up) and come back in the
// order they were taken in front of the clip at the play-head, which moves
// back with the clips after it. The clipboard is then empty.
TEST_F(ClipboardTest, CutMusicGoesInOrderInFrontOfTheClipAtThePlayHead) {
  Start(1);
  Place(Music(Show()), Audio("C.mp3", 6), 0, 6);
  Place(Music(Show()), Audio("D.mp3", 6), 6, 6);
  Place(Music(Show()), Audio("A.mp3", 4), 12, 4);
  Place(Music(Show()), Audio("B.mp3", 4), 16, 4);
  Rebuild();
  const TComPtr<INVItemList> row = Mgr()->GetAudioRow(0);
  SelectItems(row.Get(), {2, 3});
  const std::vector<ITimelineObj*> before = Elements(Music(Show()).Get());

  page->CutSelection();
  EXPECT_EQ(page->ClipboardCount(), 3);
  EXPECT_EQ(page->ClipboardMode(), 0);
  PlayHead(3);
  page->PasteClipboard();

  EXPECT_EQ(Layout(Music(Show()).Get()), (std::vector<std::string>{"A 0-4", "B 4-8", "C 8-14", "D 14-20"}));
  const std::vector<ITimelineObj*> after = Elements(Music(Show()).Get());
  EXPECT_EQ(after[2], before[0]);
  EXPECT_EQ(after[3], before[1]);
  EXPECT_TRUE(RowShows(row.Get(), Music(Show()).Get()));
  EXPECT_EQ(page->ClipboardCount(), 0);
}

// A copy pastes once: the second paste finds the clipboard empty.
TEST_F(ClipboardTest, ACopyPastesOnce) {
  Start(1);
  Place(Music(Show()), Audio("Song.mp3", 5), 0, 5);
  Rebuild();
  Click(ItemAt(Mgr()->GetAudioRow(0).Get(), 0).Get());
  page->CopySelection();
  EXPECT_EQ(page->ClipboardMode(), 1);
  ASSERT_EQ(page->ClipboardCount(), 2);
  PlayHead(9);
  page->PasteClipboard();
  const std::vector<std::string> once{"Song 0-5", "Song 9-14"};
  EXPECT_EQ(Layout(Music(Show()).Get()), once);
  page->PasteClipboard();
  EXPECT_EQ(Layout(Music(Show()).Get()), once);
  EXPECT_TRUE(RowShows(Mgr()->GetAudioRow(0).Get(), Music(Show()).Get()));
}

// A music clip shows its file's name; the mouse over it brings the hint
// with the full path. A photo has no such hint.
TEST_F(ClipboardTest, MusicHintsTellTheFullPath) {
  Start(1);
  const TComPtr<ITimelineObj> song = Audio("Song.mp3", 6);
  Place(Music(Show()), song, 0, 6);
  Rebuild();
  WideString file;
  ASSERT_EQ(song.As<IAVMedia>()->GetFileName(&file), S_OK);
  const auto hintAt = [&](INVControlItem* item) {
    const TPoint at = Ctrl()->ScreenToClient(On(item));
    THintInfo info;
    info.HintControl = Ctrl();
    info.CursorPos = at;
    info.HintStr = Ctrl()->Hint();
    const bool shown = Ctrl()->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    EXPECT_TRUE(info.CursorRect.Contains(at));
    return shown ? info.HintStr : UnicodeString(u"(none)");
  };
  EXPECT_TRUE(Ctrl()->ShowHint());
  EXPECT_EQ(N(hintAt(ItemAt(Mgr()->GetAudioRow(0).Get(), 0).Get())), N(UnicodeString(file)));
  EXPECT_EQ(N(hintAt(ItemAt(Mgr()->GetMainRow(0).Get(), 0).Get())), "(none)");
}

// A voice-over stays where it was recorded: neither Copy nor Cut takes it,
// and a paste then changes nothing.
TEST_F(ClipboardTest, AVoiceOverIsNotTaken) {
  Start(1);
  const TComPtr<ITimelineTrack> voice = Doc()->GetAudioTrack(Show(), 1);
  Place(voice, Audio("Voice.wav", 3), 2, 3);
  Rebuild();
  Click(ItemAt(Mgr()->GetAudioRow(1).Get(), 0).Get());
  ASSERT_EQ(KindOf(Mgr()->GetFocusedItem().Get()), tikAudioClip);
  for (bool cut : {false, true}) {
    if (cut) page->CutSelection();
    else page->CopySelection();
    EXPECT_EQ(page->ClipboardCount(), 0) << cut;
    PlayHead(8);
    page->PasteClipboard();
    EXPECT_EQ(Layout(voice.Get()), std::vector<std::string>{"Voice 2-5"}) << cut;
  }
}

// A subtitle pasted at a play-head inside another goes in front of it at
// the play-head; the one it landed in and those after it follow behind.
TEST_F(ClipboardTest, ASubtitlePastedInsideAnotherGoesInFrontOfIt) {
  Start(1);
  Place(Subtitles(Show()), Subtitle(u"Hello"), 0, 2);
  Place(Subtitles(Show()), Subtitle(u"Beach"), 6, 4);
  Place(Subtitles(Show()), Subtitle(u"End"), 12, 2);
  Rebuild();
  const TComPtr<INVItemList> row = Mgr()->GetSubtitleRow(0);
  Click(ItemAt(row.Get(), 0).Get());
  page->CopySelection();
  PlayHead(7);
  page->PasteClipboard();
  EXPECT_EQ(Layout(Subtitles(Show()).Get()),
            (std::vector<std::string>{"Hello 0-2", "Hello 7-9", "Beach 9-13", "End 13-15"}));
  EXPECT_TRUE(RowShows(row.Get(), Subtitles(Show()).Get()));
}

// Effects, clip art and sounds copied together land one after the other
// from the play-head, in the order they were taken; the play-head stays.
TEST_F(ClipboardTest, OverlaysAndSoundsArePastedOneAfterAnotherFromThePlayHead) {
  struct TCase {
    const char* name;
    std::function<TComPtr<ITimelineObj>(const std::string&)> make;
    std::function<TComPtr<ITimelineTrack>()> track;
    std::function<TComPtr<INVItemList>()> row;
  };
  const TCase cases[] = {
      {"effects", [this](const std::string& n) { return Overlay(false, n + ".swf"); },
       [this] { return Doc()->GetEffectTrack(Show()); }, [this] { return Mgr()->GetEffectRow(0); }},
      {"clip art", [this](const std::string& n) { return Overlay(true, n + ".swf"); },
       [this] { return Doc()->GetClipArtTrack(Show()); }, [this] { return Mgr()->GetClipArtRow(0); }},
      {"sounds", [this](const std::string& n) { return Audio(n + ".mp3", 4); },
       [this] { return Doc()->GetPresetAudioTrack(Show()); }, [this] { return Mgr()->GetPresetAudioRow(0); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start(1);
    const TComPtr<ITimelineTrack> track = c.track();
    Place(track, c.make("First"), 0, 4);
    Place(track, c.make("Second"), 5, 3);
    Rebuild();
    const TComPtr<INVItemList> row = c.row();
    SelectItems(row.Get(), {0, 1});
    page->CopySelection();
    ASSERT_EQ(page->ClipboardCount(), 3);
    PlayHead(12);
    page->PasteClipboard();
    EXPECT_EQ(Layout(track.Get()),
              (std::vector<std::string>{"First 0-4", "Second 5-8", "First 12-16", "Second 16-19"}));
    EXPECT_TRUE(RowShows(row.Get(), track.Get()));
    EXPECT_EQ(Mgr()->GetCursorTime(), 12 * kSec);
  }
}

// ---- Main elements ------------------------------------------------------------------------------------------

// Of two selected main elements only the focused one is taken, and it alone
// stays selected; its cut and paste at the play-head moves it in front of
// the element there.
TEST_F(ClipboardTest, OnlyTheFocusedMainElementIsTaken) {
  Start(1);
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  SelectItems(row.Get(), {1, 3});
  ASSERT_EQ(Selected(row.Get()), (std::vector<Integer>{1, 3}));
  const std::vector<ITimelineObj*> e = Elements(Main().Get());

  page->CopySelection();
  EXPECT_EQ(page->ClipboardCount(), 2);
  EXPECT_EQ(Selected(row.Get()), std::vector<Integer>{3});

  SelectItems(row.Get(), {1, 3});
  page->CutSelection();
  EXPECT_EQ(page->ClipboardCount(), 2);
  PlayHead(1);
  page->PasteClipboard();
  EXPECT_EQ(Elements(Main().Get()), (std::vector<ITimelineObj*>{e[3], e[0], e[1], e[2]}));
  EXPECT_TRUE(RowShows(row.Get(), Main().Get()));
  EXPECT_EQ(page->ClipboardCount(), 0);
}

// A copied main element is pasted as a copy: in a timeline in front of the
// element at the play-head, with a thumbnail of its own; in a standard
// storyboard a style goes in front of the focused style.
TEST_F(ClipboardTest, ACopiedMainElementIsPastedInFrontOfTheTarget) {
  Start(1);
  const std::vector<ITimelineObj*> e = Elements(Main().Get());
  Click(ItemAt(Mgr()->GetMainRow(0).Get(), 3).Get());
  page->CopySelection();
  PlayHead(5);
  page->FTimelineCtrl->SetFocus();
  page->PasteClipboard();
  EXPECT_EQ(GetFocus(), page->FTimelineCtrl->Handle()) << "the Delete key reaches the pasted clip at once";
  std::vector<ITimelineObj*> after = Elements(Main().Get());
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after, (std::vector<ITimelineObj*>{e[0], after[1], e[1], e[2], e[3]}));
  EXPECT_EQ(std::count(e.begin(), e.end(), after[1]), 0) << "a copy";
  EXPECT_EQ(GetMediaFileName(after[1]), GetMediaFileName(e[3]));
  EXPECT_NE(GetObjectThumbnailPath(after[1]), GetObjectThumbnailPath(e[3]));
  EXPECT_TRUE(RowShows(Mgr()->GetMainRow(0).Get(), Main().Get()));

  Start(0);
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  const std::vector<ITimelineObj*> styles = Elements(Main().Get());
  Mgr()->SetFocusedItem(ItemAt(row.Get(), 2).Get());
  ItemAt(row.Get(), 2)->Select();
  page->CopySelection();
  Mgr()->SetFocusedItem(ItemAt(row.Get(), 0).Get());
  page->PasteClipboard();
  after = Elements(Main().Get());
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after, (std::vector<ITimelineObj*>{after[0], styles[0], styles[1], styles[2]}));
  EXPECT_EQ(std::count(styles.begin(), styles.end(), after[0]), 0) << "a copy";
  EXPECT_EQ(nvtls::PhotoCountOf(TComPtr<ITimelineObj>(after[0]).As<IFlashSprite>().Get()), 2);
  EXPECT_TRUE(RowShows(row.Get(), Main().Get()));
}

// In a storyboard the focused element is the target: a style cut and pasted
// with another style focused goes in front of it; pasted onto itself nothing
// moves.
TEST_F(ClipboardTest, InAStoryboardACutGoesInFrontOfTheFocusedElement) {
  Start(0);
  ASSERT_TRUE(page->IsStoryboardView());
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  const std::vector<ITimelineObj*> e = Elements(Main().Get());
  Mgr()->SetFocusedItem(ItemAt(row.Get(), 2).Get());
  ItemAt(row.Get(), 2)->Select();
  page->CutSelection();
  page->PasteClipboard();
  EXPECT_EQ(Elements(Main().Get()), e) << "onto itself";

  page->CutSelection();
  Mgr()->SetFocusedItem(ItemAt(row.Get(), 0).Get());
  page->PasteClipboard();
  EXPECT_EQ(Elements(Main().Get()), (std::vector<ITimelineObj*>{e[2], e[0], e[1]}));
  EXPECT_TRUE(RowShows(row.Get(), Main().Get()));
}

// Copy and Cut of a storyboard need a focused main element (in the advanced
// storyboard also a photo) and a selection.
TEST_F(ClipboardTest, StoryboardsCopyMainElementsOnly) {
  struct TCase {
    Integer mode;
    const char* focus;  // "element", "photo" or "" none
    bool selected;
    bool can;
  };
  const TCase cases[] = {
      {0, "element", true, true}, {0, "photo", true, false},   {0, "element", false, false},
      {0, "", true, false},       {1, "element", true, true},  {1, "element", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.focus + (c.selected ? " selected" : ""));
    Start(c.mode);
    page->ShowStoryboardView();
    Pump();
    const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
    row->ClearSelection();
    TComPtr<INVControlItem> focus = ItemAt(row.Get(), 1);
    if (std::string(c.focus) == "photo") {
      TComPtr<INVItemList> slots;
      TNVTimeLineMgr::GetVideoItemInfo(focus.Get())->GetSubItems(slots.Put());
      focus = ItemAt(slots.Get(), 0);
    }
    Mgr()->SetFocusedItem(c.focus[0] ? focus.Get() : nullptr);
    if (c.selected) focus->Select();
    EXPECT_EQ(page->CanCopySelection(), c.can);
    page->CopySelection();
    EXPECT_EQ(page->ClipboardCount() > 1, c.can);
  }
}

// ---- Cuts pasted after the timeline changed -------------------------------------------------------------

// A cut pasted in another slideshow moves the cut element out of the
// slideshow it came from; the elements of the slideshow pasted into stay
// (a music clip or subtitle arrives as a copy at the play-head). A main
// element is not on the main track shown: it stays where it was. A copy
// pastes into another slideshow and leaves its own alone.
TEST_F(ClipboardTest, ACutPastedInAnotherSlideshowLeavesThatOnesElementsAlone) {
  struct TCase {
    const char* name;
    TTimelineItemKind kind;
    bool cut;
  };
  for (const TCase& c : {TCase{"music", tikAudioClip, true}, TCase{"subtitle", tikSubtitleClip, true},
                         TCase{"main element", tikMainItem, true}, TCase{"music copied", tikAudioClip, false}}) {
    SCOPED_TRACE(c.name);
    Start(1, 2);
    // Both slideshows hold two clips of the kind.
    auto fill = [&](Integer show, const std::string& prefix) {
      const TComPtr<ITimelineTrack> track =
          c.kind == tikAudioClip ? Music(show) : c.kind == tikSubtitleClip ? Subtitles(show) : nullptr;
      for (int i = 0; i < 2; ++i) {
        const std::string name = prefix + std::to_string(i);
        if (c.kind == tikAudioClip) Place(track, Audio(name + ".mp3", 3), i * 3, 3);
        if (c.kind == tikSubtitleClip) Place(track, Subtitle(UTF8ToString(name)), i * 3, 3);
      }
    };
    fill(0, "A");
    fill(1, "B");
    const TComPtr<ITimelineTrack> otherMain = Doc()->GetMainTrack(1, 0);
    for (int i = 0; i < 2; ++i) {
      const TComPtr<ITimelineObj> photo = NewPhoto();
      photo->SetTimes(0, 4 * kSec);
      otherMain->Add(photo.Get());
    }
    otherMain->Update();
    Rebuild();
    const TComPtr<ITimelineTrack> sourceTrack =
        c.kind == tikAudioClip ? Music(0) : c.kind == tikSubtitleClip ? Subtitles(0) : Main();
    const TComPtr<INVItemList> row = c.kind == tikAudioClip      ? Mgr()->GetAudioRow(0)
                                     : c.kind == tikSubtitleClip ? Mgr()->GetSubtitleRow(0)
                                                                 : Mgr()->GetMainRow(0);
    Click(ItemAt(row.Get(), 1).Get());
    if (c.cut) page->CutSelection();
    else page->CopySelection();
    ASSERT_EQ(page->ClipboardCount(), 2);
    const std::vector<ITimelineObj*> source = Elements(sourceTrack.Get());

    page->SelectSlideshow(1);
    ASSERT_EQ(Show(), 1);
    const TComPtr<ITimelineTrack> destination =
        c.kind == tikAudioClip ? Music(1) : c.kind == tikSubtitleClip ? Subtitles(1) : Main();
    const std::vector<ITimelineObj*> before = Elements(destination.Get());
    PlayHead(7);
    page->PasteClipboard();

    const std::vector<ITimelineObj*> after = Elements(destination.Get());
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(std::vector<ITimelineObj*>(after.begin(), after.begin() + before.size()), before);
    if (c.kind == tikMainItem) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(Elements(sourceTrack.Get()), source);
    } else {
      EXPECT_EQ(Layout(destination.Get()).back(), "A1 7-10");
      const std::vector<ITimelineObj*> left =
          c.cut ? std::vector<ITimelineObj*>{source[0]} : source;
      EXPECT_EQ(Elements(sourceTrack.Get()), left);
    }
    EXPECT_EQ(page->ClipboardCount(), 0);
  }
}

// A cut element is found where it is when pasted: after the main row was
// reordered by a drag, or a music file dropped in front of the cut clip,
// the paste moves the cut element and no other.
TEST_F(ClipboardTest, ACutElementIsFoundWhereverItMovedMeanwhile) {
  // Main row: element 1 cut, then dragged behind the last element by the
  // view; the paste at the start moves it to the front.
  Start(1);
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  const std::vector<ITimelineObj*> e = Elements(Main().Get());
  Click(ItemAt(row.Get(), 1).Get());
  page->CutSelection();
  TComPtr<INVControlItem> dragged = ItemAt(row.Get(), 1);
  TComPtr<INVControlItem> onto = row.As<INVControlItem>();
  ASSERT_TRUE(page->TimelineService()->ReorderMainItems(dragged, onto, tctReorder, 0, 0));
  ASSERT_EQ(Elements(Main().Get()), (std::vector<ITimelineObj*>{e[0], e[2], e[3], e[1]}));
  PlayHead(1);
  page->PasteClipboard();
  EXPECT_EQ(Elements(Main().Get()), (std::vector<ITimelineObj*>{e[1], e[0], e[2], e[3]}));
  EXPECT_TRUE(RowShows(row.Get(), Main().Get()));

  // Music: clip "Cut" taken, then a file dropped at the start; the paste
  // takes "Cut" off the track, not the clip now where it was.
  Place(Music(Show()), Audio("Stay.mp3", 3), 0, 3);
  Place(Music(Show()), Audio("Cut.mp3", 3), 3, 3);
  Rebuild();
  const TComPtr<INVItemList> music = Mgr()->GetAudioRow(0);
  Click(ItemAt(music.Get(), 1).Get());
  page->CutSelection();
  ASSERT_EQ(page->ClipboardCount(), 2);
  PlayHead(0);
  ASSERT_TRUE(page->TimelineService()->InsertAudioFileAt(folder.WSub("media/Stay.mp3"), music.As<INVControlItem>().Get()));
  ASSERT_EQ(CountOf(Music(Show()).Get()), 3);
  PlayHead(12);
  page->PasteClipboard();
  std::vector<std::string> names;
  for (const std::string& clip : Layout(Music(Show()).Get())) names.push_back(clip.substr(0, clip.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"Stay", "Stay", "Cut"}));
  EXPECT_TRUE(RowShows(music.Get(), Music(Show()).Get()));
}

// ---- Thumbnails and the look --------------------------------------------------------------------------------

// A pasted copy of a photo gets a thumbnail file of its own in the
// temporary folder; the original keeps its own.
TEST_F(ClipboardTest, ACopyGetsAThumbnailOfItsOwn) {
  Start(1);
  const TComPtr<ITimelineObj> original = ElementAt(Main().Get(), 0);
  const UnicodeString before = GetObjectThumbnailPath(original.Get());
  ASSERT_FALSE(before.empty());
  TComPtr<ITimelineObj> copy;
  ASSERT_EQ(original->Clone(copy.Put()), S_OK);
  page->MakeElementThumbnail(copy.Get());
  WideString path;
  As<IThumbnailImage>(copy.Get())->GetThumbnailPath(&path);
  EXPECT_NE(path, before);
  EXPECT_EQ(WideExtractFilePath(path), TempFolder);
  EXPECT_TRUE(WideFileExists(path));
  EXPECT_EQ(GetObjectThumbnailPath(original.Get()), before);
  EXPECT_TRUE(boxes.empty());
}

// Pixel probes in the default skin: a clip shows its light green fill until
// it is cut (the cut mark greys it); pasted at the play-head, where the row
// was empty, the copy shows the fill again. The mark goes with a copy taken
// instead and when the clipboard is emptied by another command.
TEST_F(ClipboardTest, CutMarksAndThePastedClipInTheDefaultSkin) {
  Start(1);
  Place(Music(Show()), Audio("Song.mp3", 4), 0, 4);
  Place(Music(Show()), Audio("Tune.mp3", 4), 4, 4);
  Rebuild();
  const TComPtr<INVItemList> row = Mgr()->GetAudioRow(0);
  const int y = On(ItemAt(row.Get(), 0).Get()).Y;
  const int songLeft = LeftEdge(ItemAt(row.Get(), 0).Get(), y);
  const int tuneLeft = LeftEdge(ItemAt(row.Get(), 1).Get(), y);
  const int width = tuneLeft - songLeft;  // 4 s
  const TRect song(songLeft + 3, y - 2, tuneLeft - 3, y + 3);
  const TRect later(songLeft + 2 * width + 3, y - 2, songLeft + 3 * width - 3, y + 3);  // 8 to 12 s
  const auto fill = [](DWORD rgb) {
    const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    return g >= 225 && g - r >= 10 && g - b >= 10;
  };
  EXPECT_FALSE(Shows(later, fill)) << "the row is empty there";
  Click(ItemAt(row.Get(), 0).Get());
  EXPECT_TRUE(Shows(song, fill));

  // The mark lasts until the next Copy or Cut, or the clipboard is emptied.
  page->CutSelection();
  EXPECT_FALSE(Shows(song, fill)) << "greyed by the cut mark";
  page->CopySelection();
  EXPECT_TRUE(Shows(song, fill)) << "a copy marks nothing";
  page->CutSelection();
  page->ClearClipboard();
  EXPECT_TRUE(Shows(song, fill)) << "nothing left to paste";
  page->CutSelection();
  EXPECT_FALSE(Shows(song, fill));

  PlayHead(8);
  page->PasteClipboard();
  ASSERT_EQ(Layout(Music(Show()).Get()), (std::vector<std::string>{"Tune 0-4", "Song 8-12"}));
  EXPECT_TRUE(Shows(later, fill)) << "the pasted clip at the play-head, unmarked";
}

}  // namespace
