// ContentServer: the real brannoc-server (--dev) on a free loopback port, serving a copy of the
// packaged settings and a bundles folder that a test may change (then Reindex and Reload, as an
// operator does with SIGHUP), for the tests of content updates.
//
//   ContentServer server;
//   server.WriteFile("LevelPack_3", bytes); server.Reindex(); server.Reload();
//   StartGame(server.Options());
//   EXPECT_EQ(server.Requests("GET /api/LevelPack/3 200"), 1);
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "game/content/data/resources_settings_info_creator.h"
#include "game/content/data/save_load_file_utils.h"
#include "tests/server/child_server.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace Brannoc::Testing {

namespace fs = std::filesystem;

inline fs::path BuildDir() {
  const char* dir = std::getenv("BRANNOC_BUILD_DIR");
  return dir ? dir : ".";
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  auto bytes = SaveLoadFileUtils::ReadFile(path);
  return bytes ? *bytes : std::vector<uint8_t>{};
}

// The real brannoc-server (--dev) serving a copy of the packaged settings that the test may change
// (then Reindex and Reload, as an operator does with SIGHUP).
class ContentServer {
 public:
  ContentServer() {
    fs::copy(BuildDir() / "share" / "brannoc" / "resources", Content(), fs::copy_options::recursive);
    fs::create_directories(temp_.Path() / "bundles" / "Linux");
    server_ = std::make_unique<Server::Testing::ChildServer>(
        (BuildDir() / "server" / "brannoc-server").string(),
        std::vector<std::string>{"--dev", "--listen", "127.0.0.1:0", "--content", Content().string(), "--bundles",
                                 (temp_.Path() / "bundles").string(), "--secret-file", (temp_.Path() / "secret.key").string(),
                                 "--settings-version", "1", "--threads", "2"});
    port_ = server_->WaitForPort();
    EXPECT_NE(port_, 0) << "brannoc-server did not start";
  }
  fs::path Content() const { return temp_.Path() / "resources"; }
  GameOptions Options() const {
    GameOptions options;
    options.server = "https://127.0.0.1:" + std::to_string(port_) + "/api/";
    options.server_ca = (temp_.Path() / "brannoc-dev-ca.pem").string();
    return options;
  }
  // Writes a settings file into the served folder (the index is made again by Reindex).
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) { SaveLoadFileUtils::SaveBytesToFile(name, Content(), bytes); }
  void RemoveFile(const std::string& name) { fs::remove(Content() / (name + ".bytes")); }
  void Reindex() {
    ASSERT_TRUE(ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(Content(), true, engine::Application::Version()));
  }
  void Reload() {
    const size_t from = server_->Lines().size();
    server_->Signal(SIGHUP);
    const std::string line = server_->WaitForLine([](const std::string& l) { return l.find("reload") != std::string::npos; }, from);
    ASSERT_NE(line.find("reloaded: "), std::string::npos) << line;
  }
  // Request lines of the log that contain `text`, after the server's log has been written.
  int Requests(const std::string& text) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int n = 0;
    for (const std::string& line : server_->Lines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // Where the bundles are served from: <folder>/<platform>/<name>, with the manifest bundle
  // <folder>/<platform>/<platform>.
  fs::path Bundles() const { return temp_.Path() / "bundles"; }
  void Stop() { server_.reset(); }

 private:
  TempFolder temp_;
  std::unique_ptr<Server::Testing::ChildServer> server_;
  int port_ = 0;
};

}  // namespace Brannoc::Testing
