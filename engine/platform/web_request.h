// Web requests: GET, HEAD and POST over HTTP(S), non-blocking, advanced once per frame.
//
//   Routine Loader::Fetch() {
//     auto request = WebRequest::Get(server + "api/Settings/version");
//     request->SetHeader("SettingsVersion", "3");
//     request->SetTimeout(3);                       // seconds for the whole transfer (default 30)
//     request->Send();
//     co_await request->Wait();                     // resumes on a later frame once it has ended
//     if (request->Succeeded()) Use(request->Body());
//     else if (request->IsNetworkError()) ...       // no connection, name, time-out, TLS
//     else if (request->IsHttpError()) ...          // the server answered with a status >= 400
//   }
//
//   auto head = WebRequest::Head(url);              // headers only (curl's no-body option)
//   auto post = WebRequest::Post(url, json, "application/json");
//   request->DownloadProgress();                    // received / announced length, 0..1
//   request->Abort();                               // ends it now as ABORTED
//
// A large answer goes to a file instead of memory:
//
//   auto get = WebRequest::Get(url);
//   get->SetDownloadFile(cache_folder + "/pack1");  // streamed to a temporary file beside it
//   get->SetMaxBodyBytes(size_from_a_head_request); // else at most kDefaultMaxDownloadBytes
//   ... once it has succeeded, check get->DownloadedFile() if need be, then:
//   std::string err = get->KeepDownload();          // renamed into place; never seen half-written
//
// Limits. Every request has a time-out (kDefaultTimeoutSeconds unless SetTimeout says otherwise)
// and a body limit (kDefaultMaxBodyBytes in memory, kDefaultMaxDownloadBytes to a file, unless
// SetMaxBodyBytes says otherwise). An answer that announces a larger Content-Length fails before
// its body is read; one that sends more than the limit fails when it passes it.
//
// Time-outs count on the client's clock. The running app's client reads the run's unscaled time.
// The wall clock only ends a running transfer as a backstop far beyond its time-out (twice it plus
// kWallClockMarginSeconds), for a run whose clock stands still.
//
// Headless runs are deterministic: their frames (fixed 1/60 s of run time) go far faster than real
// time, so whether a healthy server's answer came "in time" would depend on how busy the machine
// is. So each frame's poll there waits, in real time, for every request sent before it, up to that
// request's time-out counted in real time from its sending (WebClient::SetWaitEachPoll). A request
// answered within it ends at the first frame after it was sent, whatever the real time it took;
// one that is not (the server is dead or too slow) has its transfer stopped and ends as a time-out
// at the first frame that begins at or after its send time + time-out on the run's clock. So the
// frame and the outcome depend only on what the server did. (A headless run therefore sees a
// transfer's progress only once its frame's wait is over.) Windowed runs never wait: a request
// ends at the first frame after its answer came.
//
// Requests run on the running app's WebClient (WebRequestSystem advances it at the start of each
// frame, so a routine sees an ended request in the same frame). Tests may run their own WebClient
// and call Poll() themselves.
//
// Certificates are checked against the system's trusted roots; an extra CA file (PEM) can be added
// for a development server, for one request (SetExtraCaFile) or for every request of a client
// (WebClient::SetExtraCaFile). Only http and https addresses are fetched; redirects are followed
// (at most 8, http and https only).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/system.h"
#include "engine/routine/routine.h"

namespace engine {

enum class WebMethod { GET, HEAD, POST };

enum class WebResult {
  IN_PROGRESS,
  SUCCESS,        // a status below 400
  NETWORK_ERROR,  // the server could not be reached or did not answer in time; see Failure()
  HTTP_ERROR,     // the server answered with a status of 400 or above
  ABORTED,
};

enum class NetworkFailure {
  NONE,
  NO_CONNECTION,    // refused, unreachable, reset, or the transfer broke off
  NAME_RESOLUTION,  // the host name does not resolve
  TIMEOUT,
  TLS,              // handshake failed, certificate not trusted, expired or for another host
  OTHER,            // a bad address, an unsupported scheme, a body over the limit, ...
};

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

class WebClient;
class AtomicFileWriter;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Head(std::string url);
  // `content_type` is sent as Content-Type unless SetHeader sets one.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string content_type);
  ~WebRequest();

  static constexpr float kDefaultTimeoutSeconds = 30;
  static constexpr int64_t kDefaultMaxBodyBytes = int64_t(16) << 20;      // an answer held in memory
  static constexpr int64_t kDefaultMaxDownloadBytes = int64_t(64) << 20;  // an answer written to a file
  static constexpr float kWallClockMarginSeconds = 60;

  // Before Send:
  void SetHeader(std::string name, std::string value);  // replaces a header of the same name
  // Seconds for the whole transfer, on the client's clock; a time-out that is not a positive
  // number is refused (logged) and the one before stays.
  void SetTimeout(float seconds);
  void SetExtraCaFile(std::string path) { extra_ca_file_ = std::move(path); }
  // Larger answers fail (NETWORK_ERROR, OTHER); for a download, the size the caller expects
  // (from a HEAD request, a manifest). A limit that is not positive is refused (logged).
  void SetMaxBodyBytes(int64_t bytes);
  // Streams the body of a successful answer to a temporary file beside `path` (its folder is made)
  // instead of memory; Body() stays empty then, and `path` is not touched until KeepDownload.
  // The body of an HTTP error answer is still kept in memory, for its text.
  void SetDownloadFile(std::string path);

  // Starts it on the running app's client (or on `client`). A request is sent once.
  void Send();
  void Send(WebClient& client);
  void Abort();

  // An awaitable for routines: goes on on the first frame after the request has ended.
  Until Wait();

  WebMethod Method() const { return method_; }
  const std::string& Url() const { return url_; }
  bool IsDone() const { return result_ != WebResult::IN_PROGRESS; }
  WebResult Result() const { return result_; }
  bool Succeeded() const { return result_ == WebResult::SUCCESS; }
  bool IsNetworkError() const { return result_ == WebResult::NETWORK_ERROR; }
  bool IsHttpError() const { return result_ == WebResult::HTTP_ERROR; }
  NetworkFailure Failure() const { return failure_; }
  // Why it failed: curl's explanation for a network error, the status line ("HTTP/1.1 404 Not
  // Found") for an HTTP error, "Request aborted" when aborted; empty on success.
  const std::string& Error() const { return error_; }

  long StatusCode() const { return status_; }  // 0 until the status line has arrived
  const WebHeaders& ResponseHeaders() const { return response_headers_; }
  // The last header of that name (names compare without case); empty when absent.
  std::string ResponseHeader(std::string_view name) const;
  const std::string& Body() const { return body_; }
  std::string TakeBody() { return std::move(body_); }

  const std::string& DownloadFile() const { return download_path_; }
  // After success with SetDownloadFile: the complete, synced body, under its temporary name (to
  // check it before keeping it); empty otherwise.
  std::string DownloadedFile() const;
  // Renames the complete download to DownloadFile(). Empty string on success, otherwise what
  // failed. A download that is not kept is removed with the request.
  std::string KeepDownload();

  int64_t DownloadedBytes() const { return downloaded_; }
  // The announced length (Content-Length), or -1 when the server announced none.
  int64_t ExpectedBytes() const { return expected_; }
  // Downloaded / announced, in 0..1: 0 while no length is known, 1 once it has succeeded.
  float DownloadProgress() const;

 private:
  friend class WebClient;
  friend struct WebRequestCallbacks;
  WebRequest(WebMethod method, std::string url);

  WebMethod method_;
  std::string url_;
  WebHeaders headers_;
  std::string request_body_;
  std::string default_content_type_;
  std::string LimitText() const;
  void DropDownload();

  float timeout_seconds_ = kDefaultTimeoutSeconds;
  std::string extra_ca_file_;
  int64_t max_body_bytes_ = 0;  // 0: the default of the kind of request, set by Send
  std::string download_path_;
  std::unique_ptr<AtomicFileWriter> download_;
  double started_at_ = 0;       // the client's clock when it was sent
  double sent_real_ = 0;        // the steady wall clock when it was sent, in seconds
  // A waiting client's real-time wait for it ran out: its transfer is stopped, and it only waits
  // for the client's clock to reach its deadline.
  bool out_of_time_ = false;
  std::string body_error_;      // why the body callback stopped the transfer

  bool sent_ = false;
  WebClient* client_ = nullptr;
  void* easy_ = nullptr;        // the curl handle while it runs
  void* header_list_ = nullptr;
  char* error_buffer_ = nullptr;

  WebResult result_ = WebResult::IN_PROGRESS;
  NetworkFailure failure_ = NetworkFailure::NONE;
  std::string error_;
  long status_ = 0;
  std::string status_line_;
  WebHeaders response_headers_;
  std::string body_;
  int64_t downloaded_ = 0;
  int64_t expected_ = -1;
};

// A set of requests in flight over one curl multi handle. Not thread-safe: one thread drives it.
class WebClient {
 public:
  WebClient();
  ~WebClient();  // aborts what is still running
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Adds this CA file (PEM) to the trusted roots of every request that names none of its own.
  void SetExtraCaFile(std::string path) { extra_ca_file_ = std::move(path); }
  const std::string& ExtraCaFile() const { return extra_ca_file_; }

  // The clock time-outs count on, in seconds: by default the wall clock (steady, since the
  // client was made); the running app's client reads the run's unscaled time.
  void SetClock(std::function<double()> now) { clock_ = std::move(now); }
  double Now() const;

  // Moves every transfer on without blocking, then waits up to `wait_ms` for network activity
  // (0: no wait). Ended requests are marked done; a request whose time-out has passed on the
  // client's clock ends as a TIMEOUT.
  //
  // A waiting client (headless runs) instead blocks until each running request has ended or its
  // time-out has passed in real time since it was sent; those whose real time ran out are stopped
  // and end as a TIMEOUT once the client's clock passes their deadline. So the wait lasts at most
  // the longest time-out of the requests sent since the last poll (they wait side by side).
  // Nothing but this client's own transfer callbacks runs during it, so no request can be aborted
  // or sent meanwhile.
  void Poll(int wait_ms = 0);
  void SetWaitEachPoll(bool wait) { wait_each_poll_ = wait; }
  size_t Running() const { return running_.size(); }
  void AbortAll();

 private:
  friend class WebRequest;
  void Start(const std::shared_ptr<WebRequest>& request);
  void Finish(WebRequest& request, int curl_code);
  void Transfer(int wait_ms);
  void WaitForAnswers();
  void EndTransfer(WebRequest& request);
  void Stop(WebRequest& request);
  void TimeOut(WebRequest& request);

  std::function<double()> clock_;
  bool wait_each_poll_ = false;
  void* multi_ = nullptr;
  std::vector<std::shared_ptr<WebRequest>> running_;
  std::string extra_ca_file_;
};

// Owns the running app's WebClient and advances it once per frame; its time-outs count on the
// run's unscaled time, and in headless runs each frame waits for the answers (see above).
class WebRequestSystem : public System {
 public:
  WebClient& Client() { return client_; }
  void OnStart() override;
  void OnPlatformEvents() override { client_.Poll(0); }
  void OnShutdown() override { client_.AbortAll(); }

 private:
  WebClient client_;
};

// Percent-encodes one path segment (RFC 3986): every byte but the unreserved characters
// A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex), so "/", "?", "#" and spaces cannot change the
// address's structure.
std::string PercentEncodePathSegment(std::string_view segment);

}  // namespace engine
