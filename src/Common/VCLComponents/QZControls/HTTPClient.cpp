#include "Common/VCLComponents/QZControls/HTTPClient.h"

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

#include "Common/VCLComponents/QZControls/CookieMgr.h"
#include "Common/VCLComponents/QZControls/GlobalUtils.h"
#include "Common/VCLComponents/QZControls/KXSockets.h"
#include "Common/VCLComponents/QZControls/SSLClient.h"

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

void THTTPClient::Disconnect() {
  aborted_.store(true);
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

bool THTTPClient::IsKeepAlive() const { return SameText(FindHeaderValue(u"Connection"), u"Keep-Alive"); }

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
    // Kept only while the server's announced keep-alive time lasts.
    int timeout, max;
    GetKeepAliveParams(timeout, max);
    const Int64 idle = Round((ClockNow() - transport_->LastActivity) * 86400.0);
    if (idle >= timeout) transport_->Close();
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
  for (;;) {
    AnsiString line;
    if (!transport_->ReadLn(line, Timeout)) {
      TimedOutOr(state_.load());
      return false;
    }
    const UnicodeString text = Trim(AnsiToString(line));
    if (text.empty()) return Headers.Count() > 0;
    Headers.Add(text);
  }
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
      if (ok || !ConnectionReused || aborted_.load() || resent) break;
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
      case 206:
        StoreCookies(hostHeader);
        ContentLength = StrToInt64Def(FindHeaderValue(u"Content-Length"), 0);
        lengthKnown_ = !FindHeaderValue(u"Content-Length").empty() && ContentLength >= 0;
        return true;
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

// ---- Bodies --------------------------------------------------------------------------------

bool THTTPClient::ReadBody(TStream& target) {
  if (StatusCode == 304) {
    if (OnProgress) OnProgress(this, 100, 100);
    return true;
  }
  const int coding = ContentCoding();
  TMemoryStream raw;
  TStream& out = coding != 0 ? static_cast<TStream&>(raw) : target;
  std::unique_ptr<char[]> heap;
  char stack[8192];
  char* buffer = stack;
  if (BufferSize > static_cast<Integer>(sizeof stack)) {
    heap.reset(new char[static_cast<size_t>(BufferSize)]);
    buffer = heap.get();
  }
  Position = 0;
  bool complete = IsChunked() ? ReadChunked(out, buffer) : ReadPlain(out, buffer);
  if (complete && coding != 0) complete = Decode(raw, target, coding);
  if (!complete) return false;
  if (!IsKeepAlive()) Disconnect();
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

bool THTTPClient::ReadChunked(TStream& out, char* buffer) {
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
  // The trailer section ends with an empty line; reading it keeps a kept-
  // alive connection in step with the next response.
  for (int lines = 0; lines < 100; ++lines) {
    AnsiString line;
    if (!transport_->ReadLn(line, Timeout)) {
      TimedOutOr(stClosed);
      return false;
    }
    if (line.empty()) return true;
  }
  return false;
}

bool THTTPClient::Decode(TMemoryStream& raw, TStream& target, int coding) {
  const auto* data = static_cast<const Byte*>(raw.Memory());
  const Int64 size = raw.Size();
  if (coding == 1 && (size < 2 || ((data[0] << 8) | data[1]) % 31 != 0)) {
    DebugOut(u"ZLibDecompress Error");
    return false;
  }
  z_stream z{};
  // deflate: a zlib stream (RFC 1950); gzip: its header and its CRC and
  // length trailer are checked by zlib (RFC 1952).
  if (inflateInit2(&z, coding == 2 ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) return false;
  std::unique_ptr<Byte[]> out(new Byte[kDecodeBlock]);
  Int64 offset = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (z.avail_in == 0 && offset < size) {
      const Int64 block = std::min<Int64>(kDecodeBlock, size - offset);
      z.next_in = const_cast<Byte*>(data + offset);
      z.avail_in = static_cast<uInt>(block);
      offset += block;
    }
    z.next_out = out.get();
    z.avail_out = kDecodeBlock;
    rc = inflate(&z, Z_NO_FLUSH);
    const uInt produced = kDecodeBlock - z.avail_out;
    if (produced > 0) target.WriteBuffer(out.get(), static_cast<Integer>(produced));
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && offset < size) rc = Z_OK;  // feed more input
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) {
    DebugOut(u"ZLibDecompress Error");
    return false;
  }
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

  TempFile temp;
  bool ok;
  bool written = false;
  if (cache) {
    if (exists && CheckedOn(path, today)) return true;
    const TDateTime since = exists ? UtcToLocal(UnixToDateTime(st.st_mtime)) : 0;
    TMemoryStream body;
    ok = GetToStream(url, postText, rangeLength, rangeStart, useRange, since, body);
    if (ok && body.Size() > 0) {
      temp.fd = CreateTempBeside(path, temp.path);
      if (temp.fd < 0) return false;
      THandleStream file(temp.fd);
      const char* data = static_cast<const char*>(body.Memory());
      for (Int64 done = 0; done < body.Size();) {
        const Integer n = static_cast<Integer>(std::min<Int64>(body.Size() - done, 1 << 20));
        file.WriteBuffer(data + done, n);
        done += n;
      }
      written = true;
    }
  } else {
    temp.fd = CreateTempBeside(path, temp.path);
    if (temp.fd < 0) return false;
    THandleStream file(temp.fd);
    ok = GetToStream(url, postText, rangeLength, rangeStart, useRange, 0, file);
    written = ok;
  }
  if (!ok) return false;
  if (written) {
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
