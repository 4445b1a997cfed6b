// Web requests: GET, HEAD and POST over HTTP(S), non-blocking, advanced once per frame.
//
//   Routine Loader::Fetch() {
//     auto request = WebRequest::Get(server + "api/Settings/version");
//     request->SetHeader("SettingsVersion", "3");
//     request->SetTimeout(3);                       // seconds for the whole transfer; 0 = none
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

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Head(std::string url);
  // `content_type` is sent as Content-Type unless SetHeader sets one.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string content_type);
  ~WebRequest();

  // Before Send:
  void SetHeader(std::string name, std::string value);  // replaces a header of the same name
  void SetTimeout(float seconds) { timeout_seconds_ = seconds; }
  void SetExtraCaFile(std::string path) { extra_ca_file_ = std::move(path); }
  void SetMaxBodyBytes(int64_t bytes) { max_body_bytes_ = bytes; }  // larger answers fail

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
  float timeout_seconds_ = 0;
  std::string extra_ca_file_;
  int64_t max_body_bytes_ = int64_t(1) << 30;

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

  // Moves every transfer on without blocking, then waits up to `wait_ms` for network activity
  // (0: no wait). Ended requests are marked done.
  void Poll(int wait_ms = 0);
  size_t Running() const { return running_.size(); }
  void AbortAll();

 private:
  friend class WebRequest;
  void Start(const std::shared_ptr<WebRequest>& request);
  void Finish(WebRequest& request, int curl_code);
  void Release(WebRequest& request);
  void Stop(WebRequest& request);

  void* multi_ = nullptr;
  std::vector<std::shared_ptr<WebRequest>> running_;
  std::string extra_ca_file_;
};

// Owns the running app's WebClient and advances it once per frame.
class WebRequestSystem : public System {
 public:
  WebClient& Client() { return client_; }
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
