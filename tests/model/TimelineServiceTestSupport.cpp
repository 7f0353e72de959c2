/*
 * Builds small timeline projects, shows them through the timeline service and compares the view
 * with the document. SetUp saves global settings, installs a random-style hook and starts a
 * project; TearDown undoes this in reverse. The Build methods put elements straight into the
 * document's tracks and then ask the service to reload, so a later mismatch points at the service
 * or the view. RowsMatchTracks works out the expected values from the elements and gathers
 * differences in one report rather than stopping at the first. Anchor is called before an edit and
 * MovedWithMain after it, on the same document, because anchors identify elements by pointer.
 */
#include "model/TimelineServiceTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "projectmodel/ModelTestSupport.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/ProjectFrontHooks.h"

namespace tlstest {

// ---- Reading ---------------------------------------------------------------------------------------

Integer Count(ITimelineTrack* track) { return nvtls::CountOf(track); }
Integer Count(INVItemList* row) { return nvtls::CountOf(row); }
TComPtr<ITimelineObj> Element(ITimelineTrack* track, Integer index) { return nvtls::ElementAt(track, index); }
TComPtr<INVControlItem> Item(INVItemList* row, Integer index) { return nvtls::ItemAt(row, index); }
TMediaTime Start(ITimelineObj* element) { return nvtls::StartOf(element); }
TMediaTime Stop(ITimelineObj* element) { return nvtls::StopOf(element); }
// The list stays null when the item gives no video info. Count turns that into 0, so callers can
// loop over the result without a check of their own.
TComPtr<INVItemList> Slots(INVControlItem* styleItem) {
  TComPtr<INVItemList> list;
  if (TComPtr<INVVideoItemInfo> info = TNVTimeLineMgr::GetVideoItemInfo(styleItem)) info->GetSubItems(list.Put());
  return list;
}

namespace {

// Times are compared as this text. A value that is no multiple of 10000 units also gets its raw
// number in brackets, so two such times that round to the same printed seconds still differ: 20001
// ends in "(20001)", while 20000 has no brackets.
std::string T(TMediaTime t) {
  std::ostringstream s;
  s << static_cast<double>(t) / kSec << "s";
  if (t % 10000 != 0) s << "(" << t << ")";
  return s.str();
}

// The result is null when the object lacks the interface. The checks below rely on that to tell
// styles, media, effects and clip art apart.
template <class I>
TComPtr<I> As(IUnknown* object) {
  return TComPtr<IUnknown>(object).As<I>();
}

// The file name without folder, with every `ext` removed (exact case).
UnicodeString StripAll(UnicodeString name, const UnicodeString& ext) {
  const auto slash = name.find_last_of(u"/\\");
  if (slash != UnicodeString::npos) name = name.substr(slash + 1);
  // The search starts again from the front after each removal, so "Snow.swf.swf" becomes "Snow"
  // and a match that a removal creates goes too. ext must not be empty: an empty one would be
  // found at 0 for ever.
  for (auto at = name.find(ext); at != UnicodeString::npos; at = name.find(ext)) name.erase(at, ext.size());
  return name;
}

// The info of a clip item, read back.
struct TShown {
  Int64 Start = 0, Length = 0, TrimIn = 0, TrimOut = 0, Source = 0;
  WideString Caption;
  // Tells an item without info from one whose values really are 0 and empty; the other fields mean
  // something only when this is true.
  bool Ok = false;
};

TShown ReadClip(INVControlItem* item) {
  TShown shown;
  TComPtr<INVItemInfo> info = TNVTimeLineMgr::GetItemInfo(item);
  if (!info) return shown;
  info->GetStart(&shown.Start);
  info->GetLength(&shown.Length);
  info->GetTrimIn(&shown.TrimIn);
  info->GetTrimOut(&shown.TrimOut);
  info->GetSourceLength(&shown.Source);
  info->GetCaption(&shown.Caption);
  shown.Ok = true;
  return shown;
}

// The lane whose caption and trims a clip row shows.
enum class TLane { Audio, PresetAudio, Subtitle, Overlay };

// What the fill rules give a clip of the lane from its element.
TShown Expected(TLane lane, ITimelineObj* element) {
  // Builds the expectation from the element alone, never from the view, so that the two sides stay
  // independent. Fields a lane does not set keep 0 or an empty caption.
  TShown want;
  TMediaTime start = 0, stop = 0;
  element->GetTimes(&start, &stop);
  want.Start = start;
  want.Length = stop - start;
  switch (lane) {
    case TLane::Audio:
    case TLane::PresetAudio:
      if (TComPtr<IAVMedia> media = As<IAVMedia>(element)) {
        media->GetTrimIn(&want.TrimIn);
        media->GetTrimOut(&want.TrimOut);
        media->GetSourceLength(&want.Source);
        WideString file;
        media->GetFileName(&file);
        // Music by its file name; preset audio also without ".mp3".
        const UnicodeString name(file);
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare name is kept
        // whole. "media/Song.mp3" gives "Song.mp3" for TLane::Audio and "Song" for
        // TLane::PresetAudio.
        want.Caption = lane == TLane::Audio ? name.substr(name.find_last_of(u"/\\") + 1) : StripAll(file, u".mp3");
      }
      break;
    case TLane::Subtitle:
      if (TComPtr<ISubtitle> caption = As<ISubtitle>(element)) caption->GetText(&want.Caption);
      break;
    case TLane::Overlay: {
      WideString file;
      // An overlay is either an effect or clip art, so the second query runs only when the first
      // gives null. If both fail, the expected caption stays empty.
      if (TComPtr<IFlashEffect> effect = As<IFlashEffect>(element)) effect->GetFile(&file);
      else if (TComPtr<IFlashClipArt> art = As<IFlashClipArt>(element)) art->GetFile(&file);
      want.Caption = StripAll(file, u".swf");
      // An overlay has no trims of its own to read, so its place on the track stands in for them:
      // one at 6 s for 4 s is expected to show trim-in 6 s and trim-out 10 s, with a fixed source
      // length.
      want.TrimIn = start;
      want.TrimOut = stop;
      want.Source = TimelineOverlaySourceLength;
      break;
    }
  }
  return want;
}

// Collects differences so that one run shows the whole pattern of a failure. Each difference is
// counted, but only the first 12 are written out, which keeps the message readable when a shift
// affects a whole row.
class TReport {
public:
  template <class V>
  void Differs(const std::string& where, const char* what, const V& shown, const V& want) {
    // V needs == and stream output. Times and captions are therefore passed as std::string, which
    // makes the comparison and the message use the same text.
    if (shown == want) return;
    if (++count_ <= 12) text_ << where << ": " << what << " shows " << shown << ", track has " << want << "\n";
  }
  void Note(const std::string& line) {
    if (++count_ <= 12) text_ << line << "\n";
  }
  ::testing::AssertionResult Result() const {
    if (count_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count_ << " difference(s):\n" << text_.str();
  }

private:
  int count_ = 0;
  std::ostringstream text_;
};

// A track and a row that are both missing agree and pass; just one of them missing is a
// difference. CheckMain is stricter and needs both.
void CheckClips(TReport& report, const std::string& name, TLane lane, INVItemList* row, ITimelineTrack* track) {
  if (!track && !row) return;
  if (!track || !row) {
    report.Note(name + ": " + (row ? "no track" : "no row"));
    return;
  }
  const Integer items = Count(row), elements = Count(track);
  report.Differs(name, "count", items, elements);
  // Unequal counts are already reported, so only the indexes both sides have are compared. With 3
  // items and 5 elements, items 0 to 2 are still checked and nothing is read past the end.
  for (Integer i = 0; i < std::min(items, elements); ++i) {
    const std::string where = name + " #" + std::to_string(i);
    TComPtr<INVControlItem> item = Item(row, i);
    TComPtr<ITimelineObj> element = Element(track, i);
    const TShown shown = ReadClip(item.Get());
    if (!shown.Ok) {
      report.Note(where + ": no item info");
      continue;
    }
    const TShown want = Expected(lane, element.Get());
    report.Differs(where, "start", T(shown.Start), T(want.Start));
    report.Differs(where, "length", T(shown.Length), T(want.Length));
    report.Differs(where, "caption", N(shown.Caption), N(want.Caption));
    // Expected sets no trims or source length for subtitles, so comparing them would test against
    // zeros that carry no meaning.
    if (lane != TLane::Subtitle) {
      report.Differs(where, "trim-in", T(shown.TrimIn), T(want.TrimIn));
      report.Differs(where, "trim-out", T(shown.TrimOut), T(want.TrimOut));
      report.Differs(where, "source length", T(shown.Source), T(want.Source));
    }
  }
}

Int64 InfoStart(INVControlItem* item) { return TNVTimeLineMgr::GetItemStart(item); }
Int64 InfoLength(INVControlItem* item) { return TNVTimeLineMgr::GetItemLength(item); }

void CheckMain(TReport& report, Integer mode, INVItemList* row, ITimelineTrack* track) {
  if (!row || !track) {
    report.Note(row ? "main: no track" : "main: no row");
    return;
  }
  const Integer items = Count(row), elements = Count(track);
  report.Differs("main", "count", items, elements);
  for (Integer i = 0; i < std::min(items, elements); ++i) {
    const std::string where = "main #" + std::to_string(i);
    TComPtr<INVControlItem> item = Item(row, i);
    TComPtr<ITimelineObj> element = Element(track, i);
    TMediaTime start = 0, stop = 0;
    element->GetTimes(&start, &stop);
    report.Differs(where, "start", T(InfoStart(item.Get())), T(start));
    TComPtr<IFlashSprite> style = As<IFlashSprite>(element.Get());
    // Only a style in standard mode is checked slot by slot. The other main elements, and styles
    // in another mode, take the plain length check in the else branch.
    if (mode == pmStandard && style) {
      report.Differs(where, "length", T(InfoLength(item.Get())), T(stop - start));
      Integer slots = 0;
      style->GetSlotCount(&slots);
      TComPtr<INVItemList> subs = Slots(item.Get());
      report.Differs(where, "slot count", Count(subs.Get()), slots);
      // Filled slots at their time in the style; empty ones share the rest.
      TMediaTime left = stop - start, end = 0;
      for (Integer s = 0; s < slots && s < Count(subs.Get()); ++s) {
        TComPtr<ITimelineObj> photo;
        style->GetPhoto(s, photo.Put());
        // A filled slot replaces both values with its own time. An empty one starts at the
        // previous end and takes left / (slots - s): with slots 0 and 1 of four filling 0 to 4 s
        // of an 8 s style, slot 2 gets 4 / 2 = 2 s and slot 3 gets 2 / 1 = 2 s. Dividing what is
        // left each time lets the last slot absorb the rounding: 10 units over three empty slots
        // give 3, 3 and 4.
        TMediaTime a = end, b = end;
        if (photo) style->GetSlotTime(s, &a, &b);
        else b = a + left / (slots - s);
        TComPtr<INVControlItem> sub = Item(subs.Get(), s);
        const std::string at = where + " slot " + std::to_string(s);
        report.Differs(at, "start", T(InfoStart(sub.Get())), T(a));
        report.Differs(at, "length", T(InfoLength(sub.Get())), T(b - a));
        // Filled slots are subtracted as well, otherwise the empty ones after them would share
        // time that is already taken.
        left -= b - a;
        end = b;
      }
    } else {
      TMediaTime length = stop - start;
      // For media the item is expected to show the trimmed length, trim-out minus trim-in, instead
      // of the span on the track. Photos and other elements without this interface keep the span.
      if (TComPtr<IAVMedia> media = As<IAVMedia>(element.Get())) {
        TMediaTime in = 0, out = 0;
        media->GetTrimIn(&in);
        media->GetTrimOut(&out);
        length = out - in;
      }
      report.Differs(where, "length", T(InfoLength(item.Get())), T(length));
    }
  }
}

}  // namespace

// ---- Set-up ------------------------------------------------------------------------------------------

void TimelineServiceTest::SetUp() {
  ProjectFrontTest::SetUp();
  // These three are globals that outlive the test. They are saved before anything changes them,
  // and TearDown puts them back so the next test starts from the same values.
  savedUserMode_ = UserMode;
  savedMoveLater_ = MoveLaterMusic;
  savedTransition_ = DefaultTransitionDuration;
  DefaultTransitionDuration = 2 * kSec;
  // The hook captures this, so it must not outlive the fixture; TearDown clears it. It records the
  // count as asked, even 0 or less, but then makes a style with at least one slot.
  SetCreateRandomStyleProc([this](Integer, Integer photoCount, TComPtr<IFlashSprite>& style) {
    randomStyles.push_back(photoCount);
    style = NewStyle(photoCount < 1 ? 1 : photoCount);
    return static_cast<bool>(style);
  });
  // Comes last so that the project is created with the hook and the fixed transition duration
  // already in place.
  StartProject(pmStandard);
}

// Takes things down in order of use: the service refers to the view and the document, so it goes
// first, and the document goes last. It does nothing harmful when no project is open, which lets
// StartProject call it on the first run too.
void TimelineServiceTest::EndProject() {
  service.reset();
  if (form) {
    delete form;
    // The base fixture's list still holds the deleted form, so its entry is removed before
    // anything can use or delete it again.
    made.erase(std::remove(made.begin(), made.end(), form), made.end());
    form = nullptr;
    ctrl = nullptr;
    Pump();
  }
  doc.reset();
}

void TimelineServiceTest::TearDown() {
  // The project ends while the hook and the globals still have their test values; only then are
  // they restored, and the base fixture is torn down last.
  EndProject();
  SetCreateRandomStyleProc(nullptr);
  UserMode = savedUserMode_;
  MoveLaterMusic = savedMoveLater_;
  DefaultTransitionDuration = savedTransition_;
  ProjectFrontTest::TearDown();
}

void TimelineServiceTest::StartProject(Integer projectMode) {
  // Ending the old project first lets a test switch modes halfway. Files already made and the
  // photo counter are kept, since EndProject leaves files_ and made_ alone.
  EndProject();
  mode = projectMode;
  UserMode = projectMode;
  doc = std::make_unique<TNVProjDoc>();
  ASSERT_TRUE(doc->NewProject(projectMode));
  TComPtr<ITimeline> show;
  ASSERT_TRUE(doc->AddSlideshow(show));
  form = MakeForm(0, 0, 900, 300);
  ctrl = new TNVTimelineCtrl(form);
  ctrl->SetParent(form);
  ctrl->SetBounds(0, 0, 900, 300);
  ctrl->SetSkinName(u"TimelineBoardSkin");
  ctrl->SetSecondSkinName(u"CommonScrollBar");
  ctrl->TimeLineMgr()->SetViewMode(projectMode == pmStandard ? 1 : 3);
  form->Show();
  Pump();
  // The form has to be shown and its messages pumped before this point. A failed ASSERT only
  // leaves this function, so service then stays null for the caller.
  ASSERT_TRUE(Mgr()->GetMainRow(0)) << "the view's rows";
  service = std::make_unique<TNVTimelineService>(Mgr());
  service->SetDocument(doc.get());
  service->SetPlayer(&player);
}

// ---- Makers ------------------------------------------------------------------------------------------

UnicodeString TimelineServiceTest::StyleFile(Integer slots) {
  // The slot count is the whole key, so styles with equal counts share one file, while NewStyle
  // still creates a separate object for each call.
  const std::string key = "style" + std::to_string(slots);
  auto it = files_.find(key);
  if (it != files_.end()) return it->second;
  const UnicodeString path = folder.WSub("styles/" + key + ".swf");
  std::filesystem::create_directories(folder.Sub("styles"));
  std::vector<std::pair<double, double>> times;
  // Slots lie end to end, 2 s each: three slots give 0 to 2, 2 to 4 and 4 to 6, in a style of 6 s.
  for (Integer i = 0; i < slots; ++i) times.emplace_back(i * 2.0, i * 2.0 + 2.0);
  pmtest::WriteStyleFile(path, slots * 2.0, times);
  // The style's picture, shown in its item.
  pmtest::MakePicture(folder.WSub("styles/" + key + ".jpg"), 32, 24);
  return files_[key] = path;
}

TComPtr<IFlashSprite> TimelineServiceTest::NewStyle(Integer slots) {
  TComPtr<IFlashSprite> style;
  EXPECT_TRUE(CreateFlashSprite(style));
  if (style) {
    EXPECT_EQ(style->Load(StyleFile(slots)), S_OK);
  }
  return style;
}

TComPtr<ITimelineObj> TimelineServiceTest::NewPhoto() {
  // The counter makes each file name unique. The width only cycles through 40 to 59, so pictures
  // may repeat a size but never a name.
  const int n = made_++;
  TComPtr<ITimelineObj> photo;
  EXPECT_TRUE(CreateOneSecondPhoto(photo, Photo("photo" + std::to_string(n) + ".png", 40 + n % 20, 30)));
  return photo;
}

TComPtr<ITimelineObj> TimelineServiceTest::NewVideo(double seconds) {
  // The length is part of the key, so 3.0 becomes "clip3.000000.mp4" and asking for the same
  // length again reuses that file for a new element.
  const std::string key = "clip" + std::to_string(seconds) + ".mp4";
  if (!files_.count(key)) files_[key] = Clip(key, seconds);
  TComPtr<IVideo> video;
  EXPECT_TRUE(CreateVideoMedia(video, files_[key]));
  return video.As<ITimelineObj>();
}

TComPtr<ITimelineObj> TimelineServiceTest::NewAudio(const std::string& name, double seconds) {
  // The name alone is the key. A second call with the same name and another length gets the first
  // file, so a test that needs two lengths must use two names.
  if (!files_.count(name)) {
    const UnicodeString path = folder.WSub("media/" + name);
    std::filesystem::create_directories(folder.Sub("media"));
    EXPECT_TRUE(pmtest::MakeMediaFile(path, seconds, false, true).Ok) << name;
    files_[name] = path;
  }
  TComPtr<IAudio> audio;
  EXPECT_TRUE(CreateAudioMedia(audio, files_[name]));
  return audio.As<ITimelineObj>();
}

TComPtr<ITimelineObj> TimelineServiceTest::NewSubtitle(const UnicodeString& text, double seconds) {
  TComPtr<ISubtitle> caption;
  EXPECT_TRUE(CreateSubtitle(caption));
  if (!caption) return nullptr;
  caption->SetText(text);
  TComPtr<ITimelineObj> element = caption.As<ITimelineObj>();
  element->SetTimes(0, pmtest::Sec(seconds));
  return element;
}

namespace {
UnicodeString CopyShipped(const testsupport::TTempFolder& folder, const UnicodeString& shipped,
                          const std::string& name) {
  std::filesystem::create_directories(folder.Sub("overlays"));
  const std::string to = folder.Sub("overlays/" + name);
  // Overwriting lets a test ask for the same name twice. The copy's name matters because the
  // expected overlay caption is taken from it.
  std::filesystem::copy_file(N(controlstest::BinFolder() + shipped), to,
                             std::filesystem::copy_options::overwrite_existing);
  return UTF8ToString(to);
}
}  // namespace

TComPtr<ITimelineObj> TimelineServiceTest::NewEffect(const std::string& name, double seconds) {
  TComPtr<IFlashEffect> effect;
  EXPECT_TRUE(CreateEffectObject(effect));
  if (!effect) return nullptr;
  EXPECT_EQ(effect->LoadFile(CopyShipped(folder, u"Resource/Effects/Snow.swf", name)), S_OK) << name;
  TComPtr<ITimelineObj> element = effect.As<ITimelineObj>();
  element->SetTimes(0, pmtest::Sec(seconds));
  return element;
}

TComPtr<ITimelineObj> TimelineServiceTest::NewClipArt(const std::string& name, double seconds) {
  TComPtr<IFlashClipArt> art;
  EXPECT_TRUE(CreateClipArtObject(art));
  if (!art) return nullptr;
  EXPECT_EQ(art->LoadFile(CopyShipped(folder, u"Resource/ClipArt/Animals/Bird.swf", name)), S_OK) << name;
  TComPtr<ITimelineObj> element = art.As<ITimelineObj>();
  element->SetTimes(0, pmtest::Sec(seconds));
  return element;
}

void TimelineServiceTest::Place(ITimelineTrack* track, ITimelineObj* element, double start, double length) {
  ASSERT_TRUE(track);
  ASSERT_TRUE(element);
  // The range is set before the element is added, so the track receives it at its final place. An
  // ASSERT here returns from Place only, and the calling fixture carries on.
  ASSERT_EQ(element->SetTimes(pmtest::Sec(start), pmtest::Sec(start + length)), S_OK);
  ASSERT_EQ(track->Add(element), S_OK);
}

void TimelineServiceTest::SaveAndReopen(const std::string& name) {
  const UnicodeString path = folder.WSub(name + "/" + name + ".kvr");
  std::filesystem::create_directories(folder.Sub(name));
  ASSERT_TRUE(doc->SaveProject(path, false));
  auto reopened = std::make_unique<TNVProjDoc>();
  ASSERT_TRUE(reopened->OpenProject(path));
  reopened->SetCurrentSlideshowIndex(0);
  // The service must switch to the new document before the assignment below destroys the old one;
  // the other way round it would hold a pointer to a deleted document for a moment.
  service->SetDocument(reopened.get());
  doc = std::move(reopened);
  service->ClearTimelineView();
  service->ReloadMainRow();
  service->RebuildTimelineRows();
}

// ---- Fixtures ------------------------------------------------------------------------------------------

void TimelineServiceTest::BuildStandard() {
  // Starts over only when the mode is wrong. On a project that already has main elements this
  // would add more from time 0, so call it on a fresh one.
  if (mode != pmStandard) StartProject(pmStandard);
  TComPtr<ITimelineTrack> main = MainTrack();
  ASSERT_TRUE(main);
  // The two arrays are read in pairs: style s has slots[s] slots and receives photos[s] photos.
  // That gives one full style and two with empty slots, which exercises the shared-time rule in
  // CheckMain.
  const Integer slots[] = {3, 4, 2}, photos[] = {3, 2, 1};
  TMediaTime at = 0;
  for (int s = 0; s < 3; ++s) {
    TComPtr<IFlashSprite> style = NewStyle(slots[s]);
    ASSERT_TRUE(style);
    for (Integer p = 0; p < photos[s]; ++p) ASSERT_EQ(style->AddPhoto(NewPhoto().Get()), S_OK);
    TComPtr<ITimelineObj> element = style.As<ITimelineObj>();
    TMediaTime natural = 0;
    style->GetNaturalDuration(&natural);
    ASSERT_EQ(element->SetTimes(at, at + natural), S_OK);
    ASSERT_EQ(main->Add(element.Get()), S_OK);
    // With 2 s slots the styles lie at 0 to 6, 6 to 14 and 14 to 18 s, so the caption placed at 7
    // s starts inside the second one.
    at += natural;
  }
  ASSERT_EQ(main->Update(), S_OK);
  // A caption over the second style and music under all of it.
  Place(doc->GetSubtitleTrack(doc->GetCurrentSlideshowIndex(), 0).Get(), NewSubtitle(u"Summer", 2).Get(), 7, 2);
  Place(doc->GetAudioTrack(doc->GetCurrentSlideshowIndex(), 0).Get(), NewAudio("Song.mp3", 12).Get(), 0, 12);
  service->ReloadMainRow();
  service->RebuildTimelineRows();
}

void TimelineServiceTest::BuildAdvanced() {
  if (mode != pmAdvanced) StartProject(pmAdvanced);
  TComPtr<ITimelineTrack> main = MainTrack();
  ASSERT_TRUE(main);
  TMediaTime at = 0;
  for (int i = 0; i < 5; ++i) {
    TComPtr<ITimelineObj> element = i == 2 ? NewVideo(3) : NewPhoto();
    ASSERT_TRUE(element);
    if (TComPtr<ITransition> transition = element.As<ITransition>()) transition->SetTransition(0);
    // The video keeps the length it was created with, while a photo is stretched from its one
    // second to 4 s.
    const TMediaTime span = i == 2 ? Stop(element.Get()) - Start(element.Get()) : 4 * kSec;
    ASSERT_EQ(element->SetTimes(at, at + span), S_OK);
    ASSERT_EQ(main->Add(element.Get()), S_OK);
    // The end is read back from the element instead of computed, so the next one follows without a
    // gap even if the element adjusted its range. With a clip of exactly 3 s the elements start at
    // 0, 4, 8, 11 and 15 s.
    at = Stop(element.Get());
  }
  ASSERT_EQ(main->Update(), S_OK);
  // The clips below start at differing offsets inside their main elements. With the starts above,
  // the subtitle sits 2 s into element 0, the voice 1 s and the effect 2 s into element 1, and the
  // clip art 1 s into element 3, so a clip that fails to follow an edit shows up in MovedWithMain.
  const Integer show = doc->GetCurrentSlideshowIndex();
  Place(doc->GetAudioTrack(show, 0).Get(), NewAudio("Song.mp3", 8).Get(), 0, 8);
  Place(doc->GetAudioTrack(show, 0).Get(), NewAudio("Tune.mp3", 6).Get(), 10, 6);
  Place(doc->GetAudioTrack(show, 1).Get(), NewAudio("Voice.wav", 3).Get(), 5, 3);
  Place(doc->GetSubtitleTrack(show, 0).Get(), NewSubtitle(u"Our summer", 3).Get(), 2, 3);
  Place(doc->GetEffectTrack(show).Get(), NewEffect("Snow.swf", 4).Get(), 6, 4);
  Place(doc->GetClipArtTrack(show).Get(), NewClipArt("Bird.swf", 3).Get(), 12, 3);
  service->ReloadMainRow();
  service->RebuildTimelineRows();
}

// ---- Checking ------------------------------------------------------------------------------------------

::testing::AssertionResult TimelineServiceTest::RowsMatchTracks() const {
  TReport report;
  const Integer show = doc->GetCurrentSlideshowIndex();
  TNVTimeLineMgr* mgr = Mgr();
  CheckMain(report, mode, mgr->GetMainRow(0).Get(), doc->GetMainTrack(show, 0).Get());
  CheckClips(report, "music", TLane::Audio, mgr->GetAudioRow(0).Get(), doc->GetAudioTrack(show, 0).Get());
  CheckClips(report, "voice", TLane::Audio, mgr->GetAudioRow(1).Get(), doc->GetAudioTrack(show, 1).Get());
  CheckClips(report, "preset audio", TLane::PresetAudio, mgr->GetPresetAudioRow(0).Get(),
             doc->GetPresetAudioTrack(show).Get());
  // The number of subtitle tracks is not known here, so the loop runs until the document returns
  // no track for an index.
  for (Integer i = 0;; ++i) {
    TComPtr<ITimelineTrack> track = doc->GetSubtitleTrack(show, i);
    if (!track) break;
    CheckClips(report, "subtitle " + std::to_string(i), TLane::Subtitle, mgr->GetSubtitleRow(i).Get(), track.Get());
  }
  CheckClips(report, "effect", TLane::Overlay, mgr->GetEffectRow(0).Get(), doc->GetEffectTrack(show).Get());
  CheckClips(report, "clip art", TLane::Overlay, mgr->GetClipArtRow(0).Get(), doc->GetClipArtTrack(show).Get());
  // Intro and credit items stand for the slideshow's titles.
  TComPtr<ITimeline> slideshow = Show();
  TComPtr<IIntroCredit> intro, credit;
  slideshow->GetIntro(intro.Put());
  slideshow->GetCredit(credit.Put());
  TComPtr<INVControlItem> introItem, creditItem;
  mgr->Timeline()->GetIntroItem(introItem.Put());
  mgr->Timeline()->GetCreditItem(creditItem.Put());
  // Presence is compared as a bool first. The times below are read only when both the title and
  // its item exist, so a missing one gives one difference and no null access.
  report.Differs("intro", "shown", static_cast<bool>(introItem), static_cast<bool>(intro));
  report.Differs("credit", "shown", static_cast<bool>(creditItem), static_cast<bool>(credit));
  if (intro && introItem) {
    TComPtr<ITimelineObj> title = intro.As<ITimelineObj>();
    report.Differs("intro", "length", T(InfoLength(introItem.Get())), T(Stop(title.Get()) - Start(title.Get())));
  }
  if (credit && creditItem) {
    TComPtr<ITimelineObj> title = credit.As<ITimelineObj>();
    report.Differs("credit", "start", T(InfoStart(creditItem.Get())), T(Start(title.Get())));
    report.Differs("credit", "length", T(InfoLength(creditItem.Get())), T(Stop(title.Get()) - Start(title.Get())));
  }
  return report.Result();
}

// Reads only the view, never the tracks, so texts taken before and after a step can be compared
// even when the document object was replaced, as SaveAndReopen does.
std::string TimelineServiceTest::ShownRows() const {
  std::ostringstream text;
  TNVTimeLineMgr* mgr = Mgr();
  TComPtr<INVItemList> main = mgr->GetMainRow(0);
  for (Integer i = 0; i < Count(main.Get()); ++i) {
    TComPtr<INVControlItem> item = Item(main.Get(), i);
    text << "main " << i << ": " << T(InfoStart(item.Get())) << " + " << T(InfoLength(item.Get()));
    TComPtr<INVItemList> slots = Slots(item.Get());
    for (Integer s = 0; s < Count(slots.Get()); ++s) {
      TComPtr<INVControlItem> slot = Item(slots.Get(), s);
      text << " [" << T(InfoStart(slot.Get())) << " + " << T(InfoLength(slot.Get())) << "]";
    }
    text << "\n";
  }
  const std::pair<const char*, TComPtr<INVItemList>> rows[] = {
      {"music", mgr->GetAudioRow(0)},        {"voice", mgr->GetAudioRow(1)},     {"preset", mgr->GetPresetAudioRow(0)},
      {"subtitle", mgr->GetSubtitleRow(0)}, {"effect", mgr->GetEffectRow(0)}, {"clip art", mgr->GetClipArtRow(0)}};
  for (const auto& [name, row] : rows)
    for (Integer i = 0; i < Count(row.Get()); ++i) {
      const TShown shown = ReadClip(Item(row.Get(), i).Get());
      text << name << " " << i << ": " << T(shown.Start) << " + " << T(shown.Length) << " \"" << N(shown.Caption)
           << "\" in " << T(shown.TrimIn) << " out " << T(shown.TrimOut) << " of " << T(shown.Source) << "\n";
    }
  return text.str();
}

TAnchors TimelineServiceTest::Anchor() const {
  TAnchors anchors;
  const Integer show = doc->GetCurrentSlideshowIndex();
  TComPtr<ITimelineTrack> main = MainTrack();
  // Adds one anchor for each clip of the track that starts inside a main element. A null track
  // counts as 0 clips and adds nothing.
  auto add = [&](const UnicodeString& name, ITimelineTrack* track) {
    for (Integer i = 0; i < Count(track); ++i) {
      TAnchor a;
      a.Track = name;
      a.Hold = Element(track, i);
      // The raw pointer serves for comparing and looking up, while Hold keeps the element alive.
      // Without that reference an edit could free a removed clip and MovedWithMain would use a
      // dead pointer.
      a.Clip = a.Hold.Get();
      const TMediaTime start = Start(a.Clip);
      for (Integer m = 0; m < Count(main.Get()); ++m) {
        TComPtr<ITimelineObj> element = Element(main.Get(), m);
        // The end is exclusive, so a clip that starts exactly at a cut belongs to the later
        // element: with photos at 0 to 4 and 4 to 8 s, a start of 4 s anchors to the second.
        if (start >= Start(element.Get()) && start < Stop(element.Get())) {
          a.MainHold = element;  // the last one that covers it (overlaps: the later element)
        }
      }
      // A clip that starts after the end of the main track, or in a gap, has nothing to follow and
      // gets no anchor.
      if (!a.MainHold) continue;
      a.Main = a.MainHold.Get();
      a.Offset = start - Start(a.Main);
      anchors.push_back(std::move(a));
    }
  };
  WordBool synchronised = WordFalse;
  doc->GetDocument()->GetMusicSynchronize(&synchronised);
  // Music is expected to follow the main track only when the document's synchronise flag is set;
  // otherwise it is left out, so that staying in place is no difference.
  if (synchronised) add(u"music", doc->GetAudioTrack(show, 0).Get());
  add(u"voice", doc->GetAudioTrack(show, 1).Get());
  add(u"preset audio", doc->GetPresetAudioTrack(show).Get());
  add(u"subtitle 0", doc->GetSubtitleTrack(show, 0).Get());
  add(u"effect", doc->GetEffectTrack(show).Get());
  add(u"clip art", doc->GetClipArtTrack(show).Get());
  return anchors;
}

::testing::AssertionResult TimelineServiceTest::MovedWithMain(const TAnchors& anchors, ITimelineObj* from,
                                                              TMediaTime shift) const {
  TReport report;
  TComPtr<ITimelineTrack> main = MainTrack();
  // Stays -1 when from is null or no longer in the main track, and then no clip is expected to
  // shift.
  Integer fromIndex = -1;
  if (from) main->IndexOf(from, &fromIndex);
  for (const TAnchor& a : anchors) {
    Integer index = -1;
    main->IndexOf(a.Main, &index);
    if (index < 0) continue;  // its main element went
    TComPtr<ITimelineTrack> owner;
    a.Clip->GetOwnerTrack(owner.Put());
    if (!owner) continue;  // the clip went with a removed range
    // Positions are those after the edit. With from at index 2 and a shift of 1 s, a clip 1 s into
    // element 1 must still be at 1 s, while one 1 s into element 3 must now be at 2 s.
    const TMediaTime want = a.Offset + (fromIndex >= 0 && index >= fromIndex ? shift : 0);
    report.Differs(N(a.Track) + " clip over main #" + std::to_string(index), "offset",
                   T(Start(a.Clip) - Start(a.Main)), T(want));
  }
  return report.Result();
}

}  // namespace tlstest
