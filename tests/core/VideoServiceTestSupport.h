#pragma once
// A fake of the video service's token and revocation endpoints for the
// sign-in tests: HTTPS on 127.0.0.1 with a certificate of a CA made for the
// test and trusted for its lifetime. It records every request (its form
// fields decoded) and answers with the reply the test sets.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/VCLComponents/QZControls/NetTestSupport.h"
#include "core/VideoService.h"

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
  void Reply(int status, const std::string& body);
  std::vector<FormRequest> Requests();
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
  std::vector<FormRequest> requests_;
};

// An address nothing listens on.
std::string ClosedPortUrl(const std::string& path);

}  // namespace videotest
