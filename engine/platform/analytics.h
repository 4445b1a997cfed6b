// Analytics: named events with parameters, buffered in memory and written out in batches.
//
//   AnalyticsService& analytics = Analytics::Service();
//   analytics.Report("level_start", {{"level", 1}, {"world", 1}});   // kept in memory
//   analytics.Flush();                                                // written (and posted) now
//
// Desktop (FileAnalyticsService): a flush appends the buffered events as one batch to
// <data folder>/analytics/events.jsonl, one event a line, parameters in the order given:
//
//   {"time":"2026-12-24T21:15:45.120Z","name":"level_start","params":{"level":1,"world":1}}
//
// The batch goes in whole or not at all: the file is rewritten beside itself with the batch added
// and renamed into place, so a reader (or a process killed during a flush) never sees a cut line.
// That copies the file once per flush, which is cheap at the size a player's events reach.
//
// With a collector address (the game server's base address, ".../api/"), each flushed batch is
// also kept in analytics/outbox/ under an id of its own and posted to <collector>Analytics/Events
// as {"id":"<32 hex digits>","events":[<lines>]}, one batch at a time, oldest first. A batch
// leaves the outbox only when the collector has answered 2xx; a failed post keeps it for the next
// flush (or the next start). The collector stores a batch id once, so a post whose answer was lost
// and that is sent again is not counted twice. A batch the collector refuses as malformed (a 4xx
// other than 408 and 429) would be refused forever: it is dropped from the outbox with an error.
// Batches are cut to kMaxBatchBodyBytes, below the server's body limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/system.h"

namespace engine {

class WebRequest;
class WallClock;

using AnalyticsValue = std::variant<std::string, int32_t>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsEvent {
  std::string Time{};  // ISO 8601 in UTC, to the millisecond
  std::string Name{};
  AnalyticsParameters Parameters{};  // in insertion order
};

// The event as one line of JSON (no newline).
std::string AnalyticsEventJson(const AnalyticsEvent& event);
// "2026-12-24T21:15:45.120Z".
std::string IsoUtcTime(std::chrono::system_clock::time_point t);

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void Report(std::string name, AnalyticsParameters parameters) = 0;
  // Writes out what is buffered (and posts it where a collector is set).
  virtual void Flush() = 0;
  // The same when the app stops: written out, posted at the next start.
  virtual void FlushBeforeExit() { Flush(); }
  // Sends a record once to the collector under a fixed batch id (the same id queued twice is
  // sent once); false when there is no collector or it could not be queued.
  virtual bool Enqueue(const std::string& batch_id, const std::vector<AnalyticsEvent>& events) = 0;
  virtual bool HasCollector() const = 0;
  // Advances the posts in flight; the running app calls it every frame.
  virtual void Poll() {}
};

class FileAnalyticsService : public AnalyticsService {
 public:
  static constexpr std::size_t kMaxBatchBodyBytes = 3 * 1024;

  // folder: where events.jsonl and outbox/ go. collector: empty for none. ca_file: an extra
  // certificate authority for the collector's address (a development server), or empty.
  explicit FileAnalyticsService(std::string folder, std::string collector = {}, std::string ca_file = {});
  ~FileAnalyticsService() override;

  void Report(std::string name, AnalyticsParameters parameters) override;
  void Flush() override { Write(true); }
  void FlushBeforeExit() override { Write(false); }
  bool Enqueue(const std::string& batch_id, const std::vector<AnalyticsEvent>& events) override;
  bool HasCollector() const override { return !collector_.empty(); }
  void Poll() override;

  const std::string& Folder() const { return folder_; }
  std::string EventsPath() const { return folder_ + "/events.jsonl"; }
  std::string OutboxFolder() const { return folder_ + "/outbox"; }
  const std::vector<AnalyticsEvent>& Buffered() const { return buffer_; }
  // The ids of the batches waiting for the collector, oldest first.
  std::vector<std::string> OutboxIds() const;
  bool Posting() const { return in_flight_ != nullptr; }
  // Where the clock for event times comes from (tests); null: the system clock.
  void SetClock(const WallClock* clock) { clock_ = clock; }

  // Appends lines (each ending in '\n') to the events file as one whole; empty or what failed.
  std::string AppendBatch(const std::string& lines) const;

 private:
  void Write(bool post);
  bool QueueBatch(const std::string& id, const std::string& body);
  void PostNext();

  std::string folder_, collector_, ca_file_;
  const WallClock* clock_ = nullptr;
  std::vector<AnalyticsEvent> buffer_;
  std::shared_ptr<WebRequest> in_flight_;
  std::string in_flight_file_;
  bool started_ = false;
};

// A new batch id: 32 random hexadecimal digits.
std::string NewAnalyticsBatchId();

// Holds the running app's service, polls its posts each frame, and flushes what is buffered when
// the app goes to the background or stops.
class AnalyticsSystem : public System {
 public:
  AnalyticsService& Service();
  void SetService(std::unique_ptr<AnalyticsService> service);
  void OnUpdate(float delta_time) override;
  void OnApplicationPause(bool paused) override;
  void OnShutdown() override;

 private:
  std::unique_ptr<AnalyticsService> service_;
};

namespace Analytics {
// The running app's service: a FileAnalyticsService over <data folder>/analytics, posting to the
// --collector address, or else to the --server address when one is given.
AnalyticsService& Service();
void SetService(std::unique_ptr<AnalyticsService> service);
}  // namespace Analytics

}  // namespace engine
