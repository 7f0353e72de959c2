// The page host over the real project model, timeline view and resource
// panel, with a recording player object behind the video view: drags from
// the panel's views onto the timeline driven by the
// mouse, style replacement keeping the photo order, the photos a style
// preview takes, snapshots at the play-head, previews in the player and the
// way back to the slideshow, and the panel's Apply as drawn in both modes.
#include "PageHostTestSupport.h"

namespace {

using namespace pagehosttest;

// ---- Drops ---------------------------------------------------------------------------------------

TEST_F(PageHostTest, ATransitionDraggedOntoAClipIsAppliedAndItsStretchPlays) {
  Page(pmAdvanced);
  Clips(3);
  ListTransitions(2);
  TTranslationResViewFrame* view = Transitions();
  // The target is looked up first because finding it moves the real pointer across the timeline;
  // the list lookup just hit-tests coordinates and leaves the pointer alone. Index 1 is the second
  // clip in the row.
  const TPoint target = OnTimeline(tikMainItem, 1);
  const TPoint from = OnItem(view->pvResource, 1);
  DragTo(from, target);

  const TComPtr<ITimelineObj> clip = tlstest::Element(MainTrack().Get(), 1);
  WordBool on = 0;
  WideString id;
  clip.As<ITransition>()->HasTransition(&on);
  clip.As<ITransition>()->GetTransitionID(&id);
  EXPECT_TRUE(on);
  // List items are numbered from 0, so the item at index 1 carries the id "t1".
  EXPECT_EQ(N(id), "t1");
  EXPECT_TRUE(RowsMatchTracks());
  // The stretch the transition covers plays on the slideshow.
  TMediaTime length = 0;
  clip.As<ITransition>()->GetLength(&length);
  EXPECT_EQ(Player().source.Get(), Show().As<ITimelineObj>().Get());
  EXPECT_EQ(Player().rangeStop, tlstest::Stop(clip.Get()));
  // The transition lies at the end of its clip, so the range runs backwards from the clip's stop.
  // A clip ending at 8 s with a 2 s transition would play from 6 s to 8 s.
  EXPECT_EQ(Player().rangeStart, tlstest::Stop(clip.Get()) - length);
  EXPECT_TRUE(video->IsPlaying());
  EXPECT_FALSE(service->DragTransitionSet);
  EXPECT_EQ(std::count(usage.begin(), usage.end(), "apply_transition_drag"), 1);
  // The view's end of the drag took the dropped flag and previewed nothing.
  EXPECT_FALSE(host->GetDropped());
  EXPECT_FALSE(host->ResourcePreview());
}

// The ruler is part of the timeline but holds no clip, so the release there must leave the rows as
// they were. With nothing dropped, the drag ends like a choice in the view, and the view's own
// preview element becomes the player's source.
TEST_F(PageHostTest, ATransitionLetGoOffAClipChangesNothingAndThenPreviews) {
  Page(pmAdvanced);
  Clips(2);
  ListTransitions(2);
  const std::string before = ShownRows();
  DragTo(OnItem(Transitions()->pvResource, 0), OnTimeline(tikRuler));
  EXPECT_EQ(ShownRows(), before);
  EXPECT_TRUE(usage.empty() || std::count(usage.begin(), usage.end(), "apply_transition_drag") == 0);
  // No drop: the view's end of the drag previews its item in the player.
  EXPECT_FALSE(host->GetDropped());
  EXPECT_TRUE(host->ResourcePreview());
  EXPECT_EQ(Player().source.Get(), Transitions()->PreviewObject());
}

// Two drags in a row. The first is cancelled with Escape and checks just the switch from
// storyboard to timeline; the second relies on that switch, because the effect row has to be on
// show before a drop place can be found on it.
TEST_F(PageHostTest, AnEffectDraggedOverTheStoryboardOpensTheTimelineAndLandsAtThePlayHead) {
  Page(pmAdvanced);
  Clips(3);
  Mgr()->SetViewMode(2);
  // The view mode and the skin are set as a pair here, and both are checked again after the drag
  // has switched them.
  ctrl->SetSkinName(TimelineSkinForViewMode(2));
  panel->ShowResourceType(static_cast<Integer>(TResourceType::Effect));
  // The play-head is put at 5 s because the dropped effect must start there, wherever along the
  // row the mouse lets go.
  Mgr()->SetCursorTime(5 * kSec);
  Pump();
  auto* effects = dynamic_cast<TEffectResViewFrame*>(panel->View(TResourceType::Effect));
  ASSERT_TRUE(effects);
  ASSERT_GT(effects->pvEffect->Items()->Count(), 0) << "the shipped effects";
  const TPoint from = OnItem(effects->pvEffect, 0);
  // Over the storyboard the drag switches to the timeline, whose effect row takes the drop.
  vcltest::MouseMove(from.X, from.Y);
  // The press and moves are spelled out instead of calling DragTo, since DragTo releases at its
  // target and this drag has to be cancelled while the button is still down.
  vcltest::LeftDown();
  Pump();
  // This short move takes the pointer past the drag threshold while it is still near the item, so
  // the drag is under way before the pointer reaches the timeline.
  vcltest::MouseMove(from.X + 10, from.Y + 10);
  Pump();
  const TPoint anywhere = ctrl->ClientToScreen(TPoint(300, 60));
  vcltest::MouseMove(anywhere.X, anywhere.Y);
  Pump();
  EXPECT_EQ(Mgr()->GetViewMode(), 3);
  EXPECT_EQ(N(ctrl->SkinName()), "TimelineBoardSkin");
  // Escape has to come before the release; the other way round, letting go would count as a drop.
  vcltest::Key(VK_ESCAPE);
  vcltest::LeftUp();
  Pump();
  EXPECT_TRUE(usage.empty()) << "a cancelled drag drops nothing";

  const TComPtr<ITimelineTrack> effectTrack = doc->GetEffectTrack(doc->GetCurrentSlideshowIndex());
  // The track must still be empty after the cancelled drag, or the count of one below would not
  // prove that the second drag inserted the effect.
  ASSERT_EQ(tlstest::Count(effectTrack.Get()), 0);
  DragTo(OnItem(effects->pvEffect, 0), OnTimeline(tikEffectRow));
  ASSERT_EQ(tlstest::Count(effectTrack.Get()), 1);
  const TComPtr<ITimelineObj> effect = tlstest::Element(effectTrack.Get(), 0);
  WideString file;
  effect.As<IFlashEffect>()->GetFile(&file);
  EXPECT_FALSE(file.empty());
  EXPECT_EQ(N(file), N(service->DragEffectFile));
  EXPECT_EQ(tlstest::Start(effect.Get()), 5 * kSec);
  double alpha = 0;
  effect.As<IFlashEffect>()->GetAlpha(&alpha);
  EXPECT_EQ(alpha, 1.0);
  EXPECT_TRUE(RowsMatchTracks());
  EXPECT_EQ(std::count(usage.begin(), usage.end(), "apply_effect_drag"), 1);
  // The view's end of the drag took the dropped flag and previewed nothing.
  EXPECT_FALSE(host->GetDropped());
  EXPECT_FALSE(host->ResourcePreview());
}

// Each pair given to Segments is the style's slot count and then the photos put in it. The row
// starts with 3 and 4 photos in two full styles, and the style with five slots is dropped on the
// first.
TEST_F(PageHostTest, AStyleDraggedOntoASegmentReplacesItKeepingThePhotos) {
  Page(pmStandard);
  Segments({{3, 3}, {4, 4}});
  ListStyles({5});
  // These are pointers to the photo objects, so the comparison after the drop checks identity as
  // well as order: photos have to move between segments, not be replaced by copies.
  const std::vector<ITimelineObj*> photos = Photos();
  host->EnsurePlayerOnSlideshow();
  // Taking the recorded calls here empties the record, so what is read after the drag comes from
  // the drag alone.
  Player().Take();
  DragTo(OnItem(Styles()->pvStyle, 0), OnTimeline(tikMainItem, 0));
  const std::vector<std::string> calls = Player().Take();
  EXPECT_TRUE(std::count(calls.begin(), calls.end(), "Refresh") + std::count(calls.begin(), calls.end(), "SetSource") > 0)
      << "the preview reads the slideshow with the new style";
  WideString file;
  tlstest::Element(MainTrack().Get(), 0).As<IFlashSprite>()->GetFile(&file);
  EXPECT_EQ(N(file), N(StyleFile(5)));
  // The first segment keeps its 3 photos and takes 2 of the next one's 4. The 2 left over no
  // longer fill that style, so they become segments of one photo: 5, 1, 1.
  EXPECT_EQ(PhotoCounts(), (std::vector<Integer>{5, 1, 1}));
  EXPECT_EQ(Photos(), photos);
  EXPECT_TRUE(RowsMatchTracks());
  EXPECT_FALSE(service->DragStyleSet);
  EXPECT_EQ(std::count(usage.begin(), usage.end(), "apply_style_drag"), 1);
  EXPECT_FALSE(host->GetDropped());
}

TEST_F(PageHostTest, ClipArtDropsInsertOnlyWhenTheEditorConfirmsAndTheSnapshotGoesBothWays) {
  Page(pmAdvanced);
  Clips(2);
  Mgr()->SetCursorTime(1 * kSec);
  panel->ShowResourceType(static_cast<Integer>(TResourceType::ClipArt));
  Pump();
  auto* clipArts = dynamic_cast<TClipArtRewViewFrame*>(panel->View(TResourceType::ClipArt));
  ASSERT_TRUE(clipArts);
  ASSERT_GT(clipArts->pvClipArt->Items()->Count(), 0) << "the shipped clip art";
  // The refusal must run first. The project and the usage record carry over between rounds, so
  // after a confirmed drop the count of zero could no longer hold.
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    UnicodeString background;
    SetShowClipArtEditorProc([&](IFlashClipArt*, Integer aspect, const UnicodeString&, const UnicodeString& bg) {
      EXPECT_EQ(aspect, 3);
      background = bg;
      EXPECT_TRUE(WideFileExists(bg));
      return confirm;
    });
    DragTo(OnItem(clipArts->pvClipArt, 0), OnTimeline(tikClipArtRow));
    const Integer inserted = tlstest::Count(doc->GetClipArtTrack(doc->GetCurrentSlideshowIndex()).Get());
    EXPECT_EQ(inserted, confirm ? 1 : 0);
    EXPECT_FALSE(background.empty());
    // The background picture existed while the editor was open and must be gone once the drop has
    // ended, whether the editor confirmed or refused.
    EXPECT_FALSE(WideFileExists(background));
    EXPECT_EQ(std::count(usage.begin(), usage.end(), "apply_clipart_drag"), confirm ? 1 : 0);
    EXPECT_FALSE(host->GetDropped());
  }
}

TEST_F(PageHostTest, AMotionDropPlaysAPhotoAndOnlyClearsTheFlagOnAVideo) {
  Page(pmAdvanced);
  Place(MainTrack().Get(), NewPhoto().Get(), 0, 4.0);
  Place(MainTrack().Get(), NewVideo(3).Get(), 4, 3.0);
  MainTrack()->Update();
  // The elements were placed straight on the track, so the main row has to be reloaded before its
  // items can be looked up by index.
  service->ReloadMainRow();
  // Index 1 is the video and index 0 the photo.
  for (Integer index : {1, 0}) {
    SCOPED_TRACE(index);
    // The service fields are filled in by hand to stand for a motion being dragged, and the drop
    // is then called directly on a timeline item without any mouse input.
    service->DragMotionID = 3;
    service->DragMotionSet = true;
    // Each round starts stopped, with the slideshow loaded and the call record emptied, so a Play
    // or a reread found later belongs to this drop.
    host->StopPlayback();
    host->EnsurePlayerOnSlideshow();
    Player().Take();
    host->ApplyDraggedMotion(tlstest::Item(Mgr()->GetMainRow(0).Get(), index).Get());
    // A photo's motion plays from the slideshow read again with it.
    const std::vector<std::string> calls = Player().Take();
    const auto reread = std::find_if(calls.begin(), calls.end(),
                                     [](const std::string& c) { return c == "Refresh" || c == "SetSource"; });
    const auto play = std::find(calls.begin(), calls.end(), "Play");
    if (index == 0) {
      // If nothing was read again, the first iterator is the end of the list and cannot come
      // before Play, so this one comparison also catches a missing reread.
      EXPECT_TRUE(play != calls.end() && reread < play) << "read again before it plays";
    }
    EXPECT_FALSE(service->DragMotionSet);
    const TComPtr<IMotion> motion = tlstest::Element(MainTrack().Get(), index).As<IMotion>();
    WordBool on = 0;
    Integer preset = -1;
    // An element without the motion interface leaves the defaults of off and -1 in place, which is
    // the result expected of the video.
    if (motion) {
      motion->HasMotion(&on);
      motion->GetPresetIndex(&preset);
    }
    EXPECT_EQ(video->IsPlaying(), index == 0);
    EXPECT_EQ(on != 0, index == 0);
    if (index == 0) {
      EXPECT_EQ(preset, 3);
      EXPECT_EQ(Player().rangeStart, 0);
      // The photo was placed at 0 for 4 seconds, so the played range covers exactly that photo.
      EXPECT_EQ(Player().rangeStop, 4 * kSec);
    }
  }
}

// ---- Styles --------------------------------------------------------------------------------------

TEST_F(PageHostTest, ReplacingAStyleKeepsThePhotoOrderWhateverTheSlotCounts) {
  // One replacement on the first segment: the row before it as pairs of slots and photos, the slot
  // count of the new style, and the photos expected in each segment afterwards.
  struct TCase {
    const char* name;
    std::vector<std::pair<Integer, Integer>> segments;
    Integer newSlots;
    std::vector<Integer> counts;
  };
  // The new style fills up from the segments behind it, and a segment that gives up its last photo
  // disappears. One that is only partly used breaks into segments of one photo. Surplus photos of
  // a smaller style become segments of one photo right after it, so 5 photos in a style of two
  // slots give 2, 1, 1, 1, with the following segment of 2 untouched.
  const TCase cases[] = {
      {"as many slots", {{3, 3}, {2, 2}}, 3, {3, 2}},
      {"two more, the next holds four", {{3, 3}, {4, 4}}, 5, {5, 1, 1}},
      {"two more, the next holds exactly two", {{3, 3}, {2, 2}, {2, 1}}, 5, {5, 1}},
      {"more than all the rest hold", {{2, 2}, {2, 1}, {1, 1}}, 5, {4}},
      {"an empty segment on the way is passed over", {{2, 2}, {2, 0}, {2, 2}}, 4, {4}},
      {"three fewer", {{5, 5}, {2, 2}}, 2, {2, 1, 1, 1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting up the page inside the loop gives each case its own row; segments left from the case
    // before would spoil the counts.
    Page(pmStandard);
    for (const auto& [slots, photos] : c.segments) Segments({{slots, photos}});
    const std::vector<ITimelineObj*> photos = Photos();
    TMediaTime end = 0;
    MainTrack()->GetEnd(&end);
    host->ApplyStyleAtSegment(0, StyleFile(c.newSlots));
    EXPECT_EQ(PhotoCounts(), c.counts);
    EXPECT_EQ(Photos(), photos);
    EXPECT_TRUE(RowsMatchTracks());
    // After the replacement the focus must be on the row's first item, the segment that was just
    // changed.
    EXPECT_EQ(tlstest::Item(Mgr()->GetMainRow(0).Get(), 0).Get(), Mgr()->GetFocusedItem().Get());
  }
}

// Covers both ways the segment is chosen, by play-head and by focus, and what happens when a
// preview wants more photos than there are from that segment onwards.
TEST_F(PageHostTest, TheSelectionsStyleAndItsPhotosForAPreview) {
  Page(pmStandard);
  Segments({{3, 3}, {2, 1}});
  TStringList list(true);
  EXPECT_EQ(host->GetSelectedSegmentPhotoCount(), 0) << "nothing focused";
  // No focus: from the segment at the play-head.
  Mgr()->SetCursorTime(tlstest::Start(tlstest::Element(MainTrack().Get(), 1).Get()));
  // The segment at the play-head holds just the fourth photo and nothing follows it, so a request
  // for 3 repeats that photo. The search does not go back to the first segment.
  host->CollectPhotosFromSelection(3, list);
  ASSERT_EQ(list.Count(), 3);
  const std::vector<ITimelineObj*> photos = Photos();
  std::vector<std::string> files;
  for (ITimelineObj* photo : photos) files.push_back(FileOf(photo));
  EXPECT_EQ(FileOf(Entry(list, 0)), files[3]);
  EXPECT_EQ(FileOf(Entry(list, 1)), files[3]) << "repeated";
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(Entry(list, i), photos[3]) << "the segment keeps its photo";
    // The entries are unplaced copies, so a preview can use them without taking photos away from
    // the slideshow.
    EXPECT_EQ(Entry(list, i)->IsPlaced(), S_FALSE);
  }
  // A focused photo slot stands for its style: 4 photos, then copies of the first 2.
  const TComPtr<INVControlItem> slot = tlstest::Item(tlstest::Slots(tlstest::Item(Mgr()->GetMainRow(0).Get(), 0).Get()).Get(), 1);
  Mgr()->SetFocusedItem(slot.Get());
  EXPECT_EQ(host->GetSelectedSegmentPhotoCount(), 3);
  host->CollectPhotosFromSelection(6, list);
  // The list held 3 entries before this call; a count of 6 and not 9 shows that collecting
  // replaces its contents.
  ASSERT_EQ(list.Count(), 6);
  // Starting at the first segment, the search runs on into the second for the fourth photo and
  // then starts over, giving photos 0, 1, 2, 3, 0, 1.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(FileOf(Entry(list, i)), files[i % 4]);
  for (int i = 4; i < 6; ++i) {
    // The index and the string follow the place in the list, not the source photo: the entry at 4
    // repeats photo 0 but is numbered 4.
    EXPECT_EQ(static_cast<TStyleObjectInfo*>(list.Objects(i))->Index, i);
    EXPECT_EQ(N(list.Strings(i)), std::to_string(i));
  }
  host->ApplyStyleToSelection(StyleFile(4));
  // The focused slot leads to the first segment. Its 3 photos and the single one behind it fill
  // the 4 slots, and the emptied second segment is gone.
  EXPECT_EQ(PhotoCounts(), (std::vector<Integer>{4}));
}

// ---- Snapshots and previews ----------------------------------------------------------------------

TEST_F(PageHostTest, SnapshotsAtThePlayHeadInEitherAspect) {
  Page(pmAdvanced);
  UnicodeString a, b;
  // Both flags start as true so that the check below proves the call cleared them.
  bool madeA = true, madeB = true;
  host->MakeCursorSnapshotEx(a, b, madeA, madeB);
  EXPECT_TRUE(a.empty() && b.empty() && !madeA && !madeB) << "nothing at the play-head";
  // A copy of the program's picture, the caller's own to delete.
  const UnicodeString empty = host->MakeCursorSnapshot();
  EXPECT_NE(N(empty), N(ComMgrProgramFolder() + u"Resource/Subtitle.jpg"));
  EXPECT_TRUE(WideDeleteFile(empty));
  Clips(2);
  Mgr()->SetCursorTime(5 * kSec);
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide);
    host->SetWideAspect(wide);
    const UnicodeString path = host->MakeCursorSnapshot();
    const std::unique_ptr<TGPBitmap> picture = TGPBitmap::CreateFromFile(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 720u);
    // The width stays at 720 and the height follows the aspect: 720 * 9 / 16 = 405 when wide, 720
    // * 3 / 4 = 540 otherwise.
    EXPECT_EQ(picture->GetHeight(), wide ? 405u : 540u);
    WideDeleteFile(path);
  }
  host->MakeCursorSnapshotEx(a, b, madeA, madeB);
  EXPECT_TRUE(madeA && madeB);
  EXPECT_TRUE(WideFileExists(a) && WideFileExists(b));
  // The two snapshots need different names, since both files exist at once and are deleted
  // separately.
  EXPECT_NE(a, b);
  WideDeleteFile(a);
  WideDeleteFile(b);
}

// Follows the player from a style preview back to the slideshow, then into a pause. The steps
// build on each other: pausing through the view needs the slideshow that PlayClick has started.
TEST_F(PageHostTest, AClickedStylePlaysInThePlayerAndPlayReturnsToTheSlideshow) {
  Page(pmStandard);
  Segments({{3, 3}});
  ListStyles({2});
  const TPoint item = OnItem(Styles()->pvStyle, 0);
  vcltest::Click(item.X, item.Y);
  Pump();
  ASSERT_TRUE(host->ResourcePreview());
  const TComPtr<ITimelineObj> preview = Player().source;
  ASSERT_TRUE(preview && preview.As<IFlashSprite>());
  WideString file;
  preview.As<IFlashSprite>()->GetFile(&file);
  EXPECT_EQ(N(file), N(StyleFile(2)));
  Integer photos = 0;
  preview.As<IFlashSprite>()->GetPhotoCount(&photos);
  EXPECT_EQ(photos, 2) << "photos of the slideshow";
  EXPECT_TRUE(video->IsPlaying());
  // The button still offers Play although the video view is playing, because it reflects the
  // slideshow's playback and not a preview's.
  EXPECT_EQ(N(play->SkinName()), "btnNewPlay");
  // Play: back to the slideshow from the play-head.
  host->PlayClick();
  EXPECT_FALSE(host->ResourcePreview());
  EXPECT_EQ(Player().source.Get(), Show().As<ITimelineObj>().Get());
  EXPECT_TRUE(host->IsPlayingFromPage());
  EXPECT_EQ(N(play->SkinName()), "btnNewPause");
  // A view's click while the slideshow plays pauses it instead of previewing.
  EXPECT_TRUE(host->PauseResourcePreview(true));
  EXPECT_FALSE(host->IsPlayingFromPage());
  EXPECT_EQ(video->State(), TPlayState::Paused);
  // The slideshow is already paused, so a second call has nothing to stop and returns false, which
  // leaves a view free to preview.
  EXPECT_FALSE(host->PauseResourcePreview(true));
}

// The views preview the same element again after changing it (another
// transition chosen): the player reads it again before it plays it from the
// start; another element is loaded.
TEST_F(PageHostTest, PreviewingTheShownElementAgainReadsItAgain) {
  Page(pmAdvanced);
  Clips(1);
  TComPtr<ITimelineObj> element;
  ASSERT_TRUE(CreateTransitionElement(element));
  host->PreviewResourceObject(element.Get(), false);
  EXPECT_EQ(Player().source.Get(), element.Get());
  // Drops the calls of the first preview, which loaded the element; otherwise the check that
  // SetSource is missing would fail.
  Player().Take();
  element.As<ITransition>()->SetTransitionID(u"{another}");
  host->PreviewResourceObject(element.Get(), false);
  const std::vector<std::string> calls = Player().Take();
  const auto refresh = std::find(calls.begin(), calls.end(), "Refresh");
  const auto seek = std::find(calls.begin(), calls.end(), "Seek 0 exact");
  ASSERT_NE(refresh, calls.end());
  ASSERT_NE(seek, calls.end());
  // The order matters: a seek before the refresh would start from what the player had read before
  // the transition changed. Both iterators were checked against the end first, so comparing them
  // means something.
  EXPECT_LT(refresh, seek);
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "SetSource"), calls.end());
}

TEST_F(PageHostTest, ATitlePreviewTakesTheSlideshowsCaptionOrADefaultOne) {
  Page(pmAdvanced);
  Clips(1);
  // The round without an intro comes first, because the intro set in the second round stays on the
  // slideshow.
  for (bool withIntro : {false, true}) {
    SCOPED_TRACE(withIntro);
    if (withIntro) {
      TComPtr<IIntroCredit> intro;
      ASSERT_TRUE(CreateIntroCredit(intro));
      TComPtr<ISubtitle> caption;
      ASSERT_TRUE(CreateSubtitle(caption));
      caption->SetText(u"Our summer");
      intro->SetCaption(caption.Get());
      Show()->SetIntro(intro.Get());
    }
    TComPtr<IIntroCredit> title;
    ASSERT_TRUE(CreateIntroCredit(title));
    title->SetTitleLength(3 * kSec);
    // The preview works on the title it is handed: it gives it a caption and places it at time 0,
    // which the checks below read back from the same object.
    host->PreviewResourceObject(title.As<ITimelineObj>().Get(), false);
    TComPtr<ISubtitle> caption;
    title->GetCaption(caption.Put());
    ASSERT_TRUE(caption);
    WideString text;
    caption->GetText(&text);
    EXPECT_EQ(N(text), withIntro ? "Our summer" : N(GetLangString(u"INF_SUBTITLE_DEFINTROTEXT")));
    TMediaTime natural = 0;
    caption->GetNaturalDuration(&natural);
    EXPECT_EQ(tlstest::Start(title.As<ITimelineObj>().Get()), 0);
    // The title lasts for its own length plus the caption's natural duration; with a caption of 2
    // s, the 3 s title would end at 5 s.
    EXPECT_EQ(tlstest::Stop(title.As<ITimelineObj>().Get()), 3 * kSec + natural);
    EXPECT_EQ(Player().source.Get(), title.As<ITimelineObj>().Get());
  }
}

// A template's photo slot shows in the preview what the title will show in
// the slideshow: its first photo, in both modes; a sample photo while the
// slideshow has none.
TEST_F(PageHostTest, ATitlePreviewShowsTheSlideshowsFirstPhotoOrASampleOne) {
  for (Integer mode : {pmStandard, pmAdvanced}) {
    SCOPED_TRACE(mode);
    Page(mode);
    // This is the picture expected while the slideshow is empty; it is replaced by the real first
    // photo once photos have been added.
    std::string first = N(ComMgrProgramFolder() + u"Resource/StyleRes/Preview/1.jpg");
    for (bool photos : {false, true}) {
      if (photos) {
        if (mode == pmStandard) Segments({{2, 2}, {1, 1}});
        else Clips(2);
        TComPtr<IMediaList> list;
        // The media list gives the first photo in both modes. In standard mode the track's own
        // elements are styles with the photos inside them, so the first element would not do.
        ASSERT_EQ(MainTrack().As<IMainTrack>()->GetMediaList(list.Put()), S_OK);
        TComPtr<ITimelineObj> photo;
        ASSERT_EQ(list->GetItem(0, photo.Put()), S_OK);
        first = N(GetPhotoImagePath(photo.Get()));
      }
      TComPtr<IIntroCredit> title;
      ASSERT_TRUE(CreateIntroCredit(title));
      title->SetTitleLength(3 * kSec);
      host->PreviewResourceObject(title.As<ITimelineObj>().Get(), false);
      Integer named = 0;
      WideString path;
      title->GetMode(&named);
      title->GetPath(&path);
      EXPECT_EQ(named, 1);
      EXPECT_EQ(N(path), first);
    }
  }
}

// ---- The panel as drawn --------------------------------------------------------------------------

TEST_F(PageHostTest, ApplyIsDrawnEnabledOrDisabledInBothModes) {
  for (Integer projectMode : {pmStandard, pmAdvanced}) {
    SCOPED_TRACE(projectMode);
    Page(projectMode);
    if (projectMode == pmStandard) {
      Segments({{3, 3}, {2, 2}});
      ListStyles({2, 3});
    } else {
      Clips(3);
      ListTransitions(3);
    }
    TKXButton* apply = projectMode == pmStandard ? Styles()->btnApplyStyle : Transitions()->btnApply;
    TKXPhotoView* list = projectMode == pmStandard ? Styles()->pvStyle : Transitions()->pvResource;
    // A list item is selected and focused up front and stays so, which leaves the timeline as the
    // one thing that decides whether Apply is enabled.
    list->Items()->GetItem(0)->SetSelected(true);
    list->SetItemFocused(list->Items()->GetItem(0));
    // Apply follows the timeline: a focused segment, or a selected clip before the last.
    const auto setTimeline = [&](bool ready) {
      const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
      row->ClearSelection();
      // Selection and focus are both cleared before the wanted state is set, so nothing remains
      // from the previous call.
      Mgr()->SetFocusedItem(nullptr);
      if (ready && projectMode == pmStandard) Mgr()->SetFocusedItem(tlstest::Item(row.Get(), 0).Get());
      if (ready && projectMode == pmAdvanced) tlstest::Item(row.Get(), 0)->Select();
      if (projectMode == pmStandard) Styles()->UpdateCommands();
      else Transitions()->UpdateCommands();
      // Fades are brought to their end before the repaint; a pixel read in the middle of a fade
      // would give a shade between the two states.
      SettleFades();
      page->Repaint();
      Pump();
    };
    // The caption's ink: the darkest pixel across the button's middle row.
    const auto ink = [&] {
      // Brightness is the sum of the three colour channels, so the search starts at white, 765,
      // and goes down. The loop leaves out 4 pixels at either end to keep the button's edges from
      // counting as ink.
      int darkest = 3 * 255;
      for (int x = 4; x < apply->Width() - 4; ++x) {
        const TPoint q = apply->ClientToScreen(TPoint(x, apply->Height() / 2));
        // The screen point is turned into a page point by taking off the page's top offset; x is
        // used as it is, so this relies on the page starting at the left edge of the screen.
        const DWORD rgb = vcltest::Pixel(page->Handle(), q.X, q.Y - kPageTop);
        darkest = std::min(darkest, static_cast<int>((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF)));
      }
      return darkest;
    };
    setTimeline(false);
    EXPECT_FALSE(apply->Enabled());
    const int disabled = ink();
    setTimeline(true);
    EXPECT_TRUE(apply->Enabled());
    const int enabled = ink();
    // Enabled ink is dark; disabled ink is grey.
    EXPECT_LT(enabled, 3 * 0x60);
    // The gap of 60 is over the sum of channels, about 20 per channel. Enabled ink of 0x404040
    // sums to 192, so disabled ink would have to be above 252.
    EXPECT_GT(disabled, enabled + 60);
    // With the variable set, the page is also saved as one picture per project mode, showing Apply
    // enabled, since that was the last state drawn.
    if (const char* out = std::getenv("LUMIVO_SHOT_DIR"))
      SaveWindowToPng(page->Handle(), UTF8ToString(std::string(out) + "/pagehost" + std::to_string(projectMode) + ".png"));
  }
}

}  // namespace
