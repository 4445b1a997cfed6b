#include "engine/platform/web_request.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/host.h"
#include "engine/core/log.h"

namespace engine {

BRANNOC_REGISTER_SYSTEM(WebRequestSystem, 20);

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
  if (!store || X509_STORE_load_file(store, path->c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
  return CURLE_OK;
}

}  // namespace

// The curl callbacks reach the request through this friend-free view of its fields.
struct WebRequestCallbacks {
  static size_t Body(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    size_t n = size * count;
    if (int64_t(r->body_.size() + n) > r->max_body_bytes_) return 0;  // ends the transfer as a write error
    r->body_.append(data, n);
    r->downloaded_ += int64_t(n);
    return n;
  }
  static size_t Header(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
      // A new answer (after a redirect or a 100 Continue): its headers replace the last ones.
      r->status_line_ = Trim(line);
      r->response_headers_.clear();
      r->expected_ = -1;
      size_t sp = r->status_line_.find(' ');
      r->status_ = sp == std::string::npos ? 0 : std::strtol(r->status_line_.c_str() + sp + 1, nullptr, 10);
      return n;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;  // the blank line that ends the headers
    std::string name = Trim(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    if (SameName(name, "Content-Length")) {
      char* end = nullptr;
      long long v = std::strtoll(value.c_str(), &end, 10);
      if (end && *end == '\0' && v >= 0) r->expected_ = v;
    }
    r->response_headers_.emplace_back(std::move(name), std::move(value));
    return n;
  }
};

// ---- WebRequest -------------------------------------------------------------------------------

WebRequest::WebRequest(WebMethod method, std::string url) : method_(method), url_(std::move(url)) {}

WebRequest::~WebRequest() {
  assert(!easy_ && "a running request is owned by its client");
  std::free(error_buffer_);
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(WebMethod::GET, std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(WebMethod::HEAD, std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string content_type) {
  auto r = std::shared_ptr<WebRequest>(new WebRequest(WebMethod::POST, std::move(url)));
  r->request_body_ = std::move(body);
  r->default_content_type_ = std::move(content_type);
  return r;
}

void WebRequest::SetHeader(std::string name, std::string value) {
  if (sent_) {
    Log::Warning("Header " + name + " not set: the request to " + url_ + " was sent already");
    return;
  }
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
  sent_ = true;
  if (result_ != WebResult::IN_PROGRESS) return;  // aborted before it was sent
  client.Start(shared_from_this());
}

void WebRequest::Abort() {
  if (IsDone()) return;
  if (client_) client_->Stop(*this);
  result_ = WebResult::ABORTED;
  error_ = "Request aborted";
}

Until WebRequest::Wait() {
  auto self = shared_from_this();
  return Until([self] { return self->IsDone(); });
}

std::string WebRequest::ResponseHeader(std::string_view name) const {
  for (auto it = response_headers_.rbegin(); it != response_headers_.rend(); ++it)
    if (SameName(it->first, name)) return it->second;
  return {};
}

float WebRequest::DownloadProgress() const {
  if (result_ == WebResult::SUCCESS) return 1.0f;
  if (expected_ <= 0) return 0.0f;
  return std::min(1.0f, float(double(downloaded_) / double(expected_)));
}

// ---- WebClient --------------------------------------------------------------------------------

WebClient::WebClient() {
  GlobalInit();
  multi_ = curl_multi_init();
}

WebClient::~WebClient() {
  AbortAll();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void WebClient::AbortAll() {
  auto running = running_;
  for (auto& r : running) r->Abort();
}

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
  CURL* easy = multi_ ? curl_easy_init() : nullptr;
  if (!easy) return fail("Cannot start a web request");

  r.error_buffer_ = static_cast<char*>(std::calloc(CURL_ERROR_SIZE, 1));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r.error_buffer_);
  curl_easy_setopt(easy, CURLOPT_URL, r.url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequestCallbacks::Body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebRequestCallbacks::Header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.max_body_bytes_));
  if (r.timeout_seconds_ > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(double(r.timeout_seconds_) * 1000.0 + 0.5));
  if (r.extra_ca_file_.empty()) r.extra_ca_file_ = extra_ca_file_;
  if (!r.extra_ca_file_.empty()) {
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCa);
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
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.request_body_.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.request_body_.data());
      if (!has_content_type && !r.default_content_type_.empty())
        headers = curl_slist_append(headers, ("Content-Type: " + r.default_content_type_).c_str());
      headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
      break;
  }
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  r.header_list_ = headers;
  r.easy_ = easy;
  r.client_ = this;
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    Release(r);
    return fail("Cannot start a web request");
  }
  running_.push_back(request);
}

void WebClient::Release(WebRequest& r) {
  if (r.easy_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(r.easy_));
    curl_easy_cleanup(static_cast<CURL*>(r.easy_));
  }
  if (r.header_list_) curl_slist_free_all(static_cast<curl_slist*>(r.header_list_));
  r.easy_ = nullptr;
  r.header_list_ = nullptr;
  r.client_ = nullptr;
}

void WebClient::Stop(WebRequest& r) {
  Release(r);
  std::erase_if(running_, [&](const auto& p) { return p.get() == &r; });
}

void WebClient::Finish(WebRequest& r, int curl_code) {
  CURLcode code = static_cast<CURLcode>(curl_code);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(r.easy_), CURLINFO_RESPONSE_CODE, &status);
    r.status_ = status;
    if (status >= 400) {
      r.result_ = WebResult::HTTP_ERROR;
      r.error_ = r.status_line_.empty() ? "HTTP " + std::to_string(status) : r.status_line_;
    } else {
      r.result_ = WebResult::SUCCESS;
    }
  } else {
    r.result_ = WebResult::NETWORK_ERROR;
    r.failure_ = Classify(code);
    if (code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED) {
      r.failure_ = NetworkFailure::OTHER;
      r.error_ = "The answer is larger than " + std::to_string(r.max_body_bytes_) + " bytes";
    } else {
      r.error_ = r.error_buffer_ && r.error_buffer_[0] ? r.error_buffer_ : curl_easy_strerror(code);
    }
  }
  Stop(r);
}

void WebClient::Poll(int wait_ms) {
  if (!multi_ || running_.empty()) return;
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
