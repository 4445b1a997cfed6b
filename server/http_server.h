// HttpServer: the HTTPS transport (Boost.Beast over Asio and OpenSSL). It parses requests with the
// limits of request_parser.h, hands each to the application as a plain Request, sends the
// Response back, and writes one log line per request:
//   GET /api/HighScore 200 153us SettingsVersion=3
// (method, path without query, status, microseconds from the request read to the answer sent,
// the "SettingsVersion" header or "-", and for a refusal why). Nothing of the headers besides the
// settings version, no body and no query is ever logged: tokens and passwords stay out of logs.
//
//   HttpServer server(options, [&](const Request& r) { return api.Handle(r); }, log);
//   server.OnSignals([&](int sig) { if (sig == SIGHUP) Reload(); else server.Stop(); });
//   server.Run();   // until Stop()
//
// TLS 1.2 or later only, keep-alive, any number of connections, but at most
// MaxConnectionsPerAddress from one address (more are closed at once). A connection must complete
// its TLS handshake, and each request must arrive whole, within RequestTimeout of the moment the
// server starts waiting for it (also between keep-alive requests): a client that sends a byte a
// second, or nothing, is dropped when the time is up.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "server/http_message.h"
#include "server/request_parser.h"

namespace Brannoc::Server {

class HttpServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpServerOptions {
  std::string Address = "127.0.0.1";  // an IPv4 or IPv6 literal
  uint16_t Port = 44381;              // 0: any free port (Port() tells which)
  std::string CertFile;               // PEM certificate chain
  std::string KeyFile;                // PEM private key
  int Threads = 0;                    // 0: one per processor
  std::chrono::milliseconds RequestTimeout{8000};
  int MaxConnectionsPerAddress = 64;
  HttpLimits Limits;
};

using RequestHandler = std::function<Response(const Request&)>;
using LineLog = std::function<void(const std::string& line)>;

class HttpServer {
 public:
  // Loads the certificate and key and binds the address. Throws HttpServerError naming the file
  // or the address and the reason (never the key's content).
  HttpServer(const HttpServerOptions& options, RequestHandler handler, LineLog log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t Port() const;
  // Calls onSignal(number) on a server thread for each SIGHUP, SIGINT and SIGTERM. Call before Run.
  void OnSignals(std::function<void(int)> onSignal);
  // Serves on Threads threads (the caller's among them) until Stop; then returns.
  void Run();
  // Stops accepting and ends every connection; Run returns. Safe from any thread.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The log line's text for a request path: bytes outside printable ASCII and "\" as \xNN (spaces
// too unless allowSpace), cut to 512 characters, so a path cannot forge or break log lines.
std::string LogSafe(std::string_view text, bool allowSpace = false);

}  // namespace Brannoc::Server
