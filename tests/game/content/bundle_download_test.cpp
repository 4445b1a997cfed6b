// Bundles from the real game server's bundle folder: the download a pack without its bundles
// offers, its progress, the download cache and the restore at the next start, several bundles
// with one missing, a stop, and a download that is not the version the manifest names.
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/assets/bundle_cache.h"
#include "engine/assets/bundle_writer.h"
#include "game/content/asset_bundles_download_handler.h"
#include "game/content/assets_manager.h"
#include "game/core/game.h"
#include "tests/game/content/content_server.h"
#include "tests/support/bundle_fixture.h"
#include "tests/support/fault_server.h"

namespace Brannoc {
namespace {

namespace fs = std::filesystem;
using Testing::ContentServer;

class BundleDownloadTest : public GameFixture {
 protected:
  void SetUp() override { AssetBundlesDownloadHandler::ForgetManifest(); }
  void TearDown() override { AssetBundlesDownloadHandler::ForgetManifest(); }

  // Packs a bundle of one template, "Obstacles/<title>.json", into the server's Linux folder and
  // writes the manifest bundle again; the version hash it was given.
  static std::string ServeBundle(const ContentServer& server, const std::string& name, const std::string& title) {
    Testing::TempFolder source;
    engine::testing::WriteFile(source.Path() / "Obstacles" / (title + ".json"), "{\"name\": \"" + title + "\"}");
    auto made = engine::PackFolder(source.Path().string(), (server.Bundles() / "Linux" / name).string());
    EXPECT_TRUE(made.Ok());
    auto manifest = engine::WriteManifestBundle((server.Bundles() / "Linux").string());
    EXPECT_TRUE(manifest.Ok());
    return made.Ok() ? made.Value().Hash : std::string();
  }
  static AssetsManager* Assets() { return Game::Instance()->AssetsManager.Get(); }
  // Starts the download as the download dialog does; true once the completion was called.
  bool Download(std::vector<std::string> names, int frames = 900) {
    bool done = false;
    Assets()->LoadNewBundles(std::move(names), [&done] { done = true; });
    const bool ended = StepUntil([&] { return done; }, frames);
    return ended;
  }
};

TEST_F(BundleDownloadTest, APackWithoutItsBundleDownloadsItWithProgressAndTheNextStartRestoresItFromTheCache) {
  ContentServer server;
  const std::string hash = ServeBundle(server, "pack2", "Crate");
  server.Reload();
  StartGame(server.Options());
  CommonTypes::TextList bundles;
  bundles.Add(CommonTypes::Text("obstacles"));
  bundles.Add(CommonTypes::Text("pack2"));
  EXPECT_FALSE(Assets()->CanPlayPack(&bundles));
  EXPECT_EQ(Assets()->MissingBundles(&bundles), std::vector<std::string>{"pack2"});

  std::vector<float> progress;
  const engine::EventHandle listener = Assets()->ABDownloadHandler()->downloadProgressEvent.Add([&progress](float f) { progress.push_back(f); });
  ASSERT_TRUE(Download({"pack2"}));
  Assets()->ABDownloadHandler()->downloadProgressEvent.Remove(listener);
  EXPECT_TRUE(Assets()->CanPlayPack(&bundles));
  auto crate = Assets()->StreamingAssetsHandler->GetAssetFromBundle<engine::Template>("pack2", "Obstacles/Crate");
  EXPECT_NE(crate, nullptr);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  const auto size = fs::file_size(server.Bundles() / "Linux" / "pack2");
  EXPECT_TRUE(Log().Contains("Downloaded pack2 size of " + std::to_string(size)));
  EXPECT_EQ(server.Requests("HEAD /api/AssetBundles/Linux/pack2 200"), 1);
  EXPECT_EQ(server.Requests("GET /api/AssetBundles/Linux/Linux 200"), 1);
  EXPECT_EQ(engine::BundleCache::ForApp().CachedVersions("pack2"), std::vector<std::string>{hash});

  RestartApp();  // the text manifest names the cached version: nothing is downloaded again
  EXPECT_TRUE(Assets()->HasAssetBundleDownloaded("pack2"));
  EXPECT_TRUE(Log().Contains("Loaded from cache bundle: pack2, " + hash));
  EXPECT_EQ(server.Requests("GET /api/AssetBundles/Linux/pack2.manifest 200"), 1);
  EXPECT_EQ(server.Requests("GET /api/AssetBundles/Linux/pack2 200"), 1);

  server.Stop();  // no server: the newest cached version
  RestartApp();
  EXPECT_TRUE(Assets()->HasAssetBundleDownloaded("pack2"));
  EXPECT_NE(Assets()->StreamingAssetsHandler->GetAssetFromBundle<engine::Template>("pack2", "Obstacles/Crate"), nullptr);
}

// The server's text manifest names the version to restore: a newer one than the cached one is
// fetched at the start and replaces it in the cache; when that fetch fails, the cached one is used.
TEST_F(BundleDownloadTest, ANewerVersionOnTheServerReplacesTheCachedOneAtTheNextStart) {
  ContentServer server;
  const std::string first = ServeBundle(server, "pack2", "Crate");
  server.Reload();
  StartGame(server.Options());
  ASSERT_TRUE(Download({"pack2"}));
  ASSERT_TRUE(Assets()->HasAssetBundleDownloaded("pack2"));

  const std::string second = ServeBundle(server, "pack2", "Barrel");
  ASSERT_NE(first, second);
  server.Reload();
  RestartApp();
  EXPECT_TRUE(Log().Contains("Loaded from cache bundle: pack2, " + second));
  EXPECT_NE(Assets()->StreamingAssetsHandler->GetAssetFromBundle<engine::Template>("pack2", "Obstacles/Barrel"), nullptr);
  EXPECT_EQ(engine::BundleCache::ForApp().CachedVersions("pack2"), std::vector<std::string>{second});

  // The manifest names a version the server cannot send: the cached one is restored.
  fs::remove(server.Bundles() / "Linux" / "pack2");
  auto text = Testing::ReadBytes(server.Bundles() / "Linux" / "pack2.manifest");
  std::string manifest(text.begin(), text.end());
  manifest.replace(manifest.find(second), second.size(), std::string(second.size(), 'a'));
  engine::testing::WriteFile(server.Bundles() / "Linux" / "pack2.manifest", manifest);
  server.Reload();
  RestartApp();
  EXPECT_TRUE(Assets()->HasAssetBundleDownloaded("pack2"));
  bool fell_back = false;
  for (const std::string& line : LogLines())
    fell_back = fell_back || line.starts_with("The version " + std::string(second.size(), 'a') + " of bundle pack2 could not be fetched");
  EXPECT_TRUE(fell_back);
  EXPECT_EQ(engine::BundleCache::ForApp().CachedVersions("pack2"), std::vector<std::string>{second});
}

TEST_F(BundleDownloadTest, AMissingBundleAmongSeveralIsSkippedAndAStoppedDownloadCallsNothing) {
  ContentServer server;
  ServeBundle(server, "pack2", "Crate");
  ServeBundle(server, "pack3", "Barrel");
  ServeBundle(server, "pack4", "Cone");
  server.Reload();
  StartGame(server.Options());
  ASSERT_TRUE(Download({"pack2", "absent", "pack3"}));
  EXPECT_TRUE(Assets()->HasAssetBundleDownloaded("pack2"));
  EXPECT_FALSE(Assets()->HasAssetBundleDownloaded("absent"));
  EXPECT_TRUE(Assets()->HasAssetBundleDownloaded("pack3"));
  EXPECT_TRUE(Log().Contains("Error loading bundle. Error = HTTP/1.1 404 Not Found"));

  bool done = false;
  Assets()->LoadNewBundles({"pack4"}, [&done] { done = true; });
  EXPECT_TRUE(Assets()->ABDownloadHandler()->IsLoadingBundles());
  EXPECT_TRUE(Assets()->StopLoadBundles());
  EXPECT_FALSE(Assets()->ABDownloadHandler()->IsLoadingBundles());
  Step(120);
  EXPECT_FALSE(done);
  EXPECT_FALSE(Assets()->HasAssetBundleDownloaded("pack4"));
  EXPECT_FALSE(Assets()->StopLoadBundles()) << "nothing is in progress any more";
  // A later download of the same bundle goes through.
  ASSERT_TRUE(Download({"pack4"}));
  EXPECT_TRUE(Assets()->HasAssetBundleDownloaded("pack4"));
}

// No server answers (connection refused): the download ends, the completion is called, nothing is
// loaded or cached, and each step that failed says so in one line.
TEST_F(BundleDownloadTest, WithTheServerDeadADownloadEndsAndLoadsNothing) {
  engine::testing::TestCa ca;
  GameOptions options;
  options.server = "https://127.0.0.1:" + std::to_string(engine::testing::ClosedPort()) + "/api/";
  options.server_ca = ca.PemFile();
  StartGame(options);
  ASSERT_TRUE(Download({"pack2"}));
  EXPECT_FALSE(Assets()->HasAssetBundleDownloaded("pack2"));
  EXPECT_TRUE(engine::BundleCache::ForApp().CachedVersions("pack2").empty());
  for (const char* prefix : {"Error loading manifest. Error = ", "Error While Getting Length: ", "Error loading bundle. Error = "}) {
    int lines = 0;
    for (const std::string& line : LogLines()) lines += line.starts_with(prefix) ? 1 : 0;
    EXPECT_EQ(lines, 1) << prefix;
  }
}

// The manifest names one version; the server sends another (a damaged or stale file): it is not
// used, nothing of it is cached, and the version cached earlier stays for the next start.
TEST_F(BundleDownloadTest, ADownloadThatIsNotTheManifestsVersionIsNeitherUsedNorCached) {
  ContentServer real;
  const std::string old_hash = ServeBundle(real, "pack2", "Crate");
  const std::string old_bytes = [&] {
    auto bytes = Testing::ReadBytes(real.Bundles() / "Linux" / "pack2");
    return std::string(bytes.begin(), bytes.end());
  }();
  ServeBundle(real, "pack2", "Other");  // the manifest now names a newer version
  const auto manifest_bundle = Testing::ReadBytes(real.Bundles() / "Linux" / "Linux");
  real.Stop();
  // An earlier start cached the old version.
  ASSERT_TRUE(engine::BundleCache(DataDir() + "/cache/bundles").Store("pack2", old_hash, old_bytes).empty());

  engine::testing::TestCa ca;
  Testing::FaultServer server(ca.Issue({"IP:127.0.0.1"}), Testing::ServerFault::ANSWER);
  server.SetHandler([&](const Testing::FaultRequest& r) -> Testing::FaultAnswer {
    if (r.path == "/api/AssetBundles/Linux/Linux") return {200, std::string(manifest_bundle.begin(), manifest_bundle.end()), "application/octet-stream"};
    if (r.path == "/api/AssetBundles/Linux/pack2") return {200, old_bytes, "application/octet-stream"};
    return {404, "not here"};
  });
  GameOptions options;
  options.server = server.ApiUrl();
  options.server_ca = ca.PemFile();
  StartGame(options);
  ASSERT_EQ(engine::BundleCache::ForApp().Folder(), DataDir() + "/cache/bundles");
  ASSERT_TRUE(Download({"pack2"}));
  EXPECT_FALSE(Assets()->HasAssetBundleDownloaded("pack2"));
  EXPECT_EQ(engine::BundleCache::ForApp().CachedVersions("pack2"), std::vector<std::string>{old_hash});
  int lines = 0;
  for (const std::string& line : LogLines()) lines += line.starts_with("Unable to download bundle pack2 from ") ? 1 : 0;
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace Brannoc
