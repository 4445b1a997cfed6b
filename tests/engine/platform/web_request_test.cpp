// Web requests against HTTPS servers on 127.0.0.1 that the tests start themselves, with
// certificates from a CA made for the run. No other address is ever contacted.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/app/headless_runner.h"
#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/platform/web_request.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "tests/support/https_test_server.h"

namespace {

using namespace engine;
using namespace engine::testing;
using engine::testing::HttpsTestServer;
using engine::testing::TestCa;

// Polls until the request ends; the bound only keeps a broken test from hanging.
void RunToEnd(WebClient& client, WebRequest& request, std::vector<float>* progress = nullptr) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!request.IsDone() && std::chrono::steady_clock::now() < give_up) {
    client.Poll(10);
    if (progress) progress->push_back(request.DownloadProgress());
  }
}

class WebRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ca_ = new TestCa();
    server_ = new HttpsTestServer(ca_->Issue({"IP:127.0.0.1", "DNS:localhost"}));
  }
  static void TearDownTestSuite() {
    delete server_;
    delete ca_;
  }
  std::shared_ptr<WebRequest> Trusted(std::shared_ptr<WebRequest> r) {
    r->SetExtraCaFile(ca_->PemFile());
    r->SetTimeout(10);
    return r;
  }
  static TestCa* ca_;
  static HttpsTestServer* server_;
  WebClient client_;
};
TestCa* WebRequestTest::ca_ = nullptr;
HttpsTestServer* WebRequestTest::server_ = nullptr;

TEST_F(WebRequestTest, GetFromATrustedServerGivesStatusHeadersAndBody) {
  auto r = Trusted(WebRequest::Get(server_->Url("/hello")));
  r->Send(client_);
  RunToEnd(client_, *r);
  ASSERT_EQ(r->Result(), WebResult::SUCCESS) << r->Error();
  EXPECT_EQ(r->StatusCode(), 200);
  EXPECT_EQ(r->Body(), "hello");
  EXPECT_EQ(r->ResponseHeader("x-test"), "yes");  // names compare without case
  EXPECT_EQ(r->ResponseHeader("Content-Type"), "text/plain");
  EXPECT_EQ(r->ExpectedBytes(), 5);
  EXPECT_EQ(r->DownloadProgress(), 1.0f);
  EXPECT_TRUE(r->Error().empty());
}

TEST_F(WebRequestTest, ClientWideExtraCaIsUsedByEveryRequest) {
  client_.SetExtraCaFile(ca_->PemFile());
  auto r = WebRequest::Get(server_->Url("/hello"));
  r->SetTimeout(10);
  r->Send(client_);
  RunToEnd(client_, *r);
  EXPECT_EQ(r->Result(), WebResult::SUCCESS) << r->Error();
}

// curl caches the trusted roots between transfers of a client: one request's extra CA must not
// stay trusted for the next request that names none.
TEST_F(WebRequestTest, ARequestsExtraCaDoesNotLeakIntoLaterRequests) {
  auto trusted = Trusted(WebRequest::Get(server_->Url("/hello")));
  trusted->Send(client_);
  RunToEnd(client_, *trusted);
  ASSERT_EQ(trusted->Result(), WebResult::SUCCESS) << trusted->Error();
  auto plain = WebRequest::Get(server_->Url("/hello"));
  plain->SetTimeout(10);
  plain->Send(client_);
  RunToEnd(client_, *plain);
  EXPECT_EQ(plain->Failure(), NetworkFailure::TLS) << plain->Error();
}

TEST_F(WebRequestTest, HeadGivesHeadersWithoutBody) {
  auto r = Trusted(WebRequest::Head(server_->Url("/hello")));
  r->Send(client_);
  RunToEnd(client_, *r);
  ASSERT_EQ(r->Result(), WebResult::SUCCESS) << r->Error();
  EXPECT_EQ(r->ResponseHeader("Content-Length"), "5");
  EXPECT_EQ(r->ResponseHeader("X-Test"), "yes");
  EXPECT_TRUE(r->Body().empty());
  EXPECT_EQ(server_->Seen().back(), "HEAD /hello");
}

TEST_F(WebRequestTest, PostSendsHeadersAndBody) {
  auto r = Trusted(WebRequest::Post(server_->Url("/echo"), "{\"Id\":42}", "application/json"));
  r->SetHeader("SettingsVersion", "7");
  r->SetHeader("Authorization", "Bearer abc");
  r->SetHeader("settingsversion", "8");  // replaces the header of the same name
  r->Send(client_);
  RunToEnd(client_, *r);
  ASSERT_EQ(r->Result(), WebResult::SUCCESS) << r->Error();
  auto echo = nlohmann::json::parse(r->Body());
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(echo["body"], "{\"Id\":42}");
  EXPECT_EQ(echo["headers"]["content-type"], "application/json");
  EXPECT_EQ(echo["headers"]["settingsversion"], "8");
  EXPECT_EQ(echo["headers"]["authorization"], "Bearer abc");
}

TEST_F(WebRequestTest, PostWithAnEmptyBodySendsNoBytes) {
  auto r = Trusted(WebRequest::Post(server_->Url("/echo"), "", "application/x-www-form-urlencoded"));
  r->Send(client_);
  RunToEnd(client_, *r);
  ASSERT_EQ(r->Result(), WebResult::SUCCESS) << r->Error();
  auto echo = nlohmann::json::parse(r->Body());
  EXPECT_EQ(echo["body"], "");
  EXPECT_EQ(echo["headers"]["content-length"], "0");
  EXPECT_EQ(echo["headers"]["content-type"], "application/x-www-form-urlencoded");
}

TEST_F(WebRequestTest, NotFoundIsAnHttpErrorNotANetworkError) {
  auto r = Trusted(WebRequest::Get(server_->Url("/nothing-here")));
  r->Send(client_);
  RunToEnd(client_, *r);
  EXPECT_EQ(r->Result(), WebResult::HTTP_ERROR);
  EXPECT_TRUE(r->IsHttpError());
  EXPECT_FALSE(r->IsNetworkError());
  EXPECT_EQ(r->StatusCode(), 404);
  EXPECT_EQ(r->Error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(r->Failure(), NetworkFailure::NONE);
}

TEST_F(WebRequestTest, ProgressIsReportedForALargeBody) {
  auto r = Trusted(WebRequest::Get(server_->Url("/large")));
  r->Send(client_);
  std::vector<float> progress;
  RunToEnd(client_, *r, &progress);
  ASSERT_EQ(r->Result(), WebResult::SUCCESS) << r->Error();
  EXPECT_EQ(r->Body().size(), size_t(4) << 20);
  EXPECT_EQ(r->ExpectedBytes(), int64_t(4) << 20);
  bool partway = false;
  for (size_t i = 0; i < progress.size(); ++i) {
    partway = partway || (progress[i] > 0.0f && progress[i] < 1.0f);
    if (i > 0) {
      EXPECT_GE(progress[i], progress[i - 1]) << "progress went back at poll " << i;
    }
  }
  EXPECT_TRUE(partway) << "no progress between 0 and 1 was seen";
  EXPECT_EQ(progress.back(), 1.0f);
}

TEST_F(WebRequestTest, AbortStopsATransfer) {
  auto r = Trusted(WebRequest::Get(server_->Url("/slow")));
  r->Send(client_);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (r->DownloadedBytes() < 4096 && !r->IsDone() && std::chrono::steady_clock::now() < give_up) client_.Poll(10);
  ASSERT_FALSE(r->IsDone()) << r->Error();
  r->Abort();
  EXPECT_TRUE(r->IsDone());
  EXPECT_EQ(r->Result(), WebResult::ABORTED);
  EXPECT_EQ(client_.Running(), 0u);
  int64_t got = r->DownloadedBytes();
  EXPECT_LT(got, 10000000);
  // Nothing more arrives, and the server sees the client go.
  while (!server_->SlowClientLeft() && std::chrono::steady_clock::now() < give_up) client_.Poll(10);
  EXPECT_TRUE(server_->SlowClientLeft());
  EXPECT_EQ(r->DownloadedBytes(), got);
}

TEST_F(WebRequestTest, AbortBeforeSendEndsItWithoutContactingTheServer) {
  auto r = Trusted(WebRequest::Get(server_->Url("/never")));
  r->Abort();
  r->Send(client_);
  EXPECT_EQ(r->Result(), WebResult::ABORTED);
  EXPECT_EQ(client_.Running(), 0u);
}

TEST_F(WebRequestTest, AnswerOverTheBodyLimitFails) {
  auto r = Trusted(WebRequest::Get(server_->Url("/large")));
  r->SetMaxBodyBytes(100000);
  r->Send(client_);
  RunToEnd(client_, *r);
  EXPECT_EQ(r->Result(), WebResult::NETWORK_ERROR);
  EXPECT_EQ(r->Failure(), NetworkFailure::OTHER);
  EXPECT_LE(r->Body().size(), 100000u);
}

// Answers over the body limit fail with a text that says so, without holding more than the limit:
// at once when the Content-Length says so, when the limit is passed otherwise.
TEST_F(WebRequestTest, AnswersOverTheirLimitFailSayingSoWithBoundedMemory) {
  const int64_t mib = int64_t(1) << 20;
  struct Case {
    const char* name;
    std::string path;
    int64_t limit;  // 0: the default
    bool to_file;
    std::string error;
    int64_t most_received;
  };
  std::vector<Case> cases = {
      {"announced over the default in memory", "/bytes/" + std::to_string(17 * mib), 0, false,
       "The answer of 17825792 bytes is larger than the limit of 16777216 bytes", 0},
      {"announced over the default of a download", "/bytes/" + std::to_string(64 * mib + 1), 0, true,
       "The answer of 67108865 bytes is larger than the limit of 67108864 bytes", 0},
      {"announced over the caller's limit", "/bytes/" + std::to_string(mib + 1), mib, false,
       "The answer of 1048577 bytes is larger than the limit of 1048576 bytes", 0},
      {"unannounced, passing the caller's limit", "/unannounced/" + std::to_string(3 * mib), mib, false,
       "The answer is larger than the limit of 1048576 bytes", mib},
      {"unannounced download passing the caller's limit", "/unannounced/" + std::to_string(3 * mib), mib, true,
       "The answer is larger than the limit of 1048576 bytes", mib},
  };
  std::string tmpl = (std::filesystem::temp_directory_path() / "brannoc-web-XXXXXX").string();
  const std::string dir = mkdtemp(tmpl.data());
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Trusted(WebRequest::Get(server_->Url(c.path)));
    if (c.limit) r->SetMaxBodyBytes(c.limit);
    if (c.to_file) r->SetDownloadFile(dir + "/download");
    r->Send(client_);
    RunToEnd(client_, *r);
    EXPECT_EQ(r->Result(), WebResult::NETWORK_ERROR);
    EXPECT_EQ(r->Failure(), NetworkFailure::OTHER);
    EXPECT_EQ(r->Error(), c.error);
    EXPECT_LE(r->DownloadedBytes(), c.most_received);
    EXPECT_LE(int64_t(r->Body().capacity()), std::max<int64_t>(c.most_received, 64));
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a failed download leaves no file";
  }
  std::filesystem::remove_all(dir);
}

TEST_F(WebRequestTest, AnAnswerAsLargeAsTheLimitArrivesWhole) {
  auto r = Trusted(WebRequest::Get(server_->Url("/unannounced/1048576")));
  r->SetMaxBodyBytes(1048576);
  r->Send(client_);
  RunToEnd(client_, *r);
  ASSERT_EQ(r->Result(), WebResult::SUCCESS) << r->Error();
  EXPECT_EQ(r->Body(), std::string(1048576, 'b'));
}

TEST(WebRequestLimits, NonsenseLimitsAreRefusedAndTheDefaultsStay) {
  LogCapture log;
  auto r = WebRequest::Get("https://127.0.0.1/");
  r->SetTimeout(0);
  r->SetTimeout(-1);
  r->SetTimeout(std::numeric_limits<float>::quiet_NaN());
  r->SetMaxBodyBytes(0);
  EXPECT_EQ(log.Lines(LogLevel::WARNING).size(), 4u);
  EXPECT_EQ(log.Lines(LogLevel::WARNING)[0],
            "Time-out of the request to https://127.0.0.1/ not changed: 0 is not a positive number of seconds");
  EXPECT_EQ(log.Lines(LogLevel::WARNING)[3],
            "Body limit of the request to https://127.0.0.1/ not changed: 0 is not a positive number of bytes");
}

// The body goes to a temporary file beside the destination; the destination keeps its old
// contents until the complete download is kept, and the body is never held in memory.
TEST_F(WebRequestTest, ADownloadToAFileAppearsOnlyWhenCompleteAndKept) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "brannoc-web-XXXXXX").string();
  const std::string dir = mkdtemp(tmpl.data());
  const std::string dest = dir + "/bundles/pack1";
  ASSERT_TRUE(MakeDirectories(dir + "/bundles"));
  ASSERT_EQ(WriteFileAtomic(dest, "old"), "");
  auto r = Trusted(WebRequest::Get(server_->Url("/large")));
  r->SetDownloadFile(dest);
  r->Send(client_);
  bool saw_temporary = false;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!r->IsDone() && std::chrono::steady_clock::now() < give_up) {
    client_.Poll(10);
    ASSERT_EQ(ReadFile(dest), "old");
    ASSERT_TRUE(r->Body().empty());
    for (auto& e : fs::directory_iterator(dir + "/bundles"))
      saw_temporary = saw_temporary || (e.path().filename().string().rfind(".pack1.", 0) == 0 && fs::file_size(e) > 0);
  }
  ASSERT_EQ(r->Result(), WebResult::SUCCESS) << r->Error();
  EXPECT_TRUE(saw_temporary) << "the body was not streamed to a temporary file";
  EXPECT_TRUE(r->Body().empty());
  EXPECT_EQ(r->DownloadedBytes(), int64_t(4) << 20);
  ASSERT_FALSE(r->DownloadedFile().empty());
  EXPECT_EQ(fs::path(r->DownloadedFile()).parent_path(), fs::path(dir + "/bundles"));
  EXPECT_EQ(fs::file_size(r->DownloadedFile()), size_t(4) << 20);
  EXPECT_EQ(ReadFile(dest), "old");
  ASSERT_EQ(r->KeepDownload(), "");
  EXPECT_EQ(ReadFile(dest), std::string(size_t(4) << 20, 'x'));
  EXPECT_EQ(fs::status(dest).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir + "/bundles")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"pack1"});
  EXPECT_NE(r->KeepDownload(), "") << "kept once";
  fs::remove_all(dir);
}

// However a download ends short of being kept, the destination keeps its old contents and no
// temporary file stays behind; an error answer's text is still readable.
TEST_F(WebRequestTest, ADownloadThatIsNotKeptLeavesNothingBehind) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "brannoc-web-XXXXXX").string();
  const std::string dir = mkdtemp(tmpl.data());
  const std::string dest = dir + "/pack1";
  struct Case {
    const char* name;
    std::string path;
    std::function<void(std::shared_ptr<WebRequest>&)> end;
    WebResult result;
  };
  std::vector<Case> cases = {
      {"an error answer", "/missing", [&](auto& r) { RunToEnd(client_, *r); }, WebResult::HTTP_ERROR},
      {"aborted half-way", "/slow",
       [&](auto& r) {
         while (r->DownloadedBytes() < 4096 && !r->IsDone()) client_.Poll(10);
         r->Abort();
       },
       WebResult::ABORTED},
      {"complete but never kept", "/hello",
       [&](auto& r) {
         RunToEnd(client_, *r);
         EXPECT_TRUE(fs::exists(r->DownloadedFile()));
         r.reset();
       },
       WebResult::SUCCESS},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(WriteFileAtomic(dest, "old"), "");
    auto r = Trusted(WebRequest::Get(server_->Url(c.path)));
    r->SetDownloadFile(dest);
    r->Send(client_);
    c.end(r);
    if (r) {
      EXPECT_EQ(r->Result(), c.result) << r->Error();
      EXPECT_TRUE(r->DownloadedFile().empty());
      EXPECT_NE(r->KeepDownload(), "");
      if (c.result == WebResult::HTTP_ERROR) {
        EXPECT_EQ(r->Body(), "not here");
      }
    }
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"pack1"});
    EXPECT_EQ(ReadFile(dest), "old");
  }
  fs::remove_all(dir);
}

// Certificates the client must refuse: each fails as a TLS network error.
TEST(WebRequestTls, UntrustedOrMisnamedCertificatesFailAsNetworkErrors) {
  TestCa trusted;
  TestCa stranger("Some Other CA");
  struct Case {
    const char* name;
    TestCa& issuer;
    std::vector<std::string> names;
    bool add_trusted_ca;
  };
  std::vector<Case> cases = {
      {"issued by a CA the client does not trust", stranger, {"IP:127.0.0.1", "DNS:localhost"}, true},
      {"issued by the test CA but only the system roots are trusted", trusted, {"IP:127.0.0.1"}, false},
      {"trusted CA, but for another host name", trusted, {"DNS:wrong.example"}, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpsTestServer server(c.issuer.Issue(c.names));
    WebClient client;
    auto r = WebRequest::Get(server.Url("/hello"));
    if (c.add_trusted_ca) r->SetExtraCaFile(trusted.PemFile());
    r->SetTimeout(10);
    r->Send(client);
    RunToEnd(client, *r);
    EXPECT_EQ(r->Result(), WebResult::NETWORK_ERROR);
    EXPECT_EQ(r->Failure(), NetworkFailure::TLS) << r->Error();
    EXPECT_FALSE(r->Error().empty());
    EXPECT_TRUE(r->Body().empty());
  }
}

TEST(WebRequestNetwork, ServerThatNeverAnswersTimesOut) {
  engine::testing::SilentServer silent;
  WebClient client;
  auto r = WebRequest::Get("https://127.0.0.1:" + std::to_string(silent.Port()) + "/");
  r->SetTimeout(1);
  r->Send(client);
  RunToEnd(client, *r);
  EXPECT_EQ(r->Result(), WebResult::NETWORK_ERROR);
  EXPECT_EQ(r->Failure(), NetworkFailure::TIMEOUT) << r->Error();
}

// A request without a time-out of its own has the default one, counted on the client's clock:
// the wall clock does not decide it.
TEST(WebRequestNetwork, AServerThatNeverAnswersTimesOutByDefault) {
  engine::testing::SilentServer silent;
  WebClient client;
  double now = 100;
  client.SetClock([&] { return now; });
  auto r = WebRequest::Get("https://127.0.0.1:" + std::to_string(silent.Port()) + "/");
  r->Send(client);
  for (double t : {100.0, 110.0, 129.9}) {
    now = t;
    client.Poll(5);
    ASSERT_FALSE(r->IsDone()) << "at " << t << ": " << r->Error();
  }
  now = 130;
  client.Poll();
  EXPECT_EQ(r->Result(), WebResult::NETWORK_ERROR);
  EXPECT_EQ(r->Failure(), NetworkFailure::TIMEOUT);
  EXPECT_EQ(r->Error(), "No answer within 30 s");
  EXPECT_EQ(client.Running(), 0u);
}

// A client that does not wait (windowed runs): a poll moves transfers on and returns, so a
// request to a server that takes 200 ms is still running after it, and ends on a later poll.
TEST_F(WebRequestTest, APollThatDoesNotWaitLeavesASlowAnswerForALaterPoll) {
  auto r = Trusted(WebRequest::Get(server_->Url("/delay/200")));
  r->Send(client_);
  client_.Poll();
  EXPECT_FALSE(r->IsDone()) << r->Error();
  RunToEnd(client_, *r);
  EXPECT_EQ(r->Result(), WebResult::SUCCESS) << r->Error();
  EXPECT_EQ(r->Body(), "late");
}

// A client that waits (headless runs): one poll ends every request sent before it that is
// answered within its time-out, together; one that is not answered in time has its transfer
// stopped and ends as a time-out when the client's clock reaches its deadline.
TEST_F(WebRequestTest, AWaitingPollTakesEveryAnswerWithinItsTimeOut) {
  engine::testing::SilentServer silent;
  double now = 5;
  client_.SetClock([&] { return now; });
  client_.SetWaitEachPoll(true);
  auto late = Trusted(WebRequest::Get(server_->Url("/delay/200")));
  auto quick = Trusted(WebRequest::Get(server_->Url("/hello")));
  auto never = WebRequest::Get("https://127.0.0.1:" + std::to_string(silent.Port()) + "/");
  never->SetTimeout(0.5f);
  for (auto* r : {&late, &quick, &never}) (*r)->Send(client_);
  client_.Poll();
  EXPECT_EQ(late->Result(), WebResult::SUCCESS) << late->Error();
  EXPECT_EQ(late->Body(), "late");
  EXPECT_EQ(quick->Result(), WebResult::SUCCESS) << quick->Error();
  EXPECT_FALSE(never->IsDone()) << never->Error();
  EXPECT_EQ(client_.Running(), 1u);
  for (double t : {5.0, 5.25, 5.49}) {
    now = t;
    client_.Poll();
    ASSERT_FALSE(never->IsDone()) << "at " << t << ": " << never->Error();
  }
  now = 5.5;
  client_.Poll();
  EXPECT_EQ(never->Result(), WebResult::NETWORK_ERROR);
  EXPECT_EQ(never->Failure(), NetworkFailure::TIMEOUT);
  EXPECT_EQ(never->Error(), "No answer within 0.5 s");
  EXPECT_EQ(client_.Running(), 0u);
}

// A request whose wait ran out can still be aborted before its deadline, or by the client's end.
TEST(WebRequestNetwork, ARequestWaitingForItsDeadlineCanBeAborted) {
  engine::testing::SilentServer silent;
  const std::string url = "https://127.0.0.1:" + std::to_string(silent.Port()) + "/";
  double now = 0;
  auto aborted = WebRequest::Get(url);
  auto left = WebRequest::Get(url);
  {
    WebClient client;
    client.SetClock([&] { return now; });
    client.SetWaitEachPoll(true);
    for (auto* r : {&aborted, &left}) {
      (*r)->SetTimeout(0.2f);
      (*r)->Send(client);
    }
    client.Poll();
    ASSERT_EQ(client.Running(), 2u);
    aborted->Abort();
    EXPECT_EQ(aborted->Result(), WebResult::ABORTED);
    EXPECT_EQ(client.Running(), 1u);
    now = 1;
    client.Poll();
    EXPECT_EQ(aborted->Result(), WebResult::ABORTED) << "an aborted request stays aborted";
    EXPECT_EQ(left->Failure(), NetworkFailure::TIMEOUT);

    left = WebRequest::Get(url);
    left->SetTimeout(0.2f);
    left->Send(client);
    client.Poll();
    ASSERT_FALSE(left->IsDone());
  }
  EXPECT_EQ(left->Result(), WebResult::ABORTED);
}

TEST(WebRequestNetwork, NothingListeningIsNoConnection) {
  WebClient client;
  auto r = WebRequest::Get("https://127.0.0.1:" + std::to_string(engine::testing::ClosedPort()) + "/");
  r->SetTimeout(5);
  r->Send(client);
  RunToEnd(client, *r);
  EXPECT_EQ(r->Result(), WebResult::NETWORK_ERROR);
  EXPECT_EQ(r->Failure(), NetworkFailure::NO_CONNECTION) << r->Error();
}

TEST(WebRequestNetwork, OnlyHttpAndHttpsAddressesAreFetched) {
  WebClient client;
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "not an address"}) {
    auto r = WebRequest::Get(url);
    r->Send(client);
    EXPECT_EQ(r->Result(), WebResult::NETWORK_ERROR) << url;
    EXPECT_EQ(r->Failure(), NetworkFailure::OTHER) << url;
  }
}

// A routine awaits a request sent on the running app's client, which the frame loop advances.
class Fetcher : public Component {
  BRANNOC_COMPONENT(Fetcher)
 public:
  std::string url, ca_file, body;
  WebResult result = WebResult::IN_PROGRESS;
  uint64_t resumed_frame = 0;
  Routine Fetch() {
    auto r = WebRequest::Get(url);
    r->SetExtraCaFile(ca_file);
    r->SetTimeout(10);
    r->Send();
    co_await r->Wait();
    result = r->Result();
    body = r->Body();
    resumed_frame = Time::FrameCount();
  }
};
BRANNOC_REGISTER_COMPONENT(Fetcher) {}

TEST_F(WebRequestTest, RoutineAwaitsARequestAdvancedByTheFrameLoop) {
  HeadlessRunner run;
  Object* o = Object::Create("Fetcher");
  auto* f = o->AddComponent<Fetcher>();
  f->url = server_->Url("/hello");
  f->ca_file = ca_->PemFile();
  f->StartRoutine(f->Fetch());
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (f->result == WebResult::IN_PROGRESS && std::chrono::steady_clock::now() < give_up) {
    run.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(f->result, WebResult::SUCCESS);
  EXPECT_EQ(f->body, "hello");
  EXPECT_GT(f->resumed_frame, 0u);
}

// A routine that waits for a request to a server that never answers and notes the frame it
// resumed at.
class Waiter : public Component {
  BRANNOC_COMPONENT(Waiter)
 public:
  std::string url;
  float timeout = 0;  // 0: the default
  uint64_t ended_frame = 0;
  std::string error;
  Routine Wait() {
    auto r = WebRequest::Get(url);
    if (timeout > 0) r->SetTimeout(timeout);
    r->Send();
    co_await r->Wait();
    ended_frame = Time::FrameCount();
    error = r->Error();
  }
};
BRANNOC_REGISTER_COMPONENT(Waiter) {}

// In a headless run the time-out counts in frames of the run's clock: a request sent at the start
// ends at the first frame that begins at or after its time-out, however fast the frames run.
TEST(WebRequestHeadless, ATimeOutEndsARequestAtTheSameFrameOnEveryRun) {
  engine::testing::SilentServer silent;
  struct Case {
    const char* name;
    float timeout;
    int pause_ms;  // wall-clock time between frames
    uint64_t frame;
  };
  std::vector<Case> cases = {
      {"1 s, frames as fast as they go", 1, 0, 61},
      {"1 s, frames paced slower than real time", 1, 3, 61},
      {"the default 30 s", 0, 0, 1801},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRunner run;
    auto* w = Object::Create("Waiter")->AddComponent<Waiter>();
    w->url = "https://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    w->timeout = c.timeout;
    w->StartRoutine(w->Wait());  // sent now, before the first frame (run time 0)
    for (uint64_t frame = 1; frame < c.frame; ++frame) {
      run.Step();
      if (c.pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(c.pause_ms));
      ASSERT_EQ(w->ended_frame, 0u) << "ended at frame " << frame << ": " << w->error;
    }
    run.Step();
    EXPECT_EQ(w->ended_frame, c.frame);
    EXPECT_EQ(w->error, c.timeout > 0 ? "No answer within 1 s" : "No answer within 30 s");
  }
}

// A routine that sends one request after `send_after` frames and notes the frames it was sent and
// ended at; `busy_ms` keeps each frame's update busy that long (a loaded main loop).
class LateFetch : public Component {
  BRANNOC_COMPONENT(LateFetch)
 public:
  std::string url, ca_file;
  float timeout = 1;
  int send_after = 0;
  int busy_ms = 0;
  uint64_t sent_frame = 0, ended_frame = 0;
  WebResult result = WebResult::IN_PROGRESS;
  std::string body, error;
  void Update() override {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_ms);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  Routine Fetch() {
    for (int i = 0; i < send_after; ++i) co_await NextFrame();
    auto r = WebRequest::Get(url);
    r->SetExtraCaFile(ca_file);
    r->SetTimeout(timeout);
    sent_frame = Time::FrameCount();
    r->Send();
    co_await r->Wait();
    ended_frame = Time::FrameCount();
    result = r->Result();
    body = r->Body();
    error = r->Error();
  }
};
BRANNOC_REGISTER_COMPONENT(LateFetch) {}

// Headless runs against a server that takes real time to answer: the frame a request ends at,
// and how it ends, depend only on whether the server answered within the time-out, never on how
// fast the frames run. Each case runs three times.
class HeadlessWebRequestTest : public WebRequestTest {
 protected:
  struct Case {
    const char* name;
    int send_after;  // frames before the request is sent
    int pause_ms;    // wall-clock time between frames
    int busy_ms;     // wall-clock time each frame's update takes
  };
  static std::vector<Case> Cases() {
    return {
        {"frames as fast as they go", 0, 0, 0},
        {"sent at frame 10", 10, 0, 0},
        {"frames paced at 30 ms, slower than the server", 0, 30, 0},
        {"a main loop busy for 20 ms each frame, sent at frame 10", 10, 0, 20},
    };
  }
  // Runs frames until the request has ended (or `frames` have run); the fetcher says when.
  LateFetch* Run(HeadlessRunner& run, const Case& c, const std::string& path, float timeout, uint64_t frames) {
    auto* f = Object::Create("LateFetch")->AddComponent<LateFetch>();
    f->url = server_->Url(path);
    f->ca_file = ca_->PemFile();
    f->timeout = timeout;
    f->send_after = c.send_after;
    f->busy_ms = c.busy_ms;
    f->StartRoutine(f->Fetch());
    for (uint64_t frame = 1; frame <= frames && f->ended_frame == 0; ++frame) {
      run.Step();
      if (c.pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(c.pause_ms));
    }
    return f;
  }
};

TEST_F(HeadlessWebRequestTest, AnAnswerWithinTheTimeOutArrivesAtTheFrameAfterItWasSent) {
  for (auto& c : Cases()) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(repeat + 1));
      HeadlessRunner run;
      // 200 ms of real time is 12 frames at 1/60 s, and hundreds of frames as fast as they go.
      LateFetch* f = Run(run, c, "/delay/200", 1, 200);
      EXPECT_EQ(f->sent_frame, uint64_t(c.send_after));
      EXPECT_EQ(f->ended_frame, uint64_t(c.send_after) + 1);
      EXPECT_EQ(f->result, WebResult::SUCCESS) << f->error;
      EXPECT_EQ(f->body, "late");
    }
  }
}

// An answer that comes after the time-out is never taken, even when the frames run so slowly
// that it has arrived before the run's clock reaches the time-out.
TEST_F(HeadlessWebRequestTest, AnAnswerAfterTheTimeOutEndsItAtTheTimeOutFrame) {
  for (auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    HeadlessRunner run;
    LateFetch* f = Run(run, c, "/delay/1300", 1, 200);
    // Sent during frame N (0: before the first), at run time N/60 s; frame M begins at (M-1)/60 s,
    // so the first frame that begins 1 s or more after the sending is N + 61.
    EXPECT_EQ(f->ended_frame, uint64_t(c.send_after) + 61);
    EXPECT_EQ(f->result, WebResult::NETWORK_ERROR);
    EXPECT_EQ(f->error, "No answer within 1 s");
  }
}

TEST(PercentEncoding, EncodesEverythingButUnreservedCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (auto c : std::vector<Case>{
           {"", ""},
           {"AZaz09-._~", "AZaz09-._~"},
           {"a b", "a%20b"},
           {"a/b?c#d", "a%2Fb%3Fc%23d"},
           {"100%", "100%25"},
           {"Иван", "%D0%98%D0%B2%D0%B0%D0%BD"},
           {"+&=:@!$'()*,;", "%2B%26%3D%3A%40%21%24%27%28%29%2A%2C%3B"},
       })
    EXPECT_EQ(PercentEncodePathSegment(c.in), c.out) << c.in;
}

}  // namespace
