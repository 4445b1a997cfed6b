// POST /api/Analytics/Events: a batch is stored once per id with its parameters in the game's
// order, needs no token, and anything that is not a batch is refused without storing a thing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"

namespace {

using namespace Brannoc::Server;
using Brannoc::Server::Testing::ApiFixture;

class AnalyticsApiTest : public ::testing::Test, public ApiFixture {};

const std::string kBatch =
    R"({"id":"0123456789abcdef0123456789abcdef","events":[)"
    R"({"time":"2026-12-24T21:15:45.120Z","name":"level_start","params":{"level":4,"world":1}},)"
    R"({"time":"2026-12-24T21:15:58.020Z","name":"level_finish","params":{"world":1,"level":4,"result":"finished","time":12,"progress":100}}]})";

TEST_F(AnalyticsApiTest, ABatchIsStoredOnceWithItsParametersInOrderAndNeedsNoToken) {
  const Response first = Post("/api/Analytics/Events", kBatch);
  EXPECT_EQ(first.Status, 200);
  // The game lost the answer and sends the same batch again: answered alike, stored once.
  NowMicros += 1000000;
  const Response again = Post("/api/Analytics/Events", kBatch);
  EXPECT_EQ(again.Status, 200);
  EXPECT_NE(first.Note, again.Note);  // the log tells a repeat from a new batch

  const std::vector<AnalyticsEventRow> expected = {
      {"0123456789abcdef0123456789abcdef", 0, "2026-12-24T21:15:45.120Z", "level_start", R"({"level":4,"world":1})"},
      {"0123456789abcdef0123456789abcdef", 1, "2026-12-24T21:15:58.020Z", "level_finish",
       R"({"world":1,"level":4,"result":"finished","time":12,"progress":100})"},
  };
  EXPECT_EQ(Storage.AnalyticsEvents(100), expected);

  // Another batch is kept after the first, in its own order.
  const std::string other = R"({"id":"ffffffffffffffff0000000000000000","events":[{"time":"t","name":"rate_us","params":{"rate_result":0}}]})";
  EXPECT_EQ(Post("/api/Analytics/Events", other).Status, 200);
  const auto rows = Storage.AnalyticsEvents(100);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].BatchId, "ffffffffffffffff0000000000000000");
  EXPECT_EQ(rows[2].Params, R"({"rate_result":0})");
}

// Two game processes on one data folder, or a retry racing the first post, send one batch at the
// same moment (on PostgreSQL each over a connection of its own): it is stored once.
TEST_F(AnalyticsApiTest, OneBatchPostedFromSeveralThreadsAtOnceIsStoredOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] {
      if (Post("/api/Analytics/Events", kBatch).Status == 200) ++answered;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered.load(), 6);
  EXPECT_EQ(Storage.AnalyticsEvents(100).size(), 2u);
}

TEST_F(AnalyticsApiTest, WhatIsNotABatchIsRefusedAndNothingStored) {
  const std::string id = R"("id":"0123456789abcdef0123456789abcdef")";
  auto with_event = [&](const std::string& event) { return "{" + id + R"(,"events":[)" + event + "]}"; };
  auto with_params = [&](const std::string& params) { return with_event(R"({"time":"t","name":"level_start","params":)" + params + "}"); };
  std::string many_events = "{" + id + R"(,"events":[)";
  for (int i = 0; i < 101; ++i) many_events += std::string(i ? "," : "") + R"({"time":"t","name":"n","params":{}})";
  many_events += "]}";
  std::string many_params = "{";
  for (int i = 0; i < 17; ++i) many_params += std::string(i ? "," : "") + "\"p" + std::to_string(i) + "\":1";
  many_params += "}";

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not JSON", "level_start"},
      {"an array", "[]"},
      {"no id", R"({"events":[{"time":"t","name":"n","params":{}}]})"},
      {"a short id", R"({"id":"abc","events":[{"time":"t","name":"n","params":{}}]})"},
      {"an id with capitals", R"({"id":"0123456789ABCDEF0123","events":[{"time":"t","name":"n","params":{}}]})"},
      {"an id with a slash", R"({"id":"0123456789abcdef/../x","events":[{"time":"t","name":"n","params":{}}]})"},
      {"a numeric id", R"({"id":12345678901234567890,"events":[{"time":"t","name":"n","params":{}}]})"},
      {"no events", "{" + id + "}"},
      {"an empty batch", "{" + id + R"(,"events":[]})"},
      {"101 events", many_events},
      {"an event that is a text", with_event(R"("level_start")")},
      {"an event without a name", with_event(R"({"time":"t","params":{}})")},
      {"an event without a time", with_event(R"({"name":"n","params":{}})")},
      {"a name with a space", with_event(R"({"time":"t","name":"level start","params":{}})")},
      {"a time of 41 characters", with_event(R"({"time":")" + std::string(41, '1') + R"(","name":"n","params":{}})")},
      {"params as a list", with_params("[1,2]")},
      {"a fractional value", with_params(R"({"level":1.5})")},
      {"a boolean value", with_params(R"({"connection":true})")},
      {"a value beyond 32 bits", with_params(R"({"level":2147483648})")},
      {"a value below 32 bits", with_params(R"({"level":-2147483649})")},
      {"a text of 257 bytes", with_params(R"({"placement":")" + std::string(257, 'a') + R"("})")},
      {"17 parameters", with_params(many_params)},
      {"an empty parameter name", with_params(R"({"":1})")},
  };
  for (const auto& [what, body] : cases) EXPECT_EQ(Post("/api/Analytics/Events", body).Status, 400) << what;
  EXPECT_TRUE(Storage.AnalyticsEvents(100).empty());

  // The edges that are allowed.
  EXPECT_EQ(Post("/api/Analytics/Events", with_params(R"({"a":-2147483648,"b":2147483647,"c":")" + std::string(256, 'x') + R"("})")).Status, 200);
  EXPECT_EQ(Storage.AnalyticsEvents(100).size(), 1u);
  // Only POST.
  EXPECT_EQ(Get("/api/Analytics/Events").Status, 405);
}

}  // namespace
