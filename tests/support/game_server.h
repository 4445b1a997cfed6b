// LocalGameServer: the real brannoc-server program (--dev) on a free loopback port, with a fresh
// SQLite database, the packaged settings and an empty bundles folder in a temporary folder of its
// own, for the game's tests against its server.
//
//   LocalGameServer server;                        // waits until it listens
//   options.server = server.ApiUrl();              // https://127.0.0.1:PORT/api/
//   options.server_ca = server.CaFile();           // the development authority it made
//   ... the game runs ...
//   EXPECT_EQ(server.Requests("POST /api/UserProfile/GetToken "), 1);
//
// The server writes one log line per request, at the latest 100 ms after it (its README);
// Requests waits for that before counting.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/server/child_server.h"
#include "tests/support/temp_folder.h"

namespace Brannoc::Testing {

class LocalGameServer {
 public:
  explicit LocalGameServer(int settings_version = 1) {
    const char* build = std::getenv("BRANNOC_BUILD_DIR");
    const std::filesystem::path build_dir = build ? build : ".";
    std::filesystem::create_directories(temp_.Path() / "bundles" / "Linux");
    server_ = std::make_unique<Brannoc::Server::Testing::ChildServer>(
        (build_dir / "server" / "brannoc-server").string(),
        std::vector<std::string>{"--dev", "--listen", "127.0.0.1:0", "--content", (build_dir / "share" / "brannoc" / "resources").string(),
                                 "--bundles", (temp_.Path() / "bundles").string(), "--secret-file", (temp_.Path() / "secret.key").string(),
                                 "--settings-version", std::to_string(settings_version), "--threads", "2"});
    port_ = server_->WaitForPort();
    if (port_ == 0) ADD_FAILURE() << "brannoc-server did not start";
  }

  int Port() const { return port_; }
  std::string ApiUrl() const { return "https://127.0.0.1:" + std::to_string(port_) + "/api/"; }
  std::string CaFile() const { return (temp_.Path() / "brannoc-dev-ca.pem").string(); }
  const std::filesystem::path& Folder() const { return temp_.Path(); }

  // How many request lines of the log contain `text` (e.g. "GET /api/HighScore 200 ").
  int Requests(const std::string& text) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int n = 0;
    for (const std::string& line : server_->Lines())
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
  std::vector<std::string> Lines() { return server_->Lines(); }

 private:
  TempFolder temp_;
  std::unique_ptr<Brannoc::Server::Testing::ChildServer> server_;
  int port_ = 0;
};

}  // namespace Brannoc::Testing
