// HttpServer: the HTTPS transport (Boost.Beast over Asio and OpenSSL). It parses requests with the
// limits of request_parser.h, hands each to the application as a plain Request, sends the
// Response back, and writes one log line per request to the LogOutput:
//   GET /api/HighScore 200 153us SettingsVersion=3
// (method, path without query, status, microseconds from the request read to the answer sent,
// the "SettingsVersion" header or "-", and for a refusal why). Nothing of the headers besides the
// settings version, no body and no query is ever logged: tokens and passwords stay out of logs.
//
//   LogOutput log(sink);
//   HttpServer server(options, [&](const Request& r) { return api.Handle(r); }, log);
//   server.OnSignals([&](int sig) { if (sig == SIGHUP) Reload(); else server.Stop(); });
//   server.Run();   // until Stop()
//
// Each serving thread runs an io_context of its own: one acceptor (on the first thread) deals
// the connections out in turn, and a connection then lives on one thread, so its handlers need no
// strand and the transport takes no lock shared with the other threads per request (only per
// connection, for the count per address, which holds over all threads). The request lines gather in
// a buffer per thread (log_buffer.h) that goes to the LogOutput when it is full, 100 ms after its
// first line, and when the server stops; Run returns only after every line is handed over.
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
#include "server/log_output.h"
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

// Called on the serving threads, several at once.
using RequestHandler = std::function<Response(const Request&)>;

class HttpServer {
 public:
  // Loads the certificate and key and binds the address. Throws HttpServerError naming the file
  // or the address and the reason (never the key's content). log must outlive the server.
  HttpServer(const HttpServerOptions& options, RequestHandler handler, LogOutput& log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t Port() const;
  // Calls on_signal(number) on a server thread for each SIGHUP, SIGINT and SIGTERM. Call before Run.
  void OnSignals(std::function<void(int)> on_signal);
  // Serves on Threads threads (the caller's among them) until Stop; then returns, once every
  // connection is closed and every request line is written.
  void Run();
  // Stops accepting and closes every connection (an answer being sent is cut off); Run returns.
  // Safe from any thread, also before Run (which then returns at once).
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The log line's text for a request path: bytes outside printable ASCII and "\" as \xNN (spaces
// too unless allow_space), cut to 512 characters, so a path cannot forge or break log lines.
std::string LogSafe(std::string_view text, bool allow_space = false);
// The same, appended to out.
void AppendLogSafe(std::string& out, std::string_view text, bool allow_space = false);

}  // namespace Brannoc::Server
