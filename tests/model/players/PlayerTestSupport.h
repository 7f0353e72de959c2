/*
 * Lets the tests drive the views without a real player module. A view asks the installed factory
 * for a class, FakePlayerFactory answers with a TFakePlayer and keeps a reference to it. What the
 * view then calls is stored in fields and mostly noted as text, which a test reads with Take or
 * Count. Events go the other way, from Send through the sink the view has set, so a view has to be
 * attached before a test can send one.
 */
#pragma once
// What the players' tests share: a recording player object standing in for
// the companion's (every call written down as text, events sent on demand),
// and the factory that hands the views these fakes for the life of a test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/players/PlayView.h"
#include "platform/com/ComBase.h"

namespace playertest {

// A source the fakes can hold: an element of a given length.
class TFakeSource : public TComObject<TFakeSource, ITimelineObj> {
public:
  explicit TFakeSource(TMediaTime length = 0) : length_(length) {}
  // The element spans 0 to its length, so a source made with the default length is empty. The
  // setters below refuse, which keeps a source unchanged for the whole test.
  HRESULT GetTimes(TMediaTime* start, TMediaTime* stop) noexcept override {
    *start = 0;
    *stop = length_;
    return S_OK;
  }
  HRESULT SetTimes(TMediaTime, TMediaTime) noexcept override { return E_NOTIMPL; }
  HRESULT GetOwnerTrack(ITimelineTrack** track) noexcept override {
    *track = nullptr;
    return S_OK;
  }
  HRESULT GetType(Integer* type) noexcept override {
    *type = 0;
    return S_OK;
  }
  HRESULT GetClipStart(TMediaTime* start) noexcept override {
    *start = 0;
    return S_OK;
  }
  HRESULT GetDuration(TMediaTime* duration) noexcept override {
    *duration = length_;
    return S_OK;
  }
  HRESULT GetClipStop(TMediaTime* stop) noexcept override {
    *stop = length_;
    return S_OK;
  }
  HRESULT SetClipTimes(TMediaTime, TMediaTime) noexcept override { return E_NOTIMPL; }
  HRESULT GetSourceLength(TMediaTime* length) noexcept override {
    *length = length_;
    return S_OK;
  }
  HRESULT GetObjectKind(Integer* kind) noexcept override {
    *kind = 0;
    return S_OK;
  }
  // S_FALSE is a success code: FAILED does not catch it, so the answer has to be compared with
  // S_OK.
  HRESULT IsPlaced() noexcept override { return S_FALSE; }
  HRESULT GetTag(WideString* tag) noexcept override {
    tag->clear();
    return S_OK;
  }
  HRESULT Clone(ITimelineObj** copy) noexcept override {
    *copy = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetTag(const WideString&) noexcept override { return E_NOTIMPL; }

private:
  TMediaTime length_;
};
inline TComPtr<ITimelineObj> MakeSource(TMediaTime length = 0) { return TComPtr<ITimelineObj>(new TFakeSource(length)); }

class TFakePlayer : public TComObject<TFakePlayer, INvPlayer, INvPlayRange, INvPlayerResize, INvPlayerMenu> {
public:
  // Window and rect are stored and the call is noted even when attachResult makes it fail.
  HRESULT Attach(HWND window, const RECT& rect) noexcept override {
    attachedTo = window;
    pictureRect = rect;
    return Note("Attach", attachResult);
  }
  // Lets go of source and sink but keeps the window, the range and the resize mode.
  HRESULT Reset() noexcept override {
    source.Reset();
    sink = nullptr;
    return Note("Reset");
  }
  HRESULT SetSource(ITimelineObj* s) noexcept override {
    source = s;
    return Note("SetSource");
  }
  HRESULT Play() noexcept override { return Note("Play"); }
  HRESULT Pause() noexcept override { return Note("Pause"); }
  HRESULT Stop() noexcept override { return Note("Stop"); }
  // The position is cut to a whole number for the text: 62.5 with exact set becomes "Seek 62
  // exact".
  HRESULT Seek(double position, WordBool exact) noexcept override {
    return Note("Seek " + std::to_string(static_cast<int>(position)) + (exact ? " exact" : ""));
  }
  HRESULT Refresh() noexcept override { return Note("Refresh"); }
  // By COM rules the caller gets a reference of its own, hence the AddRef; without a source the
  // result is null and still S_OK.
  HRESULT GetSource(ITimelineObj** s) noexcept override {
    *s = source.Get();
    if (*s) (*s)->AddRef();
    return S_OK;
  }
  // The sink is a plain pointer that holds no reference, so whoever set it must clear it before
  // going away. Clearing has its own text, so tests can tell the two apart.
  HRESULT SetEventSink(INvPlayerEvents* s) noexcept override {
    sink = s;
    return Note(s ? "SetEventSink" : "SetEventSink nil");
  }
  HRESULT GetPosition(Int64* position) noexcept override {
    *position = 1234;
    return S_OK;
  }
  HRESULT SetResizeMode(Integer mode) noexcept override {
    resizeMode = mode;
    return Note("SetResizeMode " + std::to_string(mode));
  }
  HRESULT GetResizeMode(Integer* mode) noexcept override {
    *mode = resizeMode;
    return S_OK;
  }
  HRESULT SetRange(TMediaTime start, TMediaTime stop) noexcept override {
    // An empty or reversed span counts as no range, though its bounds are stored and S_OK
    // returned: 10 to 10 makes HasRange answer 0.
    range = stop > start;
    rangeStart = start;
    rangeStop = stop;
    return Note("SetRange");
  }
  HRESULT HasRange(WordBool* has) noexcept override {
    *has = range ? -1 : 0;
    return S_OK;
  }
  // Not noted among the calls: it changes what plays, not the picture.
  HRESULT ClearRange() noexcept override {
    range = false;
    return S_OK;
  }
  HRESULT SetPictureRect(const RECT& rect) noexcept override {
    pictureRect = rect;
    return Note("SetPictureRect");
  }
  HRESULT SetMenuProject(IProjectDocument* project) noexcept override {
    menuProject = project;
    return Note("SetMenuProject");
  }

  // Sends an event as the companion would.
  void Send(Integer code, Pointer data = nullptr, Integer value = 0) {
    // A failed ASSERT leaves this method but not the calling test, which runs on.
    ASSERT_NE(sink, nullptr);
    sink->OnPlayerEvent(code, data, value);
  }
  // The address is that of the parameter, so a receiver has to copy the percentage before
  // OnPlayerEvent returns.
  void SendProgress(double percent, Integer seconds) { Send(npeProgress, &percent, seconds); }
  void SendTarget(Integer target) { Send(npeNavigate, reinterpret_cast<Pointer>(static_cast<NativeInt>(target)), 0); }
  // The calls since the last Take, and forgets them.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  // Compares whole texts: "Seek" does not count a "Seek 40".
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  std::vector<std::string> calls;
  TComPtr<ITimelineObj> source;
  INvPlayerEvents* sink = nullptr;
  HWND attachedTo = nullptr;
  RECT pictureRect{};
  // Has to be set before the view attaches, as Attach reads it during the call.
  HRESULT attachResult = S_OK;
  Integer resizeMode = 0;
  bool range = false;
  TMediaTime rangeStart = 0, rangeStop = 0;
  IProjectDocument* menuProject = nullptr;

private:
  HRESULT Note(const std::string& call, HRESULT result = S_OK) {
    calls.push_back(call);
    return result;
  }
};

// Hands out fakes for the life of the guard; the classes asked for and the
// fakes made are recorded. With `none` no player can be made.
class FakePlayerFactory {
public:
  explicit FakePlayerFactory(bool none = false) {
    // The callback holds this guard's address, so the guard must outlive its use. The class is
    // noted before none is looked at, so classes can hold more entries than made.
    SetNvPlayerFactory([this, none](const GUID& classId) -> TComPtr<INvPlayer> {
      classes.push_back(classId);
      if (none) return nullptr;
      TComPtr<TFakePlayer> fake(new TFakePlayer);
      made.push_back(fake);
      return TComPtr<INvPlayer>(fake.Get());
    });
  }
  // Takes the callback away before the vectors it writes to are destroyed.
  ~FakePlayerFactory() { SetNvPlayerFactory(nullptr); }
  // Needs at least one fake made, as back on an empty vector is undefined.
  TFakePlayer& Last() { return *made.back().Get(); }

  std::vector<GUID> classes;
  // These references keep the fakes alive after a view has dropped them, so their last state can
  // still be checked.
  std::vector<TComPtr<TFakePlayer>> made;
};

}  // namespace playertest
