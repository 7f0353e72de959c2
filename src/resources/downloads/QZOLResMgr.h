#pragma once
// The downloadable resource catalogue and its download thread.
//
// Resources that are not installed with the program (DVD-menu templates) are
// offered by a resource web service and fetched on demand. TResMgr keeps the
// local catalogue of them, "OLRes/QZOfflineRes.xml" below the program folder,
// as a tree of types, categories and items; a category asks the service for
// its items (RequestItems) and merges the answer; an item's files (preview,
// resource file, attachment) come down on the program's one download thread,
// TDownloadResThread.
//
// The service address is the program setting Resources/ServiceURL. It is
// empty as shipped: then no request leaves the machine and RequestItems
// reports failure.
//
// Local file names come from the last segment of each URL. A name that our
// path layer would read as a path ("", ".", "..", a "/" or "\" in it, or
// control characters) is refused: the item gives no path for it, and its
// download step fails with state 4 (logged).
//
// Threads and lifetimes:
// - the tree, the catalogue file and every event but OnDownloadProgress
//   belong to the main thread;
// - the download thread never touches an item itself: what it needs of an
//   item is read in the main thread (through Synchronize) at the start of
//   each attempt and after each state event, where handlers may change
//   Requests;
// - OnDownloadProgress runs in the download thread, under the thread's lock
//   (its handlers only store numbers);
// - once CancelDownload returns, no event names the item, so the item may be
//   freed at once (an item's destruction cancels it);
// - the thread ends after an idle wait (20 s) with nothing queued; that end
//   is decided under the queue lock, so an item queued meanwhile is taken
//   either by this thread or by a new one made for it.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/KXClasses.h"
#include "core/xml/KXxmldom.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"

class THTTPClient;
class THttpTask;
class TResMgr;
class TResType;
class TResCategory;
class TResItem;
class TDownloadResThread;

// The three files of an item, as events name them.
enum class TResFileKind : Byte { Preview = 0, Attachment = 1, Resource = 2 };

// Bits of TResItem::Requests.
constexpr Byte rrPreview = 1;
constexpr Byte rrAttachment = 2;
constexpr Byte rrResource = 4;

// The result of one file download (OnDownloadState).
constexpr Byte rsDone = 0;
constexpr Byte rsSendFailed = 1;
constexpr Byte rsTimedOut = 2;
constexpr Byte rsCancelled = 3;  // cancelled, or the connection closed
constexpr Byte rsOther = 4;

// The item-list request's result (OnCategoryLoaded): 1 ok, 2 failed, 3 timed out.
using TResDownloadStateEvent = TKXMethod<void(TResItem* Item, TResFileKind Kind, Byte State)>;
using TResDownloadProgressEvent = TKXMethod<void(TResItem* Item, TResFileKind Kind, Int64 Received, Int64 Total)>;
using TResItemDoneEvent = TKXMethod<void(TResItem* Item, int DoneCount, int RequestedCount)>;
using TResCategoryLoadedEvent = TKXMethod<void(TResCategory* Category, Byte Result)>;
using TResListLoadedEvent = TKXMethod<void(THttpTask* Task, Byte Result, const IXMLDocumentPtr& Document)>;

// ---- Owning lists ------------------------------------------------------------------------
// A list that owns its children; each child keeps its owner list. Find by id
// is a linear search (nil when absent).
template <class T, class Owner>
class TResList : public TObject {
public:
  using iterator = typename std::vector<std::unique_ptr<T>>::const_iterator;
  struct Enumerator {
    iterator it;
    T* operator*() const { return it->get(); }
    Enumerator& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const Enumerator& other) const { return it != other.it; }
  };

  explicit TResList(Owner* owner) : owner_(owner) {}

  // A new child, appended.
  T* Add() {
    items_.push_back(std::make_unique<T>(this));
    return items_.back().get();
  }
  int Count() const { return static_cast<int>(items_.size()); }
  T* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  T* FindById(Integer id) const {
    for (const auto& item : items_)
      if (item->Id == id) return item.get();
    return nullptr;
  }
  void Clear() { items_.clear(); }
  Owner* OwnerObject() const { return owner_; }
  Enumerator begin() const { return {items_.begin()}; }
  Enumerator end() const { return {items_.end()}; }

private:
  Owner* owner_;
  std::vector<std::unique_ptr<T>> items_;
};

using TResTypes = TResList<TResType, TResMgr>;
using TResCategorys = TResList<TResCategory, TResType>;
using TResItems = TResList<TResItem, TResCategory>;
using TResTypesEnumerator = TResTypes::Enumerator;
using TResCategorysEnumerator = TResCategorys::Enumerator;
using TResItemsEnumerator = TResItems::Enumerator;

// ---- Dates of the catalogue --------------------------------------------------------------
// The system's default time locale is the Italian one (LC_ALL, else
// LC_TIME, else LANG names "it..."), whose times are written with ".".
bool IsDotTimeLocale();
// "yyyy-mm-dd hh:nn:ss" ("hh.nn.ss" with dotTime).
UnicodeString FormatResDateTime(TDateTime value, bool dotTime);
// Year-month-day with "-", the time with ":" ("." with dotTime); 0 for a text
// that does not parse.
TDateTime ParseResDateTime(const UnicodeString& text, bool dotTime);

// A file name the download may write: not empty, not "." or "..", without
// "/", "\" or control characters.
bool IsSafeResFileName(const UnicodeString& name);

// ---- TResItem ----------------------------------------------------------------------------
class TResItem : public TObject {
public:
  explicit TResItem(TResItems* items);
  ~TResItem() override;  // cancels its download

  TResCategory* Category = nullptr;  // nil for an item without one
  TResItems* Items = nullptr;
  Integer Id = 0;
  UnicodeString Name;
  UnicodeString GroupName;
  UnicodeString SrcUrl;
  UnicodeString PreviewUrl;
  UnicodeString AttachmentUrl;
  UnicodeString PreviewFile;
  UnicodeString AttachmentFile;
  UnicodeString SrcFile;
  Byte Requests = 0;
  TDateTime UpdateTime = 0;
  bool AttachExtracted = false;
  UnicodeString DownloadUrl;
  bool UseDownloadUrl = false;

  // The attributes and child values; AttachExtracted only while it is false.
  void ReadFromNode(const IXMLNodePtr& node);
  void WriteToNode(const IXMLNodePtr& node, bool dotTime) const;

  // The manager through the category and type; nil without one.
  TResMgr* Mgr() const;
  // The category's folder, or the temporary folder + "#PPLResFileCache".
  UnicodeString CacheFolder() const;
  // The cache folder + the file name; empty when the name is empty or unsafe.
  UnicodeString PreviewPath() const;
  UnicodeString SrcPath() const;
  UnicodeString AttachmentPath() const;
  bool IsZipAttachment() const;

  void RequestDownload(Byte flags);
  void DownloadContent();
  void CancelDownload();
  void CancelContent();
  // 0 nothing pending (installed: 4); 1 preview requested; 4 installed;
  // 2 resource file and attachment requested; 3 only the attachment.
  int GetState() const;
  static int StateOf(const TResItem* item) { return item ? item->GetState() : 0; }
};

// ---- TResCategory ------------------------------------------------------------------------
class TResCategory : public TObject {
public:
  explicit TResCategory(TResCategorys* categorys);
  ~TResCategory() override;

  TResCategorys* Categorys = nullptr;
  TResType* ResType = nullptr;
  TResItems Items{this};
  Integer Id = 0;
  UnicodeString Name;
  Integer ResCount = 0;
  bool AllLoaded = false;
  bool Loading = false;
  bool Loaded = false;
  TResListLoadedEvent OnListLoaded;

  void ReadFromNode(const IXMLNodePtr& node);
  void WriteToNode(const IXMLNodePtr& node, bool dotTime) const;
  // Merges the "item" children by id.
  void ReadItems(const IXMLNodePtr& node);
  // The item-list request; false when none was started (see the rules of
  // onlyOnce, and an empty service address).
  bool RequestItems(bool onlyOnce, bool cancel);
  // The request's answer, in the main thread.
  void ItemsReceived(THttpTask* task, Byte result, const IXMLDocumentPtr& document);
  // The type's folder + "/" + Name.
  UnicodeString Folder() const;
  // The request's URL for the manager's service address; empty without one.
  UnicodeString ItemListUrl() const;
};

// ---- TResType ----------------------------------------------------------------------------
class TResType : public TObject {
public:
  explicit TResType(TResTypes* types);

  TResMgr* Mgr = nullptr;
  TResCategorys Categorys{this};
  Integer Id = 0;
  UnicodeString Name;
  UnicodeString Description;
  Integer CategoryCount = 0;

  void ReadFromNode(const IXMLNodePtr& node);
  void WriteToNode(const IXMLNodePtr& node, bool dotTime) const;
  // The catalogue folder + "/" + Name.
  UnicodeString Folder() const;
};

// ---- TResMgr -----------------------------------------------------------------------------
class TResMgr : public TObject {
public:
  // programFolder: where "OLRes" lies; empty: the program folder.
  explicit TResMgr(const UnicodeString& programFolder = UnicodeString());
  ~TResMgr() override;

  TResTypes Types{this};
  Integer ProductId = 0;
  bool Modified = false;
  bool Loaded = false;
  // The resource service's address; read from Resources/ServiceURL.
  UnicodeString ServiceUrl;
  TResDownloadStateEvent OnDownloadState;
  TResDownloadProgressEvent OnDownloadProgress;
  TResItemDoneEvent OnItemDone;
  TResCategoryLoadedEvent OnCategoryLoaded;
  // Shows the text when the catalogue cannot be written (default: the
  // program's message box).
  std::function<void(const UnicodeString& text)> ShowMessage;

  UnicodeString ProgramFolderPath() const { return programFolder_; }
  UnicodeString CatalogFolder() const;
  UnicodeString CatalogFile() const;

  // Merges the catalogue file's types (only those named typeName, any case,
  // when it is not empty).
  void LoadCatalog(const UnicodeString& typeName = UnicodeString());
  void ReadTypes(const IXMLNodePtr& root, const UnicodeString& typeName);
  // False, with "INF_NoRight" shown, when the file cannot be written.
  bool SaveCatalog();
  TResType* FindTypeByName(const UnicodeString& name) const;
  // Used by the category when its list arrived.
  void CategoryLoaded(TResCategory* category, Byte result);

private:
  UnicodeString programFolder_;
};

// ---- TDownloadResThread ------------------------------------------------------------------
// The wait of an idle download thread: woken (wrSignaled) or timed out
// (wrTimeout). Tests replace it; nil: the event's own wait.
using TDownloadIdleWait = std::function<TWaitResult(TEvent& wakeUp, DWORD timeoutMs)>;
void SetDownloadIdleWait(TDownloadIdleWait wait);

class TDownloadResThread : public TKXThread {
public:
  static constexpr DWORD IdleWaitMs = 20000;

  explicit TDownloadResThread(TResMgr* mgr);
  ~TDownloadResThread() override;

  TResMgr* Mgr() const { return mgr_; }
  // False when the thread is ending and took nothing (the caller makes a
  // new one); an item already queued is not queued again.
  bool Enqueue(TResItem* item);
  // Unqueues the item, or cancels it when it is running; no event names it
  // afterwards. Main thread.
  void Remove(TResItem* item);
  // Terminated, woken, its client cancelled.
  void Stop();
  int QueueCount();

protected:
  void Execute() override;

private:
  struct TItemSnapshot;
  bool TakeNext(TResItem*& item);
  void DownloadItem(TResItem* item);
  // In the main thread: the item's data, unless it was cancelled.
  bool ReadItem(TResItem* item, TItemSnapshot& snapshot);
  bool RunningCancelled();
  // The manager whose events name the running item.
  TResMgr* RunningMgr();
  void RaiseState(TResItem* item, TResFileKind kind, Byte state, TItemSnapshot& snapshot, bool& stillThere);
  void Progress(TResFileKind kind, Int64 received, Int64 total);

  TResMgr* mgr_;
  std::unique_ptr<THTTPClient> client_;
  TEvent wakeUp_{false, false};
  std::mutex lock_;  // queue_, running_, runningMgr_, runningCancelled_, ending_, the counts
  std::vector<TResItem*> queue_;
  TResItem* running_ = nullptr;
  TResMgr* runningMgr_ = nullptr;
  bool runningCancelled_ = false;
  bool ending_ = false;
  int doneCount_ = 0;
  int requestedCount_ = 0;
};

// The program's download thread, made (suspended) when there is none or
// the one there is ending.
TDownloadResThread* EnsureDownloadThread(TResMgr* mgr);
// The running thread; nil when there is none.
TDownloadResThread* CurrentDownloadThread();
// Stops the thread of mgr (any thread: nil) and waits for it; also
// collects threads that ended on their own. Main thread.
void FreeDownloadThread(TResMgr* mgr = nullptr);
// How many download threads were made so far (tests tell workers apart).
int DownloadThreadsMade();
