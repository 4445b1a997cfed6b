// The log's way out: the UTC time of a line, a thread's buffer handed over as one batch, and many
// threads writing at once with every line whole, once, and in its thread's order.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "server/log_buffer.h"
#include "server/log_output.h"

namespace {

using namespace Brannoc::Server;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// Checks the path of a log line from a thread's LogBuffer through LogOutput to the sink. Most
// tests give LogOutput a sink that records what arrives, then compare texts, times and batch
// borders. At turns plain milliseconds into time points, so a line's time can be a small number
// that is easy to compare. The threaded test puts the same number into the time and the text,
// which ties the two together.
system_clock::time_point At(int64_t millis_since1970) { return system_clock::time_point(milliseconds(millis_since1970)); }

TEST(LogOutputTest, UtcTimeOfALine) {
  // Times worked out by hand from the calendar, leap days and the end of a year included.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782400123, "2000-02-29T00:00:00.123Z"},
      {1700000000999, "2023-11-14T22:13:20.999Z"},
      {1735689599001, "2024-12-31T23:59:59.001Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
  };
  // The case of -1 needs rounding down: it is 999 ms into the last second of 1969, not a negative
  // part of second 0. The leading "x " shows that the time is appended and earlier text is kept.
  for (const auto& [millis, text] : cases) {
    std::string out = "x ";
    AppendUtcTime(out, At(millis));
    EXPECT_EQ(out, std::string("x ") + text) << millis;
  }
}

// Sink captures this, so a Captured must outlive the LogOutput that uses it. The batches have no
// lock of their own: the threaded test relies on LogOutput calling the sink from one thread at a
// time.
struct Captured {
  std::vector<std::vector<std::pair<int64_t, std::string>>> batches;
  LogSink Sink() {
    return [this](std::span<const LogLine> lines) {
      auto& batch = batches.emplace_back();
      for (const LogLine& l : lines)
        batch.emplace_back(std::chrono::duration_cast<milliseconds>(l.Time.time_since_epoch()).count(), std::string(l.Text));
    };
  }
};

TEST(LogOutputTest, ABufferGoesOutAsOneBatchInOrder) {
  Captured captured;
  LogOutput output(captured.Sink());
  LogBuffer buffer;
  EXPECT_TRUE(buffer.Empty());
  buffer.FlushTo(output);  // nothing to write: no batch
  // The times 5, 3, 9 are out of order on purpose: lines keep the order of adding and are not
  // sorted. The empty text must still arrive as a line.
  buffer.Add(At(5), [](std::string& out) { out += "GET /a 200"; });
  buffer.Add(At(3), [](std::string& out) { out += ""; });
  buffer.Add(At(9), [](std::string& out) { out += "POST /b 401"; });
  EXPECT_FALSE(buffer.Empty());
  buffer.FlushTo(output);
  EXPECT_TRUE(buffer.Empty());
  buffer.Add(At(11), [](std::string& out) { out += "next"; });
  buffer.FlushTo(output);
  using Batch = std::vector<std::pair<int64_t, std::string>>;
  EXPECT_EQ(captured.batches, (std::vector<Batch>{{{5, "GET /a 200"}, {3, ""}, {9, "POST /b 401"}}, {{11, "next"}}}));
}

TEST(LogOutputTest, ABufferIsFullAtItsLimit) {
  LogBuffer buffer;
  const std::string line(1000, 'a');
  std::size_t bytes = 0;
  // Stops while one more line would still reach the limit. With a limit of 3000, it would stop at
  // 2000 bytes, and the next line would land exactly on 3000, which must count as full.
  while (bytes + line.size() < LogBuffer::kFullBytes) {
    buffer.Add(At(0), [&](std::string& out) { out += line; });
    bytes += line.size();
    ASSERT_FALSE(buffer.Full()) << bytes;
  }
  buffer.Add(At(0), [&](std::string& out) { out += line; });
  EXPECT_TRUE(buffer.Full());
  // Even an output with a null sink must empty the buffer.
  LogOutput dropped(nullptr);
  buffer.FlushTo(dropped);
  EXPECT_FALSE(buffer.Full());
}

TEST(LogOutputTest, ManyThreadsLoseNoLineAndMixNone) {
  Captured captured;
  LogOutput output(captured.Sink());
  constexpr int kThreads = 6, kLines = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      LogBuffer buffer;
      for (int n = 0; n < kLines; ++n) {
        // The tail of 0 to 96 dots changes from line to line, so a cut or mixed line fails the
        // comparison below.
        buffer.Add(At(n), [&](std::string& out) { out += "thread " + std::to_string(t) + " line " + std::to_string(n) + std::string(n % 97, '.'); });
        // Events bypass the buffer and so fall between the batches; their order is not checked,
        // just their number.
        if (n % 61 == 0) output.Line("event " + std::to_string(t) + " " + std::to_string(n));
        if (buffer.Full() || n % 250 == 0) buffer.FlushTo(output);
      }
      buffer.FlushTo(output);
    });
  for (auto& t : threads) t.join();
  std::map<int, int> next;  // thread -> the line it must write next
  int events = 0;
  for (const auto& batch : captured.batches)
    for (const auto& [millis, text] : batch) {
      if (text.starts_with("event ")) {
        ++events;
        continue;
      }
      int t = -1, n = -1;
      ASSERT_EQ(std::sscanf(text.c_str(), "thread %d line %d", &t, &n), 2) << text;
      // A missing thread starts at 0 in the map. A lost, repeated or swapped line breaks the count
      // here.
      EXPECT_EQ(n, next[t]) << text;
      EXPECT_EQ(millis, n);
      EXPECT_EQ(text, "thread " + std::to_string(t) + " line " + std::to_string(n) + std::string(n % 97, '.'));
      next[t] = n + 1;
    }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << t;
  // Rounds up: 0, 61, ... 4941 are 82 events a thread, and (5000 + 60) / 61 is 82, so 492 in all.
  EXPECT_EQ(events, kThreads * ((kLines + 60) / 61));
}

// EachLine adapts a callback for single texts to the batch sink; both Line and Write must reach
// it, and the times are dropped.
TEST(LogOutputTest, EachLineHandsOverTheTexts) {
  std::vector<std::string> lines;
  LogOutput output(EachLine([&](const std::string& line) { lines.push_back(line); }));
  output.Line("one");
  const LogLine batch[] = {{At(1), "two"}, {At(2), "three"}};
  output.Write(batch);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
