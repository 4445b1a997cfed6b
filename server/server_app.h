// ServerApp: brannoc-server put together from its options: keys, storage, settings content,
// bundles, the API and the HTTPS transport. main() runs one; the tests run one in a thread.
//
//   ServerApp app(ParseServerOptions(args), log, std::cout);   // throws StartError; log: a LogSink
//   std::thread t([&] { app.Run(); });
//   ...; app.Stop(); t.join();
//
// Start-up prints to out where it listens ("brannoc-server: listening on 127.0.0.1:44381") and,
// with --dev, the authority's file ("brannoc-server: development certificate authority: PATH").
// Everything else goes to log: the content loaded, every request, every reload, one line each;
// the request lines come in batches from the serving threads (http_server.h).
#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>

#include "server/http_server.h"
#include "server/server_options.h"

namespace Brannoc::Server {

class StartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ServerApp {
 public:
  ServerApp(const ServerOptions& options, LogSink log, std::ostream& out);
  ~ServerApp();

  uint16_t Port() const;
  // Serves until Stop, SIGINT or SIGTERM; SIGHUP calls Reload.
  void Run();
  void Stop();
  // Loads --content and --bundles again and, when both load, puts them in use at once. A folder
  // that does not load changes nothing; the log says why. Returns whether it reloaded.
  bool Reload();

  struct Parts;

 private:
  std::unique_ptr<Parts> parts_;
};

}  // namespace Brannoc::Server
