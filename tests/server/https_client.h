// A small libcurl client for the tests: one handle, so keep-alive requests reuse its connection;
// the server's certificate is checked against the given authority for 127.0.0.1.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace Brannoc::Server::Testing {

// Sends blocking HTTPS requests to a server on a local port and returns each outcome as plain
// values, so a test compares fields and need not handle curl codes. Get and Post go through Send,
// which clears the shared curl handle, sets its options afresh and lets Append fill the body and
// header strings during the transfer. Since the calls share that handle, a client must be used by
// one thread at a time.
struct HttpAnswer {
  long Status = 0;          // 0: the request failed (Error says why)
  std::string Body;
  std::string Headers;      // the raw header block
  std::string Error;
  long NewConnections = 0;  // connections this request opened (0 when it reused one)
};

class HttpsClient {
 public:
  HttpsClient(std::string ca_file, int port) : ca_(std::move(ca_file)), port_(port), curl_(curl_easy_init()) {}
  ~HttpsClient() { curl_easy_cleanup(curl_); }
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  // method: "GET", "HEAD" or "POST"; path begins with "/".
  HttpAnswer Send(const std::string& method, const std::string& path, const std::vector<std::string>& headers = {}, const std::string* body = nullptr,
                  const std::string& host = "127.0.0.1") {
    HttpAnswer a;
    // Drops the last request's options but keeps its live connection. Without it, the NOBODY of a
    // HEAD or the body of a POST would carry over into the next GET.
    curl_easy_reset(curl_);
    const std::string url = "https://" + host + ":" + std::to_string(port_) + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_CAINFO, ca_.c_str());
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 20L);
    // Timeouts must work without signals, because tests run clients on several threads at once.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    const std::string resolve = "localhost:" + std::to_string(port_) + ":127.0.0.1";
    curl_slist* resolves = curl_slist_append(nullptr, resolve.c_str());
    curl_easy_setopt(curl_, CURLOPT_RESOLVE, resolves);
    curl_slist* list = nullptr;
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    if (method == "HEAD") curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    if (method == "POST") {
      curl_easy_setopt(curl_, CURLOPT_POST, 1L);
      // curl keeps this pointer without copying, so the body must live until the transfer ends.
      // The explicit size below lets a body contain zero bytes.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body ? body->data() : "");
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body ? body->size() : 0));
    }
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &a.Body);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Append);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &a.Headers);
    const CURLcode rc = curl_easy_perform(curl_);
    // An HTTP error such as 404 still counts as CURLE_OK here, so it arrives as a Status and not
    // as an Error.
    if (rc == CURLE_OK) {
      curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &a.Status);
      curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &a.NewConnections);
    } else {
      a.Error = curl_easy_strerror(rc);
    }
    // curl only borrows the lists, so they are freed after the transfer.
    curl_slist_free_all(list);
    curl_slist_free_all(resolves);
    return a;
  }
  HttpAnswer Get(const std::string& path, const std::vector<std::string>& headers = {}) { return Send("GET", path, headers); }
  HttpAnswer Post(const std::string& path, const std::string& body, const std::vector<std::string>& headers = {}) {
    return Send("POST", path, headers, &body);
  }

 private:
  // curl aborts the transfer when the returned count differs from the bytes it passed. The data
  // has no terminating zero, so its length must be given.
  static size_t Append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }
  std::string ca_;
  int port_;
  CURL* curl_;
};

}  // namespace Brannoc::Server::Testing
