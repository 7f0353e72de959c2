#pragma once
// A fake of the video service's token and revocation endpoints for the
// sign-in tests: HTTPS on 127.0.0.1 with a certificate of a CA made for the
// test and trusted for its lifetime. It records every request (its form
// fields decoded) and answers with the reply the test sets.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/net/NetTestSupport.h"
#include "core/net/VideoService.h"

namespace videotest {

struct FormRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> fields;  // the form body, decoded
};

// "a=b&c=d" decoded (percent escapes and "+").
std::map<std::string, std::string> DecodeForm(const std::string& text);

// An ID token (unsigned JWT) with the claims as its payload.
std::string IdToken(const std::string& claimsJson);

class FakeTokenEndpoint {
public:
  FakeTokenEndpoint();
  ~FakeTokenEndpoint();

  // The next replies: status and JSON body.
  void Reply(int status, const std::string& body, const std::string& headers = std::string());
  std::vector<FormRequest> Requests();
  // From now on a request is held unanswered until Release (or a few
  // seconds); WaitForRequest waits until one arrived.
  void Hold() { hold_ = true; }
  bool WaitForRequest() { return arrived_.Wait(); }
  void Release() { release_.Open(); }
  int Accepts() const { return server_->Accepts(); }
  std::string Url(const std::string& path) const { return server_->Url(path); }

  // Settings naming this endpoint for tokens and revocation (authorization
  // and upload addresses on the same host; nothing is sent to them here).
  TVideoServiceSettings Settings() const;

private:
  nettest::TestPki pki_;
  std::unique_ptr<nettest::Server> server_;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "{}";
  std::string headers_;  // more header lines, each ending "\r\n"
  std::vector<FormRequest> requests_;
  std::atomic<bool> hold_{false};
  nettest::Gate arrived_;
  nettest::Gate release_;
};

// A connection to 127.0.0.1:port with a 5-s receive limit; -1 when refused.
int LoopbackConnect(int port);
// A browser's plain request to 127.0.0.1:port over a fresh connection,
// read until the server closes (at most a few seconds); the whole response,
// empty without a connection.
std::string LoopbackExchange(int port, const std::string& request);
// GET of an "http://127.0.0.1:<port>/..." address; the response's status
// code, 0 without an answer.
int LoopbackGet(const std::string& address);

// An address nothing listens on.
std::string ClosedPortUrl(const std::string& path);

}  // namespace videotest
