// The element model: range operations over the tracks of a slideshow,
// layout of the main track, positions by time, styles and their slots,
// moves, clones and what tracks accept.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ModelTestSupport.h"

using namespace pmtest;
using pm::TModelModule;

namespace {

// Picks a group through a pointer to one of the slideshow's getters, so a single helper serves
// caption, audio, overlay and main tracks. The index counts within the group: TShow takes audio
// track 0 for the music and overlay track 1 for the clip art.
TComPtr<ITimelineTrack> TrackOf(ITimeline* slideshow, HRESULT (ITimeline::*group)(ITrackGroup**), int index) {
  TComPtr<ITrackGroup> g;
  (slideshow->*group)(g.Put());
  TComPtr<ITimelineTrack> track;
  g->GetTrack(index, track.Put());
  return track;
}

// Takes plain seconds and converts them with Sec. The element comes back on no track yet, so a
// test can add it, offer it to a track that refuses it, or put it into a style.
TComPtr<ITimelineObj> Element(const GUID& clsid, const char16_t* tag, double start, double stop) {
  auto e = Make<ITimelineObj>(TModelModule::AVElement, clsid);
  e->SetTag(tag);
  e->SetTimes(Sec(start), Sec(stop));
  return e;
}

// "tag start-stop" of each element of the track, in order (seconds).
std::string Describe(ITimelineTrack* track) {
  std::string text;
  Integer count = 0;
  track->GetCount(&count);
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> e;
    track->GetItem(i, e.Put());
    WideString tag;
    TMediaTime start = 0, stop = 0;
    e->GetTag(&tag);
    e->GetTimes(&start, &stop);
    if (!text.empty()) text += ' ';
    // Media times run at 10,000,000 units a second. The whole-number division by 1000000 leaves
    // tenths of a second and drops anything finer. Cutting the text to four characters gives
    // "4.00" below ten seconds but "12.0" from ten on, which is why the expected strings mix one
    // and two decimals.
    text += UTF8Encode(tag) + std::to_string(start / 1000000 / 10.0).substr(0, 4) + "-" +
            std::to_string(stop / 1000000 / 10.0).substr(0, 4);
  }
  return text;
}

// A slideshow with three captions, a music clip over all of them and a clip
// art reaching across the first caption's end.
struct TShow {
  // Members are initialised in the order they are declared, so the slideshow has to stay above the
  // tracks fetched from it.
  TComPtr<ITimeline> Slideshow = Make<ITimeline>(TModelModule::EditService, CLSID_Timeline);
  TComPtr<ITimelineTrack> Captions = TrackOf(Slideshow.Get(), &ITimeline::GetSubtitleGroup, 0);
  TComPtr<ITimelineTrack> Music = TrackOf(Slideshow.Get(), &ITimeline::GetAudioGroup, 0);
  TComPtr<ITimelineTrack> ClipArt = TrackOf(Slideshow.Get(), &ITimeline::GetOverlayGroup, 1);
  TComPtr<ITimelineTrack> Main = TrackOf(Slideshow.Get(), &ITimeline::GetMainGroup, 0);

  TShow() {
    Captions->Add(Element(CLSID_Subtitle, u"A", 0, 4).Get());
    Captions->Add(Element(CLSID_Subtitle, u"B", 4, 8).Get());
    Captions->Add(Element(CLSID_Subtitle, u"C", 8, 12).Get());
    Music->Add(Element(CLSID_AudioMedia, u"M", 0, 12).Get());
    ClipArt->Add(Element(CLSID_ClipArtObject, u"X", 2, 6).Get());
    // All three photos are made for 0-4 s and only the Relayout call below puts them end to end: P
    // 0-4, Q 4-8, R 8-12. The other tracks keep the times their elements were given.
    for (const char16_t* tag : {u"P", u"Q", u"R"}) Main->Add(Element(CLSID_PhotoMedia, tag, 0, 4).Get());
    Main->Relayout(0);
  }
  // Tracks are joined in a fixed order: captions, music, clip art, main. An empty track adds no
  // text but keeps its separator, so a case that empties the clip art track expects a string
  // ending in "| ".
  std::string State() const {
    return Describe(Captions.Get()) + " | " + Describe(Music.Get()) + " | " + Describe(ClipArt.Get()) + " | " +
           Describe(Main.Get());
  }
};

// Expected covers the captions, music and clip art only. The test appends the main track's text
// itself, as it is the same for each case.
struct TRangeCase {
  const char* Name;
  std::function<HRESULT(ITimeline*)> Operation;
  const char* Expected;
};

}  // namespace

// Range edits use half-open logic. InsertRange at 4 for 2 s leaves A, which ends at 4, moves B,
// which starts there, from 4-8 to 6-10, and stretches X, which straddles the point, from 2-6 to
// 2-8. RemoveRange 2-6 trims A to 0-2, keeps the last 2 s of B as 2-4 and drops X, which lay
// wholly inside.
TEST(RangeOperations, ActOnEveryTrackButTheMainOne) {
  const char* main = "P0.00-4.00 Q4.00-8.00 R8.00-12.0";
  // A move takes its target first, counted after the source is taken out: moving 0-4 to 8 leaves 8
  // s of captions, so A lands at 8-12, while X loses its head and ends up at 0-2. Resizing scales
  // a partial overlap: X covers 2 s of the 4 s clip at 4, so when the clip becomes 6 s long X
  // covers 3 s of it and ends at 7.
  const TRangeCase cases[] = {
      {"insert opens a gap, straddling elements stretch", [](ITimeline* s) { return s->InsertRange(Sec(4), Sec(2)); },
       "A0.00-4.00 B6.00-10.0 C10.0-14.0 | M0.00-14.0 | X2.00-8.00"},
      {"insert at an element's start moves it", [](ITimeline* s) { return s->InsertRange(0, Sec(1)); },
       "A1.00-5.00 B5.00-9.00 C9.00-13.0 | M1.00-13.0 | X3.00-7.00"},
      {"insert at the end leaves what ends there", [](ITimeline* s) { return s->InsertRange(Sec(12), Sec(3)); },
       "A0.00-4.00 B4.00-8.00 C8.00-12.0 | M0.00-12.0 | X2.00-6.00"},
      {"remove closes the gap and cuts tails", [](ITimeline* s) { return s->RemoveRange(Sec(4), Sec(8)); },
       "A0.00-4.00 C4.00-8.00 | M0.00-8.00 | X2.00-4.00"},
      {"remove cuts heads, drops what lay inside", [](ITimeline* s) { return s->RemoveRange(Sec(2), Sec(6)); },
       "A0.00-2.00 B2.00-4.00 C4.00-8.00 | M0.00-8.00 | "},
      {"move to the end", [](ITimeline* s) { return s->MoveRange(Sec(8), 0, Sec(4)); },
       "B0.00-4.00 C4.00-8.00 A8.00-12.0 | M0.00-12.0 | X0.00-2.00"},
      {"move to the front (to before from)", [](ITimeline* s) { return s->MoveRange(0, Sec(8), Sec(12)); },
       "C0.00-4.00 A4.00-8.00 B8.00-12.0 | M0.00-12.0 | X6.00-10.0"},
      {"move a photo range that grows", [](ITimeline* s) { return s->MovePhotoRange(Sec(8), Sec(14), 0, Sec(4)); },
       "B0.00-4.00 C4.00-8.00 A8.00-14.0 | M0.00-14.0 | X0.00-2.00"},
      {"resize stretches what covers the clip", [](ITimeline* s) { return s->ResizeRange(Sec(4), Sec(4), Sec(6)); },
       "A0.00-4.00 B4.00-10.0 C10.0-14.0 | M0.00-14.0 | X2.00-7.00"},
      {"resize to nothing drops what lay inside", [](ITimeline* s) { return s->ResizeRange(Sec(4), Sec(4), 0); },
       "A0.00-4.00 C4.00-8.00 | M0.00-8.00 | X2.00-4.00"},
  };
  for (const TRangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case edits a fresh slideshow, because the expected strings all start from the same
    // layout.
    TShow show;
    EXPECT_EQ(c.Operation(show.Slideshow.Get()), S_OK);
    EXPECT_EQ(show.State(), std::string(c.Expected) + " | " + main);
  }
}

// Three kinds of bad input: a range that stops before it starts, a negative length, and a backward
// target range whose source range is valid. Comparing the whole state afterwards shows that a
// refused call leaves no partial edit on any of the four tracks.
TEST(RangeOperations, RefuseBackwardRangesAndLeaveTheTracks) {
  TShow show;
  const std::string before = show.State();
  EXPECT_EQ(show.Slideshow->RemoveRange(Sec(8), Sec(4)), E_INVALIDARG);
  EXPECT_EQ(show.Slideshow->InsertRange(Sec(1), -Sec(1)), E_INVALIDARG);
  EXPECT_EQ(show.Slideshow->MovePhotoRange(Sec(2), Sec(1), 0, Sec(4)), E_INVALIDARG);
  EXPECT_EQ(show.State(), before);
}

TEST(RangeOperations, OnOneTrackActOnThatTrackAlone) {
  TShow show;
  // The same insert made on the slideshow would also push the music to 1-13. Called on the track,
  // it shifts the captions only.
  EXPECT_EQ(show.Captions->InsertRange(0, Sec(1)), S_OK);
  EXPECT_EQ(Describe(show.Captions.Get()), "A1.00-5.00 B5.00-9.00 C9.00-13.0");
  EXPECT_EQ(Describe(show.Music.Get()), "M0.00-12.0");
}

TEST(MainTrack, RelayoutOverlapsTransitionLeadIns) {
  TShow show;
  auto transitionOf = [&](int index) {
    TComPtr<ITimelineObj> e;
    show.Main->GetItem(index, e.Put());
    return e.As<ITransition>();
  };
  // P gets a lead-in too, yet stays at 0 because no photo precedes it to overlap.
  for (int i : {0, 1, 2}) {
    transitionOf(i)->SetTransition(WordTrue);
    transitionOf(i)->SetLeadIn(Sec(1));
  }
  transitionOf(2)->SetLeadIn(Sec(9));  // more than the photo before it: limited to it
  EXPECT_EQ(show.Main->Relayout(0), S_OK);
  // Each photo starts at the end of the one before, less its own lead-in. Q starts at 4 - 1 = 3
  // and ends at 7. R asks for 9 s but may overlap no more than Q's 4 s, so it starts at 7 - 4 = 3.
  EXPECT_EQ(Describe(show.Main.Get()), "P0.00-4.00 Q3.00-7.00 R3.00-7.00");

  transitionOf(2)->SetLeadIn(Sec(2));
  transitionOf(1)->SetTransition(WordFalse);  // no transition, no overlap
  EXPECT_EQ(show.Main->Relayout(2), S_OK);    // only from R on
  // R now starts at 7 - 2 = 5. Q still stands at 3 although its transition is off, because the
  // layout began at index 2 and took the earlier positions as they were.
  EXPECT_EQ(Describe(show.Main.Get()), "P0.00-4.00 Q3.00-7.00 R5.00-9.00");
  // Update lays out the whole track, so Q finally loses its overlap and moves to 4, and R follows
  // to 8 - 2 = 6.
  EXPECT_EQ(show.Main->Update(), S_OK);
  EXPECT_EQ(Describe(show.Main.Get()), "P0.00-4.00 Q4.00-8.00 R6.00-10.0");
  TMediaTime duration = 0;
  show.Slideshow->GetDuration(&duration);
  // The duration is where the last photo ends, not the 12 s the three photo lengths add up to.
  EXPECT_EQ(duration, Sec(10));

  // A longer transition with the trim flag keeps the rest of the photo.
  transitionOf(1)->SetTrimFlag(WordTrue);
  // The trim flag is already on when the length changes. Q then grows from 4 s to 5 s through this
  // call alone, with no layout between it and the check.
  transitionOf(1)->SetLength(Sec(3));
  TComPtr<ITimelineObj> q;
  show.Main->GetItem(1, q.Put());
  TMediaTime length = 0;
  q->GetDuration(&length);
  EXPECT_EQ(length, Sec(5));
}

TEST(MainTrack, IndexAtTimeFindsCoveringOrNextElement) {
  TShow show;
  // The photos are added with chosen times and no Relayout follows, since that would close the gap
  // at 4-6 and the overlap at 9-10 that the cases depend on.
  show.Main->Clear();
  show.Main->Add(Element(CLSID_PhotoMedia, u"P", 0, 4).Get());
  show.Main->Add(Element(CLSID_PhotoMedia, u"Q", 6, 10).Get());
  show.Main->Add(Element(CLSID_PhotoMedia, u"R", 9, 12).Get());
  struct {
    double Time;
    // The first element that ends after the given time. An element's end no longer belongs to it,
    // so 4 already skips P and yields Q, which starts only at 6. From 12 on nothing is left and
    // the index is -1.
    Integer Index;
    // Differs from Index in two ways: a gap gives nothing instead of the next element, and where
    // two elements overlap the later one wins. At 9.5 both Q and R cover the time, so Index is 1
    // and Covering is 2.
    Integer Covering;  // -1: none
  } cases[] = {{0, 0, 0}, {3.9, 0, 0}, {4, 1, -1}, {5, 1, -1}, {9.5, 1, 2}, {12, -1, -1}, {20, -1, -1}};
  for (auto c : cases) {
    SCOPED_TRACE(c.Time);
    // Starts at a value no case expects, so a call that succeeds without writing the index fails
    // the check.
    Integer index = 99;
    EXPECT_EQ(show.Main->IndexAtTime(Sec(c.Time), &index), S_OK);
    EXPECT_EQ(index, c.Index);
    TComPtr<ITimelineObj> at, covering, expected;
    show.Main->GetItemAtTime(Sec(c.Time), at.Put());
    show.Main->GetCoveringItem(Sec(c.Time), covering.Put());
    show.Main->GetItem(c.Index, expected.Put());
    EXPECT_EQ(at.Get(), expected.Get());
    if (c.Covering < 0) {
      EXPECT_FALSE(covering);
    } else {
      TComPtr<ITimelineObj> want;
      show.Main->GetItem(c.Covering, want.Put());
      EXPECT_EQ(covering.Get(), want.Get());
    }
  }
}

TEST(Tracks, MoveCountsTheTargetBeforeTheElementIsTakenOut) {
  const struct {
    // To names the gap in front of an element in the order before the move, with 4 meaning the end
    // of four elements. Moving 1 to 4 gives ACDB, and moving 1 to 2 changes nothing, as B already
    // stands before C. From must name an existing element, so 4 is refused there, and 5 is refused
    // as a target.
    Integer To, From;
    const char* Order;
    HRESULT Result;
  } cases[] = {{0, 2, "CABD", S_OK},   {4, 1, "ACDB", S_OK},          {2, 1, "ABCD", S_OK},
               {3, 0, "BCAD", S_OK},   {5, 0, "ABCD", E_INVALIDARG}, {0, 4, "ABCD", E_INVALIDARG}};
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.To) + " <- " + std::to_string(c.From));
    TShow show;
    show.Captions->Add(Element(CLSID_Subtitle, u"D", 12, 16).Get());
    EXPECT_EQ(show.Captions->Move(c.To, c.From), c.Result);
    std::string order;
    for (Integer i = 0; i < 4; ++i) {
      TComPtr<ITimelineObj> e;
      show.Captions->GetItem(i, e.Put());
      WideString tag;
      e->GetTag(&tag);
      order += UTF8Encode(tag);
    }
    EXPECT_EQ(order, c.Order);
  }
}

TEST(Tracks, AcceptOnlyTheirKindAndOneTrackPerElement) {
  TShow show;
  auto caption = Element(CLSID_Subtitle, u"S", 0, 1);
  EXPECT_EQ(show.Main->Add(caption.Get()), E_INVALIDARG);
  EXPECT_EQ(show.Music->Add(caption.Get()), E_INVALIDARG);
  // The track holds three captions, so 9 lies past its end. The refusals up to here leave the
  // caption unplaced, which is why the next insert can succeed.
  EXPECT_EQ(show.Captions->InsertAt(9, caption.Get()), E_INVALIDARG);
  EXPECT_EQ(show.Captions->InsertAt(1, caption.Get()), S_OK);
  EXPECT_EQ(caption->IsPlaced(), S_OK);
  TComPtr<ITrackGroup> subtitles;
  show.Slideshow->GetSubtitleGroup(subtitles.Put());
  TComPtr<ITimelineTrack> second;
  ASSERT_EQ(subtitles->AddTrack(second.Put()), S_OK);
  EXPECT_EQ(second->Add(caption.Get()), E_INVALIDARG);  // already on a track
  TComPtr<ITimelineObj> taken;
  // Removing hands back the very object that was inserted and frees it from its track, after which
  // it no longer counts as placed.
  EXPECT_EQ(show.Captions->RemoveAt(1, taken.Put()), S_OK);
  EXPECT_EQ(taken.Get(), caption.Get());
  EXPECT_EQ(caption->IsPlaced(), S_FALSE);
  TComPtr<ITimelineObj> none;
  // Three captions remain, at 0 to 2. Asking past the end is answered with S_FALSE and an empty
  // pointer, not with an error code.
  EXPECT_EQ(show.Captions->GetItem(3, none.Put()), S_FALSE);
  EXPECT_FALSE(none);
}

namespace {

struct TStyleFixture {
  // The folder is declared before File, whose path is built from it, and lasts as long as the
  // fixture, so tests can write further style files into it.
  TTempFolder Dir{"lumivo-model"};
  UnicodeString File = Dir.WSub(u"Three.swf");
  TComPtr<IFlashSprite> Style = Make<IFlashSprite>(TModelModule::AVElement, CLSID_FlashSprite);
  std::vector<TComPtr<ITimelineObj>> Photos;

  TStyleFixture() {
    // A 12 s style with three slots, the last two overlapping from 8 to 8.5 s. There is one photo
    // more than there are slots, so that a full style can be tested.
    WriteStyleFile(File, 12, {{0, 4}, {4, 8.5}, {8, 12}});
    // EXPECT is used because the fatal ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_EQ(Style->Load(File), S_OK);
    for (const char16_t* tag : {u"p0", u"p1", u"p2", u"p3"}) Photos.push_back(Element(CLSID_PhotoMedia, tag, 0, 4));
  }
  // Prints times in tenths of a second, so 8.5 s reads as 85, and leaves a space after each photo,
  // the last included. Only filled slots are listed.
  std::string Slots() const {
    std::string text;
    Integer count = 0;
    Style->GetPhotoCount(&count);
    for (Integer i = 0; i < count; ++i) {
      TComPtr<ITimelineObj> photo;
      Style->GetPhoto(i, photo.Put());
      WideString tag;
      TMediaTime start, stop;
      photo->GetTag(&tag);
      photo->GetTimes(&start, &stop);
      text += UTF8Encode(tag) + "@" + std::to_string(start / 1000000) + "-" + std::to_string(stop / 1000000) + " ";
    }
    return text;
  }
};

}  // namespace

TEST(Styles, SlotsShiftWhenPhotosGoInMoveAndComeOut) {
  TStyleFixture f;
  Integer slots = 0;
  f.Style->GetSlotCount(&slots);
  EXPECT_EQ(slots, 3);
  // Photos fill the slots from the first one and take over the slot's times: p2 was made for 0-4
  // but reads 4-8.5 in the second slot. Inserting at 0 pushes both on by a slot.
  EXPECT_EQ(f.Style->AddPhoto(f.Photos[1].Get()), S_OK);
  EXPECT_EQ(f.Style->AddPhoto(f.Photos[2].Get()), S_OK);
  EXPECT_EQ(f.Slots(), "p1@0-40 p2@40-85 ");
  EXPECT_EQ(f.Style->InsertPhoto(0, f.Photos[0].Get()), S_OK);
  EXPECT_EQ(f.Slots(), "p0@0-40 p1@40-85 p2@80-120 ");
  EXPECT_EQ(f.Style->InsertPhoto(0, f.Photos[3].Get()), E_FAIL);  // no free slot
  // The target comes first and is the photo's final index, unlike Move on a track: p0 goes from 0
  // to 2 and ends up last, behind p1 and p2.
  EXPECT_EQ(f.Style->MovePhoto(2, 0, -1), S_OK);
  EXPECT_EQ(f.Slots(), "p1@0-40 p2@40-85 p0@80-120 ");
  TComPtr<ITimelineObj> taken;
  EXPECT_EQ(f.Style->TakePhoto(0, taken.Put()), S_OK);
  EXPECT_EQ(taken.Get(), f.Photos[1].Get());
  EXPECT_EQ(taken->IsPlaced(), S_FALSE);
  EXPECT_EQ(f.Slots(), "p2@0-40 p0@40-85 ");
  TComPtr<ITimelineObj> free;
  // A free slot is a valid index, so the call succeeds and hands back an empty pointer. Slot times
  // can be read whether or not a photo is there.
  EXPECT_EQ(f.Style->GetPhoto(2, free.Put()), S_OK);
  EXPECT_FALSE(free);
  TMediaTime start = 0, stop = 0;
  EXPECT_EQ(f.Style->GetSlotTime(1, &start, &stop), S_OK);
  EXPECT_EQ(stop, Sec(8.5));

  // On a track the style places its photos on the timeline, scaled with it.
  auto style = f.Style.As<ITimelineObj>();
  // The 12 s style is stretched over 24 s from 10 on, so slot times double and shift by 10. The
  // slot 4-8.5 becomes 18-27, printed as 180-270.
  style->SetTimes(Sec(10), Sec(34));
  EXPECT_EQ(f.Slots(), "p2@100-180 p0@180-270 ");
}

TEST(Styles, MissingFileAndEmptyStyle) {
  TStyleFixture f;
  EXPECT_EQ(f.Style->Load(f.Dir.WSub(u"Absent.swf")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The slot runs to 9 although the style lasts only 4.
  WriteBytes(f.Dir.WSub(u"Broken.swf"), "<style version=\"1\" duration=\"4\"><slot start=\"3\" stop=\"9\"/></style>");
  EXPECT_EQ(f.Style->Load(f.Dir.WSub(u"Broken.swf")), E_FAIL);
  WideString file;
  f.Style->GetFile(&file);
  EXPECT_EQ(file, f.File);  // unchanged
  // This file is never written to the folder either, yet loading it succeeds and gives the empty
  // style, whereas Absent.swf above is reported as not found.
  EXPECT_EQ(f.Style->Load(f.Dir.WSub(u"None.swf")), S_OK);  // built in when not installed
  WordBool empty = 0;
  f.Style->IsEmptyStyle(&empty);
  EXPECT_EQ(empty, WordTrue);
}

TEST(Styles, MediaListMovesPhotosThroughTheSlots) {
  TStyleFixture f;
  WriteStyleFile(f.Dir.WSub(u"Two.swf"), 8, {{0, 4}, {4, 8}});
  TShow show;
  show.Main->Clear();
  std::vector<TComPtr<IFlashSprite>> styles;
  for (int s = 0; s < 2; ++s) {
    styles.push_back(Make<IFlashSprite>(TModelModule::AVElement, CLSID_FlashSprite));
    styles[s]->Load(f.Dir.WSub(u"Two.swf"));
    // The first style gets p0 and p1, the second p2 and p3.
    styles[s]->AddPhoto(f.Photos[2 * s].Get());
    styles[s]->AddPhoto(f.Photos[2 * s + 1].Get());
    show.Main->Add(styles[s].As<ITimelineObj>().Get());
  }
  show.Main->Relayout(0);
  TComPtr<IMediaList> list;
  // The media list shows the photos inside the styles as one flat row, so it counts 4 while the
  // track itself holds 2 elements.
  show.Main.As<IMainTrack>()->GetMediaList(list.Put());
  Integer count = 0;
  list->GetCount(&count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(list->Move(0, 3), S_OK);  // the last photo to the front
  std::string order;
  for (Integer i = 0; i < 4; ++i) {
    TComPtr<ITimelineObj> photo;
    list->GetItem(i, photo.Put());
    WideString tag;
    TMediaTime start, stop;
    photo->GetTag(&tag);
    photo->GetTimes(&start, &stop);
    order += UTF8Encode(tag) + "@" + std::to_string(start / 10000000) + " ";
  }
  // With p3 in front, each photo shifts one slot and p1 crosses from the first style into the
  // second, starting at 8 s. Both styles stay full, as the count below confirms for the first.
  EXPECT_EQ(order, "p3@0 p0@4 p1@8 p2@12 ");
  Integer inFirst = 0;
  styles[0]->GetPhotoCount(&inFirst);
  EXPECT_EQ(inFirst, 2);
}

TEST(Clone, GivesAnIndependentCopy) {
  TStyleFixture f;
  auto photo = f.Photos[0];
  auto caption = Make<ISubtitle>(TModelModule::AVElement, CLSID_Subtitle);
  caption->SetText(u"Hello");
  photo.As<IPhoto>()->SetCaption(caption.Get());
  photo.As<ITransition>()->SetTransition(WordTrue);
  photo.As<ITransition>()->SetTransitionID(u"Fade");
  // The photo is placed in a style before it is cloned, so the check on the copy shows that
  // placement is not carried over.
  f.Style->AddPhoto(photo.Get());

  TComPtr<ITimelineObj> copy;
  ASSERT_EQ(photo->Clone(copy.Put()), S_OK);
  EXPECT_NE(copy.Get(), photo.Get());
  EXPECT_EQ(copy->IsPlaced(), S_FALSE);
  TComPtr<ISubtitle> copiedCaption;
  copy.As<IPhoto>()->GetCaption(copiedCaption.Put());
  ASSERT_TRUE(copiedCaption);
  EXPECT_NE(copiedCaption.Get(), caption.Get());
  // Changes the copy's caption, transition and times, then reads the original back. A shared
  // caption object would show "Changed" there.
  copiedCaption->SetText(u"Changed");
  copy.As<ITransition>()->SetTransitionID(u"Wipe");
  copy->SetTimes(Sec(50), Sec(60));
  WideString text, id;
  caption->GetText(&text);
  photo.As<ITransition>()->GetTransitionID(&id);
  EXPECT_EQ(text, u"Hello");
  EXPECT_EQ(id, u"Fade");
  TMediaTime start, stop;
  photo->GetTimes(&start, &stop);
  EXPECT_EQ(stop, Sec(4));

  TComPtr<ITimelineObj> styleCopy;
  f.Style.As<ITimelineObj>()->Clone(styleCopy.Put());
  TComPtr<ITimelineObj> first;
  // Cloning a style clones its photos as well: the one taken out of the copy is a different
  // object, and the original style still holds its own.
  styleCopy.As<IFlashSprite>()->TakePhoto(0, first.Put());
  EXPECT_NE(first.Get(), photo.Get());
  Integer count = 0;
  f.Style->GetPhotoCount(&count);
  EXPECT_EQ(count, 1);
}

TEST(RangeOperations, LeaveTheMusicWhileTheProjectDoesNotSynchroniseIt) {
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  doc->New(u"");
  doc->SetMusicSynchronize(WordFalse);
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  TComPtr<ITimeline> show;
  // The slideshow is created by the document's manager and appended to it, because the music
  // setting and the shortest length are the document's and reach its slideshows that way.
  manager->CreateSlideshow(show.Put());
  manager->Append(show.Get());
  auto music = TrackOf(show.Get(), &ITimeline::GetAudioGroup, 0);
  auto voice = TrackOf(show.Get(), &ITimeline::GetAudioGroup, 1);
  music->Add(Element(CLSID_AudioMedia, u"M", 2, 6).Get());
  voice->Add(Element(CLSID_AudioMedia, u"V", 2, 6).Get());
  EXPECT_EQ(show->InsertRange(0, Sec(1)), S_OK);
  EXPECT_EQ(Describe(music.Get()), "M2.00-6.00");
  // Both tracks belong to the audio group, but the setting holds back only track 0, the music. The
  // voice on track 1 moves with the insert either way.
  EXPECT_EQ(Describe(voice.Get()), "V3.00-7.00");
  doc->SetMusicSynchronize(WordTrue);
  EXPECT_EQ(show->InsertRange(0, Sec(1)), S_OK);
  EXPECT_EQ(Describe(music.Get()), "M3.00-7.00");

  // The document's shortest length holds for elements in its slideshows.
  doc.As<IDocumentOptions>()->SetMinimumLength(Sec(0.2));
  TComPtr<ITimelineObj> clip;
  voice->GetItem(0, clip.Put());
  // A span of 0.05 s is lengthened to the 0.2 s minimum, not refused. S_FALSE, still a success
  // code, tells the caller that the times were adjusted.
  EXPECT_EQ(clip->SetTimes(Sec(1), Sec(1.05)), S_FALSE);
  TMediaTime length = 0;
  clip->GetDuration(&length);
  EXPECT_EQ(length, Sec(0.2));
}

TEST(Titles, RunForTheirOwnLengthPlusTheirCaption) {
  auto title = Make<IIntroCredit>(TModelModule::EditService, CLSID_IntroCredit);
  auto caption = Make<ISubtitle>(TModelModule::AVElement, CLSID_Subtitle);
  caption->SetText(u"Our trip");  // 8 characters: 2 s + 8 x 50 ms
  caption->SetEffect(u"<effect name=\"Fly\" length=\"10000000\"/>");
  title->SetTitleLength(Sec(3));
  title->SetCaption(caption.Get());
  TMediaTime start = -1, stop = -1;
  title.As<ITimelineObj>()->GetTimes(&start, &stop);
  EXPECT_EQ(start, 0);
  // Title 3 s, effect 1 s (10,000,000 units), and 2.4 s for the text make 6.4 s.
  EXPECT_EQ(stop, Sec(3 + 1 + 2 + 0.4));
  // The title works out its times from the caption as it is now, with no need to set it again.
  // Without text both the 2 s base and the time per character fall away, leaving 3 s plus the 1 s
  // effect.
  caption->SetText(u"");
  title.As<ITimelineObj>()->GetTimes(&start, &stop);
  EXPECT_EQ(stop, Sec(4));
  EXPECT_EQ(caption->SetEffect(u"<glow/>"), E_INVALIDARG);
  auto show = Make<ITimeline>(TModelModule::EditService, CLSID_Timeline);
  EXPECT_EQ(show->SetIntro(title.Get()), S_OK);
  TComPtr<IIntroCredit> intro;
  show->GetIntro(intro.Put());
  EXPECT_EQ(intro.Get(), title.Get());
}

// The player and the movie maker take slideshows and menu pages as
// ITimelineObj and read their length from it.
TEST(Sources, AnswerTimelineObjWithTheirDuration) {
  TShow show;
  auto source = show.Slideshow.As<ITimelineObj>();
  ASSERT_TRUE(source);
  // Values start at -1 so that a start of 0 can only come from the call.
  TMediaTime duration = -1, start = -1, stop = -1, whole = -1;
  ASSERT_EQ(source->GetDuration(&duration), S_OK);
  show.Slideshow->GetDuration(&whole);
  EXPECT_EQ(duration, whole);
  EXPECT_EQ(duration, Sec(12));
  ASSERT_EQ(source->GetTimes(&start, &stop), S_OK);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(stop, Sec(12));
  Integer type = 0;
  source->GetType(&type);
  EXPECT_EQ(type, mtSlideshow);
  EXPECT_EQ(source->IsPlaced(), S_FALSE);
  // The length follows from the slideshow's content, so it can be read through this interface but
  // not set.
  EXPECT_EQ(source->SetTimes(0, Sec(1)), E_NOTIMPL);
  // The same object behind both faces, and the length follows edits.
  EXPECT_TRUE(source.As<ITimeline>().Get() == show.Slideshow.Get());
  // The photo is made for 0-3, and the layout then puts it behind R at 12-15, which is where the
  // new duration comes from.
  show.Main->Add(Element(CLSID_PhotoMedia, u"S", 0, 3).Get());
  show.Main->Relayout(0);
  source->GetDuration(&duration);
  EXPECT_EQ(duration, Sec(15));
  // An empty slideshow lasts nothing.
  auto empty = Make<ITimelineObj>(TModelModule::EditService, CLSID_Timeline);
  ASSERT_TRUE(empty);
  empty->GetDuration(&duration);
  EXPECT_EQ(duration, 0);

  auto page = Make<ITimelineObj>(TModelModule::MenuVideo, CLSID_MenuPage);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->GetDuration(&duration), S_OK);
  // A new menu page already lasts 60 s, whereas the new slideshow above lasts 0.
  EXPECT_EQ(duration, Sec(60));
  page->GetType(&type);
  EXPECT_EQ(type, mtMenuPage);
  // A page shares the timeline object interface with slideshows but is not one, so asking it for
  // ITimeline yields nothing.
  EXPECT_FALSE(page.As<ITimeline>());
}
