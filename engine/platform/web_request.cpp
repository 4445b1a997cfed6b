/*
 * Runs HTTP and HTTPS requests on curl's multi interface, driven by Poll. A request is set up,
 * sent once and then held in the client's running_ list; curl's callbacks fill in its status,
 * headers and body while Transfer moves data. It leaves the list through Stop, reached from
 * Finish, TimeOut or Abort, each of which also settles the result. Deadlines count on the client's
 * clock, while the headless mode also waits in real time so that a fast-running clock does not
 * outrun the server. A download goes to an AtomicFileWriter and takes its final place when
 * KeepDownload commits it.
 */
#include "engine/platform/web_request.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/file_util.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/time/time.h"

namespace engine {

BRANNOC_REGISTER_SYSTEM(WebRequestSystem, 20);

void WebRequestSystem::OnStart() {
  // The clock of the runtime that made this system (it outlives the system's client).
  const Clock* clock = &Time::Current();
  client_.SetClock([clock] { return clock->UnscaledTime; });
  // Headless frames run far faster than real time: without waiting, a healthy server's answer
  // would "time out" on the run's clock or not depending on the machine's load.
  client_.SetWaitEachPoll(Host::Current().Config().Headless);
}

namespace {

// Seconds on the steady wall clock (from an arbitrary start).
double RealNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// curl's global setup has to come before its other calls and must not be run by two threads at
// once, hence the once flag shared by all clients.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "3", "0.5": seconds as a person writes them.
std::string SecondsText(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(seconds));
  return text;
}

// Header names do not depend on case. The casts matter because tolower is undefined for negative
// char values.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Sorts curl's many codes into the few kinds a caller can react to. HTTP error statuses do not
// come through here: to curl those transfers succeeded, and Finish handles them.
NetworkFailure Classify(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return NetworkFailure::NAME_RESOLUTION;
    case CURLE_OPERATION_TIMEDOUT:
      return NetworkFailure::TIMEOUT;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return NetworkFailure::NO_CONNECTION;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return NetworkFailure::TLS;
    default:
      return NetworkFailure::OTHER;
  }
}

// Adds the request's extra CA file to the trusted roots that curl has already loaded.
CURLcode AddExtraCa(CURL*, void* ssl_ctx, void* user) {
  const auto* path = static_cast<const std::string*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  // A file that cannot be loaded fails the transfer with a code that Classify reports as TLS,
  // rather than going on without the extra roots.
  if (!store || X509_STORE_load_file(store, path->c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

}  // namespace

// The curl callbacks reach the request through this friend-free view of its fields.
struct WebRequestCallbacks {
  // Receives one piece of the body. Returning anything but the piece's size makes curl end the
  // transfer, so each refusal first leaves its reason in body_error_, which Finish prefers to
  // curl's own text.
  static size_t Body(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    size_t n = size * count;
    // Checked before the piece is stored, since an answer may announce no size: with a limit of
    // 100 and 90 bytes taken, a piece of 20 is refused whole.
    if (r->downloaded_ + int64_t(n) > r->max_body_bytes_) {
      r->body_error_ = r->LimitText();
      return 0;  // ends the transfer as a write error
    }
    // The status is known by now because the headers come before the body. An error page goes to
    // memory instead, so it cannot end up as the content of the downloaded file.
    if (r->download_ && r->status_ < 400) {
      if (!r->download_->Write(std::string_view(data, n))) {
        r->body_error_ = "The download could not be written: " + r->download_->Error();
        return 0;
      }
    } else {
      // In memory (an error answer of a download, too): once, at the announced size when it is
      // known and allowed, so the text does not grow by copies.
      int64_t limit = r->download_ ? std::min(r->max_body_bytes_, WebRequest::kDefaultMaxBodyBytes) : r->max_body_bytes_;
      if (int64_t(r->body_.size() + n) > limit) {
        r->body_error_ = "The answer is larger than the limit of " + std::to_string(limit) + " bytes";
        return 0;
      }
      if (r->body_.empty() && r->expected_ > 0 && r->expected_ <= limit) r->body_.reserve(size_t(r->expected_));
      r->body_.append(data, n);
    }
    r->downloaded_ += int64_t(n);
    return n;
  }
  // Called by curl with one header line at a time, line ending included; Trim removes that ending.
  // It must return the full size, or curl ends the transfer.
  static size_t Header(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
      // A new answer (after a redirect or a 100 Continue): its headers replace the last ones.
      r->status_line_ = Trim(line);
      r->response_headers_.clear();
      // -1 stands for a size that is not known, so a length announced by a redirect does not carry
      // over to the final answer.
      r->expected_ = -1;
      size_t sp = r->status_line_.find(' ');
      // For "HTTP/1.1 404 Not Found" the number is read after the first space and ends at the next
      // one, giving 404.
      r->status_ = sp == std::string::npos ? 0 : std::strtol(r->status_line_.c_str() + sp + 1, nullptr, 10);
      return n;
    }
    // Splits at the first colon, so a value such as a URL keeps its own colons.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;  // the blank line that ends the headers
    std::string name = Trim(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    if (SameName(name, "Content-Length")) {
      char* end = nullptr;
      long long v = std::strtoll(value.c_str(), &end, 10);
      // The whole value has to be a number; "120abc" leaves the size unknown.
      if (end && *end == '\0' && v >= 0) r->expected_ = v;
    }
    r->response_headers_.emplace_back(std::move(name), std::move(value));
    return n;
  }
};

// ---- WebRequest -------------------------------------------------------------------------------

WebRequest::WebRequest(WebMethod method, std::string url) : method_(method), url_(std::move(url)) {}

WebRequest::~WebRequest() {
  // running_ holds a shared pointer, so a request in the list cannot be destroyed before Stop has
  // let go of its handle.
  assert(!easy_ && "a running request is owned by its client");
  // Freed this late because curl may write to the buffer for as long as the handle exists.
  std::free(error_buffer_);
}

void WebRequest::SetTimeout(float seconds) {
  // Written as !(seconds > 0) so that NaN is refused as well.
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    Log::Warning("Time-out of the request to " + url_ + " not changed: " + SecondsText(seconds) +
                 " is not a positive number of seconds");
    return;
  }
  timeout_seconds_ = seconds;
}

void WebRequest::SetMaxBodyBytes(int64_t bytes) {
  // Start reads a limit of zero or less as "not set" and puts a default there, so such a value
  // cannot be accepted as a real limit.
  if (bytes <= 0) {
    Log::Warning("Body limit of the request to " + url_ + " not changed: " + std::to_string(bytes) +
                 " is not a positive number of bytes");
    return;
  }
  max_body_bytes_ = bytes;
}

void WebRequest::SetDownloadFile(std::string path) {
  if (sent_) {
    Log::Warning("Download file not set: the request to " + url_ + " was sent already");
    return;
  }
  download_path_ = std::move(path);
}

std::string WebRequest::LimitText() const {
  // Names the announced size when that alone breaks the limit. With no size known, expected_ is -1
  // and the shorter text is used.
  if (expected_ > max_body_bytes_)
    return "The answer of " + std::to_string(expected_) + " bytes is larger than the limit of " +
           std::to_string(max_body_bytes_) + " bytes";
  return "The answer is larger than the limit of " + std::to_string(max_body_bytes_) + " bytes";
}

// Gives the temporary path, so the content can be checked before KeepDownload commits it. It is
// empty again once the writer is gone.
std::string WebRequest::DownloadedFile() const {
  return download_ && result_ == WebResult::SUCCESS ? download_->TemporaryPath() : std::string();
}

std::string WebRequest::KeepDownload() {
  if (!download_ || result_ != WebResult::SUCCESS) return "No complete download of " + url_ + " to keep";
  std::string err = download_->Commit();
  // The writer is released whether or not the commit worked, so a second call reports that there
  // is nothing to keep.
  download_.reset();
  return err;
}

void WebRequest::DropDownload() { download_.reset(); }

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  // Requests must be owned by a shared_ptr from the start, because Send and Wait call
  // shared_from_this.
  return std::shared_ptr<WebRequest>(new WebRequest(WebMethod::GET, std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(WebMethod::HEAD, std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string content_type) {
  auto r = std::shared_ptr<WebRequest>(new WebRequest(WebMethod::POST, std::move(url)));
  r->request_body_ = std::move(body);
  // Kept apart from the headers: Start uses it only when no Content-Type was set by SetHeader.
  r->default_content_type_ = std::move(content_type);
  return r;
}

void WebRequest::SetHeader(std::string name, std::string value) {
  if (sent_) {
    Log::Warning("Header " + name + " not set: the request to " + url_ + " was sent already");
    return;
  }
  // Setting a name again replaces it whatever its case, so "accept" takes the place of "Accept"
  // instead of being sent beside it.
  std::erase_if(headers_, [&](const auto& h) { return SameName(h.first, name); });
  headers_.emplace_back(std::move(name), std::move(value));
}

void WebRequest::Send() {
  auto* system = Host::Current().GetSystem<WebRequestSystem>();
  assert(system && "the web request system is registered with the platform library");
  Send(system->Client());
}

void WebRequest::Send(WebClient& client) {
  if (sent_) {
    Log::Warning("The request to " + url_ + " was sent already");
    return;
  }
  // Set before the aborted check, so a request aborted early counts as sent and keeps its ABORTED
  // result.
  sent_ = true;
  if (result_ != WebResult::IN_PROGRESS) return;  // aborted before it was sent
  client.Start(shared_from_this());
}

void WebRequest::Abort() {
  // A request that has ended keeps its result; aborting it afterwards changes nothing.
  if (IsDone()) return;
  // Stop removes the client's reference to this request, and the lines below still use its fields,
  // so the caller must hold a reference of its own.
  if (client_) client_->Stop(*this);
  DropDownload();
  result_ = WebResult::ABORTED;
  error_ = "Request aborted";
}

Until WebRequest::Wait() {
  // The condition holds a reference, which keeps the request alive while something waits on it
  // even if the caller drops its own.
  auto self = shared_from_this();
  return Until([self] { return self->IsDone(); });
}

std::string WebRequest::ResponseHeader(std::string_view name) const {
  // Searches from the end, so the last of several headers with one name wins. A missing header and
  // an empty one both give an empty text.
  for (auto it = response_headers_.rbegin(); it != response_headers_.rend(); ++it)
    if (SameName(it->first, name)) return it->second;
  return {};
}

float WebRequest::DownloadProgress() const {
  // Success counts as complete even when no size was announced; until then an unknown size shows
  // as 0. With 50 of 200 bytes the result is 0.25.
  if (result_ == WebResult::SUCCESS) return 1.0f;
  if (expected_ <= 0) return 0.0f;
  return std::min(1.0f, float(double(downloaded_) / double(expected_)));
}

// ---- WebClient --------------------------------------------------------------------------------

WebClient::WebClient() {
  GlobalInit();
  multi_ = curl_multi_init();
  auto made = std::chrono::steady_clock::now();
  // The default clock counts real seconds from the client's creation; SetClock replaces it.
  clock_ = [made] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count(); };
}

double WebClient::Now() const { return clock_(); }

WebClient::~WebClient() {
  // Must come before the cleanup: the requests still have handles attached to multi_ and point
  // back to this client.
  AbortAll();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void WebClient::AbortAll() {
  // Abort leads to Stop, which erases from running_, so the loop goes over a copy. The copy also
  // keeps the requests alive until their Abort has returned.
  auto running = running_;
  for (auto& r : running) r->Abort();
}

// Prepares the transfer and adds the request to running_ as its last step. A failure on the way
// settles the result at once, so a request can already be done when Send returns.
void WebClient::Start(const std::shared_ptr<WebRequest>& request) {
  WebRequest& r = *request;
  auto fail = [&](const std::string& why) {
    r.result_ = WebResult::NETWORK_ERROR;
    r.failure_ = NetworkFailure::OTHER;
    r.error_ = why;
  };
  std::string scheme = r.url_.substr(0, r.url_.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return fail("Unsupported address: " + r.url_);
  // A HEAD answer has no body, so a download path set on one is ignored.
  const bool to_file = !r.download_path_.empty() && r.method_ != WebMethod::HEAD;
  if (r.max_body_bytes_ <= 0) r.max_body_bytes_ = to_file ? WebRequest::kDefaultMaxDownloadBytes : WebRequest::kDefaultMaxBodyBytes;
  if (to_file) {
    std::filesystem::path parent = std::filesystem::path(r.download_path_).parent_path();
    if (!parent.empty() && !MakeDirectories(parent.string()))
      return fail("The download could not be written: cannot create the folder " + parent.string());
    RemoveStaleTemporaryFiles(r.download_path_);  // downloads of this file that were cut off
    r.download_ = std::make_unique<AtomicFileWriter>(r.download_path_);
    // Opened before any network work, so a target that cannot be written fails without contacting
    // the server.
    if (!r.download_->IsOpen()) {
      std::string why = r.download_->Error();
      r.download_.reset();
      return fail("The download could not be written: " + why);
    }
  }
  CURL* easy = multi_ ? curl_easy_init() : nullptr;
  if (!easy) return fail("Cannot start a web request");

  // Zeroed so that Finish can tell from the first character whether curl wrote a message.
  r.error_buffer_ = static_cast<char*>(std::calloc(CURL_ERROR_SIZE, 1));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r.error_buffer_);
  curl_easy_setopt(easy, CURLOPT_URL, r.url_.c_str());
  // Lets Transfer find the request again from the finished handle. The raw pointer stays valid
  // because running_ owns the request meanwhile.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
  // Keeps curl from using signals for its time-outs, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Applied to redirects as well, so a server cannot send the request on to another kind of
  // address, such as a local file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 asks for the certificate to match the host name, in addition to the chain check above.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequestCallbacks::Body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebRequestCallbacks::Header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
  // An announced Content-Length over the limit fails before the body is read.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.max_body_bytes_));
  // The time-out itself counts on the client's clock (Poll); curl's wall-clock timer is only the
  // backstop, far beyond it.
  double backstop = 2.0 * double(r.timeout_seconds_) + double(WebRequest::kWallClockMarginSeconds);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(backstop * 1000.0));
  // The request's own file wins; the client's is the fallback.
  if (r.extra_ca_file_.empty()) r.extra_ca_file_ = extra_ca_file_;
  if (!r.extra_ca_file_.empty()) {
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCa);
    // curl keeps this pointer, so it refers to the request's member and not to a local copy.
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &r.extra_ca_file_);
    // Neither the trusted roots curl caches between transfers nor a kept-alive connection may
    // carry this request's extra trust over to a request that does not name it.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  }

  curl_slist* headers = nullptr;
  bool has_content_type = false;
  for (auto& [name, value] : r.headers_) {
    has_content_type = has_content_type || SameName(name, "Content-Type");
    // A plain "Name:" would tell curl to leave the header out.
    std::string line = value.empty() ? name + ";" : name + ": " + value;  // "Name;" sends an empty value
    headers = curl_slist_append(headers, line.c_str());
  }
  switch (r.method_) {
    case WebMethod::GET:
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      break;
    case WebMethod::HEAD:
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
      break;
    case WebMethod::POST:
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // The explicit size lets a body contain zero bytes; without it curl would measure the text
      // up to the first one.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.request_body_.size()));
      // curl does not copy the body here, so request_body_ must stay unchanged until the transfer
      // ends.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.request_body_.data());
      if (!has_content_type && !r.default_content_type_.empty())
        headers = curl_slist_append(headers, ("Content-Type: " + r.default_content_type_).c_str());
      headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
      break;
  }
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // curl uses the list during the transfer without copying it, so the request keeps it until
  // EndTransfer frees it.
  r.header_list_ = headers;
  r.easy_ = easy;
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    EndTransfer(r);
    return fail("Cannot start a web request");
  }
  r.client_ = this;
  // Two start times are kept: this one for the deadline in Poll, the real one for the waiting in
  // WaitForAnswers.
  r.started_at_ = Now();
  r.sent_real_ = RealNow();
  running_.push_back(request);
}

// Detaches the handle from the multi handle before destroying it, and frees the header list after
// that. Clearing both fields makes a second call harmless, which happens when WaitForAnswers ends
// a transfer and TimeOut later stops the request.
void WebClient::EndTransfer(WebRequest& r) {
  if (r.easy_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(r.easy_));
    curl_easy_cleanup(static_cast<CURL*>(r.easy_));
  }
  if (r.header_list_) curl_slist_free_all(static_cast<curl_slist*>(r.header_list_));
  r.easy_ = nullptr;
  r.header_list_ = nullptr;
}

void WebClient::Stop(WebRequest& r) {
  EndTransfer(r);
  r.client_ = nullptr;
  // This may release the last reference to the request, so callers hold another one if they touch
  // it afterwards.
  std::erase_if(running_, [&](const auto& p) { return p.get() == &r; });
}

// Turns curl's outcome into the request's result. Stop comes last because the status and the
// handle are needed until then.
void WebClient::Finish(WebRequest& r, int curl_code) {
  CURLcode code = static_cast<CURLcode>(curl_code);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(r.easy_), CURLINFO_RESPONSE_CODE, &status);
    r.status_ = status;
    // curl treats an error status as a completed transfer, so it is sorted out here. Anything
    // below 400, a 304 included, counts as success.
    if (status >= 400) {
      r.result_ = WebResult::HTTP_ERROR;
      r.error_ = r.status_line_.empty() ? "HTTP " + std::to_string(status) : r.status_line_;
      r.DropDownload();
    } else if (r.download_ && !r.download_->Sync()) {
      r.result_ = WebResult::NETWORK_ERROR;
      r.failure_ = NetworkFailure::OTHER;
      // The text is copied before DropDownload destroys the writer that holds it.
      r.error_ = "The download could not be written: " + r.download_->Error();
      r.DropDownload();
    } else {
      r.result_ = WebResult::SUCCESS;
    }
  } else {
    r.result_ = WebResult::NETWORK_ERROR;
    r.failure_ = Classify(code);
    // curl would report a refused piece merely as a failed write; the reason left by Body is more
    // exact.
    if (!r.body_error_.empty()) {
      r.failure_ = NetworkFailure::OTHER;
      r.error_ = r.body_error_;
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
      r.failure_ = NetworkFailure::OTHER;
      r.error_ = r.LimitText();
    } else {
      r.error_ = r.error_buffer_ && r.error_buffer_[0] ? r.error_buffer_ : curl_easy_strerror(code);
    }
    r.DropDownload();
  }
  Stop(r);
}

void WebClient::TimeOut(WebRequest& r) {
  r.result_ = WebResult::NETWORK_ERROR;
  r.failure_ = NetworkFailure::TIMEOUT;
  r.error_ = "No answer within " + SecondsText(r.timeout_seconds_) + " s";
  r.DropDownload();
  Stop(r);
}

void WebClient::Poll(int wait_ms) {
  if (!multi_ || running_.empty()) return;
  // In the waiting mode wait_ms is not used; the requests' own time-outs bound the wait.
  if (wait_each_poll_)
    WaitForAnswers();
  else
    Transfer(wait_ms);
  // What has not ended by its deadline on this client's clock ends now. An answer that arrived
  // in time was taken above, so the outcome depends only on the clock and the answers.
  const double now = Now();
  // TimeOut erases from running_, so this loop needs a copy too.
  auto running = running_;
  // The small tolerance absorbs rounding in a clock built from added frame times: a request
  // started at 1.0 with a time-out of 0.5 ends at 1.4999999 instead of one poll later.
  for (auto& r : running)
    if (now + 1e-6 >= r->started_at_ + double(r->timeout_seconds_)) TimeOut(*r);
}

// Blocks until each running request has either ended or used up its time-out in real seconds. One
// that ran out stays in running_ without a transfer, and Poll reports its time-out once the
// client's clock reaches the deadline.
void WebClient::WaitForAnswers() {
  auto* multi = static_cast<CURLM*>(multi_);
  for (;;) {
    Transfer(0);
    // Every request still running has either its real-time wait ahead of it, or behind it (then
    // its transfer is stopped now: a later answer must not be taken, or the outcome would depend
    // on how long the frames until its deadline take).
    const double now = RealNow();
    double next = -1;  // the nearest real-time deadline still ahead
    for (auto& r : running_) {
      if (r->out_of_time_) continue;
      const double deadline = r->sent_real_ + double(r->timeout_seconds_);
      if (now >= deadline) {
        r->out_of_time_ = true;
        // Ends the transfer but leaves running_ alone, so the loop can go over the list directly.
        EndTransfer(*r);
        r->DropDownload();
      } else if (next < 0 || deadline < next) {
        next = deadline;
      }
    }
    if (next < 0) return;
    // curl_multi_poll returns at network activity, or sooner when curl's own timers ask for it.
    const double ms = std::ceil((next - now) * 1000.0);
    curl_multi_poll(multi, nullptr, 0, int(std::clamp(ms, 1.0, 1000.0)), nullptr);
  }
}

// Moves whatever data is ready, optionally waits once for more, then hands the finished transfers
// to Finish.
void WebClient::Transfer(int wait_ms) {
  auto* multi = static_cast<CURLM*>(multi_);
  int still = 0;
  curl_multi_perform(multi, &still);
  if (wait_ms > 0 && still > 0) {
    curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
    curl_multi_perform(multi, &still);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    WebRequest* r = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
    // Read before Finish, because the message is no longer valid once its handle has been removed.
    int code = msg->data.result;
    if (!r) continue;
    // Keep it alive while it leaves the running list.
    std::shared_ptr<WebRequest> keep = r->shared_from_this();
    Finish(*r, code);
  }
}

// ---- percent-encoding -------------------------------------------------------------------------

std::string PercentEncodePathSegment(std::string_view segment) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(segment.size());
  // Going byte by byte as unsigned char keeps the table index within 0..15 for bytes above 127; a
  // two-byte UTF-8 letter gives two escapes.
  for (unsigned char c : segment) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace engine
