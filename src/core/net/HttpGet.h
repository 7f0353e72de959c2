#pragma once
// The download tasks the program queues and their front end: an XML
// document or a file, reported in the main thread with 1 (done), 2 (failed)
// or 3 (timed out).
#include "core/xml/KXxmldom.h"
#include "core/net/HttpThreadPool.h"

using THttpXmlDoneEvent = TKXMethod<void(THttpTask* Sender, Byte Result, const IXMLDocumentPtr& Document)>;
using THttpFileDoneEvent = TKXMethod<void(THttpTask* Sender, Byte Result, const UnicodeString& FileName)>;

// Result codes of OnDone.
constexpr Byte hrDone = 1;
constexpr Byte hrFailed = 2;
constexpr Byte hrTimedOut = 3;

// Downloads the body and parses it as UTF-8 XML; a body that gives no
// document element is a failure (2, no document).
class THttpGetXMLTask : public THttpTask {
public:
  using THttpTask::THttpTask;
  ~THttpGetXMLTask() override;

  THttpXmlDoneEvent OnDone;
  const IXMLDocumentPtr& Document() const { return document_; }
  Byte DoneResult() const { return doneResult_; }

  bool Execute(THTTPClient& client) override;
  bool Matches(const THttpHandler& handler) const override;

private:
  IXMLDocumentPtr document_;
  Byte doneResult_ = 0;
};

// Downloads into FileName (at most one real request per file and day).
class THttpGetFileTask : public THttpTask {
public:
  using THttpTask::THttpTask;

  THttpFileDoneEvent OnDone;
  Byte DoneResult() const { return doneResult_; }

  bool Execute(THTTPClient& client) override;
  bool Matches(const THttpHandler& handler) const override;

private:
  Byte doneResult_ = 0;
};

// All from the main thread.
bool HttpGetXml(const UnicodeString& url, const THttpXmlDoneEvent& onDone);
// Cancels every task whose handlers belong to owner (nil: nothing).
void CancelHttpTasksOf(TObject* owner);
// Cancels every task with that handler (all nil: nothing).
void CancelHttpTasksByHandler(const THttpHandler& handler);

class THttpGet : public TObject {
public:
  Integer Timeout = 60000;  // kept for callers that set it; requests use the pool's time-out

  bool GetXml(const UnicodeString& url, const UnicodeString& postText, const THttpXmlDoneEvent& onDone);
  bool DownloadFile(const UnicodeString& url, const UnicodeString& postText, Pointer data,
                    const THttpFileDoneEvent& onDone, const THttpTaskProgressEvent& onProgress,
                    const UnicodeString& fileName);
  void CancelByOwner(TObject* owner) { CancelHttpTasksOf(owner); }
  void CancelCallback(const THttpHandler& handler) { CancelHttpTasksByHandler(handler); }
  void CancelHandler(const void* code, const void* data) { CancelHttpTasksByHandler({code, data}); }
  template <class Sig>
  void CancelEvent(const TKXMethod<Sig>& method) {
    CancelHttpTasksByHandler(HandlerOf(method));
  }
};
