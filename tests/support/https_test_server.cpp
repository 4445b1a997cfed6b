#include "tests/support/https_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine::testing {

namespace {

std::string Join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

// The context names the subject and the issuer because values such as "hash" and "keyid:always"
// are computed from those certificates. X509_add_ext stores a copy, so the extension is freed
// here.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw std::runtime_error("bad certificate extension " + value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by `issuer_key` (itself when `issuer` is null).
X509* MakeCertificate(EVP_PKEY* key, const std::string& common_name, X509* issuer, EVP_PKEY* issuer_key, bool ca,
                      const std::vector<std::string>& names, long valid_from = -3600, long valid_until = 86400) {
  X509* x = X509_new();
  // X.509 versions count from zero: 2 means version 3, the one that allows extensions.
  X509_set_version(x, 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  // With the top bit clear the random serial is a positive number that fits in eight bytes without
  // a leading zero byte.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
  BN_free(bn);
  // Both limits are seconds relative to now. The defaults run from an hour ago to a day ahead, and
  // the early start tolerates small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(x), valid_from);
  X509_gmtime_adj(X509_getm_notAfter(x), valid_until);
  X509_set_pubkey(x, key);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()), -1,
                             -1, 0);
  // A self-signed certificate takes its own subject as issuer, so the subject must be filled in
  // before this line.
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : x;
  AddExtension(x, signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  AddExtension(x, signer, NID_key_usage,
               ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
  // The order matters for a self-signed certificate: the authority key identifier is read from the
  // issuer's subject key identifier, and here the issuer is the certificate itself. The public key
  // must be set by now as well, since it is what gets hashed.
  AddExtension(x, signer, NID_subject_key_identifier, "hash");
  AddExtension(x, signer, NID_authority_key_identifier, "keyid:always");
  if (!ca) {
    AddExtension(x, signer, NID_ext_key_usage, "serverAuth");
    AddExtension(x, signer, NID_subject_alt_name, Join(names, ","));
  }
  // Signing comes last because the signature covers every field and extension set above.
  if (!X509_sign(x, issuer_key, EVP_sha256())) throw std::runtime_error("cannot sign a test certificate");
  return x;
}

std::string Pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // The data pointer refers to memory owned by the BIO, so the text is copied before the BIO is
  // freed.
  std::string out(data, size_t(n));
  BIO_free(bio);
  return out;
}

std::string Pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  // No cipher is given, so the key is written unencrypted and can be loaded without a password.
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string out(data, size_t(n));
  BIO_free(bio);
  return out;
}


// Repeats SSL_write until all is sent. False means that the connection failed, the client left or
// the send timeout passed; callers then stop sending. Empty data succeeds without a write.
bool WriteAll(SSL* ssl, const std::string& data) {
  size_t at = 0;
  while (at < data.size()) {
    int n = SSL_write(ssl, data.data() + at, int(data.size() - at));
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// ---- CA ---------------------------------------------------------------------------------------

TestCa::TestCa(std::string common_name) {
  key_ = EVP_EC_gen("P-256");
  // A null issuer makes the certificate self-signed, with its own key as the signing key.
  cert_ = MakeCertificate(key_, common_name, nullptr, key_, true, {});
  std::string tmpl = (std::filesystem::temp_directory_path() / "brannoc-ca-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  dir_ = tmpl;
  pem_file_ = dir_ + "/ca.pem";
  std::ofstream(pem_file_) << Pem(cert_);
}

TestCa::~TestCa() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
  // The overload with an error code does not throw on a failed removal, which would end the
  // program in a destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

// Each call makes a new key pair, and only the PEM texts outlive it. The validity limits are
// offsets in seconds, so -7200 and -3600 give a certificate that expired an hour ago.
TestCertificate TestCa::Issue(const std::vector<std::string>& names, long valid_from, long valid_until) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = MakeCertificate(key, "Brannoc test server", cert_, key_, false, names, valid_from, valid_until);
  TestCertificate out{Pem(cert), Pem(key)};
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

// ---- server -----------------------------------------------------------------------------------

void* NewTlsServerContext(const TestCertificate& certificate) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  BIO* cbio = BIO_new_mem_buf(certificate.cert_pem.data(), int(certificate.cert_pem.size()));
  X509* cert = PEM_read_bio_X509(cbio, nullptr, nullptr, nullptr);
  BIO_free(cbio);
  BIO* kbio = BIO_new_mem_buf(certificate.key_pem.data(), int(certificate.key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(kbio, nullptr, nullptr, nullptr);
  BIO_free(kbio);
  if (!cert || !key || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1)
    throw std::runtime_error("cannot load a test server's certificate");
  // The context holds its own references to the certificate and key, so the local ones are
  // released.
  X509_free(cert);
  EVP_PKEY_free(key);
  return ctx;
}

// Binding to port 0 lets the system choose a free port, which getsockname then reports through
// `port`. The caller owns the returned descriptor and must close it.
int ListenLoopback(int& port, int backlog) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

HttpsTestServer::HttpsTestServer(const TestCertificate& certificate) {
  // A client that goes away mid-answer must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  ctx_ = NewTlsServerContext(certificate);
  listen_fd_ = ListenLoopback(port_);
  // The thread starts last because it uses the context and the listening socket at once.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// The order matters: after the flag is set and the acceptor joined, no new worker can appear. The
// list is then moved out under the lock, the workers are joined, and the TLS context they use is
// freed last.
HttpsTestServer::~HttpsTestServer() {
  stop_ = true;
  acceptor_.join();
  ::close(listen_fd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workers = std::move(workers_);
  }
  for (auto& t : workers) t.join();
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string HttpsTestServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpsTestServer::Seen() const {
  std::lock_guard<std::mutex> lock(seen_mutex_);
  return seen_;
}

void HttpsTestServer::AcceptLoop() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 50 ms limit brings the loop back to the stop flag even when nobody connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void HttpsTestServer::Serve(int fd) {
  // Five seconds per read or write keep a stalled client from holding its worker, and so the
  // server's destructor, forever.
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  auto done = [&] {
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
  };
  // A client that rejects the certificate ends here, so its attempt does not show up in Seen.
  if (SSL_accept(ssl) != 1) return done();

  std::string request;
  char buf[4096];
  size_t header_end = std::string::npos;
  // The whole text is searched after each read, since the blank line may be split across two
  // reads. A head that reaches 64 KiB without one is dropped unanswered.
  while ((header_end = request.find("\r\n\r\n")) == std::string::npos && request.size() < 65536) {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return done();
    request.append(buf, size_t(n));
  }
  if (header_end == std::string::npos) return done();
  std::string head = request.substr(0, header_end);
  // The last read may already have brought the start of the body along.
  std::string body = request.substr(header_end + 4);
  std::string method = head.substr(0, head.find(' '));
  size_t path_start = method.size() + 1;
  // For "GET /hello HTTP/1.1" the method has 3 characters, the path starts at 4 and the next space
  // is at 10, which leaves "/hello".
  std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);
  nlohmann::json headers = nlohmann::json::object();
  size_t content_length = 0;
  // `at` stands on the line break before each header. The last header has none after it, because
  // the head was cut before the blank line, so `next` becomes npos and ends the loop.
  for (size_t at = head.find("\r\n"); at != std::string::npos;) {
    size_t next = head.find("\r\n", at + 2);
    std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = Lower(line.substr(0, colon));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      // Names are stored in lower case, and a repeated header keeps its last value.
      headers[name] = value;
      if (name == "content-length") content_length = std::strtoul(value.c_str(), nullptr, 10);
    }
    at = next;
  }
  // Reading stops at the announced length or once 1 MiB is reached; a client that stalls or leaves
  // gets handled with the body received so far.
  while (body.size() < content_length && body.size() < (1u << 20)) {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) break;
    body.append(buf, size_t(n));
  }
  {
    std::lock_guard<std::mutex> lock(seen_mutex_);
    // Recorded before the answer goes out, so a client that has its answer can rely on finding the
    // request in Seen.
    seen_.push_back(method + " " + path);
  }

  auto answer = [&](int status, const char* reason, const std::string& payload, const std::string& extra = "") {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
                      std::to_string(payload.size()) + "\r\nConnection: close\r\n" + extra + "\r\n";
    // A HEAD answer still announces the length of the payload but carries none of it.
    if (method != "HEAD") out += payload;
    WriteAll(ssl, out);
  };

  if (path == "/hello") {
    answer(200, "OK", "hello", "Content-Type: text/plain\r\nX-Test: yes\r\n");
  } else if (path == "/echo") {
    nlohmann::json j = {{"method", method}, {"path", path}, {"headers", headers}, {"body", body}};
    answer(200, "OK", j.dump(), "Content-Type: application/json\r\n");
  } else if (path.rfind("/files/", 0) == 0 && path.find("..") == std::string::npos) {
    // Copied under the lock, so that the file is read and sent without holding up other
    // connections.
    std::string folder;
    {
      std::lock_guard<std::mutex> lock(seen_mutex_);
      folder = folder_;
    }
    // Dropping the 7 characters of "/files/" turns "/files/a/b.bin" into "a/b.bin" below the
    // folder.
    std::string file = folder + "/" + path.substr(7);
    if (!folder.empty() && std::filesystem::is_regular_file(file)) {
      std::ifstream in(file, std::ios::binary);
      answer(200, "OK", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    } else {
      answer(404, "Not Found", "not here");
    }
  } else if (path == "/large") {
    // 4 MiB in 64 KiB pieces makes 64 writes; with 2 ms between them the transfer lasts at least
    // 128 ms, long enough to watch its progress.
    const size_t total = 4u << 20, piece = 64u << 10;
    std::string out = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\nConnection: close\r\n\r\n";
    bool ok = WriteAll(ssl, out);
    std::string chunk(piece, 'x');
    for (size_t sent = 0; ok && sent < total && !stop_; sent += piece) {
      ok = WriteAll(ssl, chunk);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } else if (path.rfind("/bytes/", 0) == 0 || path.rfind("/unannounced/", 0) == 0) {
    // N bytes made on the fly, with or without Content-Length (then the end of the connection
    // ends the body).
    const bool announced = path[1] == 'b';
    // The number follows the second slash: in "/bytes/1000" that slash is at 6, so parsing starts
    // at 7. Without digits the total is 0 and the body is empty.
    const unsigned long long total = std::strtoull(path.c_str() + path.find('/', 1) + 1, nullptr, 10);
    std::string out = "HTTP/1.1 200 OK\r\n";
    if (announced) out += "Content-Length: " + std::to_string(total) + "\r\n";
    out += "Connection: close\r\n\r\n";
    bool ok = WriteAll(ssl, out);
    std::string chunk(64u << 10, 'b');
    for (unsigned long long sent = 0; ok && sent < total && !stop_; sent += chunk.size()) {
      // The last piece is cut to what remains: 100000 bytes go out as 65536 and then 34464.
      if (total - sent < chunk.size()) chunk.resize(size_t(total - sent));
      ok = WriteAll(ssl, chunk);
    }
  } else if (path.rfind("/delay/", 0) == 0) {
    // Answers "late" after MS milliseconds of real time (sooner only when the server stops).
    const auto delay = std::chrono::milliseconds(std::strtol(path.c_str() + 7, nullptr, 10));
    // The wait is split into 2 ms sleeps so that a stopping server is noticed soon; the steady
    // clock ignores changes to the system time.
    const auto until = std::chrono::steady_clock::now() + delay;
    while (!stop_ && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    answer(200, "OK", "late");
  } else if (path == "/slow") {
    // The announced length is never reached: 9000 pieces of 1024 bytes are 9216000, spread over at
    // least three minutes. The client is expected to give up first.
    std::string out = "HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\nConnection: close\r\n\r\n";
    bool ok = WriteAll(ssl, out);
    std::string chunk(1024, 's');
    for (int i = 0; ok && i < 9000 && !stop_; ++i) {
      ok = WriteAll(ssl, chunk);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A failed write is how the server learns that the client has gone, which lets a test check
    // that a cancelled download really closed its connection.
    if (!ok) slow_client_left_ = true;
  } else {
    answer(404, "Not Found", "not here");
  }
  done();
}

// ---- silent and closed ports ------------------------------------------------------------------

SilentServer::SilentServer() { fd_ = ListenLoopback(port_); }
// Until this close nothing calls accept: the system completes the TCP connection from the backlog,
// but a TLS handshake gets no reply.
SilentServer::~SilentServer() { ::close(fd_); }

// Opening a listener first yields a port number that was free a moment ago; once it is closed,
// connections there are refused as long as nothing else takes the port.
int ClosedPort() {
  int port = 0;
  int fd = ListenLoopback(port);
  ::close(fd);
  return port;
}

}  // namespace engine::testing
