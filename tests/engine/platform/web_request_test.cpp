// Web requests against HTTPS servers on 127.0.0.1 that the tests start themselves, with
// certificates from a CA made for the run. No other address is ever contacted.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/app/headless_runner.h"
#include "engine/platform/web_request.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "tests/support/https_test_server.h"

namespace web_request_test {

using namespace engine;
using platform_test::HttpsTestServer;
using platform_test::TestCa;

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
  platform_test::SilentServer silent;
  WebClient client;
  auto r = WebRequest::Get("https://127.0.0.1:" + std::to_string(silent.Port()) + "/");
  r->SetTimeout(1);
  r->Send(client);
  RunToEnd(client, *r);
  EXPECT_EQ(r->Result(), WebResult::NETWORK_ERROR);
  EXPECT_EQ(r->Failure(), NetworkFailure::TIMEOUT) << r->Error();
}

TEST(WebRequestNetwork, NothingListeningIsNoConnection) {
  WebClient client;
  auto r = WebRequest::Get("https://127.0.0.1:" + std::to_string(platform_test::ClosedPort()) + "/");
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

}  // namespace web_request_test
