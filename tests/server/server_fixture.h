// What the server tests share: a temporary folder, a copy of the packaged settings to serve (so a
// test may change it), a bundles folder, and an Api on a fresh database with a clock the test
// sets. The database is SQLite, or PostgreSQL in the second pass (test_database.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "server/api.h"
#include "server/bundle_store.h"
#include "server/settings_content.h"
#include "server/sqlite_storage.h"
#include "tests/server/test_database.h"
#include "tests/support/temp_folder.h"

namespace Brannoc::Server::Testing {

// One temporary folder for every test of the tree.
using Brannoc::Testing::TempFolder;

inline std::filesystem::path BuildDir() {
  const char* dir = std::getenv("BRANNOC_BUILD_DIR");
  return dir ? dir : ".";
}
// The settings the build packages (content/settings through `brannoc-content package`).
inline std::filesystem::path PackagedResources() { return BuildDir() / "share" / "brannoc" / "resources"; }
inline std::filesystem::path ServerProgram() { return BuildDir() / "server" / "brannoc-server"; }

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A content folder, a bundles folder and a key inside one temporary folder.
struct ServerFolders {
  TempFolder temp;
  std::filesystem::path content = temp.Path() / "resources";
  std::filesystem::path bundles = temp.Path() / "bundles";
  std::filesystem::path secret = temp.Path() / "secret.key";
  std::filesystem::path db = temp.Path() / "server.db";
  // SQLite at db, or in the PostgreSQL pass a schema of the test cluster (test_database.h).
  TestDatabase database{temp.Path()};

  ServerFolders() {
    std::filesystem::copy(PackagedResources(), content, std::filesystem::copy_options::recursive);
    WriteText(bundles / "Android" / "general", "general bundle bytes");
    WriteText(bundles / "Android" / "general.manifest", "ManifestFileVersion: 0\n");
    WriteText(bundles / "iOS" / "general", "ios bytes");
    WriteText(bundles / "secret.txt", "outside any platform folder");
  }
};

// An Api on fresh folders, with the clock at NowMicros.
struct ApiFixture : ServerFolders {
  int64_t NowMicros = int64_t{1700000000} * 1000000;
  Brannoc::Server::ServerKeys Keys = Brannoc::Server::ServerKeys::FromMaster({1, 2, 3});
  std::unique_ptr<Brannoc::Server::Storage> OwnedStorage = database.Open();
  Brannoc::Server::Storage& Storage = *OwnedStorage;
  Brannoc::Server::SettingsContentHolder Content{Brannoc::Server::SettingsContent::Load(content)};
  Brannoc::Server::BundleStoreHolder Bundles{Brannoc::Server::BundleStore::Load(bundles)};
  Brannoc::Server::Api Api{{.SettingsVersion = 7, .Keys = Keys, .NowMicros = [this] { return NowMicros; }}, Storage, Content, Bundles};

  Brannoc::Server::Response Get(const std::string& target, const std::string& token = {}) {
    return Api.Handle({.Method = "GET", .Target = target, .Authorization = token.empty() ? "" : "Bearer " + token, .SettingsVersion = "", .Body = ""});
  }
  Brannoc::Server::Response Post(const std::string& target, const std::string& body = {}) {
    return Api.Handle({.Method = "POST", .Target = target, .Authorization = "", .SettingsVersion = "", .Body = body});
  }
};

}  // namespace Brannoc::Server::Testing
