// The clip editor's page for a video clip, on a plain form over a real
// project (the companion modules of the build) with a recording clip editor
// player: typed times, trims with the handles, sound, Restore, commit, the
// crop boxes and modes, turns, and the filter list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/KXButton.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXRadioButton.h"
#include "controls/KXSkinButton.h"
#include "controls/KXTrackBar.h"
#include "model/ClipPictureProblems.h"
#include "model/players/PlayView.h"
#include "editors/VideoClipEditor.h"
#include "companions/include/EditService_TLB.h"
#include "filters/PhotoFilters.h"
#include "platform/com/ComBase.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVProject.h"
#include "projectmodel/ModelTestSupport.h"
#include "model/ProjectFrontTestSupport.h"

using projecttest::N;

namespace {

// Media times in these tests run at 10,000,000 units to the second: ParseTimeText below must turn
// 00:00:01.10 into 11,000,000. One hundredth, the smallest step a time box can show, is therefore
// 100,000 units.
constexpr TMediaTime kSec = MediaTimeUnitsPerSecond;

// ---- Typed times ---------------------------------------------------------------------------------------

TEST(VideoClipTimes, DigitsTypedIntoAFieldAreCappedByTheSourceLength) {
  // A field is capped by the total's digits only while the fields above it already equal the
  // total's; otherwise it may run to its natural end. With hour 00 the short total caps the
  // minutes at 22, while the long total, whose last hour is 01, leaves them free up to 59.
  const UnicodeString shortTotal = u"00:22:12.09", longTotal = u"01:30:00.00";
  // One typing sequence with the state expected after its last digit. A false nextFirst means the
  // field still waits for its second digit; a true one means the next digit starts a field afresh.
  struct Case {
    const char* what;
    UnicodeString pending, total;
    TTimeField field;
    std::vector<char16_t> digits;  // typed in turn, the first of them a field's first digit
    UnicodeString text;
    TTimeField next;
    bool nextFirst;
  };
  // The hour case stays in Hours with nextFirst false because one digit doesn't finish a field.
  // Two digits move on to the next field, except in the hundredths, which have no successor and
  // start over in place. In the last case 7 exceeds the total's 5 minutes and is cut to 05 at
  // once, before a second digit comes.
  const Case cases[] = {
      {"9 in the hours of a 22-minute source", u"00:10:00.00", shortTotal, TTimeField::Hours, {u'9'}, u"00:10:00.00",
       TTimeField::Hours, false},
      {"7 then 5 in the minutes at the last hour", u"00:10:00.00", shortTotal, TTimeField::Minutes, {u'7', u'5'},
       u"00:22:00.00", TTimeField::Seconds, true},
      {"7 then 5 in the minutes below the last hour", u"00:10:00.00", longTotal, TTimeField::Minutes, {u'7', u'5'},
       u"00:59:00.00", TTimeField::Seconds, true},
      {"1 then 4 in the minutes: within the total", u"00:10:00.00", shortTotal, TTimeField::Minutes, {u'1', u'4'},
       u"00:14:00.00", TTimeField::Seconds, true},
      {"1 then 3 in the hours of a longer source", u"00:10:00.00", longTotal, TTimeField::Hours, {u'1', u'3'},
       u"01:10:00.00", TTimeField::Minutes, true},
      {"seconds at the last minute stop at the total's", u"00:22:00.00", shortTotal, TTimeField::Seconds,
       {u'4', u'5'}, u"00:22:12.00", TTimeField::Hundredths, true},
      {"seconds below the last minute stop at 59", u"00:21:00.00", shortTotal, TTimeField::Seconds, {u'9', u'9'},
       u"00:21:59.00", TTimeField::Hundredths, true},
      {"hundredths at the very end stop at the total's", u"00:22:12.00", shortTotal, TTimeField::Hundredths,
       {u'5', u'5'}, u"00:22:12.09", TTimeField::Hundredths, true},
      {"hundredths elsewhere take any two digits", u"00:02:12.00", shortTotal, TTimeField::Hundredths, {u'9', u'8'},
       u"00:02:12.98", TTimeField::Hundredths, true},
      {"a first minute digit above a single-digit total minute", u"00:00:00.00", u"00:05:00.00", TTimeField::Minutes,
       {u'7'}, u"00:05:00.00", TTimeField::Minutes, false},
  };
  for (const Case& c : cases) {
    // The result of one digit is the input of the next, so the second digit meets the text, field
    // and flag that the first one left. Only the end state is compared.
    TTimeDigit r{c.pending, c.field, true};
    for (char16_t d : c.digits) r = TypeTimeDigit(r.Text, r.Field, r.NextFirst, d, c.total);
    EXPECT_EQ(N(r.Text), N(c.text)) << c.what;
    EXPECT_EQ(r.Field, c.next) << c.what;
    EXPECT_EQ(r.NextFirst, c.nextFirst) << c.what;
  }
}

// A time text such as 00:22:12.09 has 11 characters, so carets run from 0 to 11. Caret 2, just
// behind the hour digits, still counts as hours; 3 begins the minutes; 11, behind the last digit,
// belongs to no field.
TEST(VideoClipTimes, CaretsAndParsing) {
  const struct {
    int caret;
    bool field;
    TTimeField which;
  } carets[] = {{0, true, TTimeField::Hours},    {2, true, TTimeField::Hours},      {3, true, TTimeField::Minutes},
                {6, true, TTimeField::Seconds},  {9, true, TTimeField::Hundredths}, {10, true, TTimeField::Hundredths},
                {11, false, TTimeField::Hours}};
  for (const auto& c : carets) {
    TTimeField f = TTimeField::Hours;
    EXPECT_EQ(TimeFieldAtCaret(c.caret, f), c.field) << c.caret;
    // The field is compared only where one was found; for caret 11 the return value alone matters.
    if (c.field) { EXPECT_EQ(f, c.which) << c.caret; }
  }
  EXPECT_EQ(ParseTimeText(u"00:00:01.10"), 11'000'000);
  // Hundredths are added to the whole seconds: .04 is 4 times 100,000, thus 400,000, and .09 in
  // the next line gives 900,000.
  EXPECT_EQ(ParseTimeText(u"01:02:03.04"), (3600 + 120 + 3) * kSec + 400'000);
  EXPECT_EQ(ParseTimeText(u"00:22:12.09"), (22 * 60 + 12) * kSec + 900'000);
}

// ---- A recording clip editor player ------------------------------------------------------------------

// Stands in for the companion's mode-1 player: every call written down; the
// trims go into the clip as the companion's do; the crop frame is kept
// inside the picture and written into the clip by ApplyCrop.
class TFakeEditPlayer : public TComObject<TFakeEditPlayer, INvPlayer, IVideoEditer> {
public:
  HRESULT Attach(HWND, const RECT&) noexcept override { return Note("Attach"); }
  HRESULT Reset() noexcept override { return Note("Reset"); }
  HRESULT SetSource(ITimelineObj* s) noexcept override {
    source = s;
    // The clip's stored crop is the crop frame's start, as in the companion.
    if (const TComPtr<IVideo> video = source.As<IVideo>()) {
      // A source that is no IVideo, such as TFilterClip, skips this block, and the mode and
      // rectangle stay as they were.
      video->GetCropMode(&cropMode);
      video->GetCropRect(&rect[0], &rect[1], &rect[2], &rect[3]);
    }
    return Note("SetSource");
  }
  HRESULT Play() noexcept override { return Note("Play"); }
  HRESULT Pause() noexcept override { return Note("Pause"); }
  HRESULT Stop() noexcept override { return Note("Stop"); }
  HRESULT Seek(double position, WordBool exact) noexcept override {
    // Positions arrive as a percentage of the source and are written down in thousandths, the
    // scale of the trim bar: handle position 300 comes in as 30.0 and is noted as "Seek 300".
    // Adding 0.5 before the cut to int keeps a value such as 299.9999 from being noted as 299.
    return Note("Seek " + std::to_string(int(position * 10 + 0.5)) + (exact ? " exact" : ""));
  }
  HRESULT Refresh() noexcept override { return Note("Refresh"); }
  HRESULT GetSource(ITimelineObj** s) noexcept override {
    *s = source.Get();
    // The caller receives a reference of its own, as COM expects of an out parameter, and the fake
    // keeps the one in source.
    if (*s) (*s)->AddRef();
    return S_OK;
  }
  HRESULT SetEventSink(INvPlayerEvents* s) noexcept override {
    // Kept as a plain pointer without a reference; the tests use it to send player events to the
    // frame as the real player would.
    sink = s;
    return S_OK;
  }
  HRESULT GetPosition(Int64* position) noexcept override {
    *position = 0;
    return S_OK;
  }
  HRESULT SetResizeMode(Integer) noexcept override { return S_OK; }
  HRESULT GetResizeMode(Integer* mode) noexcept override {
    *mode = 1;
    return S_OK;
  }

  HRESULT StartEditPreview() noexcept override { return Note("EditPreview"); }
  HRESULT SetTrimStart(TMediaTime start) noexcept override {
    // The trim goes straight into the clip, so a test can check the clip's own trim as well as the
    // call. The value is noted in media units, for instance "TrimStart 11000000" for 1.10 s.
    source.As<IAVMedia>()->SetTrimIn(start);
    return Note("TrimStart " + std::to_string(start));
  }
  HRESULT SetTrimEnd(TMediaTime stop) noexcept override {
    source.As<IAVMedia>()->SetTrimOut(stop);
    return Note("TrimEnd " + std::to_string(stop));
  }
  HRESULT RotateFlip(Integer operation) noexcept override {
    // Only operation 0, which clears the turn, is written into the clip. The other operations are
    // merely noted, so tests of turns have to look at the calls.
    if (operation == 0) source.As<IVideo>()->SetRotateFlip(0);
    return Note("RotateFlip " + std::to_string(operation));
  }
  HRESULT SetCropMode(Integer mode) noexcept override {
    cropMode = mode;
    // Mode 0 forgets the rectangle. Another mode starts from the whole picture if there is no
    // rectangle yet, recognised by a right edge of 0, and otherwise keeps the present one. On a
    // 320 x 240 clip the first change to Manual thus gives 0, 0, 320, 240.
    if (mode == 0) rect = {0, 0, 0, 0};
    else if (rect[2] == 0) rect = {0, 0, Width(), Height()};
    return Note("CropMode " + std::to_string(mode));
  }
  HRESULT GetCropRect(Integer* l, Integer* t, Integer* r, Integer* b) noexcept override {
    *l = rect[0];
    *t = rect[1];
    *r = rect[2];
    *b = rect[3];
    return S_OK;
  }
  HRESULT SetCropRect(Integer l, Integer t, Integer r, Integer b) noexcept override {
    // The stored rectangle is cut to the picture, but the note below holds the numbers as they
    // were passed, so a test sees exactly what the frame sent.
    rect = {std::max(0, l), std::max(0, t), std::min(Width(), r), std::min(Height(), b)};
    return Note("CropRect " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " +
                std::to_string(b));
  }
  HRESULT ApplyCrop() noexcept override {
    // This is the only place where a crop reaches the clip. SetCropMode and SetCropRect change
    // just the fake's own fields, which lets tests tell a crop that is being tried from one that
    // is applied. The source must be a video.
    const TComPtr<IVideo> video = source.As<IVideo>();
    video->SetCropMode(cropMode);
    video->SetCropRect(rect[0], rect[1], rect[2], rect[3]);
    return Note("ApplyCrop");
  }

  // The user drags the crop frame to r.
  void Drag(std::array<Integer, 4> r) {
    // The rectangle has to be in place before the event goes out: the event carries no data, so
    // the frame can learn the new edges only by asking GetCropRect.
    rect = r;
    sink->OnPlayerEvent(npeCropChanged, nullptr, 0);
  }
  // Returns the calls noted so far and leaves the list empty. Tests call it before an action, so
  // that the next check sees only what that action caused.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  // Compares whole entries and leaves the list as it is: "Seek 300" does not match "Seek 300
  // exact".
  bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  std::vector<std::string> calls;
  TComPtr<ITimelineObj> source;
  INvPlayerEvents* sink = nullptr;
  Integer cropMode = 0;
  // Left, top, right, bottom in pixels, the order that Boxes() uses too. Right and bottom are
  // exclusive, so a whole 320 x 240 picture is 0, 0, 320, 240; four zeros stand for no crop.
  std::array<Integer, 4> rect{0, 0, 0, 0};

private:
  // Asked of the clip on each call rather than stored, so the limits follow whatever source is
  // set. Needs a source that is a video.
  Integer Width() const {
    Integer w = 0;
    source.As<IVideo>()->GetWidth(&w);
    return w;
  }
  Integer Height() const {
    Integer h = 0;
    source.As<IVideo>()->GetHeight(&h);
    return h;
  }
  // Returning S_OK lets an override note its call and report success in a single statement.
  HRESULT Note(const std::string& call) {
    calls.push_back(call);
    return S_OK;
  }
};

// A clip that offers n filters and nothing of a video: what the filter list reads.
class TFilterClip : public TComObject<TFilterClip, ITimelineObj, IVideoFilters> {
public:
  // All filters start switched off; a test that wants one on sets its flag in enabled_ before the
  // frame loads the clip.
  explicit TFilterClip(Integer n) : enabled_(std::size_t(n), false) {}
  HRESULT GetTimes(TMediaTime* start, TMediaTime* stop) noexcept override {
    *start = *stop = 0;
    // An empty time span, and below no owner track and "not placed": the clip stands on no
    // timeline, which is enough for the filter list.
    return S_OK;
  }
  HRESULT SetTimes(TMediaTime, TMediaTime) noexcept override { return E_NOTIMPL; }
  HRESULT GetOwnerTrack(ITimelineTrack** track) noexcept override {
    *track = nullptr;
    return S_OK;
  }
  HRESULT GetType(Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT GetClipStart(TMediaTime*) noexcept override { return E_NOTIMPL; }
  HRESULT GetDuration(TMediaTime*) noexcept override { return E_NOTIMPL; }
  HRESULT GetClipStop(TMediaTime*) noexcept override { return E_NOTIMPL; }
  HRESULT SetClipTimes(TMediaTime, TMediaTime) noexcept override { return E_NOTIMPL; }
  HRESULT GetSourceLength(TMediaTime*) noexcept override { return E_NOTIMPL; }
  HRESULT GetObjectKind(Integer*) noexcept override { return E_NOTIMPL; }
  HRESULT IsPlaced() noexcept override { return S_FALSE; }
  HRESULT GetTag(WideString*) noexcept override { return E_NOTIMPL; }
  HRESULT Clone(ITimelineObj**) noexcept override { return E_NOTIMPL; }
  HRESULT SetTag(const WideString&) noexcept override { return E_NOTIMPL; }

  HRESULT GetCount(Integer* count) noexcept override {
    *count = Integer(enabled_.size());
    return S_OK;
  }
  HRESULT GetName(Integer index, WideString* name) noexcept override {
    // Eight names cover the largest clip the tests build; a higher index would start again from
    // the first name.
    static const char16_t* names[] = {u"Gray", u"Sepia", u"Emboss", u"Blur", u"Sharpen", u"Noise", u"Mosaic", u"Negative"};
    *name = names[index % 8];
    return S_OK;
  }
  HRESULT IsEnabled(Integer index, WordBool* on) noexcept override {
    *on = enabled_[std::size_t(index)] ? WordTrue : WordFalse;
    return S_OK;
  }
  HRESULT GetParamCount(Integer index, Integer* count) noexcept override {
    *count = index % 5;  // 0 to 4: every count the rows meet
    return S_OK;
  }
  // The values are the same for each filter, so a row can be recognised by its number: 10, 20 and
  // 30 for the first, second and third. The count given here is 0 throughout; the number of rows a
  // test expects follows GetParamCount instead.
  HRESULT GetParams(Integer, Integer* count, double* p0, double* p1, double* p2) noexcept override {
    *count = 0;
    *p0 = 10;
    *p1 = 20;
    *p2 = 30;
    return S_OK;
  }
  HRESULT GetParamName(Integer, Integer param, WideString* name) noexcept override {
    *name = param == 0 ? u"Amount" : u"Radius";
    return S_OK;
  }
  HRESULT Enable(Integer index, WordBool on) noexcept override {
    // Touches this one flag and leaves the others alone. If the frame did not switch the former
    // filter off itself, both would stay on and the test of choosing filters would notice.
    enabled_[std::size_t(index)] = on != 0;
    return S_OK;
  }
  HRESULT SetParams(Integer, double, double, double) noexcept override { return S_OK; }

  // Open to the tests, which set flags before loading and read them back after a choice.
  std::vector<bool> enabled_;
};

// The track the frame reads its clip from: one element.
class TOneClipList : public TComObject<TOneClipList, IMediaList> {
public:
  explicit TOneClipList(TComPtr<ITimelineObj> clip) : clip_(std::move(clip)) {}
  HRESULT Move(Integer, Integer) noexcept override { return E_NOTIMPL; }
  HRESULT GetCount(Integer* count) noexcept override {
    *count = 1;
    return S_OK;
  }
  HRESULT GetItem(Integer index, ITimelineObj** element) noexcept override {
    *element = index == 0 ? clip_.Get() : nullptr;
    if (*element) (*element)->AddRef();
    return S_OK;
  }

private:
  TComPtr<ITimelineObj> clip_;
};

// Puts the frame on a plain form with the recording player behind it. Tests load a clip with
// OpenClip or Edit, act through the frame's own handlers, and then compare three things: the calls
// noted by the player, the state of the clip, and what the controls show.
class VideoClipFrameTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    // The factory is set before the frame is created, so the frame cannot obtain any other player.
    // It answers only for the edit player's class id, and player always points to the fake made
    // last.
    SetNvPlayerFactory([this](const GUID& classId) -> TComPtr<INvPlayer> {
      if (classId != CLSID_NvEditPlayer) return nullptr;
      player = TComPtr<TFakeEditPlayer>(new TFakeEditPlayer);
      return TComPtr<INvPlayer>(player.Get());
    });
    host.reset(new TForm(nullptr));
    host->SetBounds(0, 0, 820, 500);
    // The last argument is the shortest length a trim may leave, here 2 s. On a 10-s clip that is
    // 200 of the trim bar's 1000 steps, a number the handle tests depend on.
    frame = CreateVideoClipEditorFrame(host.get(), 3, 0, 2 * kSec);
    // Each report is kept, not just the latest, so tests can check how often the frame reported as
    // well as what.
    frame->OnModified = [this](bool m) { modified.push_back(m); };
    host->Show();
  }
  void TearDown() override {
    // The form goes first because the frame it owns may still talk to the player and the clip
    // while closing. The factory is removed next, since its lambda holds this fixture; the base
    // class cleans up last. If a test has already closed the form, the reset does nothing.
    host.reset();
    SetNvPlayerFactory(nullptr);
    ProjectFrontTest::TearDown();
  }

  // A new advanced project whose main track holds a photo, then a clip of
  // seconds (with or without sound; 160 x 120 unless told), which the frame
  // then edits.
  TComPtr<ITimelineObj> OpenClip(double seconds, bool sound = true, int width = 160, int height = 120) {
    doc = std::make_unique<TNVProjDoc>();
    // EXPECT is used throughout this function because the ASSERT macros return without a value and
    // so don't compile in a function that returns one.
    EXPECT_TRUE(doc->NewProject(pmAdvanced));
    TComPtr<ITimeline> show;
    EXPECT_TRUE(doc->AddSlideshow(show));
    // The photo takes index 0, so the video lands at index 1, the index passed to Edit at the end.
    // It also gives the clip a start other than the beginning of the track.
    TComPtr<IPhoto> photo;
    EXPECT_TRUE(CreatePhotoMedia(photo, Photo("p.png")));
    const TComPtr<ITimelineTrack> main = doc->GetCurrentMainTrack();
    main->Add(photo.As<ITimelineObj>().Get());
    // The counter gives each clip of a test a file name of its own.
    const UnicodeString file = folder.WSub("media/clip" + std::to_string(++clips) + ".mp4");
    std::filesystem::create_directories(folder.Sub("media"));
    EXPECT_TRUE(pmtest::MakeMediaFile(file, seconds, true, sound, width, height).Ok);
    TComPtr<IVideo> video;
    EXPECT_TRUE(CreateVideoMedia(video, file));
    main->Add(video.As<ITimelineObj>().Get());
    main->Update();
    TComPtr<IMediaList> list;
    main.As<IMainTrack>()->GetMediaList(list.Put());
    return Edit(list, 1);
  }
  TComPtr<ITimelineObj> Edit(TComPtr<IMediaList> list, Integer index) {
    // Loads the element into the frame and returns the same element, taken from the list by the
    // same index, so that a test can check the clip apart from the frame.
    TTimeLineParams params;
    params.Track = list;
    params.ItemIndex = index;
    frame->EditClip(params);
    TComPtr<ITimelineObj> clip;
    list->GetItem(index, clip.Put());
    return clip;
  }
  static TMediaTime TrimIn(ITimelineObj* clip) {
    TMediaTime v = 0;
    TComPtr<ITimelineObj>(clip).As<IAVMedia>()->GetTrimIn(&v);
    return v;
  }
  static TMediaTime TrimOut(ITimelineObj* clip) {
    TMediaTime v = 0;
    TComPtr<ITimelineObj>(clip).As<IAVMedia>()->GetTrimOut(&v);
    return v;
  }
  // The user drags a handle of the trim bar to position and lets go.
  void DragCut(TCutPointer which, int position) {
    // Press, move, release, in the order of a real drag: the limits act during the move, and the
    // trim reaches the clip on release. Positions are thousandths of the source, so 600 on a 10-s
    // clip means 6 s.
    frame->vtbVideoCutButtonDown(frame->vtbVideo);
    if (which == cpCutStart) frame->vtbVideo->SetCutStartPos(position);
    else frame->vtbVideo->SetCutEndPos(position);
    frame->vtbVideoCutButtonUp(frame->vtbVideo);
  }
  // The user clicks a time box at the caret and types the keys
  // (digits, "\r" for Enter, "<" and ">" for the arrows).
  void Type(TKXEdit* box, int caret, const std::u16string& keys) {
    // The caret must be set before the click is reported. The click passes coordinates 0, 0, so
    // only the caret can tell the frame which time field is meant.
    box->SetSelStart(caret);
    frame->edtLenMouseDown(box, mbLeft, {}, 0, 0);
    for (char16_t k : keys) {
      // 13, 37 and 39 are the virtual key codes of Enter, Left and Right. A digit's key code
      // equals its character, so digits pass through unchanged.
      Word key = k == u'\r' ? 13 : k == u'<' ? 37 : k == u'>' ? 39 : Word(k);
      frame->edtLenKeyDown(box, key, {});
      // Only digits produce a key press here; Enter and the arrows act through key down and key up
      // alone.
      if (k >= u'0' && k <= u'9') {
        WideChar c = k;
        frame->edtLenKeyPress(box, c);
      }
      frame->edtLenKeyUp(box, key, {});
    }
  }
  std::array<int, 4> Boxes() const {
    return {frame->edtLeft->Value(), frame->edtTop->Value(), frame->edtRight->Value(), frame->edtBottom->Value()};
  }
  // The user types value into a crop box.
  void TypeCrop(TKXSpinEdit* box, int value) {
    // The key is 1 whatever the value, as it merely announces typing. The value then comes in one
    // step, so entering 150 causes one change, without 1 and 15 on the way. Real keystrokes are
    // covered by DigitsTypedIntoACropBoxStayAsTyped.
    Word key = u'1';
    frame->edtCropKeyDown(box, key, {});
    box->SetValue(value);
  }

  std::unique_ptr<TForm> host;
  // Owned by host; no longer valid once host has been reset.
  TVideoClipEditorFrame* frame = nullptr;
  TComPtr<TFakeEditPlayer> player;
  std::unique_ptr<TNVProjDoc> doc;
  // The values passed to OnModified, oldest first; back() is the frame's latest word on whether
  // there is something to commit.
  std::vector<bool> modified;
  int clips = 0;
};

// Play states seen in these tests are 0 for playing, 1 for paused and 2 for stopped. A loaded clip
// plays at once, so the time boxes are locked until Pause is clicked. Loading reports "not
// modified" exactly once.
TEST_F(VideoClipFrameTest, LoadingShowsTheTrimAndStartsTheEditPreview) {
  const TComPtr<ITimelineObj> clip = OpenClip(10);
  EXPECT_EQ(frame->SourceLength(), 10 * kSec);
  EXPECT_EQ(frame->vtbVideo->CutStartPos(), 0);
  EXPECT_EQ(frame->vtbVideo->CutEndPos(), 1000);
  EXPECT_EQ(N(frame->edtMinLen->Text()), "00:00:00.00");
  EXPECT_EQ(N(frame->edtMaxLen->Text()), "00:00:10.00");
  EXPECT_TRUE(player->Called("EditPreview"));
  EXPECT_EQ(frame->PlayState(), 0);
  EXPECT_TRUE(frame->btnPause->Visible());
  EXPECT_FALSE(frame->btnPlay->Visible());
  EXPECT_FALSE(frame->edtMinLen->Enabled());
  EXPECT_EQ(modified, std::vector<bool>{false});
  frame->btnPauseClick(frame->btnPause);
  EXPECT_EQ(frame->PlayState(), 1);
  EXPECT_TRUE(frame->edtMinLen->Enabled());
  EXPECT_TRUE(frame->btnPlay->Visible());
}

// The clip plays to its end, or Stop is clicked: the player stops and then
// shows the frame at the play-head, the cut start (a stopped player keeps
// the last picture it drew, which at the clip's end is black).
TEST_F(VideoClipFrameTest, StoppingShowsTheFrameAtThePlayHead) {
  const TComPtr<ITimelineObj> clip = OpenClip(10);
  // Moving the cut start away from 0 makes the check meaningful: the play-head must return to 300,
  // which is 3 s of 10, and not to the beginning of the source.
  DragCut(cpCutStart, 300);
  for (bool complete : {true, false}) {
    frame->btnPlayClick(frame->btnPlay);
    ASSERT_EQ(frame->PlayState(), 0);
    // Drops the calls made by Play, leaving only those that stopping causes.
    player->Take();
    if (complete)
      player->sink->OnPlayerEvent(npeComplete, nullptr, 0);
    else
      frame->btnStopClick(frame->btnStop);
    EXPECT_EQ(player->Take(), (std::vector<std::string>{"Stop", "Seek 300 exact"})) << complete;
    EXPECT_EQ(frame->vtbVideo->Position(), 300) << complete;
    EXPECT_EQ(frame->PlayState(), 2) << complete;
  }
}

TEST_F(VideoClipFrameTest, TypedTimesTrimTheClipKeepingTheMinimumFromTheOtherBox) {
  const TComPtr<ITimelineObj> clip = OpenClip(10);
  // The time boxes accept input only when the clip isn't playing, so the test pauses first.
  frame->btnPauseClick(frame->btnPause);
  player->Take();
  // 00:00:01.10 typed into the start box's seconds and hundredths, then Enter.
  Type(frame->edtMinLen, 6, u"0110\r");
  EXPECT_EQ(TrimIn(clip.Get()), 11'000'000);
  EXPECT_EQ(N(frame->edtMinLen->Text()), "00:00:01.10");
  // 1.10 s of 10 s is 110 thousandths on the trim bar.
  EXPECT_EQ(frame->vtbVideo->CutStartPos(), 110);
  const std::vector<std::string> calls = player->Take();
  EXPECT_EQ(calls.front(), "TrimStart 11000000");
  EXPECT_EQ(calls.back(), "TrimStart 11000000") << "the trim's own frame after the seek";
  EXPECT_EQ(modified.back(), true);
  // An end typed closer to the start than the minimum (2 s) becomes start + 2 s.
  Type(frame->edtMaxLen, 7, u"2\r");
  // The start stands at 1.10 s, so with the 2-s minimum the end cannot lie before 3.10 s, or
  // 31,000,000 units.
  EXPECT_EQ(N(frame->edtMaxLen->Text()), "00:00:03.10");
  EXPECT_EQ(TrimOut(clip.Get()), 31'000'000);
  // A start typed past end - minimum stops there; leaving the box commits.
  Type(frame->edtMinLen, 6, u"09");
  // The end is at 3.10 s, so the start can be 1.10 s at most, and the typed 9 s falls back to
  // that. The text is already corrected while typing, before the box is left.
  EXPECT_EQ(N(frame->edtMinLen->Text()), "00:00:01.10");
  frame->edtLenExit(frame->edtMinLen);
  EXPECT_EQ(TrimIn(clip.Get()), 11'000'000);
  // A caret behind the last digit selects no field: digits change nothing.
  Type(frame->edtMinLen, 11, u"5");
  EXPECT_EQ(N(frame->edtMinLen->Text()), "00:00:01.10");
}

TEST_F(VideoClipFrameTest, ASourceNoLongerThanTheMinimumIsAlwaysUsedWhole) {
  // Source and minimum are both 2 s, which leaves no room for a trim: the only valid range is 0 to
  // 1000 on the bar. Neither handles nor typed times may change it.
  const TComPtr<ITimelineObj> clip = OpenClip(2);
  frame->btnPauseClick(frame->btnPause);
  DragCut(cpCutStart, 400);
  EXPECT_EQ(frame->vtbVideo->CutStartPos(), 0) << "the handle snaps back";
  DragCut(cpCutEnd, 500);
  EXPECT_EQ(frame->vtbVideo->CutEndPos(), 1000);
  EXPECT_EQ(TrimIn(clip.Get()), 0);
  EXPECT_EQ(TrimOut(clip.Get()), 2 * kSec);
  Type(frame->edtMinLen, 6, u"01\r");
  Type(frame->edtMaxLen, 6, u"01\r");
  EXPECT_EQ(N(frame->edtMinLen->Text()), "00:00:00.00");
  EXPECT_EQ(N(frame->edtMaxLen->Text()), "00:00:02.00");
}

// The 2-s minimum is 200 steps on the bar of a 10-s clip. The handle being moved is the one that
// gives way; the other stays where it is.
TEST_F(VideoClipFrameTest, HandlesArePushedBackToKeepTheMinimum) {
  const TComPtr<ITimelineObj> clip = OpenClip(10);
  player->Take();
  // The start dragged to within 2 s of the end: exactly the minimum remains.
  frame->vtbVideoCutButtonDown(frame->vtbVideo);
  EXPECT_TRUE(player->Called("Pause"));
  // Pressing a handle opens the trim to the whole source, so that any frame can be shown under the
  // handle, also one that the present trim leaves out.
  EXPECT_TRUE(player->Called("TrimStart 0") && player->Called("TrimEnd " + std::to_string(10 * kSec)));
  frame->vtbVideo->SetCutStartPos(300);
  EXPECT_TRUE(player->Called("Seek 300")) << "the frame under the handle";
  frame->vtbVideo->SetCutStartPos(900);
  // 1000 - 200 = 800, hence the trim from 8 s to 10 s after the release.
  EXPECT_EQ(frame->vtbVideo->CutStartPos(), 800);
  frame->vtbVideoCutButtonUp(frame->vtbVideo);
  EXPECT_EQ(TrimIn(clip.Get()), 8 * kSec);
  EXPECT_EQ(TrimOut(clip.Get()), 10 * kSec);
  // The press paused the player. As the load's own calls were taken above, this preview start must
  // come from the release.
  EXPECT_TRUE(player->Called("EditPreview")) << "still playing";
  // The end dragged down onto the start: pushed back to start + minimum.
  frame->vtbVideoCutButtonDown(frame->vtbVideo);
  frame->vtbVideo->SetCutStartPos(100);
  frame->vtbVideo->SetCutEndPos(150);
  // The start is at 100, so the end stops at 100 + 200 = 300, which makes the trim 1 s to 3 s.
  EXPECT_EQ(frame->vtbVideo->CutEndPos(), 300);
  frame->vtbVideoCutButtonUp(frame->vtbVideo);
  EXPECT_EQ(TrimIn(clip.Get()), 1 * kSec);
  EXPECT_EQ(TrimOut(clip.Get()), 3 * kSec);
  EXPECT_EQ(N(frame->edtMaxLen->Text()), "00:00:03.00");
}

// Moves trim, volume, mute, turn, crop and filter away from their defaults first, so that Restore
// has something to undo in each of them.
TEST_F(VideoClipFrameTest, RestoreWhilePlayingPutsTheClipBackWhole) {
  const TComPtr<ITimelineObj> clip = OpenClip(10);
  DragCut(cpCutEnd, 600);
  frame->tbVolume->SetPosition(40);
  frame->imgEnableVolClick(frame->imgEnableVol);
  frame->btnTurnLeftClick(frame->btnTurnLeft);
  frame->rbManual->Click();
  frame->btnApplyClick(frame->btnApply);
  frame->btnFilterClick(frame->btnFilter);
  // Item 0 of the list is None, so item 2 is the filter with index 1.
  frame->pvVideoFilter->SetSelected(frame->pvVideoFilter->Items()->Item(2));
  frame->pvVideoFilterClick(frame->pvVideoFilter);
  ASSERT_EQ(frame->FilterIndex(), 1);
  player->Take();
  modified.clear();

  frame->btnResetClick(frame->btnReset);
  EXPECT_TRUE(player->Called("Stop"));
  EXPECT_EQ(frame->PlayState(), 2);
  const TComPtr<IAudio> sound = [&] {
    TComPtr<IAudio> a;
    clip.As<IVideo>()->GetAudio(a.Put());
    return a;
  }();
  // The starting values differ from the expected ones, so a getter that wrote nothing would make
  // the test fail.
  Integer volume = 0, mode = -1, rotate = -1;
  WordBool mute = WordTrue, filterOn = WordTrue;
  sound->GetVolume(&volume);
  sound->GetMute(&mute);
  clip.As<IVideo>()->GetCropMode(&mode);
  clip.As<IVideo>()->GetRotateFlip(&rotate);
  clip.As<IVideoFilters>()->IsEnabled(1, &filterOn);
  EXPECT_EQ(volume, 100);
  EXPECT_FALSE(mute);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(rotate, 0);
  EXPECT_FALSE(filterOn);
  EXPECT_EQ(TrimIn(clip.Get()), 0);
  EXPECT_EQ(TrimOut(clip.Get()), 10 * kSec);
  EXPECT_EQ(frame->vtbVideo->CutEndPos(), 1000);
  EXPECT_TRUE(frame->rbNoCrop->Checked());
  EXPECT_TRUE(frame->imgEnableVol->Visible());
  EXPECT_EQ(frame->pvVideoFilter->Selected(), frame->pvVideoFilter->Items()->Item(0));
  EXPECT_FALSE(frame->lblParam0->Visible());
  EXPECT_EQ(modified.back(), true);
}

// Without a sound stream the frame shows volume 0 and the muted picture, both locked so that the
// user can't unmute. Restore must work without an audio object; it still puts the volume bar to
// 100 and marks the clip as modified.
TEST_F(VideoClipFrameTest, AClipWithoutSoundShowsItMutedAndRestoreStillWorks) {
  const TComPtr<ITimelineObj> clip = OpenClip(4, false);
  EXPECT_EQ(frame->tbVolume->Position(), 0);
  EXPECT_FALSE(frame->tbVolume->Enabled());
  EXPECT_TRUE(frame->imgDisableVol->Visible());
  EXPECT_FALSE(frame->imgDisableVol->Enabled());
  EXPECT_FALSE(frame->imgEnableVol->Visible());
  frame->btnResetClick(frame->btnReset);
  EXPECT_EQ(frame->tbVolume->Position(), 100);
  EXPECT_TRUE(frame->Modified());
}

// The first commit has no trim to pass on and must leave the clip's time span alone. After the end
// is dragged to 500, half of 10 s, the second commit shortens the span to 5 s. The start stays,
// because the photo in front has not changed, and the frame reports "not modified" again.
TEST_F(VideoClipFrameTest, CommitLaysTheTrackOutAgainOnlyForANewLength) {
  const TComPtr<ITimelineObj> clip = OpenClip(10);
  TMediaTime start = 0, stop = 0;
  clip->GetTimes(&start, &stop);
  frame->CommitClip();
  TMediaTime s2 = 0, e2 = 0;
  clip->GetTimes(&s2, &e2);
  EXPECT_EQ(e2 - s2, stop - start);
  frame->StopPreview();
  DragCut(cpCutEnd, 500);
  frame->CommitClip();
  clip->GetTimes(&s2, &e2);
  EXPECT_EQ(s2, start);
  EXPECT_EQ(e2 - s2, 5 * kSec) << "the track follows the trim";
  EXPECT_EQ(modified.back(), false);
}

// ---- Crop --------------------------------------------------------------------------------------------

TEST_F(VideoClipFrameTest, AZeroCropIsTheWholePictureAndTheBoxesAreLimitedByIt) {
  OpenClip(4, true, 320, 180);
  EXPECT_EQ(Boxes(), (std::array<int, 4>{0, 0, 320, 180}));
  EXPECT_EQ(frame->edtRight->MaxValue(), 320);
  EXPECT_EQ(frame->edtBottom->MaxValue(), 180);
  // The left edge stops one short of the width, 319 of 320, so that at least one column remains;
  // the top does the same with the rows. Right and bottom are exclusive edges and may reach the
  // full size.
  EXPECT_EQ(frame->edtLeft->MaxValue(), 319);
  EXPECT_EQ(frame->edtTop->MaxValue(), 179);
  EXPECT_EQ(N(frame->lblDisplayOrgSize->Caption()), "320 * 180 ");
  EXPECT_EQ(N(frame->lblDisplayCutSize->Caption()), "320 * 180 ");
  EXPECT_TRUE(frame->rbNoCrop->Checked());
  EXPECT_FALSE(frame->edtLeft->Enabled());
}

TEST_F(VideoClipFrameTest, AStoredCropShowsAsItIsAndSurvivesAnEditOfAnotherBox) {
  OpenClip(4, true, 640, 480);
  TComPtr<ITimelineObj> clip = frame->Clip();
  // The crop is written into the clip behind the frame's back, so the preview is stopped and the
  // clip loaded again to make the frame read it. Mode 3 is the one shown as Manual.
  clip.As<IVideo>()->SetCropMode(3);
  clip.As<IVideo>()->SetCropRect(100, 0, 600, 480);
  frame->StopPreview();
  TComPtr<IMediaList> list;
  doc->GetCurrentMainTrack().As<IMainTrack>()->GetMediaList(list.Put());
  Edit(list, 1);
  EXPECT_EQ(Boxes(), (std::array<int, 4>{100, 0, 600, 480}));
  // The cut size is the difference of the edges: 600 - 100 by 480 - 0.
  EXPECT_EQ(N(frame->lblDisplayCutSize->Caption()), "500 * 480 ");
  EXPECT_TRUE(frame->rbManual->Checked());
  EXPECT_TRUE(frame->edtTop->Enabled());
  player->Take();
  TypeCrop(frame->edtTop, 10);
  // An edit of one box sends all four edges, so the three that were not touched must come back
  // exactly as stored.
  EXPECT_EQ(player->Take(), std::vector<std::string>{"CropRect 100 10 600 480"});
}

// A wide clip's stored left edge past 1000 shows as it is and is sent
// unchanged with an edit of another box: left and top are limited by the
// picture (its last column and row), as right and bottom are.
TEST_F(VideoClipFrameTest, AStoredLeftEdgePastAThousandSurvivesAnEdit) {
  OpenClip(1, true, 1280, 720);
  const TComPtr<ITimelineObj> clip = frame->Clip();
  clip.As<IVideo>()->SetCropMode(3);
  clip.As<IVideo>()->SetCropRect(1100, 600, 1270, 715);
  frame->StopPreview();
  TComPtr<IMediaList> list;
  doc->GetCurrentMainTrack().As<IMainTrack>()->GetMediaList(list.Put());
  Edit(list, 1);
  EXPECT_EQ(Boxes(), (std::array<int, 4>{1100, 600, 1270, 715}));
  // 1280 - 1 and 720 - 1: the limits come from this clip's picture and are set anew with each
  // load.
  EXPECT_EQ(frame->edtLeft->MaxValue(), 1279);
  EXPECT_EQ(frame->edtTop->MaxValue(), 719);
  player->Take();
  TypeCrop(frame->edtRight, 1260);
  EXPECT_EQ(player->Take(), std::vector<std::string>{"CropRect 1100 600 1260 715"});
}

TEST_F(VideoClipFrameTest, ARectangleThatIsNoneIsNotSent) {
  OpenClip(4, true, 320, 240);
  frame->rbManual->Click();
  player->Take();
  modified.clear();
  TypeCrop(frame->edtLeft, 200);
  // Choosing Manual without a stored crop began with the whole picture, which is where 0, 320 and
  // 240 come from.
  EXPECT_EQ(player->Take(), std::vector<std::string>{"CropRect 200 0 320 240"});
  TypeCrop(frame->edtRight, 150);  // left >= right: nothing goes
  EXPECT_TRUE(player->Take().empty());
  TypeCrop(frame->edtBottom, 500);  // above the picture: read as the limit
  EXPECT_EQ(frame->edtBottom->Value(), 240);
}

// Keys typed into a crop box through the window system: each box is read
// back from the player as the user types, which must leave the digits as
// typed (the caret where it was); an emptied box keeps its value and shows
// it again when the user leaves it.
TEST_F(VideoClipFrameTest, DigitsTypedIntoACropBoxStayAsTyped) {
  OpenClip(4, true, 320, 240);
  frame->rbManual->Click();
  // The caret at the end of what the box shows (0, 0, 320).
  const struct {
    // The keys to type (\b is Backspace), the text while the box has the focus, the last call
    // sent, and the text after leaving. Typing 120 behind the 0 shows 0120, which becomes 120 only
    // on leaving. In the right box two Backspaces turn 320 into 3, and 05 makes it 305.
    TKXSpinEdit* box;
    const char16_t* keys;
    const char16_t* typed;
    const char* sent;
    const char16_t* left;
  } kCases[] = {{frame->edtLeft, u"120", u"0120", "CropRect 120 0 320 240", u"120"},
                {frame->edtTop, u"35", u"035", "CropRect 120 35 320 240", u"35"},
                {frame->edtRight, u"\b\b05", u"305", "CropRect 120 35 305 240", u"305"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(AnsiString(UTF8Encode(c.keys)).c_str());
    // The pump lets the focus change be handled before End and the keys arrive.
    host->FocusControl(c.box);
    Pump();
    vcltest::Key(VK_END);
    player->Take();
    vcltest::Type(c.keys);
    Pump();
    EXPECT_EQ(c.box->Text(), c.typed);
    const std::vector<std::string> calls = player->Take();
    ASSERT_FALSE(calls.empty());
    // Typing may send a call for each intermediate value, so only the last one is compared. The
    // cases build on each other: 120 from the first is still the left edge in the second and
    // third.
    EXPECT_EQ(calls.back(), c.sent);
    // The bottom box is none of the tested ones, so moving there makes each of them lose the
    // focus.
    host->FocusControl(frame->edtBottom);
    Pump();
    EXPECT_EQ(c.box->Text(), c.left);
  }
  // Emptied, the box keeps its value for the player and on leaving.
  host->FocusControl(frame->edtLeft);
  Pump();
  vcltest::Key(VK_END);
  vcltest::Type(u"\b\b\b");
  Pump();
  EXPECT_EQ(frame->edtLeft->Text(), u"");
  // The empty text is not read as 0: the value stays at 120, and so does the player's rectangle,
  // checked at the end.
  EXPECT_EQ(frame->edtLeft->Value(), 120);
  host->FocusControl(frame->edtBottom);
  Pump();
  EXPECT_EQ(frame->edtLeft->Text(), u"120");
  EXPECT_EQ(player->rect[0], 120);
}

TEST_F(VideoClipFrameTest, ManualThenTheFilterPanelLeavesTheClipWithoutCrop) {
  const TComPtr<ITimelineObj> clip = OpenClip(4, true, 320, 240);
  frame->rbManual->Click();
  // Apply is on while the chosen crop has not been applied. Opening the filter panel in that state
  // drops the crop: the frame goes back to None, sets mode 0 in the player and applies it, so that
  // the clip itself ends up with mode 0.
  EXPECT_TRUE(frame->btnApply->Enabled());
  EXPECT_FALSE(frame->btnReadyCrop->Enabled());
  player->Take();
  frame->btnFilterClick(frame->btnFilter);
  EXPECT_TRUE(frame->rbNoCrop->Checked());
  const std::vector<std::string> calls = player->Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "CropMode 0"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ApplyCrop"), calls.end());
  Integer mode = -1;
  clip.As<IVideo>()->GetCropMode(&mode);
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(frame->gbCrop->Visible());
  EXPECT_TRUE(frame->gbFilter->Visible());
  // The crop box is hidden, so the filter button moves up to one pixel below the crop button.
  EXPECT_EQ(frame->btnFilter->Top(), frame->btnCrop->Top() + frame->btnCrop->Height() + 1);
}

TEST_F(VideoClipFrameTest, AFrameClosedWithACropNotAppliedLeavesTheClipWithoutCrop) {
  const TComPtr<ITimelineObj> clip = OpenClip(4, true, 320, 240);
  frame->rbManual->Click();
  // Applies a crop first and then picks another ratio, so a new crop is pending on top of an
  // applied one. Closing drops both: the clip ends with mode 0, not with the crop applied earlier.
  frame->btnApplyClick(frame->btnApply);
  frame->rb16To9->Click();
  ASSERT_TRUE(frame->btnApply->Enabled());
  // From here on frame must not be used. The fixture's reference keeps the player alive and the
  // test's own keeps the clip, so both can still be examined.
  host.reset();  // the frame goes with its form
  Integer mode = -1;
  clip.As<IVideo>()->GetCropMode(&mode);
  EXPECT_EQ(mode, 0);
  EXPECT_TRUE(player->Called("CropMode 0") && player->Called("ApplyCrop"));
}

TEST_F(VideoClipFrameTest, ACropFrameDraggedInThePreviewFillsTheBoxes) {
  OpenClip(4, true, 320, 240);
  frame->rb4to3->Click();
  modified.clear();
  player->Drag({40, 30, 200, 150});
  EXPECT_EQ(Boxes(), (std::array<int, 4>{40, 30, 200, 150}));
  EXPECT_EQ(N(frame->lblDisplayCutSize->Caption()), "160 * 120 ");
  // One drag makes one report, though four boxes change with it.
  EXPECT_EQ(modified, std::vector<bool>{true});
  player->Take();
  frame->btnApplyClick(frame->btnApply);
  // The player already holds the dragged rectangle, so Apply needs no further CropRect call.
  EXPECT_EQ(player->Take(), std::vector<std::string>{"ApplyCrop"});
}

TEST_F(VideoClipFrameTest, TurnsAndFlipsGoToThePlayer) {
  OpenClip(4);
  player->Take();
  frame->btnTurnLeftClick(nullptr);
  frame->btnTurnRightClick(nullptr);
  frame->btnTopToBottomClick(nullptr);
  frame->btnLeftToRightClick(nullptr);
  // Left turn is 4, right turn 8, top to bottom 2, left to right 1; each click sends one
  // operation. The handlers don't depend on their sender, which is null here.
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"RotateFlip 4", "RotateFlip 8", "RotateFlip 2", "RotateFlip 1"}));
  EXPECT_EQ(modified.back(), true);
}

// ---- Filters -----------------------------------------------------------------------------------------

TEST_F(VideoClipFrameTest, TheFilterListOffersAllButTheLastThreeFilters) {
  // Expected items are the filters less three, never below zero, plus None: 0 and 3 filters give 1
  // item, 4 give 2, 8 give 6. In the last round filter 2 is already on, so loading must select
  // item 3, one further because of None.
  for (const auto& [count, items] : {std::pair{0, 1}, {3, 1}, {4, 2}, {8, 6}}) {
    const TComPtr<TFilterClip> clip(new TFilterClip(count));
    if (count == 8) clip->enabled_[2] = true;
    Edit(TComPtr<IMediaList>(new TOneClipList(TComPtr<ITimelineObj>(clip.Get()))), 0);
    frame->btnFilterClick(frame->btnFilter);
    ASSERT_EQ(frame->pvVideoFilter->Items()->Count(), items) << count;
    EXPECT_EQ(N(frame->pvVideoFilter->Items()->Item(0)->Caption()), "None");
    const int selected = count == 8 ? 3 : 0;
    EXPECT_EQ(frame->pvVideoFilter->Selected(), frame->pvVideoFilter->Items()->Item(selected)) << count;
  }
}

TEST_F(VideoClipFrameTest, AClipOffersThePixelModulesShownFilters) {
  OpenClip(4);
  frame->btnFilterClick(frame->btnFilter);
  TKXPhotoList* items = frame->pvVideoFilter->Items();
  // A real clip gives None plus the shown filters, in the order of the filter table, so that item
  // i + 1 belongs to filter i.
  ASSERT_EQ(items->Count(), filters::ShownFilterCount + 1);
  for (int i = 0; i < filters::ShownFilterCount; ++i)
    EXPECT_EQ(N(items->Item(i + 1)->Caption()), N(GetPhotoEffectCaption(filters::FilterInfo(i)->Name))) << i;
  // Chosen, a filter is on in the clip the renderer draws.
  frame->pvVideoFilter->SetSelected(items->Item(2));
  frame->pvVideoFilterClick(frame->pvVideoFilter);
  WordBool on = WordFalse;
  frame->Clip().As<IVideoFilters>()->IsEnabled(1, &on);
  EXPECT_TRUE(on);
}

TEST_F(VideoClipFrameTest, ChoosingAFilterSwitchesItInTheClipAndShowsItsParameters) {
  const TComPtr<TFilterClip> clip(new TFilterClip(8));
  Edit(TComPtr<IMediaList>(new TOneClipList(TComPtr<ITimelineObj>(clip.Get()))), 0);
  frame->btnFilterClick(frame->btnFilter);
  player->Take();
  // Setting the selection and then calling the click handler stands for a user's click on the
  // item.
  auto choose = [&](int item) {
    frame->pvVideoFilter->SetSelected(frame->pvVideoFilter->Items()->Item(item));
    frame->pvVideoFilterClick(frame->pvVideoFilter);
  };
  // Item 3 is filter 2: two parameter rows.
  choose(3);
  EXPECT_TRUE(clip->enabled_[2]);
  EXPECT_EQ(frame->FilterIndex(), 2);
  EXPECT_EQ(player->Take(), std::vector<std::string>{"Refresh"});
  EXPECT_TRUE(frame->vtbParam0->Visible() && frame->vtbParam1->Visible());
  EXPECT_FALSE(frame->vtbParam2->Visible());
  // 20 is the second value from GetParams, so the second row shows the second parameter.
  EXPECT_EQ(frame->vtbParam1->Position(), 20);
  // Filter 4 has a parameter count of 4: no rows.
  choose(5);
  // Choosing another filter switches the former one off, so no two stay on together.
  EXPECT_FALSE(clip->enabled_[2]);
  EXPECT_TRUE(clip->enabled_[4]);
  EXPECT_FALSE(frame->vtbParam0->Visible());
  player->Take();
  modified.clear();
  // None switches the filter off at once, without a refresh of the preview.
  choose(0);
  EXPECT_FALSE(clip->enabled_[4]);
  EXPECT_EQ(frame->FilterIndex(), -1);
  EXPECT_TRUE(player->Take().empty());
  EXPECT_TRUE(modified.empty());
}

}  // namespace

namespace {

// Play stops where the clip's frames end (its file cut short after it was
// added), and the user is told which stretch of which clip gives no frames
// and that the clip editor's trim leaves it out.
TEST_F(VideoClipFrameTest, PlayStoppedOnAClipWithoutFramesTellsTheStretch) {
  const TComPtr<ITimelineObj> clip = OpenClip(10);
  WideString file;
  clip.As<IAVMedia>()->GetFileName(&file);
  frame->btnPlayClick(frame->btnPlay);
  ASSERT_EQ(frame->PlayState(), 0);
  // The failure record holds only a pointer to this text, so path has to live until the event has
  // been handled.
  const UnicodeString path = file;
  TNvPlayFailure failure;
  failure.File = path.c_str();
  failure.From = 5 * kSec;
  failure.To = 10 * kSec;
  // Forgets message boxes shown earlier, so that the count of one below belongs to this failure
  // alone.
  boxes.clear();
  // The stretch from 5 s to 10 s gives no frames. The frame has to treat the event as a stop,
  // state 2, and name the same file and times in its message.
  player->sink->OnPlayerEvent(npePlayFailed, &failure, 0);
  EXPECT_EQ(frame->PlayState(), 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(N(boxes[0].Text), N(MissingPicturesSentence(path, 5 * kSec, 10 * kSec)));
  EXPECT_NE(N(boxes[0].Text).find("clip editor"), std::string::npos);
}

}  // namespace
