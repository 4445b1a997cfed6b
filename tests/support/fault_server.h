// FaultServer: a game server on 127.0.0.1 (HTTPS, a free port) that misbehaves on purpose, for the
// tests of what the game does when its server fails.
//
//   engine::testing::TestCa ca;
//   FaultServer hanging(ca.Issue({"IP:127.0.0.1"}), ServerFault::HANG);
//   options.server = hanging.ApiUrl();                 // https://127.0.0.1:PORT/api/
//   options.server_ca = ca.PemFile();
//
//   FaultServer answers(ca.Issue({"IP:127.0.0.1"}), ServerFault::ANSWER);
//   answers.SetHandler([](const FaultRequest& r) -> FaultAnswer {
//     if (r.path == "/api/GameSettings/") return {200, "[{\"name\":\"GeneralSettings\",\"md5\":\"...\"}]"};
//     return {404, "not here"};
//   });
//
// Faults: HANG (the TLS handshake completes and the request is read, then nothing is ever sent),
// SLOW (the handler's answer, status line included, one byte a second), HTTP_500 (every request
// "500 Internal Server Error"), GARBAGE (every request 200 with 2 KiB of fixed random bytes,
// control characters and line breaks among them), ANSWER (the handler's answer, sent at once).
// Without a handler, SLOW and ANSWER answer 404. A dead server is a port with nothing on it
// (engine::testing::ClosedPort); a certificate for another host or an expired one comes from
// TestCa::Issue. Every connection is closed after its answer; the server stops its connections
// when destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/https_test_server.h"

namespace Brannoc::Testing {

enum class ServerFault { HANG, SLOW, HTTP_500, GARBAGE, ANSWER };

struct FaultRequest {
  std::string method;  // "GET", "POST", "HEAD"
  std::string path;    // the request target as sent, query included
  std::string head;    // the request line and the header lines, as sent
  std::string body;
  // The value of the header `name` (any case), or "" when it is absent.
  std::string Header(const std::string& name) const;
};

struct FaultAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "text/plain; charset=utf-8";
  // ANSWER and SLOW: the head announces the whole body, but only its first cut_after bytes are
  // sent before the connection closes (a transfer that breaks off).
  size_t cut_after = SIZE_MAX;
};

class FaultServer {
 public:
  FaultServer(const engine::testing::TestCertificate& certificate, ServerFault fault);
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  void SetHandler(std::function<FaultAnswer(const FaultRequest&)> handler);
  int Port() const { return port_; }
  std::string ApiUrl() const { return "https://127.0.0.1:" + std::to_string(port_) + "/api/"; }
  // Requests read so far, as "METHOD /path".
  std::vector<std::string> Seen() const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  // Sleeps up to `ms`, sooner when the server stops; false when it stopped.
  bool Pause(int ms) const;

  ServerFault fault_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<std::string> seen_;
  std::function<FaultAnswer(const FaultRequest&)> handler_;
};

// The bytes of a GARBAGE answer (the same on every call).
std::string GarbageBytes();

}  // namespace Brannoc::Testing
