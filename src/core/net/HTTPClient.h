#pragma once
// The program's HTTP/1.1 client over one TKXTCPClient: GET and POST,
// kept-alive connections, 302 redirects, cookies (CookieMgr.h), chunked and
// gzip/deflate bodies, If-Modified-Since, byte ranges, and downloads to
// files with a once-a-day check.
//
// Requests block the calling thread. Cancel may be called from another
// thread: it stops the running request at once (the blocked read returns);
// every other member belongs to the thread that runs the requests.
//
// Rules that keep a request where it belongs:
// - at most MaxRedirects (10) redirects or repeats after a 304 per request;
// - a redirect from https to http is refused;
// - a redirect to another host or port goes there as a GET without the body
//   (cookies are always those of the host being asked);
// - proxy credentials go only into the CONNECT request, never to the server;
// - POST text is sent as UTF-8, as its Content-Type says.
// A body is complete only when every byte announced arrived (a chunked body:
// its last chunk) and its gzip or deflate coding decoded to its end;
// anything else is a failed request. A response head is refused (a failed
// request) past the transport's limits on a line and on a whole head.
//
// A connection carries the next request unless the response closes it
// ("Connection: close"; HTTP/1.0 without "keep-alive"), its body ran to the
// close, or the server's announced keep-alive time has passed.
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

class TKXTCPClient;

// One part of a request body. A single part without a field name that holds
// a stream is sent as a form-encoded text body; anything else as
// multipart/form-data.
struct TMultiPartFormData {
  UnicodeString FieldName;
  UnicodeString FileName;
  TStream* Stream = nullptr;
};
using TMultiPartFormDataArray = std::vector<TMultiPartFormData>;

using THttpProgressEvent = std::function<void(TObject* sender, Int64 position, Int64 total)>;

// One request of any method for THTTPClient::Perform. The body is either
// the text Body or, when BodyFile is set, BodyLength bytes of that file from
// BodyOffset, read as they are sent (nothing holds the range whole).
// Content-Length is sent with every body and with every POST, PUT and PATCH.
struct THttpRequestSpec {
  UnicodeString Method = u"GET";
  UnicodeString Url;
  // Extra header lines, name and value; a name or value holding CR, LF or
  // (in the name) a colon or blank makes the request fail unsent.
  std::vector<std::pair<UnicodeString, UnicodeString>> Headers;
  UnicodeString ContentType;
  AnsiString Body;
  UnicodeString BodyFile;
  Int64 BodyOffset = 0;
  Int64 BodyLength = 0;
};

// ---- URL and header helpers ------------------------------------------------------
// Only "http://" and "https://" URLs (any case). hostPort is the authority
// as written, path everything from its first "/" (query included; "/" when
// there is none), port empty for http without a port and "443" for https
// without one, lastSegment the text after the last "/".
bool ParseUrl(const UnicodeString& url, UnicodeString& hostPort, UnicodeString& path, UnicodeString& port,
              UnicodeString& host, UnicodeString& lastSegment);
// The text after the last "/" (after the scheme); empty without "/".
UnicodeString ExtractUrlFileName(const UnicodeString& url);
// The URL up to, not including, its last "/".
UnicodeString ExtractUrlFolder(const UnicodeString& url);
// Spaces as "%20"; nothing else is escaped.
UnicodeString EncodeUrlSpaces(const UnicodeString& text);
// The trimmed text after the first separator at or after start (1-based).
UnicodeString ExtractHeaderValue(const UnicodeString& line, int start, WideChar separator);
// The first run of decimal digits at or after pos (1-based); empty when none.
UnicodeString ExtractNumberAt(const UnicodeString& text, int pos);

// ---- THTTPClient ---------------------------------------------------------------------
class THTTPClient : public TObject {
public:
  // State values.
  static constexpr Byte stDone = 0;
  static constexpr Byte stSendFailed = 1;
  static constexpr Byte stTimedOut = 2;  // no response data within Timeout on an open connection
  static constexpr Byte stClosed = 3;    // closed or aborted
  static constexpr Byte stRunning = 4;

  THTTPClient();
  ~THTTPClient() override;

  TKXTCPClient* Transport() const { return transport_.get(); }

  UnicodeString Referer;
  UnicodeString Accept = u"*/*";
  UnicodeString UserAgent = u"Mozilla/4.0 (compatible; MSIE 6.00)";
  Integer Timeout = 60000;  // ms, every wait for response data
  Int64 Position = 0;       // bytes of the current body so far
  Int64 ContentLength = 0;  // announced (chunked: the sum of the chunks so far); 0 unknown
  // After every piece of a body while ContentLength >= Position; runs in
  // the thread of the request.
  THttpProgressEvent OnProgress;
  Integer StatusCode = 0;
  TStringList Headers;  // the response head, status line first, each line trimmed
  Integer BufferSize = 8192;
  Integer HttpMinorVersion = 1;
  bool AutoReferer = false;
  bool KeepAlive = true;
  bool ConnectionReused = false;
  bool AcceptCompression = true;
  Integer MaxRedirects = 10;
  // The clock of keep-alive times and of the once-a-day check; nil: Now.
  TDateTime (*Clock)() = nullptr;

  // POST when postText is not empty. True when the whole body arrived
  // (State 0).
  bool GetString(const UnicodeString& url, const UnicodeString& postText, AnsiString& body);
  bool GetToStream(const UnicodeString& url, const UnicodeString& postText, Int64 rangeLength, Int64 rangeStart,
                   bool useRange, TDateTime ifModifiedSince, TStream& target);
  // The general request: body parts, range and If-Modified-Since (0: none).
  bool Request(const UnicodeString& url, const TMultiPartFormDataArray& body, Int64 rangeLength, Int64 rangeStart,
               bool useRange, TDateTime ifModifiedSince, TStream& target);
  // Sends the described request and reads its whole response, whatever
  // its status (StatusCode; Headers hold Location and the like): redirects
  // are not followed and no cookie goes with it. True when the response
  // arrived whole (State 0); false when it could not be sent or read, or a
  // file range cannot be read in full. A request without a body is sent
  // once more when a kept connection turns out closed; one with a body never
  // goes twice. OnSendProgress follows the body as it goes out (position
  // within the body, its length).
  bool Perform(const THttpRequestSpec& spec, TStream& target);
  THttpProgressEvent OnSendProgress;

  // Downloads into fileName through a temporary file in the same folder,
  // written as the body arrives, that replaces it only when the download
  // succeeded. With either cache
  // flag: no request when this file was checked today already, else a
  // conditional request (If-Modified-Since the file's time) whose 304 or
  // empty reply leaves the file as it is. The written file takes the
  // Last-Modified time of the response. False on failure or when the file
  // cannot be created; errors of writing it raise.
  bool DownloadToFileEx(const UnicodeString& url, const UnicodeString& postText, Int64 rangeLength,
                        Int64 rangeStart, bool useRange, bool cacheByDate, bool cacheByTime,
                        const UnicodeString& fileName);
  bool DownloadFile(const UnicodeString& url, const UnicodeString& fileName, Int64 rangeLength = 0,
                    Int64 rangeStart = 0, bool useRange = false, bool cacheByDate = true, bool cacheByTime = true);

  // From any thread: Aborted, State 3, and the running request stops.
  void Cancel();
  // From any thread: Cancel, and every later Perform fails unsent. A
  // request just starting cannot miss it, as it can miss a Cancel.
  void Stop();
  // In the request thread: Aborted, State 3, the connection closed.
  void Disconnect();
  Byte GetState() const { return state_.load(); }
  bool Aborted() const { return aborted_.load(); }
  // "Last-Modified" as local time; 0 when absent.
  TDateTime GetLastModified() const;
  // Seconds of the server's keep-alive time left on an open connection.
  Integer KeepAliveSecondsLeft() const;

  UnicodeString FindHeaderValue(const UnicodeString& name, WideChar separator = u':') const;
  bool IsChunked() const;
  // The response lets the connection stay open (see the top of this file).
  bool IsKeepAlive() const;
  int ContentCoding() const;  // 1 deflate, 2 gzip, 0 none
  void GetKeepAliveParams(int& timeout, int& max) const;

private:
  bool Connect(const UnicodeString& host, const UnicodeString& port);
  bool OpenTransport();  // a proxy's refusal is a failed connect
  bool DoRequest(const UnicodeString& url, TMultiPartFormDataArray body, Int64 rangeLength, Int64 rangeStart,
                 bool useRange, TDateTime ifModifiedSince, int& hops);
  bool Send(const UnicodeString& hostHeader, const UnicodeString& path, const TMultiPartFormDataArray& body,
            Int64 rangeLength, Int64 rangeStart, bool useRange, TDateTime ifModifiedSince, int& hops);
  AnsiString BuildHead(const UnicodeString& hostHeader, const UnicodeString& path,
                       const TMultiPartFormDataArray& body, Int64 rangeLength, Int64 rangeStart, bool useRange,
                       TDateTime ifModifiedSince) const;
  bool SendBody(const TMultiPartFormDataArray& body);
  bool SendSpecBody(const THttpRequestSpec& spec, int fd);
  bool ReadSpecResponse(const THttpRequestSpec& spec, TStream& target);
  bool ReadHead();
  bool ReadBody(TStream& target);
  // Drops the connection after a complete response: unlike Disconnect, the
  // request does not count as aborted.
  void CloseAfterResponse();
  bool ReadChunked(TStream& out, char* buffer, bool& reusable);
  bool ReadPlain(TStream& out, char* buffer);
  bool ReadChunkSize(Int64& size);
  void StoreCookies(const UnicodeString& hostHeader);
  void ClearResponse();
  void Progress();
  void TimedOutOr(Byte state);
  TDateTime ClockNow() const;

  std::unique_ptr<TKXTCPClient> transport_;
  std::atomic<Byte> state_{stClosed};
  std::atomic<bool> aborted_{false};
  std::atomic<bool> stopped_{false};
  bool lengthKnown_ = false;   // the response announced its length
  bool headTooLarge_ = false;  // the response head passed the transport's limits
};
