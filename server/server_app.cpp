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

struct ServerApp::Parts {
  ServerOptions options;
  std::unique_ptr<LogOutput> output;
  std::unique_ptr<Storage> storage;
  std::unique_ptr<SettingsContentHolder> content;
  std::unique_ptr<BundleStoreHolder> bundles;
  std::unique_ptr<Api> api;
  std::unique_ptr<HttpServer> http;
  std::mutex reload;
};

ServerApp::ServerApp(const ServerOptions& options, LogSink log, std::ostream& out) : parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  p.options = options;
  p.output = std::make_unique<LogOutput>(std::move(log));
  auto logLine = [&p](const std::string& line) { p.output->Line(line); };
  try {
    bool created = false;
    ServerKeys keys = ServerKeys::LoadOrCreate(options.SecretFile, &created);
    if (created) logLine("made the key file " + options.SecretFile + " (0600)");

    std::shared_ptr<const SettingsContent> content;
    try {
      content = SettingsContent::Load(options.Content);
    } catch (const ContentError& e) {
      throw StartError("--content " + options.Content + ": " + e.what());
    }
    logLine("settings: " + content->Summary() + " from " + options.Content);
    std::shared_ptr<const BundleStore> bundles;
    try {
      bundles = BundleStore::Load(options.Bundles);
    } catch (const ContentError& e) {
      throw StartError("--bundles " + options.Bundles + ": " + e.what());
    } catch (const std::filesystem::filesystem_error& e) {
      throw StartError("--bundles " + options.Bundles + ": " + e.code().message());
    }
    logLine("bundles: " + std::to_string(bundles->FileCount()) + " files from " + options.Bundles);
    p.content = std::make_unique<SettingsContentHolder>(content);
    p.bundles = std::make_unique<BundleStoreHolder>(bundles);

    p.storage = OpenStorage(options.Db);
    logLine("database at schema version " + std::to_string(p.storage->SchemaVersion()));

    HttpServerOptions http{.Address = options.ListenAddress,
                           .Port = options.ListenPort,
                           .CertFile = options.Cert,
                           .KeyFile = options.Key,
                           .Threads = options.Threads,
                           .RequestTimeout = options.RequestTimeout,
                           .MaxConnectionsPerAddress = options.MaxConnectionsPerAddress,
                           .Limits = {}};
    if (options.Dev) {
      const DevCertificates dev = EnsureDevCertificates(std::filesystem::absolute(options.SecretFile).parent_path());
      http.CertFile = dev.CertFile.string();
      http.KeyFile = dev.KeyFile.string();
      out << "brannoc-server: development certificate authority: " << dev.CaFile.string() << "\n";
    }
    p.api = std::make_unique<Api>(ApiConfig{.SettingsVersion = options.SettingsVersion, .Keys = keys, .NowMicros = {}}, *p.storage, *p.content, *p.bundles);
    p.http = std::make_unique<HttpServer>(http, [api = p.api.get()](const Request& r) { return api->Handle(r); }, *p.output);
    const bool v6 = options.ListenAddress.find(':') != std::string::npos;
    out << "brannoc-server: listening on " << (v6 ? "[" : "") << options.ListenAddress << (v6 ? "]" : "") << ":" << p.http->Port() << "\n";
    out.flush();
  } catch (const StartError&) {
    throw;
  } catch (const std::exception& e) {
    throw StartError(e.what());
  }
}

ServerApp::~ServerApp() = default;

uint16_t ServerApp::Port() const { return parts_->http->Port(); }

void ServerApp::Run() {
  parts_->http->OnSignals([this](int number) {
    if (number == SIGHUP) {
      Reload();
    } else {
      parts_->output->Line(std::string("stopping (") + (number == SIGINT ? "SIGINT" : "SIGTERM") + ")");
      Stop();
    }
  });
  parts_->http->Run();
}

void ServerApp::Stop() { parts_->http->Stop(); }

bool ServerApp::Reload() {
  Parts& p = *parts_;
  std::lock_guard lock(p.reload);
  std::shared_ptr<const SettingsContent> content;
  std::shared_ptr<const BundleStore> bundles;
  try {
    content = SettingsContent::Load(p.options.Content);
  } catch (const std::exception& e) {
    p.output->Line("reload refused, the old content stays: --content " + p.options.Content + ": " + e.what());
    return false;
  }
  try {
    bundles = BundleStore::Load(p.options.Bundles);
  } catch (const std::exception& e) {
    p.output->Line("reload refused, the old content stays: --bundles " + p.options.Bundles + ": " + e.what());
    return false;
  }
  p.content->Set(content);
  p.bundles->Set(bundles);
  p.output->Line("reloaded: settings: " + content->Summary() + "; bundles: " + std::to_string(bundles->FileCount()) + " files");
  return true;
}

}  // namespace Brannoc::Server
