/*
 * Plays the server side of a resumable upload from memory. The connection handler reads requests
 * in a loop and passes each to Serve, which logs it, takes at most one queued fault, then checks
 * the token and moves the upload on. The test and the handler share the fault queue, the token,
 * the held bytes and the log under one mutex, which is given up before an answer is sent. A fault
 * has to be queued before the request it is meant for arrives.
 */
#include "companions/YouTubeUpload/FakeVideoService.h"

using namespace nettest;

namespace yttest {

FakeVideoService::FakeVideoService(TestPki& pki)
    : server_(
          [this](Conn& c) {
            Request r;
            while (c.ReadRequest(r))
              if (!Serve(r, c)) return;
          },
          pki.ServerContext({"localhost"}, {})) {}

FakeVideoService::~FakeVideoService() {
  // Opened first so that a handler still waiting in a Block fault can return before the server is
  // stopped.
  release_.Open();
  server_.Stop();
}

std::string FakeVideoService::UploadUrl() const { return "https://localhost:" + server_.PortText() + "/upload?part=snippet"; }
std::string FakeVideoService::SessionUrl() const { return "https://localhost:" + server_.PortText() + "/session/1"; }

void FakeVideoService::Queue(Fault fault, int times) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < times; ++i) faults_.push_back(fault);
}

void FakeVideoService::AcceptToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  token_ = token;
}

std::string FakeVideoService::Held() {
  std::lock_guard lock(mutex_);
  return held_;
}

std::vector<Request> FakeVideoService::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool FakeVideoService::Serve(const Request& request, Conn& conn) {
  std::unique_lock lock(mutex_);
  Request recorded = request;
  // A piece can be 8 MiB, so the log keeps 16 bytes of it; held_ is fed from the full request.
  if (request.method == "PUT") recorded.body = recorded.body.substr(0, 16);
  requests_.push_back(recorded);
  std::optional<Fault> fault;
  // Taken before the token is checked, so a request with a wrong token uses up a fault too.
  if (!faults_.empty()) {
    fault = faults_.front();
    faults_.pop_front();
  }
  const std::string range = request.Header("content-range");
  // "bytes a-b/N": a and N; "bytes */N": N.
  long long first = -1, total = -1;
  if (range.rfind("bytes */", 0) == 0) {
    total = std::stoll(range.substr(8));
  } else if (range.rfind("bytes ", 0) == 0) {
    first = std::stoll(range.substr(6));
    total = std::stoll(range.substr(range.find('/') + 1));
  }
  if (fault) {
    switch (*fault) {
      case Fault::Pass: break;
      case Fault::Drop:
        // With 8 MiB held, a dropped 8-MiB piece starting there leaves 12 MiB.
        if (first >= 0 && first == static_cast<long long>(held_.size()))
          held_ += request.body.substr(0, request.body.size() / 2);
        conn.Close();
        return false;
      case Fault::ServerError: lock.unlock(); return conn.Send(Response(500, "try later"));
      case Fault::Unauthorized: lock.unlock(); return conn.Send(Response(401, "{}"));
      case Fault::Forbidden: {
        const std::string body = forbiddenBody;
        lock.unlock();
        return conn.Send(Response(403, body, "Content-Type: application/json\r\n"));
      }
      case Fault::Junk:
        lock.unlock();
        return conn.Send(Response(200, "<html><body>Welcome to the portal</body></html>", "Content-Type: text/html\r\n"));
      case Fault::NoLocation: lock.unlock(); return conn.Send(Response(200, "{}"));
      case Fault::OddRange: lock.unlock(); return conn.Send(Response(308, "", "Range: " + oddRange + "\r\n"));
      case Fault::Gone: lock.unlock(); return conn.Send(Response(404, "{}"));
      case Fault::Slow:
        // whileSlow may call Held or Queue, which lock the same mutex; it is taken again because
        // the code below uses held_.
        lock.unlock();
        if (whileSlow) whileSlow();
        lock.lock();
        break;
      case Fault::Block:
        lock.unlock();
        blocked.Open();
        release_.Wait(10000);
        conn.Close();
        return false;
    }
  }
  if (request.Header("authorization") != "Bearer " + token_) {
    lock.unlock();
    return conn.Send(Response(401, "{}"));
  }
  if (request.method == "POST") {
    held_.clear();
    lock.unlock();
    return conn.Send(Response(200, "", "Location: " + SessionUrl() + "\r\n"));
  }
  if (request.method != "PUT" || total < 0) {
    lock.unlock();
    return conn.Send(Response(400, "{}"));
  }
  // A piece starting anywhere else adds nothing, and the answer then tells what is really held.
  if (first >= 0 && first == static_cast<long long>(held_.size())) held_ += request.body;
  const long long held = static_cast<long long>(held_.size());
  lock.unlock();
  if (held >= total)
    return conn.Send(Response(201, "{\"kind\":\"video\",\"snippet\":{\"id\":\"nested\"},\"id\":\"" + videoId + "\"}"));
  // The last byte is inclusive: 8388608 bytes held answer "bytes=0-8388607". With nothing held
  // there is no last byte, so the header is left out.
  return conn.Send(Response(308, "", held > 0 ? "Range: bytes=0-" + std::to_string(held - 1) + "\r\n" : ""));
}

}  // namespace yttest
