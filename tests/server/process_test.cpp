// The brannoc-server program itself: acknowledged writes survive kill -9, SIGHUP reloads a good
// folder and keeps the old content for a bad one, a folder that does not decode stops the start.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "child_server.h"
#include "game/content/data/resources_settings_info_creator.h"
#include "game/content/data/settings_file.h"
#include "https_client.h"
#include "server_fixture.h"

namespace {

using namespace Brannoc::Server;
using Brannoc::Server::Testing::ChildServer;
using Brannoc::Server::Testing::HttpsClient;

// Runs the built server as a child process and judges it from outside: by its HTTPS answers, its
// output lines, its exit status and the database it leaves behind. The fixture combines the
// prepared folders and database with the flags that point the server at them. Tests that send
// requests first wait for the port, then build clients with the authority file. Tests of a failed
// start or of --help wait for the exit instead and then read the output.
class ProcessTest : public ::testing::Test, public Brannoc::Server::Testing::ServerFolders {
 protected:
  // A client may write to a connection whose server was just killed. Left at its default, SIGPIPE
  // would end the test process; ignored, the write fails as an ordinary error.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
  std::vector<std::string> Args(const std::string& content_dir) {
    // Port 0 lets the system pick a free port, which WaitForPort then reads from the server's
    // output.
    return {"--listen", "127.0.0.1:0", "--db", database.Url(), "--content", content_dir, "--bundles", bundles.string(),
            "--secret-file", secret.string(), "--settings-version", "5", "--dev", "--threads", "4"};
  }
  std::string Ca() const { return (temp.Path() / "brannoc-dev-ca.pem").string(); }
};

TEST_F(ProcessTest, AcknowledgedWritesSurviveKill9) {
  ChildServer server(Brannoc::Server::Testing::ServerProgram(), Args(content.string()));
  const int port = server.WaitForPort();
  ASSERT_NE(port, 0);

  constexpr int kWriters = 4;
  struct Writer {
    int64_t id = 0;
    std::string token;
    std::atomic<int> acked{0};       // the last score the server answered 200 for
    std::vector<int64_t> created;    // accounts made and answered
  };
  // Writer holds an atomic and so cannot be moved; the vector is made at its full size and must
  // not grow. The threads also keep references into it.
  std::vector<Writer> writers(kWriters);
  for (Writer& w : writers) {
    HttpsClient client(Ca(), port);
    const auto created = client.Post("/api/UserProfile/Create", "");
    ASSERT_EQ(created.Status, 200);
    w.id = nlohmann::json::parse(created.Body).at("Id");
    // The answer of Create is sent back unchanged as the credentials for GetToken.
    w.token = client.Post("/api/UserProfile/GetToken", created.Body).Body;
  }
  std::atomic<int> total{0};
  std::vector<std::thread> threads;
  for (Writer& w : writers)
    threads.emplace_back([&, &w = w] {
      HttpsClient client(Ca(), port);
      for (int score = 1;; ++score) {
        const auto r = client.Get("/api/UserProfile/SetHighScore/" + std::to_string(score), {"Authorization: Bearer " + w.token});
        if (r.Status != 200) return;  // the server is gone
        // Set only after a 200, and the scores rise, so this is the highest score the server has
        // promised to keep.
        w.acked = score;
        if (score % 10 == 0) {
          const auto created = client.Post("/api/UserProfile/Create", "");
          if (created.Status != 200) return;
          w.created.push_back(nlohmann::json::parse(created.Body).at("Id"));
        }
        ++total;
      }
    });
  // Kill while the writers are busy.
  while (total < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The threshold of 1000 counts rounds over all the writers, so the signal comes while requests
  // are still under way.
  server.Signal(SIGKILL);
  for (auto& t : threads) t.join();
  // 128 + 9 = 137 shows that the kill ended the server and not an earlier exit or crash.
  EXPECT_EQ(server.Wait(), 128 + SIGKILL);

  const auto storage = database.Open();
  std::map<int64_t, int> stored;
  // An account absent from these rows reads as 0 below, which fails as soon as one of its scores
  // was acknowledged.
  for (const ScoreRow& row : storage->TopScores(1000)) stored[row.Id] = row.Score;
  for (const Writer& w : writers) {
    // Greater is allowed: the kill can fall between storing a score and delivering its answer, so
    // the table may be ahead of acked, but not behind it.
    EXPECT_GE(stored[w.id], w.acked.load()) << "account " << w.id;
    for (int64_t id : w.created) EXPECT_TRUE(storage->FindSecretHash(id).has_value()) << "account " << id;
  }
}

// Gives the general settings a new name and packages the folder's index again.
void ChangeGeneralSettings(const std::filesystem::path& folder, const std::string& name) {
  const std::string bytes = Brannoc::Server::Testing::ReadText(folder / "GeneralSettings.bytes");
  auto file = Brannoc::SettingsFile::Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  // A failure here leaves just this helper, not the calling test. The caller's check that the
  // digest changed then stops the test.
  ASSERT_TRUE(file.has_value());
  std::get<std::shared_ptr<BrannocTypeDefs::Settings::GeneralSettings>>(file->Content)->Name = CommonTypes::Text(name);
  const std::vector<uint8_t> encoded = file->Encode();
  Brannoc::Server::Testing::WriteText(folder / "GeneralSettings.bytes", std::string(encoded.begin(), encoded.end()));
  Brannoc::ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(folder, true, "0.1.0");
}

// Takes the digest from the folder's index, so the server's answer is compared with a value that
// did not come from the server.
std::string IndexDigest(const std::filesystem::path& folder) {
  return nlohmann::json::parse(Brannoc::Server::Testing::ReadText(folder / "ResourcesSettingsInfo.json"))["GeneralSettings"]["md5"];
}

TEST_F(ProcessTest, SighupReloadsAGoodFolderAndKeepsTheOldContentForABadOne) {
  ChildServer server(Brannoc::Server::Testing::ServerProgram(), Args(content.string()));
  const int port = server.WaitForPort();
  ASSERT_NE(port, 0);
  HttpsClient client(Ca(), port);
  const std::string before = client.Get("/api/GameSettings/").Body;
  EXPECT_EQ(before, R"([{"name":"GeneralSettings","md5":")" + IndexDigest(content) + R"("}])");

  ChangeGeneralSettings(content, "Reloaded");
  const std::string changed_digest = IndexDigest(content);
  // With an unchanged digest, the checks after the reload would pass even if nothing had been
  // reloaded.
  ASSERT_EQ(before.find(changed_digest), std::string::npos);
  Brannoc::Server::Testing::WriteText(bundles / "Android" / "fresh", "new bundle");
  // Counted before the signal: taken afterwards, the count could already include the awaited line,
  // and the wait would miss it.
  std::size_t from = server.Lines().size();
  server.Signal(SIGHUP);
  EXPECT_EQ(server.WaitForLine([](const std::string& l) { return l.find(" reloaded: ") != std::string::npos; }, from).empty(), false);
  const std::string after = client.Get("/api/GameSettings/").Body;
  EXPECT_EQ(after, R"([{"name":"GeneralSettings","md5":")" + changed_digest + R"("}])");
  EXPECT_EQ(client.Get("/AssetBundles/Android/fresh").Body, "new bundle");

  // A pack that does not decode: the reload is refused with the reason, and what was served stays.
  const std::string pack = client.Get("/api/LevelPack/0").Body;
  // The bundle folder is still valid, so this change shows that a refused reload is refused whole:
  // one bad pack also holds back new bundles.
  Brannoc::Server::Testing::WriteText(bundles / "Android" / "fresh", "never served");
  Brannoc::Server::Testing::WriteText(content / "LevelPack_0.bytes", "not a settings stream");
  from = server.Lines().size();
  server.Signal(SIGHUP);
  // The new starting index keeps the search to lines written after this second signal.
  const std::string refused = server.WaitForLine([](const std::string& l) { return l.find("reload refused") != std::string::npos; }, from);
  EXPECT_NE(refused.find("reload refused, the old content stays: --content " + content.string() + ": LevelPack_0.bytes: does not decode: "),
            std::string::npos)
      << refused;
  EXPECT_EQ(client.Get("/api/GameSettings/").Body, after);
  EXPECT_EQ(client.Get("/api/LevelPack/0").Body, pack);
  EXPECT_EQ(client.Get("/AssetBundles/Android/fresh").Body, "new bundle");
}

TEST_F(ProcessTest, AFileThatDoesNotDecodeStopsTheStart) {
  // The explicit length is needed because the bytes start with a zero; without it the string would
  // be empty.
  Brannoc::Server::Testing::WriteText(content / "Locale_en.bytes", std::string("\x00\x01\x00\x00\x00", 5));
  ChildServer server(Brannoc::Server::Testing::ServerProgram(), Args(content.string()));
  // Wait also joins the thread that reads the output, so Lines is complete afterwards and its last
  // entry is the final message.
  EXPECT_EQ(server.Wait(), 1);
  const auto lines = server.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("brannoc-server: cannot start: --content " + content.string() + ": Locale_en.bytes: does not decode: offset "))
      << lines.back();
}

TEST_F(ProcessTest, HelpListsEveryFlag) {
  ChildServer server(Brannoc::Server::Testing::ServerProgram(), {"--help"});
  EXPECT_EQ(server.Wait(), 0);
  std::string text;
  for (const std::string& l : server.Lines()) text += l + "\n";
  for (const char* flag : {"--listen ADDR:PORT", "--db URL", "--content DIR", "--bundles DIR", "--cert FILE", "--key FILE", "--secret-file FILE",
                           "--settings-version N", "--dev"})
    EXPECT_NE(text.find(flag), std::string::npos) << flag;
}

TEST_F(ProcessTest, AMissingFlagIsNamed) {
  ChildServer server(Brannoc::Server::Testing::ServerProgram(), {"--content", content.string()});
  // A wrong command line exits with 2, unlike the 1 for content that does not decode. Other flags
  // are left out here as well, yet exactly one line naming --bundles is expected.
  EXPECT_EQ(server.Wait(), 2);
  EXPECT_EQ(server.Lines(), std::vector<std::string>{"brannoc-server: --bundles is required (--help lists the flags)"});
}

}  // namespace
