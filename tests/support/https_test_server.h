// A small HTTPS server on 127.0.0.1 for the web request tests, with certificates made at test time.
//
//   TestCa ca;                                          // a fresh CA (P-256 key, self-signed)
//   TestCertificate cert = ca.Issue({"IP:127.0.0.1", "DNS:localhost"});
//   HttpsTestServer server(cert);                       // listens on a free loopback port
//   auto r = WebRequest::Get(server.Url("/hello"));
//   r->SetExtraCaFile(ca.PemFile());
//
// Routes: /hello (200 "hello", header X-Test: yes), /missing (404), /large (4 MiB sent in 64 KiB
// pieces with short pauses), /slow (announces 10 MB, trickles 1 KiB every 20 ms until the client
// goes), /echo (200, the method, headers and body as JSON), /files/NAME (the file NAME of the
// folder given to ServeFolder, or 404), /bytes/N (N bytes "b", announced), /unannounced/N (N bytes
// "b" without Content-Length), /delay/MS (200 "late", after MS milliseconds of real time). Every
// answer closes the connection.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace engine::testing {

struct TestCertificate {
  std::string cert_pem;
  std::string key_pem;
};

class TestCa {
 public:
  explicit TestCa(std::string common_name = "Brannoc Test CA");
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // A server certificate for the given subject alternative names ("IP:..." / "DNS:..."), valid
  // from `valid_from` to `valid_until` seconds from now (an hour ago to a day ahead by default;
  // both negative: an expired one).
  TestCertificate Issue(const std::vector<std::string>& names, long valid_from = -3600, long valid_until = 86400);
  // The CA certificate as a PEM file (in a temporary folder removed with the CA).
  const std::string& PemFile() const { return pem_file_; }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  std::string dir_, pem_file_;
};

// The pieces every loopback TLS server of the tests is made of: a server context holding
// `certificate` (an SSL_CTX*, freed with SSL_CTX_free; throws when the certificate does not load),
// and a socket listening on 127.0.0.1 at a free port, written to `port`.
void* NewTlsServerContext(const TestCertificate& certificate);
int ListenLoopback(int& port, int backlog = 16);

class HttpsTestServer {
 public:
  explicit HttpsTestServer(const TestCertificate& certificate);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  int Port() const { return port_; }
  void ServeFolder(std::string folder) {
    std::lock_guard<std::mutex> lock(seen_mutex_);
    folder_ = std::move(folder);
  }
  std::string Url(const std::string& path) const;  // https://127.0.0.1:PORT + path
  // Requests answered so far, as "METHOD /path".
  std::vector<std::string> Seen() const;
  // True once a /slow answer stopped because the client went away.
  bool SlowClientLeft() const { return slow_client_left_; }

 private:
  void AcceptLoop();
  void Serve(int fd);

  void* ctx_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> slow_client_left_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<std::string> seen_;
  std::string folder_;
  mutable std::mutex seen_mutex_;
};

// A loopback port that accepts TCP connections (the kernel completes them) but never answers.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port with nothing listening on it.
int ClosedPort();

}  // namespace engine::testing
