#pragma once
// Shared pieces of the catalogue and download tests: a loopback "resource
// site" that serves files by path and counts requests, a recorder of the
// catalogue's events, and a catalogue with one type and category in a
// temporary program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/net/NetTestSupport.h"
#include "resources/downloads/QZOLResMgr.h"
#include "TestSupport.h"

namespace dltest {

inline UnicodeString W(const std::string& s) { return UTF8ToString(s); }

// A method pointer over a lambda, for the catalogue's events.
template <class Sig, class F>
TKXMethod<Sig> Fn(F f) {
  static const int tag = 0;
  TKXMethod<Sig> m;
  m.Code = &tag;
  m.Data = &tag;
  m.Invoke = std::move(f);
  return m;
}

// Runs the main thread's waiting calls until done() holds, for at most
// about ten seconds.
inline bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) CheckSynchronize(50);
  return done();
}

// Waits (without running them) until a call waits for the main thread; at
// most five seconds.
inline bool WaitForPendingCall() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!SynchronizePending()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Serves bodies by path. A path may fail its first N requests (status 500),
// hold its answer until a gate opens, or close the connection half way.
class Site {
public:
  struct Entry {
    std::string body;
    int failFirst = 0;
    nettest::Gate* holdUntil = nullptr;  // sends half the body first, then waits
    bool closeHalfWay = false;
  };

  Site() : server_([this](nettest::Conn& c) { Serve(c); }) {}
  ~Site() {
    for (auto* gate : gates_) gate->Open();
    server_.Stop();
  }

  void Set(const std::string& path, Entry entry) {
    std::lock_guard lock(mutex_);
    if (entry.holdUntil) gates_.push_back(entry.holdUntil);
    entries_[path] = std::move(entry);
  }
  UnicodeString Url(const std::string& path) const { return W(server_.Url(path)); }
  std::string UrlA(const std::string& path) const { return server_.Url(path); }
  int Requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    return counts_[path];
  }
  int Accepts() const { return server_.Accepts(); }
  std::vector<std::string> Paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }
  // Opened when a held path's first half went out.
  nettest::Gate halfSent;
  std::atomic<bool> halfSentFlag{false};
  // Runs the main thread's calls until a held path's first half went out.
  bool PumpUntilHalfSent() { return PumpUntil([this] { return halfSentFlag.load(); }); }

private:
  void Serve(nettest::Conn& c) {
    nettest::Request r;
    while (c.ReadRequest(r)) {
      Entry entry;
      int count = 0;
      bool known = false;
      {
        std::lock_guard lock(mutex_);
        count = ++counts_[r.path];
        paths_.push_back(r.path);
        auto it = entries_.find(r.path);
        if (it != entries_.end()) {
          entry = it->second;
          known = true;
        }
      }
      if (!known) {
        c.Send(nettest::Response(404, "missing"));
        continue;
      }
      if (count <= entry.failFirst) {
        c.Send(nettest::Response(500, "busy"));
        continue;
      }
      if (entry.holdUntil || entry.closeHalfWay) {
        const std::string& b = entry.body;
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(b.size()) + "\r\n\r\n" +
               b.substr(0, b.size() / 2));
        halfSentFlag = true;
        halfSent.Open();
        if (entry.closeHalfWay) return;
        entry.holdUntil->Wait();
        c.Send(b.substr(b.size() / 2));
        continue;
      }
      c.Send(nettest::Response(200, entry.body));
    }
  }

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::map<std::string, int> counts_;
  std::vector<std::string> paths_;
  std::vector<nettest::Gate*> gates_;
  nettest::Server server_;
};

// The catalogue's main-thread events, in order, and the progress seen by
// the download thread.
struct Recorder {
  struct State {
    TResItem* item;
    TResFileKind kind;
    Byte state;
  };
  struct Done {
    TResItem* item;
    int done;
    int requested;
  };
  std::vector<State> states;
  std::vector<Done> dones;
  std::vector<std::pair<TResCategory*, Byte>> loaded;
  std::atomic<Int64> lastTotal{0};
  std::atomic<int> progressCalls{0};
  // Runs inside the state event (may change Requests).
  std::function<void(TResItem*, TResFileKind, Byte)> onState;

  void Attach(TResMgr& mgr) {
    mgr.OnDownloadState = Fn<void(TResItem*, TResFileKind, Byte)>([this](TResItem* i, TResFileKind k, Byte s) {
      states.push_back({i, k, s});
      if (onState) onState(i, k, s);
    });
    mgr.OnItemDone = Fn<void(TResItem*, int, int)>([this](TResItem* i, int d, int r) { dones.push_back({i, d, r}); });
    mgr.OnCategoryLoaded =
        Fn<void(TResCategory*, Byte)>([this](TResCategory* c, Byte r) { loaded.push_back({c, r}); });
    mgr.OnDownloadProgress = Fn<void(TResItem*, TResFileKind, Int64, Int64)>(
        [this](TResItem*, TResFileKind, Int64, Int64 total) {
          lastTotal = total;
          ++progressCalls;
        });
  }
  bool DoneWith(TResItem* item) const {
    for (const auto& d : dones)
      if (d.item == item) return true;
    return false;
  }
};

// Points the item's three URLs at the site (empty path: no URL) and names
// its local files after them.
inline void SetItemUrls(TResItem* item, const Site& site, const std::string& preview, const std::string& src,
                        const std::string& attachment) {
  item->PreviewUrl = preview.empty() ? UnicodeString() : site.Url(preview);
  item->SrcUrl = src.empty() ? UnicodeString() : site.Url(src);
  item->AttachmentUrl = attachment.empty() ? UnicodeString() : site.Url(attachment);
  auto lastSegment = [](const UnicodeString& url) {
    const size_t slash = url.rfind(u'/');
    return slash == UnicodeString::npos ? UnicodeString() : url.substr(slash + 1);
  };
  item->PreviewFile = lastSegment(item->PreviewUrl);
  item->SrcFile = lastSegment(item->SrcUrl);
  item->AttachmentFile = lastSegment(item->AttachmentUrl);
}

// A program folder with a catalogue manager holding one type ("Tpl", id 7)
// with one category ("Nature", id 3).
class CatalogFixture : public ::testing::Test {
protected:
  void SetUp() override {
    mgr = std::make_unique<TResMgr>(folder.WPath());
    mgr->ProductId = 18;
    mgr->ShowMessage = [this](const UnicodeString& text) { shown.push_back(text); };
    type = mgr->Types.Add();
    type->Id = 7;
    type->Name = u"Tpl";
    category = type->Categorys.Add();
    category->Id = 3;
    category->Name = u"Nature";
  }
  // The manager goes first: its events name the test's recorder, which is
  // gone by now, and its end cancels its downloads and list requests.
  void TearDown() override {
    mgr.reset();
    FreeDownloadThread();
    SetDownloadIdleWait(nullptr);
  }
  TResItem* AddItem(Integer id, const UnicodeString& name = u"item") {
    TResItem* item = category->Items.Add();
    item->Id = id;
    item->Name = name;
    return item;
  }
  static void SetUrls(TResItem* item, const Site& site, const std::string& preview, const std::string& src,
                      const std::string& attachment) {
    SetItemUrls(item, site, preview, src, attachment);
  }

  testsupport::TTempFolder folder{"lumivo-downloads"};
  std::unique_ptr<TResMgr> mgr;
  TResType* type = nullptr;
  TResCategory* category = nullptr;
  std::vector<UnicodeString> shown;
};

}  // namespace dltest
