// The download cache, and bundles downloaded from a loopback HTTPS server the test starts.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/app/headless_runner.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_requests.h"
#include "engine/assets/bundle_cache.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/web_request.h"
#include "tests/support/bundle_fixture.h"
#include "tests/support/https_test_server.h"

namespace {

using namespace engine;
using namespace engine::testing;

// Two versions of one bundle, packed from slightly different folders.
class BundleVersions : public ::testing::Test {
 protected:
  // Version one is packed into the folder the download tests serve and version two into another,
  // so the server offers only the first. Both files are called "pack1", which makes them versions
  // of one bundle.
  void SetUp() override {
    WriteSources(dir_.Path() + "/v1");
    WriteSources(dir_.Path() + "/v2");
    WriteFile(fs::path(dir_.Path()) / "v2/Texts/Credits.txt", "version two");
    auto a = PackFolder(dir_.Path() + "/v1", dir_.Path() + "/served/pack1");
    ASSERT_TRUE(a.Ok()) << a.Error();
    v1_ = a.Value().Hash;
    // The packed files are kept in memory so that tests can store them, cut them short or pass
    // them under the wrong hash.
    v1_bytes_ = *ReadFile(dir_.Path() + "/served/pack1");
    auto b = PackFolder(dir_.Path() + "/v2", dir_.Path() + "/v2out/pack1");
    ASSERT_TRUE(b.Ok()) << b.Error();
    v2_ = b.Value().Hash;
    v2_bytes_ = *ReadFile(dir_.Path() + "/v2out/pack1");
  }
  TempFolder dir_;
  std::string v1_, v2_, v1_bytes_, v2_bytes_;
};

TEST_F(BundleVersions, TheCacheKeepsOnlyTheNewestVersionWhenAskedTo) {
  BundleCache cache(dir_.Path() + "/cache/bundles");
  EXPECT_TRUE(cache.CachedVersions("pack1").empty());
  // Store returns an empty string on success and the reason on failure.
  ASSERT_EQ(cache.Store("pack1", v1_, v1_bytes_), "");
  ASSERT_EQ(cache.Store("pack1", v2_, v2_bytes_), "");
  EXPECT_EQ(cache.CachedVersions("pack1"), (std::vector<std::string>{v2_, v1_}));  // newest first
  EXPECT_TRUE(cache.IsCached("pack1", v1_));

  auto old = cache.Load("pack1", v1_);  // using a version makes it the newest
  ASSERT_TRUE(old);
  EXPECT_EQ(old->LoadText("Texts/Credits.txt"), "Made with care.\nСпасибо!\n");
  // Storing v1 and then v2 gave the order v2, v1. Loading v1 moved it to the front, so the order
  // follows use and not only storing.
  EXPECT_EQ(cache.CachedVersions("pack1"), (std::vector<std::string>{v1_, v2_}));

  // Returns how many versions were removed. The version to keep is named by the caller: v2 stays
  // although v1 was used more recently.
  EXPECT_EQ(cache.DeleteOtherVersions("pack1", v2_), 1);
  EXPECT_EQ(cache.CachedVersions("pack1"), std::vector<std::string>{v2_});
  auto newest = cache.Load("pack1", cache.CachedVersions("pack1").front());
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->LoadText("Texts/Credits.txt"), "version two");
  EXPECT_TRUE(cache.CachedVersions("other").empty());
}

TEST_F(BundleVersions, TheCacheRefusesBytesThatAreNotTheVersionNamed) {
  BundleCache cache(dir_.Path() + "/cache/bundles");
  struct Case {
    const char* name;
    std::string bundle, hash, bytes;
  };
  // Each case spoils one argument of a valid call, so every refusal has a single cause.
  std::vector<Case> cases = {
      {"another version's bytes", "pack1", v1_, v2_bytes_},
      {"not a bundle", "pack1", v1_, "hello"},
      {"a name that is a path", "../pack1", v1_, v1_bytes_},
      {"a hash that is a path", "pack1", "../../x", v1_bytes_},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_NE(cache.Store(c.bundle, c.hash, c.bytes), "");
    EXPECT_FALSE(log.Lines(LogLevel::ERROR).empty());
  }
  EXPECT_TRUE(cache.CachedVersions("pack1").empty());
  // The place the last case would have written to: from bundles/pack1, "../../x" climbs two
  // folders and ends at cache/x. Nothing may appear outside the cache's own folder.
  EXPECT_FALSE(fs::exists(dir_.Path() + "/cache/x"));
}

TEST_F(BundleVersions, ACacheFolderThatCannotBeMadeIsTheReason) {
  const std::string blocker = dir_.Path() + "/cache";
  // Puts an ordinary file where the cache's parent folder should be, so that no folder can be made
  // below it.
  ASSERT_EQ(WriteFileAtomic(blocker, "a file"), "");
  BundleCache cache(blocker + "/bundles");
  LogCapture log;
  const std::string why = "cannot create the folder " + cache.Folder() + "/pack1";
  EXPECT_EQ(cache.Store("pack1", v1_, v1_bytes_), why);
  // Lines() is asked without a level, so this is the only line of any kind. It is the returned
  // reason with a prefix.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Bundle cache: " + why});
  EXPECT_FALSE(cache.IsCached("pack1", v1_));
}

TEST_F(BundleVersions, ADamagedCachedFileIsDroppedWhenLoaded) {
  BundleCache cache(dir_.Path() + "/cache/bundles");
  ASSERT_EQ(cache.Store("pack1", v1_, v1_bytes_), "");
  // Writes half of the bundle straight to the cached path, going around Store, which would have
  // refused these bytes.
  ASSERT_EQ(WriteFileAtomic(cache.PathOf("pack1", v1_), v1_bytes_.substr(0, v1_bytes_.size() / 2)), "");
  LogCapture log;
  EXPECT_FALSE(cache.Load("pack1", v1_));
  // The failed load also removed the file, so a damaged copy does not keep counting as cached.
  EXPECT_FALSE(cache.IsCached("pack1", v1_));
  EXPECT_FALSE(cache.Load("pack1", v2_));  // never stored
  // One line for the damaged file and one for the version that was never stored.
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 2u);
}

// Downloads through the running app's web client from a loopback HTTPS server.
class BundleDownloadTest : public BundleVersions {
 protected:
  // The order matters: the base class makes the folder that is served, the server needs a
  // certificate for the loopback address, and the client must accept the test's own authority
  // before the first download.
  void SetUp() override {
    BundleVersions::SetUp();
    server_ = std::make_unique<engine::testing::HttpsTestServer>(ca_.Issue({"IP:127.0.0.1"}));
    server_->ServeFolder(dir_.Path() + "/served");
    run_ = std::make_unique<HeadlessRunner>();
    run_->GetRuntime().GetSystem<WebRequestSystem>()->Client().SetExtraCaFile(ca_.PemFile());
  }
  // The runner goes first, so the web client is gone before the server it talks to.
  void TearDown() override {
    run_.reset();
    server_.reset();
  }
  // Steps frames (with real time passing for the network) until done.
  void RunToEnd(BundleDownload& d, std::vector<float>* progress = nullptr) {
    // The limit only ends the loop and fails nothing by itself. A download that hangs shows up in
    // the checks made after the call.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!d.IsDone() && std::chrono::steady_clock::now() < give_up) {
      run_->Step();
      if (progress) progress->push_back(d.DownloadProgress());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  size_t Requests() const { return server_->Seen().size(); }

  engine::testing::TestCa ca_;
  std::unique_ptr<engine::testing::HttpsTestServer> server_;
  std::unique_ptr<HeadlessRunner> run_;
};

TEST_F(BundleDownloadTest, APlainDownloadGivesTheBundle) {
  auto d = BundleDownload::Start(server_->Url("/files/pack1"), "pack1");
  RunToEnd(*d);
  ASSERT_EQ(d->Result(), WebResult::SUCCESS) << d->Error();
  ASSERT_TRUE(d->Bundle());
  EXPECT_EQ(d->Bundle()->Name(), "pack1");
  EXPECT_EQ(d->Bundle()->ContentHash(), v1_);
  EXPECT_FALSE(d->FromCache());
  EXPECT_EQ(d->DownloadProgress(), 1.0f);
  EXPECT_TRUE(BundleCache::ForApp().CachedVersions("pack1").empty());  // no version: not cached
}

TEST_F(BundleDownloadTest, ACachedDownloadIsServedFromTheCacheTheSecondTime) {
  auto first = BundleDownload::Start(server_->Url("/files/pack1"), "pack1", v1_);
  RunToEnd(*first);
  ASSERT_TRUE(first->Bundle()) << first->Error();
  EXPECT_FALSE(first->FromCache());
  EXPECT_EQ(BundleCache::ForApp().CachedVersions("pack1"), std::vector<std::string>{v1_});
  // Remembers how many requests the server has seen, so that the second download can be shown to
  // add none.
  size_t asked = Requests();

  auto second = BundleDownload::Start(server_->Url("/files/pack1"), "pack1", v1_);
  RunToEnd(*second);
  ASSERT_TRUE(second->Bundle()) << second->Error();
  EXPECT_TRUE(second->FromCache());
  EXPECT_EQ(Requests(), asked);  // the network was not used
  EXPECT_EQ(second->Bundle()->ContentHash(), v1_);
  // The version was streamed to the cache: its file and nothing beside it.
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(BundleCache::ForApp().Folder() + "/pack1")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{v1_});
}

TEST_F(BundleDownloadTest, ADownloadOfAnotherVersionThanAskedIsNotKept) {
  LogCapture log;
  auto d = BundleDownload::Start(server_->Url("/files/pack1"), "pack1", v2_);  // the server has v1
  RunToEnd(*d);
  // The transfer itself succeeded, so the result says so. The refusal shows in the missing bundle
  // and in the error text, which callers have to check as well.
  EXPECT_EQ(d->Result(), WebResult::SUCCESS);
  EXPECT_FALSE(d->Bundle());
  EXPECT_NE(d->Error().find("is version " + v1_ + ", not " + v2_), std::string::npos) << d->Error();
  EXPECT_TRUE(BundleCache::ForApp().CachedVersions("pack1").empty());
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
  d.reset();  // the refused download goes with it
  run_->Step();
  std::error_code ec;
  // With an error code the call returns false for a folder that cannot be read, so this asks for a
  // folder that exists and holds nothing, not even a partial file.
  EXPECT_TRUE(fs::is_empty(BundleCache::ForApp().Folder() + "/pack1", ec)) << ec.message();
}

TEST_F(BundleDownloadTest, FailuresKeepTheirKind) {
  auto missing = BundleDownload::Start(server_->Url("/files/pack9"), "pack9");
  RunToEnd(*missing);
  // The server answered, with a refusal, so this is an HTTP error. The closed port at the end
  // gives no answer at all and counts as a network error.
  EXPECT_TRUE(missing->IsHttpError());
  EXPECT_EQ(missing->StatusCode(), 404);
  EXPECT_FALSE(missing->Bundle());

  WriteFile(fs::path(dir_.Path()) / "served/junk", "this is not a bundle");
  // Starts after the 404 case, so the single line counted below belongs to the junk file.
  LogCapture log;
  auto junk = BundleDownload::Start(server_->Url("/files/junk"), "junk");
  RunToEnd(*junk);
  EXPECT_EQ(junk->Result(), WebResult::SUCCESS);
  EXPECT_FALSE(junk->Bundle());
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);

  auto nobody = BundleDownload::Start("https://127.0.0.1:" + std::to_string(engine::testing::ClosedPort()) + "/x", "x");
  RunToEnd(*nobody);
  EXPECT_TRUE(nobody->IsNetworkError());
}

TEST_F(BundleDownloadTest, AbortStopsADownload) {
  // Headless frames wait for an answer up to its time-out: a short one keeps the test short.
  auto d = BundleDownload::Start(server_->Url("/slow"), "slow", {}, 1);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits until part of the body has arrived, so that the abort falls in the middle of a transfer
  // and not before it begins.
  while (d->DownloadedBytes() < 2048 && std::chrono::steady_clock::now() < give_up) {
    run_->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(d->IsDone());
  EXPECT_GT(d->DownloadProgress(), 0.0f);
  EXPECT_LT(d->DownloadProgress(), 1.0f);
  d->Abort();
  // The request is done as soon as Abort returns, with no further frame, and the client counts no
  // running transfer.
  EXPECT_TRUE(d->IsDone());
  EXPECT_EQ(d->Result(), WebResult::ABORTED);
  EXPECT_EQ(run_->GetRuntime().GetSystem<WebRequestSystem>()->Client().Running(), 0u);
}

}  // namespace
