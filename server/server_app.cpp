/*
 * Builds the server in order of dependence: keys, content and bundles, storage, the API over them,
 * then the transport that passes each request to the API. All of it lives in one heap-allocated
 * Parts, which the callbacks point into. Run hands signals to Reload or Stop and then serves.
 * Reload replaces the content and bundles through their holders while the API keeps its references
 * to those holders.
 */
#include "server/server_app.h"

#include <csignal>
#include <mutex>

#include "server/api.h"
#include "server/bundle_store.h"
#include "server/dev_certificates.h"
#include "server/server_keys.h"
#include "server/settings_content.h"
#include "server/storage.h"

namespace Brannoc::Server {

// The order of the members matters: they are destroyed in reverse, so Http goes before the Api its
// handler points to, and Api before the storage and holders it was given.
struct ServerApp::Parts {
  ServerOptions Options;
  std::unique_ptr<LogOutput> Output;
  std::unique_ptr<Brannoc::Server::Storage> Storage;
  std::unique_ptr<SettingsContentHolder> Content;
  std::unique_ptr<BundleStoreHolder> Bundles;
  std::unique_ptr<Brannoc::Server::Api> Api;
  std::unique_ptr<HttpServer> Http;
  // Lets one reload run at a time, whether it comes from SIGHUP or from a direct call.
  std::mutex Reload;
};

ServerApp::ServerApp(const ServerOptions& options, LogSink log, std::ostream& out) : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  // Kept as a copy because Reload needs the folder names long after the constructor has returned.
  p.Options = options;
  p.Output = std::make_unique<LogOutput>(std::move(log));
  auto log_line = [&p](const std::string& line) { p.Output->Line(line); };
  try {
    bool created = false;
    ServerKeys keys = ServerKeys::LoadOrCreate(options.SecretFile, &created);
    if (created) log_line("made the key file " + options.SecretFile + " (0600)");

    std::shared_ptr<const SettingsContent> content;
    try {
      content = SettingsContent::Load(options.Content);
    } catch (const ContentError& e) {
      throw StartError("--content " + options.Content + ": " + e.what());
    }
    log_line("settings: " + content->Summary() + " from " + options.Content);
    std::shared_ptr<const BundleStore> bundles;
    try {
      bundles = BundleStore::Load(options.Bundles);
    } catch (const ContentError& e) {
      throw StartError("--bundles " + options.Bundles + ": " + e.what());
    } catch (const std::filesystem::filesystem_error& e) {
      throw StartError("--bundles " + options.Bundles + ": " + e.code().message());
    }
    log_line("bundles: " + std::to_string(bundles->FileCount()) + " files from " + options.Bundles);
    p.Content = std::make_unique<SettingsContentHolder>(content);
    p.Bundles = std::make_unique<BundleStoreHolder>(bundles);

    // Opened after the folders have loaded, so a bad --content or --bundles stops the start before
    // the database is opened or migrated.
    p.Storage = OpenStorage(options.Db);
    log_line("database at schema version " + std::to_string(p.Storage->SchemaVersion()));

    HttpServerOptions http{.Address = options.ListenAddress,
                           .Port = options.ListenPort,
                           .CertFile = options.Cert,
                           .KeyFile = options.Key,
                           .Threads = options.Threads,
                           .RequestTimeout = options.RequestTimeout,
                           .MaxConnectionsPerAddress = options.MaxConnectionsPerAddress,
                           .Limits = {}};
    if (options.Dev) {
      // Made absolute first because a bare file name has an empty parent path; "server.key" then
      // leads to the working directory. The resulting files replace any certificate and key from
      // the options.
      const DevCertificates dev = EnsureDevCertificates(std::filesystem::absolute(options.SecretFile).parent_path());
      http.CertFile = dev.CertFile.string();
      http.KeyFile = dev.KeyFile.string();
      out << "brannoc-server: development certificate authority: " << dev.CaFile.string() << "\n";
    }
    p.Api = std::make_unique<Api>(ApiConfig{.SettingsVersion = options.SettingsVersion, .Keys = keys, .NowMicros = {}}, *p.Storage, *p.Content, *p.Bundles);
    p.Http = std::make_unique<HttpServer>(http, [api = p.Api.get()](const Request& r) { return api->Handle(r); }, *p.Output);
    // A colon marks an IPv6 address, which needs brackets to set it apart from the port: "::1"
    // with port 44381 prints as "[::1]:44381".
    const bool v6 = options.ListenAddress.find(':') != std::string::npos;
    out << "brannoc-server: listening on " << (v6 ? "[" : "") << options.ListenAddress << (v6 ? "]" : "") << ":" << p.Http->Port() << "\n";
    out.flush();
  } catch (const StartError&) {
    throw;
  } catch (const std::exception& e) {
    throw StartError(e.what());
  }
}

ServerApp::~ServerApp() = default;

uint16_t ServerApp::Port() const { return parts_->Http->Port(); }

void ServerApp::Run() {
  // The handler is installed before serving begins. A number that is neither SIGHUP nor SIGINT is
  // logged as SIGTERM.
  parts_->Http->OnSignals([this](int number) {
    if (number == SIGHUP) {
      Reload();
    } else {
      parts_->Output->Line(std::string("stopping (") + (number == SIGINT ? "SIGINT" : "SIGTERM") + ")");
      Stop();
    }
  });
  parts_->Http->Run();
}

void ServerApp::Stop() { parts_->Http->Stop(); }

bool ServerApp::Reload() {
  Parts& p = *parts_;
  std::lock_guard lock(p.Reload);
  std::shared_ptr<const SettingsContent> content;
  std::shared_ptr<const BundleStore> bundles;
  // Both folders load into local variables first, so a failure in the second cannot leave new
  // settings beside old bundles. Any standard exception is logged and refused here rather than
  // thrown, which keeps a running server up.
  try {
    content = SettingsContent::Load(p.Options.Content);
  } catch (const std::exception& e) {
    p.Output->Line("reload refused, the old content stays: --content " + p.Options.Content + ": " + e.what());
    return false;
  }
  try {
    bundles = BundleStore::Load(p.Options.Bundles);
  } catch (const std::exception& e) {
    p.Output->Line("reload refused, the old content stays: --bundles " + p.Options.Bundles + ": " + e.what());
    return false;
  }
  p.Content->Set(content);
  p.Bundles->Set(bundles);
  p.Output->Line("reloaded: settings: " + content->Summary() + "; bundles: " + std::to_string(bundles->FileCount()) + " files");
  return true;
}

}  // namespace Brannoc::Server
