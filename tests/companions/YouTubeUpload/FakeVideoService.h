#pragma once
// An in-process video service for the upload tests: HTTPS on 127.0.0.1 with
// a certificate of the tests' trusted CA (the caller sets the trust store),
// taking resumable uploads as the upload companion sends them (a POST opens
// a new upload, holding nothing). Faults are queued and hit the next
// requests in order, whatever their kind.
#include <deque>
#include <functional>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "core/net/NetTestSupport.h"

namespace yttest {

enum class Fault {
  Pass,          // served as usual
  Drop,          // a PUT keeps the first half of its bytes, then the connection drops
  ServerError,   // 500
  Unauthorized,  // 401
  Forbidden,     // 403 with forbiddenBody (a JSON answer)
  Junk,          // 200 with an HTML page: no Location, no video, not the service's answer
  Block,         // nothing is answered until Release, then the connection drops
  NoLocation,    // the POST is answered 200 without Location
  OddRange,      // a PUT is answered 308 with the Range header oddRange, holding nothing
  Gone,          // 404: the service no longer knows the upload
  Slow,          // whileSlow runs before the request is served as usual
};

class FakeVideoService {
public:
  explicit FakeVideoService(nettest::TestPki& pki);
  ~FakeVideoService();

  std::string UploadUrl() const;
  std::string SessionUrl() const;
  void Queue(Fault fault, int times = 1);
  // The bearer token accepted from now on.
  void AcceptToken(const std::string& token);
  // The bytes of the upload the service holds.
  std::string Held();
  // Every request so far (bodies of PUTs left out past their first bytes).
  std::vector<nettest::Request> Requests();
  // Opened once a Block fault holds a request.
  nettest::Gate blocked;
  // Lets a blocked request go on (it then drops).
  void Release() { release_.Open(); }
  void Stop() { server_.Stop(); }

  std::string videoId = "vid42";
  std::string oddRange;  // the value of Range that OddRange answers
  std::string forbiddenBody = "{}";  // what Forbidden answers
  std::function<void()> whileSlow;   // what happens while a Slow request waits for its answer

private:
  bool Serve(const nettest::Request& request, nettest::Conn& conn);

  std::mutex mutex_;
  std::deque<Fault> faults_;
  std::string token_ = "token-1";
  std::string held_;
  std::vector<nettest::Request> requests_;
  nettest::Gate release_;
  nettest::Server server_;
};

}  // namespace yttest
