// The timeline service's inserts on the real model and view: the append
// rule of each track, media at the end of the main track and at a position
// (styles in the standard mode), drops at the play-head, recordings; after
// each the view shows exactly the document.
#include "projectmodel/ModelTestSupport.h"
#include "core/StartupPaths.h"
#include "model/ProjectFrontHooks.h"
#include "model/TimelineServiceTestSupport.h"

using namespace tlstest;

namespace {

// Fixture for the insert tests. Its accessors ask the document for the current slideshow at every
// call, so they stay right after a test builds another project.
class TimelineInsertTest : public TimelineServiceTest {
protected:
  // The usage hook may be a lambda holding a reference to a vector local to the test. It is taken
  // out before the base class tears down, since a report made from there would write into a vector
  // that no longer exists.
  void TearDown() override {
    SetReportUsageProc(nullptr);
    TimelineServiceTest::TearDown();
  }
  Integer ShowIndex() const { return doc->GetCurrentSlideshowIndex(); }
  TComPtr<ITimelineTrack> Effects() const { return doc->GetEffectTrack(ShowIndex()); }
  // Audio track 0 carries the music; the voice clips are on audio track 1, shown in audio row 1.
  TComPtr<ITimelineTrack> Music() const { return doc->GetAudioTrack(ShowIndex(), 0); }
  TComPtr<IFlashSprite> StyleAt(Integer index) const {
    return nvtls::As<IFlashSprite>(Element(MainTrack().Get(), index).Get());
  }
  // The pointers returned hold no reference, as each TComPtr lets go at the end of its turn. They
  // serve to compare identity and order while the style or the test keeps the photos alive.
  static std::vector<ITimelineObj*> PhotosOf(IFlashSprite* style) {
    std::vector<ITimelineObj*> photos;
    for (Integer i = 0; i < nvtls::PhotoCountOf(style); ++i) {
      TComPtr<ITimelineObj> photo;
      style->GetPhoto(i, photo.Put());
      photos.push_back(photo.Get());
    }
    return photos;
  }
  // The row itself seen as a control item: a drop handed this names the row and no clip in it.
  TComPtr<INVControlItem> RowItem(const TComPtr<INVItemList>& row) const {
    return nvtls::As<INVControlItem>(row.Get());
  }
};

// ---- Append rule -------------------------------------------------------------------------------------

TEST_F(TimelineInsertTest, OverlaysGoToTheTrackEndOrTheTimeAskedPastIt) {
  StartProject(pmAdvanced);
  // Everything is a callable so that clips and tracks are made inside the loop, after the project
  // exists, and so that four differently named inserts can go through one body.
  struct Case {
    const char* name;
    std::function<TComPtr<ITimelineObj>()> make;
    std::function<TComPtr<ITimelineTrack>()> track;
    std::function<bool(ITimelineObj*, TMediaTime)> insert;
  };
  const Case cases[] = {
      {"effect", [&] { return NewEffect("Snow.swf", 2); }, [&] { return Effects(); },
       [&](ITimelineObj* e, TMediaTime t) { return service->InsertEffectObject(e, t); }},
      {"clip art", [&] { return NewClipArt("Bird.swf", 2); }, [&] { return doc->GetClipArtTrack(ShowIndex()); },
       [&](ITimelineObj* e, TMediaTime t) { return service->InsertClipArtObject(e, t); }},
      {"preset audio", [&] { return NewAudio("Rain.mp3", 2); }, [&] { return doc->GetPresetAudioTrack(ShowIndex()); },
       [&](ITimelineObj* e, TMediaTime t) { return service->InsertPresetAudioObject(e, t); }},
      {"subtitle", [&] { return NewSubtitle(u"Hello", 2); }, [&] { return doc->GetSubtitleTrack(ShowIndex(), 0); },
       [&](ITimelineObj* e, TMediaTime t) { return service->InsertSubtitleObject(e, 0, t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TComPtr<ITimelineTrack> track = c.track();
    // The track ends at 12 s.
    Place(track.Get(), c.make().Get(), 10, 2);
    // Two new clips per case: one asked for before the track's end, one asked for behind it.
    TComPtr<ITimelineObj> early = c.make(), late = c.make();
    // Measured before the insert, which may move a clip but must not stretch or cut it.
    const TMediaTime length = Stop(early.Get()) - Start(early.Get());
    // 5 s lies before the end at 12 s, so the time asked is overruled and the clip starts at 12 s.
    EXPECT_TRUE(c.insert(early.Get(), 5 * kSec));
    EXPECT_EQ(Start(early.Get()), 12 * kSec);
    EXPECT_EQ(Stop(early.Get()), 12 * kSec + length);
    // 20 s is behind everything placed so far, so it is taken as asked and a gap stays before the
    // clip.
    EXPECT_TRUE(c.insert(late.Get(), 20 * kSec));
    EXPECT_EQ(Start(late.Get()), 20 * kSec);
    // The placed clip, the early one and the late one.
    EXPECT_EQ(Count(track.Get()), 3);
    // The first clip was there before the view: shown by the reload.
    service->RebuildTimelineRows();
    EXPECT_TRUE(RowsMatchTracks());
  }
}

TEST_F(TimelineInsertTest, MusicStartsWhereAskedWhateverTheTrackEnd) {
  BuildAdvanced();
  TComPtr<ITimelineObj> song = NewAudio("Short.mp3", 2);
  const TMediaTime length = Stop(song.Get()) - Start(song.Get());
  // The fixture's music covers 0 - 8 s and 10 - 16 s, so 3 s falls inside the first clip. Music
  // neither goes to the end nor avoids the overlap here.
  ASSERT_TRUE(service->InsertMusicObject(song.Get(), 3 * kSec));
  EXPECT_EQ(Start(song.Get()), 3 * kSec);
  EXPECT_EQ(Stop(song.Get()), 3 * kSec + length);
  // The song is the last element although it starts before the second one: this insert appends to
  // the list, so index order is not time order on this track.
  EXPECT_EQ(Element(Music().Get(), 2).Get(), song.Get());
  EXPECT_TRUE(RowsMatchTracks());
  // The voice row's clips look like voice.
  TComPtr<ITimelineObj> voice = NewAudio("Voice.wav", 3);
  // The fixture has one voice clip, at 5 - 8 s, hence two in the row afterwards.
  ASSERT_TRUE(service->InsertRecordObject(voice.Get(), 20 * kSec));
  EXPECT_EQ(Count(Mgr()->GetAudioRow(1).Get()), 2);
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineInsertTest, ZeroLengthSubtitleIsRefusedByBothFamilies) {
  BuildAdvanced();
  TComPtr<ITimelineObj> empty = NewSubtitle(u"", 0);
  // Makes sure that the helper really gives a subtitle without length; otherwise the refusals
  // below would prove nothing.
  ASSERT_EQ(Stop(empty.Get()), Start(empty.Get()));
  EXPECT_FALSE(service->InsertSubtitleObject(empty.Get(), 0, 30 * kSec));
  // At 2 s the play-head stands on the fixture's caption, at 30 s it is behind it. A drop is
  // placed differently in the two cases, so the refusal is checked in both.
  Mgr()->SetCursorTime(2 * kSec);
  EXPECT_FALSE(service->InsertSubtitleAt(empty.Get(), RowItem(Mgr()->GetSubtitleRow(0)).Get()));
  Mgr()->SetCursorTime(30 * kSec);
  EXPECT_FALSE(service->InsertSubtitleAt(empty.Get(), RowItem(Mgr()->GetSubtitleRow(0)).Get()));
  // Just the fixture's caption is left: a refused insert must not leave the element in the track.
  EXPECT_EQ(Count(doc->GetSubtitleTrack(ShowIndex(), 0).Get()), 1);
  EXPECT_TRUE(RowsMatchTracks());

  // A new caption of its own length is handed back once it is in.
  TComPtr<ISubtitle> caption;
  // The service makes the caption itself and hands it out through the second argument. The time
  // asked, 1 s, is before the track's end and so gives way to the append rule.
  ASSERT_TRUE(service->AddSubtitle(0, caption, 1 * kSec));
  ASSERT_TRUE(caption);
  EXPECT_EQ(Start(caption.As<ITimelineObj>().Get()), 5 * kSec);  // behind the caption at 2 - 5 s
  // The new caption is item 1, behind the fixture's, and comes out selected.
  EXPECT_TRUE(nvtls::IsSelected(Item(Mgr()->GetSubtitleRow(0).Get(), 1).Get()));
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineInsertTest, AudioFilesTheCodePageCannotHoldAreRefusedSilently) {
  BuildAdvanced();
  // 0xD800 is the first half of a surrogate pair. Without its second half it is no character, so
  // the path has no form in a code page.
  const UnicodeString broken = folder.WSub(u"media/a") + UnicodeString(1, char16_t(0xD800)) + u".mp3";
  EXPECT_FALSE(service->InsertAudioFile(broken, 0, 0));
  EXPECT_FALSE(service->InsertPresetAudioFile(broken, 0, 0));
  // A refusal is told by the return value alone; no message box may appear.
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Count(Music().Get()), 2);
  // A file that cannot be read: nothing either.
  EXPECT_FALSE(service->InsertAudioFile(folder.WSub("media/none.mp3"), 0, 0));
  EXPECT_TRUE(RowsMatchTracks());
}

// ---- Media on the main track ------------------------------------------------------------------------

TEST_F(TimelineInsertTest, NinthPhotoStartsANewRandomStyle) {
  // All eight slots are filled, so the ninth photo finds no room in the last style.
  TComPtr<IFlashSprite> full = NewStyle(8);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(full->AddPhoto(NewPhoto().Get()), S_OK);
  // Place writes to the document behind the view's back, so the main row has to be reloaded before
  // the service works on it.
  Place(MainTrack().Get(), full.As<ITimelineObj>().Get(), 0, 16);
  service->ReloadMainRow();

  TComPtr<ITimelineObj> ninth = NewPhoto();
  ASSERT_TRUE(service->InsertMediaObject(ninth.Get(), 5, 0));
  // The 5 handed to the insert is what arrives in randomStyles, and just once: one new style for
  // one photo.
  EXPECT_EQ(randomStyles, (std::vector<Integer>{5}));
  ASSERT_EQ(Count(MainTrack().Get()), 2);
  EXPECT_EQ(PhotosOf(StyleAt(1).Get()), (std::vector<ITimelineObj*>{ninth.Get()}));
  // The new style starts where the full one ends.
  EXPECT_EQ(Start(Element(MainTrack().Get(), 1).Get()), 16 * kSec);
  EXPECT_TRUE(RowsMatchTracks());
  // The tenth goes into the new style's free slot; the caller refreshes.
  ASSERT_TRUE(service->InsertMediaObject(NewPhoto().Get(), 5, 0));
  // Still one entry: a free slot in the last style is used before another style is asked for.
  EXPECT_EQ(randomStyles.size(), 1u);
  EXPECT_EQ(nvtls::PhotoCountOf(StyleAt(1).Get()), 2);
  // A photo that goes into an existing style leaves the number of items as it was, so the row
  // needs this refresh to show the filled slot.
  EXPECT_TRUE(service->UpdateMainTrack(1));
  EXPECT_TRUE(RowsMatchTracks());

  // Without a random style nothing is placed.
  SetCreateRandomStyleProc([](Integer, Integer, TComPtr<IFlashSprite>&) { return false; });
  // The second style holds two photos by now. These results go unchecked, as the inserts just use
  // up its free slots, so that the next photo depends on the hook that returns false.
  for (int i = 0; i < 3; ++i) service->InsertMediaObject(NewPhoto().Get(), 5, 0);
  EXPECT_FALSE(service->InsertMediaObject(NewPhoto().Get(), 5, 0));
  // Neither a half-made style nor a bare photo may be left on the track when the hook gives none.
  EXPECT_EQ(Count(MainTrack().Get()), 2);
}

TEST_F(TimelineInsertTest, AdvancedMediaGoBehindTheLastElement) {
  BuildAdvanced();
  // Element 4 is the last of the fixture's five. Its end is read before the insert, to compare
  // with the new photo's start.
  const TMediaTime end = Stop(Element(MainTrack().Get(), 4).Get());
  TComPtr<ITimelineObj> photo = NewPhoto();
  ASSERT_TRUE(service->InsertMediaObject(photo.Get(), 1, 0));
  EXPECT_EQ(Start(photo.Get()), end);
  EXPECT_TRUE(service->UpdateMainTrack(5));
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineInsertTest, MediaAreRefusedOutsideTheTwoModes) {
  BuildStandard();
  // Changed after the build, so the document is an ordinary standard one and the mode is the one
  // thing that differs.
  UserMode = 2;
  EXPECT_FALSE(service->InsertMediaObject(NewPhoto().Get(), 1, 0));
  // The last style has a free slot, as MediaFilesAreReportedOnceIn shows by filling it, so the
  // refusal comes from the mode and not from lack of room.
  EXPECT_EQ(nvtls::PhotoCountOf(StyleAt(2).Get()), 1);
  EXPECT_EQ(Count(MainTrack().Get()), 3);
}

TEST_F(TimelineInsertTest, MediaFilesAreReportedOnceIn) {
  BuildStandard();
  std::vector<UnicodeString> events;
  // The lambda holds a reference to the local vector; TearDown takes the hook out again.
  SetReportUsageProc([&](const UnicodeString& event, const UnicodeString&) { events.push_back(event); });
  ASSERT_TRUE(service->InsertMediaFile(Photo("new.png"), 1, 0));
  EXPECT_EQ(nvtls::PhotoCountOf(StyleAt(2).Get()), 2);
  EXPECT_FALSE(events.empty());
  // Emptied so that the check after the missing file sees that call's events alone.
  events.clear();
  EXPECT_FALSE(service->InsertMediaFile(folder.WSub("media/missing.png"), 1, 0));
  EXPECT_TRUE(events.empty());
}

TEST_F(TimelineInsertTest, PositionFamilyKeepsTheOrderGiven) {
  BuildStandard();
  // Past the end: appended like a single photo, into the last style's free slot.
  Integer position = 10, slot = 4;
  TComPtr<ITimelineObj> appended = NewPhoto();
  ASSERT_TRUE(service->InsertMediaObjectAt(appended.Get(), position, 1, slot));
  EXPECT_EQ(PhotosOf(StyleAt(2).Get()).back(), appended.Get());
  EXPECT_TRUE(randomStyles.empty());

  // Into slot 1 of the full first style: its last photo goes on to slot 0 of
  // the next style, which has room.
  const std::vector<ITimelineObj*> first = PhotosOf(StyleAt(0).Get()), second = PhotosOf(StyleAt(1).Get());
  position = 0;
  slot = 1;
  TComPtr<ITimelineObj> a = NewPhoto(), b = NewPhoto();
  ASSERT_TRUE(service->InsertMediaObjectAt(a.Get(), position, 1, slot));
  // The new photo takes slot 1 and first[1] moves to slot 2. That pushes first[2] out, and it
  // becomes slot 0 of the second style, ahead of the photos already there.
  EXPECT_EQ(PhotosOf(StyleAt(0).Get()), (std::vector<ITimelineObj*>{first[0], a.Get(), first[1]}));
  EXPECT_EQ(PhotosOf(StyleAt(1).Get()), (std::vector<ITimelineObj*>{first[2], second[0], second[1]}));
  // Position and slot are passed by reference and moved on to the place behind the new photo, here
  // from 0/1 to 0/2. A caller inserting several photos hands them back unchanged, which keeps the
  // photos in the order given.
  EXPECT_EQ(position, 0);
  EXPECT_EQ(slot, 2);
  // The next call takes the slot after it; the style's last slot moves on.
  ASSERT_TRUE(service->InsertMediaObjectAt(b.Get(), position, 1, slot));
  EXPECT_EQ(PhotosOf(StyleAt(0).Get()), (std::vector<ITimelineObj*>{first[0], a.Get(), b.Get()}));
  EXPECT_EQ(PhotosOf(StyleAt(1).Get()), (std::vector<ITimelineObj*>{first[1], first[2], second[0], second[1]}));
  // Slot 2 was the last of style 0, so the place moves to position 1 with slot -1, which names no
  // slot: the next photo belongs between the two styles.
  EXPECT_EQ(position, 1);
  EXPECT_EQ(slot, -1);

  // Behind a full style (slot -1): a new style at the position.
  position = 2;
  slot = -1;
  // The style before the position has to be full. With a free slot there, the photo would not need
  // a new style.
  ASSERT_EQ(nvtls::PhotoCountOf(StyleAt(1).Get()), 4);
  TComPtr<ITimelineObj> c = NewPhoto();
  ASSERT_TRUE(service->InsertMediaObjectAt(c.Get(), position, 3, slot));
  EXPECT_EQ(randomStyles, (std::vector<Integer>{3}));
  // The new style holds this photo alone and takes index 2; the style that stood there is now at
  // 3, which is also the position handed back.
  EXPECT_EQ(PhotosOf(StyleAt(2).Get()), (std::vector<ITimelineObj*>{c.Get()}));
  EXPECT_EQ(position, 3);
  // One refresh after all four inserts: bringing the main row up to date is the caller's part in
  // this family.
  EXPECT_TRUE(service->UpdateMainTrack(0));
  EXPECT_TRUE(RowsMatchTracks());
}

TEST_F(TimelineInsertTest, AdvancedPositionInsertsBeforeTheElement) {
  BuildAdvanced();
  // Held before the insert, because index 2 names the new photo afterwards.
  TComPtr<ITimelineObj> third = Element(MainTrack().Get(), 2);
  Integer position = 2, slot = -1;
  TComPtr<ITimelineObj> photo = NewPhoto();
  ASSERT_TRUE(service->InsertMediaObjectAt(photo.Get(), position, 1, slot));
  // Moved on behind the new photo, so that a next one would follow it rather than come before it.
  EXPECT_EQ(position, 3);
  EXPECT_EQ(Element(MainTrack().Get(), 2).Get(), photo.Get());
  EXPECT_EQ(Start(photo.Get()), 8 * kSec);
  EXPECT_TRUE(service->UpdateMainTrack(2));
  EXPECT_TRUE(RowsMatchTracks());
  // The element that stood at the position is pushed back and begins where the photo ends, without
  // a gap.
  EXPECT_EQ(Start(third.Get()), Stop(photo.Get()));
}

// ---- Drops at the play-head --------------------------------------------------------------------------

TEST_F(TimelineInsertTest, EffectDropInTheMiddlePushesTheLaterOnes) {
  BuildAdvanced();
  // Effects at 6 - 10 s (fixture) and 12 - 14 s.
  Place(Effects().Get(), NewEffect("Hearts.swf", 2).Get(), 12, 2);
  service->ReloadEffectRow();
  TComPtr<INVItemList> row = Mgr()->GetEffectRow(0);
  // Held before the drop, which shifts the indexes.
  TComPtr<ITimelineObj> snow = Element(Effects().Get(), 0), hearts = Element(Effects().Get(), 1);

  // 7 s is inside the first effect, which runs from 6 to 10 s.
  Mgr()->SetCursorTime(7 * kSec);
  TComPtr<ITimelineObj> dropped = NewEffect("Confetti.swf", 1);
  // Dropped on a clip of the row.
  ASSERT_TRUE(service->InsertEffectAt(dropped.Get(), Item(row.Get(), 0).Get()));
  // The drop comes before the clip under the play-head although that clip began earlier. It takes
  // 7 - 8 s, the first effect moves from 6 to 8 s and then ends at 12 s, so the one at 12 s still
  // fits behind it.
  EXPECT_EQ(Element(Effects().Get(), 0).Get(), dropped.Get());
  EXPECT_EQ(Start(dropped.Get()), 7 * kSec);
  EXPECT_EQ(Start(snow.Get()), 8 * kSec);
  EXPECT_GE(Start(hearts.Get()), Stop(snow.Get()));
  EXPECT_TRUE(RowsMatchTracks());

  // Past the last clip: appended at the play-head, on the row itself.
  Mgr()->SetCursorTime(30 * kSec);
  TComPtr<ITimelineObj> late = NewEffect("Bubbles.swf", 1);
  ASSERT_TRUE(service->InsertEffectAt(late.Get(), RowItem(row).Get()));
  EXPECT_EQ(Start(late.Get()), 30 * kSec);
  EXPECT_EQ(Element(Effects().Get(), 3).Get(), late.Get());
  EXPECT_TRUE(RowsMatchTracks());

  // A drop that names another row changes nothing.
  EXPECT_FALSE(service->InsertEffectAt(NewEffect("Snow.swf", 1).Get(), RowItem(Mgr()->GetClipArtRow(0)).Get()));
  EXPECT_FALSE(service->InsertEffectAt(NewEffect("Snow.swf", 1).Get(), nullptr));
  // Two effects from the start and the two drops that were accepted; the refused ones add nothing.
  EXPECT_EQ(Count(Effects().Get()), 4);
}

TEST_F(TimelineInsertTest, RowDropsOfEveryClipKind) {
  BuildAdvanced();
  // With this on, an audio drop can be drawn away from the play-head to the end of the clip before
  // it, as MusicClosesUpWithMoveLaterMusic shows. Off, one expected start fits all four kinds.
  MoveLaterMusic = false;
  // Early enough that the new clip has to come out as the first of its row, which is why item 0 is
  // looked at below.
  Mgr()->SetCursorTime(1 * kSec);
  const UnicodeString sound = folder.WSub("media/Song.mp3");
  struct Case {
    const char* name;
    std::function<bool()> drop;
    TComPtr<INVItemList> row;
  };
  const Case cases[] = {
      {"clip art", [&] { return service->InsertClipArtAt(NewClipArt("Sun.swf", 1).Get(),
                                                         RowItem(Mgr()->GetClipArtRow(0)).Get()); },
       Mgr()->GetClipArtRow(0)},
      {"subtitle", [&] { return service->InsertSubtitleAt(NewSubtitle(u"Hi", 1).Get(),
                                                          RowItem(Mgr()->GetSubtitleRow(0)).Get()); },
       Mgr()->GetSubtitleRow(0)},
      {"voice", [&] { return service->InsertAudioFileAt(sound, RowItem(Mgr()->GetAudioRow(1)).Get()); },
       Mgr()->GetAudioRow(1)},
      {"preset audio", [&] { return service->InsertPresetAudioAt(sound, RowItem(Mgr()->GetPresetAudioRow(0)).Get(),
                                                                 0, 0, 0); },
       Mgr()->GetPresetAudioRow(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted in the view's row and not in the track: the drop has to show its clip without a
    // reload by the caller.
    const Integer before = Count(c.row.Get());
    EXPECT_TRUE(c.drop());
    EXPECT_EQ(Count(c.row.Get()), before + 1);
    EXPECT_EQ(TNVTimeLineMgr::GetItemStart(Item(c.row.Get(), 0).Get()), 1 * kSec);
    EXPECT_TRUE(RowsMatchTracks());
  }
}

TEST_F(TimelineInsertTest, MusicClosesUpWithMoveLaterMusic) {
  BuildAdvanced();
  // Music at 0 - 8 s and 10 - 16 s.
  TComPtr<INVItemList> row = Mgr()->GetAudioRow(0);
  const UnicodeString file = folder.WSub("media/Tune.mp3");
  // The cases run on one document, so each meets the clips of those before it. An index of -1
  // means the last element, whatever the count is by then.
  struct Case {
    const char* name;
    bool moveLater;
    double cursor;
    Integer index;
    double start;
  };
  // Asked at 20 s, the first clip is drawn back to 16 s, where the music ends. Asked at 9 s, the
  // second goes between the clips and is drawn back to 8 s. With packing off, the third stays at
  // 30 s.
  for (const Case& c : {Case{"past the last clip", true, 20, 2, 16}, Case{"between clips", true, 9, 1, 8},
                        Case{"past the last clip, free", false, 30, -1, 30}}) {
    SCOPED_TRACE(c.name);
    MoveLaterMusic = c.moveLater;
    Mgr()->SetCursorTime(pmtest::Sec(c.cursor));
    ASSERT_TRUE(service->InsertAudioFileAt(file, RowItem(row).Get()));
    const Integer index = c.index < 0 ? Count(Music().Get()) - 1 : c.index;
    EXPECT_EQ(Start(Element(Music().Get(), index).Get()), pmtest::Sec(c.start));
    // Nothing overlaps after the packing.
    for (Integer i = 1; i < Count(Music().Get()); ++i)
      EXPECT_GE(Start(Element(Music().Get(), i).Get()), Stop(Element(Music().Get(), i - 1).Get())) << i;
    EXPECT_TRUE(RowsMatchTracks());
  }
}

TEST_F(TimelineInsertTest, RecordingsAreInsertedNotReplacing) {
  BuildAdvanced();
  TComPtr<ITimelineTrack> voice = doc->GetAudioTrack(ShowIndex(), 1);
  TComPtr<ITimelineObj> old = Element(voice.Get(), 0);  // 5 - 8 s
  TComPtr<ITimelineObj> take = NewAudio("Take.wav", 1);
  // The take lies wholly inside the old clip at 5 - 8 s, where a replacing insert would have to
  // cut or remove that clip.
  take->SetTimes(6 * kSec, 7 * kSec);
  ASSERT_TRUE(service->InsertRecordedAudio(take.Get(), 6 * kSec));
  EXPECT_EQ(Count(voice.Get()), 2);
  // The take is put before the clip it fell on, and both remain in the track.
  EXPECT_EQ(Element(voice.Get(), 0).Get(), take.Get());
  EXPECT_EQ(Element(voice.Get(), 1).Get(), old.Get());
  // The recorder shows the row again.
  EXPECT_EQ(Count(Mgr()->GetAudioRow(1).Get()), 1);
  // An insert among existing clips changes the document alone, so the row still had one item; the
  // caller has to reload it.
  service->ReloadRecordRow();
  EXPECT_TRUE(RowsMatchTracks());
  // Past the last clip: appended and shown at once.
  TComPtr<ITimelineObj> later = NewAudio("Take.wav", 1);
  ASSERT_TRUE(service->InsertRecordedAudio(later.Get(), 20 * kSec));
  EXPECT_EQ(Start(later.Get()), 20 * kSec);
  EXPECT_TRUE(RowsMatchTracks());
}

}  // namespace
