#include "core/net/HTTPClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>

#include "core/net/CookieMgr.h"
#include "core/net/GlobalUtils.h"
#include "core/net/KXSockets.h"
#include "core/net/SSLClient.h"

namespace {

const char kBoundary[] = "---------------------------7d7da1b60556";
constexpr int kDecodeBlock = 32768;

// Trace lines of requests, for whoever debugs the program: on standard error
// when LUMIVO_HTTP_TRACE is set.
void DebugOut(const UnicodeString& text) {
  static const bool enabled = std::getenv("LUMIVO_HTTP_TRACE") != nullptr;
  if (enabled) std::fprintf(stderr, "%s\n", UTF8Encode(text).c_str());
}

UnicodeString HtmlEncode(const UnicodeString& text) {
  UnicodeString out;
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

AnsiString PartHead(const TMultiPartFormData& part) {
  UnicodeString head = u"Content-Disposition: form-data; name=\"" + HtmlEncode(part.FieldName) + u"\"";
  if (!part.FileName.empty()) head += u"; filename=\"" + HtmlEncode(part.FileName) + u"\"";
  head += u"\r\n";
  if (!part.FileName.empty()) head += u"Content-Type: application/octet-stream\r\n";
  head += u"\r\n";
  return StringToAnsi(head);
}

// Inflates what is written into it into the target as it arrives: a zlib
// stream (deflate coding, RFC 1950) or a gzip member (RFC 1952, whose
// header, CRC and length zlib checks). After an error, or past the end of
// the coded stream, further input is ignored.
class TInflateWriter : public TStream {
public:
  TInflateWriter(TStream& target, int coding) : target_(target), out_(new Byte[kDecodeBlock]) {
    ok_ = inflateInit2(&z_, coding == 2 ? 16 + MAX_WBITS : MAX_WBITS) == Z_OK;
    init_ = ok_;
  }
  ~TInflateWriter() override {
    if (init_) inflateEnd(&z_);
  }
  Integer Read(void*, Integer) override { return 0; }
  Int64 Seek(Int64, TSeekOrigin) override { return 0; }
  Integer Write(const void* buffer, Integer count) override {
    if (count <= 0 || !ok_ || ended_) return count;
    z_.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    z_.avail_in = static_cast<uInt>(count);
    for (;;) {
      z_.next_out = out_.get();
      z_.avail_out = kDecodeBlock;
      const int rc = inflate(&z_, Z_NO_FLUSH);
      const uInt produced = kDecodeBlock - z_.avail_out;
      if (produced > 0) target_.WriteBuffer(out_.get(), static_cast<Integer>(produced));
      if (rc == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR) {
        ok_ = false;
        break;
      }
      // Done with this input unless a full output block says more is due.
      if (rc == Z_BUF_ERROR || (z_.avail_in == 0 && z_.avail_out != 0)) break;
    }
    return count;
  }
  // The coded stream came to its end without an error.
  bool Finish() {
    if (ok_ && ended_) return true;
    DebugOut(u"ZLibDecompress Error");
    return false;
  }

private:
  TStream& target_;
  std::unique_ptr<Byte[]> out_;
  z_stream z_{};
  bool init_ = false;
  bool ok_ = false;
  bool ended_ = false;
};

bool IsSingleTextBody(const TMultiPartFormDataArray& body) {
  return body.size() == 1 && body[0].FieldName.empty() && body[0].Stream != nullptr;
}

// The port a URL's authority means (its own, or the scheme's).
UnicodeString EffectivePort(const UnicodeString& port, bool https) {
  return !port.empty() ? port : (https ? u"443" : u"80");
}

// ---- The once-a-day record of DownloadToFileEx ----------------------------------
// When each file was last checked with its server: the day number of the
// client's clock. Kept here rather than in the file's access time, which
// many mounts do not update.
std::mutex& CheckedMutex() {
  static std::mutex m;
  return m;
}
std::map<AnsiString, Int64>& CheckedDays() {
  static std::map<AnsiString, Int64> days;
  return days;
}

bool CheckedOn(const AnsiString& path, Int64 day) {
  std::lock_guard lock(CheckedMutex());
  auto it = CheckedDays().find(path);
  return it != CheckedDays().end() && it->second == day;
}

void MarkChecked(const AnsiString& path, Int64 day) {
  std::lock_guard lock(CheckedMutex());
  CheckedDays()[path] = day;
}

// A new file beside target, opened for writing; its name in tempPath. -1
// when none can be made.
int CreateTempBeside(const AnsiString& target, AnsiString& tempPath) {
  static std::mutex m;
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    {
      std::lock_guard lock(m);
      std::snprintf(suffix, sizeof suffix, ".part-%08llx", static_cast<unsigned long long>(random() & 0xFFFFFFFF));
    }
    tempPath = target + suffix;
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Removes the temporary file unless it was put in place.
struct TempFile {
  AnsiString path;
  int fd = -1;
  bool kept = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!kept && !path.empty()) ::unlink(path.c_str());
  }
  bool CloseFile() {
    const int f = fd;
    fd = -1;
    return ::close(f) == 0;
  }
};

}  // namespace

// ---- URL and header helpers ---------------------------------------------------------

bool ParseUrl(const UnicodeString& url, UnicodeString& hostPort, UnicodeString& path, UnicodeString& port,
              UnicodeString& host, UnicodeString& lastSegment) {
  bool https;
  if (StartsText(u"http://", url))
    https = false;
  else if (StartsText(u"https://", url))
    https = true;
  else
    return false;
  const UnicodeString rest = url.substr(https ? 8 : 7);
  const auto slash = rest.find(u'/');
  hostPort = slash == UnicodeString::npos ? rest : rest.substr(0, slash);
  path = slash == UnicodeString::npos ? UnicodeString(u"/") : rest.substr(slash);
  const auto lastSlash = rest.rfind(u'/');
  lastSegment = lastSlash == UnicodeString::npos ? UnicodeString() : rest.substr(lastSlash + 1);
  if (!hostPort.empty() && hostPort.back() == u'/') hostPort.pop_back();
  // An IPv6 literal keeps its colons inside brackets.
  size_t colon;
  if (!hostPort.empty() && hostPort[0] == u'[') {
    const auto close = hostPort.find(u']');
    colon = close == UnicodeString::npos ? UnicodeString::npos : hostPort.find(u':', close);
    host = hostPort.substr(1, (close == UnicodeString::npos ? hostPort.size() : close) - 1);
  } else {
    colon = hostPort.find(u':');
    host = hostPort.substr(0, colon);
  }
  port = colon == UnicodeString::npos ? UnicodeString() : hostPort.substr(colon + 1);
  if (port.empty() && https) port = u"443";
  if (!host.empty() && host.back() == u'/') host.pop_back();
  return true;
}

UnicodeString ExtractUrlFileName(const UnicodeString& url) {
  UnicodeString rest = StartsText(u"http://", url) ? url.substr(7) : url;
  const auto slash = rest.rfind(u'/');
  return slash == UnicodeString::npos ? UnicodeString() : rest.substr(slash + 1);
}

UnicodeString ExtractUrlFolder(const UnicodeString& url) {
  const auto slash = url.rfind(u'/');
  return slash == UnicodeString::npos ? url : url.substr(0, slash);
}

UnicodeString EncodeUrlSpaces(const UnicodeString& text) { return StringReplace(text, u" ", u"%20", rfReplaceAll); }

UnicodeString ExtractHeaderValue(const UnicodeString& line, int start, WideChar separator) {
  const int p = Pos(UnicodeString(1, separator), line, std::max(start, 1));
  return p == 0 ? UnicodeString() : Trim(Copy(line, p + 1));
}

UnicodeString ExtractNumberAt(const UnicodeString& text, int pos) {
  size_t i = static_cast<size_t>(std::max(pos, 1) - 1);
  while (i < text.size() && (text[i] < u'0' || text[i] > u'9')) ++i;
  size_t j = i;
  while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') ++j;
  return text.substr(std::min(i, text.size()), j - std::min(i, text.size()));
}

// ---- THTTPClient ----------------------------------------------------------------------

THTTPClient::THTTPClient() : transport_(std::make_unique<TKXTCPClient>()) {
  transport_->SetPort(u"80");
  transport_->OnError = [](TObject*, int) {};
}

THTTPClient::~THTTPClient() {
  aborted_.store(true);
  transport_->Close();
}

TDateTime THTTPClient::ClockNow() const { return Clock ? Clock() : Now(); }

void THTTPClient::Cancel() {
  aborted_.store(true);
  state_.store(stClosed);
  transport_->Abort();
}

void THTTPClient::Stop() {
  // Set before the transport's abort: a request that cleared the abort
  // after it sees this.
  stopped_.store(true);
  Cancel();
}

void THTTPClient::Disconnect() {
  aborted_.store(true);
  CloseAfterResponse();
}

void THTTPClient::CloseAfterResponse() {
  state_.store(stClosed);
  transport_->Close();
}

UnicodeString THTTPClient::FindHeaderValue(const UnicodeString& name, WideChar separator) const {
  for (int i = 0; i < Headers.Count(); ++i) {
    const UnicodeString line = Headers[i];
    if (!StartsText(name, line)) continue;
    // The name must be the whole field name.
    const UnicodeString after = TrimLeft(Copy(line, static_cast<int>(name.size()) + 1));
    if (after.empty() || after[0] != separator) continue;
    return ExtractHeaderValue(line, static_cast<int>(name.size()) + 1, separator);
  }
  return UnicodeString();
}

bool THTTPClient::IsChunked() const { return SameText(FindHeaderValue(u"Transfer-Encoding"), u"chunked"); }

bool THTTPClient::IsKeepAlive() const {
  // "Connection" is a list of tokens; "close" wins.
  bool keepAlive = false;
  UnicodeString rest = FindHeaderValue(u"Connection"), token;
  while (!rest.empty()) {
    CutToken(rest, u",", true, token);
    token = Trim(token);
    if (SameText(token, u"close")) return false;
    if (SameText(token, u"keep-alive")) keepAlive = true;
  }
  if (keepAlive) return true;
  // Without either token HTTP/1.1 (and later) keeps the connection, 1.0 and
  // older close it.
  if (Headers.Count() == 0 || !StartsText(u"HTTP/", Headers[0])) return false;
  const UnicodeString version = Headers[0].substr(5, Headers[0].find(u' ') - 5);
  const auto dot = version.find(u'.');
  const int major = StrToIntDef(version.substr(0, dot), 0);
  const int minor = dot == UnicodeString::npos ? 0 : StrToIntDef(version.substr(dot + 1), 0);
  return major > 1 || (major == 1 && minor >= 1);
}

int THTTPClient::ContentCoding() const {
  const UnicodeString coding = FindHeaderValue(u"Content-Encoding");
  if (SameText(coding, u"deflate")) return 1;
  if (SameText(coding, u"gzip")) return 2;
  return 0;
}

void THTTPClient::GetKeepAliveParams(int& timeout, int& max) const {
  timeout = 0;
  max = 0;
  UnicodeString rest = FindHeaderValue(u"Keep-Alive"), item;
  while (!rest.empty()) {
    CutToken(rest, u",", true, item);
    UnicodeString name;
    CutToken(item, u"=", true, name);
    name = Trim(name);
    if (SameText(name, u"timeout"))
      timeout = StrToIntDef(Trim(item), 0);
    else if (SameText(name, u"max"))
      max = StrToIntDef(Trim(item), 0);
  }
}

TDateTime THTTPClient::GetLastModified() const {
  const UnicodeString value = FindHeaderValue(u"Last-Modified");
  return value.empty() ? 0 : InternetDateToLocal(value);
}

Integer THTTPClient::KeepAliveSecondsLeft() const {
  if (!transport_->Connected()) return 0;
  int timeout, max;
  GetKeepAliveParams(timeout, max);
  const Int64 idle = Round((ClockNow() - transport_->LastActivity) * 86400.0);
  return static_cast<Integer>(std::max<Int64>(timeout - idle, 0));
}

void THTTPClient::ClearResponse() {
  lengthKnown_ = false;
  headTooLarge_ = false;
  Headers.Clear();
  ContentLength = 0;
  StatusCode = 0;
}

void THTTPClient::Progress() {
  if (OnProgress && ContentLength >= Position) OnProgress(this, Position, ContentLength);
}

void THTTPClient::TimedOutOr(Byte state) {
  state_.store(transport_->LastWait() == 0 && transport_->Connected() ? stTimedOut : state);
}

// ---- Requests ---------------------------------------------------------------------------

bool THTTPClient::GetString(const UnicodeString& url, const UnicodeString& postText, AnsiString& body) {
  TStringStream target;
  const bool ok = GetToStream(url, postText, 0, 0, false, 0, target);
  body = target.DataString();
  return ok;
}

bool THTTPClient::GetToStream(const UnicodeString& url, const UnicodeString& postText, Int64 rangeLength,
                              Int64 rangeStart, bool useRange, TDateTime ifModifiedSince, TStream& target) {
  TMultiPartFormDataArray body;
  TStringStream text(UTF8Encode(postText));
  if (!postText.empty()) body.push_back({UnicodeString(), UnicodeString(), &text});
  return Request(url, body, rangeLength, rangeStart, useRange, ifModifiedSince, target);
}

bool THTTPClient::Request(const UnicodeString& url, const TMultiPartFormDataArray& body, Int64 rangeLength,
                          Int64 rangeStart, bool useRange, TDateTime ifModifiedSince, TStream& target) {
  Position = 0;
  // A Cancel from here on stops this request, redirects included.
  aborted_.store(false);
  transport_->ClearAbort();
  int hops = 0;
  bool ok = DoRequest(url, body, rangeLength, rangeStart, useRange, ifModifiedSince, hops);
  if (ok) ok = ReadBody(target);
  if (ok) {
    state_.store(stDone);
  } else if (transport_->Connected()) {
    // Whatever is left of this response would be read as the next one.
    transport_->Close();
  }
  return ok;
}

bool THTTPClient::Connect(const UnicodeString& host, const UnicodeString& port) {
  state_.store(stRunning);
  transport_->Clock = Clock;
  transport_->SetHost(host);
  transport_->SetPort(port);
  if (transport_->Connected()) {
    // Kept while the server's announced keep-alive time lasts (without one,
    // for as long as the server keeps it), unless the server has closed it
    // meanwhile or sent something nobody asked for.
    int timeout, max;
    GetKeepAliveParams(timeout, max);
    const Int64 idle = Round((ClockNow() - transport_->LastActivity) * 86400.0);
    if ((timeout > 0 && idle >= timeout) || transport_->WaitData(0) != 0) transport_->Close();
  }
  ConnectionReused = transport_->Connected();
  ClearResponse();
  return OpenTransport();
}

bool THTTPClient::OpenTransport() {
  try {
    return transport_->Connect();
  } catch (const ESocksProxyError& e) {
    DebugOut(u"Http proxy: " + e.Message());
    return false;
  }
}

bool THTTPClient::DoRequest(const UnicodeString& url, TMultiPartFormDataArray body, Int64 rangeLength,
                            Int64 rangeStart, bool useRange, TDateTime ifModifiedSince, int& hops) {
  UnicodeString hostPort, path, port, host, lastSegment, hostHeader;
  if (ParseUrl(url, hostPort, path, port, host, lastSegment)) {
    if (AutoReferer && Referer.empty()) Referer = ExtractUrlFolder(url);
    hostHeader = hostPort;
    if (host.empty()) host = transport_->Host();
    if (port.empty()) port = u"80";
    const bool https = StartsText(u"https://", url);
    // A connection never changes between plain and TLS while open.
    if (transport_->UseSSL() != https) transport_->Close();
    transport_->SetUseSSL(https);
  } else {
    path = StartsText(u"/", url) ? url : u"/" + url;
    hostHeader = transport_->Host();
    host = transport_->Host();
    port = transport_->Port();
  }
  if (!Connect(host, port)) return false;
  return Send(hostHeader, path, body, rangeLength, rangeStart, useRange, ifModifiedSince, hops);
}

AnsiString THTTPClient::BuildHead(const UnicodeString& hostHeader, const UnicodeString& path,
                                  const TMultiPartFormDataArray& body, Int64 rangeLength, Int64 rangeStart,
                                  bool useRange, TDateTime ifModifiedSince) const {
  const bool post = !body.empty();
  UnicodeString head = (post ? u"POST" : u"GET") + Format(u" %s HTTP/1.%d\r\n", {EncodeUrlSpaces(path), HttpMinorVersion});
  head += Format(u"Host: %s\r\n", {hostHeader});
  head += Format(u"Accept: %s\r\n", {Accept});
  head += u"Pragma: no-cache\r\nCache-Control: no-cache\r\n";
  if (useRange && rangeStart > 0) {
    if (rangeLength <= 0)
      head += Format(u"Range: bytes=%d-\r\n", {rangeStart});
    else
      head += Format(u"Range: bytes=%d-%d\r\n", {rangeStart, rangeStart + rangeLength - 1});
  }
  if (!Referer.empty()) head += Format(u"Referer: %s\r\n", {Referer});
  if (!UserAgent.empty()) head += Format(u"User-Agent: %s\r\n", {UserAgent});
  const UnicodeString cookies = GetCookieManager()->GetCookieHeader(hostHeader, path, transport_->UseSSL());
  if (!cookies.empty()) head += u"Cookie: " + cookies + u"\r\n";
  head += KeepAlive ? u"Connection: Keep-Alive\r\n" : u"Connection: close\r\n";
  if (AcceptCompression) head += u"Accept-Encoding: gzip,deflate\r\n";
  if (ifModifiedSince != 0) head += u"If-Modified-Since:" + LocalToInternetDate(ifModifiedSince) + u"\r\n";
  if (!post) {
    head += u"\r\n";
  } else if (IsSingleTextBody(body)) {
    head += u"Content-Type:application/x-www-form-urlencoded; charset=UTF-8\r\n";
    head += Format(u"Content-Length: %d\r\n\r\n", {body[0].Stream->Size() - body[0].Stream->Position()});
  } else {
    head += u"Content-Type:multipart/form-data; boundary=" + U(kBoundary) + u"\r\n";
  }
  return StringToAnsi(head);
}

bool THTTPClient::SendBody(const TMultiPartFormDataArray& body) {
  if (IsSingleTextBody(body)) {
    TStream& s = *body[0].Stream;
    const Int64 left = s.Size() - s.Position();
    return transport_->SendStream(s) >= left;
  }
  const AnsiString boundaryLine = "--" + AnsiString(kBoundary) + "\r\n";
  const AnsiString closingLine = "--" + AnsiString(kBoundary) + "--\r\n";
  int last = -1;
  for (size_t i = 0; i < body.size(); ++i)
    if (body[i].Stream) last = static_cast<int>(i);
  Int64 length = static_cast<Int64>(boundaryLine.size());
  ContentLength = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (!body[i].Stream) continue;
    const Int64 size = body[i].Stream->Size();
    length += static_cast<Int64>(PartHead(body[i]).size()) + size + 2 +
              static_cast<Int64>((static_cast<int>(i) == last ? closingLine : boundaryLine).size());
    ContentLength += size;
  }
  Position = 0;
  if (transport_->SendText(StringToAnsi(Format(u"Content-Length:%d\r\n\r\n", {length})), boundaryLine) <= 0)
    return false;
  char piece[8192];
  for (size_t i = 0; i < body.size(); ++i) {
    TStream* s = body[i].Stream;
    if (!s) continue;
    if (transport_->SendText(PartHead(body[i])) <= 0) return false;
    s->SetPosition(0);
    for (;;) {
      const Integer n = s->Read(piece, static_cast<Integer>(std::clamp<Int64>(BufferSize, 1, sizeof piece)));
      if (n <= 0) break;
      if (transport_->Send(piece, n) != n) return false;
      Position += n;
      Progress();
    }
    if (transport_->SendText("\r\n", static_cast<int>(i) == last ? closingLine : boundaryLine) <= 0) return false;
  }
  return true;
}

bool THTTPClient::ReadHead() {
  ClearResponse();
  if (transport_->WaitData(Timeout) != 1) {
    TimedOutOr(state_.load());
    return false;
  }
  std::vector<AnsiString> lines;
  switch (transport_->ReadHead(lines, Timeout)) {
    case THeadRead::Done:
      break;
    case THeadRead::Failed:
      TimedOutOr(state_.load());
      return false;
    case THeadRead::TooLarge:
      // Not worth asking again: the connection is closed with the request.
      headTooLarge_ = true;
      state_.store(stClosed);
      return false;
  }
  for (const AnsiString& line : lines) {
    const UnicodeString text = Trim(AnsiToString(line));
    if (!text.empty()) Headers.Add(text);
  }
  return Headers.Count() > 0;
}

void THTTPClient::StoreCookies(const UnicodeString& hostHeader) {
  for (int i = 1; i < Headers.Count(); ++i) {
    const UnicodeString line = Headers[i];
    if (!StartsText(u"SET-COOKIE", line)) continue;
    const int colon = Pos(u":", line);
    if (colon > 0) GetCookieManager()->SetCookie(hostHeader, Copy(line, colon + 1));
  }
}

bool THTTPClient::Send(const UnicodeString& hostHeader, const UnicodeString& path,
                       const TMultiPartFormDataArray& body, Int64 rangeLength, Int64 rangeStart, bool useRange,
                       TDateTime ifModifiedSince, int& hops) {
  for (;;) {
    ClearResponse();
    const AnsiString head = BuildHead(hostHeader, path, body, rangeLength, rangeStart, useRange, ifModifiedSince);
    const Int64 bodyStart = IsSingleTextBody(body) ? body[0].Stream->Position() : 0;
    DebugOut(Format(u"Http Request Host: %s, URL: %s", {hostHeader, path}));
    bool ok;
    bool resent = false;
    for (;;) {
      ok = transport_->SendText(head) == static_cast<int>(head.size());
      if (ok && !body.empty()) ok = SendBody(body);
      if (ok)
        ok = ReadHead();
      else
        state_.store(stSendFailed);
      if (ok || !ConnectionReused || aborted_.load() || headTooLarge_ || resent) break;
      // The server closed the kept connection meanwhile: once more on a
      // new one.
      resent = true;
      ConnectionReused = false;
      transport_->Close();
      state_.store(stRunning);
      if (!OpenTransport()) break;
      if (IsSingleTextBody(body)) body[0].Stream->SetPosition(bodyStart);
    }
    if (!ok) return false;

    DebugOut(Headers[0]);
    StatusCode = StrToIntDef(ExtractNumberAt(Headers[0], Pos(u" ", Headers[0]) + 1), 0);
    if (Pos(u" ", Headers[0]) == 0) StatusCode = 0;
    switch (StatusCode) {
      case 200:
      case 206: {
        StoreCookies(hostHeader);
        // A length that is not a plain number says nothing: the body then
        // runs to the close.
        const UnicodeString length = FindHeaderValue(u"Content-Length");
        lengthKnown_ = IsDigitText(length) && length.size() <= 18;
        ContentLength = lengthKnown_ ? StrToInt64(length) : 0;
        return true;
      }
      case 302: {
        const UnicodeString location = FindHeaderValue(u"Location");
        DebugOut(u"Http Redirect to: " + location);
        if (location.empty() || ++hops > MaxRedirects) return false;
        const bool https = transport_->UseSSL();
        UnicodeString hostPort, newPath, port, host, lastSegment;
        TMultiPartFormDataArray nextBody = body;
        if (ParseUrl(location, hostPort, newPath, port, host, lastSegment)) {
          const bool nextHttps = StartsText(u"https://", location);
          if (https && !nextHttps) return false;  // never from TLS to plain text
          UnicodeString curHostPort, curPath, curPort, curHost;
          ParseUrl((https ? u"https://" : u"http://") + hostHeader, curHostPort, curPath, curPort, curHost,
                   lastSegment);
          if (CookieHostOf(host) != CookieHostOf(curHost) ||
              EffectivePort(port, nextHttps) != EffectivePort(curPort, https))
            nextBody.clear();  // the body was meant for the first host only
        }
        // The redirect's own body is not read: start from a fresh connection.
        transport_->Close();
        if (!nextBody.empty() && IsSingleTextBody(nextBody)) nextBody[0].Stream->SetPosition(bodyStart);
        return DoRequest(location, nextBody, rangeLength, rangeStart, useRange, ifModifiedSince, hops);
      }
      case 304:
        if (ifModifiedSince != 0) return true;
        StoreCookies(hostHeader);
        if (++hops > MaxRedirects) return false;
        if (IsSingleTextBody(body)) body[0].Stream->SetPosition(bodyStart);
        continue;
      default:
        return false;
    }
  }
}

// ---- Requests of any method ----------------------------------------------------------------

namespace {
// A header name is a token; neither a name nor a value may end the line.
bool IsHeaderName(const UnicodeString& name) {
  if (name.empty()) return false;
  for (char16_t c : name)
    if (c <= 32 || c >= 127 || c == u':') return false;
  return true;
}
bool IsHeaderValue(const UnicodeString& value) {
  for (char16_t c : value)
    if (c == u'\r' || c == u'\n' || c == 0) return false;
  return true;
}
bool MethodTakesBody(const UnicodeString& method) {
  return method == u"POST" || method == u"PUT" || method == u"PATCH";
}
// Closes a file descriptor when it goes.
struct FdOwner {
  int fd = -1;
  ~FdOwner() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

bool THTTPClient::Perform(const THttpRequestSpec& spec, TStream& target) {
  Position = 0;
  aborted_.store(false);
  transport_->ClearAbort();
  if (stopped_.load()) {
    aborted_.store(true);
    state_.store(stClosed);
    return false;
  }
  if (!IsHeaderName(spec.Method) || !IsHeaderValue(spec.ContentType)) return false;
  for (const auto& [name, value] : spec.Headers)
    if (!IsHeaderName(name) || !IsHeaderValue(value)) return false;
  UnicodeString hostPort, path, port, host, lastSegment;
  if (!ParseUrl(spec.Url, hostPort, path, port, host, lastSegment) || host.empty()) return false;
  for (char16_t c : path)
    if (c <= 32 || c == 127) return false;
  const bool fileBody = !spec.BodyFile.empty();
  FdOwner file;
  if (fileBody) {
    // The whole range must be there before anything is sent.
    file.fd = ::open(UTF8Encode(spec.BodyFile).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || spec.BodyOffset < 0 || spec.BodyLength < 0 ||
        spec.BodyOffset + spec.BodyLength > static_cast<Int64>(st.st_size))
      return false;
  }
  const Int64 bodyLength = fileBody ? spec.BodyLength : static_cast<Int64>(spec.Body.size());
  const bool https = StartsText(u"https://", spec.Url);
  if (transport_->UseSSL() != https) transport_->Close();
  transport_->SetUseSSL(https);
  if (port.empty()) port = u"80";
  if (!Connect(host, port)) return false;

  UnicodeString head = spec.Method + Format(u" %s HTTP/1.%d\r\n", {path, HttpMinorVersion});
  head += Format(u"Host: %s\r\n", {hostPort});
  head += Format(u"Accept: %s\r\n", {Accept});
  if (!UserAgent.empty()) head += Format(u"User-Agent: %s\r\n", {UserAgent});
  head += KeepAlive ? u"Connection: Keep-Alive\r\n" : u"Connection: close\r\n";
  if (AcceptCompression) head += u"Accept-Encoding: gzip,deflate\r\n";
  for (const auto& [name, value] : spec.Headers) head += name + u": " + value + u"\r\n";
  if (!spec.ContentType.empty()) head += u"Content-Type: " + spec.ContentType + u"\r\n";
  if (bodyLength > 0 || MethodTakesBody(spec.Method)) head += Format(u"Content-Length: %d\r\n", {bodyLength});
  head += u"\r\n";
  const AnsiString headBytes = UTF8Encode(head);
  DebugOut(Format(u"Http %s Host: %s, URL: %s", {spec.Method, hostPort, path}));

  bool ok;
  bool resent = false;
  for (;;) {
    ok = transport_->SendText(headBytes) == static_cast<int>(headBytes.size());
    if (ok && bodyLength > 0) ok = SendSpecBody(spec, file.fd);
    if (ok)
      ok = ReadHead();
    else if (!aborted_.load())
      state_.store(stSendFailed);
    // The server may have closed the kept connection meanwhile: once more
    // on a new one, but only without a body (the body may have arrived; the
    // caller decides whether to send it again).
    if (ok || !ConnectionReused || aborted_.load() || headTooLarge_ || resent || bodyLength > 0) break;
    resent = true;
    ConnectionReused = false;
    transport_->Close();
    state_.store(stRunning);
    if (!OpenTransport()) break;
  }
  if (ok) {
    StatusCode = Pos(u" ", Headers[0]) == 0 ? 0 : StrToIntDef(ExtractNumberAt(Headers[0], Pos(u" ", Headers[0]) + 1), 0);
    ok = StatusCode >= 100 && ReadSpecResponse(spec, target);
  }
  if (ok) {
    state_.store(stDone);
  } else if (transport_->Connected()) {
    transport_->Close();
  }
  return ok;
}

bool THTTPClient::SendSpecBody(const THttpRequestSpec& spec, int fd) {
  const Int64 length = fd >= 0 ? spec.BodyLength : static_cast<Int64>(spec.Body.size());
  const Int64 piece = std::clamp<Int64>(BufferSize, 1024, 65536);
  std::unique_ptr<char[]> buffer(fd >= 0 ? new char[static_cast<size_t>(piece)] : nullptr);
  Int64 sent = 0;
  while (sent < length) {
    const int want = static_cast<int>(std::min(piece, length - sent));
    const char* data;
    if (fd >= 0) {
      const ssize_t n = ::pread(fd, buffer.get(), static_cast<size_t>(want), static_cast<off_t>(spec.BodyOffset + sent));
      if (n != want) return false;  // the file shrank under us
      data = buffer.get();
    } else {
      data = spec.Body.data() + sent;
    }
    if (transport_->Send(data, want) != want) return false;
    sent += want;
    if (OnSendProgress) OnSendProgress(this, sent, length);
  }
  return true;
}

bool THTTPClient::ReadSpecResponse(const THttpRequestSpec& spec, TStream& target) {
  const UnicodeString length = FindHeaderValue(u"Content-Length");
  lengthKnown_ = IsDigitText(length) && length.size() <= 18;
  ContentLength = lengthKnown_ ? StrToInt64(length) : 0;
  // Informational answers, 204, 304 and answers to HEAD carry no body.
  if (StatusCode < 200 || StatusCode == 204 || StatusCode == 304 || spec.Method == u"HEAD") {
    if (!(KeepAlive && IsKeepAlive())) CloseAfterResponse();
    return true;
  }
  return ReadBody(target);
}

// ---- Bodies --------------------------------------------------------------------------------

bool THTTPClient::ReadBody(TStream& target) {
  // Whether the connection can carry the next request after this response.
  bool reusable = KeepAlive && IsKeepAlive();
  if (StatusCode == 304) {
    if (OnProgress) OnProgress(this, 100, 100);
    if (!reusable) CloseAfterResponse();
    return true;
  }
  // A coded body is decoded as it arrives: nothing holds it whole.
  const int coding = ContentCoding();
  std::unique_ptr<TInflateWriter> decoder;
  if (coding != 0) decoder = std::make_unique<TInflateWriter>(target, coding);
  TStream& out = decoder ? static_cast<TStream&>(*decoder) : target;
  std::unique_ptr<char[]> heap;
  char stack[8192];
  char* buffer = stack;
  if (BufferSize > static_cast<Integer>(sizeof stack)) {
    heap.reset(new char[static_cast<size_t>(BufferSize)]);
    buffer = heap.get();
  }
  Position = 0;
  const bool chunked = IsChunked();
  // A body without a length ends where the server closes.
  if (!chunked && !lengthKnown_) reusable = false;
  bool complete = chunked ? ReadChunked(out, buffer, reusable) : ReadPlain(out, buffer);
  if (complete && decoder) complete = decoder->Finish();
  if (!complete) return false;
  // A complete response is a success, whatever becomes of the connection.
  if (!reusable) CloseAfterResponse();
  return true;
}

bool THTTPClient::ReadPlain(TStream& out, char* buffer) {
  const Integer piece = std::max<Integer>(BufferSize, 1);
  for (;;) {
    if (lengthKnown_ && Position >= ContentLength) return true;
    const int ready = transport_->WaitData(Timeout);
    if (ready == 0) {
      TimedOutOr(stClosed);
      return false;
    }
    // Without a length the body ends where the server closes.
    if (ready < 0) return !lengthKnown_ && !aborted_.load();
    Int64 want = piece;
    if (lengthKnown_) want = std::min<Int64>(want, ContentLength - Position);
    const int n = transport_->Receive(buffer, static_cast<int>(want));
    if (n <= 0) return !lengthKnown_ && !aborted_.load();
    out.WriteBuffer(buffer, n);
    Position += n;
    Progress();
  }
}

bool THTTPClient::ReadChunkSize(Int64& size) {
  // Read rather than peeked: over TLS a peek sees one record only, and a
  // size line may end in the next one.
  for (int blank = 0; blank < 3; ++blank) {
    AnsiString line;
    if (!transport_->ReadLn(line, Timeout, "\r\n", 50)) {
      TimedOutOr(stClosed);
      return false;
    }
    // CR and LF ahead of the line are left over from the chunk before.
    const auto start = line.find_first_not_of("\r\n");
    if (start == AnsiString::npos) continue;
    line.erase(0, start);
    const AnsiString number = line.substr(0, line.find_first_of("; "));
    if (number.empty() || number.size() > 12 ||
        number.find_first_not_of("0123456789abcdefABCDEF") != AnsiString::npos)
      return false;
    size = static_cast<Int64>(std::strtoll(number.c_str(), nullptr, 16));
    return true;
  }
  return false;
}

bool THTTPClient::ReadChunked(TStream& out, char* buffer, bool& reusable) {
  const Integer piece = std::max<Integer>(BufferSize, 1);
  ContentLength = 0;
  for (;;) {
    Int64 size;
    if (!ReadChunkSize(size)) return false;
    ContentLength += size;
    Int64 left = size;
    while (left > 0) {
      const int ready = transport_->WaitData(Timeout);
      if (ready != 1) {
        if (ready == 0) TimedOutOr(stClosed);
        return false;
      }
      const int n = transport_->Receive(buffer, static_cast<int>(std::min<Int64>(left, piece)));
      if (n <= 0) return false;
      out.WriteBuffer(buffer, n);
      Position += n;
      left -= n;
      Progress();
    }
    if (size == 0) break;
    // The CR LF after the data, when it is there already (else the next
    // size line skips it).
    if (transport_->WaitData(0) == 1) {
      char crlf[2];
      const int n = transport_->Peek(crlf, 2);
      int take = 0;
      while (take < n && (crlf[take] == '\r' || crlf[take] == '\n')) ++take;
      if (take > 0 && transport_->Receive(crlf, take) != take) return false;
    }
  }
  // The body is whole with its last chunk. The trailer section after it
  // (up to an empty line) is taken when it is already there, which keeps
  // the connection in step for the next response; a server that closes or
  // sends nothing more is not waited for, and its connection is not used
  // again.
  std::vector<AnsiString> trailer;
  if (transport_->WaitData(0) != 1 || transport_->ReadHead(trailer, 0) != THeadRead::Done) reusable = false;
  return true;
}

// ---- Files --------------------------------------------------------------------------------

bool THTTPClient::DownloadFile(const UnicodeString& url, const UnicodeString& fileName, Int64 rangeLength,
                               Int64 rangeStart, bool useRange, bool cacheByDate, bool cacheByTime) {
  return DownloadToFileEx(url, UnicodeString(), rangeLength, rangeStart, useRange, cacheByDate, cacheByTime,
                          fileName);
}

bool THTTPClient::DownloadToFileEx(const UnicodeString& url, const UnicodeString& postText, Int64 rangeLength,
                                   Int64 rangeStart, bool useRange, bool cacheByDate, bool cacheByTime,
                                   const UnicodeString& fileName) {
  const AnsiString path = UTF8Encode(fileName);
  const bool cache = cacheByDate || cacheByTime;
  const Int64 today = Trunc(ClockNow());
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);

  if (cache && exists && CheckedOn(path, today)) return true;
  // In cache mode the file's time makes the request conditional.
  const TDateTime since = cache && exists ? UtcToLocal(UnixToDateTime(st.st_mtime)) : 0;
  // The body goes to the disk as it arrives, into a new file beside the
  // target that replaces it only once the download succeeded.
  TempFile temp;
  temp.fd = CreateTempBeside(path, temp.path);
  if (temp.fd < 0) return false;
  THandleStream file(temp.fd);
  if (!GetToStream(url, postText, rangeLength, rangeStart, useRange, since, file)) return false;
  // In cache mode a 304 or an empty body leaves the file as it is.
  if (!cache || file.Position() > 0) {
    if (!temp.CloseFile()) return false;
    if (const TDateTime modified = GetLastModified(); modified != 0) {
      const Int64 seconds = DateTimeToUnix(LocalToUtc(modified));
      timespec times[2];
      times[0].tv_sec = 0;
      times[0].tv_nsec = UTIME_OMIT;
      times[1].tv_sec = static_cast<time_t>(seconds);
      times[1].tv_nsec = 0;
      ::utimensat(AT_FDCWD, temp.path.c_str(), times, 0);
    }
    if (::rename(temp.path.c_str(), path.c_str()) != 0) return false;
    temp.kept = true;
  }
  MarkChecked(path, today);
  return true;
}
