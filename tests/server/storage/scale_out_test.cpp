// Two brannoc-server instances on one PostgreSQL database behind nginx, all on loopback: what one
// instance writes, the other serves in its table within one second, although each keeps its own
// table cache; an account made through one gets its token from the other.
//
// nginx runs with a configuration in the test's folder: TLS to the client, TLS to the instances
// (checked against the authority that signed their certificate), keep-alive both ways. Besides the
// port that spreads requests over both instances (the configuration server/README.md shows), it
// has one port per instance, so that the test knows which instance answers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/dev_certificates.h"
#include "tests/server/child_server.h"
#include "tests/server/https_client.h"
#include "tests/server/server_fixture.h"
#include "tests/server/test_database.h"

namespace {

using Brannoc::Server::Testing::ChildServer;
using Brannoc::Server::Testing::HttpsClient;

// A loopback port nobody listens on now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  ::close(fd);
  return ntohs(addr.sin_port);
}

std::string NginxProgram() {
  for (const char* path : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
    if (::access(path, X_OK) == 0) return path;
  return {};
}

class ScaleOutTest : public ::testing::Test, public Brannoc::Server::Testing::ServerFolders {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    if (!postgres.Unavailable().empty()) GTEST_SKIP() << postgres.Unavailable();
    ASSERT_FALSE(NginxProgram().empty()) << "nginx is not installed (scripts/setup installs it)";
    certificates = Brannoc::Server::EnsureDevCertificates(temp.Path());
    for (auto& instance : instances) {
      // Every connection nginx opens comes from 127.0.0.1: the per-address cap must allow them.
      instance = std::make_unique<ChildServer>(
          Brannoc::Server::Testing::ServerProgram().string(),
          std::vector<std::string>{"--listen", "127.0.0.1:0", "--db", postgres.Url(), "--content", content.string(), "--bundles", bundles.string(),
                                   "--cert", certificates.CertFile.string(), "--key", certificates.KeyFile.string(), "--secret-file",
                                   secret.string(), "--settings-version", "5", "--threads", "2", "--max-connections-per-address", "1024"});
      ports.push_back(instance->WaitForPort());
      ASSERT_NE(ports.back(), 0) << "an instance did not start";
    }
    StartNginx();
  }

  void TearDown() override {
    // nginx's workers outlive a master killed with SIGKILL: stop it the way it is meant to stop.
    if (nginx) {
      nginx->Signal(SIGTERM);
      nginx->Wait();
    }
  }

  void StartNginx() {
    both = FreePort(), only_a = FreePort(), only_b = FreePort();
    const std::string dir = temp.Path().string();
    const std::string proxy =
        "    proxy_http_version 1.1;\n"
        "    proxy_set_header Connection \"\";\n"
        "    proxy_set_header Host $host;\n"
        "    proxy_ssl_verify on;\n"
        "    proxy_ssl_trusted_certificate " + certificates.CaFile.string() + ";\n"
        "    proxy_ssl_name localhost;\n"
        "    proxy_ssl_session_reuse on;\n";
    const auto site = [&](int port, const std::string& upstream) {
      return "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " ssl;\n    ssl_certificate " + certificates.CertFile.string() +
             ";\n    ssl_certificate_key " + certificates.KeyFile.string() + ";\n    ssl_protocols TLSv1.2 TLSv1.3;\n" + proxy +
             "    location / { proxy_pass https://" + upstream + "; }\n  }\n";
    };
    const std::string a = "127.0.0.1:" + std::to_string(ports[0]), b = "127.0.0.1:" + std::to_string(ports[1]);
    Brannoc::Server::Testing::WriteText(temp.Path() / "nginx.conf",
                            "worker_processes 2;\ndaemon off;\npid " + dir + "/nginx.pid;\nerror_log " + dir + "/nginx-error.log;\n"
                            "events { worker_connections 1024; }\n"
                            "http {\n  access_log off;\n"
                            "  client_body_temp_path " + dir + "/nginx-body;\n  proxy_temp_path " + dir + "/nginx-proxy;\n"
                            "  fastcgi_temp_path " + dir + "/nginx-fastcgi;\n  uwsgi_temp_path " + dir + "/nginx-uwsgi;\n"
                            "  scgi_temp_path " + dir + "/nginx-scgi;\n"
                            "  upstream brannoc { server " + a + "; server " + b + "; keepalive 32; }\n"
                            "  upstream brannoc_a { server " + a + "; keepalive 8; }\n"
                            "  upstream brannoc_b { server " + b + "; keepalive 8; }\n" +
                                site(both, "brannoc") + site(only_a, "brannoc_a") + site(only_b, "brannoc_b") + "}\n");
    nginx = std::make_unique<ChildServer>(NginxProgram(), std::vector<std::string>{"-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/nginx-error.log"});
    // Ready when every port answers.
    for (int port : {both, only_a, only_b}) {
      HttpsClient client(certificates.CaFile.string(), port);
      bool up = false;
      for (int i = 0; i < 200 && !up; ++i) {
        up = client.Get("/api/admin/Settings/Version").Status == 200;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      ASSERT_TRUE(up) << "nginx does not answer on " << port << ": " << Brannoc::Server::Testing::ReadText(temp.Path() / "nginx-error.log");
    }
  }

  // Reads the table through port until pred holds for it; the time that took, or nothing when it
  // did not hold within limit.
  std::optional<std::chrono::milliseconds> TableShows(int port, const std::function<bool(const nlohmann::json&)>& pred,
                                                      std::chrono::milliseconds limit) {
    HttpsClient client(certificates.CaFile.string(), port);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const auto answer = client.Get("/api/HighScore");
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (answer.Status == 200 && pred(nlohmann::json::parse(answer.Body))) return spent;
      if (spent > limit) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  static bool HasRow(const nlohmann::json& table, int64_t id, const std::string& name, int score) {
    for (const auto& row : table)
      if (row.at("Id") == id && row.at("Name") == name && row.at("Score") == score) return true;
    return false;
  }

  Brannoc::Server::Testing::TestDatabase postgres{temp.Path(), Brannoc::Server::Testing::Backend::POSTGRES};
  Brannoc::Server::DevCertificates certificates;
  std::unique_ptr<ChildServer> instances[2];
  std::vector<int> ports;
  std::unique_ptr<ChildServer> nginx;
  int both = 0, only_a = 0, only_b = 0;
};

TEST_F(ScaleOutTest, AWriteThroughOneInstanceIsInTheOthersTableWithinOneSecond) {
  HttpsClient a(certificates.CaFile.string(), only_a), b(certificates.CaFile.string(), only_b);
  // An account made through A gets its token from B: one database, one signing key.
  const auto created = a.Post("/api/UserProfile/Create", "");
  ASSERT_EQ(created.Status, 200) << created.Body;
  const auto auth = nlohmann::json::parse(created.Body);
  const int64_t id = auth.at("Id");
  const auto token = b.Post("/api/UserProfile/GetToken", created.Body, {"Content-Type: application/json"});
  ASSERT_EQ(token.Status, 200) << token.Body;
  const std::vector<std::string> bearer = {"Authorization: Bearer " + token.Body};

  // Both caches hold a table without the account first, so what follows is a change they hear of.
  ASSERT_TRUE(TableShows(only_a, [&](const nlohmann::json& t) { return t.is_array(); }, std::chrono::seconds(1)));
  ASSERT_TRUE(TableShows(only_b, [&](const nlohmann::json& t) { return t.is_array(); }, std::chrono::seconds(1)));

  const std::string name = "Player_" + std::to_string(id);
  ASSERT_EQ(a.Get("/api/UserProfile/SetHighScore/777", bearer).Status, 200);
  const auto seen_by_b = TableShows(only_b, [&](const nlohmann::json& t) { return HasRow(t, id, name, 777); }, std::chrono::seconds(1));
  EXPECT_TRUE(seen_by_b) << "B still serves a table without A's score after one second";

  ASSERT_EQ(b.Get("/api/UserProfile/SetName/Second%20Wind", bearer).Status, 200);
  const auto seen_by_a = TableShows(only_a, [&](const nlohmann::json& t) { return HasRow(t, id, "Second Wind", 777); }, std::chrono::seconds(1));
  EXPECT_TRUE(seen_by_a) << "A still serves the old name after one second";

  // Through the port that spreads requests over both, every read shows the same table.
  HttpsClient spread(certificates.CaFile.string(), both);
  for (int i = 0; i < 6; ++i) {
    const auto answer = spread.Get("/api/HighScore");
    ASSERT_EQ(answer.Status, 200);
    EXPECT_TRUE(HasRow(nlohmann::json::parse(answer.Body), id, "Second Wind", 777)) << answer.Body;
  }
}

}  // namespace
