/*
 * Builds XML and file download tasks and queues them on the shared thread pool, which owns them
 * from then on. A worker later calls Execute, which lets the base task do the transfer, turns the
 * outcome into a result code and hands it to OnDone in the main thread. The cancel functions go to
 * the same pool and find tasks by comparing handlers.
 */
#include "core/net/HttpGet.h"

#include "core/net/HTTPClient.h"

namespace {

// The document has an element of its own (asking for the document element
// would make an empty one).
bool HasElement(const IXMLDocumentPtr& document) {
  if (!document) return false;
  IXMLNodeListPtr children = document->GetChildNodes();
  for (Integer i = 0; i < children->GetLength(); ++i)
    if (children->GetItem(i)->GetNodeType() == ELEMENT_NODE) return true;
  return false;
}

Byte ReportCode(bool ok, const THTTPClient& client) {
  if (ok) return hrDone;
  return client.GetState() == THTTPClient::stTimedOut ? hrTimedOut : hrFailed;
}

}  // namespace

// ---- THttpGetXMLTask --------------------------------------------------------------------

THttpGetXMLTask::~THttpGetXMLTask() = default;

// The base compares OnResult and OnProgress only; without OnDone here, a cancel by owner would
// miss a task that set nothing else.
bool THttpGetXMLTask::Matches(const THttpHandler& handler) const {
  return THttpTask::Matches(handler) || SameMethod(handler, HandlerOf(OnDone));
}

bool THttpGetXMLTask::Execute(THTTPClient& client) {
  if (!Stream()) SetStream(new TAnsiStringStream(), true);
  const bool ok = THttpTask::Execute(client);
  doneResult_ = ReportCode(ok, client);
  // With nobody to tell, the body is not parsed, and doneResult_ speaks for the transfer alone.
  if (!OnDone.Invoke || Cancelled()) return ok;
  document_ = nullptr;
  if (doneResult_ == hrDone) {
    try {
      AnsiString body;
      if (auto* text = dynamic_cast<TAnsiStringStream*>(Stream())) {
        body = text->DataString();
      } else {
        TStream& s = *Stream();
        body.resize(static_cast<size_t>(s.Size()));
        s.SetPosition(0);
        if (!body.empty()) s.ReadBuffer(body.data(), static_cast<Integer>(body.size()));
      }
      document_ = LoadXmlFromUtf8(body);
    } catch (const std::exception&) {
      document_ = nullptr;
    }
    // A complete transfer can still end as failed: a body without an element turns code 1 into 2,
    // while Execute still returns true.
    if (!HasElement(document_)) {
      document_ = nullptr;
      doneResult_ = hrFailed;
    }
  }
  // The worker waits here, so the task and its document outlive the call. Cancelled is asked again
  // because a cancel may run in the main thread before this does.
  Synchronize([this] {
    if (!Cancelled()) OnDone(this, doneResult_, document_);
  });
  return ok;
}

// ---- THttpGetFileTask -------------------------------------------------------------------

bool THttpGetFileTask::Matches(const THttpHandler& handler) const {
  return THttpTask::Matches(handler) || SameMethod(handler, HandlerOf(OnDone));
}

bool THttpGetFileTask::Execute(THTTPClient& client) {
  const bool ok = !FileName.empty() && THttpTask::Execute(client);
  doneResult_ = ReportCode(ok, client);
  // No request ran, so the client's state is left from earlier work and could wrongly give 3.
  if (FileName.empty()) doneResult_ = hrFailed;
  if (!OnDone.Invoke || Cancelled()) return ok;
  Synchronize([this] {
    if (!Cancelled()) OnDone(this, doneResult_, FileName);
  });
  return ok;
}

// ---- Front end -----------------------------------------------------------------------------

bool HttpGetXml(const UnicodeString& url, const THttpXmlDoneEvent& onDone) {
  THttpGet get;
  return get.GetXml(url, UnicodeString(), onDone);
}

void CancelHttpTasksOf(TObject* owner) {
  if (owner) GetHttpThreadPool()->CancelTasksOf(owner);
}

void CancelHttpTasksByHandler(const THttpHandler& handler) {
  // Two nil halves would match every task that has a handler with nil data, such as an unset one.
  if (handler.Code || handler.Data) GetHttpThreadPool()->CancelTasks(handler);
}

bool THttpGet::GetXml(const UnicodeString& url, const UnicodeString& postText, const THttpXmlDoneEvent& onDone) {
  auto* task = new THttpGetXMLTask(url);
  task->PostText = postText;
  task->OnDone = onDone;
  // Handlers are set before this call because a worker may start the task at once. The result
  // tells that it was queued, not that it succeeded.
  return GetHttpThreadPool()->AddTask(task, true);
}

bool THttpGet::DownloadFile(const UnicodeString& url, const UnicodeString& postText, Pointer data,
                            const THttpFileDoneEvent& onDone, const THttpTaskProgressEvent& onProgress,
                            const UnicodeString& fileName) {
  auto* task = new THttpGetFileTask(url);
  task->PostText = postText;
  task->Data = data;
  task->OnDone = onDone;
  task->OnProgress = onProgress;
  // The task gets no stream, since the base would prefer one to the file name.
  task->FileName = fileName;
  return GetHttpThreadPool()->AddTask(task, true);
}
