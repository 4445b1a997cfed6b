/*
 * Serves HTTPS on loopback and answers requests normally, slowly, with an error, with garbage or
 * not at all, according to the fault chosen at construction. One thread accepts connections and
 * gives each its own worker thread, which reads a single request, records it, asks the handler for
 * an answer, sends what the fault calls for and closes. A mutex guards the handler, the record and
 * the worker list, which several threads share. Destruction raises a stop flag that the waiting
 * loops check, then joins the threads.
 */
#include "tests/support/fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace Brannoc::Testing {

namespace {

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// The length is given apart from the body, so the header can promise more than is sent, as for
// HEAD or a cut answer.
std::string Head(const FaultAnswer& a, size_t length) {
  return "HTTP/1.1 " + std::to_string(a.status) + " " + Reason(a.status) + "\r\nContent-Type: " + a.content_type +
         "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

// SSL_write may take only part of the data, so it is called until all is gone; empty data succeeds
// without a call.
bool WriteAll(SSL* ssl, const std::string& data) {
  size_t at = 0;
  while (at < data.size()) {
    const int n = SSL_write(ssl, data.data() + at, int(data.size() - at));
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

}  // namespace

std::string FaultRequest::Header(const std::string& name) const {
  auto lower = [](std::string t) {
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::string wanted = lower(name) + ":";
  // Starting at the first line break skips the request line. The head ends without a break, so the
  // last line runs to the end. The first match wins, and a missing header gives the same empty
  // string as an empty one.
  for (size_t at = head.find("\r\n"); at != std::string::npos;) {
    const size_t next = head.find("\r\n", at + 2);
    const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    if (lower(line.substr(0, wanted.size())) == wanted) {
      std::string value = line.substr(wanted.size());
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      return value;
    }
    at = next;
  }
  return "";
}

std::string GarbageBytes() {
  // The fixed seed gives the same 2048 bytes on each call, so a test can compare them with what it
  // received.
  std::mt19937 random(16);
  std::string out(2048, '\0');
  for (char& c : out) c = char(random() & 0xff);
  out.replace(100, 10, "\r\n\r\nX-A: b");  // line breaks that must never reach a header
  return out;
}

FaultServer::FaultServer(const engine::testing::TestCertificate& certificate, ServerFault fault) : fault_(fault) {
  ::signal(SIGPIPE, SIG_IGN);
  ctx_ = engine::testing::NewTlsServerContext(certificate);
  listen_fd_ = engine::testing::ListenLoopback(port_, 32);
  // Started last, because the loop uses the context and the listening socket.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

FaultServer::~FaultServer() {
  stop_ = true;
  // Once the acceptor has ended, no worker can be added to the list taken below.
  acceptor_.join();
  ::close(listen_fd_);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken out under the lock but joined without it: a worker may still need the mutex to record
    // its request, and joining while holding it would deadlock.
    workers = std::move(workers_);
  }
  for (auto& t : workers) t.join();
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void FaultServer::SetHandler(std::function<FaultAnswer(const FaultRequest&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<std::string> FaultServer::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

bool FaultServer::Pause(int ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return !stop_;
}

void FaultServer::AcceptLoop() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 20 ms limit lets the loop notice the stop flag when no client comes.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void FaultServer::Serve(int fd) {
  timeval tv{0, 200 * 1000};  // short reads, so a stopping server is not held up
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  auto done = [&] {
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
  };
  // The handshake and the request, retried across the short read time-outs until the server stops.
  int accepted = 0;
  // With reads of 200 ms, 50 tries give a silent client about 10 s.
  for (int tries = 0; tries < 50 && !stop_; ++tries) {
    accepted = SSL_accept(ssl);
    if (accepted == 1) break;
    const int e = SSL_get_error(ssl, accepted);
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_SYSCALL) break;
    if (e == SSL_ERROR_SYSCALL && errno != EAGAIN && errno != EWOULDBLOCK) break;
  }
  if (accepted != 1) return done();

  std::string request;
  char buf[4096];
  size_t header_end = std::string::npos;
  // The whole text is searched again after each read, as the blank line may be split between two.
  // Arriving bytes reset the idle count, so it takes about 10 s of silence to give up.
  for (int idle = 0; (header_end = request.find("\r\n\r\n")) == std::string::npos && !stop_ && idle < 50;) {
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n > 0) {
      request.append(buf, size_t(n));
      idle = 0;
      continue;
    }
    const int e = SSL_get_error(ssl, n);
    if (e != SSL_ERROR_WANT_READ && !(e == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK))) return done();
    ++idle;
  }
  if (header_end == std::string::npos) return done();
  FaultRequest r;
  const std::string head = request.substr(0, header_end);
  r.method = head.substr(0, head.find(' '));
  const size_t path_start = r.method.size() + 1;
  r.path = head.substr(path_start, head.find(' ', path_start) - path_start);
  r.head = head;
  r.body = request.substr(header_end + 4);
  size_t content_length = 0;
  for (size_t at = head.find("\r\n"); at != std::string::npos;) {
    const size_t next = head.find("\r\n", at + 2);
    std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
    for (size_t i = 0; i < line.size() && line[i] != ':'; ++i) line[i] = char(std::tolower(static_cast<unsigned char>(line[i])));
    if (line.rfind("content-length:", 0) == 0) content_length = std::strtoul(line.c_str() + 15, nullptr, 10);
    at = next;
  }
  // Some of the body may have come along with the head. The idle count is not reset here: 25 empty
  // reads in all end the wait, and the request goes on with the body it has.
  for (int idle = 0; r.body.size() < content_length && r.body.size() < (1u << 16) && !stop_ && idle < 25;) {
    const int n = SSL_read(ssl, buf, sizeof buf);
    if (n > 0) r.body.append(buf, size_t(n));
    else ++idle;
  }
  std::function<FaultAnswer(const FaultRequest&)> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(r.method + " " + r.path);
    // Copied so that the handler runs outside the lock: it may then call Seen, and several workers
    // may be in it at once.
    handler = handler_;
  }
  FaultAnswer answer = handler ? handler(r) : FaultAnswer{404, "not here"};
  // With a body of 10 bytes and cut_after 4, the header says 10 but only 4 are sent before the
  // connection closes.
  const std::string sent_body = r.method == "HEAD" ? std::string() : answer.body.substr(0, std::min(answer.cut_after, answer.body.size()));
  switch (fault_) {
    case ServerFault::HANG:
      while (Pause(50)) {
      }
      break;
    case ServerFault::SLOW: {
      const std::string out = Head(answer, answer.body.size()) + sent_body;
      for (size_t i = 0; i < out.size() && !stop_; ++i) {
        // Sends one byte a second until a write fails or the server stops.
        if (!WriteAll(ssl, out.substr(i, 1)) || !Pause(1000)) break;
      }
      break;
    }
    case ServerFault::HTTP_500: {
      // The handler has run and the request is recorded, but the handler's answer is not used.
      const FaultAnswer error{500, "Internal Server Error"};
      WriteAll(ssl, Head(error, error.body.size()) + (r.method == "HEAD" ? "" : error.body));
      break;
    }
    case ServerFault::GARBAGE: {
      const FaultAnswer garbage{200, GarbageBytes(), "application/octet-stream"};
      WriteAll(ssl, Head(garbage, garbage.body.size()) + (r.method == "HEAD" ? "" : garbage.body));
      break;
    }
    case ServerFault::ANSWER:
      WriteAll(ssl, Head(answer, answer.body.size()) + sent_body);
      break;
  }
  done();
}

}  // namespace Brannoc::Testing
