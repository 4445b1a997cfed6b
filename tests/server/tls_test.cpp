// The server over real TLS on loopback: calls answered through libcurl, keep-alive, the log line,
// the request limits, slow and idle clients dropped, and the cap on connections per address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <sstream>
#include <thread>

#include <openssl/ssl.h>

#include "https_client.h"
#include "server/server_app.h"
#include "server_fixture.h"

namespace {

using namespace Brannoc::Server;
using Brannoc::Server::Testing::HttpsClient;

class TlsServerTest : public ::testing::Test, public Brannoc::Server::Testing::ServerFolders {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    ServerOptions o;
    o.ListenAddress = "127.0.0.1";
    o.ListenPort = 0;
    o.Db = database.Url();
    o.Content = content.string();
    o.Bundles = bundles.string();
    o.SecretFile = secret.string();
    o.SettingsVersion = 7;
    o.Dev = true;
    o.RequestTimeout = std::chrono::milliseconds(1000);
    o.MaxConnectionsPerAddress = 4;
    o.Threads = 2;
    std::ostringstream out;
    app_ = std::make_unique<ServerApp>(o, EachLine([this](const std::string& line) {
      std::lock_guard lock(log_mutex_);
      log_.push_back(line);
    }), out);
    start_output_ = out.str();
    ca_ = (temp.Path() / "brannoc-dev-ca.pem").string();
    thread_ = std::thread([this] { app_->Run(); });
  }
  void TearDown() override { StopServer(); }
  // Run returns once every request line is written: after this the log is whole.
  void StopServer() {
    if (!thread_.joinable()) return;
    app_->Stop();
    thread_.join();
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }
  int Port() const { return app_->Port(); }

  std::unique_ptr<ServerApp> app_;
  std::thread thread_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
  std::string start_output_, ca_;
};

TEST_F(TlsServerTest, StartPrintsTheAuthorityAndTheAddress) {
  EXPECT_EQ(start_output_, "brannoc-server: development certificate authority: " + ca_ + "\nbrannoc-server: listening on 127.0.0.1:" +
                              std::to_string(Port()) + "\n");
}

TEST_F(TlsServerTest, TheGamesCallsOverTlsWithKeepAlive) {
  HttpsClient client(ca_, Port());
  const auto version = client.Get("/api/admin/Settings/Version", {"SettingsVersion: 7"});
  ASSERT_EQ(version.Status, 200) << version.Error;
  EXPECT_EQ(version.Body, "7");
  EXPECT_EQ(version.NewConnections, 1);

  const auto created = client.Post("/api/UserProfile/Create", "", {"Content-Type: application/x-www-form-urlencoded"});
  ASSERT_EQ(created.Status, 200);
  EXPECT_EQ(created.NewConnections, 0);  // the same connection
  EXPECT_EQ(created.Body.substr(0, 20), R"({"Id":1,"Password":")");
  const auto token = client.Post("/api/UserProfile/GetToken", created.Body, {"Content-Type: application/json"});
  ASSERT_EQ(token.Status, 200);
  const std::string bearer = "Authorization: Bearer " + token.Body;
  EXPECT_EQ(client.Get("/api/UserProfile/SetName/Ann%20%2F%20Bo", {bearer}).Status, 200);
  EXPECT_EQ(client.Get("/api/UserProfile/SetHighScore/1234", {bearer}).Status, 200);
  const auto table = client.Get("/api/HighScore");
  EXPECT_EQ(table.Body, R"([{"Id":1,"Name":"Ann / Bo","Score":1234}])");
  EXPECT_NE(table.Headers.find("Content-Type: application/json; charset=utf-8\r\n"), std::string::npos);
  EXPECT_TRUE(client.Get("/api/GameSettings/").Body.starts_with(R"([{"name":"GeneralSettings","md5":")"));

  // The host name localhost is in the certificate too.
  EXPECT_EQ(client.Send("GET", "/api/admin/Settings/Version", {}, nullptr, "localhost").Status, 200);

  const auto head = client.Send("HEAD", "/AssetBundles/Android/general");
  EXPECT_EQ(head.Status, 200);
  EXPECT_NE(head.Headers.find("Content-Length: 20\r\n"), std::string::npos) << head.Headers;
  EXPECT_EQ(head.Body, "");
  EXPECT_EQ(client.Get("/AssetBundles/Android/general").Body, "general bundle bytes");

  // One line per request, each whole; no token and no password in any. The serving threads hand
  // their lines over in batches, so lines of different connections may come in any order.
  StopServer();
  const auto log = Log();
  const std::string password = created.Body.substr(20, 64);
  std::vector<std::string> requests;
  for (const std::string& line : log) {
    EXPECT_EQ(line.find(token.Body.substr(0, 20)), std::string::npos) << line;
    EXPECT_EQ(line.find(token.Body.substr(token.Body.rfind('.'))), std::string::npos) << line;
    EXPECT_EQ(line.find(password), std::string::npos) << line;
    if (!line.starts_with("GET ") && !line.starts_with("POST ") && !line.starts_with("HEAD ")) continue;
    // The microseconds: digits before "us "; the rest exactly as expected below.
    const std::size_t status = line.find(" 200 ");
    const std::size_t unit = line.find("us ", status);
    ASSERT_NE(status, std::string::npos) << line;
    ASSERT_NE(unit, std::string::npos) << line;
    const std::string micros = line.substr(status + 5, unit - status - 5);
    EXPECT_FALSE(micros.empty()) << line;
    EXPECT_EQ(micros.find_first_not_of("0123456789"), std::string::npos) << line;
    requests.push_back(line.substr(0, status + 5) + "N" + line.substr(unit));
  }
  std::vector<std::string> expected = {
      "GET /api/admin/Settings/Version 200 Nus SettingsVersion=7",
      "POST /api/UserProfile/Create 200 Nus SettingsVersion=- (account 1)",
      "POST /api/UserProfile/GetToken 200 Nus SettingsVersion=- (account 1)",
      "GET /api/UserProfile/SetName/Ann%20%2F%20Bo 200 Nus SettingsVersion=- (account 1)",
      "GET /api/UserProfile/SetHighScore/1234 200 Nus SettingsVersion=- (account 1)",
      "GET /api/HighScore 200 Nus SettingsVersion=-",
      "GET /api/GameSettings/ 200 Nus SettingsVersion=-",
      "GET /api/admin/Settings/Version 200 Nus SettingsVersion=-",
      "HEAD /AssetBundles/Android/general 200 Nus SettingsVersion=-",
      "GET /AssetBundles/Android/general 200 Nus SettingsVersion=-",
  };
  std::sort(requests.begin(), requests.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(requests, expected);
}

TEST_F(TlsServerTest, OversizedHeadersAndBodiesAreRefused) {
  HttpsClient client(ca_, Port());
  const auto big_header = client.Get("/api/HighScore", {"X-Padding: " + std::string(9000, 'p')});
  EXPECT_EQ(big_header.Status, 431) << big_header.Error;

  const auto created = client.Post("/api/UserProfile/Create", "");
  // A body of exactly 4096 bytes is read; one byte more is refused before it is read.
  std::string body = created.Body;
  body.resize(4096, ' ');
  EXPECT_EQ(client.Post("/api/UserProfile/GetToken", body).Status, 200);
  body += ' ';
  EXPECT_EQ(client.Post("/api/UserProfile/GetToken", body).Status, 413);
  EXPECT_EQ(client.Get("/api/HighScore").Status, 200);  // the server goes on
}

// A raw TLS connection, for clients that misbehave in ways libcurl will not.
class RawTls {
 public:
  explicit RawTls(int port) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{20, 0};  // a safety net only: the server's deadline is what ends these connections
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
  }
  ~RawTls() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ::close(fd_);
  }
  bool Handshake() { return connected_ && SSL_connect(ssl_) == 1; }
  bool Write(std::string_view bytes) { return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size()); }
  // Whether the server has closed the connection (or sent something) without waiting.
  bool Readable() {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  // One byte of the TCP stream itself, below TLS.
  ssize_t RecvPlain() {
    char byte;
    return ::recv(fd_, &byte, 1, 0);
  }
  // What arrives until the server closes.
  std::string ReadAll() {
    std::string out;
    char buffer[4096];
    for (;;) {
      const int n = SSL_read(ssl_, buffer, sizeof buffer);
      if (n <= 0) return out;
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  int fd_ = -1;
  bool connected_ = false;
};

TEST_F(TlsServerTest, ASlowClientIsDroppedBeforeItsRequestIsWhole) {
  RawTls slow(Port());
  ASSERT_TRUE(slow.Handshake());
  // 100 ms a byte: the whole request would take far longer than the server's 1 s deadline.
  const std::string request = "GET /api/HighScore HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(40, 's') + "\r\n\r\n";
  std::size_t sent = 0;
  while (sent < request.size() && !slow.Readable()) {
    if (!slow.Write(request.substr(sent, 1))) break;
    ++sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LT(sent, request.size());
  EXPECT_EQ(slow.ReadAll(), "");  // closed, not answered
}

TEST_F(TlsServerTest, AnIdleConnectionIsDropped) {
  RawTls idle(Port());
  ASSERT_TRUE(idle.Handshake());
  EXPECT_EQ(idle.ReadAll(), "");
  // A client that never starts the handshake is dropped too: recv sees the end of the stream (0),
  // not the 20 s safety net (-1).
  RawTls silent(Port());
  EXPECT_EQ(silent.RecvPlain(), 0);
}

TEST_F(TlsServerTest, RequestLineAndHeadersTogetherAreHeldTo8KiB) {
  // A long request line and long fields: each alone is under 8 KiB, together they are not.
  auto request = [](std::size_t size) {
    const std::string start = "GET /api/admin/Settings/Version?" + std::string(4000, 'q') + " HTTP/1.1\r\nHost: a\r\nConnection: close\r\nX-Pad: ";
    return start + std::string(size - start.size() - 4, 'p') + "\r\n\r\n";
  };
  for (const auto& [size, status] : {std::pair{std::size_t{8192}, "HTTP/1.1 200 OK\r\n"}, {std::size_t{8193}, "HTTP/1.1 431 Request Header Fields Too Large\r\n"}}) {
    RawTls client(Port());
    ASSERT_TRUE(client.Handshake());
    ASSERT_TRUE(client.Write(request(size)));
    EXPECT_TRUE(client.ReadAll().starts_with(status)) << size;
  }
}

TEST_F(TlsServerTest, ConnectionsFromOneAddressAreCapped) {
  std::vector<std::unique_ptr<RawTls>> open;
  for (int i = 0; i < 4; ++i) {
    open.push_back(std::make_unique<RawTls>(Port()));
    ASSERT_TRUE(open.back()->Handshake()) << i;
  }
  RawTls fifth(Port());
  EXPECT_FALSE(fifth.Handshake());
  // Once one closes, a new connection is served again (the server may take a moment to notice).
  open.pop_back();
  bool served = false;
  for (int attempt = 0; attempt < 100 && !served; ++attempt) {
    RawTls again(Port());
    served = again.Handshake() && again.Write("GET /api/admin/Settings/Version HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n") &&
             again.ReadAll().ends_with("\r\n\r\n7");
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(served);
}

}  // namespace
